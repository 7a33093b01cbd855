// A six-degree-of-freedom joint or a free joint reads its coordinates and
// velocities back from its bodies' motion: against poses composed in Eigen for every
// rotation sequence, velocities against central differences of those poses.
#include <gtest/gtest.h>

#include <Eigen/Geometry>
#include <array>
#include <cmath>
#include <functional>
#include <random>

#include "model/joints/FictJoint.h"
#include "model/joints/SixDofJoint.h"
#include "sim/core/tree/SimJointCoordinates.h"
#include "sim/tests/InputModelFixtures.h"

using namespace zq;
using namespace zq::sim;
using namespace zq::sim::testing;
using Eigen::Matrix3d;
using Eigen::Vector3d;

namespace {

const int Axes[12][3] = {{3, 1, 3}, {1, 2, 3}, {1, 3, 2}, {3, 2, 1}, {3, 1, 2}, {2, 1, 3},
                         {2, 3, 1}, {1, 2, 1}, {1, 3, 1}, {2, 1, 2}, {2, 3, 2}, {3, 2, 3}};

Matrix3d Sequence(int Seq, const Vector3d& phi) {
  Matrix3d R = Matrix3d::Identity();
  for (int i = 0; i < 3; ++i) R = R * Eigen::AngleAxisd(phi(i), Vector3d::Unit(Axes[Seq][i] - 1)).toRotationMatrix();
  return R;
}
numerics::TMatrix3 ToT(const Matrix3d& M) {
  numerics::TMatrix3 T;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) T._[i][j] = M(i - 1, j - 1);
  return T;
}
Matrix3d ToE(const numerics::TMatrix3& M) {
  Matrix3d E;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) E(i - 1, j - 1) = M._[i][j];
  return E;
}
numerics::TVector3 ToT(const Vector3d& v) { return numerics::TVector3(v.x(), v.y(), v.z()); }
Vector3d ToE(const numerics::TVector3& v) { return {v[1], v[2], v[3]}; }
Vector3d Unskew(const Matrix3d& S) { return {0.5 * (S(2, 1) - S(1, 2)), 0.5 * (S(0, 2) - S(2, 0)), 0.5 * (S(1, 0) - S(0, 1))}; }

struct TPose {
  Matrix3d Q;  // body -> global
  Vector3d R;
};

class JointCoordinates : public InputModelWorld {
 protected:
  void Make(bool OnBase, int Direction) {
    b1 = Body("P", 2, Matrix3d::Identity(), Vector3d::Zero());
    b2 = Body("C", 5, Matrix3d::Identity() * 0.5, Vector3d::Zero());
    joint = Model.AddJoint("J6");
    joint->SetBody1(Direction > 0 ? (OnBase ? &Base0 : b1) : b2);
    joint->SetBody2(Direction > 0 ? b2 : (OnBase ? &Base0 : b1));
    joint->SetElementType(model::jtSixDof);
    six = dynamic_cast<model::T6DofJoint*>(joint->GeneralizedData());
    ASSERT_NE(six, nullptr);
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(-1, 1);
    for (int k = 1; k <= 2; ++k) {
      six->Position(k)->SetPosition(numerics::TVector3(u(rng), u(rng), u(rng)));
      six->Position(k)->SetOrientation(ToT(Eigen::AngleAxisd(2 * u(rng), Vector3d(u(rng), u(rng), 1).normalized())
                                               .toRotationMatrix()));
    }
    sub = std::make_unique<TSimSubsystem>(&Model);
    sub->ssIndex = 1;
    SimSubsystems = {nullptr, sub.get()};
    for (int i = 0; i < 3; ++i) {
      auto* b = new TSimRigidBody();
      b->bodyIndex = i;
      b->subsIndex = 1;
      sub->ArrayOfBody.Add(b);
    }
    sj.jSubs = 1;
    sj.jBody1 = OnBase ? 0 : 1;
    sj.jBody2 = 2;
    sj.fsNDOF = 6;
    sj.jDirection = Direction;
    sj.jdata = joint;
    sj.sJointType = model::jtSixDof;
    joint->SLocalCoordArray = coords.data();
    joint->SLocalVelocArray = veloc.data();
  }
  void TearDown() override {
    if (joint) joint->SLocalCoordArray = joint->SLocalVelocArray = nullptr;
    sub.reset();
    SimSubsystems = {nullptr};
    InputModelWorld::TearDown();
  }
  TSimRigidBody& Sim(int i) { return *static_cast<TSimRigidBody*>(sub->ArrayOfBody.Get(i)); }
  // Puts the parent at Parent(0) with its velocities and the child at
  // Child(t) with velocities by central differences.
  void Place(const std::function<TPose(double)>& Parent, const Vector3d& VP, const Vector3d& OmP,
             const std::function<TPose(double)>& Child, bool ParentIsBody) {
    if (ParentIsBody) {
      const TPose p = Parent(0);
      Sim(1).Ai0 = ToT(Matrix3d(p.Q.transpose()));
      Sim(1).Ri0 = ToT(p.R);
      Sim(1).Vi0 = ToT(VP);
      Sim(1).Omi0 = ToT(OmP);
    }
    const double h = 1e-5;
    const TPose c = Child(0), cp = Child(h), cm = Child(-h);
    Sim(2).Ai0 = ToT(Matrix3d(c.Q.transpose()));
    Sim(2).Ri0 = ToT(c.R);
    Sim(2).Vi0 = ToT(Vector3d((cp.R - cm.R) / (2 * h)));
    Sim(2).Omi0 = ToT(Vector3d(Unskew((cp.Q - cm.Q) / (2 * h) * c.Q.transpose())));
  }
  Vector3d p(int k) const { return ToE(six->Position(k)->Position()); }
  Matrix3d F(int k) const { return ToE(six->Position(k)->Orientation()); }

