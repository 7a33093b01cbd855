#pragma once
// The curve window: a graph window that holds curves (polylines of Single
// points with a pen, a marker and a style), fits its axes to them (the full
// view), draws them whole and, during a run, draws only what was added.
//
// A curve reaches its two arrays through references, so that a curve can
// draw arrays another object owns (a graph variable binds its curve to its
// own points). Long curves drawn as plain lines are reduced per pixel column
// before they are drawn (see DrawCurves).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graphs/base/CusGrWin.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/StringList.h"

namespace zq::graphs {

using TSingleArray = std::vector<float>;
using PSingleArray = TSingleArray*;

// Dynamic: grows during a run and takes its x values from the window's
// abscissa curve when there is one; static: has its own x values.
enum TCurveStyle { csDynamic, csStatic };

class TZQCurvesGraphs;
class TGraphCurve;

using TGetStyleEvent = std::function<void(TGraphCurve* Curve, TCurveStyle& CurveStyle)>;
using TOnGetString = std::function<std::string()>;
using TDoFullZoomEvent = std::function<void(TZQCustomGraphs* aSourceGraph)>;
using TOnGetSelectedCurveWidth = std::function<void(int& aWidth)>;

class TGraphCurve : public TObject {
  ZQ_CLASS(TGraphCurve, TObject)
 public:
  TGraphCurve();
  // Leaves its window's list.
  ~TGraphCurve() override;
  TGraphCurve(const TGraphCurve&) = delete;
  TGraphCurve& operator=(const TGraphCurve&) = delete;

  // ---- the arrays
  PSingleArray XArrayPtr() const { return fXArrayPtr; }
  PSingleArray YArrayPtr() const { return fYArrayPtr; }
  void SetXArrayPtr(PSingleArray Value) { fXArrayPtr = Value ? Value : &XArray; }
  void SetYArrayPtr(PSingleArray Value) { fYArrayPtr = Value ? Value : &YArray; }
  // Both bound arrays one longer, the point stored at the end; marks new
  // points and the window changed.
  void AddPoint(double X, double Y);
  void SetArrayLength(int n);
  int Length() const { return int(fYArrayPtr->size()); }
  // The y array to n; the x array too unless it is empty.
  void SetLength(int n);
  void SetXYArrays(const TSingleArray& aXArray, const TSingleArray& aYArray);
  float MaxX() const;
  float MinX() const;
  float MaxY() const;
  float MinY() const;
  // One line per x value: "x" or "x y" in the window's export format. The
  // curve must belong to a window.
  void AddValuesAsText(TStringList* Lines) const;
  // True when the curve's own x array holds X exactly.
  bool GetYByX(float X) const;
  // Linear interpolation over ascending x; false (Y untouched) without points.
  bool CalcYByX(double X, double& Y) const;
  // Turns every point by aPhi (radians) about the origin, then shifts it.
  void MoveAndRotate(double aX, double aY, double aPhi);

  // ---- look
  TCurveStyle Style() const;
  void SetStyle(TCurveStyle Value) { fCurveStyle = Value; }
  TColor Color() const { return fPen.Color; }
  // Only the 16 standard colours are taken.
  void SetColor(TColor Value);
  int Width() const { return fPen.Width; }
  void SetWidth(int Value);
  void SilentSetWidth(int Value) { fPen.Width = Value; }
  bool Visible() const { return fVisible; }
  void SetVisible(bool Value);
  // The width used with the window's plot width settings; for a selected
  // curve the window's handler may widen it.
  int LineWidth() const;
  void SetLineWidth(int Value) { fLineWidth = Value; }
  int UnSelectedLineWidth() const { return fLineWidth; }
  void SetUnSelectedLineWidth(int Value) { fLineWidth = Value; }
  bool AlongAbscissa() const;
  TPen& Pen() { return fPen; }
  const TPen& Pen() const { return fPen; }
  TZQCurvesGraphs* Window() const { return fWindow; }
  void SetWindow(TZQCurvesGraphs* Value) { fWindow = Value; }
  bool NewPointsWasAdded() const { return fNewPointsWasAdded; }
  void SetNewPointsWasAdded(bool Value) { fNewPointsWasAdded = Value; }
  std::string UnitsString() const { return OnGetUnitsString ? OnGetUnitsString() : std::string(); }
  std::string HintComment() const { return OnGetHintComment ? OnGetHintComment() : std::string(); }

