// The element-wise Park step over a subsystem whose equations come from a
// real equations library of two branches (sim/tests/eqlibs/TwoBranchLibrary.c:
// two spring-held sliders on prismatic joints from the base): the library
// answers GetParallel for each branch on the worker that holds it, a run on
// several workers ends bit for bit where the one-worker run ends, the branch
// coordinates are in the subsystem's state after every step, and each slider
// follows its harmonic closed form.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "sim/core/MainObject.h"
#include "sim/core/RunSettings.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/subsystem/SimulationServices.h"
#include "sim/core/tree/SimJoint.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/parallel/PSymbolic.h"
#include "sim/parallel/PZQObject.h"
#include "sim/tests/PElementFixtures.h"
#include "sim/tests/eqlibs/TwoBranchParameters.h"

using namespace zq;
using namespace zq::sim;

namespace {

// The library, loaded once for the whole program, and its entries.
struct TTwoBranchLibrary {
  void* Handle = nullptr;
  TGetParallel GetParallel = nullptr;
  TDoParam DoParam = nullptr;
  TGetTimeFunctionsP GetTimeFunctionsP = nullptr;
  TGetJointForcesP GetJointForcesP = nullptr;
  TwoBranchRecordData* (*Record)() = nullptr;
  void (*Reset)(int, int) = nullptr;

  static TTwoBranchLibrary& Get() {
    static TTwoBranchLibrary lib;
    return lib;
  }
  bool Loaded() const { return GetParallel && DoParam && GetTimeFunctionsP && GetJointForcesP && Record && Reset; }

 private:
  TTwoBranchLibrary() {
    const std::string path = std::string(ZQ_EQLIB_DIR) + "/twobranch/ZqTask64.so";
    Handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!Handle) return;
    Resolve(GetParallel, "GetParallel");
    Resolve(DoParam, "ParCalc");
    Resolve(GetTimeFunctionsP, "GetTimeFunctionsP");
    Resolve(GetJointForcesP, "GetJointForcesP");
    Resolve(Record, "TwoBranchRecord");
    Resolve(Reset, "TwoBranchReset");
  }
  template <class F>
  void Resolve(F& Entry, const char* Name) {
    Entry = reinterpret_cast<F>(dlsym(Handle, Name));
  }
};

// The starting state of the sliders: displaced, at rest.
constexpr double X10 = 0.1, X20 = -0.05;

// One subsystem of two one-coordinate joints from the base, bound to the
// library, with the element-wise model over its two branches and a tree of
// its own; the step settings are restored after.
struct TTwoBranchRun {
  explicit TTwoBranchRun(int Workers, int RendezvousCalls = 0, int TimeStatus = 0,
                         TPSolutionMethod SolutionMethod = psmBlockDiagonal)
      : Method(SolutionMethod) {
    TTwoBranchLibrary& lib = TTwoBranchLibrary::Get();
    lib.Reset(RendezvousCalls, TimeStatus);
    InitMainObjectUnit();
    SimSubsystems = {nullptr};
    auto ss = std::make_unique<TSimSubsystem>();
    ss->SetTreeCounts(2, 2, 2, 2);
    ss->ssIndex = 1;
    ss->InputModel();
    ss->SetNumericEquations(true);
    for (int i = 1; i <= 2; ++i) {
      TSimJoint* j = ss->SimJointList.Get(i - 1);
      j->fsNDOF = 1;
      j->sCoorIndex = i - 1;
      j->jBody1 = 0;
      j->jBody2 = i;
      j->jSubs = 1;
    }
    ss->CreateBodies(rbtRigidBody);
    // Without an input model the bodies do not know their subsystem.
    for (int b = 1; b <= 2; ++b) ss->ArrayOfBody.Get(b)->subsIndex = 1;
    ss->SubsInitialAllocMem();
    ss->SetNumericEquations(false);
    ss->ssAllProc.GetParallel = lib.GetParallel;
    ss->ssAllProc.DoParam = lib.DoParam;
    ss->ssAllProc.GetTimeFunctionsP = lib.GetTimeFunctionsP;
    ss->ssAllProc.GetJointForcesP = lib.GetJointForcesP;
    ss->xss[1][1] = X10;
    ss->xss[1][2] = X20;
    SimSubsystems.push_back(ss.get());
    Subs = std::move(ss);
    SizeBodyForceTables();
    Model.pTreeInfo = &Tree;
    Model.CreateSymbolicSubsystems(1);
    for (TPCustomInertElement* e : Model.PSymbolicSubsystem) {
      Model.PBodyList.push_back(e);
      Model.PCoorElemList.push_back(e);
    }
    ErrorTolerance = 1e-8;
    OutputStep = 0.01;
    SolverSettings.parkvarstep = true;
    SolverSettings.parkmaxstep = 1e-3;
    SolverSettings.parkminstep = 1e-9;
    SolverSettings.parkminstepconst = 1e-9;
    Model.SimulationStarts();
    if (Workers > 0) {
      Model.NThreads = Workers;
      Model.SetUseThreads(true);
    }
    Tree.h_[2] = 1e-3;
    Tree.SetIntegrBegin(true);
  }
  ~TTwoBranchRun() {
    Model.SetUseThreads(false);
    FreeMainObjectUnit();
    SimSubsystems = {nullptr};
  }

