#pragma once
// The linear-analysis window's end-of-calculation notice.

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/RxCtrls.h"
#include "platform/ui/StdCtrls.h"

namespace zq::linan {

// The end-of-calculation notice "Конец расчета": a text and an OK button,
// after which ONCloseEx is called.
class TEndForm : public ui::TForm {
  ZQ_CLASS(TEndForm, ui::TForm)
 public:
  explicit TEndForm(ui::TComponent* Owner);
  std::string Text() const { return lbText->Caption(); }
  void SetText(const std::string& Value) { lbText->SetCaption(Value); }
  void btnOKClick();

  ui::TLabel* lbText;
  ui::TButton* btnOK;
  ui::TNotifyEvent ONCloseEx;
};

}  // namespace zq::linan
