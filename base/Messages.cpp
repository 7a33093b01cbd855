#include "base/Messages.h"

#include "base/Startup.h"

namespace zq::base {

int ShowProgramMessage(const std::string& Text, TMsgDlgType Kind, TMsgDlgButtons Buttons, int HelpCtx,
                       bool RaiseOnError) {
  if (IsUnattendedRun()) {
    if (MessageLog) MessageLog->Add(Text);
    if (RaiseOnError && Kind == mtError) throw EZQExceptionWithMessage(Text);
    return platform::mrNo;
  }
  platform::TMessageRequest r;
  r.Kind = HelpCtx != 0 ? platform::TDialogKind::StandardDialog : platform::TDialogKind::MessageBox;
  r.Text = Text;
  r.Type = Kind;
  r.Buttons = Buttons;
  r.HelpContext = HelpCtx;
  return platform::ShowMessageRequest(r).ModalResult;
}

}  // namespace zq::base
