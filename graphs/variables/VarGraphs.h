#pragma once
// The variable graph window: a curve window that plots graph variables,
// keeps them in a list shown beside the plot (with a check mark per
// variable for its visibility) and draws an optional legend over the plot.
//
// During a run the code that drives it clears the dynamic curves at the
// start (ClearVars(false)) and feeds every window after each output point
// (RaiseAddPoints(false)); only the newest segments are drawn then, into
// the window's picture as well as onto the screen, so that no full drawing
// pass happens per step unless the window shows two-dimensional plots.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graphs/variables/GraphLegend.h"
#include "graphs/variables/GraphVar.h"
#include "platform/ui/ComCtrls.h"
#include "results/ui/VarsListForm.h"

class QPrinter;

namespace zq::graphs {

class TZQVarGraphs;
class TVarGraphsListSide;
// Asks the person for the printer and its settings; true to print. The
// default shows the system's print dialog; tests and unattended runs set
// their own (a PDF file, say).
using TPrintDialogHandler = std::function<bool(QPrinter& Printer)>;
TPrintDialogHandler& PrintDialogHandler();
class TGeneralGrParamFrm;
// Makes the parameter dialog of a window (the window's dialog class).
using TParamFormClass = std::function<TGeneralGrParamFrm*(ui::TComponent* Owner)>;

using TChangeAbscissa = std::function<void(TZQVarGraphs* Sender, const std::string& aName)>;
using TLoadFileHandler = std::function<void(TObject* Sender, const std::string& FileName)>;
using TFuncBoolean = std::function<bool()>;

enum TDblClickMode { cmShow100Percent, cmShowInterval, cmShowParameters };

struct TLoadFileHandlerRecord {
  std::string FilterName, Filter;
  TLoadFileHandler LoadFileHandler;
  void Init(const std::string& aFilterName, const std::string& aFilter, TLoadFileHandler aLoadFileHandler) {
    FilterName = aFilterName;
    Filter = aFilter;
    LoadFileHandler = std::move(aLoadFileHandler);
  }
};

class TZQVarGraphs : public TZQCurvesGraphs, public IGraphVarWindow {
  ZQ_CLASS(TZQVarGraphs, TZQCurvesGraphs)
 public:
  explicit TZQVarGraphs(TComponent* Owner);
  ~TZQVarGraphs() override;

  // ---- controls of the form
  ui::TPanel* PanelList;
  ui::TSplitter* SplitterBasic;
  // The list of the window's variables: a variables list form (owned by
  // the window) whose main panel fills PanelList. A row per top-level
  // variable: its caption and colour, a check mark for its visibility, the
  // variable (its ListSide) as the row's data; the form's popup menu holds
  // the commands on the selected variables.
  results::TVarsListForm* VarsList;
  // The form's list view.
  base::TZQListView* ListViewVars;
  // The variable of a row of the list (nil for none).
  static TCustomGraphVar* ItemVar(const ui::TListItem* Item);

  // ---- the run's main road
  // Every variable appends its next point (ForcedRaiseAddPoint when
  // aForced); then only the newest segments are drawn, or, with
  // two-dimensional plot variables, the whole plot.
  void RaiseAddPoints(bool aForced);
  // Feeds the two-dimensional plot variables only and redraws.
  void Update2DPlots(bool aForced);
  // Empties the dynamic curves (and the static ones with StaticIncluded);
  // a static window keeps its curves unless StaticIncluded.
  virtual void ClearVars(bool StaticIncluded);
  // Frees every variable.
  virtual void Clear();
  // Frees the variables that have a list item, last first, static ones only
  // with StaticIncluded.
  void ClearEx(bool StaticIncluded);
  void ActionsOnStartSimulation();

  // ---- variables
  // Appends the variable (the window owns it); its index.
  int AddGraphVar(TCustomGraphVar* GraphVar, bool UseDefaultColorAssignment);
  int AddGraphVar_(TCustomGraphVar* GraphVar, bool UseDefaultColorAssignment);
  TCustomGraphVar* CreateGraphVar(const TSingleArray& aX, const TSingleArray& aY, const std::string& aCaption,
                                  TColor aColor, bool UseDefaultColorAssignment, bool aMarkedLine, int aMarkerIndex);
  void AddGraphVarCurves(TCustomGraphVar* aGraphVar, bool aSubVarsOnly);
  bool AddPointByIndex(int Index, double X, double Y);
  int Count() const { return int(fVars.size()); }
  TCustomGraphVar* Vars(int Index) const { return fVars.at(size_t(Index)); }
  TCustomGraphVar* GetVars(int Index) const { return Vars(Index); }
  int IndexOf(const TCustomGraphVar* GraphVar) const { return VarIndex(GraphVar); }
  int PlotVarsCount() const;
  // Caption compared with the letters A to Z folded, every other character
  // exactly; nil when none.
  TCustomGraphVar* GetGraphVarByCaption(const std::string& ACaption) const;
  TCustomGraphVar* GetGraphVarByTag(int ATag) const;
  void GetXYArrayForVariable(TCustomGraphVar* aGraphVar, PSingleArray& aXArray, PSingleArray& aYArray) const;
  void SetCaptionFromCommonVarCaptions();
  TObject* Selected() const;
  void SetSelected(TObject* Value);

