// The sampled profile and its synthesis from spectral densities: the
// variance against the integral of the density, the periodogram against the
// density, the rotation recurrence against direct sums, the phase generator.

#include <gtest/gtest.h>
#include <gsl/gsl_integration.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "base/tests/BaseTestSupport.h"
#include "modules/irregularities/TrackRealization.h"

using namespace zq;
using namespace zq::modules::irregularities;

namespace {

constexpr double Pi = 3.14159265358979323846;

double Integral(const std::function<double(double)>& f, double a, double b) {
  gsl_integration_workspace* ws = gsl_integration_workspace_alloc(1000);
  gsl_function F;
  F.function = [](double x, void* p) { return (*static_cast<const std::function<double(double)>*>(p))(x); };
  F.params = const_cast<std::function<double(double)>*>(&f);
  double result = 0, error = 0;
  gsl_integration_qags(&F, a, b, 0, 1e-12, 1000, ws, &result, &error);
  gsl_integration_workspace_free(ws);
  return result;
}

// FRA class 3 vertical semi-sum, written out.
double FRA3(double w) { return 0.6816e-4 * 0.8245 * 0.8245 / (w * w * (w * w + 0.8245 * 0.8245)); }

TDensityContext Class3() {
  TDensityContext c;
  c.ClassIndex = 2;
  c.TypeIndex = 0;
  return c;
}

// Seeds of the syntheses in order.
class TFixedSeeds {
 public:
  explicit TFixedSeeds(std::vector<uint32_t> Seeds) : fSeeds(std::move(Seeds)) {
    PhaseSeedSource = [this] { return fSeeds[fNext++ % fSeeds.size()]; };
  }
  ~TFixedSeeds() { PhaseSeedSource = nullptr; }

 private:
  std::vector<uint32_t> fSeeds;
  size_t fNext = 0;
};

std::vector<uint32_t> DrawSeeds(size_t Count) {
  std::mt19937_64 g(1);
  std::vector<uint32_t> s(Count);
  for (auto& v : s) v = uint32_t(g());
  return s;
}

class TrackRealizationTest : public zq::testing::BaseTest {
 protected:
  void SetUp() override {
    BaseTest::SetUp();
    LoadShippedStrings();
  }
  void TearDown() override {
    PhaseSeedSource = nullptr;
    DivideBy2Pi = true;
    BaseTest::TearDown();
  }
};

class TRecordingWait : public TWaitIndicator {
 public:
  void Show(const std::string& Caption, const std::string& Description) override {
    Log += "show " + Caption + " | " + Description + ";";
  }
  void Close() override { Log += "close;"; }
  std::string Log;
};

}  // namespace

TEST_F(TrackRealizationTest, CreateAssignAndGetPoint) {
  TTrackRealization r;
  EXPECT_EQ(r.Start, 0);
  EXPECT_EQ(r.Finish, 500);
  EXPECT_EQ(r.Step, 0.1);
  EXPECT_EQ(r.Multiplier, 1.0f);
  EXPECT_TRUE(r.Visible);
  EXPECT_TRUE(r.Track.empty());

  // A step of 0.25 makes the halves exact.
  r.Start = 10;
  r.Finish = 12.5;
  r.Step = 0.25;
  r.Track = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};  // Round((Finish - Start)/Step) samples
  const struct {
    double X;
    float Value;
  } points[] = {
      {10, 1},    {9.9, 1},    {9.85, 0},   // before the start by less and more than half a step
      {10.125, 1},                          // 0.5 rounds to even: sample 0
      {10.375, 3},                          // 1.5 rounds to even: sample 2
      {10.625, 3},                          // 2.5 rounds to even: sample 2
      {12.25, 10}, {12.375, 0},             // 9.5 rounds to 10: past the last sample
      {12.5, 0},                            // Finish: index 10 is past the last sample
      {13, 0},     {-5, 0},
  };
  for (const auto& p : points) {
    SCOPED_TRACE(p.X);
    EXPECT_EQ(r.GetPoint(p.X), p.Value);
  }
  r.Track.push_back(11);  // a curve-method realization has the finish sample
  EXPECT_EQ(r.GetPoint(12.5), 11);
  EXPECT_EQ(r.GetPoint(12.6), 0);  // beyond Finish
  TTrackRealization d;
  d.Track.assign(5000, 0.5f);
  EXPECT_EQ(d.GetPoint(-0.04), 0.5f);
  EXPECT_EQ(d.GetPoint(-0.06), 0);
  EXPECT_EQ(d.GetPoint(499.9), 0.5f);
  EXPECT_EQ(d.GetPoint(500), 0);

  TTrackRealization copy;
  copy.Visible = false;
  r.Multiplier = 0.5f;
  copy.Assign(r);
  EXPECT_FALSE(copy.Visible);
  EXPECT_EQ(copy.Track, r.Track);
  EXPECT_EQ(copy.Start, 10);
  EXPECT_EQ(copy.Finish, 12.5);
  EXPECT_EQ(copy.Step, 0.25);
  EXPECT_EQ(copy.Multiplier, 0.5f);
  TTrackRealization params;
  params.Track = {9};
  params.AssignParameters(r);
  EXPECT_EQ(params.Track, TSingleArray{9});
  EXPECT_EQ(params.Start, 10);
  EXPECT_EQ(params.Multiplier, 0.5f);
}

