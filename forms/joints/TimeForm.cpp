// The time function form: the five ways of giving a function of time, the
// schedule table with its plot, the data file with its copy into the model's
// folder and its plot, and the curve with its options.

#include "forms/joints/TimeForm.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <tuple>
#include <utility>
#include <vector>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/TextUtils.h"
#include "expr/IdentifierNames.h"
#include "expr/Interpreter.h"
#include "expr/Parser.h"
#include "forms/joints/FormControls.h"
#include "forms/joints/JointFormServices.h"
#include "model/elements/BasicElement.h"
#include "model/elements/ExpressionValues.h"
#include "model/elements/Identifiers.h"
#include "model/elements/TimeFunctions.h"
#include "model/object/ZQMBSObject.h"
#include "platform/FileDialogs.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::forms {

using controls::Make;
using controls::MakeLabel;

namespace {

// Numbers of entries in the localised string table. Some of these texts are fetched with
// LocalisedText, which also takes a value to put into the text.
constexpr int TextValue = 769;
constexpr int TextCurvePoints = 667;
constexpr int TextUndefined = 722;
constexpr int TextScheduleCaption = 885;
constexpr int TextFileCaption = 1443;
constexpr int TextCannotReadData = 389;
constexpr int TextCaption = 1550;
constexpr int TextCopyFailed = 1551;


// The Tag matters for the row buttons: AddDeleteLine reads it as 0 for add, 1 for delete and 2 for
// insert. The plot buttons pass 0 as well, but they are wired to other handlers.
ui::TSpeedButton* MakeButton(ui::TComponent* Owner, ui::TWinControl* Parent, const std::string& Name,
                             const std::string& Caption, const std::string& Hint, int Left, int Tag) {
  auto* b = Make<ui::TSpeedButton>(Owner, Parent, Name);
  b->SetCaption(Caption);
  b->SetHint(Hint);
  b->ShowHint = true;
  b->SetBounds(Left, 4, 28, 24);
  b->Tag = Tag;
  return b;
}

void ShowError(const std::string& Text) {
  base::ShowProgramMessage(Text, base::mtError, {base::mbOK}, 0, false);
}

}  // namespace

