#include "modules/drillstring/ui/DrillStringWindows.h"

#include "modules/drillstring/ui/DragDSPart.h"

#include <memory>

#include "modules/drillstring/DSAOptions.h"
#include "modules/drillstring/fluid/Fluid.h"
#include "modules/drillstring/ui/DSAProjectForm.h"
#include "modules/drillstring/ui/DrillStringViewerForm.h"
#include "modules/drillstring/ui/FluidViewerForm.h"
#include "modules/drillstring/ui/MergeRequestForm.h"
#include "modules/drillstring/ui/PartDatabaseForm.h"
#include "modules/drillstring/db/DBLists.h"
#include "modules/drillstring/ui/PartImageList.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Exception.h"
#include "shell/main/DrillingMenu.h"

namespace zq::modules::drillstring {

namespace {

std::unique_ptr<TDSPartImageList> gImages;

}  // namespace

std::string DrillingFluidDatabaseFile() {
  const std::string user = UserFluidDatabaseFile();
  if (!user.empty() && FileExists(user)) return user;
  return IncludeTrailingPathDelimiter(ModuleFolder) + "fluids.db";
}

void InstallDrillStringWindows() {
  // The parts' scheme pictures of the viewer's schematic come from one
  // shared list, made here when none is installed.
  if (!DSPartImages()) {
    gImages = std::make_unique<TDSPartImageList>();
    SetDSPartImages(gImages.get());
  }
  // A string file's own materials that differ from the database's are
  // settled by the person through the merge request.
  InstallItemDataMergeForm();
  // The one drag object of parts and its copy cursor.
  InstallDragDSPart();
  shell::TDrillingMenuHooks& h = shell::DrillingMenuHooks;
  h.Project = [] { ShowDSAProjectWindow(); };
  h.DrillString = [] { ShowDrillStringViewer(); };
  h.PartDatabase = [] { ShowPartDatabaseWindow(); };
  h.Fluid = [] { ShowFluidViewer(); };
  h.SetUserMode = [](int Mode) {
    if (ModuleOptions) ModuleOptions->SetUserMode(Mode);
  };
  h.UserMode = [] { return ModuleOptions ? ModuleOptions->UserMode() : 0; };
}

void UninstallDrillStringWindows() {
  shell::DrillingMenuHooks = {};
  SetItemDataMergeAsker({});
  if (gImages && DSPartImages() == gImages.get()) SetDSPartImages(nullptr);
  gImages.reset();
  UninstallDragDSPart();
}

}  // namespace zq::modules::drillstring
