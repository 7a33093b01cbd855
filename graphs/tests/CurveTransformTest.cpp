// The curve transformations and the "Преобразование" form: each operation
// against its closed form, the form's inputs, conversions and keys, and the
// curve editor's tools menu that opens it.
#include <gtest/gtest.h>

#include <QPointer>

#include <cmath>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "base/LocalisedStrings.h"
#include "curves/ContinuumList.h"
#include "curves/CurveKinds.h"
#include "graphs/curveeditor/CurveEditorFrm.h"
#include "graphs/curveeditor/CurveTransforms.h"
#include "graphs/curveeditor/RotationForm.h"
#include "platform/Dialogs.h"
#include "platform/rtl/Format.h"
#include "platform/ui/testing/UiTesting.h"

using namespace zq;
using namespace zq::graphs;
using namespace zq::ui;
using curves::ctBSpline;
using curves::ctCircle;
using curves::ctLine;
using curves::ctSpline;
using curves::TCustomContinuum;

namespace {

// One node for Fill. The defaults describe a plain line node with Marked -1; the thinning tests
// set Marked to 0 to make a key point, which has to survive any step.
struct TNode {
  double X, Y;
  curves::TCurveType Kind = ctLine;
  int Marked = -1;
};

// Creates each node through the class that belongs to its kind, so mixed curves can be written as
// one list. Nodes are appended: a curve that already has some must be cleared first, or the old
// ones stay in front.
void Fill(TCustomContinuum& C, const std::vector<TNode>& Nodes) {
  for (const TNode& n : Nodes) {
    curves::TCurve* c = curves::CurveClassOf(n.Kind)->CreateXY(n.X, n.Y);
    c->Marked = n.Marked;
    C.Add(c);
  }
}

// Returns a copy, so the ordinates taken before an operation can still be compared after it has
// changed the nodes in place.
std::vector<double> Ys(const TCustomContinuum& C) {
  std::vector<double> r;
  for (int i = 0; i < C.Count(); ++i) r.push_back(C.GetItem(i)->Y());
  return r;
}

std::vector<double> Xs(const TCustomContinuum& C) {
  std::vector<double> r;
  for (int i = 0; i < C.Count(); ++i) r.push_back(C.GetItem(i)->X());
  return r;
}

// The size check comes first because the loop indexes both vectors by Want. A failed ASSERT leaves
// only this helper, so the calling test runs on. A tolerance of 0 asks for exactly equal values.
void ExpectNear(const std::vector<double>& Got, const std::vector<double>& Want, double Tol, const char* What) {
  ASSERT_EQ(Got.size(), Want.size()) << What;
  for (size_t i = 0; i < Want.size(); ++i) EXPECT_NEAR(Got[i], Want[i], Tol) << What << " node " << i;
}

// While an object of this class lives, message requests go to its handler, which stores the text
// and gives the dismissing answer for the buttons offered. The handler captures this, so the
// object has to stay where it was built.
class TScriptedMessages {
 public:
  TScriptedMessages() {
    fOld = platform::SetMessageHandler([this](const platform::TMessageRequest& r) {
      Texts.push_back(r.Text);
      return platform::TMessageAnswer{platform::DismissResult(r.Buttons), false};
    });
  }
  // Puts back the handler found at construction. Nested objects therefore have to end in reverse
  // order, as scopes make them do.
  ~TScriptedMessages() { platform::SetMessageHandler(fOld); }
  std::vector<std::string> Texts;

