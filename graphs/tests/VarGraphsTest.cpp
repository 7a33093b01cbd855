// The variable graph window: feeding during a run (what is drawn and how
// many whole drawing passes), clearing, adding variables, the look-ups, the
// list panel beside the plot and the legend.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QStyleOptionViewItem>
#include <QTreeWidget>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "graphs/variables/GraphWindowLists.h"
#include "graphs/variables/VarGraphs.h"
#include "platform/ui/testing/UiTesting.h"
#include "sim/core/model/SimWindows.h"

using namespace zq;
using namespace zq::graphs;
using namespace zq::ui;

namespace {

// A window whose paint box is W x H pixels (margins as set), with or
// without the list panel.
std::unique_ptr<TZQVarGraphs> VarWindow(int W, int H, bool WithList = false) {
  auto w = std::make_unique<TZQVarGraphs>(nullptr);
  w->AutoSizeOffsets = false;
  w->SetDrawListVars(WithList);
  const int list = WithList ? w->ContainerSize() + w->SplitterBasic->Width() : 0;
  w->SetClientSize(W + list, H + w->StatusBar->Height() + w->PanelSencetive->Height());
  return w;
}

// A dynamic variable fed from a clock: each point is (t, f(t)), t going up
// by Dt per point.
struct TClock {
  double T = 0, Dt = 0.1;
};
TCustomGraphVar* ClockVar(TClock& C, std::function<double(double)> F, const std::string& Caption = "v") {
  auto* v = new TCustomGraphVar;
  v->SetCaption(Caption);
  v->fOnAddXY = [&C, F](TObject*, double& X, double& Y) {
    X = C.T;
    Y = F(C.T);
  };
  return v;
}

// A variable captioned (or, with Named, named) so, added to the window.
TCustomGraphVar* Added(TZQVarGraphs& W, const std::string& Text, bool Named = false) {
  auto* v = new TCustomGraphVar;
  if (Named)
    v->SetName(Text);
  else
    v->SetCaption(Text);
  W.AddGraphVar(v, false);
  return v;
}

// A static variable holding the points given.
TCustomGraphVar* StaticVar(const TSingleArray& X, const TSingleArray& Y, const std::string& Caption = "s") {
  auto* v = new TCustomGraphVar;
  v->SetCaption(Caption);
  v->SetStatic(true);
  v->AddValuesFromArray(X, Y);
  return v;
}

QImage Snapshot(TBitmap& B) {
  B.Canvas().Flush();
  return B.Image().copy();
}

bool HasColourNear(const QImage& Image, int X, int Y, TColor Colour, int Radius) {
  const QRgb want = ColorToArgb(Colour) & 0xFFFFFF;
  for (int y = Y - Radius; y <= Y + Radius; ++y)
    for (int x = X - Radius; x <= X + Radius; ++x)
      if (x >= 0 && y >= 0 && x < Image.width() && y < Image.height() && (Image.pixel(x, y) & 0xFFFFFF) == want)
        return true;
  return false;
}

}  // namespace

// ---- the run's main road ------------------------------------------------------------

// Scalar variables: each step draws only its newest segment, into the
// picture and onto the screen; no step makes a whole drawing pass (the
// view is fixed), and the picture equals a whole pass over the same points.
TEST(VarGraphsRun, ScalarStepsDrawOnlyTheNewestSegments) {
  auto w = VarWindow(300, 200);
  TClock clock;
  auto* v = ClockVar(clock, [](double t) { return std::sin(t); });
  w->AddGraphVar(v, true);
  w->SetFixedVisibleRegion(true);
  w->XAxis->SetRanges(0, 5, true);
  w->YAxis->SetRanges(-1.2, 1.2, true);
  w->RefreshGraphs();
  const int passes = w->PassCount();
  for (int i = 0; i <= 50; ++i) {
    clock.T = i * 0.1;
    w->RaiseAddPoints(false);
    w->PaintBoxPaint(nullptr);  // a paint between steps only copies the picture
  }
  EXPECT_EQ(w->PassCount(), passes);
  EXPECT_EQ(v->Curve()->Length(), 51);
  const QImage live = Snapshot(w->ScreenImage());
  for (int i = 1; i <= 50; ++i) {
    int x, y;
    w->RealToScreen(i * 0.1, std::sin(i * 0.1), x, y);
    EXPECT_TRUE(HasColourNear(live, x, y, v->Color(), 1)) << "point " << i;
  }
  // The same points drawn in one pass give the same plot.
  w->RefreshGraphs();
  EXPECT_EQ(w->PassCount(), passes + 1);
  const QImage whole = Snapshot(w->ScreenImage());
  const TRect plot = w->GetPlotRect();
  int differing = 0;
  for (int y = plot.Top + 2; y < plot.Bottom - 2; ++y)
    for (int x = plot.Left + 2; x < plot.Right - 2; ++x) differing += (live.pixel(x, y) != whole.pixel(x, y));
  EXPECT_LE(differing, 60);  // segment ends and joins may fall on neighbouring pixels
}

