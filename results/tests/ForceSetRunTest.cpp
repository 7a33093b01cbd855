// The force set of a running pendulum's link against Newton's law: its
// weight m g alone for the active forces, the pivot reaction beside it equal
// to the reaction variable, and an inertia force of magnitude m |a_c|, with
// the centre's acceleration from the recorded angle, rate and acceleration.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/LocalisedStrings.h"
#include "numerics/VecMat3D.h"
#include "results/BdLstFrcSetVarInfo.h"
#include "results/FrcTrqVarInfo.h"
#include "sim/core/MainObject.h"
#include "results/tests/PendulumRun.h"
#include "results/tests/PendulumText.h"

using namespace zq;
using namespace zq::results::testing;
namespace fs = std::filesystem;

namespace {

using numerics::TVector3;

class ForceSetRun : public PendulumRunFixture {
 protected:
  ForceSetRun() : PendulumRunFixture("zq-results-forceset") {}
  void SetUp() override {
    PendulumRunFixture::SetUp();
    results::InitVariableInfoUnit();
  }
  void TearDown() override {
    results::FreeVariableInfoUnit();
    PendulumRunFixture::TearDown();
  }
};

struct TVectorCopy {
  std::string Name;
  TVector3 Vector, Point;
  int Type;
};

TEST_F(ForceSetRun, ConditionsAddTheReactionAndTheInertiaForce) {
  const fs::path dir = ModelDir("forceset", Pendulum(false, -120), false);
  struct TFrame {
    std::vector<TVectorCopy> Sets[3];
    double Reaction[3] = {}, Sum[3] = {};
  };
  std::vector<TFrame> recorded;
  const auto frames = RunRecording(dir, [&] {
    TFrame f;
    const int conditions[3][5] = {{1, 0, 0, 0, 0}, {1, 1, 0, 0, 0}, {0, 0, 1, 0, 0}};
    for (int c = 0; c < 3; ++c) {
      results::TBdLstFrcSetVarInfo set(nullptr);
      set.v_SetOfIndices = {1};
      set.v_SetOfConditions.assign(conditions[c], conditions[c] + 5);
      auto list = set.GetSetOfVectorValue();
      for (int i = 0; i < list->Count(); ++i) {
        const sim::TFixedVector& v = *list->Get(i);
        f.Sets[c].push_back({v.Name, v.Vector, v.Point, int(v.VectorType)});
      }
      if (c == 1) {
        results::Coordin vector, point;
        for (int k = 0; k < 3; ++k) {
          set.v_component = k;
          f.Sum[k] = set.GetVarValue(vector, point);
          // The link is the joint's body 2.
          results::TReactionVarInfo reaction(nullptr);
          reaction.v_isubs = 1;
          reaction.v_nr = 1;
          reaction.v_ActsOnBody = 2;
          reaction.v_component = k;
          f.Reaction[k] = reaction.GetVarValue(vector, point);
        }
      }
    }
    recorded.push_back(f);
  });
  ASSERT_GE(frames.size(), 21u);
  ASSERT_EQ(recorded.size(), frames.size());
  const double scale = Mass * G;
  for (size_t k = 0; k < frames.size(); ++k) {
    SCOPED_TRACE(::testing::Message() << "frame " << k);
    const double th = frames[k][1], w = frames[k][2], e = frames[k][3];
    // The centre r = d (-sin, 0, -cos) turning about +y: a = e (y x r) - w^2 r.
    const double rx = -Distance * std::sin(th), rz = -Distance * std::cos(th);
    const double ax = e * rz - w * w * rx, az = -e * rx - w * w * rz;
    const TFrame& f = recorded[k];
    // Active forces: the weight alone, at the centre (the joint has no
    // force law: its zero force is left out).
    ASSERT_EQ(f.Sets[0].size(), 1u);
    const TVectorCopy& weight = f.Sets[0][0];
    EXPECT_EQ(weight.Type, int(sim::vtForce));
    EXPECT_NEAR(weight.Vector[1], 0, 1e-12);
    EXPECT_NEAR(weight.Vector[3], -Mass * G, 1e-12);
    EXPECT_NEAR(weight.Point[1], rx, 1e-9);
    EXPECT_NEAR(weight.Point[3], rz, 1e-9);
    // With the reactions: the weight, the pivot force and torque; the force
    // is the reaction variable's, and the sum of the forces is m a_c.
    ASSERT_EQ(f.Sets[1].size(), 3u);
    const TVectorCopy& pivot = f.Sets[1][1];
    EXPECT_EQ(pivot.Type, int(sim::vtForce));
    EXPECT_EQ(f.Sets[1][2].Type, int(sim::vtMoment));
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(pivot.Vector[i + 1], f.Reaction[i], 1e-12 * scale) << i;
    EXPECT_NEAR(f.Sum[0], Mass * ax, 1e-8 * scale);
    EXPECT_NEAR(f.Sum[1], 0, 1e-8 * scale);
    EXPECT_NEAR(f.Sum[2], Mass * az, 1e-8 * scale);
    // Inertia: a force of magnitude m |a_c| at the centre, and a torque.
    ASSERT_EQ(f.Sets[2].size(), 2u);
    EXPECT_NEAR(f.Sets[2][0].Vector.abs(), Mass * std::hypot(ax, az), 1e-8 * scale);
    EXPECT_NEAR(f.Sets[2][0].Point[1], rx, 1e-9);
    EXPECT_EQ(f.Sets[2][1].Type, int(sim::vtMoment));
  }
}

}  // namespace