  model::TBody *b1 = nullptr, *b2 = nullptr;
  model::TJoint* joint = nullptr;
  model::T6DofJoint* six = nullptr;
  std::unique_ptr<TSimSubsystem> sub;
  TSimJoint sj;
  std::vector<double> coords = std::vector<double>(6, 0.0), veloc = std::vector<double>(6, 0.0);
};

// Direct joint between two moving bodies, every sequence: translations
// along frame 1, the sequence's angles and their rates.
TEST_F(JointCoordinates, DirectJointAllSequences) {
  Make(false, 1);
  std::mt19937 rng(17);
  std::uniform_real_distribution<double> u(-1, 1);
  for (int seq = 0; seq < 12; ++seq) {
    six->SetAnglesTypeIndex(seq);
    const Vector3d phi0(2.5 * u(rng), 0.75 + 0.4 * u(rng), 2.5 * u(rng)), phid(u(rng), u(rng), u(rng));
    const Vector3d x0(u(rng), u(rng), u(rng)), xd(u(rng), u(rng), u(rng));
    const Vector3d RP0(u(rng), u(rng), u(rng)), VP(u(rng), u(rng), u(rng)), OmP(u(rng), u(rng), u(rng));
    const Matrix3d QP0 = Eigen::AngleAxisd(2 * u(rng), Vector3d(u(rng), 1, u(rng)).normalized()).toRotationMatrix();
    auto parent = [&](double t) {
      return TPose{Eigen::AngleAxisd(OmP.norm() * t, OmP.normalized()).toRotationMatrix() * QP0, RP0 + VP * t};
    };
    auto child = [&](double t) {
      const TPose P = parent(t);
      const Matrix3d A = F(1) * Sequence(seq, phi0 + phid * t) * F(2).transpose();
      const Vector3d r = p(1) + F(1) * (x0 + xd * t) - A * p(2);
      return TPose{P.Q * A, P.R + P.Q * r};
    };
    Place(parent, VP, OmP, child, true);
    sj.ComputeJointCoordinates(false, 6);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(coords[size_t(i)], x0(i), 1e-12) << seq;
      EXPECT_NEAR(coords[size_t(i + 3)], phi0(i), 1e-12) << seq;
      EXPECT_NEAR(veloc[size_t(i)], xd(i), 1e-7) << seq;
      EXPECT_NEAR(veloc[size_t(i + 3)], phid(i), 1e-7) << seq;
    }
  }
  // Fewer freedoms than asked: nothing is written.
  coords.assign(6, 7.0);
  sj.fsNDOF = 5;
  sj.ComputeJointCoordinates(false, 6);
  EXPECT_EQ(coords[0], 7.0);
}

