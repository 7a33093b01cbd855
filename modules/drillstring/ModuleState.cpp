#include "modules/drillstring/ModuleState.h"

#include <exception>

#include "modules/drillstring/db/Materials.h"
#include "platform/rtl/Files.h"

namespace zq::modules::drillstring {

std::string& DSDataFolder = ModuleFolder;
bool DSUseSharedImages = true;
bool DSSkipSchemeImages = false;
bool DSExportMarkedOnly = false;
std::array<int, 4> DSSchematicLayout{10, 5, 20, 20};

void StartDrillstringModule(const std::string& LibraryFolder) {
  DSDataFolder.clear();
  DSSkipSchemeImages = false;
  DSSchematicLayout = {10, 5, 20, 20};
  DSUseSharedImages = true;
  InitDrillstringOptions();
  DSExportMarkedOnly = false;
  if (LibraryFolder.empty()) return;
  DSDataFolder = IncludeTrailingPathDelimiter(LibraryFolder) + "drilling";
  std::exception_ptr optionsError;
  const std::string ini = IncludeTrailingPathDelimiter(DSDataFolder) + "Options.ini";
  try {
    if (FileExists(ini)) ModuleOptions->LoadFromFile(ini);
  } catch (...) {
    optionsError = std::current_exception();
  }
  LoadGlobalDatabases(DSDataFolder);
  if (optionsError) std::rethrow_exception(optionsError);
}

void StopDrillstringModule() {
  DoneDrillstringOptions();
  FreeGlobalDatabases();
  DSDataFolder.clear();
}

}  // namespace zq::modules::drillstring
