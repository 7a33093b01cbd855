#pragma once
// The X server with its window manager that the window tests of this program
// share: started once by the program's main before the windowing layer.

#include <string>

#include "platform/ui/testing/RealDisplay.h"

namespace zq::ui::testing {

// The running screen, or null when it could not start (WhyNoScreen says why).
TRealDisplay* ScreenOfTests();
const std::string& WhyNoScreen();

}  // namespace zq::ui::testing
