// Scalar force laws in whole runs: a block on a slide along x held by
// bipolar forces from a base point 2 to its left (so the force coordinate
// is 2 + q), integrated by the batch runner on model directories written
// here; the motion is compared with closed forms computed independently.

#include <gtest/gtest.h>

#include <Eigen/Dense>

#include <cmath>
#include <complex>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "sim/tests/ModelRunFixtures.h"

using namespace zq;
using namespace zq::sim;
namespace fs = std::filesystem;

namespace {

// A bipolar force from the base point (-2, 0, 0) to the block's origin with
// the law's keyword and its record lines.
struct TLawForce {
  std::string Name, Type, Lines;
};

std::string BlockModelText(double Mass, double X0, const std::vector<TLawForce>& Forces,
                           const std::string& Extra = "") {
  std::string s = R"(with main; version=90 ;
  type=mbs;  autogravity=false;  symbolic = false; size=1; scene=0; 
  objectidentifier=ZQObject;
)" + Extra + R"(with body1; name="Block"; ppjoint=0; 
  m=)" + std::to_string(Mass) +
                  R"(; ixx=0.1; ixy=; ixz=; iyy=0.1; iyz=; izz=0.1; rcx=; rcy=; rcz=; 
with joint1; name="Slide"; type=transl; bd1="Base0"; bd2="Block"; 
  with jnt1dof; 
  e1x=1; e2y=1; 
  x0=)" + std::to_string(X0) + "; \n";
  for (const TLawForce& f : Forces)
    s += "with bfrc; name=\"" + f.Name + "\"; bd1=\"Base0\"; bd2=\"Block\"; \n    ro1x=-2; ro1y=; ro1z=; ro2x=; ro2y=; "
         "ro2z=; \nwith scalarforce; name=\"" + f.Name + "\"; type=" + f.Type + ";\n  " + f.Lines + "\n";
  return s + "with end;\n";
}

// A linear spring of stiffness K about q = 0 (and damping D).
TLawForce Spring(double K, double D = 0) {
  return {"Spring", "linear",
          "f0=0; k=" + std::to_string(K) + "; l0=2; d=" + std::to_string(D) + "; q=0; w=0; a=0; "};
}

class ScalarLawRun : public fixtures::ModelRunFixture {
 protected:
  void SetUp() override {
    ModelRunFixture::SetUp();
    Dir = fs::temp_directory_path() / ("zq-lawrun-" + std::to_string(::getpid()));
    InstallModelRunPasses();
  }
  void TearDown() override {
    ModelRunFixture::TearDown();
    std::error_code ec;
    fs::remove_all(Dir, ec);
  }
  // Writes and runs the model; its frames (Coordinates coordinates each).
  std::vector<std::vector<double>> Run(const std::string& Name, const std::string& Text, int Coordinates,
                                       double End, double Step, const char* Method = "bdf", double Tol = 1e-10) {
    const fs::path d = Dir / Name;
    fs::create_directories(d);
    std::ofstream(d / "input.dat", std::ios::binary) << Text;
    std::string summary;
    EXPECT_EQ(fixtures::RunDirectory(d, Method, Tol, End, Step, summary), 0) << summary << Shown();
    Summary = summary;
    return fixtures::Frames(d / (Name + ".xva"), Coordinates);
  }

  fs::path Dir;
  std::string Summary;
};

// The times of the extrema of q (sign changes of q') and q there, from the
// frames by parabolic interpolation of the three frames around each.
struct TExtremum {
  double t, q;
};
std::vector<TExtremum> Extrema(const std::vector<std::vector<double>>& F, int n) {
  std::vector<TExtremum> e;
  for (size_t i = 1; i + 1 < F.size(); ++i) {
    const double a = F[i - 1][1], b = F[i][1], c = F[i + 1][1];
    if (!((b > a && b >= c) || (b < a && b <= c))) continue;
    const double den = a - 2 * b + c;
    const double s = den != 0 ? 0.5 * (a - c) / den : 0;
    e.push_back({F[i][0] + s * (F[i + 1][0] - F[i][0]), b - 0.25 * (a - c) * s});
  }
  (void)n;
  return e;
}

