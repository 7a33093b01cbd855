#include "apps/plugin/Units.h"

#include <cstdint>
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "base/FileDialogs.h"
#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/ReadUtil.h"
#include "base/RegistryPaths.h"
#include "base/Startup.h"
#include "base/ui/BaseWindows.h"
#include "base/ui/CanvasUtils.h"
#include "cad/CadSketches.h"
#include "cad/host/CadExport.h"
#include "cad/host/HostCommands.h"
#include "cad/windows/CadWizardForm.h"
#include "shell/ShellStartup.h"
#include "expr/ContinuumIdentifiers.h"
#include "forms/ExpressionDialog.h"
#include "forms/joints/JointFormServices.h"
#include "numerics/DoHolets.h"
#include "numerics/DyxLin.h"
#include "numerics/DyxSt.h"
#include "expr/Parser.h"
#include "extlib/CallbackTable.h"
#include "extlib/codegen/SyntModel.h"
#include "expr/ZQFunctions.h"
#include "graphics/ArrowElements.h"
#include "graphs/filter/GraphRes.h"
#include "graphics/GraphicObject.h"
#include "linan/LinearMatrices.h"
#include "linan/StaticEquilibrium.h"
#include "linan/ui/AutoCoordForm.h"
#include "linan/ui/LinForm.h"
#include "linan/ui/TireReductionPage.h"
#include "simshell/ui/CustomDataForm.h"
#include "model/elements/DyxInp.h"
#include "modules/adams/ui/AdamsForm.h"
#include "model/forces/ExternalInterface.h"
#include "model/object/ZQMBSObject.h"
#include "platform/ui/Controls.h"
#include "results/Functionals.h"
#include "results/ModelState.h"
#include "results/VariableInfo.h"
#include "results/VariableList.h"
#include "simshell/ConfigText.h"
#include "simshell/ui/SimulationDataModule.h"
#include "simshell/ui/SimulationForm.h"
#include "simshell/ui/TrajectoryWindow.h"
#include "simshell/ui/VariableWindows.h"
#include "model/ui/IdenEditForm.h"
#include "results/ui/VarCorrect.h"
#include "base/ErrorMessages.h"
#include "sim/contact/parametric/HertzTables.h"
#include "sim/contact/polyhedral/ClippingForces.h"
#include "sim/core/KinematicFunctions.h"
#include "modules/ancf/ANCFBody.h"
#include "modules/ancf/threads/ANCFThreadManager.h"
#include "modules/ballast/SimBallast.h"
#include "modules/ancf/ui/ANCFPage.h"
#include "modules/pneumatics/forms/PSDataForm.h"
#include "modules/pneumatics/airspring/SimAirSpring.h"
#include "modules/irregularities/RPCData.h"
#include "modules/irregularities/ui/RPCConvertForm.h"
#include "modules/drillstring/ModuleState.h"
#include "modules/drillstring/ui/DrillStringWindows.h"
#include "modules/drillstring/ui/PasswordForm.h"
#include "modules/drillstring/UserModeAccess.h"
#include "results/ValuesImport.h"
#include "modules/pneumatics/network/PneumaticsUnit.h"
#include "sim/core/MainObject.h"
#include "sim/core/model/ExternalLibraries.h"
#include "sim/core/model/SimulatorOptions.h"
#include "modules/extlibs/SimFile.h"
#include "modules/extlibs/ui/LibraryWizardForm.h"
#include "modules/ballast/ui/BallastForm.h"
#include "sim/integration/driver/BatchRun.h"
#include "sim/integration/driver/ModelRun.h"
#include "views/AnimationWindow.h"

