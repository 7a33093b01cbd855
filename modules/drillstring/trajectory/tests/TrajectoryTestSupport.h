#pragma once
// Helpers of the trajectory tests: surveys from tables of stations, a
// Gauss-Legendre rule for the direction integral of constant-rate segments,
// and the survey curves of the model as a second implementation.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "base/LocalisedStrings.h"
#include "model/elements/CurveData.h"
#include "model/object/ZQCustomObject.h"
#include "modules/drillstring/trajectory/Wellpath.h"

namespace zq::modules::drillstring::testing {

constexpr double Pi = std::numbers::pi;
constexpr double Deg = Pi / 180;
constexpr double Ft = 0.3048;

struct TStation {
  double MD, Inc, Azi;  // m, degrees, degrees
};

inline void Fill(TSurveyPointList& List, const std::vector<TStation>& Stations) {
  List.Clear();
  for (const auto& s : Stations) {
    TSurveyPoint* p = List.NewPoint();
    p->MD = s.MD;
    p->Inc = s.Inc;
    p->Azi = s.Azi;
  }
}

// Nodes and weights of the n-point Gauss-Legendre rule on [-1, 1], by
// Newton's method on the Legendre polynomial.
inline void GaussLegendre(int n, std::vector<double>& x, std::vector<double>& w) {
  x.assign(size_t(n), 0);
  w.assign(size_t(n), 0);
  for (int i = 0; i < n; ++i) {
    double z = std::cos(Pi * (i + 0.75) / (n + 0.5)), dp = 0;
    for (int it = 0; it < 100; ++it) {
      double p0 = 1, p1 = z;
      for (int k = 2; k <= n; ++k) {
        const double p2 = ((2 * k - 1) * z * p1 - (k - 1) * p0) / k;
        p0 = p1;
        p1 = p2;
      }
      dp = n * (z * p1 - p0) / (z * z - 1);
      const double dz = p1 / dp;
      z -= dz;
      if (std::fabs(dz) < 1e-16) break;
    }
    x[size_t(i)] = z;
    w[size_t(i)] = 2 / ((1 - z * z) * dp * dp);
  }
}

// (north, east, down) travelled over a length L with inclination and
// azimuth (radians) varying linearly from (I1, A1) by (dI, dA): the
// integral of the direction by the 20-point rule.
inline std::array<double, 3> ConstantRateDisplacement(double I1, double A1, double dI, double dA, double L) {
  std::vector<double> x, w;
  GaussLegendre(20, x, w);
  std::array<double, 3> r{0, 0, 0};
  for (size_t k = 0; k < x.size(); ++k) {
    const double f = (x[k] + 1) / 2, I = I1 + dI * f, A = A1 + dA * f;
    r[0] += w[k] * std::sin(I) * std::cos(A);
    r[1] += w[k] * std::sin(I) * std::sin(A);
    r[2] += w[k] * std::cos(I);
  }
  for (double& v : r) v *= L / 2;
  return r;
}

// The model's survey curve of the same stations (arc length = MD); its
// station positions, origin at the first station.
template <class TCurve>
std::vector<numerics::TVector3> ModelStations(const std::vector<TStation>& Stations) {
  model::TZQCustomObject object;
  TCurve c(&object);
  for (const auto& s : Stations) c.AddNumericPoint(numerics::TVector3(s.MD, s.Inc, s.Azi));
  c.InitCurve();
  return c.Stations;
}

class TrajectoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
  }
};

}  // namespace zq::modules::drillstring::testing
