#pragma once
// The joint residuals window: after a failed attempt to close the cut
// kinematic loops of a model it lists every joint that needs a constraint
// (the model's own and those of its sub-models, in the model's order) with
// the residual of its constraint equations. A click on a joint of the model
// itself makes it the model's active element and closes the window; joints
// of sub-models are listed only.

#include <vector>

#include "platform/ui/Forms.h"
#include "platform/ui/Grids.h"
#include "platform/ui/StdCtrls.h"

namespace zq::model {
class TJoint;
class TZQCustomObject;
}  // namespace zq::model

namespace zq::forms {

class TJointResidulaForm : public ui::TForm {
  ZQ_CLASS(TJointResidulaForm, ui::TForm)
 public:
  explicit TJointResidulaForm(ui::TComponent* Owner);

  model::TZQCustomObject* ZQObject() const { return FZQObject; }
  // Binds the model and fills the grid.
  void SetZQObject(model::TZQCustomObject* Value);

  void FormCreate(TObject* Sender);
  void StringGridMouseMove(TObject* Sender, ui::TShiftState Shift, int X, int Y);
  void StringGridMouseDown(TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y);
  void Button1Click(TObject* Sender);

  // The joint of a grid row (null for the header and rows past the list).
  model::TJoint* RowJoint(int ARow) const;
  // The joint of the row belongs to the bound model itself.
  bool CanJumpTo(int ARow) const;
  const std::vector<model::TJoint*>& Joints() const { return jList; }

  ui::TStringGrid* StringGrid = nullptr;
  ui::TPanel* Panel1 = nullptr;
  ui::TButton* Button1 = nullptr;

 private:
  // The joint under the mouse point that may be chosen, else null.
  model::TJoint* JumpJointAt(int X, int Y) const;
  // Row r holds entry r - 1.
  std::vector<model::TJoint*> jList;
  model::TZQCustomObject* FZQObject = nullptr;
};

// Shows the residuals of the model's joints modally, as the input view does
// when the cut joints cannot be closed.
void ShowJointResiduals(model::TZQCustomObject* Model);

}  // namespace zq::forms
