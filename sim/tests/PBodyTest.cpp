#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <Eigen/Geometry>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/LocalisedStrings.h"
#include "model/bodies/Body.h"
#include "platform/Dialogs.h"
#include "sim/core/MainObject.h"
#include "sim/core/joints/SimConstraint.h"
#include "sim/core/model/SimElements.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/SimBody.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/parallel/PBody.h"
#include "sim/parallel/PForce.h"
#include "sim/tests/PElementFixtures.h"

using namespace zq;
using namespace zq::sim;
using Eigen::Matrix3d;
using Eigen::Vector3d;
using numerics::TMatrix3;
using numerics::TVector3;
using namespace zq::sim::ptest;

namespace {

// Axes of the rotation sequences 1..6.
constexpr int Sequence[7][3] = {{0, 0, 0}, {1, 2, 3}, {1, 3, 2}, {3, 2, 1}, {3, 1, 2}, {2, 1, 3}, {2, 3, 1}};
Matrix3d SequenceRotation(int type, const Vector3d& phi) {
  return Elementary(Sequence[type][0], phi(0)) * Elementary(Sequence[type][1], phi(1)) *
         Elementary(Sequence[type][2], phi(2));
}

// A spring of stiffness k from the ground's origin to the body's reference
// point, with its step-weighted block.
class TGroundSpring : public TPForce {
 public:
  TGroundSpring(TPZQObject* o, TPBody& b, double k) : TPForce(nullptr, o), B(b), K(k) {
    PBody1 = &b;
    Stiff = true;
  }
  void Compute() {
    const TVector3 r = B.SimBody->Ri0;
    Force1 = r.mul_r(-K);
    Moment1 = r.x(Force1);
  }
  void AddJacobian(TJacobiBlock& AJ, TPCustomBody&) override {
    const double g2 = Owner->pTreeInfo->_GAlpha2();
    TMatrix3 rt, ft;
    rt.is_tilda(B.SimBody->Ri0);
    ft.is_tilda(Force1);
    AJ[1][1].is_self_add(TMatrix3(K * g2));
    AJ[1][2].is_self_add(rt.mul_r(-K * g2));
    AJ[2][1].is_self_add(rt.mul_r(K * g2));
    AJ[2][2].is_self_add(ft.mul(rt).add(rt.mul(rt).mul_r(K)).mul_r(-g2));
  }
  TPBody& B;
  double K;
};

// The owner, the tree and a driver of the element-wise Park step for the
// bodies of a test: Euler start over two steps, then Park steps, each
// iterated to convergence with the block-diagonal solution.
struct TBodyRun {
  TTreeInfo Tree;
  TPZQObject Model{true};
  TMethodGuard Method{psmBlockDiagonal};
  double SavedSubStep = ParkSubStep;
  std::vector<TPBody*> Bodies;
  std::vector<TGroundSpring*> Springs;
  double t = 0;
  int MaxIterations = 0;
  TBodyRun() {
    Model.pTreeInfo = &Tree;
    SimulationErrorCode = 0;
  }
  ~TBodyRun() { ParkSubStep = SavedSubStep; }
  void Iterate(bool Euler, bool First) {
    for (TPBody* b : Bodies) b->DoPrediction(First);
    for (int it = 1; it <= 50; ++it) {
      for (TPBody* b : Bodies) b->ComputeKinematics();
      for (TGroundSpring* s : Springs) s->Compute();
      double err = 0;
      for (TPBody* b : Bodies) b->AddForces();
      for (TPBody* b : Bodies) err = std::max(err, b->DoCorrection(Euler));
      MaxIterations = std::max(MaxIterations, it);
      if (err < 1e-14) break;
    }
  }
  void Accept() {
    // The accepted state into the simulation bodies.
    for (TPBody* b : Bodies) {
      b->ComputeKinematics();
      b->StepEnd();
    }
  }
  void Start(double h, int N) {
    for (TPBody* b : Bodies) b->FirstStore();
    Tree.ParkStep = h;
    Tree.SetIntegrBegin(true);
    ParkSubStep = h / N;
    Tree.Set_GAlpha(h / N);
    Tree.Set_GAlpha2(h * h / N / N / 2);
    for (int i = 1; i <= 2 * N; ++i) {
      Iterate(true, i == 1);
      for (TPBody* b : Bodies) b->FinalizeEuler(i == N ? 1 : i == 2 * N ? 2 : 0);
    }
    Tree.SetIntegrBegin(false);
    t += 2 * h;
    Accept();
  }
  void Park(double h) {
    Tree.ParkStep = h;
    Tree.Set_GAlpha(0.6 * h);
    Tree.Set_GAlpha2(0.36 * h * h);
    Iterate(false, false);
    for (TPBody* b : Bodies) b->FinalizePark(false);
    t += h;
    Accept();
  }
};

// Energy, linear momentum and angular momentum about the centre of mass of
// a simulation body, in global axes.
struct TInvariants {
  double T;
  Vector3d P, L;
};
TInvariants Invariants(const TSimRigidBody& b) {
  const Matrix3d R = E3(b.Ai0).transpose();
  const Vector3d w = E3(b.Omi0);
  const Vector3d vc = E3(b.Vi0) + w.cross(R * E3(b.rc));
  const Matrix3d I = R * E3(b.FInertiaTensor) * R.transpose();
  return {0.5 * b.FMass * vc.squaredNorm() + 0.5 * w.dot(I * w), b.FMass * vc, I * w};
}

// ---------------------------------------------------------------- start and kinematics

// A resting body in the reference orientation: q = (1, 0, 0, 0), A = E,
// no angular velocity, q0 dependent; the start takes position and
// velocity from the simulation body.
TEST(PBody, RestingBodyStartsAtTheUnitQuaternion) {
  TBodyRun run;
  TSimRigidBody sb;
  TBodyState s;
  s.r = {1, 2, 3};
  s.v = {0.5, 0, -1};
  Place(sb, s);
  TPBody b(&sb, &run.Model);
  EXPECT_EQ(b.CoordSize, 7);
  EXPECT_EQ(b.KinemSize, 6);
  b.Init();
  b.SimulationStarts();
  EXPECT_EQ(b.X, (numerics::TDoubleArray{1, 2, 3, 1, 0, 0, 0}));
  EXPECT_EQ(b.V, (numerics::TDoubleArray{0.5, 0, -1, 0, 0, 0, 0}));
  b.StartPrediction();
  EXPECT_EQ(b.iqMax, 3);
  b.X2PX();
  b.ComputeKinematics();
  EXPECT_TRUE(E3(sb.Ai0).isIdentity(0));
  EXPECT_EQ(sb.Omi0.abs(), 0.0);
  EXPECT_TRUE(sb.Ai0Presented && sb.Ri0Presented && sb.Omi0Presented && sb.Vi0Presented);
}

// The start values reproduce the simulation body's orientation and angular
// velocity, and the kinematics give them back: with Euler parameters and
// with the angles of every sequence (compared with the sequence's
// rotation matrix and a finite difference of it).
TEST(PBody, StartValuesAndKinematicsReproduceTheBody) {
  TBodyState s;
  s.R = Rot({1, -2, 0.5}, 0.9);
  s.w = {0.3, -1.2, 0.8};
  s.r = {0.1, 0.2, 0.3};
  {
    TBodyRun run;
    TSimRigidBody sb;
    Place(sb, s);
    TPBody b(&sb, &run.Model);
    b.SimulationStarts();
    const double n = std::sqrt(b.X[3] * b.X[3] + b.X[4] * b.X[4] + b.X[5] * b.X[5] + b.X[6] * b.X[6]);
    EXPECT_NEAR(n, 1, 1e-14);
    b.X2PX();
    b.ComputeKinematics();
    EXPECT_LT((E3(sb.Ai0) - s.R.transpose()).norm(), 1e-14);
    EXPECT_LT((E3(sb.Omi0) - s.w).norm(), 1e-14);
  }
  for (int type = 1; type <= 6; ++type) {
    TBodyRun run;
    TSimRigidBody sb;
    Place(sb, s);
    TP6CoordBody b(&sb, &run.Model);
    EXPECT_EQ(b.CoordSize, 6);
    b.SetAngleOrientationType(type);
    b.SimulationStarts();
    const Vector3d phi(b.X[3], b.X[4], b.X[5]), rate(b.V[3], b.V[4], b.V[5]);
    EXPECT_LT((SequenceRotation(type, phi) - s.R).norm(), 1e-13) << type;
    // omega~ = R' R^T, by a central difference of the sequence's rotation.
    const double dt = 1e-6;
    const Matrix3d dR = (SequenceRotation(type, phi + dt * rate) - SequenceRotation(type, phi - dt * rate)) / (2 * dt);
    const Matrix3d W = dR * s.R.transpose();
    EXPECT_LT((Vector3d(W(2, 1), W(0, 2), W(1, 0)) - s.w).norm(), 1e-8) << type;
    b.X2PX();
    b.ComputeKinematics();
    EXPECT_LT((E3(sb.Ai0) - s.R.transpose()).norm(), 1e-13) << type;
    EXPECT_LT((E3(sb.Omi0) - s.w).norm(), 1e-13) << type;
    // The angular acceleration of given angle accelerations, by a central
    // difference of the angular velocity along the motion.
    b.PA[3] = 0.4, b.PA[4] = -0.7, b.PA[5] = 1.1;
    b.ComputeKinematics();
    const Vector3d acc(b.PA[3], b.PA[4], b.PA[5]);
    auto omega = [&](double tau) {
      TSimRigidBody sb2;
      Place(sb2, s);
      TP6CoordBody b2(&sb2, &run.Model);
      b2.SetAngleOrientationType(type);
      for (int i = 0; i < 3; ++i) {
        b2.PX[size_t(3 + i)] = phi(i) + tau * rate(i) + tau * tau / 2 * acc(i);
        b2.PV[size_t(3 + i)] = rate(i) + tau * acc(i);
      }
      b2.ComputeKinematics();
      return E3(sb2.Omi0);
    };
    EXPECT_LT(((omega(dt) - omega(-dt)) / (2 * dt) - E3(b.PW.r)).norm(), 1e-7) << type;
  }
}

// A sequence number outside 1..6 gives sequence 5 (2-1-3).
TEST(PBody, OrientationTypeOutsideTheSequencesBecomesFive) {
  TBodyRun run;
  TSimRigidBody sb;
  TP6CoordBody b(&sb, &run.Model);
  EXPECT_EQ(b.AngleOrientationType(), 1);
  struct Case {
    int given, kept, ia, ja, ka;
  };
  for (const Case& c : {Case{0, 5, 2, 1, 3}, Case{7, 5, 2, 1, 3}, Case{-3, 5, 2, 1, 3}, Case{3, 3, 3, 2, 1},
                        Case{6, 6, 2, 3, 1}, Case{2, 2, 1, 3, 2}}) {
    b.SetAngleOrientationType(c.given);
    EXPECT_EQ(b.AngleOrientationType(), c.kept) << c.given;
    EXPECT_EQ(b.ia, c.ia);
    EXPECT_EQ(b.ja, c.ja);
    EXPECT_EQ(b.ka, c.ka);
    EXPECT_EQ(b.b1[c.ia], 1.0);
  }
  EXPECT_FALSE(b.DoXVCorrection || b.DoPACorrection || b.DoStartPrediction);
}

// The inertia loads and the block about the global origin: for a body
// whose centre is at its reference point ROc = r and the moment-translation
// block is the cross-product matrix of m r; with an offset centre the
// loads are -m (a_c - g) and its moment plus the rotational terms.
TEST(PBody, InertiaLoadsAndBlockAboutTheOrigin) {
  auto ss = std::make_unique<TSimSubsystem>();
  ss->IGravitation = TVector3(0, 0, -1);
  const std::vector<TSimSubsystem*> saved = SimSubsystems;
  SimSubsystems = {nullptr, ss.get()};
  for (bool offset : {false, true}) {
    TBodyRun run;
    TSimRigidBody sb;
    TBodyState s;
    s.m = 3;
    s.r = {1, -2, 0.5};
    s.R = Rot({0, 1, 1}, 0.6);
    s.J << 1, 0.1, 0, 0.1, 2, 0.2, 0, 0.2, 3;
    s.c = offset ? Vector3d(0.2, -0.1, 0.3) : Vector3d::Zero();
    Place(sb, s);
    TPBody b(&sb, &run.Model);
    b.Init();
    EXPECT_EQ(b.PrcPresented, offset);
    b.SimulationStarts();
    b.X2PX();
    // Accelerations of the iterate: of the reference point and angular.
    const Vector3d a(0.3, 0.1, -2), w(0.5, -0.4, 1.0), eps(0.2, 0.3, -0.1);
    for (int i = 0; i < 3; ++i) b.PA[size_t(i)] = a(i);
    double qd[4] = {0, 0, 0, 0}, qdd[4] = {0, 0, 0, 0};
    const double* q = &b.X[3];
    // q' = 1/2 E^T w; q'' from eps with the unit-norm terms.
    auto ET = [&](const Vector3d& v, double* out) {
      out[0] = 0.5 * (-q[1] * v(0) - q[2] * v(1) - q[3] * v(2));
      out[1] = 0.5 * (q[0] * v(0) + q[3] * v(1) - q[2] * v(2));
      out[2] = 0.5 * (-q[3] * v(0) + q[0] * v(1) + q[1] * v(2));
      out[3] = 0.5 * (q[2] * v(0) - q[1] * v(1) + q[0] * v(2));
    };
    ET(w, qd);
    ET(eps, qdd);
    const double qdq = qd[0] * qd[0] + qd[1] * qd[1] + qd[2] * qd[2] + qd[3] * qd[3];
    for (int i = 0; i < 4; ++i) {
      b.PV[size_t(3 + i)] = qd[i];
      b.PA[size_t(3 + i)] = qdd[i] - qdq * q[i];
    }
    b.ComputeKinematics();
    const Matrix3d R = s.R;
    const Vector3d c = R * s.c, rc = s.r + c;
    const Vector3d ac = a + eps.cross(c) + w.cross(w.cross(c));
    const Vector3d g(0, 0, -9.81);
    const Matrix3d I = R * s.J * R.transpose();
    const Vector3d Ft = -s.m * (ac - g);
    const Vector3d Fr = rc.cross(Ft) - (I * eps + w.cross(I * w));
    EXPECT_LT((E3(sb.Omi0) - w).norm(), 1e-13);
    EXPECT_LT((E3(b.PW.r) - eps).norm(), 1e-13);
    EXPECT_LT((E3(b.G.t) - Ft).norm(), 1e-12) << offset;
    EXPECT_LT((E3(b.G.r) - Fr).norm(), 1e-12) << offset;
    EXPECT_LT((E3(b.ROc) - rc).norm(), 1e-14);
    Matrix3d tilde;
    tilde << 0, -rc.z(), rc.y(), rc.z(), 0, -rc.x(), -rc.y(), rc.x(), 0;
    EXPECT_LT((E3(b.M[2][1]) - s.m * tilde).norm(), 1e-13);
    EXPECT_LT((E3(b.M[1][2]) + s.m * tilde).norm(), 1e-13);
    EXPECT_LT((E3(b.M[1][1]) - s.m * Matrix3d::Identity()).norm(), 1e-15);
    const Matrix3d IO = I + s.m * (rc.squaredNorm() * Matrix3d::Identity() - rc * rc.transpose());
    EXPECT_LT((E3(b.M[2][2]) - IO).norm(), 1e-12);
  }
  SimSubsystems = saved;
}

// ---------------------------------------------------------------- correction and perturbation

// A pure rotation about z of a body whose block was assembled at (1, 0, 0)
// moves its reference point along y.
TEST(PBody, CorrectionMovesTheReferencePoint) {
  TBodyRun run;
  TSimRigidBody sb;
  TPBody b(&sb, &run.Model);
  b.SimulationStarts();
  b.X2PX();
  run.Tree.Set_GAlpha(0.1);
  run.Tree.Set_GAlpha2(0.01);
  b.ROldPosition = TVector3(1, 0, 0);
  const double d = 1e-4;
  b.XVect = {0, 0, 0, 0, 0, d / 0.01};
  b.DoCorrection(false);
  EXPECT_NEAR(b.DX[0], 0, 1e-18);
  EXPECT_NEAR(b.DX[1], d, 1e-18);
  EXPECT_NEAR(b.DX[2], 0, 1e-18);
  EXPECT_NEAR(b.DX[6], d / 2, 1e-18);  // q3 of a small turn about z
}

// The perturbation of a rotation coordinate is the finite rotation by the
// step about that global axis, about the origin, to second order; indices
// outside the body are refused.
TEST(PBody, PerturbationOfARotationIsTheFiniteRotation) {
  TBodyState s;
  s.r = {0.7, -1.2, 2.0};
  s.R = Rot({1, 2, 2}, 0.8);
  for (int type = 0; type <= 6; ++type) {
    for (int axis = 1; axis <= 3; ++axis) {
      std::vector<double> errors;
      for (double delta : {1e-3, 5e-4}) {
        TBodyRun run;
        run.Model.LACoordinateStep = delta;
        TSimRigidBody sb;
        Place(sb, s);
        std::unique_ptr<TPBody> b = MakeBody(type, sb, run.Model);
        b->CoordStartIndex = 20;
        b->SimulationStarts();
        b->X2PX();
        b->ComputeKinematics();
        EXPECT_FALSE(b->CorrectSigleXV(20, true));
        EXPECT_FALSE(b->CorrectSigleXV(27, true));
        ASSERT_TRUE(b->CorrectSigleXV(20 + 3 + axis, true));
        b->X2PX();
        b->ComputeKinematics();
        const Matrix3d turn = Elementary(axis, delta);
        const double e = (E3(sb.Ai0).transpose() - turn * s.R).norm() + (E3(sb.Ri0) - turn * s.r).norm();
        errors.push_back(e);
      }
      EXPECT_LT(errors[0], 10 * 1e-6) << type << " " << axis;
      EXPECT_NEAR(errors[0] / errors[1], 4, 0.5) << type << " " << axis;
    }
  }
}

// Parameters whose independent part reaches unit norm set error 53 and are
// normalised; the dependent parameter keeps the sign of the accepted one.
TEST(PBody, EulerParametersBeyondUnitNormAreNormalised) {
  struct Case {
    double q[4];
    double x3;  // the accepted q0 (dependent)
    int code;
  };
  const Case cases[] = {{{0.1, 0.6, 0.6, 0.6}, 0.9, 53}, {{-0.1, 0.6, 0.6, 0.6}, -0.9, 53},
                        {{0.3, 0.5, 0.5, 0.5}, -0.9, 0}, {{0.3, 0.2, 0.1, 0.1}, 0.9, 0}};
  for (const Case& c : cases) {
    TBodyRun run;
    TSimRigidBody sb;
    TPBody b(&sb, &run.Model);
    b.X = {0, 0, 0, c.x3, 0.1, 0.1, 0.1};
    b.StartPrediction();
    ASSERT_EQ(b.iqMax, 3);
    for (int i = 0; i < 4; ++i) b.PX[size_t(3 + i)] = c.q[i];
    b.PV = {0, 0, 0, 0, 0.1, -0.2, 0.3};
    SimulationErrorCode = 0;
    b.CorrectQuaternion();
    EXPECT_EQ(SimulationErrorCode, c.code);
    double n = 0, qv = 0;
    for (int i = 3; i <= 6; ++i) {
      n += b.PX[size_t(i)] * b.PX[size_t(i)];
      qv += b.PX[size_t(i)] * b.PV[size_t(i)];
    }
    EXPECT_NEAR(n, 1, 1e-14);
    EXPECT_NEAR(qv, 0, 1e-14);
    EXPECT_EQ(b.PX[3] < 0, c.x3 < 0);
  }
  SimulationErrorCode = 0;
}

// A singular block of a rigid body is kept as error 1000 with message 2094
// and the body's name, and reported once after the stage.
TEST(PBody, SingularBlockNamesTheBody) {
  ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
  std::vector<std::string> messages;
  auto previous = platform::SetMessageHandler([&](const platform::TMessageRequest& r) {
    messages.push_back(r.Text);
    return platform::TMessageAnswer{platform::mrOk, false};
  });
  for (TPSolutionMethod m : {psmCGM, psmBlockDiagonal}) {
    TBodyRun run;
    TMethodGuard method(m);
    model::TBody input;
    input.SetName("Crank");
    TSimRigidBody sb;
    TBodyState s;
    s.m = 0;
    s.J = Matrix3d::Zero();
    Place(sb, s);
    sb.ParentBody = &input;
    TPBody b(&sb, &run.Model);
    EXPECT_EQ(b.PParentName(), input.GetFullName());
    b.Init();
    b.SimulationStarts();
    b.X2PX();
    b.ComputeKinematics();
    b.AddForces();
    EXPECT_EQ(b.ErrorCode, 1000);
    EXPECT_EQ(b.ErrorMessage, 2094);
    for (double v : b.XVect) EXPECT_TRUE(std::isfinite(v));
    messages.clear();
    EXPECT_TRUE(ReportElementErrors({&b}));
    EXPECT_EQ(SimulationErrorCode, 1000);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("Crank"), std::string::npos) << messages[0];
    sb.ParentBody = nullptr;
  }
  platform::SetMessageHandler(previous);
  base::FreeLocalisedStrings();
  SimulationErrorCode = 0;
}

