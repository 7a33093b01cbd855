// The forced-vibration tab of the static and linear analysis window on the
// damped oscillator (mass m on a spring k with damping c): the responses to
// a force on the mass against the closed form, the modes, the track bar's
// mapping of the excitation frequencies, clearing with and without the
// equations, the analysis type with two excitations, a failed data check,
// and a picture of the tab.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/LocalisedStrings.h"
#include "linan/LASolverState.h"
#include "linan/LinearMatrices.h"
#include "linan/StaticEquilibrium.h"
#include "linan/VibrationSolver.h"
#include "linan/tests/CoordinateEditorSupport.h"
#include "linan/ui/tests/FreqRootWindowFixture.h"
#include "linan/ui/AutoCoordForm.h"
#include "linan/ui/FreqRootForm.h"
#include "platform/ui/testing/UiTesting.h"
#include "results/VariableInfo.h"
#include "results/VariableList.h"
#include "results/ui/VarListForm.h"
#include "sim/core/MainObject.h"
#include "sim/core/joints/SimConstraint.h"
#include "sim/core/tree/SimBody.h"
#include "sim/forcelaws/ScalarLaws.h"
#include "simshell/ShellRedraw.h"
#include "views/AnimationWindow.h"

using namespace zq;
using namespace zq::linan;
using zq::linan::testing::CoordinateModel;
using zq::linan::testing::EndLinearWindowTest;
using zq::linan::testing::StartLinearWindowTest;

namespace {

// The sample's identifiers.
constexpr double Mass = 1, Stiffness = 100, Damping = 2;

class VibrationTab : public CoordinateModel {
 protected:
  void SetUp() override {
    CoordinateModel::SetUp();
    StartLinearWindowTest();
    ASSERT_TRUE(OpenSample("OscillatorModel"));
    Form = new TFreqRootForm(nullptr);
    Form->onDestroyEx = [this](TObject*) { Form = nullptr; };
    Form->pcMain->SetActivePage(Form->tsVibrations);
    Form->pcMainChange();
  }
  void TearDown() override {
    delete Form;
    Form = nullptr;
    ui::testing::Settle();
    TAutoCoordForm::PopupAt = OldPopup;
    EndLinearWindowTest();
    CoordinateModel::TearDown();
  }
  // The block's coordinate on the slider, plotted.
  void AddCoordinateVariable() {
    auto v = std::make_unique<results::TVariableInfo>(nullptr);
    v->v_type = 5;
    v->v_ident = "Block z";
    v->fOnGetRealValue = [] { return sim::GetSimSubsystem(1)->xss[1][1]; };
    Form->LinearVariableList->Pages.front()->AddVariable(std::move(v));
  }
  // A force of Amplitude kN along z on the block.
  void ForceOnTheBlock(double Amplitude) {
    TExcitationForce& e = *Form->VibrationSolver()->ForceList[0];
    for (int i = 0;; ++i) {
      sim::TSimCustomBody* b = sim::MainObject->GetSimBody(i);
      ASSERT_NE(b, nullptr);
      if (auto* r = dynamic_cast<sim::TSimRigidBody*>(b); r && r->ParentBody && r->ParentBody->Name() == "Block") {
        e.SetSimBody(b);
        break;
      }
    }
    TExcitationFrcFrame& frame = *Form->ExcitationFrcFrame;
    frame.tcForcesChange();
    frame.cbForceType->SetItemIndex(fcFZ);
    frame.cbForceTypeChange();
    frame.sgParamsSetNumericData(0, 1, Amplitude);
    ASSERT_EQ(e.ForceComponent(), fcFZ);
    ASSERT_EQ(e.Amplitude, Amplitude);
    frame.tcForcesChange();
  }
  void Compute(const std::string& Frequencies) {
    Form->ExcitationFrcFrame->edFrequencies->SetText(Frequencies);
    Form->ExcitationFrcFrame->edFrequenciesExit();
    Form->btnComputeClick();
  }
  // The clear button's popup, and its item Tag.
  void Clear(int Tag) {
    ui::TPopupMenu* shown = nullptr;
    TAutoCoordForm::PopupAt = [&shown](ui::TPopupMenu* Menu, int, int) { shown = Menu; };
    Form->tbtnRemoveResults->Click();
    ASSERT_EQ(shown, Form->puVibrationClear);
    (Tag == 0 ? Form->miClearVibrations : Form->N2)->Click();
  }
  static double Coordinate() { return sim::GetSimSubsystem(1)->xss[1][1]; }

