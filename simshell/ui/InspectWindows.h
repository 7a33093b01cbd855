#pragma once
// The simulation environment of a model folder outside the CAD host: the
// simulation window with its inspector and an animation window, as the
// model editor's simulation mode opens them; it lasts until the person
// leaves the simulation ("Выйти") or closes the simulation window.

#include <functional>
#include <string>

#include "sim/integration/driver/BatchRun.h"

namespace zq::simshell {

// 0 once the simulation was left; 1 with Error when the model cannot be
// opened. OnReady is called once the windows are shown (tests act there).
// The simulation model's run services must be installed (zqrun's start-up)
// and the windowing layer initialised. The run settings are those a batch
// run of the folder with Options uses (zqrun's command line; by default its
// defaults), the end condition included: the window shows and runs what
// "zqrun" runs.
int InspectModelInWindows(const std::string& ModelDir, std::string& Error, const std::function<void()>& OnReady = {},
                          const sim::TBatchOptions& Options = {});

}  // namespace zq::simshell
