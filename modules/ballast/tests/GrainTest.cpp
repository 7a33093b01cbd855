#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <random>
#include <sstream>

#include "modules/ballast/Grain.h"

using namespace zq::modules::ballast;
using zq::numerics::TMatrix3;
using zq::numerics::TVector3;

namespace {

constexpr double pi = std::numbers::pi;

// A point of the plane (first, second in-plane coordinate) as a 3D vector
// on the plane's axes; the normal component is filled with a distractor.
TVector3 P(const TPlaneAxes& a, double x, double y) {
  TVector3 v(0.0);
  v[a.x] = x;
  v[a.y] = y;
  v[a.z] = 123.0;
  return v;
}

std::unique_ptr<TPolygon> MakePolygon(const std::vector<std::pair<double, double>>& pts,
                                      TBallastPlane plane = bpYZ, double density = 1) {
  const TPlaneAxes a = PlaneAxes(plane);
  auto g = std::make_unique<TPolygon>(1, a);
  g->Density = density;
  std::vector<TVector3> v;
  for (auto [x, y] : pts) v.push_back(P(a, x, y));
  g->InitDataStructure(v);
  return g;
}

std::vector<std::pair<double, double>> RegularPolygon(int n, double R, double cx = 0, double cy = 0, double phase = 0) {
  std::vector<std::pair<double, double>> p;
  for (int k = 0; k < n; ++k)
    p.push_back({cx + R * std::cos(phase + 2 * pi * k / n), cy + R * std::sin(phase + 2 * pi * k / n)});
  return p;
}

// Orientation matrix A (global to body axes) of a turn by phi about the
// plane normal: A = Rot(-phi) on the plane's axes.
TMatrix3 Turn(const TPlaneAxes& a, double phi) {
  TMatrix3 m(1.0);
  m[a.x][a.x] = std::cos(phi);
  m[a.x][a.y] = std::sin(phi);
  m[a.y][a.x] = -std::sin(phi);
  m[a.y][a.y] = std::cos(phi);
  return m;
}

}  // namespace

TEST(PlaneAxes, FollowThePlane) {
  const TPlaneAxes xy = PlaneAxes(bpXY), yz = PlaneAxes(bpYZ), xz = PlaneAxes(bpXZ);
  EXPECT_EQ((std::array<int, 3>{xy.x, xy.y, xy.z}), (std::array<int, 3>{1, 2, 3}));
  EXPECT_EQ((std::array<int, 3>{yz.x, yz.y, yz.z}), (std::array<int, 3>{2, 3, 1}));
  EXPECT_EQ((std::array<int, 3>{xz.x, xz.y, xz.z}), (std::array<int, 3>{1, 3, 2}));
}

// Area A and polar moment J about the body origin against closed forms:
// square side a about its centre J = a^4/6; right triangle legs b, h at the
// origin J = b h (b^2 + h^2)/12; regular n-gon of circumradius R about its
// centre J = n R^4 sin(2 pi/n) (2 + cos(2 pi/n))/12; off centre by c the
// parallel-axis term A |c|^2 is added. J carries the density.
TEST(PolygonGrain, AreaAndPolarMomentMatchClosedForms) {
  struct TCase {
    const char* Name;
    std::vector<std::pair<double, double>> Points;
    double Area, J;
  };
  const double a = 0.3, b = 0.4, h = 0.25, R = 0.17, cx = 0.5, cy = -0.2;
  auto ngonJ = [](int n, double r) { return n * std::pow(r, 4) * std::sin(2 * pi / n) * (2 + std::cos(2 * pi / n)) / 12; };
  auto ngonA = [](int n, double r) { return n * r * r * std::sin(2 * pi / n) / 2; };
  const std::vector<TCase> cases = {
      {"square", {{-a / 2, -a / 2}, {a / 2, -a / 2}, {a / 2, a / 2}, {-a / 2, a / 2}}, a * a, std::pow(a, 4) / 6},
      {"square off centre",
       {{cx - a / 2, cy - a / 2}, {cx + a / 2, cy - a / 2}, {cx + a / 2, cy + a / 2}, {cx - a / 2, cy + a / 2}},
       a * a,
       std::pow(a, 4) / 6 + a * a * (cx * cx + cy * cy)},
      {"triangle", {{0, 0}, {b, 0}, {0, h}}, b * h / 2, b * h * (b * b + h * h) / 12},
      {"triangle off centre",
       {{cx, cy}, {cx + b, cy}, {cx, cy + h}},
       b * h / 2,
       // centroid at c + (b/3, h/3); J about the centroid is
       // b h (b^2 + h^2)/36
       b * h * (b * b + h * h) / 36 + b * h / 2 * (std::pow(cx + b / 3, 2) + std::pow(cy + h / 3, 2))},
      {"heptagon", RegularPolygon(7, R), ngonA(7, R), ngonJ(7, R)},
      {"25-gon off centre", RegularPolygon(25, R, cx, cy, 0.3), ngonA(25, R), ngonJ(25, R) + ngonA(25, R) * (cx * cx + cy * cy)},
  };
  for (TBallastPlane plane : {bpYZ, bpXZ}) {
    for (const TCase& c : cases) {
      SCOPED_TRACE(c.Name);
      auto g = MakePolygon(c.Points, plane, 2500);
      EXPECT_NEAR(g->Square, c.Area, 1e-14);
      EXPECT_NEAR(g->PolarMoment, 2500 * c.J, 1e-12 * 2500);
      EXPECT_TRUE(g->Convex);
      EXPECT_EQ(g->gType(), gtPolygon);
    }
  }
}

