#pragma once
// Matrices and LAPACK reference routines for the solver tests.

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "numerics/DyxSt.h"

extern "C" {
void dpbtrf_(const char* uplo, const int* n, const int* kd, double* ab, const int* ldab, int* info, size_t);
void dpotrf_(const char* uplo, const int* n, double* a, const int* lda, int* info, size_t);
void dgbsv_(const int* n, const int* kl, const int* ku, const int* nrhs, double* ab, const int* ldab, int* ipiv,
            double* b, const int* ldb, int* info);
void zgbsv_(const int* n, const int* kl, const int* ku, const int* nrhs, std::complex<double>* ab, const int* ldab,
            int* ipiv, std::complex<double>* b, const int* ldb, int* info);
void dsyev_(const char* jobz, const char* uplo, const int* n, double* a, const int* lda, double* w, double* work,
            const int* lwork, int* info, size_t, size_t);
}

namespace zq::numerics::testing {

// n full rows of n doubles behind 1-based row pointers.
struct RowMatrix {
  int n = 0;
  std::vector<std::vector<double>> rows;
  std::vector<VectRPtr> ptrs;
  explicit RowMatrix(int N) : n(N), rows(size_t(N), std::vector<double>(size_t(N), 0.0)) {
    for (auto& r : rows) ptrs.push_back(VectRPtr(r.data()));
  }
  RowMatrix(const RowMatrix& o) : n(o.n), rows(o.rows) {
    for (auto& r : rows) ptrs.push_back(VectRPtr(r.data()));
  }
  RowMatrix& operator=(const RowMatrix&) = delete;
  MatrRPtr M() { return MatrRPtr(ptrs.data()); }
  double& operator()(int i, int j) { return rows[size_t(i - 1)][size_t(j - 1)]; }
  double operator()(int i, int j) const { return rows[size_t(i - 1)][size_t(j - 1)]; }
};

// A symmetric positive definite matrix whose row i starts at First[i]
// (given, 1 <= First[i] <= i), both triangles filled.
inline RowMatrix RandomSpdProfile(const std::vector<int32_t>& first, unsigned seed) {
  const int n = int(first.size());
  RowMatrix a(n);
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(-1, 1);
  for (int i = 1; i <= n; ++i)
    for (int j = first[size_t(i - 1)]; j < i; ++j) {
      const double v = u(rng);
      a(i, j) = v;
      a(j, i) = v;
    }
  // Diagonal dominance makes it positive definite.
  for (int i = 1; i <= n; ++i) {
    double s = 0;
    for (int j = 1; j <= n; ++j)
      if (j != i) s += std::fabs(a(i, j));
    a(i, i) = s + 1 + 0.5 * (u(rng) + 1);
  }
  return a;
}

// Profile starts of a band of half-width hb with some rows reaching further.
inline std::vector<int32_t> RaggedProfile(int n, int hb, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<int32_t> first(static_cast<size_t>(n));
  for (int i = 1; i <= n; ++i) {
    int w = int(rng() % unsigned(hb + 1));
    if (rng() % 7 == 0) w = std::min(i - 1, 2 * hb);
    first[size_t(i - 1)] = std::max(1, i - w);
  }
  return first;
}

inline double MaxRelDiff(const std::vector<double>& a, const std::vector<double>& b) {
  double m = 0, scale = 0;
  for (size_t k = 0; k < a.size(); ++k) scale = std::max(scale, std::fabs(b[k]));
  for (size_t k = 0; k < a.size(); ++k) m = std::max(m, std::fabs(a[k] - b[k]));
  return scale > 0 ? m / scale : m;
}

}  // namespace zq::numerics::testing
