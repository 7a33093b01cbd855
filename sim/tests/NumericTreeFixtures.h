#pragma once
// A subsystem with numeric equations built from a list of one-coordinate
// joints (revolute or prismatic) and rigid bodies, with the joints' relative
// kinematics given in closed form, and an independent reference for its mass
// matrix (finite-difference Jacobians) and its generalized forces
// (Newton-Euler at zero accelerations), both in Eigen.

#include <Eigen/Dense>
#include <cmath>
#include <memory>
#include <vector>

#include "model/joints/Joint.h"
#include "numerics/RowMatrices.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/subsystem/SimulationServices.h"
#include "sim/core/tree/TreeInfo.h"

namespace zq::sim::testing {

struct TreeJoint {
  int parent = 0;          // parent body (0 the base)
  bool prismatic = false;  // else revolute
  Eigen::Vector3d d{0, 0, 0};  // joint point in parent axes
  Eigen::Vector3d e{0, 0, 1};  // unit axis in parent axes
};
struct TreeBody {
  double m = 1;
  Eigen::Matrix3d J = Eigen::Matrix3d::Zero();  // about the centre, body axes
  Eigen::Vector3d rc{0, 0, 0};
};

inline numerics::TVector3 V3(const Eigen::Vector3d& v) { return numerics::TVector3(v(0), v(1), v(2)); }
inline Eigen::Matrix3d Rot(const Eigen::Vector3d& e, double q) { return Eigen::AngleAxisd(q, e).toRotationMatrix(); }

// The test's joint model: a revolute joint rotates body 2 about e through d
// (body 2's origin on the axis), a prismatic joint moves it along e from d.
class StandInSubsystem : public TSimSubsystem {
 public:
  std::vector<TreeJoint> Joints;
  void JointRelativeKinematics(TSimJoint& j, bool) override {
    const TreeJoint& s = Joints[size_t(j.JointIndex - 1)];
    model::TJoint& J = *j.jdata;
    const double q = xss[1][j.sCoorIndex + 1], qd = xss[2][j.sCoorIndex + 1];
    J.SLocalJointMatrix.assign(1, {});
    J.w12 = J.e12 = numerics::TVector3(0.0);
    if (s.prismatic) {
      J.r12 = V3(s.d + s.e * q);
      J.SetA12(numerics::TMatrix3(1.0));
      J.v12 = V3(s.e * qd);
      J.om12 = numerics::TVector3(0.0);
      J.SLocalJointMatrix[0].t = V3(s.e);
    } else {
      J.r12 = V3(s.d);
      const Eigen::Matrix3d R = Rot(s.e, q);
      numerics::TMatrix3 A;
      for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) A._[a + 1][b + 1] = R(a, b);
      J.SetA12(A);
      J.v12 = numerics::TVector3(0.0);
      J.om12 = V3(s.e * qd);
      J.SLocalJointMatrix[0].r = V3(s.e);
    }
  }
};

// One evaluation of a numeric subsystem at (q, qd) of its coordinates, as the
// tree runs the phases: kinematics, the joint matrices into global axes, the
// weights at the new state, then forces and mass matrix (M and B are the
// subsystem's own, n its coordinates). Mass gets the lower triangle mirrored,
// Bv the residual forces (inertia minus applied at zero accelerations).
inline void EvaluateNumericSubsystem(TSimSubsystem& ss, TTreeInfo& Tree, numerics::MatrRPtr M,
                                     numerics::Vec3RPtr& B, int n, const Eigen::VectorXd& q,
                                     const Eigen::VectorXd& qd, Eigen::MatrixXd& Mass, Eigen::VectorXd& Bv) {
  for (int i = 1; i <= n; ++i) {
    ss.xss[1][i] = q(i - 1);
    ss.xss[2][i] = qd(i - 1);
  }
  ClearBodyForceTables(1);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) M[i][j] = 0;
  int isubs = 1;
  CommonDataRec rec;
  Tree.DataSource = &rec;
  ss.ssTreeInfo = &Tree;
  rec.KinemCalculation = 1;
  ss.DoSimbNumeric(false, ss.xss[1], ss.xss[2], isubs, 0, 0);
  ss.CorrectSMatrix();
  ss.ComputeSJointMatrices(false);
  rec.KinemCalculation = 0;
  ss.ComputeGravity();
  rec.ForcesCalculation = rec.MassMatrixCalculation = 1;
  ss.DoSimbNumeric(false, ss.xss[1], ss.xss[2], isubs, 0, 0);
  ss.ssTreeInfo = nullptr;
  Tree.DataSource = nullptr;
  Mass = Eigen::MatrixXd(n, n);
  Bv = Eigen::VectorXd(n);
  for (int i = 1; i <= n; ++i) {
    Bv(i - 1) = B[2][i];
    for (int j = 1; j <= i; ++j) Mass(i - 1, j - 1) = Mass(j - 1, i - 1) = M[i][j];
  }
}

