#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "base/LocalisedStrings.h"
#include "platform/Dialogs.h"
#include "sim/core/joints/SimCutGeneralized.h"
#include "sim/tests/CutJointFixtures.h"

using namespace zq;
using namespace zq::sim;
using namespace zq::sim::testing;
using Eigen::MatrixXd;
using Eigen::VectorXd;

namespace {

// Writes the relative transform of a joint into the block: body-2 frame =
// body-1 frame turned by Rrel and moved by r12 (frame-1 axes), with the
// relative velocities and accelerations in body-1 axes.
void PutTransform(void* Block, const Matrix3d& Rrel, const Vector3d& r12, const Vector3d& v12 = Vector3d::Zero(),
                  const Vector3d& om12 = Vector3d::Zero(), const Vector3d& w12 = Vector3d::Zero(),
                  const Vector3d& e12 = Vector3d::Zero()) {
  NormRec& rec = *static_cast<NormRec*>(Block);
  rec.aij = OrientationOf(Rrel)._;
  numerics::Coordin* to[5] = {&rec.rij, &rec.vij, &rec.omij, &rec.accij, &rec.accaij};
  const Vector3d* v[5] = {&r12, &v12, &om12, &w12, &e12};
  for (int k = 0; k < 5; ++k)
    for (int i = 0; i < 3; ++i) (*to[k])[i + 1] = (*v[k])[i];
}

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

// The rows of a joint before any elimination, from the joint matrices: the
// partial velocities of body 1 minus those of body 2 over the tree
// coordinates 1..n, then the auxiliary columns.
MatrixXd RawRows(TCutWorld& W, int n, const std::vector<int>& Body1, const std::vector<int>& Body2,
                 const std::vector<int>& Aux) {
  MatrixXd G = MatrixXd::Zero(6, n + int(Aux.size()));
  const auto& m = W.Matrices[0];
  for (int k : Body1)
    for (int i = 0; i < 6; ++i) G(i, k - 1) += m[size_t(k - 1)].data()[i];
  for (int k : Body2)
    for (int i = 0; i < 6; ++i) G(i, k - 1) -= m[size_t(k - 1)].data()[i];
  for (size_t a = 0; a < Aux.size(); ++a)
    for (int i = 0; i < 6; ++i) G(i, n + int(a)) = m[size_t(Aux[a] - 1)].data()[i];
  return G;
}

int Rank(const MatrixXd& G) {
  Eigen::FullPivLU<MatrixXd> lu(G);
  lu.setThreshold(1e-9);
  return int(lu.rank());
}

// ---------------------------------------------------------------------------
// The planar four-bar: crank (coordinate 1) about the origin, coupler
// (coordinate 2, relative to the crank) at the crank's end, rocker
// (coordinate 3) about (d, 0, 0); a revolute cut joint between the
// coupler's end and the rocker's end, its angle the auxiliary coordinate 4.
struct TFourBar {
  double a = 1, b = 3, c = 2.5, d = 3;

