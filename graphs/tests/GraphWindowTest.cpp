// The base graph window as a form: caption, setters, margins, tool panel,
// status bar, keys, view-port sizes, settings; pictures of the window.
#include <gtest/gtest.h>

#include <QCursor>

#include <cmath>
#include <memory>
#include <string>

#include "graphs/base/CusGrWin.h"
#include "graphs/tests/TestWindow.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/testing/UiTesting.h"

using namespace zq::graphs;
using zq::TObject;
using namespace zq::ui;
using zq::graphs::testing::Window;
namespace t = zq::ui::testing;

namespace {
// Reads pixel by pixel and stops at the first exact match. Right and bottom are exclusive, as
// usual for a TRect, so an empty rectangle gives false.
bool HasColour(TBitmap& B, TRect R, TColor C) {
  for (int y = R.Top; y < R.Bottom; ++y)
    for (int x = R.Left; x < R.Right; ++x)
      if (B.Canvas().Pixel(x, y) == C) return true;
  return false;
}
}  // namespace

TEST(GraphWindow, CreationDefaults) {
  // Constructed directly instead of through the Window helper, so the values below are the ones
  // the constructor itself leaves behind.
  TZQCustomGraphs w(nullptr);
  EXPECT_EQ(w.Caption(), "Графики");
  EXPECT_EQ(w.ClientWidth(), 528);
  EXPECT_EQ(w.ClientHeight(), 314);
  EXPECT_EQ(w.YAxis->Orientation(), orVertical);
  EXPECT_EQ(w.XAxis->Orientation(), orHorizontal);
  EXPECT_EQ(w.OfsTop(), 15);
  EXPECT_EQ(w.OfsBottom(), 15);
  EXPECT_EQ(w.OfsLeft(), 30);
  EXPECT_EQ(w.OfsRight(), 15);
  EXPECT_EQ(w.FontName(), "MS Sans Serif");
  EXPECT_EQ(w.FontSize(), 8);
  EXPECT_EQ(w.FontColor(), clBlue);
  EXPECT_EQ(w.GridColor(), clGray);
  EXPECT_EQ(w.NetPen->Style, psDot);
  EXPECT_EQ(w.CrossPen->Mode, pmXor);
  EXPECT_EQ(w.FramePen->Style, psDot);
  EXPECT_EQ(w.RectPen->Width, 2);
  EXPECT_EQ(w.XInside(), 5);
  EXPECT_EQ(w.StatusBar->PanelCount(), 5);
  EXPECT_EQ(w.StatusBar->PanelWidth(0), 70);
  EXPECT_EQ(w.StatusBar->PanelWidth(2), 50);
  EXPECT_FALSE(w.PanelTools->Visible());
  EXPECT_EQ(w.PanelTools->Height(), 33);
  EXPECT_FALSE(w.tbScaleBack->Enabled());
  EXPECT_EQ(w.tbScaleBack->Hint(), "Предыдущий вид");
  EXPECT_TRUE(w.miAnimation->Visible());
  EXPECT_TRUE(w.CanClose);
  EXPECT_FALSE(w.DrillingMode());
}

TEST(GraphWindow, CaptionAndSettersThatRedraw) {
  auto w = Window(400, 200);
  int changes = 0;
  w->onCaptionChanged = [&](TObject*) { ++changes; };
  w->SetGraphCaption("Speed");
  EXPECT_EQ(w->Caption(), "Графики - Speed");
  // Setting the same caption again must not fire onCaptionChanged, so the count is still 1.
  // Clearing it is a real change and brings it to 2, and the caption falls back to the bare title
  // without the dash.
  w->SetGraphCaption("Speed");
  EXPECT_EQ(changes, 1);
  w->SetGraphCaption("");
  EXPECT_EQ(w->Caption(), "Графики");
  EXPECT_EQ(changes, 2);

  // Drawn once first so that PassCount has a settled baseline. The checks below compare
  // differences from it, not absolute counts.
  w->Redraw();
  int passes = w->PassCount();
  w->SetDimMarkAbscissa("");
  EXPECT_EQ(w->PassCount(), passes);
  w->SetDimMarkAbscissa("t, s");
  EXPECT_EQ(w->PassCount(), passes + 1);
  // Setters without a redraw of their own.
  w->SetFrameColor(clRed);
  w->SetGridStyleSolid(true);
  w->SetAxesWidth(3);
  EXPECT_EQ(w->PassCount(), passes + 1);
  // One frame colour feeds two pens, the one for the axes and the one for the rectangle, so both
  // have to be checked after SetFrameColor.
  EXPECT_EQ(w->AxePen->Color, clRed);
  EXPECT_EQ(w->RectPen->Color, clRed);
  EXPECT_EQ(w->NetPen->Style, psSolid);
  EXPECT_EQ(w->AxePen->Width, 3);
  w->SetFontSize(10);
  // Two passes above the baseline: one from the new abscissa mark, one from the font size. The
  // three setters in between added none.
  EXPECT_EQ(w->PassCount(), passes + 2);

  w->YAxis->SetRanges(2, 5, false);
  // Inverting mirrors the range around zero: the new minimum is the negated old maximum and the
  // other way round, so 2..5 becomes -5..-2. Setting true a second time must not mirror again, or
  // the minimum would be back at 2.
  w->SetInverseYAxis(true);
  EXPECT_EQ(w->YAxis->Min(), -5);
  EXPECT_EQ(w->YAxis->Max(), -2);
  w->SetInverseYAxis(true);
  EXPECT_EQ(w->YAxis->Min(), -5);

  int csChanges = 0;
  w->onCSTypeChanged = [&](TObject*) { ++csChanges; };
  w->SetCoordinateSystemType(cstPolar);
  // The repeated call sets the type already in force, so the event count stays at 1.
  w->SetCoordinateSystemType(cstPolar);
  EXPECT_EQ(csChanges, 1);
}

