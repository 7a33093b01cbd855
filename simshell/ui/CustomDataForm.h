#pragma once
// The generic editor of a parameter data set (TCustomDataSet): its
// identifier parameters, real parameters, tables and curves, each list in a
// group of its own that is shown only when the set has items of that kind.
// The form never adds or removes parameters.
//
// Used as a window of its own (its descendants: the terrain form and the
// editors of the pneumatic data) or embedded: the owner assigns Data and
// moves PanelForData (or only sgRealData) onto a page of its own.
//
// Values are shown in the unit system UnitSystem (1 after creation) and
// stored in the items' own units. A grid commit hands every numeric cell of
// the grid to the form; a cell whose text is still the one the form wrote
// is not stored again, so untouched values keep all their digits and raise
// no modified events. Numbers typed into the table grid go into the table.
//
// TCustomToolDataForm is the small base of the editors of tool data
// (TCustomToolData).

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/ui/ZQComps.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "platform/ui/RxCtrls.h"
#include "platform/ui/StdCtrls.h"

namespace zq::model {
class TCustomData;
class TCustomDataSet;
class TCustomToolData;
class TCurveListData;
class TIdentifier;
class TTableData;
}  // namespace zq::model
namespace zq::curves {
class TCustomContinuum;
}
namespace zq::results {
class TVariableInfo;
}
namespace zq::graphs {
class TZQFilterGraphs;
class TCustomGraphVar;
}  // namespace zq::graphs
namespace zq::forms {
class TElemListFrm;
}

namespace zq::simshell {

using TIntProcedure = std::function<void(int)>;
using TOnDataModified = std::function<bool(int aIndex, model::TCustomData* aData)>;
// RowStyle: the curve runs along a row; x the row argument, y the column
// argument.
using TGetTableValue = std::function<double(bool RowStyle, double& x, double& y)>;

class TCustomDataForm : public ui::TForm {
  ZQ_CLASS(TCustomDataForm, ui::TForm)
 public:
  explicit TCustomDataForm(ui::TComponent* Owner);
  ~TCustomDataForm() override;

  // ---- controls
  ui::TPanel* PanelForTTData;
  ui::TPageControl* pcTestDescription;
  ui::TTabSheet* tsTestParameters;
  ui::TPanel* PanelForData;
  ui::TPanel* PanelForCurveData;
  ui::TComboBox* cbCurveNames;
  ui::TComboEdit* ceCurveData;
  ui::TGroupBox* gbIdentData;
  base::TZQStringGrid* sgIdentData;
  ui::TSplitter* Splitter1;
  ui::TGroupBox* gbRealData;
  base::TZQStringGrid* sgRealData;
  ui::TSplitter* Splitter2;
  ui::TGroupBox* gbTableData;
  ui::TPanel* PanelTools;
  ui::TSpeedButton* sbOpenData;
  ui::TSpeedButton* sbSaveData;
  ui::TSpeedButton* btnDrawData;
  ui::TLabel* lbRowCount;
  ui::TRxSpinEdit* seRowCount;
  ui::TLabel* lbColCount;
  ui::TRxSpinEdit* seColCount;
  ui::TComboBox* cbTableName;
  base::TZQStringGrid* sgVariables;
  ui::TPopupMenu* puTablePlot;
  ui::TMenuItem* miRowPlot;
  ui::TMenuItem* miColPlot;
  ui::TPopupMenu* puIdents;
  ui::TMenuItem* miAssigneIdentifier;
  ui::TMenuItem* miDeleteIdentAssignmemt;

  // ---- properties
  model::TCustomDataSet* Data() const { return fData; }
  virtual void SetData(model::TCustomDataSet* Value);
  bool ShouldSetRealData() const { return fShouldSetRealData; }
  void SetShouldSetRealData(bool Value) { fShouldSetRealData = Value; }
  int ITableData() const { return fITableData; }
  void SetITableData(int Index);
  int UnitSystem() const { return FUnitSystem; }
  virtual void SetUnitSystem(int Value);
  // The current model's identifier name tree (all identifiers), built on
  // first use; empty without a model.
  TStringList* IdentNameList();

  // ---- events of the form for its owner, each called only when set. The
  // owners in this program set OnValueModified and OnRealModified (the
  // valve and compressor forms, the flexible bodies' data form); the other
  // four are offered to owners and none needs them: curves keep their
  // default style, identifier and real edits need no answer, the table
  // plots interpolate the table.
  std::function<void(graphs::TCustomGraphVar*)> OnSetVariableStyle;  // left empty on purpose
  std::function<void(model::TIdentifier*)> OnIdentModified;  // left empty on purpose
  ui::TNotifyEvent OnValueModified;
  TIntProcedure OnRealModified;
  TOnDataModified OnDataModified;  // left empty on purpose
  TGetTableValue OnGetTableValue;  // left empty on purpose

  bool CurveDataModified = false;
  forms::TElemListFrm* IdentList = nullptr;

