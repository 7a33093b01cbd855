// The law forms of the point tables and curves: the tabulated curve, the
// table of symbolic points, the hysteresis branches, the family of lines
// and the nonlinear spring with its damper.

#include <QApplication>

#include <algorithm>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/TextUtils.h"
#include "curves/ArrayFunction.h"
#include "curves/ContinuumList.h"
#include "expr/IdentifierNames.h"
#include "expr/Interpreter.h"
#include "forms/forces/ScalarForceForm.h"
#include "forms/joints/FormControls.h"
#include "forms/joints/JointFormServices.h"
#include "model/elements/ExpressionValues.h"
#include "model/elements/Identifiers.h"
#include "model/forces/ElastPlastLaws.h"
#include "model/forces/PointLaws.h"
#include "model/object/ZQCustomObject.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/Grids.h"
#include "platform/ui/ToolBars.h"

namespace zq::forms {

using controls::Make;
using controls::MakeLabel;

namespace {

// The shared column grid: labels start at 8, edits at 160 and end at 360. The form constructors
// below ask for a client width of 160 + 200 + 8 = 368, which leaves the same 8 pixels on the
// right, and the radio groups (left 4, width 356) end at 360 too. Change one of these numbers and
// the literal widths of the radio groups must follow.
constexpr int LabelLeft = 8;
constexpr int EditLeft = 160;
constexpr int EditWidth = 200;
// The field of a curve whose caption is short.
constexpr int CurveEditLeft = 100;
// The grey plus and minus keys.
constexpr uint16_t VK_ADD = 107;
constexpr uint16_t VK_SUBTRACT = 109;

// Builds a borderless strip docked to the top of its parent. Top is left to the caller, because
// for strips docked this way it serves as the sorting key that decides which one lies above the
// other.
ui::TPanel* MakeTopPanel(TDataForm* Form, ui::TWinControl* Parent, const std::string& Name, int Height) {
  auto* p = Make<ui::TPanel>(Form, Parent, Name);
  p->SetCaption("");
  p->SetBevelOuter(ui::bvNone);
  p->SetAlign(ui::alTop);
  p->SetHeight(Height);
  return p;
}

// A labelled expression edit of the law forms ("Label" + the edit's name).
base::TZqEdit* MakeLawEdit(TDataForm* Form, ui::TWinControl* Parent, const std::string& Name,
                           const std::string& Caption, const std::string& Hint, int Tag, int Top,
                           base::TExpressionType Kind = base::etAdvancedConst, ui::TLabel** Label = nullptr) {
  // The label sits 4 pixels below the edit's top so that the two texts line up, and its width is
  // 160 - 8 - 4 = 148, which ends it 4 pixels before the edit.
  auto* label = MakeLabel(Form, Parent, "Label" + Name, Caption, LabelLeft, Top + 4, EditLeft - LabelLeft - 4);
  Form->WireLabel(label);
  auto* edit = Make<base::TZqEdit>(Form, Parent, Name);
  edit->SetBounds(EditLeft, Top, EditWidth, 22);
  // The field keeps its distance to the right edge wherever the form is
  // shown (a narrow inspector dock shrinks it instead of cutting it).
  edit->SetAnchors({ui::akLeft, ui::akTop, ui::akRight});
  // TBFrcLinesForm::edConstExprExit switches on this number to find the law's field, so there it
  // must be unique within the form. The point forms store their edits by member and do not read
  // it.
  edit->Tag = Tag;
  if (!Hint.empty()) {
    edit->SetHint(Hint);
    edit->ShowHint = true;
  }
  Form->WireExprEdit(edit, Kind);
  // The out pointer is optional. Callers pass it when they later change the label's caption, its
  // width or its enabled state.
  if (Label) *Label = label;
  return edit;
}

// Builds the read-only field that stands for a whole curve. The caller must assign OnButtonClick,
// as the button is the way into the curve editor, and must refresh the text itself after an edit.
ui::TComboEdit* MakeCurveEdit(TDataForm* Form, ui::TWinControl* Parent, const std::string& Name,
                              const std::string& Caption, int Top, ui::TLabel** Label = nullptr) {
  auto* label = MakeLabel(Form, Parent, "Label" + Name, Caption, LabelLeft, Top + 4, EditLeft - LabelLeft - 4);
  auto* edit = Make<ui::TComboEdit>(Form, Parent, Name);
  edit->SetBounds(EditLeft, Top, EditWidth, 22);
  edit->SetAnchors({ui::akLeft, ui::akTop, ui::akRight});
  // The text tells the curve's size; it is never typed.
  edit->SetReadOnly(true);
  if (Label) *Label = label;
  return edit;
}

// Replaces the captions of a radio group. The order of Items is part of the contract: the handlers
// cast ItemIndex straight to a model enumeration or compare it with 0, so inserting a caption in
// the middle would shift the meaning of the ones after it.
void SetGroupItems(ui::TRadioGroup* Group, std::initializer_list<const char*> Items) {
  Group->Items().Clear();
  for (const char* i : Items) Group->Items().Add(i);
}

}  // namespace

// ---------------------------------------------------------------- curve editors

TLawCurveEditor& LawCurveEditor() {
  // The single editor slot of the program, returned by reference so that it can be assigned from
  // elsewhere. As a function-local static it is constructed at the first call, which avoids any
  // dependence on the initialisation order of other translation units.
  static TLawCurveEditor editor;
  return editor;
}

TLawCurveListEditor& LawCurveListEditor() {
  // Same scheme as LawCurveEditor, for whole lists of curves. Users must test the slot before
  // calling it, as ComboEdit1ButtonClick of the line family does.
  static TLawCurveListEditor editor;
  return editor;
}

// Runs the installed editor on a copy and writes back after it reports success. On false, either
// because no editor is installed or because the editor returned false, Curve is untouched, so
// callers can simply return without undoing anything or marking the data as modified.
bool EditLawCurve(TDataForm* Owner, const TLawCurveRequest& Request, curves::TCustomContinuum& Curve) {
  if (!LawCurveEditor()) return false;
  curves::TCustomContinuum edited;
  edited.Assign(Curve);
  if (!LawCurveEditor()(Owner, Request, edited)) return false;
  Curve.Assign(edited);
  return true;
}

// Text for a curve field. A null curve and a curve without points give the same fixed string 722;
// otherwise the point count is put into string 667, so a curve of 12 points passes "12".
std::string CurveButtonText(const curves::TCustomContinuum* Curve) {
  if (!Curve || Curve->Count() == 0) return base::LocalisedStrings(722);
  return expr::LocalisedText(667, std::to_string(Curve->Count()));
}

// ---------------------------------------------------------------- point laws

TBFrcCustomPointForm::TBFrcCustomPointForm(ui::TComponent* Owner, const std::string& FormName) : TDataForm(Owner) {
  SetName(FormName);
  // Laid out for its fields, which keep their distance to the right edge.
  SetClientSize(EditLeft + EditWidth + 8, ClientHeight());
  // Decides the wording for the whole form: with a torque law the captions that speak of force are
  // replaced further down. It is read once, so a form does not switch between force and torque
  // after construction.
  const bool torque = LawFormIsTorque(this);
  PanelTop = MakeTopPanel(this, PanelData, "PanelTop", 48);
  // The Top values 0, 100, 200, 300, 400 and 500 are not final positions. They are spaced wider
  // than the panel heights except for Panelfor1, and rise in the same sequence as the list in
  // Restack, which assigns the real positions once data is shown.
  PanelTop->SetTop(0);
  rgAbscissaType = Make<ui::TRadioGroup>(this, PanelTop, "rgAbscissaType");
  rgAbscissaType->SetCaption("Тип зависимости");
  // The item order must match model::TBForceDescriptionType, since the index is cast to and from
  // that type.
  SetGroupItems(rgAbscissaType, {"x", "v", "t", "var"});
  rgAbscissaType->SetColumns(4);
  rgAbscissaType->SetBounds(4, 2, 356, 42);
  rgAbscissaType->SetAnchors({ui::akLeft, ui::akTop, ui::akRight});
  rgAbscissaType->OnClick = [this](TObject* s) { Guarded([&] { rgAbscissaTypeClick(s); }); };

  PanelPositiveType = MakeTopPanel(this, PanelData, "PanelPositiveType", 24);
  PanelPositiveType->SetTop(100);
  PanelPositiveType->SetVisible(false);
  chkCompressionPositive = controls::MakeCaptioned<ui::TCheckBox>(
      this, PanelPositiveType, "chkCompressionPositive", "Сжатие положительно",
      "Координата/Скорость положительна при сжатии элемента (уменьшении координаты)", LabelLeft, 2, 300, 20);
  chkCompressionPositive->SetAnchors({ui::akLeft, ui::akTop, ui::akRight});
  chkCompressionPositive->OnClick = [this](TObject* s) { Guarded([&] { chkCompressionPositiveClick(s); }); };

  Panelfor1 = MakeTopPanel(this, PanelData, "Panelfor1", 112);
  Panelfor1->SetTop(200);
  edOriginXValue = MakeLawEdit(this, Panelfor1, "edOriginXValue", "Длина/Коорд. (L):",
                               "Длина/координата для привязки графика по абсциссе", 0, 2, base::etAdvancedConst,
                               &LabelEdOriginXValue);
  edOriginYValue = MakeLawEdit(this, Panelfor1, "edOriginYValue", "Точка X(L)/F(L):",
                               "Точка привязки на графике по абсциссе/ординате", 1, 28, base::etAdvancedConst,
                               &LabelEdOriginYValue);
  rgAdjustmentType = Make<ui::TRadioGroup>(this, Panelfor1, "rgAdjustmentType");
  rgAdjustmentType->SetCaption("Тип привязки графика");
  SetGroupItems(rgAdjustmentType, {"По абсциссе", "По силе"});
  rgAdjustmentType->SetColumns(2);
  rgAdjustmentType->SetBounds(4, 56, 356, 44);
  rgAdjustmentType->SetAnchors({ui::akLeft, ui::akTop, ui::akRight});
  rgAdjustmentType->OnClick = [this](TObject* s) { Guarded([&] { rgAdjustmentTypeClick(s); }); };
  if (torque) {
    // The second item is deleted and its replacement appended, so it lands on index 1 again. That
    // keeps index 0 for placement by abscissa and index 1 for placement by ordinate, which
    // rgAdjustmentTypeClick and SetCurrentData rely on.
    rgAdjustmentType->Items().Delete(1);
    rgAdjustmentType->Items().Add(base::LocalisedStrings(476));
    LabelEdOriginYValue->SetCaption(base::LocalisedStrings(631) + " X(L)/T(L):");
  }

  PanelVariable = MakeTopPanel(this, PanelData, "PanelVariable", 28);
  PanelVariable->SetTop(300);
  PanelVariable->SetVisible(false);
  MakeLabel(this, PanelVariable, "LabelcbVariable", "Variable", LabelLeft, 6, EditLeft - LabelLeft - 4);
  cbVariable = Make<ui::TComboBox>(this, PanelVariable, "cbVariable");
  cbVariable->SetBounds(EditLeft, 2, EditWidth, 24);
  cbVariable->SetAnchors({ui::akLeft, ui::akTop, ui::akRight});
  cbVariable->OnChange = [this](TObject* s) { Guarded([&] { cbVariableChange(s); }); };

  PanelPeriodic = MakeTopPanel(this, PanelData, "PanelPeriodic", 24);
  PanelPeriodic->SetTop(400);
  chkPeriodic = controls::MakeCaptioned<ui::TCheckBox>(this, PanelPeriodic, "chkPeriodic",
                                                       "Периодическая зависимость", "", LabelLeft, 2, 300, 20);
  chkPeriodic->SetAnchors({ui::akLeft, ui::akTop, ui::akRight});
  chkPeriodic->OnClick = [this](TObject* s) { Guarded([&] { chkPeriodicClick(s); }); };
  PanelForDelay = MakeTopPanel(this, PanelData, "PanelForDelay", 28);
  PanelForDelay->SetTop(500);
  edCycleDelay = MakeLawEdit(this, PanelForDelay, "edCycleDelay", "Задержка цикла",
                             "Задержка перед первым циклом задания периодической силы (с)", 2, 2,
                             base::etAdvancedConst, &LabelEdCycleDelay);
  // The delay starts disabled because it has a meaning just for a periodic law of time.
  // PeriodicRule switches it on when the bound law qualifies.
  edCycleDelay->SetEnabled(false);
  LabelEdCycleDelay->SetEnabled(false);
}

// Returns null when no data is bound or when the bound element is of another type, so callers
// check the result before using it.
model::TBFrcCustomPoints* TBFrcCustomPointForm::Law() const {
  return dynamic_cast<model::TBFrcCustomPoints*>(fData);
}

// Loads the law into the controls. NewDataInit is raised for the duration, so change handlers
// triggered by the setters do not write back or mark the data as modified. The former value is
// restored instead of false: derived forms raise the flag, call this method and then fill their
// own controls, and the flag must still be up when control returns to them.
void TBFrcCustomPointForm::SetCurrentData(model::TBasicElement* Value) {
  const bool was = NewDataInit;
  NewDataInit = true;
  TDataForm::SetCurrentData(Value);
  if (model::TBFrcCustomPoints* law = Law()) {
    chkPeriodic->SetChecked(law->Periodic);
    rgAbscissaType->SetItemIndex(int(law->ForceDescriptionType));
    edOriginXValue->SetText(law->OriginXValue);
    SetCExprHint(edOriginXValue);
    edOriginYValue->SetText(law->OriginYValue);
    SetCExprHint(edOriginYValue);
    chkCompressionPositive->SetChecked(law->CompressionPositive);
    rgAdjustmentType->SetItemIndex(law->XAdjustment ? 0 : 1);
    // This comes after SetItemIndex on purpose. A click handler fired by that setter would lay the
    // panels out by the stricter click rule, and this call then applies the binding rule, which
    // also shows the placement fields for a variable argument.
    ShowArgumentPanels(int(law->ForceDescriptionType), true);
    cbVariable->Items().Clear();
    // The list of names is handed over as a unique_ptr and freed at the end of the statement;
    // without an owner, or when no list is returned, the box has no items. The law's own variable
    // is then written as text.
    if (fDataOwner)
      if (std::unique_ptr<TStringList> names = fDataOwner->GetVariableList(base::etGeneralExpression))
        for (int i = 0; i < names->Count(); ++i) cbVariable->Items().Add((*names)[i]);
    cbVariable->SetText(law->Variable);
    PeriodicRule();
    edCycleDelay->SetText(law->DelayStr);
    SetCExprHint(edCycleDelay);
  }
  NewDataInit = was;
}

// Packs the panels from the top down. A hidden panel gets the position of its successor and adds
// no height. For the coordinate argument this gives PanelTop 0, PanelPositiveType 48, Panelfor1
// 72, PanelVariable (hidden) 184, PanelPeriodic 184 and PanelForDelay 208. A new base panel must
// be added to this list at its place in the stack.
void TBFrcCustomPointForm::Restack() {
  int top = 0;
  for (ui::TPanel* p : {PanelTop, PanelPositiveType, Panelfor1, PanelVariable, PanelPeriodic, PanelForDelay}) {
    p->SetTop(top);
    if (p->Visible()) top += p->Height();
  }
}

// Chooses the panels by argument: the compression sign for x and v, the placement for x, the
// variable box for var. For t these three are hidden. Restack must follow the visibility changes,
// because it reads Visible to compute the positions.
void TBFrcCustomPointForm::ShowArgumentPanels(int Argument, bool Binding) {
  PanelPositiveType->SetVisible(Argument == model::bfdtX || Argument == model::bfdtV);
  // Binding shows the placement for a variable argument too; a click only
  // for the coordinate.
  Panelfor1->SetVisible(Argument == model::bfdtX || (Binding && Argument == model::bfdtVar));
  PanelVariable->SetVisible(Argument == model::bfdtVar);
  Restack();
}

// The delay edit and its label are enabled just when a law is bound, is periodic and depends on
// time. The test reads the law and not the controls, so handlers must store their value before
// calling this.
void TBFrcCustomPointForm::PeriodicRule() {
  model::TBFrcCustomPoints* law = Law();
  const bool on = law && law->Periodic && law->ForceDescriptionType == model::bfdtT;
  edCycleDelay->SetEnabled(on);
  LabelEdCycleDelay->SetEnabled(on);
}

void TBFrcCustomPointForm::rgAbscissaTypeClick(TObject*) {
  model::TBFrcCustomPoints* law = Law();
  const int chosen = rgAbscissaType->ItemIndex();
  if (!law || chosen < 0) return;
  // Storing is skipped while loading and when the choice equals the stored one, so a repeated
  // click does not mark the data as modified. The panel layout below still runs in both cases,
  // which keeps the view in step with the group.
  if (!NewDataInit && chosen != int(law->ForceDescriptionType)) {
    law->ForceDescriptionType = model::TBForceDescriptionType(chosen);
    SetModifiedControl(rgAbscissaType);
    SetDataModification(true);
  }
  ShowArgumentPanels(chosen, false);
  PeriodicRule();
}

void TBFrcCustomPointForm::chkPeriodicClick(TObject*) {
  model::TBFrcCustomPoints* law = Law();
  if (!law) return;
  if (!NewDataInit && chkPeriodic->Checked() != law->Periodic) {
    law->Periodic = chkPeriodic->Checked();
    SetModifiedControl(chkPeriodic);
    SetDataModification(true);
  }
  // Runs after the law has taken the new value, since the rule reads law->Periodic.
  PeriodicRule();
}

void TBFrcCustomPointForm::chkCompressionPositiveClick(TObject*) {
  model::TBFrcCustomPoints* law = Law();
  if (!law || NewDataInit || chkCompressionPositive->Checked() == law->CompressionPositive) return;
  law->CompressionPositive = chkCompressionPositive->Checked();
  SetModifiedControl(chkCompressionPositive);
  SetDataModification(true);
}

void TBFrcCustomPointForm::rgAdjustmentTypeClick(TObject*) {
  model::TBFrcCustomPoints* law = Law();
  if (!law || NewDataInit || rgAdjustmentType->ItemIndex() < 0) return;
  // Index 0 is placement by abscissa and maps to true; the other item maps to false.
  // SetCurrentData uses the inverse mapping, and the two must change together.
  const bool x = rgAdjustmentType->ItemIndex() == 0;
  if (x == law->XAdjustment) return;
  law->XAdjustment = x;
  SetModifiedControl(rgAdjustmentType);
  SetDataModification(true);
}

void TBFrcCustomPointForm::cbVariableChange(TObject*) {
  model::TBFrcCustomPoints* law = Law();
  if (!law || NewDataInit || cbVariable->Text() == law->Variable) return;
  law->Variable = cbVariable->Text();
  SetModifiedControl(cbVariable);
  SetDataModification(true);
}

// Tells whether a field that has lost focus should be stored: the sender is an expression edit,
// data is bound, the shared expr::IdentifierCheckResult holds code 0, and the text differs from
// OldTextData. The check result is global, so it must be read before another check can overwrite
// it.
bool TBFrcCustomPointForm::ExitAccepted(TObject* Sender) const {
  auto* edit = dynamic_cast<base::TZqEdit*>(Sender);
  return edit && fData && expr::IdentifierCheckResult.Code == 0 && edit->Text() != OldTextData;
}

// The base handler goes first, and ExitAccepted then judges the state it finds. A rejected or
// unchanged text leaves both the law and the modified mark alone.
void TBFrcCustomPointForm::edConstExprExit(TObject* Sender) {
  TDataForm::edConstExprExit(Sender);
  if (!Law() || !ExitAccepted(Sender)) return;
  StoreFields();
  SetModifiedControl(dynamic_cast<ui::TControl*>(Sender));
  SetDataModification(true);
}

// Copies the fields as a set, whichever edit was left, so no lookup by Tag is needed. It
// dereferences the law without a test: the caller must have checked Law() first, as
// edConstExprExit does.
void TBFrcCustomPointForm::StoreFields() {
  model::TBFrcCustomPoints* law = Law();
  law->OriginXValue = edOriginXValue->Text();
  law->OriginYValue = edOriginYValue->Text();
  law->DelayStr = edCycleDelay->Text();
}

// ---------------------------------------------------------------- tabulated curve

TBFrcCurveForm::TBFrcCurveForm(ui::TComponent* Owner) : TBFrcCustomPointForm(Owner, "BFrcCurveForm") {
  PanelCurve = MakeTopPanel(this, PanelData, "PanelCurve", 56);
  PanelCurve->SetTop(1000);
  ComboEdit1 = MakeCurveEdit(this, PanelCurve, "ComboEdit1", "Сила: ", 2, &LabelComboEdit1);
  LabelComboEdit1->SetWidth(CurveEditLeft - LabelLeft - 4);
  // The field is moved left to 100 and widened to 160 + 200 - 100 = 260, so its right edge stays
  // at 360 in line with the multiplier below it.
  ComboEdit1->SetBounds(CurveEditLeft, ComboEdit1->Top(), EditLeft + EditWidth - CurveEditLeft, ComboEdit1->Height());
  if (LawFormIsTorque(this)) LabelComboEdit1->SetCaption(base::LocalisedStrings(476) + ":");
  ComboEdit1->OnButtonClick = [this](TObject* s) { Guarded([&] { ComboEdit1ButtonClick(s); }); };
  edMultiplier = MakeLawEdit(this, PanelCurve, "edMultiplier", "Множитель:",
                             "Сила, заданная кривой, умножается на этот коэффициент (может быть параметризован)", 3,
                             28, base::etAdvancedConst, &LabelEdMultiplier);
}

// The curve form adds its own fields after the base has bound the element, because fData is what
// the cast below examines.
void TBFrcCurveForm::SetCurrentData(model::TBasicElement* Value) {
  const bool was = NewDataInit;
  NewDataInit = true;
  TBFrcCustomPointForm::SetCurrentData(Value);
  if (auto* law = dynamic_cast<model::TBFrcPoints*>(fData)) {
    edMultiplier->SetText(law->Multiplier);
    SetCExprHint(edMultiplier);
    ComboEdit1->SetText(CurveButtonText(law->Curve.get()));
  }
  // The base call has just given its six panels small positions through Restack, which does not
  // know PanelCurve. The large value puts the curve below them again.
  PanelCurve->SetTop(10000);
  NewDataInit = was;
}

void TBFrcCurveForm::StoreFields() {
  TBFrcCustomPointForm::StoreFields();
  if (auto* law = dynamic_cast<model::TBFrcPoints*>(fData)) law->Multiplier = edMultiplier->Text();
}

void TBFrcCurveForm::ComboEdit1ButtonClick(TObject*) {
  auto* law = dynamic_cast<model::TBFrcPoints*>(fData);
  // The law must already hold a curve object; a null one is not created here and the button does
  // nothing.
  if (!law || !law->Curve) return;
  TLawCurveRequest request;
  request.Caption = base::LocalisedStrings(1897);
  request.FunctionOnly = true;
  // The editor is asked for a function with straight or ctSpline1 segments, a narrower set than
  // the nonlinear spring form requests.
  request.Types = curves::TCurveSet{curves::ctLine, curves::ctSpline1};
  if (!EditLawCurve(this, request, *law->Curve)) return;
  SetModifiedControl(ComboEdit1);
  SetDataModification(true);
  ComboEdit1->SetText(CurveButtonText(law->Curve.get()));
}

// ---------------------------------------------------------------- symbolic point table

TBFrcPointsSymbForm::TBFrcPointsSymbForm(ui::TComponent* Owner) : TBFrcPointsSymbForm(Owner, "BFrcPointsSymbForm") {}

// The name is a parameter so that the hysteresis form can reuse this table under its own form
// name; the public constructor above passes the plain one.
TBFrcPointsSymbForm::TBFrcPointsSymbForm(ui::TComponent* Owner, const std::string& FormName)
    : TBFrcCustomPointForm(Owner, FormName) {
  PanelTable = Make<ui::TPanel>(this, PanelData, "PanelTable");
  PanelTable->SetCaption("");
  PanelTable->SetBevelOuter(ui::bvNone);
  PanelTable->SetAlign(ui::alClient);
  ToolBar = Make<ui::TToolBar>(this, PanelTable, "ToolBar");
  ToolBar->SetAlign(ui::alTop);
  ToolBar->SetHeight(26);
  tbtnAddPoint = ToolBar->AddButton("tbtnAddPoint", "+", "Добавить точку [Ctrl + GrayPlus]");
  tbtnAddPoint->OnClick = [this](TObject* s) { Guarded([&] { tbtnAddPointClick(s); }); };
  tbtnCopyPoint = ToolBar->AddButton("tbtnCopyPoint", "C", "Скопировать текущий элемент");
  tbtnCopyPoint->OnClick = [this](TObject* s) { Guarded([&] { tbtnCopyPointClick(s); }); };
  tbtnDeletePoint = ToolBar->AddButton("tbtnDeletePoint", "-", "Удалить выделенную точку [Ctrl + GrayMinus]");
  tbtnDeletePoint->OnClick = [this](TObject* s) { Guarded([&] { tbtnDeletePointClick(s); }); };
  tbtnVisualize = ToolBar->AddButton("tbtnVisualize", "G", "Отобразить в виде графика");
  tbtnVisualize->OnClick = [this](TObject* s) { Guarded([&] { tbtnVisualizeClick(s); }); };
  NoDataPanel = Make<ui::TPanel>(this, PanelTable, "NoDataPanel");
  NoDataPanel->SetCaption("Нет точек");
  // The "no points" panel and the grid both fill the client area and therefore overlap. FillTable
  // and tbtnAddPointClick keep exactly one of them visible.
  NoDataPanel->SetAlign(ui::alClient);
  StringGrid = Make<ui::TStringGrid>(this, PanelTable, "StringGrid");
  StringGrid->SetAlign(ui::alClient);
  StringGrid->SetColCount(3);
  StringGrid->SetRowCount(2);
  StringGrid->SetFixedCols(1);
  StringGrid->SetFixedRows(1);
  StringGrid->SetOptions(StringGrid->Options().Include(ui::goEditing).Include(ui::goTabs));
  StringGrid->SetCells(1, 0, " X");
  StringGrid->SetCells(2, 0, " Y");
  StringGrid->SetColWidths(0, 32);
  StringGrid->OnResize = [this](TObject* s) { StringGridResize(s); };
  // Column numbers count the fixed column, so X is 1 and Y is 2. ExprTypes is indexed the same
  // way, with an untyped entry for the row-number column 0.
  ModifiedCell.NumericCols = {1, 2};
  ModifiedCell.ExprTypes = {base::etExprNoType, base::etAdvancedConst, base::etAdvancedConst};
  StringGridExpressionType = base::etAdvancedConst;
  WireConstStringGrid(StringGrid);
  Renumber();
}

model::TBFrcPointsSymb* TBFrcPointsSymbForm::Points() const { return dynamic_cast<model::TBFrcPointsSymb*>(fData); }

void TBFrcPointsSymbForm::SetCurrentData(model::TBasicElement* Value) {
  const bool was = NewDataInit;
  NewDataInit = true;
  TBFrcCustomPointForm::SetCurrentData(Value);
  FillTable();
  NewDataInit = was;
}

// Writes the row numbers into column 0. Row r shows point r - 1 of the law, so the number seen is
// the 1-based one that the branch lists of the hysteresis form refer to.
void TBFrcPointsSymbForm::Renumber() {
  for (int r = 1; r < StringGrid->RowCount(); ++r) StringGrid->SetCells(0, r, std::to_string(r));
}

void TBFrcPointsSymbForm::FillTable() {
  model::TBFrcPointsSymb* law = Points();
  // An unbound form is treated as an empty table, so the grid is cleared as well when the data
  // goes away.
  const int n = law ? law->PointCount() : 0;
  // A table keeps one row below its title.
  StringGrid->SetRowCount(std::max(2, n + 1));
  for (int i = 0; i < n; ++i) {
    StringGrid->SetCells(1, i + 1, law->Points[i]->GetPoint(1));
    StringGrid->SetCells(2, i + 1, law->Points[i]->GetPoint(2));
  }
  // With no points the grid still has row 1, and its cells would otherwise keep the texts of a
  // point shown before.
  if (n == 0) {
    StringGrid->SetCells(1, 1, "");
    StringGrid->SetCells(2, 1, "");
  }
  StringGrid->SetVisible(n > 0);
  NoDataPanel->SetVisible(n == 0);
  if (n > 0) StringGrid->BringToFront();
  else NoDataPanel->BringToFront();
  tbtnVisualize->SetEnabled(n > 0);
  Renumber();
}

// Shares the width left by the number column between X and Y. With a client width of 300 and a
// number column of 32 each gets (300 - 32) / 2 - 1 = 133. A grid too narrow for a positive width
// keeps its old columns.
void TBFrcPointsSymbForm::StringGridResize(TObject*) {
  const int w = (StringGrid->ClientWidth() - StringGrid->ColWidths(0)) / 2 - 1;
  if (w <= 0) return;
  StringGrid->SetColWidths(1, w);
  StringGrid->SetColWidths(2, w);
}

void TBFrcPointsSymbForm::ApplyConstStringGridData() {
  TBFrcCustomPointForm::ApplyConstStringGridData();
  model::TBFrcPointsSymb* law = Points();
  if (!law) return;
  bool changed = false;
  // Both limits are needed: an empty table still has one grid row, which has no point behind it,
  // and the point limit stops the loop before it would index past the list.
  for (int r = 1; r < StringGrid->RowCount() && r - 1 < law->PointCount(); ++r) {
    model::TZQ3DPoint* p = law->Points[r - 1];
    for (int c = 1; c <= 2; ++c) {
      const std::string cell = StringGrid->Cells(c, r);
      // The comparison ignores surrounding blanks, so a cell that differs just by them does not
      // mark the data as modified, though its text is still stored as typed.
      if (Trim(cell) != Trim(p->GetPoint(c))) changed = true;
      p->SetPoint(c, cell);
    }
  }
  if (changed) {
    SetModifiedControl(StringGrid);
    SetDataModification(true);
  }
}

// The base handler sees the key first. Ctrl with the grey plus or minus then acts like the toolbar
// buttons, and Key is set to 0 so that the grid does not process it as well.
void TBFrcPointsSymbForm::ConstStringGridKeyDown(TObject* Sender, uint16_t& Key, ui::TShiftState Shift) {
  TBFrcCustomPointForm::ConstStringGridKeyDown(Sender, Key, Shift);
  if (!Shift.Contains(ui::ssCtrl)) return;
  if (Key == VK_ADD) {
    tbtnAddPointClick(nullptr);
    Key = 0;
  } else if (Key == VK_SUBTRACT) {
    tbtnDeletePointClick(nullptr);
    Key = 0;
  }
}

void TBFrcPointsSymbForm::tbtnAddPointClick(TObject*) {
  model::TBFrcPointsSymb* law = Points();
  if (!law) return;
  auto* p = new model::TZQ3DPoint(law->ElOwner());
  // The point goes to the end of the list. Earlier points keep their numbers, which matters to the
  // hysteresis branches, as these refer to points by number.
  law->Points.Add(p);
  p->SetParent(law);
  // The count is taken after the insertion, so n is both the number of the new point and its grid
  // row. With 3 points before, n is 4, the grid gets 5 rows and row 4 is selected.
  const int n = law->PointCount();
  StringGrid->SetRowCount(n + 1);
  StringGrid->SetCells(1, n, "");
  StringGrid->SetCells(2, n, "");
  StringGrid->SetVisible(true);
  NoDataPanel->SetVisible(false);
  StringGrid->BringToFront();
  Renumber();
  StringGrid->SetRow(n);
  SetModifiedControl(StringGrid);
  SetDataModification(true);
  tbtnVisualize->SetEnabled(true);
}

void TBFrcPointsSymbForm::tbtnDeletePointClick(TObject*) {
  model::TBFrcPointsSymb* law = Points();
  const int row = StringGrid->Row();
  // The range test covers the empty table as well, where the grid still reports a row but there is
  // no point to delete. Row numbers are 1-based, hence row - 1 below.
  if (!law || law->PointCount() == 0 || row < 1 || row > law->PointCount()) {
    QApplication::beep();
    return;
  }
  law->Points.Delete(row - 1);
  // Refilling from the law moves the later rows up, renumbers them and, after the last point is
  // gone, switches to the "no points" panel.
  FillTable();
  SetModifiedControl(StringGrid);
  SetDataModification(true);
}

void TBFrcPointsSymbForm::tbtnCopyPointClick(TObject*) {
  model::TBFrcPointsSymb* law = Points();
  const int row = StringGrid->Row();
  if (law && row >= 1 && row <= law->PointCount()) {
    // The pointer is to the point object itself, not to a slot of the list, so it can still be
    // read after Add below. The copy is appended at the end like a new point, and the selection
    // stays on the source row.
    model::TZQ3DPoint* source = law->Points[row - 1];
    auto* p = new model::TZQ3DPoint(law->ElOwner());
    law->Points.Add(p);
    p->SetParent(law);
    p->SetPoint(1, source->GetPoint(1));
    p->SetPoint(2, source->GetPoint(2));
    const int n = law->PointCount();
    StringGrid->SetRowCount(n + 1);
    StringGrid->SetCells(1, n, p->GetPoint(1));
    StringGrid->SetCells(2, n, p->GetPoint(2));
    SetModifiedControl(StringGrid);
    SetDataModification(true);
  }
  Renumber();
}

void TBFrcPointsSymbForm::tbtnVisualizeClick(TObject*) {
  model::TBFrcPointsSymb* law = Points();
  if (!law) return;
  TPlotCurve curve;
  curve.Caption = base::LocalisedStrings(475) + ": " + law->Name();
  // The table's points marked and joined, in black.
  curve.Color = ui::clBlack;
  curve.MarkerIndex = 3;
  curve.MarkedLine = true;
  for (int i = 0; i < law->PointCount(); ++i) {
    // The plot uses the points' computed values, not the cell texts. Components 1 and 2 of the
    // vector correspond to GetPoint(1) and GetPoint(2), the X and Y columns.
    const numerics::TVector3 v = law->Points[i]->Value();
    curve.X.push_back(v._[1]);
    curve.Y.push_back(v._[2]);
  }
  TStaticPlot plot;
  plot.Caption = base::LocalisedStrings(652);
  plot.Curves.push_back(std::move(curve));
  ShowStaticPlot(this, plot);
}

// ---------------------------------------------------------------- hysteresis

TBFrcHysterForm::TBFrcHysterForm(ui::TComponent* Owner) : TBFrcPointsSymbForm(Owner, "BFrcHysterForm") {
  // A grid with one title row and six branch rows. Column 0 names the branch, column 1 takes its
  // list of point numbers and column 2 its interpolation order. Row n belongs to element n - 1 of
  // PointsIndices and InterpolationOrder.
  sgCurves = Make<ui::TStringGrid>(this, PanelData, "sgCurves");
  sgCurves->SetAlign(ui::alTop);
  sgCurves->SetTop(5000);
  sgCurves->SetColCount(3);
  sgCurves->SetRowCount(7);
  sgCurves->SetFixedCols(1);
  sgCurves->SetFixedRows(1);
  sgCurves->SetOptions(sgCurves->Options().Include(ui::goEditing).Include(ui::goTabs));
  sgCurves->SetHeight(7 * 25 + 4);
  sgCurves->SetCells(0, 0, base::LocalisedStrings(991));
  sgCurves->SetCells(1, 0, base::LocalisedStrings(992));
  sgCurves->SetCells(2, 0, base::LocalisedStrings(993));
  sgCurves->SetCells(0, 1, base::LocalisedStrings(1465));
  sgCurves->SetCells(0, 2, expr::LocalisedText(1467, "X1"));
  sgCurves->SetCells(0, 3, expr::LocalisedText(1466, "X2"));
  sgCurves->SetCells(0, 4, expr::LocalisedText(1468, "Y1"));
  sgCurves->SetCells(0, 5, expr::LocalisedText(1469, "Y2"));
  sgCurves->SetCells(0, 6, base::LocalisedStrings(2202));
  size_t widest = 0;
  for (int r = 0; r < 7; ++r) widest = std::max(widest, sgCurves->Cells(0, r).size());
  // The title column is sized from the longest string at 7 pixels per unit of length plus 5, so a
  // length of 30 gives 215. The captions must be set before this loop.
  sgCurves->SetColWidths(0, int(widest) * 7 + 5);
  sgCurves->OnExit = [this](TObject* s) { Guarded([&] { sgCurvesExit(s); }); };
  sgCurves->OnKeyDown = [this](TObject* s, uint16_t& Key, ui::TShiftState) {
    // Enter stores the grid just as leaving it does, so a list can be checked without moving the
    // focus.
    if (Key == ui::VK_RETURN) Guarded([&] { sgCurvesExit(s); });
  };
  rgLoading = Make<ui::TRadioGroup>(this, PanelData, "rgLoading");
  rgLoading->SetAlign(ui::alTop);
  rgLoading->SetTop(6000);
  rgLoading->SetHeight(44);
  rgLoading->SetCaption("Тип работы элемента");
  SetGroupItems(rgLoading, {"Растяж.", "Сжатие", "Симм."});
  rgLoading->SetColumns(3);
  rgLoading->SetHint("Элемент работает на растяжение, сжатие или симметрично");
  rgLoading->ShowHint = true;
  rgLoading->OnClick = [this](TObject* s) { Guarded([&] { rgLoadingClick(s); }); };
  tbtnVerify = ToolBar->AddButton("tbtnVerify", "?", "Проверить корректность описания");
  tbtnVerify->OnClick = [this](TObject* s) { Guarded([&] { tbtnVerifyClick(s); }); };
  // The branches give the table's shape: the argument, the sign, the
  // placement by force and the periodic panel are not offered.
  PanelTop->SetVisible(false);
  rgAbscissaType->SetVisible(false);
  chkCompressionPositive->SetVisible(false);
  rgAdjustmentType->SetVisible(false);
  edOriginYValue->SetVisible(false);
  LabelEdOriginYValue->SetVisible(false);
  PanelPeriodic->SetVisible(false);
  // With the placement by force hidden, just the edOriginXValue row remains: it ends at 2 + 22 =
  // 24, so 30 pixels hold it.
  Panelfor1->SetHeight(30);
}

model::TBFrcHysteresis* TBFrcHysterForm::Hysteresis() const { return dynamic_cast<model::TBFrcHysteresis*>(fData); }

void TBFrcHysterForm::SetCurrentData(model::TBasicElement* Value) {
  const bool was = NewDataInit;
  NewDataInit = true;
  TBFrcPointsSymbForm::SetCurrentData(Value);
  // The panels are hidden again after each load because the base SetCurrentData runs
  // ShowArgumentPanels, which would bring back the compression panel for an argument of x or v.
  PanelTop->SetVisible(false);
  PanelPeriodic->SetVisible(false);
  PanelForDelay->SetVisible(false);
  PanelPositiveType->SetVisible(false);
  if (model::TBFrcHysteresis* law = Hysteresis()) {
    for (int n = 1; n <= model::TBFrcHysteresis::BranchCount; ++n) {
      sgCurves->SetCells(1, n, law->PointsIndices[n - 1]);
      sgCurves->SetCells(2, n, std::to_string(law->InterpolationOrder[size_t(n - 1)]));
    }
    rgLoading->SetItemIndex(int(law->LoadingType));
  }
  NewDataInit = was;
}

// Checks the branch grid and stores it row by row. It returns false when a point list is refused
// and true otherwise, including when there is no law to store into. Rows accepted before a refused
// one stay stored, and the modified mark is still set for them.
bool TBFrcHysterForm::sgCurvesExit(TObject*) {
  model::TBFrcHysteresis* law = Hysteresis();
  // Losing focus can also happen while the form or its element is being torn down; nothing may be
  // read or stored then.
  if (!law || OwnerElementDeleting() || DestroyingProcess()) return true;
  bool changed = false;
  bool ok = true;
  for (int n = 1; n <= model::TBFrcHysteresis::BranchCount; ++n) {
    int32_t& order = law->InterpolationOrder[size_t(n - 1)];
    int value = 0;
    const std::string orderText = Trim(sgCurves->Cells(2, n));
    // An order must be a whole number from 1 to 4. Anything else, such as 0, 5 or letters, is
    // replaced in the cell by the stored order without a message and does not count as a failure.
    if (TryStrToInt(orderText, value) && value >= 1 && value <= 4) {
      if (value != order) {
        order = value;
        changed = true;
      }
    } else {
      sgCurves->SetCells(2, n, std::to_string(order));
    }
    const std::string list = sgCurves->Cells(1, n);
    if (Trim(list).empty()) continue;
    base::TIntArray numbers;
    bool valid = base::ParseIntegerRanges(list, numbers, ',');
    // Point numbers are 1-based and must exist in the table: with 5 points a list naming 7 is
    // refused, even if it parses.
    for (int v : numbers) valid = valid && v >= 1 && v <= law->PointCount();
    if (!valid) {
      std::string text = expr::LocalisedText(1446, list);
      // If the localised string has no place for the argument, LocalisedText gives the bare string
      // back. The list is then appended, so that the message still names the offending text.
      if (text == base::LocalisedStrings(1446)) text += ": " + list;
      base::ShowProgramMessage(text, base::mtError, {base::mbOK});
      // The cursor is put on the refused cell and the loop ends, so one message appears at a time
      // and later rows wait for the next attempt.
      sgCurves->SetCol(1);
      sgCurves->SetRow(n);
      ok = false;
      break;
    }
    if (list != law->PointsIndices[n - 1]) {
      law->PointsIndices[n - 1] = list;
      changed = true;
    }
  }
  if (changed) {
    SetModifiedControl(sgCurves);
    SetDataModification(true);
  }
  return ok;
}

// Keeps the branch lists consistent with the table when a point goes. This must happen before the
// base method deletes the point, because the row and the point count are still the old ones. An
// invalid row skips the renumbering and is left to the base method, which beeps.
void TBFrcHysterForm::tbtnDeletePointClick(TObject* Sender) {
  model::TBFrcHysteresis* law = Hysteresis();
  const int deleted = StringGrid->Row();
  if (law && deleted >= 1 && deleted <= law->PointCount()) {
    for (int n = 1; n <= model::TBFrcHysteresis::BranchCount; ++n) {
      std::string& list = law->PointsIndices[n - 1];
      base::TIntArray numbers;
      // Blank lists and lists that do not parse are left as they are.
      if (Trim(list).empty() || !base::ParseIntegerRanges(list, numbers, ',')) continue;
      std::string renumbered;
      for (int v : numbers) {
        if (v == deleted) continue;
        if (!renumbered.empty()) renumbered += ", ";
        // The deleted number drops out and larger ones move down by one: with point 3 deleted, "1,
        // 3, 5" becomes "1, 4". The list is rebuilt from parsed numbers, so a range comes back as
        // single numbers.
        renumbered += std::to_string(v > deleted ? v - 1 : v);
      }
      list = renumbered;
      sgCurves->SetCells(1, n, renumbered);
    }
  }
  TBFrcPointsSymbForm::tbtnDeletePointClick(Sender);
}

void TBFrcHysterForm::tbtnVerifyClick(TObject*) {
  model::TBFrcHysteresis* law = Hysteresis();
  if (!law) return;
  TStringList checks;
  law->Verify(checks, law->Name(), law);
  // Verify reports by adding lines to the list. An empty list therefore means no findings and
  // gives the fixed string 553 instead of a blank message.
  const std::string text = checks.Count() == 0 ? base::LocalisedStrings(553) : checks.Text();
  base::ShowProgramMessage(text, base::mtInformation, {base::mbOK});
}

void TBFrcHysterForm::tbtnVisualizeClick(TObject*) {
  model::TBFrcHysteresis* law = Hysteresis();
  if (!law) return;
  TStaticPlot plot;
  plot.Caption = base::LocalisedStrings(652);
  plot.SelectedWidth = 4;
  // The branches' colours: the first and last black, the loading pairs red
  // and grey.
  const ui::TColor colors[6] = {ui::clBlack, ui::clRed, ui::clRed, ui::clGray, ui::clGray, ui::clBlack};
  for (int n = 1; n <= model::TBFrcHysteresis::BranchCount; ++n) {
    numerics::TDoubleArray x, y;
    // GetNPointArray counts branches from 1, unlike the two arrays of the law, which are indexed
    // by n - 1. A branch that yields no points is left out of the plot.
    law->GetNPointArray(n, x, y);
    if (x.empty()) continue;
    TPlotCurve curve;
    curve.Caption = sgCurves->Cells(0, n);
    // The guard keeps the index inside the six colours should there be more branches; such a
    // branch would keep the default colour of TPlotCurve.
    if (n <= 6) curve.Color = colors[n - 1];
    // One point gives nothing to interpolate, so it is drawn as a marker. Longer branches are
    // passed through TArrayFunction with the branch's own order and drawn from the arrays it
    // computes, so the plot shows the interpolated shape and not just the table points.
    if (x.size() == 1) {
      curve.X = {x[0]};
      curve.Y = {y[0]};
      curve.MarkerIndex = 3;
    } else {
      curves::TArrayFunction f;
      f.SetOrder(law->InterpolationOrder[size_t(n - 1)]);
      f.SetDataFromArrays(x, y);
      numerics::TDoubleArray ax, ay;
      f.ComputeArray(ax, ay, 100);
      curve.X.assign(ax.begin(), ax.end());
      curve.Y.assign(ay.begin(), ay.end());
    }
    plot.Curves.push_back(std::move(curve));
  }
  ShowStaticPlot(this, plot);
}

void TBFrcHysterForm::rgLoadingClick(TObject*) {
  model::TBFrcHysteresis* law = Hysteresis();
  const int chosen = rgLoading->ItemIndex();
  if (!law || NewDataInit || chosen < 0 || chosen == int(law->LoadingType)) return;
  // The index is cast directly, so the captions in the constructor must keep the order of
  // model::TLoadingType: tension, compression, symmetric.
  law->LoadingType = model::TLoadingType(chosen);
  SetModifiedControl(rgLoading);
  SetDataModification(true);
}

// ---------------------------------------------------------------- line family

TBFrcLinesForm::TBFrcLinesForm(ui::TComponent* Owner) : TDataForm(Owner) {
  SetName("BFrcLinesForm");
  // Laid out for its fields before they are made: they keep their distance
  // to the right edge.
  SetClientSize(EditLeft + EditWidth + 8, ClientHeight());
  rgForceType = Make<ui::TRadioGroup>(this, PanelData, "rgForceType");
  rgForceType->SetCaption("Тип зависимости");
  // The indexes are cast to the same enumeration as in the point forms, where these three come
  // first and var follows. The variable argument is not offered here.
  SetGroupItems(rgForceType, {"x", "v", "t"});
  rgForceType->SetColumns(3);
  rgForceType->SetBounds(4, 2, 356, 42);
  rgForceType->SetAnchors({ui::akLeft, ui::akTop, ui::akRight});
  rgForceType->OnClick = [this](TObject* s) { Guarded([&] { rgForceTypeClick(s); }); };
  ComboEdit1 = MakeCurveEdit(this, PanelData, "ComboEdit1", "Задание силы: ", 50, &LabelComboEdit1);
  // The curve's text is long ("Curve of 12 points"): its field starts
  // nearer its short caption and keeps room for it in a narrow dock.
  LabelComboEdit1->SetWidth(CurveEditLeft - LabelLeft - 4);
  ComboEdit1->SetBounds(CurveEditLeft, ComboEdit1->Top(), EditLeft + EditWidth - CurveEditLeft, ComboEdit1->Height());
  if (LawFormIsTorque(this)) LabelComboEdit1->SetCaption(base::LocalisedStrings(476));
  ComboEdit1->OnButtonClick = [this](TObject* s) { Guarded([&] { ComboEdit1ButtonClick(s); }); };
  // Despite its name this edit holds the law's LineIdentifier, the identifier that selects a
  // curve. Its Tag 0 leads to the identifier check in edConstExprExit, while the two factors with
  // Tags 1 and 2 are stored as expressions.
  edMultiplier = MakeLawEdit(this, PanelData, "edMultiplier", "Идентификатор:",
                             "Идентификатор номера кривой, выбирающий одну из характеристик при моделировании", 0,
                             76, base::etConstant);
  edFactorX = MakeLawEdit(this, PanelData, "edFactorX", "Множитель X:", "Множитель абсциссы кривых", 1, 102);
  edFactorY = MakeLawEdit(this, PanelData, "edFactorY", "Множитель Y:", "Множитель ординаты кривых", 2, 128);
  cbContinuousIdentifier = controls::MakeCaptioned<ui::TCheckBox>(
      this, PanelData, "cbContinuousIdentifier", "Непрерывный идентификатор", "", LabelLeft, 156, 300, 20);
  cbContinuousIdentifier->SetAnchors({ui::akLeft, ui::akTop, ui::akRight});
  cbContinuousIdentifier->OnClick = [this](TObject* s) { Guarded([&] { cbContinuousIdentifierClick(s); }); };
}

model::TBFrcLineList* TBFrcLinesForm::Law() const { return dynamic_cast<model::TBFrcLineList*>(fData); }

void TBFrcLinesForm::SetCurrentData(model::TBasicElement* Value) {
  const bool was = NewDataInit;
  NewDataInit = true;
  TDataForm::SetCurrentData(Value);
  if (model::TBFrcLineList* law = Law()) {
    edMultiplier->SetText(law->LineIdentifier);
    SetCExprHint(edMultiplier);
    edFactorX->SetText(law->MultiplierX);
    SetCExprHint(edFactorX);
    edFactorY->SetText(law->MultiplierY);
    SetCExprHint(edFactorY);
    rgForceType->SetItemIndex(int(law->ForceDescriptionType));
    cbContinuousIdentifier->SetChecked(law->ContinuousIdentifier);
    // A law without a list object is shown like one with an empty list.
    const int n = law->LineList ? law->LineList->Count() : 0;
    ComboEdit1->SetText(n > 0 ? base::LocalisedStrings(990) + " " + std::to_string(n)
                              : base::LocalisedStrings(722));
  }
  NewDataInit = was;
}

void TBFrcLinesForm::rgForceTypeClick(TObject*) {
  model::TBFrcLineList* law = Law();
  const int chosen = rgForceType->ItemIndex();
  if (!law || NewDataInit || chosen < 0 || chosen == int(law->ForceDescriptionType)) return;
  law->ForceDescriptionType = model::TBForceDescriptionType(chosen);
  SetModifiedControl(rgForceType);
  SetDataModification(true);
}

void TBFrcLinesForm::cbContinuousIdentifierClick(TObject*) {
  model::TBFrcLineList* law = Law();
  if (!law || NewDataInit || cbContinuousIdentifier->Checked() == law->ContinuousIdentifier) return;
  law->ContinuousIdentifier = cbContinuousIdentifier->Checked();
  SetModifiedControl(cbContinuousIdentifier);
  SetDataModification(true);
}

void TBFrcLinesForm::ComboEdit1ButtonClick(TObject*) {
  model::TBFrcLineList* law = Law();
  if (!law || !law->LineList || !LawCurveListEditor()) return;
  // The editor gets a copy, as in EditLawCurve, so an edit that is not confirmed leaves the law's
  // list unchanged.
  curves::TContinuumList edited;
  edited.Assign(*law->LineList);
  if (!LawCurveListEditor()(this, base::LocalisedStrings(1897), edited)) return;
  law->LineList->Assign(edited);
  SetModifiedControl(ComboEdit1);
  SetDataModification(true);
  // Rebinding the same law refreshes the curve count in the field. It comes last, after the new
  // list is stored.
  SetCurrentData(law);
}

void TBFrcLinesForm::edConstExprExit(TObject* Sender) {
  TDataForm::edConstExprExit(Sender);
  model::TBFrcLineList* law = Law();
  auto* edit = dynamic_cast<base::TZqEdit*>(Sender);
  // The same conditions as ExitAccepted of the point forms, repeated because this form derives
  // directly from TDataForm.
  if (!law || !edit || expr::IdentifierCheckResult.Code != 0 || edit->Text() == OldTextData) return;
  switch (edit->Tag) {
    case 0: {
      model::TZQCustomObject* owner = law->ElOwner();
      const std::string name = Trim(edit->Text());
      // The identifier must already exist in the owner's list. If there is no owner, no list or no
      // such name, a message is shown, the edit goes back to the stored identifier and the data is
      // not marked as modified. The name is looked up and stored trimmed.
      if (!owner || !owner->IdentifierList || !owner->IdentifierList->FindByName(name)) {
        base::ShowProgramMessage(expr::LocalisedText(214, edit->Text()), base::mtError, {base::mbOK});
        edit->SetText(law->LineIdentifier);
        return;
      }
      law->LineIdentifier = name;
      break;
    }
    case 1: law->MultiplierX = edit->Text(); break;
    case 2: law->MultiplierY = edit->Text(); break;
    // An edit with an unknown Tag leaves before the modified mark is set. A new field therefore
    // needs its own case here.
    default: return;
  }
  SetModifiedControl(edit);
  SetDataModification(true);
}

// ---------------------------------------------------------------- nonlinear spring and damper

TBFrcEPlastNonLForm::TBFrcEPlastNonLForm(ui::TComponent* Owner) : TDataForm(Owner) {
  SetName("BFrcEPlastNonLForm");
  // Laid out for its fields before they are made: they keep their distance
  // to the right edge.
  SetClientSize(EditLeft + EditWidth + 8, ClientHeight());
  lbPicture = MakeLabel(this, PanelData, "lbPicture", "Соединение нелинейная пружина - \r\nнелинейный гаситель",
                        LabelLeft, 6, 340);
  lbPicture->SetHeight(34);
  ceSpring = MakeCurveEdit(this, PanelData, "ceSpring", "Пружина: ", 46);
  ceSpring->OnButtonClick = [this](TObject*) { Guarded([&] { EditCurve(true); }); };
  ceDamper = MakeCurveEdit(this, PanelData, "ceDamper", "Демпфер: ", 74);
  ceDamper->OnButtonClick = [this](TObject*) { Guarded([&] { EditCurve(false); }); };
}

void TBFrcEPlastNonLForm::SetCurrentData(model::TBasicElement* Value) {
  const bool was = NewDataInit;
  NewDataInit = true;
  TDataForm::SetCurrentData(Value);
  // The cast result is cached for EditCurve. It becomes null when the form is bound to nothing or
  // to another type, so it must be renewed on each binding.
  Element = dynamic_cast<model::TBElastPlastNonL*>(fData);
  if (Element) {
    ceSpring->SetText(CurveButtonText(Element->SpringPoints.get()));
    ceDamper->SetText(CurveButtonText(Element->DamperPoints.get()));
    // The form's data owner has priority and the element's own owner is the fallback; EditCurve
    // chooses in the same way, so that symbolic points are computed and edited against the same
    // identifiers.
    model::TZQCustomObject* owner = fDataOwner ? fDataOwner : Element->ElOwner();
    model::TIdentifierList* idents = owner ? owner->IdentifierList.get() : nullptr;
    // Computes the symbolic curve from the identifier list at binding. The list pointer may be
    // null here when no owner is known.
    if (Element->SpringPoints) model::ComputeSymbolicContinuum(idents, *Element->SpringPoints);
    if (Element->DamperPoints) model::ComputeSymbolicContinuum(idents, *Element->DamperPoints);
  }
  NewDataInit = was;
}

void TBFrcEPlastNonLForm::ceSpringButtonClick(TObject*) { EditCurve(true); }

void TBFrcEPlastNonLForm::ceDamperButtonClick(TObject*) { EditCurve(false); }

void TBFrcEPlastNonLForm::EditCurve(bool Spring) {
  if (!Element) return;
  // A reference to the law's own pointer, so the one body serves both curves and the accepted edit
  // lands in the element. A missing curve is not created.
  std::unique_ptr<curves::TCustomContinuum>& curve = Spring ? Element->SpringPoints : Element->DamperPoints;
  if (!curve) return;
  TLawCurveRequest request;
  request.Caption = base::LocalisedStrings(Spring ? 1336 : 1896);
  request.FunctionOnly = true;
  request.Types = curves::TCurveSet{curves::ctLine, curves::ctSpline, curves::ctBSpline};
  // Just the spring sets an abscissa range, from -1000000 to 1000000; the damper keeps the
  // defaults of TLawCurveRequest.
  if (Spring) {
    request.XMin = -1000000;
    request.XMax = 1000000;
  }
  request.Symbolic = true;
  request.DataOwner = fDataOwner ? fDataOwner : Element->ElOwner();
  if (!EditLawCurve(this, request, *curve)) return;
  SetModifiedControl(Spring ? ceSpring : ceDamper);
  SetDataModification(true);
  DoRefreshIdentForm();
  // Runs after the curve has been written back and the change has been marked, so the element
  // passed on already carries the new points.
  ReplaceCurrentData(Element);
}

}  // namespace zq::forms
