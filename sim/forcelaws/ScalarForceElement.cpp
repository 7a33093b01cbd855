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

namespace zq::sim {

namespace {

template <class T>
TBasicScalarForce* Construct(model::TBasicElement* Parent) {
  return new T(Parent);
}

}  // namespace

std::array<TScalarLawConstructor, model::ScalarForceTypeCount> ScalarLawClasses = [] {
  std::array<TScalarLawConstructor, model::ScalarForceTypeCount> t{};
  t[model::sftLinear] = &Construct<TLinearScalarFrc>;
  t[model::sftFriction] = &Construct<TFrictionScalarFrc>;
  t[model::sftFriction2] = &Construct<TElastFrictionScalarFrc>;
  t[model::sftFancher] = &Construct<TFancherScalarFrc>;
  t[model::sftImpact] = &Construct<TImpactScalarFrc>;
  t[model::sftRetchet] = &Construct<TRetchetScalarForce>;
  return t;
}();

TSimCustomScalarFrc::TSimCustomScalarFrc(model::TBasicElement* AParent) : TSimBasicElement(AParent) {}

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
  fLawRefreshFirst = fLawRefreshCount = 0;
  RefreshListFull = false;
  const int kind = int(Value);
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
  OnSingleStepEnd = law->OnSingleStepEnd;
  OnSimulationStarts = law->OnSimulationStarts;
  OnSimulationEnd = law->OnSimulationEnd;
  law->SetNumeric();
}

double TSimCustomScalarFrc::LocalT() const { return beTreeInfo ? beTreeInfo->Time() : ModelTime; }

void TSimCustomScalarFrc::Compute() {
  beT = LocalT();
  if (!ForceElement) {
    Value = dValuex = dValueV = 0;
    return;
  }
  if (ForceElement->indexForce() == -1) ForceElement->SetindexForce(ElementIndex);
  ForceElement->compute(x_, v_, beT, Value, dValuex, dValueV);
}

void TSimCustomScalarFrc::RefreshExpressions(bool ForcesOnly) {
  if (ForceElement && !RefreshListFull) {
    fLawRefreshFirst = RefreshStringList.Count();
    ForceElement->LocalAddToRefreshStringList(RefreshStringList);
    fLawRefreshCount = RefreshStringList.Count() - fLawRefreshFirst;
    RefreshListFull = true;
  }
  // The identifiers of the model that owns the input element (or, without
  // one, the law record).
  model::TIdentifierList* idents = nullptr;
  model::TBasicElement* source = Parent ? Parent : FrcParent;
  if (model::TZQCustomObject* owner = source ? source->GetElOwner() : nullptr) idents = owner->IdentifierList.get();
  for (int i = 0; i < RefreshStringList.Count(); ++i) {
    auto* target = reinterpret_cast<double*>(RefreshStringList.Objects(i));
    if (!target) continue;
    const double v = model::GetExpressionValue(idents, RefreshStringList[i]);
    if (std::fabs(v - *target) > 1e-12) *target = v;
  }
  if (ForceElement) ForceElement->RefreshExpressions(ForcesOnly);
}

bool TSimCustomScalarFrc::ElementDependsOnIdentifier(model::TIdentifier* Ident, bool IncludeExpressions) {
  if (!IncludeExpressions || !Ident || !ForceElement) return false;
  return ForceElement->ElementDependsOnIdentifier(Ident->Name());
}

bool TSimCustomScalarFrc::IsFrictionForce() const {
  if (fForceType == model::sftForceList) return ForceElement && ForceElement->IsFrictionForce();
  return fForceType == model::sftFriction || fForceType == model::sftEFriction || fForceType == model::sftFriction2;
}

void TSimCustomScalarFrc::AddDiffFrc(std::vector<TObject*>& List) const {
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
  if (s && ifrc >= 1 && ifrc <= s->JointFrcList.Count())
    e = dynamic_cast<TSimCustomScalarFrc*>(s->JointFrcList.Get(ifrc - 1));
  if (e) {
    if (f) *f = e->Value;
    return;
  }
  if (f) *f = 0;
  SimulationErrorCode = 1000;
  // Called from user code: nothing may be thrown back into it.
  try {
    base::ShowSimulationError(1002, "InitJFrc", 1);
  } catch (...) {
  }
}

}  // namespace zq::sim
