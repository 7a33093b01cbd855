#pragma once
// Puts the shared windows of the application base behind the interfaces
// that the logic layers call: the message dialogs (with the check-box
// dialog), the check-list window, the process and wait windows. Starts the windowing layer first and
// takes the screen scale from its screen.

namespace zq::base {

void InstallBaseWindows();
// Takes them away again (the logic's hooks return to the console and the
// silent indicators) and ends the windowing layer.
void RemoveBaseWindows();

}  // namespace zq::base
