// The recording of a CAD animation window on its own (the model time set by
// the test): the frame clock, where the frames are kept and what becomes of
// them at the end of a recording, when the window closes and when a frame
// or the writer fails.
#include "platform/ui/testing/OffscreenTestEnvironment.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/LocalisedStrings.h"
#include "base/Startup.h"
#include "cad/windows/CadAnimationWindow.h"
#include "graphs/animation/AnimCopyFrm.h"
#include "platform/ui/Responder.h"
#include "sim/integration/driver/IntegrationDriver.h"

using namespace zq;
using namespace zq::cad;
namespace fs = std::filesystem;

namespace {

// Lets a test set the model time by hand: CurrentModelTime returns Time, so no integration has to
// run for frames to be taken.
class TClockWindow : public TCadAnimationWindow {
 public:
  TClockWindow() : TCadAnimationWindow(nullptr) { SetClientSize(160, 120); }
  double Time = 0;
  double CurrentModelTime() const override { return Time; }
};

// Gives each test its own temp and model folders and a responder whose answers are scripted before
// the call that opens a dialog. The usual path is Prepare, then Run, then SaveAnimation or the
// window's destruction. Video frames go below temp and BMP pictures into model, so counting the
// entries there shows what was left behind.
class CadRecording : public ::testing::Test {
 protected:
  void SetUp() override {
    base::LoadLocalisedStringsFile((fs::path(ZQ_SOURCE_DIR) / "data" / "zq.rsc").string());
    // The process id and the test name keep runs at the same time out of each other's folder;
    // anything left under the same name is removed before the folders are made.
    Dir = fs::temp_directory_path() / ("zq-cad-recording-" + std::to_string(::getpid()) + "-" +
                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(Dir);
    fs::create_directories(Dir / "temp");
    fs::create_directories(Dir / "model");
    base::ActiveModelName = "Pendulum";
    base::ActiveModelFolder = (Dir / "model").string();
    sim::PauseRequested = false;
  }
  void TearDown() override {
    base::ActiveModelName.clear();
    base::ActiveModelFolder.clear();
    sim::PauseRequested = false;
    fs::remove_all(Dir);
  }
  void Prepare(TClockWindow& W, graphs::TAnimationType Type) {
    W.PathToTemp = (Dir / "temp").string();
    W.AnimType = Type;
    W.AnimEnabled = true;
    W.FileMask = "rec";
  }
  // Time starts at Dt, not at 0, and a second call starts there again: Run(W, 0.1, 3) offers
  // frames at 0.1, 0.2 and 0.3.
  static void Run(TClockWindow& W, double Dt, int Steps) {
    for (int k = 1; k <= Steps; ++k) {
      W.Time = k * Dt;
      W.CopyAFile();
    }
  }
  // Counts direct entries, subfolders included, so 0 for temp means that the frames' folder is
  // gone as well. A folder that cannot be opened also gives 0, because ec is then set and the loop
  // does not start.
  static int Files(const fs::path& Folder) {
    int n = 0;
    std::error_code ec;
    for (auto it = fs::directory_iterator(Folder, ec); !ec && it != fs::directory_iterator(); ++it) ++n;
    return n;
  }
  fs::path Dir;
  ui::TScriptedResponder responder;
};

// StartAnimation grows by 0.1 per frame, whatever the model time. The 20 points 0.05 apart end at
// 1.0015 and give 10 frames, so the clock ends at 1.0. The 4 points 0.25 apart give one frame
// each, and the clock reads only 0.4 at 1.0015. With CopyEveryStep, 10 points 0.03 apart move it
// to 1.0, past the model time of 0.3015.
TEST_F(CadRecording, TheFrameClockAdvancesByTheStepNotToTheTime) {
  struct TCase {
    double OutputStep;
    int Steps;
    bool EveryStep;
    int Frames;
  };
  // Half the recording step: every second output point; the recording step
  // itself: each; every step recorded: each whatever the interval.
  const std::vector<TCase> cases = {{0.05, 20, false, 10}, {0.1, 10, false, 10}, {0.03, 10, true, 10},
                                    {0.25, 4, false, 4}};
  for (const TCase& c : cases) {
    TClockWindow w;
    Prepare(w, graphs::atAVI);
    w.CopyEveryStep = c.EveryStep;
    w.AnimationCopyStep = 0.1;
    w.StartAnimation = 0;
    int frames = 0;
    for (int k = 1; k <= c.Steps; ++k) {
      // Model time a little past the output point, as a run's own.
      w.Time = k * c.OutputStep + 0.0015;
      w.CopyAFile();
      if (w.BMPNameList.Count() > frames) {
        ++frames;
        // A clock set to the model time would read 0.1015 after the first frame of the 0.1 case,
        // far outside the tolerance of 1e-12.
        EXPECT_NEAR(w.StartAnimation, 0.1 * frames, 1e-12) << c.OutputStep;
      }
    }
    EXPECT_EQ(w.BMPNameList.Count(), c.Frames) << c.OutputStep;
  }
}

TEST_F(CadRecording, VideoFramesWaitInAPrivateFolderThatGoesWithThem) {
  TClockWindow w;
  Prepare(w, graphs::atGIF);
  w.CopyEveryStep = true;
  Run(w, 0.1, 3);
  ASSERT_EQ(w.BMPNameList.Count(), 3);
  const fs::path folder = fs::path(w.BMPNameList[0]).parent_path();
  EXPECT_EQ(folder.parent_path(), Dir / "temp");
  EXPECT_EQ(folder, fs::path(w.FrameFolder()));
  struct stat st {};
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(fs::path(w.BMPNameList[i]).parent_path(), folder);
  // Cancelling the file dialog at the end: every frame and the folder go,
  // the list is empty.
  responder.CancelFile();
  w.SaveAnimation();
  EXPECT_EQ(w.BMPNameList.Count(), 0);
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_EQ(Files(Dir / "temp"), 0);
  ASSERT_EQ(responder.FileRequests.size(), 1u);
}

TEST_F(CadRecording, TheEndOfARecordingByKind) {
  // Answer is the path given to the file dialog, Written the file expected from it: a GIF named
  // "movie" gets its extension added. The BMP row has neither, since no dialog opens.
  struct TCase {
    graphs::TAnimationType Type;
    const char* Answer;
    const char* Written;
  };
  const std::vector<TCase> cases = {{graphs::atAVI, "movie.avi", "movie.avi"},
                                    {graphs::atGIF, "movie", "movie.gif"},
                                    {graphs::atBMP, nullptr, nullptr}};
  for (const TCase& c : cases) {
    fs::remove_all(Dir / "model");
    fs::create_directories(Dir / "model");
    const size_t asked = responder.FileRequests.size();
    {
      TClockWindow w;
      Prepare(w, c.Type);
      w.AnimationCopyStep = 0.1;
      Run(w, 0.1, 4);
      ASSERT_EQ(w.BMPNameList.Count(), 4);
      // Copies of the first and last names, since SaveAnimation clears the list even when the
      // pictures stay.
      const std::vector<std::string> frames = {w.BMPNameList[0], w.BMPNameList[3]};
      if (c.Answer) responder.AnswerFile((Dir / "model" / c.Answer).string());
      w.SaveAnimation();
      EXPECT_FALSE(w.AnimEnabled);
      EXPECT_EQ(w.StartAnimation, 0);
      EXPECT_EQ(w.BMPNameList.Count(), 0);
      if (c.Type == graphs::atBMP) {
        // No video name is asked; the pictures are the recording and stay.
        EXPECT_EQ(responder.FileRequests.size(), asked);
        // A name is the mask, a number counted from 0 and the extension, so four frames run from
        // rec0.bmp to rec3.bmp.
        EXPECT_EQ(frames[0], (Dir / "model" / "rec0.bmp").string());
        EXPECT_EQ(frames[1], (Dir / "model" / "rec3.bmp").string());
        EXPECT_EQ(Files(Dir / "model"), 4);
      } else {
        EXPECT_EQ(responder.FileRequests.size(), asked + 1);
        EXPECT_TRUE(fs::exists(Dir / "model" / c.Written)) << c.Written;
        EXPECT_EQ(w.LastAnimationFrames, 4);
        EXPECT_FALSE(fs::exists(frames[0]));
        EXPECT_EQ(Files(Dir / "temp"), 0);
      }
    }
    // Closing the window leaves the pictures of a BMP recording.
    if (c.Type == graphs::atBMP) EXPECT_EQ(Files(Dir / "model"), 4);
  }
}

// SaveAnimation is not called here, so the window's destruction at the end of each block decides
// what happens to the frames.
TEST_F(CadRecording, ClosingTheWindowDeletesTheFramesOfAVideoOnly) {
  {
    // A picture recording still going keeps its pictures.
    TClockWindow w;
    Prepare(w, graphs::atBMP);
    w.CopyEveryStep = true;
    Run(w, 0.1, 2);
    ASSERT_EQ(w.BMPNameList.Count(), 2);
  }
  EXPECT_EQ(Files(Dir / "model"), 2);
  std::string frame;
  {
    TClockWindow w;
    Prepare(w, graphs::atAVI);
    w.CopyEveryStep = true;
    Run(w, 0.1, 2);
    ASSERT_EQ(w.BMPNameList.Count(), 2);
    frame = w.BMPNameList[1];
    EXPECT_TRUE(fs::exists(frame));
  }
  EXPECT_FALSE(fs::exists(frame));
  EXPECT_EQ(Files(Dir / "temp"), 0);
}

// The answer to the error decides about the run, not about the recording, which stops and empties
// its list either way: No requests a pause, Yes does not.
TEST_F(CadRecording, AFrameThatCannotBeSavedForgetsItsFramesTogetherWithTheFiles) {
  for (int answer : {ui::mrYes, ui::mrNo}) {
    sim::PauseRequested = false;
    TClockWindow w;
    Prepare(w, graphs::atAVI);
    w.CopyEveryStep = true;
    Run(w, 0.1, 2);
    ASSERT_EQ(w.BMPNameList.Count(), 2);
    const std::string saved = w.BMPNameList[0];
    // The frames' folder goes away and no new one can be made.
    fs::remove_all(fs::path(saved).parent_path());
    w.PathToTemp = (Dir / "missing" / "folder").string();
    responder.AnswerMessage(answer);
    const size_t before = responder.Messages.size();
    // The clock goes back to 0.1 here, but CopyEveryStep makes the window try a frame regardless
    // of the interval.
    Run(w, 0.1, 1);
    ASSERT_EQ(responder.Messages.size(), before + 1);
    EXPECT_EQ(responder.Messages.back().Type, platform::mtError);
    EXPECT_NE(responder.Messages.back().Text.find("avi"), std::string::npos);
    EXPECT_FALSE(w.AnimEnabled);
    EXPECT_EQ(sim::PauseRequested, answer == ui::mrNo);
    // A later recording names no lost frame.
    EXPECT_EQ(w.BMPNameList.Count(), 0);
  }
}

TEST_F(CadRecording, AWriterErrorStillDeletesTheFramesAndClosesTheProgressWindow) {
  TClockWindow w;
  Prepare(w, graphs::atGIF);
  w.CopyEveryStep = true;
  Run(w, 0.1, 3);
  ASSERT_EQ(w.BMPNameList.Count(), 3);
  const std::string first = w.BMPNameList[0];
  // The middle one of three frames is removed, so the writer meets a missing picture. The cleanup
  // has to get past that gap too, as the first frame and the folder must be gone at the end.
  fs::remove(w.BMPNameList[1]);
  responder.AnswerFile((Dir / "model" / "broken").string());
  const size_t before = responder.Messages.size();
  w.SaveAnimation();
  ASSERT_EQ(responder.Messages.size(), before + 1);
  EXPECT_EQ(responder.Messages.back().Type, platform::mtError);
  EXPECT_EQ(w.ProgressWindow, nullptr);
  EXPECT_EQ(w.BMPNameList.Count(), 0);
  EXPECT_FALSE(fs::exists(first));
  EXPECT_EQ(Files(Dir / "temp"), 0);
  EXPECT_FALSE(w.AnimEnabled);
}

}  // namespace

namespace {

TEST_F(CadRecording, TheRecordingDialogStartsTheIntervalAtTheModelTime) {
  TClockWindow w;
  w.Time = 1.25;
  w.FileMask.clear();
  // Runs when the click opens the dialog, so it is installed before the click. The cast to a
  // reference throws if another kind of form comes up.
  responder.OnModalForm([](ui::TCustomForm& F) {
    auto& d = dynamic_cast<graphs::TAnimCopyFrm&>(F);
    // An empty mask shows the model's name.
    EXPECT_EQ(d.FileMask(), "Pendulum");
    d.SetAnimType(graphs::atGIF);
    d.SetAnimEnabled(true);
    d.SetAnimationCopyStep(0.25);
    d.SetTimeAVIFactor(2);
    d.SetFileMask("swing");
    d.SetModalResult(ui::mrOk);
  });
  w.itAnimationClick(nullptr);
  // The clock starts at the model time of the dialog and not at 0, so with an interval of 0.25 the
  // first frame moves it from 1.25 to 1.5.
  EXPECT_EQ(w.StartAnimation, 1.25);
  EXPECT_EQ(w.AnimType, graphs::atGIF);
  EXPECT_TRUE(w.AnimEnabled);
  EXPECT_EQ(w.AnimationCopyStep, 0.25);
  EXPECT_EQ(w.TimeAVIFactor, 2);
  EXPECT_EQ(w.FileMask, "swing");
  // Cancelled: nothing changes.
  w.Time = 3;
  responder.OnModalForm([](ui::TCustomForm& F) { F.SetModalResult(ui::mrCancel); });
  w.itAnimationClick(nullptr);
  // The model time is now 3, so a start taken from the cancelled dialog would read 3 and not 1.25.
  EXPECT_EQ(w.StartAnimation, 1.25);
}

}  // namespace
