// A recording of the wizard's view over a run of the pendulum: 2 s of model
// time at output steps of 0.05 s, a frame every 0.1 s, read back as files.
#include "cad/windows/tests/gl/CadViewFixture.h"

#include <filesystem>
#include <vector>

#include "platform/ui/Responder.h"
#include "platform/video/tests/ProbeTools.h"

using namespace zq;
using namespace zq::cad;
using namespace zq::cad::cadtest;
namespace fs = std::filesystem;

namespace {

using CadViewRecording = CadViewTest;

// The three kinds share one view, so every setting is assigned again on each pass; AnimEnabled in
// particular is expected to be off after a run.
TEST_F(CadViewRecording, OneFramePerRecordingStepForEveryKind) {
  const bool probe = video::testing::HaveProgram("ffprobe");
  for (graphs::TAnimationType kind : {graphs::atAVI, graphs::atGIF, graphs::atBMP}) {
    SCOPED_TRACE(int(kind));
    // Made anew for each kind, so the bitmap pass can expect an empty FileRequests after the
    // passes that answered a file dialog.
    ui::TScriptedResponder responder;
    const fs::path temp = fs::path(Home.Dir) / "temp";
    fs::create_directories(temp);
    sim::Tout = 2.0;
    sim::OutputStep = 0.05;
    View->PathToTemp = temp.string();
    View->AnimType = kind;
    // Twice the output step: 2.0 / 0.05 gives 40 outputs, and a frame at every second one gives
    // 20.
    View->AnimationCopyStep = 0.1;
    View->TimeAVIFactor = 1.0;
    View->FileMask = "pendulum";
    View->AnimEnabled = true;
    View->StartAnimation = 0;
    const std::string name = kind == graphs::atAVI ? "movie" : "anim";
    // The answer ends in .avi for the GIF pass too, yet anim.gif is expected below, so the
    // extension must follow the kind.
    responder.AnswerFile((fs::path(Home.Dir) / (name + ".avi")).string());
    int outputs = 0;
    Run([&](double) { ++outputs; });
    Wizard->SetObjectMode(shell::omInput);
    EXPECT_EQ(outputs, 40);
    EXPECT_FALSE(View->AnimEnabled);
    EXPECT_EQ(View->BMPNameList.Count(), 0);
    // The frames' own folder is gone with them.
    EXPECT_TRUE(fs::is_empty(temp));
    if (kind == graphs::atBMP) {
      EXPECT_TRUE(responder.FileRequests.empty());
      int pictures = 0;
      // Looks past the expected 20 numbers, so surplus pictures up to number 24 also fail the
      // count.
      for (int k = 0; k < 25; ++k) pictures += fs::exists(fs::path(base::ActiveModelFolder) / ("pendulum" + std::to_string(k) + ".bmp"));
      EXPECT_EQ(pictures, 20);
      continue;
    }
    const fs::path file = fs::path(Home.Dir) / (kind == graphs::atAVI ? "movie.avi" : "anim.gif");
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(View->LastAnimationFrames, 20);
    if (!probe) continue;
    const auto s = video::testing::Probe(file.string(), "v:0", "nb_read_frames,r_frame_rate");
    EXPECT_EQ(s.at("nb_read_frames"), "20");
    // One frame per 0.1 s at a time factor of 1.0 plays at 10 frames a second.
    if (kind == graphs::atAVI) EXPECT_EQ(s.at("r_frame_rate"), "10/1");
  }
}

}  // namespace
