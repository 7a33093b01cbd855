#pragma once
// The base graph window: its axes and the mapping between axis units and
// pixels, the form with its paint box, tool panel and status bar, the settings
// object of its look, and the drawing pass of the graph field (buffer, axes,
// ticks, grid, labels).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graphs/base/GraphUtils.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/ToolBars.h"

class QDomDocument;
class QDomElement;
class QDomNode;

namespace zq::graphs {

using ui::TBitmap;
using ui::TBrush;
using ui::TCanvas;
using ui::TFont;
using ui::TPen;
using ui::TNotifyEvent;

enum TOrientation { orVertical, orHorizontal };
enum TAxis { axX, axY, axNone };
enum TPointVsRectangleSide { sdLeft, sdRight, sdTop, sdBottom, sdNone };
enum TCoordinateSystemType { cstDecart, cstPolar };
enum TGraphAction { gaMouseMove, gaFrameMove, gaFrameZoom, gaFrameSelect, gaBorderMove, gaObjectsSelect, gaDragSelection };
enum TPrinterOrientation { poPortrait, poLandscape };

class TZQCustomGraphs;

// The smallest span an axis takes, relative to the larger magnitude of its
// ends (an absolute floor about 0): below it the mapping would divide by
// zero and the tick step would never settle. The values plotted are kept
// in single precision (about 7 digits): a swing below a millionth of their
// size is their round-off, and is shown as a straight line, not blown up
// to fill the plot.
constexpr double MinRelativeSpan = 1e-6;
constexpr double MinAbsoluteSpan = 1e-300;

class TGraphAxis : public TObject {
  ZQ_CLASS(TGraphAxis, TObject)
 public:
  explicit TGraphAxis(TZQCustomGraphs* AGraphWindow);

  virtual double GetMax() const { return fMax; }
  virtual double GetMin() const { return fMin; }
  // Ignored unless the new end keeps Min below Max.
  virtual void SetMax(double X);
  virtual void SetMin(double X);
  double Min() const { return GetMin(); }
  double Max() const { return GetMax(); }
  double Delta() const { return GetMax() - GetMin(); }

  TOrientation Orientation() const { return fOrientation; }
  void SetOrientation(TOrientation Value) { fOrientation = Value; }
  bool LogarithmicScale() const { return fLogarithmicScale; }
  void SetLogarithmicScale(bool Value) { fLogarithmicScale = Value; }
  bool DrawLabels() const { return fDrawLabels; }
  void SetDrawLabels(bool Value) { fDrawLabels = Value; }

  void Move(double Delta);
  void Save();
  void Restore();
  // The range [min, max] of the two values in either order; equal values keep
  // the current half span about them. A span too small to map is widened
  // about its centre (see MinRelativeSpan).
  void SetRanges(double CMin, double CMax, bool UpdateAxisBoundaries);
  // The tick step and the decimal exponent of the axis over Length pixels; a
  // manual step giving more than 200 ticks switches AutoStep on.
  void CalcStep(bool& AutoStep, double ManualStep, int Length, double Range, double& Step, int& Exponent) const;

 private:
  bool fLogarithmicScale = false;
  bool fDrawLabels = true;
  double fTMin = 0, fTMax = 0;
  double fMin = 0, fMax = 1;
  bool fWasTMinMax = false;
  TZQCustomGraphs* fGraphWindow;
  TOrientation fOrientation = orHorizontal;
};

TOrientation OtherOrientation(TOrientation O);

// 0 inside R (Tolerance pixels off its border), 2 outside, 1 on the border
// band with the nearest side in Side (a tie goes to the later of left, right,
// top, bottom).
int PointVsRectangle(int X, int Y, const TRect& R, int Tolerance, TPointVsRectangleSide& Side);

// The look of a graph window held apart from it.
class TZQCustomGraphSettings : public TObject {
  ZQ_CLASS(TZQCustomGraphSettings, TObject)
 public:
  TZQCustomGraphSettings() { SetDefault(); }
  virtual void SetDefault();

  // The XML form: one element "ZQCustomGraphSettings" holding one child
  // element per setting, in the order of the fields below
  // (graphs/base/GraphSettingsXml.cpp). Reading takes the element below
  // aRoot (nothing happens without one); missing children leave their
  // fields, and a malformed Boolean, integer or colour ends the reading with
  // EConvertError, keeping what was read before it.
  void LoadFromXMLNode(const QDomNode& aRoot);
  QDomElement SaveToXML(QDomDocument& aDoc, QDomNode& aRoot) const;

