// The model's exact force Jacobians in a run: a block on two slides (x,
// then z on the carrier of the first) held by a linear force whose
// stiffness and damping matrices are not symmetric. With UseExactJM the
// subsystems' and the tree's mass matrices count as not symmetric, the
// implicit step's iteration matrix is M + alpha2 dF/dq + alpha dF/dv in
// both triangles, and a run with the batch runner's --exactjm ends where
// the run with the elements' own Jacobians ends.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/forcelaws/SubsLibraryCalls.h"
#include "sim/tests/ModelRunFixtures.h"

using namespace zq;
using namespace zq::sim;
namespace fs = std::filesystem;

namespace {

// Carrier (mass 2) on a slide along x from the base, block (mass 1) on a
// slide along z on the carrier; no gravity. The force joins the base's
// origin and the block's origin: stiffness entries (1,1) 400, (1,3) 150,
// (3,1) -250, (3,3) 900, damping (1,1) 30, (1,3) 12, (3,1) -15, (3,3) 40
// (all at least the thresholds of the difference Jacobians, 100 and 10),
// y and the rotations stiff and damped on the diagonal alone.
const char* const SlidesText = R"(with main; version=90 ;
  type=mbs;  autogravity=false;  symbolic = false; size=1; scene=0; 
  objectidentifier=ZQObject;
with body1; name="Carrier"; ppjoint=0; 
  m=2; ixx=0.1; ixy=; ixz=; iyy=0.1; iyz=; izz=0.1; rcx=; rcy=; rcz=; 
with body2; name="Block"; ppjoint=0; 
  m=1; ixx=0.1; ixy=; ixz=; iyy=0.1; iyz=; izz=0.1; rcx=; rcy=; rcz=; 
with joint1; name="SlideX"; type=transl; bd1="Base0"; bd2="Carrier"; 
  with jnt1dof; 
  e1x=1; e2x=1; 
  x0=0.1; 
with joint2; name="SlideZ"; type=transl; bd1="Carrier"; bd2="Block"; 
  with jnt1dof; 
  e1z=1; e2z=1; 
  x0=-0.05; 
with lfrc1; name="Spring"; bd1="Base0"; bd2="Block";   type=elast; 
    ro1x=; ro1y=; ro1z=; ro2x=; ro2y=; ro2z=; 
  dissmatrix=30#0#12#0#0#0#0#20#0#0#0#0#-15#0#40#0#0#0#0#0#0#5#0#0#0#0#0#0#5#0#0#0#0#0#0#5#;
  c11=400; c12=; c13=150; c14=; c15=; c16=; c21=; c22=300; c23=; 
  c24=; c25=; c26=; c31=-250; c32=; c33=900; c34=; c35=; c36=; 
  c41=; c42=; c43=; c44=50; c45=; c46=; c51=; c52=; c53=; 
  c54=; c55=50; c56=; c61=; c62=; c63=; c64=; c65=; c66=50; 
  ncoils=7; radius=150; drod=4;
with end;
)";

class ExactJacobianRun : public fixtures::ModelRunFixture {
 protected:
  void SetUp() override {
    ModelRunFixture::SetUp();
    Dir = fs::temp_directory_path() / ("zq-exactjm-" + std::to_string(::getpid()));
    InstallModelRunPasses();
  }
  void TearDown() override {
    UseJacobians = true;
    ModelRunFixture::TearDown();
    std::error_code ec;
    fs::remove_all(Dir, ec);
  }
  fs::path Write(const std::string& Name) {
    const fs::path d = Dir / Name;
    fs::create_directories(d);
    std::ofstream(d / "input.dat", std::ios::binary) << SlidesText;
    return d;
  }
  bool Open() {
    Write("Slides");
    base::DataDirectory = Dir.string();
    SimulationModelName = "Slides";
    return MainObject->OpenObject(nullptr, "", false);
  }
  // Coordinates and velocities, accepted and predicted alike.
  static void SetState(TSimSubsystem& ss, const double (&q)[2], const double (&v)[2]) {
    for (int i = 1; i <= 2; ++i) {
      ss.xss[1][i] = ss.IntegrSet.pred_[1][i] = q[i - 1];
      ss.xss[2][i] = ss.IntegrSet.pred_[2][i] = v[i - 1];
    }
  }
  fs::path Dir;
};

// A force pass makes every subsystem's mass matrix, and so the tree's,
// symmetric exactly when the model does not use its exact Jacobians.
TEST_F(ExactJacobianRun, TheMassMatricesAreSymmetricOnlyWithoutExactJacobians) {
  ASSERT_TRUE(Open()) << Shown();
  TSimSubsystem* ss = GetSimSubsystem(1);
  TTreeInfo* tree = GetTreeInfo(1);
  ASSERT_NE(ss, nullptr);
  ASSERT_NE(tree, nullptr);
  for (bool exact : {true, false, true}) {
    SCOPED_TRACE(exact);
    MainObject->UseExactJM = exact;
    SetState(*ss, {0.1, -0.05}, {0.0, 0.0});
    TreeEquationServices.EvaluateTreeEquations(1);
    for (int s = 1; s <= SimSubsystemCount(); ++s) EXPECT_EQ(GetSimSubsystem(s)->sSimmetricMassMatrix, !exact) << s;
    EXPECT_EQ(tree->SimmetricMassMatrix(), !exact);
  }
}

