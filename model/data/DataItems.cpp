/*
 * Parses, holds and writes back the parameters of a data set, and carries their values into the
 * model identifiers of a running simulation. An item bound to an identifier finds it by name,
 * records its position in the simulation and gathers what must follow a change: same-named
 * identifiers, dependent ones and the elements that read them. Those lists are snapshots, so a
 * write during a run walks ready lists instead of searching the model. The identifier list item
 * does the same for a set of identifiers changed from outside, with separate steps for collecting
 * and refreshing. All contact with the simulation and the unit system goes through two global
 * service tables.
 */
#include "model/data/DataItems.h"

#include <algorithm>
#include <unordered_set>

#include "curves/CurveKinds.h"
#include "model/elements/Identifiers.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::model {

// Both tables start with empty entries. Calling an empty std::function throws, so the code here
// tests an entry before each call and falls back to null, factor 1 or an empty list.
TSimulationDataServices SimulationDataServices;
TUnitServices UnitServices;

namespace {

TZQCustomObject* SimulatedModel() {
  return SimulationDataServices.ModelObject ? SimulationDataServices.ModelObject() : nullptr;
}

TIdentifier* IdentifierByFullName(TZQCustomObject* Model, const std::string& Name) {
  if (!Model) return nullptr;
  return dynamic_cast<TIdentifier*>(Model->GetElementByFullName(numerics::etIdentifier, Name));
}

// The model object and the models its subsystem elements include (nested
// ones too), in element order.
std::vector<TZQCustomObject*> ModelAndSubModels(TZQCustomObject* Model) {
  // The root comes first, so a search that stops at its first hit prefers the root's own
  // identifier to one in a subsystem.
  std::vector<TZQCustomObject*> result;
  if (!Model) return result;
  result.push_back(Model);
  for (TObject* o : Model->ElementsOf(numerics::etSubsystem, true))
    if (auto* subsystem = dynamic_cast<TSubsystem*>(o); subsystem && subsystem->SubSystem())
      result.push_back(subsystem->SubSystem());
  return result;
}

// An identifier's Owner is the list that holds it; the model is the owner of that list. Either
// link may be missing, which gives null.
TZQCustomObject* ModelOfIdentifier(const TIdentifier* Ident) {
  return Ident && Ident->Owner ? Ident->Owner->Owner : nullptr;
}

// The top model of a model object (itself for a top model or a model taken
// from another one).
TZQCustomObject* TopModel(TZQCustomObject* Model) {
  if (!Model) return nullptr;
  // A null main owner means the model has none above it, so it stands for itself.
  TZQCustomObject* top = Model->GetMainOwner();
  return top ? top : Model;
}

// The unit factor of the selected system; 1 for other selectors.
double UnitFactor(const std::function<double(int, int, int, int)>& Service, int Mode, int Dimension, int Unit1,
                  int Unit2) {
  // Factor 1 makes the conversion a plain copy, so callers need no special case for an unknown
  // selector or an empty service.
  if (Mode < 1 || Mode > 3 || !Service) return 1;
  return Service(Mode, Dimension, Unit1, Unit2);
}

// Calls the identifier data's handler; its type tells whose hook it is.
struct TIdentifierDataHook {
  // Identifies the hook's item: Unhook takes the functor back out of the std::function by its type
  // and compares this pointer, which a lambda's unnamed type would not allow there.
  TIdentifierData* Item;
  void operator()(TObject* Sender) const { Item->IdentifierChanged(Sender); }
};

}  // namespace

bool ReadDataNumber(const std::string& Text, double& Value) {
  const std::string s = Trim(Text);
  if (TryTextToFloat(s, Value)) return true;
  // Value is set even when the answer is false: "12abc" gives 12 and "abc" gives 0. TRealData
  // drops such a number, while TIdentifierData stores it.
  if (ParseFloatPrefix(s, Value) == 0) Value = 0;
  return false;
}

