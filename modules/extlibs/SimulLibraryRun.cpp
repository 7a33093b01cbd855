// The run protocol of a user library: its inputs from model variables, its
// parameters, one evaluation, the outputs into model identifiers, and what
// it is told at the start of a run, after each accepted step and at the end.

#include <algorithm>

#include "model/data/DataItems.h"
#include "model/elements/Identifiers.h"
#include "model/object/ZQCustomObject.h"
#include "modules/extlibs/SimulLibrary.h"
#include "results/VariableInfo.h"
#include "sim/core/MainObject.h"
#include "sim/core/tree/TreeInfo.h"

namespace zq::modules::extlibs {

namespace {

// The numerical identifier of that full name in the simulated model, or null.
model::TIdentifier* ModelIdentifier(const std::string& FullName) {
  model::TZQCustomObject* m =
      model::SimulationDataServices.ModelObject ? model::SimulationDataServices.ModelObject() : nullptr;
  // An unset ModelObject callback, a missing model and an empty name all give null, so callers
  // need only one test.
  if (!m || FullName.empty()) return nullptr;
  auto* id = dynamic_cast<model::TIdentifier*>(m->GetElementByFullName(numerics::etIdentifier, FullName));
  // A non-numerical identifier counts as not found: LoadParameterValues then leaves the
  // parameter's value alone, and BuildOutputIdentifiers leaves the name out of the targets.
  return id && id->Numerical() ? id : nullptr;
}

// These styles are run through the lProc_ pointers; lsSimInTech goes through the functions in
// fSimInTechInfo instead.
bool ClassicStyle(sim::TZQExtLibraryStyle s) {
  return s == sim::lsSimulink || s == sim::lsExtLibrary || s == sim::lsBlockEditor;
}

}  // namespace

results::TVariableInfo* TSimulExternalLibrary::GetVariable(int Index) const {
  return Index >= 0 && Index < int(fVariables.size()) ? fVariables[size_t(Index)].get() : nullptr;
}

// Takes ownership of Value and deletes the variable held there before. Setting index 3 in an empty
// list makes four entries, the first three null, which is why loops over fVariables test each
// entry.
void TSimulExternalLibrary::SetVariable(int Index, results::TVariableInfo* Value) {
  if (Index < 0) return;
  if (Index >= int(fVariables.size())) fVariables.resize(size_t(Index) + 1);
  fVariables[size_t(Index)].reset(Value);
}

bool TSimulExternalLibrary::GetOutputActive(int Index) const {
  return Index >= 0 && Index < int(fOutputActive.size()) && fOutputActive[size_t(Index)];
}

void TSimulExternalLibrary::SetOutputActive(int Index, bool Value) {
  // Unlike SetVariable, this does not grow the list; an index outside it is ignored and does not
  // mark a change.
  if (Index < 0 || Index >= int(fOutputActive.size())) return;
  fOutputActive[size_t(Index)] = Value;
  SetChanged(true);
}

double TSimulExternalLibrary::GetVariableValue(sim::TInputOutput aInputOutput, int aIndex) const {
  const std::vector<double>& a = aInputOutput == sim::ioInput ? fInputArray : fOutputArray;
  const int count = aInputOutput == sim::ioInput ? fInputCount : fOutputCount;
  // The index is checked against the declared count and the real array length, as the two may
  // differ.
  return aIndex >= 0 && aIndex < count && aIndex < int(a.size()) ? a[size_t(aIndex)] : 0.0;
}

// Inputs without a variable are skipped, so they stay 0 only because Calculate clears the array
// first.
void TSimulExternalLibrary::GatherInputs() {
  for (int i = 0; i < fInputCount && i < int(fInputArray.size()); ++i) {
    results::TVariableInfo* v = GetVariable(i);
    if (!v) continue;
    const double sign = i < int(InputMultipliers.size()) ? InputMultipliers[size_t(i)] : 1.0;
    try {
      // The stored value is kept without its multiplier, so the multiplier applies to both
      // sources: a stored 2.5 with multiplier -1 enters as -2.5.
      fInputArray[size_t(i)] = sign * (v->fDelayedCalculation ? v->fStoredValue : v->CurrentValue());
    } catch (...) {
      // A failing variable zeroes its own input only; the loop goes on with the others.
      fInputArray[size_t(i)] = 0.0;
    }
  }
}

void TSimulExternalLibrary::LoadParameterValues() {
  // The three lists run in parallel but may differ in length; with sizes 4, 3 and 4 only the first
  // three parameters are handled.
  const size_t n = std::min({ParameterUseValues.size(), ParametersAssignedWith.size(), ParameterValues.size()});
  for (size_t i = 0; i < n; ++i) {
    if (ParameterUseValues[i] || ParametersAssignedWith[i].empty()) continue;
    // If the name resolves to nothing, the parameter keeps the value it already had.
    if (model::TIdentifier* id = ModelIdentifier(ParametersAssignedWith[i])) ParameterValues[i] = id->Value();
  }
}

void TSimulExternalLibrary::SetParameters() {
  if (fExtLibParameters.empty()) return;
  LoadParameterValues();
  if (ClassicStyle(fLibraryStyle)) {
    if (lProc_SetParameters && fLib.Loaded()) {
      // The smaller size keeps the library from reading past the values: five names with three
      // values pass n = 3.
      const int n = int(std::min(fExtLibParameters.size(), ParameterValues.size()));
      Call("SetParameters", [&] { lProc_SetParameters(n, ParameterValues.data(), &fStatus); });
    }
  } else if (fLibraryStyle == sim::lsSimInTech) {
    const TSimInTechInfo& info = fSimInTechInfo;
    // This style has no set call; the values are written into consts_block, which RunSimInTech
    // hands over on each call.
    for (int i = 0; i < info.n_consts && i < int(ParameterValues.size()); ++i)
      if (const TInfoRecord* r = info.Const(i))
        r->SetElementArray(consts_ptr(), ParameterValues[size_t(i)], int32_t(consts_block.size()));
  }
}

void TSimulExternalLibrary::CopyDerivatives() {
  for (int i = 0; i < StateVarCountTotal() && i < int(fDX.size()); ++i) SetDerivative(i, fDX[size_t(i)]);
}

// Inputs and outputs travel through ext_vars_ptr_array, which points into fInputArray and
// fOutputArray, so these must not be reallocated once bound. EXTRUN_FUNC must be set, and
// exceptions pass through to the caller.
int32_t TSimulExternalLibrary::RunSimInTech(int32_t Action, bool WithStates) {
  const TSimInTechInfo& i = fSimInTechInfo;
  return i.EXTRUN_FUNC(Action, 0.001, sim::ModelTime, ext_vars_ptr_array.data(), WithStates ? fX.data() : nullptr,
                       WithStates ? fDX.data() : nullptr, nullptr, nullptr, state_ptr(), consts_ptr(), local_ptr(),
                       nullptr, i.ObjIdent);
}

void TSimulExternalLibrary::Calculate() {
  // Filling in place keeps the array's storage, and with it the pointers bound for SimInTech.
  std::fill(fInputArray.begin(), fInputArray.end(), 0.0);
  try {
    GatherInputs();
    const bool states = StateVarCountTotal() > 0;
    double* U = fInputCount > 0 ? fInputArray.data() : nullptr;
    double* Y = fOutputCount > 0 ? fOutputArray.data() : nullptr;
    SetParameters();
    if (ClassicStyle(fLibraryStyle)) {
      // The program holds the stored variables between calls: they are handed in before the
      // evaluation and read back after it.
      if (fNumStoredVars > 0 && lProc_SetStoredVars)
        Call("SetStoredVars", [&] { lProc_SetStoredVars(fNumStoredVars, fStoredVars.data(), &fStatus); });
      fStatus = 0;
      if (states) {
        GetStateVariables();
        fDX.resize(fX.size(), 0.0);
        Call("GetY", [&] { lProc_GetY(sim::ModelTime, U, fX.data(), Y, &fStatus); });
        if (lProc_GetDX) {
          Call("GetDX", [&] { lProc_GetDX(sim::ModelTime, U, fX.data(), fDX.data(), &fStatus); });
          CopyDerivatives();
        } else {
          // Without a GetDX export the derivatives are set to 0, so no values from an earlier
          // evaluation remain.
          for (int i = 0; i < StateVarCountTotal(); ++i) SetDerivative(i, 0.0);
        }
      } else {
        Call("GetY", [&] { lProc_GetY(sim::ModelTime, U, nullptr, Y, &fStatus); });
      }
      if (fNumStoredVars > 0 && lProc_GetStoredVars)
        Call("GetStoredVars", [&] { lProc_GetStoredVars(fStoredVars.data(), &fStatus); });
    } else if (fLibraryStyle == sim::lsSimInTech && fSimInTechInfo.EXTRUN_FUNC) {
      if (states) {
        GetStateVariables();
        fDX.resize(fX.size(), 0.0);
        // With states there are two calls: action 3 when the model time is exactly 0, otherwise 2,
        // and then action 4. The derivatives are copied only after both. Without states a single
        // action 3 is enough.
        int32_t r = RunSimInTech(sim::ModelTime == 0.0 ? 3 : 2, true);
        if (r != 0) OnNonZeroStatus("RUN_FUNC", r);
        r = RunSimInTech(4, true);
        if (r != 0) OnNonZeroStatus("RUN_FUNC", r);
        CopyDerivatives();
      } else {
        const int32_t r = RunSimInTech(3, false);
        if (r != 0) OnNonZeroStatus("RUN_FUNC", r);
      }
    }
    // A nonzero status returned by EXTRUN_FUNC does not by itself skip this step, but an exception
    // thrown by it does.
    PutOutputsToIdentifiers();
  } catch (...) {
    // The evaluation ends; the identifiers keep their values.
  }
}

void TSimulExternalLibrary::PutOutputsToIdentifiers() {
  const bool active = Active();
  for (int i = 0; i < int(fOutputTargets.size()); ++i) {
    const size_t k = size_t(i);
    if (fOutputTargets[k].empty()) continue;
    // An output is on only if the library is active too; an index beyond fOutputActive counts as
    // off.
    const bool on = active && k < fOutputActive.size() && fOutputActive[k];
    const double raw = on ? (k < fOutputArray.size() ? fOutputArray[k] : 0.0)
                          : (k < OutputArrayWhenTurnedOff.size() ? OutputArrayWhenTurnedOff[k] : 0.0);
    // The multiplier also scales the turned-off value: 5 with multiplier 2 writes 10. fOutputArray
    // itself keeps the unscaled number.
    const double v = (k < OutputMultipliers.size() ? OutputMultipliers[k] : 1.0) * raw;
    for (model::TIdentifier* id : fOutputTargets[k]) id->SetValueRapid(v);
  }
  // One refresh follows all the assignments, so it sees every new value.
  if (fOutputIdentifiers.Count() > 0) fOutputIdentifiers.RefreshElements();
}

void TSimulExternalLibrary::BuildOutputIdentifiers() {
  fOutputIdentifiers.Clear();
  // Sized like OutputParameters, so a target list shares its output's index even when none of its
  // names resolve. An identifier named by two outputs ends with the value of the higher index,
  // which is written last.
  fOutputTargets.assign(OutputParameters.size(), {});
  for (size_t i = 0; i < OutputParameters.size(); ++i)
    for (const std::string& name : OutputParameters[i])
      if (model::TIdentifier* id = ModelIdentifier(name)) {
        fOutputTargets[i].push_back(id);
        fOutputIdentifiers.AddIdentifier(id);
      }
  fOutputIdentifiers.UpdateRefreshElementList();
}

void TSimulExternalLibrary::StartIntegration() {
  // Built before the activity test because an inactive library still writes its turned-off values
  // through these targets.
  BuildOutputIdentifiers();
  if (!Active()) return;
  if (fLibraryStyle == sim::lsExtLibrary || fLibraryStyle == sim::lsBlockEditor) {
    Call("Initialize", [&] { lProc_Initialize(&fStatus); });
    if (lProc_GetNumStoredVars) {
      int32_t n = 0;
      Call("GetNumStoredVars", [&] { lProc_GetNumStoredVars(&n, &fStatus); });
      // A negative count becomes 0, which switches off every later transfer of stored variables.
      fNumStoredVars = std::max(n, 0);
      fStoredVars.assign(size_t(fNumStoredVars), 0.0);
      // Reading the values right after Initialize means the first SetStoredVars returns the
      // library's own starting values instead of zeros.
      if (fNumStoredVars > 0 && lProc_GetStoredVars)
        Call("GetStoredVars", [&] { lProc_GetStoredVars(fStoredVars.data(), &fStatus); });
    }
  } else if (fLibraryStyle == sim::lsSimInTech && fSimInTechInfo.EXTINIT_FUNC) {
    const TSimInTechInfo& i = fSimInTechInfo;
    const bool states = StateVarCountTotal() > 0;
    int32_t r = 0;
    const TCallResult c = Guarded([&] {
      r = i.EXTINIT_FUNC(0.001, 0.0, ext_vars_ptr_array.data(), states ? fX.data() : nullptr,
                         states ? fDX.data() : nullptr, nullptr, nullptr, state_ptr(), consts_ptr(), local_ptr(),
                         nullptr, i.ObjIdent);
    });
    // EXTINIT_FUNC returns its status and does not touch fStatus, so Guarded can only reveal an
    // exception here; r decides the rest. A return of 5 is reported as crStatus with 5.
    Report("INIT_FUNC", c == crException ? crException : r != 0 ? crStatus : crDone, r);
  }
  // Inputs fed by accelerations pass the value of the last accepted step.
  for (auto& v : fVariables)
    if (v && v->GetIsAcceleration()) {
      // This flag makes GatherInputs use fStoredValue; until UpdateDelayedInputs first runs, such
      // an input is 0.
      v->fDelayedCalculation = true;
      v->fStoredValue = 0.0;
    }
}

void TSimulExternalLibrary::StepConfirmed() {
  if (!Active()) return;
  if (ClassicStyle(fLibraryStyle)) {
    // The set and get calls enclose the confirmation, so changes the library makes to its stored
    // variables there reach the next Calculate.
    if (fNumStoredVars > 0 && lProc_SetStoredVars)
      Call("SetStoredVars", [&] { lProc_SetStoredVars(fNumStoredVars, fStoredVars.data(), &fStatus); });
    if (lProc_StepConfirmed) {
      // This export has no status parameter, so Call does not fit and only an exception can be
      // reported.
      TProc_ confirmed = lProc_StepConfirmed;
      try {
        confirmed();
      } catch (...) {
        OnException("StepConfirmed");
      }
    }
    if (fNumStoredVars > 0 && lProc_GetStoredVars)
      Call("GetStoredVars", [&] { lProc_GetStoredVars(fStoredVars.data(), &fStatus); });
  } else if (fLibraryStyle == sim::lsSimInTech && StateVarCountTotal() > 0 && fSimInTechInfo.EXTRUN_FUNC) {
    try {
      // The returned status is ignored and an exception is dropped, so neither keeps the delayed
      // inputs from being updated.
      RunSimInTech(3, true);
    } catch (...) {
    }
  }
  UpdateDelayedInputs();
}

void TSimulExternalLibrary::UpdateDelayedInputs() {
  bool any = false;
  for (auto& v : fVariables) {
    if (!v || !v->GetIsAcceleration()) continue;
    // The accelerations are computed before CurrentValue reads them.
    if (sim::MainObject) sim::MainObject->ComputeAccelerations();
    try {
      v->fStoredValue = v->CurrentValue();
    } catch (...) {
      v->fStoredValue = 0.0;
    }
    any = true;
  }
  // Clearing the flag marks the accelerations as not computed again; with no acceleration input
  // the tree is left untouched.
  if (any)
    if (sim::TTreeInfo* tree = sim::GetTreeInfo(1)) tree->AccelerationsComputed = false;
}

void TSimulExternalLibrary::StopIntegration() {
  if (!fLib.Loaded() || fLibraryStyle != sim::lsExtLibrary || !lProc_Terminate) return;
  try {
    // The status is never read afterwards and exceptions are dropped, so a failing Terminate goes
    // unreported.
    fStatus = 0;
    lProc_Terminate(&fStatus);
  } catch (...) {
  }
}

}  // namespace zq::modules::extlibs