namespace zq::apps {

// Each unit's start-up runs once when the library is loaded, foundations
// first; shutdown runs in the reverse order when it is unloaded. A step that
// fails is reported on stderr and the next one runs: loading never fails,
// and nothing escapes into the host.

namespace {

bool gWindowsInstalled = false;

void Step(const char* Name, const std::function<void()>& Run) { RunUnitStep(Name, Run); }

// Interactive runs show windows; a batch run ("/b") keeps the log, and so
// does a run without a display.
bool ShowsWindows() { return !base::HasBatchSwitch(base::CommandLineParams()) && ui::WindowingAvailable(); }

// Runs a model directory as zqrun does ("/b"): the settings, the summary and
// the result file.
int RunModelDirectoryUnattended(const std::string& ModelDir, const std::vector<std::string>& Options) {
  // The host's runs end at their end time; finish conditions give them no
  // end (nor a progress figure, which an unattended run does not show).
  sim::BatchRunHooks.UseFinishConditions = nullptr;
  std::vector<std::string> args = Options;
  args.push_back("/b");
  args.push_back(ModelDir);
  sim::TBatchOptions options;
  std::string error;
  if (!sim::ParseBatchArguments(args, options, error)) {
    base::ShowProgramMessage(error, base::mtError, {base::mbOK}, 0, false);
    return 2;
  }
  const int code = sim::RunModelDirectories(options, std::cout, std::cerr);
  std::cout.flush();
  return code;
}

// The linear-analysis window as the CAD wizard sees it: the window is the
// wizard's; its going tells the wizard and ends this link.
class TLinearAnalysisLink : public cad::ICadLinearAnalysisWindow {
 public:
  explicit TLinearAnalysisLink(cad::TCadWizardForm& Wizard) : fForm(new linan::TLinForm(&Wizard)) {
    fForm->onDestroyEx = [this](TObject*) {
      fForm = nullptr;
      if (OnClosed) OnClosed();
      delete this;
    };
    fForm->onPageControlChange = [this](TObject*) {
      if (OnPageChange) OnPageChange();
    };
    fForm->OnComputeEvent = [this](int Kind) {
      if (OnComputeEvent) OnComputeEvent(Kind);
    };
  }
  ui::TCustomForm* Form() override { return fForm; }
  bool ShowsSteadyOrOptionsPage() const override { return fForm && fForm->ShowsSteadyOrOptionsPage(); }

