#include "graphs/curves/CurvesGraphs.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "graphs/base/GraphUtils.h"

namespace zq::graphs {

using namespace ui;

namespace {

constexpr double PixelScaleLimit = 214748364.7;
constexpr size_t PolylineBufferSize = 3000;

// The polyline of the curve being drawn (one drawing at a time).
std::vector<TPoint>& PolylineBuffer() {
  static std::vector<TPoint> buffer = [] {
    std::vector<TPoint> b;
    b.reserve(PolylineBufferSize);
    return b;
  }();
  return buffer;
}

void MinMax(const TSingleArray& A, float& Min, float& Max) {
  Min = 1e10f;
  Max = -1e10f;
  for (float v : A) {
    if (v < Min) Min = v;
    if (v > Max) Max = v;
  }
}

}  // namespace

// ---- TGraphCurve ---------------------------------------------------------------

TGraphCurve::TGraphCurve() : fYArrayPtr(&YArray), fXArrayPtr(&XArray) {}

TGraphCurve::~TGraphCurve() {
  if (fWindow) fWindow->RemoveCurve(this);
}

void TGraphCurve::AddPoint(double X, double Y) {
  fXArrayPtr->push_back(float(X));
  fYArrayPtr->push_back(float(Y));
  fNewPointsWasAdded = true;
  if (fWindow) fWindow->SomethingChanged = true;
}

void TGraphCurve::SetArrayLength(int n) {
  fXArrayPtr->resize(size_t(std::max(0, n)));
  fYArrayPtr->resize(size_t(std::max(0, n)));
}

void TGraphCurve::SetLength(int n) {
  if (n < 0) return;
  fYArrayPtr->resize(size_t(n));
  if (!fXArrayPtr->empty()) fXArrayPtr->resize(size_t(n));
}

void TGraphCurve::SetXYArrays(const TSingleArray& aXArray, const TSingleArray& aYArray) {
  *fXArrayPtr = aXArray;
  *fYArrayPtr = aYArray;
}

float TGraphCurve::MaxX() const {
  float lo, hi;
  MinMax(*fXArrayPtr, lo, hi);
  return hi;
}
float TGraphCurve::MinX() const {
  float lo, hi;
  MinMax(*fXArrayPtr, lo, hi);
  return lo;
}
float TGraphCurve::MaxY() const {
  float lo, hi;
  MinMax(*fYArrayPtr, lo, hi);
  return hi;
}
float TGraphCurve::MinY() const {
  float lo, hi;
  MinMax(*fYArrayPtr, lo, hi);
  return lo;
}

void TGraphCurve::AddValuesAsText(TStringList* Lines) const {
  if (!Lines || fXArrayPtr->empty() || !fWindow) return;
  const TSingleArray& x = *fXArrayPtr;
  const TSingleArray& y = *fYArrayPtr;
  const auto text = [this](float v) { return FloatToStrF(v, fWindow->ExportFormat, fWindow->ffPrecision, fWindow->ffDigits); };
  for (size_t i = 0; i < x.size(); ++i) {
    if (y.empty())
      Lines->Add(text(x[i]));
    else if (i < y.size())
      Lines->Add(text(x[i]) + " " + text(y[i]));
  }
}

bool TGraphCurve::GetYByX(float X) const { return std::find(XArray.begin(), XArray.end(), X) != XArray.end(); }

bool TGraphCurve::CalcYByX(double X, double& Y) const {
  const TSingleArray& x = *fXArrayPtr;
  const TSingleArray& y = *fYArrayPtr;
  const size_t n = std::min(x.size(), y.size());
  if (n == 0) return false;
  if (X <= x[0]) {
    Y = y[0];
  } else if (X >= x[n - 1]) {
    Y = y[n - 1];
  } else {
    size_t i = 1;
    while (i < n && x[i] < X) ++i;
    Y = y[i - 1] + (double(y[i]) - y[i - 1]) * (X - x[i - 1]) / (double(x[i]) - x[i - 1]);
  }
  return true;
}

void TGraphCurve::MoveAndRotate(double aX, double aY, double aPhi) {
  const double c = std::cos(aPhi), s = std::sin(aPhi);
  TSingleArray& x = *fXArrayPtr;
  TSingleArray& y = *fYArrayPtr;
  const size_t n = std::min(x.size(), y.size());
  for (size_t i = 0; i < n; ++i) {
    const double px = x[i], py = y[i];
    x[i] = float(px * c - py * s + aX);
    y[i] = float(px * s + py * c + aY);
  }
  if (fWindow) fWindow->SomethingChanged = true;
}

TCurveStyle TGraphCurve::Style() const {
  if (!OnGetStyle) return csStatic;
  TCurveStyle s = fCurveStyle;
  OnGetStyle(const_cast<TGraphCurve*>(this), s);
  return s;
}

void TGraphCurve::SetColor(TColor Value) {
  if (!IsStdColor(Value)) return;
  fPen.Color = Value;
  if (fWindow) fWindow->RefreshGraphs();
}

void TGraphCurve::SetWidth(int Value) {
  fPen.Width = Value;
  if (fWindow) fWindow->RefreshGraphs();
}

void TGraphCurve::SetVisible(bool Value) {
  fVisible = Value;
  if (fWindow) fWindow->RefreshGraphs();
}

int TGraphCurve::LineWidth() const {
  int w = fLineWidth;
  if (fSelected && fWindow && fWindow->fOnGetSelectedCurveWidth) fWindow->fOnGetSelectedCurveWidth(w);
  return w;
}

bool TGraphCurve::AlongAbscissa() const { return fWindow && fWindow->Abscissa() == this; }

// ---- TZQCurveGraphSettings ----------------------------------------------------

void TZQCurveGraphSettings::SetDefault() {
  TZQCustomGraphSettings::SetDefault();
  gwsFixedVisibleRegion = false;
  gwsMarkSelectedVars = true;
  gwsFPrecision = 16;
  gwsFDigits = 9;
  gwsExportFormat = ffGeneral;
  gwsExportFloatFormat = ffGeneral;
  gwsEffPrecision = 8;
  gwsEffDigits = 4;
  gwsFollowScale = true;
  gwsXPercentFreeSpace = 0;
  gwsYPercentFreeSpace = 0.02;
  gwsMinYPercentOfFreeSpace = 10;
  gwsUsePlotsWidthSettings = false;
  gwsEnabledHintsOutput = true;
  gwsZeroYInFullView = true;
  gwsShowOrdinateValue = false;
}

// ---- markers -----------------------------------------------------------------------

void DrawMarker(int Kind, int Size, int X, int Y, TCanvas* Canvas, TColor Color, bool Solid) {
  const int h = Size / 2;
  Canvas->Brush.Color = Color;
  Canvas->Brush.Style = Solid ? bsSolid : bsClear;
  const int rx = RoundPixel(0.866 * h);
  switch (Kind) {
    case 1:
      Canvas->MoveTo(X + h, Y), Canvas->LineTo(X - h, Y);
      Canvas->MoveTo(X, Y + h), Canvas->LineTo(X, Y - h);
      break;
    case 2:
      Canvas->MoveTo(X + h, Y + h), Canvas->LineTo(X - h, Y - h);
      Canvas->MoveTo(X - h, Y + h), Canvas->LineTo(X + h, Y - h);
      break;
    case 3:
      Canvas->Polygon({{X + h, Y + h}, {X + h, Y - h}, {X - h, Y - h}, {X - h, Y + h}});
      break;
    case 4:
      Canvas->Ellipse(X - h, Y - h, X + h, Y + h);
      break;
    case 5:
      Canvas->Polygon({{X, Y + h}, {X - rx, Y - h / 2}, {X + rx, Y - h / 2}});
      break;
    case 6:
      Canvas->Polygon({{X, Y - h}, {X - rx, Y + h / 2}, {X + rx, Y + h / 2}});
      break;
    case 7:
      Canvas->Polygon({{X, Y + h}, {X + h, Y}, {X, Y - h}, {X - h, Y}});
      break;
    default:
      break;
  }
}

// ---- TZQCurvesGraphs -----------------------------------------------------------

TZQCurvesGraphs::TZQCurvesGraphs(TComponent* Owner) : TZQCustomGraphs(Owner) {
  tbFullView = tbPanel->AddToolButton("tbFullView", "Показать все ", tbsButton, 6);
  tbFullView->OnClick = [this](TObject* s) { tbFullViewClick(s); };
  tbTrace = tbPanel->AddToolButton("tbTrace", "Показывать значение ординаты", tbsCheck, 7);
  tbTrace->OnClick = [this](TObject* s) { tbTraceClick(s); };
  CurvesCreate();
}

TZQCurvesGraphs::~TZQCurvesGraphs() { CurvesDestroy(); }

void TZQCurvesGraphs::FormCreate(TObject* Sender) {
  TZQCustomGraphs::FormCreate(Sender);
  CurvesCreate();
}

void TZQCurvesGraphs::FormDestroy(TObject* Sender) {
  CurvesDestroy();
  TZQCustomGraphs::FormDestroy(Sender);
}

void TZQCurvesGraphs::CurvesCreate() {
  fCurves.clear();
  fGraphSettings = std::make_unique<TZQCurveGraphSettings>();
  fAbscissa = nullptr;
  fFollowScale = true;
  fFixedVisibleRegion = false;
  ffPrecision = 16;
  ffDigits = 9;
  ExportFormat = ffGeneral;
  fXPercentFreeSpace = 0;
  MarkSelectedVars = true;
  fShowOrdinateValue = false;
  HintExportFloatFormat = ffGeneral;
  HintEffPrecision = 8;
  HintEffDigits = 4;
  fYPercentFreeSpace = 0.02;
  ZeroYInFullView = true;
  fMinYPercentOfFreeSpace = 10;
  cLMX = cLMY = -1;
  fEnabledHintsOutput = true;
  fHintList.clear();
  fHintLastRight = fHintVertLevel = 0;
  fCurvesCreated = true;
}

void TZQCurvesGraphs::CurvesDestroy() {
  if (!fCurvesCreated) return;
  fCurvesCreated = false;
  ++fUpdateCount;  // never closed: the window is going
  DeleteAllCurves();
  fHintList.clear();
}

void TZQCurvesGraphs::AddCurve(TGraphCurve* Curve) {
  if (!Curve) return;
  Curve->SetWindow(this);
  if (IndexOfCurve(Curve) < 0) fCurves.push_back(Curve);
}

void TZQCurvesGraphs::RemoveCurve(TGraphCurve* Curve) {
  const auto it = std::find(fCurves.begin(), fCurves.end(), Curve);
  if (it != fCurves.end()) fCurves.erase(it);
  if (fAbscissa == Curve) fAbscissa = nullptr;
  if (Curve && Curve->Window() == this) Curve->SetWindow(nullptr);
}

int TZQCurvesGraphs::IndexOfCurve(const TGraphCurve* Curve) const {
  const auto it = std::find(fCurves.begin(), fCurves.end(), Curve);
  return it == fCurves.end() ? -1 : int(it - fCurves.begin());
}

void TZQCurvesGraphs::DeleteAllCurves() {
  while (!fCurves.empty()) {
    TGraphCurve* c = fCurves.back();
    if (c->OwnedElsewhere)
      RemoveCurve(c);
    else
      delete c;  // leaves the list
  }
  fAbscissa = nullptr;
}

void TZQCurvesGraphs::SetCurvePosition(TGraphCurve* Item, int aIndex) {
  const int from = IndexOfCurve(Item);
  if (from < 0 || aIndex < 0 || aIndex >= Count() || aIndex == from) return;
  fCurves.erase(fCurves.begin() + from);
  fCurves.insert(fCurves.begin() + aIndex, Item);
}

int TZQCurvesGraphs::AbscissaIndex() const { return fAbscissa ? IndexOfCurve(fAbscissa) + 1 : 0; }

void TZQCurvesGraphs::SetAbscissaIndex(int Value) {
  SetAbscissa(Value >= 1 && Value <= Count() ? fCurves[size_t(Value - 1)] : nullptr);
}

void TZQCurvesGraphs::GetLastCurveValues(TGraphCurve* Curve, double& lastX, double& lastY, int EndOffset) const {
  const TSingleArray& y = *Curve->YArrayPtr();
  const TSingleArray* xs =
      fAbscissa && !fAbscissa->YArrayPtr()->empty() ? fAbscissa->YArrayPtr() : Curve->XArrayPtr();
  const long iy = long(y.size()) - 1 - EndOffset, ix = long(xs->size()) - 1 - EndOffset;
  lastY = iy >= 0 && iy < long(y.size()) ? y[size_t(iy)] : 0.0;
  lastX = ix >= 0 && ix < long(xs->size()) ? (*xs)[size_t(ix)] : 0.0;
}

void TZQCurvesGraphs::SetXPercentFreeSpace(double Value) { fXPercentFreeSpace = std::clamp(Value, 0.0, 0.5); }

void TZQCurvesGraphs::SetYPercentFreeSpace(double Value) {
  fYPercentFreeSpace = std::clamp(Value, 0.0, 0.5);
  fMinYPercentOfFreeSpace = float(fYPercentFreeSpace * 100);
}

// ---- full view ------------------------------------------------------------------

void TZQCurvesGraphs::GetFullView(double& minX, double& maxX, double& minY, double& maxY, bool& SetX, bool& SetY) {
  minX = minY = 1e300;
  maxX = maxY = -1e300;
  SetX = SetY = false;
  const auto widen = [](const TSingleArray& A, double& Lo, double& Hi) {
    for (float v : A) {
      if (v < Lo) Lo = v;
      if (v > Hi) Hi = v;
    }
  };
  for (TGraphCurve* c : fCurves) {
    const TSingleArray& x = *c->XArrayPtr();
    const TSingleArray& y = *c->YArrayPtr();
    if (c == fAbscissa) {
      if (!y.empty()) {
        widen(y, minX, maxX);
        SetX = true;
      }
      continue;
    }
    if (!c->Visible() || !c->InFullView) continue;
    const bool cartesian = CurveCSTypeEnabled ? c->CSType == cstDecart : CoordinateSystemType() == cstDecart;
    if (cartesian) {
      if (!y.empty()) {
        widen(y, minY, maxY);
        SetY = true;
      }
      if ((!fAbscissa || c->Style() == csStatic) && !x.empty()) {
        widen(x, minX, maxX);
        SetX = true;
      }
    } else if (!x.empty() && x.size() == y.size()) {
      double lx = 0, hx = 0, ly = 0, hy = 0;
      for (size_t i = 0; i < x.size(); ++i) {
        const double a = x[i] * M_PI / 180, r = y[i];
        const double px = r * std::cos(a), py = r * std::sin(a);
        lx = std::min(lx, px), hx = std::max(hx, px);
        ly = std::min(ly, py), hy = std::max(hy, py);
      }
      minX = std::min(minX, lx), maxX = std::max(maxX, hx);
      minY = std::min(minY, ly), maxY = std::max(maxY, hy);
      SetX = SetY = true;
    }
  }
  if (minY == maxY) {
    if (minY > 0)
      minY = 0;
    else
      maxY = 0;
  }
  if (XAxis->LogarithmicScale()) {
    if (maxX > 0) maxX = std::log10(maxX);
    minX = minX > 1e-10 ? std::log10(minX) : -10;
  }
  if (YAxis->LogarithmicScale()) {
    if (maxY > 0) maxY = std::log10(maxY);
    minY = minY > 1e-10 ? std::log10(minY) : -10;
  }
  if (SpecialViewType()) {
    std::swap(minX, minY);
    std::swap(maxX, maxY);
  }
}

void TZQCurvesGraphs::SetFullView(bool ZeroIncludes) {
  if (fCurves.empty() && CoordinateSystemType() == cstDecart) return;
  BeginUpdate();
  double minX, maxX, minY, maxY;
  bool setX, setY;
  if (!fCurves.empty()) {
    GetFullView(minX, maxX, minY, maxY, setX, setY);
  } else {
    minX = minY = -1;
    maxX = maxY = 1;
    setX = setY = true;
  }
  if (ZeroIncludes && minY * maxY > 0) {
    if (minY > 0)
      minY = 0;
    else
      maxY = 0;
  }
  const auto setXRange = [&] {
    const double d = std::fabs(maxX - minX) * fXPercentFreeSpace;
    XAxis->SetRanges(minX - d, maxX + d, true);
  };
  if (!Square()) {
    if (setX) setXRange();
    if (setY) {
      if (DrillingMode()) {
        double d = std::fabs(maxY - minY) * fYPercentFreeSpace;
        const double m = std::max(std::fabs(minY), std::fabs(maxY));
        d = std::max(d, m * 0.01 * fMinYPercentOfFreeSpace);
        double lo, hi;
        if (ZeroYInFullView) {
          lo = minY > 0 ? 0 : minY - d;
          hi = maxY < 0 ? 0 : maxY + d;
        } else {
          lo = minY - d;
          hi = maxY + d;
        }
        if (InverseYAxis()) lo = -lo, hi = -hi;
        YAxis->SetRanges(lo, hi, true);
      } else {
        if (InverseYAxis()) minY = -minY, maxY = -maxY;
        const double d = std::fabs(maxY - minY) * fYPercentFreeSpace;
        YAxis->SetRanges(minY - d, maxY + d, true);
      }
    }
  } else if (setX && setY) {
    const double dX = maxX - minX, dY = maxY - minY;
    const auto setYTight = [&] { YAxis->SetRanges(minY - 0.05 * std::fabs(dY), maxY + 0.05 * std::fabs(dY), true); };
    if (std::fabs(dX) > std::fabs(dY)) {
      setYTight();
      setXRange();
      if (std::fabs(YAxis->Delta()) < std::fabs(dY)) setYTight();
    } else {
      setXRange();
      setYTight();
      if (std::fabs(XAxis->Delta()) < std::fabs(dX))
        XAxis->SetRanges(minX - 0.05 * std::fabs(dX), maxX + 0.05 * std::fabs(dX), true);
    }
  }
  EndUpDate();
  if (fDoFullZoomEvent) fDoFullZoomEvent(this);
}

// ---- drawing ---------------------------------------------------------------------
//
// Every point of a curve is mapped to a pixel as the window maps points; a
// point whose mapping is not a finite number breaks the line (a gap). The
// pixels of a plain line go through the tracer below, which draws them as
// polylines of up to 3000 points, clipped to the plot area.
//
// Reduction of long curves. A plain line (no marker) of a solid pen does not
// need every point of a run of consecutive points that fall into one pixel
// column: the pixels a 1-pixel pen sets in that column are fixed by
//   - the lowest and highest pixel of the run (everything between is
//     crossed, each pixel either inside a segment or as the start of the
//     next one);
//   - whether the run enters the plot area over its top edge T (the pixel on
//     T is set by a segment that starts at or above T and ends below it; one
//     that leaves over T does not set it), and the same for the bottom edge;
//   - the first and the last point, which the segments to and from the
//     neighbouring columns start and end at.
// So a run is drawn through its first point, its lowest and highest points,
// a witness pair for each edge it crosses inwards (the first point at or
// beyond the edge and the first point after it inside), and its last point,
// in their order: the same pixels as every segment of the run, at a cost per
// column instead of per point. Wide solid pens set the same extremes in each
// column. Runs outside the plot's columns keep their first and last points
// (none of their own segments is visible). The runs whose last point ends a
// line (at a gap or the curve's end) and the runs on the plot's left and
// right edge columns, where the segment leaving the last point may be cut to
// nothing, are drawn whole. Patterned pens run their pattern along the path,
// so their curves are drawn whole as well.

namespace {

// The Part's line drawing: skips repeated pixels, clips each segment, keeps
// the polyline in the shared buffer and draws it when it is full or leaves
// the plot area.
class TLineTracer {
 public:
  TLineTracer(TZQCustomGraphs* Window, TCanvas* Canvas)
      : fWindow(Window), fCanvas(Canvas), fBuffer(PolylineBuffer()) {
    fBuffer.clear();
  }
  ~TLineTracer() { fBuffer.clear(); }