  std::string gwsGraphCaption;
  double gwsXMin, gwsXMax;
  bool gwsSquare;
  bool gwsXAxisLogarithmicScale, gwsYAxisLogarithmicScale;
  bool gwsAutoStepX, gwsAutoStepY;
  bool gwsAutoScaleX, gwsAutoScaleY;
  double gwsManualStepX, gwsManualStepY;
  int gwsManualScaleX, gwsManualScaleY;
  int gwsAxesWidth, gwsFrameWidth;
  bool gwsNetVisible, gwsAdditionalGrid, gwsGridStyleSolid;
  bool gwsHideXValues, gwsHideYValues;
  bool gwsScaleFactors;
  int gwsFontSize;
  std::string gwsFontName;
  TColor gwsFontColor, gwsBackColor, gwsGridColor, gwsFrameColor, gwsOffsetColor;
  bool gwsAutoSizeOffsets;
  int gwsOfsTop, gwsOfsBottom, gwsOfsLeft, gwsOfsRight;
  double gwsPrnOfsLeft, gwsPrnOfsRight, gwsPrnOfsBottom, gwsPrnOfsTop;
  TPrinterOrientation gwsPrnOrientation;
  std::string gwsLegendX, gwsLegendY;
  bool gwsAxisLegendOnPlot;
  int gwsLegendFontSize;
  bool gwsAbscissaMirror;
  bool gwsDrillingMode;
};

using TFrameChangedEvent = std::function<void(TObject* Sender, int X1, int Y1, int X2, int Y2)>;
using TGetStatusComment = std::function<void(float aX, std::string& aComment)>;
using TGetCoordString = std::function<std::string(const std::string& aLabel, float aValue, const std::string& aLegend)>;
using TSetResolution = std::function<void(int aWidth, int aHeight)>;
using TDoMoveOrZoomEvent = std::function<void(TZQCustomGraphs* aSourceGraph, double aAbsMin, double aAbsMax, int aFlag)>;
using TStatusBarEvent = std::function<void(const std::string& aX, const std::string& aY)>;

// One entry of the scale history: the visible ranges.
struct TGraphScale {
  double XMin, XMax, YMin, YMax;
};

class TZQCustomGraphs : public ui::TForm {
  ZQ_CLASS(TZQCustomGraphs, ui::TForm)
 public:
  // Builds the form and runs FormCreate.
  explicit TZQCustomGraphs(TComponent* Owner);
  ~TZQCustomGraphs() override;

  // Controls of the form.
  ui::TPanel* PanelParent;
  ui::TPanel* PanelSencetive;
  ui::TPanel* PanelDraw;
  ui::TPaintBox* PaintBox;
  ui::TStatusBar* StatusBar;
  ui::TPanel* PanelTools;
  ui::TToolBar* tbPanel;
  ui::TToolButton* tbLocked;
  ui::TToolButton* ToolButton1;
  ui::TToolButton* tbCopyToClipboard;
  ui::TToolButton* ToolButton2;
  ui::TToolButton* tbFrameSelect;
  ui::TToolButton* tbScaleBack;
  ui::TToolButton* tbScaleForward;
  ui::TTimer* TimerPullUp;
  ui::TTimer* TimerHideCursor;
  // Moves the tool panel down while it slides in.
  ui::TTimer* TimerSlide;
  ui::TPopupMenu* PopupCopy;
  ui::TMenuItem* miClipboard;
  ui::TMenuItem* miFile;
  ui::TMenuItem* miSeparator;
  ui::TMenuItem* miAnimation;
  ui::TMenuItem* miSeparator2;
  ui::TMenuItem* miSetViewPortSize;
  ui::TMenuItem* mi1920x1080;
  ui::TMenuItem* mi1280x720;
  ui::TMenuItem* mi1280x1080;
  ui::TMenuItem* mi640x1080;

