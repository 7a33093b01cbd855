// One contact-detection pass over settled ballast beds of 500, 2 000 and
// 8 000 grains (polygons and circles packed row on row, each pressing a
// little into its neighbours), beside the reference of testing every pair of
// intervals. The counter "MB" is the memory the detection holds after the
// pass (grains, interval ends, cells and pairs); "pairs" the body pairs in
// contact.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <numbers>
#include <random>

#include "modules/ballast/Collision.h"

namespace {
// Sum of the usable sizes of the blocks now held through the operators below. The difference of
// two readings is what the code between them allocated and kept; temporaries freed in between
// cancel out.
long long gLiveBytes = 0;
}

namespace {
void* Take(std::size_t n) {
  // malloc(0) may return null, which would look like exhausted memory, while operator new must
  // return a distinct block even for size 0.
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  // The usable size, not n, is added because Release gets only the pointer and must subtract
  // exactly the same amount.
  gLiveBytes += (long long)malloc_usable_size(p);
  return p;
}
void Release(void* p) noexcept {
  // The size has to be read before the block is freed.
  if (p) gLiveBytes -= (long long)malloc_usable_size(p);
  std::free(p);
}
}  // namespace

void* operator new(std::size_t n) { return Take(n); }
void* operator new[](std::size_t n) { return Take(n); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }

namespace {

using namespace zq::modules::ballast;
using zq::numerics::TVector3;

constexpr double pi = std::numbers::pi;

struct TBed {
  TBallastParameters B;
  std::unique_ptr<TCollisionHandler> H;
  long long Bytes = 0;
  explicit TBed(int N) {
    const long long before = gLiveBytes;
    B.BallastBodyCount = N;
    const TPlaneAxes a = B.Axes;
    H = std::make_unique<TCollisionHandler>(B, N + 3);
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> U(0, 1);
    const double r = 0.02, pitch = 2 * r * 0.97;
    // About four times as many columns as rows: 500 grains give ceil(44.7) = 45 columns and 12
    // rows, the last one partly filled.
    const int cols = int(std::ceil(std::sqrt(4.0 * N)));
    auto at = [&](double x, double y) {
      TVector3 v(0.0);
      v[a.x] = x;
      v[a.y] = y;
      return v;
    };
    for (int i = 0; i < N; ++i) {
      const int row = i / cols, col = i % cols;
      // Odd rows shift by half a pitch. With rows 0.87 pitch apart, diagonal neighbours lie about
      // 1.003 pitch = 0.0389 apart, less than the circle diameter of 0.04, so circles overlap
      // there as well as along a row (0.0388).
      const double x = r + col * pitch + (row % 2) * pitch / 2, y = r + row * pitch * 0.87;
      std::unique_ptr<TGrain> g;
      if (i % 4 == 0) {
        auto c = std::make_unique<TCircle>(0, a);
        c->InitDataStructure(r, 0);
        g = std::move(c);
      } else {
        // U is below 1, so k runs from 4 to 8 corners.
        const int k = 4 + int(U(rng) * 5);
        std::vector<TVector3> pts;
        for (int j = 0; j < k; ++j) {
          // The jitter stays under half a sector, so the angles strictly increase and the corners
          // keep their order around the centre.
          const double ang = 2 * pi * (j + 0.5 * U(rng)) / k;
          const double rr = r * (0.93 + 0.1 * U(rng));
          pts.push_back(at(rr * std::cos(ang), rr * std::sin(ang)));
        }
        auto p = std::make_unique<TPolygon>(0, a);
        p->InitDataStructure(pts);
        g = std::move(p);
      }
      g->Position = at(x, y);
      H->AddBody(std::move(g));
    }
    const double w = cols * pitch + r, h = (N / cols + 2) * pitch;
    auto wall = [&](double x0, double y0, double x1, double y1) {
      auto p = std::make_unique<TPolygon>(0, a);
      p->InitDataStructure({at(x0, y0), at(x1, y0), at(x1, y1), at(x0, y1)});
      H->AddBody(std::move(p));
    };
    // The walls reach slightly into the bed: the leftmost circles of even rows extend to x = 0 and
    // the wall to 0.001, so they are in contact.
    wall(-0.1, -0.1, 0.001, h);
    wall(-0.1, -0.1, w + 0.1, 0.001);
    wall(w - 0.001, -0.1, w + 0.1, h);
    // One pass runs before the reading, so that Bytes includes what detection itself allocates.
    H->Refresh();
    Bytes = gLiveBytes - before;
  }
};

void BM_DetectionPass(benchmark::State& state) {
  TBed bed(int(state.range(0)));
  for (auto _ : state) bed.H->Refresh();
  state.counters["MB"] = double(gLiveBytes >= 0 ? bed.Bytes : 0) / (1024.0 * 1024.0);
  state.counters["pairs"] = bed.H->CollisionHeap.Count();
  long candidates = 0;
  // Candidates are counted in an extra pass after the timed loop, which therefore carries no
  // callback cost. The callback refers to a local that dies before the bed, hence the reset
  // afterwards.
  bed.H->OnCandidate = [&candidates](int, int) { ++candidates; };
  bed.H->Refresh();
  bed.H->OnCandidate = nullptr;
  state.counters["candidates"] = double(candidates);
}

// The reference: every pair of grains tested on both intervals.
void BM_AllPairsIntervals(benchmark::State& state) {
  TBed bed(int(state.range(0)));
  const int m = bed.H->GrainCount();
  const TPlaneAxes a = bed.B.Axes;
  // Two entries a grain: 2i for the a.x axis, 2i + 1 for a.y.
  std::vector<double> lo(size_t(2 * m)), hi(size_t(2 * m));
  for (auto _ : state) {
    for (int i = 0; i < m; ++i) {
      TGrain& g = bed.H->Grains(i);
      g.Outdate();
      g.Update();
      for (int k = 0; k < 2; ++k) {
        const int axis = k == 0 ? a.x : a.y;
        lo[size_t(2 * i + k)] = g.C[axis] - g.max_rad;
        hi[size_t(2 * i + k)] = g.C[axis] + g.max_rad;
      }
    }
    long overlaps = 0;
    // Starting at i + 1 tests each pair once, m(m - 1)/2 in total. The strict comparisons leave
    // out intervals that merely touch.
    for (int i = 0; i < m; ++i)
      for (int j = i + 1; j < m; ++j)
        overlaps += lo[size_t(2 * i)] < hi[size_t(2 * j)] && lo[size_t(2 * j)] < hi[size_t(2 * i)] &&
                    lo[size_t(2 * i + 1)] < hi[size_t(2 * j + 1)] && lo[size_t(2 * j + 1)] < hi[size_t(2 * i + 1)];
    benchmark::DoNotOptimize(overlaps);
  }
}

}  // namespace

BENCHMARK(BM_DetectionPass)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllPairsIntervals)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