  // One accepted step and its ends, as the run driver makes them.
  bool Step() {
    Model.DoParkStep();
    if (SimulationErrorCode != 0) return false;
    Model.StepEnd();
    Model.SingleStepEnd();
    return true;
  }
  TPSymbolicSubsystem& Branch(int k) { return *static_cast<TPSymbolicSubsystem*>(Model.PSymbolicSubsystem[size_t(k)]); }
  TwoBranchRecordData& Record() { return *TTwoBranchLibrary::Get().Record(); }

  // The frames of the run: time, then x and v of each coordinate as the
  // subsystem holds them.
  struct TFrame {
    double t, x1, v1, x2, v2;
    bool operator==(const TFrame&) const = default;
  };
  std::vector<TFrame> Run(double EndTime) {
    std::vector<TFrame> frames;
    while (Tree.Time() < EndTime) {
      if (!Step()) {
        ADD_FAILURE() << "the step failed with " << SimulationErrorCode << " at " << Tree.Time();
        break;
      }
      frames.push_back({Tree.Time(), Subs->xss[1][1], Subs->xss[2][1], Subs->xss[1][2], Subs->xss[2][2]});
    }
    return frames;
  }

  ptest::TStepSettingsGuard Settings;
  ptest::TMethodGuard Method;
  std::unique_ptr<TSimSubsystem> Subs;
  TTreeInfo Tree;
  TPZQObject Model{true};
};

class PSymbolicRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(MainObject, nullptr);
    ASSERT_TRUE(TTwoBranchLibrary::Get().Loaded()) << dlerror();
  }
};

// The two branches are found from the base and ask the library for their
// own block: branch 1 is coordinate 1, branch 2 coordinate 2.
TEST_F(PSymbolicRun, EachBranchAsksTheLibraryForItsOwnBlock) {
  TTwoBranchRun r(0);
  ASSERT_EQ(r.Model.PSymbolicSubsystem.size(), 2u);
  EXPECT_EQ(r.Branch(0).Coordinates, (std::vector<int>{1}));
  EXPECT_EQ(r.Branch(1).Coordinates, (std::vector<int>{2}));
  EXPECT_EQ(r.Branch(0).X, (numerics::TDoubleArray{X10}));
  EXPECT_EQ(r.Branch(1).X, (numerics::TDoubleArray{X20}));
  ASSERT_TRUE(r.Step());
  const TwoBranchRecordData& rec = r.Record();
  EXPECT_EQ(rec.bad_calls, 0);
  EXPECT_EQ(rec.isubs, 1);
  EXPECT_EQ(rec.branch_isubs[1], 1);
  EXPECT_EQ(rec.branch_isubs[2], 1);
  for (int b = 1; b <= 2; ++b)
    for (int mode = 0; mode <= 2; ++mode) EXPECT_GT(rec.calls[b][mode], 0) << "branch " << b << " mode " << mode;
  // Every iteration passes the parameters and the time functions once and
  // asks for the joint forces once; the parameters see the iterate's time.
  EXPECT_GT(rec.param_calls, 0);
  EXPECT_EQ(rec.param_calls, rec.time_calls);
  EXPECT_EQ(rec.param_calls, rec.joint_force_calls);
  EXPECT_EQ(rec.time_isubs, 1);
  EXPECT_GT(rec.param_t, 0);
  EXPECT_LE(rec.param_t, r.Tree.Time());
}

