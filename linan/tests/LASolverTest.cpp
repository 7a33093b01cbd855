// The linear-analysis solver object: its Newton equilibrium against the
// potential's minimum, the iteration's edge cases, its finite-difference
// stiffness against the springs' closed form, the kinetic-energy window of
// the equilibrium run, the damping of that run, and its ".la" record.

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "base/LocalisedStrings.h"
#include "base/ProcessIndicator.h"
#include "base/Startup.h"
#include "linan/LASolver.h"
#include "linan/LASolverState.h"
#include "linan/StaticEquilibrium.h"
#include "linan/TreeCoordinates.h"
#include "linan/VibrationSolver.h"
#include "linan/tests/CrankSliderSupport.h"
#include "numerics/DyxLin.h"
#include "sim/core/MainObject.h"
#include "sim/core/model/SimElements.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/forcelaws/ScalarLaws.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "sim/integration/eom/TreeEquationHelpers.h"

namespace zq::linan::testing {
namespace {

bool SameBits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

// Every module option at its value when the program starts (the thread
// settings at the values of this run).
void LoadTimeOptions() {
  static const bool threads = numerics::LAUseThreads;
  static const int count = numerics::LAThreadCount;
  ResetLAOptions();
  EquilibriumType = 0;
  LAContactRWLocking = true;
  LARollRWLocking = false;
  ApproximateDampingRatio = false;
  SkipEquilibriumAnimation = false;
  EVApproximateMaxFrequency = 100.0;
  UseLUDecomposition = false;
  numerics::LAUseThreads = threads;
  numerics::LAThreadCount = count;
}

class LASolver : public CoordinateModel {
 protected:
  void SetUp() override {
    CoordinateModel::SetUp();
    LoadTimeOptions();
    sim::ModelFlag1 = sim::ModelFlag2 = sim::ModelFlag3 = sim::ModelFlag4 = sim::ModelFlag5 = false;
    sim::BallastModel = false;
    SavedForces = sim::TreePassHooks.SubsystemForces;
  }
  void TearDown() override {
    Solver.reset();
    sim::TreePassHooks.SubsystemForces = SavedForces;
    base::BatchMode = false;
    sim::LinearizationMode = 0;
    FreeLinearMatrices();
    LoadTimeOptions();
    CoordinateModel::TearDown();
  }
  bool OpenText(const std::string& Text) {
    Solver.reset();
    if (!Open("Model", Text)) return false;
    Solver = std::make_unique<TLASolver>(nullptr);
    Iterations = 0;
    Solver->OnSingleIterationDone = [this](TObject*) { ++Iterations; };
    return true;
  }
  static double Q(int i) { return sim::GetSimSubsystem(1)->xss[1][i]; }
  // The generalized force vector and its finite-difference stiffness at
  // the current state, as the Newton iteration forms them.
  bool Stiffness(std::vector<std::vector<double>>& C) {
    if (!Solver->PrepareLAComputation()) return false;
    Solver->ComputeConstraintMatrices(true);
    Solver->ComputeRightHandSide(&Solver->B0, true, -1, {});
    const bool ok = Solver->ComputeMartixByFiniteDifferences(Solver->LocalCMatrix(), true);
    const int n = Solver->GeneralizedSize();
    C.assign(size_t(n), std::vector<double>(size_t(n)));
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j) C[size_t(i - 1)][size_t(j - 1)] = Solver->LocalCMatrix()[i][j];
    return ok;
  }
  std::string Record() { return Solver->SaveAsString(); }

