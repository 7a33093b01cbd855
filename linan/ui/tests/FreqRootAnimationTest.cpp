// The animation of the static and linear analysis window's results on the
// spring chain (two equal blocks between two walls: the natural modes are
// the blocks moving together and against each other): the frames against
// a₀·f·mode·sin(k·Δφ) with a₀ = 0.1 × the model's size, f = (p/100 + 1)⁸
// and Δφ = (s/100 + 1)²·0.1π, the pause of -s/3 ms, the restart by another
// row through the animation timer, Esc and a close during the animation,
// the reduced and the full eigenmodes, the expansion of a reduced mode, and
// the full eigenvalue problem solved over the matrices kept.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <stdexcept>
#include <vector>

#include "linan/ExcitationForce.h"
#include "linan/FirstOrderMatrix.h"
#include "linan/VibrationSolver.h"
#include "linan/ui/tests/FreqRootWindowFixture.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/integration/driver/BatchRun.h"
#include "simshell/ShellRedraw.h"
#include "views/AnimationWindow.h"

using namespace zq;
using namespace zq::linan;
using zq::linan::testing::FreqRootWindowFixture;
using zq::linan::testing::SampleText;
using zq::linan::testing::WithConstant;

namespace {

// The generalized coordinates (marked 1) of every subsystem, in order.
std::vector<double> Generalized() {
  std::vector<double> q;
  for (int i = 1; i <= sim::SimSubsystemCount(); ++i) {
    sim::TSimSubsystem* ss = sim::GetSimSubsystem(i);
    for (int j = 1; j <= ss->SizeCount() && ss->IndxG; ++j)
      if (ss->IndxG[j] == 1) q.push_back(ss->xss[1][j]);
  }
  return q;
}

class FreqRootAnimation : public FreqRootWindowFixture {
 protected:
  void SetUp() override {
    FreqRootWindowFixture::SetUp();
    OldPause = TFreqRootForm::AnimationPause;
    OldNoAnimate = TFreqRootForm::NoAnimate;
    // The frames do not wait; the pauses asked for are recorded.
    TFreqRootForm::AnimationPause = [this](int Ms) { Pauses.push_back(Ms); };
    simshell::AnimationWindowsRepaintHook = [this](void*) {
      Frames.push_back(Generalized());
      if (OnFrame) OnFrame(int(Frames.size()));
    };
  }
  void TearDown() override {
    simshell::AnimationWindowsRepaintHook = nullptr;
    TFreqRootForm::AnimationPause = OldPause;
    TFreqRootForm::NoAnimate = OldNoAnimate;
    delete Window;
    Window = nullptr;
    UsePPLinearization = false;
    FreqRootWindowFixture::TearDown();
  }
  // The spring chain with its frequencies (and eigenvalues when asked)
  // computed, an animation window open, the frequency row Row chosen.
  TFreqRootForm& Computed(bool Eigenvalues, double c = 0) {
    EXPECT_TRUE(Open("SpringChainModel", WithConstant(SampleText("SpringChainModel"), "c", c)));
    TFreqRootForm& f = Make();
    f.chkEV->SetChecked(Eigenvalues);
    f.btnComputeClick();
    EXPECT_TRUE(f.Has(latFrequenciesAndModes));
    EXPECT_TRUE(f.tbtnAnimate->Enabled());
    if (!Window) Window = new views::TAnimationWindow(nullptr);
    Equilibrium = Generalized();
    Frames.clear();
    Pauses.clear();
    return f;
  }
  // Starts the animation of the frequency row Row; it stops at frame Stop
  // (the stop button) unless OnFrame ends it otherwise.
  void Animate(TFreqRootForm& f, int Row, int Stop) {
    f.sgFrequencies->SetRow(Row);
    f.SetActiveElementindex(0);
    StopAt(f, Stop);
    f.btnAnimateClick(f.tbtnAnimate);
  }
  // The same for the eigenvalue row Row.
  void AnimateEigenvalue(TFreqRootForm& f, int Row, int Stop) {
    Frames.clear();
    f.sgEV->SetRow(Row);
    f.SetActiveElementindex(2);
    StopAt(f, Stop);
    f.btnAnimateClick(f.tbtnAnimate);
  }
  void StopAt(TFreqRootForm& f, int Stop) {
    OnFrame = [&f, Stop](int Frame) {
      if (Frame == Stop) f.btnAnimateClick(f.tbtnAnimate);
    };
  }
  // The displacement of frame k (1-based) from the equilibrium.
  std::vector<double> Displacement(int k) const {
    std::vector<double> d = Frames[size_t(k - 1)];
    for (size_t i = 0; i < d.size(); ++i) d[i] -= Equilibrium[i];
    return d;
  }
  double Amplitude() const { return 0.1 * Model->ObjectSize(); }

