/*
 * Shows a plot window with axes, grid, labels and margins, and converts between plot values and
 * pixels. A drawing pass paints its layers into a buffer and copies that to a screen image, which
 * the paint event puts on the window; a flag tells whether the buffer has to be rebuilt. Changes
 * made inside an update bracket are drawn when the outermost bracket closes. The axes hold the
 * visible ranges and call back into the window when the two ranges are tied together. The controls
 * must exist before the drawing objects are created, and the events are detached before those
 * objects are freed.
 */
#include "graphs/base/CusGrWin.h"

#include <QCursor>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "base/FileDialogs.h"
#include "base/Startup.h"
#include "graphs/animation/AnimationWriter.h"
#include "graphs/base/GraphImages.h"
#include "graphs/base/ToolPanel.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/ui/CommonDialogs.h"

namespace zq::graphs {

using namespace ui;

namespace {
const char* const GraphsCaption = "Графики";

bool Finite(double V) { return std::isfinite(V); }

// The span an axis needs about [Lo, Hi] to map and to tick, and to show
// no round-off of its values as a swing; Floor is the window's own least
// span (0: none).
void WidenSpan(double& Lo, double& Hi, double Floor) {
  // Ends that are not finite pass through unchanged; DrawAxesAndGrid replaces such a range later.
  if (!Finite(Lo) || !Finite(Hi)) return;
  const double m = std::max(std::fabs(Lo), std::fabs(Hi));
  // The largest of the three minimum spans decides. With Lo = Hi = 4 and a Floor of 2 above the
  // other two, the result is 3 to 5.
  const double least = std::max({m * MinRelativeSpan, MinAbsoluteSpan, Finite(Floor) ? Floor : 0.0});
  if (Hi - Lo >= least) return;
  // Halving before adding keeps the sum from overflowing when both ends are close to the largest
  // double.
  const double c = Lo / 2 + Hi / 2;
  Lo = c - least / 2;
  Hi = c + least / 2;
}

std::string LabelText(double Value) {
  std::string s = FloatToStrF(Value, ffGeneral, 11, 2);
  return s.empty() ? "0" : s;
}

// Runs Body(v) for v = Start, Start + Step ... while Continue(v); at most a
// few thousand times whatever the numbers are.
template <class C, class B>
void StepLoop(double Start, double Step, C Continue, B Body) {
  // The count also ends a loop whose step is lost in rounding: at v = 1e17, adding 1 leaves v
  // unchanged and Continue would stay true for good.
  if (!Finite(Start) || !Finite(Step) || Step == 0) return;
  double v = Start;
  for (int n = 0; n < 20000 && Continue(v); ++n, v += Step) Body(v);
}
}  // namespace

// ---- TGraphAxis ------------------------------------------------------------

TGraphAxis::TGraphAxis(TZQCustomGraphs* AGraphWindow) : fGraphWindow(AGraphWindow) {}

// A value that is not above the lower end is ignored, and the negated comparison refuses a NaN as
// well. A span that is too small is widened about its centre, so the lower end can move too.
// OtherOrientation names the axis that has to adapt to this one when the window is square.
void TGraphAxis::SetMax(double X) {
  if (!(X > GetMin())) return;
  double lo = fMin, hi = X;
  WidenSpan(lo, hi, fGraphWindow ? fGraphWindow->MinimumSpan : 0);
  fMin = lo, fMax = hi;
  if (fGraphWindow) fGraphWindow->CalcAxisBoundaries(OtherOrientation(fOrientation));
}

// The counterpart of SetMax, with the same refusal. Moving to a range clear of the present one
// therefore depends on the order: from 0..1 to 5..6 the maximum has to be set first, because 5 is
// not below 1. SetRanges has no such condition.
void TGraphAxis::SetMin(double X) {
  if (!(X < GetMax())) return;
  double lo = X, hi = fMax;
  WidenSpan(lo, hi, fGraphWindow ? fGraphWindow->MinimumSpan : 0);
  fMin = lo, fMax = hi;
  if (fGraphWindow) fGraphWindow->CalcAxisBoundaries(OtherOrientation(fOrientation));
}

// Shifts both ends by the same amount. Unlike the setters it neither widens the span nor adapts
// the other axis nor redraws.
void TGraphAxis::Move(double Delta) {
  fMin += Delta;
  fMax += Delta;
}

// There is one slot only, so a second Save replaces the first.
void TGraphAxis::Save() {
  fTMin = fMin;
  fTMax = fMax;
  fWasTMinMax = true;
}

// Does nothing before the first Save. The slot stays filled, so Restore can be repeated and
// returns to the same range each time. The other axis is not adapted.
void TGraphAxis::Restore() {
  if (!fWasTMinMax) return;
  fMin = fTMin;
  fMax = fTMax;
}

// Accepts the ends in either order. Equal ends mean a new centre with the present width: on an
// axis showing 0..10, a call with 20 and 20 gives 15..25. With a NaN end the ends are simply
// stored, since comparing them decides nothing.
void TGraphAxis::SetRanges(double CMin, double CMax, bool UpdateAxisBoundaries) {
  double lo, hi;
  if (CMin == CMax) {
    const double h = (fMax - fMin) / 2;
    lo = CMin - h;
    hi = CMin + h;
  } else if (std::isnan(CMin) || std::isnan(CMax)) {
    lo = CMax;
    hi = CMin;
  } else {
    lo = std::min(CMin, CMax);
    hi = std::max(CMin, CMax);
  }
  WidenSpan(lo, hi, fGraphWindow ? fGraphWindow->MinimumSpan : 0);
  fMin = lo;
  fMax = hi;
  if (UpdateAxisBoundaries && fGraphWindow) fGraphWindow->CalcAxisBoundaries(OtherOrientation(fOrientation));
}

// Chooses the tick distance for an axis Length pixels long and the power of ten for its labels.
// Range is scaled by tens while shift counts them, and the pixels available per tenth of the
// scaled range select the step. For 400 pixels and a range of 25: scaled range 2.5, shift 1, t =
// 25, q = 16, s = 2, so Step = 2 * 0.2 * 10 = 4.
void TGraphAxis::CalcStep(bool& AutoStep, double ManualStep, int Length, double Range, double& Step,
                          int& Exponent) const {
  Exponent = 0;
  Step = 0.1;
  // A span that is not a positive finite number has no ticks to count.
  if (!Finite(Range) || Range <= 0) return;
  int shift = 0;
  // A logarithmic axis has a fixed step, and its exponent stays 0, so the labels show the axis
  // values unscaled.
  if (fLogarithmicScale) {
    Step = 2;
    return;
  }
  const double m = std::max(std::fabs(Min()), std::fabs(Max()));
  // A manual step holds only while it is positive and gives at most 200 steps. AutoStep is a
  // reference, so the caller's own setting is switched to automatic and stays so for later passes.
  if (!AutoStep && (ManualStep <= 0 || (Max() - Min()) / ManualStep > 200)) AutoStep = true;
  // The exponent follows the larger end in size, rounded to the nearest whole number: an axis
  // 0..2000 gives 3, an axis 0..5000 gives 4.
  Exponent = m > 0 && Finite(m) ? RoundPixel(std::log10(m)) : 0;
  if (Range >= 10) {
    while (Range >= 10) {
      Range /= 10;
      ++shift;
    }
  } else if (Range < 0.3) {
    // The loop goes on up to 1, although only ranges below 0.3 enter it. 0.02 becomes 2 with shift
    // -2, while 0.5 stays as it is with shift 0.
    while (Range < 1) {
      Range *= 10;
      --shift;
    }
  }
  const int t = RoundPixel(10 * Range);
  // q is the whole number of pixels for a tenth of the scaled range; the fewer there are, the
  // wider the step. Below 2 pixels s is t itself, which makes the step about twice the range.
  const int q = t > 0 ? Length / t : 0;
  const int s = q > 30 ? 1 : q > 15 ? 2 : q > 6 ? 5 : q > 3 ? 10 : q >= 2 ? 20 : t;
  Step = AutoStep ? s * 0.2 * std::pow(10.0, shift) : ManualStep;
  if (std::isnan(Step)) Step = 0.1;
}

TOrientation OtherOrientation(TOrientation O) { return O == orHorizontal ? orVertical : orHorizontal; }

// Returns 0 for a point inside R by more than Tol, 2 for a point outside by more than Tol, and 1
// for a point on the border band, where Side names the nearest edge. In the other two cases Side
// is sdNone.
int PointVsRectangle(int X, int Y, const TRect& R, int Tol, TPointVsRectangleSide& Side) {
  Side = sdNone;
  if (R.Top + Tol < Y && Y < R.Bottom - Tol && R.Left + Tol < X && X < R.Right - Tol) return 0;
  if (Y < R.Top - Tol || Y > R.Bottom + Tol || X < R.Left - Tol || X > R.Right + Tol) return 2;
  const int dL = std::abs(X - R.Left), dR = std::abs(X - R.Right), dT = std::abs(Y - R.Top),
            dB = std::abs(Y - R.Bottom);
  // The tests are not exclusive and a later one overwrites an earlier one, so a point equally near
  // to two edges at a corner is given the top or bottom edge.
  if (dL <= dR && dL <= dT && dL <= dB) Side = sdLeft;
  if (dR <= dL && dR <= dT && dR <= dB) Side = sdRight;
  if (dT <= dL && dT <= dR && dT <= dB) Side = sdTop;
  if (dB <= dL && dB <= dR && dB <= dT) Side = sdBottom;
  return 1;
}

// ---- TZQCustomGraphSettings ------------------------------------------------

void TZQCustomGraphSettings::SetDefault() {
  // The margins, widths, fonts and step settings repeat the values FormCreate gives the window
  // itself; a default changed here has to be changed there as well.
  gwsGraphCaption.clear();
  gwsXMin = 0, gwsXMax = 1;
  gwsSquare = false;
  gwsXAxisLogarithmicScale = gwsYAxisLogarithmicScale = false;
  gwsAutoStepX = gwsAutoStepY = true;
  gwsAutoScaleX = gwsAutoScaleY = false;
  gwsManualStepX = gwsManualStepY = 0.1;
  gwsManualScaleX = gwsManualScaleY = 0;
  gwsAxesWidth = 1, gwsFrameWidth = 2;
  gwsNetVisible = true, gwsAdditionalGrid = true, gwsGridStyleSolid = false;
  gwsHideXValues = gwsHideYValues = false;
  gwsScaleFactors = true;
  gwsFontSize = 8;
  gwsFontName = "MS Sans Serif";
  gwsFontColor = clBlue, gwsBackColor = clWhite, gwsGridColor = clGray, gwsFrameColor = clBlack,
  gwsOffsetColor = clWhite;
  gwsAutoSizeOffsets = true;
  gwsOfsTop = 15, gwsOfsBottom = 15, gwsOfsLeft = 30, gwsOfsRight = 15;
  gwsPrnOfsLeft = 3, gwsPrnOfsRight = 1, gwsPrnOfsBottom = 2, gwsPrnOfsTop = 1;
  gwsPrnOrientation = poLandscape;
  gwsLegendX.clear();
  gwsLegendY.clear();
  gwsAxisLegendOnPlot = true;
  gwsLegendFontSize = 8;
  gwsAbscissaMirror = false;
  gwsDrillingMode = false;
}

// ---- TZQCustomGraphs: creation ----------------------------------------------

TZQCustomGraphs::TZQCustomGraphs(TComponent* Owner) : TForm(Owner) {
  // FormCreate sizes its bitmaps by the paint box and sets the lock state of the tool panel, so
  // the controls have to be built first.
  BuildControls();
  FormCreate(this);
}

TZQCustomGraphs::~TZQCustomGraphs() { FormDestroy(this); }

// PanelParent carries the sensitive strip, the drawing panel and the tool panel, so that
// ExportGraphField can move the whole picture to another window by giving this one panel a new
// parent. The resize handler of PanelDraw is not connected here, because it needs the bitmaps and
// axes that FormCreate makes later.
void TZQCustomGraphs::BuildControls() {
  SetCaption(GraphsCaption);
  SetClientSize(528, 314);
  KeyPreview = true;
  Font().SetName("Tahoma");
  Font().SetSize(8);

  StatusBar = NewGraphStatusBar(this);

  PanelParent = new TPanel(this);
  PanelParent->SetParent(this);
  PanelParent->SetAlign(alClient);
  PanelParent->SetBevelOuter(bvNone);
  PanelParent->OnResize = [this](TObject* s) { PanelParentResize(s); };

  PanelSencetive = new TPanel(this);
  PanelSencetive->SetParent(PanelParent);
  PanelSencetive->SetAlign(alTop);
  PanelSencetive->SetHeight(3);
  PanelSencetive->SetBevelOuter(bvNone);
  PanelSencetive->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) { PanelSencetiveMouseMove(s, sh, x, y); };
  // The strip slides the tool panel in when the pointer merely crosses it,
  // no button held.
  PanelSencetive->Widget()->setMouseTracking(true);

