#pragma once
// What the curve editor's graph window shows: the box of its curves, the
// ranges "Показать все" fits to it, and the sampling measure of a redraw.

#include <initializer_list>

#include "curves/ContinuumList.h"

namespace zq::curvedata {

struct TViewBox {
  double MinX = 0, MaxX = 0, MinY = 0, MaxY = 0;
  double SpanX() const { return MaxX - MinX; }
  double SpanY() const { return MaxY - MinY; }
};

// Equal within max(1e-12 × the smaller magnitude, 1e-12).
bool NearlyEqual(double A, double B);

// The box of every node of the lists (null lists are skipped); a full
// circle gives its centre ± its radius. Nothing to show: minima 1e300,
// maxima −1e300.
TViewBox CurvesBox(std::initializer_list<const curves::TContinuumList*> Lists);

// The bounds the fit starts from: −2..2 on both axes when the box is empty
// (a minimum above 1e29); a degenerate side is widened (equal X: by the Y
// span on both sides, or to X + 10 when Y is equal too; equal Y: by the X
// span on both sides, or to Y + 10 when X stays equal).
TViewBox FullViewBounds(const TViewBox& Box);

// The ranges without equal scaling: each axis centre ± half its span × 1.1.
TViewBox PlainFullViewRanges(const TViewBox& Bounds);

// The sampling measure of a redraw: the larger of the axis spans over the
// pixels per unit (ScaleX, ScaleY; a zero scale counts as nothing), 1 when
// that is 0, divided by 100000. Segments are sampled with the density
// 1 / UnitsPerPixel.
double SamplingUnitsPerPixel(double SpanX, double ScaleX, double SpanY, double ScaleY);

// The rule that keeps a function curve y(x) single-valued while node Index
// is dragged to abscissa X: the first node stays left of node 1, the last
// right of the node before it, an inner node at or right of its left
// neighbour and left of its right one (mirrored for falling abscissae).
// Curves of one node allow every X.
bool FunctionDragAllowed(const curves::TCustomContinuum& Curve, int Index, double X);

}  // namespace zq::curvedata