TEST_F(TrackRealizationTest, PhaseGeneratorSequence) {
  for (uint32_t s : {0u, 1u, 12345u, 0x80000000u, 0xFFFFFFFFu}) {
    TPhaseRandom r(s);
    uint64_t seed = s;
    for (int k = 0; k < 3; ++k) {
      seed = (seed * 134775813ull + 1ull) % 4294967296ull;
      EXPECT_EQ(r.Next(), double(seed) / 4294967296.0);
    }
  }
  EXPECT_EQ(TPhaseRandom(0).Next(), 1.0 / 4294967296.0);
  // The clock seeds two syntheses differently.
  curves::TCustomContinuum curve;
  curve.Add(new curves::TLine(0.1, 1e-6));
  curve.Add(new curves::TLine(5.0, 1e-6));
  TSingleArray a, b;
  SynthesizeFromCurve(curve, 100, true, 0, 50, 0.1, a, nullptr, 0, true);
  SynthesizeFromCurve(curve, 100, true, 0, 50, 0.1, b, nullptr, 0, true);
  EXPECT_EQ(a.size(), 501u);
  EXPECT_NE(a, b);
}

TEST_F(TrackRealizationTest, RecurrenceAgreesWithDirectSums) {
  TPhaseRandom random(77);
  const THarmonics h = FRAHarmonics(Class3(), DefaultWMax, DefaultWMin, 3000, random, true);
  double sumA = 0;
  for (double a : h.A) sumA += a;
  for (double x : {0.0, 0.1, 123.4, 500.0}) {
    SCOPED_TRACE(x);
    double direct = 0;
    TPhaseRandom phases(77);
    for (size_t k = 0; k < h.A.size(); ++k)
      direct += h.A[k] * std::cos((DefaultWMin + double(k) * h.DW) * x + 2 * Pi * phases.Next());
    EXPECT_NEAR(h.Sum(x), direct, 1e-9 * sumA);
    EXPECT_NEAR(h.SumDirect(x), direct, 1e-9 * sumA);
  }
}

