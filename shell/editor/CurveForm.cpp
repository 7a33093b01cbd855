/*
 * Builds the editor page for a model's list of space curves, with three sub-forms for a curve's
 * defining data: coordinate expressions, a plane profile, or a table of 3D points. When a curve is
 * shown or its kind is changed, the list form creates the sub-form that fits, hands it the curve's
 * CurveData and puts it on the description tab. A sub-form writes an edit into that data,
 * refreshes the parent curve and then reports a modification. The list form's own report records
 * an undo step and renews the picture. NewDataInit marks loading, so handlers that test it don't
 * take a control set by code for a user's edit.
 */
#include "shell/editor/CurveForm.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <typeinfo>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "curves/Continuum.h"
#include "curves/CurveKinds.h"
#include "expr/IdentifierNames.h"
#include "forms/EditorHost.h"
#include "forms/graphics/PositionForm.h"
#include "forms/joints/JointFormServices.h"
#include "model/bodies/Body.h"
#include "model/elements/ExpressionValues.h"
#include "model/elements/Identifiers.h"
#include "model/elements/SpaceCurve.h"
#include "base/FileDialogs.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/Numbers.h"
#include "platform/ui/NewControl.h"
#include "platform/rtl/Format.h"
#include "shell/tools/CurveSymEditor.h"
#include "views/InpAnimationWindow.h"
#include "platform/rtl/Strings.h"

