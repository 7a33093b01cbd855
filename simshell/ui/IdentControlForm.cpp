/*
 * Builds and runs a form that edits one identifier control through working copies. Loading copies
 * the control's curve and variables into the form, and the view refreshers then adapt captions,
 * buttons and enabled states to the two type groups. Edits in the point table rebuild the working
 * curve at once, while dropped variables replace the working copies and set a flag. Accepting
 * writes the working state back to the control and then notifies the owner. When a handler for
 * adding data is set, the form owns the loaded control until it is accepted, so cancelling or
 * destroying the form deletes it.
 */
#include "simshell/ui/IdentControlForm.h"

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/ui/DragUtil.h"
#include "curves/CurveKinds.h"
#include "forms/ElemListFrm.h"
#include "model/data/DataItems.h"
#include "model/elements/Identifiers.h"
#include "model/object/ZQMBSObject.h"
#include "platform/Application.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/NewControl.h"
#include "results/CustomVariable.h"
#include "results/VariableInfo.h"
#include "sim/core/MainObject.h"
#include "sim/core/model/IdentifierControl.h"

namespace zq::simshell {

using namespace ui;

namespace {

// The cast gives null both when there is no simulation model and when it is of another kind, so
// callers test the result before using it.
model::TZQCustomObject* SimulatedModel() { return dynamic_cast<model::TZQCustomObject*>(sim::SimulationModelObject); }

// Without a model the identifier's bare name stands in for the full one, and a null identifier
// gives an empty string.
std::string IdentifierFullName(model::TIdentifier* Ident) {
  if (!Ident) return std::string();
  model::TZQCustomObject* m = SimulatedModel();
  return m ? m->GetElementFullName(Ident, false) : Ident->Name();
}

using ui::NewControl;

// The column count equals the item count, which puts the choices in one row. The first item is
// selected before the caller attaches OnClick, so this selection cannot run a handler that needs
// controls not created yet.
TRadioGroup* Radio(TComponent* Owner, TWinControl* Parent, const char* Name, const char* Caption,
                   std::initializer_list<const char*> Items, int L, int T_, int W, int H) {
  auto* r = NewControl<TRadioGroup>(Owner, Parent, Name, L, T_, W, H);
  r->SetCaption(Caption);
  for (const char* i : Items) r->Items().Add(i);
  r->SetColumns(int(Items.size()));
  r->SetItemIndex(0);
  return r;
}

}  // namespace

TIdentControlForm::TIdentControlForm(TComponent* Owner) : TForm(Owner), fCurve(std::make_unique<curves::TCustomContinuum>()) {
  SetName("IdentControlForm");
  SetCaption("Управление идентификатором");
  SetClientSize(440, 560);
  HelpContext = 5062;

  GroupBox1 = NewControl<TGroupBox>(this, this, "GroupBox1", 8, 4, 424, 48);
  GroupBox1->SetCaption("Идентификатор");
  edIdentifier = NewControl<TComboEdit>(this, GroupBox1, "edIdentifier", 8, 18, 406, 22);
  edIdentifier->SetReadOnly(true);
  edIdentifier->SetHint("Выбор идентификатора из списка...");
  edIdentifier->ShowHint = true;
  edIdentifier->OnButtonClick = [this](TObject*) { edIdentifierRightButtonClick(); };
  edIdentifier->OnDblClick = [this](TObject*) { edIdentifierRightButtonClick(); };
  // The item order matters: the index is cast straight to the control's assignment kind on
  // accepting, and DependentNames tests for 1 and 2. A changed choice changes which elements
  // depend on the identifier, hence the recount.
  rgAssign = Radio(this, this, "rgAssign", "Назначать значение одноименным идентификаторам",
                   {"Нет", "Всем", "В подсистемах"}, 8, 56, 424, 44);
  rgAssign->OnClick = [this](TObject*) { RefreshDependentCount(); };
  GroupBox2 = NewControl<TGroupBox>(this, this, "GroupBox2", 8, 104, 424, 48);
  GroupBox2->SetCaption("Комментарий");
  edComments = NewControl<TComboEdit>(this, GroupBox2, "edComments", 8, 18, 406, 22);
  edComments->OnButtonClick = [this](TObject*) { edIdentifierRightButtonClick(); };
  edComments->OnDblClick = [this](TObject*) { edIdentifierRightButtonClick(); };
  chkEnabled = NewControl<TCheckBox>(this, this, "chkEnabled", 8, 156, 200, 20);
  chkEnabled->SetCaption("Активен");

  gbOrdinate = NewControl<TGroupBox>(this, this, "gbOrdinate", 8, 180, 424, 200);
  gbOrdinate->SetCaption("Ордината");
  rgOrdinateType = Radio(this, gbOrdinate, "rgOrdinateType", "Тип задания", {"Точки", "Переменная"}, 8, 18, 408, 42);
  rgOrdinateType->OnClick = [this](TObject*) { rgOrdinateTypeClick(); };
  lbOrdinateData = NewControl<TLabel>(this, gbOrdinate, "lbOrdinateData", 8, 66, 200, 18);
  lbOrdinateData->SetCaption("Ввод/редактирование данных");
  ceOrdinateData = NewControl<TComboEdit>(this, gbOrdinate, "ceOrdinateData", 210, 64, 206, 22);
  ceOrdinateData->SetReadOnly(true);
  // The button leads to the point table, so RefreshOrdinateView gives it a width only in points
  // mode. A double click opens the variable instead, and does nothing while there is none.
  ceOrdinateData->OnButtonClick = [this](TObject*) { sgPoints->SetFocus(); };
  ceOrdinateData->OnDblClick = [this](TObject*) { ShowVariable(true); };
  sgPoints = NewControl<TStringGrid>(this, gbOrdinate, "sgPoints", 8, 92, 408, 100);
  sgPoints->SetColCount(2);
  // There are no fixed columns because X in column 0 must be editable too. Row 0 holds the
  // headings, so two rows mean an empty table with one row to type in.
  sgPoints->SetFixedCols(0);
  sgPoints->SetRowCount(2);
  sgPoints->SetCells(0, 0, "X");
  sgPoints->SetCells(1, 0, "Y");
  TGridOptions options = sgPoints->Options();
  options.Include(goEditing);
  sgPoints->SetOptions(options);
  sgPoints->OnSetEditText = [this](TObject*, int, int, const std::string&) { PointsEdited(); };

  GroupBox3 = NewControl<TGroupBox>(this, this, "GroupBox3", 8, 384, 424, 76);
  GroupBox3->SetCaption("Абсцисса");
  rgAbscissaType = Radio(this, GroupBox3, "rgAbscissaType", "Тип ", {"Время", "Переменная"}, 8, 18, 200, 50);
  rgAbscissaType->OnClick = [this](TObject*) { rgAbscissaTypeClick(); };
  Label1 = NewControl<TLabel>(this, GroupBox3, "Label1", 214, 22, 200, 18);
  Label1->SetCaption("Переменная");
  ceAbscissaVariable = NewControl<TComboEdit>(this, GroupBox3, "ceAbscissaVariable", 214, 42, 202, 22);
  ceAbscissaVariable->SetReadOnly(true);
  // With no button, the abscissa variable is set by a drop and opened by a double click or the
  // popup menu.
  ceAbscissaVariable->SetButtonWidth(0);
  ceAbscissaVariable->OnDblClick = [this](TObject*) { ShowVariable(false); };

  chkRefreshElements = NewControl<TCheckBox>(this, this, "chkRefreshElements", 8, 464, 300, 20);
  chkRefreshElements->SetCaption("Обновлять зависимые элементы");
  chkRefreshElements->SetHint("Вызывать процедуру обновления параметров элементов, зависящих от идентификатора");
  chkRefreshElements->ShowHint = true;
  chkRefreshElements->OnClick = [this](TObject*) { RefreshDependentCount(); };
  chkComputeAfterKin = NewControl<TCheckBox>(this, this, "chkComputeAfterKin", 8, 486, 300, 20);
  chkComputeAfterKin->SetCaption("Рассчитывать после кинематики");
  lbDependentElCount = NewControl<TLabel>(this, this, "lbDependentElCount", 8, 510, 300, 18);
  lbDependentElCount->SetCaption("Число обновляемых элементов:");
  // The bare caption is kept because each recount appends its number to it. Appending to the
  // label's current text would pile the numbers up, as in "5 3".
  lbDependentElCountCaption = lbDependentElCount->Caption();
  btnShowList = NewControl<TButton>(this, this, "btnShowList", 352, 506, 80, 24);
  btnShowList->SetCaption("Список");
  btnShowList->OnClick = [this](TObject*) { btnShowListClick(); };

  Panel1 = NewControl<TPanel>(this, this, "Panel1", 0, 0, 440, 34);
  Panel1->SetAlign(alBottom);
  Panel1->SetCaption("");
  Button1 = NewControl<TButton>(this, Panel1, "Button1", 260, 4, 84, 26);
  Button1->SetCaption("Принять");
  Button1->OnClick = [this](TObject*) { Button1Click(); };
  Button2 = NewControl<TButton>(this, Panel1, "Button2", 348, 4, 84, 26);
  Button2->SetCaption("Отменить");
  Button2->OnClick = [this](TObject*) { Button2Click(); };

  puShowVar = new TPopupMenu(this);
  puShowVar->SetName("puShowVar");
  miShowOrdinate = puShowVar->Items()->AddItem("Открыть ординату в  мастере переменных...",
                                              [this](TObject*) { ShowVariable(true); });
  miShowAbscissa = puShowVar->Items()->AddItem("Открыть абсциссу в  мастере переменных...",
                                              [this](TObject*) { ShowVariable(false); });
  miShowOrdinate->SetEnabled(false);
  miShowAbscissa->SetEnabled(false);
  ceOrdinateData->SetPopupMenu(puShowVar);
  ceAbscissaVariable->SetPopupMenu(puShowVar);
  // Variables dragged from the variable lists.
  for (auto [edit, ordinate] : {std::pair{ceOrdinateData, true}, std::pair{ceAbscissaVariable, false}}) {
    // The flag is copied into a plain bool that the handlers capture by value: they outlive the
    // loop, and a structured binding cannot be captured before C++20.
    const bool o = ordinate;
    edit->OnDragOver = [this, o](TObject*, TObject* Source, int, int, bool& Accept) {
      Accept = CanDropVariable(DraggedVariable(Source), o);
    };
    edit->OnDragDrop = [this, o](TObject*, TObject* Source, int, int) { DropVariable(DraggedVariable(Source), o); };
    edit->AcceptDrops(true);
  }
  // The refreshers read and write several controls across the form, so they run once all of these
  // have been created.
  RefreshOrdinateView();
  RefreshAbscissaView();
  RefreshDependentCount();
}

// Covers a form closed without either button: a control still awaiting acceptance is deleted here.
// Button2Click clears the pointer after its own delete, so nothing is deleted twice.
TIdentControlForm::~TIdentControlForm() {
  MarkDestroying();
  // A new control that was never accepted belongs to the editor.
  if (OnAddData && !fAccepted) delete fIdentControl;
  if (OnDeleteForm) OnDeleteForm(this);
}

// Takes ownership and frees the previous working variable. Null clears it and disables the menu
// item. The edit's text is not touched, so callers refresh the view afterwards.
void TIdentControlForm::SetOrdinateVariable(std::unique_ptr<sim::TVariableDescriptor> Value) {
  fOrdinateVariable = std::move(Value);
  miShowOrdinate->SetEnabled(fOrdinateVariable != nullptr);
}

void TIdentControlForm::SetAbscissaVariable(std::unique_ptr<sim::TVariableDescriptor> Value) {
  fAbscissaVariable = std::move(Value);
  miShowAbscissa->SetEnabled(fAbscissaVariable != nullptr);
}

// Null is only recorded and leaves the fields as they are. Otherwise the control is made writable
// and its values are copied in. The curve and both variables are loaded before the views are
// refreshed, because the views show the point count and the variable names.
void TIdentControlForm::SetIdentControl(sim::TIdentifierControl* Value) {
  fIdentControl = Value;
  if (!Value) return;
  Value->ReadOnly = false;
  cIdentifier = Value->Identifier();
  if (cIdentifier) edIdentifier->SetText(IdentifierFullName(cIdentifier));
  rgAssign->SetItemIndex(int(Value->IdentAssignment()));
  edComments->SetText(Value->Comments);
  chkEnabled->SetChecked(Value->Enabled);
  chkComputeAfterKin->SetChecked(Value->ComputeAfterKinematics);
  fCurve->Assign(*Value->Curve);
  ShowPoints();
  // Copies keep the control's own variables untouched while the form is being edited.
  SetOrdinateVariable(Value->OrdinateVariable ? Value->OrdinateVariable->MakeCopy(-1) : nullptr);
  SetAbscissaVariable(Value->AbscissaVariable ? Value->AbscissaVariable->MakeCopy(-1) : nullptr);
  // Variables loaded from the control do not count as obtained. Accepting without a new drop
  // therefore leaves the control's variables in place.
  OrdinateObtained = AbscissaObtained = false;
  rgOrdinateType->SetItemIndex(Value->OrdinateType());
  rgAbscissaType->SetItemIndex(Value->AbscissaType);
  // This can override the abscissa type just loaded: with ordinate type 1 and abscissa type 1, the
  // refresh sets the abscissa group back to 0, and accepting then stores 0.
  RefreshOrdinateView();
  RefreshAbscissaView();
  chkRefreshElements->SetChecked(Value->RefreshElements);
  // The count depends on the identifier, the assignment and the refresh box, so it is taken after
  // all three are loaded.
  RefreshDependentCount();
}

void TIdentControlForm::ShowPoints() {
  // While this flag is set PointsEdited returns at once. An edit event handled during the fill
  // would clear the curve that the loop is reading.
  fFillingPoints = true;
  const int n = fCurve->Count();
  // One row for the headings, one per point and an empty one for typing: 3 points give 5 rows,
  // with the points in rows 1 to 3 and row 4 empty.
  sgPoints->SetRowCount(n + 2);
  for (int i = 0; i < n; ++i) {
    sgPoints->SetCells(0, i + 1, FloatToStrF(fCurve->GetItem(i)->X(), ffGeneral, 15, 0));
    sgPoints->SetCells(1, i + 1, FloatToStrF(fCurve->GetItem(i)->Y(), ffGeneral, 15, 0));
  }
  sgPoints->SetCells(0, n + 1, "");
  sgPoints->SetCells(1, n + 1, "");
  fFillingPoints = false;
}

void TIdentControlForm::PointsEdited() {
  if (fFillingPoints) return;
  // Rows whose two cells are numbers are the points; the others are left
  // out. A last row with text adds a fresh empty row.
  fCurve->Clear();
  // The curve is rebuilt from the text of the whole table on each edit. Rows "0 | 1", "2 |
  // (empty)" and "3 | 4" give the two points (0, 1) and (3, 4); the middle row joins once its Y is
  // a number. After an edit, the points loaded earlier also hold their displayed values, with up
  // to 15 significant digits.
  for (int r = 1; r < sgPoints->RowCount(); ++r) {
    double x = 0, y = 0;
    if (TryTextToFloat(Trim(sgPoints->Cells(0, r)), x) && TryTextToFloat(Trim(sgPoints->Cells(1, r)), y))
      fCurve->Add(new curves::TLine(x, y));
  }
  // With 2 rows, last is 1; text in either cell of row 1 grows the table to 3 rows, so there is
  // again an empty row below.
  const int last = sgPoints->RowCount() - 1;
  if (!Trim(sgPoints->Cells(0, last)).empty() || !Trim(sgPoints->Cells(1, last)).empty())
    sgPoints->SetRowCount(last + 2);
  // The ordinate field shows the number of points, which may have just changed.
  RefreshOrdinateView();
}

// Switches the ordinate part between a variable and the point table. A variable ordinate goes only
// with time as the abscissa, so that branch resets the abscissa group to 0, refreshes its view and
// locks it. Returning to points unlocks the group but does not bring back the earlier choice.
void TIdentControlForm::RefreshOrdinateView() {
  if (rgOrdinateType->ItemIndex() == 1) {
    lbOrdinateData->SetCaption(base::LocalisedStrings(1753));
    ceOrdinateData->SetButtonWidth(0);
    ceOrdinateData->SetText(fOrdinateVariable ? fOrdinateVariable->v_ident : base::LocalisedStrings(20400));
    sgPoints->SetVisible(false);
    rgAbscissaType->SetItemIndex(0);
    RefreshAbscissaView();
    rgAbscissaType->SetEnabled(false);
  } else {
    lbOrdinateData->SetCaption(base::LocalisedStrings(1754));
    ceOrdinateData->SetButtonWidth(21);
    // The count appears from two points on. With none or one, the field shows the same text as for
    // a variable that is not set.
    ceOrdinateData->SetText(fCurve->Count() > 1 ? base::LocalisedStrings(746) + " " + IntToStr(fCurve->Count())
                                                : base::LocalisedStrings(20400));
    sgPoints->SetVisible(true);
    rgAbscissaType->SetEnabled(true);
  }
}

// The variable's name is shown only while the group stands on 1. Switching to time leaves the
// working variable in place, so switching back shows it again.
void TIdentControlForm::RefreshAbscissaView() {
  const bool variable = rgAbscissaType->ItemIndex() == 1;
  ceAbscissaVariable->SetEnabled(variable);
  if (!variable)
    ceAbscissaVariable->SetText(base::LocalisedStrings(662));
  else
    ceAbscissaVariable->SetText(fAbscissaVariable ? fAbscissaVariable->v_ident : base::LocalisedStrings(20400));
}

void TIdentControlForm::rgOrdinateTypeClick() { RefreshOrdinateView(); }
void TIdentControlForm::rgAbscissaTypeClick() { RefreshAbscissaView(); }

void TIdentControlForm::IdentifierChosen(model::TIdentifier* Ident) {
  cIdentifier = Ident;
  if (!Ident) return;
  if (Ident->Numerical()) {
    edIdentifier->SetText(IdentifierFullName(Ident));
    RefreshDependentCount();
  } else {
    base::ShowProgramMessage(base::LocalisedStrings(984), base::mtError, {base::mbOK}, 0, false);
  }
}

// Runs a modal list of the model's identifiers and takes the choice after it closes. Without a
// model of the required type nothing opens.
void TIdentControlForm::edIdentifierRightButtonClick() {
  auto* m = dynamic_cast<model::TZQMBSObject*>(SimulatedModel());
  if (!m) return;
  TStringList* names = m->GetIdentNameList(false, false).release();
  auto* list = new forms::TElemListFrm(this);
  list->SetElemList(names, true);
  list->SetComboOwner(edIdentifier);
  model::TIdentifier* chosen = nullptr;
  // The handler writes to a local variable by reference, which holds because ShowModal returns
  // before that variable goes out of scope. A node without an identifier leaves Accept unchanged
  // and chosen null.
  list->OnSelectElement = [&chosen](TObject* Sender, bool& Accept) {
    auto* tree = dynamic_cast<TTreeView*>(Sender);
    TTreeNode* node = tree ? tree->Selected() : nullptr;
    auto* ident = node ? dynamic_cast<model::TIdentifier*>(static_cast<TObject*>(node->Data)) : nullptr;
    if (!ident) return;
    chosen = ident;
    Accept = true;
  };
  // The list must survive its own closing, because it is deleted explicitly below.
  list->FreeOnClose = false;
  list->ShowModal();
  delete list;
  // Handled after the list is gone, so an error message for a non-numeric identifier does not
  // appear over it.
  if (chosen) IdentifierChosen(chosen);
}

const results::TVariableInfo* DraggedVariable(TObject* Source) {
  auto* carrier = dynamic_cast<base::TZQCustomDragObject*>(Source);
  if (!carrier || carrier->Items.empty()) return nullptr;
  auto* v = dynamic_cast<results::TCustomVariable*>(static_cast<TObject*>(carrier->Items[0]));
  return v ? v->Info() : nullptr;
}

// A null variable fails the cast and is refused like one of the wrong type. With the ordinate
// group on points (index 0), even a suitable variable is refused for the ordinate.
bool TIdentControlForm::CanDropVariable(const sim::TVariableDescriptor* Variable, bool Ordinate) const {
  auto* info = dynamic_cast<const results::TVariableInfo*>(Variable);
  if (!info || info->v_restype != 0) return false;
  return (Ordinate ? rgOrdinateType : rgAbscissaType)->ItemIndex() == 1;
}

// Checks again by itself, so it can be called without a preceding drag-over. It stores a copy and
// leaves the dragged variable with its source. The obtained flag makes Button1Click write this
// copy to the control.
bool TIdentControlForm::DropVariable(const sim::TVariableDescriptor* Variable, bool Ordinate) {
  if (!CanDropVariable(Variable, Ordinate)) return false;
  if (Ordinate) {
    SetOrdinateVariable(Variable->MakeCopy(-1));
    OrdinateObtained = true;
    RefreshOrdinateView();
  } else {
    SetAbscissaVariable(Variable->MakeCopy(-1));
    AbscissaObtained = true;
    RefreshAbscissaView();
  }
  return true;
}

// Needs both a listener and a working variable. The listener gets the form's own pointer, not a
// copy, so the object is replaced when another variable is dropped or a control is loaded.
void TIdentControlForm::ShowVariable(bool Ordinate) {
  sim::TVariableDescriptor* v = Ordinate ? fOrdinateVariable.get() : fAbscissaVariable.get();
  if (!OnVariableShow || !v) return;
  OnVariableShow(v);
  platform::ProcessMessages();
}

// Sets up a temporary identifier record from the form's current choices and reads the elements it
// collects, so the edited control is neither consulted nor changed. No identifier or no element
// list gives no names. Without a model each element still adds an empty name, which keeps the
// count right.
std::vector<std::string> TIdentControlForm::DependentNames() const {
  std::vector<std::string> names;
  if (!cIdentifier) return names;
  model::TIdentifierData data(nullptr);
  data.SetIdentifier(cIdentifier);
  data.SetAssignToAll(rgAssign->ItemIndex() == 1);
  data.SetAssignToAllInOwner(rgAssign->ItemIndex() == 2);
  data.SetShouldRefreshElements(chkRefreshElements->Checked());
  if (!data.RefreshElements) return names;
  model::TZQCustomObject* m = SimulatedModel();
  for (TObject* e : *data.RefreshElements) names.push_back(m ? m->GetElementFullName(e, false) : std::string());
  return names;
}

// Call this after a change of identifier, assignment or refresh box. The list button is hidden at
// zero, so it never opens an empty list.
void TIdentControlForm::RefreshDependentCount() {
  fDependentCount = int(DependentNames().size());
  lbDependentElCount->SetCaption(lbDependentElCountCaption + " " + IntToStr(fDependentCount));
  btnShowList->SetVisible(fDependentCount > 0);
}

void TIdentControlForm::btnShowListClick() {
  std::string text;
  for (const std::string& n : DependentNames()) text += n + "\n\r";
  base::ShowProgramMessage(text, base::mtInformation, {base::mbOK}, 0, false);
}

// Writes the form's state into the control, then reports and closes. With no control loaded the
// writing is skipped, but the accept event and the mrOk result still follow.
void TIdentControlForm::Button1Click() {
  sim::TIdentifierControl* c = fIdentControl;
  if (c) {
    c->SetIdentifier(cIdentifier);
    // A group with no selection has index -1, which is stored as 0, the first choice.
    c->SetIdentAssignment(sim::TIdentAssignment(std::max(0, rgAssign->ItemIndex())));
    c->Comments = edComments->Text();
    c->Enabled = chkEnabled->Checked();
    c->ComputeAfterKinematics = chkComputeAfterKin->Checked();
    // Only a variable dropped since loading is written, and as a copy, so the control and the form
    // never share one object.
    if (OrdinateObtained && fOrdinateVariable) c->OrdinateVariable = fOrdinateVariable->MakeCopy(-1);
    if (AbscissaObtained && fAbscissaVariable) c->AbscissaVariable = fAbscissaVariable->MakeCopy(-1);
    c->SetOrdinateType(std::max(0, rgOrdinateType->ItemIndex()));
    c->AbscissaType = std::max(0, rgAbscissaType->ItemIndex());
    c->Curve->Assign(*fCurve);
    c->RefreshElements = chkRefreshElements->Checked();
    // Set before the handler runs: from here on the control belongs to its receiver, and neither
    // the destructor nor Button2Click may delete it.
    fAccepted = true;
    if (OnAddData) OnAddData(c);
  }
  if (OnDataAccept) OnDataAccept(this);
  SetModalResult(mrOk);
  Close();
}

void TIdentControlForm::Button2Click() {
  // A new control the owner has not taken goes with the cancel.
  if (OnAddData && !fAccepted) {
    delete fIdentControl;
    // Clearing the pointer keeps the destructor from deleting the same control again.
    fIdentControl = nullptr;
  }
  SetModalResult(mrCancel);
  Close();
}

void TIdentControlForm::DoClose(TCloseAction& Action) {
  TForm::DoClose(Action);
  // Set after the inherited handler so that it overrides the action chosen there: closing frees
  // the form, and its pointer must not be used afterwards.
  Action = caFree;
  OrdinateObtained = AbscissaObtained = false;
  if (OnDeleteForm) OnDeleteForm(this);
}

}  // namespace zq::simshell
