// The frequency and mode-shape window on the spring chain (two blocks m
// between two walls, three springs k with damping c): the frequencies
// sqrt(k/m) and sqrt(3k/m), the roots of (m s^2 + c s + k)(m s^2 + 3c s + 3k)
// in decreasing real part with their eigenvectors checked against the
// first-order matrix of the chain, the damping-ratio order, the list saved
// and copied, the mode animation frame by frame, the option switch, the
// linear-analysis window's close during an animation or a root-locus run,
// and the end notice.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

#include <cmath>
#include <complex>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "base/LocalisedStrings.h"
#include "linan/LASolverState.h"
#include "linan/LinearMatrices.h"
#include "linan/StaticEquilibrium.h"
#include "linan/TreeCoordinates.h"
#include "linan/tests/CoordinateEditorSupport.h"
#include "linan/ui/tests/FreqRootWindowFixture.h"
#include "linan/ui/FrequencyFrm.h"
#include "linan/ui/LinForm.h"
#include "platform/FileDialogs.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Numbers.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/FormMessages.h"
#include "platform/ui/testing/UiTesting.h"
#include "sim/core/MainObject.h"
#include "sim/core/joints/SimConstraint.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/forcelaws/ScalarLaws.h"
#include "simshell/ShellRedraw.h"

using namespace zq;
using namespace zq::linan;
using zq::linan::testing::CoordinateModel;
using zq::linan::testing::EndLinearWindowTest;
using zq::linan::testing::StartLinearWindowTest;
using zq::linan::testing::SampleText;

