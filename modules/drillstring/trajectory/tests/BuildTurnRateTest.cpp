/*
 * Tests how the build-and-turn-rate design and the bottom-point design become survey stations, and
 * how their intervals are inserted, initialised and checked. The design tests follow one path: add
 * intervals, calculate their end angles, generate stations, then calculate the survey where
 * positions are needed. Expected values come from hand arithmetic, circle geometry or a separately
 * computed constant-rate displacement. Rates are degrees per 100 ft, while depths are in metres,
 * so 30.48 and 304.8 recur as 100 and 1000 ft.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "modules/drillstring/trajectory/Wellpath.h"
#include "modules/drillstring/trajectory/tests/TrajectoryTestSupport.h"

using namespace zq;
using namespace zq::modules::drillstring;
using namespace zq::modules::drillstring::testing;

namespace {

class BuildTurnRate : public TrajectoryTest {};

// The end depth is given outright through Init, unlike NewInterval(true), which chooses one
// itself. The list keeps the interval; the returned pointer is for access only.
TWellpath_btrInterval* AddInterval(TWellpath_btrIntervals& l, double end, double build, double turn) {
  auto* i = l.NewInterval(false);
  i->Init(end, build, turn);
  return i;
}

// From the surface, vertical, 1000 ft at 3 degrees per 100 ft: 30 degrees
// at the end, 101 stations 10 ft apart, and after Calculate the last one
// lies on the circle of radius 100 ft / 3 degrees.
TEST_F(BuildTurnRate, DesignFromTheSurface) {
  TWellpath w;
  auto& l = w.btrIntervals;
  EXPECT_EQ(l.MDIncrement, 3.048f);
  AddInterval(l, 304.8, 3, 0);
  l.Calculate(0);
  // 304.8 m is ten times 100 ft, so 3 degrees each time build 0 + 10 * 3 = 30.
  EXPECT_NEAR(l.GetItem(0)->EndPointInc, 30, 1e-12);
  EXPECT_EQ(l.GetItem(0)->EndPointAzi, 0);
  EXPECT_NEAR(l.GetItem(0)->Length(), 304.8, 1e-12);
  w.GenerateTrajectoryByBTRIntervals();
  auto& sp = w.SurveyPoints;
  // 304.8 / 3.048 = 100 steps, plus the station at the start.
  ASSERT_EQ(sp.Count(), 101);
  EXPECT_EQ(sp[0]->MD, 0);
  EXPECT_NEAR(sp[100]->MD, 304.8, 1e-9);
  EXPECT_NEAR(sp[100]->Inc, 30, 1e-9);
  EXPECT_NEAR(sp[50]->MD - sp[49]->MD, 3.048, 1e-9);
  // Not computed until asked.
  EXPECT_EQ(sp[100]->TVD, 0);
  sp.Calculate(0, wctMinCurvature);
  // On a circle, arc length is radius times angle, with the angle in radians. From vertical, the
  // depth gained is R * sin(30) and the sideways shift R * (1 - cos(30)).
  const double R = 30.48 / (3 * Deg);
  EXPECT_NEAR(R, 582.1251, 1e-4);
  EXPECT_NEAR(sp[100]->TVD, R * std::sin(30 * Deg), 1e-6);
  EXPECT_NEAR(sp.GetHor(100), R * (1 - std::cos(30 * Deg)), 1e-6);
  EXPECT_NEAR(sp[100]->TVD, 291.0626, 1e-4);
  EXPECT_NEAR(sp.GetHor(100), 77.9900, 1e-4);
}

TEST_F(BuildTurnRate, ChainOfIntervals) {
  TWellpath_btrIntervals l;
  l.StartInc = 10;
  l.StartAzi = 40;
  AddInterval(l, 10, 0, 0);            // 10 m: 4 steps of 2.5 m
  AddInterval(l, 10 + 91.44, 2, -3);   // 300 ft
  AddInterval(l, 10 + 91.44, 5, 5);    // no length: no stations
  l.Calculate(0);
  EXPECT_EQ(l.GetItem(1)->StartPointInc(), 10);
  // 300 ft change the inclination by 3 * 2 and the azimuth by 3 * -3: 10 + 6 = 16 and 40 - 9 = 31.
  // The third interval has no length, so its rates of 5 change nothing and it ends at the same
  // angles.
  EXPECT_NEAR(l.GetItem(1)->EndPointInc, 16, 1e-12);
  EXPECT_NEAR(l.GetItem(1)->EndPointAzi, 31, 1e-12);
  EXPECT_NEAR(l.GetItem(2)->EndPointInc, 16, 1e-12);
  TSurveyPointList sp;
  l.GenerateSurveyPoints(&sp);
  // 1 + 4 + 30 (91.44 / 3.048 = 30 steps) + 0
  ASSERT_EQ(sp.Count(), 35);
  for (int k = 1; k <= 4; ++k) EXPECT_NEAR(sp[k]->MD, 2.5 * k, 1e-12);
  for (int k = 5; k < 35; ++k) {
    // Feet drilled since the second interval began at MD 10; the rates apply from there, not from
    // the surface.
    const double ft = (sp[k]->MD - 10) / Ft;
    EXPECT_NEAR(sp[k]->Inc, 10 + 2 * ft / 100, 1e-9) << k;
    EXPECT_NEAR(sp[k]->Azi, 40 - 3 * ft / 100, 1e-9) << k;
  }
  // The constant-rate stations lie on the constant-rate path.
  sp.Calculate(0, wctCubicSpline);
  double n = 0, e = 0, v = 0;
  // Adds up the reference displacement of each segment in the order north, east, down, starting at
  // the first station, which is the survey's origin.
  for (int k = 1; k < sp.Count(); ++k) {
    const auto d = ConstantRateDisplacement(sp[k - 1]->Inc * Deg, sp[k - 1]->Azi * Deg,
                                            (sp[k]->Inc - sp[k - 1]->Inc) * Deg, (sp[k]->Azi - sp[k - 1]->Azi) * Deg,
                                            sp[k]->MD - sp[k - 1]->MD);
    n += d[0];
    e += d[1];
    v += d[2];
  }
  EXPECT_NEAR(sp[34]->NS, n, 1e-9);
  EXPECT_NEAR(sp[34]->EW, e, 1e-9);
  EXPECT_NEAR(sp[34]->TVD, v, 1e-9);
}

// A step of 0 or less, or intervals of no length, generate nothing (and
// do not hang).
TEST_F(BuildTurnRate, NothingToDivide) {
  for (float inc : {0.0f, -1.0f}) {
    TWellpath_btrIntervals l;
    l.MDIncrement = inc;
    AddInterval(l, 100, 1, 1);
    l.Calculate(0);
    TSurveyPointList sp;
    l.GenerateSurveyPoints(&sp);
    // From the surface just the start station remains; from the bit there are two, the one at
    // StartMD and the one added at MD 0.
    EXPECT_EQ(sp.Count(), 1) << inc;
    l.SetInputType(itFromBit);
    l.StartMD = 300;
    sp.Clear();
    l.GenerateSurveyPoints(&sp);
    ASSERT_EQ(sp.Count(), 2) << inc;
    EXPECT_EQ(sp[0]->MD, 0);
    EXPECT_EQ(sp[1]->MD, 300);
  }
  TWellpath w;
  w.bpInterval.MDIncrement = 0;
  // Two stations are put in first so that the count of 0 shows that the survey was emptied. A null
  // target means the wellpath's own survey.
  Fill(w.SurveyPoints, {{0, 0, 0}, {10, 1, 1}});
  w.bpInterval.GenerateSurveyPoints(nullptr);
  EXPECT_EQ(w.SurveyPoints.Count(), 0);
}

// From the bit at MD 3000, upwards: the survey ends in increasing MD,
// starting at MD 0, and holds the interval ends of Calculate.
TEST_F(BuildTurnRate, DesignFromTheBit) {
  TWellpath_btrIntervals l;
  l.SetInputType(itFromBit);
  l.StartMD = 3000;
  l.StartInc = 60;
  l.StartAzi = 100;
  // From the bit the list runs upwards, so the end depths must fall from one interval to the next.
  AddInterval(l, 3000 - 304.8, 2, -1);
  AddInterval(l, 3000 - 2 * 304.8, 3, 0);
  AddInterval(l, 2000, 0, 2);
  EXPECT_EQ(l.CheckMDMonotonous(), -1);
  l.Calculate(0);
  // Going up 1000 ft at +2/100 ft lowers the inclination by 20.
  EXPECT_NEAR(l.GetItem(0)->EndPointInc, 40, 1e-9);
  // Rates are defined for increasing MD, so going up reverses their sign: 100 - 10 * (-1) = 110.
  // The next interval likewise gives 40 - 10 * 3 = 10.
  EXPECT_NEAR(l.GetItem(0)->EndPointAzi, 110, 1e-9);
  EXPECT_NEAR(l.GetItem(1)->EndPointInc, 10, 1e-9);
  EXPECT_NEAR(l.GetItem(0)->Length(), 304.8, 1e-9);
  TSurveyPointList sp;
  l.GenerateSurveyPoints(&sp);
  ASSERT_GT(sp.Count(), 3);
  EXPECT_EQ(sp[0]->MD, 0);
  EXPECT_NEAR(sp[sp.Count() - 1]->MD, 3000, 1e-3);
  EXPECT_NEAR(sp[sp.Count() - 1]->Inc, 60, 1e-6);
  for (int k = 1; k < sp.Count(); ++k) EXPECT_GT(sp[k]->MD, sp[k - 1]->MD) << k;
  // The top station repeats the inclination of the station below it, so the inclination is held up
  // to the surface.
  EXPECT_EQ(sp[0]->Inc, sp[1]->Inc);
  for (int i = 0; i < l.Count(); ++i) {
    const TWellpath_btrInterval* it = l.GetItem(i);
    bool found = false;
    // The stations are in increasing MD while the intervals run upwards, so each interval end is
    // looked up by depth instead of by index.
    for (int k = 0; k < sp.Count(); ++k) {
      if (std::fabs(sp[k]->MD - it->EndPointMD) > 1e-6) continue;
      found = true;
      EXPECT_NEAR(sp[k]->Inc, it->EndPointInc, 1e-9) << i;
      EXPECT_NEAR(sp[k]->Azi, it->EndPointAzi, 1e-9) << i;
    }
    EXPECT_TRUE(found) << i;
  }
  EXPECT_EQ(sp.CheckMDMonotonous(), -1);
}

TEST_F(BuildTurnRate, InclinationChecks) {
  TWellpath_btrIntervals l;
  l.StartInc = 150;
  AddInterval(l, 304.8, 2.9, 0);
  // 150 + 10 * 2.9 = 179 still lies within the allowed range.
  EXPECT_TRUE(l.CheckIncValues());
  EXPECT_NEAR(l.GetItem(0)->EndPointInc, 179, 1e-9);
  AddInterval(l, 400, 3, 0);
  // The second interval is 95.2 m long and adds 95.2 / 30.48 * 3, about 9.4 degrees, which leads
  // past 180. The end value is kept as it is, not folded back, so that the check can see it.
  EXPECT_FALSE(l.CheckIncValues());
  EXPECT_GT(l.GetItem(1)->EndPointInc, 180);
  l.Delete(1);
  l.StartInc = -1;
  EXPECT_FALSE(l.CheckIncValues());
  l.StartInc = 0;
  // The end is now 0 - 10 = -10. The rate is changed directly and no Calculate follows, so the
  // check must work out the ends itself.
  l.GetItem(0)->BuildRate = -1;
  EXPECT_FALSE(l.CheckIncValues());
}

TEST_F(BuildTurnRate, IntervalsAndTheirChecks) {
  TWellpath_btrIntervals l;
  // Insertion: appended past the last end, or midway.
  AddInterval(l, 100, 0, 0);
  AddInterval(l, 300, 0, 0);
  AddInterval(l, 500, 0, 0);
  // The order of these calls matters, since each insertion shifts the later indices. Index 3
  // appends at 500 + 304.8, index 1 takes the middle of 100 and 300, and index 0 takes half of the
  // first end, 100 / 2 = 50.
  EXPECT_DOUBLE_EQ(l.InsertInterval(3)->EndPointMD, 804.8);
  EXPECT_EQ(l.InsertInterval(1)->EndPointMD, 200);
  EXPECT_EQ(l.InsertInterval(0)->EndPointMD, 50);
  // The list holds six intervals by now, so 7 lies past the append position.
  EXPECT_EQ(l.InsertInterval(7), nullptr);
  EXPECT_EQ(l.InsertInterval(-1), nullptr);
  TWellpath_btrIntervals empty;
  EXPECT_EQ(empty.InsertInterval(0)->EndPointMD, 0);

  // The field bad is the zero-based index of the first interval out of order, or -1 when the order
  // is right; the messages count from 1, so index 1 appears as interval 2.
  struct TCase {
    TBTRIntervalsInputType type;
    std::vector<double> ends;
    int bad;
    const char* message;
  } cases[] = {
      {itFromSurface, {100, 100}, 1, "The end depth of interval 2 must be greater than that of interval 1."},
      {itFromSurface, {100, 200, 150}, 2, "The end depth of interval 3 must be greater than that of interval 2."},
      {itFromSurface, {100, 200}, -1, ""},
      {itFromBit, {300, 200, 250}, 2, "The end depth of interval 3 must be less than that of interval 2."},
      {itFromBit, {300, 200}, -1, ""},
  };
  for (const auto& c : cases) {
    TWellpath_btrIntervals m;
    // The direction is set before the checks because it decides whether the end depths must rise
    // or fall.
    m.SetInputType(c.type);
    for (double e : c.ends) AddInterval(m, e, 0, 0);
    EXPECT_EQ(m.CheckMDMonotonous(), c.bad);
    TStringList errors;
    EXPECT_EQ(m.DescriptionIsCorrect(nullptr, &errors), c.bad == -1);
    if (c.bad == -1) {
      EXPECT_EQ(errors.Count(), 0);
    } else {
      ASSERT_EQ(errors.Count(), 1);
      EXPECT_EQ(errors[0], c.message);
    }
  }
}

TEST_F(BuildTurnRate, InitInterval) {
  TWellpath_btrIntervals l;
  auto* a = l.NewInterval(true);
  // The first interval ends one MDIncrement below the start and the next one a further step down.
  // The step is a float, hence the wider tolerance.
  EXPECT_NEAR(a->EndPointMD, 3.048, 1e-6);
  auto* b = l.NewInterval(true);
  EXPECT_NEAR(b->EndPointMD, 6.096, 1e-6);
  l.SetInputType(itFromBit);
  l.StartMD = 200;
  l.InitInterval(0);
  // 200 - 304.8 would lie above the surface, so the end stops at 0.
  EXPECT_EQ(a->EndPointMD, 0);
  l.StartMD = 1000;
  l.InitInterval(0);
  l.InitInterval(1);
  // From the bit the first interval spans 304.8 m, 1000 - 304.8 = 695.2, and the following one a
  // single MDIncrement.
  EXPECT_NEAR(a->EndPointMD, 695.2, 1e-4);
  EXPECT_NEAR(b->EndPointMD, 695.2 - 3.048, 1e-4);
  l.SetInputType(itFromSurface);
  EXPECT_EQ(l.StartMD, 0);
}

// With arguments the end values are normalised; from the bit the first
// interval (and a negative index) starts at the list's StartMD.
TEST_F(BuildTurnRate, CalculateWithArguments) {
  TWellpath_btrIntervals l;
  l.SetInputType(itFromBit);
  l.StartMD = 3000;
  auto* i = AddInterval(l, 3000 - 304.8, 3, 0);
  for (int index : {0, -1}) {
    // 999 must have no effect here: with either index the length is measured from StartMD, 3000,
    // and is 304.8 m.
    i->Calculate(999, 10, 20, index);
    EXPECT_NEAR(i->EndPointInc, 20, 1e-9) << index;  // 10 - 30, turned over
    EXPECT_NEAR(i->EndPointAzi, 200, 1e-9) << index;
  }
  // Index 1 uses the MD passed in. The remaining 152.4 m are 500 ft, so 10 - 5 * 3 = -5, which is
  // turned over to 5 with the azimuth 20 + 180 = 200.
  i->Calculate(3000 - 152.4, 10, 20, 1);
  EXPECT_NEAR(i->EndPointInc, 5, 1e-9);
  EXPECT_NEAR(i->EndPointAzi, 200, 1e-9);
  l.SetInputType(itFromSurface);
  // From the surface index 0 also uses the MD passed in, and the rate counts downwards: 304.8 m
  // give 10 + 30 = 40.
  i->Calculate(3000 - 304.8 - 304.8, 10, 20, 0);
  EXPECT_NEAR(i->EndPointInc, 40, 1e-9);
}

TEST_F(BuildTurnRate, BottomPoint) {
  TWellpath w;
  w.bpInterval.GenerateSurveyPoints(nullptr);
  auto& sp = w.SurveyPoints;
  // The defaults describe a vertical section of 91.44 m ending at MD 304.8. Ten stations leave
  // nine steps of 91.44 / 9 = 10.16 m.
  ASSERT_EQ(sp.Count(), 10);
  for (int k = 0; k < 10; ++k) {
    EXPECT_NEAR(sp[k]->MD, 213.36 + 10.16 * k, 1e-9) << k;
    EXPECT_EQ(sp[k]->Inc, 0);
  }
  EXPECT_NEAR(sp[9]->TVD, 91.44, 1e-9);

  // Build and turn over 300 ft above the point (20, 50): the section is a
  // constant-rate run ending exactly at the point.
  w.GenerateByEndPoint(1000, 20, 50, 2, 4, 91.44, 9.144);
  ASSERT_EQ(sp.Count(), 10);
  EXPECT_NEAR(sp[0]->MD, 1000 - 91.44, 1e-9);
  // The start is found backwards from the end point: 300 ft take off 3 * 2 and 3 * 4 degrees, so
  // 20 - 6 = 14 and 50 - 12 = 38.
  EXPECT_NEAR(sp[0]->Inc, 14, 1e-9);
  EXPECT_NEAR(sp[0]->Azi, 38, 1e-9);
  EXPECT_NEAR(sp[9]->MD, 1000, 1e-9);
  EXPECT_NEAR(sp[9]->Inc, 20, 1e-9);
  EXPECT_NEAR(sp[9]->Azi, 50, 1e-9);
  for (int k = 1; k < 10; ++k) EXPECT_NEAR(sp[k]->Inc - sp[k - 1]->Inc, 6.0 / 9, 1e-9) << k;
  // Computed, the first station is the reference.
  EXPECT_EQ(sp[0]->TVD, 0);
  // A loose lower bound: at no more than 20 degrees, 91.44 m of hole gain at least 91.44 *
  // cos(20), about 85.9 m.
  EXPECT_GT(sp[9]->TVD, 80);

  // Shorter than one step: nothing, but the survey is cleared.
  w.bpInterval.Length = 5;
  w.bpInterval.GenerateSurveyPoints(nullptr);
  EXPECT_EQ(sp.Count(), 0);
}

}  // namespace
