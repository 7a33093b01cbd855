// The Park step of a subsystem tree (and the two-step backward-difference
// step that shares it): the start phase, the predictors and weights, the
// measured order at constant step against closed forms, the decay of very
// stiff equations, step control, the lock-step with the tree's first-order
// solver, the failures, and the accelerations of the initial state.

#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <memory>
#include <vector>

#include "sim/core/MainObject.h"
#include "sim/core/RunSettings.h"
#include "sim/forcelaws/SubsLibraryCalls.h"
#include "sim/integration/integrators/ODESolver.h"
#include "sim/integration/integrators/TreeSteps.h"
#include "sim/tests/IntegratorFixtures.h"

using namespace zq;
using namespace zq::sim;
using namespace zq::sim::testing;

namespace {

using Vec1 = Eigen::Matrix<double, 1, 1>;

class ParkTreeStepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SolverSettings = TSolverSettings{};
    DecreasePrediction = false;
    SimulationErrorCode = 0;
  }
  void TearDown() override {
    SolverSettings = TSolverSettings{};
    SubsLibraryRoutines = TSubsLibraryRoutines{};
    SimulationErrorCode = 0;
  }
};

// A tree ready for its start phase with the step h.
void Begin(TIntegratorTree& T, double h) {
  T.Tree().SetNRightEquations(1);
  T.Tree().h_[2] = h;
  T.Tree().SetIntegrBegin(true);
  AcceptedStepCount = RejectedStepCount = 0;
}

// Steps until TEnd; false on an error.
bool RunPark(TIntegratorTree& T, int Method, double TEnd) {
  while (T.Tree().Time() < TEnd - 1e-9) {
    ParkTreeStep(1, Method);
    if (SimulationErrorCode != 0) return false;
  }
  return true;
}

// Constant step h: no error control, no doubling, one iteration per step.
void ConstantStep(double h) {
  SolverSettings.parkvarstep = false;
  SolverSettings.parkmaxstep = h;
  ErrorTolerance = 1;
  OutputStep = 1;
}

// The global error at t = 1 of x'' = lambda*x' (v' = lambda*v, v(0) = 1) or
// of the oscillator x'' = -w^2 x (x(0) = 1, v(0) = 0), in x and v.
double GlobalError(int Method, bool Oscillator, double h) {
  const double lambda = -2, w = 3;
  TOdeTree<1> T([&](const Vec1& x, const Vec1& v, double) -> Vec1 {
    return Oscillator ? Vec1(-w * w * x[0]) : Vec1(lambda * v[0]);
  });
  ConstantStep(h);
  Begin(T, h);
  if (Oscillator)
    T.SetState({1}, {0});
  else
    T.SetState({0}, {1});
  EXPECT_TRUE(RunPark(T, Method, 1.0));
  const double t = T.Tree().Time();
  EXPECT_NEAR(t, 1.0, 1e-9);
  const double x = Oscillator ? std::cos(w * t) : (std::exp(lambda * t) - 1) / lambda;
  const double v = Oscillator ? -w * std::sin(w * t) : std::exp(lambda * t);
  return std::max(std::fabs(T.X(1) - x), std::fabs(T.V(1) - v));
}

TEST_F(ParkTreeStepTest, MeasuredOrderAtConstantStepIsTwo) {
  for (int method : {5, 8})
    for (bool oscillator : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "method " << method << (oscillator ? " oscillator" : " decay"));
      const double e1 = GlobalError(method, oscillator, 0.01);
      const double e2 = GlobalError(method, oscillator, 0.005);
      const double e3 = GlobalError(method, oscillator, 0.0025);
      EXPECT_NEAR(std::log2(e1 / e2), 2.0, 0.1);
      EXPECT_NEAR(std::log2(e2 / e3), 2.0, 0.1);
    }
}

