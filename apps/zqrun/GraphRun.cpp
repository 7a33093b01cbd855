#include "apps/zqrun/GraphRun.h"

#include "apps/zqrun/ViewModel.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>

#include <QImage>
#include <QString>
#include <QWidget>

#include "graphs/filter/FilterGraphs.h"
#include "graphs/gradient/GradientGraphs.h"
#include "graphs/filter/GraphWindowFactory.h"
#include "graphs/variables/GraphSettingsOfForm.h"
#include "graphs/variables/GraphWindowLists.h"
#include "graphs/variables/ModelGraphVars.h"
#include "graphs/variables/VarGraphs.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Forms.h"
#include "sim/core/model/SimulatorOptions.h"
#include "sim/integration/driver/BatchRun.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "simshell/ui/StandardGraphWindow.h"

namespace zq::apps {

namespace {

bool WritePicture(graphs::TZQVarGraphs& Window, const std::string& File) {
  Window.RefreshGraphs();
  ui::Application().ProcessMessages();
  if (Window.Widget()->grab().save(QString::fromStdString(File), "PNG")) return true;
  std::cerr << "zqrun: the picture " << File << " cannot be written\n";
  return false;
}

}  // namespace

int GraphRun(const sim::TBatchOptions& Options, const std::string& ListFile, const std::string& PictureFile, int Width,
             int Height, const std::string& ParamsFile, bool Gradient) {
  if (!DisplayOrOffscreen(PictureFile, "graph window")) return 1;
  const bool stored = Options.ModelDirs.empty() && !ListFile.empty();
  if (Options.ModelDirs.empty() && !stored) {
    std::cerr << "zqrun: --graph needs a model directory or a .tgr file\n";
    return 2;
  }
  std::error_code ec;
  if (!ListFile.empty() && !std::filesystem::is_regular_file(ListFile, ec)) {
    std::cerr << "zqrun: Cannot read the file " << ListFile << "\n";
    return 1;
  }
  if (!ParamsFile.empty() && !std::filesystem::is_regular_file(ParamsFile, ec)) {
    std::cerr << "zqrun: Cannot read the file " << ParamsFile << "\n";
    return 1;
  }
  ui::InitWindowingLayer();
  graphs::InstallResultWindowWalks();
  graphs::InstallGraphSettingsOfForm();
  simshell::InstallGraphWindowShell();
  graphs::TZQFilterGraphs* window =
      Gradient ? graphs::NewGradientWindow(nullptr, false) : graphs::CreateFilterGraphWindow(nullptr, false);
  window->SetCaption(window->Caption() + " - " + (stored ? ListFile : Options.ModelDirs.front()));
  const int list = window->ContainerSize() + window->SplitterBasic->Width();
  window->SetClientSize(Width + list, Height + window->StatusBar->Height() + window->PanelSencetive->Height());
  window->DisplayLegend = true;
  // "Текущие настройки - по умолчанию" of the parameter dialog.
  window->onOptionsChanged = [](TObject* Form) {
    if (sim::SimulatorOptions) sim::SimulatorOptions->GraphWindowOptionsAreChanged(Form);
  };
  if (!ParamsFile.empty()) window->ReadWindowParameters(ParamsFile);
  int code = 0;
  std::string error;
  if (stored) {
    if (!graphs::AddVariablesFromFile(*window, ListFile, error)) {
      std::cerr << "zqrun: " << error << "\n";
      code = 1;
    }
    window->Show();
    window->SetFullView(false);
  } else {
    // The variables are made once the model is open, at the start of its
    // run; the window is fed at time 0 and at every output point, after the
    // window messages were pumped.
    bool made = false;
    auto& f = sim::IntegrationFunctions;
    const auto oldPrepare = f.PrepareForIntegration;
    const auto oldStore = f.StoreStepResults;
    f.PrepareForIntegration = [&](int Kind) {
      if (oldPrepare) oldPrepare(Kind);
      if (made) return;
      made = true;
      if (ListFile.empty())
        graphs::AddCoordinateVariables(*window);
      else if (!graphs::AddVariablesFromFile(*window, ListFile, error))
        code = 1;
      window->Show();
    };
    f.StoreStepResults = [oldStore] {
      if (oldStore) oldStore();
      ui::Application().ProcessMessagesThrottled();
    };
    graphs::BindResultWindowsToRun();
    sim::TBatchOptions one = Options;
    one.ModelDirs.resize(1);
    code = std::max(code, sim::RunModelDirectories(one, std::cout, std::cerr));
    f.PrepareForIntegration = oldPrepare;
    f.StoreStepResults = oldStore;
    // A recording the person started during the run ends with it.
    window->SaveAnimation();
    if (!error.empty()) std::cerr << "zqrun: " << error << "\n";
    // The model is gone: nothing feeds the window any more.
    graphs::GraphWindowList().clear();
  }
  if (!PictureFile.empty()) {
    window->Show();
    ui::Application().ProcessMessages();
    if (!WritePicture(*window, PictureFile)) code = 1;
    window->CanClose = false;
    delete window;
  } else {
    window->ShowModal();  // closing frees the window
    ui::Application().ProcessMessages();
  }
  return code;
}

}  // namespace zq::apps
