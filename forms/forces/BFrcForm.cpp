#include "forms/forces/BFrcForm.h"

#include "base/LocalisedStrings.h"
#include "forms/joints/FormControls.h"
#include "model/forces/ForceElements.h"
#include "platform/rtl/Numbers.h"

namespace zq::forms {

TBFrcForm::TBFrcForm(ui::TComponent* Owner) : TbiBdbiPtForm(Owner, numerics::etBFrc) {
  SetName("BFrcForm");
  CanRefBody = false;
  StdName = "bFrc";
  DataClass = model::TBFrc::StaticClass();
  Panel1 = controls::Make<ui::TPanel>(this, PanelHeader, "Panel1");
  Panel1->SetCaption("");
  Panel1->SetBevelOuter(ui::bvNone);
  Panel1->SetAlign(ui::alBottom);
  Panel1->SetHeight(20);
  Panel1->SetVisible(false);
  lbL = controls::MakeLabel(this, Panel1, "lbL", "Длина", 6, 2, 60);
  lbLength = controls::MakeLabel(this, Panel1, "lbLength", base::LocalisedStrings(728), 70, 2, 200);
  lbLength->SetHint("Длина элемента при текущем положении тел");
  lbLength->ShowHint = true;
  cbElementGO->SetHint("Графический образ силового элемента\n(размер 1 м вдоль оси Z)");

  ScalarForceForm = new TScalarForceForm(this);
  ScalarForceForm->ONTypeChanged = [this](TObject*) { SetDataIconModified(true); };
  ScalarForceForm->PanelData->SetParent(PanelForData);
  ScalarForceForm->PanelData->SetAlign(ui::alClient);
  ScalarForceForm->OwnerForm = this;
  // The law is chosen in the embedded form, not in the type row.
  lbElementType->SetVisible(false);
  cbElementTypeEx->SetVisible(false);
}

TBFrcForm::~TBFrcForm() {
  MarkDestroying();
  fDestroying = true;
  if (ScalarForceForm) {
    ScalarForceForm->SetDestroying(true);
    delete ScalarForceForm;
    ScalarForceForm = nullptr;
  }
}

void TBFrcForm::SetCurrentData(model::TBasicElement* Value) {
  const bool same = Value && Value == fData;
  // The graphic-object row shows before the header is arranged.
  if (Value && !same) PanelForGO->SetVisible(true);
  TbiBdbiPtForm::SetCurrentData(Value);
  auto* element = dynamic_cast<model::TBFrc*>(fData);
  ScalarForceForm->SetWizardForm(WizardForm());
  if (element) {
    ScalarForceForm->SetDataOwner(DataOwner());
    ScalarForceForm->ReplaceCurrentData(element->BipolarForce);
    if (!same) {
      PanelForGO->SetTop(PanelForBodies->Top() + PanelForBodies->Height() + 1);
      PanelForGO->SetVisible(true);
    }
  } else {
    ScalarForceForm->ReplaceCurrentData(nullptr);
  }
  ShowLength();
}

void TBFrcForm::ShowLength() {
  auto* element = dynamic_cast<model::TBFrc*>(fData);
  Panel1->SetVisible(element != nullptr);
  lbL->SetVisible(element != nullptr);
  lbLength->SetVisible(element != nullptr);
  const double length = element ? element->NumericLength() : -1;
  lbLength->SetCaption(length >= 0 ? FloatToStrGeneral(length, 6) : base::LocalisedStrings(728));
}

void TBFrcForm::SetDataModification(bool Value) {
  TbiBdbiPtForm::SetDataModification(Value);
  ShowLength();
}

void TBFrcForm::SetElementTypeByIndex(int Type) { ScalarForceForm->SetElementTypeByIndex(Type); }

void TBFrcForm::DropType() {
  if (DataIndex() < 0) return;
  ScalarForceForm->DropType();
}

}  // namespace zq::forms
