// The forms of the laws given by a fixed set of expression texts, the
// library law and the record form of the other laws.

#include <algorithm>

#include "base/LocalisedStrings.h"
#include "expr/IdentifierNames.h"
#include "forms/forces/ScalarForceForm.h"
#include "forms/joints/FormControls.h"
#include "model/forces/ElastPlastLaws.h"
#include "model/forces/ExternalInterface.h"
#include "model/forces/ForceLaws.h"
#include "model/forces/LibraryForce.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/Grids.h"

namespace zq::forms {

using controls::Make;
using controls::MakeLabel;

namespace {

// Builds the editing forms for force laws and moves texts between their controls and the law being
// edited. Most forms pass a table of parameters to TBFrcParamForm, which creates a label and an
// edit per entry, fills the edits in SetCurrentData and writes them back through ExitChecked and
// Store when an edit is left. Derived forms add their own controls below Bottom() and handle the
// flags that are not expression texts. The external function and library forms work without the
// table and do their own loading and storing. NewDataInit separates loading from user input, so
// that filling a control does not mark the data as modified.
constexpr int RowHeight = 26;
constexpr int LabelWidth = 150;
// Labels start at 8 and are LabelWidth wide, so they end at 158 and leave a gap of 2 before the
// edits.
constexpr int EditLeft = 160;
constexpr int EditWidth = 200;

// A field of law class L by its member.
template <class L>
std::function<std::string&(model::TBasicElement*)> F(std::string L::*Member) {
  // Returns a reference, so one accessor serves both loading and storing. The cast is not checked
  // at run time: a form built with fields of L must be given a law of class L or one derived from
  // it.
  return [Member](model::TBasicElement* Law) -> std::string& { return static_cast<L*>(Law)->*Member; };
}

}  // namespace

// ---------------------------------------------------------------- parameter forms

TBFrcParamForm::TBFrcParamForm(ui::TComponent* Owner, const std::string& FormName, std::vector<TParam> Params,
                               bool StoreAll)
    : TDataForm(Owner), fParams(std::move(Params)), fStoreAll(StoreAll) {
  SetName(FormName);
  // Laid out for its fields; the fields keep their distance to the right
  // edge wherever the form is shown.
  SetClientSize(EditLeft + EditWidth + 8, ClientHeight());
  // Labels, Edits and fParams grow in the same order and are later addressed by one index; the
  // edit's Tag is that index too.
  int top = 4;
  int tag = 0;
  for (const TParam& p : fParams) {
    // The label is named "Label" plus the parameter name, which is what Label() searches for:
    // "edF0" gets "LabeledF0".
    auto* label = MakeLabel(this, PanelData, "Label" + p.Name, p.Caption, 8, top + 4, LabelWidth);
    WireLabel(label);
    auto* edit = Make<base::TZqEdit>(this, PanelData, p.Name);
    edit->SetBounds(EditLeft, top, EditWidth, 22);
    edit->SetAnchors({ui::akLeft, ui::akTop, ui::akRight});
    edit->Tag = tag++;
    WireExprEdit(edit, p.Kind);
    label->SetVisible(p.Visible);
    edit->SetVisible(p.Visible);
    // A hidden parameter still gets its label and edit but takes up no row, so the next one is
    // placed at the same height.
    if (p.Visible) top += RowHeight;
    Labels.push_back(label);
    Edits.push_back(edit);
  }
  // The first free height, used by derived constructors to place further controls. Seven visible
  // rows give 4 + 7 * 26 = 186.
  fBottom = top;
}

// Finds an edit by its parameter name, or gives nullptr when the table has no such entry. Renaming
// an entry in a table therefore also affects the constructors that look it up here.
base::TZqEdit* TBFrcParamForm::Edit(const std::string& Name) const {
  for (base::TZqEdit* e : Edits)
    if (e->Name() == Name) return e;
  return nullptr;
}

ui::TLabel* TBFrcParamForm::Label(const std::string& Name) const {
  for (ui::TLabel* l : Labels)
    if (l->Name() == "Label" + Name) return l;
  return nullptr;
}

// The base call comes first because fData is read right after it. With no data the edits keep
// their former texts.
void TBFrcParamForm::SetCurrentData(model::TBasicElement* Value) {
  TDataForm::SetCurrentData(Value);
  if (!fData) return;
  for (size_t i = 0; i < fParams.size(); ++i) {
    Edits[i]->SetText(fParams[i].Field(fData));
    // The hint is refreshed after the text is set, as it belongs to the new contents of the edit.
    SetCExprHint(Edits[i]);
    // Leaving a focused edit compares with the new law's text.
    if (Edits[i]->Focused()) OldTextData = Edits[i]->Text();
  }
}

// With fStoreAll one accepted change writes every edit back, hidden ones included; these return
// the text they were loaded with. Otherwise only the edit that was left is written. The caller
// must have checked fData.
void TBFrcParamForm::Store(base::TZqEdit* Sender) {
  for (size_t i = 0; i < fParams.size(); ++i)
    if (fStoreAll || Edits[i] == Sender) fParams[i].Field(fData) = Edits[i]->Text();
}

// Common end of both exit handlers. It must run after the base handler, since it reads the result
// of the identifier check. A text with a nonzero code is not stored, and a text equal to
// OldTextData leaves the law unmodified: entering an edit holding "10" and leaving it unchanged
// does nothing.
void TBFrcParamForm::ExitChecked(TObject* Sender) {
  auto* edit = dynamic_cast<base::TZqEdit*>(Sender);
  if (!edit || !fData || expr::IdentifierCheckResult.Code != 0 || edit->Text() == OldTextData) return;
  Store(edit);
  SetDataModification(true);
}

void TBFrcParamForm::edConstExprExit(TObject* Sender) {
  TDataForm::edConstExprExit(Sender);
  ExitChecked(Sender);
}

// The counterpart of edConstExprExit for edits that hold a force expression; storing is the same.
void TBFrcParamForm::edBFrcExprExit(TObject* Sender) {
  TDataForm::edBFrcExprExit(Sender);
  ExitChecked(Sender);
}

// ---------------------------------------------------------------- linear

namespace {

// The order of entries sets the order of rows. The edit names are also used by the formula labels
// and by the code that shows or hides edX0, so they must agree there.
std::vector<TBFrcParamForm::TParam> LinearParams(bool Torque) {
  using L = model::TBFrcLinear;
  return {{"edF0", Torque ? base::LocalisedStrings(476) + " (T0)" : "Сила (F0):", F<L>(&L::F0)},
          {"edC", "Коэф. жесткости (c):", F<L>(&L::cStiff)},
          {"edX0", "Координата (x0):", F<L>(&L::x0)},
          {"edD", "Коэф. диссипации (d):", F<L>(&L::cDiss)},
          {"edQ", "Амплитуда (Q):", F<L>(&L::Q0)},
          {"edW", "Частота (w):", F<L>(&L::Omega)},
          {"edA", "Начальная фаза (a):", F<L>(&L::Alpha)}};
}

}  // namespace

TBFrcLinForm::TBFrcLinForm(ui::TComponent* Owner)
    : TBFrcParamForm(Owner, "BFrcLinForm", LinearParams(false), false) {
  // The parameter table is built before the form object exists, so the torque case can only be
  // asked for here, and the caption is replaced afterwards.
  const bool torque = LawFormIsTorque(this);
  if (torque) Label("edF0")->SetCaption(base::LocalisedStrings(476) + " (T0)");
  // The formula: each symbol label focuses its edit when clicked.
  static const char* parts[] = {"F= ", "F0", "-", "c", "*(x-", "x0", ") - ", "d", "* v +", "Q", "*sin(", "w",
                                "*t+", "a", ")"};
  static const char* edits[] = {"", "edF0", "", "edC", "", "edX0", "", "edD", "", "edQ", "", "edW", "", "edA", ""};
  int left = 8;
  const int top = Bottom() + 4;
  // Lays the pieces of the formula side by side, each starting where the one before ends. The
  // width comes from the byte count, which equals the character count because the pieces are
  // ASCII: "*sin(" asks for 5 * 7 + 4 = 39. The arrays parts and edits run in parallel and must
  // keep the same length as this loop.
  for (int i = 0; i < 15; ++i) {
    std::string caption = parts[i];
    if (torque && i == 0) caption = "T=";
    if (torque && i == 1) caption = "T0";
    auto* l = MakeLabel(this, PanelData, "lbFormula" + std::to_string(i), caption, left, top,
                        int(caption.size()) * 7 + 4);
    left += l->Width();
    if (*edits[i]) {
      base::TZqEdit* target = Edit(edits[i]);
      l->OnClick = [target](TObject*) {
        // The edit may be unable to take the focus when its symbol is clicked: edX0 is hidden
        // while the law depends on speed.
        if (target->CanFocus()) target->SetFocus();
      };
    }
    Formula.push_back(l);
  }
  lbFrc = MakeLabel(this, PanelData, "lbFrc", "F = F0  - c *(x - x0) - d*v  + Q*sin(w*t+a)", 8, top + 20, 320);
  lbFrc->SetVisible(false);
  rgForceType = Make<ui::TRadioGroup>(this, PanelData, "rgForceType");
  rgForceType->SetCaption("Тип зависимости");
  // The order of the items is a rule: index 0 is the dependence on length and means Elastic, index
  // 1 the dependence on speed.
  rgForceType->Items().Add("Длина");
  rgForceType->Items().Add("Скорость");
  rgForceType->SetBounds(8, top + 40, 200, 60);
  rgForceType->SetVisible(false);
  rgForceType->OnClick = [this](TObject* s) { Guarded([&] { rgForceTypeClick(s); }); };
}

void TBFrcLinForm::SetCurrentData(model::TBasicElement* Value) {
  TBFrcParamForm::SetCurrentData(Value);
  auto* law = dynamic_cast<model::TBFrcLinear*>(fData);
  if (!law) return;
  rgForceType->SetItemIndex(law->Elastic ? 0 : 1);
  // The reference coordinate x0 belongs to the dependence on length only, so its edit and label
  // follow Elastic.
  Edit("edX0")->SetVisible(law->Elastic);
  Label("edX0")->SetVisible(law->Elastic);
}

// Visibility follows the selection even when there is no linear law to change. Any index but 0,
// including -1 for no selection, counts as not elastic.
void TBFrcLinForm::rgForceTypeClick(TObject*) {
  auto* law = dynamic_cast<model::TBFrcLinear*>(fData);
  const bool elastic = rgForceType->ItemIndex() == 0;
  Edit("edX0")->SetVisible(elastic);
  Label("edX0")->SetVisible(elastic);
  if (!law) return;
  law->Elastic = elastic;
  if (!NewDataInit) SetDataModification(true);
}

// ---------------------------------------------------------------- friction

namespace {

std::vector<TBFrcParamForm::TParam> FrictionParams(bool Torque) {
  using L = model::TBFrcFriction;
  TBFrcParamForm::TParam ratio{"edFriction0", "Отношение (f0/f):", F<L>(&L::fFriction0)};
  return {{"edF0", Torque ? base::LocalisedStrings(2059) : "Сила трения (F):", F<L>(&L::NForce)},
          ratio,
          {"edCStiff", "Коэф. жесткости (c):", F<L>(&L::cStiff)},
          {"edCDiss", "Коэф. диссипации (d):", F<L>(&L::cDiss)}};
}

// The names edF0 and edFriction0 are shared with FrictionParams because the base constructors look
// them up. Here edF0 is hidden but still loaded and stored, and the cDiss member carries the
// second stiffness c2, not a damping coefficient.
std::vector<TBFrcParamForm::TParam> Friction2Params() {
  using L = model::TBFrcElastFriction2;
  return {{"edF0", "Сила трения (F):", F<L>(&L::NForce), false},
          {"edFriction0", "Коэф. трения (f0):", F<L>(&L::fFriction0)},
          {"edCStiff", "Коэф. жесткости (c1):", F<L>(&L::cStiff)},
          {"edCDiss", "Коэф. жесткости (c2):", F<L>(&L::cDiss)},
          {"edFriction", "Коэф. трения (f):", F<L>(&L::fFriction)},
          {"edL0", "Длина (L0):", F<L>(&L::L0)}};
}

}  // namespace

TBFrcFrictionForm::TBFrcFrictionForm(ui::TComponent* Owner)
    : TBFrcFrictionForm(Owner, "BFrcFrictionForm", FrictionParams(false)) {}

// Also serves the derived forms, which pass their own tables; hence the checks that an edit or
// label exists. Storing is set to write all fields at once.
TBFrcFrictionForm::TBFrcFrictionForm(ui::TComponent* Owner, const std::string& FormName, std::vector<TParam> Params)
    : TBFrcParamForm(Owner, FormName, std::move(Params), true) {
  if (base::TZqEdit* ratio = Edit("edFriction0")) {
    ratio->SetHint("Отношение коэффициента трения покоя к коэффициенту трения скольжения (>=1)");
    ratio->ShowHint = true;
  }
  if (LawFormIsTorque(this) && Label("edF0")) Label("edF0")->SetCaption(base::LocalisedStrings(2059));
}

TBFrcElastFrictionForm::TBFrcElastFrictionForm(ui::TComponent* Owner)
    : TBFrcElastFrictionForm(Owner, "BFrcElastFrictionForm", FrictionParams(false)) {}

TBFrcElastFrictionForm::TBFrcElastFrictionForm(ui::TComponent* Owner, const std::string& FormName,
                                               std::vector<TParam> Params)
    : TBFrcFrictionForm(Owner, FormName, std::move(Params)) {
  chkAutoInitials = Make<ui::TCheckBox>(this, PanelData, "chkAutoInitials");
  chkAutoInitials->SetCaption("Автоопределение начальных условий");
  chkAutoInitials->SetBounds(8, Bottom() + 4, 300, 20);
  chkAutoInitials->SetVisible(false);
  chkAutoInitials->OnClick = [this](TObject* s) { Guarded([&] { chkAutoInitialsClick(s); }); };
}

// NewDataInit is raised while loading so that setting the check box cannot come back through its
// click handler as a user change. The former value is restored rather than false, which keeps an
// outer loading phase intact.
void TBFrcElastFrictionForm::SetCurrentData(model::TBasicElement* Value) {
  const bool was = NewDataInit;
  NewDataInit = true;
  TBFrcFrictionForm::SetCurrentData(Value);
  if (auto* law = dynamic_cast<model::TBFrcElastFriction*>(fData)) chkAutoInitials->SetChecked(law->AutoInitials);
  NewDataInit = was;
}

void TBFrcElastFrictionForm::chkAutoInitialsClick(TObject*) {
  auto* law = dynamic_cast<model::TBFrcElastFriction*>(fData);
  // A click that leaves the flag equal to the law's value is dropped, so the data is marked only
  // on a real change.
  if (!law || NewDataInit || law->AutoInitials == chkAutoInitials->Checked()) return;
  law->AutoInitials = chkAutoInitials->Checked();
  SetDataModification(true);
}

TBFrcElastFriction2Form::TBFrcElastFriction2Form(ui::TComponent* Owner)
    : TBFrcElastFrictionForm(Owner, "BFrcElastFriction2Form", Friction2Params()) {
  // Replaces the hint set by the friction constructor: there the field is a ratio of two
  // coefficients, here it is the coefficient of friction at rest itself.
  if (base::TZqEdit* f0 = Edit("edFriction0")) f0->SetHint("Коэффициент трения покоя");
}

// ---------------------------------------------------------------- elastic-plastic, leaf spring

namespace {

// The last two entries are hidden. Since the form stores all fields, their texts pass from the law
// to the edits and back unchanged.
std::vector<TBFrcParamForm::TParam> ElastPlastParams() {
  using L = model::TBElastPlast;
  return {{"edCStiff", "Коэф. жесткости (c):", F<L>(&L::cStiff)},
          {"edCStiff1", "Коэф. жесткости (c1):", F<L>(&L::cStiff1)},
          {"edL0", "Длина (L0):", F<L>(&L::L0)},
          {"edCDissLinear", "Коэф.  диссипации (d):", F<L>(&L::cDissLinear)},
          {"edcDissSquare", "cDiss2", F<L>(&L::cDissSquare), false},
          {"edvStar", "v1", F<L>(&L::vStar), false}};
}

// This form is created with StoreAll off, so leaving an edit writes that one field only.
std::vector<TBFrcParamForm::TParam> FancherParams() {
  using L = model::TBFrcFancher;
  return {{"edK_Compressed", "Жесткость на сжат.:", F<L>(&L::K_Compressed)},
          {"edK_Stretched", "Жесткость на раст.:", F<L>(&L::K_Stretched)},
          {"edF_Compressed", "Коэф. трения сжат.:", F<L>(&L::F_Compressed)},
          {"edF_Stretched", "Коэф. трения раст.:", F<L>(&L::F_Stretched)},
          {"edBeta", "Запаздывание:", F<L>(&L::Beta)},
          {"edL0", "Высота:", F<L>(&L::L0)}};
}

// WithLength becomes the visibility of edL0. When false the length takes no row, yet its field
// stays in the table.
std::vector<TBFrcParamForm::TParam> ImpactParams(bool WithLength) {
  using L = model::TBFrcImpact;
  return {{"edL0", "Длина/Коорд. (L):", F<L>(&L::L0), WithLength},
          {"edCStiff", "Коэф. жесткости (c):", F<L>(&L::cStiff)},
          {"edCDiss", "Коэф. диссипации (d):", F<L>(&L::cDiss)},
          {"edDLDiss", "Прогиб (Δ):", F<L>(&L::dLDiss)},
          {"edEStiff", "Показатель (e):", F<L>(&L::EStiff)}};
}

}  // namespace

TBFrcElastPlastForm::TBFrcElastPlastForm(ui::TComponent* Owner)
    : TBFrcParamForm(Owner, "BFrcElastPlastForm", ElastPlastParams(), true) {}

TBfrcFancherForm::TBfrcFancherForm(ui::TComponent* Owner)
    : TBFrcParamForm(Owner, "BfrcFancherForm", FancherParams(), false) {}

TBFrcImpactForm::TBFrcImpactForm(ui::TComponent* Owner)
    : TBFrcParamForm(Owner, "BFrcImpactForm", ImpactParams(true), true) {
  rgBumpStop = Make<ui::TRadioGroup>(this, PanelData, "rgBumpStop");
  rgBumpStop->SetCaption("Ограничение на");
  // Index 0, compression, stands for BumpStop set and index 1 for BumpStop clear; loading and
  // clicking both rely on this order.
  rgBumpStop->Items().Add("Сжатие");
  rgBumpStop->Items().Add("Растяжение");
  rgBumpStop->SetBounds(8, Bottom() + 4, 260, 64);
  rgBumpStop->OnClick = [this](TObject* s) { Guarded([&] { rgBumpStopClick(s); }); };
}

// The index is set with NewDataInit raised, so rgBumpStopClick ignores any click this causes.
void TBFrcImpactForm::SetCurrentData(model::TBasicElement* Value) {
  const bool was = NewDataInit;
  NewDataInit = true;
  TBFrcParamForm::SetCurrentData(Value);
  if (auto* law = dynamic_cast<model::TBFrcImpact*>(fData)) rgBumpStop->SetItemIndex(law->BumpStop ? 0 : 1);
  NewDataInit = was;
}

void TBFrcImpactForm::rgBumpStopClick(TObject*) {
  auto* law = dynamic_cast<model::TBFrcImpact*>(fData);
  // An index below 0 means that nothing is selected, and the law keeps its flag.
  if (!law || NewDataInit || rgBumpStop->ItemIndex() < 0) return;
  const bool bump = rgBumpStop->ItemIndex() == 0;
  if (bump == law->BumpStop) return;
  law->BumpStop = bump;
  SetDataModification(true);
}

// Reuses the impact form with its loading and click handling. The rows were laid out by the impact
// constructor, so hiding the length leaves its row empty instead of moving the others up.
TBFrcRetchetForm::TBFrcRetchetForm(ui::TComponent* Owner) : TBFrcImpactForm(Owner) {
  SetName("BFrcRetchetForm");
  // The ratchet has no length: its edit stays hidden and carries L0 back.
  Edit("edL0")->SetVisible(false);
  Label("edL0")->SetVisible(false);
  rgBumpStop->SetCaption("Блокируется изменение X");
  // Only the wording changes: the first item still sets BumpStop and the second clears it, so the
  // new items must keep that order.
  rgBumpStop->Items().Clear();
  rgBumpStop->Items().Add("Увеличение");
  rgBumpStop->Items().Add("Уменьшение");
  rgBumpStop->SetHint("Блокируется увеличение или уменьшение координаты/длины");
  rgBumpStop->ShowHint = true;
}

// ---------------------------------------------------------------- expression, external

TBFrcExprForm::TBFrcExprForm(ui::TComponent* Owner)
    : TBFrcParamForm(Owner, "BFrcExprForm",
                     {{"edF", "F= ", F<model::TBFrcExpression>(&model::TBFrcExpression::Expression), true,
                       base::etBFrcExpression}},
                     false) {
  auto* gb = Make<ui::TGroupBox>(this, PanelData, "gbDescription");
  gb->SetCaption("Описание силы/момента");
  // The box spans 8 to 360, which lines its right edge up with the edit above: 160 + 200.
  gb->SetBounds(8, Bottom() + 4, 352, 80);
  gb->SetAnchors({ui::akLeft, ui::akTop, ui::akRight});
  MakeLabel(this, gb, "lbDescription", "Выражение на языке Pascal F=F(x,v,t)", 8, 18, 330);
  MakeLabel(this, gb, "lbExample", "Пример: \r\n -cstiff*(x-x0)-cdiss*v+ampl*sin(om*t)", 8, 38, 330);
}

TbFrcExtForm::TbFrcExtForm(ui::TComponent* Owner) : TDataForm(Owner) {
  SetName("bFrcExtForm");
  // Laid out for its field, which keeps its distance to the right edge.
  SetClientSize(EditLeft + EditWidth + 8, ClientHeight());
  WireLabel(MakeLabel(this, PanelData, "LabeledIdentifier", "Имя функции F(x,v,t):", 8, 8, LabelWidth));
  edIdentifier = Make<ui::TEdit>(this, PanelData, "edIdentifier");
  edIdentifier->SetBounds(EditLeft, 4, EditWidth, 22);
  edIdentifier->SetAnchors({ui::akLeft, ui::akTop, ui::akRight});
  edIdentifier->SetHint("Имя внешней функции, например, bforce1");
  edIdentifier->ShowHint = true;
  WireFunctionNameEdit(edIdentifier);
}

void TbFrcExtForm::SetCurrentData(model::TBasicElement* Value) {
  TDataForm::SetCurrentData(Value);
  if (auto* law = dynamic_cast<model::TBFrcExternal*>(fData)) edIdentifier->SetText(law->FunctionName);
}

// Compares with the name held by the law instead of OldTextData. The base handler runs first so
// that the check result belongs to this edit; a rejected name is not stored.
void TbFrcExtForm::edFunctionNameExit(TObject* Sender) {
  TDataForm::edFunctionNameExit(Sender);
  auto* law = dynamic_cast<model::TBFrcExternal*>(fData);
  if (!law || expr::IdentifierCheckResult.Code != 0 || edIdentifier->Text() == law->FunctionName) return;
  law->FunctionName = edIdentifier->Text();
  SetDataModification(true);
}

// ---------------------------------------------------------------- library

TBFrcLibraryForm::TBFrcLibraryForm(ui::TComponent* Owner) : TDataForm(Owner) {
  SetName("BFrcLibraryForm");
  PanelParameters = Make<ui::TPanel>(this, PanelData, "PanelParameters");
  // The panel's own caption serves as the message when the grid and the combo panel are hidden.
  PanelParameters->SetCaption("No libraries found");
  PanelParameters->SetAlign(ui::alClient);
  PanelCombo = Make<ui::TPanel>(this, PanelParameters, "PanelCombo");
  PanelCombo->SetCaption("");
  PanelCombo->SetAlign(ui::alTop);
  PanelCombo->SetHeight(28);
  cbForceType = Make<ui::TComboBox>(this, PanelCombo, "cbForceType");
  cbForceType->SetStyle(ui::csDropDownList);
  cbForceType->SetBounds(4, 2, 300, 24);
  // The combo is filled once, at construction, in the order of ExternalLibraryList. Its item index
  // is used as an index into that list, so the items must not be sorted or filtered.
  for (int i = 0; i < model::ExternalLibraryList.Count(); ++i)
    cbForceType->Items().Add(model::ExternalLibraryListItem(i)->ModelName());
  if (cbForceType->Items().Count() > 0) cbForceType->SetItemIndex(0);
  // Connected after the first item has been selected, so that the initial choice does not reach
  // the handler.
  cbForceType->OnChange = [this](TObject* s) { Guarded([&] { cbForceTypeChange(s); }); };
  sgParameters = Make<ui::TStringGrid>(this, PanelParameters, "sgParameters");
  sgParameters->SetAlign(ui::alClient);
  sgParameters->SetColCount(2);
  // Row 0 holds the headings; parameter r lives in row r + 1, its name in column 0 and its value
  // in column 1.
  sgParameters->SetRowCount(2);
  sgParameters->SetCells(0, 0, base::LocalisedStrings(664));
  sgParameters->SetCells(1, 0, base::LocalisedStrings(335));
  ModifiedCell.NumericCols = {1};
  ModifiedCell.ExprTypes = {base::etExprNoType, base::etAdvancedConst};
  StringGridExpressionType = base::etAdvancedConst;
  WireConstStringGrid(sgParameters);
}

// Selects the law's library in the combo and fills the grid, all with NewDataInit raised so that
// nothing is marked as modified. When the law has no library interface, or it is not in the list,
// the combo keeps its index and the law is given the library selected there.
void TBFrcLibraryForm::SetCurrentData(model::TBasicElement* Value) {
  const bool was = NewDataInit;
  NewDataInit = true;
  TDataForm::SetCurrentData(Value);
  auto* law = dynamic_cast<model::TBFrcLibrary*>(fData);
  const bool any = model::ExternalLibraryList.Count() > 0;
  sgParameters->SetVisible(any);
  PanelCombo->SetVisible(any);
  if (any && law) {
    PanelParameters->SetCaption(base::LocalisedStrings(1793));
    if (model::TZQExternalInterface* lib = law->BFrcInterface())
      for (int i = 0; i < model::ExternalLibraryList.Count(); ++i)
        if (model::ExternalLibraryListItem(i) == lib) cbForceType->SetItemIndex(i);
    // Called directly because the grid has to be refilled for the new law even if the combo index
    // stays the same.
    cbForceTypeChange(cbForceType);
  } else {
    PanelParameters->SetCaption("No libraries found");
  }
  NewDataInit = was;
}

void TBFrcLibraryForm::cbForceTypeChange(TObject*) {
  const int i = cbForceType->ItemIndex();
  if (i < 0 || i >= model::ExternalLibraryList.Count()) return;
  // The combo shows ModelName(), but the library is handed on by its Caption(); the two must not
  // be interchanged.
  SetForceType(model::ExternalLibraryListItem(i)->Caption());
  if (!NewDataInit) SetDataModification(true);
}

// Assigns the library to the law and rebuilds the grid from it. The parameter count and the
// interface are read only after the assignment, so that they belong to the new library.
void TBFrcLibraryForm::SetForceType(const std::string& Library) {
  auto* law = dynamic_cast<model::TBFrcLibrary*>(fData);
  if (Library.empty() || !law) return;
  law->SetBfrcLibraryType(Library);
  const int n = law->ParameterValues.Count();
  model::TZQExternalInterface* lib = law->BFrcInterface();
  // With nothing to show, the grid is hidden and cut back to the headings and one blank row, so no
  // values of the former library remain.
  if (n == 0 || !lib) {
    sgParameters->SetVisible(false);
    sgParameters->SetRowCount(2);
    sgParameters->SetCells(0, 1, "");
    sgParameters->SetCells(1, 1, "");
    return;
  }
  sgParameters->SetVisible(true);
  sgParameters->SetRowCount(n + 1);
  int widest = 0;
  for (int r = 0; r < n; ++r) {
    // The number of rows follows the law's values. If the library names fewer parameters than
    // that, the remaining names are left blank.
    sgParameters->SetCells(0, r + 1, r < lib->Parameters().Count() ? lib->Parameters()[r] : "");
    sgParameters->SetCells(1, r + 1, law->ParameterValues[r]);
  }
  // Starts at row 0 so that the heading counts too: three parameters measure rows 0 to 3. Widths
  // are taken from the drawn text, with 10 added as a margin.
  for (int r = 0; r <= n; ++r) widest = std::max(widest, sgParameters->Canvas().TextWidth(sgParameters->Cells(0, r)));
  sgParameters->SetColWidths(0, widest + 10);
}

// Copies the value column back into the law after the base class has done its part. The loop is
// bounded by both the values and the rows, so the blank row of a library without parameters is
// never read.
void TBFrcLibraryForm::ApplyConstStringGridData() {
  TDataForm::ApplyConstStringGridData();
  auto* law = dynamic_cast<model::TBFrcLibrary*>(fData);
  if (!law) return;
  bool changed = false;
  for (int r = 0; r < law->ParameterValues.Count() && r + 1 < sgParameters->RowCount(); ++r) {
    const std::string v = Trim(sgParameters->Cells(1, r + 1));
    // Both sides are trimmed, so a difference in outer blanks alone is no change: " 5 " against
    // "5" leaves the law's text as it was.
    if (v != Trim(law->ParameterValues[r])) {
      law->ParameterValues[r] = v;
      changed = true;
    }
  }
  // Marks the data once for the whole grid, however many values differ.
  if (changed) SetDataModification(true);
}

}  // namespace zq::forms
