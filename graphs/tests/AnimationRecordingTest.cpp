// The recording of a graph window's pictures during a run: the frame
// clock, BMP series, AVI files read back by ffprobe and ffmpeg (rate,
// size, frames, pixels), segments, GIF frames counted by giftext, the
// settings dialog, and the failures that stop the run.

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/tests/BaseTestSupport.h"
#include "graphs/animation/AnimCopyFrm.h"
#include "graphs/animation/AnimationWriter.h"
#include "graphs/tests/TestWindow.h"
#include "platform/rtl/Files.h"
#include "platform/ui/Responder.h"
#include "platform/ui/testing/UiTesting.h"
#include "platform/video/tests/ProbeTools.h"
#include "sim/core/MainObject.h"

using namespace zq;
using namespace zq::graphs;
using namespace zq::ui;
namespace fs = std::filesystem;
namespace t = zq::ui::testing;

namespace {

using zq::video::testing::Shell;

bool Have(const char* Program) { return zq::video::testing::HaveProgram(Program); }

// Asks for the first video stream only. Tests read the result with at(), so a field that is
// missing ends the test with an exception instead of comparing an empty text.
std::map<std::string, std::string> Probe(const std::string& File) {
  return zq::video::testing::Probe(File, "v:0", "codec_name,width,height,r_frame_rate,nb_read_frames");
}

// The first decoded frame, RGB.
std::string FirstFrameRgb(const std::string& File) {
  return Shell("ffmpeg -v error -i '" + File + "' -frames:v 1 -f rawvideo -pix_fmt rgb24 -");
}

// Packs the top left W x H pixels without gaps, as ffmpeg delivers them. Rows are copied one at a
// time because QImage pads each to a multiple of 4 bytes: 641 pixels take 1923 bytes but occupy
// 1924. W and H must not exceed the bitmap.
std::string Rgb(const TBitmap& B, int W, int H) {
  const QImage img = B.Image().convertToFormat(QImage::Format_RGB888);
  std::string out;
  for (int y = 0; y < H; ++y) out.append(reinterpret_cast<const char*>(img.constScanLine(y)), size_t(W) * 3);
  return out;
}

// Peak signal-to-noise ratio in decibels. Different sizes or empty input give 0, which fails any
// lower bound, and identical pictures give 99, which avoids a division by zero. A mean squared
// error of 1 gives about 48.1.
double Psnr(const std::string& A, const std::string& B) {
  if (A.size() != B.size() || A.empty()) return 0;
  double se = 0;
  for (size_t k = 0; k < A.size(); ++k) {
    // The bytes go through uint8_t because char may be signed, and 255 would then count as -1.
    const double d = double(uint8_t(A[k])) - double(uint8_t(B[k]));
    se += d * d;
  }
  return se == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * double(A.size()) / se);
}

// Gives each test a folder of its own and a window that records into it. Model time and the
// simulation error code are globals, so they are reset both before and after a test; a leftover
// error or time would otherwise affect the next one.
class AnimationRecording : public zq::testing::BaseTest {
 protected:
  void SetUp() override {
    BaseTest::SetUp();
    LoadShippedStrings();
    sim::ModelTime = 0;
    sim::SimulationErrorCode = 0;
    Dir = Home.Dir + "/frames";
    fs::create_directories(Dir);
  }
  void TearDown() override {
    sim::ModelTime = 0;
    sim::SimulationErrorCode = 0;
    BaseTest::TearDown();
  }
  // A window of W x H recording into Dir.
  std::unique_ptr<TZQCustomGraphs> Recording(int W, int H, TAnimationType Type, double Factor = 1,
                                             uint32_t Codec = CodecDib) {
    auto w = zq::graphs::testing::Window(W, H);
    t::ShowAndActivate(*w);
    w->XAxis->SetRanges(0, 10, false);
    w->Redraw();
    // The cast is unchecked and relies on the window's writer being a TAnimationWriter.
    auto* a = static_cast<TAnimationWriter*>(w->AnimationWriter.get());
    a->SetDirectoryForSaving(Dir);
    a->SetFileMask("zq_animation");
    a->Settings.AnimType = Type;
    a->Settings.TimeAVIFactor = Factor;
    a->Settings.Codec = Codec;
    a->Settings.AnimEnabled = true;
    return w;
  }
  // Steps of 0.05 s from 0 to End. A frame is due at 0, and the clock then
  // stands at one step: the next frames come at 0.2, 0.3, ...
  void Run(TZQCustomGraphs& W, double End) {
    // The small allowance keeps the last step: 6 * 0.05 is slightly more than 0.3 in floating
    // point, and a plain comparison would end the run at 0.25.
    for (int k = 0; k * 0.05 <= End + 1e-9; ++k) {
      sim::ModelTime = k * 0.05;
      // Moving the axis makes successive pictures differ.
      W.XAxis->Move(0.01);
      W.Redraw();
      W.AddOneMoreFrameToVideoFile();
    }
    W.SaveAnimation();
  }
  std::string Dir;
};

