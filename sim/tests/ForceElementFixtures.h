#pragma once
// Two rigid bodies (and the base) of subsystem 1 for the force elements of
// sim/core/forces: their loads are collected per body, their Jacobian
// blocks per call, and small helpers move body 2 rigidly about the global
// origin and sum the loads about it. Eigen is the independent reference.

#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "expr/Parser.h"
#include "model/bodies/Body.h"
#include "model/elements/DyxInp.h"
#include "model/object/ZQMBSObject.h"
#include "sim/core/MainObject.h"
#include "sim/core/model/SimElements.h"
#include "sim/core/model/XvaFile.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/SimBody.h"
#include "sim/core/tree/TreeInfo.h"

namespace zq::sim::testing {

using numerics::TMatrix3;
using numerics::TVector3;
using Vec3 = Eigen::Vector3d;
using Mat3 = Eigen::Matrix3d;
using Vec6 = Eigen::Matrix<double, 6, 1>;
using Mat6 = Eigen::Matrix<double, 6, 6>;

inline Vec3 E(const TVector3& v) { return {v._[1], v._[2], v._[3]}; }
inline TVector3 V(const Vec3& v) { return TVector3(v.x(), v.y(), v.z()); }
inline Mat3 E(const TMatrix3& m) {
  Mat3 r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r(i, j) = m._[i + 1][j + 1];
  return r;
}
inline TMatrix3 M(const Mat3& m) {
  TMatrix3 r(0.0);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) r._[i][j] = m(i - 1, j - 1);
  return r;
}
inline Mat3 Rot(double angle, const Vec3& axis) { return Eigen::AngleAxisd(angle, axis.normalized()).toRotationMatrix(); }
inline Mat3 Tilde(const Vec3& v) {
  Mat3 S;
  S << 0, -v.z(), v.y(), v.z(), 0, -v.x(), -v.y(), v.x(), 0;
  return S;
}
inline Mat3 ExpRot(const Vec3& phi) {
  const double a = phi.norm();
  return a == 0 ? Mat3::Identity() : Rot(a, phi / a);
}
inline Mat6 Blocks(const TJacobiBlock& J) {
  Mat6 K;
  for (int i = 1; i <= 2; ++i)
    for (int j = 1; j <= 2; ++j) K.block<3, 3>(3 * (i - 1), 3 * (j - 1)) = E(J[i][j]);
  return K;
}

struct TForceBodiesFixture : ::testing::Test {
  model::TBody base0, external;
  model::TZQMBSObject input;
  model::TBody* b1 = nullptr;
  model::TBody* b2 = nullptr;
  std::unique_ptr<TSimSubsystem> ss;
  TTreeInfo tree;
  TSimRigidBody* sb[3] = {};
  std::vector<TSimSubsystem*> savedSubs;
  TSimBodyLoads savedLoads;
  model::TBody* savedBase0 = nullptr;
  model::TBody* savedExternal = nullptr;
  bool savedUseJacobians = false;
  bool savedReplay = false;
  struct TLoad {
    Vec3 F = Vec3::Zero(), M = Vec3::Zero();
  };
  std::map<const TSimCustomBody*, TLoad> loads;
  std::vector<std::pair<const TSimCustomBody*, TJacobiBlock>> blocks;

