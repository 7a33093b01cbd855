#pragma once
// TCurveEditorFrm: the curve editor ("Редактор кривых"). Element forms open
// it modally on a copy of a plane curve (EditContinuum) or of a list of
// curves (EditContinuumList) and copy Continuum or ContinuumList back when
// the user accepts. The curves are shown twice: drawn in the embedded graph
// window (left) and as a tree of curves and nodes (right) whose cells edit
// coordinates, segment kinds and smoothness.
//
// The callers' sequence: create the editor owned by the calling form; set
// FunctionOnly of the graph window, MultiCurves and CurveSet (the combo box
// goes to its first kind), optionally equal scaling and an example curve
// (SetExample); hand in the curve or list; ShowModal; on mrOk read the
// result at once (the editor releases itself when it closes).

#include <functional>
#include <memory>
#include <string>

#include "curves/Curve.h"
#include "graphs/curveeditor/CurveEditorGraphs.h"
#include "modules/curvedata/editor/CurvePointTable.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/ToolBars.h"
#include "platform/ui/TreeGrid.h"

namespace zq::graphs {

class TZQVarGraphs;

class TCurveEditorFrm : public ui::TForm {
  ZQ_CLASS(TCurveEditorFrm, ui::TForm)
 public:
  explicit TCurveEditorFrm(ui::TComponent* Owner);
  ~TCurveEditorFrm() override;

  // ---- controls
  ui::TPanel* PanelGraphWin;
  ui::TSplitter* Splitter1;
  ui::TPanel* PanelEditor;
  ui::TToolBar* ToolBar1;
  ui::TToolButton* tbAddPoint;
  ui::TToolButton* tbInsertPoint;
  ui::TToolButton* tbDeletePoint;
  ui::TToolButton* tbOpenCurve;
  ui::TToolButton* tbSaveCurve;
  ui::TToolButton* tbPaste;
  // The tools: the transformation form ("Поворот, сдвиг, отражение").
  ui::TToolButton* tbDeriv;
  ui::TPopupMenu* pmDeriv;
  ui::TMenuItem* miTransform;
  // The derivative and curvature graphs (tags 1 to 4).
  ui::TMenuItem* miDeriv;
  ui::TMenuItem* miDeriv2;
  ui::TMenuItem* miCurvature;
  ui::TMenuItem* miCurvature2;
  ui::TComboBox* CurveTypeComboBox;
  ui::TTreeGrid* vsTree;
  ui::TPanel* PanelButtons;
  ui::TButton* btnAccept;
  ui::TButton* btnCancel;
  ui::TPopupMenu* puTree;
  ui::TMenuItem* miAddPoint;
  ui::TMenuItem* miInsertPoint;
  ui::TMenuItem* miDeletePoint;
  ui::TMenuItem* miOpenFile;
  ui::TMenuItem* miSaveFile;
  ui::TMenuItem* miPaste;
  ui::TMenuItem* miCopy;
  ui::TMenuItem* miAddCurve;
  ui::TMenuItem* miCopyCurve;
  ui::TMenuItem* miSelectAll;
  ui::TMenuItem* miExample;
  ui::TMenuItem* miDeleteExample;
  ui::TTimer* TimerUpdateSelect;

  TCurveEditorGraphs* fGrWin;
  ui::TTreeGridNode* RootNode = nullptr;
  std::string PlotName;
  bool NewPlot = true;

  // ---- properties
  curves::TCurveSet CurveSet() const { return fTable->CurveSet(); }
  void SetCurveSet(curves::TCurveSet Value);
  bool MultiCurves() const { return fMultiCurves; }
  void SetMultiCurves(bool Value);
  bool LengthVisible() const { return fLengthVisible; }
  virtual void SetLengthVisible(bool Value);
  bool IsShowUnitConversion = true;
  curves::TCustomContinuum* Continuum() const { return fGrWin->Continuum(); }
  curves::TContinuumList* ContinuumList() const { return fGrWin->Continuums; }
  // Fired when the editor goes. The element forms open the editor modally
  // and set none of its events: left empty on purpose.
  ui::TNotifyEvent OnDestroyWindow;

