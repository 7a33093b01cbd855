// The equilibrium tab "Равновесие" of the static and linear analysis
// window: the static equilibrium once, or as a process over the identifier
// of the parameter-limits panel, with the steady variables written to their
// result files against the parameter.

#include <cmath>
#include <exception>
#include <filesystem>
#include <vector>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "forms/joints/FormControls.h"
#include "linan/LASolverState.h"
#include "linan/ui/FreqRootForm.h"
#include "linan/ui/LAOptionsForm.h"
#include "linan/ui/LinForm.h"
#include "linan/ui/ParLimitsFrm.h"
#include "linan/ui/AnimationSteps.h"
#include "model/elements/Identifiers.h"
#include "model/object/ZQMBSObject.h"
#include "platform/Application.h"
#include "platform/HeldInput.h"
#include "platform/Dialogs.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Numbers.h"
#include "results/VariableList.h"
#include "results/ui/VarListForm.h"
#include "sim/core/model/RunPasses.h"
#include "sim/core/LinearAnalysisFlags.h"
#include "sim/core/MainObject.h"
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

// Keys into the localised string table, not the texts themselves; they are looked up at the moment
// a caption or message is shown.
enum : int { txtStopQuestion = 84, txtEquilibriumProcess = 93, txtEquilibriumFound = 94, txtKineticEnergy = 1400 };
// The run kind of a static equilibrium and the solution method of the
// process.
constexpr uint8_t EquilibriumMode = 3;
constexpr int ProcessMethod = 0;
// The snapshot the process keeps of the state of entry: the equilibrium
// solver stores its own entry in row 1 at every call, so the process keeps
// the state before its first point in a row of its own as well.
constexpr int EntrySnapshot = 1, ProcessEntrySnapshot = 7;

// FirstCall is the preparatory call that ComputeEquilibriumProcess makes only when
// NewLinearAnalysis is off. With NewLinearAnalysis on, a non-first call goes to LASolver, whose
// progress reaches lbError through the events set in CreateEquilibriumTab, so ErrorLabel is used
// only by SolveStaticEquilibrium.
bool DefaultEquilibriumSolver(TFreqRootForm& Form, bool FirstCall, const TErrorLabel& ErrorLabel) {
  if (NewLinearAnalysis && !FirstCall) return Form.LASolver->ComputeEquilibrium(!SkipEquilibriumAnimation);
  return SolveStaticEquilibrium(1, FirstCall, false, false, false, ErrorLabel, FirstCall, true, nullptr);
}

// The first tree as at the start of an integration, so that the forces and
// results of the equilibrium just found can be computed at time 0.
void PrepareResultComputation() {
  // The tree's step, method and cut-force settings have to be in place before
  // ComputeInitialAccelerations runs below. Without a tree only the global flags are set.
  if (sim::TTreeInfo* tree = sim::GetTreeInfo(1)) {
    tree->h_[2] = 1e-6;
    tree->ord_indx = true;
    tree->SetMethod(1);
    tree->SetCutForcesCalculation(true);
  }
  sim::ComputeCutForces = true;
  sim::CutForcesRequested = true;
  sim::ComputeInitialAccelerations();
  // Cleared before ComputeAllForces, so that the forces at time 0 are not evaluated with the
  // initial-computation flag set.
  sim::InitialComputationRunning = false;
  sim::OutputTime = 0;
  if (sim::MainObject) {
    sim::MainObject->SetMOTime(0);
    sim::MainObject->ComputeAllForces();
  }
}

// The last folder name of a model directory ("/a/Model/" gives "Model").
std::string ModelName(const std::string& Directory) {
  // Directory must end with a separator: parent_path() only strips it here, so "/a/Model" without
  // one would give "a". An empty directory gives an empty name.
  return std::filesystem::path(Directory).parent_path().filename().string();
}

}  // namespace

// The process reaches the solver only through this replaceable function. It returns true when an
// equilibrium was found; false ends the process.
TFreqRootForm::TEquilibriumSolver TFreqRootForm::EquilibriumSolver = DefaultEquilibriumSolver;
// Asked once after every computed point of a sweep. If it is empty, no stop question is put and
// the sweep runs on.
std::function<bool()> TFreqRootForm::EquilibriumKeyWaiting = [] { return platform::PeekKeyPressed(); };

// ---------------------------------------------------------------- the tab

