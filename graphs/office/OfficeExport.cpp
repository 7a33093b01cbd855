/*
 * Turns series of points into spreadsheet files. The export functions ask for a name, show the
 * wait cursor, run one writer and open the result only if that writer returned true. A name ending
 * in .ods leads to XML text that is built by hand and zipped; other names go through
 * libxlsxwriter, which gets the cells first and then a chart that refers to them. The cell writers
 * and the chart ranges share one layout, series i in columns 2i and 2i + 1 below a heading row, so
 * a change to it must be made in each of them.
 */
#include "graphs/office/OfficeExport.h"

#include <xlsxwriter.h>

#include <QDesktopServices>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "base/FileDialogs.h"
#include "base/Messages.h"
#include "base/Startup.h"
#include "graphs/office/OfficeZip.h"
#include "platform/ui/Forms.h"
#include "results/ui/UiText.h"

namespace zq::graphs {

namespace fs = std::filesystem;
using office::XmlEscape;
using office::XmlNumber;
using results::FormatText;
using results::LocalText;

namespace {

const char* const SheetName = "Sheet1";

// Points to pixels at 96 pixels per inch.
int PointsToPixels(double Points) { return int(std::lround(Points * 96.0 / 72.0)); }

// libxlsxwriter's default chart: 480 by 288 pixels.
constexpr double DefaultChartWidth = 480, DefaultChartHeight = 288;

// Only the characters of s are lowered, so Tail has to be given in lower case: "A.XLSX" matches
// ".xlsx", but no name matches ".XLSX".
bool EndsWithNoCase(const std::string& s, const std::string& Tail) {
  if (s.size() < Tail.size()) return false;
  // The cast to unsigned char is needed because tolower is undefined for negative values, which
  // bytes of non-ASCII names can have.
  for (size_t i = 0; i < Tail.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[s.size() - Tail.size() + i])) != Tail[i]) return false;
  return true;
}

// libxlsxwriter takes a name that starts with "=" as a formula. A series
// name, chart title or axis title is the user's text: such a name is set as
// the text it is (the library frees it with its title).
template <class SetName>
void SetNameAsText(lxw_chart_title& Title, const std::string& Name, SetName Set) {
  if (Name.empty() || Name[0] != '=') {
    Set(Name.c_str());
    return;
  }
  // The blank goes through the normal setter as plain text, so no formula is recorded. The name it
  // stored is then exchanged directly; strdup allocates with malloc, which matches the library's
  // later free.
  Set(" ");  // whatever else the setter does for a text name
  std::free(Title.name);
  Title.name = strdup(Name.c_str());
}

// The two heading cells of series i in row 0.
void WriteHeadings(lxw_worksheet* WS, lxw_format* F, const TZQChartArray& Charts) {
  for (size_t i = 0; i < Charts.size(); ++i) {
    worksheet_write_string(WS, 0, lxw_col_t(2 * i), Charts[i].TitleX.c_str(), F);
    worksheet_write_string(WS, 0, lxw_col_t(2 * i + 1), Charts[i].TitleY.c_str(), F);
  }
}

// The values block: two columns per series from row 1 (0-based), written
// row by row as the workbook's constant-memory mode asks.
void WriteValues(lxw_worksheet* WS, const TZQChartArray& Charts) {
  size_t rows = 0;
  for (const TZQChartData& s : Charts) rows = std::max(rows, s.x.size());
  // The outer loop runs over rows, not series, because in constant-memory mode a finished row is
  // flushed and can't be written again. With series of 3 and 5 points the rows 4 and 5 hold cells
  // of the second series only.
  for (size_t k = 0; k < rows; ++k)
    for (size_t i = 0; i < Charts.size(); ++i) {
      const TZQChartData& s = Charts[i];
      if (k >= s.x.size()) continue;
      worksheet_write_number(WS, lxw_row_t(k + 1), lxw_col_t(2 * i), double(s.x[k]), nullptr);
      if (k < s.y.size()) worksheet_write_number(WS, lxw_row_t(k + 1), lxw_col_t(2 * i + 1), double(s.y[k]), nullptr);
    }
}