  PanelDraw = new TPanel(this);
  PanelDraw->SetParent(PanelParent);
  PanelDraw->SetAlign(alClient);
  PanelDraw->SetBevelOuter(bvNone);

  PaintBox = new TPaintBox(this);
  PaintBox->SetParent(PanelDraw);
  PaintBox->SetAlign(alClient);
  PaintBox->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) { MouseMoveMDown(s, b, sh, x, y); };
  PaintBox->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) { MouseMoveMMove(s, sh, x, y); };
  PaintBox->OnPaint = [this](TObject* s) { PaintBoxPaint(s); };
  // The cross cursor and the status bar follow the pointer with no button
  // held too.
  PaintBox->Widget()->setMouseTracking(true);

  PanelTools = new TPanel(this);
  PanelTools->SetParent(PanelParent);
  PanelTools->SetBounds(2, 64, 397, 33);
  PanelTools->SetBevelInner(bvRaised);
  PanelTools->SetVisible(false);

  tbPanel = new TToolBar(this);
  tbPanel->SetParent(PanelTools);
  tbPanel->SetAlign(alClient);
  tbPanel->SetButtonSize(31, 30);
  tbPanel->SetImages(dmGraph().ilIconsGraphWindowColorless);
  tbLocked = tbPanel->AddToolButton("tbLocked", "Всплывающая/закрепленная панель", tbsButton, 0);
  tbLocked->OnClick = [this](TObject* s) { tbLockedClick(s); };
  ToolButton1 = tbPanel->AddToolButton("ToolButton1", "", tbsSeparator);
  ToolButton1->SetWidth(8);
  tbCopyToClipboard = tbPanel->AddToolButton("tbCopyToClipboard", "Копировать", tbsDropDown, 2);
  ToolButton2 = tbPanel->AddToolButton("ToolButton2", "", tbsSeparator);
  ToolButton2->SetWidth(8);
  tbFrameSelect = tbPanel->AddToolButton("tbFrameSelect", "Выделение рамкой", tbsButton, 3);
  // Both view buttons start disabled, as no view has been stored yet.
  tbScaleBack = tbPanel->AddToolButton("tbScaleBack", "Предыдущий вид", tbsButton, 4);
  tbScaleBack->SetEnabled(false);
  tbScaleBack->OnClick = [this](TObject* s) { tbScaleBackClick(s); };
  tbScaleForward = tbPanel->AddToolButton("tbScaleForward", "Следующий вид", tbsButton, 5);
  tbScaleForward->SetEnabled(false);
  tbScaleForward->OnClick = [this](TObject* s) { tbScaleForwardClick(s); };

  TimerPullUp = new TTimer(this);
  TimerPullUp->SetInterval(200);
  TimerPullUp->SetEnabled(false);
  TimerPullUp->OnTimer = [this](TObject* s) { TimerPullUpTimer(s); };
  TimerSlide = new TTimer(this);
  TimerSlide->SetInterval(10);
  TimerSlide->SetEnabled(false);
  TimerSlide->OnTimer = [this](TObject* s) { TimerSlideTimer(s); };
  TimerHideCursor = new TTimer(this);
  TimerHideCursor->SetInterval(100);
  TimerHideCursor->SetEnabled(false);

  PopupCopy = new TPopupMenu(this);
  miClipboard = PopupCopy->Items()->AddItem("Копировать в буфер");
  miFile = PopupCopy->Items()->AddItem("Сохранить в файл");
  miSeparator = PopupCopy->Items()->AddItem("-");
  miAnimation = PopupCopy->Items()->AddItem("Записать анимацию...");
  miAnimation->SetVisible(false);
  miSeparator2 = PopupCopy->Items()->AddItem("-");
  miSetViewPortSize = PopupCopy->Items()->AddItem("Установить размер");
  // The Tag, not the caption, tells miSetResolutionClick which size was chosen.
  auto sub = [this](const char* Caption, int Tag) {
    TMenuItem* m = miSetViewPortSize->AddItem(Caption, [this](TObject* s) { miSetResolutionClick(s); });
    m->Tag = Tag;
    return m;
  };
  mi1920x1080 = sub("1920 x 1080", 1);
  mi1280x720 = sub("1280 x 720", 2);
  mi1280x1080 = sub("1280 x 1080", 3);
  mi640x1080 = sub("640 x 1080", 4);
  tbCopyToClipboard->DropdownMenu = PopupCopy;
  tbCopyToClipboard->OnClick = [this](TObject*) { CopyToClipboardAsPicture(); };
  miClipboard->OnClick = [this](TObject* s) { miClipboardClick(s); };
  miFile->OnClick = [this](TObject* s) { miFileClick(s); };
  miAnimation->OnClick = [this](TObject* s) { miAnimationClick(s); };
  tbFrameSelect->OnClick = [this](TObject* s) { tbFrameSelectClick(s); };
  TimerHideCursor->OnTimer = [this](TObject* s) { TimerHideCursorTimer(s); };
  // The wheel over the picture zooms about the point under the pointer.
  PaintBox->OnMouseWheel = [this](TObject* s, TShiftState sh, int delta, int x, int y) {
    bool handled = false;
    // The wheel event brings a position within the paint box; it is turned into screen coordinates
    // before it is handed on.
    FormMouseWheel(s, sh, delta, PaintBox->ClientToScreen({x, y}), handled);
    return handled;
  };

  OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
  OnActivate = [this](TObject* s) { FormActivate(s); };
  OnDeactivate = [this](TObject* s) { FormDeactivate(s); };
}

