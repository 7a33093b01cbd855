#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <random>
#include <set>
#include <sstream>

#include "modules/ballast/Collision.h"

using namespace zq::modules::ballast;
using zq::numerics::TVector3;

namespace {

constexpr double pi = std::numbers::pi;

TVector3 P(const TPlaneAxes& a, double x, double y) {
  TVector3 v(0.0);
  v[a.x] = x;
  v[a.y] = y;
  return v;
}

std::unique_ptr<TPolygon> Poly(const TPlaneAxes& a, const std::vector<std::pair<double, double>>& pts) {
  auto g = std::make_unique<TPolygon>(0, a);
  std::vector<TVector3> v;
  for (auto [x, y] : pts) v.push_back(P(a, x, y));
  g->InitDataStructure(v);
  return g;
}

std::unique_ptr<TCircle> Circle(const TPlaneAxes& a, double r, double x, double y, double adhesion = 0) {
  auto c = std::make_unique<TCircle>(0, a);
  c->InitDataStructure(r, adhesion);
  c->Position = P(a, x, y);
  return c;
}

// A random star polygon of about the size r, its outline about the body
// origin.
std::vector<std::pair<double, double>> Star(std::mt19937_64& rng, double r) {
  std::uniform_real_distribution<double> U(0, 1);
  const int k = 3 + int(U(rng) * 8);
  std::vector<std::pair<double, double>> p;
  for (int i = 0; i < k; ++i) {
    const double ang = 2 * pi * (i + 0.7 * U(rng)) / k;
    const double rr = r * (0.4 + 0.6 * U(rng));
    p.push_back({rr * std::cos(ang), rr * std::sin(ang)});
  }
  return p;
}

// Counts the contact elements given and taken back.
struct TElementCounter : TContactElementSink {
  int Created = 0, Removed = 0;
  std::vector<TPairContactParameters> Given;
  std::set<void*> Live;
  void* CreateElement(const TCustomCollisionPair&, const TPairContactParameters& p) override {
    ++Created;
    Given.push_back(p);
    void* e = new int(Created);
    Live.insert(e);
    return e;
  }
  void RemoveElement(const TCustomCollisionPair&, void* e) override {
    ++Removed;
    EXPECT_EQ(Live.erase(e), 1u);
    delete static_cast<int*>(e);
  }
};

// A layer: N particles (circles and polygons) in a box of the three walls,
// then S sleepers. Bodies are placed at random.
struct TLayer {
  TBallastParameters B;
  std::unique_ptr<TCollisionHandler> H;
  std::vector<TGrain*> G;
  std::mt19937_64 rng;
  TLayer(int N, int S, uint64_t seed, TBallastPlane plane = bpYZ) : rng(seed) {
    B.SetBallastPlane(plane);
    B.BallastBodyCount = N;
    H = std::make_unique<TCollisionHandler>(B, N + 3 + S);
    const TPlaneAxes a = B.Axes;
    std::uniform_real_distribution<double> U(0, 1);
    for (int i = 0; i < N; ++i) {
      std::unique_ptr<TGrain> g;
      if (U(rng) < 0.3)
        g = Circle(a, 0.02 + 0.03 * U(rng), 0, 0, 0.005);
      else
        g = Poly(a, Star(rng, 0.03 + 0.04 * U(rng)));
      Add(std::move(g));
    }
    Add(Poly(a, {{-0.1, 0}, {0, 0}, {0, 2}, {-0.1, 2}}));  // left wall
    Add(Poly(a, {{0, -0.1}, {2, -0.1}, {2, 0}, {0, 0}}));  // bottom
    Add(Poly(a, {{2, 0}, {2.1, 0}, {2.1, 2}, {2, 2}}));    // right wall
    for (int s = 0; s < S; ++s) Add(Poly(a, {{-0.2, -0.05}, {0.2, -0.05}, {0.2, 0.05}, {-0.2, 0.05}}));
    Scatter();
  }
  void Add(std::unique_ptr<TGrain> g) {
    G.push_back(g.get());
    H->AddBody(std::move(g));
  }
  // Moves every particle and sleeper to a random place (and turn).
  void Scatter() {
    std::uniform_real_distribution<double> U(0, 1);
    const TPlaneAxes a = B.Axes;
    const int n = B.BallastBodyCount;
    for (size_t i = 0; i < G.size(); ++i) {
      if (int(i) >= n && int(i) < n + 3) continue;
      G[i]->Position = P(a, 0.05 + 1.9 * U(rng), 0.05 + 0.6 * U(rng));
      const double phi = 2 * pi * U(rng);
      zq::numerics::TMatrix3 m(1.0);
      m[a.x][a.x] = std::cos(phi);
      m[a.x][a.y] = std::sin(phi);
      m[a.y][a.x] = -std::sin(phi);
      m[a.y][a.y] = std::cos(phi);
      G[i]->Orientation = m;
    }
  }
};

// The intervals a pass gives a grain (after Update).
void Interval(const TGrain& g, const TPlaneAxes& a, int axis, double& lo, double& hi) {
  if (g.gType() == gtCircle) {
    lo = g.C[axis] - g.max_rad;
    hi = g.C[axis] + g.max_rad;
    return;
  }
  lo = 1e10;
  hi = -1e10;
  for (const TBallastOriVertex& r : static_cast<const TPolygon&>(g).OriVertices) {
    lo = std::min(lo, r.rg[axis]);
    hi = std::max(hi, r.rg[axis]);
  }
  (void)a;
}

std::set<std::pair<int, int>> BruteForce(TLayer& L) {
  std::set<std::pair<int, int>> s;
  const TPlaneAxes a = L.B.Axes;
  const int m = int(L.G.size());
  for (int i = 0; i < m; ++i)
    for (int j = i + 1; j < m; ++j) {
      if (!L.B.IsParticle(i + 1) && !L.B.IsParticle(j + 1)) continue;
      if (L.G[size_t(i)]->Empty || L.G[size_t(j)]->Empty) continue;
      bool overlap = true;
      for (int axis : {a.x, a.y}) {
        double l1, h1, l2, h2;
        Interval(*L.G[size_t(i)], a, axis, l1, h1);
        Interval(*L.G[size_t(j)], a, axis, l2, h2);
        overlap = overlap && l1 < h2 && l2 < h1;
      }
      if (overlap) s.insert({i, j});
    }
  return s;
}

}  // namespace

