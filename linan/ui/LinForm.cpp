/*
 * Builds the tabbed analysis window, lends its pages the panels of other forms, and runs the
 * static equilibrium either once or along a range of values of one identifier. A run goes from the
 * start button through ComputeSteadyState to the replaceable Solver, then to ComputePointResults,
 * and from there to the result windows and OnComputeEvent. Program-wide solver settings are
 * overwritten on opening and put back by the destructor; the run changes some of them once more
 * and has its own cleanup object. Two flags tie the parts together: fCalculationProcess blocks
 * page changes and closing, and fNeedClose carries a deferred close to the end of the calculation.
 * The model's state is saved twice, at opening for the whole life of the window and at the start
 * of each run.
 */
#include "linan/ui/LinForm.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "forms/joints/FormControls.h"
#include "graphs/variables/GraphWindowLists.h"
#include "linan/LASolverState.h"
#include "linan/TreeCoordinates.h"
#include "linan/ui/AutoCoordForm.h"
#include "linan/ui/AnimationSteps.h"
#include "model/elements/Identifiers.h"
#include "model/object/ZQMBSObject.h"
#include "numerics/DyxSt.h"
#include "platform/Application.h"
#include "platform/HeldInput.h"
#include "platform/Dialogs.h"
#include "platform/rtl/Numbers.h"
#include "platform/ui/FormMessages.h"
#include "sim/core/model/RunPasses.h"
#include "sim/core/LinearAnalysisFlags.h"
#include "sim/core/MainObject.h"
#include "sim/core/joints/SimConstraint.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/forcelaws/ScalarLaws.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "sim/integration/integrators/TreeSteps.h"
#include "simshell/IdentChanges.h"
#include "simshell/ShellRedraw.h"
#include "views/AnimationWindow.h"
#include "views/CopyAnimationWindow.h"

