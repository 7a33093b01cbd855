#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "model/elements/CurveData.h"
#include "modules/drillstring/trajectory/Wellpath.h"
#include "modules/drillstring/trajectory/tests/TrajectoryTestSupport.h"

using namespace zq;
using namespace zq::modules::drillstring;
using namespace zq::modules::drillstring::testing;

namespace {

class SurveyCalculate : public TrajectoryTest {};

const TWellpath_CurveType BothTypes[] = {wctMinCurvature, wctCubicSpline};

const char* Name(TWellpath_CurveType t) { return t == wctMinCurvature ? "minimum curvature" : "constant rates"; }

// The worked example of the minimum-curvature method: 100 ft from
// (15, 20) to (25, 45) degrees. Reference values recomputed from the
// formula: beta = 12.951651 degrees, RF = 1.0042800.
TEST_F(SurveyCalculate, PublishedMinimumCurvatureExample) {
  TSurveyPointList list;
  Fill(list, {{3500 * Ft, 15, 20}, {3600 * Ft, 25, 45}});
  list.Calculate(0, wctMinCurvature);
  const TSurveyPoint* p = list[1];
  const double N = p->NS / Ft, E = p->EW / Ft, TVD = p->TVD / Ft;
  // The page's two decimals.
  EXPECT_NEAR(p->Dogleg, 12.95, 0.005);
  EXPECT_NEAR(N, 27.22, 0.005);
  EXPECT_NEAR(E, 19.45, 0.005);
  EXPECT_NEAR(TVD, 94.01, 0.005);
  // The recomputed figures.
  EXPECT_NEAR(p->Dogleg, 12.951651, 12.951651 * 1e-7);
  EXPECT_NEAR(N, 27.218329, 27.218329 * 1e-7);
  EXPECT_NEAR(E, 19.450774, 19.450774 * 1e-7);
  EXPECT_NEAR(TVD, 94.012343, 94.012343 * 1e-7);
  // Severity is per 100 ft: the same turn over 200 ft has half of it.
  list[1]->MD = 3700 * Ft;
  list.Calculate(1, wctMinCurvature);
  EXPECT_NEAR(list[1]->Dogleg, 12.951651 / 2, 1e-6);
  EXPECT_NEAR(list[1]->TVD / Ft, 2 * 94.012343, 2e-5);
}

// Constant build of 3 degrees per 100 ft from vertical to 90 degrees in a
// vertical plane at azimuth 40, stations every 30 ft: every station lies on
// the circle of radius 18000 / (3 pi) ft.
TEST_F(SurveyCalculate, PlaneBuildArcLiesOnItsCircle) {
  const double R = 18000 / (3 * Pi) * Ft, azi = 40;
  std::vector<TStation> st;
  for (int k = 0; k <= 100; ++k) st.push_back({30 * k * Ft, 0.9 * k, azi});
  for (auto type : BothTypes) {
    TSurveyPointList list;
    Fill(list, st);
    list.Calculate(0, type);
    for (int k = 0; k <= 100; ++k) {
      const double I = 0.9 * k * Deg, tvd = R * std::sin(I), hd = R * (1 - std::cos(I));
      const TSurveyPoint* p = list[k];
      EXPECT_NEAR(p->TVD, tvd, 1e-9 * tvd + 1e-12) << Name(type) << " station " << k;
      EXPECT_NEAR(list.GetHor(k), hd, 1e-9 * hd + 1e-12) << Name(type) << " station " << k;
      EXPECT_NEAR(p->NS, hd * std::cos(azi * Deg), 1e-9 * hd + 1e-12) << Name(type) << " station " << k;
      EXPECT_NEAR(p->EW, hd * std::sin(azi * Deg), 1e-9 * hd + 1e-12) << Name(type) << " station " << k;
      // The section runs along the last azimuth, which the whole arc keeps.
      EXPECT_NEAR(p->VSEC, hd, 1e-9 * hd + 1e-12) << Name(type) << " station " << k;
      if (k > 0) {
        EXPECT_NEAR(p->Dogleg, 3, 1e-9) << Name(type) << " station " << k;
      }
    }
  }
}

// Build 4 and turn 6 degrees per 100 ft from (20, 30) degrees, stations
// every 50 ft.
std::vector<TStation> BuildAndTurnRun() {
  std::vector<TStation> st;
  for (int k = 0; k <= 14; ++k) st.push_back({50 * k * Ft, 20.0 + 2 * k, 30.0 + 3 * k});
  return st;
}

TEST_F(SurveyCalculate, ConstantRatesIntegrateTheDirectionExactly) {
  const auto st = BuildAndTurnRun();
  TSurveyPointList list;
  Fill(list, st);
  list.Calculate(0, wctCubicSpline);
  double n = 0, e = 0, v = 0;
  const double tol = 1e-10;  // m, over 213 m of hole
  for (size_t k = 1; k < st.size(); ++k) {
    const auto d = ConstantRateDisplacement(st[k - 1].Inc * Deg, st[k - 1].Azi * Deg, 2 * Deg, 3 * Deg,
                                            st[k].MD - st[k - 1].MD);
    n += d[0];
    e += d[1];
    v += d[2];
    EXPECT_NEAR(list[int(k)]->NS, n, tol) << k;
    EXPECT_NEAR(list[int(k)]->EW, e, tol) << k;
    EXPECT_NEAR(list[int(k)]->TVD, v, tol) << k;
  }
}

// The model's survey curves follow the same two shapes (axes x = -N, y = E,
// z = -TVD).
TEST_F(SurveyCalculate, AgreesWithTheModelsSurveyCurves) {
  const auto st = BuildAndTurnRun();
  const auto arcs = ModelStations<model::TZQCurveArcIntegration>(st);
  const auto circles = ModelStations<model::TZQCurveMinimalCurvatureMethod>(st);
  ASSERT_EQ(arcs.size(), st.size());
  ASSERT_EQ(circles.size(), st.size());
  const double tol = 1e-9;  // m
  for (auto type : BothTypes) {
    TSurveyPointList list;
    Fill(list, st);
    list.Calculate(0, type);
    const auto& ref = type == wctCubicSpline ? arcs : circles;
    for (size_t k = 0; k < st.size(); ++k) {
      EXPECT_NEAR(-list[int(k)]->NS, ref[k][1], tol) << Name(type) << " station " << k;
      EXPECT_NEAR(list[int(k)]->EW, ref[k][2], tol) << Name(type) << " station " << k;
      EXPECT_NEAR(-list[int(k)]->TVD, ref[k][3], tol) << Name(type) << " station " << k;
    }
  }
}

// Constant inclination 50 with the azimuth turning 2 degrees per 10 m
// from 300 through north (the stored azimuths wrap to 0): a helix,
//   N = rho (sin A - sin A0), E = rho (cos A0 - cos A), TVD = s cos I,
// rho = sin I / (dA/ds). The constant-rate stations lie on it.
TEST_F(SurveyCalculate, ConstantTurnFollowsTheHelix) {
  const double I = 50 * Deg, rate = 0.2 * Deg, A0 = 300 * Deg, rho = std::sin(I) / rate;
  std::vector<TStation> st;
  for (int k = 0; k <= 60; ++k) st.push_back({10.0 * k, 50, std::fmod(300 + 2.0 * k, 360)});
  TSurveyPointList list;
  Fill(list, st);
  list.Calculate(0, wctCubicSpline);
  for (int k = 0; k <= 60; ++k) {
    const double s = 10.0 * k, A = A0 + rate * s;
    EXPECT_NEAR(list[k]->NS, rho * (std::sin(A) - std::sin(A0)), 1e-9 * rho) << k;
    EXPECT_NEAR(list[k]->EW, rho * (std::cos(A0) - std::cos(A)), 1e-9 * rho) << k;
    EXPECT_NEAR(list[k]->TVD, s * std::cos(I), 1e-9 * s) << k;
    if (k > 0) {
      EXPECT_NEAR(list[k]->Dogleg, 2 * std::sin(I) * 30.48 / 10, 1e-9) << k;
    }
  }
  // Between stations the constant-rate query stays on the helix.
  int start = -1;
  for (double s = 0.25; s < 600; s += 3.5) {
    double inc, azi, tvd, ns, ew, hor, dl, vsec;
    ASSERT_TRUE(list.GetSurveyPointByMD(s, start, inc, azi, tvd, ns, ew, hor, dl, vsec, 5));
    const double A = A0 + rate * s;
    EXPECT_NEAR(ns, rho * (std::sin(A) - std::sin(A0)), 1e-9 * rho) << s;
    EXPECT_NEAR(ew, rho * (std::cos(A0) - std::cos(A)), 1e-9 * rho) << s;
    EXPECT_NEAR(tvd, s * std::cos(I), 1e-9 * s) << s;
  }
}

// A well heading due north that turns to 20 degrees turns from north: the
// start azimuth 0 is a direction, not "no azimuth".
TEST_F(SurveyCalculate, ConstantRatesTurnFromDueNorth) {
  TSurveyPointList list;
  Fill(list, {{0, 30, 0}, {100, 30, 20}});
  list.Calculate(0, wctCubicSpline);
  const auto d = ConstantRateDisplacement(30 * Deg, 0, 0, 20 * Deg, 100);
  EXPECT_NEAR(list[1]->NS, d[0], 1e-10);
  EXPECT_NEAR(list[1]->EW, d[1], 1e-10);
  EXPECT_NEAR(list[1]->TVD, d[2], 1e-10);
  // Severity: the mean of sqrt(dI^2 + (dA sin I)^2) per 100 ft.
  EXPECT_NEAR(list[1]->Dogleg, 20 * std::sin(30 * Deg) * 30.48 / 100, 1e-12);
}

// From a vertical station the azimuth means nothing: a start azimuth of 0
// takes the end azimuth, so the segment builds in the end's plane.
TEST_F(SurveyCalculate, ConstantRatesFromVerticalTakeTheEndAzimuth) {
  TSurveyPointList list;
  Fill(list, {{0, 0, 0}, {100, 30, 60}});
  list.Calculate(0, wctCubicSpline);
  const auto d = ConstantRateDisplacement(0, 60 * Deg, 30 * Deg, 0, 100);
  EXPECT_NEAR(list[1]->NS, d[0], 1e-10);
  EXPECT_NEAR(list[1]->EW, d[1], 1e-10);
  EXPECT_NEAR(list[1]->TVD, d[2], 1e-10);
  EXPECT_NEAR(list[1]->Dogleg, 30 * 30.48 / 100, 1e-12);
}

// Two directions equal up to rounding (station 0 is never repaired and
// points the same way as station 1): the dogleg is 0 and nothing becomes
// NaN, here or further down.
TEST_F(SurveyCalculate, ParallelDirectionsGiveNoNaN) {
  TSurveyPointList list;
  Fill(list, {{0, -80.23, 5.5}, {100, 80.23, 185.5}, {200, 82, 187}});
  for (auto type : {wctMinCurvature}) {
    list.Calculate(0, type);
    EXPECT_EQ(list[1]->Dogleg, 0);
    const double I = 80.23 * Deg, A = 185.5 * Deg;
    EXPECT_NEAR(list[1]->NS, 100 * std::sin(I) * std::cos(A), 1e-9);
    EXPECT_NEAR(list[1]->EW, 100 * std::sin(I) * std::sin(A), 1e-9);
    EXPECT_NEAR(list[1]->TVD, 100 * std::cos(I), 1e-9);
    for (int k = 0; k < list.Count(); ++k) {
      const TSurveyPoint* p = list[k];
      EXPECT_TRUE(std::isfinite(p->TVD) && std::isfinite(p->NS) && std::isfinite(p->EW) && std::isfinite(p->VSEC) &&
                  std::isfinite(p->Dogleg))
          << k;
    }
  }
}

// Two stations at one MD: no displacement and no dogleg by either method,
// and the stations below stay finite.
TEST_F(SurveyCalculate, StationsAtOneDepth) {
  for (auto type : BothTypes) {
    TSurveyPointList list;
    Fill(list, {{0, 10, 10}, {50, 20, 30}, {50, 40, 70}, {80, 45, 75}});
    list.Calculate(0, type);
    EXPECT_EQ(list[2]->Dogleg, 0) << Name(type);
    EXPECT_EQ(list[2]->TVD, list[1]->TVD) << Name(type);
    EXPECT_EQ(list[2]->NS, list[1]->NS) << Name(type);
    EXPECT_EQ(list[2]->EW, list[1]->EW) << Name(type);
    EXPECT_TRUE(std::isfinite(list[3]->TVD) && std::isfinite(list[3]->Dogleg)) << Name(type);
  }
}

TEST_F(SurveyCalculate, EdgeCases) {
  struct TCase {
    const char* what;
    std::vector<TStation> st;
    TWellpath_CurveType type;
    int k;                   // station checked
    double tvd, ns, ew, dl;  // expected
  };
  const double R20 = 100 / (20 * Deg);  // radius of a 20-degree turn over 100 m
  const TCase cases[] = {
      {"two vertical stations", {{0, 0, 0}, {100, 0, 0}}, wctMinCurvature, 1, 100, 0, 0, 0},
      {"vertical, constant rates", {{0, 0, 0}, {100, 0, 0}}, wctCubicSpline, 1, 100, 0, 0, 0},
      {"same MD", {{0, 10, 10}, {0, 20, 40}}, wctMinCurvature, 1, 0, 0, 0, 0},
      {"350 to 10, minimum curvature", {{0, 90, 350}, {100, 90, 10}}, wctMinCurvature, 1, 0,
       2 * R20 * std::sin(10 * Deg), 0, 20},
      {"350 to 10, constant rates", {{0, 90, 350}, {100, 90, 10}}, wctCubicSpline, 1, 0,
       2 * R20 * std::sin(10 * Deg), 0, 20},
      {"10 to 350, constant rates", {{0, 90, 10}, {100, 90, 350}}, wctCubicSpline, 1, 0,
       2 * R20 * std::sin(10 * Deg), 0, 20},
  };
  for (const auto& c : cases) {
    TSurveyPointList list;
    Fill(list, c.st);
    list.Calculate(0, c.type);
    const TSurveyPoint* p = list[c.k];
    EXPECT_NEAR(p->TVD, c.tvd, 1e-9) << c.what;
    EXPECT_NEAR(p->NS, c.ns, 1e-9) << c.what;
    EXPECT_NEAR(p->EW, c.ew, 1e-9) << c.what;
    EXPECT_NEAR(p->Dogleg, c.dl * 30.48 / 100, 1e-9) << c.what;
  }
}

TEST_F(SurveyCalculate, OneStationIsTheReference) {
  TSurveyPointList list;
  Fill(list, {{5, 10, 20}});
  TSurveyPoint* p = list[0];
  p->TVD = p->NS = p->EW = p->VSEC = p->Dogleg = 7;
  list.Calculate(0, wctMinCurvature);
  EXPECT_EQ(p->TVD, 0);
  EXPECT_EQ(p->NS, 0);
  EXPECT_EQ(p->EW, 0);
  EXPECT_EQ(p->VSEC, 0);
  EXPECT_EQ(p->Dogleg, 0);
  EXPECT_EQ(p->Inc, 10);
  // Indices outside the list change nothing.
  p->TVD = 7;
  list.Calculate(1, wctMinCurvature);
  list.Calculate(-1, wctMinCurvature);
  EXPECT_EQ(p->TVD, 7);
}

TEST_F(SurveyCalculate, NegativeInclinationsAreTurnedOver) {
  struct TCase {
    double inc, azi, newInc, newAzi;
  } cases[] = {{-10, 30, 10, 210}, {-10, 200, 10, 20}, {10, 200, 10, 200}};
  for (const auto& c : cases) {
    TSurveyPointList list;
    Fill(list, {{0, -5, 40}, {100, c.inc, c.azi}});
    list.Calculate(0, wctMinCurvature);
    EXPECT_EQ(list[1]->Inc, c.newInc) << c.inc << " " << c.azi;
    EXPECT_EQ(list[1]->Azi, c.newAzi) << c.inc << " " << c.azi;
    // The first station is never repaired.
    EXPECT_EQ(list[0]->Inc, -5);
  }
}

TEST_F(SurveyCalculate, VerticalSectionFollowsTheLastAzimuth) {
  TSurveyPointList list;
  // North first, then a bend to the east that ends heading east.
  Fill(list, {{0, 0, 0}, {100, 90, 0}, {200, 90, 90}, {300, 90, 90}});
  list.Calculate(0, wctMinCurvature);
  // Station 1 lies due north, at a right angle to the section.
  EXPECT_NEAR(list[1]->VSEC, 0, 1e-9);
  // The section of a station is its displacement projected on east.
  for (int k = 1; k < 4; ++k) EXPECT_NEAR(list[k]->VSEC, list[k]->EW, 1e-9) << k;
  // Along the last azimuth the section is the whole displacement.
  Fill(list, {{0, 0, 0}, {100, 60, 135}, {200, 60, 135}});
  list.Calculate(0, wctMinCurvature);
  EXPECT_NEAR(list[2]->VSEC, list.GetHor(2), 1e-9);
  EXPECT_GT(list[2]->VSEC, 50);
}

TEST_F(SurveyCalculate, TangentVector) {
  TSurveyPointList list;
  Fill(list, {{0, 30, 60}});
  const auto t = list.CalcTangentVector(0);
  EXPECT_NEAR(t[1], std::sin(30 * Deg) * std::sin(60 * Deg), 1e-15);
  EXPECT_NEAR(t[2], std::sin(30 * Deg) * std::cos(60 * Deg), 1e-15);
  EXPECT_NEAR(t[3], std::cos(30 * Deg), 1e-15);
}

TEST_F(SurveyCalculate, InsertPoint) {
  TWellpath w;
  TSurveyPointList& list = w.SurveyPoints;
  // An empty list gets its first station at MD 0.
  TSurveyPoint* p = list.InsertPoint(0);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(p->MD, 0);
  EXPECT_EQ(list.InsertPoint(2), nullptr);
  EXPECT_EQ(list.InsertPoint(-1), nullptr);
  Fill(list, {{0, 0, 0}, {100, 10, 20}, {200, 20, 30}});
  struct TCase {
    int index;
    double md;
  } cases[] = {{3, 210}, {1, 50}, {0, 0}};
  for (const auto& c : cases) {
    p = list.InsertPoint(c.index);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(list[c.index], p);
    EXPECT_EQ(p->MD, c.md) << c.index;
    EXPECT_EQ(p->Inc, 0);
  }
  Fill(list, {{0, 0, 0}, {100, 10, 20}, {200, 20, 30}});
  list.Calculate(0, wctMinCurvature);
  p = list.InsertPoint(2);
  EXPECT_EQ(p->MD, 150);
  EXPECT_EQ(p->Index(), 2);
  // The list was recomputed from the new station on.
  TSurveyPointList fresh;
  Fill(fresh, {{0, 0, 0}, {100, 10, 20}, {150, 0, 0}, {200, 20, 30}});
  fresh.Calculate(0, wctMinCurvature);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(list[k]->TVD, fresh[k]->TVD) << k;
    EXPECT_EQ(list[k]->NS, fresh[k]->NS) << k;
  }
}

