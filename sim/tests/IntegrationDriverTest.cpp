// The integration driver over a test library: a tree of one or two
// coordinates whose equations are given in closed form (the solver stand-in
// of the integrator tests), with the user routine of its equations library
// recording the message codes. The run's course (codes, stops, errors, the
// state brought back), the refused methods, the initial constraints, the
// result file and, against the elliptic-integral period, a pendulum.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <filesystem>
#include <fstream>
#include <map>
#include <utility>
#include <vector>
#include <csignal>
#include <sys/resource.h>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/Startup.h"
#include "platform/Dialogs.h"
#include "platform/rtl/Numbers.h"
#include "model/bodies/Body.h"
#include "model/elements/BiLinkElement.h"
#include "model/joints/Joint.h"
#include "model/joints/OneDofJoint.h"
#include "model/object/ZQMBSObject.h"
#include "sim/core/MainObject.h"
#include "sim/core/RunFailure.h"
#include "sim/core/RunSettings.h"
#include "sim/forcelaws/SubsLibraryCalls.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "sim/integration/driver/Profiler.h"
#include "sim/integration/driver/StepMessages.h"
#include "sim/tests/IntegratorFixtures.h"

using namespace zq;
using namespace zq::sim;
using namespace zq::sim::testing;

namespace {

using Vec1 = Eigen::Matrix<double, 1, 1>;
using Vec2 = Eigen::Matrix<double, 2, 1>;

// Pendulum: a rigid body on a revolute joint, theta from the downward
// vertical: I_O theta'' = -m g d sin(theta).
constexpr double PendulumMass = 2.0, PendulumGravity = 9.81, PendulumArm = 0.5;
constexpr double PendulumInertia = 0.7;  // about the joint axis
double PendulumAcceleration(double theta) {
  return -PendulumMass * PendulumGravity * PendulumArm / PendulumInertia * std::sin(theta);
}

// The run's shared settings, the test library and the collected messages;
// everything is put back afterwards.
class DriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetIntegrationDriver();
    SolverSettings = TSolverSettings{};
    fOld = platform::SetMessageHandler([this](const platform::TMessageRequest& r) {
      // Reading a model into a fresh model object asks before replacing it.
      if (r.Buttons.Contains(platform::mbYes)) return platform::TMessageAnswer{platform::mrYes, false};
      Messages.push_back(r.Text);
      return platform::TMessageAnswer{platform::mrOk, false};
    });
    SubsLibraryRoutines.AllCalc = [](numerics::VectRPtr, numerics::VectRPtr, int s, double, double) { return s; };
    SubsLibraryRoutines.UserCalc = [this](numerics::VectRPtr, numerics::VectRPtr, numerics::VectRPtr, int,
                                          int Code) {
      Codes.push_back(Code);
      return UserAnswer ? UserAnswer(Code) : 0;
    };
    IntegrationFunctions.StoreStepResults = [this] { ++Stored; };
    RunModelPasses.ComSingleStepEnd = [this] {
      ++TreeSteps;
      if (OnTreeStep) OnTreeStep();
    };
    Tout = 0.3;
    OutputStep = 0.1;
    ErrorTolerance = 1e-6;
    IntegrationMethod = 0;
  }
  void TearDown() override {
    ResetIntegrationDriver();
    StepMessagePump() = TStepMessagePump{};
    platform::SetMessageHandler(fOld);
    SubsLibraryRoutines = TSubsLibraryRoutines{};
    SolverSettings = TSolverSettings{};
    SimulationErrorCode = 0;
    base::RunMode = 0;
  }

  std::vector<std::string> Messages;
  std::vector<int> Codes;
  std::function<int(int Code)> UserAnswer;
  std::function<void()> OnTreeStep;
  int Stored = 0, TreeSteps = 0;

 private:
  platform::TMessageHandler fOld;
};

struct TPendulumTree : TOdeTree<1> {
  explicit TPendulumTree(double theta0)
      : TOdeTree<1>([](const Vec1& x, const Vec1&, double) { return Vec1(PendulumAcceleration(x[0])); }) {
    SetState({theta0}, {0});
  }
};

bool AnyMessageContains(const std::vector<std::string>& m, const std::string& part) {
  for (const std::string& s : m)
    if (s.find(part) != std::string::npos) return true;
  return false;
}

TEST_F(DriverTest, MessageCodesOfARun) {
  // 30, 31, 250 and 50 for the state at time 0; per output interval one 140
  // per accepted tree step and a 50; 40 at the end. Under BDF and ABM only
  // the driver sends 140.
  for (int method : {0, 1}) {
    SCOPED_TRACE(::testing::Message() << "method " << method);
    Codes.clear();
    TreeSteps = 0;
    TPendulumTree T(0.3);
    IntegrationMethod = method;
    std::vector<int> expected = {30, 31, 250};
    RunModelPasses.ComputeResults = [&] {
      // The state at time 0 and each output point, before its 50.
      expected.insert(expected.end(), size_t(TreeSteps), 140);
      expected.push_back(50);
      TreeSteps = 0;
    };
    const TRunOutcome out = RunSimulation(0);
    expected.push_back(40);
    EXPECT_EQ(out.BeginResult, 0);
    EXPECT_EQ(out.ErrorCode, 0);
    EXPECT_EQ(out.OutputPoints, 3);
    EXPECT_GE(out.FinalTime, 0.3);
    EXPECT_EQ(Codes, expected);
    EXPECT_GT(expected.size(), 10u);
    // One result moment at time 0 and one per output point.
    EXPECT_EQ(Stored, 4);
    Stored = 0;
    RunModelPasses.ComputeResults = nullptr;
  }
}

TEST_F(DriverTest, RunStopsAndErrors) {
  struct TCase {
    const char* Name;
    int Expected;
  };
  // 1100 from the user routine ends the run with 1000; a throwing step with
  // 10000000; either is reported once and the state from before the run
  // comes back.
  for (const TCase& c : {TCase{"user stop", 1000}, TCase{"throwing step", 10000000}}) {
    SCOPED_TRACE(c.Name);
    Messages.clear();
    TreeSteps = 0;
    TPendulumTree T(2.0);
    int solves = 0;
    if (c.Expected == 1000) {
      UserAnswer = [this](int Code) { return Code == 140 && TreeSteps == 3 ? 1100 : 0; };
    } else {
      UserAnswer = nullptr;
      auto solver = TreeStepSolver;
      TreeStepSolver = [&solves, solver](int itree, double W) {
        if (++solves == 40) throw std::runtime_error("broken equations");
        solver(itree, W);
      };
    }
    double reached = 0;
    const TRunOutcome out = RunSimulation(0, [&] { reached = T.X(1); });
    EXPECT_EQ(out.ErrorCode, c.Expected);
    EXPECT_LT(out.FinalTime, 0.3);
    EXPECT_NE(reached, 2.0);
    if (c.Expected == 1000) EXPECT_EQ(TreeSteps, 3);
    EXPECT_EQ(Messages.size(), 1u);
    EXPECT_EQ(T.X(1), 2.0);
    EXPECT_EQ(T.V(1), 0.0);
    EXPECT_EQ(SimulationErrorCode, 0);
    EXPECT_EQ(UserCalcStatus, 0);
    EXPECT_FALSE(IntegrationRunning);
    EXPECT_FALSE(MainProfiler().Active());
  }
}

