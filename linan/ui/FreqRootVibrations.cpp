// The forced-vibration tab of the static and linear analysis window: the
// excitation frame, the linear variable list, the computation of the
// responses, the choice of the animated excitation frequency and the
// clearing of the results.

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "base/ProcessIndicator.h"
#include "base/ui/ProcessForms.h"
#include "forms/joints/FormControls.h"
#include "linan/LASolverState.h"
#include "linan/VibrationSolver.h"
#include "linan/ui/AutoCoordForm.h"
#include "linan/ui/FreqRootForm.h"
#include "linan/ui/LAOptionsForm.h"
#include "platform/Application.h"
#include "platform/rtl/Numbers.h"
#include "results/VariableList.h"
#include "sim/forcelaws/ScalarLaws.h"
#include "results/ui/VarListForm.h"

namespace zq::linan {

namespace {

using forms::controls::Make;
using forms::controls::MakeCaptioned;
using forms::controls::MakeLabel;

constexpr int ReAnimationInterval = 500;

}  // namespace

// Null when there is no LASolver yet. The solver stays owned by LASolver, so callers fetch the
// pointer when they need it and test it.
TVibrationSolver* TFreqRootForm::VibrationSolver() const {
  return LASolver ? LASolver->VibrationSolver.get() : nullptr;
}

// The controls are created before the excitation frame and the variable list, because
// RefreshVibrAnalysisType and SetVibrationAMode, called towards the end, use rgVAType,
// cbExcFrequency and the frame without testing them.
void TFreqRootForm::CreateVibrationTab() {
  PanelForExcitation = Make<ui::TPanel>(this, tsVibrations, "PanelForExcitation");
  PanelForExcitation->SetAlign(ui::alLeft);
  PanelForExcitation->SetWidth(380);
  PanelForExcitation->SetBevelOuter(ui::bvNone);
  PanelForExcitation->SetCaption("");
  SplitterVibrations = Make<ui::TSplitter>(this, tsVibrations, "SplitterVibrations");
  SplitterVibrations->SetAlign(ui::alLeft);
  // Both the panel and the splitter are aligned left; 400 lies beyond the panel's width of 380, so
  // the splitter docks on its right side.
  SplitterVibrations->SetLeft(400);
  PanelForAutoVarListExc = Make<ui::TPanel>(this, tsVibrations, "PanelForAutoVarListExc");
  PanelForAutoVarListExc->SetAlign(ui::alClient);
  PanelForAutoVarListExc->SetBevelOuter(ui::bvNone);
  PanelForAutoVarListExc->SetCaption("");
  rgVAType = Make<ui::TRadioGroup>(this, PanelForAutoVarListExc, "rgVAType");
  rgVAType->SetAlign(ui::alTop);
  rgVAType->SetHeight(44);
  rgVAType->SetCaption("Тип расчета");
  rgVAType->SetColumns(2);
  rgVAType->Items().Add("Амплитуда");
  rgVAType->Items().Add("Фаза");
  rgVAType->SetItemIndex(0);
  rgVAType->OnClick = [this](TObject*) { rgVATypeClick(); };
  rgVAType->Hide();
  chkUseChen = MakeCaptioned<ui::TCheckBox>(this, PanelForAutoVarListExc, "chkUseChen", "Учитывать модель Чена", "",
                                            4, 50, 200, 20);
  chkUseChen->Hide();

  // The responses' area below the tabs: the amplitude factor and the
  // animated excitation frequency.
  if (!TopPanel) {
    TopPanel = Make<ui::TPanel>(this, this, "TopPanel");
    TopPanel->SetAlign(ui::alBottom);
    TopPanel->SetHeight(64);
    TopPanel->SetCaption("");
    TopPanel->Hide();
  }
  PanelForAnimFactor = Make<ui::TPanel>(this, TopPanel, "PanelForAnimFactor");
  PanelForAnimFactor->SetAlign(ui::alLeft);
  PanelForAnimFactor->SetWidth(90);
  PanelForAnimFactor->SetBevelOuter(ui::bvNone);
  PanelForAnimFactor->SetCaption("");
  edForAnimFactor = Make<ui::TEdit>(this, PanelForAnimFactor, "edForAnimFactor");
  edForAnimFactor->SetBounds(4, 20, 80, 22);
  // Set before the handler is attached, so AnimFactor is not touched until the text is edited.
  edForAnimFactor->SetText("1");
  edForAnimFactor->SetHint("Множитель амплитуды колебаний");
  edForAnimFactor->ShowHint = true;
  edForAnimFactor->OnChange = [this](TObject*) { edForAnimFactorChange(); };
  PanelForAnimFactor->Hide();
  PanelExcitationToAnimate = Make<ui::TPanel>(this, TopPanel, "PanelExcitationToAnimate");
  PanelExcitationToAnimate->SetAlign(ui::alClient);
  PanelExcitationToAnimate->SetBevelOuter(ui::bvNone);
  PanelExcitationToAnimate->SetCaption("");
  lAnimateForFrequency = MakeLabel(this, PanelExcitationToAnimate, "lAnimateForFrequency",
                                   "Анимация для частоты возмущения (Гц):", 4, 4, 240);
  cbExcFrequency = Make<ui::TComboBox>(this, PanelExcitationToAnimate, "cbExcFrequency");
  cbExcFrequency->SetStyle(ui::csDropDownList);
  cbExcFrequency->SetBounds(250, 2, 100, 22);
  cbExcFrequency->OnChange = [this](TObject*) { cbExcFrequencyClick(); };
  TrackBarFrequency = Make<ui::TTrackBar>(this, PanelExcitationToAnimate, "TrackBarFrequency");
  TrackBarFrequency->SetBounds(4, 28, 346, 28);
  TrackBarFrequency->SetMin(0);
  TrackBarFrequency->SetMax(100);
  TrackBarFrequency->SetPosition(0);
  TrackBarFrequency->OnChange = [this](TObject*) { TrackBarFrequencyChange(); };
  // The timer works as a one-shot lock: its first tick switches it off again. While it is enabled,
  // an animation was restarted less than one interval ago and no further restart is made.
  if (!TimerReAnimation) {
    TimerReAnimation = new ui::TTimer(this);
    TimerReAnimation->SetName("TimerReAnimation");
    TimerReAnimation->SetEnabled(false);
    TimerReAnimation->SetInterval(ReAnimationInterval);
    TimerReAnimation->OnTimer = [this](TObject*) { TimerReAnimation->SetEnabled(false); };
  }

  puVibrationClear = new ui::TPopupMenu(this);
  puVibrationClear->SetName("puVibrationClear");
  // The number handed over decides about the matrices: 0 drops them, 1 keeps them.
  miClearVibrations = puVibrationClear->Items()->AddItem("Очистить с удалением уравнений",
                                                         [this](TObject*) { miClearVibrationsClick(0); });
  miClearVibrations->SetName("miClearVibrations");
  miClearVibrations->Tag = 0;
  N2 = puVibrationClear->Items()->AddItem("Очистить без удаления уравнений",
                                          [this](TObject*) { miClearVibrationsClick(1); });
  N2->SetName("N2");
  N2->Tag = 1;

  ExcitationFrcFrame = new TExcitationFrcFrame(this);
  ExcitationFrcFrame->SetParent(PanelForExcitation);
  ExcitationFrcFrame->SetVibrationSolver(VibrationSolver());
  // The frame reports changes of the type from here on; the call that follows sets the state for
  // the forces it has at the start.
  ExcitationFrcFrame->OnVATypeChanged = [this](TObject*) { RefreshVibrAnalysisType(); };
  RefreshVibrAnalysisType();

  // The linear variable list: its results under the model's name and
  // "Exc", its variables from the model's list file when there is one.
  LinearVarListForm = new results::TVarListForm(this);
  // The form takes ownership of the list. LinearVariableList is a borrowed pointer to it, which
  // the solver also receives below, so it must not outlive the form's list.
  LinearVarListForm->SetVariableList(std::make_unique<results::TVariableList>());
  LinearVariableList = LinearVarListForm->VariableList();
  LinearVariableList->ManagerMode = results::lmIntManager;
  const std::string dir = ModelDirectory();
  // The directory ends with a separator, as the file names are appended directly. For
  // "/work/crane/" parent_path gives "/work/crane" and filename gives "crane", the model's name.
  const std::string model = dir.empty() ? std::string() : std::filesystem::path(dir).parent_path().filename().string();
  LinearVarListForm->SetIntegrationManagerModeEx(model);
  if (!dir.empty()) {
    LinearVariableList->SetFileName(dir + model + "Exc.var");
    // The list made for this tab comes first, the model's general list is the fallback, and the
    // first file found ends the search.
    for (const std::string& name : {model + "Exc.var", model + ".var"})
      if (std::filesystem::exists(dir + name)) {
        LinearVarListForm->ReadFile(dir + name);
        // The name is set again after reading, so that a list read from the general file still
        // goes by the "Exc" name and does not stand for the model's own file.
        LinearVariableList->SetFileName(dir + model + "Exc.var");
        break;
      }
  }
  results::ShowVarListWindow(*LinearVarListForm, PanelForAutoVarListExc);
  if (TVibrationSolver* v = VibrationSolver()) v->VariableList = LinearVariableList;
  SetVibrationAMode(vamPrepare);
}

// ---------------------------------------------------------------- computing

bool TFreqRootForm::ComputeVibrations() {
  TVibrationSolver* v = VibrationSolver();
  if (!v) return false;
  v->VariableList = LinearVariableList;
  // A variable added for a prescribed motion shows in the list at once.
  v->OnRefreshVariableWindow = [this] {
    if (LinearVarListForm) LinearVarListForm->Init();
  };
  // Comes after the callback is set, since the added variables are announced through it, and
  // before Verify, so that the added forces are checked too. A failed check returns before the
  // flag and the guard exist, so there is nothing to undo.
  v->AddForceForKinematics();
  if (!v->Verify()) return false;
  fCalculationProcess = true;
  // The progress of the computation, closed on every path.
  std::unique_ptr<base::TProcessIndicator> progress = base::CreateProcessIndicator();
  // Its window's panel stands in the bottom panel while it runs.
  base::TProcessForm* window = base::ProcessWindowOf(progress.get());
  // Declared after the indicator and so destroyed before it: the raw pointer is still valid when
  // Close is called.
  struct TEnd {
    TFreqRootForm& f;
    base::TProcessIndicator* Progress;
    base::TProcessForm* Window;
    ~TEnd() {
      // The matrices stay the window's: the solver keeps no pointer to them.
      if (TVibrationSolver* v = f.VibrationSolver()) v->M = v->C = v->D = nullptr;
      f.LASolver->Progress = nullptr;
      // The panel was lent to TopPanel and goes back to its own window before that window closes.
      if (Window) Window->PanelForComponents->SetParent(Window);
      if (Progress) Progress->Close();
      f.fCalculationProcess = false;
      sim::LinearizationMode = 0;
      // The bottom panel stays open just when the mode is that of results; a run that failed from
      // the prepare mode hides it again.
      f.TopPanel->SetVisible(f.fVibrationAMode == vamResults);
    }
  } end{*this, progress.get(), window};
  if (window) {
    window->PanelForComponents->SetParent(TopPanel);
    window->PanelForComponents->BringToFront();
  } else if (progress) {
    progress->Show();
  }
  LASolver->Progress = progress.get();
  TopPanel->Show();
  bool ok = false;
  if (PrepareLinearSystem()) {
    // Runs the edit's exit handling by hand, since the computation can start while the focus is
    // still in the frequency edit.
    ExcitationFrcFrame->edFrequenciesExit();
    // The loads are reduced to the generalized coordinates of the matrices.
    LASolver->SetGeneralizedSize(M->Size);
    // The solver borrows the matrices for this run; the guard above sets the pointers back to
    // null.
    v->M = M.get();
    v->D = D.get();
    v->C = C.get();
    // The variables are computed from the responses, so they follow a successful analysis. The
    // switch to the result mode comes after both, because it asks the solver for its frequencies.
    if (v->DoVibrationAnalysis(progress.get())) {
      v->ComputeVariables(progress.get());
      VibrationComputed = true;
      SetVibrationAMode(vamResults);
      CanAnimateVibrations = true;
      tbtnAnimate->SetEnabled(true);
      ok = true;
    }
  }
  return ok;
}

// ---------------------------------------------------------------- modes

void TFreqRootForm::SetVibrationAMode(TVibrationAMode Value) {
  // Keeps the frame, the frequency box, the variable list and the tool buttons in one state.
  // Compute is enabled without results and animate and clear with them, so old results have to be
  // cleared before a new run. The flag fTrackBarByCode makes TrackBarFrequencyChange ignore what
  // happens in between.
  fVibrationAMode = Value;
  ExcitationFrcFrame->SetVibrationAMode(Value);
  TVibrationSolver* v = VibrationSolver();
  fTrackBarByCode = true;
  if (Value == vamPrepare) {
    cbExcFrequency->Items().Clear();
    if (LinearVariableList) LinearVariableList->SetHasResults(false);
    if (LinearVarListForm) LinearVarListForm->Init();
    rgVAType->SetEnabled(true);
  } else {
    cbExcFrequency->Items().Clear();
    // The factor 60 is passed for frequencies in revolutions per minute, as 1 Hz is 60 rpm.
    if (v)
      if (auto list = v->FrequencyStringList(FrequencyInRPM ? 60 : 1))
        for (int i = 0; i < list->Count(); ++i) cbExcFrequency->Items().Add((*list)[i]);
    if (cbExcFrequency->Items().Count() > 0) cbExcFrequency->SetItemIndex(0);
    if (LinearVarListForm) LinearVarListForm->Init();
    // The type belongs to the results on display and stays locked until they are cleared.
    rgVAType->SetEnabled(false);
  }
  fTrackBarByCode = false;
  const bool results = Value == vamResults;
  tbtnAnimate->SetEnabled(results);
  tbtnCompute->SetEnabled(!results);
  tbtnRemoveResults->SetEnabled(results);
  PanelExcitationToAnimate->SetEnabled(results);
}

// ---------------------------------------------------------------- the animated frequency

void TFreqRootForm::cbExcFrequencyClick() {
  TVibrationSolver* v = VibrationSolver();
  const int item = cbExcFrequency->ItemIndex();
  // No selection gives -1, and the box may hold more items than the solver has frequencies; both
  // end here before the index is used.
  if (!v || item < 0 || item >= v->excFrequencyCount()) return;
  if (ReAnimateVibration && !TimerReAnimation->Enabled()) ReAnimateVibration(item);
  const double lo = v->MinExcFrequency(), hi = v->MaxExcFrequency();
  // With one frequency, or equal ones, the range is zero and the division is skipped; the bar then
  // stays where it is.
  if (hi > lo) {
    // The old value is put back, not false, because TrackBarFrequencyChange calls this method with
    // the flag already raised.
    const bool was = fTrackBarByCode;
    fTrackBarByCode = true;
    // Maps the frequency to the bar's 0 to 100: in a range from 2 to 12 Hz, 7 Hz gives (7 - 2) *
    // 100 / 10 = 50.
    TrackBarFrequency->SetPosition(int(std::lround((v->excFrequency(item) - lo) * 100 / (hi - lo))));
    fTrackBarByCode = was;
  }
  // Also done when the restart was skipped, so the solver knows the chosen frequency in either
  // case.
  v->SetAnimationFrequency(item);
}

void TFreqRootForm::TrackBarFrequencyChange() {
  TVibrationSolver* v = VibrationSolver();
  // Moves made by the code are ignored, and with fewer than two frequencies there is nothing to
  // choose.
  if (fTrackBarByCode || !v || cbExcFrequency->Items().Count() < 2) return;
  const double lo = v->MinExcFrequency(), hi = v->MaxExcFrequency();
  // The reverse of the mapping in cbExcFrequencyClick: position 25 in a range from 2 to 12 Hz
  // gives 4.5 Hz, and the nearest computed frequency is then selected.
  const double f = lo + (hi - lo) * TrackBarFrequency->Position() / 100;
  const int nearest = v->GetNearestFrequencyIndex(f);
  if (nearest != cbExcFrequency->ItemIndex()) {
    fTrackBarByCode = true;
    cbExcFrequency->SetItemIndex(nearest);
    fTrackBarByCode = false;
  }
  // While the bar is dragged the animation restarts at most every half
  // second; the bar then stands at the frequency chosen.
  if (TimerReAnimation->Enabled()) {
    // Lets painting and the timer's tick through during the drag; without the tick the lock would
    // not open.
    platform::ProcessMessages();
    return;
  }
  platform::ProcessMessages();
  // cbExcFrequencyClick moves the bar to the exact place of the frequency; the raised flag keeps
  // that move from entering this handler again.
  const bool was = fTrackBarByCode;
  fTrackBarByCode = true;
  cbExcFrequencyClick();
  fTrackBarByCode = was;
  // Started after the restart, so the pause counts from its end, however long it took.
  TimerReAnimation->SetEnabled(true);
}

void TFreqRootForm::RefreshVibrAnalysisType() {
  // The choice between amplitude and phase is offered for exactly one force, and the current
  // choice then stays. With none or several the type falls back to amplitude, in the box and in
  // the solver alike.
  TVibrationSolver* v = VibrationSolver();
  const bool one = v && v->ForceList.size() == 1;
  rgVAType->SetVisible(one);
  if (!one) {
    rgVAType->SetItemIndex(0);
    if (v) v->vaType = TVibrationSolver::vatAmplitude;
  }
}

void TFreqRootForm::rgVATypeClick() {
  // The item index is cast directly to the enumeration, so the items must keep the order of its
  // values. An index of -1, no selection, is ignored.
  if (TVibrationSolver* v = VibrationSolver(); v && rgVAType->ItemIndex() >= 0)
    v->vaType = TVibrationSolver::TVAType(rgVAType->ItemIndex());
}

void TFreqRootForm::edForAnimFactorChange() {
  // Text that is no number, such as a half-typed entry, leaves the last factor in force. The sign
  // is dropped: "-2" gives 2.
  double v = 0;
  if (TryTextToFloat(edForAnimFactor->Text(), v)) AnimFactor = std::fabs(v);
}

// ---------------------------------------------------------------- clearing

void TFreqRootForm::miClearVibrationsClick(int Tag) {
  VibrationComputed = false;
  SetVibrationAMode(vamPrepare);
  // The bar is moved under the flag, so returning it to 0 selects no frequency.
  fTrackBarByCode = true;
  TrackBarFrequency->SetPosition(0);
  fTrackBarByCode = false;
  // The matrices are dropped here; with the other menu item they stay in the window after the
  // results are gone.
  if (Tag == 0) {
    M.reset();
    C.reset();
    D.reset();
    Cc.reset();
  }
  TopPanel->Hide();
}

}  // namespace zq::linan
