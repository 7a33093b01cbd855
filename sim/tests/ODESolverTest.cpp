// Park's method on first-order systems: its coefficients, the start phase
// of implicit Euler sub-steps, the history interpolation, the measured order
// at constant step against closed-form solutions, the decay of very stiff
// linear equations, step control, failures, and Robertson's stiff chemical
// kinetics against GSL's multistep BDF integrator at tight tolerance.

#include <gsl/gsl_errno.h>
#include <gsl/gsl_matrix.h>
#include <gsl/gsl_odeiv2.h>
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

#include "sim/core/MainObject.h"
#include "sim/core/RunSettings.h"
#include "sim/integration/integrators/ODESolver.h"

using namespace zq;
using namespace zq::sim;
using Eigen::MatrixXd;
using Eigen::VectorXd;

namespace {

using TRhs = std::function<VectorXd(double, const VectorXd&)>;
using TJac = std::function<MatrixXd(double, const VectorXd&)>;

class ODESolverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SolverSettings = TSolverSettings{};
    SimulationErrorCode = 0;
    ErrorTolerance = 1e-4;
    OutputStep = 0.01;
  }
  void TearDown() override {
    SolverSettings = TSolverSettings{};
    SimulationErrorCode = 0;
  }
};

// A Newton step for y' = f(t, y): (I - Galpha*J)*DeltaX = Galpha*f(pred) - fCorr1.
void UseNewton(TODESolver& s, TRhs f, TJac J) {
  s.onDoSolution = [f, J](TODESolver* S) {
    const int n = S->NEquations;
    VectorXd y(n), c(n);
    for (int i = 0; i < n; ++i) {
      y[i] = S->pred[i + 1];
      c[i] = S->fCorr1[i + 1];
    }
    MatrixXd M = MatrixXd::Identity(n, n) - S->Galpha * J(S->Time, y);
    VectorXd d = M.partialPivLu().solve(S->Galpha * f(S->Time, y) - c);
    for (int i = 0; i < n; ++i) S->DeltaX[i + 1] = d[i];
  };
}

void UseLinear(TODESolver& s, const MatrixXd& A) {
  UseNewton(
      s, [A](double, const VectorXd& y) -> VectorXd { return A * y; },
      [A](double, const VectorXd&) -> MatrixXd { return A; });
}

// The solver set for constant step h: no step change, no error rejection.
void SetConstantStep(TODESolver& s, double h) {
  s.SolverStart();
  s.h = h;
  s.MaxStep = h;
  s.NIterMax = 1;
  s.SolverError = 10;
  SolverSettings.parkminstepconst = 1e9;
}

void SetState(TODESolver& s, const VectorXd& y) {
  for (int i = 0; i < s.NEquations; ++i) s.X[i + 1] = y[i];
}

VectorXd State(const TODESolver& s) {
  VectorXd y(s.NEquations);
  for (int i = 0; i < s.NEquations; ++i) y[i] = s.X[i + 1];
  return y;
}

// The largest error at the step ends up to T of y' = A*y at constant step h.
double MaxErrorAtConstantStep(const MatrixXd& A, const VectorXd& y0, double h, double T,
                              const std::function<VectorXd(double)>& exact) {
  TODESolver s(int(y0.size()));
  SetConstantStep(s, h);
  UseLinear(s, A);
  SetState(s, y0);
  double err = 0;
  while (s.Time < T - 1e-9 * h) {
    s.DoStep();
    EXPECT_EQ(SimulationErrorCode, 0);
    err = std::max(err, (State(s) - exact(s.Time)).cwiseAbs().maxCoeff());
  }
  EXPECT_NEAR(s.Time, T, 1e-9);
  return err;
}

