// The six-link chain of sim/tests/eqlibs/ChainParameters.h, generated for
// the articulated-body method and opened with its hand-written equations
// library (sim/tests/eqlibs/ArticulatedChainLibrary.c): the articulated
// solve through the library against a dense solve built here by the
// composite-rigid-body method (mass matrix) and the recursive Newton-Euler
// method (bias forces), and a batch run against the numeric run of the
// same model text.

#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <locale>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "sim/core/MainObject.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/forcelaws/SubsLibraryCalls.h"
#include "sim/integration/driver/ModelRun.h"
#include "sim/integration/integrators/ArticulatedBodies.h"
#include "sim/tests/ModelRunFixtures.h"
#include "sim/tests/eqlibs/ChainParameters.h"

using namespace zq;
using namespace zq::sim;
namespace fs = std::filesystem;
using Eigen::Matrix3d;
using Eigen::Matrix;
using Eigen::MatrixXd;
using Eigen::Vector3d;
using Eigen::VectorXd;

namespace {

constexpr int N = CHAIN_N;
const fs::path ChainLibrary = fs::path(ZQ_EQLIB_DIR) / "artchain" / "ZqTask64.so";

std::string Number(double v) {
  std::ostringstream s;
  s.imbue(std::locale::classic());
  s.precision(17);
  s << v;
  return s.str();
}

// The chain's model text; Generation replaces "symbolic = false;" in the
// head (empty: numeric equations). AddedMass puts an added mass on link 1.
std::string ChainText(const std::string& Generation, bool AddedMass = false) {
  const char* axes = "xyz";
  std::string t =
      "with main; version=90 ;\n"
      "  type=mbs;  autogravity=true;  " +
      (Generation.empty() ? std::string("symbolic = false;") : Generation) +
      " size=1; scene=0; \n"
      "  objectidentifier=ZQObject;\n"
      "with egravity; gravityz=-1; \n";
  for (int k = 1; k <= N; ++k) {
    const double* c = ChainCentre[k - 1];
    const double* I = ChainInertia[k - 1];
    t += "with body" + std::to_string(k) + "; name=\"L" + std::to_string(k) + "\"; ppjoint=0; \n  m=" +
         Number(ChainMass[k - 1]) + "; ixx=" + Number(I[0]) + "; ixy=; ixz=; iyy=" + Number(I[1]) +
         "; iyz=; izz=" + Number(I[2]) + "; rcx=" + Number(c[0]) + "; rcy=" + Number(c[1]) + "; rcz=" +
         Number(c[2]) + "; \n";
    if (AddedMass && k == 1) t += "  am11=0.3; \n";
    t += "    opoints={\n      '' '' '' 'LSC'  '0' '0' '0' '0' '0' '0'\n    };\n";
  }
  for (int k = 1; k <= N; ++k) {
    const std::string axis(1, axes[ChainAxis[k - 1]]);
    t += "with joint" + std::to_string(k) + "; name=\"J" + std::to_string(k) + "\"; type=rotat; bd1=\"" +
         (k == 1 ? std::string("Base0") : "L" + std::to_string(k - 1)) + "\"; bd2=\"L" + std::to_string(k) +
         "\"; \n  with jnt1dof; \n";
    if (k > 1) {
      const double* h = ChainHinge[k - 2];
      t += "    ro1x=" + Number(h[0]) + "; ro1y=" + Number(h[1]) + "; ro1z=" + Number(h[2]) +
           "; ro2x=; ro2y=; ro2z=; \n";
    }
    t += "  e1" + axis + "=1; e2" + axis + "=1; \n  x0=" + Number(ChainStart[k - 1]) + "; \n";
  }
  return t + "with end;\n";
}

Matrix3d Skew(const Vector3d& v) {
  Matrix3d S;
  S << 0, -v.z(), v.y(), v.z(), 0, -v.x(), -v.y(), v.x(), 0;
  return S;
}

Matrix3d Rot(int Axis, double q) {
  Vector3d a = Vector3d::Zero();
  a(Axis) = 1;
  return Eigen::AngleAxisd(q, a).toRotationMatrix();
}

// The chain's kinematics and the dense reference solve.
struct TChainReference {
  std::array<Matrix3d, N + 1> R;  // link axes into global, [0] the base
  std::array<Vector3d, N + 1> p, e, w;
  VectorXd q, qd;

