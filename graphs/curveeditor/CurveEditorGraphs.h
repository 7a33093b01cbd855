#pragma once
// TCurveEditorGraphs: the graph window of the curve editor. It is never
// shown alone: the curve editor form (CurveEditorFrm.h) owns it and puts its
// drawing panel into its left panel. The window holds the edited curves
// (Continuums, TContinuum items), the example curves drawn behind them, the
// undo history of whole snapshots of the curves, and draws the curves,
// their nodes and the box around the selected segments over the axes.

#include <functional>
#include <memory>

#include "curves/Curve.h"
#include "graphs/base/CusGrWin.h"
#include "graphs/plot2d/PlotContinua.h"
#include "modules/curvedata/editor/CurveUndoHistory.h"
#include "numerics/OOList.h"

namespace zq::graphs {

class TCurveEditorFrm;
class TGeneralGrParamFrm;

class TCurveEditorGraphs : public TZQCustomGraphs {
  ZQ_CLASS(TCurveEditorGraphs, TZQCustomGraphs)
 public:
  explicit TCurveEditorGraphs(ui::TComponent* Owner);
  ~TCurveEditorGraphs() override;

  ui::TToolButton* tbUndo;
  ui::TToolButton* tbRedo;
  ui::TToolButton* tbSelectMode;
  ui::TToolButton* tbSetFullView;
  ui::TToolButton* tbParameters;

  // ---- the curves
  TContinuumListView* Continuums = nullptr;
  curves::TContinuumList* ExampleContinuums = nullptr;
  curves::TCustomContinuum* Continuum() const { return FContinuum; }
  void SetContinuum(curves::TCustomContinuum* Value) { FContinuum = Value; }
  // Item 0 of the examples becomes a visible red copy of Source.
  void SetExample(const curves::TCustomContinuum& Source);

  // ---- the history
  curvedata::TCurveUndoHistory UndoList;
  int UndoIndex() const { return UndoList.UndoIndex(); }
  // Stores a snapshot of the curves (the default OnContinuumsChanged).
  void PushUndo(TObject* Sender);
  void ResetUndoList();
  void tbUndoClick(TObject* Sender);
  void tbRedoClick(TObject* Sender);
  // Enables the undo and redo buttons for the history's position.
  void UpdateUndoButtons();

  // ---- the view
  void GetFullView(double& aMinX, double& aMaxX, double& aMinY, double& aMaxY);
  void SetFullView();
  void Refresh() override;
  bool CanSelectObjects() override { return true; }
  void DrawCurves(TCanvas* Canvas) override;
  bool DoKeyDown(uint16_t& Key, ui::TShiftState Shift) override;

  // ---- settings
  std::function<TGeneralGrParamFrm*(ui::TComponent* Owner)> ParamFormType;  // general dialog: left empty on purpose
  void tbParametersClick(TObject* Sender);
  // The dialog's fields from the window, and back (on OK).
  void FillParamForm(TGeneralGrParamFrm* F);
  void ApplyParamForm(TGeneralGrParamFrm* F);
  // Answers the settings dialog in place of a person (a test seam); unset: modal.
  std::function<int(TGeneralGrParamFrm* F)> ShowParamForm;

  // ---- the mouse (CurveEditorMouse.cpp)
  // The first node (curves and nodes in order) within 2 pixels in x and y.
  curves::TCurve* PointAt(int X, int Y);
  // The segment nearest to the mouse in axis units whose projection lies
  // within 3.0 pixels (the projection goes to LastXprj, LastYprj).
  curves::TCurve* CurveAt(int X, int Y);
  bool InSelectionBox(int X, int Y) const;
  void MouseMoveMMove(TObject* Sender, ui::TShiftState Shift, int X, int Y) override;
  void MouseMoveMDown(TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y) override;
  void MouseMoveMUp(TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y) override;
  // The band selection: a segment is selected exactly when both its end
  // nodes lie inside the band.
  void ObjectsSelectMDown(TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y) override;
  void ObjectsSelectMMove(TObject* Sender, ui::TShiftState Shift, int X, int Y) override;
  void ObjectsSelectMUp(TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y) override;
  // A double click at the last press: a node on the hovered segment (free
  // curves), else a new node of the form's combo-box kind at an end of the
  // nearest curve (function curves: where its abscissa belongs).
  void PaintBoxDblClick(TObject* Sender);
  // "Выделение участков кривой рамкой": the band mode on and off.
  void tbSelectModeClick(TObject* Sender);
  // The hint the last hover showed ("[x; y]").
  std::string HoverHint;
  // The move of the selected segments (a press inside the selection box):
  // every node bounding a selected segment moves by the mouse's step, unless
  // a function curve's selection would pass a neighbour node.
  void DragSelectionMouseMove(TObject* Sender, ui::TShiftState Shift, int X, int Y) override;
  void DragSelectionMouseUp(TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y) override;

