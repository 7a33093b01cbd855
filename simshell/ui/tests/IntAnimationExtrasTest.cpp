// The model-level extras of a frame of the simulation's animation window:
// rod joints, the curves of point-curve and cylinder contacts with their
// locked ends, the limits of a limited point-set plane, chain drives and
// the points of the point-curve contacts (also during a run of a model
// with such contacts), watched through a recording double of the drawing
// operations.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "curves/CurveKinds.h"
#include "graphics/GraphicObject.h"
#include "model/bodies/Body.h"
#include "model/elements/CurveData.h"
#include "model/elements/SpaceCurve.h"
#include "model/forces/ContactForce.h"
#include "model/forces/ContactOther.h"
#include "model/forces/ContactPlane.h"
#include "model/forces/ContactPoints.h"
#include "model/forces/SpecialForce.h"
#include "model/joints/Joint.h"
#include "platform/ui/Responder.h"
#include "sim/core/MainObject.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "simshell/ui/IntAnimationWindow.h"
#include "simshell/ui/SimulationForm.h"
#include "simshell/ui/tests/ShellWindowsFixture.h"
#include "simshell/ui/tests/SpringModelFixture.h"

using namespace zq;
using namespace zq::simshell;

namespace {

// One recorded drawing operation.
struct TExtraCall {
  std::string Kind;  // "element", "picture", "point", "continuum", "circle", "chain"
  TObject* What = nullptr;
  TVector3 At{0.0};
  TMatrix3 A = TMatrix3::_1();
  ui::TColor Color = 0;
  double Radius = 0;
  TVector3 Normal{0.0};
  model::TBasicElement* Pick = nullptr;
};

class TExtrasRecordingWindow : public TIntAnimationWindow {
 public:
  TExtrasRecordingWindow() : TIntAnimationWindow(nullptr) {}
  std::vector<TExtraCall> Calls;
  void DrawBodyPicture(graphics::TGraphicObject* GO, const TMatrix3& A, const TVector3& At,
                       model::TBasicElement* Pick) override {
    Calls.push_back({"picture", GO, At, A, 0, 0, TVector3(0.0), Pick});
  }
  void DrawExtraElement(model::TBiLinkElement* Element) override { Calls.push_back({"element", Element}); }
  void DrawExtraPoint(const TVector3& At, ui::TColor Color, bool) override {
    Calls.push_back({"point", nullptr, At, TMatrix3::_1(), Color});
  }
  void DrawExtraContinuum(curves::TCustomContinuum* Curve, const TVector3& At, const TMatrix3& A) override {
    Calls.push_back({"continuum", Curve, At, A, ui::clRed});
  }
  void DrawExtraCircle(const TVector3& At, const TVector3& Normal, double Radius, model::TBasicElement*,
                       ui::TColor Color, TObject* Element, bool, int) override {
    Calls.push_back({"circle", Element, At, TMatrix3::_1(), Color, Radius, Normal});
  }
  void DrawExtraChain(model::TChainGearFrc* Chain) override { Calls.push_back({"chain", Chain}); }
  // The calls other than the bodies' pictures.
  std::vector<TExtraCall> Extras() const {
    std::vector<TExtraCall> out;
    for (const TExtraCall& c : Calls)
      if (c.Kind != "picture" || c.Pick == model::Base0Body) out.push_back(c);
    return out;
  }
};

class IntAnimationExtras : public simshell::testing::ShellModel {
 protected:
  model::TBody* Body(int i) { return dynamic_cast<model::TBody*>(Model->GetElement(i, numerics::etBody, true)); }
  std::vector<TExtraCall> Frame() {
    w.Calls.clear();
    w.SingleAWindDraw();
    return w.Extras();
  }
  model::TContFrc* Contact(model::TContactKind Kind) {
    auto* c = new model::TContFrc(Model);
    c->SetName("C");
    c->SetElementType(Kind);
    c->SetBody1(Body(0));
    c->SetBody2(Body(2));
    Model->CFrcList.Add(c);
    return c;
  }
  // The line x = 0, y = p, z = -1 for p in -1 ... 1, in the axes of the body
  // it is given to.
  model::TZQCurve* LineCurve() {
    auto* curve = new model::TZQCurve(Model);
    curve->SetName("K");
    Model->CurveList.Add(curve);
    auto* data = dynamic_cast<model::TZQCurveExpression*>(curve->CurveData.get());
    data->X = "0";
    data->Y = "p";
    data->Z = "-1";
    data->SetPMin("-1");
    data->SetPMax("1");
    curve->Init();
    return curve;
  }
  // Answers the offscreen view's message that it cannot draw.
  ui::TScriptedResponder responder;
  TExtrasRecordingWindow w;
};

double Distance(const TVector3& a, const TVector3& b) { return a.sub(b).abs(); }

}  // namespace

