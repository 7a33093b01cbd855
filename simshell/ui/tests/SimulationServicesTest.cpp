// The simulation window's services on the crank-slider: the menus for the
// open and the closed model and while busy, the configuration-set menu
// (names with '&' too), the control desks, the recent models, and closing
// the model with its last set, also when the save fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <utility>

#include <QAction>
#include <QMenu>
#include <QPixmap>
#include <QString>

#include "base/LocalisedStrings.h"
#include "base/Startup.h"
#include "platform/rtl/Format.h"
#include "platform/ui/Responder.h"
#include "platform/ui/testing/UiTesting.h"
#include "sim/core/MainObject.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "simshell/config/ConfigurationSets.h"
#include "graphs/filter/FilterGraphs.h"
#include "graphs/gradient/GradientGraphs.h"
#include "model/elements/Identifiers.h"
#include "model/ui/NewSymbols.h"
#include "results/ui/VarListForm.h"
#include "results/ui/VarWizard.h"
#include "simshell/ui/IdentServiceForm.h"
#include "simshell/ui/IntegrationForm.h"
#include "simshell/ui/SimulationDataModule.h"
#include "simshell/ui/SimulationForm.h"
#include "simshell/ui/tests/ShellWindowsFixture.h"

using namespace zq;
using namespace zq::simshell;
namespace fs = std::filesystem;