void TZQCustomGraphs::FormCreate(TObject*) {
  fDestroying = false;
  // The axes come first, because later steps of this method and the resize handler rely on them.
  YAxis = new TGraphAxis(this);
  YAxis->SetOrientation(orVertical);
  XAxis = new TGraphAxis(this);
  XAxis->SetOrientation(orHorizontal);
  fGraphSettings = std::make_unique<TZQCustomGraphSettings>();
  fAxesWidth = 1;
  fFrameWidth = 2;
  AdditionalGrid = true;
  fGridStyleSolid = false;
  fFontSize = 8;
  fFontName = "MS Sans Serif";
  ScaleFactors = true;
  SetCaption(GraphsCaption);
  fGraphCaption.clear();
  SomethingChanged = true;
  // A window without a layout can have a paint box of zero size; the bitmaps are kept at least 1 x
  // 1.
  fBitMap = std::make_unique<TBitmap>(std::max(1, PaintBox->Width()), std::max(1, PaintBox->Height()));
  fScreen.SetSize(std::max(1, PaintBox->Width()), std::max(1, PaintBox->Height()));
  fUpdateCount = 0;
  AutoSizeOffsets = true;
  fOfsTop = fSetOfsTop = 15, fOfsBottom = fSetOfsBottom = 15, fOfsLeft = fSetOfsLeft = 30, fOfsRight = fSetOfsRight = 15;
  PrnOfsTop = 1.0, PrnOfsBottom = 2.0, PrnOfsLeft = 3.0, PrnOfsRight = 1.0;
  PrnOrientation = poLandscape;
  x_inside = y_inside = 5;
  NetVisible = true;
  fGridColor = RGBColor(128, 128, 128);
  fFrameColor = clBlack;
  BackBrush = std::make_unique<TBrush>();
  OffsetBrush = std::make_unique<TBrush>();
  AxePen = std::make_unique<TPen>(TPen{clBlack, fAxesWidth, psSolid, pmCopy});
  RectPen = std::make_unique<TPen>(TPen{fFrameColor, fFrameWidth, psSolid, pmCopy});
  NetPen = std::make_unique<TPen>(TPen{fGridColor, 1, psDot, pmCopy});
  // White in xor mode inverts the pixels beneath, so drawing the same line a second time restores
  // the picture without a new pass.
  CrossPen = std::make_unique<TPen>(TPen{clWhite, 1, psSolid, pmXor});
  FramePen = std::make_unique<TPen>(TPen{clWhite, 1, psDot, pmXor});
  SymbFont = std::make_unique<TFont>();
  SymbFont->SetName(fFontName);
  SymbFont->SetSize(fFontSize);
  FirstCross = true;
  fCrossX = fCrossY = 0;
  SetPanelLocked(false);
  fSquare = false;
  onFrameSelectStart = nullptr;
  onFrameSelectChanged = onFrameSelectEnd = nullptr;
  ActionMadeChanges = Static = fMissMouseMove = false;
  fScales.clear();
  fExported = false;
  OnCloseEx = nullptr;
  fLegendX.clear();
  fLegendY.clear();
  fAxisLegendOnPlot = true;
  fLegendFontSize = 8;
  FictiousAbscissaMirror = false;
  // The colour setters write into the brushes, the pens and the font, so they can be called only
  // after those have been created above.
  SetBackColor(clWhite);
  SetOffsetColor(clWhite);
  SetFontColor(clBlue);
  AutoStepX = AutoStepY = true;
  AutoScaleX = AutoScaleY = false;
  ManualStepX = ManualStepY = 0.1;
  ManualScaleX = ManualScaleY = 0;
  fShiftAxis = axNone;
  HideXValues = HideYValues = false;
  CanClose = true;
  TemporaryDir = std::filesystem::temp_directory_path().string();
  fCoordinateSystemType = cstDecart;
  CurveCSTypeEnabled = false;
  TmpBitmap = std::make_unique<TBitmap>();
  // The recording of the window's pictures, into the model's folder.
  {
    auto writer = std::make_unique<TAnimationWriter>(this);
    // Without a model folder: the working directory the program has, never
    // asked again here (that may show a message at every new window).
    std::string folder = PictureFolder();
    if (folder.empty()) folder = !base::DataDirectory.empty() ? base::DataDirectory : base::DefaultDataDirectory();
    writer->SetDirectoryForSaving(folder);
    writer->SetFileMask("zq_plots_animation");
    AnimationWriter = std::move(writer);
  }
  miAnimation->SetVisible(true);
  // Connected last, since the handler resizes the bitmaps and adapts the axes at once.
  PanelDraw->OnResize = [this](TObject* s) { PanelDrawResize(s); };
}

void TZQCustomGraphs::FormDestroy(TObject*) {
  // Once only (the axes go at its end). A derived window marks itself as
  // going away (fDestroying) before this runs from the destructor: its axes
  // and drawing objects are released all the same.
  if (!XAxis && !YAxis) return;
  fDestroying = true;
  ++fUpdateCount;  // never closed: nothing draws any more
  TimerPullUp->SetEnabled(false);
  TimerSlide->SetEnabled(false);
  // The controls outlive this call (the form frees them after it): their
  // events must not reach the freed drawing objects. A field shown in a
  // control of another window (ExportGraphField) is freed with that control
  // when it goes first; a freed control has left the components this
  // window owns, and is not touched.
  const auto owned = [this](const TComponent* c) {
    // Only addresses are compared and c is not dereferenced, so the test can be made with a
    // pointer to a control already freed.
    for (int i = 0; i < ComponentCount(); ++i)
      if (Components(i) == c) return true;
    return false;
  };
  if (owned(PanelDraw)) PanelDraw->OnResize = nullptr;
  if (owned(PanelParent)) PanelParent->OnResize = nullptr;
  if (owned(PanelSencetive)) PanelSencetive->OnMouseMove = nullptr;
  if (owned(PaintBox)) {
    PaintBox->OnPaint = nullptr;
    PaintBox->OnMouseMove = nullptr;
    PaintBox->OnMouseDown = nullptr;
    PaintBox->OnMouseUp = nullptr;
    PaintBox->OnMouseWheel = nullptr;
  }
  TimerHideCursor->SetEnabled(false);
  TimerHideCursor->OnTimer = nullptr;
  // The writer was made with a pointer to this window, so it goes while the axes, pens and bitmaps
  // still exist.
  AnimationWriter.reset();
  TimerSlide->OnTimer = nullptr;
  TimerPullUp->OnTimer = nullptr;
  OnActivate = nullptr;
  OnDeactivate = nullptr;
  fBitMap.reset();
  AxePen.reset(), RectPen.reset(), FramePen.reset(), NetPen.reset(), CrossPen.reset();
  BackBrush.reset(), OffsetBrush.reset();
  SymbFont.reset();
  delete XAxis;
  delete YAxis;
  // The null pointers make a second call return at the top.
  XAxis = YAxis = nullptr;
  fScales.clear();
  TmpBitmap.reset();
  fGraphSettings.reset();
}

// ---- update bracket and redraws ----------------------------------------------

void TZQCustomGraphs::EndUpDate() {
  // Only the outermost bracket redraws. A surplus call is caught by setting the count back to 0,
  // so it cannot go negative and upset later brackets. A disabled window is not refreshed.
  if (--fUpdateCount <= 0) {
    fUpdateCount = 0;
    if (Enabled()) Refresh();
  }
}

// Within an update bracket the call does nothing, not even mark the picture as changed; the
// Refresh at the end of the bracket does both.
void TZQCustomGraphs::Redraw() {
  if (GetIsUpdated()) return;
  SomethingChanged = true;
  DrawGraphs(GetDrawCanvas(), PaintBox->Height(), PaintBox->Width(), false);
}

void TZQCustomGraphs::Refresh() { Redraw(); }

// Like Redraw, but takes the cross cursor off the screen before the picture under it is replaced.
void TZQCustomGraphs::RefreshGraphs() {
  if (GetIsUpdated()) return;
  HideCrossCursor();
  SomethingChanged = true;
  DrawGraphs(GetDrawCanvas(), PaintBox->Height(), PaintBox->Width(), false);
}

TCanvas* TZQCustomGraphs::GetDrawCanvas() { return &fScreen.Canvas(); }

void TZQCustomGraphs::PaintBoxPaint(TObject*) {
  if (fDestroying) return;
  // The screen image keeps what was drawn over the picture (the cross
  // cursor, a selection frame, hints) until the picture itself changes.
  if (SomethingChanged || fScreen.Width() != std::max(1, PaintBox->Width()) ||
      fScreen.Height() != std::max(1, PaintBox->Height())) {
    // DrawGraphs invalidates the paint box after renewing the screen image. From inside the paint
    // event that would ask for another paint each time, so the flag suppresses it here.
    fInPaint = true;
    DrawGraphs(GetDrawCanvas(), PaintBox->Height(), PaintBox->Width(), false);
    fInPaint = false;
  }
  PaintBox->Canvas().Draw(0, 0, fScreen);
}

// Fits the bitmaps and margins to the paint box. The margins in force are worked out anew from the
// set ones, not from the last result: a set left margin of 30 becomes 20 in a box 80 pixels wide
// and is 30 again at 400.
void TZQCustomGraphs::PanelDrawResize(TObject*) {
  if (fDestroying) return;
  const int w = PaintBox->Width(), h = PaintBox->Height();
  fBitMap->SetSize(std::max(1, w), std::max(1, h));
  fScreen.SetSize(std::max(1, w), std::max(1, h));
  if (AutoSizeOffsets) {
    // Each margin is the one set, at most a quarter of the paint box: a
    // window laid out before it had its size (an exported graph field
    // starts without width) gets its margins, and the room for the axes'
    // numbers, back when it grows.
    fOfsLeft = std::min(fSetOfsLeft, std::max(0, w / 4));
    fOfsRight = std::min(fSetOfsRight, std::max(0, w / 4));
    fOfsTop = std::min(fSetOfsTop, std::max(0, h / 4));
    fOfsBottom = std::min(fSetOfsBottom, std::max(0, h / 4));
  }
  SomethingChanged = true;
  // In a square window the X range is kept and the Y range adapts to the new shape.
  CalcAxisBoundaries(orVertical);
  PaintBox->Invalidate();
}

void TZQCustomGraphs::PanelParentResize(TObject*) {
  // The handler is connected before BuildControls has made the tool panel, hence the check.
  if (PanelTools) PanelTools->SetWidth(PanelParent->ClientWidth() - 2);
}

// ---- axes and mapping ---------------------------------------------------------

int TZQCustomGraphs::GetPlotWidth() const { return PaintBox->Width() - fOfsLeft - fOfsRight; }
int TZQCustomGraphs::GetPlotHeight() const { return PaintBox->Height() - fOfsTop - fOfsBottom; }
TRect TZQCustomGraphs::GetPlotRect() const {
  return {fOfsLeft, fOfsTop, PaintBox->Width() - fOfsRight, PaintBox->Height() - fOfsBottom};
}
TRect TZQCustomGraphs::GetFieldRect() const { return {0, 0, PaintBox->Width(), PaintBox->Height()}; }

// ChangedAxis names the axis to be recalculated; the other one keeps its range. The new span has
// the proportions of the whole paint box and keeps the centre. In a box of 400 x 200 with an X
// span of 10, s is 2.5 and Y gets a span of 5. Without the square setting, the axes or a size,
// nothing happens.
void TZQCustomGraphs::CalcAxisBoundaries(TOrientation ChangedAxis) {
  if (!fSquare || !XAxis || !YAxis) return;
  const double w = PaintBox->Width(), h = PaintBox->Height();
  if (w <= 0 || h <= 0) return;
  if (ChangedAxis == orVertical) {
    const double c = YAxis->Min() + YAxis->Delta() / 2, s = XAxis->Delta() * h / w / 2;
    // The last argument is false because with true the two axes would go on adapting each other
    // without end.
    YAxis->SetRanges(c - s, c + s, false);
  } else if (ChangedAxis == orHorizontal) {
    const double c = XAxis->Min() + XAxis->Delta() / 2, s = YAxis->Delta() * w / h / 2;
    XAxis->SetRanges(c - s, c + s, false);
  }
}

void TZQCustomGraphs::SetSquare(bool Value) {
  if (Value == fSquare) return;
  fSquare = Value;
  CalcAxisBoundaries(orVertical);
  SomethingChanged = true;
  DrawGraphs(GetDrawCanvas(), PaintBox->Height(), PaintBox->Width(), false);
}

