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
#include <limits>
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
// the global parameters; "(none)" and k_Hz, Beta, F, F0 of the parameters
// the pair runs with otherwise, under the columns "k, Гц", "beta", "f" and
// "f0"; the check mark is the pair's own activity.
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
  EXPECT_EQ(b.SubItems, (std::vector<std::string>{"(none)", "50", "0.5", "0.125", "0.4"}));
  EXPECT_FALSE(b.Checked);
  // With all pairs in contact the row shows the global parameters it runs with.
  engine.IncidenceMatrixMode = imAllToAll;
  engine.Parameters = {0.75, 0.2, 0.35, 1.5e6};
  EXPECT_EQ(own->InitListItem().SubItems, (std::vector<std::string>{"(none)", "1500000", "0.75", "0.2", "0.35"}));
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

// Bodies flown off in a diverging run: spheres so far from the others that
// their cell numbers would not fit into 64 bits (or only just), on either
// side along each axis, two of them touching out there, one opposite. The pairs are
// still exactly the scan's, by the grid and by the kept candidates.
TEST(Polyhedral3DBroadPhase, SpheresFlownFarOffAreStillPairedExactly) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> u(-1, 1);
  struct TCase {
    const char* Name;
    TVector3 At;
  };
  const TCase cases[] = {{"1e30 along x", TVector3(1e30, 0, 0)},
                         {"-1e30 along y", TVector3(0, -1e30, 0)},
                         {"1e300 along z", TVector3(0, 0, 1e300)},
                         {"about 2^63 cells", TVector3(0x1p63, -0x1p63, 0x1p62)},
                         {"-1e19 on every axis", TVector3(-1e19, -1e19, -1e19)},
                         {"1e11, within reach", TVector3(1e11, 0, 0)}};
  for (const TCase& c : cases) {
    std::vector<TBroadSphere> S(60);
    for (TBroadSphere& s : S) {
      s.Center = TVector3(2 * u(rng), 2 * u(rng), 0.5 * u(rng));
      s.R = 0.2 + 0.05 * u(rng);
    }
    S[7].Center = c.At;
    S[31].Center = c.At + TVector3(0.1, 0, 0);  // touching (far out the 0.1 is lost to rounding)
    S[40].Center = -1.0 * c.At;
    const auto expected = ScanPairs(S, 0);
    ASSERT_NE(std::find(expected.begin(), expected.end(), std::pair<int, int>(7, 31)), expected.end()) << c.Name;
    TBroadPhase grid;
    TCoherentBroadPhase kept;
    for (int split : {0, 20}) {
      std::vector<std::pair<int, int>> pairs, kept3;
      grid.Pairs(S, split, pairs);
      for (const auto& p : pairs)
        if ((S[size_t(p.first)].Center - S[size_t(p.second)].Center).abs() < S[size_t(p.first)].R + S[size_t(p.second)].R)
          kept3.push_back(p);
      EXPECT_EQ(kept3, ScanPairs(S, split)) << c.Name << ", split " << split;
    }
    std::vector<std::pair<int, int>> a, b;
    grid.Pairs(S, 0, a);
    kept.Pairs(S, b);
    EXPECT_EQ(b, a) << c.Name;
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

// The kept candidates give exactly the grid's pairs frame after frame while
// the spheres drift (pairs coming and going as the spheres of fifty pairs
// close in on each other), and the grid is built again only when a sphere
// leaves its margin, changes its radius, or the count changes; spheres
// that are not finite are never kept.
TEST(Polyhedral3DBroadPhase, KeptCandidatesGiveTheGridsPairsWhileTheSpheresDrift) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> u(-1, 1);
  std::vector<TBroadSphere> S(400);
  for (TBroadSphere& s : S) {
    s.Center = TVector3(3 * u(rng), 3 * u(rng), 0.5 * u(rng));
    s.R = 0.15 + 0.05 * u(rng);
  }
  // Sphere 2k + 1 just out of reach of sphere 2k along x: boxes of
  // half-width R (grown by 1e-9 relative) apart by 0.002 more than the
  // sum of the radii.
  for (size_t k = 0; k < 50; ++k)
    S[2 * k + 1].Center = S[2 * k].Center + TVector3(S[2 * k].R + S[2 * k + 1].R + 0.002, 0, 0);
  S[5].R = 30;  // a floor
  TBroadPhase grid;
  TCoherentBroadPhase kept;
  std::vector<std::pair<int, int>> expected, got;
  size_t fewest = SIZE_MAX, most = 0;
  auto same = [&](const std::string& what) {
    grid.Pairs(S, 0, expected);
    kept.Pairs(S, got);
    EXPECT_EQ(got, expected) << what;
    fewest = std::min(fewest, got.size());
    most = std::max(most, got.size());
  };
  for (int frame = 0; frame < 40; ++frame) {
    for (TBroadSphere& s : S) s.Center += TVector3(u(rng), u(rng), u(rng)) * 2e-5;
    for (size_t k = 0; k < 50; ++k) S[2 * k + 1].Center += TVector3(-1e-4, 0, 0);
    same("drift, frame " + std::to_string(frame));
  }
  EXPECT_EQ(kept.Builds(), 1);
  EXPECT_GE(most, fewest + 40) << "the drifting pairs came to meet";
  S[123].Center += TVector3(0.5, 0, 0);
  same("a jump");
  EXPECT_EQ(kept.Builds(), 2);
  S[7].R *= 1.001;
  same("a radius changed");
  EXPECT_EQ(kept.Builds(), 3);
  S.pop_back();
  same("one sphere fewer");
  EXPECT_EQ(kept.Builds(), 4);
  S[9].Center[2] = std::numeric_limits<double>::quiet_NaN();
  same("a centre not a number");
  same("a centre not a number, again");
  S[9].Center[2] = 0;
  S[11].R = std::numeric_limits<double>::infinity();
  same("an infinite radius");
  EXPECT_EQ(kept.Builds(), 4);
  S[11].R = 0.1;
  same("all finite again");
  same("all finite again, kept");
  EXPECT_EQ(kept.Builds(), 5);
}

