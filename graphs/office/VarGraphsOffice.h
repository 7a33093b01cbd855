#pragma once
// The office and file services of a variable graph window's list of
// variables: the chart series of curves, the savers by the save dialog's
// filter, and the window's own CSV command, which saves to a file whose type
// picks the saver (.txt, .way, .tgr, .csv, .dxf).

#include <string>
#include <vector>

#include "graphs/office/OfficeExport.h"
#include "results/ValuesExport.h"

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
// The window's variables as the CSV writer takes them: each with its
// selection, visibility, values and sub-variables.
std::vector<results::TListedVariable> ListedVars(TZQVarGraphs& Window);
// Writes the window's selected variables that allow CSV export (the visible
// ones when none is selected) to a CSV file with "," between the fields, in
// the window's number format and with its axis texts as column titles.
void SaveGraphVarsAsCSV(TZQVarGraphs& Window, const std::string& FileName);
// The save command of the list: the dialog shows the file type FilterIndex
// first (1 text, 2 raw values, 3 .tgr, 4 CSV, 5 DXF); the chosen file's type
// picks the saver.
void SaveListVarsToFile(TZQVarGraphs& Window, int FilterIndex);

// The spreadsheet export of the variables list windows (results/ui): the
// registration check of the office classes, the program-wide options and
// ExportChartArrayToExcel over the lists' series. Remove empties it.
void InstallVarsListOfficeExport();
void RemoveVarsListOfficeExport();

}  // namespace zq::graphs
