// The classical fourth-order Runge-Kutta step of the whole model over the
// equations of the first tree: step division, stage times, measured order
// against closed-form oscillators in two subsystems, and a failing
// evaluation.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "EomFixtures.h"
#include "sim/integration/integrators/TreeSteps.h"

using namespace zq;
using namespace zq::sim;
using namespace zq::sim::testing;

namespace {

// Subsystem 1: x1'' = -w^2 x1, and m x2'' + k x2 = F cos(W t);
// subsystem 2: m x'' + c x' + k x = 0 (under-damped). The residual r is
// such that the accelerations are -M^-1 r.
struct TOscillators {
  double w = 3, m = 2, k = 8, F = 1.5, W = 1.3, md = 1, c = 0.6, kd = 5;
  std::vector<double> stageTimes;

  explicit TOscillators(TEomTreeFixture& Fx) : fx(Fx) {
    UseJacobians = false;
    IntegrationMethod = 2;
    Fx.Mass[0] = MatrixXd::Identity(2, 2);
    Fx.Mass[0](1, 1) = m;
    Fx.Mass[1] = MatrixXd::Constant(1, 1, md);
    Fx.Evaluate = [this] {
      stageTimes.push_back(ModelTime);
      const IntegrRec& a = fx.Sub(1).IntegrSet;
      const IntegrRec& b = fx.Sub(2).IntegrSet;
      fx.Residual[0][0] = w * w * a.pred_[1][1];
      fx.Residual[0][1] = k * a.pred_[1][2] - F * std::cos(W * ModelTime);
      fx.Residual[1][0] = kd * b.pred_[1][1] + c * b.pred_[2][1];
    };
    SetStart();
  }
  void SetStart() {
    fx.Sub(1).xss[1][1] = 1;
    fx.Sub(1).xss[2][1] = 0;
    fx.Sub(1).xss[1][2] = 0;
    fx.Sub(1).xss[2][2] = 0;
    fx.Sub(2).xss[1][1] = 1;
    fx.Sub(2).xss[2][1] = 0;
  }
  // Closed forms of the coordinates and velocities at t.
  std::vector<double> Exact(double t) const {
    const double P = (F / m) / (k / m - W * W), wn = std::sqrt(kd / md), z = c / (2 * std::sqrt(kd * md));
    const double wd = wn * std::sqrt(1 - z * z), e = std::exp(-z * wn * t);
    const double w2 = std::sqrt(k / m);
    return {std::cos(w * t),
            -w * std::sin(w * t),
            P * (std::cos(W * t) - std::cos(w2 * t)),
            P * (-W * std::sin(W * t) + w2 * std::sin(w2 * t)),
            e * (std::cos(wd * t) + z * wn / wd * std::sin(wd * t)),
            -e * wn * wn / wd * std::sin(wd * t)};
  }
  // y' = f(t, y) of the same model, y = (x1, v1, x2, v2, x3, v3).
  std::vector<double> Rhs(double t, const std::vector<double>& y) const {
    return {y[1], -w * w * y[0], y[3], (F * std::cos(W * t) - k * y[2]) / m, y[5], -(kd * y[4] + c * y[5]) / md};
  }
  // The classical scheme written out for y' = f(t, y), as the reference of
  // n steps of h from the start.
  std::vector<double> ClassicalSteps(double h, int n) const {
    std::vector<double> y = {1, 0, 0, 0, 1, 0};
    auto axpy = [](const std::vector<double>& a, double s, const std::vector<double>& b) {
      std::vector<double> r(a);
      for (size_t i = 0; i < r.size(); ++i) r[i] += s * b[i];
      return r;
    };
    double t = 0;
    for (int i = 0; i < n; ++i) {
      const auto k1 = Rhs(t, y), k2 = Rhs(t + h / 2, axpy(y, h / 2, k1)), k3 = Rhs(t + h / 2, axpy(y, h / 2, k2)),
                 k4 = Rhs(t + h, axpy(y, h, k3));
      for (size_t j = 0; j < y.size(); ++j) y[j] += h / 6 * (k1[j] + 2 * k2[j] + 2 * k3[j] + k4[j]);
      t += h;
    }
    return y;
  }
  std::vector<double> State() const {
    return {fx.Sub(1).xss[1][1], fx.Sub(1).xss[2][1], fx.Sub(1).xss[1][2],
            fx.Sub(1).xss[2][2], fx.Sub(2).xss[1][1], fx.Sub(2).xss[2][1]};
  }
  double Error(double t) const {
    const auto e = Exact(t), s = State();
    double m = 0;
    for (size_t i = 0; i < e.size(); ++i) m = std::max(m, std::fabs(e[i] - s[i]));
    return m;
  }
  TEomTreeFixture& fx;
};

TEST(RungeKuttaStep, DividesTheIntervalAndEvaluatesAtTheStageTimes) {
  struct {
    double t0, t1, h;
    std::vector<double> steps;
  } cases[] = {
      {0, 0.01, 0.003, {0.003, 0.003, 0.003, 0.001}},
      {0, 0, 0.003, {}},
      {0, 0.0108, 0.003, {0.003, 0.003, 0.003, 0.003, -0.0012}},  // L/h rounds up
      {0, 0.25, 0.1, {0.1, 0.1, 0.05}},                             // 2.5 rounds to even
      {0.5, 0.2, 0.1, {-0.1, -0.1, -0.1}},                          // backwards, h taken negative
  };
  for (const auto& c : cases) {
    TEomTreeFixture Fx({2, 1});
    TOscillators model(Fx);
    RungeKuttaStep(c.t0, c.t1, c.h);
    ASSERT_EQ(SimulationErrorCode, 0);
    ASSERT_EQ(model.stageTimes.size(), 4 * c.steps.size()) << c.t1;
    double t = c.t0;
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const double s = c.steps[i];
      const double expected[4] = {t, t + s / 2, t + s / 2, t + s};
      for (int j = 0; j < 4; ++j) EXPECT_NEAR(model.stageTimes[4 * i + size_t(j)], expected[j], 1e-15);
      t += s;
    }
    if (!c.steps.empty()) {
      EXPECT_NEAR(ModelTime, c.t1, 1e-15);
      EXPECT_NEAR(Fx.Tree().Time(), c.t1, 1e-15);
    }
    EXPECT_EQ(Fx.Tree()._GAlpha(), 1);
    EXPECT_EQ(Fx.Tree()._GAlpha2(), 1);
  }
}