TEST_F(DriverTest, PauseHook) {
  // A pause requested during a step calls DoPause; true goes on, false stops
  // the run with result 1 and no error.
  for (bool goOn : {true, false}) {
    SCOPED_TRACE(goOn ? "go on" : "stop");
    TreeSteps = 0;
    TPendulumTree T(1.0);
    int pauses = 0;
    IntegrationFunctions.DoPause = [&](bool SingleStep, char, int Key, bool&) {
      EXPECT_TRUE(SingleStep);
      EXPECT_EQ(Key, 0);
      ++pauses;
      PauseRequested = false;
      return goOn;
    };
    OnTreeStep = [this] {
      if (TreeSteps == 2) PauseRequested = true;
    };
    const TRunOutcome out = RunSimulation(0);
    EXPECT_EQ(pauses, 1);
    EXPECT_EQ(out.ErrorCode, 0);
    EXPECT_EQ(out.StepResult, goOn ? 0 : 1);
    EXPECT_EQ(out.OutputPoints, goOn ? 3 : 0);
    EXPECT_FALSE(PauseRequested);
  }
}

TEST_F(DriverTest, AnErrorRaisedOnTwoThreadsAtOnceEndsTheRunWithOneMessage) {
  // Element work on worker threads raises the run's error with a text of
  // its own: two threads failing at once set the code once, and the run's
  // end shows that text once, in place of the code's own.
  ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
  const int Text = 92416;
  const std::string expected = base::LocalisedStrings(Text);
  TPendulumTree T(0.3);
  int won = 0;
  OnTreeStep = [&] {
    if (TreeSteps != 2) return;
    bool a = false, b = false;
    std::thread t1([&] { a = RaiseRunError(1000, Text); });
    std::thread t2([&] { b = RaiseRunError(1000, Text); });
    t1.join();
    t2.join();
    won = int(a) + int(b);
  };
  const TRunOutcome out = RunSimulation(0);
  EXPECT_EQ(won, 1);
  EXPECT_EQ(out.ErrorCode, 1000);
  EXPECT_EQ(std::count(Messages.begin(), Messages.end(), expected), 1);
  EXPECT_FALSE(AnyMessageContains(Messages, base::LocalisedStrings(base::SimulationErrorTextNumber(1000, 0))));
  EXPECT_EQ(SimulationErrorCode, 0);
  EXPECT_EQ(TakeRunErrorText(), 0);
  // A code raised without a text of its own keeps the code's message.
  Messages.clear();
  TreeSteps = 0;
  TPendulumTree U(0.3);
  OnTreeStep = [&] {
    if (TreeSteps == 2) RaiseRunError(1000);
  };
  EXPECT_EQ(RunSimulation(0).ErrorCode, 1000);
  EXPECT_TRUE(AnyMessageContains(Messages, base::LocalisedStrings(base::SimulationErrorTextNumber(1000, 0))));
  EXPECT_EQ(std::count(Messages.begin(), Messages.end(), expected), 0);
  // A text raised before a run (its code since cleared) is not the run's.
  Messages.clear();
  TreeSteps = 0;
  RaiseRunError(1000, Text);
  SimulationErrorCode = 0;
  OnTreeStep = [&] {
    if (TreeSteps == 2) SimulationErrorCode = 1000;
  };
  TPendulumTree W(0.3);
  EXPECT_EQ(RunSimulation(0).ErrorCode, 1000);
  EXPECT_EQ(std::count(Messages.begin(), Messages.end(), expected), 0);
  base::FreeLocalisedStrings();
}

TEST_F(DriverTest, ARefusalToldWhereItWasRaisedEndsTheRunWithItsCodeAndNoOtherMessage) {
  // A refusal that names what it refuses tells its reason itself; the run
  // control ends the run with the code and shows nothing more (no code's
  // text with an empty detail).
  ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
  TPendulumTree T(0.3);
  OnTreeStep = [&] {
    if (TreeSteps == 1) RaiseRunError(1001, RunErrorReportedText);
  };
  const TRunOutcome out = RunSimulation(0);
  EXPECT_EQ(out.ErrorCode, 1001);
  EXPECT_TRUE(Messages.empty()) << Messages.front();
  EXPECT_EQ(SimulationErrorCode, 0);
  EXPECT_EQ(TakeRunErrorText(), 0);
  base::FreeLocalisedStrings();
}

TEST_F(DriverTest, ARunEndsAtTheFirstOutputPointAtOrPastItsEndTime) {
  // The run goes on while the last output point lies before the end time:
  // an end time below one output step, or between two output points, is
  // still reached. The small pendulum (theta0 = 0.01 rad) stands at
  // theta0 cos(w t), w^2 = m g d / I, at the last output point.
  const double w = std::sqrt(PendulumMass * PendulumGravity * PendulumArm / PendulumInertia);
  struct TCase {
    double End, Step;
    int Points;
  };
  for (const TCase& c : {TCase{0.03, 0.1, 1}, TCase{0.25, 0.1, 3}, TCase{0.3, 0.1, 3}, TCase{0.2, 0.1, 2}}) {
    SCOPED_TRACE(c.End);
    Tout = c.End;
    OutputStep = c.Step;
    Stored = 0;
    TreeSteps = 0;
    TPendulumTree T(0.01);
    double theta = 0;
    const TRunOutcome out = RunSimulation(0, [&] { theta = T.X(1); });
    EXPECT_EQ(out.ErrorCode, 0);
    EXPECT_EQ(out.OutputPoints, c.Points);
    // The start's frame and one per output point.
    EXPECT_EQ(Stored, c.Points + 1);
    EXPECT_GT(out.Accepted, 0);
    const double last = c.Points * c.Step;
    EXPECT_NEAR(out.FinalTime, last, 1e-9);
    EXPECT_NEAR(theta, 0.01 * std::cos(w * out.FinalTime), 1e-6);
  }
}

TEST_F(DriverTest, MethodsWithoutAStepAreRefused) {
  struct TCase {
    int Method;
    const char* Name;
  };
  for (const TCase& c : {TCase{3, "method 3"}, TCase{4, "method 4"}, TCase{6, "method 6"}, TCase{7, "Newmark"},
                         TCase{9, "Park Parallel"}}) {
    SCOPED_TRACE(c.Name);
    Messages.clear();
    Codes.clear();
    Stored = 0;
    TPendulumTree T(1.0);
    IntegrationMethod = c.Method;
    EXPECT_EQ(IntegrateModel(0), 1);
    ASSERT_FALSE(Messages.empty());
    EXPECT_TRUE(AnyMessageContains(Messages, c.Name)) << Messages.front();
    EXPECT_EQ(Stored, 0);
    EXPECT_EQ(T.X(1), 1.0);
    EXPECT_FALSE(IntegrationRunning);
  }
}