  void SetUp() override {
    if (!expr::GlobalParser) expr::CreateGlobalParser();
    savedSubs = SimSubsystems;
    savedLoads = SimBodyLoads;
    savedBase0 = model::Base0Body;
    savedExternal = model::ExternalBody;
    savedUseJacobians = UseJacobians;
    // Element Jacobians are formed only while no stored result is replayed.
    savedReplay = ResultReplay;
    ResultReplay = false;
    model::Base0Body = &base0;
    model::ExternalBody = &external;
    input.SetSimGlobalIndex(1);
    b1 = input.AddBody("b1");
    b2 = input.AddBody("b2");
    ss = std::make_unique<TSimSubsystem>(&input);
    ss->ssIndex = 1;
    ss->ssTreeInfo = &tree;
    for (int i = 0; i < 3; ++i) {
      sb[i] = new TSimRigidBody();
      sb[i]->bodyIndex = i;
      ss->ArrayOfBody.Add(sb[i]);
    }
    SimSubsystems = {nullptr, ss.get()};
    SimBodyLoads = TSimBodyLoads{};
    SimBodyLoads.AddLoad = [this](TSimCustomBody& b, const TVector3& F, const TVector3& Mo, bool, bool) {
      loads[&b].F += E(F);
      loads[&b].M += E(Mo);
    };
    SimBodyLoads.SetBodyJacobianBlock = [this](TSimCustomBody& b, int, int, const TJacobiBlock& block) {
      blocks.push_back({&b, block});
    };
  }
  void TearDown() override {
    SimSubsystems = savedSubs;
    SimBodyLoads = savedLoads;
    model::Base0Body = savedBase0;
    model::ExternalBody = savedExternal;
    UseJacobians = savedUseJacobians;
    ResultReplay = savedReplay;
  }
  void Place(int i, const Vec3& r, const Mat3& R) {
    sb[i]->Ri0 = V(r);
    sb[i]->Ai0 = M(R.transpose());
  }
  // Moves body i rigidly by d and the rotation phi about the global origin.
  void MoveRigidly(int i, const Vec3& d, const Vec3& phi) {
    const Mat3 X = ExpRot(phi);
    const Mat3 R = X * E(sb[i]->Ai0).transpose();
    sb[i]->Ri0 = V(X * E(sb[i]->Ri0) + d);
    sb[i]->Ai0 = M(R.transpose());
  }
  // The body's velocity from the velocity V0 of the point at the global
  // origin and its angular velocity w.
  void SetTwist(int i, const Vec3& V0, const Vec3& w) {
    sb[i]->Vi0 = V(V0 + w.cross(E(sb[i]->Ri0)));
    sb[i]->Omi0 = V(w);
  }
  // Force and moment about the global origin on body i (global axes).
  Vec6 LoadAboutOrigin(int i) {
    const TLoad& l = loads[sb[i]];
    Vec6 r;
    r << l.F, E(sb[i]->Ri0).cross(l.F) + E(sb[i]->Ai0).transpose() * l.M;
    return r;
  }
  // Minus the central differences (step h) of body i's load about the
  // origin over rigid moves and rotations of body i about the origin: what
  // the element's position Jacobian block of body i should be.
  Mat6 LoadDerivative(TSimAppliedForce& El, int i, double h) {
    const TVector3 r0 = sb[i]->Ri0;
    const TMatrix3 a0 = sb[i]->Ai0;
    Mat6 D;
    for (int c = 0; c < 6; ++c) {
      Vec6 w[2];
      for (int side = 0; side < 2; ++side) {
        Vec3 d = Vec3::Zero(), phi = Vec3::Zero();
        (c < 3 ? d : phi)(c % 3) = side ? -h : h;
        MoveRigidly(i, d, phi);
        loads.clear();
        El.Compute();
        w[side] = LoadAboutOrigin(i);
        sb[i]->Ri0 = r0, sb[i]->Ai0 = a0;
      }
      D.col(c) = -(w[0] - w[1]) / (2 * h);
    }
    return D;
  }
};

// Body 2 hangs on the base by the element; a test-only RK4 integrates the
// rigid-body equations with the element's loads (no gravity).
struct TRigidRK4 {
  TForceBodiesFixture& F;
  TSimAppliedForce& El;
  double m;
  Mat3 Jb;  // about the centre (the body origin), body axes
  // State: position, quaternion of R (body to global), velocity, angular
  // velocity (global).
  struct S {
    Vec3 r, v, w;
    Eigen::Quaterniond q;
  };
  void Load(const S& s) {
    F.sb[2]->Ri0 = V(s.r);
    const Mat3 R = s.q.normalized().toRotationMatrix();
    F.sb[2]->Ai0 = M(R.transpose());
    F.sb[2]->Vi0 = V(s.v);
    F.sb[2]->Omi0 = V(s.w);
  }
  S Rate(const S& s) {
    Load(s);
    F.loads.clear();
    El.Compute();
    const auto& l = F.loads[F.sb[2]];
    const Mat3 R = s.q.normalized().toRotationMatrix();
    const Mat3 Jg = R * Jb * R.transpose();
    S d;
    d.r = s.v;
    d.v = l.F / m;
    d.w = Jg.inverse() * (R * l.M - s.w.cross(Jg * s.w));
    const Eigen::Quaterniond wq(0, s.w.x(), s.w.y(), s.w.z());
    d.q.coeffs() = 0.5 * (wq * s.q).coeffs();
    return d;
  }
  static S Add(const S& a, const S& d, double h) {
    S r;
    r.r = a.r + h * d.r, r.v = a.v + h * d.v, r.w = a.w + h * d.w;
    r.q.coeffs() = a.q.coeffs() + h * d.q.coeffs();
    return r;
  }
  S Step(const S& s, double h) {
    const S k1 = Rate(s), k2 = Rate(Add(s, k1, h / 2)), k3 = Rate(Add(s, k2, h / 2)), k4 = Rate(Add(s, k3, h));
    S r;
    r.r = s.r + h / 6 * (k1.r + 2 * k2.r + 2 * k3.r + k4.r);
    r.v = s.v + h / 6 * (k1.v + 2 * k2.v + 2 * k3.v + k4.v);
    r.w = s.w + h / 6 * (k1.w + 2 * k2.w + 2 * k3.w + k4.w);
    r.q.coeffs() = s.q.coeffs() + h / 6 * (k1.q.coeffs() + 2 * k2.q.coeffs() + 2 * k3.q.coeffs() + k4.q.coeffs());
    r.q.normalize();
    return r;
  }
};

// The mean spacing of the sign changes of y over the samples, by linear
// interpolation between them.
inline double MeanHalfPeriod(const std::vector<double>& t, const std::vector<double>& y) {
  std::vector<double> zeros;
  for (size_t i = 1; i < y.size(); ++i)
    if ((y[i - 1] < 0) != (y[i] < 0)) zeros.push_back(t[i - 1] + (t[i] - t[i - 1]) * y[i - 1] / (y[i - 1] - y[i]));
  if (zeros.size() < 3) return 0;
  return (zeros.back() - zeros.front()) / double(zeros.size() - 1);
}

}  // namespace zq::sim::testing