// First checks the due rule alone, then how AddFrame advances the clock. A frame is due at time 0,
// or once the time has reached StartTime plus the step of 0.1.
TEST_F(AnimationRecording, FrameClockCatchesUpAndStops) {
  TAnimationWriter a(nullptr);
  struct TRow {
    bool Enabled;
    double Start, Time;
    bool Due;
  };
  // The third row shows that time 0 is due whatever StartTime says, and the last that a tiny
  // negative time still counts as 0.
  const TRow rows[] = {
      {false, 0, 0, false}, {true, 0, 0, true},    {true, 5, 0, true},       {true, 0, 0.05, false},
      {true, 0, 0.1, true}, {true, 0.3, 0.35, false}, {true, 0.3, 0.4, true}, {true, 0, -1e-13, true},
  };
  for (const TRow& r : rows) {
    a.Settings.AnimEnabled = r.Enabled;
    a.StartTime = r.Start;
    sim::ModelTime = r.Time;
    EXPECT_EQ(a.NeedOneMoreFrame(), r.Due) << r.Start << " " << r.Time;
  }
  // Time ran ahead by three steps: three frames follow, one a call.
  a.Settings.AnimType = atBMP;
  a.SetDirectoryForSaving(Dir);
  a.Settings.AnimEnabled = true;
  a.StartTime = 0;
  sim::ModelTime = 0.35;
  TBitmap b(20, 10);
  // At time 0.35 the frames for 0.1, 0.2 and 0.3 are due, so the first three calls add one each;
  // the next would need 0.4, and the last two calls add nothing.
  for (int k = 0; k < 5; ++k) a.AddFrame(b);
  EXPECT_EQ(a.FrameCounter, 3);
  EXPECT_NEAR(a.StartTime, 0.3, 1e-12);
  a.Stop();
  EXPECT_FALSE(a.NeedOneMoreFrame());
  // Time 0 is otherwise due for any StartTime, so this shows that a stopped writer refuses even
  // that case.
  sim::ModelTime = 0;
  EXPECT_FALSE(a.NeedOneMoreFrame());
}

TEST_F(AnimationRecording, BmpSeriesAreNumberedInTheFolder) {
  auto w = Recording(300, 200, atBMP);
  // Frames fall at 0, 0.2 and 0.3, which makes three files numbered from 1 and no fourth.
  Run(*w, 0.3);
  EXPECT_TRUE(fs::exists(Dir + "/zq_animation_1.bmp"));
  EXPECT_TRUE(fs::exists(Dir + "/zq_animation_3.bmp"));
  EXPECT_FALSE(fs::exists(Dir + "/zq_animation_4.bmp"));
  TBitmap first;
  ASSERT_TRUE(first.LoadFromFile(Dir + "/zq_animation_1.bmp"));
  EXPECT_EQ(first.Width(), 300);
}

