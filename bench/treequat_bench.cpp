// Euler-parameter sets and constraint elimination of trees: preparation and
// expansion of many sets in one subsystem, beside a plain normalisation of
// the same sets as the floor; forward elimination with back substitution of
// a chain of loop blocks (block k joins subsystems k and k + 1), beside the
// back substitution alone.

#include <benchmark/benchmark.h>

#include <cmath>
#include <utility>
#include <memory>
#include <random>
#include <vector>

#include "sim/core/MainObject.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/SimQuaternion.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/integration/eom/TreeConstraintElimination.h"
#include "sim/integration/eom/TreeQuaternions.h"

using namespace zq;
using namespace zq::sim;

namespace {

// Times the set work and the constraint elimination on trees built by one fixture, which fills the
// program's global subsystem and tree lists, so only one instance may exist at a time. The chain
// benchmarks draw random blocks into the tree, eliminate them and free them again. The elimination
// works on the stored rows themselves, so every timed run of it gets freshly filled blocks. The
// back substitution alone repeats over a single elimination, and the two table reads change
// nothing in the tree. Fixed seeds give the benchmarks that are compared the same blocks.
struct Subsystems {
  std::vector<std::unique_ptr<TSimSubsystem>> subs;
  TTreeInfo* tree = nullptr;
  Subsystems(int Count, int Size) {
    InitMainObjectUnit();
    // Slot 0 stays null because subsystems are numbered from 1, so subsystem s is found at
    // SimSubsystems[s].
    SimSubsystems.assign(1, nullptr);
    std::vector<int> numbers;
    for (int s = 1; s <= Count; ++s) {
      auto ss = std::make_unique<TSimSubsystem>();
      ss->ssIndex = s;
      ss->SetTreeCounts(0, 0, Size, Size);
      ss->SubsInitialAllocMem();
      // The global list only borrows the pointer and subs keeps the ownership. The subsystem lives
      // on the heap, so moving its unique_ptr below leaves this pointer valid.
      SimSubsystems.push_back(ss.get());
      numbers.push_back(s);
      subs.push_back(std::move(ss));
    }
    tree = new TTreeInfo;
    TreeList->Add(tree);
    tree->SetSubsystems(numbers);
    // FillChain writes right-hand columns 1 to 3 of each block, so this count and its loop have to
    // change together.
    tree->SetNRightEquations(3);
  }
  ~Subsystems() {
    // The unit is released while the subsystems still exist: subs is a member and is destroyed
    // only after this body has run.
    FreeMainObjectUnit();
    SimSubsystems.clear();
  }
};

void BM_PrepareAndExpandSets(benchmark::State& state) {
  const int n = int(state.range(0));
  Subsystems S(1, 4 * n);
  TSimSubsystem& ss = *S.subs[0];
  std::mt19937 rng(3);
  std::normal_distribution<double> nd(0, 1);
  for (int j = 0; j < n; ++j) {
    auto* q = new TSimQuaternion;
    // The sets lie four coordinates apart (0, 4, 8, ...), so no two share one, and n of them use
    // up the 4n coordinates the subsystem was made with.
    q->iquater = 4 * j;
    ss.QuaternionList.Add(q);
  }
  for (int i = 1; i <= 4 * n; ++i) {
    ss.IntegrSet.pred_[1][i] = nd(rng);
    ss.IntegrSet.pred_[2][i] = nd(rng);
  }
  for (auto _ : state) {
    PrepareTreeQuaternions(1, true);
    ExpandTreeQuaternions(1);
    // Makes the compiler treat memory as read here, so the results of both calls count as used.
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_PrepareAndExpandSets)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The sets are normalised in place, so from the second iteration on they already have unit length.
// The arithmetic has no branch on the values, so the work per set stays the same.
void BM_NormaliseSetsReference(benchmark::State& state) {
  const int n = int(state.range(0));
  std::vector<double> q(size_t(4 * n));
  std::mt19937 rng(3);
  std::normal_distribution<double> nd(0, 1);
  for (double& x : q) x = nd(rng);
  for (auto _ : state) {
    for (int j = 0; j < n; ++j) {
      double* p = &q[size_t(4 * j)];
      // For a set (3, 0, 4, 0) the root is 5 and r is 0.2, which gives (0.6, 0, 0.8, 0).
      const double r = 1 / std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2] + p[3] * p[3]);
      for (int c = 0; c < 4; ++c) p[c] *= r;
    }
    benchmark::DoNotOptimize(q.data());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_NormaliseSetsReference)->Arg(10000)->Unit(benchmark::kMicrosecond);

// A chain of nb loop blocks of two rows over nb + 1 subsystems of three
// coordinates.
void FillChain(TTreeInfo& t, int nb, std::mt19937& rng) {
  std::uniform_real_distribution<double> u(-1, 1);
  // Allocates nb blocks of two rows each. The callers release them with FreeMemConstraints before
  // they fill the tree again.
  t.GetMemConstraints(std::vector<int>(size_t(nb), 2));
  for (int b = 1; b <= nb; ++b) {
    GijInfRec& info = t.GijInfo[size_t(b - 1)];
    // Has to be set on every fill, because an elimination that finds dependent rows lowers it.
    info.ncons = 2;
    // The order runs over all positions of the tree and is given the two this block touches. The
    // last block names position nb + 1, which is why the callers build one subsystem more than
    // there are blocks.
    info.IndSubs.Assign(t.NSubsTree, {b, b + 1});
    for (int s : {b, b + 1}) {
      // Only the two joined subsystems get rows here; further ones appear when the elimination
      // carries a pivot row into a later block.
      numerics::MatrRPtr rows = t.ConstraintRows(b, s);
      for (int k = 1; k <= 2; ++k)
        for (int c = 1; c <= 3; ++c) rows[k][c] = u(rng);
    }
    // The right sides are indexed by block, then column, then row, unlike the coefficients, whose
    // row comes first.
    for (int m = 1; m <= 3; ++m)
      for (int k = 1; k <= 2; ++k) t.CVect[size_t(b - 1)][m][k] = u(rng);
  }
}

void BM_ChainEliminationForCorrection(benchmark::State& state) {
  const int nb = int(state.range(0));
  Subsystems S(nb + 1, 3);
  std::mt19937 rng(5);
  for (auto _ : state) {
    // Filling and freeing stay outside the measured time. Pausing and resuming have a cost of
    // their own, which weighs most on the shortest chain.
    state.PauseTiming();
    FillChain(*S.tree, nb, rng);
    state.ResumeTiming();
    EliminateTreeConstraintsForCorrection(*S.tree, nb);
    BackSubstituteDependentCorrections(*S.tree, nb);
    state.PauseTiming();
    S.tree->FreeMemConstraints();
    state.ResumeTiming();
  }
  // Items are blocks, so a steady rate over the chain lengths means a cost that is linear in nb.
  state.SetItemsProcessed(state.iterations() * nb);
}
BENCHMARK(BM_ChainEliminationForCorrection)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(3000)
    ->Arg(6000)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond);

