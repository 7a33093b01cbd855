#pragma once
// The tab "Шина: конденсация" of the static and linear analysis window,
// shown while the model holds a tire: the reduction parameters of the first
// tire in a data-set form, the condensation command (equilibrium, static
// modes, condensed stiffness at the wheel speeds 0 and 10 rad/s), the list
// of static modes (sgTireModes), the animation of the selected mode and the
// removal of the results. The tire's side comes through
// sim::TireReductionHooks.

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/StdCtrls.h"

namespace zq::base {
class TZQStringGrid;
}
namespace zq::model {
class TCustomDataSet;
}

namespace zq::linan {

// The stiffness of tree 1 at the current state, copied, over the tree's
// coordinates (1-based); empty, with Why, when it cannot be formed or the
// tree has constraints (its generalized coordinates are then not the
// tree's).
std::function<double(int, int)> TreeStiffnessCopy(std::string& Why);
// A vector over the positions of tree 1 (entry g - 1 for the subsystem
// coordinate at its shift + k = g) as the animation takes it: one entry per
// generalized coordinate, in the tree's order. The coordinates are marked
// first when no computation has marked them.
std::vector<double> TreeVectorToGeneralized(const std::vector<double>& ByPosition);
// Evaluates the forces of tree 1 at its current state (what the
// condensation's preload reads).
void EvaluateTreeForces();

// Makes the data-set form of Set with its panel on Parent (owned by Owner)
// and returns the panel; installed by the programs that hold the data-set
// forms (the linear-analysis windows sit below them). Without it the tab
// lists the parameters in a grid of its own.
using TDataSetPanelFactory =
    std::function<ui::TWinControl*(ui::TComponent* Owner, ui::TWinControl* Parent, model::TCustomDataSet* Set)>;
TDataSetPanelFactory& TireDataSetPanelFactory();

class TTireReductionPage {
 public:
  // Controls on Sheet, owned by Owner.
  TTireReductionPage(ui::TComponent* Owner, ui::TWinControl* Sheet);

  // The window's services: the static equilibrium, and the animation of a
  // vector over the tree's coordinates (Physical: already in metres and
  // radians to be shown as they stand; otherwise scaled by the window).
  std::function<bool()> Equilibrium;
  std::function<void(const std::vector<double>& Mode, bool Physical)> AnimateMode;
  // Called whenever the results come or go (the window shows its amplitude
  // and speed panel while there are modes to animate).
  std::function<void()> StateChanged;

  ui::TPanel* PanelParameters = nullptr;
  // The data-set form's panel, or the parameter grid without a factory.
  ui::TWinControl* DataPanel = nullptr;
  ui::TPanel* PanelCommands = nullptr;
  ui::TButton* btnCompute = nullptr;
  ui::TButton* btnRemove = nullptr;
  ui::TButton* btnAnimate = nullptr;
  ui::TCheckBox* chkOptimize = nullptr;
  ui::TLabel* lbSummary = nullptr;
  base::TZQStringGrid* sgTireModes = nullptr;

  // The command; false, with a message, when it did not get through.
  bool Compute();
  void RemoveResults();
  // The selected mode (1-based row of the grid) animated.
  void AnimateSelected();
  // The results exist.
  void ShowState();
  // There are static modes to animate.
  bool HasModes() const;

 private:
  void FillGrid(const std::vector<std::vector<std::string>>& Rows);
};

}  // namespace zq::linan
