// The parametric-surface contact on its own, without a run: a parametric
// sphere pressed into a parametric plane, both on the base, against the
// closed forms of the overlap (approximate patch, exact intersection
// circle, Hertz's radius), the motion gate, the degenerate and bad inputs,
// and the parameter set's refusal of a zero fraction.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "graphics/ContactSurface.h"
#include "graphics/GraphicElement.h"
#include "platform/Dialogs.h"
#include "sim/contact/parametric/PCForce.h"
#include "sim/core/MainObject.h"
#include "sim/tests/ModelRunFixtures.h"
#include "sim/tests/ParametricSurfaceFixture.h"
#include "sim/tests/TestNumbers.h"

using namespace zq;
using namespace zq::sim;
using numerics::TVector3;
using sim::testing::MakeParametricSurface;

namespace {

class ParametricContact : public fixtures::ModelRunFixture {
 protected:
  void SetUp() override {
    ModelRunFixture::SetUp();
    OldPatch = ApproxPointPatch;
    OldError = SimulationErrorCode;
  }
  void TearDown() override {
    ApproxPointPatch = OldPatch;
    SimulationErrorCode = OldError;
    Force.reset();
    ModelRunFixture::TearDown();
  }
  // A sphere of radius R whose lowest point lies Depth below the plane
  // z = 0 (negative: above it), over (X, Y); its poles along x. The plane
  // spans |x|, |y| <= Half in cells of 0.05.
  void Build(double R, double Depth, double Half = 0.3, double X = 0, double Y = 0) {
    using zq::sim::testing::Num;
    const std::string r = Num(R), c = Num(R - Depth), x = Num(X), y = Num(Y);
    Sphere = MakeParametricSurface(true, x + "+" + r + "*cos(p2)", y + "+" + r + "*sin(p2)*cos(p1)",
                                   c + "+" + r + "*sin(p2)*sin(p1)", -std::numbers::pi, std::numbers::pi, 25, 0,
                                   std::numbers::pi, 13);
    const int n = int(std::lround(2 * Half / 0.05)) + 1;
    Plane = MakeParametricSurface(false, "p1", "p2", "0", -Half, Half, n, -Half, Half, n);
    Force = std::make_unique<TPCForce>(nullptr);
    Force->SimSf1 = {Sphere.get()};
    Force->SimSf2 = {Plane.get()};
    Force->SimulationStart();
  }
  std::unique_ptr<graphics::TSingleParSf> Sphere, Plane;
  std::unique_ptr<TPCForce> Force;
  bool OldPatch = false;
  int OldError = 0;
};

}  // namespace

TEST_F(ParametricContact, SphereIntoPlaneGivesHertzRadiusBesideTheOverlapAndTheExactIntersectionCircle) {
  const double R = 0.1, delta = 1e-2;
  ApproxPointPatch = true;
  Build(R, delta);
  Force->Compute();
  ASSERT_EQ(Force->ContactCount(), 1);
  TSingleParContactPoint& c = Force->Contact(0);
  EXPECT_NEAR(c.SimpleContactPoint.Penetration, delta, 1e-12);
  // The sphere's lowest point.
  EXPECT_NEAR((c.SimpleContactPoint.cPoint0 - TVector3(0, 0, -delta)).abs(), 0, 1e-7);
  EXPECT_NEAR(c.ParNormal[3], 1, 1e-12);
  // Hertz: a = √(R·δ) and F = (4/3)·E*·√R·δ^1.5, pressing body 2 down
  // (the curvatures come from second differences of the surfaces).
  const double EStar = 2.1e11 / (2 * (1 - 0.25 * 0.25));
  EXPECT_NEAR(c.HerzOutQuantities.a / std::sqrt(R * delta), 1, 1e-4);
  EXPECT_NEAR(-Force->Force[3] / (4.0 / 3.0 * EStar * std::sqrt(R) * std::pow(delta, 1.5)), 1, 1e-4);
  EXPECT_NEAR(c.ApproxCPatchData.Curvaturei[1][1], -1 / R, 1e-3 / R);
  EXPECT_NEAR(c.ApproxCPatchData.Curvaturei[2][2], 0, 1e-6);
  // The approximate patch: the overlap circle of radius √(2·R·δ).
  const double overlap = std::sqrt(2 * R * delta);
  EXPECT_NEAR(c.ApproxCPatchData.a / overlap, 1, 1e-4);
  EXPECT_NEAR(c.ApproxCPatchData.b / overlap, 1, 1e-4);
  std::vector<TVector3> outline;
  int n = 10;
  c.ComputeApproxContactPatch(outline, n);
  ASSERT_EQ(n, 21);
  ASSERT_EQ(outline.size(), 21u);
  EXPECT_EQ(outline.front(), outline.back());
  for (const TVector3& p : outline) {
    // About the contact point, found to 1e-7.
    EXPECT_NEAR(std::hypot(p[1], p[2]) / overlap, 1, 1e-4);
    // Drawn on the plane, δ above the sphere's lowest point.
    EXPECT_NEAR(p[3], 0, 1e-9);
  }
  // The exact outline closes on the intersection circle √(2·R·δ − δ²),
  // 2.6 % inside the overlap circle, each point found to 1e-5.
  const double exact = std::sqrt(2 * R * delta - delta * delta);
  std::vector<TVector3> boundary;
  int m = 0;
  ASSERT_TRUE(c.ComputeContactPatch(boundary, m));
  // Steps of a third of the shorter semi-axis (in parameters): some 19.
  ASSERT_GT(m, 15);
  ASSERT_EQ(boundary.size(), size_t(m));
  double turned = 0;
  for (int i = 0; i < m; ++i) {
    const TVector3& p = boundary[size_t(i)];
    EXPECT_NEAR(std::hypot(p[1], p[2]) / exact, 1, 1e-3) << i;
    EXPECT_NEAR(p[3], 0, 1e-5) << i;
    if (i > 0) {
      const TVector3& q = boundary[size_t(i - 1)];
      turned += std::remainder(std::atan2(p[2], p[1]) - std::atan2(q[2], q[1]), 2 * std::numbers::pi);
    }
  }
  // Once round, the last point short of the first.
  EXPECT_GT(std::fabs(turned), 2 * std::numbers::pi * 0.9);
  EXPECT_LE(std::fabs(turned), 2 * std::numbers::pi);
}

