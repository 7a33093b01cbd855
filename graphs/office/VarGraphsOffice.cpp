/*
 * Connects the variable windows and the variables list with the exporters. Variables of a window
 * are turned into chart series for the spreadsheet export, or into plain listed records for the
 * CSV saver, or handed as pointers to the other file savers. SaveListVarsToFile drives a save: it
 * collects the variables, asks for a file and picks the saver by the extension. The install
 * function fills the shared table of handlers through which the variables list reaches the
 * spreadsheet export, and the remove function empties it again.
 */
#include "graphs/office/VarGraphsOffice.h"

#include <filesystem>

#include "base/FileDialogs.h"
#include "base/Messages.h"
#include "graphs/office/GraphVarSavers.h"
#include "graphs/office/WordExport.h"
#include "graphs/variables/VarGraphs.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/Menus.h"
#include "results/ui/VarsListForm.h"
#include "sim/core/model/SimulatorOptions.h"

namespace zq::graphs {

namespace fs = std::filesystem;
using namespace ui;

// Makes one series per variable in the given order, with the points copied, so the result doesn't
// depend on the window afterwards.
TZQChartArray ChartArrayOfVars(const std::vector<TCustomGraphVar*>& Vars, const sim::TXLSOptions& Options) {
  TZQChartArray charts;
  for (TCustomGraphVar* v : Vars) {
    TZQChartData d;
    d.Color = v->Color();
    d.GraphLabel = v->Caption();
    d.IsInLegend = true;
    const std::string abscissa = v->GetAbscissaName();
    d.TitleX = abscissa.empty() ? "t" : abscissa;
    d.TitleY = v->GetName();
    const std::string name = v->GetName(), comment = v->GetComment();
    // With both options a variable F with the comment "force" is named "F - force", and just "F"
    // without a comment. With the comment option alone an empty comment gives an empty series
    // name; with neither option the name is used.
    if (Options.xlsName && Options.xlsComment)
      d.SeriesName = comment.empty() ? name : name + " - " + comment;
    else if (Options.xlsComment)
      d.SeriesName = comment;
    else
      d.SeriesName = name;
    v->GetValues(d.x, d.y);  // the file's values in file mode, else the stored points
    charts.push_back(std::move(d));
  }
  return charts;
}

// Gives the selected variables in list order, or all of them when none is selected. List items
// without a variable are skipped, so the result is empty only if the list shows no variables.
std::vector<TCustomGraphVar*> OfficeCommandVars(TZQVarGraphs& Window) {
  std::vector<TCustomGraphVar*> sel, all;
  for (int i = 0; i < Window.ListViewVars->ItemCount(); ++i) {
    TListItem* item = Window.ListViewVars->Items(i);
    TCustomGraphVar* v = TZQVarGraphs::ItemVar(item);
    if (!v) continue;
    all.push_back(v);
    if (item->Selected()) sel.push_back(v);
  }
  return sel.empty() ? all : sel;
}

void SaveGraphVarsByFilter(TZQVarGraphs& Window, int FilterIndex, const std::vector<TCustomGraphVar*>& Vars,
                           const std::string& FileName) {
  // A vector of derived pointers does not convert to a vector of base pointers, so a new one is
  // built; the variables themselves are not copied. The .sgr saver needs TObject pointers for the
  // same reason.
  const std::vector<results::TCustomVariable*> vars(Vars.begin(), Vars.end());
  try {
    switch (FilterIndex) {
      case 1:
        SaveVarsToTextFile(FileName, vars, Window.CommentPrefix, Window.ExportFormat, Window.ffPrecision,
                           Window.ffDigits, 0, false);
        break;
      case 2: SaveFirstVarValuesBinary(FileName, vars); break;
      case 3: SaveGraphVarsToSgr(FileName, std::vector<TObject*>(Vars.begin(), Vars.end()), &Window); break;
      case 4: SaveVarsToDxf(FileName, vars); break;
      default: break;
    }
  } catch (const std::exception& E) {
    // Errors of the savers end here as a message, so the caller isn't told that a save failed. An
    // unknown filter index does nothing.
    base::ShowProgramMessage(E.what(), base::mtError, {base::mbOK}, 0, false);
  }
}

namespace {

// Copies a variable with its values into a plain record and does the same for its sub-variables by
// recursion, so the record repeats the whole tree.
results::TListedVariable Listed(TCustomGraphVar& V) {
  results::TListedVariable l;
  l.Name = V.GetName();
  l.Comment = V.GetComment();
  l.Caption = V.Caption();
  l.AbscissaName = V.GetAbscissaName();
  l.CSVAbscissaString = V.CSVAbscissaString;
  l.CSVOrdinateString = V.CSVOrdinateString;
  l.Selected = V.Selected();
  l.Visible = V.Visible();
  l.FileMode = V.GetFileMode();
  // Both flags must agree: DoNotExport overrides a variable that could otherwise be saved.
  l.CanSaveToCSV = V.CanSaveToCSV && !V.DoNotExport;
  V.GetValues(l.X, l.Y);
  for (int i = 0; i < V.SubVarCount(); ++i) l.SubVars.push_back(Listed(*V.GetSubVar(i)));
  return l;
}

}  // namespace

// Takes every top-level variable of the window in its own order, selected or not; the records
// carry the Selected flag along.
std::vector<results::TListedVariable> ListedVars(TZQVarGraphs& Window) {
  std::vector<results::TListedVariable> list;
  for (int i = 0; i < Window.Count(); ++i) list.push_back(Listed(*Window.Vars(i)));
  return list;
}

void SaveGraphVarsAsCSV(TZQVarGraphs& Window, const std::string& FileName) {
  results::TValuesFormat f;
  // The CSV text gets "%" when the window has no comment prefix, whereas the text saver above
  // receives the prefix unchanged.
  f.CommentPrefix = Window.CommentPrefix.empty() ? "%" : Window.CommentPrefix;
  f.LegendX = Window.LegendX();
  f.DimMarkOrdinate = Window.DimMarkOrdinate();
  f.ExportFormat = Window.ExportFormat;
  f.Precision = Window.ffPrecision;
  f.Digits = Window.ffDigits;
  try {
    results::SaveVariablesValuesAsCSVText(ListedVars(Window), f, FileName, ",");
  } catch (const std::exception& E) {
    base::ShowProgramMessage(E.what(), base::mtError, {base::mbOK}, 0, false);
  }
}

void SaveListVarsToFile(TZQVarGraphs& W, int FilterIndex) {
  const std::vector<TCustomGraphVar*> vars = OfficeCommandVars(W);
  if (vars.empty()) return;
  static const char* const masks[] = {"*.txt", "*.way", "*.tgr", "*.csv", "*.dxf"};
  // An index outside 1 to 5 falls back to the text format, which also keeps the reads of masks in
  // range.
  const int index = FilterIndex >= 1 && FilterIndex <= 5 ? FilterIndex : 1;
  // The + 1 skips the asterisk of the mask, so index 3 proposes "variables.tgr".
  std::string dir = base::GetModelDirectory(), name = std::string("variables") + (masks[index - 1] + 1);
  if (dir.empty()) dir = fs::current_path().string();
  const std::string filter =
      "Текстовые файлы (*.txt)|*.txt|Файлы неровностей (*.way)|*.way|Файл рассчитанных переменных (*.tgr)|*.tgr|"
      "Comma-separated values (*.csv)|*.csv|Drawing eXchange Format (*.dxf)|*.dxf";
  if (!base::SelectFileToSave(dir, name, masks[index - 1], 0, filter, index) || name.empty()) return;
  const std::string file = (fs::path(dir) / name).string();
  const std::string ext = LowerCase(fs::path(file).extension().string());
  // The typed extension decides, not the filter chosen in the dialog. CSV is handled apart,
  // because its saver takes the window's whole list instead of vars.
  if (ext == ".csv") {
    SaveGraphVarsAsCSV(W, file);
    return;
  }
  // The saver numbers differ from the dialog's filter numbers: .dxf is filter 5 but saver 4, so
  // the index must not be passed on directly. An unknown or absent extension is saved as text.
  const int saver = ext == ".way" ? 2 : ext == ".tgr" || ext == ".sgr" ? 3 : ext == ".dxf" ? 4 : 1;
  SaveGraphVarsByFilter(W, saver, vars, file);
}

// The handlers capture nothing, so they depend on no window and stay valid until they are replaced
// or removed.
void InstallVarsListOfficeExport() {
  results::TVarsListOfficeExport& h = results::VarsListOfficeExport();
  h.IsClassRegistered = [](const std::string& ClassID) { return IsClassRegistered(ClassID); };
  h.ProgramOptions = [] { return &GetXLSOptions(); };
  h.ExportToSpreadsheet = [](const std::vector<results::TSpreadsheetSeries>& Series, const std::string& Title,
                             const std::string& XAxisTitle, const std::string& YAxisTitle,
                             const sim::TXLSOptions& Options, int Left, int Top, bool TableOnly) {
    // Copies each series into the export's own type. Color, line style, width and label keep their
    // defaults, as the spreadsheet export does not read them.
    TZQChartArray charts;
    for (const results::TSpreadsheetSeries& s : Series) {
      TZQChartData d;
      d.IsInLegend = true;
      d.TitleX = s.TitleX;
      d.TitleY = s.TitleY;
      d.SeriesName = s.SeriesName;
      d.x = s.X;
      d.y = s.Y;
      charts.push_back(std::move(d));
    }
    ExportChartArrayToExcel(charts, Title, XAxisTitle, YAxisTitle, Options, Left, Top, TableOnly);
  };
}

// Assigning an empty value drops all the handlers at once.
void RemoveVarsListOfficeExport() { results::VarsListOfficeExport() = {}; }

}  // namespace zq::graphs
