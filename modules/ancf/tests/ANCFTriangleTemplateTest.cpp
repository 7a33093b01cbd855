// The triangular shell element's template: the conical rule against exact
// area-coordinate integrals, the membrane and bending patch tests against
// the energies of constant strains and curvatures (isotropic and
// orthotropic), the mass of rigid motions, the free element's six rigid
// roots, its eigenpairs against LAPACK's dsygv, the weight of the
// higher-order membrane stiffness, and a triangle without area.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "modules/ancf/ANCFEigenSolver.h"
#include "modules/ancf/tests/ANCFTestSupport.h"
#include "modules/ancf/triangle/TriangleTemplate.h"

using namespace zq::modules::ancf;
using namespace zq::modules::ancf::testing;

namespace {

struct TMat {
  const char* Name;
  double E1, E2, nu12, G12;
  // nu21 = nu12 E2 / E1, as the parameter record gives it.
  double nu21() const { return nu12 * E2 / E1; }
};

const TMat Steel{"isotropic", 2.1e11, 2.1e11, 0.3, 2.1e11 / 2.6};
const TMat Ortho{"orthotropic", 1.81e11, 1.03e10, 0.28, 7.17e9};

struct TTri {
  const char* Name;
  double X[3], Y[3], H[3];
};

const TTri Tris[] = {
    {"right, uniform", {0, 1, 0}, {0, 0, 1}, {0.01, 0.01, 0.01}},
    {"scalene away from the origin", {2.0, 3.5, 2.4}, {-1.0, -0.7, 0.9}, {0.01, 0.01, 0.01}},
    {"obtuse, small", {0, 0.04, 0.05}, {0, 0, 0.005}, {0.002, 0.002, 0.002}},
};

void MakeTriangle(TANCFTriangleTemplate& T, const TTri& t, const TMat& m, double rho = 7800) {
  T.x1 = t.X[0], T.x2 = t.X[1], T.x3 = t.X[2];
  T.y1 = t.Y[0], T.y2 = t.Y[1], T.y3 = t.Y[2];
  for (int k = 1; k <= 3; ++k) T.SetTh(k, t.H[k - 1]);
  T.E1 = m.E1;
  T.E2 = m.E2;
  T.mu1 = m.nu12;
  T.mu2 = m.nu21();
  T.G12 = T.G23 = m.G12;
  T.Density = rho;
}

double Energy(const TRealRows& K, const std::vector<double>& q) {
  double e = 0;
  for (int i = 1; i <= K.Rows(); ++i)
    for (int j = 1; j <= K.Cols(); ++j) e += q[size_t(i - 1)] * K(i, j) * q[size_t(j - 1)];
  return e / 2;
}

// The textbook plane-stress matrix of an orthotropic sheet: Q12 = nu12 E2
// / (1 - nu12 nu21), symmetric by Maxwell's relation.
void PlaneStress(const TMat& m, double Q[3][3]) {
  const double d = 1 - m.nu12 * m.nu21();
  const double q[3][3] = {{m.E1 / d, m.nu12 * m.E2 / d, 0}, {m.nu12 * m.E2 / d, m.E2 / d, 0}, {0, 0, m.G12}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) Q[i][j] = q[i][j];
}

double Quadratic(const double Q[3][3], const double e[3]) {
  double s = 0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) s += e[i] * Q[i][j] * e[j];
  return s;
}

double MaxAbs(const TRealRows& K) {
  double m = 0;
  for (int i = 1; i <= K.Rows(); ++i)
    for (int j = 1; j <= K.Cols(); ++j) m = std::max(m, std::fabs(K(i, j)));
  return m;
}

double Norm2(const std::vector<double>& q) {
  double s = 0;
  for (double x : q) s += x * x;
  return s;
}

TDense ToDense(const TRealRows& R) {
  TDense D(R.Rows());
  for (int i = 1; i <= R.Rows(); ++i)
    for (int j = 1; j <= R.Cols(); ++j) D(i, j) = R(i, j);
  return D;
}

}  // namespace

