// The animation window of a run over the crank-slider with three pictured
// bodies: its per-body keys and their dialog, the frame drawn through a
// recording double of the drawing operations (camera body, keys, depth
// test, a minimised window, a frame that fails), the services of the unit.
#include <gtest/gtest.h>

#include <stdexcept>

#include "base/LocalisedStrings.h"

#include "graphics/GraphicElement.h"
#include "model/bodies/Body.h"
#include "platform/ui/Responder.h"
#include "platform/ui/testing/UiTesting.h"
#include "results/ui/ListForm.h"
#include "simshell/ui/IntAminWindParForm.h"
#include "sim/core/MainObject.h"
#include "simshell/XVAReplay.h"
#include "sim/core/subsystem/SimulationServices.h"
#include "simshell/ShellRedraw.h"
#include "simshell/ui/IntAnimationWindow.h"
#include "simshell/ui/SimulationForm.h"
#include "simshell/ui/TrajectoryWindow.h"
#include "simshell/ui/tests/ShellWindowsFixture.h"

using namespace zq;
using namespace zq::simshell;

namespace {

// Records the drawing operations of a frame instead of drawing.
class TRecordingWindow : public TIntAnimationWindow {
 public:
  TRecordingWindow() : TIntAnimationWindow(nullptr) {}
  struct TCall {
    std::string Body;  // "" for the scene
    bool Wired = false, DepthTest = true;
    TVector3 Camera{0.0};
  };
  std::vector<TCall> Calls;
  int Additional = 0;
  bool Mini = false;
  size_t ThrowAt = 0;
  void DrawBodyPicture(graphics::TGraphicObject* GO, const TMatrix3&, const TVector3&,
                       model::TBasicElement* Body) override {
    Calls.push_back({Body ? Body->Name() : "", GO->Wired(), GO->GEList[0]->lDepthTest, CameraTranslation});
    if (ThrowAt && Calls.size() == ThrowAt) {
      GLView->SetOrientation(TMatrix3(2.0));
      SetAutoMouseDetection(false);
      throw std::runtime_error("picture failed");
    }
  }
  void AdditionalDraw() override { ++Additional; }
  bool Minimised() const override { return Mini; }
  std::vector<std::string> Drawn() const {
    std::vector<std::string> names;
    for (const TCall& c : Calls) names.push_back(c.Body);
    return names;
  }
};

class IntAnimationWindowTest : public simshell::testing::ShellModel {
 protected:
  model::TBody* Body(int i) { return dynamic_cast<model::TBody*>(Model->GetElement(i, numerics::etBody, true)); }
  ui::TScriptedResponder responder;
};

}  // namespace

TEST_F(IntAnimationWindowTest, KeysFollowTheModelAndTheWireFlags) {
  Body(1)->BodyVisible = false;
  TIntAnimationWindow w(nullptr);
  EXPECT_TRUE(w.BodyVisibleKey.empty());
  w.SetZQSObject(Model);
  EXPECT_EQ(w.BodyVisibleKey, (std::vector<int>{1, 0, 1}));
  EXPECT_EQ(w.BodyWiredKey, (std::vector<int>{1, 1, 1}));
  EXPECT_FALSE(w.IsDrawnWired(Body(0)));
  Body(0)->Wired = true;
  EXPECT_TRUE(w.IsDrawnWired(Body(0)));
  w.BodyWiredKey[2] = 0;
  EXPECT_TRUE(w.IsDrawnWired(Body(2)));
  // Not a body of the model, or beyond the key: false.
  EXPECT_FALSE(w.IsDrawnWired(Model));
  w.BodyWiredKey.resize(2);
  Body(2)->Wired = true;
  EXPECT_FALSE(w.IsDrawnWired(Body(2)));
  // Growing keeps the entries there and fills the new ones from the flags.
  w.BodyVisibleKey = {0};
  w.ExtendBodyVisibleKeys();
  EXPECT_EQ(w.BodyVisibleKey, (std::vector<int>{0, 0, 1}));
  w.BodyVisibleKey = {1, 1, 1, 1, 0};
  w.ExtendBodyVisibleKeys();
  EXPECT_EQ(w.BodyVisibleKey, (std::vector<int>{1, 1, 1}));
  // A nil model only clears the model.
  w.SetZQSObject(nullptr);
  EXPECT_EQ(w.ZQSObject(), nullptr);
  EXPECT_EQ(w.BodyVisibleKey.size(), 3u);
}

