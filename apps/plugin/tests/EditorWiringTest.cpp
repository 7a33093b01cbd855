// What the library's start-up and the model editor connect, through the
// program's own installers: the editor window of the main window with its
// real pages and 3D view, its identifier window and explorer; the cam form's
// normal picking; the linear analysis' services; the units of the parameter
// items.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "apps/plugin/Units.h"
#include "apps/plugin/tests/LibraryRegistry.h"
#include "base/LocalisedStrings.h"
#include "base/Startup.h"
#include "forms/DataForm.h"
#include "forms/ElemListFrm.h"
#include "forms/forces/SFrcTypeForms.h"
#include "linan/StaticEquilibrium.h"
#include "linan/ui/IdentifierFrame.h"
#include "linan/ui/RootForm.h"
#include "model/bodies/Body.h"
#include "model/data/DataItems.h"
#include "model/elements/Identifiers.h"
#include "model/object/ZQMBSObject.h"
#include "model/ui/IdenEditForm.h"
#include "model/ui/IdentifierForm.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/Registry.h"
#include "platform/rtl/Files.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "results/ui/ListForm.h"
#include "shell/editor/EditorView.h"
#include "shell/editor/IdentifierDock.h"
#include "shell/editor/ToolWindows.h"
#include "shell/editor/WizardForm.h"
#include "shell/editor/ZQWizardForm.h"
#include "shell/main/MainForm.h"
#include "sim/core/MainObject.h"
#include "simshell/ShellRedraw.h"
#include "views/InpAnimationWindow.h"

using namespace zq;

namespace {

// A pendulum: two identifiers, one of them used by the body, one unused.
const char* const PendulumText = R"(with main; version=90 ;
  type=mbs; size=1;
with const;
  cnst=(L# 1.5);
  cnst=(spare# 4);
with body1; name="Bob"; m=2; rcz=-L;
with joint1; name="Swing"; type=rotat; bd1="Base0"; bd2="Bob";
  with jnt1dof; e1y=1; e2x=1;
with end;
)";

// The library started as the host's load starts it, and a main window with
// the pendulum open in its editor, as host command 3 opens a model.
class EditorOfTheLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    Work = apps::testing::PrepareLibraryRegistry();
    apps::StartupUnits();
    ASSERT_TRUE(apps::WindowsInstalled());
    OldMessages = platform::SetMessageHandler([this](const platform::TMessageRequest& R) {
      Messages.push_back(R.Text);
      return platform::TMessageAnswer{platform::mrYes, false};
    });
    OldModal = ui::SetModalFormHandler([this](ui::TCustomForm& Form) {
      if (OnModal) OnModal(Form);
    });
    Main = std::make_unique<shell::TMainForm>(nullptr);
    shell::InstallEditorViewHost(Main.get());
    Open(PendulumText);
  }
  void TearDown() override {
    if (Model()) Model()->SetModified(false);
    if (Main) {
      Main->CloseAllModels();
      shell::InstallEditorViewHost(nullptr);
      Main.reset();
    }
    ui::SetModalFormHandler(OldModal);
    platform::SetMessageHandler(OldMessages);
    apps::ShutdownUnits();
  }

  void Open(const std::string& Text) {
    if (!W) {
      ASSERT_NE(Main->NewSimple(), nullptr);
      W = dynamic_cast<shell::TZQWizardForm*>(model::WizardFormList.Get(0));
      ASSERT_NE(W, nullptr);
    }
    W->WizardProject()->SetModified(false);
    ASSERT_TRUE(Main->SimpleOpen(Text, "", true)) << (Messages.empty() ? std::string() : Messages.back());
    ASSERT_NE(Model(), nullptr);
    Model()->SetModified(false);
  }
  model::TZQMBSObject* Model() const { return W ? dynamic_cast<model::TZQMBSObject*>(W->WizardProject()) : nullptr; }
  views::TInpAnimationWindow* View() const { return W->AllAnimationWindow->View; }
  model::TIdentifierForm* Identifiers() const { return shell::EditorIdentifierWindow(*W); }

  std::string Work;
  std::unique_ptr<shell::TMainForm> Main;
  shell::TZQWizardForm* W = nullptr;
  std::vector<std::string> Messages;
  std::function<void(ui::TCustomForm&)> OnModal;

 private:
  platform::TMessageHandler OldMessages;
  ui::TModalFormHandler OldModal;
};

std::vector<std::string> LinesStartingWith(const std::string& Text, const std::string& Start) {
  std::vector<std::string> found;
  std::istringstream in(Text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind(Start, 0) == 0) found.push_back(line);
  }
  return found;
}

}  // namespace

