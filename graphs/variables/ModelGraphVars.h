#pragma once
// Graph variables of the open simulation model for a variable graph window:
// the variables of a list file, or the coordinates of every subsystem.

#include <string>

namespace zq::results {
class TVariableList;
}

namespace zq::graphs {

class TZQVarGraphs;
class TCustomGraphVar;
// Moves every variable of the list (page after page) into the window as a
// graph variable with the standard events; the list keeps its pages, its
// variables lose their data objects. The number added.
int AddListVariables(TZQVarGraphs& Window, results::TVariableList& List);
// One graph variable per generalized coordinate of every subsystem of the
// open model, in subsystem and coordinate order; the number added.
int AddCoordinateVariables(TZQVarGraphs& Window);
// Reads the list file (".var" with the model open: variables the model
// lacks are left out with the compatibility message; ".tgr": the stored
// values as static curves) into the window. False, with Error naming the
// file, when it cannot be read.
bool AddVariablesFromFile(TZQVarGraphs& Window, const std::string& FileName, std::string& Error);

}  // namespace zq::graphs
