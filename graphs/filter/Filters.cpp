/*
 * Filters a sampled record in place. FilterSignal derives the step and the Nyquist frequency from
 * the abscissa, rejects unusable input and takes one of three paths: a moving average, a recursive
 * Butterworth cascade, or a spectral filter that transforms the record, clears bins and transforms
 * back. Both transforms load their data in bit-reversed order and share the same butterflies,
 * which need a power-of-two length.
 */
#include "graphs/filter/Filters.h"

#include <cmath>
#include <numbers>

namespace zq::graphs {

using namespace sim;

namespace {

// The exponent of the transform length: floor or ceil of log2(L), L >= 1.
int LengthExponent(size_t L, bool Down) {
  // L = 5 gives 3 (length 8), or 2 (length 4) with Down; L = 4 gives 2 either way.
  int e = 0;
  while ((size_t(1) << e) < L) ++e;
  if (Down && (size_t(1) << e) > L) --e;
  return e;
}

// entry[j] = j with its Bits lowest bits reversed.
std::vector<size_t> BitReversal(int Bits) {
  const size_t n = size_t(1) << Bits;
  std::vector<size_t> entry(n, 0);
  // Each step appends bit r of j at the low end, so the lowest bit ends up highest: with Bits = 3,
  // j = 3 (011) grows through 1 and 3 to 6 (110).
  for (size_t j = 0; j < n; ++j)
    for (int r = 0; r < Bits; ++r) entry[j] = 2 * entry[j] + ((j >> r) & 1);
  return entry;
}

// The butterflies over a loaded array; Sign -1 forward, +1 inverse.
void Butterflies(TComplexArray& X, double Sign) {
  const size_t n = X.size();
  if (n < 2) return;
  // The twiddles e^(Sign i 2 pi m / N) for m < N/2, the angles of all passes
  // (theta = 2 pi k c / N, k c < N/2).
  std::vector<TComplex> w(n / 2);
  for (size_t m = 0; m < n / 2; ++m) {
    const double theta = 2 * std::numbers::pi * double(m) / double(n);
    w[m] = {std::cos(theta), Sign * std::sin(theta)};
  }
  for (size_t d = 1; d < n; d *= 2) {
    // Each pass joins blocks of d entries into blocks of 2d. With n = 8 and d = 2, c is 2, so k =
    // 0 and 1 use w[0] and w[2], the angles 0 and pi/2.
    const size_t c = n / (2 * d);
    for (size_t g = 0; g < c; ++g)
      for (size_t k = 0; k < d; ++k) {
        const size_t j = k + 2 * d * g;
        const TComplex& tw = w[k * c];
        const TComplex& b = X[j + d];
        // b refers into X, so the product must be complete before X[j + d] is overwritten; X[j]
        // changes last because both results need its old value.
        const TComplex t{b.Re * tw.Re - b.Im * tw.Im, b.Re * tw.Im + b.Im * tw.Re};
        X[j + d] = {X[j].Re - t.Re, X[j].Im - t.Im};
        X[j] = {X[j].Re + t.Re, X[j].Im + t.Im};
      }
  }
}

// The centred moving average over M samples (M odd), taken from a copy so
// that every window sees the original values; positions outside the record
// are missing and the mean is over those inside.
void MovingAverage(TSingleArray& Y, int64_t M) {
  const TSingleArray y0 = Y;
  const int64_t n = int64_t(y0.size()), h = M / 2;
  for (int64_t i = 0; i < n; ++i) {
    double sum = 0;
    int64_t missing = 0;
    for (int64_t j = i - h; j <= i + h; ++j)
      if (j >= 0 && j < n)
        sum += y0[size_t(j)];
      else
        ++missing;
    // Sample i itself lies inside, so the divisor is at least 1. At i = 0 with M = 3 one position
    // is missing and the mean is over two samples.
    Y[size_t(i)] = float(sum / double(M - missing));
  }
}

void Butterworth(TSingleArray& Y, int32_t Order, double Dt, double Fc, bool HighPass) {
  std::vector<double> p, q;
  double gain = 1;
  ButterworthSections(Order, Dt, Fc, p, q, gain);
  if (p.empty() || Y.empty()) return;
  // Flipping the sign of p mirrors the response, turning f into fN - f; FilterSignal therefore
  // passes fN minus the wanted corner.
  if (HighPass)
    for (double& v : p) v = -v;
  const size_t d = p.size();
  std::vector<double> z1(d, Y[0]), z2(d, Y[0]);
  for (float& y : Y)
    for (size_t j = 0; j < d; ++j) {
      const double v = gain * y - p[j] * z1[j] - q[j] * z2[j];
      y = float(v);
      z2[j] = z1[j];
      z1[j] = y;
    }
}

void Spectral(TSingleArray& Y, double Dt, double Fn, double Speed, double Low, double High, TPassType PassType,
              TFilterType FilterType) {
  TComplexArray spectrum;
  ForwardFFT(Y, spectrum, false);
  const size_t n = spectrum.size();
  if (n == 0) return;
  if (PassType == AbsoluteValue) {
    Low /= Speed;
    High /= Speed;
  }
  double fl = Low, fh = High;
  if (PassType == FractionValue) {
    fl *= Fn;
    fh *= Fn;
  }
  if (FilterType == High_Pass) fh = Fn;
  if (FilterType == Low_Pass) fl = 0;
  // A zero limit makes the ratio infinite, or undefined against the
  // zero-frequency bin, where every comparison is false.
  for (size_t k = 0; k < n; ++k) {
    // Bins above n / 2 mirror the lower ones: for n = 8, k = 6 has the frequency of k = 2. Both
    // are cleared together, so the filtered signal stays real apart from rounding.
    const double f = double(k <= n / 2 ? k : n - k) / (Dt * double(n));
    const double rl = f / fl, rh = f / fh;
    // The small tolerance keeps a bin that lies on a limit, for the band stop as for the others.
    const bool clear =
        FilterType == Band_Stop ? rl > 1.000001 && rh < 0.999999 : rl < 0.999999 || rh > 1.000001;
    if (clear) spectrum[k] = {};
  }
  TComplexArray signal;
  InverseFFT(spectrum, signal);
  for (size_t i = 0; i < Y.size(); ++i) Y[i] = float(signal[i].Re);
}

}  // namespace

void ForwardFFT(const TSingleArray& Samples, TComplexArray& Spectrum, bool Truncate) {
  Spectrum.clear();
  const size_t l = Samples.size();
  if (l == 0) return;
  const int bits = LengthExponent(l, Truncate);
  const size_t n = size_t(1) << bits;
  double mean = 0;
  // Only a padded transform needs the mean; at an exact or truncated length no position lies past
  // the samples.
  if (n > l) {
    float sum = 0;
    for (float s : Samples) sum += s;
    mean = double(sum) / double(l);
  }
  const std::vector<size_t> entry = BitReversal(bits);
  Spectrum.resize(n);
  for (size_t j = 0; j < n; ++j) Spectrum[j] = {entry[j] < l ? double(Samples[entry[j]]) : mean, 0};
  Butterflies(Spectrum, -1);
}

void InverseFFT(const TComplexArray& Spectrum, TComplexArray& Signal) {
  Signal.clear();
  const size_t l = Spectrum.size();
  if (l == 0) return;
  const int bits = LengthExponent(l, false);
  const size_t n = size_t(1) << bits;
  const std::vector<size_t> entry = BitReversal(bits);
  Signal.resize(n);
  for (size_t j = 0; j < n; ++j)
    if (entry[j] < l) Signal[j] = {Spectrum[entry[j]].Re / double(l), Spectrum[entry[j]].Im / double(l)};
  Butterflies(Signal, 1);
}

void ButterworthSections(int32_t Order, double Dt, double Fc, std::vector<double>& P, std::vector<double>& Q,
                         double& Gain) {
  P.clear();
  Q.clear();
  Gain = 1;
  if (Order <= 0) return;
  const double w = std::sin(std::numbers::pi * Fc * Dt);
  double e = 1;
  const double n = Order;
  for (int i = 1; i <= Order / 2; ++i) {
    const double s = std::sin(double(i - 1) * std::numbers::pi / n + std::numbers::pi / (2 * n));
    const double a = w * s, m = 1 - w * w;
    const double t = (-m + std::sqrt(m * m + 4 * a * a)) / 2;
    const double sq = std::sqrt(t + 1) + std::sqrt(t);
    const double S = sq * sq;
    const double A = 2 * (2 * a * a / t - 1) / S, B = -1 / (S * S);
    P.push_back(-A);
    Q.push_back(1 / (S * S));
    // 1 - A - B equals 1 + p + q, the reciprocal of the section's zero-frequency gain before
    // scaling.
    e *= 1 - A - B;
  }
  if (Order % 2 == 1) {
    const double l = 2 * w * w - 2 * w * std::sqrt(w * w + 1) + 1;
    P.push_back(-l);
    Q.push_back(0);
    e *= 1 - l;
  }
  // Spreads the product evenly over the sections. P is not empty here, since an order of 1 or more
  // yields at least one.
  Gain = std::pow(e, 1.0 / double(P.size()));
}

void FilterSignal(const TSingleArray& X, TSingleArray& Y, double Speed, double Low, double High, TPassType PassType,
                  TFilterType FilterType, int32_t Order, bool Filter20Hz, bool RailMode) {
  const size_t n = X.size();
  if (n < 2 || Y.empty()) return;
  const double dt = (double(X[n - 1]) - double(X[0])) / double(n - 1);
  // The negated comparison also rejects a NaN step, and the unsigned cast a negative type.
  if (!(dt > 0) || unsigned(FilterType) >= unsigned(FilterTypeCount) || Order > MaxButterworthOrder) return;
  const double fn = 1 / (2 * dt);
  switch (FilterType) {
    case LowRectangular: {
      if (RailMode && Filter20Hz) FilterSignal(X, Y, Speed, 0, 20.0, AbsoluteValue, Low_Pass, 0, false, true);
      // Cancels the factor Speed in the next line, so in rail mode the window is High / dt
      // samples.
      if (RailMode) High /= Speed;
      double m = std::nearbyint(High * Speed / dt);  // halves to even
      if (!(m >= 1)) m = 1;                          // no window: nothing to average
      if (m > double(2 * n + 1)) m = double(2 * n + 1);  // beyond the record every window is all of it
      int64_t window = int64_t(m);
      // A centred window needs an odd count: High = 2, Speed = 1 and dt = 0.5 give 4, widened to
      // 5.
      if (window % 2 == 0) ++window;
      MovingAverage(Y, window);
      break;
    }
    case Low_Butterworth:
      Butterworth(Y, Order, dt, PassType == FractionValue ? High * fn : High, false);
      break;
    case High_Butterworth:
      // With dt = 0.01, fN is 50; a corner of 10 is designed as a low-pass at 40 and mirrored back
      // by Butterworth.
      Butterworth(Y, Order, dt, fn - (PassType == FractionValue ? Low * fn : Low), true);
      break;
    default:
      Spectral(Y, dt, fn, Speed, Low, High, PassType, FilterType);
      break;
  }
}

}  // namespace zq::graphs
