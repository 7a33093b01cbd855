#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <Eigen/Geometry>
#include <array>
#include <cstring>
#include <random>
#include <vector>

#include "numerics/RowMatrices.h"
#include "sim/tests/EquationsLibraryFixtures.h"
#include "sim/tests/eqlibs/PendulumParameters.h"

using namespace zq;
using namespace zq::sim;
using namespace zq::sim::testing;
using Eigen::Matrix3d;
using Eigen::Vector2d;
using Eigen::Vector3d;

namespace {

// The pendulum of PendulumParameters.h by the recursive Newton-Euler
// method: kinematics outward from the base, forces inward; the generalized
// forces are minus the joint torques at zero accelerations, and column j of
// the mass matrix is the torques of unit acceleration j without velocities
// and gravity.
struct TNewtonEulerPendulum {
  struct TBodyState {
    Matrix3d R;            // body axes to global
    Vector3d p, v, a;      // origin (the hinge): position, velocity, acceleration
    Vector3d w, e;         // angular velocity and acceleration, global
  };
  std::array<TBodyState, 2> Body;
  std::array<Vector3d, 2> Axis;  // joint axes, global

  void Kinematics(const Vector2d& q, const Vector2d& qd, const Vector2d& qdd) {
    const Vector3d ez = Vector3d::UnitZ(), ex = Vector3d::UnitX();
    TBodyState& b1 = Body[0];
    TBodyState& b2 = Body[1];
    Axis[0] = ez;
    b1.R = Eigen::AngleAxisd(q[0], ez).toRotationMatrix();
    b1.p = b1.v = b1.a = Vector3d::Zero();
    b1.w = Axis[0] * qd[0];
    b1.e = Axis[0] * qdd[0];
    Axis[1] = b1.R * ex;
    const Vector3d d = b1.R * Vector3d(PENDULUM_L, 0, 0);
    b2.R = b1.R * Eigen::AngleAxisd(q[1], ex).toRotationMatrix();
    b2.p = b1.p + d;
    b2.v = b1.v + b1.w.cross(d);
    b2.a = b1.a + b1.e.cross(d) + b1.w.cross(b1.w.cross(d));
    b2.w = b1.w + Axis[1] * qd[1];
    b2.e = b1.e + Axis[1] * qdd[1] + b1.w.cross(Axis[1]) * qd[1];
  }

