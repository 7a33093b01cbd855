#pragma once
// The working-directory frame of the options dialog: chooses a new working
// (data) folder, stores it in the user key's value "WorkingDirectory" and in
// the program's DataDirectory at once, and can copy the old folder's
// content into the new one, asking before it overwrites, with a progress
// display every 100 ms.

#include <cstdint>
#include <string>

#include "platform/ui/Controls.h"
#include "platform/ui/RxCtrls.h"
#include "platform/ui/StdCtrls.h"

namespace zq::shell {

// Folders that are the same or lie one inside the other, compared by their
// canonical paths component by component ("..", "//" and links resolved).
bool FoldersNest(const std::string& A, const std::string& B);

class TFrameWorkDir : public ui::TCustomControl {
  ZQ_CLASS(TFrameWorkDir, ui::TCustomControl)
 public:
  explicit TFrameWorkDir(ui::TComponent* Owner);

  void ceDataDirButtonClick();
  void btnSaveWorkDirClick();
  void ProgressTimerTimer();

  // Stores a working folder (see the file's comment); an unwritable user
  // key makes the default folder the working one, with warning 1771.
  void StoreWorkDir(const std::string& Folder);
  void ResetToDefault();
  // The bytes of every file below the folder.
  static int64_t FolderSize(const std::string& Folder);
  // Copies folder Source into Target; the three switches go down by value.
  // True unless an entry failed.
  bool CopyFolder(const std::string& Source, const std::string& Target, bool Ask, bool OverwriteAll, bool Stop);
  // Copies one file in blocks of 8192 bytes, keeping its time.
  bool CopyOneFile(const std::string& Source, const std::string& Target);

  std::string CurrentWorkDir;
  int64_t gCurrentProgress = 0;
  int64_t gFolderSize = 0;

  ui::TPanel* MainPanel;
  ui::TLabel* CaptionEditWD;
  ui::TComboEdit* ceDataDir;
  ui::TPanel* PanelButton;
  ui::TButton* btnSaveWorkDir;
  ui::TGroupBox* ProgressGroup;
  ui::TLabel *stCurrentFile, *stProgress;
  ui::TProgressBar* ProgressBar2;
  ui::TTimer* ProgressTimer;

 private:
  void SetCursors(ui::TCursor Cursor);
};

}  // namespace zq::shell