  std::unique_ptr<TLASolver> Solver;
  int Iterations = 0;
  std::function<void(sim::TSimSubsystem&, int, int)> SavedForces;
};

// ------------------------------------------------------------- Newton

TEST_F(LASolver, NewtonFindsTheCrankSlidersMinimumAsTheStaticEquilibriumDoes) {
  struct TCase {
    double k, Theta0, Lower, Upper;
  };
  for (const TCase& c : {TCase{100, 80, 0, M_PI}, TCase{10000, 60, 0, M_PI}, TCase{10000, -60, -M_PI, -0.1}}) {
    SCOPED_TRACE(c.Theta0);
    ASSERT_TRUE(OpenText(CrankSliderText(c.k, c.Theta0)));
    ASSERT_TRUE(SolveStaticEquilibrium(1, false, false, false, false, {}, false, false, nullptr));
    const double reference = Q(1);
    ASSERT_TRUE(OpenText(CrankSliderText(c.k, c.Theta0)));
    sim::GetSimSubsystem(1)->xss[2][1] = 0.7;
    ASSERT_TRUE(Solver->ComputeEquilibrium(false));
    EXPECT_NEAR(Q(1), reference, 1e-9);
    EXPECT_NEAR(Q(1), PotentialMinimum(c.k, c.Lower, c.Upper), 1e-8);
    EXPECT_LT(Solver->Errors, WorkAccuracy);
    // The velocities of entry come back; the mode too.
    EXPECT_EQ(sim::GetSimSubsystem(1)->xss[2][1], 0.7);
    EXPECT_EQ(sim::LinearizationMode, 0);
    EXPECT_FALSE(sim::LAComputing);
  }
}

// The edge cases of the iteration.
TEST_F(LASolver, EdgeCasesOfTheNewtonIteration) {
  // Without automatic equilibrium nothing is evaluated and the state stands
  // as the equilibrium, whatever an earlier computation left in Errors.
  for (double stale : {0.0, 1.0}) {
    ASSERT_TRUE(OpenText(CrankSliderText(100, 80)));
    const std::vector<double> before = State();
    AutoEquilibrium = false;
    Solver->Errors = stale;
    auto passes = std::make_shared<int>(0);
    sim::TreePassHooks.SubsystemForces = [passes, this](sim::TSimSubsystem& ss, int itree, int index) {
      ++*passes;
      if (SavedForces) SavedForces(ss, itree, index);
    };
    const int before_passes = *passes;
    EXPECT_TRUE(Solver->ComputeEquilibrium(false)) << stale;
    EXPECT_EQ(Iterations, 0);
    EXPECT_EQ(Q(1), before[0]);
    EXPECT_EQ(Count(base::LocalisedStrings(364)), 0);
    (void)before_passes;
    sim::TreePassHooks.SubsystemForces = SavedForces;
    AutoEquilibrium = true;
  }

  // An iteration that never reaches its accuracy: the question comes when
  // the 21st iteration of a count has ended; No starts a new count, Yes
  // stops without equilibrium. Unattended it counts as Yes at once.
  struct TCase {
    bool Batch;
    std::deque<int> Answers;
    int Iterations, Questions;
  };
  const TCase cases[] = {
      {false, {platform::mrYes}, 21, 1},
      {false, {platform::mrNo, platform::mrYes}, 42, 2},
      {true, {}, 21, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Iterations);
    ASSERT_TRUE(OpenText(CrankSliderText(100, 80)));
    const std::vector<double> entry = State();
    WorkNIter = 20;
    WorkAccuracy = 1e-300;
    WorkRelaxationFactor = 0.01;
    base::BatchMode = c.Batch;
    Answers = c.Answers;
    Shown.clear();
    Iterations = 0;
    EXPECT_FALSE(Solver->ComputeEquilibrium(false));
    EXPECT_EQ(Iterations, c.Iterations);
    EXPECT_EQ(Count(base::LocalisedStrings(364)), c.Questions);
    // The model stays at the last iterate, the velocities of entry back.
    EXPECT_NE(Q(1), entry[0]);
    base::BatchMode = false;
    ResetLAOptions();
  }
}

// The progress texts of the iteration: the count, and from the second
// iteration on the error of the one before.
class TTextProgress : public base::TProcessIndicator {
 public:
  void SetProcessText(const std::string& Text) override {
    base::TProcessIndicator::SetProcessText(Text);
    Texts.push_back(Text);
  }
  std::vector<std::string> Texts;
};

TEST_F(LASolver, TheIterationsProgressTexts) {
  // The blocks stand at 1.2 and 1.9; their equilibrium is 1 and 2, so the
  // first (exact) step corrects by 0.2 at the most.
  ASSERT_TRUE(OpenText(SampleText("SpringChainModel")));
  TTextProgress progress;
  Solver->Progress = &progress;
  ASSERT_TRUE(Solver->ComputeEquilibrium(false));
  const std::string it = base::LocalisedStrings(1976);
  EXPECT_EQ(progress.Texts, (std::vector<std::string>{it + "0", it + "1", it + "2 (Error=0.2)"}));
  EXPECT_EQ(progress.SubProcess(), base::LocalisedStrings(1974));
  EXPECT_NEAR(Q(1), 1, 1e-9);
}

// The Newton step by profile LU or by Gauss-Jordan: the same equilibrium of
// the chain, the blocks at 1 and 2 between walls 3 apart.
TEST_F(LASolver, BothNewtonSolvesReachTheChainsEquilibrium) {
  for (bool lu : {false, true}) {
    SCOPED_TRACE(lu);
    ASSERT_TRUE(OpenText(SampleText("SpringChainModel")));
    UseLUDecomposition = lu;
    ASSERT_TRUE(Solver->ComputeEquilibrium(false));
    EXPECT_NEAR(Q(1), 1, 1e-9);
    EXPECT_NEAR(sim::GetSimSubsystem(1)->xss[1][2], 2, 1e-9);
    EXPECT_EQ(Iterations, 2);
  }
}

// A solver made before the model has its subsystems refuses to compute.
TEST_F(LASolver, ASolverMadeBeforeTheModelRefusesToCompute) {
  auto early = std::make_unique<TLASolver>(nullptr);
  ASSERT_TRUE(OpenText(CrankSliderText(100, 80)));
  const std::vector<double> entry = State();
  EXPECT_FALSE(early->ComputeEquilibrium(false));
  EXPECT_FALSE(early->PrepareLAComputation());
  EXPECT_TRUE(SameBits(State(), entry));
  EXPECT_FALSE(sim::LAComputing);
  // Destroying the active solver clears the module's reference.
  ActiveLASolver = early.get();
  early.reset();
  EXPECT_EQ(ActiveLASolver, nullptr);
  // A solver made with the model attaches itself to its subsystems, and
  // detaches when it goes.
  EXPECT_EQ(sim::GetSimSubsystem(1)->SLASolver, static_cast<sim::TLASolverLink*>(Solver.get()));
  Solver.reset();
  EXPECT_EQ(sim::GetSimSubsystem(1)->SLASolver, nullptr);
}

// ------------------------------------------------------------- finite differences

TEST_F(LASolver, TheFiniteDifferenceStiffnessOfTheSpringChainIsK) {
  ASSERT_TRUE(OpenSample("SpringChainModel"));
  Solver = std::make_unique<TLASolver>(nullptr);
  // The subsystem sees the coordinate being perturbed at each force pass.
  auto seen = std::make_shared<std::set<int>>();
  auto inner = SavedForces;
  sim::TreePassHooks.SubsystemForces = [inner, seen](sim::TSimSubsystem& ss, int itree, int index) {
    if (ss.SLASolver) seen->insert(ss.SLASolver->PerturbedCoordinateIndex());
    if (inner) inner(ss, itree, index);
  };
  std::vector<std::vector<double>> C;
  ASSERT_TRUE(Stiffness(C));
  EXPECT_EQ(*seen, (std::set<int>{-1, 1, 2}));
  const double k = 100;
  const double K[2][2] = {{2 * k, -k}, {-k, 2 * k}};
  ASSERT_EQ(C.size(), 2u);
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) EXPECT_NEAR(C[size_t(i)][size_t(j)], K[i][j], 1e-6 * k) << i << j;
  EXPECT_EQ(Solver->GlobalCoordinateIndex, -1);
  EXPECT_FALSE(sim::LAComputing);
}