  // ---- virtual operations ----
  virtual void FormCreate(TObject* Sender);
  virtual void FormDestroy(TObject* Sender);
  virtual void MouseMoveMMove(TObject* Sender, ui::TShiftState Shift, int X, int Y);
  virtual void SetStatusBar(int X, int Y);
  virtual void MouseMoveMDown(TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y);
  virtual void MouseMoveMUp(TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y) {}
  virtual void FrameZoomMUp(TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y);
  // Object selection and its drag: windows whose CanSelectObjects answers
  // true provide them.
  virtual void ObjectsSelectMDown(TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y) {}
  virtual void ObjectsSelectMMove(TObject* Sender, ui::TShiftState Shift, int X, int Y) {}
  virtual void ObjectsSelectMUp(TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y) {}
  virtual void DragSelectionMouseMove(TObject* Sender, ui::TShiftState Shift, int X, int Y) {}
  virtual void DragSelectionMouseUp(TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y) {}
  virtual void DrawGraphs(TCanvas* Canvas, int Height, int Width, bool Direct);
  virtual void AssignGr(TObject* aSource, bool aWithPlots);
  // The canvas of the paint box's screen image: what is drawn there shows at
  // the next paint (the buffer stays as it is).
  virtual TCanvas* GetDrawCanvas();
  virtual bool GetIsUpdated() const { return fUpdateCount > 0; }
  virtual TCanvas* GetBufferCanvas() { return &fBitMap->Canvas(); }
  virtual bool CanSelectObjects() { return false; }
  virtual void BackgroundDrawEx(TCanvas* DestCanvas, bool aBeforeMarkingEx) {}
  virtual void GradientDrawEx(TCanvas* DestCanvas, bool aBeforeMarkingEx) {}
  virtual void DrawCurves(TCanvas* DestCanvas) {}
  virtual void LimitsDrawEx(TCanvas* DestCanvas) {}
  virtual void DrawCSFigures(TCanvas* DestCanvas) {}
  virtual void DrawOverlapFrames(TCanvas* DestCanvas) {}
  virtual void DrawFillFigures(TCanvas* DestCanvas, bool aBeforeMarkingEx) {}
  virtual void DrawOverlay(TCanvas* DestCanvas) {}
  virtual std::string GetDimMarkOrdinate() const { return fLegendY; }
  virtual void DrawHints(int X, int Y) {}
  virtual void SetDrillingMode(bool Value);
  virtual void SetCoordinateSystemType(TCoordinateSystemType Value);
  virtual void BeginUpdate() { ++fUpdateCount; }
  virtual void CoordFromClientToReal(int x, int y, double& xr, double& yr);
  virtual void EndUpDate();
  virtual void ExportGraphField(ui::TWinControl* Control);
  virtual void Redraw();
  virtual void Refresh();
  virtual void RefreshGraphs();
  virtual void ApplyGraphSettings(TZQCustomGraphSettings* aSettings);

  // ---- axes and mapping ----
  TGraphAxis* XAxis = nullptr;
  TGraphAxis* YAxis = nullptr;
  void CalcAxisBoundaries(TOrientation ChangedAxis);
  bool Square() const { return fSquare; }
  void SetSquare(bool Value);
  void RealToScreen(double realX, double realY, int& intX, int& intY);
  // Clips the segment (x1, y1)-(x2, y2) to the plot rectangle of the last
  // drawing pass; false (values untouched) when nothing of it is visible.
  bool ClippingLineEx(int& x1, int& x2, int& y1, int& y2);
  void DataToView(double& X, double& Y) const;
  double ScaleX() const;
  double ScaleY() const;
  void AddCurrentScale();
  int ScaleCount() const { return int(fScales.size()); }
  int ActiveScaleIndex() const { return fActiveScaleIndex; }
  const TGraphScale& Scales(int Index) const { return fScales.at(size_t(Index)); }
  void tbScaleBackClick(TObject* Sender);
  void tbScaleForwardClick(TObject* Sender);

  int GetPlotWidth() const;
  int GetPlotHeight() const;
  TRect GetPlotRect() const;
  TRect GetFieldRect() const;
  int GetDrawWidth() const { return fDrawWidthEx; }
  int GetDrawHeight() const { return fDrawHeightEx; }
  int GetDrawPlotWidth() const { return GetDrawWidth() - fOfsLeft - fOfsRight; }
  int GetDrawPlotHeight() const { return GetDrawHeight() - fOfsTop - fOfsBottom; }
  TRect GetDrawPlotRect() const { return {fOfsLeft, fOfsTop, GetDrawWidth() - fOfsRight, GetDrawHeight() - fOfsBottom}; }

