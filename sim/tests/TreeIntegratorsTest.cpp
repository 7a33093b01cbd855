#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <new>

#include "sim/integration/integrators/TreeSteps.h"
#include "sim/tests/IntegratorFixtures.h"

// Allocations of the whole test program, counted so that a test can show
// that integrator steps allocate nothing.
namespace {
std::atomic<long long> gAllocations{0};
}
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
  ++gAllocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
// The forms that do not throw (std::stable_sort's buffer takes one) come
// from the same heap as the others, so that any delete may free them.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  ++gAllocations;
  return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace zq::sim::testing {
namespace {

using Vec1 = Eigen::Matrix<double, 1, 1>;
using Vec2 = Eigen::Matrix<double, 2, 1>;
constexpr int MaxOrderForCheck = 5;

// Least-squares slope of log(y) over log(x).
double LogLogSlope(const std::vector<double>& x, const std::vector<double>& y) {
  const int n = int(x.size());
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (int i = 0; i < n; ++i) {
    const double lx = std::log(x[size_t(i)]), ly = std::log(y[size_t(i)]);
    sx += lx, sy += ly, sxx += lx * lx, sxy += lx * ly;
  }
  return (n * sxy - sx * sy) / (n * sxx - sx * sx);
}

// A closed-form test problem in N coordinates: the equations and the exact
// solution from its initial state.
struct TClosedForm {
  const char* Name;
  int N;
  std::function<Vec2(const Vec2&, const Vec2&, double)> A;
  std::function<Vec2(double)> X;
  std::function<Vec2(double)> V;
  double TEnd;
};

std::vector<TClosedForm> ClosedForms() {
  const double w = 2.0, z = 0.1;
  const double wd = w * std::sqrt(1 - z * z);
  std::vector<TClosedForm> c;
  // Harmonic oscillator x'' = -w^2 x, x(0) = 1, v(0) = 0, in both coordinates.
  c.push_back({"harmonic", 1, [w](const Vec2& x, const Vec2&, double) { return Vec2(-w * w * x); },
               [w](double t) { return Vec2(std::cos(w * t), 0); }, [w](double t) { return Vec2(-w * std::sin(w * t), 0); },
               10.0});
  // Damped oscillator x'' = -2 z w x' - w^2 x, x(0) = 1, v(0) = 0.
  c.push_back({"damped", 1,
               [w, z](const Vec2& x, const Vec2& v, double) { return Vec2(-2 * z * w * v - w * w * x); },
               [=](double t) {
                 return Vec2(std::exp(-z * w * t) * (std::cos(wd * t) + z * w / wd * std::sin(wd * t)), 0);
               },
               [=](double t) { return Vec2(-std::exp(-z * w * t) * w * w / wd * std::sin(wd * t), 0); }, 10.0});
  // Kepler orbit, GM = 1, semi-major axis 1, eccentricity 0.5, from the
  // pericentre; the position from Kepler's equation at the end time.
  const double e = 0.5;
  auto kepler = [e](double t) {
    double E = t;
    for (int i = 0; i < 100; ++i) E -= (E - e * std::sin(E) - t) / (1 - e * std::cos(E));
    return E;
  };
  c.push_back({"kepler", 2,
               [](const Vec2& x, const Vec2&, double) {
                 const double r = x.norm();
                 return Vec2(-x / (r * r * r));
               },
               [=](double t) {
                 const double E = kepler(t);
                 return Vec2(std::cos(E) - e, std::sqrt(1 - e * e) * std::sin(E));
               },
               [=](double t) {
                 const double E = kepler(t), Ed = 1 / (1 - e * std::cos(E));
                 return Vec2(-std::sin(E) * Ed, std::sqrt(1 - e * e) * std::cos(E) * Ed);
               },
               4 * M_PI});
  return c;
}

// Runs a closed form with BDF, maximum order q, tolerance tol; returns the
// largest global error of the coordinates over the accepted steps and their
// number.
std::pair<double, double> RunClosedForm(const TClosedForm& c, int q, double tol, bool Abm = false) {
  TOdeTree<2> T([&c](const Vec2& x, const Vec2& v, double t) { return c.A(x, v, t); });
  ErrorTolerance = tol;
  OutputStep = 0.5;
  SolverSettings.bdfmaxorder = q;
  SolverSettings.abmmaxorder = q;
  const Vec2 x0 = c.X(0), v0 = c.V(0);
  T.SetState({x0[0], x0[1]}, {v0[0], v0[1]});
  double err = 0;
  auto measure = [&] {
    const Vec2 xe = c.X(T.Tree().Time());
    err = std::max(err, std::hypot(T.X(1) - xe[0], T.X(2) - xe[1]));
  };
  EXPECT_TRUE(Abm ? RunABM(c.TEnd, measure) : RunBDF(c.TEnd, measure)) << c.Name << " q " << q << " tol " << tol << " error " << SimulationErrorCode;
  return {err, double(AcceptedStepCount)};
}

TEST(BdfIntegrator, ConvergenceOrderMatchesTheMaximumOrder) {
  for (const TClosedForm& c : ClosedForms()) {
    for (int q = 2; q <= 5; ++q) {
      std::vector<double> steps, errs, tols;
      for (double tol = 1e-4; tol >= 1e-10 * 0.99; tol /= 10) {
        const auto [err, n] = RunClosedForm(c, q, tol);
        steps.push_back(n);
        errs.push_back(err);
        tols.push_back(tol);
      }
      const double slope = LogLogSlope(steps, errs);
      EXPECT_NEAR(slope, -q, 0.5) << c.Name << " q " << q;
      // The error test bounds the error of each step by the tolerance, so
      // the steps grow as tol^(-1/(q+1)) and the global error, falling by
      // order q with them, follows the tolerance as tol^(q/(q+1)).
      EXPECT_NEAR(LogLogSlope(tols, errs), double(q) / (q + 1), 0.15) << c.Name << " q " << q;
    }
  }
}


// The Adams corrector of a step of order q takes the coefficient g_q (one
// more difference than the predictor), while the step follows the error
// estimate of order q: under tolerance control the global error follows the
// tolerance about linearly and falls with the accepted steps by order q + 1.
TEST(AbmIntegrator, ConvergenceOrderMatchesTheMaximumOrder) {
  for (const TClosedForm& c : ClosedForms()) {
    for (int q = 3; q <= 6; ++q) {
      std::vector<double> steps, errs, tols;
      for (double tol = 1e-4; tol >= 1e-10 * 0.99; tol /= 10) {
        const auto [err, n] = RunClosedForm(c, q, tol, true);
        steps.push_back(n);
        errs.push_back(err);
        tols.push_back(tol);
      }
      EXPECT_NEAR(LogLogSlope(steps, errs), -(q + 1), 0.5) << c.Name << " q " << q;
      EXPECT_NEAR(LogLogSlope(tols, errs), 1.0, 0.25) << c.Name << " q " << q;
    }
  }
}

TEST(BdfIntegrator, TwoStartStepsThenOrderTwoWithTheDividedDifference) {
  // Constant acceleration a: the start steps follow the parabola exactly.
  TScriptedTree T(2);
  const double a = 0.01, h = 0.01, x0 = 0.3, v0 = -0.2;
  ErrorTolerance = 1e-3;
  OutputStep = h;
  T.Script = {TScriptedTree::Accelerate(a)};
  T.SetState({x0, x0}, {v0, v0});
  RestartTreeIntegration(1);
  BDFTreeStep(1);
  EXPECT_EQ(T.Tree().Method(), 1);
  BDFStartShift(1);
  BDFTreeStep(1);
  EXPECT_EQ(T.Tree().Method(), 1);
  BDFStartShift(1);
  ASSERT_EQ(SimulationErrorCode, 0);
  EXPECT_EQ(T.Tree().Method(), 2);
  EXPECT_EQ(AcceptedStepCount, 2);
  ASSERT_EQ(T.Calls.size(), 2u);
  EXPECT_DOUBLE_EQ(T.Calls[0].GAlpha2, h * h / 2);
  EXPECT_DOUBLE_EQ(T.Calls[0].W, h);
  EXPECT_NEAR(T.Tree().Time(), 2 * h, 1e-15);
  auto x = [&](double t) { return x0 + v0 * t + a * t * t / 2; };
  auto v = [&](double t) { return v0 + a * t; };
  for (int i = 1; i <= 2; ++i) {
    EXPECT_NEAR(T.Hist(3, 1, i), x(2 * h), 1e-15);
    EXPECT_NEAR(T.Hist(2, 1, i), x(h), 1e-15);
    EXPECT_NEAR(T.Hist(1, 1, i), (x(h) - x(0)) / h, 1e-12);
    EXPECT_NEAR(T.Hist(1, 2, i), (v(h) - v(0)) / h, 1e-12);
    EXPECT_NEAR(T.X(i), x(2 * h), 1e-15);
    EXPECT_NEAR(T.V(i), v(2 * h), 1e-15);
  }
  EXPECT_DOUBLE_EQ(T.Tree().h_[1], h);
  EXPECT_DOUBLE_EQ(T.Tree().h_[2], h);
  EXPECT_DOUBLE_EQ(T.Tree().h_[3], h);
}

TEST(BdfIntegrator, StartStepAcceptanceBoundaryAndShrink) {
  // 50*|dx1|/tol = 1 + tol is accepted; above it the step becomes h/(4U).
  struct Case {
    double dx1;
    bool accepted;
  };
  const double tol = 0.5, h = 0.1;
  for (const Case& c : {Case{0.015, true}, Case{0.0151, false}}) {
    TScriptedTree T(3);
    ErrorTolerance = tol;
    OutputStep = h;
    T.Script = {TScriptedTree::Give(c.dx1, 0), TScriptedTree::Give(0, 0)};
    T.SetState({0, 0, 0}, {1, 1, 1});
    RestartTreeIntegration(1);
    BDFTreeStep(1);
    ASSERT_EQ(SimulationErrorCode, 0);
    EXPECT_EQ(AcceptedStepCount, 1);
    if (c.accepted) {
      EXPECT_EQ(T.Calls.size(), 1u);
      EXPECT_DOUBLE_EQ(T.Tree().Time(), h);
      EXPECT_DOUBLE_EQ(T.X(1), h + c.dx1);
    } else {
      ASSERT_EQ(T.Calls.size(), 2u);
      const double U = 50 * c.dx1 / tol;
      EXPECT_NEAR(T.Calls[1].Step, h / (4 * U), 1e-15);
      EXPECT_NEAR(T.Tree().Time(), h / (4 * U), 1e-15);
      EXPECT_NEAR(T.X(2), h / (4 * U), 1e-15);
    }
  }
}

TEST(BdfIntegrator, StepBelowTheMinimumRestartsAtOrderOneThenGivesEighteen) {
  // Start phase, a new order with a large correction, and the error test:
  // a rejection that would go below bdfminstep after the start phase starts
  // the integration again at order 1 from the accepted state (the history
  // is dropped); only a start step that fails too ends with 18 at t0.
  struct Case {
    const char* name;
    int acceptFirst;  // steps accepted before the failing one
    double dx1, dx2;
    int code;
  };
  for (const Case& c : {Case{"start", 0, 1.0, 0, 18}, Case{"new order, the start step fails too", 2, 1.0, 0, 18},
                        Case{"error test, the start step passes", 3, 0, 1.0, 0}}) {
    TScriptedTree T(1);
    ErrorTolerance = 1e-3;
    OutputStep = 0.01;
    T.SetState({0}, {1});
    RestartTreeIntegration(1);
    T.Script.assign(size_t(c.acceptFirst), TScriptedTree::Accelerate(0));
    T.Script.push_back(TScriptedTree::Give(c.dx1, c.dx2));
    for (int k = 0; k < c.acceptFirst; ++k) {
      BDFTreeStep(1);
      if (T.Tree().Method() == 1) BDFStartShift(1);
    }
    ASSERT_EQ(SimulationErrorCode, 0) << c.name;
    const double t0 = T.Tree().Time();
    SolverSettings.bdfminstep = 0.01;  // at or above the step
    BDFTreeStep(1);
    EXPECT_EQ(SimulationErrorCode, c.code) << c.name;
    if (c.acceptFirst == 0) EXPECT_EQ(T.Calls.size(), 1u) << c.name;
    if (c.code == 18) {
      EXPECT_EQ(T.Tree().Time(), t0) << c.name;
      EXPECT_EQ(AcceptedStepCount, c.acceptFirst) << c.name;
      EXPECT_LT(T.Calls.size(), size_t(c.acceptFirst) + 10) << c.name;  // no loop
    } else {
      EXPECT_EQ(T.Tree().Method(), 1) << c.name;
      EXPECT_GT(T.Tree().Time(), t0) << c.name;
      EXPECT_EQ(AcceptedStepCount, c.acceptFirst + 1) << c.name;
    }
  }
}

TEST(BdfIntegrator, NoStepBelowTheMinimumAndNoSecondRestartWithoutHeadway) {
  // A start step shrunk by 4U to below bdfminstep is tried at the minimum,
  // never below it (below it a start step always passes and the run crawls
  // on): rejected there too, the run ends with 18 at t0.
  {
    TScriptedTree T(1);
    ErrorTolerance = 1e-3;
    OutputStep = 0.01;
    SolverSettings.bdfminstep = 1e-4;  // 0.01 / (4 * 5e4) = 5e-8 lies below
    T.SetState({0}, {1});
    RestartTreeIntegration(1);
    T.Script = {TScriptedTree::Give(1.0, 0), TScriptedTree::Give(1.0, 0)};
    BDFTreeStep(1);
    ASSERT_EQ(T.Calls.size(), 2u);
    EXPECT_DOUBLE_EQ(T.Calls[1].Step, 1e-4);
    EXPECT_EQ(SimulationErrorCode, 18);
    EXPECT_EQ(T.Tree().Time(), 0.0);
    EXPECT_EQ(AcceptedStepCount, 0);
  }
  // After a restart, a second step that cannot be made small enough within
  // a few steps ends with 18 instead of starting again and again.
  {
    TScriptedTree T(1);
    ErrorTolerance = 1e-3;
    OutputStep = 0.01;
    T.SetState({0}, {1});
    RestartTreeIntegration(1);
    const auto steps = [&T](int n) {
      for (int k = 0; k < n; ++k) {
        BDFTreeStep(1);
        if (T.Tree().Method() == 1) BDFStartShift(1);
      }
    };
    T.Script.assign(3, TScriptedTree::Accelerate(0));
    T.Script.push_back(TScriptedTree::Give(0, 1.0));
    steps(3);
    ASSERT_EQ(SimulationErrorCode, 0);
    SolverSettings.bdfminstep = 0.01;
    BDFTreeStep(1);  // the error test rejects below the minimum: restart
    ASSERT_EQ(SimulationErrorCode, 0);
    ASSERT_EQ(T.Tree().Method(), 1);
    SolverSettings.bdfminstep = 1e-10;
    BDFStartShift(1);
    T.Calls.clear();  // the script counts the solver's calls from here
    T.Script.assign(2, TScriptedTree::Accelerate(0));
    T.Script.push_back(TScriptedTree::Give(0, 1.0));
    steps(2);
    ASSERT_EQ(SimulationErrorCode, 0);
    const double t0 = T.Tree().Time();
    const long long accepted = AcceptedStepCount;
    SolverSettings.bdfminstep = 0.01;
    BDFTreeStep(1);
    EXPECT_EQ(SimulationErrorCode, 18);
    EXPECT_EQ(T.Tree().Time(), t0);
    EXPECT_EQ(AcceptedStepCount, accepted);
  }
}

TEST(BdfIntegrator, NewOrderHalvesOnTheCorrectionAlone) {
  TScriptedTree T(1);
  ErrorTolerance = 1e-3;
  OutputStep = 0.01;
  T.SetState({0}, {1});
  // Two start steps, then a correction of twice the tolerance, then none.
  T.Script = {TScriptedTree::Accelerate(0), TScriptedTree::Accelerate(0), TScriptedTree::Give(2e-3, 0),
              TScriptedTree::Accelerate(0)};
  RestartTreeIntegration(1);
  for (int k = 0; k < 2; ++k) {
    BDFTreeStep(1);
    BDFStartShift(1);
  }
  ASSERT_TRUE(T.Tree().ord_indx);
  BDFTreeStep(1);
  ASSERT_EQ(SimulationErrorCode, 0);
  ASSERT_EQ(T.Calls.size(), 4u);
  EXPECT_DOUBLE_EQ(T.Calls[3].Step, T.Calls[2].Step / 2);
  EXPECT_EQ(RejectedStepCount, 1);
  EXPECT_EQ(AcceptedStepCount, 3);
  EXPECT_FALSE(T.Tree().step_incr);
  EXPECT_FALSE(T.Tree().ord_indx);
  EXPECT_NEAR(T.Tree().Time(), 0.02 + 0.005, 1e-15);
  // Free flight is predicted exactly.
  EXPECT_NEAR(T.X(1), 0.025, 1e-14);
}

// A huge error estimate rejects the step and the integration goes on at a
// shorter one (a force that switched on inside it); a correction that is no
// number ends the run as a value that is no number (57), at t0.
TEST(BdfIntegrator, HugeErrorsRejectAndNonNumericOnesEndTheRun) {
  struct Case {
    const char* name;
    double dx1, dx2;
    bool timeKept;
  };
  const double nan = std::nan("");
  for (const Case& c : {Case{"estimate beyond 1e10 tolerances", 0, 1e3, false}, Case{"not a number", nan, 0, true},
                        Case{"velocity not a number", 0, nan, true}}) {
    TScriptedTree T(1);
    ErrorTolerance = 1e-8;
    OutputStep = 0.01;
    T.SetState({0}, {1});
    T.Script = {TScriptedTree::Accelerate(0), TScriptedTree::Accelerate(0), TScriptedTree::Accelerate(0),
                TScriptedTree::Give(c.dx1, c.dx2)};
    RestartTreeIntegration(1);
    for (int k = 0; k < 3; ++k) {
      BDFTreeStep(1);
      if (T.Tree().Method() == 1) BDFStartShift(1);
    }
    ASSERT_EQ(SimulationErrorCode, 0);
    const double t0 = T.Tree().Time();
    BDFTreeStep(1);
    if (!c.timeKept) {
      EXPECT_EQ(SimulationErrorCode, 0) << c.name;
      EXPECT_GE(RejectedStepCount, 1) << c.name;
      continue;
    }
    EXPECT_EQ(SimulationErrorCode, 57) << c.name;
    EXPECT_EQ(AcceptedStepCount, 3) << c.name;
    if (c.timeKept) {
      EXPECT_EQ(T.Tree().Time(), t0) << c.name;
    }
  }
}

// x'' = -4x from (1, 0) to TEnd at the given tolerance, the maximum order
// set by SetMaxOrder after the tree is made. After every step the order,
// once it reached 3, stays at 3 or above, and the time advances by at most
// the output step (with TrialStepWithin, the next trial step stays within it
// too). Gives the highest order used.
int HighestOrderOnAnOscillator(double Tolerance, const std::function<void()>& SetMaxOrder,
                               bool (*Run)(double, const std::function<void()>&), double TEnd,
                               bool TrialStepWithin) {
  TOdeTree<1> T([](const Vec1& x, const Vec1&, double) { return Vec1(-4 * x); });
  ErrorTolerance = Tolerance;
  OutputStep = 0.02;
  SetMaxOrder();
  T.SetState({1}, {0});
  int highest = 0;
  bool reachedThree = false;
  double last = 0;
  EXPECT_TRUE(Run(TEnd, [&] {
    const int q = T.Tree().Method();
    highest = std::max(highest, q);
    if (q >= 3) reachedThree = true;
    if (reachedThree) {
      EXPECT_GE(q, 3);
    }
    EXPECT_LE(T.Tree().Time() - last, OutputStep * (1 + 1e-12));
    if (TrialStepWithin) {
      EXPECT_LE(T.Tree().h_[q + 1], OutputStep * (1 + 1e-12));
    }
    last = T.Tree().Time();
  }));
  return highest;
}

TEST(BdfIntegrator, OrdersAndStepsStayWithinTheirLimits) {
  for (int maxOrder : {2, 3, 5}) {
    const int highest =
        HighestOrderOnAnOscillator(1e-9, [&] { SolverSettings.bdfmaxorder = maxOrder; }, RunBDF, 20, true);
    EXPECT_EQ(highest, maxOrder);
  }
}

TEST(BdfIntegrator, MaximumOrdersOutOfRangeAreReplacedAtTheStart) {
  struct Case {
    int bdf, bdfAfter, abm, abmAfter;
  };
  for (const Case& c : {Case{1, 5, 2, 11}, Case{2, 2, 3, 3}, Case{5, 5, 11, 11}, Case{6, 5, 12, 11},
                        Case{-3, 5, 40, 11}}) {
    TScriptedTree T(1);
    SolverSettings.bdfmaxorder = c.bdf;
    SolverSettings.abmmaxorder = c.abm;
    RestartTreeIntegration(1);
    EXPECT_EQ(SolverSettings.bdfmaxorder, c.bdfAfter);
    EXPECT_EQ(SolverSettings.abmmaxorder, c.abmAfter);
  }
}

TEST(BdfIntegrator, StepsAllocateNothing) {
  TOdeTree<2> T([](const Vec2& x, const Vec2& v, double) { return Vec2(-x - 0.1 * v); });
  ErrorTolerance = 1e-8;
  OutputStep = 0.05;
  T.SetState({1, 0}, {0, 1});
  RestartTreeIntegration(1);
  const long long before = gAllocations.load();
  int orderChanges = 0, q = 1;
  for (int k = 0; k < 500 && SimulationErrorCode == 0; ++k) {
    BDFTreeStep(1);
    if (T.Tree().Method() == 1) BDFStartShift(1);
    if (T.Tree().Method() != q) ++orderChanges, q = T.Tree().Method();
  }
  EXPECT_EQ(gAllocations.load() - before, 0);
  EXPECT_EQ(SimulationErrorCode, 0);
  EXPECT_GE(orderChanges, 3);
}

// The runs of the history checks: a damped oscillator, whose order only
// rises, and a Kepler orbit of eccentricity 0.5 from its pericentre, whose
// order falls and rises again.
struct THistoryCase {
  std::function<Vec2(const Vec2&, const Vec2&, double)> A;
  Vec2 X0, V0;
};
const THistoryCase HistoryCases[] = {
    {[](const Vec2& x, const Vec2& v, double) { return Vec2(-x - 0.1 * v); }, Vec2(1, 0), Vec2(0, 1)},
    {[](const Vec2& x, const Vec2&, double) { return Vec2(-x / std::pow(x.norm(), 3)); }, Vec2(0.5, 0),
     Vec2(0, std::sqrt(3.0))},
    // A load that switches on quickly: high orders do not follow it.
    {[](const Vec2& x, const Vec2& v, double t) { return Vec2(-x - 0.1 * v + Vec2::Constant(std::tanh(40 * (t - 0.3)))); },
     Vec2(1, 0), Vec2(0, 1)},
};

// A tree of the case at its initial state, its integration restarted at
// tolerance 1e-8.
void StartHistoryCase(TOdeTree<2>& T, const THistoryCase& c) {
  ErrorTolerance = 1e-8;
  OutputStep = 0.05;
  T.SetState({c.X0[0], c.X0[1]}, {c.V0[0], c.V0[1]});
  RestartTreeIntegration(1);
}

// The history a BDF step leaves for the next one, as an implementation that
// copies its entries would hold it, computed afresh from the accepted states
// and times: for the order q after the step, entry q+1 the new state, entry
// q the one before and entry q-k the divided difference of order k over the
// last k+1 accepted states. Checked after every step of a run whose order
// rises and falls, which the buffer exchanges must follow; the steps
// allocate nothing meanwhile.
TEST(BdfIntegrator, HistoriesAfterOrderChangesEqualTheDividedDifferences) {
  int raised = 0, lowered = 0;
  for (const THistoryCase& c : HistoryCases) {
    TOdeTree<2> T(c.A);
    StartHistoryCase(T, c);
    // Accepted times and states (coordinates and velocities of both
    // components), reserved ahead so that recording does not allocate.
    constexpr int Steps = 400;
    std::vector<double> times;
    std::vector<std::array<double, 4>> states;
    times.reserve(Steps + 1);
    states.reserve(Steps + 1);
    auto record = [&] {
      times.push_back(T.Tree().Time());
      states.push_back({T.X(1), T.X(2), T.V(1), T.V(2)});
    };
    record();
    // Divided difference of order k of entry e over the last k+1 states.
    auto divided = [&](int k, int e) {
      double d[MaxOrderForCheck + 1];
      const size_t last = states.size() - 1;
      for (int j = 0; j <= k; ++j) d[j] = states[last - size_t(j)][size_t(e)];
      for (int level = 1; level <= k; ++level)
        for (int j = 0; j + level <= k; ++j)
          d[j] = (d[j] - d[j + 1]) / (times[last - size_t(j)] - times[last - size_t(j + level)]);
      return d[0];
    };
    const long long before = gAllocations.load();
    int orderChanges = 0, q = 1, checked = 0;
    for (int n = 0; n < Steps && SimulationErrorCode == 0; ++n) {
      BDFTreeStep(1);
      if (T.Tree().Method() == 1) {
        BDFStartShift(1);
        record();
        continue;
      }
      record();
      if (T.Tree().Method() != q) {
        ++orderChanges;
        (T.Tree().Method() > q ? raised : lowered) += 1;
        q = T.Tree().Method();
      }
      if (int(states.size()) < q + 4 || q > MaxOrderForCheck) continue;
      for (int e = 0; e < 4; ++e) {
        const int m = e < 2 ? 1 : 2, i = e % 2 + 1;
        const double now = states.back()[size_t(e)], prev = states[states.size() - 2][size_t(e)];
        EXPECT_EQ(T.Hist(q + 1, m, i), now) << "step " << n;
        EXPECT_EQ(T.Hist(q, m, i), prev) << "step " << n;
        for (int k = 1; k <= q - 1; ++k) {
          // The history's differences end at the state before the new one.
          states.pop_back();
          times.pop_back();
          const double want = divided(k, e);
          // Rounding of the states (about 1e-16 of their size) grows by 2^k
          // over the product of the spans.
          double scale = 1;
          for (int j = 1; j <= k; ++j) scale *= 2 / (times.back() - times[times.size() - 1 - size_t(j)]);
          times.push_back(T.Tree().Time());
          states.push_back({T.X(1), T.X(2), T.V(1), T.V(2)});
          const double err = std::fabs(T.Hist(q - k, m, i) - want) / (scale * (1 + std::fabs(now)));
          EXPECT_LT(err, 1e-14) << "step " << n << " order " << q << " difference " << k;
        }
      }
      ++checked;
    }
    EXPECT_EQ(gAllocations.load() - before, 0);
    EXPECT_EQ(SimulationErrorCode, 0);
    EXPECT_GE(orderChanges, 3);
    EXPECT_GT(checked, 100);
  }
  EXPECT_GE(raised, 6);
  EXPECT_GE(lowered, 1);
}

// The ABM history after every step, as an implementation that copies its
// entries would hold it, computed afresh from the accepted values: for the
// order q after the step, entry q+1 the newest velocities and accelerations,
// entry q the ones before and entry q-k the divided difference of order k
// over the k+1 accepted values that end at the one before the newest. The
// velocities are the accepted states; the accelerations are those each step
// accepted into its newest entry, which must agree with the equations at the
// accepted state within the tolerance. Right after a raise the lowest entry
// is still free (the next step fills it), so the differences are checked up
// to order q-2 there. Checked through raises and lowerings of the order,
// with no allocation in the steps.
TEST(AbmIntegrator, HistoriesAfterOrderChangesEqualTheDividedDifferences) {
  constexpr int MaxAbmOrder = 11;
  int raised = 0, lowered = 0, deepest = 0;
  for (const THistoryCase& c : HistoryCases) {
    TOdeTree<2> T(c.A);
    StartHistoryCase(T, c);
    // Accepted times and values (velocities and accelerations of both
    // components), reserved ahead so that recording does not allocate.
    constexpr int Steps = 400;
    std::vector<double> times;
    std::vector<std::array<double, 4>> values;
    times.reserve(Steps + 1);
    values.reserve(Steps + 1);
    // Divided difference of order k of entry e over the values last-k..last.
    auto divided = [&](int k, int e, size_t last) {
      double d[MaxAbmOrder + 1];
      for (int j = 0; j <= k; ++j) d[j] = values[last - size_t(j)][size_t(e)];
      for (int level = 1; level <= k; ++level)
        for (int j = 0; j + level <= k; ++j)
          d[j] = (d[j] - d[j + 1]) / (times[last - size_t(j)] - times[last - size_t(j + level)]);
      return d[0];
    };
    const long long before = gAllocations.load();
    int orderChanges = 0, q = 1, checked = 0;
    double worstAcceleration = 0;
    for (int n = 0; n < Steps && SimulationErrorCode == 0; ++n) {
      ABMTreeStep(1);
      if (SimulationErrorCode != 0) break;
      const int now = T.Tree().Method();
      if (n == 0) {
        // The start values: the state and the start solve's accelerations.
        times.push_back(0);
        values.push_back({c.V0[0], c.V0[1], T.Hist(1, 2, 1), T.Hist(1, 2, 2)});
      }
      times.push_back(T.Tree().Time());
      values.push_back({T.V(1), T.V(2), T.Hist(now + 1, 2, 1), T.Hist(now + 1, 2, 2)});
      // The newest accelerations against the equations at the accepted state.
      const Vec2 a = c.A(Vec2(T.X(1), T.X(2)), Vec2(T.V(1), T.V(2)), T.Tree().Time());
      for (int i = 1; i <= 2; ++i)
        worstAcceleration = std::max(worstAcceleration, std::fabs(T.Hist(now + 1, 2, i) - a[i - 1]) / (1 + std::fabs(a[i - 1])));
      if (now < 3) {
        ABMStartShift(1);
        q = T.Tree().Method();
        continue;
      }
      if (now != q) {
        ++orderChanges;
        (now > q ? raised : lowered) += 1;
        q = now;
      }
      const int depth = T.Tree().ord_indx ? q - 2 : q - 1;
      deepest = std::max(deepest, depth);
      const size_t last = values.size() - 1;
      for (int e = 0; e < 4; ++e) {
        const int m = e < 2 ? 1 : 2, i = e % 2 + 1;
        EXPECT_EQ(T.Hist(q + 1, m, i), values[last][size_t(e)]) << "step " << n;
        EXPECT_EQ(T.Hist(q, m, i), values[last - 1][size_t(e)]) << "step " << n;
        for (int k = 1; k <= depth; ++k) {
          const double want = divided(k, e, last - 1);
          // Rounding of the values (about 1e-16 of their size) grows by 2^k
          // over the product of the spans.
          double scale = 1;
          for (int j = 1; j <= k; ++j) scale *= 2 / (times[last - 1] - times[last - 1 - size_t(j)]);
          const double err = std::fabs(T.Hist(q - k, m, i) - want) / (scale * (1 + std::fabs(values[last][size_t(e)])));
          EXPECT_LT(err, 1e-14) << "step " << n << " order " << q << " difference " << k;
        }
      }
      ++checked;
    }
    EXPECT_EQ(gAllocations.load() - before, 0);
    EXPECT_EQ(SimulationErrorCode, 0);
    EXPECT_GE(orderChanges, 3);
    EXPECT_GT(checked, 100);
    EXPECT_LT(worstAcceleration, ErrorTolerance);
  }
  EXPECT_GE(raised, 6);
  EXPECT_GE(lowered, 1);
}

TEST(AbmIntegrator, StepsAllocateNothing) {
  TOdeTree<2> T([](const Vec2& x, const Vec2& v, double) { return Vec2(-x - 0.1 * v); });
  ErrorTolerance = 1e-8;
  OutputStep = 0.05;
  T.SetState({1, 0}, {0, 1});
  RestartTreeIntegration(1);
  const long long before = gAllocations.load();
  int orderChanges = 0, q = 1;
  for (int k = 0; k < 500 && SimulationErrorCode == 0; ++k) {
    ABMTreeStep(1);
    if (T.Tree().Method() < 3) ABMStartShift(1);
    if (T.Tree().Method() != q) ++orderChanges, q = T.Tree().Method();
  }
  EXPECT_EQ(gAllocations.load() - before, 0);
  EXPECT_EQ(SimulationErrorCode, 0);
  EXPECT_GE(orderChanges, 3);
}

// The Park tree step, start phase included, with rejections and doublings.
TEST(ParkTreeStep, StepsAllocateNothing) {
  TOdeTree<2> T([](const Vec2& x, const Vec2& v, double t) { return Vec2(-x - 0.1 * v + Vec2(t < 0.3 ? 0 : 50, 0)); });
  T.Tree().SetNRightEquations(1);
  ErrorTolerance = 1e-7;
  OutputStep = 0.05;
  SolverSettings.parkmaxstep = 0.01;
  SolverSettings.n_step_min_const = 3;
  T.SetState({1, 0}, {0, 1});
  T.Tree().h_[2] = 1e-3;
  T.Tree().SetIntegrBegin(true);
  const long long before = gAllocations.load();
  for (int k = 0; k < 500 && SimulationErrorCode == 0; ++k) ParkTreeStep(1, 5);
  EXPECT_EQ(gAllocations.load() - before, 0);
  EXPECT_EQ(SimulationErrorCode, 0);
  EXPECT_GT(RejectedStepCount, 0);
  EXPECT_GT(T.Tree().h_[2], 1e-3);
}

// Conservative pendulum, g/L = 1, amplitude 1 rad, 100 periods: the largest
// energy drift at three tolerances falls with each tenfold tightening by
// about its factor.
void CheckPendulumEnergyDrift(bool Abm) {
  std::vector<double> drift;
  for (double tol : {1e-6, 1e-7, 1e-8}) {
    TOdeTree<1> T([](const Vec1& x, const Vec1&, double) { return Vec1(-std::sin(x[0])); });
    ErrorTolerance = tol;
    OutputStep = 0.1;
    T.SetState({1}, {0});
    const double e0 = -std::cos(1.0);
    double d = 0;
    // The Adams steps stay within the tolerance at the output step at high
    // orders: a longer output step and order 5 let the tolerance set them.
    if (Abm) {
      OutputStep = 1;
      SolverSettings.abmmaxorder = 5;
    }
    auto measure = [&] { d = std::max(d, std::fabs(T.V(1) * T.V(1) / 2 - std::cos(T.X(1)) - e0)); };
    const double tEnd = 100 * 2 * M_PI * 1.0663;
    EXPECT_TRUE(Abm ? RunABM(tEnd, measure) : RunBDF(tEnd, measure));
    drift.push_back(d);
  }
  for (size_t k = 1; k < drift.size(); ++k) {
    const double ratio = drift[k - 1] / drift[k];
    EXPECT_GT(ratio, 3.0) << k;
    EXPECT_LT(ratio, 100.0) << k;
  }
}

TEST(BdfIntegrator, PendulumEnergyDriftShrinksWithTheTolerance) { CheckPendulumEnergyDrift(false); }

TEST(AbmIntegrator, PendulumEnergyDriftShrinksWithTheTolerance) { CheckPendulumEnergyDrift(true); }

TEST(AbmIntegrator, StartSolveOverAHundredthStoresTheStartAccelerations) {
  TScriptedTree T(2);
  const double h = 0.01, a = 0.02;
  ErrorTolerance = 1e-2;
  OutputStep = h;
  T.Script = {TScriptedTree::Accelerate(a)};
  T.SetState({0.5, 0.5}, {0, 0});
  RestartTreeIntegration(1);
  ABMTreeStep(1);
  ASSERT_EQ(SimulationErrorCode, 0);
  ASSERT_EQ(T.Calls.size(), 3u);  // start solve and two passes
  EXPECT_DOUBLE_EQ(T.Calls[0].Step, h / 100);
  EXPECT_DOUBLE_EQ(T.Calls[0].W, h / 100);
  EXPECT_DOUBLE_EQ(T.Calls[0].Time, h / 100);
  EXPECT_EQ(T.Calls[0].NRight, 3);
  EXPECT_EQ(T.Calls[1].NRight, 2);
  EXPECT_EQ(T.Calls[2].NRight, 3);
  // Order 1: the corrector weight is h/2.
  EXPECT_DOUBLE_EQ(T.Calls[1].W, h / 2);
  EXPECT_DOUBLE_EQ(T.Calls[1].Time, h);
  // The start point (velocities, accelerations) is the older history entry.
  for (int i = 1; i <= 2; ++i) {
    EXPECT_DOUBLE_EQ(T.Hist(1, 1, i), 0.0);
    EXPECT_DOUBLE_EQ(T.Hist(1, 2, i), a);
    EXPECT_DOUBLE_EQ(T.Hist(2, 2, i), a);
  }
  EXPECT_EQ(AcceptedStepCount, 1);
  EXPECT_DOUBLE_EQ(T.Tree().Time(), h);
  ABMStartShift(1);
  EXPECT_EQ(T.Tree().Method(), 2);
  ABMTreeStep(1);
  ABMStartShift(1);
  EXPECT_EQ(T.Tree().Method(), 3);
  EXPECT_EQ(AcceptedStepCount, 2);
  // Order 2: the corrector weight of equal steps is 5/12 h.
  EXPECT_NEAR(T.Calls[4].W, 5.0 / 12 * h, 1e-16);
}

TEST(AbmIntegrator, StartControlFactorsShrinkAndRejectionCount) {
  // One pass-1 correction d of coordinates: X = |d*a| with
  // a = (G - Gprev)/G/tol times 10 (order 1) or 2 (order 2).
  struct Case {
    int order;
    double factor;  // |G - Gprev|/G times the order's factor
  };
  const double tol = 1e-3, h = 0.01;
  // Equal steps: g_0 = 1, g_1 = 1/2, g_2 = 5/12.
  for (const Case& c : {Case{1, 1.0 * 10}, Case{2, (1.0 / 5) * 2}}) {
    TScriptedTree T(1);
    ErrorTolerance = tol;
    OutputStep = h;
    T.SetState({0}, {0});
    RestartTreeIntegration(1);
    if (c.order == 2) {
      T.Script = {TScriptedTree::Give(0, 0)};
      ABMTreeStep(1);
      ABMStartShift(1);
      T.Script.clear();
    }
    const size_t before = T.Calls.size();
    const double d = 3 * tol / c.factor;  // X = 3
    const int startSolves = c.order == 1 ? 1 : 0;
    // Start solve (order 1), the rejected first pass, then quiet corrections.
    T.Script.assign(before + size_t(startSolves), TScriptedTree::Give(0, 0));
    T.Script.push_back(TScriptedTree::Give(d, 0));
    T.Script.push_back(TScriptedTree::Give(0, 0));
    ABMTreeStep(1);
    ASSERT_EQ(SimulationErrorCode, 0) << c.order;
    EXPECT_EQ(RejectedStepCount, 1) << c.order;
    EXPECT_EQ(AcceptedStepCount, c.order) << c.order;
    const double X = 3;
    const double expected = h * std::pow(2 * X, -1.0 / c.order);
    EXPECT_NEAR(T.Calls[before + size_t(2 * startSolves) + 1].Step, expected, 1e-15) << c.order;
  }
}

TEST(AbmIntegrator, StartBelowTheMinimumGivesEighteen) {
  TScriptedTree T(1);
  ErrorTolerance = 1e-3;
  OutputStep = 0.01;
  SolverSettings.abmminstep = 0.01;
  T.Script = {TScriptedTree::Give(0, 0), TScriptedTree::Give(1, 0)};
  T.SetState({0}, {0});
  RestartTreeIntegration(1);
  ABMTreeStep(1);
  EXPECT_EQ(SimulationErrorCode, 18);
  EXPECT_EQ(T.Tree().Time(), 0.0);
  EXPECT_EQ(T.Calls.size(), 2u);
  EXPECT_EQ(AcceptedStepCount, 0);
}

// Error-tested ABM steps with injected corrections, at order 3 after three
// quiet start steps of free flight (every divided difference zero, so the
// error estimate of a coordinate is a fixed multiple of its velocity
// correction: about 0.44 of it at equal steps). The estimate stops at the
// first rejected coordinate; an estimate however large (beyond 1e10
// tolerances) only rejects the step, which is shortened. A rejection below
// the minimum step gives 18 at t0; a correction that is not a number ends
// the run as a value that is no number (57). The state stays the accepted
// one on every error.
TEST(AbmIntegrator, ErrorTestRejectionsEighteenAndNonNumbers) {
  const double nan = std::nan("");
  struct Case {
    const char* name;
    double dx1, dv1, dv2;  // first pass: coordinate 1; second pass: velocities
    bool atMinimum;
    int code;
  };
  const Case cases[] = {
      {"rejected, a later coordinate beyond 1e10 tolerances", 0, 1e-4, 1e6, false, 0},
      {"first coordinate beyond 1e10 tolerances", 0, 1e6, 1e-4, false, -1},
      {"rejected at the minimum step", 0, 1e-4, 0, true, 18},
      {"velocity not a number", 0, nan, 0, false, 57},
      {"coordinate not a number", nan, 0, 0, false, 57},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TScriptedTree T(2);
    ErrorTolerance = 1e-8;
    OutputStep = 0.01;
    T.SetState({0, 0}, {1, 1});
    // Calls 0-2: the order-1 step; 3-4: order 2; 5-6: the tested step.
    T.Script.assign(5, TScriptedTree::Accelerate(0));
    T.Script.push_back([&c](TScriptedTree& S) {
      S.Rec().dx[1][1] = c.dx1;
      S.Rec().dx[1][2] = S.Rec().dx[2][1] = S.Rec().dx[2][2] = 0;
    });
    T.Script.push_back([&c](TScriptedTree& S) {
      S.Rec().dx[1][1] = S.Rec().dx[1][2] = 0;
      S.Rec().dx[2][1] = c.dv1;
      S.Rec().dx[2][2] = c.dv2;
    });
    T.Script.push_back(TScriptedTree::Accelerate(0));
    RestartTreeIntegration(1);
    for (int k = 0; k < 2; ++k) {
      ABMTreeStep(1);
      ABMStartShift(1);
    }
    ASSERT_EQ(SimulationErrorCode, 0);
    ASSERT_EQ(T.Tree().Method(), 3);
    const double t0 = T.Tree().Time(), h = T.Tree().h_[4];
    if (c.atMinimum) SolverSettings.abmminstep = h;
    ABMTreeStep(1);
    if (c.code < 0) {
      // Rejected and shortened until the step passes; the run goes on.
      EXPECT_EQ(SimulationErrorCode, 0);
      EXPECT_GE(RejectedStepCount, 1);
      EXPECT_GT(T.Tree().Time(), t0);
      EXPECT_LT(T.Tree().Time(), t0 + h);
      continue;
    }
    EXPECT_EQ(SimulationErrorCode, c.code);
    if (c.code == 0) {
      // Rejected once, then accepted at half the step.
      EXPECT_EQ(RejectedStepCount, 1);
      EXPECT_EQ(AcceptedStepCount, 3);
      ASSERT_EQ(T.Calls.size(), 9u);
      EXPECT_DOUBLE_EQ(T.Calls[7].Step, h / 2);
      EXPECT_DOUBLE_EQ(T.Tree().Time(), t0 + h / 2);
      EXPECT_NEAR(T.X(1), t0 + h / 2, 1e-15);
      continue;
    }
    EXPECT_EQ(AcceptedStepCount, 2);
    for (int i = 1; i <= 2; ++i) {
      EXPECT_EQ(T.X(i), t0);
      EXPECT_EQ(T.V(i), 1.0);
    }
    if (c.code == 18 || std::isnan(c.dx1 + c.dv1)) {
      EXPECT_EQ(T.Tree().Time(), t0);
      EXPECT_EQ(T.Calls.size(), 7u);  // no further attempt
    }
  }
}

TEST(AbmIntegrator, PolynomialMotionsAreFollowed) {
  // x'' = a(t) with closed-form motions; the corrector of every order is
  // exact for free flight and constant acceleration, and the forcing t^2
  // (x = t + t^4/12) stays within a small multiple of the tolerance.
  struct Case {
    const char* name;
    std::function<double(double)> a, x, v;
    double limit;
  };
  const std::vector<Case> cases = {
      {"free flight", [](double) { return 0.0; }, [](double t) { return 0.5 + 2 * t; }, [](double) { return 2.0; },
       1e-13},
      {"constant", [](double) { return -3.0; }, [](double t) { return 0.5 + 2 * t - 1.5 * t * t; },
       [](double t) { return 2 - 3 * t; }, 1e-12},
      {"t squared", [](double t) { return t * t; }, [](double t) { return 0.5 + 2 * t + t * t * t * t / 12; },
       [](double t) { return 2 + t * t * t / 3; }, 1e-9},
  };
  for (const Case& c : cases) {
    TOdeTree<1> T([&c](const Vec1&, const Vec1&, double t) { return Vec1(Vec1::Constant(c.a(t))); });
    ErrorTolerance = 1e-8;
    OutputStep = 0.1;
    T.SetState({c.x(0)}, {c.v(0)});
    double worst = 0;
    EXPECT_TRUE(RunABM(3.0, [&] {
      const double t = T.Tree().Time();
      worst = std::max({worst, std::fabs(T.X(1) - c.x(t)), std::fabs(T.V(1) - c.v(t))});
    })) << c.name;
    EXPECT_LT(worst, c.limit) << c.name;
  }
}

TEST(AbmIntegrator, OrdersAndStepsStayWithinTheirLimits) {
  for (int maxOrder : {3, 5, 8}) {
    const int highest =
        HighestOrderOnAnOscillator(1e-8, [&] { SolverSettings.abmmaxorder = maxOrder; }, RunABM, 5, true);
    EXPECT_LE(highest, maxOrder);
    EXPECT_GE(highest, 3);
  }
}

}  // namespace
}  // namespace zq::sim::testing