// Two engines with the same sets, pass after pass: one's far phase against
// the other's scan of every pair. The bodies drift a little every pass
// (the far phase keeps its candidates), one jumps next to a set whose
// pairs come earlier (the pass finds it out halfway and starts again, the
// settings still made in the order of the pairs), a set leaves the
// contact and comes back, the other mode decides a pair off, a body's
// pose is not a number. After every pass both hold the same records in the
// same order with bit-equal poses, have made the same settings in the
// same order, and leave every sphere, box and near-update flag alike.
TEST(Polyhedral3DFarPhase, PassAfterPassItGivesTheScansRecordsAndLeavesTheShellsAlike) {
  InitContactPools();
  T3DClippingForces fast, scan;
  std::vector<TVector3> cluster;
  for (int k = 0; k < 9; ++k) cluster.emplace_back(0.11 * (k % 3), 0.11 * (k / 3), 0);
  for (T3DClippingForces* e : {&fast, &scan}) {
    e->AddPrimitiveSet(BoxSet(3, 3, -0.1, 8, 8, 0.2));
    for (int i = 0; i < 160; ++i) {
      const double x = 0.3 * (i % 16), y = 0.3 * (i / 16);
      if (i % 20 == 7) e->AddPrimitiveSet(new TCustomContactPrimitives(nullptr));  // no primitives, no kind
      else if (i % 10 == 3) e->AddPrimitiveSet(BoxesSet(x - 0.11, y - 0.11, 0.04, cluster, 0.1, 0.1, 0.1));
      else e->AddPrimitiveSet(BoxSet(x + 0.02 * (i % 3), y, 0.144 + 0.1 * (i % 2), 0.29, 0.29, 0.29));
    }
  }
  const int n = fast.Count();
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> u(-1, 1);
  auto both = [&](auto&& Do) {
    Do(fast);
    Do(scan);
  };
  for (int pass = 0; pass < 16; ++pass) {
    std::vector<TVector3> step(static_cast<size_t>(n));
    for (TVector3& d : step) d = TVector3(u(rng), u(rng), u(rng)) * 1e-3;
    // Set 102, above the floor, next to set 3 (whose pairs come before its
    // own in the order of pairs).
    if (pass == 5) step[102] = TVector3(0.84 - 1.54, -1.8, 0);
    both([&](T3DClippingForces& e) {
      for (int i = 1; i < n; ++i) e.GetPrimitive(i)->BodyPosition->Shift += step[size_t(i)];
      if (pass == 8) e.GetPrimitive(30)->SetContactType(cpZSurface);
      if (pass == 10) e.GetPrimitive(30)->SetContactType(cpGeneral);
      if (pass == 12) {
        e.IncidenceMatrixMode = imManualSettings;
        e.GetSettingsByPrimitiveIndices(0, 41)->fLocalActive = false;
      }
      if (pass == 13) e.IncidenceMatrixMode = imAllToAll;
      if (pass == 14) e.GetPrimitive(50)->BodyPosition->Shift[3] = std::numeric_limits<double>::quiet_NaN();
      if (pass == 15) e.GetPrimitive(50)->BodyPosition->Shift[3] = 0.1;
    });
    fast.DoFarContact();
    scan.DoFarContactAllPairs();
    const std::string at = "pass " + std::to_string(pass);
    TFarContactHeap& F = fast.FarContactHeap();
    TFarContactHeap& A = scan.FarContactHeap();
    ASSERT_EQ(F.Length(), A.Length()) << at;
    // The records by the places of their primitives.
    auto place = [](const TCustomContactPrimitive* p) {
      return std::make_pair(p->Owner->GlobalIndex, p->Owner->PrimitiveList().IndexOf(p));
    };
    for (int k = 0; k < F.Length(); ++k) {
      const TFarContactHeapElement& f = *F.GetItem(k);
      const TFarContactHeapElement& a = *A.GetItem(k);
      ASSERT_EQ(place(f.Primitive1), place(a.Primitive1)) << at << " record " << k;
      ASSERT_EQ(place(f.Primitive2), place(a.Primitive2)) << at << " record " << k;
      for (int r = 1; r <= 3; ++r) {
        EXPECT_EQ(f.Rij[r], a.Rij[r]) << at << " record " << k;
        for (int c = 1; c <= 3; ++c) EXPECT_EQ(f.Aij[r][c], a.Aij[r][c]) << at << " record " << k;
      }
    }
    ASSERT_EQ(fast.MadeSettingCount(), scan.MadeSettingCount()) << at;
    for (int k = 0; k < fast.MadeSettingCount(); ++k) {
      EXPECT_EQ(fast.MadeSetting(k)->Primitives1->GlobalIndex, scan.MadeSetting(k)->Primitives1->GlobalIndex) << at;
      EXPECT_EQ(fast.MadeSetting(k)->Primitives2->GlobalIndex, scan.MadeSetting(k)->Primitives2->GlobalIndex) << at;
    }
    auto sameVector = [&](const TVector3& x, const TVector3& y, const std::string& what) {
      for (int r = 1; r <= 3; ++r)
        if (!(x[r] == y[r] || (std::isnan(x[r]) && std::isnan(y[r])))) {
          ADD_FAILURE() << at << ": " << what;
          return;
        }
    };
    for (int i = 0; i < n; ++i) {
      TCustomContactPrimitives* s = fast.GetPrimitive(i);
      TCustomContactPrimitives* t = scan.GetPrimitive(i);
      const std::string set = "set " + std::to_string(i);
      sameVector(AsSphere(s->Shells[0])->Center0, AsSphere(t->Shells[0])->Center0, set + " sphere");
      ASSERT_EQ(s->Count(), t->Count());
      for (int k = 0; k < s->Count(); ++k) {
        TCustomContactPrimitive* p = s->Primitives(k);
        TCustomContactPrimitive* q = t->Primitives(k);
        const std::string prim = set + " primitive " + std::to_string(k);
        EXPECT_EQ(p->fNeedUpdateNearContact, q->fNeedUpdateNearContact) << at << ": " << prim;
        sameVector(AsSphere(p->Shells[0])->Center0, AsSphere(q->Shells[0])->Center0, prim + " sphere");
        const TShellBox* b = AsBox(p->Shells[1]);
        const TShellBox* c = AsBox(q->Shells[1]);
        ASSERT_EQ(b->fShellNeedUpdate, c->fShellNeedUpdate) << at << ": " << prim;
        sameVector(b->Center.Point0, c->Center.Point0, prim + " box centre");
        for (int r = 0; r < 3; ++r) sameVector(b->Normals0[size_t(r)], c->Normals0[size_t(r)], prim + " box axis");
        for (int r = 0; r < 8; ++r) sameVector(b->Vertices[size_t(r)].Point0, c->Vertices[size_t(r)].Point0, prim + " box corner");
      }
    }
    // The near phase would take the primitives of the next pass afresh.
    for (int i = 0; i < n; ++i) {
      fast.GetPrimitive(i)->UpdateNowForNearContact();
      scan.GetPrimitive(i)->UpdateNowForNearContact();
    }
  }
  EXPECT_GT(fast.FarContactHeap().Length(), 200) << "records of box against box, not only against the floor";
  // Found anew at the first pass, after the jump, the set coming back, the
  // pose not a number and back: not at every pass.
  EXPECT_LE(fast.FarCandidateBuilds(), 6);
}

