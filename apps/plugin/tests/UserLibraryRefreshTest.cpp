// A user equations library that refreshes a graphic object through the
// callback table has the model recomputed and redrawn, after the library's
// own start-up: the pendulum with pictures on the library of extlib's
// tests, whose answer to the inspector's message turns the link to 0.5 rad
// in the coordinates and refreshes graphic object 1.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "apps/plugin/Units.h"
#include "apps/plugin/tests/LibraryRegistry.h"
#include "base/Startup.h"
#include "platform/Registry.h"
#include "platform/rtl/Files.h"
#include "sim/core/MainObject.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/SimBody.h"
#include "sim/integration/driver/BatchRun.h"
#include "simshell/ShellRedraw.h"

using namespace zq;
namespace fs = std::filesystem;

namespace {

class UserLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    apps::testing::PrepareLibraryRegistry();
    apps::StartupUnits();
    Root = fs::temp_directory_path() / ("zq-refreshgo-" + std::to_string(::getpid()));
    fs::remove_all(Root);
  }
  void TearDown() override {
    simshell::AnimationWindowsRepaintHook = SavedRepaint;
    if (sim::BatchRunHooks.FreeModel && sim::SimulationModelObject) sim::BatchRunHooks.FreeModel();
    apps::ShutdownUnits();
    std::error_code ec;
    fs::remove_all(Root, ec);
  }
  fs::path Root;
  std::function<void(void*)> SavedRepaint = simshell::AnimationWindowsRepaintHook;
};

// The pendulum with pictures, its equations from the library beside it.
fs::path LibraryModel(const fs::path& Root) {
  std::ifstream in(fs::path(ZQ_SOURCE_DIR) / "data" / "samples" / "PendulumPictureModel" / "input.dat");
  std::stringstream s;
  s << in.rdbuf();
  std::string text = s.str();
  const std::string from = "symbolic = false;";
  text.replace(text.find(from), from.size(), "symbolic = true;");
  const fs::path dir = Root / "PendulumPictureModel";
  fs::create_directories(dir);
  std::ofstream(dir / "input.dat") << text;
  fs::copy_file(ZQ_REFRESH_LIBRARY, dir / "ZqTask64.so");
  return dir;
}

}  // namespace

TEST_F(UserLibrary, ALibrarysRefreshOfAPictureRecomputesAndRedrawsTheModel) {
  const fs::path dir = LibraryModel(Root);
  std::string error;
  ASSERT_TRUE(sim::BatchRunHooks.OpenModel && sim::BatchRunHooks.OpenModel(dir.string(), error)) << error;
  sim::TSimSubsystem* ss = sim::GetSimSubsystem(1);
  ASSERT_NE(ss, nullptr);
  // Opened at 120 degrees.
  ASSERT_NEAR(ss->xss[1][1], 2 * M_PI / 3, 1e-12);
  int repaints = 0;
  simshell::AnimationWindowsRepaintHook = [&](void*) { ++repaints; };

  // The link as the model shows it before: its orientation at 120 degrees.
  const sim::TSimCustomBody* link = ss->ArrayOfBody.GetItem(1);
  ASSERT_NE(link, nullptr);
  ASSERT_NEAR(link->GetAi0Body()[1][1], std::cos(2 * M_PI / 3), 1e-12);

  // The inspector's message, as the shell sends it.
  simshell::SendUserCalcMessage(80);

  EXPECT_EQ(ss->xss[1][1], 0.5);
  // The link's orientation is that of the new angle: global components into
  // the link's, Ry(0.5) transposed.
  const numerics::TMatrix3 A = link->GetAi0Body();
  const double c = std::cos(0.5), s = std::sin(0.5);
  EXPECT_NEAR(A[1][1], c, 1e-12);
  EXPECT_NEAR(A[1][3], -s, 1e-12);
  EXPECT_NEAR(A[3][1], s, 1e-12);
  EXPECT_NEAR(A[3][3], c, 1e-12);
  // And the animation windows were drawn anew.
  EXPECT_GE(repaints, 1);
}
