// The windows of the plotted variables after the library's own start-up, as
// a person uses them: a graph window made by the shell's creator (the one
// zqrun --graph and the shell's commands use) has the variables list as its
// list panel, whose popup commands edit (the edit dialog), hide, delete and
// play back its variables; the variable wizard's "show in a new window"
// makes a graph window with the variable; the variable list window shows
// its variables in a new graph window, exports their stored values to a
// file that reads back, and offers the model's subsystems to read from.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTreeWidget>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "apps/plugin/Units.h"
#include "apps/plugin/tests/LibraryRegistry.h"
#include "base/LocalisedStrings.h"
#include "base/Startup.h"
#include "graphs/filter/FilterGraphs.h"
#include "graphs/filter/GraphWindowFactory.h"
#include "graphs/variables/GraphWindowLists.h"
#include "graphs/variables/VarGraphs.h"
#include "model/object/ZQMBSObject.h"
#include "platform/Registry.h"
#include "platform/rtl/Files.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Responder.h"
#include "platform/ui/testing/LayoutAudit.h"
#include "platform/ui/testing/UiTesting.h"
#include "results/CoordVarInfo.h"
#include "results/VariableList.h"
#include "results/ui/PlayVarForm.h"
#include "results/ui/VarEditForm.h"
#include "results/ui/VarListForm.h"
#include "results/ui/VarWizard.h"
#include "results/ui/VarsListForm.h"
#include "sim/core/MainObject.h"
#include "model/elements/BasicElement.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/subsystem/SubsystemsByNumber.h"
#include "sim/integration/driver/ModelRun.h"

using namespace zq;
namespace fs = std::filesystem;
namespace uit = zq::ui::testing;

namespace {

class VariableWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string work = apps::testing::PrepareLibraryRegistry();
    apps::StartupUnits();
    Dir = fs::path(work) / "variable-windows";
    fs::remove_all(Dir);
    fs::create_directories(Dir);
  }
  void TearDown() override {
    for (graphs::TZQVarGraphs* w : std::vector<graphs::TZQVarGraphs*>(graphs::GraphWindowList())) {
      w->CanClose = true;
      delete w;
    }
    graphs::GraphWindowList().clear();
    apps::ShutdownUnits();
  }

  // A static variable of the values, named and commented.
  static graphs::TCustomGraphVar* Variable(const std::string& Name, const results::TSingleArray& X,
                                           const results::TSingleArray& Y) {
    auto* v = new graphs::TCustomGraphVar;
    v->SetName(Name);
    v->SetComment("of " + Name);
    v->AddValuesFromArray(X, Y);
    return v;
  }
  // The item of the list's popup menu (the submenus searched too), after
  // the menu was opened as a right click opens it.
  static ui::TMenuItem* PopupItem(results::TVarsListForm& List, const std::string& Name) {
    List.pmVarList->OnPopup(List.pmVarList);
    std::vector<ui::TMenuItem*> todo{List.pmVarList->Items()};
    while (!todo.empty()) {
      ui::TMenuItem* m = todo.back();
      todo.pop_back();
      for (int i = 0; i < m->Count(); ++i) {
        if (m->Items(i)->Name() == Name) return m->Items(i);
        todo.push_back(m->Items(i));
      }
    }
    return nullptr;
  }
  // A person's click on a visible, enabled item.
  static void Click(results::TVarsListForm& List, const std::string& Name) {
    ui::TMenuItem* m = PopupItem(List, Name);
    ASSERT_NE(m, nullptr) << Name;
    ASSERT_TRUE(m->Visible()) << Name;
    ASSERT_TRUE(m->Enabled()) << Name;
    m->OnClick(m);
  }
  // The selection's repaint, which the list batches on its timer, is done.
  static bool Repainted(graphs::TZQVarGraphs& W) {
    QElapsedTimer t;
    t.start();
    while (W.UpdateCount() > 0 && t.elapsed() < 2000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents);
      QThread::msleep(2);
    }
    return W.UpdateCount() == 0;
  }
  static void SelectRows(graphs::TZQVarGraphs& W, std::initializer_list<int> Rows) {
    for (int i = 0; i < W.ListViewVars->ItemCount(); ++i) W.ListViewVars->Items(i)->SetSelected(false);
    for (int r : Rows) W.ListViewVars->Items(r)->SetSelected(true);
    W.VarsList->Timer1Timer();
  }

  fs::path Dir;
};

