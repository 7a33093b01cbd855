// The sphere and circle contacts against a Z-surface and the persistent
// contact points of the circle, on two rigid bodies of one subsystem. The
// expected loads come from the geometry by hand (closed forms).

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "graphics/GraphicElement.h"
#include "graphics/GraphicObject.h"
#include "model/forces/ContactForce.h"
#include "model/forces/ContactZSurface.h"
#include "sim/contact/basic/BasicContactClasses.h"
#include "sim/contact/basic/SimZContacts.h"
#include "sim/contact/pointsets/ZCircleContactPoints.h"
#include "sim/core/model/RunPasses.h"
#include "sim/core/subsystem/SimSubsystemFactory.h"
#include "sim/parallel/PForce.h"
#include "sim/parallel/PZQObject.h"
#include "sim/tests/ContactFixtures.h"
#include "sim/tests/PElementFixtures.h"
#include "sim/tests/TestNumbers.h"

namespace zq::sim::testing {
namespace {

struct ZSurfaceContactsTest : TContactBodiesFixture {
  std::unique_ptr<model::TContFrc> cf;

  // A Z-surface contact of the kind between b1 and Body2 over the
  // expression surface z(p1, p2).
  model::TContZSphere& Make(int Kind, const std::string& Surface, model::TBody* Body2, double Radius, double k,
                            double c, double f = 0, double f0 = 0, double vStar = 0.01) {
    cf = std::make_unique<model::TContFrc>(&input);
    cf->SetBody1(b1);
    cf->SetBody2(Body2);
    cf->SetElementType(Kind);
    auto& d = dynamic_cast<model::TContZSphere&>(*cf->ContactData());
    d.cStiff = Num(k);
    d.cDiss = Num(c);
    d.f = Num(f);
    d.F0 = Num(f0);
    d.vStar = Num(vStar);
    d.V_Stribeck = "";
    d.DissFactor = "";
    d.SetFunctionDescription(model::fdExpression);
    d.SetContactFunction(Surface);
    d.SetRadius(Num(Radius));
    for (int i = 1; i <= 3; ++i) d.SetCenterPoint(i, "0");
    return d;
  }
  const TLoad& LoadOn(int i) { return loads[sb[i]]; }
};

// ---------------------------------------------------------------- sphere

TEST_F(ZSurfaceContactsTest, SphereOnThePlaneFindsItsFootPointInOnePassAndFlipsADownwardNormal) {
  const double r = 0.1, k = 1e5;
  Make(model::ckZSphere, "0", &base0, r, k, 0);
  TSimZSphereContact s(cf.get());
  s.RefreshExpressions(false);
  struct Row {
    double z;    // centre height
    double pen;  // expected penetration
  } rows[] = {{0.099, 0.001}, {0.05, 0.05}, {-0.02, 0.12}, {0.2, 0}};
  for (const Row& row : rows) {
    Place(1, Vec3(0.3, -0.2, row.z), Rot(0.4, Vec3(1, 2, 3)));
    loads.clear();
    s.Compute();
    EXPECT_EQ(s.FootPointPasses, 1) << row.z;
    EXPECT_TRUE(s.success);
    EXPECT_NEAR(s.xold, 0.3, 1e-15);
    EXPECT_NEAR(s.yold, -0.2, 1e-15);
    // Below the surface the direction from the foot point points down: it
    // is turned up again.
    if (row.pen > 0) {
      EXPECT_NEAR((E(s.n0) - Vec3(0, 0, 1)).norm(), 0, 1e-15) << row.z;
      EXPECT_NEAR(LoadOn(1).F.z(), k * row.pen, 1e-6) << row.z;
      EXPECT_NEAR(s.Delta, row.pen, 1e-15);
    } else {
      EXPECT_EQ(LoadOn(1).F.norm(), 0.0);
      EXPECT_FALSE(s.ForceComputed);
    }
  }
}

TEST_F(ZSurfaceContactsTest, SphereOnASlopeIsPushedAlongTheSurfaceNormalOfTheFootPoint) {
  // The plane z = 0.5 x + 0.2 y; the centre 0.095 from it along its normal.
  const double r = 0.1, k = 2e5, a = 0.5, b = 0.2;
  Make(model::ckZSphere, "0.5*p1+0.2*p2", &base0, r, k, 0);
  TSimZSphereContact s(cf.get());
  s.RefreshExpressions(false);
  const Vec3 n = Vec3(-a, -b, 1).normalized();
  const Vec3 foot(0.4, 0.1, a * 0.4 + b * 0.1);
  Place(1, foot + 0.095 * n, Mat3::Identity());
  loads.clear();
  s.Compute();
  EXPECT_LE(s.FootPointPasses, 21);
  EXPECT_NEAR(s.xold, foot.x(), 1e-7);
  EXPECT_NEAR(s.yold, foot.y(), 1e-7);
  EXPECT_NEAR((LoadOn(1).F - k * 0.005 * n).norm(), 0, 1e-3);
}

TEST_F(ZSurfaceContactsTest, SurfaceSourcesAndTheirSlopes) {
  // Each contact element goes before the next Make replaces its input
  // element.
  double z, zx, zy;
  {
    // The expression's slopes by central differences (step 1e-6).
    Make(model::ckZSphere, "p1*p1+3*p2", &base0, 0.1, 1, 0);
    TSimZSphereContact s(cf.get());
    s.GetZFunction(0.5, 2, z, zx, zy);
    EXPECT_NEAR(z, 6.25, 1e-12);
    EXPECT_NEAR(zx, 1.0, 1e-8);
    EXPECT_NEAR(zy, 3.0, 1e-8);
  }
  {
    // A polyhedral surface whose graphic object is missing: no height, no
    // penetration.
    auto& d = Make(model::ckZSphere, "", &base0, 0.1, 1, 0);
    d.SetFunctionDescription(model::fdPolyGO);
    TSimZSphereContact poly(cf.get());
    poly.GetZFunction(0, 0, z, zx, zy);
    EXPECT_EQ(z, -1e10);
    double pen = 0;
    TVector3 nrm(1.0);
    std::string mat;
    EXPECT_FALSE(poly.GetPenetration(TVector3(0.0), pen, nrm, false, mat, 0));
    std::vector<TVector3> out;
    poly.GetCaterpilarPenetration(TVector3(1, 2, 3), TMatrix3(1.0), {TVector3(0.5, 0, 0)}, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_NEAR(out[0]._[1], 0.5, 1e-15);
  }
  // An external surface without a routine: the plane z = 0.
  auto& e = Make(model::ckZSphere, "", &base0, 0.1, 1, 0);
  e.SetFunctionDescription(model::fdExternal);
  TSimZSphereContact none(cf.get());
  none.GetZFunction(3, 4, z, zx, zy);
  EXPECT_EQ(z, 0.0);
  EXPECT_EQ(zx, 0.0);
  // A routine that answers values that are not numbers: no surface there,
  // and a sphere right at it gets no force and no value that is not a
  // number.
  none.fExternalZContact = [](int32_t, double, double, double* z, double* zx, double* zy) {
    *z = std::nan("");
    *zx = 0;
    *zy = std::nan("");
  };
  none.GetZFunction(3, 4, z, zx, zy);
  EXPECT_EQ(z, -1e10);
  EXPECT_EQ(zy, 0.0);
  none.RefreshExpressions(false);
  none.ncStiffness = 1e5;
  Place(1, Vec3(0, 0, 0.05), Mat3::Identity());
  loads.clear();
  none.Compute();
  EXPECT_EQ(LoadOn(1).F.norm(), 0.0);
  EXPECT_TRUE(std::isfinite(none.n0.abs()));
  EXPECT_EQ(none.Delta, 0.0);
}

// ---------------------------------------------------------------- circle

TEST_F(ZSurfaceContactsTest, WheelOnFlatGroundGivesOneForceAndAtAStepOrInAGrooveTwo) {
  const double r = 0.1, k = 1e6, s2 = std::sqrt(2.0), s5 = std::sqrt(1.25);
  // The forces expected: the vertical gap H of each penetrating minimum
  // times k, along the surface normal there.
  struct Row {
    const char* surface;
    double xc, zc;
    Vec3 force;
    int forces;
  } rows[] = {
      {"0", 0, 0.0995, Vec3(0, 0, k * 0.0005), 1},
      // A step up, its face a 45 degree ramp from x = 0 to 0.05 (z = x
      // clamped to [0, 0.05], written with abs): the wheel sunk 3 mm into
      // the ground presses on the face too, where the circle point at 45
      // degrees lies lowest above it.
      {"((p1+abs(p1))/2+0.05-abs((p1+abs(p1))/2-0.05))/2", -0.0402, 0.097,
       Vec3(0, 0, k * 0.003) + k * -(0.097 + 0.0402 - r * s2) * Vec3(-1, 0, 1) / s2, 2},
      // A groove between the slopes -+0.5: each flank at its own minimum.
      {"0.5*abs(p1)", 0, 0.111, 2 * k * -(0.111 - r * s5) * Vec3(0, 0, 1) / s5, 2},
      {"0", 0, 0.2, Vec3::Zero(), 0},
  };
  for (const Row& row : rows) {
    auto& d = Make(model::ckZCircle, row.surface, &base0, r, k, 0);
    dynamic_cast<model::TContZCircle&>(d).SetCircleNormal(TVector3(0, 1, 0));
    TSimZCircleContact w(cf.get());
    w.RefreshExpressions(false);
    ASSERT_EQ(w.fContactPointType, cptSinglePointContact);
    Place(1, Vec3(row.xc, 0, row.zc), Rot(0.3, Vec3(0, 1, 0)));
    loads.clear();
    w.Compute();
    EXPECT_EQ(w.ForcesApplied, row.forces) << row.surface;
    EXPECT_NEAR((LoadOn(1).F - row.force).norm(), 0, 1e-5 * k * 0.001) << row.surface;
    if (row.forces == 0) EXPECT_EQ(LoadOn(1).F.norm(), 0.0);
  }
}

TEST_F(ZSurfaceContactsTest, CircleWithZeroAxisIsDisabled) {
  auto& d = Make(model::ckZCircle, "0", &base0, 0.1, 1e5, 0);
  dynamic_cast<model::TContZCircle&>(d).SetCircleNormal(TVector3(0.0));
  TSimZCircleContact w(cf.get());
  EXPECT_FALSE(w.Enabled());
  w.RefreshExpressions(false);
  Place(1, Vec3(0, 0, 0), Mat3::Identity());
  loads.clear();
  w.Compute();
  EXPECT_EQ(LoadOn(1).F.norm(), 0.0);
}

TEST_F(ZSurfaceContactsTest, TheFactoryCreatesTheZContactsWithTheirSurfaceNumbers) {
  TSimElementClasses classes;
  RegisterBasicContactClasses(classes);
  ASSERT_TRUE(classes.Contact[model::ckZSphere]);
  ASSERT_TRUE(classes.Contact[model::ckZCircle]);
  Make(model::ckZSphere, "0", &base0, 0.1, 1, 0);
  std::unique_ptr<TSimBasicElement> s(classes.Contact[model::ckZSphere](*cf, 3));
  ASSERT_TRUE(dynamic_cast<TSimZSphereContact*>(s.get()));
  EXPECT_EQ(dynamic_cast<TSimZSphereContact*>(s.get())->cindex, 3);
  EXPECT_EQ(classes.ContactData.FunctionDescription(*cf->ContactData()), model::fdExpression);
  s.reset();
  auto& d = Make(model::ckZCircle, "", &base0, 0.1, 1, 0);
  d.SetFunctionDescription(model::fdExternal);
  d.SetContactFunction("Ground");
  EXPECT_EQ(classes.ContactData.ContactFunction(*cf->ContactData()), "Ground");
  std::unique_ptr<TSimBasicElement> c(classes.Contact[model::ckZCircle](*cf, 5));
  ASSERT_TRUE(dynamic_cast<TSimZCircleContact*>(c.get()));
  EXPECT_EQ(dynamic_cast<TSimZCircleContact*>(c.get())->cindex, 5);
}

// ---------------------------------------------------------------- polyhedral

struct PolyhedralZCircleTest : ZSurfaceContactsTest {
  std::unique_ptr<TSimZCircleContact> w;

  // The ground z = 0 of two triangles over [-2, 2] x [-2, 2] as graphic
  // object 0 of the model, and a wheel about body 1's y axis on it.
  void SetUp() override {
    ZSurfaceContactsTest::SetUp();
    graphics::InstallModelGraphicObjects();
    auto* go = new graphics::TGraphicObject(&input);
    input.GOList.Add(go);
    auto* ge = new graphics::TGraphicElement(go);
    ge->SetGrElementType(graphics::TGrElementKind::POLYGON);
    auto& poly = std::get<graphics::IPolyRec>(ge->inpelem);
    for (const char* p : {"-2,-2,0", "2,-2,0", "2,2,0", "-2,2,0"}) {
      graphics::TPolyPoint q;
      std::string t = p;
      for (int k = 0; k < 3; ++k) {
        const size_t c = t.find(',');
        q.X[size_t(k)] = t.substr(0, c);
        t = c == std::string::npos ? "" : t.substr(c + 1);
      }
      poly.PointList.push_back(q);
    }
    poly.FaceList.push_back({0, {1, 2, 3}});
    poly.FaceList.push_back({0, {1, 3, 4}});
    go->GEList.Add(ge);
    go->Refresh();
    auto& d = Make(model::ckZCircle, "", &base0, 0.1, 1e5, 0, 0.5, 0.5);
    d.SetFunctionDescription(model::fdPolyGO);
    d.SetPolyGOIndex(0);
    dynamic_cast<model::TContZCircle&>(d).SetCircleNormal(TVector3(0, 1, 0));
    w = std::make_unique<TSimZCircleContact>(cf.get());
    w->RefreshExpressions(false);
  }
  void TearDown() override {
    w.reset();
    cf.reset();
    ZSurfaceContactsTest::TearDown();
  }
};

TEST_F(PolyhedralZCircleTest, PointsPersistWhileTheyMoveLessThanTwoDegreesAndAreReusedAfterwards) {
  ASSERT_EQ(w->fContactPointType, cptMultipointContact);
  ASSERT_TRUE(w->fContactPointList);
  ASSERT_TRUE(w->OnSimulationStarts);
  w->OnSimulationStarts();
  ASSERT_NE(w->PolyhedralObject(), nullptr);
  ASSERT_NE(w->PolyhedralObject()->ContNonRegularZSurfaceData(), nullptr);
  TContactPointList& list = *w->fContactPointList;
  // Sunk 1 mm: one point under the centre with the spring force.
  Place(1, Vec3(0, 0, 0.099), Mat3::Identity());
  loads.clear();
  w->Compute();
  ASSERT_EQ(list.Count(), 1);
  TContactPoint* first = list.Get(0);
  EXPECT_TRUE(first->Enabled());
  EXPECT_NEAR(LoadOn(1).F.z(), 1e5 * 0.001, 1e-3);
  EXPECT_NEAR(E(first->R0).z(), -0.001, 1e-6);
  EXPECT_NEAR(w->Delta, -0.001, 1e-6);
  // Turned by 1.5 degrees and moved: the same point object.
  const double deg = std::numbers::pi / 180;
  Place(1, Vec3(0.3, 0.1, 0.0985), Rot(1.5 * deg, Vec3(0, 1, 0)));
  loads.clear();
  w->Compute();
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Get(0), first);
  EXPECT_TRUE(first->Enabled());
  EXPECT_NEAR(LoadOn(1).F.z(), 1e5 * 0.0015, 1e-3);
  // Lifted: the point is disabled (its friction state dropped) ...
  first->FrictionData.fGrip = true;
  Place(1, Vec3(0.3, 0.1, 0.2), Mat3::Identity());
  loads.clear();
  w->Compute();
  EXPECT_FALSE(first->Enabled());
  EXPECT_FALSE(first->FrictionData.fGrip);
  EXPECT_EQ(LoadOn(1).F.norm(), 0.0);
  // ... and taken again for the next contact, turned far from where it was.
  Place(1, Vec3(-0.4, 0, 0.099), Rot(40 * deg, Vec3(0, 1, 0)));
  loads.clear();
  w->Compute();
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Get(0), first);
  EXPECT_TRUE(first->Enabled());
  // The point's vectors for the animation: normal and friction, negated for
  // body 2.
  TFixedVectorList vectors;
  w->AddForcesAsVectorsForAnimation(vectors, 2, 0);
  ASSERT_EQ(vectors.Count(), 2);
  EXPECT_NEAR(vectors.Get(0)->Vector._[3], -1e5 * 0.001, 1e-3);
  EXPECT_EQ(vectors.Get(0)->VectorType, vtForce);
  // Caterpillar links on the ground come back lifted onto it.
  std::vector<TVector3> out;
  w->GetCaterpilarPenetration(TVector3(0, 0, -0.01), TMatrix3(1.0), {TVector3(0.1, 0, 0), TVector3(0, 0, 0.05)}, out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_NEAR(out[0]._[3], 0.01, 1e-9);
  EXPECT_NEAR(out[1]._[3], 0.05, 1e-12);
}

// Under the element-wise solver the circle's points put no loads on the
// bodies: its contact element takes, for the wheel, the sum of the enabled
// points' forces and their moments about the global origin (the point's
// force at its place, here under the wheel's centre), and nothing for the
// ground. Lifted clear, with no point enabled, the loads are zero.
TEST_F(PolyhedralZCircleTest, TheElementWiseContactTakesThePointsLoadsAboutTheGlobalOrigin) {
  ASSERT_TRUE(w->OnSimulationStarts);
  w->OnSimulationStarts();
  flags.DoParallelForce = true;
  TPZQObject owner(true);
  TPContFrc e(w.get(), &owner);
  const std::unique_ptr<TPBody> wheel = ptest::MakeBody(0, *sb[1], owner);
  e.PBody1 = wheel.get();
  // Sunk 1 mm at (0.3, 0.1), turned about its axle, at rest.
  Place(1, Vec3(0.3, 0.1, 0.099), Rot(0.7, Vec3(0, 1, 0)));
  loads.clear();
  e.ComputeForces();
  EXPECT_TRUE(loads.empty() || LoadOn(1).F.norm() == 0);
  ASSERT_EQ(w->fContactPointList->GetNumberOfEnabledPoints(), 1);
  const double N = 1e5 * 0.001;
  const Vec3 F(0, 0, N), at(0.3, 0.1, -0.001);
  EXPECT_LT((E(e.Force1) - F).norm(), 1e-6 * N);
  EXPECT_LT((E(e.Moment1) - at.cross(F)).norm(), 1e-6 * N);
  EXPECT_EQ(e.Force2.abs(), 0.0);
  EXPECT_EQ(e.Moment2.abs(), 0.0);
  Place(1, Vec3(0.3, 0.1, 0.3), Mat3::Identity());
  e.ComputeForces();
  EXPECT_EQ(w->fContactPointList->GetNumberOfEnabledPoints(), 0);
  for (const TVector3* v : {&e.Force1, &e.Moment1, &e.Force2, &e.Moment2}) EXPECT_EQ(v->abs(), 0.0);
}

// ---------------------------------------------------------------- contact points

struct ContactPointTest : ZSurfaceContactsTest {
  std::unique_ptr<TSimZCircleContact> w;
  TContactPoint* p = nullptr;
  TContactPointList list;

