#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <type_traits>
#include <vector>

#include "base/LocalisedStrings.h"
#include "model/bodies/Body.h"
#include "model/elements/CurveData.h"
#include "model/elements/CurveStations.h"
#include "model/elements/Identifiers.h"
#include "model/object/ZQCustomObject.h"

using namespace zq;
using namespace zq::model;
using numerics::TVector3;

namespace {

constexpr double Pi = std::numbers::pi;
constexpr double Deg = Pi / 180;

struct TStation {
  double s, I, A;  // arc length, inclination and azimuth in degrees
};

// The direction of a survey station: inclination 0 down (-z), azimuth 0
// along -x, azimuth 90 along +y.
TVector3 Dir(double IDeg, double ADeg) {
  const double I = IDeg * Deg, A = ADeg * Deg;
  return TVector3(-std::sin(I) * std::cos(A), std::sin(I) * std::sin(A), -std::cos(I));
}

void ExpectNear(const TVector3& a, const TVector3& b, double tol, const std::string& what) {
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(a[i], b[i], tol) << what << " component " << i;
}

// Simpson's rule for the integral of a vector function over [0, u].
TVector3 Simpson(const std::function<TVector3(double)>& f, double u, int steps = 2000) {
  const double h = u / steps;
  TVector3 sum = f(0).add(f(u));
  for (int k = 1; k < steps; ++k) sum.is_self_add(f(k * h).mul_r(k % 2 ? 4 : 2));
  return sum.mul_r(h / 3);
}

class CurveStations : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
    model.IdentifierList->AddIdentifier("a", 12, true, posLast, "");
    model.IdentifierList->RefreshNumeric();
  }
  template <class T>
  std::unique_ptr<T> Make(const std::vector<TStation>& Stations) {
    auto c = std::make_unique<T>(&model);
    for (const auto& s : Stations) c->AddNumericPoint(TVector3(s.s, s.I, s.A));
    c->InitCurve();
    return c;
  }
  TZQCustomObject model;
};

// Both classes, each test run for each.
template <class F>
void ForBoth(F f) {
  f(std::type_identity<TZQCurveArcIntegration>{}, "interpolated angles");
  f(std::type_identity<TZQCurveMinimalCurvatureMethod>{}, "minimum curvature");
}

TEST_F(CurveStations, EqualAnglesGiveAStraightSegment) {
  ForBoth([&](auto tag, const char* name) {
    using T = typename decltype(tag)::type;
    auto c = Make<T>({{100, 30, 45}, {180, 30, 45}});
    EXPECT_EQ(c->PMinValue(), 0);
    EXPECT_EQ(c->PMaxValue(), 1);
    const TVector3 t = Dir(30, 45);
    for (double P : {0.0, 0.25, 0.5, 1.0}) {
      TVector3 r, dr, ddr;
      c->GetCurvePointsAndDerivs(P, false, false, r, dr, ddr);
      ExpectNear(r, t.mul_r(80 * P), 1e-10, name);
      ExpectNear(dr, t.mul_r(80), 1e-10, name);
      ExpectNear(ddr, TVector3(0.0), 1e-10, name);
      ExpectNear(c->GetCurvePoint(P), r, 0, name);
    }
  });
}

TEST_F(CurveStations, VerticalPathWhateverTheAzimuths) {
  ForBoth([&](auto tag, const char* name) {
    using T = typename decltype(tag)::type;
    auto c = Make<T>({{0, 0, 0}, {30, 0, 90}, {50, 0, 200}, {100, 0, 359}});
    for (double P : {0.0, 0.1, 0.3, 0.45, 0.8, 1.0}) ExpectNear(c->GetCurvePoint(P), TVector3(0, 0, -100 * P), 1e-10, name);
    ExpectNear(c->Stations[3], TVector3(0, 0, -100), 1e-10, name);
  });
}

TEST_F(CurveStations, TheStationAtArcLengthZeroIsTheOrigin) {
  ForBoth([&](auto tag, const char* name) {
    using T = typename decltype(tag)::type;
    auto c = Make<T>({{-10, 20, 30}, {0, 20, 30}, {50, 40, 60}});
    ASSERT_EQ(c->Stations.size(), 3u);
    ExpectNear(c->Stations[1], TVector3(0.0), 1e-12, name);
    ExpectNear(c->Stations[0], Dir(20, 30).mul_r(-10), 1e-10, name);
    // Equal arc lengths of neighbours give equal positions.
    auto d = Make<T>({{0, 20, 30}, {10, 20, 30}, {10, 50, 90}, {20, 50, 90}});
    ExpectNear(d->Stations[2], d->Stations[1], 0, name);
    ExpectNear(d->Stations[1], Dir(20, 30).mul_r(10), 1e-10, name);
  });
}

