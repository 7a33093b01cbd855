// The filter kernel: transforms against numpy, Butterworth cascades and
// their responses against scipy (the fixture written by
// data/filter_refs.py), ideal spectral filters on sinusoids of exact bins,
// the moving average, and the edge cases of the step and the arguments.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <fstream>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "graphs/filter/Filters.h"

using namespace zq;
using namespace zq::graphs;
using namespace zq::sim;

namespace {

// The fixture's sections: "name count" followed by count lines of one or
// two numbers, and "name_case a b" lines.
struct TFixture {
  std::map<std::string, std::vector<std::vector<double>>> Sections;
  TFixture() {
    std::ifstream in(std::string(ZQ_TEST_DATA_DIR) + "/filter_refs.txt");
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream head(line);
      std::string name;
      head >> name;
      if (name.size() > 5 && name.substr(name.size() - 5) == "_case") {
        double a, b;
        head >> a >> b;
        Sections[name] = {{a, b}};
        continue;
      }
      size_t count = 0;
      head >> count;
      auto& rows = Sections[name];
      for (size_t i = 0; i < count && std::getline(in, line); ++i) {
        std::istringstream row(line);
        std::vector<double> v;
        double x;
        while (row >> x) v.push_back(x);
        rows.push_back(v);
      }
    }
  }
  std::vector<double> Column(const std::string& Name, size_t K = 0) const {
    std::vector<double> c;
    for (const auto& r : Sections.at(Name)) c.push_back(r.at(K));
    return c;
  }
  TSingleArray Samples(const std::string& Name) const {
    TSingleArray s;
    for (double v : Column(Name)) s.push_back(float(v));
    return s;
  }
};

const TFixture& Fixture() {
  static const TFixture f;
  return f;
}

TSingleArray Abscissa(size_t N, double Dt) {
  TSingleArray x(N);
  for (size_t i = 0; i < N; ++i) x[i] = float(double(i) * Dt);
  return x;
}

double MaxAbs(const std::vector<double>& V) {
  double m = 0;
  for (double v : V) m = std::max(m, std::fabs(v));
  return m;
}

// Amplitude of the sinusoid of frequency F in Y (from sample From on), by
// least squares over sine, cosine and a constant.
double Amplitude(const TSingleArray& Y, double Dt, double F, size_t From) {
  double s[3][3] = {}, r[3] = {};
  for (size_t i = From; i < Y.size(); ++i) {
    const double t = 2 * std::numbers::pi * F * double(i) * Dt;
    const double b[3] = {std::sin(t), std::cos(t), 1};
    for (int a = 0; a < 3; ++a) {
      r[a] += b[a] * Y[i];
      for (int c = 0; c < 3; ++c) s[a][c] += b[a] * b[c];
    }
  }
  // Gaussian elimination of the 3 x 3 normal equations.
  for (int k = 0; k < 3; ++k)
    for (int i = k + 1; i < 3; ++i) {
      const double f = s[i][k] / s[k][k];
      for (int j = k; j < 3; ++j) s[i][j] -= f * s[k][j];
      r[i] -= f * r[k];
    }
  double c[3];
  for (int i = 2; i >= 0; --i) {
    c[i] = r[i];
    for (int j = i + 1; j < 3; ++j) c[i] -= s[i][j] * c[j];
    c[i] /= s[i][i];
  }
  return std::hypot(c[0], c[1]);
}

