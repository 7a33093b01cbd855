// The fluid viewer on a copy of the shipped fluid database: its list of
// fluids, a file that does not load leaving the window as it was, "PVT..."
// and "Rheology..." opening the editors on the selected fluid with a change
// taken by OK written back to the file, and the "Fluid..." item of the
// Drilling menu asking for a file (the module's own proposed).

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "cmake/TestPaths.h"
#include "modules/drillstring/ModuleState.h"
#include "modules/drillstring/tests/DrillstringTestSupport.h"
#include "modules/drillstring/ui/DrillStringWindows.h"
#include "modules/drillstring/ui/FluidEditorHelpers.h"
#include "modules/drillstring/ui/FluidViewerForm.h"
#include "modules/drillstring/ui/PVTDataEditorForm.h"
#include "modules/drillstring/ui/RheologyDataEditorForm.h"
#include "modules/drillstring/units/Units.h"
#include "platform/FileDialogs.h"
#include "platform/ui/Responder.h"
#include "platform/ui/testing/UiTesting.h"
#include "shell/main/DrillingMenu.h"

namespace zq::modules::drillstring {
namespace {

namespace t = ui::testing;
namespace fs = std::filesystem;
using testing::ReadAll;

const fs::path kShipped = fs::path(ZQ_SOURCE_DIR) / "data/drilling/fluids.db";

// The installation's fluids.db is File (in the module's data folder,
// Root); the user's configuration folder is Root/config, where a change of
// the installation's database goes (UserFile).
class FluidViewer : public testing::TScratchTest {
 protected:
  fs::path File, UserFile;
  std::string SavedFolder, SavedConfig;
  bool HadConfig = false;
  void SetUp() override {
    TScratchTest::SetUp();
    fluidui::Options().UnitSystem = usSI;
    File = Root / "fluids.db";
    fs::copy_file(kShipped, File);
    SavedFolder = ModuleFolder;
    ModuleFolder = Root.string();
    if (const char* c = std::getenv("XDG_CONFIG_HOME")) {
      HadConfig = true;
      SavedConfig = c;
    }
    ::setenv("XDG_CONFIG_HOME", (Root / "config").c_str(), 1);
    UserFile = Root / "config" / "kinemorph" / "drilling" / "fluids.db";
  }
  void TearDown() override {
    platform::SetFileDialogHandler(nullptr);
    UninstallDrillStringWindows();
    delete PVTDataEditorForm();
    delete RheologyDataEditorForm();
    SetPVTDataEditorHook(nullptr);
    SetRheologyDataEditorHook(nullptr);
    FreeGlobalFluidDatabase();
    ModuleFolder = SavedFolder;
    if (HadConfig)
      ::setenv("XDG_CONFIG_HOME", SavedConfig.c_str(), 1);
    else
      ::unsetenv("XDG_CONFIG_HOME");
    TScratchTest::TearDown();
  }
  // The user's database as it reads from its file now.
  std::unique_ptr<TFluidDatabase> Reread() {
    auto db = std::make_unique<TFluidDatabase>();
    db->LoadFromFile(UserFile.string(), false);
    return db;
  }
};

TEST_F(FluidViewer, ListsTheFluidsOfTheFile) {
  TFluidViewerForm form(nullptr);
  EXPECT_FALSE(form.btnPVT->Enabled());
  EXPECT_FALSE(form.btnRheology->Enabled());
  std::string error;
  ASSERT_TRUE(form.OpenFile(File.string(), error)) << error;
  const ui::TStringGrid& g = *form.sgFluids;
  ASSERT_EQ(g.RowCount(), 3);
  // The shipped file: fresh water (Newtonian, 998.2 kg/m3) and a 12 ppg mud
  // (Bingham plastic, 12 · 119.826 kg/m3).
  EXPECT_EQ(g.Cells(1, 1), "Water");
  EXPECT_DOUBLE_EQ(std::stod(g.Cells(2, 1)), 998.2);
  EXPECT_EQ(g.Cells(3, 1), "Newtonian");
  EXPECT_EQ(g.Cells(1, 2), "Mud 12 ppg");
  EXPECT_NEAR(std::stod(g.Cells(2, 2)), 12 * 119.826427, 5e-3);  // six digits shown
  EXPECT_EQ(g.Cells(3, 2), "Bingham Plastic");
  EXPECT_EQ(form.Caption(), "Fluid - " + File.string());
  EXPECT_EQ(form.SelectedFluid(), form.Database().Fluid(0));
  form.SelectFluid(1);
  EXPECT_EQ(form.SelectedFluid()->Caption(), "Mud 12 ppg");
  EXPECT_TRUE(form.btnPVT->Enabled());
  EXPECT_TRUE(form.btnRheology->Enabled());
  // The window as a person sees it.
  EXPECT_FALSE(t::RenderToPng(form, "fluid_viewer_shipped").empty());
}

// In imperial units the density shows in ppg (119.826427 kg/m3).
TEST_F(FluidViewer, ImperialUnitsShowTheDensityInPpg) {
  fluidui::Options().UnitSystem = usImperial;
  TFluidViewerForm form(nullptr);
  std::string error;
  const bool opened = form.OpenFile(File.string(), error);
  fluidui::Options().UnitSystem = usSI;
  ASSERT_TRUE(opened) << error;
  const ui::TStringGrid& g = *form.sgFluids;
  EXPECT_EQ(g.Cells(2, 0), "Density, ppg");
  EXPECT_NEAR(std::stod(g.Cells(2, 1)), 998.2 / 119.826427, 5e-6);
  EXPECT_EQ(g.Cells(2, 2), "12");  // the 12 ppg mud
  EXPECT_FALSE(t::RenderToPng(form, "fluid_viewer_imperial").empty());
}

TEST_F(FluidViewer, AFileThatDoesNotLoadLeavesTheWindowAsItWas) {
  TFluidViewerForm form(nullptr);
  std::string error;
  ASSERT_TRUE(form.OpenFile(File.string(), error)) << error;
  const fs::path notFluids = Root / "string.db";
  fs::copy_file(fs::path(ZQ_SOURCE_DIR) / "data/drilling/samples/rotary.drs", notFluids);
  const fs::path broken = Root / "broken.db";
  testing::WriteAll(broken, "<FluidDatabase><Items><fluid>");
  for (const fs::path& bad : {Root / "missing.db", notFluids, broken}) {
    error.clear();
    EXPECT_FALSE(form.OpenFile(bad.string(), error)) << bad;
    EXPECT_NE(error.find(bad.string()), std::string::npos) << error;
    EXPECT_EQ(form.FileName(), File.string());
    EXPECT_EQ(form.Database().Count(), 2);
    EXPECT_EQ(form.sgFluids->Cells(1, 1), "Water");
  }
}

// PVT... on the selected fluid of the installation's database: OK with a
// change writes the user's copy, which the window shows from then on;
// Cancel, or OK without a change, writes nothing. The installation's file
// stays byte for byte.
TEST_F(FluidViewer, PVTOnTheSelectedFluidWritesAChangeTakenWithOk) {
  TFluidViewerForm form(nullptr);
  std::string error;
  ASSERT_TRUE(form.OpenFile(File.string(), error)) << error;
  form.SelectFluid(1);
  const std::string before = ReadAll(File);
  // The module's own database is loaded: it follows the user's file.
  LoadGlobalFluidDatabase(Root.string(), UserDrillingFolder());
  ASSERT_NE(FluidDB(), nullptr);
  struct TCase {
    bool Change, Ok, Written;
  } cases[] = {{true, false, false}, {false, true, false}, {true, true, true}};
  for (const TCase& c : cases) {
    std::string edited;
    ui::TScriptedResponder r;
    r.OnModalForm([&](ui::TCustomForm& f) {
      auto& e = dynamic_cast<TPVTDataEditorForm&>(f);
      edited = e.lcPVTData ? std::to_string(e.lcPVTData->D_A1) : "";
      if (c.Change) {
        ASSERT_TRUE(e.sgQuadratic->FocusCell(0, 1));
        e.sgQuadratic->SetCells(0, 1, "1500");
        uint16_t key = ui::VK_RETURN;
        e.sgQuadratic->OnKeyDown(e.sgQuadratic, key, {});
      }
      t::MouseClick(c.Ok ? *e.btnOK : *e.btnCancel);
    });
    EXPECT_EQ(form.EditPVT(), c.Written);
    EXPECT_EQ(edited, std::to_string(1617.65676877811));  // the mud's, not the water's
    EXPECT_EQ(fs::exists(UserFile), c.Written);
    EXPECT_EQ(ReadAll(File), before);
  }
  EXPECT_EQ(form.FileName(), UserFile.string());
  EXPECT_EQ(form.Caption(), "Fluid - " + UserFile.string());
  std::unique_ptr<TFluidDatabase> back = Reread();
  ASSERT_EQ(back->Count(), 2);
  EXPECT_EQ(back->Fluid(1)->DensityPVTData->D_A1, 1500);
  EXPECT_EQ(back->Fluid(0)->DensityPVTData->D_A1, 1000.6);
  EXPECT_EQ(form.Database().Fluid(1)->DensityPVTData->D_A1, 1500);
  ASSERT_NE(FluidDB(), nullptr);
  ASSERT_EQ(FluidDB()->Count(), 2);
  EXPECT_EQ(FluidDB()->Fluid(1)->DensityPVTData->D_A1, 1500);
}

TEST_F(FluidViewer, RheologyOnTheSelectedFluidWritesTheModelChosen) {
  TFluidViewerForm form(nullptr);
  std::string error;
  ASSERT_TRUE(form.OpenFile(File.string(), error)) << error;
  ui::TScriptedResponder r;
  r.OnModalForm([&](ui::TCustomForm& f) {
    auto& e = dynamic_cast<TRheologyDataEditorForm&>(f);
    ASSERT_TRUE(e.sgCoeffs->FocusCell(3, 1));
    e.sgCoeffsClick(e.sgCoeffs);
    ASSERT_TRUE(e.cbModelType->Visible());
    e.cbModelType->SelectByUser(1);  // Power Law
    t::MouseClick(*e.btnOK);
  });
  const std::string before = ReadAll(File);
  EXPECT_TRUE(form.EditRheology());
  EXPECT_EQ(form.sgFluids->Cells(3, 1), "Power Law");
  EXPECT_EQ(ReadAll(File), before);
  std::unique_ptr<TFluidDatabase> back = Reread();
  ASSERT_EQ(back->Count(), 2);
  EXPECT_EQ(back->Fluid(0)->Caption(), "Water");
  EXPECT_EQ(back->Fluid(0)->RheologyModelData->RheologyModelType(), rmtPowerLaw);
  EXPECT_EQ(back->Fluid(1)->RheologyModelData->RheologyModelType(), rmtBinghamPlastic);
}

// The menu's road: the item proposes the module's fluids.db; cancelled,
// nothing shows; a missing file is told by name; a good one opens the
// viewer, from which PVT... reaches the editor.
TEST_F(FluidViewer, TheFluidItemAsksForAFileAndShowsIt) {
  InstallDrillStringWindows();
  ASSERT_TRUE(bool(shell::DrillingMenuHooks.Fluid));
  ui::TScriptedResponder r;
  r.CancelFile();
  EXPECT_FALSE(ShowFluidViewer());
  ASSERT_EQ(r.FileRequests.size(), 1u);
  EXPECT_EQ(r.FileRequests[0].FileName, (Root / "fluids.db").string());
  EXPECT_TRUE(r.Messages.empty());
  EXPECT_TRUE(r.ModalCaptions.empty());
  r.AnswerFile((Root / "missing.db").string());
  EXPECT_FALSE(ShowFluidViewer());
  ASSERT_EQ(r.Messages.size(), 1u);
  EXPECT_NE(r.Messages[0].Text.find((Root / "missing.db").string()), std::string::npos) << r.Messages[0].Text;
  EXPECT_TRUE(r.ModalCaptions.empty());
  r.AnswerFile(File.string());
  std::string title, pvtOn;
  r.OnModalForm([&](ui::TCustomForm& f) {
    auto& v = dynamic_cast<TFluidViewerForm&>(f);
    title = v.Caption();
    v.SelectFluid(1);
    t::MouseClick(*v.btnPVT);
    t::MouseClick(*v.btnClose);
  });
  r.OnModalForm([&](ui::TCustomForm& f) {
    auto& e = dynamic_cast<TPVTDataEditorForm&>(f);
    pvtOn = e.lcPVTData ? std::to_string(e.lcPVTData->D_A1) : "";
    t::MouseClick(*e.btnCancel);
  });
  shell::DrillingMenuHooks.Fluid();
  EXPECT_EQ(title, "Fluid - " + File.string());
  EXPECT_EQ(pvtOn, std::to_string(1617.65676877811));
  EXPECT_EQ(r.ModalCaptions.size(), 2u);
  EXPECT_EQ(r.UnansweredForms, 0);
  EXPECT_EQ(r.Messages.size(), 1u);
}

// The menu's road on an installation the user does not write: a change
// goes to the user's configuration folder, after which the item proposes
// the user's copy; a file of the user's own choosing is written in place.
// A user's folder that cannot be made (beneath a plain file) is told, the
// change stays unwritten and the installation as it was.
TEST_F(FluidViewer, TheInstallationsDatabaseIsNeverWritten) {
  InstallDrillStringWindows();
  ASSERT_TRUE(bool(shell::DrillingMenuHooks.Fluid));
  // The installation in a folder of its own that nobody may write.
  const fs::path installation = Root / "installation";
  fs::create_directories(installation);
  fs::rename(File, installation / "fluids.db");
  File = installation / "fluids.db";
  ModuleFolder = installation.string();
  testing::WriteAll(Root / "config-file", "");
  const std::string installed = ReadAll(File);
  struct TReadOnly {
    fs::path Folder;
    explicit TReadOnly(fs::path F) : Folder(std::move(F)) {
      std::error_code ec;
      fs::permissions(Folder, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                      fs::perm_options::remove, ec);
    }
    ~TReadOnly() {
      std::error_code ec;
      fs::permissions(Folder, fs::perms::owner_write, fs::perm_options::add, ec);
    }
  } readOnly(installation);
  auto changeDensity = [](ui::TScriptedResponder& r, const std::string& Value) {
    r.OnModalForm([](ui::TCustomForm& f) {
      auto& v = dynamic_cast<TFluidViewerForm&>(f);
      v.SelectFluid(1);
      t::MouseClick(*v.btnPVT);
      t::MouseClick(*v.btnClose);
    });
    r.OnModalForm([Value](ui::TCustomForm& f) {
      auto& e = dynamic_cast<TPVTDataEditorForm&>(f);
      ASSERT_TRUE(e.sgQuadratic->FocusCell(0, 1));
      e.sgQuadratic->SetCells(0, 1, Value);
      uint16_t key = ui::VK_RETURN;
      e.sgQuadratic->OnKeyDown(e.sgQuadratic, key, {});
      t::MouseClick(*e.btnOK);
    });
  };
  {
    ui::TScriptedResponder r;
    r.AnswerFile(File.string());
    changeDensity(r, "1500");
    shell::DrillingMenuHooks.Fluid();
    ASSERT_EQ(r.FileRequests.size(), 1u);
    EXPECT_EQ(r.FileRequests[0].FileName, File.string());
    EXPECT_TRUE(r.Messages.empty());
    EXPECT_EQ(r.UnansweredForms, 0);
  }
  EXPECT_EQ(ReadAll(File), installed);
  ASSERT_TRUE(fs::exists(UserFile));
  EXPECT_EQ(Reread()->Fluid(1)->DensityPVTData->D_A1, 1500);
  {
    // The user's copy is proposed and written in place.
    ui::TScriptedResponder r;
    r.AnswerFile(UserFile.string());
    changeDensity(r, "1600");
    shell::DrillingMenuHooks.Fluid();
    ASSERT_EQ(r.FileRequests.size(), 1u);
    EXPECT_EQ(r.FileRequests[0].FileName, UserFile.string());
    EXPECT_TRUE(r.Messages.empty());
  }
  EXPECT_EQ(Reread()->Fluid(1)->DensityPVTData->D_A1, 1600);
  EXPECT_EQ(ReadAll(File), installed);
  {
    // No user's folder can be made: told, nothing written.
    fs::remove(UserFile);
    ::setenv("XDG_CONFIG_HOME", (Root / "config-file").c_str(), 1);
    ui::TScriptedResponder r;
    r.AnswerFile(File.string());
    changeDensity(r, "1700");
    shell::DrillingMenuHooks.Fluid();
    ASSERT_FALSE(r.Messages.empty());
    EXPECT_NE(r.Messages.back().Text.find("cannot be written"), std::string::npos) << r.Messages.back().Text;
    EXPECT_NE(r.Messages.back().Text.find((Root / "config-file").string()), std::string::npos)
        << r.Messages.back().Text;
    EXPECT_EQ(r.UnansweredForms, 0);
  }
  EXPECT_EQ(ReadAll(File), installed);
}

}  // namespace
}  // namespace zq::modules::drillstring