// Σ a_k²/2 against (1/2π)·∫S dω over the band.
TEST_F(TrackRealizationTest, VarianceEqualsTheIntegralOfTheDensity) {
  const double wmin = 2 * Pi / 300, wmax = 2 * Pi;
  const double integral = Integral(FRA3, wmin, wmax);
  TPhaseRandom random(5);
  const THarmonics band = FRAHarmonics(Class3(), wmax, wmin, 3000, random, true);
  EXPECT_NEAR(band.Variance(), integral / (2 * Pi), 0.005 * integral / (2 * Pi));

  // The curve method on the tabulated density: the end harmonics carry a
  // full band each.
  TSpectrumSettings settings;
  settings.VehicleType = vtiCar;
  TDensityContext ctx = Class3();
  curves::TCustomContinuum curve;
  ASSERT_TRUE(TabulateStandardDensity(ctx, 1, 300, curve));
  const THarmonics viaCurve = CurveHarmonics(curve, 3000, true, random, true);
  const double dw = (wmax - wmin) / 2999;
  EXPECT_NEAR(viaCurve.DW, dw, 1e-7 * dw);  // the nodes keep 8 digits
  const double expected = (integral + dw * (FRA3(wmin) + FRA3(wmax)) / 2) / (2 * Pi);
  EXPECT_NEAR(viaCurve.Variance(), expected, 0.005 * expected);

  // Without the division by 2π the variance is 2π times larger.
  const THarmonics wide = FRAHarmonics(Class3(), wmax, wmin, 3000, random, false);
  EXPECT_NEAR(wide.Variance(), integral, 0.005 * integral);
}

// Over many seeds the one sample at 250 m has the variance Σ a_k²/2.
TEST_F(TrackRealizationTest, SampleVarianceOverSeeds) {
  const std::vector<uint32_t> seeds = DrawSeeds(16384);
  TFixedSeeds fixed(seeds);
  double sum2 = 0;
  for (size_t i = 0; i < seeds.size(); ++i) {
    TSingleArray one;
    SynthesizeFRA(Class3(), DefaultWMax, DefaultWMin, 3000, 250, 250, 0.1, one, nullptr, 0, true);
    ASSERT_EQ(one.size(), 1u);
    sum2 += double(one[0]) * one[0];
  }
  TPhaseRandom random(0);
  const double variance = FRAHarmonics(Class3(), DefaultWMax, DefaultWMin, 3000, random, true).Variance();
  EXPECT_NEAR(sum2 / double(seeds.size()), variance, 0.04 * variance);
}

// The Welch estimate of the one-sided density in rad/m (Hann windows of 2048
// samples, half overlap) averaged in octave bands follows S(ω)/2π.
TEST_F(TrackRealizationTest, PeriodogramFollowsTheDensity) {
  const std::vector<uint32_t> seeds = DrawSeeds(64);
  TFixedSeeds fixed(seeds);
  const int L = 2048;
  const double dx = 0.1;
  std::vector<double> window(L);
  double U = 0;
  for (int n = 0; n < L; ++n) {
    window[size_t(n)] = 0.5 - 0.5 * std::cos(2 * Pi * n / L);
    U += window[size_t(n)] * window[size_t(n)];
  }
  const double bands[5] = {0.25, 0.5, 1.0, 2.0, 4.0};
  const double dOmega = 2 * Pi / (L * dx);
  const int firstBin = int(std::ceil(bands[0] / dOmega)), lastBin = int(std::floor(bands[4] / dOmega));
  std::vector<double> psd(size_t(lastBin + 1), 0.0);
  int segments = 0;
  for (size_t s = 0; s < seeds.size(); ++s) {
    TSingleArray x;
    SynthesizeFRA(Class3(), DefaultWMax, DefaultWMin, 3000, 0, 500, dx, x, nullptr, 0, true);
    ASSERT_EQ(x.size(), 5001u);
    for (int start = 0; start + L <= int(x.size()); start += L / 2) {
      ++segments;
      for (int k = firstBin; k <= lastBin; ++k) {
        double re = 0, im = 0;
        for (int n = 0; n < L; ++n) {
          const double v = window[size_t(n)] * x[size_t(start + n)];
          const double a = 2 * Pi * double(k) * n / L;
          re += v * std::cos(a);
          im -= v * std::sin(a);
        }
        // One-sided, per rad/m.
        psd[size_t(k)] += 2 * (re * re + im * im) * dx / (U * 2 * Pi);
      }
    }
  }
  ASSERT_EQ(segments, 64 * 3);
  for (int b = 0; b < 4; ++b) {
    SCOPED_TRACE(bands[b]);
    double estimate = 0, expected = 0;
    int count = 0;
    for (int k = firstBin; k <= lastBin; ++k) {
      const double w = k * dOmega;
      if (w < bands[b] || w >= bands[b + 1]) continue;
      estimate += psd[size_t(k)] / segments;
      expected += FRA3(w) / (2 * Pi);
      ++count;
    }
    ASSERT_GT(count, 3);
    EXPECT_NEAR(estimate, expected, 0.1 * expected);
  }
}

