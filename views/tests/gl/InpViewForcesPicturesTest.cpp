// Pictures of what the input-time view draws of contacts, gears, cams, chain
// drives, magnets, CAD gears, constant-velocity and six-freedom joints and
// polygon points. The two bodies have no pictures of their own here and
// stand at y = -1.5 and y = +1.5 on the model's y axis (the picture's
// horizontal line through its centre); every expected pixel is the place
// of a point that the element's geometry gives.
#include <cmath>
#include <memory>
#include <string>

#include "curves/CurveKinds.h"
#include "graphics/ArrowElements.h"
#include "graphics/GraphicObject.h"
#include "model/elements/CurveData.h"
#include "model/elements/SpaceCurve.h"
#include "model/forces/ContactForce.h"
#include "model/forces/ContactOther.h"
#include "model/forces/ContactPlane.h"
#include "model/forces/ContactPoints.h"
#include "model/forces/ContactZSurface.h"
#include "model/forces/SpecialForce.h"
#include "model/joints/FictJoint.h"
#include "model/joints/SixDofJoint.h"
#include "views/tests/gl/InpViewPictureFixture.h"

using namespace zq;
using namespace zq::views;
using namespace zq::views::testing;

namespace {

bool Red(const uint8_t* p) { return p[0] > 110 && p[1] < 80 && p[2] < 80; }
// The lit spheres, down to their dark rims.
bool LitRed(const uint8_t* p) { return p[0] > 40 && p[0] > 2 * p[1] + 10 && p[0] > 2 * p[2] + 10; }
bool Navy(const uint8_t* p) { return p[2] > 40 && p[2] > 2 * p[0] + 10 && p[2] > 2 * p[1] + 10; }
// Anything but the background.
bool Drawn(const uint8_t* p) { return std::abs(p[0] - 51) + std::abs(p[1] - 102) + std::abs(p[2] - 153) > 60; }
bool Green(const uint8_t* p) { return p[1] > 110 && p[0] < 80 && p[2] < 80; }
bool Blue(const uint8_t* p) { return p[2] > 110 && p[0] < 80 && p[1] < 80; }

class InpViewForces : public InpViewPictures {
 protected:
  void SetUp() override {
    InpViewPictures::SetUp();
    if (IsSkipped()) return;
    graphics::InstallModelGraphicObjects();
    graphics::InitArrowObjects();
    B1->SetGOIndex(-1);
    B2->SetGOIndex(-1);
    B1->Position = TVector3(0, -1.5, 0);
    B2->Position = TVector3(0, 1.5, 0);
  }
  // A special force of the kind between the two bodies.
  model::TSpecialFrc* Special(model::TSpecialForceType Kind) {
    auto* s = new model::TSpecialFrc(&Model);
    s->SetName("S");
    s->SetElementType(Kind);
    s->SetBody1(B1);
    s->SetBody2(B2);
    Model.SFrcList.Add(s);
    return s;
  }
  model::TContFrc* Contact(model::TContactKind Kind) {
    auto* c = new model::TContFrc(&Model);
    c->SetName("C");
    c->SetElementType(Kind);
    c->SetBody1(B1);
    c->SetBody2(B2);
    Model.CFrcList.Add(c);
    return c;
  }
  // A curve of the model: the line from (y, z) = (-1, -1) to (1, -1).
  model::TZQCurve* LineCurve() {
    auto* curve = new model::TZQCurve(&Model);
    curve->SetName("K");
    Model.CurveList.Add(curve);
    auto* data = dynamic_cast<model::TZQCurveExpression*>(curve->CurveData.get());
    data->X = "0";
    data->Y = "p";
    data->Z = "-1";
    data->SetPMin("-1");
    data->SetPMax("1");
    curve->Init();
    return curve;
  }
  void ElementMode(model::TBasicElement* Element) {
    w->btnFull_SingleClick(nullptr);
    w->SetDrawObject(Element);
  }
  // Whether a pixel passing Test lies within R pixels of the model point
  // (y, z).
  bool Near(const TFrame& f, bool (*Test)(const uint8_t*), double y, double z, int R = 2) const {
    int X, Y;
    Pixel(f, y, z, X, Y);
    double cx, cy;
    return Centroid(f, Test, X, Y, R + 1, cx, cy) > 0;
  }
  // A circle of radius r about (y, z) seen face on: the colour on the
  // circle at four places, none halfway to the centre.
  void ExpectRing(const TFrame& f, bool (*Test)(const uint8_t*), double y, double z, double r,
                  const std::string& What) const {
    for (int k = 0; k < 4; ++k) {
      const double a = M_PI / 4 + k * M_PI / 2;
      EXPECT_TRUE(Near(f, Test, y + r * std::cos(a), z + r * std::sin(a))) << What << " at " << a;
      EXPECT_FALSE(Near(f, Test, y + r / 2 * std::cos(a), z + r / 2 * std::sin(a))) << What << " inside " << a;
    }
  }
  // A filled disc of radius r about (y, z): its pixels centred there, as
  // many as its area.
  void ExpectDisc(const TFrame& f, bool (*Test)(const uint8_t*), double y, double z, double r,
                  const std::string& What) const {
    int X, Y;
    Pixel(f, y, z, X, Y);
    const double ppu = Ppu();
    double cx, cy;
    const int n = Centroid(f, Test, X, Y, int(r * ppu) + 3, cx, cy);
    EXPECT_NEAR(n, M_PI * r * r * ppu * ppu, 0.15 * M_PI * r * r * ppu * ppu) << What;
    EXPECT_NEAR(cx, X, 1.5) << What;
    EXPECT_NEAR(cy, Y, 1.5) << What;
  }
};

// A model of CAD parts: the part "Wheel" is body B1.
class TCadPartsModel : public model::TZQMBSObject, public model::ICadPartBodies {
 public:
  model::TBody* Wheel = nullptr;
  model::TBody* GetBodyForPartName(const std::string& PartName) override {
    return PartName == "Wheel" ? Wheel : nullptr;
  }
};

}  // namespace