// The OpenDocument spreadsheet of the values table.
bool WriteOdsTable(const std::string& FileName, const TZQChartArray& Charts) {
  // Builds the whole content part in memory: one row of headings, then as many rows as the longest
  // series has points. Every row carries two cells per series, so the columns stay aligned when
  // the series differ in length.
  std::string t;
  t.reserve(64 * 1024);
  t += R"(<?xml version="1.0" encoding="UTF-8"?>)"
       "\n"
       R"(<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" )"
       R"(xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" )"
       R"(xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" )"
       R"(xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" )"
       R"(xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" office:version="1.2">)"
       R"(<office:automatic-styles><style:style style:name="ce1" style:family="table-cell">)"
       R"(<style:table-cell-properties style:vertical-align="bottom"/>)"
       R"(<style:paragraph-properties fo:text-align="end"/>)"
       R"(<style:text-properties fo:font-weight="bold"/></style:style></office:automatic-styles>)"
       R"(<office:body><office:spreadsheet><table:table table:name=")";
  t += SheetName;
  t += "\">";
  if (!Charts.empty()) t += "<table:table-column table:number-columns-repeated=\"" + std::to_string(2 * Charts.size()) + "\"/>";
  t += "<table:table-row>";
  for (const TZQChartData& s : Charts)
    for (const std::string* h : {&s.TitleX, &s.TitleY})
      t += R"(<table:table-cell table:style-name="ce1" office:value-type="string"><text:p>)" + XmlEscape(*h) +
           "</text:p></table:table-cell>";
  t += "</table:table-row>";
  size_t rows = 0;
  for (const TZQChartData& s : Charts) rows = std::max(rows, s.x.size());
  for (size_t k = 0; k < rows; ++k) {
    t += "<table:table-row>";
    for (const TZQChartData& s : Charts) {
      // A value without an abscissa is not written, as the length of x is the point count. A point
      // without a value keeps its abscissa and gets an empty second cell.
      const bool hx = k < s.x.size(), hy = hx && k < s.y.size();
      for (int c = 0; c < 2; ++c) {
        if (!(c == 0 ? hx : hy)) {
          // An empty cell still has to be written: cells have no column number here, so leaving
          // one out would shift the following series to the left.
          t += "<table:table-cell/>";
          continue;
        }
        const std::string v = XmlNumber(double(c == 0 ? s.x[k] : s.y[k]));
        t += R"(<table:table-cell office:value-type="float" office:value=")" + v + "\"><text:p>" + v +
             "</text:p></table:table-cell>";
      }
    }
    t += "</table:table-row>";
  }
  t += "</table:table></office:spreadsheet></office:body></office:document-content>\n";
  office::TZipPackage z;
  // OpenDocument wants the mimetype part first in the package and uncompressed, so it is added
  // before the others. Parts are saved in the order of the Add calls.
  z.Add("mimetype", "application/vnd.oasis.opendocument.spreadsheet", true);
  z.Add("META-INF/manifest.xml",
        R"(<?xml version="1.0" encoding="UTF-8"?>)"
        "\n"
        R"(<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.2">)"
        R"(<manifest:file-entry manifest:full-path="/" manifest:version="1.2" manifest:media-type="application/vnd.oasis.opendocument.spreadsheet"/>)"
        R"(<manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/>)"
        R"(<manifest:file-entry manifest:full-path="styles.xml" manifest:media-type="text/xml"/>)"
        "</manifest:manifest>\n");
  z.Add("styles.xml",
        R"(<?xml version="1.0" encoding="UTF-8"?>)"
        "\n"
        R"(<office:document-styles xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" office:version="1.2"/>)"
        "\n");
  z.Add("content.xml", std::move(t));
  return z.Save(FileName);
}

// Takes every series out of the first chart part of a written workbook.
bool RemoveChartSeries(const std::string& FileName) {
  auto z = office::TZipPackage::Load(FileName);
  const std::string* part = z ? z->Part("xl/charts/chart1.xml") : nullptr;
  if (!part) return false;
  // Works on a copy, because Part returns a pointer into the package and the Add below replaces
  // the text it points to.
  std::string xml = *part;
  for (size_t b; (b = xml.find("<c:ser>")) != std::string::npos;) {
    const size_t e = xml.find("</c:ser>", b);
    if (e == std::string::npos) return false;
    // The 8 is the length of the closing tag, so the erased piece runs from the start of the
    // opening tag to the end of the closing one. Each search starts again from the beginning and
    // the loop ends when no series is left.
    xml.erase(b, e + 8 - b);
  }
  z->Add("xl/charts/chart1.xml", std::move(xml));
  return z->Save(FileName);
}

