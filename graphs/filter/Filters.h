#pragma once
// Digital filters and spectra of one recorded time history: the values y,
// sampled at the abscissa values x, are smoothed or band-limited in place.
//
// Every filter takes the mean abscissa step dt = (x[n-1] - x[0]) / (n - 1)
// and treats the samples as equally spaced; the Nyquist frequency is
// fN = 1 / (2 dt). Sample arrays are 32-bit floats; sums, spectra and
// filter states are 64-bit.
//
// No window and no message here: pure computation on arrays.

#include <cstdint>
#include <vector>

#include "numerics/DyxOArr.h"
#include "sim/core/model/FilterParam.h"

namespace zq::graphs {

using numerics::TSingleArray;
using sim::TFilterType;
using sim::TPassType;

struct TComplex {
  double Re = 0;
  double Im = 0;
};
using TComplexArray = std::vector<TComplex>;

// The highest Butterworth order FilterSignal computes.
constexpr int32_t MaxButterworthOrder = 20;

// Radix-2 transform, decimation in time, without scaling:
// X[m] = sum x[t] e^(-2 pi i m t / N). With Truncate the length is the
// largest power of two not above the sample count and the samples beyond
// it are dropped; otherwise it is the smallest power of two not below it
// and the positions past the samples hold their mean (summed in 32 bits).
// No samples give an empty spectrum.
void ForwardFFT(const TSingleArray& Samples, TComplexArray& Spectrum, bool Truncate);

// The inverse transform of L entries, of length N = the smallest power of
// two not below L; entries are divided by L, positions past them are 0.
void InverseFFT(const TComplexArray& Spectrum, TComplexArray& Signal);

// The low-pass Butterworth cascade of the given order at the corner
// frequency Fc for the step Dt: floor(Order/2) second-order sections
// y = g x - p y1 - q y2, plus one first-order section (q = 0) for an odd
// order. Every section has the same gain; the cascade's gain at zero
// frequency is 1. Order 0 (or less) gives no section and gain 1.
void ButterworthSections(int32_t Order, double Dt, double Fc, std::vector<double>& P, std::vector<double>& Q,
                         double& Gain);

// Filters Y in place (the types and their limits as TFilterParam keeps
// them). Speed converts frequencies in Hz into frequencies per unit of a
// distance abscissa (1 otherwise); RailMode is the program's rail-vehicle
// mode, Filter20Hz asks for a 20 Hz low-pass before the moving average in
// that mode. Y stays unchanged for fewer than two abscissa values, a mean
// step that is not positive, an order above MaxButterworthOrder or a type
// that is not a filter.
void FilterSignal(const TSingleArray& X, TSingleArray& Y, double Speed, double Low, double High, TPassType PassType,
                  TFilterType FilterType, int32_t Order, bool Filter20Hz, bool RailMode);

}  // namespace zq::graphs