TEST(FilterKernelTest, ForwardTransformEqualsNumpyOfTheMeanFilledRecord) {
  const TSingleArray x = Fixture().Samples("fft_input");
  ASSERT_EQ(x.size(), 1000u);
  const auto& ref = Fixture().Sections.at("fft_spectrum");
  TComplexArray spec;
  ForwardFFT(x, spec, false);
  ASSERT_EQ(spec.size(), 1024u);
  double scale = 0;
  for (const auto& r : ref) scale = std::max(scale, std::hypot(r[0], r[1]));
  for (size_t k = 0; k < spec.size(); ++k) {
    EXPECT_NEAR(spec[k].Re, ref[k][0], 1e-9 * scale) << k;
    EXPECT_NEAR(spec[k].Im, ref[k][1], 1e-9 * scale) << k;
  }

  // Parseval: sum |x|^2 over the filled record = sum |X|^2 / N.
  float fsum = 0;
  for (float v : x) fsum += v;
  const double mean = double(fsum) / 1000;
  double energy = 0, spectral = 0;
  for (float v : x) energy += double(v) * v;
  energy += 24 * mean * mean;
  for (const auto& c : spec) spectral += c.Re * c.Re + c.Im * c.Im;
  EXPECT_NEAR(spectral / 1024, energy, 1e-12 * energy);

  // Back: the samples, then the 24 padded positions holding the mean.
  TComplexArray back;
  InverseFFT(spec, back);
  ASSERT_EQ(back.size(), 1024u);
  for (size_t i = 0; i < 1000; ++i) EXPECT_NEAR(back[i].Re, x[i], 1e-11) << i;
  for (size_t i = 1000; i < 1024; ++i) EXPECT_NEAR(back[i].Re, mean, 1e-11) << i;
  for (const auto& c : back) EXPECT_NEAR(c.Im, 0, 1e-11);
}

TEST(FilterKernelTest, TruncatedTransformDropsTheTailAndSmallLengthsWork) {
  const TSingleArray x = Fixture().Samples("fft_input");
  TComplexArray spec;
  ForwardFFT(x, spec, true);
  ASSERT_EQ(spec.size(), 512u);
  // The direct sum over the first 512 samples.
  for (size_t m : {size_t(0), size_t(1), size_t(37), size_t(256), size_t(511)}) {
    std::complex<double> sum = 0;
    for (size_t t = 0; t < 512; ++t)
      sum += double(x[t]) * std::polar(1.0, -2 * std::numbers::pi * double(m * t % 512) / 512);
    EXPECT_NEAR(spec[m].Re, sum.real(), 1e-9 * 3000) << m;
    EXPECT_NEAR(spec[m].Im, sum.imag(), 1e-9 * 3000) << m;
  }

  ForwardFFT({}, spec, false);
  EXPECT_TRUE(spec.empty());
  ForwardFFT({2.5f}, spec, false);
  ASSERT_EQ(spec.size(), 1u);
  EXPECT_EQ(spec[0].Re, 2.5);
  // Three samples: length 4, the fourth holds their mean.
  ForwardFFT({1.f, 2.f, 6.f}, spec, false);
  ASSERT_EQ(spec.size(), 4u);
  EXPECT_DOUBLE_EQ(spec[0].Re, 12);
  EXPECT_DOUBLE_EQ(spec[2].Re, 1 - 2 + 6 - 3);
}

// A record of 1024 samples 1/1024 apart: bin k is k Hz, fN = 512 Hz.
struct TBinRecord {
  static constexpr size_t N = 1024;
  static constexpr double Dt = 1.0 / 1024;
  TSingleArray X = Abscissa(N, Dt);
  // A DC part and sinusoids at 10, 100 and 300 Hz.
  static double Part(int Which, size_t I) {
    const double t = double(I) * Dt;
    switch (Which) {
      case 0: return 2.0;
      case 1: return std::sin(2 * std::numbers::pi * 10 * t);
      case 2: return 0.5 * std::cos(2 * std::numbers::pi * 100 * t);
      default: return 0.25 * std::sin(2 * std::numbers::pi * 300 * t + 0.3);
    }
  }
  TSingleArray Y() const {
    TSingleArray y(N);
    for (size_t i = 0; i < N; ++i) y[i] = float(Part(0, i) + Part(1, i) + Part(2, i) + Part(3, i));
    return y;
  }
};