  TFourBar() : W({4}) {
    crank = W.FixedBody(1);
    coupler = W.FixedBody(1);
    rocker = W.FixedBody(1);
    crank->CoordArray = {1};
    coupler->CoordArray = {1, 2};
    rocker->CoordArray = {3};
    joint.fsNDOF = 1;
    joint.sCoorIndex = 3;
    joint.jSubs = 1;
    cut.SimBody1 = coupler;
    cut.SimBody2 = rocker;
    cut.ibody1 = 2;
    cut.ibody2 = 3;
    cut.RoFict1 = numerics::TVector3(b, 0, 0);
    cut.RoFict2 = numerics::TVector3(c, 0, 0);
    cut.Name = "Closure";
    cut.SetSimJoint(&joint);
    CutJointServices.ConstrCalc = [](void* Block, numerics::VectRPtr x, numerics::VectRPtr v, int, int) {
      PutTransform(Block, Rot(Vector3d::UnitZ(), x[4]), Vector3d::Zero(), Vector3d::Zero(), Vector3d(0, 0, v[4]));
    };
    cut.Init();
    W.Tree->SetNRightEquations(1);
  }
  double& q(int k) { return W.Sub(1).xss[1][k]; }
  // Bodies and joint matrix from the coordinates.
  void Place() {
    const double t1 = q(1), t12 = q(1) + q(2), t3 = q(3);
    const Vector3d B(a * std::cos(t1), a * std::sin(t1), 0), D(d, 0, 0);
    const Vector3d C = B + b * Vector3d(std::cos(t12), std::sin(t12), 0);
    TBodyState s;
    s.Rg = Rot(Vector3d::UnitZ(), t1);
    W.Set(crank, s);
    s.R = B;
    s.Rg = Rot(Vector3d::UnitZ(), t12);
    W.Set(coupler, s);
    s.R = D;
    s.Rg = Rot(Vector3d::UnitZ(), t3);
    W.Set(rocker, s);
    const Vector3d z = Vector3d::UnitZ();
    auto& m = W.Matrices[0];
    m[0] = numerics::TVector6(numerics::TVector3(0.0), Z3(z));
    m[1] = numerics::TVector6(Z3(B.cross(z)), Z3(z));
    m[2] = numerics::TVector6(Z3(D.cross(z)), Z3(z));
    m[3] = numerics::TVector6(Z3(C.cross(z)), Z3(z));
  }
  // Newton steps on the kept rows for the coupler and rocker at the crank
  // angle given; the auxiliary angle follows through ComputeAuxiliary.
  void Correct() {
    auto& dx = W.Sub(1).IntegrSet.dx[1];
    for (int it = 0; it < 30; ++it) {
      Place();
      W.Tree->ConstraintNorm = {0, 0, 0};
      cut.CalcConstraints(false);
      if (W.Tree->ConstraintNorm[1] < 1e-26) return;
      ASSERT_EQ(cut.NLocalEquations, 2);
      // Rows 2 and 3 over coordinates 2 and 3 (coordinate 1 is driven).
      Eigen::Matrix2d G;
      Eigen::Vector2d r;
      for (int i = 0; i < 2; ++i) {
        G(i, 0) = cut.LocalDeriv1[2 + i][2];
        G(i, 1) = cut.LocalDeriv1[2 + i][3];
        r[i] = -cut.LocalConstraints[1][2 + i];
      }
      const Eigen::Vector2d s = G.lu().solve(r);
      dx[1] = 0;
      dx[2] = s[0];
      dx[3] = s[1];
      cut.ComputeAuxiliary();
      for (int k = 1; k <= 4; ++k) q(k) += dx[k];
    }
  }
  // The rocker's absolute angle by Freudenstein's equation, on the branch
  // of the sign given, and the coupler's absolute angle.
  void Closed(double t1, int sign, double& t2, double& t3) const {
    const double K1 = d / a, K2 = d / c, K3 = (a * a - b * b + c * c + d * d) / (2 * a * c);
    const double A = std::cos(t1) - K1 - K2 * std::cos(t1) + K3;
    const double B = -2 * std::sin(t1);
    const double C = K1 - (K2 + 1) * std::cos(t1) + K3;
    t3 = 2 * std::atan((-B + sign * std::sqrt(B * B - 4 * A * C)) / (2 * A));
    const Vector3d Cp = Vector3d(d + c * std::cos(t3), c * std::sin(t3), 0);
    const Vector3d Bp = Vector3d(a * std::cos(t1), a * std::sin(t1), 0);
    t2 = std::atan2(Cp.y() - Bp.y(), Cp.x() - Bp.x());
  }
  TCutWorld W;
  TSimRigidBody *crank, *coupler, *rocker;
  TSimJoint joint;
  TSimCutGeneralized cut;
};

}  // namespace

// Two constraint rows are kept; through 10 turns of the crank the corrector
// keeps the position residuals below 1e-9 and the coupler and rocker angles
// on Freudenstein's closed form to 1e-9.
TEST(CutGeneralizedTest, FourBarFollowsFreudenstein) {
  TFourBar F;
  double t2, t3;
  F.Closed(0, 1, t2, t3);
  F.q(1) = 0;
  F.q(2) = t2 + 0.01;
  F.q(3) = t3 - 0.02;
  F.q(4) = t3 - t2;
  double worst = 0, worstNorm = 0;
  const int steps = 10 * 180;
  for (int n = 0; n <= steps; ++n) {
    F.q(1) = 2 * M_PI * 10 * n / steps;
    F.Correct();
    F.Place();
    F.W.Tree->ConstraintNorm = {0, 0, 0};
    F.cut.CalcConstraints(false);
    EXPECT_EQ(F.cut.NLocalEquations, 2);
    worstNorm = std::max(worstNorm, std::sqrt(F.W.Tree->ConstraintNorm[1]));
    F.Closed(F.q(1), 1, t2, t3);
    worst = std::max({worst, std::fabs(std::remainder(F.q(1) + F.q(2) - t2, 2 * M_PI)),
                      std::fabs(std::remainder(F.q(3) - t3, 2 * M_PI))});
  }
  EXPECT_LT(worstNorm, 1e-9);
  EXPECT_LT(worst, 1e-9);
  EXPECT_EQ(SimulationErrorCode, 0);
}

