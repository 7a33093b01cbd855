// The list panel of a graph window as a person uses it after the library's
// own start-up, on a screen of the test's own (Xvfb with openbox; clicks and
// keys are real input through the X server): a right click on a row opens
// the variables list's commands; "Редактировать..." opens the edit dialog,
// where a new name typed and OK rename the variable; "Двумерные
// переменные" → "Проиграть" brings the player of a plot variable's kept
// records; the row's check box hides its curve; the Delete key deletes the
// selected row. Pictures go to the shots folder.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QTreeWidget>
#include <QWidget>

#include <deque>
#include <functional>
#include <string>
#include <utility>

#include "apps/plugin/Units.h"
#include "apps/plugin/tests/LibraryRegistry.h"
#include "graphs/filter/FilterGraphs.h"
#include "graphs/filter/GraphWindowFactory.h"
#include "graphs/variables/GraphWindowLists.h"
#include "graphs/variables/VarGraphs.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Menus.h"
#include "platform/ui/testing/RealDisplay.h"
#include "platform/ui/testing/UiTesting.h"
#include "platform/ui/tests/screen/ScreenOfTests.h"
#include "results/ui/PlayVarForm.h"
#include "results/ui/VarEditForm.h"
#include "results/ui/VarsListForm.h"

using namespace zq;
using namespace zq::graphs;
namespace uit = zq::ui::testing;

namespace {

void Pause(int Ms) { uit::TRealDisplay::WaitFor([] { return false; }, Ms); }

// The screen point of the centre of a row of the window's list, and of the
// row's check box (its left end).
QPoint RowCentre(TZQVarGraphs& W, int Row) {
  QTreeWidget* t = W.ListViewVars->Tree();
  return t->viewport()->mapToGlobal(t->visualItemRect(W.ListViewVars->Items(Row)->QtItem()).center());
}
QPoint RowCheck(TZQVarGraphs& W, int Row) {
  QTreeWidget* t = W.ListViewVars->Tree();
  const QRect r = t->visualItemRect(W.ListViewVars->Items(Row)->QtItem());
  return t->viewport()->mapToGlobal(QPoint(r.left() + 10, r.center().y()));
}

QPoint ItemCentre(ui::TMenuItem& Item) {
  QMenu* m = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  if (!m) return {};
  return m->mapToGlobal(m->actionGeometry(Item.QtAction()).center());
}
bool PopupShows(ui::TMenuItem& Item) {
  auto* m = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  return m && m->actions().contains(Item.QtAction());
}

// A person's steps while a menu or a dialog runs its own event loop: each
// step is tried every 100 ms until it answers true, then the next; Failure
// names the step that did not come within 10 s.
class TSteps {
 public:
  explicit TSteps(std::deque<std::pair<std::string, std::function<bool()>>> Steps) : fSteps(std::move(Steps)) {
    fTimer.setInterval(100);
    QObject::connect(&fTimer, &QTimer::timeout, [this] {
      if (fSteps.empty()) return fTimer.stop();
      if (++fTicks > 100) {
        Failure = fSteps.front().first + " did not happen";
        fSteps.clear();
        if (QWidget* p = QApplication::activePopupWidget()) p->close();
        return fTimer.stop();
      }
      if (fSteps.front().second()) {
        fSteps.pop_front();
        fTicks = 0;
      }
    });
    fTimer.start();
  }
  bool Done() const { return fSteps.empty(); }
  std::string Failure;

 private:
  std::deque<std::pair<std::string, std::function<bool()>>> fSteps;
  QTimer fTimer;
  int fTicks = 0;
};

class VariablesListOnScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    fDisplay = uit::ScreenOfTests();
    if (!fDisplay) GTEST_SKIP() << "no screen of the test's own: " << uit::WhyNoScreen();
    apps::testing::PrepareLibraryRegistry();
    apps::StartupUnits();
    fStarted = true;
  }
  void TearDown() override {
    if (!fStarted) return;
    for (TZQVarGraphs* w : std::vector<TZQVarGraphs*>(GraphWindowList())) {
      w->CanClose = true;
      delete w;
    }
    GraphWindowList().clear();
    apps::ShutdownUnits();
  }
  // Opens the list's menu with a right click on Row and walks Steps in it.
  std::string InMenu(TZQVarGraphs& W, int Row, std::deque<std::pair<std::string, std::function<bool()>>> Steps) {
    TSteps steps(std::move(Steps));
    // (Not at the point of the last click: xdotool waits for the pointer to
    // move there.)
    if (!fDisplay->Click(RowCentre(W, Row) + QPoint(6, 0), 3)) return "the right click was not given";
    if (!uit::TRealDisplay::WaitFor([&] { return steps.Done(); }, 30000)) return "the steps did not end";
    return steps.Failure;
  }
  uit::TRealDisplay* fDisplay = nullptr;

 private:
  bool fStarted = false;
};