// The camera of the editor's 3D view goes into the model's text (orientation
// row by row, target point, distance) and a model read from that text shows
// the view from there again.
TEST_F(EditorOfTheLibrary, TheViewsCameraIsKeptInTheModelAndComesBackWithIt) {
  ASSERT_NE(View(), nullptr) << "the editor makes its 3D view";
  // A quarter turn about z, a target off the origin, a distance of its own.
  numerics::TMatrix3 turn(1.0);
  turn[1][1] = 0, turn[1][2] = -1, turn[2][1] = 1, turn[2][2] = 0;
  View()->AViewR = turn;
  View()->GLView->SetOrientation(turn);
  View()->GLView->TargetPnt = numerics::TVector3(0.5, -1, 2);
  View()->GLView->FDistance = 7.25;
  const std::string text = Model()->SaveToString();
  EXPECT_EQ(LinesStartingWith(text, "  a="), std::vector<std::string>{"  a={0 -1 0 1 0 0 0 0 1};"});
  EXPECT_EQ(LinesStartingWith(text, "  target="), std::vector<std::string>{"  target={0.5 -1 2};"});
  EXPECT_EQ(LinesStartingWith(text, "  distance="), std::vector<std::string>{"  distance=7.25;"});

  // Another camera, then the saved text read into the editor again.
  View()->AViewR = numerics::TMatrix3(1.0);
  View()->GLView->TargetPnt = numerics::TVector3(0.0);
  View()->GLView->FDistance = 10;
  Open(text);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_EQ(View()->AViewR[i][j], turn[i][j]) << i << j;
  EXPECT_EQ(View()->GLView->Orientation()[1][2], -1.0);
  EXPECT_EQ(View()->GLView->TargetPnt[1], 0.5);
  EXPECT_EQ(View()->GLView->TargetPnt[2], -1.0);
  EXPECT_EQ(View()->GLView->TargetPnt[3], 2.0);
  EXPECT_EQ(View()->GLView->FDistance, 7.25);
}

// A new size of the model (the object page's size) is the characteristic
// size of the editor's 3D view.
TEST_F(EditorOfTheLibrary, TheModelsSizeIsTheViewsCharacteristicSize) {
  ASSERT_NE(View(), nullptr);
  EXPECT_EQ(View()->CharactSize(), Model()->ObjectSize());
  Model()->SetObjectSize(2.5);
  EXPECT_EQ(View()->CharactSize(), 2.5);
}

// The identifier window's commands "elements of the identifier" and "unused
// identifiers" reach the editor; what the window deletes or renames marks
// the model modified.
TEST_F(EditorOfTheLibrary, TheIdentifierWindowsCommandsReachTheEditor) {
  model::TIdentifierForm* window = Identifiers();
  ASSERT_NE(window, nullptr);
  // L is used by the body: the drop-down of its uses opens.
  window->ShowIdentifier("L");
  window->miShowIdentElements->Click();
  ASSERT_NE(W->ElemListForm, nullptr) << "the uses of L";
  for (const std::string& m : Messages) EXPECT_NE(m.rfind(base::LocalisedStrings(1386), 0), 0u) << m;
  // spare is used nowhere: the message says so.
  const size_t before = Messages.size();
  window->ShowIdentifier("spare");
  window->miShowIdentElements->Click();
  ASSERT_EQ(Messages.size(), before + 1);
  EXPECT_EQ(Messages.back().rfind(base::LocalisedStrings(1386), 0), 0u) << Messages.back();

  // The list of unused identifiers offers spare; deleting it takes it out
  // of the window's pages and the model.
  std::vector<std::string> rows;
  OnModal = [&rows](ui::TCustomForm& Form) {
    auto* list = dynamic_cast<results::TListForm*>(&Form);
    ASSERT_NE(list, nullptr);
    for (int i = 0; i < list->CheckListBox1->Items().Count(); ++i) rows.push_back(list->CheckListBox1->Items()[i]);
    list->SetAllChecked();
    list->btnAccept->Click();
  };
  window->miUnUsedIdents->Click();
  EXPECT_EQ(rows, std::vector<std::string>{"spare"});
  EXPECT_EQ(Model()->IdentifierList->FindByName("spare"), nullptr);
  EXPECT_NE(Model()->IdentifierList->FindByName("L"), nullptr);
  EXPECT_TRUE(Model()->Modified());

  // The window's own delete and rename events.
  Model()->SetModified(false);
  ASSERT_TRUE(window->OnDeleteIdentifier && window->OnRenameIdentifier);
  window->OnRenameIdentifier(Model()->IdentifierList->FindByName("L"));
  EXPECT_TRUE(Model()->Modified());
}