namespace {

using Cplx = std::complex<double>;

// The chain's text with the identifier's value, or with its text in the
// middle spring's law.
std::string Replaced(std::string Text, const std::string& From, const std::string& To) {
  const size_t at = Text.find(From);
  EXPECT_NE(at, std::string::npos) << From;
  if (at != std::string::npos) Text.replace(at, From.size(), To);
  return Text;
}
std::string Chain(double c, double m = 1) {
  std::string s = SampleText("SpringChainModel");
  s = Replaced(s, "cnst=(c# 0#", "cnst=(c# " + FloatToStr(c) + "#");
  return Replaced(s, "cnst=(m# 1#", "cnst=(m# " + FloatToStr(m) + "#");
}

// The real in the form a text file gets it by default: a blank or '-', then
// d.dddddddddddddd, 'E', the exponent's sign and four digits (23
// characters).
std::string Default23(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.14E", v);
  std::string s = buf;
  const size_t e = s.find('E');
  std::string exponent = s.substr(e + 2);
  exponent.insert(0, 4 - exponent.size(), '0');
  s = s.substr(0, e + 2) + exponent;
  return v < 0 ? s : " " + s;
}

std::string FileText(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The first-order matrix of the chain: [[0, I], [-K/m, -D/m]] with
// K = k [[2, -1], [-1, 2]] and D = c [[2, -1], [-1, 2]].
double ChainMatrix(int i, int j, double m, double k, double c) {
  const double t[2][2] = {{2, -1}, {-1, 2}};
  if (i <= 2) return j == i + 2 ? 1 : 0;
  const int r = i - 3;
  return j <= 2 ? -k * t[r][j - 1] / m : -c * t[r][j - 3] / m;
}

class FrequencyWindow : public CoordinateModel {
 protected:
  void SetUp() override {
    CoordinateModel::SetUp();
    StartLinearWindowTest();
    SavedKeys = TFrequencyFrm::KeyWaiting;
  }
  void TearDown() override {
    delete Form;
    Form = nullptr;
    if (Host) {
      Host->onDestroyEx = nullptr;
      delete Host;
      Host = nullptr;
    }
    ui::testing::Settle();
    TFrequencyFrm::KeyWaiting = SavedKeys;
    simshell::AnimationWindowsRepaintHook = nullptr;
    platform::SetFileDialogHandler({});
    sim::UseJacobians = false;
    EndLinearWindowTest();
    CoordinateModel::TearDown();
  }
  TFrequencyFrm& Make() {
    Form = new TFrequencyFrm(nullptr);
    return *Form;
  }
  // The linear-analysis window on the model, shown; HostDestroyed tells
  // when it is gone.
  TLinForm& MakeHost() {
    Host = new TLinForm(nullptr);
    HostDestroyed = false;
    Host->onDestroyEx = [this](TObject*) {
      HostDestroyed = true;
      Host = nullptr;
    };
    ui::testing::ShowAndActivate(*Host);
    return *Host;
  }
  // The window in roots mode, computed.
  TFrequencyFrm& Roots() {
    TFrequencyFrm& f = Make();
    f.rgOption->Buttons(1)->Click();
    EXPECT_TRUE(f.NonCnsrvFrcOn);
    return f;
  }
  // The displacements of the tree's independent coordinates from Base.
  static std::vector<double> Independent() {
    std::vector<double> x;
    sim::TTreeInfo* t = sim::GetTreeInfo(1);
    ForEachTreeSubsystem(*t, [&](int, sim::TSimSubsystem& ss) {
      for (int j = 1; j <= NCoord(ss) && ss.IndxG; ++j)
        if (ss.IndxG[j] == 1) x.push_back(ss.xss[1][j]);
    });
    return x;
  }
  // Runs the animation of the selected row for Frames frames, recording the
  // displacements each frame draws; Script runs before frame i.
  std::vector<std::vector<double>> Animate(TFrequencyFrm& f, int Frames,
                                           std::function<void(int)> Script = nullptr) {
    const std::vector<double> base = Independent();
    std::vector<std::vector<double>> drawn;
    int frame = 0;
    simshell::AnimationWindowsRepaintHook = [&](void*) {
      std::vector<double> x = Independent();
      for (size_t i = 0; i < x.size(); ++i) x[i] -= base[i];
      drawn.push_back(x);
    };
    TFrequencyFrm::KeyWaiting = [&] {
      if (Script) Script(frame);
      return frame++ == Frames;
    };
    f.StartButton->Click();
    simshell::AnimationWindowsRepaintHook = nullptr;
    // The last redraw is the model at rest after the loop.
    EXPECT_FALSE(drawn.empty());
    if (!drawn.empty()) {
      for (double d : drawn.back()) EXPECT_EQ(d, 0);
      drawn.pop_back();
    }
    return drawn;
  }

  TFrequencyFrm* Form = nullptr;
  TLinForm* Host = nullptr;
  bool HostDestroyed = false;
  std::function<bool()> SavedKeys;
};

}  // namespace

// Frequency mode: the chain's sqrt(k/m) and sqrt(3k/m) in Hz in the "Re"
// column, the in-phase and the opposite mode shapes, the run kind back to
// none.
TEST_F(FrequencyWindow, TheChainsFrequenciesAndModeShapes) {
  const double k = 100, m = 1;
  ASSERT_TRUE(Open("SpringChainModel", Chain(0)));
  TFrequencyFrm& f = Make();
  EXPECT_EQ(f.Caption(), "Частоты, корни и формы");
  EXPECT_EQ(f.StartButton->Caption(), "Показать");
  EXPECT_FALSE(f.gbCalulationModes->Visible());
  ASSERT_TRUE(f.DoCalculation());
  EXPECT_EQ(sim::LinearizationMode, 0);
  ASSERT_EQ(f.msize, 2);
  const double w[] = {std::sqrt(k / m), std::sqrt(3 * k / m)};
  for (int r = 1; r <= 2; ++r) {
    SCOPED_TRACE(r);
    EXPECT_NEAR(f.ReEVal[size_t(r)], w[r - 1], 1e-6 * w[r - 1]);
    EXPECT_EQ(f.FreqGrid->Cells(0, r), std::to_string(r));
    EXPECT_EQ(f.FreqGrid->Cells(1, r), FloatToStrF(w[r - 1] / (2 * M_PI), ffGeneral, 6, 0));
    EXPECT_EQ(f.FreqGrid->Cells(2, r), "");
  }
  EXPECT_EQ(f.FreqGrid->RowCount(), 3);
  EXPECT_EQ(f.FreqGrid->Cells(1, 0), "Re");
  EXPECT_EQ(f.FreqGrid->Cells(2, 0), "Im");
  // (1, 1) and (1, -1), largest component 1.
  EXPECT_NEAR(f.ReEVec[1][1], f.ReEVec[1][2], 1e-6);
  EXPECT_NEAR(std::fabs(f.ReEVec[1][1]), 1, 1e-6);
  EXPECT_NEAR(f.ReEVec[2][1], -f.ReEVec[2][2], 1e-6);
}

// The pendulum (mass 2, centre of mass 0.5 from the pivot, 0.7 about the
// axis) standing upright: the eigenvalue -m g d / I gives an unstable
// frequency, shown only in the "Im" column, by its magnitude.
TEST_F(FrequencyWindow, AnUnstableFrequencyShowsInTheImColumn) {
  const double g = 9.81, omega = std::sqrt(2 * g * 0.5 / 0.7);
  ASSERT_TRUE(Open("PendulumModel", Replaced(SampleText("PendulumModel"), "x0=120;", "x0=180;")));
  TFrequencyFrm& f = Make();
  ASSERT_TRUE(f.DoCalculation());
  ASSERT_EQ(f.msize, 1);
  EXPECT_NEAR(f.ReEVal[1], -omega, 1e-6 * omega);
  EXPECT_EQ(f.FreqGrid->Cells(1, 1), "");
  EXPECT_EQ(f.FreqGrid->Cells(2, 1), FloatToStrF(omega / (2 * M_PI), ffGeneral, 6, 0));
}

// Roots mode: the roots of (m s^2 + c s + k) and (m s^2 + 3c s + 3k) in
// decreasing real part, each complex root followed by its conjugate; each
// row pair is an eigenvector of the chain's first-order matrix whose
// position part has norm 1, a real root's row alone.
TEST_F(FrequencyWindow, RootsInDecreasingRealPartWithPositionPartsOfNormOne) {
  const double m = 1, k = 100;
  for (double c : {0.8, 14.0}) {
    SCOPED_TRACE(c);
    ASSERT_TRUE(Open("SpringChainModel", Chain(c)));
    TFrequencyFrm& f = Roots();
    ASSERT_EQ(f.msize, 4);
    // The closed-form roots, in decreasing real part (positive Im first).
    std::vector<Cplx> expected;
    for (double factor : {1.0, 3.0}) {
      const double b = factor * c, kk = factor * k, disc = b * b - 4 * m * kk;
      if (disc < 0) {
        expected.emplace_back(-b / (2 * m), std::sqrt(-disc) / (2 * m));
        expected.emplace_back(-b / (2 * m), -std::sqrt(-disc) / (2 * m));
      } else {
        expected.emplace_back((-b + std::sqrt(disc)) / (2 * m), 0);
        expected.emplace_back((-b - std::sqrt(disc)) / (2 * m), 0);
      }
    }
    std::sort(expected.begin(), expected.end(), [](Cplx a, Cplx b) {
      return a.real() != b.real() ? a.real() > b.real() : a.imag() > b.imag();
    });
    for (int r = 1; r <= 4; ++r) {
      SCOPED_TRACE(r);
      const Cplx e = expected[size_t(r - 1)];
      EXPECT_NEAR(f.ReEVal[size_t(r)], e.real(), 1e-6 * std::abs(e));
      EXPECT_NEAR(f.ImEVal[size_t(r)], e.imag(), 1e-6 * std::abs(e));
      EXPECT_EQ(f.FreqGrid->Cells(1, r), FloatToStrF(f.ReEVal[size_t(r)], ffGeneral, 6, 0));
    }
    for (int r = 1; r <= 4; ++r) {
      const bool pair = f.ImEVal[size_t(r)] > 0;
      std::vector<Cplx> x(4);
      for (int i = 1; i <= 4; ++i) x[size_t(i - 1)] = Cplx(f.ReEVec[r][i], pair ? f.ReEVec[r + 1][i] : 0.0);
      const Cplx lambda(f.ReEVal[size_t(r)], f.ImEVal[size_t(r)]);
      double residual = 0, position = 0;
      for (int i = 1; i <= 4; ++i) {
        Cplx s = -lambda * x[size_t(i - 1)];
        for (int j = 1; j <= 4; ++j) s += ChainMatrix(i, j, m, k, c) * x[size_t(j - 1)];
        residual += std::norm(s);
      }
      for (int i = 1; i <= 2; ++i) position += std::norm(x[size_t(i - 1)]);
      EXPECT_LT(std::sqrt(residual), 1e-6 * std::abs(lambda)) << r;
      EXPECT_NEAR(position, 1, 1e-9) << r;
      if (pair) ++r;
    }
    EXPECT_EQ(f.FreqGrid->Cells(1, 0), "Re");
    EXPECT_EQ(f.FreqGrid->Cells(2, 0), "Im");
    delete Form;
    Form = nullptr;
  }
}

// The damping-ratio view lists the roots by smallest |Im| first: with
// c = 14 the real roots of the second mode come before the pair, shown as
// frequency 0 and a ratio of 100 %; the pair -7 ± i sqrt(51) has the ratio
// 70 %. Off again, the order of the roots comes back.
TEST_F(FrequencyWindow, TheDampingRatioOrderBySmallestIm) {
  ASSERT_TRUE(Open("SpringChainModel", Chain(14)));
  TFrequencyFrm& f = Roots();
  f.PopupMenuPopup();
  EXPECT_TRUE(f.miDampingRatio->Visible());
  EXPECT_FALSE(f.miDampingRatio->Checked());
  f.miDampingRatio->Click();
  EXPECT_TRUE(f.miDampingRatio->Checked());
  EXPECT_EQ(f.RootIndices, (std::vector<int>{2, 3, 0, 1}));
  EXPECT_EQ(f.FreqGrid->Cells(1, 0), "Omega");
  EXPECT_EQ(f.FreqGrid->Cells(2, 0), "Beta(%)");
  EXPECT_EQ(f.FreqGrid->Cells(1, 1), "0");
  EXPECT_EQ(f.FreqGrid->Cells(2, 1), FloatToStrF(100, ffGeneral, 8, 3));
  EXPECT_EQ(f.FreqGrid->Cells(1, 3), FloatToStrF(std::sqrt(51.0) / (2 * M_PI), ffGeneral, 8, 3));
  EXPECT_NEAR(StrToFloat(f.FreqGrid->Cells(2, 3)), 70, 1e-5);
  EXPECT_NEAR(StrToFloat(f.FreqGrid->Cells(1, 4)), -std::sqrt(51.0) / (2 * M_PI), 1e-6);
  // The row chooses its root for the animation.
  f.FreqGrid->SetRow(1);
  f.FreqGridClick();
  EXPECT_EQ(f.FreqNr, 3);
  f.miDampingRatio->Click();
  EXPECT_EQ(f.RootIndices, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(f.FreqGrid->Cells(1, 0), "Re");
  // Frequency mode has no such view.
  f.rgOption->Buttons(0)->Click();
  f.PopupMenuPopup();
  EXPECT_FALSE(f.miDampingRatio->Visible());
}

// The list saved: the title line, then "  r  " and the values in the
// 23-character scientific form (frequency mode Hz, roots mode Re and Im);
// a file that cannot be made is reported with its name. The list copied:
// each line ends LF then CR.
TEST_F(FrequencyWindow, TheListSavedAndCopied) {
  const double k = 100;
  ASSERT_TRUE(Open("SpringChainModel", Chain(0.8)));
  TFrequencyFrm& f = Make();
  ASSERT_TRUE(f.DoCalculation());
  platform::TFileDialogRequest asked;
  platform::SetFileDialogHandler([&](const platform::TFileDialogRequest& r) {
    asked = r;
    return platform::TFileDialogAnswer{true, (Dir / "list.txt").string(), {}, 1};
  });
  f.N1->Click();
  EXPECT_EQ(asked.Mode, platform::TFileDialogMode::Save);
  EXPECT_EQ(std::filesystem::path(asked.InitialDir), Dir);
  const std::string saved = FileText(Dir / "list.txt");
  const std::string f1 = Default23(f.ReEVal[1] / (2 * M_PI)), f2 = Default23(f.ReEVal[2] / (2 * M_PI));
  EXPECT_EQ(saved, base::LocalisedStrings(124) + "\r\n  1  " + f1 + "\r\n  2  " + f2 + "\r\n");
  EXPECT_EQ(f1.size(), 23u);
  EXPECT_EQ(f1.substr(0, 5), " 1.59") << "sqrt(k/m)/2pi";
  EXPECT_NEAR(StrToFloat(f1.substr(1)), std::sqrt(k) / (2 * M_PI), 1e-6);

  f.miCopyToClipboard->Click();
  EXPECT_EQ(ui::Clipboard().AsText(),
            FloatToStr(f.ReEVal[1] / (2 * M_PI)) + "\n\r" + FloatToStr(f.ReEVal[2] / (2 * M_PI)) + "\n\r");

  f.rgOption->Buttons(1)->Click();
  ASSERT_TRUE(f.NonCnsrvFrcOn);
  ASSERT_TRUE(f.SaveList((Dir / "roots.txt").string()));
  std::string expected = base::LocalisedStrings(125) + "\r\n";
  for (int r = 1; r <= 4; ++r)
    expected += "  " + std::to_string(r) + "  " + Default23(f.ReEVal[size_t(r)]) + "  " +
                Default23(f.ImEVal[size_t(r)]) + "\r\n";
  EXPECT_EQ(FileText(Dir / "roots.txt"), expected);
  EXPECT_NEAR(StrToFloat(Default23(f.ReEVal[1])), -0.4, 1e-6) << "-c/2m";
  f.miCopyToClipboard->Click();
  const std::string copied = ui::Clipboard().AsText();
  EXPECT_EQ(copied.substr(0, copied.find("\n\r")),
            FloatToStr(f.ReEVal[1]) + "  " + FloatToStr(f.ImEVal[1]));
  EXPECT_EQ(copied.size() - copied.find("\n\r", copied.size() - 2), 2u);

  Shown.clear();
  const std::string bad = (Dir / "missing" / "list.txt").string();
  EXPECT_FALSE(f.SaveList(bad));
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_NE(Shown[0].Text.find(bad), std::string::npos) << Shown[0].Text;
}

// A frame shows the mode times 0.1 x size x (1 + A/100)^8 at the phase
// 0.1 pi (1 + S/100)^2 per frame: frequency mode, row 1 (the in-phase mode
// (1, 1)) moves both blocks by that times sin(phase); the track ends give
// 0 and 25.6 times the model's size (256 times the amplitude at 0), 0 and 4
// times the speed. A waiting key
// ends the loop and the positions are those of before.
TEST_F(FrequencyWindow, TheAnimationsAmplitudeAndPhaseStep) {
  ASSERT_TRUE(Open("SpringChainModel", Chain(0)));
  TFrequencyFrm& f = Make();
  ASSERT_TRUE(f.DoCalculation());
  const std::vector<double> before = State();
  const double size = Model->ObjectSize();
  struct TCase {
    int A, S;
    double Amplitude, Step;
  };
  const TCase cases[] = {{0, 0, 0.1 * size, 0.1 * M_PI},
                         {100, 100, 25.6 * size, 4 * 0.1 * M_PI},
                         {-100, -100, 0, 0},
                         {50, -50, 0.1 * size * std::pow(1.5, 8), 0.1 * M_PI / 4}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.A);
    f.AmplitudeTrack->SetPosition(c.A);
    f.SpeedTrack->SetPosition(c.S);
    f.FreqGrid->SetRow(1);
    const auto drawn = Animate(f, 4);
    ASSERT_EQ(drawn.size(), 4u);
    for (size_t i = 0; i < drawn.size(); ++i) {
      ASSERT_EQ(drawn[i].size(), 2u);
      const double d = c.Amplitude * std::sin(double(i) * c.Step);
      EXPECT_NEAR(std::fabs(drawn[i][0]), std::fabs(d), 1e-9) << i;
      EXPECT_NEAR(drawn[i][0], drawn[i][1], 1e-9) << i;
    }
    EXPECT_NEAR(f.magn, c.Amplitude, 1e-12);
    EXPECT_NEAR(f.deltaom, c.Step, 1e-12);
    EXPECT_TRUE(f.AnimStopped);
    EXPECT_FALSE(f.AnimPhase);
    EXPECT_EQ(f.StartButton->Caption(), base::LocalisedStrings(122));
    EXPECT_EQ(State(), before);
  }
  // Row 2: the blocks move against each other.
  f.AmplitudeTrack->SetPosition(0);
  f.SpeedTrack->SetPosition(0);
  f.FreqGrid->SetRow(2);
  const auto opposite = Animate(f, 3);
  ASSERT_EQ(opposite.size(), 3u);
  EXPECT_NEAR(opposite[1][0], -opposite[1][1], 1e-9);
  EXPECT_NEAR(std::fabs(opposite[1][0]), 0.1 * size * std::sin(0.1 * M_PI), 1e-9);
}

// Roots mode: a frame moves the blocks by Re((x_r + i x_i) e^(i phase))
// times the amplitude; with the position part of norm 1 the in-phase pair
// moves each block with the amplitude / sqrt(2). The caption shows text
// 123 while it runs.
TEST_F(FrequencyWindow, TheAnimationOfAComplexPair) {
  ASSERT_TRUE(Open("SpringChainModel", Chain(0.8)));
  TFrequencyFrm& f = Roots();
  f.FreqGrid->SetRow(1);
  std::string caption;
  const auto drawn = Animate(f, 6, [&](int) { caption = f.StartButton->Caption(); });
  EXPECT_EQ(caption, base::LocalisedStrings(123));
  ASSERT_EQ(drawn.size(), 6u);
  // Phases 0 and pi/2 (frame 5).
  const double a = std::hypot(drawn[0][0], drawn[5][0]);
  EXPECT_NEAR(a, 0.1 * Model->ObjectSize() / std::sqrt(2.0), 1e-9);
  for (const auto& x : drawn) EXPECT_NEAR(x[0], x[1], 1e-9);
}

// Choosing the other option during an animation stops it, the choice is
// taken back meanwhile, and is made once the loop has ended.
TEST_F(FrequencyWindow, SwitchingTheOptionDuringAnAnimation) {
  ASSERT_TRUE(Open("SpringChainModel", Chain(0.8)));
  TFrequencyFrm& f = Make();
  ASSERT_TRUE(f.DoCalculation());
  f.FreqGrid->SetRow(1);
  bool checked = false;
  const auto drawn = Animate(f, 10, [&](int Frame) {
    if (Frame == 2) {
      f.rgOption->Buttons(1)->Click();
      EXPECT_EQ(f.rgOption->ItemIndex(), 0);
      EXPECT_EQ(f.WhatDo, wdOptionClick);
      EXPECT_FALSE(f.NonCnsrvFrcOn);
      checked = true;
    }
  });
  EXPECT_TRUE(checked);
  EXPECT_EQ(drawn.size(), 2u);
  EXPECT_TRUE(f.NonCnsrvFrcOn);
  EXPECT_EQ(f.rgOption->ItemIndex(), 1);
  EXPECT_EQ(f.WhatDo, wdNothing);
  EXPECT_EQ(f.msize, 4);
  EXPECT_EQ(f.FreqGrid->RowCount(), 5);
}

// The hole buttons stop a running animation; after a stop they return at
// once (the loop ends only when the handler has returned).
TEST_F(FrequencyWindow, TheHoleButtonsStopTheAnimation) {
  ASSERT_TRUE(Open("SpringChainModel", Chain(0)));
  TFrequencyFrm& f = Make();
  ASSERT_TRUE(f.DoCalculation());
  for (bool stopFirst : {false, true}) {
    SCOPED_TRACE(stopFirst);
    f.FreqGrid->SetRow(1);
    bool returned = false;
    const auto drawn = Animate(f, 10, [&](int Frame) {
      if (Frame != 2) return;
      if (stopFirst) {
        f.StartButton->Click();
        f.btnRelativeFEMDrillingHoleClick();
      } else {
        f.btnRelativeHoleClick();
      }
      returned = true;
    });
    EXPECT_TRUE(returned);
    EXPECT_EQ(drawn.size(), 2u);
    EXPECT_TRUE(f.AnimStopped);
  }
}

// Enter in the list starts the animation of the selected row; a close of
// the window during it stops the loop and is refused, a close afterwards
// frees the window.
TEST_F(FrequencyWindow, EnterStartsAndACloseWaitsForTheLoop) {
  ASSERT_TRUE(Open("SpringChainModel", Chain(0)));
  TFrequencyFrm& f = Make();
  ASSERT_TRUE(f.DoCalculation());
  f.FreqGrid->SetRow(2);
  int frames = 0;
  bool stillThere = false;
  TFrequencyFrm::KeyWaiting = [&] {
    if (++frames == 3) {
      f.Close();
      ui::testing::Settle();
      stillThere = !f.AnimPhase && !f.AnimStopped;
    }
    return frames > 20;
  };
  uint16_t key = ui::VK_RETURN;
  f.FreqGridKeyDown(key);
  EXPECT_EQ(f.FreqNr, 2);
  EXPECT_TRUE(stillThere);
  EXPECT_EQ(frames, 3);
  EXPECT_TRUE(f.AnimStopped);
  EXPECT_EQ(f.msize, 2) << "the results stay while the loop runs";
  f.Close();
  Form = nullptr;
  ui::testing::Settle();
}

// "Press a key to stop" as the program looks for the key (the window's own
// look into the input, not one of the test's): a key pressed in the window
// while the third frame is drawn stops the animation before the next one;
// the key is then delivered to the window.
TEST_F(FrequencyWindow, AKeyPressedInTheWindowStopsTheAnimation) {
  ASSERT_TRUE(Open("SpringChainModel", Chain(0)));
  TFrequencyFrm& f = Make();
  ASSERT_TRUE(f.DoCalculation());
  f.FreqGrid->SetRow(1);
  TFrequencyFrm::KeyWaiting = SavedKeys;
  ASSERT_TRUE(bool(TFrequencyFrm::KeyWaiting));
  int frames = 0, framesAtKey = -1;
  bool delivered = false;
  // A recorder of the keys that reach the window.
  struct TKeys : QObject {
    bool* Got;
    bool eventFilter(QObject*, QEvent* E) override {
      if (E->type() == QEvent::KeyPress) *Got = true;
      return false;
    }
  } seen;
  seen.Got = &delivered;
  QWidget* target = f.FreqGrid->Widget();
  target->installEventFilter(&seen);
  simshell::AnimationWindowsRepaintHook = [&](void*) {
    ++frames;
    if (frames == 3) {
      framesAtKey = frames;
      QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, Qt::Key_S, Qt::NoModifier, "s"));
      QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, Qt::Key_S, Qt::NoModifier, "s"));
    }
    // A loop that no key stops is ended here.
    if (frames > 200) f.AnimPhase = false;
  };
  f.StartButton->Click();
  simshell::AnimationWindowsRepaintHook = nullptr;
  target->removeEventFilter(&seen);
  EXPECT_EQ(framesAtKey, 3);
  // The frame with the key, the next one (drawn before the key is looked
  // for), and the model at rest after the loop.
  EXPECT_LE(frames, 5) << "the key did not stop the animation";
  EXPECT_TRUE(f.AnimStopped);
  EXPECT_TRUE(delivered) << "the key was lost";
}

