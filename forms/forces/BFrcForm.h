#pragma once
// The list form of the bipolar forces of a model: a two-point form with the
// element's graphic object, its current length and the embedded scalar
// force form in which the law is chosen and edited.

#include "forms/TwoPointForm.h"
#include "forms/forces/ScalarForceForm.h"

namespace zq::forms {

class TBFrcForm : public TbiBdbiPtForm {
  ZQ_CLASS(TBFrcForm, TbiBdbiPtForm)
 public:
  explicit TBFrcForm(ui::TComponent* Owner);
  ~TBFrcForm() override;

  void SetCurrentData(model::TBasicElement* Value) override;
  void SetDataModification(bool Value) override;
  // Switches the law of the shown element to kind Type.
  void SetElementTypeByIndex(int Type) override;
  // Drops the law list down (Ctrl+Alt+T).
  void DropType() override;
  // Hook of descendants; does nothing here.
  virtual void DataChanged() {}
  // The length row follows the element (text 728 without a length).
  void ShowLength();

  TScalarForceForm* ScalarForceForm;
  ui::TPanel* Panel1;
  ui::TLabel* lbL;
  ui::TLabel* lbLength;

 protected:
  bool LocalChange = false;
};

}  // namespace zq::forms
