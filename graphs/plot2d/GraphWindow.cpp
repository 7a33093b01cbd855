#include "graphs/plot2d/GraphWindow.h"

#include <QWidget>

#include <cmath>
#include <exception>
#include <utility>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/ui/CanvasUtils.h"
#include "graphs/plot2d/PlotClipping.h"
#include "graphs/plot2d/PlotControls.h"
#include "platform/rtl/FloatFormat.h"

namespace zq::graphs {

using namespace ui;

// ---- the parameter dialog ------------------------------------------------------

TGrWinParamFrm::TGrWinParamFrm(TComponent* Owner) : TForm(Owner) {
  SetName("GrWinParamFrm");
  SetBorderStyle(bsDialog);
  Position = poScreenCenter;
  SetClientSize(300, 150);
  GroupBox2 = new TGroupBox(this);
  GroupBox2->SetName("GroupBox2");
  GroupBox2->SetParent(this);
  GroupBox2->SetBounds(8, 4, 284, 80);
  auto edit = [this](const char* Name, int L, int T) {
    auto* e = new TRxCalcEdit(this);
    e->SetName(Name);
    e->SetParent(GroupBox2);
    e->SetBounds(L, T, 100, 22);
    e->DecimalPlaces = 10;
    e->DisplayFormat = ",0.###";
    return e;
  };
  XMin = edit("XMin", 8, 20);
  XMax = edit("XMax", 170, 20);
  YMin = edit("YMin", 8, 48);
  YMax = edit("YMax", 170, 48);
  LabelX = new TLabel(this);
  LabelX->SetParent(GroupBox2);
  LabelX->SetBounds(115, 23, 50, 16);
  LabelX->SetCaption("< X <");
  LabelY = new TLabel(this);
  LabelY->SetParent(GroupBox2);
  LabelY->SetBounds(115, 51, 50, 16);
  LabelY->SetCaption("< Y <");
  Grid = new TCheckBox(this);
  Grid->SetName("Grid");
  Grid->SetParent(this);
  Grid->SetBounds(12, 90, 200, 20);
  // Apply closes the dialog only when the limits pass the check.
  ApplyBtn = DialogButton(this, this, "ApplyBtn", "", Bounds(124, 116, 80, 26), mrNone);
  ApplyBtn->SetDefault(true);
  ApplyBtn->OnClick = [this](TObject* s) { ApplyBtnClick(s); };
  CancelBtn = DialogButton(this, this, "CancelBtn", "", Bounds(212, 116, 80, 26), mrCancel);
  // The captions come from the string file.
  SetCaption(base::LocalisedStrings(766));
  Grid->SetCaption(base::LocalisedStrings(758));
  ApplyBtn->SetCaption(base::LocalisedStrings(765));
  CancelBtn->SetCaption(base::LocalisedStrings(764));
  GroupBox2->SetCaption(base::LocalisedStrings(759));
}

bool TGrWinParamFrm::SelfCheck() {
  bool ok = true;
  if (!(XMin->Value() < XMax->Value())) {
    XMin->SetFocus();
    base::ProgramMessageDlg(base::LocalisedStrings(760), platform::mtError, {platform::mbOK}, 0);
    ok = false;
  }
  if (!(YMin->Value() < YMax->Value())) {
    YMin->SetFocus();
    base::ProgramMessageDlg(base::LocalisedStrings(760), platform::mtError, {platform::mbOK}, 0);
    ok = false;
  }
  return ok;
}

void TGrWinParamFrm::ApplyBtnClick(TObject*) {
  if (SelfCheck()) SetModalResult(mrOk);
}

// ---- the window ------------------------------------------------------------------

TGraphWindow::TGraphWindow(TComponent* Owner) : TForm(Owner) {
  SetName("GraphWindow");
  SetClientSize(500, 300);
  DragKind = dkDock;
  StatusBar1 = new TStatusBar(this);
  StatusBar1->SetName("StatusBar1");
  StatusBar1->SetParent(this);
  StatusBar1->SetAlign(alBottom);
  StatusBar1->SetHeight(20);
  StatusBar1->SetPanelCount(2);
  StatusBar1->SetPanelWidth(0, 150);
  StatusBar1->SetPanelWidth(1, 100);
  PanelTools = new TPanel(this);
  PanelTools->SetName("PanelTools");
  PanelTools->SetParent(this);
  PanelTools->SetAlign(alTop);
  PanelTools->SetHeight(26);
  PanelTools->SetBevelOuter(bvNone);
  PanelTools->SetVisible(false);
  VScaleSpeedButton = ToolSpeedButton(this, PanelTools, "VScaleSpeedButton", "Y scaling", 0);
  HScaleSpeedButton = ToolSpeedButton(this, PanelTools, "HScaleSpeedButton", "X scaling", 24);
  LeftMoveSpeedButton = ToolSpeedButton(this, PanelTools, "LeftMoveSpeedButton", "Shift left side", 48);
  OptionsSpeedButton = ToolSpeedButton(this, PanelTools, "OptionsSpeedButton", "Axes", 72);
  HMoveSpeedButton = ToolSpeedButton(this, PanelTools, "HMoveSpeedButton", "Left / right", 96);
  VMoveSpeedButton = ToolSpeedButton(this, PanelTools, "VMoveSpeedButton", "Up / down", 120);
  HVScaleSpeedButton = ToolSpeedButton(this, PanelTools, "HVScaleSpeedButton", "X and Y scaling", 144);
  CopySpeedButton =
      ToolSpeedButton(this, PanelTools, "CopySpeedButton", "Копировать как картинку в буфер обмена", 168);
  Mode2SpeedButton = ToolSpeedButton(this, PanelTools, "Mode2SpeedButton", "Frame mode", 192);
  Mode2SpeedButton->GroupIndex = 33;
  Mode2SpeedButton->AllowAllUp = true;
  ShowAllSpeedButton = ToolSpeedButton(this, PanelTools, "ShowAllSpeedButton", "Default view", 216);
  for (TSpeedButton* b : {VScaleSpeedButton, HScaleSpeedButton, HVScaleSpeedButton, HMoveSpeedButton,
                          VMoveSpeedButton, LeftMoveSpeedButton}) {
    b->OnMouseDown = [this, b](TObject*, TMouseButton Btn, TShiftState, int, int) { NavigationMouseDown(b, Btn); };
    b->OnMouseUp = [this](TObject*, TMouseButton, TShiftState, int, int) { NavigationMouseUp(); };
  }
  OptionsSpeedButton->OnClick = [this](TObject* s) { OptionsSpeedButtonClick(s); };
  CopySpeedButton->OnClick = [this](TObject* s) { CopySpeedButtonClick(s); };
  Mode2SpeedButton->OnClick = [this](TObject* s) { Mode2SpeedButtonClick(s); };
  ShowAllSpeedButton->OnClick = [this](TObject* s) { ShowAllSpeedButtonClick(s); };
  ZQPanel1 = new base::TZQPanel(this);
  ZQPanel1->SetName("ZQPanel1");
  ZQPanel1->SetParent(this);
  ZQPanel1->SetAlign(alClient);
  ZQPanel1->SetBevelOuter(bvNone);
  ZQPanel1->SetColor(clWhite);
  PaintBox = new TPaintBox(this);
  PaintBox->SetName("PaintBox");
  PaintBox->SetParent(ZQPanel1);
  PaintBox->SetAlign(alClient);
  // The status shows the pointer's place without a button held.
  PaintBox->Widget()->setMouseTracking(true);
  PaintBox->OnPaint = [this](TObject*) {
    if (Deleted) return;
    // A picture not drawn since the last resize is drawn first.
    if (fScreenStale || ScreenBitMap.Width() != DrawWidth() || ScreenBitMap.Height() != DrawHeight()) {
      SizeBitmaps();
      fScreenStale = false;
      FormPaint(nullptr);
    }
    PaintBox->Canvas().Draw(0, 0, ScreenBitMap);
  };
  PaintBox->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
    GraphMouseDown(s, b, sh, x, y);
  };
  PaintBox->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) { GraphMouseMove(s, sh, x, y); };
  PaintBox->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
    GraphMouseUp(s, b, sh, x, y);
  };
  ZQPanel1->OnResize = [this](TObject* s) { FormResize(s); };
  HoldTimer = new TTimer(this);
  HoldTimer->SetName("HoldTimer");
  HoldTimer->SetEnabled(false);
  HoldTimer->SetInterval(30);
  HoldTimer->OnTimer = [this](TObject*) {
    if (fHeldButton) NavigationStep(fHeldButton, fHeldMouse);
  };
  OnClose = [](TObject*, TCloseAction& Action) { Action = caFree; };
  TGraphWindow::FormCreate(this);
}

