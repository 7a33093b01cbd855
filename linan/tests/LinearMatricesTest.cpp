// The linear matrices at the static equilibrium and what is computed from
// them: spring chains whose frequencies are known in closed form, the
// double pendulum against det(K - w^2 M) = 0 formed from its links, the
// crank-slider's reduced mass against D^T M D, the stability check against
// LAPACK's dgeev, and the edge cases of the routines.

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/Messages.h"
#include "base/ProcessIndicator.h"
#include "base/Startup.h"
#include "extlib/GetVarsProc.h"
#include "linan/FirstOrderMatrix.h"
#include "linan/LASolverState.h"
#include "linan/LinearMatrices.h"
#include "linan/StaticEquilibrium.h"
#include "linan/TreeCoordinates.h"
#include "linan/tests/CrankSliderSupport.h"
#include "linan/tests/LinearModelSupport.h"
#include "linan/tests/QRTestSupport.h"
#include "numerics/LinMatr.h"
#include "numerics/MatrCalc.h"
#include "sim/core/MainObject.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/forcelaws/ScalarLaws.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "sim/integration/eom/RangeSpaceMethod.h"
#include "sim/integration/eom/TreeEquationHelpers.h"

namespace zq::linan::testing {
namespace {

bool SameBits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

class LinearMatrices : public CoordinateModel {
 protected:
  void SetUp() override {
    CoordinateModel::SetUp();
    ResetLAOptions();
    sim::ModelFlag1 = sim::ModelFlag2 = sim::ModelFlag3 = sim::ModelFlag4 = sim::ModelFlag5 = false;
    sim::BallastModel = false;
    base::BatchMode = false;
    InitLinearAnalysisUnit();
    StartLinearMatricesModule();
    SavedForces = sim::TreePassHooks.SubsystemForces;
  }
  void TearDown() override {
    sim::TreePassHooks.SubsystemForces = SavedForces;
    sim::ModelFlag5 = false;
    sim::LinearizationMode = 0;
    base::BatchMode = false;
    FreeLinearMatrices();
    ResetLAOptions();
    EquilibriumServices() = {};
    SetStaticEquilibriumSolver(nullptr);
    sim::MainObjectHooks.ResetLAOptions = nullptr;
    CoordinateModel::TearDown();
  }
  bool OpenText(const std::string& Text) {
    if (!Open("Model", Text)) return false;
    sim::GetTreeInfo(1)->NIter = 0;
    return true;
  }
  static int N() { return sim::GetTreeInfo(1)->SizeGen; }
  // The frequencies of the open model (equilibrium computed).
  std::vector<double> Frequencies(bool* Ok = nullptr) {
    std::vector<double> w;
    TSquareRows modes;
    const bool ok = ComputeLinearMatrices(1, w, modes, false, -1, false, MatrRPtr(), nullptr);
    if (Ok) *Ok = ok;
    return w;
  }
  std::function<void(sim::TSimSubsystem&, int, int)> SavedForces;
};

TEST_F(LinearMatrices, TheSpringChainSampleVibratesAtItsClosedFormFrequencies) {
  ASSERT_TRUE(OpenSample("SpringChainModel"));
  std::vector<double> w;
  TSquareRows modes;
  ASSERT_TRUE(ComputeLinearMatrices(1, w, modes, true, -1, false, MatrRPtr(), nullptr));
  ASSERT_EQ(w.size(), 2u);
  const double k = 100, m = 1;
  EXPECT_NEAR(w[0], std::sqrt(k / m), 1e-6 * std::sqrt(k / m));
  EXPECT_NEAR(w[1], std::sqrt(3 * k / m), 1e-6 * std::sqrt(3 * k / m));
  // In phase, then against each other; the largest component is 1.
  ASSERT_TRUE(modes);
  EXPECT_NEAR(modes[1][1], 1, 1e-6);
  EXPECT_NEAR(modes[1][2], 1, 1e-6);
  EXPECT_NEAR(std::fabs(modes[2][1] + modes[2][2]), 0, 1e-6);
  EXPECT_EQ(std::fmax(modes[2][1], modes[2][2]), 1);
}

TEST_F(LinearMatrices, AFortyMassChainGivesEveryFrequencyOfTheDiscreteString) {
  const int n = 40;
  const double k = 250, m = 0.5;
  ASSERT_TRUE(OpenText(ChainText(n, m, k)));
  const std::vector<double> w = Frequencies();
  ASSERT_EQ(int(w.size()), n);
  for (int j = 1; j <= n; ++j) {
    const double expected = 2 * std::sqrt(k / m) * std::sin(j * M_PI / (2 * (n + 1)));
    EXPECT_NEAR(w[size_t(j - 1)], expected, 1e-6 * expected) << j;
  }
}

TEST_F(LinearMatrices, TheDoublePendulumAgainstItsLinks) {
  const TPendulum p;
  ASSERT_TRUE(OpenSample("DoublePendulumModel"));
  const std::vector<double> w = Frequencies();
  const std::vector<double> expected = p.Frequencies();
  ASSERT_EQ(w.size(), 2u);
  for (size_t i = 0; i < 2; ++i) EXPECT_NEAR(w[i], expected[i], 1e-6 * expected[i]) << i;
  // Without constraints the generalized mass is the subsystem's own, and
  // that is the links' mass matrix about the hanging position.
  double M[2][2], K[2][2];
  p.Matrices(M, K);
  const MatrRPtr S = sim::GetTreeInfo(1)->SMassMatrix[0];
  for (int i = 1; i <= 2; ++i)
    for (int j = 1; j <= i; ++j) {
      EXPECT_EQ(MMatr[i][j], S[i][j]) << i << j;
      EXPECT_NEAR(MMatr[i][j], M[i - 1][j - 1], 1e-9) << i << j;
      EXPECT_NEAR(BMatr[i][j], K[i - 1][j - 1], 1e-5) << i << j;
    }

  // Near the upright position the equilibrium found is the upright one:
  // an unstable direction, a negative frequency first.
  std::string up = SampleText("DoublePendulumModel");
  up.replace(up.find("x0=10;"), 6, "x0=176;");
  up.replace(up.find("x0=-15;"), 7, "x0=5;");
  ASSERT_TRUE(OpenText(up));
  const std::vector<double> wu = Frequencies();
  ASSERT_EQ(wu.size(), 2u);
  EXPECT_LT(wu[0], 0);
  EXPECT_NEAR(sim::GetSimSubsystem(1)->xss[1][1], M_PI, 1e-8);
}

// The stability of an equilibrium from the inertia of K + s M in the
// profile (no eigenvalues): hanging pendulums, chains and the crank-slider
// at its potential's minimum are stable, the double pendulum upright is
// not (its first frequency imaginary, above), free blocks (K = 0, every
// eigenvalue 0, none below the level) are not unstable.
TEST_F(LinearMatrices, TheInertiaOfTheMatricesTellsTheStability) {
  std::string up = SampleText("DoublePendulumModel");
  up.replace(up.find("x0=10;"), 6, "x0=176;");
  up.replace(up.find("x0=-15;"), 7, "x0=5;");
  struct TCase {
    const char* Name;
    std::string Text;
    TInertiaAnswer Expected;
  };
  const TCase cases[] = {
      {"double pendulum hanging", SampleText("DoublePendulumModel"), TInertiaAnswer::Stable},
      {"double pendulum upright", up, TInertiaAnswer::Unstable},
      {"forty-mass chain", ChainText(40, 0.5, 250), TInertiaAnswer::Stable},
      {"crank-slider on its spring", CrankSliderText(100, 80), TInertiaAnswer::Stable},
      {"free blocks", WithConstant(WithConstant(SampleText("SpringChainModel"), "k", 0), "c", 2),
       TInertiaAnswer::Stable},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_TRUE(OpenText(c.Text));
    BreakBySingularJacobian = c.Expected != TInertiaAnswer::Stable || std::string(c.Name) != "free blocks";
    EXPECT_EQ(EquilibriumStabilityByInertia(1, 1e-10), c.Expected);
  }
  BreakBySingularJacobian = true;
}

// The crank-slider's generalized mass is the subsystem's mass projected by
// the elimination of the dependent coordinates: D^T M D, formed densely.
TEST_F(LinearMatrices, TheCrankSlidersReducedMassIsTheProjectedMass) {
  ASSERT_TRUE(OpenSample("CrankSliderSpringModel"));
  ASSERT_TRUE(SolveStaticEquilibrium(1, false, false, false, false, {}, false, false, nullptr));
  ASSERT_TRUE(ConstraintsPresent);
  sim::TTreeInfo& t = *sim::GetTreeInfo(1);
  const int n = t.SizeGen;
  TSubsystemVectors v;
  ComputeStaticResidual(1, v, false, -1, {});
  sim::TSimSubsystem& ss = *sim::GetSimSubsystem(1);
  const int G = ss.SizeCount();
  std::vector<std::vector<double>> M(static_cast<size_t>(G), std::vector<double>(static_cast<size_t>(G)));
  for (int i = 1; i <= G; ++i)
    for (int j = 1; j <= i; ++j) M[size_t(i - 1)][size_t(j - 1)] = M[size_t(j - 1)][size_t(i - 1)] = t.SMassMatrix[0][i][j];
  // D: an independent coordinate maps to itself, a dependent one t of a
  // group to -G[t][k] of every independent k.
  const int groups = EliminatedConstraintGroups(t, 1);
  std::vector<int> dependentRow(size_t(G) + 1, 0);
  for (int gr = 1; gr <= groups; ++gr) {
    const sim::GijInfRec& info = t.GijInfo[size_t(gr - 1)];
    for (int r = 1; r <= info.ncons; ++r) dependentRow[size_t(info.index[size_t(r - 1)].y)] = gr * 1000 + r;
  }
  std::vector<int> independent;
  for (int k = 1; k <= G; ++k)
    if (!dependentRow[size_t(k)]) independent.push_back(k);
  ASSERT_EQ(int(independent.size()), n);
  std::vector<std::vector<double>> D(static_cast<size_t>(G), std::vector<double>(static_cast<size_t>(n), 0.0));
  for (int row = 1; row <= G; ++row)
    for (int c = 0; c < n; ++c) {
      const int k = independent[size_t(c)];
      if (const int dr = dependentRow[size_t(row)]) {
        const MatrRPtr Gm = t.GMatr[size_t(dr / 1000 - 1)].Get(1);
        D[size_t(row - 1)][size_t(c)] = Gm ? -Gm[dr % 1000][k] : 0.0;
      } else {
        D[size_t(row - 1)][size_t(c)] = row == k ? 1 : 0;
      }
    }
  FreeConstraintGroups(1, groups);
  std::vector<std::vector<double>> expected(static_cast<size_t>(n), std::vector<double>(static_cast<size_t>(n), 0.0));
  for (int a = 0; a < n; ++a)
    for (int b = 0; b < n; ++b)
      for (int i = 0; i < G; ++i)
        for (int j = 0; j < G; ++j)
          expected[size_t(a)][size_t(b)] += D[size_t(i)][size_t(a)] * M[size_t(i)][size_t(j)] * D[size_t(j)][size_t(b)];
  MatrRPtr target = numerics::NewRealMatrix(n, n);
  ComputeReducedMassMatrix(target);
  for (int a = 1; a <= n; ++a)
    for (int b = 1; b <= a; ++b) {
      EXPECT_NEAR(target[a][b], expected[size_t(a - 1)][size_t(b - 1)], 1e-12) << a << b;
      EXPECT_GT(target[a][a], 0);
    }
  numerics::DisposeRealMatrix(target, n);
}

// The stiffness columns of a flexible body's coordinates are central
// differences: the crank-slider at its equilibrium with the large step
// h = 1e-3, its one coordinate taken as a flexible body's, gives the mean of
// the one-sided quotients at +h and -h (the same for either sign of h),
// which differ from it by terms of the order of h.
TEST_F(LinearMatrices, AFlexibleBodysStiffnessColumnsAreCentralDifferences) {
  struct THook {
    ~THook() { IsFlexibleSubsystem = nullptr; }
  } hook;
  double C[2][2] = {{0, 0}, {0, 0}};
  for (int flexible = 0; flexible <= 1; ++flexible)
    for (int sign = 0; sign <= 1; ++sign) {
      SCOPED_TRACE(::testing::Message() << "flexible " << flexible << " sign " << sign);
      ASSERT_TRUE(OpenText(CrankSliderText(100, 80)));
      IsFlexibleSubsystem = flexible ? [](const sim::TSimSubsystem&) { return true; }
                                     : std::function<bool(const sim::TSimSubsystem&)>();
      WorkCoordinateStep = sign ? -1e-3 : 1e-3;
      bool ok = false;
      Frequencies(&ok);
      ASSERT_TRUE(ok);
      ASSERT_EQ(N(), 1);
      C[flexible][sign] = BMatr[1][1];
    }
  const double mean = (C[0][0] + C[0][1]) / 2, scale = std::fabs(mean);
  ASSERT_GT(scale, 0);
  EXPECT_NEAR(C[1][0], mean, 1e-9 * scale);
  EXPECT_NEAR(C[1][1], mean, 1e-9 * scale);
  EXPECT_GT(std::fabs(C[0][0] - mean), 1e-5 * scale);
}

// The difference columns move the coordinates (or velocities) one by one
// and evaluate the model there; afterwards every body stands where the
// state puts it: the frames a caller reads after the matrices are, bit for
// bit, those of an evaluation at the state they were formed at, and the
// state itself is untouched. The crank-slider (a closed loop) and the
// spring chain, one-sided and central columns, with a large step that
// would show any frame left behind.
TEST_F(LinearMatrices, TheBodiesStandAtTheUnperturbedStateAfterTheMatrices) {
  struct THook {
    ~THook() { IsFlexibleSubsystem = nullptr; }
  } hook;
  struct TCase {
    const char* Name;
    bool Mass, Stiffness, Damping;
  };
  const TCase cases[] = {{"stiffness", false, true, false},
                         {"damping", false, false, true},
                         {"all three", true, true, true}};
  auto evaluated = [] {
    TSubsystemVectors v;
    ComputeStaticResidual(1, v, true, -1, {});
    return Frames();
  };
  for (const std::string& text : {CrankSliderText(100, 80), SampleText("SpringChainModel")})
    for (int flexible = 0; flexible <= 1; ++flexible)
      for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << text.size() << " " << c.Name << (flexible ? ", flexible" : ""));
        ASSERT_TRUE(OpenText(text));
        IsFlexibleSubsystem = flexible ? [](const sim::TSimSubsystem&) { return true; }
                                       : std::function<bool(const sim::TSimSubsystem&)>();
        WorkCoordinateStep = 1e-3;
        // Through the equilibrium, which forms the matrices at its end.
        ASSERT_TRUE(SolveStaticEquilibrium(1, false, c.Mass, c.Stiffness, c.Damping, {}, false, false, nullptr));
        const std::vector<double> state = State(), read = Frames();
        EXPECT_TRUE(SameBits(read, evaluated()));
        EXPECT_TRUE(SameBits(State(), state));
        // The stage alone, at the state just evaluated.
        const std::vector<double> before = Frames();
        ASSERT_TRUE(ComputeLinearMatrixStage(1, c.Mass, c.Stiffness, c.Damping, nullptr));
        EXPECT_TRUE(SameBits(Frames(), before));
        EXPECT_TRUE(SameBits(State(), state));
      }
}