// ---------------------------------------------------------------- assembly

class TTestSimForce : public TSimAppliedForce {
  ZQ_CLASS(TTestSimForce, TSimAppliedForce)
 public:
  using TSimAppliedForce::TSimAppliedForce;
  void Compute() override {}
};

// A force between two bodies with given loads, a stiffness block J11 on
// its simulation force and, for the global Cholesky system, a coupling
// block; its simulation force is enabled and has computed its force.
struct TTwoBodies {
  TBodyRun run;
  TSimRigidBody s1, s2;
  std::unique_ptr<TPBody> b1, b2;
  TTestSimForce sim;
  TPForce force{nullptr, &run.Model};
  TTwoBodies() {
    TBodyState a, b;
    a.m = 2;
    a.r = {1, 0.5, -0.2};
    a.R = Rot({1, 0, 1}, 0.3);
    a.J = Vector3d(1, 2, 3).asDiagonal();
    a.c = {0.1, 0, 0.2};
    a.w = {0.2, -0.1, 0.4};
    b.m = 5;
    b.r = {-1, 2, 0};
    b.J = Vector3d(2, 2, 1).asDiagonal();
    Place(s1, a);
    Place(s2, b);
    s1.bodyIndex = 1;
    s2.bodyIndex = 2;
    b1 = std::make_unique<TPBody>(&s1, &run.Model);
    b2 = std::make_unique<TPBody>(&s2, &run.Model);
    b2->CoordStartIndex = 6;
    sim.SimBody1 = &s1;
    sim.SimBody2 = &s2;
    sim.ibody1 = 1;
    sim.ibody2 = 2;
    sim.isubs1 = sim.isubs2 = 1;
    sim.SetEnabled(true);
    for (int i = 1; i <= 2; ++i)
      for (int j = 1; j <= 2; ++j)
        for (int k = 1; k <= 3; ++k)
          for (int l = 1; l <= 3; ++l) sim.J11[i][j]._[k][l] = (k == l && i == j ? 10.0 * i : 0.0) + 0.1 * (i + j) * (k + l);
    force.SimForce = &sim;
    force.SimBody1 = &s1;
    force.SimBody2 = &s2;
    force.PBody1 = b1.get();
    force.PBody2 = b2.get();
    force.JacobianFirstBody = b1.get();
    force.JacobianSecondBody = b2.get();
    force.Stiff = true;
    force.Force1 = TVector3(1, 2, 3);
    force.Moment1 = TVector3(-1, 0.5, 0.25);
    force.Force2 = TVector3(-1, -2, -3);
    force.Moment2 = TVector3(0.3, 0.2, 0.1);
    force.LJF12.assign(6, std::vector<double>(6, 0.0));
    for (int i = 0; i < 6; ++i)
      for (int j = 0; j < 6; ++j) force.LJF12[size_t(i)][size_t(j)] = 0.01 * (i + 1) + 0.001 * j;
    for (TPBody* b : {b1.get(), b2.get()}) {
      b->ForceList = {&force};
      b->Init();
      b->SimulationStarts();
      b->X2PX();
      b->ComputeKinematics();
    }
  }
  // The body's 6 x 6 block and its inertia loads.
  static Eigen::Matrix<double, 6, 6> Block(const TPBody& b) {
    Eigen::Matrix<double, 6, 6> m;
    for (int i = 0; i < 2; ++i)
      for (int j = 0; j < 2; ++j) m.block<3, 3>(3 * i, 3 * j) = E3(b.M[i + 1][j + 1]);
    return m;
  }
  static Eigen::Matrix<double, 6, 1> Loads(const TPBody& b) {
    Eigen::Matrix<double, 6, 1> g;
    g << E3(b.G.t), E3(b.G.r);
    return g;
  }
  Eigen::Matrix<double, 6, 6> J11() const {
    Eigen::Matrix<double, 6, 6> m;
    for (int i = 0; i < 2; ++i)
      for (int j = 0; j < 2; ++j) m.block<3, 3>(3 * i, 3 * j) = E3(sim.J11[i + 1][j + 1]);
    return m;
  }
};

