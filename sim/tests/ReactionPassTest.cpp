// The reaction pass of the simulation model on numeric body trees: the
// accelerations come from the tree's own equations (M q'' = -B), the
// reference is an independent Newton-Euler walk in Eigen.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "expr/Parser.h"
#include "model/elements/DyxInp.h"
#include "model/forces/LinearForce.h"
#include "model/object/ZQMBSObject.h"
#include "sim/core/MainObject.h"
#include "sim/core/forces/SimLinearForce.h"
#include "sim/core/joints/SimConstraint.h"
#include "sim/tests/NumericTreeFixtures.h"

using namespace zq;
using namespace zq::sim;
using namespace zq::sim::testing;
using Eigen::Matrix3d;
using Eigen::Vector3d;

namespace {

constexpr double g = 9.81;

Vector3d E(const numerics::TVector3& v) { return Vector3d(v[1], v[2], v[3]); }

// A numeric tree registered with the model object as its only tree, so
// that the model's passes reach it.
struct ModelTree {
  ModelTree(std::vector<TreeJoint> joints, std::vector<TreeBody> bodies, Vector3d gravity, int method = 1) {
    InitMainObjectUnit();
    t = std::make_unique<NumericTree>(std::move(joints), std::move(bodies), gravity);
    tree = MainObject->AddTree(new TTreeInfo());
    tree->NSubsTree = 1;
    tree->ISubsTree = {1};
    tree->SetMethod(method);
    t->ss->SetBodySequence();
  }
  ~ModelTree() {
    t->ss->ssTreeInfo = nullptr;
    t.reset();
    FreeMainObjectUnit();
    SolverMode = 0;
  }

  // The state (q, q') with the accelerations of free motion, q'' = -M^-1 B;
  // the bodies hold their kinematics and the body tables their weights.
  Eigen::VectorXd Place(const Eigen::VectorXd& q, const Eigen::VectorXd& qd) {
    t->Evaluate(q, qd);
    const Eigen::VectorXd qdd = t->Mass.ldlt().solve(-t->Bv);
    for (int i = 1; i <= t->n; ++i) {
      const TreeJoint& s = t->ss->Joints[size_t(i - 1)];
      model::TJoint& J = *t->Inputs[size_t(i - 1)];
      J.w12 = s.prismatic ? V3(s.e * qdd(i - 1)) : numerics::TVector3(0.0);
      J.e12 = s.prismatic ? numerics::TVector3(0.0) : V3(s.e * qdd(i - 1));
    }
    t->ss->ArrayOfBody.Get(0)->ComputeBodyKinematics();
    t->ss->ssTreeInfo = tree;
    return qdd;
  }

  TSimCustomBody& Body(int i) const { return *t->ss->ArrayOfBody.Get(i); }
  TSimJoint& Joint(int i) const { return *t->ss->SimJointList.Get(i - 1); }

