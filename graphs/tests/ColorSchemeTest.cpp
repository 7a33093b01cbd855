// Colour schemes and gradient variables: colours worked out by hand from the
// two-stage mapping (coloring, then colour points), lightening, sorting, and
// the sub-variable level.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

#include "graphs/gradient/ColorScheme.h"
#include "results/CustomVariable.h"

using namespace zq::graphs;
using namespace zq::ui;

namespace {
// Coloring (0, 0), (10, 10) with the two given colour points at 0 and 10.
void Ramp(TColorScheme& S, TColor At0, TColor At10) {
  // ASSERT_TRUE leaves just this helper when it fails, and the calling test runs on. The coloring
  // maps 0 to 0 and 10 to 10, so between them a parameter equals its marker and the expected
  // colours can be worked out from the parameter directly.
  ASSERT_TRUE(S.SetColoring({0, 10}, {0, 10}));
  S.AddColor(At0, 0);
  S.AddColor(At10, 10);
}
}  // namespace

// The rounding up acts on the signed difference between the two colours, so a falling channel
// loses less: ceil(-63.75) is -63 and 255 - 63 = 192, while the rising one gives 0 + 64. At the
// middle both directions meet at 128.
TEST(ColorScheme, TwoStageMappingByHand) {
  struct Case {
    TColor at0, at10;
    TColoringStyle style;
    float p;
    TColor want;
  } cases[] = {
      {clBlack, clWhite, cstSmooth, 5, RGBColor(128, 128, 128)},     // ceil(127.5)
      {clBlack, clWhite, cstSmooth, 2.5f, RGBColor(64, 64, 64)},     // ceil(63.75)
      {clWhite, clBlack, cstSmooth, 5, RGBColor(128, 128, 128)},     // 255 + ceil(-127.5)
      {clWhite, clBlack, cstSmooth, 2.5f, RGBColor(192, 192, 192)},  // 255 + ceil(-63.75)
      {clBlack, clWhite, cstSmooth, -3, clBlack},                    // coloring holds its ends
      {clBlack, clWhite, cstSmooth, 12, clWhite},
      {clBlack, clWhite, cstDiscrete, 4.9f, clBlack},
      {clBlack, clWhite, cstDiscrete, 5, clWhite},
      {clRed, clBlue, cstSmooth, 5, RGBColor(128, 0, 128)},  // red falls 255 + ceil(-127.5), blue rises
      {clRed, clRed, cstSmooth, 7, clRed},                   // equal colours: no fraction
  };
  for (const Case& c : cases) {
    // A fresh scheme for each case, because Ramp adds its points to those already there.
    TColorScheme s;
    Ramp(s, c.at0, c.at10);
    s.Style = c.style;
    EXPECT_EQ(s.GetColorForValue(c.p), c.want) << c.p << " style " << c.style;
  }
}

TEST(ColorScheme, NoOrOnePointAndLightening) {
  TColorScheme s;
  // Without any colour point the answer is clRed, and the lightening below applies to it too.
  EXPECT_EQ(s.GetColorForValue(3), clRed);
  s.Transparency = 50;  // 127.5 rounds to 128
  EXPECT_EQ(s.GetColorForValue(3), RGBColor(255, 128, 128));
  s.Transparency = 0;
  s.AddColor(clTeal, 4);
  // A single point colours every parameter, however far from its value, and needs no coloring.
  for (float p : {-1e30f, 0.f, 4.f, 1e30f}) EXPECT_EQ(s.GetColorForValue(p), clTeal);

  TColorScheme r;
  Ramp(r, clBlack, clWhite);
  r.Transparency = 50;
  // Lightening moves each channel towards 255 by the given percentage: black gains 127.5, rounded
  // to 128, while white has nothing left to gain.
  EXPECT_EQ(r.GetColorForValue(0), RGBColor(128, 128, 128));
  EXPECT_EQ(r.GetColorForValue(10), clWhite);
  r.Transparency = 100;
  EXPECT_EQ(r.GetColorForValue(0), clWhite);
  r.Transparency = 10;  // 25.5 rounds to 26
  EXPECT_EQ(r.GetColorForValue(0), RGBColor(26, 26, 26));

  // The callback alone decides, without lightening.
  r.OnGetColorForValue = [](float v) { return TColor(int(v)); };
  // Transparency is still 10 here, so a lightened result would differ from 42.
  EXPECT_EQ(r.GetColorForValue(42), TColor(42));
}