TGraphWindow::~TGraphWindow() {
  MarkDestroying();
  Deleted = true;
  HoldTimer->SetEnabled(false);
  PaintBox->OnPaint = nullptr;
  PaintBox->OnMouseDown = nullptr;
  PaintBox->OnMouseMove = nullptr;
  PaintBox->OnMouseUp = nullptr;
  ZQPanel1->OnResize = nullptr;
}

void TGraphWindow::FormCreate(TObject*) {
  fUpdateCount = 0;
  fUpdate = false;
  SetTargetMode(grTargetPoint);
  fDrawingFrame = false;
  fFirstDraw = false;
  SizeBitmaps();
  fminx = 0;
  fmaxx = 11;
  fminy = -1;
  fmaxy = 1;
  net = true;
  inside = 5;
  use00 = false;
  x00 = y00 = 0;
  subscr.clear();
  BackBrush = {clWhite, bsSolid};
  AxePen = {clBlue, 1, psSolid, pmCopy};
  NetPen = {clBlue, 1, psDot, pmCopy};
  SymbFont.SetName("MS Sans Serif");
  SymbFont.SetSize(8);
  SymbFont.SetColor(clBlue);
  CrossPen = {clRed, 1, psSolid, pmCopy};
  AxeMove = false;
  Deleted = false;
  OfsTop = 10;
  OfsBottom = 10;
  OfsLeft = 40;
  OfsRight = 5;
  npix_x = DrawWidth() - OfsLeft - OfsRight;
  npix_y = DrawHeight() - OfsTop - OfsBottom;
}

