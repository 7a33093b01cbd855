// A rigid chain run by the batch runner against an independent integration
// of its own equations of motion: the accuracy a multistep method keeps at
// its tolerance and the steps it takes for it.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "sim/tests/ModelRunFixtures.h"
#include "sim/tests/TestNumbers.h"

using namespace zq;
using namespace zq::sim;
namespace fs = std::filesystem;

namespace {

constexpr double ChainGravity = 9.81;

// N uniform links of length L and mass m, each hinged about y at the end of
// the one before (the first at the origin), hanging along -z at zero angle,
// released from rest with every joint at Q0 degrees.
struct TFallingChain {
  int N = 20;
  double L = 0.05, M = 0.1, Q0 = 15;

  std::string Text() const {
    using zq::sim::testing::Num;
    std::string s = R"(with main; version=90 ;
  type=mbs;  autogravity=true;  symbolic = false; size=1; scene=0; 
  objectidentifier=ZQObject;
with egravity; gravityz=-1; 
)";
    const double I = M * L * L / 12;
    for (int i = 1; i <= N; ++i)
      s += "with body" + std::to_string(i) + "; name=\"Link" + std::to_string(i) + "\"; ppjoint=0; \n  m=" + Num(M) +
           "; ixx=" + Num(I) + "; ixy=; ixz=; iyy=" + Num(I) + "; iyz=; izz=0.001; rcx=; rcy=; rcz=" + Num(-L / 2) +
           "; \n";
    for (int i = 1; i <= N; ++i) {
      s += "with joint" + std::to_string(i) + "; name=\"Joint" + std::to_string(i) + "\"; type=rotat; bd1=\"" +
           (i == 1 ? std::string("Base0") : "Link" + std::to_string(i - 1)) + "\"; bd2=\"Link" + std::to_string(i) +
           "\"; \n  with jnt1dof; \n";
      if (i > 1) s += "    ro1x=; ro1y=; ro1z=" + Num(-L) + "; ro2x=; ro2y=; ro2z=; \n";
      s += "  e1y=1; e2y=1; \n  x0=" + Num(Q0) + "; \n";
    }
    return s + "with end;\n";
  }

  // The angular accelerations of the links' absolute angles th (th_i the
  // sum of the first i joint angles) at the rates w, from Lagrange's
  // equations of the planar chain:
  //   sum_j a_ij cos(th_i - th_j) th_j'' + sum_j a_ij sin(th_i - th_j) w_j^2
  //     + g b_i sin th_i = 0,
  // a_ii = m L^2/12 + m L^2/4 + L^2 m (N - i), a_ij = L (m L/2 + L m (N - j))
  // for i < j, b_i = m L/2 + L m (N - i) (links counted from 1).
  std::vector<double> Accelerations(const std::vector<double>& th, const std::vector<double>& w) const {
    std::vector<double> A(static_cast<size_t>(N * N)), b(static_cast<size_t>(N));
    for (int i = 0; i < N; ++i) {
      const double below = M * (N - 1 - i);
      for (int j = 0; j < N; ++j) {
        const int hi = std::max(i, j);
        const double a = i == j ? M * L * L / 3 + L * L * below : L * (M * L / 2 + L * M * (N - 1 - hi));
        A[size_t(i * N + j)] = a * std::cos(th[size_t(i)] - th[size_t(j)]);
        if (i != j) b[size_t(i)] -= a * std::sin(th[size_t(i)] - th[size_t(j)]) * w[size_t(j)] * w[size_t(j)];
      }
      b[size_t(i)] -= ChainGravity * (M * L / 2 + L * below) * std::sin(th[size_t(i)]);
    }
    // Gauss elimination (the matrix is symmetric positive definite).
    for (int k = 0; k < N; ++k)
      for (int i = k + 1; i < N; ++i) {
        const double f = A[size_t(i * N + k)] / A[size_t(k * N + k)];
        for (int j = k; j < N; ++j) A[size_t(i * N + j)] -= f * A[size_t(k * N + j)];
        b[size_t(i)] -= f * b[size_t(k)];
      }
    std::vector<double> x(static_cast<size_t>(N));
    for (int i = N - 1; i >= 0; --i) {
      double s = b[size_t(i)];
      for (int j = i + 1; j < N; ++j) s -= A[size_t(i * N + j)] * x[size_t(j)];
      x[size_t(i)] = s / A[size_t(i * N + i)];
    }
    return x;
  }

