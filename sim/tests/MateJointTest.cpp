#include <gtest/gtest.h>

#include <cmath>

#include "base/LocalisedStrings.h"
#include "platform/Dialogs.h"
#include "sim/core/joints/SimMate.h"
#include "sim/tests/CutJointFixtures.h"

using namespace zq;
using namespace zq::sim;
using namespace zq::sim::testing;
using Eigen::VectorXd;

namespace {

struct TMessageLog {
  TMessageLog() {
    fOld = platform::SetMessageHandler([this](const platform::TMessageRequest& r) {
      Texts.push_back(r.Text);
      return platform::TMessageAnswer{platform::DismissResult(r.Buttons), false};
    });
  }
  ~TMessageLog() { platform::SetMessageHandler(fOld); }
  std::vector<std::string> Texts;
  platform::TMessageHandler fOld;
};

TMateData Data(int Type, int Kind1, int Kind2, double Param = 0) {
  TMateData d;
  d.fMateType = Type;
  d.Kinds = {Kind1, Kind2};
  d.JointVectors = {Z3(Vector3d(0.2, 1, -0.3).normalized()), Z3(Vector3d(1, -0.4, 0.5).normalized())};
  d.nMateParam = Param;
  return d;
}

// A mate between two free bodies of one subsystem.
struct TMatePair {
  explicit TMatePair(const TMateData& d) : W({12}), j(d) {
    b1 = W.FreeBody(1, 1);
    b2 = W.FreeBody(1, 7);
    j.SimBody1 = b1;
    j.SimBody2 = b2;
    j.ibody1 = 1;
    j.ibody2 = 2;
    j.Name = "Mate3";
    j.LocalPoints = {numerics::TVector3(0.3, -0.1, 0.2), numerics::TVector3(-0.2, 0.4, 0.1)};
    j.Init();
  }
  // Body 2 carries its point along the path u(t) given in body-1 axes
  // relative to body 1's point (with its rates); its axes stay Rg2.
  void Follow(const TBodyState& s1, const Vector3d& u, const Vector3d& du, const Vector3d& ddu, const Matrix3d& Rg2) {
    W.Set(b1, s1);
    const Vector3d q = s1.Rg * (E3(j.LocalPoints[1]) + u), dq = s1.Rg * du, ddq = s1.Rg * ddu;
    TBodyState s2;
    s2.Rg = Rg2;
    const Vector3d c2 = Rg2 * E3(j.LocalPoints[2]);
    s2.R = s1.R + q - c2;
    s2.V = s1.V + s1.Om.cross(q) + dq;
    s2.Acc = s1.Acc + s1.Eps.cross(q) + s1.Om.cross(s1.Om.cross(q)) + 2 * s1.Om.cross(dq) + ddq;
    W.Set(b2, s2);
  }
  TCutWorld W;
  TSimRigidBody *b1, *b2;
  TSimMate j;
};

TMotion Motion(const Vector3d& R0, const Vector3d& axis, double phase) {
  TMotion m;
  m.R0 = R0;
  m.V0 = Vector3d(0.3, -0.2, 0.1);
  m.A0 = Vector3d(-0.4, 0.5, 0.2) * (1 - phase);
  m.B = Vector3d(0.1, 0.2, -0.15);
  m.Rg0 = Rot(Vector3d(1, 2, 3), 0.7 + phase);
  m.Axis = axis;
  m.phi0 = phase;
  m.phi1 = 0.8 - phase;
  m.phi2 = -0.6;
  m.phis = 0.3;
  m.w = 1.7;
  return m;
}

TBodyState GenericState(int k) {
  TBodyState s;
  s.R = Vector3d(0.3 * k, -0.5, 1.2 - k);
  s.Rg = Rot(Vector3d(1, 2 - k, -1), 0.8 + k);
  return s;
}

}  // namespace