TEST_F(DriverTest, MethodSubstitutions) {
  // A FEM model runs BDF and ABM as Gear 2; an articulated subsystem 1 runs
  // ABM as BDF but keeps Runge-Kutta and Park.
  struct TCase {
    bool Fem;
    bool Articulated;
    int Method, Expected;
  };
  for (const TCase& c : {TCase{true, false, 0, 8}, TCase{true, false, 1, 8}, TCase{true, false, 5, 5},
                         TCase{false, true, 1, 0}, TCase{false, true, 5, 5}, TCase{false, true, 2, 2}}) {
    SCOPED_TRACE(::testing::Message() << "fem " << c.Fem << " articulated " << c.Articulated << " method "
                                      << c.Method);
    TPendulumTree T(1.0);
    RunModelPasses.IsFemModel = [&] { return c.Fem; };
    T.Sub().lGenerationMethod = c.Articulated ? 1 : 0;
    EquilibriumByIntegration = true;  // no state at time 0 needed here
    IntegrationMethod = c.Method;
    EXPECT_EQ(IntegrationBegin(0), 0);
    EXPECT_EQ(IntegrationMethod, c.Expected);
    T.Sub().lGenerationMethod = 0;
    EXPECT_EQ(IntegrationEnd(0, true), 0);
    EquilibriumByIntegration = false;
  }
}

// The run's start flag holds while the state at time 0 is computed (the
// flexible bodies take mass-only iteration matrices then) and is cleared
// when the integration begins: left set, every later step would solve with
// mass-only matrices.
TEST_F(DriverTest, TheRunStartFlagHoldsOnlyWhileTheInitialStateIsComputed) {
  TPendulumTree T(1.0);
  bool seen = false;
  const TTreeStepSolver solver = TreeStepSolver;
  TreeStepSolver = [&](int itree, double W) {
    seen = seen || SimulationStarting;
    solver(itree, W);
  };
  ASSERT_EQ(IntegrationBegin(0), 0);
  TreeStepSolver = solver;
  EXPECT_TRUE(seen);
  EXPECT_FALSE(SimulationStarting);
  IntegrationEnd(0, true);
}

TEST_F(DriverTest, WindowMessagesBetweenTheStepsOfAnInterval) {
  // The pump runs after a tree step once its interval of wall time has
  // passed: with none after every step, with a long one never; the run
  // itself is the same.
  struct TCase {
    double Interval;
    bool EveryStep;
  };
  for (const TCase& c : {TCase{0, true}, TCase{1e9, false}}) {
    SCOPED_TRACE(c.Interval);
    TreeSteps = 0;
    TPendulumTree T(1.0);
    int calls = 0;
    StepMessagePump() = {[&] { ++calls; }, c.Interval};
    const TRunOutcome out = RunSimulation(0);
    EXPECT_EQ(out.ErrorCode, 0);
    EXPECT_EQ(out.OutputPoints, 3);
    EXPECT_GT(TreeSteps, 3);
    EXPECT_EQ(calls, c.EveryStep ? TreeSteps : 0);
  }
}

TEST_F(DriverTest, PauseOrStopAskedForBetweenStepsIsTakenBeforeTheNextStep) {
  // A pause asked for in the pump waits before the third step and the run
  // then goes on; a stop ends the run loop inside its first interval
  // (the step loop returns at once while the stop is set, so the run loop
  // must not ask it for the same output point again).
  StepMessagePump().IntervalSeconds = 0;
  {
    TreeSteps = 0;
    TPendulumTree T(1.0);
    int pauses = 0, stepsAtPause = -1;
    IntegrationFunctions.DoPause = [&](bool, char, int, bool&) {
      ++pauses;
      stepsAtPause = TreeSteps;
      PauseRequested = false;
      return true;
    };
    StepMessagePump().ProcessMessages = [this] {
      if (TreeSteps == 2) PauseRequested = true;
    };
    const TRunOutcome out = RunSimulation(0);
    EXPECT_EQ(pauses, 1);
    EXPECT_EQ(stepsAtPause, 2);
    EXPECT_EQ(out.OutputPoints, 3);
    EXPECT_EQ(out.ErrorCode, 0);
    IntegrationFunctions.DoPause = nullptr;
  }
  for (bool equilibrium : {false, true}) {
    SCOPED_TRACE(equilibrium ? "run loop" : "run of output points");
    TreeSteps = 0;
    TPendulumTree T(1.0);
    int points = 0;
    RunModelPasses.AnimStepEnd = [&] { if (IntegrationRunning) ++points; };
    StepMessagePump().ProcessMessages = [this] {
      if (TreeSteps == 2) BreakIntegration = true;
    };
    if (equilibrium) {
      EquilibriumByIntegration = true;
      EXPECT_EQ(IntegrateModel(0), 0);
      EquilibriumByIntegration = false;
    } else {
      const TRunOutcome out = RunSimulation(0);
      EXPECT_EQ(out.OutputPoints, 0);
      EXPECT_EQ(out.StepResult, 0);
      EXPECT_EQ(out.ErrorCode, 0);
    }
    EXPECT_EQ(TreeSteps, 2);
    EXPECT_EQ(points, 0);
    EXPECT_FALSE(IntegrationRunning);
    RunModelPasses.AnimStepEnd = nullptr;
  }
}

TEST_F(DriverTest, TreeAtTheTargetIsNotSteppedAgain) {
  TPendulumTree T(1.0);
  ASSERT_EQ(IntegrationBegin(0), 0);
  double tick = 0;
  ASSERT_EQ(IntegrationStepLoop(0, 0.1, tick), 0);
  const int steps = TreeSteps;
  EXPECT_GT(steps, 0);
  // Within OutputStep * 1e-5 of the target, or beyond it: no step.
  TreeRun(1).t_loc = 0.1 - 0.5e-6;
  EXPECT_EQ(IntegrationStepLoop(0, 0.1, tick), 0);
  TreeRun(1).t_loc = 0.2;
  EXPECT_EQ(IntegrationStepLoop(0, 0.1, tick), 0);
  EXPECT_EQ(TreeSteps, steps);
  IntegrationEnd(0, true);
}

TEST_F(DriverTest, RunLoopEndsAtTheEndTimeOrWhenTheEquilibriumStops) {
  // Without finish conditions the loop ends once OutputTime - OutputStep
  // reaches Tout; with them it goes on until the equilibrium solver stops it.
  for (bool finish : {false, true}) {
    SCOPED_TRACE(finish ? "finish conditions" : "end time");
    TPendulumTree T(1.0);
    int points = 0;
    RunModelPasses.ComputeResults = [&] { ++points; };
    if (finish) {
      RunModelPasses.FinishRatio = [] { return 0.5; };
      RunModelPasses.LinearAnalysisStopRequested = [&] { return points >= 5; };
    }
    EquilibriumByIntegration = true;
    EXPECT_EQ(IntegrateModel(0), 0);
    EquilibriumByIntegration = false;
    EXPECT_EQ(points, finish ? 5 : 3);
    RunModelPasses.FinishRatio = nullptr;
    RunModelPasses.LinearAnalysisStopRequested = nullptr;
  }
}