// Block-diagonal solution: the block is the body's block plus the force's
// stiffness, the right-hand side its inertia loads plus the force's load on
// this body; a force that has not computed its force, or is disabled, adds
// nothing; a linearisation adds no stiffness and solves nothing.
TEST(PBody, AssemblyOnTheBodyBlock) {
  TTwoBodies W;
  using V6 = Eigen::Matrix<double, 6, 1>;
  for (TPBody* b : {W.b1.get(), W.b2.get()}) {
    const bool first = b == W.b1.get();
    const Eigen::Matrix<double, 6, 6> K = TTwoBodies::Block(*b) + W.J11();
    V6 f;
    f << E3(first ? W.force.Force1 : W.force.Force2), E3(first ? W.force.Moment1 : W.force.Moment2);
    const V6 rhs = TTwoBodies::Loads(*b) + f;
    b->AddForces();
    EXPECT_TRUE(b->MAdded);
    const V6 x = Eigen::Map<const V6>(b->XVect.data());
    EXPECT_LT((x - K.llt().solve(rhs)).norm(), 1e-12 * rhs.norm()) << first;
    EXPECT_LT((E3(b->TotalForce) - f.head(3)).norm(), 1e-15);
  }
  for (int variant = 0; variant < 3; ++variant) {
    TTwoBodies V;
    if (variant == 0) V.sim.ForceComputed = false;
    if (variant == 1) V.sim.SetEnabled(false);
    if (variant == 2) V.run.Model.Linearization = true;
    const Eigen::Matrix<double, 6, 6> K = TTwoBodies::Block(*V.b1);
    V.b1->XVect.assign(6, 7.0);
    V.b1->AddForces();
    Eigen::Matrix<double, 6, 6> A;
    for (int i = 0; i < 6; ++i)
      for (int j = 0; j < 6; ++j) A(i, j) = V.b1->AMatrAt(i, j);
    if (variant == 2) {
      EXPECT_LT((A - K).norm(), 1e-14);  // no stiffness, not factorised
      EXPECT_EQ(V.b1->XVect, numerics::TDoubleArray(6, 7.0));
      EXPECT_LT((E3(V.b1->TotalForce) - E3(V.force.Force1)).norm(), 1e-15);
    } else {
      const V6 x = Eigen::Map<const V6>(V.b1->XVect.data());
      EXPECT_LT((x - K.llt().solve(TTwoBodies::Loads(*V.b1))).norm(), 1e-12) << variant;
      EXPECT_EQ(V.b1->TotalForce.abs(), 0.0);
    }
  }
}

