#pragma once
// The question of the template exports when a limit is exceeded: cut (Yes),
// thin out (OK, the default) or cancel.

#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

namespace zq::graphs {

class TExelLimitForm : public ui::TForm {
  ZQ_CLASS(TExelLimitForm, ui::TForm)
 public:
  explicit TExelLimitForm(ui::TComponent* Owner);
  ui::TLabel* Label1;
  ui::TButton* btnCut;
  ui::TButton* btnThinOut;
  ui::TButton* Button3;
  ui::TPanel* Panel1;
  ui::TPanel* Panel2;
};

}  // namespace zq::graphs
