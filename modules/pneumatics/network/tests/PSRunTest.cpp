// Pneumatic systems in a run: closed chambers keep p (V/m)^n and their air,
// an orifice between two chambers brings them to the pressure the gas law
// gives, and the iterations report what they cannot do.

#include <cmath>

#include <gtest/gtest.h>

#include "modules/pneumatics/network/tests/PneumaticsTestSupport.h"
#include "base/LocalisedStrings.h"
#include "modules/pneumatics/network/PneumaticsText.h"
#include "numerics/Gauss.h"
#include "sim/core/MainObject.h"

namespace zq::modules::pneumatics::testing {
namespace {

constexpr double R = 287.058, Patm = 101325;

using PneumaticRun = PneumaticsTest;

// Two chambers of V1 (p1 gauge) and V2 (p2 gauge) joined by an orifice of
// 5 mm (or Dmm).
struct TTwoChambers : TSteppedSystem {
  TPSRigidChamber* A;
  TPSRigidChamber* B;
  TTwoChambers(double n, double V1, double p1, double V2, double p2, double Dmm = 5) {
    A = &AddChamber(V1, p1, n);
    B = &AddChamber(V2, p2, n);
    AddOrifice(A, B, Dmm);
  }
  double P(const TPSRigidChamber& c) const { return c.GetPressure(); }
};

// The pressure both reach: the air keeps its mass M and each chamber its
// p (V/m)^n, so m_i = m_i0 (p / p_i0)^(1/n) and p = (M / sum m_i0 p_i0^(-1/n))^n.
double FinalPressure(double n, double m1, double p1, double m2, double p2) {
  return std::pow((m1 + m2) / (m1 * std::pow(p1, -1 / n) + m2 * std::pow(p2, -1 / n)), n);
}

TEST_F(PneumaticRun, ChambersStartWithTheAirOfTheGasLaw) {
  TTwoChambers t(1.4, 0.01, 500000, 0.03, 0);
  Manager().GetIdentifierData(0)->SetValue(35);
  t.Start();
  const double T = 35 + 273.15;
  EXPECT_NEAR(t.A->AirMass, 0.01 * 601325 / (R * T), 1e-12 * t.A->AirMass);
  EXPECT_NEAR(t.B->AirMass, 0.03 * Patm / (R * T), 1e-12 * t.B->AirMass);
  EXPECT_EQ(t.P(*t.A), 601325);
  EXPECT_NEAR(t.A->GetTemperature(), T, 1e-9);
  EXPECT_EQ(t.S.ChamberList.size(), 2u);
  EXPECT_EQ(t.A->IndexInEq, 1);
  EXPECT_EQ(t.B->IndexInEq, 2);
  EXPECT_EQ(t.S.NEquations, 2);
  EXPECT_TRUE(Errors.empty());
}

// Isothermal and adiabatic: the chambers meet at the pressure of the gas
// law, keep p (V/m)^n at every step and the air of the first step end.
TEST_F(PneumaticRun, AnOrificeBringsTwoChambersToThePressureOfTheGasLaw) {
  for (double n : {1.0, 1.4}) {
    for (bool advanced : {true, false}) {
      PSList().clear();
      Manager().AdvancedPSComp = advanced;
      TTwoChambers t(n, 0.01, 500000, 0.03, 0);
      t.Start();
      const double m1 = t.A->AirMass, m2 = t.B->AirMass, c1 = t.A->pvConst, c2 = t.B->pvConst;
      double worstGasLaw = 0, worstMass = 0, M0 = 0;
      for (int i = 1; i <= 20000; ++i) {
        t.Step(0.001);
        if (i == 1) M0 = t.S.TotalAirMass();
        for (const TPSRigidChamber* c : {t.A, t.B}) {
          const double pv = t.P(*c) * std::pow(c->GetVolume() / c->AirMass, n);
          worstGasLaw = std::max(worstGasLaw, std::fabs(pv / (c == t.A ? c1 : c2) - 1));
        }
        worstMass = std::max(worstMass, std::fabs(t.S.TotalAirMass() / M0 - 1));
      }
      const std::string what = "n=" + std::to_string(n) + (advanced ? " advanced" : " step end");
      EXPECT_LT(worstGasLaw, 1e-9) << what;
      EXPECT_LT(worstMass, 1e-12) << what;
      EXPECT_NEAR(M0, m1 + m2, 1e-12 * M0) << what;
      const double pf = n == 1 ? (601325 * 0.01 + Patm * 0.03) / 0.04 : FinalPressure(n, m1, 601325, m2, Patm);
      EXPECT_NEAR(t.P(*t.A), pf, 1e-6 * pf) << what;
      EXPECT_NEAR(t.P(*t.B), pf, 1e-6 * pf) << what;
      EXPECT_TRUE(Errors.empty()) << what;
    }
  }
}

// A wide orifice equalises the chambers within a few steps; then the flow
// law's linear part near equal pressures is a fraction of a pascal wide and
// its slope, seen from outside, has no bound. The iteration still converges
// at every step, and both chambers stand at the pressure of the gas law.
TEST_F(PneumaticRun, AWideOrificeEqualisesTwoChambersWithoutFailingIterations) {
  struct TCase {
    double n, Dmm, H;
  };
  for (const TCase c : {TCase{1, 50, 0.002}, TCase{1.4, 50, 0.002}, TCase{1, 100, 0.001}, TCase{1.4, 20, 0.0005}}) {
    PSList().clear();
    Errors.clear();
    Manager().AdvancedPSComp = true;
    TTwoChambers t(c.n, 0.01, 500000, 0.03, 0, c.Dmm);
    t.Start();
    const double m1 = t.A->AirMass, m2 = t.B->AirMass;
    const std::string what = "n=" + std::to_string(c.n) + " D=" + std::to_string(c.Dmm) + " h=" + std::to_string(c.H);
    int most = 0;
    for (int i = 1; i <= int(std::lround(0.3 / c.H)) && Errors.empty(); ++i) {
      t.Step(c.H);
      most = std::max(most, t.S.LastIterations);
    }
    EXPECT_TRUE(Errors.empty()) << what << " error " << (Errors.empty() ? 0 : Errors.front());
    const double pf = c.n == 1 ? (601325 * 0.01 + Patm * 0.03) / 0.04 : FinalPressure(c.n, m1, 601325, m2, Patm);
    EXPECT_NEAR(t.P(*t.A), pf, 1e-6 * pf) << what;
    EXPECT_NEAR(t.P(*t.B), pf, 1e-6 * pf) << what;
    EXPECT_NEAR(t.S.TotalAirMass(), m1 + m2, 1e-12 * (m1 + m2)) << what;
    EXPECT_LT(most, 60) << what;
  }
}

TEST_F(PneumaticRun, AChamberNodeChamberChainMeetsAtTheSamePressureThroughTheLineNode) {
  for (bool advanced : {true, false}) {
    Manager().AdvancedPSComp = advanced;
    TSteppedSystem t;
    t.S.SetNNodes(1);
    TPSRigidChamber& a = t.AddChamber(0.01, 400000, 1);
    TPSRigidChamber& b = t.AddChamber(0.02, 0, 1);
    t.AddOrifice(&a, t.S.NodeList[0].get(), 4);
    t.AddOrifice(t.S.NodeList[0].get(), &b, 4);
    t.Start();
    double worst = 0;
    for (int i = 1; i <= 20000; ++i) {
      t.Step(0.001);
      // What comes in through the first orifice goes on through the second.
      const double in = t.S.OrificeList[0]->mdot, out = t.S.OrificeList[1]->mdot;
      if (i > 10) worst = std::max(worst, std::fabs(in - out) / std::max(std::fabs(in), 1e-9));
    }
    const double pf = (501325 * 0.01 + Patm * 0.02) / 0.03;
    EXPECT_LT(worst, 1e-3) << advanced;
    EXPECT_NEAR(a.GetPressure(), pf, 1e-6 * pf) << advanced;
    EXPECT_NEAR(b.GetPressure(), pf, 1e-6 * pf) << advanced;
    EXPECT_NEAR(t.S.NodeList[0]->GetPressure(), pf, 1e-6 * pf) << advanced;
    EXPECT_TRUE(Errors.empty()) << advanced;
  }
}

TEST_F(PneumaticRun, EachGroupOfJoinedChambersKeepsItsAir) {
  TSteppedSystem t;
  TPSRigidChamber& a = t.AddChamber(0.01, 300000, 1.4);
  TPSRigidChamber& b = t.AddChamber(0.02, 0, 1.4);
  TPSRigidChamber& c = t.AddChamber(0.005, 100000, 1.4);
  TPSRigidChamber& d = t.AddChamber(0.005, 0, 1.4);
  t.AddOrifice(&a, &b, 3);
  t.AddOrifice(&c, &d, 3);
  t.Start();
  t.Step(0.001);
  ASSERT_EQ(t.S.SubPSList.size(), 2u);
  const double g1 = a.AirMass + b.AirMass, g2 = c.AirMass + d.AirMass;
  EXPECT_EQ(t.S.SubPSList[0]->ChamberMass0, g1);
  EXPECT_EQ(t.S.SubPSList[1]->ChamberMass0, g2);
  // Air lost by an integration error is given back group by group.
  a.MassPrev *= 1.001;
  for (int i = 0; i < 100; ++i) t.Step(0.001);
  EXPECT_NEAR(a.AirMass + b.AirMass, g1, 1e-12 * g1);
  EXPECT_NEAR(c.AirMass + d.AirMass, g2, 1e-12 * g2);
  EXPECT_TRUE(t.S.ConstantMass);
}

TEST_F(PneumaticRun, AValveOrACompressorMakesTheReferenceMassFollowTheAir) {
  TTwoChambers t(1.4, 0.01, 300000, 0.02, 0);
  int err = 0;
  t.S.ReadParameter("hcv_data", "", err);
  t.Start();
  EXPECT_FALSE(t.S.ConstantMass);
  t.Step(0.001);
  t.A->AirMass *= 1.01;
  t.S.SingleStepEnd();
  EXPECT_EQ(t.S.TotalMass0, t.S.TotalAirMass());
}

TEST_F(PneumaticRun, LineNodesStartAtTheirChambersPressuresOrTheMeanOfAll) {
  TSteppedSystem t;
  t.S.SetNNodes(2);
  TPSNode* n1 = t.S.NodeList[0].get();
  TPSNode* n2 = t.S.NodeList[1].get();
  TPSRigidChamber& a = t.AddChamber(0.01, 300000 - Patm, 1);
  TPSRigidChamber& b = t.AddChamber(0.01, 100000 - Patm, 1);
  TPSRigidChamber& c = t.AddChamber(0.01, 500000 - Patm, 1);
  t.AddOrifice(&a, n1, 1);
  t.AddOrifice(n1, &b, 1);
  t.AddOrifice(n1, n2, 1);
  t.AddOrifice(&c, &a, 1);
  t.Start();
  // Node 1 between a and b; node 2 with no chamber beside it: the mean of
  // all three.
  EXPECT_DOUBLE_EQ(n1->GetPressure(), 200000);
  EXPECT_DOUBLE_EQ(n2->GetPressure(), 300000);
  EXPECT_DOUBLE_EQ(n2->Pressure0, 300000 - Patm);
  // A system without chambers leaves its nodes' pressures.
  TSteppedSystem u;
  u.S.SetNNodes(2);
  u.S.NodeList[0]->SetPressure(2e5);
  u.S.NodeList[1]->SetPressure(3e5);
  u.Start();
  EXPECT_EQ(u.S.NodeList[0]->GetPressure(), 2e5);
  EXPECT_EQ(u.S.NodeList[1]->GetPressure(), 3e5);
}

TEST_F(PneumaticRun, AFirstPassWithinTheToleranceStillMakesOneCorrection) {
  TTwoChambers t(1, 0.01, 0, 0.01, 0);
  int solves = 0;
  RunServices().Solver = [&solves](numerics::MatrRPtr A, numerics::VectRPtr b, int n, int& OK) {
    ++solves;
    numerics::GaussJordanSolve(A, b, n, OK, 0);
  };
  t.Start();
  solves = 0;
  t.S.Compute();
  EXPECT_EQ(solves, 1);
  EXPECT_EQ(t.S.LastIterations, 1);
}

TEST_F(PneumaticRun, FailingIterationsSetTheirCodesAndKeepTheLastPressures) {
  struct TCase {
    const char* What;
    std::function<void(numerics::MatrRPtr, numerics::VectRPtr, int, int&)> Solver;
    int Code;
  };
  const TCase cases[] = {
      // A singular system.
      {"singular", [](numerics::MatrRPtr, numerics::VectRPtr, int, int& OK) { OK = 0; }, 584},
      // A correction that would take a pressure below 0.
      {"negative", [](numerics::MatrRPtr, numerics::VectRPtr b, int n, int& OK) {
         OK = 1;
         for (int i = 1; i <= n; ++i) b[i] = 1e9;
       }, 581},
      // Corrections that never bring the residual down: the damping runs out.
      {"exhausted", [](numerics::MatrRPtr, numerics::VectRPtr b, int n, int& OK) {
         OK = 1;
         for (int i = 1; i <= n; ++i) b[i] = 0;
       }, 580},
  };
  for (const TCase& c : cases) {
    Errors.clear();
    TTwoChambers t(1.4, 0.01, 200000, 0.01, 0);
    t.Start();
    ASSERT_TRUE(Errors.empty());
    // Off the gas law by 1000 Pa: residuals above 10.
    t.A->SetPressure(t.A->GetPressure() + 1000);
    const double pA = t.A->GetPressure(), pB = t.B->GetPressure();
    RunServices().Solver = c.Solver;
    t.S.Compute();
    RunServices().Solver = nullptr;
    ASSERT_FALSE(Errors.empty()) << c.What;
    EXPECT_EQ(Errors.front(), c.Code) << c.What;
    if (c.Code == 581) {
      EXPECT_EQ(t.A->GetPressure(), 0);
      EXPECT_EQ(t.B->GetPressure(), pB);
    } else {
      EXPECT_EQ(t.A->GetPressure(), pA) << c.What;
      EXPECT_EQ(t.B->GetPressure(), pB) << c.What;
    }
    // A group whose chamber lost its air is not scaled by 0/0 afterwards.
    if (c.Code == 581) {
      t.A->AirMass = t.B->AirMass = 0;
      t.S.TotalMass0 = 1;
      t.S.SubPSList.push_back(std::make_unique<TSubPS>());
      t.S.SubPSList.back()->Elements = {t.A, t.B};
      t.S.CorrectMasses();
      EXPECT_EQ(t.A->AirMass, 0);
    }
  }
}

TEST_F(PneumaticRun, TheStepEndBalanceOfTheLineNodesStopsAfterAHundredPasses) {
  Manager().AdvancedPSComp = false;
  TSteppedSystem t;
  t.S.SetNNodes(1);
  TPSRigidChamber& a = t.AddChamber(0.01, 300000, 1);
  TPSRigidChamber& b = t.AddChamber(0.01, 0, 1);
  t.AddOrifice(&a, t.S.NodeList[0].get(), 4);
  t.AddOrifice(t.S.NodeList[0].get(), &b, 4);
  t.Start();
  // A solver whose corrections swing the node to and fro: the balance
  // never vanishes and the corrections never become small.
  int pass = 0;
  RunServices().Solver = [&pass](numerics::MatrRPtr, numerics::VectRPtr b, int n, int& OK) {
    OK = 1;
    for (int i = 1; i <= n; ++i) b[i] = ++pass % 2 ? 1000 : -1000;
  };
  t.Step(0.001);
  EXPECT_EQ(t.S.LastIterations, 100);
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_EQ(Errors[0], 580);
}

TEST_F(PneumaticRun, DisabledSystemsAndAnalysesDoNothing) {
  for (bool disabled : {true, false}) {
    TTwoChambers t(1.4, 0.01, 200000, 0.01, 0);
    t.S.Enabled = !disabled;
    RunServices().AnalysisMode = [disabled] { return !disabled; };
    t.Start();
    EXPECT_TRUE(t.S.ChamberList.empty());
    EXPECT_EQ(t.A->AirMass, 0);
    t.Step(0.001);
    EXPECT_EQ(t.S.TotalMass0, 0);
    RunServices().AnalysisMode = nullptr;
  }
}

TEST_F(PneumaticRun, TheCheckNamesEveryProblem) {
  TSteppedSystem t;
  TPSRigidChamber& a = t.AddChamber(0.01, 0, 1.4);
  TPSRigidChamber& b = t.AddChamber(0, 0, 1.4);
  t.AddChamber(0.01, -Patm, 1.4);
  t.AddOrifice(&a, nullptr, 5);
  t.AddOrifice(&a, &a, 5);
  t.AddOrifice(&a, &b, 5);
  std::vector<std::string> problems;
  EXPECT_FALSE(t.S.Verify(problems));
  ASSERT_EQ(problems.size(), 4u);
  // Each message names what it is about: the chambers without air, the
  // orifice without its second end (2282), the one on a single node (2283).
  const std::string texts[] = {base::LocalisedStrings(92641), base::LocalisedStrings(92641),
                               base::LocalisedStrings(2282), base::LocalisedStrings(2283)};
  const char* names[] = {"\"PS 1.Rigid chamber2\"", "\"PS 1.Rigid chamber3\"", "\"PS 1.Orifice1\"",
                         "\"PS 1.Orifice2\""};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(problems[size_t(i)], TextWithArgument(i < 2 ? 92641 : i == 2 ? 2282 : 2283, names[i]));
  for (int i = 0; i < 4; ++i) EXPECT_NE(problems[size_t(i)].find(names[i]), std::string::npos) << texts[i];
  // A connection with a diameter of exactly 1e-4 m is not enabled.
  t.S.OrificeList[0]->Diameter = 1e-4;
  EXPECT_FALSE(t.S.OrificeList[0]->Enabled());
  t.S.OrificeList[0]->Diameter = 1.0001e-4;
  EXPECT_TRUE(t.S.OrificeList[0]->Enabled());
  // One end: the missing end's Jacobian is 0, the flow unchanged.
  TPSOrifice& o = *t.S.OrificeList[0];
  o.mdot = 0.25;
  o.Jacobians[1] = 7;
  o.ComputeJacobians();
  EXPECT_EQ(o.Jacobians[1], 0);
  EXPECT_EQ(o.mdot, 0.25);
  EXPECT_EQ(o.PressureDrop(), 0);
}

TEST_F(PneumaticRun, TheManagersCheckRefusesTheElementParallelMethodAndCollectsEverySystem) {
  PSList().push_back(std::make_unique<TPneumaticSystem>(0));
  PSList().push_back(std::make_unique<TPneumaticSystem>(1));
  int err = 0;
  PSList()[0]->ReadParameter("orifice_data", "5", err);
  PSList()[1]->ReadParameter("orifice_data", "5", err);
  PSList()[1]->Enabled = false;
  std::vector<std::string> problems;
  EXPECT_FALSE(Manager().Verify(problems, true));
  EXPECT_EQ(problems.size(), 1u);
  problems.clear();
  EXPECT_FALSE(Manager().Verify(problems, false));
  EXPECT_EQ(problems.size(), 2u);
  PSList()[0]->OrificeList.clear();
  const int saved = sim::IntegrationMethod;
  sim::IntegrationMethod = 9;
  problems.clear();
  EXPECT_FALSE(Manager().Verify(problems, true));
  sim::IntegrationMethod = saved;
  ASSERT_EQ(problems.size(), 1u);
  PSList()[0]->Enabled = false;
  problems.clear();
  sim::IntegrationMethod = 9;
  EXPECT_TRUE(Manager().Verify(problems, true));
  sim::IntegrationMethod = saved;
}

TEST_F(PneumaticRun, TheEarlyFinishAsksAndKeepsTheStateOnlyOnYes) {
  PSList().push_back(std::make_unique<TPneumaticSystem>(0));
  int kept = 0, restored = 0;
  RunServices().KeepReachedState = [&kept] { ++kept; };
  RunServices().RestoreAcceptedState = [&restored] { ++restored; };
  // Not asked for: nothing.
  Manager().EarlyFinish();
  EXPECT_TRUE(Messages.empty());
  for (int answer : {int(platform::mrNo), int(platform::mrYes)}) {
    Messages.clear();
    Answer = answer;
    Manager().AcceptASState = true;
    Manager().EarlyFinish();
    EXPECT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Manager().AcceptASState, answer == platform::mrYes);
    Manager().SimulationStart(false);
    EXPECT_FALSE(Manager().AcceptASState);
  }
  EXPECT_EQ(kept, 1);
  EXPECT_EQ(restored, 1);
}

}  // namespace
}  // namespace zq::modules::pneumatics::testing
