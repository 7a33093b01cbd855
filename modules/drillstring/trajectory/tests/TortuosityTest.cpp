/*
 * Checks the angle offsets that tortuosity intervals add to survey stations, from a single station
 * up to a whole calculated survey. Tables of intervals are loaded by FillIntervals, and the
 * results are compared with sines worked out in the tests themselves. The survey test also builds
 * a second survey whose angles already contain the offsets and requires both to arrive at the same
 * positions. The remaining tests cover validation messages, the texts of the interval types and
 * copying between lists.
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

class Tortuosity : public TrajectoryTest {};

struct TInterval {
  double start, end, amplitude, period;
  TWellpath_TortuosityIntervalType type;
};

// Replaces what the list held. The order of the table becomes the order of the intervals, which
// matters because a spiral overwrites the inclination offset of those before it.
void FillIntervals(TWellpath_Tortuosity& t, const std::vector<TInterval>& list) {
  t.Clear();
  for (const auto& i : list) {
    auto* n = t.NewInterval();
    n->MDStart = i.start;
    n->MDEnd = i.end;
    n->Amplitude = i.amplitude;
    n->Period = i.period;
    n->IntervalType = i.type;
  }
}

TEST_F(Tortuosity, OffsetsOfOneStation) {
  struct TCase {
    const char* what;
    std::vector<TInterval> intervals;
    double md, dInc, dAzi;
  };
  // An inclination or azimuth interval adds amplitude * sin(2 pi (MD - start) / period). At MD
  // 150, with start 100 and period 200, that is the sine of a quarter turn, so an amplitude of 2
  // gives 2. A spiral sets the inclination offset to its full amplitude, already at its start, and
  // the azimuth offset is 90 degrees after half a period. Both interval ends count as inside, and
  // a period of 0 or less contributes nothing.
  const TCase cases[] = {
      {"inclination, quarter period", {{100, 300, 2, 200, titInc}}, 150, 2, 0},
      {"azimuth, quarter period", {{100, 300, 2, 200, titAzi}}, 150, 0, 2},
      {"at the start: sine of 0", {{100, 300, 2, 200, titInc}}, 100, 0, 0},
      {"at the end: still inside", {{100, 300, 2, 150, titAzi}}, 300, 0, 2 * std::sin(2 * Pi * 200 / 150)},
      {"outside", {{100, 300, 2, 200, titInc}}, 300.001, 0, 0},
      {"spiral at its start: full amplitude", {{100, 300, 1.5, 100, titSpiral}}, 100, 1.5, 0},
      {"spiral, half a period", {{0, 300, 1, 100, titSpiral}}, 50, 1, 90},
      {"inclination after a spiral adds",
       {{0, 300, 1, 100, titSpiral}, {0, 300, 2, 200, titInc}},
       50,
       1 + 2 * std::sin(Pi / 2),
       90},
      {"inclination before a spiral is replaced", {{0, 300, 2, 200, titInc}, {0, 300, 1, 100, titSpiral}}, 50, 1, 90},
      {"overlapping intervals add",
       {{0, 300, 2, 200, titAzi}, {0, 100, 1, 200, titAzi}},
       50,
       0,
       2 * std::sin(Pi / 2) + 1},
      {"period 0 adds nothing", {{0, 300, 2, 0, titInc}, {0, 300, 3, 0, titSpiral}}, 50, 0, 0},
      {"negative period adds nothing", {{0, 300, 2, -100, titAzi}}, 50, 0, 0},
  };
  for (const auto& c : cases) {
    TWellpath_Tortuosity t;
    t.Enabled = true;
    FillIntervals(t, c.intervals);
    TSurveyPoint p;
    p.MD = c.md;
    // Stale values on purpose: the call has to set both offsets afresh, or the cases that expect 0
    // would still find 9.
    p.dIncT = p.dAziT = 9;
    p.ApplyTortuosity(&t);
    EXPECT_NEAR(p.dIncT, c.dInc, 1e-12) << c.what;
    EXPECT_NEAR(p.dAziT, c.dAzi, 1e-12) << c.what;
    // Switching off must clear the offsets left by the enabled call, to exactly 0.
    t.Enabled = false;
    p.ApplyTortuosity(&t);
    EXPECT_EQ(p.dIncT, 0) << c.what;
    EXPECT_EQ(p.dAziT, 0) << c.what;
  }
}

// Enabled, the survey is computed with the offset angles; disabled, as
// entered.
TEST_F(Tortuosity, SurveyFollowsTheOffsets) {
  TWellpath w;
  std::vector<TStation> st;
  // 41 stations from MD 0 to 400 with constant angles make a straight line, so the last TVD is 400
  // * cos(30 degrees), about 346.41.
  for (int k = 0; k <= 40; ++k) st.push_back({10.0 * k, 30, 60});
  Fill(w.SurveyPoints, st);
  FillIntervals(w.Tortuosity, {{50, 350, 2, 100, titInc}, {100, 200, 3, 60, titAzi}});
  w.SurveyPoints.Calculate(0, wctMinCurvature);
  const double straightTVD = 400 * std::cos(30 * Deg);
  EXPECT_NEAR(w.SurveyPoints[40]->TVD, straightTVD, 1e-9);

  // Calculate is not called again for this survey, so the setter itself has to bring the positions
  // up to date.
  w.SetTortuosityEnabled(true);
  TSurveyPointList baked;
  for (int k = 0; k <= 40; ++k) {
    const double md = 10.0 * k;
    double dInc = 0, dAzi = 0;
    // At MD 70 this adds 2 * sin(72 degrees), about 1.902, so GetInc has to return about 31.902.
    if (md >= 50 && md <= 350) dInc += 2 * std::sin(2 * Pi * (md - 50) / 100);
    if (md >= 100 && md <= 200) dAzi += 3 * std::sin(2 * Pi * (md - 100) / 60);
    EXPECT_NEAR(w.SurveyPoints.GetInc(k), 30 + dInc, 1e-12) << md;
    EXPECT_NEAR(w.SurveyPoints.GetAzi(k), 60 + dAzi, 1e-12) << md;
    // The offset shows up only through GetInc and GetAzi; the entered angle stays as it was.
    EXPECT_EQ(w.SurveyPoints[k]->Inc, 30);
    TSurveyPoint* p = baked.NewPoint();
    p->MD = md;
    p->Inc = 30 + dInc;
    p->Azi = 60 + dAzi;
  }
  // This list carries the offsets in its entered angles and has no tortuosity of its own, so it
  // serves as the reference for the positions.
  baked.Calculate(0, wctMinCurvature);
  for (int k = 0; k <= 40; ++k) {
    EXPECT_NEAR(w.SurveyPoints[k]->TVD, baked[k]->TVD, 1e-9) << k;
    EXPECT_NEAR(w.SurveyPoints[k]->NS, baked[k]->NS, 1e-9) << k;
    EXPECT_NEAR(w.SurveyPoints[k]->EW, baked[k]->EW, 1e-9) << k;
  }
  // Makes sure the offsets really moved the end of the well, so that the agreement above is not
  // that of two straight lines.
  EXPECT_GT(std::fabs(w.SurveyPoints[40]->TVD - straightTVD), 1e-3);

  w.SetTortuosityEnabled(false);
  EXPECT_EQ(w.SurveyPoints[20]->dIncT, 0);
  EXPECT_NEAR(w.SurveyPoints[40]->TVD, straightTVD, 1e-9);
}

TEST_F(Tortuosity, Validate) {
  TWellpath_Tortuosity t;
  // The second interval starts below its end and has neither amplitude nor period: two errors and
  // one warning. The messages count from 1, so index 1 is reported as "Interval 2".
  FillIntervals(t, {{0, 100, 1, 100, titInc}, {200, 100, 0, 0, titAzi}});
  TStringList warnings, errors;
  EXPECT_TRUE(t.GetInterval(0)->Validate(&warnings, &errors));
  EXPECT_EQ(errors.Count(), 0);
  EXPECT_FALSE(t.GetInterval(1)->Validate(&warnings, &errors));
  ASSERT_EQ(errors.Count(), 2);
  ASSERT_EQ(warnings.Count(), 1);
  EXPECT_EQ(errors[0], "Interval 2: the start depth of the interval lies below its end depth.");
  EXPECT_EQ(errors[1], "Interval 2: the period must be greater than 0.");
  EXPECT_EQ(warnings[0], "Interval 2: the amplitude is not greater than 0.");
  // Without lists the result is the same.
  EXPECT_FALSE(t.GetInterval(1)->Validate(nullptr, nullptr));
  // Emptied first so that the count below holds only what the check of the whole list adds.
  errors.Clear();
  EXPECT_FALSE(t.DescriptionIsCorrect(nullptr, &errors));
  EXPECT_EQ(errors.Count(), 2);
  t.Delete(1);
  EXPECT_TRUE(t.DescriptionIsCorrect(nullptr, nullptr));
}

TEST_F(Tortuosity, TypeTextsAndCopies) {
  TWellpath_TortuosityInterval i;
  // An interval that belongs to no list has index -1.
  EXPECT_EQ(i.Index(), -1);
  EXPECT_EQ(i.Amplitude, 1.0);
  EXPECT_EQ(i.Period, 100);
  EXPECT_EQ(i.IntervalTypeString(), "Inclination");
  EXPECT_EQ(i.IntervalTypeStringForXML(), "Inc");
  i.SetIntervalTypeStringForXML("Azi");
  EXPECT_EQ(i.IntervalType, titAzi);
  EXPECT_EQ(i.IntervalTypeString(), "Azimuth");
  // The match is case-sensitive: an unknown text such as "inc" leaves the type at azimuth.
  i.SetIntervalTypeStringForXML("inc");
  EXPECT_EQ(i.IntervalType, titAzi);
  i.SetIntervalTypeStringForXML("Spiral");
  EXPECT_EQ(i.IntervalTypeString(), "Spiral");
  EXPECT_EQ(i.IntervalTypeStringForXML(), "Spiral");

  TWellpath_Tortuosity a, b;
  a.Enabled = true;
  FillIntervals(a, {{1, 2, 3, 4, titSpiral}, {5, 6, 7, 8, titAzi}});
  b.Assign(a);
  EXPECT_TRUE(b.Enabled);
  ASSERT_EQ(b.Count(), 2);
  // A copied interval has to name the target list as its owner, not the list it was copied from.
  EXPECT_EQ(b.GetInterval(1)->Owner, &b);
  EXPECT_EQ(b.GetInterval(1)->Index(), 1);
  EXPECT_EQ(b.GetInterval(1)->Period, 8);
  EXPECT_EQ(b.GetInterval(0)->IntervalType, titSpiral);
  EXPECT_EQ(b.GetInterval(1)->Length(), 1);
}

}  // namespace