// Shows the wait cursor for the lifetime of the object and then puts back the one found at the
// start, also when an exception leaves the block.
class THourGlass {
 public:
  THourGlass() : fOld(ui::Screen().Cursor()) { ui::Screen().SetCursor(ui::crHourGlass); }
  ~THourGlass() { ui::Screen().SetCursor(fOld); }

 private:
  ui::TCursor fOld;
};

// The shipped templates into the working folder when they are missing there.
void ProvideTemplates() {
  // Without a library folder there is nothing to copy from. The result of the copying is not
  // passed on, so the template writer has to cope with a template that is still absent.
  if (base::LibraryDirectory.empty()) return;
  EnsureExcelTemplates(base::LibraryDirectory,
                       base::DataDirectory.empty() ? base::DefaultDataDirectory() : base::DataDirectory);
}

// The file of a spreadsheet export.
bool AskExportFile(std::string& FileName, bool TableOnly) {
  const std::string filter = TableOnly ? "Excel workbooks (*.xlsx)|*.xlsx|OpenDocument spreadsheets (*.ods)|*.ods"
                                       : "Excel workbooks (*.xlsx)|*.xlsx";
  if (!office::AskOfficeFile(FileName, "export.xlsx", "*.xlsx", filter)) return false;
  // With a chart the extension is forced, so "a.ods" becomes "a.ods.xlsx"; otherwise
  // WriteChartArrayToFile would take its .ods branch, which writes no chart. A table alone keeps
  // the name as typed, since its ending selects the format.
  if (!TableOnly && !EndsWithNoCase(FileName, ".xlsx")) FileName += ".xlsx";
  return true;
}

}  // namespace

// fromLocalFile builds a proper file URL from the path, so characters such as # or % in a file
// name are not read as URL syntax.
std::function<void(const std::string&)> OpenOfficeDocument = [](const std::string& FileName) {
  QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(FileName)));
};

namespace office {

// The dialog starts in the model's folder, or in the current one when no model folder is known,
// and hands its choice back through dir and name. FileName is changed only on success, so a
// cancelled dialog leaves the caller's value alone.
bool AskOfficeFile(std::string& FileName, const std::string& DefaultName, const std::string& Mask,
                   const std::string& Filter) {
  std::string dir = base::GetModelDirectory(), name = DefaultName;
  if (dir.empty()) dir = fs::current_path().string();
  if (!base::SelectFileToSave(dir, name, Mask, 0, Filter) || name.empty()) return false;
  FileName = (fs::path(dir) / name).string();
  return true;
}

void ReportWriteError(const std::string& FileName) {
  base::ShowProgramMessage(FormatText(LocalText(398, "Cannot write the file %s."), FileName), base::mtError,
                           {base::mbOK});
}

void OpenWrittenDocument(const std::string& FileName) {
  // The second test covers an opener that was set to an empty function: calling one would throw
  // std::bad_function_call.
  if (base::IsUnattendedRun() || !OpenOfficeDocument) return;
  OpenOfficeDocument(FileName);
}

}  // namespace office

// Up to the limit the points map one to one, and N = 0 gives Count 0. Thinning picks the smallest
// whole step that gets below the limit: N = 100000 gives step 100000 / 31990 + 1 = 4 and last
// 100000 / 4 - 1 = 24999, so 25000 rows are taken from the points 0, 4, ... 99996. Cutting keeps
// step 1 and drops the tail.
TTemplateRows TemplateRows(int N, bool ThinOut) {
  int last = N - 1, step = 1;
  if (last > ExcelTemplateMaxPoints) {
    if (ThinOut) {
      step = N / ExcelTemplateMaxPoints + 1;
      last = N / step - 1;
    } else {
      last = ExcelTemplateMaxPoints;
    }
  }
  return {last + 1, step};
}