TTimeForm::TTimeForm(ui::TComponent* Owner) : TDataForm(Owner) {
  SetName("TimeForm");
  SetCaption("TimeForm");
  SetBounds(0, 0, 380, 330);
  HelpContext = 4017;

  rgTFunctionType = Make<ui::TRadioGroup>(this, PanelData, "rgTFunctionType");
  rgTFunctionType->SetCaption("Тип задания функции");
  rgTFunctionType->SetAlign(ui::alTop);
  rgTFunctionType->SetHeight(84);
  rgTFunctionType->SetColumns(2);
  // The position of an item here is the function kind, and it is also the index of the page with
  // its controls. Items, pages and kind values must keep the same order.
  for (const char* item : {"Выражение", "Функция", "Расписание", "Файл", "Кривая"}) rgTFunctionType->Items().Add(item);
  rgTFunctionType->OnClick = [this](TObject* s) { Guarded([&] { rgTFunctionTypeClick(s); }); };

  nbFunctionType = Make<ui::TPageControl>(this, PanelData, "nbFunctionType");
  nbFunctionType->SetAlign(ui::alClient);
  ui::TTabSheet* pages[5];
  for (int i = 0; i < 5; ++i) {
    pages[i] = nbFunctionType->AddPage(IntToStr(i));
    pages[i]->SetName("Page" + IntToStr(i));
  }
  // With the tabs hidden, the radio group is the only way to change the page, so the page and the
  // kind cannot drift apart.
  HidePageTabs(nbFunctionType);

  // ---- 0: an expression of t
  edTimeFunction = Make<base::TZqEdit>(this, pages[0], "edTimeFunction");
  edTimeFunction->SetBounds(8, 12, 340, 22);
  edTimeFunction->SetHint("Зависимость от времени t ");
  edTimeFunction->ShowHint = true;
  edTimeFunction->HelpContext = 4017;
  WireExprEdit(edTimeFunction, base::etTimeFunction);

  // ---- 1: an external function
  lbIdentifier = MakeLabel(this, pages[1], "lbIdentifier", "Имя:", 8, 16, 120);
  edFunctionName = Make<ui::TEdit>(this, pages[1], "edFunctionName");
  edFunctionName->SetBounds(48, 12, 220, 22);
  edFunctionName->SetHint("Имя функции (идентификатор, например - alpha)");
  edFunctionName->ShowHint = true;
  edFunctionName->HelpContext = 4018;
  WireFunctionNameEdit(edFunctionName);
  lbArgument = MakeLabel(this, pages[1], "lbArgument", "(t)", 274, 16, 120);

  // ---- 2: a schedule
  btnAdd = MakeButton(this, pages[2], "btnAdd", "+", "Добавить строку", 8, 0);
  btnInsert = MakeButton(this, pages[2], "btnInsert", "><", "Вставить строку", 38, 2);
  btnDelete = MakeButton(this, pages[2], "btnDelete", "-", "Удалить текущую строку", 68, 1);
  btnVisualize = MakeButton(this, pages[2], "btnVisualize", "~", "Отобразить в виде графика", 104, 0);
  // All three buttons share one handler, which tells them apart by Tag.
  for (ui::TSpeedButton* b : {btnAdd, btnInsert, btnDelete})
    b->OnClick = [this](TObject* s) { Guarded([&] { AddDeleteLine(s); }); };
  btnVisualize->OnClick = [this](TObject* s) { Guarded([&] { miShowPlotClick(s); }); };
  StringGrid = Make<ui::TStringGrid>(this, pages[2], "StringGrid");
  StringGrid->SetBounds(8, 32, 340, 150);
  StringGrid->SetColCount(2);
  StringGrid->SetFixedCols(0);
  // The header and two lines, the smallest schedule that deletion leaves. ShowData sets the real
  // number of rows.
  StringGrid->SetRowCount(3);
  StringGrid->SetFixedRows(1);
  StringGrid->SetDefaultRowHeight(20);
  StringGrid->SetColWidths(0, 80);
  StringGrid->SetColWidths(1, 240);
  ui::TGridOptions options = StringGrid->Options();
  options.Include(ui::goEditing);
  StringGrid->SetOptions(options);
  StringGrid->HelpContext = 4019;
  WireConstStringGrid(StringGrid);
  // Column 0 holds the times and column 1 the functions. ExprTypes has one entry per column in
  // that order, so a new column would need an entry here too.
  ModifiedCell.NumericCols.Include(0);
  ModifiedCell.ExprTypes = {base::etExprNoType, base::etTimeFunction};
  StringGrid->SetCells(0, 0, "T");
  StringGrid->SetCells(1, 0, base::LocalisedStrings(TextValue));

  PopupMenu = new ui::TPopupMenu(this);
  PopupMenu->SetName("PopupMenu");
  // Makes a menu item with the same Tag codes as the row buttons, so the menu and the buttons can
  // share AddDeleteLine.
  auto item = [this](const std::string& Name, const std::string& Caption, int Tag) {
    auto* m = new ui::TMenuItem(PopupMenu);
    m->SetName(Name);
    m->SetCaption(Caption);
    m->Tag = Tag;
    PopupMenu->Items()->Add(m);
    return m;
  };
  N1 = item("N1", "Добавить строку", 0);
  miDeleteLine = item("miDeleteLine", "Удалить строку", 1);
  N3 = item("N3", "Вставить строку", 2);
  miShowPlot = item("miShowPlot", "Нарисовать...", 0);
  for (ui::TMenuItem* m : {N1, miDeleteLine, N3})
    m->OnClick = [this](TObject* s) { Guarded([&] { AddDeleteLine(s); }); };
  miShowPlot->OnClick = [this](TObject* s) { Guarded([&] { miShowPlotClick(s); }); };
  PopupMenu->OnPopup = [this](TObject* s) { PopupMenuPopup(s); };
  StringGrid->SetPopupMenu(PopupMenu);

  // ---- 3: a data file
  Label1 = MakeLabel(this, pages[3], "Label1", "Файл:", 8, 16, 120);
  FilenameEdit = Make<ui::TComboEdit>(this, pages[3], "FilenameEdit");
  FilenameEdit->SetBounds(80, 12, 240, 22);
  FilenameEdit->HelpContext = 4020;
  FilenameEdit->OnExit = [this](TObject* s) { Guarded([&] { FilenameEditExit(s); }); };
  FilenameEdit->OnKeyDown = [this](TObject* s, uint16_t& k, ui::TShiftState sh) {
    Guarded([&] { FilenameEditKeyDown(s, k, sh); });
  };
  FilenameEdit->OnButtonClick = [this](TObject* s) { Guarded([&] { FilenameEditButtonClick(s); }); };
  btnDrawFile = MakeButton(this, pages[3], "btnDrawFile", "~", "Отобразить в виде графика", 324, 0);
  btnDrawFile->SetTop(11);
  btnDrawFile->OnClick = [this](TObject* s) { Guarded([&] { btnDrawFileClick(s); }); };
  Label2 = MakeLabel(this, pages[3], "Label2", "Множитель:", 8, 46, 120);
  edFactor = Make<base::TZqEdit>(this, pages[3], "edFactor");
  edFactor->SetBounds(80, 42, 240, 22);
  edFactor->Tag = 1;
  edFactor->HelpContext = 4020;
  WireExprEdit(edFactor, base::etAdvancedConst);

  // ---- 4: a curve
  ceCurve = Make<ui::TComboEdit>(this, pages[4], "ceCurve");
  ceCurve->SetBounds(8, 12, 340, 22);
  // The text is only a summary of the point count written by ShowCurveText; the curve itself is
  // changed through the button.
  ceCurve->SetReadOnly(true);
  ceCurve->SetHint("Щелкните на кнопке для ввода/модификации  кривой");
  ceCurve->ShowHint = true;
  ceCurve->HelpContext = 4025;
  ceCurve->OnButtonClick = [this](TObject* s) { Guarded([&] { ceCurveButtonClick(s); }); };
  chkPeriodic = Make<ui::TCheckBox>(this, pages[4], "chkPeriodic");
  chkPeriodic->SetCaption("Периодическая зависимость");
  chkPeriodic->SetHint("Кривая задает один цикл. Время одного цикла определяется по кривой.");
  chkPeriodic->ShowHint = true;
  chkPeriodic->SetBounds(8, 42, 220, 20);
  chkPeriodic->OnClick = [this](TObject* s) { Guarded([&] { chkPeriodicClick(s); }); };
  chkAsVelocity = Make<ui::TCheckBox>(this, pages[4], "chkAsVelocity");
  chkAsVelocity->SetCaption("Кривая задает скорость");
  chkAsVelocity->SetHint("Заданная кривая может задавать координату или скорость в шарнире");
  chkAsVelocity->ShowHint = true;
  chkAsVelocity->SetBounds(8, 66, 220, 20);
  chkAsVelocity->OnClick = [this](TObject* s) { Guarded([&] { chkAsVelocityClick(s); }); };
  // The constant edits of a curve, each after its label.
  auto constEdit = [this, page = pages[4]](const std::string& Label, const std::string& Caption,
                                           const std::string& Name, const std::string& Hint, int Top) {
    // The label sits 4 pixels below the top of its edit so that the two texts line up.
    ui::TLabel* l = MakeLabel(this, page, Label, Caption, 8, Top + 4, 150);
    auto* e = Make<base::TZqEdit>(this, page, Name);
    e->SetBounds(160, Top, 188, 22);
    e->Tag = 1;
    e->SetHint(Hint);
    e->ShowHint = true;
    WireExprEdit(e, base::etAdvancedConst);
    return std::make_pair(l, e);
  };
  // Each call returns the label and the edit together, and std::tie stores them in the two members
  // at once. ShowData later enables or disables them as a pair.
  std::tie(lInitialValue, edInitialValue) =
      constEdit("lInitialValue", "Начальное значение", "edInitialValue", "Начальное значение координаты", 92);
  std::tie(lbCycleDelay, edCycleDelay) = constEdit("lbCycleDelay", "Задержка цикла", "edCycleDelay",
                                                   "Задержка перед первым циклом периодического процесса (c)", 122);

  // ---- the buttons of a form shown alone (never shown) and the engine panel
  PanelForButtons = Make<ui::TPanel>(this, PanelData, "PanelForButtons");
  PanelForButtons->SetAlign(ui::alBottom);
  PanelForButtons->SetHeight(36);
  PanelForButtons->SetCaption("");
  Button1 = Make<ui::TButton>(this, PanelForButtons, "Button1");
  Button1->SetCaption("Принять");
  Button1->ModalResult = ui::mrOk;
  Button1->SetBounds(8, 6, 90, 25);
  Button2 = Make<ui::TButton>(this, PanelForButtons, "Button2");
  Button2->SetCaption("Отменить");
  Button2->ModalResult = ui::mrCancel;
  Button2->SetBounds(104, 6, 90, 25);
  PanelForButtons->SetVisible(false);
  PanelEngine = Make<ui::TPanel>(this, PanelData, "PanelEngine");
  PanelEngine->SetCaption("");
  PanelEngine->SetVisible(false);

  OnShow = [this](TObject* s) { FormShow(s); };
  // No kind yet: -1 differs from every real kind, so the first one set is not mistaken for an
  // unchanged value.
  fFunctionType = -1;
}

