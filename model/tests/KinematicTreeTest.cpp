// The kinematic tree of a model object: which joints place the bodies, the
// weights of the joint kinds and their ties, the bodies nothing places, the
// placement of bodies along the tree and of sub-models in their owners, the
// names of global coordinates and the removal of joints that may be left out.

#include <gtest/gtest.h>

#include "model/tests/GlobalBodiesFixture.h"
#include "model/joints/FictJoint.h"

#include <Eigen/Geometry>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "model/bodies/Body.h"
#include "model/elements/DyxInp.h"
#include "model/joints/GeneralizedJoint.h"
#include "model/joints/Joint.h"
#include "model/object/ZQMBSObject.h"

using namespace zq;
using namespace zq::model;
using numerics::TMatrix3;
using numerics::TVector3;

namespace {

// TMatrix3 and TVector3 are indexed from 1 and Eigen from 0, hence the shift by one. The copy goes
// element by element, so nothing here depends on how TMatrix3 stores its values.
Eigen::Matrix3d ToEigen(const TMatrix3& M) {
  Eigen::Matrix3d E;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) E(i - 1, j - 1) = M[i][j];
  return E;
}
Eigen::Vector3d ToEigen(const TVector3& v) { return {v[1], v[2], v[3]}; }
// Axis runs from 1 to 3, as in the models' own axis numbers, and the angle is in degrees. The turn
// is right-handed: Rot(3, 90) takes x to y.
Eigen::Matrix3d Rot(int Axis, double Degrees) {
  return Eigen::AngleAxisd(Degrees * M_PI / 180, Eigen::Vector3d::Unit(Axis - 1)).toRotationMatrix();
}

// A placement: p = Position + Orientation * local.
struct TFrame {
  Eigen::Vector3d r = Eigen::Vector3d::Zero();
  Eigen::Matrix3d A = Eigen::Matrix3d::Identity();
  // Chains two placements: f is given in the frame of this one, so its position is turned by A
  // before it is added. The order matters. With this at (1, 2, 3) unturned and f at (0, 1, 0), the
  // result sits at (1, 3, 3).
  TFrame Then(const TFrame& f) const { return {r + A * f.r, A * f.A}; }
  // Solves p = r + A * local for local. The transpose stands in for the inverse matrix, which
  // holds only while A is a pure rotation.
  TFrame Inverse() const { return {-(A.transpose() * r), A.transpose()}; }
};

// Compares position and orientation by the norm of the difference, so one bound covers all the
// components. The checks do not stop the test, and the body's name in the message tells which of
// several calls failed.
void ExpectPlacement(const TBody* B, const TFrame& F) {
  EXPECT_LT((ToEigen(B->Position) - F.r).norm(), 1e-12) << B->Name();
  EXPECT_LT((ToEigen(B->Orientation) - F.A).norm(), 1e-12) << B->Name();
}

// The helpers take the model as an argument instead of using Model, because some tests build
// joints in sub-models or in models of their own. GoogleTest makes a new fixture for each test, so
// Model starts without the bodies and joints of the test before.
class KinematicTree : public ::testing::Test, protected TGlobalBodies {
 protected:
  void SetUp() override {
    Model.SetName("m");
  }
  void TearDown() override {
  }

  // A generalized joint without transformations: its weight is the user
  // weight.
  static TJoint* Link(TZQMBSObject& M, const std::string& Name, TBody* B1, TBody* B2, double UserWeight) {
    TJoint* j = M.AddJoint(Name);
    j->SetElementType(jtGeneral);
    j->SetBody1(B1);
    j->SetBody2(B2);
    j->UserWeight = UserWeight;
    return j;
  }
  // Unlike Link it leaves UserWeight alone, so the weight that CalcTree finds comes from the kind
  // of joint or from the transformations added afterwards.
  static TJoint* OfKind(TZQMBSObject& M, const std::string& Name, TBody* B1, TBody* B2, int Kind) {
    TJoint* j = M.AddJoint(Name);
    j->SetElementType(Kind);
    j->SetBody1(B1);
    j->SetBody2(B2);
    return j;
  }
  // Appends one transformation to a generalized joint; J must be of kind jtGeneral, since its
  // generalized data is used unchecked. The order of the calls is the order in which the steps are
  // composed. For etTC, Axis is the constant translation itself and Coord is ignored; otherwise
  // Axis is the direction and Coord the stored value, in degrees for rotations.
  static TET* AddET(TJoint* J, int Kind, const TVector3& Axis, double Coord = 0, bool Enabled = true) {
    TGeneralizedJoint* g = J->GeneralizedData();
    auto* et = new TET(g->ElOwner());
    // The kind is set before the data, because the branch below fills the part that belongs to
    // that kind.
    et->SetETType(Kind);
    if (Kind == etTC)
      et->Tc()->NumVector = Axis;
    else {
      et->SetAxis(Axis);
      et->SetCoord(Coord);
    }
    et->SetEnabled(Enabled);
    et->SetBasicOwner(g);
    g->ETList.Add(et);
    return et;
  }

