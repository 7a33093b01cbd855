#pragma once
// Segment clipping checked against the Liang–Barsky parametric clipping of
// the same segment in floating point, over random segments whose ends lie
// near the area or far away (up to the clamped pixel coordinates).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>

#include "graphs/plot2d/PlotClipping.h"

namespace zq::graphs::testing {

struct TClipArea {
  int32_t L = 40, T = 10, R = 394, B = 200;
};

// The Liang–Barsky parameters t0 <= t1 of the visible part of P0 + t (P1 - P0),
// t in [0, 1]; false when nothing is visible.
inline bool LiangBarskyWide(const TClipArea& A, double Margin, double x0, double y0, double x1, double y1,
                            double& t0, double& t1);
inline bool LiangBarsky(const TClipArea& A, double x0, double y0, double x1, double y1, double& t0, double& t1) {
  return LiangBarskyWide(A, 0, x0, y0, x1, y1, t0, t1);
}

// The same for the area widened by Margin pixels on every side.
inline bool LiangBarskyWide(const TClipArea& A, double Margin, double x0, double y0, double x1, double y1,
                            double& t0, double& t1) {
  const double dx = x1 - x0, dy = y1 - y0;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x0 - (A.L - Margin), (A.R + Margin) - x0, y0 - (A.T - Margin), (A.B + Margin) - y0};
  t0 = 0;
  t1 = 1;
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double r = q[i] / p[i];
    if (p[i] < 0)
      t0 = std::max(t0, r);
    else
      t1 = std::min(t1, r);
  }
  return t0 <= t1;
}

// Checks one segment; an empty text when the clipping agrees with the
// reference, else what went wrong.
inline std::string CheckClip(const TClipArea& A, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  int32_t a = x1, b = x2, c = y1, d = y2;
  const bool got = ClipSegment(A.L, A.T, A.R, A.B, a, b, c, d);
  double t0, t1;
  const bool ref = LiangBarsky(A, x1, y1, x2, y2, t0, t1);
  const double dx = double(x2) - x1, dy = double(y2) - y1, len = std::hypot(dx, dy);
  const double visible = ref ? (t1 - t0) * len : 0;
  // Clearly visible: at least 4 pixels of it, away from the area's corners.
  if (visible > 4 && !got) return "visible part refused";
  if (!got) return {};
  // The crossings of the left and right edges are truncated to whole
  // pixels, the second from the first: each end lies less than 2 pixels
  // (vertically) off the line, and the top and bottom crossings round x by
  // half a pixel more. So the ends lie within 2.5 pixels of the line, in the
  // part of it that passes the area widened by that much.
  const double tol = 2.5;
  double w0, w1;
  if (!LiangBarskyWide(A, tol, x1, y1, x2, y2, w0, w1)) return "invisible segment accepted";
  for (auto [px, py] : {std::pair<double, double>{a, c}, {b, d}}) {
    if (px < A.L || px > A.R || py < A.T || py > A.B) return "end outside the area";
    if (len == 0) continue;
    const double dist = std::fabs((px - x1) * dy - (py - y1) * dx) / len;
    if (dist > tol) return "end off the segment's line";
    const double t = ((px - x1) * dx + (py - y1) * dy) / (len * len);
    const double slack = tol / len;
    if (t < w0 - slack || t > w1 + slack) return "end outside the visible part";
  }
  if (visible > 4 && ((double(b) - a) * dx + (double(d) - c) * dy) < 0) return "ends swapped";
  return {};
}

// A coordinate near the area, far away, or clamped.
inline int32_t RandomCoordinate(std::mt19937_64& Gen) {
  std::uniform_int_distribution<int> kind(0, 5);
  switch (kind(Gen)) {
    case 0:
      return MaxPixelCoordinate;
    case 1:
      return -MaxPixelCoordinate;
    case 2:
      return std::uniform_int_distribution<int32_t>(-MaxPixelCoordinate, MaxPixelCoordinate)(Gen);
    case 3:
      return std::uniform_int_distribution<int32_t>(-100000, 100000)(Gen);
    default:
      return std::uniform_int_distribution<int32_t>(-60, 460)(Gen);
  }
}

}  // namespace zq::graphs::testing
