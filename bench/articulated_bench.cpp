// The articulated-body solve of chains of N rigid bodies on revolute joints
// (N = 10 to 10 000): the cost per body ("per_body") should stay about flat,
// the method touching each body a fixed number of times. The reference in
// the same run assembles the chain's mass matrix from the body Jacobians and
// solves it densely with Eigen (cubic in N, so only up to N = 300), and the
// dense factorisation alone of that matrix, and the null-space solve of the
// tree equations (assembly, profile factorisation and substitution of the
// same full mass matrix, as a tree of one subsystem hands it over).

#include <benchmark/benchmark.h>

#include <Eigen/Dense>
#include <random>
#include <vector>

#include "sim/integration/integrators/ArticulatedBodies.h"
#include "sim/tests/ArticulatedFixtures.h"
#include "sim/tests/EomFixtures.h"

using namespace zq;
using namespace zq::sim;
using namespace zq::sim::testing;

namespace {

TArtTree ChainOf(int N) {
  std::mt19937 rng(17);
  return TArtTree::Chain(N, {1}, rng);
}

void BM_ArticulatedSolve(benchmark::State& state) {
  const int N = static_cast<int>(state.range(0));
  const TArtTree t = ChainOf(N);
  TArticulatedSystem sys;
  ArticulatedBodiesInit(sys, N, t.NCoord, t.Joints());
  const TArticulatedRoutines R = t.Routines();
  std::vector<double> out(size_t(t.NCoord)), fc(size_t(t.NCoord), 0.0);
  for (auto _ : state) {
    ArticulatedBodiesSolve(sys, R, nullptr, nullptr, numerics::VectRPtr(fc.data()), 1.0,
                           numerics::VectRPtr(out.data()));
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["per_body"] =
      benchmark::Counter(double(N), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ArticulatedSolve)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_DenseMassMatrixSolve(benchmark::State& state) {
  const int N = static_cast<int>(state.range(0));
  const TArtTree t = ChainOf(N);
  for (auto _ : state) {
    Eigen::VectorXd x = t.DenseAccelerations();
    benchmark::DoNotOptimize(x.data());
  }
  state.counters["per_body"] =
      benchmark::Counter(double(N), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DenseMassMatrixSolve)->Arg(10)->Arg(100)->Arg(300)->Unit(benchmark::kMicrosecond);

void BM_DenseFactorisationOnly(benchmark::State& state) {
  const int N = static_cast<int>(state.range(0));
  const TArtTree t = ChainOf(N);
  Eigen::MatrixXd M;
  const Eigen::VectorXd f = t.DenseAccelerations(&M);
  for (auto _ : state) {
    Eigen::VectorXd x = M.ldlt().solve(f);
    benchmark::DoNotOptimize(x.data());
  }
  state.counters["per_body"] =
      benchmark::Counter(double(N), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DenseFactorisationOnly)->Arg(10)->Arg(100)->Arg(300)->Unit(benchmark::kMicrosecond);

// The null-space solve of the chain's equations: weights 1, no estimates,
// the residual -M qdd, so that the correction is the accelerations qdd. The
// first solve is checked against the articulated one (outside the timing).
void BM_NullSpaceChainSolve(benchmark::State& state) {
  const int N = static_cast<int>(state.range(0));
  const TArtTree t = ChainOf(N);
  Eigen::MatrixXd M;
  const Eigen::VectorXd qdd = t.DenseAccelerations(&M);
  TEomTreeFixture F({t.NCoord});
  F.Mass[0] = 0.5 * (M + M.transpose());  // exactly symmetric: lower-triangle rows
  F.Residual[0] = -(F.Mass[0] * qdd);
  F.AllocMatrix();
  SolveTreeMotionNSM(1, 0);
  TArticulatedSystem sys;
  ArticulatedBodiesInit(sys, N, t.NCoord, t.Joints());
  std::vector<double> out(size_t(t.NCoord));
  ArticulatedBodiesSolve(sys, t.Routines(), nullptr, nullptr, nullptr, 1.0, numerics::VectRPtr(out.data()));
  const Eigen::VectorXd nsm = F.Corrections(1);
  double diff = 0;
  for (int i = 0; i < t.NCoord; ++i) diff = std::max(diff, std::abs(nsm(i) - out[size_t(i)]));
  // Long chains are badly conditioned (the dense solve loses digits): the
  // check is relative to the size of the solution.
  const double relative = diff / std::max(1.0, nsm.cwiseAbs().maxCoeff());
  if (SimulationErrorCode != 0 || relative > 1e-6) state.SkipWithError("methods differ");
  for (auto _ : state) SolveTreeMotionNSM(1, 0);
  state.counters["relative_difference"] = relative;
  state.counters["per_body"] =
      benchmark::Counter(double(N), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_NullSpaceChainSolve)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
