// The static and linear analysis window: natural frequencies of spring
// chains against their closed forms (QR, and Lanczos when its libraries
// load), damped eigenvalues against the roots of det(M s^2 + D s + K) from
// GSL's polynomial solver, the table cells, the reduced problem's count,
// the solver's record kept in "last.la", the force states, and an
// exception inside a computation.

#include <gsl/gsl_errno.h>
#include <gsl/gsl_poly.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "linan/ArpackEigen.h"
#include "linan/LASolverState.h"
#include "linan/LinearMatrices.h"
#include "linan/StaticEquilibrium.h"
#include "linan/tests/CoordinateEditorSupport.h"
#include "linan/tests/CrankSliderSupport.h"
#include "linan/ui/tests/FreqRootWindowFixture.h"
#include "linan/ui/AutoCoordForm.h"
#include "platform/rtl/FloatFormat.h"
#include "linan/ui/FreqRootForm.h"
#include "linan/ui/LAOptionsForm.h"
#include "numerics/DyxLin.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/FormMessages.h"
#include "platform/ui/testing/UiTesting.h"
#include "sim/core/MainObject.h"
#include "sim/core/joints/SimConstraint.h"
#include "sim/core/model/SimElements.h"
#include "sim/forcelaws/ScalarLaws.h"
#include "sim/core/tree/TreeInfo.h"

using namespace zq;
using namespace zq::linan;
using zq::linan::testing::CoordinateModel;
using zq::linan::testing::Num;
using zq::linan::testing::SampleText;
using zq::linan::testing::WithConstant;

namespace {

// N equal blocks m on sliders along x between walls at 0 and N + 1, tied by
// N + 1 equal springs k (rest length 1) with damping c.
std::string Chain(int N, double m, double k, double c) {
  std::string s =
      "with main; version=90 ;\n  type=mbs;  autogravity=true;  symbolic = false; size=1; scene=0;\n"
      "  objectidentifier=ZQObject;\nwith egravity; gravityz=-1;\n";
  auto block = [](int i) { return "Block" + std::to_string(i); };
  for (int i = 1; i <= N; ++i)
    s += "with body" + std::to_string(i) + "; name=\"" + block(i) + "\"; ppjoint=0;\n  m=" + Num(m) +
         "; ixx=0.01; ixy=; ixz=; iyy=0.01; iyz=; izz=0.01; rcx=; rcy=; rcz=;\n";
  for (int i = 1; i <= N; ++i)
    s += "with joint" + std::to_string(i) + "; name=\"S" + std::to_string(i) + "\"; type=transl; bd1=\"Base0\"; bd2=\"" +
         block(i) + "\";\n  with jnt1dof;\n  e1x=1; e2x=1;\n  x0=" + Num(i + 0.01 * (i % 3)) + ";\n";
  for (int i = 0; i <= N; ++i) {
    const std::string from = i == 0 ? "Base0" : block(i), to = i == N ? "Base0" : block(i + 1);
    const std::string ro2 = i == N ? Num(N + 1) : "";
    s += "with bfrc; name=\"K" + std::to_string(i) + "\"; bd1=\"" + from + "\"; bd2=\"" + to +
         "\";\n    ro1x=; ro1y=; ro1z=; ro2x=" + ro2 + "; ro2y=; ro2z=;\nwith scalarforce; name=\"K" +
         std::to_string(i) + "\"; type=linear;\n  f0=0; k=" + Num(k) + "; l0=1; d=" + Num(c) + "; q=0; w=0; a=0;\n";
  }
  return s + "with end;\n";
}

std::string FileBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class FreqRootWindow : public zq::linan::testing::FreqRootWindowFixture {
 protected:
  // The frequencies (rad/s) the window computes by the method (1 QR, 0
  // Lanczos) with Count asked for.
  std::vector<double> Frequencies(int Method, int Count) {
    TFreqRootForm& f = *Form;
    f.rgFreqMethod->SetItemIndex(Method);
    f.ZqRXNumModes->SetValue(Count);
    f.btnComputeClick();
    return f.NaturalFrequencies;
  }
  std::vector<std::pair<int, intptr_t>> Posted;
};

}  // namespace