  // ---- operations
  virtual void SetRealData();
  virtual void ShowTableData();
  virtual void InitTableGrid() {}
  virtual void InitCurrentUnits();
  // The grids' numeric-data events (row first).
  void sgIdentDataSetNumericData(int ARow, int ACol, double Value);
  virtual void sgRealDataSetNumericData(int ARow, int ACol, double Value);
  void sgVariablesSetNumericData(int ARow, int ACol, double Value);
  // Commits the real grid's current cell (its focus was lost).
  void sgRealDataExit();
  // Opens the identifier drop-down for the cell at the client point of
  // sgIdentData (column 1, row >= 1) and waits until it is closed.
  void sgIdentDataDblClick();
  // What the drop-down's selection does: assigns Ident (full name FullName)
  // to the item of row Row; message 984 when the item cannot take it.
  void AssignIdentifier(int Row, model::TIdentifier* Ident, const std::string& FullName);
  // The removal item: the identifier of the current row is taken away.
  void miDeleteIdentAssignmemtClick();
  void puIdentsPopup();
  void btnDrawDataClick();
  // Pastes the clipboard's table (Shift+Insert, Ctrl+V).
  void PasteTable();
  // The table plots; a 3D table's slice commands take the slice (0 all).
  graphs::TZQFilterGraphs* miRowPlotClick();
  graphs::TZQFilterGraphs* miColPlotClick();
  graphs::TZQFilterGraphs* PlotSlices(bool Rows, int Slice);
  void cbCurveNamesChange();
  void ceCurveDataButtonClick();
  void ComboEditButtonClick(ui::TCustomComboEdit* ComboEdit, curves::TCustomContinuum* Curve);
  static void ComboEditText(ui::TCustomComboEdit* ComboEdit, curves::TCustomContinuum* Curve);
  // Every curve of the list along its arc length in a new graph window;
  // null (with the list's message) when the list fails its check.
  graphs::TZQFilterGraphs* ShowDataList(model::TCurveListData* cData, const std::string& PlotName,
                                        const std::string& XName, const std::string& YName,
                                        const std::vector<std::string>& PlotNameList,
                                        const std::vector<int>* MarkerIndex = nullptr);
  // The variable against model time 0 .. 100; the first tree's time is
  // given back as it was.
  graphs::TZQFilterGraphs* ShowTimeVariable(results::TVariableInfo* Variable);

  // The text the form wrote into a grid cell (what a commit compares with).
  static std::string NumberText(double Value);

 protected:
  model::TCustomDataSet* fData = nullptr;
  int fITableData = 0;
  int FUnitSystem = 1;
  bool fShouldSetRealData = true;
  model::TTableData* CurrentTable() const;
  graphs::TZQFilterGraphs* NewPlotWindow(const std::string& XCaption, const std::string& YCaption);
  graphs::TCustomGraphVar* NewGraphVar(const std::string& Name);
  void FinishPlot(graphs::TZQFilterGraphs* Window);
  // One curve of 101 points of table T into Window: along its columns for
  // the row at argument Arg (AlongRow), else along its rows for the column
  // at Arg; the table's values are scaled by Factor unless OnGetTableValue
  // gives them.
  void AddTableCurve(graphs::TZQFilterGraphs* Window, model::TTableData* T, bool AlongRow, double Arg,
                     const std::string& Name, double Factor);
  void FitColumns(ui::TStringGrid* Grid, int Extra);
  // Stacks the groups in their order and places them again.
  void ArrangeGroups();
  void BuildSliceMenus();
  void RestoreDirectPlotMenus();

 private:
  void SetCellByForm(ui::TStringGrid* Grid, int Col, int Row, const std::string& Text);
  bool WrittenByForm(ui::TStringGrid* Grid, int Col, int Row) const;
  std::map<const ui::TStringGrid*, std::map<std::pair<int, int>, std::string>> fWritten;
  std::unique_ptr<TStringList> fIdentNameList;
  bool fIdentNameListBuilt = false;
};

class TCustomToolDataForm : public ui::TForm {
  ZQ_CLASS(TCustomToolDataForm, ui::TForm)
 public:
  explicit TCustomToolDataForm(ui::TComponent* Owner);
  ui::TPanel* PanelData;
  model::TCustomToolData* ToolData() const { return fToolData; }
  virtual void SetToolData(model::TCustomToolData* Value) { fToolData = Value; }
  virtual void RefreshData() {}

 protected:
  model::TCustomToolData* fToolData = nullptr;
};

// The editor forms by the names data sets and tool data give them
// (DataFormRef, FormRef).
using TDataFormFactory = std::function<TCustomDataForm*(ui::TComponent* Owner)>;
using TToolDataFormFactory = std::function<TCustomToolDataForm*(ui::TComponent* Owner)>;
void RegisterDataForm(const std::string& Name, TDataFormFactory Factory);
void RegisterToolDataForm(const std::string& Name, TToolDataFormFactory Factory);
// The form the set names, with the set assigned; the generic form for a
// name nobody registered.
TCustomDataForm* CreateDataForm(model::TCustomDataSet* Data, ui::TComponent* Owner);
// The form the tool data names, with the data assigned; null for an
// unknown name.
TCustomToolDataForm* CreateToolDataForm(model::TCustomToolData* Data, ui::TComponent* Owner);

}  // namespace zq::simshell