TEST_F(ODESolverTest, CoefficientsBlendTheTwoAndThreeStepFormulas) {
  struct {
    double alpha, C0, C1, C2, C3, errConst;
  } cases[] = {
      {0.5, -1.0 / 6, 1, -2.5, 5.0 / 3, 0.1},
      {0.0, 0, 0.5, -2, 1.5, (1.0 / 3) / 1.5},  // two-step formula
      {1.0, -1.0 / 3, 1.5, -3, 11.0 / 6, 0},    // three-step formula
  };
  TODESolver s;
  for (const auto& c : cases) {
    s.SetAlpha(c.alpha);
    EXPECT_DOUBLE_EQ(s.Alpha(), c.alpha);
    EXPECT_DOUBLE_EQ(s.Beta, 1 - c.alpha);
    EXPECT_NEAR(s.MethCoef[0], c.C0, 1e-15);
    EXPECT_NEAR(s.MethCoef[1], c.C1, 1e-15);
    EXPECT_NEAR(s.MethCoef[2], c.C2, 1e-15);
    EXPECT_NEAR(s.MethCoef[3], c.C3, 1e-15);
    EXPECT_NEAR(s.ErrorEstimation, c.errConst, 1e-15);
  }
}

TEST_F(ODESolverTest, CreateInitAndStartSetTheirValues) {
  TODESolver s(3);
  EXPECT_EQ(s.NEquations, 3);
  EXPECT_EQ(s.NIterMax, 4);
  EXPECT_EQ(s.NConstStepMin, 4);
  EXPECT_EQ(s.NIterMin, 1);
  EXPECT_DOUBLE_EQ(s.MaxStep, 0.01);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(s.Weights[i], 1);
  ErrorTolerance = 3e-5;
  s.SetAlpha(0.2);
  s.h = 1;
  s.sCount = 7;
  s.SolverStart();
  EXPECT_TRUE(s.IntegrBegin);
  EXPECT_EQ(s.SolverError, 3e-5);
  EXPECT_EQ(s.MethodErrFactor, 32);
  EXPECT_EQ(s.h, 2e-4);
  EXPECT_EQ(s.Alpha(), 0.5);
  EXPECT_EQ(s.sCount, 0);
  s.Init(5);
  EXPECT_EQ(s.NEquations, 5);
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(s.Weights[i], 1);
  TODESolver empty(0);
  EXPECT_FALSE(empty.X);
  EXPECT_EQ(empty.IterationError(), 0);
}

// y' = lambda*y from 1: the start phase takes 2N implicit Euler sub-steps of
// h/N and leaves y(0), y(h), y(2h) in the history. A start discretisation
// below 1 is taken as 2.
TEST_F(ODESolverTest, StartPhaseTakesImplicitEulerSubSteps) {
  const double lambda = -3, h = 0.01;
  struct {
    int setting, N;
  } cases[] = {{2, 2}, {3, 3}, {1, 1}, {0, 2}, {-4, 2}};
  for (const auto& c : cases) {
    SolverSettings.parkstartdiscr = c.setting;
    TODESolver s(1);
    s.SolverStart();
    s.SolverError = 1;
    s.h = h;
    UseLinear(s, MatrixXd::Constant(1, 1, lambda));
    s.X[1] = 1;
    int subStepEnds = 0;
    s.onSingleStepEnd = [&](TObject*) { ++subStepEnds; };
    s.DoStep();
    ASSERT_EQ(SimulationErrorCode, 0);
    const double g = 1 / (1 - lambda * h / c.N);
    EXPECT_FALSE(s.IntegrBegin) << c.setting;
    EXPECT_NEAR(s.Time, 2 * h, 1e-15);
    EXPECT_DOUBLE_EQ(s.w[2][1], 1);
    EXPECT_NEAR(s.w[1][1], std::pow(g, c.N), 1e-14) << c.setting;
    EXPECT_NEAR(s.w[0][1], std::pow(g, 2 * c.N), 1e-14) << c.setting;
    EXPECT_NEAR(s.X[1], std::pow(g, 2 * c.N), 1e-14);
    EXPECT_EQ(subStepEnds, 2 * c.N - 1);
  }
}

