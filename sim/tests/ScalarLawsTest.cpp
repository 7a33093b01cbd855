// Simulation-time scalar force laws: parameters from the input records, the
// elementary laws, their derivatives, their step-end commits and the
// harmonic analysis; the owning element's factory and the callback routines.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <numbers>
#include <vector>

#include "model/forces/ElastPlastLaws.h"
#include "model/elements/Identifiers.h"
#include "model/forces/ForceLaws.h"
#include "model/object/ZQMBSObject.h"
#include "sim/core/MainObject.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/SimBody.h"
#include "sim/forcelaws/ScalarForceElement.h"
#include "sim/forcelaws/ScalarLaws.h"

namespace zq::sim::testing {
namespace {

using numerics::TSingleArray;

// Restores the run-wide switches the laws read.
struct TSwitchGuard {
  bool jac = UseJacobians, eq = EquilibriumSearch, la = LAEquilibrium;
  uint8_t lin = LinearizationMode;
  int err = SimulationErrorCode;
  ~TSwitchGuard() {
    UseJacobians = jac;
    EquilibriumSearch = eq;
    LAEquilibrium = la;
    LinearizationMode = lin;
    SimulationErrorCode = err;
  }
};

// An enabled element (it has its second body) of the given kind over
// Record, refreshed once.
std::unique_ptr<TSimCustomScalarFrc> ElementOf(model::TBasicElement* Record, model::TScalarForceType Kind) {
  static TSimRigidBody Body2;
  auto e = std::make_unique<TSimCustomScalarFrc>();
  e->SimBody2 = &Body2;
  e->FrcParent = Record;
  e->SetForceType(Kind);
  e->RefreshExpressions(false);
  return e;
}

double ValueAt(TBasicScalarForce& law, double x, double v, double t = 0) {
  double F = 0, dx = 0, dv = 0;
  law.compute(x, v, t, F, dx, dv);
  return F;
}

// Central differences of a law without history at (x, v).
void CentralDifferences(TBasicScalarForce& law, double x, double v, double& dFdx, double& dFdv) {
  const double h = 1e-7;
  dFdx = (ValueAt(law, x + h, v) - ValueAt(law, x - h, v)) / (2 * h);
  dFdv = (ValueAt(law, x, v + h) - ValueAt(law, x, v - h)) / (2 * h);
}

// ------------------------------------------------------------ parameters

TEST(ScalarLawParameters, ConstantsAreConvertedOnceAndExpressionsListed) {
  TStringList list;
  double target = 7;
  AddExpressionParameter(list, "   ", &target);
  EXPECT_EQ(target, 0);
  EXPECT_EQ(list.Count(), 0);
  AddExpressionParameter(list, "1.5e3", &target);
  EXPECT_EQ(target, 1500);
  EXPECT_EQ(list.Count(), 0);
  AddExpressionParameter(list, "k*2", &target);
  EXPECT_EQ(target, 0);
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list[0], "k*2");
  EXPECT_EQ(list.Objects(0), reinterpret_cast<TObject*>(&target));
}

TEST(ScalarLawParameters, ExpressionsFollowTheModelsIdentifiersAtEveryRefresh) {
  model::TZQMBSObject top;
  model::TIdentifier* kId = top.IdentifierList->AddIdentifier("k", 400, true, model::posLast, "");
  top.IdentifierList->RefreshNumeric();
  model::TBFrcLinear rec(&top);
  rec.cStiff = "k*2";
  rec.F0 = "3";
  auto e = ElementOf(&rec, model::sftLinear);
  auto& law = dynamic_cast<TLinearScalarFrc&>(*e->ForceElement);
  EXPECT_EQ(law.Coefficient, -800);
  EXPECT_EQ(law.F0, 3);
  EXPECT_EQ(e->RefreshStringList.Count(), 1);
  kId->SetValue(-50);
  top.IdentifierList->RefreshNumeric();
  e->RefreshExpressions(false);
  EXPECT_EQ(law.Coefficient, -100);
  EXPECT_EQ(e->RefreshStringList.Count(), 1);  // listed once
}

// A new law of the element lists its own parameter texts; the old law's
// lines (whose targets it owned) leave the list, the element's own stay.
TEST(ScalarLawParameters, ANewLawReplacesTheOldLawsLinesOnly) {
  model::TZQMBSObject top;
  top.IdentifierList->AddIdentifier("k", 400, true, model::posLast, "");
  top.IdentifierList->RefreshNumeric();
  model::TBFrcLinear rec(&top);
  rec.cStiff = "k*2";
  rec.cDiss = "k/100";
  TSimCustomScalarFrc e;
  double own = 0;
  e.RefreshStringList.AddObject("k+1", reinterpret_cast<TObject*>(&own));
  e.FrcParent = &rec;
  e.SetForceType(model::sftLinear);
  e.RefreshExpressions(false);
  EXPECT_EQ(e.RefreshStringList.Count(), 3);
  rec.cDiss = "0";
  e.SetForceType(model::sftLinear);
  EXPECT_EQ(e.RefreshStringList.Count(), 1);
  e.RefreshExpressions(false);
  ASSERT_EQ(e.RefreshStringList.Count(), 2);
  auto& law = dynamic_cast<TLinearScalarFrc&>(*e.ForceElement);
  EXPECT_EQ(law.Coefficient, -800);
  EXPECT_EQ(law.Damping, 0);
  EXPECT_EQ(own, 401);
}

// ---------------------------------------------------------------- linear

TEST(LinearScalarLaw, EitherSignOfStiffnessAndDampingRestores) {
  TSwitchGuard g;
  UseJacobians = true;
  for (const char* c : {"1000", "-1000"}) {
    model::TBFrcLinear rec(nullptr);
    rec.cStiff = c;
    rec.cDiss = c[0] == '-' ? "20" : "-20";
    rec.x0 = "0.1";
    rec.F0 = "5";
    rec.Q0 = "3";
    rec.Omega = "2";
    rec.Alpha = "0.5";
    auto e = ElementOf(&rec, model::sftLinear);
    e->x_ = 0.3;
    e->v_ = 0.7;
    ModelTime = 1.25;
    e->Compute();
    ModelTime = 0;
    EXPECT_NEAR(e->Value, 5 - 1000 * (0.3 - 0.1) - 20 * 0.7 + 3 * std::sin(2 * 1.25 + 0.5), 1e-9) << c;
    EXPECT_EQ(e->dValuex, -1000);
    EXPECT_EQ(e->dValueV, -20);
  }
}

TEST(LinearScalarLaw, WithoutJacobianTheDerivativesStayAsTheyWere) {
  TSwitchGuard g;
  UseJacobians = false;
  TLinearScalarFrc law(nullptr);
  law.Coefficient = -10;
  double F = 0, dx = 123, dv = 456;
  law.compute(1, 1, 0, F, dx, dv);
  EXPECT_EQ(F, -10);
  EXPECT_EQ(dx, 123);
  EXPECT_EQ(dv, 456);
}

// The dynamic stiffness, damping, phase and force amplitude of a
// spring-damper: k, d, atan(d*w/k) and A*sqrt(k^2 + (d*w)^2).
TEST(LinearScalarLaw, ResponseGivesStiffnessDampingPhaseAndAmplitude) {
  TLinearScalarFrc law(nullptr);
  const double k = 2000, d = 15, A = 0.01;
  law.Coefficient = -k;
  law.Damping = -d;
  const std::vector<double> freqs = {1, 5, 9, 13, 17, 21};
  auto run = [&](int DataType, TSingleArray& F, TSingleArray& D) {
    TSingleArray Fr(freqs.size());
    F.assign(freqs.size(), 0);
    D.assign(freqs.size(), 0);
    law.ComputeResponse(1, 21, 0.05, A, F, D, Fr, DataType);
    for (size_t i = 0; i < freqs.size(); ++i) EXPECT_NEAR(Fr[i], freqs[i], 1e-5);
  };
  TSingleArray F, D;
  run(0, F, D);
  for (size_t i = 0; i < freqs.size(); ++i) {
    const double w = 2 * std::numbers::pi * freqs[i];
    EXPECT_NEAR(F[i], k, 1e-5 * k) << freqs[i];
    EXPECT_NEAR(D[i], std::atan(d * w / k) * 180 / std::numbers::pi, 1e-5 * 90) << freqs[i];
  }
  run(1, F, D);
  for (size_t i = 0; i < freqs.size(); ++i) EXPECT_NEAR(F[i], d, 1e-5 * d) << freqs[i];
  run(3, F, D);
  for (size_t i = 0; i < freqs.size(); ++i) {
    const double w = 2 * std::numbers::pi * freqs[i];
    const double amp = A * std::sqrt(k * k + d * w * d * w);
    EXPECT_NEAR(F[i], amp, 1e-5 * amp) << freqs[i];
  }
}

TEST(HarmonicCycle, SamplesOnePeriodAndRefusesBadArrays) {
  // A law that records its arguments.
  struct TRecorder : TBasicScalarForce {
    TRecorder() : TBasicScalarForce(nullptr) {}
    std::vector<double> t;
    void compute(double x, double v, double tt, double& Value, double&, double&) override {
      t.push_back(tt);
      Value = x + 1000 * v;
    }
  } law;
  TSingleArray F(1001), X(1001), V(1001);
  law.ComputeCycle(2, 0.3, 0.1, F, X, V);
  ASSERT_EQ(law.t.size(), 1001u);
  EXPECT_EQ(law.t[0], 0);
  EXPECT_NEAR(law.t[1], 0.0005, 1e-15);
  EXPECT_NEAR(law.t[1000], 0.5, 1e-12);
  EXPECT_FLOAT_EQ(X[0], 0.3f);
  EXPECT_FLOAT_EQ(V[0], float(2 * std::numbers::pi * 2 * 0.1));
  EXPECT_NEAR(X[250], 0.4, 1e-6);

  // Too few samples or unequal arrays: nothing is written or computed.
  law.t.clear();
  TSingleArray one(1, 9.0f), x1(1, 9.0f), v1(1, 9.0f);
  law.ComputeCycle(2, 0, 1, one, x1, v1);
  TSingleArray f3(3, 9.0f), x2(2, 9.0f), v3(3, 9.0f);
  law.ComputeCycle(2, 0, 1, f3, x2, v3);
  EXPECT_TRUE(law.t.empty());
  EXPECT_EQ(one[0], 9.0f);
  EXPECT_EQ(f3[0], 9.0f);
  TSingleArray r3(3, 9.0f), d2(2, 9.0f), q3(3, 9.0f);
  law.ComputeResponse(1, 2, 0, 1, r3, d2, q3, 0);
  EXPECT_EQ(r3[0], 9.0f);

  // Frequency 0: the static loop at rest, all finite.
  TSingleArray F0(5), X0(5), V0(5);
  law.ComputeCycle(0, 1, 0.5, F0, X0, V0);
  const float xs[5] = {1, 1.5f, 1, 0.5f, 1};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(V0[i], 0);
    EXPECT_NEAR(X0[i], xs[i], 1e-6);
    EXPECT_NEAR(F0[i], xs[i], 1e-6);
  }
  TSingleArray R(2), Dl(2), Fq(2);
  law.ComputeResponse(0, 1, 0, 1, R, Dl, Fq, 1);
  EXPECT_EQ(R[0], 0);
  EXPECT_TRUE(std::isfinite(Dl[0]));
}