// ---------------------------------------------------------------- binding

void TTimeForm::SetlTimeFunction(model::TTimeFunction* Value) {
  fTimeFunction = Value;
  // Unbinding does not clear the controls. The handlers test fTimeFunction before they write, so
  // text left in them goes nowhere.
  if (!Value) {
    fData = nullptr;
    return;
  }
  // The data owner of the embedding form comes first. The owner of the function's parent element
  // is used only if this form has no owner yet, so an owner set earlier is kept.
  if (OwnerForm && OwnerForm->DataOwner())
    SetDataOwner(OwnerForm->DataOwner());
  else if (!fDataOwner && Value->Parent)
    SetDataOwner(Value->Parent->ElOwner());
  // The kind must be set before ShowData, which chooses the page and the fields by fFunctionType.
  SetFunctionType(Value->TimeFunctionType());
  ShowData();
}

// Binds a function as a display step. With NewDataInit set, SetFunctionType only takes over the
// kind; without it, a kind that differs from the previous function's would be written back and
// recorded as a change. The earlier flag is restored even if the binding throws.
void TTimeForm::BindTimeFunction(model::TTimeFunction* Value) {
  const bool old = NewDataInit;
  NewDataInit = true;
  try {
    SetlTimeFunction(Value);
  } catch (...) {
    NewDataInit = old;
    throw;
  }
  NewDataInit = old;
}

