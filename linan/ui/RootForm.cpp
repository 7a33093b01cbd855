/*
 * Sweeps a parameter over a range and computes at each point either the natural frequencies or the
 * roots of the linearised model. The run button checks the limits and hands over to FrequencySweep
 * or RootSweep. Each of these sets the identifier, obtains the matrices through PointMatrices or
 * the older path, solves, and stores the point before going on. The results end up in the grid of
 * the parent form, if there is one. non_conserv selects the kind of run, fApproximateEVProblem the
 * reduced root problem, and fComputed locks the inputs while results are present.
 */
#include "linan/ui/RootForm.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/ProcessIndicator.h"
#include "base/ui/ControlUtils.h"
#include "forms/joints/FormControls.h"
#include "linan/ArpackEigen.h"
#include "linan/EigenRecords.h"
#include "linan/FirstOrderMatrix.h"
#include "linan/LASolver.h"
#include "linan/LASolverState.h"
#include "linan/LinearMatrices.h"
#include "linan/QREigen.h"
#include "linan/StaticEquilibrium.h"
#include "linan/ui/FreqRootForm.h"
#include "linan/ui/LAOptionsForm.h"
#include "model/elements/Identifiers.h"
#include "numerics/DyxLin.h"
#include "numerics/MatrCalc.h"
#include "platform/Application.h"
#include "platform/HeldInput.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Numbers.h"
#include "sim/core/model/RunPasses.h"
#include "sim/core/LinearAnalysisFlags.h"
#include "sim/core/MainObject.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/forcelaws/ScalarLaws.h"

