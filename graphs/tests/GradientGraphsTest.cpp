// The gradient graph window: areas in their orientations, the lists and
// their ownership, and copies.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>

#include "graphs/gradient/GradientGraphs.h"
#include "graphs/tests/TestWindow.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/ui/testing/UiTesting.h"

using namespace zq;
using namespace zq::graphs;
using namespace zq::ui;
using zq::graphs::testing::Window;

namespace {
// Paint box 330 × 230: plot 285 × 200 at (30, 15).
constexpr int PW = 330, PH = 230, L = 30, T = 15, W = 285, H = 200;

std::unique_ptr<TZQGradientGraphs> Gradient(double X0, double X1, double Y0, double Y1) {
  auto w = Window<TZQGradientGraphs>(PW, PH);
  w->XAxis->SetRanges(X0, X1, false);
  w->YAxis->SetRanges(Y0, Y1, false);
  w->XAxis->SetDrawLabels(false);
  w->YAxis->SetDrawLabels(false);
  return w;
}

TGradientVar* Ramp(TZQGradientGraphs& w) {
  auto* v = new TGradientVar(nullptr);
  w.AddGradVar(v);
  w.UseGeneralColorScheme = false;
  v->ColorScheme->SetCount(0);
  v->ColorScheme->SetColoring({0, 10}, {0, 10});
  v->ColorScheme->AddColor(clBlack, 0);
  v->ColorScheme->AddColor(clYellow, 10);
  return v;
}
}  // namespace

TEST(GradientGraphs, VerticalAreaColumnsCarryTheirAbscissasColour) {
  auto w = Gradient(0, 10, 0, 1);
  TBitmap plain(PW, PH);
  w->DrawGraphs(&plain.Canvas(), PH, PW, true);
  TGradientVar* v = Ramp(*w);
  // Only the upper line: from the plot's bottom to it; given descending.
  v->UpperLine().AddPoint(10, 0.75);
  v->UpperLine().AddPoint(0, 0.25);
  TBitmap b(PW, PH);
  w->DrawGraphs(&b.Canvas(), PH, PW, true);
  EXPECT_EQ(v->UpperLine().X(0), 0);  // reversed, and it stays so
  for (int i = 0; i < W; ++i) {
    const float x = float(0 + 10.0 / W * i);
    const TColor want = v->ColorScheme->GetColorForValue(x);
    const double y = 0.25 + 0.05 * x;
    const int up = T + H - int(std::nearbyint(y * H));
    // (Row T + H is the plot's frame, drawn over the field at the end.)
    for (int r = up + 1; r < T + H; ++r) ASSERT_EQ(b.Canvas().Pixel(L + i, r), want) << i << " row " << r;
    // Above it (the end pixel too) the field is as without the area.
    for (int r = T; r <= up; ++r) ASSERT_EQ(b.Canvas().Pixel(L + i, r), plain.Canvas().Pixel(L + i, r)) << i << " row " << r;
  }
}

TEST(GradientGraphs, AreasOutsideTheRangeDrawNothingAndTheGeneralSchemeRules) {
  auto w = Gradient(0, 10, 0, 1);
  TBitmap plain(PW, PH);
  w->DrawGraphs(&plain.Canvas(), PH, PW, true);
  auto* v = new TGradientVar(nullptr);
  w->AddGradVar(v);
  v->SetArrays({0, 10}, {5, 5}, {0, 10}, {3, 3}, {}, {});  // above the ordinates
  TBitmap b(PW, PH);
  w->DrawGraphs(&b.Canvas(), PH, PW, true);
  EXPECT_TRUE(b.Image() == plain.Image());
  // Within the range, the general scheme (no points yet) paints red.
  v->ClearArrays();
  v->SetArrays({0, 10}, {0.5, 0.5}, {0, 10}, {0.2, 0.2}, {}, {});
  TBitmap c(PW, PH);
  w->DrawGraphs(&c.Canvas(), PH, PW, true);
  EXPECT_EQ(c.Canvas().Pixel(L + 100, T + H / 2 + 20), clRed);
}