// The joint runs from the child to a base turned and moved by its model
// object: angles of the reversed sequence first, then the translations in
// frame-1 axes as z, y, x, and the rates in the base's axes.
TEST_F(JointCoordinates, ReversedJointOnATurnedBase) {
  Make(true, -1);
  Model.basePosition = numerics::TVector3(0.4, -1, 2);
  const Matrix3d B0 = Eigen::AngleAxisd(1.1, Vector3d(1, 2, -1).normalized()).toRotationMatrix();
  Model.baseOrientation = ToT(B0);
  const int reversed[12] = {0, 3, 6, 1, 5, 4, 2, 7, 8, 9, 10, 11};
  std::mt19937 rng(29);
  std::uniform_real_distribution<double> u(-1, 1);
  for (int seq = 0; seq < 12; ++seq) {
    six->SetAnglesTypeIndex(seq);
    const int rs = reversed[seq];
    const Vector3d psi0(2.5 * u(rng), 0.75 + 0.4 * u(rng), 2.5 * u(rng)), psid(u(rng), u(rng), u(rng));
    const Vector3d x0(u(rng), u(rng), u(rng)), xd(u(rng), u(rng), u(rng));
    auto base = [&](double) { return TPose{B0, ToE(Model.basePosition)}; };
    auto child = [&](double t) {
      const Matrix3d R = Sequence(rs, psi0 + psid * t);
      const Matrix3d A = F(2) * R * F(1).transpose();
      const Vector3d r = p(2) + F(2) * R * (x0 + xd * t) - A * p(1);
      return TPose{B0 * A, ToE(Model.basePosition) + B0 * r};
    };
    Place(base, Vector3d::Zero(), Vector3d::Zero(), child, false);
    sj.ComputeJointCoordinates(false, 6);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(coords[size_t(i)], psi0(i), 1e-12) << seq;
      EXPECT_NEAR(coords[size_t(5 - i)], x0(i), 1e-12) << seq;
      EXPECT_NEAR(veloc[size_t(i)], psid(i), 1e-7) << seq;
      EXPECT_NEAR(veloc[size_t(5 - i)], xd(i), 1e-7) << seq;
    }
  }
}

// Angles stay within half a turn of the stored ones: -179 degrees after 181
// is stored as 181.
TEST_F(JointCoordinates, CorrectAnglesKeepTheTurn) {
  Make(false, 1);
  six->SetAnglesTypeIndex(1);
  const double d = M_PI / 180;
  auto parent = [](double) { return TPose{Matrix3d::Identity(), Vector3d::Zero()}; };
  auto child = [&](double) {
    const Matrix3d A = F(1) * Sequence(1, Vector3d(-179 * d, 0.2, 0.1)) * F(2).transpose();
    return TPose{A, p(1) - A * p(2)};
  };
  Place(parent, Vector3d::Zero(), Vector3d::Zero(), child, true);
  coords[3] = 181 * d;
  sj.ComputeJointCoordinates(true, 6);
  EXPECT_NEAR(coords[3], 181 * d, 1e-12);
  coords[3] = 181 * d;
  sj.ComputeJointCoordinates(false, 6);
  EXPECT_NEAR(coords[3], -179 * d, 1e-12);
}

