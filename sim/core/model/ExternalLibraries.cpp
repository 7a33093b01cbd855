/*
 * Keeps the user libraries that run alongside a simulation and joins their continuous states to
 * the model's equations. The list owns the libraries and lays their states end to end, so a
 * library's place follows from the state counts of those before it. During an evaluation
 * DoExternalLibraries points the list at the states in subsystem 1 and lets the libraries compute;
 * they read through GetStateVariables and write through SetDerivative into one shared array.
 * ExternalLibraryRightHandSides then copies that array into the right-hand side. UpdateEquationSet
 * must have sized the array beforehand, since derivatives beyond its length are dropped.
 */
#include "sim/core/model/ExternalLibraries.h"

#include <algorithm>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/Format.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/parallel/PSymbolic.h"

namespace zq::sim {

TSimulExternalLibraryList* SimulExternalLibraries = nullptr;
std::function<void()> FreeExternalLibraryWizard;
std::function<TSimulExternalLibrary*()> NewLibraryClass;

// ---------------------------------------------------------------- library

void TSimulExternalLibrary::SetActive(bool Value) {
  // The comparison is with the stored switch, not with Active(), so the switch of a library that
  // is not loaded can still be changed and marks it changed.
  if (Value == fActive) return;
  fActive = Value;
  SetChanged(true);
}

void TSimulExternalLibrary::SetCaption(const std::string& Value) {
  if (Value == fCaption) return;
  fCaption = Value;
  SetChanged(true);
}

void TSimulExternalLibrary::SetChanged(bool Value) {
  fChanged = Value;
  // Only true travels up: clearing a library's flag leaves the list's flag as it is, since other
  // libraries may still be changed.
  if (fOwner && fChanged) fOwner->SetChanged(true);
}

// Index counts from 0 but the fallback number from 1: with two names stored, index 2 gives the
// default text followed by 3.
static std::string NameOrDefault(const std::vector<std::string>& Names, int Index, int DefaultText) {
  if (Index >= 0 && Index < int(Names.size()) && !Names[size_t(Index)].empty()) return Names[size_t(Index)];
  return base::LocalisedStrings(DefaultText) + std::to_string(Index + 1);
}

std::string TSimulExternalLibrary::GetInputNames(int Index) const { return NameOrDefault(fInputNames, Index, 907); }

std::string TSimulExternalLibrary::GetOutputNames(int Index) const { return NameOrDefault(fOutputNames, Index, 908); }

std::string TSimulExternalLibrary::GetStandardVariableName(TInputOutput aInputOutput, int aIndex) const {
  const std::string name = aInputOutput == ioInput ? "In:" + GetInputNames(aIndex) : "Out:" + GetOutputNames(aIndex);
  return name + "(" + fCaption + ")";
}

std::string TSimulExternalLibrary::GetStandardVariableComment(TInputOutput aInputOutput, int aIndex) const {
  const bool input = aInputOutput == ioInput;
  return Format(base::LocalisedStrings(1487), {fCaption, base::LocalisedStrings(input ? 1485 : 1486),
                                               input ? GetInputNames(aIndex) : GetOutputNames(aIndex)});
}

double TSimulExternalLibrary::GetVariableValue(TInputOutput, int) const { return 0.0; }

void TSimulExternalLibrary::GetStateVariables() {
  const int n = StateVarCountTotal();
  // The vector is sized and zeroed before any early return, so X() has one entry per state even
  // when the model carries none. With shift 2, three states and FirstCoordCount 4, entries 0 and 1
  // are read and entry 2 stays 0.
  fX.assign(size_t(std::max(n, 0)), 0.0);
  if (n <= 0 || !fOwner || !fOwner->FirstCoordPointer) return;
  const int shift = fOwner->GetCoordShift(this);
  for (int i = 0; i < n && shift + i < fOwner->FirstCoordCount; ++i)
    fX[size_t(i)] = fOwner->FirstCoordPointer[shift + i];
}

void TSimulExternalLibrary::SetDerivative(int i, double Value) {
  if (!fOwner || i < 0 || i >= StateVarCountTotal()) return;
  const int at = fOwner->GetCoordShift(this) + i;
  // The array keeps its length from the last UpdateEquationSet, so it can be shorter than the
  // present state counts suggest; the bound is therefore checked against the array itself.
  if (double* dx = fOwner->GetFirstDerivPointer(); dx && at < fOwner->DerivativeCount()) dx[at] = Value;
}

// ---------------------------------------------------------------- list

TSimulExternalLibraryList::~TSimulExternalLibraryList() {
  // The libraries go without telling a list that is being destroyed.
  for (auto& library : fLibraries) library->fOwner = nullptr;
  // The interface list holds plain pointers to the same objects, so it is emptied before the
  // owning pointers destroy them.
  fInterfaceList.Clear();
  fLibraries.clear();
}

TSimulExternalLibrary* TSimulExternalLibraryList::GetLibrary(int Index) const {
  return Index >= 0 && Index < Count() ? fLibraries[size_t(Index)].get() : nullptr;
}

TSimulExternalLibrary* TSimulExternalLibraryList::GetLibraryByCaption(const std::string& aCaption) const {
  // An unknown caption gives index -1, which GetLibrary turns into null.
  return GetLibrary(GetLibraryIndexByCaption(aCaption));
}

int TSimulExternalLibraryList::GetLibraryIndexByCaption(const std::string& aCaption) const {
  for (int i = 0; i < Count(); ++i)
    if (fLibraries[size_t(i)]->Caption() == aCaption) return i;
  return -1;
}

double TSimulExternalLibraryList::GetVariableValue(const std::string& aLibraryName, TInputOutput aInputOutput,
                                                   int aInputOutputIndex) const {
  const TSimulExternalLibrary* library = GetLibraryByCaption(aLibraryName);
  return library ? library->GetVariableValue(aInputOutput, aInputOutputIndex) : 0.0;
}

TSimulExternalLibrary* TSimulExternalLibraryList::NewLibrary(const std::string& aCaption) {
  TSimulExternalLibrary* library = NewLibraryClass ? NewLibraryClass() : new TSimulExternalLibrary;
  // The caption is stored without a change mark, because Add marks the list once the library is in
  // it. Count() is still the number before adding, so the first default caption ends in 1.
  library->StoreCaption(aCaption.empty() ? base::LocalisedStrings(905) + " " + std::to_string(Count() + 1) : aCaption);
  Add(library);
  return library;
}

void TSimulExternalLibraryList::OnAddingNewLibraryCheck() {
  const auto editors = std::count_if(fLibraries.begin(), fLibraries.end(),
                                     [](const auto& l) { return l->LibraryStyle() == lsBlockEditor; });
  if (editors > 1) base::ShowProgramMessage(base::LocalisedStrings(2134), base::mtWarning, {base::mbOK});
}

bool TSimulExternalLibraryList::GetActive() const {
  return std::any_of(fLibraries.begin(), fLibraries.end(), [](const auto& l) { return l->Active(); });
}

// The library must come from new and belong to no list yet, since a unique_ptr here will delete
// it. The owner is set before SetChanged, so an OnChange handler sees a complete entry.
void TSimulExternalLibraryList::Add(TSimulExternalLibrary* Library) {
  if (!Library) return;
  fLibraries.emplace_back(Library);
  fInterfaceList.Add(Library);
  Library->fOwner = this;
  SetChanged(true);
}

void TSimulExternalLibraryList::Remove(TSimulExternalLibrary* Library) {
  auto at = std::find_if(fLibraries.begin(), fLibraries.end(), [&](const auto& l) { return l.get() == Library; });
  if (at == fLibraries.end()) return;
  (*at)->fOwner = nullptr;
  fInterfaceList.Remove(Library);
  // Erasing destroys the library, so the caller's pointer is dead from here on. Later libraries
  // move forward and their coordinate shifts shrink by its state count.
  fLibraries.erase(at);
  SetChanged(true);
}

void TSimulExternalLibraryList::Clear() {
  for (auto& library : fLibraries) library->fOwner = nullptr;
  fInterfaceList.Clear();
  fLibraries.clear();
  SetChanged(true);
}

// With state counts 2, 3 and 1 the shifts are 0, 2 and 5. They are summed anew at each call, so
// they follow list order and count changes at once.
int TSimulExternalLibraryList::GetCoordShift(const TSimulExternalLibrary* Library) const {
  int shift = 0;
  for (const auto& l : fLibraries) {
    if (l.get() == Library) return shift;
    shift += l->StateVarCountTotal();
  }
  return 0;
}

int TSimulExternalLibraryList::TotalStateVarCount() const {
  int n = 0;
  for (const auto& l : fLibraries) n += l->StateVarCountTotal();
  return n;
}

double* TSimulExternalLibraryList::GetFirstDerivPointer() {
  return TotalStateVarCount() > 0 && !fGlobalDX.empty() ? fGlobalDX.data() : nullptr;
}

void TSimulExternalLibraryList::UpdateEquationSet() {
  // The array is resized before the event, so a handler already finds DerivativeCount equal to the
  // new total. Derivatives computed earlier are lost, and pointers taken from GetFirstDerivPointer
  // before this call may be stale.
  fGlobalDX.assign(size_t(std::max(TotalStateVarCount(), 0)), 0.0);
  if (OnChangeEquationSet) OnChangeEquationSet(this);
}

void TSimulExternalLibraryList::SetParameters() {
  for (auto& l : fLibraries) l->SetParameters();
}

void TSimulExternalLibraryList::StartIntegration() {
  for (auto& l : fLibraries) l->StartIntegration();
  // Parameters go out only after every library has started. A throw ends the pass at that library,
  // so those after it get no parameters here; a throw from StartIntegration itself is not caught.
  try {
    SetParameters();
  } catch (...) {
  }
}

void TSimulExternalLibraryList::Calculate() {
  for (auto& l : fLibraries) {
    if (l->Active())
      l->Calculate();
    else
      l->PutOutputsToIdentifiers();
  }
}

void TSimulExternalLibraryList::StepConfirmed() {
  for (auto& l : fLibraries)
    if (l->Active()) l->StepConfirmed();
}

void TSimulExternalLibraryList::StopIntegration() {
  // Inactive libraries are told too, matching StartIntegration, which also reaches them all.
  for (auto& l : fLibraries) l->StopIntegration();
}

void TSimulExternalLibraryList::SetChanged(bool Value) {
  fChanged = Value;
  if (Value && OnChange) OnChange(this);
}

// ---------------------------------------------------------------- the program's list

void CreateSimulExternalLibraries(TLibraryListEvent OnChangeEquationSet) {
  // A second call keeps the existing list with its libraries and only replaces the handler and the
  // hooks.
  if (!SimulExternalLibraries) SimulExternalLibraries = new TSimulExternalLibraryList;
  SimulExternalLibraries->OnChangeEquationSet = std::move(OnChangeEquationSet);
  // The hooks look up the global pointer at each call instead of capturing the list, so they
  // answer null or false when there is none.
  model::ExternalInterfaceList = []() -> TListOf<TObject>* {
    return SimulExternalLibraries ? SimulExternalLibraries->GetInterfaceList() : nullptr;
  };
  model::ExternalInterfaceCaption = [](const TObject* Element) -> std::string {
    auto* library = dynamic_cast<const TSimulExternalLibrary*>(Element);
    return library ? library->Caption() : std::string();
  };
  ExternalLibraryDerivatives.GetActive = [] { return SimulExternalLibraries && SimulExternalLibraries->GetActive(); };
  ExternalLibraryDerivatives.GetFirstDerivPointer = []() -> const double* {
    return SimulExternalLibraries ? SimulExternalLibraries->GetFirstDerivPointer() : nullptr;
  };
}

void FreeSimulExternalLibraries() {
  // The hooks are withdrawn before the list is deleted, so none can reach it while its libraries
  // are being destroyed.
  ExternalLibraryDerivatives = {};
  model::ExternalInterfaceList = nullptr;
  model::ExternalInterfaceCaption = nullptr;
  delete SimulExternalLibraries;
  SimulExternalLibraries = nullptr;
}

void ExternalLibraryRightHandSides(TSimSubsystem& Subsystem, numerics::VectRPtr B2) {
  TSimulExternalLibraryList* list = SimulExternalLibraries;
  const int n = Subsystem.NSimulinkVariables();
  if (!list || n <= 0 || !list->GetActive()) return;
  const double* d = list->GetFirstDerivPointer();
  if (!d) return;
  // B2 is indexed from 1, hence the + 1. With SizeCount 20, three library states and 2 and 1
  // auxiliary variables behind them, first is 15 and the derivatives fill entries 15 to 17.
  const int first = Subsystem.SizeCount() - n - Subsystem.NAuxVariables1() - Subsystem.NAuxVariables2() + 1;
  // The subsystem's count and the array's length are set separately, so the smaller one bounds the
  // copy; entries beyond it keep their value.
  const int count = std::min(n, list->DerivativeCount());
  for (int i = 0; i < count; ++i) B2[first + i] = d[i];
}

}  // namespace zq::sim

namespace zq::sim {

void DoExternalLibraries() {
  TSimulExternalLibraryList* list = SimulExternalLibraries;
  if (!list || !list->GetActive()) return;
  // The pointer of the previous evaluation is dropped first, as the vector it pointed into may be
  // gone. If no states are found below, the libraries still compute, with states reading 0.
  list->FirstCoordPointer = nullptr;
  list->FirstCoordCount = 0;
  TSimSubsystem* ss = GetSimSubsystem(1);
  if (numerics::VectRPtr v = ss ? ss->CurrentV() : numerics::VectRPtr(); v && ss->NSimulinkVariables() > 0) {
    // This is an offset from data(), so it lacks the + 1 of the index used for B2 in
    // ExternalLibraryRightHandSides; both must describe the same block of states.
    const int first = ss->SizeCount() - ss->NSimulinkVariables() - ss->NAuxVariables1() - ss->NAuxVariables2();
    list->FirstCoordPointer = v.data() + first;
    list->FirstCoordCount = ss->NSimulinkVariables();
  }
  list->Calculate();
}

}  // namespace zq::sim
