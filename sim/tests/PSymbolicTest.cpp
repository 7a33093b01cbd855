// The elements that keep a subsystem's vectors: the branch elements of a
// subsystem with an equations library (the branches found from the
// subsystem's base, the joint order, the block and right-hand side from the
// library's GetParallel, the accepted state handed back to the subsystem
// after every step, a failed time function), the first-order equations, and
// the joint coordinate of a one-dimensional body.

#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <memory>
#include <vector>

#include "sim/core/MainObject.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/subsystem/SimulationServices.h"
#include "sim/core/tree/SimJoint.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/parallel/PReducedBody.h"
#include "sim/parallel/PSymbolic.h"
#include "sim/parallel/PZQObject.h"
#include "sim/tests/PElementFixtures.h"

using namespace zq;
using namespace zq::sim;

namespace {

// What the library of the test was asked, and its answers: the mass matrix
// of a branch (lower triangle) and its generalized forces.
struct TLibraryLog {
  std::vector<std::pair<int, int>> Calls;  // (branch, mode)
  int TimeStatus = 0;
};
TLibraryLog Log;

void BranchEquations(numerics::VectRPtr, numerics::VectRPtr, numerics::VectRPtr f, numerics::MatrRPtr M,
                     int32_t index, int32_t mode, int32_t) {
  Log.Calls.push_back({index, mode});
  if (mode == 1 && index == 1) {
    M[1][1] = 2;
    M[2][1] = 0.5;
    M[2][2] = 1;
  }
  if (mode == 1 && index == 2) M[1][1] = 4;
  if (mode == 2 && index == 1) {
    f[1] = 3;
    f[2] = 4;
  }
  if (mode == 2 && index == 2) f[1] = -1;
}

void TimeFunctions(numerics::VectRPtr, numerics::VectRPtr, int32_t* status) { *status = Log.TimeStatus; }

// One subsystem of three one-coordinate joints: base - 1 - 2 and base - 3,
// with the library entries of the test.
struct TBranchModel {
  // Aux: the subsystem's first-order variables, behind the coordinates.
  explicit TBranchModel(int Aux = 0) {
    Log = {};
    InitMainObjectUnit();
    SimSubsystems = {nullptr};
    auto ss = std::make_unique<TSimSubsystem>();
    ss->SetTreeCounts(3, 3, 3, 3);
    ss->ssIndex = 1;
    ss->InputModel();
    ss->SetNumericEquations(true);
    const int parents[3] = {0, 1, 0};
    for (int i = 1; i <= 3; ++i) {
      TSimJoint* j = ss->SimJointList.Get(i - 1);
      j->fsNDOF = 1;
      j->sCoorIndex = i - 1;
      j->jBody1 = parents[i - 1];
      j->jBody2 = i;
      j->jSubs = 1;
    }
    ss->CreateBodies(rbtRigidBody);
    if (Aux > 0) ss->SetNAuxVariables(Aux);
    ss->SubsInitialAllocMem();
    ss->SetNumericEquations(false);
    ss->ssAllProc.GetParallel = BranchEquations;
    ss->ssAllProc.GetTimeFunctionsP = TimeFunctions;
    SimSubsystems.push_back(ss.get());
    Subs = std::move(ss);
    SizeBodyForceTables();
    Model.pTreeInfo = &Tree;
  }
  ~TBranchModel() {
    FreeMainObjectUnit();
    SimSubsystems = {nullptr};
  }
  TPSymbolicSubsystem& Branch(int k) { return *static_cast<TPSymbolicSubsystem*>(Model.PSymbolicSubsystem[size_t(k)]); }
  std::unique_ptr<TSimSubsystem> Subs;
  TTreeInfo Tree;
  TPZQObject Model{true};
};

TEST(PSymbolicSubsystem, JointsAreKeptAscendingWithEqualOnesAfter) {
  TPZQObject owner(true);
  TPSymbolicSubsystem s(&owner);
  for (int j : {5, 2, 9, 2}) s.AddJoint(j);
  EXPECT_EQ(s.Joints, (std::vector<int>{2, 2, 5, 9}));
  // Without coordinates nothing is allocated.
  s.Init();
  EXPECT_EQ(s.CoordSize, 0);
  EXPECT_TRUE(s.X.empty());
}

TEST(PSymbolicSubsystem, EveryJointFromTheBaseStartsABranch) {
  TBranchModel m;
  m.Model.CreateSymbolicSubsystems(1);
  ASSERT_EQ(m.Model.PSymbolicSubsystem.size(), 2u);
  TPSymbolicSubsystem &a = m.Branch(0), &b = m.Branch(1);
  EXPECT_EQ(a.SelfIndex, 1);
  EXPECT_EQ(b.SelfIndex, 2);
  EXPECT_EQ(a.Joints, (std::vector<int>{0, 1}));
  EXPECT_EQ(b.Joints, (std::vector<int>{2}));
  ASSERT_EQ(a.LocalBodies.size(), 2u);
  EXPECT_EQ(a.LocalBodies[0]->bodyIndex, 1);
  EXPECT_EQ(a.LocalBodies[1]->bodyIndex, 2);
  a.Init();
  b.Init();
  EXPECT_EQ(a.Coordinates, (std::vector<int>{1, 2}));
  EXPECT_EQ(b.Coordinates, (std::vector<int>{3}));
  EXPECT_EQ(a.KinemSize, 2);
  EXPECT_TRUE(m.Model.BodyInSymbolicSubsystem(a.LocalBodies[1]));
  EXPECT_TRUE(m.Model.JointInSymbolicSubsystem(m.Subs->SimJointList.Get(2)));
  EXPECT_TRUE(a.CoordinateIn(2));
  EXPECT_FALSE(a.CoordinateIn(3));
}

// The block is the library's mass matrix and the right-hand side
// -(f - Q + M a) G2, so that the correction solves M dx = -(f - Q + M a) G2.
TEST(PSymbolicSubsystem, TheBlockAndRightHandSideComeFromTheLibrary) {
  ptest::TMethodGuard method(psmBlockDiagonal);
  TBranchModel m;
  m.Tree.Set_GAlpha2(0.01);
  m.Model.CreateSymbolicSubsystems(1);
  TPSymbolicSubsystem& a = m.Branch(0);
  a.Init();
  a.PA = {0.1, 0.2};
  m.Subs->CoordForceArray.assign(3, 0.0);
  m.Subs->CoordForceArray[0] = 1;
  a.ComputeKinematics();
  a.AddForces();
  EXPECT_EQ(Log.Calls, (std::vector<std::pair<int, int>>{{1, 0}, {1, 1}, {1, 2}}));
  Eigen::Matrix2d M;
  M << 2, 0.5, 0.5, 1;
  const Eigen::Vector2d f(3 - 1, 4), acc(0.1, 0.2);
  const Eigen::Vector2d rhs = -(f + M * acc) * 0.01;
  const Eigen::Vector2d x = M.ldlt().solve(rhs);
  EXPECT_NEAR(a.XVect[0], x(0), 1e-14);
  EXPECT_NEAR(a.XVect[1], x(1), 1e-14);
  a.DoCorrection(false);
  EXPECT_NEAR(a.DX[1], x(1), 1e-14);
}

// After every accepted step the branches hand their state to the
// subsystem: coordinates, velocities and accelerations.
TEST(PSymbolicSubsystem, TheAcceptedStateReachesTheSubsystem) {
  TBranchModel m;
  m.Model.CreateSymbolicSubsystems(1);
  for (auto* e : m.Model.PSymbolicSubsystem) e->Init();
  TPSymbolicSubsystem &a = m.Branch(0), &b = m.Branch(1);
  a.X = {0.1, 0.2};
  a.V = {1, 2};
  a.PA = {10, 20};
  b.X = {0.3};
  b.V = {3};
  b.PA = {30};
  m.Model.SingleStepEnd();
  TSimSubsystem& s = *m.Subs;
  for (int c = 1; c <= 3; ++c) {
    EXPECT_DOUBLE_EQ(s.xss[1][c], 0.1 * c) << c;
    EXPECT_EQ(s.xss[2][c], double(c)) << c;
    EXPECT_EQ(s.IntegrSet.dx[3][c], 10.0 * c) << c;
  }
}

// A force between two bodies of one branch is internal to it: the branch's
// body tables get the force on the second body and its opposite on the
// first, so they add up to nothing.
TEST(PSymbolicSubsystem, AForceBetweenTwoBodiesOfABranchLoadsBothOppositely) {
  ptest::TMethodGuard method(psmBlockDiagonal);
  TBranchModel m;
  m.Model.CreateSymbolicSubsystems(1);
  TPSymbolicSubsystem& a = m.Branch(0);
  a.Init();
  struct TPull : TPForce {
    using TPForce::TPForce;
    void ComputeForces() override {
      Force2 = numerics::TVector3(1.0, -2.0, 5.0);
      Moment2 = numerics::TVector3(0.5, 0.25, -1.0);
      NegateForBody1();
    }
  } pull(nullptr, &m.Model);
  TSimCustomBody* b1 = m.Subs->ArrayOfBody.Get(1);
  TSimCustomBody* b2 = m.Subs->ArrayOfBody.Get(2);
  pull.SimBody1 = b1;
  pull.SimBody2 = b2;
  a.CreateForceList({&pull});
  ASSERT_EQ(pull.PSubs1, &a);
  ASSERT_EQ(pull.PSubs2, &a);
  ASSERT_EQ(pull.PBody1, nullptr);
  pull.ComputeForces();
  for (auto& row : bForce) std::fill(row.begin(), row.end(), numerics::TVector3(0.0));
  a.AddForces();
  const auto& f = bForce[size_t(a.SubsIndex)];
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(f[size_t(b2->bodyIndex)]._[i], pull.Force2._[i]) << i;
    EXPECT_EQ(f[size_t(b1->bodyIndex)]._[i], -pull.Force2._[i]) << i;
  }
}