// The kept rows number the rank of the joint's rows less its freedoms, and
// ComputeAuxiliary gives the auxiliary correction of a dense solve of all
// the joint's rows for a correction of the tree coordinates that keeps them.
TEST(CutGeneralizedTest, FourBarRankAndAuxiliaryCorrection) {
  TFourBar F;
  double t2, t3;
  F.Closed(0.7, 1, t2, t3);
  F.q(1) = 0.7;
  F.q(2) = t2 - 0.7;
  F.q(3) = t3;
  F.q(4) = t3 - t2;
  F.Place();
  F.W.Tree->SetCutForcesCalculation(true);
  F.W.Tree->SetNRightEquations(2);
  F.cut.CalcConstraints(false);
  const MatrixXd G = RawRows(F.W, 3, {1, 2}, {3}, {4});
  EXPECT_EQ(F.cut.NLocalEquations, Rank(G) - 1);
  // Coordinate 1 moves by 0.01; coordinates 2, 3 and the auxiliary follow.
  const VectorXd y = G.rightCols(3).completeOrthogonalDecomposition().solve(-G.col(0) * 0.01);
  ASSERT_LT((G.rightCols(3) * y + G.col(0) * 0.01).norm(), 1e-14);
  auto& dx = F.W.Sub(1).IntegrSet.dx[1];
  dx[1] = 0.01;
  dx[2] = y[0];
  dx[3] = y[1];
  dx[4] = 99;
  F.cut.ComputeAuxiliary();
  EXPECT_NEAR(dx[4], y[2], 1e-14);
  // At rest, predicted tree velocities along the same direction give the
  // auxiliary velocity of the solve, the relative rate of rocker and
  // coupler.
  auto& v = F.W.Sub(1).IntegrSet.pred_[2];
  v[1] = 0.01;
  v[2] = y[0];
  v[3] = y[1];
  v[4] = 99;
  F.cut.CorrectAuxiliaryVelocities();
  EXPECT_NEAR(v[4], y[2], 1e-14);
  EXPECT_NEAR(v[4], v[3] - v[1] - v[2], 1e-14);
}

// ---------------------------------------------------------------------------
// Two free bodies of one subsystem (coordinates 1-6 and 7-12) joined by a
// cut joint of the given freedoms: turns about the frame's z axis and a
// slide along its x axis (auxiliary coordinates 13, 14 as needed).

namespace {

struct TFreePair {
  // Kind 0: fixed; 1: revolute about z; 2: revolute about z then slide
  // along the turned x axis; 6: free.
  explicit TFreePair(int Kind, bool TwoSubsystems = false)
      : W(TwoSubsystems ? std::vector<int>{6 + Freedoms(Kind), 6} : std::vector<int>{12 + Freedoms(Kind)}),
        kind(Kind) {
    b1 = W.FreeBody(1, 1);
    b2 = TwoSubsystems ? W.FreeBody(2, 1) : W.FreeBody(1, 7);
    aux0 = TwoSubsystems ? 6 : 12;
    joint.fsNDOF = Freedoms(Kind);
    joint.sCoorIndex = aux0;
    joint.jSubs = 1;
    cut.SimBody1 = b1;
    cut.SimBody2 = b2;
    cut.ibody1 = 1;
    cut.ibody2 = 2;
    cut.isubs2 = TwoSubsystems ? 2 : 1;
    cut.RoFict1 = numerics::TVector3(0.4, -0.2, 0.3);
    cut.RoFict2 = numerics::TVector3(-0.1, 0.5, 0.2);
    cut.Name = "Cut";
    cut.SetSimJoint(&joint);
    CutJointServices.ConstrCalc = [this](void* Block, numerics::VectRPtr x, numerics::VectRPtr v, int, int) {
      Relative(Block, x, v);
    };
  }
  static int Freedoms(int Kind) { return Kind == 6 ? 6 : Kind; }
  double Aux(int i) { return W.Sub(1).xss[1][aux0 + i]; }
  double& AuxRef(int i) { return W.Sub(1).xss[1][aux0 + i]; }
  double& AuxRate(int i) { return W.Sub(1).xss[2][aux0 + i]; }