  Vector2d Torques(const Vector2d& q, const Vector2d& qd, const Vector2d& qdd, double g) {
    Kinematics(q, qd, qdd);
    const double mass[2] = {PENDULUM_M1, PENDULUM_M2};
    const Vector3d centre[2] = {{PENDULUM_A, 0, 0}, {0, 0, -PENDULUM_B}};
    const Matrix3d inertia[2] = {Vector3d(PENDULUM_I1X, PENDULUM_I1Y, PENDULUM_I1Z).asDiagonal(),
                                 Vector3d(PENDULUM_I2X, PENDULUM_I2Y, PENDULUM_I2Z).asDiagonal()};
    const Vector3d gravity(0, 0, -g);
    Vector3d f[2], n[2];
    for (int i = 0; i < 2; ++i) {
      const TBodyState& b = Body[size_t(i)];
      const Vector3d r = b.R * centre[i];
      const Vector3d ac = b.a + b.e.cross(r) + b.w.cross(b.w.cross(r));
      const Matrix3d I = b.R * inertia[i] * b.R.transpose();
      f[i] = mass[i] * (ac - gravity);
      n[i] = I * b.e + b.w.cross(I * b.w) + r.cross(f[i]);
    }
    // Body 2's load passes to body 1 at body 2's hinge.
    const Vector3d d = Body[1].p - Body[0].p;
    const Vector3d n1 = n[0] + n[1] + d.cross(f[1]);
    return Vector2d(Axis[0].dot(n1), Axis[1].dot(n[1]));
  }
};

Matrix3d ToEigen(const numerics::Trans_Matr& m) {
  Matrix3d r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r(i, j) = m[i + 1][j + 1];
  return r;
}

Vector3d ToEigen(const numerics::Coordin& c) { return Vector3d(c[1], c[2], c[3]); }

numerics::TVector3 ToVector(const Vector3d& v) { return numerics::TVector3(v[0], v[1], v[2]); }

// The pendulum on numeric equations: its evaluation computes the bodies'
// kinematics (body 1 and 2 of ArrayOfBody), the mass matrix and the
// generalized forces by the Newton-Euler method at the accelerations Qdd.
class TNumericPendulum : public TSimSubsystem {
 public:
  TNumericPendulum() {
    SetTreeCounts(2, 2, 2, 2);
    SetNumericEquations(true);
    for (int i = 0; i < 3; ++i) ArrayOfBody.Add(new TSimRigidBody());
  }
  void DoSimbNumeric(bool predict, numerics::VectRPtr x, numerics::VectRPtr v, int& Isubs, double alpha,
                     double alpha2) override {
    ++Evaluations;
    LastPredict = predict;
    const Vector2d q(x[1], x[2]), qd(v[1], v[2]);
    TNewtonEulerPendulum p;
    const Vector2d bias = p.Torques(q, qd, Vector2d::Zero(), PENDULUM_G);
    Q = -bias;
    for (int j = 0; j < 2; ++j) M.col(j) = p.Torques(q, Vector2d::Zero(), Vector2d::Unit(j), 0.0);
    p.Kinematics(q, qd, Qdd);
    for (int i = 0; i < 2; ++i) {
      auto* body = static_cast<TSimRigidBody*>(ArrayOfBody.Get(i + 1));
      const auto& s = p.Body[size_t(i)];
      const Matrix3d A = s.R.transpose();  // global components into body components
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) body->Ai0._[r + 1][c + 1] = A(r, c);
      body->Ri0 = ToVector(s.p);
      body->Vi0 = ToVector(s.v);
      body->Acc0 = ToVector(s.a);
      body->Omi0 = ToVector(s.w);
      body->Eps0 = ToVector(s.e);
      JointPoint[size_t(i)] = s.p;  // each body's hinge is its joint's point
    }
    (void)Isubs, (void)alpha, (void)alpha2;
  }
  void DoGForceNumeric(numerics::VectRPtr B) override {
    for (int i = 1; i <= 2; ++i) B[i] = Q[i - 1];
  }
  void DoConstrNumeric(void* Joint, TSimJoint* SimJoint) override {
    ConstrJoint = Joint;
    ConstrSimJoint = SimJoint;
  }

  Vector2d Qdd = Vector2d::Zero();
  Eigen::Matrix2d M = Eigen::Matrix2d::Zero();
  Vector2d Q = Vector2d::Zero();
  std::array<Vector3d, 2> JointPoint{Vector3d::Zero(), Vector3d::Zero()};
  int Evaluations = 0;
  bool LastPredict = false;
  void* ConstrJoint = nullptr;
  TSimJoint* ConstrSimJoint = nullptr;
};

// Subsystem 1 on the pendulum library, subsystem 2 the numeric pendulum.
// The library reads the accelerations through the shared data of the
// connection record; the numeric pendulum's stored joint points answer
// for its input joints.
struct TTwoPendulums {
  TTwoPendulums(const char* Variant = "full") {
    Bound = &F.Subsystem(F.MainModel(Variant), 2);
    Bound->InitDLL(1);
    Bound->SetTreeCounts(2, 2, 2, 2);
    for (int j = 1; j <= 2; ++j) {
      auto* joint = new TSimJoint();
      joint->JointIndex = j;
      Bound->SimJointList.Add(joint);
    }
    auto numeric = std::make_unique<TNumericPendulum>();
    Numeric = numeric.get();
    Numeric->ssIndex = 2;
    SimSubsystems.push_back(Numeric);
    F.Subsystems.push_back(std::move(numeric));
    for (int j = 1; j <= 2; ++j) Numeric->SimJointList.Add(new TSimJoint());
    Common.APredVector = numerics::VectRPtr(Qdd.data());
    Connection.CommonDataSource = &Common;
    if (Bound->ssAllProc.DoInitVars) Bound->ssAllProc.DoInitVars(&Connection);
    OldInputJointPoint = InputJointPoint;
    InputJointPoint = [this](int Isubs, int J, TInputJointPoint& p) {
      if (J < 1 || J > 2) return false;
      if (Isubs == 2) p.JointPoint = ToVector(Numeric->JointPoint[size_t(J - 1)]);
      p.RodOrFree = RodJoint == J;
      p.FirstPoint = numerics::TVector3(7, 8, 9);
      return Isubs == 1 || Isubs == 2;
    };
  }
  ~TTwoPendulums() { InputJointPoint = OldInputJointPoint; }
  void SetState(const Vector2d& q, const Vector2d& qd, const Vector2d& qdd) {
    X = {q[0], q[1]};
    V = {qd[0], qd[1]};
    Qdd = {qdd[0], qdd[1]};
    Numeric->Qdd = qdd;
  }
  numerics::VectRPtr x() { return numerics::VectRPtr(X.data()); }
  numerics::VectRPtr v() { return numerics::VectRPtr(V.data()); }