TEST_F(AnimationRecording, AviRateSizeFramesAndPixels) {
  if (!Have("ffprobe") || !Have("ffmpeg")) GTEST_SKIP() << "ffprobe and ffmpeg are not installed";
  struct TRow {
    double Factor;
    uint32_t Codec;
    const char* Rate;
    const char* CodecName;
  };
  // The rate follows from the step times the factor: 0.1 s gives 10 frames a second, and factor 2
  // gives 0.2 s and 5. The XVID row expects raw video, that is, a fallback to uncompressed frames.
  const TRow rows[] = {{1, CodecDib, "10/1", "rawvideo"}, {2, CodecDib, "5/1", "rawvideo"},
                       {1, CodecMjpeg, "10/1", "mjpeg"}, {1, FourCC("XVID"), "10/1", "rawvideo"}};
  for (const TRow& r : rows) {
    // The odd size is deliberate: the file is expected to be 640 x 480, one column and one row
    // less.
    auto w = Recording(641, 481, atAVI, r.Factor, r.Codec);
    // The last frame's picture, for the pixels.
    w->XAxis->SetRanges(0, 10, false);
    w->Redraw();
    // Nothing moves or redraws the window after this, so this picture can be compared with the
    // first decoded frame.
    std::unique_ptr<TBitmap> picture = w->GetBitmap(pf32bit);
    sim::ModelTime = 0;
    w->AddOneMoreFrameToVideoFile();
    for (int k = 1; k <= 10; ++k) {
      sim::ModelTime = k * 0.05;
      w->AddOneMoreFrameToVideoFile();
    }
    w->SaveAnimation();
    const auto p = Probe(Dir + "/zq_animation.avi");
    EXPECT_EQ(p.at("width"), "640");
    EXPECT_EQ(p.at("height"), "480");
    EXPECT_EQ(p.at("r_frame_rate"), r.Rate);
    EXPECT_EQ(p.at("codec_name"), r.CodecName);
    EXPECT_EQ(p.at("nb_read_frames"), "5");  // t = 0, 0.2, 0.3, 0.4, 0.5
    const std::string decoded = FirstFrameRgb(Dir + "/zq_animation.avi");
    // MJPEG loses detail, so closeness is enough there; uncompressed frames must match byte for
    // byte.
    if (r.Codec == CodecMjpeg)
      EXPECT_GE(Psnr(decoded, Rgb(*picture, 640, 480)), 35.0);
    else
      EXPECT_TRUE(decoded == Rgb(*picture, 640, 480)) << r.Factor;
    // All rows write the same file name, so the file is removed to keep the next row from reading
    // an old one.
    fs::remove(Dir + "/zq_animation.avi");
  }
}

// An AVI writer that only counts (and may fail).
struct TCountingAvi : TAviFromBitmaps {
  // Points into the writer that created this object and is not owned, so the writer's list must
  // outlive it.
  std::vector<std::string>* Files;
  bool Fail;
  TCountingAvi(const std::string& File, std::vector<std::string>* F, bool Fail_)
      : TAviFromBitmaps(File, CodecDib, 1000, 100), Files(F), Fail(Fail_) {
    // The name is recorded on construction, so the list shows the files opened, in order, whether
    // or not a frame succeeds.
    Files->push_back(File);
  }
  int32_t AppendNewFrame(const TBitmap&) override { return Fail ? E_FAIL : 0; }
  bool Close() override { return true; }
};

// Replaces the creation of AVI files, so segmenting and failures can be tested without writing
// video. Fail is passed by value: changing it affects files opened later, not the current one.
struct TCountingWriter : TAnimationWriter {
  std::vector<std::string> Files;
  bool Fail = false;
  TCountingWriter() : TAnimationWriter(nullptr) {}
  std::unique_ptr<TAviFromBitmaps> NewAvi(const std::string& File) override {
    return std::make_unique<TCountingAvi>(File, &Files, Fail);
  }
};

// A 1920 x 1080 frame of 32 bits is 66,355,200 bits. 258 frames stay under 2^34 = 17,179,869,184
// and the 259th would pass it, so that one opens the second file.
TEST_F(AnimationRecording, UncompressedSegmentsBeginAfterTwoToTheThirtyFourBits) {
  TCountingWriter a;
  a.SetDirectoryForSaving(Dir);
  a.Settings.AnimEnabled = true;
  a.Settings.AnimType = atAVI;
  TBitmap frame(1920, 1080);
  for (int k = 0; k < 300; ++k) {
    sim::ModelTime = (k + 1) * 0.1 + 1e-9;  // one frame due at every call
    a.AddFrame(frame);
    // k counts from 0, so this is the 258th frame, the last that still fits the first file.
    if (k == 257) {
      EXPECT_EQ(a.Files.size(), 1u);
    }
  }
  ASSERT_EQ(a.Files.size(), 2u);
  EXPECT_EQ(a.Files[0], Dir + "/zq_animation.avi");
  EXPECT_EQ(a.Files[1], Dir + "/zq_animation.01.avi");
  EXPECT_EQ(a.FrameCounter, 300);
  // DataSize counts the current segment alone, here its 42 frames. The product is above the 32-bit
  // range, hence the 64-bit first factor.
  EXPECT_EQ(a.DataSize, int64_t(300 - 258) * 1920 * 1080 * 32);
}