// The equilibrium search leaves the bodies where its last iterate puts
// them, not at the last column of its Jacobian.
TEST_F(LinearMatrices, TheBodiesStandAtTheEquilibriumFound) {
  for (const std::string& text : {CrankSliderText(100, 80), SampleText("SpringChainModel")}) {
    ASSERT_TRUE(OpenText(text));
    WorkCoordinateStep = 1e-3;
    ASSERT_TRUE(SolveStaticEquilibrium(1, false, false, false, false, {}, false, false, nullptr));
    const std::vector<double> state = State(), read = Frames();
    TSubsystemVectors v;
    ComputeStaticResidual(1, v, true, -1, {});
    EXPECT_TRUE(SameBits(read, Frames()));
    EXPECT_TRUE(SameBits(State(), state));
  }
}

// Only the matrices asked for are touched; existing ones are refilled in
// place, missing ones made; an equilibrium that fails touches none.
TEST_F(LinearMatrices, ComputeSystemMatricesTouchesOnlyWhatIsAsked) {
  ASSERT_TRUE(OpenSample("SpringChainModel"));
  MatrRPtr sentinel = numerics::NewRealMatrix(2, 2);
  sentinel[1][1] = sentinel[2][2] = 7;
  std::unique_ptr<numerics::TMatrixProfiled> M = std::make_unique<numerics::TMatrixProfiled>(2, sentinel, true, 0.0, false, 2);
  std::unique_ptr<numerics::TMatrixProfiled> D = std::make_unique<numerics::TMatrixProfiled>(2, sentinel, false, 0.0, false, 2);
  std::unique_ptr<numerics::TMatrixProfiled> C;
  numerics::TMatrixProfiled* m0 = M.get();
  ASSERT_TRUE(ComputeSystemMatrices(M, D, C, false, false, true, nullptr));
  EXPECT_EQ(sim::LinearizationMode, 0);
  ASSERT_TRUE(C);
  EXPECT_NEAR(C->Matrix[1][1], 200, 1e-4);
  EXPECT_NEAR(C->Matrix[1][2], -100, 1e-4);
  EXPECT_NEAR(C->Matrix[2][1], -100, 1e-4);
  for (numerics::TMatrixProfiled* x : {M.get(), D.get()}) {
    EXPECT_EQ(x->Matrix[1][1], 7);
    EXPECT_EQ(x->Matrix[2][2], 7);
  }
  ASSERT_TRUE(ComputeSystemMatrices(M, D, C, true, true, true, nullptr));
  EXPECT_EQ(M.get(), m0);
  EXPECT_EQ(M->Matrix[1][1], 1);
  EXPECT_EQ(M->Matrix[1][2], 0);
  EXPECT_NEAR(D->Matrix[1][1], 0, 1e-9);

  // A failed equilibrium (a free block, the singular Jacobian under load
  // refused) leaves all three.
  const double c11 = C->Matrix[1][1];
  // Push the free blocks with a gravity along x: no spring holds them.
  std::string pushed = WithConstant(SampleText("SpringChainModel"), "k", 0);
  pushed.replace(pushed.find("gravityz=-1"), 11, "gravityx=-1");
  ASSERT_TRUE(OpenText(pushed));
  EXPECT_FALSE(ComputeSystemMatrices(M, D, C, true, true, true, nullptr));
  EXPECT_EQ(C->Matrix[1][1], c11);
  EXPECT_EQ(M->Matrix[1][1], 1);
  numerics::DisposeRealMatrix(sentinel, 2);
}

