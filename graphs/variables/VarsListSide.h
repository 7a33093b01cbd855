#pragma once
// The variable window as the windows of results/ui reach it: its list of
// variables is a results::TVarsListForm, which sees the window through
// TVarGraphsListSide and each row's graph variable through
// TGraphVarListSide (a variable owns its own); the variable edit dialog
// (results::TVarEditForm) edits a graph variable through TEditedGraphVar.

#include <string>
#include <vector>

#include "graphs/variables/GraphVar.h"
#include "results/ui/VarEditForm.h"
#include "results/ui/VarsListForm.h"

namespace zq::graphs {

class TZQVarGraphs;

// A graph variable as a row of the variables list.
class TGraphVarListSide final : public results::IGraphVar {
 public:
  explicit TGraphVarListSide(TCustomGraphVar& Var) : fVar(Var) {}
  TCustomGraphVar& Var() const { return fVar; }
  // The graph variable of a row's data (nil for none).
  static TCustomGraphVar* VarOf(const void* RowData);

  std::string Caption() const override { return fVar.Caption(); }
  std::string Name() const override { return fVar.GetName(); }
  std::string Comment() const override { return fVar.GetComment(); }
  bool Selected() const override { return fVar.Selected(); }
  void SetSelected(bool Value) override { fVar.SetSelected(Value); }
  bool Visible() const override { return fVar.Visible(); }
  void SetVisible(bool Value) override { fVar.SetVisible(Value); }
  bool DoNotExport() const override { return fVar.DoNotExport; }
  bool Dynamic() const override { return fVar.Curve()->Style() == csDynamic; }
  int PlotVarCount() const override { return fVar.GetPlotVarCount(); }
  int SubVarCount() const override { return fVar.SubVarCount(); }
  bool HistogramMode() const override { return fVar.HistogramMode(); }
  void SetHistogramMode(bool Value) override { fVar.SetHistogramMode(Value); }
  bool PlotAllValues() const override { return fVar.PlotOutputSettings && fVar.PlotOutputSettings->PlotAllValues; }
  void SetPlotAllValues(bool Value) override {
    if (fVar.PlotOutputSettings) fVar.PlotOutputSettings->PlotAllValues = Value;
  }
  void ApplyPlotOutputSettings() override { fVar.ApplyPlotOutputSettings(); }
  bool GetAutoUpdateArray() const override { return fVar.GetAutoUpdateArray(); }
  void SetAutoUpdateArray(bool Value) override { fVar.SetAutoUpdateArray(Value); }
  void ClearCurve() override { fVar.ClearArrays(); }
  void AddXArrayYArray() override { fVar.AddXArrayYArray(); }
  results::TResultsKeeper* ResultsKeeper() override { return fVar.ResultsKeeper(); }
  TSingleArray& XValues() override { return fVar.XValues; }
  TSingleArray& YValues() override { return fVar.YValues; }
  void UpdateValues(const TSingleArray& X, const TSingleArray& Y) override { fVar.UpdateValues(X, Y); }
  void GetValues(TSingleArray& X, TSingleArray& Y) override { fVar.GetValues(X, Y); }
  bool Modify() override { return fVar.Modify(false); }
  void AssignDisplaySettings(results::IGraphVar& Source) override;
  results::TVariableInfo* Data() override { return fVar.Info(); }
  results::TCustomVariable* Variable() override { return &fVar; }

 private:
  TCustomGraphVar& fVar;
};

// The variable window as its variables list uses it.
class TVarGraphsListSide final : public results::IVarGraphWindow {
 public:
  explicit TVarGraphsListSide(TZQVarGraphs& Window) : fWindow(Window) {}