  // Markers along a marked line, at least Spacing pixels apart.
  std::function<void(TPoint Clipped)> OnVisibleEnd;

  bool HasPrevious() const { return fHasPrev; }
  void Start(TPoint P) {
    fPrev = P;
    fHasPrev = true;
  }
  void Feed(TPoint P) {
    if (!fHasPrev) return Start(P);
    if (P == fPrev) return;
    int x1 = fPrev.X, x2 = P.X, y1 = fPrev.Y, y2 = P.Y;
    fPrev = P;
    if (!fWindow->ClippingLineEx(x1, x2, y1, y2)) {
      Flush();
      return;
    }
    if (OnVisibleEnd) OnVisibleEnd({x2, y2});
    if (fBuffer.empty()) fBuffer.push_back({x1, y1});
    fBuffer.push_back({x2, y2});
    if (fBuffer.size() >= PolylineBufferSize || x2 != P.X || y2 != P.Y) Flush();
  }
  // A gap: the line ends here.
  void Break() {
    Flush();
    fHasPrev = false;
  }
  void Flush() {
    if (fBuffer.size() > 1) fCanvas->Polyline(fBuffer);
    fBuffer.clear();
  }

 private:
  TZQCustomGraphs* fWindow;
  TCanvas* fCanvas;
  std::vector<TPoint>& fBuffer;
  TPoint fPrev;
  bool fHasPrev = false;
};

// V rounded to the nearest integer, halves to the even neighbour, for
// |V| below 2^51 (in the default rounding mode: adding 1.5 * 2^52 leaves no
// fraction bits).
inline double RoundHalfEven(double V) {
  constexpr double shift = 6755399441055744.0;
  return (V + shift) - shift;
}

// The mapping of a curve's points to pixels.
struct TPixelMap {
  const float* X;
  const float* Y;
  bool Polar, SwapXY, InverseY, LogX, LogY;
  double XMin, YMax, hx, hy;
  int OfsLeft, OfsTop;

