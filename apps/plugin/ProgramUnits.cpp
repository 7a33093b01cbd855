#include "apps/plugin/ProgramUnits.h"

#include <cstdio>

#include "base/ErrorMessages.h"
#include "base/Messages.h"
#include "base/Startup.h"
#include "cad/CadSketches.h"
#include "expr/ContinuumIdentifiers.h"
#include "expr/ZQFunctions.h"
#include "extlib/CallbackTable.h"
#include "extlib/codegen/SyntModel.h"
#include "forms/joints/JointFormServices.h"
#include "graphics/ArrowElements.h"
#include "graphics/GraphicObject.h"
#include "linan/LinearMatrices.h"
#include "linan/StaticEquilibrium.h"
#include "linan/ui/AutoCoordForm.h"
#include "linan/ui/IdentifierFrame.h"
#include "linan/ui/TireReductionPage.h"
#include "model/elements/DyxInp.h"
#include "modules/ancf/ANCFBody.h"
#include "modules/ancf/threads/ANCFThreadManager.h"
#include "modules/ballast/SimBallast.h"
#include "modules/ballast/ui/BallastForm.h"
#include "modules/drillstring/ModuleState.h"
#include "modules/drillstring/ui/DrillStringWindows.h"
#include "modules/drillstring/ui/PasswordForm.h"
#include "modules/extlibs/SimFile.h"
#include "modules/extlibs/ui/LibraryWizardForm.h"
#include "modules/irregularities/RPCData.h"
#include "modules/irregularities/ui/RPCConvertForm.h"
#include "modules/irregularities/ui/TrackForm.h"
#include "modules/pneumatics/airspring/SimAirSpring.h"
#include "modules/pneumatics/network/PneumaticsUnit.h"
#include "results/FinishConditions.h"
#include "results/Functionals.h"
#include "results/ModelState.h"
#include "results/VariableInfo.h"
#include "results/VariableList.h"
#include "sim/contact/parametric/HertzTables.h"
#include "sim/contact/polyhedral/ClippingForces.h"
#include "sim/core/KinematicFunctions.h"
#include "sim/core/MainObject.h"
#include "sim/core/model/SimulatorOptions.h"
#include "sim/integration/driver/ModelRun.h"
#include "simshell/ConfigText.h"
#include "simshell/StandardVarEvents.h"
#include "simshell/ui/CustomDataForm.h"
#include "simshell/ui/SimulationDataModule.h"
#include "simshell/ui/SimulationForm.h"
#include "simshell/ui/VariableWindows.h"
#include "views/AnimationWindow.h"

