#pragma once
// Mouse input as a person gives it, one event at a time: a press, moves
// with the buttons held, a release, and the wheel, each at a position of
// the control's client area (which may lie outside it).

#include "platform/ui/Controls.h"

namespace zq::ui::testing {

void MousePress(TControl& Control, TMouseButton Button, TShiftState Shift, int X, int Y);
// A move with the given buttons (ssLeft, ssRight, ssMiddle) and keys held.
void MouseMoveTo(TControl& Control, TShiftState Shift, int X, int Y);
void MouseRelease(TControl& Control, TMouseButton Button, TShiftState Shift, int X, int Y);
// One wheel turn of Delta (120 a notch, positive away from the user).
void MouseWheel(TControl& Control, int Delta, TShiftState Shift, int X, int Y);

}  // namespace zq::ui::testing
