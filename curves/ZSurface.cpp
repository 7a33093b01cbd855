/*
 * Two independent geometric functions without shared state. The first evaluates a triangle's plane
 * at a point; the second sorts out simple segment positions by region codes and then intersects
 * the segment with the rectangle's sides.
 */
#include "curves/ZSurface.h"

namespace zq::curves {

double TrianglePlaneZ(double x, double y, const TTrianglePoints& T) {
  const double x1 = T[0], y1 = T[1], z1 = T[2];
  const double x2 = T[3], y2 = T[4], z2 = T[5];
  const double x3 = T[6], y3 = T[7], z3 = T[8];
  // Twice the signed area of the projected triangle.
  const double m = (x2 - x1) * (y3 - y1) - (x3 - x1) * (y2 - y1);
  // The sign of m cancels, so the order of the corners does not matter. For (0,0,0), (1,0,2),
  // (0,1,4) at (0.5, 0.5), m is 1 and z = 2 * 0.5 + 4 * 0.5 = 3.
  return z1 + (z2 - z1) * ((x - x1) * (y3 - y1) - (x3 - x1) * (y - y1)) / m +
         (z3 - z1) * ((x2 - x1) * (y - y1) - (x - x1) * (y2 - y1)) / m;
}

namespace {

enum : unsigned { ocLeft = 1, ocRight = 2, ocBelow = 4, ocAbove = 8 };

unsigned OutCode(double x, double y, double XMin, double XMax, double YMax, double YMin) {
  unsigned c = 0;
  if (x < XMin) c |= ocLeft;
  if (x > XMax) c |= ocRight;
  if (y < YMin) c |= ocBelow;
  if (y > YMax) c |= ocAbove;
  return c;
}

}  // namespace

bool SegmentIntersectsRectangle(double x1, double y1, double x2, double y2, double XMin, double XMax, double YMax,
                                double YMin) {
  const unsigned c1 = OutCode(x1, y1, XMin, XMax, YMax, YMin);
  const unsigned c2 = OutCode(x2, y2, XMin, XMax, YMax, YMin);
  if (c1 == 0 || c2 == 0) return true;
  // A shared bit puts both ends beyond the same side.
  if (c1 & c2) return false;
  // A vertical segment takes a huge slope and goes through the same tests.
  const double l = x2 == x1 ? 1e100 : (y2 - y1) / (x2 - x1);
  if (x1 <= XMin || x2 <= XMin) {
    const double y = y1 + l * (XMin - x1);
    if (y > YMin && y < YMax) return true;
  }
  if (x1 >= XMax || x2 >= XMax) {
    const double y = y1 + l * (XMax - x1);
    if (y > YMin && y < YMax) return true;
  }
  // A horizontal segment was settled by the two side tests; going on would divide by zero.
  if (l == 0) return false;
  if (y1 >= YMax || y2 >= YMax) {
    const double x = x1 + (YMax - y1) / l;
    if (x > XMin && x < XMax) return true;
  }
  // With both ends above the bottom side, the segment cannot cross it.
  if (y1 > YMin && y2 > YMin) return false;
  const double x = x1 + (YMin - y1) / l;
  return x > XMin && x < XMax;
}

}  // namespace zq::curves
