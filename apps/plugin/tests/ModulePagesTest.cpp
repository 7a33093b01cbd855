// Module pages of the simulation window, opened on sample folders as
// `zqrun --inspect` opens them, after the library's own start-up:
//  - the tire rig sample's page "Испытательный стенд" shows the rig's six
//    values before any run: speed and load bound to the sample's
//    identifiers v0 = 5 and fz = 1000, the four others at their default 0
//    (the sample has no r_contact, sx, alpha, gamma); a value typed there
//    that no identifier holds is the one the run's rig uses;
//  - the pneumatic editor's "Проверить" on a sound system answers that no
//    errors were found (not a word about expressions).

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "apps/plugin/Units.h"
#include "apps/plugin/tests/LibraryRegistry.h"
#include "base/LocalisedStrings.h"
#include "base/ui/ZQComps.h"
#include "modules/ancf/ANCFSimSubsystem.h"
#include "modules/ancf/tire/ANCFTire.h"
#include "modules/ancf/ui/ANCFDataForm.h"
#include "modules/ancf/ui/ANCFPage.h"
#include "modules/ancf/ui/TireTestRigParameterForm.h"
#include "modules/pneumatics/forms/PSDataForm.h"
#include "platform/Dialogs.h"
#include "platform/ui/testing/UiTesting.h"
#include "simshell/ConfigText.h"
#include "simshell/ui/InspectWindows.h"
#include "simshell/ui/IntegrationForm.h"
#include "simshell/ui/SimulationForm.h"

using namespace zq;
namespace fs = std::filesystem;
namespace t = zq::ui::testing;

namespace {

class ModulePages : public ::testing::Test {
 protected:
  void SetUp() override {
    apps::testing::PrepareLibraryRegistry();
    apps::StartupUnits();
    Root = fs::temp_directory_path() / ("zq-module-pages-" + std::to_string(::getpid()));
    fs::remove_all(Root);
    fs::create_directories(Root);
    fOldHandler = platform::SetMessageHandler([this](const platform::TMessageRequest& r) {
      Messages.push_back(r);
      return platform::TMessageAnswer{platform::DismissResult(r.Buttons), false};
    });
  }
  void TearDown() override {
    platform::SetMessageHandler(fOldHandler);
    apps::ShutdownUnits();
    fs::remove_all(Root);
  }
  fs::path Sample(const char* Name) {
    fs::copy(fs::path(ZQ_SOURCE_DIR) / "data" / "samples" / Name, Root / Name);
    return Root / Name;
  }
  void InWindow(const fs::path& Folder, const std::function<void(simshell::TIntegrationForm&)>& Act) {
    std::string error;
    bool acted = false;
    const int code = simshell::InspectModelInWindows(Folder.string(), error, [&] {
      ASSERT_NE(simshell::SimulationForm, nullptr);
      ASSERT_NE(simshell::IntegrationForm, nullptr);
      Act(*simshell::IntegrationForm);
      acted = true;
      simshell::SimulationForm->LeaveSimulation();
    });
    ASSERT_EQ(code, 0) << error;
    ASSERT_TRUE(acted);
  }
  fs::path Root;
  std::vector<platform::TMessageRequest> Messages;

 private:
  platform::TMessageHandler fOldHandler;
};

TEST_F(ModulePages, TheRigSamplesPageShowsTheRigValuesBeforeAnyRun) {
  const fs::path dir = Sample("AncfTireRigModel");
  InWindow(dir, [&](simshell::TIntegrationForm& inspector) {
    ASSERT_NE(inspector.tsANCF, nullptr);
    ASSERT_TRUE(inspector.tsANCF->TabVisible());
    auto* page = dynamic_cast<modules::ancf::TANCFPageForm*>(inspector.ANCFPForm);
    ASSERT_NE(page, nullptr);
    modules::ancf::TANCFDataForm* data = page->ANCFPForm;
    ASSERT_TRUE(data->tsTestRig->TabVisible());
    modules::ancf::TTireTestRigParameterForm* rig = data->TireTestRigParameterForm;
    ASSERT_NE(rig, nullptr);
    ASSERT_NE(rig->TireRigParameters, nullptr) << "the rig page is empty";
    const base::TZQStringGrid& g = *rig->sgIdentData;
    ASSERT_EQ(g.RowCount(), 7);
    std::vector<std::string> idents, values;
    for (int r = 1; r < 7; ++r) {
      idents.push_back(g.Cells(1, r));
      values.push_back(g.Cells(2, r));
    }
    EXPECT_EQ(idents, (std::vector<std::string>{"v0", "fz", "", "", "", ""}));
    EXPECT_EQ(values, (std::vector<std::string>{"5", "1000", "0", "0", "0", "0"}));
    EXPECT_EQ(g.Cells(0, 2), "Load");
    // A static radius typed there (no identifier holds it) stays when the
    // run's start makes the set anew; the speed is the identifier's.
    rig->TireRigParameters->GetIdentifierData(2)->SetValue(0.31);
    modules::ancf::TANCFTire* tire = nullptr;
    for (modules::ancf::TANCFTire* t : modules::ancf::ANCFTireList()) tire = t;
    ASSERT_NE(tire, nullptr);
    tire->FirstInit();
    ASSERT_NE(tire->TireTestRigParameters, nullptr);
    EXPECT_EQ(tire->TireTestRigParameters->GetIdentifierData(2)->GetIdentifierValue(), 0.31);
    EXPECT_EQ(tire->TireTestRigParameters->V0(), 5);
    // The page follows the run's new set.
    inspector.RunStarted();
    EXPECT_EQ(rig->TireRigParameters, tire->TireTestRigParameters.get());
  });
}

TEST_F(ModulePages, ThePneumaticCheckSaysWhatItFoundForASystem) {
  const fs::path dir = Sample("AirSpringTankModel");
  InWindow(dir, [&](simshell::TIntegrationForm& inspector) {
    auto* editor = dynamic_cast<modules::pneumatics::TPSDataForm*>(inspector.PSDataForm);
    ASSERT_NE(editor, nullptr) << "no pneumatic page";
    // The sample's run configuration (its system and the spring's table
    // file), as the window's Load reads it.
    simshell::ReadIcfFile((dir / "AirSpringTankModel.icf").string(), false, false, simshell::icfAll);
    inspector.RefreshPneumatics();
    Messages.clear();
    t::MouseClick(*editor->tbVerify);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].Text, "No errors found.");
    EXPECT_EQ(Messages[0].Type, platform::mtInformation);
  });
}

}  // namespace
