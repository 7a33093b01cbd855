// The constraint pass of a generalized cut joint (a revolute joint closing a
// planar four-bar) in subsystems of 10 to 100 000 coordinates, of which the
// four-bar uses the first four. Every test and elimination step runs over
// the coordinates the joint's bodies depend on, so the pass should cost the
// clearing of its six rows (the reference, ClearRows: the base class's
// pass) plus a constant, and allocate nothing (the counter "allocs" per
// pass).

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "bench/CountedAllocations.h"
#include "sim/core/MainObject.h"
#include "sim/core/joints/SimCutGeneralized.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/TreeInfo.h"

using namespace zq;
using namespace zq::sim;
using numerics::TVector3;
using numerics::TVector6;

namespace {

// Crank 1, coupler 3, rocker 2.5, ground 3, at crank angle 0.7 with the
// coupler and rocker closed; the cut joint between coupler and rocker.
struct TFourBarChain {
  explicit TFourBarChain(int N) {
    InitMainObjectUnit();
    SimSubsystems.assign(1, nullptr);
    ss.ssIndex = 1;
    ss.SetTreeCounts(0, 0, N, N);
    ss.SubsInitialAllocMem();
    SimSubsystems.push_back(&ss);
    tree = new TTreeInfo;
    TreeList->Add(tree);
    tree->SetSubsystems({1});
    ss.ssTreeInfo = tree;
    tree->SetNRightEquations(3);
    tree->SetCutForcesCalculation(true);
    matrix.assign(size_t(N), TVector6(0.0));
    CutJointServices.JointMatrix = [this](int) { return matrix.data(); };
    CutJointServices.ConstrCalc = [](void* Record, numerics::VectRPtr x, numerics::VectRPtr v, int, int) {
      double* Block = static_cast<double*>(Record);
      const double c = std::cos(x[4]), s = std::sin(x[4]);
      const double A[9] = {c, s, 0, -s, c, 0, 0, 0, 1};
      for (int i = 0; i < 9; ++i) Block[i] = A[i];
      for (int i = 9; i < 24; ++i) Block[i] = 0;
      Block[17] = v[4];
    };
    const double t1 = 0.7, t2 = 0.2648, t3 = 1.3;  // near closure; the pass does not care
    coupler.Ri0 = TVector3(std::cos(t1), std::sin(t1), 0);
    coupler.Ai0 = numerics::TMatrix3::rot(3, -(t1 + t2));
    rocker.Ri0 = TVector3(3, 0, 0);
    rocker.Ai0 = numerics::TMatrix3::rot(3, -t3);
    coupler.CoordArray = {1, 2};
    rocker.CoordArray = {3};
    const TVector3 z(0, 0, 1);
    matrix[0] = TVector6(TVector3(0.0), z);
    matrix[1] = TVector6(coupler.Ri0.x(z), z);
    matrix[2] = TVector6(rocker.Ri0.x(z), z);
    matrix[3] = TVector6(TVector3(2, 2, 0).x(z), z);
    ss.xss[1][4] = t3 - t1 - t2;
    joint.fsNDOF = 1;
    joint.sCoorIndex = 3;
    cut.SimBody1 = &coupler;
    cut.SimBody2 = &rocker;
    cut.ibody1 = 1;
    cut.ibody2 = 2;
    cut.RoFict1 = TVector3(3, 0, 0);
    cut.RoFict2 = TVector3(2.5, 0, 0);
    cut.SetSimJoint(&joint);
    cut.Init();
  }
  ~TFourBarChain() {
    CutJointServices = TCutJointServices{};
    FreeMainObjectUnit();
    SimSubsystems.clear();
  }
  TSimSubsystem ss;
  TTreeInfo* tree = nullptr;
  std::vector<TVector6> matrix;
  TSimRigidBody coupler, rocker;
  TSimJoint joint;
  TSimCutGeneralized cut;
};

void CalcConstraints(benchmark::State& state) {
  TFourBarChain F(int(state.range(0)));
  F.cut.CalcConstraints(false);
  const long before = gAllocations.load();
  for (auto _ : state) {
    F.cut.CalcConstraints(false);
    benchmark::DoNotOptimize(F.cut.LocalConstraints[1][1]);
  }
  state.counters["allocs"] =
      benchmark::Counter(double(gAllocations.load() - before), benchmark::Counter::kAvgIterations);
  state.counters["rows"] = F.cut.NLocalEquations;
  state.SetComplexityN(state.range(0));
}
BENCHMARK(CalcConstraints)->RangeMultiplier(10)->Range(10, 100000)->Complexity();

void ClearRows(benchmark::State& state) {
  TFourBarChain F(int(state.range(0)));
  for (auto _ : state) {
    F.cut.TSimConstraint::CalcConstraints(false);
    benchmark::DoNotOptimize(F.cut.LocalDeriv1[1][1]);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(ClearRows)->RangeMultiplier(10)->Range(10, 100000)->Complexity();

}  // namespace

BENCHMARK_MAIN();
