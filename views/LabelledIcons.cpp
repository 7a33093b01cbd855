#include "views/LabelledIcons.h"

#include <QFont>
#include <QImage>
#include <QPainter>

namespace zq::views {

namespace {
// The colour of the background, left out when the icon is drawn.
constexpr QRgb KeyColour = qRgb(255, 0, 255);
}  // namespace

std::string LabelledIconLabel(int Index) {
  switch (Index) {
    case 0: return "P";
    case 1: return "J";
    case 2: return "F";
    case 3: return "L";
    case 4: return "CM";
    case 5: return "J*";
    case 8: return "B";
    case 9: return "R";
    case 10: return "Fr";
    case 11: return "G";
    case 13: return "S";
    case 28: return "T";
    default: return Index >= 0 && Index < LabelledIconCount ? std::to_string(Index) : "";
  }
}

ui::TBitmap LabelledIcon(int Index) {
  ui::TBitmap b;
  if (Index < 0 || Index >= LabelledIconCount) return b;
  const int n = LabelledIconSize;
  QImage img(n, n, QImage::Format_RGB32);
  img.fill(KeyColour);
  QPainter p(&img);
  // Hard edges: a blended edge would mix in the key colour.
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setRenderHint(QPainter::TextAntialiasing, false);
  // Neighbouring numbers in well separated hues, never the key's magenta.
  const int hue = (Index * 83) % 280;
  p.setPen(QColor(0, 0, 0));
  p.setBrush(QColor::fromHsv(hue, 220, 200));
  p.drawRoundedRect(QRect(0, 0, n - 1, n - 1), 3, 3);
  QFont f("DejaVu Sans");
  f.setBold(true);
  const std::string label = LabelledIconLabel(Index);
  f.setPixelSize(label.size() > 1 ? 8 : 11);
  f.setStyleStrategy(QFont::NoAntialias);
  p.setFont(f);
  p.setPen(QColor(255, 255, 255));
  p.drawText(QRect(0, 0, n, n), Qt::AlignCenter, QString::fromStdString(label));
  p.end();
  b.Image() = img;
  return b;
}

}  // namespace zq::views