  TEquationsLibraryFixture F;
  TSimSubsystem* Bound = nullptr;
  TNumericPendulum* Numeric = nullptr;
  std::array<double, 2> X{}, V{}, Qdd{};
  CommonDataRec Common;
  DllConnRec Connection;
  int RodJoint = 0;
  TInputJointPointFunc OldInputJointPoint;
};

void Fill(numerics::Coordin& c, double value) { c[1] = c[2] = c[3] = value; }

}  // namespace

// The library's closed forms and the numeric equations of the same
// pendulum agree on the kinematics of both bodies (the library's angular
// velocities and accelerations are in body axes), the joint points, the
// mass matrix and the generalized forces.
TEST(SubsRoutineDispatch, LibraryAndNumericEquationsAgree) {
  TTwoPendulums P;
  ASSERT_FALSE(P.Bound->NumericEquations());
  std::mt19937 rng(35);
  std::uniform_real_distribution<double> u(-2.5, 2.5);
  constexpr double tol = 1e-12;
  for (int sample = 0; sample < 20; ++sample) {
    P.SetState(Vector2d(u(rng), u(rng)), Vector2d(u(rng), u(rng)), Vector2d(u(rng), u(rng)));
    for (int s : {1, 2}) {
      int status = s;
      SubsAllCalc(P.x(), P.v(), status, 0, 0);
      EXPECT_EQ(status, s);
    }
    EXPECT_EQ(P.Numeric->Evaluations, sample + 1);
    for (int body = 1; body <= 2; ++body) {
      numerics::Trans_Matr a1{}, a2{};
      SubsAi0Calc(a1, P.x(), P.v(), body, 1);
      SubsAi0Calc(a2, P.x(), P.v(), body, 2);
      const Matrix3d A = ToEigen(a2);
      EXPECT_LT((ToEigen(a1) - A).norm(), tol) << body;
      numerics::Coordin r1{}, r2{};
      SubsCoorCalc(r1, P.x(), P.v(), body, 1);
      SubsCoorCalc(r2, P.x(), P.v(), body, 2);
      EXPECT_LT((ToEigen(r1) - ToEigen(r2)).norm(), tol) << body;
      // Velocities and accelerations of the numeric subsystem are its
      // bodies' values.
      numerics::Coordin vel{}, omega{}, acc{}, eps{}, vel2{}, omega2{}, acc2{}, eps2{};
      SubsVelCalc(vel, P.x(), P.v(), body, 1);
      SubsVelaCalc(omega, P.x(), P.v(), body, 1);
      SubsAccCalc(acc, P.x(), P.v(), body, 1);
      SubsAccaCalc(eps, P.x(), P.v(), body, 1);
      P.Numeric->lDoVel(vel2, P.x(), P.v(), body);
      P.Numeric->lDoVelA(omega2, P.x(), P.v(), body);
      P.Numeric->lDoAcc(acc2, P.x(), P.v(), body);
      P.Numeric->lDoAccA(eps2, P.x(), P.v(), body);
      EXPECT_LT((ToEigen(vel) - ToEigen(vel2)).norm(), tol) << body;
      EXPECT_LT((ToEigen(acc) - ToEigen(acc2)).norm(), tol) << body;
      // Body axes into global ones: Ai0 transposed.
      EXPECT_LT((A.transpose() * ToEigen(omega) - ToEigen(omega2)).norm(), tol) << body;
      EXPECT_LT((A.transpose() * ToEigen(eps) - ToEigen(eps2)).norm(), tol) << body;
      numerics::Coordin j1{}, j2{};
      SubsJointPtCalc(j1, P.x(), P.v(), body, 1);
      SubsJointPtCalc(j2, P.x(), P.v(), body, 2);
      EXPECT_LT((ToEigen(j1) - ToEigen(j2)).norm(), tol) << body;
    }
    // Mass matrix and generalized forces.
    numerics::MatrRPtr a = numerics::NewRealMatrix(2, 2);
    numerics::VectRPtr B1, B2;
    numerics::AllocVec(B1, 2);
    numerics::AllocVec(B2, 2);
    SubsEqCalc(a, P.x(), P.v(), B1, numerics::MatrRPtr(), 1);
    SubsEqCalc(a, P.x(), P.v(), B2, numerics::MatrRPtr(), 2);
    for (int i = 1; i <= 2; ++i) {
      EXPECT_NEAR(B1[i], B2[i], tol) << i;
      for (int j = 1; j <= 2; ++j) EXPECT_NEAR(a[i][j], P.Numeric->M(i - 1, j - 1), tol) << i << j;
    }
    numerics::FreeVec(B1);
    numerics::FreeVec(B2);
    numerics::DisposeRealMatrix(a, 2);
  }
  // The library's evaluation kept the subsystem number as its status.
  EXPECT_EQ(zq_eqlib_probe.simb_calls, 20);
  EXPECT_EQ(zq_eqlib_probe.simb_isubs, 1);
  // The position routine never hands the library a velocity vector, nor
  // does the joint-point routine.
  EXPECT_GT(zq_eqlib_probe.coor_calls, 0);
  EXPECT_EQ(zq_eqlib_probe.coor_with_velocity, 0);
  EXPECT_GT(zq_eqlib_probe.jointpt_calls, 0);
  EXPECT_EQ(zq_eqlib_probe.jointpt_with_velocity, 0);
}

