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
  // The installation's options are the defaults; the user's own file, read
  // after them, gives what the user changed. A faulty file stops its own
  // reading only.
  std::exception_ptr optionsError;
  const std::string user = UserDrillingFolder();
  for (const std::string& folder : {DSDataFolder, user}) {
    if (folder.empty()) continue;
    const std::string ini = IncludeTrailingPathDelimiter(folder) + "Options.ini";
    try {
      if (!FileExists(ini)) continue;
      if (folder == DSDataFolder)
        ModuleOptions->LoadFromFile(ini);
      else
        ModuleOptions->LoadChangesFromFile(ini);
    } catch (...) {
      if (!optionsError) optionsError = std::current_exception();
    }
  }
  RememberDrillstringOptions();
  LoadGlobalDatabases(DSDataFolder, user);
  if (optionsError) std::rethrow_exception(optionsError);
}

std::string StopDrillstringModule() noexcept {
  std::string problem = DoneDrillstringOptions();
  FreeGlobalDatabases();
  DSDataFolder.clear();
  return problem;
}

}  // namespace zq::modules::drillstring