// A gear pair under edit: the pitch circles about both centres. Parallel
// axes of external gears a distance d apart with the ratio r1/r2 = 2 have
// r1 + r2 = d: for d = 3, r1 = 2 and r2 = 1.
TEST_F(InpViewForces, AGearPairShowsItsPitchCircles) {
  model::TSpecialFrc* s = Special(model::sfrcGearing);
  auto* gear = dynamic_cast<model::TGearingFRC*>(s->SFrcData());
  gear->Vectors[1] = gear->Vectors[2] = TVector3(1, 0, 0);
  gear->GearRatio = "2";
  ElementMode(s);
  const TFrame f = Paint("gears");
  EXPECT_EQ(w->FailedFrames, 0);
  ExpectRing(f, Red, -1.5, 0, 2, "gear 1");
  ExpectRing(f, Red, 1.5, 0, 1, "gear 2");
}

// A rack and pinion: the pinion's circle of its radius about point 1.
TEST_F(InpViewForces, ARackAndPinionShowsThePinion) {
  model::TSpecialFrc* s = Special(model::sfrcRack);
  auto* rack = dynamic_cast<model::TRackPinionForce*>(s->SFrcData());
  rack->Vectors[1] = TVector3(1, 0, 0);
  rack->PinionRadius = "0.75";
  s->SetPoints(1, TVector3(0, 0, 0.5));
  ElementMode(s);
  const TFrame f = Paint("rack");
  ExpectRing(f, Red, -1.5, 0.5, 0.75, "pinion");
}

