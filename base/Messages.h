#pragma once
// The program message function: every message the program gives goes
// through ShowProgramMessage. Interactive runs show a dialog; unattended runs
// log the message and raise EZQExceptionWithMessage for errors.
//
// The dialogs are requests to the installed message handler
// (platform/Dialogs.h): the windowing layer shows real dialogs, tests install
// scripted answers, and without either the console handler writes the
// message to stderr.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/Dialogs.h"
#include "platform/rtl/Exception.h"

namespace zq::base {

using platform::TMsgDlgBtn;
using platform::TMsgDlgButtons;
using platform::TMsgDlgType;
using platform::mtConfirmation;
using platform::mtCustom;
using platform::mtError;
using platform::mtInformation;
using platform::mtWarning;
using platform::mbYes;
using platform::mbNo;
using platform::mbOK;
using platform::mbCancel;
using platform::mbAbort;
using platform::mbRetry;
using platform::mbIgnore;
using platform::mbAll;
using platform::mbNoToAll;
using platform::mbYesToAll;
using platform::mbHelp;
using platform::mbClose;

// The exception of unattended runs and of failed text reads.
ZQ_EXCEPTION(EZQExceptionWithMessage, Exception);

// Unattended runs: logs the text (errors after text 871 and a blank,
// warnings after text 872 and a blank), answers 7 (No) and raises
// EZQExceptionWithMessage with the logged text for an error when
// RaiseOnError is set. Otherwise: ProgramMessageDlg with no caption.
int ShowProgramMessage(const std::string& Text, TMsgDlgType Kind, TMsgDlgButtons Buttons, int HelpCtx = 0,
                       bool RaiseOnError = true);

// While held, interactive reports that offer the OK button alone (and no
// help context) wait and are shown, in their order, when the last hold is
// released; ShowProgramMessage answers them with OK at once. The start-up
// holds them until the string file has given the interface language.
// Questions and unattended runs are never held.
void HoldProgramMessages();
void ReleaseProgramMessages();
// Holds the messages for its lifetime.
class TProgramMessageHold {
 public:
  TProgramMessageHold() { HoldProgramMessages(); }
  ~TProgramMessageHold() { ReleaseProgramMessages(); }
  TProgramMessageHold(const TProgramMessageHold&) = delete;
  TProgramMessageHold& operator=(const TProgramMessageHold&) = delete;
};

// A message box for the button sets a message box can show (Yes/No, OK,
// Yes/No/Cancel, OK/Cancel, Retry/Cancel, Abort/Retry/Ignore) without a help
// context, with Caption or else the type's caption; the standard message
// dialog, centred, otherwise. The modal result (a message box's result
// outside 1..8 gives 0).
int ProgramMessageDlg(const std::string& Text, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpContext,
                      const std::string& Caption = {});

// The message dialog with a check box, placed at X, Y when they are not
// negative (centred otherwise); Checked gets the box's state.
int CheckMessageDlgPos(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx, int X, int Y,
                       const std::string& HelpFileName, const std::string& CheckCaption, bool& Checked);
int CheckMessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx,
                    const std::string& CheckCaption, bool& Checked);

// Called with every line added to MessageLog (prefix included); the host
// library writes them to its console log. Empty: nothing.
using TMessageLoggedEvent = std::function<void(const std::string& Line)>;
extern TMessageLoggedEvent OnMessageLogged;

// --- Simulation errors ------------------------------------------------------

// The model time of the program's simulation object (TMainObject.GetMOTime).
// The simulation model installs it at start-up; while it is empty the time
// counts as 0.
using TSimulationTimeFunc = std::function<double()>;
extern TSimulationTimeFunc SimulationTimeHook;

// The text of codes 1008 and 1009, set by the contact force computations
// before they report these codes; cleared at unload.
extern std::string LastSimulationErrorText;

// The number of the localised text of a simulation error code at the model
// time given (387 for an unknown code; 0 for 1008 and 1009, whose text is
// LastSimulationErrorText).
int SimulationErrorTextNumber(int Code, double ModelTime);

// Shows the message of a run error code: the text of the code, formatted
// with Detail when Detail is not empty (an unknown code drops it). Mode 1
// shows it as an error, mode 2 as information (both OK, raising in
// unattended runs), mode 3 asks it with Yes and No; other modes show
// nothing. True only for mode 3 answered Yes.
bool ShowSimulationError(int Code, const std::string& Detail, uint8_t Mode);

// Unit finalisation: clears LastSimulationErrorText.
void FreeMessages();

}  // namespace zq::base