// An exception while a frame is drawn ends the animation with the model's
// positions of before and the window ready to start again.
TEST_F(FrequencyWindow, AnExceptionInAFrameLeavesThePositions) {
  ASSERT_TRUE(Open("SpringChainModel", Chain(0)));
  TFrequencyFrm& f = Make();
  ASSERT_TRUE(f.DoCalculation());
  f.FreqGrid->SetRow(1);
  const std::vector<double> before = State();
  int frames = 0;
  TFrequencyFrm::KeyWaiting = [] { return false; };
  simshell::AnimationWindowsRepaintHook = [&](void*) {
    if (++frames == 2) throw std::runtime_error("drawing failed");
  };
  EXPECT_THROW(f.StartButton->Click(), std::runtime_error);
  simshell::AnimationWindowsRepaintHook = nullptr;
  EXPECT_EQ(State(), before);
  EXPECT_FALSE(f.AnimPhase);
  EXPECT_TRUE(f.AnimStopped);
  EXPECT_EQ(f.StartButton->Caption(), base::LocalisedStrings(122));
}

// A computation that fails (a zero mass): the option goes back, text 121
// (not 798: there are coordinates) comes with the calculate button and the
// host is asked for its first page.
TEST_F(FrequencyWindow, AFailedComputationKeepsTheMode) {
  ASSERT_TRUE(Open("SpringChainModel", Chain(0.8, 0)));
  ui::TForm host(nullptr);
  std::vector<std::pair<int, intptr_t>> posted;
  ui::SetFormMessageHandler(host, [&](int Code, intptr_t Param) { posted.emplace_back(Code, Param); });
  TFrequencyFrm& f = Make();
  f.OwnerForm = &host;
  f.rgOption->Buttons(1)->Click();
  EXPECT_FALSE(f.NonCnsrvFrcOn);
  EXPECT_EQ(f.rgOption->ItemIndex(), 0);
  EXPECT_EQ(f.WhatDo, wdNothing);
  EXPECT_EQ(sim::LinearizationMode, 0);
  Shown.clear();
  f.btnCalculateModesClick();
  EXPECT_EQ(Count(base::LocalisedStrings(121)), 1);
  EXPECT_EQ(Count(base::LocalisedStrings(798)), 0) << "the model has independent coordinates";
  ui::testing::Settle();
  EXPECT_EQ(posted, (std::vector<std::pair<int, intptr_t>>{{LinFormUserMessage, ShowEquilibriumPageParam}}));
  EXPECT_TRUE(f.StartButton->Enabled());
  EXPECT_TRUE(f.FreqGrid->Visible());
  EXPECT_EQ(f.msize, 0);
  ui::SetFormMessageHandler(host, {});
  delete Form;
  Form = nullptr;
}