TEST_F(VariablesListOnScreen, TheListsCommandsEditPlayHideAndDeleteAtAPersonsClick) {
  // The graph window zqrun --graph and the shell's commands make.
  TZQFilterGraphs* w = CreateFilterGraphWindow(nullptr, false);
  ASSERT_NE(w->VarsList, nullptr);
  // A curve-valued variable with three kept records, and a plain curve.
  auto* plot = new TCustomGraphVar;
  plot->SetName("profile");
  plot->fOnGetPlotVarCount = [](TObject*) { return 1; };
  plot->OnAddXArrayYArray = [](TObject*, bool, results::TSingleArray& X, results::TSingleArray& Y) {
    X = {0, 1, 2, 3};
    Y = {1, 1, 1, 1};
  };
  plot->SetKeepResults(true);
  ASSERT_NE(plot->ResultsKeeper(), nullptr);
  plot->ResultsKeeper()->StartProcess();
  for (int t = 0; t < 3; ++t)
    plot->ResultsKeeper()->AddXArrayYArray(float(t), {0, 1, 2, 3}, {0, float(t), float(2 * t), float(t)});
  w->AddGraphVar(plot, true);
  plot->AddValuesFromArray({0, 1, 2, 3}, {1, 1, 1, 1});
  auto* line = new TCustomGraphVar;
  line->SetName("line");
  line->SetStatic(true);
  line->AddValuesFromArray({0, 3}, {0, 2});
  w->AddGraphVar(line, true);
  w->SetBounds(60, 60, 900, 520);
  w->Show();
  ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return w->Widget()->isActiveWindow(); }));
  w->SetFullView(false);
  Pause(500);
  results::TVarsListForm& list = *w->VarsList;

  // A click selects the first row; the right click's menu, "Редактировать...":
  // the edit dialog. Its name field takes a new name from the keyboard, and
  // its OK renames the variable.
  ASSERT_TRUE(fDisplay->Click(RowCentre(*w, 0)));
  ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return plot->Selected(); }));
  results::TVarEditForm* dialog = nullptr;
  std::string dialogCaption;
  int shown = 0;
  std::string failure = InMenu(*w, 0, {
      {"the list's menu", [&] {
         if (!PopupShows(*list.miEdit) || ++shown < 4) return false;
         uit::SaveShot(fDisplay->Grab(), "varslist_started_popup_screen");
         return list.miEdit->Enabled() && fDisplay->Click(ItemCentre(*list.miEdit));
       }},
      {"the edit dialog", [&] {
         for (ui::TCustomForm* f : ui::Screen().Forms)
           if (auto* e = dynamic_cast<results::TVarEditForm*>(f); e && e->Visible() && e->Widget()->isActiveWindow())
             dialog = e;
         if (!dialog) return false;
         dialogCaption = dialog->Caption();
         Pause(300);
         uit::SaveShot(fDisplay->Grab(), "varslist_started_edit_dialog_screen");
         fDisplay->Click(uit::ScreenRect(*dialog->edIdentifier->Widget()).center());
         fDisplay->Key("ctrl+a");
         fDisplay->XDoTool({"type", "--delay", "40", "renamed"});
         return true;
       }},
      {"the typed name", [&] { return dialog->edIdentifier->Caption() == "renamed" &&
                                      fDisplay->Click(uit::ScreenRect(*dialog->btnOK->Widget()).center()); }},
  });
  ASSERT_EQ(failure, "");
  ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return plot->GetName() == "renamed"; }))
      << "the edit dialog's OK did not rename the variable: " << plot->GetName();
  EXPECT_NE(dialogCaption.find("profile"), std::string::npos) << dialogCaption;

  // "Двумерные переменные" → "Проиграть": the player of the kept records;
  // its Close gives the variable its arrays back.
  shown = 0;
  bool playOffered = false;
  failure = InMenu(*w, 0, {
      {"the list's menu", [&] {
         if (!PopupShows(*list.miEdit) || ++shown < 4) return false;
         const QPoint p = ItemCentre(*list.miPlotVariables);
         return fDisplay->XDoTool({"mousemove", std::to_string(p.x()), std::to_string(p.y())});
       }},
      {"the plot variables' menu", [&] {
         if (!PopupShows(*list.miPlay2DVariable) || ++shown < 8) return false;
         playOffered = list.miPlay2DVariable->Visible() && list.miPlay2DVariable->Enabled();
         const QPoint p = ItemCentre(*list.miPlay2DVariable);
         fDisplay->XDoTool({"mousemove", std::to_string(p.x() - 20), std::to_string(p.y())});
         return fDisplay->Click(p);
       }},
  });
  ASSERT_EQ(failure, "");
  EXPECT_TRUE(playOffered);
  ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return results::PlayVarForm && results::PlayVarForm->Visible(); }))
      << "the player did not show";
  Pause(500);
  EXPECT_EQ(results::PlayVarForm->NRecords(), 3);
  uit::SaveShot(fDisplay->Grab(), "varslist_started_player_screen");
  ASSERT_TRUE(fDisplay->Click(uit::ScreenRect(*results::PlayVarForm->btnClose->Widget()).center()));
  ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return results::PlayVarForm == nullptr; })) << "the player stayed";
  EXPECT_EQ(plot->YValues, (results::TSingleArray{1, 1, 1, 1}));

  // The second row's check box hides its curve.
  ASSERT_TRUE(fDisplay->Click(RowCheck(*w, 1)));
  ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return !line->Visible(); })) << "the check box did not hide";
  Pause(300);
  uit::SaveShot(fDisplay->Grab(), "varslist_started_hidden_screen");

  // The Delete key deletes the selected row (the first).
  ASSERT_TRUE(fDisplay->Click(RowCentre(*w, 0)));
  ASSERT_TRUE(fDisplay->Key("Delete"));
  ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return w->Count() == 1; })) << "Delete did not delete";
  EXPECT_EQ(w->Vars(0), line);
  EXPECT_EQ(w->ListViewVars->ItemCount(), 1);
}

}  // namespace