// The first Newton correction of a sub-step is the whole Euler increment;
// above the tolerance it halves h and begins the start phase again, until
// the increment lambda*hE/(1 - lambda*hE) is within the tolerance.
TEST_F(ODESolverTest, StartPhaseHalvesUntilTheSubStepIncrementIsWithinTolerance) {
  const double lambda = -3, tol = 1e-4;
  const int N = 2;
  double hExpected = 0.01;
  while (std::fabs(lambda * hExpected / N / (1 - lambda * hExpected / N)) > tol) hExpected /= 2;
  TODESolver s(1);
  s.SolverStart();
  ASSERT_EQ(s.SolverError, tol);
  s.h = 0.01;
  UseLinear(s, MatrixXd::Constant(1, 1, lambda));
  s.X[1] = 1;
  s.DoStep();
  ASSERT_EQ(SimulationErrorCode, 0);
  EXPECT_FALSE(s.IntegrBegin);
  EXPECT_DOUBLE_EQ(s.h, hExpected);
  EXPECT_NEAR(s.Time, 2 * hExpected, 1e-17);
  EXPECT_NEAR(s.X[1], std::pow(1 / (1 - lambda * hExpected / N), 2 * N), 1e-14);
}

TEST_F(ODESolverTest, InterpolationReproducesAQuadraticAtHalfSpacing) {
  auto q = [](double t) { return 2 - 3 * t + 5 * t * t; };
  const double tn = 1.3, h = 0.2;
  TODESolver s(1);
  s.w[0][1] = q(tn);
  s.w[1][1] = q(tn - h);
  s.w[2][1] = q(tn - 2 * h);
  s.DoInterpolation();
  EXPECT_NEAR(s.w[0][1], q(tn), 1e-14);
  EXPECT_NEAR(s.w[1][1], q(tn - h / 2), 1e-14);
  EXPECT_NEAR(s.w[2][1], q(tn - h), 1e-14);
  // A forced rejection of a regular step halves h and the history spacing.
  s.w[0][1] = q(tn);
  s.w[1][1] = q(tn - h);
  s.w[2][1] = q(tn - 2 * h);
  s.IntegrBegin = false;
  s.h = h;
  s.t0 = tn;
  s.Time = tn + h;
  s.sCount = 3;
  s.ForcedReject();
  EXPECT_DOUBLE_EQ(s.h, h / 2);
  EXPECT_DOUBLE_EQ(s.Time, tn);
  EXPECT_EQ(s.sCount, 0);
  EXPECT_NEAR(s.w[1][1], q(tn - h / 2), 1e-14);
}

TEST_F(ODESolverTest, RegularStepUsesQuadraticPredictionAndCorrectorWeight) {
  // History of y = t^2 at spacing h: the prediction is exact for a quadratic,
  // and the derivative assigned to it by the formula is exact too.
  const double h = 0.1, tn = 1.0;
  TODESolver s(1);
  s.SolverStart();
  s.IntegrBegin = false;
  s.h = h;
  s.Time = tn;
  s.w[0][1] = tn * tn;
  s.w[1][1] = (tn - h) * (tn - h);
  s.w[2][1] = (tn - 2 * h) * (tn - 2 * h);
  s.DoStepStart();
  EXPECT_NEAR(s.Galpha, 0.6 * h, 1e-15);
  EXPECT_NEAR(s.pred[1], (tn + h) * (tn + h), 1e-14);
  EXPECT_NEAR(s.fCorr2[1], (tn + h) * (tn + h), 1e-14);
  EXPECT_NEAR(s.fCorr1[1], s.Galpha * 2 * (tn + h), 1e-14);
  EXPECT_NEAR(s.Time, tn + h, 1e-15);
  EXPECT_EQ(s.sCount, 1);
  EXPECT_EQ(s.NIter, 0);
}

