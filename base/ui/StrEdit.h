#pragma once
// Asking for one line of text in a modal window.

#include <string>

#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

namespace zq::base {

class TStringEdit;

class TStringEditForm : public ui::TForm {
  ZQ_CLASS(TStringEditForm, ui::TForm)
 public:
  explicit TStringEditForm(ui::TComponent* Owner);
  ui::TLabel* lPrompt;
  ui::TEdit* Edit;
  ui::TButton* btnOK;
  ui::TButton* btnCancel;
  TStringEdit* StringEdit = nullptr;
};

class TStringEdit : public TObject {
  ZQ_CLASS(TStringEdit, TObject)
 public:
  TStringEdit() = default;
  const std::string& Prompt() const { return fPrompt; }
  // Sets the prompt; an empty caption takes the same text.
  void SetPrompt(const std::string& Value);
  const std::string& FormCaption() const { return fFormCaption; }
  // Sets the caption; an empty prompt takes the same text.
  void SetFormCaption(const std::string& Value);
  std::string Value;
  // Shows the window with Value; Value takes the edit's text whichever
  // button closed it. True when OK closed it.
  virtual bool Modify();

 private:
  std::string fPrompt;
  std::string fFormCaption;
};

}  // namespace zq::base
