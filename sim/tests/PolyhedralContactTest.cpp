// The polyhedral 3D contact engine: pair settings and their stiffness, the
// broad phase against the all-pairs scan, every set brought to its pose by
// the far phase, the contact points a clipped segment takes, and whole runs
// of model folders written here (a box on a fixed box floor, a stack of two
// cubes, a pushed box, a box on a slope), with the force objects'
// bookkeeping checked at every accepted step.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <random>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/LocalisedStrings.h"
#include "expr/ZQFunctions.h"
#include "graphics/GraphicObject.h"
#include "model/bodies/Body.h"
#include "sim/contact/pointsets/SimContPlanePoint.h"
#include "sim/contact/polyhedral/ClippingForces.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/SimBody.h"
#include "sim/tests/ModelRunFixtures.h"
#include "sim/tests/PolyhedralBoxes.h"
#include "sim/tests/TestNumbers.h"

using namespace zq;
using namespace zq::sim;
using namespace zq::sim::polyhedral;
namespace fs = std::filesystem;
using numerics::TVector3;
using zq::sim::testing::Num;

namespace {

constexpr double G = 9.81;

// ---------------------------------------------------------------- settings

TEST(Polyhedral3DSettings, EffectiveMassStiffnessAndDamping) {
  struct TCase {
    bool General1;
    double M1;
    bool General2;
    double M2;
    double Mass;
  } cases[] = {
      {true, 10, true, 2, 2},   {true, 2, true, 10, 2},  {true, 0, true, 5, 5},   {true, 5, true, 0, 5},
      {true, 3, false, 7, 3},   {false, 3, true, 7, 7},  {true, 4, true, 4, 4},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(EffectiveContactMass(c.General1, c.M1, c.General2, c.M2), c.Mass) << c.M1 << " " << c.M2;
  T3DContactParameters p;
  double k = 0, d = 0;
  ContactStiffnessAndDamping(p, 2, k, d);
  EXPECT_NEAR(k, std::pow(200 * std::numbers::pi, 2) * 2, 1e-9 * k);
  EXPECT_NEAR(d, 2 * 0.3 * std::sqrt(k * 2), 1e-9 * d);
  // The defaults.
  EXPECT_EQ(p.Beta, 0.3);
  EXPECT_EQ(p.F, 0.25);
  EXPECT_EQ(p.F0, 0.3);
  EXPECT_EQ(p.k_Hz, 100);
}

TEST(Polyhedral3DSettings, ModesDecideActivityAndParameters) {
  InitContactPools();
  T3DClippingForces engine;
  for (int i = 0; i < 4; ++i) engine.AddPrimitiveSet(new TCustomContactPrimitives(nullptr));
  ASSERT_EQ(engine.SettingCount(), 6);
  EXPECT_FALSE(engine.Empty());
  // Found by indices in either order, by sets, and the diagonal has none.
  T3DContactSettings* s13 = engine.GetSettingsByPrimitiveIndices(3, 1);
  ASSERT_TRUE(s13);
  EXPECT_EQ(s13, engine.GetSettingsByPrimitives(engine.GetPrimitive(1), engine.GetPrimitive(3)));
  EXPECT_EQ(s13, engine.GetSettingsByPrimitives(engine.GetPrimitive(3), engine.GetPrimitive(1)));
  EXPECT_EQ(engine.GetSettingsByPrimitives(engine.GetPrimitive(2), engine.GetPrimitive(2)), nullptr);
  EXPECT_EQ(engine.GetSettingsByPrimitiveIndices(1, 7), nullptr);

  // Pairs by index in the order (0,1) (0,2) (0,3) (1,2) (1,3) (2,3).
  const std::pair<int, int> order[] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};
  for (int k = 0; k < 6; ++k)
    EXPECT_EQ(engine.GetSettings(k), engine.GetSettingsByPrimitiveIndices(order[k].first, order[k].second)) << k;
  EXPECT_EQ(engine.GetSettings(6), nullptr);
  EXPECT_EQ(engine.GetSettings(-1), nullptr);
  EXPECT_EQ(engine.MadeSettingCount(), 6);
  s13->fLocalActive = false;
  s13->fUseDefaultValues = false;
  s13->fLocalParameters.k_Hz = 50;
  // With all pairs in contact the pair's own settings do not count.
  EXPECT_TRUE(s13->Active());
  EXPECT_EQ(s13->Parameters(), &engine.Parameters);
  engine.IncidenceMatrixMode = imManualSettings;
  EXPECT_FALSE(s13->Active());
  EXPECT_EQ(s13->Parameters()->k_Hz, 50);
  s13->fUseDefaultValues = true;
  EXPECT_EQ(s13->Parameters(), &engine.Parameters);
  EXPECT_TRUE(SameContactParameters(engine.Parameters, T3DContactParameters{}));
  EXPECT_FALSE(SameContactParameters(s13->fLocalParameters, T3DContactParameters{}));
}

// Settings exist for every pair but are made only for the pairs asked for:
// 200 cubes apart on one large cube give 200 far pairs and 200 settings,
// not 20 100; a pair switched off by hand keeps its settings and stays out.
TEST(Polyhedral3DSettings, MadeOnlyForThePairsAskedFor) {
  InitContactPools();
  T3DClippingForces engine;
  engine.AddPrimitiveSet(BoxSet(5, 5, -5, 10, 10, 10));
  for (int i = 0; i < 200; ++i)
    engine.AddPrimitiveSet(BoxSet(0.5 * (i % 20) + 0.25, 0.5 * (i / 20) + 0.25, 0.099, 0.2, 0.2, 0.2));
  EXPECT_EQ(engine.SettingCount(), 201 * 200 / 2);
  EXPECT_EQ(engine.MadeSettingCount(), 0);
  engine.DoFarContact();
  EXPECT_EQ(engine.FarContactHeap().Length(), 200);
  EXPECT_EQ(engine.MadeSettingCount(), 200);
  engine.IncidenceMatrixMode = imManualSettings;
  engine.GetSettingsByPrimitiveIndices(7, 0)->fLocalActive = false;
  engine.DoFarContact();
  EXPECT_EQ(engine.FarContactHeap().Length(), 199);
  EXPECT_EQ(engine.MadeSettingCount(), 200);
  EXPECT_EQ(engine.FarContactHeap().FindByPrimitive(engine.GetPrimitive(0)->Primitives(0), engine.GetPrimitive(7)->Primitives(0)),
            nullptr);
  // The scan agrees and asks only the pairs whose shells meet.
  engine.DoFarContactAllPairs();
  EXPECT_EQ(engine.FarContactHeap().Length(), 199);
  EXPECT_EQ(engine.MadeSettingCount(), 200);
}

// The settings window's row of a pair: "yes" and four dashes for a pair on
// the global parameters; "(none)" and k_Hz, Beta, F0, F of the parameters
// the pair runs with otherwise; the check mark is the pair's own activity.
TEST(Polyhedral3DSettings, ListItemTextsOfAPair) {
  base::LoadLocalisedStringsFile((std::filesystem::path(ZQ_SOURCE_DIR) / "data" / "zq.rsc").string());
  InitContactPools();
  T3DClippingForces engine;
  for (int i = 0; i < 3; ++i) engine.AddPrimitiveSet(new TCustomContactPrimitives(nullptr));
  engine.IncidenceMatrixMode = imManualSettings;
  T3DContactSettings* plain = engine.GetSettingsByPrimitiveIndices(0, 1);
  T3DContactSettings* own = engine.GetSettingsByPrimitiveIndices(2, 1);
  own->fUseDefaultValues = false;
  own->fLocalParameters = {0.5, 0.125, 0.4, 50};  // Beta, F, F0, k_Hz
  own->fLocalActive = false;

  T3DContactSettings::TListItemTexts a = plain->InitListItem();
  EXPECT_EQ(a.SubItems, (std::vector<std::string>{"yes", "-", "-", "-", "-"}));
  EXPECT_TRUE(a.Checked);
  T3DContactSettings::TListItemTexts b = own->InitListItem();
  EXPECT_EQ(b.SubItems, (std::vector<std::string>{"(none)", "50", "0.5", "0.4", "0.125"}));
  EXPECT_FALSE(b.Checked);
  // With all pairs in contact the row shows the global parameters it runs with.
  engine.IncidenceMatrixMode = imAllToAll;
  engine.Parameters = {0.75, 0.2, 0.35, 1.5e6};
  EXPECT_EQ(own->InitListItem().SubItems, (std::vector<std::string>{"(none)", "1500000", "0.75", "0.35", "0.2"}));
}

// ---------------------------------------------------------------- broad phase

// The pairs the shells' own sphere test finds, in the scan's order.
std::vector<std::pair<int, int>> ScanPairs(const std::vector<TBroadSphere>& S, int Split) {
  std::vector<std::pair<int, int>> r;
  for (int i = 0; i < int(S.size()); ++i)
    for (int j = i + 1; j < int(S.size()); ++j)
      if ((Split <= 0 || (i < Split && j >= Split)) && (S[size_t(i)].Center - S[size_t(j)].Center).abs() < S[size_t(i)].R + S[size_t(j)].R)
        r.emplace_back(i, j);
  return r;
}

TEST(Polyhedral3DBroadPhase, FindsEveryMeetingPairInTheScansOrder) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(0, 1);
  TBroadPhase broad;
  for (int round = 0; round < 40; ++round) {
    const int n = 10 + int(u(rng) * 300);
    std::vector<TBroadSphere> S(static_cast<size_t>(n));
    // Every fourth round spread thinly over a large space (the cells are
    // then keyed by a hash, else by their place in the block they fill),
    // with pairs of spheres close together so that some meet.
    const double spread = round % 4 == 3 ? 2000 : 1;
    for (size_t k = 0; k < S.size(); ++k) {
      TBroadSphere& s = S[k];
      s.Center = spread > 1 && k % 2 ? S[k - 1].Center + TVector3(u(rng), u(rng), u(rng))
                                     : TVector3(u(rng) * 10 - 5, u(rng) * 10 - 5, u(rng) * (round % 2 ? 10 : 0.5)) * spread;
      s.R = 0.05 + u(rng) * 0.6;
    }
    // Some large ones (floors), a point sphere, touching spheres.
    if (n > 30) {
      S[3].R = 20;
      S[17].R = 0;
      S[20] = S[21];
      S[22].Center = S[23].Center + TVector3(S[22].R + S[23].R, 0, 0);
    }
    for (int split : {0, n / 3}) {
      std::vector<std::pair<int, int>> pairs;
      broad.Pairs(S, split, pairs);
      const auto expected = ScanPairs(S, split);
      // Every pair of the scan is a candidate, in the same relative order.
      std::vector<std::pair<int, int>> kept;
      for (const auto& p : pairs)
        if ((S[size_t(p.first)].Center - S[size_t(p.second)].Center).abs() < S[size_t(p.first)].R + S[size_t(p.second)].R)
          kept.push_back(p);
      EXPECT_EQ(kept, expected) << "round " << round << " split " << split;
      EXPECT_TRUE(std::is_sorted(pairs.begin(), pairs.end()));
      EXPECT_EQ(std::adjacent_find(pairs.begin(), pairs.end()), pairs.end()) << "no pair twice";
    }
  }
}