// The two blocks vibrate at sqrt(k/m) and sqrt(3k/m); the table shows them
// in Hz; Lanczos gives the lowest.
TEST_F(FreqRootWindow, TheSpringChainsNaturalFrequencies) {
  const double m = 2, k = 300;
  ASSERT_TRUE(Open("SpringChainModel", WithConstant(WithConstant(SampleText("SpringChainModel"), "m", m), "k", k)));
  TFreqRootForm& f = Make();
  EXPECT_EQ(f.pcMain->ActivePage(), f.tsFrequencies);
  EXPECT_FALSE(f.tsTireReduction->TabVisible());
  EXPECT_TRUE(f.tsRootLocus->TabVisible());
  EXPECT_EQ(f.rgFreqMethod->ItemIndex(), 1) << "QR up to 1000 coordinates";
  const std::vector<double> w = Frequencies(1, 2);
  ASSERT_EQ(w.size(), 2u);
  EXPECT_NEAR(w[0], std::sqrt(k / m), 1e-6 * std::sqrt(k / m));
  EXPECT_NEAR(w[1], std::sqrt(3 * k / m), 1e-6 * std::sqrt(3 * k / m));
  ASSERT_TRUE(f.sgFrequencies->Visible());
  EXPECT_EQ(f.sgFrequencies->RowCount(), 3) << "QR: every frequency, whatever the spin edit shows";
  EXPECT_EQ(f.sgFrequencies->Cells(1, 0), "Frequency, Hz");
  EXPECT_EQ(f.sgFrequencies->Cells(1, 1), FloatToStrF(std::sqrt(k / m) / (2 * M_PI), ffGeneral, 6, 0));
  EXPECT_EQ(f.ActiveElementindex(), 0);
  EXPECT_TRUE(f.tbtnSaveResults->Enabled());
  EXPECT_EQ(sim::IntegrationMethod, 5);
  EXPECT_EQ(sim::LinearizationMode, 0);

  // Saved as text under its title.
  const std::string path = (Dir / "frequencies.txt").string();
  ASSERT_TRUE(f.SaveResults(path));
  const std::string saved = FileBytes(path);
  EXPECT_EQ(saved.rfind("Natural frequencies\r\n", 0), 0u) << saved;
  EXPECT_NE(saved.find("1  " + f.sgFrequencies->Cells(1, 1)), std::string::npos) << saved;

  // The list on the clipboard: each line ends in LF then CR.
  f.CopyListToClipboard();
  const std::string copied = ui::Clipboard().AsText();
  EXPECT_NE(copied.find("1  " + f.sgFrequencies->Cells(1, 1)), std::string::npos) << copied;
  EXPECT_NE(copied.find("\n\r"), std::string::npos);
  EXPECT_EQ(copied.find("\r\n"), std::string::npos);

  f.btnRemoveResultsClick();
  EXPECT_FALSE(f.sgFrequencies->Visible());
  EXPECT_TRUE(f.NaturalFrequencies.empty());
  EXPECT_FALSE(f.Has(latFrequenciesAndModes));

  if (!LanczosLibrariesPresent()) GTEST_SKIP() << "no ARPACK";
  // Asking for as many as there are coordinates falls back to QR (3004).
  Shown.clear();
  EXPECT_EQ(Frequencies(0, 2).size(), 2u);
  EXPECT_EQ(Count(base::LocalisedStrings(3004)), 1);
  f.btnRemoveResultsClick();
  const std::vector<double> lowest = Frequencies(0, 1);
  ASSERT_EQ(lowest.size(), 1u);
  EXPECT_NEAR(lowest[0], std::sqrt(k / m), 1e-6 * std::sqrt(k / m));
}

// The count beside the table is the count it lists: QR lists every
// frequency, and the count says so from the start.
TEST_F(FreqRootWindow, TheCountBesideTheTableIsTheNumberOfRowsListed) {
  ASSERT_TRUE(Open("SpringChainModel", SampleText("SpringChainModel")));
  TFreqRootForm& f = Make();
  ASSERT_EQ(f.rgFreqMethod->ItemIndex(), 1);
  EXPECT_EQ(f.ZqRXNumModes->AsInteger(), 2) << "two blocks, two frequencies by QR";
  f.btnComputeClick();
  ASSERT_TRUE(f.sgFrequencies->Visible());
  EXPECT_EQ(f.sgFrequencies->RowCount(), 3);
  EXPECT_EQ(f.ZqRXNumModes->AsInteger(), f.sgFrequencies->RowCount() - 1);
}