  TGetStyleEvent OnGetStyle;
  int MarkerIndex = 0;  // 0: no marker
  bool MarkedLine = false;
  int MarkerSize = 9;
  bool SolidMarker = true;
  ui::TPenStyle LineStyle = ui::psSolid;
  bool InFullView = true;
  bool HintVisible = true;
  TCoordinateSystemType CSType = cstDecart;
  TOnGetString OnGetUnitsString, OnGetHintComment;
  // Another object frees the curve (a graph variable its own): the window
  // only lets go of it.
  bool OwnedElsewhere = false;
  // The curve's own arrays.
  TSingleArray XArray, YArray;
  bool fSelected = false;

 private:
  bool fNewPointsWasAdded = false;
  PSingleArray fYArrayPtr, fXArrayPtr;
  int fLineWidth = 2;
  TPen fPen{ui::clBlack, 1, ui::psSolid, ui::pmCopy};
  TCurveStyle fCurveStyle = csStatic;
  bool fVisible = true;
  TZQCurvesGraphs* fWindow = nullptr;
};

// One label of the ordinate trace: the value of one curve at the pointer's
// abscissa, shown next to the curve.
struct TCurveHint {
  int intY = 0;      // vertical pixel of the label (moved by the placement)
  double realY = 0;  // the curve's value
  int intX = 0;      // horizontal pixel of the curve point
  int index = 0;     // the curve's position in the window's list
  TColor color = ui::clBlack;
  std::string UnitsString, Comment;
};

// The settings of a curve window; they reach it through ApplyGraphSettings.
class TZQCurveGraphSettings : public TZQCustomGraphSettings {
  ZQ_CLASS(TZQCurveGraphSettings, TZQCustomGraphSettings)
 public:
  TZQCurveGraphSettings() { SetDefault(); }
  void SetDefault();

  bool gwsFixedVisibleRegion;
  bool gwsMarkSelectedVars;
  int gwsFPrecision, gwsFDigits;
  TFloatFormat gwsExportFormat, gwsExportFloatFormat;
  int gwsEffPrecision, gwsEffDigits;
  bool gwsFollowScale;
  double gwsXPercentFreeSpace, gwsYPercentFreeSpace;
  float gwsMinYPercentOfFreeSpace;
  bool gwsUsePlotsWidthSettings;
  bool gwsEnabledHintsOutput;
  bool gwsZeroYInFullView;
  bool gwsShowOrdinateValue;
};

// Draws marker Kind (1 plus, 2 cross, 3 square, 4 circle, 5 and 6 triangles
// apex down and up, 7 diamond) of Size about (X, Y); other kinds draw
// nothing.
void DrawMarker(int Kind, int Size, int X, int Y, TCanvas* Canvas, TColor Color, bool Solid);

class TZQCurvesGraphs : public TZQCustomGraphs {
  ZQ_CLASS(TZQCurvesGraphs, TZQCustomGraphs)
 public:
  explicit TZQCurvesGraphs(TComponent* Owner);
  ~TZQCurvesGraphs() override;

  ui::TToolButton* tbFullView;
  ui::TToolButton* tbTrace;

  // ---- curves
  void AddCurve(TGraphCurve* Curve);
  // Takes the curve out of the list without freeing it.
  void RemoveCurve(TGraphCurve* Curve);
  TGraphCurve* GetCurve(int Index) const { return fCurves.at(size_t(Index)); }
  int Count() const { return int(fCurves.size()); }
  int IndexOfCurve(const TGraphCurve* Curve) const;
  void DeleteAllCurves();
  void SetCurvePosition(TGraphCurve* Item, int aIndex);
  void GetLastCurveValues(TGraphCurve* Curve, double& lastX, double& lastY, int EndOffset) const;
  TGraphCurve* Abscissa() const { return fAbscissa; }
  virtual void SetAbscissa(TGraphCurve* Value) { fAbscissa = Value; }
  // 1-based; 0 without abscissa curve.
  int AbscissaIndex() const;
  void SetAbscissaIndex(int Value);

  // ---- full view and drawing
  void SetFullView(bool ZeroIncludes);
  void SetFullViewConditional() {
    if (!fFixedVisibleRegion) SetFullView(false);
  }
  virtual void GetFullView(double& minX, double& maxX, double& minY, double& maxY, bool& SetX, bool& SetY);
  // Draws the last segment of every dynamic curve that got points.
  void AddPoints2Curves();
  void DrawCurves(TCanvas* Canvas) override;
  void GradientDrawEx(TCanvas* DestCanvas, bool aBeforeMarkingEx) override {
    TZQCustomGraphs::GradientDrawEx(DestCanvas, aBeforeMarkingEx);
  }
  // Long plain-line curves are reduced per pixel column (see the .cpp); off
  // draws every segment, as a reference.
  bool ReduceLongCurves = true;