TEST_F(ParametricContact, SphereDeeperThanTheSearchDistanceFindsItsDeepestPoint) {
  // The rough search pairs cells only near the intersection circle, of
  // radius sqrt(2*R*d - d*d) (0.4 for R = 0.5, d = 0.2), while the
  // deepest point lies at its centre: the sphere's lowest point (x, y, -d),
  // d deep along the plane's normal, and a single contact there. The
  // shifted cases put that point off both surfaces' grid nodes.
  struct Case {
    double R, Depth, X = 0, Y = 0;
  };
  for (const Case& k : {Case{0.5, 0.01}, Case{0.5, 0.05}, Case{0.5, 0.1}, Case{0.5, 0.2}, Case{0.5, 0.3},
                        Case{0.1, 0.001}, Case{0.1, 0.01}, Case{0.1, 0.03}, Case{0.1, 0.05},
                        Case{0.5, 0.2, 0.0123, -0.0371}, Case{0.5, 0.3, -0.2, 0.1}, Case{0.1, 0.03, 0.0123, -0.0371}}) {
    const std::string label = "R " + std::to_string(k.R) + " depth " + std::to_string(k.Depth) + " at " +
                              std::to_string(k.X) + ", " + std::to_string(k.Y);
    ApproxPointPatch = false;
    Build(k.R, k.Depth, 1.0, k.X, k.Y);
    Force->SetParContactModelType(pcmtLinear);
    Force->Compute();
    EXPECT_EQ(Force->ContactCount(), 1) << label;
    if (Force->ContactCount() < 1) continue;
    const TSimpleContactPoint& c = Force->Contact(0).SimpleContactPoint;
    EXPECT_NEAR(c.Penetration, k.Depth, 1e-9) << label;
    EXPECT_NEAR((c.cPoint0 - TVector3(k.X, k.Y, -k.Depth)).abs(), 0, 1e-7) << label;
    EXPECT_NEAR((Force->Contact(0).ParNormal - TVector3(0, 0, 1)).abs(), 0, 1e-9) << label;
    // The linear law: 1e6 per unit depth, pressing the plane (body 2) down.
    const TVector3 F = Force->Contact(0).NormalForce;
    EXPECT_NEAR(F[3], -1e6 * k.Depth, 1e-3) << label;
    EXPECT_NEAR(std::hypot(F[1], F[2]), 0, 1e-3) << label;
  }
}

