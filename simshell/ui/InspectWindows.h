#pragma once
// The simulation environment of a model folder outside the CAD host: the
// simulation window with its inspector and an animation window, as the
// model editor's simulation mode opens them; it lasts until the person
// leaves the simulation ("Выйти") or closes the simulation window.

#include <functional>
#include <string>

namespace zq::simshell {

// 0 once the simulation was left; 1 with Error when the model cannot be
// opened. OnReady is called once the windows are shown (tests act there).
// The simulation model's run services must be installed (zqrun's start-up)
// and the windowing layer initialised.
int InspectModelInWindows(const std::string& ModelDir, std::string& Error, const std::function<void()>& OnReady = {});

}  // namespace zq::simshell
