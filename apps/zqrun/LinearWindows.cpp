/*
 * Opens a model and shows either its natural-frequency window or its equilibrium window,
 * interactively or unattended for a picture and optional animation frames. Global hooks, the
 * result windows and the icon module are replaced for the duration and put back in a fixed order
 * at the end. After the model is open, failures set the return code instead of returning, so this
 * teardown is always reached by normal control flow.
 */
#include "apps/zqrun/LinearWindows.h"

#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <filesystem>
#include <iostream>

#include "apps/zqrun/ViewModel.h"
#include "base/ui/BaseWindows.h"
#include "base/ui/IconsUnit.h"
#include "linan/ui/FreqRootForm.h"
#include "linan/ui/LinForm.h"
#include "platform/Dialogs.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Forms.h"
#include "sim/core/model/SimWindows.h"
#include "sim/integration/driver/BatchRun.h"
#include "simshell/ShellRedraw.h"
#include "simshell/ui/TrajectoryWindow.h"
#include "simshell/ui/SimulationForm.h"
#include "views/AnimationWindow.h"

namespace zq::apps {

namespace {

// The result windows while the frequency window animates a mode: the
// animation windows draw its frames and stay windows of their own.
class TLinearResultWindows : public simshell::TAnimationResultWindows {
 public:
  void ShowAgain() override {
    for (views::TAnimationWindow* w : views::AnimationWindowList()) w->Show();
  }
};

}  // namespace

int ShowLinearAnalysisWindow(const std::string& ModelDir, int Form, const std::string& PictureFile,
                             const std::string& FramesDir, int Width, int Height, int Frames) {
  if (!DisplayOrOffscreen(PictureFile, "linear-analysis window")) return 1;
  ui::InitWindowingLayer();
  base::InstallBaseWindows();
  std::string error;
  // The path is tidied as text, without looking at the disk: "models/./a/../b" becomes "models/b".
  const std::filesystem::path dir = std::filesystem::path(ModelDir).lexically_normal();
  // A hook that is not installed counts as a failure too; error is then empty and the general text
  // is printed.
  if (!sim::BatchRunHooks.OpenModel || !sim::BatchRunHooks.OpenModel(dir.string(), error)) {
    std::cerr << "zqrun: cannot open " << ModelDir << ": " << (error.empty() ? "the model cannot be read" : error)
              << "\n";
    return 1;
  }
  ui::TCustomForm* window = nullptr;
  linan::TFreqRootForm* frequencies = nullptr;
  linan::TLinForm* equilibrium = nullptr;
  // Just one of the two typed pointers is set, and the code below tests frequencies to learn which
  // window it has, while window serves the common calls.
  if (Form == 0)
    window = frequencies = new linan::TFreqRootForm(nullptr);
  else
    window = equilibrium = new linan::TLinForm(nullptr);
  // Set by the window's own destruction, so that later steps neither draw nor delete a window that
  // has already freed itself.
  bool gone = false;
  auto destroyed = [&gone](TObject*) { gone = true; };
  if (frequencies) frequencies->onDestroyEx = destroyed;
  if (equilibrium) equilibrium->onDestroyEx = destroyed;
  int code = 0;
  // The frequency window animates the modes in the model's animation
  // windows: one opens beside it (shown while the window runs modally, it is
  // the modal window's own).
  views::InitAnimationWindowsUnit();
  auto icons = std::make_unique<base::TIconsDataModule>(nullptr);
  base::IconsDataModule = icons.get();
  TLinearResultWindows results;
  sim::IResultWindows* oldResults = sim::SimWindows.Results;
  // The global points at a local object, so the old value must be restored before this function
  // returns.
  sim::SimWindows.Results = &results;
  simshell::TIntTrajectoryWindow* animation = nullptr;
  QPointer<QWidget> animationAlive;
  // Shared by both ways of running. The guard is needed because the user may close the animation
  // window, which leaves the plain pointer dangling.
  auto openAnimation = [&] {
    animation = simshell::CreateTrajectoryWindow(nullptr, true);
    if (!animation) return;
    animationAlive = animation->Widget();
    animation->Show();
  };
  if (PictureFile.empty()) {
    // The timer fires inside the modal loop started below, so the animation window appears after
    // the modal one. The captured locals are still alive then, because ShowModal has not returned.
    if (frequencies)
      QTimer::singleShot(0, window->Widget(), [&] {
        openAnimation();
        window->Show();
      });
    window->ShowModal();
    // A close that freed the window does it once the events are handled.
    ui::Application().ProcessMessages();
  } else {
    // Unattended: every message is answered with OK (No to questions).
    auto old = platform::SetMessageHandler([](const platform::TMessageRequest& r) {
      std::cout << "message: " << r.Text << "\n";
      return platform::TMessageAnswer{r.Buttons.Contains(platform::mbYes) ? platform::mrNo : platform::mrOk, false};
    });
    window->Show();
    if (frequencies) {
      frequencies->chkEV->SetChecked(true);
      frequencies->btnComputeClick();
      // Angular frequency is divided by 2 pi: 10 rad/s prints as 1.59155 Hz.
      for (double w : frequencies->NaturalFrequencies) std::cout << "frequency " << w / (2 * M_PI) << " Hz\n";
    } else {
      equilibrium->btnSteadyStartClick();
      std::cout << equilibrium->lbError->Caption() << "\n";
    }
    ui::Application().ProcessMessages();
    // The flag is tested first, so the widget of a destroyed window is not touched.
    if (gone || !window->Widget()->grab().save(QString::fromStdString(PictureFile), "PNG")) {
      std::cerr << "zqrun: the picture " << PictureFile << " cannot be written\n";
      code = 1;
    }
    if (code == 0 && frequencies && !FramesDir.empty()) {
      // The first mode animated in the model's animation window, its frames
      // written into FramesDir: a quarter of the period is five frames.
      openAnimation();
      if (!animation) {
        std::cerr << "zqrun: the animation window cannot be opened\n";
        code = 1;
      } else {
        // The requested size is that of the drawing area, so the space around it is added: with a
        // client width of 700, a paint box of 640 and Width 800, the client width becomes 860.
        animation->SetClientSize(Width + animation->ClientWidth() - animation->PaintBox->Width(),
                                 Height + animation->ClientHeight() - animation->PaintBox->Height());
        ui::Application().ProcessMessages();
        animation->FormResize();
        animation->SetRecordFolder(FramesDir);
        const auto oldPause = linan::TFreqRootForm::AnimationPause;
        const auto oldHook = simshell::AnimationWindowsRepaintHook;
        // An empty pause lets the frames follow each other without waiting, as nobody is watching.
        linan::TFreqRootForm::AnimationPause = [](int) {};
        int frame = 0;
        // Counts repaints and clicks the animate button again on the repaint numbered Frames, to
        // end the animation. The equality holds for one repaint only, so a second click cannot
        // start it again.
        simshell::AnimationWindowsRepaintHook = [&](void*) {
          if (++frame == Frames && frequencies->AnimationPhase()) frequencies->btnAnimateClick(frequencies->tbtnAnimate);
        };
        frequencies->sgFrequencies->SetRow(1);
        frequencies->SetActiveElementindex(0);
        frequencies->btnAnimateClick(frequencies->tbtnAnimate);
        // The hook refers to locals of this block and must be put back before they go out of
        // scope.
        simshell::AnimationWindowsRepaintHook = oldHook;
        linan::TFreqRootForm::AnimationPause = oldPause;
        std::cout << animation->FramesRecorded() << " frames of mode 1 in " << FramesDir << "\n";
        // Having no frames at all is an error as well, even if no write failed.
        if (animation->RecordFailures() > 0 || animation->FramesRecorded() == 0) {
          std::cerr << "zqrun: frames of the mode animation cannot be written into " << FramesDir << "\n";
          code = 1;
        }
      }
    }
    platform::SetMessageHandler(old);
  }
  // The windows go first, while the units they rely on are still set up. The global pointers are
  // reset before their objects die, and the model is freed last because the windows work on it.
  if (animation && animationAlive) delete animation;
  sim::SimWindows.Results = oldResults;
  base::IconsDataModule = nullptr;
  icons.reset();
  if (!gone) delete window;
  views::FinalizeAnimationWindowsUnit();
  if (sim::BatchRunHooks.FreeModel) sim::BatchRunHooks.FreeModel();
  return code;
}

}  // namespace zq::apps
