#pragma once
// Reference solves through LAPACK (tests only).

#include <vector>

extern "C" void dgesv_(const int* n, const int* nrhs, double* a, const int* lda, int* ipiv, double* b, const int* ldb,
                       int* info);

namespace zq_test {

// Solves the row-major n x n system A x = b; false when LAPACK finds A
// singular.
inline bool LapackSolve(int n, std::vector<double> A, std::vector<double>& b, int nrhs = 1) {
  // LAPACK is column-major: transpose A; b holds nrhs columns of n, column-major.
  std::vector<double> a(size_t(n) * size_t(n));
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) a[size_t(j) * size_t(n) + size_t(i)] = A[size_t(i) * size_t(n) + size_t(j)];
  std::vector<int> ipiv(static_cast<size_t>(n));
  int info = 0;
  dgesv_(&n, &nrhs, a.data(), &n, ipiv.data(), b.data(), &n, &info);
  return info == 0;
}

}  // namespace zq_test
