#pragma once
// TPlotWindow: the interactive editor of plane point curves, built on the
// two-dimensional graph window. It keeps its curves as a
// TContinuumListView of TContinuum objects, draws them over the axes (the
// segments, node markers, key-point rings and the selection bar) and lets
// the user pick, select, drag, insert, delete, retype, close, smooth,
// reverse and rotate nodes and segments with the mouse and the context
// menus (PlotWindowMouse.cpp). Curve files (".crv", ".ppt"), the clipboard,
// the keys, fitting the view and the tools (section properties, chamfer,
// derivative plots, key points) are in PlotWindowFiles.cpp.
//
// Vocabulary: node 0 of a continuum is only a point; node i >= 1 is a point
// together with the segment from node i - 1 to it, whose type is the
// node's class. Selecting a segment sets its node's Selected flag.

#include <array>
#include <functional>
#include <string>

#include "base/ui/DragUtil.h"
#include "curves/Curve.h"
#include "graphs/plot2d/GraphWindow.h"
#include "graphs/plot2d/PlotContinua.h"
#include "graphs/plot2d/PltPntInspector.h"
#include "numerics/OOList.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/Menus.h"

namespace zq::graphs {

class TZQVarGraphs;

enum TPlotWinMouseMode { mmObsolete, mmInsideSelectionBar, mmDragSelection };

class TPlotWindow : public TGraphWindow {
  ZQ_CLASS(TPlotWindow, TGraphWindow)
 public:
  explicit TPlotWindow(ui::TComponent* Owner);
  // Makes the point inspector of a descendant window; it runs before the
  // window's creation, which then keeps that inspector instead of making a
  // plain one.
  using TInspectorMaker = std::function<TPltPntInspector*(TPlotWindow* Window)>;
  TPlotWindow(ui::TComponent* Owner, const TInspectorMaker& MakeInspector);
  ~TPlotWindow() override;

  // ---- controls added to the graph window
  ui::TSpeedButton* btnDelete;
  ui::TSpeedButton* btnParRead;
  ui::TSpeedButton* btnParSave;
  ui::TSpeedButton* sbFunctionOnly;
  ui::TSpeedButton* sbEqualScales;
  ui::TComboBox* CurveTypeComboBox;
  ui::TPanel* DerivPanel;
  ui::TSpeedButton* btnDeriv1;
  ui::TSpeedButton* btnDeriv2;
  ui::TSpeedButton* btnCurvature;
  ui::TSpeedButton* btnCurvature2;
  ui::TImage* Image1;
  ui::TButton* btnForControl;
  ui::TPanel* PanelForTools;
  ui::TPanel* PanelForControls;
  ui::TButton* btnAccept;
  ui::TButton* btnCancel;
  ui::TPanel* PanelForInspector;
  base::TZQListView* ListView1;
  ui::TPanel* PanelForAWind;
  ui::TListView* ListViewKeyPoints;
  ui::TMainMenu* PlotWinMainMenu;
  ui::TMenuItem* File1;
  ui::TMenuItem* Open1;
  ui::TMenuItem* Save1;
  ui::TMenuItem* Saveas1;
  ui::TMenuItem* N1;
  ui::TMenuItem* N3;
  ui::TMenuItem* N4;
  ui::TMenuItem* N9;
  ui::TPopupMenu* puCurve;
  ui::TMenuItem* Convertinto1;
  ui::TMenuItem* Insertpoint1;
  ui::TMenuItem* Delete1;
  ui::TMenuItem* Properties1;
  ui::TMenuItem* SelectContinuum;
  ui::TMenuItem* miClosed;
  ui::TMenuItem* N6;
  ui::TMenuItem* N901;
  ui::TPopupMenu* puPoint;
  ui::TMenuItem* Point;
  ui::TMenuItem* Pointroperties;
  ui::TMenuItem* Delete2;
  ui::TMenuItem* miSmooth;
  ui::TMenuItem* miKeyPoint;
  ui::TPopupMenu* puBackground;
  ui::TMenuItem* N7;
  ui::TMenuItem* N8;
  ui::TPopupMenu* puKeyPoints;
  ui::TMenuItem* miClearKeyPoints;
  ui::TMenuItem* miSelectedKeyPoint;
  ui::TMenuItem* N10;
  ui::TTimer* Timer;
  ui::TSaveDialog* SaveDialog1;
  ui::TOpenDialog* OpenDialog1;

  // ---- state
  TContinuumListView* Continuums = nullptr;
  TPltPntInspector* PltPntInspector = nullptr;
  numerics::TOOListOf<curves::TCurve> StaticList;
  ui::TPen SelBarPen{ui::clBlack, 1, ui::psSolid, ui::pmCopy};
  curves::TCurve* LastCurve = nullptr;
  curves::TCurve* LastPoint = nullptr;
  curves::TCurve* DraggedPoint = nullptr;
  double LastXprj = 0, LastYprj = 0;
  int LastXdown = 0, LastYdown = 0, LastXmove = 0, LastYmove = 0;
  int XPrevDrag = 0, YPrevDrag = 0;
  int LastCurveType = 0;
  bool SelectingMode = false;
  bool SelectionBar = false;
  ui::TRect SelectionRect;
  double UnitsPerPixel = 1;
  std::array<int, 5> CurveTypesBack{{-1, -1, -1, -1, -1}};
  bool ContinuumsChanged_ = false;
  bool WasDoubleClick = false;
  bool CanAddNewCurve = true;
  int SaveDataMode = -1;
  std::string PlotName;
  bool NewPlot = true;
  TZQVarGraphs* DerivWindow = nullptr;
  bool SDIMode = true;

