// The curve window: its curves, the full view, interpolation, markers and
// the drawing of the last segment during a run.
#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "graphs/curves/CurvesGraphs.h"
#include "graphs/tests/TestWindow.h"
#include "platform/ui/testing/UiTesting.h"

using namespace zq;
using namespace zq::graphs;
using namespace zq::ui;

namespace {

std::unique_ptr<TZQCurvesGraphs> CurveWindow(int W = 400, int H = 300) {
  return zq::graphs::testing::Window<TZQCurvesGraphs>(W, H);
}

TGraphCurve* AddCurve(TZQCurvesGraphs& W, TSingleArray X, TSingleArray Y) {
  auto* c = new TGraphCurve;
  c->XArray = std::move(X);
  c->YArray = std::move(Y);
  W.AddCurve(c);
  return c;
}

TEST(CurveWindowTest, FullViewWithoutCurves) {
  auto w = CurveWindow();
  int zooms = 0;
  w->fDoFullZoomEvent = [&](TZQCustomGraphs*) { ++zooms; };
  w->XAxis->SetRanges(3, 4, true);
  w->SetFullView(false);
  EXPECT_EQ(w->XAxis->Min(), 3);
  EXPECT_EQ(zooms, 0);
  w->SetCoordinateSystemType(cstPolar);  // runs a full view itself
  EXPECT_EQ(zooms, 1);
  EXPECT_DOUBLE_EQ(w->XAxis->Min(), -1);
  EXPECT_DOUBLE_EQ(w->XAxis->Max(), 1);
  EXPECT_DOUBLE_EQ(w->YAxis->Min(), -1.04);  // the y margin of 0.02 of the span
  EXPECT_DOUBLE_EQ(w->YAxis->Max(), 1.04);
  EXPECT_FALSE(w->tbTrace->Visible());
}

TEST(CurveWindowTest, ExtentOfConstantCurvesTakesZero) {
  struct Case {
    float Value;
    double MinY, MaxY;
  } cases[] = {{5, 0, 5}, {-5, -5, 0}};
  for (const Case& c : cases) {
    auto w = CurveWindow();
    AddCurve(*w, {0, 1, 2}, {c.Value, c.Value, c.Value});
    double minX, maxX, minY, maxY;
    bool setX, setY;
    w->GetFullView(minX, maxX, minY, maxY, setX, setY);
    EXPECT_EQ(minY, c.MinY);
    EXPECT_EQ(maxY, c.MaxY);
    EXPECT_EQ(minX, 0);
    EXPECT_EQ(maxX, 2);
    EXPECT_TRUE(setX && setY);
  }
  // Invisible curves and those out of the full view do not count; the swapped
  // view exchanges the ranges; a logarithmic axis takes logarithms.
  auto w = CurveWindow();
  AddCurve(*w, {1, 100}, {10, 1000});
  AddCurve(*w, {0, 5000}, {-9, 9})->InFullView = false;
  double minX, maxX, minY, maxY;
  bool setX, setY;
  w->YAxis->SetLogarithmicScale(true);
  w->GetFullView(minX, maxX, minY, maxY, setX, setY);
  EXPECT_DOUBLE_EQ(minY, 1);
  EXPECT_DOUBLE_EQ(maxY, 3);
  EXPECT_EQ(maxX, 100);
  w->YAxis->SetLogarithmicScale(false);
  w->SetSpecialViewType(true);
  w->GetFullView(minX, maxX, minY, maxY, setX, setY);
  EXPECT_EQ(minX, 10);
  EXPECT_EQ(maxY, 100);
}

TEST(CurveWindowTest, FullViewRanges) {
  // SetFullView(true) with y from 2 to 4 takes 0 in.
  auto w = CurveWindow();
  w->SetXPercentFreeSpace(0.1);
  AddCurve(*w, {0, 10}, {2, 4});
  w->SetFullView(true);
  EXPECT_DOUBLE_EQ(w->YAxis->Min(), 0 - 4 * 0.02);
  EXPECT_DOUBLE_EQ(w->YAxis->Max(), 4 + 4 * 0.02);
  EXPECT_DOUBLE_EQ(w->XAxis->Min(), -1);
  EXPECT_DOUBLE_EQ(w->XAxis->Max(), 11);

  // Drilling mode: margin d = max(span * 0.02, largest |y| * 10 %).
  struct Case {
    float Lo, Hi;
    bool ZeroY;
    double Min, Max;
  } cases[] = {{20, 100, true, 0, 110}, {20, 100, false, 10, 110}, {0, 100, true, -10, 110}, {0, 100, false, -10, 110}};
  for (const Case& c : cases) {
    auto d = CurveWindow();
    d->SetDrillingMode(true);
    d->ZeroYInFullView = c.ZeroY;
    AddCurve(*d, {0, 1}, {c.Lo, c.Hi});
    d->SetFullView(false);
    EXPECT_DOUBLE_EQ(d->YAxis->Min(), c.Min);
    EXPECT_DOUBLE_EQ(d->YAxis->Max(), c.Max);
  }
  // Equal scales on a 400 x 300 paint box: the wider extent is set last and
  // the other axis follows it about its centre (span times 3/4 or 4/3).
  struct SquareCase {
    float X1, Y1;
    double XMin, XMax, YMin, YMax;
  } squares[] = {{10, 2, 0, 10, 1 - 3.75, 1 + 3.75}, {2, 10, 1 - 11 * 4.0 / 6, 1 + 11 * 4.0 / 6, -0.5, 10.5}};
  for (const SquareCase& q : squares) {
    auto sq = CurveWindow(400, 300);
    ASSERT_EQ(sq->PaintBox->Width(), 400);
    ASSERT_EQ(sq->PaintBox->Height(), 300);
    sq->SetSquare(true);
    AddCurve(*sq, {0, q.X1}, {0, q.Y1});
    sq->SetFullView(false);
    EXPECT_NEAR(sq->XAxis->Min(), q.XMin, 1e-9);
    EXPECT_NEAR(sq->XAxis->Max(), q.XMax, 1e-9);
    EXPECT_NEAR(sq->YAxis->Min(), q.YMin, 1e-9);
    EXPECT_NEAR(sq->YAxis->Max(), q.YMax, 1e-9);
  }
  // The tool buttons: full view, and the ordinate trace.
  auto tb = CurveWindow();
  AddCurve(*tb, {0, 4}, {0, 1});
  tb->tbFullView->OnClick(tb->tbFullView);
  EXPECT_DOUBLE_EQ(tb->XAxis->Max(), 4);
  tb->tbTrace->SetDown(true);
  tb->tbTrace->OnClick(tb->tbTrace);
  EXPECT_TRUE(tb->ShowOrdinateValue());
  tb->SetDrillingMode(true);
  EXPECT_EQ(tb->miClipboard->Caption(), "Copy to clipboard");
  EXPECT_FALSE(tb->miAnimation->Visible());
  // Free spaces are clamped; the y one sets the smallest margin.
  auto f = CurveWindow();
  f->SetYPercentFreeSpace(0.7);
  EXPECT_EQ(f->YPercentFreeSpace(), 0.5);
  EXPECT_EQ(f->MinYPercentOfFreeSpace(), 50);
  f->SetXPercentFreeSpace(-1);
  EXPECT_EQ(f->XPercentFreeSpace(), 0);
}

TEST(CurveWindowTest, CurveValuesAndLook) {
  auto w = CurveWindow();
  TGraphCurve* c = AddCurve(*w, {0, 1, 2}, {0, 10, 20});
  struct Case {
    double X, Y;
  } cases[] = {{0.5, 5}, {-1, 0}, {3, 20}, {1, 10}, {1.5, 15}};
  for (const Case& k : cases) {
    double y = -99;
    EXPECT_TRUE(c->CalcYByX(k.X, y));
    EXPECT_DOUBLE_EQ(y, k.Y) << k.X;
  }
  TGraphCurve empty;
  double y = 7;
  EXPECT_FALSE(empty.CalcYByX(1, y));
  EXPECT_EQ(y, 7);
  EXPECT_TRUE(c->GetYByX(2));
  EXPECT_FALSE(c->GetYByX(2.5f));

  c->SetColor(clRed);
  c->SetColor(RGBColor(1, 2, 3));  // not one of the sixteen
  EXPECT_EQ(c->Color(), clRed);

  c->MoveAndRotate(1, 2, M_PI / 2);
  EXPECT_NEAR(c->XArray[1], 1 - 10, 1e-5);
  EXPECT_NEAR(c->YArray[1], 2 + 1, 1e-5);

  TStringList lines;
  TGraphCurve* t = AddCurve(*w, {0.5f, 2}, {1, -3});
  t->AddValuesAsText(&lines);
  ASSERT_EQ(lines.Count(), 2);
  EXPECT_EQ(lines[0], "0.5 1");
  EXPECT_EQ(lines[1], "2 -3");

  // Abscissa by 1-based index; one beyond the list removes it.
  w->SetAbscissaIndex(2);
  EXPECT_EQ(w->Abscissa(), t);
  EXPECT_TRUE(t->AlongAbscissa());
  w->SetAbscissaIndex(w->Count() + 1);
  EXPECT_EQ(w->Abscissa(), nullptr);
  // Positions move only to other valid places.
  w->SetCurvePosition(t, 0);
  EXPECT_EQ(w->GetCurve(0), t);
  w->SetCurvePosition(t, 5);
  EXPECT_EQ(w->GetCurve(0), t);
  delete t;  // leaves the window
  EXPECT_EQ(w->Count(), 1);
}

QImage Draw(TZQCurvesGraphs& w, int W, int H) {
  TBitmap bmp(W, H);
  w.DrawGraphs(&bmp.Canvas(), H, W, true);
  bmp.Canvas().Flush();
  return bmp.Image().copy();
}

bool Is(const QImage& I, int X, int Y, TColor C) { return (I.pixel(X, Y) & 0xFFFFFF) == (ColorToArgb(C) & 0xFFFFFF); }

TEST(CurveWindowTest, MarkersAndMarkedLines) {
  constexpr int W = 300, H = 200;
  auto w = CurveWindow(W, H);
  w->SetOfsLeft(0), w->SetOfsRight(0), w->SetOfsTop(0), w->SetOfsBottom(0);
  w->NetVisible = false;
  w->XAxis->SetRanges(0, 300, true);
  w->YAxis->SetRanges(0, 200, true);
  // A plus of size 9 at (100, 100): its arms from +4 to -3 (lines leave out
  // their last pixel).
  TGraphCurve* c = AddCurve(*w, {100}, {100});
  c->MarkerIndex = 1;
  c->Pen().Color = clGreen;
  QImage img = Draw(*w, W, H);
  EXPECT_TRUE(Is(img, 104, 100, clGreen));
  EXPECT_TRUE(Is(img, 97, 100, clGreen));
  EXPECT_FALSE(Is(img, 96, 100, clGreen));
  EXPECT_TRUE(Is(img, 100, 104, clGreen));
  EXPECT_FALSE(Is(img, 100, 96, clGreen));
  // Halves of a pixel go to the even neighbour.
  struct Half {
    float X;
    int Column;
  } halves[] = {{100.5f, 100}, {101.5f, 102}, {-0.5f + 50, 50}, {49.5f - 2, 48}};
  for (const Half& hc : halves) {
    c->XArray = {hc.X};
    const QImage m = Draw(*w, W, H);
    EXPECT_TRUE(Is(m, hc.Column, 103, clGreen)) << hc.X;
    EXPECT_FALSE(Is(m, hc.Column + 1, 103, clGreen) || Is(m, hc.Column - 1, 103, clGreen)) << hc.X;
  }
  c->XArray = {100};
  // The seven kinds side by side, solid: a cross by its corner, the filled
  // shapes by their centre; an eighth kind draws nothing.
  c->XArray.clear(), c->YArray.clear();
  std::vector<TGraphCurve*> kinds;
  for (int k = 1; k <= 8; ++k) {
    TGraphCurve* m = AddCurve(*w, {float(30 * k)}, {150});
    m->MarkerIndex = k;
    m->MarkerSize = 13;
    m->Pen().Color = clNavy;
    kinds.push_back(m);
  }
  img = Draw(*w, W, H);
  img.save(QString::fromStdString(zq::ui::testing::ShotsDirectory() + "/curve_markers.png"), "PNG");
  EXPECT_TRUE(Is(img, 30 + 6, 50, clNavy));      // plus: right arm
  EXPECT_TRUE(Is(img, 60 + 6, 50 + 6, clNavy));  // cross: its first corner
  for (int k = 3; k <= 7; ++k) EXPECT_TRUE(Is(img, 30 * k, 50, clNavy)) << k;
  for (int dx = -6; dx <= 6; ++dx)
    for (int dy = -6; dy <= 6; ++dy) EXPECT_FALSE(Is(img, 240 + dx, 50 + dy, clNavy));
  for (TGraphCurve* m : kinds) delete m;
  c->XArray = {100}, c->YArray = {100};
  // A marked line of 5000 points along y = 100: markers (squares) at least 25
  // pixels apart.
  c->XArray.clear(), c->YArray.clear();
  for (int i = 0; i < 5000; ++i) {
    c->XArray.push_back(10 + i * 280.0f / 5000);
    c->YArray.push_back(100);
  }
  c->MarkerIndex = 3;
  c->MarkedLine = true;
  c->SolidMarker = true;
  c->Pen().Color = clBlue;
  img = Draw(*w, W, H);
  std::vector<int> centres;  // marker columns: pixels filled 4 rows above the line
  for (int x = 0; x < W; ++x)
    if (Is(img, x, 96, clBlue) && !Is(img, x - 1, 96, clBlue)) centres.push_back(x + 4);
  ASSERT_GE(centres.size(), 8u);
  EXPECT_EQ(centres.front(), 10);
  for (size_t i = 1; i < centres.size(); ++i) EXPECT_GE(centres[i] - centres[i - 1], 25);
  for (int x = 10; x < 289; ++x) EXPECT_TRUE(Is(img, x, 100, clBlue)) << x;
}

// A polyline holds 3000 points: a dotted line of 5000 points is two
// polylines, the second starting its pattern afresh at point 2999. Every
// segment here is 3 steps long, so a dot pattern (3 on, 3 off) draws every
// other segment of a polyline, from its first.
TEST(CurveWindowTest, LongLinesAreDrawnAsPolylinesOf3000Points) {
  constexpr int W = 2600, H = 40;
  auto w = CurveWindow(W, H);
  w->SetOfsLeft(0), w->SetOfsRight(0), w->SetOfsTop(0), w->SetOfsBottom(0);
  w->NetVisible = false;
  w->XAxis->SetRanges(0, W, true);
  w->YAxis->SetRanges(0, H, true);
  auto* c = new TGraphCurve;
  for (int k = 0; k < 5000; ++k) {
    c->XArray.push_back(float(k / 2 + 10));
    c->YArray.push_back(k % 2 ? 27 : 30);  // rows 13 and 10
  }
  c->Pen().Color = clRed;
  c->LineStyle = psDot;
  c->SetLineWidth(1);
  w->AddCurve(c);
  w->fUsePlotsWidthSettings = true;
  const QImage img = Draw(*w, W, H);
  // The start pixel of segment j is point j: (j / 2 + 10, 10 or 13).
  const auto drawn = [&](int j) { return Is(img, j / 2 + 10, j % 2 ? 13 : 10, clRed); };
  for (int j : {0, 2, 2996, 2998, 2999, 3001, 4997}) EXPECT_TRUE(drawn(j)) << j;
  for (int j : {1, 3, 2997, 3000, 3002, 4998}) EXPECT_FALSE(drawn(j)) << j;
}

TEST(CurveWindowTest, TheLastSegmentDrawnDuringARun) {
  constexpr int W = 300, H = 200;
  auto w = CurveWindow(W, H);
  w->SetOfsLeft(0), w->SetOfsRight(0), w->SetOfsTop(0), w->SetOfsBottom(0);
  w->XAxis->SetRanges(0, 300, true);
  w->YAxis->SetRanges(0, 200, true);
  w->RefreshGraphs();  // the plot rectangle of a drawing pass
  auto* c = new TGraphCurve;
  c->OnGetStyle = [](TGraphCurve*, TCurveStyle& S) { S = csDynamic; };
  c->Pen().Color = clRed;
  w->AddCurve(c);
  c->AddPoint(10, 50);
  c->AddPoint(60, 50);
  EXPECT_TRUE(w->SomethingChanged);
  w->AddPoints2Curves();
  TCanvas& screen = *w->GetDrawCanvas();
  screen.Flush();
  EXPECT_EQ(screen.Pixel(30, 150), clRed);
  EXPECT_FALSE(c->NewPointsWasAdded());
  // Following the scale: a point beyond the x range widens it by a third.
  c->AddPoint(330, 50);
  w->AddPoints2Curves();
  EXPECT_DOUBLE_EQ(w->XAxis->Max(), 400);
  // Not with a fixed visible region.
  w->SetFixedVisibleRegion(true);
  c->AddPoint(500, 50);
  w->AddPoints2Curves();
  EXPECT_DOUBLE_EQ(w->XAxis->Max(), 400);
}

TEST(CurveWindowTest, SettingsReachTheWindow) {
  auto w = CurveWindow();
  TZQCurveGraphSettings s;
  EXPECT_EQ(s.gwsYPercentFreeSpace, 0.02);
  EXPECT_EQ(s.gwsMinYPercentOfFreeSpace, 10);
  s.gwsFixedVisibleRegion = true;
  s.gwsYPercentFreeSpace = 0.1;
  s.gwsMinYPercentOfFreeSpace = 3;  // after the setter: the stored value wins
  s.gwsShowOrdinateValue = true;
  s.gwsFPrecision = 7;
  w->ApplyGraphSettings(&s);
  EXPECT_TRUE(w->FixedVisibleRegion());
  EXPECT_EQ(w->YPercentFreeSpace(), 0.1);
  EXPECT_EQ(w->MinYPercentOfFreeSpace(), 3);
  EXPECT_TRUE(w->ShowOrdinateValue());
  EXPECT_TRUE(w->tbTrace->Down());
  EXPECT_EQ(w->ffPrecision, 7);
  // Copying a window with its plots takes the abscissa by position.
  auto copy = CurveWindow();
  AddCurve(*w, {0}, {1});
  AddCurve(*w, {0}, {2});
  AddCurve(*copy, {0}, {1});
  AddCurve(*copy, {0}, {2});
  w->SetAbscissaIndex(2);
  copy->AssignGr(w.get(), true);
  EXPECT_EQ(copy->AbscissaIndex(), 2);
  EXPECT_TRUE(copy->FixedVisibleRegion());
}

}  // namespace
