// The force-list law form: the members of the list as tabs, the law of the
// member shown edited in a nested chooser.

#include "forms/EditorHost.h"
#include "forms/forces/ScalarForceForm.h"
#include "forms/joints/FormControls.h"
#include "model/forces/ScalarForce.h"

namespace zq::forms {

using controls::Make;
using controls::MakeLabel;

// The nested chooser edits the law of one member at a time; its panel fills PanelForFrc, while the
// members themselves are the tabs of the base form.
TBFrcListForm::TBFrcListForm(ui::TComponent* Owner) : TDataListForm(Owner) {
  SetName("BFrcListForm");
  StdName = "sbFrc";
  DataClass = model::TBFrcSingle::StaticClass();
  Panel1 = Make<ui::TPanel>(this, PanelForData, "Panel1");
  Panel1->SetCaption("");
  Panel1->SetBevelOuter(ui::bvNone);
  Panel1->SetAlign(ui::alTop);
  Panel1->SetHeight(28);
  Label1 = MakeLabel(this, Panel1, "Label1", "Тип:", 8, 6, 40);
  cbFrcType = Make<TLawTypeCombo>(this, Panel1, "cbFrcType");
  cbFrcType->SetStyle(ui::csDropDownList);
  cbFrcType->SetBounds(50, 2, 240, 24);
  WireComboBox(cbFrcType);
  Panel1->SetVisible(false);
  PanelForFrc = Make<ui::TPanel>(this, PanelForData, "PanelForFrc");
  PanelForFrc->SetCaption("");
  PanelForFrc->SetBevelOuter(ui::bvNone);
  PanelForFrc->SetAlign(ui::alClient);

  ScalarForceForm = new TScalarForceForm(this);
  ScalarForceForm->PanelData->SetParent(PanelForFrc);
  ScalarForceForm->PanelData->SetAlign(ui::alClient);
  // A change of a member's law refreshes the member nodes and their icons.
  ScalarForceForm->ONTypeChanged = [this](TObject*) { SetNodeChildren(); };
  ScalarForceForm->OwnerForm = this;
  ScalarForceForm->TorqueType = LawFormIsTorque(this);
  // A member cannot be given the force-list kind in this chooser, so lists are not nested inside
  // lists from here.
  ScalarForceForm->ExcludeType(model::sftForceList);
}

TBFrcListForm::~TBFrcListForm() {
  // Raised before the combo's selection is cleared, so that code testing fDestroying already sees
  // the teardown.
  fDestroying = true;
  cbFrcType->SetItemIndex(-1);
}

void TBFrcListForm::SetCurrentData(model::TBasicElement* Value) {
  TDataListForm::SetCurrentData(Value);
  auto* member = dynamic_cast<model::TBFrcSingle*>(Value);
  // The data owner and wizard form are passed on before the law, and also when there is no member.
  ScalarForceForm->SetDataOwner(DataOwner());
  ScalarForceForm->SetWizardForm(WizardForm());
  if (!member) {
    ScalarForceForm->SetCurrentData(nullptr);
    return;
  }
  ScalarForceForm->SetCurrentData(member->SingleForce);
  // The tab follows the member only when its index has a tab: with 3 tabs, indices 0 to 2 are
  // accepted and 3 leaves the selection alone.
  const int index = DataList() ? DataList()->IndexOf(member) : -1;
  if (index >= 0 && index < tcDataList->Tabs().Count()) tcDataList->SetTabIndex(index);
}

// Gives the image index for a member's tab, taken from the law combo by the member's force kind. A
// missing list, an index out of range or a member without a force gives 0.
int TBFrcListForm::GetChildType(int Index) {
  if (Index < 0 || Index >= ScalarForceForm->cbForceType->Items().Count() || !DataList() ||
      Index >= DataList()->Count())
    return 0;
  auto* member = dynamic_cast<model::TBFrcSingle*>(DataList()->Get(Index));
  if (!member || !member->SingleForce) return 0;
  const int type = int(member->SingleForce->ForceType());
  if (type >= ScalarForceForm->cbForceType->Items().Count()) return 0;
  return ScalarForceForm->cbForceType->ItemImageIndex(type);
}

void TBFrcListForm::tcDataListChange(TObject* Sender) {
  // The base handler goes first, so the repaint shows the state it leaves behind.
  TDataListForm::tcDataListChange(Sender);
  if (IEditorHost* view = aWindow()) view->RepaintView();
}

// Only adds exclusions: a kind absent from Types keeps its state, so repeated calls accumulate and
// the force-list kind excluded in the constructor stays excluded.
void TBFrcListForm::SetExcludedTypes(const model::TScalarForceTypeSet& Types) {
  for (int t = 0; t < model::ScalarForceTypeCount; ++t)
    if (Types.Contains(model::TScalarForceType(t))) ScalarForceForm->ExcludeType(model::TScalarForceType(t));
}

}  // namespace zq::forms