// The global Cholesky system: each body writes the lower triangle of its
// block (and the moment-translation block in full) into its own rows, its
// right-hand side, and the second body of a force subtracts the coupling
// block into its rows below the first body's columns. With a kept
// factorisation only the right-hand side is written, its moments moved to
// the point where the kept matrix was assembled.
TEST(PBody, AssemblyIntoTheGlobalCholeskySystem) {
  TTwoBodies W;
  TMethodGuard method(psmCholesky);
  std::vector<double> store(144, 99.0), rhs(12, 99.0);
  std::vector<numerics::VectRPtr> rows;
  for (int i = 0; i < 12; ++i) rows.push_back(numerics::VectRPtr(store.data() + 12 * i));
  const numerics::MatrRPtr savedMatrix = PSystemMatrix;
  const numerics::VectRPtr savedRHS = PSystemRHS;
  PSystemMatrix = numerics::MatrRPtr(rows.data());
  PSystemRHS = numerics::VectRPtr(rhs.data());
  using V6 = Eigen::Matrix<double, 6, 1>;
  auto entry = [&](int i, int j) { return store[size_t(12 * i + j)]; };
  for (TPBody* b : {W.b1.get(), W.b2.get()}) {
    const bool first = b == W.b1.get();
    const int c = b->CoordStartIndex;
    const Eigen::Matrix<double, 6, 6> K = TTwoBodies::Block(*b) + W.J11();
    V6 f;
    f << E3(first ? W.force.Force1 : W.force.Force2), E3(first ? W.force.Moment1 : W.force.Moment2);
    const V6 S = TTwoBodies::Loads(*b) + f;
    b->AddForces();
    for (int i = 0; i < 6; ++i) {
      EXPECT_NEAR(rhs[size_t(c + i)], S(i), 1e-13);
      for (int j = 0; j < 6; ++j) {
        const bool written = i >= 3 ? (j < 3 || j <= i) : j <= i;
        EXPECT_EQ(entry(c + i, c + j), written ? K(i, j) : 99.0) << first << " " << i << " " << j;
      }
    }
  }
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j) EXPECT_NEAR(entry(6 + i, j), 99.0 - W.force.LJF12[size_t(i)][size_t(j)], 1e-13);
  for (int i = 0; i < 6; ++i)
    for (int j = 6; j < 12; ++j) EXPECT_EQ(entry(i, j), 99.0);

  // Kept factorisation: the body has moved since the matrix was assembled.
  std::fill(store.begin(), store.end(), 5.0);
  W.run.Model.KeepDecomposition = true;
  const TVector3 old = W.b1->ROldPosition;
  W.b1->PX[0] += 0.5;
  W.b1->PX[2] -= 0.25;
  W.b1->ComputeKinematics();
  EXPECT_EQ(E3(W.b1->ROldPosition), E3(old));
  V6 S = TTwoBodies::Loads(*W.b1);
  S.head(3) += E3(W.force.Force1);
  S.tail(3) += E3(W.force.Moment1);
  const Vector3d shift = E3(W.s1.Ri0) - E3(old);
  S.tail(3) -= shift.cross(Vector3d(S.head(3)));
  W.b1->AddForces();
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(rhs[size_t(i)], S(i), 1e-13);
  EXPECT_TRUE(std::all_of(store.begin(), store.end(), [](double v) { return v == 5.0; }));
  PSystemMatrix = savedMatrix;
  PSystemRHS = savedRHS;
}

