#pragma once
// What the linear-analysis window's tire tab asks of the model's tires
// (modules/ancf installs it; empty while no flexible-body unit started): the
// first tire's reduction parameters, the condensation command over the
// window's own equilibrium and stiffness, the static modes as vectors over
// the tree's coordinates, and the removal of the results.

#include <functional>
#include <string>
#include <vector>

namespace zq::model {
class TCustomDataSet;
}

namespace zq::sim {

struct TTireReductionHooks {
  // The reduction parameters of the model's first tire; null without a tire.
  std::function<model::TCustomDataSet*()> ReducerSet;
  // The command on the first tire: Equilibrium finds the static
  // equilibrium, Stiffness gives the tree's stiffness (1-based over its
  // GSize coordinates, empty when it cannot be formed), Progress the
  // fraction of the static modes done. Rows: one text per static mode
  // ("node", "component"), Summary the result's lines. The error ("" when
  // it got through).
  std::function<std::string(const std::function<bool()>& Equilibrium,
                            const std::function<std::function<double(int, int)>()>& Stiffness, int GSize,
                            const std::function<void(double)>& Progress, std::vector<std::vector<std::string>>& Rows,
                            std::vector<std::string>& Summary)>
      Condense;
  // Static mode Mode (1-based) over the tree's coordinates (zeros past the
  // modes).
  std::function<std::vector<double>(int Mode)> FullMode;
  // The factor that turns static mode Mode into a displacement a person
  // sees (metres and radians): its largest node translation an eighth of
  // the tire's radius, its turns at most 0.5 rad. 0 when it has neither.
  std::function<double(int Mode)> ModeScale;
  // Evaluates the model's forces at its current state (set by the window
  // that runs the command).
  std::function<void()> EvaluateForces;
  std::function<void()> RemoveResults;
  std::function<bool()> IsReady;
  // "Optimise the linearisation": a perturbation recomputes only the node
  // perturbed and its elements.
  std::function<bool()> OptimalLinearization;
  std::function<void(bool)> SetOptimalLinearization;

  // Every member, by name (platform/rtl/HookTable.h).
  template <class F>
  void VisitHooks(F&& Visit) {
    Visit("ReducerSet", ReducerSet);
    Visit("Condense", Condense);
    Visit("FullMode", FullMode);
    Visit("ModeScale", ModeScale);
    Visit("EvaluateForces", EvaluateForces);
    Visit("RemoveResults", RemoveResults);
    Visit("IsReady", IsReady);
    Visit("OptimalLinearization", OptimalLinearization);
    Visit("SetOptimalLinearization", SetOptimalLinearization);
  }
};

TTireReductionHooks& TireReductionHooks();

}  // namespace zq::sim
