// The root view and the root-locus tab of the static and linear analysis
// window: roots of the damped oscillator over its damping against
// -c/(2m) ± i·sqrt(k/m - c²/(4m²)), natural frequencies of the spring chain
// over its stiffness against sqrt(k/m) and sqrt(3k/m), the tables, the
// stop question, failing points, the frequency list of the drawing, the
// lines of constant damping ratio and the marker on the root locus.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <fstream>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "base/LocalisedStrings.h"
#include "linan/ArpackEigen.h"
#include "linan/LASolver.h"
#include "linan/LASolverState.h"
#include "linan/LinearMatrices.h"
#include "linan/StaticEquilibrium.h"
#include "linan/tests/CoordinateEditorSupport.h"
#include "linan/ui/FreqRootForm.h"
#include "linan/ui/LAOptionsForm.h"
#include "linan/ui/ParLimitsFrm.h"
#include "linan/ui/RootForm.h"
#include "linan/ui/RootLocus.h"
#include "linan/ui/tests/FreqRootWindowFixture.h"
#include "model/elements/Identifiers.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Numbers.h"
#include "platform/ui/testing/UiTesting.h"
#include "sim/core/MainObject.h"
#include "sim/core/joints/SimConstraint.h"
#include "sim/forcelaws/ScalarLaws.h"

using namespace zq;
using namespace zq::linan;
using zq::linan::testing::CoordinateModel;
using zq::linan::testing::FreeBodyText;
using zq::linan::testing::SampleText;