class NumericTree {
 public:
  NumericTree(std::vector<TreeJoint> joints, std::vector<TreeBody> bodies, Eigen::Vector3d gravity = {0, 0, 0})
      : Bodies(std::move(bodies)), Gravity(gravity) {
    n = int(joints.size());
    ss = std::make_unique<StandInSubsystem>();
    ss->Joints = std::move(joints);
    ss->SetTreeCounts(n, n, n, n);
    ss->ssIndex = 1;
    SimSubsystems = {nullptr, ss.get()};
    ss->InputModel();
    ss->SetNumericEquations(true);
    numerics::FreeIntVec(ss->Body_hinge);  // the one InputModel made
    numerics::AllocIntVec(ss->Body_hinge, n + 1);
    for (int i = 1; i <= n; ++i) {
      Inputs.push_back(std::make_unique<model::TJoint>(nullptr));
      TSimJoint* j = ss->SimJointList.Get(i - 1);
      j->jdata = Inputs.back().get();
      j->fsNDOF = 1;
      j->sCoorIndex = i - 1;
      j->jBody1 = ss->Joints[size_t(i - 1)].parent;
      j->jBody2 = i;
      j->sJointType = ss->Joints[size_t(i - 1)].prismatic ? model::jtTranslational : model::jtRotational;
      ss->Body_hinge[i] = i;
    }
    ss->CreateBodies(rbtRigidBody);
    ss->ArrayOfBody.Get(0)->subsIndex = 1;
    for (int i = 1; i <= n; ++i) {
      TSimCustomBody* b = ss->ArrayOfBody.Get(i);
      b->subsIndex = 1;
      const TreeBody& tb = Bodies[size_t(i - 1)];
      numerics::TMatrix3 J;
      for (int a = 0; a < 3; ++a)
        for (int c = 0; c < 3; ++c) J._[a + 1][c + 1] = tb.J(a, c);
      b->SetInertia(tb.m, J, V3(tb.rc), true);
    }
    ss->ComputeBodyCoordinates();
    ss->SubsInitialAllocMem();
    ss->ssMMCompute = true;
    ss->IGravitation = V3(Gravity / 9.81);
    M = numerics::NewRealMatrix(n, n);
    for (int m = 1; m <= 3; ++m) numerics::AllocVec(B[m], n);
    ss->ssMassMatrix = M;
    ss->ssBVect = &B;
    SizeBodyForceTables();
  }
  ~NumericTree() {
    ss->ssMassMatrix = numerics::MatrRPtr();
    ss->ssBVect = nullptr;
    numerics::DisposeRealMatrix(M, n);
    for (int m = 1; m <= 3; ++m) numerics::FreeVec(B[m]);
    SimSubsystems = {nullptr};
    bForce.clear();
    bMoment.clear();
    // The subsystem gives its input joints their coordinates back as it
    // goes: before the joints do.
    ss.reset();
  }

  // One evaluation at (q, qd): the mass matrix (lower triangle mirrored)
  // and the residual forces B (inertia minus applied at zero accelerations).
  void Evaluate(const Eigen::VectorXd& q, const Eigen::VectorXd& qd) {
    EvaluateNumericSubsystem(*ss, Tree, M, B, n, q, qd, Mass, Bv);
  }