TEST_F(LinearMatrices, NormalizeByLargest) {
  struct TCase {
    std::vector<double> In, Out;
    int Position;
  };
  const TCase cases[] = {
      {{1, -3, 2}, {-1.0 / 3, 1, -2.0 / 3}, 2},
      {{2, -2, 1}, {1, -1, 0.5}, 1},      // ties: the first
      {{-2, 2, 1}, {1, -1, -0.5}, 1},     // its sign kept
      {{0, 0, 0}, {0, 0, 0}, 0},          // a zero row stays zero
      {{0, -1e-300, 0}, {0, 1, 0}, 2},
  };
  for (const TCase& c : cases) {
    std::vector<double> v = c.In;
    EXPECT_EQ(NormalizeByLargest(int(v.size()), VectRPtr(v.data())), c.Position);
    EXPECT_EQ(v, c.Out);
  }
  double x = 5;
  EXPECT_EQ(NormalizeByLargest(0, VectRPtr(&x)), 0);
  EXPECT_EQ(x, 5);
}

// The mode count: -1 all, 0 none (rows of zeros, every frequency still
// given), beyond the range clamped; SkipEquilibrium with no stiffness given
// symmetrises BMatr in place.
TEST_F(LinearMatrices, ModeCountsAndTheStiffnessUsed) {
  const int n = 4;
  ASSERT_TRUE(OpenText(ChainText(n, 1, 100)));
  ASSERT_TRUE(SolveStaticEquilibrium(1, false, true, true, false, {}, false, false, nullptr));
  struct TCase {
    int Count, Filled;
  };
  for (const TCase& c : {TCase{-1, n}, TCase{0, 0}, TCase{2, 2}, TCase{-7, n}, TCase{n + 3, n}}) {
    std::vector<double> w;
    TSquareRows modes;
    ASSERT_TRUE(ComputeLinearMatrices(1, w, modes, true, c.Count, true, MatrRPtr(), nullptr)) << c.Count;
    EXPECT_EQ(int(w.size()), n);
    ASSERT_TRUE(modes);
    for (int p = 1; p <= n; ++p) {
      double largest = 0;
      for (int i = 1; i <= n; ++i) largest = std::fmax(largest, std::fabs(modes[p][i]));
      EXPECT_EQ(largest, p <= c.Filled ? 1.0 : 0.0) << c.Count << " mode " << p;
    }
  }
  // An unsymmetric BMatr: used as its symmetric part, and left so.
  BMatr[1][2] += 10;
  BMatr[2][1] -= 10;
  const double b12 = BMatr[1][2];
  std::vector<double> w;
  TSquareRows modes;
  ASSERT_TRUE(ComputeLinearMatrices(1, w, modes, false, -1, true, MatrRPtr(), nullptr));
  EXPECT_EQ(BMatr[1][2], BMatr[2][1]);
  EXPECT_NEAR(BMatr[1][2], b12 - 10, 1e-12);
  EXPECT_FALSE(modes);
  // A stiffness given is used and BMatr left alone: twice the stiffness,
  // sqrt(2) times the frequencies.
  MatrRPtr K2 = numerics::NewRealMatrix(n, n);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) K2[i][j] = 2 * BMatr[i][j];
  BMatr[1][1] += 1;
  BMatr[1][1] -= 1;
  std::vector<double> w2;
  ASSERT_TRUE(ComputeLinearMatrices(1, w2, modes, false, -1, true, K2, nullptr));
  for (int i = 0; i < n; ++i) EXPECT_NEAR(w2[size_t(i)], std::sqrt(2.0) * w[size_t(i)], 1e-9 * w2[size_t(i)]);
  numerics::DisposeRealMatrix(K2, n);
}