TEST_F(ParkTreeStepTest, VeryStiffEquationsDecay) {
  const double h = 0.01;
  for (int method : {5, 8})
    for (double lh : {-10.0, -1e3, -1e6}) {
      SCOPED_TRACE(::testing::Message() << "method " << method << " lambda*h " << lh);
      const double lambda = lh / h;
      TOdeTree<1> T([lambda](const Vec1&, const Vec1& v, double) -> Vec1 { return Vec1(lambda * v[0]); });
      ConstantStep(h);
      Begin(T, h);
      T.SetState({0}, {1});
      double largest = 0;
      int steps = 0;
      while (T.Tree().Time() < 0.5 - 1e-9 && SimulationErrorCode == 0) {
        ParkTreeStep(1, method);
        if (++steps > 1) largest = std::max(largest, std::fabs(T.V(1)));
      }
      ASSERT_EQ(SimulationErrorCode, 0);
      EXPECT_LE(largest, 1.0);
      EXPECT_LT(std::fabs(T.V(1)), 1e-6);
      // x = integral of v stays within one step of its start.
      EXPECT_LE(std::fabs(T.X(1)), h);
    }
}

// Constant acceleration: implicit Euler sub-steps are exact, so the start
// phase ends on the parabola with its history at t0, t0 + h, t0 + 2h.
TEST_F(ParkTreeStepTest, StartPhaseTakesTwoStepsInTwoNSubSteps) {
  struct TCase {
    int discr, N;
  };
  for (TCase c : {TCase{1, 1}, TCase{2, 2}, TCase{3, 3}, TCase{0, 2}, TCase{-1, 2}}) {
    SCOPED_TRACE(c.discr);
    const double a = 3, h = 0.001, x0 = 0.5, v0 = -2, t0 = 1.0;
    TScriptedTree T(1);
    SolverSettings.parkstartdiscr = c.discr;
    T.Script = {TScriptedTree::Accelerate(a)};
    ErrorTolerance = 1e-3;
    Begin(T, h);
    T.SetState({x0}, {v0}, t0);
    std::vector<int> codes;
    SubsLibraryRoutines.UserCalc = [&codes](numerics::VectRPtr, numerics::VectRPtr, numerics::VectRPtr, int,
                                            int Code) {
      codes.push_back(Code);
      return 0;
    };
    ParkTreeStep(1, 5);
    ASSERT_EQ(SimulationErrorCode, 0);
    EXPECT_EQ(AcceptedStepCount, 2 * c.N);
    EXPECT_EQ(RejectedStepCount, 0);
    EXPECT_FALSE(T.Tree().IntegrBegin());
    EXPECT_EQ(codes, std::vector<int>(size_t(2 * c.N), 140));
    EXPECT_NEAR(T.Tree().Time(), t0 + 2 * h, 1e-15);
    // Every sub-step converges at its second iteration.
    EXPECT_EQ(T.Calls.size(), size_t(4 * c.N));
    EXPECT_NEAR(T.Calls[0].GAlpha, h / c.N, 1e-18);
    EXPECT_NEAR(T.Calls[0].GAlpha2, h * h / c.N / c.N / 2, 1e-20);
    EXPECT_EQ(T.Calls[0].W, 0);
    for (int k = 1; k <= 3; ++k) {
      const double s = (3 - k) * h;  // w_[3] at t0, w_[2] at t0 + h, w_[1] at t0 + 2h
      EXPECT_NEAR(T.Rec().w_[k][1][1], x0 + v0 * s + a * s * s / 2, 1e-14) << k;
      EXPECT_NEAR(T.Rec().w_[k][2][1], v0 + a * s, 1e-12) << k;
    }
    EXPECT_NEAR(T.Rec().w_[5][1][1], x0, 0);
    EXPECT_NEAR(T.Rec().dx[3][1], a, 1e-6);
  }
}

