// The page operations of the irregularity generator: formula, points and
// bump profiles, left and right rails from the semi-sum and semi-difference
// spectra, and the four railway irregularities.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "base/tests/BaseTestSupport.h"
#include "expr/Interpreter.h"
#include "modules/irregularities/TrackGenerator.h"

using namespace zq;
using namespace zq::modules::irregularities;

namespace {

constexpr double Pi = 3.14159265358979323846;

// Replaces the source of phase seeds with a fixed list for as long as the object lives, which
// makes random syntheses repeatable. The source keeps a pointer to this object, so it must not be
// copied or moved while in use. Two objects must not overlap either: the destructor clears the
// source and does not bring back an earlier one.
class TSeeds {
 public:
  explicit TSeeds(std::vector<uint32_t> Seeds) : fSeeds(std::move(Seeds)) {
    // Starts over when the list is used up: with 7, 8 and 9 the fourth call gives 7 again. The
    // list must not be empty, as the remainder is taken by its size.
    PhaseSeedSource = [this] { return fSeeds[fNext++ % fSeeds.size()]; };
  }
  ~TSeeds() { PhaseSeedSource = nullptr; }

 private:
  std::vector<uint32_t> fSeeds;
  size_t fNext = 0;
};

// Loads the message texts that the error checks compare with, and leaves no seed source behind for
// the next test.
class TrackGeneratorTest : public zq::testing::BaseTest {
 protected:
  void SetUp() override {
    BaseTest::SetUp();
    LoadShippedStrings();
  }
  void TearDown() override {
    PhaseSeedSource = nullptr;
    BaseTest::TearDown();
  }
};

// Makes C a constant density between 0.05 and 6.0. It takes two nodes, since a spectrum of one
// node is turned down by the synthesis. The result is C itself, not a copy.
curves::TCustomContinuum& Flat(curves::TCustomContinuum& C, double Level) {
  C.Clear();
  C.Add(new curves::TLine(0.05, Level));
  C.Add(new curves::TLine(6.0, Level));
  return C;
}

}  // namespace

TEST_F(TrackGeneratorTest, CreatedPages) {
  TTrackGenerator g(vtiCar);
  for (int i = 0; i < TrackPageCount; ++i) {
    EXPECT_EQ(g.Pages[i].Start, i == tpBump ? 20 : 0);
    EXPECT_EQ(g.Pages[i].Finish, i == tpBump ? 40 : 500);
    EXPECT_EQ(g.Pages[i].ParentForm, &g);
    EXPECT_EQ(g.Pages[i].VehicleType(), vtiCar);
  }
  EXPECT_EQ(g.ProfileLength, 500);
  EXPECT_TRUE(g.ResultProfile.empty());
}

