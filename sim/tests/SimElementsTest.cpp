// The bases of the simulation elements: parameter expressions and their
// two refresh paths, the bodies of a two-body element, the loads and
// Jacobian blocks it puts on the bodies, automatic attachment detection and
// the links back to the input elements.

#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "expr/Parser.h"
#include "model/bodies/Body.h"
#include "model/elements/DyxInp.h"
#include "model/elements/Identifiers.h"
#include "model/forces/ForceElements.h"
#include "model/joints/Joint.h"
#include "model/object/ZQMBSObject.h"
#include "sim/core/model/SimElements.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/SimBody.h"
#include "sim/forcelaws/ScalarLawElements.h"

namespace zq::sim::testing {
namespace {

using numerics::TMatrix3;
using numerics::TVector3;

// TVector3 counts its components from 1 and Eigen from 0. E, V and M carry values across that
// shift, so expected results can be worked out in Eigen apart from the simulation's own vector
// code.
Eigen::Vector3d E(const TVector3& v) { return {v._[1], v._[2], v._[3]}; }
TVector3 V(const Eigen::Vector3d& v) { return TVector3(v.x(), v.y(), v.z()); }
// Entry (0,0) of the Eigen matrix becomes _[1][1]. The matrix is copied as it stands, without a
// transpose, so a caller who needs A = R^T must transpose before the call.
TMatrix3 M(const Eigen::Matrix3d& m) {
  TMatrix3 r(0.0);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) r._[i][j] = m(i - 1, j - 1);
  return r;
}
// An orientation matrix A (global into body axes) from a rotation R of the
// body: A = R^T.
Eigen::Matrix3d Rot(double angle, const Eigen::Vector3d& axis) {
  // AngleAxisd needs a unit axis, so the axis is normalized here and may be given at any length,
  // such as {1, 2, 3}. It must not be zero, which has no direction.
  return Eigen::AngleAxisd(angle, axis.normalized()).toRotationMatrix();
}

// Compute is empty, so loads and blocks come just from the base-class methods a test calls itself,
// such as AddForce or StdAddJM2Bodies.
class TTestForce : public TSimAppliedForce {
  ZQ_CLASS(TTestForce, TSimAppliedForce)
 public:
  using TSimAppliedForce::TSimAppliedForce;
  void Compute() override {}
};

// Same behaviour as TTestForce under another class name, which the test of the once-per-class
// report needs to tell the two apart.
class TOtherTestForce : public TSimAppliedForce {
  ZQ_CLASS(TOtherTestForce, TSimAppliedForce)
 public:
  using TSimAppliedForce::TSimAppliedForce;
  void Compute() override {}
};

// ---------------------------------------------------------------- parameters

struct TParamFixture : ::testing::Test {
  // Declared before input, which is built on it: members are destroyed in reverse order, so the
  // model goes last.
  model::TZQMBSObject top;
  model::TIdentifier* k = nullptr;
  model::TIdentifier* m = nullptr;
  std::unique_ptr<model::TBFrc> input;
  void SetUp() override {
    // The parser is global and outlives a single test, so it is created just when none exists yet.
    if (!expr::GlobalParser) expr::CreateGlobalParser();
    k = top.IdentifierList->AddIdentifier("k", 3, true, model::posLast, "");
    m = top.IdentifierList->AddIdentifier("mass", 2, true, model::posLast, "");
    top.IdentifierList->RefreshNumeric();
    input = std::make_unique<model::TBFrc>(&top);
  }
  // Each change of a value is followed by RefreshNumeric on the list, before an element refreshes
  // its expressions from it.
  void Set(model::TIdentifier* id, double v) {
    id->SetValue(v);
    top.IdentifierList->RefreshNumeric();
  }
};

// The targets start at -1 so that a write of zero shows. A number, with or without blanks around
// it, is stored during the call, and blank text stores 0. An expression also stores 0 at first and
// gets its value in the refresh: k*2 = 3*2 = 6.
TEST_F(TParamFixture, NumbersAreStoredAtOnceExpressionsAreListed) {
  TSimBasicElement e(input.get());
  double a = -1, b = -1, c = -1, d = -1;
  e.AddToRefreshStringList(" 2.5e1 ", &a);
  e.AddToRefreshStringList("   ", &b);
  e.AddToRefreshStringList("k*2", &c);
  e.AddToRefreshStringList("-.5", &d);
  EXPECT_EQ(a, 25);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(c, 0);
  EXPECT_EQ(d, -0.5);
  ASSERT_EQ(e.RefreshStringList.Count(), 1);
  EXPECT_EQ(e.RefreshStringList[0], "k*2");
  e.RefreshExpressions(false);
  EXPECT_EQ(c, 6);
  EXPECT_TRUE(e.ModifiedSymbolic);
}

// A new value replaces the target only if it differs by more than 1e-12, and ModifiedSymbolic
// tells whether the last refresh changed something. Both refresh paths have to keep the same
// threshold.
TEST_F(TParamFixture, ChangesOfAtMostOnePicoLeaveTheTargetAlone) {
  TSimBasicElement e(input.get());
  double c = 0;
  e.AddToRefreshStringList("k", &c);
  e.RefreshExpressions(false);
  ASSERT_EQ(c, 3);
  for (bool rapid : {false, true}) {
    e.SetRapidRefresh(rapid);
    // Doubles near 3 lie about 4.4e-16 apart, so steps of 0.9e-12 and 2e-12 are well resolved. The
    // first stays under the threshold and c remains exactly 3; the second exceeds it and is taken.
    Set(k, 3 + 0.9e-12);
    e.RefreshExpressions(false);
    EXPECT_EQ(c, 3) << rapid;
    EXPECT_FALSE(e.ModifiedSymbolic) << rapid;
    Set(k, 3 + 2e-12);
    e.RefreshExpressions(false);
    EXPECT_EQ(c, 3 + 2e-12) << rapid;
    EXPECT_TRUE(e.ModifiedSymbolic) << rapid;
    // The way back to 3 is again a step of 2e-12, large enough to be taken, so the compiled pass
    // starts from c = 3 like the slow one.
    Set(k, 3);
    e.RefreshExpressions(false);
  }
}

TEST_F(TParamFixture, CompiledRefreshEqualsTheSlowPathOverRandomChanges) {
  const char* texts[] = {"k*2+mass", "sin(k)*mass^2", "sqrt(abs(k))-1/mass", "k"};
  // The same formulas written in C++, so that the two paths can't agree on a common wrong value.
  // The case numbers follow the order of texts, and a new text needs its case here.
  auto closed = [](int i, double kv, double mv) {
    switch (i) {
      case 0: return kv * 2 + mv;
      case 1: return std::sin(kv) * mv * mv;
      case 2: return std::sqrt(std::fabs(kv)) - 1 / mv;
      default: return kv;
    }
  };
  TSimBasicElement slow(input.get()), fast(input.get());
  double s[4], f[4];
  for (int i = 0; i < 4; ++i) {
    slow.AddToRefreshStringList(texts[i], &s[i]);
    fast.AddToRefreshStringList(texts[i], &f[i]);
  }
  // Switched on after the expressions are listed, so the compiled list is built from the four of
  // them.
  fast.SetRapidRefresh(true);
  ASSERT_TRUE(fast.RefreshList);
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> u(-5, 5);
  for (int round = 0; round < 200; ++round) {
    // The shift by 10 keeps the mass within -15 to -5 in even rounds and 5 to 15 in odd ones. It
    // takes both signs but never comes near zero, where 1/mass would break down.
    const double kv = u(gen), mv = u(gen) + (round % 2 ? 10 : -10);
    Set(k, kv);
    Set(m, mv);
    slow.RefreshExpressions(false);
    fast.RefreshExpressions(false);
    for (int i = 0; i < 4; ++i) {
      EXPECT_DOUBLE_EQ(f[i], s[i]) << texts[i] << " round " << round;
      // The tolerance grows with the value: a result of 99 may differ by 1e-7, and one near zero
      // by 1e-9. The comparison of the two paths above is far tighter, at a few units in the last
      // place.
      EXPECT_NEAR(s[i], closed(i, kv, mv), 1e-9 * (1 + std::fabs(closed(i, kv, mv)))) << texts[i];
    }
  }
}

TEST_F(TParamFixture, RapidRefreshCompilesOnceAndOnlyWhenAllowed) {
  TSimBasicElement e(input.get());
  double a = 0, b = 0;
  e.AddToRefreshStringList("k+1", &a);
  e.AddToRefreshStringList("mass*k", &b);
  // While CanRapidRefresh is false the request is dropped: the mode stays off and no compiled list
  // is made. Allowing it later doesn't switch it on by itself, so it is requested again below.
  e.CanRapidRefresh = false;
  e.SetRapidRefresh(true);
  EXPECT_FALSE(e.RapidRefresh());
  EXPECT_FALSE(e.RefreshList);
  e.CanRapidRefresh = true;
  e.SetRapidRefresh(true);
  e.SetRapidRefresh(true);
  ASSERT_TRUE(e.RefreshList);
  EXPECT_EQ(e.RefreshList->Count(), 2);
  // Switching off keeps the compiled list. Compiling again on the way back would append to it and
  // give 4 entries instead of 2, and the addresses would no longer match the expressions one to
  // one.
  e.SetRapidRefresh(false);
  e.SetRapidRefresh(true);
  EXPECT_EQ(e.RefreshList->Count(), 2);
  EXPECT_EQ(int(e.RefreshAddresses->size()), 2);
  e.RefreshExpressions(false);
  EXPECT_EQ(a, 4);
  EXPECT_EQ(b, 6);
}

TEST_F(TParamFixture, AFailingExpressionGivesZeroAndTheRefreshGoesOn) {
  for (bool rapid : {false, true}) {
    TSimBasicElement e(input.get());
    double bad = 5, good = 0;
    // Both failing texts, an unknown name and an unclosed bracket, write to the same target. The
    // good expression is listed last, so it gets its 3*10 = 30 only if the refresh carries on past
    // the failures.
    e.AddToRefreshStringList("nosuchname*2", &bad);
    e.AddToRefreshStringList("k*(", &bad);
    e.AddToRefreshStringList("k*10", &good);
    e.SetRapidRefresh(rapid);
    e.RefreshExpressions(false);
    EXPECT_EQ(bad, 0) << rapid;
    EXPECT_EQ(good, 30) << rapid;
  }
}

TEST_F(TParamFixture, DependsOnAnIdentifierOfItsOwnModelByWholeWord) {
  TSimBasicElement e(input.get());
  double a = 0;
  // The names are compared without regard to case, so MASS counts as the identifier mass.
  e.AddToRefreshStringList("2*MASS+kk", &a);
  EXPECT_TRUE(e.ElementDependsOnIdentifier(m, false));
  EXPECT_FALSE(e.ElementDependsOnIdentifier(k, false));  // "kk" is another name
  model::TZQMBSObject other;
  // The name is the same but the identifier belongs to another model, so equal text alone must not
  // count as a dependence.
  model::TIdentifier* foreign = other.IdentifierList->AddIdentifier("mass", 1, true, model::posLast, "");
  EXPECT_FALSE(e.ElementDependsOnIdentifier(foreign, false));
  EXPECT_FALSE(e.ElementDependsOnIdentifier(nullptr, false));
}

// ---------------------------------------------------------------- two-body elements

// Subsystem 1 of a model with bodies b1, b2: simulation bodies 0 (base),
// 1 and 2, rotated and displaced.
struct TTwoBodyFixture : ::testing::Test {
  // These two take the place of the global base and external bodies during a test. SetUp points
  // the globals at them and TearDown puts the former ones back, since the objects end with the
  // fixture.
  model::TBody base0, external;
  model::TZQMBSObject input;
  model::TBody* b1 = nullptr;
  model::TBody* b2 = nullptr;
  // Input elements of the subsystem's own elements: they outlive it.
  std::vector<std::unique_ptr<model::TBFrc>> kept;
  std::unique_ptr<TSimSubsystem> ss;
  // Indexed by body number: sb[0] is the base body, sb[1] belongs to b1 and sb[2] to b2.
  TSimRigidBody* sb[3] = {};
  std::vector<TSimSubsystem*> savedSubs;
  TSimBodyLoads savedLoads;
  model::TBody* savedBase0 = nullptr;
  model::TBody* savedExternal = nullptr;
  // Sums what AddLoad brings to one body, so several calls add up. A test that applies loads twice
  // has to clear the map in between.
  struct TLoad {
    TVector3 F{0.0}, M{0.0};
    int fCount = 0, mCount = 0;
  };
  std::map<const TSimCustomBody*, TLoad> loads;
  struct TBlockCall {
    const TSimCustomBody* Body;
    int Index, Isubs;
    TJacobiBlock Block;
  };
  // Kept in the order of the calls, because the tests compare the blocks by position.
  std::vector<TBlockCall> blocks;

