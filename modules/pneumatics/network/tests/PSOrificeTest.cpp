// The flow of an orifice against the closed forms of its laws: the
// isentropic nozzle (choked and subsonic) and ISO 6358.

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "modules/pneumatics/network/tests/PneumaticsTestSupport.h"

namespace zq::modules::pneumatics::testing {
namespace {

constexpr double R = 287.058, T0 = 293.15, P0 = 101325, k = 1.4;
const double Rho0 = P0 / (R * T0);

// The nozzle: Cd A p1 sqrt(k / (R T0)) (2 / (k + 1))^((k + 1) / (2 (k - 1))).
double ChokedNozzle(double Cd, double A, double p1) {
  return Cd * A * p1 * std::sqrt(k / (R * T0)) * std::pow(2 / (k + 1), (k + 1) / (2 * (k - 1)));
}
// The isentropic subsonic flow: Cd A p1 sqrt(2 k / ((k - 1) R T0) (x^(2/k) - x^((k+1)/k))).
double SubsonicNozzle(double Cd, double A, double p1, double x) {
  return Cd * A * p1 * std::sqrt(2 * k / ((k - 1) * R * T0) * (std::pow(x, 2 / k) - std::pow(x, (k + 1) / k)));
}
// ISO 6358: C rho0 p1 when choked, the elliptic law above the critical ratio.
double Iso(double C, double p1, double x, double b) {
  if (x <= b) return C * Rho0 * p1;
  const double r = (x - b) / (1 - b);
  return C * Rho0 * p1 * std::sqrt(1 - r * r);
}
// The laminar boundary h = 1 - (A 0.03654 / (D K p1))^2 with K = A Cd sqrt(2 / (R T0)).
double LaminarBoundary(double D, double Cd, double p1) {
  const double A = std::numbers::pi * D * D / 4, K = A * Cd * std::sqrt(2 / (R * T0));
  return 1 - std::pow(A * 0.03654 / (D * K * p1), 2);
}

class Orifice : public PneumaticsTest {
 protected:
  TSteppedSystem T;
  TPSRigidChamber* A = nullptr;
  TPSRigidChamber* B = nullptr;
  TPSOrifice* O = nullptr;
  void SetUp() override {
    PneumaticsTest::SetUp();
    A = &T.AddChamber(0.01, 0, 1.4);
    B = &T.AddChamber(0.01, 0, 1.4);
    A->AirMass = B->AirMass = 0.01;
  }
  // An orifice of D mm with the coefficient of the present model.
  void Make(double Dmm, double Coefficient, double b) {
    T.S.OrificeList.clear();
    O = &T.AddOrifice(A, B, Dmm);
    O->fData = {Dmm, Coefficient, b};
    O->SetData(1, Coefficient);
    O->SimulationStart();
  }
  double Flow(double p1, double p2) {
    A->SetPressure(p1);
    B->SetPressure(p2);
    return O->ComputeFlowRate();
  }
  static void ExpectRel(double Got, double Expected, double Tol, const std::string& What) {
    EXPECT_NEAR(Got, Expected, Tol * std::fabs(Expected)) << What;
  }
};

TEST_F(Orifice, TheNozzleFollowsItsClosedFormsChokedAndSubsonic) {
  Manager().SmoothedPsi = false;
  const double D = 0.005, A = std::numbers::pi * D * D / 4;
  for (double Cd : {1.0, 0.72}) {
    Make(5, Cd, 0.528);
    for (double p1 : {2e5, 6e5, 1.5e6}) {
      for (double x : {0.1, 0.3, 0.528}) ExpectRel(Flow(p1, x * p1), ChokedNozzle(Cd, A, p1), 1e-12, "choked");
      for (double x : {0.53, 0.7, 0.9, 0.99, 0.9999})
        ExpectRel(Flow(p1, x * p1), SubsonicNozzle(Cd, A, p1, x), 1e-12, "subsonic x=" + std::to_string(x));
    }
  }
}

TEST_F(Orifice, TheIsoLawFollowsItsClosedForms) {
  Manager().SmoothedPsi = false;
  Manager().SetPSOrificeModel(pomISO6358);
  Make(4, 2.2e-8, 0.35);
  for (double p1 : {2e5, 8e5})
    for (double x : {0.0, 0.2, 0.35, 0.5, 0.8, 0.999}) ExpectRel(Flow(p1, x * p1), Iso(2.2e-8, p1, x, 0.35), 1e-12, "iso");
  // C/d^2 with d in mm: C = 1.5e-9 * 4^2.
  Manager().SetPSOrificeModel(pomISO6358C_d2);
  Make(4, 1.5e-9, 0.35);
  for (double x : {0.1, 0.6}) ExpectRel(Flow(5e5, x * 5e5), Iso(1.5e-9 * 16, 5e5, x, 0.35), 1e-12, "C/d2");
}

TEST_F(Orifice, TheLawsAreContinuousAtTheCriticalRatioAndTheLaminarBoundary) {
  // At the critical ratio of the nozzle, (2 / (k + 1))^(k / (k - 1)), the
  // choked and the subsonic flow meet.
  const double bc = std::pow(2 / (k + 1), k / (k - 1));
  Make(5, 1, bc);
  const double p1 = 4e5;
  ExpectRel(Flow(p1, bc * p1 * (1 + 1e-12)), Flow(p1, bc * p1), 1e-9, "nozzle at b");
  Manager().SetPSOrificeModel(pomISO6358);
  Make(5, 1.33e-7, 0.4);
  ExpectRel(Flow(p1, 0.4 * p1 * (1 + 1e-12)), Iso(1.33e-7, p1, 0.4, 0.4), 1e-9, "iso at b");
  // Above h the smoothed flow falls linearly to 0 at x = 1 from the value
  // of the law at h.
  for (TPSOrificeModel m : {pomRounded, pomISO6358}) {
    Manager().SetPSOrificeModel(m);
    Make(5, m == pomRounded ? 1 : 1.33e-7, 0.4);
    const double pl = 1.2e5;
    const double h = LaminarBoundary(0.005, m == pomRounded ? 1 : O->Cd, pl);
    ASSERT_GT(h, 0.4);
    ASSERT_LT(h, 1);
    const double atH = m == pomRounded ? SubsonicNozzle(1, std::numbers::pi * 0.005 * 0.005 / 4, pl, h)
                                       : Iso(1.33e-7, pl, h, 0.4);
    ExpectRel(Flow(pl, h * pl), atH, 1e-9, "at h");
    // Just above h the linear part starts from that value (its slope is
    // atH / (1 - h)).
    const double dx = 1e-12 * h;
    EXPECT_NEAR(Flow(pl, h * pl * (1 + 1e-12)), atH, 2 * dx * atH / (1 - h)) << "just above h";
    const double x = (h + 1) / 2;
    ExpectRel(Flow(pl, x * pl), atH * (1 - x) / (1 - h), 1e-9, "between h and 1");
    EXPECT_EQ(Flow(pl, pl), 0);
  }
}

TEST_F(Orifice, SwappedPressuresSwapTheSignInEveryModel) {
  for (TPSOrificeModel m : {pomRounded, pomISO6358, pomISO6358C_d2}) {
    Manager().SetPSOrificeModel(m);
    Make(5, m == pomRounded ? 0.8 : m == pomISO6358 ? 1e-7 : 4e-9, 0.45);
    for (double x : {0.2, 0.6, 0.95, 0.99999}) {
      const double forward = Flow(3e5, x * 3e5);
      EXPECT_GT(forward, 0);
      EXPECT_EQ(Flow(x * 3e5, 3e5), -forward);
    }
    EXPECT_EQ(Flow(3e5, 3e5), 0);
  }
}

TEST_F(Orifice, JacobiansAreTheFlowsForwardDifferencesOverTheirStep) {
  for (TPSOrificeModel m : {pomRounded, pomISO6358}) {
    Manager().SetPSOrificeModel(m);
    Make(5, m == pomRounded ? 1 : 1.33e-7, 0.528);
    for (double x : {0.3, 0.8, 0.97}) {
      const double p1 = 4e5, p2 = x * p1;
      Flow(p1, p2);
      const double dp1 = O->DifferenceStep(0), dp2 = O->DifferenceStep(1), dp = std::fabs(dp1);
      const double f = Flow(p1, p2);
      const double d1 = (Flow(p1 + dp1, p2) - f) / dp1, d2 = (Flow(p1, p2 + dp2) - f) / dp2;
      // Central differences of a small step: the derivative itself.
      const double c1 = (Flow(p1 + 1e-3, p2) - Flow(p1 - 1e-3, p2)) / 2e-3;
      const double c2 = (Flow(p1, p2 + 1e-3) - Flow(p1, p2 - 1e-3)) / 2e-3;
      Flow(p1, p2);
      O->ComputeJacobians();
      EXPECT_EQ(O->mdot, f);
      EXPECT_NEAR(O->Jacobians[0], d1, 1e-12 * std::fabs(d1) + 1e-20);
      EXPECT_NEAR(O->Jacobians[1], d2, 1e-12 * std::fabs(d2) + 1e-20);
      // A forward difference over dp lies within dp/2 |f''| of the
      // derivative (f'' from second differences over dp).
      const double s1 = std::fabs(Flow(p1 + dp, p2) - 2 * f + Flow(p1 - dp, p2)) / (dp * dp);
      const double s2 = std::fabs(Flow(p1, p2 + dp) - 2 * f + Flow(p1, p2 - dp)) / (dp * dp);
      Flow(p1, p2);
      EXPECT_NEAR(O->Jacobians[0], c1, 1.5 * dp / 2 * s1 + 1e-6 * std::fabs(c1)) << x;
      EXPECT_NEAR(O->Jacobians[1], c2, 1.5 * dp / 2 * s2 + 1e-6 * std::fabs(c2)) << x;
      // The pressures are as they were.
      EXPECT_EQ(A->GetPressure(), p1);
      EXPECT_EQ(B->GetPressure(), p2);
    }
  }
}

// The step of the differences: +10 Pa, or where the linear part near equal
// pressures, p1 (1 - h), is narrower than 40 Pa a quarter of its width, taken
// towards equal pressures within that part and away from them outside it.
// Within that part the Jacobian is the law's own slope, K psi(h) / (1 - h)
// on the downstream side.
TEST_F(Orifice, TheDifferenceStepStaysOnItsSideOfTheLinearPartsEdge) {
  Manager().SetPSOrificeModel(pomRounded);
  const double p1 = 2e5;
  // Widths p1 (1 - h): 1 mm 281 Pa, 5 mm 11.2 Pa, 50 mm 0.112 Pa, 100 mm 0.028 Pa.
  for (double Dmm : {1.0, 5.0, 50.0, 100.0}) {
    Make(Dmm, 1, 0.528);
    const double D = Dmm / 1000, h = LaminarBoundary(D, 1, p1), width = p1 * (1 - h);
    const double q = Dmm == 1 ? 10 : 0.25 * width;
    struct TCase {
      double Drop, Up, Down;
    };
    const TCase cases[] = {{0.1 * width, Dmm == 1 ? q : -q, q}, {2 * width, q, Dmm == 1 ? q : -q}};
    for (const TCase& c : cases) {
      Flow(p1, p1 - c.Drop);
      EXPECT_NEAR(O->DifferenceStep(0), c.Up, 1e-9 * q) << Dmm << " drop " << c.Drop;
      EXPECT_NEAR(O->DifferenceStep(1), c.Down, 1e-9 * q) << Dmm << " drop " << c.Drop;
      // Swapped ends swap the directions.
      Flow(p1 - c.Drop, p1);
      EXPECT_NEAR(O->DifferenceStep(1), c.Up, 1e-9 * q) << Dmm << " swapped drop " << c.Drop;
      EXPECT_NEAR(O->DifferenceStep(0), c.Down, 1e-9 * q) << Dmm << " swapped drop " << c.Drop;
    }
    // The downstream slope against the closed form of the linear part.
    const double A = std::numbers::pi * D * D / 4, K = A * std::sqrt(2 / (R * T0));
    const double psi = std::sqrt(k / (k - 1) * (std::pow(h, 2 / k) - std::pow(h, (k + 1) / k)));
    const double slope = -K * psi / (1 - h);
    if (Dmm == 1) continue;
    Flow(p1, p1 - 0.5 * width);
    O->ComputeJacobians();
    EXPECT_NEAR(O->Jacobians[1], slope, 1e-6 * std::fabs(slope)) << Dmm;
  }
}

TEST_F(Orifice, EdgeCasesOfTheLaws) {
  // x exactly b: the choked value and G.
  Make(5, 1, 0.528);
  const double A5 = std::numbers::pi * 0.005 * 0.005 / 4;
  ExpectRel(Flow(5e5, 0.528 * 5e5), ChokedNozzle(1, A5, 5e5), 1e-12, "nozzle x=b");
  Manager().SetPSOrificeModel(pomISO6358);
  Make(5, 1e-7, 0.5);
  ExpectRel(Flow(5e5, 2.5e5), 1e-7 * Rho0 * 5e5, 1e-12, "iso x=b");
  // Equal pressures: no flow in every model.
  for (TPSOrificeModel m : {pomRounded, pomISO6358, pomISO6358C_d2}) {
    Manager().SetPSOrificeModel(m);
    Make(5, 1, 0.528);
    EXPECT_EQ(Flow(2e5, 2e5), 0);
  }
  // A closed orifice: A = K = 0, no laminar region, no flow, no velocity,
  // nothing that is no number.
  Manager().SetPSOrificeModel(pomRounded);
  Make(0, 1, 0.528);
  EXPECT_EQ(O->Area, 0);
  EXPECT_EQ(O->CurrentK(), 0);
  EXPECT_EQ(O->RStar, 0);
  for (double x : {0.2, 0.9, 0.999999}) EXPECT_EQ(Flow(3e5, x * 3e5), 0);
  EXPECT_EQ(O->Velocity(), 0);
  // Switching the model changes which field parameter 1 reads and writes.
  Make(5, 0.6, 0.528);
  EXPECT_EQ(O->Cd, 0.6);
  Manager().SetPSOrificeModel(pomISO6358);
  EXPECT_EQ(O->GetData(1), O->C);
  O->SetData(1, 3e-8);
  EXPECT_EQ(O->C, 3e-8);
  EXPECT_EQ(O->Cd, 0.6);
  Manager().SetPSOrificeModel(pomISO6358C_d2);
  O->SetData(1, 2e-9);
  EXPECT_EQ(O->Cdivd2, 2e-9);
  EXPECT_EQ(O->GetData(1), 2e-9);
  Manager().SetPSOrificeModel(pomRounded);
  EXPECT_EQ(O->GetData(1), 0.6);
  EXPECT_EQ(O->fData[1], 0.6);
  // With the smoothing off the flow near x = 1 follows the law itself.
  Manager().SmoothedPsi = false;
  Make(5, 1, 0.528);
  const double x = 1 - 1e-7;
  ExpectRel(Flow(1.2e5, x * 1.2e5), SubsonicNozzle(1, A5, 1.2e5, x), 1e-6, "no smoothing");
}

TEST_F(Orifice, AVacuumUpstreamOrANearVacuumGivesFiniteFlows) {
  Make(5, 1, 0.528);
  EXPECT_EQ(Flow(0, 0), 0);
  EXPECT_EQ(Flow(-5, -10), 0);
  // At 50 Pa the laminar boundary would fall far below b; it stays at b, so
  // the flow above b is the law's value at b falling linearly to 0 at x = 1.
  const double A5 = std::numbers::pi * 0.005 * 0.005 / 4;
  ASSERT_LT(LaminarBoundary(0.005, 1, 50), 0.528);
  const double x = 0.8;
  const double f = Flow(50, x * 50);
  ASSERT_TRUE(std::isfinite(f));
  ExpectRel(f, SubsonicNozzle(1, A5, 50, 0.528) * (1 - x) / (1 - 0.528), 1e-12, "near vacuum");
  Manager().SetPSOrificeModel(pomISO6358);
  Make(5, 1e-7, 0.528);
  EXPECT_TRUE(std::isfinite(Flow(50, 40)));
  EXPECT_EQ(Flow(0, 0), 0);
}

}  // namespace
}  // namespace zq::modules::pneumatics::testing