namespace {

class SimulationServices : public simshell::testing::ShellModel {
 protected:
  void SetUp() override {
    simshell::testing::ShellModel::SetUp();
    sim::ModelFolder = Dir.string();
    sim::ModelName = "CrankSlider";
    Form = new TSimulationForm(nullptr);
  }
  void TearDown() override {
    delete Form;
    simshell::testing::ShellModel::TearDown();
    sim::ModelName.clear();
    fs::remove_all(Dir.parent_path());
  }
  TSimulationForm* Form = nullptr;
  ui::TScriptedResponder Responder;
};

// Records the load of a set and can fail the save.
class TSteps : public TConfigurationSteps {
 public:
  std::vector<std::string> Loaded;
  bool FailSave = false;
  int Warnings = 0;
  int ReadPar(const std::string& F) override {
    Loaded.push_back(fs::path(F).filename().string());
    return 0;
  }
  void ReadIcf(const std::string& F) override { Loaded.push_back(fs::path(F).filename().string()); }
  void SaveIcf(const std::string& F) override {
    if (FailSave) throw std::runtime_error("no space");
    TConfigurationSteps::SaveIcf(F);
  }
  void ShowSaveFailure(const std::string& F, const std::string& R) override {
    ++Warnings;
    EXPECT_EQ(fs::path(F).filename(), "last.icf");
    EXPECT_EQ(R, "no space");
  }
};

TEST_F(SimulationServices, TheMenusFollowTheModelUnlessBusy) {
  for (const char* f : {"a.icf", "a.par", "b.icf", "R&D.icf", "R&D.par"}) std::ofstream(Dir / f) << "x";
  struct TCase {
    bool Loaded;
    int Busy;
    bool Enabled;
    int SetItems;
  } cases[] = {{true, 0, true, 3}, {false, 0, false, 3}, {true, 1, false, 3}};
  for (const TCase& c : cases) {
    Form->miCloseModel->SetEnabled(!c.Loaded);
    Form->BusyCount = c.Busy;
    Form->RefreshSimulationWindowMenus(c.Loaded);
    const bool expected = c.Busy >= 1 ? !c.Loaded : c.Loaded;
    EXPECT_EQ(Form->miCloseModel->Enabled(), expected) << c.Loaded << c.Busy;
    EXPECT_EQ(Form->miReadConfiguration->Enabled(), c.Busy >= 1 ? Form->miReadConfiguration->Enabled() : c.Loaded);
  }
  Form->BusyCount = 0;
  Form->RefreshSimulationWindowMenus(true);
  EXPECT_EQ(Form->Caption(), Format(base::LocalisedStrings(425), {Dir.string()}));
  ASSERT_EQ(Form->miReadConfiguration->Count(), 3);  // the fixed item, "R&D", "a"
  EXPECT_EQ(Form->miReadConfiguration->Items(0), Form->miReadDesktop);
  EXPECT_EQ(Form->miReadConfiguration->Items(1)->Hint, "R&D");
  EXPECT_EQ(Form->miReadConfiguration->Items(2)->Hint, "a");
  // Refilling leaves no item behind.
  Form->FillConfigurationMenu();
  EXPECT_EQ(Form->miReadConfiguration->Count(), 3);
  Form->RefreshSimulationWindowMenus(false);
  EXPECT_EQ(Form->Caption(), base::LocalisedStrings(424));
}

// The File menu and its configuration sets as a person sees them.
TEST_F(SimulationServices, PicturesOfTheFileMenuWithTwoSets) {
  for (const char* f : {"Start.icf", "Start.par", "Braking.icf", "Braking.par"}) std::ofstream(Dir / f) << "x";
  Form->RefreshSimulationWindowMenus(true);
  ASSERT_EQ(Form->miReadConfiguration->Count(), 3);
  EXPECT_EQ(Form->miReadConfiguration->Items(1)->Caption(), "Braking");
  EXPECT_EQ(Form->miReadConfiguration->Items(2)->Caption(), "Start");
  ui::testing::ShowAndActivate(*Form);
  const std::pair<ui::TMenuItem*, const char*> menus[] = {{Form->miFile, "simulation_file_menu"},
                                                         {Form->miReadConfiguration, "simulation_file_menu_sets"}};
  for (const auto& [item, name] : menus) {
    QMenu* m = item->QtAction()->menu<QMenu*>();
    ASSERT_NE(m, nullptr) << name;
    m->adjustSize();
    EXPECT_TRUE(m->grab().save(QString::fromStdString(ui::testing::ShotsDirectory() + "/" + name + ".png"))) << name;
  }
}

TEST_F(SimulationServices, ASetWithAnAmpersandInItsNameLoadsByThatName) {
  for (const char* f : {"R&D.icf", "R&D.par"}) std::ofstream(Dir / f) << "x";
  TSteps steps;
  SetConfigurationSteps(&steps);
  Form->FillConfigurationMenu();
  ui::TMenuItem* item = Form->miReadConfiguration->Items(1);
  item->SetCaption("R&&D");  // what a menu may show
  item->Click();
  EXPECT_EQ(steps.Loaded, (std::vector<std::string>{"R&D.par", "R&D.icf"}));
  InstallWindowConfigurationSteps(true);
}

TEST_F(SimulationServices, EnablingWaitsWhileBusy) {
  Form->BusyCount = 1;
  Form->EnableSimulationWindow(false);
  EXPECT_TRUE(Form->Enabled());
  Form->BusyCount = 0;
  Form->EnableSimulationWindow(false);
  EXPECT_FALSE(Form->Enabled());
  Form->EnableSimulationWindow(true);
}

TEST_F(SimulationServices, ControlDesksAndRecentModels) {
  Form->FillControlDeskMenu();
  EXPECT_EQ(Form->miActiveControlDesk->Count(), 0);
  for (const char* f : {"b.cp", "a.cp", "c.txt"}) std::ofstream(Dir / f) << "x";
  Form->FillControlDeskMenu();
  ASSERT_EQ(Form->miActiveControlDesk->Count(), 3);
  EXPECT_EQ(Form->miActiveControlDesk->Items(0)->Caption(), base::LocalisedStrings(359));
  EXPECT_TRUE(Form->miActiveControlDesk->Items(0)->Checked());
  EXPECT_EQ(Form->miActiveControlDesk->Items(1)->Caption(), "a.cp");
  Form->miActiveControlDesk->Items(2)->Click();
  EXPECT_EQ(Form->ActiveControlDesk, (Dir / "b.cp").string());
  EXPECT_FALSE(Form->miActiveControlDesk->Items(0)->Checked());
  Form->miActiveControlDesk->Items(0)->Click();
  EXPECT_EQ(Form->ActiveControlDesk, "");

  Form->RecentCapacity = 3;
  for (const char* m : {"/m/1", "/m/2", "/m/3", "/m/4"}) Form->AddRecentModel(m);
  EXPECT_EQ(Form->RecentModels, (std::vector<std::string>{"/m/4", "/m/3", "/m/2"}));
  Form->AddRecentModel("/m/2");
  EXPECT_EQ(Form->RecentModels, (std::vector<std::string>{"/m/2", "/m/4", "/m/3"}));
  EXPECT_EQ(Form->miReopen->Count(), 3);
  // The desktop's jump list keeps the paths as they came and shows the
  // newest RecentCapacity of them as actions that open them through zqopen.
  EXPECT_EQ(Form->JumpListPaths, (std::vector<std::string>{"/m/1", "/m/2", "/m/3", "/m/4"}));
  const char* data = std::getenv("XDG_DATA_HOME");
  ASSERT_TRUE(data);
  std::ifstream desktop(std::string(data) + "/applications/zqrun.desktop");
  const std::string text((std::istreambuf_iterator<char>(desktop)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("Actions=model1;model2;model3;\n"), std::string::npos) << text;
  // The launcher stands beside the program: the host's folder, or this
  // program's own when no host set one.
  const std::string folder = base::ProgramDirectory.empty()
                                 ? std::filesystem::canonical("/proc/self/exe").parent_path().string()
                                 : base::ProgramDirectory;
  EXPECT_NE(text.find("[Desktop Action model1]\nName=2\nExec=\"" + folder + "/zqopen\" \"/m/2\"\n"),
            std::string::npos)
      << text;
}

TEST_F(SimulationServices, ClosingSavesTheLastSetClosesTheInspectorAndFreesTheModel) {
  struct TCase {
    bool Fail;
    int Warnings;
  } cases[] = {{false, 0}, {true, 1}};
  for (const TCase& c : cases) {
    if (!sim::MainObject->ReadyForComputations) {
      std::string error;
      ASSERT_TRUE(sim::BatchRunHooks.OpenModel(Dir.string(), error)) << error;
      sim::ModelFolder = Dir.string();
      sim::ModelName = "CrankSlider";
    }
    fs::remove(Dir / "last.icf");
    TSteps steps;
    steps.FailSave = c.Fail;
    SetConfigurationSteps(&steps);
    ShowIntegrationForm(Form);
    ASSERT_NE(IntegrationForm, nullptr);
    Form->CloseSimulationModel();
    EXPECT_EQ(IntegrationForm, nullptr) << c.Fail;
    EXPECT_FALSE(sim::MainObject->ReadyForComputations) << c.Fail;
    EXPECT_EQ(fs::exists(Dir / "last.icf"), !c.Fail);
    EXPECT_TRUE(fs::exists(Dir / "last.par"));  // the other files are still written
    EXPECT_EQ(steps.Warnings, c.Warnings);
    EXPECT_EQ(sim::ModelFolder, Dir.string());  // the folder is back after a failure too
    EXPECT_EQ(sim::ModelName, "");
    EXPECT_EQ(Form->RecentModels.front(), Dir.string());
    InstallWindowConfigurationSteps(true);
  }
}

}  // namespace

namespace {

TEST_F(SimulationServices, AResultWindowJoinsTheWindowListAndLeavesIt) {
  // However the window goes away, the list no longer holds it, and the
  // next rebuild of the list (which looks at every listed window) is safe.
  struct Case {
    const char* Name;
    bool Close;
  };
  for (const Case c : {Case{"closed", true}, Case{"deleted without closing", false}}) {
    auto module = std::make_unique<TdmSimulation>(nullptr);
    results::TVarListForm* w = ShowResultFileWindow(false, {});
    ASSERT_NE(w, nullptr) << c.Name;
    results::TVarListForm* other = ShowResultFileWindow(false, {});
    ASSERT_NE(other, nullptr) << c.Name;
    // Pointers are only compared: a freed window is never looked into here.
    const auto listed = [&](TObject* Window) {
      const std::vector<TObject*>& list = *module->WindowList();
      return std::find(list.begin(), list.end(), Window) != list.end();
    };
    EXPECT_TRUE(listed(w)) << c.Name;
    TObject* const gone = w;
    if (c.Close) {
      w->Close();
      EXPECT_FALSE(listed(gone)) << c.Name;  // at once, before the window is freed
      ui::testing::Settle();
    } else {
      delete w;
    }
    EXPECT_FALSE(listed(gone)) << c.Name;
    EXPECT_TRUE(listed(other)) << c.Name;
    module->ReInitComboWindowList();
    const std::vector<ui::TCustomForm*> forms = module->WindowForms();
    EXPECT_EQ(forms, std::vector<ui::TCustomForm*>{other}) << c.Name;
    EXPECT_EQ(Form->cbWindowList->Items().Count(), 1) << c.Name;
    delete other;
    EXPECT_TRUE(module->WindowList()->empty()) << c.Name;
  }
}

}  // namespace

namespace {

TEST_F(SimulationServices, BothGraphWindowsAreSetUpFromTheSimulationWindow) {
  // Without an owner the simulation window owns the window; both kinds are
  // sized by the same set-up from its client area.
  Form->SetClientSize(800, 600);
  graphs::TZQFilterGraphs* f = CreateFilterGraphWindow(nullptr, true);
  graphs::TZQGradientGraphs* g = CreateGradientGraphWindow(nullptr, true);
  ASSERT_NE(f, nullptr);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(f->Owner(), Form);
  EXPECT_EQ(g->Owner(), Form);
  EXPECT_EQ(g->Width(), f->Width());
  EXPECT_EQ(g->Height(), f->Height());
  EXPECT_LT(f->Width(), Form->ClientWidth() / 2);
  EXPECT_LT(f->Height(), Form->ClientHeight() / 3);
  delete f;
  delete g;
}

// The edit command of a result window's list opens the chosen variable in
// the variable wizard.
TEST_F(SimulationServices, AResultWindowsEditCommandOpensTheVariableWizard) {
  results::TVarListForm* w = ShowResultFileWindow(false, {});
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(w->OnVariableShow) << "the list offers its edit command";
  ASSERT_EQ(results::NewVarWizFrm, nullptr);
  results::TVariableInfo info(nullptr);
  w->OnVariableShow(&info);
  EXPECT_NE(results::NewVarWizFrm, nullptr);
  delete results::NewVarWizFrm;
  delete w;
}

TEST_F(SimulationServices, TheVariableWizardNeedsAModel) {
  results::TNewVarWizFrm* w = ShowVariableWizard();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(ShowVariableWizard(), w);  // one wizard
  delete w;
  sim::ModelName.clear();
  const std::string folder = sim::ModelFolder;
  TObject* model = sim::SimulationModelObject;
  sim::SimulationModelObject = nullptr;
  EXPECT_EQ(ShowVariableWizard(), nullptr);
  ASSERT_FALSE(Responder.Messages.empty());
  EXPECT_EQ(Responder.Messages.back().Text, base::LocalisedStrings(426));
  sim::SimulationModelObject = model;
  sim::ModelFolder = folder;
}

}  // namespace

namespace {

// The identifier check through its two dialogs, on a model with the
// identifier k = 100 whose text is newer than its "last.par" (k = 250).
class IdentifierCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    graphics::InstallModelGraphicObjects();
    sim::InstallModelRunPasses();
    Root = fs::temp_directory_path() / ("zq-identcheck-" + std::to_string(::getpid()));
    fs::remove_all(Root);
    fs::create_directories(Root);
    fs::copy(fs::path(ZQ_SOURCE_DIR) / "simshell" / "tests" / "data" / "CrankSliderSpring", Root / "M");
    std::ofstream(Root / "M" / "last.par") << "par\nk = 250\n";
    const auto now = fs::file_time_type::clock::now();
    fs::last_write_time(Root / "M" / "last.par", now - std::chrono::hours(1));
    fs::last_write_time(Root / "M" / "input.dat", now);
    std::string error;
    ASSERT_TRUE(sim::BatchRunHooks.OpenModel((Root / "M").string(), error)) << error;
    sim::ModelFolder = (Root / "M").string();
    sim::ModelName = "M";
    Form = new TSimulationForm(nullptr);
  }
  void TearDown() override {
    delete Form;
    if (sim::BatchRunHooks.FreeModel) sim::BatchRunHooks.FreeModel();
    sim::ModelName.clear();
    fs::remove_all(Root);
  }
  double K() {
    auto* id =
        dynamic_cast<model::TIdentifier*>(sim::InputObject->GetElementByFullName(numerics::etIdentifier, "k"));
    return id ? id->Value() : -1;
  }
  fs::path Root;
  TSimulationForm* Form = nullptr;
  ui::TScriptedResponder Responder;
};