TEST_F(CurveStations, InterpolatedAnglesIntegrateTheDirectionExactly) {
  const std::vector<TStation> st = {{10, 10, 30}, {90, 50, 120}, {150, 35, 100}};
  auto c = Make<TZQCurveArcIntegration>(st);
  const double S = 140;
  for (size_t k = 0; k + 1 < st.size(); ++k) {
    const TStation &a = st[k], &b = st[k + 1];
    const double L = b.s - a.s;
    auto dir = [&](double v) { return Dir(a.I + (b.I - a.I) * v / L, a.A + (b.A - a.A) * v / L); };
    for (double f : {0.0, 0.3, 0.5, 1.0}) {
      const double u = f * L;
      const double P = (a.s + u - st[0].s) / S;
      const TVector3 expected = c->Stations[k].add(Simpson(dir, u));
      TVector3 r, dr, ddr;
      c->GetCurvePointsAndDerivs(P, true, true, r, dr, ddr);
      ExpectNear(r, expected, 1e-9, "quadrature, segment " + std::to_string(k));
      ExpectNear(dr, dir(u).mul_r(S), 1e-9, "tangent");
      // The curvature jumps at a station; compare inside the segment.
      const double h = 1e-4;
      if (f > 0 && f < 1) ExpectNear(ddr, dir(u + h).sub(dir(u - h)).mul_r(S * S / (2 * h)), 1e-5, "curvature");
    }
  }
  // The first station is the origin (no station lies at arc length 0).
  ExpectNear(c->Stations[0], TVector3(0.0), 0, "origin");
}

TEST_F(CurveStations, AzimuthTurnsTheShorterWay) {
  // 350 to 10 degrees horizontally: a turn of +20 degrees, at every point
  // of the segment and for the derivatives too.
  auto c = Make<TZQCurveArcIntegration>({{0, 90, 350}, {100, 90, 10}});
  auto dir = [](double v) { return Dir(90, 350 + 20 * v / 100); };
  for (double u : {10.0, 50.0, 60.0, 99.0, 100.0}) {
    TVector3 r, dr, ddr;
    c->GetCurvePointsAndDerivs(u / 100, true, true, r, dr, ddr);
    ExpectNear(r, Simpson(dir, u), 1e-9, "position at " + std::to_string(u));
    ExpectNear(dr, dir(u).mul_r(100), 1e-9, "tangent at " + std::to_string(u));
  }
  // The long way round would end far from here: a chord of 2 R sin(10 deg)
  // with R = 100 / (20 deg) against one of 2 R' sin(170 deg).
  const double R = 100 / (20 * Deg);
  EXPECT_NEAR(c->Stations[1].abs(), 2 * R * std::sin(10 * Deg), 1e-9);
  // The same change downwards: 10 to 350 turns through -20 degrees.
  auto d = Make<TZQCurveArcIntegration>({{0, 90, 10}, {100, 90, 350}});
  ExpectNear(d->GetCurvePoint(0.5), Simpson([](double v) { return Dir(90, 10 - 20 * v / 100); }, 50), 1e-9, "back");
}

TEST_F(CurveStations, MinimumCurvatureFollowsACircularArc) {
  const TStation a{0, 20, 40}, b{120, 65, 95};
  auto c = Make<TZQCurveMinimalCurvatureMethod>({a, b});
  const TVector3 t1 = Dir(a.I, a.A), t2 = Dir(b.I, b.A);
  const double beta = std::acos(t1.mul(t2));
  const double L = 120, R = L / beta;
  // The station offset of the minimum-curvature method: L/2 (t1 + t2) RF
  // with the ratio factor RF = 2/beta tan(beta/2).
  const TVector3 end = t1.add(t2).mul_r(L / 2 * 2 / beta * std::tan(beta / 2));
  ExpectNear(c->Stations[1], end, 1e-9, "second station");
  // Every point lies on the circle of radius L/beta through the start whose
  // centre is R away along the normal towards t2.
  const TVector3 n = t2.sub(t1.mul_r(t1.mul(t2))).Normalized();
  const TVector3 centre = n.mul_r(R);
  for (double P : {0.1, 0.37, 0.5, 0.9}) {
    TVector3 r, dr, ddr;
    c->GetCurvePointsAndDerivs(P, true, true, r, dr, ddr);
    EXPECT_NEAR(r.sub(centre).abs(), R, 1e-9) << P;
    EXPECT_NEAR(dr.abs(), L, 1e-9) << "unit speed times S";
    EXPECT_NEAR(ddr.abs(), L * L / R, 1e-7) << "curvature 1/R";
    EXPECT_NEAR(dr.mul(r.sub(centre)), 0, 1e-7) << "tangent to the circle";
  }
  // The direction at the segment's end is the second station's.
  TVector3 r, dr, ddr;
  c->GetCurvePointsAndDerivs(1, true, false, r, dr, ddr);
  ExpectNear(dr.mul_r(1 / L), t2, 1e-12, "end direction");
  ExpectNear(r, end, 1e-9, "end point");
}