TEST_F(AnimationRecording, ALowThresholdGivesTwoFilesThatFFprobeReadsWhole) {
  if (!Have("ffprobe")) GTEST_SKIP() << "ffprobe is not installed";
  auto w = Recording(200, 100, atAVI);
  auto* a = static_cast<TAnimationWriter*>(w->AnimationWriter.get());
  // Three frames fill the threshold exactly and still share a file; the fourth begins the next.
  // The run to 0.6 yields six frames, at 0, 0.2, 0.3, 0.4, 0.5 and 0.6, so each file gets three.
  a->SegmentBits = int64_t(200) * 100 * 32 * 3;  // three frames a file
  Run(*w, 0.6);
  EXPECT_EQ(Probe(Dir + "/zq_animation.avi").at("nb_read_frames"), "3");
  EXPECT_EQ(Probe(Dir + "/zq_animation.01.avi").at("nb_read_frames"), "3");
}

TEST_F(AnimationRecording, GifHoldsEveryFrame) {
  auto w = Recording(160, 120, atGIF);
  Run(*w, 0.4);
  ASSERT_TRUE(fs::exists(Dir + "/zq_animation.gif"));
  if (!Have("giftext")) GTEST_SKIP() << "giftext is not installed";
  const std::string text = Shell("giftext '" + Dir + "/zq_animation.gif'");
  size_t images = 0;
  // Counts the images by their headings in the listing; searching on from at + 1 keeps the same
  // heading from being found twice.
  for (size_t at = text.find("Image #"); at != std::string::npos; at = text.find("Image #", at + 1)) ++images;
  EXPECT_EQ(images, 4u);  // t = 0, 0.2, 0.3, 0.4
  // A recording that never started writes nothing.
  auto idle = Recording(160, 120, atGIF);
  // The file from the first run has to go, or its presence would hide whether the idle recording
  // wrote one.
  fs::remove(Dir + "/zq_animation.gif");
  idle->SaveAnimation();
  EXPECT_FALSE(fs::exists(Dir + "/zq_animation.gif"));
  EXPECT_FALSE(static_cast<TAnimationWriter*>(idle->AnimationWriter.get())->Settings.AnimEnabled);
}

TEST_F(AnimationRecording, FailuresStopTheRunOnceWithTheirPath) {
  TScriptedResponder r;
  // A folder that is gone when the frame comes.
  auto w = Recording(100, 80, atBMP);
  // The folder disappears after the writer has been set up, so the failure comes with the first
  // frame. Three frames would be due in this run, yet one message is expected, because the first
  // failure ends the recording.
  fs::remove_all(Dir);
  Run(*w, 0.3);
  ASSERT_EQ(r.Messages.size(), 1u);
  EXPECT_EQ(r.Messages[0].Type, platform::mtError);
  EXPECT_NE(r.Messages[0].Text.find(Dir + "/zq_animation_1.bmp"), std::string::npos) << r.Messages[0].Text;
  EXPECT_EQ(sim::SimulationErrorCode, 1000);

  // A failed AVI append is a frame error too.
  sim::SimulationErrorCode = 0;
  fs::create_directories(Dir);
  TCountingWriter a;
  a.Fail = true;
  a.SetDirectoryForSaving(Dir);
  a.Settings.AnimEnabled = true;
  TBitmap frame(64, 48);
  for (int k = 0; k < 4; ++k) {
    sim::ModelTime = k * 0.1;
    a.AddFrame(frame);
  }
  // The responder keeps the earlier message, so 2 means one new message for four attempts.
  EXPECT_EQ(r.Messages.size(), 2u);
  EXPECT_EQ(sim::SimulationErrorCode, 1000);
  // A frame that failed does not advance the clock.
  EXPECT_EQ(a.StartTime, 0);
}