// Hosted: the frequency page computes the chain's frequencies; a close of
// the linear-analysis window during a mode animation waits for the loop's
// end and then closes it, also when the animation was asked to stop just
// before (the loop still runs until it notices). The close puts the model
// back where it was when the window opened.
TEST_F(FrequencyWindow, TheHostsCloseWaitsForTheAnimation) {
  for (bool stopFirst : {false, true}) {
    SCOPED_TRACE(stopFirst);
    ASSERT_TRUE(Open("SpringChainModel", Chain(0)));
    const std::vector<double> entry = State();
    TLinForm& h = MakeHost();
    const bool& destroyed = HostDestroyed;
    TFrequencyFrm& f = *h.FrequencyFrm;
    EXPECT_EQ(f.PanelForData->Parent(), h.tsFrequencies);
    h.PageControl->SelectByUser(1);
    EXPECT_EQ(h.PageControl->ActivePage(), h.tsFrequencies);
    EXPECT_EQ(Count(base::LocalisedStrings(121)), 0);
    ASSERT_EQ(f.msize, 2);
    EXPECT_NEAR(f.ReEVal[1], 10, 1e-6);
    EXPECT_TRUE(f.FreqGrid->Visible());
    EXPECT_TRUE(f.StartButton->Enabled());
    EXPECT_FALSE(h.CalculationProcess());
    if (!stopFirst) {
      EXPECT_FALSE(ui::testing::RenderToPng(h, "frequency_window_frequencies").empty());
      f.rgOption->Buttons(1)->Click();
      EXPECT_FALSE(ui::testing::RenderToPng(h, "frequency_window_roots").empty());
    }

    const std::vector<double> before = State();
    f.FreqGrid->SetRow(1);
    bool refused = false;
    const auto drawn = Animate(f, 20, [&](int Frame) {
      if (Frame != 3) return;
      if (stopFirst) f.StartButton->Click();
      h.Close();
      ui::testing::Settle();
      refused = !destroyed && f.NeedClose && h.NeedClose();
    });
    EXPECT_TRUE(refused);
    // Three frames and the model at rest after the loop (the close's
    // drawing of the model at its place of the opening comes last).
    EXPECT_EQ(drawn.size(), 4u);
    ui::testing::Settle();
    EXPECT_TRUE(destroyed);
    EXPECT_NE(entry, before) << "the frequencies were not computed at the equilibrium";
    EXPECT_EQ(State(), entry);
  }
}

