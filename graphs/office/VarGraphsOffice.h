#pragma once
// The office and file commands of a variable graph window's list of
// variables: copy the selected curves (all when none is selected) as an
// Excel diagram, as an Excel table, into a Word document as a chart, and
// save them to a file whose type picks the saver (.txt, .way, .tgr, .dxf).

#include <string>
#include <vector>

#include "graphs/office/OfficeExport.h"

namespace zq::graphs {

class TZQVarGraphs;
class TCustomGraphVar;

// The series of the variables: headings the abscissa name (or "t") and the
// name, the series name by the options (name, comment or "name - comment").
TZQChartArray ChartArrayOfVars(const std::vector<TCustomGraphVar*>& Vars, const sim::TXLSOptions& Options);
// The selected variables of the window's list, or all of them.
std::vector<TCustomGraphVar*> OfficeCommandVars(TZQVarGraphs& Window);
// The saver of a save-dialog filter: 1 text, 2 raw values, 3 .tgr/.sgr,
// 4 DXF.
void SaveGraphVarsByFilter(TZQVarGraphs& Window, int FilterIndex, const std::vector<TCustomGraphVar*>& Vars,
                           const std::string& FileName);
// Adds the commands as the popup menu of the window's list.
void InstallOfficeCommands(TZQVarGraphs& Window);

}  // namespace zq::graphs