 private:
  platform::TMessageHandler fOld;
};

class CurveTransformTest : public ::testing::Test {
 protected:
  // Runs once before the first test of a suite, and again for the suite of the derived form
  // fixture. The expected captions and messages are looked up by number, so the strings have to be
  // loaded before any test compares them.
  static void SetUpTestSuite() { base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"); }
};

// ---- the operations against their closed forms --------------------------------

TEST_F(CurveTransformTest, RotationKeepsDistancesToThePivotAndTurnsCounterClockwise) {
  TCustomContinuum c;
  Fill(c, {{1, 0}, {0, 1}});
  // A quarter turn counter-clockwise takes (x, y) to (-y, x): (1, 0) becomes (0, 1) and (0, 1)
  // becomes (-1, 0).
  RotateCurveNodes(c, 90, 0, 0);
  ExpectNear(Xs(c), {0, -1}, 1e-12, "X");
  ExpectNear(Ys(c), {1, 0}, 1e-12, "Y");

  // Any angle and pivot: distances to the pivot stay, the angle of each
  // node about the pivot grows by the angle.
  const double x0 = 1.5, y0 = -0.75;
  // The angles cover a small turn, a negative one, one beyond half a turn and one just short of a
  // full turn.
  for (double a : {17.0, -123.25, 200.0, 359.5}) {
    TCustomContinuum d;
    Fill(d, {{3, 4}, {-2, 1.25}, {0.1, -7}, {x0 + 2, y0}});
    // Taken before the call because the rotation overwrites the nodes.
    const std::vector<double> x = Xs(d), y = Ys(d);
    RotateCurveNodes(d, a, x0, y0);
    for (int i = 0; i < d.Count(); ++i) {
      const double r0 = std::hypot(x[size_t(i)] - x0, y[size_t(i)] - y0);
      const double r1 = std::hypot(d.GetItem(i)->X() - x0, d.GetItem(i)->Y() - y0);
      EXPECT_NEAR(r1, r0, 1e-7) << a << " node " << i;
      double turn = std::atan2(d.GetItem(i)->Y() - y0, d.GetItem(i)->X() - x0) -
                    std::atan2(y[size_t(i)] - y0, x[size_t(i)] - x0);
      // atan2 gives angles within half a turn, so the raw difference can be off by whole turns: a
      // turn of 200 degrees may show up as -160. The remainder modulo 2 pi brings -160 - 200 =
      // -360 degrees back to 0.
      turn = std::remainder(turn - a * M_PI / 180, 2 * M_PI);
      EXPECT_NEAR(turn, 0, 1e-7) << a << " node " << i;
    }
    // Node texts follow the values with 8 significant digits.
    for (int i = 0; i < d.Count(); ++i) {
      const double x = d.GetItem(i)->X();
      // Rounding to 8 significant digits shifts a value by at most half a unit of the eighth
      // digit, which is 5e-8 of it when the leading digits are 1.0000000. The tiny addend keeps
      // the tolerance above 0 for x = 0.
      EXPECT_NEAR(std::stod(d.GetItem(i)->SymbolicX()), x, 5e-8 * std::fabs(x) + 1e-300) << a << " node " << i;
    }
  }
}

// The texts are compared as strings, with no tolerance. A rotation by 360 degrees computed in
// floating point may leave a tiny residue, and it must not reach the text of a node.
TEST_F(CurveTransformTest, FullTurnAndShiftThereAndBackGiveBackTheNodeTexts) {
  TCustomContinuum c;
  Fill(c, {{0.125, 3.5}, {2.75, -1.0625}, {12.5, 0.3125}, {-4, 100}});
  std::vector<std::string> tx, ty;
  for (int i = 0; i < c.Count(); ++i) {
    tx.push_back(c.GetItem(i)->SymbolicX());
    ty.push_back(c.GetItem(i)->SymbolicY());
  }
  // Captures by reference, so each call checks the present state of the curve against the texts
  // saved at the start.
  auto same = [&](const char* What) {
    for (int i = 0; i < c.Count(); ++i) {
      EXPECT_EQ(c.GetItem(i)->SymbolicX(), tx[size_t(i)]) << What << " node " << i;
      EXPECT_EQ(c.GetItem(i)->SymbolicY(), ty[size_t(i)]) << What << " node " << i;
    }
  };
  RotateCurveNodes(c, 360, 1, 2);
  same("360 degrees");
  ShiftCurveNodes(c, 0.5, -2.25);
  // Node 1 was (2.75, -1.0625): 2.75 + 0.5 = 3.25 and -1.0625 - 2.25 = -3.3125. These are binary
  // fractions, so the sums carry no rounding.
  EXPECT_DOUBLE_EQ(c.GetItem(1)->X(), 3.25);
  EXPECT_DOUBLE_EQ(c.GetItem(1)->Y(), -3.3125);
  ShiftCurveNodes(c, -0.5, 2.25);
  same("shift and back");
}

TEST_F(CurveTransformTest, MirroringAndOrdering) {
  {
    // About the vertical axis: order reversed, so X still increases.
    TCustomContinuum c;
    Fill(c, {{0, 0}, {1, 1}, {2, 0}});
    MirrorCurveAboutVerticalAxis(c);
    ExpectNear(Xs(c), {-2, -1, 0}, 0, "X");
    ExpectNear(Ys(c), {0, 1, 0}, 0, "Y");
    EXPECT_TRUE(c.Modified());
  }
  {
    // Twice about either axis is the identity.
    TCustomContinuum c;
    // Steps and ordinates are uneven, so a node left in the wrong place by either reversal would
    // show in X or Y.
    Fill(c, {{0, 1}, {1, 3, ctSpline}, {2.5, -1, ctSpline}, {4, 2}});
    const std::vector<double> x = Xs(c), y = Ys(c);
    MirrorCurveAboutVerticalAxis(c);
    MirrorCurveAboutVerticalAxis(c);
    ExpectNear(Xs(c), x, 0, "X after two vertical mirrorings");
    ExpectNear(Ys(c), y, 0, "Y after two vertical mirrorings");
    MirrorCurveAboutHorizontalAxis(c);
    // This mirroring only changes the sign of Y. The nodes keep their order, since X is untouched.
    ExpectNear(Ys(c), {-1, -3, 1, -2}, 0, "Y mirrored");
    ExpectNear(Xs(c), x, 0, "X kept by the horizontal mirroring");
    MirrorCurveAboutHorizontalAxis(c);
    ExpectNear(Ys(c), y, 0, "Y after two horizontal mirrorings");
  }
  struct TCase {
    std::vector<TNode> Nodes;
    std::vector<double> WantX;
  };
  const TCase cases[] = {
      {{{5, 0}, {3, 1}, {4, 2}, {1, 3}}, {1, 4, 3, 5}},  // first X above last: reversed
      {{{1, 0}, {3, 1}, {2, 2}, {5, 3}}, {1, 3, 2, 5}},  // rising ends: unchanged, also going back inside
  };
  for (const TCase& k : cases) {
    TCustomContinuum c;
    Fill(c, k.Nodes);
    // This is a reversal and not a sort, decided by the two ends alone. In the first case 5 > 1,
    // so 5, 3, 4, 1 becomes 1, 4, 3, 5, where 4 still stands before 3.
    OrderCurveByIncreasingX(c);
    ExpectNear(Xs(c), k.WantX, 0, "ordering");
  }
}

TEST_F(CurveTransformTest, HammingFilterAveragesTheOriginalOrdinates) {
  struct TCase {
    std::vector<double> Y;
    // Weights of the previous node, the node itself and the next one, in that order. The case -1,
    // 0, 2 on ordinates 1, 2, 3 shows it: -1 * 1 + 0 * 2 + 2 * 3 = 5, and the negative weight
    // counts as given.
    double W1, W2, W3;
    std::vector<double> Want;
  };
  const TCase cases[] = {
      // The default weights; every average of the three ordinates before
      // the filter.
      {{0, 4, 0, 0}, 0.25, 0.5, 0.25, {0, 2, 1, 0}},
      // Weights are not normalised.
      {{1, 2, 3, 4, 5}, 1, 1, 1, {1, 6, 9, 12, 5}},
      // Only one weight above 0 is enough.
      {{1, 2, 3}, -1, 0, 2, {1, 5, 3}},
      // No weight above 0: nothing changes.
      {{1, 2, 3}, 0, -1, 0, {1, 2, 3}},
      // Two nodes have no inner node.
      {{1, 9}, 0.25, 0.5, 0.25, {1, 9}},
  };
  for (const TCase& k : cases) {
    TCustomContinuum c;
    for (size_t i = 0; i < k.Y.size(); ++i) c.Add(curves::TLine::StaticClass()->CreateXY(double(i), k.Y[i]));
    // The first case tells original ordinates from already filtered ones. Node 1 becomes 0.5 * 4 =
    // 2, and node 2 becomes 0.25 * 4 = 1. Had node 2 used the new value of node 1, it would come
    // out as 0.25 * 2 = 0.5.
    HammingFilterCurve(c, k.W1, k.W2, k.W3);
    ExpectNear(Ys(c), k.Want, 1e-12, "Hamming");
  }
}

TEST_F(CurveTransformTest, GaussFilterByIndicesAndEdgeCounts) {
  // n = 3, sigma = 0.5 by indices: w = exp(-j^2 / (2 * 0.25)) = (e^-2, 1, e^-2)
  // up to a common factor.
  const double e = std::exp(-2.0);
  TCustomContinuum c;
  Fill(c, {{0, 1}, {1, 5}, {2, 2}, {3, -3}});
  GaussFilterCurve(c, 3, 0.5, gdIndex);
  // With e about 0.1353, node 1 becomes 5.4060 / 1.2707, about 4.254, and node 2 about 1.787. Node
  // 2 still uses the original 5 of its neighbour. The end nodes have no full window and keep 1 and
  // -3.
  ExpectNear(Ys(c), {1, (e * 1 + 5 + e * 2) / (1 + 2 * e), (e * 5 + 2 + e * -3) / (1 + 2 * e), -3}, 1e-7, "n=3");

  struct TCase {
    int Count;
    int N;
    double Sigma;
    // One flag per node: whether its ordinate must differ after the filter.
    std::vector<bool> Changed;
  };
  const TCase cases[] = {
      {3, 3, 0.5, {false, true, false}},      // only the middle node
      {4, 5, 0.5, {false, false, false, false}},  // window longer than the curve
      {3, 5, 0.5, {false, false, false}},     // fewer than n - 1 nodes
      {5, 4, 0.5, {false, false, false, false, false}},  // even window
      {5, 3, 0, {false, false, false, false, false}},    // sigma not above 0
      {5, -3, 1, {false, false, false, false, false}},   // window not positive
  };
  for (const TCase& k : cases) {
    TCustomContinuum d;
    // Ordinates alternate between 0 and 10, so averaging over a window would visibly move the node
    // in its middle. An equal ordinate afterwards thus means that the node was skipped.
    for (int i = 0; i < k.Count; ++i) d.Add(curves::TLine::StaticClass()->CreateXY(i, (i % 2) ? 10.0 : 0.0));
    const std::vector<double> before = Ys(d);
    GaussFilterCurve(d, k.N, k.Sigma, gdIndex);
    for (int i = 0; i < k.Count; ++i)
      EXPECT_EQ(d.GetItem(i)->Y() != before[size_t(i)], k.Changed[size_t(i)])
          << "count " << k.Count << " n " << k.N << " sigma " << k.Sigma << " node " << i;
  }
}

// On equal steps the weights on both sides of a node are the same, so the neighbours' offsets
// cancel: 0.25 * (y - d) + 0.5 * y + 0.25 * (y + d) = y. For the Hamming filter this also needs
// weights that add up to 1, as they do here.
TEST_F(CurveTransformTest, SmoothingKeepsAStraightLineOfEqualSteps) {
  // Each step is 0.5 in X and -0.75 in Y, so nodes are equally spaced by index, by abscissa and by
  // arc length alike. Thirty nodes leave some inner nodes even for the widest window of 25.
  auto line = [](TCustomContinuum& C) {
    for (int i = 0; i < 30; ++i) C.Add(curves::TLine::StaticClass()->CreateXY(0.5 * i, 2 - 0.75 * i));
  };
  {
    TCustomContinuum c;
    line(c);
    HammingFilterCurve(c, 0.25, 0.5, 0.25);
    for (int i = 0; i < c.Count(); ++i) EXPECT_NEAR(c.GetItem(i)->Y(), 2 - 0.75 * i, 1e-12) << "Hamming " << i;
  }
  for (TGaussDistance d : {gdIndex, gdAbscissa, gdArcCoordinate})
    for (int n = 3; n <= 25; n += 2)
      for (double sigma : {0.2, 0.5, 3.0}) {
        TCustomContinuum c;
        line(c);
        GaussFilterCurve(c, n, sigma, d);
        for (int i = 0; i < c.Count(); ++i)
          ASSERT_NEAR(c.GetItem(i)->Y(), 2 - 0.75 * i, 1e-9) << "distance " << d << " n " << n << " sigma " << sigma;
      }
}

TEST_F(CurveTransformTest, GaussByArcCoordinateWeighsTheDistanceAlongTheCurve) {
  // Line segments of lengths sqrt(5), sqrt(17) and sqrt(104): the weights
  // follow the differences of the arc coordinates, that is the summed
  // lengths between the two nodes.
  TCustomContinuum c;
  Fill(c, {{0, 3}, {1, 1}, {2, 5}, {12, 7}});
  // The arc coordinates in SEnd are read only after this refresh, once all nodes are in place.
  c.Refresh();
  std::vector<double> s;
  for (int i = 0; i < c.Count(); ++i) s.push_back(c.GetItem(i)->SEnd);
  const std::vector<double> y = Ys(c);
  // Reference average for a window of 3 and sigma 1, normalised by the sum of its weights. For
  // node 1 the neighbours lie sqrt(5) and sqrt(17) away, which gives weights of about 0.0821 and
  // 0.0002 and an average of about 1.152. It is valid for inner nodes only, as it reads i - 1 and
  // i + 1.
  auto avg = [&](int i) {
    double sw = 0, swy = 0;
    for (int j = -1; j <= 1; ++j) {
      const double d = s[size_t(i)] - s[size_t(i + j)];
      const double w = std::exp(-d * d / 2);
      sw += w;
      swy += w * y[size_t(i + j)];
    }
    return swy / sw;
  };
  const double want1 = avg(1), want2 = avg(2);
  // The arc coordinate is the summed chord length of the straight segments.
  EXPECT_NEAR(s[1], std::hypot(1, 2), 1e-12);
  EXPECT_NEAR(s[3], std::hypot(1, 2) + std::hypot(1, 4) + std::hypot(10, 2), 1e-12);
  GaussFilterCurve(c, 3, 1.0, gdArcCoordinate);
  // Node values keep 8 significant digits.
  EXPECT_NEAR(c.GetItem(1)->Y(), want1, 1e-7);
  EXPECT_NEAR(c.GetItem(2)->Y(), want2, 1e-7);
}

TEST_F(CurveTransformTest, ThinningKeepsEndsKeyPointsAndKindChanges) {
  struct TCase {
    const char* Name;
    std::vector<TNode> Nodes;
    // Smallest distance from the last kept node at which an ordinary node is kept; an equal
    // distance is enough. With unit steps and step 2, node 1 goes at distance 1, node 2 stays at
    // 2, and counting starts again from node 2.
    double Step;
    // Decides what the step is measured on. On the zigzag neighbours are 1 apart by abscissa but
    // sqrt(26), about 5.1, by arc, so step 2 drops every second node in one case and none in the
    // other.
    TThinDistance Distance;
    std::vector<double> WantX;
  };
  const TCase cases[] = {
      {"large step: only the ends", {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}, 100, tdArcCoordinate, {0, 4}},
      {"large step: key points stay, the one before the last too",
       {{0, 0}, {1, 0, ctLine, 0}, {2, 0}, {3, 0, ctLine, 0}, {4, 0}},
       100,
       tdArcCoordinate,
       {0, 1, 3, 4}},
      {"large step: a node followed by another kind stays, the one before the last too",
       {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 1, ctSpline}},
       100,
       tdAbscissa,
       {0, 3, 4}},
      {"three nodes, step below the first segment: the middle stays", {{0, 0}, {1, 0}, {5, 0}}, 0.5,
       tdArcCoordinate, {0, 1, 5}},
      {"three nodes, step above the first segment: the middle goes", {{0, 0}, {1, 0}, {5, 0}}, 1.5,
       tdArcCoordinate, {0, 5}},
      // Unit steps: every second node is 2 from the last kept one.
      {"unit steps with step 2 by arc", {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}}, 2,
       tdArcCoordinate, {0, 2, 4, 6}},
      // By abscissa the vertical extent does not count.
      {"step 2 by abscissa on a zigzag", {{0, 0}, {1, 5}, {2, 0}, {3, 5}, {4, 0}, {5, 5}, {6, 0}}, 2, tdAbscissa,
       {0, 2, 4, 6}},
      {"step 2 by arc on a zigzag keeps every node", {{0, 0}, {1, 5}, {2, 0}, {3, 5}, {4, 0}}, 2, tdArcCoordinate,
       {0, 1, 2, 3, 4}},
      {"step not above 0: nothing", {{0, 0}, {1, 0}, {2, 0}}, 0, tdArcCoordinate, {0, 1, 2}},
      {"one node: nothing", {{7, 1}}, 1, tdArcCoordinate, {7}},
      {"two nodes stay", {{0, 0}, {0.1, 0}}, 1, tdArcCoordinate, {0, 0.1}},
  };
  for (const TCase& k : cases) {
    // The thinning takes a second curve to work with. Both are new for each case, so no nodes
    // carry over.
    TCustomContinuum c, scratch;
    Fill(c, k.Nodes);
    ThinOutCurve(c, scratch, k.Step, k.Distance);
    ExpectNear(Xs(c), k.WantX, 1e-12, k.Name);
  }
}

