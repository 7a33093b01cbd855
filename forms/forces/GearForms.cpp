// The gear pair, chain gear and rack forms: two axis rows chosen from the
// coordinate axes or typed, and a column of mesh texts written back as a
// whole on every accepted exit.

#include <algorithm>

#include "base/LocalisedStrings.h"
#include "expr/IdentifierNames.h"
#include "forms/TwoPointForm.h"
#include "forms/forces/SFrcForm.h"
#include "forms/forces/KindFormControls.h"
#include "forms/forces/SFrcTypeForms.h"
#include "forms/joints/FormControls.h"
#include "model/bodies/Body.h"
#include "model/forces/SpecialForce.h"
#include "platform/rtl/Numbers.h"

namespace zq::forms {

using numerics::TVector3;

// Results of is_0xyz from 1 up serve directly as a list index, so its numbering must agree with
// the item order in MakeAxisCombo: X is 1, Y is 2, Z is 3. Smaller results become entry 0, the
// user's own direction.
int AxisEntry(const TVector3& v) {
  const int k = v.is_0xyz();
  return k >= 1 ? k : 0;
}

// ---------------------------------------------------------------- gear pair

TGearForm::TGearForm(ui::TComponent* Owner) : TGearForm(Owner, "GearForm", false) {
  // The order of these calls matters: SetCurrentData and edConstExprExit pair the n-th edit with
  // the n-th pointer from Fields(), so a new row has to take the same place in both lists.
  AddValueEdit("edI", "Передат. число:", "Передаточное число зацепления\r\nОтношение радиуса первого колеса ко второму", 4);
  AddValueEdit("edClearence", "Зазор:", "Зазор (люфт) зацепления", 30);
  AddValueEdit("edCStiff", "Коэф. жесткости (c):", "Коэффициент жесткости зацепления", 56);
  AddValueEdit("edCDiss", "Коэф. диссипации (d):", "Коэффициент диссипации зацепления", 82);
  AddValueEdit("edGearAngle", "Угол зацепления:", "Угол зацепления (градусы)\r\n(для плоского зацепления)", 134);
  AddValueEdit("edFrictionAngle", "Угол трения:", "Угол трения в зацеплении (градусы)\r\n(для плоского зацепления)", 160);
  // The box stands at 108, in the gap the value rows leave between 82 and 134.
  chkExtGearing = controls::MakeCaptioned<ui::TCheckBox>(this, Panel1, "chkExtGearing", "Внешнее зацепление", "", 8,
                                                         108, 200, 20);
  chkExtGearing->OnClick = [this](TObject* s) { Guarded([&] { chkExtGearingClick(s); }); };
  for (ui::TComboBox* c : {cbVector1, cbVector2}) {
    c->SetHint(base::LocalisedStrings(696));
    c->ShowHint = true;
  }
}

// Builds what the gear and rack forms share: the group with two axis rows and an empty value
// panel. The calling constructor then adds its own value rows, so ValueEdits is still empty when
// this one ends.
TGearForm::TGearForm(ui::TComponent* Owner, const char* FormName, bool Rack) : TDataForm(Owner), fRack(Rack) {
  SetName(FormName);
  SetBounds(0, 0, 360, 320);
  GroupBox2 = controls::Make<ui::TGroupBox>(this, PanelData, "GroupBox2");
  GroupBox2->SetCaption(Rack ? "Оси" : "Оси вращения");
  GroupBox2->SetAlign(ui::alTop);
  GroupBox2->SetHeight(Rack ? 132 : 110);
  // The rack needs room for a caption above each list. Half the shift goes to the second row: its
  // list stands at 16 + 44 = 60 for gears and at 16 + 54 = 70 for the rack.
  const int shift = Rack ? 20 : 0;
  lbBody1 = controls::MakeLabel(this, GroupBox2, "lbBody1", "Тело1:", 8, 18, 120);
  lbBody2 = controls::MakeLabel(this, GroupBox2, "lbBody2", "Тело2:", 8, 62 + shift / 2, 120);
  // Pointers to the member fields let one loop create the controls and still fill the named
  // members.
  ui::TComboBox** lists[2] = {&cbVector1, &cbVector2};
  base::TZqEdit** edits[6] = {&edEX1, &edEY1, &edEZ1, &edEX2, &edEY2, &edEZ2};
  const char* names[6] = {"edEX1", "edEY1", "edEZ1", "edEX2", "edEY2", "edEZ2"};
  for (int v = 0; v < 2; ++v) {
    const int top = 16 + v * (44 + shift / 2);
    auto* c = kind::MakeAxisCombo(this, GroupBox2, v == 0 ? "cbVector1" : "cbVector2", v + 1);
    c->SetBounds(140, top, 200, 21);
    // Both lists share this handler, which tells them apart by the Tag of 1 or 2 given above.
    c->OnChange = [this](TObject* s) { Guarded([&] { cbVector1Change(s); }); };
    *lists[v] = c;
    for (int i = 0; i < 3; ++i) {
      auto* e = controls::Make<base::TZqEdit>(this, GroupBox2, names[v * 3 + i]);
      // Tags run from 1 to 6, three for each axis. edEY2 has v = 1 and i = 1, so its tag is 5, and
      // edNumericExprExit turns that back into axis (5 - 1) / 3 + 1 = 2, component (5 - 1) % 3 + 1
      // = 2.
      e->Tag = v * 3 + i + 1;
      e->SetBounds(8 + 112 * i, top + 22, 108, 21);
      WireExprEdit(e, base::etNumeric);
      *edits[v * 3 + i] = e;
    }
  }
  Panel1 = controls::Make<ui::TPanel>(this, PanelData, "Panel1");
  Panel1->SetCaption("");
  Panel1->SetBevelOuter(ui::bvNone);
  Panel1->SetAlign(ui::alClient);
  Panel1->OnResize = [this](TObject* s) { Panel1Resize(s); };
  // Stays null in the rack form, which creates no such box; SetCurrentData and chkExtGearingClick
  // test for that.
  chkExtGearing = nullptr;
}

// Appends the label and the edit to two parallel lists. The edit's place in ValueEdits decides
// which text of Fields() it shows and writes. Its tag of 0 keeps it outside the 1 to 6 range that
// edNumericExprExit accepts.
base::TZqEdit* TGearForm::AddValueEdit(const char* Name, const char* Caption, const char* Hint, int Top) {
  ui::TLabel* label = nullptr;
  base::TZqEdit* e = kind::MakeLabeledEdit(this, Panel1, {Name, Caption, Hint, 0, Top}, 150, 2161, &label);
  ValueLabels.push_back(label);
  ValueEdits.push_back(e);
  return e;
}

// Finds a value edit by component name, null if none was added under it. The derived constructors
// use the result directly, so the names they pass must match those given to AddValueEdit.
base::TZqEdit* TGearForm::Edit(const std::string& Name) const {
  for (base::TZqEdit* e : ValueEdits)
    if (e->Name() == Name) return e;
  return nullptr;
}

// Labels are named by MakeLabeledEdit: the edit "edCDiss" has the label "LabeledCDiss".
ui::TLabel* TGearForm::Label(const std::string& Name) const {
  for (ui::TLabel* l : ValueLabels)
    if (l->Name() == Name) return l;
  return nullptr;
}

// Index is 1 or 2. Gives null for another index or when the data is not a gearing; the rack form
// has its own version for its own data class.
TVector3* TGearForm::Vectors(int Index) {
  auto* g = dynamic_cast<model::TGearingFRC*>(fData);
  return g && Index >= 1 && Index <= 2 ? &g->Vectors[Index] : nullptr;
}

// Returns pointers into the element itself, so writing through them changes the model. The order
// repeats the AddValueEdit calls of the constructor. Other data gives an empty list, and the loops
// over it then do nothing.
std::vector<std::string*> TGearForm::Fields() {
  auto* g = dynamic_cast<model::TGearingFRC*>(fData);
  if (!g) return {};
  return {&g->GearRatio, &g->Clearance, &g->cStiffness, &g->cDamping, &g->GearAngle, &g->FrictionAngle};
}

// Writes the six components with 12 digits. The flat index runs axis by axis: v = 2, i = 3 gives 3
// + 3 - 1 = 5, which is edEZ2. An axis without a vector leaves its edits as they were.
void TGearForm::ShowVectors() {
  base::TZqEdit* edits[6] = {edEX1, edEY1, edEZ1, edEX2, edEY2, edEZ2};
  for (int v = 1; v <= 2; ++v)
    if (TVector3* vec = Vectors(v))
      for (int i = 1; i <= 3; ++i) edits[(v - 1) * 3 + i - 1]->SetText(FloatToStrGeneral((*vec)[i], 12));
}

// The base call comes first because the rest works from fData and leaves early when there is none.
void TGearForm::SetCurrentData(model::TBasicElement* Value) {
  TDataForm::SetCurrentData(Value);
  if (!fData) return;
  // Picks made through the owning point form are passed on to this form, where Mode names the axis
  // to set.
  if (auto* owner = dynamic_cast<TbiBdbiPtForm*>(OwnerForm))
    owner->onSelectPointEx = [this](TObject* Picked, int Mode) { SelectPointEx(Picked, Mode); };
  ShowVectors();
  const std::vector<std::string*> fields = Fields();
  for (size_t i = 0; i < fields.size() && i < ValueEdits.size(); ++i) {
    ValueEdits[i]->SetText(*fields[i]);
    SetCExprHint(ValueEdits[i]);
  }
  if (auto* g = dynamic_cast<model::TGearingFRC*>(fData); g && chkExtGearing) {
    const bool was = NewDataInit;
    // Setting the box can fire its click handler, which returns while NewDataInit is true. The
    // former value is put back rather than false, so a caller that had already raised the flag
    // keeps it raised.
    NewDataInit = true;
    chkExtGearing->SetChecked(g->ExternalGearing);
    NewDataInit = was;
  }
  // The rack keeps the last choice of its lists.
  if (!fRack) {
    // Shows a coordinate axis by its entry and another direction as entry 0.
    cbVector1->SetItemIndex(AxisEntry(*Vectors(1)));
    cbVector2->SetItemIndex(AxisEntry(*Vectors(2)));
  }
}

void TGearForm::edConstExprExit(TObject* Sender) {
  TDataForm::edConstExprExit(Sender);
  auto* edit = dynamic_cast<base::TZqEdit*>(Sender);
  // The check result is shared program-wide state, so it is read right after the base handler. A
  // nonzero code or an unchanged text ends here, with nothing stored and no modification reported.
  if (!edit || !fData || expr::IdentifierCheckResult.Code != 0 || edit->Text() == OldTextData) return;
  const std::vector<std::string*> fields = Fields();
  // Stores the whole column, not just the edit being left. This must come before RefreshNumeric,
  // which would otherwise work from the old texts.
  for (size_t i = 0; i < fields.size() && i < ValueEdits.size(); ++i) *fields[i] = ValueEdits[i]->Text();
  if (auto* g = dynamic_cast<model::TGearingFRC*>(fData)) g->RefreshNumeric();
  SetModifiedControl(edit);
  SetDataModification(true);
}

void TGearForm::edNumericExprExit(TObject* Sender) {
  TDataForm::edNumericExprExit(Sender);
  auto* edit = dynamic_cast<base::TZqEdit*>(Sender);
  if (!edit || expr::IdentifierCheckResult.Code != 0) return;
  if (!fData || edit->Text() == OldTextData || edit->Tag < 1 || edit->Tag > 6) return;
  TVector3* v = Vectors(int(edit->Tag - 1) / 3 + 1);
  // SetAxisComponent refuses text that is not a number and a value equal to the stored one, so
  // neither marks the data as modified.
  if (!v || !kind::SetAxisComponent(*v, int(edit->Tag - 1) % 3 + 1, edit->Text())) return;
  SetModifiedControl(edit);
  SetDataModification(true);
}

void TGearForm::cbVector1Change(TObject* Sender) {
  auto* c = dynamic_cast<ui::TComboBox*>(Sender);
  if (!c || NewDataInit || !fData) return;
  TVector3* v = Vectors(int(c->Tag));
  const int entry = c->ItemIndex();
  // Entry 0 has no direction of its own: AxisOfEntry returns false and the vector stays as it is.
  if (!v || !kind::AxisOfEntry(entry, *v)) return;
  ReplaceCurrentData(fData);
  // The entry was read before ReplaceCurrentData and is set again after it, so the user's choice
  // stands whatever that call did to the list.
  c->SetItemIndex(entry);
  SetModifiedControl(c);
  SetDataModification(true);
}

void TGearForm::chkExtGearingClick(TObject*) {
  auto* g = dynamic_cast<model::TGearingFRC*>(fData);
  // Besides loading, this skips a click that leaves the box equal to the stored flag.
  if (!g || NewDataInit || !chkExtGearing || chkExtGearing->Checked() == g->ExternalGearing) return;
  g->ExternalGearing = chkExtGearing->Checked();
  SetModifiedControl(chkExtGearing);
  SetDataModification(true);
}

void TGearForm::SelectPointEx(TObject* Picked, int Mode) {
  if (Mode != 1 && Mode != 2) return;
  // Mode doubles as the axis index. A picked object that is neither a vector nor a frame leaves
  // the axis unchanged.
  if (TVector3* v = Vectors(Mode)) kind::AxisFromPick(Picked, *v);
}

void TGearForm::Panel1Resize(TObject*) {
  // Takes off 8 pixels for each side. The rows are laid out in the reduced width and then moved
  // right by 8, which leaves equal margins.
  const int cw = GroupBox2->ClientWidth() - 16;
  if (cw <= 0) return;
  AlignHorz3(cw, edEX1, edEY1, edEZ1);
  AlignHorz3(cw, edEX2, edEY2, edEZ2);
  for (base::TZqEdit* e : {edEX1, edEY1, edEZ1, edEX2, edEY2, edEZ2}) e->SetLeft(e->Left() + 8);
  // The axis lists run from their left edge to the group's right one.
  AlignVert(GroupBox2->ClientWidth(), 1, cbVector1, cbVector2);
  const int w = Panel1->ClientWidth();
  // Value edits reach 8 pixels short of the panel's edge but never go below 40. With a client
  // width of 352 and a left edge of 150 the width is 194; at 180 it would be 22, so 40 is used.
  for (base::TZqEdit* e : ValueEdits) e->SetWidth(std::max(40, w - e->Left() - 8));
}

// ---------------------------------------------------------------- chain gear

TChainGearForm::TChainGearForm(ui::TComponent* Owner) : TGearForm(Owner) {
  SetName("ChainGearForm");
  // The first two rows are reused for the sprocket radii. The edits keep their component names and
  // list places, so their texts still go to the first two entries of Fields().
  Label("LabeledI")->SetCaption("R1");
  Label("LabeledClearence")->SetCaption("R2");
  Label("LabeledCDiss")->SetCaption("Коэф. диссипации:");
  Label("LabeledCStiff")->SetCaption("Коэф. жесткости:");
  Edit("edI")->SetHint("Радиус первой звездочки");
  Edit("edClearence")->SetHint("Радиус второй звездочки");
  Edit("edCDiss")->SetHint("Коэффициент диссипации цепи");
  Edit("edCStiff")->SetHint("Коэффициент жесткости цепи");
  chkExtGearing->SetCaption("Односторонняя передача");
  chkExtGearing->SetVisible(false);
  // The rows are hidden, not removed: their edits stay in ValueEdits, and the pairing by index
  // with Fields() still holds.
  for (const char* name : {"GearAngle", "FrictionAngle"}) {
    Label(std::string("Labeled") + name)->SetVisible(false);
    Edit(std::string("ed") + name)->SetVisible(false);
  }
  // Takes the exact place of the gearing box hidden above.
  chkVisible = controls::MakeCaptioned<ui::TCheckBox>(this, Panel1, "chkVisible", "Визуализация",
                                                      "Автоматическая визуализация передачи", 8, 108, 200, 20);
  chkVisible->OnClick = [this](TObject* s) { Guarded([&] { chkVisibleClick(s); }); };
}

void TChainGearForm::SetCurrentData(model::TBasicElement* Value) {
  TGearForm::SetCurrentData(Value);
  // Kept for chkVisibleClick, and set again with each new data; it is null when the data is not a
  // chain gear.
  ChainGear = dynamic_cast<model::TChainGearFrc*>(fData);
  if (!ChainGear) return;
  const bool was = NewDataInit;
  NewDataInit = true;
  chkVisible->SetChecked(ChainGear->Visible);
  NewDataInit = was;
}

void TChainGearForm::chkVisibleClick(TObject*) {
  if (!ChainGear || NewDataInit || chkVisible->Checked() == ChainGear->Visible) return;
  ChainGear->Visible = chkVisible->Checked();
  SetModifiedControl(chkVisible);
  SetDataModification(true);
}

// ---------------------------------------------------------------- rack and pinion

TsfrcRackForm::TsfrcRackForm(ui::TComponent* Owner) : TGearForm(Owner, "sfrcRackForm", true) {
  Label1 = controls::MakeLabel(this, GroupBox2, "Label1", "Ось вращения: шестеренка", 140, 0, 200);
  Label2 = controls::MakeLabel(this, GroupBox2, "Label2", "Ось сдвига: рейка", 140, 58, 200);
  // The axis captions stand over their lists, moved left as far as a narrow
  // group needs to show them whole.
  GroupBox2->OnResize = [this, before = GroupBox2->OnResize](TObject* Sender) {
    // The handler found at this point was captured, and runs before the captions are placed
    // because they follow the left edge of the list.
    if (before) before(Sender);
    for (ui::TLabel* l : {Label1, Label2})
      l->SetLeft(std::max(8, std::min(cbVector1->Left(), GroupBox2->ClientWidth() - l->Width() - 3)));
  };
  // Eight rows in the order of the rack's own Fields(). Clearance and stiffness share the top 30,
  // as the clearance row is hidden below.
  AddValueEdit("edPinionRadius", "Радиус шестеренки:", "Радиус шестеренки", 4);
  AddValueEdit("edClearance", "Зазор:", "Зазор (люфт) зацепления", 30);
  AddValueEdit("edCStiff", "Коэф. жесткости:", "Коэффициент жесткости зацепления", 30);
  AddValueEdit("edCDiss", "Коэф. диссипации:", "Коэффициент диссипации зацепления", 56);
  AddValueEdit("edGearAngle", "Угол зацепления:", "Угол зацепления (градусы)", 82);
  AddValueEdit("edFrictionAngle", "Угол трения:", "Угол трения в зацеплении (градусы)", 108);
  AddValueEdit("edSectorAlpha1", "Начальный угол:", "Начальный угол сектора", 134);
  AddValueEdit("edSectorAlpha2", "Конечный угол:", "Конечный угол сектора", 160);
  // The hidden edits still load their texts, and an accepted exit from a visible edit writes them
  // back with the rest. That keeps the pairing by index intact.
  for (const char* name : {"Clearance", "GearAngle", "FrictionAngle", "SectorAlpha1", "SectorAlpha2"}) {
    Label(std::string("Labeled") + name)->SetVisible(false);
    Edit(std::string("ed") + name)->SetVisible(false);
  }
}

// Same rules as the gear version, for a rack and pinion force: index 1 or 2, null otherwise.
TVector3* TsfrcRackForm::Vectors(int Index) {
  auto* r = dynamic_cast<model::TRackPinionForce*>(fData);
  return r && Index >= 1 && Index <= 2 ? &r->Vectors[Index] : nullptr;
}

// Eight pointers in the order of the constructor's rows; an insertion in one place needs the same
// insertion in the other.
std::vector<std::string*> TsfrcRackForm::Fields() {
  auto* r = dynamic_cast<model::TRackPinionForce*>(fData);
  if (!r) return {};
  return {&r->PinionRadius, &r->Clearance, &r->cStiffness,   &r->cDamping,
          &r->GearAngle,    &r->FrictionAngle, &r->SectorAngle1, &r->SectorAngle2};
}

}  // namespace zq::forms
