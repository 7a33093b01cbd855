#pragma once
// The graph variable: one plotted variable of a variable graph window. It
// draws its own points through its curve, keeps the display settings of that
// curve, a tree of sub-variables (histogram bars, the kept records and
// functionals of two-dimensional plots, copies of composite variables), the
// output settings of a two-dimensional plot and an optional results keeper.
//
// The window a variable is shown in is reached through IGraphVarWindow, the
// part of the variable graph window that its variables call.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graphs/curves/CurvesGraphs.h"
#include "results/CustomVariable.h"
#include "results/Functionals.h"
#include "results/ResultsKeeper.h"

namespace zq::results {
class IGraphVar;
}

namespace zq::graphs {

class TCustomGraphVar;

// What a variable needs of the window that shows it.
class IGraphVarWindow {
 public:
  virtual ~IGraphVarWindow() = default;
  // The curve window itself (its curves, update levels, changed flag).
  virtual TZQCurvesGraphs* CurvesWindow() = 0;
  // Pen widths of selected and of other variables.
  virtual int SelectedWidth() const = 0;
  virtual int GraphsWidth() const = 0;
  // Closes an update level and redraws the plot only (not the list).
  virtual void EndUpDateCanvasOnly() = 0;
  // Closes an update level without drawing anything.
  virtual void EndUpdateQuietly() = 0;
  // The window's own variables (top level): position, count, moving and
  // leaving.
  virtual int VarIndex(const TCustomGraphVar* Var) const = 0;
  virtual int VarCount() const = 0;
  virtual void MoveVar(TCustomGraphVar* Var, int Index) = 0;
  virtual void RemoveVar(TCustomGraphVar* Var) = 0;
  // The variable's item of the embedded variable list; nothing when it has
  // none.
  virtual bool HasListItem(const TCustomGraphVar* Var) const = 0;
  virtual void SetListItemChecked(TCustomGraphVar* Var, bool Checked) = 0;
  virtual void SetListItemCaption(TCustomGraphVar* Var, const std::string& Caption) = 0;
  virtual void SetListItemImage(TCustomGraphVar* Var, int ImageIndex) = 0;
  // The item loses its reference to the variable and is deleted.
  virtual void DeleteListItem(TCustomGraphVar* Var) = 0;
  virtual void RepaintList() = 0;
  // Refreshes the list and the plot.
  virtual void RefreshWindow() = 0;
  virtual bool DrillingMode() const = 0;
};

// Opens the curve style dialog on the variable (drilling mode: English
// texts); true when it closed with OK. Unset: the dialog is not there and
// Modify answers false.
extern std::function<bool(TCustomGraphVar& Var, bool DrillingMode)> GraphVarEditRequest;

class TCustomGraphVar : public results::TCustomVariable {
  ZQ_RW_CLASS(TCustomGraphVar, results::TCustomVariable)
 public:
  // A new variable, not in a window.
  explicit TCustomGraphVar(TObject* Owner = nullptr);
  ~TCustomGraphVar() override;

  // ---- feeding
  // Nothing for a static curve, else ForcedRaiseAddPoint.
  void RaiseAddPoint();
  // The whole arrays of a two-dimensional plot when it gives them, else one
  // point of the add-point event (dynamic curves only).
  void ForcedRaiseAddPoint();
  void AddXY();
  void AddXY(float X, float Y);
  bool AddXArrayYArray();
  virtual void AddValuesFromArray(const TSingleArray& XArray, const TSingleArray& YArray);
  // One stored record (arrays scaled first); records of another length than
  // the variable's replace its arrays.
  void UpdateValues(TSingleArray XArray, TSingleArray YArray);
  TCurveStyle GetCurveStyle() const;

  // ---- histogram mode and plot output
  bool HistogramMode() const { return PlotOutputSettings->HistogramMode; }
  void SetHistogramMode(bool Value);
  void ApplyHistogramMode();
  void ApplyPlotOutputSettings();
  bool GetAutoUpdateArray() const { return fGetAutoUpdateArray ? fGetAutoUpdateArray(Data()) : false; }
  void SetAutoUpdateArray(bool Value) {
    if (fSetAutoUpdateArray) fSetAutoUpdateArray(Data(), Value);
  }
  bool HasLinParType() const { return fOnGetHasLinParType ? fOnGetHasLinParType(Data()) : false; }

  // ---- values
  void GetValues(TSingleArray& XArray, TSingleArray& YArray) override;
  void ClearArrays() override;
  // Exchanges the curve's own arrays (not the bound ones), in every
  // sub-variable too.
  void ChangeAxes();

  // ---- sub-variables
  void AddSubVar(TCustomGraphVar* NewSubGraphVar);
  TCustomGraphVar* GetSubVar(int Index) const { return fSubVars.at(size_t(Index)).get(); }
  int SubVarIndex(const TCustomGraphVar* SubVar) const;
  void ClearSubVars(int aCountToStore);
  int SubVarCount() const { return int(fSubVars.size()); }
  void SetSubVarCount(int Value);
  int VarLevel() const;
  TCustomGraphVar* VarOwner() const { return fVarOwner; }