// x_i(t) = x_i0 cos(w_i t) with w_i = sqrt(k_i / m_i) (5 and 4): the
// subsystem holds the branch coordinates after every step, their velocities
// -x_i0 w_i sin(w_i t), and the measured periods and amplitudes are those
// of the closed form. Park's method at steps of at most 1 ms (w h <= 0.005,
// local tolerance 1e-8) keeps the phase within 1e-4 of a period over two
// periods and damps the amplitude by far less than 1e-3.
TEST_F(PSymbolicRun, EachSliderFollowsItsHarmonicClosedForm) {
  const double w1 = std::sqrt(TWO_BRANCH_K1 / TWO_BRANCH_M1), w2 = std::sqrt(TWO_BRANCH_K2 / TWO_BRANCH_M2);
  ASSERT_DOUBLE_EQ(w1, 5);
  ASSERT_DOUBLE_EQ(w2, 4);
  const double T1 = 2 * std::numbers::pi / w1, T2 = 2 * std::numbers::pi / w2;
  TTwoBranchRun r(0);
  const auto frames = r.Run(2 * T2 + 0.05);
  ASSERT_GT(frames.size(), 3000u);
  double e1 = 0, e2 = 0, ev1 = 0, ev2 = 0;
  for (const auto& f : frames) {
    e1 = std::max(e1, std::fabs(f.x1 - X10 * std::cos(w1 * f.t)));
    e2 = std::max(e2, std::fabs(f.x2 - X20 * std::cos(w2 * f.t)));
    ev1 = std::max(ev1, std::fabs(f.v1 + X10 * w1 * std::sin(w1 * f.t)));
    ev2 = std::max(ev2, std::fabs(f.v2 + X20 * w2 * std::sin(w2 * f.t)));
  }
  // The phase error bound times the amplitude (and its rate).
  EXPECT_LT(e1, 2 * std::numbers::pi * 1e-4 * X10 * 2);
  EXPECT_LT(e2, 2 * std::numbers::pi * 1e-4 * std::fabs(X20) * 2);
  EXPECT_LT(ev1, 2 * std::numbers::pi * 1e-4 * X10 * w1 * 2);
  EXPECT_LT(ev2, 2 * std::numbers::pi * 1e-4 * std::fabs(X20) * w2 * 2);

  // The periods from the turning points (the zero crossings of the
  // velocity, half a period apart), interpolated linearly, and the
  // amplitudes as the extreme displacements.
  auto measure = [&](auto x, auto v, double& Period, double& Amplitude) {
    std::vector<double> turns;
    Amplitude = 0;
    for (size_t k = 1; k < frames.size(); ++k) {
      Amplitude = std::max(Amplitude, std::fabs(x(frames[k])));
      const double a = v(frames[k - 1]), b = v(frames[k]);
      if ((a < 0) != (b < 0)) turns.push_back(frames[k - 1].t + (frames[k].t - frames[k - 1].t) * a / (a - b));
    }
    Period = turns.size() >= 2 ? 2 * (turns.back() - turns.front()) / double(turns.size() - 1) : NAN;
  };
  double P1, A1, P2, A2;
  measure([](const auto& f) { return f.x1; }, [](const auto& f) { return f.v1; }, P1, A1);
  measure([](const auto& f) { return f.x2; }, [](const auto& f) { return f.v2; }, P2, A2);
  EXPECT_NEAR(P1, T1, 1e-4 * T1);
  EXPECT_NEAR(P2, T2, 1e-4 * T2);
  EXPECT_NEAR(A1, X10, 1e-3 * X10);
  EXPECT_NEAR(A2, std::fabs(X20), 1e-3 * std::fabs(X20));
}