TEST_F(ODESolverTest, MeasuredOrderIsTwoAtConstantStep) {
  const double lambda = -2;
  MatrixXd A1 = MatrixXd::Constant(1, 1, lambda);
  VectorXd y1 = VectorXd::Constant(1, 1);
  auto decay = [lambda](double t) { return VectorXd::Constant(1, std::exp(lambda * t)); };
  const double om = 3;
  MatrixXd A2(2, 2);
  A2 << 0, 1, -om * om, 0;
  VectorXd y2(2);
  y2 << 1, 0;
  auto osc = [om](double t) {
    VectorXd y(2);
    y << std::cos(om * t), -om * std::sin(om * t);
    return y;
  };
  struct {
    const char* name;
    MatrixXd A;
    VectorXd y0;
    std::function<VectorXd(double)> exact;
    double T, h;
  } cases[] = {{"decay", A1, y1, decay, 2, 0.01}, {"oscillator", A2, y2, osc, 2 * std::numbers::pi, 2 * std::numbers::pi / 800}};
  for (const auto& c : cases) {
    const double e1 = MaxErrorAtConstantStep(c.A, c.y0, c.h, c.T, c.exact);
    const double e2 = MaxErrorAtConstantStep(c.A, c.y0, c.h / 2, c.T, c.exact);
    const double e3 = MaxErrorAtConstantStep(c.A, c.y0, c.h / 4, c.T, c.exact);
    EXPECT_NEAR(std::log2(e1 / e2), 2, 0.1) << c.name;
    EXPECT_NEAR(std::log2(e2 / e3), 2, 0.1) << c.name;
  }
}

TEST_F(ODESolverTest, StiffDecayIsDampedDownToLambdaHMinusAMillion) {
  const double h = 0.01;
  for (double lh : {-1.0, -10.0, -1e2, -1e4, -1e6}) {
    TODESolver s(1);
    SetConstantStep(s, h);
    UseLinear(s, MatrixXd::Constant(1, 1, lh / h));
    s.X[1] = 1;
    double largest = 0;
    for (int k = 0; k < 60; ++k) {
      s.DoStep();
      ASSERT_EQ(SimulationErrorCode, 0) << lh;
      largest = std::max(largest, std::fabs(s.X[1]));
    }
    EXPECT_LE(largest, 1.0) << lh;
    EXPECT_LT(std::fabs(s.X[1]), 1e-6) << lh;
  }
}

// The step doubles only after more than NConstStepMin steps at constant h,
// only while h < MaxStep and h <= OutputStep/2; DoStep never takes a step
// above MaxStep.
TEST_F(ODESolverTest, StepDoublesOnlyUnderItsConditions) {
  struct {
    double maxStep, outputStep, largestStep;
  } cases[] = {
      {0.01, 1e-3, 8e-4},  // 2e-4, 4e-4, 8e-4: no doubling above half the output step
      {1e-3, 1.0, 1e-3},   // 8e-4 doubles to 1.6e-3, taken as MaxStep
  };
  for (const auto& c : cases) {
    TODESolver s(1);
    s.SolverStart();
    s.SolverError = 1e-3;
    s.MaxStep = c.maxStep;
    OutputStep = c.outputStep;
    UseLinear(s, MatrixXd::Constant(1, 1, -1));
    s.X[1] = 1;
    s.DoStep();
    std::vector<double> steps;
    for (int k = 0; k < 60; ++k) {
      s.DoStep();
      ASSERT_EQ(SimulationErrorCode, 0);
      steps.push_back(s.Time - s.t0);
    }
    // The first NConstStepMin + 1 regular steps keep the starting step.
    for (int k = 0; k <= s.NConstStepMin; ++k) EXPECT_NEAR(steps[size_t(k)], 2e-4, 1e-15);
    EXPECT_NEAR(steps[size_t(s.NConstStepMin + 1)], 4e-4, 1e-15);
    double largest = 0;
    for (double st : steps) largest = std::max(largest, st);
    EXPECT_NEAR(largest, c.largestStep, 1e-15);
    // The solution stays on exp(-t) within the tolerance.
    EXPECT_NEAR(s.X[1], std::exp(-s.Time), 1e-3);
  }
}

