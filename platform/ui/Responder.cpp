/*
 * Four dialog handlers are swapped in by the constructor and put back by the destructor. Each one
 * records the request, then takes the front entry of its own queue, which the public methods fill
 * at the back. Answers are thus used up in the order given, separately for each kind of dialog.
 */
#include "platform/ui/Responder.h"

#include "platform/ui/CommonDialogs.h"

namespace zq::ui {

using namespace platform;

TScriptedResponder::TScriptedResponder() {
  InitWindowingLayer();
  fOldMessages = SetMessageHandler([this](const TMessageRequest& r) {
    Messages.push_back(r);
    // Real windows leave the queued message answers untouched.
    if (ShowMessageWindows) return ShowMessageWindow(r);
    if (fMessageAnswers.empty()) {
      ++UnansweredMessages;
      // A box with Yes and No gets mbNo; one with Yes, No and Cancel gets mbCancel.
      TMsgDlgBtn b = r.Buttons.Contains(mbCancel) ? mbCancel : r.Buttons.Contains(mbNo) ? mbNo : mbOK;
      return TMessageAnswer{ModalResultOf(b), false};
    }
    TMessageAnswerItem a = fMessageAnswers.front();
    fMessageAnswers.pop_front();
    return TMessageAnswer{a.ModalResult, a.Checked};
  });
  fOldForms = SetModalFormHandler([this](TCustomForm& f) {
    ModalCaptions.push_back(f.Caption());
    if (fFormScripts.empty()) {
      ++UnansweredForms;
      return;
    }
    // The script leaves the queue before it runs, so a modal window opened from inside it meets
    // the next script.
    auto script = std::move(fFormScripts.front());
    fFormScripts.pop_front();
    script(f);
  });
  fOldColors = SetColorDialogHandler([this](TColor& Color) {
    // Recorded before the answer overwrites Color, which comes in as the start colour.
    ColorRequests.push_back(Color);
    if (fColorAnswers.empty()) return false;
    Color = fColorAnswers.front();
    fColorAnswers.pop_front();
    return true;
  });
  fOldFiles = SetFileDialogHandler([this](const TFileDialogRequest& r) {
    FileRequests.push_back(r);
    if (fFileAnswers.empty()) {
      ++UnansweredFiles;
      return TFileDialogAnswer{};
    }
    TFileDialogAnswer a = fFileAnswers.front();
    fFileAnswers.pop_front();
    if (a.FilterIndex == 0) a.FilterIndex = r.FilterIndex;
    return a;
  });
}

TScriptedResponder::~TScriptedResponder() {
  // Responders that overlap must end in reverse order of creation, or a handler of a dead one is
  // installed again.
  SetColorDialogHandler(std::move(fOldColors));
  SetMessageHandler(std::move(fOldMessages));
  SetModalFormHandler(std::move(fOldForms));
  SetFileDialogHandler(std::move(fOldFiles));
}

void TScriptedResponder::AnswerMessage(int ModalResult, bool Checked) { fMessageAnswers.push_back({ModalResult, Checked}); }

void TScriptedResponder::OnModalForm(std::function<void(TCustomForm&)> Script) { fFormScripts.push_back(std::move(Script)); }

void TScriptedResponder::AnswerModal(int ModalResult) {
  OnModalForm([ModalResult](TCustomForm& f) { f.SetModalResult(ModalResult); });
}

void TScriptedResponder::AnswerFile(const std::string& FileName, int FilterIndex) {
  TFileDialogAnswer a;
  a.Accepted = true;
  a.FilterIndex = FilterIndex;
  a.FileName = FileName;
  a.Files = {FileName};
  fFileAnswers.push_back(a);
}

void TScriptedResponder::AnswerColor(TColor Color) { fColorAnswers.push_back(Color); }

void TScriptedResponder::CancelFile() { fFileAnswers.push_back(TFileDialogAnswer{}); }

}  // namespace zq::ui