void TGraphWindow::SizeBitmaps() {
  const int w = std::max(1, DrawWidth()), h = std::max(1, DrawHeight());
  if (MemBitMap.Width() != w || MemBitMap.Height() != h) MemBitMap.SetSize(w, h);
  if (ScreenBitMap.Width() != w || ScreenBitMap.Height() != h) ScreenBitMap.SetSize(w, h);
}

void TGraphWindow::SetRange(double X1, double X2, double Y1, double Y2, bool) {
  fminx = X1;
  fmaxx = X2;
  fminy = Y1;
  fmaxy = Y2;
}

void TGraphWindow::SetTargetMode(TGraphWindowMode Value) {
  fTargetMode = Value;
  Mode2SpeedButton->SetDown(Value == grFrame);
}

void TGraphWindow::CoordFromRealToClient(double xr, double yr, int& x, int& y) const {
  x = ClampedRound(OfsLeft + (xr - fminx) * npix_x / (fmaxx - fminx));
  y = ClampedRound(OfsTop + (fmaxy - yr) * npix_y / (fmaxy - fminy));
}

void TGraphWindow::CoordFromClientToReal(int x, int y, double& xr, double& yr) const {
  double dx = (fmaxx - fminx) / npix_x;
  if (!(dx > 0)) dx = 1e-10;
  const double qx = std::pow(10.0, std::nearbyint(std::log10(dx)));
  double rx = fminx + dx * (x - OfsLeft);
  rx = std::nearbyint(rx / qx) * qx;
  const double dy = (fmaxy - fminy) / npix_y;
  const double qy = std::pow(10.0, std::nearbyint(std::log10(dy)));
  double ry = fmaxy - dy * (y - OfsTop);
  ry = std::nearbyint(ry / qy) * qy;
  // What would raise a floating-point exception gives the origin.
  if (!std::isfinite(rx) || !std::isfinite(ry) || !std::isfinite(qx) || !std::isfinite(qy) || qx == 0 ||
      qy == 0) {
    rx = ry = 0;
  }
  xr = rx;
  yr = ry;
}

bool TGraphWindow::ClippingPoint(int x, int y) const {
  return OfsLeft <= x && x <= OfsLeft + npix_x && OfsTop <= y && y <= OfsTop + npix_y;
}

bool TGraphWindow::ClippingLine(int& x1, int& x2, int& y1, int& y2) const {
  return ClipSegment(OfsLeft, OfsTop, OfsLeft + npix_x, OfsTop + npix_y, x1, x2, y1, y2);
}