namespace {

constexpr double TwoPi = 2 * M_PI;

std::string Str(int N) { return base::LocalisedStrings(N); }

double Cell(const ui::TStringGrid& g, int Col, int Row) {
  double v = 0;
  EXPECT_TRUE(TryTextToFloat(g.Cells(Col, Row), v)) << Col << "," << Row << ": '" << g.Cells(Col, Row) << "'";
  return v;
}

class RootView : public zq::linan::testing::FreqRootWindowFixture {
 protected:
  void SetUp() override {
    FreqRootWindowFixture::SetUp();
    NewLinearAnalysis = true;
  }
  void TearDown() override {
    FreqRootWindowFixture::TearDown();
    NewLinearAnalysis = true;
  }
  // The window on the root-locus tab with the range set.
  TRootForm& Range(const std::string& Identifier, double Start, double Final, int Points, bool Roots) {
    TFreqRootForm& f = Form ? *Form : Make();
    f.pcMain->SetActivePage(f.tsRootLocus);
    f.pcMainChange();
    TRootForm& r = *f.RootForm;
    r.rgRootType->SetItemIndex(Roots ? 1 : 0);
    r.rgRootTypeClick();
    f.ParLimitsFrm->SetcIdentifierName(Identifier);
    f.ParLimitsFrm->SetLeftLimit(Start);
    f.ParLimitsFrm->SetRightLimit(Final);
    f.ParLimitsFrm->SetnPoints(Points);
    return r;
  }
  // The roots of point j (0-based) as (Re, Im) with the positive imaginary
  // part first.
  static std::vector<std::pair<double, double>> RootsOf(const TRootForm& r, int j) {
    std::vector<std::pair<double, double>> v;
    for (size_t i = 0; i < r.ReVal[size_t(j)].size(); ++i) v.push_back({r.ReVal[size_t(j)][i], r.ImVal[size_t(j)][i]});
    std::sort(v.begin(), v.end(), [](auto& a, auto& b) { return a.second > b.second; });
    return v;
  }
  double IdentifierValue(const std::string& Name) {
    double v = 0;
    Model->IdentifierList->GetValueByName(Name, v);
    return v;
  }
};

// ---------------------------------------------------------------- the oscillator's roots

// m = 1, k = 100: over c = 0 ... 2·sqrt(km) = 20 in 11 points the roots are
// -c/2 ± i·sqrt(100 - c²/4), at c = 20 the double root -10; on both solver
// paths, ascending and descending. The model's coordinates, velocities and
// the identifier are as before the run, bit for bit.
TEST_F(RootView, OscillatorRootsOverTheDamping) {
  const double m = 1, k = 100, cMax = 2 * std::sqrt(k * m);
  for (const bool newPath : {true, false})
    for (const bool descending : {false, true}) {
      SCOPED_TRACE(std::string(newPath ? "new path" : "old path") + (descending ? ", descending" : ", ascending"));
      ASSERT_TRUE(OpenSample("OscillatorModel"));
      NewLinearAnalysis = newPath;
      TRootForm& r = Range("c", descending ? cMax : 0, descending ? 0 : cMax, 11, true);
      // The double root splits by the square root of the error of the
      // finite-difference matrices: a step well above the round-off keeps
      // it within 1e-3 (the forces are linear in the coordinate).
      WorkCoordinateStep = 1e-6;
      const std::vector<double> state = State();
      const double c0 = IdentifierValue("c");
      Form->btnComputeClick();
      ASSERT_TRUE(r.Computed());
      ASSERT_EQ(r.pCount, 11);
      EXPECT_EQ(r.EVsize, 2);
      EXPECT_DOUBLE_EQ(r.dp, descending ? -2.0 : 2.0);
      for (int j = 0; j < 11; ++j) {
        const double c = descending ? cMax - 2.0 * j : 2.0 * j;
        EXPECT_DOUBLE_EQ(r.PValues[size_t(j)], c);
        const auto roots = RootsOf(r, j);
        ASSERT_EQ(roots.size(), 2u);
        const double re = -c / (2 * m);
        if (j == (descending ? 0 : 10)) {
          // The critical damping: a double real root.
          for (const auto& [x, y] : roots) {
            EXPECT_NEAR(x, -std::sqrt(k / m), 1e-3);
            EXPECT_NEAR(y, 0, 1e-3);
          }
          continue;
        }
        const double im = std::sqrt(k / m - c * c / (4 * m * m));
        EXPECT_NEAR(roots[0].first, re, 1e-6 * std::abs(std::complex<double>(re, im)));
        EXPECT_NEAR(roots[0].second, im, 1e-6 * im);
        EXPECT_NEAR(roots[1].first, re, 1e-6 * std::abs(std::complex<double>(re, im)));
        EXPECT_NEAR(roots[1].second, -im, 1e-6 * im);
      }
      EXPECT_EQ(State(), state);
      EXPECT_EQ(IdentifierValue("c"), c0);
      EXPECT_EQ(sim::LinearizationMode, 0);
      // The old path's equilibrium names the number of frequencies.
      if (!newPath) {
        EXPECT_EQ(r.lbListOfFreq->Caption(), Format(Str(88), {std::string("1")}));
      }
      EXPECT_FALSE(Form->CalculationProcess());
      delete Form;
      Form = nullptr;
    }
}

// The root table: one root of each conjugate pair, parameters down the rows
// (2·2 < 11 points), frequency/damping ratio or Re/Im.
TEST_F(RootView, TheRootTableInBothViews) {
  ASSERT_TRUE(OpenSample("OscillatorModel"));
  TRootForm& r = Range("c", 0, 20, 11, true);
  Form->btnComputeClick();
  ASSERT_TRUE(r.Computed());
  ui::TStringGrid& g = *Form->sgRL;
  EXPECT_TRUE(g.Visible());
  EXPECT_EQ(g.RowCount(), 12);
  // One root of each conjugate pair; the critical damping has two.
  EXPECT_EQ(g.ColCount(), 3);
  EXPECT_EQ(g.Cells(1, 0), "1");
  EXPECT_DOUBLE_EQ(Cell(g, 0, 2), 2.0);
  // c = 2: f = sqrt(99)/2π = 1.58357 Hz, ζ = 1/10.
  EXPECT_EQ(g.Cells(1, 2), "1.5836/10.00%");
  // c = 12: f = 8/2π, ζ = 6/10.
  EXPECT_EQ(g.Cells(1, 7), "1.2732/60.00%");
  Form->cbRLViewType->SetItemIndex(1);
  Form->cbRLViewTypeChange();
  EXPECT_EQ(g.Cells(1, 2), "-1±9.9499i");
  EXPECT_EQ(g.Cells(1, 7), "-6±8i");
  EXPECT_TRUE(Form->tbtnSaveResults->Enabled());
  EXPECT_TRUE(Form->tbtnDrawPlot->Enabled());
  // Saved: the title, then a line a row.
  const std::string saved = (Dir / "roots.txt").string();
  ASSERT_TRUE(Form->SaveResults(saved));
  std::ifstream in(saved, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 13u);
  EXPECT_EQ(lines[0], Str(89) + "\r");
  EXPECT_EQ(lines[3].substr(0, 2), "2 ");
  EXPECT_NE(lines[3].find("-1±9.9499i"), std::string::npos);
  EXPECT_FALSE(r.PanelForParam->Enabled());
  EXPECT_FALSE(r.rgRootType->Enabled());
  Form->SetClientSize(900, 720);
  ui::testing::Settle();
  EXPECT_FALSE(ui::testing::RenderToPng(*Form, "rootlocus_tab").empty());
  // Clearing unlocks the range.
  Form->btnRemoveResultsClick();
  EXPECT_FALSE(r.Computed());
  EXPECT_TRUE(r.PanelForParam->Enabled());
  EXPECT_FALSE(Form->tbtnDrawPlot->Enabled());
  EXPECT_FALSE(g.Visible());
}

// With one point and no identifier the roots are those of the model as it
// is: -1 ± i·sqrt(99).
TEST_F(RootView, OnePointWithoutAnIdentifier) {
  ASSERT_TRUE(OpenSample("OscillatorModel"));
  TRootForm& r = Range("", 0, 0, 1, true);
  Form->btnComputeClick();
  ASSERT_TRUE(r.Computed());
  ASSERT_EQ(r.pCount, 1);
  const auto roots = RootsOf(r, 0);
  EXPECT_NEAR(roots[0].first, -1, 1e-7);
  EXPECT_NEAR(roots[0].second, std::sqrt(99.0), 1e-7);
  EXPECT_EQ(r.dp, 0);
}

// The chain with dampers c on its three springs: D = (c/k)·K, so each mode
// has λ² + (c/k)·ω²·λ + ω² = 0 with ω² = k/m and 3k/m; the full system and
// the reduced one over the modes below 100 Hz (both) give these roots.
TEST_F(RootView, DampedChainRootsFullAndReduced) {
  const double k = 100, m = 1;
  for (const bool reduced : {false, true}) {
    SCOPED_TRACE(reduced ? "reduced" : "full");
    ASSERT_TRUE(OpenSample("SpringChainModel"));
    TRootForm& r = Range("c", 1, 3, 3, true);
    WorkCoordinateStep = 1e-6;
    r.rgEVType->SetItemIndex(reduced ? 1 : 0);
    r.rgEVTypeClick();
    EXPECT_EQ(r.ApproximateEVProblem(), reduced);
    r.rgFreqMethod->SetItemIndex(1);
    r.edMaxFrequency->SetText("100");
    Form->btnComputeClick();
    ASSERT_TRUE(r.Computed());
    ASSERT_EQ(r.pCount, 3);
    EXPECT_EQ(r.EVsize, 4);
    for (int j = 0; j < 3; ++j) {
      const double c = 1.0 + j;
      std::vector<std::pair<double, double>> roots;
      for (size_t i = 0; i < r.ReVal[size_t(j)].size(); ++i)
        if (r.ImVal[size_t(j)][i] > 0) roots.push_back({r.ReVal[size_t(j)][i], r.ImVal[size_t(j)][i]});
      std::sort(roots.begin(), roots.end(), [](auto& a, auto& b) { return a.second < b.second; });
      ASSERT_EQ(roots.size(), 2u);
      for (size_t mode = 0; mode < 2; ++mode) {
        const double w2 = (mode == 0 ? 1 : 3) * k / m, w = std::sqrt(w2);
        const double re = -c * w2 / (2 * k), im = std::sqrt(w2 - re * re);
        EXPECT_NEAR(roots[mode].first, re, 1e-6 * w) << c << " " << mode;
        EXPECT_NEAR(roots[mode].second, im, 1e-6 * w) << c << " " << mode;
      }
    }
    delete Form;
    Form = nullptr;
  }
}

// What the controls show: the tab takes the range's panel and locks its
// store box; the choosers follow the calculation type; the reduced problem
// is offered above LAEVDOFApprox coordinates only; an unreadable maximal
// frequency becomes 100.
TEST_F(RootView, TheVisibilityRules) {
  ASSERT_TRUE(OpenSample("SpringChainModel"));
  TFreqRootForm& f = Make();
  TRootForm& r = *f.RootForm;
  const int lanczos = f.LASolver->LAParameterData->LanczosNumFrequency();
  EXPECT_EQ(r.ZqRXNumFrequencies->Value(), lanczos < 2 ? lanczos : 1);
  EXPECT_FALSE(r.btnRootRun->Visible());
  EXPECT_FALSE(r.RootProgressBar->Visible());
  EXPECT_FALSE(f.tbtnDrawPlot->Visible());
  f.pcMain->SetActivePage(f.tsRootLocus);
  f.pcMainChange();
  EXPECT_EQ(f.ParLimitsFrm->PanelForData->Parent(), r.PanelForParam);
  EXPECT_FALSE(f.ParLimitsFrm->chkStore->Enabled());
  EXPECT_TRUE(f.tbtnDrawPlot->Visible());
  EXPECT_TRUE(f.tbtnCompute->Enabled());
  bool allow = true;
  f.pcMainChanging(allow);
  f.pcMain->SetActivePage(f.tsFrequencies);
  f.pcMainChange();
  EXPECT_TRUE(f.ParLimitsFrm->chkStore->Enabled());
  EXPECT_FALSE(f.tbtnDrawPlot->Visible());

  struct TRow {
    const char* Case;
    bool Roots;
    int Approx;  // LAEVDOFApprox
    int EVType;
    bool EVTypeVisible, MethodEnabled, MaxFrequencyVisible;
  };
  const std::vector<TRow> rows = {
      {"frequencies", false, 1, 0, false, true, false},
      {"roots, full, reduction offered", true, 1, 0, true, false, false},
      {"roots, reduced by QR", true, 1, 1, true, true, true},
      {"roots, reduction not offered", true, 500, 1, false, false, false},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Case);
    r.rgRootType->SetItemIndex(row.Roots ? 1 : 0);
    r.rgRootTypeClick();
    EXPECT_EQ(r.rgRootAnimation->Visible(), row.Roots);
    EXPECT_EQ(r.PanelFreq->Visible(), !row.Roots);
    EXPECT_EQ(f.cbRLViewType->Visible(), row.Roots);
    EXPECT_EQ(f.cbRLOrderType->Visible(), row.Roots);
    r.rgFreqMethod->SetItemIndex(1);
    r.rgEVType->SetItemIndex(row.EVType);
    r.InitVisibleElements(row.Approx);
    EXPECT_EQ(r.rgEVType->Visible(), row.EVTypeVisible);
    if (!row.EVTypeVisible) {
      EXPECT_EQ(r.rgEVType->ItemIndex(), 0);
    }
    EXPECT_EQ(r.rgFreqMethod->Enabled(), row.MethodEnabled && LanczosLibrariesPresent());
    EXPECT_EQ(r.PanelMaxFreq->Visible(), row.MaxFrequencyVisible);
    EXPECT_FALSE(r.PanelNumFreq->Visible()) << "QR asks no count";
  }
  for (const auto& [text, value, shown] : std::vector<std::tuple<std::string, double, std::string>>{
           {"abc", 100, "100"}, {"0.5", 1, "0.5"}, {"250", 250, "250"}}) {
    r.edMaxFrequency->SetText(text);
    EXPECT_EQ(r.MaxFrequency(), value) << text;
    EXPECT_EQ(r.edMaxFrequency->Text(), shown) << text;
  }
}

