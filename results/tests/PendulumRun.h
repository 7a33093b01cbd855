#pragma once
// Runs of the pendulum of PendulumText.h with a call at every output point.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "sim/core/MainObject.h"
#include "sim/integration/driver/BatchRun.h"
#include "sim/tests/ModelRunFixtures.h"

namespace zq::results::testing {

class PendulumRunFixture : public sim::fixtures::LibraryModelRunFixture {
 protected:
  explicit PendulumRunFixture(std::string Prefix) : LibraryModelRunFixture(std::move(Prefix), "Swing", {}) {}
  // Runs the model of Dir for 1 s with Frame called at every output point
  // once the forces are computed; the recorded angle, rate and
  // acceleration of every output point.
  std::vector<std::vector<double>> RunRecording(const std::filesystem::path& Dir, const std::function<void()>& Frame) {
    auto save = sim::BatchRunHooks.SaveObjectXVA;
    sim::BatchRunHooks.SaveObjectXVA = [&](sim::TXvaFile& File) {
      if (save) save(File);
      sim::MainObject->ComputeAllForces();
      Frame();
    };
    std::string summary;
    EXPECT_EQ(sim::fixtures::RunDirectory(Dir, "rk", 1e-10, 1.0, 0.05, summary), 0) << summary;
    sim::BatchRunHooks.SaveObjectXVA = save;
    return sim::fixtures::Frames(Dir / "Swing.xva", 1);
  }
};

}  // namespace zq::results::testing