// After every accepted step the subsystem's coordinates, velocities and
// accelerations are the branches' accepted state.
TEST_F(PSymbolicRun, TheBranchStateIsInTheSubsystemAfterEveryStep) {
  TTwoBranchRun r(0);
  for (int k = 0; k < 50; ++k) {
    ASSERT_TRUE(r.Step());
    for (int b = 0; b < 2; ++b) {
      const TPSymbolicSubsystem& e = r.Branch(b);
      const int c = e.Coordinates[0];
      EXPECT_EQ(r.Subs->xss[1][c], e.X[0]) << "step " << k << " coordinate " << c;
      EXPECT_EQ(r.Subs->xss[2][c], e.V[0]) << "step " << k << " coordinate " << c;
      EXPECT_EQ(r.Subs->IntegrSet.dx[3][c], e.PA[0]) << "step " << k << " coordinate " << c;
    }
  }
  // The sliders have moved.
  EXPECT_LT(r.Subs->xss[1][1], X10);
  EXPECT_GT(r.Subs->xss[1][2], X20);
}

// Two and three workers: the library runs the branches on two threads, two
// branch calls at once, and every frame is the one-worker frame to the bit,
// whichever solution of the global system the run takes.
TEST_F(PSymbolicRun, SeveralWorkersRunTheBranchesAtOnceAndEndBitForBitAsOne) {
  for (TPSolutionMethod method : {psmBlockDiagonal, psmCGM, psmCholesky}) {
  SCOPED_TRACE(int(method));
  std::vector<TTwoBranchRun::TFrame> one;
  {
    TTwoBranchRun r(0, 0, 0, method);
    one = r.Run(0.5);
    ASSERT_GT(one.size(), 400u);
    EXPECT_EQ(r.Record().most_at_once, 1);
    // Every solution of the global system moves the sliders as the closed
    // form does (the Cholesky method needs the branches' rows in it).
    const TTwoBranchRun::TFrame& f = one.back();
    EXPECT_NEAR(f.x1, X10 * std::cos(5 * f.t), 2 * std::numbers::pi * 1e-4 * X10);
    EXPECT_NEAR(f.x2, X20 * std::cos(4 * f.t), 2 * std::numbers::pi * 1e-4 * std::fabs(X20));
  }
  for (int workers : {1, 2, 3}) {
    SCOPED_TRACE(workers);
    TTwoBranchRun r(workers, workers > 1 ? 3 : 0, 0, method);
    const auto frames = r.Run(0.5);
    const TwoBranchRecordData& rec = r.Record();
    EXPECT_EQ(rec.bad_calls, 0);
    ASSERT_EQ(frames.size(), one.size());
    EXPECT_TRUE(frames == one) << "the frames differ";
    if (workers == 1) {
      EXPECT_EQ(rec.most_at_once, 1);
      continue;
    }
    EXPECT_EQ(rec.most_at_once, 2);
    // Each branch ran on its own worker (and the calling thread ran both at
    // the step ends): branch 2 saw a thread that branch 1 never did.
    bool own = false;
    for (int k = 0; k < TWO_BRANCH_THREADS && rec.threads[2][k]; ++k)
      own = own || std::find(std::begin(rec.threads[1]), std::end(rec.threads[1]), rec.threads[2][k]) ==
                       std::end(rec.threads[1]);
    EXPECT_TRUE(own);
  }
  }
}

// A library answering -2 from its time functions fails the run with 1000;
// 0 lets it go on.
TEST_F(PSymbolicRun, ATimeFunctionAnsweringMinusTwoFailsTheRun) {
  for (int status : {0, -2}) {
    SCOPED_TRACE(status);
    TTwoBranchRun r(0, 0, status);
    r.Model.DoParkStep();
    EXPECT_EQ(SimulationErrorCode, status == -2 ? 1000 : 0);
  }
}

}  // namespace