TEST_F(TrackRealizationTest, GenerationOnTheDefaultWindow) {
  TFixedSeeds fixed(DrawSeeds(8));
  TSpectrumSettings settings;  // FRA class 3, Lmin 1, Lmax 300, 3000 harmonics
  curves::TCustomContinuum curve;
  TTrackRealization r;
  ASSERT_TRUE(GenerateRealization(settings, scFRA, 2, 0, curve, 1, 300, 3000, false, r));
  EXPECT_EQ(r.Track.size(), 5001u);  // band method, the finish point included
  EXPECT_EQ(curve.Count(), 1001);    // the density was tabulated
  settings.VehicleType = vtiCar;
  ASSERT_TRUE(GenerateRealization(settings, scFRA, 2, 0, curve, 1, 300, 3000, false, r));
  EXPECT_EQ(r.Track.size(), 5001u);  // curve method

  // Refused limits and a points curve of one node change nothing.
  const TSingleArray before = r.Track;
  EXPECT_FALSE(GenerateRealization(settings, scFRA, 2, 0, curve, 0.0099, 300, 3000, false, r));
  curves::TCustomContinuum one;
  one.Add(new curves::TLine(1.0, 1.0));
  EXPECT_FALSE(GenerateRealization(settings, scPoints, 0, 0, one, 1, 300, 3000, true, r));
  EXPECT_EQ(r.Track, before);
  EXPECT_TRUE(Messages.Requests.empty());
  // A formula curve of one node empties the realization.
  EXPECT_TRUE(GenerateRealization(settings, scFormula, 0, 0, one, 1, 300, 3000, true, r));
  EXPECT_TRUE(r.Track.empty());

  // Fewer than two harmonics: a message, nothing changed.
  r.Track = before;
  for (int n : {1, 0, -3}) {
    Messages.Requests.clear();
    EXPECT_FALSE(GenerateRealization(settings, scFRA, 2, 0, curve, 1, 300, n, false, r));
    EXPECT_EQ(r.Track, before);
    ASSERT_EQ(Messages.Requests.size(), 1u);
    EXPECT_EQ(Messages.Requests[0].Text, "The number of harmonics must be at least 2: " + std::to_string(n) + ".");
  }
}

TEST_F(TrackRealizationTest, CurveOfOneFrequency) {
  // First and last node at the same X: all harmonics at one frequency.
  curves::TCustomContinuum curve;
  curve.Add(new curves::TLine(2.0, 1e-6));
  curve.Add(new curves::TLine(2.0, 1e-6));
  TPhaseRandom random(3);
  const THarmonics h = CurveHarmonics(curve, 10, true, random, true);
  EXPECT_EQ(h.DW, 0);
  EXPECT_EQ(h.W0, 2.0);
  // Spatial frequency: ω = 2π·X.
  curves::TCustomContinuum f;
  f.Add(new curves::TLine(0.1, 1e-6));
  f.Add(new curves::TLine(1.1, 3e-6));
  const THarmonics hf = CurveHarmonics(f, 11, false, random, false);
  EXPECT_DOUBLE_EQ(hf.W0, 2 * Pi * 0.1);
  EXPECT_DOUBLE_EQ(hf.DW, 2 * Pi * 0.1);
  // Harmonic 5 reads the curve at X = 0.6 (2e-6), band 2π·0.1.
  EXPECT_NEAR(hf.A[5], std::sqrt(2 * 2e-6 * 2 * Pi * 0.1), 1e-15);
}

