#include "apps/zqrun/GraphRun.h"

#include "apps/zqrun/ViewModel.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>

#include <QImage>
#include <QString>
#include <QWidget>

#include "graphs/filter/FilterGraphs.h"
#include "graphs/gradient/GradientGraphs.h"
#include "graphs/histogram/HistogramForm.h"
#include "graphs/filter/GraphWindowFactory.h"
#include "graphs/variables/GraphSettingsOfForm.h"
#include "graphs/variables/GraphWindowLists.h"
#include "graphs/variables/ModelGraphVars.h"
#include "graphs/variables/VarGraphs.h"
#include "graphs/variables/GraphVar.h"
#include "modules/irregularities/RPCData.h"
#include "modules/irregularities/ui/RPCConvertForm.h"
#include "base/Startup.h"
#include "platform/rtl/Strings.h"
#include "results/ValuesImport.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Forms.h"
#include "sim/core/model/SimulatorOptions.h"
#include "sim/integration/driver/BatchRun.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "simshell/ui/StandardGraphWindow.h"

namespace zq::apps {

namespace {

// A histogram window of the graph window's variables, each a copy fed from
// the same source; it leaves the histogram-window list when it is freed.
graphs::THistogramForm* HistogramOf(graphs::TZQVarGraphs& Window, int Width, int Height,
                                    graphs::THistogramForm*& Alive) {
  graphs::THistogramForm* h = graphs::CreateHistogramWindow(nullptr);
  const auto destroyed = h->OnDestroyWindow;
  h->OnDestroyWindow = [&Alive, destroyed](TObject* Sender) {
    if (destroyed) destroyed(Sender);
    Alive = nullptr;
  };
  h->SetGraphCaption(Window.Caption());
  h->SetClientSize(Width + h->lvVariables->Width() + h->Splitter1->Width(),
                   Height + h->StatusBar->Height() + h->PanelTools->Height() + h->PanelSencetive->Height());
  for (int i = 0; i < Window.Count(); ++i) h->AddVariableFromDrop(Window.Vars(i));
  Alive = h;
  return h;
}

// The curves of a file read by the variable lists' readers, as static
// variables of the window.
class TWindowSink : public results::TValuesSink {
 public:
  explicit TWindowSink(graphs::TZQVarGraphs& Window) : fWindow(Window) {}
  void AddVariable(results::TStaticGraphVar V) override {
    fWindow.CreateGraphVar(V.X, V.Y, V.Name, ui::clBlack, true, false, 0)->SetStatic(true);
  }
  void BeginUpdate() override { fWindow.BeginUpdate(); }
  void EndUpdate() override { fWindow.EndUpDate(); }

