// The vector list of a CAD animation window and its scale dialog: the
// sliders' and the track bar's factors, the scale and colour each vector
// type takes, the drawing pass (trajectories growing, paused, minimised),
// deleting, and adding vectors from a picked point.
#include "platform/ui/testing/OffscreenTestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "base/LocalisedStrings.h"
#include "base/Startup.h"
#include "cad/windows/CadAnimationWindow.h"
#include "cad/windows/CadVectorForm.h"
#include "graphics/ArrowElements.h"
#include "model/bodies/Body.h"
#include "model/joints/Joint.h"
#include "platform/ui/Responder.h"
#include "platform/ui/testing/UiTesting.h"
#include "results/VariableInfo.h"
#include "simshell/StandardVarEvents.h"
#include "simshell/ui/tests/ShellWindowsFixture.h"
#include "simshell/ui/tests/VectorDoubles.h"

using namespace zq;
using namespace zq::cad;
using simshell::TAnimationVector;
using simshell::TVectorScaleFrm;
using simshell::testing::TVectorDouble;

namespace {

// Lets a test set the minimised state directly, so the drawing pass can be tried both ways without
// a real window being minimised.
class TTestCadWindow : public TCadAnimationWindow {
 public:
  TTestCadWindow() : TCadAnimationWindow(nullptr) {}
  bool Mini = false;
  bool Minimised() const override { return Mini; }
};

// A vector that tells when it is freed.
class TWatchedVector : public TAnimationVector {
 public:
  // The counter belongs to the test and must outlive the vector, because the destructor writes
  // through this pointer.
  explicit TWatchedVector(int* Freed) : Freed(Freed) {}
  ~TWatchedVector() override { ++*Freed; }
  int* Freed;
};

// Sets up a CAD window with its vector form, and replaces the two questions the form asks about
// the run by the flags Active and Paused.
class CadVectors : public simshell::testing::ShellModel {
 protected:
  void SetUp() override {
    ShellModel::SetUp();
    base::LoadLocalisedStringsFile((std::filesystem::path(ZQ_SOURCE_DIR) / "data" / "zq.rsc").string());
    graphics::InitArrowObjects();
    results::InitVariableInfoUnit();
    W = std::make_unique<TTestCadWindow>();
    W->CanClose = false;
    // Only a pointer to the form kept by the window. It must not be used after W is reset.
    Form = W->CadVectorForm;
    ASSERT_NE(Form, nullptr);
    // Static hooks that capture this fixture. They read the flags at the moment of the call, so a
    // change made by a test counts from the next drawing pass on.
    TCadVectorForm::VectorsActive = [this] { return Active; };
    TCadVectorForm::RunPaused = [this] { return Paused; };
  }
  void TearDown() override {
    // The window goes while the hooks still refer to a living fixture. After that they are
    // replaced by ones that capture nothing, as they would otherwise outlast the fixture they
    // point to.
    W.reset();
    TCadVectorForm::VectorsActive = [] { return false; };
    TCadVectorForm::RunPaused = [] { return false; };
    ShellModel::TearDown();
  }
  // Builds a variable of the given kind around a test double. Source supplies the vector and its
  // point whenever the double is read; it may be left out where a test needs only scales and
  // colours. The variable takes over the double.
  static std::unique_ptr<results::TCustomVariable> Variable(results::TVectorType Kind,
                                                            simshell::testing::TValueSource Source = {}) {
    auto info = std::make_unique<TVectorDouble>();
    info->v_ident = "V";
    info->v_comment = "test";
    info->Kind = Kind;
    info->Source = std::move(Source);
    auto v = std::make_unique<results::TCustomVariable>(std::move(info));
    simshell::SetStandardVarEvents(*v);
    return v;
  }
  std::unique_ptr<TTestCadWindow> W;
  TCadVectorForm* Form = nullptr;
  bool Active = true, Paused = false;
  ui::TScriptedResponder Responder;
};

TEST_F(CadVectors, SlidersScaleTheirBaseValueByXSquaredPlusOne) {
  views::TVectorScales scales;
  scales.ScaleV = 2, scales.ScaleA = 3, scales.ScaleAng = 0.5, scales.ScaleOM = 4, scales.ScaleE = 5,
  scales.ScaleF = 200, scales.ScaleM = 300;
  std::unique_ptr<TVectorScaleFrm> d(new TVectorScaleFrm(nullptr));
  int reported = 0;
  // Counts how often the dialog reports a change of scale to its owner.
  d->fonSetScales = [&](TObject*) { ++reported; };
  // The dialog gets the address of the scales and writes through it, which is why the field
  // pointers below see each slider move. The scales are declared before the dialog and so outlive
  // it.
  d->SetpVectorScales(&scales);
  // In slider order, as are the fields below: slider k, counted from 1, belongs to entry k - 1.
  // Slider 6 is the force scale with base 200.
  const std::vector<double> base = {2, 3, 0.5, 4, 5, 200, 300};
  const std::vector<double*> field = {&scales.ScaleV,  &scales.ScaleA, &scales.ScaleAng, &scales.ScaleOM,
                                      &scales.ScaleE, &scales.ScaleF, &scales.ScaleM};
  // Position, factor: (p/5)² + 1 above 0, its inverse below.
  const std::vector<std::pair<int, double>> positions = {{50, 101}, {-50, 1.0 / 101}, {10, 5}, {-5, 0.5}, {0, 1}};
  for (int k = 1; k <= 7; ++k)
    for (const auto& [p, factor] : positions) {
      d->Slider(k)->SetPosition(p);
      EXPECT_NEAR(d->Edit(k)->Value(), base[size_t(k - 1)] * factor, 1e-9 * base[size_t(k - 1)] * 101) << k << " " << p;
      EXPECT_NEAR(*field[size_t(k - 1)], base[size_t(k - 1)] * factor, 1e-9 * base[size_t(k - 1)] * 101) << k;
    }
  // Five moves on each of seven sliders make 35. Only 28 reports are asked for, so one move per
  // slider may go unreported.
  EXPECT_GE(reported, 7 * 4);
  // Enter in an edit makes its value the new base; the slider goes home.
  d->Slider(6)->SetPosition(50);
  uint16_t enter = ui::VK_RETURN;
  // The edit shows 200 * 101 = 20200 at this point, and Enter makes that the base of slider 6.
  d->edVKeyDown(6, enter);
  EXPECT_EQ(d->Slider(6)->Position(), 0);
  EXPECT_NEAR(d->hVectorScales.ScaleF, 200 * 101, 1e-6);
  // Counted from the new base: 20200 / 101 = 200, the value the scale began with. From the old
  // base it would be about 1.98.
  d->Slider(6)->SetPosition(-50);
  EXPECT_NEAR(scales.ScaleF, 200, 1e-6);
}

TEST_F(CadVectors, TheTrackBarScalesTheArrowByAtMostEleven) {
  views::TVectorScales scales;
  scales.ArrowLength = 0.05, scales.ArrowRad = 0.02, scales.VectorRad = 0.01;
  std::unique_ptr<TVectorScaleFrm> d(new TVectorScaleFrm(nullptr));
  d->SetpVectorScales(&scales);
  // Here the factor is linear, p/5 + 1 above 0 and its inverse below. 25 gives 6, so an arrow
  // length of 0.05 becomes 0.3; -50 gives 1/11.
  const std::vector<std::pair<int, double>> positions = {{50, 11}, {-50, 1.0 / 11}, {25, 6}, {-25, 1.0 / 6}};
  for (const auto& [p, factor] : positions) {
    d->TrackBarArrow->SetPosition(p);
    // The spin edits keep four decimals.
    EXPECT_NEAR(scales.ArrowLength, 0.05 * factor, 6e-5) << p;
    EXPECT_NEAR(scales.ArrowRad, 0.02 * factor, 6e-5) << p;
    EXPECT_NEAR(scales.VectorRad, 0.01 * factor, 6e-5) << p;
  }
}

TEST_F(CadVectors, AnArrowNoWiderThanTheShaftIsToldAndAppliedAllTheSame) {
  views::TVectorScales scales;
  // Equal radii are the limiting case: the arrow must be strictly wider than the shaft to pass
  // without a message.
  scales.ArrowRad = 0.03, scales.VectorRad = 0.03;
  std::unique_ptr<TVectorScaleFrm> d(new TVectorScaleFrm(nullptr));
  d->SetpVectorScales(&scales);
  d->edF->SetValue(55);
  const size_t before = Responder.Messages.size();
  // Leaving an edit checks the arrow and also writes the force value into the scales. The message
  // informs and does not hold the new value back.
  d->edVExit();
  ASSERT_EQ(Responder.Messages.size(), before + 1);
  EXPECT_EQ(Responder.Messages.back().Text, base::LocalisedStrings(1956));
  EXPECT_EQ(Responder.Messages.back().Type, platform::mtInformation);
  EXPECT_EQ(scales.ScaleF, 55);
  // Apply: with an apply handler it is called, without one the dialog
  // closes with OK.
  int applied = 0;
  d->fOnApplyScales = [&](TObject*) { ++applied; };
  d->btnAcceptClick();
  EXPECT_EQ(applied, 1);
  d->fOnApplyScales = nullptr;
  d->btnAcceptClick();
  EXPECT_EQ(d->ModalResult(), ui::mrOk);
}

TEST_F(CadVectors, EachVectorTypeTakesItsScaleAndColour) {
  // A reference to the window's own scales, not a copy, so the change to ScaleF further down
  // reaches the form.
  views::TVectorScales& s = W->VectorScales;
  // Seven different values, so a vector that took the scale of another type would show up.
  s.ScaleV = 1.5, s.ScaleA = 2.5, s.ScaleAng = 3.5, s.ScaleOM = 4.5, s.ScaleE = 5.5, s.ScaleF = 6.5, s.ScaleM = 7.5;
  struct TCase {
    results::TVectorType Type;
    double Scale;
    uint32_t Colour;
  };
  // Forces and vector sets share one scale, and a point keeps 1 because no scale field belongs to
  // it.
  const std::vector<TCase> cases = {
      {results::vtVelocity, 1.5, 0x008000},        {results::vtAcceleration, 2.5, 0xFF0000},
      {results::vtRotation, 3.5, 0x0000FF},        {results::vtAngularVelocity, 4.5, 0x008000},
      {results::vtAngularAcceleration, 5.5, 0xFF0000}, {results::vtForce, 6.5, 0xFF00FF},
      {results::vtVectorSet, 6.5, 0xFF00FF},       {results::vtMoment, 7.5, 0xFF00FF},
      {results::vtPoint, 1.0, 0x0000FF}};
  for (const TCase& c : cases) {
    // The variable is a temporary that is destroyed at the end of this statement. The form has to
    // keep whatever it needs from it.
    TAnimationVector* v = Form->AddVectorFromDrop(*Variable(c.Type), true);
    EXPECT_EQ(v->Vector->cScale(), c.Scale) << int(c.Type);
    EXPECT_EQ(v->Color(), c.Colour) << int(c.Type);
    EXPECT_TRUE(v->Visible());
    // Without colouring the colour stays the default one.
    TAnimationVector* plain = Form->AddVectorFromDrop(*Variable(c.Type), false);
    EXPECT_EQ(plain->Color(), simshell::DefaultVectorColor) << int(c.Type);
    EXPECT_EQ(plain->Vector->cScale(), c.Scale) << int(c.Type);
  }
  EXPECT_EQ(Form->AVectorCount(), int(cases.size()) * 2);
  // A new scale reaches every vector of its type.
  s.ScaleF = 9;
  Form->SetScalesForVectors(nullptr);
  // Each case added two vectors, and force is the sixth case, so its first vector has index 5 * 2
  // = 10.
  EXPECT_EQ(Form->GetVector(10)->Vector->cScale(), 9);
}

TEST_F(CadVectors, TrajectoriesGrowUnlessPausedKeepTheNewestAndCollectWhileMinimised) {
  double x = 0;
  // Captures x by reference, so each reading gives the current value. The trajectory is built from
  // V, since P stays at the origin.
  auto source = [&](results::Coordin& V, results::Coordin& P) {
    V = {x, 0, 0};
    P = {0, 0, 0};
  };
  TAnimationVector* t = Form->AddVectorFromDrop(*Variable(results::vtPoint, source), true);
  TAnimationVector* v = Form->AddVectorFromDrop(*Variable(results::vtForce, source), true);
  // Five passes with x from 1 to 5 then leave the points 3, 4 and 5.
  t->SetMaxTrgPointCount(3);
  // Trajectory points are stored divided by the size of the model, so the checks multiply them by
  // it. Without an input model 1 is taken.
  const double size = SimInputModel() ? SimInputModel()->ObjectSize() : 1.0;
  for (int k = 1; k <= 5; ++k) {
    x = k;
    Form->DrawVectors();
  }
  // The oldest points went; the newest is last.
  ASSERT_EQ(t->TrajectoryPointCount(), 3);
  EXPECT_NEAR(t->TrajectoryPoints()[0][1] * size, 3, 1e-12);
  EXPECT_NEAR(t->TrajectoryPoints()[2][1] * size, 5, 1e-12);
  EXPECT_EQ(v->Vector->Vector[1], 5);
  // Paused: drawn, not grown.
  Paused = true;
  x = 6;
  Form->DrawVectors();
  EXPECT_EQ(t->TrajectoryPointCount(), 3);
  EXPECT_NEAR(t->TrajectoryPoints()[2][1] * size, 5, 1e-12);
  // The pause holds back only the trajectory: the force vector is still read anew and follows x to
  // 6.
  EXPECT_EQ(v->Vector->Vector[1], 6);
  Paused = false;
  // Minimised: the vector is not read (nor drawn), the trajectory, though
  // second in the list, goes on collecting.
  Form->DeleteItem(0);
  // Item 0 was the old trajectory, so t has to be taken anew. The force vector moves up to index 0
  // and the new trajectory comes after it, with no points yet.
  t = Form->AddVectorFromDrop(*Variable(results::vtPoint, source), true);
  W->Mini = true;
  x = 7;
  Form->DrawVectors();
  Form->DrawVectors();
  EXPECT_EQ(v->Vector->Vector[1], 6);
  // Two passes give two points although x was 7 both times: equal points are not merged.
  EXPECT_EQ(t->TrajectoryPointCount(), 2);
  // No run, no replay, no analysis: nothing at all.
  W->Mini = false;
  Active = false;
  Form->DrawVectors();
  EXPECT_EQ(t->TrajectoryPointCount(), 2);
  // The end of a run empties the trajectories.
  Form->ClearVars();
  EXPECT_EQ(t->TrajectoryPointCount(), 0);
}

TEST_F(CadVectors, DeletingSelectedItemsFreesTheirVectorsAndRepaints) {
  int freed = 0;
  for (int k = 0; k < 4; ++k) {
    // The form takes over the raw pointer. The counter shows when it frees the vector.
    auto* v = new TWatchedVector(&freed);
    v->SetCaption("v" + std::to_string(k));
    Form->AddVector(v, true);
  }
  // Two items that are not neighbours: once item 1 is gone, item 3 has become item 2. A deletion
  // that missed this shift would not leave exactly v0 and v2.
  Form->lvVectors->Items(1)->SetSelected(true);
  Form->lvVectors->Items(3)->SetSelected(true);
  const int paints = W->PaintRequests;
  uint16_t key = ui::VK_DELETE;
  Form->lvVectorsKeyDown(key);
  EXPECT_EQ(freed, 2);
  ASSERT_EQ(Form->AVectorCount(), 2);
  EXPECT_EQ(Form->GetVector(0)->Caption(), "v0");
  EXPECT_EQ(Form->GetVector(1)->Caption(), "v2");
  EXPECT_GT(W->PaintRequests, paints);
  // Unticking hides the vector.
  Form->lvVectors->Items(0)->SetChecked(false);
  EXPECT_FALSE(Form->GetVector(0)->Visible());
  W->Clear();
  // The two vectors freed by the key and the two still listed make 4, so clearing the window frees
  // the rest, hidden ones included.
  EXPECT_EQ(freed, 4);
}

TEST_F(CadVectors, FromImageModeAddsTheKindsOfAPickedPointAndIgnoresOtherElements) {
  // The pick button shows the pick picture of the other pick buttons, with
  // its hint and no text.
  EXPECT_EQ(Form->btnFromImage->IconName(), "edit-select");
  EXPECT_EQ(Form->btnFromImage->Caption(), "");
  EXPECT_EQ(Form->btnFromImage->Hint(), "Определить по графическому образу");
  Form->N3Click(Form->N1);  // all linear
  EXPECT_TRUE(Form->FromImageMode());
  EXPECT_EQ(Form->TypeIndex, 4);
  // The form's mode and the window's mouse operation go together: a single point is asked for
  // while the mode is on, and the operation is back to none when it ends.
  EXPECT_EQ(W->MouseOperation(), views::moSinglePoint);
  // Neither a point nor a body: the mode stays.
  model::TJoint* joint = Model->JointList[0];
  Form->FromImagePointPicked(TVector3(0.0), joint);
  EXPECT_TRUE(Form->FromImageMode());
  EXPECT_EQ(Form->AVectorCount(), 0);
  // A body: trajectory, velocity and acceleration of the point.
  model::TBody* body = Model->BodyList[0];
  Form->FromImagePointPicked(TVector3(0.1, 0, 0), body);
  EXPECT_FALSE(Form->FromImageMode());
  EXPECT_EQ(W->MouseOperation(), views::moNone);
  ASSERT_EQ(Form->AVectorCount(), 3);
  EXPECT_EQ(Form->GetVector(0)->vType(), simshell::vtTrajectory);
  // The colours are the same ones that dropped variables of these kinds take.
  EXPECT_EQ(Form->GetVector(0)->Color(), 0x0000FFu);
  EXPECT_EQ(Form->GetVector(1)->Color(), 0x008000u);
  EXPECT_EQ(Form->GetVector(2)->Color(), 0xFF0000u);
  // Nothing picked: the mode ends without a vector.
  Form->N3Click(Form->N2);
  EXPECT_EQ(Form->TypeIndex, 2);
  // An empty pick is treated differently from a joint: the joint left the mode on for another try,
  // while null ends it. The three vectors counted below are those of the body.
  Form->FromImagePointPicked(TVector3(0.0), nullptr);
  EXPECT_FALSE(Form->FromImageMode());
  EXPECT_EQ(Form->AVectorCount(), 3);
}

}  // namespace