  void SetUp() override {
    savedSubs = SimSubsystems;
    savedLoads = SimBodyLoads;
    savedBase0 = model::Base0Body;
    savedExternal = model::ExternalBody;
    model::Base0Body = &base0;
    model::ExternalBody = &external;
    // The number must equal the position of ss in SimSubsystems below, since bodies are looked up
    // through the model's global index.
    input.SetSimGlobalIndex(1);
    b1 = input.AddBody("b1");
    b2 = input.AddBody("b2");
    ss = std::make_unique<TSimSubsystem>(&input);
    // The bodies are added in the order of their numbers, so that the position in ArrayOfBody
    // equals bodyIndex.
    for (int i = 0; i < 3; ++i) {
      sb[i] = new TSimRigidBody();
      sb[i]->bodyIndex = i;
      ss->ArrayOfBody.Add(sb[i]);
    }
    // Both bodies are displaced and turned about different skew axes. With poses left at identity,
    // a mix-up of A with its transpose, or of one body with the other, would go unnoticed.
    sb[1]->Ri0 = TVector3(1, 2, -0.5);
    sb[1]->Ai0 = M(Rot(0.7, {1, 2, 3}).transpose());
    sb[2]->Ri0 = TVector3(-2, 0.5, 1);
    sb[2]->Ai0 = M(Rot(-1.1, {0, 1, -1}).transpose());
    SimSubsystems = {nullptr, ss.get()};
    // Starts from default hooks, so that none set by an earlier test remains, and then installs
    // the two recorders.
    SimBodyLoads = TSimBodyLoads{};
    // fp and mp tell whether the force and the moment are given; the one not flagged is neither
    // summed nor counted.
    SimBodyLoads.AddLoad = [this](TSimCustomBody& b, const TVector3& F, const TVector3& Mo, bool fp, bool mp) {
      TLoad& l = loads[&b];
      if (fp) l.F = l.F.add(F), ++l.fCount;
      if (mp) l.M = l.M.add(Mo), ++l.mCount;
    };
    SimBodyLoads.SetBodyJacobianBlock = [this](TSimCustomBody& b, int index, int isubs, const TJacobiBlock& block) {
      blocks.push_back({&b, index, isubs, block});
    };
  }
  // The recorders capture this fixture, so they must not stay in the global hooks after the test.
  void TearDown() override {
    SimSubsystems = savedSubs;
    SimBodyLoads = savedLoads;
    model::Base0Body = savedBase0;
    model::ExternalBody = savedExternal;
  }
  // The caller owns the result and has to keep it longer than the simulation element built from
  // it, whose destructor clears the link in its input element.
  std::unique_ptr<model::TBFrc> Link(model::TBody* Body1, model::TBody* Body2) {
    auto f = std::make_unique<model::TBFrc>(&input);
    f->SetBody1(Body1);
    f->SetBody2(Body2);
    return f;
  }
};

TEST_F(TTwoBodyFixture, BodiesResolveByLocalNumberAndSubsystem) {
  // The bodies are linked in reverse, 2 before 1, so that a lookup which ignored the input and
  // went by position would fail.
  auto in = Link(b2, b1);
  TTestForce e(in.get());
  EXPECT_EQ(e.SimBody1, sb[2]);
  EXPECT_EQ(e.SimBody2, sb[1]);
  EXPECT_EQ(e.ibody1, 2);
  EXPECT_EQ(e.ibody2, 1);
  EXPECT_EQ(e.isubs1, 1);
  EXPECT_TRUE(e.Enabled());
  EXPECT_TRUE(e.Internal());
  // The 9s are values the lookup can't give here, so the checks show that both outputs are really
  // written.
  int ib = 9, is = 9;
  EXPECT_EQ(e.GetSimBody(&base0, ib, is), sb[0]);
  EXPECT_EQ(ib, 0);
  EXPECT_EQ(is, 1);
  EXPECT_EQ(e.GetSimBody(nullptr, ib, is), nullptr);
  // A body of a model outside the run has no simulation body.
  model::TZQMBSObject stranger;
  // Number 4 lies beyond the list of two subsystems. The lookup must stop at null instead of
  // reading past the end, yet it still reports the 4.
  stranger.SetSimGlobalIndex(4);
  model::TBody* far = stranger.AddBody("far");
  EXPECT_EQ(e.GetSimBody(far, ib, is), nullptr);
  EXPECT_EQ(is, 4);
}

TEST_F(TTwoBodyFixture, AnExternalSecondBodyDisablesAndLoadsOnlyBodyOne) {
  auto in = Link(b1, &external);
  TTestForce e(in.get());
  EXPECT_EQ(e.SimBody2, nullptr);
  EXPECT_EQ(e.ibody2, -1);
  EXPECT_FALSE(e.Enabled());
  // The element can't be switched on while its second body is missing.
  e.SetEnabled(true);
  EXPECT_FALSE(e.Enabled());
  e.AddForce(TVector3(1, 2, 3), TVector3(0.0), TVector3(0.0), TVector3(0.0), TVector3(0.0), false);
  ASSERT_EQ(loads.size(), 1u);
  EXPECT_EQ(loads.count(sb[1]), 1u);
  // AddForce takes the force acting on body 2, and body 1 gets its opposite: the z component 3
  // arrives as -3.
  EXPECT_EQ(loads[sb[1]].F._[3], -3);
}

// The pair of forces acts at one global point: the moments about the global
// origin (body moments turned to global axes plus r x F) cancel, and each
// body's moment equals p x (A F) + T computed with Eigen.
TEST_F(TTwoBodyFixture, AddForceMomentsMatchAnIndependentComputation) {
  auto in = Link(b1, b2);
  TTestForce e(in.get());
  const Eigen::Vector3d g(0.3, -0.4, 2.0);  // the common global point
  Eigen::Matrix3d a1, a2;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) a1(i, j) = sb[1]->Ai0._[i + 1][j + 1], a2(i, j) = sb[2]->Ai0._[i + 1][j + 1];
  // The point g seen from each body, p = A (g - R). Different local points that mean one place are
  // what lets the moments cancel below.
  const Eigen::Vector3d p1 = a1 * (g - E(sb[1]->Ri0)), p2 = a2 * (g - E(sb[2]->Ri0));
  const Eigen::Vector3d F(4, -1, 2.5);
  e.AddForce(V(F), TVector3(0.0), TVector3(0.0), V(p1), V(p2), false);
  const Eigen::Vector3d m1 = E(loads[sb[1]].M), m2 = E(loads[sb[2]].M);
  EXPECT_TRUE((E(loads[sb[2]].F) - F).norm() < 1e-14);
  EXPECT_TRUE((E(loads[sb[1]].F) + F).norm() < 1e-14);
  EXPECT_TRUE((m2 - p2.cross(a2 * F)).norm() < 1e-12);
  // Body 1 takes -F, hence the plus sign: its moment is -(p1 x A1 F).
  EXPECT_TRUE((m1 + p1.cross(a1 * F)).norm() < 1e-12);
  const Eigen::Vector3d total = E(sb[1]->Ri0).cross(-F) + a1.transpose() * m1 + E(sb[2]->Ri0).cross(F) + a2.transpose() * m2;
  EXPECT_LT(total.norm(), 1e-12);
  // Torques are added as given, each in its own body's axes.
  loads.clear();
  const Eigen::Vector3d T1(1, 0, -2), T2(0.5, 3, 1);
  e.AddForce(V(F), V(T1), V(T2), V(p1), V(p2), true);
  // With torques the moment on body 1 is T1 - p1 x A1 F. T1 is not negated, so a caller who wants
  // a balanced pair must pass opposite torques.
  EXPECT_TRUE((E(loads[sb[1]].M) - (T1 - p1.cross(a1 * F))).norm() < 1e-12);
  EXPECT_TRUE((E(loads[sb[2]].M) - (T2 + p2.cross(a2 * F))).norm() < 1e-12);
  EXPECT_EQ(E(e.Points[1]), p1);
  // The base body takes nothing.
  auto toBase = Link(&base0, b2);
  TTestForce eb(toBase.get());
  loads.clear();
  eb.AddForce(V(F), V(T1), V(T2), V(p1), V(p2), true);
  // Uses count, because indexing the map with loads[sb[0]] would insert an empty entry for the
  // base body.
  EXPECT_EQ(loads.count(sb[0]), 0u);
  EXPECT_EQ(loads.count(sb[2]), 1u);
}