// The identifier window's pin button puts the list into a window of its
// own above all windows; closing that window puts the list back under the
// element tree.
TEST_F(EditorOfTheLibrary, ThePinnedIdentifierListHasAWindowOfItsOwn) {
  model::TIdentifierForm* window = Identifiers();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->btnAlwaysOnTop->Visible()) << "the editor offers the pin";
  window->btnAlwaysOnTop->Click();
  auto* host = dynamic_cast<model::TIdentStayOnTopForm*>(W->FindComponent("IdentStayOnTopForm"));
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(window->ParentPanel->Parent(), host);
  EXPECT_EQ(host->Caption(), base::LocalisedStrings(697));
  EXPECT_EQ(host->FormStyle(), ui::fsStayOnTop);
  EXPECT_FALSE(window->btnAlwaysOnTop->Visible());
  EXPECT_FALSE(window->tbtnSeparator3->Visible());
  host->Close();
  platform::ProcessMessages();
  EXPECT_EQ(window->ParentPanel->Parent(), W->DockPanelL);
  EXPECT_TRUE(window->btnAlwaysOnTop->Visible());
  // Pinned again, the editor takes the list home when it goes.
  window->btnAlwaysOnTop->Click();
  ASSERT_NE(W->FindComponent("IdentStayOnTopForm"), nullptr);
}

// The explorer's own events of a group: a right press on a group builds
// the editor's add menu, and the explorer's add item adds to the group.
TEST_F(EditorOfTheLibrary, TheExplorersGroupEventsBuildTheAddMenuAndAdd) {
  shell::TExplorerForm* explorer = W->ExplorerForm;
  ASSERT_TRUE(explorer->ShouldPopup && explorer->onAddElement);
  ui::TTreeNode* bodies = W->GroupNode(W->getIndexToTab(shell::zkBodies));
  ASSERT_NE(bodies, nullptr);
  explorer->ShouldPopup(bodies);
  ASSERT_GE(W->PopupMenuCreate->Items()->Count(), 2) << "the add item of the bodies";
  EXPECT_EQ(W->PopupMenuCreate->Items()->Items(1)->Caption(), base::LocalisedStrings(1310));
  // The explorer's add item on the bodies group: a body more.
  const int before = Model()->BodyList.Count();
  W->NodeAtCursor = bodies;
  ui::TMenuItem add(nullptr);
  add.Tag = 0;
  explorer->onAddElement(&add);
  EXPECT_EQ(Model()->BodyList.Count(), before + 1);
}

// The pages of bodies and of joints tell the model of an element added
// there; the other pages do not.
TEST_F(EditorOfTheLibrary, AddingOnTheBodiesOrJointsPageTellsTheModel) {
  struct TCase {
    int Kind;
    bool Told;
  };
  for (const TCase& c : {TCase{shell::zkBodies, true}, TCase{shell::zkJoints, true}, TCase{shell::zkBipolarForces, false},
                         TCase{shell::zkGraphicObjects, false}}) {
    W->SetWActiveTab(W->getIndexToTab(c.Kind));
    forms::TDataListForm* page = W->ActiveListForm();
    ASSERT_NE(page, nullptr) << c.Kind;
    EXPECT_EQ(bool(page->OnAddElement), c.Told) << c.Kind;
  }
  W->SetWActiveTab(W->getIndexToTab(shell::zkBodies));
  const int before = Model()->BodyList.Count();
  W->ActiveListForm()->btnAddClick(nullptr);
  EXPECT_EQ(Model()->BodyList.Count(), before + 1);
}

// The cam form's normal picking is the surface pick of the editor's 3D view:
// a pick on a body hands the form the normal, the point and the body.
TEST_F(EditorOfTheLibrary, TheCamFormsNormalPickingIsTheEditorViewsSurfacePick) {
  ASSERT_NE(View(), nullptr);
  forms::TNormalPicking& picking = forms::NormalPicking();
  ASSERT_TRUE(picking.Set && picking.IsSet);
  EXPECT_FALSE(picking.IsSet());
  model::TBody* picked = nullptr;
  numerics::TVector3 normal(0.0);
  picking.Set([&](const numerics::TVector3& N, const numerics::TVector3&, model::TBody* Body) {
    normal = N;
    picked = Body;
  });
  EXPECT_TRUE(picking.IsSet());
  ASSERT_TRUE(View()->FOnGetNormal) << "the view's surface pick";
  model::TBody* bob = Model()->BodyList[0];
  View()->FOnGetNormal(numerics::TVector3(0, 0, 1), numerics::TVector3(0.1, 0, 0), bob);
  EXPECT_EQ(picked, bob);
  EXPECT_EQ(normal[3], 1.0);
  picking.Set(nullptr);
  EXPECT_FALSE(picking.IsSet());
  EXPECT_FALSE(View()->FOnGetNormal);
}