TEST(SweepAndPrune, NarrowPhaseSeesExactlyTheOverlappingPairsOnceEach) {
  for (uint64_t seed : {1u, 2u, 3u}) {
    for (TBallastPlane plane : {bpYZ, bpXY}) {
      TElementCounter sink;  // outlives the layer's pairs
      TLayer L(200, 2, seed, plane);
      L.B.Elements = &sink;
      int removedBefore = 0, createdBefore = 0;
      std::map<std::pair<int, int>, int> seen;
      L.H->OnCandidate = [&](int i, int j) { ++seen[{i, j}]; };
      for (int pass = 0; pass < 4; ++pass) {
        seen.clear();
        L.H->Refresh();
        const auto expected = BruteForce(L);
        std::set<std::pair<int, int>> got;
        for (auto [p, n] : seen) {
          EXPECT_EQ(n, 1) << p.first << ' ' << p.second;
          EXPECT_LT(p.first, p.second);
          got.insert(p);
        }
        EXPECT_EQ(got, expected) << "seed " << seed << " pass " << pass;
        EXPECT_GT(expected.size(), 50u);
        // The heap holds the pairs of this pass only, and only of bodies
        // that may touch; every pair has its element.
        int pairs = 0;
        for (int k = 0; k < L.H->CollisionHeap.Count(); ++k) {
          const TCollisionPairList& l = L.H->CollisionHeap.Items(k);
          EXPECT_TRUE(L.B.IsParticle(l.iBody1) || L.B.IsParticle(l.iBody2));
          EXPECT_GT(l.Count(), 0);
          EXPECT_TRUE(L.H->CollisionHeap.Exists(l.iBody1, l.iBody2));
          for (int q = 0; q < l.Count(); ++q) {
            EXPECT_TRUE(l.Items(q).cpUpdated);
            EXPECT_NE(l.Items(q).Element, nullptr);
            ++pairs;
          }
        }
        EXPECT_EQ(int(sink.Live.size()), pairs);
        if (pass > 0) {
          EXPECT_GT(sink.Removed, removedBefore);  // pairs went
          EXPECT_GT(sink.Created, createdBefore);  // and came
        }
        removedBefore = sink.Removed;
        createdBefore = sink.Created;
        L.Scatter();
      }
    }
  }
}

