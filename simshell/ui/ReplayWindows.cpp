#include "simshell/ui/ReplayWindows.h"

#include <QImage>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "platform/rtl/Format.h"
#include "base/Startup.h"
#include "platform/HeldInput.h"
#include "platform/rtl/StringList.h"
#include "platform/ui/Controls.h"
#include "sim/core/MainObject.h"
#include "sim/core/subsystem/SimulationServices.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "sim/integration/driver/BatchRun.h"
#include "simshell/ShellRedraw.h"
#include "simshell/XVAReplay.h"
#include "simshell/ui/IntAnimationWindow.h"
#include "simshell/ui/SimulationDataModule.h"
#include "simshell/ui/SimulationForm.h"
#include "simshell/ui/TrajectoryWindow.h"
#include "simshell/ui/XVAPauseForm.h"
#include "views/CameraControl.h"

namespace zq::simshell {

namespace {

// The result file of a model directory: "<dir>/<dir name>.xva".
std::string ResultFileOf(const std::string& ModelDir) {
  std::filesystem::path dir = std::filesystem::path(ModelDir).lexically_normal();
  if (dir.filename().empty()) dir = dir.parent_path();
  if (dir.filename() == ".") dir = std::filesystem::absolute(dir).lexically_normal().parent_path();
  return (dir / (dir.filename().string() + ".xva")).string();
}

// The view fitted to the extents of every displayed record of the run; the
// replay's answer. RecordStep gets the model time between the first two
// displayed records (0 with fewer).
int FitToTheRun(TIntAnimationWindow& W, const std::string& File, double& RecordStep) {
  std::vector<double> times;
  numerics::TMiniMaxer x, y, z;
  x.Init();
  y.Init();
  z.Init();
  // The pass is not shown: the window keeps its first frame until the
  // fitted replay draws (it only measures the scene meanwhile).
  W.BeginUpDate();
  struct TShowAgain {
    TIntAnimationWindow& W;
    ~TShowAgain() { W.EndUpDate(); }
  } showAgain{W};
  auto gather = [&] {
    TVector3 lo(0.0), hi(0.0);
    W.EndUpDate();
    W.GetObjectGabarites(lo, hi);
    W.BeginUpDate();
    if (lo.sub(hi).abs() == 0) return;
    x.Add(lo[1]), x.Add(hi[1]), y.Add(lo[2]), y.Add(hi[2]), z.Add(lo[3]), z.Add(hi[3]);
  };
  gather();
  OnXVAReplayRecord = [&] {
    gather();
    if (times.size() < 2) times.push_back(W.CurrentModelTime());
  };
  const std::string folder = W.RecordFolder();
  W.SetRecordFolder({});
  int answer = 0;
  {
    // The pass only measures the run: a key pressed meanwhile pauses
    // nothing, it reaches the windows as it comes (and turns the view).
    platform::TReleasedInputScope keys;
    answer = ReplayXVAFile(File, true);
  }
  OnXVAReplayRecord = nullptr;
  W.SetRecordFolder(folder);
  RecordStep = times.size() == 2 ? times[1] - times[0] : 0;
  if (x.HasValue && W.GLView &&
      views::FitExtents(TVector3(x.Min, y.Min, z.Min), TVector3(x.Max, y.Max, z.Max), *W.GLView))
    W.GLView->InitScene();
  return answer;
}

// Holds a replay to the pace of the run: each displayed record waits until
// as much wall time has passed since the last one as model time lies
// between them. A record that comes late (a pause, a slow frame) starts
// the pace anew from itself, so nothing is played fast to catch up.
class TRunPace {
 public:
  void Wait() {
    using clock = std::chrono::steady_clock;
    const double t = sim::MainObject ? sim::MainObject->GetMOTime() : sim::ModelTime;
    if (fStarted && t > fModelTime) {
      const clock::time_point due = fDue + std::chrono::duration_cast<clock::duration>(
                                               std::chrono::duration<double>(std::min(t - fModelTime, 10.0)));
      while (clock::now() < due) {
        ui::Application().ProcessMessages();
        const auto left = due - clock::now();
        std::this_thread::sleep_for(std::min<clock::duration>(left, std::chrono::milliseconds(5)));
      }
      fDue = due;
    }
    const clock::time_point now = clock::now();
    if (!fStarted || now - fDue > std::chrono::milliseconds(100)) fDue = now;
    fStarted = true;
    fModelTime = t;
  }

