// Recordings of an animation window: the frame clock driven by a model time
// the test sets, the names and fate of the frame files, the video written
// at the end, and the failures on the way.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "base/LocalisedStrings.h"
#include "base/Startup.h"
#include "platform/ui/Responder.h"
#include "platform/ui/testing/UiTesting.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "views/CopyAnimationWindow.h"
#include "views/tests/ShellOutput.h"

using namespace zq;
using namespace zq::views;
namespace fs = std::filesystem;

namespace {

// A recording window whose model time the test sets.
class TClockWindow : public TCopyAnimationWindow {
 public:
  // The small fixed client size keeps the frame files small and gives each recorded picture the
  // same dimensions.
  TClockWindow() : TCopyAnimationWindow(nullptr) { SetClientSize(160, 120); }
  double Time = 0;
  // The frame clock reads its time here, so a test moves the recording along by setting Time and
  // no simulation has to run.
  double CurrentModelTime() const override { return Time; }
};

std::string Shell(const std::string& Command) { return zq::views::testing::ShellOutput(Command); }

class Recording : public ::testing::Test {
 protected:
  // Each test gets its own folder, named after the process and the test, so that test processes
  // running side by side do not delete each other's files. ResultsFolder, ActiveModelName and
  // PauseRequested are globals shared by the windows. They are set here and reset in TearDown so
  // that no test sees the values of the one before.
  void SetUp() override {
    base::LoadLocalisedStringsFile((fs::path(ZQ_SOURCE_DIR) / "data" / "zq.rsc").string());
    Dir = fs::temp_directory_path() / ("zq-recording-" + std::to_string(::getpid()) + "-" +
                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(Dir);
    fs::create_directories(Dir / "temp");
    ResultsFolder = (Dir / "results").string();
    base::ActiveModelName = "Pendulum";
    sim::PauseRequested = false;
  }
  void TearDown() override {
    ResultsFolder.clear();
    base::ActiveModelName.clear();
    sim::PauseRequested = false;
    fs::remove_all(Dir);
  }
  // Sets only what every recording needs. The file mask, the interval and CopyEveryStep stay at
  // their defaults until the test sets them, which it must do before Run.
  void Prepare(TClockWindow& W, TAnimationType Type) {
    W.PathToTemp = (Dir / "temp").string();
    W.AnimType = Type;
    W.AnimEnabled = true;
  }
  // Steps of the run at Dt each, recording at each.
  static void Run(TClockWindow& W, double Dt, int Steps) {
    // The time is k * Dt and not a running sum, so rounding does not build up over the steps. It
    // starts at Dt, and a second Run on the same window sets the time back to Dt.
    for (int k = 1; k <= Steps; ++k) {
      W.Time = k * Dt;
      W.CopyAFile();
    }
  }
  fs::path Dir;
  ui::TScriptedResponder responder;
};

}  // namespace

TEST_F(Recording, TheFrameClock) {
  const struct {
    const char* Case;
    double Interval, Dt;
    int Steps;
    bool Enabled, EveryStep;
    int Frames;
    // The expected clock is the number of frames times the interval: 4 * 0.25 = 1.0 in the second
    // row. Frames forced by CopyEveryStep move it as well, so the third row ends at 5 * 1.0 = 5.0
    // although the model time only reaches 0.05. The last row shows that AnimEnabled off wins over
    // CopyEveryStep.
    double NextStart;
  } rows[] = {
      // The next frame time grows by one interval per frame, so it stays
      // behind a model time that steps further: every step records.
      {"interval 0.1, steps 0.25", 0.1, 0.25, 4, true, false, 4, 0.4},
      {"interval 0.25, steps 0.1", 0.25, 0.1, 10, true, false, 4, 1.0},
      {"every step", 1.0, 0.01, 5, true, true, 5, 5.0},
      {"switched off", 0.1, 0.25, 4, false, true, 0, 0.0},
  };
  for (const auto& r : rows) {
    TClockWindow w;
    Prepare(w, atAVI);
    w.AnimationCopyStep = r.Interval;
    w.AnimEnabled = r.Enabled;
    w.CopyEveryStep = r.EveryStep;
    Run(w, r.Dt, r.Steps);
    EXPECT_EQ(w.BMPNameList.Count(), r.Frames) << r.Case;
    EXPECT_NEAR(w.StartAnimation, r.NextStart, 1e-12) << r.Case;
    for (int i = 0; i < w.BMPNameList.Count(); ++i) EXPECT_TRUE(fs::exists(w.BMPNameList[i])) << r.Case;
    // SaveAnimation is not called here, so the test clears away the frames itself before the next
    // row.
    DeleteFrameFiles(w.BMPNameList);
  }
  EXPECT_TRUE(responder.Messages.empty());
}

TEST_F(Recording, PicturesAreNamedAfterTheMaskAndStay) {
  TClockWindow w;
  Prepare(w, atBMP);
  w.FileMask = "shot";
  w.AnimationCopyStep = 0.1;
  Run(w, 0.25, 3);
  // Pictures go straight to a folder named after the model below the results folder, not to the
  // temporary one, and are numbered from 0.
  const fs::path folder = Dir / "results" / "Pendulum";
  ASSERT_EQ(w.BMPNameList.Count(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(w.BMPNameList[i], (folder / ("shot" + std::to_string(i) + ".bmp")).string());
  // For pictures this only ends the recording: the files stay and no video is made, while the
  // list, the clock and AnimEnabled are reset for the next recording.
  w.SaveAnimation();
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(fs::exists(folder / ("shot" + std::to_string(i) + ".bmp")));
  EXPECT_FALSE(fs::exists(folder / "shot.avi"));
  EXPECT_FALSE(w.AnimEnabled);
  EXPECT_EQ(w.StartAnimation, 0);
  EXPECT_EQ(w.BMPNameList.Count(), 0);
  EXPECT_TRUE(w.LastProgressText.find("%s") == std::string::npos);
}

TEST_F(Recording, AVideoAtTwiceTheModelTimeAndItsFramesGone) {
  TClockWindow w;
  Prepare(w, atAVI);
  w.FileMask = "run";
  w.AnimationCopyStep = 0.02;
  w.TimeAVIFactor = 2;
  // The step of 0.025 is longer than the interval of 0.02, so each of the six steps gives a frame.
  Run(w, 0.025, 6);
  ASSERT_EQ(w.BMPNameList.Count(), 6);
  // The name is copied because SaveAnimation empties the list.
  const std::string firstFrame = w.BMPNameList[0];
  w.SaveAnimation();
  // The interval of 0.02 s times the factor 2 is 0.04 s, or 40 ms a frame, which is the 25 frames
  // per second ffprobe reports below.
  EXPECT_EQ(w.AviWriter1->FrameTime, 40);
  const fs::path avi = Dir / "results" / "Pendulum" / "run.avi";
  ASSERT_TRUE(fs::exists(avi));
  EXPECT_FALSE(fs::exists(firstFrame));
  EXPECT_EQ(w.BMPNameList.Count(), 0);
  EXPECT_FALSE(w.AnimEnabled);
  EXPECT_FALSE(w.CopyEveryStep);
  EXPECT_EQ(w.ProgressWindow, nullptr);
  EXPECT_EQ(w.LastProgressText, "Writing the AVI file...");
  // The shell prints nothing when ffprobe is not installed, and the check of the finished file is
  // then left out.
  if (!Shell("command -v ffprobe").empty())
    EXPECT_EQ(Shell("ffprobe -v error -select_streams v:0 -show_entries stream=r_frame_rate -of csv=p=0 '" +
                    avi.string() + "'"),
              "25/1\n");
}

TEST_F(Recording, AFrameTimeBelowAMillisecondIsOne) {
  TClockWindow w;
  Prepare(w, atAVI);
  w.FileMask = "fast";
  w.AnimationCopyStep = 0.0004;
  Run(w, 0.0004, 2);
  ASSERT_EQ(w.BMPNameList.Count(), 2);
  w.SaveAnimation();
  // An interval of 0.0004 s is 0.4 ms. The frame time must not drop to 0, which would give no
  // finite frame rate.
  EXPECT_EQ(w.AviWriter1->FrameTime, 1);
  EXPECT_TRUE(fs::exists(Dir / "results" / "Pendulum" / "fast.avi"));
}

TEST_F(Recording, AGifOfTheFrames) {
  TClockWindow w;
  Prepare(w, atGIF);
  w.FileMask = "anim";
  w.CopyEveryStep = true;
  Run(w, 0.01, 4);
  w.SaveAnimation();
  const fs::path gif = Dir / "results" / "Pendulum" / "anim.gif";
  ASSERT_TRUE(fs::exists(gif));
  EXPECT_EQ(w.LastProgressText, "Writing the GIF file...");
  // The frames and their own folder are gone.
  EXPECT_TRUE(fs::is_empty(Dir / "temp"));
  if (!Shell("command -v ffprobe").empty())
    EXPECT_EQ(Shell("ffprobe -v error -count_frames -show_entries stream=nb_read_frames -of csv=p=0 '" +
                    gif.string() + "'"),
              "4\n");
}

TEST_F(Recording, AnEmptyRecordingWritesNoFile) {
  TClockWindow w;
  Prepare(w, atAVI);
  w.FileMask = "none";
  // No step has run, so there are no frames, yet the call still goes through the progress window
  // and ends the recording.
  w.SaveAnimation();
  EXPECT_FALSE(fs::exists(Dir / "results" / "Pendulum" / "none.avi"));
  EXPECT_EQ(w.LastProgressText, "Writing the AVI file...");
  EXPECT_EQ(w.ProgressWindow, nullptr);
  EXPECT_FALSE(w.AnimEnabled);
}

TEST_F(Recording, AFrameThatCannotBeSavedStopsTheRecordingAndForgetsItsFrames) {
  for (int answer : {ui::mrYes, ui::mrNo}) {
    sim::PauseRequested = false;
    TClockWindow w;
    Prepare(w, atGIF);
    w.CopyEveryStep = true;
    Run(w, 0.1, 2);
    ASSERT_EQ(w.BMPNameList.Count(), 2);
    const std::string saved = w.BMPNameList[0];
    // The frames' folder goes away and no new one can be made.
    fs::remove_all(fs::path(saved).parent_path());
    // Neither level of this path exists.
    w.PathToTemp = (Dir / "missing" / "folder").string();
    // The answer has to be queued before the step, because the message is shown from within
    // CopyAFile.
    responder.AnswerMessage(answer);
    // The responder lives through both rounds and keeps the earlier messages, so the test counts
    // from here.
    const size_t before = responder.Messages.size();
    // The time goes back to 0.1, but CopyEveryStep records whatever the clock says.
    Run(w, 0.1, 1);
    ASSERT_EQ(responder.Messages.size(), before + 1);
    const auto& m = responder.Messages.back();
    EXPECT_EQ(m.Type, platform::mtError);
    EXPECT_TRUE(m.Buttons.Contains(platform::mbYes) && m.Buttons.Contains(platform::mbNo));
    EXPECT_NE(m.Text.find("gif"), std::string::npos) << m.Text;
    EXPECT_FALSE(w.AnimEnabled);
    // Only the answer No asks the simulation to pause; the recording itself stops with either
    // answer.
    EXPECT_EQ(sim::PauseRequested, answer == ui::mrNo);
    // The list is emptied with the files, so a new recording names no lost
    // frame.
    EXPECT_EQ(w.BMPNameList.Count(), 0);
    EXPECT_FALSE(fs::exists(saved));
  }
}

TEST_F(Recording, APictureThatCannotBeSavedIsPassedOver) {
  TClockWindow w;
  Prepare(w, atBMP);
  // The results folder is a file: no picture can go below it.
  { std::ofstream(Dir / "results") << "x"; }
  w.CopyEveryStep = true;
  Run(w, 0.1, 2);
  // Unlike a lost frame of a video, a lost picture shows no message and leaves the recording on,
  // and its name does not enter the list.
  EXPECT_EQ(w.BMPNameList.Count(), 0);
  EXPECT_TRUE(w.AnimEnabled);
  EXPECT_TRUE(responder.Messages.empty());
}

TEST_F(Recording, AWriterErrorRaisesItsTextAndEndsTheRecording) {
  TClockWindow w;
  Prepare(w, atAVI);
  w.FileMask = "broken";
  w.CopyEveryStep = true;
  Run(w, 0.1, 3);
  ASSERT_EQ(w.BMPNameList.Count(), 3);
  // With the middle frame gone, the writer fails after it has started, so the checks below cover
  // the clean-up on the way out of the exception: recording off, clock at 0, progress window
  // closed and no partial video left.
  fs::remove(w.BMPNameList[1]);
  try {
    w.SaveAnimation();
    ADD_FAILURE() << "no error";
  } catch (const video::EVideoError& e) {
    EXPECT_EQ(e.Message(), "Invalid bitmap");
  }
  EXPECT_FALSE(w.AnimEnabled);
  EXPECT_EQ(w.StartAnimation, 0);
  EXPECT_EQ(w.ProgressWindow, nullptr);
  EXPECT_FALSE(fs::exists(Dir / "results" / "Pendulum" / "broken.avi"));
  DeleteFrameFiles(w.BMPNameList);
}

TEST_F(Recording, SoundNames) {
  TAviWriter w(nullptr);
  w.SetWavFileName("/tmp/Sound.WAV");
  EXPECT_EQ(w.WavFileName(), "/tmp/Sound.WAV");
  w.SetWavFileName("/tmp/sound.wav");  // the same name in another case: kept
  EXPECT_EQ(w.WavFileName(), "/tmp/Sound.WAV");
  try {
    w.SetWavFileName("/tmp/sound.mp3");
    ADD_FAILURE();
  } catch (const video::EVideoError& e) {
    EXPECT_EQ(e.Message(), "WavFileName must name a file with the .wav extension");
  }
  // The refused name leaves the earlier one in place.
  EXPECT_EQ(w.WavFileName(), "/tmp/Sound.WAV");
  EXPECT_EQ(w.FrameTime, 1000);
  EXPECT_TRUE(w.Stretch);
}

TEST_F(Recording, TheDialogSetsTheRecordingFromTheModelTime) {
  TClockWindow w;
  w.Time = 2.5;
  EXPECT_FALSE(w.N11->Visible());
  EXPECT_EQ(w.PopupCopy->Items()->Count(), 4);  // clipboard, file, splitter, recording
  // The handler must be set before the click, since the dialog is modal and the click returns only
  // once it is closed.
  responder.OnModalForm([](ui::TCustomForm& F) {
    auto& d = dynamic_cast<TAnimCopyFrm&>(F);
    ui::testing::RenderToPng(d, "recording_dialog");
    EXPECT_FALSE(d.gbVideoCompression->Visible());
    d.chkSaveAnimation->SetChecked(true);
    // The enum value serves as the index, so the entries of the list must stand in the order of
    // TAnimationType.
    d.cbAnimType->SelectByUser(int(atGIF));
    d.edFileMask->SetCaption("crank");
    d.seFrameStep->SetValue(0.05);
    d.seTimeFactor->SetValue(3);
    d.btnOK->Click();
  });
  w.itAnimation->Click();
  EXPECT_EQ(w.AnimType, atGIF);
  EXPECT_EQ(w.FileMask, "crank");
  EXPECT_TRUE(w.AnimEnabled);
  EXPECT_DOUBLE_EQ(w.AnimationCopyStep, 0.05);
  EXPECT_DOUBLE_EQ(w.TimeAVIFactor, 3);
  // The clock starts at the current model time, not at 0.
  EXPECT_DOUBLE_EQ(w.StartAnimation, 2.5);
  // Cancel changes nothing.
  w.Time = 4;
  // The time has moved to 4, so a cancelled dialog that still applied its values would show up as
  // a changed StartAnimation.
  responder.AnswerModal(ui::mrCancel);
  w.itSaveAnimation2->Click();
  EXPECT_DOUBLE_EQ(w.StartAnimation, 2.5);
  EXPECT_EQ(w.FileMask, "crank");
}