  // False for a point that gives no pixel (a gap).
  bool Map(size_t i, TPoint& P) const {
    double x = X[i], y = Y[i];
    if (Polar) {
      const double a = x * M_PI / 180;
      x = y * std::cos(a);
      y = y * std::sin(a);
    }
    if (SwapXY) std::swap(x, y);
    if (InverseY) y = -y;
    const double ty = LogY ? YMax - SafeLog10(y) : YMax - y;
    const double tx = LogX ? SafeLog10(x) - XMin : x - XMin;
    double px = hx * tx, py = hy * ty;
    if (!std::isfinite(px) || !std::isfinite(py)) return false;
    const double m = std::max(std::fabs(px), std::fabs(py));
    if (m > PixelScaleLimit) {
      px *= PixelScaleLimit / m;
      py *= PixelScaleLimit / m;
    }
    P = {int(RoundHalfEven(px)) + OfsLeft, int(RoundHalfEven(py)) + OfsTop};
    return true;
  }
};

// One pixel column's run of a reduced line.
struct TColumnRun {
  size_t Start = 0;  // index of its first point
  int Column = 0;
  struct TKept {
    size_t Index;
    int Y;
  };
  TKept First{}, Last{}, Low{}, High{};
  // Witnesses of an inward crossing of the top and the bottom edge.
  TKept TopOut{}, TopIn{}, BottomOut{}, BottomIn{};
  bool HasTopOut = false, HasTopIn = false, HasBottomOut = false, HasBottomIn = false;

