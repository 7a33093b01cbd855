/*
 * Shows the irregularity generator for a vehicle kind given as text, either modally or just long
 * enough to save its picture. The text is resolved before any window work, so a wrong kind ends
 * without a display being needed.
 */
#include "apps/zqrun/IrregularityWindow.h"

#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <iostream>

#include "apps/zqrun/ViewModel.h"
#include "base/ui/BaseWindows.h"
#include "modules/irregularities/ui/TrackForm.h"
#include "platform/ui/Controls.h"

namespace zq::apps {

int ShowIrregularityWindow(const std::string& Kind, const std::string& PictureFile) {
  using namespace modules::irregularities;
  TVehicleTypeIrr kind;
  if (Kind.empty() || Kind == "none")
    kind = vtiNone;
  else if (Kind == "loco")
    kind = vtiLoco;
  else if (Kind == "car")
    kind = vtiCar;
  else if (Kind == "monorail")
    kind = vtiMonorail;
  else if (Kind == "tracked")
    kind = vtiTrackedVehicle;
  else {
    std::cerr << "zqrun: unknown vehicle kind \"" << Kind
              << "\" for --irregularities (loco, car, monorail, tracked or none)\n";
    return 1;
  }
  if (!DisplayOrOffscreen(PictureFile, "irregularity generator")) return 1;
  ui::InitWindowingLayer();
  base::InstallBaseWindows();
  auto* window = new TTrackForm(nullptr, kind);
  // Qt clears this pointer when the widget is destroyed. Both branches test it before the delete,
  // so a window that freed itself on closing is not freed twice.
  QPointer<QWidget> guard = window->Widget();
  int code = 0;
  if (!PictureFile.empty()) {
    window->Show();
    ui::Application().ProcessMessages();
    if (!window->Widget()->grab().save(QString::fromStdString(PictureFile), "PNG")) {
      std::cerr << "zqrun: the picture " << PictureFile << " cannot be written\n";
      // A failed save only sets the code, so the window is still freed below.
      code = 1;
    }
    if (guard) delete window;
  } else {
    window->ShowModal();
    if (guard) delete window;
  }
  return code;
}

}  // namespace zq::apps
