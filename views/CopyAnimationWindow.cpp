#include "views/CopyAnimationWindow.h"

#include <QImage>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <cstdio>
#include <filesystem>

namespace zq::views {

TCopyAnimationWindow::TCopyAnimationWindow(ui::TComponent* Owner) : TAnimationWindow(Owner) {}

void TCopyAnimationWindow::SetRecordFolder(const std::string& Folder) {
  fRecordFolder = Folder;
  fFramesRecorded = 0;
  fRecordFailures = 0;
  if (Folder.empty()) return;
  std::error_code ec;
  std::filesystem::create_directories(Folder, ec);
}

void TCopyAnimationWindow::CopyAFile() {
  if (!Recording()) return;
  char name[32];
  std::snprintf(name, sizeof name, "frame%05d.png", fFramesRecorded);
  const std::string file = (std::filesystem::path(fRecordFolder) / name).string();
  if (!PaintBox->Widget()->grab().save(QString::fromStdString(file), "PNG")) {
    ++fRecordFailures;
    return;
  }
  ++fFramesRecorded;
  if (OnFrameRecorded) OnFrameRecorded(file);
}

}  // namespace zq::views
