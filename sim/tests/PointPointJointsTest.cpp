#include <gtest/gtest.h>

#include <cmath>

#include "platform/Dialogs.h"
#include "model/elements/CurveData.h"
#include "model/elements/SpaceCurve.h"
#include "sim/core/joints/CurveFunction.h"
#include "sim/core/joints/SimCutPointPoint.h"
#include "sim/tests/CutJointFixtures.h"

using namespace zq;
using namespace zq::sim;
using namespace zq::sim::testing;

namespace {

TMotion Wobble(const Vector3d& R0, const Vector3d& axis, double phase) {
  TMotion m;
  m.R0 = R0;
  m.V0 = Vector3d(0.3, -0.2, 0.1) * (1 + phase);
  m.A0 = Vector3d(-0.4, 0.5, 0.2);
  m.B = Vector3d(0.1, 0.2, -0.15);
  m.Rg0 = Rot(Vector3d(1, 2, 3), 0.7 + phase);
  m.Axis = axis;
  m.phi0 = phase;
  m.phi1 = 0.8;
  m.phi2 = -0.6;
  m.phis = 0.3;
  m.w = 1.7;
  return m;
}

// A point-point joint between two free bodies of subsystem 1 (or body 2 in
// subsystem 2), its points given in body axes.
struct TPointPair {
  explicit TPointPair(bool TwoSubsystems = false) : W(TwoSubsystems ? std::vector<int>{6, 6} : std::vector<int>{12}) {
    b1 = W.FreeBody(1, 1);
    b2 = TwoSubsystems ? W.FreeBody(2, 1) : W.FreeBody(1, 7);
    j.SimBody1 = b1;
    j.SimBody2 = b2;
    j.ibody1 = 1;
    j.ibody2 = 2;
    j.isubs1 = 1;
    j.isubs2 = TwoSubsystems ? 2 : 1;
    j.LocalPoints = {numerics::TVector3(0.3, -0.2, 0.5), numerics::TVector3(-0.4, 0.1, 0.2)};
  }
  // Body 2 placed so that its point meets body 1's.
  void Consistent(const TBodyState& s1, const Matrix3d& Rg2) {
    W.Set(b1, s1);
    TBodyState s2;
    s2.Rg = Rg2;
    s2.R = s1.R + s1.Rg * E3(j.LocalPoints[1]) - Rg2 * E3(j.LocalPoints[2]);
    W.Set(b2, s2);
  }
  TCutWorld W;
  TSimRigidBody *b1, *b2;
  TSimCutPointPoint j;
};

}  // namespace

// The three rows are the derivatives of the point distance along every
// coordinate of both bodies, in one subsystem (body 2 subtracted in the
// same rows) and across two subsystems (body 2 in LocalDeriv2).
TEST(CutPointPointTest, RowsAreTheDerivativesOfTheResiduals) {
  for (bool two : {false, true}) {
    TPointPair P(two);
    P.j.Init();
    TBodyState s1;
    s1.R = Vector3d(1, 2, -0.5);
    s1.Rg = Rot(Vector3d(0.2, 1, -0.4), 0.9);
    P.Consistent(s1, Rot(Vector3d(1, -1, 0.5), 2.1));
    P.j.CalcConstraints(false);
    EXPECT_LT(Residuals(P.j, 1, 3).norm(), 1e-14);
    EXPECT_EQ(bool(P.j.LocalDeriv2), two);
    ExpectRowsAreDerivatives(P.W, P.j, 3, {{P.b1, false}, {P.b2, two}}, 1e-8, two ? "two subsystems" : "one subsystem");
  }
}

TEST(CutPointPointTest, LevelsAreTimeRatesAlongAMotion) {
  TPointPair P;
  P.j.Init();
  ExpectLevelsAreRates(P.W, P.j, 3,
                       {{P.b1, Wobble(Vector3d(1, 0, 0), Vector3d(0, 1, 1), 0)},
                        {P.b2, Wobble(Vector3d(0, 1, 0), Vector3d(1, 0, 2), 0.5)}},
                       {0.0, 0.7, 1.9}, 2e-8, "point-point");
}