// When the tree solvers take only the forces from the element-wise model,
// each body hands its side of every force (not of joints) to its
// simulation body: the force, the moment about the body's origin in body
// axes, and the force's Jacobian blocks; it assembles nothing.
TEST(PBody, ForcesOnlyPassLoadsTheSimulationBodies) {
  if (!MainObject) InitMainObjectUnit();
  const int savedMode = SolverMode;
  const bool savedParallel = ParallelForces, savedJacobians = UseJacobians;
  SolverMode = 5;
  ParallelForces = true;
  UseJacobians = true;
  ASSERT_TRUE(MainObject->ParallelForcesOnly());
  struct TJoint : TPForce {
    using TPForce::TPForce;
    bool IsJoint() const override { return true; }
  };
  TTwoBodies W;
  TJoint joint(nullptr, &W.run.Model);
  joint.PBody1 = W.b1.get();
  joint.SimBody1 = &W.s1;
  joint.Force1 = TVector3(100, 0, 0);
  W.b1->ForceList.push_back(&joint);
  W.s1.applForce = W.s1.applMoment = TVector3(0.0);
  W.b1->BVect.assign(6, 3.0);
  W.b1->AddForces();
  EXPECT_TRUE(W.b1->MAdded);
  EXPECT_EQ(W.b1->BVect, numerics::TDoubleArray(6, 3.0));
  const Matrix3d A = E3(W.s1.Ai0);
  const Vector3d f = E3(W.force.Force1), r = E3(W.s1.Ri0);
  EXPECT_LT((E3(W.s1.applForce) - f).norm(), 1e-15);
  EXPECT_LT((E3(W.s1.applMoment) - A * (E3(W.force.Moment1) - r.cross(f))).norm(), 1e-14);
  EXPECT_TRUE(W.s1.afrcPresented && W.s1.atrqPresented);
  int own = 1, other = 2;
  ASSERT_TRUE(W.s1.GetBodyJacobianIndex(own, 1));
  ASSERT_TRUE(W.s1.GetBodyJacobianIndex(other, 1));
  EXPECT_LT((E3(W.s1.JArray[size_t(own)][1][2]) - E3(W.sim.J11[1][2])).norm(), 1e-15);
  EXPECT_LT((E3(W.s1.JArray[size_t(other)][2][1]) + E3(W.sim.J11[2][1])).norm(), 1e-15);
  SolverMode = savedMode;
  ParallelForces = savedParallel;
  UseJacobians = savedJacobians;
}