void TFreqRootForm::CreateEquilibriumTab() {
  // LASolver must exist before this runs, because its events are bound below without a check.
  PanelForEquilibParam = Make<ui::TPanel>(this, tsEquilibrium, "PanelForEquilibParam");
  PanelForEquilibParam->SetAlign(ui::alLeft);
  PanelForEquilibParam->SetWidth(340);
  PanelForEquilibParam->SetBevelOuter(ui::bvNone);
  PanelForAutovarListEq = Make<ui::TPanel>(this, tsEquilibrium, "PanelForAutovarListEq");
  PanelForAutovarListEq->SetAlign(ui::alClient);
  PanelForAutovarListEq->SetBevelOuter(ui::bvNone);

  ParLimitsFrm = new TParLimitsFrm(this);
  ParLimitsFrm->lvVars->Hide();
  ParLimitsFrm->PanelForData->SetParent(PanelForEquilibParam);
  ParLimitsFrm->PanelForData->SetAlign(ui::alTop);
  ParLimitsFrm->PanelForData->SetHeight(176);

  gbSteadyProcess = Make<ui::TGroupBox>(this, PanelForEquilibParam, "gbSteadyProcess");
  gbSteadyProcess->SetCaption("Параметры процесса");
  gbSteadyProcess->SetAlign(ui::alTop);
  // Controls aligned to the top stack by their Top value, so 1000 here and 2000 for the check box
  // keep them in that order below the parameter-limits panel.
  gbSteadyProcess->SetTop(1000);
  gbSteadyProcess->SetHeight(118);
  lbSteadyProcess = MakeLabel(this, gbSteadyProcess, "lbSteadyProcess", "", 8, 18, 320);
  pbSteadyProcess = Make<ui::TProgressBar>(this, gbSteadyProcess, "pbSteadyProcess");
  pbSteadyProcess->SetBounds(8, 36, 320, 14);
  pbSteadyProcess->SetMin(0);
  pbSteadyProcess->SetMax(100);
  lbParamValue = MakeLabel(this, gbSteadyProcess, "lbParamValue", "Значение параметра", 8, 56, 130);
  edParamValue = Make<ui::TEdit>(this, gbSteadyProcess, "edParamValue");
  edParamValue->SetBounds(140, 54, 188, 22);
  edParamValue->SetReadOnly(true);
  lbError = MakeCaptioned<ui::TLabel>(this, gbSteadyProcess, "lbError", "e=",
                                      "Погрешность расчета координат в положении равновесия", 8, 84, 320, 16);
  lbParamValue->Hide();
  edParamValue->Hide();
  pbSteadyProcess->Hide();
  // The solver's equilibrium: the error of every iteration, the kinetic
  // energy of every step of the integration.
  LASolver->OnSingleIterationDone = [this](TObject* Sender) {
    if (auto* s = dynamic_cast<TLASolver*>(Sender)) lbError->SetCaption("Error = " + FloatToStrF(s->Errors, ffGeneral, 6, 0));
    // Lets the new caption be painted while the solver is still iterating. User events are
    // therefore handled in the middle of a computation.
    platform::ProcessMessages();
  };
  LASolver->OnLASolverStepEnd = [this](TObject*) {
    const double energy = sim::MainObject ? sim::MainObject->KineticEnergy() : 0;
    lbError->SetCaption(base::LocalisedStrings(txtKineticEnergy) + " = " + FloatToStrF(energy, ffGeneral, 6, 0));
  };
  chkSkipEqilibriumAnimation = MakeCaptioned<ui::TCheckBox>(
      this, PanelForEquilibParam, "chkSkipEqilibriumAnimation", "Отключить анимацию при расчете равновесия", "", 4,
      0, 320, 20);
  chkSkipEqilibriumAnimation->SetAlign(ui::alTop);
  chkSkipEqilibriumAnimation->SetTop(2000);
  chkSkipEqilibriumAnimation->SetChecked(SkipEquilibriumAnimation);
  chkSkipEqilibriumAnimation->OnClick = [this](TObject*) {
    SkipEquilibriumAnimation = chkSkipEqilibriumAnimation->Checked();
  };

  // The steady variable list: its result files are the model name and "St"
  // in the model's folder; the list of the last session is read again.
  SteadyVarListForm = new results::TVarListForm(this);
  SteadyVarListForm->SetVariableList(std::make_unique<results::TVariableList>());
  const std::string dir = ModelDirectory(), name = ModelName(dir);
  if (!dir.empty()) {
    SteadyVarListForm->SetIntegrationManagerModeEx(name);
    SteadyVariableList()->ManagerMode = results::lmIntManager;
    // For the directory "/a/Model/" the list is "/a/Model/ModelSt.var". The file name is assigned
    // after reading and also when no such file exists, so the list carries its path either way.
    if (std::filesystem::exists(dir + name + "St.var")) SteadyVarListForm->ReadFile(dir + name + "St.var");
    SteadyVariableList()->SetFileName(dir + name + "St.var");
  }
  SteadyVarListForm->DockMainPanel(PanelForAutovarListEq);
  // Needs the variable form and the process group created above, since preparation resets the one
  // and hides the other.
  SetSteadyAMode(samPrepare);

  model::TZQMBSObject* m = simshell::CurrentSimulationModel();
  if (!m || m->ElementCount(numerics::etIdentifier, true, true) == 0) gbSteadyProcess->Hide();
}