  TFreqRootForm* Form = nullptr;
  std::function<void(ui::TPopupMenu*, int, int)> OldPopup = TAutoCoordForm::PopupAt;
};

}  // namespace

// A force F sin(w t) on the mass at 50 frequencies: the amplitude
// F / sqrt((k - m w^2)^2 + (c w)^2) and the lag atan2(c w, k - m w^2); the
// window in results mode, the frequencies offered for the animation; a
// picture of the tab.
TEST_F(VibrationTab, TheOscillatorsResponses) {
  EXPECT_EQ(Form->VibrationAMode(), vamPrepare);
  EXPECT_TRUE(Form->tbtnCompute->Enabled());
  EXPECT_TRUE(Form->rgVAType->Visible()) << "one excitation";
  AddCoordinateVariable();
  ForceOnTheBlock(0.5);
  // The progress stands in the bottom panel while the responses are computed.
  auto progressShown = [this] {
    for (int i = 0; i < Form->TopPanel->ControlCount(); ++i)
      if (Form->TopPanel->Controls(i)->Name() == "PanelForComponents") return true;
    return false;
  };
  bool shownDuring = false;
  Form->VibrationSolver()->OnEndAnalysis = [&](TVibrationSolver*) { shownDuring = progressShown(); };
  Compute("0.1,5[50]");
  EXPECT_TRUE(shownDuring);
  EXPECT_FALSE(progressShown());
  ASSERT_EQ(Form->VibrationAMode(), vamResults);
  EXPECT_TRUE(Form->VibrationComputed);
  EXPECT_TRUE(Form->CanAnimateVibrations);
  EXPECT_TRUE(Form->tbtnRemoveResults->Enabled());
  EXPECT_TRUE(Form->tbtnAnimate->Enabled());
  EXPECT_TRUE(Form->TopPanel->Visible());
  EXPECT_FALSE(Form->rgVAType->Enabled());
  EXPECT_FALSE(Form->ExcitationFrcFrame->edFrequencies->Enabled());
  EXPECT_EQ(sim::LinearizationMode, 0);
  ASSERT_EQ(Form->cbExcFrequency->Items().Count(), 50);
  EXPECT_EQ(Form->cbExcFrequency->ItemIndex(), 0);
  EXPECT_EQ(Form->cbExcFrequency->Items()[49], "5");

  TVibrationSolver& v = *Form->VibrationSolver();
  ASSERT_EQ(v.excFrequencyCount(), 50);
  EXPECT_EQ(v.M, nullptr) << "the window's matrices are not left to the solver";
  const TExcitationForce& e = *v.ForceList[0];
  const double F = 0.5 * 1000;
  for (int j = 0; j < 50; ++j) {
    const double f = 0.1 + 4.9 * j / 49;
    EXPECT_NEAR(v.excFrequency(j), f, 1e-12);
    const double w = 2 * M_PI * f, k = Stiffness - Mass * w * w, cw = Damping * w;
    v.ReadexcResult(j);
    const double C = e.ExcVectorC[0], S = e.ExcVectorS[0];
    const double amplitude = F / std::hypot(k, cw), lag = std::atan2(cw, k);
    EXPECT_NEAR(std::hypot(C, S), amplitude, 1e-6 * amplitude) << f;
    EXPECT_NEAR(std::atan2(-C, S), lag, 1e-6 * lag) << f;
    // The plotted coordinate's amplitude at that frequency.
    ASSERT_EQ(v.ResponseRecords.size(), 50u);
    EXPECT_NEAR(v.ResponseRecords[size_t(j)][1], amplitude, 1e-3 * amplitude) << f;
  }
  Form->SetClientSize(900, 720);
  Form->LinearVarListForm->Init();
  ui::testing::ShowAndActivate(*Form);
  EXPECT_FALSE(ui::testing::RenderToPng(*Form, "freqroot_vibrations").empty());
}

