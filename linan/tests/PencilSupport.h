#pragma once
// Symmetric matrix pairs for the Lanczos driver tests: dense references
// solved by LAPACK dsygv, their profiled forms, the captured messages and
// the library paths of one test.

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/LocalisedStrings.h"
#include "linan/ArpackEigen.h"
#include "numerics/LinAlgSLAE.h"
#include "numerics/LinMatr.h"
#include "platform/Dialogs.h"

extern "C" void dsygv_(const int* itype, const char* jobz, const char* uplo, const int* n, double* a, const int* lda,
                       double* b, const int* ldb, double* w, double* work, const int* lwork, int* info);

namespace zq::linan::testing {

// A dense symmetric n x n matrix, element (i, j) 1-based, row-major.
struct TSym {
  int n = 0;
  std::vector<double> v;
  explicit TSym(int n_) : n(n_), v(size_t(n_) * size_t(n_), 0.0) {}
  double& operator()(int i, int j) { return v[size_t(i - 1) * size_t(n) + size_t(j - 1)]; }
  double operator()(int i, int j) const { return v[size_t(i - 1) * size_t(n) + size_t(j - 1)]; }
  void Set(int i, int j, double x) {
    (*this)(i, j) = x;
    (*this)(j, i) = x;
  }
  std::vector<double> Mul(const std::vector<double>& x) const {
    std::vector<double> y(size_t(n), 0.0);
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j) y[size_t(i - 1)] += (*this)(i, j) * x[size_t(j - 1)];
    return y;
  }
};

// Eigenvalues (ascending) and M-normalised vectors (column k at k * n) of
// K x = lambda M x by LAPACK.
struct TReference {
  std::vector<double> Lambda, Vectors;
};
inline TReference Dsygv(const TSym& K, const TSym& M) {
  const int n = K.n, itype = 1;
  TReference r;
  r.Vectors = K.v;  // symmetric: row-major equals column-major
  std::vector<double> b = M.v;
  r.Lambda.assign(size_t(n), 0.0);
  int lwork = -1, info = 0;
  double q = 0;
  dsygv_(&itype, "V", "U", &n, r.Vectors.data(), &n, b.data(), &n, r.Lambda.data(), &q, &lwork, &info);
  lwork = int(q);
  std::vector<double> work(static_cast<size_t>(lwork));
  dsygv_(&itype, "V", "U", &n, r.Vectors.data(), &n, b.data(), &n, r.Lambda.data(), work.data(), &lwork, &info);
  if (info != 0) r.Lambda.clear();
  return r;
}

// The pair as the program holds it: full rows, symmetric, profiles from the
// values.
inline std::unique_ptr<numerics::TMatrixProfiled> FullRows(const TSym& A) {
  std::vector<numerics::VectRPtr> rows(size_t(A.n));
  std::vector<double> copy = A.v;
  for (int i = 0; i < A.n; ++i) rows[size_t(i)] = numerics::VectRPtr(copy.data() + size_t(i) * size_t(A.n));
  return std::make_unique<numerics::TMatrixProfiled>(A.n, numerics::MatrRPtr(rows.data()), true, 0.0, false, 2);
}

// Profiled storage of a banded symmetric matrix: row i holds columns
// i - b .. i + b.
inline std::unique_ptr<numerics::TMatrixProfiled> Banded(int n, int b, const std::function<double(int, int)>& At) {
  auto m = std::make_unique<numerics::TMatrixProfiled>(n, numerics::MatrRPtr(), true, 0.0, true, 2);
  for (int i = 1; i <= n; ++i) {
    m->IndHorL[i] = m->IndVertU[i] = std::max(1, i - b);
    m->IndHorR[i] = m->IndVertD[i] = std::min(n, i + b);
  }
  m->SetMatrix(numerics::MatrRPtr(), true, false, 2);
  for (int i = 1; i <= n; ++i)
    for (int j = m->IndHorL[i]; j <= m->IndHorR[i]; ++j) m->Matrix[i][j] = At(std::min(i, j), std::max(i, j));
  return m;
}

// A random banded SPD mass matrix and a symmetric stiffness (a scaled
// Laplacian with a random band, less Shift times the mass, so that the
// lowest Shift-wide part of the spectrum is negative).
struct TRandomPair {
  TSym K, M;
  TRandomPair(int n, int b, double Shift, unsigned Seed) : K(n), M(n) {
    std::mt19937 gen(Seed);
    std::uniform_real_distribution<double> u(-1, 1);
    for (int i = 1; i <= n; ++i) {
      M(i, i) = 3 + 0.5 * u(gen);
      for (int j = i + 1; j <= std::min(n, i + b); ++j) M.Set(i, j, 0.25 * u(gen));
    }
    const double s = double(n) * double(n) / 50;
    for (int i = 1; i <= n; ++i) {
      K(i, i) = 2 * s + 0.3 * u(gen) - Shift * M(i, i);
      for (int j = i + 1; j <= std::min(n, i + b); ++j)
        K.Set(i, j, (j == i + 1 ? -s : 0.0) + 0.2 * u(gen) - Shift * M(i, j));
    }
  }
};

// Messages shown meanwhile.
struct TMessages {
  std::vector<std::string> Texts;
  platform::TMessageHandler Old;
  TMessages() {
    Old = platform::SetMessageHandler([this](const platform::TMessageRequest& r) {
      Texts.push_back(r.Text);
      return platform::TMessageAnswer{platform::mrOk, false};
    });
  }
  ~TMessages() { platform::SetMessageHandler(Old); }
  std::string All() const {
    std::string s;
    for (const auto& t : Texts) s += t + "\n";
    return s;
  }
};

// The library files for one test.
struct TLibraryPaths {
  std::string Arpack = ArpackLibraryPath, Blas = BlasLibraryPath, Mumps = numerics::MumpsLibraryPath;
  ~TLibraryPaths() {
    ArpackLibraryPath = Arpack;
    BlasLibraryPath = Blas;
    numerics::MumpsLibraryPath = Mumps;
  }
};

inline void LoadTexts() {
  static const bool loaded = base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc");
  (void)loaded;
}

// A vector scaled so that its component of largest magnitude is 1.
inline std::vector<double> ScaledToLargest(std::vector<double> x) {
  double m = 0;
  for (double v : x) m = std::max(m, std::fabs(v));
  if (m > 0)
    for (double& v : x) v /= m;
  return x;
}

}  // namespace zq::linan::testing