// Zero corrections accept the prediction: on polynomial histories each
// predictor gives its closed form, the velocity the derivative formula of
// the method, and the accelerations -psi/G^2.
TEST_F(ParkTreeStepTest, PredictorsAndWeights) {
  struct TCase {
    int method;
    int predict;   // parkpredict
    int power;     // x = t^power
    bool exactX;   // the predictor reproduces t^power
  };
  const double h = 0.01, tn = 0.3;
  for (TCase c : {TCase{5, 0, 3, true}, TCase{5, 1, 2, true}, TCase{5, 1, 3, false}, TCase{5, 2, 1, true},
                  TCase{5, 2, 2, false}, TCase{8, 0, 2, true}, TCase{8, 2, 2, true}}) {
    SCOPED_TRACE(::testing::Message() << c.method << " " << c.predict << " " << c.power);
    TScriptedTree T(1);
    T.Script = {TScriptedTree::Give(0, 0)};
    SolverSettings.parkvarstep = false;
    SolverSettings.parkpredict = static_cast<unsigned char>(c.predict);
    SolverSettings.parkmaxstep = h;
    ErrorTolerance = 1e-3;
    Begin(T, h);
    T.Tree().SetIntegrBegin(false);
    T.Tree().StepsCount = 1;  // high order needs more than one step
    auto X = [&](double t) { return std::pow(t, c.power); };
    auto V = [&](double t) { return c.power * std::pow(t, c.power - 1); };
    for (int k = 1; k <= 4; ++k) {
      const double t = tn - (k - 1) * h;
      T.Rec().w_[k][1][1] = X(t);
      T.Rec().w_[k][2][1] = V(t);
    }
    T.SetState({X(tn)}, {V(tn)}, tn);
    ParkTreeStep(1, c.method);
    ASSERT_EQ(SimulationErrorCode, 0);
    const double t1 = tn + h;
    double xp = 0;
    if (c.method == 8 || c.predict == 1)
      xp = X(tn - 2 * h) - 3 * X(tn - h) + 3 * X(tn);
    else if (c.predict == 0)
      xp = 4 * X(tn) - 6 * X(tn - h) + 4 * X(tn - 2 * h) - X(tn - 3 * h);
    else
      xp = X(tn) + h * V(tn);
    EXPECT_NEAR(T.X(1), xp, 1e-14);
    if (c.exactX) EXPECT_NEAR(T.X(1), X(t1), 1e-13);
    const double G = c.method == 8 ? 2 * h / 3 : 0.6 * h;
    EXPECT_NEAR(T.Calls[0].GAlpha, G, 1e-17);
    EXPECT_NEAR(T.Calls[0].GAlpha2, G * G, 1e-19);
    EXPECT_NEAR(T.Calls[0].W, G, 1e-17);
    const double vp = c.method == 8 ? (X(tn - h) - 4 * X(tn) + 3 * xp) / (2 * h)
                                    : (10 * xp - 15 * X(tn) + 6 * X(tn - h) - X(tn - 2 * h)) / (6 * h);
    EXPECT_NEAR(T.V(1), vp, 1e-10);
    // The corrector of the method: x = sum(x history) + G*(sum(v history) + G*a).
    const double hx = c.method == 8 ? (4 * X(tn) - X(tn - h)) / 3 : 1.5 * X(tn) - 0.6 * X(tn - h) + 0.1 * X(tn - 2 * h);
    const double hv = c.method == 8 ? (4 * V(tn) - V(tn - h)) / 3 : 1.5 * V(tn) - 0.6 * V(tn - h) + 0.1 * V(tn - 2 * h);
    EXPECT_NEAR(T.Rec().dx[3][1], (xp - hx - G * hv) / (G * G), 1e-6);
    if (c.power == 2 && c.exactX) EXPECT_NEAR(T.Rec().dx[3][1], 2.0, 1e-6);
    EXPECT_EQ(AcceptedStepCount, 1);
    EXPECT_NEAR(T.Tree().Time(), t1, 1e-15);
    // The history moved: w_[1] the new state, w_[2] the old w_[1].
    EXPECT_EQ(T.Rec().w_[1][1][1], T.X(1));
    EXPECT_EQ(T.Rec().w_[2][1][1], X(tn));
    EXPECT_EQ(T.Rec().w_[4][1][1], X(tn - 2 * h));
  }
}