// A window that follows the scale widens its axes a few times while a
// curve grows, but never makes a whole pass per step.
TEST(VarGraphsRun, FollowingTheScaleMakesFarFewerPassesThanSteps) {
  auto w = VarWindow(300, 200);
  TClock clock;
  w->AddGraphVar(ClockVar(clock, [](double t) { return 3 * t; }), true);
  const int passes = w->PassCount();
  for (int i = 0; i < 200; ++i) {
    clock.T = i * 0.05;
    w->RaiseAddPoints(false);
  }
  EXPECT_LT(w->PassCount() - passes, 40);
  EXPECT_GT(w->XAxis->Max(), 9.9);
}

// A window with a two-dimensional plot variable draws whole at every step.
TEST(VarGraphsRun, APlotVariableRedrawsTheWholeWindowEveryStep) {
  auto w = VarWindow(300, 200);
  auto* plot = new TCustomGraphVar;
  plot->fOnGetPlotVarCount = [](TObject*) { return 1; };
  int feeds = 0;
  plot->OnAddXArrayYArray = [&feeds](TObject*, bool, TSingleArray& X, TSingleArray& Y) {
    ++feeds;
    X = {0, 1, 2};
    Y = {0, float(feeds), 0};
    return true;
  };
  w->AddGraphVar(plot, true);
  TClock clock;
  w->AddGraphVar(ClockVar(clock, [](double t) { return t; }), true);
  ASSERT_GT(w->PlotVarsCount(), 0);
  const int passes = w->PassCount();
  for (int i = 0; i < 10; ++i) {
    clock.T = i;
    w->RaiseAddPoints(false);
  }
  EXPECT_EQ(w->PassCount() - passes, 10);
}

TEST(VarGraphsRun, AWindowWithoutVariablesDrawsNothingNew) {
  auto w = VarWindow(200, 150);
  w->RefreshGraphs();
  const int passes = w->PassCount();
  w->RaiseAddPoints(false);
  EXPECT_EQ(w->Count(), 0);
  EXPECT_EQ(w->PassCount(), passes);
}

// A second run clears the dynamic curves and keeps the static ones;
// ClearVars(true) empties both; a static window keeps its dynamic curves
// too unless StaticIncluded.
TEST(VarGraphsRun, ClearingKeepsStaticCurvesUnlessAsked) {
  auto w = VarWindow(200, 150);
  TClock clock;
  auto* dyn = ClockVar(clock, [](double t) { return t; });
  auto* stat = StaticVar({0, 1, 2}, {1, 2, 3});
  w->AddGraphVar(dyn, true);
  w->AddGraphVar(stat, true);
  for (int i = 0; i < 3; ++i) w->RaiseAddPoints(false);
  ASSERT_EQ(dyn->Curve()->Length(), 3);
  EXPECT_EQ(stat->Curve()->Length(), 3);  // a static curve is never fed
  w->ClearVars(false);
  EXPECT_EQ(dyn->Curve()->Length(), 0);
  EXPECT_EQ(stat->Curve()->Length(), 3);
  w->RaiseAddPoints(false);
  w->Static = true;
  w->ClearVars(false);
  EXPECT_EQ(dyn->Curve()->Length(), 1);
  w->ClearVars(true);
  EXPECT_EQ(dyn->Curve()->Length(), 0);
  EXPECT_EQ(stat->Curve()->Length(), 0);
}

