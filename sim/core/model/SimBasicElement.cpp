/*
 * Links a simulation element to its input element and keeps the parameters given as expressions up
 * to date. Texts are registered first, with the address of the double each one feeds;
 * RefreshExpressions then evaluates them by list position and records in ModifiedSymbolic whether
 * a value moved. SetRapidRefresh compiles the same list into evaluators in the same order, so
 * texts have to be registered before the first switch-on. The subsystem number found in the
 * constructor later leads to the tree that answers the predictor mode and right-hand-side queries.
 */
#include "sim/core/model/SimBasicElement.h"

#include <cmath>

#include "base/TextUtils.h"
#include "expr/ExpressionText.h"
#include "expr/Parser.h"
#include "model/elements/BasicElement.h"
#include "model/elements/ExpressionValues.h"
#include "model/elements/Identifiers.h"
#include "model/forces/SpecialForce.h"
#include "model/joints/Joint.h"
#include "model/object/ZQCustomObject.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/TreeInfo.h"

namespace zq::sim {

namespace {

// The line's object carries the address of the double it feeds.
double* TargetOf(const TStringList& List, int i) { return reinterpret_cast<double*>(List.Objects(i)); }

// Blank text counts as the constant 0. When the result is false, v is 0 and the caller has to
// evaluate the text as an expression.
bool IsConstantText(const std::string& Text, double& v) {
  const std::string t = Trim(Text);
  v = 0;
  if (t.empty()) return true;
  if (!base::IsRealNumber(t)) return false;
  TryTextToFloat(t, v);
  return true;
}

TTreeInfo* TreeOfSubsystem(int s) {
  TSimSubsystem* ss = GetSimSubsystem(s);
  return ss ? ss->ssTreeInfo : nullptr;
}

}  // namespace

TSimBasicElement::TSimBasicElement(model::TBasicElement* AParent) : Parent(AParent) {
  if (!Parent) return;
  const bool joint = Parent->Is<model::TJoint>() && !Parent->Is<model::TSpecialFrc>();
  // The first simulation element to arrive keeps the link; later ones for the same input element
  // leave it alone.
  if (!joint && !Parent->SimulationElement) Parent->SimulationElement = this;
  if (model::TZQCustomObject* owner = Parent->ElOwner()) {
    // An owner nested in another object uses the number of its main owner. If no owner is found
    // and Parent is no model object itself, isubsParent keeps its default of 1.
    if (model::TZQCustomObject* top = owner->MainOwner() ? owner->MainOwner() : owner) isubsParent = top->SimGlobalIndex();
  } else if (auto* obj = dynamic_cast<model::TZQCustomObject*>(Parent)) {
    isubsParent = obj->SimGlobalIndex();
  }
}

TSimBasicElement::~TSimBasicElement() {
  if (!Parent) return;
  // The link is cleared only if it still points here, so destroying a second element of the same
  // parent does not unlink the first.
  if (Parent->SimulationElement == this) Parent->SimulationElement = nullptr;
  if (auto* j = dynamic_cast<model::TJoint*>(Parent); j && j->SimulJoint == static_cast<void*>(this))
    j->SimulJoint = nullptr;
}

model::TIdentifierList* TSimBasicElement::GetIdentList() const {
  if (!Parent) return nullptr;
  model::TZQCustomObject* owner = Parent->ElOwner();
  return owner ? owner->IdentifierList.get() : nullptr;
}

void TSimBasicElement::AddToRefreshStringList(const std::string& Text, double* Target) {
  double v = 0;
  if (IsConstantText(Text, v)) {
    if (Target) *Target = v;
    return;
  }
  if (Target) *Target = 0;
  // Only the address is kept, so the double must not move or be destroyed while its text is
  // listed.
  RefreshStringList.AddObject(Text, reinterpret_cast<TObject*>(Target));
}

void TSimBasicElement::RefreshExpressions(bool) {
  ModifiedSymbolic = false;
  // Without both compiled lists the slow path is used, even with the flag on.
  const bool rapid = fRapidRefresh && RefreshAddresses && RefreshList;
  for (int i = 0; i < RefreshStringList.Count(); ++i) {
    double x = 0;
    double* target = nullptr;
    if (rapid) {
      x = RefreshList->GetEvaluate(i);
      target = i < int(RefreshAddresses->size()) ? (*RefreshAddresses)[size_t(i)] : nullptr;
    } else {
      model::TIdentifierList* idents = GetIdentList();
      try {
        x = idents ? model::GetExpressionValue(idents, RefreshStringList[i]) : 0.0;
      } catch (const EFatalError&) {
        throw;
      } catch (...) {
        x = 0;
      }
      target = TargetOf(RefreshStringList, i);
    }
    // The comparison is with the stored value, so small drifts add up: steps of 4e-13 are ignored
    // twice and written at the third, when the gap is 1.2e-12.
    if (target && std::fabs(*target - x) > 1e-12) {
      *target = x;
      ModifiedSymbolic = true;
    }
  }
}

void TSimBasicElement::AddRapidRefreshFormula(const std::string& Text, double* Target) {
  double v = 0;
  // A constant takes no slot. AddToRefreshStringList lists no constants, so slot i still belongs
  // to line i.
  if (IsConstantText(Text, v)) return;
  if (!expr::GlobalParser) expr::CreateGlobalParser();
  expr::TParser& parser = *expr::GlobalParser;
  // The parser is one global object, so it is cleared before use and again on both ways out.
  parser.Clear();
  if (Parent) {
    if (model::TZQCustomObject* owner = Parent->ElOwner()) {
      if (owner->IdentifierList) parser.OnGetIdentifierReference = owner->IdentifierList->ValueReferenceHandler();
      parser.OnGetVariableReference = owner->VariableReferenceHandler();
    }
  }
  if (!RefreshList) RefreshList = std::make_unique<expr::TEvaluatorList>();
  if (!RefreshAddresses) RefreshAddresses = std::make_unique<std::vector<double*>>();
  try {
    RefreshList->AddFormula(Text);
  } catch (const EFatalError&) {
    parser.Clear();
    throw;
  } catch (...) {
    // The slot stays empty and evaluates to 0.
  }
  // The address is added even after a failed formula, or every later slot would feed the wrong
  // double.
  RefreshAddresses->push_back(Target);
  parser.Clear();
}

void TSimBasicElement::SetRapidRefresh(bool Value) {
  if (!CanRapidRefresh || Value == fRapidRefresh) return;
  fRapidRefresh = Value;
  if (!Value) return;
  // Compiled once: a second switch-on after a switch-off reuses the list.
  if (RefreshList && RefreshAddresses) return;
  for (int i = 0; i < RefreshStringList.Count(); ++i)
    AddRapidRefreshFormula(RefreshStringList[i], TargetOf(RefreshStringList, i));
}

bool TSimBasicElement::ElementDependsOnIdentifier(model::TIdentifier* Ident, bool) {
  if (!Ident || !Ident->Owner || !Parent) return false;
  model::TZQCustomObject* model = Ident->Owner->Owner;
  // An identifier of the same name in another model object does not count as a dependency.
  if (!model || Parent->ElOwner() != model) return false;
  for (int i = 0; i < RefreshStringList.Count(); ++i)
    if (expr::ExpressionUsesIdentifier(RefreshStringList[i], Ident->Name())) return true;
  return false;
}

bool TSimBasicElement::bePredictor() const {
  // The tree is looked up at each call, so a tree attached to the subsystem later is picked up.
  TTreeInfo* t = TreeOfSubsystem(isubsParent);
  return t ? t->PredictorMode : false;
}

int TSimBasicElement::beNRight() const {
  TTreeInfo* t = TreeOfSubsystem(isubsParent);
  return t ? t->NRightEquations() : 1;
}

}  // namespace zq::sim
