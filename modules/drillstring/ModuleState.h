#pragma once
// The drill-string module's shared state and its start and end, run once
// when the library is loaded and unloaded: the data folder (<library
// folder>/drilling, which holds the installed Options.ini and the installed
// material and formation databases; the module never writes there, the
// user's own copies live in UserDrillingFolder()), the options object, the picture switches, the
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
// options (their unit settings become the global ones), reads
// <LibraryFolder>/drilling/Options.ini as the defaults and then the user's
// own Options.ini over them, and loads the global databases (the user's
// copies, else the installed ones). An empty LibraryFolder leaves the data
// folder empty and loads no databases. A faulty Options.ini raises its
// error after the rest has started.
void StartDrillstringModule(const std::string& LibraryFolder);
// The error the last start raised for a faulty Options.ini (file, line, key
// and what is wrong), empty when the files were read whole or the module is
// not started. A batch command refuses to run on options read in part.
const std::string& DrillstringOptionsFault();
// End: the parameter items lose the units again; when the data folder is
// set, writes the options that changed since the start into the user's
// Options.ini (see DoneDrillstringOptions), frees the options and the
// databases and empties the folder. Never raises; a file that cannot be
// written is told in the text returned (empty when all went well).
std::string StopDrillstringModule() noexcept;

}  // namespace zq::modules::drillstring
