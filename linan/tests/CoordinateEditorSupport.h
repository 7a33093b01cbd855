#pragma once
// A model folder opened into the simulation model for the coordinate
// editor's tests, with the program's messages answered from a script and
// recorded.

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/LocalisedStrings.h"
#include "graphics/GraphicObject.h"
#include "linan/CoordinateEditor.h"
#include "model/object/ZQMBSObject.h"
#include "platform/Dialogs.h"
#include "sim/core/MainObject.h"
#include "sim/integration/driver/BatchRun.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/SimBody.h"
#include "sim/integration/driver/ModelRun.h"

namespace zq::linan::testing {

namespace fs = std::filesystem;

inline std::string SampleText(const std::string& Name) {
  std::ifstream in(fs::path(ZQ_SOURCE_DIR) / "data" / "samples" / Name / "input.dat");
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// One body on a free joint (three translations and an Euler-parameter set),
// a model of size Size.
inline std::string FreeBodyText(double Size) {
  return "with main; version=90 ;\n  type=mbs;  autogravity=true;  symbolic = false; size=" + std::to_string(Size) +
         "; scene=0;\n  objectidentifier=ZQObject;\nwith egravity; gravityz=-1; \n"
         "with body1; name=\"Box\"; ppjoint=0; \n"
         "  m=1; ixx=0.01; ixy=; ixz=; iyy=0.01; iyz=; izz=0.01; rcx=; rcy=; rcz=; \n"
         "with joint1; name=\"Free\"; type=fict; bd1=\"Base0\"; bd2=\"Box\"; \n"
         "  with fict; x0=0.25; y0=0; z0=1; \nwith end;\n";
}

class CoordinateModel : public ::testing::Test {
 protected:
  void SetUp() override {
    base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc");
    OldHandler = platform::SetMessageHandler([this](const platform::TMessageRequest& r) {
      Shown.push_back(r);
      int a = platform::mrOk;
      if (r.Buttons.Contains(platform::mbYes)) {
        a = platform::mrNo;
        if (!Answers.empty()) {
          a = Answers.front();
          Answers.pop_front();
        }
      }
      return platform::TMessageAnswer{a, false};
    });
    graphics::InstallModelGraphicObjects();
    sim::InstallModelRunPasses();
    Root = fs::temp_directory_path() / ("zq-coord-" + std::to_string(::getpid()));
    OldServices = CoordinateEditorServices();
    CoordinateEditorServices() = {};
  }
  void TearDown() override {
    if (sim::BatchRunHooks.FreeModel) sim::BatchRunHooks.FreeModel();
    CoordinateEditorServices() = OldServices;
    platform::SetMessageHandler(OldHandler);
    std::error_code ec;
    fs::remove_all(Root, ec);
  }
  // The model folder Name with Text as its input.dat, opened.
  bool Open(const std::string& Name, const std::string& Text) {
    if (sim::BatchRunHooks.FreeModel && sim::SimulationModelObject) sim::BatchRunHooks.FreeModel();
    Dir = Root / Name;
    fs::create_directories(Dir);
    std::ofstream(Dir / "input.dat") << Text;
    std::string error;
    if (!sim::BatchRunHooks.OpenModel(Dir.string(), error)) {
      ADD_FAILURE() << error;
      return false;
    }
    Model = dynamic_cast<model::TZQMBSObject*>(sim::SimulationModelObject);
    return Model != nullptr;
  }
  bool OpenSample(const std::string& Name) { return Open(Name, SampleText(Name)); }

  // Every coordinate and velocity of every subsystem, in order.
  static std::vector<double> State() {
    std::vector<double> s;
    for (int i = 1; i <= sim::SimSubsystemCount(); ++i) {
      sim::TSimSubsystem* ss = sim::GetSimSubsystem(i);
      for (int v = 1; v <= 2; ++v)
        for (int j = 1; j <= ss->VarCount(); ++j) s.push_back(ss->xss[v][j]);
    }
    return s;
  }
  // The position and orientation every body of every subsystem gives a
  // caller now, as one vector (nine entries of the orientation, then three
  // of the position, body by body).
  static std::vector<double> Frames() {
    std::vector<double> f;
    for (int i = 1; i <= sim::SimSubsystemCount(); ++i) {
      sim::TSimSubsystem* ss = sim::GetSimSubsystem(i);
      for (int k = 0; k < ss->ArrayOfBody.Count(); ++k)
        if (const sim::TSimCustomBody* b = ss->ArrayOfBody.Get(k)) {
          const numerics::TMatrix3 a = b->GetAi0Body();
          const numerics::TVector3 r = b->GetRi0Body();
          for (int p = 1; p <= 3; ++p)
            for (int q = 1; q <= 3; ++q) f.push_back(a._[p][q]);
          for (int p = 1; p <= 3; ++p) f.push_back(r[p]);
        }
    }
    return f;
  }
  static std::vector<int> Markers() {
    std::vector<int> m;
    for (int i = 1; i <= sim::SimSubsystemCount(); ++i) {
      sim::TSimSubsystem* ss = sim::GetSimSubsystem(i);
      for (int j = 1; j <= ss->SizeCount(); ++j) m.push_back(ss->IndxG[j]);
    }
    return m;
  }
  // How often a text was shown.
  int Count(const std::string& Text) const {
    int n = 0;
    for (const auto& r : Shown) n += r.Text == Text;
    return n;
  }

  std::deque<int> Answers;
  std::vector<platform::TMessageRequest> Shown;
  platform::TMessageHandler OldHandler;
  TCoordinateEditorServices OldServices;
  fs::path Root, Dir;
  model::TZQMBSObject* Model = nullptr;
};

}  // namespace zq::linan::testing