// The pointer leads into the bound function, which keeps ownership, so it is valid only as long as
// that function exists. Null when nothing is bound.
curves::TCustomContinuum* TTimeForm::Curve() const { return fTimeFunction ? &fTimeFunction->Curve : nullptr; }

// Has two modes. During a display step it only remembers the kind. Otherwise it also stores a new
// kind in the function and records the change; choosing the current kind again does nothing.
void TTimeForm::SetFunctionType(int Value) {
  if (NewDataInit) {
    fFunctionType = Value;
    return;
  }
  if (Value == fFunctionType) return;
  fFunctionType = Value;
  if (!fTimeFunction) return;
  fTimeFunction->SetTimeFunctionType(Value);
  SetDataModification(true);
}

void TTimeForm::FormShow(TObject*) { SetCaption(base::LocalisedStrings(TextCaption)); }

// ---------------------------------------------------------------- the display step

void TTimeForm::ShowCurveText() {
  // An unbound function counts as an empty curve, and both show the text for an undefined curve.
  const int n = fTimeFunction ? fTimeFunction->Curve.Count() : 0;
  ceCurve->SetText(n > 0 ? expr::LocalisedText(TextCurvePoints, IntToStr(n)) : base::LocalisedStrings(TextUndefined));
}

// Fills the page of the current kind only. The other pages keep their old contents until their
// kind is chosen, when rgTFunctionTypeClick calls this method again.
void TTimeForm::ShowData() {
  if (!fTimeFunction) return;
  model::TTimeFunction& f = *fTimeFunction;
  // The form edits the element that owns the function.
  fData = f.Parent;
  const int kind = fFunctionType;
  // A kind outside 0 to 4 leaves no radio item selected, and the switch below fills nothing.
  rgTFunctionType->SetItemIndex(kind >= 0 && kind < 5 ? kind : -1);
  if (kind >= 0 && kind < nbFunctionType->PageCount()) nbFunctionType->SetActivePageIndex(kind);
  switch (kind) {
    case model::tfExpression: edTimeFunction->SetText(f.sExpression); break;
    case model::tfExternal: edFunctionName->SetText(f.sExternal); break;
    case model::tfSchedule: {
      const int n = f.SheduleT.Count();
      // One row more than there are lines, because row 0 is the header: line i of the schedule is
      // row i + 1 of the grid.
      StringGrid->SetRowCount(n + 1);
      for (int i = 0; i < n; ++i) {
        StringGrid->SetCells(0, i + 1, f.SheduleT[i]);
        // The list of functions may be shorter than the list of times; the missing cells are shown
        // empty.
        StringGrid->SetCells(1, i + 1, i < f.SheduleFunction.Count() ? f.SheduleFunction[i] : std::string());
      }
      // Three rows are the header and two lines, the minimum that must remain. Deletion is
      // possible from four rows on, which matches the test for more than two times in
      // AddDeleteLine.
      const bool canDelete = StringGrid->RowCount() > 3;
      miDeleteLine->SetEnabled(canDelete);
      btnDelete->SetEnabled(canDelete);
      break;
    }
    case model::tfFile:
      FilenameEdit->SetText(f.sFileName);
      edFactor->SetText(f.FileFactor);
      break;
    case model::tfCurve:
      chkPeriodic->SetChecked(f.Periodic);
      chkAsVelocity->SetChecked(f.AsVelocity);
      // The initial value applies only to a curve given as a velocity, and the cycle delay only to
      // a periodic one. Their edits keep their text while disabled.
      edInitialValue->SetEnabled(f.AsVelocity);
      lInitialValue->SetEnabled(f.AsVelocity);
      edCycleDelay->SetEnabled(f.Periodic);
      lbCycleDelay->SetEnabled(f.Periodic);
      edInitialValue->SetText(f.InitialValueStr);
      edCycleDelay->SetText(f.CycleDelayStr);
      ShowCurveText();
      break;
    default: break;
  }
}