// The picture pendulum starts at 120 degrees: the equilibrium found from
// there is the link standing upright, unstable. Its linearised equation
// (I + m c^2) q'' - m g c q = 0 has the root w^2 = -m g c / (I + m c^2):
// the frequency is imaginary, listed by its magnitude with "i", never as a
// negative frequency.
TEST_F(FreqRootWindow, AnUnstableEquilibriumListsAnImaginaryFrequency) {
  ASSERT_TRUE(OpenSample("PendulumPictureModel"));
  const double m = 2, I = 0.2, c = 0.5, g = 9.81;
  TFreqRootForm& f = Make();
  f.btnComputeClick();
  ASSERT_TRUE(f.sgFrequencies->Visible());
  ASSERT_EQ(f.sgFrequencies->RowCount(), 2);
  const double w = std::sqrt(m * g * c / (I + m * c * c));
  const std::string cell = f.sgFrequencies->Cells(1, 1);
  ASSERT_FALSE(cell.empty());
  EXPECT_EQ(cell.find('-'), std::string::npos) << cell;
  ASSERT_EQ(cell.back(), 'i') << cell;
  EXPECT_NEAR(std::stod(cell.substr(0, cell.size() - 1)), w / (2 * M_PI), 1e-5) << cell;
}

// Forty blocks between two walls: 2 sqrt(k/m) sin(j pi / 82), every one by
// QR, the lowest five by Lanczos.
TEST_F(FreqRootWindow, AFortyBlockChainByQRAndLanczos) {
  const int n = 40;
  const double m = 1.5, k = 1000;
  ASSERT_TRUE(Open("Chain40", Chain(n, m, k, 0)));
  TFreqRootForm& f = Make();
  const std::vector<double> w = Frequencies(1, n);
  ASSERT_EQ(int(w.size()), n);
  for (int j = 1; j <= n; ++j) {
    const double expected = 2 * std::sqrt(k / m) * std::sin(j * M_PI / (2 * (n + 1)));
    EXPECT_NEAR(w[size_t(j - 1)], expected, 1e-6 * expected) << j;
  }
  if (!LanczosLibrariesPresent()) GTEST_SKIP() << "no ARPACK";
  f.btnRemoveResultsClick();
  const std::vector<double> lowest = Frequencies(0, 5);
  ASSERT_EQ(lowest.size(), 5u);
  for (int j = 1; j <= 5; ++j) {
    const double expected = 2 * std::sqrt(k / m) * std::sin(j * M_PI / (2 * (n + 1)));
    EXPECT_NEAR(lowest[size_t(j - 1)], expected, 1e-6 * expected) << j;
  }
}