TEST_F(TTwoBodyFixture, JacobianBlocksGoToTheBodiesWithNegatedCoupling) {
  auto in = Link(b1, b2);
  TTestForce e(in.get());
  // Block (i, j) is given the number 10i + j, so 11, 12, 21 and 22 show which block arrived where
  // and whether rows and columns were swapped.
  for (int i = 1; i <= 2; ++i)
    for (int j = 1; j <= 2; ++j) e.J11[i][j] = TMatrix3(double(10 * i + j));  // diagonal
  // The expected calls stand in the order they are made: first the diagonal blocks, then the
  // couplings. A coupling goes to one body with the index of the other, so {sb[2], -1} means body
  // 2, index 1.
  struct TCase {
    const char* Name;
    model::TBody* Body1;
    bool BlockDiagonal, Skip1;
    std::vector<std::pair<const TSimCustomBody*, int>> Expected;  // body, index; negative index: coupling
  } cases[] = {
      {"two bodies", b1, false, false, {{sb[1], 1}, {sb[2], 2}, {sb[2], -1}, {sb[1], -2}}},
      {"block diagonal", b1, true, false, {{sb[1], 1}, {sb[2], 2}}},
      {"skipped body 1", b1, false, true, {{sb[2], 2}}},
      {"base body 1", &base0, false, false, {{sb[2], 2}}},
  };
  for (const TCase& c : cases) {
    auto link = Link(c.Body1, b2);
    TTestForce f(link.get());
    f.J11 = e.J11;
    // Skipping body 1 drops its diagonal block and both couplings, just as having the base body
    // there does.
    f.SkipJacobian1 = c.Skip1;
    SimBodyLoads.BlockDiagonalJacobian = c.BlockDiagonal;
    blocks.clear();
    f.StdAddJM2Bodies();
    ASSERT_EQ(blocks.size(), c.Expected.size()) << c.Name;
    for (size_t n = 0; n < blocks.size(); ++n) {
      const bool coupling = c.Expected[n].second < 0;
      EXPECT_EQ(blocks[n].Body, c.Expected[n].first) << c.Name << n;
      EXPECT_EQ(blocks[n].Index, std::abs(c.Expected[n].second)) << c.Name << n;
      EXPECT_EQ(blocks[n].Isubs, 1);
      for (int i = 1; i <= 2; ++i)
        for (int j = 1; j <= 2; ++j)
          EXPECT_EQ(blocks[n].Block[i][j]._[2][2], (coupling ? -1 : 1) * (10.0 * i + j)) << c.Name;
      if (!coupling) EXPECT_EQ(blocks[n].Block[2][1]._[1][1], 21.0) << c.Name;
    }
    // J12 becomes the negated J11 in all four cases, even where no coupling block is sent to a
    // body.
    EXPECT_EQ(f.J12[1][2]._[3][3], -12.0) << c.Name;
  }
  SimBodyLoads.BlockDiagonalJacobian = false;
}