TEST_F(CurveTransformTest, ThinningKeepsTheShapeWithinItsStepAndTheKindsAndMarks) {
  // A sampled sine by lines every 0.01: thinned by abscissa with step 0.1
  // every dropped node lies within the chord error of the kept polygon
  // (h^2 / 8 times the largest |y''| = 1), and no two kept nodes but the
  // last pair are closer than the step.
  TCustomContinuum c, scratch;
  // Gives 629 nodes from 0 to 6.28. With step 0.1 about 63 of them should remain, which is why the
  // count is checked between 50 and 70.
  for (int i = 0; i <= 628; ++i) c.Add(curves::TLine::StaticClass()->CreateXY(0.01 * i, std::sin(0.01 * i)));
  // The node at x = 3 becomes a key point in the middle of the run, so it has to stay whatever its
  // distance from the node kept before it.
  c.GetItem(300)->Marked = 0;
  ThinOutCurve(c, scratch, 0.1, tdAbscissa);
  ASSERT_GT(c.Count(), 50);
  ASSERT_LT(c.Count(), 70);
  EXPECT_EQ(scratch.Count(), c.Count());
  EXPECT_DOUBLE_EQ(c.First()->X(), 0);
  EXPECT_DOUBLE_EQ(c.Last()->X(), 6.28);
  bool sawKey = false;
  for (int i = 0; i < c.Count(); ++i) {
    if (c.GetItem(i)->Marked == 0) {
      sawKey = true;
      EXPECT_DOUBLE_EQ(c.GetItem(i)->X(), 3.0);
    }
    // Gaps that end at the key point or at the last node may be shorter than the step, because
    // those two are kept regardless of distance. The condition leaves out both.
    if (i + 2 < c.Count() && c.GetItem(i + 1)->Marked != 0)
      EXPECT_GE(c.GetItem(i + 1)->X() - c.GetItem(i)->X(), 0.1 - 1e-9) << i;
  }
  EXPECT_TRUE(sawKey);
  for (int k = 0; k <= 628; ++k) {
    const double x = 0.01 * k;
    // Derivative order 0 is the ordinate itself. Nodes lie 0.01 apart, so rounding can stretch a
    // gap of 0.1 to 0.11, and the chord error is then at most 0.11^2 / 8, about 0.0015.
    EXPECT_NEAR(c.Derivation_dYdX(0, x), std::sin(x), 0.11 * 0.11 / 8 + 1e-9) << x;
  }

  // Kinds survive: a spline run with a line run after it.
  TCustomContinuum d, s2;
  Fill(d, {{0, 0}, {1, 1, ctSpline}, {2, 0, ctSpline}, {3, 1, ctSpline}, {4, 0}, {5, 1}});
  // A step of 100 leaves only the nodes that must stay: both ends and node 3, the last of the
  // spline run, since a line node follows it. Without node 3 the boundary between the kinds would
  // be lost.
  ThinOutCurve(d, s2, 100, tdArcCoordinate);
  ASSERT_EQ(d.Count(), 3);
  EXPECT_EQ(curves::CurveTypeOf(d.GetItem(1)->CurveClass()), ctSpline);
  EXPECT_DOUBLE_EQ(d.GetItem(1)->X(), 3);
  EXPECT_EQ(curves::CurveTypeOf(d.GetItem(2)->CurveClass()), ctLine);
}

