#include <gtest/gtest.h>

#include <cmath>

#include "modules/curvedata/editor/CurveView.h"
#include "modules/curvedata/editor/tests/CurveEditorTestSupport.h"

namespace zq::curvedata {
namespace {

using namespace testing;

struct TFitCase {
  const char* Name;
  std::vector<std::vector<TNode>> Curves;
  TViewBox Expected;  // the ranges without equal scaling
};

// Bounds b widened by 5 % of each span on both sides.
TViewBox Widened(TViewBox b) {
  const double dx = 0.05 * b.SpanX(), dy = 0.05 * b.SpanY();
  return {b.MinX - dx, b.MaxX + dx, b.MinY - dy, b.MaxY + dy};
}

TEST(CurveView, FullViewWithoutEqualScaling) {
  const TFitCase cases[] = {
      {"no curves", {}, {-2.2, 2.2, -2.2, 2.2}},
      {"an empty curve", {{}}, {-2.2, 2.2, -2.2, 2.2}},
      // x .. x + 10 and y − 10 .. y + 10, then 5 % on each side.
      {"one node", {{{3, -4}}}, Widened({3, 13, -14, 6})},
      // Equal X: the X range grows by the Y span (4) on both sides.
      {"vertical line", {{{1, -1}, {1, 3}}}, Widened({-3, 5, -1, 3})},
      // Equal Y: the Y range grows by the X span (6) on both sides, centred on y.
      {"horizontal line", {{{-2, 5}, {4, 5}}}, Widened({-2, 4, -1, 11})},
      {"two curves", {{{0, 0}, {1, 1}}, {{-3, 2}, {5, -6}}}, Widened({-3, 5, -6, 2})},
  };
  for (const TFitCase& c : cases) {
    SCOPED_TRACE(c.Name);
    curves::TContinuumList list;
    for (const auto& nodes : c.Curves) AddCurve(list, nodes);
    const TViewBox r = PlainFullViewRanges(FullViewBounds(CurvesBox({&list})));
    EXPECT_NEAR(r.MinX, c.Expected.MinX, 1e-12);
    EXPECT_NEAR(r.MaxX, c.Expected.MaxX, 1e-12);
    EXPECT_NEAR(r.MinY, c.Expected.MinY, 1e-12);
    EXPECT_NEAR(r.MaxY, c.Expected.MaxY, 1e-12);
  }
}

TEST(CurveView, EmptyBoxIsMarkedByHugeBounds) {
  curves::TContinuumList list;
  const TViewBox b = CurvesBox({&list, nullptr});
  EXPECT_EQ(b.MinX, 1e300);
  EXPECT_EQ(b.MaxX, -1e300);
  const TViewBox f = FullViewBounds(b);
  EXPECT_EQ(f.MinX, -2);
  EXPECT_EQ(f.MaxY, 2);
}

TEST(CurveView, AFullCircleContributesItsCentrePlusMinusRadius) {
  // Centre (1, 2), the second node on the circle at distance 5.
  curves::TContinuumList list;
  AddCurve(list, {{1, 2}, {4, 6, curves::ctCircle}});
  ASSERT_TRUE(list.GetItem(0)->IsFullCircle());
  const TViewBox b = CurvesBox({&list});
  EXPECT_NEAR(b.MinX, -4, 1e-9);
  EXPECT_NEAR(b.MaxX, 6, 1e-9);
  EXPECT_NEAR(b.MinY, -3, 1e-9);
  EXPECT_NEAR(b.MaxY, 7, 1e-9);
}

TEST(CurveView, ExampleCurvesWidenTheBox) {
  curves::TContinuumList edited, examples;
  AddCurve(edited, {{0, 0}, {1, 1}});
  AddCurve(examples, {{-5, 0.5}, {0, 9}});
  const TViewBox b = CurvesBox({&edited, &examples});
  EXPECT_EQ(b.MinX, -5);
  EXPECT_EQ(b.MaxX, 1);
  EXPECT_EQ(b.MinY, 0);
  EXPECT_EQ(b.MaxY, 9);
}

TEST(CurveView, NearlyEqualUsesARelativeAndAnAbsoluteTolerance) {
  EXPECT_TRUE(NearlyEqual(1e6, 1e6 * (1 + 5e-13)));
  EXPECT_FALSE(NearlyEqual(1e6, 1e6 * (1 + 5e-12)));
  EXPECT_TRUE(NearlyEqual(0, 5e-13));
  EXPECT_FALSE(NearlyEqual(0, 5e-12));
  // A line whose ends differ by less than the tolerance counts as vertical.
  curves::TContinuumList list;
  AddCurve(list, {{1, 0}, {1 + 1e-14, 2}});
  const TViewBox f = FullViewBounds(CurvesBox({&list}));
  EXPECT_NEAR(f.MinX, 1 - 2, 1e-9);
  EXPECT_NEAR(f.MaxX, 1 + 2, 1e-9);
}

TEST(CurveView, SamplingMeasure) {
  // The larger units per pixel of the two axes, over 100000.
  EXPECT_DOUBLE_EQ(SamplingUnitsPerPixel(10, 50, 4, 100), 0.2 / 100000);
  EXPECT_DOUBLE_EQ(SamplingUnitsPerPixel(1, 500, 8, 100), 0.08 / 100000);
  // Nothing to measure: 1 / 100000.
  EXPECT_DOUBLE_EQ(SamplingUnitsPerPixel(0, 0, 0, 0), 1e-5);
}

}  // namespace
}  // namespace zq::curvedata
