#pragma once
// The variable list window of the pneumatics: a variable list window with a
// panel of unit choices at its top. Every pneumatic variable of the list
// takes the chosen unit system and, by its element kind and component, the
// chosen pressure or volume unit; its comment, which names the unit, is
// written anew. Other variables of the list are left as they are.
//
// Which component is a pressure or a volume:
//   chambers (0) and air springs (10): component 0 volume, 1 pressure;
//   lines (1), orifices (2), compressors (4), line nodes (11): 0 pressure;
//   valves (3): 1 pressure (0 is the handle's signal).

#include <memory>

#include "results/ui/VarListForm.h"

namespace zq::ui {
class TPanel;
class TRadioGroup;
}  // namespace zq::ui

namespace zq::modules::pneumatics {

class TPSVarInfo;

// What the variable's v_unit follows: 0 nothing, 1 the pressure group,
// 2 the volume group.
int PSUnitGroupOf(const TPSVarInfo& Variable);

class TPSVarListForm : public results::TVarListForm {
  ZQ_CLASS(TPSVarListForm, results::TVarListForm)
 public:
  explicit TPSVarListForm(ui::TComponent* Owner);
  ~TPSVarListForm() override;

  // Binds the list, then applies the chosen units to it at once.
  void SetVariableList(std::unique_ptr<results::TVariableList> Value) override;
  // The chosen units into every pneumatic variable of every page, their
  // comments renewed; the current page is shown again. Nothing without a
  // list.
  void ApplyUnits();
  // The pressure and volume groups are enabled only for SI units.
  void rgUnitSystemClick();

  ui::TPanel* PanelUnits;
  ui::TRadioGroup* rgUnitSystem;
  ui::TRadioGroup* rgPressure;
  ui::TRadioGroup* rgVolume;
  // The simulation shell knows of the window (it is told when it goes).
  bool Registered = false;
};

// A new window on the list, shown; the simulation shell hears of it as it
// comes and goes.
TPSVarListForm* ShowPSVariableList(std::unique_ptr<results::TVariableList> List);

}  // namespace zq::modules::pneumatics