  // ---- the drawing pass ----
  void DrawAxesAndGrid(TCanvas* Canvas, bool Force);
  void DrawLabels(TCanvas* Canvas, bool Force);
  void FillMargins(TCanvas* Canvas);
  void PaintBoxPaint(TObject* Sender);
  void PanelDrawResize(TObject* Sender);
  void PanelParentResize(TObject* Sender);
  // Passes that built the picture (not the ones that only copied the buffer).
  int PassCount() const { return fPassCount; }
  TBitmap& Buffer() { return *fBitMap; }
  // The picture the paint box shows.
  TBitmap& ScreenImage() { return fScreen; }

  // ---- the form ----
  void PanelSencetiveMouseMove(TObject* Sender, ui::TShiftState Shift, int X, int Y);
  void SlideToolPanel();
  void TimerPullUpTimer(TObject* Sender);
  void TimerSlideTimer(TObject* Sender);
  bool PanelLocked() const { return fPanelLocked; }
  void SetPanelLocked(bool Value);
  void tbLockedClick(TObject* Sender);
  // Tops of the tool panel while it slides in (for tests and pictures).
  const std::vector<int>& SlideSteps() const { return fSlideSteps; }
  bool DrillingMode() const { return fGraphSettings->gwsDrillingMode; }
  bool DoKeyDown(uint16_t& Key, ui::TShiftState Shift) override;
  void FormClose(TObject* Sender, ui::TCloseAction& Action);
  void FormActivate(TObject* Sender);
  void FormDeactivate(TObject* Sender);
  // Whether the window may take a new size (the animation recording keeps
  // it while it runs; none runs here yet).
  bool FormCanResize() { return true; }
  void SetSelfParent();
  ui::TCustomForm* GetOwnerForm();
  bool Exported() const { return fExported; }
  void miSetResolutionClick(TObject* Sender);
  void SetViewPortSize(int aWidth, int aHeight);
  TZQCustomGraphSettings* GraphSettings() const { return fGraphSettings.get(); }
  // The position of the cross cursor without drawing it (what Ctrl+X and
  // Ctrl+Y copy).
  void SetCrossPosition(int X, int Y) { fCrossX = X, fCrossY = Y; }
  int CrossX() const { return fCrossX; }
  int CrossY() const { return fCrossY; }
  // True while no cross is on the screen image.
  bool CrossHidden() const { return FirstCross; }

  // ---- mouse modes ----
  // The mode and the paint box's handlers of each (a drag mode lasts from
  // the press to the release).
  void SetMode(TGraphAction Mode);
  TGraphAction Mode() const { return fMode; }
  void FrameMoveMMove(TObject* Sender, ui::TShiftState Shift, int X, int Y);
  void FrameMoveMUp(TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y);
  void FrameZoomMMove(TObject* Sender, ui::TShiftState Shift, int X, int Y);
  void FrameSelectMDown(TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y);
  void FrameSelectMMove(TObject* Sender, ui::TShiftState Shift, int X, int Y);
  void FrameSelectMUp(TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y);
  void BorderMoveMMove(TObject* Sender, ui::TShiftState Shift, int X, int Y);
  void BorderMoveMUp(TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y);
  // Starts a frame selection with the caller's handlers, or cancels the one
  // under way.
  void StartFrameSelect(TNotifyEvent FrameSelectStart, TFrameChangedEvent FrameSelectChanged,
                        TFrameChangedEvent FrameSelectEnd);
  // The frame zoom (the default end of a frame selection).
  void FrameSelectUp(TObject* Sender, int X1, int Y1, int X2, int Y2);
  void tbFrameSelectClick(TObject* Sender);
  // The cross cursor: two exclusive-or lines across the plot on the screen
  // image, so drawing it twice restores the picture.
  void DrawCrossCursor(int X, int Y);
  void HideCrossCursor();
  void UpdateCursor(int X, int Y);
  void TimerHideCursorTimer(TObject* Sender);
  // The wheel at a screen position: zooms about the point under it.
  void FormMouseWheel(TObject* Sender, ui::TShiftState Shift, int WheelDelta, TPoint MousePos, bool& Handled);
  // A right-button release reaches the paint box's release handler and the
  // tool bar ignores it already: only the flag is kept.
  void PreventPauseOnRightButtonUp() { ShouldInitWindowProc = false; }
  bool ShouldInitWindowProc = true;

