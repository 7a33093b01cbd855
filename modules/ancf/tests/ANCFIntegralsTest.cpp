// The integrals of the trapezoid shell template against closed forms: mass
// properties, consistent mass, energy patch tests of the membrane and the
// plate, the drilling closed forms and the two quadrature rules.

#include <gtest/gtest.h>

#include <cmath>

#include "modules/ancf/tests/ANCFTestSupport.h"

using namespace zq;
using namespace zq::modules::ancf;
using namespace zq::modules::ancf::testing;
using numerics::TMatrix3;
using numerics::TVector3;

namespace {

// Gauss-Legendre nodes and weights on -1..1 (Newton on the Legendre
// polynomial from the Chebyshev guesses).
void GaussLegendre(int n, std::vector<double>& x, std::vector<double>& w) {
  x.assign(size_t(n), 0.0);
  w.assign(size_t(n), 0.0);
  for (int i = 0; i < n; ++i) {
    double z = std::cos(M_PI * (i + 0.75) / (n + 0.5)), dp = 0;
    for (int it = 0; it < 100; ++it) {
      double p0 = 1, p1 = z;
      for (int k = 2; k <= n; ++k) {
        const double p2 = ((2 * k - 1) * z * p1 - (k - 1) * p0) / k;
        p0 = p1;
        p1 = p2;
      }
      dp = n * (z * p1 - p0) / (z * z - 1);
      const double dz = p1 / dp;
      z -= dz;
      if (std::fabs(dz) < 1e-16) break;
    }
    x[size_t(i)] = z;
    w[size_t(i)] = 2 / ((1 - z * z) * dp * dp);
  }
}

// The energy 1/2 q^T K q of a 24-vector over a template's Kqq.
double Energy(const TANCFElementTemplate& T, const std::vector<double>& q) {
  const TDense K = Dense(T.Kqq);
  const auto Kq = MulVec(K, q);
  double e = 0;
  for (size_t i = 0; i < q.size(); ++i) e += 0.5 * q[i] * Kq[i];
  return e;
}

class ANCFIntegrals : public ::testing::Test {
 protected:
  TMessages messages;
  TTestOwner owner;
  TMaterial mat;
};

TEST_F(ANCFIntegrals, MassPropertiesOfAPlate) {
  // Trapezoids of mean width a and height b: m = rho*h*a*b, int Y^2 dm =
  // m*b^2/12, int X^2 dm = m*a^2/12*(1 + eps^2/4), centre of mass at
  // y = b*eps/12.
  for (double eps : {0.0, 0.3, -0.4}) {
    TANCFRectangleTemplate T(&owner);
    const double a = 1.3, b = 0.7;
    SetPlate(T, a, b, eps, mat);
    ASSERT_TRUE(T.Init()) << T.LastError;
    const double m = mat.rho * mat.h * a * b;
    EXPECT_NEAR(T.Mass, m, 1e-12 * m);
    EXPECT_NEAR(T.Area, a * b, 1e-15);
    EXPECT_NEAR(T.ITensor._[1][1], m * b * b / 12, 1e-12 * m);
    EXPECT_NEAR(T.ITensor._[2][2], m * a * a / 12 * (1 + eps * eps / 4), 1e-12 * m);
    EXPECT_NEAR(T.ITensor._[3][3], 1.01 * (T.ITensor._[1][1] + T.ITensor._[2][2]), 1e-12 * m);
    EXPECT_EQ(T.ITensor._[1][2], 0.0);
    EXPECT_NEAR(T.roc._[2], b * eps / 12, 1e-15);
    EXPECT_NEAR(T.Mrp._[1][3], -m * b * eps / 12, 1e-12 * m);  // ~(-m*roc)
    // The translational entries in one direction sum to the mass.
    const TDense M = Dense(T.Mqq);
    for (int dir = 1; dir <= 3; ++dir) {
      double s = 0;
      for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) s += M(6 * i + dir, 6 * j + dir);
      EXPECT_NEAR(s, m, 1e-12 * m) << dir;
    }
    // The mass integral of the u forms sums to the mass, their moment
    // about z to -m*roc.y (a unit u of every node is a translation).
    double mu = 0, mz = 0;
    for (int k = 0; k < 4; ++k) {
      mu += T.Mrq_r[size_t(k)]._[1][1];
      mz += T.Mpq_r[size_t(k)]._[3][1];
    }
    EXPECT_NEAR(mu, m, 1e-12 * m);
    EXPECT_NEAR(mz, -m * b * eps / 12, 1e-12 * m);
  }
}

