#pragma once
// The system's open, save and folder dialogs as the logic layers ask for
// them: the logic fills a request, the installed handler answers. The
// windowing layer shows the real dialogs; tests and unattended runs install
// scripted handlers; without any handler every dialog is cancelled.

#include <functional>
#include <string>
#include <vector>

namespace zq::platform {

enum class TFileDialogMode { Open, Save, Folder };

struct TFileDialogRequest {
  TFileDialogMode Mode = TFileDialogMode::Open;
  std::string Title;       // empty: the dialog's own title
  std::string InitialDir;  // the folder the dialog opens in
  std::string FileName;    // the proposed name (may carry a folder)
  // Pairs "description|pattern" joined by '|'; patterns separated by ';'.
  std::string Filter;
  int FilterIndex = 1;  // 1-based
  std::string DefaultExt;  // without the dot
  bool FileMustExist = false;
  bool PathMustExist = false;
  bool OverwritePrompt = false;
  bool AllowMultiSelect = false;
};

struct TFileDialogAnswer {
  bool Accepted = false;
  std::string FileName;            // the full path chosen
  std::vector<std::string> Files;  // every file chosen (multi-select)
  int FilterIndex = 1;
};

using TFileDialogHandler = std::function<TFileDialogAnswer(const TFileDialogRequest&)>;

// Installs a handler (empty: none); returns the previous one.
TFileDialogHandler SetFileDialogHandler(TFileDialogHandler Handler);
TFileDialogAnswer ShowFileDialogRequest(const TFileDialogRequest& Request);

}  // namespace zq::platform