  // ---- the derivative and curvature graphs (CurveEditorDerivatives.cpp)
  // The windows (owned by the editor; null until first used or once gone).
  TZQVarGraphs* fDerivativeWindow = nullptr;
  TZQVarGraphs* fSmoothnessWindow = nullptr;
  // A derivative or curvature window was filled, or went. The editor keeps
  // its windows itself and no caller sets these: left empty on purpose.
  std::function<void(TZQVarGraphs* Window)> OnAddGraphWindow, OnDestroyGraphWindowExternal;
  // Sender's tag: 1 the first derivative, 2 the second, 3 the curvature,
  // 4 the smoothed curvature of curve 0 (1932 when it has fewer than two
  // nodes).
  void miDerivClick(TObject* Sender);
  // The tools menu offers the second derivative and the smoothed curvature
  // to function curves only.
  void tlbDerivClick(TObject* Sender);

  // Texts of the derivative and curvature windows (empty here).
  virtual std::string GetDerivativeAbscissaCaption() { return {}; }
  virtual std::string GetCurvatureAbscissaCaption() { return {}; }
  virtual std::string GetCurvatureOrdinateCaption() { return {}; }

  // ---- the callers' protocol
  virtual void EditContinuum(const curves::TCustomContinuum& aContinuum);
  virtual void EditContinuumList(const curves::TContinuumList& aContinuumList);
  // Writes the curves to the file (the continuum-list text) and makes it
  // the editor's file; false, with a message, when it cannot be written.
  bool SaveCurveFile(const std::string& FileName);

  // ---- files and the clipboard (CurveEditorFiles.cpp)
  // Reads a curve file in place of the curves (asking 756 first when they
  // changed). A file that cannot be read gives 754 with its line and leaves
  // the curves, their name and the modified flag as they were.
  bool LoadFile(const std::string& aFileName);
  void tbOpenCurveClick(TObject* Sender);
  // The save dialog; FromButton: the chosen file is written, else (the save
  // step of a question) a file the curves already have is written.
  bool SaveStep(bool FromButton);
  void tbSaveCurveClick(TObject* Sender) { SaveStep(true); }
  void miCopyClick(TObject* Sender);
  void tbPasteClick(TObject* Sender);
  // The transformation form on the current curve (modal); 1931 when there
  // is no curve with nodes.
  void tbTransClick(TObject* Sender);
  // The transformation form changed the curve.
  void AfterTransform(TObject* Sender);

  // ---- the tree
  virtual void RefreshTree();
  void RefreshAll();
  void UpdateSelection();
  void UpdateCurveComboBox();
  // Shows the present texts of every row.
  void RepaintTree();
  // The row of a tree node.
  curvedata::TPointRow RowOf(const ui::TTreeGridNode* Node) const;
  // The tree node of a curve's node (null: the curve row), or null.
  ui::TTreeGridNode* FindRow(const curves::TCustomContinuum* Curve, const curves::TCurve* Node) const;
  curvedata::TCurvePointTable& Table() { return *fTable; }

  // ---- commands
  void AddPointClick(TObject* Sender);
  void InsertPointClick(TObject* Sender);
  void DeletePointClick(TObject* Sender);
  void AddCurveClick(TObject* Sender);
  void CopyCurveClick(TObject* Sender);
  void SelectAllClick(TObject* Sender);
  void ExampleClick(TObject* Sender);
  void DeleteExampleClick(TObject* Sender);
  void CurveTypeComboBoxClick(TObject* Sender);
  // The kind change of the graph's convert-into menu items (Tag: kind).
  void ApplyKind(int Kind);
  void TimerUpdateSelectTimer(TObject* Sender);
  // Keys of the tree (Enter, Ins, Ctrl+Del, digits in the X and Y columns).
  void TreeKeyDown(uint16_t& Key, ui::TShiftState Shift);
  bool DoKeyDown(uint16_t& Key, ui::TShiftState Shift) override;
  void FormShow(TObject* Sender);
  void FormClose(TObject* Sender, ui::TCloseAction& Action);

 private:
  // The editor's panel as wide as the visible columns of the point tree
  // (every header whole), beside room for a vertical scroll bar.
  void FitEditorPanel();
  void FillRow(ui::TTreeGridNode* Row);
  ui::TTreeGridNode* AddRow(ui::TTreeGridNode* Parent, curves::TCustomContinuum* Curve, curves::TCurve* Node);
  void CellEdited(ui::TTreeGridNode* Row, int Column, const std::string& Text);
  // The table works on the graph window's current curve.
  void TakeCurrent() { fTable->Current = fGrWin->Continuum(); }
  void GiveCurrent() { fGrWin->SetContinuum(fTable->Current); }
  std::unique_ptr<curvedata::TCurvePointTable> fTable;
  bool fMultiCurves = false;
  bool fLengthVisible = false;
  bool fUpdateSelection = false;
};

}  // namespace zq::graphs