// The step control on a set difference of corrector and predictor:
// E = 0.1*|pred - fCorr2| against the tolerance 1e-3 at h = 1e-3.
TEST_F(ODESolverTest, StepControlAnswersByErrorStepCountAndLimits) {
  const double tol = 1e-3, h = 1e-3;
  struct {
    const char* name;
    double E;
    int sCount;
    double maxStep, outputStep, minstepconst, minstep;
    int answer, code;
    double hAfter;
  } cases[] = {
      {"well below", 0.99 * tol / 32, 5, 0.01, 1, 0, 1e-12, swdIncrease, 0, h},
      {"not 32 times below", 1.01 * tol / 32, 5, 0.01, 1, 0, 1e-12, swdDone, 0, h},
      {"too few constant steps", 0, 4, 0.01, 1, 0, 1e-12, swdDone, 0, h},
      {"at the largest step", 0, 5, h, 1, 0, 1e-12, swdDone, 0, h},
      {"above half the output step", 0, 5, 0.01, 1.9 * h, 0, 1e-12, swdDone, 0, h},
      {"above the tolerance", 1.01 * tol, 5, 0.01, 1, 0, 1e-12, swdReject, 0, h / 2},
      {"constant-step minimum", 1.01 * tol, 5, 0.01, 1, h / 2, 1e-12, swdDone, 0, h},
      {"below the minimum step", 1.01 * tol, 5, 0.01, 1, 0, 0.6 * h, swdDone, 18, h / 2},
  };
  for (const auto& c : cases) {
    SimulationErrorCode = 0;
    SolverSettings.parkminstepconst = c.minstepconst;
    SolverSettings.parkminstep = c.minstep;
    OutputStep = c.outputStep;
    TODESolver s(2);
    s.SolverStart();
    s.IntegrBegin = false;
    s.SolverError = tol;
    s.h = h;
    s.MaxStep = c.maxStep;
    s.sCount = c.sCount;
    s.t0 = 0.5;
    s.Time = 0.5 + h;
    s.fCorr2[1] = s.pred[1] = 3;
    s.fCorr2[2] = 2;
    s.pred[2] = 2 + c.E / 0.1;
    s.w[2][1] = 1;
    s.w[1][1] = 2;
    s.w[0][1] = 4;
    EXPECT_EQ(s.DoStepControl(), c.answer) << c.name;
    EXPECT_EQ(SimulationErrorCode, c.code) << c.name;
    EXPECT_DOUBLE_EQ(s.h, c.hAfter) << c.name;
    if (c.E > 0) EXPECT_EQ(s.imaxerr, 2) << c.name;
    if (c.answer == swdReject) {
      EXPECT_EQ(s.Time, 0.5) << c.name;
      EXPECT_EQ(s.sCount, 0) << c.name;
      EXPECT_DOUBLE_EQ(s.w[1][1], -0.125 * 1 + 0.75 * 2 + 0.375 * 4) << c.name;
    } else if (c.code == 0) {
      EXPECT_DOUBLE_EQ(s.w[1][1], 2) << c.name;
    }
  }
}