TEST_F(IntAnimationExtras, RodJointsAndContactCurves) {
  w.SetZQSObject(Model);
  ASSERT_NE(w.GLView, nullptr);
  EXPECT_TRUE(Frame().empty()) << "the crank-slider has no extras";

  // A rod joint is drawn through its joint data only when it has a picture.
  auto* rod = new model::TJoint(Model);
  rod->SetName("R");
  rod->SetBody1(Body(0));
  rod->SetBody2(Body(2));
  rod->SetElementType(model::jtRod);
  rod->SetGOIndex(-1);
  Model->JointList.Add(rod);
  EXPECT_TRUE(Frame().empty());
  rod->SetGOIndex(0);
  auto calls = Frame();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].Kind, "element");
  ASSERT_EQ(calls[0].What, rod->JointData());
  EXPECT_EQ(rod->JointData()->Body1(), Body(0));
  EXPECT_EQ(rod->JointData()->Body2(), Body(2));
  EXPECT_EQ(rod->JointData()->GOIndex(), 0);
  Model->JointList.Extract(rod);
  delete rod;

  // A point against an open curve of the slider: the curve's picture at the
  // slider's placement with "Base0" as its element, then its locked ends in
  // red at their global places.
  model::TZQCurve* curve = LineCurve();
  model::TContFrc* c = Contact(model::ckPointCurve);
  auto* pc = dynamic_cast<model::TContPointCurve*>(c->CFrcData());
  ASSERT_NE(pc, nullptr);
  pc->Curve = curve;
  struct TCase {
    const char* What;
    bool Visible, LockedLeft, LockedRight;
    std::vector<std::string> Kinds;
  };
  // The markers sit on the curve's picture, which is drawn relative to the
  // point the camera follows.
  w.CameraTranslation = TVector3(0.5, -2, 3);
  const TCase cases[] = {
      {"both ends locked", true, true, true, {"picture", "point", "point"}},
      {"the left end only", true, true, false, {"picture", "point"}},
      {"free ends", true, false, false, {"picture"}},
      {"invisible", false, true, true, {}},
  };
  for (const TCase& k : cases) {
    pc->Visible = k.Visible;
    curve->LockedLeft = k.LockedLeft;
    curve->LockedRight = k.LockedRight;
    calls = Frame();
    std::vector<std::string> kinds;
    for (const TExtraCall& call : calls) kinds.push_back(call.Kind);
    EXPECT_EQ(kinds, k.Kinds) << k.What;
    if (kinds.empty()) continue;
    model::TBody* slider = Body(2);
    EXPECT_EQ(calls[0].What, curve->CurveGO()) << k.What;
    EXPECT_EQ(calls[0].Pick, model::Base0Body) << k.What;
    EXPECT_EQ(Distance(calls[0].At, slider->Position), 0) << k.What;
    EXPECT_EQ(calls[0].A.sub(slider->Orientation).norm(), 0) << k.What;
    // (0, -1, -1) and (0, 1, -1) of the slider, in global axes.
    const TVector3 left = slider->Position.add(slider->Orientation.mul_v(TVector3(0, -1, -1)));
    const TVector3 right = slider->Position.add(slider->Orientation.mul_v(TVector3(0, 1, -1)));
    if (k.LockedLeft) {
      EXPECT_LT(Distance(calls[1].At, left.sub(w.CameraTranslation)), 1e-12) << k.What;
      EXPECT_EQ(calls[1].Color, ui::clRed) << k.What;
    }
    if (k.LockedRight) {
      EXPECT_LT(Distance(calls[2].At, right.sub(w.CameraTranslation)), 1e-12) << k.What;
    }
  }
  w.CameraTranslation = TVector3(0.0);
  // A closed curve gets no end markers.
  pc->Visible = true;
  curve->LockedLeft = curve->LockedRight = true;
  auto* data = dynamic_cast<model::TZQCurveExpression*>(curve->CurveData.get());
  data->Y = "cos(p)";
  data->Z = "sin(p)";
  data->SetPMin("0");
  data->SetPMax("2*pi");
  curve->Init();
  ASSERT_TRUE(curve->Closed());
  calls = Frame();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].Kind, "picture");
}