// Walks one dialog through its states in sequence, so each block depends on the values left by the
// one before. The responder supplies the queued answers to message boxes in order.
TEST_F(AnimationRecording, SettingsDialog) {
  TScriptedResponder r;
  TAnimCopyFrm d(nullptr);
  ASSERT_EQ(d.cbVideoCodecList->Items().Count(), 2);
  EXPECT_EQ(d.cbVideoCodecList->Items()[0], "Uncompressed frames");
  d.SetAnimEnabled(true);
  d.SetDirectoryForSaving(Dir);
  EXPECT_TRUE(d.tbOpenFolder->Enabled());
  d.SetAnimType(atAVI);
  d.SetCodec(CodecDib);
  EXPECT_TRUE(d.cbVideoCodecList->Enabled());
  EXPECT_FALSE(d.btnConfigure->Enabled());  // the first entry has nothing to configure
  d.cbVideoCodecList->SelectByUser(1);
  EXPECT_EQ(d.Codec(), CodecMjpeg);
  EXPECT_TRUE(d.btnConfigure->Enabled());
  // A BMP series uses no codec, so both codec controls go off; returning to AVI brings back the
  // earlier MJPEG choice with its Configure button.
  d.cbAnimType->SelectByUser(atBMP);
  EXPECT_FALSE(d.cbVideoCodecList->Enabled());
  EXPECT_FALSE(d.btnConfigure->Enabled());
  d.cbAnimType->SelectByUser(atAVI);
  EXPECT_TRUE(d.btnConfigure->Enabled());

  // Step times factor below 0.001: 1967, and the dialog stays even after
  // Yes to the overwrite question.
  d.SetFileMask("clip");
  EXPECT_EQ(d.edFileMask->Hint(), Dir + "/clip");
  // An existing file of the target name is what brings up the overwrite question.
  WriteFileBytes(Dir + "/clip.avi", "old");
  // 0.0001 times factor 1 is below the limit of 0.001, so OK shows the step message as well as the
  // overwrite question, and two answers are queued.
  d.SetAnimationCopyStep(0.0001);
  d.SetTimeAVIFactor(1);
  r.AnswerMessage(mrOk);
  r.AnswerMessage(mrYes);
  d.btnOK->Click();
  ASSERT_EQ(r.Messages.size(), 2u);
  EXPECT_EQ(r.Messages[0].Text, "The copy step times the time scale must be at least 0.001 s.");
  EXPECT_EQ(r.Messages[1].Text, "The file clip.avi exists. Overwrite it?");
  EXPECT_EQ(d.ModalResult(), 0);
  // 0.02 passes the limit, leaving just the overwrite question; Yes now closes the dialog.
  d.SetAnimationCopyStep(0.02);
  r.AnswerMessage(mrYes);
  d.btnOK->Click();
  EXPECT_EQ(d.ModalResult(), mrOk);
  EXPECT_DOUBLE_EQ(d.AnimationCopyStep(), 0.02);
  EXPECT_FALSE(t::RenderToPng(d, "animation_settings").empty());

  // A folder that does not exist leaves the folder button off; the button
  // shows the folder through the desktop.
  std::string shown;
  // Replaces the action behind the button, so the click records the folder instead of opening it
  // on the desktop.
  TAnimCopyFrm::OpenFolder = [&](const std::string& F) { shown = F; };
  d.tbOpenFolder->Click();
  EXPECT_EQ(shown, Dir);
  d.SetDirectoryForSaving(Dir + "/none");
  EXPECT_FALSE(d.tbOpenFolder->Enabled());
  // Reopened with AVI and the first codec entry, Configure stays off.
  TAnimCopyFrm again(nullptr);
  again.SetAnimEnabled(true);
  again.SetAnimType(atAVI);
  again.SetCodec(CodecDib);
  EXPECT_FALSE(again.btnConfigure->Enabled());
}

}  // namespace
