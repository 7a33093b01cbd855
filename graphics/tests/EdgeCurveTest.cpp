// The edges of imported meshes: drawing points for every curve kind, equality
// within 1e-8, and the binary block of the edge as its curve parameters
// write it.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "curves/NurbsParam.h"
#include "graphics/GraphicElement.h"

namespace zq::graphics {
namespace {

using numerics::TVector3;
constexpr double pi = std::numbers::pi;

// Placement: origin (1, 2, 3), identity axes.
std::vector<double> Placement() { return {1, 2, 3, 1, 0, 0, 0, 1, 0, 0, 0, 1}; }

// Builds an edge through a T3DCurve so that SetCurveType prepares the record for the kind before
// any data goes in. Kinds 5 and 6 take Data as x, y, z triples in Points, the other kinds keep the
// plain list in Data. The bound i + 2 < size drops an incomplete last triple and holds for an
// empty list too, where size - 2 would wrap round.
TEdgeCurve Edge(int32_t Kind, std::vector<double> Data, double TMin = 0, double TMax = 1) {
  T3DCurve record(nullptr);
  record.SetCurveType(Kind);
  TEdgeCurve e = record.Curve;
  e.TMin = TMin;
  e.TMax = TMax;
  if (Kind == 5 || Kind == 6) {
    for (size_t i = 0; i + 2 < Data.size(); i += 3) e.Points.push_back(TVector3(Data[i], Data[i + 1], Data[i + 2]));
  } else {
    e.Data = std::move(Data);
  }
  return e;
}

TEST(EdgeCurve, EveryKindGivesItsDrawingPoints) {
  std::vector<double> circle = Placement();
  circle.push_back(2);
  TEdgeCurve c = Edge(2, circle);
  c.ComputePoints(1);
  // 51 points are 50 equal steps with both ends drawn.
  ASSERT_EQ(c.MeshPoints.size(), 51u);
  for (const TVector3& p : c.MeshPoints) EXPECT_NEAR((p - TVector3(1, 2, 3)).abs(), 2, 1e-14);
  // Vector components count from 1, so [2] is y: centre 2 plus radius 2 gives 4, and the first
  // point is (1, 4, 3).
  EXPECT_NEAR(c.MeshPoints[0][2], 4, 1e-14) << "a circle starts on its y axis";

  std::vector<double> arc = Placement();
  arc.insert(arc.end(), {3, 90});
  TEdgeCurve a = Edge(1, arc, 0, pi / 2);
  a.ComputePoints(2);  // drawing points are divided by the object size
  ASSERT_EQ(a.MeshPoints.size(), 15u);
  for (size_t i = 0; i < 15; ++i) {
    // 15 points make 14 steps over the quarter turn. Point 7 lies at 45 degrees, so its x is 1 + 3
    // * 0.7071 = 3.121 once the division by the object size 2 is undone.
    const double q = pi / 2 * double(i) / 14;
    const TVector3 p = a.MeshPoints[i] * 2;
    EXPECT_NEAR(p[1], 1 + 3 * std::cos(q), 1e-13) << i;
    EXPECT_NEAR(p[2], 2 + 3 * std::sin(q), 1e-13) << i;
    EXPECT_NEAR(p[3], 3, 1e-13) << i;
  }

  std::vector<double> ellipse = Placement();
  ellipse.insert(ellipse.end(), {3, 1});
  TEdgeCurve el = Edge(3, ellipse, 0, 2 * pi);
  el.ComputePoints(1);
  ASSERT_EQ(el.MeshPoints.size(), 51u);
  for (const TVector3& p : el.MeshPoints) {
    // Takes the centre off and divides x by its half axis 3, which turns the ellipse into a unit
    // circle. The point (4, 2, 3) gives x = 1 and y = 0.
    const double x = (p[1] - 1) / 3, y = p[2] - 2;
    EXPECT_NEAR(x * x + y * y, 1, 1e-13);
  }

  TEdgeCurve line = Edge(0, {0, 0, 0, 2, 4, 6});
  // Mirror 3 changes the sign of the third coordinate, so the end (2, 4, 6) is drawn as (2, 4,
  // -6). The start at the origin cannot show it.
  line.Mirror = 3;
  line.ComputePoints(1);
  EXPECT_EQ(line.MeshPoints, (std::vector<TVector3>{TVector3(0, 0, 0), TVector3(2, 4, -6)}));

  // A quadratic Bezier as NURBS: (1-t)^2 P0 + 2t(1-t) P1 + t^2 P2.
  TEdgeCurve n = Edge(4, {0, 0, 0, 1, 1, 2, 0, 1, 2, 0, 0, 1});
  // Data holds three poles of four numbers, x, y, z and weight. Three poles of order 3 need 3 + 3
  // = 6 knots, and with unit weights the curve equals the plain Bezier polynomial: at t = 0.5 both
  // x and y are 1.
  n.Order = 3;
  n.Knots = {0, 0, 0, 1, 1, 1};
  n.ComputePoints(1);
  ASSERT_EQ(n.MeshPoints.size(), 51u);
  for (size_t i = 0; i < 51; ++i) {
    const double t = double(i) / 50;
    EXPECT_NEAR(n.MeshPoints[i][1], 2 * t * (1 - t) * 1 + t * t * 2, 1e-10) << i;
    EXPECT_NEAR(n.MeshPoints[i][2], 2 * t * (1 - t) * 2, 1e-10) << i;
  }

  // A point set of vertices draws its vertices; a cubic spline 10 points a
  // point, from its first point to its last.
  TEdgeCurve set = Edge(6, {0, 0, 0, 1, 0, 0, 1, 1, 0});
  set.ComputePoints(1);
  EXPECT_EQ(set.MeshPoints, set.Points);
  TEdgeCurve spline = Edge(5, {0, 0, 0, 1, 1, 0, 2, 0, 0});
  spline.ComputePoints(1);
  ASSERT_EQ(spline.MeshPoints.size(), 30u);
  EXPECT_NEAR((spline.MeshPoints.front() - TVector3(0, 0, 0)).abs(), 0, 1e-14);
  EXPECT_NEAR((spline.MeshPoints.back() - TVector3(2, 0, 0)).abs(), 0, 1e-12);

  // A spline through tangents: the straight line through (0,0,0) and
  // (3,0,0) with tangents (3,0,0) over parameters 0 to 1 is x = 3 t.
  TEdgeCurve proe = Edge(7, {0, 1});
  proe.Points = {TVector3(0, 0, 0), TVector3(3, 0, 0)};
  proe.Tangents = {TVector3(3, 0, 0), TVector3(3, 0, 0)};
  proe.ComputePoints(1);
  // 20 points are 19 steps, so point i has the parameter i / 19 and the last one reaches x = 3.
  ASSERT_EQ(proe.MeshPoints.size(), 20u);
  for (size_t i = 0; i < 20; ++i) EXPECT_NEAR(proe.MeshPoints[i][1], 3 * double(i) / 19, 1e-13) << i;
}

// An edge that cannot be drawn must end with an empty point list. The NURBS edge without knots is
// held to less: whatever points it gives must be zero.
TEST(EdgeCurve, EdgesWithoutDataDrawNothing) {
  struct Row {
    const char* what;
    TEdgeCurve e;
  };
  TEdgeCurve noParams;
  noParams.CurveType = -1;
  TEdgeCurve nurbsNoKnots = Edge(4, {0, 0, 0, 1, 1, 0, 0, 1});
  nurbsNoKnots.Order = 2;
  for (const Row& r : {Row{"point set without points", Edge(6, {})}, Row{"spline of one point", Edge(5, {1, 2, 3})},
                       Row{"no parameters", noParams}, Row{"tangent spline without points", Edge(7, {})}}) {
    // The rows of the braced list are const and ComputePoints changes the edge, hence the copy.
    TEdgeCurve e = r.e;
    // A leftover point from an earlier drawing; the check fails if ComputePoints returns early
    // without clearing the list.
    e.MeshPoints = {TVector3(9.0)};
    e.ComputePoints(1);
    EXPECT_TRUE(e.MeshPoints.empty()) << r.what;
  }
  nurbsNoKnots.ComputePoints(1);
  // The number of points is left open, so an empty list passes here as well.
  for (const TVector3& p : nurbsNoKnots.MeshPoints) EXPECT_EQ(p, TVector3(0.0));
}

TEST(EdgeCurve, EqualityWithinTheTolerance) {
  const TEdgeCurve a = Edge(0, {0, 0, 0, 1, 1, 1});
  struct Row {
    const char* what;
    TEdgeCurve b;
    bool equal;
  };
  TEdgeCurve noParams = a;
  // The data stay those of a, so only the missing kind can make the two differ.
  noParams.CurveType = -1;
  for (const Row& r : {Row{"1e-9 apart", Edge(0, {1e-9, 0, 0, 1, 1, 1 - 1e-9}), true},
                       Row{"1e-7 apart", Edge(0, {0, 0, 0, 1, 1, 1 + 1e-7}), false},
                       Row{"other kind", Edge(6, {0, 0, 0, 1, 1, 1}), false},
                       Row{"shorter list", Edge(0, {0, 0, 0, 1, 1}), false},
                       Row{"without parameters", noParams, false}}) {
    EXPECT_EQ(a.EqualTo(r.b), r.equal) << r.what;
    // Asked both ways round, since a comparison that runs over one side's list only could miss the
    // shorter list in one direction.
    EXPECT_EQ(r.b.EqualTo(a), r.equal) << r.what;
  }
  // Point sets compare their points as their list.
  EXPECT_TRUE(Edge(6, {0, 0, 0, 1, 2, 3}).EqualTo(Edge(6, {0, 0, 0, 1, 2, 3 + 5e-9})));
  // Whole curves compare through their edge records: 2e-9 lies within the 1e-8 tolerance.
  T3DCurve x(nullptr), y(nullptr);
  x.Curve = a;
  y.Curve = Edge(0, {0, 0, 0, 1, 1, 1 + 2e-9});
  EXPECT_TRUE(x.EqualTo(y));
}

// The edge's block is 21 bytes of its own followed by exactly what its curve parameters write. A
// change to either writer that is not made in the other breaks this.
TEST(EdgeCurve, BinaryBlockIsTheCurveParametersForm) {
  TEdgeCurve n = Edge(4, {0, 0, 0, 1, 1, 2, 0, 0.5, 2, 0, 0, 1});
  n.Order = 3;
  n.Knots = {0, 0, 0, 1, 1, 1};
  n.Periodic = true;
  n.Mirror = 1;
  TEdgeCurve ps = Edge(6, {1, 2, 3, 4, 5, 6});
  ps.Mirror = 2;
  TEdgeCurve line = Edge(0, {1, 2, 3, 4, 5, 6});
  // 77 = 21 bytes of the edge plus 56 of the line's parameters.
  EXPECT_EQ(line.GetSizeOfBinaryData(), 77);
  std::vector<double> circle = Placement();
  circle.push_back(4);
  for (const TEdgeCurve& e : {n, ps, line, Edge(2, circle)}) {
    TStringStream edge, params;
    e.SaveToBinaryFile(edge);
    e.Parameters()->SaveToBinaryFile(params);
    // Only the part after the first 21 bytes is compared; substr throws if the block is shorter
    // than that.
    EXPECT_EQ(edge.DataString().substr(21), params.DataString()) << e.CurveType;
    EXPECT_EQ(e.GetSizeOfBinaryData(), 21 + e.Parameters()->GetSizeOfBinaryData()) << e.CurveType;
  }
}

}  // namespace
}  // namespace zq::graphics
