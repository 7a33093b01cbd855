/*
 * Adds one check box to the common data form and ties it to the TestRigMode of the tire behind the
 * data set. SetData shows the tire's mode in the box, and a click writes it straight back.
 */
#include "modules/ancf/ui/TireTestRigParameterForm.h"

#include "modules/ancf/params/TireTestRig.h"
#include "modules/ancf/tire/ANCFTire.h"
#include "platform/ui/NewControl.h"

namespace zq::modules::ancf {

namespace {

// Null when there is no set or its Tire is not a TANCFTire; callers test for that.
TANCFTire* TireOf(TTireTestRigParameters* P) { return P ? dynamic_cast<TANCFTire*>(P->Tire) : nullptr; }

}  // namespace

TTireTestRigParameterForm::TTireTestRigParameterForm(ui::TComponent* Owner) : simshell::TCustomDataForm(Owner) {
  SetName("TireTestRigParameterForm");
  chkTestRigMode = ui::NewControl<ui::TCheckBox>(this, PanelForData, "chkTestRigMode");
  chkTestRigMode->SetCaption("Режим тестового стенда");
  chkTestRigMode->SetAlign(ui::alTop);
  chkTestRigMode->SetHeight(24);
  chkTestRigMode->OnClick = [this](TObject*) { chkTestRigModeClick(); };
}

void TTireTestRigParameterForm::SetData(model::TCustomDataSet* Value) {
  simshell::TCustomDataForm::SetData(Value);
  TireRigParameters = dynamic_cast<TTireTestRigParameters*>(Value);
  // Keeps chkTestRigModeClick from writing to the tire if setting the box from code fires OnClick.
  fSetting = true;
  TANCFTire* tire = TireOf(TireRigParameters);
  chkTestRigMode->SetChecked(tire && tire->TestRigMode);
  chkTestRigMode->SetEnabled(tire != nullptr);
  fSetting = false;
}

void TTireTestRigParameterForm::chkTestRigModeClick() {
  if (fSetting) return;
  if (TANCFTire* tire = TireOf(TireRigParameters)) tire->TestRigMode = chkTestRigMode->Checked();
}

}  // namespace zq::modules::ancf
