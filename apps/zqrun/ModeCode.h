#pragma once
// zqrun --set-mode-code=N: sets the access code of drill-string user mode N
// (2 or 3), typed on the terminal without echo and once more to confirm; an
// empty code removes it. Only a salted hash reaches the settings store.

#include <string>

namespace zq::apps {

// 0 when set, 1 when it could not be, 2 for a bad mode.
int SetModeCodeCommand(const std::string& Mode);

}  // namespace zq::apps
