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

#include "curves/ContinuumList.h"
#include "model/forces/ExternalInterface.h"
#include "curves/CurveKinds.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/forcelaws/ScalarLawElements.h"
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

// The same with the base point at the block's own line through the origin:
// the coordinate is |q|, and the force along the line from the base point
// makes a law F(x, v) act as F(q, q') on either side.
std::string CentredModelText(double Mass, double X0, const std::vector<TLawForce>& Forces,
                             const std::string& Extra = "") {
  std::string s = BlockModelText(Mass, X0, Forces, Extra);
  for (size_t at = s.find("ro1x=-2;"); at != std::string::npos; at = s.find("ro1x=-2;")) s.replace(at, 8, "ro1x=;");
  return s;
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

// A curve's text as a record value: its nodes (x, y) joined by lines.
std::string CurveText(const std::vector<std::pair<double, double>>& P) {
  curves::TCustomContinuum c;
  for (auto [x, y] : P) c.Add(new curves::TLine(x, y));
  std::string text;
  c.WriteToString(text, 4);
  return "{\n" + text + "}";
}

// The times at which q passes 0 downwards, interpolated between frames.
std::vector<double> DownCrossings(const std::vector<std::vector<double>>& F) {
  std::vector<double> t;
  for (size_t i = 1; i < F.size(); ++i)
    if (F[i - 1][1] > 0 && F[i][1] <= 0)
      t.push_back(F[i - 1][0] + (F[i][0] - F[i - 1][0]) * F[i - 1][1] / (F[i - 1][1] - F[i][1]));
  return t;
}

// The mean time between successive downward crossings.
double MeanPeriod(const std::vector<std::vector<double>>& F) {
  const std::vector<double> t = DownCrossings(F);
  if (t.size() < 2) return NAN;
  return (t.back() - t.front()) / double(t.size() - 1);
}

// The times of the extrema of q (sign changes of q') and q there, from the
// frames by parabolic interpolation of the three frames around each.
struct TExtremum {
  double t, q;
};
std::vector<TExtremum> Extrema(const std::vector<std::vector<double>>& F) {
  std::vector<TExtremum> e;
  for (size_t i = 1; i + 1 < F.size(); ++i) {
    const double a = F[i - 1][1], b = F[i][1], c = F[i + 1][1];
    if (!((b > a && b >= c) || (b < a && b <= c))) continue;
    const double den = a - 2 * b + c;
    const double s = den != 0 ? 0.5 * (a - c) / den : 0;
    e.push_back({F[i][0] + s * (F[i + 1][0] - F[i][0]), b - 0.25 * (a - c) * s});
  }
  return e;
}

// Maxwell element (spring c in series with a linear damper d, no parallel
// spring) beside a spring k: with u = q - q0 (the law's length is taken at
// the start) and y the damper's travel,
//   m q'' = -k q - c (u - y),   d y' = c (u - y),
// a third-order linear system whose modal solution is computed here. The
// curve law with a straight spring and damper curve is the same pair.
TEST_F(ScalarLawRun, AMaxwellElementFollowsTheModalSolution) {
  const double m = 2, k = 100, c = 300, d = 20, q0 = 0.1;
  const std::string text =
      BlockModelText(m, q0, {Spring(k), {"Maxwell", "eplast", "c=300; c1=; d=20; l0=; d2=0; v1=0; "}});
  // The same pair given as a straight spring curve and damper curve.
  const std::string curves = BlockModelText(
      m, q0,
      {Spring(k),
       {"Curves", "eplast_nonl",
        "spring=" + CurveText({{-1, -c}, {1, c}}) + "; damper=" + CurveText({{-1, -d}, {1, d}}) + ";"}});
  Eigen::Matrix3d A;
  A << 0, 1, 0, -(k + c) / m, 0, c / m, c / d, 0, -c / d;
  const Eigen::Vector3d b(0, c * q0 / m, -c * q0 / d);
  const Eigen::Vector3d zeq = -A.partialPivLu().solve(b);
  Eigen::EigenSolver<Eigen::Matrix3d> es(A);
  const Eigen::Matrix3cd V = es.eigenvectors();
  const Eigen::Vector3cd lambda = es.eigenvalues();
  const Eigen::Vector3cd coef = V.partialPivLu().solve((Eigen::Vector3d(q0, 0, 0) - zeq).cast<std::complex<double>>());
  // The law's state is integrated with the bodies by every method, the
  // implicit ones with the law's entry in their iteration matrix; the
  // second-order methods (Park, Gear 2) follow to their local tolerance.
  struct TCase {
    const char* Method;
    double Tolerance;
  };
  for (const TCase& run : {TCase{"bdf", 1e-6}, TCase{"rk", 1e-6}, TCase{"park", 1e-5}, TCase{"gear2", 1e-5},
                           TCase{"curves", 1e-6}}) {
    const bool byCurves = std::string(run.Method) == "curves";
    const char* method = byCurves ? "bdf" : run.Method;
    SCOPED_TRACE(run.Method);
    const auto F = Run(std::string("Maxwell") + run.Method, byCurves ? curves : text, 2, 1.0, 0.01, method);
    ASSERT_GE(F.size(), 100u) << Summary;
    double worst = 0;
    for (const auto& f : F) {
      Eigen::Vector3cd e;
      for (int i = 0; i < 3; ++i) e[i] = coef[i] * std::exp(lambda[i] * f[0]);
      const Eigen::Vector3d z = (V * e).real() + zeq;
      // Frame: t, q, Y, q', y, q'', y'.
      worst = std::max({worst, std::fabs(f[1] - z[0]), std::fabs(f[3] - z[1]), std::fabs(f[4] - z[2])});
    }
    EXPECT_LT(worst, run.Tolerance);
  }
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
  const std::vector<TExtremum> e = Extrema(F);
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

// A symmetric bilinear table, F = -k1 u within |u| <= a and steeper by k2
// beyond: released at rest from A > a, the block swings harmonically with
// sqrt(k2/m) about the outer line's zero u_c = a - k1 a / k2 until it meets
// a, then with sqrt(k1/m) about 0; a quarter period is the sum of the two
// times.
TEST_F(ScalarLawRun, ABilinearTableSwingsWithThePiecewiseHarmonicPeriod) {
  const double m = 1, k1 = 100, k2 = 400, a = 0.05, A = 0.1;
  const double w1 = std::sqrt(k1 / m), w2 = std::sqrt(k2 / m), uc = a - k1 * a / k2;
  const double tOuter = std::acos((a - uc) / (A - uc)) / w2;
  const double va = w2 * std::sqrt((A - uc) * (A - uc) - (a - uc) * (a - uc));
  const double tInner = std::asin(a / std::hypot(a, va / w1)) / w1;
  const double T = 4 * (tOuter + tInner);
  const double Fa = k1 * a, F1 = k1 * a + k2 * (1 - a);
  const std::string curve = CurveText({{-1, F1}, {-a, Fa}, {0, 0}, {a, -Fa}, {1, -F1}});
  const auto F = Run("Bilinear",
                     BlockModelText(m, A, {{"Table", "points", "argument=x; adjustment=x; origin_x=2; origin_y=0; "
                                                                "multiplier=1; curve=" + curve + ";"}}),
                     1, 1.0, 0.0005);
  ASSERT_GE(F.size(), 1000u) << Summary;
  EXPECT_NEAR(MeanPeriod(F), T, 1e-6 * T);
  // Between the two stiffnesses' own periods.
  EXPECT_LT(T, 2 * M_PI / w1);
  EXPECT_GT(T, 2 * M_PI / w2);
}

// A selecting family of two springs, chosen by an identifier: each choice
// swings with its own spring's period.
TEST_F(ScalarLawRun, ALineListSwingsWithTheTableItsIdentifierSelects) {
  curves::TContinuumList family;
  for (double k : {100.0, 400.0}) {
    curves::TCustomContinuum* c = family.AddNew();
    c->Add(new curves::TLine(1.0, k));
    c->Add(new curves::TLine(3.0, -k));
  }
  const std::string lines = "{\n" + family.WriteToString(4) + "}";
  for (int sel : {1, 2}) {
    SCOPED_TRACE(sel);
    const double k = sel == 1 ? 100 : 400;
    const auto F = Run("Family" + std::to_string(sel),
                       BlockModelText(1, 0.1,
                                      {{"Family", "linelist",
                                        "argument=x; lineidentifier=sel; contident=false; lines=" + lines + ";"}},
                                      "with const;\n  cnst=(sel# " + std::to_string(sel) + ");\n"),
                       1, 1.0, 0.0005);
    ASSERT_GE(F.size(), 1000u) << Summary;
    EXPECT_NEAR(MeanPeriod(F), 2 * M_PI / std::sqrt(k), 1e-6);
  }
}

// Hysteresis under a prescribed cycle q = 1.5 - 1.5 cos(2 pi t) between 0
// and 3 (a driven joint): loading runs up branches 1, 4 and 3, unloading
// from the top of branch 3 down the generated branch (there branch 5) and
// branch 2, so the force's work over a cycle is minus the area between
// the upper branches 4, 3 and the lower ones 2, 5, computed here from
// their points.
TEST_F(ScalarLawRun, HysteresisWorkPerCycleIsTheLoopArea) {
  const std::vector<std::pair<double, double>> P{{0, 0}, {1, 100}, {2, 250}, {3, 350}, {4, 450}, {2, 150}};
  auto area = [](const std::vector<std::pair<double, double>>& Upper, const std::vector<std::pair<double, double>>& Lower) {
    auto integral = [](const std::vector<std::pair<double, double>>& L) {
      double s = 0;
      for (size_t i = 1; i < L.size(); ++i) s += 0.5 * (L[i].second + L[i - 1].second) * (L[i].first - L[i - 1].first);
      return s;
    };
    return integral(Upper) - integral(Lower);
  };
  const double loop = area({P[1], P[2], P[3]}, {P[1], P[5], P[3]});
  ASSERT_DOUBLE_EQ(loop, 100);
  std::string points = "{";
  for (auto [x, y] : P) points += " '" + std::to_string(x) + "' '" + std::to_string(y) + "' '0'";
  points += " }";
  const std::string text = R"(with main; version=90 ;
  type=mbs;  autogravity=false;  symbolic = false; size=1; scene=0; 
  objectidentifier=ZQObject;
with body1; name="Block"; ppjoint=0; 
  m=1; ixx=0.1; ixy=; ixz=; iyy=0.1; iyz=; izz=0.1; rcx=; rcy=; rcz=; 
with joint1; name="Drive"; type=comm; bd1="Base0"; bd2="Block"; 
  with et; type=tt; ex=1; ey=0; ez=0; coord0=0; 
  functiontype=expression;
  function=1.5-1.5*cos(2*3.14159265358979*t);
    with hidden_etv;
with scalarforce; name="NoName"; type=none;
with bfrc; name="Loop"; bd1="Base0"; bd2="Block"; 
    ro1x=-2; ro1y=; ro1z=; ro2x=; ro2y=; ro2z=; 
with scalarforce; name="Loop"; type=hysteresis;
  loading=stretching; origin_x=2; points=)" + points +
                           R"(; points_1=1-2; points_2=2,6; points_3=3-4; points_4=2-3; points_5=6,4; points_6=4-5; 
with end;
)";
  // The force and the coordinate at every output point.
  struct TSample {
    double t, x, F;
  };
  std::vector<TSample> samples;
  auto results = RunModelPasses.ComputeResults;
  RunModelPasses.ComputeResults = [&] {
    if (results) results();
    TSimSubsystem* ss = GetSimSubsystem(1);
    auto* e = ss && ss->BipolarFrcList.Count() > 0 ? dynamic_cast<TSimBipolarFrc*>(ss->BipolarFrcList.Get(0)) : nullptr;
    if (!e) return;
    e->Compute();
    samples.push_back({e->beT, e->x_, e->Value});
  };
  Run("Hysteresis", text, 1, 2.0, 0.0005);
  ASSERT_GE(samples.size(), 3000u) << Summary;
  double work = 0, top = 0;
  for (size_t i = 1; i < samples.size(); ++i) {
    top = std::max(top, samples[i].x);
    if (samples[i - 1].t >= 1 - 1e-9 && samples[i].t <= 2 + 1e-9)
      work += 0.5 * (samples[i].F + samples[i - 1].F) * (samples[i].x - samples[i - 1].x);
  }
  EXPECT_NEAR(top, 5, 1e-3);  // the coordinate is the distance 2 + q
  EXPECT_NEAR(work, -loop, 1e-3 * loop);
}