  TZQMBSObject Model;

 private:
};

// ---------------------------------------------------------------- choosing the tree

TEST_F(KinematicTree, AModelWithoutBodiesKeepsItsJointsAsTheyWere) {
  TJoint* j = Link(Model, "j", nullptr, nullptr, 3);
  j->SetCutJoint(false);
  // Marker values: a searched joint gets a direction of 1 or -1, and 7 differs from the user
  // weight 3, so a search that touched this joint would show.
  j->direction = 5;
  j->weight = 7;
  Model.CalcTree(true);
  EXPECT_FALSE(j->CutJoint());
  EXPECT_EQ(j->direction, 5);
  EXPECT_EQ(j->weight, 7);
}

TEST_F(KinematicTree, OfTwoEqualJointsTheFirstIsTheTreeJointAndALighterOneAlwaysWins) {
  TBody* a = Model.AddBody("a");
  TJoint* first = Link(Model, "first", &Base0, a, 5);
  // Same weight as the first but pointing the other way, so only the place in the list can decide
  // between them.
  TJoint* second = Link(Model, "second", a, &Base0, 5);
  Model.CalcTree(true);
  EXPECT_TRUE(a->InTree);
  EXPECT_EQ(a->AdjustedJoint, first);
  EXPECT_FALSE(first->CutJoint());
  EXPECT_TRUE(second->CutJoint());
  // The direction is 1 when the tree passes the joint from its first body to its second, here from
  // the base to a.
  EXPECT_EQ(first->direction, 1);

  // A lighter joint, last in the list and pointing from a to the base.
  TJoint* lighter = Link(Model, "lighter", a, &Base0, 4);
  // The search runs again over the earlier result. The first joint has to turn from tree joint
  // into cut joint, so flags left by the previous call must not survive.
  Model.CalcTree(true);
  EXPECT_EQ(a->AdjustedJoint, lighter);
  EXPECT_FALSE(lighter->CutJoint());
  // The joint names a first and the base second, while the tree runs from the base to a, so it is
  // passed backwards.
  EXPECT_EQ(lighter->direction, -1);
  EXPECT_TRUE(first->CutJoint());
  EXPECT_TRUE(second->CutJoint());
  // The label is the sum of the weights on the way from the base, here the single joint of weight
  // 4.
  EXPECT_DOUBLE_EQ(Model.TreeLabel(a), 4.0);
}

TEST_F(KinematicTree, JointWeightsFollowTheirTransformationsAndTheUserWeight) {
  TBody* a = Model.AddBody("a");
  struct TCase {
    // How many transformations of each kind the joint gets: variable translations and rotations,
    // then etTT and etRT, then disabled rotations. The degree counts the enabled variable ones and
    // t_var the etTT and etRT ones. Below six degrees the weight is the degree plus 0.001: the
    // second row has 1 + 1 enabled variables, so it weighs 2.001, and 1 + 1 others, so t_var is 2.
    int tv, rv, tt, rt, disabled;
    double user, weight;
    int degree, tvar;
  } cases[] = {
      {0, 1, 0, 0, 0, 0, 1.001, 1, 0},     // one rotation
      {1, 1, 1, 1, 1, 0, 2.001, 2, 2},     // the disabled one does not count
      {3, 3, 0, 0, 0, 0, 12, 6, 0},        // six freedoms weigh like a fictitious joint
      {2, 3, 0, 0, 0, 0, 5.001, 5, 0},     // five do not
      {0, 1, 0, 0, 0, -40, 40, 1, 0},      // the user weight's magnitude replaces it
      {0, 1, 0, 0, 0, 1e-11, 1.001, 1, 0}, // a negligible user weight does not
  };
  for (const TCase& c : cases) {
    TJoint* j = OfKind(Model, "j", &Base0, a, jtGeneral);
    j->UserWeight = c.user;
    for (int i = 0; i < c.tv; ++i) AddET(j, etTV, TVector3(1, 0, 0));
    for (int i = 0; i < c.rv; ++i) AddET(j, etRV, TVector3(0, 0, 1));
    for (int i = 0; i < c.tt; ++i) AddET(j, etTT, TVector3(0, 1, 0));
    for (int i = 0; i < c.rt; ++i) AddET(j, etRT, TVector3(0, 1, 0));
    for (int i = 0; i < c.disabled; ++i) AddET(j, etRV, TVector3(1, 0, 0), 0, false);
    Model.CalcTree(true);
    EXPECT_NEAR(j->weight, c.weight, 1e-12) << c.tv << c.rv << " " << c.user;
    EXPECT_EQ(j->degree, c.degree);
    EXPECT_EQ(j->gen_var, c.degree);
    EXPECT_EQ(j->t_var, c.tvar);
    EXPECT_EQ(j->n_cnstr, 6);
    // Taken out so that the next row's joint is again the only one between the base and a.
    Model.JointList.Remove(j);
  }
  // Kinds outside the generalized family without data weigh 100.
  TJoint* rod = OfKind(Model, "rod", &Base0, a, jtRod);
  Model.CalcTree(true);
  EXPECT_EQ(rod->weight, 100);
  EXPECT_EQ(rod->degree, 0);
}

