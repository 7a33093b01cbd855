// The numeric equations of a body tree on revolute joints about z: the
// kinematics with the generalized forces are one walk over the bodies and
// are expected to grow linearly with the length of a chain; the mass matrix
// couples every joint with all its ancestors, so it grows as n^2 on a chain
// and as n on a star (every body on the base). The references are a plain
// loop touching the same number of entries and the bodies' recursive
// operations beside the subsystem's walk over its body list.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "model/joints/Joint.h"
#include "numerics/RowMatrices.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/subsystem/SimulationServices.h"
#include "sim/core/tree/TreeInfo.h"

using namespace zq;
using namespace zq::sim;
using numerics::TMatrix3;
using numerics::TVector3;

namespace {

// Gives the tree its joints in closed form: one rotation about z per joint, computed straight from
// the state vectors.
class RevoluteSubsystem : public TSimSubsystem {
 public:
  // Writes the relative pose, rate and motion axis of one joint into its model record J. The
  // coordinate index counts from 0 and the state vectors from 1, hence the + 1: the joint of body
  // 3 has sCoorIndex 2 and reads xss[1][3] and xss[2][3].
  void JointRelativeKinematics(TSimJoint& j, bool) override {
    model::TJoint& J = *j.jdata;
    const double q = xss[1][j.sCoorIndex + 1], qd = xss[2][j.sCoorIndex + 1];
    // A joint on the base sits at the origin; any other is one unit along x of its parent. In a
    // star every joint therefore takes the zero offset.
    J.r12 = j.jBody1 == 0 ? TVector3(0.0) : TVector3(1, 0, 0);
    // Only the x-y block is overwritten, so [3][3] keeps the 1 from the constructor and the matrix
    // is a rotation about z.
    TMatrix3 A(1.0);
    A._[1][1] = A._[2][2] = std::cos(q);
    A._[2][1] = std::sin(q);
    A._[1][2] = -A._[2][1];
    J.SetA12(A);
    J.om12 = TVector3(0, 0, qd);
    // One column for the single degree of freedom; its axis (0, 0, 1) times qd is the om12 set
    // above.
    J.SLocalJointMatrix.assign(1, {});
    J.SLocalJointMatrix[0].r = TVector3(0, 0, 1);
  }
};

// Owns one subsystem together with the matrix, vectors and control record it works on. The
// subsystem holds pointers into this object, so a Tree must stay where it was built.
struct Tree {
  Tree(int n, bool star, bool mass = true) : n(n) {
    ss = std::make_unique<RevoluteSubsystem>();
    ss->SetTreeCounts(n, n, n, n);
    ss->ssIndex = 1;
    // Slot 0 stays null so that the position matches ssIndex 1. The list is global and replaced
    // here, so only one Tree can be in use at a time.
    SimSubsystems = {nullptr, ss.get()};
    ss->InputModel();
    ss->SetNumericEquations(true);
    numerics::AllocIntVec(ss->Body_hinge, n + 1);
    for (int i = 1; i <= n; ++i) {
      inputs.push_back(std::make_unique<model::TJoint>(nullptr));
      TSimJoint* j = ss->SimJointList.Get(i - 1);
      j->jdata = inputs.back().get();
      j->fsNDOF = 1;
      j->sCoorIndex = i - 1;
      // With n = 3 a chain joins 0-1, 1-2, 2-3 and a star 0-1, 0-2, 0-3. List positions and
      // coordinates count from 0, bodies from 1, with 0 as the base.
      j->jBody1 = star ? 0 : i - 1;
      j->jBody2 = i;
      ss->Body_hinge[i] = i;
    }
    ss->CreateBodies(rbtRigidBody);
    for (int i = 0; i <= n; ++i) {
      TSimCustomBody* b = ss->ArrayOfBody.Get(i);
      b->subsIndex = 1;
      if (i > 0) b->SetInertia(1, TMatrix3(0.1), TVector3(0.5, 0, 0), true);
    }
    ss->SubsInitialAllocMem();
    for (int i = 1; i <= n; ++i) ss->xss[1][i] = 0.01 * i, ss->xss[2][i] = 0.1;
    ss->ssMMCompute = true;
    // Without mass, M stays empty and no n x n storage is taken; a chain of 10000 would need 10^8
    // entries.
    if (mass) M = numerics::NewRealMatrix(n, n);
    for (int m = 1; m <= 3; ++m) numerics::AllocVec(B[m], n);
    ss->ssMassMatrix = M;
    ss->ssBVect = &B;
    SizeBodyForceTables();
    Tree_.DataSource = &rec;
    ss->ssTreeInfo = &Tree_;
  }
  ~Tree() {
    // Detach the subsystem from the record, matrix and vectors before they are released, then drop
    // it from the global list.
    ss->ssTreeInfo = nullptr;
    ss->ssMassMatrix = numerics::MatrRPtr();
    ss->ssBVect = nullptr;
    if (M) numerics::DisposeRealMatrix(M, n);
    for (int m = 1; m <= 3; ++m) numerics::FreeVec(B[m]);
    SimSubsystems = {nullptr};
  }
  // Runs the chosen passes at the fixed state. Each call rewrites all three flags in rec, which
  // the subsystem reaches through Tree_.DataSource, so no pass carries over from the call before.
  // A kinematics pass is completed by CorrectSMatrix.
  void Phase(int kin, int frc, int mm) {
    rec.KinemCalculation = kin;
    rec.ForcesCalculation = frc;
    rec.MassMatrixCalculation = mm;
    int isubs = 1;
    ss->DoSimbNumeric(false, ss->xss[1], ss->xss[2], isubs, 0, 0);
    if (kin) ss->CorrectSMatrix();
  }
  int n;
  TTreeInfo Tree_;
  CommonDataRec rec;
  std::unique_ptr<RevoluteSubsystem> ss;
  std::vector<std::unique_ptr<model::TJoint>> inputs;
  numerics::MatrRPtr M;
  numerics::Vec3RPtr B{};
};

void BM_ChainKinematicsAndForces(benchmark::State& state) {
  Tree t(int(state.range(0)), false, false);
  // The constructor switched this on, but this tree was built without a mass matrix.
  t.ss->ssMMCompute = false;
  t.ss->IterativeBodyWalk = true;
  for (auto _ : state) {
    t.Phase(1, 0, 0);
    t.Phase(0, 1, 0);
    benchmark::DoNotOptimize(t.B[2][1]);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ChainKinematicsAndForces)->RangeMultiplier(10)->Range(10, 10000)->Complexity(benchmark::oN);

// Reference: the same passes through the bodies' recursive operations.
void BM_ChainKinematicsAndForcesRecursive(benchmark::State& state) {
  Tree t(int(state.range(0)), false, false);
  t.ss->ssMMCompute = false;
  t.ss->IterativeBodyWalk = false;
  for (auto _ : state) {
    t.Phase(1, 0, 0);
    t.Phase(0, 1, 0);
    benchmark::DoNotOptimize(t.B[2][1]);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ChainKinematicsAndForcesRecursive)->RangeMultiplier(10)->Range(10, 10000)->Complexity(benchmark::oN);

void BM_ChainMassMatrix(benchmark::State& state) {
  Tree t(int(state.range(0)), false);
  // Kinematics and forces run once outside the timed loop, leaving only the mass matrix pass to be
  // measured.
  t.Phase(1, 0, 0);
  t.Phase(0, 1, 0);
  for (auto _ : state) {
    t.Phase(0, 0, 1);
    benchmark::DoNotOptimize(t.M[1][1]);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ChainMassMatrix)->RangeMultiplier(4)->Range(16, 1024)->Complexity(benchmark::oNSquared);

void BM_ChainMassMatrixRecursive(benchmark::State& state) {
  Tree t(int(state.range(0)), false);
  t.ss->IterativeBodyWalk = false;
  t.Phase(1, 0, 0);
  t.Phase(0, 1, 0);
  for (auto _ : state) {
    t.Phase(0, 0, 1);
    benchmark::DoNotOptimize(t.M[1][1]);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ChainMassMatrixRecursive)->RangeMultiplier(4)->Range(16, 1024)->Complexity(benchmark::oNSquared);

// With no joint above another, the coupled pairs are just the n diagonal ones: 16 for n = 16,
// against 136 on a chain of that length.
void BM_StarMassMatrix(benchmark::State& state) {
  Tree t(int(state.range(0)), true);
  t.Phase(1, 0, 0);
  t.Phase(0, 1, 0);
  for (auto _ : state) {
    t.Phase(0, 0, 1);
    benchmark::DoNotOptimize(t.M[1][1]);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_StarMassMatrix)->RangeMultiplier(4)->Range(16, 1024)->Complexity(benchmark::oN);

// Reference: n^2 / 2 multiply-adds into a lower triangle.
void BM_ReferenceLowerTriangle(benchmark::State& state) {
  const int n = int(state.range(0));
  numerics::MatrRPtr M = numerics::NewRealMatrix(n, n);
  for (auto _ : state) {
    // Row i takes i entries, n(n + 1) / 2 in all: 136 for n = 16 and 524800 for n = 1024.
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= i; ++j) M[i][j] = 0.5 * i + j;
    benchmark::DoNotOptimize(M[n][1]);
  }
  numerics::DisposeRealMatrix(M, n);
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ReferenceLowerTriangle)->RangeMultiplier(4)->Range(16, 1024)->Complexity(benchmark::oNSquared);

}  // namespace

BENCHMARK_MAIN();