// Fifteen digits hide binary rounding noise: 0.1 + 0.2 is written as 0.3. The last bits of a
// double may therefore differ after saving and reading.
std::string DataNumberText(double Value) { return FloatToStrGeneral(Value, 15); }

// ---------------------------------------------------------------- TCustomData

TCustomData::TCustomData(TObject* AParent) : Parent(AParent) {}

void TCustomData::SetValue(double x) {
  // Stored before the callback runs, so a handler that reads fValue already sees the new number.
  fValue = x;
  if (OnSetValue) OnSetValue(x);
}

// An assigned OnGetValue hides fValue completely; its result is not copied into the field.
double TCustomData::GetValue() { return OnGetValue ? OnGetValue() : fValue; }

double TCustomData::GetNominalValue(int aUnitSystem, double aValue) const {
  if (Dimension < 0) return aValue;
  return aValue * UnitFactor(UnitServices.UnitToSIFactor, aUnitSystem, Dimension, UnitsInSI, UnitsInImp);
}

double TCustomData::GetUserValue(int aUnitSystem, double aValue) const {
  if (Dimension < 0) return aValue;
  return aValue * SIToUnitFactor(aUnitSystem);
}

double TCustomData::SIToUnitFactor(int aUnitSystem) const {
  if (Dimension < 0) return 1;
  return UnitFactor(UnitServices.SIToUnitFactor, aUnitSystem, Dimension, UnitsInSI, UnitsInImp);
}

std::string TCustomData::GetDisplayNameLabel(int aUnitSystem) const {
  if (Dimension < 0) return DisplayName;
  // Here -1 means selector 1, whereas the conversion functions answer -1 with factor 1.
  const int mode = aUnitSystem == -1 ? 1 : aUnitSystem;
  std::string caption;
  if (mode >= 1 && mode <= 3 && UnitServices.UnitCaption)
    caption = UnitServices.UnitCaption(mode, Dimension, UnitsInSI, UnitsInImp);
  return DisplayName + " (" + caption + ")";
}

// ------------------------------------------------------------------ TRealData

bool TRealData::SetValueFromString(const std::string& Text) {
  // The number goes into a local first, so the leading part of an invalid text never reaches the
  // item.
  double v = 0;
  if (!ReadDataNumber(Text, v)) return false;
  SetValue(v);
  return true;
}

// Six digits are for display only; GetSaveData writes the value with up to 15, so don't use this
// text for storage.
std::string TRealData::GetValueAsString() { return FloatToStrF(Value(), ffGeneral, 6, 6); }

std::string TRealData::GetRealValueAsString(int aUnitSystem, int aFormat, int aPrecision, int aDigits) {
  if (Dimension == -1) return GetValueAsString();
  return FloatToStrF(Value() * SIToUnitFactor(aUnitSystem), TFloatFormat(aFormat), aPrecision, aDigits);
}

std::string TRealData::GetSaveData() { return SaveName + "=" + DataNumberText(Value()) + ";"; }

// ----------------------------------------------------------------- TCurveData

TCurveData::TCurveData(TObject* AParent)
    : TCustomData(AParent), Curve(std::make_unique<curves::TCustomContinuum>()) {}

TCurveData::~TCurveData() = default;

bool TCurveData::SetValueFromString(const std::string& Text) { return Curve->ReadFromString(Text); }

std::string TCurveData::GetValueAsString() { return Curve->AsString(); }

std::string TCurveData::GetSaveData() { return SaveName + "={" + Curve->AsString() + "};"; }

// Derivative order 0 is the curve's y itself. The count test keeps an empty curve from being
// evaluated.
double TCurveData::Value(double x) { return Curve->Count() > 0 ? Curve->Derivation_dYdX(0, x) : 0; }