// The damped chain's eigenvalues are the roots of det(M s^2 + D s + K):
// (m s^2 + c s + k)(m s^2 + 3c s + 3k), solved by GSL.
TEST_F(FreqRootWindow, DampedEigenvaluesAreTheRootsOfTheCharacteristicPolynomial) {
  const double m = 1, k = 100, c = 0.8;
  ASSERT_TRUE(Open("SpringChainModel",
                   WithConstant(WithConstant(WithConstant(SampleText("SpringChainModel"), "m", m), "k", k), "c", c)));
  TFreqRootForm& f = Make();
  f.chkFrequencies->SetChecked(false);
  f.chkEV->SetChecked(true);
  f.btnComputeClick();
  ASSERT_TRUE(f.Has(latEV));
  // One record for each pair of conjugate roots.
  ASSERT_EQ(f.EVList.Count(), 2);
  // (m s^2 + c s + k)(m s^2 + 3 c s + 3 k), lowest power first.
  const double a[3] = {k, c, m}, b[3] = {3 * k, 3 * c, m};
  double p[5] = {};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) p[i + j] += a[i] * b[j];
  double z[8];
  gsl_poly_complex_workspace* ws = gsl_poly_complex_workspace_alloc(5);
  ASSERT_EQ(gsl_poly_complex_solve(p, 5, ws, z), GSL_SUCCESS);
  gsl_poly_complex_workspace_free(ws);
  std::vector<std::complex<double>> expected, got;
  for (int i = 0; i < 4; ++i)
    if (z[2 * i + 1] > 0) expected.emplace_back(z[2 * i], z[2 * i + 1]);
  for (int i = 0; i < 2; ++i) got.emplace_back(f.EVList.Items(i)->ReLocal, std::fabs(f.EVList.Items(i)->ImLocal));
  auto order = [](std::complex<double> x, std::complex<double> y) { return x.imag() < y.imag(); };
  std::sort(expected.begin(), expected.end(), order);
  std::sort(got.begin(), got.end(), order);
  ASSERT_EQ(expected.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_NEAR(got[size_t(i)].real(), expected[size_t(i)].real(), 1e-6 * std::abs(expected[size_t(i)])) << i;
    EXPECT_NEAR(got[size_t(i)].imag(), expected[size_t(i)].imag(), 1e-6 * std::abs(expected[size_t(i)])) << i;
  }
  ASSERT_TRUE(f.sgEV->Visible());
  EXPECT_EQ(f.sgEV->RowCount(), 3);
  EXPECT_EQ(f.ActiveElementindex(), 2);
  // Re/Im view.
  f.cbEVDataType->SetItemIndex(1);
  f.rgDataTypeClick();
  EXPECT_EQ(f.sgEV->Cells(1, 0), "Re");
  EXPECT_EQ(f.sgEV->Cells(2, 0), "Im");
  // Sorted by modulus or by frequency: the same two records.
  const double firstIm = std::fabs(f.EVList.Items(0)->ImLocal);
  f.chkEVOrderType->SetItemIndex(0);
  f.chkEVOrderTypeChange();
  EXPECT_EQ(f.EVOrderType(), 0);
  EXPECT_EQ(f.EVList.Count(), 2);
  EXPECT_EQ(std::fabs(f.EVList.Items(0)->ImLocal), firstIm) << "the lower root has the smaller modulus too";
}

// The double pendulum about its hanging position: the roots of
// det(K - w^2 M) from the links' masses, centres and inertias (upper angle
// and the lower link's absolute angle; the joint's relative angle gives the
// same frequencies).
TEST_F(FreqRootWindow, TheDoublePendulumsFrequenciesFromItsLinks) {
  ASSERT_TRUE(OpenSample("DoublePendulumModel"));
  const double g = 9.81, m1 = 1, m2 = 1.5, l1 = 1, l2 = 0.8, c1 = l1 / 2, c2 = l2 / 2;
  const double I1 = m1 * l1 * l1 / 12, I2 = m2 * l2 * l2 / 12;
  const double M11 = I1 + m1 * c1 * c1 + m2 * l1 * l1, M12 = m2 * l1 * c2, M22 = I2 + m2 * c2 * c2;
  const double K11 = g * (m1 * c1 + m2 * l1), K22 = g * m2 * c2;
  // det(M) w^4 - (M11 K22 + M22 K11) w^2 + K11 K22 = 0.
  const double a = M11 * M22 - M12 * M12, b = -(M11 * K22 + M22 * K11), c = K11 * K22;
  const double root = std::sqrt(b * b - 4 * a * c);
  const double expected[2] = {std::sqrt((-b - root) / (2 * a)), std::sqrt((-b + root) / (2 * a))};
  TFreqRootForm& f = Make();
  const std::vector<double> w = Frequencies(1, 2);
  ASSERT_EQ(w.size(), 2u);
  for (size_t i = 0; i < 2; ++i) EXPECT_NEAR(w[i], expected[i], 1e-6 * expected[i]) << i;
  if (!LanczosLibrariesPresent()) GTEST_SKIP() << "no ARPACK";
  f.btnRemoveResultsClick();
  const std::vector<double> lowest = Frequencies(0, 1);
  ASSERT_EQ(lowest.size(), 1u);
  EXPECT_NEAR(lowest[0], expected[0], 1e-6 * expected[0]);
}

