// Dry-friction models: stick, slide and reversal, the commit at the step
// end, the combined models, the callback routines of user libraries and the
// contact parameters by natural frequency.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

#include "extlib/GetVarsProc.h"
#include "sim/forcelaws/FrictionModels.h"

namespace zq::sim::testing {
namespace {

using numerics::TVector3;

// The routines fit the entries of the table handed to user libraries.
static_assert(std::is_same_v<decltype(&AddFrictionForce), extlib::TAddFrictionForce>);
static_assert(std::is_same_v<decltype(&GetFrictionForce), extlib::TGetFrictionForce>);
static_assert(std::is_same_v<decltype(&Get3DFrictionForce), extlib::TGet3DFrictionForce>);

struct TListGuard {
  TListGuard() { FrictionForceList.Clear(); }
  ~TListGuard() { FrictionForceList.Clear(); }
};

TEST(LineFriction, SlidesSticksAtReversalAndBreaksAwayAtTheStaticLimit) {
  const double N = 50, f = 0.4, f0 = 0.6, Ks = 1e4;
  T1DFrictionForce m;
  m.Init(Ks, 0, f, f0);
  // Contact starts sticking; moving on, the stick spring breaks away.
  double F = m.Compute(N, 0, 1, 0);
  EXPECT_TRUE(m.Data.fGrip);
  m.RefreshContactState();
  F = m.Compute(N, 0.01, 1, 0);
  EXPECT_FALSE(m.Data.fGrip);
  EXPECT_EQ(F, -N * f);
  m.RefreshContactState();
  F = m.Compute(N, 0.02, 0.5, 0);
  EXPECT_EQ(F, -N * f);
  m.RefreshContactState();
  // The velocity changes sign: stick at the current position, carrying the
  // previous force, scaled down to at most the sliding level.
  F = m.Compute(N, 0.021, -0.001, 0);
  EXPECT_TRUE(m.Data.fGrip);
  EXPECT_EQ(m.Data.GripX, 0.021);
  EXPECT_NEAR(F, -N * f, 1e-9);
  EXPECT_LE(std::fabs(F), N * f + 1e-12);
  m.RefreshContactState();
  // Holds while the spring stays within N*f0 ...
  const double dxHold = (N * f0 - N * f) / Ks * 0.9;
  F = m.Compute(N, 0.021 - dxHold, -0.001, 0);
  EXPECT_TRUE(m.Data.fGrip);
  EXPECT_NEAR(F, -N * f + Ks * dxHold, 1e-9);
  // ... and slides again beyond it.
  const double dxSlip = (N * f0 + N * f) / Ks * 1.1;
  F = m.Compute(N, 0.021 - dxSlip, -0.001, 0);
  EXPECT_FALSE(m.Data.fGrip);
  EXPECT_EQ(F, N * f);
}

TEST(LineFriction, StickAndRenewedSlideWithinOneStepMarksDivergence) {
  T1DFrictionForce m;
  m.Init(1e4, 100, 0.5, 0.5);
  m.Compute(10, 0, 1, 0);
  m.RefreshContactState();
  m.Compute(10, 0.1, 1, 0);  // slides
  m.RefreshContactState();
  ASSERT_FALSE(m.Data.PrevGripState);
  // Reversal, and at once the damper's force passes the limit in the new
  // sense.
  m.Compute(10, 0.1 - 0.01, -1, 0);
  EXPECT_FALSE(m.Data.fGrip);
  EXPECT_TRUE(m.Data.CurrentDiverge);
}

TEST(LineFriction, SafeModeHoldsTheStickHoweverLargeTheForce) {
  T1DFrictionForce m;
  m.Init(1e4, 0, 0.5, 0.5);
  m.Compute(10, 0, 1, 0);
  m.RefreshContactState();
  m.Data.SafeMode = true;
  const double F = m.Compute(10, 5, 1, 0);
  EXPECT_TRUE(m.Data.fGrip);
  EXPECT_EQ(F, -1e4 * 5);
  // A vanishing normal force clears the guard and leaves contact.
  EXPECT_EQ(m.Compute(0, 5, 1, 0), 0);
  EXPECT_FALSE(m.Data.SafeMode);
  EXPECT_FALSE(m.Data.fContact);
}

TEST(FrictionModels, RepeatedEvaluationsWithoutCommitAreBitEqual) {
  T1DFrictionForce m1;
  m1.Init(1e4, 30, 0.3, 0.4);
  m1.Compute(20, 0, 0.2, 0);
  m1.RefreshContactState();
  const double a = m1.Compute(20, 0.003, -0.1, 0);
  m1.Compute(20, 0.5, 4, 0);
  const double b = m1.Compute(20, 0.003, -0.1, 0);
  EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);