// Body 1 at the base: no body-1 columns, and the compliant force reaches
// body 2 alone (no body-1 moment).
TEST(CutPointPointTest, BaseBodyOneGivesNoColumnsAndNoMoment) {
  TPointPair P;
  P.j.SimBody1 = nullptr;
  P.j.ibody1 = 0;
  P.j.CompliantOnly = true;
  P.j.Init();
  P.j.cStiffness = 100;
  P.j.cDamping = 3;
  P.W.Tree->SetTime(1);  // past the fading of the initial load
  TBodyState s2;
  s2.R = Vector3d(0.2, 0.1, 0.3);
  s2.V = Vector3d(0.5, 0, -1);
  P.W.Set(P.b2, s2);
  P.j.Moments = {numerics::TVector3(9.0), numerics::TVector3(9.0)};
  P.j.CalcConstraints(true);
  const Vector3d r1 = E3(P.j.LocalPoints[1]), r2 = s2.R + E3(P.j.LocalPoints[2]);
  const Vector3d F = 100 * (r1 - r2) + 3 * (Vector3d::Zero() - s2.V);
  EXPECT_LT((E3(P.j.Force) - F).norm(), 1e-12);
  EXPECT_LT((E3(P.j.Moments[2]) - E3(P.j.LocalPoints[2]).cross(F)).norm(), 1e-12);
  EXPECT_EQ(E3(P.j.Moments[1]), Vector3d(9, 9, 9));  // not written
}

// Coincident points at rest: all residuals and the compliant force vanish.
// A compliant joint at one right-hand side still computes velocities and
// leaves the tree's cut-force flag as it found it; its force is
// k (r1 - r2) + c (v1 - v2) on body 2, with the moment ro20 x F about
// body 2's origin and the couple about body 1's origin on body 1.
TEST(CutPointPointTest, CompliantForceOfThePointRows) {
  TPointPair P;
  P.j.CompliantOnly = true;
  P.j.Init();
  P.j.cStiffness = 1e4;
  P.j.cDamping = 20;
  P.W.Tree->SetNRightEquations(1);
  P.W.Tree->SetTime(1);
  TBodyState s1;
  s1.R = Vector3d(0.5, 0.5, 0);
  P.Consistent(s1, Matrix3d::Identity());
  P.j.CalcConstraints(true);
  EXPECT_LT(Residuals(P.j, 1, 3).norm() + Residuals(P.j, 2, 3).norm(), 1e-15);
  EXPECT_LT(E3(P.j.Force).norm(), 1e-11);  // k = 1e4 times rounding of the points

  for (bool flag : {false, true}) {
    P.W.Tree->SetCutForcesCalculation(flag);
    TBodyState m1 = s1, m2 = P.W.Get(P.b2);
    m1.Rg = Rot(Vector3d(0, 0, 1), 0.4);
    m1.Om = Vector3d(0.1, 0.2, 0.3);
    m1.V = Vector3d(1, 0, 0);
    m2.R += Vector3d(0.01, -0.02, 0.005);
    m2.Rg = Rot(Vector3d(1, 1, 0), 0.3);
    P.W.Set(P.b1, m1);
    P.W.Set(P.b2, m2);
    P.j.CalcConstraints(true);
    EXPECT_EQ(P.W.Tree->CutForcesCalculation(), flag);
    const Vector3d ro10 = m1.Rg * E3(P.j.LocalPoints[1]), ro20 = m2.Rg * E3(P.j.LocalPoints[2]);
    const Vector3d r1 = m1.R + ro10, r2 = m2.R + ro20;
    const Vector3d v1 = m1.V + m1.Om.cross(ro10), v2 = m2.V + m2.Om.cross(ro20);
    EXPECT_LT((Residuals(P.j, 2, 3) - (v1 - v2)).norm(), 1e-12);
    const Vector3d F = 1e4 * (r1 - r2) + 20 * (v1 - v2);
    EXPECT_LT((E3(P.j.Force) - F).norm(), 1e-9);
    // Moments in body axes: A = Rg^T.
    EXPECT_LT((E3(P.j.Moments[2]) - m2.Rg.transpose() * ro20.cross(F)).norm(), 1e-9);
    EXPECT_LT((E3(P.j.Moments[1]) - m1.Rg.transpose() * (m1.R - r2).cross(F)).norm(), 1e-9);
  }
}

