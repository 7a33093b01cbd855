#pragma once
// The X server these tests share (started once by the program's main
// before the windowing layer): null, with the reason, when there is none.

#include <string>

#include "platform/ui/testing/RealDisplay.h"

namespace zq::graphs::screentests {

ui::testing::TRealDisplay* Display();
const std::string& WhyNoDisplay();

}  // namespace zq::graphs::screentests
