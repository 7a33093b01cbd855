// The replay of the sample pendulum's run on the simulation's windows, its
// frames written as pictures: in every tenth frame the blue bob's pixel
// centroid lies within 1.5 pixels of the bob's centre projected with that
// frame's matrices. Needs a display with OpenGL (tools/test.sh runs the
// tests under xvfb-run); without one the test skips and says why.
#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <unistd.h>

#include "base/LocalisedStrings.h"
#include "base/ui/BaseWindows.h"
#include "graphics/GraphicObject.h"
#include "platform/ui/GLCanvas.h"
#include "sim/core/MainObject.h"
#include "sim/core/tree/SimBody.h"
#include "sim/core/model/XvaFile.h"
#include "sim/integration/driver/BatchRun.h"
#include "sim/integration/driver/ModelRun.h"
#include "simshell/XVAReplay.h"
#include "simshell/ui/IntAnimationWindow.h"
#include "simshell/ui/ReplayWindows.h"
#include "simshell/ui/tests/gl/Projection.h"
#include "views/ViewMath.h"

using namespace zq;
namespace fs = std::filesystem;

namespace {

using simshell::testing::Project;

std::string Shell(const std::string& Command) {
  std::string out;
  if (FILE* p = ::popen(Command.c_str(), "r")) {
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    ::pclose(p);
  }
  return out;
}

// The sample pendulum with pictures run to 0.6 s at 0.01 s in a folder of
// its own (Root), the windows' units installed.
void RunThePendulum(const char* Tag, fs::path& Root, sim::TBatchOptions& Run) {
  base::LoadLocalisedStringsFile((fs::path(ZQ_SOURCE_DIR) / "data" / "zq.rsc").string());
  graphics::InstallModelGraphicObjects();
  sim::InstallModelRunPasses();
  views::InitAnimationWindowsUnit();
  Root = fs::temp_directory_path() / ("zq-replay-" + std::string(Tag) + "-" + std::to_string(::getpid()));
  fs::remove_all(Root);
  fs::create_directories(Root);
  fs::copy(fs::path(ZQ_SOURCE_DIR) / "data" / "samples" / "PendulumPictureModel", Root / "PendulumPictureModel");
  Run.Batch = true;
  Run.EndTime = 0.6;
  Run.OutputStep = 0.01;
  Run.ModelDirs = {(Root / "PendulumPictureModel").string()};
  std::ostringstream out, err;
  ASSERT_EQ(sim::RunModelDirectories(Run, out, err), 0) << out.str() << err.str();
}

}  // namespace

// Recording a replay into a video: one frame per displayed record of the
// run (end 0.6 s at 0.01 s: 61 records), played at the records' pace; the
// process exits with the video written, and a video that cannot be written
// fails the replay with its reason, its clean-up done.
TEST(ReplayFrames, ARecordedReplayHoldsAFrameForEveryRecord) {
  std::string why;
  if (!ui::TGLCanvas::OpenGLAvailable(why)) GTEST_SKIP() << "OpenGL is not available: " << why;
  if (Shell("command -v ffprobe").empty()) GTEST_SKIP() << "ffprobe is not installed";
  fs::path root;
  sim::TBatchOptions run;
  ASSERT_NO_FATAL_FAILURE(RunThePendulum("video", root, run));

  struct TCase {
    const char* File;
    views::TAnimationType Type;
  };
  for (const TCase c : {TCase{"run.avi", views::atAVI}, TCase{"run.gif", views::atGIF}}) {
    SCOPED_TRACE(c.File);
    simshell::TReplayWindowOptions options;
    options.Width = 320;
    options.Height = 240;
    options.RecordingFile = (root / c.File).string();
    options.RecordingType = c.Type;
    std::string written;
    int frames = -1;
    options.OnRecordingWritten = [&](const std::string& File, int Frames) { written = File, frames = Frames; };
    std::string error;
    ASSERT_EQ(simshell::ReplayModelInWindows(run.ModelDirs[0], options, error), 0) << error;
    EXPECT_EQ(written, options.RecordingFile);
    EXPECT_EQ(frames, 61);
    const std::string probe =
        Shell("ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames,width,height "
              "-of csv=p=0 '" + options.RecordingFile + "'");
    EXPECT_EQ(probe, "320,240,61\n");
    if (c.Type == views::atAVI) {
      EXPECT_EQ(Shell("ffprobe -v error -select_streams v:0 -show_entries stream=r_frame_rate -of csv=p=0 '" +
                      options.RecordingFile + "'"),
                "100/1\n");
    }
  }

  // Into a folder that does not exist: the replay fails and says which file.
  simshell::TReplayWindowOptions options;
  options.Width = 160;
  options.Height = 120;
  options.RecordingFile = (root / "no" / "such" / "run.gif").string();
  options.RecordingType = views::atGIF;
  std::string error;
  EXPECT_EQ(simshell::ReplayModelInWindows(run.ModelDirs[0], options, error), 1);
  EXPECT_NE(error.find(options.RecordingFile), std::string::npos) << error;
  EXPECT_FALSE(sim::ResultReplay);
  views::FinalizeAnimationWindowsUnit();
  fs::remove_all(root);
}

