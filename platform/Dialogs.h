#pragma once
// Message dialogs as the logic layers ask for them. The logic fills a request;
// the installed handler answers it: the windowing layer shows a real dialog,
// tests and unattended runs install scripted handlers, and without either the
// console handler writes the message to stderr and answers with the dialog's
// cancel choice.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/rtl/Set.h"

namespace zq::platform {

enum TMsgDlgType : uint8_t { mtWarning = 0, mtError = 1, mtInformation = 2, mtConfirmation = 3, mtCustom = 4 };

enum TMsgDlgBtn : uint8_t {
  mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp, mbClose
};
using TMsgDlgButtons = TSet<TMsgDlgBtn, 15>;

// Modal results.
enum TModalResult : int {
  mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7, mrClose = 8,
  mrAll = 12, mrNoToAll = 13, mrYesToAll = 14
};

enum class TDialogKind : uint8_t {
  MessageBox,      // the system's message box (topmost)
  StandardDialog,  // the platform's message dialog (help context, any buttons)
  CheckDialog      // the message dialog with a check box
};

struct TMessageRequest {
  TDialogKind Kind = TDialogKind::StandardDialog;
  std::string Text;
  std::string Caption;  // empty: the caption of the dialog type
  TMsgDlgType Type = mtInformation;
  TMsgDlgButtons Buttons{mbOK};
  int HelpContext = 0;
  std::string HelpFile;
  std::string CheckCaption;  // CheckDialog only
  int X = -1, Y = -1;        // placement; -1: centred
};

struct TMessageAnswer {
  int ModalResult = mrNone;
  bool Checked = false;
};

using TMessageHandler = std::function<TMessageAnswer(const TMessageRequest&)>;

// Installs a handler; an empty one restores the console handler. Returns the
// handler that was installed before.
TMessageHandler SetMessageHandler(TMessageHandler Handler);
TMessageAnswer ShowMessageRequest(const TMessageRequest& Request);

// The choices of a button set that a dialog makes default and cancel.
TMsgDlgBtn DefaultButton(TMsgDlgButtons Buttons);  // OK, else Yes, else Retry, else the first
// Cancel, else No, else OK; none when the set has none of them.
std::optional<TMsgDlgBtn> CancelButton(TMsgDlgButtons Buttons);
// The result of dismissing the dialog: its cancel button's, or mrCancel when
// it has none (closing the window).
int DismissResult(TMsgDlgButtons Buttons);
int ModalResultOf(TMsgDlgBtn Button);

// A check-list window: the entries with a box each, some ticked in advance;
// the user ticks and confirms or cancels. Without an installed handler the
// console handler lists the entries on stderr and cancels.
struct TCheckListRequest {
  std::string Caption;
  std::vector<std::string> Items;
  std::vector<bool> Checked;  // one per entry
};

struct TCheckListAnswer {
  bool Confirmed = false;
  std::vector<bool> Checked;  // one per entry
};

using TCheckListHandler = std::function<TCheckListAnswer(const TCheckListRequest&)>;

// Installs a handler; an empty one restores the console handler. Returns the
// handler that was installed before.
TCheckListHandler SetCheckListHandler(TCheckListHandler Handler);
TCheckListAnswer ShowCheckListRequest(const TCheckListRequest& Request);

// The interface language of the dialogs' own captions and buttons: Russian
// while the installed test says so, English otherwise. The application base
// installs its test of the string file's language; without one the texts are
// Russian. An empty hook removes it.
void SetRussianInterfaceHook(std::function<bool()> Hook);
bool RussianDialogTexts();

// The captions of the dialog types, in the interface language.
std::string DialogTypeCaption(TMsgDlgType Type);

}  // namespace zq::platform
