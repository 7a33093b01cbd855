// The form of a flexible ANCF body sub-model.

#include "forms/subsystems/ANCFSSForm.h"

#include "base/LocalisedStrings.h"
#include "expr/IdentifierNames.h"
#include "forms/EditorHost.h"
#include "forms/forces/SFrcTypeForms.h"
#include "forms/joints/FormControls.h"
#include "model/object/ZQMBSObject.h"
#include "modules/ancf/ANCFBody.h"

namespace zq::forms {

using controls::Make;
using controls::MakeLabel;
using modules::ancf::TANCFBody;
using modules::ancf::TANCFSRParam;
using modules::ancf::TANCFTireParam;

namespace {

// The six kind names, in the order of the kinds.
constexpr int KindTexts[6] = {4029, 4030, 4031, 4032, 4033, 4034};
// txtCurveOfPoints is filled in with the number of profile points; the other three texts are used
// as they stand.
constexpr int txtNone = 110, txtCurveOfPoints = 667, txtUndefined = 722, txtProfileCaption = 2433;

// Panels aligned to the top are stacked by their Top value, so the large 10000 puts each new panel
// below those made before it. The order of the calls is therefore the order on the page.
ui::TPanel* TopPanel(TDataForm* Form, ui::TWinControl* Parent, const std::string& Name, int Height) {
  auto* p = Make<ui::TPanel>(Form, Parent, Name);
  p->SetCaption("");
  p->SetBevelOuter(ui::bvNone);
  p->SetAlign(ui::alTop);
  p->SetTop(10000);
  p->SetHeight(Height);
  return p;
}

}  // namespace

TANCFSSForm::TANCFSSForm(ui::TComponent* Owner) : TSingleSSForm(Owner) {
  SetName("ANCFSSForm");
  PanelIdent->SetVisible(false);
  PanelQorn->SetVisible(false);
  Panel1->SetVisible(false);

  PanelBodyType = TopPanel(this, tsGeneral, "PanelBodyType", 30);
  MakeLabel(this, PanelBodyType, "lbBodyType", "Тип", 6, 8, 40);
  cbBodyType = Make<ui::TComboBox>(this, PanelBodyType, "cbBodyType");
  cbBodyType->SetStyle(ui::csDropDownList);
  cbBodyType->SetBounds(50, 4, 220, 21);
  cbBodyType->SetHint("Тип тела");
  cbBodyType->ShowHint = true;
  // The position in the list is the numeric value of the body kind. SetCurrentData and
  // cbBodyTypeChange convert between the two by a plain cast, so KindTexts has to keep the order
  // of the enumeration.
  for (int text : KindTexts) cbBodyType->Items().Add(base::LocalisedStrings(text));
  cbBodyType->OnChange = [this](TObject* s) { Guarded([&] { cbBodyTypeChange(s); }); };

  PanelForProfile = TopPanel(this, tsGeneral, "PanelForProfile", 30);
  MakeLabel(this, PanelForProfile, "lbProfile", "Профиль", 6, 8, 60);
  ceProfile = Make<ui::TComboEdit>(this, PanelForProfile, "ceProfile");
  ceProfile->SetReadOnly(true);
  ceProfile->SetBounds(70, 4, 200, 21);
  ceProfile->SetHint("Профиль оболочки вращения");
  ceProfile->ShowHint = true;
  ceProfile->OnButtonClick = [this](TObject* s) { Guarded([&] { ceProfileButtonClick(s); }); };

  PanelGOTireRim = TopPanel(this, tsGeneral, "PanelGOTireRim", 50);
  auto* group = Make<ui::TGroupBox>(this, PanelGOTireRim, "gbGOTireRim");
  group->SetCaption("ГО колесного диска");
  group->SetAlign(ui::alClient);
  comboGO = Make<ui::TComboBox>(this, group, "comboGO");
  comboGO->SetStyle(ui::csDropDownList);
  comboGO->SetBounds(8, 18, 240, 21);
  comboGO->SetHint("Выберите созданный графический объект");
  comboGO->ShowHint = true;
  comboGO->OnChange = [this](TObject* s) { Guarded([&] { comboGOClick(s); }); };

  // Only the PanelData of the parameter form is shown, moved into tsGeneral. It fills the space
  // that the top-aligned panels leave free.
  ParamListForm = new TParamListForm(this);
  ParamListForm->OwnerForm = this;
  ParamListForm->PanelData->SetParent(tsGeneral);
  ParamListForm->PanelData->SetAlign(ui::alClient);
  ParamListForm->onModified = [this](TObject*) {
    if (ANCFBody) ANCFBody->Refresh(true);
  };
  // Both panels stay hidden until SetCurrentData finds a parameter object of the matching type.
  PanelForProfile->SetVisible(false);
  PanelGOTireRim->SetVisible(false);
  FillGraphicObjects();
}

// Rebuilds the list from the owner's GOList. The txtNone entry comes first, which puts entries one
// above GOIndex: -1 is entry 0 and 2 is entry 3. Without an owner that entry is the only one.
void TANCFSSForm::FillGraphicObjects() {
  comboGO->Items().Clear();
  comboGO->Items().Add(base::LocalisedStrings(txtNone));
  if (model::TZQCustomObject* owner = DataOwner())
    for (int i = 0; i < owner->GOList.Count(); ++i)
      if (auto* go = dynamic_cast<model::TBasicElement*>(owner->GOList.GetItem(i))) comboGO->Items().Add(go->Name());
}

// Binds the form to an element and shows its state. If Value is not a TANCFBody, ANCFBody becomes
// null, which the handlers test before they touch the model.
void TANCFSSForm::SetCurrentData(model::TBasicElement* Value) {
  TSingleSSForm::SetCurrentData(Value);
  ANCFBody = dynamic_cast<TANCFBody*>(Value);
  if (!ANCFBody) return;
  // The change handlers return early while NewDataInit is set, so filling the controls is not
  // taken for a user's edit. The earlier value is put back at the end, because a caller may
  // already have set the flag.
  const bool was = NewDataInit;
  NewDataInit = true;
  cbBodyType->SetItemIndex(int(ANCFBody->ANCFBodyType()));
  ParamListForm->SetParamData(ANCFBody->ANCFBodyParam() ? ANCFBody->ANCFBodyParam()->ParameterList.get() : nullptr);
  // The two casts are tested independently: an object that passes both shows both panels, and one
  // that passes neither hides both.
  auto* shell = dynamic_cast<TANCFSRParam*>(ANCFBody->ANCFBodyParam());
  auto* tire = dynamic_cast<TANCFTireParam*>(ANCFBody->ANCFBodyParam());
  PanelForProfile->SetVisible(shell != nullptr);
  PanelGOTireRim->SetVisible(tire != nullptr);
  if (tire) {
    // The profile just above the rim.
    PanelForProfile->SetTop(PanelGOTireRim->Top() - 1);
    // Refilled at each binding, since the constructor's list may no longer match GOList; the range
    // check on the next line needs the current count.
    FillGraphicObjects();
    // With GOIndex 2, four entries select entry 3, while three entries fall back to entry 0. The
    // fallback changes the display only, not GOIndex.
    comboGO->SetItemIndex(tire->GOIndex + 1 < comboGO->Items().Count() ? tire->GOIndex + 1 : 0);
  }
  if (shell) {
    const int n = shell->Profile().Count();
    ceProfile->SetText(n > 0 ? expr::LocalisedText(txtCurveOfPoints, std::to_string(n))
                             : base::LocalisedStrings(txtUndefined));
  }
  NewDataInit = was;
}

// Applies a newly chosen kind to the body. The range test 0 to 5 covers the six entries and keeps
// the cast valid; choosing the current kind again changes nothing and marks nothing.
void TANCFSSForm::cbBodyTypeChange(TObject*) {
  const int i = cbBodyType->ItemIndex();
  if (NewDataInit || !ANCFBody || i < 0 || i > 5 || i == int(ANCFBody->ANCFBodyType())) return;
  TANCFBody* body = ANCFBody;
  body->SetANCFBodyType(modules::ancf::TANCFBodyType(i));
  ReplaceCurrentData(body);
  SetModifiedControl(cbBodyType);
  SetDataModification(true);
}

void TANCFSSForm::ceProfileButtonClick(TObject*) {
  auto* shell = ANCFBody ? dynamic_cast<TANCFSRParam*>(ANCFBody->ANCFBodyParam()) : nullptr;
  if (!shell || !KindCurveEditor()) return;
  // The editor works on a copy, so a dialog that returns false leaves the shell's profile
  // untouched.
  curves::TCustomContinuum edited;
  edited.Assign(shell->Profile());
  TKindCurveRequest request;
  request.Caption = Caption() + " - " + base::LocalisedStrings(txtProfileCaption);
  request.FunctionOnly = true;
  request.EqualScaling = true;
  if (!KindCurveEditor()(this, request, edited)) return;
  shell->Profile().Assign(edited);
  shell->Refresh();
  SetModifiedControl(ceProfile);
  SetDataModification(true);
  if (IEditorHost* editor = WizardForm()) editor->RefreshIdentifierList();
  ReplaceCurrentData(ANCFBody);
}

// Stores the chosen entry less one: entry 3 gives GOIndex 2, and entry 0 gives -1 for no object.
// An unchanged choice returns before the data is marked as modified.
void TANCFSSForm::comboGOClick(TObject*) {
  auto* tire = ANCFBody ? dynamic_cast<TANCFTireParam*>(ANCFBody->ANCFBodyParam()) : nullptr;
  const int i = comboGO->ItemIndex();
  if (NewDataInit || !tire || i < 0 || i == tire->GOIndex + 1) return;
  tire->GOIndex = i - 1;
  tire->Refresh();
  SetModifiedControl(comboGO);
  SetDataModification(true);
}

}  // namespace zq::forms