  // The joint's relative transform and the frame-2 placement it implies.
  void Relative(void* Block, numerics::VectRPtr x, numerics::VectRPtr v) const {
    Matrix3d R = Matrix3d::Identity();
    Vector3d r = Vector3d::Zero(), vr = Vector3d::Zero(), om = Vector3d::Zero(), w = Vector3d::Zero(),
             e = Vector3d::Zero();
    const Vector3d z = Vector3d::UnitZ();
    if (kind == 1 || kind == 2) {
      R = Rot(z, x[aux0 + 1]);
      om = z * v[aux0 + 1];
      e = z * AuxAcc[0];
    }
    if (kind == 2) {
      const Vector3d ex = R * Vector3d::UnitX();
      const double s = x[aux0 + 2], ds = v[aux0 + 2];
      r = ex * s;
      vr = ex * ds + om.cross(ex) * s;
      w = ex * AuxAcc[1] + om.cross(ex) * (2 * ds) + e.cross(ex) * s + om.cross(om.cross(ex)) * s;
    }
    if (kind == 6) {
      R = Rot(Vector3d(x[aux0 + 4], x[aux0 + 5], x[aux0 + 6] + 1), 0.3);
      r = Vector3d(x[aux0 + 1], x[aux0 + 2], x[aux0 + 3]);
    }
    PutTransform(Block, R, r, vr, om, w, e);
  }
  // Body 2 placed on body 1 through the joint, with the rates of the
  // auxiliary coordinates; the auxiliary columns of the joint matrix.
  void Consistent(const TBodyState& s1) {
    W.Set(b1, s1);
    const Vector3d c1 = E3(cut.RoFict1), c2 = E3(cut.RoFict2), z = s1.Rg * Vector3d::UnitZ();
    double block[60];
    Relative(block, W.Sub(1).xss[1], W.Sub(1).xss[2]);
    const Matrix3d Rrel = Eigen::Map<const Eigen::Matrix<double, 3, 3, Eigen::RowMajor>>(block).transpose();
    const Vector3d r12(block[9], block[10], block[11]);
    const Vector3d v12(block[12], block[13], block[14]), om12(block[15], block[16], block[17]);
    const Vector3d w12(block[18], block[19], block[20]), e12(block[21], block[22], block[23]);
    // Frame 2 = frame 1 carried by the transform; body 2 from frame 2.
    const Vector3d u = c1 + r12, du = v12, ddu = w12;  // body-1 axes
    const Vector3d p2 = s1.R + s1.Rg * u;
    const Vector3d dp2 = s1.V + s1.Om.cross(s1.Rg * u) + s1.Rg * du;
    const Vector3d ddp2 = s1.Acc + s1.Eps.cross(s1.Rg * u) + s1.Om.cross(s1.Om.cross(s1.Rg * u)) +
                          2 * s1.Om.cross(s1.Rg * du) + s1.Rg * ddu;
    TBodyState s2;
    s2.Rg = s1.Rg * Rrel;
    s2.Om = s1.Om + s1.Rg * om12;
    s2.Eps = s1.Eps + s1.Rg * e12 + s1.Om.cross(s1.Rg * om12);
    const Vector3d q2 = s2.Rg * c2;
    s2.R = p2 - q2;
    s2.V = dp2 - s2.Om.cross(q2);
    s2.Acc = ddp2 - s2.Eps.cross(q2) - s2.Om.cross(s2.Om.cross(q2));
    W.Set(b2, s2);
    auto& m = W.Matrices[0];
    const Vector3d p1 = s1.R + s1.Rg * c1;
    if (kind == 1 || kind == 2) m[size_t(aux0)] = numerics::TVector6(Z3(p1.cross(z)), Z3(z));
    if (kind == 2) {
      const Vector3d ex = s1.Rg * Rrel * Vector3d::UnitX();
      m[size_t(aux0 + 1)] = numerics::TVector6(Z3(ex), numerics::TVector3(0.0));
    }
  }
  TCutWorld W;
  int kind;
  int aux0;
  TSimRigidBody *b1, *b2;
  TSimJoint joint;
  TSimCutGeneralized cut;
  double AuxAcc[2] = {0, 0};
};

TBodyState Tilted() {
  TBodyState s;
  s.R = Vector3d(0.3, -0.5, 1.2);
  s.V = Vector3d(0.2, 0.1, -0.3);
  s.Acc = Vector3d(-0.1, 0.4, 0.2);
  s.Rg = Rot(Vector3d(1, 2, -1), 0.8);
  s.Om = Vector3d(0.3, -0.6, 0.9);
  s.Eps = Vector3d(0.5, 0.2, -0.4);
  return s;
}

}  // namespace

// At consistent states the kept rows are the derivatives of the kept
// residuals along every coordinate of both bodies and along the auxiliary
// coordinates (whose rows after the elimination are unit rows); all levels
// vanish along the joint's own motion.
TEST(CutGeneralizedTest, RowsAndLevelsOfJointKinds) {
  for (int kind : {0, 1, 2}) {
    for (bool two : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "kind " << kind << (two ? ", two subsystems" : ""));
      TFreePair P(kind, two);
      // Joint matrices of numeric equations: all columns about the origin.
      P.W.Sub(1).SetNumericEquations(true);
      P.cut.Init();
      if (kind >= 1) {
        P.AuxRef(1) = 0.7;
        P.AuxRate(1) = 0.4;
        P.AuxAcc[0] = -0.3;
      }
      if (kind == 2) {
        P.AuxRef(2) = 0.25;
        P.AuxRate(2) = -0.6;
        P.AuxAcc[1] = 0.8;
      }
      P.Consistent(Tilted());
      P.cut.CalcConstraints(false);
      const int n = P.cut.NLocalEquations + P.joint.fsNDOF;
      EXPECT_EQ(n, 6);
      EXPECT_EQ(P.cut.NLocalEquations, 6 - kind);
      for (int l = 1; l <= 3; ++l) EXPECT_LT(Residuals(P.cut, l, 6).norm(), 1e-12) << "level " << l;
      ExpectRowsAreDerivatives(P.W, P.cut, 6, {{P.b1, false}, {P.b2, two}}, 1e-8, "generalized");
      // The auxiliary coordinates, the bodies held: unit rows after the
      // elimination.
      for (int a = 1; a <= P.joint.fsNDOF; ++a) {
        const double h = 1e-6, q0 = P.Aux(a);
        P.AuxRef(a) = q0 + h;
        P.cut.CalcConstraints(false);
        const VectorXd plus = Residuals(P.cut, 1, 6);
        P.AuxRef(a) = q0 - h;
        P.cut.CalcConstraints(false);
        const VectorXd minus = Residuals(P.cut, 1, 6);
        P.AuxRef(a) = q0;
        const VectorXd fd = (plus - minus) / (2 * h);
        EXPECT_LT((fd - VectorXd::Unit(6, a - 1)).norm(), 1e-8) << "auxiliary " << a << ": " << fd.transpose();
      }
    }
  }
}