TEST(PolygonGrain, ClockwiseOutlineGivesANegativeArea) {
  auto g = MakePolygon({{0, 0}, {0, 1}, {2, 1}, {2, 0}});
  EXPECT_DOUBLE_EQ(g->Square, -2);
}

TEST(PolygonGrain, DiametersOfRectangleHexagonAndTriangle) {
  const double a = 0.5, b = 0.2;
  auto rect = MakePolygon({{0, 0}, {a, 0}, {a, b}, {0, b}});
  EXPECT_FLOAT_EQ(rect->MinD(), float(b));
  EXPECT_FLOAT_EQ(rect->MaxD(), float(std::hypot(a, b)));
  const double R = 0.1;
  auto hex = MakePolygon(RegularPolygon(6, R, 0.3, 0.4, 0.2));
  EXPECT_FLOAT_EQ(hex->MaxD(), float(2 * R));
  EXPECT_FLOAT_EQ(hex->MinD(), float(std::sqrt(3.0) * R));
  // A triangle has no pair of non-neighbouring vertices: the smallest
  // diameter of an equilateral one is its height.
  const double s = 0.3;
  auto tri = MakePolygon(RegularPolygon(3, s / std::sqrt(3.0)));
  EXPECT_FLOAT_EQ(tri->MaxD(), float(s));
  EXPECT_FLOAT_EQ(tri->MinD(), float(s * std::sqrt(3.0) / 2));
}

TEST(PolygonGrain, WithoutQualifyingChordTheSmallDiameterIsAShareOfTheLarge) {
  // Angles 30, 30 and 120 degrees: the obtuse vertex offers nothing, and
  // the perpendiculars from the acute ones fall outside the opposite edges.
  const double r3 = std::sqrt(3.0);
  auto g = MakePolygon({{-r3, 0}, {r3, 0}, {0, 1}});
  EXPECT_FLOAT_EQ(g->MaxD(), float(2 * r3));
  EXPECT_FLOAT_EQ(g->MinD(), float(0.667 * 2 * r3));
}

TEST(CircleGrain, AreaMomentDiametersAndWindowArea) {
  TCircle c(2, PlaneAxes(bpYZ));
  c.Density = 3;
  c.InitDataStructure(0.2, 0.01);
  EXPECT_DOUBLE_EQ(c.Square, pi * 0.04);
  EXPECT_DOUBLE_EQ(c.PolarMoment, pi * 0.0016 * 3 / 2);
  EXPECT_FLOAT_EQ(c.MinD(), 0.4f);
  EXPECT_FLOAT_EQ(c.MaxD(), 0.4f);
  EXPECT_DOUBLE_EQ(c.max_rad, 0.21);
  EXPECT_EQ(c.GetSquare(0, 0, 0), 0);
  EXPECT_EQ(c.GetSquare(ctLeft | ctBottom, -5, -5), 0);
  c.Position = TVector3(1, 2, 3);
  c.Update();
  EXPECT_EQ(c.C[2], 2);
  EXPECT_EQ(c.C[3], 3);
}