// A chain drive in object mode: both sprocket circles and the two strands,
// the outer tangents of the circles. For centres at y1 = -1.5, y2 = 1.5 and
// radii r1 = 0.8, r2 = 0.4 the upper tangent z = m y + b has
// m / sqrt(1 + m^2) = -(r1 - r2) / d and b = r1 sqrt(1 + m^2) - m y1; the
// lower one is its mirror image.
TEST_F(InpViewForces, AChainDriveShowsItsSprocketsAndStrands) {
  model::TSpecialFrc* s = Special(model::sfrcChainGear);
  auto* chain = dynamic_cast<model::TChainGearFrc*>(s->SFrcData());
  chain->Vectors[1] = chain->Vectors[2] = TVector3(1, 0, 0);
  chain->GearRatio = "0.8";
  chain->Clearance = "0.4";
  const TFrame f = Paint("chain");
  EXPECT_EQ(w->FailedFrames, 0);
  ExpectRing(f, Red, -1.5, 0, 0.8, "sprocket 1");
  ExpectRing(f, Red, 1.5, 0, 0.4, "sprocket 2");
  const double s1 = -(0.8 - 0.4) / 3, m = s1 / std::sqrt(1 - s1 * s1);
  const double b = 0.8 * std::sqrt(1 + m * m) - m * -1.5;
  for (double y : {-0.5, 0.0, 0.5}) {
    EXPECT_TRUE(Near(f, Red, y, m * y + b)) << "upper strand at " << y;
    EXPECT_TRUE(Near(f, Red, y, -(m * y + b))) << "lower strand at " << y;
    EXPECT_FALSE(Near(f, Red, y, 0)) << "between the strands at " << y;
  }
  // An invisible chain is not drawn.
  chain->Visible = false;
  const TFrame hidden = Paint();
  EXPECT_FALSE(Near(hidden, Red, 0, b));
}

// A magnet's force arrow: from point 1 along half its axis turned by body 1.
TEST_F(InpViewForces, AMagnetShowsItsForceArrow) {
  model::TSpecialFrc* s = Special(model::sfrcNone);
  model::TMagLevForce maglev(&Model);
  maglev.SetParent(s);
  maglev.Axis = TVector3(0, 0, 2);
  B1->Orientation = numerics::AxisAngleMatrix(TVector3(1, 0, 0), M_PI / 2);  // z becomes -y, y becomes z
  s->SetPoints(1, TVector3(0, 0.5, 0));
  ElementMode(s);
  w->fOnAdditionalDraw = [&](TObject*) { w->DrawSpecialForceData(s, &maglev); };
  const TFrame f = Paint("maglev");
  w->fOnAdditionalDraw = nullptr;
  // Point 1 at (y, z) = (-1.5, 0.5), the arrow one unit along -y.
  EXPECT_TRUE(Near(f, Drawn, -1.5 - 0.5, 0.5)) << "the arrow's middle";
  EXPECT_FALSE(Near(f, Drawn, -1.5 + 0.5, 0.5)) << "behind its point";
  EXPECT_FALSE(Near(f, Drawn, -1.5, 1.2)) << "along the unturned axis";
}

