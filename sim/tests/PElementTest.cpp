#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "base/LocalisedStrings.h"
#include "platform/Dialogs.h"
#include "sim/core/MainObject.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/parallel/PElement.h"
#include "sim/parallel/PElementArray.h"
#include "sim/parallel/ParallelSettings.h"

using namespace zq;
using namespace zq::sim;

namespace {

// An element of n coordinates that does nothing at the end of a step.
class TPlainElement : public TPElement {
 public:
  TPlainElement(TPZQObject* o, int n) : TPElement(o, n, n) {}
  void StepEnd() override {}
};

// The owner of the elements under test: a model object with its tree.
struct TOwnerFixture {
  TTreeInfo Tree;
  TPZQObject Model{true};
  double SavedSubStep = ParkSubStep;
  TOwnerFixture() { Model.pTreeInfo = &Tree; }
  ~TOwnerFixture() { ParkSubStep = SavedSubStep; }
  // The weights of a Park step of length h.
  void ParkWeights(double h) {
    Tree.SetIntegrBegin(false);
    Tree.ParkStep = h;
    Tree.Set_GAlpha(0.6 * h);
    Tree.Set_GAlpha2(0.36 * h * h);
  }
  // The weights of an Euler sub-step of length hE.
  void EulerWeights(double hE) {
    Tree.SetIntegrBegin(true);
    ParkSubStep = hE;
    Tree.Set_GAlpha(hE);
    Tree.Set_GAlpha2(hE * hE / 2);
  }
};

// An element's array against std::vector under the same operations, placed
// in a store of four entries: the same entries and sizes throughout, its
// place kept while it fits and left when it outgrows it (the entries kept
// on a resize, zeros after them).
TEST(PElementArray, FollowsAVectorInsideAndOutsideItsPlace) {
  TPElementStore store;
  store.Allocate(4 * sizeof(double));
  double* place = reinterpret_cast<double*>(store.data());
  EXPECT_EQ(reinterpret_cast<uintptr_t>(place) % 64, 0u);
  TPElementArray a, other;
  std::vector<double> v(4, 0.0), w;
  a.Place(place, 4);
  auto same = [&](const char* step, bool inPlace) {
    EXPECT_EQ(a, v) << step;
    EXPECT_EQ(std::vector<double>(a), v) << step;
    EXPECT_EQ(a.data() == place, inPlace) << step;
  };
  same("placed", true);
  a = {1, 2, 3};
  v = {1, 2, 3};
  same("smaller", true);
  a.resize(4, 9);
  v.resize(4, 9);
  same("resized in place", true);
  a.assign(2, -1);
  v.assign(2, -1);
  same("assigned", true);
  a = std::vector<double>{5, 6, 7, 8, 9};
  v = {5, 6, 7, 8, 9};
  same("outgrown", false);
  a.resize(7);
  v.resize(7);
  same("resized outside", false);
  other = a;
  w = v;
  EXPECT_EQ(other, w);
  EXPECT_EQ(other, a);
  a.clear();
  v.clear();
  same("cleared", false);
  EXPECT_TRUE(a.empty());
  a.Place(place, 3);
  EXPECT_EQ(a, std::vector<double>(3, 0.0));
  EXPECT_EQ(a.data(), place);
}

TEST(ParallelSettings, ValuesAtLoadAndTheNumberView) {
  EXPECT_EQ(CGStartTolerance, 1e-10);
  EXPECT_EQ(PSolutionMethod, psmCGM);
  EXPECT_EQ(PPStiffnessType, 0);
  EXPECT_FALSE(PSystemMatrix);
  EXPECT_FALSE(PSystemRHS);
  EXPECT_EQ(PPFrequency, 500.0);
  EXPECT_EQ(PPDampingRatio, 0.5);
  EXPECT_FALSE(ComputeCPUExpenses);
  EXPECT_FALSE(UseThreadOptimization);
  EXPECT_FALSE(CGMUseEventHandler);

  // The plain number reads and writes the same setting; a number outside the
  // three methods becomes the conjugate gradients.
  const TPSolutionMethod saved = PSolutionMethod;
  struct Case {
    int written;
    TPSolutionMethod stored;
  };
  for (const Case& c : {Case{0, psmBlockDiagonal}, Case{2, psmCholesky}, Case{1, psmCGM}, Case{7, psmCGM},
                        Case{-1, psmCGM}}) {
    ParallelSolutionMethod = 0;
    ParallelSolutionMethod = c.written;
    EXPECT_EQ(PSolutionMethod, c.stored) << c.written;
    EXPECT_EQ(int(ParallelSolutionMethod), int(c.stored));
  }
  PSolutionMethod = saved;
}

// Without coordinates nothing is allocated; prediction only calls the
// hooks, correction returns 0, and the copies do nothing.
TEST(PElement, ElementWithoutCoordinates) {
  TOwnerFixture F;
  TPlainElement e(&F.Model, 0);
  EXPECT_TRUE(e.X.empty() && e.PX.empty() && e.WX[3].empty() && e.StoreV.empty());
  EXPECT_EQ(e.CoordLength, 0);
  std::string calls;
  e.DoStartPrediction = [&] { calls += "S"; };
  e.DoXVCorrection = [&] { calls += "X"; };
  e.DoPACorrection = [&] { calls += "A"; };
  F.ParkWeights(0.01);
  e.DoPrediction(false);
  F.EulerWeights(0.005);
  e.DoPrediction(true);
  EXPECT_EQ(calls, "SXASX");
  EXPECT_EQ(e.DoCorrection(false), 0.0);
  EXPECT_EQ(e.DoCorrection(true), 0.0);
  e.FirstStore();
  e.RestoreX();
  e.X2PX();
  e.DoStoreX();
  e.FinalizeEuler(1);
  e.FinalizePark(true);
  e.DoInterpolation();
  EXPECT_EQ(e.GetError(), 0.0);
  EXPECT_TRUE(e.X.empty());
}

// Park's predictor on the history of x(t) = t^2 (t = 0, h, 2h) is exact:
// x = 9h^2, v = 6h, a = 2 at t = 3h; the hooks run in their order, the
// coordinate hook before the accelerations exist.
TEST(PElement, ParkPredictionOfAQuadraticIsExact) {
  TOwnerFixture F;
  for (double h : {1.0, 0.01, 3e-4}) {
    TPlainElement e(&F.Model, 1);
    F.ParkWeights(h);
    e.WX[2] = {0};
    e.WX[1] = {h * h};
    e.WX[0] = {4 * h * h};
    e.WV[2] = {0};
    e.WV[1] = {2 * h};
    e.WV[0] = {4 * h};
    e.PA = {-99};
    std::vector<std::string> seen;
    e.DoStartPrediction = [&] { seen.push_back("start"); };
    e.DoXVCorrection = [&] { seen.push_back("xv a=" + std::to_string(int(e.PA[0]))); };
    e.DoPACorrection = [&] { seen.push_back("pa"); };
    e.DoPrediction(false);
    EXPECT_NEAR(e.PX[0], 9 * h * h, 1e-12 * h * h);
    EXPECT_NEAR(e.PV[0], 6 * h, 1e-12 * h);
    EXPECT_NEAR(e.PA[0], 2, 1e-10);
    EXPECT_NEAR(e.PX1[0], 9 * h * h, 1e-12 * h * h);
    EXPECT_EQ(seen, (std::vector<std::string>{"start", "xv a=-99", "pa"}));
  }
}

// The Euler start predicts x0 + hE*u0 with the velocity of the history and
// no acceleration, and calls no acceleration hook.
TEST(PElement, EulerStartPrediction) {
  TOwnerFixture F;
  TPlainElement e(&F.Model, 2);
  F.EulerWeights(0.25);
  e.WX[0] = {1, -2};
  e.WV[0] = {4, 8};
  e.PA = {5, 5};
  e.PX1 = {7, 7};
  int pa = 0;
  e.DoPACorrection = [&] { ++pa; };
  e.DoPrediction(true);
  EXPECT_EQ(e.PX, (numerics::TDoubleArray{2, 0}));
  EXPECT_EQ(e.PV, (numerics::TDoubleArray{4, 8}));
  EXPECT_EQ(e.PA, (numerics::TDoubleArray{0, 0}));
  EXPECT_EQ(e.PX1, (numerics::TDoubleArray{0, 0}));
  EXPECT_EQ(pa, 0);
}

// The halved history lies on the parabola through the old one: half a step
// before x(n) for [1], the old x(n-1) and x(n-2) in [2] and [3]; the
// velocities likewise.
TEST(PElement, InterpolationOnAParabola) {
  TOwnerFixture F;
  TPlainElement e(&F.Model, 1);
  const double h = 0.2;
  auto x = [](double t) { return 1.5 - 2 * t + 3 * t * t; };
  auto v = [](double t) { return 0.5 + t - 7 * t * t; };
  for (int k = 0; k < 3; ++k) {
    e.WX[size_t(k)] = {x(-k * h)};
    e.WV[size_t(k)] = {v(-k * h)};
  }
  e.DoInterpolation();
  EXPECT_NEAR(e.WX[0][0], x(0), 1e-14);
  EXPECT_NEAR(e.WX[1][0], x(-h / 2), 1e-14);
  EXPECT_NEAR(e.WX[2][0], x(-h), 1e-14);
  EXPECT_NEAR(e.WX[3][0], x(-2 * h), 1e-14);
  EXPECT_NEAR(e.WV[1][0], v(-h / 2), 1e-14);
  EXPECT_NEAR(e.WV[2][0], v(-h), 1e-14);
  EXPECT_NEAR(e.WV[3][0], v(-2 * h), 1e-14);
}

// The end of a Park step: the accepted state from the iterate and the
// history either shifted or, before a doubled step, with [2] and [3]
// exchanged and [1] kept.
TEST(PElement, FinalizeParkShiftsOrRearrangesTheHistory) {
  TOwnerFixture F;
  for (bool increased : {false, true}) {
    TPlainElement e(&F.Model, 1);
    for (int k = 0; k < 4; ++k) {
      e.WX[size_t(k)] = {double(10 + k)};
      e.WV[size_t(k)] = {double(20 + k)};
    }
    e.PX = {1};
    e.PV = {2};
    e.PA = {3};
    e.FinalizePark(increased);
    EXPECT_EQ(e.X[0], 1);
    EXPECT_EQ(e.V[0], 2);
    EXPECT_EQ(e.A[0], 3);
    EXPECT_EQ(e.WX[0][0], 1);
    EXPECT_EQ(e.WV[0][0], 2);
    if (increased) {
      EXPECT_EQ(e.WX[1][0], 11);
      EXPECT_EQ(e.WX[2][0], 13);
      EXPECT_EQ(e.WX[3][0], 12);
      EXPECT_EQ(e.WV[1][0], 21);
      EXPECT_EQ(e.WV[2][0], 23);
      EXPECT_EQ(e.WV[3][0], 22);
    } else {
      EXPECT_EQ(e.WX[1][0], 10);
      EXPECT_EQ(e.WX[2][0], 11);
      EXPECT_EQ(e.WX[3][0], 12);
      EXPECT_EQ(e.WV[3][0], 22);
    }
  }
}

// The correction moves the iterate by DX, the acceleration by DX/G2 and
// the velocity by DX/G1, twice that in an Euler sub-step; it returns the
// largest |DX|.
TEST(PElement, CorrectionWeights) {
  TOwnerFixture F;
  for (bool euler : {false, true}) {
    TPlainElement e(&F.Model, 3);
    F.Tree.Set_GAlpha(0.5);
    F.Tree.Set_GAlpha2(0.25);
    e.DX = {0.1, -0.4, 0.2};
    e.PX = {1, 1, 1};
    EXPECT_DOUBLE_EQ(e.DoCorrection(euler), 0.4);
    const double k = euler ? 4 : 2;
    for (int i = 0; i < 3; ++i) {
      EXPECT_DOUBLE_EQ(e.PX[size_t(i)], 1 + e.DX[size_t(i)]);
      EXPECT_DOUBLE_EQ(e.PA[size_t(i)], e.DX[size_t(i)] / 0.25);
      EXPECT_DOUBLE_EQ(e.PV[size_t(i)], e.DX[size_t(i)] * k);
    }
  }
}

// Storing, restoring and the Euler finalisations by index.
TEST(PElement, StoresAndEulerFinalisation) {
  TOwnerFixture F;
  using A = numerics::TDoubleArray;
  TPlainElement e(&F.Model, 2);
  e.X = {1, 2};
  e.V = {3, 4};
  e.FirstStore();
  EXPECT_EQ(e.WX[0], (A{1, 2}));
  EXPECT_EQ(e.WV[0], (A{3, 4}));
  EXPECT_EQ(e.StoreX, (A{1, 2}));
  EXPECT_EQ(e.StoreV, (A{3, 4}));
  e.X = {5, 6};
  e.X2PX();
  EXPECT_EQ(e.PX, (A{5, 6}));
  EXPECT_EQ(e.PV, (A{3, 4}));
  e.PX = {9, 9};
  e.X = {7, 7};
  e.RestoreX();
  EXPECT_EQ(e.X, (A{1, 2}));
  EXPECT_EQ(e.PX, (A{1, 2}));
  EXPECT_EQ(e.PV, (A{3, 4}));
  e.X = {8, 8};
  e.DoStoreX();
  EXPECT_EQ(e.StoreX, (A{8, 8}));

  struct Case {
    int index;
    A w1, w2;
  };
  for (const Case& c : {Case{0, A{-1, -1}, A{-2, -2}}, Case{1, A{10, 11}, A{-2, -2}}, Case{2, A{-1, -1}, A{8, 8}}}) {
    e.WX[1] = {-1, -1};
    e.WX[2] = {-2, -2};
    e.PX = {10, 11};
    e.PV = {12, 13};
    e.PA = {14, 15};
    e.FinalizeEuler(c.index);
    EXPECT_EQ(e.X, (A{10, 11}));
    EXPECT_EQ(e.A, (A{14, 15}));
    EXPECT_EQ(e.WX[0], (A{10, 11}));
    EXPECT_EQ(e.WV[0], (A{12, 13}));
    EXPECT_EQ(e.WX[1], c.w1) << c.index;
    EXPECT_EQ(e.WX[2], c.w2) << c.index;
  }
}

// ---------------------------------------------------------------- one mass on a spring

// A mass m on a spring k with damper c to the ground: the element's Newton
// correction solves (m + G1 c + G2 k) da = -(m a + c v + k x), dx = G2 da.
class TSpringMass : public TPElement {
 public:
  TSpringMass(TPZQObject* o, double m, double k, double c) : TPElement(o, 1, 1), M(m), K(k), C(c) {}
  void StepEnd() override {}
  double Iterate(bool Euler) {
    const double r = -(M * PA[0] + C * PV[0] + K * PX[0]);
    DX[0] = G2() * r / (M + G1() * C + G2() * K);
    return DoCorrection(Euler);
  }
  double M, K, C;
};

// Drives the element as the Park step of the element-wise model does: the
// Euler start of 2N sub-steps over two steps, then Park steps of h.
struct TSpringRun {
  TOwnerFixture F;
  TSpringMass e;
  double t = 0;
  TSpringRun(double m, double k, double c, double x0, double v0) : e(&F.Model, m, k, c) {
    e.X = {x0};
    e.V = {v0};
  }
  void Converge(bool Euler, bool First) {
    e.DoPrediction(First);
    for (int it = 0; it < 20; ++it)
      if (e.Iterate(Euler) <= 1e-14 * (1 + std::fabs(e.PX[0]))) break;
  }
  void Start(double h, int N) {
    F.EulerWeights(h / N);
    F.Tree.ParkStep = h;
    e.FirstStore();
    for (int i = 1; i <= 2 * N; ++i) {
      Converge(true, i == 1);
      e.FinalizeEuler(i == N ? 1 : i == 2 * N ? 2 : 0);
    }
    F.Tree.SetIntegrBegin(false);
    t += 2 * h;
  }
  void Park(double h) {
    F.ParkWeights(h);
    Converge(false, false);
    e.FinalizePark(false);
    t += h;
  }
};

// The Euler start covers two steps; its history holds the states at t0 + 2h,
// t0 + h and t0, each sub-step being x = x0 + hE u0 + hE^2/2 a,
// v = u0 + hE a with m a + c v + k x = 0 at the new point.
TEST(PElement, EulerStartCoversTwoStepsWithItsHistory) {
  const double m = 2, k = 50, c = 0.7, h = 0.01;
  const int N = 2;
  TSpringRun run(m, k, c, 0.3, -1.1);
  run.Start(h, N);
  double x = 0.3, v = -1.1, a = 0;
  std::vector<double> xs{x}, vs{v};
  const double hE = h / N;
  for (int i = 1; i <= 2 * N; ++i) {
    a = -(k * (x + hE * v) + c * v) / (m + c * hE + k * hE * hE / 2);
    x = x + hE * v + hE * hE / 2 * a;
    v = v + hE * a;
    xs.push_back(x);
    vs.push_back(v);
  }
  const auto& e = run.e;
  EXPECT_NEAR(e.WX[0][0], xs[4], 1e-14);
  EXPECT_NEAR(e.WX[1][0], xs[2], 1e-14);
  EXPECT_NEAR(e.WX[2][0], xs[0], 1e-14);
  EXPECT_NEAR(e.WV[0][0], vs[4], 1e-13);
  EXPECT_NEAR(e.WV[1][0], vs[2], 1e-13);
  EXPECT_NEAR(e.WV[2][0], vs[0], 1e-13);
  EXPECT_NEAR(e.X[0], xs[4], 1e-14);
  EXPECT_NEAR(e.A[0], a, 1e-11);
  EXPECT_NEAR(run.t, 2 * h, 1e-15);
}

// At constant step the Park steps converge with order 2 on the undamped
// oscillator x = cos(w t) (at a time where both x and v are away from an
// extremum).
TEST(PElement, ParkStepsShowOrderTwo) {
  const double w = 2 * M_PI, T = 1.1;
  std::vector<double> errors;
  for (int n : {100, 200, 400, 800}) {
    const double h = T / n;
    TSpringRun run(1, w * w, 0, 1, 0);
    run.Start(h, 2);
    for (int s = 2; s < n; ++s) run.Park(h);
    ASSERT_NEAR(run.t, T, 1e-9);
    errors.push_back(std::hypot(run.e.X[0] - std::cos(w * T), run.e.V[0] / w + std::sin(w * T)));
  }
  for (size_t i = 1; i < errors.size(); ++i) {
    const double order = std::log2(errors[i - 1] / errors[i]);
    EXPECT_NEAR(order, 2.0, 0.1) << "errors " << errors[i - 1] << " " << errors[i];
  }
}

// Stiff springs far beyond the step's resolution are damped out, never
// amplified: the method is stiffly stable.
TEST(PElement, StiffSpringsDecay) {
  const double h = 0.01;
  for (double wh : {10.0, 100.0, 1e3, 1e5}) {
    const double w = wh / h;
    TSpringRun run(1, w * w, 0, 1, 0);
    run.Start(h, 2);
    double largest = 0;
    for (int s = 0; s < 200; ++s) {
      run.Park(h);
      largest = std::max(largest, std::fabs(run.e.X[0]));
    }
    EXPECT_LT(largest, 1.0) << wh;
    EXPECT_LT(std::fabs(run.e.X[0]), 1e-3) << wh;
  }
}

// The first element in list order with a kept failure is reported, once,
// with its argument, on the calling thread; every record is cleared.
TEST(PElement, FailuresAreReportedAfterTheStageInListOrder) {
  ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
  std::vector<std::string> messages;
  auto previous = platform::SetMessageHandler([&](const platform::TMessageRequest& r) {
    messages.push_back(r.Text);
    return platform::TMessageAnswer{platform::mrOk, false};
  });
  TOwnerFixture F;
  TPlainElement a(&F.Model, 1), b(&F.Model, 1), c(&F.Model, 1);
  std::vector<TPElement*> list{&a, &b, &c};
  SimulationErrorCode = 0;
  EXPECT_FALSE(ReportElementErrors(list));
  EXPECT_TRUE(messages.empty());
  c.RecordError(1000, 392, "");
  b.RecordError(1000, 2094, "Wheel");
  b.RecordError(1000, 392, "");  // only the first failure is kept
  EXPECT_TRUE(ReportElementErrors(list));
  EXPECT_EQ(SimulationErrorCode, 1000);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("Wheel"), std::string::npos) << messages[0];
  EXPECT_EQ(b.ErrorCode, 0);
  EXPECT_EQ(c.ErrorCode, 0);
  EXPECT_FALSE(ReportElementErrors(list));
  EXPECT_EQ(messages.size(), 1u);
  platform::SetMessageHandler(previous);
  base::FreeLocalisedStrings();
  SimulationErrorCode = 0;
}

}  // namespace