TEST(GradientGraphs, HorizontalAndCenterlineAreas) {
  auto w = Gradient(0, 10, 0, 10);
  TGradientVar* v = Ramp(*w);
  v->Orientation = gorHorizontal;  // lines are functions of the ordinate
  v->SetArrays({0, 10}, {6, 6}, {0, 10}, {2, 2}, {}, {});
  TBitmap b(PW, PH);
  w->DrawGraphs(&b.Canvas(), PH, PW, true);
  const int row = 50;
  const float y = float(10 - 10.0 / H * row);
  const int from = L + int(std::nearbyint(0.2 * W)), to = L + int(std::nearbyint(0.6 * W));
  EXPECT_EQ(b.Canvas().Pixel(from, T + row), v->ColorScheme->GetColorForValue(y));
  EXPECT_EQ(b.Canvas().Pixel(to - 1, T + row), v->ColorScheme->GetColorForValue(y));
  EXPECT_NE(b.Canvas().Pixel(to + 1, T + row), v->ColorScheme->GetColorForValue(y));

  // Centerline, squares of 6 px: −1 at the lower line, +1 at the upper one.
  v->Orientation = gorCenterline;
  v->BrushSize = 3;
  v->ClearArrays();
  v->SetArrays({0, 10}, {8, 8}, {0, 10}, {2, 2}, {}, {});
  v->ColorScheme->SetColoring({-1, 1}, {0, 10});
  v->ColorScheme->AddColor(clBlack, 0);
  v->ColorScheme->AddColor(clWhite, 10);
  TBitmap c(PW, PH);
  w->DrawGraphs(&c.Canvas(), PH, PW, true);
  // Column c = L, rows from up + 3 = T + 40 + 3 by 6: the first square.
  const int up = T + H - int(std::nearbyint(0.8 * H)), r0 = up + 3;
  const double y0 = 10 - 10.0 / H * (r0 - T);
  const TColor first = v->ColorScheme->GetColorForValue(float(2 * (y0 - 2) / 6 - 1));
  EXPECT_EQ(c.Canvas().Pixel(L + 1, r0), first);
  EXPECT_EQ(c.Canvas().Pixel(L + 2, r0 + 2), first);
}

TEST(GradientGraphs, ListsOwnershipAndCopies) {
  auto w = Gradient(0, 10, 0, 10);
  auto* parent = new TGradientVar(nullptr);
  w->AddGradVar(parent);
  parent->SetSubVarCount(2);
  EXPECT_EQ(w->GradVarCount(), 1);
  EXPECT_EQ(w->GetGradientVar(1), nullptr);
  EXPECT_EQ(w->NewFillFigure(9), nullptr);
  EXPECT_EQ(w->FillFigureCount(), 0);
  auto* bar = static_cast<TFillBar*>(w->NewFillFigure(fftBar));
  bar->Init(1, 2, 3, 4, clBlack, clGreen, 1, bsSolid);
  auto* arrow = new TArrow(nullptr);
  w->AddCSFigure(arrow);
  arrow->InitArrow(1, 2, 20, 40, clBlue);
  w->Limits->NewLimit()->ArgumentValue = 2;
  delete arrow;  // leaves the list
  EXPECT_EQ(w->CSFigureCount(), 0);
  w->AddCSFigure(new TCSCircle(nullptr));

  auto copy = Gradient(0, 1, 0, 1);
  copy->AssignGr(w.get(), true, false);
  EXPECT_EQ(copy->GradVarCount(), 1);
  EXPECT_EQ(copy->GetGradientVar(0)->SubVarCount(), 0);
  EXPECT_EQ(copy->CSFigureCount(), 1);
  ASSERT_EQ(copy->FillFigureCount(), 1);
  auto* cb = dynamic_cast<TFillBar*>(copy->GetFillFigure(0));
  ASSERT_NE(cb, nullptr);
  EXPECT_EQ(cb->Top, 4.f);
  EXPECT_EQ(copy->Limits->Count(), 1);

  w->ClearVars(true);
  EXPECT_EQ(w->GradVarCount(), 1);
  EXPECT_EQ(bar->Right, 0.f);
  w->Clear();
  EXPECT_EQ(w->GradVarCount(), 0);
  EXPECT_EQ(w->FillFigureCount(), 0);
  EXPECT_EQ(w->Limits->Count(), 1);
}

TEST(GradientGraphs, NewGradientWindowIsSetUp) {
  TZQGradientGraphs* w = NewGradientWindow(nullptr, false);
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->UseGeneralColorScheme);
  EXPECT_EQ(w->GeneralColorScheme->Count(), 0);
  delete w;
}

