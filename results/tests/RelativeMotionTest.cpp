// Relative kinematics of two links turning on their own pivots with known
// motions: velocities and accelerations of a point seen from the first
// link, the rates of the distance between two points and the relative
// angular quantities equal central differences of the relative positions
// and angles; and the relative-motion variables built on them.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <unistd.h>

#include "base/ReadUtil.h"
#include "base/WriteUtil.h"
#include "extlib/RelativeKinematics.h"
#include "numerics/Orientation.h"
#include "results/RelMotionVarInfo.h"
#include "results/VariableList.h"
#include "sim/core/model/SimulatorOptions.h"
#include "sim/core/subsystem/SimulationServices.h"
#include "sim/tests/SubsystemModelFixtures.h"

namespace zq::results {
namespace {

using numerics::TMatrix3;
using numerics::TVector3;

// Link 1 turns about the global z axis through its pivot, link 2 about the
// axis n through its own; each body's origin is its pivot.
struct TMotion {
  TVector3 Pivot;
  TVector3 Axis;
  std::function<double(double)> Angle, Rate, Accel;
};

class RelativeMotion : public sim::fixtures::ThreeBodySubsystem {
 protected:
  void SetUp() override {
    ThreeBodySubsystem::SetUp();
    NewSubsystem();
    sim::SimulationModelObject = &Model;
    Links[0] = {TVector3(0.3, -0.2, 0.1), TVector3(0, 0, 1), [](double t) { return 0.7 * std::sin(1.3 * t) + 0.2; },
                [](double t) { return 0.7 * 1.3 * std::cos(1.3 * t); },
                [](double t) { return -0.7 * 1.3 * 1.3 * std::sin(1.3 * t); }};
    Links[1] = {TVector3(1.0, 0.5, -0.4), TVector3(1, 2, 2).mul_r(1.0 / 3),
                [](double t) { return 0.5 * std::cos(0.9 * t) + 0.4 * t; },
                [](double t) { return -0.45 * std::sin(0.9 * t) + 0.4; },
                [](double t) { return -0.405 * std::cos(0.9 * t); }};
  }
  void TearDown() override {
    sim::SimulationModelObject = nullptr;
    ThreeBodySubsystem::TearDown();
  }
  sim::TSimRigidBody& Body(int i) { return *dynamic_cast<sim::TSimRigidBody*>(Subsystem->ArrayOfBody.Get(i)); }
  // The state of both links at time t.
  void At(double t) {
    for (int k = 0; k < 2; ++k) {
      const TMotion& m = Links[k];
      sim::TSimRigidBody& b = Body(k + 1);
      numerics::Turning(m.Angle(t), m.Axis, b.Ai0);
      b.Ri0 = m.Pivot;
      b.Vi0 = TVector3(0.0);
      b.Acc0 = TVector3(0.0);
      b.Omi0 = m.Axis.mul_r(m.Rate(t));
      b.Eps0 = m.Axis.mul_r(m.Accel(t));
    }
  }
  static void ExpectNear(const TVector3& a, const TVector3& b, double Rel, const char* What) {
    const double scale = std::max(1.0, b.abs());
    for (int i = 1; i <= 3; ++i) EXPECT_NEAR(a[i], b[i], Rel * scale) << What << " component " << i;
  }
  TMotion Links[2];
};

TEST_F(RelativeMotion, VelocitiesAndAccelerationsAreTheRatesOfTheRelativePosition) {
  const TVector3 ro1(0.2, 0.1, -0.3), ro2(0.1, -0.4, 0.25);
  // The position of link 2's point in link 1's axes, from link 1's origin.
  const auto rel = [&](double t) {
    At(t);
    TVector3 r;
    extlib::GetRelCoord(1, 1, 2, 1, 1, 1, TVector3(0.0), ro2, r);
    return r;
  };
  const auto dist = [&](double t) {
    At(t);
    TVector3 r;
    extlib::GetRelCoord(1, 1, 2, 1, 0, 0, ro1, ro2, r);
    return r.abs();
  };
  for (double t : {0.0, 0.37, 1.9}) {
    SCOPED_TRACE(t);
    const double h1 = 1e-4, h2 = 1e-3;
    const TVector3 d1 = rel(t + h1).sub(rel(t - h1)).mul_r(1 / (2 * h1));
    const TVector3 d2 = rel(t + h2).sub(rel(t).mul_r(2)).add(rel(t - h2)).mul_r(1 / (h2 * h2));
    const double s1 = (dist(t + h1) - dist(t - h1)) / (2 * h1);
    const double s2 = (dist(t + h2) - 2 * dist(t) + dist(t - h2)) / (h2 * h2);
    At(t);
    TVector3 v, a, vp, ap;
    double sv = 0, sa = 0;
    extlib::GetRelVeloc(1, 1, 2, 1, 1, 1, ro2, v);
    extlib::GetRelAcc(1, 1, 2, 1, 1, 1, ro2, a);
    ExpectNear(v, d1, 1e-6, "velocity");
    ExpectNear(a, d2, 1e-6, "acceleration");
    extlib::GetRelVelPoints(1, 1, 2, 1, 0, 0, ro1, ro2, vp, sv);
    extlib::GetRelAccPoints(1, 1, 2, 1, 0, 0, ro1, ro2, ap, sa);
    EXPECT_NEAR(sv, s1, 1e-6 * std::max(1.0, std::fabs(s1)));
    EXPECT_NEAR(sa, s2, 1e-6 * std::max(1.0, std::fabs(s2)));
    // The vectors lie along the line from point 1 to point 2.
    TVector3 d;
    extlib::GetRelCoord(1, 1, 2, 1, 0, 0, ro1, ro2, d);
    ExpectNear(vp, d.mul_r(sv / d.abs()), 1e-12, "rate vector");
    ExpectNear(ap, d.mul_r(sa / d.abs()), 1e-12, "second rate vector");
    // Against the base, the absolute velocity of the point.
    TVector3 abs;
    extlib::GetRelVeloc(0, 0, 2, 1, 0, 0, ro2, abs);
    TVector3 expected;
    Body(2).GetBodyVeloc(ro2, expected, 0, false);
    ExpectNear(abs, expected, 1e-15, "absolute velocity");
  }
}

TEST_F(RelativeMotion, RelativeAngularQuantities) {
  const double t = 0.8;
  // Angular velocity of link 2 seen from link 1, in link 1's axes.
  const auto om = [&](double s) {
    At(s);
    TVector3 w;
    extlib::GetRelVelAng(1, 1, 2, 1, 1, 1, w);
    return w;
  };
  const double h = 1e-4;
  const TVector3 de = om(t + h).sub(om(t - h)).mul_r(1 / (2 * h));
  At(t);
  TVector3 e;
  extlib::GetRelAccAng(1, 1, 2, 1, 1, 1, e);
  ExpectNear(e, de, 1e-6, "angular acceleration");
  ExpectNear(om(t), Body(1).Ai0.mul(Links[1].Axis.mul_r(Links[1].Rate(t)).sub(Links[0].Axis.mul_r(Links[0].Rate(t)))),
             1e-14, "angular velocity");

  // Link 1 against the base, from its initial orientation: its turn about
  // z. A body against itself: no rotation.
  At(t);
  TVector3 ang;
  double angle = -1;
  extlib::GetRelAng(0, 0, 1, 1, 0, 0, ang, angle, true);
  EXPECT_NEAR(angle, Links[0].Angle(t), 1e-12);
  ExpectNear(ang, TVector3(0, 0, Links[0].Angle(t)), 1e-12, "rotation vector");
  extlib::GetRelAng(1, 1, 1, 1, 0, 0, ang, angle, false);
  EXPECT_NEAR(angle, 0, 1e-12);
  EXPECT_NEAR(ang.abs(), 0, 1e-12);
}

TEST_F(RelativeMotion, IndicesOutOfRangeReportOnce) {
  At(0);
  const struct {
    int Bd1, S1, Bd2, S2, Ref, SRef;
    int Code;
  } cases[] = {{1, 2, 2, 1, 0, 0, 1002}, {1, 1, 9, 1, 0, 0, 1001}, {0, 0, 2, 1, 4, 1, 1001}, {-1, 1, 2, 1, 0, 0, 1001}};
  for (const auto& c : cases) {
    sim::SimErrorLog.clear();
    sim::SimulationErrorCode = 0;
    TVector3 v(5.0);
    extlib::GetRelVeloc(c.Bd1, c.S1, c.Bd2, c.S2, c.Ref, c.SRef, TVector3(0.0), v);
    EXPECT_EQ(v.abs(), 0);
    ASSERT_EQ(sim::SimErrorLog.size(), 1u);
    EXPECT_EQ(sim::SimErrorLog[0], std::to_string(c.Code) + ": GetRelVeloc");
    EXPECT_EQ(sim::SimulationErrorCode, 1000);
  }
  sim::SimulationErrorCode = 0;
  // Two coinciding points: no rate, no vector.
  TVector3 v(5.0);
  double s = 5;
  extlib::GetRelVelPoints(1, 1, 1, 1, 0, 0, TVector3(0.1, 0, 0), TVector3(0.1, 0, 0), v, s);
  EXPECT_EQ(s, 0);
  EXPECT_EQ(v.abs(), 0);
}

TEST_F(RelativeMotion, VariablesTakeTheirQuantities) {
  At(0.5);
  const TVector3 ro(0.1, -0.4, 0.25);
  TRelLinVarInfo v(nullptr);
  v.v_nr = 2;
  v.v_isubs = 1;
  v.v_ro = {ro[1], ro[2], ro[3]};
  Coordin vec, pt;
  // The global position of the point, component by component; the
  // magnitude; with ZDown y and z turn.
  TVector3 r;
  Body(2).GetBodyPoint(ro, r, 0, false);
  for (int c = 0; c < 3; ++c) {
    v.v_component = c;
    EXPECT_NEAR(v.GetVarValue(vec, pt), r[c + 1], 1e-14);
  }
  v.v_component = 3;
  EXPECT_NEAR(v.GetVarValue(vec, pt), r.abs(), 1e-14);
  sim::SimulatorOptions = std::make_unique<sim::TSimulatorOptions>("");
  sim::SimulatorOptions->ZDown = true;
  v.v_component = 2;
  EXPECT_NEAR(v.GetVarValue(vec, pt), -r[3], 1e-14);
  v.v_component = 0;
  EXPECT_NEAR(v.GetVarValue(vec, pt), r[1], 1e-14);
  sim::SimulatorOptions.reset();

  // The distance rate's magnitude request gives the signed rate.
  v.v_loctype = 4;
  v.v_body2 = 1;
  v.v_isubs2 = 1;
  v.v_component = 3;
  TVector3 unused;
  double s = 0;
  extlib::GetRelVelPoints(1, 1, 2, 1, 0, 0, TVector3(0.0), ro, unused, s);
  EXPECT_NEAR(v.GetVarValue(vec, pt), s, 1e-14);

  // Bad indices give the base value.
  v.v_nr = 9;
  EXPECT_EQ(v.GetVarValue(vec, pt), 0);
  v.v_nr = 2;
  v.v_body2 = -1;
  EXPECT_EQ(v.GetVarValue(vec, pt), 0);

  // A relative angle made anew measures from the initial orientations: at
  // the initial orientations every component is 0; component 4 gives the
  // angle.
  TRelAngVarInfo ang(nullptr);
  EXPECT_EQ(ang.v_loctype_adv, 1);
  ang.v_nr = 1;
  ang.v_isubs = 1;
  ang.v_component = 4;
  EXPECT_NEAR(ang.GetVarValue(vec, pt), Links[0].Angle(0.5), 1e-12);
  Body(1).Ai0Body0 = Body(1).Ai0;
  for (int c = 0; c <= 4; ++c) {
    ang.v_component = c;
    EXPECT_NEAR(ang.GetVarValue(vec, pt), 0, 1e-12) << c;
  }
}

TEST_F(RelativeMotion, NamesTargetsAndRecords) {
  TRelLinVarInfo p(nullptr);
  p.v_nr = 2;
  p.v_isubs = 1;
  p.v_body2 = 3;
  p.v_isubs2 = 1;
  // A position never names the second body; a distance does.
  EXPECT_EQ(p.GetStandardIdentifier(0, ""), "r:x(B)");
  p.v_loctype = 4;
  p.v_component = 3;
  EXPECT_EQ(p.GetStandardIdentifier(0, ""), "v12:m(B/C)");
  EXPECT_EQ(p.GetVectorType(), vtVelocity);
  p.v_component = 4;
  p.InitTargets();
  EXPECT_EQ(p.fTargets, DropSet({dtANIMATION_WINDOW, dtEXPRESSION_VAR}));
  TRelAngVarInfo a(nullptr);
  a.v_nr = 1;
  a.v_isubs = 1;
  a.v_loctype = 2;
  EXPECT_EQ(a.GetStandardIdentifier(0, "wheel"), "e:x(wheel)");
  EXPECT_TRUE(a.GetIsAcceleration());

  // The records: a relative angle's line has eight blanks whatever the
  // nesting; a point writes its points only when they are not zero.
  TStringList lines;
  a.SpaceCount = 2;
  a.v_isubs2 = 0;
  a.v_isubsref = 0;
  a.SaveKeys(lines);
  EXPECT_EQ(lines[lines.Count() - 1], "        loctype=r_e; bd2=0; isubs2=0; bdref=0; subref=0; component=x; ");
  TStringList pl;
  p.SpaceCount = 0;
  p.v_isubsref = 0;
  p.v_ro = {0, 1.5, 0};
  p.v_ro2 = {0, 0, 0};
  p.SaveKeys(pl);
  EXPECT_EQ(pl[pl.Count() - 3], "  loctype=r_v12; ");
  EXPECT_EQ(pl[pl.Count() - 2], "  bd2=3; isubs2=1; bdref=0; subref=0; component=vector; ");
  EXPECT_EQ(pl[pl.Count() - 1], "  y=" + base::RealParameterText(1.5) + "; ");
}

// Both classes' records read back into their own classes and write the
// same text again.
TEST_F(RelativeMotion, RecordsReadBackByteForByte) {
  InitVariableInfoUnit();
  TVariableList list;
  auto p = std::make_unique<TRelLinVarInfo>(nullptr);
  p->v_ident = "pt";
  p->v_nr = 2;
  p->v_body2 = 1;
  p->v_loctype = 5;
  p->v_component = 3;
  p->v_bdref = 3;
  p->v_ro = {0.25, 0, -1.5};
  p->v_ro2 = {0, 2, 0};
  list.Pages[0]->AddVariable(std::move(p));
  auto a = std::make_unique<TRelAngVarInfo>(nullptr);
  a->v_ident = "turn";
  a->v_nr = 1;
  a->v_loctype = 1;
  a->v_component = 4;
  list.Pages[0]->AddVariable(std::move(a));
  const std::string file =
      (std::filesystem::temp_directory_path() / ("zq-relmotion-" + std::to_string(::getpid()) + ".var")).string();
  ASSERT_TRUE(list.SaveToFile(file));
  TVariableList back;
  back.CheckOutCompability = false;
  ASSERT_TRUE(back.LoadFromFile(file, 1, true));
  ASSERT_EQ(back.TotalVarCount(), 2);
  EXPECT_NE(dynamic_cast<TRelLinVarInfo*>(back.GetVariableInfo(0)), nullptr);
  EXPECT_NE(dynamic_cast<TRelAngVarInfo*>(back.GetVariableInfo(1)), nullptr);
  EXPECT_EQ(back.SimpleSave(), list.SimpleSave());
  std::filesystem::remove(file);
  FreeVariableInfoUnit();
}

}  // namespace
}  // namespace zq::results
