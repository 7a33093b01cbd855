// The scalar force laws with a state of their own: compliant friction and
// the elastic-plastic laws with a linear, quadratic or tabulated damper.
// Their state lives in a small subsystem here, whose tree gives the
// iteration weights.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "base/LocalisedStrings.h"
#include "curves/CurveKinds.h"
#include "model/elements/BiLinkElement.h"
#include "model/forces/ElastPlastLaws.h"
#include "model/forces/ForceLaws.h"
#include "platform/Dialogs.h"
#include "sim/core/MainObject.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/forcelaws/DiffScalarLaws.h"
#include "sim/forcelaws/ScalarForceElement.h"
#include "sim/tests/LawEvaluation.h"

namespace zq::sim::testing {
namespace {

// One subsystem (index 1) with one coordinate whose velocity entry is the
// law's state y; its tree weighs the velocity level by GAlpha = 0.5 and the
// position level by GAlpha2 = 3. Messages are collected.
class DiffLaw : public TLawTest {
 protected:
  void SetUp() override {
    Saved = SimSubsystems;
    SavedLin = LinearizationMode;
    SavedEq = EquilibriumSearch;
    SavedLA = LAEquilibrium;
    TLawTest::SetUp();
    Tree.Set_GAlpha(0.5);
    Tree.Set_GAlpha2(3);
    S.SetTreeCounts(1, 1, 1, 1);
    S.AllocMemoryForSolver();
    S.ssTreeInfo = &Tree;
    SimSubsystems = {nullptr, &S};
  }
  void TearDown() override {
    SimSubsystems = Saved;
    LinearizationMode = SavedLin;
    EquilibriumSearch = SavedEq;
    LAEquilibrium = SavedLA;
    TLawTest::TearDown();
  }
  template <class L>
  void Place(L& Law) {
    Law.isubsParent = 1;
    Law.CoordIndex = 1;
  }
  void SetY(double y, double Y0 = 0) {
    S.IntegrSet.pred_[2][1] = y;
    S.IntegrSet.pred_[1][1] = Y0;
  }
  static double Rate(TDiffScalarFrc& Law) {
    double r[1] = {-12345};
    EXPECT_EQ(Law.GetRightHandODE(numerics::VectRPtr(r)), 1);
    return r[0];
  }
  // The law's entry on the diagonal of a 1x1 matrix that starts at 0.
  static double JacobianEntry(TDiffScalarFrc& Law) {
    double row[1] = {0};
    numerics::VectRPtr rows[1] = {numerics::VectRPtr(row)};
    Law.AddJacobian(numerics::MatrRPtr(rows));
    return row[0];
  }

