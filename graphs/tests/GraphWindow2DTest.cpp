// The two-dimensional graph window: clamped rounding, the mapping between
// the plane and the paint box, segment clipping, the axes with their ticks
// and labels, the press-and-hold navigation, the target point, the zoom
// frame and the parameter dialog.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/LocalisedStrings.h"
#include "graphs/plot2d/GraphWindow.h"
#include "graphs/plot2d/PlotClipping.h"
#include "graphs/tests/ClipReference.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/Responder.h"
#include "platform/ui/testing/MouseInput.h"
#include "platform/ui/testing/UiTesting.h"

using namespace zq::graphs;
using namespace zq::ui;
namespace t = zq::ui::testing;

namespace {

// A graph window whose plot area is W x H pixels (paint box W + 45 by
// H + 20 with the default margins).
std::unique_ptr<TGraphWindow> Window2D(int W = 354, int H = 190) {
  auto w = std::make_unique<TGraphWindow>(nullptr);
  w->SetClientSize(W + 45, H + 20 + w->StatusBar1->Height());
  w->FormResize(nullptr);
  w->FormPaint(nullptr);
  return w;
}

bool IsBlue(TGraphWindow& w, int X, int Y) { return w.MemBitMap.Canvas().Pixel(X, Y) == clBlue; }

bool HasText(const TGraphWindow& w, const std::string& Text, int X = -100000, int Y = -100000) {
  for (const auto& p : w.PaintedTexts)
    if (p.Text == Text && (X == -100000 || p.X == X) && (Y == -100000 || p.Y == Y)) return true;
  return false;
}

class GraphWindow2D : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    zq::base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc");
  }
};

}  // namespace

TEST(GraphWindow2DPixels, ClampedRoundingRoundsTiesToEvenAndClampsFarValues) {
  const struct {
    double v;
    int32_t r;
  } cases[] = {{0.5, 0},          {1.5, 2},          {2.5, 2},         {-0.5, 0},        {-1.5, -2},
               {105.5, 106},      {2147483646.0, 2147483646}, {2147483646.4, 2147483646},
               {3e9, 2147483646}, {-3e9, -2147483646}, {1e300, 2147483646}};
  for (const auto& c : cases) EXPECT_EQ(ClampedRound(c.v), c.r) << c.v;
}

TEST(GraphWindow2DPixels, ClippingAgreesWithLiangBarskyOverRandomFarSegments) {
  std::mt19937_64 gen(7);
  const zq::graphs::testing::TClipArea area;
  for (int i = 0; i < 20000; ++i) {
    const int32_t x1 = zq::graphs::testing::RandomCoordinate(gen), y1 = zq::graphs::testing::RandomCoordinate(gen),
                  x2 = zq::graphs::testing::RandomCoordinate(gen), y2 = zq::graphs::testing::RandomCoordinate(gen);
    ASSERT_EQ(zq::graphs::testing::CheckClip(area, x1, y1, x2, y2), "") << x1 << " " << y1 << " " << x2 << " " << y2;
  }
}

TEST(GraphWindow2DPixels, ClippingEdgeCases) {
  // Left of the area: refused.
  int32_t x1 = 0, x2 = 39, y1 = 50, y2 = 60;
  EXPECT_FALSE(ClipSegment(40, 10, 394, 200, x1, x2, y1, y2));
  // Crossing the whole area: the two border crossings, the first end first
  // (the segment runs from right to left).
  x1 = 500, x2 = 0, y1 = 100, y2 = 100;
  ASSERT_TRUE(ClipSegment(40, 10, 394, 200, x1, x2, y1, y2));
  EXPECT_EQ(x1, 394);
  EXPECT_EQ(x2, 40);
  EXPECT_EQ(y1, 100);
  EXPECT_EQ(y2, 100);
  // A vertical segment through the area.
  x1 = 100, x2 = 100, y1 = -1000, y2 = 1000;
  ASSERT_TRUE(ClipSegment(40, 10, 394, 200, x1, x2, y1, y2));
  EXPECT_EQ(y1, 10);
  EXPECT_EQ(y2, 200);
  // The same variables for both ends: a point-in-area test.
  int32_t x = 100, y = 100;
  EXPECT_TRUE(ClipSegment(40, 10, 394, 200, x, x, y, y));
  x = 395;
  EXPECT_FALSE(ClipSegment(40, 10, 394, 200, x, x, y, y));
  // The clamped ends of a diagonal through the area: the exact crossings.
  x1 = -2147483646, y1 = -2147483646, x2 = 2147483646, y2 = 2147483646;
  ASSERT_TRUE(ClipSegment(40, 10, 394, 200, x1, x2, y1, y2));
  EXPECT_EQ(x1, 40);
  EXPECT_EQ(y1, 40);
  EXPECT_EQ(x2, 200);
  EXPECT_EQ(y2, 200);
}

