// The iteration matrix of a flexible tire, per evaluation of a Park step:
// the rows are cleared, the elements' entries written, the rows' first
// nonzero columns found and the matrix factorised by the profile Cholesky
// solver and solved for one right-hand side. The tire has NAlpha sections
// of 7 free nodes (six coordinates each, section by section) and the rim's
// six coordinates last; a node couples with its neighbours along the
// profile and in the sections before and after it (the last section with
// the first), the rim with the nodes next to the beads.
//
//   BM_TireMatrix/NAlpha/0   the rows held whole from the first column (the
//                            dense rows, the reference; lower triangle);
//   BM_TireMatrix/NAlpha/1   the rows held over their profile only.
//
// "ratio" is the median over the iterations of the profile rows' time over
// the dense rows' time of the same iteration, measured beside it;
// "entries" the doubles held.
//
//   BM_TireProduct/NAlpha    the matrix (held over its profile) times a
//                            vector, as the step takes the inertia of the
//                            predicted accelerations out of the forces:
//                            "ours" SymmetricProfileProduct (rows in pairs, each row's sum
//                            in a register, the rows below's products
//                            along the row at once), "ref" the former loop
//                            beside it (copied below), microseconds a
//                            product; the two results are compared bit for
//                            bit (printed at the end). At the end the program prints the growth of
// each form's time from the smallest to the largest tire against the growth
// of its coordinates (an exponent of 1 is linear).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <vector>

#include "bench/PairTiming.h"
#include "numerics/DoHolets.h"
#include "numerics/RowMatrices.h"

using namespace zq;
using numerics::MatrRPtr;
using numerics::VectIPtr;
using numerics::VectRPtr;