  void Begin(size_t i, TPoint P, int T, int B) {
    Start = i;
    Column = P.X;
    First = Last = Low = High = {i, P.Y};
    HasTopOut = HasTopIn = HasBottomOut = HasBottomIn = false;
    Witness(i, P.Y, T, B);
  }
  void Add(size_t i, int y, int T, int B) {
    Last = {i, y};
    if (y < Low.Y) Low = {i, y};
    if (y > High.Y) High = {i, y};
    Witness(i, y, T, B);
  }
  void Witness(size_t i, int y, int T, int B) {
    if (!HasTopOut) {
      if (y <= T) TopOut = {i, y}, HasTopOut = true;
    } else if (!HasTopIn && y > T) {
      TopIn = {i, y}, HasTopIn = true;
    }
    if (!HasBottomOut) {
      if (y >= B) BottomOut = {i, y}, HasBottomOut = true;
    } else if (!HasBottomIn && y < B) {
      BottomIn = {i, y}, HasBottomIn = true;
    }
  }
  // The kept points in their order (Outside: only the first and the last).
  int Kept(std::array<TKept, 8>& K, bool Outside) const {
    int n = 0;
    K[n++] = First;
    if (!Outside) {
      K[n++] = Low;
      K[n++] = High;
      if (HasTopIn) K[n++] = TopOut, K[n++] = TopIn;
      if (HasBottomIn) K[n++] = BottomOut, K[n++] = BottomIn;
    }
    K[n++] = Last;
    std::sort(K.begin(), K.begin() + n, [](const TKept& a, const TKept& b) { return a.Index < b.Index; });
    return int(std::unique(K.begin(), K.begin() + n, [](const TKept& a, const TKept& b) { return a.Index == b.Index; }) -
               K.begin());
  }
};

}  // namespace

void TZQCurvesGraphs::DrawCurves(TCanvas* Canvas) {
  if (fCurves.empty()) return;
  const int W = GetDrawPlotWidth(), H = GetDrawPlotHeight();
  const double hx = W / XAxis->Delta(), hy = H / YAxis->Delta();
  const int s = std::max(25, RoundPixel(W / 50.0));
  cLMX = cLMY = -1;
  try {
    for (TGraphCurve* c : fCurves) {
      if (c == fAbscissa || !c->Visible()) continue;
      if (c->YArrayPtr()->size() <= 1 && c->MarkerIndex == 0) continue;
      DrawOneCurve(Canvas, c, hx, hy, s);
    }
  } catch (...) {
    // An error while drawing one curve ends the drawing quietly.
  }
  PolylineBuffer().clear();
}

void TZQCurvesGraphs::DrawOneCurve(TCanvas* Canvas, TGraphCurve* c, double hx, double hy, int s) {
  const TSingleArray& y = *c->YArrayPtr();
  const TSingleArray& xs = c->Style() == csStatic || !fAbscissa || fAbscissa->YArrayPtr()->empty()
                               ? *c->XArrayPtr()
                               : *fAbscissa->YArrayPtr();
  const size_t n = std::min(xs.size(), y.size());
  if (n == 0) return;
  if (fUsePlotsWidthSettings) {
    c->Pen().Style = c->LineStyle;
    c->Pen().Width = c->fSelected ? c->UnSelectedLineWidth() + c->LineWidth() : c->LineWidth();
  } else {
    c->Pen().Style = psSolid;
  }
  Canvas->Pen = c->Pen();
  const bool polar = CurveCSTypeEnabled ? c->CSType == cstPolar : CoordinateSystemType() == cstPolar;
  const TPixelMap map{xs.data(), y.data(), polar, SpecialViewType(), InverseYAxis(), XAxis->LogarithmicScale(),
                      YAxis->LogarithmicScale(), XAxis->Min(), YAxis->Max(), hx, hy, OfsLeft(), OfsTop()};
  const TRect plot = GetDrawPlotRect();
  const auto marker = [&](TPoint P) {
    if (PointInRect(P, plot)) DrawMarker(c->MarkerIndex, c->MarkerSize, P.X, P.Y, Canvas, c->Color(), c->SolidMarker);
  };
  TPoint p;
  // Markers without line.
  if (c->MarkerIndex != 0 && !c->MarkedLine) {
    for (size_t i = 0; i < n; ++i)
      if (map.Map(i, p)) marker(p);
    return;
  }
  TLineTracer line(this, Canvas);
  bool first = true;
  const auto startCurve = [&](TPoint P) {
    if (first && c->MarkerIndex != 0) {
      cLMX = P.X, cLMY = P.Y;
      marker(P);
    }
    first = false;
    line.Start(P);
  };
  if (c->MarkerIndex != 0) {
    // A marked line: every point, markers at least s pixels apart.
    line.OnVisibleEnd = [&](TPoint E) {
      if (cLMX == -1 || std::hypot(double(E.X - cLMX), double(E.Y - cLMY)) >= s) {
        cLMX = E.X, cLMY = E.Y;
        marker(E);
      }
    };
  }
  const bool reduce = ReduceLongCurves && c->MarkerIndex == 0 && c->Pen().Style == psSolid;
  if (!reduce) {
    for (size_t i = 0; i < n; ++i) {
      if (!map.Map(i, p)) {
        line.Break();
        continue;
      }
      if (line.HasPrevious())
        line.Feed(p);
      else
        startCurve(p);
    }
    line.Flush();
    return;
  }
  // Reduced per pixel column (see above).
  const int L = plot.Left, R = plot.Right, T = plot.Top, B = plot.Bottom;
  TColumnRun run;
  bool inRun = false;
  const auto feedWhole = [&](size_t From, size_t To) {
    TPoint q;
    for (size_t i = From; i < To; ++i)
      if (map.Map(i, q)) {
        if (line.HasPrevious())
          line.Feed(q);
        else
          startCurve(q);
      }
  };
  const auto feedReduced = [&] {
    const bool edge = run.Column == L || run.Column == R;
    if (edge) return feedWhole(run.Start, run.Last.Index + 1);
    std::array<TColumnRun::TKept, 8> kept;
    const int k = run.Kept(kept, run.Column < L || run.Column > R);
    for (int j = 0; j < k; ++j) {
      const TPoint q{run.Column, kept[size_t(j)].Y};
      if (line.HasPrevious())
        line.Feed(q);
      else
        startCurve(q);
    }
  };
  for (size_t i = 0; i < n; ++i) {
    if (!map.Map(i, p)) {
      if (inRun) feedWhole(run.Start, i);  // the line ends: its last run whole
      inRun = false;
      line.Break();
      continue;
    }
    if (inRun && p.X == run.Column) {
      run.Add(i, p.Y, T, B);
      continue;
    }
    if (inRun) feedReduced();
    run.Begin(i, p, T, B);
    inRun = true;
  }
  if (inRun) feedWhole(run.Start, n);
  line.Flush();
}

void TZQCurvesGraphs::AddPoints2Curves() {
  for (TGraphCurve* c : fCurves) {
    if (!c->NewPointsWasAdded() || c->Length() <= 1 || !c->Visible() || c == fAbscissa || c->Style() != csDynamic)
      continue;
    c->SetNewPointsWasAdded(false);
    double x1, y1, x0, y0;
    GetLastCurveValues(c, x1, y1, 0);
    GetLastCurveValues(c, x0, y0, 1);
    DataToView(x1, y1);
    DataToView(x0, y0);
    if (fFollowScale && !fFixedVisibleRegion) {
      if (x1 > XAxis->Max()) {
        XAxis->SetMax(XAxis->Max() + XAxis->Delta() / 3);
        RefreshGraphs();
      }
      if (x1 < XAxis->Min()) {
        XAxis->SetMin(XAxis->Min() - XAxis->Delta() / 3);
        RefreshGraphs();
      }
      if (y1 > YAxis->Max()) {
        YAxis->SetMax(y1 + 0.1 * YAxis->Delta());
        RefreshGraphs();
      }
      if (y1 < YAxis->Min()) {
        YAxis->SetMin(y1 - 0.1 * YAxis->Delta());
        RefreshGraphs();
      }
    }
    TCanvas* canvas = GetDrawCanvas();
    canvas->Pen = c->Pen();
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) continue;
    int px0, py0, px1, py1;
    RealToScreen(x0, y0, px0, py0);
    RealToScreen(x1, y1, px1, py1);
    const auto segment = [&] {
      int a = px0, b = px1, d = py0, e = py1;
      if (ClippingLineEx(a, b, d, e)) {
        canvas->MoveTo(a, d);
        canvas->LineTo(b, e);
      }
    };
    const TRect plot = GetPlotRect();
    const auto marker = [&](int X, int Y) {
      if (PointInRect({X, Y}, plot)) DrawMarker(c->MarkerIndex, c->MarkerSize, X, Y, canvas, c->Color(), c->SolidMarker);
    };
    if (c->MarkerIndex == 0) {
      segment();
    } else if (c->MarkedLine) {
      const int s = std::max(25, RoundPixel(GetPlotWidth() / 50.0));
      if (cLMX == -1 || std::hypot(double(px1 - cLMX), double(py1 - cLMY)) >= s) {
        cLMX = px1, cLMY = py1;
        marker(px1, py1);
      }
      segment();
    } else {
      marker(px1, py1);
    }
  }
}

