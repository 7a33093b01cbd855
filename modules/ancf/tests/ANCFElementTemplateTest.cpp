// The element template: rigid and natural forms, the damping matrix of the
// forms, the floating-frame and modal matrices, the system matrix, the
// matrix files, failures of Init, and the plate frequencies the element
// gives.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "modules/ancf/ANCFEigenSolver.h"
#include "modules/ancf/tests/ANCFTestSupport.h"
#include "platform/rtl/Files.h"

using namespace zq;
using namespace zq::modules::ancf;
using namespace zq::modules::ancf::testing;
using numerics::TMatrix3;
using numerics::TVector3;

namespace {

constexpr double TwoPi = 6.283185307179586;

bool AllFinite(const TBlockMatrix6x6& B) {
  for (const auto& row : B)
    for (const auto& m : row)
      for (int k = 0; k < 36; ++k)
        if (!std::isfinite(m.data()[k])) return false;
  return true;
}

class ANCFTemplate : public ::testing::Test {
 protected:
  TMessages messages;
  TTestOwner owner;
  TMaterial mat;
};

TEST_F(ANCFTemplate, RigidFormsCarryNoEnergy) {
  struct TCase {
    double eps;
    bool drilling, beam;
  };
  const TCase cases[] = {{0, false, false}, {0.3, false, false}, {-0.4, false, false}, {0, true, false},
                         {0.3, true, false}, {-0.4, true, false}, {0, false, true},   {0, true, true}};
  for (const TCase& c : cases) {
    owner.Drilling = c.drilling;
    owner.Beam = c.beam;
    owner.Fict = 0;
    TANCFRectangleTemplate T(&owner);
    SetPlate(T, 1.0, 0.6, c.eps, mat);
    ASSERT_TRUE(T.Init()) << T.LastError;
    const TDense K = Dense(T.Kqq);
    const double norm = K.MaxAbs();
    for (const auto& phi : RigidForms(T)) {
      const auto Kphi = MulVec(K, phi);
      for (double v : Kphi) ASSERT_LE(std::fabs(v), 1e-10 * norm) << c.eps << " " << c.drilling << " " << c.beam;
    }
  }
}

TEST_F(ANCFTemplate, FictitiousDrillingStiffnessAndRotationForm) {
  // Without drilling rotations the theta z rows of Kqq are 5% of K44 + K55
  // of block [1][1] on the diagonal and -1/3 of that elsewhere (rows sum to
  // zero); FictFreq gives the in-plane rotation form that frequency.
  owner.Fict = 0;
  TANCFRectangleTemplate T(&owner);
  SetPlate(T, 1.0, 0.6, 0.2, mat);
  ASSERT_TRUE(T.Init());
  const double Ed = 0.05 * (T.Kqq[0][0].m22._[1][1] + T.Kqq[0][0].m22._[2][2]);
  for (int i = 0; i < 4; ++i) {
    double row = 0;
    for (int j = 0; j < 4; ++j) {
      EXPECT_DOUBLE_EQ(T.Kqq[size_t(i)][size_t(j)].m22._[3][3], i == j ? Ed : -Ed / 3);
      EXPECT_DOUBLE_EQ(T.Mqq[size_t(i)][size_t(j)].m22._[3][3], T.ITensor._[3][3] / (i == j ? 20 : 100));
      row += T.Kqq[size_t(i)][size_t(j)].m22._[3][3];
    }
    EXPECT_NEAR(row, 0, 1e-12 * Ed);
  }
  // With FictFreq f the in-plane rotation r has r^T K r / r^T M r = (2 pi f)^2
  // over the matrices of the natural-form analysis.
  owner.Fict = 3;
  TANCFRectangleTemplate F(&owner);
  SetPlate(F, 1.0, 0.6, 0.2, mat);
  ASSERT_TRUE(F.Init());
  std::vector<double> r(24, 0.0);
  for (int k = 0; k < 4; ++k) {
    r[size_t(6 * k)] = -F.RoiNodes[size_t(k)]._[2];
    r[size_t(6 * k + 1)] = F.RoiNodes[size_t(k)]._[1];
  }
  const TDense K = Dense(F.Kqq), M = Dense(F.Mqq);
  const auto Kr = MulVec(K, r), Mr = MulVec(M, r);
  double rKr = 0, rMr = 0;
  for (size_t i = 0; i < r.size(); ++i) {
    rKr += r[i] * Kr[i];
    rMr += r[i] * Mr[i];
  }
  // Mqq now holds the doubled rotation-form mass: half of it was there when
  // the forms were computed.
  EXPECT_NEAR(rKr / (rMr / 2), std::pow(TwoPi * 3, 2), 1e-9 * std::pow(TwoPi * 3, 2));
}

class ANCFNaturalForms : public ANCFTemplate, public ::testing::WithParamInterface<bool> {};

TEST_P(ANCFNaturalForms, FormsFrequenciesInverseAndDamping) {
  const bool drilling = GetParam();
  owner.Drilling = drilling;
  owner.Fict = 0.5;
  for (double eps : {0.0, 0.3, -0.4}) {
    TANCFRectangleTemplate T(&owner);
    SetPlate(T, 0.8, 0.5, eps, mat);
    ASSERT_TRUE(T.Init()) << T.LastError;
    const int n = 24;
    // Mqq and Kqq as they stood when the forms were computed: without
    // drilling rotations Init added the rotation form's mass afterwards.
    TDense M = Dense(T.Mqq);
    const TDense K = Dense(T.Kqq);
    if (!drilling) {
      std::vector<double> r(24, 0.0);
      double S = 0;
      for (int k = 0; k < 4; ++k) {
        r[size_t(6 * k)] = -T.RoiNodes[size_t(k)]._[2];
        r[size_t(6 * k + 1)] = T.RoiNodes[size_t(k)]._[1];
        S += T.RoiNodes[size_t(k)].abs2();
      }
      const auto Mr = MulVec(M, r);
      double rMr = 0;
      for (int i = 0; i < n; ++i) rMr += r[size_t(i)] * Mr[size_t(i)];
      const double mrot = rMr / (2 * S);
      for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) M(i, j) -= r[size_t(i - 1)] * r[size_t(j - 1)] * mrot / S;
    }
    const auto lambda = ReferenceEigenvalues(K, M);
    ASSERT_EQ(int(lambda.size()), n);
    for (int j = 0; j < 6; ++j) EXPECT_EQ(T.Roots[size_t(j)], 0.0);
    for (int j = 7; j <= n; ++j) {
      const double w = T.cbOmega[size_t(j - 7)];
      // dsygv resolves an eigenvalue to about 1e-16 of the largest.
      EXPECT_NEAR(w * w, lambda[size_t(j - 1)], 1e-9 * lambda[size_t(j - 1)] + 1e-15 * lambda.back())
          << j << " eps " << eps;
      EXPECT_NEAR(T.Roots[size_t(j - 1)] * TwoPi, w, 1e-12 * w);
      // Mass normalised.
      double m = 0;
      for (int r = 1; r <= n; ++r)
        for (int c = 1; c <= n; ++c) m += T.cbDOT(j, r) * M(r, c) * T.cbDOT(j, c);
      EXPECT_NEAR(m, 1, 1e-10);
      for (int k = 0; k < 4; ++k)
        for (int c = 1; c <= 6; ++c) EXPECT_EQ(T.cbH[size_t(k)][size_t(j - 7)][c], T.cbDOT(j, 6 * k + c));
    }
    // The rigid rows are the exact rigid forms.
    const auto rigid = RigidForms(T);
    for (int j = 1; j <= 6; ++j)
      for (int c = 1; c <= n; ++c) EXPECT_EQ(T.cbDOT(j, c), rigid[size_t(j - 1)][size_t(c - 1)]);
    // The inverse.
    double maxErr = 0, wmax = 0;
    for (int r = 1; r <= n; ++r)
      for (int c = 1; c <= n; ++c) {
        double s = 0;
        for (int k = 1; k <= n; ++k) s += T.cbD0TInverse(r, k) * T.cbDOT(k, c);
        maxErr = std::max(maxErr, std::fabs(s - (r == c ? 1 : 0)));
      }
    EXPECT_LT(maxErr, 1e-12);
    // Bqq in form coordinates: diag(0, ..., 0, 2 w).
    for (double w : T.cbOmega) wmax = std::max(wmax, 2 * w);
    const TDense Bq = Dense(T.Bqq);
    for (int r = 1; r <= n; ++r)
      for (int c = 1; c <= n; ++c) {
        double s = 0;
        for (int a = 1; a <= n; ++a)
          for (int b = 1; b <= n; ++b) s += T.cbDOT(r, a) * Bq(a, b) * T.cbDOT(c, b);
        const double ref = r == c && r > 6 ? 2 * T.cbOmega[size_t(r - 7)] : 0.0;
        EXPECT_NEAR(s, ref, 1e-9 * wmax) << r << " " << c;
      }
    // The index lists hold the non-zero entries, the count first.
    for (int c = 1; c <= n; ++c) {
      const auto& l = T.cbD0TIndex[size_t(c - 1)];
      int cnt = 0;
      for (int r = 1; r <= n; ++r)
        if (std::fabs(T.cbDOT(r, c)) > 1e-11) {
          EXPECT_EQ(l[size_t(++cnt)], r);
        }
      EXPECT_EQ(l[0], cnt);
      const auto& rows = T.cbD0TInverseIndexRows[size_t(c - 1)];
      cnt = 0;
      for (int k = 1; k <= n; ++k)
        if (std::fabs(T.cbD0TInverse(c, k)) > 1e-9) ++cnt;
      EXPECT_EQ(rows[0], cnt);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(DrillingOrNot, ANCFNaturalForms, ::testing::Bool());

// P of the floating frame, dense: (u, phi) = P*(t, p).
TDense FrameMap(const TANCFElementTemplate& T) {
  const int N = T.NNodes();
  TDense P(6 * N);
  for (int k = 0; k < N; ++k)
    for (int m = 0; m < N; ++m) {
      const double d = k == m ? 1 : 0;
      const double a = T.Alpha[size_t(m)], b = T.Beta[size_t(m)];
      TMatrix3 rt;
      rt.is_tilda(T.RoiNodes[size_t(k)]);
      for (int i = 1; i <= 3; ++i) {
        P(6 * k + i, 6 * m + i) = d - a;
        P(6 * k + 3 + i, 6 * m + 3 + i) = d - b;
        for (int j = 1; j <= 3; ++j) P(6 * k + i, 6 * m + 3 + j) = b * rt._[i][j];
      }
    }
  return P;
}

TEST_F(ANCFTemplate, FloatingFrameMatricesArePtKP) {
  owner.Fict = 5;
  for (double eps : {0.0, 0.3, -0.4}) {
    TANCFRectangleTemplate T(&owner);
    SetPlate(T, 1.0, 0.7, eps, mat);
    ASSERT_TRUE(T.Init());
    ASSERT_FALSE(T.cbStyle);
    const TDense P = FrameMap(T), Pt = Transposed(P);
    struct TPair {
      const TBlockMatrix6x6 *src, *dst;
    };
    for (const TPair& pr : {TPair{&T.Kqq, &T.JKMatrix}, TPair{&T.Bqq, &T.JBMatrix}}) {
      const TDense ref = Mul(Pt, Mul(Dense(*pr.src), P));
      const TDense got = Dense(*pr.dst);
      const double s = ref.MaxAbs();
      for (int i = 1; i <= ref.n; ++i)
        for (int j = 1; j <= ref.n; ++j) ASSERT_NEAR(got(i, j), ref(i, j), 1e-12 * s) << i << " " << j;
    }
    // JMMatrix from the Mqq that ComputeMM saw (the final one).
    const TDense refM = Mul(Pt, Mul(Dense(T.Mqq), P));
    const TDense gotM = Dense(T.JMMatrix);
    for (int i = 1; i <= refM.n; ++i)
      for (int j = 1; j <= refM.n; ++j) ASSERT_NEAR(gotM(i, j), refM(i, j), 1e-12 * refM.MaxAbs());
    // The floating-frame mass matrix is symmetric, and since the element's
    // forms hold the rigid motions exactly and its inertia integrals come
    // from the same forms, it is the consistent mass matrix again (but for
    // the drilling rotations, whose mass and inertia are fictitious).
    const TDense F = Dense(T.MassMatrixLocalFa), M = Dense(T.Mqq);
    for (int i = 1; i <= F.n; ++i)
      for (int j = 1; j < i; ++j) ASSERT_NEAR(F(i, j), F(j, i), 1e-12 * F.MaxAbs());
    for (int i = 1; i <= F.n; ++i)
      for (int j = 1; j <= F.n; ++j) {
        if (i % 6 == 0 || j % 6 == 0) continue;
        ASSERT_NEAR(F(i, j), M(i, j), 1e-12 * M.MaxAbs()) << i << " " << j << " eps " << eps;
      }
  }
}

TEST_F(ANCFTemplate, ModalStiffnessIsTheNodalStiffness) {
  // With the forms complete (rigid forms free of stiffness) D*diag(0, w^2)*D^T
  // gives back Kqq, and D*diag(0, 2w)*D^T the damping matrix Bqq.
  owner.Drilling = true;
  TANCFRectangleTemplate T(&owner);
  T.cbStyle = true;
  SetPlate(T, 0.9, 0.6, 0.25, mat);
  ASSERT_TRUE(T.Init());
  const TDense K = Dense(T.Kqq), JK = Dense(T.JKMatrix), B = Dense(T.Bqq), JB = Dense(T.JBMatrix);
  for (int i = 1; i <= 24; ++i)
    for (int j = 1; j <= 24; ++j) {
      ASSERT_NEAR(JK(i, j), K(i, j), 1e-9 * K.MaxAbs()) << i << " " << j;
      ASSERT_NEAR(JB(i, j), B(i, j), 1e-8 * B.MaxAbs()) << i << " " << j;
    }
  // The modal mass matrix carries the element mass in frame translation.
  double s = 0;
  const TDense F = Dense(T.MassMatrixLocalFa);
  const auto rigid = RigidForms(T);
  const auto Fx = MulVec(F, rigid[0]);
  for (int i = 0; i < 24; ++i) s += rigid[0][size_t(i)] * Fx[size_t(i)];
  EXPECT_NEAR(s, T.Mass, 1e-9 * T.Mass);
}

TEST_F(ANCFTemplate, SystemMatrixCombinesMassStiffnessAndDamping) {
  TANCFRectangleTemplate T(&owner);
  SetPlate(T, 1.0, 0.7, 0.1, mat);
  ASSERT_TRUE(T.Init());
  owner.GA = 0.01;
  owner.GA2 = 2e-4;
  owner.BDissValue = 0.5;
  struct TCase {
    bool stiffness;
    double ratio;
  };
  for (const TCase& c : {TCase{true, 0.02}, TCase{true, 0.0}, TCase{false, 0.02}}) {
    owner.DissRatioValue = c.ratio;
    T.ComputeSystemMatrixLocal(c.stiffness);
    const double c1 = owner.GA2 + owner.BDissValue * owner.GA, c2 = c.ratio * owner.GA;
    const TDense S = Dense(T.SystemMatrixLocal), F = Dense(T.MassMatrixLocalFa), K = Dense(T.JKMatrix),
                 B = Dense(T.JBMatrix);
    for (int i = 1; i <= 24; ++i)
      for (int j = 1; j <= 24; ++j) {
        // The lower block triangle is computed, the upper one mirrors it.
        const int r = std::max((i - 1) / 6, (j - 1) / 6) == (i - 1) / 6 ? i : j;
        const int q = r == i ? j : i;
        double ref = F(r, q);
        if (c.stiffness) ref += c1 * K(r, q) + (c2 > 0 ? c2 * B(r, q) : 0.0);
        EXPECT_NEAR(S(i, j), ref, 1e-12 * std::max(1.0, std::fabs(ref))) << i << " " << j;
      }
    if (!c.stiffness) {
      for (int i = 0; i < 4; ++i)
        for (int j = 0; j <= i; ++j) EXPECT_EQ(T.SystemMatrixLocal[size_t(i)][size_t(j)], T.MassMatrixLocalFa[size_t(i)][size_t(j)]);
    }
  }
}

// A template whose matrices a test sets directly.
class TPlainTemplate : public TANCFShellTemplate {
 public:
  using TANCFShellTemplate::TANCFShellTemplate;
};

TEST_F(ANCFTemplate, SaveMatricesToFileWritesTheFixture) {
  TPlainTemplate T(&owner);
  T.SetNNodes(4);
  // Values that try the number format: integers, fractions, exponents,
  // negative numbers, 15 digits.
  for (int r = 1; r <= 24; ++r)
    for (int c = 1; c <= 24; ++c) {
      double m = 0, k = 0;
      if (r == c) {
        m = 2.5 * r;
        k = -1.0 / r;
      } else if (std::abs(r - c) == 1) {
        m = 1e-5 * (r + c);
        k = 123456.789 * r;
      } else if (r + c == 25) {
        m = 1e20;
        k = 0.1;
      }
      SetBlockMatrixElement(T.Mqq, r, c, m);
      SetBlockMatrixElement(T.Kqq, r, c, k);
    }
  const std::string dir = ::testing::TempDir() + "ancf_save/sub/";
  std::filesystem::remove_all(::testing::TempDir() + "ancf_save");
  T.SaveMatricesToFile(dir.substr(0, dir.size() - 1));  // no trailing delimiter
  for (const char* name : {"Mqq.txt", "Kqq.txt"}) {
    const std::string got = ReadFileBytes(dir + name);
    const std::string want = ReadFileBytes(std::string(ZQ_TEST_DATA_DIR) + "/" + name);
    EXPECT_EQ(got, want) << name;
    // 24 lines of 24 numbers, CR LF, one empty line at the end.
    std::istringstream in(got);
    std::string line;
    int lines = 0;
    while (std::getline(in, line)) {
      ASSERT_FALSE(line.empty());
      ASSERT_EQ(line.back(), '\r');
      line.pop_back();
      if (line.empty()) break;
      ++lines;
      std::istringstream nums(line);
      int count = 0;
      for (std::string tok; nums >> tok;) ++count;
      EXPECT_EQ(count, 24);
      EXPECT_NE(line.back(), ' ');
    }
    EXPECT_EQ(lines, 24);
    EXPECT_EQ(got.substr(got.size() - 4), "\r\n\r\n");
  }
  // Present files are replaced.
  SetBlockMatrixElement(T.Mqq, 1, 1, 7);
  T.SaveMatricesToFile(dir);
  EXPECT_EQ(ReadFileBytes(dir + "Mqq.txt").substr(0, 2), "7 ");
  // A folder that cannot be made raises the input/output error.
  EXPECT_THROW(T.SaveMatricesToFile(dir + "Mqq.txt/inner"), EInOutError);
}

TEST_F(ANCFTemplate, OneNodeTemplateHasOnlyRigidForms) {
  TPlainTemplate T(&owner);
  T.SetNNodes(1);
  EXPECT_TRUE(T.cbOmega.empty());
  EXPECT_TRUE(T.MrqH.empty());
  EXPECT_TRUE(T.cbH[0].empty());
  EXPECT_EQ(T.Alpha, (TDoubleArray{1.0}));
  T.RoiNodes[0] = TVector3(0.1, -0.2, 0.3);
  for (int i = 1; i <= 6; ++i) SetBlockMatrixElement(T.Mqq, i, i, i <= 3 ? 2.0 : 0.5);
  ASSERT_TRUE(T.ComputeNaturalForms()) << T.LastError;
  for (int r = 1; r <= 6; ++r)
    for (int c = 1; c <= 6; ++c) {
      double s = 0;
      for (int k = 1; k <= 6; ++k) s += T.cbD0TInverse(r, k) * T.cbDOT(k, c);
      EXPECT_NEAR(s, r == c ? 1 : 0, 1e-15);
    }
  EXPECT_EQ(T.cbDOT(6, 1), 0.2);
  EXPECT_TRUE(messages.Shown.empty());
}

TEST_F(ANCFTemplate, MrqHPresentedIsAWarningShownOnce) {
  // Forms of an element with no consistent inertia integrals: every elastic
  // form couples with the frame translation.
  TPlainTemplate T(&owner);
  T.SetNNodes(2);
  T.RoiNodes[0] = TVector3(-0.5, 0, 0);
  T.RoiNodes[1] = TVector3(0.5, 0, 0);
  for (int i = 1; i <= 12; ++i) SetBlockMatrixElement(T.Mqq, i, i, 1.0 + 0.1 * i);
  for (int i = 1; i <= 12; ++i) SetBlockMatrixElement(T.Kqq, i, i, 10.0 * i);
  for (int k = 0; k < 2; ++k) {
    T.Mrq_r[size_t(k)] = TMatrix3(1.0);
    T.Mrq_p[size_t(k)] = TMatrix3(0.0);
  }
  ASSERT_TRUE(T.ComputeNaturalForms());
  EXPECT_TRUE(T.MrqHPresented);
  ASSERT_EQ(messages.Shown.size(), 1u);
  EXPECT_EQ(messages.Shown[0].Text.rfind("MrqH Presented! ", 0), 0u);
  EXPECT_EQ(messages.Shown[0].Type, platform::mtWarning);
  // cbOmega^2 are the eigenvalues 7..12 of the pair.
  const auto lambda = ReferenceEigenvalues(Dense(T.Kqq), Dense(T.Mqq));
  for (int j = 7; j <= 12; ++j) EXPECT_NEAR(std::pow(T.cbOmega[size_t(j - 7)], 2), lambda[size_t(j - 1)], 1e-9 * lambda[size_t(j - 1)]);
  // A consistent element (the rectangle, its in-plane rotation form held by
  // the fictitious frequency well apart from the rigid forms) shows nothing.
  // With drilling rotations the membrane mass comes from the eight-digit
  // Gauss rule and the couplings stay at that level (they may cross 1e-8).
  owner.Fict = 20;
  for (bool drilling : {false, true})
    for (double eps : {0.0, 0.3}) {
      owner.Drilling = drilling;
      messages.Shown.clear();
      TANCFRectangleTemplate R(&owner);
      SetPlate(R, 1, 0.6, eps, mat);
      ASSERT_TRUE(R.Init());
      double hmax = 0;
      for (const TVector3& h : R.MrqH) hmax = std::max(hmax, h.norm8());
      if (!drilling) {
        EXPECT_FALSE(R.MrqHPresented) << eps << " " << hmax;
        EXPECT_TRUE(messages.Shown.empty());
      } else {
        EXPECT_LT(hmax, 1e-6) << eps;
        EXPECT_EQ(R.MrqHPresented, hmax > 1e-8);
        EXPECT_EQ(messages.Shown.size(), R.MrqHPresented ? 1u : 0u);
      }
    }
}

TEST_F(ANCFTemplate, InitRefusesBadInputWithAMessage) {
  struct TCase {
    const char* what;
    void (*spoil)(TANCFRectangleTemplate&);
    int text;
  };
  const TCase cases[] = {
      {"A = 0", [](TANCFRectangleTemplate& T) { T.A = 0; }, 92412},
      {"B < 0", [](TANCFRectangleTemplate& T) { T.B = -1; }, 92412},
      {"thickness 0", [](TANCFRectangleTemplate& T) { T.SetTh(3, 0); }, 92412},
      {"E1 = 0", [](TANCFRectangleTemplate& T) { T.E1 = 0; }, 92412},
      {"A NaN", [](TANCFRectangleTemplate& T) { T.A = std::nan(""); }, 92412},
      {"density 0", [](TANCFRectangleTemplate& T) { T.Density = 0; }, 92413},
      {"density < 0", [](TANCFRectangleTemplate& T) { T.Density = -7800; }, 92413},
  };
  for (bool drilling : {false, true})
    for (const TCase& c : cases) {
      owner.Drilling = drilling;
      messages.Shown.clear();
      TANCFRectangleTemplate T(&owner);
      SetPlate(T, 1, 0.5, 0.1, mat);
      c.spoil(T);
      bool ok = true;
      EXPECT_NO_THROW(ok = T.Init()) << c.what;
      EXPECT_FALSE(ok) << c.what;
      ASSERT_EQ(messages.Shown.size(), 1u) << c.what;
      EXPECT_NE(messages.Shown[0].Text.find("Plate1"), std::string::npos);
      EXPECT_NE(messages.Shown[0].Text.find(base::LocalisedStrings(c.text)), std::string::npos) << c.what;
      EXPECT_EQ(T.LastError, messages.Shown[0].Text);
      for (const TBlockMatrix6x6* B : {&T.Mqq, &T.Kqq, &T.Bqq, &T.MassMatrixLocalFa, &T.JKMatrix, &T.JBMatrix,
                                       &T.JMMatrix, &T.SystemMatrixLocal})
        EXPECT_TRUE(AllFinite(*B)) << c.what;
      for (double r : T.Roots) EXPECT_TRUE(std::isfinite(r));
      for (int r = 1; r <= 24; ++r)
        for (int k = 1; k <= 24; ++k) {
          ASSERT_TRUE(std::isfinite(T.cbDOT(r, k)));
          ASSERT_TRUE(std::isfinite(T.cbD0TInverse(r, k)));
        }
    }
}

// The first natural frequency of a simply supported rectangular plate from a
// mesh of nx x ny equal elements (bending coordinates only).
double SimplySupportedFrequency(TTestOwner& owner, const TMaterial& mat, double a, double b, int nx, int ny) {
  TANCFRectangleTemplate T(&owner);
  SetPlate(T, a / nx, b / ny, 0, mat);
  if (!T.Init()) return 0;
  const int nodes = (nx + 1) * (ny + 1), n = 3 * nodes;
  TDense K(n), M(n);
  const int corner[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  for (int ix = 0; ix < nx; ++ix)
    for (int iy = 0; iy < ny; ++iy) {
      int g[4];
      for (int k = 0; k < 4; ++k) g[k] = (ix + corner[k][0]) * (ny + 1) + iy + corner[k][1];
      for (int k = 0; k < 4; ++k)
        for (int l = 0; l < 4; ++l)
          for (int a1 = 0; a1 < 3; ++a1)
            for (int b1 = 0; b1 < 3; ++b1) {
              K(3 * g[k] + a1 + 1, 3 * g[l] + b1 + 1) += GetBlockMatrixElement(T.Kqq, 6 * k + 3 + a1, 6 * l + 3 + b1);
              M(3 * g[k] + a1 + 1, 3 * g[l] + b1 + 1) += GetBlockMatrixElement(T.Mqq, 6 * k + 3 + a1, 6 * l + 3 + b1);
            }
    }
  // Simple supports: w = 0 on the edges, and the slope along each edge.
  std::vector<int> keep;
  for (int ix = 0; ix <= nx; ++ix)
    for (int iy = 0; iy <= ny; ++iy) {
      const int g = ix * (ny + 1) + iy;
      const bool xEdge = ix == 0 || ix == nx, yEdge = iy == 0 || iy == ny;
      if (!xEdge && !yEdge) keep.push_back(3 * g + 1);
      if (!xEdge) keep.push_back(3 * g + 2);  // theta x = dw/dy is zero along x = const edges
      if (!yEdge) keep.push_back(3 * g + 3);  // theta y = -dw/dx is zero along y = const edges
    }
  TDense Kr(int(keep.size())), Mr(int(keep.size()));
  for (size_t i = 0; i < keep.size(); ++i)
    for (size_t j = 0; j < keep.size(); ++j) {
      Kr(int(i) + 1, int(j) + 1) = K(keep[i], keep[j]);
      Mr(int(i) + 1, int(j) + 1) = M(keep[i], keep[j]);
    }
  const auto l = ReferenceEigenvalues(Kr, Mr);
  return l.empty() ? 0 : std::sqrt(l[0]);
}

TEST_F(ANCFTemplate, SimplySupportedPlateFrequencyConverges) {
  // Kirchhoff: w11 = pi^2*(1/a^2 + 1/b^2)*sqrt(D/(rho*h)).
  const double a = 1.2, b = 0.8;
  const double D = mat.E * std::pow(mat.h, 3) / (12 * (1 - mat.nu * mat.nu));
  const double exact = M_PI * M_PI * (1 / (a * a) + 1 / (b * b)) * std::sqrt(D / (mat.rho * mat.h));
  double lastErr = 1;
  for (int n : {2, 4, 8}) {
    const double w = SimplySupportedFrequency(owner, mat, a, b, n, n);
    const double err = std::fabs(w - exact) / exact;
    EXPECT_LT(err, lastErr) << n;
    lastErr = err;
  }
  EXPECT_LT(lastErr, 0.01);
}

}  // namespace

namespace {

// Restores the eigen solver a test replaced.
struct TSolverGuard {
  ~TSolverGuard() { SetElementEigenSolver(nullptr); }
};

TEST_F(ANCFTemplate, InitFailsWhenTheNaturalFormsCannotBeMade) {
  // The three ways the forms go wrong: the solver fails, a form has no
  // generalized mass, the forms are dependent. Each fails Init with its
  // text and leaves no NaN behind.
  struct TCase {
    const char* what;
    int text;
    void (*spoil)(int n, std::vector<double>& Lambda, std::vector<double>& Modes);
    bool solverFails;
  };
  const TCase cases[] = {
      {"solver fails", 92413, nullptr, true},
      {"zero form", 92414,
       [](int n, std::vector<double>&, std::vector<double>& Modes) {
         for (int c = 0; c < n; ++c) Modes[size_t(9 * n + c)] = 0;
       },
       false},
      {"dependent forms", 92415,
       [](int n, std::vector<double>&, std::vector<double>& Modes) {
         for (int c = 0; c < n; ++c) Modes[size_t(9 * n + c)] = Modes[size_t(8 * n + c)];
       },
       false},
  };
  TSolverGuard guard;
  for (const TCase& c : cases) {
    SetElementEigenSolver([&c](int n, const std::vector<double>& K, const std::vector<double>& M,
                               std::vector<double>& Lambda, std::vector<double>& Modes) {
      if (c.solverFails) return false;
      const bool ok = SolveDenseGeneralizedEigen(n, K, M, Lambda, Modes);
      if (ok) c.spoil(n, Lambda, Modes);
      return ok;
    });
    messages.Shown.clear();
    owner.Fict = 5;
    TANCFRectangleTemplate T(&owner);
    SetPlate(T, 1, 0.5, 0.2, mat);
    bool ok = true;
    EXPECT_NO_THROW(ok = T.Init()) << c.what;
    EXPECT_FALSE(ok) << c.what;
    ASSERT_EQ(messages.Shown.size(), 1u) << c.what;
    EXPECT_EQ(messages.Shown[0].Type, platform::mtError);
    EXPECT_NE(T.LastError.find(base::LocalisedStrings(c.text)), std::string::npos) << c.what;
    for (const TBlockMatrix6x6* B : {&T.Bqq, &T.MassMatrixLocalFa, &T.JKMatrix, &T.JBMatrix, &T.JMMatrix})
      EXPECT_TRUE(AllFinite(*B)) << c.what;
    for (double w : T.cbOmega) EXPECT_EQ(w, 0.0);
  }
  // The default solver is back.
  SetElementEigenSolver(nullptr);
  TANCFRectangleTemplate T(&owner);
  SetPlate(T, 1, 0.5, 0.2, mat);
  EXPECT_TRUE(T.Init());
}

TEST_F(ANCFTemplate, FictFreqZeroAddsNoStiffnessButStillTheRotationMass) {
  // On a rectangle the membrane mass is the bilinear consistent mass, so
  // r^T M r of the in-plane rotation form is known; Init doubles it after
  // the natural forms, and FictFreq 0 leaves the membrane stiffness alone.
  owner.Fict = 0;
  TANCFRectangleTemplate T(&owner);
  const double a = 1.1, b = 0.7;
  SetPlate(T, a, b, 0, mat);
  ASSERT_TRUE(T.Init());
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int p = 1; p <= 2; ++p)
        for (int q = 1; q <= 2; ++q)
          EXPECT_EQ(T.Kqq[size_t(i)][size_t(j)].m11._[p][q], T.Kuv(2 * i + p, 2 * j + q));
  // r_k = (-y_k, x_k): with M = rho*h*a*b/36*(4, 2, 1, 2) per direction,
  // r^T M r is the polar moment of the plate, m*(a^2 + b^2)/12 (the
  // bilinear forms hold the linear rotation field exactly).
  const double m = T.Mass;
  double ref = 0;
  const double pattern[4][4] = {{4, 2, 1, 2}, {2, 4, 2, 1}, {1, 2, 4, 2}, {2, 1, 2, 4}};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      const TVector3 &ri = T.RoiNodes[size_t(i)], &rj = T.RoiNodes[size_t(j)];
      ref += m / 36 * pattern[i][j] * (ri._[2] * rj._[2] + ri._[1] * rj._[1]);
    }
  double got = 0;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      const TVector3 ri(-T.RoiNodes[size_t(i)]._[2], T.RoiNodes[size_t(i)]._[1], 0);
      const TVector3 rj(-T.RoiNodes[size_t(j)]._[2], T.RoiNodes[size_t(j)]._[1], 0);
      got += ri * (T.Mqq[size_t(i)][size_t(j)].m11 * rj);
    }
  EXPECT_NEAR(got, 2 * ref, 1e-12 * ref);
  EXPECT_NEAR(ref, m * (a * a + b * b) / 12, 1e-12 * ref);
  // Without drilling rotations the drilling membrane is left as Create made it.
  for (int r = 1; r <= 12; ++r)
    for (int c = 1; c <= 12; ++c) {
      EXPECT_EQ(T.Kuv12x12(r, c), 0.0);
      EXPECT_EQ(T.Muv12x12(r, c), 0.0);
    }
}

TEST_F(ANCFTemplate, OwnerSwitchesReachTheTemplate) {
  TANCFRectangleTemplate T(&owner);
  struct TCase {
    bool beam, drilling, profiled, varProps, useProfile;
  };
  for (const TCase& c : {TCase{false, false, false, true, false}, TCase{true, true, true, true, true},
                         TCase{false, true, true, false, false}}) {
    owner.Beam = c.beam;
    owner.Drilling = c.drilling;
    owner.Profiled = c.profiled;
    owner.VarProps = c.varProps;
    EXPECT_EQ(T.BeamForms(), c.beam);
    EXPECT_EQ(T.HasDrillingDOF(), c.drilling);
    EXPECT_EQ(T.UseProfileData(), c.useProfile);
  }
  // Storage after Create: four nodes, weights 1/4, thicknesses 0 outside.
  EXPECT_EQ(T.NNodes(), 4);
  EXPECT_EQ(T.QSize(), 24);
  EXPECT_EQ(T.Alpha, (TDoubleArray{0.25, 0.25, 0.25, 0.25}));
  EXPECT_EQ(T.Beta, T.Alpha);
  EXPECT_EQ(T.cbOmega.size(), 18u);
  EXPECT_EQ(T.L_i.size(), 24u);
  EXPECT_EQ(T.cbD0TIndex[0].size(), 25u);
  T.SetTh(5, 1);
  T.SetTh(0, 1);
  EXPECT_EQ(T.GetTh(5), 0.0);
  EXPECT_EQ(T.GetTh(0), 0.0);
  T.SetTh(2, 0.02);
  EXPECT_EQ(T.GetTh(2), 0.02);
  EXPECT_EQ(T.Epsilon, 0.0);
}

}  // namespace