namespace {

constexpr int NodesPerSection = 7;

struct TEntry {
  int Row, Col;
  double Value;
};

// The lower triangle's entries (1-based), diagonally dominant.
std::vector<TEntry> TireEntries(int NAlpha, int& N) {
  const int nodes = NAlpha * NodesPerSection;
  N = 6 * nodes + 6;
  const int rim = 6 * nodes;
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(-1, 1);
  std::map<std::pair<int, int>, double> m;
  auto id = [&](int k, int j) { return ((k + NAlpha) % NAlpha) * NodesPerSection + j; };
  auto couple = [&](int ra, int cb) {
    for (int p = 1; p <= 6; ++p)
      for (int q = 1; q <= 6; ++q) {
        const int r = ra + p, c = cb + q;
        if (c <= r) m[{r, c}] = 1e3 * u(rng);
      }
  };
  for (int k = 0; k < NAlpha; ++k)
    for (int j = 0; j < NodesPerSection; ++j)
      for (int dk = -1; dk <= 1; ++dk)
        for (int dj = -1; dj <= 1; ++dj) {
          if (j + dj < 0 || j + dj >= NodesPerSection) continue;
          const int a = id(k, j), b = id(k + dk, j + dj);
          if (b <= a) couple(6 * a, 6 * b);
        }
  for (int k = 0; k < NAlpha; ++k)
    for (int j : {0, NodesPerSection - 1}) couple(rim, 6 * id(k, j));
  couple(rim, rim);
  std::vector<double> rowSum(size_t(N) + 1, 0.0);
  for (auto& [rc, v] : m) {
    rowSum[size_t(rc.first)] += std::fabs(v);
    if (rc.first != rc.second) rowSum[size_t(rc.second)] += std::fabs(v);
  }
  std::vector<TEntry> e;
  for (auto& [rc, v] : m) e.push_back({rc.first, rc.second, rc.first == rc.second ? rowSum[size_t(rc.first)] + 1e3 : v});
  return e;
}

// The matrix of one tire in one storage form, and its evaluation.
struct TForm {
  int N = 0;
  bool Profile = false;
  std::vector<TEntry> Entries;
  std::vector<int32_t> Held, First, Last;
  std::vector<double> Block, B;
  std::vector<VectRPtr> Rows;
  TForm(int NAlpha, bool AProfile) : Profile(AProfile) {
    Entries = TireEntries(NAlpha, N);
    Held.assign(size_t(N), 1);
    if (Profile) {
      for (int i = 1; i <= N; ++i) Held[size_t(i - 1)] = i;
      for (const TEntry& e : Entries) Held[size_t(e.Row - 1)] = std::min(Held[size_t(e.Row - 1)], int32_t(e.Col));
    }
    size_t total = 0;
    for (int i = 1; i <= N; ++i) total += size_t(i - Held[size_t(i - 1)] + 1);
    Block.assign(total, 0.0);
    Rows.resize(size_t(N));
    size_t at = 0;
    for (int i = 1; i <= N; ++i) {
      Rows[size_t(i - 1)] = numerics::DisplacedRow(Block.data() + at, Held[size_t(i - 1)]);
      at += size_t(i - Held[size_t(i - 1)] + 1);
    }
    First.assign(size_t(N), 1);
    Last.assign(size_t(N), 1);
    B.assign(size_t(N), 0.0);
  }
  size_t Entries_() const { return Block.size(); }
  // One evaluation; the solution's first entry.
  double Evaluate() {
    MatrRPtr M(Rows.data());
    VectIPtr first(First.data()), last(Last.data());
    // Clear what the last factor left, write the entries.
    for (int j = 1; j <= N; ++j)
      for (int l = std::max(first[j], Held[size_t(j - 1)]); l <= j; ++l) M[j][l] = 0;
    for (const TEntry& e : Entries) M[e.Row][e.Col] += e.Value;
    // The rows' first nonzero columns, from the first held one.
    for (int i = 1; i <= N; ++i) {
      int f = i;
      for (int j = Held[size_t(i - 1)]; j < i; ++j)
        if (M[i][j] != 0) {
          f = j;
          break;
        }
      first[i] = f;
    }
    for (int i = 0; i < N; ++i) B[size_t(i)] = std::sin(0.1 * i);
    numerics::Vec3RPtr b{};
    b[1] = VectRPtr(B.data());
    int status = 0;
    numerics::ProfileCholeskySolveMulti(M, b, N, 1, status, first, last, true, false);
    return B[0];
  }
};

double Seconds(TForm& F) {
  const auto t0 = std::chrono::steady_clock::now();
  benchmark::DoNotOptimize(F.Evaluate());
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Median seconds per form and size, for the growth at the end.
std::map<std::pair<int, int>, double> Medians;
std::map<int, int> Orders;

void BM_TireMatrix(benchmark::State& state) {
  const int na = int(state.range(0));
  const bool profile = state.range(1) == 1;
  TForm dense(na, false), rows(na, true);
  std::vector<double> ratios, own;
  for (auto _ : state) {
    const double tp = Seconds(rows), td = Seconds(dense);
    const double t = profile ? tp : td;
    state.SetIterationTime(t);
    own.push_back(t);
    ratios.push_back(tp / td);
  }
  std::sort(ratios.begin(), ratios.end());
  std::sort(own.begin(), own.end());
  state.counters["ratio"] = ratios.empty() ? 0 : ratios[ratios.size() / 2];
  state.counters["entries"] = double(profile ? rows.Entries_() : dense.Entries_());
  state.counters["n"] = rows.N;
  Medians[{int(profile), na}] = own.empty() ? 0 : own[own.size() / 2];
  Orders[na] = rows.N;
}
BENCHMARK(BM_TireMatrix)->ArgsProduct({{12, 24, 48, 96}, {0, 1}})->UseManualTime()->Unit(benchmark::kMillisecond);

// The former product of the flexible body's matrix with a vector, as it
// stood.
void FormerProduct(MatrRPtr M, VectIPtr First, int n, VectRPtr a, std::vector<double>& Out) {
  Out.assign(size_t(n), 0.0);
  for (int j = 1; j <= n; ++j) {
    const int first = std::max(1, int(First[j]));
    for (int l = first; l <= j; ++l) {
      const double m = M[j][l];
      if (m == 0) continue;
      Out[size_t(j - 1)] += m * a[l];
      if (l < j) Out[size_t(l - 1)] += m * a[j];
    }
  }
}

int ProductsDiffering = 0, ProductEntries = 0;

void BM_TireProduct(benchmark::State& state) {
  TForm f(int(state.range(0)), true);
  f.Evaluate();  // the rows' profile found (the factor stands in the rows: any matrix of that profile will do)
  MatrRPtr M(f.Rows.data());
  VectIPtr first(f.First.data());
  std::vector<double> a(size_t(f.N)), ours(size_t(f.N)), ref;
  for (int i = 0; i < f.N; ++i) a[size_t(i)] = std::cos(0.3 * i);
  numerics::SymmetricProfileProduct(M, first, f.N, VectRPtr(a.data()), VectRPtr(ours.data()));
  FormerProduct(M, first, f.N, VectRPtr(a.data()), ref);
  for (int i = 0; i < f.N; ++i) ProductsDiffering += std::memcmp(&ours[size_t(i)], &ref[size_t(i)], sizeof(double)) != 0;
  ProductEntries += f.N;
  bench::TimePair(
      state,
      [&](bench::TLap& lap) {
        lap.Start();
        numerics::SymmetricProfileProduct(M, first, f.N, VectRPtr(a.data()), VectRPtr(ours.data()));
        benchmark::DoNotOptimize(ours.data());
      },
      [&](bench::TLap& lap) {
        lap.Start();
        FormerProduct(M, first, f.N, VectRPtr(a.data()), ref);
        benchmark::DoNotOptimize(ref.data());
      },
      1e6);
  state.counters["n"] = f.N;
}
BENCHMARK(BM_TireProduct)->Arg(24)->Arg(96)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (int form : {0, 1}) {
    const auto lo = Medians.find({form, 12}), hi = Medians.find({form, 96});
    if (lo == Medians.end() || hi == Medians.end() || lo->second <= 0) continue;
    const double growth = std::log(hi->second / lo->second) / std::log(double(Orders[96]) / Orders[12]);
    std::printf("%s rows: time grows as n^%.2f from 12 to 96 sections\n", form ? "profile" : "dense", growth);
  }
  std::printf("entries that differ between the products: %d of %d\n", ProductsDiffering, ProductEntries);
  return 0;
}