  views::TAnimationWindow* Window = nullptr;
  std::vector<double> Equilibrium;
  std::vector<std::vector<double>> Frames;
  std::vector<int> Pauses;
  std::function<void(int)> OnFrame;
  std::function<void(int)> OldPause;
  std::function<bool()> OldNoAnimate;
};

}  // namespace

// Natural mode 1 (both blocks together, largest component 1): frame k
// stands at a₀·f·sin((k - 1)·Δφ); at speed 0 the period is 20 frames with no
// pause, at -30 each frame waits 10 ms and the step is 0.049π. The
// element-parallel switch without an element-parallel object moves the
// coordinates as without it. The model is back at its equilibrium bit for
// bit at the end.
TEST_F(FreqRootAnimation, FramesFollowTheAmplitudeAndSpeedTracks) {
  struct TCase {
    int Amplitude, Speed;
    double Factor, Step;
    int Pause;
    bool PP;
  };
  const TCase cases[] = {
      {0, 0, 1, 0.1 * M_PI, 0, false},
      {0, -30, 1, 0.049 * M_PI, 10, false},
      {50, 50, 25.62890625, 0.225 * M_PI, 0, false},
      {100, -99, 256, 0.1e-4 * M_PI, 33, false},
      {0, 0, 1, 0.1 * M_PI, 0, true},
  };
  TFreqRootForm& f = Computed(false);
  ASSERT_EQ(Model->ObjectSize(), 1) << "size=1 in the model text";
  ASSERT_EQ(Equilibrium.size(), 2u);
  EXPECT_EQ(f.TimerAnimation->Interval(), 100);
  EXPECT_EQ(f.TimerReAnimation->Interval(), 500);
  EXPECT_FALSE(f.TimerReAnimation->Enabled());
  const std::vector<double> state = State();
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "amplitude " << c.Amplitude << ", speed " << c.Speed << ", PP " << c.PP);
    UsePPLinearization = c.PP;
    ASSERT_EQ(sim::MainObject->ParallelModel(), nullptr);
    f.AmplitudeTrack->SetPosition(c.Amplitude);
    f.SpeedTrack->SetPosition(c.Speed);
    Frames.clear();
    Pauses.clear();
    Animate(f, 1, 21);
    EXPECT_FALSE(f.AnimationPhase());
    EXPECT_FALSE(f.InternalAnimation);
    // 21 frames and the equilibrium drawn at the end.
    ASSERT_EQ(Frames.size(), 22u);
    const double a = Amplitude() * c.Factor;
    for (int k = 1; k <= 21; ++k) {
      const double expected = a * std::sin((k - 1) * c.Step);
      const std::vector<double> d = Displacement(k);
      EXPECT_NEAR(d[0], expected, 1e-12 * (1 + a)) << k;
      EXPECT_NEAR(d[1], expected, 1e-12 * (1 + a)) << k;
    }
    EXPECT_EQ(Pauses, std::vector<int>(21, c.Pause));
    EXPECT_EQ(Frames.back(), Equilibrium);
    EXPECT_EQ(State(), state);
  }
  // Speed 0: the largest displacement a quarter period in, none after a
  // half and after a whole period of 20 frames.
  f.AmplitudeTrack->SetPosition(0);
  f.SpeedTrack->SetPosition(0);
  UsePPLinearization = false;
  Frames.clear();
  Animate(f, 1, 21);
  EXPECT_NEAR(Displacement(6)[0], Amplitude(), 1e-12);
  EXPECT_NEAR(Displacement(11)[0], 0, 1e-14);
  EXPECT_NEAR(Displacement(21)[0], 0, 1e-14);
}