  // ---- the reference
  struct Pose {
    std::vector<Eigen::Matrix3d> Q;  // body -> global
    std::vector<Eigen::Vector3d> R;  // origins
  };
  Pose Kinematics(const Eigen::VectorXd& q) const {
    Pose p;
    p.Q.assign(size_t(n + 1), Eigen::Matrix3d::Identity());
    p.R.assign(size_t(n + 1), Eigen::Vector3d::Zero());
    for (int i = 1; i <= n; ++i) {
      const TreeJoint& s = ss->Joints[size_t(i - 1)];
      const Eigen::Matrix3d& Qp = p.Q[size_t(s.parent)];
      if (s.prismatic) {
        p.Q[size_t(i)] = Qp;
        p.R[size_t(i)] = p.R[size_t(s.parent)] + Qp * (s.d + s.e * q(i - 1));
      } else {
        p.Q[size_t(i)] = Qp * Rot(s.e, q(i - 1));
        p.R[size_t(i)] = p.R[size_t(s.parent)] + Qp * s.d;
      }
    }
    return p;
  }
  // M = sum over the bodies of Jv^T m Jv + Jw^T I Jw with central-difference
  // Jacobians of the centre and of the orientation.
  Eigen::MatrixXd ReferenceMass(const Eigen::VectorXd& q) const {
    const double h = 1e-6;
    const Pose p0 = Kinematics(q);
    Eigen::MatrixXd Mr = Eigen::MatrixXd::Zero(n, n);
    std::vector<Eigen::MatrixXd> Jv(size_t(n + 1), Eigen::MatrixXd::Zero(3, n)), Jw = Jv;
    for (int k = 0; k < n; ++k) {
      Eigen::VectorXd qp = q, qm = q;
      qp(k) += h;
      qm(k) -= h;
      const Pose a = Kinematics(qp), b = Kinematics(qm);
      for (int i = 1; i <= n; ++i) {
        const Eigen::Vector3d rc = Bodies[size_t(i - 1)].rc;
        Jv[size_t(i)].col(k) = ((a.R[size_t(i)] + a.Q[size_t(i)] * rc) - (b.R[size_t(i)] + b.Q[size_t(i)] * rc)) / (2 * h);
        const Eigen::Matrix3d W = (a.Q[size_t(i)] - b.Q[size_t(i)]) / (2 * h) * p0.Q[size_t(i)].transpose();
        Jw[size_t(i)].col(k) = Eigen::Vector3d(W(2, 1) - W(1, 2), W(0, 2) - W(2, 0), W(1, 0) - W(0, 1)) / 2;
      }
    }
    for (int i = 1; i <= n; ++i) {
      const TreeBody& tb = Bodies[size_t(i - 1)];
      const Eigen::Matrix3d I = p0.Q[size_t(i)] * tb.J * p0.Q[size_t(i)].transpose();
      Mr += tb.m * Jv[size_t(i)].transpose() * Jv[size_t(i)] + Jw[size_t(i)].transpose() * I * Jw[size_t(i)];
    }
    return Mr;
  }
  // Newton-Euler with zero joint accelerations: the generalized residual
  // (inertia minus weights) of every joint.
  Eigen::VectorXd ReferenceForces(const Eigen::VectorXd& q, const Eigen::VectorXd& qd) const {
    const Pose p = Kinematics(q);
    const size_t N = size_t(n + 1);
    std::vector<Eigen::Vector3d> w(N, Eigen::Vector3d::Zero()), eps = w, a = w, F = w, Nm = w, axis = w;
    for (int i = 1; i <= n; ++i) {
      const TreeJoint& s = ss->Joints[size_t(i - 1)];
      const size_t pi = size_t(s.parent);
      const Eigen::Vector3d r = p.R[size_t(i)] - p.R[pi];
      const Eigen::Vector3d eg = p.Q[pi] * s.e;
      axis[size_t(i)] = eg;
      a[size_t(i)] = a[pi] + eps[pi].cross(r) + w[pi].cross(w[pi].cross(r));
      if (s.prismatic) {
        w[size_t(i)] = w[pi];
        eps[size_t(i)] = eps[pi];
        a[size_t(i)] += 2 * w[pi].cross(eg * qd(i - 1));
      } else {
        w[size_t(i)] = w[pi] + eg * qd(i - 1);
        eps[size_t(i)] = eps[pi] + w[pi].cross(eg * qd(i - 1));
      }
    }
    Eigen::VectorXd tau(n);
    for (int i = n; i >= 1; --i) {
      const TreeBody& tb = Bodies[size_t(i - 1)];
      const Eigen::Vector3d rho = p.Q[size_t(i)] * tb.rc;
      const Eigen::Vector3d ac = a[size_t(i)] + eps[size_t(i)].cross(rho) + w[size_t(i)].cross(w[size_t(i)].cross(rho));
      const Eigen::Matrix3d I = p.Q[size_t(i)] * tb.J * p.Q[size_t(i)].transpose();
      const Eigen::Vector3d f = tb.m * ac - tb.m * Gravity;
      F[size_t(i)] += f;
      Nm[size_t(i)] += I * eps[size_t(i)] + w[size_t(i)].cross(I * w[size_t(i)]) + rho.cross(f);
    }
    // Children were numbered after their parents: pass the subtrees upward.
    for (int i = n; i >= 1; --i) {
      const size_t pi = size_t(ss->Joints[size_t(i - 1)].parent);
      const TreeJoint& s = ss->Joints[size_t(i - 1)];
      tau(i - 1) = s.prismatic ? axis[size_t(i)].dot(F[size_t(i)]) : axis[size_t(i)].dot(Nm[size_t(i)]);
      if (pi > 0) {
        F[pi] += F[size_t(i)];
        Nm[pi] += Nm[size_t(i)] + (p.R[size_t(i)] - p.R[pi]).cross(F[size_t(i)]);
      }
    }
    return tau;
  }

  int n = 0;
  TTreeInfo Tree;
  std::vector<TreeBody> Bodies;
  Eigen::Vector3d Gravity;
  std::unique_ptr<StandInSubsystem> ss;
  std::vector<std::unique_ptr<model::TJoint>> Inputs;
  numerics::MatrRPtr M;
  numerics::Vec3RPtr B{};
  Eigen::MatrixXd Mass;
  Eigen::VectorXd Bv;
};

}  // namespace zq::sim::testing