  int Count() const override;
  results::IGraphVar* GetVars(int Index) override;
  bool Static() const override;
  bool Destroying() const override;
  results::IGraphVar* Abscissa() const override;
  void SetAbscissa(results::IGraphVar* Value) override;
  void BeginUpdate() override;
  void EndUpdate() override;
  void EndUpdateCanvasOnly() override;
  bool IsUpdated() const override;
  void SetFullView(bool Value) override;
  void Refresh() override;
  void RefreshGraphs() override;
  void ModifyGraphFieldActionExecute() override;
  ui::TAlign Align() const override;
  void SetAlign(ui::TAlign Value) override;
  int PlotVarsCount() const override;
  std::function<bool(int)> CanAnimate() const override;
  void Clear() override;
  void DeleteVar(results::IGraphVar* Var) override;
  results::IGraphVar* AddStaticCopy(results::IGraphVar& Source, const TSingleArray& X, const TSingleArray& Y,
                                    const std::string& AbscissaName) override;
  void SetSomethingChanged() override;
  std::string CommentPrefix() const override;
  bool ExportToWord(const std::vector<results::IGraphVar*>& Vars) override;
  std::string GraphCaption() const override;
  bool UseFilter() const override;
  double Filter_Min() const override;
  double Filter_Max() const override;
  bool SaveVars(int FilterIndex, const std::vector<results::IGraphVar*>& Vars, const std::string& FileName) override;
  std::string GraphResString(int N) const override;
  // The curves of the list's load command: static variables of the window.
  void AddVariable(results::TStaticGraphVar Variable) override;
  void SetLogarithmicEnabled() override;

 private:
  TZQVarGraphs& fWindow;
};

// A graph variable as the edit dialog changes it.
class TEditedGraphVar final : public results::IEditedGraphVar {
 public:
  explicit TEditedGraphVar(TCustomGraphVar& Var) : fVar(Var) {}
  std::string Caption() const override { return fVar.Caption(); }
  bool Visible() const override { return fVar.Visible(); }
  void SetVisible(bool Value) override { fVar.SetVisible(Value); }
  ui::TColor Color() const override { return fVar.Color(); }
  void SetColor(ui::TColor Value) override { fVar.SetColor(Value); }
  std::string Name() const override { return fVar.GetName(); }
  void SetName(const std::string& Value) override { fVar.SetName(Value); }
  std::string Comment() const override { return fVar.GetComment(); }
  void SetComment(const std::string& Value) override { fVar.SetComment(Value); }
  void ClearCommentEvent() override { fVar.fOnGetComment = nullptr; }
  int UnSelectedLineWidth() const override { return fVar.UnSelectedLineWidth(); }
  void SetLineWidth(int Value) override { fVar.SetLineWidth(Value); }
  int LineStyle() const override { return int(fVar.LineStyle()); }
  void SetLineStyle(int Value) override { fVar.SetLineStyle(ui::TPenStyle(Value)); }
  int MarkerIndex() const override { return fVar.MarkerIndex(); }
  void SetMarkerIndex(int Value) override { fVar.SetMarkerIndex(Value); }
  bool MarkedLine() const override { return fVar.MarkedLine(); }
  void SetMarkedLine(bool Value) override { fVar.SetMarkedLine(Value); }
  int MarkerSize() const override { return fVar.MarkerSize(); }
  void SetMarkerSize(int Value) override { fVar.SetMarkerSize(Value); }
  bool SolidMarker() const override { return fVar.SolidMarker(); }
  void SetSolidMarker(bool Value) override { fVar.SetSolidMarker(Value); }
  bool HistogramMode() const override { return fVar.HistogramMode(); }
  void SetHistogramMode(bool Value) override { fVar.SetHistogramMode(Value); }
  int PlotVarCount() const override { return fVar.GetPlotVarCount(); }
  bool KeepResults() const override { return fVar.KeepResults(); }
  void SetKeepResults(bool Value) override { fVar.SetKeepResults(Value); }
  results::TResultsKeeper* ResultsKeeper() override { return fVar.ResultsKeeper(); }
  results::T2DPlotOutputSettings& PlotOutputSettings() override { return *fVar.PlotOutputSettings; }
  bool HasWindow() const override { return fVar.Window() != nullptr; }
  bool UsePlotsWidthSettings() const override {
    return fVar.Window() && fVar.Window()->CurvesWindow()->fUsePlotsWidthSettings;
  }

 private:
  TCustomGraphVar& fVar;
};

// The edit dialog on the variable (English texts in drilling mode), shown
// modally; true when it closed with OK.
bool EditGraphVar(TCustomGraphVar& Var, bool DrillingMode);
// The graph variables' edit command opens the edit dialog, and the
// dialog's question about a white line is graph text 538. Remove empties
// both.
void InstallGraphVarEditDialog();
void RemoveGraphVarEditDialog();

}  // namespace zq::graphs