// zqrun --graph's window: the list panel is the variables list, its
// commands reach the variables; the edit dialog opens from the list and its
// OK renames the variable; hide and show, delete.
TEST_F(VariableWindows, TheGraphWindowsListPanelEditsHidesAndDeletesItsVariables) {
  graphs::TZQFilterGraphs* w = graphs::CreateFilterGraphWindow(nullptr, false);
  for (const char* n : {"alpha", "beta", "gamma"}) w->AddGraphVar(Variable(n, {0, 1, 2}, {1, 4, 9}), true);
  uit::ShowAndActivate(*w);
  ASSERT_NE(w->VarsList, nullptr);
  EXPECT_EQ(w->VarsList->PanelMain->Parent(), w->PanelList);
  ASSERT_EQ(w->ListViewVars->ItemCount(), 3);
  EXPECT_EQ(w->ListViewVars->PopupMenu(), w->VarsList->pmVarList);
  EXPECT_EQ(uit::DescribeOffences(uit::AuditLayout(*w)), "");

  // The edit dialog of the first row: a new name and OK.
  SelectRows(*w, {0});
  ui::TScriptedResponder r;
  std::string caption, audit;
  r.OnModalForm([&](ui::TCustomForm& F) {
    auto& e = dynamic_cast<results::TVarEditForm&>(F);
    caption = e.Caption();
    audit = uit::DescribeOffences(uit::AuditEveryPage(e));
    e.edIdentifier->SetCaption("Угол поворота звена");
    uit::MouseClick(*e.btnOK);
  });
  Click(*w->VarsList, "miEdit");
  EXPECT_EQ(r.ModalCaptions.size(), 1u);
  EXPECT_NE(caption.find("alpha"), std::string::npos) << caption;
  EXPECT_EQ(audit, "");
  EXPECT_EQ(w->Vars(0)->GetName(), "Угол поворота звена");
  EXPECT_EQ(w->ListViewVars->Items(0)->Caption(), "Угол поворота звена - of alpha");
  // The new name shows whole: the column is as wide as the row, and the
  // list shows the column without scrolling.
  QTreeWidget* t = w->ListViewVars->Tree();
  uit::Settle();
  EXPECT_GE(t->columnWidth(0), t->sizeHintForIndex(t->model()->index(0, 0)).width());
  EXPECT_GE(t->viewport()->width(), t->columnWidth(0));

  // Hide the selected, show all.
  SelectRows(*w, {1});
  Click(*w->VarsList, "miHideSelected");
  EXPECT_FALSE(w->Vars(1)->Visible());
  EXPECT_FALSE(w->ListViewVars->Items(1)->Checked());
  EXPECT_TRUE(w->Vars(0)->Visible());
  Click(*w->VarsList, "miShowAll");
  EXPECT_TRUE(w->Vars(1)->Visible());

  // Delete the selected.
  SelectRows(*w, {1, 2});
  Click(*w->VarsList, "miDeleteSelected");
  ASSERT_EQ(w->Count(), 1);
  EXPECT_EQ(w->ListViewVars->ItemCount(), 1);
  EXPECT_EQ(w->Vars(0)->GetName(), "Угол поворота звена");
  EXPECT_TRUE(Repainted(*w));
}