TEST(SweepAndPrune, ABodyHoldingTheOtherOnOneAxisAndHeldOnTheOtherIsACandidate) {
  TBallastParameters B;
  B.BallastBodyCount = 2;
  const TPlaneAxes a = B.Axes;
  TCollisionHandler H(B, 2);
  H.AddBody(Poly(a, {{-1, -0.1}, {1, -0.1}, {1, 0.1}, {-1, 0.1}}));  // wide and flat
  H.AddBody(Poly(a, {{-0.1, -1}, {0.1, -1}, {0.1, 1}, {-0.1, 1}}));  // narrow and tall
  int seen = 0;
  H.OnCandidate = [&](int, int) { ++seen; };
  H.Refresh();
  EXPECT_EQ(seen, 1);
}

TEST(SweepAndPrune, EmptyGrainsAndPairsOfNonParticlesAreNeverTested) {
  TLayer L(30, 2, 5);
  // Pile everything on one spot: every interval overlaps every other.
  for (size_t i = 0; i < L.G.size(); ++i) L.G[i]->Position = P(L.B.Axes, 0.5, 0.5);
  auto empty = std::make_unique<TPolygon>(0, L.B.Axes);
  empty->InitDataStructure(std::vector<TVector3>{});
  ASSERT_TRUE(empty->Empty);
  // Swap the empty grain in as particle 1 by a new layer of the same bodies.
  TBallastParameters B;
  B.BallastBodyCount = 3;
  TCollisionHandler H(B, 3 + 3);
  H.AddBody(std::move(empty));
  H.AddBody(Circle(B.Axes, 0.1, 0, 0));
  H.AddBody(Circle(B.Axes, 0.1, 0.05, 0.05));
  H.AddBody(Poly(B.Axes, {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}));
  H.AddBody(Poly(B.Axes, {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}));
  H.AddBody(Poly(B.Axes, {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}));
  std::set<std::pair<int, int>> seen;
  H.OnCandidate = [&](int i, int j) { seen.insert({i, j}); };
  H.Refresh();
  // Particles 2 and 3 meet each other and the three walls; the walls never
  // meet each other, the empty grain meets nobody.
  const std::set<std::pair<int, int>> expected = {{1, 2}, {1, 3}, {1, 4}, {1, 5}, {2, 3}, {2, 4}, {2, 5}};
  EXPECT_EQ(seen, expected);
  EXPECT_FALSE(H.CollisionHeap.Allowed(4, 5));
  EXPECT_FALSE(H.CollisionHeap.Allowed(5, 6));
  EXPECT_TRUE(H.CollisionHeap.Allowed(2, 6));
  for (int k = 0; k < H.CollisionHeap.Count(); ++k) {
    const TCollisionPairList& l = H.CollisionHeap.Items(k);
    EXPECT_TRUE(B.IsParticle(l.iBody1) || B.IsParticle(l.iBody2));
  }
}

