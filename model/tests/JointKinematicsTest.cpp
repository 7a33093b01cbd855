// Relative kinematics of joints against an independent reference: chains
// composed with Eigen, velocities and accelerations by central differences
// of those positions.
#include <gtest/gtest.h>

#include <Eigen/Geometry>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "base/LocalisedStrings.h"
#include "expr/Parser.h"
#include "expr/ZQFunctions.h"
#include "model/elements/ModelVariables.h"
#include "model/joints/FictJoint.h"
#include "model/joints/GeneralizedJoint.h"
#include "model/joints/Joint.h"
#include "model/tests/IdentifierTestUtils.h"
#include "model/tests/TwoBodyModel.h"

using namespace zq;
using namespace zq::model;
using numerics::TMatrix3;
using numerics::TVector3;
using Eigen::Matrix3d;
using Eigen::Vector3d;

namespace {

// TMatrix3 and TVector3 are indexed from 1 and Eigen from 0, so entry M[1][1] lands in E(0, 0).
// The two overloads let the checks below convert matrices and vectors under one name.
Matrix3d ToEigen(const TMatrix3& M) {
  Matrix3d E;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) E(i - 1, j - 1) = M[i][j];
  return E;
}
Vector3d ToEigen(const TVector3& v) { return {v[1], v[2], v[3]}; }
Matrix3d Skew(const Vector3d& w) {
  Matrix3d S;
  S << 0, -w.z(), w.y(), w.z(), 0, -w.x(), -w.y(), w.x(), 0;
  return S;
}
// Takes half the difference of mirrored entries, so any symmetric part drops out. Difference
// quotients of rotations are skew only up to a small error: entries 2.1 and -1.9 at (1, 0) and (0,
// 1) give 0.5 * (2.1 + 1.9) = 2 for z.
Vector3d Unskew(const Matrix3d& S) { return {0.5 * (S(2, 1) - S(1, 2)), 0.5 * (S(0, 2) - S(2, 0)), 0.5 * (S(1, 0) - S(0, 1))}; }

// A frame: rotation and origin of body 2's joint frame in body 1's.
struct TFrame {
  // The defaults are the starting point of a chain: before the first step both frames coincide, so
  // an empty chain yields the identity and a zero origin.
  Matrix3d A = Matrix3d::Identity();
  Vector3d r = Vector3d::Zero();
};

// One step of a reference chain.
struct TStep {
  int Kind;  // etTC, etTV, etRV, etRC
  Vector3d V;  // constant vector or axis
  // ChainReference reads this for etRC alone. MakeET hands it to SetCoord for every kind but etTC,
  // so on an etRV or etTV step it is the stored coordinate of the real joint, in degrees for
  // rotations and in length units for translations.
  double Value = 0;  // RC angle (degrees)
};

// The reference: the chain composed in list order; Coords are the degrees
// of freedom in list order (rotations in radians). With OneDof the last
// constant translation is subtracted.
TFrame ChainReference(const std::vector<TStep>& Steps, const std::vector<double>& Coords, bool OneDof) {
  // Each rotation multiplies f.A from the right and each translation is turned by the f.A reached
  // so far, so a step is expressed in the frame left by the steps before it and the list order
  // matters. Coords must hold one entry for each etTV and etRV step, as k is not checked against
  // its size.
  TFrame f;
  size_t k = 0;
  for (size_t i = 0; i < Steps.size(); ++i) {
    const TStep& s = Steps[i];
    switch (s.Kind) {
      // The sign flips only if the last step of the list is itself an etTC. For p1, a rotation R
      // and p2 the result is p1 - R * p2 with OneDof and p1 + R * p2 without it.
      case etTC: f.r += (OneDof && i + 1 == Steps.size() ? -1.0 : 1.0) * (f.A * s.V); break;
      // Normalizing makes the coordinate a true distance: the axis {0, 0, 2} with coordinate 0.5
      // moves the origin by 0.5 and not by 1.
      case etTV: f.r += f.A * s.V.normalized() * Coords[k++]; break;
      case etRV: f.A = f.A * Eigen::AngleAxisd(Coords[k++], s.V.normalized()).toRotationMatrix(); break;
      case etRC: f.A = f.A * Eigen::AngleAxisd(s.Value * M_PI / 180, s.V.normalized()).toRotationMatrix(); break;
      // Other kinds, such as the driven etTT, add nothing here and consume no coordinate. Chains
      // with driven steps are compared with OwnChainReference instead.
      default: break;
    }
  }
  return f;
}

// Velocity and acceleration of a frame path by central differences.
struct TRates {
  // v and w are the first and second derivative of the origin, om and e the angular velocity and
  // acceleration. All four are resolved in the first body's joint frame, matching v12, w12, om12
  // and e12.
  Vector3d v, om, w, e;
};
// The truncation error falls with h squared, while rounding in the second differences grows as 1 /
// (h * h): at h = 1e-4 it is about 1e-16 / 1e-8 = 1e-8. That is why callers allow 1e-5 for rates
// but 1e-12 for positions.
TRates CentralDifferences(const std::function<TFrame(double)>& Path, double h) {
  const TFrame m = Path(-h), z = Path(0), p = Path(h);
  TRates d;
  d.v = (p.r - m.r) / (2 * h);
  d.w = (p.r - 2 * z.r + m.r) / (h * h);
  const Matrix3d Ad = (p.A - m.A) / (2 * h);
  const Matrix3d Add = (p.A - 2 * z.A + m.A) / (h * h);
  // For a rotation A the product of its derivative with its transpose is the skew matrix of the
  // angular velocity in the outer frame. Multiplying in the other order would give it in the
  // turned frame.
  const Matrix3d W = Ad * z.A.transpose();
  d.om = Unskew(W);
  // Differentiating W = A' * A^T gives A'' * A^T + A' * A'^T, and with A' = W * A and W skew the
  // last term equals -W * W. What remains is the skew matrix of the angular acceleration.
  d.e = Unskew(Add * z.A.transpose() - W * W);
  return d;
}

