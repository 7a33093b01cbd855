// The camera commands of the animation window without OpenGL: keys, the
// press-and-hold buttons on their timer, undo and redo, the wheel and the
// rubber-band zoom.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include <QCoreApplication>
#include <QWheelEvent>
#include <QWidget>

#include "base/LocalisedStrings.h"
#include "platform/ui/Responder.h"
#include "platform/ui/testing/UiTesting.h"
#include "views/AnimationWindow.h"

using namespace zq;
using namespace zq::views;

namespace {

class CameraCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base::LoadLocalisedStringsFile((std::filesystem::path(ZQ_SOURCE_DIR) / "data" / "zq.rsc").string());
    ASSERT_NE(w.GLView, nullptr);
    w.AViewR = TMatrix3::_1();
  }
  void Key(uint16_t key, ui::TShiftState shift = {}) { w.FormKeyDown(&w, key, shift); }
  static void ExpectMatrixNear(const TMatrix3& a, const TMatrix3& b, const std::string& what) {
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) EXPECT_NEAR(a[i][j], b[i][j], 1e-14) << what << " [" << i << "][" << j << "]";
  }
  ui::TScriptedResponder responder;
  TAnimationWindow w{nullptr};
};

}  // namespace

TEST_F(CameraCommandsTest, KeysTurnByFiveDegreesAndOnlyExactShiftReverses) {
  struct Case {
    uint16_t key;
    ui::TShiftState shift;
    int axis;
    double angle;  // degrees; 0 for no turn
  } cases[] = {{'X', {ui::ssShift}, 3, -5}, {'X', {ui::ssCtrl}, 3, 5},  {'X', {}, 3, 5},
               {'Y', {ui::ssShift}, 1, -5}, {'Z', {}, 2, 5},            {'Z', {ui::ssCtrl}, 2, 0},
               {'Z', {ui::ssShift, ui::ssCtrl}, 2, 0}};
  for (const auto& c : cases) {
    w.AViewR = TMatrix3::_1();
    Key(c.key, c.shift);
    const double a = c.angle * M_PI / 180;
    TMatrix3 e = TMatrix3::_1();
    const int i = c.axis % 3 + 1, j = i % 3 + 1;
    e[i][i] = std::cos(a), e[i][j] = -std::sin(a), e[j][i] = std::sin(a), e[j][j] = std::cos(a);
    ExpectMatrixNear(w.AViewR, e, std::string(1, char(c.key)));
  }
}

TEST_F(CameraCommandsTest, UndoAndRedoThroughBackspace) {
  // 21 key steps leave 20 entries; 20 undos return to the camera before the
  // second step; a further undo does nothing.
  std::vector<TMatrix3> before;
  for (int k = 0; k < 21; ++k) {
    before.push_back(w.AViewR);
    Key('X');
  }
  for (int k = 0; k < 20; ++k) Key(ui::VK_BACK);
  ExpectMatrixNear(w.AViewR, before[1], "after 20 undos");
  Key(ui::VK_BACK);
  ExpectMatrixNear(w.AViewR, before[1], "a further undo");

  TAnimationWindow v(nullptr);
  v.AViewR = TMatrix3::_1();
  uint16_t x = 'Y', back = ui::VK_BACK;
  v.FormKeyDown(&v, x, {});
  const TMatrix3 beforeSecond = v.AViewR;
  x = 'Y';
  v.FormKeyDown(&v, x, {});
  v.FormKeyDown(&v, back, {});
  v.FormKeyDown(&v, back, {});
  v.FormKeyDown(&v, back, {ui::ssShift});
  ExpectMatrixNear(v.AViewR, beforeSecond, "one redo");
  v.FormKeyDown(&v, back, {ui::ssShift});
  ExpectMatrixNear(v.AViewR, beforeSecond, "a second redo");
}