// Free flight is predicted exactly (E = 0): the step doubles only after
// more than n_step_min_const steps, while h stays below parkmaxstep and at
// most half the output step.
TEST_F(ParkTreeStepTest, DoublingConditions) {
  // solver: the tree has no first-order solver (0), one that allows the
  // doubling (2) or one that never does (1).
  struct TCase {
    double h, maxstep, output;
    int nmin;
    bool doubles;
    bool varstep = true;
    int solver = 0;
  };
  for (TCase c : {TCase{1e-4, 1e-3, 0.01, 3, true}, TCase{1e-4, 1e-3, 0.01, 10, true},
                  TCase{1e-3, 1e-3, 0.01, 3, false}, TCase{1e-4, 1e-3, 1.5e-4, 3, false},
                  TCase{1e-4, 1e-3, 2e-4, 3, true}, TCase{1e-4, 1e-3, 0.01, 0, true},
                  TCase{1e-4, 1e-3, 0.01, 3, false, false}, TCase{1e-4, 1e-3, 0.01, 3, true, true, 2},
                  TCase{1e-4, 1e-3, 0.01, 3, false, true, 1}}) {
    SCOPED_TRACE(::testing::Message() << c.h << " " << c.maxstep << " " << c.output << " " << c.nmin << " "
                                      << c.varstep << " " << c.solver);
    TScriptedTree T(1);
    T.Script = {TScriptedTree::Accelerate(0)};
    SolverSettings.parkmaxstep = c.maxstep;
    SolverSettings.n_step_min_const = c.nmin;
    SolverSettings.parkvarstep = c.varstep;
    ErrorTolerance = 1e-6;
    OutputStep = c.output;
    Begin(T, c.h);
    T.SetState({1}, {2});
    if (c.solver > 0) {
      // y' = 0: exact, so its step control answers by its own step count.
      auto* S = new TODESolver(1);
      T.Tree().ODESolver.reset(S);
      S->SolverStart();
      S->SolverError = 1e-6;
      S->NConstStepMin = c.solver == 2 ? 0 : 1000;
      S->onDoSolution = [](TODESolver* s) { s->DeltaX[1] = -s->fCorr1[1]; };
      T.Tree().SetIntegrBegin(true);
    }
    ParkTreeStep(1, 5);
    const int limit = std::max(c.nmin, 1) + 1;  // regular steps before the first doubling
    int steps = 0;
    while (T.Tree().h_[2] == c.h && steps < 40) {
      ParkTreeStep(1, 5);
      ASSERT_EQ(SimulationErrorCode, 0);
      ++steps;
    }
    if (c.doubles) {
      EXPECT_EQ(steps, limit);
      EXPECT_EQ(T.Tree().h_[2], 2 * c.h);
      // The doubling step itself was taken with the old step.
      EXPECT_NEAR(T.Tree().Time(), 2 * c.h + steps * c.h, 1e-12);
      // The history is spaced by the new step and still on the line.
      const double t = T.Tree().Time();
      for (int k = 1; k <= 3; ++k) EXPECT_NEAR(T.Rec().w_[k][1][1], 1 + 2 * (t - (k - 1) * 2 * c.h), 1e-12) << k;
      ParkTreeStep(1, 5);
      EXPECT_NEAR(T.X(1), 1 + 2 * (t + 2 * c.h), 1e-12);
    } else {
      EXPECT_EQ(steps, 40);
    }
    EXPECT_EQ(RejectedStepCount, 0);
  }
}

// A step whose prediction is far off is rejected: the step halves, the
// history is interpolated, the time goes back; with parkminstepconst at or
// above h/2 the error never rejects.
TEST_F(ParkTreeStepTest, ErrorControlRejectsAndHalves) {
  for (bool noRejection : {false, true}) {
    SCOPED_TRACE(noRejection);
    const double h = 1e-3;
    // A jerk: the acceleration jumps at t = 0.01.
    TOdeTree<1> T([](const Vec1&, const Vec1&, double t) -> Vec1 { return Vec1(t < 0.0101 ? 0.0 : 1e4); });
    ErrorTolerance = 1e-6;
    OutputStep = 0.01;
    SolverSettings.n_step_min_const = 1000;
    if (noRejection) {
      SolverSettings.parkminstepconst = h / 2;
      SolverSettings.error_limit = 1;
    }
    Begin(T, h);
    T.SetState({0}, {1});
    ASSERT_TRUE(RunPark(T, 5, 0.012));
    if (noRejection) {
      EXPECT_EQ(RejectedStepCount, 0);
      EXPECT_EQ(T.Tree().h_[2], h);
    } else {
      EXPECT_GT(RejectedStepCount, 0);
      EXPECT_LT(T.Tree().h_[2], h);
    }
  }
}

