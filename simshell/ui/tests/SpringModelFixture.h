#pragma once
// The crank-slider with a spring opened into the simulation model with the
// settings of a short run, for the inspector's pages; the inspector made on
// demand.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "graphics/GraphicObject.h"
#include "model/object/ZQMBSObject.h"
#include "sim/core/MainObject.h"
#include "sim/core/RunSettings.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/integration/driver/BatchRun.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "sim/integration/driver/ModelRun.h"
#include "simshell/IdentChanges.h"
#include "simshell/RunStart.h"
#include "simshell/ui/IntegrationForm.h"
#include "simshell/ui/SimulationDataModule.h"

namespace zq::simshell::testing {

namespace fs = std::filesystem;

inline std::string SampleText(const char* Sample) {
  std::ifstream in(fs::path(ZQ_SOURCE_DIR) / "data" / "samples" / Sample / "input.dat");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A model's text with an external sub-model "Copy" (identifier "copy",
// folder "Copy" beside the model's) appended as its first subsystem.
inline std::string WithExternalCopy(std::string Outer) {
  Outer.erase(Outer.rfind("with end;"));
  return Outer +
         "  with subs1; name=\"Copy\"; type=mbsexternal; \n"
         "    ro1x=; ro1y=; ro1z=; ro2x=; ro2y=; ro2z=; \n"
         "    ident=copy; \n"
         "    parent=Copy; \n"
         "with end;\n";
}

// The spring model's text without its spring.
inline std::string WithoutSpring(std::string s) {
  const size_t from = s.find("with bfrc;"), to = s.find("with end;");
  return s.erase(from, to - from);
}

class CrankSliderSpring : public ::testing::Test {
 protected:
  void Open(const std::string& Text, const char* Name = "CrankSliderSpringModel") {
    graphics::InstallModelGraphicObjects();
    sim::InstallModelRunPasses();
    Dir = fs::temp_directory_path() / ("zq-inspector-pages-" + std::to_string(::getpid())) / Name;
    fs::create_directories(Dir);
    std::ofstream(Dir / "input.dat") << Text;
    std::string error;
    ASSERT_TRUE(sim::BatchRunHooks.OpenModel(Dir.string(), error)) << error;
    sim::ModelFolder = Dir.string();
    sim::MainObject->ModelPath = Dir.string();
    sim::IntegrationMethod = 5;
    sim::ErrorTolerance = 1e-6;
    sim::OutputStep = 0.01;
    sim::Tout = 0.2;
    sim::UseJacobians = false;
    sim::SaveXVA = false;
    sim::UseAutoVars = false;
    InformDisabledForces = false;
    Model = dynamic_cast<model::TZQMBSObject*>(sim::SimulationModelObject);
  }
  void SetUp() override {
    OldFolder = sim::ModelFolder;
    // A module of the test's own when there is none, freed after the test.
    if (!dmSimulation) Module.reset(new TdmSimulation(nullptr));
    Open(SampleText("CrankSliderSpringModel"));
  }
  void Close() {
    delete Form;
    Form = nullptr;
    if (sim::BatchRunHooks.FreeModel) sim::BatchRunHooks.FreeModel();
  }
  void TearDown() override {
    TIntegrationForm::PostCommand = nullptr;
    IdentChangeServices().ChooseItems = Choose;
    Close();
    Module.reset();
    fs::remove_all(Dir.parent_path());
    sim::ModelFolder = OldFolder;
    InformDisabledForces = true;
  }
  std::string OldFolder;
  TIntegrationForm& Inspector() {
    if (!Form) Form = new TIntegrationForm(nullptr);
    return *Form;
  }
  // The coordinates and velocities after a run of 0.2 s.
  // The coordinates and velocities at the last output point of a run of
  // 0.2 s (the run puts the initial state back at its end).
  std::vector<double> RunState() {
    std::vector<double> state;
    const auto saved = sim::IntegrationFunctions;
    sim::IntegrationFunctions.SetCurrSimParams = [&] {
      state.clear();
      sim::TSimSubsystem* ss = sim::GetSimSubsystem(1);
      for (int r = 1; r <= 2; ++r)
        for (int k = 1; k <= ss->SizeCount(); ++k) state.push_back(ss->xss[r][k]);
    };
    EXPECT_EQ(sim::IntegrateModel(0), 0);
    sim::IntegrationFunctions = saved;
    EXPECT_FALSE(state.empty());
    return state;
  }
  fs::path Dir;
  model::TZQMBSObject* Model = nullptr;
  TIntegrationForm* Form = nullptr;
  std::unique_ptr<TdmSimulation> Module;
  decltype(IdentChangeServices().ChooseItems) Choose = IdentChangeServices().ChooseItems;
};

}  // namespace zq::simshell::testing