TEST_F(KinematicTree, BodiesReachedOnlyThroughRodsMatesConstantVelocityOrContactStayOutside) {
  TBody* a = Model.AddBody("a");
  TBody* b = Model.AddBody("b");
  TBody* c = Model.AddBody("c");
  TBody* d = Model.AddBody("d");
  TBody* e = Model.AddBody("e");
  TJoint* ja = Link(Model, "ja", &Base0, a, 1);
  std::vector<TJoint*> nonTree = {OfKind(Model, "rod", a, b, jtRod), OfKind(Model, "mate", b, c, jtMate),
                                  OfKind(Model, "cv", c, d, jtConVel), OfKind(Model, "cont", a, e, jtContact)};
  // A generalized joint joins d and e, so they form a group of their own.
  TJoint* de = Link(Model, "de", e, d, 1);
  // Only ja leads out of the base by a kind the tree may use. The joint between e and d is light
  // and of a usable kind, but neither of its ends is ever reached, so it is cut as well.
  Model.CalcTree(true);
  EXPECT_TRUE(a->InTree);
  EXPECT_FALSE(ja->CutJoint());
  for (TBody* x : {b, c, d, e}) EXPECT_FALSE(x->InTree) << x->Name();
  for (TJoint* j : nonTree) EXPECT_TRUE(j->CutJoint()) << j->Name();
  EXPECT_TRUE(de->CutJoint());

  // The kinds that cannot carry the tree do not bind a group either: b and c stay apart in spite
  // of the mate between them. Within the last group d comes before e, the order in which the
  // bodies were added, although the joint runs from e to d.
  auto groups = Model.TreeLists_();
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[0], std::vector<TBody*>({b}));
  EXPECT_EQ(groups[1], std::vector<TBody*>({c}));
  EXPECT_EQ(groups[2], std::vector<TBody*>({d, e}));
}

TEST_F(KinematicTree, TreeListsGroupAChainWhateverTheJointOrientation) {
  TBody* a = Model.AddBody("a");
  TBody* b = Model.AddBody("b");
  TBody* c = Model.AddBody("c");
  TBody* x = Model.AddBody("x");
  Link(Model, "ab", a, b, 1);
  Link(Model, "cb", c, b, 1);
  Link(Model, "x", &Base0, x, 1);
  Model.CalcTree(true);
  auto groups = Model.TreeLists_();
  // x hangs on the base and is placed, so it belongs to no group; a, b and c have no way to the
  // base and form one, though the second joint points from c to b.
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0], std::vector<TBody*>({a, b, c}));
  EXPECT_EQ(Model.TreeLabel(x), 1.0);
  // A body outside the tree has a label too. For c it is 1, not the 2 that adding up both links
  // from a would give, so it must not be read as a distance from the group's first body.
  EXPECT_EQ(Model.TreeLabel(c), 1.0);

  // Everything placed: no groups.
  Link(Model, "a", &Base0, a, 1);
  Model.CalcTree(true);
  EXPECT_TRUE(Model.TreeLists_().empty());
}

TEST_F(KinematicTree, AHeavyBaseJointLosesToAPathThroughALightBody) {
  // x hangs on the base by 10000 and on b by 1.001.
  struct TCase {
    // The way through b costs baseToB + 1.001 and must stay below 10000 to win. 9998.9 gives
    // 9999.901 and wins by a little; 9999.5 gives 10000.501 and loses to the direct joint.
    double baseToB;
    bool throughB;
  } cases[] = {{2, true}, {9998.9, true}, {9999.5, false}};
  for (const TCase& c : cases) {
    // A model of its own for each row, so that no joint of an earlier row offers another path.
    TZQMBSObject m;
    TBody* b = m.AddBody("b");
    TBody* x = m.AddBody("x");
    Link(m, "xb", &Base0, x, 10000);
    TJoint* bb = Link(m, "bb", &Base0, b, c.baseToB);
    TJoint* bx = OfKind(m, "bx", b, x, jtGeneral);
    AddET(bx, etRV, TVector3(0, 0, 1));
    m.CalcTree(true);
    EXPECT_EQ(b->AdjustedJoint, bb);
    EXPECT_EQ(x->AdjustedJoint == bx, c.throughB) << c.baseToB;
    EXPECT_DOUBLE_EQ(m.TreeLabel(x), c.throughB ? c.baseToB + 1.001 : 10000) << c.baseToB;
    EXPECT_EQ(m.TreePredecessor(x), c.throughB ? b : &Base0);
  }
}