// A mass matrix that is not positive definite: message 1880 at time 0, false,
// nothing handed out.
TEST_F(LinearMatrices, AMassMatrixThatIsNotPositiveDefinite) {
  ASSERT_TRUE(OpenText(ChainText(3, 1, 100)));
  ASSERT_TRUE(SolveStaticEquilibrium(1, false, true, true, false, {}, false, false, nullptr));
  MMatr[2][2] = -1;
  std::vector<double> w;
  TSquareRows modes;
  Shown.clear();
  EXPECT_FALSE(ComputeLinearMatrices(1, w, modes, true, -1, true, MatrRPtr(), nullptr));
  EXPECT_TRUE(w.empty());
  EXPECT_FALSE(modes);
  EXPECT_EQ(Count(base::LocalisedStrings(1880)), 1);
  // Later in a run the text is 392.
  const auto savedTime = base::SimulationTimeHook;
  base::SimulationTimeHook = [] { return 0.5; };
  EXPECT_FALSE(ComputeLinearMatrices(1, w, modes, true, -1, true, MatrRPtr(), nullptr));
  base::SimulationTimeHook = savedTime;
  EXPECT_EQ(Count(base::LocalisedStrings(392)), 1);
  EXPECT_TRUE(w.empty());

  // A stiffness that is no number: the QR iteration fails, and so does the
  // call, with nothing handed out.
  MMatr[2][2] = 1;
  BMatr[2][2] = std::nan("");
  EXPECT_FALSE(ComputeLinearMatrices(1, w, modes, true, -1, true, MatrRPtr(), nullptr));
  EXPECT_TRUE(w.empty());
  EXPECT_FALSE(modes);
}

