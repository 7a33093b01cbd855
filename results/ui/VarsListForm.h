#pragma once
// The list of the plotted variables of one graph window: a row per graph
// variable (its check mark the variable's visibility, its selection the
// variable's), and the popup commands on the selected variables: edit,
// delete, hide and show, copy as text, static copies, load and save files,
// abscissa choice, automatic update, docking position, histogram mode, all
// values and playback of kept records.
//
// The form reaches its graph window and the window's variables only through
// IVarGraphWindow and IGraphVar, which the graph windows implement (tests
// use doubles). The window adds and removes the rows itself
// (AddVariableRow, RemoveVariableRow) as its variables come and go.
//
// The player (TPlayVarForm) talks to the form through posted form
// messages: PlayerClosed (101), PlayerRecordChosen (102, record index) and
// PlayerTimeChosen (103, time in milliseconds).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/ui/DragUtil.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "results/ResultsKeeper.h"
#include "results/ValuesImport.h"
#include "sim/core/model/SimulatorOptions.h"

namespace zq::results {

constexpr int PlayerTimeChosen = 103;

class TCustomVariable;

// A graph variable of a graph window, as the list form uses it.
class IGraphVar {
 public:
  virtual ~IGraphVar() = default;
  virtual std::string Caption() const = 0;
  virtual std::string Name() const = 0;
  virtual std::string Comment() const = 0;
  virtual bool Selected() const = 0;
  virtual void SetSelected(bool Value) = 0;
  virtual bool Visible() const = 0;
  virtual void SetVisible(bool Value) = 0;
  virtual bool DoNotExport() const = 0;
  // Its curve's style is dynamic (not a static copy).
  virtual bool Dynamic() const = 0;
  virtual int PlotVarCount() const = 0;
  virtual int SubVarCount() const = 0;
  virtual bool HistogramMode() const = 0;
  virtual void SetHistogramMode(bool Value) = 0;
  // The PlotAllValues setting of its plot output settings.
  virtual bool PlotAllValues() const = 0;
  virtual void SetPlotAllValues(bool Value) = 0;
  virtual void ApplyPlotOutputSettings() = 0;
  virtual bool GetAutoUpdateArray() const = 0;
  virtual void SetAutoUpdateArray(bool Value) = 0;
  // Empties its curve's arrays / fetches its whole arrays.
  virtual void ClearCurve() = 0;
  virtual void AddXArrayYArray() = 0;
  virtual TResultsKeeper* ResultsKeeper() = 0;
  // The keeper holds more than one record.
  bool CanAnimate() { return ResultsKeeper() && ResultsKeeper()->NRecords() > 1; }
  virtual TSingleArray& XValues() = 0;
  virtual TSingleArray& YValues() = 0;
  // New arrays into the curve.
  virtual void UpdateValues(const TSingleArray& X, const TSingleArray& Y) = 0;
  // The values (read from the file in file mode).
  virtual void GetValues(TSingleArray& X, TSingleArray& Y) = 0;
  // Opens its edit dialog; true on OK.
  virtual bool Modify() = 0;
  virtual void AssignDisplaySettings(IGraphVar& Source) = 0;
  // Its descriptor.
  virtual TVariableInfo* Data() = 0;
  // The variable a drag from the list carries for this row (windows that
  // take dropped variables take TCustomVariable objects); nil: the row is
  // not dragged.
  virtual TCustomVariable* Variable() { return nullptr; }
};

// The graph window of variables, as its list form uses it; it is also the
// sink of the curves the load command reads.
class IVarGraphWindow : public TValuesSink {
 public:
  virtual int Count() const = 0;
  virtual IGraphVar* GetVars(int Index) = 0;
  // Variables may not be deleted.
  virtual bool Static() const = 0;
  virtual bool Destroying() const = 0;
  // The abscissa variable (nullptr: time) and its 1-based position.
  virtual IGraphVar* Abscissa() const = 0;
  virtual void SetAbscissa(IGraphVar* Value) = 0;
  int AbscissaIndex() const;
  // Nested updates; EndUpdateCanvasOnly repaints only the plot at level 0.
  void BeginUpdate() override = 0;
  void EndUpdate() override = 0;
  virtual void EndUpdateCanvasOnly() = 0;
  virtual bool IsUpdated() const = 0;
  virtual void SetFullView(bool Value) = 0;
  void SetFullView() override { SetFullView(false); }
  virtual void Refresh() = 0;
  virtual void RefreshGraphs() = 0;
  virtual void ModifyGraphFieldActionExecute() = 0;
  virtual ui::TAlign Align() const = 0;
  virtual void SetAlign(ui::TAlign Value) = 0;
  virtual int PlotVarsCount() const = 0;
  // Asked with a member's position among the selected 2D plots; may be
  // empty.
  virtual std::function<bool(int)> CanAnimate() const = 0;
  // Removes every variable / frees one (their rows go with them).
  virtual void Clear() = 0;
  virtual void DeleteVar(IGraphVar* Var) = 0;
  // A static copy of Source (drop targets: graph windows only) with the
  // curve X, Y, added with its row; AbscissaName is passed to its
  // abscissa-name event.
  virtual IGraphVar* AddStaticCopy(IGraphVar& Source, const TSingleArray& X, const TSingleArray& Y,
                                   const std::string& AbscissaName) = 0;
  virtual void SetSomethingChanged() = 0;
  virtual std::string CommentPrefix() const override { return "%"; }
  // The export of the selected variables to a chart document; none until
  // the office export is there.
  virtual bool ExportToWord(const std::vector<IGraphVar*>&) { return false; }
  // The options of the spreadsheet exports; null: the program-wide ones.
  sim::TXLSOptions* xlsOptions = nullptr;
  // The window's caption (the title of an exported chart).
  virtual std::string GraphCaption() const { return {}; }
  // The abscissa range the exports keep when the filter is on.
  virtual bool UseFilter() const { return false; }
  virtual double Filter_Min() const { return 0; }
  virtual double Filter_Max() const { return 0; }
  // Writers of the save command: 1 text, 2 binary floats, 3 result
  // description, 6 DXF (4 and 5 are the CSV files the form writes).
  virtual bool SaveVars(int FilterIndex, const std::vector<IGraphVar*>& Vars, const std::string& FileName) = 0;
  // The window's own file loaders: filter name and filter, and the loading.
  struct TLoadFileHandler {
    std::string FilterName, Filter;
    std::function<void(IVarGraphWindow& Window, const std::string& FileName)> Load;
  };
  std::vector<TLoadFileHandler> LoadFileHandlers;
  // The graph texts (515, 539, 544, 30019 ...).
  virtual std::string GraphResString(int) const { return {}; }
};

// One series of a spreadsheet export of the list: its texts (255
// characters at most) and its points.
struct TSpreadsheetSeries {
  std::string TitleX, TitleY, SeriesName;
  TSingleArray X, Y;
};

// The spreadsheet program's class, whose registration offers the
// spreadsheet commands of the list.
constexpr const char* SpreadsheetClassID = "{00024500-0000-0000-C000-000000000046}";

// The spreadsheet export of the lists, filled at start-up by the graph
// windows' office export. Unfilled, no class counts as registered (the
// commands stay hidden) and nothing is exported.
struct TVarsListOfficeExport {
  // Whether the class of an office program counts as registered.
  std::function<bool(const std::string& ClassID)> IsClassRegistered;
  // The program-wide export options.
  std::function<sim::TXLSOptions*()> ProgramOptions;
  // Writes the series as a table (TableOnly) or as a table with a chart:
  // the series, the title, the two axis titles, the options and the chart's
  // place.
  std::function<void(const std::vector<TSpreadsheetSeries>& Series, const std::string& Title,
                     const std::string& XAxisTitle, const std::string& YAxisTitle, const sim::TXLSOptions& Options,
                     int Left, int Top, bool TableOnly)>
      ExportToSpreadsheet;