// ---------------------------------------------------------------- modes

// A state displaced along a mode: the mode's entries are the increments of
// the point at the origin and the small rotation about the global axes, so
// the displaced body's point at the origin moves with the translational
// entries and the body turns with the rotational ones.
TEST(PBody, VibrationStateFollowsTheMode) {
  TBodyState s;
  s.r = {0.5, -1, 2};
  s.R = Rot({2, -1, 1}, 0.7);
  for (int type = 0; type <= 6; type += 3) {
    TBodyRun run;
    TSimRigidBody sb;
    Place(sb, s);
    std::unique_ptr<TPBody> b = MakeBody(type, sb, run.Model);
    b->CoordStartIndex = 2;
    b->Init();
    b->SimulationStarts();
    b->X2PX();
    b->ComputeKinematics();
    const double vX[8] = {9, 9, 0, 0, 0, 0, 0, 0};
    const double vV[8] = {9, 9, 0.3, -0.2, 0.1, 0.05, 0.4, -0.3};
    const double vA[8] = {9, 9, 1, 2, 3, -0.5, 0.25, 1.5};
    b->ComputeForVibration(vX, vV, vA);
    const Vector3d r = E3(sb.Ri0), w = E3(sb.Omi0);
    EXPECT_LT((r - s.r).norm(), 1e-14) << type;
    EXPECT_LT((w - Vector3d(0.05, 0.4, -0.3)).norm(), 1e-13) << type;
    // The velocity of the body point at the global origin.
    EXPECT_LT((E3(sb.Vi0) - w.cross(r) - Vector3d(0.3, -0.2, 0.1)).norm(), 1e-13) << type;
    // The acceleration of the reference point from that of the origin point.
    EXPECT_LT((E3(b->PW.t) - Vector3d(1, 2, 3) - Vector3d(-0.5, 0.25, 1.5).cross(r)).norm(), 1e-13) << type;
    // With Euler parameters the angular acceleration is the mode's; angle
    // rates add their velocity products to it.
    if (type == 0) EXPECT_LT((E3(b->PW.r) - Vector3d(-0.5, 0.25, 1.5)).norm(), 1e-13);
  }
}

