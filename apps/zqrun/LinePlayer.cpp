/*
 * Runs the pneumatic line test player alone, modally or for a single picture. The program strings
 * are loaded before the form is created, and the two ways differ in who frees it: the picture path
 * deletes it here, the modal path leaves that to closing.
 */
#include "apps/zqrun/LinePlayer.h"

#include <QPixmap>
#include <QString>
#include <QWidget>

#include <iostream>

#include "apps/zqrun/ProgramStrings.h"
#include "apps/zqrun/ViewModel.h"
#include "modules/pneumatics/ui/PSLinePlayerForm.h"
#include "platform/ui/Controls.h"

namespace zq::apps {

namespace ps = modules::pneumatics;

int LinePlayerCommand(const std::string& PictureFile) {
  LoadProgramStrings();
  if (!DisplayOrOffscreen(PictureFile, "line test player")) return 1;
  ui::InitWindowingLayer();
  ps::TPSLinePlayerForm* form = ps::ShowPSLinePlayer(nullptr);
  if (!PictureFile.empty()) {
    form->Show();
    ui::Application().ProcessMessages();
    // The outcome is kept in a local because the form is deleted before the outcome is tested.
    const bool written = form->Widget()->grab().save(QString::fromStdString(PictureFile), "PNG");
    delete ps::PSLinePlayerForm;
    if (!written) {
      std::cerr << "zqrun: the picture " << PictureFile << " cannot be written\n";
      return 1;
    }
    return 0;
  }
  form->ShowModal();  // closing frees the window
  // Pending events are handled once more before returning, so work queued by the closing is
  // carried out.
  ui::Application().ProcessMessages();
  return 0;
}

}  // namespace zq::apps
