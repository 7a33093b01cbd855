/*
 * Ties a force element to one scalar law: SetForceType picks a constructor from the table and
 * creates the law, RefreshExpressions feeds the law's parameters, and Compute turns x_, v_ and the
 * local time into Value and two derivatives. Descendants read these three results and apply them
 * to bodies or joints. The law's parameter texts live in the element's own refresh list, so
 * replacing the law also means removing its lines there. The callback routine at the end gives
 * outside equations the last Value by subsystem and force number.
 */
#include "sim/forcelaws/ScalarForceElement.h"

#include <algorithm>
#include <cmath>

#include "base/Messages.h"
#include "model/elements/BasicElement.h"
#include "model/elements/ExpressionValues.h"
#include "model/elements/Identifiers.h"
#include "model/object/ZQCustomObject.h"
#include "sim/core/MainObject.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/forcelaws/DiffScalarLaws.h"
#include "sim/forcelaws/ExpressionScalarLaws.h"
#include "sim/forcelaws/TableScalarLaws.h"

namespace zq::sim {

namespace {

// Gives each law class the same plain function signature, so that its address fits a table slot.
// The caller owns the returned object.
template <class T>
TBasicScalarForce* Construct(model::TBasicElement* Parent) {
  return new T(Parent);
}

}  // namespace

// The lambda runs once during static initialization. The array starts with null slots, so a kind
// without an assignment below creates no law. Two kinds may share a class, as sftExpression and
// sftExternal do.
std::array<TScalarLawConstructor, model::ScalarForceTypeCount> ScalarLawClasses = [] {
  std::array<TScalarLawConstructor, model::ScalarForceTypeCount> t{};
  t[model::sftLinear] = &Construct<TLinearScalarFrc>;
  t[model::sftFriction] = &Construct<TFrictionScalarFrc>;
  t[model::sftEFriction] = &Construct<TEFrictionScalarFrc>;
  t[model::sftFriction2] = &Construct<TElastFrictionScalarFrc>;
  t[model::sftEPlast] = &Construct<TEPlastScalarFrc>;
  t[model::sftEPlastNonL] = &Construct<TEPlastNonLScalarFrc>;
  t[model::sftPoints] = &Construct<TPointsNumericScalarFrc>;
  t[model::sftPointsS] = &Construct<TPointsExpressionScalarFrc>;
  t[model::sftLineList] = &Construct<TLineListScalarFrc>;
  t[model::sftHyster] = &Construct<THysterScalarFrc>;
  t[model::sftExpression] = &Construct<TExpressionScalarFrc>;
  t[model::sftExternal] = &Construct<TExpressionScalarFrc>;
  t[model::sftLibrary] = &Construct<TLibraryScalarFrc>;
  t[model::sftForceList] = &Construct<TListScalarFrc>;
  t[model::sftFancher] = &Construct<TFancherScalarFrc>;
  t[model::sftImpact] = &Construct<TImpactScalarFrc>;
  t[model::sftRetchet] = &Construct<TRetchetScalarForce>;
  return t;
}();

TSimCustomScalarFrc::TSimCustomScalarFrc(model::TBasicElement* AParent) : TSimAppliedForce(AParent) {}

// The law goes first: it removes itself from the list and from its record.
TSimCustomScalarFrc::~TSimCustomScalarFrc() { ForceElement.reset(); }

void TSimCustomScalarFrc::SetForceType(model::TScalarForceType Value) {
  fForceType = Value;
  ForceElement.reset();
  // The freed law's parameter texts leave the refresh list (their targets
  // were its fields); the new law lists its own at the next refresh.
  for (int i = std::min(fLawRefreshFirst + fLawRefreshCount, RefreshStringList.Count()) - 1;
       i >= fLawRefreshFirst && i >= 0; --i)
    RefreshStringList.Delete(i);
  if (fLawRefreshCount > 0) RefreshListChanged();
  fLawRefreshFirst = fLawRefreshCount = 0;
  RefreshListFull = false;
  const int kind = int(Value);
  // The range test stands before the table access, so a kind outside the table never indexes it.
  // ForceElement stays null then, and Compute gives zero.
  if (kind <= 0 || kind >= model::ScalarForceTypeCount || !ScalarLawClasses[kind]) return;
  ForceElement.reset(ScalarLawClasses[kind](FrcParent));
  if (!ForceElement) return;
  TBasicScalarForce* law = ForceElement.get();
  if (ShouldAddToForceList) {
    std::string name;
    if (auto* model = dynamic_cast<model::TZQCustomObject*>(SimulationModelObject); model && Parent)
      name = model->GetElementFullName(Parent, false);
    ScalarForceList.AddObject(name, law);
  }
  law->SetSimParent(this);
  law->SetMainParent(Parent);
  // The element takes copies of the law's handlers. A descendant that binds its own handler
  // afterwards has to call the law's from there, or the law misses the event.
  OnSingleStepEnd = law->OnSingleStepEnd;
  OnSimulationStarts = law->OnSimulationStarts;
  OnSimulationEnd = law->OnSimulationEnd;
  law->SetNumeric();
}

void TSimCustomScalarFrc::RefreshListChanged() {
  RefreshList.reset();
  RefreshAddresses.reset();
  // The flag is dropped first so that SetRapidRefresh(true) starts from the off state and works on
  // the changed list.
  if (fRapidRefresh) {
    fRapidRefresh = false;
    SetRapidRefresh(true);
  }
}

void TSimCustomScalarFrc::Compute() {
  // ComputeLaw reads beT, so a descendant that calls it directly must set the time first.
  beT = LocalT();
  if (!ForceElement) {
    Value = dValuex = dValueV = 0;
    return;
  }
  ComputeLaw(x_, v_);
}

void TSimCustomScalarFrc::ComputeLaw(double x, double v) {
  if (!ForceElement) {
    Value = dValuex = dValueV = 0;
    return;
  }
  // An index of -1 means not yet numbered. A law that a descendant numbered earlier keeps that
  // number.
  if (ForceElement->indexForce() == -1) ForceElement->SetindexForce(ElementIndex);
  ForceElement->compute(x, v, beT, Value, dValuex, dValueV);
  // A law that meets no number (a table, a library or an expression out of
  // its range) puts no force on the bodies.
  if (!std::isfinite(Value)) Value = 0;
  // Each derivative is tested by itself: a finite force with an infinite slope still acts, only
  // without that slope in the Jacobian.
  if (!std::isfinite(dValuex)) dValuex = 0;
  if (!std::isfinite(dValueV)) dValueV = 0;
}

void TSimCustomScalarFrc::RefreshExpressions(bool ForcesOnly) {
  if (ForceElement && !RefreshListFull) {
    // The range added by the law is remembered for its later removal: with 4 lines present and 3
    // added, first is 4 and count is 3.
    fLawRefreshFirst = RefreshStringList.Count();
    ForceElement->LocalAddToRefreshStringList(RefreshStringList);
    fLawRefreshCount = RefreshStringList.Count() - fLawRefreshFirst;
    RefreshListFull = true;
    if (fLawRefreshCount > 0) RefreshListChanged();
  }
  TSimAppliedForce::RefreshExpressions(ForcesOnly);
  if (ForceElement) ForceElement->RefreshExpressions(ForcesOnly);
}

model::TIdentifierList* TSimCustomScalarFrc::GetIdentList() const {
  if (model::TIdentifierList* own = TSimAppliedForce::GetIdentList()) return own;
  model::TZQCustomObject* owner = FrcParent ? FrcParent->GetElOwner() : nullptr;
  return owner ? owner->IdentifierList.get() : nullptr;
}

bool TSimCustomScalarFrc::ElementDependsOnIdentifier(model::TIdentifier* Ident, bool IncludeExpressions) {
  if (TSimAppliedForce::ElementDependsOnIdentifier(Ident, false)) return true;
  if (!IncludeExpressions || !Ident || !ForceElement) return false;
  return ForceElement->ElementDependsOnIdentifier(Ident->Name());
}

bool TSimCustomScalarFrc::GetIsFrictionForce() const {
  if (fForceType == model::sftForceList) return ForceElement && ForceElement->IsFrictionForce();
  return fForceType == model::sftFriction || fForceType == model::sftEFriction || fForceType == model::sftFriction2;
}

void TSimCustomScalarFrc::AddDiffFrc(std::vector<TObject*>& List) const {
  // The list receives borrowed pointers; the laws stay owned by the element or its list law, and
  // are invalid after SetForceType.
  if (!ForceElement) return;
  switch (fForceType) {
    case model::sftEFriction:
    case model::sftEPlast:
    case model::sftEPlastNonL: List.push_back(ForceElement.get()); break;
    case model::sftForceList:
      for (int i = 0; i < ForceElement->MemberCount(); ++i)
        if (auto* d = dynamic_cast<TDiffScalarFrc*>(ForceElement->Member(i))) List.push_back(d);
      break;
    default: break;
  }
}

// ------------------------------------------------------- callback routines

void GetJFrc(int32_t isubs) { (void)isubs; }

void InitJFrc(int32_t isubs, int32_t ifrc, double* f) {
  TSimSubsystem* s = GetSimSubsystem(isubs);
  TSimCustomScalarFrc* e = nullptr;
  // Force numbers start at 1 and the list at 0, so ifrc 1 reads entry 0. An entry of another class
  // counts as not found.
  if (s && ifrc >= 1 && ifrc <= s->JointFrcList.Count())
    e = dynamic_cast<TSimCustomScalarFrc*>(s->JointFrcList.Get(ifrc - 1));
  if (e) {
    if (f) *f = e->Value;
    return;
  }
  if (f) *f = 0;
  // The code is set before the message, so it stands even when the message throws.
  SimulationErrorCode = 1000;
  // Called from user code: nothing may be thrown back into it.
  try {
    base::ShowSimulationError(1002, "InitJFrc", 1);
  } catch (...) {
  }
}

}  // namespace zq::sim
