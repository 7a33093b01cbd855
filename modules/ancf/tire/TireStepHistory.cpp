/*
 * Shifts and resamples the stored step levels of a tire, treating coordinates and velocities
 * alike.
 */
#include "modules/ancf/tire/TireStepHistory.h"

#include <cstddef>
#include <utility>

namespace zq::modules::ancf {

using std::size_t;

void TTireStepHistory::Allocate(int Count) {
  for (int l = 0; l < 4; ++l) {
    X[size_t(l)].assign(size_t(Count > 0 ? Count : 0), 0.0);
    V[size_t(l)].assign(size_t(Count > 0 ? Count : 0), 0.0);
  }
  StepIncreased = false;
}

void TTireStepHistory::Free() {
  for (int l = 0; l < 4; ++l) {
    X[size_t(l)] = {};
    V[size_t(l)] = {};
  }
  StepIncreased = false;
}

void TTireStepHistory::ExchangeArrays() {
  for (auto* levels : {&X, &V}) {
    auto& a = *levels;
    if (StepIncreased) {
      std::swap(a[2], a[3]);
      continue;
    }
    // The oldest level is set aside and the rest move from the back, so none is overwritten before
    // it has moved; the buffers change hands without copying.
    std::vector<double> oldest = std::move(a[3]);
    a[3] = std::move(a[2]);
    a[2] = std::move(a[1]);
    a[1] = std::move(a[0]);
    a[0] = std::move(oldest);
  }
}

void TTireStepHistory::Interpolate(const std::vector<int>& Starts) {
  for (auto* levels : {&X, &V}) {
    auto& a = *levels;
    for (int s : Starts) {
      if (s < 0) continue;
      for (size_t i = size_t(s); i < size_t(s) + 6 && i < a[0].size(); ++i) {
        const double x0 = a[0][i], x1 = a[1][i], x2 = a[2][i];
        a[2][i] = x1;
        // All three old values were read before the writes. With 0, 1, 4 (a square sampled at 0,
        // -1, -2) this gives 0.25, the exact value at -0.5.
        a[1][i] = 0.375 * x0 + 0.75 * x1 - 0.125 * x2;
      }
    }
  }
}

}  // namespace zq::modules::ancf