// Equation counts by effective kind and pair code.
TEST(CutMateTest, EquationCounts) {
  struct TCase {
    int Type, K1, K2;
    double Param;
    int Count;
  };
  const TCase cases[] = {
      {mkCoincident, mePoint, mePoint, 0, 3}, {mkDistance, mePoint, mePoint, 2, 1},
      {mkCoincident, meAxis, mePoint, 0, 2},  {mkDistance, meAxis, mePoint, 2, 1},
      {mkCoincident, mePoint, meAxis, 0, 2},  // sides put in order
      {mkCoincident, mePlane, mePoint, 0, 1}, {mkConcentric, meAxis, meAxis, 0, 4},
      {mkParallel, meAxis, meAxis, 0, 2},     {mkDistance, meAxis, meAxis, 1, 3},
      {mkAngle, meAxis, meAxis, 40, 1},       {mkAngle, meAxis, meAxis, 0, 4},  // no angle: coincident
      {mkParallel, mePlane, meAxis, 0, 1},    {mkDistance, mePlane, meAxis, 1, 2},
      {mkPerpendicular, mePlane, meAxis, 0, 0}, {mkCoincident, mePlane, mePlane, 0, 3},
      {mkDistance, mePlane, mePlane, 1, 3},   {mkTangent, meAxis, meAxis, 1, 0},
      {mkDistance, meAxis, meAxis, 0, 4},     // zero distance: coincident
      {mkDistance, meAxis, mePoint, 1e-9, 2}, // likewise for an axis and a point
  };
  for (const TCase& c : cases) {
    TSimMate m(Data(c.Type, c.K1, c.K2, c.Param));
    m.RefreshExpressions(false);
    EXPECT_EQ(m.NLocalEquations, c.Count) << c.Type << " " << c.K1 << " " << c.K2;
  }
}