// Maps a point of the axes' units to paint box pixels, with Y growing downwards. Positions far
// outside the plot are pulled in, so that they fit an int and leave room for adding the margin.
void TZQCustomGraphs::RealToScreen(double realX, double realY, int& intX, int& intY) {
  double dx = (realX - XAxis->Min()) * GetPlotWidth() / XAxis->Delta();
  double dy = (YAxis->Max() - realY) * GetPlotHeight() / YAxis->Delta();
  constexpr double limit = 214748364.7;
  const double m = std::fmax(std::fabs(dx), std::fabs(dy));  // a NaN part does not count
  if (std::isinf(m)) {
    // Only the infinite components count: the point lies on their side.
    dx = std::isinf(dx) ? std::copysign(limit, dx) : 0;
    dy = std::isinf(dy) ? std::copysign(limit, dy) : 0;
  } else if (m > limit) {
    // Both parts shrink by the same factor, which keeps the direction as seen from the plot's
    // upper left corner. With dx = 4294967294 and dy = 100 the factor is 0.05, giving 214748364.7
    // and 5.
    dx *= limit / m;
    dy *= limit / m;
  }
  intX = RoundPixel(dx) + fOfsLeft;
  intY = RoundPixel(dy) + fOfsTop;
}

// The way back from a pixel to values, rounded to the digits a pixel can resolve. The result is in
// the view's terms: a Y axis drawn inverted still has its sign changed here.
void TZQCustomGraphs::CoordFromClientToReal(int x, int y, double& xr, double& yr) {
  double dx = XAxis->Delta() / GetPlotWidth();
  if (!(dx > 0)) dx = 1e-10;
  // The rounding unit is a power of ten near a tenth of a pixel's worth. With dx = 0.025 the
  // logarithm is about -1.6, less 1 is -2.6, rounded -3, so the value is rounded to 0.001.
  const double p = std::pow(10.0, std::nearbyint(std::log10(dx) - 1));
  double rx = XAxis->Min() + dx * (x - fOfsLeft);
  rx = std::nearbyint(rx / p) * p;
  const double dy = YAxis->Delta() / GetPlotHeight();
  const double q = std::pow(10.0, std::nearbyint(std::log10(dy) - 1));
  double ry = YAxis->Max() - dy * (y - fOfsTop);
  ry = std::nearbyint(ry / q) * q;
  // What would be a floating-point fault (a plot without height, a range
  // that is not a number) gives the origin.
  if (!Finite(rx) || !Finite(ry) || !Finite(p) || !Finite(q) || p == 0 || q == 0) {
    xr = yr = 0;
    return;
  }
  xr = rx;
  yr = ry;
}

// Cuts a line to the plot of the present pass and writes the new ends back. The arguments are both
// X values, then both Y values. False means that nothing of the line is to be drawn, and the
// arguments are then unchanged.
bool TZQCustomGraphs::ClippingLineEx(int& ix1, int& ix2, int& iy1, int& iy2) {
  // The work is done in doubles, because RealToScreen can deliver coordinates whose products would
  // overflow an int.
  double x1 = ix1, x2 = ix2, y1 = iy1, y2 = iy2;
  const double L = fOfsLeft, R = fOfsLeft + GetDrawPlotWidth(), T = fOfsTop, B = fOfsTop + GetDrawPlotHeight();
  bool swapped = false;
  if (x1 > x2) {
    SwapDoubles(x1, x2), SwapDoubles(y1, y2);
    swapped = !swapped;
  }
  if (x1 < L) {
    if (x2 <= L) return false;
    // Similar triangles give the Y at the left edge. For L = 30 and a line from (10, 0) to (50,
    // 40): 40 + (0 - 40) * 20 / 40 = 20. The divisor cannot be 0, since x1 lies left of L and x2
    // right of it.
    y1 = y2 + (y1 - y2) * (x2 - L) / (x2 - x1);
    x1 = L;
  }
  if (x2 > R) {
    if (x1 >= R) return false;
    y2 = y2 + (y1 - y2) * (x2 - R) / (x2 - x1);
    x2 = R;
  }
  // The ends are sorted again, now by Y, after the cut in X. If both sortings swapped them, the
  // swaps cancel out in the flag.
  if (y1 > y2) {
    SwapDoubles(x1, x2), SwapDoubles(y1, y2);
    swapped = !swapped;
  }
  if (y1 < T) {
    if (y2 < T) return false;
    x1 = x1 + (x2 - x1) * (T - y1) / (y2 - y1);
    y1 = T;
  }
  if (y2 > B) {
    if (y1 > B) return false;
    x2 = x1 + (x2 - x1) * (B - y1) / (y2 - y1);
    y2 = B;
  }
  int a = RoundPixel(x1), b = RoundPixel(x2), c = RoundPixel(y1), d = RoundPixel(y2);
  // The caller gets its ends back in the order it passed them, so a polyline or an arrow keeps its
  // direction.
  if (swapped) SwapIntegers(a, b), SwapIntegers(c, d);
  ix1 = a, ix2 = b, iy1 = c, iy2 = d;
  return true;
}

// The exchange comes before the sign change, so the inversion acts on what ends up as Y: with both
// settings on, (3, 5) becomes (5, -3).
void TZQCustomGraphs::DataToView(double& X, double& Y) const {
  if (fSpecialViewType) SwapDoubles(X, Y);
  if (fInverseYAxis) Y = -Y;
}

// Pixels per unit of the axis; 0 for a span that is not positive, instead of a division by it.
double TZQCustomGraphs::ScaleX() const { return XAxis->Delta() > 0 ? GetPlotWidth() / XAxis->Delta() : 0; }
double TZQCustomGraphs::ScaleY() const { return YAxis->Delta() > 0 ? GetPlotHeight() / YAxis->Delta() : 0; }

// Stores the ranges now shown as the active view. In the middle of the list the new view goes
// right after the active one and the later views are kept: A, B, C with B active becomes A, B, D,
// C with D active.
void TZQCustomGraphs::AddCurrentScale() {
  TGraphScale s{XAxis->Min(), XAxis->Max(), YAxis->Min(), YAxis->Max()};
  tbScaleBack->SetEnabled(true);
  if (!fScales.empty() && fActiveScaleIndex < int(fScales.size()) - 1) {
    fScales.insert(fScales.begin() + fActiveScaleIndex + 1, s);
    ++fActiveScaleIndex;
  } else {
    fScales.push_back(s);
    fActiveScaleIndex = int(fScales.size()) - 1;
  }
}

// Shows a stored view; an index beyond either end is brought to the nearest one. The bracket joins
// both range changes into one redraw, and the move handlers are called after it, when both axes
// have their final ranges.
void TZQCustomGraphs::SetActiveScale(int Index) {
  if (fScales.empty()) return;
  fActiveScaleIndex = std::clamp(Index, 0, int(fScales.size()) - 1);
  const TGraphScale s = fScales[size_t(fActiveScaleIndex)];
  BeginUpdate();
  // In a square window each SetRanges also recalculates the other axis, so the one set last keeps
  // its stored range. The wider span is set last: for a view 100 wide and 20 high the X range is
  // kept and Y follows from it.
  if (fSquare && s.XMax - s.XMin > s.YMax - s.YMin) {
    YAxis->SetRanges(s.YMin, s.YMax, true);
    XAxis->SetRanges(s.XMin, s.XMax, true);
  } else {
    XAxis->SetRanges(s.XMin, s.XMax, true);
    YAxis->SetRanges(s.YMin, s.YMax, true);
  }
  EndUpDate();
  tbScaleBack->SetEnabled(fActiveScaleIndex > 0);
  tbScaleForward->SetEnabled(fActiveScaleIndex < int(fScales.size()) - 1);
  if (fDoMoveOrZoom) fDoMoveOrZoom(this, XAxis->Min(), XAxis->Max(), 1);
  if (fDoMoveOrZoomY) fDoMoveOrZoomY(this, YAxis->Min(), YAxis->Max(), 1);
}

void TZQCustomGraphs::tbScaleBackClick(TObject*) { SetActiveScale(fActiveScaleIndex - 1); }
void TZQCustomGraphs::tbScaleForwardClick(TObject*) { SetActiveScale(fActiveScaleIndex + 1); }

// ---- the drawing pass ------------------------------------------------------------

void TZQCustomGraphs::DrawGraphs(TCanvas* Canvas, int Height, int Width, bool Direct) {
  // A direct pass draws straight onto the given canvas, even inside an update bracket. Any other
  // pass goes through the buffer, which is rebuilt only if something has changed, and is then
  // copied to Canvas.
  if (fDestroying) return;
  if (GetIsUpdated() && !(Direct && Canvas)) return;
  // The new picture has no cross on it, so the next cross drawn is treated as the first.
  FirstCross = true;
  // The buffer follows the paint box (also before the first resize event of
  // a window not yet shown).
  if (!Direct && (fBitMap->Width() != std::max(1, PaintBox->Width()) ||
                  fBitMap->Height() != std::max(1, PaintBox->Height()))) {
    PanelDrawResize(nullptr);
    SomethingChanged = true;
  }
  TCanvas* target = Direct ? Canvas : GetBufferCanvas();
  if (!target) return;
  if (SomethingChanged || Direct) {
    ++fPassCount;
    // The canvas of a direct pass can differ in size from the paint box, so the size of the pass
    // is kept for the drawing steps that follow.
    fDrawWidthEx = Width;
    fDrawHeightEx = Height;
    const int W = Width, H = Height;
    target->Pen = *AxePen;
    target->Pen.Style = psClear;
    target->Brush = *OffsetBrush;
    target->FillRect({0, 0, W, H});
    target->Brush = *BackBrush;
    target->FillRect({fOfsLeft, fOfsTop, W - fOfsRight, H - fOfsBottom});
    target->Font.Assign(*SymbFont);
    target->Brush.Style = bsClear;
    target->Pen = *RectPen;
    target->Rectangle(fOfsLeft, fOfsTop, W - fOfsRight + 1, H - fOfsBottom + 1);
    target->Pen = *AxePen;
    // The order of these calls is the order of the layers. Gradients and filled figures have two
    // turns each, with true beneath the grid and with false above it; the curves come after both.
    BackgroundDrawEx(target, true);
    GradientDrawEx(target, true);
    LimitsDrawEx(target);
    DrawFillFigures(target, true);
    DrawAxesAndGrid(target, true);
    GradientDrawEx(target, false);
    DrawFillFigures(target, false);
    DrawCSFigures(target);
    DrawOverlapFrames(target);
    DrawCurves(target);
    // Curves and figures can run past the plot, and painting the margins over them cuts them off
    // there. The labels lie in the margins, so they have to be drawn after this.
    FillMargins(target);
    DrawLabels(target, true);
    DrawOverlay(target);
    // The margins may have changed inside the labels (a nested pass drew
    // with them): the final frame takes the ones now in force.
    target->Brush.Style = bsClear;
    target->Pen = *AxePen;
    target->Rectangle(fOfsLeft, fOfsTop, fDrawWidthEx - fOfsRight + 1, fDrawHeightEx - fOfsBottom + 1);
    SomethingChanged = false;
  }
  if (!Direct && Canvas) {
    const TRect field = GetFieldRect();
    Canvas->CopyRect(field, *GetBufferCanvas(), field);
    // Renewing the screen image does not show it; the paint box has to be asked to paint, unless
    // it is painting already.
    if (Canvas == &fScreen.Canvas() && !fInPaint) PaintBox->Invalidate();
  }
}