// The integral of L1^a L2^b L3^c over the unit right triangle is
// a! b! c! / (a + b + c + 2)!: the rule holds it exactly to degree 3, and
// its weights sum to 1/2.
TEST(ANCFTriangleTemplate, ConicalRuleIntegratesCubicsExactly) {
  const auto& rule = ConicalTriangleRule();
  ASSERT_EQ(rule.size(), 14u);
  auto fact = [](int n) {
    double f = 1;
    for (int k = 2; k <= n; ++k) f *= k;
    return f;
  };
  for (int a = 0; a <= 3; ++a)
    for (int b = 0; a + b <= 3; ++b)
      for (int c = 0; a + b + c <= 3; ++c) {
        double s = 0;
        for (const auto& p : rule) s += p.W * std::pow(p.L1, a) * std::pow(p.L2, b) * std::pow(1 - p.L1 - p.L2, c);
        EXPECT_NEAR(s, fact(a) * fact(b) * fact(c) / fact(a + b + c + 2), 1e-15) << a << b << c;
      }
  for (const auto& p : rule) {
    EXPECT_GT(p.W, 0);
    EXPECT_GT(p.L1, 0);
    EXPECT_GT(p.L2, 0);
    EXPECT_LT(p.L1 + p.L2, 1);
  }
}

// A linear displacement field with the nodes' drilling rotations equal to
// its rotation (dv/dx - du/dy)/2 stores 1/2 t A e^T E e, with the
// symmetric orthotropic material (E12 = E1 nu21 = E2 nu12).
TEST(ANCFTriangleTemplate, MembranePatchTest) {
  const double fields[][6] = {{1e-3, 0, 0, 0, 0, 0},    {0, 0, 0, 0, 0, 1e-3},         {0, 0, 1e-3, 0, 0, 0},
                              {0, 0, 0, 0, 1e-3, 0},    {2e-4, -3e-4, 5e-4, 7e-4, 1e-4, -6e-4}};
  for (const TMat& m : {Steel, Ortho})
    for (const TTri& t : Tris) {
      TMessages msgs;
      TANCFTriangleTemplate T(nullptr);
      MakeTriangle(T, t, m);
      ASSERT_TRUE(T.Init()) << T.LastError;
      double Q[3][3];
      PlaneStress(m, Q);
      const double A = 0.5 * ((t.X[1] - t.X[0]) * (t.Y[2] - t.Y[0]) - (t.X[2] - t.X[0]) * (t.Y[1] - t.Y[0]));
      const double xs[3] = {T._x1, T._x2, T._x3}, ys[3] = {T._y1, T._y2, T._y3};
      for (const auto& f : fields) {
        // u = f0 x + f1 y + 0.3, v = f2 x + f3 y - 0.1 plus the strain-free
        // rotation f4 and the stretch f5 along x (the rows are (ux, uy, vx,
        // vy, rot, stretch)).
        const double ux = f[0] + f[5], uy = f[1] - f[4], vx = f[2] + f[4], vy = f[3];
        std::vector<double> q(9);
        for (int n = 0; n < 3; ++n) {
          q[size_t(3 * n)] = ux * xs[n] + uy * ys[n] + 0.3;
          q[size_t(3 * n + 1)] = vx * xs[n] + vy * ys[n] - 0.1;
          q[size_t(3 * n + 2)] = (vx - uy) / 2;
        }
        const double e[3] = {ux, vy, uy + vx};
        const double expect = 0.5 * t.H[0] * A * Quadratic(Q, e);
        // The rigid part of q cancels in K q: the rounding scales with
        // |K| |q|^2.
        EXPECT_NEAR(Energy(T.Km, q), expect, 1e-13 * MaxAbs(T.Km) * Norm2(q) + 1e-10 * expect)
            << m.Name << ", " << t.Name;
      }
    }
}