// A process window of its own above 100 coordinates when none is passed:
// made current, closed and freed on return, the previous current one given
// back; also when the equilibrium fails.
class TCountedWindow : public base::TProcessIndicator {
 public:
  TCountedWindow(int& Made, int& Closed, int& Freed) : fClosed(Closed), fFreed(Freed) { ++Made; }
  ~TCountedWindow() override { ++fFreed; }
  void Close() override { ++fClosed; }
  int& fClosed;
  int& fFreed;
};

TEST_F(LinearMatrices, AProgressWindowOfItsOwnForLargeModels) {
  int made = 0, closed = 0, freed = 0;
  base::SetIndicatorFactories({[&] { return std::make_unique<TCountedWindow>(made, closed, freed); }, {}});
  base::TProcessIndicator previous;
  base::ProcessForm = &previous;
  struct TCase {
    int Masses;
    double k;
    bool Batch, Result;
    int Windows;
  };
  for (const TCase& c : {TCase{101, 100, false, true, 1}, TCase{101, 0, false, false, 1}, TCase{100, 100, false, true, 0},
                         TCase{101, 100, true, true, 0}}) {
    SCOPED_TRACE(c.Masses);
    SCOPED_TRACE(c.k);
    std::string text = ChainText(c.Masses, 1, c.k);
    if (c.k == 0) text.replace(text.find("gravityz=-1"), 11, "gravityx=-1");
    ASSERT_TRUE(OpenText(text));
    FreeLinearMatrices();
    base::BatchMode = c.Batch;
    made = closed = freed = 0;
    EXPECT_EQ(!Frequencies().empty(), c.Result);
    base::BatchMode = false;
    EXPECT_EQ(made, c.Windows);
    EXPECT_EQ(closed, c.Windows);
    EXPECT_EQ(freed, c.Windows);
    EXPECT_EQ(base::ProcessForm, &previous);
  }
  // A window passed is used, closed and not freed.
  TCountedWindow passed(made, closed, freed);
  made = closed = freed = 0;
  ASSERT_TRUE(OpenText(ChainText(3, 1, 100)));
  std::vector<double> w;
  TSquareRows modes;
  ASSERT_TRUE(ComputeLinearMatrices(1, w, modes, false, -1, false, MatrRPtr(), &passed));
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(freed, 0);
  EXPECT_EQ(base::ProcessForm, &previous);
  base::ProcessForm = nullptr;
  base::SetIndicatorFactories({});
}

