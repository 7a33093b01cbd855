#pragma once
// The scripted responder: answers message dialogs, modal windows and file
// dialogs from a script instead of a person, for tests and unattended runs.
// While it exists it is the installed handler of all three; its destruction
// restores the previous handlers. Every request is recorded.

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/Dialogs.h"
#include "platform/FileDialogs.h"
#include "platform/ui/Forms.h"

namespace zq::ui {

class TScriptedResponder {
 public:
  TScriptedResponder();
  ~TScriptedResponder();
  TScriptedResponder(const TScriptedResponder&) = delete;
  TScriptedResponder& operator=(const TScriptedResponder&) = delete;

  // The next message is answered with this result (and check-box state).
  void AnswerMessage(int ModalResult, bool Checked = false);
  // Messages are shown as real windows (answered by the modal-window
  // scripts) instead of being answered directly.
  bool ShowMessageWindows = false;
  // A message without a queued answer gets the modal result of the
  // dialog's cancel choice (No, Cancel or OK) and counts as unanswered.
  std::vector<platform::TMessageRequest> Messages;
  int UnansweredMessages = 0;

  // The next modal window is handed to this script (which may type and
  // click); a window still open after it closes with mrCancel.
  void OnModalForm(std::function<void(TCustomForm& Form)> Script);
  // The next modal window closes with this modal result.
  void AnswerModal(int ModalResult);
  std::vector<std::string> ModalCaptions;
  int UnansweredForms = 0;

  // The next file dialog chooses this path (with that filter; 0: the one
  // the dialog proposed), or is cancelled.
  void AnswerFile(const std::string& FileName, int FilterIndex = 0);
  void CancelFile();
  std::vector<platform::TFileDialogRequest> FileRequests;
  int UnansweredFiles = 0;

  // The next colour dialog chooses this colour; without an answer it is
  // cancelled. The start colours of the dialogs are recorded.
  void AnswerColor(TColor Color);
  std::vector<TColor> ColorRequests;

 private:
  struct TMessageAnswerItem {
    int ModalResult;
    bool Checked;
  };
  std::deque<TMessageAnswerItem> fMessageAnswers;
  std::deque<std::function<void(TCustomForm&)>> fFormScripts;
  std::deque<platform::TFileDialogAnswer> fFileAnswers;
  platform::TMessageHandler fOldMessages;
  TModalFormHandler fOldForms;
  platform::TFileDialogHandler fOldFiles;
  std::deque<TColor> fColorAnswers;
  std::function<bool(TColor&)> fOldColors;
};

}  // namespace zq::ui