// A two-dimensional plot variable with kept records: the list offers
// "Проиграть" while the window may replay, the player window comes, a
// record chosen in it goes into the variable, closing it gives the
// variable its arrays back.
TEST_F(VariableWindows, TheListPlaysBackTheKeptRecordsOfAPlotVariable) {
  graphs::TZQFilterGraphs* w = graphs::CreateFilterGraphWindow(nullptr, false);
  graphs::TCustomGraphVar* v = Variable("profile", {0, 1, 2}, {0, 0, 0});
  v->fOnGetPlotVarCount = [](TObject*) { return 1; };
  v->OnAddXArrayYArray = [](TObject*, bool, results::TSingleArray& X, results::TSingleArray& Y) {
    X = {0, 1, 2};
    Y = {7, 7, 7};
  };
  v->SetKeepResults(true);
  ASSERT_NE(v->ResultsKeeper(), nullptr);
  results::TResultsKeeper& k = *v->ResultsKeeper();
  k.StartProcess();
  for (int t = 0; t < 3; ++t)
    ASSERT_EQ(k.AddXArrayYArray(float(t), {0, 1, 2}, {float(t), float(2 * t), float(3 * t)}), 0);
  w->AddGraphVar(v, true);
  v->AddValuesFromArray({0, 1, 2}, {7, 7, 7});
  uit::ShowAndActivate(*w);
  SelectRows(*w, {0});
  ASSERT_TRUE(PopupItem(*w->VarsList, "miPlotVariables")->Visible());
  Click(*w->VarsList, "miPlay2DVariable");
  ASSERT_NE(results::PlayVarForm, nullptr);
  EXPECT_EQ(results::PlayVarForm->NRecords(), 3);
  EXPECT_EQ(uit::DescribeOffences(uit::AuditLayout(*results::PlayVarForm)), "");
  w->VarsList->WMUser(results::PlayerRecordChosen, 2);
  EXPECT_EQ(v->YValues, (results::TSingleArray{2, 4, 6}));
  results::PlayVarForm->btnCloseClick();
  uit::Settle();
  EXPECT_EQ(v->YValues, (results::TSingleArray{7, 7, 7}));
  EXPECT_TRUE(w->VarsList->PlayVariables.empty());
}

// The wizard on a model: one coordinate, its value, "show in a new window"
// makes a graph window holding that variable.
TEST_F(VariableWindows, TheWizardsNewWindowHoldsTheVariable) {
  const fs::path model = fs::path(ZQ_SOURCE_DIR) / "data" / "samples" / "PendulumModel";
  auto m = std::make_unique<model::TZQMBSObject>();
  m->SetPath(model.parent_path().string());
  m->SetName(model.filename().string());
  ASSERT_TRUE(m->ReadFromFile(model.string()));
  m->Refresh(true);
  base::ActiveModelFolder = model.parent_path().string();
  base::ActiveModelName = model.filename().string();
  model::TZQMBSObject* current = m.get();
  results::VarWizCurrentModel = [current] { return current; };
  auto* wizard = new results::TNewVarWizFrm(nullptr);
  auto* page = dynamic_cast<results::TCoordVarWizFrm*>(wizard->ActiveFrame());
  ASSERT_NE(page, nullptr);
  ASSERT_GE(page->clbCoordinates->Items().Count(), 1);
  page->clbCoordinates->SetChecked(0, true);
  page->clbKinds->SetChecked(0, true);
  wizard->RefreshNameAndComment();
  ASSERT_TRUE(wizard->AddToWindowBtn->Enabled());
  const std::string name = wizard->edName->Caption();
  const size_t before = graphs::GraphWindowList().size();
  uit::MouseClick(*wizard->AddToWindowBtn);
  ASSERT_EQ(graphs::GraphWindowList().size(), before + 1);
  graphs::TZQVarGraphs* w = graphs::GraphWindowList().back();
  EXPECT_TRUE(w->Visible());
  ASSERT_EQ(w->Count(), 1);
  EXPECT_EQ(w->Vars(0)->GetName(), name);
  EXPECT_EQ(w->ListViewVars->ItemCount(), 1);
  EXPECT_FALSE(w->DimMarkOrdinate().empty());
  delete wizard;
  results::VarWizCurrentModel = [] { return sim::InputObject; };
  base::ActiveModelName.clear();
}