TEST(CollisionPairs, CirclesWhoseIntervalsOverlapGetAPairEvenWhenApart) {
  TBallastParameters B;
  B.BallastBodyCount = 2;
  TElementCounter sink;
  B.Elements = &sink;
  TCollisionHandler H(B, 2);
  H.AddBody(Circle(B.Axes, 1, 0, 0));
  H.AddBody(Circle(B.Axes, 1, 1.6, 1.6));  // centres 2.26 apart
  H.Refresh();
  ASSERT_EQ(H.CollisionHeap.Count(), 1);
  const TCollisionPairList& l = H.CollisionHeap.Items(0);
  ASSERT_EQ(l.Count(), 1);
  EXPECT_EQ(l.Items(0).cpType, cptCircleCircle);
  EXPECT_EQ(sink.Created, 1);
  // Found again: the same pair, no second element.
  H.Refresh();
  EXPECT_EQ(sink.Created, 1);
  EXPECT_EQ(H.CollisionHeap.Items(0).Count(), 1);
  // Moved apart: gone at the end of the next pass with its list and element.
  H.Grains(1).Position = P(B.Axes, 5, 5);
  H.Refresh();
  EXPECT_EQ(H.CollisionHeap.Count(), 0);
  EXPECT_FALSE(H.CollisionHeap.Exists(1, 2));
  EXPECT_EQ(sink.Removed, 1);
}