// The first and last nodes coincide at (0, 0), and both have to stay for the outline to close.
// Each side is 1 long, above the step of 0.5, so all five nodes remain.
TEST_F(CurveTransformTest, ThinningKeepsAClosedCurveClosed) {
  TCustomContinuum c, scratch;
  Fill(c, {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}});
  c.SetClosed(true);
  ThinOutCurve(c, scratch, 0.5, tdArcCoordinate);
  EXPECT_EQ(c.Count(), 5);
  EXPECT_TRUE(c.Closed());
}

TEST_F(CurveTransformTest, ScalingMultipliesEveryCoordinate) {
  TCustomContinuum c;
  Fill(c, {{1, 2}, {-3, 0.5}});
  // The factors apply about the origin, one for each axis: -3 * 30.48 = -91.44 and 2 * 6.89476 =
  // 13.78952.
  ScaleCurveNodes(c, 30.48, 6.89476);
  ExpectNear(Xs(c), {30.48, -91.44}, 1e-12, "X");
  ExpectNear(Ys(c), {13.78952, 3.44738}, 1e-12, "Y");
}

// ---- the form ---------------------------------------------------------------------

class RotationFormTest : public CurveTransformTest {
 protected:
  // The form gets the address of the fixture's curve while that is still empty. Tests fill the
  // curve afterwards and see the results of the operations in the same object.
  void SetUp() override {
    fForm = std::make_unique<TRotationForm>(nullptr);
    fForm->SetContinuum(&fCurve);
    fForm->OnChangeProfile = [this](TObject* s) {
      ++fChanges;
      EXPECT_EQ(s, fForm.get());
    };
  }
  // Declared before the form and so destroyed after it, which keeps the form's pointer valid for
  // as long as the form exists.
  TCustomContinuum fCurve;
  std::unique_ptr<TRotationForm> fForm;
  // Number of change reports so far in the test. The checks on it are cumulative.
  int fChanges = 0;
};

