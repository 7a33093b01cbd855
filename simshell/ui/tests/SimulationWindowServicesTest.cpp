// The windows the simulation window makes and wires, on the crank-slider:
// the graph windows' size from the owner's client area, the data module's
// handlers on graph and histogram windows, the orientation calculator and
// the track window kept once, the selection of the trajectory windows, and
// closing the model without a simulation window.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/LocalisedStrings.h"
#include "base/OrientationCalculator.h"
#include "graphs/filter/FilterGraphs.h"
#include "graphs/filter/GraphWindowFactory.h"
#include "graphs/gradient/GradientGraphs.h"
#include "graphs/histogram/HistogramForm.h"
#include "graphs/variables/GraphWindowLists.h"
#include "graphs/variables/VarGraphs.h"
#include "platform/ui/Responder.h"
#include "results/CoordVarInfo.h"
#include "results/ui/VarWizard.h"
#include "platform/ui/testing/UiTesting.h"
#include "sim/core/MainObject.h"
#include "sim/core/model/SimWindows.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "simshell/ui/BodyInfoForm.h"
#include "simshell/ui/SimulationDataModule.h"
#include "simshell/ui/SimulationForm.h"
#include "simshell/ui/StandardGraphWindow.h"
#include "simshell/ui/TrajectoryWindow.h"
#include "simshell/ui/tests/ShellWindowsFixture.h"

using namespace zq;
using namespace zq::simshell;
namespace fs = std::filesystem;