// The damping columns: with zero velocities asked every column is taken at
// rest but for the velocity moved, which is h; afterwards the velocities are
// zero unless a rail vehicle keeps its own.
TEST_F(LinearMatrices, DampingColumnsAndTheVelocitiesLeft) {
  struct TCase {
    bool Zero, Flag5;
    bool KeptAfter;
  };
  const double c = 3;
  for (const TCase& tc : {TCase{true, false, false}, TCase{false, false, false}, TCase{false, true, true}}) {
    SCOPED_TRACE(tc.Zero);
    SCOPED_TRACE(tc.Flag5);
    ASSERT_TRUE(OpenText(WithConstant(SampleText("SpringChainModel"), "c", c)));
    ZeroVelocities = tc.Zero;
    sim::ModelFlag5 = tc.Flag5;
    std::vector<std::vector<double>> seen;
    auto inner = SavedForces;
    sim::TreePassHooks.SubsystemForces = [&, inner](sim::TSimSubsystem& ss, int itree, int index) {
      if (LinearMatricesInProgress) seen.push_back({ss.xss[2][1], ss.xss[2][2]});
      if (inner) inner(ss, itree, index);
    };
    sim::GetSimSubsystem(1)->xss[2][1] = 0.25;
    sim::GetSimSubsystem(1)->xss[2][2] = -0.5;
    ASSERT_TRUE(SolveStaticEquilibrium(1, false, false, false, true, {}, false, false, nullptr));
    sim::TreePassHooks.SubsystemForces = SavedForces;
    ASSERT_GE(seen.size(), 2u);
    const double h = WorkCoordinateStep;
    for (int p = 1; p <= 2; ++p) {
      const std::vector<double>& v = seen[seen.size() - 2 + size_t(p - 1)];
      if (tc.Zero) {
        EXPECT_EQ(v[size_t(p - 1)], h);
        EXPECT_EQ(v[size_t(2 - p)], 0);
      }
    }
    EXPECT_NEAR(DMatr[1][1], 2 * c, 1e-5);
    EXPECT_NEAR(DMatr[1][2], -c, 1e-5);
    EXPECT_NEAR(DMatr[2][2], 2 * c, 1e-5);
    const double v1 = sim::GetSimSubsystem(1)->xss[2][1];
    if (tc.KeptAfter)
      EXPECT_EQ(v1, 0.25);
    else
      EXPECT_EQ(v1, 0);
    EXPECT_EQ(sim::GetSimSubsystem(1)->IntegrSet.pred_[2][1], v1);
  }
}