// The far phase brings every set to its body's pose, the sets that meet
// another and those that meet none alike: after it every primitive is due
// for the near update and every sphere, the sets' and the primitives', is
// centred at the pose; the box shells of the pairs that met are at the
// pose too (their corners 0.1 from the body origin along each axis).
// Three sets: two boxes 0.15 apart (they meet), one far away.
TEST(Polyhedral3DFarPhase, EverySetIsBroughtToItsPoseWhetherItMeetsAnotherOrNot) {
  InitContactPools();
  T3DClippingForces engine;
  engine.AddPrimitiveSet(BoxSet(0, 0, 0, 0.2, 0.2, 0.2));
  engine.AddPrimitiveSet(BoxSet(0.15, 0, 0, 0.2, 0.2, 0.2));
  engine.AddPrimitiveSet(BoxSet(50, 0, 0, 0.2, 0.2, 0.2));
  engine.DoFarContact();
  ASSERT_EQ(engine.FarContactHeap().Length(), 1);
  // The near update clears the flags; the bodies move.
  for (int i = 0; i < 3; ++i) engine.GetPrimitive(i)->UpdateNowForNearContact();
  const TVector3 at[3] = {TVector3(1, 2, 3), TVector3(1.15, 2, 3), TVector3(-40, 7, 0.5)};
  for (int i = 0; i < 3; ++i) engine.GetPrimitive(i)->BodyPosition->Shift = at[i];
  engine.DoFarContact();
  ASSERT_EQ(engine.FarContactHeap().Length(), 1);
  for (int i = 0; i < 3; ++i) {
    TCustomContactPrimitives* s = engine.GetPrimitive(i);
    EXPECT_EQ(AsSphere(s->Shells[0])->Center0, at[i]) << i;
    TCustomContactPrimitive* p = s->Primitives(0);
    EXPECT_TRUE(p->fNeedUpdateNearContact) << i;
    EXPECT_EQ(AsSphere(p->Shells[0])->Center0, at[i]) << i;
    const TShellBox* box = AsBox(p->Shells[1]);
    // The boxes of the pair that met were tested at the new pose; the
    // other waits, flagged, for its next test.
    EXPECT_EQ(box->fShellNeedUpdate, i == 2) << i;
    if (i < 2)
      for (const TShellPoint& v : box->Vertices)
        for (int k = 1; k <= 3; ++k) {
          EXPECT_NEAR(v.Point0[k], v.PointBodyCS[k] + at[i][k], 1e-12) << i;
          EXPECT_NEAR(std::fabs(v.Point0[k] - at[i][k]), 0.1, 1e-12) << i;
        }
  }
}

