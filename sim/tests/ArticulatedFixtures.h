#pragma once
// Trees of rigid bodies on revolute, universal, spherical and free joints
// for the articulated-body solve: per-body data as an equations library
// would hand it over (joint columns, joint vectors, bias accelerations,
// inertia tensors, forces), and an independent dense reference built from
// the body Jacobians: M = sum J^T M_O J, solved with Eigen.

#include <Eigen/Dense>
#include <array>
#include <random>
#include <vector>

#include "numerics/VecMat3D.h"
#include "numerics/VecMat6.h"
#include "sim/integration/integrators/ArticulatedBodies.h"

namespace zq::sim::testing {

struct TArtBody {
  int Parent = 0;  // 0 the base
  int NDOF = 1;
  int Offset = 0;
  std::vector<Eigen::Matrix<double, 6, 1>> S;  // columns (t, r)
  Eigen::Vector3d ro = Eigen::Vector3d::Zero();
  Eigen::Matrix<double, 6, 1> W = Eigen::Matrix<double, 6, 1>::Zero();
  double m = 1;
  Eigen::Vector3d c = Eigen::Vector3d::Zero();      // centre of mass from the reference point
  Eigen::Matrix3d Jc = Eigen::Matrix3d::Identity();  // inertia about the centre of mass
  Eigen::Vector3d omega = Eigen::Vector3d::Zero();
  Eigen::Matrix3d A = Eigen::Matrix3d::Identity();   // orientation: global = A^T body
  Eigen::Vector3d F = Eigen::Vector3d::Zero();       // applied force, global
  Eigen::Vector3d T = Eigen::Vector3d::Zero();       // moment about the reference point, global
};

inline Eigen::Matrix3d Skew(const Eigen::Vector3d& v) {
  Eigen::Matrix3d S;
  S << 0, -v.z(), v.y(), v.z(), 0, -v.x(), -v.y(), v.x(), 0;
  return S;
}

struct TArtTree {
  std::vector<TArtBody> B;  // body n at B[n - 1]
  int NCoord = 0;

  // Joint kinds by freedoms: 1 revolute, 2 universal, 3 spherical, 6 free.
  // Parent(i) gives the parent of body i (0 the base).
  template <class ParentFn>
  static TArtTree Make(int N, const std::vector<int>& Kinds, ParentFn Parent, std::mt19937& rng, bool Offsets = true,
                       bool Spin = true) {
    std::uniform_real_distribution<double> u(-1, 1);
    auto vec = [&] { return Eigen::Vector3d(u(rng), u(rng), u(rng)); };
    TArtTree t;
    const Eigen::Vector3d g(0, 0, -9.81);
    for (int i = 1; i <= N; ++i) {
      TArtBody b;
      b.Parent = Parent(i);
      b.NDOF = Kinds[(i - 1) % Kinds.size()];
      b.Offset = t.NCoord;
      t.NCoord += b.NDOF;
      const Eigen::Vector3d d = 0.3 * vec();  // joint point to reference point
      if (b.NDOF == 6) {
        for (int k = 0; k < 3; ++k) {
          Eigen::Matrix<double, 6, 1> s = Eigen::Matrix<double, 6, 1>::Zero();
          s(k) = 1;
          b.S.push_back(s);
        }
        for (int k = 0; k < 3; ++k) {
          Eigen::Matrix<double, 6, 1> s = Eigen::Matrix<double, 6, 1>::Zero();
          s(3 + k) = 1;
          b.S.push_back(s);
        }
      } else {
        const Eigen::Matrix3d axes =
            Eigen::Quaterniond(u(rng), u(rng), u(rng), u(rng)).normalized().toRotationMatrix();
        for (int k = 0; k < b.NDOF; ++k) {
          Eigen::Matrix<double, 6, 1> s;
          const Eigen::Vector3d e = axes.col(k);
          s << e.cross(d), e;
          b.S.push_back(s);
        }
      }
      b.ro = 0.8 * vec() + Eigen::Vector3d(0.5, 0, 0);
      b.W << vec(), vec();
      b.m = 0.5 + 0.5 * (u(rng) + 1);
      if (Offsets) b.c = 0.2 * vec();
      const Eigen::Matrix3d R = Eigen::Quaterniond(u(rng), u(rng), u(rng), u(rng)).normalized().toRotationMatrix();
      const Eigen::Vector3d p(0.05 + 0.1 * (u(rng) + 1), 0.05 + 0.1 * (u(rng) + 1), 0.05 + 0.1 * (u(rng) + 1));
      b.Jc = R * p.asDiagonal() * R.transpose();
      if (Spin) b.omega = 2 * vec();
      b.A = Eigen::Quaterniond(u(rng), u(rng), u(rng), u(rng)).normalized().toRotationMatrix();
      b.F = b.m * g + 0.5 * vec();
      b.T = b.c.cross(b.m * g) + 0.3 * vec();
      t.B.push_back(b);
    }
    return t;
  }

  static TArtTree Chain(int N, const std::vector<int>& Kinds, std::mt19937& rng, bool Offsets = true,
                        bool Spin = true) {
    return Make(N, Kinds, [](int i) { return i - 1; }, rng, Offsets, Spin);
  }

