#pragma once
// The crank-slider sample held by its spring: the model text started at a
// given crank angle, and the crank angle of least potential found with
// GSL's Brent minimiser from the closed-form kinematics.

#include <gsl/gsl_errno.h>
#include <gsl/gsl_min.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "linan/tests/CoordinateEditorSupport.h"

namespace zq::linan::testing {

inline constexpr double g = 9.81;

inline std::string Num(double v) {
  char b[64];
  std::snprintf(b, sizeof b, "%.17g", v);
  return b;
}

// The crank-slider held by a spring from the base to the slider: the crank
// angle where the potential V = k/2 (s - s0)^2 + g sum m z has its minimum
// (s the slider's distance from the crank shaft), from the closed-form
// kinematics and GSL's Brent minimiser. The spring of rest length 0.3 has
// two minima, one with the crank below the horizontal and one above.
inline double CrankSliderPotential(double theta, void* params) {
  const double k = *static_cast<double*>(params), r = 0.1, l = 0.3, s0 = 0.3;
  const double s = r * std::cos(theta) + std::sqrt(l * l - r * r * std::sin(theta) * std::sin(theta));
  // Crank (1 kg, centre at r/2) and rod (2 kg, centre midway): both at
  // height -r/2 sin(theta); the slider stays at height 0.
  return k / 2 * (s - s0) * (s - s0) - g * (1 + 2) * r / 2 * std::sin(theta);
}

inline double PotentialMinimum(double k, double Lower, double Upper) {
  gsl_function f{&CrankSliderPotential, &k};
  double guess = Lower, best = 1e300;
  for (int i = 1; i < 400; ++i) {
    const double x = Lower + (Upper - Lower) * i / 400;
    if (const double v = CrankSliderPotential(x, &k); v < best) best = v, guess = x;
  }
  gsl_min_fminimizer* m = gsl_min_fminimizer_alloc(gsl_min_fminimizer_brent);
  gsl_min_fminimizer_set(m, &f, guess, Lower, Upper);
  for (int i = 0; i < 200; ++i) {
    gsl_min_fminimizer_iterate(m);
    if (gsl_min_test_interval(gsl_min_fminimizer_x_lower(m), gsl_min_fminimizer_x_upper(m), 1e-12, 0) == GSL_SUCCESS)
      break;
  }
  const double x = gsl_min_fminimizer_x_minimum(m);
  gsl_min_fminimizer_free(m);
  return x;
}

// The sample's text with k given and the crank started at Theta degrees
// (the rod, the slider and the cut joint placed to close the loop).
inline std::string CrankSliderText(double k, double Theta) {
  std::string s = SampleText("CrankSliderSpringModel");
  auto replace = [&](const std::string& From, const std::string& To) {
    const size_t at = s.find(From);
    ASSERT_NE(at, std::string::npos) << From;
    s.replace(at, From.size(), To);
  };
  replace("cnst=(k# 100#", "cnst=(k# " + Num(k) + "#");
  const double r = 0.1, l = 0.3, t = Theta * M_PI / 180;
  const double px = r * std::cos(t), pz = -r * std::sin(t);
  const double x = px + std::sqrt(l * l - pz * pz);
  const double rod = std::atan2(pz, x - px) * 180 / M_PI;  // the rod's angle, positive turning x towards -z
  replace("x0=80;", "x0=" + Num(Theta) + ";");
  replace("x0=-99.1637596954;", "x0=" + Num(rod - Theta) + ";");
  replace("x0=0.300740075854;", "x0=" + Num(x) + ";");
  replace("x0=19.1637596954;", "x0=" + Num(-rod) + ";");
  return s;
}

}  // namespace zq::linan::testing