  // A wheel of radius 0.1 about body 1's y axis, its point at the angle
  // straight down under the centre, pressed 1 mm into the ground z = 0 of
  // Body2.
  void SetUpWheel(model::TBody* Body2, double k, double c, double f, double vStar, model::TNormalDirection nd) {
    w.reset();  // before its input element goes
    auto& d = Make(model::ckZCircle, "0", Body2, 0.1, k, c, f, f, vStar);
    dynamic_cast<model::TContZCircle&>(d).SetCircleNormal(TVector3(0, 1, 0));
    d.SetNormalDirection(nd);
    w = std::make_unique<TSimZCircleContact>(cf.get());
    w->RefreshExpressions(false);
    p = new TContactPoint(w.get());
    list.Add(p);
  }
  // The point's geometry as the owner fills it, for bodies placed already.
  void FillPoint(const Vec3& Global, double Pen, const Vec3& Normal, const Vec3& Tangent) {
    w->A10 = sb[1]->Ai0;
    w->A20 = w->ibody2 > 0 ? sb[2]->Ai0 : TMatrix3(1.0);
    p->R0 = V(Global);
    p->Ro1 = V(E(sb[1]->Ai0) * (Global - E(sb[1]->Ri0)));
    p->Ro2 = w->ibody2 > 0 ? V(E(sb[2]->Ai0) * (Global - E(sb[2]->Ri0))) : V(Global);
    p->Z = Pen;
    p->fNormal = V(Normal);
    p->Tangents[1] = V(Tangent);
  }
};

TEST_F(ContactPointTest, ListKeepsEnabledAndEngagedPoints) {
  SetUpWheel(&base0, 1e5, 0, 0, 0.01, model::ndSurface);
  auto* q = new TContactPoint(w.get());
  list.Add(q);
  EXPECT_TRUE(p->Enabled());
  EXPECT_TRUE(p->Engaged());
  EXPECT_EQ(p->ContactMaterial1(), "сталь");
  EXPECT_EQ(list.GetNumberOfEnabledPoints(), 2);
  list.SetEngagedToAll(false);
  q->SetEngaged(true);
  p->FrictionData.fGrip = true;
  p->FrictionData.CurtR = TVector3(1.0);
  list.SetAllNotEngagedToNotEnabled();
  EXPECT_FALSE(p->Enabled());
  EXPECT_TRUE(q->Enabled());
  // Disabling resets the friction state.
  EXPECT_FALSE(p->FrictionData.fGrip);
  EXPECT_EQ(p->FrictionData.CurtR.abs(), 0.0);
  EXPECT_EQ(list.GetNumberOfEnabledPoints(), 1);
  list.SetEnabledToAll(true);
  EXPECT_EQ(list.GetNumberOfEnabledPoints(), 2);
  EXPECT_EQ(list.GetItem(5), nullptr);
}

TEST_F(ContactPointTest, NormalForceFrictionAndTheCircleCentreNormal) {
  const double k = 1e5, c = 100, mu = 0.4, vStar = 0.01;
  SetUpWheel(&base0, k, c, mu, vStar, model::ndSurface);
  Place(1, Vec3(0, 0, 0.099), Mat3::Identity());
  struct Row {
    double vx, vz;  // body 1's velocity
    double fx;      // expected friction along x / (mu N)
  } rows[] = {{0.02, 0, -1}, {0.005, 0, -0.5}, {0, 0, 0}, {0.005, -0.01, -0.5}};
  for (const Row& row : rows) {
    SetTwist(1, Vec3(row.vx, 0, row.vz), Vec3::Zero());
    FillPoint(Vec3(0, 0, -0.001), -0.001, Vec3(0, 0, 1), Vec3(1, 0, 0));
    loads.clear();
    p->CalculateAndAddForces();
    const double N = k * 0.001 - c * row.vz;
    EXPECT_NEAR(LoadOn(1).F.z(), N, 1e-9) << row.vx;
    EXPECT_NEAR(LoadOn(1).F.x(), row.fx * mu * N, 1e-9) << row.vx;
    EXPECT_NEAR(E(p->fNormalForce).z(), N, 1e-9);
  }
  // Pulled away faster than the spring pushes: nothing at all, no friction.
  SetTwist(1, Vec3(1, 0, 2), Vec3::Zero());
  loads.clear();
  p->CalculateAndAddForces();
  EXPECT_TRUE(loads.empty() || LoadOn(1).F.norm() == 0);
  EXPECT_EQ(p->fContactForce.abs(), 0.0);
  // With ConstantFriction the friction load is ConstantNormal, the normal
  // force stays.
  w->ConstantFriction = true;
  w->ConstantNormal = 7;
  SetTwist(1, Vec3(1, 0, 0), Vec3::Zero());
  loads.clear();
  p->CalculateAndAddForces();
  EXPECT_NEAR(LoadOn(1).F.z(), k * 0.001, 1e-9);
  EXPECT_NEAR(LoadOn(1).F.x(), -mu * 7, 1e-9);
  w->ConstantFriction = false;
  // With the circle-centre normal a point right under the centre pushes
  // along its direction to the centre; one more than 75 degrees off the
  // vertical takes the surface normal.
  SetUpWheel(&base0, k, 0, 0, vStar, model::ndCircle);
  SetTwist(1, Vec3::Zero(), Vec3::Zero());
  const double a = 0.2;
  Place(1, Vec3(0, 0, 0.099), Mat3::Identity());
  FillPoint(Vec3(0.1 * std::sin(a), 0, 0.099 - 0.1 * std::cos(a)), -0.001, Vec3(0, 0, 1), Vec3(1, 0, 0));
  loads.clear();
  p->CalculateAndAddForces();
  EXPECT_NEAR((LoadOn(1).F - k * 0.001 * Vec3(-std::sin(a), 0, std::cos(a))).norm(), 0, 1e-9);
  const double b = 80 * std::numbers::pi / 180;
  FillPoint(Vec3(0.1 * std::sin(b), 0, 0.099 - 0.1 * std::cos(b)), -0.001, Vec3(0, 0, 1), Vec3(1, 0, 0));
  loads.clear();
  p->CalculateAndAddForces();
  EXPECT_NEAR((LoadOn(1).F - k * 0.001 * Vec3(0, 0, 1)).norm(), 0, 1e-9);
}

TEST_F(ContactPointTest, FourReversalsInARowSwitchToSafeModeAndSlowSlidingLeavesIt) {
  const double k = 1e5, mu = 0.4, vStar = 0.01;
  SetUpWheel(&base0, k, 0, mu, vStar, model::ndSurface);
  Place(1, Vec3(0, 0, 0.099), Mat3::Identity());
  const double N = k * 0.001;
  auto eval = [&](double vx) {
    SetTwist(1, Vec3(vx, 0, 0), Vec3::Zero());
    FillPoint(Vec3(0, 0, -0.001), -0.001, Vec3(0, 0, 1), Vec3(1, 0, 0));
    loads.clear();
    p->CalculateAndAddForces();
    return LoadOn(1).F.x();
  };
  // The accepted step slid at +0.1; every evaluation finds -0.1.
  p->PreviousV = TVector3(0.1, 0, 0);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_NEAR(eval(-0.1), mu * N, 1e-9) << i;
    EXPECT_FALSE(p->SafeMode);
    EXPECT_EQ(p->DivergeIndex, i);
  }
  // The fourth: safe mode, friction in its linear range (-0.1 = 10 vStar).
  EXPECT_NEAR(eval(-0.1), mu * N * 10, 1e-9);
  EXPECT_TRUE(p->SafeMode);
  // An evaluation without reversal lowers the count.
  p->PreviousV = TVector3(-0.1, 0, 0);
  eval(-0.1);
  EXPECT_EQ(p->DivergeIndex, 3);
  EXPECT_TRUE(p->SafeMode);
  // Below vStar / 5 the safe mode ends.
  EXPECT_NEAR(eval(-0.001), mu * N * 0.1, 1e-9);
  EXPECT_FALSE(p->SafeMode);
  EXPECT_EQ(p->DivergeIndex, 0);
}

// The point puts the opposite force and moment on a moving ground body at
// the same place: the pair's total force and its moment about the global
// origin vanish, with friction and rolling and spin resistance.
TEST_F(ContactPointTest, GroundBodyTakesTheOppositeForceAndMoment) {
  const double k = 1e5, c = 300, mu = 0.5;
  SetUpWheel(b2, k, c, mu, 0.01, model::ndSurface);
  w->nkroll = 0.01;
  w->nkspin = 0.02;
  ASSERT_GT(w->ibody2, 0);
  Place(1, Vec3(0.2, -0.1, 0.35), Rot(0.4, Vec3(1, -1, 2)));
  Place(2, Vec3(-0.3, 0.5, 0.1), Rot(-0.3, Vec3(2, 1, 0.5)));
  SetTwist(1, Vec3(0.3, -0.2, 0.1), Vec3(0.5, 2, -1));
  SetTwist(2, Vec3(-0.1, 0.4, 0.2), Vec3(-0.3, 0.2, 0.7));
  const Vec3 R0(0.25, -0.05, 0.26);
  FillPoint(R0, -0.002, Rot(-0.3, Vec3(2, 1, 0.5)) * Vec3(0, 0, 1), Rot(0.4, Vec3(1, -1, 2)) * Vec3(1, 0, 0));
  loads.clear();
  p->CalculateAndAddForces();
  const Vec6 l1 = LoadAboutOrigin(1), l2 = LoadAboutOrigin(2);
  ASSERT_GT(l1.head<3>().norm(), 100.0);
  ASSERT_GT(E(p->fFrictionForce).norm(), 1.0);
  EXPECT_LT((l1 + l2).norm(), 1e-9 * l1.norm());
  // Body 1's moment about its origin: the force at the point plus the
  // resistance moment.
  const Vec3 m1 = E(sb[1]->Ai0).transpose() * LoadOn(1).M;
  const Vec3 arm = R0 - E(sb[1]->Ri0);
  EXPECT_GT((m1 - arm.cross(LoadOn(1).F)).norm(), 1e-3);
}

}  // namespace
}  // namespace zq::sim::testing
