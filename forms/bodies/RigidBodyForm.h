#pragma once
// The rigid body sub-form: a body's picture, visibility, mass, inertia
// tensor, centre of mass and added masses. The body form embeds its data
// panel on the parameters page and binds the body's inertia data with
// ReplaceCurrentData; the body is the data's parent.
//
// With automatic inertia on, every showing computes mass, centre and tensor
// from the picture again, and the ten edits are read-only and grey.

#include <functional>

#include "base/ui/ZQComps.h"
#include "forms/DataForm.h"

namespace zq::model {
class TBody;
class TRigidBodyData;
}  // namespace zq::model
namespace zq::graphics {
class TGraphicObject;
}  // namespace zq::graphics

namespace zq::forms {

class TAddedMassForm;

// A new picture of the body: a graphic object named like the body with one
// new element of the kind, appended to the model's graphic objects and made
// the body's picture; the editor's tree (when given) gets its node.
graphics::TGraphicObject* AddBodyPicture(model::TBody* Body, int Kind, IEditorHost* Editor);

class TRigidBodyForm : public TDataForm {
  ZQ_CLASS(TRigidBodyForm, TDataForm)
 public:
  explicit TRigidBodyForm(ui::TComponent* Owner);
  ~TRigidBodyForm() override;

  model::TRigidBodyData* Data() const;
  model::TBody* Body() const;

  void SetCurrentData(model::TBasicElement* Value) override;
  void edConstExprExit(TObject* Sender) override;
  void comboGOChange(TObject* Sender);
  void btnGOClick(TObject* Sender);
  // Handler of the items of puGO: a new picture of one element of the
  // item's kind, named like the body.
  void AddGO(TObject* Sender);
  void cbAutoCalcInertiaClick(TObject* Sender);
  void ceAddedMassButtonClick(TObject* Sender);
  void chkVisibleClick(TObject* Sender);
  // The model calls it when a body's picture was deleted.
  void OnBodyImageDelete(model::TBasicElement* Element);
  void Panel3Resize(TObject* Sender);

  // Shows a pop-up menu; the default pops it up at the cursor. The program
  // leaves it empty: a seam for tests, which take the menu instead of a
  // modal popup.
  std::function<void(ui::TPopupMenu* Menu)> OnPopupMenu;
  // Runs the added-mass dialog; the default shows it modally. The program
  // leaves it empty: a seam for tests, which answer the dialog.
  std::function<void(TAddedMassForm* Dialog)> OnAddedMassDialog;

  ui::TPanel* Panel3;
  ui::TComboBox* comboGO;
  ui::TSpeedButton* btnGO;
  ui::TCheckBox* chkVisible;
  ui::TCheckBox* cbAutoCalcInertia;
  base::TZqEdit* edMass;
  base::TZqEdit* edIx;
  base::TZqEdit* edIxy;
  base::TZqEdit* edIxz;
  base::TZqEdit* edIy;
  base::TZqEdit* edIyz;
  base::TZqEdit* edIz;
  base::TZqEdit* edXC;
  base::TZqEdit* edYC;
  base::TZqEdit* edZC;
  ui::TComboEdit* ceAddedMass;
  ui::TPopupMenu* puGO;
  // Set only while the user is led to the material page of the picture.
  bool ToMaterial = false;

 private:
  void FillGOCombo();
  void ShowAddedMassState();
  void ShowAgain();
  void Popup(ui::TPopupMenu* Menu);
  base::TZqEdit* Edits[10] = {};
};

}  // namespace zq::forms