 private:
  graphs::TZQVarGraphs& fWindow;
};

// The question of the variable list. Interactive: the conversion window
// (Cancel loads nothing and is no failure). Unattended: every channel takes
// the conversion its unit text names, and the samples are converted (the
// window's defaults).
bool ReadRPCChannels(graphs::TZQVarGraphs& Window, const std::string& FileName, bool Interactive) {
  TWindowSink sink(Window);
  bool cancelled = false;
  sink.BeginUpdate();
  const bool read = results::DoReadRPCFile(sink, FileName, [&](results::TRPCReader& Reader) {
    if (Interactive) {
      const int answer = modules::irregularities::AskRPCConversion(Reader);
      cancelled = answer == ui::mrCancel;
      return answer;
    }
    if (auto* d = dynamic_cast<modules::irregularities::TRPCData*>(&Reader))
      for (modules::irregularities::TRPCChannel& c : d->ChannelList()) c.SetSIType();
    return int(ui::mrOk);
  });
  sink.EndUpdate();
  if (cancelled) return true;
  if (!read) std::cerr << "zqrun: the file " << FileName << " was not read\n";
  return read;
}

// The plotted values as text, a line per point of every variable: its name,
// the abscissa and the value, separated by tabs.
bool WriteValues(graphs::TZQVarGraphs& Window, const std::string& File) {
  std::FILE* out = std::fopen(File.c_str(), "w");
  if (!out) {
    std::cerr << "zqrun: the file " << File << " cannot be written\n";
    return false;
  }
  for (int i = 0; i < Window.Count(); ++i) {
    graphs::TCustomGraphVar* v = Window.GetVars(i);
    results::TSingleArray x, y;
    v->GetValues(x, y);
    const std::string name = v->GetName();
    for (size_t k = 0; k < x.size() && k < y.size(); ++k)
      std::fprintf(out, "%s\t%.9g\t%.9g\n", name.c_str(), double(x[k]), double(y[k]));
  }
  return std::fclose(out) == 0;
}

bool WritePicture(graphs::TZQVarGraphs& Window, const std::string& File) {
  if (LowerCase(std::filesystem::path(File).extension().string()) == ".txt") return WriteValues(Window, File);
  Window.RefreshGraphs();
  ui::Application().ProcessMessages();
  if (Window.Widget()->grab().save(QString::fromStdString(File), "PNG")) return true;
  std::cerr << "zqrun: the picture " << File << " cannot be written\n";
  return false;
}

}  // namespace

int GraphRun(const sim::TBatchOptions& Options, const std::string& ListFile, const std::string& PictureFile, int Width,
             int Height, const std::string& ParamsFile, bool Gradient, bool Histogram) {
  if (!DisplayOrOffscreen(PictureFile, "graph window")) return 1;
  const bool stored = Options.ModelDirs.empty() && !ListFile.empty();
  if (Options.ModelDirs.empty() && !stored) {
    std::cerr << "zqrun: --graph needs a model directory or a .tgr or .rsp file\n";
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
  // The gradient window offers its switch between Cartesian and polar
  // coordinates and its colour-scheme button here.
  if (auto* gradient = dynamic_cast<graphs::TZQGradientGraphs*>(window)) {
    gradient->SetPolarCSEvailable(true);
    gradient->btnColorScheme->SetVisible(true);
  }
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
  graphs::THistogramForm* histogram = nullptr;
  if (stored && LowerCase(std::filesystem::path(ListFile).extension().string()) == ".rsp") {
    // The channels of an RPC III file, one static variable each, in SI
    // units where the channel's unit text names a conversion.
    // Unattended (/b or a picture to write): the messages are logged.
    const bool oldBatch = base::BatchMode;
    if (Options.Batch || !PictureFile.empty()) base::BatchMode = true;
    if (!ReadRPCChannels(*window, ListFile, !base::BatchMode)) code = 1;
    base::BatchMode = oldBatch;
    window->Show();
    window->SetFullView(false);
  } else if (stored) {
    if (!graphs::AddVariablesFromFile(*window, ListFile, error)) {
      std::cerr << "zqrun: " << error << "\n";
      code = 1;
    }
    window->Show();
    window->SetFullView(false);
    if (Histogram) {
      HistogramOf(*window, Width, Height, histogram)->EnablePlayer();
      histogram->Show();
      histogram->SetFullView();
    }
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
      if (Histogram) HistogramOf(*window, Width, Height, histogram)->Show();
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
    // The model is gone: nothing feeds the windows any more.
    graphs::GraphWindowList().clear();
    graphs::HistogramWindowList().clear();
    if (histogram) {
      histogram->EnablePlayer();
      histogram->SetFullView();
    }
  }
  if (!PictureFile.empty()) {
    window->Show();
    ui::Application().ProcessMessages();
    if (!WritePicture(*window, PictureFile)) code = 1;
    if (histogram) {
      // The histogram's picture beside the graph's: <name>_histogram.png.
      std::filesystem::path file(PictureFile);
      file.replace_filename(file.stem().string() + "_histogram.png");
      histogram->Show();
      histogram->Refresh();
      ui::Application().ProcessMessages();
      if (!histogram->Widget()->grab().save(QString::fromStdString(file.string()), "PNG")) {
        std::cerr << "zqrun: the picture " << file.string() << " cannot be written\n";
        code = 1;
      }
      delete histogram;
    }
    window->CanClose = false;
    delete window;
  } else {
    window->ShowModal();  // closing frees the window
    ui::Application().ProcessMessages();
    delete histogram;  // still open after the graph window closed
  }
  return code;
}

}  // namespace zq::apps
