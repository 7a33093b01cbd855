// The drill-string module's start and end: the state it sets, the data
// folder below the library folder, and options that survive an end and a
// new start because the start reads Options.ini.

#include "modules/drillstring/ModuleState.h"

#include <gtest/gtest.h>

#include "modules/drillstring/db/Materials.h"
#include "modules/drillstring/tests/DrillstringTestSupport.h"
#include "platform/rtl/Exception.h"

namespace zq::modules::drillstring {
namespace {

using namespace testing;
using ModuleState = TScratchTest;

TEST_F(ModuleState, StartSetsTheSharedStateAndTheDataFolder) {
  DSUseSharedImages = false;
  DSSkipSchemeImages = true;
  DSExportMarkedOnly = true;
  DSSchematicLayout = {1, 2, 3, 4};
  StartDrillstringModule(Root.string());
  EXPECT_TRUE(DSUseSharedImages);
  EXPECT_FALSE(DSSkipSchemeImages);
  EXPECT_FALSE(DSExportMarkedOnly);
  EXPECT_EQ(DSSchematicLayout, (std::array<int, 4>{10, 5, 20, 20}));
  EXPECT_EQ(fs::path(DSDataFolder), Root / "drilling");
  ASSERT_NE(DSOptions(), nullptr);
  EXPECT_EQ(DSOptions()->UnitSystem, 1);
  EXPECT_EQ(GlobalUnitSettings, DSOptions()->UnitSettings.get());
  // The global databases come from the data folder.
  ASSERT_NE(MaterialDB(), nullptr);
  ASSERT_NE(FormationDB(), nullptr);
  EXPECT_TRUE(fs::exists(Root / "drilling" / "materials.db"));
  StopDrillstringModule();
  EXPECT_EQ(DSOptions(), nullptr);
  EXPECT_EQ(MaterialDB(), nullptr);
  EXPECT_TRUE(DSDataFolder.empty());
  EXPECT_TRUE(fs::exists(Root / "drilling" / "Options.ini"));
}

TEST_F(ModuleState, OptionsKeepTheirValuesFromOneStartToTheNext) {
  StartDrillstringModule(Root.string());
  DSOptions()->UnitSystem = 2;
  DSOptions()->DS_UseDefaultGeometry = false;
  StopDrillstringModule();
  StartDrillstringModule(Root.string());
  EXPECT_EQ(DSOptions()->UnitSystem, 2);
  EXPECT_FALSE(DSOptions()->DS_UseDefaultGeometry);
  StopDrillstringModule();
  // and once more, unchanged
  StartDrillstringModule(Root.string());
  EXPECT_EQ(DSOptions()->UnitSystem, 2);
  StopDrillstringModule();
}

TEST_F(ModuleState, WithoutALibraryFolderNothingIsReadOrWritten) {
  const fs::path old = fs::current_path();
  fs::current_path(Root);
  StartDrillstringModule("");
  EXPECT_TRUE(DSDataFolder.empty());
  EXPECT_NE(DSOptions(), nullptr);
  StopDrillstringModule();
  fs::current_path(old);
  EXPECT_TRUE(fs::is_empty(Root));
}

TEST_F(ModuleState, AFaultyOptionsFileIsNamedAndTheRestStarts) {
  WriteAll(Root / "drilling" / "Options.ini", "[WellpathEditor]\r\nWP_PlotCount=many\r\n");
  try {
    StartDrillstringModule(Root.string());
    ADD_FAILURE() << "no error";
  } catch (const EConvertError& e) {
    EXPECT_NE(std::string(e.what()).find("WP_PlotCount"), std::string::npos) << e.what();
  }
  EXPECT_NE(DSOptions(), nullptr);
  EXPECT_NE(MaterialDB(), nullptr);
  StopDrillstringModule();
}

}  // namespace
}  // namespace zq::modules::drillstring