// w = x^2/2, y^2/2, xy and a mixture, with slopes theta x = dw/dy and
// theta y = -dw/dx at the nodes, store 1/2 A k^T D k (k = (w,xx, w,yy,
// 2 w,xy), D = h^3/12 times the plane-stress matrix).
TEST(ANCFTriangleTemplate, BendingPatchTest) {
  struct TField {
    double a, b, c;  // w = a x^2/2 + b y^2/2 + c x y
  } fields[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.7, -1.3, 0.4}};
  for (const TMat& m : {Steel, Ortho})
    for (const TTri& t : Tris) {
      TMessages msgs;
      TANCFTriangleTemplate T(nullptr);
      MakeTriangle(T, t, m);
      ASSERT_TRUE(T.Init()) << T.LastError;
      double Q[3][3];
      PlaneStress(m, Q);
      const double h = t.H[0], A = T.Area;
      const double xs[3] = {T._x1, T._x2, T._x3}, ys[3] = {T._y1, T._y2, T._y3};
      for (const auto& f : fields) {
        std::vector<double> q(9);
        for (int n = 0; n < 3; ++n) {
          const double x = xs[n] + 0.2, y = ys[n] - 0.1;  // any origin
          q[size_t(3 * n)] = f.a * x * x / 2 + f.b * y * y / 2 + f.c * x * y;
          q[size_t(3 * n + 1)] = f.b * y + f.c * x;
          q[size_t(3 * n + 2)] = -(f.a * x + f.c * y);
        }
        const double k[3] = {f.a, f.b, 2 * f.c};
        const double expect = 0.5 * A * h * h * h / 12 * Quadratic(Q, k);
        EXPECT_NEAR(Energy(T.Kp, q), expect, 1e-9 * expect) << m.Name << ", " << t.Name;
      }
    }
}

// The right triangle (0, 0), (1, 0), (0, 1) of uniform thickness: area 1/2,
// mass rho h / 2, and a rigid translation along x carries the whole mass
// (the sum of the u-u entries of Mm); the same for w in Mp. The inertia
// integrals of the three translations sum to the mass for a tapered
// thickness too.
TEST(ANCFTriangleTemplate, MassOfRigidTranslations) {
  const TTri tapered{"tapered", {0.1, 1.3, 0.4}, {-0.2, 0.3, 1.1}, {0.01, 0.02, 0.035}};
  for (const TTri& t : {Tris[0], tapered}) {
    TMessages msgs;
    TANCFTriangleTemplate T(nullptr);
    MakeTriangle(T, t, Steel, 7800);
    ASSERT_TRUE(T.Init()) << T.LastError;
    const double A = 0.5 * ((t.X[1] - t.X[0]) * (t.Y[2] - t.Y[0]) - (t.X[2] - t.X[0]) * (t.Y[1] - t.Y[0]));
    const double m = 7800 * A * (t.H[0] + t.H[1] + t.H[2]) / 3;
    EXPECT_NEAR(T.Area, A, 1e-15);
    EXPECT_NEAR(T.Mass, m, 1e-12 * m);
    for (int comp = 0; comp < 2; ++comp) {
      double su = 0, sw = 0;
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
          su += T.Mm(3 * i + 1 + comp, 3 * j + 1 + comp);
          sw += T.Mp(3 * i + 1, 3 * j + 1);
        }
      EXPECT_NEAR(su, m, 1e-12 * m) << t.Name;
      EXPECT_NEAR(sw, m, 1e-12 * m) << t.Name;
    }
    TMatrix3 S(0.0);
    for (int k = 0; k < 3; ++k) S += T.Mrq_r[size_t(k)];
    for (int a = 1; a <= 3; ++a)
      for (int b = 1; b <= 3; ++b) EXPECT_NEAR(S._[a][b], a == b ? m : 0.0, 1e-12 * m) << t.Name << a << b;
  }
}

