/*
 * Keeps the frames of a recording as bitmap files and turns them into a video at the end. FrameDue
 * sets the pace, StoreFrame saves and lists a frame, and WriteAnimationTo passes the list to the
 * AVI writer or to WriteGif. Video frames live in a folder made on first use, which can be removed
 * only after its files, so deleting the files comes before RemoveFrameFolder throughout.
 */
#include "views/FrameRecorder.h"

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/ui/ProcessForms.h"
#include "platform/rtl/Format.h"
#include "platform/ui/Controls.h"
#include "platform/ui/VideoFrames.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "views/AviWriter.h"
#include "views/ScopeExit.h"

namespace zq::views {

namespace fs = std::filesystem;

namespace {
enum : int {
  txtWriting = 25,        // the progress window's text, "%s" the type
  txtFrameNotSaved = 861  // a frame could not be saved: file, type; Yes goes on, No pauses
};
}  // namespace

void DeleteFrameFiles(const TStringList& List) {
  for (int i = 0; i < List.Count(); ++i) {
    // Errors are dropped, so a file already gone does not keep the rest from being deleted.
    std::error_code ec;
    fs::remove(List[i], ec);
  }
}

TFrameRecorder::~TFrameRecorder() { RemoveFrameFolder(); }

bool TFrameRecorder::FrameDue(double T) {
  if (!AnimEnabled) return false;
  if (!(T >= StartAnimation + AnimationCopyStep || CopyEveryStep)) return false;
  // Moving on by one step keeps the frames on the grid: with a step of 0.1 from 0, a frame taken
  // at 0.13 leaves the next due at 0.2, not 0.23. After a long simulation step the following calls
  // catch up, one frame each.
  StartAnimation += AnimationCopyStep;
  return true;
}

std::string TFrameRecorder::VideoFrameName(int Number) {
  if (fFrameFolder.empty() || !fs::is_directory(fFrameFolder)) {
    // mkdtemp makes the folder with mode 0700 under a name nobody knew.
    std::string tmpl = (fs::path(PathToTemp) / "zq-frames-XXXXXX").string();
    // mkdtemp writes the final name over the X's in place, hence the modifiable string.
    if (!::mkdtemp(tmpl.data())) return {};
    fFrameFolder = tmpl;
  }
  return (fs::path(fFrameFolder) / "frame").string() + std::to_string(Number) + ".bmp";
}

void TFrameRecorder::RemoveFrameFolder() {
  if (fFrameFolder.empty()) return;
  std::error_code ec;
  fs::remove(fFrameFolder, ec);  // only when empty
  // The name is forgotten only when the folder is gone; one that still holds files stays known and
  // is used further.
  if (!fs::exists(fFrameFolder, ec)) fFrameFolder.clear();
}

void TFrameRecorder::DiscardFrames() {
  DeleteFrameFiles(BMPNameList);
  BMPNameList.Clear();
  RemoveFrameFolder();
}

void TFrameRecorder::StoreFrame(const std::string& Name, const std::function<bool(ui::TBitmap&)>& Capture) {
  ui::TBitmap frame;
  // The tests run in this order: without a name nothing is captured, and a name is listed only
  // once its file has been saved.
  if (!Name.empty() && Capture(frame) && frame.SaveToFile(Name)) {
    BMPNameList.Add(Name);
    return;
  }
  if (AnimType == graphs::atBMP) return;
  // Recording goes off before the message is shown, so no further frame is taken while it waits
  // for an answer.
  AnimEnabled = false;
  const int answer = base::ShowProgramMessage(
      Format(base::LocalisedStrings(txtFrameNotSaved), {Name, std::string(AnimType == graphs::atAVI ? "avi" : "gif")}),
      base::mtError, {base::mbYes, base::mbNo});
  if (answer == ui::mrNo) sim::PauseRequested = true;
  // The frames are gone, and so are their names: the next recording starts
  // from an empty list.
  DiscardFrames();
}

void TFrameRecorder::WriteAnimationTo(ui::TComponent* Owner, TAviWriter& Writer, const std::string& FileName,
                                      TStringList& List, double FrameTime, graphs::TAnimationType Type,
                                      bool DiscardOnError) {
  auto* progress = new base::TProcessForm(Owner);
  ProgressWindow = progress;
  bool written = false;
  // Runs on every way out, exceptions included. ProgressWindow is cleared before the form is
  // deleted, so it never points to a deleted form.
  const TScopeExit close([&] {
    ui::Screen().SetCursor(ui::crDefault);
    progress->Close();
    ProgressWindow = nullptr;
    delete progress;
    if (!written && DiscardOnError && (Type == graphs::atAVI || Type == graphs::atGIF)) {
      DeleteFrameFiles(List);
      List.Clear();
      // Only the recorder's own list has its frames in the recorder's folder; a caller's list
      // leaves that folder alone.
      if (&List == &BMPNameList) RemoveFrameFolder();
    }
  });
  LastProgressText = Format(base::LocalisedStrings(txtWriting),
                            {std::string(Type == graphs::atAVI ? "AVI" : Type == graphs::atGIF ? "GIF" : "")});
  progress->ProcessText->SetCaption(LastProgressText);
  progress->ProgressBar->SetMax(std::max(1, List.Count()));
  progress->Show();
  ui::Application().ProcessMessages();
  ui::Screen().SetCursor(ui::crHourGlass);
  // Nothing to write counts as success, and an existing file of that name is left as it is.
  if (List.Count() == 0) {
    written = true;
    return;
  }
  if (Type == graphs::atAVI) {
    Writer.FileNameList.Assign(List);
    Writer.HighQuality = HighQualityAVI;
    std::error_code ec;
    fs::remove(FileName, ec);
    Writer.FileName = FileName;
    // At least a millisecond a frame: a shorter one would make the rate
    // 1000/0.
    Writer.FrameTime = std::max(1, int(std::lround(FrameTime * 1000)));
    Writer.Write(progress->ProgressBar);
  } else if (Type == graphs::atGIF) {
    WriteGif(FileName, List);
  }
  written = true;
  ui::Application().ProcessMessages();
  LastAnimationFile = FileName;
  // Counted here because the list is emptied below.
  LastAnimationFrames = List.Count();
  if (Type == graphs::atAVI || Type == graphs::atGIF) {
    DeleteFrameFiles(List);
    List.Clear();
    if (&List == &BMPNameList) RemoveFrameFolder();
  }
  // Matters for numbered pictures: their names are dropped while the files stay.
  List.Clear();
}

void TFrameRecorder::WriteGif(const std::string& FileName, const TStringList& List) {
  ui::TProgressBar* bar = ProgressWindow ? ProgressWindow->ProgressBar : nullptr;
  if (bar) bar->SetPosition(0);
  video::TGifFileWriter gif(FileName);
  for (int i = 0; i < List.Count(); ++i) {
    ui::TBitmap b;
    // One unreadable frame ends the whole GIF; the exception passes through WriteAnimationTo to
    // its caller.
    if (!b.LoadFromFile(List[i]) || b.Empty()) throw video::EVideoError("Invalid bitmap");
    gif.AddFrame(ui::RgbImageOf(b));
    // With a maximum of 5 and 5 frames, the second frame (i = 1) puts the bar at 2.
    if (bar) bar->SetPosition(int(std::lround(double(bar->Max()) * (i + 1) / List.Count())));
  }
  gif.Finish();
}

}  // namespace zq::views
