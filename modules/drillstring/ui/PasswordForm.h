#pragma once
// The password dialog of the drill-string user modes: an edit box that shows
// each typed character as a bullet, Ok and Cancel. Enter in the box gives
// OK, Escape Cancel.

#include <string>

#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

namespace zq::modules::drillstring {

class TdsaPasswordForm : public ui::TForm {
  ZQ_CLASS(TdsaPasswordForm, ui::TForm)
 public:
  explicit TdsaPasswordForm(ui::TComponent* Owner);
  std::string Password() const { return edPassword->Caption(); }

  ui::TEdit* edPassword;
  ui::TButton* btOk;
  ui::TButton* btCancel;
};

// Installs the dialog as the password prompt of the user-mode switch: each
// request shows it modally with the request's caption.
void InstallPasswordDialog();

}  // namespace zq::modules::drillstring