// ---- settings and copying ----------------------------------------------------------

void TZQCurvesGraphs::ApplyGraphSettings(TZQCustomGraphSettings* aSettings) {
  TZQCustomGraphs::ApplyGraphSettings(aSettings);
  auto* s = dynamic_cast<TZQCurveGraphSettings*>(aSettings);
  if (!s) return;
  fFixedVisibleRegion = s->gwsFixedVisibleRegion;
  MarkSelectedVars = s->gwsMarkSelectedVars;
  ffPrecision = s->gwsFPrecision;
  ffDigits = s->gwsFDigits;
  ExportFormat = s->gwsExportFormat;
  HintExportFloatFormat = s->gwsExportFloatFormat;
  HintEffPrecision = s->gwsEffPrecision;
  HintEffDigits = s->gwsEffDigits;
  fFollowScale = s->gwsFollowScale;
  SetXPercentFreeSpace(s->gwsXPercentFreeSpace);
  SetYPercentFreeSpace(s->gwsYPercentFreeSpace);
  fMinYPercentOfFreeSpace = s->gwsMinYPercentOfFreeSpace;
  fUsePlotsWidthSettings = s->gwsUsePlotsWidthSettings;
  fEnabledHintsOutput = s->gwsEnabledHintsOutput;
  ZeroYInFullView = s->gwsZeroYInFullView;
  SetShowOrdinateValue(s->gwsShowOrdinateValue);
}

