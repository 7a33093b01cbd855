// The run control's lists of a model go with it: after the model is freed,
// the state kept before a run (snapshot 1) is not put into the next model
// opened, though it has as many coordinates, and the trees' run records are
// gone. The passes are the program's own (InstallModelRunPasses).

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "sim/core/MainObject.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/integration/driver/BatchRun.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "sim/integration/driver/ModelRun.h"
#include "sim/tests/ModelRunFixtures.h"

using namespace zq;
using namespace zq::sim;
namespace fs = std::filesystem;

namespace {

class RunControlLists : public fixtures::ModelRunFixture {
 protected:
  void SetUp() override {
    ModelRunFixture::SetUp();
    Dir = fs::temp_directory_path() / ("zq-run-lists-" + std::to_string(::getpid()));
    fs::remove_all(Dir);
    fs::create_directories(Dir);
    fs::copy(fs::path(ZQ_SOURCE_DIR) / "data" / "samples" / "PendulumModel", Dir / "PendulumModel");
  }
  void TearDown() override {
    ModelRunFixture::TearDown();
    std::error_code ec;
    fs::remove_all(Dir, ec);
  }
  fs::path Dir;
};

}  // namespace

TEST_F(RunControlLists, FreeingAModelForgetsItsSnapshotsAndTreeRecords) {
  InstallModelRunPasses();
  std::string error;
  ASSERT_TRUE(BatchRunHooks.OpenModel((Dir / "PendulumModel").string(), error)) << error;
  TSimSubsystem* ss = GetSimSubsystem(1);
  ASSERT_NE(ss, nullptr);
  // The pendulum starts 120 degrees out.
  ASSERT_NEAR(ss->xss[1][1], 2 * M_PI / 3, 1e-12);
  StoreStateSnapshot(1);
  TreeRun(1).itNFE = 7;
  BatchRunHooks.FreeModel();
  EXPECT_TRUE(TreeRunInfo.empty());

  ASSERT_TRUE(BatchRunHooks.OpenModel((Dir / "PendulumModel").string(), error)) << error;
  ss = GetSimSubsystem(1);
  ASSERT_NE(ss, nullptr);
  ss->xss[1][1] = 0.5;
  RestoreStateSnapshot(1, false);
  EXPECT_EQ(ss->xss[1][1], 0.5);
  BatchRunHooks.FreeModel();
}