TEST_F(ANCFIntegrals, MembraneMassOfTheRectangleIsTheBilinearConsistentMass) {
  TANCFRectangleTemplate T(&owner);
  const double a = 0.9, b = 1.6;
  SetPlate(T, a, b, 0, mat);
  ASSERT_TRUE(T.Init());
  const double f = mat.rho * mat.h * a * b / 36;
  // Nodes 1..4 run round the rectangle: neighbours 2, opposite corner 1.
  const double pattern[4][4] = {{4, 2, 1, 2}, {2, 4, 2, 1}, {1, 2, 4, 2}, {2, 1, 2, 4}};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      // The in-plane rotation form's mass was added after the natural
      // forms; take the matrix the integrals gave.
      const TMatrix3& m11 = T.Mqq[size_t(i)][size_t(j)].m11;
      TVector3 ri(-T.RoiNodes[size_t(i)]._[2], T.RoiNodes[size_t(i)]._[1], 0);
      TVector3 rj(-T.RoiNodes[size_t(j)]._[2], T.RoiNodes[size_t(j)]._[1], 0);
      double S = 0, rMr = 0;
      for (int k = 0; k < 4; ++k) S += T.RoiNodes[size_t(k)].abs2();
      for (int k = 0; k < 4; ++k)
        for (int l = 0; l < 4; ++l) {
          TVector3 rk(-T.RoiNodes[size_t(k)]._[2], T.RoiNodes[size_t(k)]._[1], 0);
          TVector3 rl(-T.RoiNodes[size_t(l)]._[2], T.RoiNodes[size_t(l)]._[1], 0);
          rMr += rk * (T.Mqq[size_t(k)][size_t(l)].m11 * rl);
        }
      const double mrot = rMr / (2 * S);  // the addition doubled r^T M r
      TMatrix3 added;
      added.is_v_vT(ri, rj);
      const TMatrix3 orig = m11 - added * (mrot / S);
      EXPECT_NEAR(orig._[1][1], f * pattern[i][j], 1e-12 * f) << i << j;
      EXPECT_NEAR(orig._[2][2], f * pattern[i][j], 1e-12 * f) << i << j;
      EXPECT_NEAR(orig._[1][2], 0, 1e-12 * f);
    }
  EXPECT_EQ(T.ck, (std::array<double, 4>{0, 0, 0, 0}));
  EXPECT_EQ(T.dk, (std::array<double, 4>{1, 1, 1, 1}));
}

TEST_F(ANCFIntegrals, GaussMembraneMassIsExactToTheRulesDigits) {
  // The 5-point rule of eight digits integrates the bilinear products of
  // the drilling membrane's mass to about 1e-8.
  double s = 0;
  for (double w : DrillingGaussWeights) s += w;
  EXPECT_NEAR(s, 2, 2e-8);
  // x^8 over -1..1 is 2/9 with the exact rule.
  double p8 = 0;
  for (int i = 0; i < 5; ++i) p8 += DrillingGaussWeights[i] * std::pow(DrillingGaussPoints[i], 8);
  EXPECT_NEAR(p8, 2.0 / 9, 1e-7);
  owner.Drilling = true;
  for (double eps : {0.0, 0.3}) {
    TANCFRectangleTemplate T(&owner);
    const double a = 0.9, b = 1.6;
    SetPlate(T, a, b, eps, mat);
    ASSERT_TRUE(T.Init()) << T.LastError;
    const double m = mat.rho * mat.h * a * b;
    double su = 0;
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) su += T.Muv12x12(3 * i + 1, 3 * j + 1);
    EXPECT_NEAR(su, m, 1e-7 * m);
    if (eps == 0) {
      const double f = m / 36;
      const double pattern[4][4] = {{4, 2, 1, 2}, {2, 4, 2, 1}, {1, 2, 4, 2}, {2, 1, 2, 4}};
      for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
          EXPECT_NEAR(T.Muv12x12(3 * i + 2, 3 * j + 2), f * pattern[i][j], 1e-7 * f);
          EXPECT_NEAR(T.Mqq[size_t(i)][size_t(j)].m11._[1][1], f * pattern[i][j], 1e-7 * f);
        }
    }
  }
}

