/*
 * Exercises operations that change a whole continuum: closing, appending, moving, reversing,
 * changing node kinds, stretching to a peak, spreading nodes and renaming identifiers. Continua
 * are mostly built from short texts with one node per line, and results are read back through the
 * nodes, mainly as lists of abscissas and class names. Several tests also check the Modified flag,
 * which some operations set and others leave alone.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "curves/tests/ContinuumTestSupport.h"

namespace zq::curves {
namespace {

using testing::Continuum;
using testing::Rectangle;

constexpr double kPi = 3.141592653589793;

std::vector<double> Xs(const TCustomContinuum& c) {
  std::vector<double> v;
  for (TCurve* n : c) v.push_back(n->X());
  return v;
}

std::vector<std::string> Kinds(const TCustomContinuum& c) {
  std::vector<std::string> v;
  for (TCurve* n : c) v.push_back(n->ClassName());
  return v;
}

TEST(ContinuumEditing, CloseAppendsAClosingNodeOnce) {
  auto c = Continuum("0 0\n4 0\n4 3 S2\n");
  c->Close();
  ASSERT_EQ(c->Count(), 4);
  EXPECT_TRUE(c->Closed());
  EXPECT_TRUE(c->Last()->Is<TSpline2>());  // the last node's kind
  // The new node's coordinates are read after this call, which brings them to the first node's
  // position.
  c->Refresh();
  EXPECT_EQ(c->Last()->X(), 0);
  EXPECT_EQ(c->Last()->Y(), 0);
  c->Close();
  EXPECT_EQ(c->Count(), 4);
  // A full circle already ends where it starts, so Close adds nothing to its two nodes.
  auto circle = testing::FullCircle(0, 0, 1);
  circle->Close();
  EXPECT_EQ(circle->Count(), 2);
}

TEST(ContinuumEditing, AppendCopiesTheNodes) {
  auto a = Continuum("0 0\n1 0\n");
  // The closed flag, the parameter and the edge mark are set so that the test can tell what
  // travels: the edge mark goes with its node, while the other two stay with the source.
  auto b = Continuum("continuum closed param=3\n5 5\n6 5 edge C\n");
  a->Append(*b);
  ASSERT_EQ(a->Count(), 4);
  EXPECT_EQ(Xs(*a), (std::vector<double>{0, 1, 5, 6}));
  EXPECT_TRUE(a->GetItem(3)->Is<TCircle>());
  EXPECT_FALSE(a->GetItem(3)->Smooth());
  EXPECT_FALSE(a->Closed());
  EXPECT_EQ(a->Parameter(), 0);
  EXPECT_EQ(b->Count(), 2);  // the source keeps its nodes
  a->Append(TCustomContinuum());
  EXPECT_EQ(a->Count(), 4);
}

TEST(ContinuumEditing, RotateAndTranslate) {
  auto c = Continuum("1 0\n0 2\n");
  // A positive angle turns clockwise: (1, 0) goes to (0, -1) and (0, 2) to (2, 0).
  c->Rotate(kPi / 2);
  EXPECT_NEAR(c->GetItem(0)->X(), 0, 1e-8);
  EXPECT_NEAR(c->GetItem(0)->Y(), -1, 1e-8);
  EXPECT_NEAR(c->GetItem(1)->X(), 2, 1e-8);
  EXPECT_NEAR(c->GetItem(1)->Y(), 0, 1e-8);
  EXPECT_TRUE(c->Modified());
  c->Translate(1, -3);
  EXPECT_NEAR(c->GetItem(1)->X(), 3, 1e-8);
  EXPECT_NEAR(c->GetItem(1)->Y(), -3, 1e-8);
  // The coordinate's text has to follow the move as well as its number.
  EXPECT_EQ(c->GetItem(1)->SymbolicX(), "3");
}

TEST(ContinuumEditing, InvertPointsKeepsEachSegmentsKind) {
  // line, line, arc, line: the arc stays between the two middle nodes.
  auto c = Continuum("0 0\n4 0\n6 2 C\n6 6\n");
  ASSERT_EQ(Kinds(*c), (std::vector<std::string>{"TLine", "TLine", "TCircle", "TLine"}));
  c->InvertPoints();
  // A node carries the kind of the segment that ends at it. The arc ran from node 1 to node 2 and
  // still does after the reversal, so its kind stays at index 2; merely reversing the nodes would
  // put it at index 1.
  EXPECT_EQ(Kinds(*c), (std::vector<std::string>{"TLine", "TLine", "TCircle", "TLine"}));
  EXPECT_EQ(Xs(*c), (std::vector<double>{6, 6, 4, 0}));
  for (int k = 0; k < c->Count(); ++k) EXPECT_EQ(c->GetItem(k)->NodeIndex(), k);
  EXPECT_FALSE(c->Modified());
  // The fillet runs the other way now, with the same radius.
  auto* arc = static_cast<TCircle*>(c->GetItem(2));
  // The fillet joins (6, 2) and (4, 0) around the centre (4, 2): a quarter circle of radius 2,
  // with length 2 * pi / 2 = pi.
  EXPECT_NEAR(arc->Rad, 2, 1e-9);
  EXPECT_NEAR(arc->LocalLength, kPi, 1e-9);
}

TEST(ContinuumEditing, ChangeAndReplaceKinds) {
  auto c = Continuum("0 0\n1 1 S\n2 0 S\n3 1\n");
  // Touches just the nodes of the given kind and leaves Modified unset, whereas ChangeType below
  // converts the lines as well and sets it.
  c->ReplaceType(TSpline1::StaticClass(), TSpline2::StaticClass());
  EXPECT_EQ(Kinds(*c), (std::vector<std::string>{"TLine", "TSpline2", "TSpline2", "TLine"}));
  EXPECT_FALSE(c->Modified());
  c->ChangeType(TBSpline::StaticClass());
  EXPECT_EQ(Kinds(*c), (std::vector<std::string>{"TBSpline", "TBSpline", "TBSpline", "TBSpline"}));
  EXPECT_TRUE(c->Modified());
}

TEST(ContinuumEditing, StretchToMaxLiftsASmoothingCurveToItsPeak) {
  // A B-spline passes below its highest control point.
  auto c = Continuum("0 0\n1 0 B\n2 4 B\n3 0 B\n4 0 B\n");
  // With 0 as its first argument this call gives the height of the curve, here at x = 2 where the
  // highest control point stands.
  const double before = c->Derivation_dYdX(0, 2);
  ASSERT_LT(before, 3.9);
  EXPECT_TRUE(c->StretchToMax());
  EXPECT_NEAR(c->Derivation_dYdX(0, 2), 4, 0.04);
  // The control point has to rise above 4 for the curve itself to come within 0.04 of 4.
  EXPECT_GT(c->GetItem(2)->Y(), 4);
  // A polyline already reaches its peak.
  auto p = Continuum("0 0\n1 2\n2 1\n");
  EXPECT_TRUE(p->StretchToMax());
  EXPECT_EQ(p->GetItem(1)->Y(), 2);
}

TEST(ContinuumEditing, StretchToMaxRefusesAPeakThatIsNotPositive) {
  // The loop could never end for these; they come back at once, unchanged.
  for (const char* text : {"0 -1\n1 -2 B\n2 -1 B\n3 -3 B\n", "0 0\n1 0 B\n2 0 B\n"}) {
    auto c = Continuum(text);
    // The whole text form is compared, so a change to any coordinate or kind written there would
    // show.
    const std::string before = c->AsString();
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(c->StretchToMax()) << text;
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
    EXPECT_EQ(c->AsString(), before);
  }
  EXPECT_FALSE(TCustomContinuum().StretchToMax());
}

TEST(ContinuumEditing, CorrectFunctionSpreadsNodesThatGoBack) {
  struct Case {
    const char* Text;
    double factor;
    bool Result;
    std::vector<double> X;
  };
  const Case Cases[] = {
      {"0 0\n2 0\n1 0\n3 0\n", 1, true, {0, 2, 2.5, 3}},
      {"0 0\n4 0\n1 0\n2 0\n8 0\n", 1, true, {0, 4, 5.333333333, 6.666666667, 8}},
      {"0 0\n4 0\n1 0\n2 0\n8 0\n", 2, true, {0, 4, 4.6666667, 5.3333333, 8}},
      {"0 0\n1 0\n2 0\n", 1, false, {0, 1, 2}},
      // Nodes that go back up to the end: the last node becomes the anchor,
      // one unit on, or one unit right of the node before the run when it
      // lies further back.
      {"0 0\n4 0\n3.5 0\n", 1, true, {0, 4, 4.5}},
      {"0 0\n4 0\n3 0\n3.5 0\n", 1, true, {0, 4, 4.25, 4.5}},
      {"0 0\n4 0\n1 0\n2 0\n", 1, true, {0, 4, 4.5, 5}},
  };
  for (const Case& k : Cases) {
    auto c = Continuum(k.Text);
    EXPECT_EQ(c->CorrectFunction(k.factor), k.Result) << k.Text;
    const std::vector<double> x = Xs(*c);
    ASSERT_EQ(x.size(), k.X.size());
    for (size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(x[i], k.X[i], 1e-6) << k.Text << " node " << i;
  }
  // A factor of 0 would send the nodes to infinity: refused, nothing moves.
  auto c = Continuum("0 0\n2 0\n1 0\n3 0\n");
  EXPECT_FALSE(c->CorrectFunction(0));
  EXPECT_EQ(Xs(*c), (std::vector<double>{0, 2, 1, 3}));
}

TEST(ContinuumEditing, ChangeIdentNameRenamesInExpressionTextsOnly) {
  auto c = Continuum("\"a+b\" 1\n2 \"a*2\"\n3 4\n");
  // The hook is shared by the program, so it is put back after the call that needs the
  // replacement.
  const TReplaceIdentifierProc saved = ReplaceIdentifierHook;
  c->ChangeIdentName("a", "z");  // no renaming routine: nothing happens
  EXPECT_EQ(c->GetItem(0)->SymbolicX(), "a+b");
  // Static, so the lambda can use it without a capture; cleared because it would keep its contents
  // if the test ran again in the same process.
  static std::vector<std::string> seen;
  seen.clear();
  ReplaceIdentifierHook = [](const std::string& OldName, const std::string& NewName, std::string& Text, int Option) {
    seen.push_back(Text);
    int n = 0;
    // The search goes on behind the inserted name, so a new name that contains the old one cannot
    // cause an endless loop.
    for (size_t p = Text.find(OldName); p != std::string::npos; p = Text.find(OldName, p + NewName.size())) {
      Text.replace(p, OldName.size(), NewName);
      ++n;
    }
    return n;
  };
  c->ChangeIdentName("a", "zz");
  ReplaceIdentifierHook = saved;
  // Plain numbers never reach the hook; the two expression texts do, in node order.
  EXPECT_EQ(seen, (std::vector<std::string>{"a+b", "a*2"}));
  EXPECT_EQ(c->GetItem(0)->SymbolicX(), "zz+b");
  EXPECT_EQ(c->GetItem(1)->SymbolicY(), "zz*2");
  EXPECT_EQ(c->GetItem(1)->SymbolicX(), "2");
  EXPECT_EQ(c->GetItem(2)->SymbolicY(), "4");
}

}  // namespace
}  // namespace zq::curves