namespace zq::sim::testing {
namespace {

// The four-bar integrated through the equations-of-motion solver with its
// loop-closure block at the position and velocity level (right-hand sides:
// the loop residual of the predicted angles, the rate residual of the
// predicted rates, the acceleration residual): over 100 crank turns the
// constraint norm of every accepted step stays below the tolerance, with
// the null-space and the range-space method.
// The four-bar fixture run for 100 crank turns with a multistep method
// (its step, its start shift, and the order below which the shift runs),
// with the null-space and the range-space solve: the loop stays closed in
// positions and velocities within the tolerance.
template <class StepFn, class ShiftFn>
void FourBarKeepsItsLoopClosed(StepFn Step, ShiftFn Shift, int ShiftBelow) {
  for (bool nullSpace : {true, false}) {
    SCOPED_TRACE(nullSpace ? "NSM" : "RSM");
    TIntegratorTree T(3);
    ResetTreeStepSolver();
    T.Tree().NullSpaceMeth = nullSpace;
    ErrorTolerance = 1e-6;
    OutputStep = 0.05;
    TFourBar B;
    TEomTreeFixture& F = T.F;
    auto loop = [&B](const VectorXd& t) {
      VectorXd r(2);
      r << B.a * std::cos(t[0]) + B.b * std::cos(t[1]) - B.c * std::cos(t[2]) - B.d,
          B.a * std::sin(t[0]) + B.b * std::sin(t[1]) - B.c * std::sin(t[2]);
      return r;
    };
    F.Evaluate = [&] {
      IntegrRec& r = T.Rec();
      for (int i = 0; i < 3; ++i) {
        B.t[i] = r.pred_[1][i + 1];
        B.td[i] = r.pred_[2][i + 1];
      }
      B.acc.setZero();
      F.Mass[0] = B.MassMatrix();
      F.Residual[0] = -B.Forces();
      TEomBlock blk;
      blk.G = B.ClosureRows();
      blk.C = MatrixXd::Zero(2, 3);
      blk.C.col(0) = loop(B.t);
      blk.C.col(1) = blk.G * B.td;
      blk.C.col(2) = B.Gamma();
      F.Blocks = {blk};
    };
    F.AllocMatrix();
    // Crank at 6 rad/s, consistent rates.
    B.Assemble(0.3);
    const MatrixXd G0 = B.ClosureRows();
    VectorXd td(3);
    td[0] = 6;
    td.tail(2) = G0.rightCols(2).fullPivLu().solve(-G0.col(0) * td[0]);
    T.SetState({B.t[0], B.t[1], B.t[2]}, {td[0], td[1], td[2]});
    const double crank0 = B.t[0];
    double worst = 0;
    bool turning = true;
    auto measure = [&] {
      VectorXd x(3), v(3);
      for (int i = 0; i < 3; ++i) {
        x[i] = T.X(i + 1);
        v[i] = T.V(i + 1);
      }
      B.t = x;
      worst = std::max(worst, loop(x).norm() + (B.ClosureRows() * v).norm());
      turning = turning && v[0] > 0;
    };
    const double turns = 100;
    // Run until the crank has turned 100 times (it never stops: Grashof
    // crank with enough energy).
    TTreeInfo& tree = T.Tree();
    RestartTreeIntegration(1);
    while (T.X(1) - crank0 < turns * 2 * M_PI && SimulationErrorCode == 0 && tree.Time() < 1000) {
      Step(1);
      if (SimulationErrorCode == 0 && tree.Method() < ShiftBelow) Shift(1);
      if (SimulationErrorCode == 0) measure();
    }
    ASSERT_EQ(SimulationErrorCode, 0);
    EXPECT_TRUE(turning);
    EXPECT_GE(T.X(1) - crank0, turns * 2 * M_PI);
    EXPECT_LT(worst, ErrorTolerance);
  }
}

TEST(BdfIntegrator, FourBarKeepsItsLoopClosedOverAHundredTurns) {
  FourBarKeepsItsLoopClosed(BDFTreeStep, BDFStartShift, 2);
}

// The velocity projection onto the loop's velocity constraints must not
// enter the acceleration history (it would come back undamped and hold
// the error test at a constant mismatch, stopping the run with 18).
TEST(AbmIntegrator, FourBarKeepsItsLoopClosedOverAHundredTurns) {
  FourBarKeepsItsLoopClosed(ABMTreeStep, ABMStartShift, 3);
}

}  // namespace
}  // namespace zq::sim::testing
