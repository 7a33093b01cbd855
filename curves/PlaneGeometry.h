#pragma once
// Plane geometry without classes: straight lines by direction and point,
// their intersection, bisector and perpendicular, the distance of a point
// from a line; the position of a point relative to a polygon, the signed
// area and orientation of a polygon, the nesting parity of a set of contours
// and one edge's contribution to a cross-section's area and moments.
//
// A polygon of N vertices is closed implicitly: its last vertex joins its
// first.

#include <vector>

#include "numerics/DyxOArr.h"

namespace zq::curves {

// The points (x, y) with DirX*y - DirY*x = C. (DirX, DirY) is the direction,
// of any non-zero length; a zero direction makes an invalid line.
struct TPlaneLine {
  double DirX = 0;
  double DirY = 0;
  double C = 0;
  // |DirX*Py - DirY*Px - C| / |(DirX, DirY)|; the undivided value when the
  // direction is zero.
  double Distance(double Px, double Py) const;
};

// The line through (Px, Py) along (DirX, DirY); false for a zero direction.
bool LineByDirection(TPlaneLine& L, double DirX, double DirY, double Px, double Py);
// The line through (Px, Py) perpendicular to Src: direction (-Src.DirY,
// Src.DirX); false when that is zero.
bool PerpendicularLine(TPlaneLine& L, const TPlaneLine& Src, double Px, double Py);
// The line through (Px, Py) along u1 + u2, the unit directions of L1 and L2
// (a zero direction stays zero); false when the sum is zero.
bool BisectorLine(TPlaneLine& L, const TPlaneLine& L1, const TPlaneLine& L2, double Px, double Py);
// The intersection point; false for parallel or nearly parallel lines and
// for an intersection unreasonably far away (X and Y then mean nothing).
bool IntersectLines(double& X, double& Y, const TPlaneLine& L1, const TPlaneLine& L2);

// 1 inside, -1 outside, 0 on the boundary (-1 when XData is null). The
// coordinates are read as values of TypeCode (8 for Double; see
// ReadTypedValue) every Stride bytes (0: the value size); vertex k is element
// Indices[k-1]-1 when Indices is given (1-based indices), else element k-1.
// A null YData means interleaved pairs: YData = XData + |TypeCode| bytes.
int PointInPolygon(double Px, double Py, int TypeCode, int N, const void* XData, const void* YData,
                   const int* Indices = nullptr, int Stride = 0);
// No vertex of the first polygon lies outside the second.
bool PolygonInsidePolygon(int N1, const double* X1, const double* Y1, int N2, const double* X2, const double* Y2);
// Positive for counter-clockwise vertex order.
double PolygonSignedArea(int N, const double* X, const double* Y);
// +1 when the signed area is positive, else -1 (also for zero area).
int PolygonOrientation(int N, const double* X, const double* Y);
// For each contour i (n the smallest of the three lengths): the number of
// other contours that hold it, plus one when it is clockwise, modulo 2. A 1
// marks a contour whose orientation does not match its nesting depth.
numerics::TIntArray ContourNestingFlags(const numerics::TIntArray& Counts, const std::vector<const double*>& Xs,
                                        const std::vector<const double*>& Ys);
// Adds the edge (x1, y1)-(x2, y2)'s contributions to the area F, the first
// moments Sx, Sy and the second moments Jx, Jy, Jxy of a contour.
void AddEdgeSectionProps(double x1, double y1, double x2, double y2, double& F, double& Sx, double& Sy, double& Jx,
                         double& Jy, double& Jxy);

}  // namespace zq::curves