TEST(FilterKernelTest, SpectralFiltersPassOrClearWholeBins) {
  struct TCase {
    const char* Name;
    TFilterType Type;
    TPassType Pass;
    double Speed, Low, High;
    bool Keep[4];  // DC, 10 Hz, 100 Hz, 300 Hz
  };
  const TCase cases[] = {
      {"low pass", Low_Pass, AbsoluteValue, 1, 999, 50, {true, true, false, false}},
      {"low pass at a bin", Low_Pass, AbsoluteValue, 1, 0, 100, {true, true, true, false}},
      {"low pass, fraction", Low_Pass, FractionValue, 1, 0, 50.0 / 512, {true, true, false, false}},
      {"low pass, speed 2", Low_Pass, AbsoluteValue, 2, 0, 100, {true, true, false, false}},
      {"high pass", High_Pass, AbsoluteValue, 1, 50, 1, {false, false, true, true}},
      {"band pass", Band_Pass, AbsoluteValue, 1, 50, 200, {false, false, true, false}},
      {"band pass on one bin", Band_Pass, AbsoluteValue, 1, 100, 100, {false, false, true, false}},
      {"band stop", Band_Stop, AbsoluteValue, 1, 50, 200, {true, true, false, true}},
      {"band stop from 0", Band_Stop, AbsoluteValue, 1, 0, 200, {true, false, false, true}},
      {"band stop, fraction", Band_Stop, FractionValue, 1, 50.0 / 512, 200.0 / 512, {true, true, false, true}},
  };
  const TBinRecord rec;
  for (const TCase& c : cases) {
    TSingleArray y = rec.Y();
    FilterSignal(rec.X, y, c.Speed, c.Low, c.High, c.Pass, c.Type, 0, false, false);
    double worst = 0;
    for (size_t i = 0; i < TBinRecord::N; ++i) {
      double expected = 0;
      for (int p = 0; p < 4; ++p)
        if (c.Keep[p]) expected += TBinRecord::Part(p, i);
      worst = std::max(worst, std::fabs(y[i] - expected));
    }
    EXPECT_LT(worst, 2e-5) << c.Name;
  }
}

TEST(FilterKernelTest, EdgeCasesOfTheSpectralAndRecursiveFilters) {
  const TSingleArray x = Abscissa(1000, 0.01);
  const TSingleArray constant(1000, 3.5f);
  struct TCase {
    const char* Name;
    TFilterType Type;
    double Low, High;
    int Order;
    float Expected;  // every sample; NaN: see below
  };
  const TCase cases[] = {
      {"low pass", Low_Pass, 0, 10, 0, 3.5f},
      {"band stop above 0", Band_Stop, 1, 10, 0, 3.5f},
      {"moving average", LowRectangular, 0, 0.05, 0, 3.5f},
      {"high pass", High_Pass, 1, 0, 0, 0.f},
      {"band pass above 0", Band_Pass, 1, 10, 0, 0.f},
      {"Butterworth order 1", Low_Butterworth, 0, 5, 1, 3.5f},
      {"Butterworth order 2", Low_Butterworth, 0, 5, 2, 3.5f},
  };
  for (const TCase& c : cases) {
    TSingleArray y = constant;
    FilterSignal(x, y, 1, c.Low, c.High, AbsoluteValue, c.Type, c.Order, false, false);
    for (size_t i = 0; i < y.size(); ++i) ASSERT_NEAR(y[i], c.Expected, 2e-5) << c.Name << " at " << i;
  }

  // More sections start off the constant (they share one gain and all
  // start from the first sample) and settle to it.
  TSingleArray y = constant;
  FilterSignal(x, y, 1, 0, 5, AbsoluteValue, Low_Butterworth, 5, false, false);
  EXPECT_GT(std::fabs(y[0] - 3.5f), 1e-4);
  EXPECT_NEAR(y.back(), 3.5f, 1e-5);

  // The high-pass cascade keeps the Nyquist frequency and has 1/sqrt(2) at
  // its corner.
  const size_t n = 20000;
  const double dt = 0.001, fl = 100;
  const TSingleArray xs = Abscissa(n, dt);
  TSingleArray s(n);
  for (size_t i = 0; i < n; ++i) s[i] = float(std::sin(2 * std::numbers::pi * fl * double(i) * dt));
  const double dtMean = (double(xs[n - 1]) - double(xs[0])) / double(n - 1);
  FilterSignal(xs, s, 1, fl, 0, AbsoluteValue, High_Butterworth, 4, false, false);
  EXPECT_NEAR(Amplitude(s, dtMean, fl, n / 2), std::sqrt(0.5), 1e-3);
  TSingleArray alt(n);
  for (size_t i = 0; i < n; ++i) alt[i] = i % 2 ? -1.f : 1.f;
  FilterSignal(xs, alt, 1, fl, 0, AbsoluteValue, High_Butterworth, 4, false, false);
  EXPECT_NEAR(std::fabs(alt[n - 1]), 1, 1e-3);
}