// The reaction rows while the tree computes cut forces: -I in the force
// columns and the skew matrix of ro20 in the moment columns.
TEST(CutPointPointTest, ReactionRows) {
  TPointPair P;
  P.j.Init();
  P.W.Tree->SetCutForcesCalculation(true);
  TBodyState s2;
  s2.Rg = Rot(Vector3d(0.3, 1, 0), 1.1);
  P.W.Set(P.b2, s2);
  P.j.CalcConstraints(false);
  const Vector3d ro20 = s2.Rg * E3(P.j.LocalPoints[2]);
  for (int r = 0; r < 3; ++r) {
    Vector3d f(P.j.ReactionGeometry[r][0], P.j.ReactionGeometry[r][1], P.j.ReactionGeometry[r][2]);
    Vector3d m(P.j.ReactionGeometry[r][3], P.j.ReactionGeometry[r][4], P.j.ReactionGeometry[r][5]);
    EXPECT_EQ(f, -Vector3d::Unit(r));
    // Row r of the skew matrix: (skew * x)[r] = (ro20 x x)[r].
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(m[c], ro20.cross(Vector3d::Unit(c))[r], 1e-15);
  }
}

// ---------------------------------------------------------------------------
// Constant-velocity joint

namespace {

// Two shafts meeting at the origin: shaft 1 along x turning about it,
// shaft 2 bent by Bend in the x-y plane; coordinates 1 and 2 their angles.
struct TConVelShafts {
  explicit TConVelShafts(double Bend) : W({2}) {
    b1 = W.FixedBody(1);
    b2 = W.FixedBody(1);
    b1->CoordArray = {1};
    b2->CoordArray = {2};
    a1 = Vector3d::UnitX();
    a2 = Vector3d(std::cos(Bend), std::sin(Bend), 0);
    j.SimBody1 = b1;
    j.SimBody2 = b2;
    j.ibody1 = 1;
    j.ibody2 = 2;
    j.k1 = Z3(Vector3d::UnitX());
    j.k2 = Z3(Vector3d::UnitX());
    Rg20 = Rot(Vector3d::UnitZ(), Bend);
    W.Matrices[0][0] = numerics::TVector6(numerics::TVector3(0.0), Z3(a1));
    W.Matrices[0][1] = numerics::TVector6(numerics::TVector3(0.0), Z3(a2));
    Place(0, 0, 0, 0);
    j.Init();
    j.OnSimulationStarts();
  }
  void Place(double phi1, double phi2, double w1, double w2) {
    TBodyState s1, s2;
    s1.Rg = Rot(a1, phi1);
    s1.Om = a1 * w1;
    s2.Rg = Rot(a2, phi2) * Rg20;
    s2.Om = a2 * w2;
    W.Set(b1, s1);
    W.Set(b2, s2);
  }
  TCutWorld W;
  TSimRigidBody *b1, *b2;
  Vector3d a1, a2;
  Matrix3d Rg20;
  TSimConVel j;
};

}  // namespace

// Bent by 30 degrees, the joint turns both shafts at equal speed over a full
// turn. The joint keeps shaft 2 the mirror image of shaft 1 in the plane
// that maps axis a1 onto a2 (normal a1 - a2); a mirror reverses the sense of
// a turn, so a turn phi about a1 is a turn -phi about a2. The angle of shaft
// 2 found by Newton steps on the angular row is -phi1, and the velocity row
// gives the rate -w1.
TEST(CutConVelTest, BentJointTurnsBothShaftsAtEqualSpeed) {
  TConVelShafts S(M_PI / 6);
  double phi2 = 0;
  double worst = 0, worstRate = 0;
  for (int step = 0; step <= 360; ++step) {
    const double phi1 = 2 * M_PI * step / 360;
    for (int it = 0; it < 30; ++it) {
      S.Place(phi1, phi2, 1, 0);
      S.j.CalcConstraints(false);
      const double r = S.j.LocalConstraints[1][4];
      const double dr = S.j.LocalDeriv1[4][2];
      if (std::fabs(r) < 1e-15) break;
      phi2 -= r / dr;
    }
    S.Place(phi1, phi2, 1, 0);
    S.j.CalcConstraints(false);
    EXPECT_LT(std::fabs(S.j.LocalConstraints[1][4]), 1e-13);
    worst = std::max(worst, std::fabs(std::remainder(phi2 + phi1, 2 * M_PI)));
    // Velocity row E.(w1 a1 - w2 a2) = 0 for the rate w2 of shaft 2.
    const double w2 = (S.j.E * numerics::TVector3(Z3(S.a1))) / (S.j.E * numerics::TVector3(Z3(S.a2)));
    worstRate = std::max(worstRate, std::fabs(w2 + 1));
    S.Place(phi1, phi2, 1, w2);
    S.j.CalcConstraints(false);
    EXPECT_LT(std::fabs(S.j.LocalConstraints[2][4]), 1e-12);
  }
  EXPECT_LT(worst, 1e-9);
  EXPECT_LT(worstRate, 1e-9);
  EXPECT_EQ(SimulationErrorCode, 0);
}