namespace zq::linan {

namespace {

using forms::controls::Make;
using forms::controls::MakeCaptioned;
using forms::controls::MakeLabel;

// Numbers of the texts taken from base::LocalisedStrings.
enum : int { txtStopQuestion = 84, txtEquilibriumProcess = 93, txtEquilibriumFound = 94, txtCalculationEnd = 95,
             txtCannotCompute = 121 };

// The methods the window switches to: Park's while it is open, BDF during
// an equilibrium run.
constexpr int ParkMethod = 5, BDFMethod = 0;
// Held in sim::LinearizationMode during an equilibrium run; the run's end writes 0 there, not the
// value found at the start.
constexpr uint8_t EquilibriumMode = 3;

// Fits SolveStaticEquilibrium to the five arguments of TSolver: the three flags in the middle stay
// false and the last pointer null.
bool DefaultSolver(int Tree, bool AnimateIterations, const TErrorLabel& ErrorLabel, bool RestoreOnFailure,
                   bool Animate) {
  return SolveStaticEquilibrium(Tree, AnimateIterations, false, false, false, ErrorLabel, RestoreOnFailure, Animate,
                                nullptr);
}

// Also reached from the cleanup of ComputeSteadyState, so a sweep cut short by an exception still
// has its copy windows saved.
void SaveAnimations() { ForEachCopyWindow([](views::TCopyAnimationWindow& c) { c.SaveAnimation(); }); }

// Invoking an empty std::function throws std::bad_function_call, so a hook that nobody has filled
// in is skipped here.
void Call(const std::function<void()>& f) {
  if (f) f();
}

}  // namespace

// The object is built on the first call, so code that runs during static initialisation can
// already fill in its hooks.
TLinFormHooks& LinFormHooks() {
  static TLinFormHooks hooks;
  return hooks;
}

// Shared by all instances of the window; a replacement must accept tree number 1 and report
// failure by returning false.
TLinForm::TSolver TLinForm::Solver = DefaultSolver;
// Asked once after each computed point of a sweep. An empty function counts as no key; after a
// true answer the sweep empties the key queue itself.
std::function<bool()> TLinForm::KeyWaiting = [] { return platform::PeekKeyPressed(); };

// ---------------------------------------------------------------- creation

TLinForm::TLinForm(ui::TComponent* Owner) : ui::TForm(Owner) {
  SetName("LinForm");
  SetCaption("Линейный анализ");
  SetClientSize(520, 540);

  PageControl = Make<ui::TPageControl>(this, this, "PageControl");
  PageControl->SetAlign(ui::alClient);
  auto page = [this](const std::string& Name, const std::string& Caption) {
    return AddNamedPage(PageControl, Name, Caption);
  };
  tsSteadyCalc = page("tsSteadyCalc", "Равновесие");
  tsFrequencies = page("tsFrequencies", "Частоты");
  tsRootLocus = page("tsRootLocus", "Годограф");
  tsStability = page("tsStability", "Устойчивость");
  tsRailWheel = page("tsRailWheel", "Колесо/Рельс");
  tsLAOptions = page("tsLAOptions", "Настройки");

  // The equilibrium page.
  Panel2 = Make<ui::TPanel>(this, tsSteadyCalc, "Panel2");
  Panel2->SetAlign(ui::alTop);
  Panel2->SetHeight(34);
  Panel2->SetBevelOuter(ui::bvNone);
  btnSteadyStart = MakeCaptioned<ui::TButton>(this, Panel2, "btnSteadyStart", "Выполнить расчет", "", 2, 4, 200, 26);
  btnSteadyStart->OnClick = [this](TObject*) { btnSteadyStartClick(); };
  Panel2->OnResize = [this](TObject*) { Panel2Resize(); };
  PanelForEquilibParam = Make<ui::TPanel>(this, tsSteadyCalc, "PanelForEquilibParam");
  PanelForEquilibParam->SetAlign(ui::alTop);
  // Controls aligned to the top stack in the order of their Top values, so 1000, 2000 and 3000 are
  // no real positions: they keep this panel, the process group and the error label in that order
  // below Panel2.
  PanelForEquilibParam->SetTop(1000);
  PanelForEquilibParam->SetBevelOuter(ui::bvNone);
  gbSteadyProcess = Make<ui::TGroupBox>(this, tsSteadyCalc, "gbSteadyProcess");
  gbSteadyProcess->SetCaption("Параметры процесса");
  gbSteadyProcess->SetAlign(ui::alTop);
  gbSteadyProcess->SetTop(2000);
  gbSteadyProcess->SetHeight(128);
  Label4 = MakeLabel(this, gbSteadyProcess, "Label4", "Процесс: ", 8, 20, 70);
  lbProcess = MakeLabel(this, gbSteadyProcess, "lbProcess", "", 80, 20, 300);
  lbParamValue = MakeLabel(this, gbSteadyProcess, "lbParamValue", "Значение параметра", 8, 42, 200);
  ProgressBar = Make<ui::TProgressBar>(this, gbSteadyProcess, "ProgressBar");
  ProgressBar->SetBounds(8, 62, 300, 16);
  ProgressBar->SetMin(0);
  ProgressBar->SetMax(100);
  edParamValue = Make<ui::TEdit>(this, gbSteadyProcess, "edParamValue");
  edParamValue->SetBounds(8, 82, 300, 22);
  edParamValue->SetReadOnly(true);
  // These three controls belong to a sweep: ComputeSteadyState shows them from two points on and
  // its cleanup hides them again.
  lbParamValue->Hide();
  ProgressBar->Hide();
  edParamValue->Hide();
  lbError = Make<ui::TLabel>(this, tsSteadyCalc, "lbError");
  lbError->SetCaption("e=");
  lbError->SetHint("Погрешность расчета координат в положении равновесия");
  lbError->ShowHint = true;
  lbError->SetAlign(ui::alTop);
  lbError->SetTop(3000);
  lbError->SetHeight(18);
  tsSteadyCalc->OnResize = [this](TObject*) { tsSteadyCalcResize(); };

  // The stability page: the parameter panel's place and the inert speed
  // search.
  PanelForStabilParam = Make<ui::TPanel>(this, tsStability, "PanelForStabilParam");
  PanelForStabilParam->SetAlign(ui::alTop);
  PanelForStabilParam->SetBevelOuter(ui::bvNone);
  Panel3 = Make<ui::TPanel>(this, tsStability, "Panel3");
  Panel3->SetAlign(ui::alTop);
  Panel3->SetTop(1000);
  Panel3->SetHeight(34);
  Panel3->SetBevelOuter(ui::bvNone);
  btnStartVel = MakeCaptioned<ui::TButton>(this, Panel3, "btnStartVel", "Выполнить расчет", "", 2, 4, 200, 26);
  btnStartVel->OnClick = [this](TObject*) { btnStartVelClick(); };
  GroupBox3 = Make<ui::TGroupBox>(this, tsStability, "GroupBox3");
  GroupBox3->SetCaption("Параметры процесса");
  GroupBox3->SetAlign(ui::alTop);
  GroupBox3->SetTop(2000);
  GroupBox3->SetHeight(120);
  MakeLabel(this, GroupBox3, "Label13", "", 8, 20, 80);
  MakeLabel(this, GroupBox3, "Label14", "Значение параметра", 8, 40, 150);
  MakeLabel(this, GroupBox3, "Label16", "Критическая скорость", 8, 66, 150);
  VelProgressBar = Make<ui::TProgressBar>(this, GroupBox3, "VelProgressBar");
  VelProgressBar->SetBounds(8, 94, 300, 16);
  edParValue = Make<ui::TEdit>(this, GroupBox3, "edParValue");
  edParValue->SetBounds(160, 38, 150, 22);
  edVelValue = Make<ui::TEdit>(this, GroupBox3, "edVelValue");
  edVelValue->SetBounds(160, 64, 150, 22);

  // The bottom bar.
  Panel4 = Make<ui::TPanel>(this, this, "Panel4");
  Panel4->SetAlign(ui::alBottom);
  Panel4->SetHeight(32);
  Panel4->SetBevelOuter(ui::bvNone);
  btnClose = MakeCaptioned<ui::TButton>(this, Panel4, "btnClose", "Закрыть", "", 1, 3, 200, 26);
  btnClose->OnClick = [this](TObject*) { btnCloseClick(); };
  btnInterrupt = MakeCaptioned<ui::TButton>(this, Panel4, "btnInterrupt", "Прервать", "", 203, 3, 200, 26);
  btnInterrupt->OnClick = [this](TObject*) { btnInterruptClick(); };
  Panel4->OnResize = [this](TObject*) { Panel4Resize(); };

  PageControl->OnChanging = [this](TObject*, bool& Allow) { PageControlChanging(Allow); };
  PageControl->OnChange = [this](TObject*) { PageControlChange(); };
  ui::SetFormMessageHandler(*this, [this](int Code, intptr_t Param) { WMUser(Code, Param); });

  // FormCreate.
  fMethOld = sim::IntegrationMethod;
  // The old values must be read before the next lines overwrite them, since the destructor
  // restores the program from these fields.
  fParallelForcesOld = sim::ParallelForces;
  sim::IntegrationMethod = ParkMethod;
  sim::ParallelForces = false;
  ParLimitsFrm = new TParLimitsFrm(this);
  fNeedClose = false;
  // Needs btnClose and btnInterrupt to exist already, because it sets the enabled state of both.
  SetCalculationProcess(false);
  fJacobianOld = sim::UseJacobians;
  sim::UseJacobians = false;

  FrequencyFrm = new TFrequencyFrm(this);
  FrequencyFrm->OwnerForm = this;
  // Just the panel moves on to the page; the form behind it stays a separate object that is
  // reached through FrequencyFrm.
  FrequencyFrm->PanelForData->SetParent(tsFrequencies);
  PageControl->SetActivePage(tsSteadyCalc);

  model::TZQMBSObject* m = simshell::CurrentSimulationModel();
  // A root locus needs an identifier to vary. With no model or no identifier RootForm stays null,
  // which is why the other methods test it before use.
  if (m && m->ElementCount(numerics::etIdentifier, true, true) > 0) {
    RootForm = new TRootForm(this);
    RootForm->PanelForControls->SetParent(tsRootLocus);
    RootForm->OnStartCompute = [this](TObject*) { OnRootStartCompute(); };
    RootForm->OnEndCompute = [this](TObject*) { OnRootEndCompute(); };
    RootForm->OnSetNeedClose = [this](int Value) { OnRootSetNeedClose(Value); };
    // Both windows work on the same limits form, so a range entered on one page is also the range
    // of the other.
    RootForm->ParLimitsFrm = ParLimitsFrm;
  } else {
    tsRootLocus->SetTabVisible(false);
    gbSteadyProcess->Hide();
  }

  LAOptionsForm = new TLAOptionsForm(this);
  LAOptionsForm->SetLAParametric(true);
  LAOptionsForm->PageControl->SetParent(tsLAOptions);

  // The height is copied before the move: MovePanel aligns the panel to fill its host, and from
  // then on the host decides the height.
  PanelForEquilibParam->SetHeight(ParLimitsFrm->PanelForData->Height());
  MovePanel(PanelForEquilibParam);
  ParLimitsFrm->lvVars->Show();

  // Taken before the user can start a calculation here, so it holds the state that closing the
  // window returns to.
  KeepEntryState();
  sim::LAWindowOpen = true;
  onDestroyEx = nullptr;
  onPageControlChange = nullptr;
  OnComputeEvent = nullptr;
  Panel4Resize();
}

// Takes the message handler off first, so no message reaches a window that is being torn down. The
// listener in onDestroyEx runs between the restorations: it sees the old Jacobian setting, but
// still the window's integration method and force setting.
TLinForm::~TLinForm() {
  ui::SetFormMessageHandler(*this, {});
  // FormDestroy.
  sim::LAWindowOpen = false;
  sim::UseJacobians = fJacobianOld;
  if (onDestroyEx) {
    // Moved into a local first, so a listener that assigns or clears onDestroyEx does not destroy
    // the function that is executing.
    ui::TNotifyEvent e = std::move(onDestroyEx);
    e(this);
  }
  sim::IntegrationMethod = fMethOld;
  sim::ParallelForces = fParallelForcesOld;
}

// ---------------------------------------------------------------- properties

void TLinForm::SetCalculationProcess(bool Value) {
  // The switch between idle and calculating: exactly one of the two buttons is enabled, and
  // PageControlChanging and DoClose read the flag.
  fCalculationProcess = Value;
  btnClose->SetEnabled(!Value);
  btnInterrupt->SetEnabled(Value);
}

void TLinForm::SetNeedClose(bool Value) {
  // The root-locus window reports its value back; the exchange ends as
  // soon as both hold the same value.
  if (fNeedClose == Value && (!RootForm || RootForm->NeedClose() == Value)) return;
  // Stored before it is passed on. The root-locus window's report re-enters this method, finds
  // both values equal and returns; with the old value still here the two would keep calling each
  // other.
  fNeedClose = Value;
  if (RootForm && RootForm->NeedClose() != Value) RootForm->SetNeedClose(Value);
}

bool TLinForm::ShowsSteadyOrOptionsPage() const {
  ui::TTabSheet* p = PageControl->ActivePage();
  return p == tsSteadyCalc || p == tsLAOptions;
}

// There is one parameter panel for three pages, so it moves to the page being shown.
// PageControlChange also shows the variable list lvVars on the equilibrium page and hides it on
// the others.
void TLinForm::MovePanel(ui::TWinControl* Target) {
  ParLimitsFrm->PanelForData->SetParent(Target);
  ParLimitsFrm->PanelForData->SetAlign(ui::alClient);
}

// ---------------------------------------------------------------- pages

void TLinForm::PageControlChanging(bool& AllowChange) { AllowChange = !fCalculationProcess; }

// Runs after the page has changed. Entering the frequency page starts its calculation at once, and
// entering the root-locus page initialises it; if either fails, a message appears and the
// equilibrium page is selected.
void TLinForm::PageControlChange() {
  ui::TTabSheet* p = PageControl->ActivePage();
  if (onPageControlChange) onPageControlChange(p);
  // With AnimPhase set, the start button's handler is run as if it had been pressed, before the
  // new page begins its own work.
  if (FrequencyFrm && FrequencyFrm->AnimPhase) FrequencyFrm->StartButtonClick();
  ParLimitsFrm->lvVars->SetVisible(p == tsSteadyCalc);
  auto cannot = [this] {
    base::ShowProgramMessage(base::LocalisedStrings(txtCannotCompute), base::mtCustom, {base::mbOK}, 0, false);
    PageControl->SetActivePage(tsSteadyCalc);
  };
  if (p == tsFrequencies && FrequencyFrm) {
    // The controls stay out of use while DoCalculation works. They come back after a failure too,
    // since cannot() returns normally.
    FrequencyFrm->btnRelativeHole->SetEnabled(false);
    FrequencyFrm->StartButton->SetEnabled(false);
    FrequencyFrm->rgOption->SetEnabled(false);
    FrequencyFrm->FreqGrid->Hide();
    if (!FrequencyFrm->DoCalculation()) cannot();
    FrequencyFrm->btnRelativeHole->SetEnabled(true);
    FrequencyFrm->StartButton->SetEnabled(true);
    FrequencyFrm->rgOption->SetEnabled(true);
    FrequencyFrm->FreqGrid->Show();
  } else if (p == tsRootLocus && RootForm) {
    if (!RootForm->Init(true)) {
      cannot();
    } else {
      // The parameter panel moves only after Init has succeeded; after a failure it stays with its
      // present host.
      MovePanel(RootForm->PanelForParam);
      ParLimitsFrm->lvVars->Hide();
    }
  } else if (p == tsStability) {
    MovePanel(PanelForStabilParam);
    ParLimitsFrm->lvVars->Hide();
  } else if (p == tsSteadyCalc) {
    MovePanel(PanelForEquilibParam);
    ParLimitsFrm->lvVars->Show();
  }
  Call([] {
    if (AnimationWindowsModeHook) AnimationWindowsModeHook(false);
  });
}

// Messages with another code or parameter are ignored.
void TLinForm::WMUser(int Code, intptr_t Param) {
  if (Code == LinFormUserMessage && Param == ShowEquilibriumPageParam) PageControl->SetActivePage(tsSteadyCalc);
}

// ---------------------------------------------------------------- the equilibrium run

void TLinForm::btnInterruptClick() { InterruptRequested = true; }

// Puts the window into its calculating state around ComputeSteadyState and takes it out again on
// both ways, normal and by exception. The buttons and AutoEquilibrium are reset here, while the
// solver and the model are reset by the cleanup inside the run.
void TLinForm::btnSteadyStartClick() {
  // The equilibria of the window are a static analysis: the points it
  // records are taken at the parameter's values.
  const sim::TCalculationKindScope kind(sim::StaticOrLinearAnalysisKind);
  const bool autoOld = AutoEquilibrium;
  AutoEquilibrium = true;
  btnSteadyStart->SetEnabled(false);
  SetCalculationProcess(true);
  lbError->SetCaption("");
  try {
    ComputeSteadyState();
  } catch (const std::exception& e) {
    // The run's end has restored the solver and the model; the failure is
    // reported as any other of the window.
    SetCalculationProcess(false);
    btnSteadyStart->SetEnabled(true);
    AutoEquilibrium = autoOld;
    base::ShowProgramMessage(e.what(), base::mtError, {base::mbOK}, 0, false);
    if (fNeedClose) Close();
    return;
  }
  SetCalculationProcess(false);
  AutoEquilibrium = autoOld;
  // DoClose refused a close request that came during the run and left fNeedClose set; with the
  // calculating state off, Close can now go through. It may be put off once more for a mode
  // animation, in which case fClosed stays false and the method goes on.
  if (fNeedClose) {
    Close();
    if (fClosed) return;
  }
  btnSteadyStart->SetEnabled(true);
  // The codes tell the listener the stage: 2 after each sweep point, 3 at the end of the sweep, 0
  // after a run without an exception (a failed solve included), 1 after that for a stored sweep of
  // several points, and 4 when the end form closes.
  if (OnComputeEvent) {
    OnComputeEvent(0);
    if (ParLimitsFrm->cIdentifier() && ParLimitsFrm->chkStore->Checked() && ParLimitsFrm->nPoints() > 1)
      OnComputeEvent(1);
  }
}

// Copies coordinates (row 1) and velocities (row 2) into slot 4 of the integrator's own work
// arrays, with indices from 1 to NVel. They last only as long as nothing else writes that slot,
// which is why the state for closing the window is kept in separate vectors.
void TLinForm::SaveTreeCoordinates() {
  sim::TTreeInfo* t = sim::GetTreeInfo(1);
  if (!t) return;
  ForEachTreeSubsystem(*t, [](int, sim::TSimSubsystem& ss) {
    sim::IntegrRec& r = ss.IntegrSet;
    for (int j = 1; j <= NVel(ss); ++j) {
      r.w_[4][1][j] = ss.xss[1][j];
      r.w_[4][2][j] = ss.xss[2][j];
    }
  });
}

// Counterpart of SaveTreeCoordinates, which must have run before. The predictor arrays get the
// same values, so that the integrator does not continue from a prediction belonging to the
// abandoned state.
void TLinForm::RestoreTreeCoordinates() {
  sim::TTreeInfo* t = sim::GetTreeInfo(1);
  if (!t) return;
  ForEachTreeSubsystem(*t, [](int, sim::TSimSubsystem& ss) {
    sim::IntegrRec& r = ss.IntegrSet;
    for (int j = 1; j <= NVel(ss); ++j) {
      ss.xss[1][j] = r.pred_[1][j] = r.w_[4][1][j];
      ss.xss[2][j] = r.pred_[2][j] = r.w_[4][2][j];
    }
  });
}

// The vectors are cleared first, so without a tree they stay empty, which RestoreEntryState takes
// as nothing to restore.
void TLinForm::KeepEntryState() {
  fEntryX.clear();
  fEntryV.clear();
  sim::TTreeInfo* t = sim::GetTreeInfo(1);
  if (!t) return;
  // A negative count turned into size_t would become an enormous size; it is raised to 0 first.
  fEntryX.resize(size_t(std::max(t->NSubsTree, 0)));
  fEntryV.resize(fEntryX.size());
  ForEachTreeSubsystem(*t, [this](int s, sim::TSimSubsystem& ss) {
    std::vector<double>& x = fEntryX[size_t(s - 1)];
    std::vector<double>& v = fEntryV[size_t(s - 1)];
    // One element more than needed, so the model's indices from 1 can be used unchanged: 6
    // velocities give 7 elements, and element 0 stays unused. Where a state array is null the
    // zeros remain.
    x.assign(size_t(NVel(ss)) + 1, 0.0);
    v.assign(size_t(NVel(ss)) + 1, 0.0);
    for (int j = 1; j <= NVel(ss); ++j) {
      if (ss.xss[1]) x[size_t(j)] = ss.xss[1][j];
      if (ss.xss[2]) v[size_t(j)] = ss.xss[2][j];
    }
  });
}

void TLinForm::RestoreEntryState() {
  sim::TTreeInfo* t = sim::GetTreeInfo(1);
  if (!t || fEntryX.empty()) return;
  // The model the window opened on, and no other: the same subsystems with
  // the same counts.
  bool same = t->NSubsTree == int(fEntryX.size());
  // The tests stand in this order because && stops at the first false one: the vector is indexed
  // only once s - 1 is known to lie inside it.
  ForEachTreeSubsystem(*t, [&](int s, sim::TSimSubsystem& ss) {
    same = same && size_t(s - 1) < fEntryX.size() && fEntryX[size_t(s - 1)].size() == size_t(NVel(ss)) + 1;
  });
  // The whole comparison comes before the first write, so a different model is left untouched
  // rather than partly overwritten.
  if (!same) return;
  ForEachTreeSubsystem(*t, [this](int s, sim::TSimSubsystem& ss) {
    sim::IntegrRec& r = ss.IntegrSet;
    const std::vector<double>& x = fEntryX[size_t(s - 1)];
    const std::vector<double>& v = fEntryV[size_t(s - 1)];
    for (int j = 1; j <= NVel(ss); ++j) {
      if (ss.xss[1]) ss.xss[1][j] = x[size_t(j)];
      if (ss.xss[2]) ss.xss[2][j] = v[size_t(j)];
      if (r.pred_[1]) r.pred_[1][j] = x[size_t(j)];
      if (r.pred_[2]) r.pred_[2][j] = v[size_t(j)];
    }
  });
  // The state was changed behind the back of the windows, which would otherwise go on showing the
  // equilibrium.
  simshell::RecomputeAndRedraw();
}

// The forces and reactions at the equilibrium just found, at time 0.
void TLinForm::ComputePointResults() {
  // Shared by the single run and each sweep point, after a successful solve. Accelerations come
  // first, then the clock is set to 0, then the forces are computed at that time; a sweep goes on
  // to ComputeResults.
  sim::ComputeInitialAccelerations();
  sim::InitialComputationRunning = false;
  sim::OutputTime = 0;
  if (sim::MainObject) {
    sim::MainObject->SetMOTime(0);
    sim::MainObject->ComputeAllForces();
  }
}

// Solves first at the identifier's present value. If that fails, the run ends there; if it
// succeeds, one point is reported directly, while two or more start the sweep from the left limit.
// With a single point the limit is not applied. Each return passes through the cleanup object
// declared below.
void TLinForm::ComputeSteadyState() {
  // A key pressed in the windows during the sweep waits for its look
  // between two points ("press a key to stop").
  platform::THeldInputScope keys;
  sim::TTreeInfo* tree = sim::GetTreeInfo(1);
  const int methodOld = sim::IntegrationMethod;
  sim::IntegrationMethod = BDFMethod;
  sim::LinearizationMode = EquilibriumMode;
  model::TIdentifier* ident = ParLimitsFrm->cIdentifier();
  // Kept as text, because SetValue in the sweep replaces what the identifier held and a formula
  // could not be recovered from its number. The cleanup holds a reference to this string, so it
  // must be declared before that object.
  const std::string identExpression = ident ? ident->Expression() : std::string();
  int nPoints = ParLimitsFrm->nPoints();
  const double left = ParLimitsFrm->LeftLimit();
  double step = 0;
  if (nPoints > 0 && ident) {
    if (nPoints >= 2) {
      // Both limits are points of the range: 0 to 10 with 5 points gives a step of 2.5 and the
      // values 0, 2.5, 5, 7.5 and 10. One point would divide by zero, hence the test above.
      step = (ParLimitsFrm->RightLimit() - left) / (nPoints - 1);
      ProgressBar->Show();
      edParamValue->Show();
      lbParamValue->Show();
    }
  } else {
    // No identifier or no points means one plain equilibrium; the form's count is corrected as
    // well, because btnSteadyStartClick reads it after the run.
    nPoints = 1;
    ParLimitsFrm->SetnPoints(1);
  }
  lbProcess->SetCaption(base::LocalisedStrings(txtEquilibriumProcess));
  // Must precede the first call of Solver, which moves the model.
  SaveTreeCoordinates();
  const TErrorLabel label = [this](const std::string& Text) { lbError->SetCaption(Text); };

  // The end, on every path: also after a failed first point and after an
  // exception, the solver's method and mode, the coordinates and the
  // identifier are those of the entry (unless the last point is kept).
  struct TEnd {
    TLinForm& f;
    int nPoints, methodOld;
    model::TIdentifier* ident;
    const std::string& expression;
    ~TEnd() {
      // This may run while another exception is on its way, and one leaving a destructor would
      // terminate the program, so failures of the windows are swallowed here.
      try {
        if (nPoints > 1) SaveAnimations();
        // With the box checked, the model and the identifier stay at the last point reached.
        if (!f.ParLimitsFrm->chkStore->Checked()) {
          f.RestoreTreeCoordinates();
          if (ident) {
            ident->SetExpression(expression);
            f.ParLimitsFrm->EquateSelectedIdent();
          }
        }
        f.lbProcess->SetCaption(base::LocalisedStrings(txtCalculationEnd));
        sim::IdentifierChanging = false;
        f.ProgressBar->SetPosition(0);
        f.ProgressBar->Hide();
        f.edParamValue->Hide();
        f.lbParamValue->Hide();
        Call(LinFormHooks().RestoreTrajectorySelection);
        simshell::RepaintAnimationWindows();
      } catch (...) {
      }
      // Outside the try block, so the solver settings are reset even if a step above has thrown.
      sim::IntegrationMethod = methodOld;
      sim::LinearizationMode = 0;
    }
  } end{*this, nPoints, methodOld, ident, identExpression};

  // This first solve shows its iterations and asks the solver to restore the state on failure. The
  // sweep's calls ask for neither, since the loop restores the coordinates itself.
  if (!Solver(1, true, label, true, true)) return;
  sim::CutForcesRequested = true;
  if (tree) tree->SetCutForcesCalculation(true);

  if (nPoints < 2) {
    if (tree) {
      tree->h_[2] = 1e-6;
      tree->ord_indx = true;
      tree->SetMethod(1);
    }
    ComputePointResults();
    base::ShowProgramMessage(base::LocalisedStrings(txtEquilibriumFound), base::mtInformation, {base::mbOK}, 0, false);
    lbProcess->SetCaption(base::LocalisedStrings(txtCalculationEnd));
    return;
  }

  // The parametric run.
  graphs::ClearResultWindows(false);
  // Old trajectories go before the first point is added, so the windows hold the points of this
  // sweep alone.
  Call(LinFormHooks().ClearTrajectoryWindows);
  double c = left;
  if (ident) {
    // Each time the identifier changes in this method, EquateSelectedIdent follows to carry the
    // change on.
    ident->SetValue(c);
    ParLimitsFrm->EquateSelectedIdent();
  }
  // Keys typed before the sweep must not count as a wish to stop it.
  platform::FlushKeyboardMessages();
  ForEachCopyWindow([](views::TCopyAnimationWindow& w) { w.CopyEveryStep = true; });
  bool stop = false;
  // The model is not put back between points, so each solve starts from the equilibrium before it.
  // Apart from reaching the last point, the loop ends on a close request, a confirmed stop or a
  // failed solve.
  for (int i = 1; i <= nPoints && !fNeedClose && !stop; ++i) {
    edParamValue->SetText(" p=" + FloatToStr(c));
    if (tree) {
      tree->h_[2] = 1e-6;
      tree->ord_indx = true;
      tree->SetMethod(1);
      tree->NullSpaceMeth = false;
    }
    sim::CutForcesRequested = true;
    sim::LAParameterValue = c;
    sim::AnalysisAbscissa = c;
    // A failed point returns the coordinates to those saved before the run. The points already
    // recorded stay, and the closing steps below the loop are still carried out.
    if (!Solver(1, false, label, false, true)) {
      RestoreTreeCoordinates();
      break;
    }
    ComputePointResults();
    if (sim::MainObject) sim::MainObject->ComputeResults();
    if (OnComputeEvent) OnComputeEvent(2);
    if (KeyWaiting && KeyWaiting()) {
      // Emptied before the question appears, so the key that stopped the sweep does not answer it.
      platform::FlushKeyboardMessages();
      // Yes ends the run after this point; the points computed stay.
      stop = base::ShowProgramMessage(base::LocalisedStrings(txtStopQuestion), base::mtConfirmation,
                                      {base::mbYes, base::mbNo}, 0, false) == platform::mrYes;
    }
    // Lets clicks and close requests through between points. A close arriving here is deferred by
    // DoClose and ends the loop through fNeedClose.
    platform::ProcessMessages();
    // Comes after the question, so the current point is recorded even when the answer ends the
    // run.
    graphs::AddPointsToResultWindows(false);
    simshell::RepaintAnimationWindows();
    ForEachCopyWindow([](views::TCopyAnimationWindow& w) { w.CopyAFile(); });
    if (i < nPoints && !stop) {
      // Computed from the left limit instead of adding the step repeatedly, so rounding errors do
      // not pile up: left 0, step 2.5 and i = 2 give 5 for the third point. After the last point
      // nothing is changed, so the identifier keeps that value if it is to be stored.
      c = left + i * step;
      sim::IdentifierChanging = true;
      if (ident) {
        ident->SetValue(c);
        ParLimitsFrm->EquateSelectedIdent();
      }
      sim::IdentifierChanging = false;
    }
    // Percentage of points done: the second of 5 gives 40.
    ProgressBar->SetPosition(int(std::lround(i * 100.0 / nPoints)));
  }
  if (OnComputeEvent) OnComputeEvent(3);
  // The pages stay locked until the end form is closed. That form is not modal: this method
  // returns and its cleanup runs while the form is still on the screen.
  PageControl->SetEnabled(false);
  delete EndForm;
  EndForm = new TEndForm(this);
  EndForm->SetText(base::LocalisedStrings(txtCalculationEnd));
  EndForm->ONCloseEx = [this](TObject*) { OnEndFormClose(); };
  EndForm->SetFormStyle(ui::fsStayOnTop);
  EndForm->Show();
  SaveAnimations();
}

// Unlocks the pages that the end of the sweep has locked.
void TLinForm::OnEndFormClose() {
  if (OnComputeEvent) OnComputeEvent(4);
  PageControl->SetEnabled(true);
  if (sim::MainObject) sim::MainObject->SimulationStarts(false);
}

// ---------------------------------------------------------------- closing

void TLinForm::DoClose(ui::TCloseAction& Action) {
  ui::TForm::DoClose(Action);
  // A mode animation that was asked to stop still runs until its loop
  // notices: the close waits for it as for a running one.
  if (fCalculationProcess || (FrequencyFrm && FrequencyFrm->Animating())) {
    // The window stays open and the request is remembered: btnSteadyStartClick repeats the close
    // after a run, and the frequency window gets a flag of its own.
    SetNeedClose(true);
    if (FrequencyFrm) FrequencyFrm->NeedClose = true;
    Action = ui::caNone;
  } else {
    // Done here as well as in the destructor, so the recomputation in RestoreEntryState already
    // works with the setting found at opening.
    sim::UseJacobians = fJacobianOld;
    Action = ui::caFree;
    fClosed = true;
    // The frequency window frees itself; the pointer goes with it.
    if (FrequencyFrm) FrequencyFrm->Close();
    FrequencyFrm = nullptr;
    FreeLinearMatrices();
    if (sim::TTreeInfo* t = sim::GetTreeInfo(1)) t->ClearCoordIndices(0);
    // The equilibria and frequencies left the model at an equilibrium; the
    // next run starts from where it was unless that is to be kept.
    if (!ParLimitsFrm->chkStore->Checked()) RestoreEntryState();
    // Handed back to its own form, so that the tab sheet does not hold another form's control when
    // it is destroyed.
    LAOptionsForm->PageControl->SetParent(LAOptionsForm);
  }
  sim::LAParameterValue = 0;
}

// ---------------------------------------------------------------- sizes

void TLinForm::tsSteadyCalcResize() {
  // Leaves 2 pixels free at the right: a page 500 wide with the button at 2 gives a width of 496,
  // and the bar and the edit field get 492.
  const int w = tsSteadyCalc->ClientWidth() - btnSteadyStart->Left() - 2;
  btnSteadyStart->SetWidth(w);
  ProgressBar->SetWidth(w - 4);
  edParamValue->SetWidth(w - 4);
  if (sim::ModelFlag5) {
    btnStartVel->SetWidth(w);
    VelProgressBar->SetWidth(w - 4);
  }
}

void TLinForm::Panel2Resize() { btnSteadyStart->SetWidth(Panel2->ClientWidth() - btnSteadyStart->Left() - 2); }

void TLinForm::Panel4Resize() {
  // The close button must be sized first, since the other is placed from its right edge. For a
  // panel 520 wide it gets 259 from position 1, and the interrupt button starts at 262 with a
  // width of 256.
  btnClose->SetWidth(Panel4->ClientWidth() / 2 - 1);
  btnInterrupt->SetLeft(btnClose->Left() + btnClose->Width() + 2);
  btnInterrupt->SetWidth(Panel4->ClientWidth() - btnInterrupt->Left() - 2);
}

}  // namespace zq::linan