// The history halving reproduces a quadratic at the new spacing.
TEST_F(ParkTreeStepTest, RejectionInterpolatesTheHistory) {
  const double h = 0.01, tn = 0.2;
  TScriptedTree T(1);
  // First attempt: a correction far beyond the tolerance (error control
  // rejects), then zero corrections.
  T.Script = {TScriptedTree::Give(1, 0), TScriptedTree::Give(0, 0)};
  ErrorTolerance = 1e-6;
  SolverSettings.parkmaxstep = h;
  Begin(T, h);
  T.Tree().SetIntegrBegin(false);
  auto X = [](double t) { return 3 * t * t - t + 2; };
  auto V = [](double t) { return 6 * t - 1; };
  for (int k = 1; k <= 4; ++k) {
    T.Rec().w_[k][1][1] = X(tn - (k - 1) * h);
    T.Rec().w_[k][2][1] = V(tn - (k - 1) * h);
  }
  T.SetState({X(tn)}, {V(tn)}, tn);
  ParkTreeStep(1, 5);
  ASSERT_EQ(SimulationErrorCode, 0);
  EXPECT_EQ(RejectedStepCount, 1);
  EXPECT_EQ(T.Tree().h_[2], h / 2);
  // The retry predicted x(tn + h/2) from the halved history, exactly.
  EXPECT_NEAR(T.Tree().Time(), tn + h / 2, 1e-15);
  EXPECT_NEAR(T.X(1), X(tn + h / 2), 1e-13);
  EXPECT_NEAR(T.Rec().w_[2][1][1], X(tn), 1e-14);
  EXPECT_NEAR(T.Rec().w_[3][1][1], X(tn - h / 2), 1e-13);
  EXPECT_NEAR(T.Rec().w_[3][2][1], V(tn - h / 2), 1e-13);
  EXPECT_NEAR(T.Rec().w_[4][1][1], X(tn - h), 1e-14);
}

// Failures at their conditions, never a loop, the state of the last
// accepted step kept.
TEST_F(ParkTreeStepTest, FailuresEighteenAndFiftyThree) {
  struct TCase {
    const char* name;
    bool start;          // in the start phase
    bool varstep;        // parkvarstep
    int maxiter;         // parkmaxiter
    double minstep;      // parkminstep
    bool keep;           // the tree keeps its decomposition
    double d1, d2;       // corrections of the first and the later iterations
    int code;
  };
  const double h = 1e-3;
  for (TCase c : {TCase{"start rejection at constant step", true, false, 1, 1e-12, false, 1, 1, 53},
                  TCase{"start rejection below the minimum", true, true, 1, 1e-1, false, 1, 1, 18},
                  TCase{"start without convergence, halving to the minimum", true, true, 1, 1e-4, false, 5e-8, 5e-8,
                        18},
                  TCase{"too many iterations at constant step", false, false, 20, 1e-12, false, 1, 1, 53},
                  TCase{"slow convergence down to the minimum", false, true, 3, 1e-4, false, 1e-3, 1e-3, 18},
                  TCase{"error above the tolerance down to the minimum", false, true, 1, 1e-4, false, 1, 1, 18},
                  TCase{"divergence under a kept decomposition", false, true, 3, 1e-4, true, 1e-5, 1e-3, 18}}) {
    SCOPED_TRACE(c.name);
    TScriptedTree T(1);  // default settings
    SolverSettings.parkvarstep = c.varstep;
    SolverSettings.parkmaxiter = c.maxiter;
    SolverSettings.parkminstep = c.minstep;
    TTreeInfo& tree = T.Tree();
    tree.SetCanKeepDecomposition(c.keep);
    ErrorTolerance = 1e-6;
    Begin(T, h);
    tree.SetIntegrBegin(c.start);
    for (int k = 1; k <= 4; ++k) T.Rec().w_[k][1][1] = T.Rec().w_[k][2][1] = 0;
    T.SetState({0}, {0}, 0.5);
    // Every attempt gets d1 at its first iteration, d2 at the later ones.
    int solves = 0;
    TreeStepSolver = [&](int, double) {
      ++solves;
      TScriptedTree::Give(tree.NIter <= 1 ? c.d1 : c.d2, 0)(T);
    };
    MainObject->ShouldRefreshJacobian = false;
    ParkTreeStep(1, 5);
    EXPECT_EQ(SimulationErrorCode, c.code);
    EXPECT_LT(solves, 1000);
    EXPECT_EQ(T.X(1), 0);
    EXPECT_EQ(T.V(1), 0);
    EXPECT_EQ(AcceptedStepCount, 0);
    if (!c.start && c.code == 18) {
      EXPECT_GE(tree.h_[2], c.minstep);
      EXPECT_LT(tree.h_[2], 2 * c.minstep);
      EXPECT_EQ(tree.Time(), 0.5);
    }
    EXPECT_EQ(MainObject->ShouldRefreshJacobian, c.keep);
    SimulationErrorCode = 0;
  }
}