TEST(PolygonGrain, ReflexVertexIsMarkedAndItsBisectorReversed) {
  // An arrow head: vertex 2 is reflex.
  auto g = MakePolygon({{0, 0}, {2, 1}, {1, 1}, {0, 2}}, bpXY);
  EXPECT_FALSE(g->Convex);
  EXPECT_TRUE(g->OriVertices[0].Convex);
  EXPECT_FALSE(g->OriVertices[2].Convex);
  g->Update();
  const TBallastOriVertex& v = g->OriVertices[2];
  // t of edge 2 -> 3 is (-1, 1)/sqrt2, that of 1 -> 2 is (-1, 0): the
  // reversed bisector t - Prev.t = (1 - 1/sqrt2, 1/sqrt2), made a unit vector.
  const auto unit = [](double a, double b) {
    const double l = std::hypot(a, b);
    return std::pair{a / l, b / l};
  };
  const auto [vx, vy] = unit(-1 / std::sqrt(2.0) + 1, 1 / std::sqrt(2.0));
  EXPECT_NEAR(v.Bis[1], vx, 1e-15);
  EXPECT_NEAR(v.Bis[2], vy, 1e-15);
  const TBallastOriVertex& w = g->OriVertices[1];
  // Convex vertex 1: Prev.t - t = (2, 1)/sqrt5 - (-1, 0), made a unit vector.
  const auto [wx, wy] = unit(2 / std::sqrt(5.0) + 1, 1 / std::sqrt(5.0));
  EXPECT_NEAR(w.Bis[1], wx, 1e-15);
  EXPECT_NEAR(w.Bis[2], wy, 1e-15);
}

TEST(PolygonGrain, GlobalVerticesFollowTheBodyPose) {
  const TPlaneAxes a = PlaneAxes(bpXZ);
  auto g = MakePolygon({{1, 0}, {1, 1}, {0, 1}}, bpXZ);
  const double phi = 0.5;
  g->Position = P(a, 3, -1);
  g->Orientation = Turn(a, phi);
  g->Update();
  const TVector3& r = g->OriVertices[0].rg;
  EXPECT_NEAR(r[a.x], 3 + std::cos(phi), 1e-15);
  EXPECT_NEAR(r[a.y], -1 + std::sin(phi), 1e-15);
  EXPECT_EQ(r[a.z], 0);
  // The edge direction turns with the body.
  EXPECT_NEAR(g->OriVertices[0].t[a.x], -std::sin(phi), 1e-15);
  EXPECT_NEAR(g->OriVertices[0].t[a.y], std::cos(phi), 1e-15);
  // The full window area is the area, wherever the body is.
  EXPECT_NEAR(g->GetSquare(0, 0, 0), 0.5, 1e-15);
  // Updated once per pass: a new pose counts only after Outdate.
  g->Position = P(a, 100, 100);
  g->Update();
  EXPECT_NEAR(g->OriVertices[0].rg[a.x], 3 + std::cos(phi), 1e-15);
  g->Outdate();
  g->Update();
  EXPECT_NEAR(g->OriVertices[0].rg[a.x], 100 + std::cos(phi), 1e-13);
}

TEST(PolygonGrain, WindowAreaEdgeCases) {
  auto g = MakePolygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  g->Square = 42;  // ctNone answers the stored area whatever else is asked
  EXPECT_EQ(g->GetSquare(ctNone | ctLeft, 0.5, 0.5), 42);
  EXPECT_DOUBLE_EQ(g->GetSquare(0, 0, 0), 1);
  EXPECT_EQ(g->GetSquare(ctLeft | ctRight, 0.5, 0), 0);
  EXPECT_DOUBLE_EQ(g->GetSquare(ctLeft, 0.25, 0), 0.75);
  EXPECT_DOUBLE_EQ(g->GetSquare(ctRight | ctUp, 0.25, 0.5), 0.125);
  // Edges lying on the clipping line: the area stays whole, never NaN.
  for (auto [cut, v, h] : {std::tuple{ctLeft, 0.0, 0.0}, {ctRight, 1.0, 0.0}, {ctUp, 0.0, 1.0}, {ctBottom, 0.0, 0.0}}) {
    const double s = g->GetSquare(cut, v, h);
    EXPECT_DOUBLE_EQ(s, 1) << int(cut);
  }
  EXPECT_EQ(g->GetSquare(ctLeft, 1, 0), 0);
  EXPECT_EQ(g->GetSquare(ctBottom | ctUp, 0, 0.5), 0);
}