TEST_F(RotationFormTest, ControlsStartAsLaidOut) {
  TRotationForm& f = *fForm;
  EXPECT_EQ(f.Caption(), "Преобразование");
  EXPECT_EQ(f.edDeltaX->Caption(), "1");
  EXPECT_EQ(f.edX1->Caption(), "0.25");
  EXPECT_EQ(f.edX2->Caption(), "0.5");
  EXPECT_EQ(f.edX3->Caption(), "0.25");
  EXPECT_EQ(f.edSigma->Caption(), "0.5");
  // The odd window lengths from 3 to 25: (25 - 3) / 2 + 1 = 12 entries.
  ASSERT_EQ(f.cmbCountPoints->Items().Count(), 12);
  EXPECT_EQ(f.cmbCountPoints->Items()[0], "3");
  EXPECT_EQ(f.cmbCountPoints->Items()[11], "25");
  EXPECT_EQ(f.cmbCoordType->Items()[f.cmbCoordType->ItemIndex()], "по дуговой координате");
  EXPECT_EQ(f.cmbTypeWeight->Items()[f.cmbTypeWeight->ItemIndex()], "по индексам");
  // Each factor against its definition: 1 ft = 0.3048 m, 1 in = 0.0254 m,
  // 1 lbf = 0.45359237 kg under 9.80665 m/s^2; ft3/min to L/min and ft3/s to
  // L/s are both the litres of a cubic foot (28.316846592).
  const double ft = 0.3048, in = 0.0254, lbf = 0.45359237 * 9.80665;
  // In the order of the form's conversion list. For psi, a pound-force of about 4.44822 N over
  // 0.00064516 m^2 gives about 6894.757 Pa, and the division by 1000 turns that into kPa.
  const double factors[] = {1, 1000, ft * 100, in * 1000, 28.316846592, 28.316846592, lbf / (in * in) / 1000,
                            lbf / (ft * ft)};
  ASSERT_EQ(f.UnitConversion().size(), 8u);
  // Compared as a ratio, because the factors run from 1 to 1000 and one absolute tolerance would
  // not suit them all.
  for (size_t i = 0; i < 8; ++i) EXPECT_NEAR(f.UnitConversion()[i].Factor / factors[i], 1, 1e-15) << i;
  EXPECT_NEAR(f.UnitConversion()[6].Factor, 6.894757293168361, 1e-14);  // psi in kPa
  EXPECT_NEAR(f.UnitConversion()[7].Factor, 47.88025898033584, 1e-13);  // lbf/ft2 in Pa
  EXPECT_EQ(f.UnitConversion()[6].Caption, "psi->" + base::LocalisedStrings(70096));
  EXPECT_EQ(f.UnitConversion()[1].Caption, base::LocalisedStrings(183101) + "->" + base::LocalisedStrings(183103));
  EXPECT_EQ(f.UnitConversion()[0].Caption, base::LocalisedStrings(183006));
  EXPECT_FALSE(f.UnitConversion()[0].Caption.empty());
  for (TComboBox* b : {f.cmbUnitConversionX, f.cmbUnitConversionY}) {
    ASSERT_EQ(b->Items().Count(), 8);
    EXPECT_EQ(b->ItemIndex(), 0);
  }
  EXPECT_TRUE(f.ceFactorX->Enabled());
  EXPECT_EQ(f.FactorX(), 1);
  // Tags: operations and inputs.
  const std::pair<TControl*, int> tags[] = {
      {f.btnRotate, 0},  {f.btnShift, 1},  {f.btnMirrorY, 2}, {f.btnIncreasingX, 3}, {f.btnMirrorX, 4},
      {f.btnThinOut, 5}, {f.btnHammingFilter, 6}, {f.btnGaussFilter, 7}, {f.btnScaling, 8},
      {f.seAngle, 0},    {f.edX0, 1},      {f.edY0, 2},       {f.edDX, 3},         {f.edDY, 4},
      {f.edDeltaX, 5},   {f.edX1, 6},      {f.edX2, 7},       {f.edX3, 8},         {f.cmbCountPoints, 9},
      {f.edSigma, 10},   {f.ceFactorX, 11}, {f.ceFactorY, 12}};
  // Operations and inputs are numbered separately, each from 0, so btnRotate and seAngle share the
  // tag 0. A tag is unique only within its own group.
  for (auto [c, t] : tags) EXPECT_EQ(c->Tag, t) << c->Name();
}