// A free joint between two moving bodies: the free translations of
// p1 + c - A p2 = r in body 1's axes, then the Euler parameters of A (an
// Eigen quaternion) and their rates, with the translations named in
// "fixed=" left out of the layout.
TEST_F(JointCoordinates, FreeJointTranslationsAndEulerParameters) {
  Make(false, 1);
  joint->SetElementType(model::jtFictitious);
  auto* fict = dynamic_cast<model::TFictJoint*>(joint->JointData());
  ASSERT_NE(fict, nullptr);
  sj.sJointType = model::jtFictitious;
  std::mt19937 rng(41);
  std::uniform_real_distribution<double> u(-1, 1);
  const Vector3d p1(u(rng), u(rng), u(rng)), p2(u(rng), u(rng), u(rng));
  fict->nAttachmentPoints = {ToT(p1), ToT(p2)};
  for (const std::array<bool, 3> enabled :
       {std::array<bool, 3>{true, true, true}, std::array<bool, 3>{true, true, false},
        std::array<bool, 3>{false, true, false}}) {
    fict->TranslationsEnabled = enabled;
    const int n = 4 + int(enabled[0]) + int(enabled[1]) + int(enabled[2]);
    SCOPED_TRACE(n);
    sj.fsNDOF = n;
    coords.assign(size_t(n), 0.0);
    veloc.assign(size_t(n), 0.0);
    joint->SLocalCoordArray = coords.data();
    joint->SLocalVelocArray = veloc.data();
    const Eigen::Quaterniond e0(Eigen::AngleAxisd(1 + u(rng), Vector3d(u(rng), u(rng), 1).normalized()));
    const Vector3d w(u(rng), u(rng), u(rng)), c0(u(rng), u(rng), u(rng)), cd(u(rng), u(rng), u(rng));
    const Vector3d RP0(u(rng), u(rng), u(rng)), VP(u(rng), u(rng), u(rng)), OmP(u(rng), u(rng), u(rng));
    const Matrix3d QP0 = Eigen::AngleAxisd(2 * u(rng), Vector3d(u(rng), 1, u(rng)).normalized()).toRotationMatrix();
    auto parent = [&](double t) {
      return TPose{Eigen::AngleAxisd(OmP.norm() * t, OmP.normalized()).toRotationMatrix() * QP0, RP0 + VP * t};
    };
    // The relative rotation turns at w (body 1's axes); e(t) runs on
    // continuously from e0.
    auto e = [&](double t) { return Eigen::Quaterniond(Eigen::AngleAxisd(w.norm() * t, w.normalized())) * e0; };
    auto child = [&](double t) {
      const TPose P = parent(t);
      const Matrix3d A = e(t).toRotationMatrix();
      return TPose{P.Q * A, P.R + P.Q * (p1 + c0 + cd * t - A * p2)};
    };
    Place(parent, VP, OmP, child, true);
    sj.ComputeJointCoordinates(false, 1);
    int k = 0;
    for (int i = 0; i < 3; ++i) {
      if (!enabled[size_t(i)]) continue;
      EXPECT_NEAR(coords[size_t(k)], c0(i), 1e-12) << i;
      EXPECT_NEAR(veloc[size_t(k)], cd(i), 1e-7) << i;
      ++k;
    }
    ASSERT_EQ(k, n - 4);
    const double h = 1e-5;
    const Eigen::Quaterniond ep = e(h), em = e(-h);
    const Eigen::Vector4d E(e0.w(), e0.x(), e0.y(), e0.z());
    const Eigen::Vector4d Ed = (Eigen::Vector4d(ep.w(), ep.x(), ep.y(), ep.z()) -
                                Eigen::Vector4d(em.w(), em.x(), em.y(), em.z())) / (2 * h);
    // Without a stored sign the parameters come with q0 >= 0.
    const double s = E(0) < 0 ? -1 : 1;
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(coords[size_t(k + i)], s * E(i), 1e-12) << i;
      EXPECT_NEAR(veloc[size_t(k + i)], s * Ed(i), 1e-7) << i;
    }
    // -e is the same orientation: with CorrectAngles the stored sign stays,
    // the rates turn with it.
    for (int i = 0; i < 4; ++i) coords[size_t(k + i)] = -s * E(i);
    sj.ComputeJointCoordinates(true, 1);
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(coords[size_t(k + i)], -s * E(i), 1e-12) << i;
      EXPECT_NEAR(veloc[size_t(k + i)], -s * Ed(i), 1e-7) << i;
    }
  }
  // Cut: no coordinates, nothing written.
  fict->SetCut(true);
  coords.assign(coords.size(), 7.0);
  sj.ComputeJointCoordinates(false, 1);
  EXPECT_EQ(coords[0], 7.0);
}

// The rates' closed form: sequence 1-2-3 at phi2 = 90 degrees (gimbal lock)
// gives phi3' = 0; a pure rotation about axis 1 rates phi1 only.
TEST(SequenceAngleRates, SingularAndPureRotation) {
  const Vector3d om(0.3, -0.7, 1.1);
  const numerics::TVector3 lock =
      SequenceAngleRates(1, ToT(Sequence(1, Vector3d(0.4, M_PI / 2, 0.2))), 0.4, ToT(om));
  EXPECT_EQ(lock[3], 0.0);
  const numerics::TVector3 pure = SequenceAngleRates(1, ToT(Sequence(1, Vector3d(0.8, 0, 0))), 0.8, ToT(Vector3d(2, 0, 0)));
  EXPECT_NEAR(pure[1], 2, 1e-15);
  EXPECT_NEAR(pure[2], 0, 1e-15);
  EXPECT_NEAR(pure[3], 0, 1e-15);
}

