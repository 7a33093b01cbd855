#pragma once
// What every animation of the linear-analysis windows does with the
// animation windows at each frame: the copying windows collect the frames,
// and the model ends its animation step.

#include "sim/core/MainObject.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "views/AnimationWindow.h"
#include "views/CopyAnimationWindow.h"

namespace zq::linan {

// F for every open animation window that copies its frames.
template <class F>
void ForEachCopyWindow(F&& f) {
  for (views::TAnimationWindow* w : views::AnimationWindowList())
    if (auto* c = dynamic_cast<views::TCopyAnimationWindow*>(w)) f(*c);
}

// The run's step end of an animation frame, else the model's own.
inline void AnimationStepEnd() {
  if (sim::RunModelPasses.AnimStepEnd)
    sim::RunModelPasses.AnimStepEnd();
  else if (sim::MainObject)
    sim::MainObject->AnimStepEnd();
}

}  // namespace zq::linan