TEST_F(IntAnimationWindowTest, TheBodyDialogEditsOneKey) {
  TIntAnimationWindow w(nullptr);
  w.SetZQSObject(Model);
  // Visibility (also from the parent item): untick the rod.
  std::vector<bool> shown;
  std::string caption;
  auto untick = [&](int Row) {
    responder.OnModalForm([&, Row](ui::TCustomForm& F) {
      auto& list = dynamic_cast<results::TListForm&>(F);
      caption = F.Caption();
      shown.clear();
      for (int i = 0; i < list.CheckListBox1->Items().Count(); ++i) shown.push_back(list.CheckListBox1->Checked(i));
      list.CheckListBox1->SetChecked(Row, false);
      F.SetModalResult(ui::mrOk);
    });
  };
  untick(1);
  w.miVisibleBodies->Click();
  EXPECT_TRUE(w.BodyVisibleMode);
  EXPECT_EQ(shown, (std::vector<bool>{true, true, true}));
  EXPECT_EQ(caption, base::LocalisedStrings(404));
  EXPECT_EQ(w.BodyVisibleKey, (std::vector<int>{1, 0, 1}));
  // Cancelled: nothing changes.
  responder.OnModalForm([](ui::TCustomForm& F) {
    dynamic_cast<results::TListForm&>(F).CheckListBox1->SetChecked(0, false);
    F.SetModalResult(ui::mrCancel);
  });
  w.itWire->Click();
  EXPECT_FALSE(w.BodyVisibleMode);
  EXPECT_EQ(w.BodyWiredKey, (std::vector<int>{1, 1, 1}));
  EXPECT_FALSE(Body(0)->Wired);
  // Wire mode: a body wired by its own flag shows without a tick; after OK
  // the key and the flag agree.
  Body(2)->Wired = true;
  untick(0);
  w.itWire->Click();
  EXPECT_EQ(shown, (std::vector<bool>{true, true, false}));
  EXPECT_TRUE(Body(0)->Wired);
  EXPECT_FALSE(Body(1)->Wired);
  EXPECT_TRUE(Body(2)->Wired);
  EXPECT_EQ(w.BodyWiredKey, (std::vector<int>{0, 1, 0}));
  EXPECT_EQ(w.BodyVisibleKey, (std::vector<int>{1, 0, 1}));
}

TEST_F(IntAnimationWindowTest, TheParametersDialogChoosesTheFollowedBody) {
  TIntAnimationWindow w(nullptr);
  w.SetZQSObject(Model);
  // A negative camera body becomes 0 before the dialog opens; the dialog
  // then shows no body and nothing chosen leaves the camera body at 0.
  w.SetCameraBodyIndex(-3);
  int shownIndex = 99, cameraWhileOpen = 99;
  std::string shownText = "?";
  responder.OnModalForm([&](ui::TCustomForm& F) {
    auto& d = dynamic_cast<TIntAminWindParForm&>(F);
    shownIndex = d.ElemIndex;
    shownText = d.seObservedBody->Text();
    cameraWhileOpen = w.CameraBodyIndex();
    F.SetModalResult(ui::mrOk);
  });
  w.N10->Click();
  EXPECT_EQ(shownIndex, -2);
  EXPECT_EQ(shownText, "");
  EXPECT_EQ(cameraWhileOpen, 0);
  EXPECT_EQ(w.CameraBodyIndex(), 0);
  EXPECT_EQ(w.ParamsDialog, nullptr);

  // The followed body is shown by its name; a body chosen in the list is
  // followed even when the dialog is cancelled: the third body of the model
  // is body 3 of subsystem 1, and its name is shown.
  auto choose = [&](int Row, bool CancelDialog) {
    responder.OnModalForm([&, CancelDialog](ui::TCustomForm& F) {
      auto& d = dynamic_cast<TIntAminWindParForm&>(F);
      shownText = d.seObservedBody->Text();
      d.seObservedBody->ButtonClick();
      EXPECT_TRUE(d.CanDestroy);
      shownIndex = d.ElemIndex;
      F.SetModalResult(CancelDialog ? ui::mrCancel : ui::mrOk);
    });
    responder.OnModalForm([Row](ui::TCustomForm& F) {
      auto* box = dynamic_cast<ui::TListBox*>(F.FindComponent("lbBodies"));
      ASSERT_NE(box, nullptr);
      box->SetItemIndex(Row);
      F.SetModalResult(ui::mrOk);
    });
    w.N10->Click();
  };
  w.SetCameraBodyIndex(2);
  w.SetCameraSubsIndex(1);
  choose(3, true);
  EXPECT_EQ(shownText, Model->GetBodyNameByIndex(2, false));
  EXPECT_EQ(shownIndex, 3);
  EXPECT_EQ(w.CameraBodyIndex(), 3);
  EXPECT_EQ(w.CameraSubsIndex(), 1);
  // The base body: subsystem 1, body 0, shown as "Base0" on the next
  // opening.
  w.SetCameraSubsIndex(7);
  choose(0, false);
  EXPECT_EQ(w.CameraBodyIndex(), 0);
  EXPECT_EQ(w.CameraSubsIndex(), 1);
  responder.OnModalForm([&](ui::TCustomForm& F) {
    shownText = dynamic_cast<TIntAminWindParForm&>(F).seObservedBody->Text();
    F.SetModalResult(ui::mrCancel);
  });
  w.N10->Click();
  EXPECT_EQ(shownText, "Base0");
  // A list closed without a choice: the dialog chose nothing, the camera
  // body stays.
  responder.OnModalForm([&](ui::TCustomForm& F) {
    auto& d = dynamic_cast<TIntAminWindParForm&>(F);
    d.seObservedBody->ButtonClick();
    shownIndex = d.ElemIndex;
    F.SetModalResult(ui::mrOk);
  });
  responder.OnModalForm([](ui::TCustomForm& F) { F.SetModalResult(ui::mrCancel); });
  w.N10->Click();
  EXPECT_EQ(shownIndex, -2);
  EXPECT_EQ(w.CameraBodyIndex(), 0);
  EXPECT_EQ(w.CameraSubsIndex(), 1);
}