// Every builder: the rows are the derivatives of the residuals along all
// coordinates of both bodies; along motions the velocity level is the rate
// of the position level and the acceleration level the rate of the
// velocity level (the distance rows along motions that keep the distance).
TEST(CutMateTest, RowsAndLevelsOfEveryBuilder) {
  struct TCase {
    const char* Name;
    int Type, K1, K2;
    double Param;
    bool KeepsDistance;  // 1: point distance, 2: distance from axis 1
    int Path;
  };
  const TCase cases[] = {
      {"A point coincidence", mkCoincident, mePoint, mePoint, 0, false, 0},
      {"B point distance", mkDistance, mePoint, mePoint, 0.7, true, 1},
      {"E point on axis", mkCoincident, meAxis, mePoint, 0, false, 0},
      {"C distance from axis", mkDistance, meAxis, mePoint, 0.6, true, 2},
      {"F angle of axes", mkAngle, meAxis, mePoint, 35, false, 0},
      {"D, E axes coincide", mkCoincident, meAxis, meAxis, 0, false, 0},
      {"D axes parallel", mkParallel, meAxis, meAxis, 0, false, 0},
      {"C, D axes at a distance", mkDistance, meAxis, meAxis, 0.5, true, 2},
      {"G point on plane", mkCoincident, mePlane, mePoint, 0, false, 0},
      {"G point off plane", mkDistance, mePlane, mePoint, 0.4, false, 0},
      {"F, G axis in plane", mkCoincident, mePlane, meAxis, 0, false, 0},
      {"F axis parallel to plane", mkParallel, mePlane, meAxis, 0, false, 0},
      {"F plane and axis at an angle", mkAngle, mePlane, meAxis, 30, false, 0},
      {"D, G planes coincide", mkCoincident, mePlane, mePlane, 0, false, 0},
      {"D, G planes at a distance", mkDistance, mePlane, mePlane, 0.3, false, 0},
      {"F planes at an angle", mkAngle, mePlane, mePlane, 60, false, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TMatePair P(Data(c.Type, c.K1, c.K2, c.Param));
    const int n = P.j.NLocalEquations;
    ASSERT_GT(n, 0);
    P.W.Set(P.b1, GenericState(1));
    P.W.Set(P.b2, GenericState(2));
    ExpectRowsAreDerivatives(P.W, P.j, n, {{P.b1, false}, {P.b2, false}}, 2e-8, c.Name);
    const TMotion m1 = Motion(Vector3d(0.2, 0.1, 0), Vector3d(0, 1, 1), 0.1);
    if (!c.KeepsDistance) {
      ExpectLevelsAreRates(P.W, P.j, n, {{P.b1, m1}, {P.b2, Motion(Vector3d(1, 0, 0.5), Vector3d(1, 0, 2), 0.4)}},
                           {0.0, 1.1}, 3e-8, c.Name);
      continue;
    }
    // Body 2's point keeps the distance from body 1's point (sphere) or from
    // axis 1 (cylinder), moving on it.
    // The axis and its normals (for the sphere any orthonormal triple).
    const Vector3d e = c.Path == 1 ? Vector3d::UnitZ() : E3(P.j.Mate.JointVectors[0]).normalized();
    const Vector3d ta = c.Path == 1 ? Vector3d::UnitX() : E3(P.j.T1[0]);
    const Vector3d tb = c.Path == 1 ? Vector3d::UnitY() : E3(P.j.T1[1]);
    const double D = c.Param;
    auto follow = [&](double t) {
      const double th = 0.4 + 0.9 * t + 0.3 * t * t, dth = 0.9 + 0.6 * t, ddth = 0.6;
      const double s = 0.2 + 0.5 * std::sin(t), ds = 0.5 * std::cos(t), dds = -0.5 * std::sin(t);
      Vector3d u, du, ddu;
      const Vector3d rad = std::cos(th) * ta + std::sin(th) * tb, tan = -std::sin(th) * ta + std::cos(th) * tb;
      if (c.Path == 1) {
        // On the sphere: the radial direction turned about e as well as
        // tilted along it.
        const double ph = 0.3 * std::sin(t), dph = 0.3 * std::cos(t), ddph = -0.3 * std::sin(t);
        u = D * (std::cos(ph) * rad + std::sin(ph) * e);
        du = D * (std::cos(ph) * dth * tan - std::sin(ph) * dph * rad + std::cos(ph) * dph * e);
        ddu = D * (-std::sin(ph) * dph * dth * tan + std::cos(ph) * (ddth * tan - dth * dth * rad) -
                   std::cos(ph) * dph * dph * rad - std::sin(ph) * ddph * rad - std::sin(ph) * dph * dth * tan -
                   std::sin(ph) * dph * dph * e + std::cos(ph) * ddph * e);
      } else {
        u = s * e + D * rad;
        du = ds * e + D * dth * tan;
        ddu = dds * e + D * (ddth * tan - dth * dth * rad);
      }
      // Body 2 lies on the far side: its point minus body 1's is -u for
      // the residual r1 - r2.
      P.Follow(m1.At(t), u, du, ddu, Rot(Vector3d(1, 1, 1), 0.5));
    };
    ExpectLevelsAreRates(P.W, P.j, n, {}, {0.0, 0.7, 1.3}, 3e-8, c.Name, follow);
    follow(0.7);
    P.j.CalcConstraints(false);
    EXPECT_NEAR(P.j.LocalConstraints[1][1], 0, 1e-13);
  }
}

// Axis-axis coincidence: rows D (ta, tb) then E (ta, tb) in that order.
TEST(CutMateTest, AxesCoincideInBuilderOrder) {
  for (int type : {mkCoincident, mkConcentric}) {
    TMatePair P(Data(type, meAxis, meAxis));
    P.W.Set(P.b1, GenericState(1));
    P.W.Set(P.b2, GenericState(2));
    P.j.CalcConstraints(false);
    ASSERT_EQ(P.j.NLocalEquations, 4);
    const TBodyState s1 = GenericState(1), s2 = GenericState(2);
    const Vector3d ta = s1.Rg * E3(P.j.T1[0]), tb = s1.Rg * E3(P.j.T1[1]);
    const Vector3d e2 = s2.Rg * E3(P.j.Mate.JointVectors[1]);
    const Vector3d dr = s1.R + s1.Rg * E3(P.j.LocalPoints[1]) - s2.R - s2.Rg * E3(P.j.LocalPoints[2]);
    const double expect[4] = {e2.dot(ta), e2.dot(tb), dr.dot(ta), dr.dot(tb)};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(P.j.LocalConstraints[1][i + 1], expect[i], 1e-14) << i;
  }
}

// Plane-plane distance: G vanishes when point 2 lies at the signed distance
// from plane 1 along its normal; plane-axis angle of 30 degrees: one row
// e1.e2 - sin 30.
TEST(CutMateTest, PlaneDistanceAndPlaneAxisAngle) {
  TMatePair P(Data(mkDistance, mePlane, mePlane, 0.35));
  P.j.RefreshExpressions(false);
  const TBodyState s1 = GenericState(1);
  const Vector3d e1 = s1.Rg * E3(P.j.Mate.JointVectors[0]);
  const Vector3d r1 = s1.R + s1.Rg * E3(P.j.LocalPoints[1]);
  TBodyState s2 = GenericState(2);
  s2.R = r1 + 0.35 * e1 + 0.8 * s1.Rg * E3(P.j.T1[0]) - s2.Rg * E3(P.j.LocalPoints[2]);
  P.W.Set(P.b1, s1);
  P.W.Set(P.b2, s2);
  P.j.CalcConstraints(false);
  ASSERT_EQ(P.j.NLocalEquations, 3);
  EXPECT_NEAR(P.j.LocalConstraints[1][3], 0, 1e-14);

  TMatePair Q(Data(mkAngle, mePlane, meAxis, 30));
  Q.j.RefreshExpressions(false);
  Q.W.Set(Q.b1, s1);
  Q.W.Set(Q.b2, GenericState(2));
  Q.j.CalcConstraints(false);
  ASSERT_EQ(Q.j.NLocalEquations, 1);
  const Vector3d e2 = GenericState(2).Rg * E3(Q.j.Mate.JointVectors[1]);
  EXPECT_NEAR(Q.j.LocalConstraints[1][1], e1.dot(e2) - 0.5, 1e-14);
}

// Point-point distance at one right-hand side: the row, its Jacobian and
// its reaction row use n = dr/|dr|. Parallel planes with cut forces: the
// reaction rows carry only the moment columns e2 x ta and e2 x tb.
TEST(CutMateTest, DistanceAtOneRightHandSideAndParallelPlaneReactions) {
  TMatePair P(Data(mkDistance, mePoint, mePoint, 0.8));
  P.j.RefreshExpressions(false);
  P.W.Tree->SetNRightEquations(1);
  P.W.Tree->SetCutForcesCalculation(true);
  const TBodyState s1 = GenericState(1), s2 = GenericState(2);
  P.W.Set(P.b1, s1);
  P.W.Set(P.b2, s2);
  P.j.CalcConstraints(false);
  const Vector3d r1 = s1.R + s1.Rg * E3(P.j.LocalPoints[1]), r2 = s2.R + s2.Rg * E3(P.j.LocalPoints[2]);
  const Vector3d n = (r1 - r2).normalized();
  EXPECT_NEAR(P.j.LocalConstraints[1][1], (r1 - r2).norm() - 0.8, 1e-14);
  EXPECT_NEAR(P.j.LocalDeriv1[1][1], n.x(), 1e-14);  // coordinate 1 moves body 1 along x
  EXPECT_NEAR(P.j.LocalDeriv1[1][7], -n.x(), 1e-14);
  const Vector3d g = n.cross(r2);
  for (int c = 0; c < 3; ++c) {
    EXPECT_NEAR(P.j.ReactionGeometry[0][size_t(c)], -n[c], 1e-14);
    EXPECT_NEAR(P.j.ReactionGeometry[0][size_t(c + 3)], g[c], 1e-14);
  }

  TMatePair Q(Data(mkParallel, mePlane, mePlane));
  Q.j.RefreshExpressions(false);
  Q.W.Tree->SetCutForcesCalculation(true);
  Q.W.Set(Q.b1, s1);
  Q.W.Set(Q.b2, s2);
  Q.j.CalcConstraints(false);
  ASSERT_EQ(Q.j.NLocalEquations, 2);
  const Vector3d e2 = s2.Rg * E3(Q.j.Mate.JointVectors[1]);
  for (int r = 0; r < 2; ++r) {
    const Vector3d t = s1.Rg * E3(Q.j.T1[size_t(r)]), m = e2.cross(t);
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(Q.j.ReactionGeometry[size_t(r)][size_t(c)], 0);
      EXPECT_NEAR(Q.j.ReactionGeometry[size_t(r)][size_t(c + 3)], m[c], 1e-14);
    }
  }
}

