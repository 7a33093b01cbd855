// The drawing pass of the graph field: where axes, ticks, grid and labels
// land, pixel by pixel, on image canvases.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "graphs/base/CusGrWin.h"
#include "graphs/tests/TestWindow.h"
#include "platform/ui/testing/UiTesting.h"

using namespace zq::graphs;
using namespace zq::ui;
using zq::graphs::testing::Window;

namespace {
int R(double V) { return int(std::nearbyint(V)); }  // halves to even

struct AxisCase {
  double Min, Max;
  bool Log;
};

// Pixels of the major and minor ticks of one axis as the drawing rules put
// them: majors from the rounded start one step before the range, minors
// between (logarithmic: the decade below each major).
struct Ticks {
  std::vector<int> Major;
  std::set<int> Minor;
};

Ticks XTicks(const AxisCase& A, double Step, int Inside, int L, int PW) {
  Ticks t;
  const double d = A.Max - A.Min;
  for (double v = R(A.Min / Step) * Step - Step; A.Max >= v - Step; v += Step) {
    for (int i = 1; i < Inside; ++i) {
      const double pos = A.Log ? v - 1 + std::log10(10.0 - i) : v + i * Step / Inside;
      const int px = L + R((pos - A.Min) / d * PW);
      if (L <= px && px <= L + PW) t.Minor.insert(px);
    }
    const int px = L + R((v - A.Min) / d * PW);
    if (std::fabs(v / Step) > 0.5 && L <= px && px <= L + PW) t.Major.push_back(px);
  }
  return t;
}

Ticks YTicks(const AxisCase& A, double Step, int Inside, int T, int PH) {
  Ticks t;
  const double d = A.Max - A.Min;
  for (double v = R(A.Max / Step) * Step + Step; v + Step >= A.Min; v -= Step) {
    for (int i = 1; i < Inside; ++i) {
      const double pos = A.Log ? v + std::log10(double(i)) : v - i * Step / Inside;
      const int py = T + R((A.Max - pos) / d * PH);
      if (T <= py && py <= T + PH && py >= T + 18) t.Minor.insert(py);
    }
    const int py = T + R((A.Max - v) / d * PH);
    if (std::fabs(v / Step) > 0.5 && T <= py && py <= T + PH) t.Major.push_back(py);
  }
  return t;
}

bool Near(int V, int Lo, int Hi) { return Lo <= V && V <= Hi; }
}  // namespace