TEST_F(DriverTest, RunLoopStopsAtAnEndTimeTheSummedOutputTimesFallShortOf) {
  // Ten steps of 0.01 add up to 0.09999999999999999: the run has reached
  // its end time of 0.1 there and takes no eleventh output point.
  TPendulumTree T(1.0);
  const double oldTout = Tout, oldStep = OutputStep;
  Tout = 0.1;
  OutputStep = 0.01;
  int points = 0;
  RunModelPasses.ComputeResults = [&] { ++points; };
  EXPECT_EQ(IntegrateModel(0), 0);
  EXPECT_EQ(points, 11);  // the state at time 0 and ten output points
  Tout = oldTout;
  OutputStep = oldStep;
}

TEST_F(DriverTest, ProgressFollowsTheModelTimeOfTheOutputPointAndEndsAtOneHundred) {
  // Output points every 0.02 up to 1: the progress shown at a point is the
  // share of the end time the model has reached there, 100 at the last.
  TPendulumTree T(1.0);
  const double oldTout = Tout, oldStep = OutputStep;
  // The driver's own share: no finish conditions installed by another unit.
  const auto oldRatio = RunModelPasses.FinishRatio;
  RunModelPasses.FinishRatio = nullptr;
  Tout = 1;
  OutputStep = 0.02;
  std::vector<std::pair<double, int>> shown;
  IntegrationFunctions.SetCurrSimParams = [&] { shown.emplace_back(CurrSimParams.ModelTime, CurrSimParams.Progress); };
  EXPECT_EQ(IntegrateModel(0), 0);
  IntegrationFunctions.SetCurrSimParams = nullptr;
  ASSERT_FALSE(shown.empty());
  for (const auto& [time, progress] : shown) EXPECT_EQ(progress, std::lround(100 * time)) << time;
  EXPECT_EQ(shown.back().second, 100);
  RunModelPasses.FinishRatio = oldRatio;
  Tout = oldTout;
  OutputStep = oldStep;
}

// Two coordinates on a circle of radius 1: g = x1^2 + x2^2 - R2 (no solution
// for R2 < 0). A Gauss-Newton projection per pass; the norm is g^2.
void CircleProjection(TOdeTree<2>& T, double R2, int& Passes) {
  RunModelPasses.CorrectTreeConstraints = [&T, R2, &Passes](int itree, bool Apply) {
    EXPECT_EQ(itree, 1);
    EXPECT_TRUE(Apply);
    ++Passes;
    double x1 = T.X(1), x2 = T.X(2);
    double g = x1 * x1 + x2 * x2 - R2;
    const double jj = 4 * (x1 * x1 + x2 * x2);
    if (jj > 0) {
      x1 -= 2 * x1 * g / jj;
      x2 -= 2 * x2 * g / jj;
    }
    T.Sub().xss[1][1] = x1;
    T.Sub().xss[1][2] = x2;
    g = x1 * x1 + x2 * x2 - R2;
    T.Tree().SetConstraintNorm(1, g * g);
    T.Tree().SetConstraintNorm(2, 0);
  };
}

TEST_F(DriverTest, InitialAssembly) {
  // 1e-3 off the circle: closes within 20 passes and the run goes on.
  {
    TOdeTree<2> T([](const Vec2& x, const Vec2&, double) -> Vec2 { return -x; });
    T.SetState({0.6 + 1e-3, 0.8}, {0, 0});
    int passes = 0;
    CircleProjection(T, 1.0, passes);
    double x1 = 0, x2 = 0;
    RunModelPasses.SetInitialConstraints = [&] {
      x1 = T.X(1);
      x2 = T.X(2);
    };
    const TRunOutcome out = RunSimulation(0);
    EXPECT_EQ(out.BeginResult, 0);
    EXPECT_EQ(out.ErrorCode, 0);
    EXPECT_LE(passes, 20);
    // The norm is the squared residual.
    EXPECT_LE(std::pow(x1 * x1 + x2 * x2 - 1, 2), 1e-7);
    EXPECT_EQ(Stored, 4);
    RunModelPasses.SetInitialConstraints = nullptr;
  }
  // No solution: error 55, IntegrationBegin gives 2, no results.
  {
    Stored = 0;
    Messages.clear();
    TOdeTree<2> T([](const Vec2& x, const Vec2&, double) -> Vec2 { return -x; });
    T.SetState({0.6, 0.8}, {0, 0});
    int passes = 0;
    CircleProjection(T, -1.0, passes);
    const TRunOutcome out = RunSimulation(0);
    EXPECT_EQ(out.BeginResult, 2);
    EXPECT_EQ(out.ErrorCode, 55);
    EXPECT_EQ(passes, 20);
    EXPECT_EQ(Stored, 0);
    EXPECT_EQ(out.OutputPoints, 0);
    EXPECT_EQ(Messages.size(), 1u);
    EXPECT_EQ(T.X(1), 0.6);
  }
}

TEST_F(DriverTest, TwentyPassesAreTheLimit) {
  // A norm that halves per pass and falls below 1e-7 at pass Needed.
  for (int needed : {1, 19, 20, 21}) {
    SCOPED_TRACE(::testing::Message() << "needed " << needed);
    TPendulumTree T(1.0);
    int passes = 0;
    RunModelPasses.CorrectTreeConstraints = [&](int, bool) {
      ++passes;
      T.Tree().SetConstraintNorm(1, 0.6e-7 * std::ldexp(1.0, needed - passes));
      T.Tree().SetConstraintNorm(2, 0);
    };
    EquilibriumByIntegration = true;
    const int r = IntegrationBegin(0);
    EXPECT_EQ(r, needed <= 20 ? 0 : 2);
    EXPECT_EQ(passes, std::min(needed, 20));
    EXPECT_EQ(IntegrationEnd(0, r != 2), needed <= 20 ? 0 : 55);
    EquilibriumByIntegration = false;
    RunModelPasses.CorrectTreeConstraints = nullptr;
  }
}

// The test's frame: time, then the subsystem's coordinates, velocities and
// accelerations.
void WriteStateFrame(TOdeTree<1>& T, TXvaFile& File) {
  const double values[4] = {T.Tree().Time(), T.X(1), T.V(1), T.Rec().dx[3][1]};
  File.WriteFrame(values, 4);
}

class ResultFileTest : public DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    Dir = std::filesystem::temp_directory_path() /
          ("zq_driver_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(Dir);
  }
  void TearDown() override {
    DriverTest::TearDown();
    std::filesystem::remove_all(Dir);
  }
  // The run writes its result file <Dir>/<Name>.xva.
  void ResultsInto(const std::string& Name) {
    SaveXVA = true;
    ModelFolder = Dir.string();
    XVAName = Name;
  }
  std::filesystem::path Dir;
};