TEST_F(SurveyCalculate, PointInit) {
  TWellpath w;
  w.MDIncrement = 12.5;
  Fill(w.SurveyPoints, {{0, 0, 0}, {100, 10, 20}});
  TSurveyPoint* p = w.SurveyPoints.NewPoint();
  p->Inc = 5;
  p->Init();
  EXPECT_EQ(p->MD, 112.5);
  EXPECT_EQ(p->Inc, 0);
  TSurveyPoint lone;
  lone.MD = 4;
  lone.Init();
  EXPECT_EQ(lone.MD, 0);
  EXPECT_EQ(lone.Index(), -1);
}

TEST_F(SurveyCalculate, MDChecks) {
  TSurveyPointList list;
  Fill(list, {{0, 0, 0}, {10, 0, 0}, {5, 0, 0}, {20, 0, 0}, {15, 0, 0}});
  EXPECT_EQ(list.GetErrorMDIndices(), "35");
  EXPECT_EQ(list.CheckMDMonotonous(), 2);
  EXPECT_TRUE(list.CheckData(0));
  EXPECT_TRUE(list.CheckData(1));
  EXPECT_FALSE(list.CheckData(2));
  // Calculate does not refuse such a survey.
  list.Calculate(0, wctMinCurvature);
  for (int k = 0; k < list.Count(); ++k) EXPECT_TRUE(std::isfinite(list[k]->TVD));
  Fill(list, {{0, 0, 0}, {10, 0, 0}});
  EXPECT_EQ(list.CheckMDMonotonous(), -1);
  EXPECT_EQ(list.GetErrorMDIndices(), "");
}

