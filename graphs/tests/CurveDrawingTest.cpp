// The drawing of long curves: the per-column reduction against drawing
// every segment, pixel by pixel, on image canvases.
#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "graphs/curves/CurvesGraphs.h"
#include "graphs/tests/TestWindow.h"
#include "platform/ui/testing/UiTesting.h"

using namespace zq::graphs;
using namespace zq::ui;

namespace {

std::unique_ptr<TZQCurvesGraphs> CurveWindow(int W, int H) { return zq::graphs::testing::Window<TZQCurvesGraphs>(W, H); }

// The whole graph field, or the curves alone on white (the field's frame
// covers the plot's edge rows and columns).
QImage Picture(TZQCurvesGraphs& w, bool Reduce, int W, int H, bool CurvesOnly = false) {
  TBitmap bmp(W, H);
  w.ReduceLongCurves = Reduce || CurvesOnly;
  w.DrawGraphs(&bmp.Canvas(), H, W, true);
  if (CurvesOnly) {
    bmp.Canvas().Brush = TBrush{clWhite, bsSolid};
    bmp.Canvas().FillRect({0, 0, W, H});
    w.ReduceLongCurves = Reduce;
    w.DrawCurves(&bmp.Canvas());
  }
  bmp.Canvas().Flush();
  return bmp.Image().copy();
}

void Save(const QImage& Image, const std::string& Name) {
  Image.save(QString::fromStdString(zq::ui::testing::ShotsDirectory() + "/" + Name + ".png"), "PNG");
}

// Per column, the topmost and bottommost pixel of the colour (-1 without).
std::vector<std::pair<int, int>> ColumnExtremes(const QImage& Image, QRgb Colour) {
  std::vector<std::pair<int, int>> r(size_t(Image.width()), {-1, -1});
  for (int y = 0; y < Image.height(); ++y) {
    const QRgb* line = reinterpret_cast<const QRgb*>(Image.constScanLine(y));
    for (int x = 0; x < Image.width(); ++x)
      if ((line[x] & 0xFFFFFF) == (Colour & 0xFFFFFF)) {
        if (r[size_t(x)].first < 0) r[size_t(x)].first = y;
        r[size_t(x)].second = y;
      }
  }
  return r;
}

int DifferingPixels(const QImage& A, const QImage& B) {
  int n = 0;
  for (int y = 0; y < A.height(); ++y)
    for (int x = 0; x < A.width(); ++x) n += (A.pixel(x, y) & 0xFFFFFF) != (B.pixel(x, y) & 0xFFFFFF);
  return n;
}

struct Data {
  std::string Name;
  TSingleArray X, Y;
};

Data Noise(size_t N) {
  Data d{"noise", {}, {}};
  std::mt19937 rng(7);
  std::normal_distribution<float> g(0, 1);
  d.X.resize(N), d.Y.resize(N);
  for (size_t i = 0; i < N; ++i) {
    d.X[i] = float(i) / float(N) * 10;
    d.Y[i] = g(rng) + float(std::sin(double(i) / double(N) * 6));
  }
  return d;
}

Data Sine(size_t N) {
  Data d{"sine", {}, {}};
  d.X.resize(N), d.Y.resize(N);
  for (size_t i = 0; i < N; ++i) {
    const double t = double(i) / double(N) * 10;
    d.X[i] = float(t);
    d.Y[i] = float(std::sin(t * 7));
  }
  return d;
}

class CurveDrawingTest : public ::testing::Test {
 protected:
  static constexpr int W = 1280, H = 720;
  void SetUp() override { Use(W, H); }
  // A window of w x h with one red curve.
  void Use(int w, int h) {
    Window = CurveWindow(w, h);
    Curve = new TGraphCurve;
    Window->AddCurve(Curve);
    Curve->Pen().Color = clRed;
  }
  std::unique_ptr<TZQCurvesGraphs> Window;
  TGraphCurve* Curve = nullptr;
};

// A reduced drawing against every segment: with a solid one-pixel pen the
// pictures are equal; with wider or dotted pens each column's topmost and
// bottommost curve pixels are.
TEST_F(CurveDrawingTest, ReducedLongCurvesDrawWhatEverySegmentDraws) {
  const Data sets[] = {Noise(1000000), Sine(10000000)};
  for (const Data& d : sets) {
    Curve->XArray = d.X;
    Curve->YArray = d.Y;
    for (bool inverse : {false, true}) {
      Window->SetInverseYAxis(inverse);
      // Partly clipped: the range cuts the curve at the top and bottom and
      // leaves part of it to either side.
      Window->XAxis->SetRanges(1.3, 8.7, true);
      if (d.Name == "noise")
        Window->YAxis->SetRanges(-5.0, 3.2, true);
      else
        Window->YAxis->SetRanges(-0.8, 0.9, true);
      struct PenCase {
        int Width;
        TPenStyle Style;
      } pens[] = {{1, psSolid}, {2, psSolid}, {3, psSolid}, {1, psDot}};
      for (const PenCase& pc : pens) {
        const std::string name = "curve_" + d.Name + (inverse ? "_inverse" : "") + "_w" + std::to_string(pc.Width) +
                                 (pc.Style == psDot ? "_dot" : "");
        SCOPED_TRACE(name);
        Curve->Pen().Width = pc.Width;
        Window->fUsePlotsWidthSettings = pc.Style != psSolid;
        Curve->LineStyle = pc.Style;
        Curve->SetLineWidth(pc.Width);
        // The curves alone: the field's frame would cover their pixels on
        // the plot's edges.
        const QImage reduced = Picture(*Window, true, W, H, true);
        const QImage full = Picture(*Window, false, W, H, true);
        if (pc.Width == 1) Save(Picture(*Window, true, W, H), name);
        const auto a = ColumnExtremes(reduced, ColorToArgb(clRed)), b = ColumnExtremes(full, ColorToArgb(clRed));
        int drawn = 0;
        for (const auto& e : a) drawn += e.first >= 0;
        EXPECT_GT(drawn, W / 2);  // the curve is there
        if (pc.Width == 1 && pc.Style == psSolid) {
          EXPECT_EQ(DifferingPixels(reduced, full), 0);
        } else {
          int differing = 0;
          for (size_t x = 0; x < a.size(); ++x) differing += a[x] != b[x];
          EXPECT_EQ(differing, 0);
        }
      }
    }
  }
}

// Small cases where the reduction must keep more than the column's extremes:
// a run that leaves the plot over an edge and comes back, gaps, and the
// plot's edge columns.
TEST_F(CurveDrawingTest, ReductionKeepsEdgeCrossingsGapsAndEdgeColumns) {
  constexpr int w = 200, h = 120;
  Use(w, h);
  Window->XAxis->SetRanges(0, 10, true);
  Window->YAxis->SetRanges(0, 10, true);
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  // Column runs of many points (x varies below a pixel) going in and out.
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> u(-4, 14), jitter(0, 0.04f);
  struct Case {
    const char* Name;
    std::vector<float> Ys;  // points per column cycle through these
  } cases[] = {
      {"top exits", {7, 12, 11, 6, 20, 3}},
      {"bottom exits", {3, -2, 4, -9, 1, 5}},
      {"both", {12, 5, -3, 6, 15, -1, 8}},
      {"gaps", {4, nan, 6, 8, inf, 2, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Curve->XArray.clear();
    Curve->YArray.clear();
    for (int col = -3; col < 180; ++col)
      for (size_t k = 0; k < 3 * c.Ys.size(); ++k) {
        Curve->XArray.push_back(float(col) * 10 / 155 + jitter(rng));
        const float y = c.Ys[(k + size_t(col) * 3) % c.Ys.size()];
        Curve->YArray.push_back(std::isfinite(y) ? y + jitter(rng) * 20 : y);
      }
    // and a random tail
    for (int k = 0; k < 2000; ++k) {
      Curve->XArray.push_back(u(rng) / 18 * 10);
      Curve->YArray.push_back(u(rng));
    }
    const QImage reduced = Picture(*Window, true, w, h, true), full = Picture(*Window, false, w, h, true);
    EXPECT_EQ(DifferingPixels(reduced, full), 0);
  }
  // One column that leaves the plot over its top edge, comes back and leaves
  // again (its last point above the plot, the next column just inside): the
  // pixel on the edge is set only by the run's own way back in. The same at
  // the bottom edge. One unit is one pixel: column 30 + x, row 105 - y.
  Window->XAxis->SetRanges(0, 155, true);
  Window->YAxis->SetRanges(0, 90, true);
  struct EdgeCase {
    const char* Name;
    std::vector<float> Rows;  // pixel rows in column 80, then 81
    int EdgeRow;
  } edges[] = {{"top", {30, 10, 40, 5, 12, 16}, 15}, {"bottom", {90, 110, 80, 115, 108, 104}, 105}};
  for (const EdgeCase& e : edges) {
    SCOPED_TRACE(e.Name);
    Curve->XArray = {49, 50, 50.1f, 50.2f, 50.3f, 50.4f, 51, 60};
    Curve->YArray = {40};
    for (float r : e.Rows) Curve->YArray.push_back(105 - r);
    Curve->YArray.push_back(50);
    const QImage reduced = Picture(*Window, true, w, h, true), full = Picture(*Window, false, w, h, true);
    EXPECT_EQ((full.pixel(80, e.EdgeRow) & 0xFFFFFF), (ColorToArgb(clRed) & 0xFFFFFF));
    EXPECT_EQ(DifferingPixels(reduced, full), 0);
  }
  // A run on the plot's right edge column that ends where it was before
  // (rows 40, 60, 50, 60) and leaves the plot: the segment out is cut to
  // nothing, so row 60 is set only by the run's own way down from it. The
  // same on the left edge, leaving to the left.
  struct SideCase {
    const char* Name;
    std::vector<float> X;
    int Column;
  } sides[] = {{"right", {150, 155, 155.1f, 155.2f, 155.3f, 160}, 185},
               {"left", {5, 0, 0.1f, 0.2f, 0.3f, -5}, 30}};
  for (const SideCase& e : sides) {
    SCOPED_TRACE(e.Name);
    Curve->XArray = e.X;
    Curve->YArray = {65, 65, 45, 55, 45, 30};
    const QImage reduced = Picture(*Window, true, w, h, true), full = Picture(*Window, false, w, h, true);
    EXPECT_EQ((full.pixel(e.Column, 60) & 0xFFFFFF), (ColorToArgb(clRed) & 0xFFFFFF));
    EXPECT_EQ(DifferingPixels(reduced, full), 0);
  }
  // The same run where the line ends: at the curve's end and before a gap.
  const std::vector<std::vector<float>> ends = {{65, 65, 45, 55, 45}, {65, 65, 45, 55, 45, nan, 50}};
  for (const auto& ys : ends) {
    SCOPED_TRACE(ys.size());
    Curve->XArray = {70, 75, 75.1f, 75.2f, 75.3f, 90, 95};
    Curve->YArray = ys;
    const QImage reduced = Picture(*Window, true, w, h, true), full = Picture(*Window, false, w, h, true);
    EXPECT_EQ((full.pixel(105, 60) & 0xFFFFFF), (ColorToArgb(clRed) & 0xFFFFFF));
    EXPECT_EQ(DifferingPixels(reduced, full), 0);
  }
  // A polar spiral (angle in degrees, radius), partly outside, and the same
  // on logarithmic axes in the swapped view.
  Curve->XArray.clear();
  Curve->YArray.clear();
  for (int k = 0; k < 200000; ++k) {
    Curve->XArray.push_back(float(k) * 0.05f);
    Curve->YArray.push_back(float(k) * 0.0001f + jitter(rng) * 10);
  }
  Window->SetCoordinateSystemType(cstPolar);
  Window->XAxis->SetRanges(-8, 12, true);
  Window->YAxis->SetRanges(-9, 6, true);
  EXPECT_EQ(DifferingPixels(Picture(*Window, true, w, h, true), Picture(*Window, false, w, h, true)), 0);
  Window->SetCoordinateSystemType(cstDecart);
  Window->SetSpecialViewType(true);
  Window->XAxis->SetLogarithmicScale(true);
  Window->XAxis->SetRanges(-1, 1.5, true);
  Window->YAxis->SetRanges(-4000, 10, true);
  EXPECT_EQ(DifferingPixels(Picture(*Window, true, w, h, true), Picture(*Window, false, w, h, true)), 0);
}

TEST_F(CurveDrawingTest, BadValuesBreakTheLineAndUnequalArraysDrawUpToTheShorter) {
  constexpr int w = 100, h = 100;
  Use(w, h);
  Window->SetOfsLeft(0), Window->SetOfsRight(0), Window->SetOfsTop(0), Window->SetOfsBottom(0);
  Window->XAxis->SetRanges(0, 100, true);
  Window->YAxis->SetRanges(0, 100, true);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  Curve->XArray = {10, 20, 30, 40, 50, 60};
  Curve->YArray = {50, 50, nan, 50, 50};  // one shorter
  const QImage img = Picture(*Window, true, w, h);
  const QRgb red = ColorToArgb(clRed);
  const auto at = [&](int x) { return (img.pixel(x, 50) & 0xFFFFFF) == (red & 0xFFFFFF); };
  EXPECT_TRUE(at(10));
  EXPECT_TRUE(at(19));
  EXPECT_FALSE(at(25));  // the gap
  EXPECT_TRUE(at(40));
  EXPECT_FALSE(at(50));  // the line's last pixel is left out; the 6th x has no y
  EXPECT_FALSE(at(55));
}

}  // namespace