// The frequencies page seeks the equilibrium and leaves the model there for
// its mode shapes; closing the window puts the coordinates and velocities
// of its opening back, so that the next run starts where the model was,
// unless the coordinates are to be kept ("Запоминать координаты").
TEST_F(FrequencyWindow, ClosingPutsTheModelBackUnlessTheCoordinatesAreKept) {
  for (bool store : {false, true}) {
    SCOPED_TRACE(store);
    ASSERT_TRUE(Open("SpringChainModel", Chain(0)));
    // A moving chain: the velocities come back too.
    sim::GetSimSubsystem(1)->xss[2][1] = 0.25;
    const std::vector<double> entry = State();
    TLinForm& h = MakeHost();
    if (store) {
      h.ParLimitsFrm->SetcIdentifierName("c");
      h.ParLimitsFrm->SetLeftLimit(0);
      h.ParLimitsFrm->SetRightLimit(1);
      h.ParLimitsFrm->SetnPoints(3);
      h.ParLimitsFrm->chkStore->SetChecked(true);
    }
    ASSERT_EQ(h.ParLimitsFrm->chkStore->Checked(), store);
    h.PageControl->SelectByUser(1);
    ASSERT_EQ(h.PageControl->ActivePage(), h.tsFrequencies);
    ASSERT_EQ(h.FrequencyFrm->msize, 2);
    const std::vector<double> equilibrium = State();
    EXPECT_NE(equilibrium, entry);
    h.Close();
    ui::testing::Settle();
    EXPECT_TRUE(HostDestroyed);
    EXPECT_EQ(State(), store ? equilibrium : entry);
  }
}

