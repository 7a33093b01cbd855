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

}  // namespace
}  // namespace zq::cad::cadtest
