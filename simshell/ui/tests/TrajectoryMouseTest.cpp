// The trajectory window's mouse over the crank-slider at time 0, with the
// picking scripted (the offscreen platform draws no pick buffer): the
// readouts of a body point against its placement, the cursors in one table,
// the followed body's correction of picked points, the context menu of a
// body and its commands, and the double click.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "base/LocalisedStrings.h"
#include "graphics/ArrowElements.h"
#include "model/bodies/Body.h"
#include "model/forces/ForceElements.h"
#include "model/forces/LinearForce.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Format.h"
#include "platform/ui/Responder.h"
#include "results/BdLstFrcSetVarInfo.h"
#include "results/PointVectorVariables.h"
#include "results/VariableInfo.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/subsystem/SimulationServices.h"
#include "sim/core/tree/SimBody.h"
#include "simshell/ui/SimulationDataModule.h"
#include "simshell/ui/TrajectoryWindow.h"
#include "simshell/ui/tests/ShellWindowsFixture.h"

using namespace zq;
using namespace zq::simshell;

namespace {

class TScriptedWindow : public TIntTrajectoryWindow {
 public:
  TScriptedWindow() : TIntTrajectoryWindow(nullptr) {}
  TObject* Pick = nullptr;
  TVector3 PickPoint{0.0};
  int Picks = 0, Popups = 0;
  bool Allowed = true;
  TObject* BasePick(int, int, TVector3& P, TVector3&, model::TGrid*, bool) override {
    ++Picks;
    P = PickPoint;
    return Pick;
  }
  void PopupAtCursor() override {
    ++Popups;
    // What the menu's own popup handler does as it opens.
    PopupMenuTrajectoryPopup();
  }
  bool ReadoutsAllowed() const override { return Allowed; }
};

std::string G3(double v) { return FloatToStrF(v, ffGeneral, 3, 3); }
std::string Readout(const std::string& Head, const TVector3& V, const char* Separator = "); m=") {
  return Head + "(" + G3(V[1]) + " : " + G3(V[2]) + " : " + G3(V[3]) + Separator +
         G3(std::sqrt(V[1] * V[1] + V[2] * V[2] + V[3] * V[3]));
}

class TrajectoryMouseTest : public simshell::testing::ShellModel {
 protected:
  void SetUp() override {
    ShellModel::SetUp();
    graphics::InitArrowObjects();
    results::InitVariableInfoUnit();
    W = std::make_unique<TScriptedWindow>();
    W->SetZQSObject(Model);
    W->CanClose = false;
    LastHoveredElement = nullptr;
    // The input bodies at their simulation placements, as a frame leaves
    // them.
    sim::TSimSubsystem* ss = sim::GetSimSubsystem(1);
    for (int k = 1; k <= ss->BodyCount() && k < ss->ArrayOfBody.Count(); ++k)
      if (auto* s = dynamic_cast<sim::TSimRigidBody*>(ss->ArrayOfBody.Get(k)); s && s->ParentBody) {
        s->ParentBody->Position = s->GetRi0Body();
        s->ParentBody->Orientation = s->GetAi0Body().T();
      }
  }
  void TearDown() override {
    W.reset();
    LastHoveredElement = nullptr;
    ShellModel::TearDown();
  }
  model::TBody* Body(const char* Name) const { return Model->GetBodyByName(Name); }
  void Move(ui::TShiftState Shift) { W->TrajectoryMouseMove(W->PaintBox, Shift, 10, 10); }
  int Cursor() const { return int(W->PaintBox->Cursor()); }
  std::unique_ptr<TScriptedWindow> W;
  ui::TScriptedResponder Responder;
};

TEST_F(TrajectoryMouseTest, ReadoutsOfABodyPoint) {
  model::TBody* crank = Body("Crank");
  ASSERT_NE(crank, nullptr);
  W->Pick = crank;
  W->PickPoint = {0.1, 0.02, -0.03};
  const TVector3 p = W->PickPoint;
  const TVector3 r = crank->Position + crank->Orientation * p;
  Move({});
  EXPECT_EQ(W->StatusBar->PanelText(0), Readout(base::LocalisedStrings(203) + " r=", r));
  EXPECT_EQ(W->StatusBar->PanelText(1), "CrankSlider.Crank");
  EXPECT_EQ(Cursor(), 1000);
  // Shift: the point in the body's axes.
  Move({ui::ssShift});
  EXPECT_EQ(W->StatusBar->PanelText(0), base::LocalisedStrings(204) + " r=(0.1 : 0.02 : -0.03); m=0.106");
  // Ctrl: the velocity, at rest here; with Alt too at time 0 still the
  // velocity (an acceleration needs a positive time).
  for (ui::TShiftState keys : {ui::TShiftState{ui::ssCtrl}, ui::TShiftState{ui::ssCtrl, ui::ssAlt}})
  {
    Move(keys);
    EXPECT_EQ(W->StatusBar->PanelText(0), base::LocalisedStrings(203) + " v= (0 : 0 : 0); m=0");
  }
  // The description is written only for a new object.
  W->StatusBar->SetPanelText(1, "kept");
  Move({});
  EXPECT_EQ(W->StatusBar->PanelText(1), "kept");
  EXPECT_EQ(LastHoveredElement, crank);
  // Ctrl and Shift pick nothing: the status bar is cleared.
  const int picks = W->Picks;
  Move({ui::ssCtrl, ui::ssShift});
  EXPECT_EQ(W->Picks, picks);
  EXPECT_EQ(W->StatusBar->PanelText(0), "");
  EXPECT_EQ(W->StatusBar->PanelText(1), "");
  EXPECT_EQ(Cursor(), 1010);
  // A run going on: no picking, the cursor by the keys.
  W->Allowed = false;
  W->StatusBar->SetPanelText(0, "x");
  Move({ui::ssCtrl});
  EXPECT_EQ(W->Picks, picks);
  EXPECT_EQ(W->StatusBar->PanelText(0), "x");
  EXPECT_EQ(Cursor(), 1009);
}

TEST_F(TrajectoryMouseTest, CursorsAndDescriptionsByWhatLiesUnderTheMouse) {
  model::TLFrc linear(nullptr);
  model::TBFrc bipolar(nullptr);
  auto made = results::CreatePointVectorVariables(Body("Rod"), {0, 0, 0}, results::pvVelocity);
  ASSERT_EQ(made.size(), 1u);
  TAnimationVector* vector = W->AddVariable(*made[0]);
  sim::TFixedVector element;
  element.Name = "F1";
  element.Vector = {3, 0, -4};
  element.Parent = vector->Vector.get();
  vector->Vector->Vector = {0, 2, 0};
  const std::string caption = vector->Caption();
  struct TCase {
    TObject* Object;
    ui::TShiftState Keys;
    int Cursor;
    std::string Description, Readout;
  } cases[] = {
      {Body("Slider"), {}, 1000, "CrankSlider.Slider", ""},
      {vector->Vector.get(), {}, 1001, base::LocalisedStrings(144) + ": " + caption, "(0 : 2 : 0); m=2"},
      {&element, {}, 1001, base::LocalisedStrings(144) + ": \"" + caption + "\" F1", "(3 : 0 : -4) m=5"},
      {vector, {}, 1002, base::LocalisedStrings(113) + ": " + caption, ""},
      {&linear, {}, 1003, "", ""},
      {&bipolar, {}, 1004, "", ""},
      {Model->GetElement(0, numerics::etJoint, true), {}, 0, "", ""},
      {Body("Slider"), {ui::ssAlt, ui::ssShift}, 1012, "", ""},
      {nullptr, {}, 1010, "", ""},
      {nullptr, {ui::ssCtrl}, 1009, "", ""},
      {nullptr, {ui::ssShift}, 1011, "", ""},
      {nullptr, {ui::ssCtrl, ui::ssShift}, 1010, "", ""},
      {nullptr, {ui::ssAlt, ui::ssShift}, 1012, "", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(&c - cases);
    EXPECT_EQ(W->HoverCursor(c.Object, c.Keys), c.Cursor);
    if (!c.Description.empty()) EXPECT_EQ(W->HoverDescription(c.Object), c.Description);
    if (!c.Readout.empty()) EXPECT_EQ(W->HoverReadout(c.Object, TVector3(0.0), c.Keys), c.Readout);
    W->Pick = c.Object;
    Move(c.Keys);
    EXPECT_EQ(Cursor(), c.Cursor);
  }
}

TEST_F(TrajectoryMouseTest, AFollowedBodyMovesThePickedPoint) {
  model::TBody* rod = Body("Rod");
  W->Pick = rod;
  W->PickPoint = {0.05, 0, 0.01};
  TVector3 p, n;
  EXPECT_EQ(W->GetNearestObject(0, 0, p, n, nullptr, false), rod);
  EXPECT_EQ((p - W->PickPoint).abs(), 0);
  // The camera follows the slider.
  const int followed = Model->GetBodyLocalNumber(Body("Slider"));
  W->SetCameraBodyIndex(followed);
  W->SetCameraSubsIndex(1);
  const TVector3 c = sim::GetPoint(followed, 1, TVector3(0.0));
  ASSERT_GT(c.abs(), 0.01);
  EXPECT_EQ(W->GetNearestObject(0, 0, p, n, nullptr, false), rod);
  const TVector3 want = W->PickPoint + rod->Orientation.T() * c;
  EXPECT_LT((p - want).abs(), 1e-12);
}

TEST_F(TrajectoryMouseTest, TheContextMenuOfABody) {
  // Empty space: the menu shows no body item, and nothing is selected.
  W->SelectedElement = Body("Crank");
  W->PaintBoxMouseDown(W->PaintBox, ui::mbRight, {}, 5, 5);
  EXPECT_EQ(W->Popups, 1);
  EXPECT_EQ(W->SelectedElement, nullptr);
  for (ui::TMenuItem* m : {W->miInfo, W->miAllFrcForBody, W->itMakeUnvisible, W->itMakeWire, W->miAdd})
    EXPECT_FALSE(m->Visible()) << m->Name();
  // A left press on empty space turns the camera.
  W->PaintBoxMouseDown(W->PaintBox, ui::mbLeft, {}, 7, 8);
  EXPECT_TRUE(W->RotationMode());
  EXPECT_EQ(W->ActX, 7);
  W->SetRotationMode(false);

  // A body while a run stands: every body item, captions with its name.
  model::TBody* crank = Body("Crank");
  std::vector<TObject*> informed;
  W->SetOnSelectElement([&](TObject* B) { informed.push_back(B); });
  W->Pick = crank;
  W->PickPoint = {0.1, 0, 0};
  W->PaintBoxMouseDown(W->PaintBox, ui::mbRight, {}, 5, 5);
  EXPECT_EQ(W->SelectedElement, crank);
  EXPECT_EQ((W->SelectedPoint - W->PickPoint).abs(), 0);
  const std::string name = "CrankSlider.Crank";
  EXPECT_EQ(W->miInfo->Caption(), Format(base::LocalisedStrings(114), {name}));
  EXPECT_EQ(W->miAllFrcForBody->Caption(), Format(base::LocalisedStrings(858), {name}));
  EXPECT_EQ(W->itMakeUnvisible->Caption(), base::LocalisedStrings(116) + " (" + name + ")");
  EXPECT_EQ(W->itMakeWire->Caption(), base::LocalisedStrings(118) + " (" + name + ")");
  for (ui::TMenuItem* m : {W->miInfo, W->miAllFrcForBody, W->itMakeUnvisible, W->itMakeWire, W->miAdd, W->miCK})
    EXPECT_TRUE(m->Visible()) << m->Name();

  // Follow it with the camera.
  W->miCKClick();
  EXPECT_EQ(W->CameraBodyIndex(), Model->GetBodyLocalNumber(crank));
  EXPECT_EQ(W->CameraSubsIndex(), Model->SimGlobalIndex());
  // Wired and back.
  const int i = Model->IndexOfElement(numerics::etBody, crank, true);
  W->itMakeWireClick();
  EXPECT_TRUE(W->IsDrawnWired(crank));
  EXPECT_EQ(W->BodyWiredKey[size_t(i)], 0);
  W->itMakeWireClick();
  EXPECT_FALSE(W->IsDrawnWired(crank));
  EXPECT_EQ(W->BodyWiredKey[size_t(i)], 1);
  // Hidden.
  W->itMakeUnvisibleClick();
  EXPECT_EQ(W->BodyVisibleKey[size_t(i)], 0);
  // All forces on it: one vector set of the body's forces (its events
  // from the data module).
  TdmSimulation dm(nullptr);
  W->miAllFrcForBodyClick();
  ASSERT_EQ(W->VectorCount(), 1);
  auto* info = dynamic_cast<results::TBdLstFrcSetVarInfo*>(W->Vectors(0)->Info());
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->v_SetOfConditions, (numerics::TIntArray{1, 1, 1}));
  EXPECT_EQ(info->v_SetOfIndices, (numerics::TIntArray{i + 1}));
  EXPECT_EQ(info->v_comment, Format(base::LocalisedStrings(859), {name}));
  // Information: the handler with the body, the item hidden.
  W->miInfoClick();
  EXPECT_EQ(informed, (std::vector<TObject*>{crank}));
  EXPECT_FALSE(W->miInfo->Visible());
  EXPECT_FALSE(W->miAdd->Visible());
  // Another picture: the graphic object's index.
  ui::TMenuItem go(nullptr);
  go.Tag = 0;
  W->AssignBodyGraphicObject(&go);
  EXPECT_EQ(crank->GOIndex(), 0);
  // A press clears the selection; the commands then do nothing.
  W->Pick = nullptr;
  W->PaintBoxMouseDown(W->PaintBox, ui::mbRight, {}, 5, 5);
  EXPECT_EQ(W->SelectedElement, nullptr);
  W->itMakeWireClick();
  W->miAllFrcForBodyClick();
  EXPECT_EQ(W->VectorCount(), 1);
}

TEST_F(TrajectoryMouseTest, TheDoubleClick) {
  model::TBody* slider = Body("Slider");
  auto made = results::CreatePointVectorVariables(slider, {0, 0, 0}, results::pvTrajectory);
  TAnimationVector* vector = W->AddVariable(*made[0]);
  // No handler (a run going on): nothing, even on a vector.
  W->Pick = vector->Vector.get();
  W->PaintBoxDblClick();
  EXPECT_TRUE(Responder.ModalCaptions.empty());
  std::vector<TObject*> informed;
  W->SetOnSelectElement([&](TObject* B) { informed.push_back(B); });
  W->PaintBoxDblClick();
  EXPECT_EQ(Responder.ModalCaptions.size(), 1u);
  W->Pick = slider;
  W->PickPoint = {0, 0.1, 0};
  W->PaintBoxMouseDown(W->PaintBox, ui::mbLeft, {}, 30, 40);
  W->PaintBoxDblClick();
  EXPECT_EQ(informed, (std::vector<TObject*>{slider}));
  EXPECT_EQ(W->SelectedElement, slider);
  W->Pick = nullptr;
  W->PaintBoxDblClick();
  EXPECT_EQ(informed.size(), 1u);
}

}  // namespace
