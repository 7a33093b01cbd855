#pragma once
// The windows of the plotted variables, joined to the graph windows and to
// the simulation model by the program's start-up:
// - the graph variables' edit command opens the variable edit dialog;
// - the variables list windows (results::TVarListForm) get their
//   group-parameter panel, "Показать в графическом окне..." (a new graph
//   window on the selected variables), "Экпортировать данные в файл..."
//   (the graph windows' savers) and the subsystems their files are read
//   from;
// - the variable wizard's "show in a new window" makes a graph window;
// - the variables list of the graph windows exports to the office files.

#include <string>
#include <utility>
#include <vector>

namespace zq::results {
class TCustomVariable;
struct TWizardGraphWindowRequest;
}  // namespace zq::results

namespace zq::graphs {
class TZQFilterGraphs;
}

namespace zq::simshell {

// Fills the hooks above; Remove empties them.
void InstallVariableWindows();
void RemoveVariableWindows();

// A new graph window (a child of the simulation window when there is one)
// on the variables: each takes the abscissa name and is added as if
// dropped; the caption from their common caption, the axis labels from
// their names and units; shown at full view. Nil without variables.
graphs::TZQFilterGraphs* ShowVariablesInGraphWindow(const std::vector<results::TCustomVariable*>& Variables,
                                                    const std::string& AbscissaName);
// The wizard's new window on the request's variables; nil without
// variables.
graphs::TZQFilterGraphs* MakeWizardGraphWindow(results::TWizardGraphWindowRequest& Request);
// Copies of the variables with their values loaded, written by the save
// dialog's filter: 1 a text table, 2 the first variable's values as
// 4-byte floats, 3 a result description with its values file, 4 DXF.
void ExportVariablesToFile(const std::vector<results::TCustomVariable*>& Variables, int FilterIndex,
                           const std::string& FileName);
// The multibody subsystems of the simulation model after the main one:
// (number, name of its input model).
std::vector<std::pair<int, std::string>> VariableListSubsystems();

}  // namespace zq::simshell
