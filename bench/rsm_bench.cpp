// The range-space solve of a constrained tree against the number of
// constraint equations whose rows stay local (each row over the coordinates
// of one subsystem), beside the null-space solve of the same trees. The tree
// has 100 subsystems of 6 coordinates with dense, well conditioned masses;
// the rows are dealt to the subsystems in turn, one block per subsystem.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "sim/core/MainObject.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/integration/eom/RangeSpaceMethod.h"
#include "sim/integration/eom/TreeEquationServices.h"
#include "sim/integration/eom/TreeMotionSolver.h"

using namespace zq;
using namespace zq::sim;

namespace {

constexpr int kSubs = 100, kSize = 6;

// Builds one tree in the solver's global state and feeds it stored numbers through the service
// callbacks. Keep one instance alive at a time and do not move it: the constructor and destructor
// set and clear shared globals, and the callbacks capture this.
struct ConstrainedTree {
  std::vector<std::unique_ptr<TSimSubsystem>> subs;
  std::vector<std::vector<double>> mass;      // per subsystem, kSize x kSize row-major
  std::vector<std::vector<double>> residual;  // per subsystem
  std::vector<std::vector<std::vector<double>>> rows;  // per block: rows over its subsystem
  std::vector<int> blockSub;                  // tree position of each block
  std::vector<int32_t> starts;
  TTreeInfo* t = nullptr;

  explicit ConstrainedTree(int nc) {
    InitMainObjectUnit();
    IntegrationMethod = 5;
    SimulationErrorCode = 0;
    DecompositionFailed = false;
    UseJacobians = true;
    // The fixed seed repeats the same tree for a given nc. Masses and residuals are drawn before
    // the rows, so they are also the same for every nc and only the constraints differ.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-1, 1);
    // Slot 0 stays null so that subsystem s sits at index s, matching ssIndex.
    SimSubsystems.assign(1, nullptr);
    std::vector<int> numbers;
    for (int s = 1; s <= kSubs; ++s) {
      auto ss = std::make_unique<TSimSubsystem>();
      ss->ssIndex = s;
      ss->SetTreeCounts(0, 0, kSize, kSize);
      ss->SubsInitialAllocMem();
      for (int i = 1; i <= kSize; ++i) {
        ss->MassIndxHor[i] = 1;
        ss->MassIndxVert[i] = kSize;
      }
      // The raw pointer must be taken before the move below, which leaves ss empty; subs keeps the
      // ownership.
      SimSubsystems.push_back(ss.get());
      numbers.push_back(s);
      subs.push_back(std::move(ss));
      std::vector<double> a(kSize * kSize), m(kSize * kSize, 0.0), r(kSize);
      for (double& x : a) x = u(rng);
      for (int i = 0; i < kSize; ++i)
        for (int j = 0; j < kSize; ++j) {
          // Forms a times its transpose, and the next line adds 6 to the diagonal. The result is
          // symmetric with no eigenvalue below 6, so it is positive definite whatever the random
          // draw.
          for (int k = 0; k < kSize; ++k) m[size_t(i * kSize + j)] += a[size_t(i * kSize + k)] * a[size_t(j * kSize + k)];
          if (i == j) m[size_t(i * kSize + j)] += kSize;
        }
      for (double& x : r) x = u(rng);
      mass.push_back(m);
      residual.push_back(r);
    }
    // Rows dealt in turn: subsystem s gets rows s, s + kSubs, ...
    for (int s = 1; s <= kSubs; ++s) {
      // For nc = 25 subsystems 1 to 25 get one row and the rest none; for nc = 400 each gets 4,
      // fewer than its 6 coordinates, so some motion stays free.
      const int count = nc / kSubs + (s <= nc % kSubs ? 1 : 0);
      // Subsystems without rows make no block, so rows and blockSub stay parallel and a block
      // number is not a subsystem number in general.
      if (count == 0) continue;
      std::vector<std::vector<double>> blk(static_cast<size_t>(count), std::vector<double>(kSize));
      for (auto& row : blk)
        for (double& x : row) x = u(rng);
      rows.push_back(blk);
      blockSub.push_back(s);
    }
    t = new TTreeInfo;
    TreeList->Add(t);
    t->SetSubsystems(numbers);
    t->SetNRightEquations(1);
    t->Set_GAlpha(1);
    t->Set_GAlpha2(1);
    t->ANIntern = int(rows.size());
    // GSize is read only after SetSubsystems has received the members, and it sizes the starts
    // array.
    const int n = t->GSize;
    starts.resize(size_t(n));
    // First column of the diagonal block that holds row g: rows 1 to 6 give 1, rows 7 to 12 give
    // 7, and g = 14 gives 13 / 6 * 6 + 1 = 13.
    for (int g = 1; g <= n; ++g) starts[size_t(g - 1)] = (g - 1) / kSize * kSize + 1;
    t->AllocMassMatrix(true, numerics::VectIPtr(starts.data()));
    InstallServices();
  }
  // The callbacks go first because they point into this object. The raw pointers in SimSubsystems
  // are cleared before the member subs destroys the subsystems after this body.
  ~ConstrainedTree() {
    TreeEquationServices = TTreeEquationServices{};
    FreeMainObjectUnit();
    SimSubsystems.clear();
  }

