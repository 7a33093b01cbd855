/*
 * Checks the parametric 3D curves (line, circle, ellipse, arc, point set, splines, NURBS) against
 * closed formulas worked out by hand. A curve is filled through SetDataList or SetDataValue, given
 * its range in TMin and TMax and, where the kind needs it, prepared by Init; GetPoint then takes t
 * from 0 to 1, while ComputePoints fills dPoints for drawing. Later tests cover curves with too
 * little data, mirroring, copying and the binary form. Tolerances are part of the tests: 0 demands
 * exact equality, the small ones allow only rounding.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "curves/CurveParams.h"
#include "curves/NurbsParam.h"

using namespace zq;
using namespace zq::curves;
using numerics::TMatrix3;
using numerics::TVector3;

namespace {

constexpr double pi = std::numbers::pi;

// Components of TVector3 are counted from 1. With tol 0 the two vectors must agree exactly.
void ExpectNear(const TVector3& a, const TVector3& b, double tol, const std::string& what) {
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(a[i], b[i], tol) << what << " component " << i;
}

// A placed curve with origin (1, 2, 3) and axes x' = y, y' = -x, z' = z.
void Place(TPlacementData& c) {
  // The list starts empty, so the twelve placement values are the only ones set; callers add
  // radius, half-axes or angle from index 12 on.
  c.SetDataList({});
  const double list[12] = {1, 2, 3, 0, -1, 0, 1, 0, 0, 0, 0, 1};
  for (int i = 0; i < 12; ++i) c.SetDataValue(i, list[i]);
}
// The expected placement, written out by hand so that it does not depend on the matrix code under
// test. The local point (2, 0, 0) lands at (1, 4, 3).
TVector3 Placed(const TVector3& l) { return TVector3(1 - l[2], 2 + l[1], 3 + l[3]); }

TEST(CurveParams, DerivativesOfSineAndCosineRepeatEveryFourth) {
  struct Row {
    int k;
    double sin, cos;
  };
  const double x = 0.7;
  // Orders 4 and 7 show the wrap: 4 gives the function itself again, and 7 behaves as 3, which is
  // -cos for the sine and sin for the cosine.
  for (const Row& r : {Row{0, std::sin(x), std::cos(x)}, Row{1, std::cos(x), -std::sin(x)},
                       Row{2, -std::sin(x), -std::cos(x)}, Row{3, -std::cos(x), std::sin(x)},
                       Row{4, std::sin(x), std::cos(x)}, Row{7, -std::cos(x), std::sin(x)}}) {
    EXPECT_DOUBLE_EQ(SinDerivative(x, r.k), r.sin) << r.k;
    EXPECT_DOUBLE_EQ(CosDerivative(x, r.k), r.cos) << r.k;
  }
}

TEST(CurveParams, PlacedCurvesFollowTheirClosedForms) {
  TCircleParam circle;
  Place(circle);
  circle.SetDataValue(12, 2);
  TEllipseParam ellipse;
  Place(ellipse);
  ellipse.SetDataValue(12, 3);
  ellipse.SetDataValue(13, 1);
  ellipse.TMin = 0.5;
  ellipse.TMax = 2.5;
  TArcParam arc;
  Place(arc);
  arc.SetDataValue(12, 4);
  // The angle in the list is in degrees, while TMin and TMax are in radians; both describe the
  // same quarter turn here.
  arc.SetDataValue(13, 90);
  arc.TMin = 0;
  arc.TMax = pi / 2;
  TLineParam line;
  line.SetDataList({1, 2, 3, 5, 6, 7});
  for (double t : {0.0, 0.125, 0.5, 0.9, 1.0}) {
    // The circle runs a full turn over t without any range being set, and it starts on its local y
    // axis because x takes the sine. The ellipse and the arc start from the cosine instead.
    const double a = 2 * pi * t;
    ExpectNear(circle.GetPoint(t), Placed(TVector3(2 * std::sin(a), 2 * std::cos(a), 0)), 1e-14, "circle");
    // t is mapped linearly onto TMin..TMax: 0.5 + (2.5 - 0.5) * t, so t = 0.5 evaluates the
    // ellipse at 1.5 radians.
    const double e = 0.5 + 2 * t;
    ExpectNear(ellipse.GetPoint(t), Placed(TVector3(3 * std::cos(e), std::sin(e), 0)), 1e-14, "ellipse");
    const double q = pi / 2 * t;
    ExpectNear(arc.GetPoint(t), Placed(TVector3(4 * std::cos(q), 4 * std::sin(q), 0)), 1e-14, "arc");
    ExpectNear(line.GetPoint(t), TVector3(1 + 4 * t, 2 + 4 * t, 3 + 4 * t), 1e-14, "line");
  }
  // The list: R, then A01 row by row; beyond it 0.
  EXPECT_EQ(circle.GetDataValue(4), -1);
  // Together with index 4 this fixes the row order: stored by columns, the matrix would have 1 at
  // index 4 and -1 at index 6.
  EXPECT_EQ(circle.GetDataValue(6), 1);
  EXPECT_EQ(circle.GetDataValue(12), 2);
  EXPECT_EQ(circle.GetDataCount(), 13);
  EXPECT_EQ(ellipse.GetDataCount(), 14);
  EXPECT_EQ(arc.GetDataCount(), 14);
  EXPECT_EQ(line.GetDataCount(), 6);
  TPlacementData bare;
  EXPECT_EQ(bare.GetDataValue(12), 0);
  EXPECT_EQ(bare.GetDataCount(), 12);
}

TEST(CurveParams, EdgeCasesOfTheKinds) {
  // A circle of radius 2 at the origin starts at (0, 2, 0); its points keep
  // their place also where x exceeds 1.1.
  TCircleParam circle;
  circle.SetDataValue(12, 2);
  ExpectNear(circle.GetPoint(0), TVector3(0, 2, 0), 1e-15, "circle start");
  ExpectNear(circle.GetPoint(0.25), TVector3(2, 0, 0), 1e-15, "circle beyond x 1.1");
  circle.ComputePoints(1);
  ASSERT_EQ(circle.dPoints.size(), 51u);
  for (const TVector3& p : circle.dPoints) EXPECT_NEAR(p.abs(), 2, 1e-14);

  // Drawing points of arcs: round(angle) * 51 div 360 + 1, at least 15.
  struct Arc {
    double degrees;
    int points;
  };
  // The division is an integer one: 180.4 rounds to 180, 180 * 51 / 360 is cut to 25, and adding 1
  // gives 26. For 90 degrees the formula yields only 13, so the minimum of 15 applies.
  for (const Arc& a : {Arc{90, 15}, Arc{10, 15}, Arc{0, 15}, Arc{120, 18}, Arc{180.4, 26}, Arc{360, 52}}) {
    TArcParam arc;
    arc.SetDataValue(13, a.degrees);
    arc.Init();
    EXPECT_EQ(arc.GetNDrawPoints(), a.points) << a.degrees;
  }

  // A point set walks its polyline by arc length.
  TPointSetParam set;
  // Two legs of length 1 make a path of length 2, so t = 0.25 is the middle of the first leg and t
  // = 0.5 the corner.
  set.SetDataList({0, 0, 0, 1, 0, 0, 1, 1, 0});
  set.Init();
  struct At {
    double t;
    TVector3 p;
  };
  for (const At& a : {At{0, {0, 0, 0}}, At{0.25, {0.5, 0, 0}}, At{0.5, {1, 0, 0}}, At{0.75, {1, 0.5, 0}},
                      At{1, {1, 1, 0}}})
    ExpectNear(set.GetPoint(a.t), a.p, 1e-15, "point set at " + std::to_string(a.t));

  // A clamped cubic of four points without a range evaluates at its start.
  TNurbsParam bezier;
  bezier.SetDataList({8, 0, 0, 1, 1, 2, 0, 1, 3, 2, 1, 1, 4, 0, -1, 1});
  // SetDegree takes the order, one more than the polynomial degree: 4 for a cubic. The knot count
  // must be points plus order, here 4 + 4 = 8.
  bezier.SetDegree(4);
  bezier.KnotVector = {0, 0, 0, 0, 1, 1, 1, 1};
  bezier.Init();
  for (double t : {0.0, 0.5, 1.0}) ExpectNear(bezier.GetPoint(t), TVector3(8, 0, 0), 1e-10, "no range");
  bezier.TMax = 1;
  bezier.Init();
  // At the middle the four points weigh 1, 3, 3 and 1 eighths, and all weights in the list are 1,
  // which gives (3, 1.5, 0.25).
  ExpectNear(bezier.GetPoint(0.5), TVector3((8 + 3 + 9 + 4) / 8.0, (0 + 6 + 6 + 0) / 8.0, (0 + 0 + 3 - 1) / 8.0),
             1e-14, "Bezier midpoint");
  EXPECT_EQ(bezier.GetNDrawPoints(), 51);
}

TEST(CurveParams, ClosedNurbsGetsAClosingPointOnlyBeyondTheGap) {
  struct Row {
    double gap;
    size_t points;
  };
  // The gap is the distance between the last and the first point. At 1e-5 Init appends a copy of
  // the first point, at 1e-7 it takes the curve as closed already; the limit lies between the two.
  for (const Row& r : {Row{1e-5, 5}, Row{1e-7, 4}}) {
    TNurbsParam c;
    c.SetDataList({0, 0, 0, 1, 1, 0, 0, 2, 1, 1, 0, 1, r.gap, 0, 0, 1});
    c.Closed = true;
    c.SetDegree(3);
    c.Init();
    EXPECT_EQ(c.Points.size(), r.points) << r.gap;
    // nPoints and Weights must grow along with Points, since evaluation needs a weight for each
    // point.
    EXPECT_EQ(c.nPoints, int(r.points));
    EXPECT_EQ(c.Weights.size(), r.points);
    ExpectNear(c.Points.back(), r.points == 5 ? TVector3(0.0) : TVector3(r.gap, 0, 0), 0, "last point");
  }
}

TEST(CurveParams, SplineThroughTangentsReproducesACubic) {
  // f(u) = (u^3 - 2u, u^2, 1 + u - u^3 / 3) at uneven parameters.
  auto f = [](double u) { return TVector3(u * u * u - 2 * u, u * u, 1 + u - u * u * u / 3); };
  auto df = [](double u) { return TVector3(3 * u * u - 2, 2 * u, 1 - u * u); };
  const std::vector<double> params = {-1, 0.5, 1.5, 3};
  TProeSplineParam s;
  // The data list of this kind holds the parameters only. It has to be set before the loop below,
  // which writes into Points and Tangs by index.
  s.SetDataList(params);
  for (size_t i = 0; i < params.size(); ++i) {
    s.Points[i] = f(params[i]);
    s.Tangs[i] = df(params[i]);
  }
  s.Init();
  EXPECT_EQ(s.TMin, -1);
  EXPECT_EQ(s.TMax, 3);
  // A cubic piece is fixed by its end points and end tangents, so the spline must equal f between
  // the nodes too. The bound slightly above 1 keeps the last step, t near 1, in the loop despite
  // the rounding summed up from 0.05.
  for (double t = 0; t <= 1.0000001; t += 0.05) ExpectNear(s.GetPoint(t), f(-1 + 4 * t), 1e-12, "t " + std::to_string(t));
  EXPECT_EQ(s.GetNDrawPoints(), 40);
}

TEST(CurveParams, CubicSplineInterpolatesAndIsNaturalOnThreePoints) {
  // Two points: the straight segment.
  TCSplineParam two;
  two.SetDataList({0, 0, 0, 2, 4, 6});
  two.Init();
  for (double t : {0.0, 0.3, 1.0}) ExpectNear(two.GetPoint(t), TVector3(2 * t, 4 * t, 6 * t), 1e-14, "segment");
  // Three points y = 0, 1, 0 at 0, 0.5, 1: the natural spline -4t^3 + 3t on
  // the first half.
  TCSplineParam three;
  // The expected cubic has value 1 and slope 0 at t = 0.5 and second derivative 0 at t = 0, which
  // are the conditions of a natural spline symmetric about the middle point.
  three.SetDataList({0, 0, 0, 0.5, 1, 0, 1, 0, 0});
  three.Init();
  for (double t : {0.1, 0.25, 0.4}) EXPECT_NEAR(three.GetPoint(t)[2], -4 * t * t * t + 3 * t, 1e-14) << t;
  EXPECT_NEAR(three.GetPoint(0.75)[2], -4 * 0.25 * 0.25 * 0.25 + 3 * 0.25, 1e-14) << "symmetric half";
  // More points: the spline passes through every one.
  TCSplineParam six;
  std::vector<double> list;
  for (int i = 0; i < 6; ++i) list.insert(list.end(), {double(i), std::sin(i), 0.1 * i * i});
  six.SetDataList(list);
  six.Init();
  // Nodes sit at equal steps of t, i / 5, although the distances between them differ; the
  // parameter does not follow the chord length.
  for (int i = 0; i < 6; ++i)
    ExpectNear(six.GetPoint(i / 5.0), TVector3(i, std::sin(i), 0.1 * i * i), 1e-12, "knot " + std::to_string(i));
  six.ComputePoints(2);
  ASSERT_EQ(six.dPoints.size(), 60u);
  // The argument of ComputePoints divides the coordinates: the last node (5, sin 5, 2.5) is drawn
  // at half its size.
  ExpectNear(six.dPoints.back(), TVector3(2.5, std::sin(5) / 2, 1.25), 1e-12, "last drawing point");
}

TEST(CurveParams, CurvesWithoutEnoughDataHaveNoPoints) {
  TPointSetParam empty;
  empty.Init();
  empty.ComputePoints(1);
  EXPECT_TRUE(empty.dPoints.empty());
  ExpectNear(empty.GetPoint(0.5), TVector3(0.0), 0, "empty point set");
  empty.VerticesOnly = true;
  empty.ComputePoints(1);
  EXPECT_TRUE(empty.dPoints.empty());

  TCSplineParam one;
  one.SetDataList({1, 2, 3});
  one.Init();
  one.ComputePoints(1);
  EXPECT_TRUE(one.dPoints.empty());
  ExpectNear(one.GetPoint(0.5), TVector3(0.0), 0, "one-point spline");

  // Zero axes put every point of a placed curve at its origin.
  TArcParam flat;
  flat.SetDataList({1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 90});
  flat.TMax = 1;
  flat.Init();
  flat.ComputePoints(1);
  for (const TVector3& p : flat.dPoints) ExpectNear(p, TVector3(1, 2, 3), 0, "zero axes");

  TProeSplineParam proe;
  proe.SetDataList({0});
  proe.Init();
  ExpectNear(proe.GetPoint(0.5), TVector3(0.0), 0, "one-point tangent spline");

  // NURBS curves whose order or knots or weights do not fit.
  struct Bad {
    const char* what;
    int order;
    size_t knots;
    size_t weights;
  };
  // Two points are given, so order 2 needs four knots and two weights. In the last row the five
  // knots do match 2 + 3, and only the order, larger than the number of points, rules the curve
  // out.
  for (const Bad& b : {Bad{"order 0", 0, 4, 2}, Bad{"order -3", -3, 4, 2}, Bad{"short knots", 2, 3, 2},
                       Bad{"no knots", 2, 0, 2}, Bad{"short weights", 2, 4, 1}, Bad{"order above points", 3, 5, 2}}) {
    TNurbsParam c;
    c.SetDataList({0, 0, 0, 1, 1, 1, 1, 1});
    c.SetDegree(b.order);
    c.KnotVector.assign(b.knots, 0.0);
    for (size_t i = b.knots / 2; i < b.knots; ++i) c.KnotVector[i] = 1;
    c.TMax = 1;
    c.Init();
    // The weights are cut after Init, so HasBasis and the evaluation have to judge the current
    // arrays and cannot rely on what Init found.
    c.Weights.resize(b.weights);
    EXPECT_FALSE(c.HasBasis()) << b.what;
    ExpectNear(c.GetPoint(0.5), TVector3(0.0), 0, b.what);
    // Starting from 5 makes the checks fail if the call returns without writing its results.
    TVector3 r(5.0), d1(5.0), d2(5.0);
    c.GetPointAndDeriv(0.5, true, true, r, d1, d2);
    ExpectNear(r, TVector3(0.0), 0, b.what);
    ExpectNear(d1, TVector3(0.0), 0, b.what);
    c.ComputePoints(1);
    for (const TVector3& p : c.dPoints) ExpectNear(p, TVector3(0.0), 0, b.what);
  }
}

TEST(CurveParams, MirrorAndReflectGiveTheMirrorImage) {
  std::vector<std::unique_ptr<T3DCurveParam>> curves;
  for (int kind = 0; kind <= 4; ++kind) curves.push_back(NewCurveParam(kind));
  curves[0]->SetDataList({1, 2, 3, -2, 5, 1});
  for (int k = 1; k <= 3; ++k) {
    auto& c = dynamic_cast<TPlacementData&>(*curves[size_t(k)]);
    Place(c);
    c.SetDataValue(12, 1.5);
    c.SetDataValue(13, k == 1 ? 120 : 0.5);
    c.TMin = 0.2;
    c.TMax = 2.0;
    c.Init();
  }
  // The second point has weight 2, so the mirror image is also checked on a truly rational curve.
  curves[4]->SetDataList({0, 0, 0, 1, 1, 2, 0, 2, 3, 2, 1, 1, 4, 0, -1, 1});
  auto& nurbs = dynamic_cast<TNurbsParam&>(*curves[4]);
  nurbs.SetDegree(3);
  nurbs.KnotVector = {0, 0, 0, 1, 2, 2, 2};
  nurbs.TMax = 2;
  nurbs.Init();
  for (auto& c : curves) {
    for (int axis = 1; axis <= 3; ++axis) {
      std::vector<TVector3> before;
      for (double t : {0.0, 0.3, 0.7, 1.0}) before.push_back(c->GetPoint(t));
      auto flipped = [&](TVector3 p) {
        p[axis] = -p[axis];
        return p;
      };
      // A reflected curve must give the mirrored point at the same t, so the direction of travel
      // along it may not change.
      c->Reflect(axis);
      for (size_t i = 0; i < before.size(); ++i)
        ExpectNear(c->GetPoint(i == 0 ? 0.0 : i == 1 ? 0.3 : i == 2 ? 0.7 : 1.0), flipped(before[i]), 1e-13, "reflect");
      // The second reflection restores the curve, so that MirrorReflect starts from the points
      // kept in before.
      c->Reflect(axis);
      c->MirrorReflect(axis);
      EXPECT_EQ(c->Mirror, axis);
      ExpectNear(c->GetPoint(0.3), flipped(before[1]), 1e-13, "mirror");
      // Repeating the call on the same axis undoes the mirroring and sets Mirror back to -1, which
      // leaves the curve ready for the next axis.
      c->MirrorReflect(axis);
      EXPECT_EQ(c->Mirror, -1);
    }
  }
}

TEST(CurveParams, AssignCopiesTheCurve) {
  for (int kind = 0; kind <= 7; ++kind) {
    auto a = NewCurveParam(kind), b = NewCurveParam(kind);
    std::vector<double> list(kind == 4 ? 16 : kind == 7 ? 3 : kind >= 5 ? 12 : 14);
    for (size_t i = 0; i < list.size(); ++i) list[i] = 0.5 + double(i) * (i % 2 ? 1 : -0.5);
    // The generated values go up and down (0.5, 1.5, -0.5), which does not suit a list of spline
    // parameters, so kind 7 gets increasing ones.
    if (kind == 7) list = {0, 1, 3};
    a->SetDataList(list);
    a->TMin = 0.1;
    a->TMax = 0.9;
    if (auto* n = dynamic_cast<TNurbsParam*>(a.get())) {
      n->SetDegree(3);
      n->KnotVector = {0, 0, 0, 1, 2, 2, 2};
    }
    a->Init();
    // Init is called on a only: Assign must carry over whatever evaluation needs, since b has to
    // give exactly the same points without an Init of its own.
    b->Assign(*a);
    EXPECT_EQ(b->DataList(), a->DataList()) << kind;
    EXPECT_EQ(b->TMin, a->TMin) << kind;
    for (double t : {0.0, 0.4, 1.0}) ExpectNear(b->GetPoint(t), a->GetPoint(t), 0, "assign " + std::to_string(kind));
  }
}

TEST(CurveParams, BinaryFormsRoundTripAndRefuseDamagedCounts) {
  TLineParam line;
  line.SetDataList({1, 2, 3, 4, 5, 6});
  line.Mirror = 2;
  // A 4-byte count, six doubles and 4 bytes for Mirror, 56 bytes in all.
  EXPECT_EQ(line.GetSizeOfBinaryData(), 4 + 6 * 8 + 4);
  TStringStream s;
  line.SaveToBinaryFile(s);
  EXPECT_EQ(int64_t(s.DataString().size()), line.GetSizeOfBinaryData());
  s.SetPosition(0);
  TLineParam back;
  back.LoadFromBinaryFile(s);
  EXPECT_EQ(back.DataList(), line.DataList());
  EXPECT_EQ(back.Mirror, 2);

  TNurbsParam n;
  n.SetDataList({0, 0, 0, 1, 1, 2, 0, 2, 3, 2, 1, 1});
  n.SetDegree(3);
  n.Closed = true;
  n.SldWorksType = true;
  n.KnotVector = {0, 0, 0, 1, 1, 1};
  TStringStream ns;
  n.SaveToBinaryFile(ns);
  EXPECT_EQ(int64_t(ns.DataString().size()), n.GetSizeOfBinaryData());
  // After the values and Mirror, the 11 bytes end with the 4-byte knot count, followed by the six
  // knots; the total is 163 bytes.
  EXPECT_EQ(n.GetSizeOfBinaryData(), 4 + 12 * 8 + 4 + 11 + 6 * 8);
  ns.SetPosition(0);
  TNurbsParam nb;
  nb.LoadFromBinaryFile(ns);
  EXPECT_EQ(nb.DataList(), n.DataList());
  EXPECT_EQ(nb.KnotVector, n.KnotVector);
  EXPECT_EQ(nb.fDegree, 3);
  EXPECT_TRUE(nb.Closed);
  EXPECT_FALSE(nb.Periodic);
  EXPECT_TRUE(nb.SldWorksType);

  // A count of values or knots beyond the bytes left is refused.
  auto damaged = [](std::string bytes, size_t at, int32_t count) {
    // The string is a copy, so good stays intact for the other cases. memcpy is used because the
    // offset need not be aligned, as with the knot count at byte 111.
    std::memcpy(bytes.data() + at, &count, 4);
    return bytes;
  };
  const std::string good = ns.DataString();
  // Counted from the end: six knots of 8 bytes, preceded by their 4-byte count.
  const size_t knotCountAt = good.size() - 6 * 8 - 4;
  for (const auto& [what, bytes] : std::vector<std::pair<std::string, std::string>>{
           {"value count", damaged(good, 0, 1 << 28)},
           {"negative value count", damaged(good, 0, -4)},
           {"knot count", damaged(good, knotCountAt, 1 << 27)},
           {"cut", good.substr(0, good.size() - 3)}}) {
    TStringStream in(bytes);
    TNurbsParam c;
    EXPECT_THROW(c.LoadFromBinaryFile(in), EReadError) << what;
  }
}

}  // namespace