  // The joint angles at time T by the classical Runge-Kutta method with
  // Steps equal steps.
  std::vector<double> Reference(double T, int Steps) const {
    std::vector<double> th(static_cast<size_t>(N)), w(static_cast<size_t>(N), 0.0);
    for (int i = 0; i < N; ++i) th[size_t(i)] = (i + 1) * Q0 * std::numbers::pi / 180;
    const double h = T / Steps;
    const auto axpy = [](const std::vector<double>& x, double a, const std::vector<double>& y) {
      std::vector<double> r(x);
      for (size_t i = 0; i < r.size(); ++i) r[i] += a * y[i];
      return r;
    };
    for (int s = 0; s < Steps; ++s) {
      const std::vector<double> k1 = Accelerations(th, w);
      const std::vector<double> th2 = axpy(th, h / 2, w), w2 = axpy(w, h / 2, k1);
      const std::vector<double> k2 = Accelerations(th2, w2);
      const std::vector<double> th3 = axpy(th, h / 2, w2), w3 = axpy(w, h / 2, k2);
      const std::vector<double> k3 = Accelerations(th3, w3);
      const std::vector<double> th4 = axpy(th, h, w3), w4 = axpy(w, h, k3);
      const std::vector<double> k4 = Accelerations(th4, w4);
      for (size_t i = 0; i < th.size(); ++i) {
        th[i] += h / 6 * (w[i] + 2 * w2[i] + 2 * w3[i] + w4[i]);
        w[i] += h / 6 * (k1[i] + 2 * k2[i] + 2 * k3[i] + k4[i]);
      }
    }
    std::vector<double> q(th);
    for (int i = N - 1; i > 0; --i) q[size_t(i)] -= th[size_t(i - 1)];
    return q;
  }

  // The tip (x, z) for the joint angles q.
  std::pair<double, double> Tip(const std::vector<double>& q) const {
    double th = 0, x = 0, z = 0;
    for (double a : q) {
      th += a;
      x -= L * std::sin(th);
      z -= L * std::cos(th);
    }
    return {x, z};
  }
};

// The numbers after Label on its line of the summary.
std::vector<double> ChainSummaryNumbers(const std::string& Summary, const std::string& Label) {
  std::vector<double> v;
  const size_t at = Summary.find(Label);
  if (at == std::string::npos) return v;
  std::istringstream in(Summary.substr(at + Label.size(), Summary.find('\n', at) - at - Label.size()));
  for (double x; in >> x;) v.push_back(x);
  return v;
}

class RigidChainAccuracyRun : public fixtures::LibraryModelRunFixture {
 protected:
  RigidChainAccuracyRun() : LibraryModelRunFixture("zq-rigid-chain", "Chain", {}) {}
};

// A 20-link chain curled by 15 degrees at every joint, falling for 0.5 s:
// BDF at tolerance 1e-6 puts the tip within 5e-8 m of where the chain's own
// equations, integrated by Runge-Kutta steps of 25 us (their error below
// 1e-11 m here), put it, in fewer than 4,500 steps. With a rigid body's
// equations evaluated at the velocities read off the predicted coordinates
// (as a flexible body's are) the tip was 1.4e-7 m off.
TEST_F(RigidChainAccuracyRun, BdfKeepsTheTipOfAFallingChainToItsTolerance) {
  const TFallingChain chain;
  std::string summary;
  const fs::path dir = ModelDir("bdf", chain.Text(), false);
  ASSERT_EQ(fixtures::RunDirectory(dir, "bdf", 1e-6, 0.5, 0.01, summary), 0) << summary << Shown();
  const std::vector<double> time = ChainSummaryNumbers(summary, "final time:");
  const std::vector<double> q = ChainSummaryNumbers(summary, "final coordinates:");
  const std::vector<double> steps = ChainSummaryNumbers(summary, "accepted steps:");
  ASSERT_EQ(time.size(), 1u) << summary;
  ASSERT_EQ(q.size(), size_t(chain.N)) << summary;
  ASSERT_EQ(steps.size(), 1u) << summary;
  // The run ends at its first step end at or past 0.5 s.
  ASSERT_GE(time[0], 0.5);
  ASSERT_LT(time[0], 0.51);
  const auto [x, z] = chain.Tip(q);
  const auto [xr, zr] = chain.Tip(chain.Reference(time[0], 20000));
  EXPECT_LE(std::hypot(x - xr, z - zr), 5e-8) << summary;
  EXPECT_LT(steps[0], 4500) << summary;
}

}  // namespace
