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
#include "base/ReadWriteElement.h"
#include "base/ui/ZQComps.h"
#include "forms/EditorHost.h"
#include "numerics/OOList.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/ToolBars.h"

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
  // The change road without an undo step of its own: the cancel flag is set
  // around it and cleared on every way out.
  void SetDataModifiedWithoutStep();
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
  // The class of the elements a list form creates.
  const base::TReadWriteElementClass* DataClass = nullptr;
  TInpAWindType DrawObjectType = awtNoObject;
  bool NewDataInit = false;
  AModifiedCell ModifiedCell;
  ui::TPopupMenu* PopUpMenu = nullptr;
  bool CanClose = true;
  TZQNotificfation OnDataEvent1;
  TZQSimpleEvent onApplyConstStringGridData;
  TZQSimpleEvent onAddIdentifiers;
  // Shows the identifier menu; the default pops it up at the cursor. The
  // program leaves it empty: a seam for tests, which take the menu instead
  // of a modal popup.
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

// Sender: the element; RecalcTree: the model's tree is to be computed again.
using TZQTreeEvent = std::function<void(model::TBasicElement* Sender, bool RecalcTree)>;

// A list of like elements: one tab per element, the current element's name
// and comment, buttons to add, copy and delete, and PanelForData, on which
// descendants put the current element's controls or embed its editor
// (CurrentForm). A top-level list's elements are nodes of the editor's
// tree (HaveExplorerNodes); a list nested in another list form shows as the
// child nodes of that form's element.
class TDataListForm : public TDataForm {
  ZQ_CLASS(TDataListForm, TDataForm)
 public:
  explicit TDataListForm(ui::TComponent* Owner);
  ~TDataListForm() override;

  // ---- binding
  void SetCurrentData(model::TBasicElement* Value) override;
  void RefreshData() override;
  void SetDataModification(bool Value) override;
  // Shows another element list (or refreshes this one): tabs follow the
  // list, the current element is the list's Tag (the first when -1).
  virtual void ReplaceData(numerics::TOOList* NewDataList);
  numerics::TOOList* DataList() const { return FDataList; }
  void SetDataList(numerics::TOOList* Value) { FDataList = Value; }
  // The index of the current element (also kept in fActiveData); 0 without
  // a list.
  int ActiveData();
  void SetActiveData(int N);
  // The index of the current element in the list, -1 without a list.
  int DataIndex() const;
  // 1 plus the number of list forms up the owner chain.
  int ListLevel() const;
  int LDataIndex() const { return fLDataIndex; }
  virtual void SetLDataIndex(int Value);
  TDataListForm* LocalListForm() const { return fLocalListForm; }
  void SetLocalListForm(TDataListForm* Value) { fLocalListForm = Value; }
  // Marks the model modified and refreshes the element's icon in the tree.
  void SetDataIconModified(bool Value);

  // ---- elements
  virtual void btnAddClick(TObject* Sender);
  virtual void btnCopyClick(TObject* Sender);
  // A null Sender deletes without asking.
  virtual void btnDeleteClick(TObject* Sender);
  // Set while a change of the form deletes its element as part of a larger
  // undo step: the deletion asks nothing and the step keeps the element
  // (a nested delete record) instead of a step of its own.
  model::TModifyItem* DeleteIntoStep = nullptr;
  virtual void AddElementStart() {}
  // Prepares a new element: its owner element and default name.
  virtual void InitData(model::TBasicElement* lData);
  virtual void SetElementTypeByIndex(int) {}
  virtual void MBSDescriptionEvent() {}
  // The number after the default name stem, -1 when Name is not the stem
  // and a number.
  int NameIndex(const std::string& dName) const;
  // No element of the list has that name (case ignored).
  bool VerifiName(const std::string& dName) const;

  // ---- names, comments, tabs
  virtual void edNameExit(TObject* Sender);
  void edNameChange(TObject* Sender);
  void edNameKeyDown(TObject* Sender, uint16_t& Key, ui::TShiftState Shift);
  void edCommentExit(TObject* Sender);
  void edCommentKeyDown(TObject* Sender, uint16_t& Key, ui::TShiftState Shift);
  virtual void tcDataListChange(TObject* Sender);
  void tcDataListChanging(TObject* Sender, bool& AllowChange);
  void tcDataListResize(TObject* Sender);
  virtual void PanelForNameResize(TObject*) {}
  void PanelForCommentsResize(TObject*) {}
  // Item Tag 1 puts the current element's record on the clipboard.
  void miToClipboardClick(TObject* Sender);

  // ---- child nodes in the editor's tree
  virtual int GetChildType(int) { return -1; }
  virtual void SetNodeChildren();
  void SyncChildNode();
  void ClearChildNodes();
  void DeleteNodeChildren() {}
  void ChildDelete(int Index);
  void ChildCopy(int Index);

  // ---- controls
  ui::TTabControl* tcDataList;
  ui::TPanel* PanelHeader;
  ui::TPanel* PanelForName;
  ui::TLabel* lbName;
  ui::TEdit* edName;
  ui::TPanel* PanelForToolBar;
  ui::TToolBar* ToolBar;
  ui::TSpeedButton* tbtnAdd;
  ui::TSpeedButton* tbtnCopy;
  ui::TSpeedButton* tbtnDelete;
  ui::TPanel* PanelForComments;
  ui::TGroupBox* gbComments;
  ui::TEdit* edComment;
  ui::TPanel* PanelForData;
  ui::TPopupMenu* PopupMenuCopy;
  ui::TMenuItem* miToFile;
  ui::TMenuItem* miToClipboard;

  // ---- state
  TZQTreeEvent OnStartDeleting;
  TZQTreeEvent OnAddElement;
  TZQTreeEvent OnDeleteElement;
  int fActiveData = -1;
  TDataForm* CurrentForm = nullptr;
  std::string StdName;
  bool HaveExplorerNodes = false;
  int NMaxElements = 1000000;
  bool ElementDeleting = false;
  bool VisibleChildren = true;
  bool TabsVisible = true;
  int IdentData = -1;

 protected:
  // Enables copy and delete by the current element and the limit.
  void ApplyButtonRule();
  // The tab captions follow the list (surplus deleted from the end).
  void MatchTabs(bool CorrectCaptions);
  void FocusName();
  // The editor of the data owner (the form's own when it edits that model).
  IEditorHost* OwnerEditor() const;
  void RecordListStep(model::TModifyEvent TopKind, model::TBasicElement* Element);
  bool CanNameVisible = true;
  TDataListForm* ChildForm = nullptr;

 private:
  numerics::TOOList* FDataList = nullptr;
  int fLDataIndex = 0;
  TDataListForm* fLocalListForm = nullptr;
};

// The editor form of each page kind; a kind without one shows an empty page.
using TDataFormFactory = std::function<TDataForm*(ui::TComponent* Owner)>;
std::map<int, TDataFormFactory>& EditorFormClasses();

}  // namespace zq::forms