// Picking in the run's animation windows shows a body's information only
// while the model time is 0 or the run (or replay) pauses.
TEST_F(IntAnimationWindowTest, PickingIsBoundForRunsAndPauses) {
  TSimulationForm form(nullptr);
  std::vector<TObject*> informed;
  form.BodyInformation = [&](TObject* Body) { informed.push_back(Body); };
  // At time 0 a new window reports picks at once.
  std::unique_ptr<TIntAnimationWindow> w(CreateTrajectoryWindow(nullptr, true));
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(bool(w->OnSelectElement()));
  w->OnSelectElement()(Body(1));
  EXPECT_EQ(informed, (std::vector<TObject*>{Body(1)}));
  // A run unbinds it; a pause binds it and unbinds it when it ends.
  sim::ResultWindows().PrepareWindowsForRun(false, false);
  EXPECT_FALSE(bool(w->OnSelectElement()));
  bool boundInPause = false;
  XVAPauseRequest = [&](bool) {
    boundInPause = bool(w->OnSelectElement());
    return 1;
  };
  EXPECT_TRUE(PauseXVAReplay(false));
  XVAPauseRequest = nullptr;
  EXPECT_TRUE(boundInPause);
  EXPECT_FALSE(bool(w->OnSelectElement()));
  // A window made while the model time is past 0 and nothing pauses does
  // not report picks.
  sim::MainObject->SetMOTime(0.5);
  std::unique_ptr<TIntAnimationWindow> later(CreateTrajectoryWindow(nullptr, true));
  EXPECT_FALSE(bool(later->OnSelectElement()));
  sim::MainObject->SetMOTime(0);
  w->CanClose = later->CanClose = false;
}