// Tubes along a curve axis are drawn as the input view draws them: a
// cylinder-circle contact with its radii along the axis when they vary, a
// point-set-on-cylinder contact along a curve axis with its radius.
TEST_F(IntAnimationExtras, TubesAlongCurveAxes) {
  w.SetZQSObject(Model);
  model::TZQCurve* axis = LineCurve();
  // Radii 0.1 at the axis' start and 0.3 at its end (arc length 2).
  auto* radii = new model::TZQCurve(Model);
  radii->SetName("Radii");
  Model->CurveList.Add(radii);
  radii->SetCurveType(model::ct2DPoints);
  auto* plane = dynamic_cast<model::TZQCurve2DPoints*>(radii->CurveData.get());
  ASSERT_NE(plane, nullptr);
  plane->Curve->Add(new curves::TLine(0, 0.1));
  plane->Curve->Add(new curves::TLine(2, 0.3));
  std::vector<double> ringRadii;
  const auto setRings = model::CurvePictures.SetRings;
  model::CurvePictures.SetRings = [&](model::TModelGraphicObject& GO, const std::vector<model::TCurveRing>& Rings) {
    ringRadii.clear();
    for (const model::TCurveRing& r : Rings) ringRadii.push_back(r.Radius);
    setRings(GO, Rings);
  };
  auto tubes = [&] {
    int n = 0;
    for (const TExtraCall& c : Frame()) n += c.Kind == "picture" && c.What == axis->CylinderGO() && c.What;
    return n;
  };

  model::TContFrc* c = Contact(model::ckCylinderCircle);
  auto* cc = dynamic_cast<model::TContCylinderCircle*>(c->CFrcData());
  ASSERT_NE(cc, nullptr);
  cc->AxisCurve = axis;
  cc->Visible = true;
  cc->nCylinderRadius = 0.5;
  cc->RadiiCurve = radii;
  cc->VariableRadii = true;
  EXPECT_EQ(tubes(), 1);
  ASSERT_FALSE(ringRadii.empty());
  for (double r : ringRadii) EXPECT_EQ(r, 0.3) << "the radius of the radii curve's span";
  // Radii switched off: the tube is built again (as an edit of the
  // contact asks for) with the contact's radius.
  cc->VariableRadii = false;
  c->NeedToForcedUpdateGO = true;
  EXPECT_EQ(tubes(), 1);
  ASSERT_FALSE(ringRadii.empty());
  for (double r : ringRadii) EXPECT_EQ(r, 0.5);
  Model->CFrcList.Extract(c);
  delete c;

  c = Contact(model::ckPointsCylinder);
  auto* points = dynamic_cast<model::TContPointsCylinder*>(c->CFrcData());
  ASSERT_NE(points, nullptr);
  points->AxisCurve = axis;
  points->nRadius = 0.25;
  points->Visible = true;
  points->CylinderAxisType = model::catPointVector;
  EXPECT_EQ(tubes(), 0) << "a cylinder given by a point and a vector has no tube";
  points->CylinderAxisType = model::catCurve;
  EXPECT_EQ(tubes(), 1);
  ASSERT_FALSE(ringRadii.empty());
  for (double r : ringRadii) EXPECT_EQ(r, 0.25);
  points->Visible = false;
  EXPECT_EQ(tubes(), 0);
  Model->CFrcList.Extract(c);
  delete c;
  model::CurvePictures.SetRings = setRings;
}

TEST_F(IntAnimationExtras, TheLimitsOfALimitedPlane) {
  w.SetZQSObject(Model);
  model::TContFrc* c = Contact(model::ckPlanePoint);
  auto* plane = dynamic_cast<model::TContPlanePoint*>(c->CFrcData());
  ASSERT_NE(plane, nullptr);
  plane->SetUnlimitedPlane(true);
  EXPECT_TRUE(Frame().empty()) << "an unlimited plane";
  plane->SetUnlimitedPlane(false);
  w.CameraTranslation = TVector3(0.0);
  model::TBody* slider = Body(2);
  const TMatrix3 A = slider->Orientation.mul(plane->AMatrix());
  struct TCase {
    int CurveType;
    bool DrawLimits;
    const char* Kind;
  };
  const TCase cases[] = {{0, true, "continuum"}, {1, true, "continuum"}, {2, true, "circle"},
                         {3, true, nullptr},      {0, false, nullptr}};
  for (const TCase& k : cases) {
    SCOPED_TRACE("curve type " + std::to_string(k.CurveType) + (k.DrawLimits ? "" : ", limits off"));
    plane->CurveType = k.CurveType;
    plane->CenterPoint = TVector3(0.1, 0.2, 0.3);
    plane->Radius = 0.25;
    w.DrawContactLimits = k.DrawLimits;
    const auto calls = Frame();
    if (!k.Kind) {
      EXPECT_TRUE(calls.empty());
      continue;
    }
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].Kind, k.Kind);
    if (k.CurveType == 2) {
      // The circle about the data's centre point, white, across the
      // plane's normal.
      EXPECT_EQ(Distance(calls[0].At, plane->CenterPoint), 0);
      EXPECT_DOUBLE_EQ(calls[0].Radius, 0.25);
      EXPECT_EQ(calls[0].Color, ui::clWhite);
      EXPECT_NEAR(calls[0].Normal.abs(), 1, 1e-12);
    } else {
      // Without close contact the limits are centred at the normal's arrow,
      // less the camera's translation, turned by the slider and the plane.
      EXPECT_EQ(calls[0].What, k.CurveType == 0 ? &plane->Rectangle : &plane->PlaneFigure);
      EXPECT_EQ(Distance(calls[0].At, plane->AnimatedNormal()->Position), 0);
      EXPECT_EQ(calls[0].A.sub(A).norm(), 0);
    }
  }
}