TEST_F(GraphWindow2D, CreationDefaults) {
  auto w = Window2D();
  EXPECT_EQ(w->minx(), 0);
  EXPECT_EQ(w->maxx(), 11);
  EXPECT_EQ(w->miny(), -1);
  EXPECT_EQ(w->maxy(), 1);
  EXPECT_EQ(w->OfsTop, 10);
  EXPECT_EQ(w->OfsBottom, 10);
  EXPECT_EQ(w->OfsLeft, 40);
  EXPECT_EQ(w->OfsRight, 5);
  EXPECT_TRUE(w->net);
  EXPECT_EQ(w->inside, 5);
  EXPECT_FALSE(w->use00);
  EXPECT_EQ(w->TargetMode(), grTargetPoint);
  EXPECT_FALSE(w->PanelTools->Visible());
  EXPECT_EQ(w->StatusBar1->PanelCount(), 2);
  EXPECT_EQ(w->StatusBar1->PanelWidth(0), 150);
  EXPECT_EQ(w->AxePen.Color, clBlue);
  EXPECT_EQ(w->NetPen.Style, psDot);
  EXPECT_EQ(w->CrossPen.Color, clRed);
  EXPECT_EQ(w->DrawWidth(), 399);
  EXPECT_EQ(w->DrawHeight(), 210);
  EXPECT_EQ(w->npix_x, 354);
  EXPECT_EQ(w->npix_y, 190);
}

TEST_F(GraphWindow2D, MappingAndSnappedConversion) {
  auto w = Window2D();
  int x, y;
  w->CoordFromRealToClient(0, 1, x, y);
  EXPECT_EQ(x, 40);
  EXPECT_EQ(y, 10);
  w->CoordFromRealToClient(11, -1, x, y);
  EXPECT_EQ(x, 394);
  EXPECT_EQ(y, 200);
  // Far away points stay representable.
  w->CoordFromRealToClient(1e30, -1e30, x, y);
  EXPECT_EQ(x, 2147483646);
  EXPECT_EQ(y, 2147483646);
  // 0..11 over 400 pixels: a pixel is 0.0275, its decade 0.01.
  auto v = Window2D(400, 190);
  for (int px = 40; px <= 440; px += 7) {
    double xr, yr;
    v->CoordFromClientToReal(px, 57, xr, yr);
    EXPECT_NEAR(xr * 100, std::round(xr * 100), 1e-6) << px;
    EXPECT_NEAR(xr, 0.0275 * (px - 40), 0.005 + 1e-9) << px;
  }
  // A region without a y span cannot be converted: the origin.
  v->SetRange(0, 11, 1, 1, false);
  double xr = 5, yr = 5;
  v->CoordFromClientToReal(100, 100, xr, yr);
  EXPECT_EQ(xr, 0);
  EXPECT_EQ(yr, 0);
}

