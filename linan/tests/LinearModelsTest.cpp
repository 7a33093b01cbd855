// Roots of linearised mechanical models: a damped three-mass chain against
// its characteristic polynomial, and the stable speed range of the Whipple
// bicycle benchmark.

#include <gsl/gsl_poly.h>
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "linan/LASolverState.h"
#include "linan/QREigen.h"
#include "linan/tests/QRTestSupport.h"

namespace zq::linan {
namespace {

using testing::Cplx;
using testing::TDense;

// S = [0 I; -M^-1 K, -M^-1 D] of m degrees of freedom, M^-1 (K D) by dgesv.
// The matrices are m x m, row-major.
TDense StateMatrix(int m, std::vector<double> M, const std::vector<double>& K, const std::vector<double>& D) {
  // Column-major right-hand sides [K D].
  std::vector<double> a(size_t(m * m)), b(size_t(2 * m * m));
  // Each loop pass also transposes: element (i, j) of a row-major input lands at j * m + i. K
  // fills columns 0..m-1 of b and D columns m..2m-1, so one factorisation of M serves both. For m
  // = 2, K(0, 1) goes to b[2] and D(0, 1) to b[6].
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < m; ++j) {
      a[size_t(j * m + i)] = M[size_t(i * m + j)];
      b[size_t(j * m + i)] = K[size_t(i * m + j)];
      b[size_t((m + j) * m + i)] = D[size_t(i * m + j)];
    }
  std::vector<int> ipiv(static_cast<size_t>(m));
  int nrhs = 2 * m, info = 0;
  // dgesv replaces a by its LU factors and b by the solution, so from here b holds M^-1 K followed
  // by M^-1 D. A singular M gives info > 0 and no solution.
  dgesv_(&m, &nrhs, a.data(), &m, ipiv.data(), b.data(), &m, &info);
  EXPECT_EQ(info, 0);
  TDense s(2 * m);
  for (int i = 1; i <= m; ++i) {
    // TDense counts from 1 while b counts from 0, hence the - 1 in the offsets below.
    s(i, m + i) = 1;
    for (int j = 1; j <= m; ++j) {
      s(m + i, j) = -b[size_t((j - 1) * m + (i - 1))];
      s(m + i, m + j) = -b[size_t((m + j - 1) * m + (i - 1))];
    }
  }
  return s;
}

using TPoly = std::vector<double>;  // ascending coefficients

// Convolution of the coefficients; neither factor may be empty. {1, 2} times {3, 1} gives {3, 7,
// 2}, that is (1 + 2s)(3 + s) = 3 + 7s + 2s^2.
TPoly Mul(const TPoly& p, const TPoly& q) {
  TPoly r(p.size() + q.size() - 1, 0.0);
  for (size_t i = 0; i < p.size(); ++i)
    for (size_t j = 0; j < q.size(); ++j) r[i + j] += p[i] * q[j];
  return r;
}

// Returns p + f q at the longer length. An empty p counts as zero, which lets a sum start from a
// default TPoly.
TPoly Add(TPoly p, const TPoly& q, double f = 1) {
  if (p.size() < q.size()) p.resize(q.size(), 0.0);
  for (size_t i = 0; i < q.size(); ++i) p[i] += f * q[i];
  return p;
}

TEST(LinearModels, DampedChainRootsEqualCharacteristicPolynomial) {
  // Masses 1, 2, 1.5 on springs and dampers: ground-1, 1-2, 2-3.
  const double m[3] = {1, 2, 1.5}, k[3] = {40, 25, 30}, d[3] = {0.8, 0.3, 0.5};
  const std::vector<double> M{m[0], 0, 0, 0, m[1], 0, 0, 0, m[2]};
  // The third mass has a free end, so its diagonal entry holds only k[2]. The diagonal is 65, 55,
  // 30 and the couplings are -25 and -30.
  const std::vector<double> K{k[0] + k[1], -k[1], 0, -k[1], k[1] + k[2], -k[2], 0, -k[2], k[2]};
  const std::vector<double> D{d[0] + d[1], -d[1], 0, -d[1], d[1] + d[2], -d[2], 0, -d[2], d[2]};
  const TDense s = StateMatrix(3, M, K, D);
  // det(M s^2 + D s + K) by cofactors of the polynomial entries.
  TPoly e[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) e[i][j] = {K[size_t(3 * i + j)], D[size_t(3 * i + j)], M[size_t(3 * i + j)]};
  TPoly det;
  for (int j = 0; j < 3; ++j) {
    // Taking the columns cyclically puts the cofactor sign into the minor, so no alternating
    // factor is needed: j = 1 gives a = 2, b = 0.
    const int a = (j + 1) % 3, b = (j + 2) % 3;
    const TPoly minor = Add(Mul(e[1][a], e[2][b]), Mul(e[1][b], e[2][a]), -1);
    det = Add(det, Mul(e[0][j], minor));
  }
  // Degree 6 with leading coefficient 1 * 2 * 1.5 = 3; GSL needs it to be non-zero.
  ASSERT_EQ(det.size(), 7u);
  std::vector<double> z(12);
  gsl_poly_complex_workspace* w = gsl_poly_complex_workspace_alloc(7);
  ASSERT_EQ(gsl_poly_complex_solve(det.data(), 7, w, z.data()), 0);
  gsl_poly_complex_workspace_free(w);
  std::vector<Cplx> ref;
  for (int i = 0; i < 6; ++i) ref.emplace_back(z[size_t(2 * i)], z[size_t(2 * i + 1)]);
  bool ok = false;
  const auto ours = testing::OurEigenvalues(s, &ok);
  EXPECT_TRUE(ok);
  // Relative: each of ours against its nearest reference root.
  std::vector<bool> used(6, false);
  // A reference root is used once, so a repeated root of ours cannot hide a missed one. The
  // relative bound works because det K = 40 * 25 * 30 is not 0, which rules out a zero root.
  for (const Cplx& x : ours) {
    size_t best = 0;
    double dist = 1e300;
    for (size_t j = 0; j < 6; ++j)
      if (!used[j] && std::abs(x - ref[j]) < dist) {
        dist = std::abs(x - ref[j]);
        best = j;
      }
    used[best] = true;
    EXPECT_LE(dist, 1e-9 * std::abs(ref[best])) << x;
  }
}

// The benchmark bicycle: M q'' + v C1 q' + (g K0 + v^2 K2) q = 0 for lean and
// steer, the coefficients from the published parameter table.
struct TBicycle {
  // Row-major 2 x 2, lean first, then steer. Speed and gravity are left out, so one object serves
  // every v.
  double M[4], C1[4], K0[4], K2[4];
  TBicycle() {
    const double pi = std::acos(-1.0);
    const double w = 1.02, c = 0.08, lam = pi / 10;
    const double rR = 0.3, mR = 2, IRxx = 0.0603, IRyy = 0.12;
    const double xB = 0.3, zB = -0.9, mB = 85, IBxx = 9.2, IBxz = 2.4, IBzz = 2.8;
    const double xH = 0.9, zH = -0.7, mH = 4, IHxx = 0.05892, IHxz = -0.00756, IHzz = 0.00708;
    const double rF = 0.35, mF = 3, IFxx = 0.1405, IFyy = 0.28;
    const double sl = std::sin(lam), cl = std::cos(lam);
    const double mT = mR + mB + mH + mF;
    const double xT = (xB * mB + xH * mH + w * mF) / mT;
    // z points down, so points above the ground have negative z and the wheel centres lie at -rR
    // and -rF.
    const double zT = (-rR * mR + zB * mB + zH * mH - rF * mF) / mT;
    const double ITxx = IRxx + IBxx + IHxx + IFxx + mR * rR * rR + mB * zB * zB + mH * zH * zH + mF * rF * rF;
    const double ITxz = IBxz + IHxz - mB * xB * zB - mH * xH * zH + mF * w * rF;
    // A wheel is symmetric about its axle, the y axis, so its xx and zz inertias agree.
    const double IRzz = IRxx, IFzz = IFxx;
    const double ITzz = IRzz + IBzz + IHzz + IFzz + mB * xB * xB + mH * xH * xH + mF * w * w;
    const double mA = mH + mF;
    const double xA = (xH * mH + w * mF) / mA;
    const double zA = (zH * mH - rF * mF) / mA;
    // The front assembly's inertia is taken about its own mass centre (xA, zA); rF + zA is the
    // wheel centre's offset with its sign reversed, which the product below allows for.
    const double IAxx = IHxx + IFxx + mH * (zH - zA) * (zH - zA) + mF * (rF + zA) * (rF + zA);
    const double IAxz = IHxz - mH * (xH - xA) * (zH - zA) + mF * (w - xA) * (rF + zA);
    const double IAzz = IHzz + IFzz + mH * (xH - xA) * (xH - xA) + mF * (w - xA) * (w - xA);
    const double uA = (xA - w - c) * cl - zA * sl;
    const double IAll = mA * uA * uA + IAxx * sl * sl + 2 * IAxz * sl * cl + IAzz * cl * cl;
    const double IAlx = -mA * uA * zA + IAxx * sl + IAxz * cl;
    const double IAlz = mA * uA * xA + IAxz * sl + IAzz * cl;
    const double mu = c / w * cl;
    // Spin momentum per unit of forward speed, as a wheel turns at v / r: 0.4 + 0.8 = 1.2.
    const double SR = IRyy / rR, SF = IFyy / rF, ST = SR + SF;
    const double SA = mA * uA + mu * mT * xT;
    M[0] = ITxx;
    M[1] = M[2] = IAlx + mu * ITxz;
    M[3] = IAll + 2 * mu * IAlz + mu * mu * ITzz;
    // Negative (-80.95): gravity tips the upright bicycle over.
    K0[0] = mT * zT;
    K0[1] = K0[2] = -SA;
    K0[3] = -SA * sl;
    K2[0] = 0;
    K2[1] = (ST - mT * zT) / w * cl;
    K2[2] = 0;
    K2[3] = (SA + SF * sl) / w * cl;
    C1[0] = 0;
    C1[1] = mu * ST + SF * cl + ITxz / w * cl - mu * mT * zT;
    C1[2] = -(mu * ST + SF * cl);
    C1[3] = IAlz / w * cl + mu * (SA + ITzz / w * cl);
  }
  // A negative result means that all motions decay at speed v.
  double MaxRealPart(double v) const {
    const double g = 9.81;
    std::vector<double> K(4), D(4);
    for (int i = 0; i < 4; ++i) {
      K[size_t(i)] = g * K0[i] + v * v * K2[i];
      D[size_t(i)] = v * C1[i];
    }
    const TDense s = StateMatrix(2, std::vector<double>(M, M + 4), K, D);
    bool ok = false;
    const auto roots = testing::OurEigenvalues(s, &ok);
    EXPECT_TRUE(ok);
    double best = -1e300;
    for (const Cplx& r : roots) best = std::max(best, r.real());
    return best;
  }
};

TEST(LinearModels, BicycleWeaveAndCapsizeSpeeds) {
  const TBicycle bike;
  for (bool poly : {false, true}) {
    SCOPED_TRACE(poly ? "fourth-order equation" : "QR iteration");
    // Two degrees of freedom give a state matrix of order 4, so the switch applies and both
    // solution paths must find the same speeds.
    UseAlg4Equation = poly;
    struct TCase {
      const char* name;
      double lo, hi, expected;
    };
    for (const TCase& c : {TCase{"weave", 4.0, 5.0, 4.29238253634111}, TCase{"capsize", 5.5, 6.5, 6.02426201538837}}) {
      SCOPED_TRACE(c.name);
      double lo = c.lo, hi = c.hi;
      const bool loStable = bike.MaxRealPart(lo) < 0;
      // Bisection needs stability to differ at the two ends: weave turns stable within its
      // bracket, capsize unstable.
      ASSERT_NE(loStable, bike.MaxRealPart(hi) < 0);
      // The end whose stability matches lo's moves to mid, keeping the change inside. A bracket of
      // width 1 takes 40 halvings.
      while (hi - lo > 1e-12) {
        const double mid = 0.5 * (lo + hi);
        ((bike.MaxRealPart(mid) < 0) == loStable ? lo : hi) = mid;
      }
      EXPECT_NEAR(0.5 * (lo + hi), c.expected, 1e-8);
    }
  }
  // The switch is shared state that outlives the test.
  UseAlg4Equation = false;
}

}  // namespace
}  // namespace zq::linan