// Joints are built between bodies A and B, evaluated through Kinematics or CalcRelativePosition,
// and then read back from their own fields by the Expect helpers. A check therefore sees the
// result of the latest evaluation of that joint.
class JointKinematics : public TwoBodyModel {
 protected:
  // The string file is checked with ASSERT, which leaves SetUp at once and makes gtest skip the
  // test body, so a missing file shows up as one clear failure rather than as many wrong numbers.
  void SetUp() override {
    TwoBodyModel::SetUp();
    ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
    expr::FreeZQFunctions();
    expr::InitZQFunctions();
    expr::CreateGlobalParser();
  }
  // Goes back through SetUp in reverse: first the parser, then the functions, and the base fixture
  // last.
  void TearDown() override {
    expr::GlobalParser->Clear();
    expr::FreeZQFunctions();
    TwoBodyModel::TearDown();
  }
  // Every joint gets the same name and the same two bodies, so tests holding several joints tell
  // them apart only by the returned pointer.
  TJoint* NewJoint(int Kind) {
    TJoint* j = Model.AddJoint("J");
    j->SetBody1(A);
    j->SetBody2(B);
    j->SetElementType(Kind);
    return j;
  }
  static TET* MakeET(TGeneralizedJoint* G, const TStep& S) {
    auto* et = new TET(G->ElOwner());
    et->SetETType(S.Kind);
    if (S.Kind == etTC) {
      // Components go in as text, and std::to_string writes six decimals. Constant translations
      // must therefore be short decimals: 0.25 survives, whereas 1/3 would become 0.333333 and
      // miss the 1e-12 tolerance.
      for (int i = 1; i <= 3; ++i) et->Tc()->SetEVector(i, std::to_string(S.V[i - 1]));
    } else {
      // The axis is passed as given, without normalizing. The reference normalizes its own copy,
      // so steps such as {1, 1, 0} also check that the joint treats its axis as a direction only.
      et->SetAxis(TVector3(S.V.x(), S.V.y(), S.V.z()));
      et->SetCoord(S.Value);
    }
    et->SetBasicOwner(G);
    return et;
  }
  // A joint of kind 3 with the chain, or of kind 0 whose two-point chain
  // gets the inner steps between its two constant translations.
  TJoint* ChainJoint(int Kind, const std::vector<TStep>& Steps) {
    TJoint* j = NewJoint(Kind);
    TGeneralizedJoint* g = j->GeneralizedData();
    // Whatever list the element type came with is dropped, so the chain consists of exactly the
    // given steps. The kind still decides the sign of the last constant translation.
    g->ETList.Clear();
    for (const TStep& s : Steps) g->ETList.Add(MakeET(g, s));
    return j;
  }
  // Runs the kinematics with the arrays (in walk order).
  static void Kinematics(TJoint& J, std::vector<double> q, std::vector<double> qd, std::vector<double> qdd) {
    // Runs ahead of every evaluation, so a chain edited since the last call is prepared again
    // before it is walked.
    J.PrepareForNumeric();
    // The joint receives bare pointers without a length, so each vector needs one entry per
    // coordinate in the order of the walk. Rotations are in radians here, unlike the degrees that
    // SetCoord stores.
    J.SLocalCoordArray = q.data();
    J.SLocalVelocArray = qd.data();
    J.SLocalAccArray = qdd.data();
    J.CalcRelativeKinematics(false, true);
    // The arrays are by-value parameters that die on return, so the pointers are cleared to leave
    // none dangling in the joint. The results stay in the joint's fields.
    J.SLocalCoordArray = J.SLocalVelocArray = J.SLocalAccArray = nullptr;
  }
  // The matrix norm runs over all nine entries, so one number bounds the whole orientation error.
  // EXPECT lets the origin be reported even when the orientation fails.
  static void ExpectFrame(TJoint& J, const TFrame& F, double Tol, const std::string& What) {
    EXPECT_LT((ToEigen(J.A12()) - F.A).norm(), Tol) << What;
    EXPECT_LT((ToEigen(J.R12()) - F.r).norm(), Tol) << What;
  }
  static void ExpectRates(TJoint& J, const TRates& D, double Tol, const std::string& What) {
    EXPECT_LT((ToEigen(J.v12) - D.v).norm(), Tol) << What << " v12";
    EXPECT_LT((ToEigen(J.om12) - D.om).norm(), Tol) << What << " om12";
    EXPECT_LT((ToEigen(J.w12) - D.w).norm(), Tol) << What << " w12";
    EXPECT_LT((ToEigen(J.e12) - D.e).norm(), Tol) << What << " e12";
  }
};

// Five of the eight steps take a coordinate, in the order turn, slide, turn, slide, turn. The
// fixed 30 degree turn sits between them and constant translations stand at both ends, so each
// kind of step is followed or preceded by a turned frame.
const std::vector<TStep> GeneralChain = {
    {etTC, {0.3, -0.2, 0.5}},  {etRV, {0, 0, 1}},         {etTV, {1, 1, 0}},        {etRC, {1, 0, 0}, 30},
    {etRV, {0.2, 1, -0.4}},    {etTV, {0, 0, 2}},         {etRV, {1, 0, 0}},        {etTC, {-0.1, 0.4, 0.25}},
};

// ---------------------------------------------------------------- positions

