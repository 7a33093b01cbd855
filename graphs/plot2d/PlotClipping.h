#pragma once
// Pixel arithmetic of the two-dimensional graph window: the clamped rounding
// of real pixel positions and the clipping of integer segments to the plot
// area. No windowing here, so the arithmetic can be checked on its own.

#include <cstdint>

namespace zq::graphs {

// The largest pixel coordinate a real position is rounded to.
constexpr int32_t MaxPixelCoordinate = 2147483646;

// v rounded to the nearest integer (ties to even) when |v| <= 2147483646,
// otherwise sign(v) * 2147483646; 0 for a value that is not a number.
int32_t ClampedRound(double v);

// Clips the segment (x1, y1)-(x2, y2) to the rectangle L..R x T..B (edges
// included): false when nothing of it is visible (the four values are then
// unspecified), else true with the visible part, (x1, y1) still the first
// end. The proportions are computed in wide integers, so ends far outside
// the area (up to the clamped coordinates) give exact crossings.
bool ClipSegment(int32_t L, int32_t T, int32_t R, int32_t B, int32_t& x1, int32_t& x2, int32_t& y1, int32_t& y2);

}  // namespace zq::graphs
