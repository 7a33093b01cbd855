// A model read from a single model file (".zqd") keeps its fixation file
// beside that file. Every caller that reads fixations finds it there: the
// coordinate editor, the start of a run, the static equilibrium and the
// linear-analysis solver's equilibrium. A byte 1 over the dependent Euler
// parameter (marker 2) keeps the 2 in each of them.
//
// The model: a free box at height 1 (three translations and an Euler
// parameter set, q0 dependent) and a mass hanging from the base by a spring
// on a vertical slide. The file fixes every coordinate of the box and
// leaves the mass free.

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "linan/LASolver.h"
#include "linan/LASolverState.h"
#include "linan/StaticEquilibrium.h"
#include "linan/tests/CoordinateEditorSupport.h"
#include "results/ModelState.h"
#include "sim/core/RunSettings.h"
#include "sim/core/model/ModelFreeing.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/integration/driver/IntegrationDriver.h"

namespace zq::linan::testing {
namespace {


std::string BoxAndHangingMass() {
  return "with main; version=90 ;\n  type=mbs;  autogravity=true;  symbolic = false; size=1; scene=0;\n"
         "  objectidentifier=ZQObject;\nwith egravity; gravityz=-1; \n"
         "with body1; name=\"Box\"; ppjoint=0; \n"
         "  m=1; ixx=0.01; ixy=; ixz=; iyy=0.01; iyz=; izz=0.01; rcx=; rcy=; rcz=; \n"
         "with body2; name=\"Mass\"; ppjoint=0; \n"
         "  m=2; ixx=0.01; ixy=; ixz=; iyy=0.01; iyz=; izz=0.01; rcx=; rcy=; rcz=; \n"
         "with joint1; name=\"Free\"; type=fict; bd1=\"Base0\"; bd2=\"Box\"; \n"
         "  with fict; x0=0.25; y0=0; z0=1; \n"
         "with joint2; name=\"Slide\"; type=transl; bd1=\"Base0\"; bd2=\"Mass\"; \n"
         "  with jnt1dof;\n  e1z=1; e2z=1;\n  x0=-0.5;\n"
         "with bfrc; name=\"Spring\"; bd1=\"Base0\"; bd2=\"Mass\";\n"
         "    ro1x=; ro1y=; ro1z=; ro2x=; ro2y=; ro2z=;\n"
         "with scalarforce; name=\"Spring\"; type=linear;\n"
         "  f0=0; k=1000; l0=0.4; d=0; q=0; w=0; a=0;\n"
         "with end;\n";
}

class FixationCallers : public CoordinateModel {
 protected:
  void SetUp() override {
    CoordinateModel::SetUp();
    ResetLAOptions();
    // The runs read the fixation as the program's runs do.
    SavedRead = sim::RunModelPasses.ReadFixationFile;
    results::InstallModelStateInRuns();
    // Every file a caller reads, with the reader's answer.
    auto read = sim::RunModelPasses.ReadFixationFile;
    sim::RunModelPasses.ReadFixationFile = [this, read](const std::string& File) {
      const bool taken = read(File);
      Read.push_back(File + (taken ? " taken" : " refused"));
      MarkersRead.push_back(Markers());
      return taken;
    };
  }
  void TearDown() override {
    Solver.reset();
    FreeLinearMatrices();
    ResetLAOptions();
    CoordinateModel::TearDown();
    Input.reset();
    sim::RunModelPasses.ReadFixationFile = SavedRead;
  }
  // The model written as Root/Crane.zqd with its fixation file beside it,
  // read from that file and handed to the simulation.
  void OpenSingleFile() {
    if (sim::BatchRunHooks.FreeModel && sim::SimulationModelObject) sim::BatchRunHooks.FreeModel();
    Input.reset();
    fs::create_directories(Root);
    const fs::path file = Root / "Crane.zqd";
    std::ofstream(file) << BoxAndHangingMass();
    // Seven bytes of the box (its q0 among them), one of the mass.
    std::ofstream(Root / "Crane.fix", std::ios::binary) << std::string(7, '\1') + std::string(1, '\0');
    // As the editor opens a model file: the file's folder and stem are the
    // model's path and name.
    Input = std::make_unique<model::TZQMBSObject>();
    ASSERT_TRUE(Input->ReadFromFile(file.string()));
    Input->SetPath(Root.string());
    Input->SetName("Crane");
    Input->SetDataPath(file.string());
    std::string error;
    ASSERT_TRUE(sim::OpenModelForRun(file.string(), Input.get(), error)) << error;
    Model = Input.get();
    ASSERT_EQ(Model->FixationFileName(), (Root / "Crane.fix").string());
    ASSERT_EQ(sim::RunFixationFileName(), (Root / "Crane.fix").string());
    ASSERT_EQ(sim::GetSimSubsystem(1)->SizeCount(), 8);
  }
  // The markers as the file leaves them: the box's translations and free
  // parameters fixed, its dependent q0 (coordinate 4) still 2, the mass
  // free.
  static std::vector<int> FileMarkers() { return {1, 1, 1, 2, 1, 1, 1, 0}; }
  // The markers but the box's q0: the run, the equilibrium and the linear
  // analysis read the file before any parameter is marked dependent.
  static std::vector<int> WithoutQ0(std::vector<int> m) {
    if (m.size() > 3) m.erase(m.begin() + 3);
    return m;
  }