// The walks over the window lists reach the windows entered and no others;
// a destroyed window leaves its list; the null result windows pass both
// entries on to the walks.
TEST(VarGraphsRun, TheResultWindowWalksFeedTheEnteredWindows) {
  InstallResultWindowWalks();
  auto entered = VarWindow(200, 150);
  auto other = VarWindow(200, 150);
  TClock clock;
  auto* a = ClockVar(clock, [](double t) { return t; });
  auto* b = ClockVar(clock, [](double t) { return t; });
  entered->AddGraphVar(a, true);
  other->AddGraphVar(b, true);
  EnterGraphWindow(entered.get());
  ASSERT_EQ(GraphWindowList().size(), 1u);
  sim::ResultWindows().AddPointsToResultWindows(false);
  sim::ResultWindows().AddPointsToResultWindows(false);
  EXPECT_EQ(a->Curve()->Length(), 2);
  EXPECT_EQ(b->Curve()->Length(), 0);
  sim::ResultWindows().ClearResultWindows(false);
  EXPECT_EQ(a->Curve()->Length(), 0);
  entered.reset();
  EXPECT_TRUE(GraphWindowList().empty());
  sim::ResultWindowWalks = {};
}

// ---- adding variables and the look-ups ----------------------------------------------

// Default colours: the first variable takes the colour after its own, each
// later one the colour after the previous top-level variable's.
TEST(VarGraphsVariables, DefaultColoursFollowTheCycle) {
  auto w = VarWindow(200, 150, true);
  auto* a = new TCustomGraphVar;
  a->SetColor(clRed);
  EXPECT_EQ(w->AddGraphVar(a, true), 0);
  EXPECT_EQ(a->Color(), NextStdColor(clRed));
  auto* b = new TCustomGraphVar;
  b->SetColor(clYellow);
  EXPECT_EQ(w->AddGraphVar(b, true), 1);
  EXPECT_EQ(b->Color(), NextStdColor(a->Color()));
  auto* c = new TCustomGraphVar;
  c->SetColor(clYellow);
  w->AddGraphVar(c, false);
  EXPECT_EQ(c->Color(), clYellow);
  EXPECT_TRUE(w->CanClose);
}

TEST(VarGraphsVariables, AnEndOfUpdateTooManyKeepsTheCountAtZero) {
  auto w = VarWindow(200, 150);
  w->BeginUpdate();
  w->EndUpDate();
  const int passes = w->PassCount();
  w->EndUpDate();
  EXPECT_EQ(w->UpdateCount(), 0);
  EXPECT_EQ(w->PassCount(), passes + 1);
}

TEST(VarGraphsVariables, CommonBracketedPartsGoToTheTitle) {
  auto w = VarWindow(200, 150);
  w->SetCaption("Forces");
  auto* z = Added(*w, "Fz_[Body1]", true);
  auto* x = Added(*w, "Fx_[Body1]", true);
  w->SetCaptionFromCommonVarCaptions();
  EXPECT_EQ(w->Caption(), "Forces - [Body1] ");
  EXPECT_EQ(z->GetName(), "Fz");
  EXPECT_EQ(x->GetName(), "Fx");
  // One variable: the title is its name.
  auto one = VarWindow(200, 150);
  Added(*one, "Fy_[Body2]", true);
  one->SetCaptionFromCommonVarCaptions();
  EXPECT_EQ(one->Caption(), "Fy_[Body2]");
}

TEST(VarGraphsVariables, CaptionLookUpFoldsOnlyLatinLetters) {
  auto w = VarWindow(200, 150);
  auto* v = Added(*w, "Velocity");
  auto* r = Added(*w, "Скорость");
  r->Tag = 7;
  EXPECT_EQ(w->GetGraphVarByCaption("VELOCITY"), v);
  EXPECT_EQ(w->GetGraphVarByCaption("Скорость"), r);
  EXPECT_EQ(w->GetGraphVarByCaption("СКОРОСТЬ"), nullptr);
  EXPECT_EQ(w->GetGraphVarByTag(7), r);
  EXPECT_EQ(w->GetGraphVarByTag(8), nullptr);
}