TEST_F(ResultFileTest, FramesAtTimeZeroAndEveryOutputPoint) {
  for (bool dbl : {false, true}) {
    SCOPED_TRACE(dbl ? "double" : "single");
    TPendulumTree T(2.0);
    SaveXVA = true;
    DoubleXVA = dbl;
    ModelFolder = Dir.string();
    XVAName = dbl ? "run_d" : "run_s";
    RunModelPasses.SaveObjectXVA = [&T](TXvaFile& File) { WriteStateFrame(T, File); };
    std::string xvp;
    RunModelPasses.SaveParFile = [&](const std::string& f) { xvp = f; };
    double x = 0, v = 0;
    const TRunOutcome out = RunSimulation(0, [&] {
      x = T.X(1);
      v = T.V(1);
    });
    ASSERT_EQ(out.ErrorCode, 0);
    const auto path = Dir / (XVAName + ".xva");
    EXPECT_EQ(xvp, (Dir / (XVAName + ".xvp")).string());
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GE(bytes.size(), 8u);
    EXPECT_EQ(bytes.substr(0, dbl ? 8 : 4), dbl ? "xvad####" : "xva.");
    TXvaFile f;
    ASSERT_TRUE(f.Open(path.string()));
    ASSERT_EQ(f.FrameCount(4), 4);
    std::vector<double> last;
    for (int k = 0; k < 4; ++k) {
      ASSERT_EQ(f.LoadFrame(4), TXvaFile::frFrame);
      last = f.LoadedFrame();
      // The model time reached at the moment: a tree stops on or just past
      // the output time.
      EXPECT_GE(last[0], 0.1 * k - 1e-6);
      EXPECT_LT(last[0], 0.1 * k + 0.01);
    }
    const double tol = dbl ? 1e-12 : 1e-6 * std::max(1.0, std::fabs(x));
    EXPECT_NEAR(last[1], x, tol);
    EXPECT_NEAR(last[2], v, dbl ? 1e-12 : 1e-6 * std::max(1.0, std::fabs(v)));
    EXPECT_FALSE(XVAFile.IsOpen());
  }
}

TEST_F(ResultFileTest, FileThatCannotBeCreatedIsWarnedAndTheRunGoesOn) {
  TPendulumTree T(2.0);
  SaveXVA = true;
  ModelFolder = (Dir / "missing" / "folder").string();
  XVAName = "run";
  int frames = 0;
  RunModelPasses.SaveObjectXVA = [&](TXvaFile&) { ++frames; };
  const TRunOutcome out = RunSimulation(0);
  EXPECT_EQ(out.ErrorCode, 0);
  EXPECT_EQ(out.OutputPoints, 3);
  EXPECT_EQ(frames, 0);
  EXPECT_TRUE(AnyMessageContains(Messages, (Dir / "missing" / "folder" / "run.xva").string()));
}

TEST_F(ResultFileTest, FrameThatCannotBeWrittenClosesTheFile) {
  TPendulumTree T(2.0);
  ResultsInto("run");
  int frames = 0;
  RunModelPasses.SaveObjectXVA = [&](TXvaFile& File) {
    if (++frames == 2) throw EInOutError("disk full");
    WriteStateFrame(T, File);
  };
  const TRunOutcome out = RunSimulation(0);
  EXPECT_EQ(out.ErrorCode, 0);
  EXPECT_EQ(out.OutputPoints, 3);
  EXPECT_EQ(frames, 2);
  EXPECT_TRUE(AnyMessageContains(Messages, (Dir / "run.xva").string()));
  EXPECT_FALSE(XVAFile.IsOpen());
}

// The files of the test folder and their bytes.
std::map<std::string, std::string> FolderBytes(const std::filesystem::path& Dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(Dir)) {
    std::ifstream in(e.path(), std::ios::binary);
    files[e.path().filename().string()] = {std::istreambuf_iterator<char>(in), {}};
  }
  return files;
}

// A run refused at its start leaves the result files of an earlier run as
// they were, byte for byte, even when it had written its frame at time 0;
// a run that passes its start replaces them.
TEST_F(ResultFileTest, RunRefusedAtItsStartLeavesTheEarlierResultsAlone) {
  const std::map<std::string, std::string> earlier = {{"run.xva", std::string("xva.\0\0\0\0\1\2\3\4", 12)},
                                                      {"run.xvp", "a = 1\n"}};
  const struct {
    const char* Name;
    int BeginResult;  // 0: the run starts
    int Frames;       // frames written before the run was refused
  } cases[] = {
      {"initial constraints that do not close", 2, 0},
      {"accelerations at time 0 that fail", 1, 0},
      {"error after the frame at time 0", 1, 1},
      {"a start pass that throws", 1, 0},
      {"a run that starts", 0, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string name = c.Name;
    for (const auto& [file, bytes] : earlier) std::ofstream(Dir / file, std::ios::binary) << bytes;
    TPendulumTree T(2.0);
    ResultsInto("run");
    int frames = 0;
    RunModelPasses.SaveObjectXVA = [&](TXvaFile& File) {
      ++frames;
      WriteStateFrame(T, File);
    };
    int parFiles = 0;
    RunModelPasses.SaveParFile = [&](const std::string&) { ++parFiles; };
    RunModelPasses.CorrectTreeConstraints = [&](int, bool) {
      T.Tree().SetConstraintNorm(1, name == "initial constraints that do not close" ? 1.0 : 0.0);
      T.Tree().SetConstraintNorm(2, 0);
    };
    RunModelPasses.ComputeAccelerations = [&] {
      if (name == "accelerations at time 0 that fail") SimulationErrorCode = 58;
    };
    RunModelPasses.StepEnd = [&] {
      if (name == "error after the frame at time 0" && InitialComputationRunning) SimulationErrorCode = 58;
    };
    RunModelPasses.SetInitialConstraints = [&] {
      if (name == "a start pass that throws") throw std::runtime_error("broken pass");
    };
    const TRunOutcome out = RunSimulation(0);
    EXPECT_EQ(out.BeginResult, c.BeginResult);
    EXPECT_EQ(frames, c.Frames);
    EXPECT_FALSE(XVAFile.IsOpen());
    const auto now = FolderBytes(Dir);
    if (c.BeginResult != 0) {
      EXPECT_TRUE(now == earlier);  // and no file of the refused run is left
      EXPECT_EQ(parFiles, 0);
    } else {
      ASSERT_EQ(now.size(), 2u);  // the earlier .xvp is the parameter hook's to replace
      EXPECT_EQ(now.at("run.xva").size(), 4u + 4 * 4 * 4);
      EXPECT_EQ(parFiles, 1);
    }
    RunModelPasses = TRunModelPasses{};
    SimulationErrorCode = 0;
  }
}

// A full disk: the header or a frame cannot be written. One message names
// the file, the run goes on without it, and the earlier result file stays.
TEST_F(ResultFileTest, FullDiskKeepsTheEarlierResultFile) {
  const std::string earlier = std::string("xva.") + std::string(48, '\7');
  const struct {
    const char* Name;
    rlim_t Limit;  // bytes a file may take
  } cases[] = {{"header", 2}, {"first frame", 4 + 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Messages.clear();
    std::ofstream(Dir / "run.xva", std::ios::binary) << earlier;
    TPendulumTree T(2.0);
    ResultsInto("run");
    RunModelPasses.SaveObjectXVA = [&](TXvaFile& File) { WriteStateFrame(T, File); };
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit lim = old;
    lim.rlim_cur = c.Limit;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &lim), 0);
    const TRunOutcome out = RunSimulation(0);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(out.ErrorCode, 0);
    EXPECT_EQ(out.OutputPoints, 3);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_NE(Messages[0].find((Dir / "run.xva").string()), std::string::npos) << Messages[0];
    const auto now = FolderBytes(Dir);
    EXPECT_EQ(now.size(), 1u);
    EXPECT_EQ(now.at("run.xva"), earlier);
    RunModelPasses = TRunModelPasses{};
  }
}