double TCurveData::StartX() const { return Curve->Count() > 0 ? Curve->GetItem(0)->X() : 0; }
double TCurveData::StartY() const { return Curve->Count() > 0 ? Curve->GetItem(0)->Y() : 0; }
double TCurveData::LastX() const { return Curve->Count() > 0 ? Curve->GetItem(Curve->Count() - 1)->X() : 0; }
double TCurveData::LastY() const { return Curve->Count() > 0 ? Curve->GetItem(Curve->Count() - 1)->Y() : 0; }

// Two nodes of equal height make a horizontal line, and since end segments extrapolate, it is
// constant for every x: after SetSingleValue(5), Value(10) is 5.
void TCurveData::SetSingleValue(double y) {
  Curve->Clear();
  Curve->Add(new curves::TLine(0.0, y));
  Curve->Add(new curves::TLine(1.0, y));
}

void TCurveData::SetValueFromArrays(const numerics::TDoubleArray& X, const numerics::TDoubleArray& Y) {
  // Cleared before the arrays are checked, so mismatched lengths discard the old curve as well,
  // and Value then returns 0.
  Curve->Clear();
  if (X.size() != Y.size() || X.empty()) return;
  for (size_t i = 0; i < X.size(); ++i) Curve->Add(new curves::TLine(X[i], Y[i]));
}

// ------------------------------------------------------------ TIdentifierData

TIdentifierData::TIdentifierData(TObject* AParent) : TCustomData(AParent) {}

// The identifier can outlive the item, and its handler holds a raw pointer to the item, so the
// handler has to go first.
TIdentifierData::~TIdentifierData() { Unhook(); }

void TIdentifierData::Hook() {
  // An identifier has a single handler slot: hooking a second item to it replaces the first item's
  // hook.
  if (fIdentifier) fIdentifier->OnIdentifierChanged = TIdentifierDataHook{this};
}

void TIdentifierData::Unhook() {
  if (!fIdentifier) return;
  // The slot may meanwhile hold another item's hook or a handler of another type. Only a hook that
  // points to this item is removed, so the others keep getting their changes.
  auto* hook = fIdentifier->OnIdentifierChanged.target<TIdentifierDataHook>();
  if (hook && hook->Item == this) fIdentifier->OnIdentifierChanged = nullptr;
}

void TIdentifierData::IdentifierChanged(TObject* Sender) {
  // Writes the field directly, because SetValue would send the value back to the identifier that
  // has just reported it.
  if (fIdentifier && Sender == fIdentifier) fValue = fIdentifier->Value();
}

bool TIdentifierData::SetValueFromString(const std::string& Text) {
  const size_t comma = Text.find(',');
  if (comma == std::string::npos) return false;
  double number = 0;
  const bool valid = ReadDataNumber(Text.substr(comma + 1), number);
  // Stored before the name is looked up, so the number is kept even if nothing can be bound. When
  // the lookup fails, an earlier binding also stays in place.
  fValue = number;
  TIdentifier* ident = IdentifierByFullName(SimulatedModel(), Trim(Text.substr(0, comma)));
  if (!ident) return false;
  SetIdentifier(ident);
  // An expression identifier is refused when CanExpression is off; binding null undoes the step
  // above, and the answer becomes false.
  if (!ident->Numerical() && !CanExpression) SetIdentifier(nullptr);
  if (fIdentifier) {
    // An unreadable number is replaced by the identifier's own value. A valid one is pushed into
    // the identifier only with EqualInternalValue; otherwise "m,2.5" leaves m as the model has it
    // and only fValue becomes 2.5.
    if (!valid)
      SetValue(fIdentifier->Value());
    else if (EqualInternalValue)
      fIdentifier->SetValue(number);
  }
  return fIdentifier != nullptr;
}

std::string TIdentifierData::GetValueAsString() {
  if (!fIdentifier) return std::string();
  // The name is relative to the simulated model, the same base SetValueFromString uses for its
  // lookup.
  if (TZQCustomObject* model = SimulatedModel()) return model->GetElementFullName(fIdentifier, false);
  return fIdentifier->Name();
}

