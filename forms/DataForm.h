#pragma once
// The base of the element editor forms and of the element list forms.
//
// A data form edits one model element inside the model editor window (or
// inside another data form, whose data panel it joins). It binds the element
// and its model object, carries each accepted change up the chain of owner
// forms to the outermost one, which records one undo step with the copy of
// the element as it was before the change, marks the model modified and has
// the editor window refresh once; and it supplies the ready handlers that
// descendants wire to their controls: expression edits checked on leaving,
// constant tables, combo boxes, spin edits and labels, and the layout
// helpers of the data panel.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/ExpressionType.h"
#include "base/ui/ZQComps.h"
#include "forms/EditorHost.h"
#include "numerics/OOList.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"

namespace zq::model {
class TZQCustomObject;
class TZQMBSObject;
class TBasicElement;
}  // namespace zq::model

namespace zq::forms {

// What the 3D view draws for a page (none, a picture, a body, a joint,
// two bodies, the whole model ...).
enum TInpAWindType : int {
  awtNoObject = 0, awtGO, awtBody, awtJoint, awt2Bodies, awtObject, awtSubsystem, awtWFrc, awtResistance,
  awtInductance, awtCondenser, awtSource, awtWire, awtESElement, awtPartSet
};

class TDataForm;
class TDataListForm;

using TZQSimpleEvent = std::function<void()>;
using TZQNotificfation = std::function<void(model::TBasicElement* Sender)>;
using TSelectionPointEx = std::function<void(TObject* Sender, int Index)>;
using base::AModifiedCell;

// Checks Text as an expression of kind Kind for Model (may be null), with
// the checker's own message when Report is set. Identifiers the check
// created take the values of the same names in Other when Other is another
// model object; the model's OnAddNewIdentifiers and, when Other is a data
// form, its onAddIdentifiers fire.
bool CheckDataFormExpression(const std::string& Text, base::TExpressionType Kind, model::TZQCustomObject* Model,
                             TObject* Other, bool Report);

// The nesting depth of SetDataModification calls now running (0 outside).
int DataModificationDepth();

class TDataForm : public ui::TForm {
  ZQ_CLASS(TDataForm, ui::TForm)
 public:
  explicit TDataForm(ui::TComponent* Owner);
  ~TDataForm() override;

  // ---- binding
  // Binds the element and shows the data panel; descendants fill their
  // controls (with NewDataInit set) and call this.
  virtual void SetCurrentData(model::TBasicElement* Value);
  // SetCurrentData with NewDataInit set around it.
  virtual void ReplaceCurrentData(model::TBasicElement* lData);
  virtual void RefreshData();
  // List forms ask it before another element is shown; false keeps the
  // current one.
  virtual bool GetCurrentData(model::TBasicElement* Value);
  virtual void SetLocalListFocus() {}
  virtual void SelectDataByIndices(int, int) {}
  // A hosting form calls it on its embedded form when the parent element
  // changed.
  virtual void ParentDataModifiedNotification() {}
  model::TBasicElement* cData() const { return fData; }
  model::TBasicElement* CurrentData() const { return fData; }

  // ---- the road of a change
  bool DataModified() const { return fModified; }
  // The setter of DataModified: one undo step per change, recorded by the
  // outermost form, the model marked modified, the editor refreshed.
  virtual void SetDataModification(bool Value);
  // Marks the model modified without an undo step.
  void SetSimpleModified(bool Value);
  bool CancelModify() const { return fCancelModified; }
  // Sets the flag of the main owner form: while it is set a change records
  // no undo step.
  void SetCancelModify(bool Value);
  TDataForm* MainOwnerForm();
  model::TBasicElement* UnDoCopy() const { return fUnDoCopy; }
  // Replaces the undo copy by a copy of Value (none for null). The copy of
  // a subsystem element never shares the model's sub-model.
  virtual void SetUnDoCopy(model::TBasicElement* Value);
  // The undo copy of the main owner form.
  model::TBasicElement* DataParent();
  ui::TControl* ModifiedControl();
  void SetModifiedControl(ui::TControl* Value);
  bool Destroying() const { return fDestroying; }
  virtual void SetDestroying(bool Value) { fDestroying = Value; }
  model::TZQCustomObject* DataOwner() const { return fDataOwner; }
  virtual void SetDataOwner(model::TZQCustomObject* Value) { fDataOwner = Value; }
  model::TZQMBSObject* MBSOwner() const;
  virtual void SetDataHide(bool Value);
  void SetCExprPresented(bool) {}
  IEditorHost* WizardForm() const { return fWizardForm; }
  void SetWizardForm(IEditorHost* Value) { fWizardForm = Value; }
  // The editor window's model (null without one).
  model::TZQCustomObject* WizardProject() const;
  // The editor window is shown.
  bool WizardVisible() const;
  // The 3D view of the editor of the active model: the editor itself when
  // it has a view, else null.
  IEditorHost* aWindow() const;
  // The model's editor window is closing.
  bool DestroyingProcess() const;
  void DoRefreshIdentForm();
  void SetScroll();
  // True while a list form up the owner chain deletes its element.
  bool OwnerElementDeleting();

