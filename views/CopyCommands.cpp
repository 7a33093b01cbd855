// Copies of an animation window's picture to the clipboard and to bitmap
// files.
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <cstring>

#include "base/FileDialogs.h"
#include "base/Startup.h"
#include "base/ui/CanvasUtils.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/CommonDialogs.h"
#include "views/AnimationWindow.h"

namespace zq::views {

// Takes the picture from the framebuffer when it can be read, otherwise from a grab of the widget.
// False means that neither gave an image.
bool TAnimationWindow::CaptureView(ui::TBitmap& Bitmap) {
  std::vector<uint8_t> rgba;
  int w = 0, h = 0;
  if (PaintBox->ReadFramebuffer(rgba, w, h) && w > 0 && h > 0) {
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
      auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
      // Four bytes a pixel without row padding: with w = 100, row 2 starts at byte 800. The size_t
      // casts keep the product out of int range limits. Alpha is skipped, as qRgb makes each pixel
      // opaque.
      const uint8_t* p = &rgba[size_t(y) * size_t(w) * 4];
      for (int x = 0; x < w; ++x, p += 4) row[x] = qRgb(p[0], p[1], p[2]);
    }
    Bitmap.Image() = std::move(img);
    return true;
  }
  const QImage img = PaintBox->Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  if (img.isNull()) return false;
  Bitmap.Image() = img;
  return !Bitmap.Empty();
}

void TAnimationWindow::miClipboardClick(TObject*) {
  ui::Application().ProcessMessages();
  // Tag carries the target to the timer handler: 0 is the clipboard, 1 a file.
  CopyBmpTimer->Tag = 0;
  CopyBmpTimer->SetEnabled(true);
}

void TAnimationWindow::miFileClick(TObject*) {
  ui::Application().ProcessMessages();
  CopyBmpTimer->Tag = 1;
  CopyBmpTimer->SetEnabled(true);
}

void TAnimationWindow::CopyBmpTimerTimer(TObject*) {
  // Switched off before messages are processed, so one click gives one copy and the timer cannot
  // fire again under the file dialog.
  CopyBmpTimer->SetEnabled(false);
  ui::Application().ProcessMessages();
  FormPaint();
  ui::Application().ProcessMessages();
  FormPaint();
  ui::Application().ProcessMessages();
  ui::TBitmap picture;
  if (!CaptureView(picture)) return;
  if (CopyBmpTimer->Tag == 0) {
    ui::Clipboard().Assign(picture);
    return;
  }
  std::string dir = !base::LastBitmapDirectory.empty() ? base::LastBitmapDirectory : base::GetModelDirectory();
  std::string name = base::ActiveModelName;
  if (!base::SelectFileToSave(dir, name, "*.bmp", 0)) return;
  base::LastBitmapDirectory = dir;
  // The length test keeps substr within the name. "view" becomes "view.bmp", while "a.BMP" stays,
  // as SameText ignores case.
  if (name.size() < 4 || !SameText(name.substr(name.size() - 4), ".bmp")) name += ".bmp";
  picture.SaveToFile(dir + "/" + name);
}

}  // namespace zq::views
