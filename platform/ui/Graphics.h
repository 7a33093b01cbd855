#pragma once
// Colours, fonts, drawing surfaces and pictures of the windowing layer.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/Object.h"
#include "platform/rtl/Set.h"

class QImage;
class QPainter;
class QFont;
class QColor;
class QIcon;
class QPixmap;
class QWidget;

namespace zq::ui {

// Colours as 0x00BBGGRR; values with the top byte 0xFF are system colours.
using TColor = int32_t;
constexpr TColor clBlack = 0x000000, clMaroon = 0x000080, clGreen = 0x008000, clOlive = 0x008080,
                 clNavy = 0x800000, clPurple = 0x800080, clTeal = 0x808000, clGray = 0x808080,
                 clSilver = 0xC0C0C0, clRed = 0x0000FF, clLime = 0x00FF00, clYellow = 0x00FFFF,
                 clBlue = 0xFF0000, clFuchsia = 0xFF00FF, clAqua = 0xFFFF00, clWhite = 0xFFFFFF;
constexpr TColor clScrollBar = int32_t(0xFF000000), clBackground = int32_t(0xFF000001),
                 clActiveCaption = int32_t(0xFF000002), clWindow = int32_t(0xFF000005),
                 clWindowText = int32_t(0xFF000008), clHighlight = int32_t(0xFF00000D),
                 clHighlightText = int32_t(0xFF00000E), clBtnFace = int32_t(0xFF00000F),
                 clBtnShadow = int32_t(0xFF000010), clGrayText = int32_t(0xFF000011),
                 clBtnText = int32_t(0xFF000012), clBtnHighlight = int32_t(0xFF000014),
                 clInfoBk = int32_t(0xFF000018);
constexpr TColor clNone = 0x1FFFFFFF, clDefault = 0x20000000;

constexpr TColor RGBColor(int R, int G, int B) { return TColor(R | (G << 8) | (B << 16)); }
// The colour as 0xAARRGGBB (system colours resolved through the palette).
uint32_t ColorToArgb(TColor Color);
TColor ArgbToColor(uint32_t Argb);
// The colour's name ("clBlack", "clBtnFace"...) or "$00BBGGRR" for a colour
// without one; StringToColor reads either form (and decimal numbers), false
// when the text is neither.
std::string ColorToString(TColor Color);
bool StringToColor(const std::string& Text, TColor& Color);

struct TPoint {
  int X = 0, Y = 0;
  bool operator==(const TPoint&) const = default;
};

// Left, top inclusive; right, bottom exclusive.
struct TRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  bool Contains(TPoint P) const { return P.X >= Left && P.X < Right && P.Y >= Top && P.Y < Bottom; }
  bool operator==(const TRect&) const = default;
};
inline TRect Rect(int L, int T, int R, int B) { return {L, T, R, B}; }
inline TRect Bounds(int L, int T, int W, int H) { return {L, T, L + W, T + H}; }

enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TSet<TFontStyle, 7>;

// A font description; controls apply it when it changes.
class TFont {
 public:
  const std::string& Name() const { return fName; }
  void SetName(const std::string& Value) { fName = Value; Changed(); }
  // Points; Height is in pixels (negative values as positive).
  int Size() const { return fSize; }
  void SetSize(int Value) { fSize = Value; fHeight = 0; Changed(); }
  int Height() const;
  void SetHeight(int Value) { fHeight = Value < 0 ? -Value : Value; fSize = 0; Changed(); }
  TColor Color() const { return fColor; }
  void SetColor(TColor Value) { fColor = Value; Changed(); }
  TFontStyles Style() const { return fStyle; }
  void SetStyle(TFontStyles Value) { fStyle = Value; Changed(); }
  // The angle of the text base line in tenths of a degree, counter-clockwise
  // (900: the text reads upwards).
  int Orientation() const { return fOrientation; }
  void SetOrientation(int Value) { fOrientation = Value; Changed(); }
  // True once any property was set; an unset font follows the parent's.
  bool Assigned() const { return fAssigned; }
  void Assign(const TFont& Other);
  std::function<void()> OnChange;

  QFont ToQFont(const QFont& Base) const;

 private:
  void Changed() {
    fAssigned = true;
    if (OnChange) OnChange();
  }
  std::string fName;
  int fSize = 0, fHeight = 0;
  TColor fColor = clWindowText;
  TFontStyles fStyle;
  int fOrientation = 0;
  bool fAssigned = false;
};

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear };
// Brush styles: solid, none, and the six hatches. A hatch sets the pixels of
// its 8 × 8 pattern, which is fixed to the surface (pixel (x, y) is set by
// horizontal when y mod 8 = 0, vertical when x mod 8 = 0, forward diagonal
// when (x − y) mod 8 = 0, backward diagonal when (x + y) mod 8 = 0, cross
// and diagonal cross by either of their two), and leaves the others as they
// are.
enum TBrushStyle { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };
// Whether a brush of Style sets pixel (X, Y).
bool BrushCoversPixel(TBrushStyle Style, int X, int Y);
// What a flood fill spreads over: every pixel that is not of the given
// colour (up to a border), or every pixel of it (a surface).
enum TFillStyle { fsBorder, fsSurface };
// How the pen's colour meets the pixels: put, or exclusive-or with them
// (drawing the same line twice restores the picture).
enum TPenMode { pmCopy, pmXor };