void BM_ChainBackSubstitutionOnly(benchmark::State& state) {
  const int nb = int(state.range(0));
  Subsystems S(nb + 1, 3);
  std::mt19937 rng(5);
  FillChain(*S.tree, nb, rng);
  // The back substitution needs eliminated rows, so this runs once before timing starts. Nothing
  // is refilled between the passes; each works on the storage the last one left.
  EliminateTreeConstraintsForCorrection(*S.tree, nb);
  for (auto _ : state) BackSubstituteDependentCorrections(*S.tree, nb);
  state.SetItemsProcessed(state.iterations() * nb);
  S.tree->FreeMemConstraints();
}
BENCHMARK(BM_ChainBackSubstitutionOnly)->Arg(100)->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMicrosecond);


// The elimination for a correction as it ran before the blocks kept their
// lists of touched subsystems: every pivot row searches, and every pivot
// visits, all subsystems of the tree and all later blocks. Kept here as the
// reference of the chain benchmarks. (It reads the block table entry by
// entry, now through the blocks' lookups instead of a dense table.)
void ScanningEliminationForCorrection(TTreeInfo& Tree, int nb) {
  using numerics::MatrRPtr;
  using numerics::VectRPtr;
  const int R = Tree.NRightEquations();
  const int nsubs = Tree.NSubsTree;
  auto size = [&](int s) { return Tree.Subsystem(s) ? Tree.Subsystem(s)->SizeCount() : 0; };
  // A column flagged 1 in IndxG may not become a pivot. Without a subsystem or without that table,
  // every column may.
  auto eligible = [&](int s, int c) {
    const TSimSubsystem* ss = Tree.Subsystem(s);
    return !(ss && ss->IndxG && ss->IndxG[c] == 1);
  };
  for (int j = 1; j <= nb; ++j) {
    GijInfRec& info = Tree.GijInfo[size_t(j - 1)];
    info.idepend = 0;
    const int rows = info.ncons;
    for (int l = 1; l <= rows; ++l) {
      // Rows found dependent are swapped to the end, so the row to work on lags behind l. With two
      // rows and the first dependent, l = 2 gives p = 1, which now holds the former row 2.
      const int p = l - info.idepend;
      TIntPoint& piv = info.index[size_t(p - 1)];
      double mu = 0;
      for (int k = 1; k <= nsubs; ++k) {
        const int s = info.IndSubs[size_t(k - 1)];
        if (MatrRPtr g = Tree.GMatr[size_t(j - 1)][size_t(s - 1)])
          for (int c = 1; c <= size(s); ++c) {
            const double a = std::fabs(g[p][c]);
            // The strict comparison leaves a tie with the first column met, so the search order
            // can decide the pivot.
            if (a > mu && eligible(s, c)) {
              mu = a;
              piv.x = s;
              piv.y = c;
            }
          }
      }
      // A row whose largest eligible coefficient is no more than 1e-5 counts as dependent on the
      // rows before it.
      if (mu > 1e-5) {
        const int s = piv.x, c = piv.y;
        double rho = 1 / Tree.GMatr[size_t(j - 1)][size_t(s - 1)][p][c];
        // Starts at the pivot's own block, so the column is cleared from its other rows as well as
        // from all later blocks.
        for (int q = j; q <= nb; ++q) {
          const int qrows = Tree.GijInfo[size_t(q - 1)].ncons;
          const MatrRPtr gqs = Tree.GMatr[size_t(q - 1)][size_t(s - 1)];
          for (int n = 1; n <= qrows; ++n) {
            if (!gqs) continue;
            // Read before the update, which overwrites this very coefficient while it subtracts
            // the pivot row.
            const double o = gqs[n][c];
            if (o == 0) continue;
            const bool pivotRow = q == j && n == p;
            const double phi = rho * o;
            for (int s2 = 1; s2 <= nsubs; ++s2) {
              const MatrRPtr gj = Tree.GMatr[size_t(j - 1)][size_t(s2 - 1)];
              if (!gj) continue;
              VectRPtr pi = gj[p];
              if (pivotRow) {
                for (int x = 1; x <= size(s2); ++x) pi[x] *= rho;
                continue;
              }
              MatrRPtr target;
              for (int x = 1; x <= size(s2); ++x) {
                if (pi[x] == 0) continue;
                // Rows for a subsystem new to block q are requested only at the first non-zero to
                // be carried over. If block 1 pivots in subsystem 2, block 2 gains rows for
                // subsystem 1.
                if (!target) target = Tree.ConstraintRows(q, s2);
                target[n][x] -= phi * pi[x];
              }
            }
            if (pivotRow) {
              for (int m = 1; m <= R; ++m) Tree.CVect[size_t(j - 1)][m][p] *= rho;
              // The pivot row is now scaled, so later rows use their own coefficient as the
              // factor. With pivot row (4, 2) and a coefficient of 2, a row before it subtracts
              // 0.5 * (4, 2) and a row after it 2 * (1, 0.5), both (2, 1).
              rho = 1;
            } else {
              for (int m = 1; m <= R; ++m) Tree.CVect[size_t(q - 1)][m][n] -= Tree.CVect[size_t(j - 1)][m][p] * phi;
            }
          }
        }
      } else {
        // e is the last row not yet set aside. Its force index, coefficients and right sides must
        // all be swapped with row p, or they would no longer belong to the same equation.
        const int e = info.ncons - info.idepend;
        std::swap(info.frcindx[size_t(p - 1)], info.frcindx[size_t(e - 1)]);
        for (int k = 1; k <= nsubs; ++k) {
          const int s = info.IndSubs[size_t(k - 1)];
          if (MatrRPtr g = Tree.GMatr[size_t(j - 1)][size_t(s - 1)]) std::swap(g[p], g[e]);
        }
        for (int m = 1; m <= R; ++m) std::swap(Tree.CVect[size_t(j - 1)][m][p], Tree.CVect[size_t(j - 1)][m][e]);
        ++info.idepend;
      }
    }
    // Lowered only now, because the loops above still count the rows set aside and update them
    // too.
    info.ncons -= info.idepend;
  }
}