TEST(ColorScheme, ANaNMarkerTakesTheFirstPointsColour) {
  TColorScheme s;
  // The parameters are valid and both markers are NaN, so the marker worked out for 5 is NaN as
  // well and has no place between the colour points.
  ASSERT_TRUE(s.SetColoring({0, 10}, {NAN, NAN}));
  s.AddColor(clLime, 0);
  s.AddColor(clBlue, 10);
  EXPECT_EQ(s.GetColorForValue(5), clLime);
}

TEST(ColorScheme, SortingKeepsTheFirstOfEqualValues) {
  TColorScheme s;
  s.SetCount(3);
  s.SetColor(0, clGreen);
  s.SetColor(1, clRed);
  s.SetColor(2, clBlue);
  // SetCount makes its points at value 0, and SetColor changes colours without merging them, so
  // three points of equal value stay. Merging is seen below with AddColor.
  EXPECT_EQ(s.Point(2).Value, 0.f);
  s.SetCount(0);
  s.AddColor(clGreen, 2);
  s.AddColor(clRed, 1);
  s.AddColor(clBlue, 1);  // after sorting red comes first and stays
  ASSERT_EQ(s.Count(), 2);
  EXPECT_EQ(s.GetColor(0), clRed);
  EXPECT_EQ(s.GetColor(1), clGreen);
  EXPECT_EQ(s.Point(0).Value, 1.f);
  EXPECT_EQ(s.GetColor(2), clRed);  // outside: clRed
  EXPECT_EQ(s.GetColor(-1), clRed);
  // A negative index is ignored, unlike one past the end, which adds a point.
  s.SetColor(-1, clAqua);
  EXPECT_EQ(s.Count(), 2);
  s.SetColor(7, clAqua);  // past the end: a point at 0, sorted first
  ASSERT_EQ(s.Count(), 3);
  EXPECT_EQ(s.GetColor(0), clAqua);
  s.SetColor(1, clBtnFace);  // kept as a system colour, channels resolved
  EXPECT_EQ(s.GetColor(1), clBtnFace);
  const uint32_t argb = ColorToArgb(clBtnFace);
  EXPECT_EQ(s.Point(1).Red, (argb >> 16) & 0xFF);
  EXPECT_EQ(s.Point(1).Blue, argb & 0xFF);
  // A negative count empties the scheme just as 0 does.
  s.SetCount(-1);
  EXPECT_EQ(s.Count(), 0);
}