// Extreme masses and the penalty parameters they give.
TEST_F(JointCoordinates, ExtremeMassesAndPenaltyParameters) {
  Make(false, 1);
  Sim(1).FMass = 2;
  Sim(2).FMass = 8;
  Sim(1).FInertiaTensor = numerics::TMatrix3(1.0);
  Sim(2).FInertiaTensor = numerics::TMatrix3(0.0);
  EXPECT_EQ(sj.MaxBodyMass(), 8);
  EXPECT_EQ(sj.MinBodyMass(), 2);
  EXPECT_EQ(sj.MinBodyInertia(), 3) << "a zero inertia gives way to the other";
  sj.UpdatePPStiffness(0, 10, 0.1);
  EXPECT_NEAR(sj.ppStiffness, std::pow(20 * M_PI, 2) * 8, 1e-9);
  EXPECT_NEAR(sj.ppFreqL, 20, 1e-12) << "reported with the smaller mass";
  EXPECT_NEAR(sj.ppDamping, 2 * 0.1 * std::sqrt(sj.ppStiffness * 8), 1e-9);
  // Type 2 keeps the values and reports again.
  sj.ppStiffness = 2 * std::pow(2 * M_PI * 3, 2);
  sj.UpdatePPStiffness(2, 99, 0.5);
  EXPECT_NEAR(sj.ppFreqL, 3, 1e-12);
  // A joint on the base with a body of 5; between two massless bodies 1.0.
  sj.jBody1 = 0;
  Sim(2).FMass = 5;
  EXPECT_EQ(sj.MinBodyMass(), 5);
  Sim(2).FMass = 0;
  EXPECT_EQ(sj.MinBodyMass(), 1.0);
  EXPECT_EQ(sj.MaxBodyMass(), 1.0);
  EXPECT_EQ(sj.GetsBody(3), nullptr);
}

// ---- desired velocity

// A generalized joint of six freedoms on the base: its three translations
// (the subsystem's joint columns t_k of their coordinates) take the
// velocities w with sum w_k t_k = V; a reversed joint counts its
// transformations from the last. Dependent directions, another freedom
// count off the base, change nothing; a free joint takes V.x only.
class DesiredVelocity : public InputModelWorld {
 protected:
  void SetUp() override {
    InputModelWorld::SetUp();
    child = Body("C", 1, Matrix3d::Identity(), Vector3d::Zero());
    const Vector3d x = Vector3d::UnitX(), y = Vector3d::UnitY(), z = Vector3d::UnitZ();
    joint = Joint(&Base0, child,
                  {{model::etTV, x}, {model::etRV, z}, {model::etTV, y}, {model::etRV, x}, {model::etTV, z},
                   {model::etRV, y}});
    sub = std::make_unique<TSimSubsystem>();
    sub->ssIndex = 1;
    SimSubsystems = {nullptr, sub.get()};
    sub->SJointMatrix.assign(8, numerics::TVector6(0.0));
    sub->xss[2] = numerics::VectRPtr(V2);
    sj.jSubs = 1;
    sj.sCoorIndex = 1;
    sj.fsNDOF = 6;
    sj.jdata = joint;
  }
  void TearDown() override {
    sub->xss[2] = numerics::VectRPtr();
    sub.reset();
    SimSubsystems = {nullptr};
    InputModelWorld::TearDown();
  }
  // Column of coordinate c (from 1) of the subsystem.
  void SetColumn(int c, const Vector3d& t) { sub->SJointMatrix[size_t(c - 1)].t = ToT(t); }

  model::TBody* child = nullptr;
  model::TJoint* joint = nullptr;
  std::unique_ptr<TSimSubsystem> sub;
  TSimJoint sj;
  double V2[8] = {0, 0, 0, 0, 0, 0, 0, 0};
};