  std::unique_ptr<model::TZQMBSObject> Input;
  std::unique_ptr<TLASolver> Solver;
  std::function<bool(const std::string&)> SavedRead;
  std::vector<std::string> Read;
  std::vector<std::vector<int>> MarkersRead;  // the markers right after each read
  std::string Taken() const { return (Root / "Crane.fix").string() + " taken"; }
};

TEST_F(FixationCallers, TheCoordinateEditorFindsTheFileBesideTheModelFile) {
  OpenSingleFile();
  TCoordinateEditor e;
  e.SetZQProblem(Model);
  EXPECT_EQ(Markers(), FileMarkers());
  EXPECT_EQ(e.Marker(4), 2);
}

TEST_F(FixationCallers, ARunFindsTheFileBesideTheModelFile) {
  OpenSingleFile();
  struct TSaved {
    int Method = sim::IntegrationMethod;
    double Tolerance = sim::ErrorTolerance, End = sim::Tout, Step = sim::OutputStep;
    bool Save = sim::SaveXVA;
    ~TSaved() {
      sim::IntegrationMethod = Method;
      sim::ErrorTolerance = Tolerance;
      sim::Tout = End;
      sim::OutputStep = Step;
      sim::SaveXVA = Save;
    }
  } saved;
  sim::IntegrationMethod = 5;
  sim::ErrorTolerance = 1e-9;
  sim::Tout = 0.1;
  sim::OutputStep = 0.05;
  sim::SaveXVA = false;
  const sim::TRunOutcome out = sim::RunSimulation(0);
  EXPECT_EQ(out.ErrorCode, 0);
  // The start of the run reads the file (its initial constraint
  // calculation holds the fixed coordinates).
  ASSERT_FALSE(Read.empty());
  EXPECT_EQ(Read[0], Taken());
  EXPECT_EQ(WithoutQ0(MarkersRead[0]), WithoutQ0(FileMarkers()));
}

TEST_F(FixationCallers, TheStaticEquilibriumFindsTheFileBesideTheModelFile) {
  OpenSingleFile();
  sim::GetTreeInfo(1)->NIter = 0;
  SolveStaticEquilibrium(1, false, false, false, false, [](const std::string&) {}, false, true, nullptr);
  ASSERT_FALSE(Read.empty());
  EXPECT_EQ(Read[0], Taken());
  EXPECT_EQ(WithoutQ0(MarkersRead[0]), WithoutQ0(FileMarkers()));
}

TEST_F(FixationCallers, TheLinearAnalysisSolverFindsTheFileBesideTheModelFile) {
  OpenSingleFile();
  Solver = std::make_unique<TLASolver>(nullptr);
  Solver->ComputeEquilibrium(false);
  ASSERT_FALSE(Read.empty());
  EXPECT_EQ(Read[0], Taken());
  EXPECT_EQ(WithoutQ0(MarkersRead[0]), WithoutQ0(FileMarkers()));
}

}  // namespace
}  // namespace zq::linan::testing