  TTreeInfo Tree;
  TSimSubsystem S;
  std::vector<TSimSubsystem*> Saved;
  uint8_t SavedLin = 0;
  bool SavedEq = false, SavedLA = false;
};

// ------------------------------------------------------ compliant friction

std::unique_ptr<TEFrictionScalarFrc> Friction(double N, double f, double f0, double d, double c) {
  auto law = std::make_unique<TEFrictionScalarFrc>(nullptr);
  law->N = N;
  law->f = f;
  law->f0 = f0;
  law->nDiss = d;
  law->nStiff = c;
  return law;
}

TEST_F(DiffLaw, CompliantFrictionStartsSticking) {
  const auto lawOwned = Friction(10, 0.5, 0.6, 20, 1000);
  auto& law = *lawOwned;
  Place(law);
  law.ReInitFriction();
  SetY(0);
  const TLawOut o = Eval(law, 1, 0.1);
  EXPECT_DOUBLE_EQ(o.F, -20 * 0.1);
  EXPECT_EQ(o.dx, -1000);
  EXPECT_EQ(o.dv, -20);
  EXPECT_TRUE(law.cStickMode);
  EXPECT_EQ(Rate(law), 0.1);  // the spring-damper follows the coordinate
  EXPECT_EQ(JacobianEntry(law), 0);
}

TEST_F(DiffLaw, CompliantFrictionSlidesBeyondTheBreakawayForce) {
  const auto lawOwned = Friction(10, 0.5, 0.6, 20, 1000);
  auto& law = *lawOwned;
  Place(law);
  law.ReInitFriction();
  // -20*0.1 - 1000*0.01 = -12 beyond f0 N = 6: slides with -f N.
  SetY(0.01);
  TLawOut o = Eval(law, 1, 0.1);
  EXPECT_EQ(o.F, -5);
  EXPECT_EQ(o.dx, 0);
  EXPECT_EQ(o.dv, 0);
  EXPECT_FALSE(law.cStickMode);
  EXPECT_DOUBLE_EQ(Rate(law), -(-5 + 1000 * 0.01) / 20);
  EXPECT_DOUBLE_EQ(JacobianEntry(law), 0.5 * 1000 / 20);
  // Committed sliding: the sign follows the committed force while the
  // slip keeps its direction.
  law.RefreshContactState();
  SetY(-0.02);
  o = Eval(law, 1, 0.1);
  EXPECT_EQ(o.F, -5);
  EXPECT_FALSE(law.cStickMode);
}

// Without damping the sliding contact gives a finite force, no rate and
// no Jacobian entry (the relaxation rate would divide by the damping).
TEST_F(DiffLaw, CompliantFrictionWithoutDampingStaysFinite) {
  const auto lawOwned = Friction(10, 0.5, 0.6, 0, 1000);
  auto& law = *lawOwned;
  Place(law);
  law.ReInitFriction();
  SetY(0.01);
  const TLawOut o = Eval(law, 1, 0.1);
  EXPECT_EQ(o.F, -5);
  EXPECT_EQ(law.ldValueV, 0);
  EXPECT_EQ(JacobianEntry(law), 0);
  EXPECT_EQ(Rate(law), -12345);  // not written
  law.RefreshContactState();
  const TLawOut again = Eval(law, 1, 0.1);
  EXPECT_TRUE(std::isfinite(again.F));
}

TEST_F(DiffLaw, CompliantFrictionInTheEquilibriumSearchAndLinearAnalysis) {
  const auto lawOwned = Friction(10, 0.5, 0.6, 20, 1000);
  auto& law = *lawOwned;
  Place(law);
  model::TBiLinkElement owner(nullptr);
  owner.SteadySticking = true;
  law.SetMainParent(&owner);
  EquilibriumSearch = true;
  const TLawOut o = Eval(law, 2.5, 1);
  EXPECT_EQ(o.F, 0);
  EXPECT_EQ(law.XSticking, 2.5);
  EquilibriumSearch = false;
  LinearizationMode = 2;
  EXPECT_NEAR(Eval(law, 2.6, 0.3).F, -20 * 0.3 - 1000 * 0.1, 1e-9);
  owner.SteadySticking = false;
  EXPECT_EQ(Eval(law, 2.6, 0.3).F, 0);
  // The linear analysis' own equilibrium: as an ordinary run, the global
  // mode left as it is.
  owner.SteadySticking = true;
  LAEquilibrium = true;
  law.ReInitFriction();
  SetY(0.001);
  EXPECT_NEAR(Eval(law, 2.6, 0.1).F, -20 * 0.1 - 1000 * 0.001, 1e-9);
  EXPECT_EQ(LinearizationMode, 2);
  owner.SteadySticking = false;
  EXPECT_EQ(Eval(law, 2.6, 0.1).F, 0);
}

TEST_F(DiffLaw, CompliantFrictionHarmonicForceIsCapped) {
  const auto lawOwned = Friction(10, 0.5, 0.6, 20, 1000);
  auto& law = *lawOwned;
  Place(law);
  SetY(0);
  EXPECT_DOUBLE_EQ(law.compute_sin(0.001, 0.01, 0, 1, 1), -20 * 0.01 - 1);
  EXPECT_EQ(law.compute_sin(0.1, 0, 0, 1, 1), -5);
  EXPECT_EQ(law.compute_sin(-0.1, 0, 0, 1, 1), 5);
}

// ---------------------------------------------------- elastic-plastic law

std::unique_ptr<TEPlastScalarFrc> Plast(double c, double c1, double d1, double d2, double v1) {
  auto law = std::make_unique<TEPlastScalarFrc>(nullptr);
  law->cStiff = c;
  law->cStiff1 = c1;
  law->cDiss1 = d1;
  law->cDiss2 = d2;
  law->V1 = v1;
  law->RefreshExpressions(false);
  return law;
}

TEST_F(DiffLaw, MaxwellLawTakesItsLengthAtTheStart) {
  const auto lawOwned = Plast(300, 0, 20, 0, 0);
  auto& law = *lawOwned;
  Place(law);
  law.SimulationStarts();
  SetY(0);
  EXPECT_EQ(Eval(law, 2.1, 0).F, 0);
  EXPECT_EQ(law.Length0, 2.1);
  SetY(0.01);
  EXPECT_NEAR(Eval(law, 2.15, 0).F, -300 * (0.05 - 0.01), 1e-12);
  EXPECT_NEAR(Rate(law), 300 * (0.05 - 0.01) / 20, 1e-12);
  // With a parallel spring the length is the record's.
  const auto zOwned = Plast(300, 100, 20, 0, 0);
  auto& z = *zOwned;
  Place(z);
  z.Length0 = 2;
  z.SimulationStarts();
  EXPECT_NEAR(Eval(z, 2.15, 0).F, -300 * (0.15 - 0.01), 1e-12);
  EXPECT_NEAR(Rate(z), -(400 * 0.01 - 300 * 0.15) / 20, 1e-12);
}

TEST_F(DiffLaw, QuadraticDamperJoinsItsLinearContinuationAtV1) {
  const double c = 1000, d1 = 50, d2 = 400, v1 = 0.2;
  const auto lawOwned = Plast(c, 0, d1, d2, v1);
  auto& law = *lawOwned;
  Place(law);
  const double F1 = (v1 + 0.01) * d2 * v1;
  EXPECT_DOUBLE_EQ(law.F1, F1);
  // The damper force c |d| just below and above F1.
  law.Length0 = 0;
  law.LengthComputed = true;
  for (double s : {-1.0, 1.0}) {
    SetY(0);
    Eval(law, s * (F1 / c - 1e-9), 0);
    const double below = Rate(law);
    Eval(law, s * (F1 / c + 1e-9), 0);
    const double above = Rate(law);
    EXPECT_NEAR(below, s * v1, 1e-6);
    EXPECT_NEAR(above, s * v1, 1e-6);
    // Below: the root of d2 (r + 0.01) r = c |d|; above: linear.
    Eval(law, s * 0.5 * F1 / c, 0);
    const double r = Rate(law);
    EXPECT_NEAR(d2 * (std::fabs(r) + 0.01) * std::fabs(r), 0.5 * F1, 1e-9);
    Eval(law, s * 3 * F1 / c, 0);
    EXPECT_NEAR(Rate(law), s * (2 * F1 / d1 + v1), 1e-9);
  }
}

// The quadratic damper without a linear coefficient stays quadratic at
// every rate (the linear continuation would divide by it).
TEST_F(DiffLaw, QuadraticDamperWithoutLinearPartStaysQuadratic) {
  const auto lawOwned = Plast(1000, 0, 0, 400, 0.2);
  auto& law = *lawOwned;
  Place(law);
  EXPECT_TRUE(law.CanCompute);
  law.LengthComputed = true;
  SetY(0);
  Eval(law, 1.0, 0);  // a damper force of 1000, far above F1
  const double r = Rate(law);
  ASSERT_TRUE(std::isfinite(r));
  EXPECT_NEAR(400 * (r + 0.01) * r, 1000, 1e-9);
  EXPECT_TRUE(std::isfinite(JacobianEntry(law)));
  EXPECT_GT(JacobianEntry(law), 0);
}

// The Jacobian entry is -GAlpha times the rate's derivative by the state,
// in the linear region, the quadratic one and beyond V1.
TEST_F(DiffLaw, PlasticJacobianMatchesCentralDifferences) {
  struct TCase {
    double c, c1, d1, d2, v1, x;
  };
  for (const TCase& k : {TCase{300, 0, 20, 0, 0, 0.05}, TCase{1000, 0, 50, 400, 0.2, 0.01},
                         TCase{1000, 0, 50, 400, 0.2, 0.1}}) {
    const auto lawOwned = Plast(k.c, k.c1, k.d1, k.d2, k.v1);
  auto& law = *lawOwned;
    Place(law);
    law.LengthComputed = true;
    const double y = 0.001, h = 1e-7;
    SetY(y + h);
    Eval(law, k.x, 0);
    const double up = Rate(law);
    SetY(y - h);
    Eval(law, k.x, 0);
    const double down = Rate(law);
    SetY(y);
    Eval(law, k.x, 0);
    Rate(law);
    EXPECT_NEAR(JacobianEntry(law), -0.5 * (up - down) / (2 * h), 1e-4 * std::fabs(up - down) / h) << k.x;
  }
}

TEST_F(DiffLaw, UnusablePlasticParametersAreReportedOnce) {
  const auto lawOwned = Plast(0, 0, 20, 0, 0);
  auto& law = *lawOwned;
  EXPECT_FALSE(law.CanCompute);
  ASSERT_EQ(Messages.size(), 1u);
  law.RefreshExpressions(false);
  EXPECT_EQ(Messages.size(), 1u);
  Place(law);
  EXPECT_EQ(Eval(law, 1, 1).F, 0);
  law.cStiff = 100;
  law.RefreshExpressions(false);
  EXPECT_TRUE(law.CanCompute);
  EXPECT_EQ(Messages.size(), 2u);
  law.RefreshExpressions(false);
  EXPECT_EQ(Messages.size(), 2u);
}

TEST_F(DiffLaw, PlasticStiffnessOfTheLinearAnalysis) {
  const auto lawOwned = Plast(300, 600, 20, 0, 0);
  auto& law = *lawOwned;
  Place(law);
  law.Length0 = 1;
  LinearizationMode = 1;
  EXPECT_NEAR(Eval(law, 1.3, 0).F, -2.0 / 3.0 * 300 * 0.3, 1e-12);
  const auto noneOwned = Plast(300, 0, 20, 0, 0);
  auto& none = *noneOwned;
  Place(none);
  EXPECT_EQ(Eval(none, 1.3, 0).F, 0);
  // Mode 3 leaves out only the law without a parallel spring.
  LinearizationMode = 3;
  EXPECT_EQ(Eval(none, 1.3, 0).F, 0);
  SetY(0.1);
  EXPECT_NEAR(Eval(law, 1.3, 0).F, -300 * (0.3 - 0.1), 1e-12);
}

TEST_F(DiffLaw, PlasticHarmonicForceIsTheSeriesPairsResponse) {
  const auto lawOwned = Plast(300, 0, 20, 0, 0);
  auto& law = *lawOwned;
  // Steady state of d y' = c (a sin(wt) - y) and F = -c (x - y), written
  // out for one instant.
  const double f = 2, a = 0.01, t = 0.3, w = 2 * M_PI * f, c = 300, d = 20;
  const double phi = std::atan2(d * w, c);
  const double amp = c * d * w * a / std::hypot(c, d * w);
  // F = -amp * sin(wt + pi/2 - phi): the spring's force leads the motion.
  EXPECT_NEAR(law.compute_sin(0, 0, t, f, a), -amp * std::cos(w * t - phi), 1e-12);
}

// ------------------------------------------- elastic-plastic with curves

void SetCurve(curves::TCustomContinuum& C, const std::vector<std::pair<double, double>>& P) {
  C.Clear();
  for (auto [x, y] : P) C.Add(new curves::TLine(x, y));
}

TEST_F(DiffLaw, CurveLawFollowsItsCurvesAndKeepsTheRecordsDamper) {
  model::TBElastPlastNonL rec(nullptr);
  SetCurve(*rec.SpringPoints, {{-1, -1000}, {0, 0}, {1, 2000}});
  SetCurve(*rec.DamperPoints, {{-1, -50}, {1, 50}});
  TEPlastNonLScalarFrc law(&rec);
  Place(law);
  law.RefreshExpressions(false);
  EXPECT_TRUE(law.CanCompute);
  EXPECT_EQ(rec.DamperPoints->Count(), 2);
  EXPECT_EQ(law.DamperPoints()->Count(), 4);
  EXPECT_EQ(law.IncrementCount, 1);
  law.SimulationStarts();
  SetY(0);
  EXPECT_EQ(Eval(law, 3, 0).F, 0);  // the length is taken at the start
  // Deflection y - u = 0.01 - 0.02: the spring's -10, the damper's rate
  // where it gives +10.
  SetY(0.01);
  const TLawOut o = Eval(law, 3.02, 0);
  EXPECT_NEAR(o.F, -10, 1e-9);
  EXPECT_NEAR(o.dx, -1000, 1e-9);
  EXPECT_NEAR(Rate(law), 10.0 / 50, 1e-12);
  // Central differences of the force by the coordinate.
  const double h = 1e-7;
  EXPECT_NEAR(o.dx, (Eval(law, 3.02 + h, 0).F - Eval(law, 3.02 - h, 0).F) / (2 * h), 1e-4);
  Eval(law, 3.02, 0);
  EXPECT_NEAR(JacobianEntry(law), 0.5 * 1000 / 50, 1e-9);
  // A force beyond the damper's range extends the copy again; the next
  // refresh starts from the record's curve with one extension.
  SetY(0);
  Eval(law, 3 - 0.9, 0);  // a spring force of 1800: within one extension
  EXPECT_EQ(law.IncrementCount, 1);
  SetY(0);
  Eval(law, 3 + 0.9e3, 0);  // far beyond: -1.8e6
  EXPECT_EQ(law.IncrementCount, 2);
  EXPECT_EQ(law.DamperPoints()->Count(), 6);
  law.RefreshExpressions(false);
  EXPECT_EQ(law.IncrementCount, 1);
  EXPECT_EQ(law.DamperPoints()->Count(), 4);
  EXPECT_EQ(rec.DamperPoints->Count(), 2);
  EXPECT_EQ(law.compute_sin(1, 1, 0, 1, 1), 0);
}

TEST_F(DiffLaw, CurveLawWithFallingCurvesGivesNoForce) {
  model::TBElastPlastNonL rec(nullptr);
  SetCurve(*rec.SpringPoints, {{-1, -1000}, {0, 0}, {1, 0}});
  SetCurve(*rec.DamperPoints, {{-1, -50}, {1, 50}});
  TEPlastNonLScalarFrc law(&rec);
  Place(law);
  law.RefreshExpressions(false);
  EXPECT_FALSE(law.CanCompute);
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_NE(Messages[0].find("spring"), std::string::npos) << Messages[0];
  law.RefreshExpressions(false);
  EXPECT_EQ(Messages.size(), 1u);
  law.SimulationStarts();
  SetY(0.3);
  EXPECT_EQ(Eval(law, 1, 0).F, 0);
  SetCurve(*rec.SpringPoints, {{-1, -1000}, {1, 1000}});
  SetCurve(*rec.DamperPoints, {{-1, 50}, {1, 50}});
  law.RefreshExpressions(false);
  EXPECT_FALSE(law.CanCompute);
  EXPECT_EQ(Messages.size(), 1u);  // still unusable: no new message
  SetCurve(*rec.DamperPoints, {{-1, -50}, {1, 50}});
  law.RefreshExpressions(false);
  EXPECT_TRUE(law.CanCompute);
  EXPECT_EQ(Messages.size(), 2u);
}

// The factory slots: kinds 3, 5 and 6 make these laws, and the element
// hands them to its subsystem as laws with states.
TEST_F(DiffLaw, ElementsOfTheseKindsHaveLawsWithStates) {
  model::TBFrcElastFriction fr(nullptr);
  model::TBElastPlast pl(nullptr);
  model::TBElastPlastNonL nl(nullptr);
  const std::pair<model::TScalarForceType, model::TBasicElement*> kinds[] = {
      {model::sftEFriction, &fr}, {model::sftEPlast, &pl}, {model::sftEPlastNonL, &nl}};
  for (auto [kind, rec] : kinds) {
    TSimCustomScalarFrc e;
    e.FrcParent = rec;
    e.SetForceType(kind);
    auto* law = dynamic_cast<TDiffScalarFrc*>(e.ForceElement.get());
    ASSERT_NE(law, nullptr) << int(kind);
    EXPECT_EQ(law->nEquations, 1);
    std::vector<TObject*> diff;
    e.AddDiffFrc(diff);
    EXPECT_EQ(diff, std::vector<TObject*>{law});
  }
}

// The subsystem's right-hand side: each law from its own row; a rate that
// is no number is written as 0.
TEST_F(DiffLaw, RatesGoToTheLawsRows) {
  const auto aOwned = Plast(300, 0, 20, 0, 0);
  auto& a = *aOwned;
  Place(a);
  a.LengthComputed = true;
  a.Length0 = 0;
  SetY(0);
  Eval(a, 0.1, 0);
  S.DiffFrcList = {&a};
  double B[3] = {1, 2, 3};
  DiffLawRightHandSides(S, numerics::VectRPtr(B));
  EXPECT_EQ(B[0], 300 * 0.1 / 20);
  EXPECT_EQ(B[1], 2);
  a._x = NAN;
  DiffLawRightHandSides(S, numerics::VectRPtr(B));
  EXPECT_EQ(B[0], 0);
  S.DiffFrcList.clear();
}

}  // namespace
}  // namespace zq::sim::testing