TEST_F(TTwoBodyFixture, CoordinateBoundsAreTheLargestAndSmallestNumbers) {
  ss->SizeShift = 3;
  sb[1]->CoordArray = {1, 2};
  sb[2]->CoordArray = {1, 2, 6};
  auto in = Link(b1, b2);
  TTestForce e(in.get());
  // SizeShift is added to the body's own numbers. The lower bound is the largest, 6 + 3 = 9, and
  // the upper one the smallest, 1 + 3 = 4, the reverse of what the method names suggest.
  EXPECT_EQ(e.LowerCoordinate(), 9);
  EXPECT_EQ(e.UpperCoordinate(), 4);
  auto grounded = Link(&base0, &base0);
  TTestForce g(grounded.get());
  // Two base bodies have no coordinates, so the bounds stay at 0 and 10000000, values that any
  // real coordinate would replace.
  EXPECT_EQ(g.LowerCoordinate(), 0);
  EXPECT_EQ(g.UpperCoordinate(), 10000000);
}

TEST_F(TTwoBodyFixture, DisablingDropsLoadsAndBlocks) {
  auto in = Link(b1, b2);
  TTestForce e(in.get());
  e.Force = TVector3(1, 2, 3);
  e.Moments[1] = e.Moments[2] = TVector3(4, 5, 6);
  for (int i = 1; i <= 2; ++i)
    for (int j = 1; j <= 2; ++j) e.J11[i][j] = e.J12[i][j] = TMatrix3(1.0);
  // The results are stored before the element is switched off. The clearing reaches just the
  // current values and leaves the stored copy alone, which is why ReStoreResults can bring back 3
  // and 4 at the end.
  e.StoreResults();
  e.SetEnabled(false);
  EXPECT_EQ(E(e.Force).norm(), 0);
  EXPECT_EQ(E(e.Moments[1]).norm() + E(e.Moments[2]).norm(), 0);
  for (int i = 1; i <= 2; ++i)
    for (int j = 1; j <= 2; ++j) {
      EXPECT_EQ(e.J11[i][j]._[1][1], 0);
      EXPECT_EQ(e.J12[i][j]._[2][2], 0);
    }
  e.ReStoreResults();
  EXPECT_EQ(e.Force._[3], 3);
  EXPECT_EQ(e.Moments[2]._[1], 4);
}

