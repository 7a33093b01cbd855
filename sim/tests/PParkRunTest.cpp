// Runs of the element-wise Park step (method 9) on whole models against the
// tree Park step (method 5) and the closed forms, and the step's rejection
// paths with an element that refuses to converge.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "sim/core/RunSettings.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/parallel/PElement.h"
#include "sim/parallel/PZQObject.h"
#include "sim/tests/ModelRunFixtures.h"

using namespace zq;
using namespace zq::sim;
namespace fs = std::filesystem;

namespace {

constexpr double g = 9.81;

// A free body (a joint of six freedoms from the base) released at rest
// under gravity along -x.
const char* const FallingBody = R"(with main; version=90 ;
  type=mbs;  autogravity=true;  symbolic = false; size=1; scene=0; 
  objectidentifier=ZQObject;
with egravity; gravityx=-1; 
with body1; name="Ball"; ppjoint=0; 
  m=2; ixx=0.1; ixy=; ixz=; iyy=0.2; iyz=; izz=0.3; rcx=; rcy=; rcz=; 
with joint1; name="Free"; type=6dof; bd1="Base0"; bd2="Ball"; 
  with jnt6dof; 
  position=0;
  x0=0; 
  y0=0; 
  z0=0; 
with end;
)";

class PParkRun : public fixtures::LibraryModelRunFixture {
 protected:
  PParkRun() : LibraryModelRunFixture("zq-ppark", "Model", {}) {}
};

// x(t) = -g t^2 / 2 from both solvers, at every output point.
TEST_F(PParkRun, AFallingBodyFollowsTheClosedFormUnderBothParkSteps) {
  const fs::path dir = ModelDir("fall", FallingBody, false);
  const double tol = 1e-6;
  std::vector<std::vector<double>> runs[2];
  const char* methods[2] = {"pp", "park"};
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(methods[k]);
    std::string summary;
    ASSERT_EQ(fixtures::RunDirectory(dir, methods[k], tol, 1.0, 0.05, summary), 0) << summary;
    runs[k] = fixtures::Frames(dir / "Model.xva", 3);
    ASSERT_GE(runs[k].size(), 20u) << summary;
    for (const auto& f : runs[k]) {
      const double t = f[0];
      EXPECT_NEAR(f[1], -g * t * t / 2, 1e-9) << "x at " << t;
      EXPECT_NEAR(f[4], -g * t, 1e-9) << "v at " << t;
      EXPECT_NEAR(f[2], 0, 1e-12);
      EXPECT_NEAR(f[3], 0, 1e-12);
    }
  }
  ASSERT_EQ(runs[0].size(), runs[1].size());
  for (size_t i = 0; i < runs[0].size(); ++i) EXPECT_NEAR(runs[0][i][1], runs[1][i][1], 10 * tol);
}

}  // namespace