TEST_F(DriverTest, UnattendedRunReportsWithoutWaiting) {
  // In a batch run the error is logged, nothing asks, and the run still ends
  // with the state brought back.
  base::RunMode = 1;
  base::MessageLog = std::make_unique<TStringList>();
  TPendulumTree T(2.0);
  UserAnswer = [this](int Code) { return Code == 140 && TreeSteps == 2 ? 1100 : 0; };
  const TRunOutcome out = RunSimulation(0);
  EXPECT_EQ(out.ErrorCode, 1000);
  EXPECT_TRUE(Messages.empty());
  EXPECT_EQ(base::MessageLog->Count(), 1);
  base::MessageLog.reset();
  EXPECT_EQ(T.X(1), 2.0);
}

// The time of the i-th downward zero crossing of theta, by cubic Hermite
// interpolation of the output points (theta and its rate at both ends).
std::vector<double> DownwardCrossings(const std::vector<std::array<double, 3>>& p) {
  std::vector<double> out;
  for (size_t k = 1; k < p.size(); ++k) {
    const auto& a = p[k - 1];
    const auto& b = p[k];
    if (!(a[1] > 0 && b[1] <= 0)) continue;
    const double h = b[0] - a[0];
    auto H = [&](double s) {
      const double s2 = s * s, s3 = s2 * s;
      return (2 * s3 - 3 * s2 + 1) * a[1] + (s3 - 2 * s2 + s) * h * a[2] + (-2 * s3 + 3 * s2) * b[1] +
             (s3 - s2) * h * b[2];
    };
    double lo = 0, hi = 1;
    for (int i = 0; i < 60; ++i) {
      const double m = (lo + hi) / 2;
      (H(m) > 0 ? lo : hi) = m;
    }
    out.push_back(a[0] + h * (lo + hi) / 2);
  }
  return out;
}

// The pendulum of the sample model directory: mass, centre of mass below
// the pivot, moment of inertia about the centre of mass (axis y) and the
// release angle, as the input model's reader gives them.
struct TPendulumSample {
  double Mass = 0, Arm = 0, CentreInertia = 0, Theta0 = 0;
};
TPendulumSample ReadPendulumSample() {
  TPendulumSample p;
  model::TBody base0;
  base0.SetName("Base0");
  model::TBody* oldBase = model::Base0Body;
  model::Base0Body = &base0;
  const std::string oldFolder = base::ActiveModelFolder, oldName = base::ActiveModelName;
  {
    model::TZQMBSObject m;
    EXPECT_TRUE(m.ReadFromFile(std::string(ZQ_SOURCE_DIR) + "/data/samples/PendulumModel"));
    if (m.BodyList.Count() == 1 && m.JointList.Count() == 1) {
      model::TBody* link = m.BodyList[0];
      p.Mass = link->MassNumeric();
      p.CentreInertia = link->GetNumericInertia(2);
      p.Arm = -link->GetNumericInertia(9);
      if (auto* d = dynamic_cast<model::T1dofJoint*>(m.JointList[0]->JointData()))
        p.Theta0 = d->Coordinate() * M_PI / 180;
    }
  }
  model::Base0Body = oldBase;
  base::ActiveModelFolder = oldFolder;
  base::ActiveModelName = oldName;
  return p;
}

TEST_F(DriverTest, PendulumPeriodMatchesTheEllipticIntegral) {
  // The sample pendulum, released at 120 degrees, over ten swings.
  const TPendulumSample sample = ReadPendulumSample();
  ASSERT_GT(sample.Mass, 0);
  const double IO = sample.CentreInertia + sample.Mass * sample.Arm * sample.Arm;
  const double mgd = sample.Mass * PendulumGravity * sample.Arm;
  EXPECT_NEAR(sample.Theta0, 2 * M_PI / 3, 1e-12);
  const double exact = 4 * std::sqrt(IO / mgd) * std::comp_ellint_1(std::sin(sample.Theta0 / 2));
  struct TCase {
    int Method;
    double Tolerance;
  };
  for (const TCase& c : {TCase{0, 1e-10}, TCase{5, 1e-10}}) {
    SCOPED_TRACE(::testing::Message() << "method " << c.Method);
    TOdeTree<1> T([IO, mgd](const Vec1& x, const Vec1&, double) { return Vec1(-mgd / IO * std::sin(x[0])); });
    T.SetState({sample.Theta0}, {0});
    IntegrationMethod = c.Method;
    ErrorTolerance = c.Tolerance;
    OutputStep = 0.01;
    Tout = 11 * exact;
    SolverSettings.parkmaxstep = 0.001;
    std::vector<std::array<double, 3>> points;
    IntegrationFunctions.StoreStepResults = [&] { points.push_back({T.Tree().Time(), T.X(1), T.V(1)}); };
    const TRunOutcome out = RunSimulation(0);
    ASSERT_EQ(out.ErrorCode, 0);
    const std::vector<double> t = DownwardCrossings(points);
    ASSERT_GE(t.size(), 11u);
    const double period = (t[10] - t[0]) / 10;
    EXPECT_NEAR(period / exact, 1.0, 1e-6) << "period " << period << " exact " << exact;
  }
}

}  // namespace

namespace {

// Two trees of one coordinate each, x'' = -w_k^2 x, with a solver stand-in
// for a unit mass matrix.
class TTwoTrees {
 public:
  explicit TTwoTrees(std::array<double, 2> W) : fW(W) {
    InitMainObjectUnit();
    SimSubsystems.assign(1, nullptr);
    for (int k = 1; k <= 2; ++k) {
      auto ss = std::make_unique<TSimSubsystem>();
      ss->ssIndex = k;
      AllocSubsystemVectors(*ss, 1, 1);
      ss->xss[1][1] = 1;
      ss->xss[2][1] = 0;
      SimSubsystems.push_back(ss.get());
      auto* t = new TTreeInfo;
      TreeList->Add(t);
      t->SetSubsystems({k});
      fSubs.push_back(std::move(ss));
    }
    TreeStepSolver = [this](int itree, double) {
      TTreeInfo& t = *GetTreeInfo(itree);
      IntegrRec& r = fSubs[size_t(itree - 1)]->IntegrSet;
      const double w2 = fW[size_t(itree - 1)] * fW[size_t(itree - 1)];
      const double a = -w2 * r.pred_[1][1];
      const double K = 1 + t._GAlpha2() * w2;
      const double weight[4] = {0, t._GAlpha2(), t._GAlpha(), 1};
      for (int m = 1; m <= t.NRightEquations(); ++m) r.dx[m][1] = (r.f_corr[m][1] + weight[m] * a) / K;
    };
  }
  ~TTwoTrees() {
    ResetTreeStepSolver();
    FreeMainObjectUnit();
  }
  double X(int k) const { return fSubs[size_t(k - 1)]->xss[1][1]; }