// The far phase over kept candidates finds out that a set jumped only when
// it reaches that set's first candidate: here after the pair (2, 3),
// whose spheres have just come to meet, while the jump made the pair
// (1, 4), earlier in the order of pairs. The pass starts again, and the
// settings are made as the scan makes them: (1, 4) before (2, 3).
TEST(Polyhedral3DFarPhase, SettingsAreMadeInThePairsOrderWhenThePassStartsAgain) {
  InitContactPools();
  T3DClippingForces fast, scan;
  // Box spheres of radius sqrt(3) 0.1; sets 2 and 3, and 3 and 4, 0.005 too
  // far apart to meet; thirty more far away.
  const double apart = 2 * std::sqrt(3.0) * 0.1 + 0.005;
  for (T3DClippingForces* e : {&fast, &scan}) {
    e->AddPrimitiveSet(BoxSet(-50, 0, 0, 0.2, 0.2, 0.2));
    e->AddPrimitiveSet(BoxSet(0, 0, 0, 0.2, 0.2, 0.2));
    e->AddPrimitiveSet(BoxSet(10, 0, 0, 0.2, 0.2, 0.2));
    e->AddPrimitiveSet(BoxSet(10 + apart, 0, 0, 0.2, 0.2, 0.2));
    e->AddPrimitiveSet(BoxSet(10 + 2 * apart, 0, 0, 0.2, 0.2, 0.2));
    for (int k = 0; k < 30; ++k) e->AddPrimitiveSet(BoxSet(100 + 5 * k, 0, 0, 0.2, 0.2, 0.2));
  }
  auto made = [](const T3DClippingForces& e) {
    std::vector<std::pair<int, int>> r;
    for (int k = 0; k < e.MadeSettingCount(); ++k)
      r.emplace_back(e.MadeSetting(k)->Primitives1->GlobalIndex, e.MadeSetting(k)->Primitives2->GlobalIndex);
    return r;
  };
  for (int pass = 0; pass < 3; ++pass) {
    if (pass == 2)
      for (T3DClippingForces* e : {&fast, &scan}) {
        e->GetPrimitive(3)->BodyPosition->Shift[1] -= 0.008;  // within the margin
        e->GetPrimitive(4)->BodyPosition->Shift = TVector3(0.15, 0, 0);
      }
    fast.DoFarContact();
    scan.DoFarContactAllPairs();
  }
  EXPECT_EQ(made(scan), (std::vector<std::pair<int, int>>{{1, 4}, {2, 3}}));
  EXPECT_EQ(made(fast), made(scan));
  EXPECT_EQ(fast.FarContactHeap().Length(), 1);  // the boxes of (1, 4) overlap, those of (2, 3) not
  EXPECT_EQ(fast.FarCandidateBuilds(), 2);
}