void BM_ChainEliminationOnly(benchmark::State& state) {
  const int nb = int(state.range(0));
  Subsystems S(nb + 1, 3);
  std::mt19937 rng(5);
  for (auto _ : state) {
    state.PauseTiming();
    FillChain(*S.tree, nb, rng);
    state.ResumeTiming();
    EliminateTreeConstraintsForCorrection(*S.tree, nb);
    state.PauseTiming();
    S.tree->FreeMemConstraints();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * nb);
}
BENCHMARK(BM_ChainEliminationOnly)->Arg(100)->Arg(1000)->Arg(3000)->Arg(6000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Each pivot row searches all nb + 1 positions, so the run grows at least with the square of nb:
// 200 rows by 101 positions for 100 blocks, but 20 000 by 10 001 for 10 000.
void BM_ChainEliminationScanningReference(benchmark::State& state) {
  const int nb = int(state.range(0));
  Subsystems S(nb + 1, 3);
  std::mt19937 rng(5);
  for (auto _ : state) {
    state.PauseTiming();
    FillChain(*S.tree, nb, rng);
    state.ResumeTiming();
    ScanningEliminationForCorrection(*S.tree, nb);
    state.PauseTiming();
    S.tree->FreeMemConstraints();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * nb);
}
BENCHMARK(BM_ChainEliminationScanningReference)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(3000)
    ->Arg(6000)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond);

