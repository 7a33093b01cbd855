/*
 * Evaluates scalar forces that are defined outside the law classes: by a formula, by a routine in
 * a library, or by the other laws gathered in a list. Constructors and SetNumeric prepare the
 * source, and compute then turns x, v and t into a force and its two derivatives. Work tied to the
 * run goes through the hooks set in the constructors, which a list passes on to its members. A
 * library law keeps its own copy of parameters and stored variables, pushes both before computing
 * and takes the stored variables back at step end.
 */
#include "sim/forcelaws/ExpressionScalarLaws.h"

#include <algorithm>
#include <cmath>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "expr/ExpressionText.h"
#include "model/forces/ForceLaws.h"
#include "model/forces/LibraryForce.h"
#include "model/forces/ScalarForce.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/Format.h"
#include "sim/core/MainObject.h"
#include "sim/forcelaws/ScalarForceElement.h"
#include "sim/forcelaws/SubsLibraryCalls.h"

namespace zq::sim {

namespace {

// An absolute step, used for x and v alike and not scaled to their size. For a force 1000*x*x at x
// = 0.1 the two values are 10 and 10.0020001, so the slope comes out as 200.01 instead of the
// exact 200.
constexpr double DiffStep = 1e-5;

}  // namespace

// ------------------------------------------------------------- expression

TExpressionScalarFrc::TExpressionScalarFrc(model::TBasicElement* AParent) : TBasicScalarForce(AParent) {
  OnSimulationStarts = [this] { SimulationStart(); };
}

// The type of the record decides the source. With any other record numeric keeps its value, and
// compute then gives 0 while it is true.
void TExpressionScalarFrc::SetNumeric() {
  if (auto* p = dynamic_cast<model::TBFrcExpression*>(Parent)) {
    numeric = true;
    try {
      p->InitRapidParser();
    } catch (const std::exception&) {
      // The formula stays empty and evaluates to 0.
    }
    return;
  }
  if (auto* p = dynamic_cast<model::TBFrcExternal*>(Parent)) {
    numeric = false;
    model::TZQCustomObject* owner = p->GetElOwner();
    // The handler belongs to the outermost model object; the direct owner stands in when it
    // reports no main owner. A record without an owner leaves top null, the cast fails and no
    // handler is called.
    model::TZQCustomObject* top = owner ? owner->GetMainOwner() : nullptr;
    if (!top) top = owner;
    if (auto* mbs = dynamic_cast<model::TZQMBSObject*>(top); mbs && mbs->ONExternalFunction) mbs->ONExternalFunction(p);
  }
}

void TExpressionScalarFrc::SimulationStart() {
  auto* p = dynamic_cast<model::TBFrcExpression*>(Parent);
  // An existing EvaluatorList means the formula is already compiled, so it is kept. A failure here
  // is swallowed because Evaluate tries again.
  if (!numeric || !p || p->EvaluatorList) return;
  try {
    p->InitRapidParser();
  } catch (const std::exception&) {
  }
}

// Parent must be an expression record, since the cast is unchecked; compute tests this before
// calling. The formula reads x and v from the record, so both are written before evaluation. While
// EvaluatorList stays null, each call tries to compile again.
double TExpressionScalarFrc::Evaluate(double x, double v) {
  auto* p = static_cast<model::TBFrcExpression*>(Parent);
  p->CurrentX = x;
  p->CurrentV = v;
  if (!p->EvaluatorList) {
    try {
      p->InitRapidParser();
    } catch (const std::exception&) {
    }
  }
  if (!p->EvaluatorList || p->EvaluatorList->Count() < 1) return 0;
  return p->EvaluatorList->GetEvaluate(0);
}

void TExpressionScalarFrc::compute(double x, double v, double t, double& Value, double& dValueX, double& dValueV) {
  // Cleared first, so every return below leaves zero derivatives unless the differences are taken.
  dValueX = dValueV = 0;
  if (!numeric) {
    Value = SubsCalcBiFrc(indexForce(), isubsParent, x, v, t);
    if (UseJacobians) {
      dValueX = (SubsCalcBiFrc(indexForce(), isubsParent, x + DiffStep, v, t) - Value) / DiffStep;
      dValueV = (SubsCalcBiFrc(indexForce(), isubsParent, x, v + DiffStep, t) - Value) / DiffStep;
    }
    return;
  }
  if (!dynamic_cast<model::TBFrcExpression*>(Parent)) {
    Value = 0;
    return;
  }
  Value = Evaluate(x, v);
  if (UseJacobians) {
    dValueX = (Evaluate(x + DiffStep, v) - Value) / DiffStep;
    dValueV = (Evaluate(x, v + DiffStep) - Value) / DiffStep;
    Evaluate(x, v);  // the record keeps the state of the value
  }
}

// Only a formula can name an identifier; an external-function record answers false for any name.
bool TExpressionScalarFrc::ElementDependsOnIdentifier(const std::string& aName) {
  auto* p = dynamic_cast<model::TBFrcExpression*>(Parent);
  return p && expr::ExpressionUsesIdentifier(p->Expression, aName);
}

// ------------------------------------------------------------------- list

TListScalarFrc::TListScalarFrc(model::TBasicElement* AParent) : TBasicScalarForce(AParent) {
  // All members share one force index, by which an external routine is chosen. A second external
  // member would call the same routine again and count its force twice.
  bool external = false;
  if (auto* p = dynamic_cast<model::TBFrcList*>(AParent))
    for (int i = 0; i < p->DataList.Count(); ++i) {
      model::TBFrcSingle* item = p->DataList[i];
      model::TScalarForce* single = item ? item->SingleForce : nullptr;
      if (!single) continue;
      const int kind = single->ForceType();
      // The range test must come before the table lookup, as kind is used as the index. Skipped
      // items leave no gap in FrcList, so a member's index can differ from its item's index in
      // DataList.
      if (kind < 1 || kind > 16 || !ScalarLawClasses[size_t(kind)]) continue;
      if (kind == model::sftExternal) {
        if (external) continue;
        external = true;
      }
      std::unique_ptr<TBasicScalarForce> member(ScalarLawClasses[size_t(kind)](single->Force()));
      if (!member) continue;
      member->SetindexForce(fIndexForce);
      FrcList.push_back(std::move(member));
    }
  // Must follow the loop, because it hands the main parent to the members already in FrcList.
  SetMainParent(fMainParent);
  // Each member's hook is looked up when the event occurs, so one assigned after construction is
  // still called and an empty one is skipped.
  OnSingleStepEnd = [this] {
    for (auto& m : FrcList)
      if (m->OnSingleStepEnd) m->OnSingleStepEnd();
  };
  OnSimulationStarts = [this] {
    for (auto& m : FrcList)
      if (m->OnSimulationStarts) m->OnSimulationStarts();
  };
  OnSimulationEnd = [this] {
    for (auto& m : FrcList)
      if (m->OnSimulationEnd) m->OnSimulationEnd();
  };
}

TBasicScalarForce* TListScalarFrc::Member(int Index) const {
  return Index >= 0 && Index < int(FrcList.size()) ? FrcList[size_t(Index)].get() : nullptr;
}

void TListScalarFrc::SetindexForce(int Value) {
  TBasicScalarForce::SetindexForce(Value);
  for (auto& m : FrcList) m->SetindexForce(Value);
}

void TListScalarFrc::SetSimParent(TSimCustomScalarFrc* Value) {
  TBasicScalarForce::SetSimParent(Value);
  for (auto& m : FrcList) m->SetSimParent(Value);
}

void TListScalarFrc::SetMainParent(model::TBasicElement* Value) {
  TBasicScalarForce::SetMainParent(Value);
  for (auto& m : FrcList) m->SetMainParent(Value);
}

void TListScalarFrc::RefreshExpressions(bool ForcesOnly) {
  for (auto& m : FrcList) m->RefreshExpressions(ForcesOnly);
}

void TListScalarFrc::SetNumeric() {
  for (auto& m : FrcList)
    if (dynamic_cast<TExpressionScalarFrc*>(m.get())) m->SetNumeric();
}

void TListScalarFrc::compute(double x, double v, double t, double& Value, double& dValueX, double& dValueV) {
  Value = dValueX = dValueV = 0;
  for (auto& m : FrcList) {
    double F = 0, dx = 0, dv = 0;
    m->compute(x, v, t, F, dx, dv);
    Value += F;
    dValueX += dx;
    dValueV += dv;
  }
}

double TListScalarFrc::compute_sin(double x, double v, double t, double f, double a) {
  double sum = 0;
  for (auto& m : FrcList) sum += m->compute_sin(x, v, t, f, a);
  return sum;
}

void TListScalarFrc::LocalAddToRefreshStringList(TStringList& List) {
  for (auto& m : FrcList) m->LocalAddToRefreshStringList(List);
}

bool TListScalarFrc::ElementDependsOnIdentifier(const std::string& aName) {
  return std::any_of(FrcList.begin(), FrcList.end(), [&](auto& m) { return m->ElementDependsOnIdentifier(aName); });
}

// Looks at the record's items and not at FrcList, so a friction item counts even if no member was
// made for it.
bool TListScalarFrc::IsFrictionForce() const {
  auto* p = dynamic_cast<model::TBFrcList*>(Parent);
  if (!p) return false;
  for (int i = 0; i < p->DataList.Count(); ++i) {
    model::TBFrcSingle* item = p->DataList[i];
    if (!item || !item->SingleForce) continue;
    const int kind = item->SingleForce->ForceType();
    if (kind >= 2 && kind <= 4) return true;
  }
  return false;
}

// ---------------------------------------------------------------- library

TLibraryScalarFrc::TLibraryScalarFrc(model::TBasicElement* AParent) : TBasicScalarForce(AParent) {
  if (auto* p = dynamic_cast<model::TBFrcLibrary*>(AParent)) {
    BfrcInterface = p->BFrcInterface();
    nParameters.assign(size_t(p->ParameterValues.Count()), 0.0);
  }
  // Stored variables are used only if the library can report both their number and their values.
  // Otherwise the count stays 0, and a negative count is also taken as 0.
  if (BfrcInterface && BfrcInterface->lProc_GetStoredVars && BfrcInterface->lProc_GetNumStoredVars) {
    int32_t n = 0, status = 0;
    BfrcInterface->lProc_GetNumStoredVars(&n, &status);
    NStoredVars = std::max(n, 0);
    StoredVariables.assign(size_t(NStoredVars), 0.0);
  }
  OnSimulationStarts = [this] { SimulationStarts(); };
  OnSimulationEnd = [this] { SimulationEnd(); };
  OnSingleStepEnd = [this] { SingleStepEnd(); };
}

void TLibraryScalarFrc::LocalAddToRefreshStringList(TStringList& List) {
  auto* p = dynamic_cast<model::TBFrcLibrary*>(Parent);
  if (!p) return;
  // The list receives the addresses of the elements, so nParameters must not be resized after
  // this. Both bounds are tested because the vector got its size from the record at construction.
  for (int i = 0; i < p->ParameterValues.Count() && size_t(i) < nParameters.size(); ++i)
    AddExpressionParameter(List, p->ParameterValues[i], &nParameters[size_t(i)]);
}

void TLibraryScalarFrc::RefreshExpressions(bool ForcesOnly) {
  (void)ForcesOnly;
  if (!BfrcInterface) return;
  for (size_t i = 0; i < nParameters.size(); ++i) BfrcInterface->SetParameter(int(i), nParameters[i]);
}

// Needs a non-null interface with lProc_GetY, which compute checks. The inputs travel in VarData,
// and value starts at 0 in case the routine writes nothing.
double TLibraryScalarFrc::GetY(double t) {
  double value = 0;
  int32_t status = 0;
  BfrcInterface->lProc_GetY(t, VarData, nullptr, &value, &status);
  return value;
}

void TLibraryScalarFrc::compute(double x, double v, double t, double& Value, double& dValueX, double& dValueV) {
  Value = dValueX = dValueV = 0;
  if (!BfrcInterface || !BfrcInterface->lProc_GetY) {
    // fWarned is never cleared, so the message does not return in later runs of the same law
    // object.
    if (!fWarned) {
      fWarned = true;
      auto* p = dynamic_cast<model::TBFrcLibrary*>(Parent);
      base::ShowProgramMessage(Format(base::LocalisedStrings(2881), {p ? p->BfrcLibraryType() : std::string()}),
                               base::mtWarning, {base::mbOK}, 0, false);
    }
    return;
  }
  VarData[0] = x;
  VarData[1] = v;
  VarData[2] = 0;
  int32_t status = 0;
  // No more parameters than the law holds.
  const int n = std::min<int>(BfrcInterface->NParameters, int(nParameters.size()));
  // Repeated at every evaluation, since another law using the same library may have left its own
  // values there.
  if (BfrcInterface->lProc_SetParameters && n > 0) BfrcInterface->lProc_SetParameters(n, nParameters.data(), &status);
  // StoredVariables changes only at step end, so repeated evaluations within one step all start
  // from the same stored values.
  if (BfrcInterface->lProc_SetStoredVars)
    BfrcInterface->lProc_SetStoredVars(NStoredVars, StoredVariables.empty() ? nullptr : StoredVariables.data(),
                                       &status);
  Value = GetY(t);
  if (UseJacobians) {
    VarData[0] = x + DiffStep;
    dValueX = (GetY(t) - Value) / DiffStep;
    // x is restored before v is shifted, so each difference varies one input alone. After the last
    // line VarData again holds the point asked for.
    VarData[0] = x;
    VarData[1] = v + DiffStep;
    dValueV = (GetY(t) - Value) / DiffStep;
    VarData[1] = v;
  }
}

// Copies what the library holds at this moment; compute pushes these values back during the next
// step.
void TLibraryScalarFrc::SingleStepEnd() {
  if (!BfrcInterface || !BfrcInterface->lProc_GetStoredVars || StoredVariables.empty()) return;
  int32_t status = 0;
  BfrcInterface->lProc_GetStoredVars(StoredVariables.data(), &status);
}

// Each law forwards the call itself, so a library serving two laws is told of the start twice, and
// likewise of the end.
void TLibraryScalarFrc::SimulationStarts() {
  if (BfrcInterface && BfrcInterface->lProc_SimulationStarts) BfrcInterface->lProc_SimulationStarts();
}

void TLibraryScalarFrc::SimulationEnd() {
  if (BfrcInterface && BfrcInterface->lProc_SimulationStops) BfrcInterface->lProc_SimulationStops();
}

}  // namespace zq::sim