// Points given in the axes of the reference bodies (the model's base frame
// for the base body) become points in the axes of the element's bodies.
TEST_F(TTwoBodyFixture, AutoDetectionMatchesPointsComputedByHand) {
  const Eigen::Matrix3d Ob = Rot(0.4, {0, 0, 1}) * Rot(-0.3, {1, 0, 0});
  const Eigen::Vector3d Op(5, -1, 2);
  // The base frame is turned and shifted, so a point q given in it lies at Ob q + Op and can't be
  // mistaken for a global point.
  input.baseOrientation = M(Ob);
  input.basePosition = V(Op);
  auto in = Link(b1, b2);
  // Detection and its reference bodies are set on the input element before the simulation element
  // is made, which has SimBodyRef1 and SimBodyRef2 right after construction.
  in->SetAutoDetection(true);
  in->SetAutoDetectionRefBody1(&base0);
  in->SetAutoDetectionRefBody2(b1);
  const Eigen::Vector3d q1(0.5, -1, 2), q2(1, 1.5, -0.25);
  for (int k = 1; k <= 3; ++k) {
    // std::to_string writes six decimals. Coordinates such as 0.5 and -0.25 survive that exactly;
    // one like 1/3 would lose digits and miss the 1e-12 tolerance below.
    in->SetAttachmentPoint(1, k, std::to_string(q1(k - 1)));
    in->SetAttachmentPoint(2, k, std::to_string(q2(k - 1)));
  }
  TTestForce e(in.get());
  ASSERT_EQ(e.SimBodyRef1, sb[0]);
  ASSERT_EQ(e.SimBodyRef2, sb[1]);
  e.ComputeAutoDetection();
  Eigen::Matrix3d a1, a2;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) a1(i, j) = sb[1]->Ai0._[i + 1][j + 1], a2(i, j) = sb[2]->Ai0._[i + 1][j + 1];
  // Point 1: base frame -> global -> body 1.
  const Eigen::Vector3d g1 = Ob * q1 + Op;
  const Eigen::Vector3d expect1 = a1 * (g1 - E(sb[1]->Ri0));
  // Point 2: body 1 axes -> global -> body 2.
  const Eigen::Vector3d g2 = a1.transpose() * q2 + E(sb[1]->Ri0);
  const Eigen::Vector3d expect2 = a2 * (g2 - E(sb[2]->Ri0));
  EXPECT_LT((E(e.LocalPoints[1]) - expect1).norm(), 1e-12);
  EXPECT_LT((E(e.LocalPoints[2]) - expect2).norm(), 1e-12);
  // The result is also written back to the input element, where nAttachmentPoints counts from 0,
  // while LocalPoints and GetPointFromSimulation count from 1.
  EXPECT_LT((E(in->nAttachmentPoints[0]) - expect1).norm(), 1e-12);
  ASSERT_TRUE(in->GetPointFromSimulation);
  EXPECT_LT((E(in->GetPointFromSimulation(2)) - expect2).norm(), 1e-12);
  // The global positions of the detected points are where they were given.
  e.ComputePositions(true, true);
  EXPECT_LT((E(e.GlobalPoints[1]) - g1).norm(), 1e-12);
  EXPECT_LT((E(e.GlobalPoints[2]) - g2).norm(), 1e-12);
}

