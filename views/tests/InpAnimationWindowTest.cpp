// The input-time view without OpenGL: the settings written through to the
// model object and read back from its saved text, the draw-object setters
// and modes, the icon switches, what a frame draws (by its extents), and the
// mouse through simulated presses and moves with a scripted picker: status
// texts, cursors, selection, element drags, drops and keys.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/LocalisedStrings.h"
#include "base/Startup.h"
#include "platform/rtl/Format.h"
#include "platform/ui/Responder.h"
#include "views/tests/InpViewFixture.h"

using namespace zq;
using namespace zq::views;
using namespace zq::views::testing;

namespace {

std::string T(int N) { return base::LocalisedStrings(N); }

class InpViewTest : public ::testing::Test, protected TInpModel {
 protected:
  void SetUp() override {
    base::LoadLocalisedStringsFile((std::filesystem::path(ZQ_SOURCE_DIR) / "data" / "zq.rsc").string());
    vertex = std::make_unique<TVertexMark>();
    for (size_t k = 0; k < Markers.size(); ++k)
      if (!model::PickMarkers[k]) model::PickMarkers[k] = &Markers[k];
    w = std::make_unique<TTestInpWindow>();
    w->SetHost(&host);
    w->NeedObject = false;
    w->SetOwnerForm(w.get());
    w->SetZQSimpleObject(&Model);
    Model.SetModified(false);
    // A square orthographic view of the unturned scene (screen right is
    // model y, up is model z), 1 pixel = 0.01 model units.
    w->AViewR = TMatrix3::_1();
    w->GLView->SetOrientation(TMatrix3::_1());
    w->GLView->SetProjectionType(ptOrtho);
    w->GLView->SetViewPort(0, 0, 400, 400);
    w->GLView->clipLeft = w->GLView->clipTop = 2;
    w->SetAutoMouseDetection(true);
    // A view without OpenGL reports it once.
    w->FormPaint();
    responder.Messages.clear();
  }
  void TearDown() override {
    w.reset();
    for (size_t k = 0; k < Markers.size(); ++k)
      if (model::PickMarkers[k] == &Markers[k]) model::PickMarkers[k] = nullptr;
    vertex.reset();
  }
  void Move(int X, int Y, ui::TShiftState Shift = {}) { w->PaintBoxMouseMove(w->PaintBox, Shift, X, Y); }
  void Press(int X, int Y, ui::TMouseButton B = ui::mbLeft, ui::TShiftState Shift = {}) {
    w->PaintBoxMouseDown(w->PaintBox, B, Shift, X, Y);
  }
  void Release(int X, int Y, ui::TMouseButton B = ui::mbLeft) { w->PaintBoxMouseUp(w->PaintBox, B, {}, X, Y); }
  // Extents of a frame (zero when nothing is drawn).
  TVector3 Extent() {
    TVector3 lo, hi;
    w->GetObjectGabarites(lo, hi);
    return hi.sub(lo);
  }

  ui::TScriptedResponder responder;
  std::array<TObject, 3> Markers;
  TRecordingHost host;
  std::unique_ptr<TVertexMark> vertex;
  std::unique_ptr<TTestInpWindow> w;
};

}  // namespace

// ---------------------------------------------------------------------------
// Settings written through