TEST_F(GraphWindow2D, AxesOf354By190PlotAreaStepsTwoAndOneHalf) {
  auto w = Window2D();
  w->net = false;
  w->FormPaint(nullptr);
  // Row of the horizontal axis: 10 + 95 + 0.5 rounded to even = 106; the
  // vertical axis stands on the left edge (x = 0).
  const int Ay = 106, Ax = 40;
  auto col = [](double u) { return 40 + int(std::nearbyint(u * 354 / 11)); };
  auto row = [](double u) { return 10 + int(std::nearbyint((1 - u) * 190 / 2)); };
  // Major ticks every 2 (five pixels up from the axis), none at 0.
  for (double u : {2.0, 4.0, 6.0, 8.0, 10.0}) {
    const int c = col(u);
    for (int k = 1; k <= 4; ++k) EXPECT_TRUE(IsBlue(*w, c, Ay - k)) << u << " " << k;
    EXPECT_FALSE(IsBlue(*w, c, Ay - 5)) << u;
  }
  // Minor ticks every 0.4, two pixels high.
  for (double u : {0.4, 0.8, 1.2, 1.6, 2.4, 9.6, 10.8}) {
    const int c = col(u);
    EXPECT_TRUE(IsBlue(*w, c, Ay - 1)) << u;
    EXPECT_FALSE(IsBlue(*w, c, Ay - 2)) << u;
  }
  // Between the ticks nothing rises from the axis.
  EXPECT_FALSE(IsBlue(*w, col(1.0), Ay - 1));
  // Labels of the horizontal axis in tens, with "*10" and a raised 1.
  for (const char* s : {"0.2", "0.4", "0.6", "0.8"}) EXPECT_TRUE(HasText(*w, s, -100000, Ay + 1)) << s;
  EXPECT_TRUE(HasText(*w, "0.2", col(2) - 7, Ay + 1));
  EXPECT_TRUE(HasText(*w, "1", col(10), Ay + 1));
  EXPECT_TRUE(HasText(*w, "*10", -100000, Ay - 18));
  EXPECT_TRUE(HasText(*w, "1", -100000, Ay - 24));
  // Vertical ticks every 0.5 (five pixels right of the axis), minor every 0.1.
  for (double u : {0.5, -0.5}) {
    const int r = row(u);
    for (int k = 1; k <= 4; ++k) EXPECT_TRUE(IsBlue(*w, Ax + k, r)) << u;
    EXPECT_FALSE(IsBlue(*w, Ax + 5, r)) << u;
  }
  for (double u : {0.9, 0.1, -0.3}) {
    const int r = row(u);
    EXPECT_TRUE(IsBlue(*w, Ax + 2, r)) << u;
    EXPECT_FALSE(IsBlue(*w, Ax + 3, r)) << u;
  }
  for (auto [s, u] : {std::pair<const char*, double>{"1", 1}, {"0.5", 0.5}, {"-0.5", -0.5}, {"-1", -1}})
    EXPECT_TRUE(HasText(*w, s, Ax - 8 * int(std::string(s).size()), row(u) - 8)) << s;
  // No second factor on the vertical axis (E = 0); "0" at the origin.
  EXPECT_FALSE(HasText(*w, "*10", Ax + 10, 25));
  EXPECT_TRUE(HasText(*w, "0", 30, Ay + 1));
  // The red cross at the plot area's top-left corner.
  EXPECT_EQ(w->MemBitMap.Canvas().Pixel(40 + 3, 10), clRed);
  EXPECT_EQ(w->MemBitMap.Canvas().Pixel(40, 10 + 3), clRed);
  t::RenderToPng(*w, "graph_window_2d");
}

TEST_F(GraphWindow2D, GridFollowsNetAndMajorTicks) {
  auto w = Window2D();
  w->FormPaint(nullptr);
  const int c = 40 + int(std::nearbyint(4 * 354 / 11.0));
  // A dotted line (three on, three off) from the top down.
  EXPECT_TRUE(IsBlue(*w, c, 11));
  EXPECT_TRUE(IsBlue(*w, c, 13));
  EXPECT_FALSE(IsBlue(*w, c, 14));
  w->net = false;
  w->FormPaint(nullptr);
  EXPECT_FALSE(IsBlue(*w, c, 11));
  EXPECT_FALSE(w->PaintedTexts.empty());
}

TEST_F(GraphWindow2D, RegionWithoutZeroPutsTheAxesOnTheEdges) {
  auto w = Window2D();
  w->SetRange(3, 7, 2, 5, true);
  w->FormPaint(nullptr);
  // The horizontal axis on the bottom edge, no "0" label.
  for (int x = 41; x < 394; x += 37) EXPECT_TRUE(IsBlue(*w, x, 200)) << x;
  for (const auto& p : w->PaintedTexts) EXPECT_NE(p.Text, "0");
}