TEST_F(TTwoBodyFixture, AutoDetectionOnTheBaseBodyGivesBaseFramePoints) {
  const Eigen::Matrix3d Ob = Rot(1.2, {1, 1, 0});
  const Eigen::Vector3d Op(-1, 0, 3);
  // The base frame is moved here too, though neither expected point contains Ob or Op: both points
  // are given in the axes of body 1, and the result on the base body stays global.
  input.baseOrientation = M(Ob);
  input.basePosition = V(Op);
  auto in = Link(&base0, b2);
  in->SetAutoDetection(true);
  in->SetAutoDetectionRefBody1(b1);  // point 1 given in body 1 axes
  in->SetAutoDetectionRefBody2(b1);  // point 2 given in body 1 axes
  const Eigen::Vector3d q1(2, 0, -1), q2(0, 1, 1);
  for (int k = 1; k <= 3; ++k) {
    in->SetAttachmentPoint(1, k, std::to_string(q1(k - 1)));
    in->SetAttachmentPoint(2, k, std::to_string(q2(k - 1)));
  }
  TTestForce e(in.get());
  e.ComputeAutoDetection();
  Eigen::Matrix3d a1;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) a1(i, j) = sb[1]->Ai0._[i + 1][j + 1];
  // Body 1 is the base body: its point is global.
  EXPECT_LT((E(e.LocalPoints[1]) - (a1.transpose() * q1 + E(sb[1]->Ri0))).norm(), 1e-12);
  Eigen::Matrix3d a2;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) a2(i, j) = sb[2]->Ai0._[i + 1][j + 1];
  const Eigen::Vector3d g2 = a1.transpose() * q2 + E(sb[1]->Ri0);
  EXPECT_LT((E(e.LocalPoints[2]) - a2 * (g2 - E(sb[2]->Ri0))).norm(), 1e-12);
}

