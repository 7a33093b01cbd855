/*
 * Extends the general data form with a choice of formula set and a button that calculates the
 * ply's properties. SetData lets the base form take the data first and then shows the material's
 * formula set; a click on the group writes the new choice straight into the material, and
 * btnComputeClick reads that same object. All of them reach it through Material(), which gives
 * null when the data set is absent or of another class.
 */
#include "modules/ancf/ui/FibReinforcedMatForm.h"

#include "base/LocalisedStrings.h"
#include "modules/ancf/params/LaminaCalc.h"
#include "modules/ancf/params/LaminaText.h"
#include "modules/ancf/ui/InfoTableForm.h"
#include "platform/ui/NewControl.h"

namespace zq::modules::ancf {

TFibReinforcedMatForm::TFibReinforcedMatForm(ui::TComponent* Owner) : simshell::TCustomDataForm(Owner) {
  SetName("FibReinforcedMatForm");
  PanelMechPropCalcType = ui::NewControl<ui::TPanel>(this, PanelForData, "PanelMechPropCalcType");
  PanelMechPropCalcType->SetBevelOuter(ui::bvNone);
  PanelMechPropCalcType->SetCaption("");
  PanelMechPropCalcType->SetHeight(92);
  PanelMechPropCalcType->SetAlign(ui::alBottom);
  rgMechPropCalcType = ui::NewControl<ui::TRadioGroup>(this, PanelMechPropCalcType, "rgMechPropCalcType");
  rgMechPropCalcType->SetCaption("Формулы для расчета мех. свойств");
  rgMechPropCalcType->SetBounds(4, 2, 300, 50);
  rgMechPropCalcType->SetColumns(2);
  // The item order must follow the values of TMechPropCalcType, because item indexes and enum
  // values are cast into each other.
  rgMechPropCalcType->Items().Add("Лапина");
  rgMechPropCalcType->Items().Add("Ванина");
  rgMechPropCalcType->OnClick = [this](TObject*) { rgMechPropCalcTypeClick(); };
  btnCompute = ui::NewControl<ui::TButton>(this, PanelMechPropCalcType, "btnCompute");
  btnCompute->SetCaption("Расчет мех. свойств...");
  btnCompute->SetHint("Расчет механических свойств слоя");
  btnCompute->ShowHint = true;
  btnCompute->SetBounds(4, 58, 200, 27);
  btnCompute->OnClick = [this](TObject*) { btnComputeClick(); };
}

TPlyFiberReinforcedMat* TFibReinforcedMatForm::Material() const {
  return dynamic_cast<TPlyFiberReinforcedMat*>(fData);
}

void TFibReinforcedMatForm::SetData(model::TCustomDataSet* Value) {
  simshell::TCustomDataForm::SetData(Value);
  // If setting ItemIndex raises OnClick, this flag keeps the handler from writing to the material
  // while its own value is only being shown.
  fSetting = true;
  if (TPlyFiberReinforcedMat* m = Material()) rgMechPropCalcType->SetItemIndex(int(m->MechPropCalcType));
  fSetting = false;
}

void TFibReinforcedMatForm::rgMechPropCalcTypeClick() {
  if (fSetting) return;
  TPlyFiberReinforcedMat* m = Material();
  const int i = rgMechPropCalcType->ItemIndex();
  // An index of -1 (nothing chosen) must not reach the cast, so only the two known values pass.
  if (m && (i == mpctLapin || i == mpctVanin)) m->MechPropCalcType = TMechPropCalcType(i);
}

TInfoTableForm* TFibReinforcedMatForm::btnComputeClick() {
  TPlyFiberReinforcedMat* m = Material();
  if (!m) return nullptr;
  // Values typed but not yet handed over count.
  sgIdentData->ValidateModifiedCell();
  // The previous table is destroyed here, so a pointer returned by an earlier call is no longer
  // valid.
  delete fInfoTable;
  fInfoTable = new TInfoTableForm(this);
  fInfoTable->SetCaption(base::LocalisedStrings(4024));
  fInfoTable->SetKeyColumnCaption(base::LocalisedStrings(664));
  fInfoTable->SetValueColumnCaption(base::LocalisedStrings(335));
  fInfoTable->SetData(LaminaResultLines(*m));
  fInfoTable->Position = ui::poScreenCenter;
  fInfoTable->ShowModal();
  return fInfoTable;
}

}  // namespace zq::modules::ancf