// The stability check against LAPACK's dgeev of the same first-order matrix.
TEST_F(LinearMatrices, VerifyStabilityAgainstDgeev) {
  const std::string damped = WithConstant(SampleText("DoublePendulumModel"), "c", 0.4);
  ASSERT_TRUE(OpenText(damped));
  double maxRe = 0;
  EXPECT_TRUE(VerifyStability(maxRe));
  EXPECT_EQ(sim::LinearizationMode, 0);
  ASSERT_TRUE(OpenText(damped));
  numerics::PMCMatrix A = nullptr;
  ASSERT_TRUE(BuildFirstOrderMatrix(1, A, nullptr));
  int rows = 0, cols = 0;
  numerics::GetDimensions(A, rows, cols);
  TDense dense(rows);
  const MatrRPtr a = numerics::MatrixRowTable(A);
  for (int i = 1; i <= rows; ++i)
    for (int j = 1; j <= rows; ++j) dense(i, j) = a[i][j];
  numerics::DeleteMatrix(A);
  double reference = -1e100;
  for (const Cplx& r : LapackEigenvalues(dense)) reference = std::fmax(reference, r.real());
  EXPECT_LT(reference, 0);
  EXPECT_NEAR(maxRe, reference, 1e-8);

  // Upright: unstable.
  std::string up = damped;
  up.replace(up.find("x0=10;"), 6, "x0=176;");
  up.replace(up.find("x0=-15;"), 7, "x0=5;");
  ASSERT_TRUE(OpenText(up));
  EXPECT_FALSE(VerifyStability(maxRe));
  EXPECT_GT(maxRe, 0);

  // Free blocks with dampers only: two roots exactly 0.
  ASSERT_TRUE(OpenText(WithConstant(WithConstant(SampleText("SpringChainModel"), "k", 0), "c", 2)));
  BreakBySingularJacobian = false;
  EXPECT_FALSE(VerifyStability(maxRe));
  EXPECT_EQ(maxRe, 0);

  // No equilibrium: false and -1e100.
  std::string pushed = WithConstant(SampleText("SpringChainModel"), "k", 0);
  pushed.replace(pushed.find("gravityz=-1"), 11, "gravityx=-1");
  ASSERT_TRUE(OpenText(pushed));
  BreakBySingularJacobian = true;
  EXPECT_FALSE(VerifyStability(maxRe));
  EXPECT_EQ(maxRe, -1e100);
}