// The animated placement of a mode at a phase: translation and rotation
// scaled by the factor, the rotation about the global origin; every frame
// starts from the accepted state.
TEST(PBody, AnimatedModeStartsEveryFrameFromTheAcceptedState) {
  TBodyState s;
  s.r = {1, 2, -0.5};
  s.R = Rot({0, 1, 2}, -0.4);
  for (int type : {0, 2}) {
    TBodyRun run;
    TSimRigidBody sb;
    Place(sb, s);
    std::unique_ptr<TPBody> b = MakeBody(type, sb, run.Model);
    b->SimulationStarts();
    b->X2PX();
    b->ComputeKinematics();
    const double re[6] = {0.1, 0, -0.2, 0, 0, 1}, im[6] = {0, 0.3, 0, 0, 0, 0};
    const double factor = 1e-3;
    std::vector<Vector3d> places;
    for (int frame = 0; frame < 3; ++frame) {
      b->ComputePositionForAnimation(re, nullptr, M_PI / 2, factor);
      const Matrix3d turn = Elementary(3, factor);
      // Linear in the mode: right to the square of the rotation.
      EXPECT_LT((E3(sb.Ai0).transpose() - turn * s.R).norm(), 5 * factor * factor) << type;
      EXPECT_LT((E3(sb.Ri0) - turn * s.r - factor * Vector3d(0.1, 0, -0.2)).norm(), 5 * factor * factor) << type;
      places.push_back(E3(sb.Ri0));
    }
    EXPECT_EQ(places[0], places[2]);
    b->ComputePositionForAnimation(re, im, M_PI / 2, 2.0);
    EXPECT_LT((E3(sb.Ri0) - s.r - Vector3d(0, 0.6, 0)).norm(), 1e-14) << type;
    EXPECT_LT((E3(sb.Ai0).transpose() - s.R).norm(), 1e-14) << type;
  }
}

// ---------------------------------------------------------------- motion

// A body on a linear spring to the ground: the Park steps converge with
// order 2 on the closed-form orbit, for both orientation forms.
TEST(PBody, SpringToGroundShowsOrderTwo) {
  for (int type : {0, 3}) {
    const double k = 4 * M_PI * M_PI, m = 1, T = 1;
    const double w = std::sqrt(k / m);
    std::vector<double> errors;
    for (int n : {100, 200, 400}) {
      const double h = T / n;
      TBodyRun run;
      TSimRigidBody sb;
      TBodyState s;
      s.r = {1, 0, 0};
      s.v = {0, 0.5, 0};
      s.J = Vector3d(1, 2, 3).asDiagonal();
      Place(sb, s);
      std::unique_ptr<TPBody> b = MakeBody(type, sb, run.Model);
      TGroundSpring spring(&run.Model, *b, k);
      b->ForceList = {&spring};
      run.Bodies = {b.get()};
      run.Springs = {&spring};
      b->Init();
      b->SimulationStarts();
      run.Start(h, 2);
      for (int i = 2; i < n; ++i) run.Park(h);
      const Vector3d exact(std::cos(w * T), 0.5 / w * std::sin(w * T), 0);
      errors.push_back((Vector3d(b->X[0], b->X[1], b->X[2]) - exact).norm());
    }
    for (size_t i = 1; i < errors.size(); ++i)
      EXPECT_NEAR(std::log2(errors[i - 1] / errors[i]), 2.0, 0.1) << type << " " << errors[i - 1] << " " << errors[i];
  }
}