// The stiffness columns of a flexible body's coordinates are central
// differences, the coordinate put back bit for bit: the crank-slider at its
// equilibrium with the large step h = 1e-3, its one coordinate taken as a
// flexible body's, gives the mean of the one-sided quotients at +h and -h
// (the same for either sign of h), which differ from it by terms of the
// order of h.
TEST_F(LASolver, AFlexibleBodysStiffnessColumnsAreCentralDifferences) {
  struct THook {
    ~THook() { IsFlexibleSubsystem = nullptr; }
  } hook;
  double C[2][2] = {{0, 0}, {0, 0}};
  for (int flexible = 0; flexible <= 1; ++flexible)
    for (int sign = 0; sign <= 1; ++sign) {
      SCOPED_TRACE(::testing::Message() << "flexible " << flexible << " sign " << sign);
      ASSERT_TRUE(OpenText(CrankSliderText(100, 80)));
      ASSERT_TRUE(SolveStaticEquilibrium(1, false, false, false, false, {}, false, false, nullptr));
      IsFlexibleSubsystem = flexible ? [](const sim::TSimSubsystem&) { return true; }
                                     : std::function<bool(const sim::TSimSubsystem&)>();
      WorkCoordinateStep = sign ? -1e-3 : 1e-3;
      const double t = Q(1);
      std::vector<std::vector<double>> S;
      ASSERT_TRUE(Stiffness(S));
      ASSERT_EQ(S.size(), 1u);
      EXPECT_EQ(Q(1), t);
      C[flexible][sign] = S[0][0];
    }
  const double mean = (C[0][0] + C[0][1]) / 2, scale = std::fabs(mean);
  ASSERT_GT(scale, 0);
  EXPECT_NEAR(C[1][0], mean, 1e-9 * scale);
  EXPECT_NEAR(C[1][1], mean, 1e-9 * scale);
  EXPECT_GT(std::fabs(C[0][0] - mean), 1e-5 * scale);
}

