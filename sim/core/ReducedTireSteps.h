#pragma once
// What the simulation model asks of the reduced tires at the integrator's
// step changes (modules/ancf installs it; empty while no flexible-body unit
// started): each call reaches every tire in reduced simulation. The model's
// four calls below stand beside TMainObject so that its widely included
// header stays as it is.

#include <functional>

namespace zq::sim {

struct TReducedTireSteps {
  // The step was halved: the tires' own history levels are interpolated.
  std::function<void()> DoInterpolation;
  // The step was increased: the next step end exchanges the older levels.
  std::function<void()> DoStepIncrease;
  // A Park step starts: the step end of the last accepted step, once.
  std::function<void()> DoStartPark;
  // The initial coordinates changed: the regions follow the rim angle.
  std::function<void()> InitialChanged;
};

TReducedTireSteps& ReducedTireSteps();

// The simulation model's calls (TMainObject.DoInterpolation and the
// others): every tire in reduced simulation follows.
void MainObjectDoInterpolation();
void MainObjectDoStepIncrease();
void MainObjectDoStartPark();
void MainObjectInitialChanged();

}  // namespace zq::sim