TEST_F(RotationFormTest, AConversionFillsAndLocksItsFactorAndScalingUsesIt) {
  TRotationForm& f = *fForm;
  Fill(fCurve, {{1, 2}, {3, -4}});
  const double psiInKPa = 0.45359237 * 9.80665 / (0.0254 * 0.0254) / 1000;
  // Entry 6 is psi to kPa. Choosing it for Y must leave the X factor free, so the two axes are
  // checked side by side.
  f.cmbUnitConversionY->SelectByUser(6);
  EXPECT_NEAR(f.ceFactorY->Value(), psiInKPa, 1e-10);  // shown with ten decimals
  EXPECT_FALSE(f.ceFactorY->Enabled());
  EXPECT_TRUE(f.ceFactorX->Enabled());
  f.ceFactorX->SetCaption("2");
  f.btnScaling->Click();
  ExpectNear(Xs(fCurve), {2, 6}, 1e-12, "X");
  ExpectNear(Ys(fCurve), {2 * psiInKPa, -4 * psiInKPa}, 5e-7, "Y");  // nodes hold six decimals
  EXPECT_EQ(fChanges, 1);
  // Entry 0 has factor 1: it unlocks the field and also replaces the psi factor left in it.
  f.cmbUnitConversionY->SelectByUser(0);
  EXPECT_TRUE(f.ceFactorY->Enabled());
  EXPECT_EQ(f.ceFactorY->Value(), 1);
  f.cmbUnitConversionX->SelectByUser(2);
  EXPECT_EQ(f.FactorX(), 30.48);
  EXPECT_FALSE(f.ceFactorX->Enabled());
}