TEST_F(JointKinematics, ChainPositionsOfBothConventions) {
  const Vector3d p1(0.5, 0.1, -0.3), p2(0.2, -0.4, 0.7), e = Vector3d(1, 2, 2) / 3;
  const double theta = 40;
  const Matrix3d R = Eigen::AngleAxisd(theta * M_PI / 180, e).toRotationMatrix();
  // General convention: the last constant translation holds -p2.
  TJoint* g = ChainJoint(3, {{etTC, p1}, {etRV, e, theta}, {etTC, -p2}});
  // Both conventions must reach p1 - R * p2: this chain adds R * (-p2), the one-degree-of-freedom
  // chain below subtracts R * (+p2).
  g->CalcRelativePosition(false, false);
  ExpectFrame(*g, {R, p1 - R * p2}, 1e-12, "general");
  // The stored translation is -p2, yet the connection point must come back as +p2. The same value
  // is expected below, where the chain stores +p2 itself.
  EXPECT_LT((ToEigen(g->GetConnectPoint(2)) - p2).norm(), 1e-12) << "the point on body 2";
  // Connection point 1: fA12 times the frame state at the first variable
  // ET (identity rotation, origin p1) brought back.
  EXPECT_LT((ToEigen(g->GetConnectPoint(1)) - R * p1).norm(), 1e-12);
  // The frame origin on reaching the first variable ET: only p1 has been passed by then, so the
  // rotation has no influence.
  EXPECT_LT((ToEigen(g->JointPoint()) - p1).norm(), 1e-12);
  // One-degree-of-freedom convention: +p2, subtracted.
  TJoint* o = ChainJoint(0, {{etTC, p1}, {etRV, e, theta}, {etTC, p2}});
  o->CalcRelativePosition(false, false);
  ExpectFrame(*o, {R, p1 - R * p2}, 1e-12, "one degree of freedom");
  EXPECT_LT((ToEigen(o->GetConnectPoint(2)) - p2).norm(), 1e-12);

  // The joint points of a general joint, from zero coordinates.
  const TVector3 jp1 = g->GetJPoints(1), jp2 = g->GetJPoints(2);
  EXPECT_LT((ToEigen(jp1) - p1).norm(), 1e-12);
  EXPECT_LT((ToEigen(jp2) - p2).norm(), 1e-12) << "the joint point in body 2's frame";

  // Random coordinates of a longer chain against the composed reference.
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> u(-2, 2);
  TJoint* c = ChainJoint(3, GeneralChain);
  for (int n = 0; n < 10; ++n) {
    std::vector<double> q(5);
    for (double& x : q) x = u(rng);
    for (int i = 0; i < 5; ++i) {
      TET* et = c->GeneralizedData()->GetETEnabledDOF(i);
      // The ET stores rotations in degrees while the reference takes radians: q = 1 is stored as
      // about 57.3. Translations go in unchanged.
      et->SetCoord(et->ETType() == etRV ? q[size_t(i)] * 180 / M_PI : q[size_t(i)]);
    }
    c->CalcRelativePosition(false, false);
    ExpectFrame(*c, ChainReference(GeneralChain, q, false), 1e-12, "chain " + std::to_string(n));
  }
}

TEST_F(JointKinematics, ZeroCoordinatesKeepConstantAndDrivenTransformations) {
  TJoint* j = ChainJoint(3, {{etTC, {1, 0, 0}}, {etRV, {0, 0, 1}, 50}, {etTV, {0, 1, 0}, 2}, {etRC, {1, 0, 0}, 0},
                             {etRC, {0, 1, 0}, 20}});
  TGeneralizedJoint* g = j->GeneralizedData();
  // A driven translation of the constant value 0.75.
  TET* tt = MakeET(g, {etTT, {0, 0, 1}});
  tt->TtRt()->SetNewSOfT("0.75");
  // Position 1 lies after the constant translation and before the rotation, so the driven shift
  // acts along the unturned z axis and gives the origin (1, 0, 0.75).
  g->ETList.Insert(1, tt);
  j->CalcRelativePosition(true, false);
  const Matrix3d Ry = Eigen::AngleAxisd(20 * M_PI / 180, Vector3d::UnitY()).toRotationMatrix();
  // The stored 50 degrees and the slide of 2 count as zero here. The constant translation, the
  // driven 0.75 and the fixed 20 degree turn stay.
  ExpectFrame(*j, {Ry, Vector3d(1, 0, 0.75)}, 1e-12, "zero coordinates");
  EXPECT_LT((ToEigen(j->r120) - Vector3d(1, 0, 0.75)).norm(), 1e-12);
  EXPECT_LT((ToEigen(j->A120) - Ry).norm(), 1e-12);
  EXPECT_LT((ToEigen(j->JointPoint()) - Vector3d(1, 0, 0.75)).norm(), 1e-12) << "after the first driven translation";
  // The backward walk for the point on body 2 stops at the first ET that
  // is neither TC nor RC.
  EXPECT_LT(ToEigen(j->GetConnectPoint(2)).norm(), 1e-12);
  // Now the stored values count: the slide of 2 along y follows the 50 degree turn, so it enters
  // as Rz * (0, 2, 0), and the fixed 20 degrees come last.
  j->CalcRelativePosition(false, false);
  const Matrix3d Rz = Eigen::AngleAxisd(50 * M_PI / 180, Vector3d::UnitZ()).toRotationMatrix();
  ExpectFrame(*j, {Rz * Ry, Vector3d(1, 0, 0.75) + Rz * Vector3d(0, 2, 0)}, 1e-12, "stored coordinates");
}

TEST_F(JointKinematics, ReversedPositionsNegateTheStoredCoordinates) {
  // A reversed joint stores its coordinates in the sense the tree passes it:
  // with them negated it has the plain joint's relative position; a driven
  // coordinate keeps its time function's sense.
  auto make = [&](int Direction, double Sign) {
    // Sign flips only the stored turn and slide. The constant translations and the time function
    // set below are the same for both joints.
    TJoint* j = ChainJoint(3, {{etTC, {0.2, 0, 0}}, {etRV, {0, 0, 1}, Sign * 35}, {etTV, {1, 0, 0}, Sign * 0.4},
                               {etTC, {0, 0.3, 0}}});
    TET* tt = MakeET(j->GeneralizedData(), {etTT, {0, 1, 0}});
    tt->TtRt()->SetNewSOfT("0.6");
    // Inserted between the turn and the slide, so the driven 0.6 along y is turned by Rz as well.
    j->GeneralizedData()->ETList.Insert(2, tt);
    // CalcRelativePosition keeps the sense from body 1 to body 2 even with direction -1, provided
    // the stored coordinates are negated. CalcRelativeKinematics with the same direction gives the
    // inverse motion, as the reversed part of the chain kinematics test shows.
    j->direction = Direction;
    j->CalcRelativePosition(false, false);
    return j;
  };
  TJoint* plain = make(1, 1);
  TJoint* reversed = make(-1, -1);
  const Matrix3d Rz = Eigen::AngleAxisd(35 * M_PI / 180, Vector3d::UnitZ()).toRotationMatrix();
  // After the turn the joint moves 0.4 along x, then 0.6 (driven) and 0.3 (constant) along y,
  // which explains the sum inside Rz.
  const TFrame expected{Rz, Vector3d(0.2, 0, 0) + Rz * Vector3d(0.4, 0.6 + 0.3, 0)};
  ExpectFrame(*plain, expected, 1e-12, "plain");
  ExpectFrame(*reversed, expected, 1e-12, "reversed");
}