// ---------------------------------------------------------- impact, ratchet

TEST(ImpactScalarLaw, StopActsOnlyInItsSenseAndNeverPulls) {
  TSwitchGuard g;
  UseJacobians = true;
  TImpactScalarFrc law(nullptr);
  law._l0 = 0.5;
  law._cStiff = 1e6;
  law._cDiss = 100;
  law._dLDiss = 0.002;
  law._BumpStop = true;
  EXPECT_NEAR(ValueAt(law, 0.5 - 0.001, 0), 0.001 * 1e6, 1e-6);
  // Half the ramp depth: s = 0.5 gives half the damping.
  double F = 0, dx = 0, dv = 0;
  law.compute(0.5 - 0.001, -1, 0, F, dx, dv);
  EXPECT_NEAR(dv, -50, 1e-9);
  EXPECT_NEAR(F, 1000 + 50, 1e-6);
  // Pulling away fast: cut to 0 with no derivatives.
  law.compute(0.5 - 0.001, 1e4, 0, F, dx, dv);
  EXPECT_EQ(F, 0);
  EXPECT_EQ(dx, 0);
  EXPECT_EQ(dv, 0);
  law._BumpStop = false;
  for (double v : {-10.0, 0.0, 10.0}) EXPECT_EQ(ValueAt(law, 0.4, v), 0) << v;
  EXPECT_NEAR(ValueAt(law, 0.501, 0), -1000, 1e-6);
}