// The matrix files: the mask "_1" in every name, ".txt" for text, ".lam"
// for n raw doubles a row; the mass matrix of the chain is m I.
TEST_F(FreqRootWindow, TheMatrixFiles) {
  const double m = 2.5;
  ASSERT_TRUE(Open("SpringChainModel", WithConstant(SampleText("SpringChainModel"), "m", m)));
  TFreqRootForm& f = Make();
  MatrixFileSettings.Mask = "_1";
  f.chkSaveMatrFreq->SetChecked(true);
  f.chkSaveMatrEv->SetChecked(true);
  f.btnComputeClick();
  for (const char* name : {"M_1.txt", "C_1.txt", "K_1.txt", "Kn_1.txt"})
    EXPECT_TRUE(std::filesystem::exists(Dir / name)) << name;
  EXPECT_FALSE(std::filesystem::exists(Dir / "M_1.lam"));

  f.btnRemoveResultsClick();
  MatrixFileSettings.Type = 1;
  f.chkSaveMatrEv->SetChecked(false);
  f.btnComputeClick();
  const std::string bytes = FileBytes(Dir / "M_1.lam");
  ASSERT_EQ(bytes.size(), 4 * sizeof(double));
  double v[4];
  std::memcpy(v, bytes.data(), sizeof v);
  EXPECT_NEAR(v[0], m, 1e-12);
  EXPECT_EQ(v[1], 0);
  EXPECT_EQ(v[2], 0);
  EXPECT_NEAR(v[3], m, 1e-12);
  EXPECT_TRUE(std::filesystem::exists(Dir / "Kn_1.lam"));
  EXPECT_FALSE(std::filesystem::exists(Dir / "K_1.lam"));
  // The matrices stay for the next computation.
  ASSERT_TRUE(f.M);
  numerics::TMatrixProfiled* kept = f.M.get();
  f.chkEV->SetChecked(true);
  f.btnComputeClick();
  EXPECT_EQ(f.M.get(), kept);
}

// A mass matrix that is not positive definite: message 392, no tables.
TEST_F(FreqRootWindow, ASingularMassMatrixIsReported) {
  ASSERT_TRUE(Open("SpringChainModel", WithConstant(SampleText("SpringChainModel"), "m", 0)));
  TFreqRootForm& f = Make();
  f.btnComputeClick();
  EXPECT_GE(Count(base::LocalisedStrings(392)), 1);
  EXPECT_FALSE(f.Has(latFrequenciesAndModes));
  EXPECT_FALSE(f.sgFrequencies->Visible());
  EXPECT_FALSE(f.M);
}

// The first tree's size chooses the method (QR up to 1000 coordinates,
// Lanczos above when it loads), the LU solve above 1000, the workers above
// 1200 and binary matrix files above 100.
TEST_F(FreqRootWindow, TheModelsSizeChoosesMethodsAndFiles) {
  struct TCase {
    int n;
    bool Lanczos, LU, Threads, Binary;
  };
  const TCase cases[] = {{100, false, false, false, false}, {101, false, false, false, true},
                         {1000, false, false, false, true}, {1001, true, true, false, true},
                         {1201, true, true, true, true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.n);
    ASSERT_TRUE(Open("Chain", Chain(c.n, 1, 100, 0)));
    TFreqRootForm& f = Make();
    EXPECT_EQ(f.rgFreqMethod->ItemIndex(), c.Lanczos && LanczosLibrariesPresent() ? 0 : 1);
    EXPECT_EQ(UseLUDecomposition, c.LU);
    EXPECT_EQ(numerics::LAUseThreads, c.Threads);
    EXPECT_EQ(MatrixFileSettings.Type, c.Binary ? 1 : 0);
    delete Form;
    Form = nullptr;
  }
  numerics::LAUseThreads = false;
  UseLUDecomposition = false;
}

// The identifiers, options and initial-conditions tabs disable computing;
// back on the frequencies tab it is enabled again.
TEST_F(FreqRootWindow, TabsEnableComputing) {
  ASSERT_TRUE(OpenSample("SpringChainModel"));
  TFreqRootForm& f = Make();
  for (ui::TTabSheet* t : {f.tsIdentifiers, f.tsOptions, f.tsInitials}) {
    f.pcMain->SelectByUser(t->PageIndex());
    ASSERT_EQ(f.pcMain->ActivePage(), t);
    EXPECT_FALSE(f.tbtnCompute->Enabled()) << t->Caption();
    f.pcMain->SelectByUser(f.tsFrequencies->PageIndex());
    EXPECT_TRUE(f.tbtnCompute->Enabled());
  }
}

