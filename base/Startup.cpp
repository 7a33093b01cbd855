#include "base/Startup.h"

namespace zq::base {

std::string ProgramDirectory;
std::string LibraryDirectory;
std::string DataDirectory;
std::string RwDirectory;
std::string MaterialsDirectory;
std::string SampleSubsystemsDirectory;
double ScreenScaleX = 1;
double ScreenScaleY = 1;
uint8_t RunMode = 0;
bool BatchMode = false;
std::unique_ptr<TStringList> MessageLog;
std::string ActiveProjectDirectory;
std::string ActiveProjectName;

bool IsUnattendedRun() { return (RunMode >= 1 && RunMode <= 4) || BatchMode; }

}  // namespace zq::base
