// The linear force element of the simulation: forces and torques of both
// kinds against closed forms, the balance of the loads, the Jacobian blocks
// against central differences, the bilinear axial law with its preload,
// free and damped oscillation under a test-only RK4, the automatic
// geometry and its texts in a comma-decimal locale.

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale>
#include <random>
#include <string>

#include "model/forces/LinearForce.h"
#include "platform/rtl/FormatSettings.h"
#include "sim/core/forces/SimLinearForce.h"
#include "sim/tests/ForceElementFixtures.h"

#include "sim/tests/TestNumbers.h"

namespace zq::sim::testing {
namespace {

struct LinearForceTest : TForceBodiesFixture {
  std::unique_ptr<model::TLFrc> lf;
  std::mt19937 gen{11};

  std::unique_ptr<model::TLFrc> Make(model::TBody* Body1, model::TBody* Body2, int Kind) {
    auto f = std::make_unique<model::TLFrc>(&input);
    f->SetBody1(Body1);
    f->SetBody2(Body2);
    f->SetElementType(Kind);
    return f;
  }
  static void SetMatrix(model::TExpressionMatrix6& T, const Mat6& K) {
    for (int i = 1; i <= 6; ++i)
      for (int j = 1; j <= 6; ++j) T[i][j] = K(i - 1, j - 1) == 0 ? "" : Num(K(i - 1, j - 1));
  }
  static void SetPoint(model::TLFrc& f, int Index, const Vec3& p) {
    for (int k = 1; k <= 3; ++k) f.SetAttachmentPoint(Index, k, Num(p(k - 1)));
  }
  static void SetEnd(model::TLFrc& f, const Vec3& p) {
    for (int k = 1; k <= 3; ++k) f.SetAttachmentPoint21(k, Num(p(k - 1)));
  }
  Mat6 RandomSpd(double scale) {
    std::uniform_real_distribution<double> u(-1, 1);
    Mat6 A;
    for (int i = 0; i < 6; ++i)
      for (int j = 0; j < 6; ++j) A(i, j) = u(gen);
    return scale * (A * A.transpose() + 6 * Mat6::Identity());
  }
  Vec3 RandomVec(double s) {
    std::uniform_real_distribution<double> u(-s, s);
    return Vec3(u(gen), u(gen), u(gen));
  }
  void RandomPoses() {
    Place(1, RandomVec(1), Rot(0.9, RandomVec(1)));
    Place(2, RandomVec(1), Rot(-0.6, RandomVec(1)));
  }
  void Compute(TSimLFrc& e) {
    loads.clear();
    blocks.clear();
    e.Compute();
  }
};

// Only sCrr = k I: the force on body 2 pulls point 2 back to its rest
// position, body 1 takes the opposite force.
TEST_F(LinearForceTest, DiagonalStiffnessPullsPointTwoBackToItsRest) {
  lf = Make(b1, b2, 0);
  const double k = 3500;
  Mat6 C = Mat6::Zero();
  C.block<3, 3>(0, 0) = k * Mat3::Identity();
  SetMatrix(lf->ElementMatrix, C);
  const Vec3 p1(0.1, -0.2, 0.3), p21(0.4, 0.5, -0.1), p2(-0.3, 0.2, 0.05);
  SetPoint(*lf, 1, p1);
  SetPoint(*lf, 2, p2);
  SetEnd(*lf, p21);
  RandomPoses();
  TSimLFrc e(lf.get());
  e.RefreshExpressions(false);
  Compute(e);
  const Mat3 R1 = E(sb[1]->Ai0).transpose(), R2 = E(sb[2]->Ai0).transpose();
  const Vec3 G1 = E(sb[1]->Ri0) + R1 * p1, G2 = E(sb[2]->Ri0) + R2 * p2;
  const Vec3 P0 = G1 + R1 * (p21 - p1);
  EXPECT_LT((E(e.Force) - k * (P0 - G2)).norm(), 1e-9 * k);
  EXPECT_LT((loads[sb[2]].F - k * (P0 - G2)).norm(), 1e-9 * k);
  EXPECT_LT((loads[sb[1]].F + k * (P0 - G2)).norm(), 1e-9 * k);
  EXPECT_LT((E(e.dR_V) + E(sb[1]->Ai0) * (P0 - G2)).norm(), 1e-12);
}

// Full stiffness and damping, random poses and velocities, with a preload:
// the loads on the two bodies cancel, as forces and as moments about the
// global origin.
TEST_F(LinearForceTest, LoadsOnTheTwoBodiesBalance) {
  for (int kind : {0, 1}) {
    lf = Make(b1, b2, kind);
    SetMatrix(lf->ElementMatrix, RandomSpd(1000));
    if (kind == 0) {
      SetMatrix(lf->DissMatrix, RandomSpd(10));
      lf->Force0[1][1] = "12", lf->Force0[1][2] = "-7", lf->Force0[1][3] = "3";
      SetEnd(*lf, Vec3(0.2, 0.3, 0.9));
    }
    SetPoint(*lf, 1, Vec3(0.1, 0.0, -0.2));
    SetPoint(*lf, 2, Vec3(-0.1, 0.3, 0.2));
    lf->Orientation[1] = M(Rot(0.4, {1, 1, 0}));
    RandomPoses();
    SetTwist(1, RandomVec(2), RandomVec(1));
    SetTwist(2, RandomVec(2), RandomVec(1));
    TSimLFrc e(lf.get());
    e.RefreshExpressions(false);
    Compute(e);
    const Vec6 sum = LoadAboutOrigin(1) + LoadAboutOrigin(2);
    EXPECT_GT(LoadAboutOrigin(2).norm(), 1.0) << kind;
    EXPECT_LT(sum.norm(), 1e-9 * LoadAboutOrigin(2).norm()) << kind;
  }
}

// At the rest position the elastic element gives its preload, turned into
// body-1 axes when it is given in the element frame.
TEST_F(LinearForceTest, AtRestTheForceIsThePreload) {
  for (bool inFrame : {false, true}) {
    lf = Make(b1, b2, 0);
    SetMatrix(lf->ElementMatrix, RandomSpd(500));
    lf->Force0[1][1] = "4", lf->Force0[1][2] = "-2", lf->Force0[1][3] = "9";
    lf->Force0InSCA = inFrame;
    const Mat3 O1 = Rot(0.8, {0.3, -1, 0.5});
    lf->Orientation[1] = M(O1);
    SetPoint(*lf, 1, Vec3(0.1, 0.2, 0.3));
    SetEnd(*lf, Vec3(0.5, -0.4, 1.1));
    RandomPoses();
    TSimLFrc e(lf.get());
    e.RefreshExpressions(false);
    e.AutoComputeGeometry();
    e.RefreshExpressions(false);
    Compute(e);
    const Vec3 f0(4, -2, 9);
    const Vec3 expected = inFrame ? Vec3(O1 * f0) : f0;
    EXPECT_LT((E(sb[1]->Ai0) * E(e.Force) - expected).norm(), 1e-9) << inFrame;
    EXPECT_LT(E(e.dR_V).norm(), 1e-12);
    EXPECT_LT(E(e.dPI_Omega).norm(), 1e-12);
  }
}

// Refreshing again does not turn the numeric blocks into body-1 axes a
// second time.
TEST_F(LinearForceTest, ARepeatedRefreshKeepsTheBlocks) {
  lf = Make(b1, b2, 0);
  SetMatrix(lf->ElementMatrix, RandomSpd(100));
  lf->Orientation[1] = M(Rot(0.7, {0, 0, 1}));
  TSimLFrc e(lf.get());
  e.RefreshExpressions(false);
  const Mat3 once = E(e.sCrr);
  e.RefreshExpressions(false);
  e.RefreshExpressions(true);
  EXPECT_LT((E(e.sCrr) - once).norm(), 1e-12);
}

// J11 is minus the derivative of body 2's load about the global origin
// with respect to its rigid displacement and rotation (position weight) and
// its velocity twist (velocity weight), at unloaded states.
TEST_F(LinearForceTest, JacobianBlocksEqualCentralDifferences) {
  UseJacobians = true;
  for (int kind : {0, 1}) {
    for (int trial = 0; trial < 3; ++trial) {
      lf = Make(b1, b2, kind);
      SetMatrix(lf->ElementMatrix, RandomSpd(1000));
      if (kind == 0) SetMatrix(lf->DissMatrix, RandomSpd(30));
      lf->Orientation[1] = M(Rot(0.3 * trial, {1, 2, 3}));
      SetPoint(*lf, 1, RandomVec(0.3));
      SetPoint(*lf, 2, RandomVec(0.3));
      if (kind == 0) SetEnd(*lf, RandomVec(1));
      RandomPoses();
      TSimLFrc e(lf.get());
      e.RefreshExpressions(false);
      if (kind == 0) {
        e.AutoComputeGeometry();
        e.RefreshExpressions(false);
      }
      const double h = 1e-6;
      for (bool velocity : {false, true}) {
        if (kind == 1 && !velocity) continue;
        tree.Set_GAlpha(velocity ? 1.0 : 0.0);
        tree.Set_GAlpha2(velocity ? 0.0 : 1.0);
        Compute(e);
        const Mat6 J = Blocks(e.J11);
        Mat6 D;
        for (int c = 0; c < 6; ++c) {
          Vec6 lp, lm;
          for (int sgn : {1, -1}) {
            const double step = sgn * h;
            const TVector3 r0 = sb[2]->Ri0;
            const TMatrix3 a0 = sb[2]->Ai0;
            Vec3 d = Vec3::Zero(), phi = Vec3::Zero();
            (c < 3 ? d : phi)(c % 3) = step;
            if (velocity) {
              SetTwist(2, d, phi);
            } else {
              MoveRigidly(2, d, phi);
            }
            Compute(e);
            (sgn > 0 ? lp : lm) = LoadAboutOrigin(2);
            sb[2]->Ri0 = r0, sb[2]->Ai0 = a0;
            SetTwist(2, Vec3::Zero(), Vec3::Zero());
          }
          D.col(c) = -(lp - lm) / (2 * h);
        }
        EXPECT_LT((J - D).norm(), 1e-5 * J.norm()) << "kind " << kind << " velocity " << velocity << "\n"
                                                    << J << "\n\n"
                                                    << D;
      }
    }
  }
}

// The bilinear axial law: slope cAxis up to the play, cAxis + cAxis2
// beyond, continuous at the play; no second branch below -play. At rest
// the element gives its preload, whatever its sign.
TEST_F(LinearForceTest, BilinearAxialCurveAndPreloadOfEitherSign) {
  const double k1 = 2000, k2 = 5000, play = 0.01;
  for (double f : {0.0, 15.0, 60.0, -15.0, -60.0}) {
    lf = Make(&base0, b2, 0);
    Mat6 C = Mat6::Zero(), B = Mat6::Zero();
    C.block<3, 3>(0, 0) = k1 * Mat3::Identity();
    B(2, 2) = k2;
    SetMatrix(lf->ElementMatrix, C);
    lf->Bilinear = true;
    SetMatrix(lf->ElementMatrix2, B);
    lf->dHeight = Num(play);
    lf->Force0[1][3] = Num(f);
    SetEnd(*lf, Vec3(0, 0, 1));
    Place(2, Vec3(0, 0, 1), Mat3::Identity());
    TSimLFrc e(lf.get());
    e.RefreshExpressions(false);
    EXPECT_DOUBLE_EQ(e.cAxis, k1);
    EXPECT_DOUBLE_EQ(e.cAxis2, k2);
    // The axial force on body 2 (along +z) with body 2 pushed down by s
    // (s > 0 compresses: point 2 below its rest).
    auto axial = [&](double s) {
      Place(2, Vec3(0, 0, 1 - s), Mat3::Identity());
      Compute(e);
      return e.Force._[3];
    };
    EXPECT_NEAR(axial(0), f, 1e-9) << f;
    // Where the total deflection x = s + fst crosses the play.
    const double sPlay = play - e.fst;
    const double eps = 1e-4;
    auto slope = [&](double s) { return (axial(s + eps) - axial(s - eps)) / (2 * eps); };
    EXPECT_NEAR(slope(sPlay - 0.003), k1, 1e-6 * k1) << f;
    EXPECT_NEAR(slope(sPlay + 0.003), k1 + k2, 1e-6 * k1) << f;
    EXPECT_NEAR(axial(sPlay + 1e-9), axial(sPlay - 1e-9), 1e-4) << f;
    EXPECT_NEAR(slope(sPlay - 0.5), k1, 1e-6 * k1) << f;  // far below -play: still k1
  }
}

TEST(LinearForceStatics, StaticDeflectionCases) {
  double beyond = 0;
  EXPECT_EQ(TSimLFrc::StaticDeflection(0, 10, 5, 0.1, beyond), 0);
  EXPECT_EQ(beyond, 0);
  // Within the play: f / cAxis.
  EXPECT_DOUBLE_EQ(TSimLFrc::StaticDeflection(0.5, 10, 5, 0.1, beyond), 0.05);
  // Beyond +play: equilibrium of both stiffnesses.
  const double x = TSimLFrc::StaticDeflection(3, 10, 5, 0.1, beyond);
  EXPECT_NEAR(10 * x + 5 * (x - 0.1), 3, 1e-12);
  EXPECT_NEAR(beyond, x - 0.1, 1e-15);
  // Below -play: only cAxis, nothing beyond.
  EXPECT_DOUBLE_EQ(TSimLFrc::StaticDeflection(-3, 10, 5, 0.1, beyond), -0.3);
  EXPECT_EQ(beyond, 0);
  // No axial stiffness at all: one past the play on the side of the force.
  EXPECT_DOUBLE_EQ(TSimLFrc::StaticDeflection(-3, 0, 0, 0.1, beyond), -1.1);
}

// A disabled element and one whose body 2 is "External" give no force; the
// dissipative kind has no preload and dR_V is minus the relative velocity.
TEST_F(LinearForceTest, DisabledOrExternalGivesNoForceAndDissipativeReadsVelocities) {
  lf = Make(b1, &external, 0);
  SetMatrix(lf->ElementMatrix, RandomSpd(100));
  lf->Force0[1][1] = "5";
  {
    TSimLFrc e(lf.get());
    e.RefreshExpressions(false);
    RandomPoses();
    Compute(e);
    EXPECT_FALSE(e.ForceComputed);
    EXPECT_EQ(E(e.Force).norm(), 0);
    EXPECT_TRUE(loads.empty());
  }
  lf = Make(b1, b2, 1);
  Mat6 C = Mat6::Zero();
  C.block<3, 3>(0, 0) = 40 * Mat3::Identity();
  SetMatrix(lf->ElementMatrix, C);
  lf->Force0[1][1] = "5";
  TSimLFrc e(lf.get());
  e.RefreshExpressions(false);
  RandomPoses();
  SetTwist(1, RandomVec(1), RandomVec(1));
  SetTwist(2, RandomVec(1), RandomVec(1));
  e.SetEnabled(false);
  Compute(e);
  EXPECT_EQ(E(e.Force).norm(), 0);
  EXPECT_TRUE(loads.empty());
  e.SetEnabled(true);
  Compute(e);
  TVector3 v1(0.0), v2(0.0);
  sb[1]->GetBodyVeloc(e.LocalPoints[1], v1, 0, false);
  sb[2]->GetBodyVeloc(e.LocalPoints[2], v2, 0, false);
  const Vec3 G1 = E(e.GlobalPoints[1]), G2 = E(e.GlobalPoints[2]);
  const Vec3 u = E(sb[1]->Ai0) * (E(v1) + E(sb[1]->Omi0).cross(G2 - G1) - E(v2));
  EXPECT_LT((E(e.dR_V) + u).norm(), 1e-12);
  EXPECT_LT((E(sb[1]->Ai0) * E(e.Force) - 40 * u).norm(), 1e-9);
}

// Results: the force on body 2 and its torque, both in body-1 axes.
TEST_F(LinearForceTest, ResultsAreInBodyOneAxes) {
  lf = Make(b1, b2, 0);
  SetMatrix(lf->ElementMatrix, RandomSpd(300));
  SetEnd(*lf, Vec3(0.3, 0.1, 0.4));
  RandomPoses();
  TSimLFrc e(lf.get());
  e.RefreshExpressions(false);
  Compute(e);
  lf->ClearResults();
  e.ComputeResults();
  ASSERT_GE(lf->Results.size(), 6u);
  const Vec3 f = E(sb[1]->Ai0) * E(e.Force);
  // M: the torque on body 2 in body-1 axes, from its body-2 form.
  const Vec3 m = E(sb[1]->Ai0) * E(sb[2]->Ai0).transpose() * E(e.Moments[2]);
  for (int k = 0; k < 3; ++k) {
    ASSERT_EQ(lf->Results[size_t(k)].size(), 1u);
    EXPECT_FLOAT_EQ(lf->Results[size_t(k)].back(), float(f(k)));
    EXPECT_FLOAT_EQ(lf->Results[size_t(k + 3)].back(), float(m(k)));
  }
}

// ---------------------------------------------------------------- dynamics

// Excited along an eigenvector of (J^T K J, M), the body oscillates at that
// eigenfrequency; J maps the body's displacement and rotation to the
// element's deflection.
TEST_F(LinearForceTest, ABodyOnTheElementOscillatesAtItsEigenfrequencies) {
  lf = Make(&base0, b2, 0);
  Mat6 C = RandomSpd(400);
  SetMatrix(lf->ElementMatrix, C);
  const Vec3 p2(0.15, -0.1, 0.2), r2(0.3, 0.2, 0.9);
  SetPoint(*lf, 1, Vec3(0, 0, 0));
  SetPoint(*lf, 2, p2);
  SetEnd(*lf, r2 + p2);
  Place(2, r2, Mat3::Identity());
  const double m = 2.0;
  Mat3 Jb;
  Jb << 0.3, 0.02, 0, 0.02, 0.5, 0.01, 0, 0.01, 0.4;
  TSimLFrc e(lf.get());
  e.RefreshExpressions(false);
  // Deflection (e, theta) = -[[I, -p~], [0, I]] (u, phi) for body-origin
  // displacement u and rotation phi (base fixed, identity frames).
  Mat6 J = Mat6::Zero();
  J.block<3, 3>(0, 0) = -Mat3::Identity();
  J.block<3, 3>(0, 3) = Tilde(p2);
  J.block<3, 3>(3, 3) = -Mat3::Identity();
  const Mat6 K = J.transpose() * C * J;
  Mat6 Mm = Mat6::Zero();
  Mm.block<3, 3>(0, 0) = m * Mat3::Identity();
  Mm.block<3, 3>(3, 3) = Jb;
  Eigen::GeneralizedSelfAdjointEigenSolver<Mat6> eig(K, Mm);
  TRigidRK4 rk{*this, e, m, Jb};
  for (int mode : {0, 3, 5}) {
    const double w = std::sqrt(eig.eigenvalues()(mode));
    const Vec6 v = eig.eigenvectors().col(mode);
    const double amp = 1e-6 / v.norm();
    TRigidRK4::S s;
    s.r = r2 + amp * v.head<3>();
    s.q = Eigen::Quaterniond(ExpRot(amp * v.tail<3>()));
    s.v = s.w = Vec3::Zero();
    const double T = 2 * M_PI / w, h = T / 400;
    std::vector<double> ts, ys;
    for (int i = 0; i <= 2400; ++i) {
      const Eigen::AngleAxisd aa(s.q);
      Vec6 q;
      q << s.r - r2, aa.angle() * aa.axis();
      ts.push_back(i * h);
      ys.push_back(v.dot(Mm * q));
      s = rk.Step(s, h);
    }
    EXPECT_NEAR(2 * MeanHalfPeriod(ts, ys), T, 1e-4 * T) << "mode " << mode;
  }
}

// One damped freedom: the zero crossings follow wd = w0 sqrt(1 - zeta^2).
TEST_F(LinearForceTest, OneDampedFreedomOscillatesAtTheDampedFrequency) {
  lf = Make(&base0, b2, 0);
  const double k = 800, m = 2.0, zeta = 0.3;
  const double c = 2 * zeta * std::sqrt(k * m);
  Mat6 C = Mat6::Zero(), D = Mat6::Zero();
  C(2, 2) = k;
  D(2, 2) = c;
  SetMatrix(lf->ElementMatrix, C);
  SetMatrix(lf->DissMatrix, D);
  SetEnd(*lf, Vec3(0, 0, 1));
  Place(2, Vec3(0, 0, 1), Mat3::Identity());
  TSimLFrc e(lf.get());
  e.RefreshExpressions(false);
  TRigidRK4 rk{*this, e, m, Mat3::Identity()};
  TRigidRK4::S s;
  s.r = Vec3(0, 0, 1.001);
  s.q = Eigen::Quaterniond::Identity();
  s.v = s.w = Vec3::Zero();
  const double w0 = std::sqrt(k / m), wd = w0 * std::sqrt(1 - zeta * zeta);
  const double h = 2 * M_PI / wd / 1000;
  std::vector<double> ts, ys;
  for (int i = 0; i <= 3000; ++i) {
    ts.push_back(i * h);
    ys.push_back(s.r.z() - 1);
    s = rk.Step(s, h);
  }
  EXPECT_NEAR(MeanHalfPeriod(ts, ys), M_PI / wd, 1e-5 * M_PI / wd);
}

// ---------------------------------------------------------------- geometry

struct CommaPunct : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  std::string do_grouping() const override { return "\3"; }
};

// After AutoComputeGeometry the element is at rest, and the texts it wrote
// read back to 15 digits even while the process formats with a comma.
TEST_F(LinearForceTest, AutoComputedGeometryIsAtRestAndItsTextsUseAPoint) {
  const std::locale oldLocale = std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
  const std::string oldC = std::setlocale(LC_NUMERIC, nullptr);
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");  // when the system has it
  SetLocaleSeparators(",", ".");
  const TFormatSettings oldSettings = FormatSettings;
  FormatSettings.DecimalSeparator = ",";
  lf = Make(b1, b2, 0);
  SetMatrix(lf->ElementMatrix, RandomSpd(300));
  lf->Orientation[1] = M(Rot(0.5, {1, 0, 1}));
  SetPoint(*lf, 1, Vec3(0.125, -0.25, 0.5));
  SetEnd(*lf, Vec3(0.7, 0.3, -0.2));
  RandomPoses();
  TSimLFrc e(lf.get());
  e.RefreshExpressions(false);
  e.AutoComputeGeometry();
  const TVector3 lp2 = e.LocalPoints[2];
  std::string texts[3];
  for (int k = 1; k <= 3; ++k) texts[k - 1] = lf->GetAttachmentPoint(2, k);
  std::setlocale(LC_NUMERIC, oldC.c_str());
  std::locale::global(oldLocale);
  ClearLocaleSeparators();
  FormatSettings = oldSettings;
  for (int k = 1; k <= 3; ++k) {
    const std::string& t = texts[k - 1];
    EXPECT_EQ(t.find(','), std::string::npos) << t;
    char* end = nullptr;
    const double v = std::strtod(t.c_str(), &end);
    EXPECT_EQ(*end, '\0') << t;
    EXPECT_NEAR(v, lp2._[k], 1e-14 * (1 + std::fabs(lp2._[k]))) << t;
  }
  e.RefreshExpressions(false);
  Compute(e);
  EXPECT_LT(E(e.dR_V).norm(), 1e-13);
  EXPECT_LT(E(e.dPI_Omega).norm(), 1e-13);
  EXPECT_LT(E(e.Force).norm(), 1e-9);
}

}  // namespace
}  // namespace zq::sim::testing