void TGraphWindow::BeginUpdate() {
  fUpdate = true;
  ++fUpdateCount;
}

void TGraphWindow::EndUpdate() {
  --fUpdateCount;
  if (fUpdateCount <= 0) {
    fUpdateCount = 0;
    fUpdate = false;
    FormPaint(this);
  }
}

void TGraphWindow::FormResize(TObject*) {
  SizeBitmaps();
  fScreenStale = true;
  SetRange(fminx, fmaxx, fminy, fmaxy, true);
}

void TGraphWindow::CopySpeedButtonClick(TObject*) {
  base::CopyCanvasRectToClipboard(DrawCanvas(), Rect(0, 0, DrawWidth(), DrawHeight()));
}

void TGraphWindow::ShowAllSpeedButtonClick(TObject*) { SetFullView(); }

void TGraphWindow::CopyToScreen() {
  fScreenStale = false;
  MemBitMap.Canvas().Flush();
  ScreenBitMap.Canvas().Pen.Mode = pmCopy;
  ScreenBitMap.Canvas().CopyRect(Rect(0, 0, MemBitMap.Width(), MemBitMap.Height()), MemBitMap.Canvas(),
                                 Rect(0, 0, MemBitMap.Width(), MemBitMap.Height()));
  ScreenBitMap.Canvas().Flush();
  PaintBox->Invalidate();
}

// ---- the parameter dialog --------------------------------------------------------

void TGraphWindow::OptionsSpeedButtonClick(TObject*) {
  TGrWinParamFrm f(nullptr);
  f.XMin->SetValue(fminx);
  f.XMax->SetValue(fmaxx);
  f.YMin->SetValue(fminy);
  f.YMax->SetValue(fmaxy);
  f.Grid->SetChecked(net);
  if (f.ShowModal() == mrOk) {
    SetMinX(f.XMin->Value());
    SetMaxX(f.XMax->Value());
    SetMinY(f.YMin->Value());
    SetMaxY(f.YMax->Value());
    net = f.Grid->Checked();
    SetNodeRangeParameters();
  }
  FormPaint(this);
}

// ---- press-and-hold navigation ----------------------------------------------------

void TGraphWindow::NavigationMouseDown(TSpeedButton* Button, TMouseButton Btn) {
  if (Btn == mbMiddle) {
    FormPaint(this);
    return;
  }
  fHeldButton = Button;
  fHeldMouse = Btn;
  NavigationStep(Button, Btn);
  HoldTimer->SetEnabled(true);
}

void TGraphWindow::NavigationMouseUp() {
  if (!fHeldButton) return;
  HoldTimer->SetEnabled(false);
  fHeldButton = nullptr;
  AxeMove = false;
  FormPaint(this);
}

void TGraphWindow::ScaleRange(bool Horizontal, double a) {
  double mn = Horizontal ? fminx : fminy, mx = Horizontal ? fmaxx : fmaxy;
  double nmn, nmx;
  if (!use00) {
    const double c = (mn + mx) / 2, h = (mx - mn) / 2;
    nmn = c - a * h;
    nmx = c + a * h;
  } else {
    const double m = Horizontal ? fminx + (fmaxx - fminx) * x00 / npix_x : fmaxy - (fmaxy - fminy) * y00 / npix_y;
    nmx = mx - (mx - m) * (1 - a);
    nmn = mn + (m - mn) * (1 - a);
  }
  if (Horizontal) {
    SetMaxX(nmx);
    SetMinX(nmn);
  } else {
    SetMaxY(nmx);
    SetMinY(nmn);
  }
}

void TGraphWindow::NavigationStep(TSpeedButton* Button, TMouseButton Btn) {
  const bool left = Btn == mbLeft;
  const double a = left ? 1 / 1.05 : 1.05;
  if (Button == VScaleSpeedButton) {
    ScaleRange(false, a);
  } else if (Button == HScaleSpeedButton) {
    ScaleRange(true, a);
  } else if (Button == HVScaleSpeedButton) {
    ScaleRange(true, a);
    ScaleRange(false, a);
  } else if (Button == HMoveSpeedButton) {
    const double d = 0.03 * (fmaxx - fminx) * (left ? 1 : -1);
    SetMaxX(fmaxx + d);
    SetMinX(fminx + d);
  } else if (Button == VMoveSpeedButton) {
    const double d = 0.03 * (fmaxy - fminy) * (left ? -1 : 1);
    SetMaxY(fmaxy + d);
    SetMinY(fminy + d);
  } else if (Button == LeftMoveSpeedButton) {
    if (left) {
      if (OfsLeft > 5) OfsLeft -= 2;
    } else if (OfsLeft < DrawWidth() / 2) {
      OfsLeft += 2;
    }
  }
  AxeMove = true;
  FormPaint(this);
}

