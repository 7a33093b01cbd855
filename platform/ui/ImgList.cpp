/*
 * Keeps pictures of one common size together with the icon name each came from, in two parallel
 * vectors that must grow, shrink and be cleared together. Pictures pass through Fit on their way
 * in, so drawing can rely on the list's width and height. Replace, Delete and Image throw on a bad
 * index, whereas the drawing and query functions return quietly with nothing done or an empty
 * result.
 */
#include "platform/ui/ImgList.h"

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include "platform/rtl/Exception.h"

namespace zq::ui {

TImageList::TImageList(TComponent* Owner) : TComponent(Owner) {}

TImageList::TImageList(TComponent* Owner, int Width, int Height) : TComponent(Owner), fWidth(Width), fHeight(Height) {}

TImageList::~TImageList() = default;

void TImageList::SetSize(int Width, int Height) {
  // Setting the current size again keeps the pictures; a real change drops them, since they were
  // fitted to the old size.
  if (Width == fWidth && Height == fHeight) return;
  fWidth = Width;
  fHeight = Height;
  fImages.clear();
  fNames.clear();
}

// Stretches to exactly W × H without keeping proportions: a 32 × 16 source in a 16 × 16 list is
// squeezed to half its width.
static QImage Fit(const QImage& Source, int W, int H) {
  QImage img = Source.convertToFormat(QImage::Format_ARGB32);
  if (img.width() != W || img.height() != H) img = img.scaled(W, H, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  return img;
}

int TImageList::Add(const TBitmap& Image) {
  // A bitmap with its own transparent colour is masked here, so callers need not choose AddMasked
  // themselves.
  if (Image.TransparentColor != clNone) return AddMasked(Image, Image.TransparentColor);
  fImages.push_back(Fit(Image.Image(), fWidth, fHeight));
  fNames.emplace_back();
  return Count() - 1;
}

int TImageList::AddMasked(const TBitmap& Image, TColor MaskColor) {
  QImage img = Image.Image().convertToFormat(QImage::Format_ARGB32);
  // The alpha byte is left out of the comparison, so a pixel matches on its colour alone.
  const uint32_t key = ColorToArgb(MaskColor) & 0xFFFFFF;
  for (int y = 0; y < img.height(); ++y) {
    auto* line = reinterpret_cast<uint32_t*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x)
      if ((line[x] & 0xFFFFFF) == key) line[x] = 0;
  }
  // Scaling follows masking because smooth scaling blends neighbouring pixels, and blended edges
  // would no longer equal the key colour.
  fImages.push_back(Fit(img, fWidth, fHeight));
  fNames.emplace_back();
  return Count() - 1;
}

void TImageList::Replace(int Index, const TBitmap& Image) {
  if (Index < 0 || Index >= Count()) throw EListError("Image index out of bounds");
  fImages[size_t(Index)] = Fit(Image.Image(), fWidth, fHeight);
  fNames[size_t(Index)].clear();
}

int TImageList::AddIcon(const std::string& Name, const TBitmap& Image) {
  fImages.push_back(Fit(Image.Image(), fWidth, fHeight));
  fNames.push_back(Name);
  return Count() - 1;
}

void TImageList::ReplaceByIcon(int Index, const std::string& Name, const TBitmap& Image) {
  // Replace comes first: it throws on a bad index before fNames is touched, and it clears the old
  // name, which would wipe one set earlier.
  Replace(Index, Image);
  fNames[size_t(Index)] = Name;
}

const std::string& TImageList::IconName(int Index) const {
  // A static string gives the returned reference something lasting to point at when the index is
  // out of range.
  static const std::string none;
  return Index >= 0 && Index < Count() ? fNames[size_t(Index)] : none;
}

void TImageList::Delete(int Index) {
  if (Index < 0 || Index >= Count()) throw EListError("Image index out of bounds");
  // Later pictures move down by one: after deleting 1, the former picture 2 answers to index 1.
  fImages.erase(fImages.begin() + Index);
  fNames.erase(fNames.begin() + Index);
}

void TImageList::Clear() {
  fImages.clear();
  fNames.clear();
}

const QImage& TImageList::Image(int Index) const {
  if (Index < 0 || Index >= Count()) throw EListError("Image index out of bounds");
  return fImages[size_t(Index)];
}

bool TImageList::GetBitmap(int Index, TBitmap& Bitmap) const {
  if (Index < 0 || Index >= Count()) return false;
  Bitmap.SetSize(fWidth, fHeight);
  QImage& dst = Bitmap.Image();
  // The white ground shows through transparent pixels, so the copy does not keep the picture's
  // transparency.
  dst.fill(Qt::white);
  QPainter p(&dst);
  p.drawImage(0, 0, fImages[size_t(Index)]);
  return true;
}

void TImageList::Draw(TCanvas& Canvas, int X, int Y, int Index, bool Enabled) const {
  if (Index < 0 || Index >= Count()) return;
  TBitmap b;
  // The disabled look is made by QIcon from the normal picture at each call; no second set is
  // stored.
  b.Image() = Enabled ? fImages[size_t(Index)] : QIcon(QPixmap::fromImage(fImages[size_t(Index)]))
                                                    .pixmap(fWidth, fHeight, QIcon::Disabled)
                                                    .toImage();
  // Keep transparency: draw through the canvas' painter.
  Canvas.StretchDraw({X, Y, X + fWidth, Y + fHeight}, b);
}

QIcon TImageList::Icon(int Index) const {
  if (Index < 0 || Index >= Count()) return {};
  return QIcon(QPixmap::fromImage(fImages[size_t(Index)]));
}

void AddSignPictures(TImageList& List, std::initializer_list<const char*> Signs) {
  const int w = List.Width(), h = List.Height();
  for (const char* s : Signs) {
    TBitmap b(w, h);
    TCanvas& c = b.Canvas();
    c.Brush.Color = clSilver;
    c.FillRect({0, 0, w, h});
    c.Font.SetColor(clNavy);
    c.Font.SetStyle({fsBold});
    // The text offset is fixed and does not scale with the list's size.
    c.TextOut(6, 2, s);
    List.Add(b);
  }
}

}  // namespace zq::ui
