#pragma once
// The recording animation window: while a folder is set, every frame the
// program asks it to record (CopyAFile) is written there as a picture
// "frameNNNNN.png" of the canvas, numbered from 0. The pictures and videos of the window's own commands come
// with the small windows.

#include <functional>
#include <string>

#include "views/AnimationWindow.h"

namespace zq::views {

class TCopyAnimationWindow : public TAnimationWindow {
  ZQ_CLASS(TCopyAnimationWindow, TAnimationWindow)
 public:
  explicit TCopyAnimationWindow(ui::TComponent* Owner);

  // The folder of the recorded frames (created when missing); empty: the
  // window does not record.
  const std::string& RecordFolder() const { return fRecordFolder; }
  void SetRecordFolder(const std::string& Folder);
  bool Recording() const { return !fRecordFolder.empty(); }
  // Frames written since the recording began.
  int FramesRecorded() const { return fFramesRecorded; }
  // Frames that could not be written.
  int RecordFailures() const { return fRecordFailures; }
  // Records the current frame when the window records.
  void CopyAFile();
  // Finishes the recorded animation (the frames are written as they come;
  // the count of finished animations grows).
  void SaveAnimation() { ++fAnimationsSaved; }
  int AnimationsSaved() const { return fAnimationsSaved; }
  // After each frame written, with its file (tests).
  std::function<void(const std::string& File)> OnFrameRecorded;

 private:
  std::string fRecordFolder;
  int fFramesRecorded = 0;
  int fRecordFailures = 0;
  int fAnimationsSaved = 0;
};

}  // namespace zq::views
