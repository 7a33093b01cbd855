#pragma once
// The frames of a window's recording: the clock that says when the next
// frame is due, the files the frames are kept in until the recording ends
// (the frames of a video in a folder of the recording's own), and the end
// of a recording as an AVI video or an animated GIF. The recording windows
// (the run's animation windows and the CAD windows) take it in as a second
// base.

#include <functional>
#include <string>

#include "graphs/animation/AnimationWriter.h"
#include "platform/rtl/StringList.h"
#include "platform/ui/Graphics.h"

namespace zq::base {
class TProcessForm;
}
namespace zq::ui {
class TComponent;
}

namespace zq::views {

class TAviWriter;

// Deletes every file named in the list (the list stays as it is).
void DeleteFrameFiles(const TStringList& List);

class TFrameRecorder {
 public:
  virtual ~TFrameRecorder();

  // The frame files of the current recording, in order.
  TStringList BMPNameList;
  // The model time of the last recorded frame.
  double StartAnimation = 0;
  // Model time between frames, and the factor from model time to video time.
  double AnimationCopyStep = 0.1;
  double TimeAVIFactor = 1;
  std::string FileMask;
  graphs::TAnimationType AnimType = graphs::atAVI;
  bool AnimEnabled = false;
  // Record at every step whatever the interval.
  bool CopyEveryStep = false;
  bool HighQualityAVI = true;
  // Where the folders of the frames of a video are made.
  std::string PathToTemp;
  // The file and frame count of the last recording written (empty and 0
  // until one is).
  std::string LastAnimationFile;
  int LastAnimationFrames = 0;
  // The progress window while a recording is written (null otherwise), and
  // the text it showed last.
  base::TProcessForm* ProgressWindow = nullptr;
  std::string LastProgressText;

  // Recording is on and model time T is due for a frame (T has passed the
  // last frame by the step, or every step is recorded); a due frame moves
  // the last frame's time on by one step (not to T).
  bool FrameDue(double T);
  // The file of video frame Number in the recording's own folder: made
  // new (mode 0700) in PathToTemp on first use, so that no other user's
  // name can take the frames. "" when no folder can be made.
  std::string VideoFrameName(int Number);
  // The recording's own folder ("" while there is none).
  const std::string& FrameFolder() const { return fFrameFolder; }
  // Saves the captured frame as Name and lists it. When that fails for a
  // video: recording stops, message 861 asks whether to go on (No pauses
  // the run), and the frames go together with their names. A picture that
  // cannot be saved is passed over.
  void StoreFrame(const std::string& Name, const std::function<bool(ui::TBitmap&)>& Capture);
  // Deletes the listed frames and empties the list; the recording's own
  // folder goes with them.
  void DiscardFrames();
  // Writes List into FileName as Type at FrameTime seconds a frame (an AVI
  // through Writer), with a progress window owned by Owner that is closed
  // in every case. The frames of a video are deleted and the list emptied
  // afterwards; with DiscardOnError also when writing raises (the error
  // goes on to the caller).
  void WriteAnimationTo(ui::TComponent* Owner, TAviWriter& Writer, const std::string& FileName, TStringList& List,
                        double FrameTime, graphs::TAnimationType Type, bool DiscardOnError);
  // The listed bitmaps as an animated GIF; the progress window's bar (when
  // one is open) follows the frames.
  void WriteGif(const std::string& FileName, const TStringList& List);

 protected:
  // Removes the recording's own folder when it is empty.
  void RemoveFrameFolder();

 private:
  std::string fFrameFolder;
};

}  // namespace zq::views