TEST(GraphDrawing, AxesTicksAndGridLieOnTheirPixels) {
  struct Size {
    int W, H;
  };
  struct XCase {
    AxisCase A;
    double Step528, Step800;
  };
  struct YCase {
    AxisCase A;
    double Step314, Step600;
  };
  // Steps by the step rule: plots 483 and 755 wide, 284 and 570 high.
  const XCase xs[] = {{{0, 1, false}, 0.2, 0.2},
                      {{0, 1000, false}, 200, 200},
                      {{-3.7, 12.2, false}, 4, 2},
                      {{0, 4, true}, 2, 2}};
  const YCase ys[] = {{{-1, 1, false}, 1, 0.4}, {{1e-6, 3e-6, false}, 1e-6, 4e-7}};
  for (const Size s : {Size{528, 314}, Size{800, 600}}) {
    for (const XCase& xc : xs) {
      for (const YCase& yc : ys) {
        SCOPED_TRACE(std::to_string(s.W) + "x" + std::to_string(s.H) + " X " + std::to_string(xc.A.Min) + ".." +
                     std::to_string(xc.A.Max) + (xc.A.Log ? " log" : "") + " Y " + std::to_string(yc.A.Min));
        auto w = Window(s.W, s.H);
        w->XAxis->SetRanges(xc.A.Min, xc.A.Max, false);
        w->XAxis->SetLogarithmicScale(xc.A.Log);
        w->YAxis->SetRanges(yc.A.Min, yc.A.Max, false);
        w->XAxis->SetDrawLabels(false);
        w->YAxis->SetDrawLabels(false);
        TBitmap b(s.W, s.H);
        w->DrawGraphs(&b.Canvas(), s.H, s.W, true);
        TCanvas& c = b.Canvas();

        const int L = 30, T = 15, PW = s.W - 45, PH = s.H - 30;
        const double XD = xc.A.Max - xc.A.Min, YD = yc.A.Max - yc.A.Min;
        const int ay = yc.A.Min * yc.A.Max <= 0 ? R(T + yc.A.Max * PH / YD + 0.5) : T + PH;
        const int ax = xc.A.Min * xc.A.Max <= 0 ? R(L - xc.A.Min * PW / XD) : L;
        const Ticks xt = XTicks(xc.A, s.W == 528 ? xc.Step528 : xc.Step800, xc.A.Log ? 10 : 5, L, PW);
        const Ticks yt = YTicks(yc.A, s.H == 314 ? yc.Step314 : yc.Step600, 5, T, PH);
        ASSERT_GE(xt.Major.size(), 2u);
        ASSERT_GE(yt.Major.size(), 1u);

        // The axis lines.
        for (int x = L + 1; x < L + PW; ++x) EXPECT_NE(c.Pixel(x, ay), clWhite) << x;
        for (int y = T + 1; y < T + PH; ++y) EXPECT_NE(c.Pixel(ax, y), clWhite) << y;

        // The first frame is 2 pixels wide: its inner pixels right and
        // bottom (column L + PW - 1, row T + PH - 1) are left out of the
        // checks. Row ay - 1 shows the X ticks and nothing else; an axis on
        // the bottom frame hides its minor ticks, its majors show in ay - 2.
        const bool bottom = ay >= T + PH - 1;
        const int row = bottom ? ay - 2 : ay - 1;
        std::set<int> want, got;
        for (int x = L + 2; x < L + PW - 1; ++x) {
          if (Near(x, ax - 1, ax + 6)) continue;
          if (c.Pixel(x, row) == clBlack) got.insert(x);
          if ((!bottom && xt.Minor.count(x)) || std::count(xt.Major.begin(), xt.Major.end(), x)) want.insert(x);
        }
        EXPECT_EQ(got, want);
        // Major ticks are 5 pixels long, their end pixel left out.
        for (int px : xt.Major) {
          if (Near(px, ax - 1, ax + 6) || px <= L + 1 || px >= L + PW - 1) continue;
          for (int k = 1; k <= 4; ++k) EXPECT_EQ(c.Pixel(px, ay - k), clBlack) << px << " " << k;
          EXPECT_NE(c.Pixel(px, ay - 5), clBlack) << px;
        }
        // Column ax + 2 shows the Y ticks (majors and minors reach it).
        want.clear(), got.clear();
        std::set<int> yMajor;
        for (int py : yt.Major)
          if (py >= T + 18) yMajor.insert(py);
        for (int y = T + 2; y < T + PH - 1; ++y) {
          if (Near(y, ay - 6, ay + 1)) continue;
          if (c.Pixel(ax + 2, y) == clBlack) got.insert(y);
          if (yt.Minor.count(y) || yMajor.count(y)) want.insert(y);
        }
        EXPECT_EQ(got, want);
        for (int py : yMajor) {
          if (Near(py, ay - 6, ay + 1) || py >= T + PH - 1) continue;
          EXPECT_EQ(c.Pixel(ax + 4, py), clBlack) << py;
          EXPECT_NE(c.Pixel(ax + 5, py), clBlack) << py;
        }

        // Dotted grid: 3 on, 3 off from the first pixel of each line.
        std::set<int> gridCols, gridRows;
        for (int px : xt.Major)
          if (px != L && px != L + PW) gridCols.insert(px);
        for (int py : yt.Major)
          if (py != T && py != T + PH && py >= T + 17) gridRows.insert(py);
        for (int px : gridCols) {
          if (Near(px, ax - 1, ax + 6)) continue;
          for (int y = T + 3; y < T + PH - 2; ++y) {
            if (Near(y, ay - 6, ay + 1) || gridRows.count(y) || yt.Minor.count(y)) continue;
            const TColor expect = (y - (T + 1)) % 6 < 3 ? clGray : clWhite;
            ASSERT_EQ(c.Pixel(px, y), expect) << px << "," << y;
          }
        }
        for (int py : gridRows) {
          if (Near(py, ay - 6, ay + 1)) continue;
          for (int x = L + 3; x < L + PW - 2; ++x) {
            if (Near(x, ax - 1, ax + 6) || gridCols.count(x)) continue;
            const TColor expect = (x - L) % 6 < 3 ? clGray : clWhite;
            ASSERT_EQ(c.Pixel(x, py), expect) << x << "," << py;
          }
        }
      }
    }
  }
}