// A close while the frequencies are computed (after the equilibrium: from
// the message that the Lanczos count falls back to QR) waits for the
// computation, eigenvalues included, then the window closes.
TEST_F(FreqRootWindow, ACloseDuringAComputationWaits) {
  ASSERT_TRUE(OpenSample("SpringChainModel"));
  TFreqRootForm& f = Make();
  f.chkEV->SetChecked(true);
  f.rgFreqMethod->SetItemIndex(0);
  f.ZqRXNumModes->SetValue(2);
  bool asked = false;
  const std::string fallback = base::LocalisedStrings(3004);
  platform::TMessageHandler outer;
  outer = platform::SetMessageHandler([&](const platform::TMessageRequest& r) {
    if (!asked && r.Text == fallback && f.CalculationProcess()) {
      asked = true;
      f.Close();
      EXPECT_TRUE(f.NeedClose);
    }
    return outer(r);
  });
  f.btnComputeClick();
  platform::SetMessageHandler(outer);
  EXPECT_TRUE(asked);
  ASSERT_NE(Form, nullptr);
  EXPECT_TRUE(f.Has(latEV)) << "the computation ran to its end";
  ui::testing::Settle();
  EXPECT_EQ(Form, nullptr);
}

// With every mode kept the reduced problem has the full problem's roots,
// whatever the damping; without its damping block only the undamped
// frequencies remain. A lower maximal frequency recomputes the reduced
// eigenvalues alone.
TEST_F(FreqRootWindow, TheReducedProblemOverEveryModeIsTheFullOne) {
  ASSERT_TRUE(Open("Chain", Chain(3, 1.5, 200, 0.7)));
  TFreqRootForm& f = Make();
  f.chkEV->SetChecked(true);
  f.btnComputeClick();
  ASSERT_EQ(f.EVList.Count(), 3);
  std::vector<std::pair<double, double>> full;
  for (int i = 0; i < 3; ++i) full.emplace_back(f.EVList.Items(i)->ReLocal, std::fabs(f.EVList.Items(i)->ImLocal));
  std::sort(full.begin(), full.end(), [](auto a, auto b) { return a.second < b.second; });

  f.rgEVType->SetItemIndex(1);
  f.rgEVTypeClick();
  EXPECT_TRUE(f.PanelMaxFreq->Visible());
  EXPECT_FALSE(f.Has(latEV));
  f.edMaxFrequency->SetText("1000");
  f.btnComputeClick();
  ASSERT_EQ(f.ApproxEVSize, 6);
  ASSERT_EQ(f.ApproxEVList.Count(), 3);
  std::vector<std::pair<double, double>> reduced;
  for (int i = 0; i < 3; ++i)
    reduced.emplace_back(f.ApproxEVList.Items(i)->ReLocal, std::fabs(f.ApproxEVList.Items(i)->ImLocal));
  std::sort(reduced.begin(), reduced.end(), [](auto a, auto b) { return a.second < b.second; });
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(reduced[size_t(i)].first, full[size_t(i)].first, 1e-6 * full[size_t(i)].second) << i;
    EXPECT_NEAR(reduced[size_t(i)].second, full[size_t(i)].second, 1e-6 * full[size_t(i)].second) << i;
  }
  EXPECT_EQ(f.sgEV->RowCount(), 4);

  // Two modes below 2.5 Hz (the chain's are 1.41, 2.60 and 3.40 Hz); the
  // frequencies stay.
  const std::vector<double> before = f.NaturalFrequencies;
  f.edMaxFrequency->SetText("2.5");
  f.chkSkipDampingMatrix->SetChecked(true);
  f.btnComputeClick();
  EXPECT_EQ(f.ApproxEVSize, 4);
  EXPECT_EQ(f.NaturalFrequencies, before);
  ASSERT_EQ(f.ApproxEVList.Count(), 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(f.ApproxEVList.Items(i)->ReLocal, 0) << i;
    EXPECT_NEAR(std::fabs(f.ApproxEVList.Items(i)->ImLocal), before[size_t(i)], 1e-9 * before[size_t(i)]) << i;
  }
}