 private:
  std::array<double, 2> fW;
  std::vector<std::unique_ptr<TSimSubsystem>> fSubs;
};

TEST_F(DriverTest, TwoTreesInterleaveTheirStepsUntilBothReachTheTarget) {
  TTwoTrees trees({1.0, 40.0});
  IntegrationMethod = 0;
  ErrorTolerance = 1e-8;
  std::vector<double> last = {0, 0};
  std::vector<int> order;
  RunModelPasses.ComSingleStepEnd = [&] {
    for (int k = 1; k <= 2; ++k)
      if (GetTreeInfo(k)->Time() != last[size_t(k - 1)]) {
        order.push_back(k);
        last[size_t(k - 1)] = GetTreeInfo(k)->Time();
      }
  };
  ASSERT_EQ(IntegrationBegin(0), 0);
  double tick = 0;
  ASSERT_EQ(IntegrationStepLoop(0, 0.1, tick), 0);
  ASSERT_EQ(SimulationErrorCode, 0);
  for (int k = 1; k <= 2; ++k) {
    EXPECT_GE(TreeRun(k).t_loc, 0.1 - 0.1 * 1e-5);
    EXPECT_EQ(TreeRun(k).t_loc, GetTreeInfo(k)->Time());
  }
  // A pass steps every tree that has not arrived, in tree order.
  ASSERT_GE(order.size(), 2u);
  EXPECT_EQ(order[0], 1);
  EXPECT_EQ(order[1], 2);
  const auto steps1 = std::count(order.begin(), order.end(), 1);
  const auto steps2 = std::count(order.begin(), order.end(), 2);
  EXPECT_GT(steps2, steps1) << "the stiffer tree takes more steps";
  // While both still step, they alternate.
  for (size_t i = 0; i + 1 < size_t(2 * steps1); i += 2) {
    EXPECT_EQ(order[i], 1);
    EXPECT_EQ(order[i + 1], 2);
  }
  // Both follow cos(w t).
  EXPECT_NEAR(trees.X(1), std::cos(1.0 * GetTreeInfo(1)->Time()), 1e-5);
  EXPECT_NEAR(trees.X(2), std::cos(40.0 * GetTreeInfo(2)->Time()), 1e-3);
  IntegrationEnd(0, true);
}

TEST_F(DriverTest, StepSizeWithoutASmallerStepIsOneMillion) {
  InitMainObjectUnit();
  IntegrationMethod = 0;
  double tick = 0;
  EXPECT_EQ(IntegrationStepLoop(0, 0.1, tick), 0);
  EXPECT_EQ(CurrSimParams.StepSize, 1e6);
  EXPECT_EQ(CurrSimParams.ModelTime, 0.0);
  FreeMainObjectUnit();
}

}  // namespace

namespace {

// A crank-slider in a vertical plane (gravity along -y) in the coordinates
// crank angle t1, rod angle t2 (both from the x axis) and slider position s
// on the x axis: uniform crank (length r, mass m1) about the origin, uniform
// rod (l, m2) from the crank pin, slider (m3) at (s, 0). The loop is cut at
// the wrist pin; its closure rows are
//   r cos t1 + l cos t2 - s = 0,  r sin t1 + l sin t2 = 0.
struct TCrankSlider {
  // Lengths, masses, centres of mass along the links and moments of
  // inertia about them; uniform rods unless the sample says otherwise.
  double r = 0.1, l = 0.3, m1 = 1, m2 = 2, m3 = 3;
  double c1 = 0.05, c2 = 0.15, I1 = 1 * 0.01 / 12, I2 = 2 * 0.09 / 12;
  VectorXd q = VectorXd::Zero(3), qd = VectorXd::Zero(3);