namespace {

class WindowServices : public simshell::testing::ShellModel {
 protected:
  void SetUp() override {
    simshell::testing::ShellModel::SetUp();
    sim::ModelFolder = Dir.string();
    sim::ModelName = "CrankSlider";
    // No hooks: what the windows get comes from the shell's creators.
    graphs::GraphWindowShell() = graphs::TGraphWindowShell{};
    Module = new TdmSimulation(nullptr);
    graphs::GraphWindowShell() = graphs::TGraphWindowShell{};
    Form = new TSimulationForm(nullptr);
  }
  void TearDown() override {
    delete Form;
    delete Module;
    graphs::GraphWindowShell() = graphs::TGraphWindowShell{};
    simshell::testing::ShellModel::TearDown();
    sim::ModelName.clear();
    fs::remove_all(Dir.parent_path());
  }
  bool Listed(TObject* W) const {
    const std::vector<TObject*>& l = *Module->WindowList();
    return std::find(l.begin(), l.end(), W) != l.end();
  }
  TdmSimulation* Module = nullptr;
  TSimulationForm* Form = nullptr;
  ui::TScriptedResponder Responder;
};

// A graph window takes 40 % of its owner's client width and 30 % of its
// client height, whichever of the two kinds it is, and whoever owns it; the
// size is the window's whole, with its frame (a form's Width and Height
// leave the frame out).
TEST_F(WindowServices, AGraphWindowIsSizedFromItsOwnersClientArea) {
  ui::TForm other(nullptr);
  other.SetClientSize(500, 300);
  Form->SetClientSize(1000, 700);
  struct TCase {
    const char* Name;
    std::function<graphs::TZQVarGraphs*()> Make;
    ui::TComponent* Owner;
    int Width, Height;
  } cases[] = {
      {"filter, simulation window", [] { return CreateFilterGraphWindow(nullptr, true); }, Form, 400, 210},
      {"gradient, simulation window", [] { return CreateGradientGraphWindow(nullptr, true); }, Form, 400, 210},
      {"filter, other owner", [&] { return CreateFilterGraphWindow(&other, true); }, &other, 200, 90},
      // 0.4 * 1001 = 400.4 and 0.3 * 705 = 211.5 round to 400 and 212.
      {"rounded", [&] {
         Form->SetClientSize(1001, 705);
         return CreateFilterGraphWindow(nullptr, false);
       }, Form, 400, 212},
  };
  for (const TCase& c : cases) {
    graphs::TZQVarGraphs* w = c.Make();
    ASSERT_NE(w, nullptr) << c.Name;
    EXPECT_EQ(w->Owner(), c.Owner) << c.Name;
    EXPECT_EQ(w->Width() + w->NonClientWidth(), c.Width) << c.Name;
    EXPECT_EQ(w->Height() + w->NonClientHeight(), c.Height) << c.Name;
    // Shown, the window keeps that size.
    w->Show();
    ui::testing::Settle();
    EXPECT_EQ(w->Width() + w->NonClientWidth(), c.Width) << c.Name;
    EXPECT_EQ(w->Height() + w->NonClientHeight(), c.Height) << c.Name;
    delete w;
  }
}

// The shell's graph window calls the data module's handlers, with no hook
// filled: it joins and leaves the window list, its caption reaches the
// list box, its close takes it out of the graph-window list, and its load
// commands read a variable file.
TEST_F(WindowServices, AGraphWindowCallsTheDataModulesHandlers) {
  graphs::TZQFilterGraphs* w = CreateFilterGraphWindow(nullptr, true);
  EXPECT_TRUE(Listed(w));
  ASSERT_EQ(graphs::GraphWindowList().size(), 1u);
  w->SetCaption("Forces");
  w->onCaptionChanged(w);
  EXPECT_EQ(Form->cbWindowList->Items()[Form->cbWindowList->Items().IndexOfObject(w)], "Forces");
  ASSERT_EQ(w->LoadFileHandlers().size(), 3u);
  {
    std::ofstream tgr(Dir / "run.tgr", std::ios::binary);
    tgr << "var\r\nwith page;\r\n  name=\"P\";\r\n  with grvar;\r\n    name=q1;\r\n    subs=1; ielem=1;\r\nwith end;\r\n";
    const float columns[] = {0, 1, 5, 6};
    std::ofstream sgr(Dir / "run.sgr", std::ios::binary);
    sgr.write(reinterpret_cast<const char*>(columns), sizeof columns);
  }
  w->LoadFileHandlers()[0]->LoadFileHandler(w, (Dir / "run.tgr").string());
  ASSERT_EQ(w->Count(), 1);
  EXPECT_EQ(w->Vars(0)->YValues, (results::TSingleArray{5, 6}));
  ASSERT_TRUE(w->OnChangeAbscissa);
  ASSERT_TRUE(w->OnCloseEx);
  w->OnCloseEx(w);
  EXPECT_TRUE(graphs::GraphWindowList().empty());
  EXPECT_TRUE(Listed(w));  // until it is freed
  delete w;
  EXPECT_FALSE(Listed(w));
}

TEST_F(WindowServices, AHistogramWindowCallsTheDataModulesHandlers) {
  graphs::THistogramForm* h = CreateHistogramWindow(nullptr);
  EXPECT_EQ(h->Owner(), Form);
  EXPECT_TRUE(Listed(h));
  const auto inRunList = [&] {
    auto& l = graphs::HistogramWindowList();
    return std::find(l.begin(), l.end(), static_cast<graphs::IHistogramRunWindow*>(h)) != l.end();
  };
  EXPECT_TRUE(inRunList());
  h->SetGraphCaption("Bars");
  EXPECT_NE(Form->cbWindowList->Items().IndexOfObject(h), -1);
  ASSERT_TRUE(h->OnCloseEx);
  h->OnCloseEx(h);
  EXPECT_FALSE(inRunList());
  delete h;
  EXPECT_FALSE(Listed(h));
}

// The duplicate of a graph window is made by the shell: the simulation
// window owns it and it has the module's handlers.
TEST_F(WindowServices, ADuplicateIsMadeByTheShell) {
  InstallGraphWindowShell();
  graphs::TZQFilterGraphs* w = CreateFilterGraphWindow(nullptr, true);
  graphs::GraphWindowShell().OnAddWindow = nullptr;  // the copy must not need the hook
  graphs::TZQFilterGraphs* copy = w->btnDuplicateClick(nullptr);
  EXPECT_EQ(copy->Owner(), Form);
  EXPECT_TRUE(Listed(copy));
  delete copy;
  delete w;
}

// A graph window made while a model is open shows its variables in the
// variable wizard; closing the model closes the wizard and the graph
// window, and both leave the window list.
TEST_F(WindowServices, AGraphVariableIsShownInTheWizardUntilTheModelCloses) {
  graphs::TZQFilterGraphs* w = CreateFilterGraphWindow(nullptr, true);
  ASSERT_TRUE(w->OnVariableShow());
  auto* v = new graphs::TCustomGraphVar;
  auto info = std::make_unique<results::TCoordVarInfo>(nullptr);
  info->v_isubs = 1;
  info->v_nr = 1;
  info->v_loctype = 1;
  info->v_ident = "rate";
  info->v_comment = "of the crank";
  v->SetData(std::move(info));
  w->AddGraphVar(v, true);
  w->OnVariableShow()(v);
  ASSERT_NE(results::NewVarWizFrm, nullptr);
  EXPECT_EQ(results::NewVarWizFrm->edName->Caption(), "rate");
  EXPECT_EQ(results::NewVarWizFrm->edComment->Caption(), "of the crank");
  EXPECT_TRUE(Listed(results::NewVarWizFrm));
  Form->CloseSimulationModel();
  EXPECT_EQ(results::NewVarWizFrm, nullptr);
  ui::testing::Settle();
  EXPECT_TRUE(graphs::GraphWindowList().empty());
  EXPECT_TRUE(Module->WindowList()->empty());
  EXPECT_EQ(Form->cbWindowList->Items().Count(), 0);
}

// An orientation calculator double: counts its openings and brings to the
// front; its close calls the destruction callback.
struct TCalculator : base::IOrientationCalculator {
  std::function<void()> Destroyed;
  int* Fronts = nullptr;
  void SetQuaternion(double, double, double, double) override {}
  void GetQuaternion(double& a, double& b, double& c, double& d) const override { a = 1, b = c = d = 0; }
  void ShowAcceptButton(std::function<void()>) override {}
  void BringToFront() override { ++*Fronts; }
  void Close() override {
    if (Destroyed) Destroyed();
    delete this;
  }
};

TEST_F(WindowServices, TheOrientationCalculatorIsOpenedOnceAndClosedWithTheModel) {
  int made = 0, fronts = 0;
  base::SetOrientationCalculatorFactory([&](std::function<void()> Destroyed) -> base::IOrientationCalculator* {
    ++made;
    auto* c = new TCalculator;
    c->Destroyed = std::move(Destroyed);
    c->Fronts = &fronts;
    return c;
  });
  // The window menu's command, then the service again.
  Form->miOrientationCalculator->Click();
  base::IOrientationCalculator* first = Form->OrientationCalculator();
  ASSERT_NE(first, nullptr);
  Form->ShowOrientationCalculator();
  EXPECT_EQ(made, 1);
  EXPECT_EQ(fronts, 1);
  EXPECT_EQ(Form->OrientationCalculator(), first);
  // Closing the model closes it; the window forgets it.
  Form->CloseSimulationModel();
  EXPECT_EQ(Form->OrientationCalculator(), nullptr);
  EXPECT_FALSE(sim::MainObject->ReadyForComputations);
  Form->ShowOrientationCalculator();
  EXPECT_EQ(made, 2);
  Form->OrientationCalculator()->Close();
  base::SetOrientationCalculatorFactory(nullptr);
}

TEST_F(WindowServices, TheTrackWindowIsListedWhileItLives) {
  EXPECT_EQ(ShowTrackGenerator(nullptr), nullptr);  // no such window yet
  TrackGeneratorWindow = [](ui::TComponent* Owner) -> ui::TCustomForm* {
    auto* f = new ui::TForm(Owner);
    f->SetCaption("Track");
    return f;
  };
  ui::TCustomForm* w = ShowTrackGenerator(nullptr);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->Owner(), Form);
  EXPECT_TRUE(w->Visible());
  EXPECT_TRUE(Listed(w));
  delete w;
  EXPECT_FALSE(Listed(w));
  EXPECT_EQ(Form->cbWindowList->Items().Count(), 0);
  TrackGeneratorWindow = nullptr;
}