namespace {

// A window whose pick the test scripts.
class TPickWindow : public TTestCadWindow {
 public:
  TObject* Answer = nullptr;
  TObject* GetNearestObject(int, int, TVector3& P, TVector3& N, model::TGrid*, bool) override {
    P = N = TVector3(0.0);
    return Answer;
  }
};

TEST_F(CadVectors, ReadoutsAndCursorsOfDrawnVectors) {
  TPickWindow w;
  w.SetSimulationMode(true);
  TAnimationVector* v = w.CadVectorForm->AddVectorFromDrop(*Variable(results::vtForce), true);
  v->SetCaption("F1");
  // The length shown as m is the root of 9 + 0 + 16, that is 5.
  v->Vector->Vector = TVector3(3, 0, 4);
  sim::TFixedVector element;
  element.Name = "spring";
  element.Vector = TVector3(0, 1.5, 0);
  // The parent link leads from the element back to the vector it belongs to, which is how the
  // readout can put the caption F1 before the element's own name.
  element.Parent = v->Vector.get();
  struct TCase {
    TObject* Picked;
    std::string Panel1, Panel0;
    int Cursor;
  };
  // The same animation vector reads as a vector when its drawn arrow is picked and as a trajectory
  // when it is picked itself. The trajectory has no components to show, so its panel 0 stays
  // empty.
  const std::vector<TCase> cases = {
      {v->Vector.get(), "vector: F1", "(3 : 0 : 4); m=5", 1001},
      {&element, "vector: \"F1\" spring", "(0 : 1.5 : 0) m=1.5", 1001},
      {v, "trajectory: F1", "", 1002},
  };
  for (const TCase& c : cases) {
    // A move over nothing first, so the pick of the last case does not carry over. Panel 0 is
    // emptied by hand for the same reason: the trajectory case would otherwise find the text of
    // the element before it.
    w.Answer = nullptr;
    w.PaintBoxMouseMove(w.PaintBox, {}, 1, 1);
    w.StatusBar->SetPanelText(0, "");
    w.Answer = c.Picked;
    w.PaintBoxMouseMove(w.PaintBox, {}, 2, 2);
    EXPECT_EQ(w.StatusBar->PanelText(1), c.Panel1);
    EXPECT_EQ(w.StatusBar->PanelText(0), c.Panel0);
    EXPECT_EQ(w.PaintBox->Cursor(), ui::TCursor(c.Cursor));
    EXPECT_EQ(w.LastPicked(), c.Picked);
  }
}

}  // namespace