TEST(ImpactScalarLaw, DerivativesMatchCentralDifferences) {
  TSwitchGuard g;
  UseJacobians = true;
  struct TCase {
    bool bump;
    double x, v;
  };
  // On the damping ramp at rest, beyond it in motion, both stop senses.
  const TCase cases[] = {{true, 0.4995, 0}, {true, 0.499, 0}, {true, 0.49, -0.3}, {false, 0.5005, 0},
                         {false, 0.51, 0.2}};
  for (const TCase& c : cases) {
    TImpactScalarFrc law(nullptr);
    law._l0 = 0.5;
    law._cStiff = 2e5;
    law._cDiss = 300;
    law._dLDiss = 0.002;
    law._BumpStop = c.bump;
    double F = 0, dx = 0, dv = 0, cx = 0, cv = 0;
    law.compute(c.x, c.v, 0, F, dx, dv);
    CentralDifferences(law, c.x, c.v, cx, cv);
    EXPECT_NEAR(dx, cx, 1e-4 * std::fabs(cx)) << c.x << " " << c.v;
    EXPECT_NEAR(dv, cv, 1e-4 * std::fabs(cv) + 1e-6) << c.x << " " << c.v;
  }
}

TEST(RatchetScalarLaw, BlocksReleasesWithinTheStepAndCommitsAtTheStepEnd) {
  TSwitchGuard g;
  UseJacobians = true;
  model::TBfrcRetchet rec(nullptr);
  rec.BumpStop = true;
  rec.cStiff = "1e5";
  rec.cDiss = "10";
  rec.dLDiss = "0";
  auto e = ElementOf(&rec, model::sftRetchet);
  auto& law = dynamic_cast<TRetchetScalarForce&>(*e->ForceElement);
  ASSERT_TRUE(e->OnSimulationStarts);
  e->OnSimulationStarts();
  EXPECT_TRUE(law.BlockIncreasing);
  double F = 0, dx = 0, dv = 0;
  law.compute(0.1, 0.5, 0, F, dx, dv);
  EXPECT_TRUE(law.cBlocked);
  EXPECT_EQ(law.xBlocking, 0.1);
  EXPECT_NEAR(F, -10 * 0.5, 1e-12);
  EXPECT_FALSE(law.Blocked);
  e->OnSingleStepEnd();
  EXPECT_TRUE(law.Blocked);
  // A later trial that would push the other way releases within the step.
  law.compute(0.099, -0.5, 0, F, dx, dv);
  EXPECT_EQ(F, 0);
  EXPECT_FALSE(law.cBlocked);
  EXPECT_TRUE(law.Blocked);
  // Still blocked in a trial that holds.
  law.compute(0.1001, 0.1, 0, F, dx, dv);
  EXPECT_TRUE(law.cBlocked);
  EXPECT_NEAR(F, -1e5 * 0.0001 - 10 * 0.1, 1e-9);
  // Derivatives at rest on the block match central differences.
  law.compute(0.1001, 0, 0, F, dx, dv);
  EXPECT_EQ(dx, -1e5);
  EXPECT_EQ(dv, -10);
}