// A failing solve ends the step at once, in the start phase and in a
// regular step, with the accepted state kept and no counter moved.
TEST_F(ParkTreeStepTest, SolverErrorEndsTheStepAtOnce) {
  for (bool start : {true, false}) {
    SCOPED_TRACE(start);
    TScriptedTree T(1);
    ErrorTolerance = 1e-6;
    Begin(T, 1e-3);
    T.Tree().SetIntegrBegin(start);
    for (int k = 1; k <= 4; ++k) T.Rec().w_[k][1][1] = T.Rec().w_[k][2][1] = 0.5;
    T.SetState({0.5}, {0.5}, 2.0);
    int solves = 0;
    TreeStepSolver = [&](int, double) {
      ++solves;
      TScriptedTree::Give(1e-9, 0)(T);
      SimulationErrorCode = 58;
    };
    ParkTreeStep(1, 5);
    EXPECT_EQ(SimulationErrorCode, 58);
    EXPECT_EQ(solves, 1);
    EXPECT_EQ(T.X(1), 0.5);
    EXPECT_EQ(T.V(1), 0.5);
    EXPECT_EQ(AcceptedStepCount, 0);
    EXPECT_EQ(RejectedStepCount, 0);
    EXPECT_EQ(T.Tree().h_[2], 1e-3);
    if (!start) EXPECT_EQ(T.Tree().Time(), 2.0);
    EXPECT_EQ(T.Rec().w_[1][1][1], 0.5);
    SimulationErrorCode = 0;
  }
}

// A first-order system integrated by the tree's ODESolver in lock-step.
struct TLockStep {
  static constexpr double Mu = -4;  // y' = Mu*y
  explicit TLockStep(TIntegratorTree& T) : S(new TODESolver(1)) {
    T.Tree().ODESolver.reset(S);
    S->SolverStart();
    S->X[1] = 1;
    S->NIterMax = 1;
    S->onDoSolution = [this](TODESolver* s) {
      ++Calls;
      // Newton step of y' = Mu*y, unless a failure is injected.
      double d = (s->Galpha * Mu * s->pred[1] - s->fCorr1[1]) / (1 - s->Galpha * Mu);
      if (Inject > 0 && Calls == Inject) d += InjectSize;
      s->DeltaX[1] = d;
    };
  }
  TODESolver* S;
  int Calls = 0;
  int Inject = 0;
  double InjectSize = 0;
};