// The free element has six rigid roots (two translations and the turn in
// its plane, the normal translation and two tilts), all below 1e-6 of the
// first elastic one, and its roots ascend; the pairs of the membrane and
// the bending solved by rotations agree with LAPACK's dsygv to 1e-9.
TEST(ANCFTriangleTemplate, RigidRootsAndEigenpairsAgainstLapack) {
  const TTri tapered{"tapered", {0.1, 1.3, 0.4}, {-0.2, 0.3, 1.1}, {0.01, 0.02, 0.035}};
  for (const TMat& m : {Steel, Ortho})
    for (const TTri& t : {Tris[0], Tris[1], Tris[2], tapered}) {
      TMessages msgs;
      TANCFTriangleTemplate T(nullptr);
      MakeTriangle(T, t, m);
      ASSERT_TRUE(T.Init()) << T.LastError;
      ASSERT_TRUE(T.ComputeEigenModes());
      for (int j = 1; j < 18; ++j) EXPECT_LE(T.Roots[size_t(j - 1)], T.Roots[size_t(j)]) << j;
      // The rigid roots are rounding (the square root of the machine
      // precision times the largest eigenvalue): their squares, the
      // eigenvalues, lie below 1e-6 of the first elastic one's.
      for (int j = 0; j < 6; ++j) EXPECT_LT(std::fabs(T.Roots[size_t(j)]), 1e-3 * T.Roots[6]) << m.Name << t.Name;
      for (int part = 0; part < 2; ++part) {
        const TRealRows& K = part == 0 ? T.Km : T.Kp;
        const TRealRows& M = part == 0 ? T.Mm : T.Mp;
        std::vector<double> lam;
        TRealRows V;
        ASSERT_TRUE(SolveByJacobiRotations(9, K, M, lam, V));
        std::vector<double> k(81), mm(81), refL, refV;
        for (int i = 1; i <= 9; ++i)
          for (int j = 1; j <= 9; ++j) {
            k[size_t((i - 1) * 9 + j - 1)] = K(i, j);
            mm[size_t((i - 1) * 9 + j - 1)] = M(i, j);
          }
        ASSERT_TRUE(SolveDenseGeneralizedEigen(9, k, mm, refL, refV));
        std::vector<int> order(9);
        for (int i = 0; i < 9; ++i) order[size_t(i)] = i;
        std::sort(order.begin(), order.end(), [&](int a, int b) { return lam[size_t(a)] < lam[size_t(b)]; });
        const double top = refL[8];
        for (int i = 0; i < 9; ++i) {
          const int o = order[size_t(i)];
          EXPECT_NEAR(lam[size_t(o)], refL[size_t(i)], 1e-9 * top) << m.Name << t.Name << part << i;
          // Elastic modes apart from their neighbours: the same vector up
          // to its sign (both are mass-normalised).
          const bool apart = refL[size_t(i)] > 1e-6 * top &&
                             (i == 0 || refL[size_t(i)] - refL[size_t(i - 1)] > 1e-6 * top) &&
                             (i == 8 || refL[size_t(i + 1)] - refL[size_t(i)] > 1e-6 * top);
          if (!apart) continue;
          double dot = 0;
          for (int r = 1; r <= 9; ++r)
            for (int c = 1; c <= 9; ++c) dot += V(r, o + 1) * M(r, c) * refV[size_t(i * 9 + c - 1)];
          EXPECT_NEAR(std::fabs(dot), 1.0, 1e-9) << m.Name << t.Name << part << i;
        }
      }
    }
}

// The weight of the higher-order membrane stiffness, (1 - 4 nu12 nu21)/2:
// zero at nu12 = nu21 = 0.5, where the membrane keeps only its three
// constant strains (six zero roots), and held at zero beyond
// nu12 nu21 = 1/4, where it would make the element indefinite. (Without it
// the free element has more than six zero roots; whether its natural forms
// can still be made is not asked here.)
TEST(ANCFTriangleTemplate, HigherOrderMembraneWeight) {
  const struct {
    double E1, E2, nu12;
    double beta0;
    int zeroRoots;
  } cases[] = {
      {2.1e11, 2.1e11, 0.3, (1 - 4 * 0.09) / 2, 3},
      {2.1e11, 2.1e11, 0.5, 0, 6},
      {2.0e11, 1.0e11, 0.9, 0, 6},  // nu21 = 0.45: nu12 nu21 = 0.405
  };
  for (const auto& c : cases) {
    TMessages msgs;
    TANCFTriangleTemplate T(nullptr);
    const TMat m{"case", c.E1, c.E2, c.nu12, c.E2 / 2.6};
    MakeTriangle(T, Tris[1], m);
    const bool made = T.Init();
    if (c.zeroRoots == 3) EXPECT_TRUE(made) << T.LastError;
    EXPECT_NEAR(T.Beta0(), c.beta0, 1e-15) << c.nu12;
    const std::vector<double> L = ReferenceEigenvalues(ToDense(T.Km), ToDense(T.Mm));
    ASSERT_EQ(L.size(), 9u);
    int zeros = 0;
    for (double l : L) {
      EXPECT_GT(l, -1e-9 * L[8]) << c.nu12;
      if (std::fabs(l) < 1e-9 * L[8]) ++zeros;
    }
    EXPECT_EQ(zeros, c.zeroRoots) << c.nu12;
  }
}