// Rows of all four equations against central differences at a consistent
// state, and the levels along a motion of two free bodies.
TEST(CutConVelTest, RowsAndLevels) {
  TCutWorld W({12});
  TSimRigidBody* b1 = W.FreeBody(1, 1);
  TSimRigidBody* b2 = W.FreeBody(1, 7);
  TSimConVel j;
  j.SimBody1 = b1;
  j.SimBody2 = b2;
  j.ibody1 = 1;
  j.ibody2 = 2;
  j.k1 = Z3(Vector3d(1, 0.2, -0.1).normalized());
  j.k2 = Z3(Vector3d(0.1, 1, 0.3).normalized());
  j.LocalPoints = {numerics::TVector3(0.5, 0, 0), numerics::TVector3(0, -0.4, 0.1)};
  TBodyState s1, s2;
  s1.R = Vector3d(0.1, 0.2, 0.3);
  s1.Rg = Rot(Vector3d(1, 1, 0), 0.4);
  s2.Rg = Rot(Vector3d(0, 1, 1), -0.7);
  s2.R = s1.R + s1.Rg * E3(j.LocalPoints[1]) - s2.Rg * E3(j.LocalPoints[2]);
  W.Set(b1, s1);
  W.Set(b2, s2);
  j.Init();
  j.OnSimulationStarts();
  j.CalcConstraints(false);
  EXPECT_LT(Residuals(j, 1, 4).norm(), 1e-14);
  ExpectRowsAreDerivatives(W, j, 4, {{b1, false}, {b2, false}}, 1e-8, "constant velocity");
  ExpectLevelsAreRates(W, j, 4,
                       {{b1, Wobble(Vector3d(1, 0, 0), Vector3d(0, 1, 1), 0)},
                        {b2, Wobble(Vector3d(0, 1, 0), Vector3d(1, 0, 2), 0.5)}},
                       {0.0, 0.9}, 2e-8, "constant velocity");
  EXPECT_EQ(SimulationErrorCode, 0);
}

// Shafts aligned at the start: no plane of the shafts, so the reference
// vectors are zero and E falls back to (1, 1, 1) with code 1006.
TEST(CutConVelTest, AlignedShaftsGiveCode1006) {
  TConVelShafts S(0);
  EXPECT_EQ(E3(S.j.J1), Vector3d::Zero());
  EXPECT_EQ(E3(S.j.I2), Vector3d::Zero());
  S.j.CalcConstraints(false);
  EXPECT_EQ(SimulationErrorCode, 1006);
  EXPECT_EQ(E3(S.j.E), Vector3d(1, 1, 1));
}

// Compliant, the angular row enters the force with its current residuals:
// the moment on body 2 is E (k phi4 + c dphi4) besides ro20 x F.
TEST(CutConVelTest, CompliantMomentCarriesTheAngularRow) {
  TConVelShafts S(M_PI / 6);
  S.j.CompliantOnly = true;
  S.j.Init();
  S.j.cStiffness = 50;
  S.j.cDamping = 2;
  S.W.Tree->SetTime(1);
  S.W.Tree->SetNRightEquations(1);
  S.Place(0.3, 0.1, 0.5, 0.2);
  S.j.CalcConstraints(true);
  const double phi4 = S.j.LocalConstraints[1][4], dphi4 = S.j.LocalConstraints[2][4];
  ASSERT_GT(std::fabs(phi4), 1e-3);
  // The residuals of the row, from the shafts' geometry.
  const TBodyState s1 = S.W.Get(S.b1), s2 = S.W.Get(S.b2);
  const Vector3d I10 = s1.Rg * E3(S.j.I1), J10 = s1.Rg * E3(S.j.J1);
  const Vector3d I20 = s2.Rg * E3(S.j.I2), J20 = s2.Rg * E3(S.j.J2);
  const Vector3d E = I10.cross(J20) - I20.cross(J10);
  EXPECT_NEAR(phi4, I10.dot(J20) + I20.dot(J10), 1e-14);
  EXPECT_NEAR(dphi4, E.dot(s1.Om - s2.Om), 1e-14);
  EXPECT_LT(E3(S.j.Force).norm(), 1e-14);
  EXPECT_LT((E3(S.j.Moments[2]) - s2.Rg.transpose() * E * (50 * phi4 + 2 * dphi4)).norm(), 1e-12);
  EXPECT_FALSE(S.W.Tree->CutForcesCalculation());
}