// ---------------------------------------------------------------- points of a segment

// Two sets of one box each, their pair in contact, and a near record of the
// two boxes whose segments the test makes.
class ClippedSegmentPoints : public ::testing::Test {
 protected:
  void SetUp() override {
    Init3DContactUnit();
    Created0 = CreatedPointForces();
    for (int i = 0; i < 2; ++i) {
      auto* set = new TCustomContactPrimitives(nullptr);
      auto* box = new TContactPolyhedron();
      const double a = i == 0 ? 1.0 : 0.4;
      std::vector<TVector3> pts;
      for (int k = 0; k < 8; ++k) pts.emplace_back(k & 1 ? a : 0, k & 2 ? a : 0, k & 4 ? a : 0);
      box->BuildFromFaces(pts, {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}});
      set->AddPrimitive(box);
      Engine.AddPrimitiveSet(set);
      Boxes[i] = box;
    }
    E = new T3DClippingHeapElement(&Engine);
    E->Primitive1 = Boxes[0];
    E->Primitive2 = Boxes[1];
  }
  void TearDown() override {
    delete E;
    Free3DContactUnit();
  }
  // The edge of the first box from (0,0,0) to (L,0,0) scaled, as source.
  TCustomEdge* SourceEdge(double Length) {
    Source.Vertex1 = &V1;
    Source.Vertex2 = &V2;
    V1.Point = V1.Point0 = TVector3(0, 0, 0);
    V2.Point = V2.Point0 = TVector3(Length, 0, 0);
    Source.CalculateDirection();
    return &Source;
  }
  // The points a segment [t1, t2] of a source edge of Length takes with
  // the given end decisions; their parameters in list order.
  std::vector<double> Points(double Length, double t1, double t2, TContactPointAtVertex c1, TContactPointAtVertex c2) {
    TCustomEdge* src = SourceEdge(Length);
    auto* e = EdgePool->Get<TCustomEdge>();
    e->SetNewVertices(src->GetPointByParameter(t1), src->GetPointByParameter(t2));
    e->Vertex1->Point0 = e->Vertex1->Point;
    e->Vertex2->Point0 = e->Vertex2->Point;
    e->ClippedFrom = src;
    e->t1 = t1;
    e->t2 = t2;
    e->cpVertex1 = c1;
    e->cpVertex2 = c2;
    E->Init();
    E->Primitive1 = Boxes[0];
    E->Primitive2 = Boxes[1];
    E->Edges1.push_back(e);
    E->CreateNewContactPointsFor(bdFirst, 0);
    std::vector<double> t;
    if (E->ContactPointHeap1.Length() == 1)
      for (T3DContactPoint* p : *E->ContactPointHeap1.GetItem(0)->ContactPoints) t.push_back(p->fT);
    return t;
  }

  T3DClippingForces Engine;
  TContactPolyhedron* Boxes[2] = {};
  T3DClippingHeapElement* E = nullptr;
  TCustomEdge Source;
  TCustomVertex V1, V2;
  int Created0 = 0;
};