// The numeric evaluation reads the predictor mode of the subsystem's tree,
// false without a tree.
TEST(SubsRoutineDispatch, NumericEvaluationWithoutTreeIsNotPredicting) {
  TTwoPendulums P;
  P.Numeric->LastPredict = true;
  int status = 2;
  SubsAllCalc(P.x(), P.v(), status, 0, 0);
  EXPECT_FALSE(P.Numeric->LastPredict);
  EXPECT_EQ(P.Numeric->Evaluations, 1);
}

// Without the library's entries: velocities and accelerations stay as they
// were, the single-joint force is zero, the constraint record comes from
// the numeric routine with the simulation joint, and on a number without a
// subsystem nothing is called.
TEST(SubsRoutineDispatch, AnswersWithoutTheLibrary) {
  TTwoPendulums P;
  int status = 2;
  SubsAllCalc(P.x(), P.v(), status, 0, 0);
  using TBodyRoutine = void (*)(numerics::Coordin&, numerics::VectRPtr, numerics::VectRPtr, int, int);
  for (TBodyRoutine routine : {&SubsVelCalc, &SubsVelaCalc, &SubsAccCalc, &SubsAccaCalc})
    for (int isubs : {2, 0, 3, -1}) {
      numerics::Coordin c;
      Fill(c, 7);
      routine(c, P.x(), P.v(), 1, isubs);
      EXPECT_EQ(ToEigen(c), Vector3d(7, 7, 7)) << isubs;
    }
  for (int isubs : {2, 0, 3}) {
    numerics::Coordin f, t;
    Fill(f, 7);
    Fill(t, 7);
    SubsSingleJointFrc(f, t, P.x(), P.v(), 1, isubs);
    EXPECT_EQ(ToEigen(f), Vector3d::Zero()) << isubs;
    EXPECT_EQ(ToEigen(t), Vector3d::Zero()) << isubs;
    SubsJForceCalc(f, t, P.x(), P.v(), 1, isubs);
    SubsExtFrcCalc(f, t, P.x(), P.v(), 1, isubs);
    EXPECT_EQ(ToEigen(f), Vector3d::Zero()) << isubs;
  }
  double record[24] = {};
  SubsConstrCalc(record, P.x(), P.v(), 2, 2);
  EXPECT_EQ(P.Numeric->ConstrJoint, record);
  EXPECT_EQ(P.Numeric->ConstrSimJoint, P.Numeric->SimJointList.Get(1));
  SubsConstrCalc(record, P.x(), P.v(), 9, 2);  // outside the joint list
  EXPECT_EQ(P.Numeric->ConstrSimJoint, nullptr);
  // Numbers without a subsystem: nothing is called, nothing is written.
  for (int isubs : {0, 3, -1}) {
    P.Numeric->ConstrJoint = nullptr;
    SubsConstrCalc(record, P.x(), P.v(), 1, isubs);
    EXPECT_EQ(P.Numeric->ConstrJoint, nullptr);
    int s = isubs;
    SubsAllCalc(P.x(), P.v(), s, 0, 0);
    EXPECT_EQ(s, isubs);
    numerics::Trans_Matr m;
    for (int i = 1; i <= 3; ++i) Fill(m[i], 5);
    numerics::Coordin c;
    Fill(c, 5);
    SubsAi0Calc(m, P.x(), P.v(), 1, isubs);
    SubsCoorCalc(c, P.x(), P.v(), 1, isubs);
    SubsJointPtCalc(c, P.x(), P.v(), 1, isubs);
    EXPECT_EQ(ToEigen(m), Matrix3d::Constant(5));
    EXPECT_EQ(ToEigen(c), Vector3d(5, 5, 5));
    EXPECT_EQ(SubsCalcBiFrc(3, isubs, 1, 1, 1), 0.0);
    int what = 4;
    SubsUserCalc(P.x(), P.v(), P.v(), isubs, 2, what);
    EXPECT_EQ(what, 4);
    numerics::VectRPtr B;
    numerics::MatrRPtr a;
    SubsEqCalc(a, P.x(), P.v(), B, numerics::MatrRPtr(), isubs);  // null vectors: nothing touched
    SubsParCalc(0.5, isubs, nullptr);
    SubsGetIdentifiers(isubs, nullptr);
  }
  EXPECT_EQ(zq_eqlib_probe.constr_calls, 0);
  EXPECT_EQ(zq_eqlib_probe.param_calls, 0);
  EXPECT_EQ(zq_eqlib_probe.user_calls, 0);
  // The numeric subsystem's bipolar law: no library, so 0.
  EXPECT_EQ(SubsCalcBiFrc(3, 2, 1, 1, 1), 0.0);
}

