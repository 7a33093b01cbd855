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
  explicit TBFrcForm(ui::TComponent* Owner, numerics::TElementType Type = numerics::etBFrc);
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

class TPositionForm;

// The list form of the scalar torques: the bipolar force form with the two
// axis frames (one position form per body, on pages of their own) in place
// of the attachment points, and the law captioned as a torque.
class TsTrqForm : public TBFrcForm {
  ZQ_CLASS(TsTrqForm, TBFrcForm)
 public:
  explicit TsTrqForm(ui::TComponent* Owner);
  void SetCurrentData(model::TBasicElement* Value) override;
  void SetLocalListFocus() override;
  void cbElementTypeChange(TObject* Sender) override;
  // The pick of either position form: the body of the picked point becomes
  // body 2 while the page of body 2 shows, else body 1.
  void PositionPicked(TObject* Picked);

  ui::TPageControl* PageControl;
  ui::TTabSheet* tsPosition;
  ui::TPageControl* pcPosition;
  ui::TTabSheet* tsBody1;
  ui::TTabSheet* tsBody2;
  ui::TTabSheet* tsData;
  TPositionForm* PositionForm0;
  TPositionForm* PositionForm1;
};

}  // namespace zq::forms
