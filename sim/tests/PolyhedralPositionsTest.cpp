// Position chains of the polyhedral contact and its object pools.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <stdexcept>
#include <vector>

#include "model/object/ZQMBSObject.h"
#include "sim/contact/polyhedral/ContactPositions.h"
#include "sim/contact/polyhedral/ContactTopology.h"
#include "sim/contact/polyhedral/ObjectPools.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/SimBody.h"

namespace zq::sim::polyhedral {

using numerics::TMatrix3;
using numerics::TVector3;

namespace {

// Checks how chained placement steps carry points and directions between an element's own frame
// and the global one, and how pooled objects are handed out, taken back and freed. The position
// tests build chains through parent pointers, with a body's placement at the root when there is
// one, and compare the results with hand-worked values or with a round trip. The pool tests count
// constructions, destructions and free items after each move. Two tests work on program-wide
// state, the subsystem list and the shared edge and vertex pools, so they restore it or measure
// against a starting count.
void ExpectVec(const TVector3& a, const TVector3& b, double tol = 1e-14) {
  for (int k = 1; k <= 3; ++k) EXPECT_NEAR(a[k], b[k], tol) << "component " << k;
}

// A random rotation (a reflection as well when Mirror).
TMatrix3 PosRandomRotation(std::mt19937& g, bool Mirror) {
  // Four normal deviates scaled to unit length form a quaternion spread evenly over all rotations;
  // w is the scalar part in the matrix below.
  std::normal_distribution<double> n;
  double q[4] = {n(g), n(g), n(g), n(g)};
  const double l = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
  for (double& x : q) x /= l;
  const double w = q[0], x = q[1], y = q[2], z = q[3];
  TMatrix3 R({1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y),  //
              2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x),  //
              2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)});
  // Negating one row turns the determinant from 1 to -1 but keeps the matrix orthogonal, so its
  // transpose is still its inverse.
  if (Mirror)
    for (int j = 1; j <= 3; ++j) R[1][j] = -R[1][j];
  return R;
}

TVector3 PosRandomVector(std::mt19937& g, double Scale) {
  std::uniform_real_distribution<double> u(-Scale, Scale);
  return TVector3(u(g), u(g), u(g));
}

// Counts its refreshes.
class TCountingObject : public TCustomContactObject {
 public:
  void UpdateNow() override { ++Updates; }
  void DowndateNow() override { ++Downdates; }
  int Updates = 0, Downdates = 0;
};

}  // namespace

TEST(PolyhedralPositions, StepsWithoutParentTransformByTheirOwnStepOnly) {
  // A step left at its defaults and without a parent must be the exact identity, hence the
  // tolerance of 0.
  TShift s;
  const TVector3 v(1.5, -2, 3);
  ExpectVec(s.PointToCS0(v), v, 0);
  ExpectVec(s.VectorToCS0(v), v, 0);
  ExpectVec(s.PointToCSi(v), v, 0);
  ExpectVec(s.NormalToCSi(v), v, 0);

  // The example placement: S = (1,0,0), R a quarter turn about z, S2 = (0,1,0).
  TShiftRotateShift p;
  p.Shift = TVector3(1, 0, 0);
  p.Rotation = TMatrix3({0, -1, 0, 1, 0, 0, 0, 0, 1});
  p.Shift2 = TVector3(0, 1, 0);
  // A point goes through Shift2 first, then the rotation, then Shift: (0,0,0) becomes (0,1,0), is
  // turned to (-1,0,0) and ends at (0,0,0).
  ExpectVec(p.PointToCS0(TVector3(0, 0, 0)), TVector3(0, 0, 0));
  ExpectVec(p.PointToCS0(TVector3(1, 0, 0)), TVector3(0, 1, 0));
  ExpectVec(p.PointToCSi(TVector3(0, 1, 0)), TVector3(1, 0, 0));
  // Directions are only turned: every shift is ignored and the length kept.
  const TVector3 d = p.VectorToCS0(TVector3(3, 4, 0));
  ExpectVec(d, TVector3(-4, 3, 0));
  EXPECT_DOUBLE_EQ(d.abs(), 5);

  TShift parent;
  parent.Shift = TVector3(0, 0, 7);
  p.Parent = &parent;
  // The reset clears the step's own shifts and rotation but keeps the parent, so (1,2,3) is moved
  // only by the parent's 7 along z.
  p.Is_0();
  EXPECT_EQ(p.Parent, &parent);
  ExpectVec(p.PointToCS0(TVector3(1, 2, 3)), TVector3(1, 2, 10), 0);
  ExpectVec(p.Shift2, TVector3(0.0), 0);
}