TEST(RatchetScalarLaw, DerivativesOnTheRampAtRestMatchCentralDifferences) {
  TSwitchGuard g;
  UseJacobians = true;
  TRetchetScalarForce law(nullptr);
  law._cStiff = 3e4;
  law._cDiss = 200;
  law._dLDiss = 0.01;
  law.BlockIncreasing = false;
  law.Blocked = true;
  law.xBlocking = 0.2;
  const double x = 0.197;  // on the ramp below the block: the law pushes back up
  double F = 0, dx = 0, dv = 0, cx = 0, cv = 0;
  law.compute(x, 0, 0, F, dx, dv);
  ASSERT_GT(F, 0);
  CentralDifferences(law, x, 0, cx, cv);
  EXPECT_NEAR(dx, cx, 1e-4 * std::fabs(cx));
  EXPECT_NEAR(dv, cv, 1e-4 * std::fabs(cv));
}

// ---------------------------------------------------------------- friction

TFrictionScalarFrc& FrictionLaw(TSimCustomScalarFrc& e) { return dynamic_cast<TFrictionScalarFrc&>(*e.ForceElement); }

std::unique_ptr<TSimCustomScalarFrc> FrictionElement(const char* N, const char* f0, const char* c, const char* d,
                                                     model::TBFrcFriction& rec) {
  rec.NForce = N;
  rec.fFriction0 = f0;
  rec.cStiff = c;
  rec.cDiss = d;
  auto e = ElementOf(&rec, model::sftFriction);
  e->OnSimulationStarts();
  return e;
}