TEST_F(IntAnimationExtras, ChainDrivesAndCutPoints) {
  w.SetZQSObject(Model);
  auto* s = new model::TSpecialFrc(Model);
  s->SetName("S");
  s->SetElementType(model::sfrcChainGear);
  s->SetBody1(Body(0));
  s->SetBody2(Body(2));
  Model->SFrcList.Add(s);
  auto* chain = dynamic_cast<model::TChainGearFrc*>(s->SFrcData());
  ASSERT_NE(chain, nullptr);
  chain->Vectors[1] = chain->Vectors[2] = TVector3(1, 0, 0);
  // For a chain the two texts are the sprocket radii.
  chain->GearRatio = "0.8";
  chain->Clearance = "0.4";
  ASSERT_EQ(sim::MainObject->GetMOTime(), 0);
  auto calls = Frame();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].Kind, "chain");
  EXPECT_EQ(calls[0].What, chain);
  const double radii[] = {0.8, 0.4};
  for (int k = 1; k <= 2; ++k) {
    const TExtraCall& circle = calls[size_t(k)];
    model::TBody* body = k == 1 ? Body(0) : Body(2);
    EXPECT_EQ(circle.Kind, "circle");
    EXPECT_EQ(circle.What, s);
    EXPECT_NEAR(circle.Radius, radii[k - 1], 1e-12);
    EXPECT_EQ(circle.Color, ui::clRed);
    EXPECT_LT(Distance(circle.At, chain->GetCHcenter(k)), 1e-12);
    EXPECT_LT(Distance(circle.Normal, body->Orientation.mul_v(TVector3(1, 0, 0))), 1e-12);
  }
  // A zero radius leaves its circle out; a hidden chain is not drawn.
  chain->Clearance = "0";
  calls = Frame();
  EXPECT_EQ(calls.size(), 2u);
  chain->Visible = false;
  EXPECT_TRUE(Frame().empty());
  Model->SFrcList.Extract(s);
  delete s;

  // Cut points: a model without point-curve contacts draws none in either
  // mode.
  ASSERT_EQ(sim::MainObject->PointCurveContactCount(), 0);
  w.AnimationMode = amShowCut;
  EXPECT_TRUE(Frame().empty());
  w.AnimationMode = amGeneral;
}

// ------------------------------------------------------------------ cut points in a run