// ---------------------------------------------------------------- the chain's frequencies

// Two blocks m = 1 between three springs k: sqrt(k/m) and sqrt(3k/m) at
// every k, on both solver paths; with 2·2 < 6 points the parameters run
// down the rows, with 3 points across the columns.
TEST_F(RootView, SpringChainFrequenciesOverTheStiffness) {
  for (const auto& [points, newPath] : std::vector<std::pair<int, bool>>{{6, true}, {3, true}, {6, false}}) {
    SCOPED_TRACE(std::to_string(points) + (newPath ? " points, new path" : " points, old path"));
    ASSERT_TRUE(OpenSample("SpringChainModel"));
    NewLinearAnalysis = newPath;
    TRootForm& r = Range("k", 100, 600, points, false);
    const double k0 = IdentifierValue("k");
    const std::vector<double> state = State();
    Form->btnComputeClick();
    ASSERT_TRUE(r.Computed());
    ASSERT_EQ(r.pCount, points);
    EXPECT_EQ(r.msize, 2);
    const ui::TStringGrid& g = *Form->sgRL;
    const bool rows = points == 6;
    EXPECT_EQ(rows ? g.RowCount() : g.ColCount(), points + 1);
    EXPECT_EQ(rows ? g.ColCount() : g.RowCount(), 3);
    for (int j = 1; j <= points; ++j) {
      const double k = 100 + 500.0 * (j - 1) / (points - 1);
      const double w1 = std::sqrt(k), w2 = std::sqrt(3 * k);
      EXPECT_NEAR(r.Frequencies[size_t(j - 1)][0], w1, 1e-6 * w1);
      EXPECT_NEAR(r.Frequencies[size_t(j - 1)][1], w2, 1e-6 * w2);
      EXPECT_NEAR(rows ? Cell(g, 0, j) : Cell(g, j, 0), k, 1e-9);
      EXPECT_NEAR(rows ? Cell(g, 1, j) : Cell(g, j, 1), w1 / TwoPi, 1e-5 * w1 / TwoPi);
      EXPECT_NEAR(rows ? Cell(g, 2, j) : Cell(g, j, 2), w2 / TwoPi, 1e-5 * w2 / TwoPi);
    }
    EXPECT_EQ(rows ? g.Cells(2, 0) : g.Cells(0, 2), "2");
    EXPECT_EQ(IdentifierValue("k"), k0);
    EXPECT_EQ(State(), state);
    delete Form;
    Form = nullptr;
  }
}

