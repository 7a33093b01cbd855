// The drill-string module's start and end: the state it sets, the data
// folder below the library folder, which is only read (the installed
// Options.ini and databases are the defaults), and the user's own folder,
// which keeps the options the user changed and nothing else.

#include "modules/drillstring/ModuleState.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "modules/drillstring/IniText.h"
#include "modules/drillstring/db/Materials.h"
#include "modules/drillstring/tests/DrillstringTestSupport.h"
#include "platform/rtl/Exception.h"

namespace zq::modules::drillstring {
namespace {

using namespace testing;

// A scratch library folder and a user configuration folder of the test's
// own (the program's isolated one is shared by every test).
class ModuleState : public TScratchTest {
 protected:
  fs::path Config;
  std::string OldConfig;
  bool HadConfig = false;
  void SetUp() override {
    TScratchTest::SetUp();
    if (const char* c = std::getenv("XDG_CONFIG_HOME")) {
      HadConfig = true;
      OldConfig = c;
    }
    Config = Root / "config";
    ::setenv("XDG_CONFIG_HOME", Config.c_str(), 1);
  }
  void TearDown() override {
    if (HadConfig)
      ::setenv("XDG_CONFIG_HOME", OldConfig.c_str(), 1);
    else
      ::unsetenv("XDG_CONFIG_HOME");
    TScratchTest::TearDown();
  }
  fs::path UserFile() const { return Config / "kinemorph" / "drilling" / "Options.ini"; }
  // Every file below the folder with its bytes.
  static std::map<std::string, std::string> Snapshot(const fs::path& Folder) {
    std::map<std::string, std::string> files;
    if (!fs::exists(Folder)) return files;
    for (const auto& e : fs::recursive_directory_iterator(Folder))
      if (e.is_regular_file()) files[e.path().string()] = ReadAll(e.path());
    return files;
  }
};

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
  // Without files the databases hold one default item each and are saved,
  // when changed, to the user's folder.
  ASSERT_NE(MaterialDB(), nullptr);
  ASSERT_NE(FormationDB(), nullptr);
  EXPECT_EQ(MaterialDB()->Count(), 1);
  EXPECT_EQ(FormationDB()->Count(), 1);
  EXPECT_EQ(fs::path(MaterialDB()->FileName()), Config / "kinemorph" / "drilling" / "materials.db");
  EXPECT_EQ(fs::path(FormationDB()->FileName()), Config / "kinemorph" / "drilling" / "formations.db");
  EXPECT_EQ(StopDrillstringModule(), "");
  EXPECT_EQ(DSOptions(), nullptr);
  EXPECT_EQ(MaterialDB(), nullptr);
  EXPECT_TRUE(DSDataFolder.empty());
  // Nothing changed, nothing written: neither in the library nor for the user.
  EXPECT_TRUE(Snapshot(Root).empty());
}

TEST_F(ModuleState, OptionsKeepTheirValuesFromOneStartToTheNextInTheUsersFolder) {
  StartDrillstringModule(Root.string());
  DSOptions()->UnitSystem = 2;
  DSOptions()->DS_UseDefaultGeometry = false;
  EXPECT_EQ(StopDrillstringModule(), "");
  // Only the two options that changed are written, in the order of the
  // options file, and only into the user's file.
  EXPECT_EQ(ReadAll(UserFile()), "[General]\r\nUnitSystem=Imperial\r\n[DrillstringEditor]\r\nDS_UseDefaultGeometry=false\r\n");
  EXPECT_FALSE(fs::exists(Root / "drilling"));
  StartDrillstringModule(Root.string());
  EXPECT_EQ(DSOptions()->UnitSystem, 2);
  EXPECT_FALSE(DSOptions()->DS_UseDefaultGeometry);
  EXPECT_EQ(StopDrillstringModule(), "");
  // and once more, unchanged
  StartDrillstringModule(Root.string());
  EXPECT_EQ(DSOptions()->UnitSystem, 2);
  DSOptions()->UnitSystem = 1;
  EXPECT_EQ(StopDrillstringModule(), "");
  EXPECT_EQ(ReadAll(UserFile()), "[General]\r\nUnitSystem=SI\r\n[DrillstringEditor]\r\nDS_UseDefaultGeometry=false\r\n");
}

// The installed files are the defaults, the user's file is read over them;
// neither is written when nothing changes, and a change goes to the
// user's file only.
TEST_F(ModuleState, TheInstalledFilesAreDefaultsAndStayAsTheyAre) {
  WriteAll(Root / "drilling" / "Options.ini",
           "; installed\r\n[General]\r\nUnitSystem=Imperial\r\nUserMode=user\r\n[WellpathEditor]\r\nWP_PlotCount=1\r\n"
           "[WP_Plot_1]\r\nAbsTypeIndex=2\r\nOrdTypeIndex=3\r\n");
  WriteAll(Root / "drilling" / "materials.db",
           "<MaterialDatabase><Items><Material><Caption>Installed steel</Caption></Material></Items></MaterialDatabase>");
  WriteAll(UserFile(), "[General]\r\nUnitSystem=Custom\r\n");
  const auto library = Snapshot(Root / "drilling");
  StartDrillstringModule(Root.string());
  EXPECT_EQ(DSOptions()->UnitSystem, 3);
  EXPECT_EQ(DSOptions()->UserMode(), umUser);
  EXPECT_EQ(DSOptions()->WP_Plot_AbsTypes(), (TIntArray{2}));
  ASSERT_EQ(MaterialDB()->Count(), 1);
  EXPECT_EQ(MaterialDB()->Items(0)->Caption(), "Installed steel");
  EXPECT_EQ(StopDrillstringModule(), "");
  EXPECT_EQ(Snapshot(Root / "drilling"), library);
  EXPECT_EQ(ReadAll(UserFile()), "[General]\r\nUnitSystem=Custom\r\n");
  // A changed plot goes to the user's file; the installed one stays.
  StartDrillstringModule(Root.string());
  DSOptions()->SetWP_Plot_OrdType(0, 9);
  // A changed database is saved as the user's copy.
  AddNewMaterialToDB(MaterialDB())->SetCaption("Mine");
  EXPECT_TRUE(MaterialDB()->SaveToFile());
  EXPECT_EQ(StopDrillstringModule(), "");
  EXPECT_EQ(Snapshot(Root / "drilling"), library);
  EXPECT_EQ(ReadAll(UserFile()), "[General]\r\nUnitSystem=Custom\r\n[WP_Plot_1]\r\nOrdTypeIndex=9\r\n");
  StartDrillstringModule(Root.string());
  EXPECT_EQ(DSOptions()->GetWP_Plot_OrdType(0), 9);
  EXPECT_EQ(DSOptions()->GetWP_Plot_AbsType(0), 2);
  EXPECT_EQ(MaterialDB()->Count(), 2);
  EXPECT_EQ(StopDrillstringModule(), "");
}

// A user's folder that cannot be written: the end tells so and frees the
// module all the same; it raises nothing.
TEST_F(ModuleState, AnOptionsFileThatCannotBeWrittenIsToldWithoutRaising) {
  WriteAll(Root / "plain-file", "x");
  ::setenv("XDG_CONFIG_HOME", (Root / "plain-file").c_str(), 1);
  StartDrillstringModule(Root.string());
  DSOptions()->UnitSystem = 2;
  std::string problem = "not called";
  EXPECT_NO_THROW(problem = StopDrillstringModule());
  EXPECT_NE(problem.find("the drill-string options cannot be saved"), std::string::npos) << problem;
  EXPECT_NE(problem.find((Root / "plain-file").string()), std::string::npos) << problem;
  EXPECT_EQ(DSOptions(), nullptr);
  EXPECT_EQ(MaterialDB(), nullptr);
  EXPECT_TRUE(DSDataFolder.empty());
}

TEST_F(ModuleState, WithoutALibraryFolderNothingIsReadOrWritten) {
  const fs::path old = fs::current_path();
  fs::current_path(Root);
  StartDrillstringModule("");
  EXPECT_TRUE(DSDataFolder.empty());
  EXPECT_NE(DSOptions(), nullptr);
  DSOptions()->UnitSystem = 2;
  EXPECT_EQ(StopDrillstringModule(), "");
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
    // The fault stays known to the commands that refuse to run on it.
    EXPECT_EQ(DrillstringOptionsFault(), e.what());
  }
  EXPECT_NE(DSOptions(), nullptr);
  EXPECT_NE(MaterialDB(), nullptr);
  EXPECT_EQ(StopDrillstringModule(), "");
  EXPECT_EQ(DrillstringOptionsFault(), "");
  // A faulty user's file is named in the same way; the installed one is read.
  WriteAll(Root / "drilling" / "Options.ini", "[General]\r\nUnitSystem=Imperial\r\n");
  WriteAll(UserFile(), "[WellpathEditor]\r\nWP_PlotCount=1e9\r\n");
  try {
    StartDrillstringModule(Root.string());
    ADD_FAILURE() << "no error";
  } catch (const EConvertError& e) {
    EXPECT_NE(std::string(e.what()).find(UserFile().string()), std::string::npos) << e.what();
    EXPECT_EQ(DrillstringOptionsFault(), e.what());
  }
  EXPECT_EQ(DSOptions()->UnitSystem, 2);
  EXPECT_EQ(StopDrillstringModule(), "");
  // A start on sound files has no fault.
  WriteAll(UserFile(), "[WellpathEditor]\r\nWP_PlotCount=2\r\n");
  StartDrillstringModule(Root.string());
  EXPECT_EQ(DrillstringOptionsFault(), "");
  EXPECT_EQ(StopDrillstringModule(), "");
}

}  // namespace
}  // namespace zq::modules::drillstring