// Taking the relative transform from the input joint itself (NumericOnly)
// gives the same residuals and rows as the subsystem's routine.
TEST(CutGeneralizedTest, NumericOnlyPathMatchesTheRoutine) {
  TFreePair P(1);
  P.W.Sub(1).SetNumericEquations(true);
  P.cut.Init();
  P.AuxRef(1) = 0.7;
  P.AuxRate(1) = 0.4;
  TBodyState s1 = Tilted();
  P.Consistent(s1);
  TBodyState s2 = P.W.Get(P.b2);
  s2.R += Vector3d(0.01, -0.02, 0.03);  // a little off, so that residuals show
  s2.Om += Vector3d(0.1, 0, 0);
  P.W.Set(P.b2, s2);
  P.cut.CalcConstraints(false);

  TSimCutGeneralized numeric;
  numeric.SimBody1 = P.b1;
  numeric.SimBody2 = P.b2;
  numeric.ibody1 = 1;
  numeric.ibody2 = 2;
  numeric.RoFict1 = P.cut.RoFict1;
  numeric.RoFict2 = P.cut.RoFict2;
  numeric.NumericOnly = true;
  numeric.SetSimJoint(&P.joint);
  numeric.InputJointKinematics = [&](bool, TInputJointKinematics& K) {
    K.A12 = OrientationOf(Rot(Vector3d::UnitZ(), 0.7)).T();
    K.r12 = numerics::TVector3(0.0);
    K.v12 = numerics::TVector3(0.0);
    K.om12 = numerics::TVector3(0, 0, 0.4);
    K.w12 = K.e12 = numerics::TVector3(0.0);
    const Vector3d z = s1.Rg * Vector3d::UnitZ(), p1 = s1.R + s1.Rg * E3(P.cut.RoFict1);
    K.Angular = {numerics::TVector3(0, 0, 1)};
    K.Translational = {Z3(s1.Rg.transpose() * z.cross(s2.R - p1))};
  };
  numeric.Init();
  numeric.CalcConstraints(false);
  ASSERT_EQ(numeric.NLocalEquations, P.cut.NLocalEquations);
  for (int l = 1; l <= 3; ++l)
    EXPECT_LT((Residuals(numeric, l, 6) - Residuals(P.cut, l, 6)).norm(), 1e-14) << "level " << l;
  for (int i = 1; i <= 6; ++i)
    for (int k = 1; k <= 12; ++k) EXPECT_NEAR(numeric.LocalDeriv1[i][k], P.cut.LocalDeriv1[i][k], 1e-14);
}

// A fixed joint between two free bodies whose orientations agree: along
// any motion that keeps them agreeing the velocity level is the rate of the
// position level and the acceleration level the rate of the velocity level.
TEST(CutGeneralizedTest, LevelsAreTimeRatesOfAFixedJoint) {
  TFreePair P(0);
  P.cut.Init();
  TMotion m1;
  m1.R0 = Vector3d(0.2, 0.1, 0.3);
  m1.V0 = Vector3d(0.3, -0.1, 0.2);
  m1.B = Vector3d(0.1, 0.2, 0.1);
  m1.Axis = Vector3d(1, 2, 2);
  m1.phi1 = 0.6;
  m1.phi2 = 0.4;
  m1.phis = 0.2;
  TMotion m2 = m1;
  m2.R0 = Vector3d(1, -0.5, 0.4);
  m2.V0 = Vector3d(-0.2, 0.4, 0.1);
  m2.A0 = Vector3d(0.3, 0.2, -0.5);
  ExpectLevelsAreRates(P.W, P.cut, 6, {{P.b1, m1}, {P.b2, m2}}, {0.0, 0.6, 1.4}, 2e-8, "fixed joint");
}