// Paints four strips around the plot in the margin colour. They keep a pixel away from the plot's
// edges, where the frame line runs.
void TZQCustomGraphs::FillMargins(TCanvas* Canvas) {
  const int W = GetDrawWidth(), H = GetDrawHeight(), L = fOfsLeft, T = fOfsTop;
  Canvas->Brush = *OffsetBrush;
  Canvas->FillRect({0, 0, L - 1, H});
  Canvas->FillRect({W - fOfsRight + 1, 0, W, H});
  Canvas->FillRect({0, 0, W, T - 1});
  Canvas->FillRect({0, H - fOfsBottom + 1, W, H});
}

// Draws the axis lines, ticks and grid. With Force the tests for an open bracket and an unchanged
// picture are passed over, which the drawing pass relies on when it runs directly.
void TZQCustomGraphs::DrawAxesAndGrid(TCanvas* Canvas, bool Force) {
  if (GetIsUpdated() && !Force) return;
  if (!SomethingChanged && !Force) return;
  FirstCross = true;
  Canvas->Pen = *AxePen;
  Canvas->Pen.Style = psClear;
  Canvas->Brush = *BackBrush;
  if (!Finite(XAxis->Delta()) || !Finite(YAxis->Delta())) {
    // A range that is not a number is repaired; the next pass draws it.
    XAxis->SetMax(10);
    XAxis->SetMin(0);
    YAxis->SetMax(1);
    YAxis->SetMin(0);
    // An end that is not a number refuses both setters: the ranges are set
    // outright then.
    if (XAxis->Min() != 0 || XAxis->Max() != 10) XAxis->SetRanges(0, 10, false);
    if (YAxis->Min() != 0 || YAxis->Max() != 1) YAxis->SetRanges(0, 1, false);
    return;
  }
  const int L = fOfsLeft, T = fOfsTop, PW = GetDrawPlotWidth(), PH = GetDrawPlotHeight();
  const double XMin = XAxis->Min(), XMax = XAxis->Max(), XD = XAxis->Delta();
  const double YMin = YAxis->Min(), YMax = YAxis->Max(), YD = YAxis->Delta();
  const double xs = PW / XD, ys = PH / YD;
  // The pixels where the value 0 falls. With L = 30, 400 pixels of width and X from -1 to 3, xs is
  // 100 and x0 is 130.
  const double x0 = L - XMin * xs, y0 = T + YMax * ys + 0.5;
  // Each axis line passes through the other axis's zero if the range contains it. Otherwise the X
  // axis lies on the lower edge of the plot and the Y axis on the left one.
  const int ay = YMin * YMax <= 0 ? RoundPixel(y0) : T + PH;
  const int ax = XMin * XMax <= 0 ? RoundPixel(x0) : L;
  // Ten parts per step give nine minor ticks, one for each leading digit from 1 to 9 of a decade.
  if (XAxis->LogarithmicScale()) x_inside = 10;
  if (YAxis->LogarithmicScale()) y_inside = 10;
  auto line = [Canvas](const TPen& Pen, int X1, int Y1, int X2, int Y2) {
    Canvas->Pen = Pen;
    Canvas->MoveTo(X1, Y1);
    Canvas->LineTo(X2, Y2);
  };
  line(*AxePen, L, ay, L + PW, ay);
  line(*AxePen, ax, T, ax, T + PH);
  const bool cartesian = fCoordinateSystemType == cstDecart;
  double Step = 0.1;
  int E = 0;
  // A plot of 60 pixels or less gets no ticks or grid in this direction.
  if (PW > 60) {
    XAxis->CalcStep(AutoStepX, ManualStepX, PW, XD, Step, E);
    const double minor = Step / x_inside;
    const bool lg = XAxis->LogarithmicScale();
    // The loop starts a step early and ends a step late, so that the minor ticks next to both
    // edges are drawn although their main tick lies outside. For X from 3 to 21 with step 4 it
    // runs from 0 to 24; each position is checked against the plot before drawing.
    StepLoop(RoundPixel(XMin / Step) * Step - Step, Step, [&](double v) { return XMax >= v - Step; }, [&](double v) {
      for (int i = 1; i <= x_inside - 1; ++i) {
        // On a logarithmic axis the minor ticks mark the digits 9 down to 1 of the decade below v.
        // For v = 2 and i = 5 the position is 1 + log10(5), about 1.7, the place of 50.
        const double pos = lg ? v - 1 + std::log10(10.0 - i) : v + i * minor;
        const int px = L + RoundPixel((pos - XMin) / XD * PW);
        if (L <= px && px <= L + PW && AdditionalGrid && ay >= T + 22) line(*AxePen, px, ay, px, ay - 2);
      }
      if (!cartesian) return;
      const int px = L + RoundPixel((v - XMin) / XD * PW);
      // Half a step as the limit leaves out the tick at zero, where the axis line is, even if
      // adding up the steps left a tiny remainder instead of an exact 0.
      if (std::fabs(v / Step) > 0.5 && L <= px && px <= L + PW) {
        // At the plot's edges the grid line is left out, as the frame runs there.
        if (NetVisible && px != L && px != L + PW) line(*NetPen, px, T + 1, px, T + PH);
        if (AdditionalGrid && ay >= T + 22) line(*AxePen, px, ay, px, ay - 5);
      }
    });
  }
  if (PH > 60) {
    YAxis->CalcStep(AutoStepY, ManualStepY, PH, YD, Step, E);
    const double minor = Step / y_inside;
    const bool lg = YAxis->LogarithmicScale();
    // Y is walked from the top down with a negative step, again one step beyond either end.
    StepLoop(RoundPixel(YMax / Step) * Step + Step, -Step, [&](double v) { return v + Step >= YMin; }, [&](double v) {
      for (int i = 1; i <= y_inside - 1; ++i) {
        // Here the digits belong to the decade above v: with v = 1 and i = 5 the position is about
        // 1.7.
        const double pos = lg ? v + std::log10(double(i)) : v - i * minor;
        const int py = T + RoundPixel((YMax - pos) / YD * PH);
        if (T <= py && py <= T + PH && AdditionalGrid && py >= T + 18) line(*AxePen, ax, py, ax + 3, py);
      }
      if (!cartesian) return;
      const int py = T + RoundPixel((YMax - v) / YD * PH);
      if (std::fabs(v / Step) > 0.5 && T <= py && py <= T + PH) {
        if (NetVisible && py != T && py != T + PH && py >= T + 17) line(*NetPen, L, py, L + PW, py);
        if (AdditionalGrid && py >= T + 18) line(*AxePen, ax, py, ax + 5, py);
      }
    });
  }
  if (fCoordinateSystemType == cstPolar && NetVisible) {
    const int cx = L - RoundPixel(XMin * xs), cy = RoundPixel(YMax * ys) + T;
    // Spokes every 30 degrees around the origin, 1000 pixels long each; the thirteenth falls on
    // the first.
    for (int i = 0; i <= 12; ++i) {
      const double a = i * 2 * M_PI / 12;
      line(*NetPen, cx, cy, RoundPixel(cx + 1000 * std::cos(a)), RoundPixel(cy + 1000 * std::sin(a)));
    }
    if (PW > 60 || PH > 60) {
      // The circles reach out to the end farthest from zero. Step is the one worked out last, so
      // the Y step if the plot is higher than 60 pixels, else the X step. They are drawn as
      // ellipses because the two axes can have different scales.
      const double R = std::max({std::fabs(XMin), std::fabs(XMax), std::fabs(YMin), std::fabs(YMax)});
      Canvas->Pen = *NetPen;
      Canvas->Brush.Style = bsClear;
      StepLoop(Step, Step, [&](double r) { return Step > 0 && r <= R; }, [&](double r) {
        Canvas->Ellipse(cx - RoundPixel(r * xs), cy - RoundPixel(r * ys), cx + RoundPixel(r * xs), cy + RoundPixel(r * ys));
      });
    }
    // Spokes and circles are not cut to the plot, so what they left in the margins is painted
    // over.
    const int W = GetDrawWidth(), H = GetDrawHeight();
    Canvas->Brush = *BackBrush;
    Canvas->FillRect({0, 0, W, T - 1});
    Canvas->FillRect({0, H - fOfsBottom + 1, W, H});
    Canvas->FillRect({0, 0, L - 1, H});
    Canvas->FillRect({W - fOfsRight + 1, 0, W, H});
  }
}

