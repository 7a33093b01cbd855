// Bounding-sphere trees of contact surfaces: their build and the dual
// traversal, against brute-force overlap counts of random sphere sets.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <vector>

#include "sim/contact/parametric/BoundingTree.h"

using namespace zq;
using namespace zq::sim;
using numerics::TMatrix3;
using numerics::TVector3;

namespace {

graphics::TPSphere Sphere(double x, double y, double z, double r) {
  graphics::TPSphere s;
  s.Center = TVector3(x, y, z);
  s.Radius = r;
  return s;
}

// Every sphere below a node lies inside the node's sphere; the leaves of
// the subtree are appended to leaves.
void ExpectEnclosing(const TPCNode& n, std::vector<const graphics::TPSphere*>& leaves) {
  if (n.Leaf) {
    ASSERT_NE(n.PSphere, nullptr);
    leaves.push_back(n.PSphere);
    EXPECT_FALSE(n.Left || n.Right);
    return;
  }
  const size_t first = leaves.size();
  for (const TPCNode* c : {n.Left.get(), n.Right.get()}) {
    ASSERT_NE(c, nullptr);
    ExpectEnclosing(*c, leaves);
  }
  for (size_t i = first; i < leaves.size(); ++i)
    EXPECT_LE((leaves[i]->Center - n.Center).abs() + leaves[i]->Radius, n.Radius * (1 + 1e-12));
}

TMatrix3 Rotation(double a, double b) {
  TMatrix3 Rz(1.0), Rx(1.0);
  Rz[1][1] = std::cos(a), Rz[1][2] = -std::sin(a), Rz[2][1] = std::sin(a), Rz[2][2] = std::cos(a);
  Rx[2][2] = std::cos(b), Rx[2][3] = -std::sin(b), Rx[3][2] = std::sin(b), Rx[3][3] = std::cos(b);
  return Rz * Rx;
}

}  // namespace

TEST(BoundingTree, BuildsEnclosingNodesDownToOneSpherePerLeaf) {
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> u(-1, 1), r(0.01, 0.1);
  std::vector<graphics::TPSphere> spheres;
  for (int i = 0; i < 300; ++i) spheres.push_back(Sphere(u(gen), 0.2 * u(gen), u(gen), r(gen)));
  TPCBoundingTree t;
  t.Build(spheres);
  std::vector<const graphics::TPSphere*> leaves;
  ExpectEnclosing(*t.Root, leaves);
  ASSERT_EQ(leaves.size(), spheres.size());
  EXPECT_EQ(std::set<const graphics::TPSphere*>(leaves.begin(), leaves.end()).size(), spheres.size());
  for (const auto* s : leaves) EXPECT_LE((s->Center - t.Root->Center).abs() + s->Radius, t.Root->Radius);
}

TEST(BoundingTree, SplitRulesAndDegenerateArrays) {
  // One cell: the root is its leaf.
  std::vector<graphics::TPSphere> one = {Sphere(1, 2, 3, 0.5)};
  TPCBoundingTree t;
  t.Build(one);
  EXPECT_TRUE(t.Root->Leaf);
  EXPECT_EQ(t.Root->PSphere, &one[0]);
  EXPECT_DOUBLE_EQ(t.Root->Radius, 0.5);
  EXPECT_EQ(t.Root->Center, TVector3(1, 2, 3));

  // Split along x (the longest extent); the centre at the middle goes right.
  std::vector<graphics::TPSphere> row = {Sphere(2, 0, 0, 0.1), Sphere(0, 0.5, 0, 0.1), Sphere(1, 0, 0, 0.1)};
  t.Build(row);
  ASSERT_TRUE(t.Root->Left && t.Root->Right);
  EXPECT_TRUE(t.Root->Left->Leaf);
  EXPECT_EQ(t.Root->Left->PSphere, &row[1]);
  EXPECT_FALSE(t.Root->Right->Leaf);
  EXPECT_DOUBLE_EQ(t.Root->Radius, 0.1 + std::sqrt(1 + 0.25 * 0.25));
  // The order of the input is kept on each side.
  EXPECT_EQ(t.Root->Right->Left->PSphere, &row[2]);
  EXPECT_EQ(t.Root->Right->Right->PSphere, &row[0]);

  // Coinciding centres: halves by order, every sphere a leaf.
  std::vector<graphics::TPSphere> same(5, Sphere(1, 1, 1, 0.2));
  t.Build(same);
  EXPECT_EQ(t.Root->NodeCount(), 9);
  std::vector<const graphics::TPSphere*> leaves;
  ExpectEnclosing(*t.Root, leaves);
  EXPECT_EQ(leaves.size(), 5u);

  // No spheres: an empty root that meets nothing, from either side.
  std::vector<graphics::TPSphere> none;
  TPCBoundingTree empty;
  empty.Build(none);
  EXPECT_FALSE(empty.Root->Leaf);
  EXPECT_EQ(empty.Root->NodeCount(), 1);
  TPCNodeList l1, l2;
  t.Build(same);
  EXPECT_EQ(empty.Root->GetIntersectedSpheres(t.Root.get(), l1, l2, TVector3(0.0), TMatrix3(1.0), true), 0);
  EXPECT_EQ(t.Root->GetIntersectedSpheres(empty.Root.get(), l1, l2, TVector3(0.0), TMatrix3(1.0), false), 0);
  EXPECT_EQ(l1.Count(), 1);
  EXPECT_EQ(l2.Count(), 1);
}

