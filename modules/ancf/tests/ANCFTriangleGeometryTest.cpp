// The plane geometry of the triangular shell element: area, mass and the
// inertia of a linearly varying thickness against the exact integrals of
// area-coordinate monomials (the integral of L1^a L2^b L3^c over a triangle
// is 2 A a! b! c! / (a + b + c + 2)!), and the area coordinates of points.

#include <gtest/gtest.h>

#include <cmath>

#include "modules/ancf/triangle/TriangleGeometry.h"

using namespace zq::modules::ancf;

namespace {

struct TCase {
  const char* Name;
  double X[3], Y[3], H[3];
};

const TCase Cases[] = {
    {"right, uniform", {0, 1, 0}, {0, 0, 1}, {0.01, 0.01, 0.01}},
    {"right, tapered", {0, 1, 0}, {0, 0, 1}, {0.01, 0.02, 0.04}},
    {"scalene away from the origin", {2.0, 3.5, 2.4}, {-1.0, -0.7, 0.9}, {0.005, 0.003, 0.008}},
    {"obtuse", {0, 4, 5}, {0, 0, 0.5}, {0.02, 0.01, 0.015}},
};

// The integral over the triangle of h u v, h, u, v linear with vertex
// values H, U, V: the sum over i, j, k of H_i U_j V_k times the integral
// of L_i L_j L_k (A/10 all alike, A/30 two alike, A/60 all different).
double Integral(double A, const double* H, const double* U, const double* V) {
  double s = 0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) {
        const double w = i == j && j == k ? A / 10 : i == j || j == k || i == k ? A / 30 : A / 60;
        s += H[i] * U[j] * V[k] * w;
      }
  return s;
}

}  // namespace

TEST(ANCFTriangleGeometry, AreaMassAndInertiaOfALinearlyVaryingThickness) {
  const double rho = 7850;
  for (const TCase& c : Cases) {
    TTriangleGeometry g;
    g.Init(c.X, c.Y, c.H, rho);
    // The area by the cross product of two edges.
    const double A = ((c.X[1] - c.X[0]) * (c.Y[2] - c.Y[0]) - (c.X[2] - c.X[0]) * (c.Y[1] - c.Y[0])) / 2;
    EXPECT_NEAR(g.Area, A, 1e-14 * std::fabs(A)) << c.Name;
    // The vertices about their centroid.
    EXPECT_NEAR(g.x[0] + g.x[1] + g.x[2], 0, 1e-14) << c.Name;
    EXPECT_NEAR(g.y[0] + g.y[1] + g.y[2], 0, 1e-14) << c.Name;
    EXPECT_NEAR(g.x[1] - g.x[0], c.X[1] - c.X[0], 1e-14) << c.Name;
    const double one[3] = {1, 1, 1};
    const double m = rho * Integral(A, c.H, one, one);
    EXPECT_NEAR(g.Mass, m, 1e-12 * m) << c.Name;
    const double Iyy = rho * Integral(A, c.H, g.y, g.y), Ixx = rho * Integral(A, c.H, g.x, g.x),
                 Ixy = rho * Integral(A, c.H, g.x, g.y);
    const double s = Iyy + Ixx;
    EXPECT_NEAR(g.ITensor._[1][1], Iyy, 1e-12 * s) << c.Name;
    EXPECT_NEAR(g.ITensor._[2][2], Ixx, 1e-12 * s) << c.Name;
    EXPECT_NEAR(g.ITensor._[3][3], Iyy + Ixx, 1e-12 * s) << c.Name;
    EXPECT_NEAR(g.ITensor._[1][2], -Ixy, 1e-12 * s) << c.Name;
    EXPECT_NEAR(g.ITensor._[2][1], -Ixy, 1e-12 * s) << c.Name;
    for (int k = 1; k <= 2; ++k) {
      EXPECT_EQ(g.ITensor._[k][3], 0.0) << c.Name;
      EXPECT_EQ(g.ITensor._[3][k], 0.0) << c.Name;
    }
  }
}

// The right triangle of uniform thickness h: area 1/2, mass rho h / 2,
// and about its centroid (1/3, 1/3) the moments rho h / 36 of a right
// triangle of unit legs and the product rho h / 72 (Ixy = -b^2 h^2 / 72).
TEST(ANCFTriangleGeometry, TheUnitRightTriangle) {
  const double X[3] = {0, 1, 0}, Y[3] = {0, 0, 1}, H[3] = {0.01, 0.01, 0.01};
  TTriangleGeometry g;
  g.Init(X, Y, H, 2);
  EXPECT_DOUBLE_EQ(g.Area, 0.5);
  EXPECT_DOUBLE_EQ(g.Mass, 0.5 * 2 * 0.01);
  EXPECT_NEAR(g.ITensor._[1][1], 2 * 0.01 / 36, 1e-16);
  EXPECT_NEAR(g.ITensor._[2][2], 2 * 0.01 / 36, 1e-16);
  EXPECT_NEAR(g.ITensor._[1][2], 2 * 0.01 / 72, 1e-16);
}

// Area coordinates: the vertices and the centroid, a point on an edge and
// one outside by less than 1e-12 count as inside; a point beyond an edge
// is outside; GetXY gives the point back from its coordinates.
TEST(ANCFTriangleGeometry, AreaCoordinatesOfPoints) {
  const double X[3] = {0, 1, 0}, Y[3] = {0, 0, 1}, H[3] = {1, 1, 1};
  TTriangleGeometry g;
  g.Init(X, Y, H, 1);
  const double c = 1.0 / 3;  // the centroid, the origin of the local plane
  struct TPoint {
    double x, y, L1, L2;
    bool Inside;
  };
  const TPoint points[] = {
      {0 - c, 0 - c, 1, 0, true},       {1 - c, 0 - c, 0, 1, true},      {0 - c, 1 - c, 0, 0, true},
      {0, 0, c, c, true},               {0.5 - c, 0.5 - c, 0, 0.5, true}, {0.5 - c, -c - 1e-13, 0.5, 0.5, true},
      {0.5 - c, -c - 1e-6, 0.5, 0.5, false}, {1 - c, 1 - c, -1, 1, false},
  };
  for (const TPoint& p : points) {
    double L1 = 9, L2 = 9;
    EXPECT_EQ(g.IsPointInTriangle(p.x, p.y, L1, L2), p.Inside) << p.x << " " << p.y;
    EXPECT_NEAR(L1, p.L1, 1e-5) << p.x << " " << p.y;
    EXPECT_NEAR(L2, p.L2, 1e-5) << p.x << " " << p.y;
    double x, y;
    g.GetXY(L1, L2, x, y);
    EXPECT_NEAR(x, p.x, 1e-14);
    EXPECT_NEAR(y, p.y, 1e-14);
  }
}

// A triangle without area has no area coordinates: nothing is inside and
// nothing is divided by its zero area.
TEST(ANCFTriangleGeometry, ATriangleWithoutAreaHoldsNoPoint) {
  const double X[3] = {0, 1, 2}, Y[3] = {0, 1, 2}, H[3] = {1, 1, 1};
  TTriangleGeometry g;
  g.Init(X, Y, H, 1);
  EXPECT_EQ(g.Area, 0.0);
  EXPECT_EQ(g.Mass, 0.0);
  double L1 = 9, L2 = 9;
  EXPECT_FALSE(g.IsPointInTriangle(0, 0, L1, L2));
  EXPECT_EQ(L1, 0.0);
  EXPECT_EQ(L2, 0.0);
}