// Maxwell element (spring c in series with a linear damper d, no parallel
// spring) beside a spring k: with u = q - q0 (the law's length is taken at
// the start) and y the damper's travel,
//   m q'' = -k q - c (u - y),   d y' = c (u - y),
// a third-order linear system whose modal solution is computed here.
TEST_F(ScalarLawRun, AMaxwellElementFollowsTheModalSolution) {
  const double m = 2, k = 100, c = 300, d = 20, q0 = 0.1;
  const auto F = Run("Maxwell",
                     BlockModelText(m, q0, {Spring(k), {"Maxwell", "eplast", "c=300; c1=; d=20; l0=; d2=0; v1=0; "}}),
                     2, 1.0, 0.01);
  ASSERT_GE(F.size(), 100u) << Summary;
  Eigen::Matrix3d A;
  A << 0, 1, 0, -(k + c) / m, 0, c / m, c / d, 0, -c / d;
  const Eigen::Vector3d b(0, c * q0 / m, -c * q0 / d);
  const Eigen::Vector3d zeq = -A.partialPivLu().solve(b);
  Eigen::EigenSolver<Eigen::Matrix3d> es(A);
  const Eigen::Matrix3cd V = es.eigenvectors();
  const Eigen::Vector3cd lambda = es.eigenvalues();
  const Eigen::Vector3cd coef = V.partialPivLu().solve((Eigen::Vector3d(q0, 0, 0) - zeq).cast<std::complex<double>>());
  double worst = 0;
  for (const auto& f : F) {
    Eigen::Vector3cd e;
    for (int i = 0; i < 3; ++i) e[i] = coef[i] * std::exp(lambda[i] * f[0]);
    const Eigen::Vector3d z = (V * e).real() + zeq;
    // Frame: t, q, Y, q', y, q'', y'.
    worst = std::max({worst, std::fabs(f[1] - z[0]), std::fabs(f[3] - z[1]), std::fabs(f[4] - z[2])});
  }
  EXPECT_LT(worst, 1e-6);
}

// A spring-mass on compliant dry friction (sliding f N, breakaway f0 N):
// between reversals the block moves on the spring shifted by f N / k, so
// every half period takes 2 f N / k off the amplitude, 4 f N / k a period,
// until an extremum lies within the breakaway force, |k q| <= f0 N, where
// the block stays (up to the contact's deflection, about f0 N / c).
TEST_F(ScalarLawRun, CompliantFrictionTakesFourFNOverKOffEachPeriod) {
  const double m = 1, k = 100, N = 10, f = 0.5, f0 = 0.6, cc = 1e5, q0 = 1.03;
  const double loss = 4 * f * N / k;
  const auto F = Run("Friction",
                     BlockModelText(m, q0, {Spring(k), {"Contact", "efrict", "n=10; ffr=0.5; ffr0=0.6; c=1e5; d=100; "}}),
                     2, 5.0, 0.002, "bdf", 1e-8);
  ASSERT_GE(F.size(), 2000u) << Summary;
  const std::vector<TExtremum> e = Extrema(F, 1);
  ASSERT_GE(e.size(), 10u);
  for (size_t i = 0; i + 2 < 10; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(std::fabs(e[i].q) - std::fabs(e[i + 2].q), loss, 1e-3);
    EXPECT_NEAR(e[i + 2].t - e[i].t, 2 * M_PI * std::sqrt(m / k), 1e-2);
  }
  const double qEnd = F.back()[1];
  EXPECT_LE(std::fabs(k * qEnd), f0 * N + k * f0 * N / cc);
  EXPECT_NEAR(qEnd, q0 - 10 * 2 * f * N / k, 2 * f0 * N / cc);
  EXPECT_NEAR(F.back()[3], 0, 1e-6);
}

}  // namespace
