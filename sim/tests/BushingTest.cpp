// The bushing: preload at rest, the linear law per component, its
// oscillation frequencies, the rest point moved by a preload, curve and
// general-law bushings with straight data against the linear one, and the
// element Jacobian against central differences.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "curves/Continuum.h"
#include "model/forces/ForceLaws.h"
#include "model/forces/SpecialForce.h"
#include "sim/core/forces/SimBushing.h"
#include "sim/tests/ForceElementFixtures.h"

namespace zq::sim::testing {
namespace {

struct BushingTest : TForceBodiesFixture {
  std::unique_ptr<model::TSpecialFrc> sf;
  model::TBushingForce* data = nullptr;
  // Stiffnesses 1000..6000 per component, dampings 0; both frames at the
  // bodies' origins with the bodies' axes; body 1 the base.
  void MakeBushing(model::TBushingType Type = model::btLinear) {
    sf = std::make_unique<model::TSpecialFrc>(&input);
    sf->SetBody1(&base0);
    sf->SetBody2(b2);
    sf->SetElementType(model::sfrcBushing);
    data = dynamic_cast<model::TBushingForce*>(sf->SFrcData());
    ASSERT_NE(data, nullptr);
    data->SetBushingType(Type);
    for (int k = 0; k < 6; ++k) {
      data->BushingParameters[size_t(k)] = std::to_string(1000 * (k + 1));
      data->BushingParameters[size_t(k + 6)] = "0";
    }
    for (int i = 1; i <= 2; ++i) {
      data->sPosition[i]->SetMode(model::spDirect);
      data->sPosition[i]->SetPosition(TVector3(0.0));
      data->sPosition[i]->SetOrientation(TMatrix3(1.0));
    }
    for (int k = 1; k <= 3; ++k) data->Offset[k] = data->OffsetA[k] = data->F0[k] = data->M0[k] = "0";
    Place(2, Vec3::Zero(), Mat3::Identity());
  }
  // Straight curves of slope 1000 (k + 1) through the origin.
  void StraightCurves(int Points = 3) {
    for (int k = 0; k < 6; ++k) {
      auto& c = data->StiffnessCurves[size_t(k)];
      ASSERT_NE(c, nullptr);
      const double s = 1000.0 * (k + 1);
      std::string text = Points == 1 ? "{0 0}" : "{-1 " + std::to_string(-s) + " 0 0 1 " + std::to_string(s) + "}";
      ASSERT_TRUE(c->ReadFromString(text)) << text;
    }
  }
  // Linear laws of stiffness 1000 (k + 1) about 0 for every component.
  void LinearLaws() {
    for (int k = 0; k < 6; ++k) {
      model::TScalarForce* law = data->GeneralForces[size_t(k)];
      law->SetForceType(model::sftLinear);
      auto* rec = dynamic_cast<model::TBFrcLinear*>(law->Force());
      ASSERT_NE(rec, nullptr);
      rec->cStiff = std::to_string(1000 * (k + 1));
      rec->cDiss = "0";
      rec->x0 = "0";
    }
  }
  std::unique_ptr<TSimBushingFrc> Element() {
    auto e = std::make_unique<TSimBushingFrc>(sf.get());
    e->RefreshExpressions(false);
    return e;
  }
  // Force on body 2 (global) and torque on body 2 (global) for a move of
  // body 2 by d and the small rotation phi.
  Vec6 LoadAt(TSimBushingFrc& e, const Vec3& d, const Vec3& phi) {
    Place(2, d, ExpRot(phi));
    loads.clear();
    e.Compute();
    Vec6 r;
    r << loads[sb[2]].F, E(sb[2]->Ai0).transpose() * loads[sb[2]].M;
    return r;
  }
};

// At rest the bushing holds its preload: F0 on body 2 and the torque M0.
TEST_F(BushingTest, AtRestThePreloadActs) {
  MakeBushing();
  data->F0[1] = "3", data->F0[3] = "-2";
  data->M0[2] = "5";
  sf->SetBody1(b1);
  Place(1, Vec3(0.1, 0.2, 0.3), Rot(0.3, Vec3(1, 1, 0)));
  Place(2, Vec3(0.1, 0.2, 0.3), Rot(0.3, Vec3(1, 1, 0)));
  auto e = std::make_unique<TSimBushingFrc>(sf.get());
  e->RefreshExpressions(false);
  loads.clear();
  e->Compute();
  const Mat3 R1 = E(sb[1]->Ai0).transpose();
  EXPECT_LT((loads[sb[2]].F - R1 * Vec3(3, 0, -2)).norm(), 1e-12);
  EXPECT_LT((R1 * loads[sb[2]].M - R1 * Vec3(0, 5, 0)).norm(), 1e-12);
  EXPECT_LT((loads[sb[1]].F + loads[sb[2]].F).norm(), 1e-12);
}

// A move d along each axis gives -k_i d on body 2, a small rotation phi
// about each axis -k_(i+3) phi; curve bushings with straight curves and
// general bushings with linear laws do the same.
TEST_F(BushingTest, EveryComponentFollowsItsLawAndCurvesMatchTheLinearOne) {
  for (model::TBushingType type : {model::btLinear, model::btPoints, model::btGeneral}) {
    MakeBushing(type);
    if (type == model::btPoints) StraightCurves();
    if (type == model::btGeneral) LinearLaws();
    auto e = Element();
    for (int c = 0; c < 6; ++c) {
      Vec3 d = Vec3::Zero(), phi = Vec3::Zero();
      const double x = 1e-4;
      (c < 3 ? d : phi)(c % 3) = x;
      const Vec6 l = LoadAt(*e, d, phi);
      Vec6 expected = Vec6::Zero();
      expected(c) = -1000.0 * (c + 1) * x;
      EXPECT_LT((l - expected).norm(), 1e-6 * 1000 * (c + 1) * x + 1e-9) << type << " " << c << "\n" << l;
    }
  }
}

// A curve with a single point gives no stiffness: damping and preload only.
TEST_F(BushingTest, ASinglePointCurveGivesDampingAndPreloadOnly) {
  MakeBushing(model::btPoints);
  StraightCurves(1);
  data->BushingParameters[6] = "50";
  data->F0[1] = "2";
  auto e = Element();
  sb[2]->Vi0 = TVector3(0.1, 0, 0);
  const Vec6 l = LoadAt(*e, Vec3(0.01, 0, 0), Vec3::Zero());
  EXPECT_NEAR(l(0), 2 - 50 * 0.1, 1e-12);
}

// The preload F0 moves the rest point to F0/k.
TEST_F(BushingTest, APreloadMovesTheRestPoint) {
  MakeBushing();
  data->F0[1] = "5", data->F0[2] = "-4";
  data->M0[3] = "3";
  auto e = Element();
  const Vec6 l = LoadAt(*e, Vec3(5.0 / 1000, -4.0 / 2000, 0), Vec3(0, 0, 3.0 / 6000));
  EXPECT_LT(l.norm(), 1e-6);
}

// A mass on the bushing oscillates at sqrt(k1/m) along x and at
// sqrt(k6/I) about z.
TEST_F(BushingTest, AMassOscillatesAtTheBushingFrequencies) {
  MakeBushing();
  auto e = Element();
  const double m = 2, Jz = 0.05;
  Mat3 Jb = Mat3::Identity();
  Jb(2, 2) = Jz;
  TRigidRK4 rk{*this, *e, m, Jb};
  for (bool torsion : {false, true}) {
    const double w = torsion ? std::sqrt(6000 / Jz) : std::sqrt(1000 / m);
    TRigidRK4::S s;
    s.r = Vec3(torsion ? 0.0 : 1e-6, 0, 0);
    s.q = Eigen::Quaterniond(Rot(torsion ? 1e-6 : 0.0, {0, 0, 1}));
    s.v = s.w = Vec3::Zero();
    const double T = 2 * M_PI / w, h = T / 400;
    std::vector<double> ts, ys;
    for (int i = 0; i <= 1600; ++i) {
      ts.push_back(i * h);
      ys.push_back(torsion ? Eigen::AngleAxisd(s.q).angle() * Eigen::AngleAxisd(s.q).axis().z() : s.r.x());
      s = rk.Step(s, h);
    }
    EXPECT_NEAR(2 * MeanHalfPeriod(ts, ys), T, 1e-4 * T) << torsion;
  }
}

// The element Jacobian is minus the derivative of the loads on body 2
// about the global origin; index 6 leaves the rotational stiffness out.
TEST_F(BushingTest, JacobianMatchesCentralDifferences) {
  MakeBushing();
  data->sPosition[1]->SetPosition(TVector3(0.2, -0.1, 0.3));
  data->sPosition[1]->SetOrientation(M(Rot(0.4, Vec3(1, 2, 3))));
  data->sPosition[2]->SetPosition(TVector3(0.1, 0.1, -0.2));
  data->sPosition[2]->SetOrientation(M(Rot(-0.2, Vec3(0, 1, 1))));
  UseJacobians = true;
  tree.Set_GAlpha(0);
  tree.Set_GAlpha2(1);
  auto e = Element();
  // Frame 2 on frame 1 (body 1 is the base), then a small deformation.
  const Mat3 O1 = Rot(0.4, Vec3(1, 2, 3)), R2 = O1 * Rot(-0.2, Vec3(0, 1, 1)).transpose();
  Place(2, Vec3(0.2, -0.1, 0.3) - R2 * Vec3(0.1, 0.1, -0.2), R2);
  MoveRigidly(2, Vec3(1e-5, -2e-5, 1e-5), Vec3(2e-5, 1e-5, -1e-5));
  blocks.clear();
  e->Compute();
  ASSERT_FALSE(blocks.empty());
  const Mat6 K = Blocks(blocks.front().second);
  const Mat6 D = LoadDerivative(*e, 2, 1e-6);
  // Near the rest point the loads are small and the blocks are the
  // derivative.
  EXPECT_LT((D - K).norm(), 1e-3 * K.norm()) << D << "\n" << K;
  e->BushingIndex = 6;
  blocks.clear();
  e->Compute();
  const Mat6 K6 = Blocks(blocks.front().second);
  const Mat6 diff = K - K6;
  EXPECT_GT(diff.bottomRightCorner(3, 3).norm(), 1000);
  EXPECT_LT(diff.topLeftCorner(3, 3).norm(), 1e-9);
}

// The frames' origins are written into the force's attachment points as
// text; on the base of a placed sub-model frame 1 is carried into the
// global axes by the sub-model's placement.
TEST_F(BushingTest, FramesBecomeAttachmentPointsAndASubModelPlacementMovesTheBaseFrame) {
  MakeBushing();
  const Mat3 O1 = Rot(0.4, Vec3(1, 2, 3));
  data->sPosition[1]->SetPosition(TVector3(0.2, -0.1, 0.3));
  data->sPosition[1]->SetOrientation(M(O1));
  data->sPosition[2]->SetPosition(TVector3(0.1, 0.5, -0.25));
  auto e = Element();
  const char* const texts[2][3] = {{"0.2", "-0.1", "0.3"}, {"0.1", "0.5", "-0.25"}};
  for (int side = 1; side <= 2; ++side)
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(sf->GetAttachmentPoint(side, k), texts[side - 1][k - 1]) << side << k;
  EXPECT_LT((E(e->LocalPoints[1]) - Vec3(0.2, -0.1, 0.3)).norm(), 1e-15);

  const Mat3 B = Rot(M_PI / 2, Vec3(0, 0, 1));
  const Vec3 b(1, 2, 3);
  input.basePosition = V(b);
  input.baseOrientation = M(B);
  e->RefreshExpressions(false);
  EXPECT_LT((E(e->LocalPoints[1]) - (b + B * Vec3(0.2, -0.1, 0.3))).norm(), 1e-12);
  EXPECT_LT((E(e->A1P) - B * O1).norm(), 1e-12);
  // Body 2's frame is its own and stays.
  EXPECT_LT((E(e->LocalPoints[2]) - Vec3(0.1, 0.5, -0.25)).norm(), 1e-15);
}

// With automatic detection frame 2 is put where frame 1 lies as the bodies
// stand: the bushing starts unloaded whatever frame 2 said.
TEST_F(BushingTest, AutomaticDetectionPutsFrame2OnFrame1) {
  MakeBushing();
  sf->SetAutoDetection(true);
  const Mat3 O1 = Rot(0.4, Vec3(1, 2, 3));
  data->sPosition[1]->SetPosition(TVector3(0.2, -0.1, 0.3));
  data->sPosition[1]->SetOrientation(M(O1));
  data->sPosition[2]->SetPosition(TVector3(0.7, 0.7, 0.7));
  auto e = Element();
  const Mat3 R2 = Rot(-0.3, Vec3(1, 0, 1));
  const Vec3 r2(0.5, -0.4, 0.1);
  Place(2, r2, R2);
  loads.clear();
  e->Compute();
  EXPECT_GT(loads[sb[2]].F.norm(), 1);
  e->ComputeAutoDetection();
  const Vec3 p2 = R2.transpose() * (Vec3(0.2, -0.1, 0.3) - r2);
  EXPECT_LT((E(data->sPosition[2]->Position()) - p2).norm(), 1e-12);
  EXPECT_LT((E(data->sPosition[2]->Orientation()) - R2.transpose() * O1).norm(), 1e-12);
  EXPECT_LT((E(e->LocalPoints[2]) - p2).norm(), 1e-12);
  loads.clear();
  e->Compute();
  EXPECT_LT(loads[sb[2]].F.norm(), 1e-9);
  EXPECT_LT(loads[sb[2]].M.norm(), 1e-9);
  // Without the flag nothing moves.
  sf->SetAutoDetection(false);
  data->sPosition[2]->SetPosition(TVector3(0.7, 0.7, 0.7));
  auto f = Element();
  f->ComputeAutoDetection();
  EXPECT_LT((E(data->sPosition[2]->Position()) - Vec3(0.7, 0.7, 0.7)).norm(), 1e-15);
}

}  // namespace
}  // namespace zq::sim::testing
