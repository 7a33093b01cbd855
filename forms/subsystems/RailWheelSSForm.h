#pragma once
// The rail wheelset page of the subsystem form: the wheelset kind, its
// dimensions (wheel radius, semi-base, axle length), its gear (shown, its
// lateral position and radius, a second gear), the track template and the
// inertial rails.

#include <array>

#include "forms/subsystems/SubsCustomForms.h"

namespace zq::model {
class TRailWheel;
}

namespace zq::forms {

class TRailWheelSSForm : public TSubsCustomForm {
  ZQ_CLASS(TRailWheelSSForm, TSubsCustomForm)
 public:
  explicit TRailWheelSSForm(ui::TComponent* Owner);
  void SetCurrentData(model::TBasicElement* Value) override;
  model::TRailWheel* Wheelset() const;

  void cbWheelKindChange(TObject* Sender);
  // A typed dimension goes to the wheelset; a text that is not a number
  // above zero is told and the shown value comes back.
  void edDimensionExit(TObject* Sender);
  void chkGearClick(TObject* Sender);
  void cbTrackChange(TObject* Sender);
  void chkInertialRailClick(TObject* Sender);

  // The order of the dimension edits.
  enum TDimension { dRadius, dSemiBase, dAxle, dGearPosition, dGearRadius, dCount };

  ui::TComboBox* cbWheelKind = nullptr;
  std::array<ui::TEdit*, dCount> edDimension{};
  ui::TCheckBox* chkGear = nullptr;
  ui::TCheckBox* chkDoubleGear = nullptr;
  ui::TComboBox* cbTrack = nullptr;
  ui::TCheckBox* chkInertialRail = nullptr;

 private:
  void ShowValues();
  void Changed(ui::TControl* Control);
};

}  // namespace zq::forms