// Selecting in the trajectory windows: a body at time 0 shows its short
// information, a joint nothing; with Clear the curves go first; without
// selection nothing is bound.
TEST_F(WindowServices, TheTrajectoryWindowsSelection) {
  TIntTrajectoryWindow* t = CreateTrajectoryWindow(Form, true);
  ASSERT_NE(t, nullptr);
  graphs::TZQFilterGraphs* g = CreateFilterGraphWindow(nullptr, true);
  auto* v = new graphs::TCustomGraphVar;
  g->AddGraphVar(v, true);
  v->AddXY(1, 2);
  graphs::THistogramForm* h = CreateHistogramWindow(nullptr);
  auto* hv = new graphs::THistogramVar();
  h->AddHistogramVar(hv, false);
  hv->AddXY(3, 4);

  SetTrajectoryWindowsSelection(Form, true, false);
  EXPECT_EQ(v->XValues.size(), 1u);
  EXPECT_EQ(hv->PointCount(), 1);
  ASSERT_TRUE(t->OnSelectElement());
  SetTrajectoryWindowsSelection(Form, true, true);
  EXPECT_TRUE(v->XValues.empty());
  EXPECT_EQ(hv->PointCount(), 0);
  ASSERT_TRUE(t->OnSelectElement());

  std::vector<std::pair<std::string, int>> shown;
  Responder.OnModalForm([&](ui::TCustomForm& f) {
    auto* info = dynamic_cast<TBodyInfoForm*>(&f);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(f.Owner(), Form);
    shown.emplace_back(f.Caption(), int(info->Mode()));
    f.SetModalResult(ui::mrOk);
  });
  ASSERT_EQ(sim::MainObject->GetMOTime(), 0);
  t->OnSelectElement()(Model->GetElement(0, numerics::etJoint, true));
  EXPECT_TRUE(shown.empty());
  model::TBody* crank = Model->GetBodyByName("Crank");
  ASSERT_NE(crank, nullptr);
  t->OnSelectElement()(crank);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].first, base::LocalisedStrings(262) + " \"" + Model->GetElementFullName(crank, false) + "\"");
  EXPECT_EQ(shown[0].second, int(infmShort));

  SetTrajectoryWindowsSelection(Form, false, true);
  EXPECT_FALSE(t->OnSelectElement());
  delete h;
  delete g;
  delete t;
}

// Without a simulation window, closing the model frees it and forgets the
// model's name; with nothing open only the name goes.
TEST_F(WindowServices, WithoutASimulationWindowClosingFreesTheModel) {
  delete Form;
  Form = nullptr;
  ASSERT_EQ(sim::SimWindows.Simulation, nullptr);
  for (const bool open : {true, false}) {
    sim::ModelName = "CrankSlider";
    ASSERT_EQ(sim::MainObject->ReadyForComputations, open);
    sim::SimulationWindow().CloseModel();
    EXPECT_FALSE(sim::MainObject->ReadyForComputations) << open;
    EXPECT_EQ(sim::SimulationModelObject, nullptr) << open;
    EXPECT_EQ(sim::InputObject, nullptr) << open;
    EXPECT_EQ(sim::ModelName, "") << open;
  }
}

}  // namespace