TEST_F(IdentifierCheck, TheThreeAnswersAndTheComparisonDialog) {
  struct TCase {
    int Answer;
    int Compare;  // the comparison dialog's result (0: not shown)
    double K;
  } cases[] = {{0, 0, 100}, {1, 0, 250}, {2, ui::mrOk, 250}, {2, ui::mrCancel, 100}};
  for (const TCase& c : cases) {
    std::string lines;
    Responder.OnModalForm([&](ui::TCustomForm& f) {
      auto* style = dynamic_cast<TIdentStyleForm*>(&f);
      ASSERT_NE(style, nullptr);
      EXPECT_EQ(style->RadioGroup1->ItemIndex(), 1);  // the last values preselected
      style->RadioGroup1->SetItemIndex(c.Answer);
    });
    if (c.Compare)
      Responder.OnModalForm([&](ui::TCustomForm& f) {
        auto* list = dynamic_cast<model::TIdentNotFoundForm*>(&f);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(f.Caption(), base::LocalisedStrings(2073));
        ASSERT_EQ(list->chkbNewValues->Items().Count(), 1);
        lines = list->chkbNewValues->Items()[0];
        f.SetModalResult(c.Compare);
      });
    TConfigurationRequests r;
    RestoreLastConfiguration(r, ConfigurationSteps());
    EXPECT_DOUBLE_EQ(K(), c.K) << c.Answer << " " << c.Compare;
    if (c.Compare) {
      EXPECT_NE(lines.find("k=250 (input.dat=100"), std::string::npos) << lines;
    }
    // Back to the model text's value for the next case.
    dynamic_cast<model::TIdentifier*>(sim::InputObject->GetElementByFullName(numerics::etIdentifier, "k"))
        ->SetExpression("100");
  }
  EXPECT_EQ(Responder.UnansweredForms, 0);
}

// Opening the model while the simulation window is up loads its last set,
// and the identifier check asks where the values come from (the model's
// text is newer than its "last.par").
TEST_F(IdentifierCheck, OpeningTheModelWithItsLastSetAsksForTheSource) {
  sim::BatchRunHooks.FreeModel();
  int asked = 0;
  Responder.OnModalForm([&](ui::TCustomForm& f) {
    auto* style = dynamic_cast<TIdentStyleForm*>(&f);
    ASSERT_NE(style, nullptr);
    ++asked;
    style->RadioGroup1->SetItemIndex(1);
    style->btnClose->Click();
  });
  ASSERT_TRUE(sim::MainObject->OpenObject(nullptr, "", true));
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(Responder.UnansweredForms, 0);
  EXPECT_DOUBLE_EQ(K(), 250);
}

}  // namespace
