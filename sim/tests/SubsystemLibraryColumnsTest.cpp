// A subsystem's joint columns taken from its equations library, the joints'
// diagonal Jacobian terms and the differential laws' Jacobians added to the
// tree's iteration matrix.

#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <Eigen/Geometry>
#include <vector>

#include "numerics/DyxSt.h"
#include "numerics/RowMatrices.h"
#include "sim/core/MainObject.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/forcelaws/ScalarLaws.h"

using namespace zq;
using namespace zq::sim;
using Eigen::Matrix3d;
using Eigen::Vector3d;
using numerics::TVector3;

namespace {

// The library's columns: column k of joint n is t = (n, k, 1), r = (k, -n, 2)
// (seven columns of six in the block).
struct TAsked {
  std::vector<int> Joints;
  const double* X = nullptr;
  bool WithVelocities = false;
};
TAsked Asked;

Vector3d ColumnT(int n, int k) { return Vector3d(n, k, 1); }
Vector3d ColumnR(int n, int k) { return Vector3d(k, -n, 2); }

void SMatrCalc(TMatrix6x6_* S, numerics::VectRPtr x, numerics::VectRPtr v, int32_t n, int32_t) {
  Asked.Joints.push_back(n);
  Asked.X = x.data();
  Asked.WithVelocities = v.data() != nullptr;
  for (int k = 0; k < 7; ++k) {
    const Vector3d t = ColumnT(n, k), r = ColumnR(n, k);
    for (int i = 0; i < 3; ++i) {
      S->_[6 * k + i] = t[i];
      S->_[6 * k + 3 + i] = r[i];
    }
  }
}

Vector3d E(const TVector3& v) { return Vector3d(v[1], v[2], v[3]); }

// A tree joint with two freedoms (coordinates 1, 2, library joint 1 + 3)
// and a cut joint with one (coordinate 3, library joint 2).
struct TLibrarySubsystem {
  TLibrarySubsystem() {
    InitMainObjectUnit();
    ss.ssIndex = 1;
    ss.SetTreeCounts(2, 2, 2, 3);
    ss.SetNumericEquations(false);
    ss.ssAllProc.DoSij = SMatrCalc;
    auto* tree = new TSimJoint();
    tree->fsNDOF = 2;
    tree->sCoorIndex = 0;
    tree->OfsetIndex = 3;
    auto* cut = new TSimJoint();
    cut->fsNDOF = 1;
    cut->sCoorIndex = 2;
    cut->sJointCut = true;
    ss.SimJointList.Add(tree);
    ss.SimJointList.Add(cut);
    ss.xss[1] = numerics::VectRPtr(X);
    ss.IntegrSet.pred_[1] = numerics::VectRPtr(XPred);
    SimSubsystems = {nullptr, &ss};
    Asked = {};
  }
  ~TLibrarySubsystem() {
    ss.xss[1] = numerics::VectRPtr();
    ss.IntegrSet.pred_[1] = numerics::VectRPtr();
    FreeMainObjectUnit();
  }
  double X[3] = {0, 0, 0}, XPred[3] = {0, 0, 0};
  TSimSubsystem ss;
};

// Generation methods 0 and 2 take the library's columns, turned by the
// base orientation Q and, for tree joints only, moved to the global origin
// by the base position p (t + p x r); methods 1 and 3 and numeric
// equations leave the columns alone.
TEST(SubsystemLibraryColumns, JointColumnsFromTheLibrary) {
  const Matrix3d Q = Eigen::AngleAxisd(0.8, Vector3d(1, -2, 0.5).normalized()).toRotationMatrix();
  const Vector3d p(0.5, 2, -1);
  for (int method : {0, 2})
    for (bool placed : {false, true})
      for (bool predict : {true, false}) {
        TLibrarySubsystem L;
        L.ss.lGenerationMethod = method;
        L.ss.OrientationPresented = L.ss.PositionPresented = placed;
        for (int i = 1; i <= 3; ++i)
          for (int j = 1; j <= 3; ++j) L.ss.ssOrientation._[i][j] = placed ? Q(i - 1, j - 1) : double(i == j);
        L.ss.ssPosition = placed ? TVector3(p[0], p[1], p[2]) : TVector3(0.0);
        L.ss.ComputeSJointMatrices(predict);
        EXPECT_EQ(Asked.Joints, (std::vector<int>{1 + 3, 2}));
        EXPECT_EQ(Asked.X, predict ? L.XPred : L.X);
        EXPECT_FALSE(Asked.WithVelocities);
        ASSERT_EQ(L.ss.SJointMatrix.size(), 3u);
        const Matrix3d Qe = placed ? Q : Matrix3d::Identity();
        const Vector3d pe = placed ? p : Vector3d::Zero();
        struct Expect {
          int entry, joint, k;
          bool cut;
        };
        for (const Expect& x : {Expect{0, 4, 0, false}, Expect{1, 4, 1, false}, Expect{2, 2, 0, true}}) {
          const Vector3d r = Qe * ColumnR(x.joint, x.k);
          const Vector3d t = Qe * ColumnT(x.joint, x.k) + (x.cut ? Vector3d::Zero() : Vector3d(pe.cross(r)));
          EXPECT_LT((E(L.ss.SJointMatrix[size_t(x.entry)].t) - t).norm(), 1e-14) << method << placed << x.entry;
          EXPECT_LT((E(L.ss.SJointMatrix[size_t(x.entry)].r) - r).norm(), 1e-14) << method << placed << x.entry;
        }
      }
  for (int method : {1, 3}) {
    TLibrarySubsystem L;
    L.ss.lGenerationMethod = method;
    L.ss.ComputeSJointMatrices(true);
    EXPECT_TRUE(Asked.Joints.empty()) << method;
  }
  TLibrarySubsystem L;
  L.ss.SetNumericEquations(true);
  L.ss.ComputeSJointMatrices(true);
  EXPECT_TRUE(Asked.Joints.empty());
}

// A differential law that records the matrix it was handed.
class TRecordingLaw : public TDiffScalarFrc {
 public:
  TRecordingLaw() : TDiffScalarFrc(nullptr) {}
  int GetRightHandODE(numerics::VectRPtr) override { return 0; }
  void compute(double, double, double, double& Value, double& dX, double& dV) override { Value = dX = dV = 0; }
  void AddJacobian(numerics::MatrRPtr M) override { Handed.push_back(M.data()); }
  std::vector<const void*> Handed;
};

// The joints' diagonal terms land on the subsystem's own rows of the tree's
// matrix (shifted by SizeShift), the cut joint's coordinate after SizeCount
// adds nothing, and every differential law adds its Jacobian to the same
// matrix.
TEST(SubsystemLibraryColumns, JointTermsAndDifferentialLawsEnterTheIterationMatrix) {
  TLibrarySubsystem L;
  L.ss.SizeShift = 2;
  L.ss.JointJacobiVector = {0.5, -1.5, 9};
  TRecordingLaw law1, law2;
  L.ss.DiffFrcList = {&law1, &law2};
  numerics::MatrRPtr M = numerics::NewRealMatrix(6, 6);
  for (int i = 1; i <= 6; ++i)
    for (int j = 1; j <= 6; ++j) M[i][j] = 0.25;
  L.ss.AddLocalForceJacobianMatrix(M, 1, 1);
  for (int i = 1; i <= 6; ++i)
    for (int j = 1; j <= 6; ++j) {
      const double added = i != j ? 0 : i == 3 ? 0.5 : i == 4 ? -1.5 : 0;
      EXPECT_EQ(M[i][j], 0.25 + added) << i << ' ' << j;
    }
  EXPECT_EQ(law1.Handed, (std::vector<const void*>{M.data()}));
  EXPECT_EQ(law2.Handed, (std::vector<const void*>{M.data()}));
  L.ss.DiffFrcList.clear();
  numerics::DisposeRealMatrix(M, 6);
}

// Moving a 6 x 6 block matrix to another reference point equals X M X^T
// with X = [E 0; -p~ E] (both points: X1 M X2^T), formed in Eigen.
TEST(SubsystemShiftBlocks, EqualTheTransformedMatrix) {
  auto tilde = [](const Vector3d& v) {
    Matrix3d t;
    t << 0, -v.z(), v.y(), v.z(), 0, -v.x(), -v.y(), v.x(), 0;
    return t;
  };
  auto X = [&](const Vector3d& p) {
    Eigen::Matrix<double, 6, 6> x = Eigen::Matrix<double, 6, 6>::Identity();
    x.block<3, 3>(3, 0) = -tilde(p);
    return x;
  };
  auto toBlocks = [](const Eigen::Matrix<double, 6, 6>& m) {
    OneBased<numerics::TMatrix3, 4> b;
    for (int k = 0; k < 4; ++k)
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) b[k + 1]._[i + 1][j + 1] = m(3 * (k / 2) + i, 3 * (k % 2) + j);
    return b;
  };
  auto fromBlocks = [](const OneBased<numerics::TMatrix3, 4>& b) {
    Eigen::Matrix<double, 6, 6> m;
    for (int k = 0; k < 4; ++k)
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m(3 * (k / 2) + i, 3 * (k % 2) + j) = b[k + 1]._[i + 1][j + 1];
    return m;
  };
  const Eigen::Matrix<double, 6, 6> G = Eigen::Matrix<double, 6, 6>::Random();
  const Eigen::Matrix<double, 6, 6> Msym = G * G.transpose() + Eigen::Matrix<double, 6, 6>::Identity();
  const Vector3d p(0.3, -1.2, 0.7), r(-0.5, 0.4, 2);
  auto b = toBlocks(Msym);
  TSimSubsystem::ShiftBlockMatrix(b, TVector3(p.x(), p.y(), p.z()));
  EXPECT_LT((fromBlocks(b) - X(p) * Msym * X(p).transpose()).norm(), 1e-12);
  const Eigen::Matrix<double, 6, 6> M = Eigen::Matrix<double, 6, 6>::Random();
  auto c = toBlocks(M);
  TSimSubsystem::ShiftBlockMatrixTwoPoints(c, TVector3(p.x(), p.y(), p.z()), TVector3(r.x(), r.y(), r.z()));
  EXPECT_LT((fromBlocks(c) - X(p) * M * X(r).transpose()).norm(), 1e-12);
}

}  // namespace