// Six free coordinates: all rows define them and no constraint is left. A
// fully fixed joint keeps six rows, fewer when its bodies cannot move the
// frames in some direction (an empty row) or when rows depend on each other
// (with cut forces on), always the rank of the joint's rows; a CompliantOnly
// joint keeps all six.
TEST(CutGeneralizedTest, KeptRowsAreTheRankOfTheRows) {
  {
    TFreePair P(6);
    P.cut.Init();
    P.W.Tree->SetCutForcesCalculation(true);
    P.W.Set(P.b1, Tilted());
    for (int c = 0; c < 6; ++c)
      P.W.Matrices[0][size_t(12 + c)] =
          numerics::TVector6(Z3(Vector3d::Unit(c % 3) * (c < 3 ? 1.0 : 0.0)), Z3(Vector3d::Unit(c % 3) * (c < 3 ? 0.0 : 1.0)));
    P.cut.CalcConstraints(false);
    EXPECT_EQ(P.cut.NLocalEquations, 0);
  }
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(-1, 1);
  struct TCase {
    int Coords1;   // coordinates of body 1 (random columns)
    int Repeats;   // of them copies of combinations of the others
    bool Compliant;
  };
  for (TCase c : {TCase{6, 0, false}, TCase{2, 0, false}, TCase{4, 2, false}, TCase{5, 1, false}, TCase{2, 0, true}}) {
    SCOPED_TRACE(::testing::Message() << c.Coords1 << " coordinates, " << c.Repeats << " dependent");
    TCutWorld W({c.Coords1});
    TSimRigidBody* b = W.FixedBody(1);
    for (int k = 1; k <= c.Coords1; ++k) b->CoordArray.push_back(k);
    auto& m = W.Matrices[0];
    for (int k = 0; k < c.Coords1 - c.Repeats; ++k)
      for (int i = 1; i <= 6; ++i) m[size_t(k)][i] = u(rng);
    for (int k = c.Coords1 - c.Repeats; k < c.Coords1; ++k)
      for (int i = 1; i <= 6; ++i) m[size_t(k)][i] = 0.5 * m[0][i] - 1.5 * m[1][i];
    TSimJoint joint;
    joint.jSubs = 1;
    TSimCutGeneralized cut;
    cut.SimBody1 = b;
    cut.ibody1 = 1;
    cut.ibody2 = 0;
    cut.CompliantOnly = c.Compliant;
    cut.SetSimJoint(&joint);
    cut.Init();
    W.Tree->SetCutForcesCalculation(true);
    PutTransform(&cut.GenerJoint, Matrix3d::Identity(), Vector3d::Zero());
    cut.CalcConstraints(false);
    MatrixXd G(6, c.Coords1);
    for (int k = 0; k < c.Coords1; ++k)
      for (int i = 0; i < 6; ++i) G(i, k) = m[size_t(k)].data()[i];
    EXPECT_EQ(cut.NLocalEquations, c.Compliant ? 6 : Rank(G));
    EXPECT_EQ(SimulationErrorCode, 0);
  }
}

// Frames turned half a turn against each other: the skew residual vanishes
// but the frames disagree; reported once per element and run, code 169.
// An empty row with a residual gives code 19 and the norm 1e20.
TEST(CutGeneralizedTest, InconsistentFramesAndEmptyRowsWithResiduals) {
  base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc");
  TMessageLog log;
  TCutWorld W({1});
  TSimRigidBody* b = W.FixedBody(1);
  b->CoordArray = {1};
  W.Matrices[0][0] = numerics::TVector6(numerics::TVector3(1, 0, 0), numerics::TVector3(0.0));
  TSimJoint joint;
  TSimCutGeneralized cut;
  cut.SimBody1 = b;
  cut.ibody1 = 1;
  cut.Name = "Hinge7";
  cut.SetSimJoint(&joint);
  cut.Init();
  PutTransform(&cut.GenerJoint, Rot(Vector3d::UnitZ(), M_PI), Vector3d::Zero());
  for (int k = 0; k < 3; ++k) cut.CalcConstraints(false);
  EXPECT_EQ(SimulationErrorCode, 169);
  ASSERT_EQ(log.Texts.size(), 1u);
  EXPECT_EQ(log.Texts[0], "Non consistent constraints for joint \"Hinge7\"");

  // Row 1 (x) is kept; the y row is empty but its residual is 0.2.
  SimulationErrorCode = 0;
  PutTransform(&cut.GenerJoint, Matrix3d::Identity(), Vector3d(0.1, 0.2, 0));
  W.Tree->ConstraintNorm = {0, 0, 0};
  cut.CalcConstraints(false);
  EXPECT_EQ(SimulationErrorCode, 19);
  EXPECT_EQ(W.Tree->ConstraintNorm[1], 1e20);
  EXPECT_EQ(cut.NLocalEquations, 1);
  EXPECT_NEAR(cut.LocalConstraints[1][1], 0.1, 1e-15);
  base::FreeLocalisedStrings();
}

// An auxiliary coordinate that no row contains (here no row at all is
// kept): code 43 and no negative count of equations.
TEST(CutGeneralizedTest, VanishingAuxiliaryPivot) {
  TCutWorld W({2});
  TSimRigidBody* b = W.FixedBody(1);
  b->CoordArray = {1};
  TSimJoint joint;
  joint.fsNDOF = 1;
  joint.sCoorIndex = 1;
  TSimCutGeneralized cut;
  cut.SimBody1 = b;
  cut.ibody1 = 1;
  cut.SetSimJoint(&joint);
  cut.Init();
  PutTransform(&cut.GenerJoint, Matrix3d::Identity(), Vector3d::Zero());
  cut.CalcConstraints(false);
  EXPECT_EQ(SimulationErrorCode, 43);
  EXPECT_GE(cut.NLocalEquations, 0);
}

// ---------------------------------------------------------------------------
// Bricard's orthogonal linkage: six equal links, twists alternating +90 and
// -90 degrees, no offsets. Five bodies hang from the ground through joints
// 1..5; the sixth joint, from body 5 back to the ground, is cut. Its five
// constraint rows have rank 4, and the linkage moves with one freedom.