  TChainReference(const VectorXd& Q, const VectorXd& Qd) : q(Q), qd(Qd) {
    R[0].setIdentity();
    p[0].setZero();
    e[0].setZero();
    w[0].setZero();
    for (int k = 1; k <= N; ++k) {
      const int a = ChainAxis[k - 1];
      R[k] = R[k - 1] * Rot(a, q(k - 1));
      p[k] = p[k - 1];
      if (k > 1) p[k] += R[k - 1] * Vector3d(ChainHinge[k - 2]);
      e[k] = R[k - 1].col(a);
      w[k] = w[k - 1] + e[k] * qd(k - 1);
    }
  }
  Vector3d Centre(int k) const { return R[k] * Vector3d(ChainCentre[k - 1]); }
  Matrix3d Inertia(int k) const { return R[k] * Vector3d(ChainInertia[k - 1]).asDiagonal() * R[k].transpose(); }

  // Composite-rigid-body mass matrix: spatial inertias about the global
  // origin (angular rows first), joint columns (e, p x e).
  MatrixXd Mass() const {
    std::array<Matrix<double, 6, 6>, N + 2> Ic;
    Ic[N + 1].setZero();
    for (int k = N; k >= 1; --k) {
      const double m = ChainMass[k - 1];
      const Matrix3d C = Skew(p[k] + Centre(k));
      Matrix<double, 6, 6> I;
      I << Inertia(k) + m * C * C.transpose(), m * C, m * C.transpose(), m * Matrix3d::Identity();
      Ic[k] = Ic[k + 1] + I;
    }
    MatrixXd M(N, N);
    for (int i = 1; i <= N; ++i)
      for (int j = 1; j <= N; ++j) {
        Matrix<double, 6, 1> si, sj;
        si << e[i], p[i].cross(e[i]);
        sj << e[j], p[j].cross(e[j]);
        M(i - 1, j - 1) = si.dot(Ic[std::max(i, j)] * sj);
      }
    return M;
  }

  // Recursive Newton-Euler: the joint torques for the accelerations Qdd
  // under gravity, and the origins' and angular accelerations.
  VectorXd InverseDynamics(const VectorXd& Qdd, std::array<Vector3d, N + 1>* Acc = nullptr,
                           std::array<Vector3d, N + 1>* Eps = nullptr) const {
    const Vector3d g(0, 0, -CHAIN_G);
    std::array<Vector3d, N + 1> a, al, f, n;
    a[0].setZero();
    al[0].setZero();
    for (int k = 1; k <= N; ++k) {
      const Vector3d arm = p[k] - p[k - 1];
      al[k] = al[k - 1] + e[k] * Qdd(k - 1) + w[k - 1].cross(e[k] * qd(k - 1));
      a[k] = a[k - 1] + al[k - 1].cross(arm) + w[k - 1].cross(w[k - 1].cross(arm));
      const Vector3d rc = Centre(k);
      const Vector3d ac = a[k] + al[k].cross(rc) + w[k].cross(w[k].cross(rc));
      f[k] = ChainMass[k - 1] * (ac - g);
      const Matrix3d J = Inertia(k);
      n[k] = J * al[k] + w[k].cross(J * w[k]) + rc.cross(f[k]);  // about the origin
    }
    VectorXd tau(N);
    Vector3d F = Vector3d::Zero(), T = Vector3d::Zero();
    for (int k = N; k >= 1; --k) {
      Vector3d next = Vector3d::Zero();
      if (k < N) next = p[k + 1] - p[k];
      T = n[k] + T + next.cross(F);
      F = f[k] + F;
      tau(k - 1) = e[k].dot(T);
    }
    if (Acc) *Acc = a;
    if (Eps) *Eps = al;
    return tau;
  }

  VectorXd Accelerations() const { return Mass().llt().solve(-InverseDynamics(VectorXd::Zero(N))); }
};

double RelativeError(const VectorXd& a, const VectorXd& b) { return (a - b).norm() / std::max(1.0, b.norm()); }

class ArticulatedChainRun : public fixtures::LibraryModelRunFixture {
 protected:
  ArticulatedChainRun() : LibraryModelRunFixture("zq-artchain", "ChainModel", ChainLibrary) {}