TEST_F(TrackGeneratorTest, FormulaProfiles) {
  TTrackGenerator g;
  ASSERT_TRUE(g.ComputeFromFormula(tpFormula, "1"));
  // 500 m in steps of 0.1 m without the end point: the last sample lies at 499.9 m. The spectrum
  // syntheses below include the end and give 5001.
  ASSERT_EQ(g.Pages[0].Track.size(), 5000u);
  // Formula values are millimetres and the track is in metres, so 1 becomes 0.001. ASSERT stops at
  // the first wrong sample instead of reporting thousands.
  for (float v : g.Pages[0].Track) ASSERT_EQ(v, 0.001f);
  EXPECT_TRUE(g.AddEnabled);
  EXPECT_EQ(g.CurrentPage, tpFormula);

  // The example formulas with their intervals; x is local (0 at the first
  // sample) and the values are millimetres.
  const struct {
    int Item;
    double Start, Finish;
    // The interval's length over the 0.1 m step, without the end point: 10 to 20 m gives 100
    // samples.
    size_t Count;
    double (*Value)(double x);
  } examples[] = {
      {0, 0, 500, 5000, [](double x) { return std::fabs(std::sin(2 * Pi * x / 12.5)); }},
      {1, 0, 500, 5000, [](double x) { return std::fabs(std::sin(2 * Pi * x / 25)); }},
      {2, 10, 20, 100, [](double x) { return 0.5 * (1 - std::cos(2 * Pi * x / 10)); }},
  };
  for (const auto& e : examples) {
    SCOPED_TRACE(StandardFormulas[e.Item].Caption);
    // One call sets the page's interval, computes the track and returns the formula's text.
    EXPECT_EQ(g.ApplyStandardFormula(e.Item), StandardFormulas[e.Item].Formula);
    const TTrackRealization& r = g.Pages[tpFormula];
    EXPECT_EQ(r.Start, e.Start);
    EXPECT_EQ(r.Finish, e.Finish);
    ASSERT_EQ(r.Track.size(), e.Count);
    // For the third example sample 31 lies at 13.1 m, but its x is 3.1, counted from the start of
    // the page.
    for (size_t i : {size_t(0), size_t(7), size_t(31), e.Count - 1})
      EXPECT_NEAR(r.Track[i], e.Value(double(i) * 0.1) / 1000, 1e-9);
  }
  EXPECT_EQ(g.ApplyStandardFormula(-1), "");
  // An index outside the list changes nothing, so the page still has the interval 10 to 20 m of
  // the last example. The 100 zeros expected below depend on that.
  EXPECT_EQ(g.Pages[tpFormula].Start, 10);

  // An empty text gives zeros; a formula that does not evaluate empties the
  // page with the interpreter's message.
  ASSERT_TRUE(g.ComputeFromFormula(tpFormula, "  "));
  EXPECT_EQ(g.Pages[0].Track, TSingleArray(100, 0.0f));
  // The name y is unknown to the interpreter; x is the variable of a profile formula.
  EXPECT_FALSE(g.ComputeFromFormula(tpFormula, "2*y"));
  EXPECT_TRUE(g.Pages[0].Track.empty());
  ASSERT_EQ(Messages.Requests.size(), 1u);
  EXPECT_EQ(Messages.Requests[0].Text, expr::ExpressionErrorText(expr::ieUnknownName, ""));
  EXPECT_EQ(Messages.Requests[0].Type, platform::mtError);
}

TEST_F(TrackGeneratorTest, SingleBump) {
  TTrackGenerator g;
  ASSERT_TRUE(g.BuildSingleBump());
  const TTrackRealization& r = g.Pages[tpBump];
  // The page's default interval, 20 to 40 m, in steps of 0.1 m.
  ASSERT_EQ(r.Track.size(), 200u);
  EXPECT_EQ(r.GetPoint(20), 0);
  EXPECT_EQ(r.GetPoint(40), 0);  // the last sample lies at 39.9 m
  // The top lies in the middle of the bump: 0.5 * (1 - cos(pi)) = 1 mm. At a quarter of the
  // length, the next check, the cosine is 0 and the height is half of that.
  EXPECT_NEAR(r.GetPoint(30), 0.001, 1e-9);
  EXPECT_NEAR(r.GetPoint(25), 0.0005, 1e-9);
  // L is written with 5 significant digits.
  g.Pages[tpBump].Finish = 20 + 1.0 / 3;
  ASSERT_TRUE(g.BuildSingleBump());
  // Rounding the length from 1/3 to 0.33333 moves this sample by about 9e-9 m. The tolerance of
  // 1e-10 is tight enough to tell the two lengths apart.
  EXPECT_NEAR(g.Pages[tpBump].Track[1], 0.5 * (1 - std::cos(2 * Pi * 0.1 / 0.33333)) / 1000, 1e-10);

  // Finish <= start: message 10143, nothing changes.
  const TSingleArray before = g.Pages[tpBump].Track;
  // An interval of no length and a reversed one, as both have to be turned down.
  for (double finish : {20.0, 10.0}) {
    Messages.Requests.clear();
    g.Pages[tpBump].Finish = finish;
    EXPECT_FALSE(g.BuildSingleBump());
    EXPECT_EQ(g.Pages[tpBump].Track, before);
    ASSERT_EQ(Messages.Requests.size(), 1u);
    EXPECT_EQ(Messages.Requests[0].Text, base::LocalisedStrings(10143));
    EXPECT_EQ(Messages.Requests[0].Type, platform::mtError);
  }
}

