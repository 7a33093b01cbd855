// The contact point of the point sets (its creation state, its soil memory
// that advances only for soil and rock ground, the rock law through its
// owner) and the cylinder axis (straight and curved: the nearest axis point
// with its arc length, the search kept within MinDistance, radius and
// friction from curves of the arc length, a failed search).

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "curves/Continuum.h"
#include "curves/CurveKinds.h"
#include "model/elements/CurveData.h"
#include "model/elements/SpaceCurve.h"
#include "model/object/ZQMBSObject.h"
#include "sim/contact/pointsets/CylinderAxis.h"
#include "sim/contact/pointsets/SinglePointContact.h"

namespace zq::sim::testing {
namespace {

using numerics::TVector3;

void ExpectNear(const TVector3& a, const TVector3& b, double tol) {
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(a[i], b[i], tol) << "component " << i;
}

struct TGroundOwner : TObject, IPointSetGround {
  double k = 0, c = 0;
  double GroundStiffness() const override { return k; }
  double GroundDamping() const override { return c; }
};

TEST(SinglePointContact, CreationStateSoilMemoryAndRockLaw) {
  TGroundOwner owner;
  owner.k = 2e5;
  owner.c = 300;
  TSinglePointContact p(&owner);
  EXPECT_EQ(p.Owner(), &owner);
  EXPECT_EQ(p.LocalIndexPoint, -1);
  EXPECT_EQ(p.cTag, -1);
  EXPECT_EQ(p.PointContactState, gcsLoading);
  EXPECT_EQ(p.PointContactType, gctLinear);
  EXPECT_EQ(p.Area, 1.0);
  EXPECT_EQ(p.BSize, 0.1);
  EXPECT_TRUE(p.Hk.empty());
  // The rock law of the base is the owner's linear law.
  EXPECT_DOUBLE_EQ(p.ComputeNormalForceLocal(0.01, -0.5), 2e5 * 0.01 - 300 * 0.5);
  EXPECT_EQ(TSinglePointContact(nullptr).ComputeNormalForceLocal(0.01, 1), 0.0);

  // Linear ground keeps no soil memory at the step end.
  p.PointContactState = gcsUnloading;
  p.ZFree = 0.2;
  p.CurrZ = 0.3;
  p.UpDateState();
  EXPECT_EQ(p.PrevPointContactState, gcsLoading);
  EXPECT_EQ(p.PrevZFree, 0.0);
  EXPECT_EQ(p.PrevZ, 0.0);
  for (TGroundContactType t : {gctSoil, gctRock}) {
    p.PointContactType = t;
    p.UpDateState();
    EXPECT_EQ(p.PrevPointContactState, gcsUnloading);
    EXPECT_EQ(p.PrevZFree, 0.2);
    EXPECT_EQ(p.PrevZ, 0.3);
    p.InitialState();
    EXPECT_EQ(p.PointContactState, gcsLoading);
    EXPECT_EQ(p.PrevPointContactState, gcsLoading);
    EXPECT_EQ(p.ZFree + p.PrevZFree + p.PrevZ + p.CurrZ, 0.0);
    p.PointContactState = gcsUnloading;
    p.ZFree = 0.2;
    p.CurrZ = 0.3;
  }
}

struct CylinderAxisTest : ::testing::Test {
  model::TZQMBSObject input;
  // The expression curve (X, Y, Z) of p over [0, PMax].
  std::unique_ptr<model::TZQCurve> Curve(const char* X, const char* Y, const char* Z, const char* PMax) {
    auto c = std::make_unique<model::TZQCurve>(&input);
    auto* data = dynamic_cast<model::TZQCurveExpression*>(c->CurveData.get());
    EXPECT_NE(data, nullptr);
    data->X = X;
    data->Y = Y;
    data->Z = Z;
    data->SetPMin("0");
    data->SetPMax(PMax);
    c->Init();
    return c;
  }
};

TEST_F(CylinderAxisTest, ArcAxisFollowsThePointAlongTheArcLength) {
  // A quarter of a circle of radius 2 about the z axis.
  auto source = Curve("2*cos(p)", "2*sin(p)", "0", "1.5707963267948966");
  TCylinderAxis axis;
  axis.AxisType = catCurve;
  axis.CopyCurve(source.get());
  source.reset();  // the axis keeps its own copy
  ASSERT_TRUE(axis.Curved());
  axis.MinDistance = 0.5;
  auto at = [](double a, double r, double z) { return TVector3(r * std::cos(a), r * std::sin(a), z); };
  const TVector3 start = at(0.3, 3, 0.1);
  ASSERT_TRUE(axis.Seed(start));
  EXPECT_NEAR(axis.PNearest, 0.3, 1e-7);
  EXPECT_NEAR(axis.CurrentLength, 0.6, 1e-4);
  ExpectNear(axis.cnPoint, at(0.3, 2, 0), 1e-7);
  ExpectNear(axis.cnTangent, TVector3(-std::sin(0.3), std::cos(0.3), 0), 1e-7);
  ExpectNear(axis.RadialOffset(start), at(0.3, 1, 0.1), 1e-7);
  axis.OldPosition = start;

  // 0.15 along the axis: within MinDistance, nothing moves.
  EXPECT_EQ(axis.Follow(at(0.35, 3, 0.1), false), TAxisSearch::Kept);
  EXPECT_NEAR(axis.PNearest, 0.3, 1e-7);
  // Asked to ignore MinDistance, or beyond it: a new search.
  EXPECT_EQ(axis.Follow(at(0.35, 3, 0.1), true), TAxisSearch::Found);
  EXPECT_NEAR(axis.PNearest, 0.35, 1e-7);
  ExpectNear(axis.OldPosition, at(0.35, 2, 0), 1e-7);
  EXPECT_EQ(axis.Follow(at(0.9, 2.5, 0), false), TAxisSearch::Found);
  EXPECT_NEAR(axis.PNearest, 0.9, 1e-7);
  EXPECT_NEAR(axis.CurrentLength, 1.8, 1e-4);

  // Radius and friction: the input's without curves, the curves' (half the
  // diameter) with them.
  double f = 0.3;
  EXPECT_EQ(axis.RadiusAt(0.25), 0.25);
  EXPECT_FALSE(axis.FrictionAt(f));
  EXPECT_EQ(f, 0.3);
  curves::TCustomContinuum diameter, friction;
  diameter.Add(new curves::TLine(0.0, 0.4));
  diameter.Add(new curves::TLine(4.0, 0.8));
  friction.Add(new curves::TLine(0.0, 0.1));
  friction.Add(new curves::TLine(4.0, 0.5));
  axis.CylinderIDCurve = &diameter;
  axis.FrictionCurve = &friction;
  EXPECT_NEAR(axis.RadiusAt(0.25), 0.5 * (0.4 + 0.1 * axis.CurrentLength), 1e-9);
  EXPECT_TRUE(axis.FrictionAt(f));
  EXPECT_NEAR(f, 0.1 + 0.1 * axis.CurrentLength, 1e-9);
}

TEST_F(CylinderAxisTest, StraightAxisAndAFailedSearch) {
  TCylinderAxis axis;
  const TVector3 dir = TVector3(1, 2, 2).mul(1.0 / 3);
  axis.StraightNearest(TVector3(1, 0, 0), dir, TVector3(4, 5, 1));
  // (3, 5, 1)·dir = 15/3 = 5: the axis point 5 along dir from the origin.
  ExpectNear(axis.cnPoint, TVector3(1, 0, 0).add(dir.mul(5)), 1e-12);
  ExpectNear(axis.cnTangent, dir, 0);
  EXPECT_NEAR(axis.RadialOffset(TVector3(4, 5, 1)).mul(dir), 0, 1e-12);

  // No curve: the search fails and keeps the axis state.
  EXPECT_FALSE(axis.Curved());
  EXPECT_FALSE(axis.Seed(TVector3(0.0)));
  EXPECT_EQ(axis.Follow(TVector3(10, 0, 0), true), TAxisSearch::Failed);
  ExpectNear(axis.cnTangent, dir, 0);
}

}  // namespace
}  // namespace zq::sim::testing