  template <class F>
  void VisitHooks(F&& Visit) {
    Visit("IsClassRegistered", IsClassRegistered);
    Visit("ProgramOptions", ProgramOptions);
    Visit("ExportToSpreadsheet", ExportToSpreadsheet);
  }
};
TVarsListOfficeExport& VarsListOfficeExport();

class TVarsListForm : public ui::TForm {
  ZQ_CLASS(TVarsListForm, ui::TForm)
 public:
  TVarsListForm(ui::TComponent* Owner, IVarGraphWindow* Window);
  ~TVarsListForm() override;

  IVarGraphWindow* Sibling() const { return fSibling; }

  // Rows (the window calls these as its variables come and go).
  void AddVariableRow(IGraphVar* Var);
  void RemoveVariableRow(IGraphVar* Var);
  // Check marks written by the window itself (not echoed back).
  void SetRowChecked(int Index, bool Value);
  IGraphVar* RowVar(int Index) const;

  void SetSingleSelected(int Index);
  void SaveCheckedState();
  void SetCheckedState();
  bool AddVariableToPlayList(IGraphVar* aVariable);
  bool AddVariableToPlayList(int aVariableIndex);
  void ClearPlayList() { PlayVariables.clear(); }
  bool AddVarsFromDrop(const std::string& aFileName);
  void WMUser(int Code, intptr_t Param);
  bool DrillingMode() const { return fDrillingMode; }
  void SetDrillingMode(bool Value);
  // The variables of the selected rows whose PlotVarCount is 1.
  std::vector<IGraphVar*> GetSelected2DPlotVars() const;

