/*
 * Opens one fluid of an XML fluid database in the density or rheology editor and either pictures
 * the window or saves an accepted edit. The file is checked first, then loaded, and the chosen
 * fluid stays inside the local database object, so an edit made through the fluid pointer is what
 * the later save writes out. Failures return 1 with a message before any window exists where
 * possible, and the picture path returns before the saving code is reached.
 */
#include "apps/zqrun/FluidEditor.h"

#include <QPixmap>
#include <QString>
#include <QWidget>

#include <filesystem>
#include <iostream>
#include <memory>

#include "apps/zqrun/ProgramStrings.h"
#include "apps/zqrun/ViewModel.h"
#include "modules/drillstring/fluid/Fluid.h"
#include "modules/drillstring/ui/PVTDataEditorForm.h"
#include "modules/drillstring/ui/RheologyDataEditorForm.h"
#include "platform/rtl/Exception.h"
#include "platform/ui/Controls.h"

namespace zq::apps {

namespace ds = modules::drillstring;

int FluidEditorCommand(const std::string& FileName, const std::string& Caption, bool Rheology,
                       const std::string& PictureFile) {
  LoadProgramStrings();
  if (!InputFileExists(FileName, "the fluid database")) return 1;
  ds::TXMLDocument doc;
  // The root element is tested on a separate parse, so XML of another kind is refused here and the
  // database loader only sees a file with the expected root.
  if (!doc.LoadFromFile(FileName) || doc.DocumentElement().NodeName() != "FluidDatabase") {
    std::cerr << "zqrun: " << FileName << " is no fluid database\n";
    return 1;
  }
  ds::TFluidDatabase db;
  try {
    db.LoadFromFile(FileName, false);
  } catch (const Exception& e) {
    std::cerr << "zqrun: " << FileName << ": " << e.Message() << "\n";
    return 1;
  }
  // Without a caption, fluid 0 is taken only if the count is above zero. With one, the cast gives
  // null for an item that is not a fluid, and the test below reports it like a missing name.
  ds::TFluid* fluid = Caption.empty() ? (db.Count() > 0 ? db.Fluid(0) : nullptr)
                                      : dynamic_cast<ds::TFluid*>(db.GetItemByCaption(Caption));
  if (!fluid) {
    std::cerr << "zqrun: " << FileName << " holds no fluid"
              << (Caption.empty() ? std::string() : " named \"" + Caption + "\"") << "\n";
    return 1;
  }
  if (!DisplayOrOffscreen(PictureFile, "fluid editor")) return 1;
  ui::InitWindowingLayer();
  if (!PictureFile.empty()) {
    // The base pointer lets both editors share the picture code. The form is filled directly from
    // the fluid's data and freed on either return.
    std::unique_ptr<ui::TForm> form;
    if (Rheology) {
      auto f = std::make_unique<ds::TRheologyDataEditorForm>(nullptr);
      f->Init(*fluid->RheologyModelData);
      form = std::move(f);
    } else {
      auto f = std::make_unique<ds::TPVTDataEditorForm>(nullptr);
      f->Init(*fluid->DensityPVTData);
      form = std::move(f);
    }
    form->Show();
    ui::Application().ProcessMessages();
    if (!form->Widget()->grab().save(QString::fromStdString(PictureFile), "PNG")) {
      std::cerr << "zqrun: the picture " << PictureFile << " cannot be written\n";
      return 1;
    }
    return 0;
  }
  ds::InstallPVTDataEditor();
  ds::InstallRheologyDataEditor();
  const bool changed = Rheology ? fluid->ShowRheologyDataEditor(nullptr, false) : fluid->ShowPVTDataEditor(nullptr, false);
  // Both editors are freed whichever was used; deleting a null pointer does nothing.
  delete ds::PVTDataEditorForm();
  delete ds::RheologyDataEditorForm();
  if (!changed) {
    std::cout << fluid->Caption() << ": unchanged\n";
    return 0;
  }
  // A change of the installation's database goes to the user's own copy.
  const std::string target = ds::FluidDatabaseWriteFile(FileName);
  if (target.empty()) {
    std::cerr << "zqrun: " << FileName
              << " belongs to the installation and the user's configuration folder is unknown (neither HOME nor "
                 "XDG_CONFIG_HOME is set): the change cannot be written\n";
    return 1;
  }
  // The target can differ from FileName, so the message below names the target.
  if (!db.SaveToXMLFile(target)) {
    std::cerr << "zqrun: cannot write the fluid database " << target << "\n";
    return 1;
  }
  std::cout << fluid->Caption() << ": " << (Rheology ? "rheology" : "density") << " data written to " << target
            << "\n";
  return 0;
}

}  // namespace zq::apps
