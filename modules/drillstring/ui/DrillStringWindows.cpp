#include "modules/drillstring/ui/DrillStringWindows.h"

#include "base/Messages.h"
#include "modules/drillstring/DSAOptions.h"
#include "modules/drillstring/fluid/Fluid.h"
#include "modules/drillstring/ui/DrillStringViewerForm.h"
#include "modules/drillstring/ui/PVTDataEditorForm.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Exception.h"
#include "shell/main/DrillingMenu.h"

namespace zq::modules::drillstring {

namespace {

void Tell(const std::string& Text) {
  base::ShowProgramMessage(Text, base::mtWarning, {base::mbOK}, 0, false);
}

}  // namespace

std::string DrillingFluidDatabaseFile() {
  return IncludeTrailingPathDelimiter(ModuleFolder) + "fluids.db";
}

bool EditDrillingFluids() {
  const std::string file = DrillingFluidDatabaseFile();
  try {
    LoadGlobalFluidDatabase(ExtractFilePath(file));
  } catch (const Exception& e) {
    FreeGlobalFluidDatabase();
    Tell("The fluid database " + file + " cannot be read: " + e.Message());
    return false;
  }
  TFluidDatabase* db = FluidDB();
  if (!db || db->Count() == 0) {
    Tell("The fluid database " + file + " holds no fluid.");
    return false;
  }
  InstallPVTDataEditor();
  const bool changed = db->Fluid(0)->ShowPVTDataEditor(nullptr, false);
  if (changed && !db->SaveToXMLFile(file)) {
    Tell("The fluid database " + file + " cannot be written.");
    return false;
  }
  return changed;
}

void InstallDrillStringWindows() {
  shell::TDrillingMenuHooks& h = shell::DrillingMenuHooks;
  h.DrillString = [] { ShowDrillStringViewer(); };
  h.Fluid = [] { EditDrillingFluids(); };
  h.SetUserMode = [](int Mode) {
    if (ModuleOptions) ModuleOptions->SetUserMode(Mode);
  };
  h.UserMode = [] { return ModuleOptions ? ModuleOptions->UserMode() : 0; };
}

void UninstallDrillStringWindows() { shell::DrillingMenuHooks = {}; }

}  // namespace zq::modules::drillstring
