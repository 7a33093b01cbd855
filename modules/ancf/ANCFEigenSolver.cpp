/*
 * Solves K*phi = lambda*M*phi through a replaceable function held in one process-wide slot, which
 * starts as the LAPACK solver and returns to it whenever an empty function is put there.
 */
#include "modules/ancf/ANCFEigenSolver.h"

#include <algorithm>
#include <cmath>

extern "C" void dsygv_(const int* itype, const char* jobz, const char* uplo, const int* n, double* a, const int* lda,
                       double* b, const int* ldb, double* w, double* work, const int* lwork, int* info);

namespace zq::modules::ancf {

namespace {

TElementEigenSolver& Installed() {
  static TElementEigenSolver Solver = SolveDenseGeneralizedEigen;
  return Solver;
}

}  // namespace

TElementEigenSolver& ElementEigenSolver() {
  // Callers get a mutable reference and may have emptied the slot through it, so it is checked at
  // each access.
  TElementEigenSolver& s = Installed();
  if (!s) s = SolveDenseGeneralizedEigen;
  return s;
}

void SetElementEigenSolver(TElementEigenSolver Solver) {
  Installed() = Solver ? std::move(Solver) : TElementEigenSolver(SolveDenseGeneralizedEigen);
}

bool SolveDenseGeneralizedEigen(int n, const std::vector<double>& K, const std::vector<double>& M,
                                std::vector<double>& Lambda, std::vector<double>& Modes) {
  const size_t nn = size_t(n) * size_t(n);
  if (n <= 0 || K.size() < nn || M.size() < nn) return false;
  for (size_t i = 0; i < nn; ++i)
    if (!std::isfinite(K[i]) || !std::isfinite(M[i])) return false;
  // Row-major symmetric input read as column-major is its transpose: the
  // same matrix. The eigenvectors come back as columns of the column-major
  // array, that is as rows of the row-major one.
  Modes.assign(K.begin(), K.begin() + std::ptrdiff_t(nn));
  // dsygv overwrites both matrices: Modes turns from K into the eigenvectors, and this copy of M
  // receives its Cholesky factor.
  std::vector<double> b(M.begin(), M.begin() + std::ptrdiff_t(nn));
  Lambda.assign(size_t(n), 0.0);
  const int itype = 1;
  // With lwork = -1 the first call only reports the best workspace size in query, leaving the
  // matrices unsolved.
  int info = 0, lwork = -1;
  double query = 0;
  dsygv_(&itype, "V", "U", &n, Modes.data(), &n, b.data(), &n, Lambda.data(), &query, &lwork, &info);
  if (info != 0) return false;
  // LAPACK requires at least 3n - 1 entries; for n = 24 that is 71, and this floor gives 72.
  lwork = std::max(int(query), 3 * n);
  std::vector<double> work(static_cast<size_t>(lwork));
  dsygv_(&itype, "V", "U", &n, Modes.data(), &n, b.data(), &n, Lambda.data(), work.data(), &lwork, &info);
  // A positive info up to n means no convergence, a larger one that M is not positive definite.
  return info == 0;
}

}  // namespace zq::modules::ancf
