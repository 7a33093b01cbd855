/*
 * Builds lines from a direction and a point, measures and intersects them, and classifies points
 * and contours against polygons. The line builders all end in LineByDirection, which sets the
 * constant C that Distance and IntersectLines read. PointInPolygon carries the containment tests:
 * PolygonInsidePolygon applies it vertex by vertex, and ContourNestingFlags combines the result
 * with the sign of PolygonSignedArea. No state is kept between calls.
 */
#include "curves/PlaneGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "numerics/MathFunc.h"

namespace zq::curves {

using numerics::NormalizePairExt;
using numerics::ReadTypedValue;

double TPlaneLine::Distance(double Px, double Py) const {
  double d = std::fabs(DirX * Py - DirY * Px - C);
  double len = std::hypot(DirX, DirY);
  return len == 0 ? d : d / len;
}

bool LineByDirection(TPlaneLine& L, double DirX, double DirY, double Px, double Py) {
  L.DirX = DirX;
  L.DirY = DirY;
  // Direction (0, 2) through (3, 1) gives C = 0*1 - 2*3 = -6; Distance(5, 0) is then |-10 + 6| / 2
  // = 2.
  L.C = DirX * Py - DirY * Px;
  return DirX != 0 || DirY != 0;
}

bool PerpendicularLine(TPlaneLine& L, const TPlaneLine& Src, double Px, double Py) {
  return LineByDirection(L, -Src.DirY, Src.DirX, Px, Py);
}

bool BisectorLine(TPlaneLine& L, const TPlaneLine& L1, const TPlaneLine& L2, double Px, double Py) {
  double x1 = L1.DirX, y1 = L1.DirY, x2 = L2.DirX, y2 = L2.DirY;
  NormalizePairExt(x1, y1);
  NormalizePairExt(x2, y2);
  // Unit directions give both lines equal weight. Reversing one line yields the other bisector;
  // opposite directions cancel to zero.
  return LineByDirection(L, x1 + x2, y1 + y2, Px, Py);
}

bool IntersectLines(double& X, double& Y, const TPlaneLine& L1, const TPlaneLine& L2) {
  double ux1 = L1.DirX, uy1 = L1.DirY, ux2 = L2.DirX, uy2 = L2.DirY;
  NormalizePairExt(ux1, uy1);
  NormalizePairExt(ux2, uy2);
  if (std::fabs(std::fabs(ux1 * ux2 + uy1 * uy2) - 1) < 1e-15) return false;
  X = L1.C * L2.DirX - L1.DirX * L2.C;
  Y = L1.C * L2.DirY - L1.DirY * L2.C;
  double det = L1.DirX * L2.DirY - L1.DirY * L2.DirX;
  // X and Y are still numerators here, so coordinates of 1e6 or more are rejected before dividing.
  // The <= also rejects det = 0, which a zero direction produces although it passes the angle test
  // above.
  if (std::fabs(det) <= 1e-6 * std::fabs(X) || std::fabs(det) <= 1e-6 * std::fabs(Y)) return false;
  X /= det;
  Y /= det;
  return true;
}

int PointInPolygon(double Px, double Py, int TypeCode, int N, const void* XData, const void* YData,
                   const int* Indices, int Stride) {
  if (!XData || N <= 0) return -1;
  if (!YData) YData = static_cast<const unsigned char*>(XData) + std::abs(TypeCode);
  auto vertex = [&](int k, double& x, double& y) {
    int e = Indices ? Indices[k - 1] - 1 : k - 1;
    x = ReadTypedValue(TypeCode, XData, e, Stride);
    y = ReadTypedValue(TypeCode, YData, e, Stride);
  };
  // Crossings of a vertical ray from the point towards +y. An edge counts
  // when the point's abscissa lies in its half-open x-range [min, max) and
  // the edge passes above the point; vertical edges never count. Each vertex
  // above the point is thus counted once where the contour passes through
  // it and an even number of times where it only touches.
  int count = 0;
  double f, g;
  // Starting from vertex N makes the closing edge, N to 1, the first one tested.
  vertex(N, f, g);
  for (int i = 1; i <= N; ++i) {
    double m, o;
    vertex(i, m, o);
    if (Px == f && Py == g) return 0;  // a vertex
    double delta = m - f;
    if (delta != 0) {
      bool inClosed = (Px >= f && Px <= m) || (Px <= f && Px >= m);
      if (inClosed) {
        double slope = (o - g) / delta;
        // Height of the edge above the point at Px. For the square (0,0), (1,0), (1,1), (0,1) and
        // the point (0.5, 0.5) the bottom edge gives -0.5 and the top 0.5: one crossing, so
        // inside.
        double r = slope * Px + (o - slope * m) - Py;
        if (r == 0) return 0;  // on the edge
        if (r > 0 && (Px < f) != (Px < m)) ++count;
      }
    } else if (Px == f && ((Py >= g && Py <= o) || (Py <= g && Py >= o))) {
      return 0;  // on a vertical edge
    }
    f = m;
    g = o;
  }
  return count % 2 == 1 ? 1 : -1;
}

bool PolygonInsidePolygon(int N1, const double* X1, const double* Y1, int N2, const double* X2, const double* Y2) {
  for (int i = 0; i < N1; ++i)
    if (PointInPolygon(X1[i], Y1[i], 8, N2, X2, Y2, nullptr, 0) < 0) return false;
  return true;
}

double PolygonSignedArea(int N, const double* X, const double* Y) {
  if (N <= 0) return 0;
  double s = 0;
  for (int i = 1; i <= N; ++i) {
    int cur = i - 1;
    int prev = i == 1 ? N - 1 : i - 2;
    s += Y[cur] * X[prev] - Y[prev] * X[cur];
  }
  return s / 2;
}

int PolygonOrientation(int N, const double* X, const double* Y) { return PolygonSignedArea(N, X, Y) > 0 ? 1 : -1; }

numerics::TIntArray ContourNestingFlags(const numerics::TIntArray& Counts, const std::vector<const double*>& Xs,
                                        const std::vector<const double*>& Ys) {
  size_t n = std::min(Counts.size(), std::min(Xs.size(), Ys.size()));
  numerics::TIntArray flags(n, 0);
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = 0; j < n; ++j)
      if (i != j && PolygonInsidePolygon(Counts[i], Xs[i], Ys[i], Counts[j], Xs[j], Ys[j])) ++flags[i];
    // A clockwise hole in one counter-clockwise outline has count 1, flipped here to 0; a
    // counter-clockwise hole keeps its 1.
    if (PolygonOrientation(Counts[i], Xs[i], Ys[i]) < 0) flags[i] ^= 1;
    flags[i] &= 1;
  }
  return flags;
}

// Green's theorem turns the area integrals into edge integrals, so the sums have meaning only
// after all edges of a closed contour are added, starting from zero; clockwise contours subtract.
// In the unit square the top edge (1,1)-(0,1) alone gives F = 1 and the right edge (1,0)-(1,1)
// alone gives Jx = (6 + 2) / 24 = 1/3.
void AddEdgeSectionProps(double x1, double y1, double x2, double y2, double& F, double& Sx, double& Sy, double& Jx,
                         double& Jy, double& Jxy) {
  double a = x1 + x2, dx = x2 - x1, e = y1 + y2, dy = y2 - y1;
  F -= dx * e / 2;
  Sx += dy * (a * e + dx * dy / 3) / 4;
  Sy += dy * (a * a + dx * dx / 3) / 8;
  Jx += dy * (3 * a * e * e + 2 * e * dx * dy + a * dy * dy) / 24;
  Jy += a * dy * (a * a + dx * dx) / 24;
  Jxy += dy * (3 * a * a * e + 2 * a * dx * dy + dx * dx * e) / 48;
}

}  // namespace zq::curves