TEST(GraphWindow, MarginsFollowASmallPaintBox) {
  auto w = Window(528, 292, true);
  t::ShowAndActivate(*w);
  // The status bar and the sensitive panel take their heights out of the client area. Adding them
  // here leaves exactly 40 pixels for the paint box.
  w->SetClientSize(100, 40 + w->StatusBar->Height() + w->PanelSencetive->Height());
  t::Settle();
  // These two stop the test on failure, because every margin expected below is worked out from a
  // box of 100 x 40.
  ASSERT_EQ(w->PaintBox->Width(), 100);
  ASSERT_EQ(w->PaintBox->Height(), 40);
  // A margin is held to a quarter of the paint box: 100 / 4 = 25 cuts the left one from 30, while
  // the right one, 15, still fits. Vertically 40 / 4 = 10 cuts both 15s to 10.
  EXPECT_EQ(w->OfsLeft(), 25);
  EXPECT_EQ(w->OfsRight(), 15);
  EXPECT_EQ(w->OfsTop(), 10);
  EXPECT_EQ(w->OfsBottom(), 10);
  EXPECT_EQ(w->Buffer().Width(), 100);
  EXPECT_EQ(w->Buffer().Height(), 40);
  // Grown again, the margins as set come back (not more).
  w->SetClientSize(528, 292 + w->StatusBar->Height() + w->PanelSencetive->Height());
  t::Settle();
  // The cut applies only to the margins in effect; the values as set are kept apart. If the cut
  // overwrote them, 25 and 10 would come back here.
  EXPECT_EQ(w->OfsLeft(), 30);
  EXPECT_EQ(w->OfsRight(), 15);
  EXPECT_EQ(w->OfsTop(), 15);
  EXPECT_EQ(w->OfsBottom(), 15);
}

TEST(GraphWindow, DrillingModeLook) {
  auto w = Window(400, 200);
  w->SetDrillingMode(true);
  EXPECT_TRUE(w->DrillingMode());
  EXPECT_TRUE(w->GraphSettings()->gwsDrillingMode);
  // Panels 2 and 3 are hidden by giving them zero width; the panel count is not touched, so the
  // indexes of the other panels stay valid.
  EXPECT_EQ(w->StatusBar->PanelWidth(2), 0);
  EXPECT_EQ(w->StatusBar->PanelWidth(3), 0);
  EXPECT_EQ(w->Caption(), "Plots");
  EXPECT_EQ(w->tbFrameSelect->Hint(), "Zoom with frame");
  EXPECT_EQ(w->tbCopyToClipboard->Hint(), "Copy to clipboard");
  EXPECT_EQ(w->tbLocked->Hint(), "Fix tool panel");
  // Leaving the mode gives the two panels their 50 pixels back, but the caption keeps the text it
  // got on entering.
  w->SetDrillingMode(false);
  EXPECT_EQ(w->StatusBar->PanelWidth(2), 50);
  EXPECT_EQ(w->StatusBar->PanelWidth(3), 50);
  EXPECT_EQ(w->Caption(), "Plots");
}

