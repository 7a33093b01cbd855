/*
 * Lets the user move the program's data folder and copy the old content across. The constructor
 * reads the stored folder into CurrentWorkDir, ceDataDirButtonClick puts a candidate into
 * ceDataDir, and btnSaveWorkDirClick checks both folders, stores the new one and on request starts
 * CopyFolder, which walks down the tree and hands the files to CopyOneFile. The copy runs inside
 * the click handler, so it calls ProcessMessages between blocks to let ProgressTimer tick.
 * gFolderSize must be measured and gCurrentProgress reset before the copy starts, because the
 * timer computes the bar from these two.
 */
#include "shell/files/FrameWorkDir.h"

#include <fcntl.h>
#include <unistd.h>

#include <cxxabi.h>

#include <cmath>
#include <cstdlib>
#include <typeinfo>
#include <filesystem>
#include <system_error>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/Startup.h"
#include "platform/Application.h"
#include "platform/Registry.h"
#include "platform/rtl/Format.h"
#include "platform/ui/CommonDialogs.h"

namespace zq::shell {

namespace fs = std::filesystem;

namespace {

// The size test keeps the root folder: "/data//" becomes "/data", while "/" stays "/".
std::string WithoutTrailingSlash(std::string S) {
  while (S.size() > 1 && S.back() == '/') S.pop_back();
  return S;
}

std::string Trimmed(const std::string& S) {
  const size_t a = S.find_first_not_of(" \t");
  if (a == std::string::npos) return {};
  // Length is last minus first plus one: for " /a " that is 2 - 1 + 1 = 2, giving "/a".
  return S.substr(a, S.find_last_not_of(" \t") - a + 1);
}

// The user's working folder as stored, or empty.
std::string ReadWorkingDirectory() {
  platform::TRegistry reg(platform::KEY_READ);
  // A missing key or value is no error; the empty result makes the constructor fall back to
  // base::DataDirectory.
  if (!reg.OpenKeyReadOnly(base::EditionKey) || !reg.ValueExists("WorkingDirectory")) return {};
  try {
    return reg.ReadString("WorkingDirectory");
  } catch (const Exception&) {
    return {};
  }
}

// Text 1772 with the exception's class name and message.
void ShowError(const std::exception& E) {
  int status = 0;
  // The demangled name is allocated with malloc, hence the free below. On failure the pointer is
  // null, which free accepts, and the raw type name is shown instead.
  char* name = abi::__cxa_demangle(typeid(E).name(), nullptr, nullptr, &status);
  std::string cls = status == 0 && name ? name : typeid(E).name();
  std::free(name);
  if (const size_t colon = cls.rfind("::"); colon != std::string::npos) cls.erase(0, colon + 2);
  base::ShowProgramMessage(Format(base::LocalisedStrings(1772), {cls, std::string(E.what())}), base::mtError,
                           {base::mbOK}, 0, false);
}

}  // namespace

// Walks both paths in step. Comparing components rather than characters keeps "/data/a" and
// "/data/ab" apart, which a plain prefix test would take for nested. weakly_canonical also accepts
// a path whose last parts do not exist yet.
bool FoldersNest(const std::string& A, const std::string& B) {
  std::error_code ec;
  const fs::path a = fs::weakly_canonical(fs::absolute(A), ec);
  const fs::path b = fs::weakly_canonical(fs::absolute(B), ec);
  auto ia = a.begin(), ib = b.begin();
  for (; ia != a.end() && ib != b.end(); ++ia, ++ib) {
    // A trailing separator gives an empty last component.
    if (ia->empty() || ib->empty()) break;
    if (*ia != *ib) return false;
  }
  // One path ran out without a difference, so it equals the other or contains it, as "/data" does
  // "/data/sub".
  return true;
}

TFrameWorkDir::TFrameWorkDir(ui::TComponent* Owner) : ui::TCustomControl(Owner) {
  SetName("FrameWorkDir");
  SetBounds(0, 0, 420, 200);
  // The other controls hang below MainPanel, so the options dialog can move this one panel onto
  // its own tab page.
  MainPanel = new ui::TPanel(this);
  MainPanel->SetName("MainPanel");
  MainPanel->SetParent(this);
  MainPanel->SetAlign(ui::alClient);
  MainPanel->SetBevelOuter(ui::bvNone);
  MainPanel->SetCaption("");
  CaptionEditWD = new ui::TLabel(this);
  CaptionEditWD->SetName("CaptionEditWD");
  CaptionEditWD->SetParent(MainPanel);
  CaptionEditWD->SetBounds(8, 8, 300, 13);
  ceDataDir = new ui::TComboEdit(this);
  ceDataDir->SetName("ceDataDir");
  ceDataDir->SetParent(MainPanel);
  ceDataDir->SetBounds(8, 26, 400, 21);
  ceDataDir->SetAnchors({ui::akLeft, ui::akTop, ui::akRight});
  // Read-only, so a path gets here through the folder dialog or from code, not by typing.
  ceDataDir->SetReadOnly(true);
  ceDataDir->OnButtonClick = [this](TObject*) { ceDataDirButtonClick(); };
  PanelButton = new ui::TPanel(this);
  PanelButton->SetName("PanelButton");
  PanelButton->SetParent(MainPanel);
  PanelButton->SetBevelOuter(ui::bvNone);
  PanelButton->SetCaption("");
  PanelButton->SetBounds(8, 52, 400, 30);
  btnSaveWorkDir = new ui::TButton(this);
  btnSaveWorkDir->SetName("btnSaveWorkDir");
  btnSaveWorkDir->SetParent(PanelButton);
  btnSaveWorkDir->SetBounds(0, 2, 120, 25);
  btnSaveWorkDir->OnClick = [this](TObject*) { btnSaveWorkDirClick(); };
  ProgressGroup = new ui::TGroupBox(this);
  ProgressGroup->SetName("ProgressGroup");
  ProgressGroup->SetParent(MainPanel);
  ProgressGroup->SetBounds(8, 88, 400, 100);
  stCurrentFile = new ui::TLabel(this);
  stCurrentFile->SetName("stCurrentFile");
  stCurrentFile->SetParent(ProgressGroup);
  stCurrentFile->SetAutoSize(false);
  stCurrentFile->SetBounds(10, 22, 380, 16);
  stProgress = new ui::TLabel(this);
  stProgress->SetName("stProgress");
  stProgress->SetParent(ProgressGroup);
  stProgress->SetAutoSize(false);
  stProgress->SetBounds(10, 44, 380, 16);
  ProgressBar2 = new ui::TProgressBar(this);
  ProgressBar2->SetName("ProgressBar2");
  ProgressBar2->SetParent(ProgressGroup);
  ProgressBar2->SetBounds(10, 68, 380, 18);
  ProgressTimer = new ui::TTimer(this);
  ProgressTimer->SetName("ProgressTimer");
  ProgressTimer->SetInterval(100);
  ProgressTimer->SetEnabled(false);
  ProgressTimer->OnTimer = [this](TObject*) { ProgressTimerTimer(); };
  try {
    ProgressGroup->SetVisible(false);
    CurrentWorkDir = ReadWorkingDirectory();
    if (CurrentWorkDir.empty()) {
      CurrentWorkDir = base::DataDirectory;
      // StoreWorkDir may switch base::DataDirectory to the default folder, which is why the edit
      // is filled from that variable after this call.
      StoreWorkDir(CurrentWorkDir);
    }
    ceDataDir->SetText(base::DataDirectory);
    btnSaveWorkDir->SetEnabled(false);
    btnSaveWorkDir->SetCaption(base::LocalisedStrings(1785));
    CaptionEditWD->SetCaption(base::LocalisedStrings(1786));
    ProgressGroup->SetCaption(base::LocalisedStrings(1787));
  } catch (const std::exception& E) {
    ShowError(E);
  }
}

void TFrameWorkDir::StoreWorkDir(const std::string& Folder) {
  platform::TRegistry reg;
  if (reg.OpenKey(base::EditionKey, false)) {
    // Written before the variable changes: should the write raise, DataDirectory keeps its old
    // value.
    reg.WriteString("WorkingDirectory", Folder);
    base::DataDirectory = Folder;
  } else {
    base::DataDirectory = base::DefaultDataDirectory();
    base::ShowProgramMessage(Format(base::LocalisedStrings(1771), {std::string(base::EditionKey), base::DataDirectory}),
                             base::mtWarning, {base::mbOK}, 0, false);
  }
}

// Brings the registry value, DataDirectory, CurrentWorkDir and the edit back to one folder when
// the current one turns out empty or missing.
void TFrameWorkDir::ResetToDefault() {
  base::DataDirectory = base::DefaultDataDirectory();
  StoreWorkDir(base::DataDirectory);
  CurrentWorkDir = base::DataDirectory;
  ceDataDir->SetText(base::DataDirectory);
}

void TFrameWorkDir::ceDataDirButtonClick() {
  std::string folder;
  if (!ui::SelectDirectory(base::LocalisedStrings(1784), "", folder)) return;
  folder = WithoutTrailingSlash(folder);
  // Both sides lose their trailing slashes first, so "/data/" and "/data" count as the same folder
  // and leave the save button disabled.
  CurrentWorkDir = WithoutTrailingSlash(CurrentWorkDir);
  if (folder != CurrentWorkDir) {
    btnSaveWorkDir->SetEnabled(true);
    ceDataDir->SetText(folder);
  } else {
    btnSaveWorkDir->SetEnabled(false);
  }
}

int64_t TFrameWorkDir::FolderSize(const std::string& Folder) {
  int64_t size = 0;
  std::error_code ec;
  // Errors are taken as codes, not exceptions: a missing folder gives 0, and an error on the way
  // ends the walk with the sum so far.
  for (fs::recursive_directory_iterator it(Folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code e2;
    if (it->is_regular_file(e2)) {
      const auto n = it->file_size(e2);
      if (!e2) size += int64_t(n);
    }
  }
  return size;
}

bool TFrameWorkDir::CopyOneFile(const std::string& Source, const std::string& Target) {
  const int in = ::open(Source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  std::error_code ec;
  // The error is not checked here, since the open below fails if the folder could not be made.
  fs::create_directories(fs::path(Target).parent_path(), ec);
  const int out = ::open(Target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) {
    ::close(in);
    return false;
  }
  bool ok = true;
  char buffer[8192];
  for (;;) {
    const ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0) {
      ok = false;
      break;
    }
    platform::ProcessMessages();
    gCurrentProgress += n;
    // write may take fewer bytes than asked. If 5000 of 8192 go out, the next round starts at
    // buffer + 5000 with 3192 left.
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(out, buffer + done, size_t(n - done));
      if (w <= 0) {
        ok = false;
        break;
      }
      done += w;
    }
    // A block that is not full ends the copy: 20000 bytes arrive as 8192, 8192 and 3616. A file of
    // exactly 8192 bytes needs a second read, which returns 0.
    if (!ok || n < ssize_t(sizeof buffer)) break;
  }
  // Checked because a delayed write error may surface only at close.
  if (::close(out) != 0) ok = false;
  ::close(in);
  const auto time = fs::last_write_time(Source, ec);
  // Done after the target is closed, since writing would set its time anew.
  if (!ec) fs::last_write_time(Target, time, ec);
  return ok && !ec;
}

// An answer about overwriting holds for the rest of this folder and the sub-folders entered from
// it afterwards. The caller keeps its own switches, so a Yes given in sub-folder "a" does not
// carry over to its sibling "b".
bool TFrameWorkDir::CopyFolder(const std::string& Source, const std::string& Target, bool Ask, bool OverwriteAll,
                               bool Stop) {
  if (Stop) return true;
  const std::string s = WithoutTrailingSlash(Source) + "/", t = WithoutTrailingSlash(Target) + "/";
  bool ok = true;
  std::error_code ec;
  std::vector<fs::directory_entry> entries;
  // The listing is completed first, so a folder that cannot be read is reported before its target
  // is created.
  for (fs::directory_iterator it(s, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(*it);
  if (ec) return false;
  // The tree's folders come over, empty ones too.
  fs::create_directories(t, ec);
  if (ec) return false;
  for (const fs::directory_entry& e : entries) {
    const std::string name = e.path().filename().string();
    std::error_code e2;
    if (e.is_directory(e2)) {
      // After Cancel no further sub-folder is entered.
      if (!Stop && !CopyFolder(s + name, t + name, Ask, OverwriteAll, Stop)) ok = false;
      continue;
    }
    const std::string target = t + name;
    bool copy = true;
    if (fs::exists(target, e2) && !OverwriteAll) {
      copy = false;
      if (Ask) {
        const int answer =
            base::ShowProgramMessage(Format(base::LocalisedStrings(1773), {name}), base::mtConfirmation,
                                     {base::mbYes, base::mbNo, base::mbCancel}, 0, false);
        if (answer == platform::mrYes) {
          copy = true;
          OverwriteAll = true;
        } else {
          Ask = false;
          OverwriteAll = false;
          // Neither Yes nor No counts as Cancel, including a box closed without an answer.
          if (answer != platform::mrNo) Stop = true;
        }
      }
    }
    if (!copy) {
      // Skipped files count as done, otherwise the bar would stop short of its end.
      gCurrentProgress += int64_t(e.file_size(e2));
      continue;
    }
    platform::ProcessMessages();
    stCurrentFile->SetCaption(Format(base::LocalisedStrings(1788), {name}));
    platform::ProcessMessages();
    // A failed file does not end the copy; the rest still goes over and the result reports the
    // failure.
    if (!CopyOneFile(e.path().string(), target)) ok = false;
  }
  return ok;
}

void TFrameWorkDir::ProgressTimerTimer() {
  platform::ProcessMessages();
  stProgress->SetCaption(
      Format(base::LocalisedStrings(1789), {std::to_string(gCurrentProgress), std::to_string(gFolderSize)}));
  // A folder without bytes to copy is complete at once.
  const int position =
      gFolderSize > 0 ? int(std::ceil(double(gCurrentProgress) / double(gFolderSize) * 1000.0)) : 1000;
  // Capped because files may have grown since FolderSize ran. Normally 500 of 2000 bytes give 250
  // on the scale of 1000.
  ProgressBar2->SetPosition(std::min(position, 1000));
}

void TFrameWorkDir::SetCursors(ui::TCursor Cursor) {
  std::function<void(ui::TControl*)> set = [&](ui::TControl* C) {
    // Sizing cursors are left alone, as the later reset to crDefault could not bring them back.
    if (C->Cursor() != ui::crSizeNS && C->Cursor() != ui::crSizeWE) C->SetCursor(Cursor);
    if (auto* w = dynamic_cast<ui::TWinControl*>(C))
      for (int i = 0; i < w->ControlCount(); ++i) set(w->Controls(i));
  };
  set(this);
}

// The new folder is stored before the copy is offered, so declining it, too little space or a
// failed copy does not undo the change.
void TFrameWorkDir::btnSaveWorkDirClick() {
  auto error = [](const std::string& Text) {
    base::ShowProgramMessage(Text, base::mtError, {base::mbOK}, 0, false);
  };
  if (CurrentWorkDir.empty()) {
    error(base::LocalisedStrings(1774));
    ResetToDefault();
    return;
  }
  const std::string oldDir = WithoutTrailingSlash(Trimmed(CurrentWorkDir));
  CurrentWorkDir = oldDir;
  const std::string newDir = WithoutTrailingSlash(Trimmed(ceDataDir->Text()));
  std::error_code ec;
  if (!fs::is_directory(oldDir, ec)) {
    error(Format(base::LocalisedStrings(1775), {oldDir}));
    ResetToDefault();
    return;
  }
  fs::create_directories(newDir, ec);
  if (ec || !fs::is_directory(newDir)) {
    error(Format(base::LocalisedStrings(1776), {ec ? ec.value() : ENOTDIR}));
    return;
  }
  // With the same folder CopyOneFile would truncate the very file it reads; with nested ones the
  // copy would take in its own output.
  if (FoldersNest(oldDir, newDir)) {
    error(base::LocalisedStrings(1777));
    return;
  }
  if (base::ShowProgramMessage(base::LocalisedStrings(1778), base::mtConfirmation, {base::mbYes, base::mbNo}, 0,
                               false) != platform::mrYes)
    return;
  try {
    StoreWorkDir(newDir);
    btnSaveWorkDir->SetEnabled(false);
    // No shell link to retarget on this platform.
    if (base::ShowProgramMessage(base::LocalisedStrings(1779), base::mtConfirmation, {base::mbYes, base::mbNo}, 0,
                                 false) != platform::mrYes)
      return;
    gFolderSize = FolderSize(oldDir);
    const auto space = fs::space(newDir, ec);
    // If the free space cannot be determined, the copy goes ahead.
    if (!ec && int64_t(space.available) < gFolderSize) {
      error(base::LocalisedStrings(1780));
      return;
    }
    if (!fs::is_empty(newDir, ec) &&
        base::ShowProgramMessage(base::LocalisedStrings(1781), base::mtConfirmation, {base::mbYes, base::mbNo}, 0,
                                 false) != platform::mrYes)
      return;
    SetCursors(ui::crHourGlass);
    ProgressBar2->SetMin(0);
    ProgressBar2->SetMax(1000);
    ProgressBar2->SetPosition(0);
    gCurrentProgress = 0;
    ProgressTimer->SetEnabled(true);
    stCurrentFile->SetCaption("");
    ProgressGroup->SetVisible(true);
    const bool ok = CopyFolder(oldDir, newDir, true, false, false);
    // The timer may not have ticked since the last block, so the final numbers are shown by hand.
    ProgressTimerTimer();
    ProgressTimer->SetEnabled(false);
    SetCursors(ui::crDefault);
    if (ok) {
      base::ShowProgramMessage(base::LocalisedStrings(1783), base::mtInformation, {base::mbOK}, 0, false);
      ProgressGroup->SetVisible(false);
    } else {
      error(base::LocalisedStrings(1782));
    }
  } catch (const std::exception& E) {
    ShowError(E);
  }
}

}  // namespace zq::shell