// With exact Jacobians the assembled iteration matrix is, in both
// triangles, the mass matrix (3 on x, 1 on z, nothing between: the slides
// are orthogonal) plus alpha2 times the coordinate derivatives and alpha
// times the velocity derivatives of the generalized forces, here by central
// differences of the model's own force evaluation. The force's matrices are
// not symmetric, and neither are these derivatives.
TEST_F(ExactJacobianRun, TheIterationMatrixIsTheMassMatrixPlusTheForceDerivatives) {
  ASSERT_TRUE(Open()) << Shown();
  TSimSubsystem* ss = GetSimSubsystem(1);
  TTreeInfo* tree = GetTreeInfo(1);
  ASSERT_NE(ss, nullptr);
  ASSERT_NE(tree, nullptr);
  ASSERT_EQ(ss->SizeCount(), 2);
  const double q[2] = {0.12, -0.07}, v[2] = {0.3, -0.2};
  const double alpha = 0.7, alpha2 = 1.9;

  // dF_i/dq_j and dF_i/dv_j by central differences.
  double Jq[2][2], Jv[2][2];
  const double h = 1e-6;
  for (int which : {1, 2})
    for (int j = 0; j < 2; ++j) {
      double F[2][2];
      for (int side = 0; side < 2; ++side) {
        double qq[2] = {q[0], q[1]}, vv[2] = {v[0], v[1]};
        (which == 1 ? qq : vv)[j] += side == 0 ? h : -h;
        SetState(*ss, qq, vv);
        std::vector<std::vector<double>> G;
        MainObject->FirstTreeGeneralizedForces(G);
        ASSERT_EQ(G.size(), 1u);
        ASSERT_EQ(G[0].size(), 2u);
        F[side][0] = G[0][0];
        F[side][1] = G[0][1];
      }
      for (int i = 0; i < 2; ++i) (which == 1 ? Jq : Jv)[i][j] = (F[0][i] - F[1][i]) / (2 * h);
    }
  ASSERT_GT(std::fabs(Jq[0][1] - Jq[1][0]), 100) << "the stiffness must couple x and z unequally";
  ASSERT_GT(std::fabs(Jv[0][1] - Jv[1][0]), 10) << "the damping must couple x and z unequally";

  MainObject->UseExactJM = true;
  UseJacobians = true;
  SetState(*ss, q, v);
  tree->Set_GAlpha(alpha);
  tree->Set_GAlpha2(alpha2);
  tree->SetMMCompute(true);
  TreeEquationServices.EvaluateTreeEquations(1);
  ASSERT_FALSE(tree->SimmetricMassMatrix());
  MainObject->ShouldRefreshJacobian = true;
  TreeEquationServices.AssembleTreeMassMatrix(1);
  ASSERT_TRUE(tree->GMassMatrix);
  ASSERT_FALSE(tree->MassMatrixSymmetric());
  const double M[2][2] = {{3, 0}, {0, 1}};
  double scale = 0;
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) scale = std::max(scale, std::fabs(alpha2 * Jq[i][j]));
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j)
      EXPECT_NEAR(tree->GMassMatrix[i + 1][j + 1], M[i][j] + alpha2 * Jq[i][j] + alpha * Jv[i][j], 1e-6 * scale)
          << "row " << i + 1 << " column " << j + 1;
}

// The state of a run at time T from its frames (t, x1, x2, v1, v2, a1, a2):
// the quintic through the positions, rates and accelerations of the two
// frames around T (an error far below the tolerance over one output step).
std::vector<double> StateAt(const std::vector<std::vector<double>>& Frames, double T) {
  for (size_t k = 1; k < Frames.size(); ++k) {
    const std::vector<double>&f0 = Frames[k - 1], &f1 = Frames[k];
    if (T < f0[0] || T > f1[0]) continue;
    const double h = f1[0] - f0[0], s = (T - f0[0]) / h, s2 = s * s, s3 = s2 * s, s4 = s3 * s, s5 = s4 * s;
    const double H0 = 1 - 10 * s3 + 15 * s4 - 6 * s5, H1 = s - 6 * s3 + 8 * s4 - 3 * s5,
                 H2 = (s2 - 3 * s3 + 3 * s4 - s5) / 2, H3 = (s3 - 2 * s4 + s5) / 2, H4 = -4 * s3 + 7 * s4 - 3 * s5,
                 H5 = 10 * s3 - 15 * s4 + 6 * s5;
    std::vector<double> x(2);
    for (size_t i = 0; i < 2; ++i)
      x[i] = H0 * f0[1 + i] + H1 * h * f0[3 + i] + H2 * h * h * f0[5 + i] + H3 * h * h * f1[5 + i] +
             H4 * h * f1[3 + i] + H5 * f1[1 + i];
    return x;
  }
  return {};
}

