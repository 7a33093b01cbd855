#pragma once
// The small modeless notice "Конец расчета" the linear-analysis window shows
// when a computation over a range of parameter values has finished: a
// centred text and an OK button. OK closes it (it stays alive: its owner
// frees it) and then calls ONCloseEx.

#include <string>

#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

namespace zq::linan {

class TEndForm : public ui::TForm {
  ZQ_CLASS(TEndForm, ui::TForm)
 public:
  explicit TEndForm(ui::TComponent* Owner);
  // The notice's text (the label's caption).
  void SetText(const std::string& Value) { Label1->SetCaption(Value); }
  std::string Text() const { return Label1->Caption(); }
  // Called with the form after its OK button closed it.
  ui::TNotifyEvent ONCloseEx;

  void Button1Click();

  ui::TPanel* Panel1;
  ui::TLabel* Label1;
  ui::TButton* Button1;
};

}  // namespace zq::linan