// ---------------------------------------------------------------------------
// Point on a curve

namespace {

// A helix r(p) = (R cos p, R sin p, h p) on body 2 (turned), the point of
// body 1 fixed in space.
struct TPointOnHelix {
  TPointOnHelix() : W({12}) {
    b1 = W.FreeBody(1, 1);
    b2 = W.FreeBody(1, 7);
    j.SimBody1 = b1;
    j.SimBody2 = b2;
    j.ibody1 = 1;
    j.ibody2 = 2;
    j.Curve = [this](double P, bool, bool, numerics::TVector3& r, numerics::TVector3& dr, numerics::TVector3& ddr) {
      r = Z3(Vector3d(Radius * std::cos(P), Radius * std::sin(P), Pitch * P));
      dr = Z3(Vector3d(-Radius * std::sin(P), Radius * std::cos(P), Pitch));
      ddr = numerics::TVector3(0.0);
    };
    s2.R = Vector3d(0.3, -0.1, 0.2);
    s2.Rg = Rot(Vector3d(1, 0.5, 0.2), 0.8);
    W.Set(b2, s2);
    j.Init();
  }
  Vector3d CurvePoint(double P) const {
    return s2.R + s2.Rg * Vector3d(Radius * std::cos(P), Radius * std::sin(P), Pitch * P);
  }
  double Radius = 0.7, Pitch = 0.2;
  TCutWorld W;
  TSimRigidBody *b1, *b2;
  TBodyState s2;
  TSimCutPointCurve j;
};

}  // namespace

// ComputeAuxiliary moves the parameter along the tangent until the point
// lies at the parameter of the closest curve point; the point of body 1 on
// the curve at p* = 1.3, started at 1.1, leaves all residuals zero.
TEST(CutPointCurveTest, AuxiliaryFindsTheCurveParameter) {
  TPointOnHelix H;
  TBodyState s1;
  s1.R = H.CurvePoint(1.3);
  H.W.Set(H.b1, s1);
  H.j.p = 1.1;
  for (int it = 0; it < 30; ++it) {
    H.j.CalcConstraints(false);
    H.j.ComputeAuxiliary();
  }
  EXPECT_NEAR(H.j.p, 1.3, 1e-12);
  H.j.CalcConstraints(false);
  EXPECT_LT(Residuals(H.j, 1, 3).norm(), 1e-12);
  EXPECT_EQ(H.j.NLocalEquations, 2);
  EXPECT_FALSE(H.j.CurrentCompliant(true));
}

// The same helix as a space curve of the model (coordinate formulas of p),
// handed to the joint through the adapter: the parameter settles at the
// same place.
TEST(CutPointCurveTest, AModelCurveServesTheJointThroughTheAdapter) {
  EXPECT_FALSE(CurveFunctionOf(nullptr));
  model::TZQCurve curve(nullptr);
  auto* helix = dynamic_cast<model::TZQCurveExpression*>(curve.CurveData.get());
  ASSERT_NE(helix, nullptr);
  helix->X = "0.7*cos(p)";
  helix->Y = "0.7*sin(p)";
  helix->Z = "0.2*p";
  helix->SetPMax("10");
  curve.Init();
  TPointOnHelix H;
  H.j.Curve = CurveFunctionOf(&curve);
  numerics::TVector3 r(0.0), dr(0.0), ddr(0.0);
  H.j.Curve(1.3, true, false, r, dr, ddr);
  EXPECT_NEAR(r[1], 0.7 * std::cos(1.3), 1e-12);
  EXPECT_NEAR(dr[3], 0.2, 1e-8);
  TBodyState s1;
  s1.R = H.CurvePoint(1.3);
  H.W.Set(H.b1, s1);
  H.j.p = 1.1;
  for (int it = 0; it < 30; ++it) {
    H.j.CalcConstraints(false);
    H.j.ComputeAuxiliary();
  }
  EXPECT_NEAR(H.j.p, 1.3, 1e-9);
  H.j.CalcConstraints(false);
  EXPECT_LT(Residuals(H.j, 1, 3).norm(), 1e-9);
}