TEST_F(DesiredVelocity, TranslationsTakeTheVelocity) {
  const Vector3d t[3] = {{1, 0.2, 0}, {0.3, 1, -0.4}, {0.1, 0.5, 2}};
  const Vector3d V(1.5, -2, 0.75);
  for (int direction : {1, -1}) {
    std::fill(std::begin(V2), std::end(V2), 9.0);
    sj.jDirection = direction;
    // Direct: transformations 1, 3, 5 at joint coordinates 1, 3, 5; reversed:
    // counted from the last, the translations come at 2, 4, 6.
    const int slots[3] = {direction > 0 ? 1 : 2, direction > 0 ? 3 : 4, direction > 0 ? 5 : 6};
    for (int k = 0; k < 3; ++k) SetColumn(sj.sCoorIndex + slots[k], t[k]);
    numerics::TVector3 v = ToT(V);
    ASSERT_TRUE(sj.SetDesiredVelocity(v)) << direction;
    Matrix3d T;
    T << t[0], t[1], t[2];
    const Vector3d w = T.colPivHouseholderQr().solve(V);
    EXPECT_LT((ToE(v) - w).norm(), 1e-13) << direction;
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(V2[sj.sCoorIndex + slots[k] - 1], w[k], 1e-13) << direction << k;
    int untouched = 0;
    for (double e : V2) untouched += e == 9.0;
    EXPECT_EQ(untouched, 5) << direction;
  }
}

TEST_F(DesiredVelocity, RefusedCasesChangeNothing) {
  sj.jDirection = 1;
  SetColumn(2, Vector3d(1, 0, 0));
  SetColumn(4, Vector3d(0, 1, 0));
  SetColumn(6, Vector3d(1, 1, 0));  // in the plane of the other two
  numerics::TVector3 v(1, 2, 3);
  EXPECT_FALSE(sj.SetDesiredVelocity(v));
  EXPECT_EQ(ToE(v), Vector3d(1, 2, 3));
  for (double e : V2) EXPECT_EQ(e, 0.0);
  // Independent directions but four freedoms on the base.
  SetColumn(6, Vector3d(0, 0, 1));
  sj.fsNDOF = 4;
  EXPECT_FALSE(sj.SetDesiredVelocity(v));
  for (double e : V2) EXPECT_EQ(e, 0.0);
  // A free joint on the base: only the first velocity, V.x.
  sj.fsNDOF = 7;
  EXPECT_FALSE(sj.SetDesiredVelocity(v));
  EXPECT_EQ(V2[sj.sCoorIndex], 1.0);
  EXPECT_EQ(V2[sj.sCoorIndex + 1], 0.0);
  EXPECT_EQ(ToE(v), Vector3d(1, 2, 3));
}

// A body rigidly fixed to another hands its joint over to the body that
// carries it, through a chain of fixed bodies; a body fixed to the base
// stays itself.
TEST_F(InputModelWorld, GetsBodyFollowsRigidlyFixedBodies) {
  model::TBody* p = Body("P", 2, Matrix3d::Identity(), Vector3d::Zero());
  model::TBody* c1 = Body("C1", 1, Matrix3d::Identity(), Vector3d::Zero());
  model::TBody* c2 = Body("C2", 1, Matrix3d::Identity(), Vector3d::Zero());
  model::TBody* f = Body("F", 1, Matrix3d::Identity(), Vector3d::Zero());
  Joint(&Base0, p, {{model::etRV, Vector3d::UnitZ()}});
  Joint(p, c1, {{model::etTC, Vector3d(1, 0, 0)}});
  Joint(c1, c2, {{model::etTC, Vector3d(0, 1, 0)}});
  Joint(&Base0, f, {{model::etTC, Vector3d(0, 0, 1)}});
  Build();
  auto simOf = [&](model::TBody* b) { return ss->ArrayOfBody.GetItem(ss->SimBodyIndex(b)); };
  TSimJoint j;
  j.jSubs = 1;
  for (model::TBody* b : {p, c1, c2, f}) {
    j.jBody2 = ss->SimBodyIndex(b);
    ASSERT_GT(j.jBody2, 0);
    EXPECT_EQ(j.GetsBody(2), simOf(b == f ? f : p)) << b->Name();
  }
}

}  // namespace
