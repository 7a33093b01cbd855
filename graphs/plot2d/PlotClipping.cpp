#include "graphs/plot2d/PlotClipping.h"

#include <cmath>
#include <utility>

namespace zq::graphs {

int32_t ClampedRound(double v) {
  if (std::isnan(v)) return 0;
  if (std::fabs(v) <= double(MaxPixelCoordinate)) return int32_t(std::nearbyint(v));
  return v < 0 ? -MaxPixelCoordinate : MaxPixelCoordinate;
}

namespace {
// a + (b - c) * (d - e) div (f - g), the product exact and the quotient
// truncated towards zero.
int32_t Proportion(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f, int32_t g) {
  const __int128 num = __int128(int64_t(b) - c) * (int64_t(d) - e);
  const __int128 den = __int128(int64_t(f) - g);
  return int32_t(a + int64_t(num / den));
}
}  // namespace

bool ClipSegment(int32_t L, int32_t T, int32_t R, int32_t B, int32_t& x1, int32_t& x2, int32_t& y1, int32_t& y2) {
  // Work on copies, so that the same variable passed for both ends keeps
  // the call a point-in-area test.
  int32_t ax = x1, bx = x2, ay = y1, by = y2;
  bool swapped = false;
  if (bx < ax) {
    std::swap(ax, bx);
    std::swap(ay, by);
    swapped = true;
  }
  if (ax < L) {
    if (bx <= L) return false;
    ay = Proportion(by, ay, by, bx, L, bx, ax);
    ax = L;
  }
  if (bx > R) {
    if (ax >= R) return false;
    by = Proportion(by, ay, by, bx, R, bx, ax);
    bx = R;
  }
  if (by < ay) {
    std::swap(ax, bx);
    std::swap(ay, by);
    swapped = !swapped;
  }
  if (ay < T) {
    if (by < T) return false;
    ax = ClampedRound(ax + double(int64_t(bx) - ax) * double(int64_t(T) - ay) / double(int64_t(by) - ay));
    ay = T;
  }
  if (by > B) {
    if (ay > B) return false;
    bx = ClampedRound(ax + double(int64_t(bx) - ax) * double(int64_t(B) - ay) / double(int64_t(by) - ay));
    by = B;
  }
  if (swapped) {
    std::swap(ax, bx);
    std::swap(ay, by);
  }
  x1 = ax;
  x2 = bx;
  y1 = ay;
  y2 = by;
  return true;
}

}  // namespace zq::graphs
