#pragma once
// A symmetric positive definite stiffness with a tire's coupling, for the
// tire benchmarks: each free node (section k of NAlpha, profile node j,
// 1..NS-1) couples its six coordinates with the neighbours of sections
// k +- 1 (around the tire) and nodes j +- 1, six coordinates a node in
// section order; the diagonal dominates its row. Row-major, n x n with
// n = 6 NAlpha (NS - 1).

#include <cmath>
#include <random>
#include <vector>

namespace zq::bench {

inline std::vector<double> TireLikeStiffness(int NAlpha, int NS, unsigned Seed = 3) {
  const int n = 6 * NAlpha * (NS - 1);
  std::vector<double> K(size_t(n) * size_t(n), 0.0);
  std::mt19937 rng(Seed);
  std::uniform_real_distribution<double> u(-1, 1);
  const auto id = [&](int k, int j) { return ((k + NAlpha) % NAlpha) * (NS - 1) + (j - 1); };
  for (int k = 0; k < NAlpha; ++k)
    for (int j = 1; j < NS; ++j)
      for (int dk = -1; dk <= 1; ++dk)
        for (int dj = -1; dj <= 1; ++dj) {
          if (j + dj < 1 || j + dj > NS - 1) continue;
          const int a = id(k, j), b = id(k + dk, j + dj);
          if (b > a) continue;
          for (int p = 0; p < 6; ++p)
            for (int q = 0; q < 6; ++q) {
              const int r = 6 * a + p, c = 6 * b + q;
              if (c > r) continue;
              K[size_t(r) * n + c] = 1e4 * u(rng);
              K[size_t(c) * n + r] = K[size_t(r) * n + c];
            }
        }
  for (int r = 0; r < n; ++r) {
    double s = 0;
    for (int c = 0; c < n; ++c) s += std::fabs(K[size_t(r) * n + c]);
    K[size_t(r) * n + r] = s + 1e4;
  }
  return K;
}

}  // namespace zq::bench
