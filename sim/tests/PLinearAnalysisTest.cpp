// The linear-analysis services of the element-wise model on a chain of two
// masses with springs and dampers: the mass matrix about the global origin,
// the damping and stiffness matrices against the closed forms, the unit
// excitation, and the settings after a service whose element fails.

#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/LocalisedStrings.h"
#include "base/ProcessIndicator.h"
#include "numerics/LinMatr.h"
#include "sim/core/MainObject.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/forcelaws/ScalarLaws.h"
#include "sim/parallel/PBody.h"
#include "sim/parallel/PForce.h"
#include "sim/parallel/PZQObject.h"
#include "sim/tests/ModelRunFixtures.h"

using namespace zq;
using namespace zq::sim;
namespace fs = std::filesystem;
using numerics::TMatrixProfiled;
using numerics::TVector3;

namespace {

// Base - spring 1 - A (mass 1 at x = 1) - spring 2 - B (mass 2 at x = 2),
// both springs at their free length: k1 = 100, d1 = 1, k2 = 50, d2 = 2; the
// bodies free in all six directions and no gravity.
const char* const Chain = R"(with main; version=90 ;
  type=mbs;  autogravity=false;  symbolic = false; size=1; scene=0; 
  objectidentifier=ZQObject;
with egravity; gravityx=0; gravityy=0; gravityz=0; 
with body1; name="A"; ppjoint=0; 
  m=1; ixx=0.1; ixy=; ixz=; iyy=0.2; iyz=; izz=0.3; rcx=; rcy=; rcz=; 
with body1; name="B"; ppjoint=0; 
  m=2; ixx=0.4; ixy=; ixz=; iyy=0.5; iyz=; izz=0.6; rcx=; rcy=; rcz=; 
with joint1; name="FA"; type=6dof; bd1="Base0"; bd2="A"; 
  with jnt6dof; 
  position=0;
  x0=1; 
  y0=0; 
  z0=0; 
  angle10=0; 
  angle20=0; 
  angle30=0; 
with joint1; name="FB"; type=6dof; bd1="Base0"; bd2="B"; 
  with jnt6dof; 
  position=0;
  x0=2; 
  y0=0; 
  z0=0; 
  angle10=0; 
  angle20=0; 
  angle30=0; 
with bfrc; name="S1"; bd1="Base0"; bd2="A"; 
    ro1x=; ro1y=; ro1z=; ro2x=; ro2y=; ro2z=; 
with scalarforce; name="S1"; type=linear;
  f0=0; k=100; l0=1; d=1; q=0; w=0; a=0; 
with bfrc; name="S2"; bd1="A"; bd2="B"; 
    ro1x=; ro1y=; ro1z=; ro2x=; ro2y=; ro2z=; 
with scalarforce; name="S2"; type=linear;
  f0=0; k=50; l0=1; d=2; q=0; w=0; a=0; 
with end;
)";

Eigen::Matrix3d Skew(const Eigen::Vector3d& v) {
  Eigen::Matrix3d s;
  s << 0, -v.z(), v.y(), v.z(), 0, -v.x(), -v.y(), v.x(), 0;
  return s;
}

// The mass matrix of the two bodies in the increments of the point at the
// global origin and the small rotation about the global axes.
Eigen::MatrixXd ChainMass() {
  Eigen::MatrixXd M = Eigen::MatrixXd::Zero(12, 12);
  const double m[2] = {1, 2};
  const Eigen::Vector3d J[2] = {{0.1, 0.2, 0.3}, {0.4, 0.5, 0.6}};
  for (int b = 0; b < 2; ++b) {
    const Eigen::Vector3d r(b + 1.0, 0, 0);
    const int k = 6 * b;
    M.block<3, 3>(k, k) = m[b] * Eigen::Matrix3d::Identity();
    M.block<3, 3>(k + 3, k) = m[b] * Skew(r);
    M.block<3, 3>(k, k + 3) = (m[b] * Skew(r)).transpose();
    M.block<3, 3>(k + 3, k + 3) =
        Eigen::Matrix3d(J[b].asDiagonal()) + m[b] * (r.squaredNorm() * Eigen::Matrix3d::Identity() - r * r.transpose());
  }
  return M;
}

// The x rows and columns of the two bodies: k1 + k2, -k2; -k2, k2.
Eigen::MatrixXd ChainLine(double c1, double c2) {
  Eigen::MatrixXd K = Eigen::MatrixXd::Zero(12, 12);
  K(0, 0) = c1 + c2;
  K(0, 6) = K(6, 0) = -c2;
  K(6, 6) = c2;
  return K;
}

Eigen::MatrixXd Dense(const TMatrixProfiled& A) {
  Eigen::MatrixXd r(A.Size, A.Size);
  for (int i = 1; i <= A.Size; ++i)
    for (int j = 1; j <= A.Size; ++j) r(i - 1, j - 1) = A.Matrix[i][j];
  return r;
}

