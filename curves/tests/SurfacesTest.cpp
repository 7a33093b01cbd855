/*
 * Checks the placed surfaces and the NURBS surface against answers obtained independently: closed
 * forms, finite differences, a projection round trip and, where ZQ_HAVE_OCCT is defined,
 * OpenCASCADE. The elementary surfaces are fed one flat list holding the origin, nine axis numbers
 * and then the shape numbers; NURBS surfaces get orders, knots and rows of x, y, z, weight. The
 * tests share no state: helpers build fresh surfaces, and the derivative and projection tests loop
 * over the same tilted set so that mistakes in applying the axes show up. Points come from two
 * maps, GetParPoint for drawing and GetPointDerivative for geometry, whose parameters may be
 * scaled differently.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "curves/Surfaces.h"

#ifdef ZQ_HAVE_OCCT
#include <Geom_BSplineSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColStd_Array2OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <gp_Pnt.hxx>
#include <gp_Vec.hxx>
#endif

using namespace zq;
using namespace zq::curves;
using numerics::TMatrix3;
using numerics::TVector3;

namespace {

constexpr double pi = std::numbers::pi;

// The tolerance is absolute, so callers that want a relative one scale it themselves; a tolerance
// of 0 demands exact equality. Vector components count from 1.
void ExpectNear(const TVector3& a, const TVector3& b, double tol, const std::string& what) {
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(a[i], b[i], tol) << what << " component " << i;
}

// Origin (0.5, -1, 2); axes: the rotation by 30 degrees about (1, 1, 1)/sqrt 3.
std::vector<double> Placement() {
  // Terms of the axis-angle rotation matrix; the axis has three equal components of 1/sqrt 3,
  // which makes it a unit vector.
  const double a = pi / 6, c = std::cos(a), s = std::sin(a), k = 1 / std::sqrt(3.0), t = 1 - c;
  const double x = k, y = k, z = k;
  // After the origin the matrix is written row by row, so an axis of the surface is a column: the
  // third one sits at indices 5, 8 and 11.
  return {0.5, -1, 2,
          t * x * x + c, t * x * y - s * z, t * x * z + s * y,
          t * x * y + s * z, t * y * y + c, t * y * z - s * x,
          t * x * z - s * y, t * y * z + s * x, t * z * z + c};
}

// A surface with what the generic tests need to know about it. It owns the surface through a
// unique_ptr, so entries can be moved but not copied.
struct TPlaced {
  std::string name;
  std::unique_ptr<TCustomSurface> s;
  // The unit normal is sign * (d/du x d/dv) / |...|.
  double sign;
  // Parameters well inside the surface.
  double u, v;
};

// Builds one surface of kinds 0 to 4, all with the tilted placement. The shape numbers must follow
// the twelve placement numbers in the list.
std::vector<TPlaced> PlacedSurfaces() {
  std::vector<TPlaced> out;
  auto make = [&](int kind, std::vector<double> extra, const char* name, double sign, double u, double v) {
    auto s = NewSurface(kind);
    std::vector<double> list = Placement();
    list.insert(list.end(), extra.begin(), extra.end());
    s->SetDataList(list);
    out.push_back({name, std::move(s), sign, u, v});
  };
  make(0, {}, "plane", 1, 0.3, -0.7);
  // The sphere's u is the latitude and v the longitude, so d/du x d/dv points to the centre; the
  // sign -1 turns the normal outwards.
  make(1, {2}, "sphere", -1, 0.4, 1.1);
  make(2, {1.5, 2, 0.3}, "cone", 1, 0.9, 0.8);
  make(3, {1.5, 2}, "cylinder", 1, 2.1, 0.6);
  make(4, {0.5, 2}, "torus", 1, 0.7, 2.3);
  return out;
}

// Between vectors ^ is the cross product, and swapping its operands would flip the normal. Both
// first derivatives must be non-zero and not parallel, which rules out places such as a sphere's
// pole.
TVector3 UnitNormal(const TCustomSurface& s, double sign, double u, double v) {
  return (s.GetPointDerivative(u, v, 1, 0) ^ s.GetPointDerivative(u, v, 0, 1)).Normalized() * sign;
}

TEST(Surfaces, EdgeCases) {
  TSphere sphere;
  sphere.SetDataList({0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 2});
  // The 9s are marker values: they show whether a call has written its results.
  double u = 9, v = 9, d = 9;
  // Above the pole the longitude is undefined and 0 is expected for it. The distance is 3 - 2 = 1,
  // positive outside the sphere.
  ASSERT_TRUE(sphere.ProjectPoint(TVector3(0, 0, 3), u, v, d));
  EXPECT_NEAR(u, pi / 2, 1e-15);
  EXPECT_NEAR(v, 0, 1e-15);
  EXPECT_NEAR(d, 1, 1e-15);

  TCylinder cylinder;
  cylinder.SetDataList({0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1});
  u = v = d = 9;
  // The point is at height 1.5 over a cylinder of height 1, so there is no projection, and the
  // outputs must keep their 9s.
  EXPECT_FALSE(cylinder.ProjectPoint(TVector3(2, 0, 1.5), u, v, d));
  EXPECT_EQ(u, 9);
  EXPECT_EQ(d, 9);

  TPlane plane;
  plane.SetDataList({0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1});
  TSphere ball;
  ball.SetDataList({0, 0, 3, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1});
  double u1, v1, u2, v2;
  // The ball's centre is 3 above the plane and its radius is 1, which leaves 2. Its nearest point
  // is the south pole, at latitude -pi/2.
  ASSERT_TRUE(plane.GetMinDistanceTo(ball, u1, v1, u2, v2, d));
  EXPECT_NEAR(u1, 0, 1e-15);
  EXPECT_NEAR(v1, 0, 1e-15);
  EXPECT_NEAR(u2, -pi / 2, 1e-15);
  EXPECT_NEAR(v2, 0, 1e-15);
  EXPECT_NEAR(d, 2, 1e-15);

  TSurfaceGrid grid;
  plane.GetSfArray(grid);
  ASSERT_EQ(grid.size(), 21u);
  for (const auto& row : grid) EXPECT_EQ(row.size(), 21u);
  // The plane draws (u - UMax/2, v - VMax/2) / 10 over u, v in [0, 1].
  ExpectNear(grid[0][0], TVector3(-0.05, -0.05, 0), 1e-15, "plane grid corner");
  ExpectNear(grid[20][20], TVector3(0.05, 0.05, 0), 1e-15, "plane grid corner");

  TNurbsSurface rows;
  // DegreeU and DegreeV hold orders, that is degree + 1. A direction needs points + order knots: 5
  // + 2 = 7 along u and 4 + 2 = 6 along v.
  rows.DegreeU = 2;
  rows.DegreeV = 2;
  rows.KnotVectorU = {0, 0, 1, 2, 3, 4, 4};
  rows.KnotVectorV = {0, 0, 1, 2, 3, 3};
  for (int j = 0; j < 4; ++j) {
    std::vector<double> row;
    // A row runs along u, and successive rows step along v.
    for (int i = 0; i < 5; ++i) row.insert(row.end(), {double(i), double(j), double(i * j), 1});
    rows.AddRow(row);
  }
  rows.GetSfArray(grid);
  // The grid is indexed by u first, the other way round from the rows that were added.
  ASSERT_EQ(grid.size(), 5u);
  for (const auto& row : grid) EXPECT_EQ(row.size(), 4u);
  // Order 2 both ways over the default ranges [0, 1]: point (i, j) at
  // u = i / 4, v = j / 3 interpolates (i, j, i j) bilinearly.
  ExpectNear(grid[3][2], TVector3(0.75, 2.0 / 3, 0.5), 1e-12, "bilinear grid");

  TNurbsSurface bilinear;
  bilinear.DegreeU = bilinear.DegreeV = 2;
  bilinear.KnotVectorU = bilinear.KnotVectorV = {0, 0, 1, 1};
  bilinear.AddRow({0, 0, 0, 1, 1, 0, 1, 1});
  bilinear.AddRow({0, 1, 2, 1, 1, 1, 5, 1});
  bilinear.Init();
  // The four corners have heights 0, 1, 2 and 5, whose mean is 8 / 4 = 2.
  ExpectNear(bilinear.GetParPoint(0.5, 0.5), TVector3(0.5, 0.5, 2), 1e-15, "mean of the corners");
}

TEST(Surfaces, DerivativesAgreeWithCentralDifferences) {
  std::vector<TPlaced> all = PlacedSurfaces();
  // A rational bicubic-by-quadratic NURBS surface.
  auto nurbs = std::make_unique<TNurbsSurface>();
  nurbs->DegreeU = 4;
  nurbs->DegreeV = 3;
  nurbs->KnotVectorU = {0, 0, 0, 0, 0.7, 1.5, 2, 2, 2, 2};
  nurbs->KnotVectorV = {0, 0, 0, 1, 2, 2, 2};
  for (int j = 0; j < 4; ++j) {
    std::vector<double> row;
    // The weights vary from 0.6 to 1.5, so the derivatives of the denominator contribute as well.
    for (int i = 0; i < 6; ++i)
      row.insert(row.end(), {double(i), double(j) + 0.2 * i, std::sin(i + j), 0.6 + 0.3 * ((i + 2 * j) % 4)});
    nurbs->AddRow(row);
  }
  nurbs->Init();
  // u = 1.1 lies between the knots 0.7 and 1.5 and v = 0.6 between 0 and 1, so the differences
  // below do not step across a knot.
  all.push_back({"nurbs", std::move(nurbs), 1, 1.1, 0.6});
  // The truncation error of a central difference falls with h squared, about 1e-10 here, while
  // rounding adds about 1e-16 / h = 1e-11; both are far below the tolerance of 1e-7.
  const double h = 1e-5;
  struct Order {
    int du, dv;
  };
  for (const TPlaced& p : all) {
    const TCustomSurface& s = *p.s;
    auto at = [&](double u, double v, int du, int dv) { return s.GetPointDerivative(u, v, du, dv); };
    for (const Order& o : {Order{1, 0}, Order{0, 1}, Order{2, 0}, Order{1, 1}, Order{0, 2}}) {
      // Difference the derivative one order lower.
      const bool inU = o.du > 0;
      // First derivatives are differenced from points and second ones from first derivatives. The
      // mixed order (1, 1) goes through u: it differences order (0, 1) at u + h and u - h.
      const int lu = inU ? o.du - 1 : o.du, lv = inU ? o.dv : o.dv - 1;
      const TVector3 fd = inU ? (at(p.u + h, p.v, lu, lv) - at(p.u - h, p.v, lu, lv)) / (2 * h)
                              : (at(p.u, p.v + h, lu, lv) - at(p.u, p.v - h, lu, lv)) / (2 * h);
      ExpectNear(at(p.u, p.v, o.du, o.dv), fd, 1e-7 * (1 + fd.abs()),
                 p.name + " d" + std::to_string(o.du) + std::to_string(o.dv));
    }
    // Derivatives of higher orders than the map has are zero for the plane.
    if (p.name == "plane") ExpectNear(at(p.u, p.v, 2, 0), TVector3(0.0), 0, "plane second");
  }
}

// Lifts a known surface point along its normal and expects the projection to recover the
// parameters and the signed distance.
TEST(Surfaces, ProjectedPointPlusDistanceAlongTheNormalIsThePoint) {
  for (const TPlaced& p : PlacedSurfaces()) {
    const TCustomSurface& s = *p.s;
    // Offsets on both sides and on the surface itself. They stay below the smallest radius of
    // curvature, the torus tube's 0.5, so the nearest point remains unique.
    for (double d0 : {-0.2, 0.0, 0.35}) {
      for (double du : {-0.1, 0.2}) {
        const double u0 = p.u + du, v0 = p.v - du;
        const TVector3 P = s.GetPointDerivative(u0, v0, 0, 0) + UnitNormal(s, p.sign, u0, v0) * d0;
        double u, v, d;
        ASSERT_TRUE(s.ProjectPoint(P, u, v, d)) << p.name;
        const TVector3 back = s.GetPointDerivative(u, v, 0, 0) + UnitNormal(s, p.sign, u, v) * d;
        ExpectNear(back, P, 1e-12, p.name);
        EXPECT_NEAR(d, d0, 1e-12) << p.name;
        // The angles used lie between 0 and pi, so they come back unchanged without allowing for a
        // full turn.
        EXPECT_NEAR(u, u0, 1e-12) << p.name;
        EXPECT_NEAR(v, v0, 1e-12) << p.name;
      }
    }
  }
}

TEST(Surfaces, MinimumDistancesMatchTheClosedForms) {
  auto placed = [](TSfPlacementData& s, std::vector<double> list) {
    s.SetDataList(list);
    return &s;
  };
  std::vector<double> tilted = Placement();
  TPlane plane;
  placed(plane, tilted);
  const TVector3 origin(tilted[0], tilted[1], tilted[2]);
  const TVector3 normal(tilted[5], tilted[8], tilted[11]);  // the third column
  struct Ball {
    TVector3 c;
    double r;
  };
  const Ball balls[] = {{{3, 1, 4}, 0.5}, {{-2, 0.5, -3}, 1.25}, {{0, 0, 9}, 2}};
  for (const Ball& b : balls) {
    TSphere s;
    s.SetDataList({b.c[1], b.c[2], b.c[3], 1, 0, 0, 0, 1, 0, 0, 0, 1, b.r});
    // The second ball lies on the negative side of the plane, hence the absolute value. None of
    // the balls touches the plane.
    const double expected = std::fabs((b.c - origin) * normal) - b.r;
    double u1, v1, u2, v2, d;
    ASSERT_TRUE(plane.GetMinDistanceTo(s, u1, v1, u2, v2, d));
    EXPECT_NEAR(d, expected, 1e-12);
    // The plane's parameters give the foot of the centre on the plane.
    const TVector3 foot = plane.GetPointDerivative(u1, v1, 0, 0);
    EXPECT_NEAR(((b.c - foot) ^ normal).abs(), 0, 1e-12);
    // Asked the other way round the parameters swap places.
    double w1, x1, w2, x2, e;
    // Now w1, x1 belong to the sphere and w2, x2 to the plane, so w1 is compared with u2 and x2
    // with v1.
    ASSERT_TRUE(s.GetMinDistanceTo(plane, w1, x1, w2, x2, e));
    EXPECT_NEAR(e, expected, 1e-12);
    EXPECT_NEAR(w1, u2, 1e-12);
    EXPECT_NEAR(x2, v1, 1e-12);
    for (const Ball& o : balls) {
      TSphere t;
      // These axes are turned by 90 degrees about z, which must not change the distance between
      // two spheres.
      t.SetDataList({o.c[1], o.c[2], o.c[3], 0, -1, 0, 1, 0, 0, 0, 0, 1, o.r});
      // A ball paired with itself has coinciding centres, and so no direction from one to the
      // other.
      if (&o == &b) continue;
      ASSERT_TRUE(s.GetMinDistanceTo(t, u1, v1, u2, v2, d));
      EXPECT_NEAR(d, (b.c - o.c).abs() - b.r - o.r, 1e-12);
    }
  }
  // Pairs without a rule.
  TCylinder cylinder;
  TTorus torus;
  TSphere sphere;
  double u1, v1, u2, v2, d;
  EXPECT_FALSE(plane.GetMinDistanceTo(plane, u1, v1, u2, v2, d));
  EXPECT_FALSE(plane.GetMinDistanceTo(cylinder, u1, v1, u2, v2, d));
  EXPECT_FALSE(sphere.GetMinDistanceTo(torus, u1, v1, u2, v2, d));
  EXPECT_FALSE(cylinder.GetMinDistanceTo(sphere, u1, v1, u2, v2, d));
}

TEST(Surfaces, DrawingMapsOfCylinderConeAndTorus) {
  TCylinder cylinder;
  cylinder.SetDataList({0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 2, 3});
  // The list ends with radius 2 and height 3. The drawing map takes v as a fraction of the height,
  // so v = 0.5 gives z = 1.5.
  ExpectNear(cylinder.GetParPoint(pi / 2, 0.5), TVector3(0, 2, 1.5), 1e-15, "cylinder");
  // The cone draws v in [0, 1] over its height along its slant: at the top
  // the radius has shrunk by Height tan Angle.
  TCone cone;
  cone.SetDataList({0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 2, 3, pi / 6});
  ExpectNear(cone.GetParPoint(0, 1), TVector3(2 - 3 * std::tan(pi / 6), 0, 3), 1e-14, "cone top");
  // The geometric map takes v as a length along the slant instead, so the top is at 3 / cos(pi/6)
  // rather than at 1.
  ExpectNear(cone.GetParPoint(0, 1), cone.GetPointDerivative(0, 3 / std::cos(pi / 6), 0, 0), 1e-14, "cone maps");
  TTorus torus;
  torus.SetDataList({0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0.5, 2});
  // The tube radius 0.5 comes first in the list and the ring radius 2 second, so the outermost
  // point is at 2 + 0.5.
  ExpectNear(torus.GetParPoint(0, 0), TVector3(2.5, 0, 0), 1e-15, "torus outer");
  ExpectNear(torus.GetParPoint(pi / 2, pi / 2), TVector3(0, 2, 0.5), 1e-15, "torus top");
  TSurfaceGrid grid;
  torus.GetSfArray(grid);
  ASSERT_EQ(grid.size(), 21u);
  // Implicit equation of the torus: the squared distance from the ring's centre line equals the
  // squared tube radius, 0.5 * 0.5 = 0.25.
  for (const auto& row : grid)
    for (const TVector3& p : row) EXPECT_NEAR(std::pow(std::hypot(p[1], p[2]) - 2, 2) + p[3] * p[3], 0.25, 1e-12);
}

TEST(Surfaces, BadInputGivesNoPoints) {
  // A NURBS surface without knots, or whose knots or rows do not fit.
  struct Bad {
    const char* what;
    std::vector<double> ku, kv;
    // Used as a flag: non-zero gives the second row one point instead of two.
    size_t shortRow;
  };
  // With order 2 and two points each way, four knots are needed per direction; each case breaks
  // one such condition and leaves the rest valid.
  for (const Bad& b : {Bad{"no knots", {}, {0, 0, 1, 1}, 0}, Bad{"short u knots", {0, 0, 1}, {0, 0, 1, 1}, 0},
                       Bad{"short v knots", {0, 0, 1, 1}, {0, 1}, 0}, Bad{"short row", {0, 0, 1, 1}, {0, 0, 1, 1}, 1}}) {
    TNurbsSurface s;
    s.DegreeU = s.DegreeV = 2;
    s.KnotVectorU = b.ku;
    s.KnotVectorV = b.kv;
    s.AddRow({0, 0, 0, 1, 1, 0, 0, 1});
    s.AddRow(b.shortRow ? std::vector<double>{0, 1, 0, 1} : std::vector<double>{0, 1, 0, 1, 1, 1, 0, 1});
    s.Init();
    EXPECT_FALSE(s.Initialised()) << b.what;
    TSurfaceGrid grid;
    s.GetSfArray(grid);
    EXPECT_TRUE(grid.empty()) << b.what;
    ExpectNear(s.GetParPoint(0.5, 0.5), TVector3(0.0), 0, b.what);
    ExpectNear(s.GetPointDerivative(0.5, 0.5, 1, 0), TVector3(0.0), 0, b.what);
  }
  // Zero axes place everything at the origin R, derivatives stay zero and
  // projections stay finite.
  for (int kind = 0; kind <= 4; ++kind) {
    auto s = NewSurface(kind);
    // One list serves all five kinds: twelve placement numbers and three shape numbers, as many as
    // the cone takes.
    s->SetDataList({1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0.2});
    ExpectNear(s->GetPointDerivative(0.3, 0.4, 0, 0), TVector3(1, 2, 3), 0, "zero axes");
    ExpectNear(s->GetPointDerivative(0.3, 0.4, 1, 0), TVector3(0.0), 0, "zero axes derivative");
    double u = 0, v = 0, d = 0;
    // The result is ignored, because with zero axes either answer is acceptable; the starting
    // zeros keep the check valid if nothing is written.
    s->ProjectPoint(TVector3(4, 5, 6), u, v, d);
    EXPECT_TRUE(std::isfinite(u) && std::isfinite(v) && std::isfinite(d)) << kind;
    TSurfaceGrid grid;
    s->GetSfArray(grid);
    for (const auto& row : grid)
      for (const TVector3& p : row) ExpectNear(p, TVector3(1, 2, 3), 0, "zero axes grid");
  }
}

#ifdef ZQ_HAVE_OCCT

TEST(Surfaces, NurbsSurfaceAgreesWithOpenCascade) {
  struct Case {
    int ou, ov;
    bool weighted;
  };
  for (const Case& c : {Case{2, 2, false}, Case{3, 4, true}, Case{4, 3, false}, Case{5, 2, true}, Case{6, 6, true}}) {
    const int nu = 7, nv = 6;
    TNurbsSurface s;
    s.DegreeU = c.ou;
    s.DegreeV = c.ov;
    auto knots = [](int n, int order) {
      std::vector<double> k(size_t(order), 0.0);
      // Interior knots are simple but unevenly spaced. For n = 7 and order 3 they are 1.3, 2, 3.3
      // and 4 between three 0s and three 5s, 10 knots in all.
      for (int i = 1; i <= n - order; ++i) k.push_back(i + (i % 2) * 0.3);
      const double last = n - order + 1;
      for (int i = 0; i < order; ++i) k.push_back(last);
      return k;
    };
    s.KnotVectorU = knots(nu, c.ou);
    s.KnotVectorV = knots(nv, c.ov);
    TColgp_Array2OfPnt poles(1, nu, 1, nv);
    TColStd_Array2OfReal weights(1, nu, 1, nv);
    for (int j = 0; j < nv; ++j) {
      std::vector<double> row;
      for (int i = 0; i < nu; ++i) {
        const double x = i, y = j + 0.1 * i, z = std::cos(0.7 * i) * std::sin(0.9 * j);
        const double w = c.weighted ? 0.5 + 0.25 * ((3 * i + j) % 5) : 1;
        row.insert(row.end(), {x, y, z, w});
        // OpenCASCADE arrays count from 1 here, with u as the first index. Poles are passed
        // undivided by the weights, which go in an array of their own.
        poles.SetValue(i + 1, j + 1, gp_Pnt(x, y, z));
        weights.SetValue(i + 1, j + 1, w);
      }
      s.AddRow(row);
    }
    // Stretching the range from its default end of 1 to the last knot makes the parameters knot
    // values, so both libraries can be asked at the same u and v.
    s.UMax = s.KnotVectorU.back();
    s.VMax = s.KnotVectorV.back();
    s.Init();
    ASSERT_TRUE(s.Initialised());
    // OpenCASCADE wants distinct knots with multiplicities instead of repeated knots: 0, 0, 0, 1.3
    // becomes 0 three times and 1.3 once. Exact comparison works because repeated knots are copies
    // of one value. The caller deletes both arrays.
    auto flat = [](const std::vector<double>& k, TColStd_Array1OfReal*& K, TColStd_Array1OfInteger*& M) {
      std::vector<double> v;
      std::vector<int> m;
      for (double x : k) {
        if (!v.empty() && v.back() == x)
          ++m.back();
        else {
          v.push_back(x);
          m.push_back(1);
        }
      }
      K = new TColStd_Array1OfReal(1, int(v.size()));
      M = new TColStd_Array1OfInteger(1, int(v.size()));
      for (size_t i = 0; i < v.size(); ++i) {
        K->SetValue(int(i) + 1, v[i]);
        M->SetValue(int(i) + 1, m[i]);
      }
    };
    TColStd_Array1OfReal *KU, *KV;
    TColStd_Array1OfInteger *MU, *MV;
    flat(s.KnotVectorU, KU, MU);
    flat(s.KnotVectorV, KV, MV);
    Handle(Geom_BSplineSurface) ref = new Geom_BSplineSurface(poles, weights, *KU, *KV, *MU, *MV, c.ou - 1, c.ov - 1);
    // The surface keeps its own copies of the knots and multiplicities, so the arrays can go.
    delete KU;
    delete KV;
    delete MU;
    delete MV;
    for (double u : {0.0, 0.35, 1.3, 2.0, s.UMax}) {
      for (double v : {0.0, 0.6, 1.0, 1.45, s.VMax}) {
        // High orders leave few spans: with orders 6, 6 the ranges end at 2 and 1, and v = 1.45
        // would fall outside.
        if (u > s.UMax || v > s.VMax) continue;
        gp_Pnt P;
        gp_Vec Du, Dv, Duu, Dvv, Duv;
        ref->D2(u, v, P, Du, Dv, Duu, Dvv, Duv);
        auto V = [](const gp_XYZ& x) { return TVector3(x.X(), x.Y(), x.Z()); };
        const std::string what = "orders " + std::to_string(c.ou) + "," + std::to_string(c.ov) + " at " +
                                 std::to_string(u) + "," + std::to_string(v);
        auto close = [&](const TVector3& a, const TVector3& b, const char* part) {
          ExpectNear(a, b, 1e-10 * (1 + b.abs()), what + " " + part);
        };
        close(s.GetParPoint(u, v), V(P.XYZ()), "point");
        // Knots inside the range are simple: derivatives up to order - 2
        // are continuous there.
        auto atKnot = [](const std::vector<double>& k, double x) {
          // The end knots do not count, since the range has a span on one side of them only and
          // the derivative there is unambiguous.
          for (double y : k)
            if (y == x && x != k.front() && x != k.back()) return true;
          return false;
        };
        const bool ku = atKnot(s.KnotVectorU, u), kv = atKnot(s.KnotVectorV, v);
        // At a simple knot the two sides may differ in the derivatives skipped here, and either
        // value would be right. Order 3 still has a continuous first derivative but not a second,
        // hence the limits 3 and 4; the mixed derivative needs 3 in each direction that is at a
        // knot.
        if (!ku || c.ou >= 3) close(s.GetPointDerivative(u, v, 1, 0), V(Du.XYZ()), "du");
        if (!kv || c.ov >= 3) close(s.GetPointDerivative(u, v, 0, 1), V(Dv.XYZ()), "dv");
        if (!ku || c.ou >= 4) close(s.GetPointDerivative(u, v, 2, 0), V(Duu.XYZ()), "duu");
        if (!kv || c.ov >= 4) close(s.GetPointDerivative(u, v, 0, 2), V(Dvv.XYZ()), "dvv");
        if ((!ku || c.ou >= 3) && (!kv || c.ov >= 3)) close(s.GetPointDerivative(u, v, 1, 1), V(Duv.XYZ()), "duv");
      }
    }
  }
}

#endif

}  // namespace
