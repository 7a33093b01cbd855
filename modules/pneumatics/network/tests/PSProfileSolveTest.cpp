// The static system of a network of more than a few dozen equations is
// solved in profile form: the pressures are the dense solve's to rounding,
// step by step, and the air ends at the pressure the gas law gives.

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "modules/pneumatics/network/tests/PneumaticsTestSupport.h"

namespace zq::modules::pneumatics::testing {
namespace {

constexpr double Patm = 101325;

using PneumaticProfileSolve = PneumaticsTest;

// Chamber A (10 l, 5 bar gauge) and chamber B (30 l, atmospheric), both
// isothermal, joined through K line nodes in a row by K + 1 orifices of D mm.
struct TLineOfNodes : TSteppedSystem {
  TPSRigidChamber* A;
  TPSRigidChamber* B;
  TLineOfNodes(int K, double Dmm, int ProfileFrom) {
    S.ProfileFrom = ProfileFrom;
    A = &AddChamber(0.01, 500000, 1);
    B = &AddChamber(0.03, 0, 1);
    S.SetNNodes(K);
    TPSCustomNode* last = A;
    for (int k = 0; k < K; ++k) {
      AddOrifice(last, S.NodeList[size_t(k)].get(), Dmm);
      last = S.NodeList[size_t(k)].get();
    }
    AddOrifice(last, B, Dmm);
  }
  // Every pressure of the system, chambers first.
  std::vector<double> Pressures() const {
    std::vector<double> p;
    for (int k = 0; k < S.PSNodeCount(); ++k) p.push_back(S.GetPSNode(k)->GetPressure());
    return p;
  }
};

// The isothermal end of two chambers: the air of both at the common pressure.
constexpr double kIsothermalEnd = (601325 * 0.01 + Patm * 0.03) / 0.04;

// Two chambers through one orifice, and through a row of ten line nodes, in
// profile form (asked for below its size) against the dense solve: the same
// pressures to rounding at every step, and both end at the isothermal
// pressure of the gas law.
TEST_F(PneumaticProfileSolve, SmallNetworksInProfileFormFollowTheDenseSolveToTheGasLawsEnd) {
  struct TCase {
    int K;
    double Dmm, H;
    int Steps;
  };
  for (const TCase c : {TCase{0, 5, 0.001, 20000}, TCase{10, 20, 0.002, 10000}}) {
    PSList().clear();
    Errors.clear();
    const std::string what = std::to_string(c.K) + " line nodes";
    TLineOfNodes profile(c.K, c.Dmm, 1), dense(c.K, c.Dmm, 1 << 30);
    profile.Start();
    dense.Start();
    ASSERT_TRUE(profile.S.ProfileSolve()) << what;
    ASSERT_FALSE(dense.S.ProfileSolve()) << what;
    double worst = 0;
    for (int i = 1; i <= c.Steps; ++i) {
      profile.Step(c.H);
      dense.Step(c.H);
      const std::vector<double> p = profile.Pressures(), q = dense.Pressures();
      for (size_t k = 0; k < p.size(); ++k) worst = std::max(worst, std::fabs(p[k] - q[k]) / q[k]);
    }
    EXPECT_LT(worst, 1e-9) << what;
    for (double p : profile.Pressures()) EXPECT_NEAR(p, kIsothermalEnd, 1e-6 * kIsothermalEnd) << what;
    EXPECT_EQ(profile.S.DenseFallbacks, 0) << what;
    EXPECT_TRUE(Errors.empty()) << what;
  }
}

// A row of 200 line nodes takes the profile form by its size; its equations
// are ordered along the row, so that every orifice's two rows lie within two
// of each other (the band the profile keeps), and the first 200 steps of
// the charge are the dense solve's to rounding.
TEST_F(PneumaticProfileSolve, ALongRowOfLineNodesIsSolvedInABandAsTheDenseSolveDoes) {
  TLineOfNodes profile(200, 20, TPneumaticSystem::kProfileFrom), dense(200, 20, 1 << 30);
  profile.Start();
  dense.Start();
  ASSERT_TRUE(profile.S.ProfileSolve());
  for (const auto& o : profile.S.OrificeList)
    EXPECT_LE(std::abs(o->GetNode(1)->IndexInEq - o->GetNode(2)->IndexInEq), 2) << o->Name();
  double worst = 0;
  for (int i = 1; i <= 200; ++i) {
    profile.Step(0.001);
    dense.Step(0.001);
    const std::vector<double> p = profile.Pressures(), q = dense.Pressures();
    for (size_t k = 0; k < p.size(); ++k) worst = std::max(worst, std::fabs(p[k] - q[k]) / q[k]);
  }
  EXPECT_LT(worst, 1e-9);
  // The charge has reached the far end of the row.
  EXPECT_GT(profile.B->GetPressure(), Patm + 1);
  EXPECT_EQ(profile.S.DenseFallbacks, 0);
  EXPECT_TRUE(Errors.empty());
}

// A line node shut off on both sides by closed orifices (no diameter) has
// no pressure the flows decide: its row and column are empty. Elimination
// without exchanges meets a zero pivot there; the residual check sends the
// system to the dense solve (in the dense form's order of the equations,
// which decides where such a node stays), and the run goes as the dense run
// goes: no report, the same pressures to rounding.
TEST_F(PneumaticProfileSolve, ANodeShutOffOnBothSidesGoesAsInTheDenseSolve) {
  struct TOutcome {
    std::vector<int> Errors;
    std::vector<double> Pressures;
    int Fallbacks = 0;
  };
  auto run = [this](int ProfileFrom) {
    Errors.clear();
    TLineOfNodes t(60, 20, ProfileFrom);
    t.S.OrificeList[30]->fData[0] = 0;
    t.S.OrificeList[31]->fData[0] = 0;
    t.Start();
    for (int i = 1; i <= 50; ++i) t.Step(0.001);
    return TOutcome{Errors, t.Pressures(), t.S.DenseFallbacks};
  };
  const TOutcome dense = run(1 << 30), profile = run(TPneumaticSystem::kProfileFrom);
  EXPECT_TRUE(dense.Errors.empty());
  EXPECT_EQ(profile.Errors, dense.Errors);
  EXPECT_GT(profile.Fallbacks, 0);
  EXPECT_EQ(dense.Fallbacks, 0);
  ASSERT_EQ(profile.Pressures.size(), dense.Pressures.size());
  for (size_t k = 0; k < dense.Pressures.size(); ++k)
    EXPECT_NEAR(profile.Pressures[k], dense.Pressures[k], 1e-9 * dense.Pressures[k]) << k;
}

}  // namespace
}  // namespace zq::modules::pneumatics::testing