// A column that cannot be formed leaves every coordinate and velocity as it
// was, and the routine answers false, one-sided or central.
TEST_F(LASolver, AFailedColumnLeavesTheStateBitForBit) {
  struct TCase {
    const char* Name;
    std::function<std::string()> Text;
    std::function<void()> Arm;
  };
  auto failing = std::make_shared<bool>(false);
  const TCase cases[] = {
      // The guide 0.39 above the crank shaft: the loop closes only with the
      // crank pointing nearly up, not a radian further.
      {"constraints",
       [] {
         std::string s = CrankSliderText(100, -90);
         const std::string guide = "e1x=1; e2x=1; ";
         s.replace(s.find(guide), guide.size(), "ro1z=0.39; e1x=1; e2x=1; ");
         return s;
       },
       [] { WorkCoordinateStep = 1.0; }},
      {"force pass", [] { return SampleText("SpringChainModel"); },
       [&] {
         auto inner = SavedForces;
         sim::TreePassHooks.SubsystemForces = [inner, failing](sim::TSimSubsystem& ss, int itree, int index) {
           if (inner) inner(ss, itree, index);
           if (*failing) sim::SimulationErrorCode = 1000;
         };
       }},
  };
  struct THook {
    ~THook() { IsFlexibleSubsystem = nullptr; }
  } hook;
  // Also with the coordinates taken as a flexible body's (central
  // differences: a failure at either side).
  for (int flexible = 0; flexible <= 1; ++flexible) {
    for (const TCase& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.Name << (flexible ? ", flexible" : ""));
      IsFlexibleSubsystem = flexible ? [](const sim::TSimSubsystem&) { return true; }
                                     : std::function<bool(const sim::TSimSubsystem&)>();
      ASSERT_TRUE(OpenText(c.Text()));
      ASSERT_TRUE(Solver->PrepareLAComputation());
      Solver->ComputeConstraintMatrices(true);
      Solver->ComputeRightHandSide(&Solver->B0, true, -1, {});
      c.Arm();
      *failing = true;
      const std::vector<double> entry = State();
      EXPECT_FALSE(Solver->ComputeMartixByFiniteDifferences(Solver->LocalCMatrix(), true));
      EXPECT_TRUE(SameBits(State(), entry));
      EXPECT_FALSE(sim::LAComputing);
      *failing = false;
      sim::SimulationErrorCode = 0;
      sim::TreePassHooks.SubsystemForces = SavedForces;
      ResetLAOptions();
    }
  }
}

// After the columns (coordinates or velocities moved one by one) every
// body stands where the state puts it: the frames read afterwards are, bit
// for bit, those read after the base vector, at either kind of column,
// one-sided or central, with a step large enough to show any frame left
// behind.
TEST_F(LASolver, TheBodiesStandAtTheUnperturbedStateAfterTheColumns) {
  struct THook {
    ~THook() { IsFlexibleSubsystem = nullptr; }
  } hook;
  for (const std::string& text : {CrankSliderText(100, 80), SampleText("SpringChainModel")})
    for (int flexible = 0; flexible <= 1; ++flexible)
      for (bool coordinate : {true, false}) {
        SCOPED_TRACE(::testing::Message() << text.size() << (coordinate ? " coordinates" : " velocities")
                                          << (flexible ? ", flexible" : ""));
        IsFlexibleSubsystem = flexible ? [](const sim::TSimSubsystem&) { return true; }
                                       : std::function<bool(const sim::TSimSubsystem&)>();
        ASSERT_TRUE(OpenText(text));
        ASSERT_TRUE(SolveStaticEquilibrium(1, false, false, false, false, {}, false, false, nullptr));
        ASSERT_TRUE(Solver->PrepareLAComputation());
        WorkCoordinateStep = 1e-3;
        Solver->ComputeConstraintMatrices(true);
        Solver->ComputeRightHandSide(&Solver->B0, true, -1, {});
        const std::vector<double> state = State(), before = Frames();
        EXPECT_TRUE(Solver->ComputeMartixByFiniteDifferences(Solver->LocalCMatrix(), coordinate));
        EXPECT_TRUE(SameBits(Frames(), before));
        EXPECT_TRUE(SameBits(State(), state));
      }
}

// ------------------------------------------------------------- equilibrium run

