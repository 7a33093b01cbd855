#pragma once
// The program message function: every message the program gives goes
// through ShowProgramMessage. Interactive runs show a dialog; unattended runs
// log the message and raise EZQExceptionWithMessage for errors.

#include <cstdint>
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

int ShowProgramMessage(const std::string& Text, TMsgDlgType Kind, TMsgDlgButtons Buttons, int HelpCtx = 0,
                       bool RaiseOnError = true);

}  // namespace zq::base
