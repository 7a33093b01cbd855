#include "shell/ShellStartup.h"

#include <exception>
#include <memory>

#include "base/FileDialogs.h"
#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/ReadUtil.h"
#include "base/Startup.h"
#include "cad/LibraryEntry.h"
#include "expr/ZQFunctions.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Format.h"
#include "shell/main/MainForm.h"

namespace zq::shell {

std::string SampleModelsFolder() { return base::LibraryDirectory + PathDelim + "Модели"; }

void ReadModelCommand() {
  try {
    std::string dir = SampleModelsFolder(), file;
    if (!base::SelectFileToOpen(dir, file, "*.zqd", {}, true, 0)) return;
    const std::string path = dir + PathDelim + file;
    // A model that does not read opens nothing, so a partial model can never
    // be saved over its file.
    model::TZQMBSObject* model = ReadModelForEditor(path);
    if (!model) return;
    TMainForm main(nullptr);
    if (main.Terminated) {
      delete model;
      return;
    }
    main.PathName = dir;
    main.OpenFromCad(model);
    // The editor has closed: what is still open is asked about and closed.
    main.CanCloseAllModels();
    main.CloseAllModels();
  } catch (const std::exception& e) {
    if (MainForm)
      MainForm->ApplicationEventsException(e);
    else
      base::ShowProgramMessage(base::LocalisedStrings(2386) + "\n\n" + e.what(), base::mtError, {base::mbOK}, 0,
                               false);
  } catch (...) {
    base::ShowProgramMessage(base::LocalisedStrings(2386), base::mtError, {base::mbOK}, 0, false);
  }
}

void InstallShell() {
  base::ProgramMode = 1;
  expr::FunctionServices.CurrentModelObject = []() -> TObject* { return MainForm ? MainForm->ActiveMBSProject() : nullptr; };
  cad::ReadModelCommand = [] { ReadModelCommand(); };
}

void RemoveShell() {
  cad::ReadModelCommand = nullptr;
  expr::FunctionServices.CurrentModelObject = nullptr;
}

}  // namespace zq::shell