// A time function answering -2 fails the run with 1000.
TEST(PSymbolicSubsystem, AFailedTimeFunctionFailsTheRun) {
  for (int status : {0, -2}) {
    TBranchModel m;
    m.Model.CreateSymbolicSubsystems(1);
    Log.TimeStatus = status;
    SimulationErrorCode = 0;
    m.Model.DoStartStepSymbolic();
    EXPECT_EQ(SimulationErrorCode, status == -2 ? 1000 : 0);
    SimulationErrorCode = 0;
  }
}

// The first-order variables are the last entries of the subsystem's
// vectors: their values start as the element's velocities, the Newton
// correction makes the rates take the right-hand sides, and the accepted
// values go back to the subsystem.
TEST(PDiffEquations, TheVariablesAreTheLastEntriesOfTheSubsystem) {
  TBranchModel m(2);
  TSimSubsystem& s = *m.Subs;
  ASSERT_EQ(s.SizeCount(), 5);
  m.Tree.Set_GAlpha(0.1);
  m.Tree.Set_GAlpha2(0.01);
  TPDiffEquations d(&s, &m.Model);
  ASSERT_EQ(d.CoordSize, 2);
  EXPECT_EQ(d.StartIndex, 4);
  s.xss[2][4] = 5;
  s.xss[2][5] = 6;
  d.SimulationStarts();
  EXPECT_EQ(d.X, (numerics::TDoubleArray{0, 0}));
  EXPECT_EQ(d.V, (numerics::TDoubleArray{5, 6}));
  // Without laws or variables the rates are zero: the correction takes the
  // predicted rates back to zero.
  d.X2PX();
  d.PA = {1, -2};
  d.ComputeEquations();
  EXPECT_EQ(d.B, (numerics::TDoubleArray{0, 0}));
  EXPECT_NEAR(d.DX[0], -0.01, 1e-15);
  d.DoCorrection(false);
  EXPECT_NEAR(d.PA[0], 0, 1e-15);
  EXPECT_NEAR(d.PA[1], 0, 1e-15);
  EXPECT_EQ(s.IntegrSet.pred_[2][5], d.PV[1]);
  d.X = {0.5, 0.25};
  d.V = {7, 8};
  d.SingleStepEnd();
  EXPECT_EQ(s.xss[1][4], 0.5);
  EXPECT_EQ(s.xss[2][5], 8);
}