TEST(VarGraphsVariables, AbscissaChangesAreAnnounced) {
  auto w = VarWindow(200, 150);
  auto* v = Added(*w, "phi", true);
  std::vector<std::string> names;
  w->OnChangeAbscissa = [&](TZQVarGraphs*, const std::string& n) { names.push_back(n); };
  w->SetAbscissa(v->Curve());
  w->SetAbscissa(nullptr);
  EXPECT_EQ(names, (std::vector<std::string>{"phi", "t"}));
  EXPECT_EQ(w->Abscissa(), nullptr);
}

TEST(VarGraphsVariables, PointsByIndexAndTheArraysOfAVariable) {
  auto w = VarWindow(200, 150);
  auto* v = StaticVar({0, 1}, {5, 6});
  w->AddGraphVar(v, false);
  EXPECT_TRUE(w->AddPointByIndex(0, 2, 7));
  EXPECT_FALSE(w->AddPointByIndex(1, 2, 7));
  EXPECT_FALSE(w->AddPointByIndex(-1, 2, 7));
  PSingleArray x = nullptr, y = nullptr;
  w->GetXYArrayForVariable(v, x, y);
  EXPECT_EQ(x, &v->XValues);
  EXPECT_EQ(y, &v->YValues);
}

// ---- the list panel -----------------------------------------------------------------

// Embedded, the items follow adding, renaming, recolouring, hiding and
// freeing one by one (the list is not rebuilt on Refresh).
TEST(VarGraphsList, EmbeddedItemsFollowEachChange) {
  auto w = VarWindow(300, 200, true);
  auto* a = Added(*w, "a");
  auto* b = Added(*w, "b");
  TListView& list = *w->ListViewVars;
  ASSERT_EQ(list.ItemCount(), 2);
  EXPECT_EQ(TZQVarGraphs::ItemVar(list.Items(0)), a);
  EXPECT_TRUE(list.Items(0)->Checked());
  a->SetCaption("alpha");
  EXPECT_EQ(list.Items(0)->Caption(), "alpha");
  b->SetColor(clTeal);
  EXPECT_EQ(list.Items(1)->ImageIndex(), StdColorToImageIndex(clTeal));
  b->SetVisible(false);
  EXPECT_FALSE(list.Items(1)->Checked());
  // A person's check mark shows the variable again.
  list.Items(1)->SetChecked(true);
  EXPECT_TRUE(b->Visible());
  TListItem* first = list.Items(0);
  w->Refresh();
  EXPECT_EQ(list.Items(0), first);  // not rebuilt
  delete a;
  ASSERT_EQ(list.ItemCount(), 1);
  EXPECT_EQ(TZQVarGraphs::ItemVar(list.Items(0)), b);
  EXPECT_EQ(w->Count(), 1);
}

// Shown as a window of its own, the list is rebuilt on Refresh and the
// caption selected at the start of the update is selected again without
// selecting its variable anew.
TEST(VarGraphsList, ASeparateListIsRebuiltAndReselectsQuietly) {
  auto w = VarWindow(300, 200, true);
  w->ListShownSeparately = true;
  auto* a = Added(*w, "a");
  auto* b = Added(*w, "b");
  w->ListViewVars->Items(1)->SetSelected(true);
  w->VarsList->Timer1Timer();
  ASSERT_TRUE(b->Selected());
  // The rows are made anew (a row's stale text goes); the row of the
  // remembered caption is selected again, its variable is not selected anew.
  w->ListViewVars->Items(0)->SetCaption("stale");
  w->BeginUpdate();
  b->SetSelected(false);
  a->SetCaption("a2");
  w->EndUpDate();
  ASSERT_EQ(w->ListViewVars->ItemCount(), 2);
  EXPECT_EQ(w->ListViewVars->Items(0)->Caption(), "a2");
  ASSERT_NE(w->ListViewVars->Selected(), nullptr);
  EXPECT_EQ(TZQVarGraphs::ItemVar(w->ListViewVars->Selected()), b);
  EXPECT_FALSE(b->Selected());
  EXPECT_FALSE(a->Selected());
  // After the rebuild a person's selection selects again.
  w->ListViewVars->Items(0)->SetSelected(true);
  EXPECT_TRUE(a->Selected());
  w->VarsList->Timer1Timer();
}