// A force element that fails in its force pass once armed.
class TFailingForce : public TPForce {
 public:
  explicit TFailingForce(TPZQObject* o) : TPForce(nullptr, o) {}
  void ComputeForces() override {
    if (Armed) throw std::runtime_error("force failed");
  }
  bool Armed = false;
};

class PLinearAnalysis : public fixtures::LibraryModelRunFixture {
 protected:
  PLinearAnalysis() : LibraryModelRunFixture("zq-plinear", "Model", {}) {}
  void SetUp() override {
    LibraryModelRunFixture::SetUp();
    ASSERT_TRUE(Open(ModelDir("chain", Chain, false))) << Shown();
    MainObject->CreateParallelModel();
    Model = MainObject->ParallelModel();
    ASSERT_NE(Model, nullptr);
    ASSERT_EQ(Model->PBodyList.size(), 2u);
    Model->LACoordinateStep = 1e-7;
  }
  TPZQObject* Model = nullptr;
};

TEST_F(PLinearAnalysis, MassDampingAndStiffnessOfTheChainAreTheClosedForms) {
  std::unique_ptr<TMatrixProfiled> M, D, C, Cc;
  base::TProcessIndicator progress;
  ASSERT_TRUE(Model->LinearizeEquations(M, D, C, Cc, &progress, true, true, true));
  ASSERT_TRUE(M && D && C && Cc);
  ASSERT_EQ(M->Size, 12);
  const Eigen::MatrixXd m = ChainMass(), d = ChainLine(1, 2), k = ChainLine(100, 50);
  EXPECT_LE((Dense(*M) - m).norm(), 1e-12 * m.norm()) << Dense(*M);
  EXPECT_LE((Dense(*D) - d).norm(), 1e-5 * d.norm()) << Dense(*D);
  EXPECT_LE((Dense(*C) - k).norm(), 1e-5 * k.norm()) << Dense(*C);
  EXPECT_LE((Dense(*Cc) - k).norm(), 1e-5 * k.norm()) << Dense(*Cc);
  // The progress window named the work and ended its last matrix at 0.
  EXPECT_EQ(progress.ProcessText(), base::LocalisedStrings(1972));
  EXPECT_EQ(progress.SubProcess(), base::LocalisedStrings(1974));
  EXPECT_EQ(progress.Position(), 0);
  EXPECT_EQ(LinearizationMode, 0);
}

// Without a matrix asked for only the mass is filled; the mass-matrix
// service writes the lower part of each body's block and nothing between
// the bodies.
TEST_F(PLinearAnalysis, WithoutDerivativesOnlyTheMassIsFilled) {
  std::unique_ptr<TMatrixProfiled> M, D, C, Cc;
  ASSERT_TRUE(Model->LinearizeEquations(M, D, C, Cc, nullptr, false, false, false));
  EXPECT_EQ(Dense(*D).norm(), 0);
  EXPECT_EQ(Dense(*C).norm(), 0);
  EXPECT_EQ(Dense(*Cc).norm(), 0);
  std::vector<double> block(12 * 12, 7.0);
  std::vector<numerics::VectRPtr> rows;
  for (int i = 0; i < 12; ++i) rows.push_back(numerics::VectRPtr(block.data() + 12 * i));
  Model->GetMassMatrix(numerics::MatrRPtr(rows.data()));
  const Eigen::MatrixXd m = ChainMass();
  for (int i = 0; i < 12; ++i)
    for (int j = 0; j < 12; ++j) {
      const bool own = i / 6 == j / 6 && j <= i;
      EXPECT_EQ(block[size_t(12 * i + j)], own ? m(i, j) : 7.0) << i << "," << j;
    }
  EXPECT_EQ(PSystemMatrix, numerics::MatrRPtr());
}

// A unit force along e at a point of B: its six entries are the force and
// its moment about the global origin; a torque leaves the force entries.
TEST_F(PLinearAnalysis, TheExcitationVectorIsTheLoadOfAUnitForceOrTorque) {
  struct TExcitation {
    TVector3 Point;
    int IndexPoint = 5;
    TSimCustomBody* fSimBody = nullptr;
    bool IsForce = true;
  };
  auto* B = dynamic_cast<TPBody*>(Model->PBodyList[1]);
  ASSERT_NE(B, nullptr);
  Model->SetCoordStartIndex();
  for (bool force : {true, false}) {
    SCOPED_TRACE(force);
    TExcitation x{TVector3(0, 0.5, 0), 5, B->SimBody, force};
    std::vector<double> Q(12, 3.0);
    Model->GetExcitationVector(x, TVector3(0, 0, 2), Q.data());
    EXPECT_EQ(x.IndexPoint, -1);
    // The point (2, 0.5, 0); the unit z force's moment (0.5, -2, 0).
    const std::vector<double> want = force ? std::vector<double>{0, 0, 1, 0.5, -2, 0} : std::vector<double>{3, 3, 3, 0, 0, 1};
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(Q[size_t(i)], 3.0);
      EXPECT_NEAR(Q[size_t(6 + i)], want[size_t(i)], 1e-15) << i;
    }
  }
}