TEST_F(ClippedSegmentPoints, CountsAndSpacingAlongASegment) {
  // 0.4 inside, both corners claimed: the corners and 7 points 0.05 apart.
  std::vector<double> t = Points(0.4, 0, 1, cpCreate, cpCreate);
  ASSERT_EQ(t.size(), 9u);
  EXPECT_EQ(t[0], 0);
  EXPECT_EQ(t[1], 1);
  for (int i = 1; i <= 7; ++i) EXPECT_NEAR(t[size_t(i + 1)], i * 0.125, 1e-15);
  // 1.0: the quotient (1 - 0.05)/0.05 lies just below 19: 18 points, 1/19 apart.
  t = Points(1.0, 0, 1, cpCreate, cpCreate);
  ASSERT_EQ(t.size(), 20u);
  for (int i = 1; i <= 18; ++i) EXPECT_NEAR(t[size_t(i + 1)], i / 19.0, 1e-15);
  // No corner: 0.12 takes the middle and one point 0.05 to each side.
  t = Points(1.0, 0.3, 0.42, cpDoNotCare, cpDoNotCare);
  ASSERT_EQ(t.size(), 3u);
  EXPECT_NEAR(t[0], 0.31, 1e-12);
  EXPECT_NEAR(t[1], 0.36, 1e-12);
  EXPECT_NEAR(t[2], 0.41, 1e-12);
  // Shorter than two spacings: one point in the middle.
  t = Points(1.0, 0.5, 0.58, cpDoNotCare, cpDoNotCare);
  ASSERT_EQ(t.size(), 1u);
  EXPECT_NEAR(t[0], 0.54, 1e-12);
  // Only the first end decided, a corner left to another edge: 0.3 / 0.05
  // = 6 points from t1 on, none at the corner.
  t = Points(1.0, 0, 0.3, cpDoNotCreate, cpDoNotCare);
  ASSERT_EQ(t.size(), 5u);
  EXPECT_NEAR(t[0], 0.3 / 6, 1e-12);
  // A switched-off pair gets no points.
  Engine.IncidenceMatrixMode = imManualSettings;
  Engine.GetSettings(0)->fLocalActive = false;
  EXPECT_TRUE(Points(1.0, 0, 1, cpCreate, cpCreate).empty());
  EXPECT_EQ(E->ContactPointHeap1.Length(), 0);
}