TEST_F(JointKinematics, FictitiousPositions) {
  TJoint* j = NewJoint(jtFictitious);
  auto* f = dynamic_cast<TFictJoint*>(j->JointData());
  j->SetAttachmentPoint(1, 1, "0.5");
  j->SetAttachmentPoint(2, 2, "0.25");
  f->SetAttachmentPoint(1, 1, "0.5");
  f->SetAttachmentPoint(2, 2, "0.25");
  f->Refresh();
  f->SimEVector = TVector3(0, 1, 0);
  f->angle = 60;
  f->Coordinates = TVector3(1, 2, 3);
  // The flags are indexed from 0 and Coordinates from 1, so this switches off the second
  // component. The stored 2 is ignored and the translation becomes (1, 0, 3).
  f->TranslationsEnabled[1] = false;
  j->CalcRelativePosition(false, false);
  const Matrix3d R = Eigen::AngleAxisd(M_PI / 3, Vector3d::UnitY()).toRotationMatrix();
  const Vector3d p1(0.5, 0, 0), p2(0, 0.25, 0);
  ExpectFrame(*j, {R, p1 + Vector3d(1, 0, 3) - R * p2}, 1e-12, "a fixed translation counts as zero");
  // With zero coordinates the stored 60 degree turn disappears together with the translations,
  // leaving the difference of the attachment points.
  j->CalcRelativePosition(true, false);
  ExpectFrame(*j, {Matrix3d::Identity(), p1 - p2}, 1e-12, "zero coordinates");
  // A cut joint takes the bodies' present orientations.
  B->Orientation = numerics::AxisAngleMatrix(TVector3(1, 0, 0), 0.3);
  // Once cut, the joint ignores its stored angle and translations: the expected origin is p1 - Rb
  // * p2 without the (1, 0, 3) used above. The body orientation was set with 0.3 radians, whereas
  // angle above is in degrees.
  j->SetCutJoint(true);
  j->CalcRelativePosition(false, false);
  const Matrix3d Rb = Eigen::AngleAxisd(0.3, Vector3d::UnitX()).toRotationMatrix();
  ExpectFrame(*j, {Rb, p1 - Rb * p2}, 1e-12, "cut");
  EXPECT_LT((ToEigen(j->GetConnectPoint(2)) - p2).norm(), 1e-12);
}

// ---------------------------------------------------------------- kinematics

TEST_F(JointKinematics, ChainKinematicsAgreeWithDifferencesOfPositions) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> u(-1.5, 1.5);
  // The subtracted last translation comes after both the variable and the fixed turn, so its sign
  // and its turned direction are checked together.
  const std::vector<TStep> oneDof = {{etTC, {0.3, 0.1, 0}}, {etRV, {0, 1, 1}}, {etRC, {0, 0, 1}, 25},
                                     {etTC, {0.1, 0.1, 0.2}}};
  // The walk passes over products with the identity frame and with zero
  // rates until a step turns the frame or turns with a rate: chains whose
  // first such step is of each kind, and one that never moves.
  const std::vector<std::vector<TStep>> firstSteps = {
      {{etTV, {1, 2, 0}}, {etTC, {0.2, -0.1, 0.3}}, {etRV, {0, 0, 1}}, {etTC, {0.1, 0.4, 0}}},
      {{etRC, {1, 0, 1}, 40}, {etTC, {0.2, -0.1, 0.3}}, {etTV, {0, 1, 0}}, {etRV, {1, 1, 0}}},
      {{etTC, {0.5, 0, 0}}, {etTC, {0, 0.2, 0}}, {etRV, {0, 1, 0}}, {etTV, {1, 0, 1}}},
      {{etRV, {0, 0, 1}}, {etRV, {1, 0, 0}}, {etTC, {0.3, 0, 0}}},
      {{etTC, {0.5, 0.1, 0}}, {etRC, {0, 0, 1}, -70}, {etTC, {0, 0.2, 0.1}}},
  };
  struct TCase {
    int Kind;
    const std::vector<TStep>* Steps;
  } cases[] = {{3, &GeneralChain}, {0, &oneDof},        {3, &firstSteps[0]}, {3, &firstSteps[1]},
               {3, &firstSteps[2]}, {3, &firstSteps[3]}, {3, &firstSteps[4]}};
  for (const TCase& c : cases) {
    TJoint* j = ChainJoint(c.Kind, *c.Steps);
    // Ranges from 5 for GeneralChain down to 0 for the chain that never moves. With 0 the arrays
    // are empty, the path is constant and all rates must come out as zero.
    const size_t n = size_t(j->NDOF());
    for (int trial = 0; trial < 8; ++trial) {
      std::vector<double> q(n), qd(n), qdd(n);
      for (size_t i = 0; i < n; ++i) {
        q[i] = u(rng);
        qd[i] = u(rng);
        qdd[i] = u(rng);
      }
      auto path = [&](double tau) {
        std::vector<double> x(n);
        // A quadratic in tau whose value, first and second derivative at 0 are exactly q, qd and
        // qdd, so differencing the path yields the rates that the joint was given.
        for (size_t i = 0; i < n; ++i) x[i] = q[i] + qd[i] * tau + 0.5 * qdd[i] * tau * tau;
        return ChainReference(*c.Steps, x, c.Kind <= 1);
      };
      Kinematics(*j, q, qd, qdd);
      const std::string what = "kind " + std::to_string(c.Kind) + " trial " + std::to_string(trial);
      ExpectFrame(*j, path(0), 1e-12, what);
      ExpectRates(*j, CentralDifferences(path, 1e-4), 1e-5, what);
      // The local joint matrix maps the coordinate rates to the velocities.
      Vector3d v = Vector3d::Zero(), om = Vector3d::Zero();
      // This sum is the whole velocity only because these chains have no driven steps, which would
      // move the frame without any coordinate rate. Both sides come from the same evaluation, so
      // no difference error enters and 1e-12 holds.
      for (size_t i = 0; i < n; ++i) {
        v += ToEigen(j->SLocalJointMatrix[i].t) * qd[i];
        om += ToEigen(j->SLocalJointMatrix[i].r) * qd[i];
      }
      EXPECT_LT((v - ToEigen(j->v12)).norm(), 1e-12) << what;
      EXPECT_LT((om - ToEigen(j->om12)).norm(), 1e-12) << what;

      // The same joint passed from body 2 to body 1: walked from the end
      // with the coordinates in that order, each in the joint's own sense
      // (the bodies stand where the model places them), it gives the
      // inverse relative motion, and its joint matrix maps the rates of
      // those coordinates onto it.
      j->direction = -1;
      // Entry 0 now belongs to the last coordinate of the chain: (q0, q1, q2) is passed as (q2,
      // q1, q0). Only the order changes, the signs stay.
      const std::vector<double> rq(q.rbegin(), q.rend()), rqd(qd.rbegin(), qd.rend()),
          rqdd(qdd.rbegin(), qdd.rend());
      Kinematics(*j, rq, rqd, rqdd);
      if (c.Kind == 3) {
        auto inverse = [&](double tau) {
          const TFrame f = path(tau);
          // From x1 = A * x2 + r follows x2 = A^T * x1 - A^T * r. Naming TFrame as the result
          // evaluates the Eigen expressions before the local f goes away.
          return TFrame{f.A.transpose(), -f.A.transpose() * f.r};
        };
        ExpectFrame(*j, inverse(0), 1e-12, what + " reversed");
        ExpectRates(*j, CentralDifferences(inverse, 1e-4), 1e-5, what + " reversed");
        Vector3d rv = Vector3d::Zero(), rom = Vector3d::Zero();
        for (size_t i = 0; i < n; ++i) {
          rv += ToEigen(j->SLocalJointMatrix[i].t) * rqd[i];
          rom += ToEigen(j->SLocalJointMatrix[i].r) * rqd[i];
        }
        EXPECT_LT((rv - ToEigen(j->v12)).norm(), 1e-12) << what << " reversed";
        EXPECT_LT((rom - ToEigen(j->om12)).norm(), 1e-12) << what << " reversed";
      }
      // The same joint serves all eight trials, so the direction must be put back or the next
      // trial's forward check would walk the chain backwards.
      j->direction = 0;
    }
  }
}