// By the Lanczos method with one frequency asked for, the table holds the
// lowest, sqrt(k/m), at every point.
TEST_F(RootView, LanczosFrequencySweep) {
  if (!LanczosLibrariesPresent()) GTEST_SKIP() << "ARPACK, BLAS or MUMPS is not installed";
  ASSERT_TRUE(OpenSample("SpringChainModel"));
  TRootForm& r = Range("k", 100, 300, 3, false);
  r.rgFreqMethod->SetItemIndex(0);
  r.rgFreqMethodClick();
  EXPECT_TRUE(r.PanelNumFreq->Visible());
  r.ZqRXNumFrequencies->SetValue(1);
  Form->btnComputeClick();
  ASSERT_TRUE(r.Computed());
  EXPECT_EQ(r.msize, 1);
  for (int j = 0; j < 3; ++j) {
    const double w = std::sqrt(100.0 * (j + 1));
    ASSERT_EQ(r.Frequencies[size_t(j)].size(), 1u);
    EXPECT_NEAR(r.Frequencies[size_t(j)][0], w, 1e-6 * w);
  }
  // 2·1 < 3 points: the parameters run down the rows.
  EXPECT_EQ(Form->sgRL->RowCount(), 4);
  EXPECT_EQ(Form->sgRL->ColCount(), 2);
  // A preparation after the sweep counts both frequencies again; the
  // drawing keeps to the one computed.
  ASSERT_TRUE(r.Init(1));
  EXPECT_EQ(r.msize, 2);
  r.edListOfFreq->SetText("2");
  Shown.clear();
  r.DrawRootLocus();
  EXPECT_EQ(Count(Str(81)), 1);
  EXPECT_EQ(r.GrWindow, nullptr);
}

