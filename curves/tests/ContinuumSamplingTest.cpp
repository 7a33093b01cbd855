#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <vector>

#include "curves/tests/ContinuumTestSupport.h"

namespace zq::curves {
namespace {

using numerics::TDoubleArray;
using testing::Continuum;
using testing::FullCircle;
using testing::Rectangle;

constexpr double kPi = 3.141592653589793;

void ExpectValues(const TDoubleArray& Actual, const std::vector<double>& Expected, double Tol = 1e-12) {
  ASSERT_EQ(Actual.size(), Expected.size());
  for (size_t i = 0; i < Actual.size(); ++i) EXPECT_NEAR(Actual[i], Expected[i], Tol) << "value " << i;
}

TEST(ContinuumSampling, OptimizePointsOfStraightSegmentsGivesTheNodes) {
  auto r = Rectangle(0, 0, 4, 2);
  TDoubleArray buf;
  for (int Required : {0, 8, 100}) {
    EXPECT_EQ(r->OptimizePoints(Required, buf, true), 8);
    ExpectValues(buf, {0, 4, 4, 6, 6, 10, 10, 12});
    EXPECT_EQ(r->OptimizePoints(Required, buf, false), 5);
    ExpectValues(buf, {0, 4, 6, 10, 12});
  }
  EXPECT_EQ(Continuum("1 1\n")->OptimizePoints(10, buf, true), 0);
  EXPECT_TRUE(buf.empty());
}

TEST(ContinuumSampling, OptimizePointsSpreadsTheRestOverTheArcs) {
  // Straight, a fillet of radius 2 (parameter length pi), straight.
  auto f = Continuum("0 0\n8 0\n10 2 C\n10 9\n");
  TDoubleArray buf;
  ASSERT_EQ(f->OptimizePoints(20, buf, false), 20);
  EXPECT_NEAR(buf[0], 0, 1e-12);
  EXPECT_NEAR(buf[1], 8, 1e-12);
  for (int i = 1; i <= 16; ++i) EXPECT_NEAR(buf[size_t(1 + i)], 8 + i * kPi / 17, 1e-9) << i;
  EXPECT_NEAR(buf[18], 8 + kPi, 1e-9);
  EXPECT_NEAR(buf[19], 15 + kPi, 1e-9);
  // Two arcs of different lengths share the extra points in proportion.
  auto two = Continuum("0 0\n8 0\n10 2 C\n10 9\n12 11 edge C\n");
  ASSERT_EQ(two->OptimizePoints(0, buf, false), 5);  // no extra points
  const int n = two->OptimizePoints(45, buf, false);
  EXPECT_EQ(n, 45);
  for (size_t i = 1; i < buf.size(); ++i) EXPECT_GE(buf[i], buf[i - 1]);
}

TEST(ContinuumSampling, ChordPointAndEqualChordPolygons) {
  // A straight line of length 10: vertices at 0, 3, 6 and 9.
  auto l = Continuum("0 0\n6 8\n");
  TDoubleArray arcs, X, Y;
  ASSERT_TRUE(l->GetInscribedPolygon(3, arcs, X, Y, 0));
  ExpectValues(arcs, {0, 3, 6, 9}, 1e-6);
  ExpectValues(X, {0, 1.8, 3.6, 5.4}, 1e-6);
  // On a circle and on a parametric spline every chord has the asked length.
  auto c = FullCircle(0, 0, 2);
  auto s = Continuum("0 0 S2\n2 1 S2\n4 -1 S2\n6 2 S2\n8 0 S2\n");
  for (TCustomContinuum* k : {c.get(), s.get()}) {
    arcs.clear();
    X.clear();
    Y.clear();
    ASSERT_TRUE(k->GetInscribedPolygon(0.7, arcs, X, Y, 0.2));
    ASSERT_GT(X.size(), 10u);
    EXPECT_NEAR(arcs[0], 0.2, 1e-12);
    for (size_t i = 1; i < X.size(); ++i) {
      EXPECT_NEAR(std::hypot(X[i] - X[i - 1], Y[i] - Y[i - 1]), 0.7, 1e-6) << i;
      EXPECT_GT(arcs[i], arcs[i - 1]);
    }
    EXPECT_LE(arcs.back(), k->GetParamLength());
  }
  // Chords taken in turn from a list.
  auto r = Continuum("0 0\n20 0\n");
  arcs.clear();
  X.clear();
  Y.clear();
  ASSERT_TRUE(r->GetInscribedPolygonArray({1, 2, 3}, arcs, X, Y, 0));
  ExpectValues(X, {0, 1, 3, 6, 7, 9, 12, 13, 15, 18, 19}, 1e-6);
  // With the outward normals of a counter-clockwise circle.
  TDoubleArray NX, NY;
  arcs.clear();
  X.clear();
  Y.clear();
  ASSERT_TRUE(c->GetInscribedPolygonWithNormal(1, arcs, X, Y, NX, NY, 0));
  ASSERT_EQ(NX.size(), X.size());
  for (size_t i = 0; i < X.size(); ++i) {
    EXPECT_NEAR(NX[i], X[i] / 2, 1e-9);
    EXPECT_NEAR(NY[i], Y[i] / 2, 1e-9);
  }
  double a1 = 0, px = 0, py = 0;
  c->GetChordPoint(0, 2, a1, px, py);
  EXPECT_NEAR(a1, 2 * kPi / 3, 1e-6);  // a chord of 2 spans 60 degrees of radius 2
  EXPECT_NEAR(std::hypot(px - 2, py), 2, 1e-6);
}

TEST(ContinuumSampling, PolygonsRefuseChordsThatAreNotPositive) {
  auto l = Continuum("0 0\n10 0\n");
  const double NaN = std::numeric_limits<double>::quiet_NaN();
  for (double Side : {0.0, -1.0, NaN}) {
    TDoubleArray arcs{42}, X{42}, Y{42}, NX, NY;
    EXPECT_FALSE(l->GetInscribedPolygon(Side, arcs, X, Y, 0)) << Side;
    EXPECT_FALSE(l->GetInscribedPolygonWithNormal(Side, arcs, X, Y, NX, NY, 0)) << Side;
    EXPECT_FALSE(l->GetInscribedPolygonEx(Side, X, Y, 0, 1)) << Side;
    EXPECT_FALSE(l->GetInscribedPolygon_(Side, 1, arcs, X, Y, 0)) << Side;
    EXPECT_EQ(arcs, TDoubleArray{42});
    EXPECT_EQ(X, TDoubleArray{42});
  }
  TDoubleArray arcs, X, Y;
  EXPECT_FALSE(l->GetInscribedPolygonArray({}, arcs, X, Y, 0));
  EXPECT_FALSE(l->GetInscribedPolygonArray({1, 0, 2}, arcs, X, Y, 0));
  EXPECT_TRUE(arcs.empty());
}

TEST(ContinuumSampling, StepsUntilAnAbscissaStopsAtTheLimit) {
  auto l = Continuum("0 0\n10 0\n");
  TDoubleArray arcs, X, Y;
  ASSERT_TRUE(l->GetInscribedPolygon_(2, 0.005, arcs, X, Y, 99));
  ExpectValues(X, {1, 3, 5, 7}, 1e-12);  // starts at Side/2; the point beyond 5 stays
  // A path that never reaches the abscissa ends after a bounded number of
  // points, with what it computed.
  auto back = Continuum("0 0\n-10 0\n");
  arcs.clear();
  X.clear();
  Y.clear();
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(back->GetInscribedPolygon_(1, 1, arcs, X, Y, 0));
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
  EXPECT_EQ(X.size(), size_t(MaxSampleCount));
}

TEST(ContinuumSampling, InscribedPolygonBetweenNodesDropsTheLastPoint) {
  auto l = Continuum("0 0\n10 0\n10 10\n");
  TDoubleArray X, Y;
  ASSERT_TRUE(l->GetInscribedPolygonEx(3, X, Y, 0, 1));
  ExpectValues(X, {0, 3, 6}, 1e-6);
  ASSERT_TRUE(l->GetInscribedPolygonEx(4, X, Y, 1, 2));
  ExpectValues(X, {10, 10}, 1e-6);
  ExpectValues(Y, {0, 4}, 1e-6);
}

TEST(ContinuumSampling, PointsAtSteps) {
  auto l = Continuum("0 0\n10 0\n");
  TDoubleArray X{7}, Y{7};
  EXPECT_FALSE(l->GetPoints(10, X, Y));
  EXPECT_FALSE(l->GetPoints(0, X, Y));
  EXPECT_FALSE(l->GetPoints(1e-300, X, Y));
  EXPECT_EQ(X, TDoubleArray{7});
  ASSERT_TRUE(l->GetPoints(3, X, Y));
  ExpectValues(X, {0, 3, 6, 10});
  EXPECT_FALSE(TCustomContinuum().GetPoints(1, X, Y));
}

TEST(ContinuumSampling, CurvePointsForFlatArrays) {
  auto sq = Rectangle(0, 0, 2, 1);
  TDoubleArray buf;
  const int n = sq->OptimizePoints(0, buf, false);
  ASSERT_EQ(n, 5);
  TDoubleArray pts{9, 9, 9};
  int count = 0;
  sq->AddCurve2DToPoints(n, buf.data(), 10, 100, false, pts, count);
  // (x * 10, 0, y * 100) after the three values already there; the closing
  // point repeats the first and is left out.
  EXPECT_EQ(count, 4);
  ExpectValues(pts, {9, 9, 9, 0, 0, 0, 20, 0, 0, 20, 0, 100, 0, 0, 100});
  TDoubleArray flat;
  count = 0;
  sq->AddCurve2DToPoints(n, buf.data(), 1, 1, true, flat, count);
  ExpectValues(flat, {0, 0, 0, 2, 1, 2, 1, 0});  // (y, x) pairs
  // Fewer than three samples add nothing.
  sq->AddCurve2DToPoints(2, buf.data(), 1, 1, true, flat, count);
  EXPECT_EQ(flat.size(), 8u);
  // A running count beyond the room made for this call grows the array
  // instead of writing past its end.
  TDoubleArray grow;
  count = 6;
  const double s[3] = {0, 1, 2.5};
  sq->AddCurve2DToPoints(3, s, 1, 1, true, grow, count);
  EXPECT_EQ(count, 9);
  ASSERT_EQ(grow.size(), 18u);
  EXPECT_EQ(grow[12], 0);
  EXPECT_EQ(grow[13], 0);
  EXPECT_EQ(grow[16], 0.5);
  EXPECT_EQ(grow[17], 2);
}

TEST(ContinuumSampling, FacetAroundASquare) {
  // A square of side 4; chamfer of slant height 1 at 60 degrees.
  auto sq = Rectangle(0, 0, 4, 4);
  const double h = 1, phi = kPi / 3, c = h * std::cos(phi);
  TCustomContinuum Section, Facet, Lid;
  ASSERT_TRUE(sq->BuildFacet(0, h, phi, Section, Facet, Lid));
  // The section: the sampled corners, each once, closed by repetition.
  ASSERT_EQ(Section.Count(), 6);
  EXPECT_EQ(Section.GetItem(1)->X(), 4);
  EXPECT_EQ(Section.Last()->X(), 0);
  EXPECT_FALSE(Section.Closed());
  // The lid: the square offset inward by h cos(phi), closed by repetition.
  ASSERT_EQ(Lid.Count(), 5);
  const double L[4][2] = {{c, c}, {4 - c, c}, {4 - c, 4 - c}, {c, 4 - c}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(Lid.GetItem(i)->X(), L[i][0], 1e-7) << i;
    EXPECT_NEAR(Lid.GetItem(i)->Y(), L[i][1], 1e-7) << i;
  }
  EXPECT_EQ(Lid.Last()->X(), Lid.First()->X());
  // The unfolded strip: a base line of the section's edges, a far edge of
  // the lid's edges, slant sides as long as the chamfer's corner edges, and
  // back to its first point.
  ASSERT_EQ(Facet.Count(), 11);
  auto P = [&](int i) { return std::pair{Facet.GetItem(i)->X(), Facet.GetItem(i)->Y()}; };
  auto Dist = [&](int i, int j) { return std::hypot(P(i).first - P(j).first, P(i).second - P(j).second); };
  const double slant = std::sqrt(2 * c * c + std::pow(h * std::sin(phi), 2));
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(Dist(i, i + 1), 4, 1e-6) << i;
    EXPECT_NEAR(Dist(9 - i, 8 - i), 4 - 2 * c, 1e-6) << i;
    EXPECT_NEAR(Dist(i, 9 - i), slant, 1e-6) << i;
  }
  EXPECT_NEAR(Dist(4, 5), slant, 1e-6);
  EXPECT_EQ(Facet.Last()->X(), Facet.First()->X());
  EXPECT_EQ(Facet.Last()->Y(), Facet.First()->Y());
}

TEST(ContinuumSampling, FacetOfAPointIsRefused) {
  auto dot = Continuum("1 1\n1 1\n");
  TCustomContinuum Section, Facet, Lid;
  Section.Add(new TLine(5.0, 5.0));
  EXPECT_FALSE(dot->BuildFacet(10, 1, 0.5, Section, Facet, Lid));
  EXPECT_EQ(Section.Count(), 1);
  EXPECT_EQ(Facet.Count(), 0);
  TCustomContinuum empty;
  EXPECT_FALSE(empty.BuildFacet(10, 1, 0.5, Section, Facet, Lid));
}

TEST(ContinuumSampling, InscribedPolygonNewClearsItsArrays) {
  auto l = Continuum("0 0\n10 0\n");
  TDoubleArray a{1}, x{1}, y{1}, nx{1}, ny{1};
  l->GetInscribedPolygonNew(1, a, x, y, nx, ny, 0);
  EXPECT_TRUE(a.empty() && x.empty() && y.empty() && nx.empty() && ny.empty());
}

}  // namespace
}  // namespace zq::curves