// ---------------------------------------------------------------- kind

void TTimeForm::rgTFunctionTypeClick(TObject*) {
  SetFunctionType(rgTFunctionType->ItemIndex());
  // The newly chosen page has not been filled yet, so it is filled now. While a function is being
  // bound, SetlTimeFunction does this itself.
  if (!NewDataInit) ShowData();
}

void TTimeForm::SetDataModification(bool Value) { TDataForm::SetDataModification(Value); }

// ---------------------------------------------------------------- expression, name, constants

void TTimeForm::edTFuncExit(TObject* Sender) {
  TDataForm::edTFuncExit(Sender);
  // The base handler leaves the outcome of its check in IdentifierCheckResult. Text that failed
  // the check is not stored, and the function keeps its last valid expression.
  if (expr::IdentifierCheckResult.Code != 0 || !fTimeFunction || Sender != edTimeFunction) return;
  const std::string text = edTimeFunction->Text();
  if (text == OldTextData) return;
  fTimeFunction->sExpression = text;
  // The stored text becomes the new reference, so leaving the edit again without typing is not
  // taken as another change.
  OldTextData = text;
  // The positions of the model may depend on this function, so they are recalculated at once. An
  // owner that is not a TZQMBSObject is skipped.
  if (fTimeFunction->Parent)
    if (auto* mbs = dynamic_cast<model::TZQMBSObject*>(fTimeFunction->Parent->ElOwner()))
      mbs->CalcSystemPosition(false, nullptr);
  SetDataModification(true);
  if (OnExpressionChanged) OnExpressionChanged(nullptr);
}

void TTimeForm::edFunctionNameExit(TObject* Sender) {
  TDataForm::edFunctionNameExit(Sender);
  if (NewDataInit || expr::IdentifierCheckResult.Code != 0 || !fTimeFunction) return;
  auto* edit = dynamic_cast<ui::TEdit*>(Sender);
  if (!edit) return;
  const std::string text = Trim(edit->Text());
  // Names are compared without regard to case, so changing "Alpha" to "alpha" keeps the stored
  // spelling and records nothing.
  if (LowerCase(text) == LowerCase(fTimeFunction->sExternal)) return;
  fTimeFunction->sExternal = text;
  SetDataModification(true);
}

void TTimeForm::edConstExprExit(TObject* Sender) {
  TDataForm::edConstExprExit(Sender);
  if (expr::IdentifierCheckResult.Code != 0 || !fTimeFunction) return;
  auto* edit = dynamic_cast<base::TZqEdit*>(Sender);
  if (!edit || edit->Text() == OldTextData) return;
  // The three constant edits share this handler and are told apart by their pointer. Any other
  // edit returns here, before OldTextData is touched.
  if (edit == edFactor)
    fTimeFunction->FileFactor = edit->Text();
  else if (edit == edInitialValue)
    fTimeFunction->InitialValueStr = edit->Text();
  else if (edit == edCycleDelay)
    fTimeFunction->CycleDelayStr = edit->Text();
  else
    return;
  OldTextData = edit->Text();
  // The function keeps the constants as text and as numbers. The numbers are brought up to date
  // before the change is announced, so whoever reacts to it does not read old values.
  fTimeFunction->RefreshNumeric();
  SetDataModification(true);
}

// ---------------------------------------------------------------- schedule