namespace {

TCustomGraphVar* Curve(TZQGradientGraphs& w, const std::vector<float>& X, const std::vector<float>& Y,
                       int MarkerSize = 9) {
  auto* v = new TCustomGraphVar;
  v->SetStatic(true);
  v->XValues = X;
  v->YValues = Y;
  v->SetMarkerSize(MarkerSize);
  w.AddGraphVar(v, true);
  return v;
}

}  // namespace

// The polar switch, hidden until offered, turns the coordinates and the
// equal scales; the host's buttons call their callbacks.
TEST(GradientGraphs, ToolButtons) {
  auto w = Gradient(0, 10, 0, 10);
  EXPECT_FALSE(w->btnCSMode->Visible());
  EXPECT_FALSE(w->tbBHAContourPlot->Visible());
  EXPECT_FALSE(w->tb3DView->Visible());
  EXPECT_TRUE(w->tbDisplayMode->Down());
  w->SetPolarCSEvailable(true);
  EXPECT_TRUE(w->btnCSMode->Visible());
  struct TRow {
    TCoordinateSystemType Type;
    int Image;
    bool Square;
  } rows[] = {{cstPolar, 14, true}, {cstDecart, 15, false}};
  for (const TRow& r : rows) {
    w->btnCSMode->Click();
    EXPECT_EQ(w->CoordinateSystemType(), r.Type);
    EXPECT_EQ(w->btnCSMode->ImageIndex(), r.Image);
    EXPECT_EQ(w->Square(), r.Square);
  }
  int views = 0;
  TObject* changed = nullptr;
  w->tb3DView->Click();  // nothing bound: nothing happens
  w->Display3DMode = [&] { ++views; };
  w->OnDisplayModeChanged = [&](TObject* s) { changed = s; };
  w->tb3DView->Click();
  w->tbDisplayMode->Click();
  EXPECT_EQ(views, 1);
  EXPECT_EQ(changed, w.get());
  w->SetBHADrawEnabled(true);
  EXPECT_TRUE(w->tbBHAContourPlot->Visible());
}

// The contour-plot mode: the areas follow it; after a first curve of
// marker size 7 the layout starts one further on; the abscissa range stays
// while the ordinate is fitted; the ordinate label and status bar change.
TEST(GradientGraphs, ContourPlotMode) {
  for (int marker : {9, 7}) {
    SCOPED_TRACE(marker);
    auto w = Gradient(2, 3, 0, 1);
    auto* area = new TGradientVar(nullptr);
    w->AddGradVar(area);
    area->SetVisible(false);
    const int k = marker == 7 ? 2 : 1;
    Curve(*w, {0, 10}, {2e-5f, 2e-5f}, marker);
    for (int i = 1; i < k + 6; ++i) Curve(*w, {0, 10}, {float(i), float(i) + 40});
    w->BHACountorLegendY = "Contour";
    w->SetDimMarkOrdinate("Plain");
    w->tbBHAContourPlot->Click();
    EXPECT_TRUE(w->BHAContourPlot());
    EXPECT_TRUE(w->tbBHAContourPlot->Down());
    EXPECT_TRUE(area->Visible());
    for (int i = 0; i < w->Count(); ++i) {
      const bool want = i >= k && i <= k + 3;
      EXPECT_EQ(w->Vars(i)->Visible(), want || (i < k - 1)) << i;
    }
    EXPECT_DOUBLE_EQ(w->XAxis->Min(), 2);
    EXPECT_DOUBLE_EQ(w->XAxis->Max(), 3);
    EXPECT_GT(w->YAxis->Max(), 40);
    EXPECT_EQ(w->DimMarkOrdinate(), "Contour");

    // The status bar shows the first curve's value at the pointer.
    std::string x, y;
    w->OnStatusBarEvent = [&](const std::string& a, const std::string& b) { x = a, y = b; };
    w->SetStatusBar(L + 10, T + 10);
    EXPECT_EQ(w->StatusBar->PanelText(1), "Contour = 2E-005");
    EXPECT_EQ(y, "Contour = 2E-005 Plain");
    EXPECT_EQ(x, w->StatusBar->PanelText(0) + " ");
    w->SetStatusBar(L - 5, T + 10);
    EXPECT_EQ(w->StatusBar->PanelText(1), "");
    EXPECT_EQ(y, "");

    w->tbBHAContourPlot->Click();
    EXPECT_FALSE(area->Visible());
    EXPECT_EQ(w->DimMarkOrdinate(), "Plain");
    for (int i = 0; i < w->Count(); ++i) EXPECT_EQ(w->Vars(i)->Visible(), !(i >= k && i <= k + 3)) << i;
  }
  // Fewer curves than the four contours: those there are switched, and the
  // window's update ends (it draws again).
  auto w = Gradient(0, 10, 0, 1);
  Curve(*w, {0, 10}, {1, 1});
  Curve(*w, {0, 10}, {2, 2});
  w->SetBHAContourPlot(true);
  EXPECT_FALSE(w->Vars(0)->Visible());
  EXPECT_TRUE(w->Vars(1)->Visible());
  EXPECT_EQ(w->UpdateCount(), 0);
}

