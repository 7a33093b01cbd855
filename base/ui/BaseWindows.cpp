/*
 * Connects the concrete windows to the hooks of the platform and logic layers, and disconnects
 * them in the reverse order. The windowing layer comes up first, since the scale is read from its
 * screen, and goes down last.
 */
#include "base/ui/BaseWindows.h"

#include "base/ProcessIndicator.h"
#include "base/Startup.h"
#include "base/ui/CheckListForm.h"
#include "base/ui/MessageForm.h"
#include "base/ui/ProcessForms.h"
#include "platform/ui/CommonDialogs.h"

namespace zq::base {

void InstallBaseWindows() {
  ui::InitWindowingLayer();
  UpdateScreenScale(ui::Screen().Width(), ui::Screen().Height());
  ui::SetCheckDialogFactory([](const platform::TMessageRequest& r) -> std::unique_ptr<ui::TMessageForm> {
    return CreateCheckMessageDialog(r.Text, r.Type, r.Buttons, r.CheckCaption);
  });
  platform::SetCheckListHandler(ShowCheckListWindow);
  TIndicatorFactories f;
  f.CreateProcess = [] { return CreateProcessWindowIndicator(); };
  f.CreateWait = [] { return CreateWaitWindowIndicator(); };
  SetIndicatorFactories(std::move(f));
}

void RemoveBaseWindows() {
  // The hooks go before the layer ends, so none can still open a window afterwards.
  SetIndicatorFactories({});
  platform::SetCheckListHandler({});
  ui::SetCheckDialogFactory(nullptr);
  ui::DoneWindowingLayer();
}

}  // namespace zq::base
