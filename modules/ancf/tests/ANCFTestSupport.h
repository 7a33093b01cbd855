/*
 * Lets template tests check block matrices against independent linear algebra. A test sets the
 * switches of an owner, fills a template through SetPlate, then flattens its block matrices with
 * Dense. The dense results go through Mul, Transposed and MulVec, or into LAPACK for eigenvalues,
 * and RigidForms supplies the motions to multiply by. Matrix indices count from 1 throughout,
 * while the vectors holding the data count from 0.
 */
#pragma once
// Shared pieces of the ANCF template tests: an owner with settable switches,
// the captured program messages, LAPACK's dsygv as the independent reference
// and dense views of the templates' block matrices.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/LocalisedStrings.h"
#include "modules/ancf/ANCFElementRoutines.h"
#include "modules/ancf/ANCFRectangleTemplate.h"
#include "platform/Dialogs.h"

extern "C" void dsygv_(const int* itype, const char* jobz, const char* uplo, const int* n, double* a, const int* lda,
                       double* b, const int* ldb, double* w, double* work, const int* lwork, int* info);

namespace zq::modules::ancf::testing {

// The getters read the fields at each call, so a test can change a switch between two
// computations; by default every switch is off and every number zero.
struct TTestOwner : IANCFTemplateOwner {
  std::string Name = "Plate1";
  bool Beam = false, Drilling = false, VarProps = false, Profiled = false;
  double Fict = 0, BDissValue = 0, DissRatioValue = 0, GA = 0, GA2 = 0;
  std::string BodyName() const override { return Name; }
  bool PlateBeamForms() const override { return Beam; }
  bool UseDrillingDOF() const override { return Drilling; }
  bool IsVarPropertiesAlongPrf() const override { return VarProps; }
  bool IsProfiledShell() const override { return Profiled; }
  double FictFreq() const override { return Fict; }
  double BDiss() const override { return BDissValue; }
  double DissRatio() const override { return DissRatioValue; }
  double GAlpha() const override { return GA; }
  double GAlpha2() const override { return GA2; }
};

// The program messages shown while it lives.
struct TMessages {
  std::vector<platform::TMessageRequest> Shown;
  platform::TMessageHandler Old;
  TMessages() {
    static const bool loaded = base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc");
    (void)loaded;
    // The handler keeps this pointer, so the object must stay where it was built. Answering mrOk
    // at once lets the calling code go on without a user. Nested instances must end in reverse
    // order, since each restores the handler it found.
    Old = platform::SetMessageHandler([this](const platform::TMessageRequest& r) {
      Shown.push_back(r);
      return platform::TMessageAnswer{platform::mrOk, false};
    });
  }
  ~TMessages() { platform::SetMessageHandler(Old); }
};

// An isotropic steel-like plate: E, nu, density, thickness.
struct TMaterial {
  double E = 2.1e11, nu = 0.3, rho = 7800, h = 0.01;
};

inline void SetPlate(TANCFRectangleTemplate& T, double A, double B, double Eps, const TMaterial& m = {}) {
  T.A = A;
  T.B = B;
  T.Epsilon = Eps;
  for (int k = 1; k <= 4; ++k) T.SetTh(k, m.h);
  T.E1 = T.E2 = m.E;
  T.mu1 = m.nu;
  // Isotropy ties the shear modulus to the other two constants: 2.1e11 / (2 * 1.3) is about
  // 8.08e10 for the default material.
  T.G12 = T.G23 = m.E / (2 * (1 + m.nu));
  T.Density = m.rho;
}

// Row-major dense n x n matrices.
struct TDense {
  int n = 0;
  std::vector<double> v;
  explicit TDense(int n_) : n(n_), v(size_t(n_) * size_t(n_), 0.0) {}
  // Indices run from 1 to n without a range check: with n = 6, (2, 3) is v[1 * 6 + 2] = v[8].
  double& operator()(int i, int j) { return v[size_t(i - 1) * size_t(n) + size_t(j - 1)]; }
  double operator()(int i, int j) const { return v[size_t(i - 1) * size_t(n) + size_t(j - 1)]; }
  double MaxAbs() const {
    double m = 0;
    for (double x : v) m = std::max(m, std::fabs(x));
    return m;
  }
};

inline TDense Dense(const TBlockMatrix6x6& B) {
  TDense D(6 * int(B.size()));
  for (int i = 1; i <= D.n; ++i)
    for (int j = 1; j <= D.n; ++j) D(i, j) = GetBlockMatrixElement(B, i, j);
  return D;
}

inline TDense Mul(const TDense& a, const TDense& b) {
  TDense c(a.n);
  for (int i = 1; i <= a.n; ++i)
    for (int k = 1; k <= a.n; ++k) {
      const double x = a(i, k);
      // Skipping zeros saves the inner loop for sparse rows; it also keeps an infinity or NaN in b
      // from spreading through a zero factor.
      if (x == 0) continue;
      for (int j = 1; j <= a.n; ++j) c(i, j) += x * b(k, j);
    }
  return c;
}

inline TDense Transposed(const TDense& a) {
  TDense t(a.n);
  for (int i = 1; i <= a.n; ++i)
    for (int j = 1; j <= a.n; ++j) t(j, i) = a(i, j);
  return t;
}

inline std::vector<double> MulVec(const TDense& a, const std::vector<double>& x) {
  std::vector<double> y(size_t(a.n), 0.0);
  for (int i = 1; i <= a.n; ++i)
    for (int j = 1; j <= a.n; ++j) y[size_t(i - 1)] += a(i, j) * x[size_t(j - 1)];
  return y;
}

// Eigenvalues of K x = l M x, ascending, by LAPACK (empty on failure).
inline std::vector<double> ReferenceEigenvalues(const TDense& K, const TDense& M) {
  const int n = K.n, itype = 1;
  // dsygv overwrites both matrices, hence the copies. It reads them by columns, so its upper
  // triangle is our lower one: K and M must be symmetric, and M positive definite.
  std::vector<double> a = K.v, b = M.v, w(static_cast<size_t>(n));
  // A work length of -1 only asks for the best size, returned in q.
  int lwork = -1, info = 0;
  double q = 0;
  dsygv_(&itype, "N", "U", &n, a.data(), &n, b.data(), &n, w.data(), &q, &lwork, &info);
  lwork = std::max(int(q), 3 * n);
  std::vector<double> work(static_cast<size_t>(lwork));
  dsygv_(&itype, "N", "U", &n, a.data(), &n, b.data(), &n, w.data(), work.data(), &lwork, &info);
  if (info != 0) return {};
  return w;
}

// The six rigid forms of a template as element coordinate vectors.
inline std::vector<std::vector<double>> RigidForms(const TANCFElementTemplate& T) {
  const int n = T.QSize();
  std::vector<std::vector<double>> f(6, std::vector<double>(size_t(n), 0.0));
  for (int k = 0; k < T.NNodes(); ++k) {
    const auto& r = T.RoiNodes[size_t(k)];
    const double x = r._[1], y = r._[2], z = r._[3];
    // Each row is one form at this node, displacement then rotation. A small turn about an axis
    // moves the node by axis x r: at (2, 3, 0) the last row is -3, 2, 0, 0, 0, 1.
    const double rows[6][6] = {{1, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0}, {0, 0, 1, 0, 0, 0},
                               {0, -z, y, 1, 0, 0}, {z, 0, -x, 0, 1, 0}, {-y, x, 0, 0, 0, 1}};
    for (int a = 0; a < 6; ++a)
      for (int c = 0; c < 6; ++c) f[size_t(a)][size_t(6 * k + c)] = rows[a][c];
  }
  return f;
}

}  // namespace zq::modules::ancf::testing