namespace {

struct TBricard {
  static constexpr double a = 1;
  static double Alpha(int i) { return (i % 2 ? 1 : -1) * M_PI / 2; }
  // Frames F_i = F_{i-1} Rz(theta_i) Tx(a) Rx(alpha_i): origins and axes.
  static void Frames(const VectorXd& th, std::vector<Vector3d>& O, std::vector<Matrix3d>& R) {
    O.assign(7, Vector3d::Zero());
    R.assign(7, Matrix3d::Identity());
    for (int i = 1; i <= 6; ++i) {
      const Matrix3d Rz = Rot(Vector3d::UnitZ(), th[i - 1]);
      O[size_t(i)] = O[size_t(i - 1)] + R[size_t(i - 1)] * Rz * Vector3d(a, 0, 0);
      R[size_t(i)] = R[size_t(i - 1)] * Rz * Rot(Vector3d::UnitX(), Alpha(i));
    }
  }
  static VectorXd Closure(const VectorXd& th) {
    std::vector<Vector3d> O;
    std::vector<Matrix3d> R;
    Frames(th, O, R);
    VectorXd c(12);
    const Matrix3d D = R[6] - Matrix3d::Identity();
    c << O[6], Eigen::Map<const VectorXd>(D.data(), 9);
    return c;
  }
  // A closed configuration with theta_1 given, by Gauss-Newton from starts.
  static bool Close(VectorXd& th, int Fixed = 0) {
    for (int it = 0; it < 60; ++it) {
      const VectorXd c = Closure(th);
      if (c.norm() < 1e-14) return true;
      MatrixXd J(12, 6);
      for (int k = 0; k < 6; ++k) {
        VectorXd p = th, m = th;
        p[k] += 1e-7;
        m[k] -= 1e-7;
        J.col(k) = (Closure(p) - Closure(m)) / 2e-7;
      }
      J.col(Fixed).setZero();
      th -= J.completeOrthogonalDecomposition().solve(c);
    }
    return Closure(th).norm() < 1e-12;
  }
};

}  // namespace

TEST(CutGeneralizedTest, BricardKeepsFourRowsAndMovesWithOneFreedom) {
  VectorXd th(6);
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> u(-M_PI, M_PI);
  bool closed = false;
  for (int start = 0; start < 200 && !closed; ++start) {
    for (int k = 0; k < 6; ++k) th[k] = u(rng);
    closed = TBricard::Close(th);
    // A configuration where the closure has the generic rank 5.
    if (closed) {
      MatrixXd J(12, 6);
      for (int k = 0; k < 6; ++k) {
        VectorXd p = th, m = th;
        p[k] += 1e-6;
        m[k] -= 1e-6;
        J.col(k) = (TBricard::Closure(p) - TBricard::Closure(m)) / 2e-6;
      }
      closed = Rank(J) == 5;
    }
  }
  ASSERT_TRUE(closed);

  TCutWorld W({6});
  std::vector<TSimRigidBody*> body;
  for (int i = 1; i <= 5; ++i) {
    body.push_back(W.FixedBody(1));
    for (int k = 1; k <= i; ++k) body.back()->CoordArray.push_back(k);
  }
  TSimJoint joint;
  joint.fsNDOF = 1;
  joint.sCoorIndex = 5;
  TSimCutGeneralized cut;
  cut.SimBody1 = body[4];
  cut.ibody1 = 5;
  cut.ibody2 = 0;
  cut.SetSimJoint(&joint);
  CutJointServices.ConstrCalc = [](void* Block, numerics::VectRPtr x, numerics::VectRPtr, int, int) {
    const Matrix3d Rz = Rot(Vector3d::UnitZ(), x[6]);
    PutTransform(Block, Rz * Rot(Vector3d::UnitX(), TBricard::Alpha(6)), Rz * Vector3d(TBricard::a, 0, 0));
  };
  cut.Init();
  W.Tree->SetNRightEquations(1);
  W.Tree->SetCutForcesCalculation(true);
  auto& x = W.Sub(1).xss[1];
  auto place = [&] {
    VectorXd t(6);
    for (int k = 0; k < 6; ++k) t[k] = x[k + 1];
    std::vector<Vector3d> O;
    std::vector<Matrix3d> R;
    TBricard::Frames(t, O, R);
    for (int i = 1; i <= 5; ++i) {
      TBodyState s;
      s.R = O[size_t(i)];
      s.Rg = R[size_t(i)];
      W.Set(body[size_t(i - 1)], s);
    }
    for (int k = 1; k <= 6; ++k) {
      const Vector3d z = R[size_t(k - 1)] * Vector3d::UnitZ();
      W.Matrices[0][size_t(k - 1)] = numerics::TVector6(Z3(O[size_t(k - 1)].cross(z)), Z3(z));
    }
  };
  for (int k = 0; k < 6; ++k) x[k + 1] = th[k];
  place();
  cut.CalcConstraints(false);
  const MatrixXd G = RawRows(W, 5, {1, 2, 3, 4, 5}, {}, {6});
  EXPECT_EQ(Rank(G), 5);
  EXPECT_EQ(cut.NLocalEquations, 4);

  // Drive joint 1 through 0.5 rad with Newton steps on the four kept rows
  // (least squares over joints 2..5); the whole closure stays satisfied.
  auto& dx = W.Sub(1).IntegrSet.dx[1];
  const double start = x[1];
  for (int step = 1; step <= 50; ++step) {
    x[1] = start + 0.01 * step;
    for (int it = 0; it < 30; ++it) {
      place();
      cut.CalcConstraints(false);
      ASSERT_EQ(cut.NLocalEquations, 4);
      MatrixXd J(4, 4);
      VectorXd r(4);
      for (int i = 0; i < 4; ++i) {
        for (int k = 0; k < 4; ++k) J(i, k) = cut.LocalDeriv1[2 + i][2 + k];
        r[i] = -cut.LocalConstraints[1][2 + i];
      }
      if (r.norm() < 1e-14) break;
      const VectorXd s = J.completeOrthogonalDecomposition().solve(r);
      dx[1] = 0;
      for (int k = 0; k < 4; ++k) dx[2 + k] = s[k];
      cut.ComputeAuxiliary();
      for (int k = 2; k <= 6; ++k) x[k] += dx[k];
    }
    VectorXd t(6);
    for (int k = 0; k < 6; ++k) t[k] = x[k + 1];
    EXPECT_LT(TBricard::Closure(t).norm(), 1e-10) << "step " << step;
  }
  EXPECT_EQ(SimulationErrorCode, 0);
}

