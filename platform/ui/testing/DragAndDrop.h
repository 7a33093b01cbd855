#pragma once
// A drag between controls as a person makes it: the drag object that the
// program hands out carried over a control and dropped there.

#include "platform/ui/Controls.h"

namespace zq::ui::testing {

// A drag that the program started with Object, moved over the control at
// (X, Y) of it and dropped there when the control accepts it; returns
// whether the control accepted the drag.
bool DragAndDrop(TControl& Target, TDragObject& Object, int X = 5, int Y = 5);

}  // namespace zq::ui::testing
