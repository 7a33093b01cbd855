#pragma once
// A window's picture with a plain frame and a drawn title bar showing its
// caption, so that a person looking at the file sees the title too. Header
// only: the stand-in host's picture taker, which must not carry the
// windowing layer's code, uses it as well.

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>

namespace zq::ui::testing {

inline QImage TitledPicture(const QImage& Body, const QString& Caption) {
  const int title = 24;
  QImage img(Body.width() + 2, Body.height() + title + 1, QImage::Format_RGB32);
  img.fill(QColor(0x70, 0x80, 0x90));
  QPainter p(&img);
  p.fillRect(1, 1, Body.width(), title - 1, QColor(0xDD, 0xE4, 0xEE));
  QFont f = QApplication::font();
  f.setBold(true);
  p.setFont(f);
  p.setPen(Qt::black);
  p.drawText(QRect(8, 1, Body.width() - 16, title - 1), Qt::AlignVCenter | Qt::AlignLeft, Caption);
  p.drawImage(1, title, Body);
  return img;
}

}  // namespace zq::ui::testing
