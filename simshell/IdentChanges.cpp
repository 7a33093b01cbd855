/*
 * Carries changed identifier values from the model objects into the running simulation. Most entry
 * points first alter identifiers in the model and then call IdentifiersChanged, which copies the
 * values into the subsystem arrays before anything computed from them is renewed.
 * EquateIdentifiers and IdentifiersChangedShort take shorter routes with fewer steps. Where a
 * person has to choose among several identifiers or elements, the question goes through the hooks
 * in IdentChangeServices, and a cancelled choice changes nothing. The state shared by these routes
 * is sim::MainObject, the current simulation model and the hook record.
 */
#include "simshell/IdentChanges.h"

#include <memory>

#include "base/LocalisedStrings.h"
#include "expr/IdentMacros.h"
#include "model/elements/BasicElement.h"
#include "model/elements/Identifiers.h"
#include "model/object/SameNameElements.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Strings.h"
#include "sim/core/MainObject.h"
#include "sim/core/model/ExternalLibraries.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/integration/eom/TreeEquations.h"
#include "simshell/ShellRedraw.h"

namespace zq::simshell {

namespace {

// Step 1 of the propagation: the identifier values of every subsystem's
// model object and its included sub-models into the subsystem's array.
void CopyIdentifierValues() {
  if (!sim::MainObject) return;
  for (int i = 1; i <= sim::SimSubsystemCount(); ++i) {
    sim::TSimSubsystem* ss = sim::GetSimSubsystem(i);
    if (!ss || !ss->Owner) continue;
    // Subsystems are numbered from 1, while the position in each subsystem's array starts again at
    // 0.
    int index = 0;
    sim::MainObject->GetIdentValues(ss->Owner, index, i);
  }
}

// The expressions at once with AutoRefresh, else a pending refresh.
void RefreshOrMark() {
  if (!sim::MainObject) return;
  if (sim::MainObject->AutoRefresh)
    sim::MainObject->RefreshExpressions(false);
  else
    sim::MainObject->NeedRefresh = true;
}

// An unset hook answers false just like a cancelled window, so callers need only one way out.
bool Choose(int Caption, const std::vector<std::string>& Items, std::vector<bool>& Ticks) {
  const auto& choose = IdentChangeServices().ChooseItems;
  return choose && choose(base::LocalisedStrings(Caption), Items, Ticks);
}

}  // namespace

TIdentChangeServices& IdentChangeServices() {
  // Built on the first call, so hooks can be filled in at any stage of start-up; every caller gets
  // the same record.
  static TIdentChangeServices services;
  return services;
}

model::TZQMBSObject* CurrentSimulationModel() { return dynamic_cast<model::TZQMBSObject*>(sim::SimulationModelObject); }

void IdentifiersChanged() {
  CopyIdentifierValues();
  if (sim::MainObject) sim::MainObject->ComputeIdentControl(false);
  sim::ParCalcAllSubsystems();
  SendUserCalcMessage(220);
  SendUserCalcMessage(221);
  // Second pass: whatever the user routines changed in answer to messages 220 and 221 enters the
  // parameters before the expressions and windows are renewed.
  sim::ParCalcAllSubsystems();
  RefreshOrMark();
  RecomputeAndRedraw();
  if (sim::SimulExternalLibraries) sim::SimulExternalLibraries->SetParameters();
  if (IdentChangeServices().RefreshLibraryParameterList) IdentChangeServices().RefreshLibraryParameterList();
  if (model::TZQMBSObject* m = CurrentSimulationModel()) m->SetModified(true);
}

// Leaves out the identifier controls, messages 220 and 221, the external libraries and the
// modified mark; a caller that needs those has to use IdentifiersChanged.
void IdentifiersChangedShort() {
  CopyIdentifierValues();
  sim::ParCalcAllSubsystems();
  if (sim::MainObject) sim::MainObject->RefreshExpressions(false);
  RecomputeAndRedraw();
}

bool EquateIdentifiers(const std::string& IdenName, double Value) {
  for (int i = 1; i <= sim::SimSubsystemCount(); ++i) {
    sim::TSimSubsystem* ss = sim::GetSimSubsystem(i);
    if (!ss || !ss->Owner) continue;
    ss->Owner->SetIdentValue(IdenName, Value, true);
    // The copy follows the assignment within the same pass, since the subsystem's array would
    // otherwise keep the old value. The parameter routines are not run on this route.
    if (sim::MainObject) {
      int index = 0;
      sim::MainObject->GetIdentValues(ss->Owner, index, i);
    }
  }
  RefreshOrMark();
  RecomputeAndRedraw();
  return true;
}

bool EquateSelectedIdent(const std::string& Name, double Value, model::TIdentifier* Ident) {
  model::TZQMBSObject* m = CurrentSimulationModel();
  if (!m) return false;
  if (!model::SetSimilarIdentifiersValue(m, Name, Value, Ident, false)) return false;
  IdentifiersChanged();
  return true;
}

bool ShouldEquateSelectedIdent(const std::string& Name) {
  model::TZQMBSObject* m = CurrentSimulationModel();
  if (!m) return false;
  TStringList list;
  m->GetSimilarIdents(Name, false, list);
  return list.Count() > 1;
}

void ChangeSingleIdentifier(const std::string& IName, model::TZQCustomObject* IOwner, double IValue) {
  if (!IOwner || !IOwner->IdentifierList) return;
  model::TIdentifier* id = IOwner->IdentifierList->FindByName(IName);
  // An equal value ends here, which spares the whole propagation when nothing would change.
  if (!id || !id->Numerical() || id->Value() == IValue) return;
  id->SetExpression(FloatToStr(IValue));
  IdentifiersChanged();
}

void IdentMessage() {
  // Sent before the propagation, so that identifier values the user routines set on message 90 are
  // copied along with the others.
  SendUserCalcMessage(90);
  IdentifiersChanged();
}

void AutoRefreshChanged() {
  // Only the switch flips: a refresh already pending in NeedRefresh is not carried out here.
  if (sim::MainObject) sim::MainObject->AutoRefresh = !sim::MainObject->AutoRefresh;
}

std::vector<model::TBasicElement*> ChooseSelectedOfTheSameName(numerics::TElementType eType,
                                                              model::TBasicElement* Element) {
  std::vector<model::TBasicElement*> chosen;
  model::TZQMBSObject* m = CurrentSimulationModel();
  if (!m || !Element) return chosen;
  std::unique_ptr<TStringList> candidates = model::ListElementsOfSameName(m, Element->Name(), eType, Element);
  if (!candidates || candidates->Count() == 0) return chosen;
  std::vector<std::string> items;
  for (int i = 0; i < candidates->Count(); ++i) items.push_back((*candidates)[i]);
  // Ticks run parallel to the candidates and all start set, so a plain OK takes every one of them.
  std::vector<bool> ticks(items.size(), true);
  if (!Choose(844, items, ticks)) return chosen;
  for (int i = 0; i < candidates->Count(); ++i)
    if (size_t(i) < ticks.size() && ticks[size_t(i)])
      if (auto* e = dynamic_cast<model::TBasicElement*>(candidates->Objects(i))) chosen.push_back(e);
  return chosen;
}

void MakeIdentMacros(int isubs, int iMacros, int iValue, bool AnyWay) {
  model::TZQMBSObject* m = CurrentSimulationModel();
  sim::TSimSubsystem* ss = sim::GetSimSubsystem(isubs);
  // isubs counts from 1, but iMacros and iValue count from 0; an index out of range ends the call
  // silently.
  if (!m || !ss || iMacros < 0 || iMacros >= ss->IdentMacros.Count()) return;
  auto* macro = dynamic_cast<expr::TIdentMacros*>(ss->IdentMacros.Get(iMacros));
  if (!macro || iValue < 0 || iValue >= int(macro->Values.size())) return;
  const std::vector<double>& row = macro->Values[size_t(iValue)];
  std::vector<std::string> items;
  std::vector<model::TIdentifier*> idents;
  std::vector<double> values;
  for (size_t j = 0; j < macro->Identifiers.size(); ++j) {
    const std::string shortName = expr::NameAfterLastDot(macro->Identifiers[j].Name);
    // A row shorter than the identifier list is filled up with zeros: with two identifiers and the
    // row {1.5}, the second is offered 0.
    const double value = j < row.size() ? row[j] : 0.0;
    TStringList similar;
    m->GetSimilarIdents(shortName, true, similar);
    for (int k = 0; k < similar.Count(); ++k) {
      items.push_back(similar[k] + " := " + FloatToStrGeneral(value, 12));
      // An object that is no identifier is stored as null instead of being left out, because
      // items, idents and values must stay aligned by index.
      idents.push_back(dynamic_cast<model::TIdentifier*>(similar.Objects(k)));
      values.push_back(value);
    }
  }
  // A single entry without AnyWay is neither shown nor applied.
  if (items.size() > 1 || (items.size() == 1 && AnyWay)) {
    std::vector<bool> ticks(items.size());
    for (size_t k = 0; k < items.size(); ++k) {
      model::TZQCustomObject* top = idents[k] ? idents[k]->ElOwner() : nullptr;
      if (top && top->MainOwner()) top = top->MainOwner();
      // Initial ticks: a macro of subsystem 1 ticks every line; one of subsystem 3 ticks only
      // identifiers whose topmost owner has SimGlobalIndex 3. The person can still change them.
      ticks[k] = isubs == 1 || (top && top->SimGlobalIndex() == isubs);
    }
    if (!Choose(27, items, ticks)) return;
    bool changed = false;
    for (size_t k = 0; k < items.size(); ++k) {
      if (k >= ticks.size() || !ticks[k] || !idents[k] || !idents[k]->Numerical()) continue;
      // The value as the line shows it, after its first ":=".
      const std::string& line = items[k];
      // The number is read back from the text, so it carries the 12 digits shown: a macro value of
      // 1/3 is applied as 0.333333333333, and an identifier holding the full 1/3 counts as
      // different. Text that does not convert leaves its identifier alone.
      double v = values[k];
      const size_t at = line.find(":=");
      if (at != std::string::npos && !TryTextToFloat(Trim(line.substr(at + 2)), v)) continue;
      if (idents[k]->Value() == v) continue;
      idents[k]->SetValue(v);
      changed = true;
    }
    // One propagation after the loop serves all changed identifiers together.
    if (changed) IdentifiersChanged();
  }
}

}  // namespace zq::simshell