namespace {

// Square [0,1]^2 (body 1) and a triangle (body 2) whose lowest vertex dips
// 0.05 into the square's top edge.
void SquareAndDippingTriangle(TBallastParameters& B, TCollisionHandler& H, double dip = 0.05) {
  H.AddBody(Poly(B.Axes, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
  H.AddBody(Poly(B.Axes, {{0.5, 1 - dip}, {0.9, 1.5}, {0.1, 1.5}}));
}

}  // namespace

TEST(CollisionPairs, AVertexDippingIntoAnEdgeMakesOneVertexEdgePair) {
  TBallastParameters B;
  B.BallastBodyCount = 2;
  TElementCounter sink;
  B.Elements = &sink;
  TCollisionHandler H(B, 2);
  SquareAndDippingTriangle(B, H);
  H.Refresh();
  ASSERT_EQ(H.CollisionHeap.Count(), 1);
  const TCollisionPairList& l = H.CollisionHeap.Items(0);
  ASSERT_EQ(l.Count(), 1);
  const TCustomCollisionPair& p = l.Items(0);
  EXPECT_EQ(p.cpType, cptVertexEdge);
  auto& sq = static_cast<TPolygon&>(H.Grains(0));
  auto& tr = static_cast<TPolygon&>(H.Grains(1));
  EXPECT_EQ(p.ce, &sq.OriVertices[2]);  // the top edge, from (1, 1) to (0, 1)
  EXPECT_EQ(p.cv, &tr.OriVertices[0]);
  EXPECT_EQ(p.ibd1, 1);
  EXPECT_EQ(p.ibd2, 2);
  EXPECT_EQ(sink.Created, 1);
}

TEST(CollisionPairs, AVertexUnderTwoEdgesPairsWithTheShallowerOne) {
  // A "C" open to the right: the top edge of its lower arm at 1 and that of
  // its upper arm at 1.05. The tip of a triangle sits 0.01 under the first
  // and 0.06 under the second; both are within the contact depth.
  TBallastParameters B;
  B.BallastBodyCount = 2;
  TCollisionHandler H(B, 2);
  H.AddBody(Poly(B.Axes, {{0, 0}, {2, 0}, {2, 1}, {0.5, 1}, {0.5, 1.02}, {2, 1.02}, {2, 1.05}, {0, 1.05}}));
  H.AddBody(Poly(B.Axes, {{1.2, 0.99}, {1.6, 1.5}, {0.8, 1.5}}));
  auto& c = static_cast<TPolygon&>(H.Grains(0));
  for (TBallastOriVertex& r : c.OriVertices) r.Depth = 0.5;
  H.Refresh();
  ASSERT_EQ(H.CollisionHeap.Count(), 1);
  const TCollisionPairList& l = H.CollisionHeap.Items(0);
  ASSERT_EQ(l.Count(), 1);
  EXPECT_EQ(l.Items(0).ce, &c.OriVertices[2]);
  // Both edges are penetrated on their own.
  EXPECT_TRUE(VertexPenetratesEdge(c.OriVertices[2], static_cast<TPolygon&>(H.Grains(1)).OriVertices[0], B.Axes));
  EXPECT_TRUE(VertexPenetratesEdge(c.OriVertices[6], static_cast<TPolygon&>(H.Grains(1)).OriVertices[0], B.Axes));
}

TEST(CollisionPairs, TooDeepOrReflexVerticesMakeNoContact) {
  {
    // The square's contact depth is min(Rad, shortest edge) = |(0.05, 0.05)|.
    TBallastParameters B;
    B.BallastBodyCount = 2;
    TCollisionHandler H(B, 2);
    SquareAndDippingTriangle(B, H, 0.08);
    H.Refresh();
    EXPECT_EQ(H.CollisionHeap.Count(), 0);
  }
  {
    const TPlaneAxes a = PlaneAxes(bpYZ);
    auto edge = Poly(a, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    auto dart = Poly(a, {{0.5, 0.98}, {0.9, 1.5}, {0.5, 1.2}, {0.1, 1.5}});  // vertex 2 reflex
    dart->Position = P(a, 0, -0.2);  // the reflex vertex now dips 0.02
    edge->Update();
    dart->Update();
    ASSERT_FALSE(dart->OriVertices[2].Convex);
    EXPECT_FALSE(VertexPenetratesEdge(edge->OriVertices[2], dart->OriVertices[2], a));
    EXPECT_NEAR(edge->OriVertices[2].Dist, 0, 1e-12);  // not even measured
  }
}

TEST(CollisionPairs, SphereModeMakesNoVertexEdgePairs) {
  TBallastParameters B;
  B.BallastBodyCount = 3;
  B.Sphere = true;
  TElementCounter sink;
  B.Elements = &sink;
  TCollisionHandler H(B, 3);
  SquareAndDippingTriangle(B, H);
  H.AddBody(Circle(B.Axes, 0.2, 0.5, -0.15));  // dips 0.05 into the bottom edge
  H.Refresh();
  ASSERT_EQ(H.CollisionHeap.Count(), 1);
  const TCollisionPairList& l = H.CollisionHeap.Items(0);
  EXPECT_EQ(l.iBody1, 1);
  EXPECT_EQ(l.iBody2, 3);
  ASSERT_EQ(l.Count(), 1);
  EXPECT_EQ(l.Items(0).cpType, cptEdgeCircle);
  EXPECT_EQ(l.Items(0).ce, &static_cast<TPolygon&>(H.Grains(0)).OriVertices[0]);
}

TEST(CollisionPairs, ACircleAtACornerGetsVertexAndEdgePairs) {
  TBallastParameters B;
  B.BallastBodyCount = 2;
  TCollisionHandler H(B, 2);
  H.AddBody(Poly(B.Axes, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
  // Centre 0.28 from the corner (1, 1), radius 0.3: the corner is inside
  // the circle by 0.02; the centre projects onto neither edge.
  const double d = 0.28 / std::sqrt(2.0);
  H.AddBody(Circle(B.Axes, 0.3, 1 + d, 1 + d));
  H.Refresh();
  ASSERT_EQ(H.CollisionHeap.Count(), 1);
  const TCollisionPairList& l = H.CollisionHeap.Items(0);
  ASSERT_EQ(l.Count(), 1);
  EXPECT_EQ(l.Items(0).cpType, cptVertexCircle);
  EXPECT_EQ(l.Items(0).cv, &static_cast<TPolygon&>(H.Grains(0)).OriVertices[2]);
}

TEST(CollisionPairs, PolygonsOfManyVerticesAreCheckedWhole) {
  // A comb of 120 teeth whose tips dip 0.01 into the flat bottom of a
  // plank: 120 penetrating vertices among 246, more than a fixed table of
  // 100 distances would hold.
  TBallastParameters B;
  B.BallastBodyCount = 2;
  TCollisionHandler H(B, 2);
  const int n = 120;
  const double w = 0.1, W = n * w;
  std::vector<std::pair<double, double>> comb = {{0, -1}, {W, -1}, {W, -0.2}};
  for (int k = n - 1; k >= 0; --k) {
    comb.push_back({k * w + w / 2, 0.01});
    comb.push_back({k * w, -0.2});
  }
  H.AddBody(Poly(B.Axes, comb));
  H.AddBody(Poly(B.Axes, {{-0.5, 0}, {W + 0.5, 0}, {W + 0.5, 1}, {-0.5, 1}}));
  H.Refresh();
  ASSERT_EQ(H.CollisionHeap.Count(), 1);
  const TCollisionPairList& l = H.CollisionHeap.Items(0);
  ASSERT_EQ(l.Count(), n);
  auto& plank = static_cast<TPolygon&>(H.Grains(1));
  std::set<PBallastOriVertex> tips;
  for (int k = 0; k < l.Count(); ++k) {
    EXPECT_EQ(l.Items(k).cpType, cptVertexEdge);
    EXPECT_EQ(l.Items(k).ce, &plank.OriVertices[0]);
    EXPECT_NEAR(l.Items(k).cv->rg[B.Axes.y], 0.01, 1e-15);
    EXPECT_TRUE(tips.insert(l.Items(k).cv).second);
  }
}

namespace {

// A regular 12-gon of circumradius R about (cx, cy), its first vertex at the
// angle a0 (radians), counter-clockwise.
std::vector<std::pair<double, double>> Dodecagon(double R, double cx, double cy, double a0) {
  std::vector<std::pair<double, double>> p;
  for (int k = 0; k < 12; ++k) {
    const double a = a0 + k * pi / 6;
    p.push_back({cx + R * std::cos(a), cy + R * std::sin(a)});
  }
  return p;
}

}  // namespace

TEST(CollisionPairs, AVertexOfAManySidedGrainIsFoundDownToTheEdgesContactDepth) {
  // Two 12-gons of circumradius 1. The lower one has a flat top edge at
  // height cos(15°) (its vertices at 15° + 30°k); its contact depth is
  // min(Rad, side) = 2·sin(15°). The upper one points a vertex (at -90°)
  // down into that edge, turned by a small angle, so that the vertex moves
  // a distance dip / cos(turn) along its bisector to the edge line.
  const TPlaneAxes a = PlaneAxes(bpYZ);
  const double R = 1, top = R * std::cos(pi / 12), depth = 2 * R * std::sin(pi / 12);
  struct TCase {
    double dip;   // how far the vertex is under the edge line
    double turn;  // the upper grain's turn, radians
    bool found;
  };
  const TCase cases[] = {
      {0.2 * R, 0, true},            // a tenth of the grain's diameter
      {0.5 * depth, 0, true},
      {0.95 * depth, 0, true},
      {0.8 * depth, 20 * pi / 180, true},    // 0.85 of the depth along the bisector
      {0.95 * depth, 20 * pi / 180, false},  // 1.01 of the depth along the bisector
      {1.05 * depth, 0, false},             // deeper than the edge takes contacts
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "dip " << c.dip << " turn " << c.turn);
    auto lower = Poly(a, Dodecagon(R, 0, 0, pi / 12));
    auto upper = Poly(a, Dodecagon(R, 0, 0, -pi / 2 + c.turn));
    // The vertex at the turned -90° lies at (R·sin(turn), -R·cos(turn)).
    upper->Position = P(a, -R * std::sin(c.turn), top - c.dip + R * std::cos(c.turn));
    lower->Update();
    upper->Update();
    ASSERT_NEAR(lower->OriVertices[2].Depth, depth, 1e-12);
    ASSERT_NEAR(upper->OriVertices[0].rg[a.y], top - c.dip, 1e-12);
    ASSERT_NEAR(upper->OriVertices[0].rg[a.x], 0, 1e-12);
    // Edge 2, from vertex 2 (75°) to vertex 3 (105°), is the flat top.
    EXPECT_EQ(VertexPenetratesEdge(lower->OriVertices[2], upper->OriVertices[0], a), c.found);
  }
}

TEST(CollisionPairs, A12GonPressedIntoAnEdgeMakesAVertexEdgePair) {
  // A 12-gon of circumradius 1 pointing a vertex down 0.2 and 0.4 (a tenth
  // and a fifth of its diameter) into the long top edge of a block whose contact
  // depth is that of the 12-gon, 2·sin(15°) = 0.518.
  for (const double dip : {0.2, 0.4}) {
    SCOPED_TRACE(dip);
    TBallastParameters B;
    B.BallastBodyCount = 2;
    TCollisionHandler H(B, 2);
    H.AddBody(Poly(B.Axes, {{-2, -4}, {2, -4}, {2, 0}, {-2, 0}}));
    for (TBallastOriVertex& r : static_cast<TPolygon&>(H.Grains(0)).OriVertices) r.Depth = 2 * std::sin(pi / 12);
    H.AddBody(Poly(B.Axes, Dodecagon(1, 0, 1 - dip, -pi / 2)));
    H.Refresh();
    // The tip and its two neighbours (0.134 higher) are under the edge.
    ASSERT_EQ(H.CollisionHeap.Count(), 1);
    const TCollisionPairList& l = H.CollisionHeap.Items(0);
    ASSERT_EQ(l.Count(), 3);
    auto& grain = static_cast<TPolygon&>(H.Grains(1));
    std::set<PBallastOriVertex> found;
    for (int k = 0; k < l.Count(); ++k) {
      EXPECT_EQ(l.Items(k).cpType, cptVertexEdge);
      EXPECT_EQ(l.Items(k).ce, &static_cast<TPolygon&>(H.Grains(0)).OriVertices[2]);
      found.insert(l.Items(k).cv);
    }
    EXPECT_EQ(found, (std::set<PBallastOriVertex>{&grain.OriVertices[11], &grain.OriVertices[0], &grain.OriVertices[1]}));
  }
}

TEST(CollisionPairs, ContactParametersFollowTheKindOfTheBodies) {
  TBallastParameters B;
  B.BallastBodyCount = 4;  // walls 5, 6 (bottom), 7; sleepers from 8
  B.cStiffWB = 11, B.cDissWB = 12, B.cStiffBtB = 21, B.cDissBtB = 22, B.cStiffS = 31, B.cDissS = 32;
  B.cStiffBB = 41, B.cDissBB = 42, B.cSlFricBB = 0.11, B.cStFricBB = 0.22;
  B.AdhesionForceBB = 5, B.AdhesionStiffnessBB = 500;
  B.Frequency = 10;
  B.DFraction = 0.1;
  B.BodyMass = [](int32_t) { return 1.0; };
  // Automatic method, F = 10 Hz, zeta = 0.1, two bodies of 1 kg (m = 0.5):
  // 0.5 * 100 * 39.476089 and 0.1 * 2 * 0.5 * 10 * 12.566.
  TPairContactParameters p = B.ContactParameters(1, 2, true, true);
  EXPECT_NEAR(p.Stiffness, 1973.80445, 1e-9);
  EXPECT_NEAR(p.Damping, 12.566, 1e-12);
  EXPECT_TRUE(p.HasAdhesion);
  EXPECT_EQ(p.AdhesionForce, 5);
  EXPECT_EQ(p.AdhesionStiffness, 500);
  EXPECT_EQ(p.SlidingFriction, 0.11);
  EXPECT_EQ(p.StaticFriction, 0.22);
  B.ContactMethod = cmManual;
  p = B.ContactParameters(1, 2, true, false);
  EXPECT_EQ(p.Stiffness, 41);
  EXPECT_FALSE(p.HasAdhesion);
  struct TCase {
    int a, b;
    bool both;
    double k, c;
  };
  const TCase cases[] = {
      {1, 6, true, 21, 22},   // bottom
      {6, 1, false, 21, 22},  // the polygon's body is the bottom
      {1, 6, false, 41, 42},  // only the particle is tested
      {5, 1, true, 11, 12},   // left wall
      {1, 7, true, 11, 12},   // right wall
      {1, 8, true, 31, 32},   // sleeper
      {6, 8, true, 31, 32},   // never met: the sleeper comes before the bottom
      {8, 5, true, 11, 12},   // never met: the wall comes first
  };
  for (const TCase& c : cases) {
    p = B.ContactParameters(c.a, c.b, c.both, true);
    EXPECT_EQ(p.Stiffness, c.k) << c.a << ' ' << c.b;
    EXPECT_EQ(p.Damping, c.c) << c.a << ' ' << c.b;
    EXPECT_EQ(p.SlidingFriction, 0.11);
    if (c.k != 41) {
      EXPECT_FALSE(p.HasAdhesion);
    }
  }
}

TEST(CollisionPairs, AdhesionOnlyForTwoCircleParticles) {
  TBallastParameters B;
  B.BallastBodyCount = 3;
  B.AdhesionForceBB = 2;
  B.BodyMass = [](int32_t) { return 1.0; };
  TElementCounter sink;
  B.Elements = &sink;
  TCollisionHandler H(B, 3 + 3);
  H.AddBody(Circle(B.Axes, 0.1, 0, 0));
  H.AddBody(Circle(B.Axes, 0.1, 0.15, 0));
  H.AddBody(Circle(B.Axes, 0.1, 5, 5));
  H.AddBody(Poly(B.Axes, {{-1, -2}, {1, -2}, {1, -0.09}, {-1, -0.09}}));  // left wall under the circles
  H.AddBody(Poly(B.Axes, {{10, 10}, {11, 10}, {11, 11}}));
  H.AddBody(Poly(B.Axes, {{20, 10}, {21, 10}, {21, 11}}));
  H.Refresh();
  ASSERT_EQ(sink.Given.size(), 3u);  // circle-circle, and each circle on the wall
  int withAdhesion = 0;
  for (const auto& p : sink.Given) withAdhesion += p.HasAdhesion;
  EXPECT_EQ(withAdhesion, 1);
}

TEST(ParticleFile, MatchesTheFixture) {
  TBallastParameters B;
  B.BallastBodyCount = 2;
  TCollisionHandler H(B, 2 + 3);
  auto sq = Poly(B.Axes, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  sq->Density = 2500;
  sq->Mass = 2500;
  H.AddBody(std::move(sq));
  auto c = Circle(B.Axes, 0.25, 3, 0);
  c->Density = 2650;
  c->Mass = -0.5;
  H.AddBody(std::move(c));
  for (int w = 0; w < 3; ++w) H.AddBody(Poly(B.Axes, {{0, 0}, {1, 0}, {1, 1}}));
  const auto name = (std::filesystem::temp_directory_path() / "ballast_particles.txt").string();
  H.SaveParticleParameters(name);
  auto bytes = [](const std::string& n) {
    std::ifstream in(n, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  };
  EXPECT_EQ(bytes(name), bytes(std::string(ZQ_BALLAST_TEST_DATA) + "/particle_parameters.txt"));
  std::filesystem::remove(name);

  TBallastParameters none;
  TCollisionHandler empty(none, 3);
  empty.SaveParticleParameters(name);
  EXPECT_EQ(bytes(name), "#, Min D, Max D, Square, Density, Mass\r\n");
  std::filesystem::remove(name);
}