  // Starts from an empty service table, then sets just the callbacks below. Each copies from the
  // stored arrays, so repeated solves get the same input.
  void InstallServices() {
    TTreeEquationServices& sv = TreeEquationServices;
    sv = TTreeEquationServices{};
    sv.EvaluateTreeEquations = [this](int) {
      for (int s = 1; s <= kSubs; ++s) {
        numerics::MatrRPtr sm = t->SMassMatrix[size_t(s - 1)];
        for (int i = 1; i <= kSize; ++i) {
          // The solver's arrays count from 1 and the stored ones from 0, row by row: element (2,
          // 3) comes from index 1 * 6 + 2 = 8.
          for (int j = 1; j <= kSize; ++j) sm[i][j] = mass[size_t(s - 1)][size_t((i - 1) * kSize + j - 1)];
          t->SBVect[size_t(s - 1)][2][i] = residual[size_t(s - 1)][size_t(i - 1)];
        }
      }
    };
    sv.AssembleTreeRightHandSides = [this](int) {
      for (int s = 1; s <= kSubs; ++s)
        for (int i = 1; i <= kSize; ++i)
          t->GBVect[1][(s - 1) * kSize + i] = -t->_GAlpha2() * residual[size_t(s - 1)][size_t(i - 1)];
    };
    sv.AssembleTreeMassMatrix = [this](int) {
      // With a kept decomposition the matrix must stay as it is; refilling it would overwrite the
      // factors.
      if (t->KeepDecomposition) return;
      for (int g = 1; g <= t->GSize; ++g) {
        // For g = 14 this gives lo = 13, s = 2 and i = 1, so columns 13 and 14 come from mass[2]
        // at 6 and 7. Only the part up to the diagonal is written, which is enough for a symmetric
        // matrix.
        const int lo = starts[size_t(g - 1)], s = (g - 1) / kSize, i = g - lo;
        t->GMassHor[g] = lo;
        for (int j = lo; j <= g; ++j) t->GMassMatrix[g][j] = mass[size_t(s)][size_t(i * kSize + (j - lo))];
      }
    };
    sv.ComputeTreeConstraintNorms = [this](int& nb, int, bool, bool) {
      nb = int(rows.size());
      std::vector<int> sizes;
      for (const auto& b : rows) sizes.push_back(int(b.size()));
      // Passes the row count of each block before the loop below fills the block records and their
      // rows.
      t->GetMemConstraints(sizes);
      for (int b = 1; b <= nb; ++b) {
        GijInfRec& info = t->GijInfo[size_t(b - 1)];
        const int own = blockSub[size_t(b - 1)];
        info.ncons = sizes[size_t(b - 1)];
        info.lisubs1 = own;
        info.IndSubs.clear();
        // The block's own subsystem leads the list and the others follow in rising order: 3, 1, 2,
        // 4 and so on for subsystem 3. Coefficients are written for the own subsystem only.
        info.IndSubs.push_back(own);
        for (int s = 1; s <= kSubs; ++s)
          if (s != own) info.IndSubs.push_back(s);
        numerics::MatrRPtr g = t->ConstraintRows(b, own);
        for (int k = 1; k <= info.ncons; ++k)
          for (int j = 1; j <= kSize; ++j) g[k][j] = rows[size_t(b - 1)][size_t(k - 1)][size_t(j - 1)];
      }
      return 0.0;
    };
    sv.FreeTreeConstraints = [this](int, int) { t->FreeMemConstraints(); };
  }
};

// The rate flag multiplies nc by the iterations and divides by the time; the invert flag turns
// that over. A solve of 2 ms with 100 constraints thus shows 20 microseconds.
void SetCounters(benchmark::State& state, int nc) {
  state.counters["constraints"] = nc;
  // Seconds per constraint equation of one solve.
  state.counters["s_per_constraint"] =
      benchmark::Counter(nc, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// 25 and 50 add blocks of one row; from 100 on every subsystem has a block, and 200 and 400 only
// make the blocks taller, with 2 and 4 rows.
void ConstraintArgs(benchmark::internal::Benchmark* bm) {
  for (int nc : {25, 50, 100, 200, 400}) bm->Arg(nc);
}

void BM_RangeSpaceSolve(benchmark::State& state) {
  const int nc = int(state.range(0));
  // Built before the loop, so the timing covers the solves alone, callbacks included.
  ConstrainedTree tree(nc);
  for (auto _ : state) {
    SolveTreeMotionRSM(1, 0);
    if (SimulationErrorCode != 0) state.SkipWithError("solve failed");
  }
  SetCounters(state, nc);
}
BENCHMARK(BM_RangeSpaceSolve)->Apply(ConstraintArgs)->Unit(benchmark::kMicrosecond);

// The reference: the null-space solve of the same tree.
void BM_NullSpaceSolve(benchmark::State& state) {
  const int nc = int(state.range(0));
  ConstrainedTree tree(nc);
  for (auto _ : state) {
    SolveTreeMotionNSM(1, 0);
    if (SimulationErrorCode != 0) state.SkipWithError("solve failed");
  }
  SetCounters(state, nc);
}
BENCHMARK(BM_NullSpaceSolve)->Apply(ConstraintArgs)->Unit(benchmark::kMicrosecond);

// Both methods give the same corrections on the largest tree (checked once,
// outside the timing): the benchmark fails otherwise.
void BM_MethodsAgree(benchmark::State& state) {
  ConstrainedTree tree(400);
  std::vector<double> a, b;
  for (auto _ : state) {
    SolveTreeMotionRSM(1, 0);
    // Both solves leave their corrections in the same dx arrays, so the first result must be
    // copied out before the second solve runs.
    a.clear();
    for (auto& ss : tree.subs)
      for (int i = 1; i <= kSize; ++i) a.push_back(ss->IntegrSet.dx[1][i]);
    SolveTreeMotionNSM(1, 0);
    b.clear();
    for (auto& ss : tree.subs)
      for (int i = 1; i <= kSize; ++i) b.push_back(ss->IntegrSet.dx[1][i]);
  }
  double diff = 0, norm = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    diff = std::max(diff, std::abs(a[i] - b[i]));
    norm = std::max(norm, std::abs(b[i]));
  }
  // The limit is relative for corrections above 1 and absolute below: a largest value of 50 allows
  // 5e-9, one of 0.2 allows 1e-10.
  if (SimulationErrorCode != 0 || diff > 1e-10 * std::max(1.0, norm)) state.SkipWithError("methods differ");
  state.counters["max_difference"] = diff;
}
BENCHMARK(BM_MethodsAgree)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