// The form keeps ownership of the list. The result is null until CreateEquilibriumTab has made the
// form, so callers have to check it.
results::TVariableList* TFreqRootForm::SteadyVariableList() const {
  return SteadyVarListForm ? SteadyVarListForm->VariableList() : nullptr;
}

// Setting the mode already in force is not skipped: EnterEquilibriumTab passes the current mode
// again to reapply its effect on the controls. For samResults only the value is stored, and the
// process group stays as the process left it.
void TFreqRootForm::SetSteadyAMode(TSteadyAMode Value) {
  fSteadyAMode = Value;
  if (Value != samPrepare) return;
  if (SteadyVarListForm) {
    results::SetHasResults(*SteadyVarListForm, false);
    results::RefreshWindow(SteadyVarListForm);
  }
  if (gbSteadyProcess) gbSteadyProcess->Hide();
}

void TFreqRootForm::EnterEquilibriumTab() {
  ParLimitsFrm->SetcEnabled(true);
  // Parent and alignment are set at every entry, so the panel ends up on this tab whatever parent
  // it had in the meantime.
  ParLimitsFrm->PanelForData->SetParent(PanelForEquilibParam);
  ParLimitsFrm->PanelForData->SetAlign(ui::alTop);
  // Keeping the points makes sense only for a sweep, which needs at least two points and an
  // identifier to vary.
  ParLimitsFrm->chkStore->SetEnabled(ParLimitsFrm->nPoints() > 1 && ParLimitsFrm->cIdentifier());
  ParLimitsFrm->PanelResize();
  SetSteadyAMode(fSteadyAMode);
  tbtnAnimate->SetEnabled(false);
  tbtnCompute->SetEnabled(true);
  tbtnRemoveResults->SetEnabled(fSteadyAMode == samResults);
  chkSkipEqilibriumAnimation->SetChecked(SkipEquilibriumAnimation);
}

// ---------------------------------------------------------------- the process