// The typed lists in pass order: gearing (list 1) before springs (2) before
// bipolar forces (13); only applied forces are answered by number.
TEST_F(TTwoBodyFixture, ForcesByNumberParentBodyAndCoordinate) {
  ss->SizeShift = 3;
  sb[1]->CoordArray = {1, 2};
  sb[2]->CoordArray = {1, 2, 6};
  // The input elements go into kept because the elements made from them belong to ss and clear
  // their links when it is destroyed.
  kept.push_back(Link(b1, b2));
  kept.push_back(Link(b2, &base0));
  kept.push_back(Link(b1, &external));
  auto* gear = new TTestForce(kept[0].get());
  auto* other = new TSimBasicElement(kept[1].get());
  auto* bipolar = new TOtherTestForce(kept[1].get());
  auto* outside = new TTestForce(kept[2].get());
  // Filled in the reverse of the pass order, so the numbers checked below can come only from the
  // order of the lists, not from the order of adding.
  ss->BipolarFrcList.Add(bipolar);
  ss->SpringList.Add(other);
  ss->GearingList.Add(gear);
  ss->ExtFrcList.Add(outside);
  ASSERT_EQ(ss->ForceCount(), 4);
  EXPECT_EQ(ss->GetSimForce(0), gear);
  // The spring-list element takes number 1 but is no applied force, so the answer is null. The
  // numbers after it don't close up.
  EXPECT_EQ(ss->GetSimForce(1), nullptr);
  EXPECT_EQ(ss->GetSimForce(2), bipolar);
  EXPECT_EQ(ss->GetSimForce(3), outside);
  EXPECT_EQ(ss->GetSimForce(4), nullptr);
  EXPECT_EQ(ss->GetSimForce(-1), nullptr);
  // The later list's match wins.
  EXPECT_EQ(ss->GetSimForceByParent(kept[1].get()), bipolar);
  EXPECT_EQ(ss->GetSimForceByParent(nullptr), nullptr);
  sb[1]->ParentBody = b1;
  sb[2]->ParentBody = b2;
  std::vector<TSimBasicElement*> onB2, onB1;
  ss->AddForceList(onB2, b2);
  ss->AddForceList(onB1, b1);
  // The spring-list element also joins b2 but is left out. The disabled element on b1 is listed
  // here, unlike in the index by coordinate further down.
  EXPECT_EQ(onB2, (std::vector<TSimBasicElement*>{gear, bipolar}));
  EXPECT_EQ(onB1, (std::vector<TSimBasicElement*>{gear, outside}));
  // Coordinates 1 + 3, 2 + 3 (shared, listed once) and 6 + 3; the element
  // joined to "External" is disabled and not listed.
  std::vector<std::vector<TSimAppliedForce*>> index;
  ss->GetForcesForIndex(index);
  // The largest coordinate is 6 + 3 = 9, and position 0 counts as well, which makes 10 entries.
  ASSERT_EQ(index.size(), 10u);
  const std::vector<TSimAppliedForce*> both{gear, bipolar};
  EXPECT_EQ(index[4], both);
  EXPECT_EQ(index[5], both);
  EXPECT_EQ(index[9], both);
  for (int c : {0, 1, 2, 3, 6, 7, 8}) EXPECT_TRUE(index[size_t(c)].empty()) << c;
}