void TZQCustomGraphs::DrawLabels(TCanvas* Canvas, bool Force) {
  if (GetIsUpdated() && !Force) return;
  if (!SomethingChanged && !Force) return;
  FirstCross = true;
  SymbFont->SetSize(fFontSize);
  Canvas->Font.Assign(*SymbFont);
  const int h0 = Canvas->TextHeight("0");
  if (!fAxisLegendOnPlot) {
    // The margin setters redraw through a pass of their own; this pass goes
    // on with its own drawing size.
    const int w = fDrawWidthEx, h = fDrawHeightEx;
    // Texts beside the plot need a margin of 40 pixels. The setter stores the new margin before it
    // redraws, so the nested pass finds it wide enough and the recursion ends.
    if (!fLegendX.empty() && fOfsBottom < 40) SetOfsBottom(40);
    if (!GetDimMarkOrdinate().empty() && fOfsLeft < 40) SetOfsLeft(40);
    fDrawWidthEx = w, fDrawHeightEx = h;
    Canvas->Font.Assign(*SymbFont);
  }
  // Read only now, because the margins may just have been changed above.
  const int L = fOfsLeft, T = fOfsTop, PW = GetDrawPlotWidth(), PH = GetDrawPlotHeight();
  Canvas->Brush = *OffsetBrush;
  const double XMin = XAxis->Min(), XMax = XAxis->Max(), XD = XAxis->Delta();
  const double YMin = YAxis->Min(), YMax = YAxis->Max(), YD = YAxis->Delta();
  const double xs = PW / XD, ys = PH / YD;
  const double x0 = L - XMin * xs, y0 = T + YMax * ys + 0.5;
  int ay = YMin * YMax <= 0 ? RoundPixel(y0) : T + PH;
  int ax = XMin * XMax <= 0 ? RoundPixel(x0) : L;
  // With a logarithmic X axis the Y labels stand at the left edge, and with a logarithmic Y axis
  // the X labels stand at the bottom, wherever zero lies.
  if (XAxis->LogarithmicScale()) x_inside = 10, ax = L;
  if (YAxis->LogarithmicScale()) y_inside = 10, ay = T + PH;
  const int boxWidth = PaintBox->Width();
  const bool polar = fCoordinateSystemType == cstPolar;
  auto textAt = [Canvas, this](int X, int Y, const std::string& Text, bool Fill) {
    Canvas->Font.Assign(*SymbFont);
    Canvas->Brush = *OffsetBrush;
    if (!Fill) Canvas->Brush.Style = bsClear;
    Canvas->TextOut(X, Y, Text);
    Canvas->Brush = *OffsetBrush;
  };
  // The factor "*10" with its raised exponent, the unit after them.
  auto factorWidth = [Canvas, this](const std::string& Text) {
    Canvas->Font.SetName(fFontName);
    const int w = Canvas->TextWidth(Text);
    Canvas->Font.Assign(*SymbFont);
    return w;
  };

  if (XAxis->DrawLabels() && PW > 60 && Finite(XD) && XD > 0) {
    double Step;
    int E;
    XAxis->CalcStep(AutoStepX, ManualStepX, PW, XD, Step, E);
    // Labels are first divided by 10^E. With automatic scaling that is the shown number; otherwise
    // F turns it into a division by the manual power. For v = 2000 and E = 3 the label is 2 when
    // automatic, and 2000 with a manual scale of 0.
    const double F = AutoScaleX ? 1 : std::pow(10.0, E - ManualScaleX);
    // Far enough to the left for the first label to pass the overlap test.
    int lastRight = -10000;
    StepLoop(RoundPixel(XMin / Step) * Step - Step, Step, [&](double v) { return XMax >= v - Step; }, [&](double v) {
      const int px = L + RoundPixel((v - XMin) / XD * PW);
      if (!(std::fabs(v / Step) > 0.5 && L <= px && px <= L + PW)) return;
      double value = v * std::pow(10.0, -E);
      if (FictiousAbscissaMirror) value = -value;
      value *= F;
      if (polar) value = std::fabs(value);
      const std::string text = LabelText(value);
      const int tw = Canvas->TextWidth(text), half = tw / 2;
      // A label that would come within 5 pixels of the last one drawn is left out, which thins out
      // long numbers on a dense axis.
      if (!(lastRight < px - half - 5)) return;
      Canvas->Font.Assign(*SymbFont);
      int left = std::max(px - half, 0);
      const int top = ay + 3;
      int right = left + tw;
      if (right > boxWidth) right = boxWidth, left = right - tw;
      if (!HideXValues) textAt(left, top, text, true);
      lastRight = right;
    });
    const int shown = AutoScaleX ? E : ManualScaleX;
    std::string unit;
    int ux = 0, uy = 0;
    if (shown != 0 && ScaleFactors) {
      const std::string e = std::to_string(shown);
      // The factor, its exponent and the unit are measured as one text, so that together they end
      // 5 pixels before the right edge of the plot. The exponent is then raised by half a digit's
      // height.
      const int w = factorWidth("*10" + e + ", " + fLegendX);
      const int left = L + PW - w - 5, top = ay - Canvas->TextHeight("*10") - 3;
      textAt(left, top, "*10", true);
      textAt(left + Canvas->TextWidth("*10"), top - h0 / 2, e, true);
      if (!fLegendX.empty()) unit = " " + fLegendX, ux = L + PW + Canvas->TextWidth("*10" + e) - w - 5, uy = ay - 18;
    } else if (!fLegendX.empty()) {
      unit = fLegendX, ux = L + PW - Canvas->TextWidth(fLegendX) - 5, uy = ay - 18;
    }
    // The status bar shows the exponent even when the factor on the plot is switched off, and is
    // cleared when there is none.
    StatusText(2, shown != 0 ? "Ex=" + std::to_string(shown) : "");
    if (fAxisLegendOnPlot && !unit.empty()) textAt(ux, uy, unit, true);
  }

  if (YAxis->DrawLabels() && PH > 60 && Finite(YD) && YD > 0) {
    double Step;
    int E;
    YAxis->CalcStep(AutoStepY, ManualStepY, PH, YD, Step, E);
    const double F = AutoScaleY ? 1 : std::pow(10.0, E - ManualScaleY);
    StepLoop(RoundPixel(YMax / Step) * Step + Step, -Step, [&](double v) { return v + Step >= YMin; }, [&](double v) {
      const int py = T + RoundPixel((YMax - v) / YD * PH);
      if (!(std::fabs(v / Step) > 0.5 && T <= py && py <= T + PH)) return;
      double value = v * std::pow(10.0, -E);
      // An inverted axis holds negated values, so the sign is turned back for the reader.
      if (fInverseYAxis) value = -value;
      value *= F;
      // In the polar system an axis position stands for a distance from the origin, which has no
      // sign.
      if (polar) value = std::fabs(value);
      const std::string text = LabelText(value);
      Canvas->Font.Assign(*SymbFont);
      const int tw = Canvas->TextWidth(text), th = Canvas->TextHeight(text);
      // A label wider than the margin starts at the window's edge, whole,
      // as the X labels stop at the right edge; without a margin the labels
      // stay out of the window, clear of the plot.
      const int left = L > 0 ? std::max(ax - tw - 4, 0) : ax - tw - 4;
      const TRect r{left, py - th / 2, std::max(ax - 3, left + tw + 1), py + th / 2};
      if (!HideYValues) {
        Canvas->Brush = *OffsetBrush;
        Canvas->FillRect(r);
        // The rectangle has just been filled, so the text is drawn without a background of its
        // own.
        textAt(r.Left, r.Top, text, false);
      }
    });
    const int shown = AutoScaleY ? E : ManualScaleY;
    const std::string ord = GetDimMarkOrdinate();
    std::string unit;
    int ux = 0, uy = 0;
    if (shown != 0 && ScaleFactors) {
      const std::string e = std::to_string(shown);
      textAt(ax + 10, T + 15, "*10", true);
      textAt(ax + 10 + Canvas->TextWidth("*10"), T + 11, e, true);
      if (!ord.empty()) unit = " " + ord, ux = ax + 10 + Canvas->TextWidth("*10" + e), uy = T + 15;
    } else if (!ord.empty()) {
      unit = ord, ux = ax + 10, uy = T + 15;
    }
    StatusText(3, shown != 0 ? "Ey=" + std::to_string(shown) : "");
    if (fAxisLegendOnPlot && !unit.empty()) textAt(ux, uy, unit, true);
  }

  // The origin.
  const int zw = Canvas->TextWidth("0");
  // The label loops leave out zero, so it is written here. If both ranges contain it, one "0"
  // stands at the crossing of the axes; if only one does, it goes beneath the plot or to the left
  // of it.
  if (XAxis->LogarithmicScale() || YAxis->LogarithmicScale()) {
    if (XAxis->LogarithmicScale() && YMin * YMax <= 0)
      textAt(L - zw - 3, int(std::clamp(std::floor(y0), -1e9, 1e9)) - 5, "0", false);
    if (XAxis->LogarithmicScale() && XMin * XMax <= 0)
      textAt(int(std::clamp(std::floor(x0), -1e9, 1e9)) - zw - 3, T + PH + 3, "0", false);
  } else {
    const bool xz = XMin * XMax <= 0, yz = YMin * YMax <= 0;
    if (xz && yz)
      textAt(RoundPixel(x0) - zw - 3, RoundPixel(y0) + 3, "0", true);
    else if (xz)
      textAt(RoundPixel(x0) - zw - 3, T + PH + 3, "0", true);
    else if (yz)
      textAt(L - zw - 3, RoundPixel(y0) + 3, "0", true);
  }

  // Axis texts beside the plot.
  const std::string ord = GetDimMarkOrdinate();
  if (!fAxisLegendOnPlot && (!fLegendX.empty() || !ord.empty())) {
    TFont legend;
    legend.Assign(*SymbFont);
    legend.SetSize(fLegendFontSize);
    Canvas->Font.Assign(legend);
    Canvas->Brush.Style = bsClear;
    const int bw = PaintBox->Width(), bh = PaintBox->Height();
    if (!fLegendX.empty())
      Canvas->TextOut((bw - Canvas->TextWidth(fLegendX)) / 2, bh - Canvas->TextHeight(fLegendX) - 5, fLegendX);
    if (!ord.empty()) {
      // The text is turned by 90 degrees, given in tenths, and runs upwards from its starting
      // point. With a height of 300 and a text 100 long it starts at 200 and ends at 100, in the
      // middle. The orientation is set back to 0 afterwards for the texts that follow.
      Canvas->Font.SetOrientation(900);
      Canvas->TextOut(5, bh - (bh - Canvas->TextWidth(ord)) / 2, ord);
      Canvas->Font.SetOrientation(0);
    }
    Canvas->Brush = *OffsetBrush;
    Canvas->Font.Assign(*SymbFont);
  }
}

void TZQCustomGraphs::StatusText(int Panel, const std::string& Text) {
  // A status bar with fewer panels is simply not written to.
  if (StatusBar && Panel < StatusBar->PanelCount()) StatusBar->SetPanelText(Panel, Text);
}

// ---- property setters ------------------------------------------------------------