TEST(RungeKuttaStep, MeasuredOrderIsFour) {
  const double T = 2;
  std::vector<double> errors;
  for (double h : {0.1, 0.05, 0.025}) {
    TEomTreeFixture Fx({2, 1});
    TOscillators model(Fx);
    RungeKuttaStep(0, T, h);
    ASSERT_EQ(SimulationErrorCode, 0);
    errors.push_back(model.Error(T));
  }
  EXPECT_NEAR(std::log2(errors[0] / errors[1]), 4, 0.15);
  EXPECT_NEAR(std::log2(errors[1] / errors[2]), 4, 0.15);
  // The state is that of the classical scheme.
  TEomTreeFixture Fx({2, 1});
  TOscillators model(Fx);
  RungeKuttaStep(0, 1, 0.1);
  const auto ref = model.ClassicalSteps(0.1, 10), st = model.State();
  for (size_t i = 0; i < ref.size(); ++i) EXPECT_NEAR(st[i], ref[i], 1e-13) << i;
}

TEST(RungeKuttaStep, AFailedEvaluationKeepsTheStateOfTheStepStart) {
  TEomTreeFixture Fx({2, 1});
  TOscillators model(Fx);
  auto evaluate = Fx.Evaluate;
  Fx.Evaluate = [&] {
    evaluate();
    if (model.stageTimes.size() == 6) Fx.FailEvaluation = true;  // second step, stage 2
  };
  RungeKuttaStep(0, 0.3, 0.1);
  EXPECT_EQ(SimulationErrorCode, 1000000);
  EXPECT_EQ(model.stageTimes.size(), 6u);
  // x and v hold the state after the first step.
  const auto ref = model.ClassicalSteps(0.1, 1), st = model.State();
  for (size_t i = 0; i < ref.size(); ++i) EXPECT_NEAR(st[i], ref[i], 1e-14) << i;
}

}  // namespace