// The walk over a joint's chain is resolved once and reused: a chain edited
// between two evaluations (an ET disabled, an axis turned, a kind changed,
// an ET added) is walked as edited, the same as the reference of the edited
// chain.
TEST_F(JointKinematics, ChainsEditedBetweenEvaluationsAreWalkedAsEdited) {
  const std::vector<TStep> start = {{etTC, {0.3, -0.2, 0.5}}, {etRV, {0, 0, 1}}, {etTV, {1, 1, 0}},
                                    {etRC, {1, 0, 0}, 30}, {etRV, {0.2, 1, -0.4}}};
  // Apply alters the real joint and Expected describes the resulting chain for the reference. The
  // two are written independently, so a new edit needs both.
  struct TEdit {
    const char* What;
    std::function<void(TGeneralizedJoint&)> Apply;
    std::vector<TStep> Expected;
  };
  const TEdit edits[] = {
      {"the sliding ET disabled", [](TGeneralizedJoint& g) { g.ETList[2]->SetEnabled(false); },
       {start[0], start[1], start[3], start[4]}},
      {"the first axis turned", [](TGeneralizedJoint& g) { g.ETList[1]->SetAxis(TVector3(0, 1, 0)); },
       {start[0], {etRV, {0, 1, 0}}, start[2], start[3], start[4]}},
      {"the sliding ET made a rotation", [](TGeneralizedJoint& g) { g.ETList[2]->SetETType(etRV); },
       {start[0], start[1], {etRV, {1, 1, 0}}, start[3], start[4]}},
      {"a sliding ET added", [](TGeneralizedJoint& g) { g.ETList.Add(MakeET(&g, {etTV, {0, 0, 1}})); },
       {start[0], start[1], start[2], start[3], start[4], {etTV, {0, 0, 1}}}},
      {"two ETs swapped in place", [](TGeneralizedJoint& g) { g.ETList.Exchange(1, 2); },
       {start[0], start[2], start[1], start[3], start[4]}},
      {"the constant ET read as disabled",
       [](TGeneralizedJoint& g) {
         int32_t err = 0;
         g.ETList[0]->ReadParameter("enabled", "false", err);
       },
       {start[1], start[2], start[3], start[4]}},
      {"the first ET replaced by a new one",
       [](TGeneralizedJoint& g) {
         // Deleting and inserting leaves the list as long as before, so the number of ETs alone
         // would not reveal this edit. The same goes for the swap above.
         g.ETList.Delete(0);
         g.ETList.Insert(0, MakeET(&g, {etTV, {0, 1, 0}}));
       },
       {{etTV, {0, 1, 0}}, start[1], start[2], start[3], start[4]}},
  };
  for (const TEdit& e : edits) {
    TJoint* j = ChainJoint(3, start);
    // This evaluation before the edit is essential: without it the edited chain would be the first
    // one walked, and nothing resolved earlier could be reused by mistake.
    Kinematics(*j, {0.4, 0.7, -0.3}, {0.1, 0.2, 0.3}, {0, 0, 0});
    ExpectFrame(*j, ChainReference(start, {0.4, 0.7, -0.3}, false), 1e-12, std::string("before: ") + e.What);
    e.Apply(*j->GeneralizedData());
    std::vector<double> q, qd, qdd;
    // The number of coordinates follows the edited chain: disabling the sliding ET leaves two and
    // adding one makes four. The values only need to differ: q runs 0.25, 0.5, 0.75 and qd runs
    // -0.5, -0.2, 0.1.
    for (const TStep& s : e.Expected)
      if (s.Kind == etTV || s.Kind == etRV) {
        q.push_back(0.25 * double(q.size() + 1));
        qd.push_back(-0.5 + 0.3 * double(qd.size()));
        qdd.push_back(0.2);
      }
    auto path = [&](double tau) {
      std::vector<double> x(q.size());
      for (size_t i = 0; i < q.size(); ++i) x[i] = q[i] + qd[i] * tau + 0.5 * qdd[i] * tau * tau;
      return ChainReference(e.Expected, x, false);
    };
    Kinematics(*j, q, qd, qdd);
    ExpectFrame(*j, path(0), 1e-12, e.What);
    ExpectRates(*j, CentralDifferences(path, 1e-4), 1e-5, e.What);
  }
}