// Contacts of spheres and circles: each where its body places it.
TEST_F(InpViewForces, ContactSpheresAndCirclesLieWhereTheirBodiesPlaceThem) {
  B1->Orientation = numerics::AxisAngleMatrix(TVector3(1, 0, 0), M_PI / 2);  // body y becomes z
  const TVector3 centre(0, 0.5, 0);  // in body 1: at (y, z) = (-1.5, 0.5)
  {
    model::TContFrc* c = Contact(model::ckSphereSphere);
    auto* d = dynamic_cast<model::TContSphereSphere*>(c->CFrcData());
    d->nCenterPoint1 = centre;
    d->nRadius1 = 0.6;
    d->nCenterPoint2 = TVector3(0, 0, -0.5);
    d->nRadius2 = 0.4;
    ElementMode(c);
    const TFrame f = Paint("sphere_sphere");
    ExpectDisc(f, LitRed, -1.5, 0.5, 0.6, "sphere 1");
    ExpectDisc(f, Navy, 1.5, -0.5, 0.4, "sphere 2");
    w->btnFull_SingleClick(nullptr);
  }
  for (model::TContactKind kind : {model::ckPlaneSphere, model::ckZSphere}) {
    model::TContFrc* c = Contact(kind);
    if (auto* p = dynamic_cast<model::TContPlaneSphere*>(c->CFrcData())) p->nCenterPoint = centre, p->nRadius = 0.6;
    if (auto* z = dynamic_cast<model::TContZSphere*>(c->CFrcData())) {
      z->nCenterPoint = centre;
      z->nRadius = 0.6;
      z->SetContactFunction("");
      z->SetFunctionDescription(model::fdExternal);
    }
    ElementMode(c);
    const TFrame f = Paint("sphere");
    ExpectDisc(f, LitRed, -1.5, 0.5, 0.6, "sphere of kind " + std::to_string(kind));
    w->btnFull_SingleClick(nullptr);
  }
  for (model::TContactKind kind : {model::ckPlaneCircle, model::ckZCircle}) {
    model::TContFrc* c = Contact(kind);
    // The circle's normal along body 1's x, which stays the model's x.
    if (auto* p = dynamic_cast<model::TContPlaneCircle*>(c->CFrcData())) {
      p->nCenterPoint = centre;
      p->nRadius = 0.9;
      p->SetCircleNormal(TVector3(1, 0, 0));
      p->SetPlaneNormal(TVector3(1, 0, 0));
    }
    if (auto* z = dynamic_cast<model::TContZCircle*>(c->CFrcData())) {
      z->nCenterPoint = centre;
      z->nRadius = 0.9;
      z->SetCircleNormal(TVector3(1, 0, 0));
      z->SetFunctionDescription(model::fdExternal);
    }
    ElementMode(c);
    const TFrame f = Paint("circle");
    ExpectRing(f, Red, -1.5, 0.5, 0.9, "circle of kind " + std::to_string(kind));
    w->btnFull_SingleClick(nullptr);
  }
}

// A point set against a plane with a circular outline: its points on body
// 1 and the outline, a circle about the plane point of body 2.
TEST_F(InpViewForces, APointSetShowsItsPointsAndThePlanesOutline) {
  model::TContFrc* c = Contact(model::ckPlanePoint);
  auto* d = dynamic_cast<model::TContPlanePoint*>(c->CFrcData());
  d->SetPlaneNormal(TVector3(1, 0, 0));
  d->SetPlanePoint(3, "0.25");
  d->CurveType = 2;
  d->Radius = 0.8;
  auto* point = new model::TZQ3DPoint(&Model);
  point->SetFromNumeric(TVector3(0, 0, -1));
  d->Points.Add(point);
  ElementMode(c);
  const TFrame f = Paint("point_set");
  ExpectRing(f, Red, 1.5, 0.25, 0.8, "outline");
  EXPECT_TRUE(Near(f, Yellow, -1.5, -1));
  // The rectangle of the limits x 0 to 1, y -0.5 to 0.5 in the plane's
  // frame, whose z axis the shortest turn brought onto the model's x: its
  // x axis points down (-z), its y axis stays y.
  d->CurveType = 0;
  d->SetPLimitXMin("0");
  d->SetPLimitXMax("1");
  const TFrame rectangle = Paint("point_set_rectangle");
  // The top edge is looked for a quarter from its middle: the plane point's
  // mark, a few pixels wide whatever the scale, covers the middle itself.
  for (auto [y, z] : {std::pair{1.0, -0.25}, {2.0, -0.25}, {1.25, 0.25}, {1.5, -0.75}})
    EXPECT_TRUE(Near(rectangle, Red, y, z)) << y << " " << z;
  EXPECT_FALSE(Near(rectangle, Red, 1.5, -0.25));
  EXPECT_FALSE(Near(rectangle, Red, 1.5, 0.75));
}