std::string TIdentifierData::GetSaveData() {
  // Writes the item's value, not the identifier's current one; the two can differ when the
  // identifier changes without a hook.
  return SaveName + "=" + GetValueAsString() + "," + DataNumberText(Value()) + ";";
}

std::string TIdentifierData::GetIdentValueAsString(int aUnitSystem, int aFormat, int aPrecision, int aDigits) {
  double v = IdentifierValue();
  if (Dimension != -1) v *= SIToUnitFactor(aUnitSystem);
  return FloatToStrF(v, TFloatFormat(aFormat), aPrecision, aDigits);
}

void TIdentifierData::AddDependents(TIdentifier* Ident) {
  if (!Ident || !Ident->Owner) return;
  std::unique_ptr<TList> dependents = Ident->Owner->GetDependentList(Ident);
  for (TObject* o : *dependents) {
    auto* d = static_cast<TIdentifier*>(o);
    // The bound identifier and its group members can share dependents; each is kept once so that a
    // write recomputes it once.
    if (std::find(DependentIdentList.begin(), DependentIdentList.end(), d) != DependentIdentList.end()) continue;
    DependentIdentList.push_back(d);
    d->SetRapidRefresh(true);
  }
}

void TIdentifierData::SetIdentifier(TIdentifier* Value) {
  // Must come before fIdentifier is replaced, since Unhook works on the identifier still stored
  // there.
  if (Value != fIdentifier) Unhook();
  fIdentifier = Value;
  DependentIdentList.clear();
  if (Value) {
    TZQCustomObject* model = ModelOfIdentifier(Value);
    SubsIndex = model ? model->SimGlobalIndex() : 1;
    TZQCustomObject* input = SimulationDataServices.SubsystemModel ? SimulationDataServices.SubsystemModel(SubsIndex)
                                                                   : nullptr;
    const int local = input ? input->GetElementLocalIndex(numerics::etIdentifier, static_cast<const TObject*>(Value)) : -1;
    // The model counts from 1 and idIndex from 0: local index 5 becomes 4, and not found becomes
    // -1.
    idIndex = local > 0 ? local - 1 : -1;
    AddDependents(Value);
    if (fShouldRefreshElements) SetShouldRefreshElements(true);
    if (EqualInternalValue) Hook();
  }
  // Setting each flag to its present value rebuilds the group around the new identifier. With both
  // flags on, the second call replaces the first one's group.
  SetAssignToAll(fAssignToAll);
  SetAssignToAllInOwner(fAssignToAllInOwner);
  if (Value && IdentList)
    for (TIdentifier* member : *IdentList) AddDependents(member);
}

// Needs a bound identifier; both callers check this. IdentList and the two index arrays grow
// together, so position i describes the same member in all three. The bound identifier itself
// joins the group when it is numeric and lies in a model that is walked.
void TIdentifierData::BuildGroup(TZQCustomObject* Root) {
  IndexArray[0].clear();
  IndexArray[1].clear();
  IdentList = std::make_unique<std::vector<TIdentifier*>>();
  const std::string name = fIdentifier->Name();
  for (TZQCustomObject* model : ModelAndSubModels(Root)) {
    if (!model->IdentifierList) continue;
    TIdentifier* found = model->IdentifierList->FindByName(name);
    if (!found || !found->Numerical()) continue;
    IdentList->push_back(found);
    // The indices refer to the top model, because a nested model's identifiers are numbered there
    // and not within the nested model.
    TZQCustomObject* top = TopModel(model);
    IndexArray[0].push_back(top->SimGlobalIndex());
    IndexArray[1].push_back(top->GetElementLocalIndex(numerics::etIdentifier, static_cast<const TObject*>(found)) - 1);
  }
}

void TIdentifierData::SetAssignToAll(bool Value) {
  // Switching off keeps the group that was built; SetIdentifierValue therefore tests the flags and
  // not just the list.
  fAssignToAll = Value;
  if (!Value || !fIdentifier) return;
  BuildGroup(SimulatedModel());
}