// Scripted kinetic-energy histories through the step end: the window of
// KEWindow = 1 from TBegin, KEStop = 0.001, MinTime 1, MaxTime 100
// (defaults) unless changed.
TEST_F(LASolver, TheKineticEnergyWindowOfTheEquilibriumRun) {
  struct TStep {
    double t, E;
  };
  struct TCase {
    const char* Name;
    double MinTime, MaxTime;
    std::vector<TStep> Steps;
    int StopAt;  // index of the step after which ShouldTerminate is first set, -1 never
    bool Equilibrium;
  };
  const TCase cases[] = {
      // The first window ends strictly after t = 1, at 1.5, not after
      // MinTime; the next one at 2.6, quiet and after it.
      {"quiet after MinTime", 1.6, 100, {{0.5, 0}, {1.0, 0}, {1.5, 0}, {2.0, 0}, {2.6, 0}}, 4, true},
      // A value equal to KEStop is not below it.
      {"equal to the stop level", 0, 100, {{0.5, 0.001}, {1.5, 0}, {2.0, 0}, {2.6, 0}}, 3, true},
      // Each window restarts at its boundary: the energy of the first
      // window does not carry into the second.
      {"window restart", 0, 100, {{0.5, 1}, {1.2, 0}, {1.8, 0}, {2.3, 0}}, 3, true},
      // MaxTime stops without equilibrium.
      {"max time", 0, 2, {{0.6, 5}, {1.2, 5}, {1.8, 5}, {2.1, 5}}, 3, false},
      {"min time beyond max time", 5, 3, {{1.1, 0}, {2.2, 0}, {3.3, 0}}, 2, false},
  };
  ASSERT_TRUE(OpenText(CrankSliderText(100, 80)));
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TLAParameterData& p = *Solver->LAParameterData;
    p.SetRealValues(6, c.MinTime);
    p.SetRealValues(7, c.MaxTime);
    Solver->ShouldTerminate = Solver->EquilibriumComputed = false;
    Solver->TBegin = Solver->KEMaxWindow = 0;
    int stopped = -1;
    for (size_t i = 0; i < c.Steps.size(); ++i) {
      Solver->StepEndAt(c.Steps[i].t, c.Steps[i].E);
      if (Solver->ShouldTerminate && stopped < 0) stopped = int(i);
    }
    EXPECT_EQ(stopped, c.StopAt);
    EXPECT_EQ(Solver->EquilibriumComputed, c.Equilibrium);
  }
}

// The equilibrium by a damped run: the crank-slider comes to rest at the
// potential's minimum; a MinTime beyond MaxTime never declares equilibrium
// and puts the state of entry back.
TEST_F(LASolver, TheDampedRunFindsTheEquilibrium) {
  ASSERT_TRUE(OpenText(CrankSliderText(100, 80)));
  EquilibriumType = 1;
  Solver->hMethUse = sim::IntegrationMethod;
  Solver->LAParameterData->SetRealValues(4, 1e-12);
  Solver->LAParameterData->SetRealValues(8, 5);
  int ends = 0;
  Solver->OnLASolverStepEnd = [&](TObject*) { ++ends; };
  const int method = sim::IntegrationMethod;
  ASSERT_TRUE(Solver->ComputeEquilibrium(false));
  EXPECT_GT(ends, 0);
  EXPECT_NEAR(Q(1), PotentialMinimum(100, 0, M_PI), 1e-5);
  EXPECT_LT(Solver->TBegin, Solver->LAParameterData->MaxTime());
  EXPECT_EQ(sim::IntegrationMethod, method);
  EXPECT_FALSE(sim::EquilibriumByIntegration);
  EXPECT_EQ(ActiveLASolver, nullptr);
  EXPECT_EQ(Count(base::LocalisedStrings(363)), 0);

  ASSERT_TRUE(OpenText(CrankSliderText(100, 80)));
  EquilibriumType = 1;
  Solver->hMethUse = sim::IntegrationMethod;
  Solver->LAParameterData->SetRealValues(6, 5);
  Solver->LAParameterData->SetRealValues(7, 3);
  sim::GetSimSubsystem(1)->xss[2][1] = 0.25;
  const std::vector<double> entry = State();
  EXPECT_FALSE(Solver->ComputeEquilibrium(false));
  EXPECT_EQ(Count(base::LocalisedStrings(363)), 1);
  const std::vector<double> after = State();
  ASSERT_EQ(after.size(), entry.size());
  for (size_t i = 0; i < entry.size(); ++i) EXPECT_NEAR(after[i], entry[i], 1e-12) << i;
}