// A point against a space curve of body 2: in element mode the point, the
// curve, its nearest point and the locked ends; in object mode the curve
// and its ends. The curve runs from (y, z) = (-1, -1) to (1, -1) in body
// 2's axes.
TEST_F(InpViewForces, APointAgainstACurveShowsTheCurve) {
  model::TZQCurve* curve = LineCurve();
  model::TContFrc* c = Contact(model::ckPointCurve);
  auto* d = dynamic_cast<model::TContPointCurve*>(c->CFrcData());
  d->Curve = curve;
  d->nPoint = TVector3(0, 2.5, 0);  // global (y, z) = (1, 0): nearest curve point (1 - 1.5, -1)
  ElementMode(c);
  const TFrame f = Paint("point_curve");
  EXPECT_EQ(w->FailedFrames, 0);
  for (double y : {-0.7, -0.3, 0.3, 0.7}) EXPECT_TRUE(Near(f, Red, 1.5 + y, -1)) << y;
  EXPECT_TRUE(Near(f, Yellow, 1, 0));
  EXPECT_TRUE(Near(f, Yellow, 1, -1));
  d->nPoint = TVector3(0, 0, 0);
  w->btnFull_SingleClick(nullptr);
  ASSERT_TRUE(w->DrawFull());
  const TFrame object = Paint("point_curve_object");
  for (double y : {-0.3, 0.3}) EXPECT_TRUE(Near(object, Red, 1.5 + y, -1)) << y;
  // An open curve's locked ends.
  EXPECT_TRUE(Near(object, Red, 0.5, -1));
  EXPECT_TRUE(Near(object, Red, 2.5, -1));
  d->Visible = false;
  const TFrame hidden = Paint();
  EXPECT_FALSE(Near(hidden, Red, 1.5, -1));
}

// A cam with a square profile of its own across its normal (the model's
// x): the square's sides about point 1 of body 1.
TEST_F(InpViewForces, ACamShowsItsProfile) {
  model::TSpecialFrc* s = Special(model::sfrcCam);
  auto* cam = dynamic_cast<model::TCamForce*>(s->SFrcData());
  cam->Normal[1] = TVector3(1, 0, 0);
  cam->SetCamAngle(0);
  cam->CamProfileFromBodyGo = false;
  cam->CamProfile = std::make_unique<curves::TCustomContinuum>();
  for (auto [x, y] : {std::pair{-0.5, -0.5}, {0.5, -0.5}, {0.5, 0.5}, {-0.5, 0.5}, {-0.5, -0.5}})
    cam->CamProfile->Add(new curves::TLine(x, y));
  ElementMode(s);
  const TFrame f = Paint("cam");
  EXPECT_EQ(w->FailedFrames, 0);
  for (auto [y, z] : {std::pair{0.5, 0.0}, {-0.5, 0.0}, {0.0, 0.5}, {0.0, -0.5}})
    EXPECT_TRUE(Near(f, Red, -1.5 + y, z)) << y << " " << z;
  EXPECT_FALSE(Near(f, Red, -1.5 + 0.25, 0.25));
}

// A constant-velocity joint: each side's joint vector from its body's
// joint point (axis 1 red, axis 2 green), turned by its body, under edit and
// as its icon.
TEST_F(InpViewForces, AConstantVelocityJointShowsItsVectors) {
  J->SetElementType(model::jtConVel);
  auto* cv = dynamic_cast<model::TConVelJoint*>(J->JointData());
  ASSERT_NE(cv, nullptr);
  const double cs = w->CharactSize();
  // Drawn 0.2 scene units a unit of the vector: one model unit long.
  cv->JointVectors = {TVector3(0, 0, 5 * cs), TVector3(0, 0, 5 * cs)};
  B2->Orientation = numerics::AxisAngleMatrix(TVector3(1, 0, 0), M_PI);  // z becomes -z
  ElementMode(J);
  const TFrame f = Paint("cv_joint");
  EXPECT_TRUE(Near(f, Red, -1.5, 0.5));
  EXPECT_FALSE(Near(f, Red, -1.5, -0.5));
  EXPECT_TRUE(Near(f, Green, 1.5, -0.5));
  EXPECT_FALSE(Near(f, Green, 1.5, 0.5));
  // The same vectors are its icon in object mode.
  w->btnFull_SingleClick(nullptr);
  const TFrame plain = Paint();
  EXPECT_FALSE(Near(plain, Red, -1.5, 0.5));
  w->SetShowJointIcons(true);
  const TFrame icons = Paint("cv_joint_icons");
  EXPECT_TRUE(Near(icons, Red, -1.5, 0.5));
  EXPECT_TRUE(Near(icons, Green, 1.5, -0.5));
}