TEST(VarGraphsList, CheckMarksAreRememberedForAsManyItemsAsThereWere) {
  auto w = VarWindow(300, 200, true);
  auto* a = new TCustomGraphVar;
  auto* b = new TCustomGraphVar;
  w->AddGraphVar(a, false);
  w->AddGraphVar(b, false);
  w->ListViewVars->Items(0)->SetChecked(false);
  w->SaveCheckedState();
  w->ListViewVars->Items(0)->SetChecked(true);
  auto* c = new TCustomGraphVar;
  w->AddGraphVar(c, false);
  c->SetVisible(false);
  w->SetCheckedState();
  EXPECT_FALSE(w->ListViewVars->Items(0)->Checked());
  EXPECT_TRUE(w->ListViewVars->Items(1)->Checked());
  EXPECT_FALSE(w->ListViewVars->Items(2)->Checked());  // beyond the remembered: as it was
}

// Docking: the four sides only; the container size is the panel's width
// or height by side.
TEST(VarGraphsList, TheListDocksAtTheFourSidesOnly) {
  auto w = VarWindow(300, 200, true);
  EXPECT_EQ(w->Align(), alLeft);
  EXPECT_EQ(w->ContainerSize(), 124);
  w->SetAlign(alClient);
  w->SetAlign(alNone);
  EXPECT_EQ(w->Align(), alLeft);
  EXPECT_EQ(w->PanelList->Align(), alLeft);
  w->SetAlign(alTop);
  w->SetContainerSize(60);
  EXPECT_EQ(w->PanelList->Height(), 60);
  EXPECT_EQ(w->ContainerSize(), 60);
  w->PanelList->SetAlign(alNone);
  EXPECT_EQ(w->ContainerSize(), 0);
  w->SetContainerSize(90);
  EXPECT_EQ(w->PanelList->Height(), 60);
  w->SetDrawListVars(false);
  EXPECT_FALSE(w->PanelList->Visible());
  EXPECT_FALSE(w->SplitterBasic->Visible());
}

TEST(VarGraphsList, LoadersAreKeptInOrder) {
  auto w = VarWindow(200, 150);
  std::vector<std::string> loaded;
  w->AddLoadFileHandler("A files", "*.a", [&](TObject*, const std::string& f) { loaded.push_back("a:" + f); });
  w->AddLoadFileHandler("B files", "*.b", [&](TObject*, const std::string& f) { loaded.push_back("b:" + f); });
  ASSERT_EQ(w->LoadFileHandlers().size(), 2u);
  EXPECT_EQ(w->LoadFileHandlers()[1]->Filter, "*.b");
  w->LoadFileHandlers()[1]->LoadFileHandler(w.get(), "x.b");
  EXPECT_EQ(loaded, (std::vector<std::string>{"b:x.b"}));
}

// Pictures of the window with list and legend, docked at each side.
TEST(VarGraphsList, PicturesDockedAtEachSide) {
  for (TAlign side : {alLeft, alRight, alTop, alBottom}) {
    auto w = std::make_unique<TZQVarGraphs>(nullptr);
    w->SetClientSize(520, 360);
    w->SetAlign(side);
    w->SetContainerSize(side == alLeft || side == alRight ? 124 : 70);
    w->DisplayLegend = true;
    w->Legend()->Title = "Pendulum";
    w->CreateGraphVar({0, 1, 2, 3, 4}, {0, 1, 0, -1, 0}, "phi - angle", clRed, true, false, 0);
    w->CreateGraphVar({0, 1, 2, 3, 4}, {1, 0, -1, 0, 1}, "omega - angular velocity", clRed, true, true, 3);
    w->SetFullView(false);
    w->Show();
    zq::ui::testing::Settle();
    w->RefreshGraphs();
    const char* names[] = {"", "top", "bottom", "left", "right"};
    EXPECT_FALSE(zq::ui::testing::RenderToPng(*w, std::string("var_graphs_list_") + names[side]).empty());
    EXPECT_EQ(w->ListViewVars->ItemCount(), 2);
  }
}