TEST_F(ParametricContact, ExactOutlineOfALargePatchGoesRoundItsIntersectionCircle) {
  // R = 0.5 pressed 0.1 deep: the intersection circle's radius
  // sqrt(2*R*d - d*d) = 0.3 is three times the search distance.
  const double R = 0.5, delta = 0.1, exact = std::sqrt(2 * R * delta - delta * delta);
  ApproxPointPatch = true;
  Build(R, delta, 1.0);
  Force->Compute();
  ASSERT_EQ(Force->ContactCount(), 1);
  std::vector<TVector3> boundary;
  int m = 0;
  ASSERT_TRUE(Force->Contact(0).ComputeContactPatch(boundary, m));
  ASSERT_GT(m, 15);
  double turned = 0;
  for (int i = 0; i < m; ++i) {
    const TVector3& p = boundary[size_t(i)];
    EXPECT_NEAR(std::hypot(p[1], p[2]) / exact, 1, 1e-3) << i;
    EXPECT_NEAR(p[3], 0, 1e-5) << i;
    if (i > 0) {
      const TVector3& q = boundary[size_t(i - 1)];
      turned += std::remainder(std::atan2(p[2], p[1]) - std::atan2(q[2], q[1]), 2 * std::numbers::pi);
    }
  }
  EXPECT_GT(std::fabs(turned), 2 * std::numbers::pi * 0.9);
  EXPECT_LE(std::fabs(turned), 2 * std::numbers::pi);
}

TEST_F(ParametricContact, MotionGateSkipsTheSearchBelowAFifthOfTheSearchDistance) {
  Build(0.1, 1e-4);
  Force->Compute();
  EXPECT_EQ(Force->SearchCount, 1);
  Force->Compute();
  EXPECT_EQ(Force->SearchCount, 1);
  EXPECT_EQ(Force->SkippedSearchCount, 1);
  EXPECT_EQ(Force->ContactCount(), 1);
  // A relative motion just below MinContactDist / 5, then just above.
  const TVector3 kept = Force->r12Prev;
  Force->r12Prev = kept + TVector3(0.0199, 0, 0);
  Force->Compute();
  EXPECT_EQ(Force->SearchCount, 1);
  Force->r12Prev = kept + TVector3(0, 0.0201, 0);
  Force->Compute();
  EXPECT_EQ(Force->SearchCount, 2);
  EXPECT_EQ(Force->ContactCount(), 1);
}

TEST_F(ParametricContact, NearButNotTouchingCountsWithoutForceAndFarApartFindsNothing) {
  // 1 mm above: within half the search distance, a contact without force.
  Build(0.1, -1e-3);
  Force->Compute();
  ASSERT_EQ(Force->ContactCount(), 1);
  EXPECT_NEAR(Force->Contact(0).SimpleContactPoint.Penetration, -1e-3, 1e-12);
  EXPECT_EQ(Force->Force, TVector3(0.0));
  EXPECT_EQ(Force->Contact(0).NormalForce, TVector3(0.0));
  // Far apart: no candidate pair, no contact, the time recorded as 0.
  Build(0.1, -1.0);
  MainObject->RunTimings[1] = 5;
  Force->Compute();
  EXPECT_EQ(Force->List1.Count(), 1);
  EXPECT_EQ(Force->ContactCount(), 0);
  EXPECT_EQ(MainObject->RunTimings[1], 0);
  EXPECT_EQ(Force->Force, TVector3(0.0));
}

TEST_F(ParametricContact, SurfacesThatAreNotParametricGiveZeroLimitsAnEmptyTreeAndNoForce) {
  Build(0.1, 1e-3);
  graphics::TGraphicElement box(nullptr);
  box.SetGrElementType(graphics::TGrElementKind::BAR);
  Plane->SimGE = &box;
  Plane->PSphereArray.clear();
  Force->SimulationStart();
  for (int k = 1; k <= 2; ++k) {
    EXPECT_EQ(Force->pMin[2][size_t(k)], 0);
    EXPECT_EQ(Force->pMax[2][size_t(k)], 0);
  }
  EXPECT_EQ(Force->Tree2.Root->NodeCount(), 1);
  EXPECT_FALSE(Force->Tree2.Root->Leaf);
  Force->Compute();
  EXPECT_EQ(Force->ContactCount(), 0);
  EXPECT_EQ(Force->Force, TVector3(0.0));
  // No surfaces at all.
  TPCForce none(nullptr);
  none.SimulationStart();
  none.Compute();
  EXPECT_EQ(none.ContactCount(), 0);
  EXPECT_EQ(none.GetSimSF(0, 0), nullptr);
  EXPECT_EQ(none.GetSimSF(2, 0), nullptr);
  EXPECT_FALSE(none.NormalReversed(3));
}