TEST(PolygonGrain, EmptyAndDegenerateOutlinesGiveNoNaN) {
  auto empty = MakePolygon({});
  EXPECT_TRUE(empty->Empty);
  EXPECT_EQ(empty->N(), 0);
  EXPECT_EQ(empty->Square, 0);
  EXPECT_EQ(empty->PolarMoment, 0);
  EXPECT_EQ(empty->GetSquare(ctLeft, -1, 0), 0);
  auto rep = MakePolygon({{0, 0}, {0, 0}, {1, 0}, {1, 0}, {1, 1}, {1, 1}});
  rep->Update();
  for (const TBallastOriVertex& v : rep->OriVertices)
    for (int k = 1; k <= 3; ++k) {
      EXPECT_FALSE(std::isnan(v.t[k]));
      EXPECT_FALSE(std::isnan(v.Bis[k]));
      EXPECT_FALSE(std::isnan(v.rg[k]));
    }
  EXPECT_DOUBLE_EQ(rep->Square, 0.5);
  EXPECT_FALSE(std::isnan(rep->MinD()));
  EXPECT_FALSE(std::isnan(rep->GetSquare(ctLeft | ctBottom, 0.5, 0.5)));
  auto line = MakePolygon({{0, 0}, {1, 0}, {2, 0}});
  EXPECT_EQ(line->Square, 0);
  EXPECT_FALSE(std::isnan(line->GetSquare(ctLeft, 0.5, 0)));
}

// Window areas against an independent clipper (python3-shapely): random star
// polygons and random windows, to 1e-12.
TEST(PolygonGrain, WindowAreaMatchesShapely) {
  std::string python;
  for (const char* p : {"/usr/bin/python3", "python3"})
    if (std::system((std::string(p) + " -c 'import shapely' >/dev/null 2>&1").c_str()) == 0) {
      python = p;
      break;
    }
  if (python.empty()) GTEST_SKIP() << "python3-shapely missing";
  std::mt19937_64 rng(77);
  std::uniform_real_distribution<double> U(0, 1);
  const auto dir = std::filesystem::temp_directory_path() / "ballast_shapely";
  std::filesystem::create_directories(dir);
  const std::string in = (dir / "cases.txt").string(), out = (dir / "areas.txt").string(),
                    script = (dir / "clip.py").string();
  struct TCase {
    std::vector<std::pair<double, double>> pts;
    int cut;
    double v = 0, h = 0, area = 0;
  };
  std::vector<TCase> cases;
  for (int n = 0; n < 400; ++n) {
    TCase c;
    const int k = 3 + int(U(rng) * 14);
    const double cx = U(rng) * 2 - 1, cy = U(rng) * 2 - 1;
    for (int i = 0; i < k; ++i) {
      const double ang = 2 * pi * (i + 0.8 * U(rng)) / k;
      const double r = 0.1 + U(rng);
      c.pts.push_back({cx + r * std::cos(ang), cy + r * std::sin(ang)});
    }
    c.cut = int(U(rng) * 16);
    if (c.cut == (ctLeft | ctRight)) c.cut = ctLeft;
    c.v = cx + (U(rng) - 0.5) * 1.5;
    c.h = cy + (U(rng) - 0.5) * 1.5;
    cases.push_back(c);
  }
  {
    std::ofstream f(in);
    f.precision(17);
    for (const TCase& c : cases) {
      f << c.cut << ' ' << c.v << ' ' << c.h << ' ' << c.pts.size();
      for (auto [x, y] : c.pts) f << ' ' << x << ' ' << y;
      f << '\n';
    }
    std::ofstream s(script);
    s << "import sys\n"
         "from shapely.geometry import Polygon, box\n"
         "B = 1e6\n"
         "out = open(sys.argv[2], 'w')\n"
         "for line in open(sys.argv[1]):\n"
         "    w = line.split()\n"
         "    cut, v, h, n = int(w[0]), float(w[1]), float(w[2]), int(w[3])\n"
         "    pts = [(float(w[4 + 2 * i]), float(w[5 + 2 * i])) for i in range(n)]\n"
         "    x0, x1, y0, y1 = -B, B, -B, B\n"
         "    if cut & 1: x0 = v\n"
         "    if cut & 2: x1 = v\n"
         "    if cut & 4: y1 = h\n"
         "    if cut & 8: y0 = h\n"
         "    a = Polygon(pts).intersection(box(x0, y0, x1, y1)).area\n"
         "    out.write(repr(a) + '\\n')\n";
  }
  ASSERT_EQ(std::system((python + " " + script + " " + in + " " + out).c_str()), 0);
  std::ifstream res(out);
  for (TCase& c : cases) ASSERT_TRUE(res >> c.area);
  for (TBallastPlane plane : {bpYZ, bpXY}) {
    for (const TCase& c : cases) {
      auto g = MakePolygon(c.pts, plane);
      EXPECT_NEAR(g->GetSquare(TCutType(c.cut), c.v, c.h), c.area, 1e-12);
    }
  }
  std::filesystem::remove_all(dir);
}

