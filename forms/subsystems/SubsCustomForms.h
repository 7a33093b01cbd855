#pragma once
// The forms of the special subsystem kinds: TSubsCustomForm, the base of the
// kinds with a geometry table (no scene, no external state), and
// TBallastSSForm, the ballast layer with its dimension.

#include "forms/subsystems/SingleSSForm.h"
#include "platform/ui/Grids.h"

namespace zq::forms {

class TSubsCustomForm : public TSingleSSForm {
  ZQ_CLASS(TSubsCustomForm, TSingleSSForm)
 public:
  explicit TSubsCustomForm(ui::TComponent* Owner);
  void SetCurrentData(model::TBasicElement* Value) override;

  ui::TPanel* PanelGeneralData = nullptr;
  ui::TTabSheet* tsGeometry = nullptr;
  ui::TStringGrid* sgSGeometry = nullptr;
  ui::TPanel* PanelForPicture = nullptr;
};

class TBallastSSForm : public TSubsCustomForm {
  ZQ_CLASS(TBallastSSForm, TSubsCustomForm)
 public:
  explicit TBallastSSForm(ui::TComponent* Owner);
  void SetCurrentData(model::TBasicElement* Value) override;
  void rgDimensionClick(TObject* Sender);

  ui::TRadioGroup* rgDimension = nullptr;
};

}  // namespace zq::forms
