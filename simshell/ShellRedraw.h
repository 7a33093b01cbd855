#pragma once
// The redraw services of the simulation shell: after a parameter change the
// simulation model recomputes its kinematics and the animation windows are
// drawn anew; the user routines of the subsystems hear the shell's messages.

#include <functional>

namespace zq::simshell {

// Called with a nil sender after the animation windows were repainted
// (RepaintAnimationWindows); empty: nothing.
extern std::function<void(void* Sender)> AnimationWindowsRepaintHook;

// Every animation window draws its frame anew (through the result
// windows), then the repaint hook.
void RepaintAnimationWindows();
// The model's state after a parameter change, drawn: the parameter
// routines of every subsystem, per tree the kinematics (KinemCalculation 1)
// and the tree's equations, every subsystem's Refresh, the model's
// AnimStepEnd, then RepaintAnimationWindows. The hourglass cursor shows
// meanwhile and the cursor before it comes back, also after an exception.
void RecomputeAndRedraw();
// Every simulation subsystem's user routine with Code (its coordinates and
// velocities, no third array, the run's status word).
void SendUserCalcMessage(int Code);

}  // namespace zq::simshell
