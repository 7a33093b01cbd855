// The replay window as zqrun --replay opens it, on the run the host's
// command 2 wrote, on a screen of the test's own: the pass that fits the
// view to the run draws nothing, then the replay draws its records in the
// fitted view, and "Продолжить" on the end pause (a real click) ends it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include <unistd.h>

#include "apps/plugin/Units.h"
#include "base/ProcessIndicator.h"
#include "base/ui/ProcessForms.h"
#include "apps/plugin/tests/LibraryRegistry.h"
#include "apps/plugin/tests/screen/StartedLibraryOnScreen.h"
#include "cad/host/HostCommands.h"
#include "platform/ui/Responder.h"
#include "platform/ui/testing/RealDisplay.h"
#include "platform/ui/testing/UiTesting.h"
#include "platform/ui/tests/screen/ScreenOfTests.h"
#include "simshell/ShellRedraw.h"
#include "simshell/XVAReplay.h"
#include "views/AnimationWindow.h"
#include "simshell/ui/IntAnimationWindow.h"
#include "simshell/ui/ReplayWindows.h"
#include "simshell/ui/XVAPauseForm.h"

using namespace zq;
namespace fs = std::filesystem;
namespace uit = zq::ui::testing;

namespace {

class ReplayWindowOnScreen : public apps::testing::TStartedLibraryOnScreen {};

TEST_F(ReplayWindowOnScreen, TheFittingPassDrawsNothingAndTheReplayDrawsItsRecords) {
  ASSERT_TRUE(cad::HostCommandHooks.RunModelDirectory);
  const fs::path dir = fs::path(std::getenv("HOME")) / "replay" / "PendulumPictureModel";
  fs::create_directories(dir);
  for (const auto& e : fs::directory_iterator(fs::path(ZQ_SOURCE_DIR) / "data/samples/PendulumPictureModel"))
    if (e.is_regular_file()) fs::copy_file(e.path(), dir / e.path().filename(), fs::copy_options::overwrite_existing);
  ASSERT_EQ(cad::HostCommandHooks.RunModelDirectory(dir.string(), {"--end=0.5"}), 0);

  ui::TScriptedResponder answers;
  int framesBeforeFit = -1, framesAfterFit = -1, records = 0, framesAtEnd = -1;
  QImage fitted, playing;
  simshell::TIntAnimationWindow* window = nullptr;
  // The end pause: its "Продолжить", as a person clicks it. On a loaded
  // machine the window manager may still be placing the pause when the
  // first click comes, so a missed click is given again, as a person
  // would; after 30 s of missed clicks the pause is ended by hand and the
  // test fails rather than waiting for ever.
  QTimer answer;
  answer.setInterval(50);
  int clicks = 0;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    simshell::TXVAPauseForm* pause = simshell::XVAPauseForm;
    if (!pause || !pause->Visible() || pause->PauseResult >= 0) return;
    if (clicks == 0) {
      if (window) framesAtEnd = window->FramesDrawn;
      uit::Settle();
      uit::SaveShot(fDisplay->Grab(), "replay_end_pause");
      // The replay's progress windows and its pause stand beside the
      // animation window, not over the picture the person watches.
      if (window) {
        const QRect picture = window->Widget()->frameGeometry();
        std::vector<QWidget*> others = {pause->Widget()};
        if (base::ProcessForm)
          if (base::TProcessForm* progress = base::ProcessWindowOf(base::ProcessForm)) others.push_back(progress->Widget());
        for (QWidget* top : QApplication::topLevelWidgets())
          if (top->objectName() == "ProcessInfoTable") others.push_back(top);
        EXPECT_GE(others.size(), 3u) << "a progress window is missing";
        for (QWidget* other : others)
          if (other->isVisible())
            EXPECT_FALSE(other->frameGeometry().intersects(picture))
                << other->objectName().toStdString() << " \"" << other->windowTitle().toStdString()
                << "\" lies over the animation window";
      }
      answer.setInterval(1000);
    }
    if (++clicks > 30) {
      answer.stop();
      ADD_FAILURE() << "the click on the end pause's button never reached it";
      pause->PauseResult = 0;
      return;
    }
    fDisplay->Click(uit::ScreenRect(*pause->btnContinue->Widget()).center());
  });
  simshell::TReplayWindowOptions options;
  options.Interactive = true;
  options.Width = 500;
  options.Height = 400;
  // The window is made inside the replay: its frames counted at the first
  // repaint of the animation windows (the first picture, before the
  // fitting pass) and when it is fitted; the fitting pass repaints at every
  // record it reads.
  bool ready = false;
  int repaintsWhileFitting = 0;
  const auto savedRepaint = simshell::AnimationWindowsRepaintHook;
  simshell::AnimationWindowsRepaintHook = [&](void* Sender) {
    if (savedRepaint) savedRepaint(Sender);
    if (ready || views::AnimationWindowList().empty()) return;
    if (framesBeforeFit < 0) {
      window = dynamic_cast<simshell::TIntAnimationWindow*>(views::AnimationWindowList().back());
      if (window) framesBeforeFit = window->FramesDrawn;
      return;
    }
    ++repaintsWhileFitting;
  };
  options.OnWindowReady = [&](simshell::TIntAnimationWindow& W) {
    ready = true;
    window = &W;
    framesAfterFit = W.FramesDrawn;
    uit::Settle();
    fitted = fDisplay->Grab().copy(uit::ScreenRect(*W.PaintBox->Widget()));
    simshell::OnXVAReplayRecord = [&] {
      if (++records == 25) playing = fDisplay->Grab().copy(uit::ScreenRect(*window->PaintBox->Widget()));
    };
    answer.start();
  };
  // A replay that never ends says where it stood, instead of waiting for
  // the test runner's time-out.
  std::mutex watchMutex;
  std::condition_variable watchWake;
  bool finished = false;
  std::thread watchdog([&] {
    std::unique_lock lock(watchMutex);
    if (watchWake.wait_for(lock, std::chrono::seconds(240), [&] { return finished; })) return;
    std::fprintf(stderr,
                 "the replay did not end in 240 s: window %s, fitted %s, records %d, clicks on the end pause %d, "
                 "pause shown %s\n",
                 window ? "made" : "not made", ready ? "yes" : "no", records, clicks,
                 simshell::XVAPauseForm ? "yes" : "no");
    std::fflush(stderr);
    _exit(2);
  });
  std::string error;
  const int code = simshell::ReplayModelInWindows(dir.string(), options, error);
  {
    std::lock_guard lock(watchMutex);
    finished = true;
  }
  watchWake.notify_all();
  watchdog.join();
  simshell::OnXVAReplayRecord = nullptr;
  simshell::AnimationWindowsRepaintHook = savedRepaint;
  answer.stop();
  EXPECT_EQ(code, 0) << error;
  ASSERT_GE(framesBeforeFit, 0) << "the window was never repainted";
  EXPECT_GE(repaintsWhileFitting, 50) << "the fitting pass did not read the run";
  // The fitting pass reads the whole run (50 records) and draws none of
  // them, only the first picture in the fitted view after it; the replay
  // draws every record.
  EXPECT_EQ(framesAfterFit, framesBeforeFit + 1) << "the fitting pass drew the run unfitted";
  EXPECT_GE(records, 50);
  EXPECT_GE(framesAtEnd - framesAfterFit, 50) << "the replay did not draw its records";
  ASSERT_FALSE(fitted.isNull());
  ASSERT_FALSE(playing.isNull());
  uit::SaveShot(fitted, "replay_fitted");
  uit::SaveShot(playing, "replay_playing");
  EXPECT_GT(uit::DifferentPixels(fitted, playing, 40), 0.002) << "the replay's picture did not change";
}

}  // namespace