// The root-locus window's run, as it reports its start and end to the
// linear-analysis window: a close meanwhile is deferred (both windows hold
// NeedClose) and the window closes once the run has ended.
TEST_F(FrequencyWindow, TheHostDefersACloseDuringARootLocusRun) {
  ASSERT_TRUE(Open("SpringChainModel", Chain(0)));
  TLinForm& h = MakeHost();
  const bool& destroyed = HostDestroyed;
  ASSERT_NE(h.RootForm, nullptr) << "the chain has identifiers";
  EXPECT_TRUE(h.tsRootLocus->TabVisible());
  h.RootForm->OnStartCompute(h.RootForm);
  EXPECT_TRUE(h.CalculationProcess());
  h.Close();
  ui::testing::Settle();
  EXPECT_FALSE(destroyed);
  EXPECT_TRUE(h.NeedClose());
  EXPECT_TRUE(h.RootForm->NeedClose());
  h.RootForm->OnEndCompute(h.RootForm);
  EXPECT_FALSE(h.CalculationProcess());
  h.Close();
  ui::testing::Settle();
  EXPECT_TRUE(destroyed);
}

// The end notice: text 95, OK hides it and then calls ONCloseEx.
TEST(EndNotice, OKClosesItAndThenCallsItsHandler) {
  base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc");
  TEndForm f(nullptr);
  f.SetText(base::LocalisedStrings(95));
  f.SetFormStyle(ui::fsStayOnTop);
  f.Show();
  EXPECT_EQ(f.Caption(), "Конец расчета");
  EXPECT_EQ(f.Label1->Caption(), base::LocalisedStrings(95));
  EXPECT_EQ(f.ClientWidth(), 221);
  EXPECT_EQ(f.ClientHeight(), 68);
  EXPECT_FALSE(ui::testing::RenderToPng(f, "end_window").empty());
  bool visibleInHandler = true;
  int calls = 0;
  f.ONCloseEx = [&](TObject* Sender) {
    ++calls;
    EXPECT_EQ(Sender, &f);
    visibleInHandler = f.Visible();
  };
  f.Button1->Click();
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(visibleInHandler);
  ui::testing::Settle();
  EXPECT_FALSE(f.Visible());
}