TEST_F(LinearMatrices, TheModuleStart) {
  sim::MassMatrixSingular = true;
  extlib::GetVarsProc.VerifyStability = nullptr;
  extlib::GetVarsProc.StableVelocity = nullptr;
  EquilibriumServices().LinearMatrices = nullptr;
  StartLinearMatricesModule();
  EXPECT_FALSE(sim::MassMatrixSingular);
  EXPECT_FALSE(MMatr);
  EXPECT_FALSE(BMatr);
  EXPECT_FALSE(DMatr);
  ASSERT_TRUE(extlib::GetVarsProc.StableVelocity);
  EXPECT_EQ(extlib::GetVarsProc.StableVelocity(), 0);
  EXPECT_EQ(FrequencyUnitFactor(), 1.0f);
  ASSERT_TRUE(EquilibriumServices().LinearMatrices);
  // The table's routine is the check itself.
  ASSERT_TRUE(OpenText(WithConstant(SampleText("DoublePendulumModel"), "c", 0.4)));
  ASSERT_TRUE(extlib::GetVarsProc.VerifyStability);
  double r = 0;
  EXPECT_EQ(extlib::GetVarsProc.VerifyStability(&r), 1);
  EXPECT_LT(r, 0);
}

}  // namespace
}  // namespace zq::linan::testing