// The list window: "Показать в графическом окне..." makes a graph window
// on the selected variables; the stored values of a result description
// (.tgr, written by a graph window's list) are exported to a text file that
// reads back into a graph window with the same values.
TEST_F(VariableWindows, TheListWindowShowsAndExportsItsVariables) {
  // A result description written by the list of a graph window.
  graphs::TZQFilterGraphs* source = graphs::CreateFilterGraphWindow(nullptr, false);
  source->AddGraphVar(Variable("height", {0, 0.5f, 1}, {2, 3, 5}), true);
  SelectRows(*source, {0});
  const std::string tgr = (Dir / "stored.tgr").string();
  {
    ui::TScriptedResponder r;
    r.AnswerFile(tgr, 3);
    Click(*source->VarsList, "miSaveToFile");
  }
  ASSERT_TRUE(fs::exists(tgr));

  ui::TScriptedResponder r;
  results::TVarListForm* list = results::ShowTgr(std::make_unique<results::TVariableList>(), tgr);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->ListView->ItemCount(), 1);
  list->ListView->Items(0)->SetSelected(true);
  list->PopupMenuCopyToPopup();
  ASSERT_TRUE(list->miShowInGraphWindow->Visible());
  ASSERT_TRUE(list->miSaveVarToFile->Visible());
  ASSERT_TRUE(list->miSaveVarToFile->Enabled());

  const size_t before = graphs::GraphWindowList().size();
  list->miShowInGraphWindow->OnClick(list->miShowInGraphWindow);
  ASSERT_EQ(graphs::GraphWindowList().size(), before + 1);
  graphs::TZQVarGraphs* shown = graphs::GraphWindowList().back();
  ASSERT_EQ(shown->Count(), 1);
  EXPECT_EQ(shown->Vars(0)->GetName(), "height");

  const std::string text = (Dir / "exported.txt").string();
  r.AnswerFile(text, 1);
  list->miSaveVarToFile->OnClick(list->miSaveVarToFile);
  ASSERT_TRUE(fs::exists(text));
  graphs::TZQFilterGraphs* back = graphs::CreateFilterGraphWindow(nullptr, false);
  ASSERT_TRUE(back->VarsList->AddVarsFromDrop(text));
  ASSERT_EQ(back->Count(), 1);
  EXPECT_EQ(back->Vars(0)->XValues, (results::TSingleArray{0, 0.5f, 1}));
  EXPECT_EQ(back->Vars(0)->YValues, (results::TSingleArray{2, 3, 5}));
  delete list;
}

// A model of two subsystems (a flexible body beside the main one): a new
// list window offers the second to read a list from, after the main object.
TEST_F(VariableWindows, TheListWindowOffersTheModelsSubsystems) {
  const fs::path model = Dir / "AncfPendulumModel";
  fs::copy(fs::path(ZQ_SOURCE_DIR) / "data" / "samples" / "AncfPendulumModel", model, fs::copy_options::recursive);
  std::string error;
  ASSERT_TRUE(sim::OpenModelForRun(model.string(), nullptr, error)) << error;
  ASSERT_EQ(sim::SimSubsystemCount(), 2);
  ASSERT_NE(sim::GetSimSubsystem(2)->Parent, nullptr);
  auto list = std::make_unique<results::TVarListForm>(nullptr);
  ui::TMenuItem* items = list->puReadFromSubsystem->Items();
  ASSERT_EQ(items->Count(), 2);
  EXPECT_EQ(items->Items(0)->Tag, 1);
  EXPECT_EQ(items->Items(1)->Tag, 2);
  EXPECT_EQ(items->Items(1)->Caption(),
            base::LocalisedStrings(269) + " " + sim::GetSimSubsystem(2)->Parent->Name() + "...");
  list.reset();
  sim::MainObject->FreeObject();
}

}  // namespace