// The expression "-k*x - c*v" of the model's identifiers: a damped
// oscillator, swinging with w0 sqrt(1 - zeta^2).
TEST_F(ScalarLawRun, AnExpressionLawSwingsWithTheDampedFrequency) {
  const double m = 1, k = 100, c = 2;
  const double w0 = std::sqrt(k / m), zeta = c / (2 * std::sqrt(k * m));
  const double wd = w0 * std::sqrt(1 - zeta * zeta);
  const auto F = Run("Expression",
                     CentredModelText(m, 0.1, {{"Damped", "expression", "f=-k*x - c*v; "}},
                                      "with const;\n  cnst=(k# 100);\n  cnst=(c# 2);\n"),
                     1, 2.0, 0.0005);
  ASSERT_GE(F.size(), 3000u) << Summary;
  EXPECT_NEAR(MeanPeriod(F), 2 * M_PI / wd, 1e-5);
  // The amplitude decays by exp(-zeta w0 T) a period.
  const std::vector<TExtremum> e = Extrema(F);
  ASSERT_GE(e.size(), 4u);
  EXPECT_NEAR(e[3].q / e[1].q, std::exp(-zeta * w0 * 2 * M_PI / wd), 1e-4);
}

// A list of two linear springs acts as one spring of their summed
// stiffness.
TEST_F(ScalarLawRun, AListOfTwoSpringsActsAsTheirSum) {
  const std::string members =
      "\n  with frclist;\n"
      "with scalarforce; name=\"sbFrc1\"; type=linear;\n  f0=0; k=100; l0=2; d=0; q=0; w=0; a=0; \n"
      "with scalarforce; name=\"sbFrc2\"; type=linear;\n  f0=0; k=300; l0=2; d=0; q=0; w=0; a=0; \n"
      "  with listend;\n";
  const auto F = Run("List", BlockModelText(1, 0.1, {{"Pair", "frclist", members}}), 1, 1.0, 0.0005);
  ASSERT_GE(F.size(), 1000u) << Summary;
  EXPECT_NEAR(MeanPeriod(F), 2 * M_PI / std::sqrt(400.0), 1e-6);
}

// The test force library's spring F = -k u0 - d u1 with k = 400: sqrt(k/m).
TEST_F(ScalarLawRun, ALibraryLawSwingsWithItsLibrarysStiffness) {
  auto* lib = new model::TZQExternalInterface;
  ASSERT_TRUE(lib->LoadZQLibrary(std::string(ZQ_EXT_FORCE_LIB_DIR) + "/ext_force_stored.so"));
  model::ExternalLibraryList.Add(lib);
  const auto F = Run("Library",
                     CentredModelText(1, 0.1, {{"User", "library", "libtype=ext_force_stored.so; pvalues=400#0; "}}),
                     1, 1.0, 0.0005);
  model::FreeExternalLibraryList();
  ASSERT_GE(F.size(), 1000u) << Summary;
  EXPECT_NEAR(MeanPeriod(F), 2 * M_PI / 20, 1e-6);
}

}  // namespace