  std::vector<TArticulatedJointInput> Joints() const {
    std::vector<TArticulatedJointInput> r;
    for (int i = 1; i <= static_cast<int>(B.size()); ++i)
      r.push_back({i, B[i - 1].Parent, i, B[i - 1].NDOF, B[i - 1].Offset, false});
    return r;
  }

  static numerics::TVector3 V3(const Eigen::Vector3d& v) { return numerics::TVector3(v.x(), v.y(), v.z()); }
  static numerics::TMatrix3 M3(const Eigen::Matrix3d& m) {
    numerics::TMatrix3 r;
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) r._[i][j] = m(i - 1, j - 1);
    return r;
  }

  TArticulatedRoutines Routines() const {
    TArticulatedRoutines R;
    using numerics::VectRPtr;
    R.Sij = [this](std::array<numerics::TVector6, MaxArticulatedDOF>& S, VectRPtr, VectRPtr, int n) {
      const TArtBody& b = B[n - 1];
      for (int i = 0; i < b.NDOF; ++i)
        for (int k = 1; k <= 6; ++k) S[i][k] = b.S[i](k - 1);
    };
    R.Rij = [this](numerics::TVector3& ro, VectRPtr, int n) { ro = V3(B[n - 1].ro); };
    R.Acc = [this](numerics::TVector3& a, VectRPtr, VectRPtr, int n) { a = V3(B[n - 1].W.head<3>()); };
    R.AccA = [this](numerics::TVector3& a, VectRPtr, VectRPtr, int n) { a = V3(B[n - 1].W.tail<3>()); };
    R.InertiaTensor = [this](numerics::TMatrix3& J, VectRPtr, int n) { J = M3(B[n - 1].Jc); };
    R.Frc = [this](numerics::TVector3& f, numerics::TVector3& t, VectRPtr, VectRPtr, int n) {
      const TArtBody& b = B[n - 1];
      f = V3(b.F);
      t = V3(b.A * b.T);  // body axes
    };
    R.BodyState = [this](int n, VectRPtr, VectRPtr, double& m, numerics::TVector3& c, numerics::TVector3& omega, numerics::TMatrix3& A) {
      const TArtBody& b = B[n - 1];
      m = b.m;
      c = V3(b.c);
      omega = V3(b.omega);
      A = M3(b.A);
    };
    return R;
  }

  // Spatial inertia about the reference point, rows (force, moment).
  static Eigen::Matrix<double, 6, 6> InertiaAtReference(const TArtBody& b) {
    Eigen::Matrix<double, 6, 6> M;
    const Eigen::Matrix3d C = Skew(b.c);
    const Eigen::Matrix3d Jo = b.Jc + b.m * (b.c.squaredNorm() * Eigen::Matrix3d::Identity() - b.c * b.c.transpose());
    M << b.m * Eigen::Matrix3d::Identity(), -b.m * C, b.m * C, Jo;
    return M;
  }

  // Body Jacobians (6 x NCoord) and bias accelerations at the reference points.
  void Kinematics(std::vector<Eigen::MatrixXd>& J, std::vector<Eigen::Matrix<double, 6, 1>>& bias) const {
    const int N = static_cast<int>(B.size());
    J.assign(N, Eigen::MatrixXd::Zero(6, NCoord));
    bias.assign(N, Eigen::Matrix<double, 6, 1>::Zero());
    for (int i = 0; i < N; ++i) {
      const TArtBody& b = B[i];
      Eigen::Matrix<double, 6, 6> X = Eigen::Matrix<double, 6, 6>::Identity();
      X.block<3, 3>(0, 3) = -Skew(b.ro);
      if (b.Parent > 0) {
        J[i] = X * J[b.Parent - 1];
        bias[i] = X * bias[b.Parent - 1];
      }
      for (int k = 0; k < b.NDOF; ++k) J[i].col(b.Offset + k) += b.S[k];
      bias[i] += b.W;
    }
  }

  // The joint accelerations from M qdd = sum J^T (F - gyro - M_O bias).
  Eigen::VectorXd DenseAccelerations(Eigen::MatrixXd* MassOut = nullptr) const {
    std::vector<Eigen::MatrixXd> J;
    std::vector<Eigen::Matrix<double, 6, 1>> bias;
    Kinematics(J, bias);
    Eigen::MatrixXd M = Eigen::MatrixXd::Zero(NCoord, NCoord);
    Eigen::VectorXd f = Eigen::VectorXd::Zero(NCoord);
    for (size_t i = 0; i < B.size(); ++i) {
      const TArtBody& b = B[i];
      const Eigen::Matrix<double, 6, 6> Mo = InertiaAtReference(b);
      Eigen::Matrix<double, 6, 1> gyro;
      gyro << b.m * b.omega.cross(b.omega.cross(b.c)), b.omega.cross(Mo.block<3, 3>(3, 3) * b.omega);
      Eigen::Matrix<double, 6, 1> load;
      load << b.F, b.T;
      M += J[i].transpose() * Mo * J[i];
      f += J[i].transpose() * (load - gyro - Mo * bias[i]);
    }
    if (MassOut) *MassOut = M;
    return M.ldlt().solve(f);
  }
};

}  // namespace zq::sim::testing