  // ---- the node and segment menus (CurveEditorMenus.cpp)
  ui::TPopupMenu* puCurve = nullptr;
  ui::TMenuItem* Convertinto1 = nullptr;
  ui::TMenuItem* Insertpoint1 = nullptr;
  ui::TMenuItem* Delete1 = nullptr;
  ui::TMenuItem* Properties1 = nullptr;
  ui::TMenuItem* SelectContinuum = nullptr;
  ui::TMenuItem* miClosed = nullptr;
  ui::TMenuItem* N6 = nullptr;
  ui::TMenuItem* miRotate90 = nullptr;
  ui::TPopupMenu* puPoint = nullptr;
  ui::TMenuItem* Pointroperties = nullptr;
  ui::TMenuItem* Delete2 = nullptr;
  ui::TMenuItem* miSmooth = nullptr;
  ui::TMenuItem* miKeyPointProfile = nullptr;
  // Shows a menu at a screen point; tests record it in place of a person.
  std::function<void(ui::TPopupMenu* Menu, int X, int Y)> ShowPopupMenu;
  // The node's dialog: X, Y and smoothness; on OK a change moves the node.
  void PointropertiesClick(TObject* Sender);
  // Removes the hovered node; a curve left empty leaves the list.
  void Delete2Click(TObject* Sender);
  void miSmoothClick(TObject* Sender);
  // The profile-boundary mark of the hovered node (-1 and 0 swap).
  void miKeyPointProfileClick(TObject* Sender);
  void puPointPopup(TObject* Sender);
  void Insertpoint1Click(TObject* Sender);
  // Deletes the selected segments (and the hovered one) after 740; a
  // curve left with one node leaves the list.
  void Delete1Click(TObject* Sender);
  // The curve's parameter dialog.
  void Properties1Click(TObject* Sender);
  void SelectContinuumClick(TObject* Sender);
  void miClosedClick(TObject* Sender);
  // Reverses the order of the nodes, each segment keeping its kind.
  void N6Click(TObject* Sender);
  // Every node (x, y) becomes (-y, x).
  void miRotate90Click(TObject* Sender);

  // ---- state shared with the form and the mouse
  bool Modified() const { return FModified; }
  void SetModified(bool Value) { FModified = Value; }
  bool FunctionOnly() const { return FFunctionOnly; }
  void SetFunctionOnly(bool Value) { FFunctionOnly = Value; }
  bool UseKeyPoints() const { return fUseKeyPoints; }
  void SetUseKeyPoints(bool Value) { fUseKeyPoints = Value; }
  ui::TNotifyEvent OnContinuumsChanged;
  // Fires OnContinuumsChanged (an undo step by default).
  void ContinuumsChanged(TObject* Sender) {
    if (OnContinuumsChanged) OnContinuumsChanged(Sender);
  }

  curves::TCurve* LastPoint = nullptr;
  curves::TCurve* LastCurve = nullptr;
  curves::TCurve* DraggedPoint = nullptr;
  double LastXprj = 0, LastYprj = 0;
  int LastXdown = 0, LastYdown = 0, LastXmove = 0, LastYmove = 0;
  int XPrevDrag = 0, YPrevDrag = 0;
  bool SelectingMode = false;
  bool SelectionBar = false;
  ui::TRect SelectionRect;
  ui::TPen SelBarPen{ui::clBlack, 1, ui::psSolid, ui::pmCopy};
  numerics::TOOListOf<curves::TCurve> StaticList;
  double UnitsPerPixel = 1;
  int CurveWidth = 2;
  int SelCurveWidth = 3;
  int LastCurveType = 0;
  // The form that owns the window (null while it stands alone).
  TCurveEditorFrm* HostForm = nullptr;

 private:
  // Draws the sampled segment with the pen set; clipped to the plot.
  void DrawSegment(TCanvas* Canvas, curves::TCurve* Segment);
  void CreateMenus();
  void PopupAt(ui::TPopupMenu* Menu);
  // The hovered segment's menu: its kind in the first item, the other kinds
  // of the form offered below it, the closed mark.
  void PrepareCurveMenu();
  // Takes a curve out of the list and frees it; nothing hovered or dragged
  // refers to it afterwards, and the current curve becomes the first one
  // left (or none).
  void RemoveCurve(curves::TCustomContinuum* C);
  bool InPlot(int X, int Y) const;
  // After a restore of the history: nothing hovered or dragged, the tree
  // rebuilt and the window redrawn.
  void AfterRestore();
  curves::TCustomContinuum* FContinuum = nullptr;
  bool FModified = false;
  bool FFunctionOnly = false;
  bool fUseKeyPoints = false;
};

}  // namespace zq::graphs
