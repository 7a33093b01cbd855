// The air spring's chamber in a pneumatic system: joined by an orifice to a
// rigid tank, the air of both is kept and their pressures meet where the
// polytropic laws of both, with the shared air, give the same pressure.

#include <gtest/gtest.h>

#include <cmath>

#include "modules/pneumatics/airspring/PSAirSpring.h"
#include "modules/pneumatics/network/tests/PneumaticsTestSupport.h"

namespace zq::modules::pneumatics::testing {
namespace {

constexpr double A = 0.05, V0 = 0.02, H0 = 0.3, N = 1.4, PAtm = 101325, Vt = 0.01;

// F = A p (gauge), V = V0 + A (h - H0); heights 0.1..0.5, pressures 0..1 MPa.
void FillTables(TAirSpringSimTable& t) {
  auto& f = t.ForceTable();
  auto& v = t.VolumeTable();
  f.Table.assign(10, std::vector<double>(12, 0));
  v.Table.assign(10, std::vector<double>(2, 0));
  for (int j = 1; j <= 11; ++j) f.Table[0][size_t(j)] = 1e5 * (j - 1);
  for (int i = 1; i <= 9; ++i) {
    const double h = 0.1 + 0.05 * (i - 1);
    f.Table[size_t(i)][0] = v.Table[size_t(i)][0] = h;
    for (int j = 1; j <= 11; ++j) f.Table[size_t(i)][size_t(j)] = A * f.Table[0][size_t(j)];
    v.Table[size_t(i)][1] = V0 + A * (h - H0);
  }
  t.Height0 = H0;
  t.Force0 = A * 4e5 / 1000;
  t.n = N;
  t.ChooseVolumeModel();
}

class AirSpringChamber : public PneumaticsTest {};

}  // namespace

TEST_F(AirSpringChamber, SpringAndTankShareTheirAirAndMeetAtOnePressure) {
  for (bool advanced : {false, true}) {
    Manager().AdvancedPSComp = advanced;
    TAirSpringSimTable table;
    FillTables(table);
    ASSERT_TRUE(table.SetStartData());
    table.PSEnabled = true;
    const double h = 0.32;
    TPSAirSpring spring(table, [h] { return h; }, "Spring1");
    TSteppedSystem T;
    TPSRigidChamber& tank = T.AddChamber(Vt, 0, N);
    T.AddOrifice(&spring, &tank, 4);
    T.Start();
    const double ms = spring.AirMass, mt = tank.AirMass, total = ms + mt;
    // The spring starts with the nominal air, at its pressure at h.
    EXPECT_DOUBLE_EQ(ms, table.M0);
    EXPECT_NEAR(spring.GetPressure(), (4e5 + PAtm) * std::pow(V0 / (V0 + A * (h - H0)), N), 1e-2);
    for (int k = 0; k < 30000; ++k) {
      T.Step(1e-4);
      table.ForceValue(h);  // the spring's force evaluation
      ASSERT_NEAR(spring.AirMass + tank.AirMass, total, 1e-12 * total) << advanced << " step " << k;
    }
    // Where p_s(m) = p_t(total - m): p = pvConst (m / V)^n for each.
    const double Vs = V0 + A * (h - H0);
    auto ps = [&](double m) { return table.pvConst * std::pow(m / Vs, N); };
    auto pt = [&](double m) { return tank.pvConst * std::pow(m / Vt, N); };
    double lo = 0, hi = total;
    for (int i = 0; i < 200; ++i) {
      const double m = (lo + hi) / 2;
      (ps(m) > pt(total - m) ? hi : lo) = m;
    }
    const double p = ps(lo);
    EXPECT_NEAR(spring.GetPressure(), p, 1e-4 * p) << advanced;
    EXPECT_NEAR(tank.GetPressure(), p, 1e-4 * p) << advanced;
    EXPECT_NEAR(table.ForceValue(h), A * (p - PAtm), 1e-4 * A * p) << advanced;
    EXPECT_LT(spring.AirMass, ms);
    EXPECT_GT(tank.AirMass, mt);
  }
}

}  // namespace zq::modules::pneumatics::testing