  std::vector<std::vector<double>> Run(const fs::path& Dir, double EndTime, std::string& Log) {
    EXPECT_EQ(fixtures::RunDirectory(Dir, "bdf", 1e-9, EndTime, 0.01, Log), 0) << Log;
    return fixtures::Frames(Dir / "ChainModel.xva", N);
  }
};

// Opened with its library, the chain builds one articulated body per link,
// each the only child of the one before. At random states with spin, the
// joint accelerations of the articulated solve through the library (weight
// 1, no corrections) equal the dense solve M q'' = -b(q, q') to 1e-10
// relative, and the body accelerations rebuilt from them equal the
// reference's origins' and angular accelerations.
TEST_F(ArticulatedChainRun, SolveThroughTheLibraryEqualsTheDenseSolve) {
  ASSERT_TRUE(fs::exists(ChainLibrary));
  ASSERT_TRUE(Open(ModelDir("open", ChainText("generation = articulated;"), true))) << Shown();
  TSimSubsystem* ss = GetSimSubsystem(1);
  ASSERT_NE(ss, nullptr);
  EXPECT_EQ(ss->lGenerationMethod, 1);
  EXPECT_FALSE(ss->NumericEquations()) << Shown();
  ASSERT_TRUE(ModelUsesArticulatedBodies());
  TArticulatedSystem& sys = ModelArticulatedBodies;
  ASSERT_EQ(sys.Bodies.size(), size_t(N));
  ASSERT_EQ(sys.Roots.size(), 1u);
  EXPECT_EQ(sys.Roots[0]->iBody, 1);
  for (int k = 1; k <= N; ++k) {
    const TArticulatedBody& b = *sys.Bodies[size_t(k - 1)];
    EXPECT_EQ(b.d_o_f, 1);
    EXPECT_EQ(b.coor_offs, k - 1);
    EXPECT_EQ(b.Next.size(), k < N ? 1u : 0u);
    if (k < N && !b.Next.empty()) EXPECT_EQ(b.Next[0]->iBody, k + 1);
  }

  const TArticulatedRoutines R = ArticulatedLibraryRoutines(1, ss->ArrayOfBody);
  std::mt19937 rng(41);
  std::uniform_real_distribution<double> angle(-std::numbers::pi, std::numbers::pi), rate(-3, 3);
  for (int trial = 0; trial < 20; ++trial) {
    SCOPED_TRACE(trial);
    VectorXd q(N), qd(N);
    for (int k = 0; k < N; ++k) {
      q(k) = angle(rng);
      qd(k) = trial == 0 ? 0.0 : rate(rng);
    }
    const TChainReference ref(q, qd);
    const VectorXd expected = ref.Accelerations();
    VectorXd qdd = VectorXd::Zero(N);
    ArticulatedBodiesSolve(sys, R, numerics::VectRPtr(q.data()), numerics::VectRPtr(qd.data()), nullptr, 1.0,
                           numerics::VectRPtr(qdd.data()));
    EXPECT_LT(RelativeError(qdd, expected), 1e-10) << qdd.transpose() << "\n" << expected.transpose();

    std::array<Vector3d, N + 1> acc, eps;
    ref.InverseDynamics(expected, &acc, &eps);
    double worst = 0, scale = 1;
    ComputeArticulatedAccelerations(sys, R, numerics::VectRPtr(q.data()), numerics::VectRPtr(qd.data()),
                                    numerics::VectRPtr(qdd.data()),
                                    [&](int n, const numerics::TVector3& a, const numerics::TVector3& e) {
                                      const Vector3d av(a._[1], a._[2], a._[3]), ev(e._[1], e._[2], e._[3]);
                                      worst = std::max({worst, (av - acc[size_t(n)]).norm(),
                                                        (ev - eps[size_t(n)]).norm()});
                                      scale = std::max({scale, acc[size_t(n)].norm(), eps[size_t(n)].norm()});
                                    });
    EXPECT_LT(worst / scale, 1e-10);
  }
}

// A batch run of the chain on its library (BDF, 1e-9) follows the numeric
// run of the same text: every coordinate and rate agrees at the numeric
// run's frames, and the accelerations of both runs' frames, the start's
// included, equal the dense solve at the frame's state.
TEST_F(ArticulatedChainRun, BatchRunFollowsTheNumericRun) {
  ASSERT_TRUE(fs::exists(ChainLibrary));
  int solves = 0;
  ArticulatedRoutinesStandIn = [&solves](int Isubs) {
    ++solves;
    return ArticulatedLibraryRoutines(Isubs, GetSimSubsystem(Isubs)->ArrayOfBody);
  };
  const double end = 1.0;
  std::string numericLog, articulatedLog;
  const auto numeric = Run(ModelDir("numeric", ChainText(""), false), end, numericLog);
  EXPECT_EQ(solves, 0);
  const auto articulated =
      Run(ModelDir("articulated", ChainText("generation = articulated;"), true), end, articulatedLog);
  EXPECT_GT(solves, 100) << articulatedLog;
  ASSERT_GT(numeric.size(), 50u) << numericLog;
  ASSERT_GT(articulated.size(), 50u) << articulatedLog;
  EXPECT_GE(articulated.back()[0], end - 1e-9) << articulatedLog;

  // The start and the accelerations of both runs against the dense solve.
  for (int k = 1; k <= N; ++k) {
    EXPECT_NEAR(numeric[0][size_t(k)], ChainStart[k - 1] * std::numbers::pi / 180, 1e-12);
    EXPECT_NEAR(articulated[0][size_t(k)], ChainStart[k - 1] * std::numbers::pi / 180, 1e-12);
  }
  for (const auto* run : {&numeric, &articulated}) {
    double worst = 0;
    for (const auto& f : *run) {
      VectorXd q(N), qd(N), a(N);
      for (int k = 0; k < N; ++k) {
        q(k) = f[size_t(1 + k)];
        qd(k) = f[size_t(1 + N + k)];
        a(k) = f[size_t(1 + 2 * N + k)];
      }
      worst = std::max(worst, RelativeError(a, TChainReference(q, qd).Accelerations()));
    }
    EXPECT_LT(worst, 1e-6) << (run == &numeric ? "numeric" : "articulated");
  }

  // Both runs at the numeric frames: the articulated frames interpolated by
  // cubic Hermite polynomials (positions with rates, rates with
  // accelerations).
  auto hermite = [&](size_t y, size_t dy, double T) {
    size_t k = 1;
    while (k + 1 < articulated.size() && articulated[k][0] < T) ++k;
    const auto &f0 = articulated[k - 1], &f1 = articulated[k];
    const double h = f1[0] - f0[0], s = (T - f0[0]) / h;
    return (1 + 2 * s) * (1 - s) * (1 - s) * f0[y] + s * (1 - s) * (1 - s) * h * f0[dy] +
           s * s * (3 - 2 * s) * f1[y] + s * s * (s - 1) * h * f1[dy];
  };
  double dx = 0, dv = 0;
  for (const auto& f : numeric) {
    if (f[0] > articulated.back()[0]) break;
    for (int k = 1; k <= N; ++k) {
      dx = std::max(dx, std::fabs(hermite(size_t(k), size_t(N + k), f[0]) - f[size_t(k)]));
      dv = std::max(dv, std::fabs(hermite(size_t(N + k), size_t(2 * N + k), f[0]) - f[size_t(N + k)]));
    }
  }
  // Both solves give the exact accelerations of the same equations (no force
  // Jacobians), so the correctors take the same steps: the runs coincide up
  // to rounding (seen: 1.7e-13 and 1.2e-12).
  EXPECT_LT(dx, 1e-8) << articulatedLog;
  EXPECT_LT(dv, 1e-8) << articulatedLog;
}

// An added mass on any link makes the subsystem take the mass-matrix
// method 0 whatever the text asks: the library (which has no method-0
// entries) is not bound for the articulated method and the model runs on
// numeric equations.
TEST_F(ArticulatedChainRun, AddedMassesTakeTheGenerationMethodZero) {
  ASSERT_TRUE(Open(ModelDir("added", ChainText("generation = articulated;", true), true))) << Shown();
  TSimSubsystem* ss = GetSimSubsystem(1);
  ASSERT_NE(ss, nullptr);
  EXPECT_EQ(ss->lGenerationMethod, 0);
  EXPECT_FALSE(ModelUsesArticulatedBodies());
  EXPECT_TRUE(ModelArticulatedBodies.Bodies.empty());
  MainObject->FreeObject();

  ASSERT_TRUE(Open(ModelDir("plain", ChainText("generation = articulated;"), true))) << Shown();
  ss = GetSimSubsystem(1);
  ASSERT_NE(ss, nullptr);
  EXPECT_EQ(ss->lGenerationMethod, 1);
  MainObject->FreeObject();
}

}  // namespace