// ---- target point and zoom frame --------------------------------------------------

void TGraphWindow::DrawFrameXor() {
  TCanvas& c = DrawCanvas();
  c.Pen = {clWhite, 1, psDot, pmXor};
  c.Brush.Style = bsClear;
  c.Rectangle(fFrameRect);
  c.Pen.Mode = pmCopy;
  c.Flush();
  PaintBox->Invalidate();
}

void TGraphWindow::GraphMouseDown(TObject*, TMouseButton Button, TShiftState, int X, int Y) {
  if (Button != mbLeft) return;
  if (fTargetMode == grTargetPoint) {
    x00 = X - OfsLeft;
    y00 = Y - OfsTop;
    use00 = true;
    FormPaint(this);
  } else {
    fFrameRect = Rect(X, Y, X, Y);
    fDrawingFrame = true;
    fFirstDraw = true;
  }
}

void TGraphWindow::GraphMouseMove(TObject*, TShiftState, int X, int Y) {
  try {
    double xr, yr;
    CoordFromClientToReal(X, Y, xr, yr);
    StatusBar1->SetPanelText(1, "( " + FloatToStrF(xr, ffGeneral, 15, 0) + " ; " + FloatToStrF(yr, ffGeneral, 15, 0) +
                                    " )");
  } catch (const std::exception&) {
    StatusBar1->SetPanelText(1, "");
  }
  if (fDrawingFrame) {
    if (!fFirstDraw) DrawFrameXor();
    fFirstDraw = false;
    fFrameRect.Right = X;
    fFrameRect.Bottom = Y;
    DrawFrameXor();
  }
}

void TGraphWindow::GraphMouseUp(TObject*, TMouseButton Button, TShiftState, int X, int Y) {
  if (Button != mbLeft) return;
  if (fTargetMode != grFrame || !fDrawingFrame) return;
  TRect r = fFrameRect;
  if (r.Left != r.Right || r.Top != r.Bottom) {
    if (r.Left > r.Right) std::swap(r.Left, r.Right);
    if (r.Top > r.Bottom) std::swap(r.Top, r.Bottom);
    double x1, y1, x2, y2;
    CoordFromClientToReal(r.Left, r.Bottom, x1, y1);
    CoordFromClientToReal(r.Right, r.Top, x2, y2);
    SetMinX(x1);
    SetMaxX(x2);
    SetMinY(y1);
    SetMaxY(y2);
  }
  (void)X;
  (void)Y;
  SetTargetMode(grTargetPoint);
  fDrawingFrame = false;
  FormPaint(this);
}

// ---- painting ---------------------------------------------------------------------

void TGraphWindow::FormPaint(TObject*) {
  if (DrawAxes()) CopyToScreen();
}

void TGraphWindow::TextOut(int X, int Y, const std::string& Text) {
  MemCanvas().TextOut(X, Y, Text);
  PaintedTexts.push_back({X, Y, Text});
}

namespace {
// The label of a tick value: general format, 11 significant digits, at
// least 2 exponent digits; "0" when it cannot be formed.
std::string TickLabel(double v) {
  try {
    return FloatToStrF(v, ffGeneral, 11, 2);
  } catch (const std::exception&) {
    return "0";
  }
}

// The power of ten of the larger of two magnitudes, rounded (0 for two
// zeros).
int LabelExponent(double a, double b) {
  const double m = std::max(std::fabs(a), std::fabs(b));
  if (!(m > 0) || !std::isfinite(m)) return 0;
  return int(std::nearbyint(std::log10(m)));
}

// The span S brought to 0.1 .. 10 (or to 1 .. 10 from below Lower) and the
// power of ten k taken out of it.
double NormalisedSpan(double S, double Lower, int& k) {
  k = 0;
  if (S >= 10) {
    while (S >= 10) {
      S /= 10;
      ++k;
    }
  } else if (S < Lower) {
    while (S < 1) {
      S *= 10;
      --k;
    }
  }
  return S;
}

// At most this many ticks per axis, so that a region whose limits lose
// their steps to rounding still ends.
constexpr int MaxTicks = 100000;
}  // namespace