void TTimeForm::ApplyConstStringGridData() {
  TDataForm::ApplyConstStringGridData();
  if (!fTimeFunction) return;
  model::TTimeFunction& f = *fTimeFunction;
  bool changed = false;
  // Grid row r belongs to item r - 1, since row 0 is the header. The loop stops at the shorter of
  // the table and the list of times, so neither is read past its end.
  for (int r = 1; r < StringGrid->RowCount() && r - 1 < f.SheduleT.Count(); ++r) {
    const std::string t = Trim(StringGrid->Cells(0, r));
    // Both sides are trimmed, so extra spaces alone are not a change.
    if (t != Trim(f.SheduleT[r - 1])) {
      f.SheduleT[r - 1] = t;
      changed = true;
    }
    if (r - 1 < f.SheduleFunction.Count()) {
      const std::string e = Trim(StringGrid->Cells(1, r));
      if (e != Trim(f.SheduleFunction[r - 1])) {
        f.SheduleFunction[r - 1] = e;
        changed = true;
      }
    }
  }
  // One modification is recorded for the whole table, however many cells differ.
  if (changed) SetDataModification(true);
}

void TTimeForm::AddDeleteLine(TObject* Sender) {
  auto* c = dynamic_cast<ui::TComponent*>(Sender);
  if (!c || !fTimeFunction) return;
  model::TTimeFunction& f = *fTimeFunction;
  // The grid's row number counts the header, so the list index is row - 1 and row 0 stands for no
  // line.
  const int row = StringGrid->Row();
  switch (c->Tag) {
    case 0: {
      // The new time is written as an expression based on the last one: after "2" comes "2+1", and
      // after that "2+1+1". An empty schedule starts from "0" and gets "0+1".
      const std::string last = f.SheduleT.Count() > 0 ? f.SheduleT[f.SheduleT.Count() - 1] : std::string("0");
      f.SheduleT.Add(last + "+1");
      f.SheduleFunction.Add("");
      break;
    }
    case 1:
      // At least two rows always remain.
      if (row > 0 && row - 1 < f.SheduleT.Count() && f.SheduleT.Count() > 2) {
        f.SheduleT.Delete(row - 1);
        // The list of functions can be shorter than the list of times, so its entry is deleted
        // only if it exists.
        if (row - 1 < f.SheduleFunction.Count()) f.SheduleFunction.Delete(row - 1);
      }
      break;
    case 2:
      // The new line goes in front of the current one: with the cursor in row 2 it becomes item 1.
      // An index equal to the count is allowed and appends at the end.
      if (row > 0 && row - 1 <= f.SheduleT.Count()) {
        f.SheduleT.Insert(row - 1, "");
        // The index is limited to the length of the function list, which may be shorter. With the
        // cursor in row 3 and a single function, the empty text goes to index 1 and not 2.
        f.SheduleFunction.Insert(std::min(row - 1, f.SheduleFunction.Count()), "");
      }
      break;
    // An unknown Tag leaves without redrawing the table or recording a change.
    default: return;
  }
  // The table follows the function: an edit pending in a row that moved is
  // not applied to another row.
  ModifiedCell.cModified = false;
  ShowData();
  SetDataModification(true);
}

// Checked each time the menu opens, with the same limit as in ShowData.
void TTimeForm::PopupMenuPopup(TObject*) { miDeleteLine->SetEnabled(StringGrid->RowCount() > 3); }