TEST_F(CameraCommandsTest, OrthographicZoomByKeyAndHeldButton) {
  w.GLView->SwitchProjectionType(ptOrtho);
  w.GLView->clipLeft = 4;
  Key(107);  // numeric-pad plus
  EXPECT_NEAR(w.GLView->clipLeft, 3.6, 1e-12);
  // A right-button press on the zoom button with Ctrl held: each tick
  // multiplies by 1.02 until the release.
  w.btnLeftRightMouseDown(w.tbtnZoom, ui::mbRight, {ui::ssCtrl}, 0, 0);
  EXPECT_TRUE(w.Timer1->Enabled());
  w.Timer1Timer(w.Timer1);
  w.Timer1Timer(w.Timer1);
  EXPECT_NEAR(w.GLView->clipLeft, 3.6 * 1.02 * 1.02, 1e-12);
  w.btnLeftRightMouseUp(w.tbtnZoom, ui::mbRight, {}, 0, 0);
  EXPECT_FALSE(w.Timer1->Enabled());
}

TEST_F(CameraCommandsTest, WheelOnlyInsideThePaintBox) {
  w.GLView->SwitchProjectionType(ptOrtho);
  w.GLView->clipLeft = 4;
  w.PaintBox->SetBounds(0, 0, 200, 100);
  EXPECT_FALSE(w.PaintBoxWheel(true, -5, 10));
  EXPECT_EQ(w.GLView->clipLeft, 4);
  EXPECT_TRUE(w.PaintBoxWheel(true, 200, 100));  // the border counts
  EXPECT_NEAR(w.GLView->clipLeft, 3.6, 1e-12);
  EXPECT_TRUE(w.PaintBoxWheel(false, 10, 10));
  EXPECT_NEAR(w.GLView->clipLeft, 3.96, 1e-12);
}

TEST_F(CameraCommandsTest, RubberBandWithoutWidthKeepsZoomArmedUntilEscape) {
  w.GLView->SwitchProjectionType(ptOrtho);
  w.GLView->vpWidth = 400;
  w.GLView->vpHeight = 300;
  w.GLView->clipLeft = 4;
  w.tbtnZoomByRectangleClick(w.tbtnZoomByRectangle);
  ASSERT_TRUE(w.ZoomByRectangle());
  w.PaintBoxMouseDown(w.PaintBox, ui::mbLeft, {ui::ssLeft}, 50, 50);
  w.PaintBoxMouseMove(w.PaintBox, {ui::ssLeft}, 50, 120);
  w.PaintBoxMouseUp(w.PaintBox, ui::mbLeft, {}, 50, 120);
  EXPECT_FALSE(w.RectDrawMode());
  EXPECT_TRUE(w.ZoomByRectangle());
  EXPECT_EQ(w.GLView->clipLeft, 4);
  // A proper band: wider than the view's proportions, its width decides.
  w.PaintBoxMouseDown(w.PaintBox, ui::mbLeft, {ui::ssLeft}, 100, 100);
  w.PaintBoxMouseMove(w.PaintBox, {ui::ssLeft}, 300, 120);
  w.PaintBoxMouseUp(w.PaintBox, ui::mbLeft, {}, 300, 120);
  EXPECT_FALSE(w.ZoomByRectangle());
  EXPECT_NEAR(w.GLView->clipLeft, 4 * 200.0 / 400, 1e-12);
  // Escape disarms.
  w.tbtnZoomByRectangleClick(w.tbtnZoomByRectangle);
  Key(ui::VK_ESCAPE);
  EXPECT_FALSE(w.ZoomByRectangle());
}

