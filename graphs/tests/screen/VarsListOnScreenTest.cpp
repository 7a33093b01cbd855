// The list panel of a graph window as a person uses it, on a screen of the
// test's own: a right click on a row opens the list's commands, "Двумерные
// переменные" → "Проиграть" brings the player window, whose Close gives the
// variable its arrays back; the row's check box hides the curve; the Delete
// key deletes the selected row. Pictures come from the X server.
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

#include "base/LocalisedStrings.h"
#include "graphs/filter/FilterGraphs.h"
#include "graphs/filter/GraphWindowFactory.h"
#include "graphs/tests/screen/ScreenOfTheTests.h"
#include "graphs/variables/VarGraphs.h"
#include "graphs/variables/VarsListSide.h"
#include "platform/ui/Menus.h"
#include "platform/ui/testing/LayoutAudit.h"
#include "platform/ui/testing/RealDisplay.h"
#include "platform/ui/testing/UiTesting.h"
#include "results/ui/PlayVarForm.h"

using namespace zq;
using namespace zq::graphs;
namespace uit = zq::ui::testing;

namespace {

void Pause(int Ms) { uit::TRealDisplay::WaitFor([] { return false; }, Ms); }

// The screen point of the centre of a row of the window's list.
QPoint RowCentre(TZQVarGraphs& W, int Row) {
  QTreeWidget* t = W.ListViewVars->Tree();
  const QRect r = t->visualItemRect(W.ListViewVars->Items(Row)->QtItem());
  return t->viewport()->mapToGlobal(r.center());
}

// The screen point of the check box of a row (its left end).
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

// A person's steps while a menu runs its own event loop: each step is tried
// every 100 ms until it answers true, then the next; Failure names the step
// that did not come within 10 s.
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

TEST(VarsListOnScreen, ARightClickOffersTheListsCommandsPlaybackHideAndDelete) {
  uit::TRealDisplay* d = screentests::Display();
  if (!d) GTEST_SKIP() << "no screen of the test's own: " << screentests::WhyNoDisplay();
  base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc");
  TZQFilterGraphs* w = CreateFilterGraphWindow(nullptr, false);
  QPointer<QWidget> guard = w->Widget();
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
  EXPECT_EQ(uit::DescribeOffences(uit::AuditLayout(*w)), "");

  // A click selects the first row, a right click opens the list's menu.
  ASSERT_TRUE(d->Click(RowCentre(*w, 0)));
  ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return plot->Selected(); }));
  // The menu runs its own event loop: the person's looks and clicks in it
  // are steps.
  results::TVarsListForm& list = *w->VarsList;
  bool editOffered = false, deleteOffered = false, playOffered = false;
  int shown = 0;
  TSteps steps({
      {"the list's menu", [&] {
         if (!PopupShows(*list.miEdit) || ++shown < 4) return false;
         editOffered = list.miEdit->Enabled();
         deleteOffered = list.miDeleteSelected->Enabled();
         uit::SaveShot(d->Grab(), "varslist_popup_screen");
         const QPoint p = ItemCentre(*list.miPlotVariables);
         return d->XDoTool({"mousemove", std::to_string(p.x()), std::to_string(p.y())});
       }},
      {"the plot variables' menu", [&] {
         if (!PopupShows(*list.miPlay2DVariable) || ++shown < 8) return false;
         playOffered = list.miPlay2DVariable->Visible() && list.miPlay2DVariable->Enabled();
         uit::SaveShot(d->Grab(), "varslist_plot_menu_screen");
         const QPoint p = ItemCentre(*list.miPlay2DVariable);
         d->XDoTool({"mousemove", std::to_string(p.x() - 20), std::to_string(p.y())});
         return d->Click(p);
       }},
  });
  // (Not at the point of the last click: xdotool waits for the pointer to
  // move there.)
  ASSERT_TRUE(d->Click(RowCentre(*w, 0) + QPoint(6, 0), 3));
  ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return steps.Done(); }, 20000));
  ASSERT_EQ(steps.Failure, "");
  EXPECT_TRUE(editOffered);
  EXPECT_TRUE(deleteOffered);
  EXPECT_TRUE(playOffered);
  ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return results::PlayVarForm && results::PlayVarForm->Visible(); }))
      << "the player did not show";
  Pause(500);
  EXPECT_EQ(results::PlayVarForm->NRecords(), 3);
  EXPECT_EQ(uit::DescribeOffences(uit::AuditLayout(*results::PlayVarForm)), "");
  EXPECT_FALSE(uit::SaveShot(d->Grab(), "varslist_player_screen").empty());
  // The player's Close: the variable has its arrays back.
  ASSERT_TRUE(d->Click(uit::ScreenRect(*results::PlayVarForm->btnClose->Widget()).center()));
  ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return results::PlayVarForm == nullptr; })) << "the player stayed";
  EXPECT_EQ(plot->YValues, (results::TSingleArray{1, 1, 1, 1}));

  // The second row's check box hides its curve.
  ASSERT_TRUE(d->Click(RowCheck(*w, 1)));
  ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return !line->Visible(); })) << "the check box did not hide";
  Pause(300);
  EXPECT_FALSE(uit::SaveShot(d->Grab(), "varslist_hidden_screen").empty());

  // The Delete key deletes the selected row (the first).
  ASSERT_TRUE(d->Click(RowCentre(*w, 0)));
  ASSERT_TRUE(d->Key("Delete"));
  ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return w->Count() == 1; })) << "Delete did not delete";
  EXPECT_EQ(w->Vars(0), line);
  EXPECT_EQ(w->ListViewVars->ItemCount(), 1);
  if (guard) delete w;
}

}  // namespace