  // ---- copying
  void Assign(const TCustomVariable& Source, int Index) override;
  void AssignDisplaySettings(const TCustomVariable& Source);

  // ---- display
  std::string Caption() const;
  void SetCaption(const std::string& Value);
  TColor Color() const { return fCurve->Color(); }
  void SetColor(TColor Value);
  bool Visible() const { return fCurve->Visible(); }
  void SetVisible(bool Value);
  void SilentSetVisible(bool Value) { fVisible = Value; }
  bool Selected() const { return fSelected; }
  void SetSelected(bool Value);
  int Width() const { return fCurve->Width(); }
  void SetWidth(int Value);
  int LineWidth() const;
  void SetLineWidth(int Value);
  int UnSelectedLineWidth() const { return fCurve->UnSelectedLineWidth(); }
  void SetUnSelectedLineWidth(int Value) { fCurve->SetUnSelectedLineWidth(Value); }
  ui::TPenStyle LineStyle() const { return fCurve->LineStyle; }
  void SetLineStyle(ui::TPenStyle Value);
  bool MarkedLine() const { return fCurve->MarkedLine; }
  void SetMarkedLine(bool Value);
  int MarkerIndex() const { return fCurve->MarkerIndex; }
  void SetMarkerIndex(int Value);
  int MarkerSize() const { return fCurve->MarkerSize; }
  void SetMarkerSize(int Value);
  bool SolidMarker() const { return fCurve->SolidMarker; }
  void SetSolidMarker(bool Value);
  bool HintVisible() const { return fCurve->HintVisible; }
  void SetHintVisible(bool Value);
  bool InFullView() const { return fCurve->InFullView; }
  void SetInFullView(bool Value) { fCurve->InFullView = Value; }
  TCoordinateSystemType CSType() const { return fCSType; }
  void SetCSType(TCoordinateSystemType Value);
  ui::TPen& Pen() { return fCurve->Pen(); }
  TGraphCurve* Curve() const { return fCurve.get(); }
  // True when the curve's own x array is empty.
  bool OneVector() const { return fCurve->XArray.empty(); }

  // ---- the window
  IGraphVarWindow* Window() const { return fWindow; }
  void SetWindow(IGraphVarWindow* Value);
  int ListIndex() const { return fWindow ? fWindow->VarIndex(this) : -1; }
  void SetListIndex(int Value);
  void RefreshWindow() {
    if (fWindow) fWindow->RefreshWindow();
  }
  // The curve style dialog; the argument is not used.
  bool Modify(bool isGroup);
  // The variable as a row of its window's variables list (the row's data).
  results::IGraphVar* ListSide() const { return fListSide.get(); }
  void AddValuesAsText(TStringList* Lines) const;

  // ---- results keeping
  bool KeepResults() const { return fKeepResults; }
  void SetKeepResults(bool Value);
  results::TResultsKeeper* ResultsKeeper() const { return fResultsKeeper.get(); }
  void SetResultsKeeper(std::unique_ptr<results::TResultsKeeper> Value) { fResultsKeeper = std::move(Value); }
  bool CanAnimate() const { return fResultsKeeper && fResultsKeeper->NRecords() > 1; }
  void RestartResultsKeeping();

  // ---- the record
  bool GetCanSave() const override;
  void SetStatic(bool Value) override;
  void SaveVarParameters(TStringList& Lines, int SpaceCount) override;
  // "color", "marker", "markedline", "visible", and the histogram and plot
  // output keys the record also holds; a value that does not convert sets
  // Err to 1 and keeps the field.
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  // Takes a nested descriptor record as the data object.
  void AddClassVariable(base::TReadWriteElement*& Element) override;

  // ---- fields
  int Tag = -1;
  // Fired while the variable is destroyed. Left empty on purpose: the
  // windows learn of it through IGraphVarWindow (its row and curve go).
  TNotifyEvent OnDestroyVar;
  bool SelfColor = false;
  bool SelfMarker = false;
  bool CanSaveToCSV = true;
  bool SelfCStype = false;
  std::string CSVAbscissaString, CSVOrdinateString;
  bool DoNotExport = false;
  std::unique_ptr<results::T2DPlotOutputSettings> PlotOutputSettings;

 private:
  void JoinWindow(IGraphVarWindow* Value);
  void AddCurvesToWindow(TCustomGraphVar* Var);
  // Sub-variable i becomes the bar (x, 0)-(x, y).
  void SetBar(TCustomGraphVar* Sub, float X, float Y);
  void BuildBars(const TSingleArray& X, const TSingleArray& Y);

  bool fVisible = true;
  bool fSelected = false;
  bool fMarkedLine = false;
  TCoordinateSystemType fCSType = cstDecart;
  bool fKeepResults = false;
  std::unique_ptr<results::TResultsKeeper> fResultsKeeper;
  std::vector<std::unique_ptr<TCustomGraphVar>> fSubVars;
  TCustomGraphVar* fVarOwner = nullptr;
  std::string fCaption;
  bool fWasSetCaption = false;
  IGraphVarWindow* fWindow = nullptr;
  std::unique_ptr<TGraphCurve> fCurve;
  std::unique_ptr<results::IGraphVar> fListSide;
  bool fDestroying = false;
};

}  // namespace zq::graphs