void TZQCurvesGraphs::AssignGr(TObject* aSource, bool aWithPlots) {
  auto* s = dynamic_cast<TZQCurvesGraphs*>(aSource);
  if (!aSource) return;
  TZQCustomGraphs::AssignGr(aSource, aWithPlots);
  if (!s) return;
  MarkSelectedVars = s->MarkSelectedVars;
  ExportFormat = s->ExportFormat;
  ffPrecision = s->ffPrecision;
  ffDigits = s->ffDigits;
  fFollowScale = s->fFollowScale;
  fFixedVisibleRegion = s->fFixedVisibleRegion;
  SetXPercentFreeSpace(s->fXPercentFreeSpace);
  SetYPercentFreeSpace(s->fYPercentFreeSpace);
  SetShowOrdinateValue(s->fShowOrdinateValue);
  HintExportFloatFormat = s->HintExportFloatFormat;
  HintEffPrecision = s->HintEffPrecision;
  HintEffDigits = s->HintEffDigits;
  ZeroYInFullView = s->ZeroYInFullView;
  SetSpecialViewType(s->SpecialViewType());
  if (aWithPlots) SetAbscissaIndex(s->AbscissaIndex());
}

void TZQCurvesGraphs::SetShowOrdinateValue(bool Value) {
  tbTrace->SetDown(Value);
  fShowOrdinateValue = Value;
  RefreshGraphs();
}

void TZQCurvesGraphs::ShowOrdinateTrace(bool Value) {
  fShowOrdinateValue = Value;
  tbTrace->SetVisible(Value);
}

void TZQCurvesGraphs::SetDrillingMode(bool Value) {
  TZQCustomGraphs::SetDrillingMode(Value);
  if (!Value) return;
  miClipboard->SetCaption("Copy to clipboard");
  miFile->SetCaption("Copy to file");
  miAnimation->SetVisible(false);
}

void TZQCurvesGraphs::SetCoordinateSystemType(TCoordinateSystemType Value) {
  TZQCustomGraphs::SetCoordinateSystemType(Value);
  tbTrace->SetVisible(Value == cstDecart);
  SetFullView(false);
}

}  // namespace zq::graphs