void TZQCustomGraphs::SetAxesWidth(int Value) { fAxesWidth = Value, AxePen->Width = Value; }
// The setters for widths, colours and grid style keep the field and its pen, brush or font in step
// but do not redraw; the change shows with the next pass that rebuilds the picture. Those for
// fonts, legends and margins redraw at once.
void TZQCustomGraphs::SetFrameWidth(int Value) { fFrameWidth = Value, RectPen->Width = Value; }
void TZQCustomGraphs::SetBackColor(TColor Value) { fBackColor = Value, BackBrush->Color = Value; }
void TZQCustomGraphs::SetOffsetColor(TColor Value) {
  fOffsetColor = Value;
  OffsetBrush->Color = Value;
  // The strip above the plot takes the margin colour, so it does not stand out from the picture.
  PanelSencetive->SetColor(Value);
}
void TZQCustomGraphs::SetFontColor(TColor Value) { fFontColor = Value, SymbFont->SetColor(Value); }
void TZQCustomGraphs::SetGridColor(TColor Value) { fGridColor = Value, NetPen->Color = Value; }
void TZQCustomGraphs::SetFrameColor(TColor Value) {
  fFrameColor = Value;
  RectPen->Color = Value;
  // The axis lines share the frame's colour.
  AxePen->Color = Value;
}
void TZQCustomGraphs::SetGridStyleSolid(bool Value) {
  fGridStyleSolid = Value;
  NetPen->Style = Value ? psSolid : psDot;
}
void TZQCustomGraphs::SetFontSize(int Value) {
  fFontSize = Value;
  SymbFont->SetSize(Value);
  Refresh();
}
void TZQCustomGraphs::SetFontName(const std::string& Value) {
  fFontName = Value;
  Refresh();
}
void TZQCustomGraphs::SetLegendFontSize(int Value) {
  if (Value == fLegendFontSize) return;
  fLegendFontSize = Value;
  Redraw();
}
void TZQCustomGraphs::SetDimMarkAbscissa(const std::string& Value) {
  if (Value == fLegendX) return;
  fLegendX = Value;
  Redraw();
}
void TZQCustomGraphs::SetDimMarkOrdinate(const std::string& Value) {
  if (Value == fLegendY) return;
  fLegendY = Value;
  Redraw();
}
void TZQCustomGraphs::SetAxisLegendOnPlot(bool Value) {
  if (Value == fAxisLegendOnPlot) return;
  fAxisLegendOnPlot = Value;
  Redraw();
}
// Each margin setter changes both the wanted margin and the one in force. The limit of a quarter
// of the paint box is not applied here, but at the next resize with automatic margins.
void TZQCustomGraphs::SetOfsTop(int Value) {
  fOfsTop = fSetOfsTop = Value;
  SomethingChanged = true;
  RefreshGraphs();
}
void TZQCustomGraphs::SetOfsBottom(int Value) {
  fOfsBottom = fSetOfsBottom = Value;
  SomethingChanged = true;
  RefreshGraphs();
}
void TZQCustomGraphs::SetOfsLeft(int Value) {
  fOfsLeft = fSetOfsLeft = Value;
  SomethingChanged = true;
  RefreshGraphs();
}
void TZQCustomGraphs::SetOfsRight(int Value) {
  fOfsRight = fSetOfsRight = Value;
  SomethingChanged = true;
  RefreshGraphs();
}
void TZQCustomGraphs::SetGraphCaption(const std::string& Value) {
  if (Value == fGraphCaption) return;
  fGraphCaption = Value;
  SetCaption(Value.empty() ? std::string(GraphsCaption) : std::string(GraphsCaption) + " - " + Value);
  if (onCaptionChanged) onCaptionChanged(this);
}
// The range is mirrored together with the data, so the same part stays in view: 2..5 becomes
// -5..-2. The ends change places to keep the smaller one first.
void TZQCustomGraphs::SetInverseYAxis(bool Value) {
  if (Value == fInverseYAxis) return;
  fInverseYAxis = Value;
  YAxis->SetRanges(-YAxis->Max(), -YAxis->Min(), false);
  Refresh();
}
// Switching this on also inverts the Y axis. Switching it off leaves the inversion as it is.
void TZQCustomGraphs::SetSpecialViewType(bool Value) {
  fSpecialViewType = Value;
  if (Value) SetInverseYAxis(true);
}
void TZQCustomGraphs::SetCoordinateSystemType(TCoordinateSystemType Value) {
  if (Value == fCoordinateSystemType) return;
  // The bracket joins whatever the handler changes with the new system into a single redraw.
  BeginUpdate();
  fCoordinateSystemType = Value;
  if (onCSTypeChanged) onCSTypeChanged(this);
  EndUpDate();
}

void TZQCustomGraphs::SetDrillingMode(bool Value) {
  fGraphSettings->gwsDrillingMode = Value;
  if (Value) {
    // Panels 2 and 3 show the exponents of the axes; a width of 0 hides them.
    StatusBar->SetPanelWidth(2, 0);
    StatusBar->SetPanelWidth(3, 0);
    SetCaption("Plots");
    tbFrameSelect->SetHint("Zoom with frame");
    tbCopyToClipboard->SetHint("Copy to clipboard");
    tbLocked->SetHint("Fix tool panel");
  } else {
    StatusBar->SetPanelWidth(2, 50);
    StatusBar->SetPanelWidth(3, 50);
  }
}

// ---- tool panel ------------------------------------------------------------------

void TZQCustomGraphs::PanelSencetiveMouseMove(TObject*, TShiftState, int, int) {
  // A locked panel is left alone, and a visible one must not be touched, since SlideToolPanel
  // would hide it.
  if (!fPanelLocked && !PanelTools->Visible()) SlideToolPanel();
}

// Works as a switch. A visible panel disappears at once with both timers stopped, and the picture
// is drawn anew. A hidden one is placed just above the upper edge, brought in front of the
// drawing, and lowered by the slide timer.
void TZQCustomGraphs::SlideToolPanel() {
  if (PanelTools->Visible()) {
    PanelTools->SetVisible(false);
    TimerSlide->SetEnabled(false);
    TimerPullUp->SetEnabled(false);
    DrawGraphs(GetDrawCanvas(), PaintBox->Height(), PaintBox->Width(), false);
    return;
  }
  HideCrossCursor();
  const int h = PanelTools->Height();
  PanelTools->SetLeft(2);
  PanelTools->SetTop(-h);
  PanelTools->SetVisible(true);
  PanelTools->Widget()->raise();
  // The panel comes down 5 pixels a tick of its slide timer, then settles at
  // top 1 and the pull-up timer watches the pointer.
  fSlideSteps.clear();
  fSlideStep = 0;
  TimerSlide->SetEnabled(true);
}

void TZQCustomGraphs::TimerSlideTimer(TObject*) {
  const int h = PanelTools->Height();
  ++fSlideStep;
  // With a height of 33 the first six ticks place the panel at -28, -23 and so on to -3, and the
  // seventh puts it at 1. The sliding positions do not get above 0, so 1 marks the end without
  // mistake.
  const int top = fSlideStep <= h / 5 ? 5 * fSlideStep - h : 1;
  PanelTools->SetTop(top);
  fSlideSteps.push_back(top);
  PanelTools->Repaint();
  if (top == 1) {
    TimerSlide->SetEnabled(false);
    TimerPullUp->SetEnabled(true);
  }
}

void TZQCustomGraphs::TimerPullUpTimer(TObject*) {
  if (PullUpToolPanel(*PanelTools, *TimerPullUp, fPanelLocked)) Redraw();
}

void TZQCustomGraphs::SetPanelLocked(bool Value) {
  fPanelLocked = Value;
  SetToolPanelLocked(*PanelTools, *TimerPullUp, *tbLocked, Value);
}

void TZQCustomGraphs::tbLockedClick(TObject*) { SetPanelLocked(!fPanelLocked); }

// ---- status bar, keys, closing ---------------------------------------------------------

void TZQCustomGraphs::SetStatusBar(int X, int Y) {
  double x, y;
  CoordFromClientToReal(X, Y, x, y);
  std::string xl, yl;
  if (fCoordinateSystemType == cstPolar) {
    // From here on x holds the angle and y the radius. Negative angles are moved into 0..360, so a
    // point straight below the origin reads 270 rather than -90.
    const double r = std::hypot(x, y);
    double a = std::atan2(y, x) * 180 / M_PI;
    if (a < 0) a += 360;
    a = std::nearbyint(1000 * a) / 1000;
    x = a, y = r;
    xl = "Angle, deg: ";
    yl = GetDimMarkOrdinate() + ": ";
  }
  // Takes back the sign change DataToView makes, so the bar shows the data's own value.
  if (fInverseYAxis) y = -y;
  const bool inside = fOfsLeft <= X && X <= PaintBox->Width() - fOfsRight && fOfsTop <= Y &&
                      Y <= PaintBox->Height() - fOfsBottom;
  if (inside) {
    // A handler supplies the whole text in place of the standard one, and gets the value as a
    // float.
    const std::string p0 = OnGetCurrentAbsString ? OnGetCurrentAbsString(xl, float(x), fLegendX)
                                                 : xl + FloatToStrF(x, ffGeneral, 15, 0);
    const std::string p1 = OnGetCurrentOrdString ? OnGetCurrentOrdString(yl, float(y), fLegendY)
                                                 : yl + FloatToStrF(y, ffGeneral, 15, 0);
    StatusBar->SetPanelText(0, p0);
    StatusBar->SetPanelText(1, p1);
    for (int i = 0; i < 2; ++i) {
      // A panel grows to fit its text with 5 pixels to spare. It is not made narrower here, so the
      // bar does not jump as the pointer moves.
      const int need = PaintBox->Canvas().TextWidth(StatusBar->PanelText(i)) + 5;
      if (StatusBar->PanelWidth(i) < need) StatusBar->SetPanelWidth(i, need);
    }
    if (OnStatusBarEvent) OnStatusBarEvent(p0 + " " + fLegendX, p1 + " " + GetDimMarkOrdinate());
    if (OnGetStatusComment) {
      std::string comment;
      OnGetStatusComment(float(x), comment);
      StatusBar->SetPanelText(4, comment);
    }
  } else {
    // Outside the plot the texts are cleared, and the listener is told with empty texts so that it
    // can clear its own.
    StatusBar->SetPanelText(0, "");
    StatusBar->SetPanelText(1, "");
    StatusBar->SetPanelText(4, "");
    if (OnStatusBarEvent) OnStatusBarEvent("", "");
  }
}

