// The planar rail body and the bushing that carries it: the body finds its
// bushing among its forces at the start of a run, takes it as reversed when
// either frame's first axis points backwards, and then puts the bushing's
// second frame onto the first one exactly once, at the first kinematics of
// the run, as the body stands there.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "model/forces/SpecialForce.h"
#include "sim/core/forces/SimBushing.h"
#include "sim/parallel/PForce.h"
#include "sim/parallel/PReducedBody.h"
#include "sim/parallel/PZQObject.h"
#include "sim/tests/ForceElementFixtures.h"

namespace zq::sim::testing {
namespace {

// Rotation by pi about z: the frame's first axis points backwards.
const Mat3 RailTurned = Rot(M_PI, Vec3(0, 0, 1));

struct RailBodyTest : TForceBodiesFixture {
  std::vector<std::unique_ptr<model::TSpecialFrc>> specials;
  std::vector<std::unique_ptr<TSimBushingFrc>> bushings;
  std::vector<std::unique_ptr<TPForce>> pforces;
  TPZQObject owner{false};

  // A linear bushing from the base to body 2 with frame 1 at p1 turned by
  // O1 and frame 2 at p2 turned by O2.
  TSimBushingFrc& AddRailBushing(const Vec3& p1, const Mat3& O1, const Vec3& p2, const Mat3& O2) {
    auto sf = std::make_unique<model::TSpecialFrc>(&input);
    sf->SetBody1(&base0);
    sf->SetBody2(b2);
    sf->SetElementType(model::sfrcBushing);
    auto* data = dynamic_cast<model::TBushingForce*>(sf->SFrcData());
    EXPECT_NE(data, nullptr);
    data->SetBushingType(model::btLinear);
    for (int k = 0; k < 6; ++k) {
      data->BushingParameters[size_t(k)] = "1000";
      data->BushingParameters[size_t(k + 6)] = "0";
    }
    for (int k = 1; k <= 3; ++k) data->Offset[k] = data->OffsetA[k] = data->F0[k] = data->M0[k] = "0";
    for (int i = 1; i <= 2; ++i) data->sPosition[i]->SetMode(model::spDirect);
    data->sPosition[1]->SetPosition(V(p1));
    data->sPosition[1]->SetOrientation(M(O1));
    data->sPosition[2]->SetPosition(V(p2));
    data->sPosition[2]->SetOrientation(M(O2));
    auto e = std::make_unique<TSimBushingFrc>(sf.get());
    e->RefreshExpressions(false);
    specials.push_back(std::move(sf));
    bushings.push_back(std::move(e));
    return *bushings.back();
  }
  model::TBushingForce& Data(size_t i) { return *dynamic_cast<model::TBushingForce*>(specials[i]->SFrcData()); }
  // Every bushing made so far becomes a P-force of the body, in order;
  // Extra (a force without a simulation bushing) goes first.
  void Attach(TP2DRailBody& body, bool Extra) {
    if (Extra) pforces.push_back(std::make_unique<TPForce>(nullptr, &owner));
    for (auto& b : bushings) pforces.push_back(std::make_unique<TPForce>(b.get(), &owner));
    for (auto& f : pforces) body.ForceList.push_back(f.get());
  }
  // The planar state (y, z, phi) given to the body's kinematics.
  void Kinematics(TP2DRailBody& body, double y, double z, double phi) {
    body.PX = {y, z, phi};
    body.PV = {0, 0, 0};
    body.PA = {0, 0, 0};
    body.ComputeKinematics();
  }
};

// Rotation of the planar body by phi about x (body to global).
Mat3 RailPlanarR(double phi) { return Rot(phi, Vec3(1, 0, 0)); }

// Which bushings make the body take its bushing as reversed, and which one
// it keeps: the last bushing among its forces.
TEST_F(RailBodyTest, StartFindsTheLastBushingAndItsReversal) {
  struct TCase {
    const char* Name;
    std::vector<std::pair<Mat3, Mat3>> Frames;  // O1, O2 per bushing
    bool Extra;
    bool Reverse;
  };
  const Mat3 I = Mat3::Identity();
  const Mat3 Tilted = Rot(0.4, Vec3(0, 0, 1));  // first axis forwards
  const std::vector<TCase> cases = {
      {"no bushing", {}, true, false},
      {"forwards", {{I, Tilted}}, false, false},
      {"frame 1 backwards", {{RailTurned, I}}, false, true},
      {"frame 2 backwards", {{Tilted, RailTurned}}, true, true},
      {"a quarter turn is not backwards", {{Rot(M_PI / 2, Vec3(0, 0, 1)), I}}, false, false},
      {"the first of two backwards", {{RailTurned, I}, {I, I}}, false, true},
      {"the second of two backwards", {{I, I}, {I, RailTurned}}, true, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    bushings.clear();
    specials.clear();
    pforces.clear();
    for (const auto& [O1, O2] : c.Frames) AddRailBushing(Vec3::Zero(), O1, Vec3::Zero(), O2);
    Place(2, Vec3::Zero(), I);
    TP2DRailBody body(sb[2], &owner);
    body.Init();
    Attach(body, c.Extra);
    body.SimulationStarts();
    EXPECT_EQ(body.BushingForce, bushings.empty() ? nullptr : bushings.back().get());
    EXPECT_EQ(body.Reverse, c.Reverse);
    EXPECT_FALSE(body.Corrected);
    // Two kinematics: a reversed bushing is detected at the first only.
    Kinematics(body, 0.1, 0.2, 0.3);
    Kinematics(body, -0.4, 0.5, -0.6);
    EXPECT_EQ(body.DetectionCount, c.Reverse ? 1 : 0);
    EXPECT_EQ(body.Corrected, c.Reverse);
  }
}

// With a reversed bushing the second frame is put where the first frame
// lies as the body stands at the first kinematics of the run; later states
// leave it there, and the next run detects it again from its own state.
TEST_F(RailBodyTest, TheSecondFrameIsPutOnTheFirstOncePerRun) {
  const Vec3 p1(0.0, 1.5, -0.2);
  const Mat3 O1 = RailTurned * Rot(0.2, Vec3(1, 0, 0));
  AddRailBushing(p1, O1, Vec3(0.3, 0.3, 0.3), Mat3::Identity());
  model::TBushingForce& data = Data(0);
  TSimBushingFrc& bushing = *bushings[0];
  TP2DRailBody body(sb[2], &owner);
  body.Init();
  Attach(body, false);
  body.SimulationStarts();
  ASSERT_TRUE(body.Reverse);

  // Frame 2 in body 2's axes: A2 (p1 - r2) and A2 O1 (the base's axes are
  // the global ones).
  auto expectFrame2At = [&](double y, double z, double phi) {
    const Mat3 A2 = RailPlanarR(phi).transpose();
    const Vec3 p2 = A2 * (p1 - Vec3(0, y, z));
    EXPECT_LT((E(data.sPosition[2]->Position()) - p2).norm(), 1e-12);
    EXPECT_LT((E(data.sPosition[2]->Orientation()) - A2 * O1).norm(), 1e-12);
    EXPECT_LT((E(bushing.LocalPoints[2]) - p2).norm(), 1e-12);
    EXPECT_LT((E(bushing.A2P) - A2 * O1).norm(), 1e-12);
    EXPECT_LT((E(bushing.A1P) - O1).norm(), 1e-12);
  };
  Kinematics(body, 0.25, -0.5, 0.7);
  expectFrame2At(0.25, -0.5, 0.7);
  // The bushing starts unloaded at that state.
  loads.clear();
  bushing.Compute();
  EXPECT_LT(loads[sb[2]].F.norm(), 1e-9);
  EXPECT_LT(loads[sb[2]].M.norm(), 1e-9);
  Kinematics(body, 1.0, 2.0, -1.1);
  expectFrame2At(0.25, -0.5, 0.7);
  EXPECT_EQ(body.DetectionCount, 1);

  // The next run: frame 1 still points backwards, so the body detects
  // again at its first kinematics.
  body.SimulationStarts();
  EXPECT_TRUE(body.Reverse);
  EXPECT_FALSE(body.Corrected);
  Kinematics(body, -0.3, 0.4, 2.0);
  expectFrame2At(-0.3, 0.4, 2.0);
  Kinematics(body, 0.0, 0.0, 0.0);
  expectFrame2At(-0.3, 0.4, 2.0);
  EXPECT_EQ(body.DetectionCount, 2);
}

}  // namespace
}  // namespace zq::sim::testing
