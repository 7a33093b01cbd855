#pragma once
// The variable correction dialog: a stored variable names an element or a
// body the open model does not have; the user deletes the variable, binds
// it to another element of the kind, ignores it or stops reading the list.

#include <string>
#include <vector>

#include "platform/ui/Forms.h"
#include "platform/ui/RxCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "results/VariableInfo.h"

namespace zq::results {

class TVarCorrectForm : public ui::TForm {
  ZQ_CLASS(TVarCorrectForm, ui::TForm)
 public:
  explicit TVarCorrectForm(ui::TComponent* Owner);

  int ElementType() const { return FElementType; }
  // Without elements of the kind only removal, ignoring and cancelling are
  // offered; otherwise the edit shows the first element's name.
  void SetElementType(int Value);
  void SetExCaption(const std::string& Text);
  // Opens the list of the kind's elements; a chosen one becomes the edit's
  // text and hint.
  void ceElementButtonClick();

  ui::TPanel* Panel1;
  ui::TMemo* Memo;
  ui::TRadioGroup* RadioGroup1;
  ui::TComboEdit* ceElement;
  ui::TButton* btnApply;
  ui::TButton* btnIgnore;
  ui::TButton* btnCancel;

  std::vector<std::string> ElementList;
  TVarWhatDo WhatDo = vwdCancel;

 private:
  int FElementType = 0;
};

// The modal list the element is chosen from.
class TElemListForm : public ui::TForm {
  ZQ_CLASS(TElemListForm, ui::TForm)
 public:
  explicit TElemListForm(ui::TComponent* Owner);
  ui::TListBox* List;
};

// Puts the dialog behind the logic's correction request; Remove takes it
// away again.
void InstallVarCorrectForm();
void RemoveVarCorrectForm();

}  // namespace zq::results
