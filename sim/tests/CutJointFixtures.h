#pragma once
// Worlds for the cut-joint tests: subsystems with a tree, free rigid bodies
// whose six coordinates move them along global axes and turn them about
// global axes through their origins, the joint matrices these coordinates
// give, and smooth closed-form motions. Expected values come from Eigen and
// central differences of the residuals, never from the joints themselves.

#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <Eigen/Geometry>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "numerics/VecMat3D.h"
#include "numerics/VecMat6.h"
#include "sim/core/MainObject.h"
#include "sim/core/joints/SimConstraint.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/TreeInfo.h"

namespace zq::sim::testing {

using Eigen::Matrix3d;
using Eigen::Vector3d;

inline Vector3d E3(const numerics::TVector3& v) { return Vector3d(v[1], v[2], v[3]); }
inline numerics::TVector3 Z3(const Vector3d& v) { return numerics::TVector3(v[0], v[1], v[2]); }
// The orientation matrix A (global to body components) of a body whose axes
// have the global directions of the columns of Rg.
inline numerics::TMatrix3 OrientationOf(const Matrix3d& Rg) {
  numerics::TMatrix3 A;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) A[i][j] = Rg(j - 1, i - 1);
  return A;
}
inline Matrix3d RotationOf(const numerics::TMatrix3& A) {
  Matrix3d Rg;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) Rg(j - 1, i - 1) = A[i][j];
  return Rg;
}
inline Matrix3d Rot(const Vector3d& axis, double angle) {
  return Eigen::AngleAxisd(angle, axis.normalized()).toRotationMatrix();
}

// The state of a rigid body in Eigen terms: origin, axes, and their first
// and second rates.
struct TBodyState {
  Vector3d R = Vector3d::Zero(), V = Vector3d::Zero(), Acc = Vector3d::Zero();
  Matrix3d Rg = Matrix3d::Identity();
  Vector3d Om = Vector3d::Zero(), Eps = Vector3d::Zero();
};

// A smooth motion: the origin R0 + V0 t + A0 t^2/2 + B sin(w t), the axes
// turned about the fixed global axis Axis by phi0 + phi1 t + phi2 t^2/2 +
// phis sin(w t) from Rg0.
struct TMotion {
  Vector3d R0 = Vector3d::Zero(), V0 = Vector3d::Zero(), A0 = Vector3d::Zero(), B = Vector3d::Zero();
  Matrix3d Rg0 = Matrix3d::Identity();
  Vector3d Axis = Vector3d::UnitZ();
  double phi0 = 0, phi1 = 0, phi2 = 0, phis = 0, w = 1;

  TBodyState At(double t) const {
    TBodyState s;
    s.R = R0 + V0 * t + A0 * t * t / 2 + B * std::sin(w * t);
    s.V = V0 + A0 * t + B * w * std::cos(w * t);
    s.Acc = A0 - B * w * w * std::sin(w * t);
    const double phi = phi0 + phi1 * t + phi2 * t * t / 2 + phis * std::sin(w * t);
    const double dphi = phi1 + phi2 * t + phis * w * std::cos(w * t);
    const double ddphi = phi2 - phis * w * w * std::sin(w * t);
    const Vector3d a = Axis.normalized();
    s.Rg = Rot(a, phi) * Rg0;
    s.Om = a * dphi;
    s.Eps = a * ddphi;
    return s;
  }
};