// With one iteration allowed a regular step ends after its first Newton
// correction; with more it iterates until the correction is within the
// tolerance (y' = -y^2, whose Newton corrections do not vanish at once).
TEST_F(ODESolverTest, IterationLimitDecidesWhenARegularStepConverges) {
  for (int maxIter : {1, 4}) {
    TODESolver s(1);
    s.SolverStart();
    s.SolverError = 1e-9;
    s.MaxStep = 0.05;
    s.NIterMax = maxIter;
    SolverSettings.parkminstepconst = 1;
    UseNewton(
        s, [](double, const VectorXd& y) -> VectorXd { return -y.cwiseProduct(y); },
        [](double, const VectorXd& y) -> MatrixXd { return MatrixXd::Constant(1, 1, -2 * y[0]); });
    s.X[1] = 1;
    s.SolverError = 1;
    s.h = 0.05;
    s.DoStep();
    s.SolverError = 1e-9;
    for (int k = 0; k < 5; ++k) {
      s.DoStep();
      ASSERT_EQ(SimulationErrorCode, 0);
      if (maxIter == 1)
        EXPECT_EQ(s.NIter, 1);
      else {
        EXPECT_GE(s.NIter, 2);
        EXPECT_LT(s.Error, 1e-9);
      }
    }
    // Within the error of the implicit Euler start: 4 sub-steps of
    // hE^2*|y''|/2 with hE = 0.025 and |y''| = 2|y|^3 <= 2.
    EXPECT_NEAR(s.X[1], 1 / (1 + s.Time), 2.5e-3);
  }
}

TEST_F(ODESolverTest, ErrorControlHalvesTheStepUnlessItIsTheConstantStepMinimum) {
  // The oscillator at a step far too large for the tolerance.
  MatrixXd A(2, 2);
  A << 0, 1, -100, 0;
  struct {
    double minstepconst;
    bool halves;
  } cases[] = {{0, true}, {0.05, false}};
  for (const auto& c : cases) {
    SolverSettings.parkminstepconst = c.minstepconst;
    TODESolver s(2);
    s.SolverStart();
    s.SolverError = 100;  // the start phase passes
    s.MaxStep = 0.1;
    s.h = 0.1;
    UseLinear(s, A);
    s.X[1] = 1;
    s.DoStep();
    s.SolverError = 1e-6;
    s.DoStep();
    ASSERT_EQ(SimulationErrorCode, 0);
    if (c.halves)
      EXPECT_LT(s.Time - s.t0, 0.1 / 2 + 1e-15);
    else
      EXPECT_NEAR(s.Time - s.t0, 0.1, 1e-15);
  }
}

TEST_F(ODESolverTest, FailuresStopTheStepAndKeepTheAcceptedState) {
  // A correction that never shrinks: the start phase halves down to the
  // minimum step and gives 18.
  SolverSettings.parkminstep = 1e-6;
  TODESolver s(2);
  s.SolverStart();
  s.X[1] = 4;
  s.X[2] = 5;
  int calls = 0;
  s.onDoSolution = [&](TODESolver* S) {
    ++calls;
    S->DeltaX[1] = 1;
    S->DeltaX[2] = 0;
  };
  s.DoStep();
  EXPECT_EQ(SimulationErrorCode, 18);
  EXPECT_LE(s.h / 2, 0.01 * SolverSettings.parkminstep);
  EXPECT_EQ(s.X[1], 4);
  EXPECT_EQ(s.X[2], 5);
  EXPECT_EQ(s.imaxerr, 1);
  EXPECT_LT(calls, 100);

  // An error of the handler ends the step at once.
  SimulationErrorCode = 0;
  TODESolver r(1);
  SetConstantStep(r, 0.01);
  UseLinear(r, MatrixXd::Constant(1, 1, -1));
  r.X[1] = 1;
  r.DoStep();
  r.DoStep();
  const double accepted = r.X[1], t = r.Time;
  r.onDoSolution = [](TODESolver*) { SimulationErrorCode = 1000; };
  r.DoStep();
  EXPECT_EQ(SimulationErrorCode, 1000);
  EXPECT_EQ(r.X[1], accepted);
  EXPECT_EQ(r.w[0][1], accepted);
  EXPECT_NEAR(r.Time, t + 0.01, 1e-15);
}