namespace zq::apps {

std::function<void(const std::string& Step)> OnUnitStep;

void RunUnitStep(const char* Name, const std::function<void()>& Run) {
  try {
    if (OnUnitStep) OnUnitStep(Name);
    Run();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zq: %s: %s\n", Name, e.what());
  } catch (...) {
    std::fprintf(stderr, "zq: %s failed\n", Name);
  }
}

namespace {
void Step(const char* Name, const std::function<void()>& Run) { RunUnitStep(Name, Run); }
}  // namespace

void StartupProgramUnits() {
  // Expressions: the continua rename identifiers in their node texts.
  Step("continuum identifiers", [] { expr::InitContinuumIdentifiers(); });
  // The registry of built-in functions.
  Step("built-in functions", [] { expr::InitZQFunctions(); });

  // Simulation model: the single model object and its trees, and the passes
  // through which a run drives it.
  Step("simulation model", [] {
    sim::InitMainObjectUnit();
    sim::InstallModelRunPasses();
  });
  // Contact forces: the Hertz coefficient tables of surface contact.
  Step("Hertz tables", [] { sim::InitHertzSplineTables(); });
  // The polyhedral 3D contact engine, its idle forces and pools, and its
  // steps in a run.
  Step("3D contact", [] {
    sim::polyhedral::Init3DContactUnit();
    sim::polyhedral::Install3DContactInRuns();
  });
  // The user's simulator options and their folder lists, read from the registry.
  Step("simulator options", [] { sim::InitSimulatorOptionsUnit(); });
  // The routines of the kinematic functions and the step derivatives.
  Step("kinematic functions", [] { sim::InitKinematicFunctions(); });

  // Model element framework: read errors are shown by their code; the PDF
  // readers for the manuals are looked up.
  Step("model element framework", [] {
    model::InitDyxInp([](int32_t Code, const std::string& Text, bool Flag) {
      base::ShowErrorByCode(Code, Text, Flag ? 1 : 0);
    });
    model::InstallFunctionServices();
    graphics::InstallModelGraphicObjects();
  });
  // Graphic elements: the two standard arrow pictures of drawn vectors.
  Step("graphic elements", [] { graphics::InitArrowObjects(); });
  // The camera step of the animation windows (registry) and the picked vertex.
  Step("animation windows", [] { views::InitAnimationWindowsUnit(); });
  // An edit in a joint's forms repaints every open 3D window.
  Step("joint forms", [] { forms::RepaintAllAnimationWindowsHook = [] { views::RedrawAnimationWindows(); }; });
  // CAD data: models read their gear sketch records.
  Step("CAD records", [] { cad::InstallCadRecordClasses(); });
  // ANCF bodies: "ancfbody" sub-models are read into their class.
  Step("ANCF bodies", [] { modules::ancf::InitANCFBodyUnit(); });
  // The tire tab of the linear-analysis window edits the reduction
  // parameters in the data-set form.
  Step("tire reduction form", [] {
    linan::TireDataSetPanelFactory() = [](ui::TComponent* Owner, ui::TWinControl* Parent,
                                          model::TCustomDataSet* Set) -> ui::TWinControl* {
      auto* f = new simshell::TCustomDataForm(Owner);
      f->SetData(Set);
      f->PanelForData->SetParent(Parent);
      return f->PanelForData;
    };
  });
  // Their loops run on worker threads when the integration settings ask.
  Step("ANCF threads", [] { modules::ancf::InitANCFThreadsUnit(); });
  // Ballast sub-models run as ballast layers.
  Step("ballast", [] { modules::ballast::InitBallastSimulationUnit(); });
  // Pneumatic systems: the manager, their records in the configuration text
  // and their computation in a run.
  Step("pneumatics", [] {
    modules::pneumatics::InitPneumaticsUnit();
    modules::pneumatics::InitAirSpringUnit();
  });
  // Plotted variables: the descriptor classes by their type words; the
  // initial constraints read their records into the descriptor.
  Step("plotted variables", [] {
    results::InitVariableInfoUnit();
    results::InitVariableListUnit();
    // Plotted variables made from now on get the simulation shell's standard
    // events.
    simshell::InstallStandardVarEvents();
  });
  // The windows of the plotted variables: the list windows' panel and
  // commands, the wizard's new graph window, the edit dialog.
  Step("variable windows", [] { simshell::InstallVariableWindows(); });
  // Every animation window follows runs, replays and mode animations, also
  // where no simulation window repaints them (the model editor).
  Step("animation window repaint", [] { simshell::InstallAnimationWindowsRepaint(); });
  // A model folder's finish conditions ("last.fin") end its runs.
  Step("finish conditions", [] { results::InstallFinishConditionsInRuns(); });
  // RPC III time histories: the variable list's reader of ".rsp" files.
  Step("RPC III reader", [] {
    modules::irregularities::InstallRPCReader();
    modules::irregularities::InstallRPCConversionWindow();
    // The "G" button of the excitation frame opens the generator window.
    modules::irregularities::InstallTrackGeneratorWindow();
  });
  // The drill-string module: its options (the installed Options.ini under
  // the user's own) and its material and formation databases.
  Step("drill-string module", [] { modules::drillstring::StartDrillstringModule(base::LibraryDirectory); });
  // Its items in the main window's Tools, Drilling menu, and the password
  // dialog a user mode with an access code asks through.
  Step("drill-string windows", [] {
    modules::drillstring::InstallDrillStringWindows();
    modules::drillstring::InstallPasswordDialog();
  });
  // The callback table handed to user code, and the expression
  // calculator's hook for the names of the running state.
  Step("callback table", [] { extlib::InitCallbackTable(); });
  // Equation synthesis: its settings, lists and one source emitter of each
  // language (nothing drives them yet).
  Step("equation synthesis", [] { extlib::InitSynthesisUnit(); });
  // The run's user libraries: one list, whose change of the state count
  // the simulation data module follows.
  Step("external libraries", [] {
    simshell::InstallExternalLibraryList();
    modules::extlibs::InstallExternalLibraries();
  });
  // Functionals: the libraries of "functionals" in the library folder.
  Step("functionals", [] { results::InitFunctionalsUnit(); });
  // Initial conditions, parameter and fixation files in runs.
  Step("model state files", [] { results::InstallModelStateInRuns(); });
  // The configuration text is the ".icf" of a run's full configuration.
  Step("configuration text", [] { simshell::InstallConfigText(); });
  // The coordinate editor and the static equilibrium redraw through the
  // simulation shell; the coordinate editor reaches the orientation
  // calculator through its hook; the identifier frame reads and writes the
  // simulated model's parameter files.
  Step("coordinate editor", [] {
    linan::InstallCoordinateEditorServices();
    linan::InstallIdentifierFrameServices();
  });
  // Linear analysis: every model read resets its options; the first-order
  // matrices take their equilibrium from its solver.
  Step("linear analysis", [] {
    linan::InitLinearAnalysisUnit();
    linan::StartLinearMatricesModule();
  });
}

}  // namespace zq::apps