TEST_F(TrackGeneratorTest, PointsProfileInsideItsNodes) {
  TTrackGenerator g;
  // Nodes are in metres along the track and millimetres in height, joined by straight lines: 20 m
  // is halfway to 8 mm and gives 0.004 m.
  g.PointProfile.Add(new curves::TLine(0.0, 0.0));
  g.PointProfile.Add(new curves::TLine(40.0, 8.0));
  g.PointProfile.Add(new curves::TLine(100.0, 2.0));
  g.SamplePointProfile();
  const TTrackRealization& r = g.Pages[tpPoints];
  ASSERT_EQ(r.Track.size(), 5000u);
  EXPECT_NEAR(r.GetPoint(20), 0.004, 1e-9);
  // Halfway between the nodes at 40 m and 100 m: (8 + 2) / 2 = 5 mm.
  EXPECT_NEAR(r.GetPoint(70), 0.005, 1e-9);
  // The last node itself still belongs to the profile; the zeros start one sample later.
  EXPECT_NEAR(r.GetPoint(100), 0.002, 1e-9);
  for (size_t i = 1001; i < r.Track.size(); ++i) ASSERT_EQ(r.Track[i], 0) << i;  // from 100.1 m on
  EXPECT_TRUE(g.AddEnabled);
  // Before the first node: zero, not the extension of the first segment.
  g.Pages[tpPoints].Start = -10;
  g.SamplePointProfile();
  EXPECT_EQ(g.Pages[tpPoints].Track[0], 0);
  // With the start at -10 m index 300 is at 20 m, so the profile keeps its place on the track when
  // the page's start moves.
  EXPECT_NEAR(g.Pages[tpPoints].Track[300], 0.004, 1e-9);
}

TEST_F(TrackGeneratorTest, LeftAndRightRailsFromTwoSyntheses) {
  TTrackGenerator g;
  Flat(g.SpectrumPlusProfile, 4e-7);
  Flat(g.SpectrumMinusProfile, 1e-7);
  g.NHarmonics2 = 500;
  {
    // The block ends the seeds' life before the second object below starts again at 11. The plus
    // spectrum takes the first seed and the minus spectrum the second, so the direct syntheses
    // have to run in the same order.
    TSeeds seeds({11, 22});
    ASSERT_TRUE(g.ComputeFromPlusMinusSpectrum());
  }
  TSingleArray P, D;
  {
    TSeeds seeds({11, 22});
    SynthesizeFromCurve(g.SpectrumPlusProfile, 500, true, 0, 500, 0.1, P, nullptr, 0, true);
    SynthesizeFromCurve(g.SpectrumMinusProfile, 500, true, 0, 500, 0.1, D, nullptr, 0, true);
  }
  const TSingleArray& L = g.Pages[tpTrack].Track;
  const TSingleArray& R = g.Pages[tpTrack2].Track;
  // Both ends of the 500 m are sampled, hence one more than 5000.
  ASSERT_EQ(L.size(), 5001u);
  ASSERT_EQ(R.size(), 5001u);
  for (size_t i = 0; i < L.size(); ++i) {
    // Exact equality holds because both sides add the same single-precision values. The left rail
    // is the sum and the right rail the difference.
    ASSERT_EQ(L[i], P[i] + D[i]) << i;
    ASSERT_EQ(R[i], P[i] - D[i]) << i;
  }
  // Were the two equal, the right rail would be zero throughout and the checks above would show
  // little.
  EXPECT_NE(P, D);
  EXPECT_EQ(g.CurrentPage, tpTrack);

  // A spectrum of one node: nothing happens.
  g.SpectrumMinusProfile.Clear();
  g.SpectrumMinusProfile.Add(new curves::TLine(1.0, 1.0));
  // One node makes no spectrum, so the call returns false.
  EXPECT_FALSE(g.ComputeFromPlusMinusSpectrum());
  EXPECT_EQ(g.Pages[tpTrack].Track, L);
}

