#pragma once
// The window "Выключенные силы": before a run it lists the force elements
// that are switched off and asks whether to go on. "Прервать" closes it with
// Cancel, "Продолжить" with OK; its check box turns the list off for later
// runs (InformDisabledForces).

#include <string>
#include <vector>

#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

namespace zq::simshell {

class TDisableFrcListForm : public ui::TForm {
  ZQ_CLASS(TDisableFrcListForm, ui::TForm)
 public:
  explicit TDisableFrcListForm(ui::TComponent* Owner);
  ~TDisableFrcListForm() override;
  ui::TMemo* Memo1;
  ui::TCheckBox* chkDonotShow;
  ui::TPanel* Panel1;
  ui::TButton* Button1;  // "Прервать"
  ui::TButton* Button2;  // "Продолжить"
  // The memo takes a copy of the list.
  void SetFrcList(const std::vector<std::string>& List);
};

// The open window; nil while there is none.
extern TDisableFrcListForm* DisableFrcListForm;

}  // namespace zq::simshell
