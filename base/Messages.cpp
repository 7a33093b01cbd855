/*
 * Decides whether a program message is logged, held or shown. In an unattended run
 * ShowProgramMessage writes to MessageLog and may raise; otherwise it queues plain reports while a
 * hold is open and passes the rest to ProgramMessageDlg, which builds the platform's request.
 * ReleaseProgramMessages shows the queue when the last hold ends. ShowSimulationError turns an
 * error code into a text and sends it the same way. The hold count, the queue and the hooks are
 * unlocked globals.
 */
#include "base/Messages.h"

#include <vector>

#include "base/LocalisedStrings.h"
#include "base/Startup.h"
#include "platform/DynLib.h"
#include "platform/rtl/Format.h"

namespace zq::base {

// Both hooks may stay unset; they are tested before each call.
TMessageLoggedEvent OnMessageLogged;
TSimulationTimeFunc SimulationTimeHook;
// Shown for the codes that SimulationErrorTextNumber maps to 0 (1008 and 1009).
std::string LastSimulationErrorText;

namespace {
struct THeldMessage {
  std::string Text;
  TMsgDlgType Kind;
};
// Holds nest: the queue is shown when the count returns to 0.
int gHoldCount = 0;
std::vector<THeldMessage> gHeld;
}  // namespace

void HoldProgramMessages() { ++gHoldCount; }

void ReleaseProgramMessages() {
  // A release without a hold leaves the count at 0.
  if (gHoldCount > 0) --gHoldCount;
  if (gHoldCount > 0) return;
  std::vector<THeldMessage> held;
  // Emptied before the first dialog opens, so that messages held anew while a dialog is up go to a
  // fresh queue and do not disturb the loop.
  held.swap(gHeld);
  for (const THeldMessage& m : held) ProgramMessageDlg(m.Text, m.Kind, {mbOK}, 0, {});
}

// Unattended, the answer is mrNo whatever the buttons, so a question counts as declined.
int ShowProgramMessage(const std::string& Text, TMsgDlgType Kind, TMsgDlgButtons Buttons, int HelpCtx,
                       bool RaiseOnError) {
  if (IsUnattendedRun()) {
    // "Warning:" or "Error:" before the text; nothing while the string file
    // has no such text (before it loads), rather than a stray blank.
    std::string prefix;
    if (Kind == mtWarning) prefix = LocalisedStrings(872);
    if (Kind == mtError) prefix = LocalisedStrings(871);
    if (!prefix.empty()) prefix += ' ';
    std::string line = prefix + Text;
    if (MessageLog) {
      MessageLog->Add(line);
      if (OnMessageLogged) OnMessageLogged(line);
    }
    // Thrown after logging, so the line is in the log even if the exception is swallowed. Other
    // kinds do not raise.
    if (RaiseOnError && Kind == mtError) throw EZQExceptionWithMessage(line);
    return platform::mrNo;
  }
  // A message with OK alone can wait because its answer is known beforehand. A question needs the
  // user's reply and one with a help context its help button, so both are shown at once even
  // during a hold.
  if (gHoldCount > 0 && Buttons == TMsgDlgButtons{mbOK} && HelpCtx == 0) {
    gHeld.push_back({Text, Kind});
    return platform::mrOk;
  }
  return ProgramMessageDlg(Text, Kind, Buttons, HelpCtx, {});
}

namespace {

// Sets a plain message box can offer. The whole set must match: mbYes alone is not among them and
// leads to the standard dialog.
bool IsMessageBoxSet(TMsgDlgButtons Buttons) {
  static const TMsgDlgButtons sets[] = {
      {mbYes, mbNo}, {mbOK}, {mbYes, mbNo, mbCancel}, {mbOK, mbCancel}, {mbCancel, mbRetry}, {mbAbort, mbRetry, mbIgnore},
  };
  for (const TMsgDlgButtons& s : sets)
    if (Buttons == s) return true;
  return false;
}

}  // namespace

// Caption takes effect in the message box alone; the standard dialog is requested without it.
int ProgramMessageDlg(const std::string& Text, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpContext,
                      const std::string& Caption) {
  platform::TMessageRequest r;
  r.Text = Text;
  r.Type = DlgType;
  r.Buttons = Buttons;
  r.HelpContext = HelpContext;
  if (HelpContext != 0 || !IsMessageBoxSet(Buttons)) {
    // The platform's standard dialog, centred on the screen, no help file.
    r.Kind = platform::TDialogKind::StandardDialog;
    r.X = r.Y = -1;
    return platform::ShowMessageRequest(r).ModalResult;
  }
  r.Kind = platform::TDialogKind::MessageBox;
  if (!Caption.empty())
    r.Caption = Caption;
  else if (DlgType == mtCustom)
    r.Caption = platform::ExecutablePath();
  else
    r.Caption = platform::DialogTypeCaption(DlgType);
  int result = platform::ShowMessageRequest(r).ModalResult;
  // A result outside 1 to 8 is reported as 0; the standard dialog's result above is passed on
  // unchanged.
  return result >= 1 && result <= 8 ? result : 0;
}

int CheckMessageDlgPos(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx, int X, int Y,
                       const std::string& HelpFileName, const std::string& CheckCaption, bool& Checked) {
  platform::TMessageRequest r;
  r.Kind = platform::TDialogKind::CheckDialog;
  r.Text = Msg;
  r.Type = DlgType;
  r.Buttons = Buttons;
  r.HelpContext = HelpCtx;
  r.HelpFile = HelpFileName;
  r.CheckCaption = CheckCaption;
  r.X = X;
  r.Y = Y;
  platform::TMessageAnswer a = platform::ShowMessageRequest(r);
  // Checked is output alone: its value on entry is not passed to the dialog.
  Checked = a.Checked;
  return a.ModalResult;
}

int CheckMessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx,
                    const std::string& CheckCaption, bool& Checked) {
  return CheckMessageDlgPos(Msg, DlgType, Buttons, HelpCtx, -1, -1, {}, CheckCaption, Checked);
}