TEST_F(KinematicTree, ABodyOnItsOwnJointGoesOnFromSix) {
  TBody* b = Model.AddBody("b");
  TBody* c = Model.AddBody("c");
  b->CreateBodyJoint();
  Link(Model, "bc", b, c, 2);
  Model.CalcTree(true);
  EXPECT_EQ(b->AdjustedJoint, b->BodyJoint());
  // b has no other joint to the base, so its own joint places it with a label of 6. The joint of
  // weight 2 then takes c to 6 + 2 = 8, and MaxWeight is the largest label reached.
  EXPECT_DOUBLE_EQ(Model.TreeLabel(b), 6.0);
  EXPECT_DOUBLE_EQ(Model.TreeLabel(c), 8.0);
  EXPECT_DOUBLE_EQ(Model.MaxWeight, 8.0);
}

TEST_F(KinematicTree, ANonCuttableJointAttachesItsOtherBodyAtOnce) {
  TBody* a = Model.AddBody("a");
  TBody* c = Model.AddBody("c");
  TBody* d = Model.AddBody("d");
  Link(Model, "a", &Base0, a, 1);
  TJoint* baseC = Link(Model, "c", &Base0, c, 2);
  TJoint* rigid = Link(Model, "ca", c, a, 500);
  // By weight alone c would hang on the base with 2, against 1 + 500 through a. Since this joint
  // must not be cut, it takes c as soon as a is placed, and the base joint of c is cut instead.
  rigid->CanCut = false;
  // And on from c, depth first.
  TJoint* rigid2 = Link(Model, "cd", c, d, 700);
  rigid2->CanCut = false;
  Model.CalcTree(true);
  EXPECT_EQ(c->AdjustedJoint, rigid);
  EXPECT_FALSE(rigid->CutJoint());
  // The joint runs from c to a but is entered from a, hence the -1; the next one is passed from c
  // to d in its own sense.
  EXPECT_EQ(rigid->direction, -1);
  EXPECT_TRUE(baseC->CutJoint());
  EXPECT_EQ(d->AdjustedJoint, rigid2);
  EXPECT_EQ(rigid2->direction, 1);
  EXPECT_TRUE(d->InTree);
}

// Dijkstra over an adjacency matrix of the lightest joint of each pair: the
// shortest-path tree from the base (slot n).
TEST_F(KinematicTree, WithDistinctWeightsTheTreeIsTheShortestPathTree) {
  // The fixed seed lets a failing trial be repeated. Random real weights make equal path lengths
  // practically impossible, which the comparison of predecessors and joints needs: with a tie
  // either path would be right.
  std::mt19937 rng(7);
  for (int trial = 0; trial < 20; ++trial) {
    TZQMBSObject m;
    // From 5 bodies in the first trial to 62 in the last.
    const int n = 5 + trial * 3;
    std::vector<TBody*> bodies;
    for (int i = 0; i < n; ++i) bodies.push_back(m.AddBody("b" + std::to_string(i)));
    auto bodyOf = [&](int s) { return s == n ? &Base0 : bodies[size_t(s)]; };
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<std::vector<double>> w(size_t(n) + 1, std::vector<double>(size_t(n) + 1, inf));
    std::vector<std::vector<TJoint*>> lightest(size_t(n) + 1, std::vector<TJoint*>(size_t(n) + 1, nullptr));
    std::uniform_int_distribution<int> pick(0, n);
    std::uniform_real_distribution<double> weight(1.0, 100.0);
    const int joints = 2 * n;
    for (int k = 0; k < joints; ++k) {
      int s1 = pick(rng), s2 = pick(rng);
      // A joint from a body to itself says nothing about paths, so a model may end up with fewer
      // than 2n joints. With so few, some bodies may stay unreachable, and that case is checked
      // too.
      if (s1 == s2) continue;
      const double wt = weight(rng);
      TJoint* j = Link(m, "j" + std::to_string(k), bodyOf(s1), bodyOf(s2), wt);
      // Of several joints between the same pair only the lightest can lie on a shortest path. Both
      // halves of the matrix are set, because the tree may pass a joint from either end.
      if (wt < w[size_t(s1)][size_t(s2)]) {
        w[size_t(s1)][size_t(s2)] = w[size_t(s2)][size_t(s1)] = wt;
        lightest[size_t(s1)][size_t(s2)] = lightest[size_t(s2)][size_t(s1)] = j;
      }
    }
    std::vector<double> dist(size_t(n) + 1, inf);
    std::vector<int> pred(size_t(n) + 1, -1);
    std::vector<bool> done(size_t(n) + 1, false);
    dist[size_t(n)] = 0;
    // Settles the nearest open slot in each round and then tries to shorten the way to the others
    // through it. The loop ends when no open slot has a finite distance; what is left cannot be
    // reached from the base.
    for (;;) {
      int u = -1;
      for (int s = 0; s <= n; ++s)
        if (!done[size_t(s)] && dist[size_t(s)] < inf && (u < 0 || dist[size_t(s)] < dist[size_t(u)])) u = s;
      if (u < 0) break;
      done[size_t(u)] = true;
      for (int v = 0; v <= n; ++v)
        if (!done[size_t(v)] && dist[size_t(u)] + w[size_t(u)][size_t(v)] < dist[size_t(v)]) {
          dist[size_t(v)] = dist[size_t(u)] + w[size_t(u)][size_t(v)];
          pred[size_t(v)] = u;
        }
    }
    m.CalcTree(true);
    int cut = 0;
    for (TObject* o : m.FullJointList()) cut += static_cast<TJoint*>(o)->CutJoint() ? 1 : 0;
    int reached = 0;
    for (int s = 0; s < n; ++s) {
      TBody* b = bodies[size_t(s)];
      const bool reachable = dist[size_t(s)] < inf;
      reached += reachable ? 1 : 0;
      ASSERT_EQ(b->InTree, reachable) << trial << " " << s;
      // An unreachable body has predecessor -1, which must not be used as an index below, so the
      // loop goes on to the next body here.
      if (!reachable) {
        EXPECT_EQ(b->AdjustedJoint, nullptr);
        continue;
      }
      EXPECT_NEAR(m.TreeLabel(b), dist[size_t(s)], 1e-9);
      EXPECT_EQ(m.TreePredecessor(b), bodyOf(pred[size_t(s)]));
      EXPECT_EQ(b->AdjustedJoint, lightest[size_t(s)][size_t(pred[size_t(s)])]);
    }
    // A placed body uses up exactly one joint, the one it hangs on, and all the other joints are
    // cut. Ten joints that place four bodies leave six cut.
    EXPECT_EQ(cut, m.FullJointList().Count() - reached);
  }
}