// A six-freedom joint under edit: short axes at its frames, side 1 in body
// 1's axes (drawn at the origin), side 2 placed by the joint's relative
// position.
TEST_F(InpViewForces, ASixFreedomJointShowsItsFrames) {
  J->SetElementType(model::jtSixDof);
  auto* six = dynamic_cast<model::T6DofJoint*>(J->JointData());
  ASSERT_NE(six, nullptr);
  six->Position(1)->SetMode(model::spDirect);
  six->Position(1)->SetPosition(TVector3(0, -1, 1));
  ElementMode(J);
  // The model's tree (B1 and B2 outside it) made it a cut joint.
  J->SetCutJoint(false);
  const TFrame f = Paint("six_dof");
  EXPECT_EQ(w->FailedFrames, 0);
  const double cs = w->CharactSize();
  // Axis 2 (green) along y and axis 3 (blue) along z, 0.2 scene units.
  EXPECT_TRUE(Near(f, Green, -1 + 0.1 * cs, 1));
  EXPECT_TRUE(Near(f, Blue, -1, 1 + 0.1 * cs));
  EXPECT_FALSE(Near(f, Green, -1 - 0.1 * cs, 1));
  J->SetCutJoint(true);
  const TFrame cut = Paint();
  EXPECT_FALSE(Near(cut, Green, -1 + 0.1 * cs, 1));
}

// A polygon under edit: its points marked where the object and the element
// place them.
TEST_F(InpViewForces, APolygonShowsItsPoints) {
  auto* go = new graphics::TGraphicObject(&Model);
  go->SetName("Poly");
  auto* e = new graphics::TGraphicElement(&Model);
  e->SetGrElementType(graphics::TGrElementKind::POLYGON);
  auto& rec = std::get<graphics::IPolyRec>(e->inpelem);
  rec.PointList = {{{"0", "-1", "-1"}}, {{"0", "1", "-1"}}, {{"0", "0", "1.5"}}};
  e->SetPosition(TVector3(0, 0.5, 0));
  e->GetDataGraphElem(true);
  go->GEList.Add(e);
  go->GEList.Tag = 0;
  Model.GOList.Add(go);
  ElementMode(go);
  const TFrame f = Paint("polygon");
  EXPECT_TRUE(Near(f, Yellow, -0.5, -1));
  EXPECT_TRUE(Near(f, Yellow, 1.5, -1));
  EXPECT_TRUE(Near(f, Yellow, 0.5, 1.5));
}

// CAD gears of a model of CAD parts: a circle for each gear whose part is
// a body, about its centre placed by that body; none while the model does
// not draw them.
TEST_F(InpViewForces, CadGearsAreDrawnOnTheirPartsBodies) {
  TCadPartsModel cad;
  model::TBody* wheel = cad.AddBody("Wheel");
  wheel->Position = TVector3(0, 1, 0.5);
  wheel->InTree = true;
  cad.Wheel = wheel;
  auto* gear = new TGearSketch(&cad);
  gear->Part = "Wheel";
  gear->Centre = TVector3(0, -1, 0);
  gear->Radius = 1.2;
  cad.CadGearList.Add(gear);
  auto* lost = new TGearSketch(&cad);
  lost->Part = "Axle";
  cad.CadGearList.Add(lost);
  w->SetZQSimpleObject(&cad);
  wheel->InTree = true;
  const TFrame plain = Paint();
  EXPECT_FALSE(Near(plain, Red, 0 + 1.2, 0.5));
  cad.fDrawCadGear = true;
  const TFrame f = Paint("cad_gears");
  EXPECT_EQ(w->FailedFrames, 0);
  ExpectRing(f, Red, 0, 0.5, 1.2, "gear");
  w->SetZQSimpleObject(&Model);
}

