/*
 * Keeps one table of step callbacks for the whole program, built on first use, and forwards the
 * model's four notifications through it; an empty entry is skipped.
 */
#include "sim/core/ReducedTireSteps.h"

namespace zq::sim {

TReducedTireSteps& ReducedTireSteps() {
  static TReducedTireSteps steps;
  return steps;
}

namespace {
void Call(const std::function<void()>& f) {
  if (f) f();
}
}  // namespace

void MainObjectDoInterpolation() { Call(ReducedTireSteps().DoInterpolation); }
void MainObjectDoStepIncrease() { Call(ReducedTireSteps().DoStepIncrease); }
void MainObjectDoStartPark() { Call(ReducedTireSteps().DoStartPark); }
void MainObjectInitialChanged() { Call(ReducedTireSteps().InitialChanged); }

}  // namespace zq::sim