// ---------------------------------------------------------------- placing the bodies

TEST_F(KinematicTree, BodiesSitWhereTheTreeJointsComposeThem) {
  TBody* a = Model.AddBody("a");
  TBody* b = Model.AddBody("b");
  TBody* c = Model.AddBody("c");
  // base -> a: (1, 2, 3), then 30 degrees about z.
  TJoint* ja = OfKind(Model, "ja", &Base0, a, jtGeneral);
  AddET(ja, etTC, TVector3(1, 2, 3));
  AddET(ja, etRV, TVector3(0, 0, 1), 30);
  // a -> b: 40 degrees about x, then (0, 1, 0); a disabled rotation is left out.
  TJoint* jb = OfKind(Model, "jb", a, b, jtGeneral);
  AddET(jb, etRV, TVector3(1, 0, 0), 40);
  AddET(jb, etRV, TVector3(0, 1, 0), 25, false);
  AddET(jb, etTC, TVector3(0, 1, 0));
  // c -> b, so c is reached backwards: c = b * inverse(joint).
  TJoint* jc = OfKind(Model, "jc", c, b, jtGeneral);
  AddET(jc, etTC, TVector3(0.5, 0, -2));
  AddET(jc, etRV, TVector3(0, 1, 0), -70);
  // A joint from c back to the base closes a loop and is cut (heavier).
  Link(Model, "loop", c, &Base0, 50);

  Model.basePosition = TVector3(0, 0, 10);
  // The base position is added in front of the placements worked out by hand, so these can start
  // from the origin.
  const TFrame lift{Eigen::Vector3d(0, 0, 10), Eigen::Matrix3d::Identity()};
  const TFrame move_c{Eigen::Vector3d(0, 1, 0), Eigen::Matrix3d::Identity()};

  // With zero coordinates the variable rotations turn nothing, and the
  // placement is kept as the initial one.
  Model.CalcSystemPosition(true, nullptr);
  // No CalcTree call comes before this, so CalcSystemPosition has settled the tree itself. The
  // expected frame of c relies on the joint being passed backwards.
  ASSERT_EQ(jc->direction, -1);
  const TFrame za{Eigen::Vector3d(1, 2, 3), Eigen::Matrix3d::Identity()};
  const TFrame zb = za.Then(move_c);
  // Traced through: b sits at (1, 2, 3) + (0, 1, 0) = (1, 3, 3), the inverse joint adds (-0.5, 0,
  // 2), so c is at (0.5, 3, 5) and, with the base lifted by 10, at (0.5, 3, 15).
  const TFrame zc = zb.Then(TFrame{Eigen::Vector3d(0.5, 0, -2), Eigen::Matrix3d::Identity()}.Inverse());
  ExpectPlacement(c, lift.Then(zc));
  for (const auto& [body, frame] : {std::pair{a, za}, std::pair{b, zb}, std::pair{c, zc}}) {
    EXPECT_LT((ToEigen(body->Position0) - lift.Then(frame).r).norm(), 1e-12) << body->Name();
    EXPECT_LT((ToEigen(body->Orientation0) - lift.Then(frame).A).norm(), 1e-12) << body->Name();
  }

  // At the stored coordinates; the initial placement stays.
  Model.CalcSystemPosition(false, nullptr);
  const TFrame fa{Eigen::Vector3d(1, 2, 3), Rot(3, 30)};
  // In this joint the rotation comes before the translation, so the step (0, 1, 0) is taken in the
  // turned frame. That needs two frames; a single one moves first and turns afterwards.
  const TFrame fb = fa.Then({Eigen::Vector3d::Zero(), Rot(1, 40)}).Then(move_c);
  // Here the translation comes first, so a single frame describes the joint.
  const TFrame joint_c{Eigen::Vector3d(0.5, 0, -2), Rot(2, -70)};
  const TFrame fc = fb.Then(joint_c.Inverse());
  ExpectPlacement(a, lift.Then(fa));
  ExpectPlacement(b, lift.Then(fb));
  ExpectPlacement(c, lift.Then(fc));
  EXPECT_LT((ToEigen(c->Position0) - lift.Then(zc).r).norm(), 1e-12);
}

