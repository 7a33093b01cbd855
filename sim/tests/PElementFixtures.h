#pragma once
// Helpers of the element-wise solver's tests: conversions between the
// vector records and Eigen, rotations, a simulation body placed from a
// plain state, the rigid P-body of a rotation form, and a guard of the
// solution method.

#include <Eigen/Dense>
#include <Eigen/Geometry>
#include <memory>

#include "sim/core/tree/SimBody.h"
#include "sim/parallel/PBody.h"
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

struct TMethodGuard {
  TPSolutionMethod saved = PSolutionMethod;
  explicit TMethodGuard(TPSolutionMethod m) { PSolutionMethod = m; }
  ~TMethodGuard() { PSolutionMethod = saved; }
};

}  // namespace zq::sim::ptest