namespace {

// A bead driven along x from x = 3 at 1 m/s past two point-curve contacts:
// "Wire" pulls its point (0, 0.5, 0) towards the line x = p of the base,
// "Guide" (without stiffness) follows its origin on the line x = p,
// z = 0.3 of a rail that turns about z at 0.5 rad/s.
constexpr double BeadX0 = 3, BeadSpeed = 1, RailRate = 0.5, ArmHeight = 0.3;

std::string CutPointsText() {
  auto curve = [](const char* Name, const char* Z) {
    return std::string("with curve; name=") + Name +
           ";\n  npointsgo=50;\n  p1x=; p1y=; p1z=; p2x=; p2y=; p2z=; \n  with curveexpression;\n    x=p; y=0; z=" + Z +
           "; pmin=0; pmax=10;\n";
  };
  auto contact = [](const char* Name, const char* Body2, const char* Stiffness, const char* Damping, const char* Y,
                    const char* Curve) {
    return std::string("with cfrc; name=\"") + Name + "\"; type=point_curve; bd1=\"Bead\"; bd2=\"" + Body2 +
           "\"; reverse=true; \n    ro1x=; ro1y=; ro1z=; ro2x=; ro2y=; ro2z=; \n    f=0; f0=0; cstiff=" + Stiffness +
           "; cdiss=" + Damping + "; kroll=; kspin=; vstribeck=; delta=1; dissfactor=; vstar=0.01; \n  pointx=0; pointy=" +
           Y + "; pointz=0;\n  curve=\"" + Curve + "\";\n";
  };
  return R"(with main; version=90 ;
  type=mbs;  autogravity=true;  symbolic = false; size=1; scene=0; 
  objectidentifier=ZQObject;
)" + curve("Line", "0") +
         curve("Arm", "0.3") + R"(with body1; name="Bead"; ppjoint=0; 
  m=1; ixx=1e-3; ixy=; ixz=; iyy=1e-3; iyz=; izz=1e-3; rcx=; rcy=; rcz=; 
with body2; name="Rail"; ppjoint=0; 
  m=1; ixx=0.1; ixy=; ixz=; iyy=0.1; iyz=; izz=0.1; rcx=; rcy=; rcz=; 
with joint1; name="AlongX"; type=transl; bd1="Base0"; bd2="Bead"; 
  with jnt1dof; 
  e1x=1; e2x=1; 
  x0=3; 
with joint2; name="Turn"; type=rotat; bd1="Base0"; bd2="Rail"; 
  with jnt1dof; 
  e1z=1; e2z=1; 
  x0=0; 
)" + contact("Wire", "Base0", "1e5", "10", "0.5", "Line") +
         contact("Guide", "Rail", "0", "0", "0", "Arm") + "with end;\n";
}

class CutPointsInARun : public simshell::testing::CrankSliderSpring {
 protected:
  void SetUp() override {
    CrankSliderSpring::SetUp();
    Close();
    Open(CutPointsText(), "BeadAndRail");
    ASSERT_NE(Model, nullptr);
    sim::Tout = 0.5;
    sim::OutputStep = 0.05;
  }
  // The yellow points of a frame drawn in Mode.
  std::vector<TVector3> CutPoints(TAnimationModes Mode) {
    w.AnimationMode = Mode;
    w.Calls.clear();
    w.SingleAWindDraw();
    std::vector<TVector3> out;
    for (const TExtraCall& c : w.Extras())
      if (c.Kind == "point" && c.Color == ui::clYellow) out.push_back(c.At);
    return out;
  }
  ui::TScriptedResponder responder;
  TExtrasRecordingWindow w;
};

}  // namespace

// In amShowCut every output point of the run shows, per contact, its point
// on the bead and the curve point it is pulled towards, where the bead's
// and the rail's motions put them; in the general mode none.
TEST_F(CutPointsInARun, TheContactsPointsFollowTheBeadAndTheTurningRail) {
  ASSERT_EQ(sim::MainObject->PointCurveContactCount(), 2);
  w.SetZQSObject(Model);
  ASSERT_NE(w.GLView, nullptr);
  sim::TSimSubsystem* ss = sim::GetSimSubsystem(1);
  ASSERT_EQ(ss->SizeCount(), 2);
  // Set going: the bead along x, the rail about z.
  ss->xss[2][1] = BeadSpeed;
  ss->xss[2][2] = RailRate;
  TSimulationForm form(nullptr);
  int frames = 0;
  form.OnOutputPoint = [&] {
    const double t = sim::CurrSimParams.ModelTime;
    SCOPED_TRACE("t = " + std::to_string(t));
    ++frames;
    EXPECT_TRUE(CutPoints(amGeneral).empty());
    const std::vector<TVector3> shown = CutPoints(amShowCut);
    ASSERT_EQ(shown.size(), 4u);
    const double x = BeadX0 + BeadSpeed * t, a = RailRate * t;
    // The wire's point 0.5 beside the bead and its foot on the line.
    const TVector3 want[4] = {
        TVector3(x, 0.5, 0), TVector3(x, 0, 0),
        // The bead's origin and the nearest point of the turned arm: the
        // foot of x along the arm's direction (cos a, sin a, 0), at the
        // arm's height.
        TVector3(x, 0, 0), TVector3(x * std::cos(a) * std::cos(a), x * std::cos(a) * std::sin(a), ArmHeight)};
    for (int i = 0; i < 4; ++i) EXPECT_LT(shown[size_t(i)].sub(want[i]).abs(), 1e-6) << "point " << i;
  };
  EXPECT_EQ(form.RunIntegration(), 0);
  EXPECT_EQ(sim::SimulationErrorCode, 0);
  EXPECT_EQ(frames, 10);
}