// The far heap's look-up by primitives: the first record of the pair in
// either order, records appended after a look-up found by the next one, a
// pair given twice found at its first record, nothing after emptying,
// and the same answers as a scan of the records over a thousand pairs.
TEST(Polyhedral3DFarPhase, HeapFindsTheFirstRecordOfAPairInEitherOrder) {
  std::vector<TContactPolyhedron> P(60);
  TFarContactHeap heap;
  auto add = [&heap](TContactPolyhedron& a, TContactPolyhedron& b) { heap.Append(&a, &b, TVector3(0.0), numerics::TMatrix3(1.0)); };
  add(P[0], P[1]);
  add(P[2], P[3]);
  EXPECT_EQ(heap.FindByPrimitive(&P[1], &P[0]), heap.GetItem(0));
  EXPECT_EQ(heap.FindByPrimitive(&P[2], &P[3]), heap.GetItem(1));
  EXPECT_EQ(heap.FindByPrimitive(&P[0], &P[3]), nullptr);
  add(P[3], P[2]);  // the pair again, the other way round
  add(P[0], P[3]);
  EXPECT_EQ(heap.FindByPrimitive(&P[2], &P[3]), heap.GetItem(1));
  EXPECT_EQ(heap.FindByPrimitive(&P[3], &P[0]), heap.GetItem(3));
  heap.SetLength(0);
  EXPECT_EQ(heap.FindByPrimitive(&P[0], &P[1]), nullptr);
  // A thousand pairs (the index grows many times), some given twice.
  std::mt19937 rng(3);
  std::uniform_int_distribution<int> pick(0, 59);
  for (int k = 0; k < 1000; ++k) {
    const int a = pick(rng), b = pick(rng);
    add(P[size_t(a)], P[size_t(b)]);
    if (k % 97 == 0) heap.FindByPrimitive(&P[0], &P[0]);  // indexed part way
  }
  for (int a = 0; a < 60; ++a)
    for (int b = 0; b < 60; ++b) {
      TFarContactHeapElement* first = nullptr;
      for (int k = 0; k < heap.Length() && !first; ++k) {
        TFarContactHeapElement* e = heap.GetItem(k);
        if ((e->Primitive1 == &P[size_t(a)] && e->Primitive2 == &P[size_t(b)]) ||
            (e->Primitive1 == &P[size_t(b)] && e->Primitive2 == &P[size_t(a)]))
          first = e;
      }
      ASSERT_EQ(heap.FindByPrimitive(&P[size_t(a)], &P[size_t(b)]), first) << a << " " << b;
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