  // ---- settings and copying
  void FormCreate(TObject* Sender) override;
  void FormDestroy(TObject* Sender) override;
  void ApplyGraphSettings(TZQCustomGraphSettings* aSettings) override;
  void AssignGr(TObject* aSource, bool aWithPlots) override;
  virtual void SetShowOrdinateValue(bool Value);
  bool ShowOrdinateValue() const { return fShowOrdinateValue; }
  void ShowOrdinateTrace(bool Value);
  void SetDrillingMode(bool Value) override;
  void SetCoordinateSystemType(TCoordinateSystemType Value) override;
  void CoordFromClientToReal(int x, int y, double& xr, double& yr) override {
    TZQCustomGraphs::CoordFromClientToReal(x, y, xr, yr);
  }
  void tbFullViewClick(TObject* Sender) { SetFullView(false); }
  void tbTraceClick(TObject* Sender) { SetShowOrdinateValue(tbTrace->Down()); }

  // ---- the ordinate trace
  // Whether labels are wanted at this pointer position: the trace is on,
  // there are curves, the pointer moved along the abscissa, no axis is
  // logarithmic and both spans are non-zero.
  bool OrdinateHintsWanted(int X, int Y) const;
  // The labels of the curves at the pointer's abscissa, drawn on the screen
  // image after a refresh of the picture.
  void DrawHints(int X, int Y) override;
  // At most one label of the curve (only curves with their own x values).
  void FindHint(double aXreal, double aYreal, double h1, double h2, TGraphCurve* aCurve, int aIndex,
                std::vector<TCurveHint>& aList);
  // Places the first labels of the sorted list one label height apart
  // inside the plot; returns how many are shown.
  int DispositionHint(std::vector<TCurveHint>& List);
  void PaintHint(int aX, int aY, const TCurveHint& aHint);
  // The rectangles of the labels the last DrawHints painted.
  std::vector<TRect> HintRects;

  // ---- properties
  bool FollowScale() const { return fFollowScale; }
  void SetFollowScale(bool Value) { fFollowScale = Value; }
  bool FixedVisibleRegion() const { return fFixedVisibleRegion; }
  void SetFixedVisibleRegion(bool Value) { fFixedVisibleRegion = Value; }
  int ffPrecision = 16, ffDigits = 9;
  TFloatFormat ExportFormat = ffGeneral;
  double XPercentFreeSpace() const { return fXPercentFreeSpace; }
  double YPercentFreeSpace() const { return fYPercentFreeSpace; }
  // Clamped to [0, 0.5]; the y margin also sets the smallest margin.
  void SetXPercentFreeSpace(double Value);
  void SetYPercentFreeSpace(double Value);
  float MinYPercentOfFreeSpace() const { return fMinYPercentOfFreeSpace; }
  bool MarkSelectedVars = true;
  TFloatFormat HintExportFloatFormat = ffGeneral;
  int HintEffPrecision = 8, HintEffDigits = 4;
  bool ZeroYInFullView = true;

  TDoFullZoomEvent fDoFullZoomEvent;  // after each full view; unused: left empty on purpose
  bool fUsePlotsWidthSettings = false;
  TOnGetSelectedCurveWidth fOnGetSelectedCurveWidth;

 protected:
  // The window's own part of FormCreate and FormDestroy.
  void CurvesCreate();
  void CurvesDestroy();

  std::vector<TGraphCurve*> fCurves;
  int cLMX = -1, cLMY = -1;
  bool fEnabledHintsOutput = true;
  std::vector<TCurveHint> fHintList;
  int fHintLastRight = 0, fHintVertLevel = 0;

 private:
  void DrawOneCurve(TCanvas* Canvas, TGraphCurve* Curve, double hx, double hy, int MarkSpacing);
  TGraphCurve* fAbscissa = nullptr;
  bool fFollowScale = true;
  bool fFixedVisibleRegion = false;
  double fXPercentFreeSpace = 0;
  bool fShowOrdinateValue = false;
  double fYPercentFreeSpace = 0.02;
  float fMinYPercentOfFreeSpace = 10;
  bool fCurvesCreated = false;
};

}  // namespace zq::graphs