bool TGraphWindow::DrawAxes() {
  PaintedTexts.clear();
  if (Deleted || std::fabs(fmaxy - fminy) < 1e-20) return false;
  if (fminy > fmaxy) {
    const double a = fminy, b = fmaxy;
    SetMinY(b);
    SetMaxY(a);
  }
  SizeBitmaps();
  TCanvas& c = MemCanvas();
  c.Font.Assign(SymbFont);
  c.Pen = {BackBrush.Color, 1, psClear, pmCopy};
  c.Brush = BackBrush;
  c.FillRect(Rect(0, 0, DrawWidth(), DrawHeight()));
  npix_x = DrawWidth() - OfsLeft - OfsRight;
  npix_y = DrawHeight() - OfsTop - OfsBottom;
  c.Brush.Style = bsClear;
  DrawFullLine();
  c.Pen = AxePen;
  c.Brush.Style = bsClear;
  c.Rectangle(OfsLeft, OfsTop, DrawWidth() - OfsRight + 1, DrawHeight() - OfsBottom + 1);
  if (fminx > fmaxx) {
    const double a = fminx, b = fmaxx;
    SetMinX(b);
    SetMaxX(a);
  }
  double Sx = fmaxx - fminx, Sy = fmaxy - fminy;
  if (Sx == 0) Sx = 0.1;
  if (Sy == 0) Sy = 0.1;
  const double px = npix_x / Sx, py = npix_y / Sy;
  const double X0 = OfsLeft - px * fminx;
  const double Y0 = OfsTop + py * fmaxy + 0.5;
  const int Ay = fminy * fmaxy <= 0 ? ClampedRound(Y0) : OfsTop + npix_y;
  const int Ax = fminx * fmaxx <= 0 ? ClampedRound(X0) : OfsLeft;
  c.Pen = AxePen;
  c.MoveTo(OfsLeft, Ay);
  c.LineTo(OfsLeft + npix_x, Ay);
  c.MoveTo(Ax, OfsTop);
  c.LineTo(Ax, OfsTop + npix_y);
  // A region without an x span has no horizontal ticks to place.
  if (npix_x > 60 && fmaxx != fminx) DrawHorizontalTicks(Ay, Sx);
  if (npix_y > 60) DrawVerticalTicks(Ax, Sy);
  if (!AxeMove && fminx * fmaxx <= 0 && fminy * fmaxy <= 0)
    TextOut(ClampedRound(X0) - 10, ClampedRound(Y0) + 1, "0");
  if (!AxeMove && !subscr.empty() && 8 * int(subscr.size()) < npix_x)
    TextOut(OfsLeft + (npix_x - 8 * int(subscr.size())) / 2, OfsTop + npix_y + 10, subscr);
  const int cx = x00 + OfsLeft, cy = y00 + OfsTop;
  c.Pen = CrossPen;
  c.MoveTo(cx - 5, cy);
  c.LineTo(cx + 6, cy);
  c.MoveTo(cx, cy - 5);
  c.LineTo(cx, cy + 6);
  return true;
}