TEST_F(GraphWindow2D, NarrowAreaZeroSpansAndHeldButtons) {
  // A plot area 60 pixels wide: no horizontal ticks or labels, the frame
  // and the axes are drawn.
  auto w = Window2D(60, 190);
  w->FormPaint(nullptr);
  for (const auto& p : w->PaintedTexts) EXPECT_TRUE(p.Y != 107 || p.Text == "0") << p.Text;
  EXPECT_TRUE(IsBlue(*w, 40, 150));
  // A zero x span paints the frame and the axes, without horizontal ticks.
  auto z = Window2D();
  z->SetRange(3, 3, -1, 1, true);
  z->FormPaint(nullptr);
  EXPECT_TRUE(IsBlue(*z, 100, 10));
  EXPECT_TRUE(HasText(*z, "0.5"));
  for (const auto& p : z->PaintedTexts) EXPECT_NE(p.Y, 201) << p.Text;
  // A y span below 1e-20 leaves the previous picture.
  z->SetRange(0, 11, 1, 1 + 1e-21, false);
  z->MemBitMap.Canvas().SetPixel(200, 100, clLime);
  z->FormPaint(nullptr);
  EXPECT_EQ(z->MemBitMap.Canvas().Pixel(200, 100), clLime);
  // A held button: no labels, but the factor.
  auto h = Window2D();
  h->AxeMove = true;
  h->FormPaint(nullptr);
  EXPECT_TRUE(HasText(*h, "*10"));
  for (const auto& p : h->PaintedTexts) EXPECT_TRUE(p.Text == "*10" || p.Text == "1") << p.Text;
}

TEST_F(GraphWindow2D, HeldButtonsLeaveOutTicksNearTheTop) {
  // The horizontal axis 10 pixels below the top: y = 0 in -10 .. 0.5.
  auto w = Window2D();
  w->net = false;
  w->SetRange(0, 11, -10, 0.5, false);
  w->FormPaint(nullptr);
  const int Ay = 10 + int(std::nearbyint(190 * 0.5 / 10.5 + 0.5));
  ASSERT_LT(Ay, 10 + 22);
  const int c = 40 + int(std::nearbyint(4 * 354 / 11.0));
  EXPECT_TRUE(IsBlue(*w, c, Ay - 1));
  w->AxeMove = true;
  w->FormPaint(nullptr);
  EXPECT_FALSE(IsBlue(*w, c, Ay - 1));
  // The vertical ticks of the rows below the top's 18 pixels stay.
  const int r = 10 + int(std::nearbyint(190 * (0.5 + 4) / 10.5));
  EXPECT_TRUE(IsBlue(*w, 41, r));
  EXPECT_TRUE(IsBlue(*w, 44, r));
}