TEST(PolygonFeatures, EdgesAndVerticesAreLinkedInOrder) {
  auto g = MakePolygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  ASSERT_EQ(g->FeatureCount(), 8);
  EXPECT_EQ(g->CurrentFeature, &g->Items(0));
  // Vertex i sits between edges i and i + 1: the end of edge i.
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(g->Items(i).IsEdge());
    EXPECT_FALSE(g->Items(4 + i).IsEdge());
    EXPECT_EQ(g->Vertexes(i).prev, &g->Edges(i));
    EXPECT_EQ(g->Vertexes(i).next, &g->Edges((i + 1) % 4));
    EXPECT_EQ(g->Edges(i).next, &g->Vertexes(i));
    EXPECT_EQ(g->Items(i).S, -12345);
  }
}

// The closest pair of a square [0,1]^2 and a diamond whose left corner
// (1.8, 0.5) points at the square's right edge: that edge and that corner,
// 0.8 apart.
TEST(PolygonFeatures, ClosestFeaturesOfTwoConvexPolygons) {
  const TPlaneAxes a = PlaneAxes(bpYZ);
  auto sq = MakePolygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  auto dia = MakePolygon({{-0.7, 0}, {0, -0.7}, {0.7, 0}, {0, 0.7}});
  dia->Position = P(a, 2.5, 0.5);
  dia->Orientation = TMatrix3(1.0);
  ASSERT_TRUE(sq->CheckCollision(*dia));
  ASSERT_EQ(sq->CurrentFeature, &sq->Edges(1));     // from (1, 0) to (1, 1)
  ASSERT_EQ(dia->CurrentFeature, &dia->Vertexes(3));  // the end of edge 3: (-0.7, 0)
  TVertex& v = dia->Vertexes(3);
  EXPECT_NEAR(v.r()[a.x], 1.8, 1e-15);
  EXPECT_NEAR(v.r()[a.y], 0.5, 1e-15);
  TEdge& e = sq->Edges(1);
  EXPECT_NEAR(e.Normal()[a.x], 1, 1e-15);
  EXPECT_NEAR(e.distance, 0.8, 1e-15);
  EXPECT_NEAR(e.r1[a.x], 1, 1e-15);  // the foot on the edge
  EXPECT_NEAR(e.r1[a.y], 0.5, 1e-15);
  const TVector3 foot = v.NearestPoint(e);
  EXPECT_NEAR(foot[a.x], 1, 1e-15);
  EXPECT_NEAR(v.distance, 0.8, 1e-15);
  // The bisector of a corner is the sum of its two edges' directions along
  // them: here it points into the diamond (+x).
  const TVector3 b = v.Bisector();
  EXPECT_NEAR(b[a.y], 0, 1e-15);
  EXPECT_GT(b[a.x], 0);
  // Turned by 90 degrees the diamond is the same shape: the same pair.
  dia->Orientation = Turn(a, pi / 2);
  ASSERT_TRUE(sq->CheckCollision(*dia));
  EXPECT_EQ(sq->CurrentFeature, &sq->Edges(1));
  EXPECT_FALSE(sq->CurrentFeature == nullptr);
}

TEST(PolygonFeatures, EdgesCrossOnlyInsideBoth) {
  const TPlaneAxes a = PlaneAxes(bpYZ);
  auto sq = MakePolygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  auto other = MakePolygon({{0.5, -0.5}, {0.6, 0.5}, {0.4, 0.5}});
  sq->UpdateFeatures();
  other->UpdateFeatures();
  EXPECT_TRUE(sq->Edges(0).isCross(other->Edges(0), a.x, a.y));   // the bottom and the rising side
  EXPECT_FALSE(sq->Edges(2).isCross(other->Edges(0), a.x, a.y));  // the top is out of its reach
  EXPECT_FALSE(sq->Edges(0).isCross(sq->Edges(2), a.x, a.y));     // parallel
}
