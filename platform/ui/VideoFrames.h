#pragma once
// A bitmap of the windowing layer as a frame of the video writers (users
// link both zq_platform_ui and zq_platform_video).

#include <QImage>

#include <cstring>

#include "platform/ui/Graphics.h"
#include "platform/video/VideoFiles.h"

namespace zq::ui {

inline video::TRgbImage RgbImageOf(const TBitmap& Bitmap) {
  const QImage img = Bitmap.Image().convertToFormat(QImage::Format_RGB888);
  video::TRgbImage out(img.width(), img.height());
  for (int y = 0; y < img.height(); ++y) std::memcpy(out.At(0, y), img.constScanLine(y), size_t(img.width()) * 3);
  return out;
}

}  // namespace zq::ui