TEST(FilterKernelTest, ButterworthSectionsAndCascadesEqualTheReferences) {
  const TFixture& f = Fixture();
  const TSingleArray input = f.Samples("bw_input");
  for (int order : {1, 2, 5, 8}) {
    const std::string tag = "bw_" + std::to_string(order);
    const double dt = f.Sections.at(tag + "_case")[0][0], fc = f.Sections.at(tag + "_case")[0][1];
    std::vector<double> p, q;
    double gain = 0;
    ButterworthSections(order, dt, fc, p, q, gain);
    const std::vector<double> rp = f.Column(tag + "_p"), rq = f.Column(tag + "_q");
    ASSERT_EQ(p.size(), rp.size()) << tag;
    ASSERT_EQ(p.size(), size_t(order / 2 + order % 2)) << tag;
    for (size_t j = 0; j < p.size(); ++j) {
      EXPECT_NEAR(p[j], rp[j], 1e-12) << tag;
      EXPECT_NEAR(q[j], rq[j], 1e-12) << tag;
    }
    EXPECT_NEAR(gain, f.Column(tag + "_gain")[0], 1e-14) << tag;

    // The cascade of all-pole recursions from the same start state; ours
    // rounds every section's output to 32 bits (and takes its step from a
    // float abscissa, 1e-8 off dt).
    TSingleArray y = input;
    FilterSignal(Abscissa(input.size(), dt), y, 1, 0, fc, AbsoluteValue, Low_Butterworth, order, false, false);
    const std::vector<double> ref = f.Column(tag + "_output");
    const double scale = MaxAbs(ref);
    for (size_t i = 0; i < y.size(); ++i) EXPECT_NEAR(y[i], ref[i], 2e-5 * scale) << tag << " " << i;

    // Steady amplitudes against the sections' frequency response.
    const std::vector<double> response = f.Column(tag + "_response");
    EXPECT_NEAR(response[0], 1, 1e-9) << tag;
    const double freqs[3] = {0.5 * fc, fc, 2 * fc};
    const size_t n = 40000;
    for (int k = 0; k < 3; ++k) {
      const TSingleArray xs = Abscissa(n, dt);
      TSingleArray s(n);
      for (size_t i = 0; i < n; ++i) s[i] = float(std::sin(2 * std::numbers::pi * freqs[k] * double(i) * dt));
      FilterSignal(xs, s, 1, 0, fc, AbsoluteValue, Low_Butterworth, order, false, false);
      EXPECT_NEAR(Amplitude(s, dt, freqs[k], n / 2), response[size_t(k + 1)], 1e-3) << tag << " at " << freqs[k];
    }
  }
}