TEST_F(ODESolverTest, ErrorRejectionBelowTheMinimumStepGives18) {
  SolverSettings.parkminstep = 0.004;
  MatrixXd A(2, 2);
  A << 0, 1, -100, 0;
  TODESolver s(2);
  s.SolverStart();
  s.SolverError = 1;
  s.MaxStep = 0.01;
  s.h = 0.01;
  UseLinear(s, A);
  s.X[1] = 1;
  s.DoStep();
  const double y1 = s.X[1];
  s.SolverError = 1e-12;
  s.DoStep();
  EXPECT_EQ(SimulationErrorCode, 18);
  EXPECT_EQ(s.X[1], y1);
}

// Robertson's chemical kinetics, stiff over many decades, with weights that
// scale the small intermediate species.
int RobertsonRhs(double, const double y[], double f[], void*) {
  f[0] = -0.04 * y[0] + 1e4 * y[1] * y[2];
  f[2] = 3e7 * y[1] * y[1];
  f[1] = -f[0] - f[2];
  return GSL_SUCCESS;
}
int RobertsonJac(double, const double y[], double* dfdy, double dfdt[], void*) {
  gsl_matrix_view m = gsl_matrix_view_array(dfdy, 3, 3);
  gsl_matrix_set(&m.matrix, 0, 0, -0.04);
  gsl_matrix_set(&m.matrix, 0, 1, 1e4 * y[2]);
  gsl_matrix_set(&m.matrix, 0, 2, 1e4 * y[1]);
  gsl_matrix_set(&m.matrix, 2, 0, 0);
  gsl_matrix_set(&m.matrix, 2, 1, 6e7 * y[1]);
  gsl_matrix_set(&m.matrix, 2, 2, 0);
  for (int j = 0; j < 3; ++j)
    gsl_matrix_set(&m.matrix, 1, j, -gsl_matrix_get(&m.matrix, 0, j) - gsl_matrix_get(&m.matrix, 2, j));
  for (int i = 0; i < 3; ++i) dfdt[i] = 0;
  return GSL_SUCCESS;
}

TEST_F(ODESolverTest, NewtonIterationsMeetAReferenceOnRobertsonsProblem) {
  TODESolver s(3);
  s.SolverStart();
  s.SolverError = 1e-7;
  s.MaxStep = 1.0;
  OutputStep = 100;
  s.NIterMax = 4;
  s.Weights[2] = 1e4;
  UseNewton(
      s,
      [](double t, const VectorXd& y) -> VectorXd {
        VectorXd f(3);
        RobertsonRhs(t, y.data(), f.data(), nullptr);
        return f;
      },
      [](double t, const VectorXd& y) -> MatrixXd {
        Eigen::Matrix<double, 3, 3, Eigen::RowMajor> J;
        double dfdt[3];
        RobertsonJac(t, y.data(), J.data(), dfdt, nullptr);
        return J;
      });
  s.X[1] = 1;
  int steps = 0;
  while (s.Time < 40 && steps < 200000) {
    s.DoStep();
    ASSERT_EQ(SimulationErrorCode, 0);
    ++steps;
  }
  ASSERT_GE(s.Time, 40);

  gsl_odeiv2_system sys{RobertsonRhs, RobertsonJac, 3, nullptr};
  gsl_odeiv2_driver* d = gsl_odeiv2_driver_alloc_y_new(&sys, gsl_odeiv2_step_msbdf, 1e-10, 1e-12, 1e-12);
  double t = 0, y[3] = {1, 0, 0};
  ASSERT_EQ(gsl_odeiv2_driver_apply(d, &t, s.Time, y), GSL_SUCCESS);
  gsl_odeiv2_driver_free(d);

  EXPECT_NEAR(s.X[1] + s.X[2] + s.X[3], 1, 1e-10);  // the method keeps linear invariants
  EXPECT_NEAR(s.X[1], y[0], 1e-4);
  EXPECT_NEAR(s.X[3], y[2], 1e-4);
  EXPECT_NEAR(s.X[2], y[1], 1e-2 * y[1]);
}

}  // namespace