// A close while the equilibrium is iterated asks 2275: Yes asks the run to
// stop (error 1000), No goes on; the window stays open either way.
TEST_F(FreqRootWindow, ACloseDuringTheEquilibriumAsks) {
  for (int answer : {platform::mrYes, platform::mrNo}) {
    SCOPED_TRACE(answer);
    ASSERT_TRUE(OpenSample("SpringChainModel"));
    TFreqRootForm& f = Make();
    const auto saved = sim::TreePassHooks.SubsystemForces;
    bool asked = false;
    int code = -1;
    sim::TreePassHooks.SubsystemForces = [&](sim::TSimSubsystem& ss, int itree, int index) {
      if (!asked) {
        asked = true;
        Answers = {answer};
        f.Close();
        code = sim::SimulationErrorCode;
        sim::SimulationErrorCode = 0;
      }
      if (saved) saved(ss, itree, index);
    };
    f.btnComputeClick();
    sim::TreePassHooks.SubsystemForces = saved;
    EXPECT_EQ(Count(base::LocalisedStrings(2275)), 1);
    EXPECT_EQ(code, answer == platform::mrYes ? 1000 : 0);
    ui::testing::Settle();
    EXPECT_NE(Form, nullptr);
    EXPECT_FALSE(f.NeedClose);
    delete Form;
    Form = nullptr;
    Shown.clear();
  }
}

// The reduced problem with its modes completed by two workers has the
// roots of one worker, bit for bit.
TEST_F(FreqRootWindow, TheReducedProblemByTwoWorkers) {
  const int oldProcessors = numerics::ProcessorCount, oldThreads = numerics::LAThreadCount;
  numerics::ProcessorCount = 8;
  std::vector<std::vector<double>> runs;
  for (bool threads : {false, true}) {
    ASSERT_TRUE(Open("Chain", Chain(12, 1, 300, 0.5)));
    TFreqRootForm& f = Make();
    numerics::LAUseThreads = threads;
    numerics::LAThreadCount = 2;
    f.chkEV->SetChecked(true);
    f.rgEVType->SetItemIndex(1);
    f.rgEVTypeClick();
    f.edMaxFrequency->SetText("1000");
    f.btnComputeClick();
    ASSERT_EQ(f.ApproxEVSize, 24);
    std::vector<double>& r = runs.emplace_back();
    for (int i = 0; i < f.ApproxEVList.Count(); ++i) {
      r.push_back(f.ApproxEVList.Items(i)->ReLocal);
      r.push_back(f.ApproxEVList.Items(i)->ImLocal);
    }
    if (threads) {
      EXPECT_EQ(numerics::LAThreads().size(), 2u);
    }
    delete Form;
    Form = nullptr;
  }
  ASSERT_EQ(runs[0].size(), runs[1].size());
  EXPECT_EQ(std::memcmp(runs[0].data(), runs[1].data(), runs[0].size() * sizeof(double)), 0);
  numerics::LAUseThreads = false;
  numerics::ProcessorCount = oldProcessors;
  numerics::CreateLAThreads(1);
  numerics::LAThreadCount = oldThreads;
}

// The table cells of eigenvalues, and the count of the reduced problem.
TEST(FreqRootTables, CellsAndTheReducedCount) {
  struct TCase {
    double Re, Im;
    int Type;
    std::string c1, c2;
  };
  const TCase cases[] = {
      {-2, 10, 0, "1.59155", "19.612"}, {-3, 0, 0, "0", "-3"}, {0, 0, 0, "0", "0"}, {-2, 10, 1, "-2", "10"}};
  for (const TCase& c : cases) {
    std::string a, b;
    EigenvalueCells(c.Re, c.Im, c.Type, a, b);
    EXPECT_EQ(a, c.c1);
    EXPECT_EQ(b, c.c2);
  }
  const std::vector<double> w = {2 * M_PI * 1, 2 * M_PI * 5, 2 * M_PI * 12, 2 * M_PI * 40};
  EXPECT_EQ(ApproximateFrequencyCount(w, 10, 4), 2);
  EXPECT_EQ(ApproximateFrequencyCount(w, 50, 4), 4);
  EXPECT_EQ(ApproximateFrequencyCount(w, 0.5, 4), 2) << "a first frequency above the limit";
  EXPECT_EQ(ApproximateFrequencyCount({}, 10, 6), 6);
}

// The maximal frequency: a text that is no number becomes "100"; 0.2 counts
// as 1 Hz.
TEST_F(FreqRootWindow, TheMaximalFrequencyOfTheReducedProblem) {
  ASSERT_TRUE(OpenSample("SpringChainModel"));
  TFreqRootForm& f = Make();
  EXPECT_EQ(f.edMaxFrequency->Text(), "100.0");
  f.edMaxFrequency->SetText("abc");
  EXPECT_EQ(f.ApproxMaxFrequency(), 100);
  EXPECT_EQ(f.edMaxFrequency->Text(), "100");
  f.edMaxFrequency->SetText("0.2");
  EXPECT_EQ(f.ApproxMaxFrequency(), 1);
}

