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
  txtWriting = 25,           // the progress window's text, "%s" the type
  txtFrameNotSaved = 861,    // a frame could not be saved: file, type; Yes goes on, No pauses
  txtSaveAnimation = 170180  // "Record animation..." of both menus
};
}  // namespace

std::string RecordingsFolder() {
  return !ResultsFolder.empty() ? ResultsFolder : base::DataDirectory + "/Results";
}

void DeleteFrameFiles(const TStringList& List) {
  for (int i = 0; i < List.Count(); ++i) {
    std::error_code ec;
    fs::remove(List[i], ec);
  }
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
  AviWriter1->FrameTime = 1000;
  AviWriter1->Stretch = true;
  if (sim::SimulatorOptions) PathToTemp = sim::SimulatorOptions->DefaultTemporaryFilesPath;
  if (PathToTemp.empty()) {
    std::error_code ec;
    PathToTemp = fs::temp_directory_path(ec).string();
  }
  FileMask = base::ActiveModelName;
}

TCopyAnimationWindow::~TCopyAnimationWindow() {
  if (!fFrameFolder.empty()) {
    std::error_code ec;
    fs::remove(fFrameFolder, ec);  // only when empty
  }
}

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
  StartAnimation = CurrentModelTime();
  AnimationCopyStep = dialog->AnimationCopyStep();
  FileMask = dialog->FileMask();
  AnimType = dialog->AnimType();
  AnimEnabled = dialog->AnimEnabled();
  TimeAVIFactor = dialog->TimeAVIFactor();
}

std::string TCopyAnimationWindow::FrameFileName(int Number) {
  std::string base;
  if (AnimType == atBMP) {
    const fs::path dir = fs::path(RecordingsFolder()) / base::ActiveModelName;
    std::error_code ec;
    fs::create_directories(dir, ec);
    base = (dir / FileMask).string();
  } else {
    // The frames of a video wait in a folder of this window's own, made new
    // in the temporary folder, so no other user's name can take them.
    if (fFrameFolder.empty() || !fs::is_directory(fFrameFolder)) {
      std::string tmpl = (fs::path(PathToTemp) / "zq-frames-XXXXXX").string();
      if (!::mkdtemp(tmpl.data())) return {};
      fFrameFolder = tmpl;
    }
    base = (fs::path(fFrameFolder) / "frame").string();
  }
  return base + std::to_string(Number) + ".bmp";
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
      ++fFramesRecorded;
      if (OnFrameRecorded) OnFrameRecorded(file);
    } else {
      ++fRecordFailures;
    }
  }
  if (!AnimEnabled) return;
  const double t = CurrentModelTime();
  if (!(t >= StartAnimation + AnimationCopyStep || CopyEveryStep)) return;
  StartAnimation += AnimationCopyStep;
  const std::string name = FrameFileName(BMPNameList.Count());
  ui::TBitmap frame;
  if (!name.empty() && CaptureView(frame) && frame.SaveToFile(name)) {
    BMPNameList.Add(name);
    return;
  }
  if (AnimType == atBMP) return;
  AnimEnabled = false;
  const int answer = base::ShowProgramMessage(
      Format(base::LocalisedStrings(txtFrameNotSaved), {name, std::string(AnimType == atAVI ? "avi" : "gif")}),
      base::mtError, {base::mbYes, base::mbNo});
  if (answer == ui::mrNo) sim::PauseRequested = true;
  // The frames are gone, and so are their names: the next recording starts
  // from an empty list.
  DeleteFrameFiles(BMPNameList);
  BMPNameList.Clear();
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
    const TScopeExit reset([this] { ResetRecording(); });
    const fs::path folder = fs::path(RecordingsFolder()) / base::ActiveModelName;
    std::error_code ec;
    fs::create_directories(folder, ec);
    WriteAnimationFile((folder / FileMask).string(), BMPNameList, AnimationCopyStep * TimeAVIFactor, AnimType);
  }
  ResetRecording();
}

void TCopyAnimationWindow::SaveAnimationTo(const std::string& FileName) {
  if (AnimEnabled) {
    const TScopeExit reset([this] { ResetRecording(); });
    WriteAnimationTo(FileName, BMPNameList, AnimationCopyStep * TimeAVIFactor, AnimType);
  }
  ResetRecording();
}

void TCopyAnimationWindow::WriteAnimationFile(const std::string& BaseName, TStringList& List, double FrameTime,
                                              TAnimationType Type) {
  WriteAnimationTo(Type == atAVI ? BaseName + ".avi" : Type == atGIF ? BaseName + ".gif" : BaseName, List, FrameTime,
                   Type);
}

void TCopyAnimationWindow::WriteAnimationTo(const std::string& FileName, TStringList& List, double FrameTime,
                                            TAnimationType Type) {
  auto* progress = new base::TProcessForm(this);
  ProgressWindow = progress;
  const TScopeExit close([this, progress] {
    ui::Screen().SetCursor(ui::crDefault);
    progress->Close();
    ProgressWindow = nullptr;
    delete progress;
  });
  LastProgressText =
      Format(base::LocalisedStrings(txtWriting), {std::string(Type == atAVI ? "AVI" : Type == atGIF ? "GIF" : "")});
  progress->ProcessText->SetCaption(LastProgressText);
  progress->ProgressBar->SetMax(std::max(1, List.Count()));
  progress->Show();
  ui::Application().ProcessMessages();
  ui::Screen().SetCursor(ui::crHourGlass);
  if (List.Count() == 0) return;
  if (Type == atAVI) {
    AviWriter1->FileNameList.Assign(List);
    AviWriter1->HighQuality = HighQualityAVI;
    std::error_code ec;
    fs::remove(FileName, ec);
    AviWriter1->FileName = FileName;
    // At least a millisecond a frame: a shorter one would make the rate
    // 1000/0.
    AviWriter1->FrameTime = std::max(1, int(std::lround(FrameTime * 1000)));
    AviWriter1->Write(progress->ProgressBar);
  } else if (Type == atGIF) {
    WriteGif(FileName, List);
  }
  ui::Application().ProcessMessages();
  LastAnimationFile = FileName;
  LastAnimationFrames = List.Count();
  if (Type == atAVI || Type == atGIF) DeleteFrameFiles(List);
  List.Clear();
}

void TCopyAnimationWindow::WriteGif(const std::string& FileName, const TStringList& List) {
  ui::TProgressBar* bar = ProgressWindow ? ProgressWindow->ProgressBar : nullptr;
  if (bar) bar->SetPosition(0);
  video::TGifFileWriter gif(FileName);
  for (int i = 0; i < List.Count(); ++i) {
    ui::TBitmap b;
    if (!b.LoadFromFile(List[i]) || b.Empty()) throw video::EVideoError("Invalid bitmap");
    gif.AddFrame(RgbImageOf(b));
    if (bar) bar->SetPosition(int(std::lround(double(bar->Max()) * (i + 1) / List.Count())));
  }
  gif.Finish();
}

}  // namespace zq::views