// The batch runner with --exactjm: under the methods that form an iteration
// matrix (Park and Gear 2) the run computes the exact Jacobians and ends
// where the run with the elements' Jacobians ends: the positions at the
// last output point of the element run, the exact run's taken between its
// own frames. The two runs take different steps, so they differ by the
// method's global error at the tolerance 1e-8 over the run, bounded here by
// 100 times the tolerance (1e-6, against positions of order 0.1 at the
// start).
TEST_F(ExactJacobianRun, ARunWithExactJacobiansEndsWhereTheElementJacobiansRunEnds) {
  const double tol = 1e-8;
  for (const char* method : {"park", "gear2"}) {
    SCOPED_TRACE(method);
    std::vector<std::vector<double>> frames[2];
    std::string summaries;
    for (int exact = 0; exact < 2; ++exact) {
      const fs::path dir = Write(std::string(method) + (exact ? "Exact" : "Element"));
      std::vector<std::string> args = {"/b",           std::string("--method=") + method, "--tol=1e-8", "--end=1",
                                       "--step=0.01", "--double",                         dir.string()};
      if (exact) args.insert(args.begin() + 1, "--exactjm");
      TBatchOptions options;
      std::string error;
      ASSERT_TRUE(ParseBatchArguments(args, options, error)) << error;
      EXPECT_EQ(options.ExactJacobians, exact == 1);
      const int evaluations = MainObject->GeneralizedForceEvaluations;
      std::ostringstream out, err;
      ASSERT_EQ(RunModelDirectories(options, out, err), 0) << out.str() << err.str();
      summaries += out.str();
      // Only the exact run differentiates the generalized forces.
      if (exact)
        EXPECT_GT(MainObject->GeneralizedForceEvaluations, evaluations);
      else
        EXPECT_EQ(MainObject->GeneralizedForceEvaluations, evaluations);
      frames[exact] = fixtures::Frames(dir / (dir.filename().string() + ".xva"), 2);
      ASSERT_GT(frames[exact].size(), 50u) << out.str();
    }
    // The last frame of the element run within the exact run's frames.
    const std::vector<double>* last = nullptr;
    for (const auto& f : frames[0])
      if (f[0] <= frames[1].back()[0]) last = &f;
    ASSERT_NE(last, nullptr);
    EXPECT_GT((*last)[0], 0.99) << summaries;
    const std::vector<double> x = StateAt(frames[1], (*last)[0]);
    ASSERT_EQ(x.size(), 2u);
    for (size_t i = 0; i < 2; ++i) EXPECT_NEAR(x[i], (*last)[1 + i], 100 * tol) << "coordinate " << i + 1 << "\n" << summaries;
  }
}

}  // namespace

namespace {

// The exact Jacobians are a way of forming the Jacobians; a configuration
// text without "jacobian = true" leaves the Jacobians off, and the implicit
// steps then solve subsystem by subsystem with the subsystems' own
// matrices, where the exact Jacobians never arrive. Asked for on the
// command line they switch the Jacobians on for that run: every output
// interval recomputes them (the step loop asks for fresh ones), so a run of
// ten intervals differentiates the generalized forces far more often than
// the one computation at the run's start.
TEST_F(ExactJacobianRun, TheCommandLinesExactJacobiansReachTheStepsWhereTheSettingsLeaveTheJacobiansOff) {
  ASSERT_TRUE(Open()) << Shown();
  const int before = MainObject->GeneralizedForceEvaluations;
  MainObject->ComputeGlobalJacobians(false);
  const int perJacobian = MainObject->GeneralizedForceEvaluations - before;
  ASSERT_GT(perJacobian, 0);
  const auto configuration = BatchRunHooks.UseConfiguration;
  BatchRunHooks.UseConfiguration = [&](const std::string& Dir, const std::string& Name) {
    TRunConfiguration c = configuration ? configuration(Dir, Name) : TRunConfiguration{};
    UseJacobians = false;
    return c;
  };
  for (const char* method : {"park", "gear2"}) {
    SCOPED_TRACE(method);
    const fs::path dir = Write(std::string(method) + "Off");
    TBatchOptions options;
    std::string error;
    ASSERT_TRUE(ParseBatchArguments({"/b", "--exactjm", std::string("--method=") + method, "--tol=1e-8", "--end=0.1",
                                     "--step=0.01", "--noxva", dir.string()},
                                    options, error))
        << error;
    UseJacobians = false;
    const int start = MainObject->GeneralizedForceEvaluations;
    std::ostringstream out, err;
    ASSERT_EQ(RunModelDirectories(options, out, err), 0) << out.str() << err.str();
    EXPECT_GE(MainObject->GeneralizedForceEvaluations - start, 10 * perJacobian) << out.str();
    EXPECT_NE(out.str().find("jacobians: the model's exact force Jacobians (--exactjm), switched on"),
              std::string::npos)
        << out.str();
  }
}

}  // namespace
