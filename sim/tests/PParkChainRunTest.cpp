// A chain of ten equal bars on hinges, released horizontal, under the
// element-wise Park step (method 9) against the tree Park step (method 5)
// and against the conservation of its energy, computed here from the
// joint angles and rates in closed form.
//
// The element-wise model holds its joints by penalty springs (frequency
// ppfrequency, damping ratio ppdampingratio), so it cannot follow the
// rigid chain closer than their compliance allows: their stored energy,
// which the rigid chain's energy does not count, and what their dampers
// take away. That bound does not shrink with the tolerance; it shrinks with
// the square of the penalty frequency.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "sim/core/RunSettings.h"
#include "sim/integration/driver/BatchRun.h"
#include "sim/parallel/ParallelSettings.h"
#include "sim/tests/ModelRunFixtures.h"

using namespace zq;
using namespace zq::sim;
namespace fs = std::filesystem;

namespace {

constexpr int Bars = 10;
constexpr double g = 9.81;

// Bar i (mass 1, length 1, centre 0.5 below its upper hinge on the bar's
// axis, 1/12 about the centre) hangs from bar i - 1 by a hinge about y at
// that bar's lower end; the first joint turns the first bar 90 degrees
// from hanging, so that the chain starts horizontal at the hinges' height
// (energy 0).
std::string ChainText() {
  std::string t = R"(with main; version=90 ;
  type=mbs;  autogravity=true;  symbolic = false; size=1; scene=0; 
  objectidentifier=ZQObject;
with egravity; gravityz=-1; 
)";
  for (int i = 1; i <= Bars; ++i)
    t += "with body" + std::to_string(i) + "; name=\"Bar" + std::to_string(i) +
         "\"; ppjoint=0; \n  m=1; ixx=1/12; ixy=; ixz=; iyy=1/12; iyz=; izz=0.001; rcx=; rcy=; rcz=-0.5; \n";
  for (int i = 1; i <= Bars; ++i) {
    t += "with joint" + std::to_string(i) + "; name=\"J" + std::to_string(i) + "\"; type=rotat; bd1=\"" +
         (i == 1 ? std::string("Base0") : "Bar" + std::to_string(i - 1)) + "\"; bd2=\"Bar" + std::to_string(i) +
         "\"; \n  with jnt1dof; \n";
    if (i > 1) t += "    ro1x=; ro1y=; ro1z=-1; ro2x=; ro2y=; ro2z=; \n";
    t += std::string("  e1y=1; e2y=1; \n  x0=") + (i == 1 ? "90" : "0") + "; \n";
  }
  return t + "with end;\n";
}

// The chain's energy from a frame (time, angles, rates, accelerations):
// bar i's absolute angle is the sum of the joint angles up to it, its axis
// (-sin, -cos) in the x-z plane.
double ChainEnergy(const std::vector<double>& f) {
  double th = 0, w = 0, hx = 0, hz = 0, hvx = 0, hvz = 0, E = 0;
  for (int i = 0; i < Bars; ++i) {
    th += f[size_t(1 + i)];
    w += f[size_t(1 + Bars + i)];
    const double ux = -std::sin(th), uz = -std::cos(th), dux = -std::cos(th) * w, duz = std::sin(th) * w;
    const double cz = hz + 0.5 * uz, vx = hvx + 0.5 * dux, vz = hvz + 0.5 * duz;
    E += 0.5 * (vx * vx + vz * vz) + 0.5 / 12 * w * w + g * cz;
    hx += ux;
    hz += uz;
    hvx += dux;
    hvz += duz;
  }
  return E;
}

double LargestEnergy(const std::vector<std::vector<double>>& Frames) {
  double e = 0;
  for (const auto& f : Frames) e = std::max(e, std::fabs(ChainEnergy(f)));
  return e;
}

// The largest difference of the joint angles of A from those of B over
// A's frames, B carried to A's frame time by its rates and accelerations
// (the two steps end their output intervals at slightly different times).
double LargestAngleDifference(const std::vector<std::vector<double>>& A, const std::vector<std::vector<double>>& B) {
  double worst = 0;
  size_t j = 0;
  for (const auto& f : A) {
    while (j + 1 < B.size() && std::fabs(B[j + 1][0] - f[0]) < std::fabs(B[j][0] - f[0])) ++j;
    const auto& b = B[j];
    const double dt = f[0] - b[0];
    EXPECT_LT(std::fabs(dt), 0.005) << "no frame of the reference near " << f[0];
    for (int i = 0; i < Bars; ++i) {
      const double x = b[size_t(1 + i)] + dt * b[size_t(1 + Bars + i)] + dt * dt / 2 * b[size_t(1 + 2 * Bars + i)];
      worst = std::max(worst, std::fabs(f[size_t(1 + i)] - x));
    }
  }
  return worst;
}