TEST(GraphWindow, ToolPanelSlidesDownFivePixelsATick) {
  auto w = Window(528, 292);
  // The handler is called directly with a null sender, and the timer is then ticked by hand, so
  // the slide does not depend on real time. The loop ends only because the slide switches its own
  // timer off.
  w->PanelSencetiveMouseMove(nullptr, {}, 10, 1);
  EXPECT_TRUE(w->PanelTools->Visible());
  EXPECT_TRUE(w->TimerSlide->Enabled());
  while (w->TimerSlide->Enabled()) w->TimerSlide->Tick();
  // The panel is 33 high, and the first top recorded, -28, is five below the edge value -33. From
  // -3 a full step would reach 2, so the last one is cut to the resting place 1.
  EXPECT_EQ(w->SlideSteps(), (std::vector<int>{-28, -23, -18, -13, -8, -3, 1}));
  EXPECT_EQ(w->PanelTools->Top(), 1);
  EXPECT_TRUE(w->TimerPullUp->Enabled());
  // Locking aligns it at the top and keeps it; the button shows the state.
  w->tbLockedClick(nullptr);
  EXPECT_TRUE(w->PanelLocked());
  EXPECT_TRUE(w->tbLocked->Down());
  EXPECT_EQ(w->tbLocked->ImageIndex(), 1);
  EXPECT_FALSE(w->TimerPullUp->Enabled());
  // The second click releases the lock without hiding the panel; that is left to the pull-up
  // timer.
  w->tbLockedClick(nullptr);
  EXPECT_FALSE(w->tbLocked->Down());
  EXPECT_EQ(w->tbLocked->ImageIndex(), 0);
  EXPECT_TRUE(w->PanelTools->Visible());
  // With the pointer far away the pull-up timer hides it.
  QCursor::setPos(3000, 3000);
  w->TimerPullUp->Tick();
  EXPECT_FALSE(w->PanelTools->Visible());
  // The tick before hid the panel. This one finds it hidden already, and afterwards the timer is
  // off.
  w->TimerPullUp->Tick();
  EXPECT_FALSE(w->TimerPullUp->Enabled());
}

TEST(GraphWindow, StatusBarTexts) {
  // The margins take 30 + 15 of the width and 15 + 15 of the height, which leaves the 100 x 100
  // plot. One pixel is thus 0.01 on the x axis and 0.02 on the y axis.
  auto w = Window(145, 130);  // plot 100 x 100
  w->XAxis->SetRanges(0, 1, false);
  w->YAxis->SetRanges(-1, 1, false);
  std::string sx, sy;
  w->OnStatusBarEvent = [&](const std::string& a, const std::string& b) { sx = a, sy = b; };
  w->SetDimMarkAbscissa("s");
  w->SetDimMarkOrdinate("m");
  // x is (55 - 30) / 100 = 0.25. y counts downwards from the maximum: 1 - (40 - 15) * 0.02 = 0.5.
  // The panels get bare numbers, the event gets them with the dimension mark.
  w->SetStatusBar(55, 40);
  EXPECT_EQ(w->StatusBar->PanelText(0), "0.25");
  EXPECT_EQ(w->StatusBar->PanelText(1), "0.5");
  EXPECT_EQ(sx, "0.25 s");
  EXPECT_EQ(sy, "0.5 m");
  // 5 lies left of the plot, which starts at 30. The panel is emptied and the event still fires
  // with an empty text, so a listener does not keep a stale position.
  w->SetStatusBar(5, 40);
  EXPECT_EQ(w->StatusBar->PanelText(0), "");
  EXPECT_EQ(sx, "");
  // Polar: angle and radius; an unassigned event is skipped.
  w->OnStatusBarEvent = nullptr;
  w->SetCoordinateSystemType(cstPolar);
  w->SetStatusBar(130, 15);  // (1, 1)
  EXPECT_EQ(w->StatusBar->PanelText(0), "Angle, deg: 45");
  EXPECT_EQ(w->StatusBar->PanelText(1), "m: " + zq::FloatToStrF(std::sqrt(2.0), zq::ffGeneral, 15, 0));
  w->SetStatusBar(30, 115);  // (0, -1)
  // The angle runs over the full circle, so straight down reads 270 and not -90.
  EXPECT_EQ(w->StatusBar->PanelText(0), "Angle, deg: 270");
  // The comment callback receives the value as shown, here the angle of 270 and not the abscissa
  // 0. Its text goes to the last panel.
  w->OnGetStatusComment = [](float x, std::string& c) { c = "at " + std::to_string(int(x)); };
  w->SetStatusBar(30, 115);
  EXPECT_EQ(w->StatusBar->PanelText(4), "at 270");
}

