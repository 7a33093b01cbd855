// A body dragged with the mouse in the 3D view of the model editor that
// host command 3 opens on a saved model, after the library's own start-up
// (needs a display with OpenGL: the view picks the body by drawing; the
// test skips without one). The editor's coordinates page switches the
// view to dragging bodies; the pendulum's ball follows the mouse, its
// joint turning.

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "apps/plugin/Units.h"
#include "apps/plugin/tests/LibraryRegistry.h"
#include "base/Startup.h"
#include "cad/LibraryEntry.h"
#include "cad/windows/CadAnimationWindow.h"
#include "cad/windows/CadWizardForm.h"
#include "model/bodies/Body.h"
#include "model/object/ZQMBSObject.h"
#include "platform/Dialogs.h"
#include "platform/Registry.h"
#include "platform/rtl/Files.h"
#include "platform/ui/GLCanvas.h"
#include "platform/ui/Responder.h"
#include "platform/ui/testing/MouseInput.h"
#include "platform/ui/testing/UiTesting.h"
#include "views/ViewMath.h"

using namespace zq;
using numerics::TVector3;
namespace fs = std::filesystem;

namespace {

class EditorOnADisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!ui::TGLCanvas::OpenGLAvailable(why)) GTEST_SKIP() << "OpenGL is not available: " << why;
    apps::testing::PrepareLibraryRegistry();
    apps::StartupUnits();
    fStarted = true;
  }
  void TearDown() override {
    if (fStarted) apps::ShutdownUnits();
  }

  // The window pixel of a model point as the view's last frame drew it: x
  // from the left, y down from the top of the paint box.
  static void Pixel(views::TInpAnimationWindow& View, const TVector3& r, double& x, double& y) {
    const views::TObjectView& v = *View.GLView;
    double mv[16], pr[16], wx, wy, wz;
    v.ProjectionMatrix(pr);
    v.ModelviewMatrix(mv);
    const int vp[4] = {v.vpLeft, v.vpBottom, v.vpWidth, v.vpHeight};
    const TVector3 s = views::GLBaseMatrix().mul_v(r.sub(View.CameraTranslation).mul_r(1 / View.CharactSize()));
    gluProject(s[1], s[2], s[3], mv, pr, vp, &wx, &wy, &wz);
    x = wx;
    y = vp[3] - wy;
  }

  bool fStarted = false;
};

// The pendulum with pictures (a link of length 1 ending in a ball, pivot at
// the origin, swinging about y), saved as a model file.
std::string SavedPendulum() {
  const fs::path dir = fs::path(std::getenv("HOME")) / "models" / "PendulumPictureModel";
  fs::create_directories(dir);
  std::ifstream in(fs::path(ZQ_SOURCE_DIR) / "data/samples/PendulumPictureModel/input.dat", std::ios::binary);
  std::ofstream(dir / "input.zqd", std::ios::binary) << std::string(std::istreambuf_iterator<char>(in), {});
  return (dir / "input.zqd").string();
}

TEST_F(EditorOnADisplay, ABodyDraggedInTheEditorOfASavedModelFollowsTheMouse) {
  const std::string file = SavedPendulum();
  ui::TScriptedResponder responder;
  responder.AnswerFile(file);
  // Questions at the first start are answered Yes; the editor's question
  // whether to save the moved pendulum No.
  std::vector<std::string> messages;
  platform::TMessageHandler answers = [&](const platform::TMessageRequest& r) {
    messages.push_back(r.Text);
    const bool save = r.Text.find("ave") != std::string::npos;
    return platform::TMessageAnswer{save ? platform::mrNo : platform::mrYes};
  };
  platform::TMessageHandler responderMessages = platform::SetMessageHandler(answers);

  bool scripted = false;
  double angleBefore = 0, angleAfter = 0, target = 0, missBefore = 0, missAfter = 0;
  bool dragMode = false, dragModeAfterPage = true;
  responder.OnModalForm([&](ui::TCustomForm& Form) {
    auto* wizard = dynamic_cast<cad::TCadWizardForm*>(&Form);
    ASSERT_NE(wizard, nullptr) << Form.Caption();
    scripted = true;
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
    ui::testing::Settle();
    dragMode = view->MouseDragBodyMode();
    // The sample is saved with picking off: the view's pick-mode button
    // turns it on.
    ASSERT_FALSE(view->MousePickMode());
    ui::testing::MouseClick(*view->btnMousePickMode);
    ASSERT_TRUE(view->MousePickMode());
    // Looking along y at the plane of the swing.
    view->CameraView(view->N3);
    view->GLView->SetProjectionType(views::ptOrtho);
    view->tbtnFullViewClick(nullptr);
    view->FormPaint();
    ui::testing::Settle();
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
    ui::TControl& box = *view->PaintBox;

    ui::testing::MousePress(box, ui::mbLeft, {ui::ssLeft}, int(x0), int(y0));
    ASSERT_EQ(view->DragBody(), link) << "the press at (" << x0 << ", " << y0 << ") did not take the ball";
    for (int k = 1; k <= 10; ++k) {
      ui::testing::MouseMoveTo(box, {ui::ssLeft}, int(x0 + (x1 - x0) * k / 10), int(y0 + (y1 - y0) * k / 10));
      ui::testing::Settle();
    }
    ui::testing::MouseRelease(box, ui::mbLeft, {}, int(x1), int(y1));
    ui::testing::Settle();
    EXPECT_EQ(view->DragBody(), nullptr);
    EXPECT_TRUE(model->Modified());
    angleAfter = angle();
    view->FormPaint();
    double xb, yb;
    Pixel(*view, ball(), xb, yb);
    missBefore = std::hypot(x0 - x1, y0 - y1);
    missAfter = std::hypot(xb - x1, yb - y1);
    // Another page: dragging ends with the coordinates page.
    wizard->SetWActiveTab(0);
    dragModeAfterPage = view->MouseDragBodyMode();
    Form.SetModalResult(ui::mrCancel);
  });

  cad::LibraryEntry(3);
  platform::SetMessageHandler(responderMessages);

  ASSERT_TRUE(scripted) << "command 3 opened no editor";
  EXPECT_TRUE(dragMode) << "the coordinates page did not switch the view to dragging bodies";
  EXPECT_FALSE(dragModeAfterPage);
  // 120 degrees from hanging at the start; the ball was pulled an eighth of
  // a turn back and the joint followed (to within a few pixels of the
  // mouse).
  EXPECT_NEAR(std::fabs(angleBefore), 120 * std::acos(-1.0) / 180, 1e-6);
  EXPECT_NEAR(angleAfter, target, 0.05);
  EXPECT_GT(missBefore, 50);
  EXPECT_LT(missAfter, 5);
}

}  // namespace
