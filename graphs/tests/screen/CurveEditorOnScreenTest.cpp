// The curve editor as a person uses it: shown on an X server of the test's
// own with a window manager, driven by real clicks, drags and keys, and
// pictured through the X server.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>
#include <QWidget>

#include <cmath>
#include <memory>
#include <string>

#include "base/LocalisedStrings.h"
#include "curves/ContinuumList.h"
#include "curves/CurveKinds.h"
#include "graphs/curveeditor/CurveEditorFrm.h"
#include "graphs/curveeditor/RotationForm.h"
#include "platform/ui/testing/RealDisplay.h"
#include "platform/ui/testing/UiTesting.h"
#include "graphs/tests/screen/ScreenOfTheTests.h"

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

// ---- the transformation form, opened from the tools button

QPoint ScreenCentre(QWidget* W) { return uit::ScreenRect(*W).center(); }

TEST(RotationFormOnScreen, OpenedFromTheToolsButtonItRotatesScalesAndCloses) {
  if (!gDisplay) GTEST_SKIP() << "no screen of the test's own: " << gWhy;
  uit::TRealDisplay& d = *gDisplay;
  base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc");
  auto* form = new TCurveEditorFrm(nullptr);
  QPointer<QWidget> guard = form->Widget();
  curves::TContinuumList src;
  curves::TCustomContinuum* c = src.AddNew();
  c->Add(new curves::TLine(1.0, 0.0));
  c->Add(new curves::TLine(2.0, 1.0));
  c->Add(new curves::TLine(3.0, 0.0));
  form->EditContinuum(*c);
  form->SetClientSize(900, 520);
  form->Show();
  ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return form->Widget()->isVisible(); }));
  uit::TRealDisplay::WaitFor([] { return false; }, 500);

  // What the person does inside the modal form, once it shows (the form
  // runs its own loop, so the steps run from a timer inside it).
  bool done = false;
  std::string failure;
  QImage general, smoothing;
  QTimer poll;
  poll.setInterval(100);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    TRotationForm* r = nullptr;
    for (int i = 0; i < form->ComponentCount(); ++i)
      if (auto* f = dynamic_cast<TRotationForm*>(form->Components(i))) r = f;
    if (!r || !r->Widget()->isVisible()) return;
    poll.stop();
    uit::TRealDisplay::WaitFor([] { return false; }, 500);
    // The angle: 90, Enter rotates about (0, 0).
    d.Click(ScreenCentre(r->seAngle->Widget()));
    d.Key("ctrl+a");
    d.XDoTool({"type", "90"});
    d.Key("Return");
    if (!uit::TRealDisplay::WaitFor([&] { return std::fabs(form->Continuum()->GetItem(0)->Y() - 1) < 1e-9; }))
      failure += "Enter in the angle did not rotate; ";
    // The Y conversion "psi->", chosen from the drop-down list.
    d.Click(ScreenCentre(r->cmbUnitConversionY->Widget()));
    uit::TRealDisplay::WaitFor([] { return false; }, 400);
    for (int k = 0; k < 6; ++k) d.Key("Down");
    d.Key("Return");
    if (!uit::TRealDisplay::WaitFor([&] { return !r->ceFactorY->Enabled(); }))
      failure += "the conversion did not lock the factor; ";
    uit::TRealDisplay::WaitFor([] { return false; }, 300);
    general = d.Grab().copy(uit::ScreenRect(*r->Widget()->window()).adjusted(-2, -30, 2, 2));
    d.Click(ScreenCentre(r->btnScaling->Widget()));
    if (!uit::TRealDisplay::WaitFor(
            [&] { return std::fabs(form->Continuum()->GetItem(0)->Y() - 6.894757293168361) < 1e-7; }))
      failure += "scaling did not use the conversion; ";
    // The smoothing page by its tab.
    QTabBar* bar = r->PageControl1->Tabs()->tabBar();
    d.Click(uit::ScreenRect(*bar).topLeft() + bar->tabRect(1).center());
    uit::TRealDisplay::WaitFor([&] { return r->PageControl1->ActivePageIndex() == 1; });
    uit::TRealDisplay::WaitFor([] { return false; }, 300);
    smoothing = d.Grab().copy(uit::ScreenRect(*r->Widget()->window()).adjusted(-2, -30, 2, 2));
    // A step that is no number: the message comes (its OK pressed from a
    // timer inside the message's own loop) and the curve stays.
    d.Click(ScreenCentre(r->edDeltaX->Widget()));
    d.Key("ctrl+a");
    d.XDoTool({"type", "abc"});
    QTimer::singleShot(1200, [&] { d.Key("Return"); });
    d.Key("Return");
    uit::TRealDisplay::WaitFor([] { return false; }, 2500);
    if (form->Continuum()->Count() != 3) failure += "a bad step changed the curve; ";
    d.Key("Escape");
    done = true;
  });
  // The tools menu drops down (in a loop of its own); its first item opens
  // the form.
  QTimer::singleShot(1000, [&] {
    d.Key("Down");
    d.Key("Return");
    poll.start();
  });
  d.Click(ScreenCentre(form->tbDeriv->Widget()));
  ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return done; }, 60000));
  // Escape closed the form and the editor freed it.
  EXPECT_TRUE(uit::TRealDisplay::WaitFor([&] {
    for (int i = 0; i < form->ComponentCount(); ++i)
      if (dynamic_cast<TRotationForm*>(form->Components(i))) return false;
    return true;
  }));
  EXPECT_EQ(failure, "");
  // Rotated by 90° about (0, 0): (1, 0), (2, 1), (3, 0) → (0, 1), (−1, 2),
  // (0, 3); then Y times 6.894757293168361 (kPa per psi), the nodes holding
  // six decimals.
  const curves::TCustomContinuum* k = form->Continuum();
  ASSERT_EQ(k->Count(), 3);
  EXPECT_NEAR(k->GetItem(1)->X(), -1, 1e-9);
  EXPECT_NEAR(k->GetItem(1)->Y(), 2 * 6.894757293168361, 5e-7);
  EXPECT_NEAR(k->GetItem(2)->Y(), 3 * 6.894757293168361, 5e-7);
  ASSERT_FALSE(general.isNull());
  ASSERT_FALSE(smoothing.isNull());
  EXPECT_FALSE(uit::SaveShot(general, "rotation_form_general").empty());
  EXPECT_FALSE(uit::SaveShot(smoothing, "rotation_form_smoothing").empty());
  if (guard) delete form;
}

}  // namespace

namespace zq::graphs::screentests {
ui::testing::TRealDisplay* Display() { return gDisplay; }
const std::string& WhyNoDisplay() { return gWhy; }
}  // namespace zq::graphs::screentests

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  static uit::TRealDisplay display;
  if (display.Start(gWhy)) gDisplay = &display;
  ui::InitWindowingLayer();
  return RUN_ALL_TESTS();
}