// The damping of the run adds alpha M v to every right-hand side.
TEST_F(LASolver, AddDissForcesAddsAlphaTimesMassTimesVelocity) {
  ASSERT_TRUE(OpenText(CrankSliderText(100, 80)));
  ASSERT_TRUE(Solver->PrepareLAComputation());
  Solver->ComputeConstraintMatrices(true);
  Solver->ComputeRightHandSide(nullptr, false, -1, {});
  sim::TTreeInfo& t = *sim::GetTreeInfo(1);
  sim::TSimSubsystem& ss = *sim::GetSimSubsystem(1);
  const int n = ss.SizeCount() - ss.NAuxVar();
  for (int j = 1; j <= n; ++j) ss.IntegrSet.pred_[2][j] = 0.1 * j - 0.25;
  const numerics::VectRPtr B = t.SBVect[0][2];
  const numerics::MatrRPtr M = t.SMassMatrix[0];
  std::vector<double> before(B.data(), B.data() + n);
  Solver->AddDissForces();
  const double alpha = 5;
  for (int j = 1; j <= n; ++j) {
    double mv = 0;
    for (int k = 1; k <= n; ++k) mv += (k <= j ? M[j][k] : M[k][j]) * ss.IntegrSet.pred_[2][k];
    EXPECT_NEAR(B[j] - before[size_t(j - 1)], alpha * mv, 1e-12 * (1 + std::fabs(alpha * mv))) << j;
  }
  Solver->FinishLAComputation();
}

// ------------------------------------------------------------- record

TEST_F(LASolver, TheRecordReadsBackToTheSameBytesForEveryOptionValue) {
  struct TCase {
    const char* Name;
    std::function<void(TLASolver&)> Set;
  };
  const TCase cases[] = {
      {"defaults", [](TLASolver&) {}},
      {"booleans flipped",
       [](TLASolver& s) {
         UseAlg4Equation = !UseAlg4Equation;
         AutoEquilibrium = !AutoEquilibrium;
         ApproximateDampingRatio = !ApproximateDampingRatio;
         ZeroVelocities = !ZeroVelocities;
         BreakBySingularJacobian = !BreakBySingularJacobian;
         SkipEquilibriumAnimation = !SkipEquilibriumAnimation;
         numerics::LAUseThreads = !numerics::LAUseThreads;
         UseLUDecomposition = !UseLUDecomposition;
         s.QREVParameters.boolCalculateAllEigenVectors = true;
       }},
      {"integration, Lanczos, reals",
       [](TLASolver& s) {
         EquilibriumType = 1;
         s.SolverEVProblem = sevpLanczosh;
         s.tbAlign = laalRight;
         EVApproximateMaxFrequency = 123.456789;
         s.QREVParameters.QRMaximalFrequency = 1.0 / 3;
         s.QREVParameters.QRNumberEigenVectors = 7;
         numerics::LAThreadCount = 1;
         for (int i = 0; i < 12; ++i) s.LAParameterData->SetRealValues(i, 0.5 + i * 1.25);
       }},
  };
  LoadTimeOptions();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TLASolver a(nullptr);
    c.Set(a);
    const std::string first = a.SaveAsString();
    LoadTimeOptions();
    TLASolver b(nullptr);
    EXPECT_TRUE(b.ReadFromString(first)) << first;
    EXPECT_EQ(b.SaveAsString(), first);
    LoadTimeOptions();
  }
}