// Frequencies 1, 2 and 5 Hz: 2 Hz puts the track bar at 25, the bar at 90
// (4.6 Hz) chooses 5 Hz and restarts the animation at most every half
// second; a single frequency leaves the bar without effect.
TEST_F(VibrationTab, TheTrackBarsMapping) {
  AddCoordinateVariable();
  ForceOnTheBlock(0.1);
  std::vector<int> restarts;
  Form->ReAnimateVibration = [&restarts](int Item) { restarts.push_back(Item); };
  Compute("1,2,5");
  ASSERT_EQ(Form->VibrationAMode(), vamResults);
  ASSERT_EQ(Form->cbExcFrequency->Items().Count(), 3);
  Form->cbExcFrequency->SetItemIndex(1);
  Form->cbExcFrequencyClick();
  EXPECT_EQ(Form->TrackBarFrequency->Position(), 25);
  EXPECT_EQ(restarts, std::vector<int>{1});
  Form->TrackBarFrequency->SetPosition(90);
  EXPECT_EQ(Form->cbExcFrequency->ItemIndex(), 2);
  EXPECT_EQ(Form->TrackBarFrequency->Position(), 100) << "at 5 Hz";
  EXPECT_EQ(restarts, (std::vector<int>{1, 2}));
  EXPECT_TRUE(Form->TimerReAnimation->Enabled());
  // While the timer runs the bar changes the item but restarts nothing.
  Form->TrackBarFrequency->SetPosition(2);
  EXPECT_EQ(Form->cbExcFrequency->ItemIndex(), 0);
  EXPECT_EQ(restarts.size(), 2u);
  Form->TimerReAnimation->Tick();
  EXPECT_FALSE(Form->TimerReAnimation->Enabled());

  Clear(1);
  EXPECT_EQ(Form->TrackBarFrequency->Position(), 0);
  EXPECT_EQ(Form->cbExcFrequency->Items().Count(), 0);
  Compute("2");
  ASSERT_EQ(Form->cbExcFrequency->Items().Count(), 1);
  Form->TrackBarFrequency->SetPosition(70);
  EXPECT_EQ(Form->cbExcFrequency->ItemIndex(), 0);
  EXPECT_FALSE(Form->TimerReAnimation->Enabled());
  EXPECT_EQ(restarts.size(), 2u);
}

// Cleared without the equations, the next computation takes the matrices
// it has: the model moved off its equilibrium stays there. Cleared with
// them, it finds the equilibrium again.
TEST_F(VibrationTab, ClearingWithAndWithoutTheEquations) {
  AddCoordinateVariable();
  ForceOnTheBlock(0.1);
  Compute("1,2");
  ASSERT_EQ(Form->VibrationAMode(), vamResults);
  const double rest = Coordinate();
  const numerics::TMatrixProfiled* m = Form->M.get();
  ASSERT_NE(m, nullptr);
  sim::GetSimSubsystem(1)->xss[1][1] = rest + 0.01;
  Clear(1);
  EXPECT_EQ(Form->VibrationAMode(), vamPrepare);
  EXPECT_FALSE(Form->VibrationComputed);
  EXPECT_TRUE(Form->tbtnCompute->Enabled());
  EXPECT_FALSE(Form->TopPanel->Visible());
  EXPECT_EQ(Form->M.get(), m);
  Compute("1,2");
  ASSERT_EQ(Form->VibrationAMode(), vamResults);
  EXPECT_EQ(Form->M.get(), m);
  EXPECT_EQ(Coordinate(), rest + 0.01);
  Clear(0);
  EXPECT_EQ(Form->M, nullptr);
  EXPECT_EQ(Form->Cc, nullptr);
  Compute("1,2");
  ASSERT_EQ(Form->VibrationAMode(), vamResults);
  EXPECT_NE(Form->M, nullptr);
  EXPECT_NEAR(Coordinate(), rest, 1e-9);
}

// With two excitations the analysis type is hidden and amplitude is used;
// a failed data check computes nothing.
TEST_F(VibrationTab, TheAnalysisTypeAndAFailedCheck) {
  TVibrationSolver& v = *Form->VibrationSolver();
  Form->rgVAType->SetItemIndex(1);
  Form->rgVATypeClick();
  EXPECT_EQ(v.vaType, TVibrationSolver::vatPhase);
  Form->ExcitationFrcFrame->tbtnAddForce->Click();
  EXPECT_FALSE(Form->rgVAType->Visible());
  EXPECT_EQ(Form->rgVAType->ItemIndex(), 0);
  EXPECT_EQ(v.vaType, TVibrationSolver::vatAmplitude);

  // No variable to compute: message 2001, no matrices, still preparing.
  Compute("1,2");
  ASSERT_FALSE(Shown.empty());
  EXPECT_EQ(Shown.back().Text, base::LocalisedStrings(2001));
  EXPECT_EQ(Form->M, nullptr);
  EXPECT_EQ(Form->VibrationAMode(), vamPrepare);
  EXPECT_FALSE(Form->TopPanel->Visible());
  EXPECT_TRUE(Form->tbtnCompute->Enabled());
  EXPECT_FALSE(Form->CalculationProcess());
}