  // ---- expression edits
  virtual void edConstExprExit(TObject* Sender);
  virtual void edFunctionNameExit(TObject* Sender);
  virtual void edTFuncExit(TObject* Sender);
  virtual void edBFrcExprExit(TObject* Sender);
  virtual void edParGOExprExit(TObject* Sender);
  virtual void edCurveExprExit(TObject* Sender);
  virtual void edNumericExprExit(TObject* Sender);
  void edExprEnter(TObject* Sender);
  void EdCExprKeyDown(TObject* Sender, uint16_t& Key, ui::TShiftState Shift);
  void EdTExprKeyDown(TObject* Sender, uint16_t& Key, ui::TShiftState Shift);
  void EdNExprKeyDown(TObject* Sender, uint16_t& Key, ui::TShiftState Shift);
  void EdBFrcPascalExprKeyDown(TObject* Sender, uint16_t& Key, ui::TShiftState Shift);
  void EdParGOPascalExprKeyDown(TObject* Sender, uint16_t& Key, ui::TShiftState Shift);
  void EdCurvePascalExprKeyDown(TObject* Sender, uint16_t& Key, ui::TShiftState Shift);
  void EdFunctionNameKeyDown(TObject* Sender, uint16_t& Key, ui::TShiftState Shift);
  void EdCExprMouseDown(TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y);
  void EdCExprDblClick(TObject* Sender);
  void ChooseIdentifier(TObject* Sender);
  // The expression dialog on the edit (nothing for a read-only edit).
  void EditExpression(TObject* Sender);
  // The value line of the edit's hint.
  void SetCExprHint(base::TZqEdit* Sender);
  // The menu of the names Text uses (standard variables left out).
  void ShowIdentifierMenu(const std::string& Text);

  // Wires the base handlers to an edit of that kind (OnEnter, OnExit,
  // OnKeyDown, OnButtonClick, OnDblClick, OnMouseDown). Exceptions of a
  // handler are shown, never passed on to the window system.
  void WireConstExprEdit(base::TZqEdit* Edit);
  void WireExprEdit(base::TZqEdit* Edit, base::TExpressionType Kind);
  void WireFunctionNameEdit(ui::TEdit* Edit);
  void WireSpinEdit(base::TZqRXSpinEdit* Edit, bool Angular = false);
  void WireComboBox(ui::TComboBox* Combo);
  void WireConstStringGrid(ui::TStringGrid* Grid);
  void WireLabel(ui::TLabel* Label);

  // ---- constant tables
  void ConstStringGridSetEditText(TObject* Sender, int ACol, int ARow, const std::string& Value);
  virtual bool ConstStringGridVerifyCell(TObject* Sender);
  virtual void ConstStringGridSelectCell(TObject* Sender, int Col, int Row, bool& CanSelect);
  virtual void ConstStringGridKeyDown(TObject* Sender, uint16_t& Key, ui::TShiftState Shift);
  virtual void ConstStringGridExit(TObject* Sender);
  virtual void ConstStringGridMouseMove(TObject* Sender, ui::TShiftState Shift, int X, int Y);
  virtual void ConstStringGridMouseDown(TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X,
                                        int Y);
  void ConstStringGridDblClick(TObject* Sender);
  virtual void ApplyConstStringGridData();

  // ---- combo boxes, spin edits, labels
  virtual void ComboBoxKeyDown(TObject* Sender, uint16_t& Key, ui::TShiftState Shift);
  void ComboBoxKeyPress(TObject* Sender, char32_t& Key);
  void ComboBoxDblClick(TObject* Sender);
  virtual void SpinEditChanged(TObject*) {}
  virtual void cDataModified(TObject*) {}
  void SpinEditKeyDown(TObject* Sender, uint16_t& Key, ui::TShiftState Shift);
  void SpinEditExit(TObject* Sender);
  void SpinEditEnterLinear(TObject* Sender);
  void SpinEditEnterAngular(TObject* Sender);
  void LabelSetFocus(TObject* Sender);
  virtual void PanelDataResize(TObject*) {}

  // ---- layout helpers (Left first, then Width)
  void AlignHorz1(int cw, int f, ui::TControl* c1);
  void AlignHorz2(int cw, int f, ui::TControl* c1, ui::TControl* c2);
  void AlignHorz3(int cw, ui::TControl* c1, ui::TControl* c2, ui::TControl* c3);
  void AlignVert(int cw, int f, ui::TControl* c1, ui::TControl* c2 = nullptr, ui::TControl* c3 = nullptr,
                 ui::TControl* c4 = nullptr, ui::TControl* c5 = nullptr, ui::TControl* c6 = nullptr,
                 ui::TControl* c7 = nullptr, ui::TControl* c8 = nullptr);
  void AlignCol1(ui::TWinControl* wctl, ui::TControl* ctl, int f, int parent_cw);