TEST(PolyhedralPositions, BodyFrameSwitchStopsTheChainAtTheBody) {
  TSimRigidBody body;
  body.Ri0 = TVector3(1, 2, 3);
  body.Ai0 = TMatrix3({0, 1, 0, -1, 0, 0, 0, 0, 1});  // global into body axes
  body.Ri0Presented = body.Ai0Presented = true;
  body.isubsParent = 77;  // no such subsystem: the body itself
  TBodyPosition b(&body);
  b.UpdateNow();
  TShiftRotateShift go(&b);
  go.Shift = TVector3(0, 0, 1);
  const TVector3 local(1, 0, 0);
  // Body axes: A^T (1, 0, 1) + (1, 2, 3).
  ExpectVec(go.PointToCS0(local), TVector3(1, 2, 3) + body.Ai0.T_mul(TVector3(1, 0, 1)));
  {
    TBodyCSOnlyScope bodyFrame;
    EXPECT_TRUE(ToBodyCSOnly);
    // With the switch on, the body's own step is left out and only the graphic object's shift of 1
    // along z remains.
    ExpectVec(go.PointToCS0(local), TVector3(1, 0, 1));
    ExpectVec(go.VectorToCS0(local), local);
    // The inverse still starts from the global frame.
    ExpectVec(b.PointToCSi(TVector3(1, 2, 3)), TVector3(0.0));
  }
  EXPECT_FALSE(ToBodyCSOnly);
  // An exception leaving the scope leaves the switch as it was.
  try {
    TBodyCSOnlyScope bodyFrame;
    // Unwinding runs the scope's destructor before the handler is entered, which is what puts the
    // switch back.
    throw std::runtime_error("leave");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(ToBodyCSOnly);
}

TEST(PolyhedralPositions, BodyPositionTakesTheRunsBodyOfTheSameNumber) {
  model::TZQMBSObject model;
  TSimSubsystem ss(&model);
  auto* runBody = new TSimRigidBody();
  runBody->Ri0 = TVector3(4, 5, 6);
  runBody->Ai0 = TMatrix3({0, 0, 1, 0, 1, 0, -1, 0, 0});
  runBody->Ri0Presented = runBody->Ai0Presented = true;
  while (ss.ArrayOfBody.Count() < 1) ss.ArrayOfBody.Add(new TSimRigidBody());
  // The loop above leaves at least one body in front, so the run's body has an index of 1 or more.
  ss.ArrayOfBody.Add(runBody);
  const std::vector<TSimSubsystem*> old = SimSubsystems;
  // Slot 1 must hold this subsystem because the stale body names its subsystem by that number.
  SimSubsystems = {nullptr, &ss};
  TSimRigidBody stale;
  stale.isubsParent = 1;
  // The stale body shares only the numbers of the run's body; its own placement is never given
  // values, so the expected shift can come only from the run's body.
  stale.bodyIndex = ss.ArrayOfBody.Count() - 1;
  stale.Ri0Presented = stale.Ai0Presented = true;
  TBodyPosition b(&stale);
  b.UpdateNow();
  // The global list is put back before the checks, since it must not keep a pointer to the local
  // subsystem.
  SimSubsystems = old;
  ExpectVec(b.Shift, TVector3(4, 5, 6), 0);
  // These two entries have opposite signs, so they show that the body's matrix is taken over as it
  // is and not transposed.
  EXPECT_EQ(b.Rotation[1][3], 1);
  EXPECT_EQ(b.Rotation[3][1], -1);
}

TEST(PolyhedralPositions, RandomChainsInvertExactly) {
  // The fixed seed repeats the same generator sequence on every run, so a failing trial can be
  // reproduced.
  std::mt19937 g(11);
  for (int trial = 0; trial < 200; ++trial) {
    TSimRigidBody body;
    body.Ri0 = PosRandomVector(g, 10);
    body.Ai0 = PosRandomRotation(g, false);
    body.Ri0Presented = body.Ai0Presented = true;
    body.isubsParent = 99;
    TBodyPosition b(&body);
    b.UpdateNow();
    // One to three graphic-object steps, then the element's step.
    std::vector<std::unique_ptr<TShiftRotateShift>> chain;
    // Each step keeps a raw pointer to the one before it; the pointers stay valid while the vector
    // grows because the steps themselves live on the heap.
    TCustomPosition* parent = &b;
    const int steps = 1 + trial % 3;
    for (int k = 0; k <= steps; ++k) {
      auto p = std::make_unique<TShiftRotateShift>(parent);
      p->Shift = PosRandomVector(g, 5);
      p->Shift2 = PosRandomVector(g, 5);
      // At most one step of a chain is mirrored: trial 2 has steps 0 to 3 and mirrors step 2,
      // while trial 3 has only steps 0 and 1 and mirrors none.
      p->Rotation = PosRandomRotation(g, trial % 4 == k);
      parent = p.get();
      chain.push_back(std::move(p));
    }
    const TCustomPosition& e = *chain.back();
    const TVector3 v = PosRandomVector(g, 3), n = PosRandomVector(g, 1);
    ExpectVec(e.PointToCSi(e.PointToCS0(v)), v, 1e-12);
    ExpectVec(e.NormalToCSi(e.VectorToCS0(n)), n, 1e-12);
  }
}

TEST(PolyhedralPositions, UpdateRunsOnceUntilDowndate) {
  TCountingObject o;
  // A downdate before the first update has nothing to undo and must not reach DowndateNow.
  o.Downdate();
  EXPECT_EQ(o.Downdates, 0);
  o.Update();
  o.Update();
  EXPECT_EQ(o.Updates, 1);
  o.Downdate();
  o.Downdate();
  EXPECT_EQ(o.Downdates, 1);
  o.Update();
  EXPECT_EQ(o.Updates, 2);
}

// ---- pools and lists

namespace {
// The shared counter rises with each construction and falls with each destruction, so a count of 0
// at the end means nothing leaked.
struct TPooled : TObject {
  explicit TPooled(int* Alive) : Alive(Alive) { ++*Alive; }
  ~TPooled() override { --*Alive; }
  int* Alive;
};
}  // namespace

TEST(PolyhedralPools, HandsOutLastInFirstOutAndGrowsByBatches) {
  int alive = 0, made = 0;
  {
    TStaticCollection pool(50, [&] {
      ++made;
      return static_cast<void*>(new TPooled(&alive));
    });
    EXPECT_EQ(made, 50);
    std::vector<void*> out;
    for (int k = 0; k < 50; ++k) out.push_back(pool.GetItem());
    EXPECT_EQ(made, 50);
    EXPECT_EQ(pool.Count(), 0);
    out.push_back(pool.GetItem());  // the 51st makes a batch of 50
    EXPECT_EQ(made, 100);
    EXPECT_EQ(pool.Count(), 49);
    EXPECT_EQ(pool.Capacity(), 50);
    // Giving back more than there is room for widens the room by one batch.
    void* a = out.back();
    out.pop_back();
    void* b = out.back();
    out.pop_back();
    pool.ReleaseItem(b);
    EXPECT_EQ(pool.Capacity(), 50);
    // The pool already holds 50 items with room for 50, so this one exceeds the room and widens it
    // to 100.
    pool.ReleaseItem(a);
    EXPECT_EQ(pool.Capacity(), 100);
    // Last in, first out.
    EXPECT_EQ(pool.GetItem(), a);
    EXPECT_EQ(pool.GetItem(), b);
    // Giving back null is ignored; otherwise the count would rise to 50.
    pool.ReleaseItem(nullptr);
    EXPECT_EQ(pool.Count(), 49);
    pool.ReleaseItem(a);
    pool.ReleaseItem(b);
    // The 49 items still outside join the 51 now in the pool and fill its room of 100 exactly,
    // with no further widening.
    for (void* p : out) pool.ReleaseItem(p);
    EXPECT_EQ(pool.Count(), 100);
    EXPECT_EQ(pool.Capacity(), 100);
    // A capacity below the count changes nothing.
    pool.SetCapacity(60);
    EXPECT_EQ(pool.Capacity(), 100);
    EXPECT_EQ(pool.Count(), 100);
    // Raising the capacity also makes the missing items at once: 10 more, for 110 in all.
    pool.SetCapacity(110);
    EXPECT_EQ(pool.Count(), 110);
    EXPECT_EQ(made, 110);
  }
  // The pooled items are freed with the pool.
  EXPECT_EQ(alive, 0);
}

TEST(PolyhedralPools, DestroyHandlerTakesThePooledItems) {
  int alive = 0, disposed = 0;
  void* kept = nullptr;
  {
    TStaticCollection pool(
        3, [&] { return static_cast<void*>(new TPooled(&alive)); },
        [&](void* p) {
          ++disposed;
          // The pool holds plain void pointers, so the handler must cast back to the real type for
          // the destructor to run.
          delete static_cast<TPooled*>(p);
        });
    kept = pool.GetItem();
  }
  // The first batch made three items and one was handed out, which leaves two for the handler.
  EXPECT_EQ(disposed, 2);
  // An item handed out is never touched.
  EXPECT_EQ(alive, 1);
  delete static_cast<TPooled*>(kept);
}

TEST(PolyhedralPools, ShiftAllRightPutsNullsInFront) {
  TObjectListEx list;
  // The listed objects are locals of this test, so the list must not free them.
  list.ObjectOriented = false;
  TObject a, b, c;
  list.Add(&a);
  list.Add(&b);
  list.Add(&c);
  list.ShiftAllRight(0);
  EXPECT_EQ(list.Count(), 3);
  list.ShiftAllRight(2);
  ASSERT_EQ(list.Count(), 5);
  EXPECT_EQ(list[0], nullptr);
  EXPECT_EQ(list[1], nullptr);
  EXPECT_EQ(list[2], &a);
  EXPECT_EQ(list[4], &c);
  EXPECT_EQ(list.GetNonNilCount(), 3);
}

TEST(PolyhedralPools, EdgesGiveTheirPooledVerticesBack) {
  ASSERT_TRUE(EdgePool && VertexPool);
  // The vertex pool is shared by the whole program, so the checks compare with this starting count
  // and not with a fixed number.
  const int vertices = VertexPool->Count();
  auto* e = EdgePool->Get<TCustomEdge>();
  e->SetNewVertices(TVector3(1, 2, 3), TVector3(4, 6, 3));
  EXPECT_EQ(VertexPool->Count(), vertices - 2);
  // The direction is the plain difference of the end points, not scaled to unit length: (4,6,3) -
  // (1,2,3) = (3,4,0).
  ExpectVec(e->Direction, TVector3(3, 4, 0), 0);
  // Pooled again, the edge keeps its vertices for the next use.
  EdgePool->ReleaseItem(e);
  auto* again = EdgePool->Get<TCustomEdge>();
  EXPECT_EQ(again, e);
  TCustomVertex* v1 = e->Vertex1;
  // The edge still owns its two vertices, so new coordinates go into the same objects and the
  // vertex pool's count stays put.
  again->SetNewVertices(TVector3(0.0), TVector3(1.0));
  EXPECT_EQ(again->Vertex1, v1);
  EXPECT_EQ(VertexPool->Count(), vertices - 2);
  // Deleting the edge, unlike pooling it, returns its vertices. This is allowed only because the
  // edge was taken out of its pool first.
  delete again;
  EXPECT_EQ(VertexPool->Count(), vertices);
}

}  // namespace zq::sim::polyhedral
