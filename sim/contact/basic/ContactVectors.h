#pragma once
// Small vector helpers of the contacts that must keep values that are not
// numbers out of their results.

#include <cmath>

#include "numerics/VecMat3D.h"

namespace zq::sim {

// The unit vector of v; zero for a zero or not finite length.
inline numerics::TVector3 SafeUnit(const numerics::TVector3& v) {
  const double a = v.abs();
  return a > 0 && std::isfinite(a) ? v.mul(1.0 / a) : numerics::TVector3(0.0);
}

inline bool IsFiniteVector(const numerics::TVector3& v) {
  return std::isfinite(v._[1]) && std::isfinite(v._[2]) && std::isfinite(v._[3]);
}

inline double SignOf(double x) { return x > 0 ? 1.0 : (x < 0 ? -1.0 : 0.0); }

}  // namespace zq::sim