namespace zq::shell {

namespace {

using ui::NewControl;

// The zero width and height are starting values; auto-sizing then fits the label to its caption.
ui::TLabel* NewLabel(ui::TComponent* Owner, ui::TWinControl* Parent, const char* Name, const std::string& Caption,
                     int Left, int Top) {
  auto* l = NewControl<ui::TLabel>(Owner, Parent, Name, Left, Top, 0, 0);
  l->SetCaption(Caption);
  l->SetAutoSize(true);
  return l;
}

// The order must match model::TCurveType: the combo box's item index is cast to that type, and a
// curve's type is cast back to an index. Moving a caption here alone would make the list choose
// the wrong kind.
const char* const TypeCaptions[6] = {"Выражение",    "Точки 2D",        "B-сплайн 3D",
                                     "Кубич. сплайн", "Интегр. по дуге", "Окружности MCM"};

// Reads a whole text as a decimal integer (blanks around it allowed).
bool ReadInteger(const std::string& Text, long& Value) {
  const std::string t = zq::Trim(Text);
  // An empty text needs its own test: strtol would stop at once on the terminator, which the check
  // below takes for success.
  if (t.empty()) return false;
  char* end = nullptr;
  Value = std::strtol(t.c_str(), &end, 10);
  // The number must use up the whole text: "12" stops at the terminator and passes, while "12a"
  // stops at the "a" and is refused.
  return end && *end == '\0';
}

// Gives null for a null list, an index out of range or an item of another class, so callers may
// pass an unchecked index such as a list Tag of -1.
model::TBasicElement* ElementAt(numerics::TOOList* List, int Index) {
  return List && Index >= 0 && Index < List->Count() ? dynamic_cast<model::TBasicElement*>(List->Get(Index)) : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- expression data

TCurveExpressionForm::TCurveExpressionForm(ui::TComponent* Owner) : forms::TDataForm(Owner) {
  SetName("CurveExpressionForm");
  SetClientSize(320, 260);
  auto* heading = NewControl<ui::TLabel>(this, PanelData, "lbHeading", 10, 6, 300, 30);
  heading->SetCaption("3D координаты кривой\nкак функции параметра \"p\"");
  heading->SetAlignment(ui::taCenter);
  gbCoordinates = NewControl<ui::TGroupBox>(this, PanelData, "gbCoordinates", 4, 42, 312, 112);
  gbCoordinates->SetCaption("Координаты кривой");
  gbBounds = NewControl<ui::TGroupBox>(this, PanelData, "gbBounds", 4, 160, 312, 84);
  gbBounds->SetCaption("Границы изменения параметра");
  // The three arrays run in parallel: entry i gives the member to fill, the control's name and its
  // caption. The first three belong to the coordinates box, the last two to the bounds box.
  base::TZqEdit** edits[5] = {&edX, &edY, &edZ, &edPMin, &edPMax};
  static const char* const names[5] = {"edX", "edY", "edZ", "edPMin", "edPMax"};
  static const char* const captions[5] = {"X(P):", "Y(P):", "Z(P):", "Pmin:", "Pmax:"};
  for (int i = 0; i < 5; ++i) {
    ui::TGroupBox* box = i < 3 ? gbCoordinates : gbBounds;
    // Rows start again at 0 in the second box: for i = 4 the row is 1, so the edit's top is 20 +
    // 28 = 48.
    const int row = i < 3 ? i : i - 3;
    NewLabel(this, box, (std::string("lb") + names[i]).c_str(), captions[i], 8, 24 + 28 * row);
    auto* e = NewControl<base::TZqEdit>(this, box, names[i], 56, 20 + 28 * row, 248, 24);
    e->Tag = i + 1;
    // Coordinates may depend on the curve parameter, so they are checked as curve expressions; the
    // bounds are wired as constant ones.
    WireExprEdit(e, i < 3 ? base::etCurveExpression : base::etAdvancedConst);
    // Set after WireExprEdit, so this form's handler is the one that stays on OnExit; it calls the
    // base check itself.
    e->OnExit = [this](TObject* s) { Guarded([&] { edConstExprExit(s); }); };
    *edits[i] = e;
  }
}

// Null when there is no current data or it is of another kind, so callers test the result before
// use.
model::TZQCurveExpression* TCurveExpressionForm::Data() const {
  return dynamic_cast<model::TZQCurveExpression*>(cData());
}

// The base call comes first because Data() reads the current element through cData(). If that is
// not expression data, the edits keep their former texts.
void TCurveExpressionForm::SetCurrentData(model::TBasicElement* Value) {
  forms::TDataForm::SetCurrentData(Value);
  model::TZQCurveExpression* d = Data();
  if (!d) return;
  edX->SetText(d->X);
  edY->SetText(d->Y);
  edZ->SetText(d->Z);
  edPMin->SetText(d->PMin());
  edPMax->SetText(d->PMax());
  SetCExprHint(edPMin);
  SetCExprHint(edPMax);
}

// Runs the base check on the edit being left, then stores all five edits together if that edit's
// text has changed since it was entered.
void TCurveExpressionForm::edConstExprExit(TObject* Sender) {
  // Read before the base handler runs, so the comparison below uses the text from before the check
  // even if the handler renews OldTextData.
  const std::string entry = OldTextData;
  forms::TDataForm::edConstExprExit(Sender);
  auto* edit = dynamic_cast<base::TZqEdit*>(Sender);
  model::TZQCurveExpression* d = Data();
  // A refused text (the check reported it) stores none of the edits.
  if (!edit || !d || NewDataInit || expr::IdentifierCheckResult.Code != 0) return;
  // Passing through an edit without changing it must not refresh the curve or mark the data as
  // modified.
  if (edit->Text() == entry) return;
  d->X = edX->Text();
  d->Y = edY->Text();
  d->Z = edZ->Text();
  d->SetPMin(edPMin->Text());
  d->SetPMax(edPMax->Text());
  // The curve is refreshed before the change is reported, so whatever reacts to the report finds
  // it up to date.
  if (auto* curve = dynamic_cast<model::TZQCurve*>(d->Parent)) curve->Refresh();
  SetDataModification(true);
}

// ---------------------------------------------------------------- 3D point data

// ---------------------------------------------------------------- plane curve

TCurve2DPointsForm::TCurve2DPointsForm(ui::TComponent* Owner) : forms::TDataForm(Owner) {
  SetName("Curve2DPointsForm");
  SetClientSize(320, 60);
  Label11 = NewLabel(this, PanelData, "Label11", "Кривая", 8, 12);
  ComboEdit1 = NewControl<ui::TComboEdit>(this, PanelData, "ComboEdit1", 64, 8, 250, 24);
  ComboEdit1->SetReadOnly(true);
  ComboEdit1->SetHint("Щелкните на кнопке для ввода/модификации  замкнутого профиля");
  ComboEdit1->ShowHint = true;
  ComboEdit1->OnButtonClick = [this](TObject* s) { Guarded([&] { ComboEdit1ButtonClick(s); }); };
  // Stretches the edit to the panel's right side but keeps at least 40 pixels: a client width of
  // 320 with the edit at 64 gives 320 - 64 - 2 = 254.
  PanelData->OnResize = [this](TObject*) {
    ComboEdit1->SetWidth(std::max(40, PanelData->ClientWidth() - ComboEdit1->Left() - 2));
  };
}

model::TZQCurve2DPoints* TCurve2DPointsForm::Data() const { return dynamic_cast<model::TZQCurve2DPoints*>(cData()); }

// Puts the number of profile points into the read-only edit, or a fixed text when there is no
// profile or it has no points.
void TCurve2DPointsForm::ShowPointCount() {
  model::TZQCurve2DPoints* d = Data();
  if (!d) return;
  const int n = d->Curve ? d->Curve->Count() : 0;
  ComboEdit1->SetText(n > 0 ? Format(base::LocalisedStrings(667), {std::to_string(n)}) : base::LocalisedStrings(722));
}

void TCurve2DPointsForm::SetCurrentData(model::TBasicElement* Value) {
  forms::TDataForm::SetCurrentData(Value);
  ShowPointCount();
}

// Lets the user edit the profile in a modal editor and copies the result back on OK. Without a
// profile object there is nothing to load, so the click does nothing.
void TCurve2DPointsForm::ComboEdit1ButtonClick(TObject*) {
  model::TZQCurve2DPoints* d = Data();
  if (!d || !d->Curve) return;
  auto* editor = new TCurveSymEditorFrm(this);
  // The pointer turns null if the editor's widget is destroyed while the dialog runs. It is tested
  // before the result is read and again before the editor is deleted.
  QPointer<QWidget> guard = editor->Widget();
  editor->SetCaption(editor->Caption() + " - " + Label11->Caption());
  editor->fGrWin->SetFunctionOnly(false);
  editor->SetMultiCurves(false);
  editor->SetCurveSet(
      curves::TCurveSet{curves::ctLine, curves::ctSpline, curves::ctBSpline, curves::ctCircle, curves::ctSpline1});
  if (editor->CurveTypeComboBox->Items().Count() > 0) editor->CurveTypeComboBox->SetItemIndex(0);
  editor->DataOwner = DataOwner();
  editor->RefreshSymbolic();
  editor->fGrWin->SetSquare(true);
  editor->EditContinuum(*d->Curve);
  // The order of the tests matters: the guard must hold before Continuum() is called on the
  // editor. A cancelled dialog leaves the profile as it was.
  const bool accepted = editor->ShowModal() == ui::mrOk && guard && editor->Continuum();
  if (accepted) {
    // The result is assigned into the existing profile object, not swapped for it, so d->Curve
    // stays the same object and the editor can be deleted afterwards.
    d->Curve->Assign(*editor->Continuum());
    d->Curve->Refresh();
    if (auto* curve = dynamic_cast<model::TZQCurve*>(d->Parent)) curve->Refresh();
    // The symbolic values are computed with the owner's identifiers; without an owner a null list
    // is passed.
    model::ComputeSymbolicContinuum(DataOwner() ? DataOwner()->IdentifierList.get() : nullptr, *d->Curve);
  }
  if (guard) delete editor;
  // Reported once the editor is gone, so code that reacts to the change does not run while the
  // dialog still exists.
  if (accepted) SetDataModification(true);
  ShowPointCount();
}

// ---------------------------------------------------------------- 3D points

TCurve3DPointsForm::TCurve3DPointsForm(ui::TComponent* Owner) : forms::TDataForm(Owner) {
  SetName("Curve3DPointsForm");
  SetClientSize(320, 300);
  PanelTop = NewControl<ui::TPanel>(this, PanelData, "PanelTop", 0, 0, 320, 32);
  PanelTop->SetAlign(ui::alTop);
  PanelTop->SetBevelOuter(ui::bvNone);
  PanelTop->SetCaption("");
  Label1 = NewLabel(this, PanelTop, "Label1", "Порядок", 6, 8);
  seOrder = NewControl<base::TZqRXSpinEdit>(this, PanelTop, "seOrder", 66, 4, 60, 24);
  seOrder->SetValueType(ui::vtInteger);
  seOrder->SetMinValue(2);
  seOrder->SetMaxValue(10);
  seOrder->SetValue(4);
  seOrder->SetHint("Порядок B-сплайна (1-10)");
  seOrder->ShowHint = true;
  // Connected after the starting value is set, so building the form does not run the handler.
  seOrder->OnChange = [this](TObject* s) { Guarded([&] { seOrderChange(s); }); };
  chkPeriodic = NewControl<ui::TCheckBox>(this, PanelTop, "chkPeriodic", 140, 6, 170, 20);
  chkPeriodic->SetCaption("Периодическая");
  chkPeriodic->SetHint("Признак периодичности кривой\r\n(замкнутая+гладкая в замыкании)");
  chkPeriodic->ShowHint = true;
  chkPeriodic->OnClick = [this](TObject* s) { Guarded([&] { chkPeriodicClick(s); }); };

  ToolBar = NewControl<ui::TToolBar>(this, PanelData, "ToolBar", 0, 32, 320, 30);
  ToolBar->SetAlign(ui::alTop);
  tbtnAddPoint = ToolBar->AddButton("tbtnAddPoint", "+", "Добавить точку [Ctrl + GrayPlus]");
  tbtnCopyPoint = ToolBar->AddButton("tbtnCopyPoint", "C", "Скопировать выделенную точку");
  tbtnDeletePoint = ToolBar->AddButton("tbtnDeletePoint", "-", "Удалить выделенную точку [Ctrl + GrayMinus]");
  tbtnInsert = ToolBar->AddButton("tbtnInsert", "I", "Вставить перед выделенной точкой");
  tbtnInsertCopy = ToolBar->AddButton("tbtnInsertCopy", "IC", "Скопировать и вставить выделенную точку");
  tbtnReadFromFile = ToolBar->AddButton("tbtnReadFromFile", "F", "Прочитать из текстового файла");
  // Both copy buttons share tbtnCopyPointClick, which tells them apart by Tag: 0 appends the copy,
  // 1 inserts it before the selected point.
  tbtnCopyPoint->Tag = 0;
  tbtnInsertCopy->Tag = 1;
  for (ui::TSpeedButton* b : {tbtnAddPoint, tbtnCopyPoint, tbtnDeletePoint, tbtnInsert, tbtnInsertCopy, tbtnReadFromFile})
    b->ShowHint = true;
  tbtnAddPoint->OnClick = [this](TObject* s) { Guarded([&] { tbtnAddPointClick(s); }); };
  tbtnCopyPoint->OnClick = [this](TObject* s) { Guarded([&] { tbtnCopyPointClick(s); }); };
  tbtnInsertCopy->OnClick = [this](TObject* s) { Guarded([&] { tbtnCopyPointClick(s); }); };
  tbtnInsert->OnClick = [this](TObject* s) { Guarded([&] { tbtnInsertClick(s); }); };
  tbtnDeletePoint->OnClick = [this](TObject* s) { Guarded([&] { tbtnDeletePointClick(s); }); };
  tbtnReadFromFile->OnClick = [this](TObject* s) { Guarded([&] { tbtnReadFromFileClick(s); }); };

  // This panel and the grid fill the same area; RefreshTable shows one and hides the other,
  // depending on whether there are points.
  NoDataPanel = NewControl<ui::TPanel>(this, PanelData, "NoDataPanel", 0, 62, 320, 230);
  NoDataPanel->SetAlign(ui::alClient);
  NoDataPanel->SetCaption("Нет точек");
  StringGrid = NewControl<base::TZQStringGrid>(this, PanelData, "StringGrid", 0, 62, 320, 230);
  StringGrid->SetAlign(ui::alClient);
  StringGrid->SetColCount(4);
  StringGrid->SetRowCount(2);
  StringGrid->SetFixedRows(1);
  StringGrid->SetFixedCols(0);
  StringGrid->SetOptions({ui::goFixedVertLine, ui::goFixedHorzLine, ui::goVertLine, ui::goHorzLine, ui::goEditing,
                          ui::goColSizing});
  // The grid is given the address of a member, so ModifiedCell must live as long as the grid uses
  // it.
  StringGrid->SetModifiedCell(&ModifiedCell);
  // Column 0 holds the point number; columns 1 to 3 hold the values, and these take constant
  // expressions.
  for (int c = 1; c <= 3; ++c) ModifiedCell.NumericCols.Include(c);
  ModifiedCell.ExprTypes = {base::etExprNoType, base::etAdvancedConst, base::etAdvancedConst, base::etAdvancedConst};
  StringGridExpressionType = base::etAdvancedConst;
  WireConstStringGrid(StringGrid);
}

model::TZQCurve3DPoints* TCurve3DPointsForm::Data() const {
  return dynamic_cast<model::TZQCurve3DPoints*>(cData());
}

void TCurve3DPointsForm::SetCurrentData(model::TBasicElement* Value) {
  forms::TDataForm::SetCurrentData(Value);
  model::TZQCurve3DPoints* d = Data();
  if (!d) return;
  // The former value is saved and put back, not simply cleared, because the list form may have set
  // the flag itself around this call.
  const bool old = NewDataInit;
  // Setting the check box and the spin edit below may fire their handlers; with the flag set they
  // return without storing anything.
  NewDataInit = true;
  RefreshTable();
  chkPeriodic->SetChecked(d->Periodic);
  seOrder->SetValue(d->Order());
  // Order and periodicity belong to the B-spline itself, not to the kinds
  // built on its points.
  const bool bspline = typeid(*d) == typeid(model::TZQCurve3DPoints);
  Label1->SetVisible(bspline);
  seOrder->SetVisible(bspline);
  chkPeriodic->SetVisible(bspline);
  NewDataInit = old;
}

// Rebuilds the table from the points. Call it after a change in their number, since row selection
// and the storing of cells rely on row i + 1 showing point i.
void TCurve3DPointsForm::RefreshTable() {
  model::TZQCurve3DPoints* d = Data();
  const int n = d ? d->Points.Count() : 0;
  // These four act on an existing point. Adding a point and reading a file stay enabled, as they
  // are the ways to fill an empty table.
  for (ui::TSpeedButton* b : {tbtnCopyPoint, tbtnInsert, tbtnInsertCopy, tbtnDeletePoint}) b->SetEnabled(n > 0);
  // The hidden grid keeps its old rows; SelectedIndex tests visibility, so none of them counts as
  // a selection.
  if (n == 0) {
    NoDataPanel->SetVisible(true);
    NoDataPanel->BringToFront();
    StringGrid->SetVisible(false);
    return;
  }
  StringGrid->SetVisible(true);
  StringGrid->BringToFront();
  NoDataPanel->SetVisible(false);
  // While this is set, ApplyConstStringGridData returns at once, so a half-filled grid is not
  // written back over the points.
  RefreshProcess = true;
  // One row more than there are points, for the header: five points need six rows.
  StringGrid->SetRowCount(n + 1);
  // The arc-integration kinds (and the circles built on them) read a point's
  // three values as arc length, inclination and azimuth.
  static const char* const xyz[4] = {" N", " X", " Y", " Z"};
  static const char* const arc[4] = {" N", "Arc", "Inc", "Azi"};
  const char* const* header = dynamic_cast<model::TZQCurveArcIntegration*>(d) ? arc : xyz;
  for (int c = 0; c < 4; ++c) StringGrid->SetCells(c, 0, header[c]);
  for (int i = 0; i < n; ++i) {
    StringGrid->SetCells(0, i + 1, zq::IntToStr(i + 1));
    for (int k = 1; k <= 3; ++k) StringGrid->SetCells(k, i + 1, d->Points[i]->GetPoint(k));
  }
  RefreshProcess = false;
}

// Refreshes the curve that owns the points; without data or a parent curve it does nothing.
void TCurve3DPointsForm::CurveRefresh() {
  if (model::TZQCurve3DPoints* d = Data())
    if (auto* curve = dynamic_cast<model::TZQCurve*>(d->Parent)) curve->Refresh();
}

// The common ending for insert, delete and file reading. Adding and copying go through the same
// steps on their own, because an appended point's row is selected right after the table is
// rebuilt.
void TCurve3DPointsForm::Changed() {
  RefreshTable();
  CurveRefresh();
  SetDataModification(true);
}

// Compares the grid with the points and stores the cells that differ. The table is not rebuilt,
// since it already shows the new texts.
void TCurve3DPointsForm::ApplyConstStringGridData() {
  if (RefreshProcess) return;
  forms::TDataForm::ApplyConstStringGridData();
  model::TZQCurve3DPoints* d = Data();
  if (!d) return;
  bool changed = false;
  // Both limits are needed: the grid starts with a row below the header even before there is any
  // point to match it.
  for (int r = 1; r < StringGrid->RowCount() && r <= d->Points.Count(); ++r)
    for (int c = 1; c <= 3; ++c) {
      // Both sides are trimmed, so blanks added around a value do not count as a change.
      const std::string text = zq::Trim(StringGrid->Cells(c, r));
      if (text != zq::Trim(d->Points[r - 1]->GetPoint(c))) {
        d->Points[r - 1]->SetPoint(c, text);
        changed = true;
      }
    }
  if (!changed) return;
  CurveRefresh();
  SetDataModification(true);
}

// Turns the grid row into a point index: row 3 is index 2. No data, a hidden grid, the header row
// or a row past the last point gives -1.
int TCurve3DPointsForm::SelectedIndex() const {
  model::TZQCurve3DPoints* d = Data();
  const int row = StringGrid->Row();
  if (!d || !StringGrid->Visible() || row < 1 || row > d->Points.Count()) return -1;
  return row - 1;
}

// Finds the point by identity, not by its values, so two points with equal coordinates are told
// apart. An object that is not in the list leaves the selection alone.
void TCurve3DPointsForm::SelectPoint(TObject* Element) {
  model::TZQCurve3DPoints* d = Data();
  if (!d) return;
  for (int i = 0; i < d->Points.Count(); ++i)
    if (d->Points[i] == Element) {
      if (StringGrid->CanFocus()) StringGrid->SetFocus();
      StringGrid->SetRow(i + 1);
      StringGrid->SetCol(1);
      return;
    }
}

// Creates a point whose parent is the current data but does not add it to the list; the caller has
// to put it into Points.
model::TZQ3DPoint* TCurve3DPointsForm::NewPoint() const {
  model::TZQCurve3DPoints* d = Data();
  auto* p = new model::TZQ3DPoint(d ? d->ElOwner() : nullptr);
  p->SetParent(d);
  return p;
}

void TCurve3DPointsForm::tbtnAddPointClick(TObject*) {
  model::TZQCurve3DPoints* d = Data();
  if (!d) return;
  d->Points.Add(NewPoint());
  // The table must be rebuilt before the row is selected, because the new point's row does not
  // exist until then.
  RefreshTable();
  StringGrid->SetRow(d->Points.Count());
  CurveRefresh();
  SetDataModification(true);
}

// Copies the selected point, then inserts the copy before it or appends it, depending on the
// sender's Tag. Without a selection nothing is created.
void TCurve3DPointsForm::tbtnCopyPointClick(TObject* Sender) {
  model::TZQCurve3DPoints* d = Data();
  const int i = SelectedIndex();
  if (!d || i < 0) return;
  model::TZQ3DPoint* p = NewPoint();
  p->ElAssign(d->Points[i], false);
  // Set again after the assignment, so the copy belongs to this curve's data whatever ElAssign did
  // to its parent.
  p->SetParent(d);
  const bool insert = Sender && static_cast<ui::TComponent*>(Sender)->Tag == 1;
  if (insert) {
    // The copy takes index i and the original moves to i + 1.
    d->Points.Insert(i, p);
    RefreshTable();
  } else {
    d->Points.Add(p);
    RefreshTable();
    StringGrid->SetRow(d->Points.Count());
  }
  CurveRefresh();
  SetDataModification(true);
}

void TCurve3DPointsForm::tbtnInsertClick(TObject* Sender) {
  model::TZQCurve3DPoints* d = Data();
  const int i = SelectedIndex();
  if (!d) return;
  // With no row selected, as in an empty table, inserting becomes adding at the end.
  if (i < 0) {
    tbtnAddPointClick(Sender);
    return;
  }
  d->Points.Insert(i, NewPoint());
  Changed();
}

void TCurve3DPointsForm::tbtnDeletePointClick(TObject*) {
  model::TZQCurve3DPoints* d = Data();
  const int i = SelectedIndex();
  if (!d || d->Points.Count() == 0 || i < 0) {
    // When OnBeep is set it replaces the system sound.
    if (OnBeep)
      OnBeep();
    else
      QApplication::beep();
    return;
  }
  d->Points.Delete(i);
  Changed();
}

void TCurve3DPointsForm::tbtnReadFromFileClick(TObject*) {
  model::TZQCurve3DPoints* d = Data();
  if (!d) return;
  // The dialog starts in the model's directory and gives back the chosen directory and file
  // through these two variables.
  std::string dir = base::GetModelDirectory(), file;
  if (!base::SelectFileToOpen(dir, file, "*.txt", "", true, 0)) return;
  // A failed read ends here, with no refresh and no modification reported.
  if (!d->ReadFromTextFile(dir.empty() ? file : dir + "/" + file)) return;
  // The box is cleared under the loading flag, so chkPeriodicClick does not report a change of its
  // own; Changed below reports the whole read once.
  const bool old = NewDataInit;
  NewDataInit = true;
  chkPeriodic->SetChecked(false);
  NewDataInit = old;
  Changed();
}

void TCurve3DPointsForm::ConstStringGridKeyDown(TObject* Sender, uint16_t& Key, ui::TShiftState Shift) {
  // The numeric pad's plus and minus (their virtual key codes).
  constexpr uint16_t PadPlus = 107, PadMinus = 109;
  if (Shift.Contains(ui::ssCtrl) && (Key == PadPlus || Key == PadMinus)) {
    if (Key == PadPlus)
      tbtnAddPointClick(tbtnAddPoint);
    else
      tbtnDeletePointClick(tbtnDeletePoint);
    // A zero key marks the stroke as handled, and the return keeps it from the base handler.
    Key = 0;
    return;
  }
  forms::TDataForm::ConstStringGridKeyDown(Sender, Key, Shift);
}

void TCurve3DPointsForm::seOrderChange(TObject*) {
  model::TZQCurve3DPoints* d = Data();
  if (!d || NewDataInit) return;
  // The spin edit gives a floating value, so it is rounded to the nearest whole order.
  const int order = int(std::lround(seOrder->Value()));
  // An unchanged order must not refresh the curve or report a modification.
  if (order == d->Order()) return;
  d->SetOrder(order);
  CurveRefresh();
  SetDataModification(true);
}

void TCurve3DPointsForm::chkPeriodicClick(TObject*) {
  model::TZQCurve3DPoints* d = Data();
  // Besides loading, this skips a click that leaves the box equal to the stored flag.
  if (!d || NewDataInit || chkPeriodic->Checked() == d->Periodic) return;
  d->Periodic = chkPeriodic->Checked();
  CurveRefresh();
  SetDataModification(true);
}

// ---------------------------------------------------------------- the curve list

TCurveForm::TCurveForm(ui::TComponent* Owner) : forms::TDataListForm(Owner) {
  SetName("CurveForm");
  SetClientSize(340, 520);
  DataClass = model::TZQCurve::StaticClass();
  StdName = "Curve";

  PanelForType = NewControl<ui::TPanel>(this, PanelForData, "PanelForType", 0, 0, 340, 32);
  PanelForType->SetAlign(ui::alTop);
  PanelForType->SetBevelOuter(ui::bvNone);
  PanelForType->SetCaption("");
  // Hidden until SetCurrentData receives a curve, since its controls act on the current one.
  PanelForType->SetVisible(false);
  NewLabel(this, PanelForType, "lbType", "Тип:", 4, 8);
  cbCurveType = NewControl<ui::TComboBox>(this, PanelForType, "cbCurveType", 34, 4, 200, 24);
  cbCurveType->SetStyle(ui::csDropDownList);
  for (const char* c : TypeCaptions) cbCurveType->Items().Add(c);
  cbCurveType->OnChange = [this](TObject* s) { Guarded([&] { cbCurveTypeClick(s); }); };
  btnAnimate = NewControl<ui::TSpeedButton>(this, PanelForType, "btnAnimate", 240, 3, 26, 26);
  btnAnimate->SetHint("Показать 3D");
  btnCurvature = NewControl<ui::TSpeedButton>(this, PanelForType, "btnCurvature", 267, 3, 26, 26);
  btnCurvature->SetHint("График кривизны кривой");
  btnSave = NewControl<ui::TSpeedButton>(this, PanelForType, "btnSave", 294, 3, 26, 26);
  btnSave->SetHint("Сохранить в файл");
  for (ui::TSpeedButton* b : {btnAnimate, btnCurvature, btnSave}) {
    b->ShowHint = true;
    b->SetFlat(true);
  }
  btnAnimate->SetCaption("3D");
  btnCurvature->SetCaption("k");
  btnSave->SetCaption("S");
  btnAnimate->OnClick = [this](TObject* s) { Guarded([&] { btnAnimateClick(s); }); };
  btnCurvature->OnClick = [this](TObject* s) { Guarded([&] { btnCurvatureClick(s); }); };
  btnSave->OnClick = [this](TObject*) {
    Guarded([&] {
      if (model::TZQCurve* c = CurrentCurve()) c->SaveAsText();
    });
  };
  // Places the buttons from the right edge inwards, so the order of the lines matters: each
  // position uses the one set before it. For a width of 340 and buttons of 26, the lefts are 311,
  // 284 and 257, and the combo box gets 257 - 1 - 34 = 222.
  PanelForType->OnResize = [this](TObject*) {
    const int w = PanelForType->ClientWidth();
    btnSave->SetLeft(w - 3 - btnSave->Width());
    btnCurvature->SetLeft(btnSave->Left() - 1 - btnCurvature->Width());
    btnAnimate->SetLeft(btnCurvature->Left() - 1 - btnAnimate->Width());
    cbCurveType->SetWidth(std::max(20, btnAnimate->Left() - 1 - cbCurveType->Left()));
  };

  auto* npanel = NewControl<ui::TPanel>(this, PanelForData, "PanelForNPoints", 0, 32, 340, 30);
  npanel->SetAlign(ui::alTop);
  npanel->SetBevelOuter(ui::bvNone);
  npanel->SetCaption("");
  NewLabel(this, npanel, "lbNPoints", "Число точек на графике:", 4, 7);
  edNPoints = NewControl<ui::TEdit>(this, npanel, "edNPoints", 180, 3, 80, 24);
  edNPoints->OnExit = [this](TObject* s) { Guarded([&] { edNPointsExit(s); }); };
  // Enter stores the count without leaving the edit. Leaving it later runs the same handler, which
  // finds the count unchanged and reports nothing.
  edNPoints->OnKeyDown = [this](TObject* s, uint16_t& k, ui::TShiftState) {
    if (k == ui::VK_RETURN) Guarded([&] { edNPointsExit(s); });
  };

  PanelForLockedEnds = NewControl<ui::TPanel>(this, PanelForData, "PanelForLockedEnds", 0, 62, 340, 46);
  PanelForLockedEnds->SetAlign(ui::alTop);
  PanelForLockedEnds->SetBevelOuter(ui::bvNone);
  PanelForLockedEnds->SetCaption("");
  gbLockedEnds = NewControl<ui::TGroupBox>(this, PanelForLockedEnds, "gbLockedEnds", 0, 0, 340, 46);
  gbLockedEnds->SetAlign(ui::alClient);
  gbLockedEnds->SetCaption("Заблокированные концы кривой");
  chkLockedLeft = NewControl<ui::TCheckBox>(this, gbLockedEnds, "chkLockedLeft", 8, 20, 150, 20);
  chkLockedLeft->SetCaption("Начало");
  chkLockedRight = NewControl<ui::TCheckBox>(this, gbLockedEnds, "chkLockedRight", 176, 20, 150, 20);
  chkLockedRight->SetCaption("Конец");
  for (ui::TCheckBox* c : {chkLockedLeft, chkLockedRight})
    c->OnClick = [this](TObject* s) { Guarded([&] { chkLockedClick(s); }); };
  // The second box starts just past the middle: 340 / 2 + 6 = 176, the place it was created at.
  PanelForLockedEnds->OnResize = [this](TObject*) {
    chkLockedRight->SetLeft(PanelForLockedEnds->ClientWidth() / 2 + 6);
  };

  PageControl1 = NewControl<ui::TPageControl>(this, PanelForData, "PageControl1", 0, 108, 340, 380);
  PageControl1->SetAlign(ui::alClient);
  tsPosition = PageControl1->AddPage("Положение");
  tsPosition->SetName("tsPosition");
  tsData = PageControl1->AddPage("Описание");
  tsData->SetName("tsData");
  PageControl1->SetActivePageIndex(1);

  PositionForm = new forms::TPositionForm(this);
  // The form's panel alone is moved onto the tab; the form object stays as the link to the curve's
  // position.
  PositionForm->PanelData->SetParent(tsPosition);
  PositionForm->PanelData->SetAlign(ui::alClient);
  PositionForm->btnFromImage->SetVisible(true);
  // A change of position takes the same way as other edits: refresh first, then the report that
  // records the undo step.
  PositionForm->onRefresh = [this] {
    if (model::TZQCurve* c = CurrentCurve()) c->Refresh();
    SetDataModification(true);
  };
  OnDeleteElement = [this](model::TBasicElement* e, bool) { CurveDeleted(e); };
  TabsVisible = false;
  tcDataList->Tabs().Clear();
}

TCurveForm::~TCurveForm() {
  MarkDestroying();
  fDestroying = true;
  if (AnimationWindow) {
    views::TInpAnimationWindow* w = AnimationWindow;
    // The member is cleared and the callbacks are dropped before the window is deleted, because
    // they capture this form and would otherwise run on it while it is being destroyed.
    AnimationWindow = nullptr;
    w->FOnDestroyWindow = nullptr;
    w->fOnAdditionalDraw = nullptr;
    delete w;
  }
  if (CurrentForm) {
    // The sub-form is told that it is being destroyed before the delete, just as when
    // SetLCurveType replaces it.
    CurrentForm->SetDestroying(true);
    delete CurrentForm;
    CurrentForm = nullptr;
  }
}

model::TZQCurve* TCurveForm::CurrentCurve() const { return dynamic_cast<model::TZQCurve*>(cData()); }

// Gives the tree picture for a kind of curve. The four kinds built on 3D points share one; an
// unknown kind gives -1.
int TCurveForm::TypeImageIndex(int Type) {
  switch (Type) {
    case model::ctExpression: return 206;
    case model::ct2DPoints: return 207;
    case model::ct3DPoints:
    case model::ct3DSpline:
    case model::ct3DArcInt:
    case model::ct3DMinCrv: return 161;
    default: return -1;
  }
}

int TCurveForm::GetChildType(int Index) {
  model::TZQCurve* c = DataList() ? dynamic_cast<model::TZQCurve*>(ElementAt(DataList(), Index)) : nullptr;
  return c ? TypeImageIndex(c->CurveType()) : -1;
}

// Sends the host's tree the whole list of curve names and pictures anew, so it must run after a
// curve is renamed, added or removed.
void TCurveForm::SetNodeChildren() {
  forms::IEditorHost* editor = WizardForm();
  if (!editor || !DataList()) return;
  std::vector<std::pair<std::string, int>> children;
  for (int i = 0; i < DataList()->Count(); ++i)
    if (model::TBasicElement* e = ElementAt(DataList(), i)) children.emplace_back(e->Name(), GetChildType(i));
  editor->TreeSetChildren(0, 0, &children);
}

// The base handler stores the name first; the tree is then filled again to show it.
void TCurveForm::edNameExit(TObject* Sender) {
  forms::TDataListForm::edNameExit(Sender);
  SetNodeChildren();
}

// Runs an add or copy of the list form and records it as the addition of the new curve, in place
// of the step the list form would record.
void TCurveForm::AddAsOwnStep(const std::function<void()>& Add) {
  forms::IEditorHost* editor = WizardForm();
  model::TZQCustomObject* m = editor ? editor->EditedModel() : nullptr;
  numerics::TOOList* list = DataList();
  // Without a host, model or list there is nowhere to record the step, and if recording is already
  // off it must stay off; the add then simply runs.
  if (!m || !list || m->UnDoProcess) {
    Add();
    return;
  }
  // The list form would record the add as a change of the model object;
  // nothing is recorded meanwhile, then the add itself.
  const int before = list->Count();
  m->UnDoProcess = true;
  try {
    Add();
  } catch (...) {
    // The flag must be cleared on an exception too, or later edits would go unrecorded.
    m->UnDoProcess = false;
    throw;
  }
  m->UnDoProcess = false;
  // A step is recorded only if the list grew by exactly one, and the last element is taken as the
  // new one: with 3 curves before and 4 after, that is index 3. An add that was given up records
  // nothing.
  if (list->Count() == before + 1)
    if (model::TBasicElement* added = ElementAt(list, list->Count() - 1))
      editor->AddModifyEvent(model::meAdd, added, nullptr);
}

void TCurveForm::btnAddClick(TObject* Sender) {
  AddAsOwnStep([&] { forms::TDataListForm::btnAddClick(Sender); });
}

void TCurveForm::btnCopyClick(TObject* Sender) {
  AddAsOwnStep([&] { forms::TDataListForm::btnCopyClick(Sender); });
}

// Shows the list anew after it may have changed outside this form. The current curve is kept if it
// is still in the list; otherwise the remembered index chooses one.
void TCurveForm::ShowListAgain() {
  numerics::TOOList* list = DataList();
  if (!list) return;
  model::TBasicElement* current = cData();
  if (!current || list->IndexOf(current) < 0) {
    // The remembered index is brought into range: with 3 curves left, a Tag of 5 becomes 2. An
    // empty list gets -1, for which ElementAt returns null.
    list->Tag = list->Count() == 0 ? -1 : std::clamp(list->Tag, 0, list->Count() - 1);
    current = ElementAt(list, list->Tag);
  } else {
    list->Tag = list->IndexOf(current);
  }
  // Going through null makes the next call a real change of data even when the same curve stays
  // current, so its controls are loaded again.
  ReplaceCurrentData(nullptr);
  ReplaceCurrentData(current);
  PanelForData->SetVisible(current != nullptr);
  edName->SetVisible(current != nullptr);
  lbName->SetVisible(current != nullptr);
  ApplyButtonRule();
}

void TCurveForm::SetLDataIndex(int Value) {
  forms::TDataListForm::SetLDataIndex(Value);
  if (Value >= 0 && DataList())
    if (model::TBasicElement* e = ElementAt(DataList(), Value)) ReplaceCurrentData(e);
  // The list remembers the index in its Tag, which ShowListAgain falls back on when the current
  // curve is gone.
  if (DataList()) DataList()->Tag = Value;
}

// A closed curve has no free ends to lock, so the panel is shown for open curves only.
void TCurveForm::ShowEndsPanel() {
  model::TZQCurve* c = CurrentCurve();
  PanelForLockedEnds->SetVisible(c && !c->Closed());
}

// Loads a curve into the page: position, kind, sub-form, open picture, locks and point count, with
// the loading flag set meanwhile. A null value hides the type panel and still refreshes the tree.
void TCurveForm::SetCurrentData(model::TBasicElement* Value) {
  forms::TDataListForm::SetCurrentData(Value);
  model::TZQCurve* c = CurrentCurve();
  // The copy an undo step of the curve's next change gives back.
  SetUnDoCopy(c);
  PanelForType->SetVisible(c != nullptr);
  if (c) {
    const bool old = NewDataInit;
    NewDataInit = true;
    ShowEndsPanel();
    PositionForm->SetPosition(c->sPosition.get());
    // Creates a new sub-form if this curve's kind differs from the one shown; the curve already
    // has this kind, so no change is reported.
    SetLCurveType(c->CurveType());
    // If the kind is the same, the sub-form was kept and still holds the former curve's data, so
    // it is switched over here.
    if (CurrentForm && CurrentForm->cData() != c->CurveData.get()) {
      CurrentForm->NewDataInit = true;
      CurrentForm->SetCurrentData(c->CurveData.get());
      CurrentForm->NewDataInit = false;
    }
    // A picture window that is already open follows the selection instead of going on showing the
    // former curve.
    if (AnimationWindow) {
      AnimationWindow->SetDrawObject(c->CreateGO(true));
      AnimationWindow->Repaint();
    }
    chkLockedRight->SetChecked(c->LockedRight);
    chkLockedLeft->SetChecked(c->LockedLeft);
    edNPoints->SetText(zq::IntToStr(c->NPointsGO()));
    NewDataInit = old;
  }
  SetNodeChildren();
  if (forms::IEditorHost* editor = WizardForm(); editor && DataList() && c)
    editor->TreeSelectChild(DataList()->IndexOf(c));
}

// Serves both showing a curve and changing its kind. It swaps the sub-form when needed, and
// changes the curve itself only if its kind differs from Value.
void TCurveForm::SetLCurveType(model::TCurveType Value) {
  model::TZQCurve* c = CurrentCurve();
  if (!c) return;
  bool changed = false;
  if (Value != fLCurveType || !CurrentForm) {
    if (CurrentForm) {
      CurrentForm->SetDestroying(true);
      delete CurrentForm;
      CurrentForm = nullptr;
    }
    forms::TDataForm* form = nullptr;
    if (Value == model::ctExpression)
      form = new TCurveExpressionForm(this);
    else if (Value == model::ct2DPoints)
      form = new TCurve2DPointsForm(this);
    else if (Value >= model::ct3DPoints && Value <= model::ct3DMinCrv)
      form = new TCurve3DPointsForm(this);
    if (form) {
      // The sub-form gets its owner, host and data owner before it is given any data, because its
      // loading may use them.
      form->OwnerForm = this;
      form->SetWizardForm(WizardForm());
      form->SetDataOwner(DataOwner());
      form->PanelData->SetParent(tsData);
      form->PanelData->SetAlign(ui::alClient);
      CurrentForm = form;
    }
    fLCurveType = Value;
    // True when the user picks another kind; when a curve is being loaded, Value is its own kind
    // and the curve is left alone.
    if (c->CurveType() != Value) {
      c->SetCurveType(Value);
      changed = true;
    }
    // Loaded after the kind is set, so the sub-form receives the data that belongs to the new
    // kind.
    if (CurrentForm) {
      const bool old = CurrentForm->NewDataInit;
      CurrentForm->NewDataInit = true;
      CurrentForm->SetCurrentData(c->CurveData.get());
      CurrentForm->NewDataInit = old;
    }
    if (changed) {
      c->Refresh();
      SetDataModification(true);
    }
  }
  // Brings the combo box in line with the curve under the loading flag, so cbCurveTypeClick
  // ignores it.
  if (cbCurveType->ItemIndex() != int(c->CurveType())) {
    const bool old = NewDataInit;
    NewDataInit = true;
    cbCurveType->SetItemIndex(int(c->CurveType()));
    NewDataInit = old;
  }
}

void TCurveForm::cbCurveTypeClick(TObject*) {
  if (NewDataInit || !CurrentCurve() || !CanOperate) {
    // A choice made while editing is not allowed is taken back, so the box goes on showing the
    // curve's real kind.
    if (CurrentCurve() && cbCurveType->ItemIndex() != int(fLCurveType) && !NewDataInit) {
      const bool old = NewDataInit;
      NewDataInit = true;
      cbCurveType->SetItemIndex(int(fLCurveType));
      NewDataInit = old;
    }
    return;
  }
  const int i = cbCurveType->ItemIndex();
  if (i < 0) {
    cbCurveType->SetItemIndex(int(fLCurveType));
    return;
  }
  SetLCurveType(model::TCurveType(i));
}

void TCurveForm::chkLockedClick(TObject* Sender) {
  model::TZQCurve* c = CurrentCurve();
  if (!c || NewDataInit) return;
  // One handler serves both boxes: the reference picks the flag that belongs to the sender, and
  // the lines below work on it.
  bool& flag = Sender == chkLockedLeft ? c->LockedLeft : c->LockedRight;
  const bool state = static_cast<ui::TCheckBox*>(Sender)->Checked();
  if (state == flag) return;
  flag = state;
  SetDataModification(true);
}

// Stores the number of points on the graph. A text that is not a whole number brings a message and
// returns the focus to the edit, and the curve keeps its old count.
void TCurveForm::edNPointsExit(TObject*) {
  model::TZQCurve* c = CurrentCurve();
  if (!c || NewDataInit) return;
  long n = 0;
  if (!ReadInteger(edNPoints->Text(), n)) {
    base::ShowProgramMessage(base::LocalisedStrings(682), base::mtError, {base::mbOK}, 0, false);
    if (edNPoints->CanFocus()) edNPoints->SetFocus();
    return;
  }
  // The sign is dropped and the count is raised to at least 2: "-50" gives 50, while "0" and "1"
  // give 2.
  n = std::labs(n);
  if (n < 2) {
    edNPoints->SetText("2");
    n = 2;
  }
  if (n != c->NPointsGO()) {
    c->SetNPointsGO(int32_t(n));
    SetDataModification(true);
  }
}

void TCurveForm::SetDataModification(bool Value) {
  // A stored change of the curve is an undo step of the curve (the page's
  // host records none for it): the copy taken when it was shown, or at its
  // last change, is what an undo gives back.
  model::TZQCurve* curve = CurrentCurve();
  forms::IEditorHost* editor = WizardForm();
  model::TZQCustomObject* edited = editor ? editor->EditedModel() : nullptr;
  // A step needs a real change by the user: not loading, not cancelling, not with recording off.
  // The handles must match as well, so that a copy of another curve is not recorded as this one's
  // former state.
  if (curve && Value && edited && !NewDataInit && !MainOwnerForm()->CancelModify() && !edited->UnDoProcess && UnDoCopy() &&
      UnDoCopy()->Handle() == curve->Handle()) {
    // The order matters: the step takes the copy from before the change, and the copy is renewed
    // afterwards, so the next undo returns to the present state.
    editor->AddModifyEvent(model::meElement, UnDoCopy(), ModifiedControl());
    SetModifiedControl(nullptr);
    SetUnDoCopy(curve);
  }
  if (model::TZQCurve* c = CurrentCurve()) {
    // The picture is rebuilt even with no window open, since the model object's graphics are
    // refreshed below.
    model::TModelGraphicObject* picture = c->CreateGO(true);
    if (AnimationWindow) {
      AnimationWindow->SetDrawObject(picture);
      AnimationWindow->Repaint();
    }
    // The edit may have closed or opened the curve, which decides whether its ends can be locked.
    ShowEndsPanel();
    if (auto* mbs = dynamic_cast<model::TZQMBSObject*>(DataOwner() ? DataOwner() : WizardProject())) mbs->RefreshGO();
  }
  forms::TDataListForm::SetDataModification(Value);
}

void TCurveForm::btnAnimateClick(TObject*) {
  model::TZQCurve* c = CurrentCurve();
  // One window at a time: while it is open, a further click does nothing.
  if (AnimationWindow || !c) return;
  model::TZQCustomObject* m = DataOwner() ? DataOwner() : WizardProject();
  auto* w = new views::TInpAnimationWindow(this);
  w->SetDrawObjectType(views::awtGO);
  w->NeedObject = false;
  w->SetCharactSize(m ? m->ObjectSize() : 1.0);
  w->SetDrawObject(c->CreateGO(true));
  w->SetCaption(base::LocalisedStrings(900));
  w->SetOwnerForm(w);
  w->SetDrawFull(false);
  w->SetWidth(w->Height());
  w->fOnAdditionalDraw = [this](TObject*) { AdditionalDraw(); };
  w->SetZQSimpleObject(m);
  w->SetFormStyle(ui::fsStayOnTop);
  // The window clears the member when it goes, so later code does not use a dead pointer and the
  // button can open a new one.
  w->FOnDestroyWindow = [this](TObject*) { AnimationWindow = nullptr; };
  // A picked point of a point curve is selected in the table.
  w->FOnSelectPoint = [this](TObject* Picked) {
    // These are the two kinds whose points AdditionalDraw shows, so a pick has a matching table
    // row for them alone.
    if (fLCurveType != model::ct3DPoints && fLCurveType != model::ct3DSpline) return;
    if (auto* points = dynamic_cast<TCurve3DPointsForm*>(CurrentForm)) points->SelectPoint(Picked);
  };
  AnimationWindow = w;
  w->Show();
}

// Called by the picture window while it draws. It adds the spline points, the curve's own axes and
// a mark at each locked end.
void TCurveForm::AdditionalDraw() {
  model::TZQCurve* c = CurrentCurve();
  if (!AnimationWindow || !c) return;
  // A curve without a position is drawn at the origin and unturned.
  const numerics::TVector3 origin = c->sPosition ? c->sPosition->Position() : numerics::TVector3(0.0);
  const numerics::TMatrix3 turn = c->sPosition ? c->sPosition->Orientation() : numerics::TMatrix3(1.0);
  // The points of a B-spline or cubic spline, placed as the curve is.
  if (fLCurveType == model::ct3DPoints || fLCurveType == model::ct3DSpline)
    if (auto* d = dynamic_cast<model::TZQCurve3DPoints*>(c->CurveData.get())) {
      // DrawPoints takes a body, so a temporary one carries the curve's placement; it lives just
      // for this call.
      model::TBody body(DataOwner() ? DataOwner() : WizardProject());
      body.Position = origin;
      body.Orientation = turn;
      AnimationWindow->DrawPoints(&body, &d->Points, false, nullptr);
    }
  AnimationWindow->DrawShortAxesEx(origin, turn, false, false, 1);
  // A closed curve has no end to mark, even if a lock flag is still set from when it was open.
  if (c->Closed()) return;
  if (c->LockedLeft) {
    numerics::TVector3 r = c->StartPoint();
    AnimationWindow->DrawSinglePoint(r, nullptr, -1, true, ui::TColor(255));
  }
  if (c->LockedRight) {
    numerics::TVector3 r = c->EndPoint();
    AnimationWindow->DrawSinglePoint(r, nullptr, -1, true, ui::TColor(255));
  }
}

// Plots the curve's curvature in a modal window, sampled with the same number of points as its
// graph.
void TCurveForm::btnCurvatureClick(TObject*) {
  model::TZQCurve* c = CurrentCurve();
  if (!c) return;
  model::TSingleArray s, k;
  c->Curvature(s, k, c->NPointsGO());
  // Called once both arrays are filled; the plot below needs nothing more from the curve.
  c->FreeLengthFunction();
  forms::TStaticPlot plot;
  plot.Caption = base::LocalisedStrings(1761);
  plot.CurveWidth = 2;
  plot.SelectedWidth = 4;
  plot.Modal = true;
  forms::TPlotCurve curve;
  curve.Caption = base::LocalisedStrings(745);
  curve.Width = 2;
  // The plot gets its own copies of the values, with the first array on the horizontal axis and
  // the second on the vertical.
  curve.X.assign(s.begin(), s.end());
  curve.Y.assign(k.begin(), k.end());
  plot.Curves.push_back(std::move(curve));
  forms::ShowStaticPlot(this, plot);
}

// Tells the model object of the deletion and redraws it, then makes sure that no add step goes on
// pointing to a curve about to be freed.
void TCurveForm::CurveDeleted(model::TBasicElement* Curve) {
  auto* mbs = dynamic_cast<model::TZQMBSObject*>(DataOwner() ? DataOwner() : WizardProject());
  if (!mbs) return;
  mbs->OnDeleteCurve(Curve);
  mbs->RefreshGO();
  // A curve that no step keeps (a deletion from code) is freed: the steps
  // that added it let go of it and undo nothing more.
  if (DeleteIntoStep || !mbs->UndoList) return;
  const model::TModifyItem* last = mbs->UndoList->Count() > 0 ? mbs->UndoList->GetItem(mbs->UndoList->Count() - 1) : nullptr;
  // If the newest step is this curve's deletion, that step keeps the curve, and the earlier steps
  // may go on pointing to it.
  if (last && last->ModifyEvent == model::meDelete && last->OldElement == Curve) return;
  // The whole list is searched, not just its end, because the curve may have been added many steps
  // ago.
  for (int i = 0; i < mbs->UndoList->Count(); ++i)
    if (model::TModifyItem* r = mbs->UndoList->GetItem(i); r->ModifyEvent == model::meAdd && r->OldElement == Curve)
      r->OldElement = nullptr;
}

}  // namespace zq::shell