void TIdentifierData::SetAssignToAllInOwner(bool Value) {
  fAssignToAllInOwner = Value;
  if (!Value || !fIdentifier) return;
  BuildGroup(TopModel(ModelOfIdentifier(fIdentifier)));
}

void TIdentifierData::SetDefaultIdentifier(TZQCustomObject* AOwner) {
  if (!AOwner || DefaultName.empty() || fIdentifier || !AOwner->IdentifierList) return;
  // FindByName may find nothing, in which case the item simply stays unbound.
  SetIdentifier(AOwner->IdentifierList->FindByName(DefaultName));
  if (fIdentifier && !fIdentifier->Numerical() && !CanExpression) SetIdentifier(nullptr);
}

void TIdentifierData::SetDefaultIdentifierAnySubs() {
  TZQCustomObject* root = SimulatedModel();
  if (!root || DefaultName.empty() || fIdentifier) return;
  for (TZQCustomObject* model : ModelAndSubModels(root)) {
    if (!model->IdentifierList) continue;
    TIdentifier* found = model->IdentifierList->FindByName(DefaultName);
    // An expression that may not be bound doesn't end the search; a later sub-model can still
    // supply a numeric identifier of that name.
    if (found && (found->Numerical() || CanExpression)) {
      SetIdentifier(found);
      return;
    }
  }
}

double TIdentifierData::GetIdentifierValue() { return fIdentifier ? fIdentifier->Value() : Value(); }

// The order matters: the identifier and its group are written first, then the dependents are
// recomputed from the new values, and the elements that read them are refreshed last. An
// expression identifier is not overwritten: if it evaluates to 7, writing 3 leaves it alone and
// fValue becomes 7.
void TIdentifierData::SetIdentifierValue(double x) {
  if (fIdentifier) {
    if (fIdentifier->Numerical()) {
      fIdentifier->SetValueRapid(x);
      if ((fAssignToAll || fAssignToAllInOwner) && IdentList)
        for (TIdentifier* member : *IdentList) member->SetValueRapid(x);
      for (TIdentifier* d : DependentIdentList) d->SetValueRapid(d->Value());
      if (fShouldRefreshElements) DoRefreshElements();
    } else {
      x = fIdentifier->Value();
    }
  }
  fValue = x;
}

void TIdentifierData::SetShouldRefreshElements(bool Value) {
  fShouldRefreshElements = Value;
  if (!Value || !fIdentifier) {
    RefreshElements.reset();
    return;
  }
  std::vector<TIdentifier*> list;
  if (IdentList) list = *IdentList;
  list.push_back(fIdentifier);
  // Fixes the range before dependents are appended, so only the group and the bound identifier are
  // asked for dependents, not the entries added by the loop.
  const size_t entries = list.size();
  std::unordered_set<TIdentifier*> seen(list.begin(), list.end());
  for (size_t i = 0; i < entries; ++i) {
    TIdentifier* entry = list[i];
    if (!entry->Owner) continue;
    std::unique_ptr<TList> dependents = entry->Owner->GetDependentList(entry);
    for (TObject* o : *dependents)
      if (seen.insert(static_cast<TIdentifier*>(o)).second) list.push_back(static_cast<TIdentifier*>(o));
  }
  RefreshElements = std::make_unique<std::vector<TObject*>>();
  // True also enters the elements in the run's own refresh list. The result is a snapshot, so
  // later changes of the identifiers concerned need this method again.
  if (SimulationDataServices.GetRefreshElements) *RefreshElements = SimulationDataServices.GetRefreshElements(list, true);
}

void TIdentifierData::DoRefreshElements() {
  if (!RefreshElements || !SimulationDataServices.RefreshExpressions) return;
  for (TObject* e : *RefreshElements) SimulationDataServices.RefreshExpressions(e, true);
}