bool WriteChartArrayToFile(const std::string& FileName, const TZQChartArray& Charts, const std::string& Title,
                           const std::string& XAxisTitle, const std::string& YAxisTitle,
                           const sim::TXLSOptions& Options, int Left, int Top, bool TableOnly) {
  if (EndsWithNoCase(FileName, ".ods")) {
    if (!WriteOdsTable(FileName, Charts)) {
      office::ReportWriteError(FileName);
      return false;
    }
    return true;
  }
  // A worksheet holds 1048576 rows and 16384 columns: a table beyond them
  // is refused rather than written in part.
  size_t rows = 0;
  for (const TZQChartData& c : Charts) rows = std::max(rows, c.x.size());
  // The heading takes one row, so a series may have at most 1048575 points; at two columns each,
  // 8192 series fit. The test comes before the workbook is created, so a refusal leaves an
  // existing file untouched.
  if (rows + 1 > WorksheetMaxRows || 2 * Charts.size() > WorksheetMaxColumns) {
    base::ShowProgramMessage(LocalText(1797, "The table does not fit into a worksheet (1048576 rows, 16384 columns): "
                                             "nothing is exported."),
                             base::mtError, {base::mbOK});
    return false;
  }
  // Constant memory: the rows go to a temporary file as they are written,
  // and the chart keeps no copy of the values (it reads them from the
  // sheet when the workbook is opened).
  lxw_workbook_options wo{};
  wo.constant_memory = LXW_TRUE;
  lxw_workbook* wb = workbook_new_opt(FileName.c_str(), &wo);
  if (!wb) {
    office::ReportWriteError(FileName);
    return false;
  }
  lxw_worksheet* ws = workbook_add_worksheet(wb, SheetName);
  // The headings must come before the values, because row 0 is flushed as soon as a later row is
  // begun.
  WriteHeadings(ws, office::HeadingFormat(wb), Charts);
  WriteValues(ws, Charts);
  const bool emptyChart = !TableOnly && Charts.empty();
  if (!TableOnly) {
    lxw_chart* chart = workbook_add_chart(wb, LXW_CHART_SCATTER_SMOOTH);
    // libxlsxwriter writes no chart without a series: an empty chart gets a
    // placeholder that is taken out of its part below.
    if (emptyChart) {
      // The placeholder refers to the single cell A1 of the sheet. It exists just to get the chart
      // part written.
      const std::string a1 = std::string("=") + SheetName + "!$A$1:$A$1";
      chart_add_series(chart, a1.c_str(), a1.c_str());
    }
    for (size_t i = 0; i < Charts.size(); ++i) {
      const TZQChartData& s = Charts[i];
      lxw_chart_series* series = chart_add_series(chart, nullptr, nullptr);
      const lxw_row_t last = lxw_row_t(s.x.size());  // rows 2 to n + 1, 0-based 1 to n
      // Row numbers are 0-based here, so 10 points lie in rows 1 to 10, shown as 2 to 11. The
      // second series (i = 1) takes its abscissae from column C and its values from column D, as
      // WriteValues laid them out.
      chart_series_set_categories(series, SheetName, 1, lxw_col_t(2 * i), last, lxw_col_t(2 * i));
      chart_series_set_values(series, SheetName, 1, lxw_col_t(2 * i + 1), last, lxw_col_t(2 * i + 1));
      SetNameAsText(series->title, s.SeriesName, [&](const char* n) { chart_series_set_name(series, n); });
    }
    if (!Options.xlsLegend) chart_legend_set_position(chart, LXW_CHART_LEGEND_NONE);
    if (Options.xlsTitle)
      SetNameAsText(chart->title, Title, [&](const char* n) { chart_title_set_name(chart, n); });
    else
      chart_title_off(chart);
    // The legend option also governs the axis titles. The test for an empty list protects the
    // reads of Charts[0] below; an axis title is set only when the first series has a heading for
    // that axis too.
    if (Options.xlsLegend && !Charts.empty()) {
      const auto setAxis = [](lxw_chart_axis* Axis, const std::string& Name) {
        SetNameAsText(Axis->title, Name, [Axis](const char* n) { chart_axis_set_name(Axis, n); });
      };
      if (!Charts[0].TitleX.empty() && !XAxisTitle.empty()) setAxis(chart->x_axis, XAxisTitle);
      if (!Charts[0].TitleY.empty() && !YAxisTitle.empty()) setAxis(chart->y_axis, YAxisTitle);
    }
    const bool placed = Left != 0 || Top != 0;
    lxw_chart_options o{};
    // Left and Top count as a pair: if either is nonzero both are used, so (0, 80) stays at the
    // left edge. The default place of 250 by 50 points becomes 333 by 67 pixels.
    o.x_offset = PointsToPixels(placed ? Left : 250);
    o.y_offset = PointsToPixels(placed ? Top : 50);
    // The library sizes a chart by a factor on its default size: 600 points are 800 pixels and 800
    // / 480 gives about 1.67; 300 points are 400 pixels and 400 / 288 gives about 1.39.
    o.x_scale = PointsToPixels(600) / DefaultChartWidth;
    o.y_scale = PointsToPixels(300) / DefaultChartHeight;
    worksheet_insert_chart_opt(ws, 0, 0, chart, &o);
  }
  // The file is written by workbook_close, which also frees the workbook and all that was made
  // from it, so wb must not be used afterwards. The placeholder series can be removed only then,
  // from the finished file.
  if (workbook_close(wb) != LXW_NO_ERROR || (emptyChart && !RemoveChartSeries(FileName))) {
    office::ReportWriteError(FileName);
    return false;
  }
  return true;
}