// ---- the legend ---------------------------------------------------------------------

namespace {

// A window whose plot (DrawRectWidth) is PlotW pixels wide.
std::unique_ptr<TZQVarGraphs> LegendWindow(int PlotW, int H) {
  auto w = VarWindow(1, H);
  w->SetClientSize(PlotW + w->OfsLeft() + w->OfsRight() + 2, H + w->StatusBar->Height() + w->PanelSencetive->Height());
  return w;
}

// Draws the legend on a canvas of the paint box's size filled with aqua;
// the pixels that are not aqua.
QImage DrawLegend(TZQVarGraphs& w) {
  TBitmap b(w.PaintBox->Width(), w.PaintBox->Height());
  b.Canvas().Brush = TBrush{clAqua, bsSolid};
  b.Canvas().FillRect({0, 0, b.Width(), b.Height()});
  w.Legend()->Draw(&b.Canvas());
  return Snapshot(b);
}

int CountOtherThan(const QImage& I, TColor C, const TRect* Outside = nullptr) {
  const QRgb want = ColorToArgb(C) & 0xFFFFFF;
  int n = 0;
  for (int y = 0; y < I.height(); ++y)
    for (int x = 0; x < I.width(); ++x) {
      if (Outside && x >= Outside->Left && x <= Outside->Right && y >= Outside->Top && y <= Outside->Bottom) continue;
      n += (I.pixel(x, y) & 0xFFFFFF) != want;
    }
  return n;
}

}  // namespace

TEST(VarGraphsLegend, NoEntriesAndNoTitleDrawNothing) {
  auto w = LegendWindow(400, 200);
  w->AddGraphVar(new TCustomGraphVar, false);  // no points
  EXPECT_EQ(CountOtherThan(DrawLegend(*w), clAqua), 0);
  // A title alone: a box with it.
  w->Legend()->Title = "T";
  EXPECT_GT(CountOtherThan(DrawLegend(*w), clAqua), 0);
}

TEST(VarGraphsLegend, TheBoxStandsHeightSpacePlusOneInsideThePlot) {
  auto w = LegendWindow(400, 200);
  w->CreateGraphVar({0, 1}, {0, 1}, "phi", clRed, false, false, 0);
  w->Legend()->LineColor = clBlack;
  DrawLegend(*w);
  const TRect r = w->Legend()->LegendRect;
  const int plotRight = w->PaintBox->Width() - w->OfsRight();
  EXPECT_EQ(plotRight - r.Right, w->Legend()->HeightSpace + 1);
  EXPECT_EQ(r.Top, w->OfsTop() + w->Legend()->HeightSpace + 1);
  w->Legend()->Position = glpTopLeft;
  DrawLegend(*w);
  EXPECT_EQ(w->Legend()->LegendRect.Left, w->OfsLeft() + w->Legend()->HeightSpace + 1);
}

// Rates: 0.3 of a 1000 pixel plot for a legend that needs about 100 pixels.
TEST(VarGraphsLegend, TheSmallestWidthIsAShareOfThePlot) {
  auto w = LegendWindow(1000, 300);
  ASSERT_EQ(w->Legend()->DrawRectWidth(), 1000);
  w->CreateGraphVar({0, 1}, {0, 1}, "x", clRed, false, false, 0);
  w->Legend()->MinWidthRate = 0.3;
  DrawLegend(*w);
  EXPECT_EQ(w->Legend()->LegendRect.Right - w->Legend()->LegendRect.Left, 300);
}