TEST_F(GraphWindow2D, PressAndHoldNavigation) {
  auto w = Window2D();
  // The middle button only repaints.
  w->NavigationMouseDown(w->HScaleSpeedButton, mbMiddle);
  EXPECT_EQ(w->maxx(), 11);
  EXPECT_EQ(w->HeldButton(), nullptr);
  // The left button narrows the left margin by 2 while it is above 5.
  w->NavigationMouseDown(w->LeftMoveSpeedButton, mbLeft);
  EXPECT_TRUE(w->AxeMove);
  EXPECT_TRUE(w->HoldTimer->Enabled());
  EXPECT_EQ(w->HoldTimer->Interval(), 30);
  for (int i = 0; i < 40; ++i) w->HoldTimer->Tick();
  EXPECT_EQ(w->OfsLeft, 4);
  w->NavigationMouseUp();
  EXPECT_FALSE(w->AxeMove);
  EXPECT_FALSE(w->HoldTimer->Enabled());
  // The right button widens it up to half the paint box width.
  w->NavigationMouseDown(w->LeftMoveSpeedButton, mbRight);
  for (int i = 0; i < 200; ++i) w->HoldTimer->Tick();
  w->NavigationMouseUp();
  EXPECT_GE(w->OfsLeft, w->DrawWidth() / 2);
  EXPECT_LE(w->OfsLeft, w->DrawWidth() / 2 + 1);
  // Scaling about the centre, and scrolling by 3 % of the span.
  auto s = Window2D();
  s->NavigationStep(s->HScaleSpeedButton, mbLeft);
  EXPECT_NEAR(s->minx(), 5.5 - 5.5 / 1.05, 1e-12);
  EXPECT_NEAR(s->maxx(), 5.5 + 5.5 / 1.05, 1e-12);
  s->NavigationStep(s->VScaleSpeedButton, mbRight);
  EXPECT_NEAR(s->maxy(), 1.05, 1e-12);
  s->SetRange(0, 10, -1, 1, true);
  s->NavigationStep(s->HMoveSpeedButton, mbLeft);
  EXPECT_NEAR(s->minx(), 0.3, 1e-12);
  EXPECT_NEAR(s->maxx(), 10.3, 1e-12);
  s->NavigationStep(s->VMoveSpeedButton, mbLeft);
  EXPECT_NEAR(s->maxy(), 1 - 0.06, 1e-12);
  // With the marker on the left edge, zooming keeps minx and pulls maxx.
  auto m = Window2D();
  m->use00 = true;
  m->x00 = 0;
  m->NavigationStep(m->HScaleSpeedButton, mbLeft);
  EXPECT_EQ(m->minx(), 0);
  EXPECT_NEAR(m->maxx(), 11 - 11 * (1 - 1 / 1.05), 1e-12);
}

TEST_F(GraphWindow2D, HeldButtonsStepUntilTheMouseIsReleased) {
  auto w = Window2D();
  w->PanelTools->SetVisible(true);
  t::ShowAndActivate(*w);
  t::MousePress(*w->VScaleSpeedButton, mbLeft, {ssLeft}, 5, 5);
  EXPECT_EQ(w->HeldButton(), w->VScaleSpeedButton);
  // The press steps at once (and the timer may have stepped since).
  const double pressed = w->maxy();
  EXPECT_LE(pressed, 1 / 1.05 + 1e-12);
  w->HoldTimer->Tick();
  EXPECT_LT(w->maxy(), pressed);
  t::MouseRelease(*w->VScaleSpeedButton, mbLeft, {}, 5, 5);
  EXPECT_EQ(w->HeldButton(), nullptr);
  EXPECT_FALSE(w->AxeMove);
  // After the release nothing steps any more.
  const double released = w->maxy();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  t::Settle();
  EXPECT_EQ(w->maxy(), released);
}

TEST_F(GraphWindow2D, TargetPointZoomFrameAndStatus) {
  auto w = Window2D();
  t::ShowAndActivate(*w);
  t::MousePress(*w->PaintBox, mbLeft, {ssLeft}, 100, 50);
  EXPECT_TRUE(w->use00);
  EXPECT_EQ(w->x00, 60);
  EXPECT_EQ(w->y00, 40);
  EXPECT_EQ(w->MemBitMap.Canvas().Pixel(103, 50), clRed);
  t::MouseRelease(*w->PaintBox, mbLeft, {}, 100, 50);
  // A frame released where it was pressed changes nothing.
  w->Mode2SpeedButtonClick(nullptr);
  EXPECT_TRUE(w->Mode2SpeedButton->Down());
  t::MousePress(*w->PaintBox, mbLeft, {ssLeft}, 120, 60);
  EXPECT_TRUE(w->DrawingFrame());
  t::MouseRelease(*w->PaintBox, mbLeft, {}, 120, 60);
  EXPECT_EQ(w->TargetMode(), grTargetPoint);
  EXPECT_FALSE(w->Mode2SpeedButton->Down());
  EXPECT_EQ(w->minx(), 0);
  EXPECT_EQ(w->maxx(), 11);
  // A frame from right-bottom to left-top zooms to its snapped corners.
  w->Mode2SpeedButtonClick(nullptr);
  t::MousePress(*w->PaintBox, mbLeft, {ssLeft}, 200, 150);
  t::MouseMoveTo(*w->PaintBox, {ssLeft}, 150, 100);
  EXPECT_EQ(w->StatusBar1->PanelText(1).rfind("( ", 0), 0u);
  t::MouseMoveTo(*w->PaintBox, {ssLeft}, 104, 58);
  t::MouseRelease(*w->PaintBox, mbLeft, {}, 104, 58);
  double x1, y1, x2, y2;
  // What the window computes for the frame's corners, from the mapping.
  auto v = Window2D();
  v->CoordFromClientToReal(104, 150, x1, y1);
  v->CoordFromClientToReal(200, 58, x2, y2);
  EXPECT_EQ(w->minx(), x1);
  EXPECT_EQ(w->maxx(), x2);
  EXPECT_EQ(w->miny(), y1);
  EXPECT_EQ(w->maxy(), y2);
  EXPECT_NEAR(x1, 64 * 11 / 354.0, 0.02);
  EXPECT_NEAR(y2, 1 - 48 * 2 / 190.0, 0.02);
}

