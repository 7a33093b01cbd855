#pragma once
// Two routines timed side by side in one benchmark: every iteration runs
// both, the order alternating from one iteration to the next, so that both
// meet the same state of the machine (other programs, clock speed, caches).
// The counters are the medians over the iterations: "ours" and "ref" (the
// time of one call, in the unit named by the caller), and "ratio", the
// median of the per-iteration ratios ours / ref. Benchmarks using it set
// UseManualTime(); the reported time is that of the pair.
//
// Each side is a callable taking a TLap&: it prepares what it needs (copies
// its input back, for one) and calls Lap.Start() where the timed part
// begins; the lap ends when it returns.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace zq::bench {

struct TLap {
  std::chrono::steady_clock::time_point Begin = std::chrono::steady_clock::now();
  void Start() { Begin = std::chrono::steady_clock::now(); }
};

template <class F>
double LapSeconds(F& f) {
  TLap lap;
  f(lap);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - lap.Begin).count();
}

inline double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  const size_t h = v.size() / 2;
  std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(h), v.end());
  const double hi = v[h];
  if (v.size() % 2) return hi;
  return (*std::max_element(v.begin(), v.begin() + std::ptrdiff_t(h)) + hi) / 2;
}

// Scale: the factor from seconds to the unit of the "ours" and "ref"
// counters (1e3 for milliseconds, 1e9 for nanoseconds); Items: calls per
// side in one iteration (the counters are per call).
template <class Ours, class Ref>
void TimePair(benchmark::State& state, Ours&& ours, Ref&& ref, double Scale = 1e3, double Items = 1) {
  std::vector<double> to, tr, q;
  bool oursFirst = true;
  for (auto _ : state) {
    double a, b;
    if (oursFirst) {
      a = LapSeconds(ours);
      b = LapSeconds(ref);
    } else {
      b = LapSeconds(ref);
      a = LapSeconds(ours);
    }
    oursFirst = !oursFirst;
    to.push_back(a);
    tr.push_back(b);
    q.push_back(b > 0 ? a / b : 0);
    state.SetIterationTime(a + b);
  }
  state.counters["ours"] = Median(to) * Scale / Items;
  state.counters["ref"] = Median(tr) * Scale / Items;
  state.counters["ratio"] = Median(q);
}

}  // namespace zq::bench
