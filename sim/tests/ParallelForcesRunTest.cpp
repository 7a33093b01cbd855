// The tree Park steps (methods 5 and 8) with the parallel-forces switch: the
// element-wise model made at the run's start computes the forces of every
// force pass and hands them to the simulation bodies, so that a run gives
// the trajectory of the same run without the switch and of the closed
// form. And the user's external libraries, which both Park steps run once
// in every force evaluation before the forces that read them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "model/elements/Identifiers.h"
#include "model/object/ZQMBSObject.h"
#include "sim/core/MainObject.h"
#include "sim/core/RunSettings.h"
#include "sim/core/joints/SimConstraint.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/SimBody.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/parallel/PZQObject.h"
#include "sim/parallel/ParallelSettings.h"
#include "sim/tests/ModelRunFixtures.h"
#include "sim/tests/RunModelTexts.h"

using namespace zq;
using namespace zq::sim;
namespace fs = std::filesystem;

namespace {

std::string SampleText(const std::string& Sample) {
  std::ifstream in(fs::path(ZQ_SOURCE_DIR) / "data" / "samples" / Sample / "input.dat");
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class ParallelForcesRun : public fixtures::LibraryModelRunFixture {
 protected:
  ParallelForcesRun() : LibraryModelRunFixture("zq-parallel-forces", "Model", {}) {}
  void SetUp() override {
    LibraryModelRunFixture::SetUp();
    SavedSwitch = ParallelForces;
    // Counts the force passes the element-wise model makes.
    auto forces = TreePassHooks.ParallelForces;
    TreePassHooks.ParallelForces = [this, forces] {
      ++ParallelPasses;
      if (forces) forces();
    };
  }
  void TearDown() override {
    ParallelForces = SavedSwitch;
    LibraryModelRunFixture::TearDown();
  }

  // The frames of a run of Text with the switch as given.
  std::vector<std::vector<double>> Run(const std::string& Case, const std::string& Text, const char* Method,
                                       bool Switch, int Coordinates, double End, double Tolerance) {
    const fs::path dir = ModelDir(Case, Text, false);
    ParallelForces = Switch;
    ParallelPasses = 0;
    std::string summary;
    EXPECT_EQ(fixtures::RunDirectory(dir, Method, Tolerance, End, 0.01, summary), 0) << summary << Shown();
    ParallelForces = SavedSwitch;
    if (Switch)
      EXPECT_GT(ParallelPasses, 100) << "the element-wise model computed the forces";
    else
      EXPECT_EQ(ParallelPasses, 0);
    // The frames: time, then the positions of the coordinates first, and
    // whatever else the model's result file holds.
    const std::vector<double> v = fixtures::DoubleResults(dir / "Model.xva");
    size_t width = 0;
    for (size_t w = size_t(1 + 3 * Coordinates); w < v.size() / 2 && !width; ++w)
      if (v.size() % w == 0 && std::fabs(v[w] - 0.01) < 0.005 && std::fabs(v[2 * w] - 0.02) < 0.005) width = w;
    std::vector<std::vector<double>> frames;
    for (size_t k = 0; width && k + width <= v.size(); k += width) frames.emplace_back(v.begin() + long(k), v.begin() + long(k + width));
    return frames;
  }

  bool SavedSwitch = false;
  int ParallelPasses = 0;
};

// The closed form of a case: the expected positions at time t.
using TClosedForm = std::vector<double> (*)(double t);

struct TSwitchCase {
  const char* Name;
  std::string Text;
  int Coordinates;
  TClosedForm Positions;
};

// Two links of mass 1 (centres 0.5 below their hinges, 1 apart) on hinges
// about y, each with a torsion spring of 20 and a damper of 0.5 (joint
// forces), and each centre held by a spring of 5 from a point of the base,
// released at 20 and -10 degrees under gravity along -z.
const char* const SprungPendulum = R"(with main; version=90 ;
  type=mbs;  autogravity=true;  symbolic = false; size=1; scene=0; 
  objectidentifier=ZQObject;
with egravity; gravityz=-1; 
with body1; name="A"; ppjoint=0; 
  m=1; ixx=0.1; ixy=; ixz=; iyy=0.1; iyz=; izz=0.01; rcx=; rcy=; rcz=-0.5; 
with body1; name="B"; ppjoint=0; 
  m=1; ixx=0.1; ixy=; ixz=; iyy=0.1; iyz=; izz=0.01; rcx=; rcy=; rcz=-0.5; 
with joint1; name="JA"; type=comm; bd1="Base0"; bd2="A"; 
  with et; type=rv; ex=0; ey=1; ez=0; coord0=20; 
with scalarforce; name="SA"; type=linear;
  f0=0; k=20; l0=0; d=0.5; q=0; w=0; a=0; 
with joint1; name="JB"; type=comm; bd1="A"; bd2="B"; 
  with et; type=tc; ex=0; ey=0; ez=-1; 
  with et; type=rv; ex=0; ey=1; ez=0; coord0=-10; 
with scalarforce; name="SB"; type=linear;
  f0=0; k=20; l0=0; d=0.5; q=0; w=0; a=0; 
with bfrc; name="HA"; bd1="Base0"; bd2="A"; 
    ro1x=1; ro1y=; ro1z=; ro2x=; ro2y=; ro2z=-0.5; 
with scalarforce; name="HA"; type=linear;
  f0=0; k=5; l0=1; d=0; q=0; w=0; a=0; 
with bfrc; name="HB"; bd1="Base0"; bd2="B"; 
    ro1x=-1; ro1y=; ro1z=-1; ro2x=; ro2y=; ro2z=-0.5; 
with scalarforce; name="HB"; type=linear;
  f0=0; k=5; l0=1; d=0; q=0; w=0; a=0; 
with end;
)";

std::vector<TSwitchCase> SwitchCases() {
  return {
      // Two blocks of mass 1 on sliders along x between walls 3 apart, held
      // by three springs of stiffness 100 and rest length 1 (bipolar
      // forces), released at 1.2 and 1.9: the modes sqrt(k/m) = 10 (in
      // phase, amplitude 0.05) and sqrt(3k/m) (against, 0.15).
      {"chain", SampleText("SpringChainModel"), 2,
       [](double t) {
         const double a = 0.05 * std::cos(10 * t), b = 0.15 * std::cos(std::sqrt(300.0) * t);
         return std::vector<double>{1 + a + b, 2 + a - b};
       }},
      // A block of mass 2 on a slide, held by a linear spring of stiffness
      // 50 from x = 0.1: x = 0.1 cos(5 t).
      {"block", fixtures::SpringBlockText("50"), 1,
       [](double t) { return std::vector<double>{0.1 * std::cos(5 * t)}; }},
      // The crank-slider with its slider on a spring: a loop closed by a
      // cut joint (no closed form).
      {"crank", SampleText("CrankSliderSpringModel"), 3, nullptr},
      {"sprung", SprungPendulum, 2, nullptr},
  };
}

// Each case under the tree Park step and the Gear step, with the switch on
// and off: the same frames to 1e-9 of the largest position, both on the
// closed form; with the switch, on three workers as on one.
TEST_F(ParallelForcesRun, TheSwitchLeavesTheTrajectoryAsItIs) {
  for (const TSwitchCase& c : SwitchCases())
    for (const char* method : {"park", "gear2"}) {
      SCOPED_TRACE(std::string(c.Name) + " " + method);
      const double tol = 1e-9;
      const auto off = Run(std::string(c.Name) + "-off-" + method, c.Text, method, false, c.Coordinates, 1.0, tol);
      const auto on = Run(std::string(c.Name) + "-on-" + method, c.Text, method, true, c.Coordinates, 1.0, tol);
      ASSERT_GE(off.size(), 90u);
      ASSERT_EQ(on.size(), off.size());
      // On three workers, which share the elements out, to the bit.
      const int savedWorkers = NThreads;
      NThreads = 3;
      const auto workers = Run(std::string(c.Name) + "-on3-" + method, c.Text, method, true, c.Coordinates, 1.0, tol);
      NThreads = savedWorkers;
      EXPECT_EQ(workers, on);
      double scale = 0;
      for (const auto& f : off)
        for (int k = 1; k <= c.Coordinates; ++k) scale = std::max(scale, std::fabs(f[size_t(k)]));
      for (size_t i = 0; i < off.size(); ++i) {
        const double t = off[i][0];
        ASSERT_NEAR(t, 0.01 * double(i), 0.005);
        ASSERT_EQ(on[i][0], t);
        const std::vector<double> x = c.Positions ? c.Positions(t) : std::vector<double>();
        for (int k = 1; k <= c.Coordinates; ++k) {
          EXPECT_NEAR(on[i][size_t(k)], off[i][size_t(k)], 1e-9 * scale) << "coordinate " << k << " at " << t;
          if (!x.empty()) EXPECT_NEAR(on[i][size_t(k)], x[size_t(k - 1)], 1e-5) << "coordinate " << k << " at " << t;
        }
      }
    }
}

// The timing record under the switch: each force pass of the element-wise
// model writes its forces and adding-forces entries and those of each of
// its workers, and nothing of the element-wise step (its own step never
// runs). A mark set before the pass shows what the pass wrote.
TEST_F(ParallelForcesRun, EachParallelForcePassWritesItsTimingEntries) {
  constexpr double Mark = -1;
  const int savedWorkers = NThreads;
  for (int workers : {1, 3}) {
    SCOPED_TRACE(workers);
    NThreads = workers;
    // An element-wise run before this one (another test) leaves its step
    // count behind: this run's own steps must add none to a clean record.
    RunTiming = TParallelRunTiming();
    int checked = 0;
    size_t seen = 0;
    const auto forces = TreePassHooks.ParallelForces;
    TreePassHooks.ParallelForces = [&] {
      TParallelRunTiming& R = RunTiming;
      const TParallelRunTiming before = R;
      R.Forces = R.AddForces = R.Kinematics = R.Step = Mark;
      for (auto& w : R.Workers) w.Forces = w.AddForces = w.Kinematics = Mark;
      forces();
      const TPZQObject* m = MainObject->ParallelModel();
      ASSERT_NE(m, nullptr);
      const size_t n = m->UseThreads() ? m->Threads.size() : 0;
      seen = std::max(seen, n);
      EXPECT_GE(R.Forces, 0);
      EXPECT_GE(R.AddForces, 0);
      EXPECT_EQ(R.Kinematics, Mark);
      EXPECT_EQ(R.Step, Mark);
      EXPECT_EQ(R.Steps, before.Steps);
      for (size_t k = 0; k < size_t(RunTimingWorkers); ++k) {
        EXPECT_EQ(R.Workers[k].Kinematics, Mark);
        for (double v : {R.Workers[k].Forces, R.Workers[k].AddForces})
          if (k < n)
            EXPECT_GE(v, 0) << "worker " << k;
          else
            EXPECT_EQ(v, Mark) << "worker " << k;
      }
      ++checked;
    };
    Run("timing-" + std::to_string(workers), fixtures::SpringBlockText("50"), "park", true, 1, 0.3, 1e-6);
    TreePassHooks.ParallelForces = forces;
    EXPECT_GT(checked, 10);
    // The run's workers: one runs its stages on the calling thread.
    EXPECT_EQ(seen, size_t(workers));
    EXPECT_EQ(RunTiming.Steps, 0);
  }
  NThreads = savedWorkers;
}

// With the costs of an earlier run of the open model, three workers take
// the model's forces by their costs: every force and joint force is
// computed still, and the run is the run dealt in turn, to the bit.
TEST_F(ParallelForcesRun, TheBalancedDealingKeepsTheJointForces) {
  const fs::path dir = ModelDir("balanced", SprungPendulum, false);
  std::string error;
  ASSERT_TRUE(BatchRunHooks.OpenModel(dir.string(), error)) << error << Shown();
  const bool savedThreads = PUseThreads, savedCosts = ComputeCPUExpenses, savedOptimise = UseThreadOptimization;
  const int savedWorkers = NThreads;
  struct TRun {
    std::vector<std::vector<double>> Frames;
    bool Balanced = false;
  };
  auto run = [](bool Measure, bool Balance) {
    TRun r;
    ParallelForces = true;
    NThreads = 3;
    ComputeCPUExpenses = Measure;
    UseThreadOptimization = Balance;
    MainObject->PPOpimizationSections.assign(8, true);
    IntegrationMethod = 5;
    ErrorTolerance = 1e-9;
    Tout = 0.5;
    OutputStep = 0.01;
    SaveXVA = false;
    const auto stepEnd = RunModelPasses.StepEnd;
    RunModelPasses.StepEnd = [&] {
      stepEnd();
      const TSimSubsystem* ss = GetSimSubsystem(1);
      r.Frames.push_back({MainObject->GetMOTime(), ss->xss[1][1], ss->xss[1][2]});
      if (TPZQObject* m = MainObject->ParallelModel()) r.Balanced = r.Balanced || m->OptimalThreading;
    };
    const TRunOutcome out = RunSimulation(0);
    RunModelPasses.StepEnd = stepEnd;
    EXPECT_EQ(out.ErrorCode, 0);
    return r;
  };
  const TRun measured = run(true, false);
  const TRun balanced = run(false, true);
  BatchRunHooks.FreeModel();
  PUseThreads = savedThreads;
  ComputeCPUExpenses = savedCosts;
  UseThreadOptimization = savedOptimise;
  NThreads = savedWorkers;
  EXPECT_FALSE(measured.Balanced);
  EXPECT_TRUE(balanced.Balanced);
  ASSERT_GT(measured.Frames.size(), 50u);
  EXPECT_EQ(balanced.Frames, measured.Frames);
}

// A free body of mass 2 pushed along x by an applied force fx = fext, the
// value that an external library gives from the body's state: a spring of
// 200 and a damper of 4, so that x'' + 2 x' + 100 x = 0 from x = 0.1.
const char* const LibraryDrivenBody = R"(with main; version=90 ;
  type=mbs;  autogravity=false;  symbolic = false; size=1; scene=0; 
  objectidentifier=ZQObject;
with const;
  cnst=(fext# 0);
with body1; name="Ball"; ppjoint=0; 
  m=2; ixx=0.1; ixy=; ixz=; iyy=0.2; iyz=; izz=0.3; rcx=; rcy=; rcz=; 
with joint1; name="Free"; type=6dof; bd1="Base0"; bd2="Ball"; 
  with jnt6dof; 
  position=0;
  x0=0.1; 
  y0=0; 
  z0=0; 
with afrc1; name="Library"; bd1="Base0"; bd2="Ball"; bdref="Base0"; 
    ro1x=; ro1y=; ro1z=; ro2x=; ro2y=; ro2z=; 
  afrctype=expression;
  fx=fext; fy=; fz=; tx=; ty=; tz=; 
with end;
)";

// Both Park steps run the external libraries in every force evaluation,
// with the state the forces are computed at: the body follows the damped
// oscillation under both, and the element-wise step runs them as often as
// it evaluates its forces.
TEST_F(ParallelForcesRun, BothParkStepsRunTheExternalLibrariesBeforeTheForces) {
  int calls = 0;
  TreePassHooks.ExternalLibraries = [&calls] {
    ++calls;
    TSimSubsystem* ss = GetSimSubsystem(1);
    TSimCustomBody* ball = ss && ss->ArrayOfBody.Count() > 1 ? ss->ArrayOfBody.Get(1) : nullptr;
    model::TIdentifier* fext = InputObject ? InputObject->IdentifierList->FindByName("fext") : nullptr;
    ASSERT_TRUE(ball && fext);
    fext->SetValueRapid(-200 * ball->GetRi0Body()[1] - 4 * ball->GetVi0Body()[1]);
  };
  // Under the element-wise step: the calls less the step's evaluations at
  // every step end; the same number each time when every evaluation has
  // its call.
  std::vector<long long> surplus;
  const auto stepEnd = RunModelPasses.StepEnd;
  RunModelPasses.StepEnd = [&] {
    stepEnd();
    if (SolverMode == ElementParallelSolverMode && MainObject->GetMOTime() > 0)
      surplus.push_back(calls - GetTreeInfo(1)->NumberFunctionEvaluation);
  };
  const double wd = std::sqrt(99.0);
  for (const char* method : {"pp", "park"}) {
    SCOPED_TRACE(method);
    calls = 0;
    const auto frames = Run(std::string("library-") + method, LibraryDrivenBody, method, false, 3, 1.0, 1e-10);
    EXPECT_GT(calls, 100);
    ASSERT_GE(frames.size(), 90u);
    for (const auto& f : frames) {
      const double t = f[0];
      const double x = 0.1 * std::exp(-t) * (std::cos(wd * t) + std::sin(wd * t) / wd);
      EXPECT_NEAR(f[1], x, 1e-5 * 0.1) << "at " << t;
    }
  }
  ASSERT_GT(surplus.size(), 50u);
  EXPECT_EQ(std::count(surplus.begin(), surplus.end(), surplus.front()), long(surplus.size()));
}

}  // namespace
