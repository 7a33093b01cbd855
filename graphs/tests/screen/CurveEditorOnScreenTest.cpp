// The curve editor as a person uses it: shown on an X server of the test's
// own with a window manager, driven by real clicks, drags and keys, and
// pictured through the X server.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QHeaderView>
#include <QImage>
#include <QPointer>
#include <QTreeView>
#include <QWidget>

#include <memory>
#include <string>

#include "base/LocalisedStrings.h"
#include "curves/ContinuumList.h"
#include "curves/CurveKinds.h"
#include "graphs/curveeditor/CurveEditorFrm.h"
#include "platform/ui/testing/RealDisplay.h"
#include "platform/ui/testing/UiTesting.h"

using namespace zq;
using namespace zq::graphs;
namespace uit = zq::ui::testing;

namespace {

uit::TRealDisplay* gDisplay = nullptr;
std::string gWhy;

class CurveEditorOnScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!gDisplay) GTEST_SKIP() << "no screen of the test's own: " << gWhy;
    base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc");
    form = new TCurveEditorFrm(nullptr);
    guard = form->Widget();
    curves::TContinuumList src;
    curves::TCustomContinuum* c = src.AddNew();
    c->Add(new curves::TLine(0.0, 0.0));
    c->Add(new curves::TSpline2(1.0, 1.0));
    c->Add(new curves::TSpline2(2.0, 0.0));
    form->EditContinuum(*c);
    form->SetClientSize(900, 520);
    form->Show();
    ASSERT_TRUE(uit::TRealDisplay::WaitFor([this] { return form->Widget()->isVisible(); }));
    uit::TRealDisplay::WaitFor([] { return false; }, 500);
  }
  void TearDown() override {
    if (guard) delete form;
  }
  // The screen point of a cell's centre.
  QPoint Cell(ui::TTreeGridNode* Row, int Column) {
    QTreeView* v = form->vsTree->View();
    const QRect r = v->visualRect(form->vsTree->IndexOf(Row, Column));
    return uit::ScreenRect(*v->viewport()).topLeft() + r.center();
  }
  QPoint Centre(QWidget* W) { return uit::ScreenRect(*W).center(); }
  TCurveEditorFrm* form = nullptr;
  QPointer<QWidget> guard;
};

TEST_F(CurveEditorOnScreen, EditsCellsAddsANodeUndoesAndPansWithRealInput) {
  curves::TCustomContinuum* c = form->Continuum();
  ui::TTreeGridNode* row = form->vsTree->Root(0)->Child(1);
  // A click on the X cell of node 2, then the digit 7: the cell takes 7 and
  // its editor opens; Return closes it.
  ASSERT_TRUE(gDisplay->Click(Cell(row, curvedata::pcX)));
  ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return form->vsTree->FocusedNode() == row; }));
  ASSERT_TRUE(gDisplay->Key("7"));
  ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return form->Continuum()->GetItem(1)->X() == 7; }));
  EXPECT_TRUE(form->vsTree->IsEditing());
  ASSERT_TRUE(gDisplay->Key("Return"));
  ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return !form->vsTree->IsEditing(); }));
  // A double click on the Y cell of node 3 opens its editor; the typed
  // number is taken.
  row = form->vsTree->Root(0)->Child(2);
  ASSERT_TRUE(gDisplay->DoubleClick(Cell(row, curvedata::pcY)));
  ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return form->vsTree->IsEditing(); }));
  ASSERT_TRUE(gDisplay->XDoTool({"type", "--delay", "30", "--", "-2.5"}));
  ASSERT_TRUE(gDisplay->Key("Return"));
  ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return form->Continuum()->GetItem(2)->Y() == -2.5; }));
  c = form->Continuum();
  EXPECT_EQ(form->vsTree->Text(row, curvedata::pcY), "-2.5");
  // "Добавить новую точку" appends (2.1, -2.6).
  ASSERT_TRUE(gDisplay->Click(Centre(form->tbAddPoint->Widget())));
  ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return c->Count() == 4; }));
  EXPECT_NEAR(c->GetItem(3)->Y(), -2.6, 1e-12);
  ASSERT_TRUE(gDisplay->Key("Escape"));
  uit::TRealDisplay::WaitFor([] { return false; }, 300);
  // Ctrl+Z on the tree takes the new node back.
  ASSERT_TRUE(gDisplay->Click(Cell(form->vsTree->Root(0), 0)));
  ASSERT_TRUE(gDisplay->Key("ctrl+z"));
  ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return form->Continuum()->Count() == 3; }));
  EXPECT_EQ(form->vsTree->Root(0)->Count(), 3);
  // A left drag in the plot moves the view (the base's plain mode).
  const double x0 = form->fGrWin->XAxis->Min();
  const QPoint from = Centre(form->fGrWin->PaintBox->Widget());
  ASSERT_TRUE(gDisplay->XDoTool({"mousemove", std::to_string(from.x()), std::to_string(from.y())}));
  ASSERT_TRUE(gDisplay->XDoTool({"mousedown", "1"}));
  for (int k = 1; k <= 5; ++k)
    ASSERT_TRUE(gDisplay->XDoTool({"mousemove", std::to_string(from.x() + 16 * k), std::to_string(from.y())}));
  ASSERT_TRUE(gDisplay->XDoTool({"mouseup", "1"}));
  ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return form->fGrWin->XAxis->Min() < x0; }));
  uit::TRealDisplay::WaitFor([] { return false; }, 300);
  const QImage shot = gDisplay->Grab();
  ASSERT_FALSE(shot.isNull());
  const std::string path = uit::SaveShot(shot.copy(uit::ScreenRect(*form->Widget()->window()).adjusted(-2, -30, 2, 2)),
                                         "curve_editor_on_screen");
  EXPECT_FALSE(path.empty());
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  static uit::TRealDisplay display;
  if (display.Start(gWhy)) gDisplay = &display;
  ui::InitWindowingLayer();
  return RUN_ALL_TESTS();
}
