#pragma once
// The office export of graph windows: curves and histogram bars go into
// spreadsheet files (.xlsx through libxlsxwriter, a table alone also as
// .ods), tables and charts into text documents (.docx). No office program is
// driven: each export asks for a file in the model's folder, writes it and
// opens it with the desktop's application for its kind (never in unattended
// runs).
//
// The workbook of a curve export holds two columns per series (abscissa and
// value, headings in row 1, points from row 2) and, unless only the table is
// asked for, a smooth scatter chart without markers over them. The template
// exports take the first chart of a template workbook, keep its formatting,
// rebuild its series list over the new values and place it at cell C5; they
// ask before exceeding 128 series or 31990 points per series (cut or thin
// out).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "numerics/DyxOArr.h"
#include "sim/core/model/SimulatorOptions.h"

namespace zq::graphs {

using numerics::TSingleArray;

// One exported series. The export reads TitleX, TitleY, SeriesName, x and y;
// the other fields are carried for the callers. The point count is the
// length of x (y holds at least as many values).
struct TZQChartData {
  int32_t Color = 0;
  std::string GraphLabel;
  bool IsInLegend = false;
  uint32_t LineStyle = 0;
  int32_t Tag = 0;
  std::string TitleX, TitleY, SeriesName;
  uint32_t Width = 0;
  TSingleArray x, y;
};
using TZQChartArray = std::vector<TZQChartData>;

// The size of a worksheet.
constexpr size_t WorksheetMaxRows = 1048576, WorksheetMaxColumns = 16384;

// The limits of the template exports.
constexpr int ExcelTemplateMaxSeries = 128;
constexpr int ExcelTemplateMaxPoints = 31990;

// Rows of a template series of N points: Count rows from the points 0, Step,
// 2 Step ... (thinned out or cut at the point limit).
struct TTemplateRows {
  int Count = 0, Step = 1;
};
TTemplateRows TemplateRows(int N, bool ThinOut);

// The question of the limit form: 0 cancel, 1 cut, 2 thin out. CanThinOut is
// false for the series limit. Replaced by tests; by default it shows
// TExelLimitForm.
extern std::function<int(const std::string& Question, bool CanThinOut)> ExcelLimitQuestion;
// Opens a written file with the desktop's application for it; by default
// the desktop's opener, not called in unattended runs. Replaced by tests.
extern std::function<void(const std::string& FileName)> OpenOfficeDocument;

// ---- the writers (FileName given; they return false after reporting)

// The values table of every series (and the chart unless TableOnly) as a new
// workbook. The chart object lies at (Left, Top) points, or at (250, 50)
// when both are 0, and is 600 by 300 points. A FileName ending in ".ods"
// writes the table alone as an OpenDocument spreadsheet. A table larger than
// a worksheet is refused with a message.
bool WriteChartArrayToFile(const std::string& FileName, const TZQChartArray& Charts, const std::string& Title,
                           const std::string& XAxisTitle, const std::string& YAxisTitle,
                           const sim::TXLSOptions& Options, int Left, int Top, bool TableOnly);
// The template exports (the limits are asked first; false when the user
// cancels or the template is unusable).
bool WriteChartArrayToTemplateFile(const std::string& FileName, const TZQChartArray& Charts, const std::string& Title,
                                   const sim::TXLSOptions& Options);
bool WriteHistogramToTemplateFile(const std::string& FileName, const TZQChartArray& Charts, const std::string& Title,
                                  const sim::TXLSOptions& Options);

// ---- the entry points of the windows (ask for the file, write, open)

void ExportChartArrayToExcel(const TZQChartArray& Charts, const std::string& Title, const std::string& XAxisTitle,
                             const std::string& YAxisTitle, const sim::TXLSOptions& Options, int Left, int Top,
                             bool TableOnly);
void ExportHistogramToExcel(const TZQChartArray& Charts, const std::string& Title, const std::string& XAxisTitle,
                            const std::string& YAxisTitle, const sim::TXLSOptions& Options);

// Office programs are files here: both class identifiers count as
// registered.
bool IsClassRegistered(const std::string& ClassID);
constexpr const char* ExcelApplicationClassID = "{00024500-0000-0000-C000-000000000046}";
constexpr const char* WordApplicationClassID = "{000209FF-0000-0000-C000-000000000046}";

// The program-wide options of the export (the simulator options' own when
// they exist, else one of this unit).
sim::TXLSOptions& GetXLSOptions();

// The shipped templates (DataFolder/templates) copied into
// WorkingFolder/templates when they are missing there (DataFolder is the
// program's library folder); true when both exist afterwards.
bool EnsureExcelTemplates(const std::string& DataFolder, const std::string& WorkingFolder);

}  // namespace zq::graphs