TEST_F(ParametricContact, DegenerateTangentsStopTheRunOnceWithoutAMessageBox) {
  Build(0.1, 1e-3);
  TSingleParContactPoint p(Force.get());
  TSurfacePointData d;
  d.Du = TVector3(1, 0, 0);
  d.Dv = TVector3(2, 0, 0);
  SimulationErrorCode = 0;
  EXPECT_FALSE(p.LocalSurfaceForm(1, d, true));
  EXPECT_EQ(SimulationErrorCode, 1000);
  EXPECT_NE(base::LastSimulationErrorText.find("Degeneration of Surface 1"), std::string::npos);
  EXPECT_TRUE(Messages.empty());
  SimulationErrorCode = 0;
}

TEST_F(ParametricContact, CurvePatchWidthIsZeroWhereTheRelativeFormIsNotPositive) {
  Build(0.1, 1e-3);
  TSingleParContactPoint p(Force.get());
  TSurfacePointData other, sliding;
  other.Du = TVector3(1, 0, 0);
  other.Dv = TVector3(0, 1, 0);
  other.Normal = TVector3(0, 0, 1);
  sliding.Du = TVector3(0, 0.5, 0);
  // A sliding surface bent away: no overlap across the curve.
  sliding.Duu = TVector3(0, 0, -2);
  p.ComputePatchWidth(2, other, sliding, 1e-4);
  EXPECT_EQ(p.ApproxCPatchData.a, 0);
  // Bent toward it by the curvature 1/ρ of a cylinder: half-width √(2ρδ).
  sliding.Duu = TVector3(0, 0, 0.25 * 20);
  p.ComputePatchWidth(2, other, sliding, 1e-4);
  EXPECT_NEAR(p.ApproxCPatchData.a, std::sqrt(2 * 0.05 * 1e-4), 1e-12);
}

TEST(ParametricContactData, FractionBelowOrAtZeroIsRefusedWithAWarning) {
  ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
  std::vector<std::string> messages;
  auto old = platform::SetMessageHandler([&](const platform::TMessageRequest& r) {
    messages.push_back(r.Text);
    return platform::TMessageAnswer{platform::mrOk, false};
  });
  TPContactData d(nullptr);
  EXPECT_DOUBLE_EQ(d.FractionRough(), 0.1);
  int32_t err = 0;
  for (const char* bad : {"0", "-0.2", "abc"}) {
    EXPECT_TRUE(d.ReadParameter("fraction_rough", bad, err));
    EXPECT_DOUBLE_EQ(d.FractionRough(), 0.1) << bad;
  }
  EXPECT_EQ(messages.size(), 3u);
  EXPECT_TRUE(d.ReadParameter("fraction_rough", "0.25", err));
  EXPECT_DOUBLE_EQ(d.FractionRough(), 0.25);
  EXPECT_EQ(messages.size(), 3u);
  platform::SetMessageHandler(old);
  base::FreeLocalisedStrings();
}

namespace {

// A body of the contact with a given motion and its load accumulator.
class TMovingBody : public TSimCustomBody {
 public:
  TVector3 V{0.0}, F{0.0};
  TVector3 GetRi0Body() const override { return TVector3(0.0); }
  numerics::TMatrix3 GetAi0Body() const override { return numerics::TMatrix3(1.0); }
  TVector3 GetVi0Body() const override { return V; }
  TVector3 GetOmi0Body() const override { return TVector3(0.0); }
  TVector3 GetAcc0Body() const override { return TVector3(0.0); }
  TVector3 GetEps0Body() const override { return TVector3(0.0); }
  using TSimCustomBody::GetBodyVeloc;
  void GetBodyVeloc(const TVector3&, TVector3& v, int&, bool) const override { v = V; }
};

}  // namespace

TEST_F(ParametricContact, APullingForceIsZeroAndAPressingOneReachesTheBody) {
  const double delta = 1e-4;
  TMovingBody ball;
  SimBodyLoads.AddLoad = [](TSimCustomBody& b, const TVector3& F, const TVector3&, bool, bool) {
    static_cast<TMovingBody&>(b).F = static_cast<TMovingBody&>(b).F + F;
  };
  for (const TParContactModelType law : {pcmtLinear, pcmtHertz}) {
    Build(0.1, delta);
    Force->SetParContactModelType(law);
    Force->SimBody1 = &ball;
    Force->ibody1 = 1;
    // Leaving the plane fast: the damping outweighs the spring.
    ball.V = TVector3(0, 0, 1e3);
    ball.F = TVector3(0.0);
    Force->Compute();
    ASSERT_EQ(Force->ContactCount(), 1) << law;
    EXPECT_EQ(Force->Force, TVector3(0.0)) << law;
    EXPECT_EQ(ball.F, TVector3(0.0)) << law;
    // At rest: the plane pushes the ball up.
    ball.V = TVector3(0.0);
    Force->Compute();
    const double expected = law == pcmtLinear ? 1e6 * delta : Force->Contact(0).HerzOutQuantities.NormalForce;
    EXPECT_GT(expected, 0);
    EXPECT_NEAR(ball.F[3], expected, 1e-9 * expected) << law;
    EXPECT_NEAR(ball.F[1], 0, 1e-9 * expected) << law;
  }
}