// Circles and tubes of cylinder contacts. A point set against a cylinder
// about its reference point: a circle of its radius about the plane point
// of body 2. A circle against a cylinder about a curve of body 2 (the line
// from (y, z) = (-1, -1) to (1, -1) in its axes): a tube of its radius
// along the curve, in element and in object mode.
TEST_F(InpViewForces, CylinderContactsShowTheirCirclesAndTubes) {
  {
    model::TContFrc* c = Contact(model::ckPointsCylinder);
    auto* d = dynamic_cast<model::TContPointsCylinder*>(c->CFrcData());
    d->SetPlaneNormal(TVector3(1, 0, 0));
    d->nPlanePoint = TVector3(0, 0, 0.5);
    d->nRadius = 0.7;
    ElementMode(c);
    const TFrame f = Paint("points_cylinder");
    ExpectRing(f, Red, 1.5, 0.5, 0.7, "cylinder circle");
    w->btnFull_SingleClick(nullptr);
  }
  model::TZQCurve* curve = LineCurve();
  model::TContFrc* c = Contact(model::ckCylinderCircle);
  auto* d = dynamic_cast<model::TContCylinderCircle*>(c->CFrcData());
  d->AxisCurve = curve;
  d->nCylinderRadius = 0.3;
  ElementMode(c);
  const TFrame element = Paint("cylinder_tube");
  w->btnFull_SingleClick(nullptr);
  const TFrame object = Paint("cylinder_tube_object");
  for (const TFrame* f : {&element, &object})
    for (double y : {-0.6, 0.0, 0.6}) {
      EXPECT_TRUE(Near(*f, Red, 1.5 + y, -1 + 0.3)) << y;
      EXPECT_TRUE(Near(*f, Red, 1.5 + y, -1 - 0.3)) << y;
      EXPECT_FALSE(Near(*f, Red, 1.5 + y, -1 + 0.6)) << y;
    }
  // A thicker tube is rebuilt for the new radius.
  d->nCylinderRadius = 0.5;
  const TFrame thicker = Paint();
  EXPECT_TRUE(Near(thicker, Red, 1.5, -1 + 0.5));
  d->Visible = false;
  const TFrame hidden = Paint();
  EXPECT_FALSE(Near(hidden, Red, 1.5, -1 + 0.5));
}

// Contacts against surfaces of body 2: the surface z = y of an expression,
// seen edge on as the line z = y through body 2's origin; and the picture
// of a polygonal surface (the box of the model) on body 2.
TEST_F(InpViewForces, SurfaceContactsShowTheirSurfaces) {
  B2->Position = TVector3(0, 1.5, 0.5);
  {
    model::TContFrc* c = Contact(model::ckZPoints);
    auto* d = dynamic_cast<model::TContZPoints*>(c->CFrcData());
    d->SetFunctionDescription(model::fdExpression);
    d->SetContactFunction("p2");
    ElementMode(c);
    const TFrame f = Paint("z_points");
    EXPECT_EQ(w->FailedFrames, 0);
    EXPECT_TRUE(Near(f, Drawn, 1.5 + 0.7, 0.5 + 0.7));
    EXPECT_TRUE(Near(f, Drawn, 1.5 - 0.4, 0.5 - 0.4));
    EXPECT_FALSE(Near(f, Drawn, 1.5 + 0.7, 0.5 - 0.7));
    w->btnFull_SingleClick(nullptr);
  }
  model::TContFrc* c = Contact(model::ckZSphere);
  auto* d = dynamic_cast<model::TContZSphere*>(c->CFrcData());
  d->nRadius = 0.2;
  d->nCenterPoint = TVector3(0, 0, -1);
  d->Surface.FFunctionDescription = model::fdPolyGO;
  d->Surface.fPolyGOIndex = 0;
  ElementMode(c);
  const TFrame f = Paint("z_polygo");
  const double ppu = Ppu();
  int X, Y;
  Pixel(f, 1.5, 0.5, X, Y);
  double cx, cy;
  EXPECT_NEAR(Centroid(f, Reddish, X, Y, int(ppu / 2), cx, cy), ppu * ppu, 4 * ppu);
  EXPECT_NEAR(cx, X, 1.5);
  EXPECT_NEAR(cy, Y, 1.5);
}