// A caption wider than the box is cut: nothing is drawn outside the box;
// a box too narrow for any text still shows the colour squares.
TEST(VarGraphsLegend, CutCaptionsStayInsideTheBox) {
  auto w = LegendWindow(400, 200);
  w->CreateGraphVar({0, 1}, {0, 1}, std::string(200, 'W') + " Длинная подпись", clRed, false, false, 0);
  w->Legend()->Color = clYellow;
  w->Legend()->LineColor = clBlack;
  w->Legend()->MaxWidthRate = 0.25;
  const QImage img = DrawLegend(*w);
  const TRect r = w->Legend()->LegendRect;
  EXPECT_EQ(r.Right - r.Left, 100);
  EXPECT_EQ(CountOtherThan(img, clAqua, &r), 0);
  // Narrow: W - LineLabelSize - 3 WidthSpace < 0, the square still drawn.
  w->Legend()->MaxWidthRate = 0.09;  // 36 pixels
  const QImage narrow = DrawLegend(*w);
  const TRect n = w->Legend()->LegendRect;
  EXPECT_EQ(CountOtherThan(narrow, clAqua, &n), 0);
  const int x = n.Left + w->Legend()->WidthSpace + 3;
  bool square = false;
  for (int y = n.Top; y < n.Bottom; ++y) square |= (narrow.pixel(x, y) & 0xFFFFFF) == (ColorToArgb(clRed) & 0xFFFFFF);
  EXPECT_TRUE(square);
}

TEST(VarGraphsLegend, AssignCopiesTheSettings) {
  auto w = LegendWindow(400, 200);
  TZQGraphLegend other(w.get());
  other.Title = "T";
  other.Position = glpTopMiddle;
  other.MinWidthRate = 0.2;
  other.HeightSpace = 7;
  other.Color = clWhite;
  w->Legend()->Assign(&other);
  w->Legend()->Assign(nullptr);
  EXPECT_EQ(w->Legend()->Title, "T");
  EXPECT_EQ(w->Legend()->Position, glpTopMiddle);
  EXPECT_EQ(w->Legend()->MinWidthRate, 0.2);
  EXPECT_EQ(w->Legend()->HeightSpace, 7);
  EXPECT_EQ(w->Legend()->Color, clWhite);
}

// The variable list shows whole names: its column is as wide as Qt's own
// measure of each line (check box, colour mark and text), and the list widens
// for them up to a third of the window; a longer name scrolls sideways.
TEST(VarGraphsList, NamesShowWholeAtTheDefaultWidth) {
  auto w = std::make_unique<TZQVarGraphs>(nullptr);
  w->SetDrawListVars(true);
  ui::testing::ShowAndActivate(*w);
  w->SetClientSize(1000, 469);
  ui::testing::Settle();
  QTreeWidget* t = w->ListViewVars->Tree();
  auto lineWidth = [t](int Row) {
    QStyleOptionViewItem opt;
    opt.initFrom(t->viewport());
    opt.features |= QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration;
    return t->itemDelegate()->sizeHint(opt, t->model()->index(Row, 0)).width();
  };
  const int defaultWidth = w->PanelList->Width();
  const std::string name = "Угол поворота звена Rod вокруг Z, рад";
  ASSERT_GT(QFontMetrics(t->font()).horizontalAdvance(QString::fromStdString(name)), defaultWidth)
      << "the name must not fit the list's default width";
  w->AddGraphVar(new TCustomGraphVar, true);
  w->Vars(0)->SetCaption("x");
  auto* v = new TCustomGraphVar;
  v->SetCaption(name);
  w->AddGraphVar(v, true);
  ui::testing::Settle();
  ASSERT_EQ(w->ListViewVars->ItemCount(), 2);
  for (int row = 0; row < 2; ++row) EXPECT_GE(t->columnWidth(0), lineWidth(row)) << "row " << row;
  EXPECT_GT(w->PanelList->Width(), defaultWidth);
  EXPECT_LE(w->PanelList->Width(), std::max(defaultWidth, w->ClientWidth() / 3));
  EXPECT_GE(t->viewport()->width(), t->columnWidth(0)) << "a name of a third of the window shows without scrolling";
  // Filled again, the list keeps its width (a window's stored list width
  // comes back as stored).
  const int fitted = w->PanelList->Width();
  for (int i = 0; i < 3; ++i) {
    w->Refresh();
    ui::testing::Settle();
  }
  EXPECT_EQ(w->PanelList->Width(), fitted);

  // Longer than a third of the window: the list stops at a third, the
  // name still whole in its column.
  v->SetCaption(name + name + name);
  w->RefreshCanvasOnly(true);
  ui::testing::Settle();
  EXPECT_GE(t->columnWidth(0), lineWidth(1));
  EXPECT_EQ(w->PanelList->Width(), w->ClientWidth() / 3);
}
