#pragma once
// The hooks through which the simulation model and its first tree reach the
// pneumatic systems of the model; the pneumatics' start-up fills them, and
// an empty entry does nothing (or answers false).

#include <functional>

namespace zq::sim {

struct TPneumaticHooks {
  // The systems start (after their check) and stop with a run
  // (TMainObject::SimulationStarts).
  std::function<void(bool Start)> SimulationStarts;
  // Some system is enabled.
  std::function<bool()> Presented;
  // The systems go with the simulation model (TMainObject::FreeObject).
  std::function<void()> Free;
  // After the subsystems' forces of the first tree: the systems' pressures
  // and masses; and their end of the first tree's accepted step.
  std::function<void()> Compute;
  std::function<void()> StepEnd;
};
extern TPneumaticHooks PneumaticHooks;

}  // namespace zq::sim