TEST(ReplayFrames, TheBobIsWhereItsCentreProjects) {
  std::string why;
  if (!ui::TGLCanvas::OpenGLAvailable(why)) GTEST_SKIP() << "OpenGL is not available: " << why;
  fs::path root;
  sim::TBatchOptions run;
  ASSERT_NO_FATAL_FAILURE(RunThePendulum("frames", root, run));

  std::vector<std::pair<double, double>> centres;
  simshell::TReplayWindowOptions options;
  options.FramesDir = (root / "frames").string();
  // A sphere off the view's axis projects to an oval whose centroid lies a
  // little outward of its centre's projection, more so the larger it is
  // drawn: at this size the bob's stays within the tolerance.
  options.Width = 288;
  options.Height = 216;
  options.OnWindowReady = [&](simshell::TIntAnimationWindow& W) {
    // No blue axis beside the bob.
    W.SetAxesVisible(false);
    simshell::OnXVAReplayRecord = [&W, &centres] {
      auto* link = dynamic_cast<sim::TSimRigidBody*>(sim::GetSimSubsystem(1)->ArrayOfBody.Get(1));
      ASSERT_NE(link, nullptr);
      // The bob's centre lies 1 below the link's origin in its axes.
      const numerics::TVector3 bob =
          link->GetRi0Body().add(link->GetAi0Body().T().mul_v(numerics::TVector3(0, 0, -1)));
      double x = 0, y = 0;
      ASSERT_TRUE(Project(W, bob, x, y));
      centres.emplace_back(x, y);
    };
  };
  std::string error;
  ASSERT_EQ(simshell::ReplayModelInWindows(run.ModelDirs[0], options, error), 0) << error;
  simshell::OnXVAReplayRecord = nullptr;
  ASSERT_GE(centres.size(), 50u);
  int checked = 0;
  for (size_t k = 0; k < centres.size(); k += 10) {
    char name[32];
    std::snprintf(name, sizeof name, "frame%05zu.png", k);
    QImage image(QString::fromStdString((fs::path(options.FramesDir) / name).string()));
    ASSERT_FALSE(image.isNull()) << name;
    double sx = 0, sy = 0, n = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const QRgb p = image.pixel(x, y);
        const double dx = x + 0.5 - centres[k].first, dy = y + 0.5 - centres[k].second;
        if (dx * dx + dy * dy > 60 * 60) continue;  // the bob only
        if (qBlue(p) > 120 && qRed(p) < 60 && qGreen(p) < 60) sx += x + 0.5, sy += y + 0.5, ++n;
      }
    ASSERT_GT(n, 50) << name;
    EXPECT_NEAR(sx / n, centres[k].first, 1.5) << name;
    EXPECT_NEAR(sy / n, centres[k].second, 1.5) << name;
    ++checked;
  }
  EXPECT_GE(checked, 5);
  views::FinalizeAnimationWindowsUnit();
}

int main(int argc, char** argv) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::testing::InitGoogleTest(&argc, argv);
  ui::InitWindowingLayer();
  return RUN_ALL_TESTS();
}