TEST(FrictionScalarLaw, ReadsTheFrictionLevelFromTheNormalForce) {
  model::TBFrcFriction rec(nullptr);
  rec.fFriction = "0.3";  // not used: the level is NForce itself
  auto e = FrictionElement("40", "1.5", "1e5", "100", rec);
  const LineFrictionData& D = FrictionLaw(*e).Frictiondata;
  EXPECT_EQ(D.NForce, 40);
  EXPECT_EQ(D.KFriction, 1);
  EXPECT_EQ(D.KFriction0, 1.5);
  EXPECT_EQ(D.KStiff, 1e5);
  EXPECT_EQ(D.KDiss, 100);
  EXPECT_TRUE(e->IsFrictionForce());
}

TEST(FrictionScalarLaw, EquilibriumSearchAndLinearisation) {
  TSwitchGuard g;
  model::TBFrcFriction rec(nullptr);
  auto e = FrictionElement("10", "1.2", "1e4", "50", rec);
  auto& law = FrictionLaw(*e);
  EquilibriumSearch = true;
  double F = 11, dx = 22, dv = 33;
  law.compute(0.25, 1, 0, F, dx, dv);
  EXPECT_EQ(F, 11);
  EXPECT_EQ(dx, 22);
  EXPECT_EQ(dv, 33);
  EXPECT_EQ(law.Frictiondata.hGripX, 0.25);
  EquilibriumSearch = false;
  LinearizationMode = 2;
  law.compute(0.3, 1, 0, F, dx, dv);
  EXPECT_EQ(F, 0);
  EXPECT_EQ(dx, 0);
  EXPECT_EQ(dv, 0);
}

// Where the laws write their derivatives (the Jacobian switch on), they
// are those of the force: the linear law anywhere, the friction law while
// it sticks.
TEST(ScalarLawDerivatives, LinearAndStickingFrictionMatchCentralDifferences) {
  TSwitchGuard g;
  UseJacobians = true;
  TLinearScalarFrc lin(nullptr);
  lin.Coefficient = -300;
  lin.Damping = -7;
  lin.F0 = 2;
  lin.Q0 = 1;
  lin.Omega = 4;
  double F = 0, dx = 0, dv = 0, cx = 0, cv = 0;
  lin.compute(0.3, -0.2, 0.1, F, dx, dv);
  CentralDifferences(lin, 0.3, -0.2, cx, cv);
  EXPECT_NEAR(dx, cx, 1e-5);
  EXPECT_NEAR(dv, cv, 1e-5);

  model::TBFrcFriction rec(nullptr);
  auto e = FrictionElement("100", "1.2", "1e4", "50", rec);
  auto& law = FrictionLaw(*e);
  law.compute(0, 0.01, 0, F, dx, dv);  // the contact starts sticking
  e->OnSingleStepEnd();
  ASSERT_TRUE(law.Frictiondata.PrevGripState);
  law.compute(0.001, 0.02, 0, F, dx, dv);
  ASSERT_TRUE(law.Frictiondata.fGrip);
  CentralDifferences(law, 0.001, 0.02, cx, cv);
  EXPECT_NEAR(dx, cx, 1e-4 * std::fabs(cx));
  EXPECT_NEAR(dv, cv, 1e-4 * std::fabs(cv));
  EXPECT_EQ(dx, -1e4);
  EXPECT_EQ(dv, -50);
}

// Four step ends in a row, each a reversal after a one-step slide that did
// not end in a stick, raise DivergeIndex 1, 2, 3, 4; at 4 the guard is on
// and the index becomes 9.
TEST(FrictionScalarLaw, ChatterGuardSwitchesOnSafeMode) {
  TFrictionScalarFrc law(nullptr);
  LineFrictionData& D = law.Frictiondata;
  law.ReInitFriction();
  D.fContact = true;
  D.fGrip = false;
  D.SlipCount = 1;
  D.PrevV = 1;
  const int expected[] = {1, 2, 3, 9};
  for (int k = 0; k < 4; ++k) {
    D.CurtV = -D.PrevV;
    D.fGrip = false;
    D.SlipCount = 1;
    law.RefreshContactState();
    EXPECT_EQ(D.DivergeIndex, expected[k]) << k;
    EXPECT_EQ(D.SafeMode, k == 3) << k;
  }
  // Quiet steps run the index down and clear the guard at 0.
  for (int k = 0; k < 9; ++k) {
    D.CurtV = D.PrevV;
    law.RefreshContactState();
  }
  EXPECT_EQ(D.DivergeIndex, 0);
  EXPECT_FALSE(D.SafeMode);
}

