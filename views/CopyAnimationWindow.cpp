/*
 * Adds recording to the animation window and leaves timing, frame storage and encoding to
 * TFrameRecorder. The menu handler takes the settings from a modal dialog; each CopyAFile call
 * then asks FrameDue whether model time has moved on far enough and hands StoreFrame a file name
 * and a capture callback. SaveAnimation and SaveAnimationTo end the recording: both reach
 * WriteAnimationTo through WriteRecordingTo and leave AnimEnabled off. The PNG frames of
 * SetRecordFolder have their own folder and counters and depend on neither AnimEnabled nor the
 * interval.
 */
#include "views/CopyAnimationWindow.h"

#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/Startup.h"
#include "base/ui/ProcessForms.h"
#include "platform/rtl/Format.h"
#include "platform/ui/Controls.h"
#include "sim/core/MainObject.h"
#include "sim/core/model/SimulatorOptions.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "views/ScopeExit.h"

#include <QImage>
#include <QPixmap>
#include <QString>
#include <QWidget>

namespace zq::views {

namespace fs = std::filesystem;

std::string ResultsFolder;

namespace {
enum : int {
  txtSaveAnimation = 170180  // "Record animation..." of both menus
};
}  // namespace

std::string RecordingsFolder() {
  return !ResultsFolder.empty() ? ResultsFolder : base::DataDirectory + "/Results";
}

TCopyAnimationWindow::TCopyAnimationWindow(ui::TComponent* Owner) : TAnimationWindow(Owner) {
  N11->SetVisible(false);
  itSaveAnimation2 = new ui::TMenuItem(this);
  itSaveAnimation2->SetName("itSaveAnimation2");
  itSaveAnimation2->SetCaption(base::LocalisedStrings(txtSaveAnimation));
  itSaveAnimation2->OnClick = [this](TObject* s) { itAnimationClick(s); };
  PopupMenu->Items()->Add(itSaveAnimation2);
  miSplitter5 = new ui::TMenuItem(this);
  miSplitter5->SetName("miSplitter5");
  miSplitter5->SetCaption("-");
  PopupCopy->Items()->Add(miSplitter5);
  itAnimation = new ui::TMenuItem(this);
  itAnimation->SetName("itAnimation");
  itAnimation->SetCaption(base::LocalisedStrings(txtSaveAnimation));
  itAnimation->OnClick = [this](TObject* s) { itAnimationClick(s); };
  PopupCopy->Items()->Add(itAnimation);
  AviWriter1 = new TAviWriter(this);
  // A starting value only: WriteAnimationTo sets FrameTime again before it writes an AVI.
  AviWriter1->FrameTime = 1000;
  AviWriter1->Stretch = true;
  // The folder from the simulator options comes first, the system's temporary folder is the
  // fallback. VideoFrameName makes its frame folder inside PathToTemp, so this has to be set
  // before the first video frame.
  if (sim::SimulatorOptions) PathToTemp = sim::SimulatorOptions->DefaultTemporaryFilesPath;
  if (PathToTemp.empty()) {
    std::error_code ec;
    PathToTemp = fs::temp_directory_path(ec).string();
  }
  FileMask = base::ActiveModelName;
}

TCopyAnimationWindow::~TCopyAnimationWindow() = default;

double TCopyAnimationWindow::CurrentModelTime() const { return sim::MainObject ? sim::MainObject->GetMOTime() : 0; }

void TCopyAnimationWindow::itAnimationClick(TObject*) {
  std::unique_ptr<TAnimCopyFrm> dialog(new TAnimCopyFrm(this));
  // This window writes its videos as Motion JPEG at its own quality: no
  // compressor to choose.
  dialog->gbVideoCompression->SetVisible(false);
  dialog->SetAnimEnabled(AnimEnabled);
  dialog->SetAnimType(AnimType);
  dialog->SetAnimationCopyStep(AnimationCopyStep);
  dialog->SetDirectoryForSaving((fs::path(RecordingsFolder()) / base::ActiveModelName).string());
  dialog->SetFileMask(FileMask);
  dialog->SetTimeAVIFactor(TimeAVIFactor);
  if (dialog->ShowModal() != ui::mrOk) return;
  // The interval counts from here, so the first frame is due one step later: at model time 2 with
  // a step of 0.1 that is 2.1. A cancelled dialog has already returned with the settings
  // untouched.
  StartAnimation = CurrentModelTime();
  AnimationCopyStep = dialog->AnimationCopyStep();
  FileMask = dialog->FileMask();
  AnimType = dialog->AnimType();
  AnimEnabled = dialog->AnimEnabled();
  TimeAVIFactor = dialog->TimeAVIFactor();
}

// Pictures are the result themselves and go to the model's recordings folder, with the mask "run"
// as run0.bmp, run1.bmp and so on. Video frames are temporary and go to the recorder's own folder.
// A folder that cannot be created raises nothing here; the save in StoreFrame fails instead.
std::string TCopyAnimationWindow::FrameFileName(int Number) {
  std::string base;
  if (AnimType == atBMP) {
    const fs::path dir = fs::path(RecordingsFolder()) / base::ActiveModelName;
    std::error_code ec;
    fs::create_directories(dir, ec);
    base = (dir / FileMask).string();
    return base + std::to_string(Number) + ".bmp";
  }
  return VideoFrameName(Number);
}

void TCopyAnimationWindow::SetRecordFolder(const std::string& Folder) {
  fRecordFolder = Folder;
  fFramesRecorded = 0;
  fRecordFailures = 0;
  if (Folder.empty()) return;
  std::error_code ec;
  std::filesystem::create_directories(Folder, ec);
}

void TCopyAnimationWindow::CopyAFile() {
  if (Recording()) {
    char name[32];
    std::snprintf(name, sizeof name, "frame%05d.png", fFramesRecorded);
    const std::string file = (std::filesystem::path(fRecordFolder) / name).string();
    if (PaintBox->Widget()->grab().save(QString::fromStdString(file), "PNG")) {
      // The number moves on only after a successful save, so a failed frame leaves no gap: the
      // next one takes its number.
      ++fFramesRecorded;
      if (OnFrameRecorded) OnFrameRecorded(file);
    } else {
      ++fRecordFailures;
    }
  }
  if (!FrameDue(CurrentModelTime())) return;
  // The count of stored frames is the next frame's number, so an emptied list starts again at 0.
  StoreFrame(FrameFileName(BMPNameList.Count()), [this](ui::TBitmap& Frame) { return CaptureView(Frame); });
}

void TCopyAnimationWindow::ResetRecording() {
  StartAnimation = 0;
  AnimEnabled = false;
  CopyEveryStep = false;
}

void TCopyAnimationWindow::SaveAnimation() {
  if (AnimEnabled && !AnimationFileName.empty()) {
    SaveAnimationTo(AnimationFileName);
    return;
  }
  if (AnimEnabled) {
    // The guard runs when the block is left, also by an exception, and so after AnimEnabled and
    // the settings have been used.
    const TScopeExit reset([this] { ResetRecording(); });
    const fs::path folder = fs::path(RecordingsFolder()) / base::ActiveModelName;
    std::error_code ec;
    fs::create_directories(folder, ec);
    // Model time is scaled to video time: a step of 0.1 and a factor of 2 give 0.2 seconds a
    // frame.
    WriteAnimationFile((folder / FileMask).string(), BMPNameList, AnimationCopyStep * TimeAVIFactor, AnimType);
  }
  ResetRecording();
}

void TCopyAnimationWindow::SaveAnimationTo(const std::string& FileName) {
  if (AnimEnabled) {
    const TScopeExit reset([this] { ResetRecording(); });
    WriteRecordingTo(FileName, BMPNameList, AnimationCopyStep * TimeAVIFactor, AnimType);
  }
  ResetRecording();
}

void TCopyAnimationWindow::WriteAnimationFile(const std::string& BaseName, TStringList& List, double FrameTime,
                                              TAnimationType Type) {
  // For atBMP the plain base name is passed on; no file is written under it, only the list is
  // emptied and the pictures stay.
  WriteRecordingTo(Type == atAVI ? BaseName + ".avi" : Type == atGIF ? BaseName + ".gif" : BaseName, List, FrameTime,
                   Type);
}

void TCopyAnimationWindow::WriteRecordingTo(const std::string& FileName, TStringList& List, double FrameTime,
                                            TAnimationType Type) {
  WriteAnimationTo(this, *AviWriter1, FileName, List, FrameTime, Type, false);
}

}  // namespace zq::views