TEST(BoundingTree, TraversalMeetsEveryOverlappingLeafPairOnceAndKeepsOnePartnerEach) {
  std::mt19937 gen(11);
  std::uniform_real_distribution<double> u(-1, 1), r(0.02, 0.12);
  for (int trial = 0; trial < 6; ++trial) {
    std::vector<graphics::TPSphere> s1, s2;
    for (int i = 0; i < 150; ++i) s1.push_back(Sphere(u(gen), u(gen), 0.1 * u(gen), r(gen)));
    for (int i = 0; i < 120; ++i) s2.push_back(Sphere(u(gen), 0.1 * u(gen), u(gen), r(gen)));
    TPCBoundingTree t1, t2;
    t1.Build(s1);
    t2.Build(s2);
    const TMatrix3 A21 = Rotation(0.3 * trial, 0.2 - 0.1 * trial);
    const TVector3 r12(0.1 * trial - 0.2, 0.05, -0.1);
    // Centre of a body-1 sphere in body-2 axes.
    auto inBody2 = [&](const TVector3& c1) { return A21 * c1 - r12; };
    int overlaps = 0;
    for (const auto& a : s1)
      for (const auto& b : s2)
        if ((inBody2(a.Center) - b.Center).abs() < a.Radius + b.Radius) ++overlaps;
    ASSERT_GT(overlaps, 10) << trial;

    TPCNodeList l1, l2;
    const bool firstLarger = t1.Root->Radius > t2.Root->Radius;
    const int met = firstLarger ? t1.Root->GetIntersectedSpheres(t2.Root.get(), l1, l2, r12, A21, true)
                                : t2.Root->GetIntersectedSpheres(t1.Root.get(), l2, l1, r12, A21, false);
    EXPECT_EQ(met, overlaps) << trial;
    ASSERT_EQ(l1.Count(), l2.Count());
    ASSERT_GT(l1.Count(), 1);
    std::set<const TPCNode*> seen1, seen2;
    for (int i = 1; i < l1.Count(); ++i) {
      ASSERT_TRUE(l1[i]->Leaf && l2[i]->Leaf);
      EXPECT_TRUE(seen1.insert(l1[i]).second);
      EXPECT_TRUE(seen2.insert(l2[i]).second);
      // The pair overlaps; the distance kept in the node of tree 1 is never
      // above the pair's (a nearer rival lowers it).
      const double d = (inBody2(l1[i]->PSphere->Center) - l2[i]->PSphere->Center).abs();
      EXPECT_LT(d, l1[i]->PSphere->Radius + l2[i]->PSphere->Radius);
      EXPECT_LE(l1[i]->Dist, d + 1e-12);
    }
  }
}

TEST(BoundingTree, OnlyTheNearerOfTwoPartnersSurvivesAndEqualRootsSplitTheOtherFirst) {
  // A leaf of tree 1 overlapping two leaves of tree 2.
  std::vector<graphics::TPSphere> s1 = {Sphere(0, 0, 0, 0.5)};
  std::vector<graphics::TPSphere> s2 = {Sphere(0.6, 0, 0, 0.3), Sphere(-0.3, 0, 0, 0.3)};
  TPCBoundingTree t1, t2;
  t1.Build(s1);
  t2.Build(s2);
  TPCNodeList l1, l2;
  ASSERT_LT(t1.Root->Radius, t2.Root->Radius);
  EXPECT_EQ(t2.Root->GetIntersectedSpheres(t1.Root.get(), l2, l1, TVector3(0.0), TMatrix3(1.0), false), 2);
  ASSERT_EQ(l1.Count(), 2);
  EXPECT_EQ(l1[1]->PSphere, &s1[0]);
  EXPECT_EQ(l2[1]->PSphere, &s2[1]);
  EXPECT_DOUBLE_EQ(l1[1]->Dist, 0.3);

  // Far apart: the lists keep their entry 0 only.
  TPCNodeList f1, f2;
  EXPECT_EQ(t2.Root->GetIntersectedSpheres(t1.Root.get(), f2, f1, TVector3(5, 0, 0), TMatrix3(1.0), false), 0);
  EXPECT_EQ(f1.Count(), 1);
  EXPECT_EQ(f2.Count(), 1);

  // Equal root radii (the other tree is split first): each leaf still
  // finds its twin, and the lists stay parallel through the exchanges.
  std::vector<graphics::TPSphere> a = {Sphere(-1, 0, 0, 0.6), Sphere(1, 0, 0, 0.6)};
  std::vector<graphics::TPSphere> b = {Sphere(-1, 0, 0, 0.6), Sphere(1, 0, 0, 0.6)};
  TPCBoundingTree ta, tb;
  ta.Build(a);
  tb.Build(b);
  ASSERT_DOUBLE_EQ(ta.Root->Radius, tb.Root->Radius);
  TPCNodeList la, lb;
  EXPECT_EQ(ta.Root->GetIntersectedSpheres(tb.Root.get(), la, lb, TVector3(0.0), TMatrix3(1.0), false), 2);
  ASSERT_EQ(la.Count(), 3);
  for (int i = 1; i < 3; ++i) EXPECT_EQ(la[i]->PSphere->Center, lb[i]->PSphere->Center);
}