TEST_F(JointKinematics, SingleJointForcesAreRegisteredOnceAndUpdated) {
  TJoint* j = ChainJoint(3, {{etTC, {1, 0, 0}}, {etRV, {0, 0, 1}}, {etTV, {1, 0, 0}}});
  TGeneralizedJoint* g = j->GeneralizedData();
  // The index counts coordinates and not list positions: 0 is the rotation and 1 the translation,
  // although the constant translation comes first in the list.
  ASSERT_TRUE(g->SetJointForceExpression(0, "1"));
  ASSERT_TRUE(g->SetJointForceExpression(1, "2"));
  // A quarter turn carries the slide's x axis onto y, hence the expected (0, 1, 0). The slide of
  // 0.5 must not show in r12, which stays at (1, 0, 0).
  Kinematics(*j, {M_PI / 2, 0.5}, {0, 0}, {0, 0});
  ASSERT_NE(j->SingleJointForceList, nullptr);
  ASSERT_EQ(j->SingleJointForceList->Count(), 2);
  TSingleJointForce* rot = (*j->SingleJointForceList)[0];
  TSingleJointForce* tr = (*j->SingleJointForceList)[1];
  EXPECT_EQ(rot->eType, etRV);
  EXPECT_EQ(tr->lCoorIndex, 1);
  EXPECT_LT((ToEigen(rot->E) - Vector3d(0, 0, 1)).norm(), 1e-12);
  EXPECT_LT((ToEigen(tr->E) - Vector3d(0, 1, 0)).norm(), 1e-12) << "the turned axis";
  EXPECT_LT((ToEigen(tr->r12) - Vector3d(1, 0, 0)).norm(), 1e-12) << "before the translation";
  // The records fetched above are read again after this pass, so they must be updated in place
  // rather than replaced. With the turn at 0 the axis returns to x.
  Kinematics(*j, {0, 0.5}, {0, 0}, {0, 0});
  EXPECT_EQ(j->SingleJointForceList->Count(), 2) << "later passes update the records";
  EXPECT_LT((ToEigen(tr->E) - Vector3d(1, 0, 0)).norm(), 1e-12);
}

TEST_F(JointKinematics, FictitiousKinematicsAgreeWithDifferencesOfPositions) {
  std::mt19937 rng(9);
  std::uniform_real_distribution<double> u(-1, 1);
  const Vector3d p1(0.3, -0.2, 0.1), p2(-0.4, 0.5, 0.2);
  // The three patterns leave three, one and no free translations, so with the four Euler
  // parameters the arrays hold 7, 5 and 4 entries.
  for (const std::array<bool, 3> enabled : {std::array<bool, 3>{true, true, true}, {false, true, false}, {false, false, false}}) {
    TJoint* j = NewJoint(jtFictitious);
    auto* f = dynamic_cast<TFictJoint*>(j->JointData());
    for (int c = 1; c <= 3; ++c) {
      f->SetAttachmentPoint(1, c, std::to_string(p1[c - 1]));
      f->SetAttachmentPoint(2, c, std::to_string(p2[c - 1]));
    }
    f->Refresh();
    f->TranslationsEnabled = enabled;
    const int nt = f->FreeTranslationCount();
    for (int trial = 0; trial < 6; ++trial) {
      Eigen::Vector4d e0(u(rng), u(rng), u(rng), u(rng)), de(u(rng), u(rng), u(rng), u(rng)),
          dde(u(rng), u(rng), u(rng), u(rng));
      // The path starts from a unit vector, and params normalizes at every tau. The de and dde
      // drawn above are thus not the rates of the parameters, which is why these are differenced
      // from params itself.
      e0.normalize();
      Vector3d c0(u(rng), u(rng), u(rng)), dc(u(rng), u(rng), u(rng)), ddc(u(rng), u(rng), u(rng));
      for (int c = 0; c < 3; ++c)
        if (!enabled[size_t(c)]) c0[c] = dc[c] = ddc[c] = 0;
      // Unit Euler parameters along the path; their rates by five-point
      // differences.
      auto params = [&](double tau) { return Eigen::Vector4d(e0 + de * tau + 0.5 * dde * tau * tau).normalized(); };
      const double H = 1e-3;
      // The error of these formulas falls with the fourth power of H, so the inputs are far more
      // exact than the 1e-5 allowed when the results are compared.
      const Eigen::Vector4d ed = (params(-2 * H) - 8 * params(-H) + 8 * params(H) - params(2 * H)) / (12 * H);
      const Eigen::Vector4d edd =
          (-params(-2 * H) + 16 * params(-H) - 30 * params(0) + 16 * params(H) - params(2 * H)) / (12 * H * H);
      auto path = [&](double tau) {
        const Eigen::Vector4d e = params(tau);
        TFrame fr;
        // Eigen's constructor takes the scalar part first, so e[0] is the cosine part and e[1] to
        // e[3] the axis part.
        fr.A = Eigen::Quaterniond(e[0], e[1], e[2], e[3]).toRotationMatrix();
        fr.r = p1 + c0 + dc * tau + 0.5 * ddc * tau * tau - fr.A * p2;
        return fr;
      };
      std::vector<double> q, qd, qdd;
      // The enabled translations come first and the four Euler parameters after them. A disabled
      // translation takes no slot, so the parameters move up.
      for (int c = 0; c < 3; ++c)
        if (enabled[size_t(c)]) {
          q.push_back(c0[c]);
          qd.push_back(dc[c]);
          qdd.push_back(ddc[c]);
        }
      const Eigen::Vector4d ez = params(0);
      for (int i = 0; i < 4; ++i) {
        q.push_back(ez[i]);
        qd.push_back(ed[i]);
        qdd.push_back(edd[i]);
      }
      // Kinematics hands over pointers without lengths, so a wrong count would make the joint read
      // past the arrays. ASSERT stops the test before that.
      ASSERT_EQ(int(q.size()), f->CoordNumber());
      Kinematics(*j, q, qd, qdd);
      const std::string what = "free " + std::to_string(nt) + " trial " + std::to_string(trial);
      ExpectFrame(*j, path(0), 1e-12, what);
      ExpectRates(*j, CentralDifferences(path, 1e-4), 1e-5, what);
      // The columns of the free translations come first in the joint matrix and have a length of
      // exactly 1, so they are compared without a tolerance.
      for (int i = 0; i < nt; ++i) EXPECT_EQ(ToEigen(j->SLocalJointMatrix[size_t(i)].t).norm(), 1) << what;
    }
  }
  // Identity parameters and no rates: p1 + c - p2.
  TJoint* j = NewJoint(jtFictitious);
  auto* f = dynamic_cast<TFictJoint*>(j->JointData());
  f->SetAttachmentPoint(1, 1, "1");
  f->SetAttachmentPoint(2, 3, "2");
  f->Refresh();
  // Three translations and then the parameters (1, 0, 0, 0), which mean no rotation. The origin is
  // (1, 0, 0) + (0.5, 0, 0) - (0, 0, 2) = (1.5, 0, -2).
  Kinematics(*j, {0.5, 0, 0, 1, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0});
  ExpectFrame(*j, {Matrix3d::Identity(), Vector3d(1.5, 0, -2)}, 1e-15, "identity");
}