  // Handlers.
  void ListViewVarsSelectItem(ui::TListItem* Item, bool Selected);
  void Timer1Timer();
  void ListViewVarsChange(ui::TListItem* Item);
  std::string ListViewVarsInfoTip(ui::TListItem* Item) const;
  void ListViewVarsKeyDown(uint16_t& Key, ui::TShiftState Shift);
  void ListViewVarsDblClick();
  void pmVarListPopup();
  void miHideSelectedClick(TObject* Sender);
  void miDeleteSelectedClick();
  void miDeleteAllClick();
  void miSelectAllClick();
  void miEditVariableClick();
  void miCopyAsTextClick();
  void miCopyAsChartDiagramClick();
  // The spreadsheet exports of the selected variables: a table, or a chart
  // over its table.
  void miTableToExcelClick() { ExportSelectedToSpreadsheet(true); }
  void miCopyAsExcelDiagramClick() { ExportSelectedToSpreadsheet(false); }
  // The series the spreadsheet exports write: one per selected variable of
  // the window, in the window's order (the filter's abscissa range only
  // when the window's filter is on); the options are the window's.
  std::vector<TSpreadsheetSeries> SpreadsheetSeries();
  void miCopyVariablesAsStaticClick();
  void miLaidOffAbscissaClick();
  void miLaidTimeAsAbscissaClick();
  void miAutoUpdateClick();
  void miLeftClick(TObject* Sender);
  void miHistogramModeClick();
  void miDisplayAllStepsClick();
  void miPlay2DVariableClick();
  void PlayTimerTimer();
  void miLoadFromFileClick();
  void miSaveToFileClick();
  // Loads one file by its extension (lower case); false for an unknown one.
  bool LoadFileByKind(const std::string& FileName, int FilterIndex);

  ui::TNotifyEvent OnVariableShow;  // called with the variable's descriptor
  // Called for each row about to be deleted. Left empty on purpose: the
  // graph windows learn of a deleted variable from the variable itself.
  std::function<void(int Row)> OnDeleteVar;
  bool WDContactForcePlot = false;
  std::vector<IGraphVar*> PlayVariables;
  // Repaints asked of the window by the selection batching (tests).
  bool ChangedSelection() const { return fChangedSelection; }
  bool ForcedListViewUpdate = false;
  // Set while the window rebuilds or empties the rows: selection changes of
  // the rows are not the variables'.
  bool SelectItemDetached = false;

  ui::TPanel* PanelMain;
  base::TZQListView* ListViewVars;
  ui::TPopupMenu* pmVarList;
  ui::TTimer* Timer1;
  ui::TOpenDialog* OpenDialog;
  ui::TSaveDialog* SaveDialog;
  ui::TMenuItem *miParameters, *miSeparator1, *miEdit, *miEditVariable, *miDeleteSelected, *miCopyAsExcelDiagram,
      *miCopyAsChartDiagram, *miTableToExcel, *miCopyAsText, *miCopyVariablesAsStatic, *N1, *miLoadFromFile,
      *miSaveToFile, *miSeparator5, *miLaidOffAbscissa, *miLaidTimeAsAbscissa, *miSeparator2, *miDeleteAll,
      *miSelectAll, *miAutoUpdate, *miSeparator3, *N5, *miHideSelected, *miHideAll, *miShowSelected, *miShowAll,
      *miSeparator4, *N2, *miLeft, *miRight, *miTop, *miBottom, *N3, *miPlotVariables, *miHistogramMode,
      *splAnimate, *miPlay2DVariable, *miDisplayAllSteps, *miShowDiagramWindow, *miNorm;

 private:
  std::vector<IGraphVar*> SelectedRowVars() const;
  void ExportSelectedToSpreadsheet(bool TableOnly);
  void PlayNextRecord(IGraphVar& Var);
  void StopPlayTimer();
  IVarGraphWindow* fSibling;
  bool fDrillingMode = false;
  bool fChangedSelection = false;
  std::vector<bool> fCheckedState;
};

}  // namespace zq::results