TEST_F(CameraCommandsTest, AWheelTurnOverThePaintBoxZoomsAndIsConsumed) {
  w.GLView->SwitchProjectionType(ptOrtho);
  w.GLView->clipLeft = 4;
  w.PaintBox->SetBounds(0, 0, 200, 100);
  QWheelEvent up(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                 Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(w.PaintBox->Widget(), &up);
  EXPECT_NEAR(w.GLView->clipLeft, 3.6, 1e-12);
  EXPECT_TRUE(up.isAccepted());
}

// Zoom to a point: armed by its button (not while a mouse operation runs)
// or by Alt+Shift at the press; ten zoom steps (out for the right button),
// each stored, the target moved to the clicked point; the press disarms.
TEST_F(CameraCommandsTest, ZoomToAClickedPointInTenStoredSteps) {
  w.GLView->SwitchProjectionType(ptOrtho);
  w.GLView->vpWidth = 400;
  w.GLView->vpHeight = 300;
  w.GLView->clipLeft = 4;
  w.GLView->ComputeProjection(true);
  const double clipTop = w.GLView->clipTop;

  // The move button starts a mouse operation: no zoom to a point then.
  w.btnShiftClick(w.tbtnShift);
  EXPECT_EQ(w.fMouseOperation, moShift);
  EXPECT_FALSE(w.tbtnZoomPoint->Enabled());
  w.btnZoomPointClick(w.tbtnZoomPoint);
  EXPECT_FALSE(w.ZoomMode());
  w.btnShiftClick(w.tbtnRotate);
  EXPECT_EQ(w.fMouseOperation, moRotate);
  w.btnShiftClick(w.tbtnRotate);  // the same button again: none
  EXPECT_EQ(w.fMouseOperation, moNone);
  EXPECT_TRUE(w.tbtnZoomPoint->Enabled());
  w.btnZoomPointClick(w.tbtnZoomPoint);
  EXPECT_TRUE(w.ZoomMode());
  EXPECT_TRUE(w.tbtnZoomPoint->Down());
  EXPECT_EQ(int(w.PaintBox->Cursor()), ccZoomPoint);
  EXPECT_TRUE(ui::Screen().CursorKnown(ui::TCursor(ccZoomPoint)));

  // A press at (300, 75): three quarters across, a quarter down.
  const int stored = w.CameraUndo.Index();
  w.PaintBoxMouseDown(w.PaintBox, ui::mbLeft, {ui::ssLeft}, 300, 75);
  EXPECT_NEAR(w.GLView->TargetPnt[1], 0.5 * 4, 1e-12);
  EXPECT_NEAR(w.GLView->TargetPnt[2], 0.5 * clipTop, 1e-12);
  EXPECT_NEAR(w.GLView->clipLeft, 4 * std::pow(0.9, 10), 1e-12);
  EXPECT_EQ(w.CameraUndo.Index(), stored + 10);
  EXPECT_FALSE(w.ZoomMode());
  EXPECT_FALSE(w.tbtnZoomPoint->Down());
  EXPECT_EQ(w.PaintBox->Cursor(), ui::crDefault);

  // Disarmed: a plain press changes nothing; Alt+Shift with the right
  // button zooms out about the point.
  const double before = w.GLView->clipLeft;
  w.PaintBoxMouseDown(w.PaintBox, ui::mbLeft, {ui::ssLeft}, 10, 10);
  EXPECT_EQ(w.GLView->clipLeft, before);
  w.PaintBoxMouseDown(w.PaintBox, ui::mbRight, {ui::ssRight, ui::ssAlt, ui::ssShift}, 200, 150);
  EXPECT_NEAR(w.GLView->clipLeft, before * std::pow(1.1, 10), 1e-12);
  EXPECT_EQ(w.CameraUndo.Index(), std::min(stored + 20, TCameraUndoList::Capacity));

  // Escape disarms an armed zoom.
  w.btnZoomPointClick(w.tbtnZoomPoint);
  Key(ui::VK_ESCAPE);
  EXPECT_FALSE(w.ZoomMode());
}

// The drag cursors follow the keys while one of them shows; other cursors
// are left alone.
TEST_F(CameraCommandsTest, DragCursorsFollowTheHeldKeys) {
  w.SetPaintBoxCursor(ccRotate);
  Key(ui::VK_SHIFT, {ui::ssShift});
  EXPECT_EQ(int(w.PaintBox->Cursor()), ccZoom);
  Key(ui::VK_CONTROL, {ui::ssShift, ui::ssCtrl});
  EXPECT_EQ(int(w.PaintBox->Cursor()), ccRotate);
  uint16_t key = ui::VK_SHIFT;
  w.FormKeyUp(&w, key, {ui::ssCtrl});
  EXPECT_EQ(int(w.PaintBox->Cursor()), ccMove);
  w.FormKeyUp(&w, key, {});
  EXPECT_EQ(int(w.PaintBox->Cursor()), ccRotate);
  for (int c : {ccMove, ccRotate, ccZoom, ccZoomPoint}) EXPECT_TRUE(ui::Screen().CursorKnown(ui::TCursor(c))) << c;
  w.SetPaintBoxCursor(int(ui::crDefault));
  Key(ui::VK_SHIFT, {ui::ssShift});
  EXPECT_EQ(w.PaintBox->Cursor(), ui::crDefault);
}
