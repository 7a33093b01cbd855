#include "apps/zqrun/LinearWindows.h"

#include <QPixmap>
#include <QString>
#include <QWidget>

#include <filesystem>
#include <iostream>

#include "apps/zqrun/ViewModel.h"
#include "base/ui/BaseWindows.h"
#include "linan/ui/FreqRootForm.h"
#include "linan/ui/LinForm.h"
#include "platform/Dialogs.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Forms.h"
#include "sim/integration/driver/BatchRun.h"

namespace zq::apps {

int ShowLinearAnalysisWindow(const std::string& ModelDir, int Form, const std::string& PictureFile) {
  if (!DisplayOrOffscreen(PictureFile, "linear-analysis window")) return 1;
  ui::InitWindowingLayer();
  base::InstallBaseWindows();
  std::string error;
  const std::filesystem::path dir = std::filesystem::path(ModelDir).lexically_normal();
  if (!sim::BatchRunHooks.OpenModel || !sim::BatchRunHooks.OpenModel(dir.string(), error)) {
    std::cerr << "zqrun: cannot open " << ModelDir << ": " << (error.empty() ? "the model cannot be read" : error)
              << "\n";
    return 1;
  }
  ui::TCustomForm* window = nullptr;
  linan::TFreqRootForm* frequencies = nullptr;
  linan::TLinForm* equilibrium = nullptr;
  if (Form == 0)
    window = frequencies = new linan::TFreqRootForm(nullptr);
  else
    window = equilibrium = new linan::TLinForm(nullptr);
  bool gone = false;
  auto destroyed = [&gone](TObject*) { gone = true; };
  if (frequencies) frequencies->onDestroyEx = destroyed;
  if (equilibrium) equilibrium->onDestroyEx = destroyed;
  int code = 0;
  if (PictureFile.empty()) {
    window->ShowModal();
    // A close that freed the window does it once the events are handled.
    ui::Application().ProcessMessages();
  } else {
    // Unattended: every message is answered with OK (No to questions).
    auto old = platform::SetMessageHandler([](const platform::TMessageRequest& r) {
      std::cout << "message: " << r.Text << "\n";
      return platform::TMessageAnswer{r.Buttons.Contains(platform::mbYes) ? platform::mrNo : platform::mrOk, false};
    });
    window->Show();
    if (frequencies) {
      frequencies->chkEV->SetChecked(true);
      frequencies->btnComputeClick();
      for (double w : frequencies->NaturalFrequencies) std::cout << "frequency " << w / (2 * M_PI) << " Hz\n";
    } else {
      equilibrium->btnSteadyStartClick();
      std::cout << equilibrium->lbError->Caption() << "\n";
    }
    ui::Application().ProcessMessages();
    if (gone || !window->Widget()->grab().save(QString::fromStdString(PictureFile), "PNG")) {
      std::cerr << "zqrun: the picture " << PictureFile << " cannot be written\n";
      code = 1;
    }
    platform::SetMessageHandler(old);
  }
  if (!gone) delete window;
  if (sim::BatchRunHooks.FreeModel) sim::BatchRunHooks.FreeModel();
  return code;
}

}  // namespace zq::apps