void TGraphWindow::DrawHorizontalTicks(int Ay, double Sx) {
  TCanvas& c = MemCanvas();
  const int E = LabelExponent(fminx, fmaxx);
  const double scale = std::pow(10.0, -E);
  int k = 0;
  const double S = NormalisedSpan(Sx, 0.1, k);
  const int C = std::max(1, int(std::nearbyint(S * 10)));
  const int D = npix_x / C;
  int m = D >= 41 ? 1 : D >= 21 ? 2 : D >= 9 ? 5 : D >= 5 ? 10 : D >= 3 ? 20 : C - 1;
  if (m < 1) m = 1;
  const double step = m * 0.1 * std::pow(10.0, k);
  const double minor = step / inside;
  double t = std::nearbyint(fminx / step) * step - step;
  int lastRight = -10000;
  const bool ticksShown = !AxeMove || Ay >= OfsTop + 22;
  auto column = [&](double u) { return OfsLeft + ClampedRound((u - fminx) / (fmaxx - fminx) * npix_x); };
  for (int n = 0; t - step <= fmaxx && n < MaxTicks; ++n, t += step) {
    for (int j = 1; j <= inside - 1; ++j) {
      const int cc = column(t + j * minor);
      if (OfsLeft <= cc && cc <= OfsLeft + npix_x && ticksShown) {
        c.Pen = AxePen;
        c.MoveTo(cc, Ay);
        c.LineTo(cc, Ay - 2);
      }
    }
    const int cc = column(t);
    if (!(std::fabs(t / step) > 0.5) || cc < OfsLeft || cc > OfsLeft + npix_x) continue;
    if (net && cc != OfsLeft && cc != OfsLeft + npix_x) {
      c.Pen = NetPen;
      c.MoveTo(cc, OfsTop + 1);
      c.LineTo(cc, OfsTop + npix_y - 5);
    }
    if (ticksShown) {
      c.Pen = AxePen;
      c.MoveTo(cc, Ay);
      c.LineTo(cc, Ay - 5);
    }
    const std::string label = TickLabel(t * scale);
    const int w = (int(label.size()) / 2) * 7;
    if (!AxeMove && lastRight < cc - w - 1) {
      TextOut(cc - w, Ay + 1, label);
      lastRight = cc + w;
    }
  }
  if (E != 0) {
    const std::string e = std::to_string(E);
    const int W = c.TextWidth("*10" + e);
    TextOut(OfsLeft + npix_x - W - 5, Ay - 18, "*10");
    TextOut(OfsLeft + npix_x - W + c.TextWidth("*10") - 5, Ay - 24, e);
  }
}

void TGraphWindow::DrawVerticalTicks(int Ax, double Sy) {
  TCanvas& c = MemCanvas();
  const int E = LabelExponent(fminy, fmaxy);
  const double scale = std::pow(10.0, -E);
  int k = 0;
  const double S = NormalisedSpan(Sy, 0.3, k);
  const int C = std::max(1, int(std::nearbyint(S * 10)));
  const int D = npix_y / C;
  int m = D >= 31 ? 1 : D >= 16 ? 2 : D >= 7 ? 5 : D >= 4 ? 10 : D >= 2 ? 20 : C;
  if (m < 1) m = 1;
  const double step = m * 0.1 * std::pow(10.0, k);
  const double minor = step / inside;
  double t = std::nearbyint(fmaxy / step) * step + step;
  auto row = [&](double u) { return OfsTop + ClampedRound((fmaxy - u) / (fmaxy - fminy) * npix_y); };
  auto inArea = [&](int r) { return OfsTop <= r && r <= OfsTop + npix_y; };
  for (int n = 0; fminy <= t + step && n < MaxTicks; ++n, t -= step) {
    for (int j = 1; j <= inside - 1; ++j) {
      const int r = row(t - j * minor);
      if (inArea(r) && (!AxeMove || r >= OfsTop + 18)) {
        c.Pen = AxePen;
        c.MoveTo(Ax, r);
        c.LineTo(Ax + 3, r);
      }
    }
    const int r = row(t);
    if (!(std::fabs(t / step) > 0.5) || !inArea(r)) continue;
    if (net && r != OfsTop && r != OfsTop + npix_y && (!AxeMove || r >= OfsTop + 17)) {
      c.Pen = NetPen;
      c.MoveTo(OfsLeft + 5, r);
      c.LineTo(OfsLeft + npix_x, r);
    }
    if (!AxeMove || r >= OfsTop + 18) {
      c.Pen = AxePen;
      c.MoveTo(Ax, r);
      c.LineTo(Ax + 5, r);
    }
    if (!AxeMove) {
      const std::string label = TickLabel(t * scale);
      TextOut(Ax - 8 * int(label.size()), r - 8, label);
    }
  }
  if (E != 0) {
    const std::string e = std::to_string(E);
    TextOut(Ax + 10, OfsTop + 15, "*10");
    TextOut(Ax + 10 + c.TextWidth("*10"), OfsTop + 11, e);
  }
}

}  // namespace zq::graphs