  MatrixXd MassMatrix() const {
    MatrixXd M = MatrixXd::Zero(3, 3);
    M(0, 0) = I1 + m1 * c1 * c1 + m2 * r * r;
    M(0, 1) = M(1, 0) = m2 * r * c2 * std::cos(q[0] - q[1]);
    M(1, 1) = I2 + m2 * c2 * c2;
    M(2, 2) = m3;
    return M;
  }
  VectorXd Forces() const {
    const double s12 = std::sin(q[0] - q[1]);
    VectorXd f(3);
    f[0] = -(m1 * c1 + m2 * r) * Gravity * std::cos(q[0]) - m2 * r * c2 * s12 * qd[1] * qd[1];
    f[1] = -m2 * Gravity * c2 * std::cos(q[1]) + m2 * r * c2 * s12 * qd[0] * qd[0];
    f[2] = 0;
    return f;
  }
  VectorXd Loop(const VectorXd& x) const {
    VectorXd c(2);
    c << r * std::cos(x[0]) + l * std::cos(x[1]) - x[2], r * std::sin(x[0]) + l * std::sin(x[1]);
    return c;
  }
  MatrixXd ClosureRows() const {
    MatrixXd G(2, 3);
    G << -r * std::sin(q[0]), -l * std::sin(q[1]), -1, r * std::cos(q[0]), l * std::cos(q[1]), 0;
    return G;
  }
  VectorXd Gamma() const {
    VectorXd g(2);
    g << -r * std::cos(q[0]) * qd[0] * qd[0] - l * std::cos(q[1]) * qd[1] * qd[1],
        -r * std::sin(q[0]) * qd[0] * qd[0] - l * std::sin(q[1]) * qd[1] * qd[1];
    return g;
  }
  double Energy() const {
    const double potential = Gravity * ((m1 * c1 + m2 * r) * std::sin(q[0]) + m2 * c2 * std::sin(q[1]));
    return 0.5 * qd.dot(MassMatrix() * qd) + potential;
  }
};

// The crank-slider of the sample model directory. The sample turns its
// angles about y (x towards -z) with gravity along -z, so its angles are
// the negatives of the ones here: crank t1 = -phi, rod t2 = -(phi + psi).
TCrankSlider ReadCrankSliderSample() {
  TCrankSlider c;
  model::TBody base0;
  base0.SetName("Base0");
  model::TBody* oldBase = model::Base0Body;
  model::Base0Body = &base0;
  const std::string oldFolder = base::ActiveModelFolder, oldName = base::ActiveModelName;
  {
    model::TZQMBSObject m;
    EXPECT_TRUE(m.ReadFromFile(std::string(ZQ_SOURCE_DIR) + "/data/samples/CrankSliderModel"));
    EXPECT_EQ(m.BodyList.Count(), 3);
    EXPECT_EQ(m.JointList.Count(), 4);
    if (m.BodyList.Count() == 3 && m.JointList.Count() == 4) {
      auto coordinate = [&](int j) {
        auto* d = dynamic_cast<model::T1dofJoint*>(m.JointList[j]->JointData());
        return d ? d->Coordinate() : 0.0;
      };
      auto point = [&](int j) {
        auto* d = dynamic_cast<model::TBiLinkElement*>(m.JointList[j]->JointData());
        double v = 0;
        return d && TryTextToFloat(d->GetAttachmentPoint(1, 1), v) ? v : 0.0;
      };
      c.r = point(1);
      c.l = point(3);
      c.m1 = m.BodyList[0]->MassNumeric();
      c.m2 = m.BodyList[1]->MassNumeric();
      c.m3 = m.BodyList[2]->MassNumeric();
      c.c1 = m.BodyList[0]->GetNumericInertia(7);
      c.c2 = m.BodyList[1]->GetNumericInertia(7);
      c.I1 = m.BodyList[0]->GetNumericInertia(2);
      c.I2 = m.BodyList[1]->GetNumericInertia(2);
      const double phi = coordinate(0) * M_PI / 180, psi = coordinate(1) * M_PI / 180;
      c.q << -phi, -(phi + psi), coordinate(2);
    }
  }
  model::Base0Body = oldBase;
  base::ActiveModelFolder = oldFolder;
  base::ActiveModelName = oldName;
  return c;
}

struct TCrankSliderRun {
  double MaxDrift = 0;     // largest |E - E0| over the output points
  double WorstClosure = 0;  // largest loop residual in positions
  double WorstRateClosure = 0;  // and in rates
  int ErrorCode = -1;
  double CrankTurned = 0;
};

TCrankSliderRun RunCrankSlider(int Method, double Tolerance) {
  TIntegratorTree T(3);
  ResetTreeStepSolver();
  T.Tree().NullSpaceMeth = true;
  TCrankSlider C = ReadCrankSliderSample();
  TEomTreeFixture& F = T.F;
  F.Evaluate = [&] {
    IntegrRec& rec = T.Rec();
    for (int i = 0; i < 3; ++i) {
      C.q[i] = rec.pred_[1][i + 1];
      C.qd[i] = rec.pred_[2][i + 1];
    }
    F.Mass[0] = C.MassMatrix();
    F.Residual[0] = -C.Forces();
    TEomBlock blk;
    blk.G = C.ClosureRows();
    blk.C = MatrixXd::Zero(2, 3);
    blk.C.col(0) = C.Loop(C.q);
    blk.C.col(1) = blk.G * C.qd;
    blk.C.col(2) = C.Gamma();
    F.Blocks = {blk};
  };
  F.AllocMatrix();
  // The sample's position closes the loop to its written digits; the run
  // starts from the crank angle with the loop closed exactly (as the
  // initial assembly leaves it), the crank turning at 30 rad/s, the rod and
  // slider following on the loop.
  EXPECT_LT(C.Loop(C.q).norm(), 1e-7);
  const double t1 = C.q[0];
  const double t2 = std::asin(-C.r * std::sin(t1) / C.l);
  EXPECT_NEAR(C.q[1], t2, 1e-7);
  C.q << t1, t2, C.r * std::cos(t1) + C.l * std::cos(t2);
  const MatrixXd G0 = C.ClosureRows();
  VectorXd v(3);
  v[0] = 30;
  v.tail(2) = G0.rightCols(2).fullPivLu().solve(-G0.col(0) * v[0]);
  T.SetState({C.q[0], C.q[1], C.q[2]}, {v[0], v[1], v[2]});
  C.qd = v;
  const double e0 = C.Energy();
  IntegrationMethod = Method;
  ErrorTolerance = Tolerance;
  OutputStep = 0.01;
  Tout = 2;
  TCrankSliderRun out;
  IntegrationFunctions.StoreStepResults = [&] {
    VectorXd x(3), xd(3);
    for (int i = 0; i < 3; ++i) {
      x[i] = T.X(i + 1);
      xd[i] = T.V(i + 1);
    }
    C.q = x;
    C.qd = xd;
    out.MaxDrift = std::max(out.MaxDrift, std::fabs(C.Energy() - e0));
    out.WorstClosure = std::max(out.WorstClosure, C.Loop(x).norm());
    out.WorstRateClosure = std::max(out.WorstRateClosure, (C.ClosureRows() * xd).norm());
    out.CrankTurned = x[0] - t1;
  };
  out.ErrorCode = RunSimulation(0).ErrorCode;
  IntegrationFunctions.StoreStepResults = nullptr;
  return out;
}

TEST_F(DriverTest, CrankSliderEnergyDriftShrinksWithTheTolerance) {
  // Under Park, BDF and ABM through the equations-of-motion solver: the
  // crank turns round, the energy drift over the run shrinks with the
  // tolerance and the loop stays closed in positions within the tolerance;
  // the multistep methods also keep the rates on the loop. (The Park step
  // takes its rates from its difference formula, which leaves them off the
  // loop by more than the tolerance.)
  for (int method : {5, 0, 1}) {
    SCOPED_TRACE(::testing::Message() << "method " << method);
    const TCrankSliderRun loose = RunCrankSlider(method, 1e-4);
    const TCrankSliderRun tight = RunCrankSlider(method, 1e-7);
    ASSERT_EQ(loose.ErrorCode, 0);
    ASSERT_EQ(tight.ErrorCode, 0);
    EXPECT_GT(tight.CrankTurned, 2 * M_PI) << "the crank turns round";
    EXPECT_LT(tight.MaxDrift, loose.MaxDrift / 10);
    EXPECT_LT(loose.WorstClosure, 1e-4);
    EXPECT_LT(tight.WorstClosure, 1e-7);
    if (method != 5) {
      EXPECT_LT(loose.WorstRateClosure, 1e-4);
      EXPECT_LT(tight.WorstRateClosure, 1e-7);
    }
  }
}

}  // namespace

namespace {

TEST_F(DriverTest, TreeAtOrderOneBeginsTheIntervalWithTheOutputStep) {
  // Under BDF and ABM the driver hands a tree at order 1 the output step as
  // its trial step; under Park the tree keeps its own step.
  for (int method : {0, 1, 5}) {
    SCOPED_TRACE(::testing::Message() << "method " << method);
    TPendulumTree T(0.5);
    IntegrationMethod = method;
    ASSERT_EQ(IntegrationBegin(0), 0);
    TTreeInfo& t = T.Tree();
    t.SetMethod(1);
    t.h_[2] = 0.0123;
    t.ord_indx = false;
    double seenStep = -1;
    bool seenOrdIndx = false;
    auto solver = TreeStepSolver;
    TreeStepSolver = [&](int itree, double W) {
      if (seenStep < 0) {
        seenStep = t.h_[2];
        seenOrdIndx = t.ord_indx;
      }
      solver(itree, W);
    };
    double tick = 0;
    EXPECT_EQ(IntegrationStepLoop(0, 0.1, tick), 0);
    if (method == 5) {
      EXPECT_NE(seenStep, OutputStep);
    } else {
      EXPECT_EQ(seenStep, OutputStep);
      EXPECT_TRUE(seenOrdIndx);
    }
    TreeStepSolver = solver;
    IntegrationEnd(0, true);
  }
}

}  // namespace