// A combined friction: its axis arrow from point 1, the friction axis only
// when flat (from the foot of point 2 on the element axis: (y, z) =
// (-1.5, -0.5)), and marks at both attachment points.
TEST_F(InpViewForces, ACombinedFrictionShowsItsAxesAndPoints) {
  model::TSpecialFrc* s = Special(model::sfrcComboFriction);
  auto* combo = dynamic_cast<model::TComboFriction*>(s->SFrcData());
  combo->Normal[1] = TVector3(0, 0, 1);
  combo->Normal[2] = TVector3(0, 1, 0);
  s->SetPoints(1, TVector3(0, 0, 0.5));
  s->SetPoints(2, TVector3(0, 0, -0.5));
  ElementMode(s);
  const TFrame f = Paint("combo");
  EXPECT_TRUE(Near(f, Yellow, -1.5, 0.5));
  EXPECT_TRUE(Near(f, Yellow, 1.5, -0.5));
  EXPECT_TRUE(Near(f, Drawn, -1.5, 1.0)) << "the axis arrow";
  EXPECT_FALSE(Near(f, Drawn, -1.5 + 0.5, -0.5)) << "no friction axis";
  combo->Flat = true;
  const TFrame flat = Paint("combo_flat");
  EXPECT_TRUE(Near(flat, Drawn, -1.5 + 0.5, -0.5)) << "the friction axis";
}

// A linear force of kind 0 shows its end point with the frame of point 1
// (axis 2, green, along y) while linear-force icons are shown.
TEST_F(InpViewForces, ALinearForceShowsItsEndPointWithItsIcons) {
  auto* l = new model::TLFrc(&Model);
  l->SetName("L");
  l->SetElementType(0);
  l->SetBody1(B1);
  l->SetBody2(B2);
  l->SetPoints(1, TVector3(0, 0, 0.5));
  Model.LFrcList.Add(l);
  const double cs = w->CharactSize();
  const TFrame plain = Paint();
  EXPECT_FALSE(Near(plain, Green, -1.5 + 0.1 * cs, 0.5));
  w->SetShowLFrcIcons(true);
  const TFrame icons = Paint("linear_end");
  EXPECT_TRUE(Near(icons, Green, -1.5 + 0.1 * cs, 0.5));
}

// A cam whose profile is an ellipse of body 1's picture (radius 0.6, its
// plane turned to face the viewer, 0.25 above the body's origin): the
// profile is that circle, also while the body itself is hidden.
TEST_F(InpViewForces, ACamOnItsBodysPictureShowsThePicturesProfile) {
  auto* go = new graphics::TGraphicObject(&Model);
  go->SetName("Disc");
  auto* e = new graphics::TGraphicElement(&Model);
  e->SetGrElementType(graphics::TGrElementKind::ELLIPSE);
  auto& rec = std::get<graphics::IEllRec>(e->inpelem);
  rec.a = rec.b = "0.6";
  e->ElementPosition->SetMode(model::spDirect);
  e->ElementPosition->SetOrientation(numerics::AxisAngleMatrix(TVector3(0, 1, 0), M_PI / 2));  // z onto x
  e->ElementPosition->SetPosition(TVector3(0, 0, 0.25));
  e->GetDataGraphElem(true);
  go->GEList.Add(e);
  Model.GOList.Add(go);
  B1->SetGOIndex(Model.GOList.Count() - 1);
  B1->BodyVisible = false;
  model::TSpecialFrc* s = Special(model::sfrcCam);
  auto* cam = dynamic_cast<model::TCamForce*>(s->SFrcData());
  cam->CamProfileFromBodyGo = true;
  cam->SetProfileIndex(0);
  ASSERT_EQ(cam->ProfileIndex(), 0);
  ElementMode(s);
  const TFrame f = Paint("cam_picture");
  EXPECT_EQ(w->FailedFrames, 0);
  ExpectRing(f, Red, -1.5, 0.25, 0.6, "profile");
}