TEST_F(GraphWindow2D, AResizedWindowIsDrawnAtItsNextPaint) {
  auto w = Window2D();
  t::ShowAndActivate(*w);
  w->SetClientSize(500, 300);
  w->FormResize(nullptr);
  ASSERT_EQ(w->ScreenBitMap.Width(), w->DrawWidth());
  EXPECT_NE(w->ScreenBitMap.Canvas().Pixel(w->DrawWidth() - 5, 100), clBlue);
  ASSERT_FALSE(t::RenderToPng(*w, "graph_window_2d_resized").empty());
  // The frame's right edge at the new width.
  EXPECT_EQ(w->ScreenBitMap.Canvas().Pixel(w->DrawWidth() - 5, 100), clBlue);
  EXPECT_EQ(w->npix_x, w->DrawWidth() - 45);
}

TEST_F(GraphWindow2D, CopyPutsThePictureOnTheClipboard) {
  auto w = Window2D();
  Clipboard().SetAsText("none");
  w->CopySpeedButtonClick(nullptr);
  TBitmap copied;
  ASSERT_TRUE(Clipboard().GetBitmap(copied));
  EXPECT_EQ(copied.Width(), w->DrawWidth());
  EXPECT_EQ(copied.Height(), w->DrawHeight());
  // The frame's blue corner and the white background, as painted.
  EXPECT_EQ(copied.Canvas().Pixel(40, 100), clBlue);
  EXPECT_EQ(copied.Canvas().Pixel(200, 60), clWhite);
}

TEST_F(GraphWindow2D, UpdateNestingAndTheParameterDialog) {
  auto w = Window2D();
  w->BeginUpdate();
  w->BeginUpdate();
  w->EndUpdate();
  EXPECT_TRUE(w->Updating());
  w->EndUpdate();
  w->EndUpdate();
  EXPECT_EQ(w->UpdateCount(), 0);
  EXPECT_FALSE(w->Updating());
  // Invalid limits: text 760, the dialog stays; then valid ones are applied.
  TScriptedResponder r;
  r.OnModalForm([&](TCustomForm& f) {
    auto& d = dynamic_cast<TGrWinParamFrm&>(f);
    EXPECT_EQ(d.Caption(), zq::base::LocalisedStrings(766));
    EXPECT_EQ(d.XMax->Value(), 11);
    d.XMin->SetValue(5);
    d.XMax->SetValue(2);
    d.ApplyBtn->Click();
    EXPECT_EQ(d.ModalResult(), mrNone);
    d.XMax->SetValue(8);
    d.YMin->SetValue(-3);
    d.YMax->SetValue(3);
    d.Grid->SetChecked(false);
    d.ApplyBtn->Click();
  });
  w->OptionsSpeedButtonClick(nullptr);
  ASSERT_EQ(r.Messages.size(), 1u);
  EXPECT_EQ(r.Messages[0].Text, zq::base::LocalisedStrings(760));
  EXPECT_EQ(w->minx(), 5);
  EXPECT_EQ(w->maxx(), 8);
  EXPECT_EQ(w->miny(), -3);
  EXPECT_EQ(w->maxy(), 3);
  EXPECT_FALSE(w->net);
}
