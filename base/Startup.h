#pragma once
// Start-up of the library inside its host: the program's folders and the
// program-wide variables every subsystem reads.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/rtl/StringList.h"

namespace zq::base {

extern std::string ProgramDirectory;
extern std::string LibraryDirectory;
extern std::string DataDirectory;
extern std::string RwDirectory;
extern std::string MaterialsDirectory;
extern std::string SampleSubsystemsDirectory;
extern double ScreenScaleX;
extern double ScreenScaleY;
extern uint8_t RunMode;   // 0 normally, 1..4 unattended run modes
extern bool BatchMode;    // the host's command line asks for a batch run
extern std::unique_ptr<TStringList> MessageLog;
extern std::string ActiveProjectDirectory;
extern std::string ActiveProjectName;

// RunMode 1..4 or BatchMode.
bool IsUnattendedRun();

}  // namespace zq::base
