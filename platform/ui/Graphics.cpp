/*
 * Implements colours, fonts, a drawing canvas and a bitmap on top of Qt's painters and images.
 * Drawing calls get their painter from P, which picks a foreign painter, one opened on the
 * canvas's image, or a dummy one. An open painter holds on to the image, so code that reads,
 * replaces or directly changes pixels calls Flush first. A bitmap and its canvas share one QImage
 * object, which is why the bitmap changes that object's contents and keeps the object itself.
 * Colour numbers become Qt's ARGB values in ColorToArgb just before drawing.
 */
#include "platform/ui/Graphics.h"

#include <QApplication>
#include <QBrush>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPalette>
#include <QPolygon>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <strings.h>
#include <cstring>
#include <vector>

namespace zq::ui {

namespace {
// The length is passed on, so a zero byte inside the text does not cut it short.
QString Q(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// Without an application object a default palette is used, so colours can be converted before the
// application exists.
QPalette AppPalette() { return QApplication::instance() ? QApplication::palette() : QPalette(); }

uint32_t SystemColor(int Index) {
  QPalette p = AppPalette();
  QPalette::ColorRole role;
  switch (Index) {
    case 0x05: role = QPalette::Base; break;             // window background
    case 0x08: role = QPalette::Text; break;             // window text
    case 0x0D: role = QPalette::Highlight; break;
    case 0x0E: role = QPalette::HighlightedText; break;
    case 0x0F: role = QPalette::Button; break;           // button face
    case 0x10: role = QPalette::Mid; break;              // button shadow
    case 0x11: return 0xFF808080;                        // grey text
    case 0x12: role = QPalette::ButtonText; break;
    case 0x14: role = QPalette::Light; break;
    case 0x18: role = QPalette::ToolTipBase; break;
    case 0x02: return 0xFF99B4D1;                        // active caption
    // An index without an entry of its own gets the window colour.
    default: role = QPalette::Window; break;
  }
  return p.color(role).rgba();
}
}  // namespace

uint32_t ColorToArgb(TColor Color) {
  // These two are tested before the bits are looked at, and are drawn in the button face colour.
  if (Color == clDefault || Color == clNone) return SystemColor(0x0F);
  // A top byte of FF marks a system colour whose index is in the low byte: 0xFF00000F asks for
  // index 0x0F.
  if ((uint32_t(Color) & 0xFF000000u) == 0xFF000000u) return SystemColor(Color & 0xFF);
  uint32_t c = uint32_t(Color) & 0xFFFFFF;
  // Red sits in the lowest byte of a TColor and has to change places with blue: 0x000080FF becomes
  // 0xFFFF8000. The alpha is set to opaque.
  return 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// The alpha is dropped. A system colour that went through ColorToArgb comes back as a plain
// colour, not as its index.
TColor ArgbToColor(uint32_t Argb) { return RGBColor((Argb >> 16) & 0xFF, (Argb >> 8) & 0xFF, Argb & 0xFF); }

namespace {
struct TColorName {
  TColor Color;
  const char* Name;
};
// Both directions of the text conversion search this table from the top, so a colour written by
// name can be read back by name.
const TColorName ColorNames[] = {
    {clBlack, "clBlack"},           {clMaroon, "clMaroon"},         {clGreen, "clGreen"},
    {clOlive, "clOlive"},           {clNavy, "clNavy"},             {clPurple, "clPurple"},
    {clTeal, "clTeal"},             {clGray, "clGray"},             {clSilver, "clSilver"},
    {clRed, "clRed"},               {clLime, "clLime"},             {clYellow, "clYellow"},
    {clBlue, "clBlue"},             {clFuchsia, "clFuchsia"},       {clAqua, "clAqua"},
    {clWhite, "clWhite"},           {clScrollBar, "clScrollBar"},   {clBackground, "clBackground"},
    {clActiveCaption, "clActiveCaption"}, {clWindow, "clWindow"}, {clWindowText, "clWindowText"},
    {clHighlight, "clHighlight"},   {clHighlightText, "clHighlightText"}, {clBtnFace, "clBtnFace"},
    {clBtnShadow, "clBtnShadow"},   {clGrayText, "clGrayText"},     {clBtnText, "clBtnText"},
    {clBtnHighlight, "clBtnHighlight"}, {clInfoBk, "clInfoBk"},   {clNone, "clNone"},
    {clDefault, "clDefault"},
};
}  // namespace

std::string ColorToString(TColor Color) {
  for (const TColorName& c : ColorNames)
    if (c.Color == Color) return c.Name;
  char buf[16];
  // Colours without a name are written as eight hex digits, 0x1234 as $00001234, a form that
  // StringToColor reads back.
  std::snprintf(buf, sizeof buf, "$%08X", unsigned(Color));
  return buf;
}

bool StringToColor(const std::string& Text, TColor& Color) {
  // Names are compared without regard to case, and before the text is tried as a number. Color is
  // left unchanged when the text is refused.
  for (const TColorName& c : ColorNames)
    if (strcasecmp(c.Name, Text.c_str()) == 0) {
      Color = c.Color;
      return true;
    }
  if (Text.empty()) return false;
  const bool hex = Text[0] == '$';
  const char* begin = Text.c_str() + (hex ? 1 : 0);
  // A lone dollar sign has no digits and is refused.
  if (*begin == 0) return false;
  char* end = nullptr;
  long long v = std::strtoll(begin, &end, hex ? 16 : 10);
  // Text after the number is refused. The range admits the signed and the unsigned spelling of the
  // same 32 bits: -16777201 and 4278190095 both give 0xFF00000F.
  if (*end != 0 || v < INT32_MIN || v > UINT32_MAX) return false;
  Color = TColor(uint32_t(v));
  return true;
}

int TFont::Height() const {
  // A pixel height set directly wins over the point size.
  if (fHeight > 0) return fHeight;
  // Converts points to pixels at 96 per inch, where adding 36 rounds to the nearest: size 8 gives
  // 804 / 72 = 11.
  if (fSize > 0) return (fSize * 96 + 36) / 72;
  return 0;
}

void TFont::Assign(const TFont& Other) {
  fName = Other.fName;
  fSize = Other.fSize;
  fHeight = Other.fHeight;
  fColor = Other.fColor;
  fStyle = Other.fStyle;
  fOrientation = Other.fOrientation;
  // Called once after the last field is copied, so it does not run on a half-copied font.
  Changed();
}

// An empty name or a height of 0 leaves the family or size of Base in force, while the four style
// flags replace those of Base whether set or not.
QFont TFont::ToQFont(const QFont& Base) const {
  QFont f = Base;
  // The classic dialog face is drawn with DejaVu Sans, so that text extents
  // do not depend on what the system offers in its place.
  if (fName == "MS Sans Serif")
    f.setFamily(QStringLiteral("DejaVu Sans"));
  else if (!fName.empty())
    f.setFamily(Q(fName));
  int h = Height();
  if (h > 0) f.setPixelSize(h);
  f.setBold(fStyle.Contains(fsBold));
  f.setItalic(fStyle.Contains(fsItalic));
  f.setUnderline(fStyle.Contains(fsUnderline));
  f.setStrikeOut(fStyle.Contains(fsStrikeOut));
  return f;
}

// ---- TCanvas ---------------------------------------------------------------

namespace {
QBrush ToQBrush(const TBrush& B);
}

// The canvas keeps the bare pointer and does not own the image, which must outlive it.
TCanvas::TCanvas(QImage* Image) : fImage(Image) {}
// A painter handed in stays under its owner's control: Flush ends nothing but a painter that the
// canvas opened itself.
TCanvas::TCanvas(QPainter* Painter, QWidget* Widget) : fWidget(Widget), fExternal(Painter) {}
TCanvas::TCanvas(QWidget* Widget) : fWidget(Widget) {}
TCanvas::~TCanvas() { Flush(); }

// The painter is opened at the first drawing call and reused until Flush. A canvas on an empty
// image draws into the one-pixel scratch picture, and goes on doing so until Flush lets the next
// call look at the image again.
QPainter& TCanvas::P() {
  if (fExternal) return *fExternal;
  if (!fOwn && fImage && !fImage->isNull()) {
    fOwn = std::make_unique<QPainter>(fImage);
    fOwn->setRenderHint(QPainter::Antialiasing, false);
    fOwn->setRenderHint(QPainter::TextAntialiasing, false);
  }
  if (!fOwn) {
    // A widget outside painting: draw nowhere (reads go through Grab).
    static QImage scratch(1, 1, QImage::Format_RGB32);
    fOwn = std::make_unique<QPainter>(&scratch);
  }
  return *fOwn;
}

// Finishes pending drawing so that the image can be read or replaced. Pen, Brush, Font and the pen
// position belong to the canvas and survive; the next P opens a new painter.
void TCanvas::Flush() {
  if (fOwn) {
    fOwn->end();
    fOwn.reset();
  }
}

// Sets mode, pen and brush together, because the painter is reused and still carries what the
// previous call set. The mode belongs to the whole painter, so with a pmXor pen the fill of the
// shape is combined by XOR too.
void TCanvas::Prepare(QPainter& p, bool Fill, bool Outline) {
  p.setCompositionMode(Outline && Pen.Mode == pmXor ? QPainter::RasterOp_SourceXorDestination
                                                    : QPainter::CompositionMode_SourceOver);
  if (Outline && Pen.Style != psClear) {
    QPen pen(QColor::fromRgba(ColorToArgb(Pen.Color)));
    // Width 0 is Qt's cosmetic pen, which stays one pixel wide under any transformation.
    pen.setWidth(Pen.Width <= 1 ? 0 : Pen.Width);
    static const Qt::PenStyle styles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                          Qt::DashDotDotLine, Qt::NoPen};
    // The style is used as an index, so the array has to keep the order of the TPenStyle values.
    pen.setStyle(styles[Pen.Style]);
    p.setPen(pen);
  } else {
    p.setPen(Qt::NoPen);
  }
  if (Fill)
    p.setBrush(ToQBrush(Brush));
  else
    p.setBrush(Qt::NoBrush);
}

// Decides for hatched fills which pixels get the brush colour. ToQBrush and FloodFill both ask
// here, so their hatches line up: for bsFDiagonal, pixels (3, 3) and (11, 3) are both set, their
// differences being 0 and 8.
bool BrushCoversPixel(TBrushStyle Style, int X, int Y) {
  // The remainder is brought into 0 to 7 also for negative values: -3 becomes 5.
  auto m8 = [](int v) { return (v % 8 + 8) % 8 == 0; };
  switch (Style) {
    case bsSolid: return true;
    case bsHorizontal: return m8(Y);
    case bsVertical: return m8(X);
    case bsFDiagonal: return m8(X - Y);
    case bsBDiagonal: return m8(X + Y);
    case bsCross: return m8(X) || m8(Y);
    case bsDiagCross: return m8(X - Y) || m8(X + Y);
    default: return false;
  }
}

namespace {
// The brush as Qt draws it: a hatch is an 8 × 8 tile whose unset pixels are
// transparent, tiled from the surface's origin.
QBrush ToQBrush(const TBrush& B) {
  const QColor colour = QColor::fromRgba(ColorToArgb(B.Color));
  if (B.Style == bsSolid) return QBrush(colour);
  // The range test relies on the hatch styles lying between bsSolid and bsDiagCross in the
  // enumeration.
  if (B.Style == bsClear || B.Style < bsSolid || B.Style > bsDiagCross) return QBrush(Qt::NoBrush);
  QImage tile(8, 8, QImage::Format_ARGB32);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) tile.setPixel(x, y, BrushCoversPixel(B.Style, x, y) ? colour.rgba() : 0u);
  return QBrush(tile);
}
}  // namespace

void TCanvas::MoveTo(int X, int Y) { fPenPos = {X, Y}; }

namespace {
// On and off runs of the broken pen styles, in pixels.
const std::vector<int>& PenPattern(TPenStyle Style) {
  // The entries alternate between on and off, beginning with on; the empty list of the solid style
  // means on throughout.
  static const std::vector<int> solid, dash{18, 6}, dot{3, 3}, dashdot{9, 6, 3, 6}, dashdotdot{9, 3, 3, 3, 3, 3};
  switch (Style) {
    case psDash: return dash;
    case psDot: return dot;
    case psDashDot: return dashdot;
    case psDashDotDot: return dashdotdot;
    default: return solid;
  }
}

// Finds the run that Phase falls into after whole periods are removed. For the dash {18, 6}, phase
// 20 lies 2 pixels into the second run and is off, while phase 24 wraps round to 0 and is on.
bool PatternOn(const std::vector<int>& Pattern, int Phase) {
  if (Pattern.empty()) return true;
  int total = 0;
  for (int n : Pattern) total += n;
  int k = Phase % total;
  for (size_t i = 0; i < Pattern.size(); ++i) {
    if (k < Pattern[i]) return i % 2 == 0;
    k -= Pattern[i];
  }
  return true;
}
}  // namespace

// Draws one line without its end pixel. Joined segments therefore do not paint their common point
// twice, which under pmXor would erase it again. For thin lines Phase counts the pixels walked and
// is handed back, so a caller can continue the dash pattern in the next segment.
void TCanvas::Segment(QPainter& p, TPoint From, TPoint To, int& Phase) {
  if (Pen.Style == psClear) return;
  const QColor colour = QColor::fromRgba(ColorToArgb(Pen.Color));
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  if (Pen.Mode == pmXor) p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  if (Pen.Width > 1) {
    // A wide pen: Qt's line with flat ends, which stops at the end point.
    static const Qt::PenStyle styles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                          Qt::DashDotDotLine, Qt::NoPen};
    QPen pen(colour, Pen.Width, styles[Pen.Style], Qt::FlatCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawLine(From.X, From.Y, To.X, To.Y);
    p.restore();
    return;
  }
  // Bresenham from From towards To; To itself is not set. A line reaching
  // far beyond the surface is first cut to its neighbourhood (in doubles),
  // so that no pixel loop runs over far-away points.
  const std::vector<int>& pattern = PenPattern(Pen.Style);
  QPolygon points;
  // On a surface of 100 × 50 this is 664; longer lines, measured as horizontal plus vertical
  // distance, are cut.
  const int span = 4 * (p.device() ? p.device()->width() + p.device()->height() : 4096) + 64;
  if (std::abs(double(To.X) - From.X) + std::abs(double(To.Y) - From.Y) > span) {
    // The box reaches a quarter of span beyond each side: for 100 × 50 it runs from -166 to 266
    // across and to 216 down.
    const double lo = -span / 4.0, hiX = lo + span / 2.0 + (p.device() ? p.device()->width() : 4096),
                 hiY = lo + span / 2.0 + (p.device() ? p.device()->height() : 4096);
    double t0 = 0, t1 = 1;
    const double dx = double(To.X) - From.X, dy = double(To.Y) - From.Y;
    // Narrows the part t0 to t1 of the line, one box side per call. A line from x = 0 with dx =
    // 1000 meets the right side 266 at t1 = 0.266. With q = 0 the line runs parallel to the side
    // and is wholly inside or outside it.
    auto clip = [&](double q, double r) {  // keep the part where q * t <= r
      if (q == 0) return r >= 0;
      const double t = r / q;
      if (q < 0) t0 = std::max(t0, t);
      else t1 = std::min(t1, t);
      return t0 <= t1;
    };
    // The line misses the box. The painter's saved state still has to be restored before leaving.
    if (!(clip(-dx, From.X - lo) && clip(dx, hiX - From.X) && clip(-dy, From.Y - lo) && clip(dy, hiY - From.Y))) {
      p.restore();
      return;
    }
    const TPoint a{int(std::lround(From.X + t0 * dx)), int(std::lround(From.Y + t0 * dy))};
    const TPoint b{int(std::lround(From.X + t1 * dx)), int(std::lround(From.Y + t1 * dy))};
    From = a;
    To = b;
  }
  int x = From.X, y = From.Y;
  const int dx = std::abs(To.X - x), dy = -std::abs(To.Y - y);
  const int sx = x < To.X ? 1 : -1, sy = y < To.Y ? 1 : -1;
  // dy is negative here, and err holds the balance between steps in x and in y. From (0, 0) to (3,
  // 1) it starts at 2, and the pixels set are (0, 0), (1, 0) and (2, 1).
  int err = dx + dy;
  while (x != To.X || y != To.Y) {
    if (PatternOn(pattern, Phase)) points << QPoint(x, y);
    // Pixels in a gap count as well, otherwise the pattern would never leave the gap.
    ++Phase;
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
  QPen pen(colour, 0);
  p.setPen(pen);
  p.drawPoints(points);
  p.restore();
}

void TCanvas::LineTo(int X, int Y) {
  // Each call starts the dash pattern afresh; Polyline carries it on across its points.
  int phase = 0;
  Segment(P(), fPenPos, {X, Y}, phase);
  fPenPos = {X, Y};
}

// Rectangle(0, 0, 10, 10) hands Qt a size of 9 × 9, because a one-pixel outline covers one pixel
// more than the size given, here 0 to 9.
void TCanvas::Rectangle(int X1, int Y1, int X2, int Y2) {
  QPainter& p = P();
  Prepare(p, true, true);
  // The outline lies inside the rectangle, right and bottom exclusive.
  p.drawRect(X1, Y1, X2 - X1 - 1, Y2 - Y1 - 1);
}

void TCanvas::FillRect(const TRect& R) {
  if (Brush.Style == bsClear) return;
  if (Brush.Style == bsSolid)
    P().fillRect(R.Left, R.Top, R.Width(), R.Height(), QColor::fromRgba(ColorToArgb(Brush.Color)));
  else
    P().fillRect(R.Left, R.Top, R.Width(), R.Height(), ToQBrush(Brush));
}

namespace {

// The pixels of a flood fill: a pixel is taken when it has the target
// colour (surface fill) or any other colour (border fill) and is not yet
// taken. A taken pixel is marked in its alpha byte (0), so no second
// picture of marks is needed; pictures without alpha hold 255 there, and one
// that keeps its own alpha has it put aside while the fill runs.
struct TFillPixels {
  // Four pixels, and four lanes of 0 or -1.
  using TPix4 = uint32_t __attribute__((vector_size(16)));
  using TMask4 = int32_t __attribute__((vector_size(16)));

  uint32_t* Bits;
  // Counted in pixels, not bytes, since it is added to a pointer to 32-bit pixels.
  qsizetype Stride;
  int W;
  uint32_t Target;  // red, green and blue
  bool Surface;

  // A marked pixel has alpha 0 and is refused at once. Otherwise the comparison with Target must
  // come out as Surface asks: equal for a surface fill, different for a border fill.
  bool Takes(uint32_t p) const { return (p >> 24) != 0 && ((p & 0x00FFFFFFu) == Target) == Surface; }
  uint32_t* Row(int y) const { return Bits + y * Stride; }
  static void Mark(uint32_t& p) { p &= 0x00FFFFFFu; }
  static TPix4 Load(const uint32_t* p) {
    TPix4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
  }
  static void StoreMarked(uint32_t* p, TPix4 v) {
    v &= 0x00FFFFFFu;
    std::memcpy(p, &v, sizeof v);
  }
  // The lanes whose pixels are taken.
  TMask4 Taken(TPix4 v) const {
    // Comparing vectors gives -1 in each lane where the test holds, so the masks can be combined
    // bit by bit.
    const TMask4 alive = (v & 0xFF000000u) != 0u;
    const TMask4 match = (v & 0x00FFFFFFu) == Target;
    return alive & (Surface ? match : ~match);
  }
  // All eight pixels from p on are taken.
  bool AllTaken(const uint32_t* p) const {
    // Reads eight pixels without a bounds check; the callers make sure that all of them lie in the
    // row.
    const TMask4 m = Taken(Load(p)) & Taken(Load(p + 4));
    uint64_t q[2];
    std::memcpy(q, &m, sizeof q);
    return (q[0] & q[1]) == ~uint64_t(0);
  }
  // Takes the run of pixels from x rightwards (marking them) and gives the
  // first x not taken, W at most. Blocks of eight pixels are tested and
  // marked at once.
  int TakeRight(uint32_t* row, int x) const {
    // With W = 20 and x = 3 the blocks 3 to 10 and 11 to 18 are taken at once, and the loop below
    // finishes pixel 19 singly.
    for (; x + 8 <= W && AllTaken(row + x); x += 8) {
      StoreMarked(row + x, Load(row + x));
      StoreMarked(row + x + 4, Load(row + x + 4));
    }
    for (; x < W && Takes(row[x]); ++x) Mark(row[x]);
    return x;
  }
  // The same leftwards: the last x not taken, -1 at least.
  int TakeLeft(uint32_t* row, int x) const {
    // The block ends at x: from x = 9 it covers 2 to 9, then pixels 1 and 0 are taken singly and
    // the result is -1.
    for (; x - 7 >= 0 && AllTaken(row + x - 7); x -= 8) {
      StoreMarked(row + x - 7, Load(row + x - 7));
      StoreMarked(row + x - 3, Load(row + x - 3));
    }
    for (; x >= 0 && Takes(row[x]); --x) Mark(row[x]);
    return x;
  }
};

}  // namespace

// Works on the image's memory in two passes: the search marks the connected pixels and records
// them as spans, then the spans are painted. Canvases on a widget or a foreign painter, and a
// clear brush, do nothing.
void TCanvas::FloodFill(int X, int Y, TColor Color, TFillStyle FillStyle) {
  if (!fImage || fExternal || fImage->isNull() || Brush.Style == bsClear) return;
  // The pixels are accessed directly below, so earlier drawing must be finished and the painter
  // closed.
  Flush();
  QImage& img = *fImage;
  // The search needs one 32-bit word per pixel with alpha in the top byte; other formats are
  // converted, and the image keeps the new format.
  if (img.format() != QImage::Format_RGB32 && img.format() != QImage::Format_ARGB32)
    img = img.convertToFormat(QImage::Format_RGB32);
  const int w = img.width(), h = img.height();
  if (X < 0 || Y < 0 || X >= w || Y >= h) return;
  const qsizetype stride = img.bytesPerLine() / 4;
  uint32_t* bits = reinterpret_cast<uint32_t*>(img.bits());
  // The alpha bytes are the marks while the fill runs: a picture that keeps
  // its own alpha has it put aside and given back afterwards.
  std::vector<uint8_t> alpha;
  const auto eachPixel = [&](auto F) {
    for (int y = 0; y < h; ++y) {
      uint32_t* row = bits + y * stride;
      for (int x = 0; x < w; ++x) F(row[x], size_t(y) * size_t(w) + size_t(x));
    }
  };
  if (img.format() == QImage::Format_ARGB32) {
    alpha.resize(size_t(w) * size_t(h));
    eachPixel([&](uint32_t& p, size_t i) {
      alpha[i] = uint8_t(p >> 24);
      // With every alpha at 255, a pixel that was transparent from the start is not mistaken for
      // one already taken.
      p |= 0xFF000000u;
    });
  }
  const TFillPixels px{bits, stride, w, ColorToArgb(Color) & 0xFFFFFFu, FillStyle == fsSurface};

  // Span fill: a segment [l, r] of row y, reached from row y − dy, looks at
  // row y + dy, and back at row y − dy only where it leaks past its parent.
  struct Seg {
    int y, l, r, dy;
  };
  struct Span {
    int y, l, r;
  };
  std::vector<Seg> stack;
  std::vector<Span> spans;
  auto push = [&](int y, int l, int r, int dy) {
    // Segments that would look at a row outside the picture are dropped here, so the main loop
    // needs no check of its own.
    if (y + dy >= 0 && y + dy < h) stack.push_back({y, l, r, dy});
  };
  auto span = [&](int y, int l, int r) {
    if (l <= r) spans.push_back({y, l, r});
  };
  if (px.Takes(px.Row(Y)[X])) {
    // Nothing is marked yet. The second entry leads to row Y itself and is popped first; the first
    // entry then looks at the row below.
    push(Y, X, X, 1);
    push(Y + 1, X, X, -1);
  }
  while (!stack.empty()) {
    const Seg s = stack.back();
    stack.pop_back();
    const int y = s.y + s.dy, x1 = s.l, x2 = s.r, dy = s.dy;
    uint32_t* row = px.Row(y);
    int x = px.TakeLeft(row, x1);
    span(y, x + 1, x1);
    // A run that reaches x1 from the left continues to the right of it; else
    // the next run starts further inside the parent's range.
    bool run = x < x1;
    int l = x + 1;
    if (run) {
      // The part of the run left of the parent may open back into the parent's row. With a parent
      // of 5 to 8 and a run of 3 to 10, columns 3 and 4 are sent back here.
      if (l < x1) push(y, l, x1 - 1, -dy);
      x = x1 + 1;
    }
    while (true) {
      if (run) {
        const int start = x;
        x = px.TakeRight(row, x);
        span(y, start, x - 1);
        // The whole run goes on in the same direction, including any part found to the left.
        push(y, l, x - 1, dy);
        // The overhang on the right goes back as well: in the same example x is 11, so columns 9
        // and 10 are sent.
        if (x > x2 + 1) push(y, x2 + 1, x - 1, -dy);
      }
      // Pixel x is already known not to be taken, so the search for the next run starts one
      // further on and stays within the parent's range.
      for (++x; x <= x2 && !px.Takes(row[x]); ++x) {}
      l = x;
      if (x > x2) break;
      run = true;
    }
  }

  const uint32_t colour = ColorToArgb(Brush.Color);
  // The stored alpha comes back before painting, so that the painted pixels end up with the brush
  // colour's own alpha. This also removes the marks.
  if (!alpha.empty())
    eachPixel([&](uint32_t& p, size_t i) { p = (p & 0x00FFFFFFu) | (uint32_t(alpha[i]) << 24); });
  for (const Span& sp : spans) {
    uint32_t* row = px.Row(sp.y);
    // Painting waits until the search is over; otherwise new colour could be taken for the target
    // or the border.
    if (Brush.Style == bsSolid) {
      std::fill(row + sp.l, row + sp.r + 1, colour);
    } else {
      for (int x = sp.l; x <= sp.r; ++x) {
        // Between the hatch lines the old colour stays. In a picture without stored alpha, such a
        // pixel still carries its mark and gets 255 back.
        if (BrushCoversPixel(Brush.Style, x, sp.y))
          row[x] = colour;
        else if (alpha.empty())
          row[x] |= 0xFF000000u;
      }
    }
  }
}

void TCanvas::FrameRect(const TRect& R) {
  QPainter& p = P();
  // The frame is one pixel wide and takes its colour from the brush; the pen's settings play no
  // part.
  p.setPen(QColor::fromRgba(ColorToArgb(Brush.Color)));
  p.setBrush(Qt::NoBrush);
  p.drawRect(R.Left, R.Top, R.Width() - 1, R.Height() - 1);
}

void TCanvas::Ellipse(int X1, int Y1, int X2, int Y2) {
  QPainter& p = P();
  Prepare(p, true, true);
  // The size is reduced by one for the same reason as in Rectangle: the outline takes up the extra
  // pixel.
  p.drawEllipse(X1, Y1, X2 - X1 - 1, Y2 - Y1 - 1);
}

void TCanvas::Polygon(const std::vector<TPoint>& Points) {
  QPolygon poly;
  for (const TPoint& pt : Points) poly << QPoint(pt.X, pt.Y);
  QPainter& p = P();
  Prepare(p, true, true);
  p.drawPolygon(poly);
}

void TCanvas::Polyline(const std::vector<TPoint>& Points) {
  QPainter& p = P();
  int phase = 0;
  // One phase runs through all segments, so dashes of a thin pen continue round the corners. The
  // last point itself is not set.
  for (size_t i = 1; i < Points.size(); ++i) Segment(p, Points[i - 1], Points[i], phase);
  if (!Points.empty()) fPenPos = Points.back();
}

// Supplies whatever the canvas font leaves open; a canvas without a widget falls back on the
// application's font.
static QFont BaseFont(QWidget* Widget) { return Widget ? Widget->font() : QApplication::font(); }

void TCanvas::TextOut(int X, int Y, const std::string& Text) {
  QPainter& p = P();
  QFont f = Font.ToQFont(BaseFont(fWidget));
  // Pictures of image canvases have no smoothed edges (their pixels are
  // compared and written to files).
  if (fImage && !fExternal) f.setStyleStrategy(QFont::NoAntialias);
  p.setFont(f);
  QFontMetrics fm(f);
  const int w = fm.horizontalAdvance(Q(Text));
  QRect r(0, 0, w, fm.height());
  // The translation and rotation that follow must not reach later drawing calls.
  p.save();
  // (X, Y) is the top-left corner of the text before it is turned about it.
  p.translate(X, Y);
  // Orientation is in tenths of a degree and turns against the clock, while Qt turns with it: 900
  // becomes -90, and the text reads upwards.
  if (Font.Orientation() != 0) p.rotate(-Font.Orientation() / 10.0);
  if (Brush.Style == bsSolid) p.fillRect(r, QColor::fromRgba(ColorToArgb(Brush.Color)));
  p.setPen(QColor::fromRgba(ColorToArgb(Font.Color())));
  // Qt places text by its baseline, so the ascent is added to make the given point the top edge.
  p.drawText(0, fm.ascent(), Q(Text));
  p.restore();
  fPenPos = {X + w, Y};
}

void TCanvas::TextRect(const TRect& R, int X, int Y, const std::string& Text) {
  QPainter& p = P();
  p.save();
  // Keeps the text inside R, whatever its length and starting point. Unlike TextOut, this method
  // ignores the orientation and leaves the pen position alone.
  p.setClipRect(R.Left, R.Top, R.Width(), R.Height());
  if (Brush.Style == bsSolid) p.fillRect(R.Left, R.Top, R.Width(), R.Height(), QColor::fromRgba(ColorToArgb(Brush.Color)));
  QFont f = Font.ToQFont(BaseFont(fWidget));
  if (fImage && !fExternal) f.setStyleStrategy(QFont::NoAntialias);
  p.setFont(f);
  p.setPen(QColor::fromRgba(ColorToArgb(Font.Color())));
  p.drawText(X, Y + QFontMetrics(f).ascent(), Q(Text));
  p.restore();
}

int TCanvas::TextWidth(const std::string& Text) const {
  // Measures without opening a painter, using the same font conversion as the drawing methods.
  return QFontMetrics(Font.ToQFont(BaseFont(fWidget))).horizontalAdvance(Q(Text));
}

int TCanvas::TextHeight(const std::string& Text) const {
  // This is the height of one line in the font and does not depend on the text.
  return QFontMetrics(Font.ToQFont(BaseFont(fWidget))).height();
}

static QImage Masked(const TBitmap& B) {
  if (B.TransparentColor == clNone) return B.Image();
  QImage img = B.Image().convertToFormat(QImage::Format_ARGB32);
  // The comparison leaves alpha out; matching pixels become 0, which is fully transparent, so the
  // target shows through them.
  const uint32_t key = ColorToArgb(B.TransparentColor) & 0xFFFFFF;
  for (int y = 0; y < img.height(); ++y) {
    auto* line = reinterpret_cast<uint32_t*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x)
      if ((line[x] & 0xFFFFFF) == key) line[x] = 0;
  }
  return img;
}

void TCanvas::Draw(int X, int Y, const TBitmap& Bitmap) { P().drawImage(X, Y, Masked(Bitmap)); }

void TCanvas::StretchDraw(const TRect& Dest, const TBitmap& Bitmap) {
  P().drawImage(QRect(Dest.Left, Dest.Top, Dest.Width(), Dest.Height()), Masked(Bitmap));
}

QImage TCanvas::Grab(const TRect& R) {
  QRect r(R.Left, R.Top, R.Width(), R.Height());
  if (fImage) {
    // Pending drawing has to be in the image before it is copied.
    Flush();
    return fImage->copy(r);
  }
  if (fWidget) {
    // Outside the bounds the picture is black, as a screen copy would be.
    QImage img(r.size(), QImage::Format_RGB32);
    img.fill(Qt::black);
    // The widget is rendered anew for every call, which is costly when single pixels are read in a
    // loop.
    QImage shot = fWidget->grab().toImage();
    QPainter p(&img);
    p.drawImage(QPoint(0, 0), shot, r);
    return img;
  }
  // A canvas that has just a foreign painter cannot be read; Pixel turns this null picture into
  // clNone.
  return {};
}

void TCanvas::CopyRect(const TRect& Dest, TCanvas& Source, const TRect& SourceRect) {
  // The source is copied in full before the target's painter is opened, so a canvas can copy
  // overlapping areas of itself.
  QImage img = Source.Grab(SourceRect);
  P().drawImage(QRect(Dest.Left, Dest.Top, Dest.Width(), Dest.Height()), img);
}

TColor TCanvas::Pixel(int X, int Y) {
  QImage img = Grab({X, Y, X + 1, Y + 1});
  if (img.isNull()) return clNone;
  return ArgbToColor(img.pixel(0, 0));
}

void TCanvas::SetPixel(int X, int Y, TColor Color) {
  if (fImage && !fExternal) {
    // The pixel is written straight into the image, so no painter may be open on it. Points
    // outside the image are ignored.
    Flush();
    if (X >= 0 && Y >= 0 && X < fImage->width() && Y < fImage->height())
      fImage->setPixel(X, Y, ColorToArgb(Color));
    return;
  }
  P().fillRect(X, Y, 1, 1, QColor::fromRgba(ColorToArgb(Color)));
}

// ---- TBitmap ---------------------------------------------------------------

TBitmap::TBitmap() : fImage(std::make_unique<QImage>()) {}

TBitmap::TBitmap(int Width, int Height) : TBitmap() { SetSize(Width, Height); }

TBitmap::~TBitmap() = default;

// The copy takes the finished picture and the transparent colour. It starts without a canvas, so
// pen, brush and font settings are not carried over.
TBitmap::TBitmap(const TBitmap& Other) : TObject(), fImage(std::make_unique<QImage>(Other.Image())) {
  TransparentColor = Other.TransparentColor;
}

TBitmap& TBitmap::operator=(const TBitmap& Other) {
  if (this != &Other) Assign(Other);
  return *this;
}

void TBitmap::Assign(const TBitmap& Other) {
  // The canvas points at the QImage object itself, so new contents are assigned into that object
  // after its painter is closed.
  if (fCanvas) fCanvas->Flush();
  *fImage = Other.Image();
  TransparentColor = Other.TransparentColor;
}

QImage& TBitmap::Image() {
  // Drawing through the canvas opens a painter again, so callers should ask for the image anew
  // after drawing and not hold on to the reference.
  if (fCanvas) fCanvas->Flush();
  return *fImage;
}

const QImage& TBitmap::Image() const {
  if (fCanvas) fCanvas->Flush();
  return *fImage;
}

// The size can be read without a flush, because pending drawing does not change it.
int TBitmap::Width() const { return fImage->width(); }
int TBitmap::Height() const { return fImage->height(); }
bool TBitmap::Empty() const { return fImage->isNull(); }

void TBitmap::SetSize(int Width, int Height) {
  if (fCanvas) fCanvas->Flush();
  // A size of zero or less in either direction makes the bitmap empty.
  if (Width <= 0 || Height <= 0) {
    *fImage = QImage();
    return;
  }
  QImage img(Width, Height, QImage::Format_RGB32);
  img.fill(Qt::white);
  // The old picture stays at the top left; a smaller size crops it and a larger one leaves the
  // added area white.
  if (!fImage->isNull()) {
    QPainter p(&img);
    p.drawImage(0, 0, *fImage);
  }
  *fImage = img;
}

TCanvas& TBitmap::Canvas() {
  // Made on first use and kept, so its pen, brush and font settings last as long as the bitmap and
  // survive a change of size.
  if (!fCanvas) fCanvas = std::make_unique<TCanvas>(fImage.get());
  return *fCanvas;
}

bool TBitmap::SaveToFile(const std::string& FileName) const {
  const QImage& img = Image();
  if (img.isNull()) return false;
  // Written with 24 bits per pixel, so no alpha reaches the file. An empty bitmap is refused
  // above.
  return img.convertToFormat(QImage::Format_RGB888).save(Q(FileName), "BMP");
}

bool TBitmap::LoadFromFile(const std::string& FileName) {
  QImage img;
  // Loading goes into a local image first, so a file that cannot be read leaves the present
  // picture as it was.
  if (!img.load(Q(FileName))) return false;
  if (fCanvas) fCanvas->Flush();
  *fImage = img.convertToFormat(QImage::Format_RGB32);
  return true;
}

}  // namespace zq::ui