  T3DFrictionForce m3;
  m3.Init(1e4, 30, 0.3, 0.4);
  TVector3 F1(0.0), F2(0.0), F3(0.0);
  bool g1 = false, g2 = false;
  m3.Compute(0.3, 0.4, 20, TVector3(0.1, 0.2, 0), TVector3(0.0), F1, g1, 0);
  m3.RefreshContactState();
  m3.Compute(0.3, 0.4, 20, TVector3(-0.1, 0.05, 0), TVector3(0.001, 0, 0), F1, g1, 0);
  m3.Compute(0.3, 0.4, 20, TVector3(3, 3, 3), TVector3(1, 1, 1), F3, g2, 0);
  m3.Compute(0.3, 0.4, 20, TVector3(-0.1, 0.05, 0), TVector3(0.001, 0, 0), F2, g2, 0);
  EXPECT_EQ(std::memcmp(&F1, &F2, sizeof F1), 0);
  EXPECT_EQ(g1, g2);

  T3DComboFrictionForce c3;
  c3.Init(1e4, 30, 0.3, 0.4);
  c3.Compute(0, 0, 20, TVector3(0.1, 0.2, 0), TVector3(0.0), F1, g1, 1e-3);
  c3.RefreshContactState();
  c3.Compute(0, 0, 20, TVector3(0.5, 0.2, 0), TVector3(0.01, 0, 0), F1, g1, 1e-3);
  c3.Compute(0, 0, 20, TVector3(-3, 1, 0), TVector3(0.2, 0, 0), F3, g2, 1e-3);
  c3.Compute(0, 0, 20, TVector3(0.5, 0.2, 0), TVector3(0.01, 0, 0), F2, g2, 1e-3);
  EXPECT_EQ(std::memcmp(&F1, &F2, sizeof F1), 0);
}

TEST(SpaceFriction, ContactStartAtRestSlidesWithZeroForce) {
  T3DFrictionForce m;
  m.Init(1e4, 30, 0.3, 0.4);
  TVector3 F(1.0);
  bool grip = true;
  m.Compute(0.3, 0.4, 10, TVector3(0.0), TVector3(0.0), F, grip, 0);
  EXPECT_FALSE(grip);
  EXPECT_EQ(F.abs(), 0);
  T1DComboFrictionForce c;
  c.Init(1e4, 30, 0.3, 0.4);
  c.nClearanceStiff = 1e4;
  c.Compute(10, 0, 0, 1e-3);
  EXPECT_TRUE(c.Data.fGrip);
}

// Sliding steadily, the spring between contact point and slider settles
// where its force equals the sliding force N*f.
TEST(ComboFriction, SteadySlideLoadsTheSpringToTheSlidingForce) {
  const double N = 100, f = 0.25, c = 2e4, d = 50, h = 1e-3, v = 0.2;
  T1DComboFrictionForce m;
  m.Init(1e6, 0, f, f);
  m.nClearanceStiff = c;
  m.nClearanceDiss = d;
  m.SimulationStarts();
  double x = 0, F = 0;
  for (int i = 0; i < 2000; ++i) {
    F = m.Compute(N, x, v, h);
    m.RefreshContactState();
    x += v * h;
  }
  EXPECT_FALSE(m.Data.fGrip);
  EXPECT_NEAR(F, -N * f, 1e-9);
  EXPECT_NEAR(m.rBody0, N * f / c, 1e-9);

  T3DComboFrictionForce s;
  s.Init(c, d, f, f);
  TVector3 r(0.0), Fv(0.0);
  bool grip = true;
  const TVector3 vel(0, v, 0);
  for (int i = 0; i < 2000; ++i) {
    s.Compute(0, 0, N, vel, r, Fv, grip, h);
    s.RefreshContactState();
    r += vel * h;
  }
  EXPECT_FALSE(grip);
  EXPECT_NEAR(Fv[2], -N * f, 1e-6);
  EXPECT_NEAR(s.rBody0[2], N * f / c, 1e-6);
}

// A stop closer than the spring's sliding deflection holds the fictitious
// body there while the slider slides on with the sliding force.
TEST(ComboFriction, ClearanceStopLimitsTheSpringDeflection) {
  const double N = 100, f = 0.25, c = 2e4, d = 50, h = 1e-3, v = 0.2, xmax = 0.0005;
  ASSERT_LT(xmax, N * f / c);
  T1DComboFrictionForce m;
  m.Init(1e6, 0, f, f);
  m.nClearanceStiff = c;
  m.nClearanceDiss = d;
  m.ClearancePresented = true;
  m.ClearanceForFictBody = true;
  m.ClearanceXMin = -xmax;
  m.ClearanceXMax = xmax;
  m.SimulationStarts();
  double x = 0, F = 0;
  for (int i = 0; i < 500; ++i) {
    F = m.Compute(N, x, v, h);
    m.RefreshContactState();
    x += v * h;
  }
  EXPECT_TRUE(m.StopMode().Contains(smXmax));
  EXPECT_EQ(m.rBody0, xmax);
  EXPECT_FALSE(m.Data.fGrip);
  EXPECT_NEAR(F, -N * f, 1e-9);
  EXPECT_NEAR(m.StopForce(), -xmax * c, 1e-12);
}

TEST(ComboFriction, ZeroDampingStillIntegrates) {
  T3DComboFrictionForce s;
  s.Init(1e4, 0, 0.3, 0.3);
  TVector3 F(0.0), r(0.0);
  bool grip = true;
  for (int i = 0; i < 50; ++i) {
    s.Compute(0, 0, 10, TVector3(1, 0.5, 0), r, F, grip, 1e-3);
    s.RefreshContactState();
    r += TVector3(1, 0.5, 0) * 1e-3;
  }
  EXPECT_TRUE(std::isfinite(F.abs()));
  EXPECT_NEAR(F.abs(), 3, 1e-6);
}

// Friction off, a zero static coefficient, a zero spring: finite forces.
TEST(ComboFriction, ZeroCoefficientsAndStiffnessesGiveNoNaN) {
  {
    T1DComboFrictionForce m;
    m.Init(1e4, 10, 0, 0);
    m.nClearanceStiff = 1e4;
    m.Compute(10, 0, 1, 1e-3);
    m.RefreshContactState();
    EXPECT_EQ(m.Compute(10, 0.001, 1, 1e-3), 0);
    EXPECT_FALSE(m.Data.fContact);
  }
  {
    T1DComboFrictionForce m;  // no spring behind the slider
    m.Init(1e4, 10, 0.3, 0.3);
    m.Compute(10, 0, 1, 1e-3);
    m.RefreshContactState();
    EXPECT_EQ(m.Compute(10, 0.001, 1, 1e-3), 0);
  }
  {
    T1DComboFrictionForce m;  // a zero static coefficient breaks away at rest
    m.Init(1e4, 0, 0.3, 0);
    m.nClearanceStiff = 1e4;
    m.Compute(10, 0, 0, 1e-3);
    m.RefreshContactState();
    const double F = m.Compute(10, 0.01, 0, 1e-3);
    EXPECT_FALSE(m.Data.fGrip);
    EXPECT_NEAR(F, -3, 1e-12);
  }
  {
    T3DComboFrictionForce s;
    s.Init(1e4, 10, 0.3, 0);
    TVector3 F(7.0);
    bool grip = false;
    s.Compute(0, 0, 10, TVector3(0.0), TVector3(0.0), F, grip, 1e-3);
    s.RefreshContactState();
    s.Compute(0, 0, 10, TVector3(0.0), TVector3(0.01, 0, 0), F, grip, 1e-3);
    EXPECT_FALSE(grip);
    EXPECT_NEAR(F[1], -3, 1e-12);
    T3DComboFrictionForce off;
    off.Init(1e4, 10, 0, 0);
    F = TVector3(7.0);
    off.Compute(0, 0, 10, TVector3(1, 0, 0), TVector3(0.0), F, grip, 1e-3);
    EXPECT_EQ(F[1], 7);  // no contact: the caller's force is left alone
    EXPECT_FALSE(off.Data.fContact);
  }
}

TEST(FrictionCallbacks, CreateQueryAndRefuse) {
  TListGuard g;
  EXPECT_EQ(AddFrictionForce(0.3, 0.4, 1e4, 10, 2), -1);
  EXPECT_EQ(AddFrictionForce(0.3, 0.4, 1e4, 10, -1), -1);
  EXPECT_EQ(FrictionForceList.Count(), 0);
  EXPECT_EQ(AddFrictionForce(0.3, 0.4, 1e4, 10, 0), 1);
  EXPECT_EQ(AddFrictionForce(0.3, 0.4, 1e4, 10, 1), 2);
  // One-dimensional model 1.
  GetFrictionForce(1, 10, 0, 1);
  FrictionForceList[0]->RefreshContactState();
  EXPECT_EQ(GetFrictionForce(1, 10, 0.1, 1), -3);
  // The wrong kind or number: zero force, no grip.
  EXPECT_EQ(GetFrictionForce(2, 10, 0.1, 1), 0);
  EXPECT_EQ(GetFrictionForce(3, 10, 0.1, 1), 0);
  numerics::Coordin vel{{0, 2, 0}}, disp{{0, 0, 0}}, F{{9, 9, 9}};
  uint8_t grip = 1;
  Get3DFrictionForce(1, 0.3, 0.4, 10, &vel, &disp, &F, &grip);
  EXPECT_EQ(F[1], 0);
  EXPECT_EQ(F[2], 0);
  EXPECT_EQ(grip, 0);
  // The fifth argument is the velocity: sliding along +y gives -y friction.
  Get3DFrictionForce(2, 0.3, 0.4, 10, &vel, &disp, &F, &grip);
  EXPECT_EQ(grip, 0);
  EXPECT_NEAR(F[2], -3, 1e-12);
  grip = 1;
  Get3DFrictionForce(0, 0.3, 0.4, 10, &vel, &disp, &F, &grip);
  EXPECT_EQ(grip, 0);
  EXPECT_EQ(F[2], 0);
}

TEST(MaterialContactParameters, StiffnessAndDampingByFrequency) {
  TMaterialContactParameters p;
  p.Freq = 1;
  p.Beta = 0.05;
  p.Stiffness = 11;
  p.Damping = 12;
  double k = 0, d = 0;
  p.GetStiffnessAndDampingByFrequency(2, k, d);
  EXPECT_NEAR(k, 8 * std::numbers::pi * std::numbers::pi, 1e-12);
  EXPECT_NEAR(d, 0.4 * std::numbers::pi, 1e-12);
  EXPECT_EQ(p.Stiffness, 11);
  EXPECT_EQ(p.Damping, 12);
}

}  // namespace
}  // namespace zq::sim::testing