// The graph windows of the root view join the main window's window list
// while they are open.
TEST_F(EditorOfTheLibrary, TheRootViewsGraphWindowsJoinTheMainWindowsList) {
  ui::TForm graph(nullptr);
  linan::RootLocusWindowHooks().AddWindow(&graph);
  const auto& list = Main->dmInputForm->WindowList;
  EXPECT_NE(std::find(list.begin(), list.end(), &graph), list.end());
  linan::RootLocusWindowHooks().RemoveWindow(&graph);
  EXPECT_EQ(std::find(list.begin(), list.end(), &graph), list.end());
}

// The identifier frame writes and reads the parameter file of the
// simulated model (a line "par", then "name = value"), in the model's
// directory under the model's name.
TEST_F(EditorOfTheLibrary, TheIdentifierFramesParameterFilesAreTheSimulatedModels) {
  const linan::TIdentifierFrameServices& s = linan::IdentifierFrameServices;
  TObject* old = sim::SimulationModelObject;
  sim::SimulationModelObject = Model();
  const std::string oldFolder = base::ActiveModelFolder, oldName = base::ActiveModelName;
  base::ActiveModelFolder = Work;
  base::ActiveModelName = "pendulum";
  EXPECT_EQ(s.ModelFolder(), IncludeTrailingPathDelimiter(Work) + "pendulum");
  EXPECT_EQ(s.ModelName(), "pendulum");
  const std::string file = Work + "/pendulum.par";
  ASSERT_TRUE(s.SaveParFile(file));
  std::ifstream in(file);
  std::stringstream saved;
  saved << in.rdbuf();
  EXPECT_EQ(saved.str().rfind("par", 0), 0u) << saved.str();
  EXPECT_NE(saved.str().find("L = 1.5"), std::string::npos) << saved.str();
  {
    std::ofstream out(file, std::ios::trunc);
    out << "par\r\nL = 2.25\r\n";
  }
  ASSERT_TRUE(s.ReadParFile(file));
  EXPECT_EQ(Model()->IdentifierList->FindByName("L")->Value(), 2.25);
  EXPECT_FALSE(s.ReadParFile(Work + "/no such file.par"));
  base::ActiveModelFolder = oldFolder;
  base::ActiveModelName = oldName;
  sim::SimulationModelObject = old;
}

// The static equilibrium repaints the animation windows through the
// simulation shell (whose repaint ends with its repaint hook).
TEST_F(EditorOfTheLibrary, TheStaticEquilibriumRepaintsThroughTheShell) {
  int repaints = 0;
  auto old = simshell::AnimationWindowsRepaintHook;
  simshell::AnimationWindowsRepaintHook = [&repaints](void*) { ++repaints; };
  linan::EquilibriumServices().RepaintAnimationWindows();
  simshell::AnimationWindowsRepaintHook = old;
  EXPECT_EQ(repaints, 1);
}

// A parameter item with a dimension shows and converts its value in the
// unit of the chosen system: length in metres (SI) and feet (imperial,
// 1 ft = 0.3048 m).
TEST_F(EditorOfTheLibrary, TheParameterItemsTakeTheModulesUnits) {
  model::TRealData length(nullptr);
  length.DisplayName = "Length";
  length.Dimension = 11;
  length.UnitsInSI = 51;
  length.UnitsInImp = 1011;
  struct TCase {
    int System;
    const char* Label;
    double UserOfOneMetre;
  };
  for (const TCase& c : {TCase{1, "Length (m)", 1.0}, TCase{2, "Length (ft)", 1 / 0.3048}}) {
    EXPECT_EQ(length.GetDisplayNameLabel(c.System), c.Label);
    EXPECT_NEAR(length.GetUserValue(c.System, 1.0), c.UserOfOneMetre, 1e-12);
    EXPECT_NEAR(length.GetNominalValue(c.System, c.UserOfOneMetre), 1.0, 1e-12);
  }
}