// A torque-free body with three different moments of inertia and its
// centre off the reference point keeps its energy, momentum and angular
// momentum over 10^4 steps to 1e-6, with Euler parameters and with every
// sequence of angles.
TEST(PBody, TorqueFreeBodyKeepsEnergyAndAngularMomentum) {
  for (int type = 0; type <= 6; ++type) {
    TBodyRun run;
    TSimRigidBody sb;
    TBodyState s;
    s.m = 2;
    s.c = {0.1, -0.2, 0.05};
    s.J = Vector3d(1, 2, 3).asDiagonal();
    s.v = {0.2, 0.1, -0.3};
    if (type == 0) {
      // A tumbling body.
      s.R = Rot({1, 1, 0}, 0.4);
      s.w = s.R * Vector3d(1.0, 0.3, 0.6);
    } else {
      // The angles stay clear of their singular configuration: the body
      // spins about its axis ka (the largest inertia) near the global ka.
      const int ka = Sequence[type][2];
      Vector3d Jd(1, 2, 3);
      std::swap(Jd(2), Jd(ka - 1));
      s.J = Jd.asDiagonal();
      s.R = Rot({1, 2, 3}, 0.1);
      Vector3d wb(0.15, 0.1, 0.05);
      wb(ka - 1) = 2.0;
      s.w = s.R * wb;
    }
    std::unique_ptr<TPBody> b = MakeBody(type, sb, run.Model);
    Place(sb, s);
    run.Bodies = {b.get()};
    b->Init();
    b->SimulationStarts();
    b->X2PX();
    b->ComputeKinematics();
    const TInvariants i0 = Invariants(sb);

    const double h = 4e-4;
    run.Start(h, 2);
    double dT = 0, dP = 0, dL = 0;
    for (int step = 2; step < 10000; ++step) {
      run.Park(h);
      const TInvariants i = Invariants(sb);
      dT = std::max(dT, std::fabs(i.T - i0.T) / i0.T);
      dP = std::max(dP, (i.P - i0.P).norm() / i0.P.norm());
      dL = std::max(dL, (i.L - i0.L).norm() / i0.L.norm());
    }
    EXPECT_LT(dT, 1e-6) << type;
    EXPECT_LT(dP, 1e-6) << type;
    EXPECT_LT(dL, 1e-6) << type;
    EXPECT_EQ(SimulationErrorCode, 0) << type;
    EXPECT_NEAR(run.t, 4.0, 1e-9);
  }
}

// A symmetric top (I1 = I2 = a) precesses its symmetry axis about the
// angular momentum at |L| / a.
TEST(PBody, SymmetricTopPrecessesAtItsClosedFormRate) {
  for (int type : {0, 1, 4}) {
    TBodyRun run;
    TSimRigidBody sb;
    TBodyState s;
    const double a = 1, c = 2;
    int axis = 3;
    if (type != 0) axis = Sequence[type][2];
    Vector3d Jd = Vector3d::Constant(a);
    Jd(axis - 1) = c;
    s.J = Jd.asDiagonal();
    Vector3d wb = Vector3d::Zero();
    wb(axis % 3) = 0.4;
    wb(axis - 1) = 3;
    s.w = wb;
    Place(sb, s);
    std::unique_ptr<TPBody> b = MakeBody(type, sb, run.Model);
    run.Bodies = {b.get()};
    b->Init();
    b->SimulationStarts();
    const Vector3d L = s.J * wb, Lh = L.normalized();
    auto across = [&] {
      const Vector3d k = E3(sb.Ai0).transpose().col(axis - 1);
      return Vector3d(k - k.dot(Lh) * Lh);
    };
    Vector3d last = across();
    double angle = 0;
    const double h = 5e-4;
    run.Start(h, 2);
    auto turn = [&] {
      const Vector3d now = across();
      angle += std::atan2(last.cross(now).dot(Lh), last.dot(now));
      last = now;
    };
    turn();
    for (int step = 2; step < 4000; ++step) {
      run.Park(h);
      turn();
    }
    const double expected = L.norm() / a * run.t;
    EXPECT_NEAR(angle / expected, 1, 1e-5) << type << " angle " << angle << " of " << expected;
  }
}

// A spin about a principal axis through half a turn: the dependent Euler
// parameter moves from q0 to q3, and q follows the closed form without a
// jump.
TEST(PBody, DependentParameterSwitchesThroughHalfATurn) {
  TBodyRun run;
  TSimRigidBody sb;
  TBodyState s;
  const double w = M_PI / 2;
  s.J = Vector3d(1, 2, 3).asDiagonal();
  s.w = {0, 0, w};
  Place(sb, s);
  TPBody b(&sb, &run.Model);
  run.Bodies = {&b};
  std::vector<int> dependents;
  b.DoStartPrediction = [&] {
    b.StartPrediction();
    if (dependents.empty() || dependents.back() != b.iqMax) dependents.push_back(b.iqMax);
  };
  b.Init();
  b.SimulationStarts();
  const double h = 1e-3;
  run.Start(h, 2);
  std::vector<double> last(b.X.begin() + 3, b.X.end());
  double jump = 0, err = 0;
  for (int step = 2; step < 2000; ++step) {
    run.Park(h);
    for (int i = 0; i < 4; ++i) jump = std::max(jump, std::fabs(b.X[size_t(3 + i)] - last[size_t(i)]));
    last.assign(b.X.begin() + 3, b.X.end());
    const double half = w * run.t / 2;
    err = std::max({err, std::fabs(b.X[3] - std::cos(half)), std::fabs(b.X[6] - std::sin(half)),
                    std::fabs(b.X[4]), std::fabs(b.X[5])});
  }
  EXPECT_EQ(dependents, (std::vector<int>{3, 6}));
  EXPECT_LT(jump, 1.01 * w * h / 2);
  EXPECT_LT(err, 1e-5);  // the method's phase error
  EXPECT_NEAR(run.t, 2.0, 1e-9);
}

}  // namespace