TEST(ColorScheme, ColoringAndTheInitialisers) {
  TColorScheme s;
  ASSERT_TRUE(s.SetColoring({0, 3, 6}, {5, 9, 7}));
  // The largest marker, 9, stands in the middle, so the limits have to come from all the markers
  // and not from the two ends.
  EXPECT_EQ(s.MarkerMin(), 5.f);
  EXPECT_EQ(s.MarkerMax(), 9.f);
  EXPECT_FALSE(s.SetColoring({1, 2, 3}, {1, 2, 3, 4}));
  EXPECT_FALSE(s.SetColoring({}, {}));
  // A refused SetColoring leaves the earlier coloring whole: still three entries with the maximum
  // 9, not the 4 of the rejected array.
  EXPECT_EQ(s.Coloring().Count(), 3);
  EXPECT_EQ(s.MarkerMax(), 9.f);

  s.InitColorsByDefault();  // at the parameter values 0, 3, 6
  ASSERT_EQ(s.Count(), 3);
  EXPECT_EQ(s.Point(1).Value, 3.f);
  EXPECT_EQ(s.GetColor(0), clBlack);
  EXPECT_EQ(s.GetColor(1), clMaroon);
  EXPECT_EQ(s.GetColor(2), clGreen);
  // The index wraps after 15, so three points starting at 14 take entries 14, 15 and 0: aqua,
  // white, black. Starting at -2 gives the same, as 16 - 2 = 14.
  s.InitColorsFromStartColorIndex(14);
  EXPECT_EQ(s.GetColor(0), clAqua);
  EXPECT_EQ(s.GetColor(1), clWhite);
  EXPECT_EQ(s.GetColor(2), clBlack);
  s.InitColorsFromStartColorIndex(-2);  // counts from the table's end
  EXPECT_EQ(s.GetColor(0), clAqua);
  EXPECT_EQ(s.GetColor(2), clBlack);
  s.InitWithSingleColor(-1);
  EXPECT_EQ(s.GetColor(1), clWhite);
  s.InitWithSingleColor(25);  // 25 mod 16 = 9
  EXPECT_EQ(s.GetColor(2), clRed);
  s.SetUniformColor(clOlive);
  EXPECT_EQ(s.Count(), 3);
  EXPECT_EQ(s.GetColor(2), clOlive);

  TColorScheme copy;
  s.Style = cstDiscrete;
  s.Transparency = 30;
  s.OnGetColorForValue = [](float) { return clLime; };
  copy.Assign(&s);
  EXPECT_EQ(copy.Count(), 3);
  EXPECT_EQ(copy.Coloring().Count(), 3);
  EXPECT_EQ(copy.Style, cstDiscrete);
  EXPECT_EQ(copy.Transparency, 30);
  // Assign copies the points, coloring, style and transparency, but the callback stays behind.
  EXPECT_FALSE(copy.OnGetColorForValue);
}

TEST(ColorScheme, InitByGraphVarSpansTheMarkers) {
  zq::results::TCustomVariable v;
  v.XValues = {0, 1, 2};
  v.YValues = {2, 5, 8};
  TColorScheme s;
  s.InitByGraphVar(&v, clBlack, clWhite);
  ASSERT_EQ(s.Count(), 2);
  EXPECT_EQ(s.Point(0).Value, 2.f);
  EXPECT_EQ(s.Point(1).Value, 8.f);
  // Parameter 1 has the marker 5, halfway from 2 to 8, hence ceil(127.5) = 128.
  EXPECT_EQ(s.GetColorForValue(1), RGBColor(128, 128, 128));
  EXPECT_EQ(s.GetColorForValue(0.5f), RGBColor(64, 64, 64));  // marker 3.5: a quarter

  zq::results::TCustomVariable empty;
  // Neither an empty variable nor a null one changes the scheme, so the black first point from
  // above remains.
  s.InitByGraphVar(&empty, clRed, clRed);
  s.InitByGraphVar(nullptr, clRed, clRed);
  EXPECT_EQ(s.GetColor(0), clBlack);
  // Equal markers give two points of one value: the lower point's colour.
  zq::results::TCustomVariable flat;
  flat.XValues = {0, 1};
  flat.YValues = {4, 4};
  s.InitByGraphVar(&flat, clNavy, clYellow);
  // Both points are kept although their values are equal, whereas AddColor drops the later one.
  EXPECT_EQ(s.Count(), 2);
  EXPECT_EQ(s.GetColorForValue(0.5f), clNavy);
}

TEST(GradientVar, NewVariableColoursEverythingPink) {
  TGradientVar g(nullptr);
  ASSERT_EQ(g.ColorScheme->Count(), 2);
  EXPECT_EQ(g.ColorScheme->Point(0).Value, -FLT_MAX);
  EXPECT_EQ(g.ColorScheme->Point(1).Value, FLT_MAX);
  for (float p : {-100.f, 0.f, 3.5f}) EXPECT_EQ(g.ColorScheme->GetColorForValue(p), RGBColor(255, 128, 128));
  EXPECT_TRUE(g.Visible());
  EXPECT_EQ(g.Orientation, gorVertical);
  EXPECT_EQ(g.BrushSize, 1);
  EXPECT_FALSE(g.DrawBeforeMarkingEx);
  EXPECT_TRUE(g.SelfColorScheme);
}