TEST_F(TrackRealizationTest, SpectrumPageDriver) {
  TFixedSeeds fixed(DrawSeeds(8));
  TSpectrumSettings settings;
  curves::TCustomContinuum profile, formula;
  TTrackRealization r;
  TRecordingWait wait;
  ASSERT_TRUE(ComputeFromSpectrum(settings, profile, formula, r, &wait));
  EXPECT_EQ(r.Track.size(), 5001u);
  EXPECT_EQ(wait.Log, "show " + base::LocalisedStrings(915) + " | " + base::LocalisedStrings(10506) + ";close;");

  // A tracked vehicle takes the railway class and type: the curve is the
  // FRA density of that class.
  settings.VehicleType = vtiTrackedVehicle;
  settings.FRAClass = 4;
  settings.FRAType = 2;
  ASSERT_TRUE(ComputeFromSpectrum(settings, profile, formula, r, nullptr));
  EXPECT_EQ(r.Track.size(), 5001u);
  TDensityContext ctx;
  ctx.ClassIndex = 4;
  ctx.TypeIndex = 2;
  EXPECT_NEAR(profile.GetItem(10)->Y(), StandardSpectralDensity(ctx, profile.GetItem(10)->X()), 3e-7 * profile.GetItem(10)->Y());

  // ERRI takes the condition and type.
  settings.VehicleType = vtiLoco;
  settings.SpectrumType = scERRI;
  settings.ERRICondition = 0;
  settings.ERRIType = 1;
  ASSERT_TRUE(ComputeFromSpectrum(settings, profile, formula, r, nullptr));
  ctx.SpectrumType = scERRI;
  ctx.ClassIndex = 0;
  ctx.TypeIndex = 1;
  EXPECT_NEAR(profile.GetItem(10)->Y(), StandardSpectralDensity(ctx, profile.GetItem(10)->X()), 3e-7 * profile.GetItem(10)->Y());

  // The formula choice synthesises from the formula curve.
  settings.SpectrumType = scFormula;
  ASSERT_EQ(ComputeSpectrumFromExpression("1e-6", "1", "300", true, formula), serDone);
  r.Start = 0;
  r.Finish = 10;
  ASSERT_TRUE(ComputeFromSpectrum(settings, profile, formula, r, nullptr));
  EXPECT_EQ(r.Track.size(), 101u);

  // A monorail reads the library's maglev curve of the level.
  settings.VehicleType = vtiMonorail;
  settings.SpectrumType = scFRA;
  settings.MaglevLevel = 1;
  settings.LibraryFolder = ZQ_LIBRARY_DIR;
  ASSERT_TRUE(ComputeFromSpectrum(settings, profile, formula, r, nullptr));
  EXPECT_EQ(r.Track.size(), 101u);
  EXPECT_NEAR(profile.GetItem(0)->X(), 2 * Pi / 300, 1e-7);

  // A maglev file that cannot be read: message 39, nothing generated.
  settings.LibraryFolder = "/nonexistent";
  const TSingleArray before = r.Track;
  wait.Log.clear();
  EXPECT_FALSE(ComputeFromSpectrum(settings, profile, formula, r, &wait));
  EXPECT_EQ(r.Track, before);
  EXPECT_EQ(wait.Log, "");
  ASSERT_EQ(Messages.Requests.size(), 1u);
  EXPECT_NE(Messages.Requests[0].Text.find("/nonexistent/monorail/irregularities/Shanghai guide.crv"),
            std::string::npos);
}

// The rows of the synthesis give the samples of the single sums.
TEST_F(TrackRealizationTest, RowsEqualSingleSums) {
  TFixedSeeds fixed({4242u});
  TSingleArray x;
  SynthesizeFRA(Class3(), DefaultWMax, DefaultWMin, 300, 3.7, 103.7, 0.1, x, nullptr, 0, true);
  ASSERT_EQ(x.size(), 1001u);
  TPhaseRandom random(4242u);
  const THarmonics h = FRAHarmonics(Class3(), DefaultWMax, DefaultWMin, 300, random, true);
  for (size_t j = 0; j < x.size(); ++j) ASSERT_EQ(x[j], float(h.Sum(3.7 + double(j) * 0.1))) << j;
}