namespace zq::linan {

namespace {

using forms::controls::Make;
using forms::controls::MakeCaptioned;
using forms::controls::MakeLabel;

enum : int {
  txtEqualLimits = 83, txtNoParameter = 87, txtFrequencyListOf = 88, txtAuto = 92, txtMassNotDecomposed = 392,
  txtStopQuestion = 816, txtRootsProcess = 1978, txtFrequenciesProcess = 1983, txtLanczosCount = 3001,
  txtMethod = 3018, txtLanczos = 3019, txtQR = 3020
};

std::string Str(int N) { return base::LocalisedStrings(N); }
std::string General6(double v) { return FloatToStrF(v, ffGeneral, 6, 0); }

void ErrorBox(const std::string& Text) {
  base::ShowProgramMessage(Text, base::mtError, {base::mbOK}, 0, false);
}

// The items must be added before an index can be selected. A caller that passes an empty list adds
// its items afterwards and has to set the index again.
ui::TRadioGroup* MakeRadioGroup(ui::TComponent* Owner, ui::TWinControl* Parent, const std::string& Name,
                                const std::string& Caption, std::initializer_list<const char*> Items, int Left,
                                int Top, int Width, int Height) {
  auto* g = Make<ui::TRadioGroup>(Owner, Parent, Name);
  g->SetCaption(Caption);
  for (const char* i : Items) g->Items().Add(i);
  g->SetItemIndex(0);
  g->SetBounds(Left, Top, Width, Height);
  return g;
}

}  // namespace

// One set of hooks shared by every form of this kind, created on the first call. An entry may be
// empty, so it is tested before use.
TRootLocusWindowHooks& RootLocusWindowHooks() {
  static TRootLocusWindowHooks h;
  return h;
}

// ---------------------------------------------------------------- creation

TRootForm::TRootForm(ui::TComponent* Owner) : ui::TForm(Owner) {
  SetName("RootForm");
  SetCaption("RootForm");
  SetClientSize(440, 560);
  // Both key functions are replaceable members, and StopRequested accepts empty ones.
  KeyPressWaiting = [] { return platform::PeekKeyPressed(); };
  FlushKeyPresses = [] { platform::FlushKeyboardMessages(); };

  PanelForControls = Make<ui::TPanel>(this, this, "PanelForControls");
  PanelForControls->SetAlign(ui::alClient);
  PanelForControls->SetBevelOuter(ui::bvNone);
  RootProgressBar = Make<ui::TGauge>(this, PanelForControls, "RootProgressBar");
  RootProgressBar->SetAlign(ui::alBottom);
  RootProgressBar->SetHeight(16);
  RootProgressBar->SetMinValue(0);
  RootProgressBar->SetMaxValue(100);

  PanelForParam = Make<ui::TPanel>(this, PanelForControls, "PanelForParam");
  PanelForParam->SetBounds(0, 0, 440, 240);
  PanelForParam->SetAlign(ui::alTop);
  PanelForParam->SetBevelOuter(ui::bvNone);

  PanelLanczos = Make<ui::TPanel>(this, PanelForControls, "PanelLanczos");
  PanelLanczos->SetBounds(0, 240, 440, 128);
  PanelLanczos->SetAlign(ui::alTop);
  PanelLanczos->SetBevelOuter(ui::bvNone);
  rgRootType = MakeRadioGroup(this, PanelLanczos, "rgRootType", "Тип расчета", {"Частоты", "Корни"}, 4, 2, 200, 44);
  rgRootType->SetColumns(2);
  rgRootType->SetItemIndex(1);
  rgEVType = MakeRadioGroup(this, PanelLanczos, "rgEVType", "Тип расчета корней", {"Полный", "Приближенный"}, 210,
                            2, 220, 44);
  rgEVType->SetColumns(2);
  rgFreqMethod = MakeRadioGroup(this, PanelLanczos, "rgFreqMethod", Str(txtMethod), {}, 4, 50, 280, 44);
  rgFreqMethod->Items().Add(Str(txtLanczos));
  rgFreqMethod->Items().Add(Str(txtQR));
  rgFreqMethod->SetColumns(2);
  rgFreqMethod->SetItemIndex(1);
  PanelNumFreq = Make<ui::TPanel>(this, PanelLanczos, "PanelNumFreq");
  PanelNumFreq->SetBounds(290, 50, 150, 44);
  PanelNumFreq->SetBevelOuter(ui::bvNone);
  LabelNumFrequencies = MakeLabel(this, PanelNumFreq, "LabelNumFrequencies", Str(txtLanczosCount), 2, 4, 146);
  ZqRXNumFrequencies = Make<ui::TRxSpinEdit>(this, PanelNumFreq, "ZqRXNumFrequencies");
  ZqRXNumFrequencies->SetBounds(2, 20, 100, 22);
  ZqRXNumFrequencies->SetMinValue(1);
  ZqRXNumFrequencies->SetValue(10);
  PanelMaxFreq = Make<ui::TPanel>(this, PanelLanczos, "PanelMaxFreq");
  PanelMaxFreq->SetBounds(4, 98, 426, 26);
  PanelMaxFreq->SetBevelOuter(ui::bvNone);
  Label3 = MakeLabel(this, PanelMaxFreq, "Label3", "Максимальная частота (Гц)", 2, 4, 200);
  edMaxFrequency = Make<ui::TEdit>(this, PanelMaxFreq, "edMaxFrequency");
  edMaxFrequency->SetBounds(206, 2, 80, 22);
  edMaxFrequency->SetText("100");
  edMaxFrequency->OnExit = [this](TObject*) { edMaxFrequencyExit(); };

  PanelFreq = Make<ui::TPanel>(this, PanelForControls, "PanelFreq");
  PanelFreq->SetBounds(0, 370, 440, 48);
  PanelFreq->SetAlign(ui::alTop);
  PanelFreq->SetBevelOuter(ui::bvNone);
  lbListOfFreq = MakeLabel(this, PanelFreq, "lbListOfFreq", "Список частот", 4, 2, 300);
  edListOfFreq = Make<ui::TEdit>(this, PanelFreq, "edListOfFreq");
  edListOfFreq->SetBounds(4, 20, 300, 22);
  edListOfFreq->SetText("1");
  edListOfFreq->SetHint("Укажите списк частот (не более 15),\r\nдля которых произвести расчет в зависимости\r\n"
                        "от выбранного параметра");

  rgRootAnimation = Make<ui::TGroupBox>(this, PanelForControls, "rgRootAnimation");
  rgRootAnimation->SetCaption("Анимация корневого годографа");
  rgRootAnimation->SetBounds(0, 420, 440, 80);
  rgRootAnimation->SetAlign(ui::alTop);
  btnAuto = MakeCaptioned<ui::TButton>(this, rgRootAnimation, "btnAuto", Str(txtAuto),
                                       "Старт процесса анимации корневого годографа", 8, 20, 90, 24);
  btnStepWise = MakeCaptioned<ui::TButton>(this, rgRootAnimation, "btnStepWise", "Пошагово",
                                           "Пошаговое перемещения маркера \r\nпо корневому годографу", 8, 48, 90, 24);
  Label9 = MakeLabel(this, rgRootAnimation, "Label9", "через", 104, 52, 40);
  seManualStep = Make<ui::TRxSpinEdit>(this, rgRootAnimation, "seManualStep");
  seManualStep->SetBounds(146, 48, 60, 22);
  seManualStep->SetMinValue(1);
  seManualStep->SetMaxValue(100000);
  seManualStep->SetValue(1);
  seManualStep->SetHint("Число точек, через которое перемещается маркер при \r\nпошаговом перемещении курсора");
  Label10 = MakeLabel(this, rgRootAnimation, "Label10", "значений", 210, 52, 70);
  TrackBar = Make<ui::TTrackBar>(this, rgRootAnimation, "TrackBar");
  TrackBar->SetBounds(104, 18, 300, 26);
  TrackBar->SetMin(1);
  TrackBar->SetMax(20);
  TrackBar->SetPosition(11);
  TrackBar->SetHint("Темп перемещения маркера по корневому годографу");

  rgDrawType = MakeRadioGroup(this, PanelForControls, "rgDrawType", "Отображение...",
                              {"В предыдущем окне с удалением", "В предыдущем окне без удаления", "В новом окне"}, 0,
                              500, 440, 80);
  rgDrawType->SetAlign(ui::alTop);
  btnRootRun = MakeCaptioned<ui::TButton>(this, PanelForControls, "btnRootRun", "Выполнить расчет", "", 0, 580, 140,
                                          26);
  btnRootRun->SetAlign(ui::alTop);

  // Connected after the controls have their starting values, so the settings above trigger no
  // handler. What has to follow from them is called explicitly below.
  rgRootType->OnClick = [this](TObject*) { rgRootTypeClick(); };
  rgEVType->OnClick = [this](TObject*) { rgEVTypeClick(); };
  rgFreqMethod->OnClick = [this](TObject*) { rgFreqMethodClick(); };
  rgDrawType->OnClick = [this](TObject*) { rgDrawTypeClick(); };
  btnRootRun->OnClick = [this](TObject*) { btnRootRunClick(); };
  btnAuto->OnClick = [this](TObject*) { btnAutoClick(); };
  btnStepWise->OnClick = [this](TObject*) { btnStepWiseClick(); };
  TrackBar->OnChange = [this](TObject*) { TrackBarChange(); };
  ZqRXNumFrequencies->OnKeyDown = [this](TObject*, uint16_t& Key, ui::TShiftState) { ZqRXNumFrequenciesKeyDown(Key); };
  PanelFreq->OnResize = [this](TObject*) { PanelFreqResize(); };

  // FormCreate.
  WhatMade = 255;
  DrawType = dtOldWindowReplace;
  AnimationRate = 10;
  AnimationPhase = false;
  // Null when the owner is some other component; every use of ParentForm in this code therefore
  // tests it first.
  ParentForm = dynamic_cast<TFreqRootForm*>(Owner);
  // Has to run before the settings below, because it derives non_conserv from the radio group and
  // SetApproximateEVProblem uses that flag to show or hide rgEVType.
  rgRootTypeClick();
  SetComputed(false);
  const int total = sim::MainObject ? sim::MainObject->TotalSizeCount() : 0;
  // A model with more than WorkEVDOFApprox degrees of freedom starts with the approximate root
  // calculation selected.
  SetApproximateEVProblem(WorkEVDOFApprox < total);
  rgEVType->SetItemIndex(fApproximateEVProblem ? 1 : 0);
  FreqArraySize = -1;
  GrWindowKept = false;
  const int g = FirstTreeGSize();
  // Item 0 is Lanczos and item 1 QR: a size of 1000 still starts with QR, 1001 with Lanczos.
  // LanczosCheck comes last so that it can overrule this choice.
  rgFreqMethod->SetItemIndex(g <= 1000 ? 1 : 0);
  // Kept at 1 or more, so that the maximum does not fall below the minimum when there is no tree.
  ZqRXNumFrequencies->SetMaxValue(std::max(g, 1));
  LanczosCheck();
}

TRootForm::~TRootForm() {
  AnimationPhase = false;
  // The graph windows are the form's: they go first, without calling back.
  std::vector<graphs::TZQDragDropGraphs*> windows;
  // The windows are collected first, because deleting one while walking the components would shift
  // the indexes.
  for (int i = 0; i < ComponentCount(); ++i)
    if (auto* w = dynamic_cast<graphs::TZQDragDropGraphs*>(Components(i))) windows.push_back(w);
  for (graphs::TZQDragDropGraphs* w : windows) {
      // The callback is cleared before the delete, so the dying window cannot reach this form. The
      // hook is called in between, while the window is still a valid object.
      w->OnDestroyWindow = nullptr;
      if (RootLocusWindowHooks().RemoveWindow) RootLocusWindowHooks().RemoveWindow(w);
      delete w;
    }
  GrWindow = nullptr;
  FAnimGrVar = nullptr;
}

int TRootForm::FirstTreeGSize() const {
  const sim::TTreeInfo* t = sim::GetTreeInfo(1);
  return t ? t->GSize : 0;
}

// Without the libraries QR is selected and locked. InitVisibleElements enables the method group on
// some paths, so this check must follow it, as it does at its end.
void TRootForm::LanczosCheck() {
  if (!LanczosLibrariesPresent()) {
    rgFreqMethod->SetItemIndex(1);
    rgFreqMethod->SetEnabled(false);
  }
}

// ---------------------------------------------------------------- visibility

void TRootForm::rgRootTypeClick() {
  non_conserv = rgRootType->ItemIndex() == 1;
  rgRootAnimation->SetVisible(non_conserv);
  PanelFreq->SetVisible(!non_conserv);
  btnAuto->SetEnabled(false);
  btnStepWise->SetEnabled(false);
  if (ParentForm) {
    if (ParentForm->cbRLViewType) ParentForm->cbRLViewType->SetVisible(non_conserv);
    if (ParentForm->cbRLOrderType) ParentForm->cbRLOrderType->SetVisible(non_conserv);
  }
  // The pointers are just forgotten, not deleted: a window that belongs to the form stays open and
  // is deleted in the destructor.
  GrWindow = nullptr;
  FAnimGrVar = nullptr;
  SetApproximateEVProblem(fApproximateEVProblem);
  // Before a solver is attached there is no size limit to compare with, so the finer visibility
  // rules wait until then.
  if (fLASolver) InitVisibleElements(fLASolver->LAParameterData->LAEVDOFApprox());
}

// Derives the state of the method controls from the kind of run, the method and the model size.
// Frequencies leave the method free; the full root calculation locks it; approximate roots leave
// it free and, with QR, also ask for a maximum frequency.
void TRootForm::InitVisibleElements(int LAEVDOFApprox) {
  const bool qr = rgFreqMethod->ItemIndex() == 1;
  LabelNumFrequencies->SetEnabled(!qr);
  ZqRXNumFrequencies->SetEnabled(!qr);
  PanelNumFreq->SetVisible(!qr && !non_conserv);
  rgEVType->SetEnabled(true);
  PanelMaxFreq->SetVisible(false);
  if (non_conserv) {
    // The approximate variant is offered just for models larger than the limit: with a limit of
    // 500 and a size of 300 the group is hidden and put back to the full calculation.
    if (LAEVDOFApprox < FirstTreeGSize()) {
      rgEVType->SetVisible(true);
    } else {
      rgEVType->SetVisible(false);
      rgEVType->SetItemIndex(0);
    }
    // Reads the index again, since the branch above may just have reset it to 0.
    if (rgEVType->ItemIndex() == 1) {
      rgFreqMethod->SetEnabled(true);
    } else {
      rgFreqMethod->SetEnabled(false);
      LabelNumFrequencies->SetEnabled(false);
      ZqRXNumFrequencies->SetEnabled(false);
    }
    PanelMaxFreq->SetVisible(rgEVType->ItemIndex() == 1 && qr);
  } else {
    rgEVType->SetVisible(false);
    rgFreqMethod->SetEnabled(true);
  }
  LanczosCheck();
}

// Records the choice whatever the size; the group itself is shown for roots of a model above
// WorkEVDOFApprox.
void TRootForm::SetApproximateEVProblem(bool Value) {
  fApproximateEVProblem = Value;
  const int total = sim::MainObject ? sim::MainObject->TotalSizeCount() : 0;
  rgEVType->SetVisible(WorkEVDOFApprox < total && non_conserv);
}

void TRootForm::rgEVTypeClick() {
  SetApproximateEVProblem(rgEVType->ItemIndex() == 1);
  if (fLASolver) InitVisibleElements(fLASolver->LAParameterData->LAEVDOFApprox());
}

void TRootForm::rgFreqMethodClick() {
  if (fLASolver) InitVisibleElements(fLASolver->LAParameterData->LAEVDOFApprox());
}

// The clamp also covers an index of -1, when nothing is selected, and turns it into the first
// drawing type.
void TRootForm::rgDrawTypeClick() { DrawType = TDrawType(std::clamp(rgDrawType->ItemIndex(), 0, 2)); }

void TRootForm::SetNewDesign() {
  btnRootRun->Hide();
  RootProgressBar->Hide();
}

// Setting this during a sweep does not stop it at once: StopRequested sees the flag at its next
// look and asks the user first.
void TRootForm::SetNeedClose(bool Value) {
  fNeedClose = Value;
  if (OnSetNeedClose) OnSetNeedClose(Value ? 1 : 0);
}

// While results are present the inputs are locked, so the results still belong to the settings on
// display. Passing false unlocks them and ends the animation state; each run starts that way.
void TRootForm::SetComputed(bool Value) {
  fComputed = Value;
  PanelForParam->SetEnabled(!Value);
  rgRootType->SetEnabled(!Value);
  if (Value) {
    rgEVType->SetEnabled(false);
    rgFreqMethod->SetEnabled(false);
    LabelNumFrequencies->SetEnabled(false);
    ZqRXNumFrequencies->SetEnabled(false);
  } else {
    // The method controls are not simply enabled here, because which of them may be used depends
    // on the kind of run and the size.
    if (fLASolver) InitVisibleElements(fLASolver->LAParameterData->LAEVDOFApprox());
    btnAuto->SetEnabled(false);
    btnStepWise->SetEnabled(false);
    AnimationPhase = false;
  }
  if (ParLimitsFrm) ParLimitsFrm->PanelForData->SetEnabled(!Value);
  rgRootAnimation->SetEnabled(Value);
  if (ParentForm) {
    for (ui::TToolButton* b : {ParentForm->tbtnRemoveResults, ParentForm->tbtnDrawPlot, ParentForm->tbtnSaveResults})
      if (b) b->SetEnabled(Value);
  }
}

// Unreadable text is replaced by 100 in the edit as well. A readable value below 1 is raised in
// the result alone: "0.5" gives 1 and stays visible as typed.
double TRootForm::MaxFrequency() {
  double v = 0;
  if (!TryTextToFloat(edMaxFrequency->Text(), v)) {
    edMaxFrequency->SetText("100");
    return 100;
  }
  return std::max(v, 1.0);
}

void TRootForm::ZqRXNumFrequenciesKeyDown(uint16_t& Key) {
  if (Key != 13) return;
  ui::TRxSpinEdit* e = ZqRXNumFrequencies;
  if (e->Value() < e->MinValue()) e->SetValue(e->MinValue());
  // Enter holds the count one below the maximum: with a maximum of 200, an entry of 250 becomes
  // 199. FrequencySweep changes to QR once the count reaches the number of coordinates.
  if (e->Value() > e->MaxValue() - 1) e->SetValue(e->MaxValue() - 1);
}

void TRootForm::ZqRXNumThreadsKeyDown(uint16_t& Key) {
  if (Key != 13) return;
  ui::TRxSpinEdit* e = ZqRXNumFrequencies;
  if (e->Value() < e->MinValue()) e->SetValue(e->MinValue());
  if (e->Value() > e->MaxValue()) e->SetValue(e->MaxValue());
}

// The track bar lies in another box but follows this panel's width, since both are aligned to the
// top of the same parent. A width of 440 gives 435 as the right edge and 435 - 104 = 331 for the
// track bar.
void TRootForm::PanelFreqResize() {
  const int right = PanelFreq->Width() - 5;
  edListOfFreq->SetWidth(std::max(right - edListOfFreq->Left(), 10));
  TrackBar->SetWidth(std::max(right - TrackBar->Left(), 10));
}

// Without a parent form or its view box the answer is true, the same as for the first item of the
// box.
bool TRootForm::FBetaType() const {
  return !ParentForm || !ParentForm->cbRLViewType || ParentForm->cbRLViewType->ItemIndex() == 0;
}

// ---------------------------------------------------------------- preparing

bool TRootForm::Init(int) {
  bool result = false;
  // With the solver object the equilibrium is either computed or, with AutoEquilibrium off, taken
  // as it stands and just the constraint matrices are made. The older path solves the static
  // equilibrium itself.
  if (NewLinearAnalysis) {
    // The solver object's path needs the host's solver.
    if (!fLASolver) return false;
    if (AutoEquilibrium) {
      result = fLASolver->ComputeEquilibrium(false);
    } else {
      fLASolver->ComputeConstraintMatrices(true);
      result = true;
    }
  } else {
    // The mode is global, so it is put back to 0 below whether or not the solution succeeds, and
    // before SimulationStarts.
    sim::LinearizationMode = 3;
    result = SolveStaticEquilibrium(1, false, false, false, false, {}, true, false, nullptr);
    const sim::TTreeInfo* t = sim::GetTreeInfo(1);
    if (result)
      lbListOfFreq->SetCaption(Format(Str(txtFrequencyListOf), {std::to_string(t ? t->SizeGen : 0)}));
    sim::LinearizationMode = 0;
    if (result && sim::MainObject) sim::MainObject->SimulationStarts(false);
  }
  AnimPhase = false;
  const sim::TTreeInfo* t = sim::GetTreeInfo(1);
  // Also reached after a failed equilibrium, so callers must go by the result and not by msize.
  msize = t ? t->SizeGen : 0;
  iFreq = 1;
  return result;
}

// ---------------------------------------------------------------- the run

void TRootForm::btnRootRunClick() {
  // Declares the calculation kind for the length of this function; it has to be a named variable
  // to last that long.
  const sim::TCalculationKindScope kind(sim::StaticOrLinearAnalysisKind);
  WhatMade = 255;
  SetComputed(false);
  const bool zeroVelocities = ZeroVelocities;
  model::TIdentifier* ident = ParLimitsFrm ? ParLimitsFrm->cIdentifier() : nullptr;
  int points = ParLimitsFrm ? ParLimitsFrm->nPoints() : 1;
  // A frequency run needs a parameter in every case. A root run may do without one when it has a
  // single point, and then uses the model as it is.
  if (!ident && (points > 1 || !non_conserv)) {
    ErrorBox(Str(txtNoParameter));
    return;
  }
  const double start = ParLimitsFrm ? ParLimitsFrm->LeftLimit() : 0;
  const double final = ParLimitsFrm ? ParLimitsFrm->RightLimit() : 0;
  SetAnimGrVar(nullptr);
  iFreq = 1;
  if (DrawType == dtNewWindow) GrWindow = nullptr;
  // From here on each way out must set the mode back to 0, as the equal-limits return, the catch
  // block and the normal end do.
  sim::LinearizationMode = non_conserv ? 2 : 1;
  if (points <= 0) points = 1;
  // Frequencies are drawn against the parameter, so a single point is raised to two; the check of
  // the limits below then applies to it too.
  if (!non_conserv && points < 2) points = 2;
  if (points > 1 && std::fabs(start - final) < 1e-15) {
    sim::LinearizationMode = 0;
    ErrorBox(Str(txtEqualLimits));
    return;
  }
  // The number of intervals is one less than the number of points: 0 to 10 in 5 points gives 10 /
  // 4 = 2.5. A single point gets 0, which also avoids the division by zero.
  dp = points > 1 ? (final - start) / (points - 1) : 0;
  StartValue = start;
  FinalValue = final;
  Points = points;
  if (OnStartCompute) OnStartCompute(this);
  if (ParentForm && ParentForm->sgRL) ParentForm->sgRL->Hide();
  try {
    if (non_conserv)
      RootSweep(ident, start, points);
    else
      FrequencySweep(ident, start, points);
  } catch (...) {
    // After an exception the matrices may be half filled, so they are dropped and the next run
    // makes new ones. The global mode, the velocity flag and the progress pointer are restored,
    // and OnEndCompute still answers OnStartCompute before the exception goes on.
    M.reset();
    D.reset();
    C.reset();
    Cc.reset();
    EVSystemMatrix.reset();
    if (fLASolver) fLASolver->Progress = nullptr;
    ZeroVelocities = zeroVelocities;
    sim::LinearizationMode = 0;
    if (OnEndCompute) OnEndCompute(this);
    throw;
  }
  // The grid was hidden before the sweep and returns just when the sweep has set fComputed; a run
  // that failed at its first point leaves it hidden.
  if (ParentForm && ParentForm->sgRL && fComputed) ParentForm->sgRL->Show();
  RootProgressBar->SetProgress(0);
  if (OnEndCompute) OnEndCompute(this);
  ZeroVelocities = zeroVelocities;
  sim::LinearizationMode = 0;
}

void TRootForm::SetIdentifier(model::TIdentifier* Identifier, double Value) {
  if (!Identifier) return;
  // The order matters: EquateSelectedIdent copies the identifier's current value to the checked
  // namesakes and then passes the values to the simulation.
  Identifier->SetValue(Value);
  if (ParLimitsFrm) ParLimitsFrm->EquateSelectedIdent();
}

bool TRootForm::StopRequested() {
  if (!(KeyPressWaiting && KeyPressWaiting()) && !fNeedClose) return false;
  // Waiting keys are removed before the question, so that the key which caused it cannot also
  // answer it.
  if (FlushKeyPresses) FlushKeyPresses();
  if (base::ShowProgramMessage(Str(txtStopQuestion), base::mtConfirmation, {base::mbYes, base::mbNo}, 0, false) ==
      platform::mrYes)
    return true;
  // A refusal takes back the close request as well; otherwise the same question would return at
  // the next point.
  SetNeedClose(false);
  return false;
}

bool TRootForm::PointMatrices() {
  if (!fLASolver) return false;
  // The comma expression exists to give both branches a bool: ComputeConstraintMatrices is called
  // for its effect and counts as a success.
  const bool ok = AutoEquilibrium ? fLASolver->ComputeEquilibrium(!SkipEquilibriumAnimation)
                                  : (fLASolver->ComputeConstraintMatrices(true), true);
  if (!ok) return false;
  if (fLASolver->GeneralizedSize() == 0) return false;
  // The four matrices are made at the first point of a sweep and refilled
  // later (ComputeSelectedMatricies makes those that are missing).
  if (!fLASolver->ComputeSelectedMatricies(M, D, C, Cc, true, true, true)) {
    // All four go together, so a later call cannot combine matrices of different points.
    M.reset();
    D.reset();
    C.reset();
    Cc.reset();
    return false;
  }
  M->CreateProfiles();
  // M has to have its profiles before it is decomposed, and the solvers called after this function
  // receive it in that state. A nonzero result means failure; the user is told and the point is
  // given up.
  if (M->DoDecomposition(true, nullptr) != 0) {
    ErrorBox(Str(txtMassNotDecomposed));
    return false;
  }
  D->CreateProfiles();
  C->CreateProfiles();
  Cc->CreateProfiles();
  return true;
}

void TRootForm::FrequencySweep(model::TIdentifier* Identifier, double Start, int Count) {
  if (!Identifier) return;
  // A key pressed in the windows during the sweep waits for its look
  // between two points (StopRequested).
  platform::THeldInputScope keys;
  const double saved = Identifier->Value();
  sign = FinalValue - Start > 0 ? 1 : -1;
  Frequencies.clear();
  FreqArraySize = -1;
  if (ProcessForm) {
    ProcessForm->SetSubProcess(Str(txtFrequenciesProcess));
    ProcessForm->SetProcessText("");
    ProcessForm->SetPBPosition(0);
  }
  pCount = 0;
  for (int i = 1; i <= Count; ++i) {
    const double value = PointValue(i, Start);
    SetIdentifier(Identifier, value);
    // Set anew for every point, because the end of each pass puts the mode back to 0.
    sim::LinearizationMode = 1;
    if (OnSetIdentifierValue) OnSetIdentifierValue(Identifier, value);
    std::vector<double> freqs;
    bool qr = true;
    bool ok = false;
    if (NewLinearAnalysis) {
      if (PointMatrices()) {
        const int n = fLASolver->GeneralizedSize();
        const int wanted = int(std::floor(ZqRXNumFrequencies->Value()));
        // Lanczos is used just for fewer frequencies than coordinates: with n = 12, asking for 12
        // or more goes to QR and asking for 11 does not.
        qr = rgFreqMethod->ItemIndex() == 1 || wanted >= n;
        if (qr) {
          TSquareRows vectors;
          int nEVectors = -1;
          double maxFrequency = -1.0;
          ok = fLASolver->GetFrequencies(M.get(), nullptr, Cc.get(), true, freqs, vectors, false, nullptr, nEVectors,
                                         maxFrequency, false, nullptr);
        } else {
          std::vector<std::vector<double>> modes;
          ok = ArpackEigenFrequencies(M.get(), Cc.get(), n, wanted, freqs, modes, false, true, 0);
        }
        if (ok) {
          const sim::TTreeInfo* t = sim::GetTreeInfo(1);
          msize = qr ? (t ? t->SizeGen : n) : wanted;
        }
      }
    } else {
      TSquareRows modes;
      ok = ComputeLinearMatrices(1, freqs, modes, false, -1, false, nullptr, nullptr);
      const sim::TTreeInfo* t = sim::GetTreeInfo(1);
      msize = t ? t->SizeGen : int(freqs.size());
    }
    if (!ok) {
      sim::LinearizationMode = 0;
      // At the first point there is nothing to show, so the function leaves without marking
      // anything as computed. A failure at a later point ends the loop and keeps the points
      // already stored.
      if (i == 1) return;  // the identifier keeps the start value
      break;
    }
    // The expected count is limited to the values really delivered, so the sort and the copy below
    // stay inside freqs.
    msize = std::min<int>(msize, int(freqs.size()));
    SelectionSortAscending(freqs.data(), msize);
    // Done after the ascending sort, so the values left out are the highest of those sorted: 12
    // frequencies with 2 auxiliary variables keep the first 10.
    msize -= sim::MainObject ? sim::MainObject->TotalAuxVarCount() : 0;
    msize = std::max(msize, 0);
    // The first point fixes the row length and the table layout for the whole sweep.
    if (i == 1) {
      Frequencies.assign(size_t(Count), std::vector<double>(size_t(msize), 0.0));
      FreqArraySize = Count;
      fFrequencyRowsDown = ParametersDownRows(msize, Count);
    }
    // A later point with more values is cut to the row length, and one with fewer leaves zeros at
    // the end: in rows of 10, a point with 8 values ends in two zeros.
    std::copy_n(freqs.begin(), std::min<size_t>(size_t(msize), Frequencies[size_t(i - 1)].size()),
                Frequencies[size_t(i - 1)].begin());
    FillFrequencyTableRow(i, value);
    // Counted before the question, so a point that is already computed survives a stop.
    ++pCount;
    if (StopRequested()) break;
    const int percent = int(std::lround(i * 100.0 / Count));
    if (ProcessForm) {
      ProcessForm->SetPBPosition(percent);
    } else {
      RootProgressBar->SetProgress(percent);
      platform::ProcessMessages();
    }
    sim::LinearizationMode = 0;
  }
  sim::LinearizationMode = 0;
  if (ParentForm && ParentForm->sgRL) {
    // Trims the grid to the header and the finished points: stopping after 7 of 20 points leaves 8
    // lines.
    if (fFrequencyRowsDown)
      ParentForm->sgRL->SetRowCount(pCount + 1);
    else
      ParentForm->sgRL->SetColCount(pCount + 1);
  }
  // The starting value is restored the way the points were set: the identifier first, then the
  // listener, then the namesakes and the simulation.
  Identifier->SetValue(saved);
  if (OnSetIdentifierValue) OnSetIdentifierValue(Identifier, saved);
  if (ParLimitsFrm) ParLimitsFrm->EquateSelectedIdent();
  SetComputed(true);
}

void TRootForm::FillFrequencyTableRow(int Point, double Value) {
  if (!ParentForm || !ParentForm->sgRL) return;
  ui::TStringGrid& g = *ParentForm->sgRL;
  const std::vector<double>& row = Frequencies[size_t(Point - 1)];
  const int n = int(row.size());
  // Lets the rest of the function ignore whether points run down the rows or across the columns.
  auto cell = [&](int Along, int Across, const std::string& Text) {
    // Along: the point's line (0 the header), Across: the frequency number.
    if (fFrequencyRowsDown)
      g.SetCells(Across, Along, Text);
    else
      g.SetCells(Along, Across, Text);
  };
  if (Point == 1) {
    // Sized for every point at once (resizing restyles every cell); a
    // sweep that ends early trims it.
    const int along = int(Frequencies.size()) + 1;
    g.SetColCount(fFrequencyRowsDown ? n + 1 : along);
    g.SetRowCount(fFrequencyRowsDown ? along : n + 1);
    cell(0, 0, "");
    for (int k = 1; k <= n; ++k) cell(0, k, std::to_string(k));
  }
  // With points across, each point's column takes the width of column 1, or of column 0 if there
  // is no other.
  if (!fFrequencyRowsDown) g.SetColWidths(Point, g.ColWidths(std::min(1, g.ColCount() - 1)));
  cell(Point, 0, General6(Value));
  // Dividing by 2π turns angular frequency into hertz: a stored 62.8319 is shown as 10. The stored
  // values keep their unit.
  for (int k = 1; k <= n; ++k) cell(Point, k, General6(row[size_t(k - 1)] / (2 * M_PI)));
}

void TRootForm::RootSweep(model::TIdentifier* Identifier, double Start, int Count) {
  // As in the frequency sweep: a key pressed meanwhile asks to stop.
  platform::THeldInputScope keys;
  const double saved = Identifier ? Identifier->Value() : 0;
  sign = FinalValue - Start > 0 ? 1 : -1;
  if (ProcessForm) {
    ProcessForm->SetSubProcess(Str(txtRootsProcess));
    ProcessForm->SetProcessText("");
    ProcessForm->SetPBPosition(0);
    // In the approximate problem a single point can take long, so the solver reports its own
    // progress to ProcessForm and the bar of this form shows the progress over the points.
    if (fApproximateEVProblem) {
      RootProgressBar->Show();
      if (fLASolver) fLASolver->Progress = ProcessForm;
    }
  }
  pCount = 0;
  // One slot per planned point. A slot left empty marks a point that was not computed, and
  // FillRootTable counts up to the first such slot.
  ReValues.assign(size_t(Count), {});
  ImValues.assign(size_t(Count), {});
  PValues.assign(size_t(Count), 0.0);
  ReVal.assign(size_t(Count), {});
  ImVal.assign(size_t(Count), {});
  std::vector<double> re, im;
  // The common end of a completed and a stopped sweep. It restores the parameter before filling
  // the table and releases the system matrix, which no later step needs because the roots are
  // stored separately.
  auto finish = [&] {
    if (Identifier) {
      Identifier->SetValue(saved);
      if (ParLimitsFrm) ParLimitsFrm->EquateSelectedIdent();
    }
    FillRootTable();
    EVSystemMatrix.reset();
    RootProgressBar->Hide();
    if (fLASolver) fLASolver->Progress = nullptr;
    SetComputed(true);
  };
  for (int i = 1; i <= Count; ++i) {
    // Asked before each point, unlike in the frequency sweep, so a stop can come with no result at
    // all. That case leaves the loop and just restores the parameter.
    if (StopRequested()) {
      if (pCount == 0) break;
      finish();
      return;
    }
    const double value = PointValue(i, Start);
    SetIdentifier(Identifier, value);
    PValues[size_t(i - 1)] = value;
    sim::LinearizationMode = 2;
    numerics::MatrRPtr rows = nullptr;
    numerics::PMCMatrix oldPath = nullptr;
    bool ok = false;
    if (NewLinearAnalysis) {
      if (PointMatrices()) {
        if (fApproximateEVProblem) {
          // The reduced matrix is dropped and requested anew at each point; the full variant hands
          // the existing one on to the solver.
          EVSystemMatrix.reset();
          const bool qr = rgFreqMethod->ItemIndex() == 1;
          // QR passes 0 as the number of wanted values and one thread. Lanczos passes the count
          // from the edit and the thread count, if threads are switched on.
          const int wanted = qr ? 0 : int(std::floor(ZqRXNumFrequencies->Value()));
          const int threads = qr ? 1 : (numerics::LAUseThreads ? numerics::LAThreadCount : 1);
          ok = fLASolver->GetLAApproximateSystemMatrix(M.get(), D.get(), C.get(), Cc.get(), EVSystemMatrix,
                                                       MaxFrequency(), wanted, threads);
        } else {
          ok = fLASolver->GetLASystemMatrix(M.get(), D.get(), C.get(), EVSystemMatrix);
        }
        if (ok && EVSystemMatrix) {
          EVsize = EVSystemMatrix->Size;
          // A borrowed pointer into EVSystemMatrix, which must stay alive until the roots are
          // computed. On the other path rows belongs to oldPath, which is deleted here after the
          // eigenvalue step.
          rows = EVSystemMatrix->Matrix;
        } else {
          ok = false;
        }
      }
    } else {
      ok = BuildFirstOrderMatrix(1, oldPath, nullptr);
      if (ok) {
        int r = 0, c = 0;
        numerics::GetDimensions(oldPath, r, c);
        EVsize = r;
        rows = numerics::MatrixRowTable(oldPath);
      }
    }
    if (ok) {
      // One-based views over the two vectors.
      re.assign(size_t(EVsize), 0.0);
      im.assign(size_t(EVsize), 0.0);
      Vect2RPtr roots{numerics::VectRPtr(re.data()), numerics::VectRPtr(im.data())};
      ok = QREigenvalues(EVsize, rows, roots, nullptr, nullptr);
      if (ok && !fApproximateEVProblem && sim::MainObject && sim::MainObject->TotalAuxVarCount() > 0) {
        // The sort has to come first, because the entries to overwrite are chosen by position:
        // with 2 zero values, entries 1 and 2 become the pair 0 and -1. The limit to EVsize keeps
        // the loop inside the vectors.
        SortEigenvalues(oevModule, roots, EVsize);
        const int zero = std::min(sim::MainObject->TotalZeroEVAuxVarCount(), EVsize);
        for (int k = 1; k <= zero; ++k) {
          roots[0][k] = 0;
          roots[1][k] = -1;
        }
      }
    }
    if (oldPath) numerics::DeleteMatrix(oldPath);
    if (!ok) {
      sim::LinearizationMode = 0;
      for (int j = i; j <= Count; ++j) {
        ReVal[size_t(j - 1)].clear();
        ImVal[size_t(j - 1)].clear();
      }
      // With earlier points present the sweep ends normally and shows them. Otherwise the result
      // lists are emptied, so that no table can be filled from them.
      if (pCount > 0) break;
      ReValues.clear();
      ImValues.clear();
      EVSystemMatrix.reset();
      RootProgressBar->Hide();
      if (fLASolver) fLASolver->Progress = nullptr;
      return;  // the identifier keeps the start value
    }
    ReValues[size_t(i - 1)] = re;
    ImValues[size_t(i - 1)] = im;
    ReVal[size_t(i - 1)] = ReValues[size_t(i - 1)];
    ImVal[size_t(i - 1)] = ImValues[size_t(i - 1)];
    const int percent = int(std::lround(i * 100.0 / Count));
    // In the approximate problem ProcessForm already shows the solver's progress within the point,
    // so the sweep uses its own bar even when ProcessForm exists.
    if (!ProcessForm || fApproximateEVProblem) {
      RootProgressBar->SetProgress(percent);
      platform::ProcessMessages();
    } else {
      ProcessForm->SetPBPosition(percent);
    }
    ++pCount;
  }
  sim::LinearizationMode = 0;
  if (pCount == 0) {
    // Stopped before the first point.
    if (Identifier) Identifier->SetValue(saved);
    return;
  }
  finish();
}

// ---------------------------------------------------------------- the root table

void TRootForm::FillRootTable() {
  if (!ParentForm || !ParentForm->sgRL) return;
  // Needs at least the first point, since its number of roots decides the layout.
  if (ReValues.empty() || ReValues[0].empty()) return;
  ui::TStringGrid& g = *ParentForm->sgRL;
  const int n = int(ReValues[0].size());
  const int view = ParentForm->cbRLViewType ? ParentForm->cbRLViewType->ItemIndex() : 0;
  // Sorting by modulus needs the order box set to its first item; without the box the order is by
  // frequency.
  const ToevType order =
      ParentForm->cbRLOrderType && ParentForm->cbRLOrderType->ItemIndex() == 0 ? oevModule : oevFrequency;
  // Counts the leading computed points: 4 finished out of 10 planned give 4 table lines.
  int points = 0;
  while (points < int(ReValues.size()) && !ReValues[size_t(points)].empty()) ++points;
  const bool rowsDown = ParametersDownRows(n, points);
  // Each point's list first, so that the grid is sized once (resizing
  // restyles every cell).
  std::vector<std::vector<std::pair<double, double>>> lists(static_cast<size_t>(points));
  size_t longest = 0;
  std::vector<double> re, im;
  for (int j = 0; j < points; ++j) {
    // Working copies, because the list receives writable pointers and ReValues and ImValues must
    // keep the order in which they were stored.
    re = ReValues[size_t(j)];
    im = ImValues[size_t(j)];
    Vect2RPtr roots{numerics::VectRPtr(re.data()), numerics::VectRPtr(im.data())};
    TEVDataList list;
    list.FillFromRoots(int(re.size()), roots, numerics::MatrRPtr(), order);
    for (int k = 0; k < list.Count(); ++k) lists[size_t(j)].push_back({list.Items(k)->ReLocal, list.Items(k)->ImLocal});
    longest = std::max(longest, lists[size_t(j)].size());
  }
  // One more in each direction for the header: the root numbers along one side and the parameter
  // values along the other.
  const int across = int(longest) + 1, along = points + 1;
  g.SetColCount(rowsDown ? across : along);
  g.SetRowCount(rowsDown ? along : across);
  auto cell = [&](int Point, int Number, const std::string& Text) {
    if (rowsDown)
      g.SetCells(Number, Point, Text);
    else
      g.SetCells(Point, Number, Text);
  };
  cell(0, 0, "");
  for (int k = 1; k < across; ++k) cell(0, k, std::to_string(k));
  for (int j = 1; j <= points; ++j) {
    const auto& items = lists[size_t(j - 1)];
    cell(j, 0, General6(PValues[size_t(j - 1)]));
    // Points can have lists of different lengths. The shorter ones are filled up with empty texts,
    // which also wipes what an earlier table left in those cells.
    for (int k = 1; k < across; ++k)
      cell(j, k, size_t(k) <= items.size() ? RootTableCell(items[size_t(k - 1)].first, items[size_t(k - 1)].second, view)
                                           : std::string());
  }
  if (points > 0 && !fComputed) SetComputed(true);
  // Comes last, because the widths are fitted to the texts now in the cells.
  base::AutoSizeGridColumns(g);
}

}  // namespace zq::linan