 private:
  linan::TLinForm* fForm;
};

template <class F>
void ForEachTrajectoryWindow(F&& f) {
  for (views::TAnimationWindow* w : views::AnimationWindowList())
    if (auto* t = dynamic_cast<simshell::TIntTrajectoryWindow*>(w)) f(*t);
}

// The CAD wizard's linear-analysis commands open the linear-analysis
// window; a parametric equilibrium run clears the trajectory windows and
// gives them their picking back at its end.
void InstallLinearAnalysisWindow() {
  cad::CadLinearAnalysisFactory() = [](cad::TCadWizardForm& Wizard) -> cad::ICadLinearAnalysisWindow* {
    return new TLinearAnalysisLink(Wizard);
  };
  linan::LinFormHooks().ClearTrajectoryWindows = [] {
    ForEachTrajectoryWindow([](simshell::TIntTrajectoryWindow& t) {
      t.ClearVars();
      t.SetOnSelectElement(nullptr);
    });
  };
  linan::LinFormHooks().RestoreTrajectorySelection = [] {
    simshell::TSimulationForm* s = simshell::SimulationForm;
    ForEachTrajectoryWindow([s](simshell::TIntTrajectoryWindow& t) {
      t.SetOnSelectElement(s && s->PickingAllowedNow() ? s->BodyInformation : nullptr);
    });
  };
}

}  // namespace

bool WindowsInstalled() { return gWindowsInstalled; }

void StartupUnits() {
  // Messages of unattended runs go to the message log; the host's console
  // shows them too.
  base::OnMessageLogged = [](const std::string& Line) {
    std::fprintf(stderr, "zq: %s\n", Line.c_str());
    std::fflush(stderr);
  };

  // Shared enumerations and numeric helpers: processors, performance counter.
  Step("numeric helpers", [] { numerics::InitDyxSt(); });
  // The linear-analysis workers of the eigen solver.
  Step("eigen solver workers", [] { numerics::InitDyxLin(); });

  // The shared windows answer the messages and show the progress of
  // interactive runs, from the first message of the start-up on.
  Step("windows", [] {
    if (!ShowsWindows()) return;
    base::InstallBaseWindows();
    results::InstallVarCorrectForm();
    forms::InstallExpressionDialog();
    model::InstallIdentifierWindows();
    // The simulation inspector is placed on the real desktop.
    sim::DesktopSize = [](int& Width, int& Height) {
      Width = ui::Screen().Width();
      Height = ui::Screen().Height();
    };
    gWindowsInstalled = true;
  });

  // Application base.
  // 1. Localised strings (the start-up paths first, when not set yet).
  Step("localised strings", [] { base::LoadLocalisedStrings(); });
  // The graph windows' own texts, beside the string file.
  Step("graph texts", [] { graphs::LoadGraphResStrings(); });
  // 2. Version information (nothing) and the registry helpers.
  Step("registry helpers", [] { base::InitRegistryPaths(); });
  // 3.-5. Message dialog, locale separators, message boxes: nothing at load.
  // 6. Start-up paths; the GetTickSeconds offsets.
  Step("start-up paths", [] {
    if (!base::ProgramPathsInitialised()) base::InitProgramPaths();
    base::ResetTickSeconds();
  });
  // 7. Model text: no read error is shown until the element framework starts.
  Step("model text", [] { base::ReadErrorHook = nullptr; });
  // 8. Floating-point exceptions masked.
  Step("floating point", [] { base::MaskFloatingPointExceptions(); });

  // The units of the program's logic, shared with the batch runner.
  StartupProgramUnits();
  // The input program: its windows are the environment of host commands 2
  // and 3.
  Step("input program", [] { shell::InstallShell(); });
  // The main window's Tools command opens the Adams import window.
  Step("Adams import window", [] {
    if (gWindowsInstalled) modules::adams::InstallAdamsImportWindow();
  });
  // The simulation inspector's page "Подсистемы ANCF" holds the flexible
  // bodies' data form.
  Step("flexible bodies' page", [] {
    if (gWindowsInstalled) modules::ancf::InstallANCFInspectorPage();
  });
  // The simulation inspector's page "Пневматика" holds the pneumatics editor.
  Step("pneumatics editor", [] {
    if (gWindowsInstalled) modules::pneumatics::InstallPneumaticsEditor();
  });
  // The simulation window's "Окна" menu opens the external-library wizard.
  Step("external-library wizard", [] {
    if (gWindowsInstalled) modules::extlibs::InstallExternalLibraryWizard();
  });
  // The simulation window's "Окна" menu opens the ballast parameters window.
  Step("ballast windows", [] {
    if (gWindowsInstalled) modules::ballast::InstallBallastWindows();
  });
  // The CAD wizard is the editor of the models the host's commands open;
  // the run services' object lives from here to the unload.
  Step("CAD windows", [] { cad::InstallCadWindows(); });
  // The wizard's "Linear analysis" (Ctrl+L) opens the linear-analysis window.
  Step("linear-analysis window", [] { InstallLinearAnalysisWindow(); });
  // Host command 2 in a batch run runs the model it saved as zqrun does.
  // Without windows there is no environment: command 2 then works as in a
  // batch run.
  Step("host commands", [] {
    cad::HostCommandHooks.RunModelDirectory = RunModelDirectoryUnattended;
    if (!gWindowsInstalled) cad::HostCommandHooks.OpenFromCad = nullptr;
  });
}

void ShutdownUnits() {
  // The arrow pictures go before the units they were made with.
  Step("animation windows", [] { views::FinalizeAnimationWindowsUnit(); });
  Step("graphic elements", [] { graphics::FreeArrowObjects(); });
  // The user force libraries the program loaded are released.
  Step("user force libraries", [] { model::FreeExternalLibraryList(); });
  Step("linear-analysis window", [] {
    cad::CadLinearAnalysisFactory() = nullptr;
    linan::LinFormHooks() = {};
  });
  Step("CAD windows", [] { cad::RemoveCadWindows(); });
  Step("Adams import window", [] { modules::adams::RemoveAdamsImportWindow(); });
  Step("input program", [] { shell::RemoveShell(); });
  Step("variable windows", [] { simshell::RemoveVariableWindows(); });
  // The host commands' state goes with the library: the folder and file
  // command 3 chose last, and the document of the last export.
  Step("host commands", [] {
    cad::HostCommandHooks.RunModelDirectory = nullptr;
    cad::LastModelFolder.clear();
    cad::LastModelFile.clear();
    cad::ActiveHostDocument = nullptr;
  });
  Step("model element framework", [] {
    model::RemoveFunctionServices();
    model::DoneDyxInp();
  });
  // Expression calculator: the program-wide calculator, when one was made.
  Step("expression calculator", [] { expr::FreeGlobalParser(); });
  Step("functionals", [] { results::FreeFunctionalsUnit(); });
  Step("external libraries", [] { sim::FreeSimulExternalLibraries(); });
  Step("equation synthesis", [] { extlib::DoneSynthesisUnit(); });
  Step("callback table", [] { extlib::FreeCallbackTable(); });
  Step("RPC III reader", [] { results::RPCReaderFactory = nullptr; });
  Step("drill-string windows", [] {
    modules::drillstring::SetPasswordPrompt({});
    modules::drillstring::UninstallDrillStringWindows();
  });
  // The user's changed options are written to the user's own folder; a
  // failure is told, the unload goes on.
  Step("drill-string module", [] {
    if (const std::string problem = modules::drillstring::StopDrillstringModule(); !problem.empty())
      std::fprintf(stderr, "zq: %s\n", problem.c_str());
  });
  Step("plotted variables", [] {
    results::FreeVariableListUnit();
    results::FreeVariableInfoUnit();
  });
  Step("simulator options", [] { sim::FreeSimulatorOptionsUnit(); });
  Step("3D contact", [] { sim::polyhedral::Free3DContactUnit(); });
  Step("Hertz tables", [] { sim::FreeHertzSplineTables(); });
  Step("pneumatics", [] { modules::pneumatics::FreePneumaticsUnit(); });
  Step("simulation model", [] { sim::FreeMainObjectUnit(); });
  Step("built-in functions", [] { expr::FreeZQFunctions(); });
  Step("continuum identifiers", [] { expr::DoneContinuumIdentifiers(); });
  // The folders last chosen in the file and bitmap dialogs.
  Step("file dialogs", [] {
    base::FreeFileDialogs();
    base::FreeCanvasUtils();
  });
  // 9. The last simulation error text.
  Step("simulation errors", [] { base::FreeMessages(); });
  // 6. The shared lists and the path variables.
  Step("start-up paths", [] { base::FreeProgramPaths(); });
  // 4. The locale separators, when the program changed them.
  Step("locale separators", [] { base::RestoreLocaleSeparators(); });
  // 2. The registry helpers' access object.
  Step("registry helpers", [] { base::FreeRegistryPaths(); });
  Step("graph texts", [] { graphs::FreeGraphResStrings(); });
  // 1. The string blocks and the manual chapter tables.
  Step("localised strings", [] { base::FreeLocalisedStrings(); });
  // The solvers' worker threads end before the library's code goes away.
  Step("eigen solver workers", [] { numerics::DoneDyxLin(); });
  Step("Cholesky workers", [] { numerics::SetCholeskyThreadCount(0); });
  Step("windows", [] {
    if (!gWindowsInstalled) return;
    results::RemoveVarCorrectForm();
    model::RemoveIdentifierWindows();
    base::RemoveBaseWindows();
    sim::DesktopSize = nullptr;
    gWindowsInstalled = false;
  });
  base::OnMessageLogged = nullptr;
}

}  // namespace zq::apps