TEST(FilterKernelTest, MovingAverageEqualsAUniformFilterInsideAndUsesTheOriginalValues) {
  const TFixture& f = Fixture();
  const TSingleArray input = f.Samples("ma_input");
  const std::vector<double> ref = f.Column("ma_output");
  const TSingleArray x = Abscissa(input.size(), 0.25);
  TSingleArray y = input;
  FilterSignal(x, y, 1, 0, 7 * 0.25, AbsoluteValue, LowRectangular, 0, false, false);
  for (size_t i = 3; i + 3 < y.size(); ++i) EXPECT_NEAR(y[i], ref[i], 1e-6 * std::max(1.0, std::fabs(ref[i]))) << i;

  // high = 4 dt gives a window of 5 (4 is even): at the first sample three
  // positions lie inside.
  const TSingleArray x5 = Abscissa(10, 1);
  TSingleArray y5 = {1, 2, 4, 8, 16, 32, 64, 128, 256, 512};
  const TSingleArray orig = y5;
  FilterSignal(x5, y5, 1, 0, 4, AbsoluteValue, LowRectangular, 0, false, false);
  EXPECT_FLOAT_EQ(y5[0], (1 + 2 + 4) / 3.f);
  EXPECT_FLOAT_EQ(y5[1], (1 + 2 + 4 + 8) / 4.f);
  EXPECT_FLOAT_EQ(y5[4], (4 + 8 + 16 + 32 + 64) / 5.f);
  EXPECT_FLOAT_EQ(y5[9], (128 + 256 + 512) / 3.f);

  // The step comes from the first and last abscissa only: 2 .. 12 in 11
  // samples is dt = 1 whatever lies between; high 3 is a window of 3.
  const TSingleArray uneven = {2, 2.5f, 2.6f, 5, 5.5f, 7, 9, 9.5f, 10, 11, 12};
  TSingleArray y3(orig.begin(), orig.end());
  y3.push_back(1024);
  FilterSignal(uneven, y3, 1, 0, 3, AbsoluteValue, LowRectangular, 0, false, false);
  EXPECT_FLOAT_EQ(y3[5], (16 + 32 + 64) / 3.f);
  // fN = 0.5: a low pass at half of it as a fraction equals 0.25 absolute.
  TSingleArray a(11), b(11);
  for (size_t i = 0; i < 11; ++i) a[i] = b[i] = float(std::sin(double(i * i)));
  FilterSignal(uneven, a, 1, 0, 0.5, FractionValue, Low_Pass, 0, false, false);
  FilterSignal(uneven, b, 1, 0, 0.25, AbsoluteValue, Low_Pass, 0, false, false);
  EXPECT_EQ(a, b);

  // Rail mode: the length is taken per unit of distance (the speed
  // cancels), and the 20 Hz pre-filter runs first when asked for.
  TSingleArray r1 = orig, r2 = orig;
  FilterSignal(x5, r1, 5, 0, 4, AbsoluteValue, LowRectangular, 0, false, true);
  FilterSignal(x5, r2, 1, 0, 4, AbsoluteValue, LowRectangular, 0, false, false);
  EXPECT_EQ(r1, r2);
  const TSingleArray xr = Abscissa(1024, 1.0 / 1024);
  TSingleArray pre(1024), plain(1024);
  for (size_t i = 0; i < 1024; ++i)
    pre[i] = plain[i] = float(std::sin(2 * std::numbers::pi * 100 * double(i) / 1024));
  FilterSignal(xr, pre, 1, 0, 1.0 / 1024, AbsoluteValue, LowRectangular, 0, true, true);
  FilterSignal(xr, plain, 1, 0, 1.0 / 1024, AbsoluteValue, LowRectangular, 0, true, false);
  EXPECT_LT(MaxAbs(std::vector<double>(pre.begin(), pre.end())), 1e-4);  // 100 Hz lies above 20 Hz
  EXPECT_EQ(plain[17], float(std::sin(2 * std::numbers::pi * 100 * 17 / 1024.0)));
}

TEST(FilterKernelTest, BadArgumentsLeaveTheRecordUnchanged) {
  const TSingleArray y0 = {1, -2, 3, -4, 5, -6, 7, -8};
  struct TCase {
    const char* Name;
    TSingleArray X;
    TFilterType Type;
    int Order;
  };
  const TCase cases[] = {
      {"no abscissa", {}, Low_Pass, 0},
      {"one sample", {0}, Low_Pass, 0},
      {"zero step", {3, 1, 2, 1, 1, 1, 1, 3}, LowRectangular, 0},
      {"negative step", {7, 6, 5, 4, 3, 2, 1, 0}, Band_Pass, 0},
      {"order above 20", Abscissa(8, 1), Low_Butterworth, 21},
      {"order 0", Abscissa(8, 1), Low_Butterworth, 0},
      {"negative order", Abscissa(8, 1), High_Butterworth, -3},
      {"no such type", Abscissa(8, 1), TFilterType(7), 2},
  };
  for (const TCase& c : cases) {
    TSingleArray y = y0;
    FilterSignal(c.X, y, 1, 0.1, 0.2, AbsoluteValue, c.Type, c.Order, false, false);
    EXPECT_EQ(y, y0) << c.Name;
  }
  // Order 5 gives two second-order sections and one first-order section.
  std::vector<double> p, q;
  double gain;
  ButterworthSections(5, 0.01, 2, p, q, gain);
  ASSERT_EQ(q.size(), 3u);
  EXPECT_EQ(q[2], 0);
  double e = 1;
  for (size_t j = 0; j < 3; ++j) e *= 1 + p[j] + q[j];
  EXPECT_NEAR(std::pow(gain, 3), e, 1e-15);
}

}  // namespace
