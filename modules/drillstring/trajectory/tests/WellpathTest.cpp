// The wellpath's own operations on its survey: stations filled into a gap,
// the trajectory by measured depth and the detailed survey near the stations.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "modules/drillstring/trajectory/Wellpath.h"

namespace zq::modules::drillstring {
namespace {

void Stations(TWellpath& W, std::initializer_list<std::array<double, 3>> List) {
  for (auto& s : List) W.SurveyPoints.NewPoint(s[0], s[1], s[2]);
  W.SurveyPoints.Calculate(0, wctMinCurvature);
}

TEST(Wellpath, IntermediatePointsFillAGapInEvenSteps) {
  struct TCase {
    double Upper;
    bool Result;
    std::vector<double> MDs;
  } Cases[] = {
      {130, true, {100, 110, 120, 130}},
      {114, false, {100, 114}},  // 1.4 rounds to 1: no station fits
      {105, false, {100, 105}},
      {125, true, {100, 112.5, 125}},  // 2.5 rounds to 2 (halves to even)
      {135, true, {100, 108.75, 117.5, 126.25, 135}},  // 3.5 rounds to 4
  };
  for (auto& c : Cases) {
    SCOPED_TRACE(c.Upper);
    TWellpath W;
    Stations(W, {{{100, 0, 0}}, {{c.Upper, 10, 20}}});
    EXPECT_EQ(W.AddIntermediatePoints(1), c.Result);
    ASSERT_EQ(W.SurveyPoints.Count(), int(c.MDs.size()));
    for (int i = 0; i < W.SurveyPoints.Count(); ++i) EXPECT_NEAR(W.SurveyPoints.GetMD(i), c.MDs[size_t(i)], 1e-9);
    if (c.MDs.size() > 2) EXPECT_EQ(W.SurveyPoints.GetInc(1), 0);
  }
  TWellpath W;
  Stations(W, {{{0, 0, 0}}, {{100, 0, 0}}});
  EXPECT_FALSE(W.AddIntermediatePoints(0));
  EXPECT_FALSE(W.AddIntermediatePoints(2));
  W.MDIncrement = 0;
  EXPECT_FALSE(W.AddIntermediatePoints(1));
  EXPECT_EQ(W.SurveyPoints.Count(), 2);
}

// From the vertical to 90 degrees over 100 m: radius R = 200/pi, so at MD
// 100 + s the TVD is 100 + R sin(s/R).
TEST(Wellpath, TVDByMDFollowsTheArcAndStopsAtTheLastStation) {
  TWellpath W;
  Stations(W, {{{0, 0, 0}}, {{100, 0, 0}}, {{200, 90, 0}}});
  const double R = 200 / std::numbers::pi;
  EXPECT_NEAR(W.GetTVDbyMD(50), 50, 1e-9);
  EXPECT_NEAR(W.GetTVDbyMD(150), 100 + R * std::sin(50 / R), 1e-9);
  EXPECT_NEAR(W.GetTVDbyMD(250), 100 + R, 1e-9);
  double TVD = 0, NS = 0, EW = 0, Hor = 0, DL = 0, VSec = 0;
  EXPECT_TRUE(W.GetTVDNE(150, 1, TVD, NS, EW, Hor, DL, VSec, -1));
  EXPECT_NEAR(NS, R * (1 - std::cos(50 / R)), 1e-9);
}

TEST(Wellpath, DetailedSurveyHoldsTheStationsAndAFootEitherSide) {
  TWellpath W;
  Stations(W, {{{0, 0, 0}}, {{100, 0, 0}}, {{200, 0, 0}}});
  W.InitDetailedSurvey(5);
  const double Expected[] = {0, 0.3048, 99.6952, 100, 100.3048, 199.6952, 200};
  ASSERT_EQ(W.DetailedSurvey.Count(), 7);
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(W.DetailedSurvey.GetTVD(i), Expected[i], 1e-6);
    EXPECT_EQ(W.DetailedSurvey.GetMD(i), 0);
  }

  // Stations 0.6 m apart: offsets of 0.2 m; points within 0.1 m are left out.
  TWellpath N;
  Stations(N, {{{0, 0, 0}}, {{0.6, 0, 0}}, {{0.65, 0, 0}}});
  N.InitDetailedSurvey(0);
  const double Near[] = {0, 0.2, 0.4, 0.6};
  ASSERT_EQ(N.DetailedSurvey.Count(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(N.DetailedSurvey.GetTVD(i), Near[i], 1e-6);

  TWellpath One;
  Stations(One, {{{0, 0, 0}}});
  One.DetailedSurvey.NewPoint(1, 1, 1);
  One.InitDetailedSurvey(5);
  EXPECT_EQ(One.DetailedSurvey.Count(), 1);  // fewer than two stations: unchanged
}

}  // namespace
}  // namespace zq::modules::drillstring
