/*
 * Builds reproducible dense test matrices and gets their eigenvalues by two independent routes,
 * LAPACK's dgeev and the library's QREigenvalues. Both routes work on a copy, so one input can be
 * given to each in turn and then reused. Their results come back as complex lists in whatever
 * order the solver left them, and the greedy matching at the end compares such lists regardless of
 * order. Element access is 1-based throughout, over zero-based row-major storage.
 */
#pragma once
// Dense matrices for the eigen solver tests, the LAPACK references and the
// comparison of eigenvalue multisets.

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <random>
#include <vector>

#include "linan/QREigen.h"

extern "C" {
void dgeev_(const char* jobvl, const char* jobvr, const int* n, double* a, const int* lda, double* wr, double* wi,
            double* vl, const int* ldvl, double* vr, const int* ldvr, double* work, const int* lwork, int* info);
void dgesv_(const int* n, const int* nrhs, double* a, const int* lda, int* ipiv, double* b, const int* ldb,
            int* info);
}

namespace zq::linan::testing {

using Cplx = std::complex<double>;

// Row-major n x n values with 1-based row pointers over them.
struct TDense {
  int n = 0;
  std::vector<double> v;
  // These point into v, so anything that reallocates v must rebuild them.
  std::vector<VectRPtr> rows;
  explicit TDense(int n_) : n(n_), v(size_t(n_) * size_t(n_)), rows(size_t(n_)) {
    for (int i = 0; i < n; ++i) rows[size_t(i)] = VectRPtr(v.data() + size_t(i) * size_t(n));
  }
  // A memberwise copy would leave rows aimed at o's storage. The delegated constructor aims them
  // at this object's v, and assigning an equal number of values keeps that buffer.
  TDense(const TDense& o) : TDense(o.n) { v = o.v; }
  TDense& operator=(const TDense& o) {
    n = o.n;
    v = o.v;
    rows.resize(size_t(n));
    // Must follow the assignment of v, which may have moved its buffer.
    for (int i = 0; i < n; ++i) rows[size_t(i)] = VectRPtr(v.data() + size_t(i) * size_t(n));
    return *this;
  }
  // With n = 3, element (2, 1) is v[3].
  double& operator()(int i, int j) { return v[size_t(i - 1) * size_t(n) + size_t(j - 1)]; }
  double operator()(int i, int j) const { return v[size_t(i - 1) * size_t(n) + size_t(j - 1)]; }
  MatrRPtr M() { return MatrRPtr(rows.data()); }
  // The Frobenius norm.
  double Norm() const {
    double s = 0;
    for (double x : v) s += x * x;
    return std::sqrt(s);
  }
};

inline TDense RandomMatrix(int n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> d(-1, 1);
  TDense a(n);
  for (double& x : a.v) x = d(gen);
  return a;
}

inline TDense Multiply(const TDense& a, const TDense& b) {
  TDense c(a.n);
  for (int i = 1; i <= a.n; ++i)
    for (int k = 1; k <= a.n; ++k)
      for (int j = 1; j <= a.n; ++j) c(i, j) += a(i, k) * b(k, j);
  return c;
}

inline TDense Transpose(const TDense& a) {
  TDense t(a.n);
  for (int i = 1; i <= a.n; ++i)
    for (int j = 1; j <= a.n; ++j) t(i, j) = a(j, i);
  return t;
}

// An orthogonal matrix: Gram-Schmidt on a random matrix.
inline TDense RandomOrthogonal(int n, unsigned seed) {
  TDense q = RandomMatrix(n, seed);
  for (int j = 1; j <= n; ++j) {
    for (int k = 1; k < j; ++k) {
      double d = 0;
      // Uses column j as already reduced by the earlier k (modified Gram-Schmidt), which loses
      // less orthogonality to rounding. Column k has unit length by now, so d needs no division.
      for (int i = 1; i <= n; ++i) d += q(i, j) * q(i, k);
      for (int i = 1; i <= n; ++i) q(i, j) -= d * q(i, k);
    }
    double s = 0;
    for (int i = 1; i <= n; ++i) s += q(i, j) * q(i, j);
    s = std::sqrt(s);
    for (int i = 1; i <= n; ++i) q(i, j) /= s;
  }
  return q;
}

// Eigenvalues by LAPACK dgeev, no vectors.
inline std::vector<Cplx> LapackEigenvalues(const TDense& a) {
  const int n = a.n;
  std::vector<double> col(size_t(n) * size_t(n)), wr(static_cast<size_t>(n)), wi(static_cast<size_t>(n));
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) col[size_t(j - 1) * size_t(n) + size_t(i - 1)] = a(i, j);
  // lwork = -1 makes the first dgeev call only report its preferred workspace size in query; the
  // second call computes.
  int lwork = -1, info = 0, one = 1;
  double query = 0, dummy = 0;
  dgeev_("N", "N", &n, col.data(), &n, wr.data(), wi.data(), &dummy, &one, &dummy, &one, &query, &lwork, &info);
  lwork = int(query);
  std::vector<double> work(size_t(std::max(lwork, 1)));
  dgeev_("N", "N", &n, col.data(), &n, wr.data(), wi.data(), &dummy, &one, &dummy, &one, work.data(), &lwork,
         &info);
  std::vector<Cplx> r;
  for (int i = 0; i < n; ++i) r.emplace_back(wr[size_t(i)], wi[size_t(i)]);
  return r;
}

// Our eigenvalues of a copy of a.
inline std::vector<Cplx> OurEigenvalues(const TDense& a, bool* ok = nullptr) {
  // The solver gets writable rows, so it works on this copy.
  TDense h = a;
  std::vector<double> re(static_cast<size_t>(a.n)), im(static_cast<size_t>(a.n));
  Vect2RPtr roots{VectRPtr(re.data()), VectRPtr(im.data())};
  const bool r = QREigenvalues(a.n, h.M(), roots, nullptr, nullptr);
  // The values are returned even when the solver reports failure; only ok tells the caller.
  if (ok) *ok = r;
  std::vector<Cplx> out;
  for (int i = 0; i < a.n; ++i) out.emplace_back(re[size_t(i)], im[size_t(i)]);
  return out;
}

// The largest distance between matched members of two multisets; each
// member of a takes its nearest unmatched member of b.
inline double MultisetDistance(std::vector<Cplx> a, std::vector<Cplx> b) {
  if (a.size() != b.size()) return std::numeric_limits<double>::infinity();
  double worst = 0;
  std::vector<bool> used(b.size(), false);
  for (const Cplx& x : a) {
    size_t best = b.size();
    // The choice depends on the order of a: for a = {1, 0} and b = {0.4, 2}, 1 takes 0.4, 0 is
    // left with 2, and the result is 2.
    double d = std::numeric_limits<double>::infinity();
    for (size_t j = 0; j < b.size(); ++j)
      if (!used[j] && std::abs(x - b[j]) < d) {
        d = std::abs(x - b[j]);
        best = j;
      }
    // Reached when no distance compares below infinity, as with a NaN eigenvalue, so such a result
    // cannot pass as a match.
    if (best == b.size()) return std::numeric_limits<double>::infinity();
    used[best] = true;
    worst = std::max(worst, d);
  }
  return worst;
}

}  // namespace zq::linan::testing