// Combinations whose builders would need more rows than counted write
// nothing past the count and report the joint once per run.
TEST(CutMateTest, UnsupportedCombinationsWriteNothingPastTheirCount) {
  base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc");
  struct TCase {
    int Type, K1, K2;
    double Param;
  };
  for (TCase c : {TCase{mkPerpendicular, mePlane, meAxis, 0}, TCase{mkParallel, mePoint, mePoint, 0},
                  TCase{mkTangent, meAxis, meAxis, 1}, TCase{mkSymmetric, mePlane, mePlane, 0}}) {
    TMessageLog log;
    TMatePair P(Data(c.Type, c.K1, c.K2, c.Param));
    P.j.RefreshExpressions(false);
    EXPECT_EQ(P.j.NLocalEquations, 0);
    EXPECT_EQ(P.j.NMaxConstraints, 0);
    P.W.Tree->SetCutForcesCalculation(true);
    P.W.Set(P.b1, GenericState(1));
    for (int k = 0; k < 3; ++k) P.j.CalcConstraints(false);  // nothing to write into
    ASSERT_EQ(log.Texts.size(), 1u) << c.Type;
    EXPECT_NE(log.Texts[0].find("Mate3"), std::string::npos);
    EXPECT_EQ(SimulationErrorCode, 0);
  }
  base::FreeLocalisedStrings();
}
