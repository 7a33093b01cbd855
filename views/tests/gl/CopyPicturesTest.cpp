// Copies of the replay window's picture (clipboard, bitmap file) against
// the framebuffer read back from the same view, and a recording of the
// whole run counted by ffprobe. Needs a display with OpenGL (run under
// xvfb-run); without one the tests skip and say why.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QImage>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "base/LocalisedStrings.h"
#include "base/Startup.h"
#include "base/ui/IconsUnit.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/Responder.h"
#include "platform/ui/testing/UiTesting.h"
#include "views/tests/support/RunPlayer.h"
#include "views/SaveAnimationWindow.h"
#include "model/object/ZQMBSObject.h"
#include "views/tests/RunSample.h"
#include "views/tests/ShellOutput.h"
#include "views/tests/gl/GLFrame.h"

using namespace zq;
using namespace zq::views;
using zq::views::testing::TFrame;
namespace fs = std::filesystem;

namespace {

std::string Shell(const std::string& Command) { return zq::views::testing::ShellOutput(Command); }

// Pixel for pixel: the picture's RGB against the frame's.
::testing::AssertionResult SamePixels(const QImage& Picture, const TFrame& F) {
  // The size comes first, as the loop below reads both pictures with the frame's width and height
  // and would leave a smaller picture.
  if (Picture.width() != F.W || Picture.height() != F.H)
    return ::testing::AssertionFailure() << "size " << Picture.width() << "x" << Picture.height() << " against "
                                         << F.W << "x" << F.H;
  // One 32-bit format for both sources, the clipboard's bitmap and the loaded file, whatever depth
  // they arrive in. Alpha takes no part in the comparison.
  const QImage img = Picture.convertToFormat(QImage::Format_RGB32);
  int differ = 0;
  for (int y = 0; y < F.H; ++y)
    for (int x = 0; x < F.W; ++x) {
      const QRgb c = img.pixel(x, y);
      // Picture and frame are read at the same x and y without a flip, so a copy upside down
      // counts as different.
      const uint8_t* p = F.At(x, y);
      if (qRed(c) != p[0] || qGreen(c) != p[1] || qBlue(c) != p[2]) ++differ;
    }
  if (differ) return ::testing::AssertionFailure() << differ << " pixels differ";
  return ::testing::AssertionSuccess();
}

// A shown replay window at frame 20, with its replay and icons. Google Test calls TearDown even
// after a skip or a fatal failure in SetUp, so the clean-up has to cope with a window never made
// and a replay never filled.
class CopyPictures : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!ui::TGLCanvas::OpenGLAvailable(why)) GTEST_SKIP() << "OpenGL is not available: " << why;
    ASSERT_TRUE(sample::PendulumReplay(Replay));
    // Set before the window is built and cleared only after it is gone.
    base::IconsDataModule = &Icons;
    Window = std::make_unique<TRunPlayerWindow>(nullptr, Replay);
    Window->SetClientSize(480, 360);
    Window->Show();
    ui::testing::Settle();
    Window->FormResize();
    Window->SetFrame(20);
  }
  void TearDown() override {
    // The window was built on Replay, so it goes before the replay is freed.
    Window.reset();
    base::IconsDataModule = nullptr;
    if (Replay.Model) FreeRunReplay(Replay);
  }
  // Waits for the copy timer (200 ms) to fire and finish.
  void WaitForCopy() {
    // At most 100 rounds of 10 ms, at least a second against the timer's 200 ms. Running out of
    // rounds is no failure here; the caller's checks on the copy decide.
    for (int k = 0; k < 100 && Window->CopyBmpTimer->Enabled(); ++k) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      ui::testing::Settle();
    }
    ui::testing::Settle();
  }
  TFrame ReadBack() {
    TFrame f;
    // EXPECT, since ASSERT returns without a value and does not compile in a function that returns
    // a frame.
    EXPECT_TRUE(Window->PaintBox->ReadFramebuffer(f.Rgba, f.W, f.H));
    return f;
  }
  TRunReplay Replay;
  base::TIconsDataModule Icons{nullptr};
  std::unique_ptr<TRunPlayerWindow> Window;
  ui::TScriptedResponder responder;
};

}  // namespace

