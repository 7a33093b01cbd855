#pragma once
// The base of the editor forms whose elements link two bodies (joints,
// bipolar, linear and applied forces, scalar torques, special forces,
// contacts): the element list form with the choice of body 1 and body 2
// from drop-down body trees, a right-click jump to a body, the pick menu of
// the 3D view, the reference bodies of automatic point detection, the
// element-type combo with its confirmation, and the graphic-object combo
// with its menu.

#include <functional>
#include <memory>
#include <string>

#include "forms/BodyDropDown.h"
#include "forms/DataForm.h"
#include "numerics/DyxSt.h"
#include "platform/ui/RxCtrls.h"

namespace zq::model {
class TBody;
class TBiLinkElement;
class TZQ3DPoint;
}  // namespace zq::model

namespace zq::forms {

// Shows Text in a combo box of fixed items without choosing an item (an
// item text chooses that item), and what a combo shows.
void SetComboShownText(ui::TComboBox* Combo, const std::string& Text);
std::string ComboShownText(ui::TComboBox* Combo);

class TTwoBodyForm : public TDataListForm {
  ZQ_CLASS(TTwoBodyForm, TDataListForm)
 public:
  // Type: the catalogue category of the type combo (etJoint, etBFrc ...).
  explicit TTwoBodyForm(ui::TComponent* Owner, numerics::TElementType Type = numerics::etNoType);
  ~TTwoBodyForm() override;

  // ---- TDataForm and TDataListForm
  void SetCurrentData(model::TBasicElement* Value) override;
  void cDataModified(TObject* Sender) override;
  void SetDataModification(bool Value) override;
  void ComboBoxKeyDown(TObject* Sender, uint16_t& Key, ui::TShiftState Shift) override;
  void SetElementTypeByIndex(int Value) override;
  void AddElementStart() override { TDataListForm::AddElementStart(); }
  void btnAddClick(TObject* Sender) override;

  // ---- the operations of two-body forms
  virtual void cbElementTypeChange(TObject* Sender);
  // Button, click, Enter or Down on a body edit: the body tree drops down
  // below the edit, built anew from the model's bodies.
  virtual void ceBody1ButtonClick(TObject* Sender);
  virtual void SetElementType(int Value);
  // A menu item whose tag is the index of a body in the model's body list.
  virtual void Body1ItemClick(TObject* Sender);
  virtual void Body2ItemClick(TObject* Sender);
  // The body tree's choice.
  virtual void SelectBody(ui::TTreeView* Sender, bool& ShouldClose);
  virtual void RefreshBodyMenu();
  virtual void puPointClick(TObject* Sender);
  virtual void SethAutodetection(bool Value);
  // The pick handler of the 3D view.
  virtual void OnSelectPoint(TObject* Picked);
  // Ctrl+Alt+T of the editor: the type list drops down.
  virtual void DropType();
  // Sets body 1 or 2 (Index) and its edit; marks nothing modified.
  virtual void SetBody(model::TBody* Body, int Index);

  void ceBody1KeyDown(TObject* Sender, uint16_t& Key, ui::TShiftState Shift);
  void ceBody1MouseDown(TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y);
  void cbElementTypeExKeyDown(TObject* Sender, uint16_t& Key, ui::TShiftState Shift);
  void miGoToBodyClick(TObject* Sender);
  void puGOPopup(TObject* Sender);
  void miToGOClick(TObject* Sender);
  void miRemoveGOAssignmentClick(TObject* Sender);
  void chkAutoDetectionClick(TObject* Sender);
  void Panel2Resize(TObject* Sender);
  void DeleteLists();
  // The body lists from the model's bodies (Base0 first; "External" second
  // in the list of body 2). Built anew at each opening of a body tree.
  virtual void BuildBodyLists();

  int ElementType() const { return fElementType; }
  model::TBiLinkElement* Element() const;
  model::TZQMBSObject* Model() const;

  ui::TNotifyEvent OnBody1Changed;
  ui::TNotifyEvent OnBody2Changed;
  // Shows a pop-up menu; the default pops it up at the cursor. The program
  // leaves it empty: a seam for tests, which take the menu instead of a
  // modal popup.
  std::function<void(ui::TPopupMenu* Menu)> OnPopupMenu;
  // Makes the body drop-down; the default is a TBodyDropDown. The program
  // leaves it empty: a seam for tests.
  std::function<TBodyDropDown*(TTwoBodyForm* Form)> MakeBodyDropDown;

  // ---- controls
  ui::TPanel* PanelForBodies;
  ui::TLabel* lbElementType;
  ui::TComboEdit* ceBody1;
  ui::TComboEdit* ceBody2;
  ui::TPanel* PanelForLabel;
  ui::TLabel* lbBody_1;
  ui::TLabel* lbBody_2;
  ui::TComboBoxEx* cbElementTypeEx;
  ui::TPanel* PanelForRefBodies;
  ui::TLabel* lbBody3;
  ui::TLabel* lbBody4;
  ui::TComboEdit* ceBodyRef1;
  ui::TComboEdit* ceBodyRef2;
  ui::TPanel* PanelForAutodetection;
  ui::TCheckBox* chkAutoDetection;
  ui::TPanel* PanelForGO;
  ui::TLabel* lbElementGO;
  ui::TComboBox* cbElementGO;
  ui::TPopupMenu* puSelectBody;
  ui::TMenuItem* miBody1;
  ui::TMenuItem* miBody2;
  ui::TMenuItem* miPoint;
  ui::TPopupMenu* puToBody;
  ui::TMenuItem* miGoToBody;
  ui::TPopupMenu* puGO;
  ui::TMenuItem* miRemoveGOAssignment;
  ui::TMenuItem* miToGO;

  // ---- state
  model::TZQ3DPoint* SelectedPoint = nullptr;
  model::TBody* SelectedBody = nullptr;
  std::unique_ptr<TStringList> BodyNameList1, BodyNameList2, BodyRefNameList1, BodyRefNameList2;
  TBodyDropDown* BodyList = nullptr;
  int sBodyIndex = 0;
  bool CanRefBody = false;
  bool MustRefVisible = false;
  model::TBody* BodyTo = nullptr;
  numerics::TElementType eType = numerics::etNoType;

 protected:
  void ShowPopup(ui::TPopupMenu* Menu);
  std::string BodyFullName(const model::TBody* Body);
  // The edit's text and hint for a body (Caption: text 671 or 672).
  void ShowBodyEdit(ui::TComboEdit* Edit, const model::TBody* Body, int Caption);
  // The graphic-object combo shows the element's object.
  void ShowGO();
  model::TBody* TaggedBody(const ui::TMenuItem* Item) const;
  void BodyItemClick(TObject* Sender, int Index);
  int fElementType = -1;
  // The point item of the pick menu: shown with text 695 only for a
  // selected point of body 1 or body 2.
  void RefreshPointItem();
};

}  // namespace zq::forms