TEST_F(JointKinematics, RemovableCutJointsKeepTheirFields) {
  // A free six-degree-of-freedom joint without force laws may be removed
  // once cut.
  TJoint* j = NewJoint(jtSixDof);
  ASSERT_EQ(j->NDOF(), 6);
  Kinematics(*j, {0.1, 0.2, 0.3, 0.4, 0.5, 0.6}, {1, 1, 1, 1, 1, 1}, {0, 0, 0, 0, 0, 0});
  // Copied by value, so that the second evaluation can be compared with the results of the first.
  const TVector3 r = j->R12(), om = j->om12;
  // Makes sure the first evaluation produced something, as otherwise the equality below could hold
  // for fields that were never filled.
  EXPECT_GT(ToEigen(r).norm(), 0.1);
  j->SetCutJoint(true);
  ASSERT_TRUE(j->CanRemoveJoint());
  // Other coordinates and rates are passed on purpose: any recalculation would change the fields,
  // so exact equality shows that they were left alone.
  Kinematics(*j, {1, 2, 3, 4, 5, 6}, {2, 2, 2, 2, 2, 2}, {0, 0, 0, 0, 0, 0});
  EXPECT_EQ(ToEigen(j->R12()), ToEigen(r));
  EXPECT_EQ(ToEigen(j->om12), ToEigen(om));
  // This joint is cut before any evaluation, so its origin must still be zero after the call.
  TJoint* f = NewJoint(jtFictitious);
  f->SetCutJoint(true);
  ASSERT_TRUE(f->CanRemoveJoint());
  f->CalcRelativePosition(false, false);
  EXPECT_LT(ToEigen(f->R12()).norm(), 1e-15);
}

TEST_F(JointKinematics, FramesOfSingleTransformations) {
  TJoint* j = ChainJoint(3, {{etTC, {1, 0, 0}}, {etRC, {0, 0, 1}, 90}, {etRV, {1, 0, 0}, 30}, {etTV, {0, 1, 0}, 2}});
  TVector3 r;
  TMatrix3 A01;
  // The index is a list position, and the frame includes that ET: position 1 covers the constant
  // translation and the 90 degree turn, but not the variable ones.
  j->GetETPosition(1, r, A01);
  const Matrix3d Rz = Eigen::AngleAxisd(M_PI / 2, Vector3d::UnitZ()).toRotationMatrix();
  EXPECT_LT((ToEigen(A01) - Rz).norm(), 1e-12);
  EXPECT_LT((ToEigen(r) - Vector3d(1, 0, 0)).norm(), 1e-12);
  EXPECT_LT((ToEigen(j->CalcA12PartialMatrix()) - Rz).norm(), 1e-12) << "before the first variable ET";
  const Matrix3d full = Rz * Eigen::AngleAxisd(M_PI / 6, Vector3d::UnitX()).toRotationMatrix();
  EXPECT_LT((ToEigen(j->A12()) - full).norm(), 1e-12) << "the fields of the full chain are left";
  // Evaluating part of a chain must leave no ET switched off, or later evaluations would miss
  // steps.
  for (TET* et : j->GeneralizedData()->ETList) EXPECT_TRUE(et->Enabled());
  TVector3 vec, point;
  TMatrix3 frame;
  // Here the index counts coordinates: 1 is the translation, at list position 3. The point is
  // expected at (1, 0, 0), so the stored slide of 2 is not part of it.
  j->CalcCoordinateVectorPoint(1, vec, point, frame, false);
  const Matrix3d Rx = Rz * Eigen::AngleAxisd(M_PI / 6, Vector3d::UnitX()).toRotationMatrix();
  EXPECT_LT((ToEigen(vec) - Rx * Vector3d::UnitY()).norm(), 1e-12) << "the turned axis of the translation";
  EXPECT_LT((ToEigen(point) - Vector3d(1, 0, 0)).norm(), 1e-12);
  EXPECT_LT((ToEigen(frame) * Vector3d::UnitZ() - Rx * Vector3d::UnitY()).norm(), 1e-12)
      << "the frame's z axis is the coordinate's axis";
}

