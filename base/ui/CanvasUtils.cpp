/*
 * Grabs pixels from a canvas, a paint box or the screen into bitmaps, which go to the clipboard,
 * to a file or back to the caller. Both save functions get their path from ChooseBitmapFile, which
 * shares the remembered folder through LastBitmapDirectory.
 */
#include "base/ui/CanvasUtils.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

#include "base/FileDialogs.h"
#include "base/Startup.h"
#include "platform/Application.h"
#include "platform/ui/CommonDialogs.h"

namespace zq::base {

using namespace ui;

std::string LastBitmapDirectory;

void FreeCanvasUtils() { LastBitmapDirectory.clear(); }

void CopyCanvasRectToClipboard(TCanvas& Canvas, const TRect& Rect) {
  TBitmap b(Rect.Width(), Rect.Height());
  b.Image() = Canvas.Grab(Rect).convertToFormat(QImage::Format_RGB32);
  Clipboard().Assign(b);
}

namespace {
// The file to write: FileName, or the user's choice. False: cancelled.
bool ChooseBitmapFile(const std::string& FileName, std::string& Path) {
  if (!FileName.empty()) {
    // An explicit name forgets the remembered folder, so the next dialog starts at the project's
    // path again.
    LastBitmapDirectory.clear();
    Path = FileName;
    return true;
  }
  std::string dir = !LastBitmapDirectory.empty() ? LastBitmapDirectory
                                                  : ActiveProjectDirectory + "/" + ActiveProjectName;
  std::string name = ActiveProjectName;
  if (!SelectFileToSave(dir, name, "*.bmp", 0)) return false;
  LastBitmapDirectory = dir;
  Path = dir + "/" + name;
  return true;
}
}  // namespace

bool SaveCanvasToBitmap(TCanvas& Canvas, const TRect& Rect, const std::string& FileName) {
  std::string path;
  // Cancelling is not a failure, so it returns true like a successful save.
  if (!ChooseBitmapFile(FileName, path)) return true;
  // Lets pending repaints run before the pixels are grabbed.
  platform::ProcessMessages();
  // The right and bottom edges are included: Left 10 and Right 20 give 11 columns, 10 to 20.
  const int w = Rect.Width() + 1, h = Rect.Height() + 1;
  QImage src = Canvas.Grab({Rect.Left, Rect.Top, Rect.Right + 1, Rect.Bottom + 1});
  TBitmap b(w, h);
  {
    QPainter p(&b.Image());
    p.drawImage(QRect(0, 0, w, h), src);
  }
  return b.SaveToFile(path);
}

bool SavePaintBoxToBitmap(TPaintBox& PaintBox, const std::string& FileName) {
  std::string path;
  if (!ChooseBitmapFile(FileName, path)) return true;
  platform::ProcessMessages();
  TBitmap b(PaintBox.Width(), PaintBox.Height());
  b.Image() = PaintBox.Canvas().Grab(PaintBox.ClientRect()).convertToFormat(QImage::Format_RGB32);
  return b.SaveToFile(path);
}

std::unique_ptr<TBitmap> CaptureScreenRect(const TRect& Rect) {
  auto b = std::make_unique<TBitmap>(Rect.Width(), Rect.Height());
  // Without a screen or a picture the caller still gets a bitmap of the requested size, never
  // null.
  if (QScreen* s = QGuiApplication::primaryScreen()) {
    QPixmap shot = s->grabWindow(0, Rect.Left, Rect.Top, Rect.Width(), Rect.Height());
    if (!shot.isNull()) {
      QPainter p(&b->Image());
      p.drawPixmap(0, 0, shot);
    }
  }
  return b;
}

}  // namespace zq::base