void ExportChartArrayToExcel(const TZQChartArray& Charts, const std::string& Title, const std::string& XAxisTitle,
                             const std::string& YAxisTitle, const sim::TXLSOptions& Options, int Left, int Top,
                             bool TableOnly) {
  std::string file;
  if (!AskExportFile(file, TableOnly)) return;
  bool ok;
  {
    // The inner block ends the wait cursor before the document is opened. A template is used only
    // when a chart is wanted and a template file is set; that path takes neither the axis titles
    // nor the position.
    THourGlass hourglass;
    if (!TableOnly && !Options.xlsTemplateFile.empty()) {
      ProvideTemplates();
      ok = WriteChartArrayToTemplateFile(file, Charts, Title, Options);
    } else {
      ok = WriteChartArrayToFile(file, Charts, Title, XAxisTitle, YAxisTitle, Options, Left, Top, TableOnly);
    }
  }
  if (ok) office::OpenWrittenDocument(file);
}

// Histograms have no writer without a template, so the templates are provided on each call. The
// axis titles are accepted but not used.
void ExportHistogramToExcel(const TZQChartArray& Charts, const std::string& Title, const std::string&,
                            const std::string&, const sim::TXLSOptions& Options) {
  std::string file;
  if (!AskExportFile(file, false)) return;
  bool ok;
  {
    THourGlass hourglass;
    ProvideTemplates();
    ok = WriteHistogramToTemplateFile(file, Charts, Title, Options);
  }
  if (ok) office::OpenWrittenDocument(file);
}

// The comparison is exact, so an identifier in lower case or without braces does not count as
// registered.
bool IsClassRegistered(const std::string& ClassID) {
  return ClassID == ExcelApplicationClassID || ClassID == WordApplicationClassID;
}

// The pointer is looked at on each call, so the result can change once the simulator's options
// exist. Callers get a reference to the live options, and changes made through it persist.
sim::TXLSOptions& GetXLSOptions() {
  static sim::TXLSOptions own;
  return sim::XLSOptions ? *sim::XLSOptions : own;
}

bool EnsureExcelTemplates(const std::string& DataFolder, const std::string& WorkingFolder) {
  bool ok = true;
  for (const char* name : {"template1.xlsx", "histogram1.xlsx"}) {
    const fs::path target = fs::path(WorkingFolder) / "templates" / name;
    std::error_code ec;
    // A template that is already there is kept, so one edited by the user is not overwritten.
    if (fs::exists(target, ec)) continue;
    fs::create_directories(target.parent_path(), ec);
    // copy_file sets ec anew, so a failed folder creation counts only through the copy that then
    // fails. After a failure the loop still tries the other template.
    fs::copy_file(fs::path(DataFolder) / "templates" / name, target, ec);
    if (ec) ok = false;
  }
  return ok;
}

}  // namespace zq::graphs
