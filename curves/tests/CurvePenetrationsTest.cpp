#include "curves/CurvePenetrations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "curves/tests/ContinuumTestSupport.h"
#include "numerics/MathFunc.h"

namespace zq::curves {
namespace {

using numerics::TVector2;
using testing::Continuum;
using testing::FullCircle;
using testing::Rectangle;

// One segment of each kind, all near the origin and open upwards: a
// horizontal line, the middle segment of a U of splines (y(x), parametric,
// B-spline), a full circle about (0, 1), and a segment between plain nodes.
struct TKindFixture {
  std::unique_ptr<TCustomContinuum> C;
  int Item;
};

TKindFixture MakeKind(const std::string& Kind) {
  if (Kind == "line") return {Continuum("-3 0\n3 0\n"), 1};
  if (Kind == "circle") return {FullCircle(0, 1, 1), 1};
  if (Kind == "plain") {
    auto c = std::make_unique<TCustomContinuum>();
    for (double x : {-2.0, -1.0, 1.0, 2.0}) c->Add(new TCurve(x, std::fabs(x) - 0.5));
    return {std::move(c), 2};
  }
  const std::string letter = Kind == "spline1" ? "S" : Kind == "spline2" ? "S2" : "B";
  return {Continuum("-2 2 " + letter + "\n-1 0.5 " + letter + "\n1 0.5 " + letter + "\n2 2 " + letter + "\n"), 2};
}

struct TPairOutput {
  double Arcs1[25], Arcs2[25];
  TVector2 Points1[25], Points2[25];
};

// The pairs of segment A and segment B, B placed at Shift, without the
// depth test.
int PairCount(TKindFixture& A, TKindFixture& B, const TVector2& Shift, TPairOutput& Out) {
  A.C->Refresh();
  B.C->Refresh();
  TCurvePenetrationRec Rec1, Rec2;
  Rec1.Curve = A.C->GetItem(A.Item);
  Rec1.Direct = true;
  Rec1.Arcs = Out.Arcs1;
  Rec1.Points = Out.Points1;
  Rec1.ShiftVect = -Shift;
  Rec1.MaxPenetration = 10;
  Rec2.Curve = B.C->GetItem(B.Item);
  Rec2.Direct = false;
  Rec2.Arcs = Out.Arcs2;
  Rec2.Points = Out.Points2;
  Rec2.ShiftVect = Shift;
  Rec2.MaxPenetration = 10;
  return Penetrations(Rec1, Rec2);
}

TEST(CurvePenetrations, DispatchOverEveryPairOfKinds) {
  const std::vector<std::string> Kinds = {"line", "spline1", "spline2", "bspline", "circle", "plain"};
  // Which pairs have a computation: the rest give nothing at all.
  auto Computed = [](const std::string& a, const std::string& b) {
    auto ok = [](const std::string& k) { return k == "line" || k == "spline2" || k == "bspline" || k == "circle"; };
    return ok(a) && ok(b) && !(a == "line" && b == "line");
  };
  // The second segment lies above the first.
  const TVector2 Shift(0.1, 1.0);
  for (const std::string& a : Kinds)
    for (const std::string& b : Kinds) {
      TKindFixture A = MakeKind(a), B = MakeKind(b);
      TPairOutput Out;
      const int n = PairCount(A, B, Shift, Out);
      if (Computed(a, b))
        EXPECT_GT(n, 0) << a << " against " << b;
      else
        EXPECT_EQ(n, 0) << a << " against " << b;
      // Every pair lies within both segments, and the second side's point
      // is carried into the first side's frame.
      TCurve* SA = A.C->GetItem(A.Item);
      TCurve* SB = B.C->GetItem(B.Item);
      for (int k = 0; k < n; ++k) {
        double ax = 0, ay = 0, bx = 0, by = 0;
        SA->GetDerivation(0, Out.Arcs1[k], ax, ay);
        SB->GetDerivation(0, Out.Arcs2[k], bx, by);
        EXPECT_NEAR(Out.Points1[k][1], ax, 1e-9) << a << " against " << b;
        EXPECT_NEAR(Out.Points1[k][2], ay, 1e-9) << a << " against " << b;
        EXPECT_NEAR(Out.Points2[k][1], bx + Shift[1], 1e-9) << a << " against " << b;
        EXPECT_NEAR(Out.Points2[k][2], by + Shift[2], 1e-9) << a << " against " << b;
      }
    }
}

TEST(CurvePenetrations, PairsFaceEachOtherAlongACommonNormal) {
  // Spline against line: the spline's tangent is parallel to the line.
  TKindFixture U = MakeKind("spline2"), L = MakeKind("line");
  TPairOutput Out;
  ASSERT_EQ(PairCount(U, L, TVector2(0.0, -0.2), Out), 1);
  double tx = 0, ty = 0;
  U.C->GetItem(2)->GetDerivation(1, Out.Arcs1[0], tx, ty);
  EXPECT_NEAR(ty, 0, 1e-9);
  EXPECT_NEAR(Out.Points1[0][1], 0, 1e-9);  // the U's bottom, by symmetry
  EXPECT_NEAR(Out.Points2[0][1], 0, 1e-9);
  EXPECT_NEAR(Out.Points2[0][2], -0.2, 1e-12);
  // Two splines: the joining vector is normal to both tangents.
  TKindFixture A = MakeKind("spline2"), B = MakeKind("bspline");
  const int n = PairCount(A, B, TVector2(0.3, 0.4), Out);
  ASSERT_GT(n, 0);
  for (int k = 0; k < n; ++k) {
    double ax = 0, ay = 0, bx = 0, by = 0;
    A.C->GetItem(2)->GetDerivation(1, Out.Arcs1[k], ax, ay);
    B.C->GetItem(2)->GetDerivation(1, Out.Arcs2[k], bx, by);
    const TVector2 d = Out.Points2[k] - Out.Points1[k];
    EXPECT_NEAR(ax * by - ay * bx, 0, 1e-6);
    EXPECT_NEAR(d[1] * bx + d[2] * by, 0, 1e-6);
    // No two pairs within a relative 0.001 of each other on both sides.
    for (int j = 0; j < k; ++j)
      EXPECT_FALSE(numerics::RelativeDifference(Out.Arcs1[k], Out.Arcs1[j]) < 0.001 &&
                   numerics::RelativeDifference(Out.Arcs2[k], Out.Arcs2[j]) < 0.001);
  }
}

TEST(CurvePenetrations, TwoFullCirclesGiveFourPairsWithoutDepthTest) {
  TKindFixture A = MakeKind("circle"), B = MakeKind("circle");
  TPairOutput Out;
  EXPECT_EQ(PairCount(A, B, TVector2(0.5, 0.0), Out), 4);
}

TEST(CurvePenetrations, DepthTestKeepsOnlyPenetrationsUpToTheLimit) {
  // A line along y = 0 and a full circle of radius 1 about (0, 1 - depth):
  // the circle dips below the line by depth.
  for (double depth : {-0.1, 0.05, 0.2, 0.5}) {
    auto Line = Continuum("3 0\n-3 0\n");  // normal (0, 1) with the contour's sense
    Line->SetClockwise(false);
    auto Circle = FullCircle(0, 1 - depth, 1);
    Line->Refresh();
    double Arcs1[5], Arcs2[5];
    TVector2 P1[5], P2[5], N[5];
    TCurvePenetrationRec Rec1, Rec2;
    Rec1.Curve = Line->GetItem(1);
    Rec1.Direct = true;
    Rec1.Arcs = Arcs1;
    Rec1.Points = P1;
    Rec1.pNormals = N;
    Rec1.MaxPenetration = 0.3;
    Rec2.Curve = Circle->GetItem(1);
    Rec2.Arcs = Arcs2;
    Rec2.Points = P2;
    Rec2.pNormals = N;
    Rec2.MaxPenetration = 0.3;
    const int n = Penetrations(Rec1, Rec2);
    if (depth > 0 && depth <= 0.3) {
      ASSERT_EQ(n, 1) << depth;
      EXPECT_NEAR(N[0][1], 0, 1e-12);
      EXPECT_NEAR(N[0][2], 1, 1e-12);
      EXPECT_NEAR(-(P2[0] - P1[0]).mul(N[0]), depth, 1e-12);
    } else {
      EXPECT_EQ(n, 0) << depth;
    }
  }
}

}  // namespace
}  // namespace zq::curves