TEST(FrictionScalarLaw, CommitsOnlyAtTheStepEnd) {
  model::TBFrcFriction rec(nullptr);
  auto e = FrictionElement("10", "1.2", "1e4", "50", rec);
  auto& law = FrictionLaw(*e);
  // An accepted step that starts the contact and slides.
  double F = 0, dx = 0, dv = 0;
  law.compute(0, 0.5, 0, F, dx, dv);
  e->OnSingleStepEnd();
  law.compute(0.01, 0.5, 0, F, dx, dv);
  e->OnSingleStepEnd();
  const LineFrictionData committed = law.Frictiondata;
  // Trials of a step: the same arguments give bit-equal results.
  double F1, F2, dx1, dx2, dv1, dv2;
  law.compute(0.02, -0.1, 0, F1, dx1, dv1);
  law.compute(0.05, 3, 0, F, dx, dv);  // another trial in between
  law.compute(0.02, -0.1, 0, F2, dx2, dv2);
  EXPECT_EQ(std::memcmp(&F1, &F2, sizeof F1), 0);
  EXPECT_EQ(dx1, dx2);
  EXPECT_EQ(dv1, dv2);
  // The rejected step leaves the committed state as it was.
  const LineFrictionData& D = law.Frictiondata;
  EXPECT_EQ(D.PrevV, committed.PrevV);
  EXPECT_EQ(D.PrevFrc, committed.PrevFrc);
  EXPECT_EQ(D.PrevGripState, committed.PrevGripState);
  EXPECT_EQ(D.PrevContactState, committed.PrevContactState);
  EXPECT_EQ(D.SlipCount, committed.SlipCount);
  EXPECT_EQ(D.DivergeIndex, committed.DivergeIndex);
  EXPECT_EQ(D.SafeMode, committed.SafeMode);
  // A disabled element commits nothing.
  e->SetEnabled(false);
  e->OnSingleStepEnd();
  EXPECT_EQ(D.PrevV, committed.PrevV);
}

// A mass on a spring with Coulomb friction F, integrated by classical RK4
// with the friction committed after every accepted step: the amplitude
// falls by 4F/k per period 2*pi*sqrt(m/k), and the mass stops where the
// spring force does not exceed the breakaway limit F*fFriction0.
TEST(FrictionScalarLaw, CoulombOscillatorLosesFourFOverKPerPeriod) {
  const double m = 1, k = 100, N = 1, f0 = 1.2, Ks = 1e5, Kd = 50, x0 = 0.1;
  model::TBFrcFriction rec(nullptr);
  auto e = FrictionElement("1", "1.2", "1e5", "50", rec);
  auto& law = FrictionLaw(*e);
  auto accel = [&](double x, double v) {
    double F = 0, dx = 0, dv = 0;
    law.compute(x, v, 0, F, dx, dv);
    return (-k * x + F) / m;
  };
  const double h = 2e-5, T = 2 * std::numbers::pi * std::sqrt(m / k);
  double x = x0, v = 0, t = 0;
  std::vector<double> extremes{x0};
  std::vector<double> extremeTimes{0};
  double vPrev = 0;
  while (t < 3 * T) {
    const double k1x = v, k1v = accel(x, v);
    const double k2x = v + h / 2 * k1v, k2v = accel(x + h / 2 * k1x, v + h / 2 * k1v);
    const double k3x = v + h / 2 * k2v, k3v = accel(x + h / 2 * k2x, v + h / 2 * k2v);
    const double k4x = v + h * k3v, k4v = accel(x + h * k3x, v + h * k3v);
    x += h / 6 * (k1x + 2 * k2x + 2 * k3x + k4x);
    v += h / 6 * (k1v + 2 * k2v + 2 * k3v + k4v);
    t += h;
    accel(x, v);  // the accepted state, then the commit
    e->OnSingleStepEnd();
    if (vPrev * v < 0 && std::fabs(x) > 0.005) {
      extremes.push_back(x);
      extremeTimes.push_back(t);
    }
    vPrev = v;
  }
  // Compliance of the stick spring at the static limit.
  const double compliance = N * f0 / Ks;
  const double loss = 2 * N / k;  // per half period
  ASSERT_GE(extremes.size(), 5u);
  for (size_t i = 1; i < 5; ++i) {
    EXPECT_NEAR(std::fabs(extremes[i]), x0 - i * loss, 3 * compliance) << i;
    EXPECT_LT(extremes[i] * extremes[i - 1], 0) << i;
    EXPECT_NEAR(extremeTimes[i] - extremeTimes[i - 1], T / 2, 2e-3 * T) << i;
  }
  EXPECT_EQ(extremes.size(), 5u);
  EXPECT_LE(std::fabs(k * x), N * f0 + k * 3 * compliance);
  EXPECT_LT(std::fabs(v), 1e-3);
  (void)Kd;
}