// Frequencies take at least two points; the number of Lanczos frequencies
// accepts at most GSize - 1 on Enter.
TEST_F(RootView, FrequenciesTakeTwoPointsAndTheLanczosCountIsClamped) {
  ASSERT_TRUE(OpenSample("SpringChainModel"));
  TRootForm& r = Range("k", 100, 400, 1, false);
  Form->btnComputeClick();
  ASSERT_TRUE(r.Computed());
  EXPECT_EQ(r.pCount, 2);
  EXPECT_DOUBLE_EQ(r.dp, 300);
  EXPECT_NEAR(r.Frequencies[1][0], std::sqrt(400.0), 1e-6 * 20);
  EXPECT_EQ(r.ZqRXNumFrequencies->MaxValue(), 2);
  r.ZqRXNumFrequencies->SetValue(2);
  uint16_t enter = 13;
  r.ZqRXNumFrequenciesKeyDown(enter);
  EXPECT_EQ(r.ZqRXNumFrequencies->Value(), 1);
}

// ---------------------------------------------------------------- refusals and failures

TEST_F(RootView, RefusedRuns) {
  ASSERT_TRUE(OpenSample("OscillatorModel"));
  struct TRow {
    const char* Case;
    std::string Identifier;
    double Start, Final;
    int Points;
    bool Roots;
    int Text;
  };
  const std::vector<TRow> rows = {
      {"frequencies without an identifier", "", 0, 1, 2, false, 87},
      {"several roots without an identifier", "", 0, 1, 3, true, 87},
      {"equal limits", "c", 1, 1, 3, true, 83},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Case);
    TRootForm& r = Range(row.Identifier, row.Start, row.Final, row.Points, row.Roots);
    Shown.clear();
    r.btnRootRunClick();
    EXPECT_EQ(Count(Str(row.Text)), 1);
    EXPECT_FALSE(r.Computed());
    EXPECT_EQ(sim::LinearizationMode, 0);
  }
}

// A zero mass cannot be decomposed (392): a first point that fails leaves
// nothing computed and the identifier at the start value; a later failure
// keeps the points before it and puts the identifier back.
TEST_F(RootView, FailingPoints) {
  struct TRow {
    const char* Case;
    double Start, Final;
    bool Roots;
    bool Computed;
    int Points;
    double Identifier;
  };
  const std::vector<TRow> rows = {
      {"frequencies, the first point", 0, 1, false, false, 0, 0},
      {"frequencies, the third point", 1, 0, false, true, 2, 1},
      {"roots, the first point", 0, 1, true, false, 0, 0},
      {"roots, the third point", 1, 0, true, true, 2, 1},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Case);
    ASSERT_TRUE(OpenSample("OscillatorModel"));
    TRootForm& r = Range("m", row.Start, row.Final, 3, row.Roots);
    Shown.clear();
    r.btnRootRunClick();
    EXPECT_GE(Count(Str(392)), 1);
    EXPECT_EQ(r.Computed(), row.Computed);
    EXPECT_EQ(r.pCount, row.Points);
    EXPECT_EQ(IdentifierValue("m"), row.Identifier);
    EXPECT_EQ(sim::LinearizationMode, 0);
    delete Form;
    Form = nullptr;
  }
}

