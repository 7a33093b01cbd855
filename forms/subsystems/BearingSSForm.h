#pragma once
// The bearing page of the subsystem form: the bearing kind, the values of
// its data items (the template identifiers, Z the number of rolling bodies)
// and the six enabled degrees of freedom of the rolling bodies' joints.

#include <array>
#include <vector>

#include "forms/subsystems/SubsCustomForms.h"

namespace zq::model {
class TBearing;
}

namespace zq::forms {

class TBearingSSForm : public TSubsCustomForm {
  ZQ_CLASS(TBearingSSForm, TSubsCustomForm)
 public:
  explicit TBearingSSForm(ui::TComponent* Owner);
  void SetCurrentData(model::TBasicElement* Value) override;
  model::TBearing* Bearing() const;

  // A new kind rebuilds the bearing from its template.
  void cbBearingTypeChange(TObject* Sender);
  // A typed value goes to its identifier; Z rebuilds the rolling bodies.
  // A text that is not a valid value is told and the shown value comes back.
  void edDataExit(TObject* Sender);
  void chkDOFClick(TObject* Sender);

  ui::TLabel* lbBearingType = nullptr;
  ui::TComboBox* cbBearingType = nullptr;
  std::vector<ui::TLabel*> DataLabels;
  std::vector<ui::TEdit*> DataEdits;
  ui::TGroupBox* gbDOF = nullptr;
  std::array<ui::TCheckBox*, 6> chkDOF{};

 private:
  void ShowValues();
};

}  // namespace zq::forms