// -------------------------------------------------------- elastic friction

TEST(ElasticFrictionScalarLaw, ZeroStiffnessesAndDenominatorsGiveNoForce) {
  TElastFrictionScalarFrc law(nullptr);
  law.ReInitFriction();
  law.nStiff = 100;
  law.nStiff2 = 0;
  law.f = 0.2;
  EXPECT_EQ(ValueAt(law, 0.3, 0), 0);
  // nStiff + nStiff2*(1 - f) = 0: the slide has no finite position.
  law.nStiff = 100;
  law.nStiff2 = 50;
  law.f = 3;
  law.f0 = 0;
  law.ReInitFriction();
  law.PrevMode = law.CurrMode = 0;
  law.PrevX = -0.1;
  law.PrevV = 1;
  law.LengthComputed = true;
  const double F = ValueAt(law, 0.2, 0);
  EXPECT_TRUE(std::isfinite(F));
  EXPECT_EQ(F, 0);
}

TEST(ElasticFrictionScalarLaw, StartsStuckAtTheInitialDeformation) {
  TElastFrictionScalarFrc law(nullptr);
  law.nStiff = 1000;
  law.nStiff2 = 4000;
  law.f = 0.1;
  law.f0 = 1;
  law.l0 = 0.5;
  law.ReInitFriction();
  EXPECT_EQ(ValueAt(law, 0.52, 0), 0);
  law.RefreshContactState();
  // A small further stretch stays stuck: the outer spring alone answers.
  EXPECT_NEAR(ValueAt(law, 0.521, 0), -1000 * 0.001, 1e-12);
}

// ------------------------------------------------------------------ Fancher

TEST(FancherScalarLaw, FirstStepEnvelopesAndFrictionlessCore) {
  TFancherScalarFrc law(nullptr);
  law.nK_Compression = 2e5;
  law.nK_Stretching = 1e5;
  law.nF_Compression = 0.2;
  law.nF_Stretching = 0.1;
  law.n_Beta = 0.002;
  law.nL0 = 1;
  law.ReInit();
  EXPECT_NEAR(ValueAt(law, 1.05, 0), -1e5 * 0.05 * (1 - 0.1), 1e-9);
  EXPECT_NEAR(ValueAt(law, 0.95, 0), -2e5 * -0.05 * (1 + 0.2), 1e-9);
  law.RefreshState();
  // Within n_Beta/F of the reference length: no friction.
  EXPECT_NEAR(ValueAt(law, 1.015, 0), -1e5 * 0.015, 1e-9);
  EXPECT_NEAR(ValueAt(law, 0.995, 0), -2e5 * -0.005, 1e-9);
}

TEST(FancherScalarLaw, ZeroDecayLengthGivesNoNaN) {
  TFancherScalarFrc law(nullptr);
  law.nK_Compression = law.nK_Stretching = 1e4;
  law.nF_Compression = law.nF_Stretching = 0.1;
  law.n_Beta = 0;
  law.ReInit();
  ValueAt(law, 0.1, 1);
  law.RefreshState();
  const double prev = law.PrevF;
  // No travel: the committed force; any travel: the envelope.
  EXPECT_EQ(ValueAt(law, 0.1, 0), prev);
  EXPECT_NEAR(ValueAt(law, 0.09, 0), -1e4 * 0.09 * (1 - 0.1), 1e-9);
}

// ------------------------------------------------------- element, factory

TEST(ScalarForceElement, KindsWithoutLawGiveNoForce) {
  for (int kind : {0, 18, 200}) {
    TSimCustomScalarFrc e;
    e.SetForceType(model::TScalarForceType(kind));
    EXPECT_FALSE(e.ForceElement) << kind;
    e.x_ = 1;
    e.v_ = 1;
    e.Value = 5;
    e.Compute();
    EXPECT_EQ(e.Value, 0) << kind;
    e.RefreshExpressions(false);
  }
}