// --- Simulation errors ------------------------------------------------------

int SimulationErrorTextNumber(int Code, double ModelTime) {
  switch (Code) {
    case 1: return 189;
    case 4:
    // The limit is exclusive: 0.009 gives 1880 and 0.01 gives 392. Without a time hook the caller
    // passes 0, hence 1880.
    case 58: return ModelTime < 0.01 ? 1880 : 392;
    case 18: return 371;
    case 19: return 369;
    case 20: return 399;
    case 22: return 415;
    case 39: return 388;
    case 40: return 389;
    case 41: return 378;
    case 43: return 396;
    case 45: return 380;
    case 46: return 370;
    case 47: return 284;
    case 48: return 398;
    case 53: return 400;
    case 54: return 372;
    case 55: return 373;
    case 56: return 379;
    case 57: return 60057;
    case 59: return 393;
    case 60: return 394;
    case 61: return 395;
    case 100: return 381;
    case 101: return 382;
    case 102: return 383;
    case 160: return 390;
    case 161: return 391;
    case 162: return 277;
    case 163: return 377;
    case 164: return 376;
    case 165: return 285;
    case 166: return 375;
    case 167: return 462;
    case 168: return 1402;
    case 169: return 2010;
    case 201: return 360;
    case 202: return 361;
    case 203: return 362;
    case 204: return 363;
    case 205: return 361;
    case 206: return 364;
    case 220: return 220;
    case 221: return 221;
    case 222: return 222;
    case 580: return 2280;
    case 581: return 2281;
    case 582: return 2288;
    case 583: return 2287;
    case 584: return 2391;
    case 700: return 110317;
    case 999: return 384;
    case 1000: return 816;
    case 1001: return 354;
    case 1002: return 355;
    case 1003: return 356;
    case 1004: return 357;
    case 1005: return 812;
    case 1006: return 1457;
    case 1007: return 2162;
    case 1008:
    case 1009: return 0;
    case 2001: return 60036;
    default: return 387;
  }
}

bool ShowSimulationError(int Code, const std::string& Detail, uint8_t Mode) {
  double time = SimulationTimeHook ? SimulationTimeHook() : 0.0;
  int number = SimulationErrorTextNumber(Code, time);
  std::string text = number > 0 ? LocalisedStrings(number) : LastSimulationErrorText;
  std::string detail = number == 387 ? std::string() : Detail;
  if (!detail.empty()) {
    try {
      text = Format(text, {detail});
    } catch (const EConvertError&) {
      // A text whose placeholders do not take one text: show it as it
      // stands, followed by the detail.
      text += " " + detail;
    }
  }
  switch (Mode) {
    // Unattended, this call throws after logging and the return is not reached.
    case 1: ShowProgramMessage(text, mtError, {mbOK}, 0, true); return false;
    // The final true has no effect here or in mode 3, since only mtError raises.
    case 2: ShowProgramMessage(text, mtInformation, {mbOK}, 0, true); return false;
    // Unattended, the mrNo answer makes this false.
    case 3: return ShowProgramMessage(text, mtConfirmation, {mbYes, mbNo}, 0, true) == platform::mrYes;
    default: return false;
  }
}

void FreeMessages() { LastSimulationErrorText.clear(); }

}  // namespace zq::base