// One table: the camera body, the keys and the depth test of a frame.
TEST_F(IntAnimationWindowTest, TheFrameDrawsTheBodiesByTheirKeys) {
  TRecordingWindow w;
  w.SetZQSObject(Model);
  ASSERT_NE(w.GLView, nullptr);
  ASSERT_NE(w.GLView->DrawForm, nullptr);
  const int bodies = sim::GetSimSubsystem(1)->BodyCount();
  ASSERT_EQ(bodies, 3);
  struct TCase {
    const char* What;
    int CameraBody;
    std::vector<int> Visible;
    bool CrankDepthTest;
    std::vector<std::string> Drawn;
    int CameraAfter;
  };
  const std::vector<TCase> cases = {
      {"all drawn", 0, {1, 1, 1}, true, {"Crank", "Rod", "Slider"}, 0},
      {"key 0 hides", 0, {1, 0, 1}, true, {"Crank", "Slider"}, 0},
      {"a short key draws the rest", 0, {0}, true, {"Rod", "Slider"}, 0},
      {"depth test off", 0, {1, 1, 1}, false, {"Crank", "Rod", "Slider"}, 0},
      {"camera on the rod", 2, {1, 1, 1}, true, {"Crank", "Rod", "Slider"}, 2},
      {"a camera body that is gone", 4, {1, 1, 1}, true, {"Crank", "Rod", "Slider"}, 0},
  };
  for (const TCase& c : cases) {
    w.Calls.clear();
    w.BodyVisibleKey = c.Visible;
    Body(0)->DepthTest = c.CrankDepthTest;
    w.SetCameraSubsIndex(1);
    w.SetCameraBodyIndex(c.CameraBody);
    w.CameraTranslation = TVector3(5, 5, 5);
    w.SingleAWindDraw();
    EXPECT_EQ(w.Drawn(), c.Drawn) << c.What;
    EXPECT_EQ(w.CameraBodyIndex(), c.CameraAfter) << c.What;
    EXPECT_EQ(w.CameraSubsIndex(), c.CameraAfter ? 1 : 0) << c.What;
    const TVector3 camera = c.CameraAfter ? sim::GetPoint(c.CameraAfter, 1, TVector3(0.0)) : TVector3(0.0);
    EXPECT_EQ(w.CameraTranslation.sub(camera).abs(), 0) << c.What;
    if (c.CameraAfter) {
      EXPECT_GT(camera.abs(), 0.05) << c.What;
    }
    for (const auto& call : w.Calls) {
      EXPECT_EQ(call.DepthTest, call.Body != "Crank" || c.CrankDepthTest) << c.What << " " << call.Body;
      EXPECT_FALSE(call.Wired) << c.What;
    }
    // The picture's depth test is on again after the frame.
    auto* go = dynamic_cast<graphics::TGraphicObject*>(Body(0)->BodyImage());
    ASSERT_NE(go, nullptr);
    EXPECT_TRUE(go->GEList[0]->lDepthTest) << c.What;
    EXPECT_EQ(w.Additional, int(&c - cases.data()) + 1) << c.What;
  }
  Body(0)->DepthTest = true;
  // The bodies' placements went into the input bodies.
  auto* rod = dynamic_cast<sim::TSimRigidBody*>(sim::GetSimSubsystem(1)->ArrayOfBody.Get(2));
  ASSERT_NE(rod, nullptr);
  EXPECT_EQ(Body(1)->Position.sub(rod->GetRi0Body()).abs(), 0);

  // A wired body and a wire key.
  w.BodyVisibleKey = {1, 1, 1};
  w.BodyWiredKey = {1, 0, 1};
  w.Calls.clear();
  w.SingleAWindDraw();
  ASSERT_EQ(w.Calls.size(), 3u);
  EXPECT_FALSE(w.Calls[0].Wired);
  EXPECT_TRUE(w.Calls[1].Wired);

  // Minimised: only the additional layer.
  w.Calls.clear();
  w.Additional = 0;
  w.Mini = true;
  w.SingleAWindDraw();
  EXPECT_TRUE(w.Calls.empty());
  EXPECT_EQ(w.Additional, 1);
  w.Mini = false;

  // A frame that fails still puts the view back and mouse detection on.
  const TMatrix3 view = w.GLView->Orientation();
  w.ThrowAt = 2;
  w.Calls.clear();
  EXPECT_NO_THROW(w.SingleAWindDraw());
  EXPECT_EQ(w.Calls.size(), 2u);
  EXPECT_TRUE(w.FAutoMouseDetection);
  EXPECT_EQ(w.GLView->Orientation().sub(view).norm(), 0);
}

TEST_F(IntAnimationWindowTest, TheInputBranchDrawsTheInputPlacements) {
  TRecordingWindow w;
  w.SetZQSObject(Model);
  w.SetFromInput(true);
  Body(1)->Wired = true;
  w.SingleAWindDraw();
  EXPECT_EQ(w.Drawn(), (std::vector<std::string>{"Crank", "Rod", "Slider"}));
  EXPECT_TRUE(w.Calls[1].Wired);
  EXPECT_EQ(w.Additional, 0);
}

// The mode reaches the simulation windows only; every window repaints, then
// the hook runs.
TEST_F(IntAnimationWindowTest, TheModeAndTheRepaintOfEveryWindow) {
  TAnimationResultWindows results;
  sim::SimWindows.Results = &results;
  TIntAnimationWindow a(nullptr);
  views::TAnimationWindow plain(nullptr);
  plain.SetOwnerForm(&plain);
  int hooks = 0;
  AnimationWindowsRepaintHook = [&](void* Sender) {
    EXPECT_EQ(Sender, nullptr);
    ++hooks;
  };
  const int a0 = a.PaintRequests, p0 = plain.PaintRequests;
  SetAnimationWindowsMode(amShowCut);
  EXPECT_EQ(a.AnimationMode, amShowCut);
  EXPECT_EQ(a.PaintRequests, a0 + 1);
  EXPECT_EQ(plain.PaintRequests, p0 + 1);
  EXPECT_EQ(hooks, 1);
  AnimationWindowsRepaintHook = nullptr;
  sim::SimWindows.Results = nullptr;
  // Without windows and hook nothing fails.
  RepaintAnimationWindows(nullptr);
}