TEST_F(ANCFIntegrals, BendingPatchTestsGiveThePlateEnergies) {
  // w = x^2/2, y^2/2 and xy on a rectangle: curvatures 1 and twist 1 give
  // 1/2*D1*AB, 1/2*D2*AB and 1/2*4Dk*AB.
  mat.nu = 0.25;
  struct TField {
    const char* name;
    double (*w)(double, double), (*wx)(double, double), (*wy)(double, double);
    int kind;  // 0: D1, 1: D2, 2: 4Dk
  };
  const TField fields[] = {
      {"x2", [](double x, double) { return x * x / 2; }, [](double x, double) { return x; },
       [](double, double) { return 0.0; }, 0},
      {"y2", [](double, double y) { return y * y / 2; }, [](double, double) { return 0.0; },
       [](double, double y) { return y; }, 1},
      {"xy", [](double x, double y) { return x * y; }, [](double, double y) { return y; },
       [](double x, double) { return x; }, 2},
  };
  for (bool beam : {false, true}) {
    owner.Beam = beam;
    TANCFRectangleTemplate T(&owner);
    const double a = 1.1, b = 0.6;
    SetPlate(T, a, b, 0, mat);
    T.E2 = 1.5e11;  // orthotropic: D1 and D2 differ
    T.G23 = 0.7e11;
    ASSERT_TRUE(T.Init());
    const double h3 = mat.h * mat.h * mat.h;
    const double mu2 = mat.nu * T.E2 / T.E1;
    const double D[3] = {T.E1 * h3 / (12 * (1 - mat.nu * mu2)), T.E2 * h3 / (12 * (1 - mat.nu * mu2)),
                         4 * T.G23 * h3 / 12};
    EXPECT_NEAR(T.D1Factor, D[0], 1e-12 * D[0]);
    EXPECT_NEAR(T.DkFactor, D[2] / 4, 1e-12 * D[2]);
    for (const TField& f : fields) {
      if (beam && f.kind == 2) continue;  // the tensor-product forms lack the twist
      std::vector<double> q(24, 0.0);
      for (int k = 0; k < 4; ++k) {
        const double x = T.RoiNodes[size_t(k)]._[1], y = T.RoiNodes[size_t(k)]._[2];
        q[size_t(6 * k + 2)] = f.w(x, y);
        q[size_t(6 * k + 3)] = f.wy(x, y);   // theta x = dw/dy
        q[size_t(6 * k + 4)] = -f.wx(x, y);  // theta y = -dw/dx
      }
      const double ref = 0.5 * D[f.kind] * a * b;
      EXPECT_NEAR(Energy(T, q), ref, 1e-12 * ref) << f.name << " beam " << beam;
    }
  }
}

TEST_F(ANCFIntegrals, MembranePatchTestsOnTrapezoids) {
  // u = X, v = Y: strains (1, 1, 0); u = Y, v = X: shear strain 2.
  mat.nu = 0.3;
  for (bool drilling : {false, true})
    for (double eps : {0.0, 0.3, -0.4}) {
      owner.Drilling = drilling;
      TANCFRectangleTemplate T(&owner);
      const double a = 1.4, b = 0.8;
      SetPlate(T, a, b, eps, mat);
      T.E2 = 1.2e11;
      T.G12 = 0.6e11;
      ASSERT_TRUE(T.Init());
      const double den = 1 - T.mu1 * T.mu2;
      const double Q11 = T.E1 / den, Q22 = T.E2 / den, Q12 = T.E1 * T.mu2 / den;
      const double V = mat.h * a * b;
      const double tol = drilling ? 1e-7 : 1e-12;
      std::vector<double> q1(24, 0.0), q2(24, 0.0);
      for (int k = 0; k < 4; ++k) {
        const double X = T.RoiNodes[size_t(k)]._[1], Y = T.RoiNodes[size_t(k)]._[2];
        q1[size_t(6 * k)] = X;
        q1[size_t(6 * k + 1)] = Y;
        q2[size_t(6 * k)] = Y;
        q2[size_t(6 * k + 1)] = X;
      }
      const double e1 = 0.5 * V * (Q11 + 2 * Q12 + Q22), e2 = 0.5 * V * T.G12 * 4;
      EXPECT_NEAR(Energy(T, q1), e1, tol * e1) << eps << " drilling " << drilling;
      EXPECT_NEAR(Energy(T, q2), e2, tol * e2) << eps << " drilling " << drilling;
    }
}