TEST(GradientVar, ArraysAssignAndClear) {
  TGradientVar g(nullptr);
  // Each line takes the shorter of its two arrays: three x with two y give two points, and so do
  // two x with three y.
  g.SetArrays({0, 1, 2}, {5, 6}, {0, 1}, {1, 1, 1}, {0, 1}, {0, 1});
  EXPECT_EQ(g.UpperLine().Count(), 2);
  EXPECT_EQ(g.LowerLine().Count(), 2);
  EXPECT_EQ(g.ColorScheme->Coloring().Count(), 2);
  g.SetArrays({3}, {7}, {}, {}, {}, {});  // appends; an empty colour array keeps the coloring
  EXPECT_EQ(g.UpperLine().Count(), 3);
  EXPECT_EQ(g.ColorScheme->Coloring().Count(), 2);
  g.Orientation = gorCenterline;
  g.BrushSize = 3;
  g.SetVisible(false);
  TGradientVar c(nullptr);
  c.Assign(&g);
  EXPECT_EQ(c.UpperLine().Count(), 3);
  EXPECT_EQ(c.Orientation, gorCenterline);
  EXPECT_EQ(c.BrushSize, 3);
  EXPECT_FALSE(c.Visible());
  // Clearing goes beyond the lines and also empties the scheme's colour points and coloring.
  g.ClearArrays();
  EXPECT_EQ(g.UpperLine().Count(), 0);
  EXPECT_EQ(g.ColorScheme->Count(), 0);
  EXPECT_EQ(g.ColorScheme->Coloring().Count(), 0);
}

namespace {
// Records the calls an owner receives. The pointers in left may belong to variables already
// deleted, so count them but don't dereference them.
struct CountingOwner : IGradientVarOwner {
  std::vector<TGradientVar*> left;
  int refreshes = 0;
  void GradientVarLeaves(TGradientVar* V) override { left.push_back(V); }
  void RefreshGradients() override { ++refreshes; }
};
}  // namespace

TEST(GradientVar, OneLevelOfSubVariables) {
  CountingOwner owner;
  auto* parent = new TGradientVar(&owner);
  parent->SetSubVarCount(3);
  ASSERT_EQ(parent->SubVarCount(), 3);
  TGradientVar* third = parent->GetSubVar(2);
  EXPECT_EQ(third->VarOwner(), parent);
  // A sub-variable takes no sub-variables of its own.
  TGradientVar extra(nullptr);
  third->AddSubVar(&extra);
  EXPECT_EQ(third->SubVarCount(), 0);
  EXPECT_EQ(extra.VarOwner(), nullptr);
  third->SetSubVarCount(2);
  EXPECT_EQ(third->SubVarCount(), 0);

  parent->SetSubVarCount(1);  // the first two go
  ASSERT_EQ(parent->SubVarCount(), 1);
  // Shrinking removes from the front, so the former third variable is now at index 0 and its
  // pointer is still good.
  EXPECT_EQ(parent->GetSubVar(0), third);
  EXPECT_THROW(parent->GetSubVar(1), std::out_of_range);

  // A newcomer without its own scheme copies the parent's.
  parent->ColorScheme->SetCount(0);
  parent->ColorScheme->AddColor(clNavy, 1);
  auto* borrowed = new TGradientVar(nullptr);
  // Set before AddSubVar, since the scheme is copied on joining. The single navy point then
  // replaces the two points a new variable starts with.
  borrowed->SelfColorScheme = false;
  parent->AddSubVar(borrowed);
  EXPECT_EQ(borrowed->ColorScheme->Count(), 1);
  EXPECT_EQ(borrowed->ColorScheme->GetColor(0), clNavy);

  parent->SetVisible(false);
  parent->SetVisible(false);
  // Repeating the same visibility causes no second refresh. The count runs from the start of the
  // test, so the changes to the sub-variables above must not add to it either.
  EXPECT_EQ(owner.refreshes, 1);
  delete borrowed;  // leaves its parent's list
  EXPECT_EQ(parent->SubVarCount(), 1);
  parent->ClearSubVars(0);
  EXPECT_EQ(parent->SubVarCount(), 0);
  delete parent;
  // Just the parent reports to the owner; the sub-variables removed earlier did not. The owner is
  // declared before the parent is created and is still alive when the delete calls it.
  ASSERT_EQ(owner.left.size(), 1u);
}
