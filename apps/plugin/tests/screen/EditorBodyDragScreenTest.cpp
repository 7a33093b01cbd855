// A body dragged with the mouse in the 3D view of the model editor that host
// command 3 opens on a saved model, after the library's own start-up, on a
// screen of the test's own (Xvfb with openbox): the pick-mode button is
// clicked and the ball of the pendulum is pressed, moved and released with
// real pointer events through the X server (xdotool). On the coordinates
// page the view drags bodies: the ball follows the pointer, its joint
// turning, and the screen shows it where it was dropped. Pictures go to the
// shots folder.

#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "apps/plugin/Units.h"
#include "apps/plugin/tests/LibraryRegistry.h"
#include "apps/plugin/tests/screen/StartedLibraryOnScreen.h"
#include "cad/LibraryEntry.h"
#include "cad/windows/CadAnimationWindow.h"
#include "cad/windows/CadWizardForm.h"
#include "model/bodies/Body.h"
#include "model/object/ZQMBSObject.h"
#include "platform/Dialogs.h"
#include "platform/ui/Responder.h"
#include "platform/ui/testing/RealDisplay.h"
#include "platform/ui/testing/UiTesting.h"
#include "platform/ui/tests/screen/ScreenOfTests.h"
#include "views/ViewMath.h"

using namespace zq;
using numerics::TVector3;
namespace fs = std::filesystem;
namespace uit = zq::ui::testing;

