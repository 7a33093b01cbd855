#pragma once
// The editor of a fibre-reinforced ply material: its fibre and matrix
// values, the formula set that derives the ply's stiffness from them
// ("Лапина", "Ванина") and "Расчет мех. свойств...", which shows the ply's
// own equivalent properties in a result table.

#include "platform/ui/StdCtrls.h"
#include "simshell/ui/CustomDataForm.h"

namespace zq::modules::ancf {

class TInfoTableForm;
class TPlyFiberReinforcedMat;

class TFibReinforcedMatForm : public simshell::TCustomDataForm {
  ZQ_CLASS(TFibReinforcedMatForm, simshell::TCustomDataForm)
 public:
  explicit TFibReinforcedMatForm(ui::TComponent* Owner);

  ui::TPanel* PanelMechPropCalcType;
  ui::TRadioGroup* rgMechPropCalcType;
  ui::TButton* btnCompute;

  // The material's values in the grid; the choice shows its formula set.
  void SetData(model::TCustomDataSet* Value) override;
  TPlyFiberReinforcedMat* Material() const;
  // The choice made: the material takes that formula set.
  void rgMechPropCalcTypeClick();
  // The result table of the material, shown modally (kept, owned by this
  // form, until the next one); null without a material.
  TInfoTableForm* btnComputeClick();

 private:
  bool fSetting = false;
  TInfoTableForm* fInfoTable = nullptr;
};

}  // namespace zq::modules::ancf