TEST_F(KinematicTree, ABaseJointRunningBackwardsPlacesItsBodyByTheInverse) {
  TBody* a = Model.AddBody("a");
  TJoint* j = OfKind(Model, "j", a, &Base0, jtGeneral);
  AddET(j, etTC, TVector3(1, 0, 0));
  AddET(j, etRV, TVector3(0, 0, 1), 90);
  Model.CalcSystemPosition(false, nullptr);
  ASSERT_EQ(j->direction, -1);
  // The joint moves by (1, 0, 0) and then turns by 90 degrees. Its inverse puts a at (0, 1, 0),
  // turned by -90 degrees about z.
  ExpectPlacement(a, TFrame{Eigen::Vector3d(1, 0, 0), Rot(3, 90)}.Inverse());
  // Without ZeroCoordinates the initial placement stays.
  EXPECT_EQ(a->Position0, TVector3(0.0));
}

TEST_F(KinematicTree, BodiesTwoSubModelsDownSitAtThePlacementsComposedByHand) {
  auto* p1 = new TZQMBSObject;
  auto* p2 = new TZQMBSObject;
  TZQMBSObject& s1 = *p1;
  TZQMBSObject& s2 = *p2;
  s1.SetName("s1");
  s2.SetName("s2");
  // The test does not delete the two sub-models; setting OwnsSubSystem leaves them to the entries
  // that AddSubsystem returns.
  Model.AddSubsystem("sub1", p1)->OwnsSubSystem = true;
  s1.AddSubsystem("sub2", p2)->OwnsSubSystem = true;
  // s1 in the model: (1, 0, 0), then z by 90 and x by 30, then (0, 2, 0).
  s1.ssPosition = {"1", "0", "0", "0", "2", "0"};
  // An axis index of 0 means no rotation in that place, so its angle plays no part.
  s1.AxisIndicies = {3, 1, 0};
  s1.Angles = {90, 30, 0};
  // s2 in s1: (0, 0, 3), y by -45, then (1, 1, 0); plus a shift.
  s2.ssPosition = {"0", "0", "3", "1", "1", "0"};
  s2.AxisIndicies = {0, 2, 0};
  s2.Angles = {0, -45, 0};
  s2.AdditionalShift = TVector3(0.25, 0, 0);
  Model.basePosition = TVector3(0, 0, 5);
  Model.baseOrientation = TMatrix3(1.0);

  // A body of the outer model itself: it must follow the model's base alone and not the frames of
  // the sub-models.
  TBody* top = Model.AddBody("top");
  TBody* x = s2.AddBody("x");
  TBody* y = s2.AddBody("y");
  TJoint* jt = OfKind(Model, "jt", &Base0, top, jtGeneral);
  AddET(jt, etTC, TVector3(0, 1, 0));
  // Base0 in a joint of s2 means the base of s2, so x is placed from the composed frame of s2 and
  // not from that of the outer model.
  TJoint* jx = OfKind(s2, "jx", &Base0, x, jtGeneral);
  AddET(jx, etTC, TVector3(0, 0, 1));
  AddET(jx, etRV, TVector3(1, 0, 0), 20);
  TJoint* jy = OfKind(s2, "jy", x, y, jtGeneral);
  AddET(jy, etTC, TVector3(2, 0, 0));

  int calls = 0;
  // Counts only calls that hand over s2 itself. The count is checked after both calculations, so
  // together they must call back exactly once.
  s2.fOnCalcSSPosition = [&](TZQMBSObject* o) { calls += o == &s2 ? 1 : 0; };
  // Sets the base position and orientation of the sub-models, from which the bodies in them are
  // then placed.
  Model.CalcSSPosition();
  Model.CalcSystemPosition(false, nullptr);
  EXPECT_EQ(calls, 1);

  const TFrame model{Eigen::Vector3d(0, 0, 5), Eigen::Matrix3d::Identity()};
  // The rotation listed first stands on the right and acts first, so these turn about fixed axes,
  // unlike the steps of a joint. The shift (0, 2, 0) becomes (-2, 0, 0) by the turn about z and is
  // left alone by the one about x, so s1 sits at (-1, 0, 5).
  const Eigen::Matrix3d L1 = Rot(1, 30) * Rot(3, 90);
  const TFrame f1 = model.Then({Eigen::Vector3d(1, 0, 0) + L1 * Eigen::Vector3d(0, 2, 0), L1});
  const Eigen::Matrix3d L2 = Rot(2, -45);
  TFrame f2 = f1.Then({Eigen::Vector3d(0, 0, 3) + L2 * Eigen::Vector3d(1, 1, 0), L2});
  // The additional shift is added in global directions: it is turned neither by the frame of s1
  // nor by that of s2.
  f2.r += Eigen::Vector3d(0.25, 0, 0);
  const TFrame fx = f2.Then({Eigen::Vector3d(0, 0, 1), Rot(1, 20)});
  ExpectPlacement(top, model.Then({Eigen::Vector3d(0, 1, 0), Eigen::Matrix3d::Identity()}));
  ExpectPlacement(x, fx);
  ExpectPlacement(y, fx.Then({Eigen::Vector3d(2, 0, 0), Eigen::Matrix3d::Identity()}));
  EXPECT_LT((ToEigen(s1.baseOrientation) - f1.A).norm(), 1e-12);
  EXPECT_LT((ToEigen(s2.basePosition) - f2.r).norm(), 1e-12);
}

