// The animation of the results of the static and linear analysis window: a
// natural mode, an eigenmode of the full or of the reduced problem, or the
// forced vibration at one excitation frequency moves the model about its
// equilibrium in the animation windows, frame after frame, until the user
// stops it, picks another result, presses Esc or closes the window. The
// model is back at its equilibrium afterwards on every path.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "base/Messages.h"
#include "forms/joints/FormControls.h"
#include "linan/LASolverState.h"
#include "linan/TreeCoordinates.h"
#include "linan/VibrationSolver.h"
#include "linan/ExcitationForce.h"
#include "linan/ui/FreqRootForm.h"
#include "linan/ui/TireReductionPage.h"
#include "linan/ui/AnimationSteps.h"
#include "model/object/ZQMBSObject.h"
#include "platform/Application.h"
#include "platform/ui/StdCtrls.h"
#include "sim/core/MainObject.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "sim/integration/eom/TreeEquationHelpers.h"
#include "sim/integration/eom/TreeEquations.h"
#include "sim/integration/eom/TreeQuaternions.h"
#include "sim/parallel/PZQObject.h"
#include "simshell/IdentChanges.h"
#include "simshell/ShellRedraw.h"
#include "views/AnimationWindow.h"
#include "views/CopyAnimationWindow.h"

namespace zq::linan {

namespace {

using forms::controls::Make;
using forms::controls::MakeLabel;

constexpr int EscapeKey = 27;
// The state row that holds the equilibrium while an animation runs.
constexpr int EquilibriumSnapshot = 3;
constexpr int ImageAnimate = 38, ImageStop = 39;
// The coordinates of a tree with constraint blocks are moved by this
// fraction of the amplitude, corrected onto the constraints and scaled up.
constexpr double ConstrainedFraction = 1e-5;

// The hourglass while it lives, the cursor before it afterwards.
struct THourglass {
  platform::TCursor Old = platform::ScreenCursor();
  THourglass() { platform::SetScreenCursor(platform::crHourGlass); }
  ~THourglass() { platform::SetScreenCursor(Old); }
};

void ComputeFirstTree() {
  if (sim::TTreeInfo* t = sim::GetTreeInfo(1); t && t->DataSource) t->DataSource->KinemCalculation = 1;
  sim::ComputeTreeEquations(false, 1);
}

}  // namespace

std::function<void(int)> TFreqRootForm::AnimationPause = [](int Milliseconds) {
  if (Milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(Milliseconds));
};
std::function<bool()> TFreqRootForm::NoAnimate = [] { return views::AnimationWindowList().empty(); };

void TFreqRootForm::CreateAnimationControls() {
  if (!TopPanel) {
    TopPanel = Make<ui::TPanel>(this, this, "TopPanel");
    TopPanel->SetAlign(ui::alBottom);
    TopPanel->SetHeight(76);
    TopPanel->SetBevelOuter(ui::bvNone);
    TopPanel->SetCaption("");
    TopPanel->Hide();
  }
  gbAnimation = Make<ui::TGroupBox>(this, TopPanel, "gbAnimation");
  gbAnimation->SetCaption("Анимация форм");
  gbAnimation->SetAlign(ui::alLeft);
  gbAnimation->SetWidth(300);
  MakeLabel(this, gbAnimation, "Label1", "Амплитуда", 8, 20, 70);
  MakeLabel(this, gbAnimation, "Label2", "Скорость", 8, 46, 70);
  auto track = [this](const std::string& Name, int Top) {
    auto* t = Make<ui::TTrackBar>(this, gbAnimation, Name);
    t->SetMin(-100);
    t->SetMax(100);
    t->SetPosition(0);
    t->Frequency = 10;
    t->SetBounds(84, Top, 200, 22);
    return t;
  };
  AmplitudeTrack = track("AmplitudeTrack", 16);
  SpeedTrack = track("SpeedTrack", 42);

  TimerAnimation = new ui::TTimer(this);
  TimerAnimation->SetName("TimerAnimation");
  TimerAnimation->SetInterval(100);
  TimerAnimation->OnTimer = [this](TObject*) { TimerAnimationTimer(); };
  TimerAnimation->SetEnabled(true);
  if (!TimerReAnimation) {
    TimerReAnimation = new ui::TTimer(this);
    TimerReAnimation->SetName("TimerReAnimation");
    TimerReAnimation->SetInterval(500);
    TimerReAnimation->SetEnabled(false);
    TimerReAnimation->OnTimer = [this](TObject*) { TimerReAnimationTimer(); };
  }
  // Another excitation frequency chosen while the vibration is animated.
  ReAnimateVibration = [this](int Item) {
    if (!fAnimationPhase) return;
    animType = atVibration;
    animIndex = Item + 1;
    ShouldReAnimate = true;
  };

  tbtnAnimate->SetImageIndex(ImageAnimate);
  tbtnAnimate->OnClick = [this](TObject* Sender) { btnAnimateClick(Sender); };
  sgFrequencies->Tag = 0;
  sgEV->Tag = 2;
  for (ui::TStringGrid* g : {sgFrequencies, sgEV}) {
    g->OnClick = [this](TObject* Sender) { sgFrequenciesClick(Sender); };
    // A click with the mouse: the row under it is selected by the time the
    // button comes up.
    g->OnMouseUp = [this](TObject* Sender, ui::TMouseButton Button, ui::TShiftState, int, int) {
      if (Button == ui::mbLeft) sgFrequenciesClick(Sender);
    };
    g->OnDblClick = [this](TObject* Sender) { btnAnimateClick(Sender); };
  }
  // Esc ends a running animation wherever the focus is.
  KeyPreview = true;
  OnKeyDown = [this](TObject*, uint16_t& Key, ui::TShiftState) {
    if (Key == EscapeKey && InternalAnimation) {
      fEscapePressed = true;
      Key = 0;
    }
  };
}

void TFreqRootForm::SetAnimationPhase(bool Value) {
  if (Value == fAnimationPhase) return;
  fAnimationPhase = Value;
  if (LASolver) LASolver->AnimationPhase = Value;
  const bool busy = fAnimationPhase || ShouldReAnimate;
  tbtnAnimate->SetImageIndex(busy ? ImageStop : ImageAnimate);
  tbtnRemoveResults->SetEnabled(!busy && (fLASet != 0 || pcMain->ActivePage() != tsFrequencies));
}

// ---------------------------------------------------------------- start and stop

void TFreqRootForm::btnAnimateClick(TObject* Sender) {
  const bool frequencies = pcMain->ActivePage() == tsFrequencies;
  if (fAnimationPhase && frequencies && (Sender == sgFrequencies || Sender == sgEV)) {
    sgFrequenciesClick(Sender);
    return;
  }
  if (!fAnimationPhase && NoAnimate && NoAnimate()) {
    base::ShowProgramMessage("No one window for results animation opened!", base::mtCustom, {base::mbOK}, 0, false);
    return;
  }
  SetAnimationPhase(!fAnimationPhase);
  if (!fAnimationPhase) return;  // the running loop ends by itself
  if (frequencies) {
    int kind = -1, row = -1;
    if (fActiveElementindex == 0 && Has(latFrequenciesAndModes) && sgFrequencies->Row() > 0) {
      kind = atNaturalModes;
      row = sgFrequencies->Row();
    } else if (fActiveElementindex == 2 && Has(latEV) && sgEV->Row() > 0 &&
               (!ApproximateEVProblem || ApproxEVList.Count() > 0)) {
      kind = ApproximateEVProblem ? atEigemodeApprox : atEigenmode;
      row = sgEV->Row();
    }
    if (kind < 0) {
      SetAnimationPhase(false);
      return;
    }
    AnimateMode(kind, row);
  } else if (pcMain->ActivePage() == tsVibrations) {
    AnimateMode(atVibration, cbExcFrequency ? cbExcFrequency->ItemIndex() + 1 : 0);
  } else if (pcMain->ActivePage() == tsTireReduction && TireReductionPage) {
    // The static mode selected on the tire tab; the loop runs until stopped.
    TireReductionPage->AnimateSelected();
    SetAnimationPhase(false);
  } else {
    SetAnimationPhase(false);
  }
}

void TFreqRootForm::sgFrequenciesClick(TObject* Sender) {
  auto* grid = dynamic_cast<ui::TStringGrid*>(Sender);
  if (!grid) return;
  SetActiveElementindex(grid->Tag);
  if (!fAnimationPhase) return;
  animType = grid->Tag == atEigenmode && ApproximateEVProblem ? atEigemodeApprox : grid->Tag;
  animIndex = fActiveElementindex == 0 ? sgFrequencies->Row() : fActiveElementindex == 2 ? sgEV->Row() : -1;
  if (animIndex >= 0) ShouldReAnimate = true;
}

void TFreqRootForm::TimerAnimationTimer() {
  if (!ShouldReAnimate || fAnimationPhase) return;
  ShouldReAnimate = false;
  AnimateMode(animType, animIndex);
}

void TFreqRootForm::TimerReAnimationTimer() { TimerReAnimation->SetEnabled(false); }

// ---------------------------------------------------------------- one result

void TFreqRootForm::AnimateMode(int Kind, int Index) {
  if (Index <= 0) {
    SetAnimationPhase(false);
    return;
  }
  if (Kind == atVibration ? !CanAnimateVibrations : !CanAnimateModes) return;
  SetAnimationPhase(true);
  struct TEnd {
    TFreqRootForm& f;
    ~TEnd() { f.SetAnimationPhase(false); }
  } end{*this};
  switch (Kind) {
    case atNaturalModes: {
      if (Index > NaturalModes.Size() || Index > int(ComputedModes.size()) || !ComputedModes[size_t(Index - 1)]) {
        base::ShowProgramMessage("The mode " + std::to_string(Index) + " is not computed. Animation is not possible",
                                 base::mtCustom, {base::mbOK}, 0, false);
        return;
      }
      AnimateVector(atNaturalModes, NaturalModes[Index], nullptr);
      return;
    }
    case atEigemodeApprox: {
      if (Index > ApproxEVList.Count() || !cApproxSystemMatrix) return;
      TEVData* record = ApproxEVList.Items(Index - 1);
      if (!record->EVReLocal) return;
      const int m = ApproxEVSize / 2, n = fNDOF;
      if (m < 1 || n < 1 || ApproxModes.Size() < n) return;
      std::vector<double> re(size_t(n), 0.0), im(size_t(n), 0.0);
      {
        THourglass hourglass;
        if (!record->EVComputed) {
          TEVData* main = record->MainRoot ? record->MainRoot : record;
          ComputeEigenvector(cApproxSystemMatrix.M(), ApproxEVSize, main, &ApproxQRTransform);
        }
        ExpandApproximateMode(ApproxModes.M(), m, n, record->EVReLocal, record->EVImLocal,
                              numerics::VectRPtr(re.data()), numerics::VectRPtr(im.data()));
      }
      AnimateVector(atEigemodeApprox, numerics::VectRPtr(re.data()), numerics::VectRPtr(im.data()));
      return;
    }
    case atEigenmode: {
      if (Index > EVList.Count() || !cSystemMatrix) return;
      TEVData* record = EVList.Items(Index - 1);
      if (!record->EVReLocal) return;
      if (!record->EVComputed) {
        THourglass hourglass;
        TEVData* main = record->MainRoot ? record->MainRoot : record;
        ComputeEigenvector(cSystemMatrix.M(), cSystemMatrix.Size(), main, &QRTransform);
      }
      AnimateVector(atEigenmode, record->EVReLocal, record->EVImLocal);
      return;
    }
    case atVibration: {
      TVibrationSolver* vs = VibrationSolver();
      if (!vs || Index > vs->excFrequencyCount()) return;
      vs->ReadexcResult(Index - 1);
      vs->SetAnimationFrequency(Index - 1);
      GetCoordByIndex = [vs](int i, double Phase) { return vs->GetVibraionCoordinate(i, Phase); };
      struct TForget {
        TFreqRootForm& f;
        ~TForget() { f.GetCoordByIndex = nullptr; }
      } forget{*this};
      AnimateVector(atVibration, nullptr, nullptr);
      LASolver->FinishAnimateVibrations();
      simshell::RepaintAnimationWindows();
      return;
    }
    default:
      return;
  }
}

void TFreqRootForm::ExpandApproximateMode(numerics::MatrRPtr Modes, int m, int n, numerics::VectRPtr qRe,
                                          numerics::VectRPtr qIm, numerics::VectRPtr xRe, numerics::VectRPtr xIm) {
  int largest = 0;
  double largestNorm = 0;
  for (int j = 1; j <= n; ++j) {
    double re = 0, im = 0;
    for (int k = 1; k <= m; ++k) {
      re += Modes[k][j] * qRe[k];
      if (qIm) im += Modes[k][j] * qIm[k];
    }
    xRe[j] = re;
    xIm[j] = im;
    const double norm = re * re + im * im;
    if (norm > largestNorm) {
      largestNorm = norm;
      largest = j;
    }
  }
  // A vector that expands to zero has nothing to be scaled by: it stays
  // zero and animates as the equilibrium.
  if (largest == 0) return;
  const double dr = xRe[largest], di = xIm[largest];
  for (int j = 1; j <= n; ++j) {
    const double re = xRe[j], im = xIm[j];
    xRe[j] = (re * dr + im * di) / largestNorm;
    xIm[j] = (im * dr - re * di) / largestNorm;
  }
  xRe[largest] = 1;
  xIm[largest] = 0;
}

// ---------------------------------------------------------------- the loop

void TFreqRootForm::AnimateVector(int Kind, numerics::VectRPtr Re, numerics::VectRPtr Im) {
  sim::TTreeInfo* tree = sim::GetTreeInfo(1);
  sim::TMainObject* const mainObject = sim::MainObject.get();
  TObject* const input = sim::SimulationModelObject;
  if (!mainObject || !tree) return;
  // A frame an element cannot follow (its floating frame does not converge
  // at a large amplitude) raises the run's error code, and with it set the
  // elements stop following their nodes: every frame then starts from the
  // code the animation found, so that the picture moves again once the
  // amplitude is lowered, and the equilibrium comes back intact.
  const int runError = sim::SimulationErrorCode;
  // The pattern is copied: a computation or a clearing started from the
  // loop's message processing frees the results it came from.
  int n = 0;
  ForEachTreeSubsystem(*tree, [&](int, sim::TSimSubsystem& ss) {
    for (int k = 1; k <= NCoord(ss) && ss.IndxG; ++k) n += ss.IndxG[k] == 1;
  });
  std::vector<double> re(size_t(n), 0.0), im;
  const int given = std::min(n, std::max(fNDOF, 0));
  if (Re)
    for (int i = 1; i <= given; ++i) re[size_t(i - 1)] = Re[i];
  if (Im) {
    im.assign(size_t(n), 0.0);
    for (int i = 1; i <= given; ++i) im[size_t(i - 1)] = Im[i];
  }
  TVibrationSolver* vs = VibrationSolver();

  InternalAnimation = true;
  fEscapePressed = false;
  fAnimKind = Kind;
  fAnimRe = Re || Kind != atVibration ? numerics::VectRPtr(re.data()) : numerics::VectRPtr();
  fAnimIm = Im ? numerics::VectRPtr(im.data()) : numerics::VectRPtr();
  // On every path, an exception's too, the loop's state goes and the model
  // is put back at the equilibrium.
  struct TAlways {
    TFreqRootForm& f;
    bool Stored = false, Finished = false;
    ~TAlways() {
      if (Stored && !Finished) {
        sim::RestoreStateSnapshot(EquilibriumSnapshot, false);
        if (f.fPP) f.fPP->ReStoreX();
      }
      f.InternalAnimation = false;
      if (f.LASolver) f.LASolver->SetVibrationAnimation(false);
      f.fPositionBuffer = {};
      f.fEquilibriumX = {};
      f.fAnimRe = f.fAnimIm = {};
      f.fPP = nullptr;
    }
  } always{*this};

  sim::StoreStateSnapshot(EquilibriumSnapshot);
  always.Stored = true;
  if (LASolver) LASolver->SetVibrationAnimation(Kind == atVibration);
  tree->PredictorMode = false;
  // The element-parallel path needs its object; without one the model's
  // own coordinates are moved.
  fPP = UsePPLinearization ? mainObject->ParallelModel() : nullptr;
  const bool constrained = !fPP && tree->NTreeConstraintBlocks(true) > 0;
  if (fPP) {
    fPP->DoStoreX();
  } else if (constrained) {
    ForEachTreeSubsystem(*tree, [&](int, sim::TSimSubsystem& ss) {
      fEquilibriumX.emplace_back(ss.xss[1].data(), ss.xss[1].data() + NVel(ss));
    });
  }
  const double objectSize = [] {
    model::TZQMBSObject* m = simshell::CurrentSimulationModel();
    return m ? m->ObjectSize() : 1.0;
  }();

  double phi = 0;
  while (fAnimationPhase && !ShouldReAnimate) {
    if (fEscapePressed || (platform::PeekKeyPressed() && platform::PeekKeyCode(false) == EscapeKey)) {
      platform::FlushKeyboardMessages();
      break;
    }
    platform::ProcessMessages();
    if (sim::MainObject.get() != mainObject || sim::SimulationModelObject != input || sim::GetTreeInfo(1) != tree) {
      // The simulation model was freed meanwhile: there is nothing left to
      // move back.
      always.Stored = false;
      fPP = nullptr;
      SetAnimationPhase(false);
      InternalAnimation = false;
      return;
    }
    if (!fAnimationPhase) {
      InternalAnimation = false;
      break;
    }
    if (NeedClose) break;
    double a0 = AnimFactor, f = 1;
    if (Kind != atVibration) {
      a0 = 0.1 * objectSize;
      f = std::pow(AmplitudeTrack->Position() / 100.0 + 1, 8);
    }
    const int s = SpeedTrack->Position();
    const double step = std::pow(s / 100.0 + 1, 2) * 0.1 * M_PI;
    const int pause = s <= 0 ? int(std::lround(-s / 3.0)) : 0;
    sim::SimulationErrorCode = runError;
    if (!constrained) {
      SetAnimationPosition(phi, a0 * f);
    } else {
      SetAnimationPosition(phi, a0 * ConstrainedFraction);
      sim::CorrectTreeConstraints(1, true);
      size_t p = 0;
      ForEachTreeSubsystem(*tree, [&](int, sim::TSimSubsystem& ss) {
        const std::vector<double>& x0 = fEquilibriumX[p++];
        for (int k = 1; k <= NVel(ss) && k <= int(x0.size()); ++k)
          ss.xss[1][k] = x0[size_t(k - 1)] + (ss.xss[1][k] - x0[size_t(k - 1)]) / ConstrainedFraction * f;
        ss.Refresh();
      });
      ComputeFirstTree();
    }
    ForEachCopyWindow([](views::TCopyAnimationWindow& w) { w.CopyEveryStep = true; });
    if (LASolver && LASolver->VibrationAnimation() && vs)
      for (const std::unique_ptr<TExcitationForce>& e : vs->ForceList)
        if (e && e->Enabled()) e->ComputeAV(phi);
    AnimationStepEnd();
    simshell::RepaintAnimationWindows();
    if (AnimationPause) AnimationPause(pause);
    ForEachCopyWindow([](views::TCopyAnimationWindow& w) {
      w.CopyAFile();
      w.CopyEveryStep = false;
    });
    phi += step;
  }
  ForEachCopyWindow([](views::TCopyAnimationWindow& w) { w.SaveAnimation(); });
  sim::SimulationErrorCode = runError;
  SetAnimationPosition(0, 0);
  always.Finished = true;
  if (LASolver) LASolver->SetVibrationAnimation(false);
  AnimationStepEnd();
  simshell::RepaintAnimationWindows();
  SetAnimationPhase(false);
  InternalAnimation = false;
  if (NeedClose) Close();
}

void TFreqRootForm::SetAnimationPosition(double Phi, double A) {
  sim::RestoreStateSnapshot(EquilibriumSnapshot, false);
  if (fPP) {
    fPP->ReStoreX();
    if (A == 0) return;
    TVibrationSolver* vs = VibrationSolver();
    if (fAnimKind == atVibration) {
      if (!vs) return;
      if (fPositionBuffer.empty()) fPositionBuffer.assign(size_t(std::max(vs->MatrixSize(), 0)), 0.0);
      vs->GetVibrationPositionVector(fPositionBuffer, Phi);
      fPP->ComputePositionForAnimation(fPositionBuffer.data(), nullptr, M_PI / 2, A);
    } else if (fAnimRe) {
      fPP->ComputePositionForAnimation(fAnimRe.data(), fAnimIm ? fAnimIm.data() : nullptr, Phi, A);
    }
    return;
  }
  sim::TTreeInfo* tree = sim::GetTreeInfo(1);
  if (!tree) return;
  int i = 0;
  // A zero amplitude is the equilibrium itself, bit for bit.
  const bool move = A != 0 && (GetCoordByIndex || fAnimRe);
  ForEachTreeSubsystem(*tree, [&](int, sim::TSimSubsystem& ss) {
    if (sim::MainObject) sim::MainObject->SetMOPredictorMode(false);
    for (int k = 1; k <= NCoord(ss) && ss.IndxG && move; ++k) {
      if (ss.IndxG[k] != 1) continue;
      ++i;
      double d;
      if (GetCoordByIndex)
        d = GetCoordByIndex(i, Phi);
      else if (fAnimIm)
        d = fAnimRe[i] * std::sin(Phi) + fAnimIm[i] * std::cos(Phi);
      else
        d = fAnimRe[i] * std::sin(Phi);
      ss.xss[1][ActualCoordinate(ss, k)] += A * d;
    }
    ss.Refresh();
  });
  if (move) sim::RecomputeDependentQuaternionComponents(1);
  ComputeFirstTree();
}

}  // namespace zq::linan