// Each case puts a bad text into one input and presses the button that reads it. The operation has
// to give a single message quoting that text, move the focus to the input, leave the curve alone
// and report no change.
TEST_F(RotationFormTest, ANonNumberStopsTheOperationWithItsMessageAndFocus) {
  TRotationForm& f = *fForm;
  Fill(fCurve, {{1, 0}, {0, 1}});
  struct TCase {
    TEdit* Edit;
    TButton* Button;
  };
  const TCase cases[] = {{f.edY0, f.btnRotate}, {f.edDX, f.btnShift}, {f.edDeltaX, f.btnThinOut},
                         {f.edX3, f.btnHammingFilter}, {f.edSigma, f.btnGaussFilter}, {f.ceFactorY, f.btnScaling}};
  f.Show();
  for (const TCase& k : cases) {
    const std::string old = k.Edit->Caption();
    // The comma makes this text a non-number for the form; the inputs use a point, as in 0.25.
    k.Edit->SetCaption("1,5");
    // Created inside the loop, so each case starts with an empty list and can expect exactly one
    // message.
    TScriptedMessages msgs;
    k.Button->Click();
    ui::testing::Settle();
    ASSERT_EQ(msgs.Texts.size(), 1u) << k.Edit->Name();
    EXPECT_EQ(msgs.Texts[0], Format(base::LocalisedStrings(189), {std::string("1,5")}));
    EXPECT_EQ(f.ActiveControl(), k.Edit) << k.Edit->Name();
    EXPECT_EQ(fChanges, 0) << k.Edit->Name();
    ExpectNear(Xs(fCurve), {1, 0}, 0, "X kept");
    // Restores the text so that the next case has only its own bad input.
    k.Edit->SetCaption(old);
  }
  // Inputs read before the bad one keep their new values.
  f.edX0->SetCaption("2");
  f.seAngle->SetValue(45);
  f.edY0->SetCaption("x");
  TScriptedMessages msgs;
  f.btnRotate->Click();
  // The angle is read before the ordinate of the pivot, so it already holds 45 although the
  // rotation was stopped.
  EXPECT_EQ(f.Angle(), 45);
  f.Hide();
}

// The operations build on one another. Rotation gives (0, 1), (-1, 0), the shift (1, 0), (0, -1),
// and the ordering swaps these as 1 > 0. btnMirrorX then turns Y into 1, 0, and btnMirrorY negates
// X and reverses the nodes, which ends at (-1, 0), (0, 1).
TEST_F(RotationFormTest, EveryButtonRunsItsOperationAndReportsTheChange) {
  TRotationForm& f = *fForm;
  Fill(fCurve, {{1, 0}, {0, 1}});
  f.seAngle->SetValue(90);
  f.btnRotate->Click();
  ExpectNear(Xs(fCurve), {0, -1}, 1e-12, "rotated X");
  ExpectNear(Ys(fCurve), {1, 0}, 1e-12, "rotated Y");
  f.edDX->SetCaption("1");
  f.edDY->SetCaption("-1");
  f.btnShift->Click();
  ExpectNear(Xs(fCurve), {1, 0}, 1e-12, "shifted X");
  ExpectNear(Ys(fCurve), {0, -1}, 1e-12, "shifted Y");
  f.btnIncreasingX->Click();
  ExpectNear(Xs(fCurve), {0, 1}, 1e-12, "ordered X");
  f.btnMirrorX->Click();
  ExpectNear(Ys(fCurve), {1, 0}, 1e-12, "mirrored Y");
  f.btnMirrorY->Click();
  ExpectNear(Xs(fCurve), {-1, 0}, 1e-12, "mirrored X");
  EXPECT_EQ(fChanges, 5);
  // Pointless parameters change nothing and still report.
  fCurve.Clear();
  Fill(fCurve, {{0, 0}, {1, 4}, {2, 0}, {3, 0}});
  const std::vector<double> y = Ys(fCurve);
  f.edDeltaX->SetCaption("0");
  f.btnThinOut->Click();
  f.edX1->SetCaption("0");
  f.edX2->SetCaption("0");
  f.edX3->SetCaption("-1");
  f.btnHammingFilter->Click();
  // A length typed by hand is accepted even though the list has only odd ones. The even window
  // then makes the filter do nothing.
  f.cmbCountPoints->SetCaption("4");
  f.btnGaussFilter->Click();
  EXPECT_EQ(f.CountPoints(), 4);
  f.cmbCountPoints->SetCaption("3");
  f.edSigma->SetCaption("-0.5");
  f.btnGaussFilter->Click();
  EXPECT_EQ(fCurve.Count(), 4);
  ExpectNear(Ys(fCurve), y, 0, "unchanged");
  // Five reports from the first part plus one each for the thinning, the Hamming filter and the
  // two Gauss runs.
  EXPECT_EQ(fChanges, 9);
  // Sensible ones act.
  f.edX1->SetCaption("0.25");
  f.edX2->SetCaption("0.5");
  f.edX3->SetCaption("0.25");
  f.btnHammingFilter->Click();
  ExpectNear(Ys(fCurve), {0, 2, 1, 0}, 1e-12, "Hamming");
  f.edDeltaX->SetCaption("100");
  f.btnThinOut->Click();
  // A step of 100 exceeds the whole length of the curve, so only its ends remain.
  EXPECT_EQ(fCurve.Count(), 2);
  EXPECT_EQ(f.SelectedProfileData().Count(), 2);
  EXPECT_EQ(fChanges, 11);
}