// ---------------------------------------------------------------- coordinates

TEST_F(KinematicTree, CoordinateNamesCountTheJointsCoordinatesInOrder) {
  TBody* a = Model.AddBody("a");
  TBody* b = Model.AddBody("b");
  TJoint* j1 = OfKind(Model, "j1", &Base0, a, jtGeneral);
  AddET(j1, etRV, TVector3(1, 0, 0));
  AddET(j1, etRV, TVector3(0, 1, 0));
  TJoint* j2 = OfKind(Model, "j2", a, b, jtGeneral);
  AddET(j2, etTV, TVector3(1, 0, 0));
  AddET(j2, etRV, TVector3(0, 0, 1));
  const std::string n1 = Model.GetElementFullName(j1, false), n2 = Model.GetElementFullName(j2, false);
  // Coordinates are numbered from 1 through all the joints, while the number after the name starts
  // anew in each joint. Coordinate 3 is therefore the first one of j2.
  EXPECT_EQ(Model.CoordComment(1), n1 + ": 1");
  EXPECT_EQ(Model.CoordComment(2), n1 + ": 2");
  EXPECT_EQ(Model.CoordComment(3), n2 + ": 1");
  EXPECT_EQ(Model.CoordComment(4), n2 + ": 2");
  // Past the last of the four coordinates the comment is empty.
  EXPECT_EQ(Model.CoordComment(5), "");
  // In the order of the joint sequence.
  Model.JointSequence = {2, 1};
  // The sequence holds joint numbers counted from 1, so {2, 1} puts j2 first and its two
  // coordinates become 1 and 2.
  EXPECT_EQ(Model.CoordComment(1), n2 + ": 1");
  EXPECT_EQ(Model.CoordComment(3), n1 + ": 1");
}

TEST_F(KinematicTree, LeavingOutAJointRenumbersTheJointSequence) {
  TBody* a = Model.AddBody("a");
  TBody* b = Model.AddBody("b");
  // A cut joint of six free coordinates may be left out.
  TJoint* free6 = OfKind(Model, "free", &Base0, b, jtSixDof);
  // Cut by hand, since no search has run yet and a joint in the tree could not be left out.
  free6->SetCutJoint(true);
  TJoint* ja = Link(Model, "ja", &Base0, a, 1);
  TJoint* jb = Link(Model, "jb", a, b, 1);
  ASSERT_TRUE(free6->CanRemoveJoint());
  ASSERT_FALSE(ja->CanRemoveJoint());
  Model.JointSequence = {3, 1, 2};
  Model.ClearFictitious();
  // Number 1, the free joint, drops out and the higher numbers move down by one: {3, 1, 2} becomes
  // {3, 2} and then {2, 1}. The order of the remaining joints, jb before ja, is kept.
  EXPECT_EQ(Model.JointSequence, std::vector<int32_t>({2, 1}));
  ASSERT_EQ(Model.JointList.Count(), 2);
  EXPECT_EQ(Model.JointList[0], ja);
  EXPECT_EQ(Model.JointList[1], jb);
  // The test never calls CalcTree, so the tree has been settled by the time ClearFictitious
  // returns.
  EXPECT_TRUE(b->InTree);
  EXPECT_EQ(b->AdjustedJoint, jb);
}