// The stop question between points: Yes ends the sweep with the points so
// far, No goes on. The frequency sweep is asked after a close request, the
// root sweep after a key press.
TEST_F(RootView, TheStopQuestion) {
  for (const bool roots : {false, true})
    for (const int answer : {platform::mrYes, platform::mrNo}) {
      SCOPED_TRACE(std::string(roots ? "roots" : "frequencies") + (answer == platform::mrYes ? ", Yes" : ", No"));
      ASSERT_TRUE(OpenSample("OscillatorModel"));
      TRootForm& r = Range(roots ? "c" : "k", 100, 200, 5, roots);
      int calls = 0;
      if (roots)
        r.KeyPressWaiting = [&] { return ++calls == 2; };
      else
        r.OnSetIdentifierValue = [&](model::TIdentifier*, double) {
          if (++calls == 1) r.SetNeedClose(true);
        };
      Shown.clear();
      Answers = {answer};
      r.btnRootRunClick();
      EXPECT_EQ(Count(Str(816)), 1);
      EXPECT_TRUE(r.Computed());
      EXPECT_EQ(r.pCount, answer == platform::mrYes ? 1 : 5);
      // A close request answered Yes stands.
      EXPECT_EQ(r.NeedClose(), !roots && answer == platform::mrYes);
      EXPECT_EQ(IdentifierValue(roots ? "c" : "k"), roots ? 2 : 100);
      delete Form;
      Form = nullptr;
    }
}

// Closing the window during a run waits for its end; Yes to the stop
// question then closes it.
TEST_F(RootView, ClosingDuringARunIsDeferred) {
  ASSERT_TRUE(OpenSample("OscillatorModel"));
  TRootForm& r = Range("c", 0, 20, 4, true);
  bool closedInside = false;
  r.KeyPressWaiting = [&] {
    if (!closedInside) {
      closedInside = true;
      Form->Close();
      EXPECT_NE(Form, nullptr);
      EXPECT_TRUE(Form->NeedClose);
    }
    return false;
  };
  Answers = {platform::mrYes};
  Form->btnComputeClick();
  ui::testing::Settle();
  EXPECT_EQ(Form, nullptr);
}

TEST_F(RootView, AModelWithoutIdentifiersHasNoRootLocusTab) {
  ASSERT_TRUE(Open("FreeBody", FreeBodyText(1)));
  TFreqRootForm& f = Make();
  EXPECT_FALSE(f.tsRootLocus->TabVisible());
  EXPECT_EQ(f.RootForm, nullptr);
}

// ---------------------------------------------------------------- the drawing

TEST(RootLocusDrawing, TheFrequencyList) {
  struct TRow {
    const char* Text;
    int Max;
    int Code;
    std::vector<int> Numbers;
  };
  const std::vector<TRow> rows = {
      {"1", 2, 0, {1}},
      {"2,1", 2, 0, {2, 1}},
      {"1-3", 3, 0, {1, 2, 3}},
      {"3..1", 3, 0, {3, 2, 1}},
      {"1,1,2,2", 2, 0, {1, 2}},
      {"x", 2, 81, {}},
      {"", 2, 81, {}},
      {"3", 2, 81, {}},
      {"0", 2, 81, {}},
      {"1-125", 200, 0, {}},
      {"1-126", 200, 82, {}},
  };
  for (const TRow& r : rows) {
    std::vector<int> n;
    EXPECT_EQ(ReadFrequencyNumbers(r.Text, r.Max, n), r.Code) << r.Text;
    if (r.Code == 0 && !r.Numbers.empty()) {
      EXPECT_EQ(n, r.Numbers) << r.Text;
    }
    if (r.Code == 0 && r.Numbers.empty()) {
      EXPECT_EQ(n.size(), 125u) << r.Text;
    }
  }
}

// ζ = 5 %, 10 % ... 95 %: 19 lines of 51 points from the origin to
// (-2π·b·ζ, b·sqrt(1 - ζ²)); a step outside (0, 99.5] draws none.
TEST(RootLocusDrawing, TheLinesOfConstantDampingRatio) {
  const double b = 3;
  const std::vector<TRootLocusCurve> lines = DampingRatioLines(b, 5);
  ASSERT_EQ(lines.size(), 19u);
  for (size_t i = 0; i < lines.size(); ++i) {
    const double zeta = 0.05 * double(i + 1);
    const TRootLocusCurve& l = lines[i];
    EXPECT_EQ(l.Caption, "Beta=" + std::to_string(5 * (i + 1)) + "%");
    ASSERT_EQ(l.X.size(), 51u);
    ASSERT_EQ(l.Y.size(), 51u);
    EXPECT_EQ(l.X[0], 0);
    EXPECT_EQ(l.Y[0], 0);
    EXPECT_NEAR(l.X[50], -TwoPi * b * zeta, 1e-12);
    EXPECT_NEAR(l.Y[50], b * std::sqrt(1 - zeta * zeta), 1e-12);
    EXPECT_NEAR(l.X[25], -TwoPi * b * zeta / 2, 1e-12);
    EXPECT_FALSE(l.Visible);
    EXPECT_EQ(l.Color, ui::clBlue);
  }
  for (const double step : {0.0, -5.0, 100.0, std::nan("")}) EXPECT_TRUE(DampingRatioLines(b, step).empty()) << step;
  EXPECT_EQ(DampingRatioLines(b, 99.5).size(), 1u);
  EXPECT_EQ(DampingRatioLines(b, 0.5).size(), 199u);
  EXPECT_TRUE(DampingRatioLines(0, 5).empty());
}

