// The completion of mode vectors: shared by two workers in disjoint blocks
// it gives the vectors of one worker bit for bit, modes already completed
// are left alone, and each completed vector solves L^T x = R y.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "linan/ui/ModeCompletion.h"

using namespace zq;
using namespace zq::numerics;

namespace {

// A lower-triangular factor with a band, its column ends, rotations and
// transformed vectors, all from one seed.
struct TModes {
  int n, m;
  std::vector<double> l, ev;
  std::vector<VectRPtr> lRows, evRows;
  std::vector<int32_t> ends;
  TQRTransformArray rotations;
  TModes(int n_, int m_, int Band) : n(n_), m(m_), l(size_t(n_) * size_t(n_)), ev(size_t(m_) * size_t(n_)) {
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> u(-1, 1);
    for (int i = 0; i < n; ++i) lRows.push_back(VectRPtr(l.data() + size_t(i) * size_t(n)));
    for (int j = 0; j < m; ++j) evRows.push_back(VectRPtr(ev.data() + size_t(j) * size_t(n)));
    for (int i = 1; i <= n; ++i) {
      ends.push_back(std::min(n, i + Band));
      lRows[size_t(i - 1)][i] = 2 + u(rng) * 0.5;
      for (int k = i + 1; k <= ends.back(); ++k) lRows[size_t(k - 1)][i] = 0.3 * u(rng);
    }
    for (double& x : ev) x = u(rng);
    for (int r = 0; r < 3 * n; ++r) {
      const int i = 1 + int(rng() % unsigned(n - 1));
      const double a = u(rng) * M_PI;
      rotations.push_back({i, i + 1, std::sin(a), std::cos(a)});
    }
  }
  MatrRPtr L() { return MatrRPtr(lRows.data()); }
  MatrRPtr EV() { return MatrRPtr(evRows.data()); }
  VectIPtr Ends() { return VectIPtr(ends.data()); }
};

}  // namespace

TEST(ModeCompletion, TwoWorkersGiveOneWorkersVectorsBitForBit) {
  const int oldCount = ProcessorCount;
  ProcessorCount = std::max(4, int(std::thread::hardware_concurrency()));
  TModes one(120, 30, 12), two(120, 30, 12);
  TIntArray c1(30, 0), c2(30, 0);
  // Mode 5 counts as done already: it stays as it is.
  c1[4] = c2[4] = 1;
  const std::vector<double> mode5(one.ev.begin() + 4 * 120, one.ev.begin() + 5 * 120);
  linan::CompleteModes(one.n, one.EV(), one.L(), one.Ends(), &one.rotations, c1, one.m, 0, nullptr);
  linan::CompleteModes(two.n, two.EV(), two.L(), two.Ends(), &two.rotations, c2, two.m, 2, nullptr);
  EXPECT_EQ(LAThreads().size(), 2u);
  EXPECT_EQ(std::memcmp(one.ev.data(), two.ev.data(), one.ev.size() * sizeof(double)), 0);
  EXPECT_EQ(c1, TIntArray(30, 1));
  EXPECT_EQ(c2, TIntArray(30, 1));
  EXPECT_EQ(std::memcmp(mode5.data(), one.ev.data() + 4 * 120, mode5.size() * sizeof(double)), 0);
  ProcessorCount = oldCount;
  CreateLAThreads(1);
}

// A completed vector x, once scaled back, solves L^T x = R y (R the stored
// rotations applied to the transformed vector y); its largest component is 1.
TEST(ModeCompletion, AVectorSolvesTheBackSubstitution) {
  TModes t(40, 3, 5);
  const std::vector<double> y(t.ev.begin(), t.ev.begin() + 40);
  TIntArray c(3, 0);
  linan::CompleteModes(t.n, t.EV(), t.L(), t.Ends(), &t.rotations, c, t.m, 0, nullptr);
  std::vector<double> ry(y.begin(), y.end());
  ApplyQRTransforms(VectRPtr(ry.data()), &t.rotations);
  const VectRPtr x = t.evRows[0];
  double largest = 0;
  for (int i = 1; i <= 40; ++i) largest = std::fmax(largest, std::fabs(x[i]));
  EXPECT_DOUBLE_EQ(largest, 1);
  // L^T x is proportional to R y: the same ratio in every row.
  double ratio = 0;
  for (int i = 1; i <= 40; ++i) {
    double s = 0;
    for (int k = i; k <= t.ends[size_t(i - 1)]; ++k) s += t.lRows[size_t(k - 1)][i] * x[k];
    if (i == 1) ratio = s / ry[0];
    EXPECT_NEAR(s, ratio * ry[size_t(i - 1)], 1e-12 * std::fabs(ratio)) << i;
  }
}
