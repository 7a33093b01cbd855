/*
 * Checks the small helpers behind the graph windows: the standard colours, rectangle tests, the
 * guarded logarithm, pixel rounding, the choice of points by abscissa and the shared image lists.
 * Most tests pass literals to free functions and compare the results, so they need no fixture and
 * no order. The image list test works on the one object that dmGraph returns on each call. There
 * the two halves meet, since StdColorToImageIndex gives the position of a colour's swatch in the
 * colour list.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "graphs/base/GraphImages.h"
#include "graphs/base/GraphUtils.h"

#include <QImage>

using namespace zq::graphs;
using namespace zq::ui;

TEST(GraphUtils, StandardColoursAndTheirCycle) {
  EXPECT_EQ(StdColors().size(), 16u);
  EXPECT_EQ(StdColorToImageIndex(clBlack), 0);
  // A colour outside the table gives 0, the same as black, so only IsStdColor can tell the two
  // apart.
  EXPECT_EQ(StdColorToImageIndex(RGBColor(1, 2, 3)), 0);
  EXPECT_EQ(StdColorToImageIndex(RGBColor(128, 0, 0)), 1);
  EXPECT_EQ(StdColorToImageIndex(RGBColor(0, 0, 255)), 12);
  EXPECT_EQ(StdColorToImageIndex(clWhite), 15);
  EXPECT_TRUE(IsStdColor(RGBColor(192, 192, 192)));
  EXPECT_FALSE(IsStdColor(RGBColor(1, 2, 3)));
  EXPECT_EQ(NextStdColor(clAqua), clBlack);
  EXPECT_EQ(NextStdColor(clWhite), clBlack);
  EXPECT_EQ(NextStdColor(RGBColor(1, 2, 3)), clBlack);
  // The cycle does not follow the image indices: black has index 0, but green comes next, not the
  // colour of index 1.
  EXPECT_EQ(NextStdColor(clBlack), clGreen);
  EXPECT_EQ(NextStdColor(clNavy), clGray);
  TColor c = clBlack;
  // Black returns at step 15 and not before, so the cycle holds 15 different colours. Aqua and
  // white both lead to black, so at most one of them can lie on it.
  for (int i = 0; i < 15; ++i) {
    c = NextStdColor(c);
    if (i < 14) EXPECT_NE(c, clBlack) << i;
  }
  EXPECT_EQ(c, clBlack);
}

TEST(GraphUtils, RectangleTestsIncludeTheBorders) {
  // Right and bottom belong to the rectangle: x = 30 is inside and 31 is outside.
  const TRect r{10, 20, 30, 40};
  EXPECT_TRUE(PointInRect({30, 40}, r));
  EXPECT_TRUE(PointInRect({10, 20}, r));
  EXPECT_FALSE(PointInRect({31, 40}, r));
  EXPECT_FALSE(PointInRect({10, 19}, r));
  EXPECT_TRUE(RectInRect(r, r));
  EXPECT_TRUE(RectInRect({12, 22, 30, 40}, r));
  EXPECT_FALSE(RectInRect({12, 22, 31, 40}, r));
}

TEST(GraphUtils, GuardedLogarithmAndRounding) {
  EXPECT_EQ(SafeLog10(0), -10);
  EXPECT_EQ(SafeLog10(-5), -10);
  // The floor of -10 equals the true logarithm at 1e-10, so the guarded curve has no jump there.
  EXPECT_EQ(SafeLog10(1e-10), -10);
  EXPECT_DOUBLE_EQ(SafeLog10(1000), 3);
  EXPECT_DOUBLE_EQ(SafeLog10(2e-10), std::log10(2e-10));
  // Halves go to the even neighbour; what has no integer is held in range.
  EXPECT_EQ(RoundPixel(0.5), 0);
  EXPECT_EQ(RoundPixel(1.5), 2);
  EXPECT_EQ(RoundPixel(2.5), 2);
  EXPECT_EQ(RoundPixel(-2.5), -2);
  EXPECT_EQ(RoundPixel(2.5000001), 3);
  // NaN has no sign to choose a limit by and becomes 0; values too large go to the limit on their
  // own side.
  EXPECT_EQ(RoundPixel(NAN), 0);
  EXPECT_EQ(RoundPixel(1e300), PixelLimit);
  EXPECT_EQ(RoundPixel(-INFINITY), -PixelLimit);
}

TEST(GraphUtils, PointsInAnXRange) {
  // The outputs start filled to show that a call replaces their contents. Both range ends count as
  // inside, and the input order is kept, so 1.5 stays last.
  std::vector<double> rx{9}, ry{9};
  SelectXYInRange({0, 1, 2, 3, 1.5}, {10, 11, 12, 13, 14}, 1, 2, rx, ry);
  EXPECT_EQ(rx, (std::vector<double>{1, 2, 1.5}));
  EXPECT_EQ(ry, (std::vector<double>{11, 12, 14}));
  // Arrays of different lengths give nothing at all, although the first pair would be complete and
  // in range.
  SelectXYInRange({0, 1}, {10}, 0, 5, rx, ry);
  EXPECT_TRUE(rx.empty() && ry.empty());
  SelectXYInRange({0, 1}, {10, 11}, 5, 6, rx, ry);
  EXPECT_TRUE(rx.empty() && ry.empty());
  SelectXYInRange({}, {}, 0, 1, rx, ry);
  EXPECT_TRUE(rx.empty() && ry.empty());
}

TEST(GraphUtils, ListDragObjectStartsEmpty) {
  TZQCustomDragObject d;
  EXPECT_EQ(d.ObjType, otNone);
  EXPECT_EQ(d.ObjTag, btNone);
  EXPECT_EQ(d.Data, nullptr);
  // Pins the enumerator's number: inserting another one ahead of it would shift it and fail here.
  EXPECT_EQ(int(btContainerBody), 27);
}

TEST(GraphImages, TheSharedListsAndTheirSizes) {
  TdmGraph& m = dmGraph();
  EXPECT_EQ(&m, &dmGraph());
  struct Case {
    TImageList* List;
    int Count, W, H;
  };
  const Case cases[] = {
      {m.ImageList, 2, 18, 18},
      {m.ImageListMarkers, 8, 15, 15},
      {m.ImageListBrushStyles, 8, 15, 15},
      {m.ilIconsGraphWindowColorless, 23, 24, 24},
      {m.ilIconsGraphWindowColorfull, 23, 24, 24},
      {m.ilIconsGraphWindowDisabled, 23, 24, 24},
      {m.ilGraphWindowsIconsOld, 6, 16, 16},
      {m.ilIconsGraphWindowSaveAnimationColorless, 3, 16, 16},
      {m.ilGraphWindowSliders, 4, 9, 10},
      {m.ilGraphWindowColorsList, 16, 16, 16},
      {m.ilIconsGraphWindowPopupMenu16x16, 6, 16, 16},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(k.List->Count(), k.Count);
    EXPECT_EQ(k.List->Width(), k.W);
    EXPECT_EQ(k.List->Height(), k.H);
  }
  // The swatch of a colour is that colour, at its image index.
  TBitmap b;
  ASSERT_TRUE(m.ilGraphWindowColorsList->GetBitmap(StdColorToImageIndex(clTeal), b));
  // The middle of the 16 by 16 swatch, clear of its edges.
  EXPECT_EQ(b.Canvas().Pixel(8, 8), clTeal);
  // Tool icons differ between the states, and from icon to icon.
  TBitmap a, c;
  m.ilIconsGraphWindowColorless->GetBitmap(4, a);
  m.ilIconsGraphWindowColorfull->GetBitmap(4, c);
  EXPECT_NE(a.Image(), c.Image());
  m.ilIconsGraphWindowColorless->GetBitmap(5, c);
  EXPECT_NE(a.Image(), c.Image());
}