TEST_F(TrackGeneratorTest, FourFRAIrregularities) {
  TTrackGenerator g;
  // The class index starts at 0, so 2 appears as Class_3 in the captions.
  g.Settings.FRAClass = 2;
  g.Settings.NHarmonics = 400;
  // A caption of the user's own, set to see that building the irregularities leaves it alone.
  g.SpectrumCaption = "mine";
  // One seed for each synthesis, in the order Z semi-sum, Z semi-difference, Y semi-sum, Y
  // semi-difference.
  const std::vector<uint32_t> seeds = {101, 202, 303, 404};
  {
    TSeeds s(seeds);
    ASSERT_TRUE(g.BuildZYIrregularities());
  }
  ASSERT_EQ(g.ResultProfile.size(), 4u);
  const char* names[4] = {"FRA_Class_3 Z_Left", "FRA_Class_3 Z_Right", "FRA_Class_3 Y_Left", "FRA_Class_3 Y_Right"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(g.ResultProfile[size_t(i)]->Caption, names[i]);
    EXPECT_EQ(g.ResultProfile[size_t(i)]->Realization.Multiplier, 1.0f);
    // The new components start hidden, and ResultValue leaves hidden components out.
    EXPECT_FALSE(g.ResultProfile[size_t(i)]->Realization.Visible);
    EXPECT_EQ(g.ResultProfile[size_t(i)]->Realization.Track.size(), 5001u);
  }
  // The irregularities go to the result list and not through the spectrum page, which stays as it
  // was.
  EXPECT_TRUE(g.Pages[tpSpectrum].Track.empty());
  EXPECT_EQ(g.SpectrumCaption, "mine");

  // The semi-sums and semi-differences by themselves, from the same seeds.
  TSpectrumSettings s = g.Settings;
  TDensityContext ctx;
  ctx.ClassIndex = 2;
  std::vector<TSingleArray> parts(4);
  {
    TSeeds fixed(seeds);
    // Type indices 0 to 3 have to run in this order, or the seeds would go to other spectra than
    // in the call under test.
    for (int t = 0; t < 4; ++t) {
      ctx.TypeIndex = t;
      SynthesizeFRA(ctx, 2 * Pi, 2 * Pi / 300, 400, 0, 500, 0.1, parts[size_t(t)], nullptr, 0, true);
    }
  }
  for (int axis = 0; axis < 2; ++axis) {
    // Axis 0 takes results and parts 0 and 1 (Z), axis 1 takes 2 and 3 (Y). In each pair the left
    // rail or the semi-sum comes first.
    const TSingleArray& left = g.ResultProfile[size_t(2 * axis)]->Realization.Track;
    const TSingleArray& right = g.ResultProfile[size_t(2 * axis + 1)]->Realization.Track;
    const TSingleArray& sum = parts[size_t(2 * axis)];
    const TSingleArray& diff = parts[size_t(2 * axis + 1)];
    for (size_t i = 0; i < left.size(); ++i) {
      // Single-precision sums of values below 0.1 m.
      ASSERT_NEAR(left[i], sum[i] + diff[i], 1e-8) << i;
      ASSERT_NEAR(right[i], sum[i] - diff[i], 1e-8) << i;
      // Adding the two rails cancels the semi-difference and leaves twice the semi-sum.
      ASSERT_NEAR(left[i] + right[i], 2 * sum[i], 1e-8) << i;
    }
  }
  // Another spectrum choice adds nothing.
  g.Settings.SpectrumType = scFormula;
  // Only some spectrum choices have these four irregularities; the formula is not among them.
  EXPECT_FALSE(g.BuildZYIrregularities());
  EXPECT_EQ(g.ResultProfile.size(), 4u);
}

