// The force elements of scalar laws on simple mechanisms integrated by a
// test-only classical Runge-Kutta method: a mass on a bipolar spring-damper,
// the same on a prismatic joint force, a torsion spring on a revolute joint
// over several turns; their Jacobian blocks and turn counting.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <numbers>

#include "model/elements/SymbolicPosition.h"
#include "model/forces/ForceElements.h"
#include "model/forces/ForceLaws.h"
#include "sim/core/MainObject.h"
#include "sim/core/joints/SimConstraint.h"
#include "sim/core/model/SimElements.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/SimBody.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/forcelaws/ScalarLawElements.h"

namespace zq::sim::testing {
namespace {

using numerics::TMatrix3;
using numerics::TVector3;

struct TGlobalsGuard {
  bool jac = UseJacobians, par = ParallelForces;
  int mode = SolverMode;
  std::vector<TSimSubsystem*> subs = SimSubsystems;
  TSimBodyLoads loads = SimBodyLoads;
  ~TGlobalsGuard() {
    UseJacobians = jac;
    ParallelForces = par;
    SolverMode = mode;
    SimSubsystems = subs;
    SimBodyLoads = loads;
  }
};

// A model object whose forces are (or are not) computed in parallel:
// solver mode 5 with parallel forces.
struct TParallelSwitch {
  TParallelSwitch() {
    if (!MainObject) {
      InitMainObjectUnit();
      owned = true;
    }
  }
  ~TParallelSwitch() {
    if (owned) FreeMainObjectUnit();
  }
  void Set(bool on) {
    SolverMode = on ? 5 : 0;
    ParallelForces = on;
    ASSERT_EQ(ParallelForcePass(), on);
  }
  bool owned = false;
};

// The loads the bodies receive, by body.
struct TLoadLog {
  explicit TLoadLog(TGlobalsGuard&) {
    SimBodyLoads.AddLoad = [this](TSimCustomBody& B, const TVector3& F, const TVector3& M, bool, bool) {
      Force[&B] = F;
      Moment[&B] = M;
    };
  }
  std::map<const TSimCustomBody*, TVector3> Force, Moment;
};

// A spring-damper record: stiffness k, damping d, rest coordinate x0.
std::unique_ptr<model::TBFrcLinear> SpringDamper(double k, double d, double x0) {
  auto rec = std::make_unique<model::TBFrcLinear>(nullptr);
  rec->cStiff = std::to_string(k);
  rec->cDiss = std::to_string(d);
  rec->x0 = std::to_string(x0);
  return rec;
}

// One classical RK4 step of q'' = a(q, q').
void RK4Step(double& q, double& v, double h, const std::function<double(double, double)>& a) {
  const double k1x = v, k1v = a(q, v);
  const double k2x = v + h / 2 * k1v, k2v = a(q + h / 2 * k1x, v + h / 2 * k1v);
  const double k3x = v + h / 2 * k2v, k3v = a(q + h / 2 * k2x, v + h / 2 * k2v);
  const double k4x = v + h * k3v, k4v = a(q + h * k3x, v + h * k3v);
  q += h / 6 * (k1x + 2 * k2x + 2 * k3x + k4x);
  v += h / 6 * (k1v + 2 * k2v + 2 * k3v + k4v);
}

// The free decay from rest at deflection A0: the damped frequency
// w0*sqrt(1 - z^2) and the envelope exp(-z*w0*t).
double DampedDecay(double A0, double w0, double z, double t) {
  const double wd = w0 * std::sqrt(1 - z * z);
  return A0 * std::exp(-z * w0 * t) * (std::cos(wd * t) + z * w0 / wd * std::sin(wd * t));
}

constexpr double m = 2, k = 200, c = 4, L = 1, A0 = 0.05;

TEST(BipolarForceElement, MassOnSpringDamperDecaysAsTheClosedForm) {
  TGlobalsGuard g;
  TLoadLog log(g);
  auto rec = SpringDamper(k, c, L);
  TSimRigidBody base, mass;
  TSimBipolarFrc e;
  e.FrcParent = rec.get();
  e.SimBody1 = &base;
  e.SimBody2 = &mass;
  e.ibody2 = 1;
  e.SetForceType(model::sftLinear);
  e.RefreshExpressions(false);
  e.OnSimulationStarts();
  auto accel = [&](double x, double v) {
    mass.Ri0 = TVector3(x, 0, 0);
    mass.Vi0 = TVector3(v, 0, 0);
    e.Compute();
    EXPECT_EQ(log.Force[&mass][1], e.Force[1]);
    return e.Force[1] / m;
  };
  const double w0 = std::sqrt(k / m), z = c / (2 * std::sqrt(k * m));
  double x = L + A0, v = 0, t = 0;
  const double h = 1e-3;
  double worst = 0;
  for (int i = 0; i < 3000; ++i) {
    RK4Step(x, v, h, accel);
    t += h;
    worst = std::max(worst, std::fabs(x - L - DampedDecay(A0, w0, z, t)));
  }
  EXPECT_LT(worst, 1e-6);
  EXPECT_NEAR(ScalarForceX, x, 1e-3);
}

TEST(JointForceElement, PrismaticJointForceDecaysAsTheClosedForm) {
  TGlobalsGuard g;
  auto rec = SpringDamper(k, c, L);
  model::TBFrcLinear joint(nullptr);  // stands for the input joint, compared by identity
  TSimSubsystem S;
  S.SetTreeCounts(1, 1, 1, 1);
  S.AllocMemoryForSolver();
  auto* J = new TSimJoint();
  J->Parent = &joint;
  J->sCoorIndex = 0;
  S.SimJointList.Add(J);
  SimSubsystems = {nullptr, &S};
  model::TETtvrv ET(nullptr);
  TSimJointFrc e(&joint);
  TSimRigidBody slider;
  e.SimBody2 = &slider;
  e.FrcParent = rec.get();
  e.ET = &ET;
  e.ElementIndex = 1 * 10000000 + 11000 + 1000 * 1 + 1;  // a symbolic subsystem's first force of joint 1
  e.SetForceType(model::sftLinear);
  e.RefreshExpressions(false);
  ASSERT_EQ(e.CoordinateIndex, 1);
  EXPECT_EQ(e.ForceElement->indexForce(), 12001);
  auto accel = [&](double q, double v) {
    S.IntegrSet.pred_[1][1] = q;
    S.IntegrSet.pred_[2][1] = v;
    e.Compute();
    EXPECT_EQ(ET.ForceValue, e.Value);
    return e.Value / m;
  };
  const double w0 = std::sqrt(k / m), z = c / (2 * std::sqrt(k * m));
  double q = L + A0, v = 0, t = 0;
  const double h = 1e-3;
  double worst = 0;
  for (int i = 0; i < 3000; ++i) {
    RK4Step(q, v, h, accel);
    t += h;
    worst = std::max(worst, std::fabs(q - L - DampedDecay(A0, w0, z, t)));
  }
  EXPECT_LT(worst, 1e-6);
  EXPECT_TRUE(ET.frcEnabled);

  // Under the element-parallel solver the stored coordinate is used.
  SolverMode = ElementParallelSolverMode;
  e.x_ = L + 0.01;
  e.v_ = 0;
  S.IntegrSet.pred_[1][1] = 55;
  S.IntegrSet.pred_[2][1] = 0;
  e.Compute();
  EXPECT_NEAR(e.Value, -k * 0.01, 1e-9);
  e.CoordFromGlobalArray = true;
  e.Compute();
  EXPECT_NEAR(e.Value, -k * (55 - L), 1e-9);
  // Disabled: no force, the transformation's fields cleared.
  e.SetEnabled(false);
  e.Compute();
  EXPECT_EQ(e.Value, 0);
  EXPECT_FALSE(ET.frcEnabled);
  EXPECT_EQ(ET.ForceValue, 0);
}

// The orientation of a body turned by q about the global z axis (global
// components into body components).
TMatrix3 TurnedAboutZ(double q) {
  TMatrix3 A(0.0);
  A[1][1] = std::cos(q), A[1][2] = std::sin(q);
  A[2][1] = -std::sin(q), A[2][2] = std::cos(q);
  A[3][3] = 1;
  return A;
}

TEST(ScalarTorqueElement, TorsionSpringOscillatesAndCountsTurns) {
  const double kt = 8, Jz = 2, w = std::sqrt(kt / Jz);
  const double amplitude = 5 * 2 * std::numbers::pi;  // five turns each way
  auto rec = SpringDamper(kt, 0, 0);
  TSimRigidBody base, rotor;
  TSimScalarTrq e;
  e.FrcParent = rec.get();
  e.SimBody1 = &base;
  e.SimBody2 = &rotor;
  e.ibody2 = 1;
  e.SetForceType(model::sftLinear);
  e.RefreshExpressions(false);
  rotor.Ai0 = TurnedAboutZ(0);
  e.OnSimulationStarts();
  EXPECT_EQ(e.x_prev, 0);
  auto accel = [&](double q, double v) {
    rotor.Ai0 = TurnedAboutZ(q);
    rotor.Omi0 = TVector3(0, 0, v);
    e.Compute();
    return e.Moments[2][3] / Jz;
  };
  double q = 0, v = amplitude * w, t = 0;
  const double h = 1e-3;
  double worstAngle = 0, worstFollow = 0, largest = 0;
  for (int i = 0; i < 4000; ++i) {
    RK4Step(q, v, h, accel);
    t += h;
    accel(q, v);
    e.OnSingleStepEnd();
    worstFollow = std::max(worstFollow, std::fabs(e.x_ - q));
    worstAngle = std::max(worstAngle, std::fabs(q - amplitude * std::sin(w * t)));
    largest = std::max(largest, std::fabs(q));
  }
  EXPECT_GT(largest, amplitude * 0.99);
  EXPECT_LT(worstFollow, 1e-9);
  EXPECT_LT(worstAngle, 1e-6 * amplitude);

  // A new run starts from the bodies' present placement, not from the
  // matrices the last run left behind.
  rotor.Ai0 = TurnedAboutZ(0.1);
  e.OnSimulationStarts();
  EXPECT_NEAR(e.x_prev, 0.1, 1e-12);
}

// With automatic attachment the frame on body 2 is placed on frame 1 in
// the bodies' initial placement: the angle starts at 0 there.
TEST(ScalarTorqueElement, AutomaticAttachmentStartsAtZeroAngle) {
  model::TSTrq input(nullptr);
  input.SetAutoDetection(true);
  ASSERT_TRUE(input.AutoDetection());
  input.Position[2]->SetOrientation(TurnedAboutZ(0.7));
  input.Position[1]->SetOrientation(TurnedAboutZ(-0.2));
  TSimRigidBody base, rotor;
  base.Ai0Body0 = TurnedAboutZ(0.4);
  rotor.Ai0Body0 = TurnedAboutZ(1.3);
  // The bodies have moved on from there when the element refreshes.
  base.Ai0 = TurnedAboutZ(0.9);
  rotor.Ai0 = TurnedAboutZ(2.2);
  TSimScalarTrq e(&input);
  e.SimBody1 = &base;
  e.SimBody2 = &rotor;
  e.RefreshExpressions(false);
  e.OnSimulationStarts = nullptr;
  e.SetForceType(model::sftNone);
  e.A10 = base.Ai0Body0;
  e.A20 = rotor.Ai0Body0;
  EXPECT_NEAR(e.GetcoordValue(), 0, 1e-12);
  e.A20 = TurnedAboutZ(1.3 + 0.25);
  EXPECT_NEAR(e.GetcoordValue(), 0.25, 1e-12);
}

TEST(ScalarTorqueElement, JumpsOfMoreThanHalfATurnAreFoldedBack) {
  TSimScalarTrq e;
  e.x_prev = 3.0;
  double x = -3.0;  // just past -pi: the same direction as 3.28
  e.CorrectAngle(x);
  EXPECT_NEAR(x, -3.0 + 2 * std::numbers::pi, 1e-15);
  e.x_prev = 20;
  x = 0.5;
  e.CorrectAngle(x);
  EXPECT_NEAR(x, 0.5 + 3 * 2 * std::numbers::pi, 1e-12);
}

// Under the parallel force pass the stored moments are the same body-axis
// moments the serial pass applies.
TEST(ScalarTorqueElement, StoredMomentsAreInBodyAxesInEveryMode) {
  TGlobalsGuard g;
  TParallelSwitch parallel;
  TLoadLog log(g);
  auto rec = SpringDamper(10, 0, 0);
  TSimRigidBody base, rotor;
  TSimScalarTrq e;
  e.FrcParent = rec.get();
  e.SimBody1 = &base;
  e.SimBody2 = &rotor;
  e.ibody1 = 1;
  e.ibody2 = 1;
  e.SetForceType(model::sftLinear);
  e.RefreshExpressions(false);
  base.Ai0 = TurnedAboutZ(0.3);
  // Body 2 tilted about x as well, so its axes differ from the global ones.
  TMatrix3 tilt(0.0);
  tilt[1][1] = 1, tilt[2][2] = std::cos(0.4), tilt[2][3] = std::sin(0.4), tilt[3][2] = -std::sin(0.4),
  tilt[3][3] = std::cos(0.4);
  rotor.Ai0 = tilt;
  e.OnSimulationStarts();
  parallel.Set(false);
  e.Compute();
  const TVector3 serial = log.Moment[&rotor];
  ASSERT_GT(serial.abs(), 0);
  // The axis in global components, turned into body 2's axes.
  const TVector3 globalMoment = e.eVector * e.Value;
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(serial[i], rotor.Ai0.mul_v(globalMoment)[i], 1e-12);
  parallel.Set(true);
  log.Moment.clear();
  e.Compute();
  EXPECT_EQ(log.Moment.count(&rotor), 0u);  // nothing applied during the parallel pass
  e.AddForceWithoutComputing();
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(log.Moment[&rotor][i], serial[i], 1e-15);
}

// With weights (position 1, velocity 0) the translation block of an
// unloaded bipolar spring equals minus the derivative of its force on body 2
// with respect to body 2's position.
TEST(BipolarForceElement, JacobianBlockMatchesTheForceDerivative) {
  TGlobalsGuard g;
  UseJacobians = true;
  const TVector3 p1(0.1, -0.2, 0.3), p2(0.7, 0.4, -0.5);
  const double len = (p2 - p1).abs();
  auto rec = SpringDamper(500, 0, len);
  TTreeInfo tree;
  tree.Set_GAlpha(0);
  tree.Set_GAlpha2(1);
  TSimRigidBody b1, b2;
  b1.Ri0 = p1;
  b2.Ri0 = p2;
  // The element's tree is that of its body's subsystem.
  TSimSubsystem S;
  S.ssTreeInfo = &tree;
  SimSubsystems = {nullptr, &S};
  TSimBipolarFrc e;
  e.FrcParent = rec.get();
  e.SimBody1 = &b1;
  e.SimBody2 = &b2;
  e.ibody2 = 1;
  e.isubs2 = 1;
  ASSERT_EQ(e.beTreeInfo(), &tree);
  e.SetForceType(model::sftLinear);
  e.RefreshExpressions(false);
  TLinearScalarFrc& law = dynamic_cast<TLinearScalarFrc&>(*e.ForceElement);
  law.x0 = len;  // exactly unloaded
  e.Compute();
  const TJacobiBlock J = e.J11;
  EXPECT_GT(e.d, 0);
  const double hstep = 1e-6;
  for (int j = 1; j <= 3; ++j) {
    TVector3 dp(0.0);
    dp[j] = hstep;
    b2.Ri0 = p2 + dp;
    e.Compute();
    const TVector3 Fp = e.Force;
    b2.Ri0 = p2 - dp;
    e.Compute();
    const TVector3 Fm = e.Force;
    for (int i = 1; i <= 3; ++i) EXPECT_NEAR(J[1][1][i][j], -(Fp[i] - Fm[i]) / (2 * hstep), 1e-5) << i << j;
  }
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_EQ(J[1][2][i][j], J[2][1][j][i]);

  // A force that grows with the distance resists nothing: no blocks.
  law.Coefficient = 300;
  b2.Ri0 = p2;
  e.Compute();
  EXPECT_LT(e.d, 0);
  for (int a = 1; a <= 2; ++a)
    for (int b = 1; b <= 2; ++b) EXPECT_EQ(e.J11[a][b].norm(), 0);
}

TEST(BipolarForceElement, CoincidentPointsGiveNoForce) {
  auto rec = SpringDamper(500, 0, 1);
  TSimRigidBody b1, b2;
  TSimBipolarFrc e;
  e.FrcParent = rec.get();
  e.SimBody1 = &b1;
  e.SimBody2 = &b2;
  e.SetForceType(model::sftLinear);
  e.RefreshExpressions(false);
  e.Compute();
  EXPECT_EQ(e.Value, 0);
  EXPECT_EQ(e.Force.abs(), 0);
  // Without a second body nothing is computed.
  e.SimBody2 = nullptr;
  e.Value = 3;
  e.Compute();
  EXPECT_EQ(e.Value, 3);
}

TEST(BipolarForceElement, ResultsRowHoldsCoordinateRateAndForce) {
  auto rec = SpringDamper(10, 2, 1);
  model::TBFrc input(nullptr);
  input.SetNResults(3);
  input.Results.assign(3, {});
  TSimRigidBody b1, b2;
  b2.Ri0 = TVector3(0, 1.5, 0);
  b2.Vi0 = TVector3(0, 0.25, 0);
  TSimBipolarFrc e(&input);
  e.FrcParent = rec.get();
  e.SimBody1 = &b1;
  e.SimBody2 = &b2;
  e.SetForceType(model::sftLinear);
  e.RefreshExpressions(false);
  e.LocalPoints[1] = e.LocalPoints[2] = TVector3(0.0);
  e.Compute();
  e.ComputeResults();
  e.ComputeResults();
  ASSERT_EQ(input.Results[0].size(), 2u);
  EXPECT_EQ(input.Results[0][1], 1.5f);
  EXPECT_EQ(input.Results[1][1], 0.25f);
  EXPECT_EQ(input.Results[2][1], float(-10 * 0.5 - 2 * 0.25));
}

TEST(BipolarForceElement, ParallelPassLeavesTheGlobalsOfTheLastSerialElement) {
  TGlobalsGuard g;
  TParallelSwitch parallel;
  auto rec = SpringDamper(10, 0, 1);
  TSimRigidBody b1, b2;
  b2.Ri0 = TVector3(2, 0, 0);
  TSimBipolarFrc e;
  e.FrcParent = rec.get();
  e.SimBody1 = &b1;
  e.SimBody2 = &b2;
  e.SetForceType(model::sftLinear);
  e.RefreshExpressions(false);
  parallel.Set(false);
  e.Compute();
  EXPECT_EQ(ScalarForceX, 2);
  parallel.Set(true);
  b2.Ri0 = TVector3(3, 0, 0);
  e.Compute();
  EXPECT_EQ(ScalarForceX, 2);
  EXPECT_EQ(e.x_, 3);
  EXPECT_NEAR(e.Force[1], -20, 1e-12);
}

}  // namespace
}  // namespace zq::sim::testing