  // ---- updates
  void BeginUpdate() override;
  void EndUpDate() override;
  void EndUpDateCanvasOnly() override;
  void ForceUpDate();
  void Refresh() override;
  void RefreshCanvasOnly(bool RefreshNodeTexts);
  void RefreshGraphs() override;
  TCanvas* GetDrawCanvas() override;

  // ---- the list panel
  ui::TAlign Align() const { return fAlign; }
  void SetAlign(ui::TAlign Value);
  int ContainerSize() const;
  void SetContainerSize(int Value);
  bool DrawListVars() const { return fDrawListVars; }
  void SetDrawListVars(bool Value);
  const std::string& DefaultDir() const { return fDefaultDir; }
  virtual void SetDefaultDir(const std::string& Value) { fDefaultDir = Value; }
  // Rebuilds the items when the list is shown as a window of its own and
  // no update is in progress (else the items follow each change).
  void FillVarList();
  // Set when the list is shown as a window of its own.
  bool ListShownSeparately = false;
  void SaveCheckedState();
  void SetCheckedState();
  void SetBottomSelected();
  void AddLoadFileHandler(const std::string& aLoadDialogFilterName, const std::string& aLoadDialogFilter,
                          TLoadFileHandler aLoadFileHandler);
  const std::vector<std::unique_ptr<TLoadFileHandlerRecord>>& LoadFileHandlers() const { return fLoadFileHandlers; }
  // The list item standing for the variable, nil when none.
  ui::TListItem* ItemOf(const TCustomGraphVar* Var) const;
  // The variable list's column as wide as its names, the list wider for
  // them (within a third of the window).
  void FitVarListWidth();

  // ---- other properties
  int GraphsWidth() const override { return fGraphsWidth; }
  void SetGraphsWidth(int Value);
  int SelectedWidth() const override { return fSelectedWidth; }
  void SetSelectedWidth(int Value);
  bool DisplayLegend = false;
  TZQGraphLegend* Legend() const { return fLegend.get(); }
  void SetAbscissa(TGraphCurve* Value) override;
  TChangeAbscissa OnChangeAbscissa;
  TNotifyEvent OnDestroyVarGrWin;
  // The window moved or was resized; a click into the plot. Left empty on
  // purpose: no window of this program listens to them (the shell follows
  // its graph windows through onEnterSizeMove / onExitSizeMove and the
  // mouse modes), and the window does not fire them.
  TNotifyEvent OnWindowBoundsChanged;
  TNotifyEvent OnPaintBoxClick;  // (left empty on purpose, as above)
  // Called with a variable's descriptor to open a copy of it in the
  // variable wizard; handed to the list ("Открыть копию в мастере
  // переменных...").
  const TNotifyEvent& OnVariableShow() const { return fOnVariableShow; }
  void SetOnVariableShow(TNotifyEvent Value);
  bool Destroying() const { return fDestroying; }
  TFuncBoolean CanAnimate;
  std::string CommentPrefix;
  bool LogarithmicEnabled = false;
  bool UseFilter = false;
  float Filter_Min = 0.0f, Filter_Max = 1.0f;
  TDblClickMode DblClickMode = cmShow100Percent;

  // ---- the parameter dialog (VarGraphsParams.cpp)
  ui::TToolButton* tbParameters = nullptr;
  // Empty: the general dialog.
  TParamFormClass ParamFormType;
  // "Текущие настройки - по умолчанию" of the dialog: called with it.
  TNotifyEvent onOptionsChanged;
  // Fills the dialog from the window (sets its owner window).
  virtual void InitParamForm(TGeneralGrParamFrm* AForm);
  // After OK: applies the dialog inside an update level it leaves open
  // (NeedEndUpdate); NeedFullView asks for a new fit.
  virtual void ReadParamForm(TGeneralGrParamFrm* AForm, bool& NeedEndUpdate, bool& NeedFullView);
  // Creates, fills and shows the dialog owned by DialogOwner, and applies
  // it after OK.
  void ShowParameters(ui::TComponent* DialogOwner);
  void tbParametersClick(TObject* Sender);