  // ---- pictures ----
  // A picture of the window at the paint box's size, drawn directly (also
  // inside an update bracket). The caller owns it.
  std::unique_ptr<TBitmap> GetBitmap(ui::TPixelFormat aPixelFormat);
  void CopyToClipboardAsPicture();
  void miClipboardClick(TObject* Sender) { CopyToClipboardAsPicture(); }
  // The picture as a BMP file chosen in the save dialog.
  void miFileClick(TObject* Sender);
  // The current model's folder, where recordings go; empty without a model
  // or when the folder does not exist.
  static std::string PictureFolder();
  void miAnimationClick(TObject* Sender);
  // After the points of a simulation step: a frame for the recording when
  // one is due.
  void AddOneMoreFrameToVideoFile();
  void SaveAnimation();
  // The recording of the window's pictures; until it is set, no frame is
  // ever due.
  class IAnimationWriter {
   public:
    virtual ~IAnimationWriter() = default;
    virtual bool NeedOneMoreFrame() = 0;
    virtual void AddFrame(TBitmap& Frame) = 0;
    virtual void Stop() = 0;
    virtual void ShowSettingsWindow() = 0;
  };
  std::unique_ptr<IAnimationWriter> AnimationWriter;

  // ---- properties ----
  int AxesWidth() const { return fAxesWidth; }
  void SetAxesWidth(int Value);
  int FrameWidth() const { return fFrameWidth; }
  void SetFrameWidth(int Value);
  int FontSize() const { return fFontSize; }
  void SetFontSize(int Value);
  int LegendFontSize() const { return fLegendFontSize; }
  void SetLegendFontSize(int Value);
  TColor BackColor() const { return fBackColor; }
  void SetBackColor(TColor Value);
  TColor OffsetColor() const { return fOffsetColor; }
  void SetOffsetColor(TColor Value);
  TColor FontColor() const { return fFontColor; }
  void SetFontColor(TColor Value);
  TColor GridColor() const { return fGridColor; }
  void SetGridColor(TColor Value);
  TColor FrameColor() const { return fFrameColor; }
  void SetFrameColor(TColor Value);
  const std::string& LegendX() const { return fLegendX; }
  const std::string& DimMarkAbscissa() const { return fLegendX; }
  void SetDimMarkAbscissa(const std::string& Value);
  std::string DimMarkOrdinate() const { return GetDimMarkOrdinate(); }
  void SetDimMarkOrdinate(const std::string& Value);
  bool AxisLegendOnPlot() const { return fAxisLegendOnPlot; }
  void SetAxisLegendOnPlot(bool Value);
  bool FictiousAbscissaMirror = false;
  const std::string& FontName() const { return fFontName; }
  void SetFontName(const std::string& Value);
  const std::string& GraphCaption() const { return fGraphCaption; }
  void SetGraphCaption(const std::string& Value);
  bool GridStyleSolid() const { return fGridStyleSolid; }
  void SetGridStyleSolid(bool Value);
  bool NetVisible = true;
  bool Static = false;
  bool SomethingChanged = true;
  bool CurveCSTypeEnabled = false;
  int OfsTop() const { return fOfsTop; }
  int OfsBottom() const { return fOfsBottom; }
  int OfsLeft() const { return fOfsLeft; }
  int OfsRight() const { return fOfsRight; }
  void SetOfsTop(int Value);
  void SetOfsBottom(int Value);
  void SetOfsLeft(int Value);
  void SetOfsRight(int Value);
  double PrnOfsTop = 1, PrnOfsBottom = 2, PrnOfsLeft = 3, PrnOfsRight = 1;
  TPrinterOrientation PrnOrientation = poLandscape;
  std::string TemporaryDir;
  bool InverseYAxis() const { return fInverseYAxis; }
  void SetInverseYAxis(bool Value);
  TCoordinateSystemType CoordinateSystemType() const { return fCoordinateSystemType; }
  bool SpecialViewType() const { return fSpecialViewType; }
  void SetSpecialViewType(bool Value);
  bool ActionMadeChanges = false;
  int UpdateCount() const { return fUpdateCount; }