void TFreqRootForm::ComputeEquilibriumProcess() {
  TParLimitsFrm& limits = *ParLimitsFrm;
  results::TVariableList* steady = SteadyVariableList();
  // 1.
  sim::StaticAnalysis = true;
  const int methodOld = sim::IntegrationMethod;
  sim::IntegrationMethod = ProcessMethod;
  sim::LinearizationMode = EquilibriumMode;
  // 2.
  model::TIdentifier* ident = limits.cIdentifier();
  // Both the expression and the value are saved, because the sweep overwrites the identifier with
  // plain numbers and a formula could not be recovered from its value.
  const std::string identExpression = ident ? ident->Expression() : std::string();
  const double identValue = ident ? ident->Value() : 0;
  const bool newLA = NewLinearAnalysis;
  if (!newLA) platform::SetScreenCursor(platform::crHourGlass);
  // 3.
  limits.GetProcessDataExit();
  gbSteadyProcess->Show();
  // 4.
  int points = limits.nPoints();
  const double left = limits.LeftLimit();
  double e = 0;
  const bool withVariables = steady && !steady->Empty();
  std::vector<float> record;
  bool filesOpen = false;
  // A process needs an identifier. With five points asked for but none selected, or with a count
  // below 1, the count becomes 1 and a single equilibrium is computed.
  if (points >= 1 && ident) {
    if (points >= 2) {
      // The limits are both included: from 0 to 10 in 5 points the step is 10 / 4 = 2.5, giving 0,
      // 2.5, 5, 7.5 and 10. At least two points keep the divisor above zero.
      e = (limits.RightLimit() - left) / (points - 1);
      if (steady) steady->AbscissaName = ident->Name();
      edParamValue->Show();
      lbParamValue->Show();
      pbSteadyProcess->Show();
      lbSteadyProcess->SetCaption(base::LocalisedStrings(txtEquilibriumProcess));
      pbSteadyProcess->SetPosition(0);
      if (withVariables) {
        steady->Mode = results::vlAuto;
        // When the files cannot be opened the sweep still runs, but nothing is saved and the tab
        // does not switch to results.
        filesOpen = steady->RewriteFiles(false);
        steady->AbscissaName = ident->Name();
        // Slot 0 holds the parameter and the rest the variable values, so three values need four
        // floats.
        record.assign(size_t(steady->GetVariableValueCount()) + 1, 0.0f);
      }
    }
  } else {
    limits.SetnPoints(1);
    points = 1;
  }
  // Fixed only after the count has been corrected above, so a sweep implies that ident is not
  // null.
  const bool sweep = points > 1;
  // 5.
  sim::StoreStateSnapshot(EntrySnapshot);
  sim::StoreStateSnapshot(ProcessEntrySnapshot);
  fCalculationProcess = true;
  const TErrorLabel label = [this](const std::string& Text) { lbError->SetCaption(Text); };

  // 9.-12., on every path: the method, the run kind, the static-analysis
  // flag and the identifier are those of entry unless the points are kept,
  // and an exception gives them all back.
  struct TEnd {
    // The reference members point to locals of ComputeEquilibriumProcess, which must be declared
    // before this object so that they still exist when its destructor runs.
    TFreqRootForm& f;
    int methodOld;
    bool sweep, newLA;
    model::TIdentifier* ident;
    const std::string& expression;
    double value;
    results::TVariableList* steady;
    bool& filesOpen;
    // The count at entry is compared with the count in the destructor, so only an exception raised
    // during this process counts as a failure. A solver that merely returns false does not: the
    // points written before it remain results.
    const int exceptions = std::uncaught_exceptions();
    ~TEnd() {
      const bool failed = std::uncaught_exceptions() > exceptions;
      // An exception leaving a destructor would end the program. It is swallowed here, and the
      // resets after the catch block still run.
      try {
        TParLimitsFrm& limits = *f.ParLimitsFrm;
        // 9.
        if (!sweep) {
          f.SetSteadyAMode(samPrepare);
        } else {
          ForEachCopyWindow([](views::TCopyAnimationWindow& c) { c.SaveAnimation(); });
          if (filesOpen) {
            filesOpen = false;
            steady->CloseFiles();
            // Files are opened only in the branch that has an identifier, so ident is not null
            // here.
            steady->AbscissaName = ident->Name();
            f.SetSteadyAMode(failed ? samPrepare : samResults);
          }
          f.edParamValue->Hide();
        }
        // 10. and 11.
        const bool keep = limits.chkStore->Checked() && !failed;
        // A single equilibrium that ended without an exception is not undone: the model stays at
        // the position found. A sweep goes back to the state of entry unless its points are kept.
        if (!keep && (sweep || failed)) {
          sim::RestoreStateSnapshot(ProcessEntrySnapshot, true);
          sim::StaticAnalysis = false;
          simshell::RecomputeAndRedraw();
        }
        // The expression goes back first, and the value is set only if the expression does not
        // already yield it. This also applies after a single equilibrium.
        if (ident && !keep) {
          ident->SetExpression(expression);
          if (ident->Value() != value) ident->SetValue(value);
          limits.EquateSelectedIdent();
          if (f.OnSetIdentifierValue) f.OnSetIdentifierValue(ident, value);
        }
        if (failed) sim::StaticAnalysis = false;
        // 12.
        sim::IdentifierChanging = false;
        f.pbSteadyProcess->Hide();
        f.lbSteadyProcess->SetCaption("");
        f.edParamValue->Hide();
        f.lbParamValue->Hide();
        if (LinFormHooks().RestoreTrajectorySelection) LinFormHooks().RestoreTrajectorySelection();
        simshell::RepaintAnimationWindows();
      } catch (...) {
      }
      // These resets stand outside the try block, so they happen even when one of the steps above
      // throws.
      platform::SetScreenCursor(platform::crDefault);
      f.fCalculationProcess = false;
      sim::LAParameterValue = 0;
      sim::IntegrationMethod = methodOld;
      sim::LinearizationMode = 0;
    }
  } end{*this, methodOld, sweep, newLA, ident, identExpression, identValue, steady, filesOpen};

  // 6.
  if (!newLA && !EquilibriumSolver(*this, true, label)) return;

  // The equilibrium at parameter value p; a failure puts back the state of
  // entry.
  auto equilibrium = [&](double p) {
    // The caller learns of the new value before the solver runs, so that the equilibrium is
    // computed for p and not for the previous point.
    if (newLA && OnSetIdentifierValue) OnSetIdentifierValue(ident, p);
    if (EquilibriumSolver(*this, false, label)) return true;
    sim::RestoreStateSnapshot(ProcessEntrySnapshot, false);
    if (newLA) simshell::RecomputeAndRedraw();
    return false;
  };

  // Without NewLinearAnalysis the preparatory call has already run at the entry value of the
  // identifier, and the sweep then solves each point anew from the left limit.
  if (sweep) {
    // 7.
    if (LinFormHooks().ClearTrajectoryWindows) LinFormHooks().ClearTrajectoryWindows();
    double p = left;
    if (ident) {
      ident->SetValue(p);
      limits.EquateSelectedIdent();
    }
    // Keys typed before the sweep must not count as a request to stop it.
    platform::FlushKeyboardMessages();
    ForEachCopyWindow([](views::TCopyAnimationWindow& c) { c.CopyEveryStep = true; });
    // A key pressed in the windows during the sweep waits for its look
    // between two points ("press a key to stop").
    platform::THeldInputScope keys;
    bool stop = false;
    // NeedClose can be set while messages are processed inside the loop, so closing the window
    // takes effect before the next point.
    for (int i = 1; i <= points && !NeedClose && !stop; ++i) {
      edParamValue->SetText(" p=" + FloatToStr(p));
      sim::LAParameterValue = p;
      sim::AnalysisAbscissa = p;
      sim::GlobalParameterValue = p;
      if (sim::TTreeInfo* tree = sim::GetTreeInfo(1)) tree->NullSpaceMeth = false;
      // A point without an equilibrium ends the sweep before anything is written for it, so the
      // files hold only the points solved before.
      if (!equilibrium(p)) break;
      // Must come between the solver and ComputeResults, as it brings the forces to the position
      // just found.
      PrepareResultComputation();
      if (sim::MainObject) sim::MainObject->ComputeResults();
      if (filesOpen && !record.empty()) {
        // For p = 2.5 and two variables of 7 and 8 the saved record is 2.5, 7, 8.
        record[0] = float(p);
        steady->Compute(record.data() + 1);
        steady->SaveValues(record.data());
      }
      if (EquilibriumKeyWaiting && EquilibriumKeyWaiting()) {
        // Removes the key that raised the question, so that it can neither answer the message box
        // nor ask again after the next point.
        platform::FlushKeyboardMessages();
        // Yes ends the process after this point; the points computed stay.
        stop = base::ShowProgramMessage(base::LocalisedStrings(txtStopQuestion), base::mtConfirmation,
                                        {base::mbYes, base::mbNo}, 0, false) == platform::mrYes;
      }
      platform::ProcessMessages();
      simshell::RepaintAnimationWindows();
      // Copied after the repaint, so that the picture shows the point just computed.
      ForEachCopyWindow([](views::TCopyAnimationWindow& c) { c.CopyAFile(); });
      if (i < points) {
        // Computed from the left limit each time rather than by adding steps, so rounding errors
        // do not build up. After point 1 of the 0 to 10 example p is 0 + 1 * 2.5 = 2.5.
        p = left + i * e;
        sim::IdentifierChanging = true;
        if (ident) {
          ident->SetValue(p);
          limits.EquateSelectedIdent();
        }
      }
      // The share of points done in percent: the first of three gives 33, the last gives 100.
      pbSteadyProcess->SetPosition(int(std::lround(i * 100.0 / points)));
    }
    ForEachCopyWindow([](views::TCopyAnimationWindow& c) { c.SaveAnimation(); });
    return;
  }
  // 8.
  if (newLA && !equilibrium(left)) return;
  // Reached only with an equilibrium found, by the preparatory call or by the solver call above.
  // The identifier is put back only after the message has been closed, when the end object is
  // destroyed.
  PrepareResultComputation();
  base::ShowProgramMessage(base::LocalisedStrings(txtEquilibriumFound), base::mtInformation, {base::mbOK}, 0, false);
}

}  // namespace zq::linan