// Draws the schedule as one curve per line. The expressions are checked first, then the end times
// are evaluated, then the functions are compiled with t as a variable and sampled interval by
// interval.
void TTimeForm::miShowPlotClick(TObject*) {
  if (!fTimeFunction) return;
  model::TTimeFunction& f = *fTimeFunction;
  // The active model of the wizard takes precedence; the data owner is used when there is no
  // wizard or it has no active model. The identifiers in the expressions are looked up in that
  // model.
  model::TZQCustomObject* model = fWizardForm ? fWizardForm->ActiveModel() : nullptr;
  if (!model) model = fDataOwner;
  model::TIdentifierList* idents = model ? model->IdentifierList.get() : nullptr;
  TStaticPlot plot;
  plot.Caption = base::LocalisedStrings(TextScheduleCaption);
  // Only lines that have both a time and a function can be drawn.
  const int n = std::min(f.SheduleT.Count(), f.SheduleFunction.Count());
  // An expression that cannot be read (from a model text: the table checks
  // what is typed) is reported and nothing is drawn.
  for (int i = 0; i < n; ++i) {
    const std::string& text = f.SheduleFunction[i];
    expr::TErrorRecord check(model);
    // An empty function passes this check and does not stop the plot.
    if (!Trim(text).empty() && !expr::CheckExpressionSyntax(text, check)) {
      ShowError(expr::LocalisedText(296, text) + LowerCase(expr::ExpressionErrorText(check.error, check.ErrorString)));
      return;
    }
  }
  // The end times first: their values use the shared parser themselves.
  std::vector<double> ends;
  for (int i = 0; i < n; ++i) ends.push_back(model::GetExpressionValue(idents, f.SheduleT[i]));
  // One compiled evaluator per interval, the running time bound to "t".
  double t = 0;
  if (!expr::GlobalParser) expr::CreateGlobalParser();
  // The parser is shared by the whole program, while t lives only in this method. Clearing on
  // exit, also after an exception, leaves no reference to t behind. The guard is declared after t
  // and before the evaluators, so they are destroyed first, then the parser is cleared, and t goes
  // last.
  struct TClear {
    ~TClear() { expr::GlobalParser->Clear(); }
  } clear;
  expr::GlobalParser->Clear();
  if (idents) expr::GlobalParser->OnGetIdentifierReference = idents->ValueReferenceHandler();
  expr::GlobalParser->AddVariable("t", &t);
  expr::TEvaluatorList evaluators;
  // Formulas are added in the order of the lines, so index i below stands for the function of
  // interval i.
  for (int i = 0; i < n; ++i) evaluators.AddFormula(f.SheduleFunction[i]);
  // The first interval starts at 0 and each later one where the previous ended. End times 1 and 3
  // give one curve from 0 to 1 and another from 1 to 3.
  double t0 = 0;
  for (int i = 0; i < n; ++i) {
    TPlotCurve curve;
    curve.Caption = f.SheduleFunction[i];
    const double ti = ends[size_t(i)];
    // The number of steps follows the end time of the interval, not its length, at one per 0.01
    // with a minimum of 100. An end time of 3 gives 300 steps, while 0.5 would give 50 and is
    // raised to 100.
    const int points = std::max(100, int(std::lround(ti / 0.01)));
    curve.X.reserve(size_t(points) + 1);
    curve.Y.reserve(size_t(points) + 1);
    // Both ends are included, so there is one sample more than steps and neighbouring curves share
    // their boundary time.
    for (int k = 0; k <= points; ++k) {
      t = t0 + k * (ti - t0) / points;
      curve.X.push_back(t);
      curve.Y.push_back(evaluators.GetEvaluate(i));
    }
    plot.Curves.push_back(std::move(curve));
    t0 = ti;
  }
  ShowStaticPlot(this, plot);
}

// ---------------------------------------------------------------- data file

std::string TTimeForm::DataFolder() {
  if (!fTimeFunction) return {};
  // Where the function looks for its file: its full name without a name.
  const std::string saved = fTimeFunction->sFileName;
  fTimeFunction->sFileName.clear();
  std::string folder = fTimeFunction->GetFullFileName();
  fTimeFunction->sFileName = saved;
  return folder;
}

void TTimeForm::FilenameEditExit(TObject*) {
  if (!fTimeFunction) return;
  const std::string text = Trim(FilenameEdit->Text());
  // The comparison ignores case and outer spaces; a name that differs only in these is not stored.
  if (LowerCase(text) == LowerCase(Trim(fTimeFunction->sFileName))) return;
  fTimeFunction->sFileName = text;
  SetDataModification(true);
}

void TTimeForm::FilenameEditKeyDown(TObject* Sender, uint16_t& Key, ui::TShiftState) {
  // Enter stores the name in the same way as leaving the edit. The exit that follows then finds no
  // difference and records nothing more.
  if (Key == ui::VK_RETURN) FilenameEditExit(Sender);
}

void TTimeForm::FilenameEditButtonClick(TObject*) {
  platform::TFileDialogRequest request;
  request.Mode = platform::TFileDialogMode::Open;
  request.InitialDir = DataFolder();
  // The dialog offers the file chosen last time, which FilenameEditAfterDialog keeps with its full
  // path.
  request.FileName = PathName;
  request.FileMustExist = true;
  const platform::TFileDialogAnswer answer = platform::ShowFileDialogRequest(request);
  // The edit shows the name as the function stored it, which can be the bare file name and not the
  // path chosen. After a refusal the edit keeps its text.
  if (answer.Accepted && FilenameEditAfterDialog(answer.FileName)) FilenameEdit->SetText(fTimeFunction->sFileName);
}