// The solver's record is written to "last.la" on closing and read at the
// next opening, which writes the same bytes; every force is enabled while
// the window is open and gets its state back.
TEST_F(FreqRootWindow, TheRecordAndTheForceStatesSurviveTheWindow) {
  ASSERT_TRUE(OpenSample("SpringChainModel"));
  std::vector<std::pair<std::string, sim::TSimForce*>> forces;
  sim::MainObject->GetForceList(forces, false);
  ASSERT_FALSE(forces.empty());
  forces[0].second->SetEnabled(false);
  sim::IntegrationMethod = 1;
  sim::ParallelForces = true;
  ui::TForm simulation(nullptr);
  ui::SetFormMessageHandler(simulation, [this](int Code, intptr_t Param) { Posted.emplace_back(Code, Param); });
  TFreqRootForm& f = Make();
  f.SimulationWindow = &simulation;
  EXPECT_TRUE(forces[0].second->Enabled());
  EXPECT_FALSE(sim::ParallelForces);
  f.LASolver->LAParameterData->SetLanczosNumFrequency(7);
  f.Close();
  ui::testing::Settle();
  EXPECT_EQ(Form, nullptr);
  EXPECT_FALSE(forces[0].second->Enabled());
  EXPECT_EQ(sim::IntegrationMethod, 1);
  EXPECT_TRUE(sim::ParallelForces);
  const std::filesystem::path last = Dir / "last.la";
  ASSERT_TRUE(std::filesystem::exists(last));
  const std::string first = FileBytes(last);
  EXPECT_EQ(Posted, (std::vector<std::pair<int, intptr_t>>{{1024, 3}})) << "the simulation window hears of the close";

  TFreqRootForm& g = Make();
  EXPECT_EQ(g.LASolver->LAParameterData->LanczosNumFrequency(), 7);
  g.Close();
  ui::testing::Settle();
  EXPECT_EQ(FileBytes(last), first);
}

// An exception inside a computation leaves the velocities and the solver's
// method as they were, and the compute button enabled.
TEST_F(FreqRootWindow, AnExceptionInsideAComputationRestoresTheState) {
  ASSERT_TRUE(OpenSample("SpringChainModel"));
  TFreqRootForm& f = Make();
  sim::GetSimSubsystem(1)->xss[2][1] = 0.25;
  const auto saved = sim::TreePassHooks.SubsystemForces;
  sim::TreePassHooks.SubsystemForces = [](sim::TSimSubsystem&, int, int) {
    throw std::runtime_error("scripted failure");
  };
  EXPECT_THROW(f.btnComputeClick(), std::runtime_error);
  sim::TreePassHooks.SubsystemForces = saved;
  EXPECT_EQ(sim::GetSimSubsystem(1)->xss[2][1], 0.25);
  EXPECT_EQ(sim::IntegrationMethod, 5);
  EXPECT_EQ(sim::LinearizationMode, 0);
  EXPECT_TRUE(f.tbtnCompute->Enabled());
  EXPECT_FALSE(f.CalculationProcess());
}

// A model without identifiers has neither the root-locus nor the
// identifiers tab; pictures of the frequencies tab.
TEST_F(FreqRootWindow, TabsOfAModelWithoutIdentifiers) {
  ASSERT_TRUE(OpenSample("PendulumModel"));
  TFreqRootForm& f = Make();
  ui::testing::ShowAndActivate(f);
  EXPECT_FALSE(f.tsRootLocus->TabVisible());
  EXPECT_FALSE(f.tsIdentifiers->TabVisible());
  EXPECT_EQ(f.AutoCoordForm->PanelParent->Parent(), f.tsCoordinates);
  f.chkEV->SetChecked(true);
  f.btnComputeClick();
  EXPECT_TRUE(f.Has(latFrequenciesAndModes));
  EXPECT_TRUE(f.Has(latEV));
  EXPECT_FALSE(ui::testing::RenderToPng(f, "freqroot_frequencies").empty());
}