// Every enabled ET of a joint's own chain as a reference step; the driven
// ones get their value from Driven (by list position), the others in order
// from the coordinates.
TFrame OwnChainReference(TGeneralizedJoint& G, const std::vector<double>& Coords,
                         const std::function<double(TET*)>& Driven, bool OneDof) {
  TFrame f;
  size_t k = 0;
  const int n = G.ETList.Count();
  for (int i = 0; i < n; ++i) {
    TET* et = G.ETList[i];
    // Skipped before k can advance, so a disabled ET consumes no coordinate and the others keep
    // their places.
    if (!et->Enabled()) continue;
    const TVector3 ax = et->Axis();
    // An ET without an axis yields a zero vector instead of a division by zero length. etTC does
    // not use e at all.
    const Vector3d e = ToEigen(ax).norm() > 0 ? Vector3d(ToEigen(ax).normalized()) : Vector3d::Zero();
    switch (et->ETType()) {
      case etTC:
        // The test is on the list position, so the sign flips only if the very last ET of the list
        // is an enabled etTC.
        f.r += (OneDof && i == n - 1 ? -1.0 : 1.0) * (f.A * ToEigen(et->Tc()->NumVector));
        break;
      case etTV: f.r += f.A * e * Coords[k++]; break;
      // Driven steps leave k alone, so the coordinates around them stay in step with the joint's
      // arrays.
      case etTT: f.r += f.A * e * Driven(et); break;
      case etRV: f.A = f.A * Eigen::AngleAxisd(Coords[k++], e).toRotationMatrix(); break;
      case etRT: f.A = f.A * Eigen::AngleAxisd(Driven(et), e).toRotationMatrix(); break;
      // Coord is stored in degrees and converted here, whereas Driven and Coords already supply
      // radians.
      case etRC: f.A = f.A * Eigen::AngleAxisd(et->Coord() * M_PI / 180, e).toRotationMatrix(); break;
      default: break;
    }
  }
  return f;
}

// The joints as they are built: a six-degree-of-freedom joint, a real
// rotational and translational joint with skew directions, offset and
// twist, and a general chain with driven coordinates.
TEST_F(JointKinematics, BuiltJointsAgreeWithDifferencesOfPositions) {
  double time = 0;
  double* saved = ModelTimeCell;
  // The time functions read the model time through this pointer. Aiming it at a local lets each
  // trial choose its time, and the old pointer is put back at the end because the local dies with
  // the test.
  ModelTimeCell = &time;
  std::mt19937 rng(21);
  std::uniform_real_distribution<double> u(-1.2, 1.2);
  std::vector<TJoint*> joints;
  // The order of this list matters: entries 1 and 2, the rotational and the translational joint,
  // are picked by index at the end of the test.
  joints.push_back(NewJoint(jtSixDof));
  for (int kind : {jtRotational, jtTranslational}) {
    TJoint* j = NewJoint(kind);
    j->SetAttachmentPoint(1, 1, "0.3");
    j->SetAttachmentPoint(1, 3, "-0.2");
    j->SetAttachmentPoint(2, 2, "0.4");
    auto* g = j->GeneralizedData();
    auto* d = dynamic_cast<T2VectorJoint*>(g);
    ASSERT_NE(d, nullptr);
    // The two directions are neither unit vectors nor parallel, so the joint needs a constant turn
    // of its own to bring one onto the other. They are set before JointModification is called.
    d->JointVectors = {TVector3(0.3, -0.5, 0.8), TVector3(-0.6, 0.2, 0.1)};
    g->JointModification();
    joints.push_back(j);
  }
  {
    TJoint* j = ChainJoint(3, GeneralChain);
    TGeneralizedJoint* g = j->GeneralizedData();
    TET* tt = MakeET(g, {etTT, {0.2, 0.7, -0.1}});
    tt->TtRt()->SetNewSOfT("0.3*t*t+0.1*t");
    // The driven slide goes between the first turn and the first slide. With it in place, position
    // 5 below is just before the second variable turn, so both driven steps lie among the
    // coordinates.
    g->ETList.Insert(2, tt);
    TET* rt = MakeET(g, {etRT, {1, -1, 0.5}});
    rt->TtRt()->SetNewSOfT("0.5*sin(t)");
    g->ETList.Insert(5, rt);
    joints.push_back(j);
  }
  for (TJoint* j : joints) {
    TGeneralizedJoint* g = j->GeneralizedData();
    const bool oneDof = j->ElementType() <= 1;
    const size_t n = size_t(j->NDOF());
    ASSERT_GT(n, 0u);
    for (int trial = 0; trial < 5; ++trial) {
      // The times run from 0.2 to 1.4, where both driven formulas have nonzero rates. At 0.2 the
      // slide is 0.032, its rate 0.22 and its second derivative 0.6.
      const double t0 = 0.2 + 0.3 * trial;
      std::vector<double> q(n), qd(n), qdd(n);
      for (size_t i = 0; i < n; ++i) {
        q[i] = u(rng);
        qd[i] = u(rng);
        qdd[i] = u(rng);
      }
      auto path = [&](double tau) {
        std::vector<double> x(n);
        for (size_t i = 0; i < n; ++i) x[i] = q[i] + qd[i] * tau + 0.5 * qdd[i] * tau * tau;
        // The driven values move along the path together with the coordinates, so the differences
        // also contain their time derivatives.
        const double t = t0 + tau;
        auto driven = [&](TET* et) {
          // The driven formulas above as closed forms of t.
          return et->ETType() == etTT ? 0.3 * t * t + 0.1 * t : 0.5 * std::sin(t);
        };
        return OwnChainReference(*g, x, driven, oneDof);
      };
      // Must be set before the evaluation, as the joint reads its time through the cell. The
      // reference uses t0 directly and never touches it.
      time = t0;
      Kinematics(*j, q, qd, qdd);
      const std::string what = "kind " + std::to_string(j->ElementType()) + " trial " + std::to_string(trial);
      ExpectFrame(*j, path(0), 1e-12, what);
      ExpectRates(*j, CentralDifferences(path, 1e-4), 1e-5, what);
    }
  }
  // The real one-degree-of-freedom joints bring e2 onto e1.
  for (TJoint* j : {joints[1], joints[2]}) {
    auto* d = dynamic_cast<T2VectorJoint*>(j->GeneralizedData());
    const Vector3d e1 = ToEigen(d->JointVectors[0]).normalized(), e2 = ToEigen(d->JointVectors[1]).normalized();
    Kinematics(*j, {0.3}, {0}, {0});
    // Turning about the common direction or sliding along it does not disturb the alignment, so
    // this must hold for the nonzero coordinate 0.3 too.
    EXPECT_LT((ToEigen(j->A12()) * e2 - e1).norm(), 1e-12) << j->ElementType();
  }
  ModelTimeCell = saved;
}
}  // namespace