namespace {

// The window pixel of a model point as the view's last frame drew it: x
// from the left, y down from the top of the paint box.
void Pixel(views::TInpAnimationWindow& View, const TVector3& R, double& X, double& Y) {
  const views::TObjectView& v = *View.GLView;
  double mv[16], pr[16];
  v.ProjectionMatrix(pr);
  v.ModelviewMatrix(mv);
  const TVector3 s = views::GLBaseMatrix().mul_v(R.sub(View.CameraTranslation).mul_r(1 / View.CharactSize()));
  double e[4], c[4];
  for (int r = 0; r < 4; ++r) e[r] = mv[r] * s[1] + mv[4 + r] * s[2] + mv[8 + r] * s[3] + mv[12 + r];
  for (int r = 0; r < 4; ++r) c[r] = pr[r] * e[0] + pr[4 + r] * e[1] + pr[8 + r] * e[2] + pr[12 + r] * e[3];
  X = v.vpLeft + (c[0] / c[3] + 1) / 2 * v.vpWidth;
  Y = v.vpHeight - (v.vpBottom + (c[1] / c[3] + 1) / 2 * v.vpHeight);
}

// The pendulum with pictures (a link of length 1 ending in a ball, pivot at
// the origin, swinging about y), saved as a model file.
std::string SavedPendulum() {
  const fs::path dir = fs::path(std::getenv("HOME")) / "models" / "PendulumPictureModel";
  fs::create_directories(dir);
  std::ifstream in(fs::path(ZQ_SOURCE_DIR) / "data/samples/PendulumPictureModel/input.dat", std::ios::binary);
  std::ofstream(dir / "input.zqd", std::ios::binary) << std::string(std::istreambuf_iterator<char>(in), {});
  return (dir / "input.zqd").string();
}

// Distance from P to the nearest pixel of Picture within Radius that is
// blue as the ball is drawn (blue well above red and green); -1 for none.
double NearestBall(const QImage& Picture, double X, double Y, int Radius) {
  double best = -1;
  for (int y = int(Y) - Radius; y <= int(Y) + Radius; ++y)
    for (int x = int(X) - Radius; x <= int(X) + Radius; ++x) {
      if (x < 0 || y < 0 || x >= Picture.width() || y >= Picture.height()) continue;
      const QRgb p = Picture.pixel(x, y);
      if (!(qBlue(p) > 120 && qRed(p) < 80 && qGreen(p) < 80)) continue;
      const double d = std::hypot(x + 0.5 - X, y + 0.5 - Y);
      if (best < 0 || d < best) best = d;
    }
  return best;
}

class EditorBodyDragOnScreen : public apps::testing::TStartedLibraryOnScreen {};

TEST_F(EditorBodyDragOnScreen, TheBallPressedMovedAndReleasedWithThePointerFollowsIt) {
  ui::TScriptedResponder responder;
  responder.AnswerFile(SavedPendulum());
  // Questions at the first start are answered Yes, the question whether to
  // save the moved pendulum No.
  platform::TMessageHandler responderMessages = platform::SetMessageHandler([](const platform::TMessageRequest& r) {
    const bool save = r.Text.find("ave") != std::string::npos;
    return platform::TMessageAnswer{save ? platform::mrNo : platform::mrYes};
  });
  bool scripted = false, dragMode = false, pressTook = false;
  double angleBefore = 0, angleAfter = 0, target = 0, missBefore = 0, missAfter = 0, ballBefore = -1, ballAfter = -1,
         ballLeft = -1;
  QImage before, after;
  responder.OnModalForm([&](ui::TCustomForm& Form) {
    auto* wizard = dynamic_cast<cad::TCadWizardForm*>(&Form);
    ASSERT_NE(wizard, nullptr) << Form.Caption();
    scripted = true;
    wizard->SetBounds(0, 0, 1000, 900);
    uit::TRealDisplay::WaitFor([&] { return wizard->Widget()->isVisible() && wizard->Widget()->isActiveWindow(); });
    uit::Settle();
    cad::TCadAnimationWindow* view = wizard->CadView();
    ASSERT_NE(view, nullptr);
    auto* model = dynamic_cast<model::TZQMBSObject*>(wizard->WizardProject());
    ASSERT_NE(model, nullptr);
    model::TBody* link = nullptr;
    for (int i = 0; i < model->BodyList.Count(); ++i)
      if (model->BodyList[i]->Name() == "Link") link = model->BodyList[i];
    ASSERT_NE(link, nullptr);
    // The coordinates page: the view drags bodies while it is shown.
    wizard->SetWActiveTab(wizard->getIndexToTab(cad::zkCadCoordinates));
    uit::Settle();
    dragMode = view->MouseDragBodyMode();
    // The sample is saved with picking off: a click on the view's
    // pick-mode button turns it on.
    ASSERT_FALSE(view->MousePickMode());
    ASSERT_TRUE(view->btnMousePickMode->Widget()->isVisible());
    fDisplay->Click(uit::ScreenRect(*view->btnMousePickMode->Widget()).center());
    ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return view->MousePickMode(); })) << "the pick-mode click was lost";
    // Looking along y at the plane of the swing.
    view->CameraView(view->N3);
    view->GLView->SetProjectionType(views::ptOrtho);
    view->tbtnFullViewClick(nullptr);
    view->FormPaint();
    uit::Settle();
    QWidget* box = view->PaintBox->Widget();
    auto ball = [&] { return link->Position.add(link->Orientation.mul_v(TVector3(0, 0, -1))); };
    // The ball's angle about y, from straight down.
    auto angle = [&] {
      const TVector3 b = ball();
      return std::atan2(b[1], -b[3]);
    };
    angleBefore = angle();
    double x0, y0;
    Pixel(*view, ball(), x0, y0);
    // An eighth of a turn back towards hanging: the ball's place there.
    const double back = angleBefore > 0 ? -std::acos(-1.0) / 4 : std::acos(-1.0) / 4;
    target = angleBefore + back;
    double x1, y1;
    Pixel(*view, TVector3(std::sin(target), 0, -std::cos(target)), x1, y1);
    before = fDisplay->Grab().copy(uit::ScreenRect(*box));
    ballBefore = NearestBall(before, x0, y0, 6);
    // The person's hand: press on the ball, move in ten steps, release.
    const QPoint from = box->mapToGlobal(QPoint(int(x0), int(y0)));
    const QPoint to = box->mapToGlobal(QPoint(int(x1), int(y1)));
    fDisplay->XDoTool({"mousemove", "--sync", std::to_string(from.x()), std::to_string(from.y())});
    uit::Settle();
    fDisplay->XDoTool({"mousedown", "1"});
    pressTook = uit::TRealDisplay::WaitFor([&] { return view->DragBody() == link; }, 3000);
    for (int k = 1; k <= 10; ++k) {
      fDisplay->XDoTool({"mousemove", "--sync", std::to_string(from.x() + (to.x() - from.x()) * k / 10),
                         std::to_string(from.y() + (to.y() - from.y()) * k / 10)});
      uit::TRealDisplay::WaitFor([] { return false; }, 50);
    }
    fDisplay->XDoTool({"mouseup", "1"});
    uit::TRealDisplay::WaitFor([&] { return view->DragBody() == nullptr; }, 3000);
    uit::TRealDisplay::WaitFor([] { return false; }, 300);
    angleAfter = angle();
    double xb, yb;
    Pixel(*view, ball(), xb, yb);
    after = fDisplay->Grab().copy(uit::ScreenRect(*box));
    ballAfter = NearestBall(after, xb, yb, 6);
    ballLeft = NearestBall(after, x0, y0, 6);
    missBefore = std::hypot(x0 - x1, y0 - y1);
    missAfter = std::hypot(xb - x1, yb - y1);
    uit::SaveShot(fDisplay->Grab(), "editor_body_drag_screen");
    Form.SetModalResult(ui::mrCancel);
  });
  cad::LibraryEntry(3);
  platform::SetMessageHandler(responderMessages);
  ASSERT_TRUE(scripted) << "command 3 opened no editor";
  uit::SaveShot(before, "editor_body_drag_before");
  uit::SaveShot(after, "editor_body_drag_after");
  EXPECT_TRUE(dragMode) << "the coordinates page did not switch the view to dragging bodies";
  EXPECT_TRUE(pressTook) << "the real press did not take the ball";
  // 120 degrees from hanging at the start (the sample's text); the ball was
  // pulled an eighth of a turn back and the joint followed, to within a few
  // pixels of the pointer.
  EXPECT_NEAR(std::fabs(angleBefore), 120 * std::acos(-1.0) / 180, 1e-6);
  EXPECT_NEAR(angleAfter, target, 0.05);
  EXPECT_GT(missBefore, 50);
  EXPECT_LT(missAfter, 5);
  // The screen shows the ball under the pointer before and where it was
  // dropped after, and no longer where it was.
  EXPECT_GE(ballBefore, 0) << "no ball on the screen at its start";
  EXPECT_GE(ballAfter, 0) << "no ball on the screen where it was dropped";
  EXPECT_LT(ballLeft, 0) << "the ball is still drawn where it started";
}

}  // namespace