// An arrow is eight points in axis units with its tip at (a, o), in the
// colour it was given; a filled arrow or one without size adds nothing.
TEST(GradientGraphs, ArrowsAndDroppedPlots) {
  auto w = Gradient(0, 10, 0, 10);
  w->AddArrowVar(5, 6, 2, 3, clBlue, false);
  ASSERT_EQ(w->Count(), 1);
  TCustomGraphVar* a = w->Vars(0);
  EXPECT_EQ(a->Color(), clBlue);
  EXPECT_EQ(a->XValues, (TSingleArray{5, 4, 4.6f, 4.6f, 5.4f, 5.4f, 6, 5}));
  EXPECT_EQ(a->YValues, (TSingleArray{6, 5, 5, 3, 3, 5, 5, 6}));
  for (auto [wd, h, filled] : {std::tuple{0.f, 3.f, false}, {2.f, -1.f, false}, {2.f, 3.f, true}})
    w->AddArrowVar(5, 6, wd, h, clBlue, filled);
  EXPECT_EQ(w->Count(), 1);

  TCustomGraphVar plot;
  plot.XValues = {0, 1};
  plot.YValues = {3, 4};
  w->AddPlotFromDrop(&plot);
  ASSERT_EQ(w->Count(), 2);
  EXPECT_NE(w->Vars(1), &plot);
  EXPECT_EQ(w->Vars(1)->YValues, (TSingleArray{3, 4}));
  EXPECT_NE(w->Vars(1)->Color(), clBlue);
}

// A dropped variable: one graph variable per result file in file mode,
// else one with the variable's histogram mode; the linear-analysis
// parameter becomes the abscissa.
TEST(GradientGraphs, AddVariableFromDrop) {
  auto w = Gradient(0, 10, 0, 10);
  results::TCustomVariable v;
  v.XValues = {0, 1};
  v.YValues = {1, 2};
  std::vector<int> indices;
  v.fOnAssign = [&](TObject*, int Index) {
    indices.push_back(Index);
    return std::unique_ptr<TObject>();
  };
  v.fOnFileMode = [](TObject*) { return true; };
  v.fOnGetCount = [](TObject*) { return 3; };
  w->AddVariableFromDrop(&v);
  EXPECT_EQ(w->Count(), 3);
  EXPECT_EQ(indices, (std::vector<int>{0, 1, 2}));

  indices.clear();
  v.fOnFileMode = nullptr;
  v.fOnHistogramMode = [](TObject*) { return true; };
  v.fOnGetHasLinParType = [](TObject*) { return true; };
  w->AddVariableFromDrop(&v);
  ASSERT_EQ(w->Count(), 4);
  EXPECT_EQ(indices, (std::vector<int>{100}));
  EXPECT_TRUE(w->Vars(3)->HistogramMode());
  EXPECT_EQ(w->Abscissa(), w->Vars(3)->Curve());
}

