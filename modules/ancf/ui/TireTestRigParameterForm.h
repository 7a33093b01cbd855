#pragma once
// The editor of a tire test rig's values (the rig speed, load, slip and
// angles bound to the model's identifiers) with the switch "Режим
// тестового стенда": the tire of the set runs on the rig, or not, from the
// next step on, without any further question.

#include "platform/ui/StdCtrls.h"
#include "simshell/ui/CustomDataForm.h"

namespace zq::modules::ancf {

class TTireTestRigParameters;

class TTireTestRigParameterForm : public simshell::TCustomDataForm {
  ZQ_CLASS(TTireTestRigParameterForm, simshell::TCustomDataForm)
 public:
  explicit TTireTestRigParameterForm(ui::TComponent* Owner);

  ui::TCheckBox* chkTestRigMode;
  TTireTestRigParameters* TireRigParameters = nullptr;

  // The set's values in the grids; the box shows its tire's mode.
  void SetData(model::TCustomDataSet* Value) override;
  void chkTestRigModeClick();

 private:
  bool fSetting = false;
};

}  // namespace zq::modules::ancf
