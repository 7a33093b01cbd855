#pragma once
// The message dialog with a check box.

#include <memory>
#include <string>

#include "platform/ui/CommonDialogs.h"

namespace zq::base {

class TzqMessageForm : public ui::TMessageForm {
  ZQ_CLASS(TzqMessageForm, ui::TMessageForm)
 public:
  explicit TzqMessageForm(ui::TComponent* Owner) : ui::TMessageForm(Owner) {}
  // The check box "CheckBox".
  ui::TCheckBox* CheckBox = nullptr;
};

// The platform's message dialog with a check box below the text; the
// buttons move down to make room for it.
std::unique_ptr<TzqMessageForm> CreateCheckMessageDialog(const std::string& Msg, platform::TMsgDlgType DlgType,
                                                         platform::TMsgDlgButtons Buttons,
                                                         const std::string& CheckCaption);

}  // namespace zq::base
