// The rows that close a flexible tire's ring in its iteration matrix: the
// last section's nodes couple with the first section's, so their rows start
// at the first columns and every panel of the profile Cholesky
// factorisation gives them its eight columns. A panel spans two nodes whose
// rows start at different columns, so these rows cannot go through the
// panel's kernel with one common first column.
//
//   BM_RingRows/NAlpha  the last section's rows of a tire of NAlpha
//                       sections (7 free nodes a section) given the
//                       columns of every panel in turn, from a factor whose
//                       other rows are finished:
//                       "ours" PanelRowsBelow (the rows a few at a time,
//                       the panel's columns in runs of one first column);
//                       "ref"  the former way beside it in the same
//                       iteration: the rows the kernel takes whole through
//                       it, every other entry alone (PanelColumnsBelow,
//                       one inner product an entry).
//                       Both in milliseconds for all the panels; "ratio"
//                       the median of ours / ref over the iterations.
//
// At the end the program prints how many of the rows' entries differ
// between the two ways (they must not: every entry is summed in the same
// order).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/PairTiming.h"
#include "bench/TireLikeStiffness.h"
#include "numerics/DoHolets.h"
#include "numerics/RowMatrices.h"

using namespace zq;
using numerics::MatrRPtr;
using numerics::VectIPtr;
using numerics::VectRPtr;

namespace {

constexpr int kProfileNodes = 8;  // profile nodes a section, the bead's one held

// The tire's matrix held over its profile (rows from their first nonzero
// column), the factor of it, and the rows of its last section.
struct TRing {
  int N = 0, TailFrom = 0;
  std::vector<int32_t> First, Last;
  std::vector<double> A, Factor, Work;  // the rows' blocks one after the other
  std::vector<size_t> At;                // where row i's block starts
  std::vector<VectRPtr> Rows;

  explicit TRing(int NAlpha) {
    const std::vector<double> K = bench::TireLikeStiffness(NAlpha, kProfileNodes);
    N = 6 * NAlpha * (kProfileNodes - 1);
    TailFrom = N - 6 * (kProfileNodes - 1) + 1;
    First.resize(size_t(N));
    Last.resize(size_t(N));
    At.resize(size_t(N) + 1);
    for (int i = 1; i <= N; ++i) {
      int f = i;
      for (int j = 1; j < i; ++j)
        if (K[size_t(i - 1) * size_t(N) + size_t(j - 1)] != 0) {
          f = j;
          break;
        }
      First[size_t(i - 1)] = f;
      At[size_t(i)] = At[size_t(i - 1)] + size_t(i - f + 1);
    }
    numerics::ProfileColumnEnds(N, VectIPtr(First.data()), VectIPtr(Last.data()));
    A.resize(At[size_t(N)]);
    for (int i = 1; i <= N; ++i)
      for (int j = First[size_t(i - 1)]; j <= i; ++j)
        A[At[size_t(i - 1)] + size_t(j - First[size_t(i - 1)])] = K[size_t(i - 1) * size_t(N) + size_t(j - 1)];
    Work = A;
    Rows.resize(size_t(N));
    for (int i = 1; i <= N; ++i) Rows[size_t(i - 1)] = numerics::DisplacedRow(Work.data() + At[size_t(i - 1)], First[size_t(i - 1)]);
    int status = 0;
    numerics::ProfileCholeskyDecompose(M(), N, status, first(), last());
    Factor = Work;
  }
  MatrRPtr M() { return MatrRPtr(Rows.data()); }
  VectIPtr first() { return VectIPtr(First.data()); }
  VectIPtr last() { return VectIPtr(Last.data()); }
  // The factor with the last section's rows as in the matrix again.
  void Reset() {
    std::copy(Factor.begin(), Factor.end(), Work.begin());
    std::copy(A.begin() + std::ptrdiff_t(At[size_t(TailFrom - 1)]), A.end(),
              Work.begin() + std::ptrdiff_t(At[size_t(TailFrom - 1)]));
  }
  // The panels before the last section.
  std::vector<int> Panels() const {
    std::vector<int> p;
    for (int q = 1; q + numerics::kCholeskyPanel - 1 < TailFrom; q += numerics::kCholeskyPanel) p.push_back(q);
    return p;
  }
  // The last section's rows' entries as they stand.
  std::vector<double> TailEntries() const {
    return std::vector<double>(Work.begin() + std::ptrdiff_t(At[size_t(TailFrom - 1)]), Work.end());
  }
};

// The rows From..To below the panel at p the former way: those the
// kernel takes whole (one common first column with all the pivots, in the
// reach of every panel column) through it, a run at a time, the others one
// entry at a time.
void FormerRowsBelow(TRing& R, int p, int From, int To) {
  const VectIPtr First = R.first(), Last = R.last();
  const int end = p + numerics::kCholeskyPanel;
  int reach = To, pivotFirst = First[p];
  for (int c = p; c < end; ++c) reach = std::min(reach, int(Last[c])), pivotFirst = std::max(pivotFirst, int(First[c]));
  auto whole = [&](int k) {
    const int lo = std::max(First[k], First[p]);
    bool w = First[k] <= p;
    if (w && (k > reach || First[k] < pivotFirst))
      for (int c = p; c < end && w; ++c) w = k <= Last[c] && std::max(First[k], First[c]) == lo;
    return w;
  };
  for (int k = From; k <= To;) {
    if (!whole(k)) {
      numerics::PanelColumnsBelow(R.M(), First, Last, p, end, k, k);
      ++k;
      continue;
    }
    int to = k;
    while (to < To && whole(to + 1) && std::max(First[to + 1], First[p]) == std::max(First[k], First[p])) ++to;
    numerics::PanelRowsBelow(R.M(), First, Last, p, k, to);
    k = to + 1;
  }
}

int Differing = 0, Compared = 0;

void BM_RingRows(benchmark::State& state) {
  TRing r(int(state.range(0)));
  const std::vector<int> panels = r.Panels();
  auto ours = [&] {
    for (int p : panels) numerics::PanelRowsBelow(r.M(), r.first(), r.last(), p, r.TailFrom, r.N);
  };
  auto former = [&] {
    for (int p : panels) FormerRowsBelow(r, p, r.TailFrom, r.N);
  };
  // Both once, compared entry by entry.
  r.Reset();
  ours();
  const std::vector<double> a = r.TailEntries();
  r.Reset();
  former();
  const std::vector<double> b = r.TailEntries();
  for (size_t i = 0; i < a.size(); ++i) Differing += std::memcmp(&a[i], &b[i], sizeof(double)) != 0;
  Compared += int(a.size());
  bench::TimePair(
      state,
      [&](bench::TLap& lap) {
        r.Reset();
        lap.Start();
        ours();
      },
      [&](bench::TLap& lap) {
        r.Reset();
        lap.Start();
        former();
      });
  state.counters["n"] = r.N;
  state.counters["rows"] = r.N - r.TailFrom + 1;
}
BENCHMARK(BM_RingRows)->Arg(12)->Arg(24)->Arg(48)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("entries that differ between ours and the former way: %d of %d\n", Differing, Compared);
  return 0;
}