TEST(GraphWindow, CtrlXAndCtrlYCopyTheCrossPosition) {
  auto w = Window(145, 130);
  w->YAxis->SetRanges(-1, 1, false);
  // Pixel 30 is the left edge of the plot, hence abscissa 0; pixel 40 gives 0.5 as in the status
  // bar test.
  w->SetCrossPosition(30, 40);
  uint16_t key = 'X';
  // A marker text, so that a key that copies nothing cannot pass by means of an old clipboard
  // content.
  Clipboard().SetAsText("none");
  EXPECT_TRUE(w->DoKeyDown(key, TShiftState{ssCtrl}));
  EXPECT_EQ(Clipboard().AsText(), "0");
  key = 'Y';
  w->DoKeyDown(key, TShiftState{ssCtrl});
  EXPECT_EQ(Clipboard().AsText(), "0.5");
  Clipboard().SetAsText("none");
  key = 'X';
  // Without Ctrl the same key must leave the clipboard alone.
  w->DoKeyDown(key, TShiftState{});
  EXPECT_EQ(Clipboard().AsText(), "none");
}

TEST(GraphWindow, ClosingAndEmbedding) {
  auto w = Window(400, 200);
  int closed = 0;
  w->OnCloseEx = [&](TObject*) { ++closed; };
  // Starts from a value that neither branch yields, so caFree and later caNone must have been
  // written by FormClose itself. The calls only decide the action; the window lives on and is used
  // below.
  TCloseAction a = caHide;
  w->FormClose(w.get(), a);
  EXPECT_EQ(a, caFree);
  EXPECT_EQ(closed, 1);
  w->CanClose = false;
  w->FormClose(w.get(), a);
  EXPECT_EQ(a, caNone);
  EXPECT_EQ(closed, 1);

  TForm host(nullptr);
  TPanel* place = new TPanel(&host);
  place->SetParent(&host);
  place->SetAlign(alClient);
  w->ExportGraphField(place);
  EXPECT_TRUE(w->Exported());
  EXPECT_EQ(w->GetOwnerForm(), &host);
  // While exported, the size menu item is shown only if OnSetResolution is assigned: the host then
  // has to do the resizing. It is hidden here and visible on the second export.
  EXPECT_FALSE(w->miSetViewPortSize->Visible());
  w->SetSelfParent();
  EXPECT_FALSE(w->Exported());
  EXPECT_EQ(w->GetOwnerForm(), w.get());
  w->OnSetResolution = [](int, int) {};
  w->ExportGraphField(place);
  EXPECT_TRUE(w->miSetViewPortSize->Visible());
  // host is declared after w and so is destroyed first. The graph field is taken back before that,
  // while both forms still exist.
  w->SetSelfParent();
}

TEST(GraphWindow, ViewPortSizes) {
  auto w = Window(400, 200);
  // (The offscreen screen is too small for the listed sizes themselves.)
  w->SetViewPortSize(640, 360);
  EXPECT_EQ(w->PaintBox->Width(), 640);
  EXPECT_EQ(w->PaintBox->Height(), 360);
  int gw = 0, gh = 0;
  // With a handler assigned, a menu size is passed on to it and the window does not resize itself.
  w->OnSetResolution = [&](int a, int b) { gw = a, gh = b; };
  w->mi640x1080->Click();
  EXPECT_EQ(gw, 640);
  EXPECT_EQ(gh, 1080);
  w->mi1280x720->Click();
  EXPECT_EQ(gw, 1280);
  EXPECT_EQ(gh, 720);
  // Still the 640 set directly above; the click on 1280 x 720 would have changed it had the window
  // resized its own paint box.
  EXPECT_EQ(w->PaintBox->Width(), 640);
}

TEST(GraphWindow, SettingsObjectAndCopiedLook) {
  TZQCustomGraphSettings s;
  EXPECT_EQ(s.gwsFontColor, 16711680);
  EXPECT_EQ(s.gwsGridColor, 8421504);
  EXPECT_EQ(s.gwsOfsLeft, 30);
  EXPECT_EQ(s.gwsPrnOfsLeft, 3);
  EXPECT_EQ(s.gwsPrnOrientation, poLandscape);
  EXPECT_EQ(s.gwsFontName, "MS Sans Serif");
  auto w = Window(400, 200);
  s.gwsXMin = 5;
  s.gwsXMax = 10;
  s.gwsGraphCaption = "G";
  s.gwsOfsLeft = 50;
  s.gwsDrillingMode = true;
  w->ApplyGraphSettings(&s);
  // The minimum 5 is refused while the maximum is still 1.
  EXPECT_EQ(w->XAxis->Min(), 0);
  // The maximum is applied after the minimum and is taken, so the 5..10 asked for ends as 0..10.
  // Applying the maximum first would let the 5 through and change this result.
  EXPECT_EQ(w->XAxis->Max(), 10);
  EXPECT_EQ(w->OfsLeft(), 50);
  EXPECT_TRUE(w->DrillingMode());
  s.SetDefault();
  EXPECT_EQ(s.gwsXMin, 0);
  EXPECT_FALSE(s.gwsDrillingMode);

  auto src = Window(400, 200);
  // A manual step of 0 with automatic steps off gives no usable grid. The copy therefore turns
  // AutoStepX on in the target instead of taking over the false.
  src->ManualStepX = 0;
  src->AutoStepX = false;
  src->SetGridColor(clRed);
  src->SetDimMarkOrdinate("m");
  src->XAxis->SetLogarithmicScale(true);
  auto dst = Window(400, 200);
  dst->AssignGr(src.get(), false);
  EXPECT_TRUE(dst->AutoStepX);
  EXPECT_EQ(dst->GridColor(), clRed);
  EXPECT_EQ(dst->DimMarkOrdinate(), "m");
  EXPECT_TRUE(dst->XAxis->LogarithmicScale());
  // A null source must be tolerated; there is nothing to check but that the call returns.
  dst->AssignGr(nullptr, false);
}

