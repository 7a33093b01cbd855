// The model's reaction pass on a chain of revolute joints is one walk over
// the joints and one over the bodies, so it is expected to grow linearly
// with the length of the chain; the reference is a plain loop doing a
// comparable amount of vector work per body. An element look-up across
// the model walks the subsystems, not the elements: its cost follows the
// number of subsystems and stays flat as the subsystems grow.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "model/joints/Joint.h"
#include "numerics/RowMatrices.h"
#include "sim/core/MainObject.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/subsystem/SimulationServices.h"
#include "sim/core/tree/TreeInfo.h"

using namespace zq;
using namespace zq::sim;
using numerics::TMatrix3;
using numerics::TVector3;

namespace {

class RevoluteSubsystem : public TSimSubsystem {
 public:
  void JointRelativeKinematics(TSimJoint& j, bool) override {
    model::TJoint& J = *j.jdata;
    const double q = xss[1][j.sCoorIndex + 1], qd = xss[2][j.sCoorIndex + 1];
    J.r12 = j.jBody1 == 0 ? TVector3(0.0) : TVector3(1, 0, 0);
    TMatrix3 A(1.0);
    A._[1][1] = A._[2][2] = std::cos(q);
    A._[2][1] = std::sin(q);
    A._[1][2] = -A._[2][1];
    J.SetA12(A);
    J.om12 = TVector3(0, 0, qd);
    J.e12 = TVector3(0, 0, 0.3);
    J.SLocalJointMatrix.assign(1, {});
    J.SLocalJointMatrix[0].r = TVector3(0, 0, 1);
  }
};

// Subsystems of the given body counts (chains of revolute joints), the
// first one a model tree of its own; the bodies placed at a state.
struct Model {
  explicit Model(const std::vector<int>& counts) {
    InitMainObjectUnit();
    SimSubsystems = {nullptr};
    for (size_t k = 0; k < counts.size(); ++k) {
      const int n = counts[k];
      auto ss = std::make_unique<RevoluteSubsystem>();
      ss->SetTreeCounts(n, n, n, n);
      ss->ssIndex = int(k + 1);
      ss->InputModel();
      ss->SetNumericEquations(true);
      numerics::AllocIntVec(ss->Body_hinge, n + 1);
      for (int i = 1; i <= n; ++i) {
        inputs.push_back(std::make_unique<model::TJoint>(nullptr));
        TSimJoint* j = ss->SimJointList.Get(i - 1);
        j->jdata = inputs.back().get();
        j->fsNDOF = 1;
        j->sCoorIndex = i - 1;
        j->jBody1 = i - 1;
        j->jBody2 = i;
        j->jSubs = int(k + 1);
        ss->Body_hinge[i] = i;
      }
      ss->CreateBodies(rbtRigidBody);
      for (int i = 0; i <= n; ++i) {
        TSimCustomBody* b = ss->ArrayOfBody.Get(i);
        b->subsIndex = int(k + 1);
        if (i > 0) b->SetInertia(1, TMatrix3(0.1), TVector3(0.5, 0, 0), true);
      }
      ss->SubsInitialAllocMem();
      for (int i = 1; i <= n; ++i) ss->xss[1][i] = 0.01 * i, ss->xss[2][i] = 0.1;
      ss->SetBodySequence();
      SimSubsystems.push_back(ss.get());
      subs.push_back(std::move(ss));
    }
    SizeBodyForceTables();
    tree = MainObject->AddTree(new TTreeInfo());
    tree->NSubsTree = 1;
    tree->ISubsTree = {1};
    tree->SetMethod(1);
    TSimSubsystem& s = *subs[0];
    s.ssTreeInfo = tree;
    CommonDataRec& rec = *MainObject->MODataSource();
    rec.KinemCalculation = 1;
    int isubs = 1;
    s.DoSimbNumeric(false, s.xss[1], s.xss[2], isubs, 0, 0);
  }
  ~Model() {
    for (auto& s : subs) s->ssTreeInfo = nullptr;
    FreeMainObjectUnit();
    subs.clear();
  }
  std::vector<std::unique_ptr<RevoluteSubsystem>> subs;
  std::vector<std::unique_ptr<model::TJoint>> inputs;
  TTreeInfo* tree = nullptr;
};

void BM_ReactionPassChain(benchmark::State& state) {
  Model m({int(state.range(0))});
  for (auto _ : state) {
    MainObject->ComputeAllForces();
    benchmark::DoNotOptimize(m.subs[0]->SimJointList.Get(0)->jForce[1]);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ReactionPassChain)->RangeMultiplier(10)->Range(10, 10000)->Complexity(benchmark::oN);

// Reference: per body a handful of 3 x 3 products and cross products.
void BM_ReferencePerBodyVectorWork(benchmark::State& state) {
  const int n = int(state.range(0));
  std::vector<TVector3> f(size_t(n) + 1, TVector3(0.1, 0.2, 0.3));
  std::vector<TMatrix3> A(size_t(n) + 1, TMatrix3(1.0));
  for (auto _ : state) {
    for (int i = n; i >= 1; --i) {
      const TVector3 a = A[size_t(i)].mul(f[size_t(i)]);
      const TVector3 w = A[size_t(i)].T_mul(a.x(f[size_t(i)]));
      f[size_t(i - 1)] = f[size_t(i - 1)].add(w.mul_r(1e-9)).add(a.x(w).mul_r(1e-9));
    }
    benchmark::DoNotOptimize(f[0][1]);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ReferencePerBodyVectorWork)->RangeMultiplier(10)->Range(10, 10000)->Complexity(benchmark::oN);

// The last body of the model, found across S subsystems of B bodies each:
// args (S, B).
void BM_BodyLookup(benchmark::State& state) {
  const int S = int(state.range(0)), B = int(state.range(1));
  Model m(std::vector<int>(size_t(S), B));
  const int last = S * B - 1;
  for (auto _ : state) benchmark::DoNotOptimize(MainObject->GetSimBody(last));
}
BENCHMARK(BM_BodyLookup)->Args({4, 10})->Args({4, 1000})->Args({4, 10000})->Args({40, 10})->Args({400, 10});

}  // namespace

BENCHMARK_MAIN();