TEST_F(CurveStations, ParametersBeyondTheLastStationUseTheLastSegment) {
  ForBoth([&](auto tag, const char* name) {
    using T = typename decltype(tag)::type;
    auto c = Make<T>({{0, 10, 10}, {50, 40, 80}, {100, 40, 80}});
    const TVector3 t = Dir(40, 80);
    ExpectNear(c->GetCurvePoint(1.2), c->Stations[2].add(t.mul_r(20)), 1e-9, name);
    TVector3 r, dr, ddr;
    c->GetCurvePointsAndDerivs(1.2, true, true, r, dr, ddr);
    ExpectNear(dr, t.mul_r(100), 1e-9, name);
  });
}

TEST_F(CurveStations, DegenerateStationListsGiveZeros) {
  ForBoth([&](auto tag, const char* name) {
    using T = typename decltype(tag)::type;
    auto none = Make<T>({});
    TVector3 r(3.0), dr(3.0), ddr(3.0);
    none->GetCurvePointsAndDerivs(0.5, false, false, r, dr, ddr);
    ExpectNear(r, TVector3(0.0), 0, name);
    ExpectNear(dr, TVector3(0.0), 0, name);
    ExpectNear(ddr, TVector3(0.0), 0, name);
    // One station, or all at one arc length: the first station's position.
    std::vector<std::unique_ptr<T>> flat;
    flat.push_back(Make<T>({{5, 30, 30}}));
    flat.push_back(Make<T>({{5, 30, 30}, {5, 60, 60}}));
    for (auto& c : flat) {
      r = dr = ddr = TVector3(3.0);
      c->GetCurvePointsAndDerivs(0.5, true, true, r, dr, ddr);
      ExpectNear(r, TVector3(0.0), 0, name);
      ExpectNear(dr, TVector3(0.0), 0, name);
      TVector3 D(1.0);
      c->GetSegmentDisplacement(0, 0.5, &D, nullptr, nullptr);
      ExpectNear(D, TVector3(0.0), 0, name);
    }
  });
}

TEST_F(CurveStations, SurveyValuesAtAParameter) {
  auto c = Make<TZQCurveArcIntegration>({{100, 10, 20}, {200, 30, 60}, {200.005, 31, 61}, {300, 50, 100}});
  double arc = -1, inc = -1, azi = -1;
  c->GetArcIncAziForP(0.25, arc, inc, azi);
  EXPECT_DOUBLE_EQ(arc, 150);
  EXPECT_DOUBLE_EQ(inc, 20);
  EXPECT_DOUBLE_EQ(azi, 40);
  c->GetArcIncAziForP(0.5, arc, inc, azi);
  EXPECT_EQ(inc, 30) << "a station within 0.01 gives its own values";
  EXPECT_EQ(azi, 60);
  c->GetArcIncAziForP(0.75, arc, inc, azi);
  EXPECT_NEAR(inc, 31 + 19 * (250 - 200.005) / (300 - 200.005), 1e-12);
  // Beyond the last station: the arc only.
  inc = azi = -7;
  c->GetArcIncAziForP(1.5, arc, inc, azi);
  EXPECT_DOUBLE_EQ(arc, 400);
  EXPECT_EQ(inc, -7);
  EXPECT_EQ(azi, -7);
  // Without stations nothing is set.
  auto none = Make<TZQCurveArcIntegration>({});
  arc = inc = azi = -9;
  none->GetArcIncAziForP(0.5, arc, inc, azi);
  EXPECT_EQ(arc, -9);
  EXPECT_EQ(inc, -9);
}