bool TZQCustomGraphs::DoKeyDown(uint16_t& Key, TShiftState Shift) {
  // Ctrl+X and Ctrl+Y copy the coordinate at the cross cursor, in the view's terms and rounded as
  // CoordFromClientToReal does. Every other key goes to the form.
  if (Shift.Contains(ssCtrl) && (Key == 'X' || Key == 'Y')) {
    double x, y;
    CoordFromClientToReal(fCrossX, fCrossY, x, y);
    Clipboard().SetAsText(FloatToStrF(Key == 'X' ? x : y, ffGeneral, 15, 0));
    return true;
  }
  return TForm::DoKeyDown(Key, Shift);
}

void TZQCustomGraphs::FormClose(TObject* Sender, TCloseAction& Action) {
  if (CanClose) {
    // The form is freed once it has closed. Its activation handler is taken off first, and
    // OnCloseEx is called while the window still exists.
    Action = caFree;
    if (auto* f = dynamic_cast<TCustomForm*>(Sender)) f->OnActivate = nullptr;
    if (OnCloseEx) OnCloseEx(this);
  } else {
    Action = caNone;
  }
}

void TZQCustomGraphs::FormActivate(TObject*) { ForbidDraw = false; }

void TZQCustomGraphs::FormDeactivate(TObject*) {
  HideCrossCursor();
  PaintBox->SetCursor(crDefault);
}

// ---- embedding and view-port sizes ------------------------------------------------------

void TZQCustomGraphs::ExportGraphField(TWinControl* Control) {
  // Moves the picture into a control of another window. The size entries of the menu are shown
  // only if OnSetResolution is assigned, so the handler has to be set before this call.
  if (!PanelParent || !Control) return;
  PanelParent->SetParent(Control);
  PanelParent->SetAlign(alClient);
  fExported = true;
  const bool sizes = bool(OnSetResolution);
  miSeparator2->SetVisible(sizes);
  miSetViewPortSize->SetVisible(sizes);
}

// Takes the picture back into this window, undoing the move made by ExportGraphField.
void TZQCustomGraphs::SetSelfParent() {
  PanelParent->SetParent(this);
  PanelParent->SetAlign(alClient);
  fExported = false;
}

TCustomForm* TZQCustomGraphs::GetOwnerForm() {
  if (!fExported) return this;
  // An exported picture belongs to the nearest form above its panel. If the control it was put
  // into stands in no form, the result is null.
  for (TWinControl* p = PanelParent->Parent(); p; p = p->Parent())
    if (auto* f = dynamic_cast<TCustomForm*>(p)) return f;
  return nullptr;
}

void TZQCustomGraphs::miSetResolutionClick(TObject* Sender) {
  auto* item = dynamic_cast<TMenuItem*>(Sender);
  if (!item) return;
  switch (item->Tag) {
    case 1: SetViewPortSize(1920, 1080); break;
    case 2: SetViewPortSize(1280, 720); break;
    case 3: SetViewPortSize(1280, 1080); break;
    case 4: SetViewPortSize(640, 1080); break;
    default: break;
  }
}

// Gives the paint box the wanted size; a handler, if there is one, does so in place of the form.
// Without it the rest of the client area is added: with a client height of 314, a paint box 290
// high and 720 wanted, the form gets 744.
void TZQCustomGraphs::SetViewPortSize(int aWidth, int aHeight) {
  if (OnSetResolution) {
    OnSetResolution(aWidth, aHeight);
    return;
  }
  // The form grows by what the paint box lacks (the client area takes it).
  SetClientSize(aWidth + ClientWidth() - PaintBox->Width(), aHeight + ClientHeight() - PaintBox->Height());
}

// ---- settings --------------------------------------------------------------------------

void TZQCustomGraphs::ApplyGraphSettings(TZQCustomGraphSettings* s) {
  // Null is ignored. Several of the setters below redraw by themselves, so a caller who wants a
  // single redraw should put the call into an update bracket.
  if (!s) return;
  SetGraphCaption(s->gwsGraphCaption);
  XAxis->SetMin(s->gwsXMin);
  XAxis->SetMax(s->gwsXMax);
  SetSquare(s->gwsSquare);
  XAxis->SetLogarithmicScale(s->gwsXAxisLogarithmicScale);
  YAxis->SetLogarithmicScale(s->gwsYAxisLogarithmicScale);
  AutoStepX = s->gwsAutoStepX, AutoStepY = s->gwsAutoStepY;
  AutoScaleX = s->gwsAutoScaleX, AutoScaleY = s->gwsAutoScaleY;
  ManualStepX = s->gwsManualStepX, ManualStepY = s->gwsManualStepY;
  ManualScaleX = s->gwsManualScaleX, ManualScaleY = s->gwsManualScaleY;
  SetAxesWidth(s->gwsAxesWidth);
  SetFrameWidth(s->gwsFrameWidth);
  NetVisible = s->gwsNetVisible;
  AdditionalGrid = s->gwsAdditionalGrid;
  SetGridStyleSolid(s->gwsGridStyleSolid);
  HideXValues = s->gwsHideXValues, HideYValues = s->gwsHideYValues;
  ScaleFactors = s->gwsScaleFactors;
  SetFontSize(s->gwsFontSize);
  SetFontName(s->gwsFontName);
  SetFontColor(s->gwsFontColor);
  SetBackColor(s->gwsBackColor);
  SetGridColor(s->gwsGridColor);
  SetFrameColor(s->gwsFrameColor);
  SetOffsetColor(s->gwsOffsetColor);
  AutoSizeOffsets = s->gwsAutoSizeOffsets;
  SetOfsTop(s->gwsOfsTop);
  SetOfsBottom(s->gwsOfsBottom);
  SetOfsLeft(s->gwsOfsLeft);
  SetOfsRight(s->gwsOfsRight);
  PrnOfsLeft = s->gwsPrnOfsLeft, PrnOfsRight = s->gwsPrnOfsRight;
  PrnOfsBottom = s->gwsPrnOfsBottom, PrnOfsTop = s->gwsPrnOfsTop;
  PrnOrientation = s->gwsPrnOrientation;
  SetDimMarkAbscissa(s->gwsLegendX);
  SetDimMarkOrdinate(s->gwsLegendY);
  SetAxisLegendOnPlot(s->gwsAxisLegendOnPlot);
  SetLegendFontSize(s->gwsLegendFontSize);
  FictiousAbscissaMirror = s->gwsAbscissaMirror;
  // Comes last because drilling mode sets a window caption of its own over the one SetGraphCaption
  // has made.
  SetDrillingMode(s->gwsDrillingMode);
}

void TZQCustomGraphs::AssignGr(TObject* aSource, bool) {
  // The cast also rejects a null source and objects of another kind; nothing is changed then. The
  // look and the scaling options are copied, but not the ranges of the axes.
  auto* s = dynamic_cast<TZQCustomGraphs*>(aSource);
  if (!s) return;
  ActionMadeChanges = s->ActionMadeChanges;
  FictiousAbscissaMirror = s->FictiousAbscissaMirror;
  PrnOrientation = s->PrnOrientation;
  Static = s->Static;
  SetGraphCaption(s->fGraphCaption);
  SetAxesWidth(s->fAxesWidth);
  SetFrameWidth(s->fFrameWidth);
  AdditionalGrid = s->AdditionalGrid;
  SetGridStyleSolid(s->fGridStyleSolid);
  SetFontSize(s->fFontSize);
  SetFontName(s->fFontName);
  ScaleFactors = s->ScaleFactors, HideXValues = s->HideXValues, HideYValues = s->HideYValues;
  NetVisible = s->NetVisible;
  AutoStepX = s->AutoStepX, ManualStepX = s->ManualStepX, AutoStepY = s->AutoStepY, ManualStepY = s->ManualStepY;
  AutoScaleX = s->AutoScaleX, AutoScaleY = s->AutoScaleY;
  ManualScaleX = s->ManualScaleX, ManualScaleY = s->ManualScaleY;
  // The source's margins in force are taken, not its wanted ones, and they become the wanted
  // margins here.
  SetOfsTop(s->fOfsTop);
  SetOfsBottom(s->fOfsBottom);
  SetOfsLeft(s->fOfsLeft);
  SetOfsRight(s->fOfsRight);
  PrnOfsTop = s->PrnOfsTop, PrnOfsBottom = s->PrnOfsBottom, PrnOfsLeft = s->PrnOfsLeft, PrnOfsRight = s->PrnOfsRight;
  SetSquare(s->fSquare);
  SetBackColor(s->fBackColor);
  SetOffsetColor(s->fOffsetColor);
  SetFontColor(s->fFontColor);
  SetGridColor(s->fGridColor);
  SetFrameColor(s->fFrameColor);
  // The legend fields are written directly, so these four lines cause no redraw. The ordinate text
  // comes through its getter, which is the text the source draws with.
  fLegendX = s->fLegendX;
  fLegendY = s->GetDimMarkOrdinate();
  fAxisLegendOnPlot = s->fAxisLegendOnPlot;
  fLegendFontSize = s->fLegendFontSize;
  SetInverseYAxis(s->fInverseYAxis);
  // The same limit of 200 steps as in CalcStep, measured on this window's own range: a range of 10
  // with a step of 0.04 would need 250, so the step becomes automatic.
  if (ManualStepX == 0 || XAxis->Delta() / ManualStepX > 200) AutoStepX = true;
  if (ManualStepY == 0 || YAxis->Delta() / ManualStepY > 200) AutoStepY = true;
  XAxis->SetLogarithmicScale(s->XAxis->LogarithmicScale());
  XAxis->SetDrawLabels(s->XAxis->DrawLabels());
  YAxis->SetLogarithmicScale(s->YAxis->LogarithmicScale());
  YAxis->SetDrawLabels(s->YAxis->DrawLabels());
  SetDrillingMode(s->DrillingMode());
  // Handlers are taken over only if the source has them, so the ones already set here are not
  // lost.
  if (s->OnStatusBarEvent) OnStatusBarEvent = s->OnStatusBarEvent;
  if (s->OnGetStatusComment) OnGetStatusComment = s->OnGetStatusComment;
  CurveCSTypeEnabled = s->CurveCSTypeEnabled;
}

}  // namespace zq::graphs