// A response computation that fails leaves the tab preparing, the bottom
// panel hidden; a close asked for during the computation waits for its
// end.
TEST_F(VibrationTab, AFailedComputationAndACloseDuringIt) {
  AddCoordinateVariable();
  ForceOnTheBlock(0.1);
  UsePPLinearization = true;
  Compute("1,2");
  UsePPLinearization = false;
  ASSERT_FALSE(Shown.empty());
  EXPECT_EQ(Shown.back().Text, base::LocalisedStrings(12640));
  EXPECT_EQ(Form->VibrationAMode(), vamPrepare);
  EXPECT_FALSE(Form->VibrationComputed);
  EXPECT_FALSE(Form->TopPanel->Visible());
  EXPECT_FALSE(Form->CalculationProcess());
  EXPECT_TRUE(Form->tbtnCompute->Enabled());

  bool stayed = false;
  Form->VibrationSolver()->OnEndAnalysis = [this, &stayed](TVibrationSolver*) {
    Form->Close();
    stayed = Form != nullptr && Form->NeedClose;
  };
  Compute("1,2");
  EXPECT_TRUE(stayed);
  ui::testing::Settle();
  EXPECT_EQ(Form, nullptr) << "closed when the computation ended";
}

// The animation of the forced vibration: the toolbar button animates the
// excitation frequency chosen in the list (1 Hz); choosing 5 Hz while it
// runs ends the loop and the next tick of the animation timer animates
// 5 Hz. Each frame moves the block by the response, so that its cosine and
// sine parts (φ = 0 and φ = π/2) have the length F/√((k - mω²)² + (cω)²),
// F = 0.1 kN, m = 1, k = 100, c = 2.
TEST_F(VibrationTab, TheAnimationFollowsTheChosenExcitationFrequency) {
  AddCoordinateVariable();
  ForceOnTheBlock(0.1);
  Compute("1,2,5");
  ASSERT_EQ(Form->VibrationAMode(), vamResults);
  ASSERT_TRUE(Form->tbtnAnimate->Enabled());
  auto* window = new views::TAnimationWindow(nullptr);
  const auto oldPause = TFreqRootForm::AnimationPause;
  TFreqRootForm::AnimationPause = [](int) {};
  const double rest = Coordinate();
  std::vector<double> frames;
  std::function<void(int)> onFrame;
  simshell::AnimationWindowsRepaintHook = [&](void*) {
    frames.push_back(Coordinate() - rest);
    if (onFrame) onFrame(int(frames.size()));
  };
  TFreqRootForm& f = *Form;
  onFrame = [&f](int Frame) {
    if (Frame != 3) return;
    f.cbExcFrequency->SetItemIndex(2);
    f.cbExcFrequencyClick();
  };
  f.btnAnimateClick(f.tbtnAnimate);
  EXPECT_TRUE(f.ShouldReAnimate);
  EXPECT_EQ(f.animType, TFreqRootForm::atVibration);
  EXPECT_EQ(f.animIndex, 3);
  const auto amplitude = [](double Hz) {
    const double w = 2 * M_PI * Hz;
    return 100 / std::hypot(100 - w * w, 2 * w);
  };
  ASSERT_EQ(frames.size(), 5u) << "three frames, the equilibrium, the repaint at the end";
  EXPECT_EQ(frames[3], 0);

  frames.clear();
  onFrame = [&f](int Frame) {
    if (Frame == 8) f.btnAnimateClick(f.tbtnAnimate);
  };
  f.TimerAnimation->Tick();
  ASSERT_EQ(frames.size(), 10u);
  EXPECT_NEAR(std::hypot(frames[0], frames[5]), amplitude(5), 1e-9 * amplitude(5));
  EXPECT_EQ(frames[8], 0);
  EXPECT_EQ(Coordinate(), rest);

  simshell::AnimationWindowsRepaintHook = nullptr;
  TFreqRootForm::AnimationPause = oldPause;
  delete window;
}
