#pragma once
// Identifier changes during a simulation: the values a person changed in an
// identifier window, read from a parameter file, applied from a macro or
// equated across sub-models reach every simulation subsystem, the
// identifier controls, the subsystems' parameter routines, the model's
// expressions, the external libraries and the windows, always along one
// path (IdentifiersChanged). The libraries take their parameters through the
// run's library list (sim/core/model/ExternalLibraries.h); the check-list
// windows and the library window are hooks filled by the windowing layer.

#include <functional>
#include <string>
#include <vector>

#include "numerics/DyxSt.h"

namespace zq::model {
class TBasicElement;
class TIdentifier;
class TZQCustomObject;
class TZQMBSObject;
}  // namespace zq::model

namespace zq::simshell {

struct TIdentChangeServices {
  // A check-list window in multiple-choice mode with the caption Caption:
  // Ticks holds the items' ticks on entry and on a true (OK) answer the
  // ticks the person left; false when it was cancelled. Empty: cancelled.
  std::function<bool(const std::string& Caption, const std::vector<std::string>& Items, std::vector<bool>& Ticks)>
      ChooseItems;
  // The external-library window, when open, lists the parameters anew.
  std::function<void()> RefreshLibraryParameterList;

  template <class F>
  void VisitHooks(F&& Visit) {
    Visit("ChooseItems", ChooseItems);
    Visit("RefreshLibraryParameterList", RefreshLibraryParameterList);
  }
};
TIdentChangeServices& IdentChangeServices();

// The model of the simulation (null without one).
model::TZQMBSObject* CurrentSimulationModel();

// Full propagation: every subsystem's identifier values, the identifier
// controls of a step's start, the parameter routines, messages 220 and 221,
// the parameter routines again, the expressions (or NeedRefresh without
// AutoRefresh), the redraw, the external libraries, the library window and
// the model marked modified.
void IdentifiersChanged();
// The values, the parameter routines, the expressions whatever AutoRefresh
// says, and the redraw.
void IdentifiersChangedShort();
// Every subsystem's model (and its non-external sub-models) gives its
// numeric identifier IdenName the value Value; then the expressions (or
// NeedRefresh) and the redraw. Always true.
bool EquateIdentifiers(const std::string& IdenName, double Value);
// The person picks among the identifiers named Name of the current model and
// its sub-models and they take Value (Ident's comment copied); a change
// propagates. True when a value changed and was propagated; false without a
// current model or when nothing changed, so that the identifier window
// propagates a value typed into it itself.
bool EquateSelectedIdent(const std::string& Name, double Value, model::TIdentifier* Ident);
// More than one numeric identifier named Name in the current model and its
// sub-models.
bool ShouldEquateSelectedIdent(const std::string& Name);
// IOwner's numeric identifier IName takes IValue (as text) when its value
// differs, and the change propagates.
void ChangeSingleIdentifier(const std::string& IName, model::TZQCustomObject* IOwner, double IValue);
// Message 90 to every subsystem's user routine, then the propagation.
void IdentMessage();
// AutoRefresh of the simulation model toggled.
void AutoRefreshChanged();
// The elements of type eType of the current model and its sub-models that
// share Element's name (trimmed, letter case ignored), as the person ticks
// them in the check-list window (text 844); empty without candidates or on
// cancel.
std::vector<model::TBasicElement*> ChooseSelectedOfTheSameName(numerics::TElementType eType,
                                                              model::TBasicElement* Element);
// Value set iValue of macro iMacros of simulation subsystem isubs: each of
// the macro's identifiers offered by its plain name across the current model
// (" := " and the new value), the window (text 27) shown for more than one
// entry, or for one with AnyWay; the ticked identifiers whose value differs
// take the new one and the change propagates.
void MakeIdentMacros(int isubs, int iMacros, int iValue, bool AnyWay);

}  // namespace zq::simshell