class PParkChainRun : public fixtures::LibraryModelRunFixture {
 protected:
  PParkChainRun() : LibraryModelRunFixture("zq-ppchain", "Model", {}) {}
  void SetUp() override {
    LibraryModelRunFixture::SetUp();
    OldFrequency = PPFrequency;
    OldMethod = PSolutionMethod;
  }
  void TearDown() override {
    PPFrequency = OldFrequency;
    PSolutionMethod = OldMethod;
    LibraryModelRunFixture::TearDown();
  }
  // The chain run for 2 s with output every 0.01 s.
  std::vector<std::vector<double>> Run(const char* Method, double Tolerance) {
    const fs::path dir = ModelDir("chain", ChainText(), false);
    std::string summary;
    EXPECT_EQ(fixtures::RunDirectory(dir, Method, Tolerance, 2.0, 0.01, summary), 0) << summary;
    auto frames = fixtures::Frames(dir / "Model.xva", Bars);
    EXPECT_GE(frames.size(), 200u) << summary;
    EXPECT_NEAR(ChainEnergy(frames.front()), 0, 1e-9);
    return frames;
  }
  double OldFrequency = 0;
  TPSolutionMethod OldMethod = psmCGM;
};

// The tree step's own figures on this chain: its energy stays within
// 0.25 J (of the 490 J the fall turns into motion) at 1e-6 and within
// 3e-3 J at 1e-9. The element-wise step, whichever way it solves the
// coupled system, must do as well up to the joints' compliance, and at
// 5000 Hz follow the tree to 1e-3 rad over the two seconds at 1e-9. The
// conjugate gradients once stopped after one or two iterations with the
// joints' gaps still open: 20 J at 1e-6 and 500 Hz, 1.5 J and 0.14 rad at
// 1e-9 and 5000 Hz.
TEST_F(PParkChainRun, TheChainKeepsItsEnergyAndFollowsTheTreeStep) {
  const auto tree6 = Run("park", 1e-6);
  const auto tree9 = Run("park", 1e-9);
  const auto reference = Run("park", 1e-11);
  EXPECT_LT(LargestEnergy(tree6), 0.25);
  EXPECT_LT(LargestEnergy(tree9), 3e-3);
  EXPECT_LT(LargestEnergy(reference), 1e-3);
  EXPECT_LT(LargestAngleDifference(tree9, reference), 1e-4);
  struct TCase {
    TPSolutionMethod Method;
    double Frequency, Tolerance;
    double Energy;  // the largest |E| allowed, J
    double Angle;   // the largest difference from the reference allowed, rad
  };
  const TCase cases[] = {
      // At 500 Hz the joints' compliance bounds both tolerances alike (the
      // elastic energy of the whipping chain, about 0.09 J).
      {psmCGM, 500, 1e-6, 0.25, 0.01},
      {psmCGM, 500, 1e-9, 0.12, 0.006},
      {psmCholesky, 500, 1e-9, 0.12, 0.006},
      // At 5000 Hz the bound is a hundredth of that.
      {psmCGM, 5000, 1e-6, 0.25, 0.02},
      {psmCGM, 5000, 1e-9, 3e-3, 1e-3},
      {psmCholesky, 5000, 1e-9, 3e-3, 1e-3},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "method " << int(c.Method) << ", " << c.Frequency << " Hz, tolerance "
                                    << c.Tolerance);
    PSolutionMethod = c.Method;
    PPFrequency = c.Frequency;
    const auto run = Run("pp", c.Tolerance);
    EXPECT_LT(LargestEnergy(run), c.Energy);
    EXPECT_LT(LargestAngleDifference(run, reference), c.Angle);
  }
}

// The element-wise solver chosen on the command line with its worker
// count: the summary names both, and every count gives the one-worker
// run's result file to the bit (every sum over the elements is formed in
// list order on the calling thread, whichever worker computed its terms).
TEST_F(PParkChainRun, EveryWorkerCountGivesTheSameRun) {
  const fs::path dir = ModelDir("workers", ChainText(), false);
  std::string first;
  for (const int workers : {1, 2, 4, 8}) {
    SCOPED_TRACE(workers);
    TBatchOptions o;
    std::string error;
    ASSERT_TRUE(ParseBatchArguments({"/b", "--method=parallel_park", "--workers=" + std::to_string(workers),
                                     "--tol=1e-6", "--end=0.15", "--step=0.01", "--double", dir.string()},
                                    o, error))
        << error;
    std::ostringstream out, err;
    ASSERT_EQ(RunModelDirectories(o, out, err), 0) << out.str() << err.str();
    EXPECT_NE(out.str().find("method Park Parallel (command line)"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("workers " + std::to_string(workers) + " (command line)"), std::string::npos)
        << out.str();
    std::ifstream in(dir / "Model.xva", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 14u * (1 + 3 * Bars) * sizeof(double));
    if (workers == 1)
      first = bytes;
    else
      EXPECT_TRUE(bytes == first) << "the result file differs from the one-worker run's";
  }
}

}  // namespace
