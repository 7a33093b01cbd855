/*
 * Builds a small scene of overlapping polygons and circles, lets the collision handler find the
 * pairs, and checks the contact elements made for them. Refresh drives everything: it detects
 * pairs and, through B.Elements, creates, reuses or drops elements, so a moved grain shows in the
 * lists after the next Refresh. Elements reach their rigid bodies through the SimBody callback.
 * The last test is separate and checks a new granule's defaults and the colour split.
 */
#include <gtest/gtest.h>

#include <memory>

#include "modules/ballast/Collision.h"
#include "modules/ballast/ContactElements.h"
#include "modules/ballast/SimRigidGranule.h"
#include "sim/core/tree/SimBody.h"

using namespace zq;
using namespace zq::modules::ballast;
using numerics::TVector3;

namespace {

TVector3 P(const TPlaneAxes& a, double x, double y) {
  TVector3 v(0.0);
  v[a.x] = x;
  v[a.y] = y;
  return v;
}

// Outlines here run counter-clockwise, the order for which the expected edge normals point
// outwards.
std::unique_ptr<TPolygon> Poly(const TPlaneAxes& a, const std::vector<std::pair<double, double>>& pts) {
  auto g = std::make_unique<TPolygon>(0, a);
  std::vector<TVector3> v;
  for (auto [x, y] : pts) v.push_back(P(a, x, y));
  g->InitDataStructure(v);
  return g;
}

std::unique_ptr<TCircle> Circle(const TPlaneAxes& a, double r, double x, double y) {
  auto c = std::make_unique<TCircle>(0, a);
  c->InitDataStructure(r, 0);
  c->Position = P(a, x, y);
  return c;
}

// Particles: 1 a unit square, 2 a triangle dipping 0.05 into its top edge,
// 3 a circle dipping 0.05 into its bottom edge, 4 a circle touching 3.
struct TScene {
  TBallastParameters B;
  std::vector<std::unique_ptr<sim::TSimRigidBody>> Bodies;
  // Built from B, so B must be declared before it. Members are destroyed in reverse order, so H
  // goes before the elements and bodies it works with.
  TBallastContactElements Elements{B};
  std::unique_ptr<TCollisionHandler> H;
  explicit TScene(bool Sphere = false) {
    B.BallastBodyCount = 4;
    B.Sphere = Sphere;
    B.Frequency = 10;
    B.DFraction = 0.1;
    B.AdhesionForceBB = 3;
    B.BodyMass = [](int32_t i) { return double(i); };
    // Eight entries let body numbers 1 to 7 index the vector directly. Grains counts from 0
    // instead, so Grains(1) is the triangle, Bodies[2].
    for (int i = 0; i <= 7; ++i) {
      Bodies.push_back(std::make_unique<sim::TSimRigidBody>());
      Bodies.back()->bodyIndex = i;
      Bodies.back()->isubsParent = 2;
    }
    // Captures this, and B.Elements points at a member, so a scene must stay where it was
    // constructed.
    Elements.SimBody = [this](int32_t i) { return Bodies[size_t(i)].get(); };
    B.Elements = &Elements;
    H = std::make_unique<TCollisionHandler>(B, 7);
    const TPlaneAxes a = B.Axes;
    // The order of adding sets the body numbers: the four particles first, matching
    // BallastBodyCount, then three bodies far away at 50 that touch nothing and fill the count of
    // 7.
    H->AddBody(Poly(a, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
    H->AddBody(Poly(a, {{0.5, 0.95}, {0.9, 1.5}, {0.1, 1.5}}));
    H->AddBody(Circle(a, 0.2, 0.5, -0.15));
    H->AddBody(Circle(a, 0.1, 0.5, -0.44));
    for (int w = 0; w < 3; ++w) H->AddBody(Poly(a, {{50, 50}, {51, 50}, {51, 51}}));
  }
};

}  // namespace

TEST(BallastContactElements, EachPairKindGetsItsElementInTheBodiesFrames) {
  TScene s;
  s.H->Refresh();
  const TPlaneAxes a = s.B.Axes;
  ASSERT_EQ(s.Elements.PointsPlaneList().size(), 1u);
  ASSERT_EQ(s.Elements.SpherePlaneList().size(), 2u);

  const sim::TNumericContPlanePoint& pp = *s.Elements.PointsPlaneList()[0];
  EXPECT_EQ(pp.SimBody1, s.Bodies[2].get());  // the vertex's body
  EXPECT_EQ(pp.SimBody2, s.Bodies[1].get());  // the edge's body
  EXPECT_EQ(pp.ibody1, 2);
  EXPECT_EQ(pp.isubs2, 2);
  // The top edge from (1, 1) to (0, 1): outward normal up.
  EXPECT_EQ(pp.PlaneOrigin[a.x], 1);
  EXPECT_EQ(pp.PlaneOrigin[a.y], 1);
  EXPECT_DOUBLE_EQ(pp.PlaneNormal[a.x], 0);
  EXPECT_DOUBLE_EQ(pp.PlaneNormal[a.y], 1);
  EXPECT_DOUBLE_EQ(pp.GetContactPoint(0)->ContactPoint[a.x], 0.5);
  EXPECT_DOUBLE_EQ(pp.GetContactPoint(0)->ContactPoint[a.y], 0.95);
  // Particle-particle, automatic: m = 1*2/3, k = m F^2 39.476089.
  EXPECT_NEAR(pp.ContactStiffness(), 2.0 / 3 * 100 * 39.476089, 1e-9);
  // Damping is DFraction * 2 * m * F * 12.566, with m = 2/3 and F = 10: about 16.76.
  EXPECT_NEAR(pp.ContactDiss(), 0.1 * 2 * 2.0 / 3 * 10 * 12.566, 1e-12);
  EXPECT_EQ(pp.lKFriction(), s.B.cSlFricBB);
  EXPECT_EQ(pp.lKFriction0(), s.B.cStFricBB);

  const sim::TSimSpherePlaneContact* ec = nullptr;
  const sim::TSimSphereSphereContact* cc = nullptr;
  // This list mixes edge-circle and circle-circle contacts, so the casts sort them by type and the
  // test doesn't depend on their order.
  for (const auto& e : s.Elements.SpherePlaneList()) {
    if (!ec) ec = dynamic_cast<const sim::TSimSpherePlaneContact*>(e.get());
    if (!cc) cc = dynamic_cast<const sim::TSimSphereSphereContact*>(e.get());
  }
  ASSERT_TRUE(ec && cc);
  EXPECT_EQ(ec->SimBody1, s.Bodies[3].get());  // the circle's body
  EXPECT_EQ(ec->SimBody2, s.Bodies[1].get());  // the edge's body
  EXPECT_EQ(ec->radius, 0.2);
  EXPECT_EQ(ec->pPoint[a.x], 0);  // the bottom edge from (0, 0) to (1, 0)
  EXPECT_DOUBLE_EQ(ec->pNormal[a.y], -1);
  EXPECT_EQ(ec->AdhesionForce, 0);
  EXPECT_EQ(cc->radius1, 0.2);
  EXPECT_EQ(cc->radius2, 0.1);
  EXPECT_EQ(cc->AdhesionForce, 3);  // two circle particles
  // Bodies 3 and 4 have masses 3 and 4, so m = 3 * 4 / 7 = 12/7.
  EXPECT_NEAR(cc->ncStiffness, 12.0 / 7 * 100 * 39.476089, 1e-9);
}

TEST(BallastContactElements, PlanePointElementsAreReusedFromTheIdlePool) {
  TScene s;
  s.H->Refresh();
  ASSERT_EQ(s.Elements.PointsPlaneList().size(), 1u);
  // Kept only to compare addresses later; it is not dereferenced.
  const void* first = s.Elements.PointsPlaneList()[0].get();
  // The triangle lifts off: its pair goes, its element waits.
  s.H->Grains(1).Position = P(s.B.Axes, 0, 0.2);
  // The lowest vertex is now at 0.95 + 0.2 = 1.15, clear of the top edge at 1.
  s.H->Refresh();
  EXPECT_TRUE(s.Elements.PointsPlaneList().empty());
  EXPECT_EQ(s.Elements.IdleCount(), 1);
  // It comes back: the new pair takes the idle element.
  s.H->Grains(1).Position = P(s.B.Axes, 0, 0.01);
  s.H->Refresh();
  ASSERT_EQ(s.Elements.PointsPlaneList().size(), 1u);
  EXPECT_EQ(s.Elements.PointsPlaneList()[0].get(), first);
  EXPECT_EQ(s.Elements.IdleCount(), 0);
  // The contact point is in the triangle's own frame, so it stays 0.95 although the vertex now
  // lies at 0.96 in the scene.
  EXPECT_NEAR(s.Elements.PointsPlaneList()[0]->GetContactPoint(0)->ContactPoint[s.B.Axes.y], 0.95, 1e-15);
  // The circle pairs go with their elements.
  s.H->Grains(2).Position = P(s.B.Axes, 20, 20);
  // The centres end up about 14 apart against radii summing to 0.3, so the circles leave each
  // other as well as the square.
  s.H->Grains(3).Position = P(s.B.Axes, 30, 30);
  s.H->Refresh();
  EXPECT_TRUE(s.Elements.SpherePlaneList().empty());
}

TEST(BallastContactElements, SphereModeMakesNoPlanePointElements) {
  TScene s(true);
  s.H->Refresh();
  EXPECT_TRUE(s.Elements.PointsPlaneList().empty());
  // Both circle contacts remain; just the vertex-edge pair gets no element in this mode.
  EXPECT_EQ(s.Elements.SpherePlaneList().size(), 2u);
}

TEST(SimRigidGranule, StartsWhiteUnselectedWithoutFigures) {
  sim::TSimRigidBody* body = new TSimRigidGranule();
  auto* g = dynamic_cast<TSimRigidGranule*>(body);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->pColor, (std::array<float, 4>{1, 1, 1, 1}));
  EXPECT_FALSE(g->Selected);
  EXPECT_EQ(g->ForceFactor, 0);
  EXPECT_EQ(g->ContForceVert, 0);
  EXPECT_EQ(g->xb, nullptr);
  // The lowest byte comes first: 0x00, 0x80, 0xFF give 0, 128/255, 1. The fourth value is 1
  // although the top byte is 0. The extra parentheses keep the macro from splitting at the commas.
  EXPECT_EQ(ColorFractions(0x00FF8000), (std::array<float, 4>{0, 128 / 255.0f, 1, 1}));
  delete body;
}
