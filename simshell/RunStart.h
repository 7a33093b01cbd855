#pragma once
// The run settings the simulation inspector adds to the driver's own (the
// result-file switch, name and precision and the automatic variable list are
// the driver's SaveXVA, XVAName, DoubleXVA and UseAutoVars), and the pure
// rules of a run's start: the variable list's file and the information page.

#include <string>
#include <vector>

#include "sim/core/RunSettings.h"

namespace zq::simshell {

// Show the disabled force elements before a run (on until the user turns
// the list off): the run settings' own switch.
using sim::InformDisabledForces;

// The file and name of the run's variable list for a start. Name is the
// list name kept by the variable-list window, FileName the list's current
// file, ModelFolder the model's folder:
//  - a plain name: the model folder, the name and ".var";
//  - a name with a folder part: that name and ".var" (the name is already
//    a path; joining it to the old folder would give a path that does not
//    exist);
//  - no name: the file stays, the name becomes its file-name part.
struct TVariableListNaming {
  std::string FileName;
  std::string Name;
};
TVariableListNaming VariableListForRun(const std::string& Name, const std::string& FileName,
                                       const std::string& ModelFolder);

// The information page of the inspector for the open simulation model: a
// label padded with blanks to 25 characters followed by its value, ending
// with an empty line. FinishCondition is the first finish condition's
// variable, operation and value joined by blanks; VariableListFile the
// automatic variable list's file (empty: no list).
std::vector<std::string> InspectorInformation(const std::string& FinishCondition,
                                              const std::string& VariableListFile);
// The name of an integration method on the information page ("" for a code
// without one).
std::string InformationMethodName(int Method);
// The total mass on the information page: fixed-point with 3 decimals
// above 1, else general format.
std::string InformationMassText(double Mass);
// Label padded with blanks to at least 25 characters, then the value.
std::string InformationLine(const std::string& Label, const std::string& Value);

}  // namespace zq::simshell