// At a point on the curve the two normal rows are the derivatives of the
// projected residuals; the tangential velocity residual is always 0.
TEST(CutPointCurveTest, RowsOnTheCurveAndNoTangentialVelocity) {
  TPointOnHelix H;
  H.j.p = 0.6;
  TBodyState s1;
  s1.R = H.CurvePoint(0.6);
  s1.V = Vector3d(1, 2, 3);
  H.W.Set(H.b1, s1);
  H.j.CalcConstraints(false);
  EXPECT_EQ(H.j.LocalConstraints[2][3], 0);
  // Rows 1 and 2: the curve's normal directions n1, n2 (global) applied to
  // the partial velocities of the point.
  const Vector3d t = (H.s2.Rg * Vector3d(-H.Radius * std::sin(0.6), H.Radius * std::cos(0.6), H.Pitch)).normalized();
  const Vector3d n1 = E3(H.j.n[0]), n2 = E3(H.j.n[1]);
  EXPECT_NEAR(n1.dot(t), 0, 1e-14);
  EXPECT_NEAR(n2.dot(t), 0, 1e-14);
  ExpectRowsAreDerivatives(H.W, H.j, 2, {{H.b1, false}, {H.b2, false}}, 1e-8, "point on curve");
}

// Off the curve the residual is split along the curve's tangent in global
// axes (body 2 is turned): row 3 the tangential part, rows 1 and 2 the rest.
TEST(CutPointCurveTest, ResidualsSplitAlongTheTurnedTangent) {
  TPointOnHelix H;
  H.j.p = 0.9;
  TBodyState s1;
  s1.R = H.CurvePoint(0.9) + Vector3d(0.05, -0.02, 0.04);
  H.W.Set(H.b1, s1);
  H.j.CalcConstraints(false);
  const Vector3d Phi = s1.R - H.CurvePoint(0.9);
  const Vector3d t = (H.s2.Rg * Vector3d(-H.Radius * std::sin(0.9), H.Radius * std::cos(0.9), H.Pitch)).normalized();
  EXPECT_NEAR(H.j.LocalConstraints[1][3], t.dot(Phi), 1e-15);
  EXPECT_NEAR(std::hypot(H.j.LocalConstraints[1][1], H.j.LocalConstraints[1][2]), (Phi - t * t.dot(Phi)).norm(), 1e-15);
}

// A vanishing tangent: the residuals stay in global components and the
// parameter does not move.
TEST(CutPointCurveTest, VanishingTangentKeepsTheParameter) {
  TPointOnHelix H;
  H.j.Curve = [](double, bool, bool, numerics::TVector3& r, numerics::TVector3& dr, numerics::TVector3& ddr) {
    r = numerics::TVector3(1, 0, 0);
    dr = numerics::TVector3(0.0);
    ddr = numerics::TVector3(0.0);
  };
  TBodyState s1;
  s1.R = Vector3d(2, 3, 4);
  H.W.Set(H.b1, s1);
  H.j.p = 0.25;
  H.j.CalcConstraints(false);
  const Vector3d r2 = H.s2.R + H.s2.Rg * Vector3d(1, 0, 0);
  EXPECT_LT((Residuals(H.j, 1, 3) - (s1.R - r2)).norm(), 1e-14);
  H.j.ComputeAuxiliary();
  EXPECT_EQ(H.j.p, 0.25);
}

// A constraint calculation of the model starts the point-curve joint from
// the contact's parameter and hands the parameter found back only when the
// calculation succeeded.
TEST(CutPointCurveTest, CalculationStartsFromTheContactsParameter) {
  TCutWorld W({6});
  auto* j = new TSimCutPointCurve;
  W.Sub(1).CutJointList.Add(j);  // the list owns it
  double contactP = 0.75;
  j->GetPInitial = [&] { return contactP; };
  j->SetPInitial = [&](double P) { contactP = P; };
  MainObject->ConstraintCalculationStart();
  EXPECT_EQ(j->p, 0.75);
  j->p = 0.5;
  MainObject->ConstraintCalculationEnd(false);
  EXPECT_EQ(contactP, 0.75);
  MainObject->ConstraintCalculationEnd(true);
  EXPECT_EQ(contactP, 0.5);
  // Without a contact the parameter stays where it is.
  j->GetPInitial = nullptr;
  j->p = 0.25;
  MainObject->ConstraintCalculationStart();
  EXPECT_EQ(j->p, 0.25);
}
