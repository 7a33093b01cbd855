/*
 * Checks two geometry helpers against results that can be worked out by hand. TrianglePlaneZ must
 * reproduce a known plane from three of its points, and SegmentIntersectsRectangle must tell
 * whether a segment meets a fixed rectangle, whichever end is given first.
 */
#include "curves/ZSurface.h"

#include <gtest/gtest.h>

namespace zq::curves {
namespace {

TEST(ZSurfaceTest, TrianglePlaneZInterpolatesInsideAndOutside) {
  // The plane z = 1 + 2x - 3y through three of its points.
  auto z = [](double x, double y) { return 1 + 2 * x - 3 * y; };
  const TTrianglePoints T{0, 0, z(0, 0), 4, 1, z(4, 1), 1, 5, z(1, 5)};
  // The last two points lie outside the triangle, where the plane simply goes on: at (-3, 7) the
  // value is 1 - 6 - 21 = -26.
  for (auto [x, y] : {std::pair{0.0, 0.0}, {1.0, 1.0}, {4.0, 1.0}, {-3.0, 7.0}, {10.0, -2.0}})
    EXPECT_NEAR(TrianglePlaneZ(x, y, T), z(x, y), 1e-12) << x << ", " << y;
  // The vertex order does not matter.
  const TTrianglePoints R{1, 5, z(1, 5), 4, 1, z(4, 1), 0, 0, z(0, 0)};
  EXPECT_NEAR(TrianglePlaneZ(2, 2, R), z(2, 2), 1e-12);
}

TEST(ZSurfaceTest, SegmentIntersectsRectangle) {
  // The rectangle 0..10 x 0..5, given as XMin, XMax, YMax, YMin.
  struct Case {
    double x1, y1, x2, y2;
    // Touching counts as meeting, as the case with one end on the corner shows.
    bool Meets;
    const char* What;
  };
  const Case Cases[] = {
      {5, 2, 20, 20, true, "one end inside"},
      {10, 5, 20, 20, true, "one end on the corner"},
      {-5, 1, -1, 4, false, "both ends left"},
      {2, 6, 8, 9, false, "both ends above"},
      {-5, -5, 15, 10, true, "diagonal through"},
      {-2, 3, 12, 3, true, "horizontal through"},
      {4, -3, 4, 9, true, "vertical through"},
      {-5, 3, 3, 12, false, "diagonal missing the corner"},
      {-1, 8, 12, -9, true, "steep line across the top and the bottom"},
      {12, 2, 20, -9, false, "right and below, not crossing"},
  };
  for (const Case& c : Cases) {
    // For the diagonal that misses, the line reaches x = 0 at y = 3 + 5 * 9/8 = 8.625, above the
    // corner at 5.
    EXPECT_EQ(SegmentIntersectsRectangle(c.x1, c.y1, c.x2, c.y2, 0, 10, 5, 0), c.Meets) << c.What;
    EXPECT_EQ(SegmentIntersectsRectangle(c.x2, c.y2, c.x1, c.y1, 0, 10, 5, 0), c.Meets) << c.What << " (reversed)";
  }
}

}  // namespace
}  // namespace zq::curves
