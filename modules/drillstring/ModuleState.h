#pragma once
// The drill-string module's shared state and its start and end, run once
// when the library is loaded and unloaded: the data folder (<library
// folder>/drilling, which holds Options.ini and the global material and
// formation databases), the options object, the picture switches, the
// export switch and the layout of the drill-string schematic. The module's
// numbers are written and read without regard to the locale, so its start
// asks nothing and never ends the program.

#include <array>
#include <string>

#include "modules/drillstring/DSAOptions.h"

namespace zq::modules::drillstring {

// The module's data folder: the same variable as ModuleFolder.
extern std::string& DSDataFolder;
extern bool DSUseSharedImages;
extern bool DSSkipSchemeImages;
extern bool DSExportMarkedOnly;
// Left, top, column and row spacing of the schematic picture.
extern std::array<int, 4> DSSchematicLayout;

// The module's options (none before the start).
inline TDSAOptions* DSOptions() { return ModuleOptions; }

// Start: makes the module's units of measure those of the model's
// parameter items (model::UnitServices), sets the state, creates the
// options (their unit settings become
// the global ones), reads <LibraryFolder>/drilling/Options.ini when it is
// there and loads the global databases of that folder. An empty
// LibraryFolder leaves the data folder empty and loads no databases. A
// faulty Options.ini raises its error after the rest has started.
void StartDrillstringModule(const std::string& LibraryFolder);
// End: the parameter items lose the units again; saves the options to the data folder's Options.ini when the folder
// is set, frees the options and the databases and empties the folder.
void StopDrillstringModule();

}  // namespace zq::modules::drillstring
