#pragma once
// A run's result file played on the windows of the simulation: the model
// directory is opened into the simulation model, the data module, the
// simulation window and one animation window are made, the view is fitted
// to the whole run (by a pass over the file that no key pauses), and
// "<model>.xva" is replayed through ReplayXVAFile.

#include <functional>
#include <string>

#include "views/CopyAnimationWindow.h"

namespace zq::simshell {

class TIntAnimationWindow;

struct TReplayWindowOptions {
  // Every displayed record is written there as "frameNNNNN.png".
  std::string FramesDir;
  // The window's first frame (the state at time 0) as a picture; then no
  // replay follows.
  std::string PictureFile;
  // The paint box's size.
  int Width = 640, Height = 480;
  // The end of the file shows its message and the end pause, and a key
  // pauses the replay; the records are shown at the pace of the run's model
  // time (a second of the run plays in a second).
  bool Interactive = false;
  // Every displayed record is recorded into this video (AVI or GIF by
  // RecordingType) at the pace of the run's records; the written file and
  // its frame count go to OnRecordingWritten.
  std::string RecordingFile;
  views::TAnimationType RecordingType = views::atAVI;
  std::function<void(const std::string& File, int Frames)> OnRecordingWritten;
  // Called once the animation window is fitted, before the replay: a seam
  // for those who act on the window (tests send it input); zqrun leaves it
  // empty.
  std::function<void(TIntAnimationWindow& Window)> OnWindowReady;
};

// Opens the model of ModelDir through the run services for the
// simulation's windows; false with Error saying why (the services are not
// installed, no such folder, the model cannot be opened).
bool OpenModelFolderForWindows(const std::string& ModelDir, std::string& Error);

// 0 when the file was played; otherwise 1 with Error saying why (the model
// cannot be opened, no result file, the replay's error message). The
// simulation model's run services must be installed (zqrun's start-up) and
// the windowing layer initialised.
int ReplayModelInWindows(const std::string& ModelDir, const TReplayWindowOptions& Options, std::string& Error);

}  // namespace zq::simshell