// A scalar-law bipolar force is an applied force: it sends its loads and
// blocks the same way.
TEST_F(TTwoBodyFixture, ConnectedBipolarForceLoadsTheBodies) {
  // Made without an input element, so each body and its number have to be set by hand, in step
  // with each other.
  TSimBipolarFrc e;
  e.SimBody1 = sb[1];
  e.ibody1 = 1;
  e.SimBody2 = sb[2];
  e.ibody2 = 2;
  Eigen::Matrix3d a1, a2;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) a1(i, j) = sb[1]->Ai0._[i + 1][j + 1], a2(i, j) = sb[2]->Ai0._[i + 1][j + 1];
  const Eigen::Vector3d F(1, -2, 0.5), p1(0.1, 0.2, 0.3), p2(-1, 0, 2);
  e.AddForce(V(F), TVector3(0.0), TVector3(0.0), V(p1), V(p2), false);
  EXPECT_LT((E(loads[sb[2]].F) - F).norm(), 1e-14);
  EXPECT_LT((E(loads[sb[1]].M) + p1.cross(a1 * F)).norm(), 1e-12);
  EXPECT_LT((E(loads[sb[2]].M) - p2.cross(a2 * F)).norm(), 1e-12);
  // Just one block is set, yet all four calls are made. Position 2 is the first coupling, sent to
  // body 2 with index 1 and the sign turned, so 3 arrives as -3.
  e.J11[1][1] = TMatrix3(3.0);
  e.StdAddJM2Bodies();
  ASSERT_EQ(blocks.size(), 4u);
  EXPECT_EQ(blocks[2].Body, sb[2]);
  EXPECT_EQ(blocks[2].Index, 1);
  EXPECT_EQ(blocks[2].Block[1][1]._[1][1], -3.0);
}

// ---------------------------------------------------------------- links and reports

TEST_F(TTwoBodyFixture, ADestroyedElementClearsTheInputElementsLinks) {
  auto in = Link(b1, b2);
  // The constructor enters the element in its input and the destructor takes it out, so the input
  // never points to a destroyed element and a later one can take the place.
  auto first = std::make_unique<TTestForce>(in.get());
  EXPECT_EQ(in->SimulationElement, first.get());
  first.reset();
  EXPECT_EQ(in->SimulationElement, nullptr);
  TTestForce again(in.get());
  EXPECT_EQ(in->SimulationElement, &again);
  // A joint is linked by its simulation joint, and unlinked when it goes.
  model::TJoint joint(&input);
  {
    // For a joint the constructor leaves SimulationElement alone. SimulJoint is set by hand here,
    // and the destructor still clears it.
    TSimBasicElement sj(&joint);
    EXPECT_EQ(joint.SimulationElement, nullptr);
    joint.SimulJoint = &sj;
  }
  EXPECT_EQ(joint.SimulJoint, nullptr);
}

TEST_F(TTwoBodyFixture, MissingAddForceWithoutComputingIsReportedOncePerClassAndRun) {
  std::vector<std::string> shown;
  SimBodyLoads.ShowMessage = [&](const std::string& s) { shown.push_back(s); };
  // The record of reported classes is static and outlives a test, so it is emptied first;
  // otherwise an earlier report would silence this one.
  TSimAppliedForce::ResetWithoutComputingReports();
  auto in = Link(b1, b2);
  // a and b share a class and c has its own, so the nine calls below give two messages, in the
  // order in which the classes first call.
  TTestForce a(in.get()), b(in.get());
  TOtherTestForce c(in.get());
  for (int i = 0; i < 3; ++i) {
    a.AddForceWithoutComputing();
    b.AddForceWithoutComputing();
    c.AddForceWithoutComputing();
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"AddForceWithoutComputing not defined for TTestForce",
                                             "AddForceWithoutComputing not defined for TOtherTestForce"}));
  EXPECT_TRUE(loads.empty());
  TSimAppliedForce::ResetWithoutComputingReports();
  // After the reset, which stands for a new run, the same class reports once more, and the count
  // goes from 2 to 3.
  a.AddForceWithoutComputing();
  EXPECT_EQ(shown.size(), 3u);
}

}  // namespace
}  // namespace zq::sim::testing