TEST_F(TrackGeneratorTest, FourERRIIrregularities) {
  TTrackGenerator g;
  g.Settings.SpectrumType = scERRI;
  g.Settings.ERRICondition = 1;
  g.Settings.NHarmonics = 300;
  // The caption shows whole metres, so 499.6 is written as 500m.
  g.ProfileLength = 499.6;
  TSeeds s({7, 8, 9});
  ASSERT_TRUE(g.BuildZYIrregularities());
  ASSERT_EQ(g.ResultProfile.size(), 4u);
  const char* names[4] = {"UIC_good_500m_Z_Left", "UIC_good_500m_Z_Right", "UIC_good_500m_Y_Left",
                          "UIC_good_500m_Y_Right"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(g.ResultProfile[size_t(i)]->Caption, names[i]);
  // Both Y rails share one realization. Two separate syntheses would have drawn different seeds, 9
  // and then 7, and would differ as the Z rails do.
  EXPECT_EQ(g.ResultProfile[2]->Realization.Track, g.ResultProfile[3]->Realization.Track);
  EXPECT_NE(g.ResultProfile[0]->Realization.Track, g.ResultProfile[1]->Realization.Track);
  g.Settings.ERRICondition = 0;
  g.ProfileLength = 120;
  ASSERT_TRUE(g.BuildZYIrregularities());
  // The second call adds to the list, so its first component has index 4.
  EXPECT_EQ(g.ResultProfile[4]->Caption, "UIC_bad_120m_Z_Left");

  // Refused wavelength limits: nothing is added.
  g.Settings.Lmin = 0.001;
  // The result is still the 8 components of the two successful calls, with no part of a set added.
  EXPECT_FALSE(g.BuildZYIrregularities());
  EXPECT_EQ(g.ResultProfile.size(), 8u);
}

TEST_F(TrackGeneratorTest, ResultComponents) {
  TTrackGenerator g;
  ASSERT_TRUE(g.ComputeFromFormula(tpFormula, "2"));
  TResultComponent& a = g.AddToResult(tpFormula, "2", true, 2.0f);
  // A multiplier other than 1 is written before the caption: the first 2 is the multiplier, the
  // second the formula's text.
  EXPECT_EQ(a.Caption, "2*2");
  EXPECT_EQ(a.Realization.Multiplier, 2.0f);
  TResultComponent& b = g.AddToResult(tpFormula, "2", true, 1.0f);
  EXPECT_EQ(b.Caption, "2");
  // A copy: later changes of the page do not reach it.
  g.ComputeFromFormula(tpFormula, "5");
  // The stored track is not multiplied. The multiplier is applied when the result is summed, as in
  // the next check: 0.002 * 2 + 0.002 = 0.006.
  EXPECT_EQ(g.ResultProfile[0]->Realization.Track[0], 0.002f);
  EXPECT_FLOAT_EQ(g.ResultValue(100), 0.002f * 2 + 0.002f);
  g.ResultProfile[0]->Realization.Visible = false;
  // Hiding the first component takes its 0.004 out of the sum but leaves it in the list.
  EXPECT_FLOAT_EQ(g.ResultValue(100), 0.002f);
  // The track pages add the chosen rail.
  g.Pages[tpTrack].Track = {1};
  g.Pages[tpTrack2].Track = {2};
  // Rail 1 makes tpTrack stand for the second track page, so the component gets 2 and not 1.
  g.OutputRail = 1;
  EXPECT_EQ(g.AddToResult(tpTrack, "t", true).Realization.Track, TSingleArray{2});
  // Length correction.
  g.AutoCorrectLength = true;
  g.Pages[tpFormula].Finish = 650;
  g.AddToResult(tpFormula, "long", true);
  // With automatic correction on, a component that ends beyond the profile length of 500 extends
  // it to its own end.
  EXPECT_EQ(g.ProfileLength, 650);
}

TEST_F(TrackGeneratorTest, FormulaSpectrumRegeneratesThePage) {
  TTrackGenerator g(vtiCar);
  g.Settings.SpectrumType = scFormula;
  g.Settings.NHarmonics = 200;
  // A short page keeps the synthesis small: 50 m in 0.1 m steps with both ends gives the 501
  // samples below.
  g.Pages[tpSpectrum].Finish = 50;
  TSeeds seeds({1, 2});
  // One call samples the density into the curve and then synthesizes the page from it, so no
  // separate call for the track is needed.
  ASSERT_EQ(g.ApplySpectrumExpression("2e-6/(0.1+W^2)", "1", "300"), serDone);
  EXPECT_EQ(g.SpectrumExpression, "2e-6/(0.1+W^2)");
  EXPECT_EQ(g.SpectrumExprProfile.Count(), 1001);
  EXPECT_EQ(g.Pages[tpSpectrum].Track.size(), 501u);
  EXPECT_TRUE(g.AddEnabled);
  // A negative density: the curve emptied, the text and the page kept.
  const TSingleArray before = g.Pages[tpSpectrum].Track;
  // The value is below zero for w under 1. The variable is written w here and W above, and both
  // are understood.
  EXPECT_EQ(g.ApplySpectrumExpression("w-1", "1", "300"), serNegativeDensity);
  EXPECT_EQ(g.SpectrumExprProfile.Count(), 0);
  EXPECT_EQ(g.SpectrumExpression, "2e-6/(0.1+W^2)");
  EXPECT_EQ(g.Pages[tpSpectrum].Track, before);
  // The curve is now empty, so the page must not be added to the result even though its old track
  // is still there.
  EXPECT_FALSE(g.AddEnabled);
}