TEST_F(ParkTreeStepTest, LockStepWithTheTreeSolver) {
  struct TCase {
    const char* name;
    int injectTree;      // solve of the tree that gets a huge correction (0 none)
    int injectSolver;    // call of the ODESolver that does
    double size;
    int rejected;
  };
  const double h = 1e-3;
  for (TCase c : {TCase{"no rejection", 0, 0, 0, 0}, TCase{"tree rejects in the start phase", 2, 0, 1, 1},
                  TCase{"solver rejects in the start phase", 0, 2, 1, 1},
                  TCase{"tree rejects a regular step", 12, 0, 1e-2, 1},
                  TCase{"solver rejects a regular step", 0, 12, 1, 1}}) {
    SCOPED_TRACE(c.name);
    const double g = -1;
    TOdeTree<1> T([g](const Vec1& x, const Vec1&, double) -> Vec1 { return Vec1(g * x[0]); });
    ErrorTolerance = 1e-5;
    OutputStep = 0.01;
    SolverSettings.n_step_min_const = 1000;
    SolverSettings.parkminstepconst = 1e-4;  // no error rejection of the unperturbed steps at h
    Begin(T, h);
    T.SetState({1}, {0});
    TLockStep L(T);
    L.S->SolverError = 1e-2;
    L.Inject = c.injectSolver;
    L.InjectSize = c.size;
    T.Tree().SetIntegrBegin(true);
    EXPECT_TRUE(L.S->IntegrBegin);
    int solves = 0;
    TTreeStepSolver inner = TreeStepSolver;
    TreeStepSolver = [&](int itree, double W) {
      inner(itree, W);
      if (++solves == c.injectTree) T.Rec().dx[1][1] += c.size;
    };
    for (int k = 0; k < 12; ++k) {
      ParkTreeStep(1, 5);
      ASSERT_EQ(SimulationErrorCode, 0);
      EXPECT_NEAR(L.S->Time, T.Tree().Time(), 1e-15) << k;
      EXPECT_EQ(L.S->IntegrBegin, T.Tree().IntegrBegin());
      if (k > 0) EXPECT_EQ(L.S->h, T.Tree().h_[2]) << k;
    }
    EXPECT_EQ(RejectedStepCount, c.rejected);
    // Both advanced together and stay on their closed forms.
    const double t = T.Tree().Time();
    EXPECT_NEAR(L.S->X[1], std::exp(TLockStep::Mu * t), 1e-4);
    EXPECT_NEAR(T.X(1), std::cos(t), 1e-4);
  }
}

// A pendulum held at theta0: the angular acceleration -(m g d / I_O) sin
// theta0 through the equations-of-motion solver; the three switches back as
// they were.
TEST(ComputeInitialAccelerations, PendulumAtRestGivesTheGravityAcceleration) {
  for (bool flags : {false, true}) {
    TEomTreeFixture F({1});
    TPendulumChain P;
    P.m = {2.0};
    P.l = {0.7};
    const double theta0 = 0.6;
    P.q = Eigen::VectorXd::Constant(1, theta0);
    P.qd = Eigen::VectorXd::Zero(1);
    P.a = Eigen::VectorXd::Zero(1);
    P.Attach(F);
    F.Sub(1).xss[1][1] = theta0;
    F.Sub(1).xss[2][1] = 0;
    F.Sub(1).IntegrSet.accPred[1] = 5;  // cleared before the solve
    F.Tree().SetTime(3);
    UseJacobians = flags;
    MainObject->GlobalCompliant = flags;
    MainObject->MOCutForcesCalculation = flags;
    bool jacobiansDuringSolve = true;
    F.AfterEvaluate = [&] { jacobiansDuringSolve = UseJacobians; };
    SimulationStarting = false;
    ComputeInitialAccelerations();
    ASSERT_EQ(SimulationErrorCode, 0);
    const double m = 2.0, d = 0.7, IO = m * d * d;
    EXPECT_NEAR(F.Sub(1).IntegrSet.dx[3][1], -(m * Gravity * d / IO) * std::sin(theta0), 1e-12);
    EXPECT_FALSE(jacobiansDuringSolve);
    EXPECT_EQ(F.Tree().Time(), 0);
    EXPECT_EQ(F.Tree().NRightEquations(), 3);
    EXPECT_TRUE(SimulationStarting);
    EXPECT_EQ(UseJacobians, flags);
    EXPECT_EQ(MainObject->GlobalCompliant, flags);
    EXPECT_EQ(MainObject->MOCutForcesCalculation, flags);
    SimulationStarting = false;
  }
}

}  // namespace
