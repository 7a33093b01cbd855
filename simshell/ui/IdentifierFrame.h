#pragma once
// The identifier frame of the simulation windows is shared with the static
// and linear analysis window, below this layer.

#include "linan/ui/IdentifierFrame.h"

namespace zq::simshell {

using linan::IdentifierFrameServices;
using linan::TIdentifierFrame;
using linan::TIdentifierFrameServices;

}  // namespace zq::simshell