TEST(RootLocusDrawing, RootTableCells) {
  struct TRow {
    double Re, Im;
    const char* View0;
    const char* View1;
  };
  const std::vector<TRow> rows = {
      {0, 0, "0", "0"},
      {-3, 4, "0.63662/60.00%", "-3±4i"},
      {0, 4, "0.63662/0.00%", "±4i"},
      {-2.5, 0, "-2.5", "-2.5"},
      {1, 1, "0.15915/-70.71%", "1±1i"},
  };
  for (const TRow& r : rows) {
    EXPECT_EQ(RootTableCell(r.Re, r.Im, 0), r.View0) << r.Re << " " << r.Im;
    EXPECT_EQ(RootTableCell(r.Re, r.Im, 1), r.View1) << r.Re << " " << r.Im;
  }
}

// The root locus of the oscillator: in the frequency/damping view the roots
// with negative imaginary part are left out (10 complex points, the double
// root twice), with the damping-ratio lines of the solver's step; in the
// Re/Im view all 22 roots and no lines. Every drawing opens a new window.
TEST_F(RootView, TheRootLocusDrawing) {
  ASSERT_TRUE(OpenSample("OscillatorModel"));
  TRootForm& r = Range("c", 0, 20, 11, true);
  Form->LASolver->LAParameterData->SetRealValues(10, 5);
  Form->btnComputeClick();
  ASSERT_TRUE(r.Computed());
  Form->tbtnDrawPlotClick();
  graphs::TZQDragDropGraphs* w = r.GrWindow;
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->Caption(), Str(89) + " c");
  ASSERT_EQ(w->Count(), 1 + 19);
  graphs::TCustomGraphVar* roots = w->Vars(0);
  EXPECT_EQ(roots->Caption(), Str(89));
  // The double root may come out as a pair with a tiny imaginary part.
  const size_t critical = size_t(std::count_if(r.ImVal[10].begin(), r.ImVal[10].end(), [](double y) { return y >= 0; }));
  ASSERT_EQ(roots->XValues.size(), 10 + critical);
  for (float y : roots->YValues) EXPECT_GE(y, 0.0f);
  // c = 2: (-1, sqrt(99)/2π).
  bool found = false;
  for (size_t i = 0; i < roots->XValues.size(); ++i)
    found |= std::abs(roots->XValues[i] + 1) < 1e-5 && std::abs(roots->YValues[i] - std::sqrt(99.0) / TwoPi) < 1e-5;
  EXPECT_TRUE(found);
  EXPECT_EQ(w->Vars(1)->Caption(), "Beta=5%");
  EXPECT_FALSE(w->Vars(1)->Visible());
  EXPECT_EQ(w->Vars(1)->XValues.size(), 51u);
  EXPECT_TRUE(r.btnAuto->Enabled());
  EXPECT_TRUE(r.btnStepWise->Enabled());
  for (int i = 2; i <= 19; ++i) w->Vars(i)->SetVisible(true);
  w->SetClientSize(640, 480);
  ui::testing::Settle();
  EXPECT_FALSE(ui::testing::RenderToPng(*w, "rootlocus_drawing").empty());

  Form->cbRLViewType->SetItemIndex(1);
  Form->cbRLViewTypeChange();
  Form->tbtnDrawPlotClick();
  ASSERT_NE(r.GrWindow, w);
  ASSERT_EQ(r.GrWindow->Count(), 1);
  EXPECT_EQ(r.GrWindow->Vars(0)->XValues.size(), 22u);
  int windows = 0;
  for (int i = 0; i < r.ComponentCount(); ++i) windows += dynamic_cast<graphs::TZQDragDropGraphs*>(r.Components(i)) != nullptr;
  EXPECT_EQ(windows, 2);

  // The choice of rgDrawType only decides whether the next run forgets the
  // window.
  for (const auto& [item, kept] : std::vector<std::pair<int, bool>>{{0, true}, {1, true}, {2, false}}) {
    Form->tbtnDrawPlotClick();
    r.rgDrawType->SetItemIndex(item);
    r.rgDrawTypeClick();
    EXPECT_EQ(r.DrawType, TDrawType(item));
    Form->btnComputeClick();
    EXPECT_EQ(r.GrWindow != nullptr, kept) << item;
  }
}