TEST_F(ClippedSegmentPoints, BadSpacingIsRefusedAndPointsAreCapped) {
  std::vector<std::string> shown;
  auto old = platform::SetMessageHandler([&](const platform::TMessageRequest& r) {
    shown.push_back(r.Text);
    return platform::TMessageAnswer{platform::mrOk, false};
  });
  for (double bad : {0.0, -1.0, std::nan("")}) Engine.SetDeltaLength(bad);
  EXPECT_EQ(Engine.DeltaLength(), 0.05);
  EXPECT_EQ(shown.size(), 1u);
  // A fine spacing: no more than the cap on one segment, said once.
  Engine.SetDeltaLength(1e-6);
  EXPECT_EQ(Points(1.0, 0, 1, cpCreate, cpCreate).size(), size_t(2 + T3DClippingForces::MaxPointsPerSegment));
  EXPECT_LE(Points(1.0, 0.2, 0.9, cpDoNotCare, cpDoNotCare).size(), size_t(T3DClippingForces::MaxPointsPerSegment));
  EXPECT_EQ(shown.size(), 2u);
  // Every point's force is one object: idle ones only in the free list.
  std::set<TObject*> forces;
  E->ForEachPoint([&](T3DContactPoint& p) { EXPECT_TRUE(forces.insert(p.fSimContPlanePoint).second); });
  E->Init();
  EXPECT_EQ(int(FreePointForces->size()), CreatedPointForces() - Created0);
  platform::SetMessageHandler(old);
}

}  // namespace
