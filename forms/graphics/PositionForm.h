#pragma once
// The position sub-form: one symbolic placement (a first shift, up to three
// rotations, each about the axes as the rotations before it left them, and
// a shift after the rotations), every value an expression of the model's
// identifiers.
//
// The form is never shown on its own. A host creates it with itself as
// owner, moves PanelData into one of its pages and binds a position
// whenever it shows an element:
//
//   Position = new TPositionForm(this);      // OwnerForm becomes this
//   Position->PanelData->SetParent(MyPage);
//   Position->Panel1->SetVisible(false);     // no visual choice here
//   Position->onRefresh = [this] { ... };    // optional
//   Position->SetPosition(Element->Placement.get());
//
// An accepted change is stored, the position refreshed, and then onRefresh
// runs when the host set it; otherwise the change goes up the owner chain
// as any data form's change does.

#include <functional>

#include "base/ui/ZQComps.h"
#include "forms/DataForm.h"

namespace zq::model {
class TSymbolicPosition;
}

namespace zq::forms {

class TPositionForm : public TDataForm {
  ZQ_CLASS(TPositionForm, TDataForm)
 public:
  explicit TPositionForm(ui::TComponent* Owner);
  ~TPositionForm() override;

  model::TSymbolicPosition* Position() const { return fPosition; }
  // Binds the position and shows it (onRefresh is not called).
  void SetPosition(model::TSymbolicPosition* Value);
  void SetCurrentData(model::TBasicElement* Value) override;

  // Visual choice: while on, the next point picked in the 3D view becomes
  // the first shift (and, for an oriented point, the rotations).
  bool ImageMode() const { return fImageMode; }
  void SetImageMode(bool Value);
  // The picked element: only points of bodies count; anything else leaves
  // the mode on.
  virtual void PickPoint(TObject* Picked);

  void edConstExprExit(TObject* Sender) override;
  void cbRot1Change(TObject* Sender);
  void btnFromImageClick(TObject* Sender);
  void PanelDataResize(TObject* Sender) override;

  // Called after every change in place of marking the form modified.
  TZQSimpleEvent onRefresh;
  // Called with the picked point after a visual choice.
  std::function<void(TObject* Picked)> OnSelectionEx;

  ui::TGroupBox* gbShift;
  ui::TGroupBox* gbRotation;
  ui::TGroupBox* gbTranslation2;
  ui::TPanel* Panel1;
  ui::TSpeedButton* btnFromImage;
  ui::TLabel* lbFromImage;
  base::TZqEdit* edTranslX;
  base::TZqEdit* edTranslY;
  base::TZqEdit* edTranslZ;
  base::TZqEdit* edTranslX2;
  base::TZqEdit* edTranslY2;
  base::TZqEdit* edTranslZ2;
  base::TZqEdit* edAngle1;
  base::TZqEdit* edAngle2;
  base::TZqEdit* edAngle3;
  ui::TComboBox* cbRot1;
  ui::TComboBox* cbRot2;
  ui::TComboBox* cbRot3;

 private:
  // Refresh of the position, then onRefresh or the change road.
  void Changed();
  // Removes the 3D view's pick handler when it is this form's.
  void ReleasePick();
  model::TSymbolicPosition* fPosition = nullptr;
  bool fImageMode = false;
};

}  // namespace zq::forms