TEST_F(CopyPictures, TheClipboardHoldsTheViewsFramebuffer) {
  ui::Clipboard().Clear();
  Window->miClipboard->Click();
  // The click only starts the timer; the picture is there after WaitForCopy.
  EXPECT_TRUE(Window->CopyBmpTimer->Enabled());
  WaitForCopy();
  ui::TBitmap copied;
  ASSERT_TRUE(ui::Clipboard().GetBitmap(copied));
  EXPECT_TRUE(SamePixels(copied.Image(), ReadBack()));
}

TEST_F(CopyPictures, TheBitmapFileHoldsTheViewsFramebuffer) {
  const fs::path file = fs::temp_directory_path() / ("zq-copy-" + std::to_string(::getpid()) + ".bmp");
  // The answer must be waiting before the click, which asks for the file name.
  responder.AnswerFile(file.string());
  Window->miFile->Click();
  WaitForCopy();
  ASSERT_EQ(responder.FileRequests.size(), 1u);
  QImage saved;
  ASSERT_TRUE(saved.load(QString::fromStdString(file.string())));
  EXPECT_TRUE(SamePixels(saved, ReadBack()));
  fs::remove(file);
}

TEST_F(CopyPictures, ARecordingOfTheRunHoldsEveryFrame) {
  // "command -v" prints nothing when the program is not found.
  if (Shell("command -v ffprobe").empty()) GTEST_SKIP() << "ffprobe is not installed";
  const fs::path avi = fs::temp_directory_path() / ("zq-run-" + std::to_string(::getpid()) + ".avi");
  Window->AnimType = atAVI;
  Window->AnimEnabled = true;
  Window->CopyEveryStep = true;
  Window->AnimationCopyStep = Window->FrameStep();
  for (int k = 0; k < Window->FrameCount(); ++k) {
    Window->SetFrame(k);
    Window->CopyAFile();
  }
  // One picture per frame must be listed before the recording is put together.
  ASSERT_EQ(Window->BMPNameList.Count(), Window->FrameCount());
  Window->SaveAnimationTo(avi.string());
  // -count_frames makes ffprobe decode the stream and count, and p=0 drops the section name from
  // the line. ffprobe prints the fields in its own order, width and height before the count,
  // whatever order is asked for.
  const std::string probe = Shell("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                  "stream=nb_read_frames,width,height -of csv=p=0 '" + avi.string() + "'");
  EXPECT_EQ(probe, std::to_string(Window->PaintBox->Width()) + "," + std::to_string(Window->PaintBox->Height()) +
                       "," + std::to_string(Replay.Frames.size()) + "\n");
  fs::remove(avi);
}

// The model's picture written on save equals the save window's framebuffer.
TEST(SaveWindowPicture, ObjectBmpEqualsTheViewsFramebuffer) {
  std::string why;
  if (!ui::TGLCanvas::OpenGLAvailable(why)) GTEST_SKIP() << "OpenGL is not available: " << why;
  TRunReplay replay;
  ASSERT_TRUE(sample::PendulumReplay(replay));
  const fs::path folder = fs::temp_directory_path() / ("zq-object-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  {
    // The block ends the window's life before the replay, whose model it shows, is freed below.
    TSaveAnimationWindow w(nullptr);
    w.SetZQSimpleObject(replay.Model);
    w.SetOwnerForm(&w);
    ASSERT_TRUE(w.WriteObjectPicture(folder.string()));
    EXPECT_EQ(w.PaintBox->Width(), 218);
    EXPECT_EQ(w.PaintBox->Height(), 263);
    TFrame f;
    ASSERT_TRUE(w.PaintBox->ReadFramebuffer(f.Rgba, f.W, f.H));
    QImage saved;
    ASSERT_TRUE(saved.load(QString::fromStdString((folder / "object.bmp").string())));
    EXPECT_TRUE(SamePixels(saved, f));
    // Something of the model is drawn: not every pixel has the background's colour.
    int other = 0;
    // The top left pixel stands for the background, and a pixel counts once if its red or blue
    // differs from it. Without this check two equally blank pictures would pass; more than 100 of
    // the 218 x 263 = 57334 pixels must differ.
    for (int y = 0; y < f.H; ++y)
      for (int x = 0; x < f.W; ++x) other += f.At(x, y)[0] != f.At(0, 0)[0] || f.At(x, y)[2] != f.At(0, 0)[2];
    EXPECT_GT(other, 100) << w.FramesDrawn << " frames, " << w.ElementsDrawn << " elements, size " << w.CharactSize();
    ui::testing::RenderToPng(w, "save_window");
  }
  fs::remove_all(folder);
  FreeRunReplay(replay);
}