TEST_F(ANCFIntegrals, DrillingClosedFormsEqualQuadratureOverTheTrapezoid) {
  owner.Drilling = true;
  std::vector<double> gx, gw;
  GaussLegendre(40, gx, gw);
  for (double eps : {0.0, 0.3, -0.4}) {
    TANCFRectangleTemplate T(&owner);
    const double a = 1.2, b = 0.9;
    SetPlate(T, a, b, eps, mat);
    ASSERT_TRUE(T.Init());
    const double m = T.Mass, dens = m / (a * b);
    for (int k = 1; k <= 4; ++k) {
      TVector3 mass(0.0), moment(0.0);
      TMatrix3 P(0.0);
      for (size_t j = 0; j < gx.size(); ++j) {
        const double Y = gx[j] * b / 2;
        const double half = a / 2 * (1 + eps * Y / b);
        for (size_t i = 0; i < gx.size(); ++i) {
          const double X = gx[i] * half;
          const double w = gw[i] * gw[j] * half * (b / 2) * dens;
          const TVector3 S = T.DrillingForm(k, X, Y);
          mass += S * w;
          moment += TVector3(Y * S._[3], -X * S._[3], X * S._[2] - Y * S._[1]) * w;
          for (int r = 1; r <= 3; ++r) {
            P._[r][1] += w * S._[r] * X;
            P._[r][2] += w * S._[r] * Y;
          }
        }
      }
      const double scale = m * (a + b);
      const TMatrix3& Mr = T.Mrq_p[size_t(k - 1)];
      const TMatrix3& Mp = T.Mpq_p[size_t(k - 1)];
      for (int r = 1; r <= 3; ++r) {
        EXPECT_NEAR(Mr._[r][3], mass._[r], 1e-12 * scale) << "mass " << k << " eps " << eps;
        EXPECT_NEAR(Mp._[r][3], moment._[r], 1e-12 * scale * (a + b)) << "moment " << k << " eps " << eps;
      }
      const double tr = P.Trace();
      const TMatrix3& L = T.L_i[size_t(6 * k - 1)];
      for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 3; ++c)
          EXPECT_NEAR(L._[r][c], P._[r][c] - (r == c ? tr : 0), 1e-12 * scale * (a + b))
              << "dyad " << k << " " << r << c << " eps " << eps;
    }
  }
}

TEST_F(ANCFIntegrals, SimpsonSumsAreExactForCubicsAlongEachDirection) {
  // The membrane stiffness of a rectangle (bilinear forms, quadratic
  // integrands) equals its closed form: K_uu of node 1 = h*(Q11*b/(3a) +
  // G12*a/(3b)).
  TANCFRectangleTemplate T(&owner);
  const double a = 0.8, b = 1.7;
  SetPlate(T, a, b, 0, mat);
  ASSERT_TRUE(T.Init());
  const double den = 1 - T.mu1 * T.mu2;
  const double Q11 = T.E1 / den, G = T.G12;
  const double k11 = mat.h * (Q11 * b / (3 * a) + G * a / (3 * b));
  EXPECT_NEAR(T.Kuv(1, 1), k11, 1e-12 * k11);
  // u1-v1 coupling: h*(Q12 + G)/4 with the sign of dL1/dx*dL1/dy.
  const double k12 = mat.h * (T.E1 * T.mu2 / den + G) / 4;
  EXPECT_NEAR(T.Kuv(1, 2), k12, 1e-12 * k11);
  // The deflection mass of node 1 with the tensor-product forms:
  // (13/35)^2*m for H1 x H1.
  owner.Beam = true;
  TANCFRectangleTemplate H(&owner);
  SetPlate(H, a, b, 0, mat);
  ASSERT_TRUE(H.Init());
  const double m = H.Mass;
  // H1^2 integrates to 13/35 along each direction; Simpson with 15 cells is
  // exact only to O(h^4) for the degree 6 integrand.
  EXPECT_NEAR(H.Mqq[0][0].m11._[3][3], m * (13.0 / 35) * (13.0 / 35), 1e-6 * m);
}

}  // namespace