// Lines of width 1 are drawn pixel by pixel: the last point of a LineTo or of
// a Polyline's segment is left out, and the broken styles run their patterns
// from the first pixel on (dash 18 on 6 off, dot 3 on 3 off, dash-dot
// 9 6 3 6, dash-dot-dot 9 3 3 3 3 3), continuing over a Polyline's corners.
struct TPen {
  TColor Color = clBlack;
  int Width = 1;
  TPenStyle Style = psSolid;
  TPenMode Mode = pmCopy;
};
struct TBrush {
  TColor Color = clWhite;
  TBrushStyle Style = bsSolid;
};

class TBitmap;

// A drawing surface: a bitmap's pixels, or a control while it paints. The
// drawing operations follow the pen, brush and font in force.
class TCanvas {
 public:
  // A canvas on an image (not owned).
  explicit TCanvas(QImage* Image);
  // A canvas on a painter that paints a widget (not owned), for the time of
  // one paint event.
  TCanvas(QPainter* Painter, QWidget* Widget);
  // A canvas on a widget outside painting: measuring and reading pixels.
  explicit TCanvas(QWidget* Widget);
  ~TCanvas();
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  TPen Pen;
  TBrush Brush;
  TFont Font;

  void MoveTo(int X, int Y);
  void LineTo(int X, int Y);
  TPoint PenPos() const { return fPenPos; }
  void Rectangle(int X1, int Y1, int X2, int Y2);
  void Rectangle(const TRect& R) { Rectangle(R.Left, R.Top, R.Right, R.Bottom); }
  void FillRect(const TRect& R);
  void FrameRect(const TRect& R);
  void Ellipse(int X1, int Y1, int X2, int Y2);
  void Polygon(const std::vector<TPoint>& Points);
  void Polyline(const std::vector<TPoint>& Points);
  // Fills with the brush the pixels 4-connected to (X, Y) that are not of
  // Color (fsBorder) or that are of it (fsSurface), within the surface.
  // Image canvases only; a seed outside the surface or not of the fill's
  // kind fills nothing.
  void FloodFill(int X, int Y, TColor Color, TFillStyle FillStyle);
  void TextOut(int X, int Y, const std::string& Text);
  void TextRect(const TRect& R, int X, int Y, const std::string& Text);
  int TextWidth(const std::string& Text) const;
  int TextHeight(const std::string& Text) const;
  void Draw(int X, int Y, const TBitmap& Bitmap);
  void StretchDraw(const TRect& Dest, const TBitmap& Bitmap);
  // Copies Source's pixels of SourceRect into Dest (stretched when sizes
  // differ).
  void CopyRect(const TRect& Dest, TCanvas& Source, const TRect& SourceRect);
  TColor Pixel(int X, int Y);
  void SetPixel(int X, int Y, TColor Color);

  // The pixels of the rectangle as an image (what the surface shows).
  QImage Grab(const TRect& R);
  // Ends pending drawing on an image canvas.
  void Flush();
  // The painter that draws on the surface (for drawing that needs Qt).
  QPainter& Painter() { return P(); }

 private:
  QPainter& P();
  // A line from From to To without its last pixel; Phase is the position in
  // the pen's pattern.
  void Segment(QPainter& p, TPoint From, TPoint To, int& Phase);
  void Prepare(QPainter& p, bool Fill, bool Outline);
  QImage* fImage = nullptr;
  QWidget* fWidget = nullptr;
  QPainter* fExternal = nullptr;
  std::unique_ptr<QPainter> fOwn;
  TPoint fPenPos;
};

enum TPixelFormat { pf24bit, pf32bit };

class TBitmap : public TObject {
  ZQ_CLASS(TBitmap, TObject)
 public:
  TBitmap();
  TBitmap(int Width, int Height);
  ~TBitmap() override;
  TBitmap(const TBitmap& Other);
  TBitmap& operator=(const TBitmap& Other);

  int Width() const;
  int Height() const;
  void SetSize(int Width, int Height);
  void SetWidth(int Value) { SetSize(Value, Height()); }
  void SetHeight(int Value) { SetSize(Width(), Value); }
  bool Empty() const;
  TCanvas& Canvas();
  // The colour that counts as transparent when the bitmap is drawn on
  // something (clNone: opaque).
  TColor TransparentColor = clNone;

  // Windows bitmap files; false when the file cannot be written or read.
  bool SaveToFile(const std::string& FileName) const;
  bool LoadFromFile(const std::string& FileName);
  void Assign(const TBitmap& Other);

  QImage& Image();
  const QImage& Image() const;

 private:
  std::unique_ptr<QImage> fImage;
  std::unique_ptr<TCanvas> fCanvas;
};

}  // namespace zq::ui