// A matrix with the roots 2, -1 ± 2i and -5 whose eigenvectors have as
// position half (the first two components) e1 for 2, a multiple of e2 for
// the pair and zero for -5:
// the roots in decreasing real part, the pair's two rows scaled together to
// a position part of norm 1, the real root 2 alone, and the vector of -5
// left as it is (its position part is zero).
TEST(SortedEigenProblem, OrderScalingAndAZeroPositionPart) {
  numerics::PMCMatrix a = nullptr;
  numerics::CreateMatrix(a, 4, 4);
  const double values[4][4] = {{2, 0, 0, 0}, {0, -1, 2, 0}, {0, -2, -1, 0}, {0, 0, 0, -5}};
  const numerics::MatrRPtr m = numerics::MatrixRowTable(a);
  for (int i = 1; i <= 4; ++i)
    for (int j = 1; j <= 4; ++j) m[i][j] = values[i - 1][j - 1];
  std::vector<double> re, im;
  TSquareRows v;
  ASSERT_TRUE(SolveSortedEigenProblem(a, re, im, v, nullptr));
  const double expectedRe[] = {2, -1, -1, -5}, expectedIm[] = {0, 2, -2, 0};
  for (int r = 1; r <= 4; ++r) {
    EXPECT_NEAR(re[size_t(r)], expectedRe[r - 1], 1e-12) << r;
    EXPECT_NEAR(im[size_t(r)], expectedIm[r - 1], 1e-12) << r;
  }
  EXPECT_NEAR(std::fabs(v[1][1]), 1, 1e-12);
  EXPECT_NEAR(v[1][2], 0, 1e-12);
  EXPECT_NEAR(v[2][2] * v[2][2] + v[3][2] * v[3][2], 1, 1e-12);
  EXPECT_NEAR(v[2][1], 0, 1e-12);
  // (x_r + i x_i) is an eigenvector of -1 + 2i.
  const Cplx lambda(-1, 2);
  for (int i = 1; i <= 4; ++i) {
    Cplx s = -lambda * Cplx(v[2][i], v[3][i]);
    for (int j = 1; j <= 4; ++j) s += values[i - 1][j - 1] * Cplx(v[2][j], v[3][j]);
    EXPECT_LT(std::abs(s), 1e-10) << i;
  }
  EXPECT_NEAR(std::fabs(v[4][4]), 1, 1e-12);
  EXPECT_TRUE(std::isfinite(v[4][1]) && std::isfinite(v[4][2]));
  numerics::DeleteMatrix(a);
}
