#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "modules/drillstring/trajectory/Wellpath.h"
#include "modules/drillstring/trajectory/tests/TrajectoryTestSupport.h"

using namespace zq;
using namespace zq::modules::drillstring;
using namespace zq::modules::drillstring::testing;

namespace {

struct TAnswer {
  int start = -1;
  double inc = 123, azi = 123, tvd = 123, ns = 123, ew = 123, hor = 123, dl = 123, vsec = 123;
  bool result = false;
};

TAnswer Query(const TSurveyPointList& list, double md, int type, int start = -1) {
  TAnswer a;
  a.start = start;
  a.result = list.GetSurveyPointByMD(md, a.start, a.inc, a.azi, a.tvd, a.ns, a.ew, a.hor, a.dl, a.vsec, type);
  return a;
}

// A survey that builds, turns through north and back, and levels out.
const std::vector<TStation> Survey3D = {{0, 0, 0},      {100, 5, 40},    {250, 20, 60},  {400, 35, 350},
                                        {500, 50, 10},  {650, 70, 120},  {800, 90, 100}, {900, 88, 95}};

class SurveyInterpolation : public TrajectoryTest {
 protected:
  void SetUp() override {
    TrajectoryTest::SetUp();
    Fill(list, Survey3D);
    list.Calculate(0, wctMinCurvature);
  }
  TSurveyPointList list;
};

TEST_F(SurveyInterpolation, OutsideTheSurvey) {
  TSurveyPointList empty;
  auto a = Query(empty, 10, -1, 5);
  EXPECT_FALSE(a.result);
  EXPECT_EQ(a.start, -1);
  EXPECT_EQ(a.tvd, 0);
  EXPECT_EQ(a.hor, 0);

  for (double md : {0.0, -5.0}) {
    a = Query(list, md, -1, 4);
    EXPECT_FALSE(a.result) << md;
    EXPECT_EQ(a.start, 0) << md;
    EXPECT_EQ(a.inc, 0);
    EXPECT_EQ(a.tvd, 0);
    EXPECT_EQ(a.ns, 0);
    EXPECT_EQ(a.vsec, 0);
    EXPECT_EQ(a.hor, 0);
  }
  const TSurveyPoint* last = list[list.Count() - 1];
  for (double md : {900.0, 1000.0}) {
    a = Query(list, md, -1);
    EXPECT_FALSE(a.result) << md;
    EXPECT_EQ(a.start, list.Count() - 1);
    EXPECT_EQ(a.inc, last->Inc);
    EXPECT_EQ(a.azi, last->Azi);
    EXPECT_EQ(a.tvd, last->TVD);
    EXPECT_EQ(a.ns, last->NS);
    EXPECT_EQ(a.ew, last->EW);
    EXPECT_EQ(a.dl, last->Dogleg);
    EXPECT_EQ(a.vsec, last->VSEC);
    EXPECT_EQ(a.hor, list.GetHor(list.Count() - 1));
  }
  TSurveyPointList one;
  Fill(one, {{10, 4, 5}});
  a = Query(one, 50, -1);
  EXPECT_FALSE(a.result);
  EXPECT_EQ(a.start, 0);
  EXPECT_EQ(a.inc, 4);
}

TEST_F(SurveyInterpolation, BetweenStationsGivesTheLowerStation) {
  const auto a = Query(list, 300, -1);
  EXPECT_TRUE(a.result);
  EXPECT_EQ(a.start, 2);
  EXPECT_EQ(a.inc, 20 + (35 - 20) * (50.0 / 150));
  EXPECT_NEAR(a.hor, std::hypot(a.ns, a.ew), 1e-12);
}

// Every approximation type at the MD of a station meets Calculate there
// for the arc; type 6 does at every station.
TEST_F(SurveyInterpolation, ArcReproducesTheStations) {
  for (int k = 1; k < list.Count() - 1; ++k) {
    const auto a = Query(list, list.GetMD(k), 6, -1);
    ASSERT_TRUE(a.result) << k;
    EXPECT_EQ(a.start, k - 1);
    EXPECT_NEAR(a.tvd, list.GetTVD(k), 1e-9) << k;
    EXPECT_NEAR(a.ns, list.GetNS(k), 1e-9) << k;
    EXPECT_NEAR(a.ew, list.GetEW(k), 1e-9) << k;
    EXPECT_NEAR(a.vsec, list.GetVSEC(k), 1e-9) << k;
    EXPECT_NEAR(a.dl, list.GetDogleg(k), 1e-9) << k;
    const auto b = Query(list, list.GetMD(k), -1, -1);
    EXPECT_EQ(a.tvd, b.tvd);
  }
}

// Constant build of 3 degrees per 100 ft at azimuth 40, stations every
// 30 ft: types 5 and 6 put every depth on the circle, type 2 on the
// tangent at the lower station.
TEST_F(SurveyInterpolation, PlaneArc) {
  const double R = 18000 / (Pi * 3) * Ft, azi = 40 * Deg;
  std::vector<TStation> st;
  for (int k = 0; k <= 100; ++k) st.push_back({30 * k * Ft, 0.9 * k, 40});
  TSurveyPointList arc;
  Fill(arc, st);
  arc.Calculate(0, wctMinCurvature);
  int start5 = -1, start6 = -1;
  for (double md = 0.7; md < arc.MaximalMD(); md += 1.3) {
    const double I = md / R, tvd = R * std::sin(I), hd = R * (1 - std::cos(I));
    for (int type : {5, 6}) {
      int& start = type == 5 ? start5 : start6;
      const auto a = Query(arc, md, type, start);
      start = a.start;
      ASSERT_TRUE(a.result) << md;
      EXPECT_NEAR(a.tvd, tvd, 1e-9 * tvd) << type << " at " << md;
      EXPECT_NEAR(a.hor, hd, 1e-9 * hd) << type << " at " << md;
      EXPECT_NEAR(a.ns, hd * std::cos(azi), 1e-9 * hd) << type << " at " << md;
      // (arccos near 1 loses digits on short partial lengths)
      EXPECT_NEAR(a.dl, 3, 1e-6) << type << " at " << md;
    }
    const auto t = Query(arc, md, 2, -1);
    const int k = t.start;
    const double Ik = 0.9 * k * Deg, s = md - arc.GetMD(k);
    EXPECT_NEAR(t.tvd, R * std::sin(Ik) + s * std::cos(Ik), 1e-9 * R) << md;
    EXPECT_NEAR(t.hor, R * (1 - std::cos(Ik)) + s * std::sin(Ik), 1e-9 * R) << md;
    EXPECT_EQ(t.dl, 0);
  }
}

// Type 1 scales the whole interval's displacement: it runs along the
// chord between the stations.
TEST_F(SurveyInterpolation, TypeOneRunsAlongTheChord) {
  int start = -1;
  for (double md = 2; md < 900; md += 13) {
    const auto a = Query(list, md, 1, start);
    start = a.start;
    const int k = a.start;
    const double f = (md - list.GetMD(k)) / (list.GetMD(k + 1) - list.GetMD(k));
    EXPECT_NEAR(a.tvd, list.GetTVD(k) + f * (list.GetTVD(k + 1) - list.GetTVD(k)), 1e-9) << md;
    EXPECT_NEAR(a.ns, list.GetNS(k) + f * (list.GetNS(k + 1) - list.GetNS(k)), 1e-9) << md;
    EXPECT_NEAR(a.ew, list.GetEW(k) + f * (list.GetEW(k + 1) - list.GetEW(k)), 1e-9) << md;
    EXPECT_NEAR(a.dl * (md - list.GetMD(k)), list.GetDogleg(k + 1) * (list.GetMD(k + 1) - list.GetMD(k)), 1e-9)
        << md;
  }
}

// Types 3 and 4 bend along the circular arc from the lower station to the
// interpolated direction: the point lies on the chord of length
// 2 (s / beta) sin(beta / 2) along the bisector of the two directions. Type
// 3 interpolates the azimuths as stored, type 4 across north.
TEST_F(SurveyInterpolation, ArcToTheInterpolatedDirection) {
  TSurveyPointList h;
  Fill(h, {{0, 90, 350}, {100, 90, 10}, {200, 90, 10}});
  h.Calculate(0, wctMinCurvature);
  struct TCase {
    int type;
    double endAzi;  // interpolated direction at the midpoint, degrees
  } cases[] = {{3, 180}, {4, 0}, {7, 0}};
  for (const auto& c : cases) {
    const auto a = Query(h, 50, c.type);
    const double n1 = std::cos(350 * Deg) + std::cos(c.endAzi * Deg);
    const double e1 = std::sin(350 * Deg) + std::sin(c.endAzi * Deg);
    const double beta = std::fabs(350 - (c.endAzi == 0 ? 360 : c.endAzi)) * Deg;
    const double chord = 2 * (50 / beta) * std::sin(beta / 2), norm = std::hypot(n1, e1);
    EXPECT_NEAR(a.ns, chord * n1 / norm, 1e-9) << c.type;
    EXPECT_NEAR(a.ew, chord * e1 / norm, 1e-9) << c.type;
    EXPECT_NEAR(a.tvd, 0, 1e-9) << c.type;
    EXPECT_NEAR(a.dl, beta / Deg * 30.48 / 50, 1e-9) << c.type;
  }
  // Where no azimuth pair lies more than 180 apart, types 3 and 4 agree.
  for (double md = 3; md < 250; md += 7) {
    const auto a = Query(list, md, 3), b = Query(list, md, 4);
    EXPECT_NEAR(a.tvd, b.tvd, 1e-12) << md;
    EXPECT_NEAR(a.ns, b.ns, 1e-12) << md;
    EXPECT_NEAR(a.ew, b.ew, 1e-12) << md;
  }
}

TEST_F(SurveyInterpolation, TypesFourAndSevenAgree) {
  for (double md = 3; md < 900; md += 17) {
    const auto a = Query(list, md, 4), b = Query(list, md, 7);
    EXPECT_EQ(a.tvd, b.tvd);
    EXPECT_EQ(a.ns, b.ns);
    EXPECT_EQ(a.ew, b.ew);
    EXPECT_EQ(a.dl, b.dl);
    EXPECT_EQ(a.vsec, b.vsec);
  }
}

TEST_F(SurveyInterpolation, TangentAlongAHorizontalStation) {
  TSurveyPointList h;
  Fill(h, {{0, 90, 90}, {100, 90, 90}, {200, 80, 80}});
  h.Calculate(0, wctMinCurvature);
  const auto a = Query(h, 150, 2);
  EXPECT_NEAR(a.ew - h.GetEW(1), 50, 1e-12);
  EXPECT_NEAR(a.ns - h.GetNS(1), 0, 1e-12);
  EXPECT_NEAR(a.tvd - h.GetTVD(1), 0, 1e-12);
  EXPECT_EQ(a.dl, 0);
}

// Across north the azimuth is interpolated plainly while the position
// follows the short turn.
TEST_F(SurveyInterpolation, AcrossNorth) {
  TSurveyPointList h;
  Fill(h, {{0, 90, 350}, {100, 90, 10}, {200, 90, 10}});
  h.Calculate(0, wctMinCurvature);
  const double R = 100 / (20 * Deg), chord = 2 * R * std::sin(5 * Deg);
  for (int type : {1, 3, 4, 5, 6}) {
    const auto a = Query(h, 50, type);
    EXPECT_EQ(a.azi, 180) << type;
    if (type == 1 || type == 3) continue;  // these shapes end in other directions
    EXPECT_NEAR(a.ns, chord * std::cos(5 * Deg), 1e-9) << type;
    EXPECT_NEAR(a.ew, -chord * std::sin(5 * Deg), 1e-9) << type;
    EXPECT_NEAR(a.tvd, 0, 1e-9) << type;
  }
}

// A start index on the upper station of the interval that holds the
// depth finds that interval.
TEST_F(SurveyInterpolation, StartIndexAtTheUpperStation) {
  for (double md : {175.0, 250.0, 100.0}) {
    const auto fresh = Query(list, md, -1, -1);
    const auto carried = Query(list, md, -1, 2);
    ASSERT_TRUE(carried.result) << md;
    EXPECT_EQ(carried.start, fresh.start) << md;
    EXPECT_EQ(carried.tvd, fresh.tvd) << md;
    EXPECT_EQ(carried.ew, fresh.ew) << md;
  }
  EXPECT_EQ(list.GetNextPointIndexByMDAndStartIndex(175, 2), 2);
  EXPECT_EQ(list.GetNextPointIndexByMDAndStartIndex(100, 2), 1);
  // Below the interval: walking down; above it: scanning up.
  EXPECT_EQ(list.GetNextPointIndexByMDAndStartIndex(50, 3), 1);
  EXPECT_EQ(list.GetNextPointIndexByMDAndStartIndex(450, 2), 4);
  EXPECT_EQ(list.GetNextPointIndexByMDAndStartIndex(950, 2), -1);
}

TEST_F(SurveyInterpolation, MarchingWithTheStartIndexEqualsRestarting) {
  int start = -1;
  for (double md = 0.5; md < 900; md += 1) {
    const auto a = Query(list, md, -1, start);
    const auto b = Query(list, md, -1, -1);
    start = a.start;
    EXPECT_EQ(a.start, b.start) << md;
    EXPECT_EQ(a.tvd, b.tvd) << md;
    EXPECT_EQ(a.ns, b.ns) << md;
  }
}

TEST_F(SurveyInterpolation, UnknownTypesLeaveTheOutputs) {
  for (int type : {0, 8, -2}) {
    const auto a = Query(list, 300, type, 1);
    EXPECT_FALSE(a.result);
    EXPECT_EQ(a.start, 1);
    EXPECT_EQ(a.tvd, 123);
    EXPECT_EQ(a.hor, 123);
    EXPECT_EQ(a.inc, 123);
  }
}

// Heading due north, the constant-rate shape turns from north.
TEST_F(SurveyInterpolation, ConstantRatesFromDueNorth) {
  TSurveyPointList h;
  Fill(h, {{0, 30, 0}, {100, 30, 20}, {200, 30, 20}});
  h.Calculate(0, wctCubicSpline);
  const auto a = Query(h, 50, 5);
  const auto d = ConstantRateDisplacement(30 * Deg, 0, 0, 10 * Deg, 50);
  EXPECT_NEAR(a.ns, d[0], 1e-10);
  EXPECT_NEAR(a.ew, d[1], 1e-10);
  EXPECT_NEAR(a.tvd, d[2], 1e-10);
  // At the upper station it meets Calculate's constant-rate station.
  const auto b = Query(h, 100, 5);
  EXPECT_NEAR(b.ns, h.GetNS(1), 1e-10);
  EXPECT_NEAR(b.ew, h.GetEW(1), 1e-10);
  EXPECT_NEAR(b.dl, h.GetDogleg(1), 1e-10);
}

// Parallel directions up to rounding: every shape stays finite.
TEST_F(SurveyInterpolation, ParallelDirectionsGiveNoNaN) {
  TSurveyPointList h;
  Fill(h, {{0, -80.23, 5.5}, {100, 80.23, 185.5}, {200, 82, 187}});
  h.Calculate(0, wctMinCurvature);
  for (int type : {1, 3, 4, 6, 7}) {
    for (double md : {37.0, 100.0}) {
      const auto a = Query(h, md, type);
      ASSERT_TRUE(a.result);
      EXPECT_TRUE(std::isfinite(a.tvd) && std::isfinite(a.ns) && std::isfinite(a.ew) && std::isfinite(a.dl) &&
                  std::isfinite(a.vsec))
          << type << " at " << md;
    }
    EXPECT_NEAR(Query(h, 100, type).dl, 0, 1e-5) << type;
  }
}

TEST_F(SurveyInterpolation, IncAziByMD) {
  double inc = 9, azi = 9;
  list.GetIncAziByMD(0, inc, azi);
  EXPECT_EQ(inc, 0);
  EXPECT_EQ(azi, 0);
  list.GetIncAziByMD(175, inc, azi);
  EXPECT_EQ(inc, 12.5);
  EXPECT_EQ(azi, 50);
  list.GetIncAziByMD(450, inc, azi);
  EXPECT_EQ(azi, 180);  // plain interpolation between 350 and 10
  list.GetIncAziByMD(950, inc, azi);
  EXPECT_EQ(inc, 0);
  EXPECT_EQ(list.GetNextPointIndexByMD(0), -1);
  EXPECT_EQ(list.GetNextPointIndexByMD(100), 1);
  EXPECT_EQ(list.GetNextPointIndexByMD(100.5), 2);
  EXPECT_EQ(list.GetNextPointIndexByMD(900), 7);
}

}  // namespace
