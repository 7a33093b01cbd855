#pragma once
// The text-document half of the office export: tables and charts as .docx
// files (a zip package of our own XML). A table is auto-formatted as a grid
// (borders on every cell, a bold heading row) under an optional
// right-aligned title line; a chart is a scatter chart with lines and no
// markers on a white plot area, with its values in an embedded workbook laid
// out as a chart data sheet (row 1 the first series' abscissae from column
// 2, then a row per series: its name, then its values).

#include <string>
#include <vector>

#include "graphs/office/OfficeExport.h"

namespace zq::ui {
class TListView;
}

namespace zq::graphs {

// Rows of cells; the first row's length is the number of columns (shorter
// rows are filled with empty cells).
using TWordTable = std::vector<std::vector<std::string>>;

// The writers (false after reporting: text 206 for an empty table, the file
// error otherwise).
bool WriteTableToDocx(const std::string& FileName, const TWordTable& Table, const std::string& Title);
bool WriteChartArrayToDocx(const std::string& FileName, const TZQChartArray& Charts);
// The table of a report-style list view: the column captions, then a row
// per item (its caption and sub-items).
TWordTable ListViewTable(const ui::TListView& ListView);

// The entry points of the windows: ask for the file in the model's folder,
// write it and open it (never in unattended runs).
void ExportTableToWord(const TWordTable& Table, const std::string& Title);
void ExportListViewToWord(const ui::TListView& ListView);
void ExportChartArrayToWord(const TZQChartArray& Charts, const std::string& Title, const std::string& XAxisTitle,
                            const std::string& YAxisTitle);

}  // namespace zq::graphs