 private:
  bool fStarted = false;
  double fModelTime = 0;
  std::chrono::steady_clock::time_point fDue;
};

}  // namespace

bool OpenModelFolderForWindows(const std::string& ModelDir, std::string& Error) {
  if (!sim::BatchRunHooks.OpenModel) {
    Error = "the simulation model's services are not installed";
    return false;
  }
  std::error_code ec;
  if (!std::filesystem::is_directory(ModelDir, ec)) {
    Error = ModelDir + ": no model directory";
    return false;
  }
  if (!sim::BatchRunHooks.OpenModel(ModelDir, Error)) {
    if (Error.empty()) Error = ModelDir + ": the model cannot be opened";
    return false;
  }
  return true;
}

int ReplayModelInWindows(const std::string& ModelDir, const TReplayWindowOptions& Options, std::string& Error) {
  if (!OpenModelFolderForWindows(ModelDir, Error)) return 1;
  std::error_code ec;
  const std::string file = ResultFileOf(ModelDir);
  if (!std::filesystem::exists(file, ec)) {
    Error = Format(base::LocalisedStrings(378), {file}) + " There is no result file: run the model first.";
    if (sim::BatchRunHooks.FreeModel) sim::BatchRunHooks.FreeModel();
    return 1;
  }
  // The replay's messages: shown in an interactive replay, logged otherwise.
  const bool batch = base::BatchMode;
  base::BatchMode = !Options.Interactive;
  std::vector<std::string> logged;
  const base::TMessageLoggedEvent savedHook = base::OnMessageLogged;
  base::OnMessageLogged = [&](const std::string& Line) {
    logged.push_back(Line);
    if (savedHook) savedHook(Line);
  };
  const bool ownLog = !base::MessageLog;
  if (ownLog) base::MessageLog = std::make_unique<TStringList>();
  auto module = std::make_unique<TdmSimulation>(nullptr);
  // A replay that writes frames or a video is not paused by a key.
  if (!Options.Interactive) XVAPauseRequest = nullptr;
  auto form = std::make_unique<TSimulationForm>(nullptr);
  form->Show();
  TIntAnimationWindow* window = CreateTrajectoryWindow(nullptr, true);
  int code = 0;
  if (window) {
    window->Show();
    ui::Application().ProcessMessages();
    // The paint box gets the size asked: the client area grows by what the
    // bars around the paint box take.
    window->SetClientSize(Options.Width + window->ClientWidth() - window->PaintBox->Width(),
                          Options.Height + window->ClientHeight() - window->PaintBox->Height());
    ui::Application().ProcessMessages();
    window->FormResize();
    RecomputeAndRedraw();
    double recordStep = 0;
    const int fitted = FitToTheRun(*window, file, recordStep);
    // The first picture in the fitted view.
    RecomputeAndRedraw();
    if (Options.OnWindowReady) Options.OnWindowReady(*window);
    if (fitted != 0) {
      Error = !logged.empty() ? logged.back() : "error " + std::to_string(fitted) + " with " + file;
      code = 1;
    } else if (!Options.PictureFile.empty()) {
      RecomputeAndRedraw();
      if (!window->Widget()->grab().save(QString::fromStdString(Options.PictureFile), "PNG")) {
        Error = "the picture " + Options.PictureFile + " cannot be written";
        code = 1;
      }
    } else {
      window->SetRecordFolder(Options.FramesDir);
      if (!Options.RecordingFile.empty()) {
        // A frame at every displayed record, played back at the run's pace;
        // the replay's end writes the video.
        window->AnimType = Options.RecordingType;
        window->AnimEnabled = true;
        window->CopyEveryStep = true;
        window->AnimationCopyStep = recordStep > 0 ? recordStep : 0.02;
        window->TimeAVIFactor = 1;
        window->StartAnimation = 0;
        window->AnimationFileName = Options.RecordingFile;
      }
      int replayed = 0;
      {
        // A replay that writes frames or a video is not paused by a key:
        // the keys reach the windows as they come.
        std::optional<platform::TReleasedInputScope> keys;
        if (!Options.Interactive) keys.emplace();
        // A replay to look at runs at the pace of the run; who watches the
        // records still sees each first.
        TRunPace pace;
        const std::function<void()> watcher = OnXVAReplayRecord;
        if (Options.Interactive)
          OnXVAReplayRecord = [&pace, watcher] {
            if (watcher) watcher();
            pace.Wait();
          };
        struct TNoPace {
          std::function<void()> Watcher;
          ~TNoPace() { OnXVAReplayRecord = Watcher; }
        } noPace{watcher};
        replayed = ReplayXVAFile(file, !Options.Interactive);
      }
      if (replayed != 0) {
        Error = !logged.empty() ? logged.back() : "error " + std::to_string(replayed) + " with " + file;
        code = 1;
      } else if (window->RecordFailures() > 0) {
        Error = "frames of the replay cannot be written into " + Options.FramesDir;
        code = 1;
      } else if (!Options.RecordingFile.empty()) {
        if (window->LastAnimationFile != Options.RecordingFile) {
          Error = "the recording " + Options.RecordingFile + " is not written" +
                  (!logged.empty() ? ": " + logged.back() : std::string());
          code = 1;
        } else if (Options.OnRecordingWritten) {
          Options.OnRecordingWritten(window->LastAnimationFile, window->LastAnimationFrames);
        }
      }
    }
    window->CanClose = false;
    delete window;
  } else {
    Error = ModelDir + ": no model is open";
    code = 1;
  }
  form.reset();
  module.reset();
  base::OnMessageLogged = savedHook;
  if (ownLog) base::MessageLog.reset();
  base::BatchMode = batch;
  if (sim::BatchRunHooks.FreeModel) sim::BatchRunHooks.FreeModel();
  return code;
}

}  // namespace zq::simshell