TEST_F(SurveyCalculate, DescriptionIsCorrect) {
  TStringList warnings, errors;
  TSurveyPointList list;
  Fill(list, {{0, 0, 0}, {100, 10, 20}, {100, 10, 20}});
  EXPECT_FALSE(list.DescriptionIsCorrect(&warnings, &errors));
  ASSERT_EQ(errors.Count(), 1);
  EXPECT_EQ(errors[0], "The measured depth of station 3 must be greater than that of station 2.");
  EXPECT_EQ(warnings.Count(), 0);

  errors.Clear();
  Fill(list, {{0, 0, 0}});
  EXPECT_FALSE(list.DescriptionIsCorrect(&warnings, &errors));
  ASSERT_EQ(errors.Count(), 1);
  EXPECT_EQ(errors[0], "The survey needs at least two stations.");

  // Inclinations outside [0, 180] are warnings; azimuths are brought into
  // [0, 360] except the first.
  errors.Clear();
  Fill(list, {{0, 0, -30}, {100, 190.5, 370}, {200, -2, -30}, {300, 180, 360}});
  EXPECT_TRUE(list.DescriptionIsCorrect(&warnings, &errors));
  EXPECT_EQ(errors.Count(), 0);
  ASSERT_EQ(warnings.Count(), 2);
  EXPECT_EQ(warnings[0], "Station 2 [190.5]: the inclination must lie between 0 and 180 degrees.");
  EXPECT_EQ(warnings[1], "Station 3 [-2]: the inclination must lie between 0 and 180 degrees.");
  EXPECT_EQ(list[0]->Azi, -30);
  EXPECT_EQ(list[1]->Azi, 10);
  EXPECT_EQ(list[2]->Azi, 330);
  EXPECT_EQ(list[3]->Azi, 360);
}

TEST_F(SurveyCalculate, AssignAndNewPoint) {
  TSurveyPointList a, b;
  a.NewPoint(10, -10, 30);
  a.NewPoint(20, 190, 200);
  EXPECT_EQ(a[0]->Inc, 10);
  EXPECT_EQ(a[0]->Azi, 210);
  EXPECT_EQ(a[1]->Inc, 170);
  EXPECT_EQ(a[1]->Azi, 20);
  a[1]->TVD = 3;
  b.Assign(a);
  ASSERT_EQ(b.Count(), 2);
  EXPECT_EQ(b[1]->MD, 20);
  EXPECT_EQ(b[1]->TVD, 3);
  EXPECT_EQ(b[1]->fOwner, &b);
  TSurveyPoint c;
  c.MD = 99;
  c.Assign(*a[1], false);
  EXPECT_EQ(c.MD, 99);
  EXPECT_EQ(c.Inc, 170);
  // A station read one at a time is computed at once.
  TSurveyPointList w;
  w.New_WITSML_Point(0, 0, 0);
  w.New_WITSML_Point(100, 0, 0);
  EXPECT_EQ(w[1]->TVD, 100);
}

}  // namespace