// Joint numbers are shifted into the library's numbering; rod and free
// joints answer their first attachment point without asking the library.
TEST(SubsRoutineDispatch, JointNumbersAndJointPoints) {
  TTwoPendulums P;
  P.SetState(Vector2d(0.3, -0.2), Vector2d(0, 0), Vector2d(0, 0));
  P.Bound->SimJointList.Get(0)->OfsetIndex = 1;
  P.Bound->SimJointList.Get(1)->OfsetIndex = 3;
  numerics::Coordin c{};
  SubsJointPtCalc(c, P.x(), P.v(), 1, 1);
  EXPECT_EQ(zq_eqlib_probe.jointpt_index, 2);
  EXPECT_NEAR(c[1], PENDULUM_L * std::cos(0.3), 1e-15);  // the library's joint 2
  numerics::Coordin f{}, t{};
  SubsSingleJointFrc(f, t, P.x(), P.v(), 2, 1);
  EXPECT_EQ(zq_eqlib_probe.singlefrc_index, 5);
  EXPECT_EQ(ToEigen(f), Vector3d(5, 0, 0));
  EXPECT_EQ(ToEigen(t), Vector3d(0, 5, 0));
  // A joint outside the list is asked for unshifted.
  SubsSingleJointFrc(f, t, P.x(), P.v(), 7, 1);
  EXPECT_EQ(zq_eqlib_probe.singlefrc_index, 7);
  P.RodJoint = 2;
  const int calls = zq_eqlib_probe.jointpt_calls;
  SubsJointPtCalc(c, P.x(), P.v(), 2, 1);
  EXPECT_EQ(zq_eqlib_probe.jointpt_calls, calls);
  EXPECT_EQ(ToEigen(c), Vector3d(7, 8, 9));
  // Without the library's entry even a rod joint gives its stored point.
  int status = 2;
  SubsAllCalc(P.x(), P.v(), status, 0, 0);
  SubsJointPtCalc(c, P.x(), P.v(), 2, 2);
  EXPECT_LT((ToEigen(c) - P.Numeric->JointPoint[1]).norm(), 1e-15);
}