// A triangle without area (three points on a line, or two equal), a node
// thickness of 0 or E1 of 0: Init fails with the template's message naming
// the body, and nothing divides by zero.
TEST(ANCFTriangleTemplate, ATriangleWithoutAreaFailsItsInit) {
  const struct {
    const char* Name;
    TTri Tri;
    double E1;
  } cases[] = {
      {"collinear", {"", {0, 1, 2}, {0, 1, 2}, {0.01, 0.01, 0.01}}, 2.1e11},
      {"two equal", {"", {0, 1, 1}, {0, 0, 0}, {0.01, 0.01, 0.01}}, 2.1e11},
      {"zero thickness", {"", {0, 1, 0}, {0, 0, 1}, {0.01, 0, 0.01}}, 2.1e11},
      {"no modulus", {"", {0, 1, 0}, {0, 0, 1}, {0.01, 0.01, 0.01}}, 0},
  };
  for (const auto& c : cases) {
    TMessages msgs;
    TTestOwner owner;
    owner.Name = "Sail";
    TANCFTriangleTemplate T(&owner);
    TMat m = Steel;
    m.E1 = m.E2 = c.E1;
    MakeTriangle(T, c.Tri, m);
    EXPECT_FALSE(T.Init()) << c.Name;
    EXPECT_NE(T.LastError.find("Sail"), std::string::npos) << T.LastError;
    EXPECT_NE(T.LastError.find("triangle has no area"), std::string::npos) << T.LastError;
    for (double r : T.Roots) EXPECT_TRUE(std::isfinite(r));
  }
}

// The forms at the vertices are the nodes' own coordinates, and at any
// point a rigid translation and a rigid turn in the plane move the point
// rigidly.
TEST(ANCFTriangleTemplate, FormsInterpolateTheNodesAndRigidMotions) {
  TMessages msgs;
  TANCFTriangleTemplate T(nullptr);
  MakeTriangle(T, Tris[1], Steel);
  ASSERT_TRUE(T.Init());
  double F[54];
  const double V[3][2] = {{1, 0}, {0, 1}, {0, 0}};
  for (int n = 0; n < 3; ++n) {
    T.GetTriangleForms(V[n][0], V[n][1], F);
    for (int m = 0; m < 3; ++m)
      for (int d = 0; d < 6; ++d)
        for (int c = 0; c < 3; ++c) {
          // The rotations move no vertex.
          const double expect = m == n && d == c && d < 3 ? 1.0 : 0.0;
          EXPECT_NEAR(F[(6 * m + d) * 3 + c], expect, 1e-14) << n << m << d << c;
        }
  }
  // Skip leaves the array as it is.
  F[0] = 42;
  T.GetTriangleForms(0.2, 0.3, F, true);
  EXPECT_EQ(F[0], 42);
  const double pts[][2] = {{0.2, 0.3}, {1.0 / 3, 1.0 / 3}, {0.05, 0.9}};
  const double w = 0.01;  // the turn about z
  for (const auto& p : pts) {
    T.GetTriangleForms(p[0], p[1], F);
    double x = 0, y = 0;
    T.GetXY(p[0], p[1], x, y);
    const double xs[3] = {T._x1, T._x2, T._x3}, ys[3] = {T._y1, T._y2, T._y3};
    double u = 0, v = 0;
    for (int n = 0; n < 3; ++n) {
      const double q[6] = {-w * ys[n], w * xs[n], 0, 0, 0, w};
      for (int d = 0; d < 6; ++d) {
        u += F[(6 * n + d) * 3] * q[d];
        v += F[(6 * n + d) * 3 + 1] * q[d];
      }
    }
    EXPECT_NEAR(u, -w * y, 1e-14);
    EXPECT_NEAR(v, w * x, 1e-14);
  }
}