// Subsystems 1..n (each with the given number of coordinates) in one tree,
// the joint matrices of the free bodies, and the services the cut joints
// call. Everything is undone at the end.
class TCutWorld {
 public:
  explicit TCutWorld(const std::vector<int>& Sizes) {
    InitMainObjectUnit();
    SimulationErrorCode = 0;
    UseJacobians = true;
    SimSubsystems.assign(1, nullptr);
    std::vector<int> numbers;
    for (size_t k = 0; k < Sizes.size(); ++k) {
      auto ss = std::make_unique<TSimSubsystem>();
      ss->ssIndex = int(k) + 1;
      ss->SetTreeCounts(0, 0, Sizes[k], Sizes[k]);
      ss->SubsInitialAllocMem();
      SimSubsystems.push_back(ss.get());
      numbers.push_back(int(k) + 1);
      Matrices.emplace_back(size_t(Sizes[k]), numerics::TVector6(0.0));
      fSubs.push_back(std::move(ss));
    }
    Tree = new TTreeInfo;
    TreeList->Add(Tree);
    Tree->SetSubsystems(numbers);
    for (auto& s : fSubs) s->ssTreeInfo = Tree;
    Tree->SetNRightEquations(3);
    Tree->Set_GAlpha(1);
    Tree->Set_GAlpha2(1);
    CutJointServices.JointMatrix = [this](int s) -> const numerics::TVector6* {
      return s >= 1 && s <= int(Matrices.size()) ? Matrices[size_t(s - 1)].data() : nullptr;
    };
  }
  ~TCutWorld() {
    CutJointServices = TCutJointServices{};
    ParallelForces = false;
    FreeMainObjectUnit();
    SimSubsystems.clear();
  }
  TCutWorld(const TCutWorld&) = delete;
  TCutWorld& operator=(const TCutWorld&) = delete;

  TSimSubsystem& Sub(int s) { return *fSubs[size_t(s - 1)]; }

  // A free body of subsystem s whose coordinates First .. First + 5 move
  // its origin along x, y, z and turn it about x, y, z through its origin.
  TSimRigidBody* FreeBody(int s, int First) {
    Bodies.push_back(std::make_unique<TSimRigidBody>());
    TSimRigidBody* b = Bodies.back().get();
    b->subsIndex = s;
    for (int k = 0; k < 6; ++k) b->CoordArray.push_back(First + k);
    fFree[b] = {s, First};
    return b;
  }
  // A body without coordinates (fixed unless a test moves it).
  TSimRigidBody* FixedBody(int s) {
    Bodies.push_back(std::make_unique<TSimRigidBody>());
    Bodies.back()->subsIndex = s;
    return Bodies.back().get();
  }

  // Sets a body's state and, for a free body, its joint-matrix columns.
  void Set(TSimRigidBody* b, const TBodyState& st) {
    b->Ri0 = Z3(st.R);
    b->Vi0 = Z3(st.V);
    b->Acc0 = Z3(st.Acc);
    b->Ai0 = OrientationOf(st.Rg);
    b->Omi0 = Z3(st.Om);
    b->Eps0 = Z3(st.Eps);
    auto it = fFree.find(b);
    if (it == fFree.end()) return;
    auto& m = Matrices[size_t(it->second.first - 1)];
    for (int k = 0; k < 3; ++k) {
      const Vector3d e = Vector3d::Unit(k);
      m[size_t(it->second.second - 1 + k)] = numerics::TVector6(Z3(e), numerics::TVector3(0.0));
      m[size_t(it->second.second + 2 + k)] = numerics::TVector6(Z3(st.R.cross(e)), Z3(e));
    }
  }
  TBodyState Get(const TSimRigidBody* b) const {
    TBodyState s;
    s.R = E3(b->Ri0);
    s.V = E3(b->Vi0);
    s.Acc = E3(b->Acc0);
    s.Rg = RotationOf(b->Ai0);
    s.Om = E3(b->Omi0);
    s.Eps = E3(b->Eps0);
    return s;
  }
  // The state moved by h along coordinate k (0..5) of a free body.
  static TBodyState Moved(TBodyState s, int k, double h) {
    if (k < 3)
      s.R += Vector3d::Unit(k) * h;
    else
      s.Rg = Rot(Vector3d::Unit(k - 3), h) * s.Rg;
    return s;
  }

  std::vector<std::vector<numerics::TVector6>> Matrices;
  std::vector<std::unique_ptr<TSimRigidBody>> Bodies;
  TTreeInfo* Tree = nullptr;

 private:
  std::vector<std::unique_ptr<TSimSubsystem>> fSubs;
  std::map<const TSimRigidBody*, std::pair<int, int>> fFree;
};

