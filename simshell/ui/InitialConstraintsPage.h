#pragma once
// The inspector's page of initial constraints is shared with the static and
// linear analysis window, below this layer.

#include "linan/ui/InitialConstraintsPage.h"

namespace zq::simshell {

using linan::DraggedVariableInfo;
using linan::TInitialConstraintsPage;

}  // namespace zq::simshell
