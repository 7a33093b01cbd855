#pragma once
// The per-run map from the input elements of a simulation subsystem's model
// to their simulation elements, for the force and torque values that are
// asked for at every output step: an element by its number, and the
// simulation element of an input element, by index instead of a search.
// The tables are built on first use after a run builds its subsystems and
// rebuilt whenever the element lists they stand for change (a new run, an
// edited model); a lookup allocates nothing.

#include "numerics/DyxSt.h"

namespace zq::model {
class TBasicElement;
}
namespace zq::numerics {
class TOOList;
}
namespace zq::sim {
class TSimSubsystem;
class TSimBasicElement;
}

namespace zq::results {

// Element Index (1-based) of a kind among the own elements of the
// subsystem's input model; nullptr outside them.
model::TBasicElement* LookupInputElement(sim::TSimSubsystem& Ss, numerics::TElementType Kind, int Index);
// The number of those elements.
int LookupElementCount(sim::TSimSubsystem& Ss, numerics::TElementType Kind);
// The first item of List that stands for Element; nullptr when none does.
sim::TSimBasicElement* LookupSimElement(const numerics::TOOList& List, const model::TBasicElement* Element);
// Forgets every table (the next lookups build them anew).
void ResetForceLookups();

}  // namespace zq::results
