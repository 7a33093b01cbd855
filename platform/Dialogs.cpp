/*
 * Routes message and check-list requests to the installed handler, or writes them to stderr and
 * answers as if the dialog were dismissed. The handlers and the language hook are process-wide and
 * are read on every request. The button rules turn a button set into the result of that dismissal.
 */
#include "platform/Dialogs.h"

#include <cstdio>

namespace zq::platform {

namespace {
// A function-local static is built on first use, so a handler can be installed even during the
// initialization of other statics.
TMessageHandler& Handler() {
  static TMessageHandler h;
  return h;
}
TCheckListHandler& CheckListHandler() {
  static TCheckListHandler h;
  return h;
}
std::function<bool()>& RussianHook() {
  static std::function<bool()> h;
  return h;
}
}  // namespace

TMessageHandler SetMessageHandler(TMessageHandler NewHandler) {
  TMessageHandler old = std::move(Handler());
  Handler() = std::move(NewHandler);
  return old;
}

static TMsgDlgBtn FirstButton(TMsgDlgButtons Buttons) {
  // The first button is the lowest in enumeration order, not the first one named: a set of Abort
  // and No gives No. An empty set gives OK.
  for (int b = mbYes; b <= mbClose; ++b)
    if (Buttons.Contains(TMsgDlgBtn(b))) return TMsgDlgBtn(b);
  return mbOK;
}

TMsgDlgBtn DefaultButton(TMsgDlgButtons Buttons) {
  if (Buttons.Contains(mbOK)) return mbOK;
  if (Buttons.Contains(mbYes)) return mbYes;
  if (Buttons.Contains(mbRetry)) return mbRetry;
  return FirstButton(Buttons);
}

std::optional<TMsgDlgBtn> CancelButton(TMsgDlgButtons Buttons) {
  if (Buttons.Contains(mbCancel)) return mbCancel;
  if (Buttons.Contains(mbNo)) return mbNo;
  if (Buttons.Contains(mbOK)) return mbOK;
  return std::nullopt;
}

// Yes and No give mrNo, OK alone gives mrOk, and Yes with Abort gives mrCancel although the set
// has no Cancel button.
int DismissResult(TMsgDlgButtons Buttons) {
  std::optional<TMsgDlgBtn> b = CancelButton(Buttons);
  return b ? ModalResultOf(*b) : mrCancel;
}

// Buttons and results are numbered differently (mbYes is 0, mrYes is 6), so a cast would not do.
// Help has no result of its own and gives mrNone.
int ModalResultOf(TMsgDlgBtn Button) {
  switch (Button) {
    case mbYes: return mrYes;
    case mbNo: return mrNo;
    case mbOK: return mrOk;
    case mbCancel: return mrCancel;
    case mbAbort: return mrAbort;
    case mbRetry: return mrRetry;
    case mbIgnore: return mrIgnore;
    case mbAll: return mrAll;
    case mbNoToAll: return mrNoToAll;
    case mbYesToAll: return mrYesToAll;
    case mbClose: return mrClose;
    case mbHelp: return mrNone;
  }
  return mrNone;
}

void SetRussianInterfaceHook(std::function<bool()> Hook) { RussianHook() = std::move(Hook); }

// The hook is asked each time, so texts follow a language change while the program runs.
bool RussianDialogTexts() { return !RussianHook() || RussianHook()(); }

std::string DialogTypeCaption(TMsgDlgType Type) {
  if (!RussianDialogTexts()) {
    switch (Type) {
      case mtWarning: return "Warning";
      case mtError: return "Error";
      case mtInformation: return "Information";
      case mtConfirmation: return "Confirm";
      case mtCustom: return "";
    }
    return "";
  }
  switch (Type) {
    case mtWarning: return "Предупреждение";
    case mtError: return "Ошибка";
    case mtInformation: return "Информация";
    case mtConfirmation: return "Подтверждение";
    case mtCustom: return "";
  }
  return "";
}

TMessageAnswer ShowMessageRequest(const TMessageRequest& Request) {
  // A handler receives the request as it is, so it has to replace an empty caption itself.
  if (Handler()) return Handler()(Request);
  std::string caption = Request.Caption.empty() ? DialogTypeCaption(Request.Type) : Request.Caption;
  std::fprintf(stderr, "[%s] %s\n", caption.c_str(), Request.Text.c_str());
  return TMessageAnswer{DismissResult(Request.Buttons), false};
}

TCheckListHandler SetCheckListHandler(TCheckListHandler NewHandler) {
  TCheckListHandler old = std::move(CheckListHandler());
  CheckListHandler() = std::move(NewHandler);
  return old;
}

TCheckListAnswer ShowCheckListRequest(const TCheckListRequest& Request) {
  TCheckListAnswer answer;
  if (CheckListHandler()) answer = CheckListHandler()(Request);
  else {
    std::fprintf(stderr, "[%s]\n", Request.Caption.c_str());
    for (size_t i = 0; i < Request.Items.size(); ++i) {
      // Checked may be shorter than Items; the size test comes first, and entries beyond it count
      // as unticked.
      bool ticked = i < Request.Checked.size() && Request.Checked[i];
      std::fprintf(stderr, "  [%c] %s\n", ticked ? 'x' : ' ', Request.Items[i].c_str());
    }
    answer.Confirmed = false;
    answer.Checked = Request.Checked;
  }
  // Whatever the handler gave, the answer has one box per entry.
  answer.Checked.resize(Request.Items.size(), false);
  return answer;
}

}  // namespace zq::platform
