#include "modules/drillstring/ModuleState.h"

#include <exception>

#include "model/data/DataItems.h"
#include "modules/drillstring/DSAOptions.h"
#include "modules/drillstring/db/Materials.h"
#include "modules/drillstring/trajectory/TrajectoryHelpers.h"
#include "modules/drillstring/units/Units.h"
#include "platform/rtl/Files.h"

namespace zq::modules::drillstring {

std::string& DSDataFolder = ModuleFolder;
bool DSUseSharedImages = true;
bool DSSkipSchemeImages = false;
bool DSExportMarkedOnly = false;
std::array<int, 4> DSSchematicLayout{10, 5, 20, 20};

namespace {
std::string& OptionsFault() {
  static std::string text;
  return text;
}
}  // namespace

const std::string& DrillstringOptionsFault() { return OptionsFault(); }

void StartDrillstringModule(const std::string& LibraryFolder) {
  // The units of measure of the model's parameter items are the module's.
  model::UnitServices.UnitToSIFactor = [](int Mode, int Dimension, int Unit1, int Unit2) {
    return GetUnitToSIFactor(Mode, Dimension, Unit1, Unit2, nullptr);
  };
  model::UnitServices.SIToUnitFactor = [](int Mode, int Dimension, int Unit1, int Unit2) {
    return GetSIToUnitFactor(Mode, Dimension, Unit1, Unit2, nullptr);
  };
  model::UnitServices.UnitCaption = [](int Mode, int Dimension, int Unit1, int Unit2) {
    return GetUnitCaption(Mode, Dimension, Unit1, Unit2, nullptr);
  };
  // The inclinations of the wellpath checks are written in the unit of the
  // options' unit system (angles: dimension 17, degrees 92 and 1051).
  trajectory::InclinationTextHook = [](double Degrees) {
    return FormatValueInUnit(Degrees, ffGeneral, ModuleOptions ? ModuleOptions->UnitSystem : 1, 17, 92, 1051,
                             ModuleOptions ? ModuleOptions->UnitSettings.get() : nullptr);
  };
  DSDataFolder.clear();
  OptionsFault().clear();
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
    } catch (const std::exception& e) {
      if (!optionsError) {
        optionsError = std::current_exception();
        OptionsFault() = e.what();
      }
    } catch (...) {
      if (!optionsError) {
        optionsError = std::current_exception();
        OptionsFault() = ini + " cannot be read";
      }
    }
  }
  RememberDrillstringOptions();
  LoadGlobalDatabases(DSDataFolder, user);
  if (optionsError) std::rethrow_exception(optionsError);
}

std::string StopDrillstringModule() noexcept {
  model::UnitServices = {};
  trajectory::InclinationTextHook = nullptr;
  std::string problem = DoneDrillstringOptions();
  FreeGlobalDatabases();
  DSDataFolder.clear();
  OptionsFault().clear();
  return problem;
}

}  // namespace zq::modules::drillstring