// The amplitude track at -100 leaves the model at its equilibrium, bit for
// bit, in every frame.
TEST_F(FreqRootAnimation, NoAmplitudeFreezesTheModel) {
  TFreqRootForm& f = Computed(false);
  f.AmplitudeTrack->SetPosition(-100);
  Animate(f, 2, 12);
  ASSERT_EQ(Frames.size(), 13u);
  for (const std::vector<double>& q : Frames) EXPECT_EQ(q, Equilibrium);
}

// Another row chosen during the animation (a mouse click on it, or a
// double click, which acts as a click while animating) ends the loop; the
// next tick of the animation timer starts the new mode: the blocks against
// each other.
TEST_F(FreqRootAnimation, AnotherRowRestartsWithinATimerTick) {
  TFreqRootForm& f = Computed(false);
  ui::testing::ShowAndActivate(f);
  for (bool doubleClick : {false, true}) {
    SCOPED_TRACE(doubleClick ? "double click" : "click");
    Frames.clear();
    f.sgFrequencies->SetRow(1);
    f.SetActiveElementindex(0);
    OnFrame = [&](int Frame) {
      if (Frame != 4) return;
      if (doubleClick) {
        f.sgFrequencies->SetRow(2);
        f.btnAnimateClick(f.sgFrequencies);
      } else {
        const ui::TRect cell = f.sgFrequencies->CellRect(1, 2);
        ui::testing::MouseClick(*f.sgFrequencies, (cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2);
        EXPECT_EQ(f.sgFrequencies->Row(), 2);
      }
    };
    f.btnAnimateClick(f.tbtnAnimate);
    EXPECT_FALSE(f.AnimationPhase());
    EXPECT_TRUE(f.ShouldReAnimate);
    EXPECT_EQ(f.animType, TFreqRootForm::atNaturalModes);
    EXPECT_EQ(f.animIndex, 2);
    EXPECT_EQ(Generalized(), Equilibrium);
    ASSERT_EQ(Frames.size(), 5u) << "the loop ends after the frame of the click";
    EXPECT_GT(Displacement(2)[0], 0);
    EXPECT_EQ(Displacement(2)[0], Displacement(2)[1]) << "mode 1: together";

    Frames.clear();
    StopAt(f, 6);
    ASSERT_TRUE(f.TimerAnimation->Enabled());
    f.TimerAnimation->Tick();
    EXPECT_FALSE(f.ShouldReAnimate);
    EXPECT_FALSE(f.AnimationPhase());
    ASSERT_EQ(Frames.size(), 7u);
    for (int k = 2; k <= 6; ++k) {
      const std::vector<double> d = Displacement(k);
      EXPECT_NEAR(std::fabs(d[0]), Amplitude() * std::sin((k - 1) * 0.1 * M_PI), 1e-12) << k;
      EXPECT_NEAR(d[1], -d[0], 1e-12) << "mode 2: against each other, frame " << k;
    }
    // A tick with nothing pending starts nothing.
    Frames.clear();
    f.TimerAnimation->Tick();
    EXPECT_TRUE(Frames.empty());
  }
}

// Esc pressed during the animation ends it; coordinates and velocities are
// those of the start, bit for bit.
TEST_F(FreqRootAnimation, EscapeEndsAtTheEquilibrium) {
  TFreqRootForm& f = Computed(false);
  ui::testing::ShowAndActivate(f);
  const std::vector<double> state = State();
  int pressedAt = 0;
  f.sgFrequencies->SetRow(1);
  f.SetActiveElementindex(0);
  OnFrame = [&](int Frame) {
    if (Frame == 7 && !pressedAt) {
      pressedAt = Frame;
      ui::testing::PressKey(*f.sgFrequencies, 27);
    }
    if (Frame > 40) f.btnAnimateClick(f.tbtnAnimate);  // Esc was not heard
  };
  f.btnAnimateClick(f.tbtnAnimate);
  ASSERT_EQ(pressedAt, 7);
  EXPECT_LE(Frames.size(), 9u) << "one more frame at most, then the equilibrium";
  EXPECT_NE(Frames[5], Equilibrium);
  EXPECT_EQ(State(), state);
  EXPECT_FALSE(f.AnimationPhase());
  EXPECT_FALSE(f.InternalAnimation);
}

// An exception thrown while a frame is drawn leaves the model at the
// equilibrium too, and the animation ended.
TEST_F(FreqRootAnimation, AnExceptionInAFrameEndsAtTheEquilibrium) {
  TFreqRootForm& f = Computed(false);
  const std::vector<double> state = State();
  f.sgFrequencies->SetRow(1);
  f.SetActiveElementindex(0);
  OnFrame = [](int Frame) {
    if (Frame == 4) throw std::runtime_error("drawing failed");
  };
  EXPECT_THROW(f.btnAnimateClick(f.tbtnAnimate), std::runtime_error);
  ASSERT_EQ(Frames.size(), 4u);
  EXPECT_NE(Frames[3], Equilibrium);
  EXPECT_EQ(State(), state);
  EXPECT_FALSE(f.AnimationPhase());
  EXPECT_FALSE(f.InternalAnimation);
  EXPECT_FALSE(f.LASolver->VibrationAnimation());
}

// The simulation model freed while the animation runs (its window left
// meanwhile) ends the loop without touching the model again.
TEST_F(FreqRootAnimation, AModelFreedMeanwhileEndsTheAnimation) {
  TFreqRootForm& f = Computed(false);
  f.sgFrequencies->SetRow(1);
  f.SetActiveElementindex(0);
  OnFrame = [](int Frame) {
    if (Frame == 3) sim::BatchRunHooks.FreeModel();
  };
  f.btnAnimateClick(f.tbtnAnimate);
  EXPECT_EQ(sim::GetTreeInfo(1), nullptr);
  EXPECT_EQ(Frames.size(), 3u);
  EXPECT_FALSE(f.AnimationPhase());
  EXPECT_FALSE(f.InternalAnimation);
}

// A close asked for during the animation waits for the loop, which ends at
// once; the model is back at its equilibrium and the window then closes.
TEST_F(FreqRootAnimation, ACloseDuringAnAnimationWaitsForItsEnd) {
  TFreqRootForm& f = Computed(false);
  const std::vector<double> state = State();
  bool closedInside = false;
  f.sgFrequencies->SetRow(2);
  f.SetActiveElementindex(0);
  OnFrame = [&](int Frame) {
    if (Frame != 3) return;
    f.Close();
    closedInside = Form != nullptr && f.NeedClose;
  };
  f.btnAnimateClick(f.tbtnAnimate);
  EXPECT_TRUE(closedInside);
  ASSERT_NE(Form, nullptr) << "freed only after the handler returned";
  // Three frames, the equilibrium, then the redraw of the closing.
  ASSERT_GE(Frames.size(), 4u);
  EXPECT_EQ(Frames[3], Equilibrium);
  EXPECT_EQ(State(), state);
  ui::testing::Settle();
  EXPECT_EQ(Form, nullptr);
}

// Without an animation window nothing starts; a mode without its vector
// is reported.
TEST_F(FreqRootAnimation, NoWindowAndNoModeAreReported) {
  TFreqRootForm& f = Computed(false);
  delete Window;
  Window = nullptr;
  ASSERT_TRUE(views::AnimationWindowList().empty());
  Animate(f, 1, 3);
  EXPECT_EQ(Count("No one window for results animation opened!"), 1);
  EXPECT_FALSE(f.AnimationPhase());
  EXPECT_TRUE(Frames.empty());

  Window = new views::TAnimationWindow(nullptr);
  f.NaturalModes = {};
  f.AnimateMode(TFreqRootForm::atNaturalModes, 2);
  EXPECT_EQ(Count("The mode 2 is not computed. Animation is not possible"), 1);
  EXPECT_TRUE(Frames.empty());
  EXPECT_FALSE(f.AnimationPhase());
}

// The eigenmodes of the damped chain (damping proportional to stiffness:
// the undamped mode shapes): every row of the reduced table, the last one
// too, expands to (1, ±1) with no imaginary part and moves as
// a₀·(1, ±1)·sin φ; a row of the full problem moves both blocks by the
// same amount, together or against each other.
TEST_F(FreqRootAnimation, EigenmodesOfTheReducedAndTheFullProblem) {
  TFreqRootForm& f = Computed(true, 0.8);
  ASSERT_EQ(f.EVList.Count(), 2);
  for (int row = 1; row <= 2; ++row) {
    SCOPED_TRACE(::testing::Message() << "full, row " << row);
    AnimateEigenvalue(f, row, 8);
    ASSERT_EQ(Frames.size(), 9u);
    double largest = 0;
    for (int k = 1; k <= 8; ++k) {
      const std::vector<double> d = Displacement(k);
      EXPECT_NEAR(std::fabs(d[1]), std::fabs(d[0]), 1e-9 * Amplitude());
      largest = std::max(largest, std::fabs(d[0]));
    }
    EXPECT_GT(largest, 1e-3 * Amplitude());
    EXPECT_EQ(Frames.back(), Equilibrium);
  }

  f.rgEVType->SetItemIndex(1);
  f.rgEVTypeClick();
  f.edMaxFrequency->SetText("1000");
  f.btnComputeClick();
  ASSERT_EQ(f.ApproxEVSize, 4);
  ASSERT_EQ(f.ApproxEVList.Count(), 2);
  ASSERT_EQ(f.sgEV->RowCount(), 3);
  for (int row = 1; row <= 2; ++row) {
    SCOPED_TRACE(::testing::Message() << "reduced, row " << row);
    AnimateEigenvalue(f, row, 8);
    ASSERT_EQ(Frames.size(), 9u);
    for (int k = 1; k <= 8; ++k) {
      const std::vector<double> d = Displacement(k);
      const double expected = Amplitude() * std::sin((k - 1) * 0.1 * M_PI);
      EXPECT_NEAR(std::fabs(d[0]), expected, 1e-9 * Amplitude()) << k;
      EXPECT_NEAR(std::fabs(d[1]), expected, 1e-9 * Amplitude()) << k;
    }
    EXPECT_EQ(Frames.back(), Equilibrium);
  }
}

// The crank-slider held by its spring is a closed loop: its tree has a
// constraint block. Every frame moves it along the loop's tangent at the
// equilibrium, so that the slider and the crank move in the ratio
// ds/dθ = -r sin θ - r² sin θ cos θ / √(l² - r² sin² θ) of the closed-form
// kinematics at the angle of least potential, as sin φ; at the end it is
// back at the equilibrium bit for bit.
TEST_F(FreqRootAnimation, AClosedLoopMovesAlongTheTangentOfItsConstraints) {
  const double k = 100, r = 0.1, l = 0.3;
  ASSERT_TRUE(Open("CrankSlider", zq::linan::testing::CrankSliderText(k, 80)));
  TFreqRootForm& f = Make();
  f.btnComputeClick();
  ASSERT_TRUE(f.Has(latFrequenciesAndModes));
  ASSERT_GT(sim::GetTreeInfo(1)->NTreeConstraintBlocks(true), 0);
  Window = new views::TAnimationWindow(nullptr);
  sim::TSimSubsystem& ss = *sim::GetSimSubsystem(1);
  const double theta = zq::linan::testing::PotentialMinimum(k, 0, M_PI);
  ASSERT_NEAR(ss.xss[1][1], theta, 1e-8);
  const double slope = -r * std::sin(theta) - r * r * std::sin(theta) * std::cos(theta) /
                                                   std::sqrt(l * l - r * r * std::sin(theta) * std::sin(theta));
  const double crank0 = ss.xss[1][1], slider0 = ss.xss[1][3];
  const std::vector<double> state = State();
  std::vector<std::pair<double, double>> moves;
  f.sgFrequencies->SetRow(1);
  f.SetActiveElementindex(0);
  OnFrame = [&](int Frame) {
    moves.emplace_back(ss.xss[1][1] - crank0, ss.xss[1][3] - slider0);
    if (Frame == 8) f.btnAnimateClick(f.tbtnAnimate);
  };
  f.btnAnimateClick(f.tbtnAnimate);
  ASSERT_EQ(moves.size(), 9u);
  for (int i = 1; i < 8; ++i) {
    ASSERT_GT(std::fabs(moves[size_t(i)].first), 1e-3) << i;
    EXPECT_NEAR(moves[size_t(i)].second / moves[size_t(i)].first, slope, 1e-4 * std::fabs(slope)) << i;
  }
  // Sinusoidal in the frames, the largest a quarter period in.
  for (int i = 0; i < 8; ++i)
    EXPECT_NEAR(moves[size_t(i)].first / moves[5].first, std::sin(i * 0.1 * M_PI), 1e-5) << i;
  EXPECT_GT(std::max(std::fabs(moves[5].first), std::fabs(moves[5].second)), 0.5 * Amplitude());
  EXPECT_EQ(State(), state);
}

// The forced vibration at one excitation frequency: the first block moved
// with amplitude a (mm), the second follows with a·k/(2k - m·ω²). The frames
// show AnimFactor times the response, whatever the amplitude track says:
// at φ = 0 and φ = π/2 its cosine and sine parts, whose length is the
// amplitude.
TEST_F(FreqRootAnimation, TheForcedVibrationScaledByItsFactor) {
  const double m = 1, k = 100, a = 3, factor = 2.5;
  TFreqRootForm& f = Computed(false);
  TVibrationSolver& v = *f.LASolver->VibrationSolver;
  v.M = f.M.get();
  v.D = f.D.get();
  v.C = f.C.get();
  v.ForceList[0]->SetExcitationType(exctKinematic);
  v.ForceList[0]->Amplitude = a;
  v.FrequencyList = "1,2";
  ASSERT_TRUE(v.DoVibrationAnalysis(nullptr));
  f.CanAnimateVibrations = true;
  f.AnimFactor = factor;
  f.AmplitudeTrack->SetPosition(-100);
  StopAt(f, 8);
  f.AnimateMode(TFreqRootForm::atVibration, 2);
  EXPECT_FALSE(f.AnimationPhase());
  EXPECT_FALSE(f.GetCoordByIndex);
  EXPECT_FALSE(f.LASolver->VibrationAnimation());
  // Eight frames, the equilibrium, and the repaint once the excitations
  // have ended their animation.
  ASSERT_EQ(Frames.size(), 10u);
  const double w = 2 * M_PI * 2;
  const double expected[2] = {a / 1000, std::fabs(a / 1000 * k / (2 * k - m * w * w))};
  for (size_t i = 0; i < 2; ++i)
    EXPECT_NEAR(std::hypot(Displacement(1)[i], Displacement(6)[i]), factor * expected[i], 1e-9) << i;
  EXPECT_EQ(Frames.back(), Equilibrium);
}

// x = Φ·q divided by its component of largest modulus (the first of equal
// ones); a reduced vector that expands to zero stays zero instead of being
// divided by zero.
TEST(ExpandApproximateMode, DividesByTheLargestComponent) {
  using C = std::complex<double>;
  struct TCase {
    std::vector<double> Mode1, Mode2, qRe, qIm;
    std::vector<C> Expected;
  };
  const TCase cases[] = {
      // (1 + i, 1 - i) / (1 + i)
      {{1, 1}, {1, -1}, {1, 0}, {0, 1}, {C(1, 0), C(0, -1)}},
      // no imaginary part: (3, -1) / 3
      {{1, 1}, {2, -2}, {1, 1}, {}, {C(1, 0), C(-1.0 / 3, 0)}},
      // the second component is the larger: (2i, 8) / 8
      {{0, 2}, {1, 0}, {4, 0}, {0, 2}, {C(0, 0.25), C(1, 0)}},
      // zero everywhere
      {{1, 1}, {1, -1}, {0, 0}, {0, 0}, {C(0, 0), C(0, 0)}},
      // (0, 2) / 2
      {{1, 1}, {1, -1}, {1, -1}, {}, {C(0, 0), C(1, 0)}},
  };
  for (const TCase& c : cases) {
    std::vector<double> rows[2] = {c.Mode1, c.Mode2};
    numerics::VectRPtr ptrs[2] = {numerics::VectRPtr(rows[0].data()), numerics::VectRPtr(rows[1].data())};
    std::vector<double> qRe = c.qRe, qIm = c.qIm, xRe(2, 7.0), xIm(2, 7.0);
    TFreqRootForm::ExpandApproximateMode(numerics::MatrRPtr(ptrs), 2, 2, numerics::VectRPtr(qRe.data()),
                                         qIm.empty() ? numerics::VectRPtr() : numerics::VectRPtr(qIm.data()),
                                         numerics::VectRPtr(xRe.data()), numerics::VectRPtr(xIm.data()));
    for (size_t j = 0; j < 2; ++j) {
      EXPECT_NEAR(xRe[j], c.Expected[j].real(), 1e-15) << j;
      EXPECT_NEAR(xIm[j], c.Expected[j].imag(), 1e-15) << j;
      EXPECT_TRUE(std::isfinite(xRe[j]) && std::isfinite(xIm[j]));
    }
  }
}

// The eigenvalues after the frequencies come from the mass, damping and
// stiffness matrices kept at the equilibrium found: the equilibrium is not
// sought again (a solver that would fail is never asked), and the roots are
// those of (m s² + c s + k)(m s² + 3c s + 3k).
TEST_F(FreqRootAnimation, TheEigenvaluesReuseTheKeptMatrices) {
  const double m = 1, k = 100, c = 0.8;
  TFreqRootForm& f = Computed(false, c);
  int asked = 0;
  SetStaticEquilibriumSolver([&](int, bool, base::TProcessIndicator*, TTreeLinearSystem&) {
    ++asked;
    return false;
  });
  f.chkEV->SetChecked(true);
  f.btnComputeClick();
  InitLinearAnalysisUnit();
  EXPECT_EQ(asked, 0);
  ASSERT_TRUE(f.Has(latEV));
  ASSERT_EQ(f.EVList.Count(), 2);
  std::vector<std::complex<double>> expected;
  for (double factor : {1.0, 3.0}) {
    // m s² + factor·c s + factor·k = 0, the root with positive imaginary part.
    const double cc = factor * c, kk = factor * k;
    expected.emplace_back(-cc / (2 * m), std::sqrt(4 * m * kk - cc * cc) / (2 * m));
  }
  std::vector<std::complex<double>> got;
  for (int i = 0; i < 2; ++i) got.emplace_back(f.EVList.Items(i)->ReLocal, std::fabs(f.EVList.Items(i)->ImLocal));
  std::sort(got.begin(), got.end(), [](auto a, auto b) { return a.imag() < b.imag(); });
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_NEAR(got[i].real(), expected[i].real(), 1e-6 * std::abs(expected[i])) << i;
    EXPECT_NEAR(got[i].imag(), expected[i].imag(), 1e-6 * std::abs(expected[i])) << i;
  }
}