// The level-1 residuals of rows 1..n of a joint.
inline Eigen::VectorXd Residuals(TSimConstraint& j, int Level, int n) {
  Eigen::VectorXd r(n);
  for (int i = 1; i <= n; ++i) r[i - 1] = j.LocalConstraints[Level][i];
  return r;
}

// Compares the Jacobian rows 1..n of a joint (after CalcConstraints at the
// bodies' current states) with central differences of its level-1
// residuals along every coordinate of the free bodies given.
inline void ExpectRowsAreDerivatives(TCutWorld& W, TSimConstraint& j, int n,
                                     const std::vector<std::pair<TSimRigidBody*, bool>>& Bodies, double tol,
                                     const char* what) {
  j.CalcConstraints(false);
  Eigen::MatrixXd rows(n, 0);
  struct TCol {
    TSimRigidBody* b;
    int k;
    bool second;
  };
  std::vector<TCol> cols;
  std::vector<Eigen::VectorXd> analytic;
  for (auto [b, second] : Bodies)
    for (int k = 0; k < 6; ++k) {
      Eigen::VectorXd c(n);
      const int col = b->CoordArray[size_t(k)];
      for (int i = 1; i <= n; ++i) {
        auto* cut = dynamic_cast<TSimCutJoint*>(&j);
        c[i - 1] = second ? cut->LocalDeriv2[i][col] : j.LocalDeriv1[i][col];
      }
      analytic.push_back(c);
      cols.push_back({b, k, second});
    }
  const double h = 1e-6;
  for (size_t c = 0; c < cols.size(); ++c) {
    const TBodyState s0 = W.Get(cols[c].b);
    W.Set(cols[c].b, TCutWorld::Moved(s0, cols[c].k, h));
    j.CalcConstraints(false);
    const Eigen::VectorXd plus = Residuals(j, 1, n);
    W.Set(cols[c].b, TCutWorld::Moved(s0, cols[c].k, -h));
    j.CalcConstraints(false);
    const Eigen::VectorXd minus = Residuals(j, 1, n);
    W.Set(cols[c].b, s0);
    const Eigen::VectorXd fd = (plus - minus) / (2 * h);
    EXPECT_LT((fd - analytic[c]).norm(), tol) << what << ": coordinate " << cols[c].k << " of a body\n"
                                              << fd.transpose() << "\n"
                                              << analytic[c].transpose();
  }
  j.CalcConstraints(false);
}

// Along motions of the bodies, level 2 equals the time rate of level 1 and
// level 3 that of level 2 (central differences) at the instants given.
inline void ExpectLevelsAreRates(TCutWorld& W, TSimConstraint& j, int n,
                                 const std::vector<std::pair<TSimRigidBody*, TMotion>>& Motions,
                                 const std::vector<double>& Times, double tol, const char* what,
                                 const std::function<void(double)>& AtTime = {}) {
  auto at = [&](double t) {
    for (auto& [b, m] : Motions) W.Set(b, m.At(t));
    if (AtTime) AtTime(t);
    j.CalcConstraints(false);
  };
  const double h = 1e-5;
  for (double t : Times) {
    at(t + h);
    const Eigen::VectorXd p1 = Residuals(j, 1, n), p2 = Residuals(j, 2, n);
    at(t - h);
    const Eigen::VectorXd m1 = Residuals(j, 1, n), m2 = Residuals(j, 2, n);
    at(t);
    const Eigen::VectorXd l2 = Residuals(j, 2, n), l3 = Residuals(j, 3, n);
    EXPECT_LT(((p1 - m1) / (2 * h) - l2).norm(), tol) << what << ": level 2 at t = " << t << "\n"
                                                      << ((p1 - m1) / (2 * h)).transpose() << "\n"
                                                      << l2.transpose();
    EXPECT_LT(((p2 - m2) / (2 * h) - l3).norm(), tol) << what << ": level 3 at t = " << t << "\n"
                                                      << ((p2 - m2) / (2 * h)).transpose() << "\n"
                                                      << l3.transpose();
  }
}

}  // namespace zq::sim::testing
