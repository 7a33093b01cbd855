#pragma once
// The animation window that records a run: at each step it saves its view
// as a numbered bitmap file once the recording interval of model time has
// passed, and at the end of the run joins the frames into an AVI video, an
// animated GIF, or leaves them as numbered pictures.

#include <functional>
#include <memory>
#include <string>

#include "platform/rtl/StringList.h"
#include "graphs/animation/AnimCopyFrm.h"
#include "views/AnimationWindow.h"
#include "views/AviWriter.h"
#include "views/FrameRecorder.h"

namespace zq::views {

// The recording settings dialog and the kinds of recording are the graph
// windows' own.
using graphs::TAnimCopyFrm;
using graphs::TAnimationType;
using graphs::atAVI;
using graphs::atBMP;
using graphs::atGIF;

// The folder of recordings (<folder>/<model name>/<mask>...); empty: the
// data folder's "Results".
extern std::string ResultsFolder;
std::string RecordingsFolder();

class TCopyAnimationWindow : public TAnimationWindow, public TFrameRecorder {
  ZQ_CLASS(TCopyAnimationWindow, TAnimationWindow)
 public:
  explicit TCopyAnimationWindow(ui::TComponent* Owner);
  ~TCopyAnimationWindow() override;

  ui::TMenuItem *itAnimation, *itSaveAnimation2, *miSplitter5;
  TAviWriter* AviWriter1;

  // When set, SaveAnimation writes the recording into this file (as given)
  // instead of the recordings folder.
  std::string AnimationFileName;
  // The model time that frames are due against (the simulation model's).
  virtual double CurrentModelTime() const;

  // Opens the recording settings; OK takes them and starts the interval at
  // the current model time.
  void itAnimationClick(TObject* Sender);
  // Records one frame when it is due.
  void CopyAFile();
  // Writes the recording under <recordings>/<model>/<mask> (or into
  // AnimationFileName when that is set) and switches recording off (also
  // when writing raises).
  void SaveAnimation();
  // The same into FileName (its extension is the type's).
  void SaveAnimationTo(const std::string& FileName);
  // Writes List as BaseName + ".avi" or ".gif" (nothing for atBMP) at
  // FrameTime seconds a frame, deletes the frames of a video and empties the
  // list; the progress window is shown meanwhile and closed in every case.
  void WriteAnimationFile(const std::string& BaseName, TStringList& List, double FrameTime, TAnimationType Type);

  // Every displayed frame also as a picture into a folder (the replay's
  // "--frames"): frame00000.png ... while a folder is set.
  const std::string& RecordFolder() const { return fRecordFolder; }
  void SetRecordFolder(const std::string& Folder);
  bool Recording() const { return !fRecordFolder.empty(); }
  int FramesRecorded() const { return fFramesRecorded; }
  int RecordFailures() const { return fRecordFailures; }
  // Told of every frame file written. The program needs no word of them
  // (the files are the result): left empty on purpose, a seam for
  // tests and for a caller that follows the recording.
  std::function<void(const std::string& File)> OnFrameRecorded;

 private:
  void WriteRecordingTo(const std::string& FileName, TStringList& List, double FrameTime, TAnimationType Type);
  // The file of frame Number, "" when no folder can take it.
  std::string FrameFileName(int Number);
  void ResetRecording();
  std::string fRecordFolder;
  int fFramesRecorded = 0;
  int fRecordFailures = 0;
};

}  // namespace zq::views
