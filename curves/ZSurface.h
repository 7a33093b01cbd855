#pragma once
// Plane helpers of the Z-surfaces built from meshes: the height of a point on
// the plane of a triangle and the test whether a straight segment meets an
// axis-parallel rectangle (picking faces by a rectangle). The regular height
// grid of a graphic element's mesh, which uses the first, is built next to
// the element (graphics/RegularZGrid.h).

#include <array>

namespace zq::curves {

// (x1, y1, z1, x2, y2, z2, x3, y3, z3).
using TTrianglePoints = std::array<double, 9>;

// z at (x, y) of the plane through the three points: linear interpolation in
// barycentric coordinates, valid outside the triangle too. The triangle's
// projection onto the XY plane must have a non-zero area.
double TrianglePlaneZ(double x, double y, const TTrianglePoints& Triangle);

// Whether the segment (x1, y1)-(x2, y2) meets the rectangle XMin..XMax,
// YMin..YMax (edges included); note the order of the rectangle's arguments.
bool SegmentIntersectsRectangle(double x1, double y1, double x2, double y2, double XMin, double XMax, double YMax,
                                double YMin);

}  // namespace zq::curves