// A service whose element fails passes the failure on with the solution
// method, the Jacobian switch, LinearizationMode, the tree's weights and
// flags and the coordinates as they were.
TEST_F(PLinearAnalysis, AFailedServiceRestoresTheSettings) {
  TFailingForce failing(Model);
  Model->PForceList.push_back(&failing);
  PSolutionMethod = psmCGM;
  Model->SimulationStarts();
  struct TCase {
    const char* Name;
    uint8_t Mode;
    bool D, C, Cc;
  } cases[] = {{"velocities", 0, true, false, false},
               {"coordinates", 3, false, true, false},
               {"mode 1", 0, false, false, true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    PSolutionMethod = psmCGM;
    UseJacobians = true;
    LinearizationMode = c.Mode;
    TTreeInfo& T = *Model->pTreeInfo;
    T.Set_GAlpha(0.25);
    T.Set_GAlpha2(0.0625);
    T.KeepDecomposition = true;
    std::vector<double> before;
    Model->StorePositions(before);
    failing.Armed = true;
    std::unique_ptr<TMatrixProfiled> M, D, C, Cc;
    EXPECT_THROW(Model->LinearizeEquations(M, D, C, Cc, nullptr, c.D, c.C, c.Cc), std::runtime_error);
    failing.Armed = false;
    EXPECT_EQ(PSolutionMethod, psmCGM);
    EXPECT_TRUE(UseJacobians);
    EXPECT_EQ(LinearizationMode, c.Mode);
    EXPECT_EQ(T._GAlpha(), 0.25);
    EXPECT_EQ(T._GAlpha2(), 0.0625);
    EXPECT_FALSE(T.KeepDecomposition);
    EXPECT_FALSE(Model->Linearization);
    EXPECT_FALSE(MainObject->GetMOPredictorMode());
    EXPECT_EQ(PSystemMatrix, numerics::MatrRPtr());
    std::vector<double> after;
    Model->StorePositions(after);
    EXPECT_EQ(after, before);
  }
  LinearizationMode = 0;
  Model->PForceList.pop_back();
  PSolutionMethod = psmCGM;
}

TEST_F(PLinearAnalysis, PositionsAreStoredInListOrderAndRestored) {
  Model->SimulationStarts();
  std::vector<double> a;
  Model->StorePositions(a);
  ASSERT_EQ(a.size(), 14u);
  EXPECT_EQ(a[0], 1.0);
  EXPECT_EQ(a[7], 2.0);
  std::vector<double> moved = a;
  moved[7] = 5;
  Model->ReStorePositions(moved);
  EXPECT_EQ(Model->PBodyList[1]->X[0], 5.0);
  // A short array changes nothing.
  Model->ReStorePositions(std::vector<double>(3, 0.0));
  EXPECT_EQ(Model->PBodyList[1]->X[0], 5.0);
}

// A mode places the bodies at its phase, scaled, from the accepted state;
// a vibration state moves them and computes the forces there.
TEST_F(PLinearAnalysis, ModesPlaceTheBodiesAndVibrationStatesLoadThem) {
  Model->SimulationStarts();
  Model->SetCoordStartIndex();
  auto* B = dynamic_cast<TPBody*>(Model->PBodyList[1]);
  ASSERT_NE(B, nullptr);
  std::vector<double> mode(12, 0.0), im(12, 0.0);
  mode[6] = 1;  // B along x
  im[7] = 2;    // B along y, a quarter period later
  Model->ComputePositionForAnimation(mode.data(), nullptr, M_PI / 2, 0.1);
  EXPECT_NEAR(B->SimBody->Ri0[1], 2.1, 1e-12);
  Model->ComputePositionForAnimation(mode.data(), im.data(), M_PI / 2, 0.1);
  EXPECT_NEAR(B->SimBody->Ri0[1], 2, 1e-12);
  EXPECT_NEAR(B->SimBody->Ri0[2], 0.2, 1e-12);
  // B moved 0.1 along x stretches the second spring: 5 back on B.
  std::vector<double> dx(12, 0.0);
  dx[6] = 0.1;
  Model->ComputeForVibration(dx.data(), nullptr, nullptr);
  EXPECT_NEAR(B->X[0], 2.1, 1e-12);
  auto* S2 = dynamic_cast<TPBFrc*>(Model->PForceList.back());
  ASSERT_NE(S2, nullptr);
  EXPECT_NEAR(S2->Force2[1], -5, 1e-9);
  Model->SimulationEnd();
}

}  // namespace