  // ---- commands, the abscissa interval and its ruler (VarGraphsCommands.cpp)
  ui::TPopupMenu* PopupMenuVar = nullptr;
  ui::TMenuItem *miParameters = nullptr, *miShow100Percent = nullptr, *miShowInterval = nullptr,
                *miCopyToClipBoard = nullptr, *miPrintGraphs = nullptr, *miLockPanelTools = nullptr,
                *miShowLiner = nullptr, *miSaveToCSVFile = nullptr, *miShowOrdinateValue = nullptr;
  // The ruler strip below the plot with the interval's two marks.
  ui::TPanel* PanelRanges = nullptr;
  ui::TImage *PLeftRange = nullptr, *PRightRange = nullptr;
  void PopupMenuPopup(TObject* Sender);
  // Store the value and pass the interval to every variable.
  void SetUseFilter(bool Value);
  void SetFilter_Min(float Value);
  void SetFilter_Max(float Value);
  // Places the marks at the interval (or at the plot's ends while it is
  // off) and shows the interval text in status panel 4.
  void UpdateRangeMarks();
  // "Интервал=[start; end]" while the interval is on, else empty.
  std::string IntervalText() const;
  void miShowIntervalClick(TObject* Sender);
  void miShowLinerClick(TObject* Sender);
  void PanelRangesDblClick(TObject* Sender);
  void ILeftRangeMouseMove(TObject* Sender, ui::TShiftState Shift, int X, int Y);
  void IRightRangeMouseMove(TObject* Sender, ui::TShiftState Shift, int X, int Y);
  void SetShowOrdinateValue(bool Value) override;
  // The values to a CSV file through the list's save command (its dialog
  // showing CSV first): every row of the list when it is shown as a window
  // of its own, else the visible variables; the selections come back.
  void miSaveToCSVFileClick(TObject* Sender);
  // The curve window's settings, then the eight of TZQVarGraphSettings.
  void ApplyGraphSettings(TZQCustomGraphSettings* aSettings) override;
  // A copy of the source window's settings and view, with its variables
  // (as new graph variables, static with aAsStatic) when AWithPlots.
  void AssignGr(TObject* aSource, bool aWithPlots) override { AssignGr(aSource, aWithPlots, false); }
  virtual void AssignGr(TObject* aSource, bool AWithPlots, bool aAsStatic);
  ui::TToolButton* btnDuplicate = nullptr;
  ui::TToolButton* btnDuplicateWithPlots = nullptr;
  // A new window with this one's settings and view (owned by this window),
  // or with its variables too (owned by this window's owner); shown.
  TZQVarGraphs* btnDuplicateClick(TObject* Sender);
  TZQVarGraphs* btnDuplicateWithPlotsClick(TObject* Sender);
  // The curve window's setter; English texts with the English string file;
  // legend font 8 and individual plot widths.
  void SetDrillingMode(bool Value) override;
  // Printing (VarGraphsPrint.cpp): the print dialog, then PrintGraphs.
  void miPrintGraphsClick(TObject* Sender);
  // The plot on one page in PrnOrientation, the frame at the print margins
  // and the line widths tripled; margins and widths come back on every path
  // and a failure is shown (false).
  bool PrintGraphs(QPrinter& Printer);

  // ---- drawing hooks
  void DrawCurves(TCanvas* Canvas) override;
  void DrawOverlay(TCanvas* DestCanvas) override;

  // ---- the window side its variables call
  TZQCurvesGraphs* CurvesWindow() override { return this; }
  void EndUpdateQuietly() override;
  int VarIndex(const TCustomGraphVar* Var) const override;
  int VarCount() const override { return Count(); }
  void MoveVar(TCustomGraphVar* Var, int Index) override;
  void RemoveVar(TCustomGraphVar* Var) override;
  bool HasListItem(const TCustomGraphVar* Var) const override { return ItemOf(Var) != nullptr; }
  void SetListItemChecked(TCustomGraphVar* Var, bool Checked) override;
  void SetListItemCaption(TCustomGraphVar* Var, const std::string& Caption) override;
  void SetListItemImage(TCustomGraphVar* Var, int ImageIndex) override;
  void DeleteListItem(TCustomGraphVar* Var) override;
  void RepaintList() override;
  void RefreshWindow() override { Refresh(); }
  bool DrillingMode() const override { return TZQCustomGraphs::DrillingMode(); }

 private:
  void CreateCommands();
  // The abscissa at the mark's reference point (Offset pixels right of its
  // left edge), stored as start or end while the interval is on.
  void TakeMarkValue(ui::TImage* Mark);
  void ShowIntervalOnAxis();
  ui::TListItem* AddListItem(TCustomGraphVar* Var);
  static constexpr int kDefaultListWidth = 124;
  // Pumps the window messages (skipped while the window is going).
  void Pump();
  std::vector<TCustomGraphVar*> fVars;
  std::unique_ptr<TVarGraphsListSide> fListSide;
  TNotifyEvent fOnVariableShow;
  std::unique_ptr<TZQGraphLegend> fLegend;
  std::vector<std::unique_ptr<TLoadFileHandlerRecord>> fLoadFileHandlers;
  std::vector<bool> fCheckedState;
  ui::TAlign fAlign = ui::alLeft;
  bool fDrawListVars = true;
  std::string fUpdateCaption, fDefaultDir;
  int fGraphsWidth = 1, fSelectedWidth = 2;
  // While set, what is drawn "on the screen" goes into the picture buffer
  // (the newest segments of a run step).
  bool fSegmentsIntoBuffer = false;
  bool fVarsDestroying = false;
};

}  // namespace zq::graphs
