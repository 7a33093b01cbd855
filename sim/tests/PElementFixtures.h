#pragma once
// Helpers of the element-wise solver's tests: conversions between the
// vector records and Eigen, rotations, a simulation body placed from a
// plain state, the rigid P-body of a rotation form, and a guard of the
// solution method.

#include <Eigen/Dense>
#include <Eigen/Geometry>
#include <memory>

#include "sim/core/MainObject.h"
#include "sim/core/RunSettings.h"
#include "sim/core/tree/SimBody.h"
#include "sim/parallel/PBody.h"
#include "sim/parallel/PForce.h"
#include "sim/parallel/PInertElement.h"
#include "sim/parallel/ParallelSettings.h"

namespace zq::sim::ptest {

inline Eigen::Matrix3d E3(const numerics::TMatrix3& m) {
  Eigen::Matrix3d r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r(i, j) = m._[i + 1][j + 1];
  return r;
}
inline numerics::TMatrix3 T3(const Eigen::Matrix3d& m) {
  numerics::TMatrix3 r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r._[i + 1][j + 1] = m(i, j);
  return r;
}
inline Eigen::Vector3d E3(const numerics::TVector3& v) { return {v[1], v[2], v[3]}; }
inline numerics::TVector3 T3(const Eigen::Vector3d& v) { return numerics::TVector3(v.x(), v.y(), v.z()); }

inline Eigen::Matrix3d Rot(const Eigen::Vector3d& axis, double angle) {
  return Eigen::AngleAxisd(angle, axis.normalized()).toRotationMatrix();
}
inline Eigen::Matrix3d Elementary(int axis, double angle) { return Rot(Eigen::Vector3d::Unit(axis - 1), angle); }

// The simulation body of a test: position r, rotation matrix R (A = R^T),
// velocity v, angular velocity w (global), mass m, centre c and tensor J.
struct TBodyState {
  Eigen::Vector3d r = Eigen::Vector3d::Zero(), v = Eigen::Vector3d::Zero(), w = Eigen::Vector3d::Zero();
  Eigen::Matrix3d R = Eigen::Matrix3d::Identity();
  double m = 1;
  Eigen::Vector3d c = Eigen::Vector3d::Zero();
  Eigen::Matrix3d J = Eigen::Matrix3d::Identity();
};
inline void Place(TSimRigidBody& b, const TBodyState& s) {
  b.Ri0 = T3(s.r);
  b.Vi0 = T3(s.v);
  b.Omi0 = T3(s.w);
  b.Ai0 = T3(Eigen::Matrix3d(s.R.transpose()));
  b.SetInertia(s.m, T3(s.J), T3(s.c), false);
}

// A rigid P-body with Euler parameters (type 0) or with the angles of
// sequence type (1..6).
inline std::unique_ptr<TPBody> MakeBody(int type, TSimRigidBody& sb, TPZQObject& owner) {
  if (type == 0) return std::make_unique<TPBody>(&sb, &owner);
  auto p = std::make_unique<TP6CoordBody>(&sb, &owner);
  p->SetAngleOrientationType(type);
  return p;
}

// The step settings, tolerances and step counters of a scripted run,
// restored when it ends; the run's error code is cleared at both ends.
struct TStepSettingsGuard {
  TSolverSettings SavedSettings = SolverSettings;
  double SavedTolerance = ErrorTolerance, SavedOutput = OutputStep;
  long long SavedAccepted = AcceptedStepCount, SavedRejected = RejectedStepCount;
  TStepSettingsGuard() {
    SimulationErrorCode = 0;
    AcceptedStepCount = RejectedStepCount = 0;
  }
  ~TStepSettingsGuard() {
    SolverSettings = SavedSettings;
    ErrorTolerance = SavedTolerance;
    OutputStep = SavedOutput;
    AcceptedStepCount = SavedAccepted;
    RejectedStepCount = SavedRejected;
    SimulationErrorCode = 0;
  }
};

struct TMethodGuard {
  TPSolutionMethod saved = PSolutionMethod;
  explicit TMethodGuard(TPSolutionMethod m) { PSolutionMethod = m; }
  ~TMethodGuard() { PSolutionMethod = saved; }
};

// An inertial element whose block and right-hand side the test gives.
class TBlockElement : public TPCustomInertElement {
 public:
  TBlockElement(TPZQObject* o, int n) : TPCustomInertElement(o, n, n) {}
  void StepEnd() override {}
  void ComputeKinematics() override {}
  void AddForces() override {
    MAdded = true;
    for (int i = 0; i < KinemSize; ++i) {
      BVect[size_t(i)] = b(i);
      for (int j = 0; j < KinemSize; ++j) AMatrAt(i, j) = D(i, j);
    }
    DoDecomposition();
  }
  Eigen::MatrixXd D;
  Eigen::VectorXd b;
};

// A coupling between two elements: row block C of (D + J) for element 1's
// equations and element 2's unknowns, C^T the other way.
class TCoupling : public TPForce {
 public:
  TCoupling(TPZQObject* o, TPCustomInertElement& a, TPCustomInertElement& b, Eigen::MatrixXd c)
      : TPForce(nullptr, o), E1(a), E2(b), C(std::move(c)) {
    Stiff = true;
  }
  bool MultByJacobian(TPCustomInertElement& Body, double* Direction, bool) override {
    const bool first = &Body == &E1;
    const TPCustomInertElement& other = first ? E2 : E1;
    const Eigen::VectorXd d = Eigen::Map<const Eigen::VectorXd>(other.LTD.data(), other.KinemSize);
    const Eigen::VectorXd p = first ? Eigen::VectorXd(C * d) : Eigen::VectorXd(C.transpose() * d);
    for (int i = 0; i < Body.KinemSize; ++i) Direction[i] += p(i);
    return true;
  }
  TPCustomInertElement &E1, &E2;
  Eigen::MatrixXd C;
};

inline Eigen::MatrixXd Spd(int n, int seed) {
  Eigen::MatrixXd a = Eigen::MatrixXd::Zero(n, n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) a(i, j) = std::sin(1.3 * (i + 1) * (j + 2) + seed);
  return a * a.transpose() + n * Eigen::MatrixXd::Identity(n, n);
}

inline Eigen::VectorXd Solution(const TPCustomInertElement& e) { return Eigen::Map<const Eigen::VectorXd>(e.XVect.data(), e.KinemSize); }

}  // namespace zq::sim::ptest