// A joint compliant in the current calculation (compliant and predicting)
// drops no row for dependence and adds nothing to the norms; in the
// corrector of the same step it is a rigid constraint again.
TEST(CutGeneralizedTest, CompliantInPredictionRigidInCorrection) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> u(-1, 1);
  TCutWorld W({2});
  TSimRigidBody* b = W.FixedBody(1);
  b->CoordArray = {1, 2};
  for (int k = 0; k < 2; ++k)
    for (int i = 1; i <= 6; ++i) W.Matrices[0][size_t(k)][i] = u(rng);
  TSimJoint joint;
  TSimCutGeneralized cut;
  cut.SimBody1 = b;
  cut.ibody1 = 1;
  cut.Compliant = true;
  cut.SetSimJoint(&joint);
  cut.Init();
  W.Tree->SetCutForcesCalculation(true);
  PutTransform(&cut.GenerJoint, Matrix3d::Identity(), Vector3d(0.1, 0, 0));
  W.Tree->ConstraintNorm = {0, 0, 0};
  EXPECT_TRUE(cut.CurrentCompliant(true));
  cut.CalcConstraints(true);
  EXPECT_EQ(cut.NLocalEquations, 6);
  EXPECT_EQ(W.Tree->ConstraintNorm[1], 0);
  EXPECT_FALSE(cut.CurrentCompliant(false));
  cut.CalcConstraints(false);
  EXPECT_EQ(cut.NLocalEquations, 2);
  EXPECT_GT(W.Tree->ConstraintNorm[1], 0);
}

// Across two subsystems: for corrections of both bodies that keep all the
// joint's rows, ComputeAuxiliary gives the auxiliary correction they imply
// (dense solve of the rows for body 2's correction).
TEST(CutGeneralizedTest, AuxiliaryCorrectionAcrossSubsystems) {
  TFreePair P(1, true);
  P.W.Sub(1).SetNumericEquations(true);
  P.cut.Init();
  P.AuxRef(1) = 0.7;
  P.Consistent(Tilted());
  P.W.Tree->SetNRightEquations(1);
  P.cut.CalcConstraints(false);
  ASSERT_TRUE(P.cut.LocalDeriv2);
  MatrixXd G1(6, 6), G2(6, 6);
  VectorXd Ga(6);
  for (int k = 0; k < 6; ++k)
    for (int i = 0; i < 6; ++i) {
      G1(i, k) = P.W.Matrices[0][size_t(k)].data()[i];
      G2(i, k) = -P.W.Matrices[1][size_t(k)].data()[i];
    }
  for (int i = 0; i < 6; ++i) Ga[i] = P.W.Matrices[0][6].data()[i];
  std::mt19937 rng(9);
  std::uniform_real_distribution<double> u(-0.01, 0.01);
  VectorXd dq1(6);
  for (int k = 0; k < 6; ++k) dq1[k] = u(rng);
  const double dpsi = 0.004;
  const VectorXd dq2 = G2.fullPivLu().solve(-(G1 * dq1 + Ga * dpsi));
  ASSERT_LT((G1 * dq1 + G2 * dq2 + Ga * dpsi).norm(), 1e-14);
  auto& dx1 = P.W.Sub(1).IntegrSet.dx[1];
  auto& dx2 = P.W.Sub(2).IntegrSet.dx[1];
  for (int k = 1; k <= 6; ++k) {
    dx1[k] = dq1[k - 1];
    dx2[k] = dq2[k - 1];
  }
  P.cut.ComputeAuxiliary();
  EXPECT_NEAR(dx1[7], dpsi, 1e-14);
}