  // ---- combo items
  void AddComboItems(ui::TComboBox* Combo, const std::vector<model::TBasicElement*>& cItems, const std::string& fItem);
  void AddComboFirstBody(ui::TComboBox* Combo, const TStringList& cItems);
  void AddComboSecondBody(ui::TComboBox* Combo, const TStringList& cItems);

  // ---- focus and look-up
  // Every component of the form (ownership tree, depth first) of that class
  // or a class derived from it.
  std::vector<ui::TComponent*> GetControls(const TClass* ClassT);
  // The first windowed control under the data root named AName whose
  // parent is named PName.
  ui::TWinControl* GetControlByName(const std::string& AName, const std::string& PName);
  // Makes the control reachable (enclosing pages shown) and focuses it.
  void SetDataActiveControl(ui::TWinControl* AControl);
  // The focused windowed control under the data root (a grid for its cell
  // editor, a radio group for its buttons), null when none.
  ui::TWinControl* DataActiveControl();
  ui::TWinControl* FocusedControl(ui::TWinControl* AControl);
  // A pending expression edit is checked and stored before a page changes.
  void DoTabChanging();
  // The outermost control of this form's data below the hosting form.
  ui::TControl* GetDataRootControl();
  virtual void SetFlat(ui::TWinControl*) {}

  // ---- state
  ui::TPanel* PanelData;
  TDataForm* OwnerForm = nullptr;
  TInpAWindType DrawObjectType = awtNoObject;
  bool NewDataInit = false;
  AModifiedCell ModifiedCell;
  ui::TPopupMenu* PopUpMenu = nullptr;
  bool CanClose = true;
  TZQNotificfation OnDataEvent1;
  TZQSimpleEvent onApplyConstStringGridData;
  TZQSimpleEvent onAddIdentifiers;
  // Shows the identifier menu; the default pops it up at the cursor.
  std::function<void(ui::TPopupMenu* Menu)> OnPopupIdentifierMenu;
  // Creates the expression dialog on the edit and runs it modally: true
  // with the new text on OK. Installed by the expression dialog's unit.
  static std::function<bool(TDataForm* Form, base::TZqEdit* Edit, model::TZQCustomObject* Model, std::string& Text)>
      ExpressionDialog;
  // The model the expression dialog works with: the active model of the
  // program when there is an editor window, else the data owner.
  model::TZQCustomObject* ExpressionDialogModel() const;

 protected:
  // Runs a handler body: an exception is shown once and goes no further.
  void Guarded(const std::function<void()>& Body);
  // The common part of the exit checks of edTFuncExit and its siblings.
  void CheckExprExit(TObject* Sender, base::TExpressionType Kind, bool OnlyVisibleWizard, bool MarkModified);
  // The model whose identifiers value hints use.
  model::TZQCustomObject* HintModel() const;
  // The focus back on a refused edit, or its text cleared.
  void RefuseEdit(ui::TWinControl* Edit);

  IEditorHost* fWizardForm = nullptr;
  model::TBasicElement* fData = nullptr;
  bool fModified = false;
  std::string OldTextData;
  base::TExpressionType StringGridExpressionType = base::etConstant;
  model::TBasicElement* fUnDoCopy = nullptr;
  bool UseDataOwnerForVerifyExpressions = false;
  model::TZQCustomObject* fDataOwner = nullptr;
  bool fDestroying = false;

 private:
  bool fCancelModified = false;
  ui::TControl* fModifiedControl = nullptr;
  bool sgEnabled = true;
  // The sub-model the undo copy of a subsystem made for itself.
  model::TZQCustomObject* fUnDoCopySubModel = nullptr;
};

class TDataListForm : public TDataForm {
  ZQ_CLASS(TDataListForm, TDataForm)
 public:
  explicit TDataListForm(ui::TComponent* Owner) : TDataForm(Owner) {}
  // Shows another element list (or none): its remembered element (its Tag),
  // else its first one.
  virtual void ReplaceData(numerics::TOOList* List);
  numerics::TOOList* DataList() const { return FDataList; }
  // The index of the current element, -1 without a list.
  int ActiveData() const;
  void SetActiveData(int Index);
  int IdentData = -1;
  bool HaveExplorerNodes = false;
  bool TabsVisible = true;
  // True while the form deletes its element.
  bool ElementDeleting = false;

 protected:
  numerics::TOOList* FDataList = nullptr;
};

// The editor form of each page kind; a kind without one shows an empty page.
using TDataFormFactory = std::function<TDataForm*(ui::TComponent* Owner)>;
std::map<int, TDataFormFactory>& EditorFormClasses();

}  // namespace zq::forms
