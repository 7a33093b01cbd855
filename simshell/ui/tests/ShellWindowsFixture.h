#pragma once
// A crank-slider model with one box picture on each of its three bodies,
// opened into the simulation model for the windows of the shell.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "graphics/GraphicObject.h"
#include "model/object/ZQMBSObject.h"
#include "sim/core/MainObject.h"
#include "sim/integration/driver/BatchRun.h"
#include "sim/integration/driver/ModelRun.h"
#include "simshell/ui/TrajectoryWindow.h"

namespace zq::simshell::testing {

// The model's text with the picture added: a 0.1 box before the bodies, and
// every body drawn with it.
inline std::string CrankSliderWithPictures() {
  std::ifstream in(std::filesystem::path(ZQ_SOURCE_DIR) / "data" / "samples" / "CrankSliderModel" / "input.dat");
  std::stringstream text;
  text << in.rdbuf();
  std::string s = text.str();
  const std::string picture =
      "with go;\n  name=\"Box\";\n  p1x=; p1y=; p1z=; p2x=; p2y=; p2z=; angle1=0; angle2=0; angle3=0; \n"
      "  with ge; type=BAR;\n  VisibleSide=vsFront;  material=255,0,0,0,10,1;\n"
      "  p1x=; p1y=; p1z=; p2x=; p2y=; p2z=; angle1=0; angle2=0; angle3=0; \n  width=1;\n"
      "  Density=7800; SurfaceWidth=5; WireSection=5;\n  discret=0;  box=0.1,0.1,0.1;\n";
  s.insert(s.find("$ ---------------- Bodies"), picture);
  const std::string key = "ppjoint=0;", picked = "igrobj=1; ";
  for (size_t at = s.find(key); at != std::string::npos; at = s.find(key, at + picked.size() + key.size())) s.insert(at, picked);
  return s;
}

// A trajectory window whose minimised state the test sets.
class TTestTrajectoryWindow : public TIntTrajectoryWindow {
 public:
  TTestTrajectoryWindow() : TIntTrajectoryWindow(nullptr) {}
  bool Mini = false;
  bool Minimised() const override { return Mini; }
};

class ShellModel : public ::testing::Test {
 protected:
  void SetUp() override {
    graphics::InstallModelGraphicObjects();
    sim::InstallModelRunPasses();
    Dir = std::filesystem::temp_directory_path() / ("zq-shell-" + std::to_string(::getpid())) / "CrankSlider";
    std::filesystem::create_directories(Dir);
    std::ofstream(Dir / "input.dat") << CrankSliderWithPictures();
    std::string error;
    ASSERT_TRUE(sim::BatchRunHooks.OpenModel(Dir.string(), error)) << error;
    Model = dynamic_cast<model::TZQMBSObject*>(sim::SimulationModelObject);
    ASSERT_NE(Model, nullptr);
  }
  void TearDown() override {
    if (sim::BatchRunHooks.FreeModel) sim::BatchRunHooks.FreeModel();
  }
  std::filesystem::path Dir;
  model::TZQMBSObject* Model = nullptr;
};

}  // namespace zq::simshell::testing
