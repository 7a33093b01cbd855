// A body edited in the body form and run: the shipped pendulum's mass and
// centre of mass typed into the rigid-body page, the model saved and run by
// zqrun in batch mode; the period of the swing against the closed form of
// the physical pendulum for the new values.

#include <sys/wait.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <numbers>

#include "forms/bodies/BodyForm.h"
#include "forms/bodies/RigidBodyForm.h"
#include "forms/tests/JointFormsTestSupport.h"
#include "model/bodies/RigidBodyData.h"

namespace zq::testing {
namespace {

namespace fs = std::filesystem;

// The output and exit code of a shell command.
int RunCommand(const std::string& Command, std::string& Output) {
  FILE* p = ::popen((Command + " 2>&1").c_str(), "r");
  if (!p) return -1;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) Output.append(buffer, n);
  const int status = ::pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Time, angle, rate and acceleration of each frame of a double result file
// of one coordinate.
std::vector<std::array<double, 4>> Frames(const fs::path& File) {
  std::vector<std::array<double, 4>> frames;
  std::ifstream in(File, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() <= 8 || bytes.compare(0, 4, "xvad") != 0) return frames;
  const size_t count = (bytes.size() - 8) / (4 * sizeof(double));
  frames.resize(count);
  std::memcpy(frames.data(), bytes.data() + 8, count * 4 * sizeof(double));
  return frames;
}

class BodyFormRunTest : public JointFormsTest {};

// m = 3 and the centre 0.8 below the pivot in place of 2 and 0.5; the
// inertia about the centre (0.2 about the axis y) stays. Released at 120°
// under g = 9.81: T = 4 sqrt(I_O / (m g d)) K(sin(θ0 / 2)) with
// I_O = 0.2 + m d². Park at 1e-10 keeps the phase error over ten swings
// below 1e-6 of the period.
TEST_F(BodyFormRunTest, ThePendulumEditedInTheFormSwingsWithItsNewPeriod) {
  const fs::path dir = fs::path(Home.Dir) / "PendulumModel";
  fs::create_directories(dir);
  WriteFile((dir / "input.dat").string(), ShippedSampleText("PendulumModel"));
  model::TZQMBSObject pendulum;
  pendulum.SetName("PendulumModel");
  ASSERT_TRUE(pendulum.ReadFromFile(dir.string())) << (Messages.Requests.empty() ? "" : Messages.Requests[0].Text);
  ASSERT_EQ(pendulum.BodyList.Count(), 1);
  model::TBody* link = pendulum.BodyList[0];
  {
    TRecordingEditor editor(&pendulum);
    auto* form = new forms::TBodyForm(&editor);
    form->ReplaceData(&pendulum.BodyList);
    form->SetActiveData(0);
    forms::TRigidBodyForm* rb = form->BodyDataForm();
    ASSERT_NE(rb, nullptr);
    Type(rb, rb->edMass, "3");
    Type(rb, rb->edZC, "-0.8");
    EXPECT_EQ(editor.Steps.size(), 2u);
  }
  EXPECT_NEAR(link->BodyData()->nMass, 3, 1e-15);
  EXPECT_NEAR(link->BodyData()->rCenter[3], -0.8, 1e-15);
  WriteFile((dir / "input.dat").string(), pendulum.SaveToString());

  const double m = 3, d = 0.8, Jc = 0.2, g = 9.81, theta0 = 120 * std::numbers::pi / 180;
  const double IO = Jc + m * d * d;
  const double period = 4 * std::sqrt(IO / (m * g * d)) * std::comp_ellint_1(std::sin(theta0 / 2));
  const fs::path build = fs::path(ZQ_LIBRARY_DIR).parent_path().parent_path();
  const std::string command = "sh '" + std::string(ZQ_SOURCE_DIR) + "/apps/zqhost/run_isolated.sh' '" +
                              (build / "bin" / "zqrun").string() + "' /b --method=park --tol=1e-10 --step=0.001" +
                              " --end=" + std::to_string(10.6 * period) + " --double '" + dir.string() + "'";
  std::string output;
  ASSERT_EQ(RunCommand(command, output), 0) << output;
  const auto frames = Frames(dir / "PendulumModel.xva");
  ASSERT_GT(frames.size(), 1000u) << output;
  // Turning points on the far side (the rate from - to +), one per period,
  // between frames by linear interpolation of the rate.
  std::vector<double> turns;
  for (size_t k = 1; k < frames.size(); ++k) {
    const double v0 = frames[k - 1][2], v1 = frames[k][2];
    if (v0 < 0 && v1 >= 0) turns.push_back(frames[k - 1][0] + (frames[k][0] - frames[k - 1][0]) * -v0 / (v1 - v0));
  }
  ASSERT_GE(turns.size(), 10u) << output;
  const double measured = (turns[9] - turns[0]) / 9;
  EXPECT_NEAR(measured / period - 1, 0, 1e-6) << "measured " << measured << ", expected " << period;
  // The period of the sample as shipped differs by far more.
  const double shipped = 4 * std::sqrt((0.2 + 2 * 0.25) / (2 * g * 0.5)) * std::comp_ellint_1(std::sin(theta0 / 2));
  EXPECT_GT(std::fabs(measured - shipped), 1e-3 * period);
}

}  // namespace
}  // namespace zq::testing
