// A joint driven by a formula of time moves in a run: a cart driven along x
// by x = t^3/6 carries a block on a slide along x, without gravity or
// forces; in the cart's frame the block's coordinate accelerates at -t (the
// cart's acceleration, taken away), so x = -t^3/6 from rest.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sim/core/MainObject.h"
#include "sim/forcelaws/SubsLibraryCalls.h"
#include "sim/integration/driver/BatchRun.h"
#include "sim/integration/driver/ModelRun.h"
#include "sim/tests/ModelRunFixtures.h"
#include "sim/tests/RunModelTexts.h"

using namespace zq;
using namespace zq::sim;
namespace fs = std::filesystem;

namespace {

class DrivenJointRun : public fixtures::ModelRunFixture {
 protected:
  void SetUp() override {
    ModelRunFixture::SetUp();
    Dir = fs::temp_directory_path() / ("zq-driven-" + std::to_string(::getpid()));
  }
  void TearDown() override {
    ModelRunFixture::TearDown();
    std::error_code ec;
    fs::remove_all(Dir, ec);
  }
  fs::path Dir;
};


TEST_F(DrivenJointRun, ACartDrivenByAFormulaOfTimeMovesInTheRun) {
  InstallModelRunPasses();
  const fs::path d = Dir / "Cart";
  fs::create_directories(d);
  std::ofstream(d / "input.dat", std::ios::binary) << fixtures::DrivenCartText;
  // Runge-Kutta and ABM integrate the cubic exactly. BDF's velocities are
  // quadratic in t, so from order 2 on they come out exact, but its
  // coordinates carry the formula's truncation error of the cubic (third
  // derivative -1), 2/9 h^3 per step at order 2: its error test looks at
  // the coordinates as well and keeps them within the tolerance (tested on
  // the velocities alone, the step grew to the output step and the block
  // ended h^2 t / 3 off at any tolerance, half a per cent of its travel).
  struct TCase {
    const char* Method;
    double Tolerance, Step;
    double PositionBound;  // allowed position error beyond 1e-9
  };
  const double OutputStep = 0.05;
  for (const TCase& c : {TCase{"rk", 1e-6, 1e-3, 0}, TCase{"abm", 1e-10, 0, 0},
                         TCase{"bdf", 1e-10, 0, 1e-10},
                         TCase{"bdf", 1e-7, 0, 1e-7}, TCase{"bdf", 1e-6, 0, 1e-6}}) {
    SCOPED_TRACE(c.Method);
    SCOPED_TRACE(c.Tolerance);
    std::string summary;
    ASSERT_EQ(fixtures::RunDirectory(d, c.Method, c.Tolerance, 1.0, OutputStep, summary, c.Step), 0)
        << summary << Shown();
    const auto frames = fixtures::Frames(d / "Cart.xva", 1);
    ASSERT_GE(frames.size(), 20u) << summary;
    EXPECT_GE(frames.back()[0], 1.0 - 1e-9);
    for (const auto& f : frames) {
      const double t = f[0];
      SCOPED_TRACE(t);
      EXPECT_NEAR(f[3], -t, 1e-9);
      EXPECT_NEAR(f[2], -t * t / 2, 1e-9);
      EXPECT_NEAR(f[1], -t * t * t / 6, 1e-9 + c.PositionBound);
    }
  }
}

}  // namespace