TEST(GraphWindow, LogarithmicAndPolarGrids) {
  auto w = Window(528, 292);
  w->XAxis->SetRanges(0, 4, false);
  w->XAxis->SetLogarithmicScale(true);
  TBitmap b(528, 292);
  // The height comes before the width in this call, the reverse of the bitmap's constructor.
  w->DrawGraphs(&b.Canvas(), 292, 528, true);
  EXPECT_EQ(w->XInside(), 10);
  w->XAxis->SetLogarithmicScale(false);
  w->DrawGraphs(&b.Canvas(), 292, 528, true);
  EXPECT_EQ(w->XInside(), 10);

  auto p = Window(528, 292);
  p->XAxis->SetRanges(-2, 2, false);
  p->YAxis->SetRanges(-1, 1, false);
  p->SetCoordinateSystemType(cstPolar);
  // The plot inside its margins is 30..513 by 15..277. Taking two pixels off each side keeps the
  // frame out, so that gray found here comes from the grid.
  const TRect plot{32, 17, 511, 275};
  p->DrawGraphs(&b.Canvas(), 292, 528, true);
  EXPECT_TRUE(HasColour(b, plot, clGray));
  p->NetVisible = false;
  // The bitmap is the one already holding a gray grid, so this also shows that a pass paints over
  // the old content.
  p->DrawGraphs(&b.Canvas(), 292, 528, true);
  EXPECT_FALSE(HasColour(b, plot, clGray));
  // A centre far outside the plot: the pass ends, nothing overflows.
  p->NetVisible = true;
  p->YAxis->SetRanges(1e10, 1e10 + 1, false);
  p->XAxis->SetRanges(-1e12, -1e12 + 3, false);
  const double xMin = p->XAxis->Min();  // the span widened to a millionth of 1e12
  // A span of 3 is too narrow at this magnitude; it is widened to 1e12 / 1e6 = 1e6, which is also
  // the tolerance here.
  EXPECT_NEAR(xMin, -1e12, 1e6);
  p->DrawGraphs(&b.Canvas(), 292, 528, true);
  // Drawing must not widen or shift the range any further.
  EXPECT_EQ(p->XAxis->Min(), xMin);
}

TEST(GraphWindow, Pictures) {
  auto w = Window(528, 292);
  w->XAxis->SetRanges(-3.7, 12.2, false);
  w->YAxis->SetRanges(-1, 1, false);
  w->SetDimMarkAbscissa("t, s");
  w->SetDimMarkOrdinate("x, m");
  w->SetGraphCaption("Base window");
  t::ShowAndActivate(*w);
  // The pictures are for looking at: only an empty file name fails the test, the pixels are not
  // compared.
  EXPECT_FALSE(t::RenderToPng(*w, "graph_window_plain").empty());
  w->AutoScaleX = true;
  w->XAxis->SetRanges(0, 1000, false);
  w->SetAxisLegendOnPlot(false);
  w->SetDrillingMode(true);
  w->Redraw();
  EXPECT_FALSE(t::RenderToPng(*w, "graph_window_drilling").empty());
  w->SetDrillingMode(false);
  w->SetAxisLegendOnPlot(true);
  // The slide is run to its end before the picture is taken, so the panel appears in its resting
  // place.
  w->PanelSencetiveMouseMove(nullptr, {}, 10, 1);
  while (w->TimerSlide->Enabled()) w->TimerSlide->Tick();
  t::Settle();
  EXPECT_FALSE(t::RenderToPng(*w, "graph_window_tool_panel").empty());
  w->Hide();
}