// The routines hand the library their arguments and take its answers; the
// user constraints get a copy of the three vector addresses.
TEST(SubsRoutineDispatch, LibraryRoutinesPassThrough) {
  TTwoPendulums P;
  EXPECT_EQ(SubsCalcBiFrc(3, 1, 0.5, 0.25, 2.0), 3 * 0.5 + 10 * 0.25 + 2.0);
  int what = 0;
  SubsUserCalc(P.x(), P.v(), P.v(), 1, 6, what);
  EXPECT_EQ(what, 60);
  double identifiers[2] = {1, 2};
  SubsParCalc(1.25, 1, identifiers);
  EXPECT_EQ(zq_eqlib_probe.param_t, 1.25);
  EXPECT_EQ(zq_eqlib_probe.param_isubs, 1);
  EXPECT_EQ(zq_eqlib_probe.param_p, identifiers);
  const std::vector<double> values{3, 4};
  SubsParCalc(2.5, 1, values);
  EXPECT_EQ(zq_eqlib_probe.param_p, values.data());
  numerics::Coordin f{}, t{};
  SubsJForceCalc(f, t, P.x(), P.v(), 2, 1);
  EXPECT_EQ(ToEigen(f), Vector3d(1, 2, 0));
  SubsExtFrcCalc(f, t, P.x(), P.v(), 2, 1);
  EXPECT_EQ(ToEigen(t), Vector3d(0, 2, 2));
  double record[24] = {};
  SubsConstrCalc(record, P.x(), P.v(), 2, 1);
  EXPECT_EQ(zq_eqlib_probe.constr_joint, record);
  EXPECT_EQ(zq_eqlib_probe.constr_hinge, 2);
  double c1[1], c2[1], c3[1];
  TConstraintVectors triple{{numerics::VectRPtr(c1), numerics::VectRPtr(c2), numerics::VectRPtr(c3)}};
  SubsUserConCalc(P.x(), P.v(), numerics::MatrRPtr(), triple, 1, 1, true, 1);
  EXPECT_EQ(zq_eqlib_probe.usercon_calls, 1);
  EXPECT_NE(zq_eqlib_probe.usercon_address, static_cast<const void*>(&triple));
  EXPECT_EQ(zq_eqlib_probe.usercon_vectors[0], c1);
  EXPECT_EQ(zq_eqlib_probe.usercon_vectors[2], c3);
  EXPECT_EQ(triple.V[0].data(), c1);  // the library changed only its copy
  SubsGetIdentifiers(1, identifiers);  // looks for the routine, calls nothing
}

// A library that lacks a required entry leaves the subsystem numeric: the
// routines answer from the numeric side although the library's other
// entries are resolved.
TEST(SubsRoutineDispatch, UnusableLibraryIsNotCalled) {
  TTwoPendulums P("noallcalc");
  ASSERT_TRUE(P.Bound->NumericEquations());
  ASSERT_NE(P.Bound->ssAllProc.DoAi0, nullptr);
  EXPECT_EQ(SubsBoundEntries(1), nullptr);
  EXPECT_EQ(SubsCalcBiFrc(3, 1, 1, 1, 1), 0.0);
  numerics::Coordin c;
  Fill(c, 7);
  SubsVelCalc(c, P.x(), P.v(), 1, 1);
  EXPECT_EQ(ToEigen(c), Vector3d(7, 7, 7));
  SubsCoorCalc(c, P.x(), P.v(), 1, 1);  // the subsystem has no bodies: unchanged
  EXPECT_EQ(ToEigen(c), Vector3d(7, 7, 7));
  EXPECT_EQ(zq_eqlib_probe.bifrc_calls, 0);
  EXPECT_EQ(zq_eqlib_probe.coor_calls, 0);
}