TIdentifier* TIdentifierData::GetIdentifiers(int Index) const {
  if (Index == 0) return fIdentifier;
  // Index 1 or more passes this test only if a group exists, so IdentList is not null below. With
  // two members the count is 3: index 2 is the second member and index 3 gives null.
  if (Index < 0 || Index >= GetIdentCount()) return nullptr;
  return (*IdentList)[size_t(Index - 1)];
}

// -------------------------------------------------------- TIdentifierListData

void TIdentifierListData::AddIdentifier(TIdentifier* AIdentifier) {
  // Null is skipped too, so a name that AddIdentifierByName cannot find is dropped without notice.
  if (AIdentifier && AIdentifier->Numerical()) fNativeIdentifiers.push_back(AIdentifier);
}

void TIdentifierListData::AddIdentifierByName(const std::string& AIdentifierName) {
  AddIdentifier(IdentifierByFullName(SimulatedModel(), AIdentifierName));
}

void TIdentifierListData::Clear() {
  fNativeIdentifiers.clear();
  fDependentIdentifiers.clear();
  if (fRefreshElements) fRefreshElements->clear();
}

TIdentifier* TIdentifierListData::GetIdentifier(int Index) const {
  return Index >= 0 && Index < Count() ? fNativeIdentifiers[size_t(Index)] : nullptr;
}

void TIdentifierListData::UpdateDependentIdentifiers() {
  // Seeded with the dependents already held, so a repeated call adds only new ones.
  std::unordered_set<TIdentifier*> seen(fDependentIdentifiers.begin(), fDependentIdentifiers.end());
  for (TIdentifier* ident : fNativeIdentifiers) {
    if (!ident->Owner) continue;
    std::unique_ptr<TList> dependents = ident->Owner->GetDependentList(ident);
    for (TObject* o : *dependents)
      if (seen.insert(static_cast<TIdentifier*>(o)).second) fDependentIdentifiers.push_back(static_cast<TIdentifier*>(o));
  }
  for (TIdentifier* d : fDependentIdentifiers) d->SetRapidRefresh(true);
}

void TIdentifierListData::UpdateRefreshElementList() {
  // Runs first because both the element search and the search for graphic objects cover the
  // dependents as well.
  UpdateDependentIdentifiers();
  std::vector<TIdentifier*> all = fNativeIdentifiers;
  all.insert(all.end(), fDependentIdentifiers.begin(), fDependentIdentifiers.end());
  fRefreshElements = std::make_unique<std::vector<TObject*>>();
  // False keeps these elements out of the run's own refresh list; RefreshElements refreshes them
  // when it is called.
  if (SimulationDataServices.GetRefreshElements) *fRefreshElements = SimulationDataServices.GetRefreshElements(all, false);
  // The flag is read when the lists are built, so turning it on later has no objects to refresh
  // until this method runs again.
  if (!fRefreshGraphicalObjects) {
    fGOElements.clear();
    return;
  }
  for (TIdentifier* ident : all) {
    auto* model = dynamic_cast<TZQMBSObject*>(ModelOfIdentifier(ident));
    if (!model) continue;
    TElementList found;
    model->GetElementsDependingOnIdent(numerics::etGO, ident->Name(), found, false);
    for (TBasicElement* go : found) fGOElements.push_back(go);
  }
}

void TIdentifierListData::RefreshElements() {
  // Dependents come first, because the element expressions evaluated next may read them.
  for (TIdentifier* d : fDependentIdentifiers) d->SetValueRapid(d->Value());
  if (fRefreshElements && SimulationDataServices.RefreshExpressions)
    for (TObject* e : *fRefreshElements) SimulationDataServices.RefreshExpressions(e, true);
  if (fRefreshGraphicalObjects)
    for (TObject* go : fGOElements)
      if (auto* visual = dynamic_cast<TVisualElement*>(go)) visual->Refresh();
}

}  // namespace zq::model