// Each setter stores its value in the model object, marks the model modified
// and the saved text carries the value; grid steps below 0.01 are kept as
// 0.01, negative ones as 0.5.
TEST_F(InpViewTest, EverySceneSettingIsWrittenThroughAndSaved) {
  model::TZQMBSObject plain;
  w->SetZQSimpleObject(&plain);
  auto savedAndRead = [&] {
    auto back = std::make_unique<model::TZQMBSObject>();
    EXPECT_TRUE(back->ReadFromString(plain.SaveToString()));
    return back;
  };
  struct Case {
    const char* name;
    std::function<void()> set;
    std::function<bool(model::TZQMBSObject&)> holds;
    bool readBack = true;  // the reader takes the saved value
  } cases[] = {
      {"axes saturation", [&] { w->SetAxeSaturation(40); }, [](auto& m) { return m.AxesSaturation() == 40; }},
      {"background", [&] { w->SetBgColor(0x123456); }, [](auto& m) { return m.BackGroundColor() == 0x123456; }},
      {"grid colour", [&] { w->SetGridColor(0x654321); }, [](auto& m) { return m.GridColor() == 0x654321; }},
      {"selection style", [&] { w->SetSelectionStyle(ssGabarites); },
       [](auto& m) { return m.SelectionStyle() == model::ssGabarites; }, false},
      {"axis length 2", [&] { w->SetAxeLength(2, 7.5); }, [](auto& m) { return m.GetAxeLength(2) == 7.5; }},
      {"grid step", [&] { w->SetGridStep(0.25); }, [](auto& m) { return m.GridStep() == 0.25; }},
      {"grid step 0.005", [&] { w->SetGridStep(0.005); }, [](auto& m) { return m.GridStep() == 0.01; }},
      {"grid step -1", [&] { w->SetGridStep(-1); }, [](auto& m) { return m.GridStep() == 0.5; }},
      {"pick mode", [&] { w->SetMousePickMode(true); }, [](auto& m) { return m.MousePickMode; }},
      {"rotation style", [&] { w->SetMouseRotationStyle(mrsX); },
       [](auto& m) { return m.MouseRotationStyle() == numerics::mrsX; }},
      {"simplified movements", [&] { w->SetSimplifiedMovements(true); },
       [](auto& m) { return m.fSimplifiedMovements; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (std::string(c.name) == "grid step -1") plain.SetGridStep(0.25);  // differs from the result
    plain.SetModified(false);
    c.set();
    EXPECT_TRUE(plain.Modified());
    EXPECT_TRUE(c.holds(plain));
    if (c.readBack) EXPECT_TRUE(c.holds(*savedAndRead()));
  }
  // The model reader takes the selection style's key without effect: the
  // saved text carries it.
  EXPECT_NE(plain.SaveToString().find("selectionstyle = gabarites;"), std::string::npos);
  // Setting a value the model already holds changes nothing.
  plain.SetModified(false);
  w->SetGridColor(0x654321);
  EXPECT_FALSE(plain.Modified());
  w->SetZQSimpleObject(&Model);
}

// Binding a model takes its settings without marking it modified; without a
// model the setters only change the view.
TEST_F(InpViewTest, BindingTakesTheModelsSettingsWithoutModifyingIt) {
  model::TZQMBSObject other;
  other.SetGridStep(0.2);
  other.SetBackGroundColor(0x00FF00);
  other.SetAxeLength(3, 4);
  other.SensitivityThreshold = 0.125;
  other.SetModified(false);
  w->SetZQSimpleObject(&other);
  EXPECT_FALSE(other.Modified());
  EXPECT_EQ(w->GridStep(), 0.2);
  EXPECT_EQ(w->BgColor(), 0x00FF00u);
  EXPECT_EQ(w->GetAxeLength(3), 4);
  EXPECT_EQ(w->SensitivityThreshold, 0.125);
  w->SetZQSimpleObject(nullptr);
  w->SetGridStep(0.3);
  EXPECT_EQ(w->GridStep(), 0.3);
  EXPECT_EQ(other.GridStep(), 0.2);
}

// Picking names map to the bound model's elements; names it does not know,
// and any pick without a model, answer nil.
TEST_F(InpViewTest, PickNamesMapToTheModelsElementsOnly) {
  ASSERT_TRUE(bool(w->fGetElementByGLHandle));
  EXPECT_EQ(w->fGetElementByGLHandle(B1->GLHandle()), B1);
  EXPECT_EQ(w->fGetElementByGLHandle(F->GLHandle()), F);
  EXPECT_EQ(w->fGetElementByGLHandle(B1->GLHandle() + 977), nullptr);
  EXPECT_EQ(w->fGetElementByGLHandle(3), nullptr);
  EXPECT_EQ(w->fGetElementByGLHandle(-1), nullptr);
  w->Picker = [&](int, int) { return TPickAnswer{B1, TVector3(0.5, 0, 0)}; };
  w->SetZQSimpleObject(nullptr);
  EXPECT_FALSE(bool(w->fGetElementByGLHandle));
  TVector3 p(0.0), n(0.0);
  EXPECT_EQ(w->GetNearestObject(10, 10, p, n, nullptr, false), nullptr);
  w->SetZQSimpleObject(&Model);
}

// ---------------------------------------------------------------------------
// The window's own edge cases

TEST_F(InpViewTest, DrawObjectSettersKeepTheirRules) {
  // The class decides the type; a class not in the list keeps the type.
  struct Case {
    model::TBasicElement* element;
    TInpAWindType type;
  } cases[] = {{B1, awtBody}, {J, awtJoint}, {Box, awtGO}, {F, awt2Bodies}, {P, awt2Bodies}};
  for (const Case& c : cases) {
    w->SetDrawObject(c.element);
    EXPECT_EQ(w->DrawObjectType(), c.type) << c.element->Name();
  }
  // The element drawn already: no repaint, the sensor switches stay.
  w->SetDrawObject(B1);
  w->DrawSensors = w->DrawLSC = true;
  const int paints = w->PaintRequests;
  w->SetDrawObject(B1);
  EXPECT_EQ(w->PaintRequests, paints);
  EXPECT_TRUE(w->DrawSensors && w->DrawLSC);
  // Another element clears them; nil after nil stores nil and repaints.
  w->SetDrawObject(J);
  EXPECT_FALSE(w->DrawSensors || w->DrawLSC);
  w->SetDrawObject(nullptr);
  const int before = w->PaintRequests;
  w->SetDrawObject(nullptr);
  EXPECT_EQ(w->DrawObject(), nullptr);
  EXPECT_EQ(w->PaintRequests, before + 1);
}

TEST_F(InpViewTest, TheFixedPlainViewIsStoredOnceAndRestoredOnLeaving) {
  w->SetBgColor(0x0000FF);
  w->SetCharactSize(2.5);
  w->AViewR = StandardViewMatrix(7);
  const TMatrix3 turned = w->AViewR;
  w->SetDrawObjectType(awtWFrc);
  EXPECT_EQ(w->BgColor(), 0x0000FFu);  // the model's colour is the view's setting
  EXPECT_EQ(w->GLView->BackgroundColor(), 0xFFFFFFu);
  EXPECT_EQ(w->CharactSize(), 1.0);
  EXPECT_FALSE(w->AxesVisible());
  w->SetCharactSize(9);
  w->SetDrawObjectType(awtWFrc);  // again: nothing stored over the saved view
  w->SetDrawObjectType(awtBody);
  EXPECT_EQ(w->CharactSize(), 2.5);
  EXPECT_EQ(w->GLView->BackgroundColor(), 0x0000FFu);
  EXPECT_TRUE(w->AxesVisible());
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_EQ(w->AViewR[i][j], turned[i][j]);
}

TEST_F(InpViewTest, IconSwitchesFollowTheSelectionHandlers) {
  struct Case {
    const char* name;
    std::function<bool()> switchOn;
    std::function<bool()> read;
    bool withSelectPoint;  // what the property reads while OnSelectPoint is set
  } cases[] = {
      {"joints", [&] { w->SetShowJointIcons(true); return true; }, [&] { return w->ShowJointIcons(); }, false},
      {"applied", [&] { w->SetShowAFrcIcons(true); return true; }, [&] { return w->ShowAFrcIcons(); }, false},
      {"linear", [&] { w->SetShowLFrcIcons(true); return true; }, [&] { return w->ShowLFrcIcons(); }, false},
      {"special", [&] { w->SetShowSFrcIcons(true); return true; }, [&] { return w->ShowSFrcIcons(); }, false},
      {"connections", [&] { w->SetShowConnIcons(false); return false; }, [&] { return w->ShowConnIcons(); },
       true},
  };
  for (const Case& c : cases) {
    const bool on = c.switchOn();
    EXPECT_EQ(c.read(), on) << c.name;
    w->SetOnSelectPoint([](TObject*) {});
    EXPECT_EQ(c.read(), c.withSelectPoint) << c.name;
    w->SetOnSelectPoint(nullptr);
  }
  EXPECT_TRUE(w->miShowJoint->Checked() && w->miShowJoint1->Checked());
  // "Show all" switches on the seven kinds but not the disconnected elements.
  w->miHideAllIconsClick(w->miHideAllIcons);
  w->SetShowDisconnectedExternalElements(false);
  w->miHideAllIconsClick(w->miShowAll);
  EXPECT_TRUE(w->ShowJointIcons() && w->ShowAFrcIcons() && w->ShowLFrcIcons() && w->ShowSFrcIcons() &&
              w->ShowSTrqIcons() && w->ShowConnIcons() && w->ShowCenterMassIcons());
  EXPECT_FALSE(w->GetShowDisconnectedExternalElements());
  for (ui::TMenuItem* m : {w->miShowJoint, w->miShowAfrc1, w->miShowLFrc, w->miConnectionPoints1, w->miShowSFrc,
                           w->miShowSTrq, w->miShowCenterMass1})
    EXPECT_TRUE(m->Checked()) << m->Name();
  EXPECT_FALSE(w->miShowDisconnectedExternalElements1->Checked());
  // The icon menu offers only the kinds the model has (a joint, no forces
  // of those kinds).
  w->puShowIconsPopup(nullptr);
  EXPECT_TRUE(w->miShowJoint1->Enabled());
  EXPECT_FALSE(w->miShowSFrc1->Enabled() || w->miShowSTrq->Enabled() || w->miShowAfrc1->Enabled() ||
               w->miShowLfrc1->Enabled());
}

TEST_F(InpViewTest, TheWindowStartsInObjectModeAndTheButtonSwitches) {
  // The editor repaints its view; the runs' repaint of all windows does not.
  const auto& windows = AnimationWindowList();
  EXPECT_EQ(std::find(windows.begin(), windows.end(), w.get()), windows.end());
  EXPECT_TRUE(w->DrawFull());
  EXPECT_EQ(w->SelectionMode, smObject);
  EXPECT_TRUE(w->tbtnFullSingle->Down());
  EXPECT_EQ(w->tbtnFullSingle->ImageIndex(), 23);
  w->miModeClick(w->miObjectMode);  // the current mode: nothing
  EXPECT_TRUE(w->DrawFull());
  w->miModeClick(w->miElementMode);
  EXPECT_FALSE(w->DrawFull());
  EXPECT_EQ(w->SelectionMode, smElement);
  EXPECT_EQ(w->tbtnFullSingle->ImageIndex(), 24);
  EXPECT_FALSE(w->tbtnFullSingle->Down());
  w->SetCadMode(true);
  EXPECT_FALSE(w->tbtnFullSingle->Visible());
  // The four icon pictures built in code, each one element drawn without
  // depth test; the torque picture comes from its file (empty without it).
  for (graphics::TGraphicObject* go : {w->GoRotationalDOF, w->GoTranslationalDOF, w->GoSphericalJoint, w->GoBushing}) {
    ASSERT_EQ(go->GEList.Count(), 1);
    EXPECT_FALSE(go->GEList[0]->lDepthTest);
    EXPECT_TRUE(go->GEList[0]->datelem != nullptr);
  }
  // The torque icon is read from the library folder's picture; without the
  // file it stays empty.
  ASSERT_NE(w->GoSTrq, nullptr);
  const std::string library = base::LibraryDirectory;
  base::LibraryDirectory = (std::filesystem::path(ZQ_SOURCE_DIR) / "data").string();
  {
    TInpAnimationWindow shipped(nullptr);
    ASSERT_EQ(shipped.GoSTrq->GEList.Count(), 2);
    for (int k = 0; k < 2; ++k) EXPECT_GT(shipped.GoSTrq->GEList[k]->VertexCount(), 0);
  }
  base::LibraryDirectory = (std::filesystem::path(ZQ_SOURCE_DIR) / "no such folder").string();
  {
    TInpAnimationWindow missing(nullptr);
    EXPECT_EQ(missing.GoSTrq->GEList.Count(), 0);
  }
  base::LibraryDirectory = library;
  EXPECT_TRUE(responder.Messages.empty());
}

// ---------------------------------------------------------------------------
// What a frame draws (its extents)

TEST_F(InpViewTest, AFrameDrawsWhatItsModeAsksFor) {
  // Object mode: both boxes and the force's rod between them (model
  // y from -0.5 to 3.5 is view x).
  EXPECT_NEAR(Extent()[1], 4, 1e-9);
  // Element mode with a body: the body alone in its own axes.
  w->btnFull_SingleClick(nullptr);
  w->SetDrawObject(B1);
  EXPECT_NEAR(Extent()[1], 1, 1e-9);
  // A hidden body is not drawn in object mode.
  w->btnFull_SingleClick(nullptr);
  B2->BodyVisible = false;
  w->SetDrawObject(nullptr);
  const double withoutB2 = Extent()[1];
  EXPECT_LT(withoutB2, 4 - 1e-9);
  B2->BodyVisible = true;
  // A joint of one body twice draws nothing in element mode.
  w->btnFull_SingleClick(nullptr);
  J->SetBody2(B1);
  w->SetDrawObject(J);
  EXPECT_EQ(Extent().abs(), 0);
  // Without a model (NeedObject) or without an owner form: nothing.
  J->SetBody2(B2);
  w->btnFull_SingleClick(nullptr);
  w->NeedObject = true;
  EXPECT_EQ(Extent().abs(), 0);
  w->NeedObject = false;
  w->SetOwnerForm(nullptr);
  EXPECT_EQ(Extent().abs(), 0);
  EXPECT_FALSE(w->FAutoMouseDetection);
}

// The part set of the CAD link: each part whose file names a picture of the
// model is drawn with the first element of that picture at its placement.
TEST_F(InpViewTest, ThePartSetDrawsThePicturesOfItsParts) {
  Box->PartFileName = "box.m3d";
  w->GetPartSet = [] {
    return std::vector<TPartSetEntry>{{"box.m3d", TVector3(0, 5, 0), TMatrix3::_1(), true, nullptr},
                                      {"unknown.m3d", TVector3(0, -9, 0), TMatrix3::_1(), false, nullptr}};
  };
  w->btnFull_SingleClick(nullptr);
  w->SetDrawObjectType(awtPartSet);
  w->SetDrawObject(Box);  // some element under edit, as the link gives
  w->SetDrawObjectType(awtPartSet);
  TVector3 lo, hi;
  w->GetObjectGabarites(lo, hi);
  EXPECT_NEAR(lo[1], 4.5, 1e-9);
  EXPECT_NEAR(hi[1], 5.5, 1e-9);
}

// ---------------------------------------------------------------------------
// Mouse and keys

// Lines of a move over each kind of object: status texts and cursors.
TEST_F(InpViewTest, MovesShowTheStatusAndCursorOfWhatIsUnderTheMouse) {
  PickedVertexPoint->Index = 7;
  struct Case {
    const char* name;
    TPickAnswer pick;
    std::string panel1;
    int cursor;
  } cases[] = {
      {"body", {B1, TVector3(0.5, 0, 0)}, "B1", 1000},
      {"point", {P}, T(631) + " : tip B1", int(ui::crHandPoint)},
      {"axis mark", {model::PickMarkers[0]}, Format(T(632), {"X"}), 1006},
      {"axis mark z", {model::PickMarkers[2]}, Format(T(632), {"Z"}), 1008},
      {"vertex", {PickedVertexPoint}, T(631) + " 7", int(ui::crHandPoint)},
      {"force", {F}, "F", 1004},
      {"joint", {J}, "J", int(ui::crHandPoint)},
      {"empty space", {}, "", 1010},
  };
  int x = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    w->Picker = [&](int, int) { return c.pick; };
    Move(x += 5, 10);
    EXPECT_EQ(w->StatusBar->PanelText(1), c.panel1);
    EXPECT_EQ(w->pbCursor(), c.cursor);
  }
  // Over a body panel 0 gives its point: in global axes, in body axes with
  // Shift, the body's origin with Ctrl.
  w->Picker = [&](int, int) { return TPickAnswer{B1, TVector3(0.5, 0, 0)}; };
  Move(100, 100);
  EXPECT_EQ(w->StatusBar->PanelText(0), T(203) + " r= (3.5 : 0 : 0 )");
  Move(101, 100, {ui::ssShift});
  EXPECT_EQ(w->StatusBar->PanelText(0), T(204) + " r= (0.5 : 0 : 0 )");
  Move(102, 100, {ui::ssCtrl});
  EXPECT_EQ(w->StatusBar->PanelText(0), " rO= (3 : 0 : 0 )");
  // Cursors over nothing by the keys held.
  w->Picker = nullptr;
  struct Keys {
    ui::TShiftState shift;
    int cursor;
  } keys[] = {{{}, 1010}, {{ui::ssCtrl}, 1009}, {{ui::ssShift}, 1011}, {{ui::ssAlt, ui::ssShift}, 1012},
              {{ui::ssShift, ui::ssMiddle}, 1009}};
  for (const Keys& k : keys) {
    Move(x += 5, 20, k.shift);
    EXPECT_EQ(w->pbCursor(), k.cursor);
    EXPECT_EQ(w->StatusBar->PanelText(0), "");
  }
}

TEST_F(InpViewTest, InteractionEdgeCases) {
  w->Picker = [&](int, int) { return TPickAnswer{B1, TVector3(0.5, 0, 0)}; };
  // With Ctrl+Shift nothing is picked: the status is that of empty space.
  Move(50, 50);
  const int picks = w->Picks;
  Move(51, 50, {ui::ssCtrl, ui::ssShift});
  EXPECT_EQ(w->Picks, picks);
  EXPECT_EQ(w->StatusBar->PanelText(1), "");
  EXPECT_EQ(w->pbCursor(), 1010);
  Press(51, 50, ui::mbLeft, {ui::ssCtrl, ui::ssShift});
  EXPECT_EQ(w->Picks, picks);
  Release(51, 50);
  // A move to the pixel handled last does nothing, even after a change.
  Move(60, 60);
  const int after = w->Picks;
  B1->SetName("Renamed");
  Move(60, 60);
  EXPECT_EQ(w->Picks, after);
  // A left press on empty space starts a camera drag.
  w->Picker = nullptr;
  Press(70, 70);
  EXPECT_TRUE(w->RotationMode());
  Release(70, 70);
  EXPECT_FALSE(w->RotationMode());
  // In element mode a left press on a body does not drag it.
  w->Picker = [&](int, int) { return TPickAnswer{B1, TVector3(0.5, 0, 0)}; };
  w->btnFull_SingleClick(nullptr);
  w->SetMouseDragBodyMode(true);
  Press(80, 80);
  EXPECT_EQ(w->DragBody(), nullptr);
  Release(80, 80);
  w->btnFull_SingleClick(nullptr);
  // With OnSelectPoint in object mode a click on a body's point goes to the
  // handler, and the point's editor is not opened.
  w->SetMouseDragBodyMode(false);
  std::vector<TObject*> selected;
  w->SetOnSelectPoint([&](TObject* s) { selected.push_back(s); });
  w->Picker = [&](int, int) { return TPickAnswer{P}; };
  Press(90, 90);
  Release(90, 90);
  EXPECT_EQ(selected, std::vector<TObject*>{P});
  EXPECT_EQ(Model.ActiveElement(), nullptr);
  w->SetOnSelectPoint(nullptr);
  // Without a handler the left click opens the element.
  Press(91, 90);
  Release(91, 90);
  EXPECT_EQ(Model.ActiveElement(), P);
  // In element mode a body clicked with a point request gives a new visual
  // point of the picked point and body.
  w->btnFull_SingleClick(nullptr);
  std::unique_ptr<model::TVisualPoint> got;
  w->OnGetPoint = [&](model::TVisualPoint* p) { got.reset(p); };
  w->Picker = [&](int, int) { return TPickAnswer{B2, TVector3(0, 0.25, 0)}; };
  Press(95, 90);
  Release(95, 90);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(got->Owner, B2);
  EXPECT_EQ(got->pPosition, TVector3(0, 0.25, 0));
  w->OnGetPoint = nullptr;
  w->btnFull_SingleClick(nullptr);
  // The axis marks make grid 1, 2 and 0 of the list current.
  numerics::TOOListOf<model::TGrid> grids;
  for (int k = 0; k < 3; ++k) grids.Add(new model::TGrid);
  w->SetGridList(&grids);
  const int expected[3] = {1, 2, 0};
  for (int axis = 0; axis < 3; ++axis) {
    w->Picker = [&](int, int) { return TPickAnswer{model::PickMarkers[size_t(axis)]}; };
    Press(100 + axis, 100);
    Release(100 + axis, 100);
    EXPECT_EQ(w->CurrentGrid(), grids.Get(expected[axis])) << axis;
  }
  w->SetCurrentGrid(nullptr);
  w->SetGridList(nullptr);
}

// A body drag: the model's nearest-position computation gets the target and
// LastJoint (false with Shift); the cursor tells whether the target was
// reached; the host hears of moved bodies; the release marks the model.
TEST_F(InpViewTest, ABodyDragAsksTheModelToReachTheTarget) {
  struct Call {
    model::TBody* body;
    TVector3 target;
    bool lastJoint;
  };
  std::vector<Call> calls;
  bool reach = true;
  const TInpViewModelServices saved = InpViewModelServices;
  InpViewModelServices.CalcNearestPosition = [&](model::TBody* b, const TVector3& t, bool last) {
    calls.push_back({b, t, last});
    return reach;
  };
  w->SetMouseDragBodyMode(true);
  EXPECT_EQ(w->pbCursor(), int(ui::crHandPoint));
  w->Picker = [&](int, int) { return TPickAnswer{B1, TVector3(0.5, 0, 0)}; };
  Press(200, 200);
  ASSERT_EQ(w->DragBody(), B1);
  EXPECT_EQ(Model.DragBody, B1);
  EXPECT_EQ(w->BodyStartPoint, TVector3(3.5, 0, 0));
  Move(250, 200);
  reach = false;
  Move(250, 150, {ui::ssShift});
  ASSERT_EQ(calls.size(), 2u);
  // The drag plane faces the camera through the start point: 50 pixels
  // right is +0.5 along model y, 50 up +0.5 along z.
  EXPECT_NEAR(calls[0].target.sub(TVector3(3.5, 0.5, 0)).abs(), 0, 1e-9);
  EXPECT_TRUE(calls[0].lastJoint);
  EXPECT_NEAR(calls[1].target.sub(TVector3(3.5, 0.5, 0.5)).abs(), 0, 1e-9);
  EXPECT_FALSE(calls[1].lastJoint);
  EXPECT_EQ(w->pbCursor(), int(ui::crNo));
  EXPECT_EQ(std::count(host.Calls.begin(), host.Calls.end(), "OnBodyMove"), 2);
  Model.SetModified(false);
  Release(250, 150);
  EXPECT_TRUE(Model.Modified());
  EXPECT_EQ(w->DragBody(), nullptr);
  EXPECT_EQ(w->pbCursor(), 0);
  // A drag cancelled by the wizard puts the body's joints back.
  std::vector<model::TBody*> cancelled;
  InpViewModelServices.CancelNearestPosition = [&](model::TBody* b) { cancelled.push_back(b); };
  Press(200, 200);
  ASSERT_EQ(w->DragBody(), B1);
  w->CancelOperations();
  EXPECT_EQ(cancelled, std::vector<model::TBody*>{B1});
  EXPECT_EQ(w->DragBody(), nullptr);
  EXPECT_EQ(Model.DragBody, nullptr);
  InpViewModelServices = saved;
}

// Operation hints go to the element being dropped when it listens, else to
// status panel 0.
TEST_F(InpViewTest, OperationHintsGoToTheDropOrTheStatusBar) {
  w->SetOperationHints("Click a body");
  EXPECT_EQ(w->StatusBar->PanelText(0), "Click a body");
  model::TBasicDragElement element(nullptr);
  model::TDragElement drag(&element);
  std::vector<std::string> sent;
  drag.SetonSendInfo([&](const std::string& s) { sent.push_back(s); });
  host.Drag = &drag;
  w->SetOperationHints("Drop it");
  EXPECT_EQ(sent, std::vector<std::string>{"Drop it"});
  EXPECT_EQ(w->StatusBar->PanelText(0), "Click a body");
  host.Drag = nullptr;
}

// In element mode a graphic element under the mouse moves with the grid
// point, and the host hears of it at the release.
TEST_F(InpViewTest, AGraphicElementDragMovesItByTheGridDisplacement) {
  model::TGrid grid;
  grid.Normal = TVector3(1, 0, 0);  // the plane facing the camera
  w->SetCurrentGrid(&grid);
  w->btnFull_SingleClick(nullptr);
  w->SetDrawObject(Box);
  w->CanDrag = true;
  const TVector3 start = BoxBar->Position();
  w->Picker = [&](int, int) { return TPickAnswer{BoxBar}; };
  Press(200, 200);
  ASSERT_EQ(w->DragGE, BoxBar);
  Move(250, 220);
  EXPECT_NEAR(BoxBar->Position().sub(start.add(TVector3(0, 0.5, -0.2))).abs(), 0, 1e-9);
  Release(250, 220);
  EXPECT_EQ(w->DragGE, nullptr);
  EXPECT_EQ(host.MovedElements, std::vector<model::TBasicElement*>{BoxBar});
  // A fixed element does not move.
  BoxBar->FixedPosition = true;
  Press(200, 200);
  EXPECT_EQ(w->DragGE, nullptr);
  Release(200, 200);
  w->SetCurrentGrid(nullptr);
}

namespace {

// An element dropped from a component library that refuses bodies.
class TRefusingElement : public model::TBasicDragElement {
 public:
  TRefusingElement() : model::TBasicDragElement(nullptr) {}
  bool AcceptElement(TObject* Element, std::string& Message) override {
    Message = dynamic_cast<model::TBody*>(Element) ? "Not on a body." : "";
    return false;
  }
};

}  // namespace

TEST_F(InpViewTest, ARefusedDropShowsItsTextAndEscapeCancelsTheDrop) {
  TRefusingElement element;
  model::TDragElement drag(&element);
  host.Drag = &drag;
  w->FCompDragMode = true;
  EXPECT_FALSE(w->CanDrawSelected());
  w->Picker = [&](int, int) { return TPickAnswer{B1, TVector3(0.5, 0, 0)}; };
  Press(120, 120);
  Release(120, 120);
  ASSERT_EQ(responder.Messages.size(), 1u);
  EXPECT_EQ(responder.Messages[0].Text, "Not on a body.");
  EXPECT_TRUE(host.Drops.empty());
  EXPECT_EQ(Model.BodyList.Count(), 2);
  uint16_t key = ui::VK_ESCAPE;
  w->FormKeyDown(w.get(), key, {});
  EXPECT_EQ(std::count(host.Calls.begin(), host.Calls.end(), "btnCancelDragClick"), 1);
  key = ui::VK_DELETE;
  w->FormKeyDown(w.get(), key, {});
  EXPECT_EQ(std::count(host.Calls.begin(), host.Calls.end(), "ObjectViewKeyDown"), 1);
  w->FCompDragMode = false;
  host.Drag = nullptr;
}

namespace {

// An element dropped from a component library that takes anything and
// drops at once, remembering where.
class TAcceptingElement : public model::TBasicDragElement {
 public:
  TAcceptingElement() : model::TBasicDragElement(nullptr) {}
  bool AcceptElement(TObject*, std::string&) override { return true; }
  model::TZQDragEvents DragEvent(const TVector3& Position, TObject* Element, TObject*, const std::string&) override {
    Positions.push_back(Position);
    Targets.push_back(Element);
    return model::hdeDrop;
  }
  std::vector<TVector3> Positions;
  std::vector<TObject*> Targets;
};

}  // namespace

// While an element is dragged from a component library the status names
// the target under the mouse with its point, the element's first hint goes
// to panel 0, and a press drops it: on a body at the picked point, the
// wizard adding the element at the grid point.
TEST_F(InpViewTest, DroppingAnElementShowsItsTargetAndAddsIt) {
  TAcceptingElement element;
  model::TDragElement drag(&element);
  drag.OperationHints.Add("Click where the element goes");
  host.Drag = &drag;
  w->FCompDragMode = true;
  model::TGrid grid;
  grid.SetStdGrid(1);  // the plane facing the camera
  w->SetCurrentGrid(&grid);
  w->Picker = nullptr;
  Move(250, 150);
  EXPECT_EQ(w->StatusBar->PanelText(0), "Click where the element goes");
  EXPECT_EQ(w->StatusBar->PanelText(1), T(30009) + " (0 : 0.5 : 0.5 )");
  w->Picker = [&](int, int) { return TPickAnswer{B1, TVector3(0.5, 0, 0)}; };
  Move(251, 150);
  EXPECT_EQ(w->StatusBar->PanelText(1), "B1 (0.5 : 0 : 0 )");
  w->Picker = [&](int, int) { return TPickAnswer{P}; };
  Move(252, 150);
  EXPECT_EQ(w->StatusBar->PanelText(1), T(631) + " B1 (0.5 : 0 : 0 )");
  // A CAD gear: its part, the picked point, the full mark at the cursor.
  TGearSketch gear(&Model);
  gear.Part = "Wheel";
  w->Picker = [&](int, int) { return TPickAnswer{&gear, TVector3(0, 0.25, 1)}; };
  Move(253, 151);
  EXPECT_EQ(w->StatusBar->PanelText(1), "Gear: Wheel (0 : 0.25 : 1 )");
  EXPECT_EQ(w->Selection.Image, 1);
  EXPECT_EQ(w->Selection.X, 253);
  w->Picker = [&](int, int) { return TPickAnswer{B1, TVector3(0.5, 0, 0)}; };
  Press(250, 150, ui::mbLeft, {ui::ssCtrl});  // Ctrl: the picked point itself
  Release(250, 150);
  ASSERT_EQ(element.Positions.size(), 1u);
  EXPECT_EQ(element.Positions[0], TVector3(0.5, 0, 0));
  EXPECT_EQ(element.Targets[0], B1);
  ASSERT_EQ(host.Drops.size(), 1u);
  EXPECT_NEAR(host.Drops[0].sub(TVector3(0, 0.5, 0.5)).abs(), 0, 1e-9);
  w->FCompDragMode = false;
  host.Drag = nullptr;
  w->SetCurrentGrid(nullptr);
}

// The popup's body items name the body under the mouse; hiding and wiring
// it marks the model and tells the host.
TEST_F(InpViewTest, TheBodyItemsOfTheMenuActOnTheBodyUnderTheMouse) {
  w->Picker = [&](int, int) { return TPickAnswer{B1, TVector3(0.5, 0, 0)}; };
  Move(30, 30);
  Press(30, 30, ui::mbRight);
  EXPECT_EQ(w->Popups, 1);
  EXPECT_TRUE(w->miBodyvisible->Visible());
  EXPECT_EQ(w->miBodyWired->Caption(), T(1406) + " \"B1\"");
  Model.SetModified(false);
  w->miBodyWiredClick(nullptr);
  EXPECT_TRUE(B1->Wired);
  w->miBodyvisibleClick(nullptr);
  EXPECT_FALSE(B1->BodyVisible);
  EXPECT_TRUE(Model.Modified());
  EXPECT_EQ(std::count(host.Calls.begin(), host.Calls.end(), "RefreshBodyState"), 2);
  // Over empty space the body items are hidden.
  w->Picker = nullptr;
  Move(31, 30);
  Press(31, 30, ui::mbRight);
  EXPECT_FALSE(w->miBodyvisible->Visible());
}

// Loops that stay open are reported, and so is a residuals window that is
// not there; the model's own computation closes the fixture's loops (it
// has none to open).
TEST_F(InpViewTest, CloseLoopsReportsItsOutcome) {
  const TInpViewModelServices saved = InpViewModelServices;
  InpViewModelServices.ComputeConstraints = [](model::TZQMBSObject*, bool) { return false; };
  InpViewModelServices.ShowResidualWindow = nullptr;
  w->tbtnCloseLoopsClick(nullptr);
  ASSERT_EQ(responder.Messages.size(), 2u);
  EXPECT_EQ(responder.Messages[0].Text, T(977));
  EXPECT_EQ(responder.Messages[1].Text, T(170300));
  InpViewModelServices = saved;
  w->tbtnCloseLoopsClick(nullptr);
  EXPECT_EQ(responder.Messages.back().Text, T(1288));
}