  // ---- properties
  curves::TCurveSet CurveSet() const { return FCurveSet; }
  void SetCurveSet(curves::TCurveSet Value);
  bool EqualScales() const { return FEqualScales; }
  void SetEqualScales(bool Value);
  bool FunctionOnly() const { return FFunctionOnly; }
  void SetFunctionOnly(bool Value);
  bool MultiLine() const { return fMultiLine; }
  void SetMultiLine(bool Value);
  bool UseKeyPoints() const { return fUseKeyPoints; }
  void SetUseKeyPoints(bool Value);
  bool UseEdge() const { return fUseEdge; }
  void SetUseEdge(bool Value);
  bool CanDerive() const { return fCanDerive; }
  void SetCanDerive(bool Value);
  float SInterval() const { return FSInterval; }
  void SetSInterval(float Value) { FSInterval = Value; }
  bool Modified() const { return FModified; }
  void SetModified(bool Value);
  TPlotWinMouseMode MouseMode() const { return FMouseMode; }
  void SetMouseMode(int Value);
  ui::TNotifyEvent OnDestroyWindow;
  ui::TNotifyEvent OnContinuumsChanged;

  // Shows a popup menu at a screen point (tests answer it in place of a
  // person).
  std::function<void(ui::TPopupMenu* Menu, int X, int Y)> ShowPopupMenu;

  // ---- painting and the view
  void FormPaint(TObject* Sender) override;
  void FormCreate(TObject* Sender) override;
  void FormResize(TObject* Sender) override;
  // Makes both axes show the same units per pixel around their centres.
  void Equalize();
  // The type index of the selected segments and LastCurve when they agree;
  // LastCurveType when there are none; -1 when they differ.
  int CommonType() const;
  // The type the combo box shows, -1 for none.
  int ComboType() const;

  // ---- the curve list
  void ListView1SelectItem(ui::TListItem* Item, bool Selected);
  void ListView1DragDrop(TObject* Source, ui::TListItem* Target);

  // ---- mouse editing (PlotWindowMouse.cpp)
  curves::TCurve* PointHit(int X, int Y);
  curves::TCurve* CurveHit(int X, int Y);
  void PaintBoxMouseDown(TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y);
  void PaintBoxMouseMove(TObject* Sender, ui::TShiftState Shift, int X, int Y);
  void PaintBoxMouseUp(TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y);
  void PaintBoxDblClick(TObject* Sender);
  void InsideSelectionBarMouseDown(TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y);
  void InsideSelectionBarMouseMove(TObject* Sender, ui::TShiftState Shift, int X, int Y);
  void DragSelectionMouseMove(TObject* Sender, ui::TShiftState Shift, int X, int Y);
  void DragSelectionMouseUp(TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y);
  void TimerTimer(TObject* Sender);

  // ---- commands
  void btnCurveTypeClick(TObject* Sender);
  void btnDeleteClick(TObject* Sender);
  void Insertpoint1Click(TObject* Sender);
  void Delete2Click(TObject* Sender);
  void SelectAllContinuumClick(TObject* Sender);
  void N8Click(TObject* Sender);
  void miClosedClick(TObject* Sender);
  void miSmoothClick(TObject* Sender);
  void N6Click(TObject* Sender);
  void N901Click(TObject* Sender);
  void N7Click(TObject* Sender);
  void PointPropertiesClick(TObject* Sender);
  void Properties1Click(TObject* Sender);
  void puPointPopup(TObject* Sender);
  void sbEqualScalesClick(TObject* Sender);
  void sbFunctionOnlyClick(TObject* Sender);

  // ---- files, clipboard, keys and tools (PlotWindowFiles.cpp)
  bool LoadToEdit(const std::string& FileName, const std::string& Caption_);
  void PutToClipBoard();
  virtual void btnInsertClick(TObject* Sender);
  void ResetScaleSpeedButtonClick(TObject* Sender);
  void Open1Click(TObject* Sender);
  void Save1Click(TObject* Sender);
  void Saveas1Click(TObject* Sender);
  void FormClose(TObject* Sender, ui::TCloseAction& Action);
  void btnAcceptClick(TObject* Sender);
  void FormKeyDown(TObject* Sender, uint16_t& Key, ui::TShiftState Shift);
  void N4Click(TObject* Sender);
  void Button2Click(TObject* Sender) { N4Click(Sender); }
  void N9Click(TObject* Sender);
  void btnDeriv1Click(TObject* Sender);
  void miKeyPointClick(TObject* Sender);
  void miClearKeyPointsClick(TObject* Sender);
  void puKeyPointsPopup(TObject* Sender);
  // The message the last failed write reported (empty after a good one).
  const std::string& LastWriteError() const { return fLastWriteError; }

  // The editors made by this process so far.
  static int EditorCounter();

 protected:
  // Writes the curves to the file the save dialog names.
  bool WriteCurves();
  // Deselects every node of every continuum.
  void DeselectAll();
  // Pops a menu up at the mouse pointer.
  void PopupAt(ui::TPopupMenu* Menu);
  void RebindMouse();
  void SetCaptionFromName();
  // Removes continua left with fewer than two nodes after an edit.
  void DropContinuum(curves::TCustomContinuum* C);
  void RaiseContinuumsChanged();
  void DrawRubberBand();

  curves::TCurveSet FCurveSet;
  bool FEqualScales = false;
  bool FFunctionOnly = false;
  bool fMultiLine = true;
  bool fUseKeyPoints = false;
  bool fUseEdge = false;
  bool fCanDerive = true;
  float FSInterval = 5;
  bool FModified = false;
  TPlotWinMouseMode FMouseMode = mmObsolete;
  std::string fLastWriteError;
};

}  // namespace zq::graphs