TEST_F(CurveStations, SampledStationsReproduceTheSourceTangent) {
  // A source along one direction: the stations lie on the same line (from
  // the origin) and point along it.
  TZQCurve3DSpline line(&model);
  const TVector3 d = TVector3(2, -1, -2).Normalized();
  for (int i = 0; i < 4; ++i) line.AddNumericPoint(TVector3(1, 1, 1).add(d.mul_r(10.0 * i)));
  line.InitCurve();
  ForBoth([&](auto tag, const char* name) {
    using T = typename decltype(tag)::type;
    T c(&model);
    c.AddNumericPoint({1, 2, 3});
    c.ElAssign(&line, false);
    ASSERT_EQ(c.Points.Count(), 4) << name;
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(c.ArcIncAzi[size_t(i)][0], 10.0 * i, 1e-9) << name;
      ExpectNear(Dir(c.ArcIncAzi[size_t(i)][1], c.ArcIncAzi[size_t(i)][2]), d, 1e-9, name);
      ExpectNear(c.Stations[size_t(i)], d.mul_r(10.0 * i), 1e-8, name);
    }
  });
  // A bent B-spline source: each station's direction is the source's
  // tangent direction at its sample.
  TZQCurve3DPoints bent(&model);
  for (const TVector3& p : {TVector3(0, 0, 0), TVector3(3, 1, -2), TVector3(5, 4, -3), TVector3(4, 8, -6),
                            TVector3(1, 9, -9)})
    bent.AddNumericPoint(p);
  TZQCurveArcIntegration c(&model);
  c.ElAssign(&bent, false);
  ASSERT_EQ(c.Points.Count(), 5);
  double arc = 0;
  TVector3 previous;
  for (int i = 0; i <= 4; ++i) {
    TVector3 r, dr, ddr;
    bent.GetCurvePointsAndDerivs(i / 4.0, true, false, r, dr, ddr);
    if (i > 0) arc += r.sub(previous).abs();
    previous = r;
    EXPECT_NEAR(c.ArcIncAzi[size_t(i)][0], arc, 1e-9);
    ExpectNear(Dir(c.ArcIncAzi[size_t(i)][1], c.ArcIncAzi[size_t(i)][2]), dr.Normalized(), 1e-9,
               "sample " + std::to_string(i));
    EXPECT_GE(c.ArcIncAzi[size_t(i)][2], 0);
    EXPECT_LT(c.ArcIncAzi[size_t(i)][2], 360);
  }
  // A source of one point has no samples: the stations are cleared.
  TZQCurve3DPoints single(&model);
  single.AddNumericPoint({1, 1, 1});
  c.ElAssign(&single, false);
  EXPECT_EQ(c.Points.Count(), 0);
  EXPECT_TRUE(c.Stations.empty());
}

TEST_F(CurveStations, CopiesBetweenStationAndPointData) {
  auto mc = Make<TZQCurveMinimalCurvatureMethod>({{0, 10, 20}, {40, 30, 60}, {90, 30, 60}});
  mc->Points[1]->SetPoint(1, "a*3");  // 36
  mc->SetOrder(3);
  mc->Periodic = true;
  mc->InitCurve();

  // Station curve into plain points: one point per station position.
  for (TZQCurve3DPoints* plain : {static_cast<TZQCurve3DPoints*>(new TZQCurve3DPoints(&model)),
                                  static_cast<TZQCurve3DPoints*>(new TZQCurve3DSpline(&model))}) {
    std::unique_ptr<TZQCurve3DPoints> owner(plain);
    plain->AddNumericPoint({9, 9, 9});
    plain->ElAssign(mc.get(), false);
    ASSERT_EQ(plain->Points.Count(), 3);
    for (int i = 0; i < 3; ++i) ExpectNear(plain->Points[i]->NumericValue, mc->Stations[size_t(i)], 1e-12, "station");
    EXPECT_TRUE(plain->Periodic);
    EXPECT_EQ(plain->Order(), 3);
    EXPECT_NE(plain->PointsCurve, nullptr);
  }

  // Minimum curvature into minimum curvature: the stations' numbers.
  TZQCurveMinimalCurvatureMethod same(&model);
  same.ElAssign(mc.get(), false);
  ASSERT_EQ(same.Points.Count(), 3);
  EXPECT_EQ(same.Points[1]->GetPoint(1), "36");
  EXPECT_EQ(same.Order(), 3);
  ExpectNear(same.Stations[2], mc->Stations[2], 1e-12, "same stations");

  // Any other pair of the family: the point texts.
  TZQCurveArcIntegration ai(&model);
  ai.ElAssign(mc.get(), false);
  ASSERT_EQ(ai.Points.Count(), 3);
  EXPECT_EQ(ai.Points[1]->GetPoint(1), "a*3");
  EXPECT_EQ(ai.Points[1]->Parent(), &ai);
  EXPECT_FALSE(ai.Stations.empty());

  // Another kind changes nothing.
  TZQCurveExpression e(&model);
  ai.ElAssign(&e, false);
  EXPECT_EQ(ai.Points.Count(), 3);
}

TEST_F(CurveStations, RefreshRecomputesTheStations) {
  auto c = Make<TZQCurveArcIntegration>({{0, 0, 0}, {10, 0, 0}});
  c->Points[1]->SetPoint(1, "a");
  c->RefreshNumeric();
  ExpectNear(c->Stations[1], TVector3(0, 0, -12), 1e-12, "after refresh");
  TStringList lines;
  c->Save(lines);
  ASSERT_EQ(lines.Count(), 6);
  EXPECT_EQ(lines[0], "  with curve3darcintegration;");
  EXPECT_EQ(lines[4], "      'a' '0' '0' 'NoName' ");
}

}  // namespace