TEST_F(KinematicTree, AFictitiousTreeJointCountsItsSevenCoordinatesAfterTheSearch) {
  TBody* a = Model.AddBody("a");
  TBody* b = Model.AddBody("b");
  // a hangs on a fictitious joint alone: it joins the tree, un-cut.
  TJoint* fa = OfKind(Model, "fa", &Base0, a, jtFictitious);
  // b has a lighter path: its fictitious joint stays cut and may be left out.
  TJoint* fb = OfKind(Model, "fb", &Base0, b, jtFictitious);
  Link(Model, "jb", &Base0, b, 1);
  ASSERT_NE(dynamic_cast<TFictJoint*>(fa->JointData()), nullptr);
  Model.CalcTree(true);
  EXPECT_FALSE(fa->CutJoint());
  EXPECT_EQ(a->AdjustedJoint, fa);
  // Three translations and four Euler parameters.
  EXPECT_EQ(fa->degree, 7);
  EXPECT_EQ(fa->gen_var, 7);
  // The direct joint of weight 1 beats the fictitious one, which weighs 12 without a user weight.
  EXPECT_TRUE(fb->CutJoint());
  EXPECT_TRUE(fb->CanRemoveJoint());
  // A joint that may be left out keeps the search's count: six degrees.
  EXPECT_EQ(fb->degree, 6);
  EXPECT_EQ(fb->gen_var, 6);
  EXPECT_EQ(fb->n_cnstr, 0);
}

TEST_F(KinematicTree, FictitiousJointsCountSixDegreesOrThreeWithTheirXTranslationFixed) {
  // Joints of an external sub-model are no part of the object's own joints,
  // so they keep what the search gave them.
  auto* ext = new TMBSSubsystem;
  ext->SetName("e");
  Model.AddSubsystem("ext", ext, ssMBSExternal)->OwnsSubSystem = true;
  TBody* c = ext->AddBody("c");
  TBody* d = ext->AddBody("d");
  // The degree depends on the first flag alone: 6 when the x translation is enabled, otherwise 3.
  // The constraints count the disabled translations, so {true, false, false} gives 6 and 2. A user
  // weight of 40 replaces the usual 12 but -40 does not, whereas a generalized joint takes the
  // magnitude.
  struct TCase {
    TBody* Body;
    std::array<bool, 3> Enabled;
    double UserWeight;
    int Degree, Constraints;
    double Weight;
  };
  const TCase cases[] = {
      {c, {true, true, true}, 0, 6, 0, 12},
      {d, {false, true, true}, 0, 3, 1, 12},
      {c, {true, false, false}, 40, 6, 2, 40},
      {d, {false, false, true}, -40, 3, 2, 12},
  };
  std::vector<TJoint*> joints;
  for (const TCase& k : cases) {
    TJoint* j = OfKind(*ext, "f" + std::to_string(joints.size()), &Base0, k.Body, jtFictitious);
    // The unchecked cast relies on a joint of kind jtFictitious carrying TFictJoint data. The
    // flags have to be set before CalcTree, which derives the counts from them.
    static_cast<TFictJoint*>(j->JointData())->TranslationsEnabled = k.Enabled;
    j->UserWeight = k.UserWeight;
    joints.push_back(j);
  }
  // Lighter joints place both bodies, so every fictitious joint is cut.
  Link(*ext, "jc", &Base0, c, 1);
  Link(*ext, "jd", &Base0, d, 1);
  // Called on the outer model only; the search goes down into the external sub-model and sets the
  // values of its joints.
  Model.CalcTree(true);
  for (size_t i = 0; i < joints.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(joints[i]->CutJoint());
    EXPECT_EQ(joints[i]->degree, cases[i].Degree);
    EXPECT_EQ(joints[i]->gen_var, cases[i].Degree);
    EXPECT_EQ(joints[i]->n_cnstr, cases[i].Constraints);
    EXPECT_DOUBLE_EQ(joints[i]->weight, cases[i].Weight);
  }
}


TEST_F(KinematicTree, LeavingOutJointsFreesABodysOwnJointToo) {
  TBody* a = Model.AddBody("a");
  TBody* b = Model.AddBody("b");
  Link(Model, "ja", &Base0, a, 1);
  Link(Model, "jb", a, b, 1);
  // b's own joint (six free coordinates) loses to the lighter path and is cut.
  b->CreateBodyJoint();
  ASSERT_NE(b->BodyJoint(), nullptr);
  // The way over a costs 1 + 1 = 2 against 6 for b's own joint.
  Model.CalcTree(true);
  ASSERT_TRUE(b->BodyJoint()->CanRemoveJoint());
  // FullJointList also holds the joints that belong to bodies, JointList only those added to the
  // model: here two joints plus the one of b.
  ASSERT_EQ(Model.FullJointList().Count(), 3);
  Model.ClearFictitious();
  // The body gives up its joint as well, so a pointer to it taken before ClearFictitious must not
  // be used afterwards.
  EXPECT_EQ(b->BodyJoint(), nullptr);
  EXPECT_EQ(Model.FullJointList().Count(), 2);
  EXPECT_EQ(Model.JointList.Count(), 2);
  EXPECT_EQ(b->AdjustedJoint, Model.JointList[1]);
}

}  // namespace