// Frequency curves: one per number of the list, repeats once, at the points
// (k, f/2π); a bad list draws nothing.
TEST_F(RootView, FrequencyCurvesAndBadLists) {
  ASSERT_TRUE(OpenSample("SpringChainModel"));
  TRootForm& r = Range("k", 100, 600, 6, false);
  Form->btnComputeClick();
  ASSERT_TRUE(r.Computed());
  struct TRow {
    const char* List;
    std::string Message;
  };
  const std::vector<TRow> bad = {
      {"a", Str(81)}, {"3", Str(81)}, {"0,1", Str(81)}, {"1-130", Format(Str(82), {std::string("125")})}};
  for (const TRow& b : bad) {
    Shown.clear();
    r.edListOfFreq->SetText(b.List);
    Form->tbtnDrawPlotClick();
    EXPECT_EQ(Count(b.Message), 1) << b.List;
    EXPECT_EQ(r.GrWindow, nullptr) << b.List;
  }
  r.edListOfFreq->SetText("2,1,2");
  Form->tbtnDrawPlotClick();
  graphs::TZQDragDropGraphs* w = r.GrWindow;
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(r.Nfreq, 2);
  ASSERT_EQ(w->Count(), 2);
  EXPECT_EQ(w->Vars(0)->Caption(), Str(86) + " : 2");
  const graphs::TCustomGraphVar* v = w->Vars(0);
  ASSERT_EQ(v->XValues.size(), 6u);
  for (int j = 0; j < 6; ++j) {
    const double k = 100 + 100.0 * j;
    EXPECT_NEAR(v->XValues[size_t(j)], k, 1e-3);
    EXPECT_NEAR(v->YValues[size_t(j)], std::sqrt(3 * k) / TwoPi, 1e-4);
  }
}

// ---------------------------------------------------------------- the marker

// Step by step the marker shows the roots of every fourth point, wrapping
// from the last point to the first; the automatic run stops on a key press,
// or when its window closes (the animation buttons then go off).
TEST_F(RootView, TheMarker) {
  ASSERT_TRUE(OpenSample("OscillatorModel"));
  TRootForm& r = Range("c", 0, 20, 11, true);
  Form->btnComputeClick();
  Form->tbtnDrawPlotClick();
  ASSERT_NE(r.GrWindow, nullptr);
  const int drawn = r.GrWindow->Count();
  r.seManualStep->SetValue(4);
  const std::vector<int> expected = {5, 9, 2, 6};
  for (int point : expected) {
    r.btnStepWiseClick();
    graphs::TCustomGraphVar* marker = r.AnimGrVar();
    ASSERT_NE(marker, nullptr);
    const double c = 2.0 * (point - 1);
    EXPECT_EQ(marker->Caption(), Format(Str(90), {FloatToStrF(c, ffGeneral, 6, 0)}));
    ASSERT_EQ(marker->XValues.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
      EXPECT_NEAR(marker->XValues[i], -c / 2, 1e-5);
      EXPECT_NEAR(marker->YValues[i], std::sqrt(100 - c * c / 4) / TwoPi, 1e-5);
    }
  }
  EXPECT_EQ(r.iFreq, 17);

  // The pause factor runs against the track bar.
  r.TrackBar->SetPosition(r.TrackBar->Max());
  r.TrackBarChange();
  EXPECT_EQ(r.AnimationRate, 1);
  r.TrackBar->SetPosition(r.TrackBar->Min());
  r.TrackBarChange();
  EXPECT_EQ(r.AnimationRate, r.TrackBar->Max() - r.TrackBar->Min() + 1);

  int polls = 0;
  r.KeyPressWaiting = [&] { return ++polls > 7; };
  r.AnimationRate = 0;
  r.btnAutoClick();
  EXPECT_GT(polls, 7);
  EXPECT_FALSE(r.AnimationPhase);
  EXPECT_EQ(r.AnimGrVar(), nullptr);
  EXPECT_EQ(r.btnAuto->Caption(), Str(92));
  EXPECT_EQ(r.GrWindow->Count(), drawn);

  polls = 0;
  r.KeyPressWaiting = [&] {
    if (++polls == 5) r.GrWindow->Close();
    return false;
  };
  r.btnAutoClick();
  ui::testing::Settle();
  EXPECT_EQ(polls, 5);
  EXPECT_EQ(r.GrWindow, nullptr);
  EXPECT_FALSE(r.AnimationPhase);
  EXPECT_FALSE(r.btnAuto->Enabled());
  EXPECT_FALSE(r.btnStepWise->Enabled());
}

}  // namespace
