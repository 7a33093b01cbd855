// The static equilibrium on the generalized coordinates: spring chains whose
// equilibrium is K^-1 F, the crank-slider held by a spring against the
// minimum of its potential found by GSL, the iteration's edge cases and
// every failure leaving the state of entry.

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "base/Messages.h"
#include "base/ProcessIndicator.h"
#include "base/Startup.h"
#include "linan/LASolverState.h"
#include "linan/StaticEquilibrium.h"
#include "linan/tests/CoordinateEditorSupport.h"
#include "linan/tests/CrankSliderSupport.h"
#include "numerics/DyxSt.h"
#include "platform/rtl/StringList.h"
#include "sim/core/MainObject.h"
#include "sim/core/model/ModelFreeing.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/forcelaws/ScalarLaws.h"
#include "sim/integration/eom/TreeEquationHelpers.h"
#include "sim/integration/eom/TreeEquationServices.h"

namespace zq::linan::testing {
namespace {

bool SameBits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

std::string Header() {
  return "with main; version=90 ;\n  type=mbs;  autogravity=true;  symbolic = false; size=1; scene=0;\n"
         "  objectidentifier=ZQObject;\nwith egravity; gravityz=-1;\n";
}

std::string Body(int i, double m) {
  return "with body" + std::to_string(i) + "; name=\"M" + std::to_string(i) + "\"; ppjoint=0;\n  m=" + Num(m) +
         "; ixx=0.01; ixy=; ixz=; iyy=0.01; iyz=; izz=0.01; rcx=; rcy=; rcz=;\n";
}

std::string Slide(int i, double z0) {
  return "with joint" + std::to_string(i) + "; name=\"J" + std::to_string(i) + "\"; type=transl; bd1=\"Base0\"; bd2=\"M" +
         std::to_string(i) + "\";\n  with jnt1dof;\n  e1z=1; e2z=1;\n  x0=" + Num(z0) + ";\n";
}

std::string Spring(const std::string& Name, const std::string& From, const std::string& To, double k, double l0) {
  return "with bfrc; name=\"" + Name + "\"; bd1=\"" + From + "\"; bd2=\"" + To +
         "\";\n    ro1x=; ro1y=; ro1z=; ro2x=; ro2y=; ro2z=;\nwith scalarforce; name=\"" + Name +
         "\"; type=linear;\n  f0=0; k=" + Num(k) + "; l0=" + Num(l0) + "; d=0; q=0; w=0; a=0;\n";
}

// A vertical chain hanging from the base: mass i on a vertical slide (its
// height z_i, the coordinate), the spring k_i of length l0 between it and
// the mass above (the base for the first). z_i stays below z_(i-1).
struct TChain {
  std::vector<double> m, k, z0;
  double l0 = 0.4;
  std::string Text() const {
    std::string s = Header();
    for (size_t i = 0; i < m.size(); ++i) s += Body(int(i + 1), m[i]);
    for (size_t i = 0; i < m.size(); ++i) s += Slide(int(i + 1), z0[i]);
    for (size_t i = 0; i < m.size(); ++i)
      s += Spring("S" + std::to_string(i + 1), i == 0 ? "Base0" : "M" + std::to_string(i), "M" + std::to_string(i + 1),
                  k[i], l0);
    return s + "with end;\n";
  }
  // The stiffness K (V = sum k_i/2 (z_(i-1) - z_i - l0)^2 + g sum m_i z_i).
  std::vector<std::vector<double>> Stiffness() const {
    const size_t n = m.size();
    std::vector<std::vector<double>> K(n, std::vector<double>(n, 0.0));
    for (size_t i = 0; i < n; ++i) {
      K[i][i] += k[i];
      if (i + 1 < n) {
        K[i][i] += k[i + 1];
        K[i][i + 1] -= k[i + 1];
        K[i + 1][i] -= k[i + 1];
      }
    }
    return K;
  }
  // The equilibrium: the spring below mass i carries the weight of the
  // masses from i on.
  std::vector<double> Equilibrium() const {
    std::vector<double> z(m.size());
    double above = 0;
    for (size_t i = 0; i < m.size(); ++i) {
      double weight = 0;
      for (size_t j = i; j < m.size(); ++j) weight += m[j] * g;
      z[i] = above - l0 - weight / k[i];
      above = z[i];
    }
    return z;
  }
};

TChain TwoMasses() { return TChain{{1, 2}, {2000, 1000}, {-0.5, -1.0}}; }

// The iteration's error labels and the options of every test: the
// defaults, no flag of a model kind, the iteration counter at 0.
class StaticEquilibrium : public CoordinateModel {
 protected:
  void SetUp() override {
    CoordinateModel::SetUp();
    ResetLAOptions();
    sim::ModelFlag1 = sim::ModelFlag2 = sim::ModelFlag3 = sim::ModelFlag4 = sim::ModelFlag5 = false;
    sim::BallastModel = false;
    SavedForces = sim::TreePassHooks.SubsystemForces;
  }
  void TearDown() override {
    sim::TreePassHooks.SubsystemForces = SavedForces;
    sim::ModelFlag1 = sim::ModelFlag2 = sim::ModelFlag3 = sim::ModelFlag4 = sim::ModelFlag5 = false;
    sim::LinearizationMode = 0;
    base::BatchMode = false;
    FreeLinearMatrices();
    ResetLAOptions();
    EquilibriumServices() = {};
    CoordinateModel::TearDown();
  }
  bool OpenText(const std::string& Text) {
    if (!Open("Model", Text)) return false;
    sim::GetTreeInfo(1)->NIter = 0;
    return true;
  }
  // The call of the coordinate window, its error labels kept.
  bool Solve(base::TProcessIndicator* Progress = nullptr) {
    Labels.clear();
    return SolveStaticEquilibrium(
        1, false, false, false, false, [this](const std::string& t) { Labels.push_back(t); }, false, true, Progress);
  }
  static double Q(int i) { return sim::GetSimSubsystem(1)->xss[1][i]; }
  // Counts the force passes of the residuals.
  int CountForcePasses() {
    auto n = std::make_shared<int>(0);
    Passes = n;
    auto inner = SavedForces;
    sim::TreePassHooks.SubsystemForces = [n, inner](sim::TSimSubsystem& ss, int itree, int index) {
      ++*n;
      if (inner) inner(ss, itree, index);
    };
    return 0;
  }
  int ForcePasses() const { return Passes ? *Passes : 0; }
  std::vector<std::string> Labels;
  std::function<void(sim::TSimSubsystem&, int, int)> SavedForces;
  std::shared_ptr<int> Passes;
};

double LabelValue(const std::string& Label) { return std::stod(Label.substr(2)); }

// The linear chain: the first Newton step lands on K^-1 F, the second finds
// nothing left to correct; velocities come out zero.
TEST_F(StaticEquilibrium, ALinearChainReachesItsEquilibriumInOneStep) {
  const TChain chain = TwoMasses();
  ASSERT_TRUE(OpenText(chain.Text()));
  sim::GetSimSubsystem(1)->xss[2][1] = 0.3;
  sim::GetSimSubsystem(1)->xss[2][2] = -0.2;
  ASSERT_TRUE(Solve());
  const std::vector<double> z = chain.Equilibrium();
  EXPECT_NEAR(Q(1), z[0], 1e-10);
  EXPECT_NEAR(Q(2), z[1], 1e-10);
  ASSERT_EQ(Labels.size(), 2u);
  EXPECT_NEAR(LabelValue(Labels[0]), std::fabs(z[0] - chain.z0[0]) + std::fabs(z[1] - chain.z0[1]), 1e-5);
  EXPECT_LT(LabelValue(Labels[1]), 1e-8);
  EXPECT_EQ(sim::GetSimSubsystem(1)->xss[2][1], 0);
  EXPECT_EQ(sim::GetSimSubsystem(1)->xss[2][2], 0);
  EXPECT_EQ(sim::GetTreeInfo(1)->SizeBMatr, 2);
  EXPECT_FALSE(sim::LAComputing);
}

// With relaxation 0.5 every step goes half the way: the distance to the
// equilibrium, which each step's error measures, halves.
TEST_F(StaticEquilibrium, HalfRelaxationHalvesTheDistance) {
  const TChain chain = TwoMasses();
  ASSERT_TRUE(OpenText(chain.Text()));
  WorkRelaxationFactor = 0.5;
  WorkNIter = 100;
  ASSERT_TRUE(Solve());
  ASSERT_GT(Labels.size(), 20u);
  for (size_t i = 1; i + 1 < Labels.size(); ++i)
    EXPECT_NEAR(LabelValue(Labels[i]) / LabelValue(Labels[i - 1]), 0.5, 1e-3) << i;
  const std::vector<double> z = chain.Equilibrium();
  EXPECT_NEAR(Q(1), z[0], 1e-8);
  EXPECT_NEAR(Q(2), z[1], 1e-8);
}

// The drill-string kind (ModelFlag1) keeps its Jacobian columns to the band
// of coupled coordinates: the same matrix as the full one, zero outside the
// band; BMatr holds it after the call (its solve works on a copy).
TEST_F(StaticEquilibrium, TheBandedJacobianEqualsTheFullOne) {
  TChain chain{{1, 2, 1.5, 1, 0.5, 2}, {4000, 3000, 2500, 2000, 1500, 1000}, {}};
  for (int i = 1; i <= 6; ++i) chain.z0.push_back(-0.45 * i);
  const std::vector<std::vector<double>> K = chain.Stiffness();
  // One iteration each, from the same state: the matrix of that state.
  auto jacobian = [&](bool Banded) {
    EXPECT_TRUE(OpenText(chain.Text()));
    sim::ModelFlag1 = Banded;
    WorkNIter = 0;
    base::BatchMode = true;
    EXPECT_FALSE(Solve());
    base::BatchMode = false;
    sim::ModelFlag1 = false;
    std::vector<std::vector<double>> J(6, std::vector<double>(6));
    for (int i = 1; i <= 6; ++i)
      for (int j = 1; j <= 6; ++j) J[size_t(i - 1)][size_t(j - 1)] = BMatr[i][j];
    return J;
  };
  const auto full = jacobian(false);
  const auto banded = jacobian(true);
  EXPECT_EQ(sim::LinearizationMode, 3);
  for (size_t i = 0; i < 6; ++i)
    for (size_t j = 0; j < 6; ++j) {
      EXPECT_NEAR(full[i][j], K[i][j], 1e-5 * 4000) << i << "," << j;
      EXPECT_NEAR(banded[i][j], full[i][j], 1e-10 * 4000) << i << "," << j;
      if (K[i][j] == 0) EXPECT_EQ(banded[i][j], 0) << i << "," << j;
    }
}

TEST_F(StaticEquilibrium, TheCrankSliderComesToThePotentialsMinimum) {
  struct TCase {
    double k, Theta0, Lower, Upper;
  };
  const TCase cases[] = {
      {100, 80, 0, M_PI},           // below the horizontal
      {1000, 75, 0, M_PI},          //
      {10000, 60, 0, M_PI},         //
      {10000, -60, -M_PI, -0.1},    // held above the horizontal
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.k);
    SCOPED_TRACE(c.Theta0);
    ASSERT_TRUE(OpenText(CrankSliderText(c.k, c.Theta0)));
    ASSERT_TRUE(Solve());
    const double expected = PotentialMinimum(c.k, c.Lower, c.Upper);
    EXPECT_NEAR(Q(1), expected, 1e-8);
    int count = 0;
    EXPECT_LT(sim::ComputeTreeConstraintNorms(count, 1, false, false), 1e-7);
    sim::FreeTreeConstraints(1, count);
    for (int j = 1; j <= sim::GetSimSubsystem(1)->VarCount(); ++j) EXPECT_EQ(sim::GetSimSubsystem(1)->xss[2][j], 0);
  }
}

// The hanging pendulum: zero residual, regular Jacobian.
std::string HangingPendulum() {
  std::string s = SampleText("PendulumModel");
  s.replace(s.find("x0=120;"), 7, "x0=0;");
  return s;
}

// The edge cases of the iteration, each on its own model state.
TEST_F(StaticEquilibrium, EdgeCasesOfTheIteration) {
  // At equilibrium already: one iteration with e = 0.
  ASSERT_TRUE(OpenText(HangingPendulum()));
  ASSERT_TRUE(Solve());
  EXPECT_EQ(Labels, std::vector<std::string>{"e=0"});

  // Without automatic equilibrium: success without a residual (the only
  // force pass is the start's, one per subsystem), the coordinates
  // unchanged, the velocities zeroed.
  ASSERT_TRUE(OpenText(TwoMasses().Text()));
  sim::GetSimSubsystem(1)->xss[2][1] = 0.5;
  const double q1 = Q(1), q2 = Q(2);
  AutoEquilibrium = false;
  CountForcePasses();
  ASSERT_TRUE(Solve());
  EXPECT_EQ(ForcePasses(), sim::SimSubsystemCount());
  EXPECT_TRUE(Labels.empty());
  EXPECT_EQ(Q(1), q1);
  EXPECT_EQ(Q(2), q2);
  EXPECT_EQ(sim::GetSimSubsystem(1)->xss[2][1], 0);
  AutoEquilibrium = true;

  // An error equal to the accuracy does not stop: with accuracy 0 the
  // pendulum at rest iterates until the question, asked when the counter
  // first exceeds the limit; No starts the count again.
  ASSERT_TRUE(OpenText(HangingPendulum()));
  WorkAccuracy = 0;
  WorkNIter = 2;
  Answers = {platform::mrNo, platform::mrYes};
  EXPECT_FALSE(Solve());
  EXPECT_EQ(Labels.size(), 6u);
  EXPECT_EQ(Count(base::LocalisedStrings(364)), 2);
  ResetLAOptions();

  // A coordinate step below 1e-9 is raised only for the drill-string kinds.
  struct TStep {
    bool Flag1, Flag3;
    double After;
  };
  for (const TStep& c : {TStep{false, false, 1e-10}, TStep{true, false, 1e-9}, TStep{false, true, 1e-9}}) {
    ASSERT_TRUE(OpenText(HangingPendulum()));
    WorkCoordinateStep = 1e-10;
    sim::ModelFlag1 = c.Flag1;
    sim::ModelFlag3 = c.Flag3;
    Solve();
    EXPECT_EQ(WorkCoordinateStep, c.After) << c.Flag1 << c.Flag3;
    sim::ModelFlag1 = sim::ModelFlag3 = false;
  }
  ResetLAOptions();

  // A fixation file of another size is ignored: the same equilibrium, bit
  // for bit, as without one.
  ASSERT_TRUE(OpenText(TwoMasses().Text()));
  ASSERT_TRUE(Solve());
  const std::vector<double> plain = State();
  ASSERT_TRUE(OpenText(TwoMasses().Text()));
  std::ofstream(Dir / "Model.fix", std::ios::binary) << "\x01\x01\x01\x01\x01";
  ASSERT_TRUE(Solve());
  EXPECT_TRUE(SameBits(State(), plain));
}

// The equilibrium takes the fixation file the model names (beside its model
// text), whatever the data folder.
TEST_F(StaticEquilibrium, TheModelsFixationFileIsRead) {
  ASSERT_TRUE(OpenText(TwoMasses().Text()));
  const std::string folder = base::DataDirectory;
  base::DataDirectory = (Root / "elsewhere").string();
  const std::string file = Model->FixationFileName();
  EXPECT_EQ(file, (Dir / "Model.fix").string());
  EXPECT_EQ(sim::RunFixationFileName(), file);
  sim::TSimSubsystem* ss = sim::GetSimSubsystem(1);
  const int n = ss->SizeCount();
  ASSERT_GE(n, 2);
  std::ofstream(file, std::ios::binary) << "\x01" + std::string(size_t(n - 1), '\0');
  ASSERT_TRUE(Solve());
  ASSERT_FALSE(Markers().empty());
  EXPECT_EQ(Markers()[0], 1) << "the file's marker is read";
  base::DataDirectory = folder;
}

// A progress indicator that asks to stop when the bar reaches Stop.
class TInterruptingProgress : public base::TProcessIndicator {
 public:
  explicit TInterruptingProgress(int Stop) : fStop(Stop) {}
  void SetPBPosition(int Value) override {
    base::TProcessIndicator::SetPBPosition(Value);
    if (Value == fStop) InterruptRequested = true;
  }
  int fStop;
};

// Every failure leaves the coordinates and velocities bit for bit as they
// were at the call, with its message (or none).
TEST_F(StaticEquilibrium, FailuresLeaveTheStateOfEntry) {
  struct TCase {
    const char* Name;
    std::function<std::string()> Text;
    std::function<void()> Prepare;
    int Message;  // the text shown, 0 for none
  };
  // A block whose weight no spring can carry within the divergence level:
  // the step of 1e10 keeps the spring's length along the line.
  TChain heavy{{1e15}, {1e-7}, {0.5}};
  TChain free{{1}, {0}, {-0.5}};
  int interruptAt = 0;
  TInterruptingProgress progress(1);
  const TCase cases[] = {
      {"divergence", [&] { return heavy.Text(); }, [] { WorkCoordinateStep = 1e10; }, 361},
      {"singular Jacobian under load", [&] { return free.Text(); }, [] {}, 363},
      {"constraints that cannot close",
       [] {
         std::string s = CrankSliderText(100, 30);
         // The guide 0.5 above the crank shaft: the rod of 0.3 cannot reach it.
         const std::string guide = "e1x=1; e2x=1; ";
         s.replace(s.find(guide), guide.size(), "ro1z=0.5; e1x=1; e2x=1; ");
         return s;
       },
       [] {}, 361},
      {"interrupt during a Jacobian", [&] { return TwoMasses().Text(); }, [&] { interruptAt = 1; }, 0},
      {"a force pass failing", [&] { return TwoMasses().Text(); },
       [&] {
         auto inner = SavedForces;
         auto calls = std::make_shared<int>(0);
         sim::TreePassHooks.SubsystemForces = [inner, calls](sim::TSimSubsystem& ss, int itree, int index) {
           if (inner) inner(ss, itree, index);
           if (++*calls == 3) sim::SimulationErrorCode = 1000;
         };
       },
       0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_TRUE(OpenText(c.Text()));
    // Velocities that an equilibrium would zero.
    for (int j = 1; j <= sim::GetSimSubsystem(1)->VarCount(); ++j) sim::GetSimSubsystem(1)->xss[2][j] = 0.01 * j;
    interruptAt = 0;
    FreeLinearMatrices();
    c.Prepare();
    const std::vector<double> before = State();
    Shown.clear();
    EXPECT_FALSE(Solve(interruptAt ? &progress : nullptr));
    EXPECT_TRUE(SameBits(State(), before));
    if (c.Message)
      EXPECT_EQ(Count(base::LocalisedStrings(c.Message)), 1);
    else
      EXPECT_TRUE(Shown.empty()) << Shown.front().Text;
    sim::TreePassHooks.SubsystemForces = SavedForces;
    sim::SimulationErrorCode = 0;
    ResetLAOptions();
  }
}

// Unattended, a model that cannot converge stops at the first question:
// WorkNIter + 1 iterations, the question's text in the log.
TEST_F(StaticEquilibrium, ABatchRunNeverWaitsOnTheQuestion) {
  ASSERT_TRUE(OpenText(HangingPendulum()));
  WorkAccuracy = 0;
  WorkNIter = 4;
  base::BatchMode = true;
  if (!base::MessageLog) base::MessageLog = std::make_unique<TStringList>();
  const int logged = base::MessageLog->Count();
  const std::vector<double> before = State();
  EXPECT_FALSE(Solve());
  EXPECT_EQ(Labels.size(), 5u);
  EXPECT_TRUE(SameBits(State(), before));
  ASSERT_TRUE(base::MessageLog);
  bool found = false;
  for (int i = logged; i < base::MessageLog->Count(); ++i)
    found = found || (*base::MessageLog)[i].find(base::LocalisedStrings(364)) != std::string::npos;
  EXPECT_TRUE(found);
}

// Unattended, an error message ends the call by an exception: the singular
// Jacobian of a free block under load. The state of entry and the run-wide
// switches are back before the exception reaches the caller.
TEST_F(StaticEquilibrium, AnErrorRaisedUnattendedLeavesTheStateOfEntry) {
  TChain free{{1}, {0}, {-0.5}};
  ASSERT_TRUE(OpenText(free.Text()));
  for (int j = 1; j <= sim::GetSimSubsystem(1)->VarCount(); ++j) sim::GetSimSubsystem(1)->xss[2][j] = 0.01 * j;
  base::BatchMode = true;
  if (!base::MessageLog) base::MessageLog = std::make_unique<TStringList>();
  const int method = sim::IntegrationMethod;
  const std::vector<double> before = State();
  EXPECT_THROW(Solve(), base::EZQExceptionWithMessage);
  EXPECT_TRUE(SameBits(State(), before));
  EXPECT_FALSE(sim::LAComputing);
  EXPECT_EQ(sim::IntegrationMethod, method);
  ASSERT_GT(base::MessageLog->Count(), 0);
  EXPECT_NE(base::MessageLog->Strings(base::MessageLog->Count() - 1).find(base::LocalisedStrings(363)),
            std::string::npos);
}

// Another tree number is refused; a call asking for matrices fails after its
// equilibrium until the linear-matrix stage is there.
TEST_F(StaticEquilibrium, MatricesAndOtherTrees) {
  ASSERT_TRUE(OpenText(TwoMasses().Text()));
  const std::vector<double> before = State();
  EXPECT_FALSE(SolveStaticEquilibrium(2, false, false, false, false, {}, false, false, nullptr));
  EXPECT_FALSE(SolveStaticEquilibrium(1, false, true, true, false, {}, false, false, nullptr));
  EXPECT_TRUE(SameBits(State(), before));
  int asked = 0;
  EquilibriumServices().LinearMatrices = [&](int Tree, bool M, bool K, bool D, base::TProcessIndicator*) {
    ++asked;
    EXPECT_EQ(Tree, 1);
    EXPECT_TRUE(M && K && !D);
    EXPECT_NEAR(Q(1), TwoMasses().Equilibrium()[0], 1e-10);
    return true;
  };
  EXPECT_TRUE(SolveStaticEquilibrium(1, false, true, true, false, {}, false, false, nullptr));
  EXPECT_EQ(asked, 1);
}

// Every model read starts with the default options once the unit is up.
TEST_F(StaticEquilibrium, AModelReadResetsTheOptions) {
  InitLinearAnalysisUnit();
  WorkRelaxationFactor = 0.3;
  WorkCoordinateStep = 1e-5;
  WorkNIter = 3;
  ZeroVelocities = false;
  WorkEVDOFApprox = 77;
  ASSERT_TRUE(OpenText(TwoMasses().Text()));
  EXPECT_EQ(WorkRelaxationFactor, 1.0);
  EXPECT_EQ(WorkCoordinateStep, 1e-8);
  EXPECT_EQ(WorkNIter, 20);
  EXPECT_TRUE(ZeroVelocities);
  EXPECT_EQ(WorkEVDOFApprox, 77);
  WorkEVDOFApprox = 500;
  sim::MainObjectHooks.ResetLAOptions = nullptr;
}

// The matrices of an equilibrium go with its model: the first equilibrium
// of a second model of another order shows no error about the order.
TEST_F(StaticEquilibrium, ASecondModelOfAnotherOrderStartsWithoutTheFirstsMatrices) {
  InitLinearAnalysisUnit();
  ASSERT_TRUE(OpenText(TwoMasses().Text()));
  ASSERT_TRUE(Solve());
  ASSERT_GT(BMatrRows, 0);
  const int first = BMatrRows;
  ASSERT_TRUE(OpenText(HangingPendulum()));
  EXPECT_EQ(BMatrRows, 0);
  Shown.clear();
  EXPECT_TRUE(Solve());
  EXPECT_TRUE(Shown.empty()) << Shown.front().Text;
  EXPECT_NE(BMatrRows, first) << "the orders differ";
  sim::MainObjectHooks.ResetLAOptions = nullptr;
  sim::FreeLinearMatricesWithModel = nullptr;
}

}  // namespace
}  // namespace zq::linan::testing