  TNotifyEvent onFrameSelectStart;
  TFrameChangedEvent onFrameSelectChanged, onFrameSelectEnd;
  TNotifyEvent onCaptionChanged;
  ui::TMouseMoveEvent onMouseMove;  // no window follows another's mouse: left empty on purpose
  TNotifyEvent onEnterSizeMove, onExitSizeMove;
  TNotifyEvent OnCloseEx;
  TStatusBarEvent OnStatusBarEvent;
  TGetStatusComment OnGetStatusComment;
  TGetCoordString OnGetCurrentAbsString, OnGetCurrentOrdString;  // the status bar's own format: left empty on purpose
  // The view-port size of an exported graph field, and the notice of a new
  // coordinate system. Left empty on purpose: no window of the program
  // takes the size itself (the paint box is sized) or follows the switch.
  TSetResolution OnSetResolution;
  TNotifyEvent onCSTypeChanged;  // (left empty on purpose, as above)

  // Public fields of the look.
  bool fExported = false, fDestroying = false;
  std::unique_ptr<TPen> AxePen, RectPen, FramePen, NetPen, CrossPen;
  std::unique_ptr<TBrush> BackBrush, OffsetBrush;
  std::unique_ptr<TFont> SymbFont;
  bool AdditionalGrid = true, ScaleFactors = true;
  bool AutoStepX = true, AutoStepY = true, AutoScaleX = false, AutoScaleY = false;
  double ManualStepX = 0.1, ManualStepY = 0.1;
  int ManualScaleX = 0, ManualScaleY = 0;
  bool HideXValues = false, HideYValues = false, CanClose = true;
  TDoMoveOrZoomEvent fDoMoveOrZoom, fDoMoveOrZoomY;  // no window follows another's pan or zoom: left empty on purpose
  bool AutoSizeOffsets = true;
  // The least span of either axis in its own units (0: only the relative
  // least span): a window whose values are a model's results in SI units
  // sets it so that round-off about zero reads as zero.
  double MinimumSpan = 0;
  int XInside() const { return x_inside; }
  int YInside() const { return y_inside; }

 protected:
  void SetActiveScale(int Index);

  std::unique_ptr<TZQCustomGraphSettings> fGraphSettings;
  bool fMissMouseMove = false;
  int fUpdateCount = 0;
  std::unique_ptr<TBitmap> fBitMap;
  int fOfsTop = 15, fOfsBottom = 15, fOfsLeft = 30, fOfsRight = 15;
  // The margins as set (through their setters): a paint box too small for
  // them narrows the margins in force to a quarter of its size, and a paint
  // box that grows again gives them back up to these.
  int fSetOfsTop = 15, fSetOfsBottom = 15, fSetOfsLeft = 30, fSetOfsRight = 15;
  int x_inside = 5, y_inside = 5;
  int fCrossX = 0, fCrossY = 0;
  bool FirstCross = true;
  TGraphAction fMode = gaMouseMove;
  bool fPanelLocked = false, fSquare = false;
  bool ForbidDraw = false;
  std::vector<TGraphScale> fScales;
  int fActiveScaleIndex = 0;
  int fDrawWidthEx = 0, fDrawHeightEx = 0;
  std::unique_ptr<TBitmap> TmpBitmap;
  void XorCross(int X, int Y);
  // Shows what was drawn on the screen image.
  void ShowScreenImage();
  int oX = 0, oY = 0;
  double oRx = 0, oRy = 0, oXr = 0, oYr = 0;
  int FrameStartX = 0, FrameStartY = 0;
  bool fFrameStart = false, fFirstFrame = false;
  TPointVsRectangleSide BorderSide = sdNone;
  int BorderStartXY = 0, BorderWasAt = 0;

 private:
  void BuildControls();
  void StatusText(int Panel, const std::string& Text);
  bool fGridStyleSolid = false;
  int fFontSize = 8, fAxesWidth = 1, fFrameWidth = 2;
  TColor fFontColor = ui::clBlue, fBackColor = ui::clWhite, fOffsetColor = ui::clWhite;
  TColor fGridColor = ui::clGray, fFrameColor = ui::clBlack;
  TAxis fShiftAxis = axNone;
  std::string fGraphCaption;
  bool fInverseYAxis = false;
  TCoordinateSystemType fCoordinateSystemType = cstDecart;
  std::string fFontName = "MS Sans Serif";
  int fLegendFontSize = 8;
  std::string fLegendX, fLegendY;
  bool fAxisLegendOnPlot = true;
  bool fSpecialViewType = false;
  TBitmap fScreen;
  bool fInPaint = false;
  int fPassCount = 0;
  std::vector<int> fSlideSteps;
  int fSlideStep = 0;
};

}  // namespace zq::graphs