TEST(ScalarForceElement, FrictionKindsAndLawsWithStates) {
  for (int kind = 1; kind <= 16; ++kind) {
    TSimCustomScalarFrc e;
    e.SetForceType(model::TScalarForceType(kind));
    EXPECT_EQ(e.IsFrictionForce(), kind >= 2 && kind <= 4) << kind;
    std::vector<TObject*> diff;
    e.AddDiffFrc(diff);
    // Kinds 3, 5 and 6 carry a state of their own.
    const bool states = kind == 3 || kind == 5 || kind == 6;
    EXPECT_EQ(diff.size(), states ? 1u : 0u) << kind;
  }
}

TEST(ScalarForceElement, FreedLawLeavesTheForceListAndItsRecord) {
  const int before = ScalarForceList.Count();
  model::TBFrcLinear rec(nullptr);
  {
    TSimCustomScalarFrc e;
    e.FrcParent = &rec;
    e.SetForceType(model::sftLinear);
    TBasicScalarForce* first = e.ForceElement.get();
    EXPECT_EQ(rec.SimulationElement, first);
    EXPECT_EQ(ScalarForceList.Count(), before + 1);
    e.SetForceType(model::sftLinear);
    TBasicScalarForce* second = e.ForceElement.get();
    EXPECT_EQ(rec.SimulationElement, second);
    ASSERT_EQ(ScalarForceList.Count(), before + 1);
    EXPECT_EQ(ScalarForceList.Objects(before), second);
    EXPECT_EQ(second->SimParent(), &e);
  }
  EXPECT_EQ(ScalarForceList.Count(), before);
  EXPECT_EQ(rec.SimulationElement, nullptr);
}

TEST(ScalarForceElement, TakesOverTheEventsOfItsLaw) {
  model::TBFrcFancher rec(nullptr);
  TSimCustomScalarFrc e;
  e.FrcParent = &rec;
  e.SetForceType(model::sftFancher);
  auto& law = dynamic_cast<TFancherScalarFrc&>(*e.ForceElement);
  ASSERT_TRUE(e.OnSimulationStarts && e.OnSingleStepEnd);
  law.FirstStep = false;
  e.OnSimulationStarts();
  EXPECT_TRUE(law.FirstStep);
  e.OnSingleStepEnd();
  EXPECT_FALSE(law.FirstStep);
}

TEST(DiffScalarLaw, StatesBeyondTheLawReadZero) {
  struct TOneState : TDiffScalarFrc {
    TOneState() : TDiffScalarFrc(nullptr) { nEquations = 1; }
    void compute(double, double, double, double& V, double&, double&) override { V = 0; }
    int GetRightHandODE(numerics::VectRPtr) override { return 1; }
  } law;
  law.CoordIndex = 1;
  EXPECT_EQ(law.GetDiffCoordinate(law.nEquations), 0);
  EXPECT_EQ(law.GetDiffCoordinate(-1), 0);
}

// ---------------------------------------------------------- joint forces

TEST(JointForceCallback, CopiesTheValueAndRefusesUnknownNumbers) {
  TSwitchGuard g;
  const auto saved = SimSubsystems;
  TSimSubsystem s1, s2;
  auto* jf = new TSimCustomScalarFrc();
  jf->Value = 42.5;
  s2.JointFrcList.Add(jf);
  SimSubsystems = {nullptr, &s1, &s2};
  SimulationErrorCode = 0;
  double f = -1;
  InitJFrc(2, 1, &f);
  EXPECT_EQ(f, 42.5);
  EXPECT_EQ(SimulationErrorCode, 0);
  GetJFrc(2);
  for (auto [isubs, ifrc] : {std::pair{2, 2}, std::pair{2, 0}, std::pair{3, 1}, std::pair{0, 1}, std::pair{1, 1}}) {
    f = -1;
    SimulationErrorCode = 0;
    InitJFrc(isubs, ifrc, &f);
    EXPECT_EQ(f, 0) << isubs << " " << ifrc;
    EXPECT_EQ(SimulationErrorCode, 1000) << isubs << " " << ifrc;
  }
  SimSubsystems = saved;
}

}  // namespace
}  // namespace zq::sim::testing