  std::unique_ptr<NumericTree> t;
  TTreeInfo* tree = nullptr;
};

// Independent kinematics with accelerations: per body the centre, its
// acceleration, the angular velocity and acceleration (global) and the
// global inertia tensor.
struct RefBody {
  Vector3d c, ac, w, eps, axis;
  Matrix3d I;
};
std::vector<RefBody> Reference(const NumericTree& t, const Eigen::VectorXd& q, const Eigen::VectorXd& qd,
                               const Eigen::VectorXd& qdd) {
  const NumericTree::Pose p = t.Kinematics(q);
  const size_t N = size_t(t.n + 1);
  std::vector<Vector3d> w(N, Vector3d::Zero()), eps = w, a = w;
  std::vector<RefBody> r(N);
  for (int i = 1; i <= t.n; ++i) {
    const TreeJoint& s = t.ss->Joints[size_t(i - 1)];
    const size_t pi = size_t(s.parent), ii = size_t(i);
    const Vector3d rr = p.R[ii] - p.R[pi];
    const Vector3d eg = p.Q[pi] * s.e;
    a[ii] = a[pi] + eps[pi].cross(rr) + w[pi].cross(w[pi].cross(rr));
    if (s.prismatic) {
      w[ii] = w[pi];
      eps[ii] = eps[pi];
      a[ii] += 2 * w[pi].cross(eg * qd(i - 1)) + eg * qdd(i - 1);
    } else {
      w[ii] = w[pi] + eg * qd(i - 1);
      eps[ii] = eps[pi] + w[pi].cross(eg * qd(i - 1)) + eg * qdd(i - 1);
    }
    const Vector3d rho = p.Q[ii] * t.Bodies[ii - 1].rc;
    r[ii].c = p.R[ii] + rho;
    r[ii].ac = a[ii] + eps[ii].cross(rho) + w[ii].cross(w[ii].cross(rho));
    r[ii].w = w[ii];
    r[ii].eps = eps[ii];
    r[ii].axis = eg;
    r[ii].I = p.Q[ii] * t.Bodies[ii - 1].J * p.Q[ii].transpose();
  }
  return r;
}

// A point-mass pendulum about z, centre at l below the pivot, gravity -y:
// the joint carries m (g + w^2 l) along the rod at the bottom and m g cos(th)
// when released at th, and no moment.
TEST(ReactionPass, PendulumJointReaction) {
  const double m = 2.5, l = 0.8;
  TreeBody b;
  b.m = m;
  b.rc = {0, -l, 0};
  struct Case {
    double th, w, along;
  };
  const Case cases[] = {{0.0, 0.0, m * g},
                        {0.0, 2.3, m * (g + 2.3 * 2.3 * l)},
                        {0.0, -4.0, m * (g + 16.0 * l)},
                        {0.6, 0.0, m * g * std::cos(0.6)},
                        {-1.3, 0.0, m * g * std::cos(1.3)},
                        {2.2, 0.0, m * g * std::cos(2.2)}};
  for (const Case& c : cases) {
    ModelTree mt({TreeJoint{}}, {b}, Vector3d(0, -g, 0));
    Eigen::VectorXd q(1), qd(1);
    q << c.th;
    qd << c.w;
    mt.Place(q, qd);
    MainObject->ComputeAllForces();
    // Unit vector from the pivot to the mass.
    const Vector3d u(std::sin(c.th), -std::cos(c.th), 0);
    const Vector3d F = E(mt.Joint(1).jForce);
    EXPECT_NEAR((F - c.along * u).norm(), 0, 1e-9) << c.th << " " << c.w << ": " << F.transpose();
    EXPECT_NEAR(E(mt.Joint(1).jMoment).norm(), 0, 1e-9);
  }
}

// A five-body chain of revolute and prismatic joints on skew axes, with
// offset centres and full inertia, at random states: the base joint carries
// the momentum balance of the whole chain, every body passes on the balance
// of its subtree, and every joint carries nothing along its own freedom.
TEST(ReactionPass, ChainMomentumBalance) {
  std::mt19937 rng(36);
  std::uniform_real_distribution<double> U(-1, 1);
  const Vector3d gv(0.3, -g, 1.2);
  std::vector<TreeJoint> joints(5);
  std::vector<TreeBody> bodies(5);
  for (int i = 0; i < 5; ++i) {
    TreeJoint& j = joints[size_t(i)];
    j.parent = i;
    j.prismatic = i == 2 || i == 4;
    j.e = Vector3d(U(rng), U(rng), U(rng)).normalized();
    // A revolute joint's axis passes through the parent's origin, where the
    // reaction pass takes the joint point.
    j.d = j.prismatic ? Vector3d(U(rng), U(rng), U(rng)) : Vector3d(j.e * 0.4 * U(rng));
    TreeBody& b = bodies[size_t(i)];
    b.m = 0.5 + 2 * std::abs(U(rng));
    b.rc = Vector3d(U(rng), U(rng), U(rng));
    const Matrix3d R = Eigen::AngleAxisd(3 * U(rng), Vector3d(U(rng), U(rng), U(rng)).normalized()).toRotationMatrix();
    b.J = R * Vector3d(0.2 + std::abs(U(rng)), 0.3 + std::abs(U(rng)), 0.4 + std::abs(U(rng))).asDiagonal() *
          R.transpose();
  }
  ModelTree mt(joints, bodies, gv);
  for (int trial = 0; trial < 6; ++trial) {
    Eigen::VectorXd q(5), qd(5);
    for (int i = 0; i < 5; ++i) {
      q(i) = 2 * U(rng);
      qd(i) = 3 * U(rng);
    }
    const Eigen::VectorXd qdd = mt.Place(q, qd);
    MainObject->ComputeAllForces();
    const std::vector<RefBody> r = Reference(*mt.t, q, qd, qdd);
    // Subtree sums from the leaf (the chain's body i carries i..5).
    Vector3d Fsub = Vector3d::Zero();
    for (int i = 5; i >= 1; --i) {
      Fsub += bodies[size_t(i - 1)].m * (r[size_t(i)].ac - gv);
      EXPECT_NEAR((E(mt.Body(i).RForce) - Fsub).norm(), 0, 1e-8 * (1 + Fsub.norm())) << "trial " << trial << " body " << i;
    }
    EXPECT_NEAR((E(mt.Joint(1).jForce) + Fsub).norm(), 0, 1e-8 * (1 + Fsub.norm())) << trial;
    // The moment at the base joint (the global origin): minus the rate of
    // angular momentum and the moment of the weights.
    Vector3d H = Vector3d::Zero();
    for (int i = 1; i <= 5; ++i) {
      const RefBody& b = r[size_t(i)];
      H += b.I * b.eps + b.w.cross(b.I * b.w) + b.c.cross(bodies[size_t(i - 1)].m * (b.ac - gv));
    }
    EXPECT_NEAR((E(mt.Joint(1).jMoment) + H).norm(), 0, 1e-8 * (1 + H.norm())) << trial;
    // Free motion: no load along any joint's own freedom.
    for (int i = 1; i <= 5; ++i) {
      const double along = joints[size_t(i - 1)].prismatic ? E(mt.Joint(i).jForce).dot(r[size_t(i)].axis)
                                                           : E(mt.Joint(i).jMoment).dot(r[size_t(i)].axis);
      EXPECT_NEAR(along, 0, 1e-8 * (1 + Fsub.norm() + H.norm())) << "trial " << trial << " joint " << i;
    }
  }
}

// The element-parallel solver computes its own reactions: the pass changes
// nothing; a tree without integration method still propagates the body
// reactions but leaves the joints' reactions alone.
TEST(ReactionPass, ParallelSolverAndMethodZero) {
  TreeBody b;
  b.m = 1.5;
  b.rc = {0.2, -0.7, 0.1};
  b.J = Vector3d(0.1, 0.2, 0.3).asDiagonal();
  TreeJoint j2;
  j2.parent = 1;
  j2.d = {0, 0, 0.5};
  Eigen::VectorXd q(2), qd(2);
  q << 0.4, -0.9;
  qd << 1.1, 0.3;
  {
    ModelTree mt({TreeJoint{}, j2}, {b, b}, Vector3d(0, -g, 0));
    mt.Place(q, qd);
    SolverMode = ElementParallelSolverMode;
    MainObject->ComputeAllForces();
    MainObject->ComputeAllForcesSubs(1);
    for (int i = 1; i <= 2; ++i) {
      EXPECT_EQ(E(mt.Body(i).RForce), Vector3d::Zero());
      EXPECT_EQ(E(mt.Joint(i).jForce), Vector3d::Zero());
    }
  }
  ModelTree mt({TreeJoint{}, j2}, {b, b}, Vector3d(0, -g, 0), 0);
  mt.Place(q, qd);
  MainObject->ComputeAllForces();
  EXPECT_GT(E(mt.Body(1).RForce).norm(), 0);
  EXPECT_EQ(E(mt.Joint(1).jForce), Vector3d::Zero());
  // The one-subsystem form gives the same reactions.
  mt.tree->SetMethod(1);
  MainObject->ComputeAllForces();
  const Vector3d all = E(mt.Joint(1).jForce), body = E(mt.Body(2).RForce);
  mt.Joint(1).jForce = numerics::TVector3(0.0);
  MainObject->ComputeAllForcesSubs(1);
  EXPECT_EQ(E(mt.Joint(1).jForce), all);
  EXPECT_EQ(E(mt.Body(2).RForce), body);
}

// The close-contact pass leaves coordinates, velocities and their predicted
// copies bit for bit as found, and the bodies' zero-configuration placement
// is that of all coordinates zero.
TEST(ReactionPass, CloseContactKeepsStateBitForBit) {
  TreeBody b;
  b.m = 1;
  b.rc = {0.1, 0.2, 0.3};
  TreeJoint j2;
  j2.parent = 1;
  j2.prismatic = true;
  j2.d = {0.3, -0.2, 0.1};
  j2.e = Vector3d(1, 2, 2).normalized();
  TreeJoint j3;
  j3.parent = 2;
  j3.d = {0, 0.4, 0};
  j3.e = Vector3d(0, 1, 0);
  for (bool recalc : {false, true}) {
    ModelTree mt({TreeJoint{}, j2, j3}, {b, b, b}, Vector3d(0, 0, -g));
    Eigen::VectorXd q(3), qd(3);
    q << 0.1 + 1.0 / 3, -2.0 / 7, 1e-17;
    qd << 3.0 / 11, -0.0, 5.5;
    mt.Place(q, qd);
    TSimSubsystem& ss = *mt.t->ss;
    ss.AllocMemoryForSolver();
    for (int i = 1; i <= 3; ++i) {
      ss.IntegrSet.pred_[1][i] = std::sqrt(double(i)) / 3;
      ss.IntegrSet.pred_[2][i] = -std::exp(double(i)) / 7;
    }
    auto bits = [&](numerics::VectRPtr v) {
      std::vector<uint64_t> r(3);
      for (int i = 1; i <= 3; ++i) std::memcpy(&r[size_t(i - 1)], &v[i], 8);
      return r;
    };
    const auto x = bits(ss.xss[1]), v = bits(ss.xss[2]), px = bits(ss.IntegrSet.pred_[1]),
               pv = bits(ss.IntegrSet.pred_[2]);
    MainObject->ComputeCloseContact(1, recalc);
    EXPECT_EQ(bits(ss.xss[1]), x);
    EXPECT_EQ(bits(ss.xss[2]), v);
    EXPECT_EQ(bits(ss.IntegrSet.pred_[1]), px);
    EXPECT_EQ(bits(ss.IntegrSet.pred_[2]), pv);
    const NumericTree::Pose zero = mt.t->Kinematics(Eigen::VectorXd::Zero(3));
    const NumericTree::Pose now = mt.t->Kinematics(q);
    for (int i = 1; i <= 3; ++i) {
      EXPECT_NEAR((E(mt.Body(i).Ri0Body0) - zero.R[size_t(i)]).norm(), 0, 1e-12) << i;
      // The bodies are left at the state found.
      EXPECT_NEAR((E(mt.Body(i).GetRi0Body()) - now.R[size_t(i)]).norm(), 0, 1e-12) << i;
    }
  }
}

// A cut joint from body 1 (centre offset) to body 3 (centre at its origin)
// of a chain: its force does not enter the body tables; its centre moments
// are Moments[1] less Force x (body 1's centre offset) and Moments[2]
// unchanged; body 3 and body 2 pass on -Force more, body 1 nothing more (the
// joint's force is internal to its subtree), and body 1's moment grows by
// -Moments[1] + Force x rho1 - Moments[2] - (C3 - C1) x Force.
TEST(ReactionPass, CutJointsLoadTheirBodiesNotTheTables) {
  TreeBody b;
  b.m = 1.2;
  b.rc = {0.1, 0.2, 0.3};
  b.J = Vector3d(0.2, 0.3, 0.4).asDiagonal();
  TreeBody b0 = b;
  b0.rc = Vector3d::Zero();
  TreeJoint j2;
  j2.parent = 1;
  j2.prismatic = true;
  j2.d = {0.3, -0.2, 0.1};
  j2.e = Vector3d(1, 2, 2).normalized();
  TreeJoint j3;
  j3.parent = 2;
  j3.d = {0, 0.4, 0};
  j3.e = Vector3d(0, 1, 0);
  TreeJoint j1;
  j1.e = Vector3d(1, 0, 1).normalized();
  Eigen::VectorXd q(3), qd(3);
  q << 0.7, -0.3, 1.1;
  qd << 0.2, 0.1, -0.4;
  const Vector3d F(3, -1, 2), M1(0.5, 0.25, -1), M2(-0.75, 1.5, 0.5);
  struct TResult {
    std::vector<Vector3d> table, rforce, rmoment;
    Vector3d cm0, cm1;
  };
  auto run = [&](bool WithCut) {
    ModelTree mt({j1, j2, j3}, {b, b, b0}, Vector3d(0, 0, -g));
    mt.Place(q, qd);
    TSimSubsystem& ss = *mt.t->ss;
    TSimCutJoint* c = nullptr;
    if (WithCut) {
      c = new TSimCutJoint();
      c->isubs1 = c->isubs2 = 1;
      c->ibody1 = 1;
      c->ibody2 = 3;
      c->Force = numerics::TVector3(F.x(), F.y(), F.z());
      c->Moments = {numerics::TVector3(M1.x(), M1.y(), M1.z()), numerics::TVector3(M2.x(), M2.y(), M2.z())};
      ss.CutJointList.Add(c);
    }
    MainObject->ComputeAllForces();
    TResult r;
    for (int i = 1; i <= 3; ++i) {
      r.table.push_back(E(bForce[1][size_t(i)]));
      r.table.push_back(E(bMoment[1][size_t(i)]));
      r.rforce.push_back(E(mt.Body(i).RForce));
      r.rmoment.push_back(E(mt.Body(i).RMoment));
    }
    if (c) r.cm0 = E(c->centerMoment[0]), r.cm1 = E(c->centerMoment[1]);
    ss.CutJointList.Clear();
    return r;
  };
  const TResult without = run(false), with = run(true);
  EXPECT_EQ(with.table, without.table);
  ModelTree ref({j1, j2, j3}, {b, b, b0}, Vector3d(0, 0, -g));
  const NumericTree::Pose p = ref.t->Kinematics(q);
  const Vector3d rho1 = p.Q[1] * b.rc, C1 = p.R[1] + rho1, C3 = p.R[3];
  EXPECT_LT((with.cm0 - (M1 - F.cross(rho1))).norm(), 1e-12);
  EXPECT_EQ(with.cm1, M2);
  EXPECT_LT((with.rforce[2] - without.rforce[2] + F).norm(), 1e-12);
  EXPECT_LT((with.rforce[1] - without.rforce[1] + F).norm(), 1e-12);
  EXPECT_LT((with.rforce[0] - without.rforce[0]).norm(), 1e-12);
  const Vector3d dM1 = -M1 + F.cross(rho1) - M2 - (C3 - C1).cross(F);
  EXPECT_LT((with.rmoment[0] - without.rmoment[0] - dM1).norm(), 1e-12);
}

// A linear force element that finds its attachment itself gets it from the
// zero configuration when the close-contact pass recalculates: its second
// point is body 1's point Position12 in body 3's axes, both bodies at zero
// coordinates. Without recalculation, and for an element without automatic
// detection, nothing is written; points-plane contacts without an input
// element leave their list only with recalculation.
TEST(ReactionPass, CloseContactPlacesAutomaticAttachmentsInTheZeroConfiguration) {
  model::TBody base0, external;
  model::TBody* savedBase = model::Base0Body;
  model::TBody* savedExternal = model::ExternalBody;
  model::Base0Body = &base0;
  model::ExternalBody = &external;
  if (!expr::GlobalParser) expr::CreateGlobalParser();
  {
    TreeBody b;
    b.m = 1;
    b.rc = {0.1, 0.2, 0.3};
    TreeJoint j2;
    j2.parent = 1;
    j2.prismatic = true;
    j2.d = {0.3, -0.2, 0.1};
    j2.e = Vector3d(1, 2, 2).normalized();
    TreeJoint j3;
    j3.parent = 2;
    j3.d = {0, 0.4, 0};
    j3.e = Vector3d(0, 1, 0);
    TreeJoint j1;
    j1.e = Vector3d(1, 0, 1).normalized();
    ModelTree mt({j1, j2, j3}, {b, b, b}, Vector3d(0, 0, -g));
    Eigen::VectorXd q(3), qd(3);
    q << 0.7, -0.3, 1.1;
    qd << 0.2, 0.1, -0.4;
    mt.Place(q, qd);
    TSimSubsystem& ss = *mt.t->ss;
    ss.AllocMemoryForSolver();
    model::TZQMBSObject input;
    model::TLFrc automatic(&input), fixed(&input);
    const Vector3d p12(0.25, -0.5, 0.75);
    auto add = [&](model::TLFrc& lf, bool Auto) {
      auto* el = new TSimLFrc(&lf);
      el->SimBody1 = &mt.Body(1);
      el->SimBody2 = &mt.Body(3);
      el->Position12 = numerics::TVector3(p12.x(), p12.y(), p12.z());
      el->AutoDetection = Auto;
      ss.LinearFrcList.Add(el);
    };
    add(fixed, false);
    EXPECT_FALSE(MainObject->CloseContactPresented());
    add(automatic, true);
    EXPECT_TRUE(MainObject->CloseContactPresented());
    // Points-plane contacts: one that lost its input element, one with it.
    ss.PointsPlaneList.Add(new TSimBasicElement(nullptr));
    auto* kept = new TSimBasicElement(&fixed);
    ss.PointsPlaneList.Add(kept);
    MainObject->ComputeCloseContact(1, false);
    EXPECT_EQ(E(automatic.nAttachmentPoints[1]), Vector3d::Zero());
    EXPECT_EQ(ss.PointsPlaneList.Count(), 2);
    MainObject->ComputeCloseContact(1, true);
    ASSERT_EQ(ss.PointsPlaneList.Count(), 1);
    EXPECT_EQ(ss.PointsPlaneList.Get(0), kept);
    const NumericTree::Pose zero = mt.t->Kinematics(Eigen::VectorXd::Zero(3));
    const Vector3d expected = zero.Q[3].transpose() * (zero.R[1] + zero.Q[1] * p12 - zero.R[3]);
    EXPECT_LT((E(automatic.nAttachmentPoints[1]) - expected).norm(), 1e-12);
    EXPECT_EQ(E(fixed.nAttachmentPoints[1]), Vector3d::Zero());
    // The state found is not the zero configuration: the placement came
    // from the zero one.
    const NumericTree::Pose now = mt.t->Kinematics(q);
    EXPECT_GT((now.Q[3].transpose() * (now.R[1] + now.Q[1] * p12 - now.R[3]) - expected).norm(), 1e-3);
    ss.PointsPlaneList.Clear();
    ss.LinearFrcList.Clear();
  }
  model::Base0Body = savedBase;
  model::ExternalBody = savedExternal;
}

}  // namespace