// Returns true only when the function has taken the file. A file that does not exist or cannot be
// copied leaves the function's file name unchanged.
bool TTimeForm::FilenameEditAfterDialog(const std::string& FileName) {
  if (!fTimeFunction || !FileExists(FileName)) return false;
  PathName = FileName;
  std::string name = FileName;
  // A function that belongs to an element refers to its file by bare name in the data folder, so
  // the file is copied there. A function without a parent keeps the full path.
  if (fTimeFunction->Parent) {
    const std::string folder = DataFolder();
    name = ExtractFileName(FileName);
    const std::string target = folder + name;
    // The expanded paths are compared so that a file already in the folder is not copied onto
    // itself. Choosing it there only stores its name.
    if (!folder.empty() && LowerCase(ExpandFileName(FileName)) != LowerCase(ExpandFileName(target))) {
      std::error_code err;
      std::filesystem::create_directories(folder, err);
      // A file of the same name in the folder is overwritten. This call sets err anew, so only its
      // outcome is tested below; if the folder could not be made, the copy fails and is reported.
      std::filesystem::copy_file(FileName, target, std::filesystem::copy_options::overwrite_existing, err);
      if (err) {
        // The function keeps the file it had: the chosen one is not where
        // the function looks for it.
        ShowError(base::LocalisedStrings(TextCopyFailed) + "\n" + FileName + "\n" + target + "\n" + err.message());
        return false;
      }
    }
  }
  fTimeFunction->sFileName = name;
  SetDataModification(true);
  return true;
}

void TTimeForm::btnDrawFileClick(TObject*) {
  if (!fTimeFunction) return;
  model::TTimeFunction& f = *fTimeFunction;
  // Brings nFileFactor up to date with the factor's text before the values are scaled with it.
  f.RefreshNumeric();
  const std::string path = f.GetFullFileName();
  std::vector<double> x, y;
  // A missing file leaves both lists empty and so ends in the same message as a file that cannot
  // be read.
  if (FileExists(path)) {
    TStringList lines;
    lines.LoadFromFile(path);
    base::ReadXYPairs(lines, x, y, ' ');
  }
  // A line needs at least two points; one pair or none is reported as unreadable data.
  if (x.size() <= 1) {
    ShowError(expr::LocalisedText(TextCannotReadData, path));
    return;
  }
  TStaticPlot plot;
  plot.Caption = base::LocalisedStrings(TextFileCaption);
  TPlotCurve curve;
  curve.Caption = path;
  curve.X = x;
  // The factor scales the values only; the times in X stay as they are in the file.
  for (double v : y) curve.Y.push_back(v * f.nFileFactor);
  plot.Curves.push_back(std::move(curve));
  ShowStaticPlot(this, plot);
}

// ---------------------------------------------------------------- curve

void TTimeForm::ceCurveButtonClick(TObject*) {
  if (fTimeFunction && EditTimeFunctionCurve) {
    // The editor works on a copy, so cancelling leaves the function's curve as it was.
    curves::TCustomContinuum edited;
    edited.Assign(fTimeFunction->Curve);
    if (EditTimeFunctionCurve(this, Caption(), edited)) {
      fTimeFunction->Curve.Assign(edited);
      // The accepted curve is refreshed first, and then its symbolic values are computed with the
      // identifiers of the data owner, if there is one. Both happen before the change is
      // announced.
      fTimeFunction->Curve.Refresh();
      model::TZQCustomObject* owner = fDataOwner;
      model::ComputeSymbolicContinuum(owner ? owner->IdentifierList.get() : nullptr, fTimeFunction->Curve);
      SetDataModification(true);
    }
  }
  ShowCurveText();
}

void TTimeForm::chkAsVelocityClick(TObject*) {
  // ShowData sets this box from the function, so a click event caused by that finds both equal and
  // ends here. Only a change by the user goes further.
  if (!fTimeFunction || chkAsVelocity->Checked() == fTimeFunction->AsVelocity) return;
  fTimeFunction->AsVelocity = chkAsVelocity->Checked();
  SetDataModification(true);
  // Shows the page again so that the initial value is enabled or disabled along with the box.
  ShowData();
}

void TTimeForm::chkPeriodicClick(TObject*) {
  // The same guard as for the velocity box: a state that already matches the function is not a
  // change. The redisplay below then switches the cycle delay edit.
  if (!fTimeFunction || chkPeriodic->Checked() == fTimeFunction->Periodic) return;
  fTimeFunction->Periodic = chkPeriodic->Checked();
  SetDataModification(true);
  ShowData();
}

}  // namespace zq::forms
