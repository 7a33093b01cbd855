#pragma once
// The form of a flexible ANCF body sub-model: the body's kind, its shape
// parameters in a grid, the profile curve of a shell of revolution or a
// tire, and the graphic object of a tire's rim. The sub-model's identifier
// row and the open button are not shown.

#include "forms/subsystems/SingleSSForm.h"

namespace zq::modules::ancf {
class TANCFBody;
}

namespace zq::forms {

class TParamListForm;

class TANCFSSForm : public TSingleSSForm {
  ZQ_CLASS(TANCFSSForm, TSingleSSForm)
 public:
  explicit TANCFSSForm(ui::TComponent* Owner);
  void SetCurrentData(model::TBasicElement* Value) override;
  void cbBodyTypeChange(TObject* Sender);
  void ceProfileButtonClick(TObject* Sender);
  void comboGOClick(TObject* Sender);

  modules::ancf::TANCFBody* ANCFBody = nullptr;
  TParamListForm* ParamListForm = nullptr;
  ui::TPanel* PanelBodyType = nullptr;
  ui::TComboBox* cbBodyType = nullptr;
  ui::TPanel* PanelGOTireRim = nullptr;
  ui::TComboBox* comboGO = nullptr;
  ui::TPanel* PanelForProfile = nullptr;
  ui::TComboEdit* ceProfile = nullptr;

 private:
  // The rim list: "(none)" and the data owner's graphic objects.
  void FillGraphicObjects();
};

}  // namespace zq::forms