// The joint coordinate of a body sliding along x is always the second
// body's value minus the first's.
TEST(P1DBody, TheJointCoordinateIsTheSecondBodyMinusTheFirst) {
  struct TCase {
    const char* Name;
    bool Adjusted, Reverse;
    double x, v, a;
  } cases[] = {{"on the ground", false, false, 1.5 - 0.5, 2, 3},
               {"on another body", true, false, 1.5 - 4, 2 - 5, 3 - 6},
               {"first body of its joint", true, true, 4 - 1.5, 5 - 2, 6 - 3}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TBranchModel m;
    TSimRigidBody& sb = *static_cast<TSimRigidBody*>(m.Subs->ArrayOfBody.Get(1));
    sb.Ri0Body0 = numerics::TVector3(0.5, 0, 0);
    TP1DBody body(&sb, &m.Model), other(static_cast<TSimRigidBody*>(m.Subs->ArrayOfBody.Get(2)), &m.Model);
    other.X = {4};
    other.V = {5};
    other.PA = {6};
    body.X = {1.5};
    body.V = {2};
    body.PA = {3};
    body.isubs = 1;
    body.CoordIndex = 2;
    body.AdjustedPBody = c.Adjusted ? &other : nullptr;
    body.ReverseJoint = c.Reverse;
    body.StepEnd();
    EXPECT_DOUBLE_EQ(m.Subs->xss[1][2], c.x);
    EXPECT_DOUBLE_EQ(m.Subs->xss[2][2], c.v);
    EXPECT_DOUBLE_EQ(m.Subs->IntegrSet.dx[3][2], c.a);
    EXPECT_DOUBLE_EQ(sb.Acc0[1], 3);
  }
}

}  // namespace
