// The static flows of a pneumatic line between two chambers: the Atlas law
// of a tube against its sonic conductance, the Darcy friction factor
// against its regimes and independent roots of the Colebrook and Nikuradse
// forms, and the FM and Darcy-Weisbach flows against the laminar pipe flow
// solved in closed form.

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "sim/core/MainObject.h"

#include "modules/pneumatics/network/tests/PneumaticsTestSupport.h"

namespace zq::modules::pneumatics::testing {
namespace {

constexpr double R = 287.058, T0 = 293.15, P0 = 101325;
const double Rho0 = P0 / (R * T0);

double Mu(double T) { return 0.006581718 / (T + 110.4) * std::pow(T / 273.15, 1.5); }

// The root of F on [a, b] by bisection (F changes sign there).
template <class F>
double Root(F f, double a, double b) {
  double fa = f(a);
  for (int i = 0; i < 200; ++i) {
    const double m = (a + b) / 2, fm = f(m);
    if ((fm < 0) == (fa < 0)) {
      a = m;
      fa = fm;
    } else {
      b = m;
    }
  }
  return (a + b) / 2;
}

class Line : public PneumaticsTest {
 protected:
  TSteppedSystem T;
  TPSRigidChamber* A = nullptr;
  TPSRigidChamber* B = nullptr;
  TPSLine* L = nullptr;
  void SetUp() override {
    PneumaticsTest::SetUp();
    A = &T.AddChamber(0.01, 0, 1);
    B = &T.AddChamber(0.01, 0, 1);
  }
  void Make(TPneumaticLineModel Model, double Length, double Dmm, double E2D) {
    Manager().PneumaticLineModel = Model;
    T.S.LineList.clear();
    T.S.LineList.push_back(std::make_unique<TPSLine>(&T.S));
    L = T.S.LineList.back().get();
    L->fData = {Length, Dmm, E2D, 1, 10};
    L->SetNode(1, A);
    L->SetNode(2, B);
    L->SimulationStart();
  }
  // Chambers at p1 and p2 (absolute), each holding the air of its pressure.
  void Set(double p1, double p2) {
    A->SetPressure(p1);
    B->SetPressure(p2);
    A->AirMass = 0.01 * p1 / (R * T0);
    B->AirMass = 0.01 * p2 / (R * T0);
  }
  double Flow(double p1, double p2) {
    Set(p1, p2);
    return L->ComputeFlowRate();
  }
};

}  // namespace

TEST_F(Line, TheTubeFormulaGivesTheSonicConductanceAndChokedFlow) {
  Make(plmAtlas, 3, 10, 0.01);
  // D = 10 mm, L = 3 m: C = 0.029 D^2 / sqrt(L / D^1.25 + 510).
  const double D = 0.01, C = 0.029 * D * D / std::sqrt(3 / std::pow(D, 1.25) + 510);
  EXPECT_NEAR(C, 7.59300e-8, 1e-12);
  EXPECT_NEAR(L->C, C, 1e-20);
  EXPECT_NEAR(L->b, 474 * C / (D * D), 1e-15);
  // Choked (p2 / p1 below b): C rho0 p1, either way round.
  for (double p1 : {3e5, 6e5, 1.2e6}) {
    EXPECT_NEAR(Flow(p1, 0.2 * p1), C * Rho0 * p1, 1e-12 * C * Rho0 * p1);
    EXPECT_NEAR(Flow(0.2 * p1, p1), -C * Rho0 * p1, 1e-12 * C * Rho0 * p1);
  }
  // Equal pressures pass nothing.
  EXPECT_EQ(Flow(4e5, 4e5), 0);
}

TEST_F(Line, TheAtlasLawStaysANumberNearVacuum) {
  Make(plmAtlas, 3, 10, 0.01);
  // Near vacuum the laminar ratio passes 1; below it the flow is linear in
  // the pressure drop, and an empty upstream chamber passes nothing.
  for (auto [p1, p2] : {std::pair{5.0, 1.0}, std::pair{1e-3, 0.0}, std::pair{0.0, 0.0}}) {
    const double q = Flow(p1, p2);
    EXPECT_TRUE(std::isfinite(q)) << p1;
    EXPECT_GE(q, 0) << p1;
  }
  EXPECT_EQ(Flow(0, 0), 0);
}

TEST_F(Line, TheFrictionFactorFollowsItsRegimes) {
  Make(plmDarcyWeisbach, 2, 4, 1e-4);
  // Laminar 64 / Re, and 6400 at the smallest Reynolds numbers.
  EXPECT_DOUBLE_EQ(L->FDarcy(1000), 0.064);
  EXPECT_EQ(L->FDarcy(0.01), 6400);
  EXPECT_EQ(L->FDarcy(0), 6400);
  // Colebrook against its root found independently.
  for (double Re : {5e3, 1e5, 1e6}) {
    const double e = 1e-4;
    const double f = Root([&](double f) { return 1 / std::sqrt(f) - 1.14 + 2 * std::log10(e + 9.35 / (Re * std::sqrt(f))); },
                          0.005, 0.2);
    EXPECT_NEAR(L->FDarcy(Re), f, 1e-6 * f) << Re;
  }
  // Between 2000 and 4000 the mean of the bordering factors at 3000.
  EXPECT_NEAR(L->FDarcy(3000), (L->FDarcy(2000) + L->FDarcy(4000)) / 2, 1e-9);
  // Fully rough at e / D = 0.01: (1.14 - 2 lg 0.01)^-2 = 0.0379, the
  // chart's value.
  Make(plmDarcyWeisbach, 2, 4, 0.01);
  EXPECT_NEAR(L->FDarcy(1e7), 0.0379, 5e-5);
  EXPECT_DOUBLE_EQ(L->FDarcy(1e7), 1 / std::pow(1.14 - 2 * std::log10(0.01), 2));

  // Blasius for Atlas and FM, refined by Nikuradse when asked.
  Make(plmFM, 2, 4, 0.01);
  EXPECT_DOUBLE_EQ(L->FDarcy(1e5), 0.3164 / std::pow(1e5, 0.25));
  Manager().NPKEquation = true;
  Make(plmFM, 2, 4, 0.01);
  const double Re = 1e5;
  const double f = Root([&](double f) { return 1 / std::sqrt(f) - 2 * std::log10(Re * std::sqrt(f)) + 0.8; }, 0.005, 0.2);
  EXPECT_NEAR(L->FDarcy(Re), f, 1e-4 * f);
}

TEST_F(Line, LaminarPipeFlowsMeetTheirClosedForms) {
  // A 2 m line of 4 mm with a 200 Pa drop: laminar (Re near 800).
  const double D = 0.004, Len = 2, p1 = P0 + 200, p2 = P0, A = std::numbers::pi * D * D / 4;
  const double rho = p1 / (R * T0), mu = Mu(T0);
  // Darcy-Weisbach with 64 / Re: Hagen-Poiseuille, w = dp D^2 / (32 mu L).
  Make(plmDarcyWeisbach, Len, 4, 0.01);
  const double wHP = (p1 - p2) * D * D / (32 * mu * Len);
  ASSERT_LT(rho * wHP * D / mu, 2000);
  EXPECT_NEAR(Flow(p1, p2), rho * A * wHP, 1e-4 * rho * A * wHP);
  EXPECT_NEAR(Flow(p2, p1), -rho * A * wHP, 1e-4 * rho * A * wHP);
  // FM, isothermal: p1^2 - p2^2 = p1 rho w^2 (64 mu / (rho w D) L / D +
  // 2 ln(p1 / p2)), a quadratic in w.
  Make(plmFM, Len, 4, 0.01);
  const double a = 2 * std::log(p1 / p2), bq = 64 * mu * Len / (rho * D * D), c = (p1 * p1 - p2 * p2) / (p1 * rho);
  const double w = (-bq + std::sqrt(bq * bq + 4 * a * c)) / (2 * a);
  EXPECT_NEAR(Flow(p1, p2), rho * A * w, 1e-4 * rho * A * w);
  // Nearly equal pressures: a start flow below 1e-15 is returned as it is.
  Make(plmFM, Len, 4, 0.01);
  EXPECT_EQ(Flow(P0, P0), 0);
}

TEST_F(Line, TurbulentDarcyWeisbachFlowMeetsItsFrictionFactor) {
  // A 10 m line of 10 mm under 1 bar: turbulent; the flow and its own
  // Reynolds number satisfy dp = f(Re) rho L w^2 / (2 D).
  Make(plmDarcyWeisbach, 10, 10, 1e-4);
  const double D = 0.01, p1 = 2e5, p2 = 1e5, rho = p1 / (R * T0), A = std::numbers::pi * D * D / 4;
  const double q = Flow(p1, p2), w = q / (rho * A), Re = rho * w * D / Mu(T0);
  ASSERT_GT(Re, 4000);
  EXPECT_NEAR(p1 - p2, L->FDarcy(Re) * rho * 10 * w * w / (2 * D), 1e-3 * (p1 - p2));
}

// Only the Park steps (methods 5 and 8) advance the dynamic lines' solver:
// under another method a dynamic line refuses the run, naming itself.
TEST_F(Line, TheDynamicModelNeedsAParkMethodAndAThinLinePassesNothing) {
  const int method = sim::IntegrationMethod;
  const struct {
    TPneumaticLineModel Model;
    int Method;
    bool Refused;
  } cases[] = {{plmAtlas, 0, false},   {plmFM, 1, false},      {plmDarcyWeisbach, 0, false},
               {plmDynamic, 5, false}, {plmDynamic, 8, false}, {plmDynamic, 0, true},
               {plmDynamic, 1, true},  {plmDynamic, 7, true}};
  for (const auto& c : cases) {
    sim::IntegrationMethod = c.Method;
    Make(c.Model, 2, 4, 0.01);
    std::vector<std::string> messages;
    EXPECT_EQ(L->Verify(messages), !c.Refused) << c.Model << " method " << c.Method;
    ASSERT_EQ(messages.size(), c.Refused ? 1u : 0u) << c.Model << " method " << c.Method;
    if (c.Refused) EXPECT_NE(messages[0].find("Line1"), std::string::npos) << messages[0];
  }
  // A thin dynamic line takes part in nothing and is not refused.
  Make(plmDynamic, 2, 0.1, 0.01);
  std::vector<std::string> thin;
  EXPECT_TRUE(L->Verify(thin));
  sim::IntegrationMethod = method;
  Make(plmDynamic, 2, 4, 0.01);
  // Under the dynamic model no flow is computed here.
  EXPECT_EQ(Flow(3e5, 1e5), 0);
  // A line of 0.1 mm is disabled: no flow under any static model.
  for (auto model : {plmAtlas, plmFM, plmDarcyWeisbach}) {
    Make(model, 2, 0.1, 0.01);
    EXPECT_EQ(Flow(3e5, 1e5), 0) << model;
    std::vector<std::string> messages;
    EXPECT_TRUE(L->Verify(messages));
  }
  // Fewer than one segment count as one.
  Manager().PneumaticLineModel = plmAtlas;
  L->fData[4] = -3;
  L->SimulationStart();
  EXPECT_EQ(L->fNSegments, 1);
  EXPECT_EQ(L->fData[4], 1);
  // A reference pressure 0 is the atmosphere's; an exponent below 0.1 is 1.
  L->PStat = 0;
  L->fData[3] = 0.05;
  L->SimulationStart();
  EXPECT_EQ(L->PStat, 101325);
  EXPECT_EQ(L->dlN, 1);
  // The record's names of the static models.
  const struct {
    TPneumaticLineModel Model;
    std::string Name;
  } names[] = {{plmAtlas, "\"Altas\""}, {plmDynamic, ""}};
  for (const auto& c : names) {
    Make(c.Model, 2, 4, 0.01);
    EXPECT_EQ(L->ModelTypeName(), c.Name);
  }
}

}  // namespace zq::modules::pneumatics::testing