TEST_F(RotationFormTest, EnterRunsTheGroupOfTheFocusedInputAndEscapeCloses) {
  TRotationForm& f = *fForm;
  Fill(fCurve, {{1, 0}, {2, 0}, {3, 0}});
  f.Show();
  ui::testing::Settle();
  struct TCase {
    TTabSheet* Page;
    TWinControl* Input;
    // Total number of reports after this case, not the number it adds. Enter in edX1 adds none, so
    // the total stays at 3.
    int WantChanges;
  };
  f.edDX->SetCaption("1");
  f.edDeltaX->SetCaption("100");
  const TCase cases[] = {{f.tsCommon, f.edX0, 1},
                         {f.tsCommon, f.edDX, 2},
                         {f.tsSmoothing, f.edDeltaX, 3},
                         {f.tsSmoothing, f.edX1, 3}};
  for (const TCase& k : cases) {
    // The page of the input is brought to the front before the input gets the focus.
    f.PageControl1->SetActivePage(k.Page);
    ui::testing::Settle();
    f.SetActiveControl(k.Input);
    ui::testing::Settle();
    ASSERT_EQ(f.ActiveControl(), k.Input) << k.Input->Name();
    uint16_t key = VK_RETURN;
    f.DoKeyDown(key, {});
    EXPECT_EQ(fChanges, k.WantChanges) << k.Input->Name();
  }
  EXPECT_EQ(fCurve.Count(), 2);
  // The first node moved from 1 to 2 by the shift alone, so the rotation run from edX0 left its
  // abscissa as it was. The thinning then removed the middle node.
  EXPECT_DOUBLE_EQ(fCurve.First()->X(), 2);
  uint16_t esc = VK_ESCAPE;
  f.DoKeyDown(esc, {});
  ui::testing::Settle();
  EXPECT_FALSE(f.Visible());
}

// ---- the curve editor's tools menu -----------------------------------------------

TEST_F(CurveTransformTest, TheEditorsToolsMenuOpensTheFormOnTheCurrentCurve) {
  auto* f = new TCurveEditorFrm(nullptr);
  // Becomes null once the widget is destroyed. The delete at the end depends on it, so the form is
  // not deleted a second time if its widget has already gone.
  QPointer<QWidget> guard = f->Widget();
  EXPECT_EQ(f->miTransform->Caption(), "Поворот, сдвиг, отражение");
  {
    // No curve: 1931 and no form.
    TScriptedMessages msgs;
    bool shown = false;
    // Stands in for the modal display of a form and only records that one was asked for. The
    // previous handler is put back before the checks.
    auto old = SetModalFormHandler([&](TCustomForm&) { shown = true; });
    f->miTransform->Click();
    SetModalFormHandler(old);
    ASSERT_EQ(msgs.Texts.size(), 1u);
    EXPECT_EQ(msgs.Texts[0], base::LocalisedStrings(1931));
    EXPECT_FALSE(shown);
  }
  TCustomContinuum c;
  Fill(c, {{0, 0}, {1, 1}, {2, 0}});
  f->EditContinuum(c);
  // Set before the menu is used; the handler below then expects both conversion lists to be
  // hidden.
  f->IsShowUnitConversion = false;
  int snapshots = 0;
  f->fGrWin->OnContinuumsChanged = [&](TObject*) { ++snapshots; };
  // Plays the user's part while the form is up: one mirroring, then the close button. The cast to
  // a reference throws if the menu opens a form of another class.
  auto old = SetModalFormHandler([&](TCustomForm& F) {
    auto& r = dynamic_cast<TRotationForm&>(F);
    EXPECT_FALSE(r.cmbUnitConversionX->Visible());
    EXPECT_FALSE(r.cmbUnitConversionY->Visible());
    r.btnMirrorX->Click();
    r.btnClose->Click();
  });
  f->miTransform->Click();
  SetModalFormHandler(old);
  // One operation in the form gives exactly one change report from the editor's window; closing
  // the form adds none.
  EXPECT_EQ(snapshots, 1);
  ExpectNear(Ys(*f->Continuum()), {0, -1, 0}, 0, "mirrored in the editor");
  // The tree shows the new ordinate.
  EXPECT_EQ(f->vsTree->Text(f->vsTree->Root(0)->Child(1), 2), "-1");
  ui::testing::Settle();
  if (guard) delete f;
}

}  // namespace
