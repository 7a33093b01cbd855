// Picking a sensor and a local frame for the CAD graph window in the
// wizard's 3D view: a click on the bob in simulation mode.
#include "cad/windows/CadGraphWindows.h"
#include "cad/windows/tests/gl/CadViewFixture.h"
#include "model/bodies/Body.h"
#include "platform/ui/Menus.h"
#include "views/AnimationWindow.h"

namespace zq::cad::cadtest {
namespace {

using CadGraphPick = CadViewTest;

TEST_F(CadGraphPick, AClickOnTheBobMakesASensorThereAndAFrameInTheNextMode) {
  Wizard->SetObjectMode(shell::omSimulation);
  Wizard->NewGraphWindowClick(nullptr);
  ASSERT_EQ(Wizard->GraphWindows().size(), 1u);
  TZQCadGraphs* w = Wizard->GraphWindows()[0];
  ASSERT_EQ(w->AWindow(), View);
  // The pick items need the view; the point only in the kinematics group.
  w->puVarWizardPopup(nullptr);
  EXPECT_TRUE(w->miGetPointVisually->Enabled());
  EXPECT_TRUE(w->miGetLSCVisually->Enabled());
  w->SetiSelected(vlType, vgCoordinates);
  w->puVarWizardPopup(nullptr);
  EXPECT_FALSE(w->miGetPointVisually->Enabled());
  EXPECT_FALSE(w->miGetLSCVisually->Enabled());
  w->SetiSelected(vlType, vgKinematics);

  const int sensors = Model->Sensors.Count();
  w->miGetLSCVisuallyClick(w->miGetPointVisually);
  EXPECT_EQ(View->MouseOperation(), views::moSinglePoint);
  // The model is saved with picking by the mouse off.
  View->SetMousePickMode(true);
  Paint();
  double x, y;
  Pixel(Bob(), x, y);
  const int px = int(std::lround(x)), py = int(std::lround(y));
  View->PaintBoxMouseDown(View->PaintBox, ui::mbLeft, {}, px, py);
  View->PaintBoxMouseUp(View->PaintBox, ui::mbLeft, {}, px, py);
  EXPECT_EQ(w->MouseMode(), -1);
  EXPECT_EQ(View->MouseOperation(), views::moNone);
  ASSERT_EQ(Model->Sensors.Count(), sensors + 1);
  model::TSensor* s = Model->Sensors[sensors];
  EXPECT_EQ(s->Name(), "Sensor1");
  EXPECT_EQ(s->Parent(), Model->BodyList[0]);
  // On the bob: within its radius of the body's origin (the bob's centre).
  EXPECT_LT(s->Value().abs(), 0.13);
  EXPECT_EQ(w->lbSensor->Items()[w->lbSensor->Items().Count() - 1], "Sensor1");

  w->miGetLSCVisuallyClick(w->miGetLSCVisually);
  EXPECT_EQ(View->MouseOperation(), views::moGetSC);
  const int frames = Model->LocalSC.Count();
  Paint();
  View->PaintBoxMouseDown(View->PaintBox, ui::mbLeft, {}, px, py);
  View->PaintBoxMouseUp(View->PaintBox, ui::mbLeft, {}, px, py);
  ASSERT_EQ(Model->LocalSC.Count(), frames + 1);
  EXPECT_EQ(Model->LocalSC[frames]->Name(), "LSC1");
  EXPECT_EQ(w->MouseMode(), -1);
}

// A click on the bob's surface, away from its centre and from every point
// mark: the sensor sits where the person clicked, in the body's own axes.
// The clicked surface point is found from the picture itself: the depth
// the view drew at that pixel, unprojected through the view's matrices.
TEST_F(CadGraphPick, AClickOnTheBodysSurfacePutsTheSensorAtTheClickedPoint) {
  Wizard->SetObjectMode(shell::omSimulation);
  Wizard->NewGraphWindowClick(nullptr);
  ASSERT_EQ(Wizard->GraphWindows().size(), 1u);
  TZQCadGraphs* w = Wizard->GraphWindows()[0];
  w->SetiSelected(vlType, vgKinematics);
  const int sensors = Model->Sensors.Count();
  w->miGetLSCVisuallyClick(w->miGetPointVisually);
  ASSERT_EQ(View->MouseOperation(), views::moSinglePoint);
  View->SetMousePickMode(true);
  const TFrame f = Paint();
  double cx, cy;
  Pixel(Bob(), cx, cy);
  const double r = BobRadius();
  ASSERT_GT(r, 8) << "the bob is drawn large enough to click beside its centre";
  // Half the radius to the right, a third of it down: on the bob, clear of
  // the marks at its centre.
  const int px = int(std::lround(cx + 0.5 * r)), py = int(std::lround(cy + 0.3 * r));
  ASSERT_TRUE(Bluish(f.At(px, py))) << "the click lands on the bob";

  // The surface point under the click, from the depth drawn there.
  const views::TObjectView& v = *View->GLView;
  double mv[16], pr[16];
  v.ProjectionMatrix(pr);
  v.ModelviewMatrix(mv);
  const int vp[4] = {v.vpLeft, v.vpBottom, v.vpWidth, v.vpHeight};
  View->PaintBox->MakeCurrent();
  float depth = 1;
  glReadPixels(px, f.H - 1 - py, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
  ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  ASSERT_LT(depth, 1.0f) << "something was drawn at the click";
  // The click's window point as the view takes a mouse position (y up).
  double sx, sy, sz;
  ASSERT_TRUE(gluUnProject(px, vp[3] - py, depth, mv, pr, vp, &sx, &sy, &sz));
  const TVector3 world =
      views::GLBaseMatrix().T_mul(TVector3(sx, sy, sz)).mul_r(View->CharactSize()).add(View->CameraTranslation);
  model::TBody* bob = Model->BodyList[0];
  const TVector3 expected = bob->Orientation.T_mul(world.sub(bob->Position));
  // On the bob's sphere (radius 0.12 about the body's origin), off its centre.
  ASSERT_NEAR(expected.abs(), 0.12, 0.01);
  const double pixel = 0.12 / r;

  View->PaintBoxMouseDown(View->PaintBox, ui::mbLeft, {}, px, py);
  View->PaintBoxMouseUp(View->PaintBox, ui::mbLeft, {}, px, py);
  ASSERT_EQ(Model->Sensors.Count(), sensors + 1);
  model::TSensor* s = Model->Sensors[sensors];
  EXPECT_EQ(s->Parent(), bob);
  const TVector3 got = s->Value();
  EXPECT_LT(got.sub(expected).abs(), pixel)
      << "sensor at (" << got[1] << ", " << got[2] << ", " << got[3] << "), clicked (" << expected[1] << ", "
      << expected[2] << ", " << expected[3] << ")";
}

// A click in the 3D view takes the focus into the wizard and activates it:
// the window stays laid out as it was shown, and the picture keeps its
// size (a person sees no jump), nor does a page open in the inspector.
TEST_F(CadGraphPick, AClickThatActivatesTheWizardLeavesTheCanvasItsSize) {
  Paint();
  const int w = View->PaintBox->Width(), h = View->PaintBox->Height();
  const int dock = Wizard->DockPanelR->Width();
  ASSERT_GT(w, 100);
  // A click on the empty background (a camera drag of no length).
  View->PaintBoxMouseDown(View->PaintBox, ui::mbLeft, {}, 5, h - 5);
  View->PaintBoxMouseUp(View->PaintBox, ui::mbLeft, {}, 5, h - 5);
  ui::testing::Settle();
  EXPECT_EQ(Wizard->DockPanelR->Width(), dock);
  EXPECT_EQ(View->PaintBox->Width(), w);
  EXPECT_EQ(View->PaintBox->Height(), h);
  // The same again once active.
  View->PaintBoxMouseDown(View->PaintBox, ui::mbLeft, {}, 5, h - 5);
  View->PaintBoxMouseUp(View->PaintBox, ui::mbLeft, {}, 5, h - 5);
  ui::testing::Settle();
  EXPECT_EQ(View->PaintBox->Width(), w);
  EXPECT_EQ(View->PaintBox->Height(), h);
}

}  // namespace
}  // namespace zq::cad::cadtest