// The full view takes in the bars.
TEST(GradientGraphs, FullViewWidenedByBars) {
  auto w = Gradient(0, 10, 0, 10);
  Curve(*w, {0, 1}, {0, 1});
  auto* bar = static_cast<TFillBar*>(w->NewFillFigure(fftBar));
  bar->Init(-1, 5, 3, -2, clBlack, clGreen, 1, bsSolid);
  double minX = 0, maxX = 0, minY = 0, maxY = 0;
  bool setX = false, setY = false;
  w->GetFullView(minX, maxX, minY, maxY, setX, setY);
  EXPECT_TRUE(setX && setY);
  EXPECT_EQ(minX, -1);
  EXPECT_EQ(maxX, 3);
  EXPECT_EQ(minY, -2);
  EXPECT_EQ(maxY, 5);
}

namespace {

// A window with an area in each orientation's kind of content: a vertical
// ramp, a limit, a bar, a pipe, arrows and a curve.
std::unique_ptr<TZQGradientGraphs> Showcase(TGradientOrientation Orientation) {
  auto w = Gradient(0, 10, 0, 10);
  TGradientVar* v = Ramp(*w);
  v->Orientation = Orientation;
  v->BrushSize = 4;
  if (Orientation == gorCenterline) v->ColorScheme->SetColoring({-1, 1}, {0, 10});
  v->SetArrays({0, 10}, {8, 6}, {0, 10}, {2, 3}, {}, {});
  TGradientLimit* l = w->Limits->NewLimit();
  l->ArgumentType = latValue;
  l->Dependency = ldpMoreThan;
  l->ArgumentValue = 9;
  auto* bar = static_cast<TFillBar*>(w->NewFillFigure(fftBar));
  bar->Init(1, 1.5f, 3, 0.5f, clBlack, clAqua, 1, bsSolid);
  auto* pipe = static_cast<TFillPipe*>(w->NewFillFigure(fftPipe));
  pipe->Init(7, 1.2f, 1, 0.6f, clNavy, clFuchsia, 1, bsSolid);
  pipe->DrawBeforeMarkingEx = false;
  auto* arrow = new TArrow(nullptr);
  arrow->InitArrow(5, 9.5f, 16, 40, clRed);
  w->AddCSFigure(arrow);
  auto* marker = new TCSCircle(nullptr);
  marker->InitCircle(2, 8, 9, clLime);
  w->AddCSFigure(marker);
  w->AddArrowVar(8.5f, 9, 1, 1.5f, clPurple, false);
  Curve(*w, {0, 5, 10}, {5, 4, 5.5f});
  return w;
}

}  // namespace

// GetPicture draws an off-screen copy (areas, figures, limits and curves
// carried over) at the requested plot size: the plot equals the window's
// own drawing at that size.
TEST(GradientGraphs, GetPictureEqualsTheWindowsPlot) {
  auto w = Showcase(gorVertical);
  // (A copy takes the smallest ordinate margin from the margin's setter;
  // the window's are set the same way.)
  w->SetYPercentFreeSpace(w->YPercentFreeSpace());
  w->SetFullView(false);
  auto own = std::make_unique<TBitmap>(PW, PH);
  w->DrawGraphs(&own->Canvas(), PH, PW, true);
  const std::unique_ptr<TBitmap> pic = w->GetPicture(PW, PH, 0, pf32bit, false);
  ASSERT_EQ(pic->Width(), PW);
  ASSERT_EQ(pic->Height(), PH);
  EXPECT_TRUE(pic->Image() == own->Image());
  const std::unique_ptr<TBitmap> other = w->GetPicture(200, 120, 3, pf32bit, false);
  EXPECT_EQ(other->Width(), 200);
  EXPECT_EQ(other->Height(), 120);
  // The whole window's image is larger than its plot.
  const std::unique_ptr<TBitmap> form = w->GetPicture(PW, PH, 0, pf32bit, true);
  EXPECT_GE(form->Height(), PH);
}

TEST(GradientGraphs, PicturesOfTheWindow) {
  const std::pair<TGradientOrientation, const char*> shots[] = {
      {gorVertical, "gradient_window_vertical"},
      {gorHorizontal, "gradient_window_horizontal"},
      {gorCenterline, "gradient_window_centerline"}};
  for (auto [orientation, name] : shots) {
    auto w = Showcase(orientation);
    w->SetClientSize(620, 400);
    w->XAxis->SetDrawLabels(true);
    w->YAxis->SetDrawLabels(true);
    w->SetFullView(false);
    w->Show();
    EXPECT_FALSE(ui::testing::RenderToPng(*w, name).empty()) << name;
  }
}