std::string GoldenRecord() {
  std::ifstream in(fs::path(ZQ_SOURCE_DIR) / "linan" / "tests" / "data" / "options.la", std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The committed record written by hand in the key order of the record.
TEST_F(LASolver, TheGoldenRecordIsWrittenInItsKeyOrder) {
  const int count = numerics::LAThreadCount;
  const bool threads = numerics::LAUseThreads;
  TLASolver s(nullptr);
  const std::string golden = GoldenRecord();
  ASSERT_FALSE(golden.empty());
  ASSERT_TRUE(s.ReadFromString(golden));
  EXPECT_EQ(EquilibriumType, 1);
  EXPECT_EQ(s.tbAlign, laalBottom);
  EXPECT_EQ(s.SolverEVProblem, sevpLanczosh);
  EXPECT_EQ(s.LAParameterData->KEStop(), 1e-12);
  EXPECT_EQ(s.LAParameterData->AlphaDiss(), 5);
  EXPECT_EQ(numerics::LAThreadCount, 1);
  EXPECT_EQ(s.SaveAsString(), golden);
  numerics::LAThreadCount = count;
  numerics::LAUseThreads = threads;
}

TEST_F(LASolver, ReadRulesOfTheRecord) {
  const int count = numerics::LAThreadCount;
  const int processors = int(std::max(1u, std::thread::hardware_concurrency()));
  struct TCase {
    const char* Text;
    std::function<void(TLASolver&)> Check;
  };
  const TCase cases[] = {
      {"equilibrium_type=Integration;", [](TLASolver&) { EXPECT_EQ(EquilibriumType, 0); }},
      {"equilibrium_type=integration;", [](TLASolver&) { EXPECT_EQ(EquilibriumType, 1); }},
      {"align=7;", [](TLASolver& s) { EXPECT_EQ(s.tbAlign, laalTop); }},
      {"la_relaxation=1.5;", [](TLASolver& s) { EXPECT_EQ(s.LAParameterData->LARelaxationFactor(), 1); }},
      {"la_relaxation=0.001;", [](TLASolver& s) { EXPECT_EQ(s.LAParameterData->LARelaxationFactor(), 1); }},
      {"la_niter=0;", [](TLASolver& s) { EXPECT_EQ(s.LAParameterData->LANIter(), 1); }},
      {"la_niter=-7.4;", [](TLASolver& s) { EXPECT_EQ(s.LAParameterData->LANIter(), 7); }},
      {"beta_step=-40;", [](TLASolver& s) { EXPECT_EQ(s.LAParameterData->BetaStep(), 20); }},
      {"alpha=-3;", [](TLASolver& s) { EXPECT_EQ(s.LAParameterData->AlphaDiss(), 3); }},
      {"n_threads=64;",
       [processors](TLASolver&) { EXPECT_EQ(numerics::LAThreadCount, 64 > processors - 1 ? std::max(1, processors / 2) : 64); }},
      {"n_threads=0;", [](TLASolver&) { EXPECT_GE(numerics::LAThreadCount, 1); }},
      {"qr_number_eigenvectors=9;",
       [](TLASolver& s) {
         EXPECT_EQ(s.QREVParameters.QRNumberEigenVectors, 9);
         EXPECT_EQ(s.LAParameterData->QRNumberEigenVectors(), -1);
       }},
      {"solver_ev_problem=LANCZOSH;", [](TLASolver& s) { EXPECT_EQ(s.SolverEVProblem, sevpLanczosh); }},
      {"locking_rw_contact=false; locking_ws_rotation=true;",
       [](TLASolver& s) {
         EXPECT_FALSE(LAContactRWLocking);
         EXPECT_TRUE(LARollRWLocking);
         EXPECT_EQ(s.SaveAsString().find("locking"), std::string::npos);
       }},
      {"fix_wheelsets=true; locking_carbody=1; locking_tire_equilibrium=x; la_zqd_rpm=3; la_zqd_useaddedmass=true; "
       "locking_tire_rotation=false; cfrc_disabled={a#b};",
       [](TLASolver& s) {
         // A read replaces the new solver's default excitation by the
         // record's (none here).
         TLASolver read(nullptr);
         read.ReadFromString("tmax=100;");
         EXPECT_EQ(s.SaveAsString(), read.SaveAsString());
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    TLASolver s(nullptr);
    EXPECT_TRUE(s.ReadFromString(c.Text));
    c.Check(s);
    ResetLAOptions();
    EquilibriumType = 0;
    LAContactRWLocking = true;
    LARollRWLocking = false;
    numerics::LAThreadCount = count;
  }
}

TEST_F(LASolver, BadInputOfTheRecord) {
  // A bad number sets code 1 and keeps the value.
  for (const char* text : {"tmax=abc;", "ev_approximate_max_frequency=1.2.3;", "n_threads=many;"}) {
    SCOPED_TRACE(text);
    TLASolver s(nullptr);
    int32_t err = 0;
    std::string key = text, value;
    value = key.substr(key.find('=') + 1);
    value.pop_back();
    key = key.substr(0, key.find('='));
    EXPECT_TRUE(s.ReadParameter(key, value, err));
    EXPECT_EQ(err, 1);
    EXPECT_EQ(s.LAParameterData->MaxTime(), 100);
    EXPECT_EQ(EVApproximateMaxFrequency, 100);
  }
  // An unknown key is refused, and the read fails.
  TLASolver s(nullptr);
  int32_t err = 0;
  EXPECT_FALSE(s.ReadParameter("no_such_key", "1", err));
  EXPECT_FALSE(TLASolver(nullptr).ReadFromString("tmax=3; no_such_key=1;"));
  // A type of equilibrium without a name writes no key.
  EquilibriumType = 2;
  const std::string text = s.SaveAsString();
  EXPECT_EQ(text.find("equilibrium_type"), std::string::npos);
  EquilibriumType = 0;
}

// The force switches of the record on the model's own forces; unknown
// names are skipped.
TEST_F(LASolver, StickingAndDisabledForcesSwitchTheNamedForces) {
  ASSERT_TRUE(OpenText(CrankSliderText(100, 80)));
  TNamedForces forces;
  sim::MainObject->GetForceList(forces, false);
  ASSERT_EQ(forces.size(), 1u);
  auto* spring = dynamic_cast<sim::TSimAppliedForce*>(forces[0].second);
  ASSERT_NE(spring, nullptr);
  ASSERT_NE(spring->Parent, nullptr);
  const std::string name = spring->Parent->GetFullName();
  ASSERT_TRUE(spring->Enabled());
  ASSERT_FALSE(spring->SteadySticking());

  EXPECT_TRUE(Solver->ReadFromString("cfrc_sticking = {\n" + name + "#\nNoSuchForce#\n};\n"));
  EXPECT_TRUE(spring->SteadySticking());
  EXPECT_TRUE(Solver->ReadFromString("disabled_forces = {\nNoSuchForce#\n  " + name + " #\n};\n"));
  EXPECT_FALSE(spring->Enabled());

  // Through the window's lists, written back.
  spring->SetEnabled(true);
  Solver->FrictionList = TNamedForces{{name, spring}};
  Solver->ForceList = TNamedForces{{name, spring}};
  EXPECT_TRUE(Solver->ReadFromString("disabled_forces = {\n" + name + "#\n};\n"));
  EXPECT_FALSE(spring->Enabled());
  const std::string text = Solver->SaveAsString();
  EXPECT_NE(text.find("cfrc_sticking = {\r\n" + name + "#\r\n};"), std::string::npos) << text;
  EXPECT_NE(text.find("disabled_forces = {\r\n" + name + "#\r\n};"), std::string::npos) << text;

  // Reading a file resets the sticking states first.
  const fs::path file = Dir / "last.la";
  std::ofstream(file) << "tmax=50;\n";
  ASSERT_TRUE(Solver->ReadFromFile(file.string()));
  EXPECT_FALSE(spring->SteadySticking());
  EXPECT_EQ(Solver->LAParameterData->MaxTime(), 50);
}

// The frequency list and the excitation records are the vibration
// solver's: read into its excitations, written in its own form, which
// reads back to the same text; a new read replaces the excitations.
TEST_F(LASolver, TheVibrationSolversFrequenciesAndExcitations) {
  const std::string record = GoldenRecord();
  const std::string excitations =
      "  flist={1# 2.5# 10};\r\n"
      "with excitation;\r\n"
      "    name=\"Shaker\";\r\n"
      "    amplitude=1.5;\r\n"
      "with excitation;\r\n"
      "    name=\"Unbalance\";\r\n"
      "    phase=90;\r\n"
      "    exctype=inertia;\r\n"
      "  with localend;\r\n";
  const size_t at = record.find("  flist=");
  ASSERT_NE(at, std::string::npos);
  const size_t next = record.find("disabled_forces", at);
  const std::string text = record.substr(0, at) + excitations + record.substr(next);
  const int count = numerics::LAThreadCount;
  const bool threads = numerics::LAUseThreads;
  TLASolver s(nullptr);
  ASSERT_TRUE(s.ReadFromString(text));
  TVibrationSolver& v = *s.VibrationSolver;
  EXPECT_EQ(v.FrequencyList, "{1# 2.5# 10}");
  ASSERT_EQ(v.ForceList.size(), 2u);
  EXPECT_EQ(v.ForceList[0]->GetName(), "Shaker");
  EXPECT_EQ(v.ForceList[0]->Amplitude, 1.5);
  EXPECT_EQ(v.ForceList[1]->ExcitationType(), exctInertia);
  EXPECT_EQ(v.ForceList[1]->Phase, 90);
  const std::string saved = s.SaveAsString();
  EXPECT_NE(saved.find("  with excitation;\r\n    name=Shaker;\r\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("  with localend;\r\ndisabled_forces"), std::string::npos) << saved;
  TLASolver again(nullptr);
  ASSERT_TRUE(again.ReadFromString(saved));
  EXPECT_EQ(again.SaveAsString(), saved);
  ASSERT_TRUE(again.ReadFromString(saved));
  EXPECT_EQ(again.VibrationSolver->ForceList.size(), 2u);
  // Without excitation records there are none, and no closing line.
  ASSERT_TRUE(again.ReadFromString(record));
  EXPECT_TRUE(again.VibrationSolver->ForceList.empty());
  EXPECT_EQ(again.SaveAsString(), record);
  numerics::LAThreadCount = count;
  numerics::LAUseThreads = threads;
}

}  // namespace
}  // namespace zq::linan::testing