TEST_F(ParametricContact, UmbilicPointsTakeTheFirstAxisAsPrincipalDirection) {
  // The exact second-order data of a sphere's lowest point and of a plane.
  const double R = 0.2, delta = 1e-4;
  Build(R, delta);
  TSingleParContactPoint p(Force.get());
  TSurfacePointData& s1 = p.SFData[1];
  s1.Du = TVector3(R, 0, 0), s1.Dv = TVector3(0, R, 0), s1.Normal = s1.Du ^ s1.Dv;
  s1.Duu = s1.Dvv = TVector3(0, 0, R);
  TSurfacePointData& s2 = p.SFData[2];
  s2.Du = TVector3(1, 0, 0), s2.Dv = TVector3(0, 1, 0), s2.Normal = TVector3(0, 0, 1);
  p.SimpleContactPoint.Penetration = delta;
  ASSERT_TRUE(p.ComputeApproxPatchData());
  const TApproxCPatchData& a = p.ApproxCPatchData;
  for (size_t r = 1; r <= 2; ++r) {
    EXPECT_EQ(a.exki[r], 1);
    EXPECT_EQ(a.eyki[r], 0);
    EXPECT_EQ(a.Alphai[r], 0);
  }
  EXPECT_DOUBLE_EQ(a.Curvaturei[1][1], -1 / R);
  EXPECT_DOUBLE_EQ(a.Curvaturei[1][2], -1 / R);
  EXPECT_DOUBLE_EQ(a.a, std::sqrt(2 * R * delta));
  EXPECT_DOUBLE_EQ(a.b, std::sqrt(2 * R * delta));
}

TEST_F(ParametricContact, ContactCurveOfACylinderCarriesLineForcesOfItsLength) {
  // A cylinder of radius 0.05 along y over |y| <= L/2, pressed δ into the
  // plane, both surfaces as long; the plane slides along its p2 (y).
  const double R = 0.05, L = 0.2, delta = 2e-5;
  const std::string r = zq::sim::testing::Num(R), c = zq::sim::testing::Num(R - delta);
  Sphere = MakeParametricSurface(true, r + "*cos(p1)", "p2", c + "+" + r + "*sin(p1)", -std::numbers::pi,
                                 std::numbers::pi, 25, -L / 2, L / 2, 5);
  Plane = MakeParametricSurface(false, "p1", "p2", "0", -0.2, 0.2, 9, -L / 2, L / 2, 9);
  Force = std::make_unique<TPCForce>(nullptr);
  Force->SimSf1 = {Sphere.get()};
  Force->SimSf2 = {Plane.get()};
  Force->SimulationStart();
  MainObject->fParContactType = pct1D;
  Force->Compute();
  ASSERT_GE(Force->ContactCount(), 1);
  ASSERT_GT(Force->NCurvePoints, 10);
  // One patch along the whole line, ordered by y (a step landing on a
  // limit repeats it), each point δ deep.
  const TSingleParContactPoint& k = Force->Contact(0);
  ASSERT_GT(k.ContactPointCount, 150);
  TVector3 sum(0.0);
  double y = -1;
  for (int i = k.StartContactPointIndex; i < k.StartContactPointIndex + k.ContactPointCount; ++i) {
    const TSimpleContactPoint& q = Force->SContactPoints[size_t(i)];
    EXPECT_NEAR(q.Penetration, delta, 1e-9);
    EXPECT_GE(q.uv[3], y);
    y = q.uv[3];
    sum = sum + q.NForce;
  }
  // 3e7 per unit penetration and length over the patch (its two ends
  // count half a step more).
  EXPECT_NEAR(-sum[3] / (3e7 * delta * L), 1, 0.01);
  EXPECT_NEAR(sum[1], 0, 1e-9);
  EXPECT_NEAR(sum[2], 0, 1e-9);
  // The band drawn around the curve.
  std::vector<TVector3> band;
  int n = 0;
  k.ComputeApproxContactPatch(band, n);
  EXPECT_EQ(n, 2 * k.ContactPointCount);
  MainObject->fParContactType = pct0D;
}