// One read of the positions every block records (its rows by position and
// its search order): what the elimination reads of the block table per call.
void BM_ChainBlockTablePass(benchmark::State& state) {
  const int nb = int(state.range(0));
  Subsystems S(nb + 1, 3);
  std::mt19937 rng(5);
  FillChain(*S.tree, nb, rng);
  const TTreeInfo& t = *S.tree;
  for (auto _ : state) {
    // The sum of places has no meaning of its own; it only keeps the reads from being optimised
    // away.
    size_t found = 0;
    for (int b = 1; b <= nb; ++b) {
      const TSearchOrder& order = t.GijInfo[size_t(b - 1)].IndSubs;
      for (const TBlockRows::TEntry& e : t.GMatr[size_t(b - 1)]) found += order.Place(e.s);
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * nb);
  // The table's own memory (without the rows): the blocks' position lists
  // and search orders.
  size_t bytes = t.GMatr.capacity() * sizeof(TBlockRows) + t.GijInfo.capacity() * sizeof(GijInfRec);
  // Capacities are counted rather than sizes, since reserved memory is occupied whether it is used
  // or not.
  for (int b = 1; b <= nb; ++b)
    bytes += t.GMatr[size_t(b - 1)].Touched().capacity() * sizeof(TBlockRows::TEntry) +
             2 * t.GijInfo[size_t(b - 1)].IndSubs.Lead().capacity() * sizeof(int32_t);
  state.counters["MB"] = double(bytes) / 1e6;
  S.tree->FreeMemConstraints();
}
BENCHMARK(BM_ChainBlockTablePass)->Arg(100)->Arg(1000)->Arg(3000)->Arg(6000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The same read over a dense table, as the tree held its blocks before they
// recorded their positions: per block a row slot and a search-order entry
// for every tree position. The reference of the pass above; its memory
// (12 bytes per block and position) is reported as a counter.
void BM_DenseBlockTableReadReference(benchmark::State& state) {
  const int nb = int(state.range(0));
  const int nsubs = nb + 1;
  Subsystems S(nsubs, 3);
  std::mt19937 rng(5);
  FillChain(*S.tree, nb, rng);
  const TTreeInfo& t = *S.tree;
  std::vector<std::vector<numerics::MatrRPtr>> rows(static_cast<size_t>(nb),
                                                   std::vector<numerics::MatrRPtr>(static_cast<size_t>(nsubs)));
  std::vector<std::vector<int32_t>> orders(static_cast<size_t>(nb));
  for (int b = 1; b <= nb; ++b) {
    // Positions a block does not touch keep a null slot, which the timed loop below tests for.
    for (const TBlockRows::TEntry& e : t.GMatr[size_t(b - 1)]) rows[size_t(b - 1)][size_t(e.s - 1)] = e.Rows;
    const TSearchOrder& order = t.GijInfo[size_t(b - 1)].IndSubs;
    orders[size_t(b - 1)].assign(order.begin(), order.end());
  }
  for (auto _ : state) {
    int found = 0;
    for (int b = 1; b <= nb; ++b)
      for (const int32_t s : orders[size_t(b - 1)])
        if (rows[size_t(b - 1)][size_t(s - 1)]) ++found;
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * nb);
  // At 12 bytes per slot pair, 6000 blocks over 6001 positions take about 432 MB, and 10 000
  // blocks would take about 1200 MB. The vectors' own headers are left out.
  state.counters["MB"] = double(nb) * nsubs * (sizeof(numerics::MatrRPtr) + sizeof(int32_t)) / 1e6;
  S.tree->FreeMemConstraints();
}
BENCHMARK(BM_DenseBlockTableReadReference)->Arg(100)->Arg(1000)->Arg(3000)->Arg(6000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
