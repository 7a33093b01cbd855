// zqrun: runs model directories unattended and prints a summary per model.
//
//   zqrun [/b] [--method=NAME] [--workers=N] [--ancf-threads=N] [--tol=T] [--end=T]
//         [--step=H] [--rkstep=H] [--fin=FILE] [--icf=FILE] [--noxva] [--double] [--exactjm] MODELDIR...
//
// The run settings come from the configuration text (--icf=FILE, else the
// model directory's last.icf, else <model name>.icf there); the options
// given on the command line win, the defaults stand in for a model
// without one.
//
// NAME: park (the default), bdf, abm, rk, gear2, parallel_park (the
// element-wise solver, on N worker threads with --workers) or a method code. With
// --ancf-threads the flexible bodies' loops run on N threads. The result
// file <model>.xva is written into each model directory. The settings of each
// run are printed before it, and on a terminal a progress line during it;
// the usage text gives the defaults. With --exactjm the implicit methods
// take the model's exact force Jacobians (formed by differences) in place
// of the elements' own. The exit code is 0
// when every model ran to its end, 1 on a run error or a model that cannot
// be opened, 2 on a bad command line.
//
// --show opens the simulation's windows after the runs and replays the
// first model's result file on them (with its pause window; the program
// ends after the end pause); --replay plays the result file that is there
// without running. A key pressed in the windows pauses the replay; the
// view is first fitted to the whole run by a pass that no key pauses. With --show=FILE or --replay=FILE the animation window's
// first frame is written to FILE (PNG) and nothing is replayed; with
// --frames=DIR every displayed record is written into DIR as
// frameNNNNN.png. A run that cannot be played (no result file, a file that
// is not one, a record that cannot be read) gives exit code 1.
//
// --avi=FILE or --gif=FILE with --show or --replay records every frame of
// the run in the window and writes them as an AVI video (a frame every
// step of the result file) or an animated GIF into FILE, then ends.
//
// --view opens the first model in the input-time view instead of running
// it: the model can be turned, picked, selected, its icons and modes
// switched and graphic elements dragged; it is read from a copy of its
// folder, so the folder is never written. --view=FILE writes the view's
// first picture to FILE (PNG) and closes.
//
// --graph[=LIST.var] runs the first model with a variable graph window of
// the list's variables (without a list: every subsystem's coordinates) fed
// live; --graph FILE.tgr shows stored variables. --shot=PNG writes the
// window's picture at the end and closes. The window is a filter window:
// Ctrl+F in its list filters the selected variables, its list offers the
// interval statistics, its menu writes and reads parameter files, and
// --graph-params=FILE.txt reads one into it at the start.
//
// --equilibrium finds the static equilibrium of every model instead of
// running it: the error of every iteration, the result and the final
// coordinates are printed; the exit code is 1 when an equilibrium is not
// found (or a model cannot be opened). --frequencies also forms the linear
// matrices there and prints every natural frequency in Hz.
//
// --curve=FILE (or --curve FILE) opens the point-curve editor on the curve
// file FILE; its Accept button writes the curves back, Cancel leaves the file
// as it was. With --shot=PNG the editor's picture is written and it closes.
//
// --pneumatics prints, after each run's final coordinates, the state of
// its pneumatic systems: per system every chamber's name, absolute
// pressure, air mass, temperature, volume and exponent, every line node's
// pressure, the system's air and its change since the first step end;
// --pneumatics=each prints it at every output point as well.
// --adams=DATASET.adm --out=DIR converts an Adams/Solver dataset into the
// model folder DIR (--adams-cmd=FILE.cmd names its command file, which may be
// left out; its side files are searched below its folder; --adams-novars
// leaves its variables out). The conversion log goes to stderr; a dataset
// that cannot be converted, or one with statements that change the motion
// and were not converted (--adams-anyway writes and runs it all the same),
// gives exit code 1 and leaves DIR as it was. With /b the folder is then run
// as any model folder.
// --curve-editor=FILE (or --curve-editor FILE) opens the curve editor form
// on the curves of FILE; "Применить" writes them back in the continuum-list
// text; a file that cannot be read is refused (exit code 1) and nothing
// opens. --shot=PNG writes the form's picture and closes it.
//
// --plot-animation=DIR opens the plot animation window on a copy of the
// first profiled-body element of the model DIR: its sections are the
// window's curves (--axis: its axis curve the window's curve), its 3D view
// shows the element as they are edited; the model and its folder never
// change. The element's volume and mass are printed; --shot=PNG writes the
// window's picture (on a display its 3D view's as well, "_3d" added to the
// name) and closes it.
// --dataset=FILE opens the editor form of a parameter data set or curve
// list file (a "with bekker_data;" record, ".ast", ".hcv", ".cmpr", ".cvl");
// a changed set is written back when the form closes; a file that cannot be
// read gives its read error (exit code 1) and nothing opens. --shot=PNG
// writes the form's picture and closes it.
//
// --edit-fin=FILE opens the editor of the finish conditions of FILE (a
// ".fin" file, read when it exists; its tool bar opens and saves files)
// without running anything; the program ends when the window closes.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include <unistd.h>


#include "apps/plugin/ProgramUnits.h"
#include "base/ui/IconsUnit.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Forms.h"
#include "results/ui/FinishConditionForm.h"
#include "views/AnimationWindow.h"
#include "apps/zqrun/CurveEditor.h"
#include "modules/adams/AdamsModel.h"
#include "apps/zqrun/CurveEditorForm.h"
#include "apps/zqrun/DataSetForm.h"
#include "apps/zqrun/EquilibriumRun.h"
#include "apps/zqrun/TireReduce.h"
#include "linan/ui/TireReductionPage.h"
#include "simshell/ui/CustomDataForm.h"
#include "apps/zqrun/LinearWindows.h"
#include "apps/zqrun/DatabaseList.h"
#include "apps/zqrun/FluidEditor.h"
#include "apps/zqrun/LinePlayer.h"
#include "apps/zqrun/PlotAnimation.h"
#include "apps/zqrun/WellpathList.h"
#include "apps/zqrun/PipesFile.h"
#include "apps/zqrun/ModeCode.h"
#include "apps/zqrun/GraphRun.h"
#include "apps/zqrun/VarWindows.h"
#include "apps/zqrun/ViewModel.h"
#include "simshell/ConfigText.h"
#include "simshell/config/ConfigurationSets.h"
#include "simshell/StandardVarEvents.h"
#include "simshell/ui/InspectWindows.h"
#include "simshell/ui/IntegrationForm.h"
#include "simshell/ui/NonLinSolverForm.h"
#include "sim/core/RunSettings.h"
#include "shell/files/OpenForm.h"
#include "shell/tools/ProcessInfoTable.h"
#include "simshell/ui/ReplayWindows.h"
#include "simshell/ui/SimulationDataModule.h"

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Numbers.h"
#include "extlib/CallbackTable.h"
#include "extlib/codegen/SyntModel.h"
#include "base/Startup.h"
#include "platform/rtl/Strings.h"
#include "results/FinishConditions.h"
#include "results/Functionals.h"
#include "results/ModelState.h"
#include "results/VariableInfo.h"
#include "results/VariableList.h"
#include "cad/CadSketches.h"
#include "graphics/ArrowElements.h"
#include "graphs/filter/GraphRes.h"
#include "graphics/GraphicObject.h"
#include "sim/contact/parametric/HertzTables.h"
#include "linan/LinearMatrices.h"
#include "linan/StaticEquilibrium.h"
#include "sim/contact/parametric/PCForce.h"
#include "modules/ballast/SimBallast.h"
#include "modules/ancf/ANCFBody.h"
#include "modules/ancf/threads/ANCFThreadManager.h"
#include "modules/ancf/tire/ANCFTire.h"
#include "modules/ancf/tire/TireReport.h"
#include "modules/ancf/ui/ANCFPage.h"
#include "modules/pneumatics/airspring/SimAirSpring.h"
#include "modules/pneumatics/forms/PSDataForm.h"
#include "modules/pneumatics/network/PneumaticsUnit.h"
#include "model/object/ZQMBSObject.h"
#include "sim/core/KinematicFunctions.h"
#include "modules/irregularities/RPCData.h"
#include "modules/irregularities/IrregularityCommand.h"
#include "modules/irregularities/ui/RPCConvertForm.h"
#include "modules/irregularities/ui/TrackForm.h"
#include "apps/zqrun/IrregularityWindow.h"
#include "modules/extlibs/SimFile.h"
#include "modules/extlibs/ui/LibraryWizardForm.h"
#include "modules/ballast/ui/BallastForm.h"
#include "sim/core/MainObject.h"
#include "sim/core/model/SimulatorOptions.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/contact/polyhedral/ClippingForces.h"
#include "sim/integration/driver/BatchRun.h"
#include "sim/integration/driver/BatchRunReport.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "sim/integration/driver/ModelRun.h"

namespace {

const char* const ShowUsage =
    "  --icf=FILE       the run settings of every run from the configuration text FILE (default:\n"
    "                   last.icf of the model directory, else <model name>.icf there, else the\n"
    "                   defaults above); --method, --workers, --tol, --end and --step given here win\n"
    "  --set=NAME       load the configuration set NAME of the model directory (NAME.par, .sim,\n"
    "                   .fin, .xv, .icf) in place of its last set before every run\n"
    "  --par=FILE       the identifier values from FILE (in the model directory) in place of last.par\n"
    "  --xv=FILE        the initial conditions from FILE (in the model directory) in place of last.xv\n"
    "  --results=FILE   with --set: a result file opened after the set is loaded (may repeat)\n"
    "  --adams=FILE.adm --out=DIR  convert the Adams/Solver dataset FILE.adm into the model folder DIR\n"
    "                   (--adams-cmd=FILE.cmd its command file, --adams-novars without its variables,\n"
    "                   --adams-anyway: written and run also without statements it could not convert);\n"
    "                   with /b then run DIR\n"
    "  --show[=FILE]    after the runs, play the first model's run in the animation window\n"
    "                   (=FILE: write its first frame to the PNG file FILE and close)\n"
    "  --inspect        open the first model in the simulation window with its inspector\n"
    "                   (F9 runs it; \"Выйти\" ends)\n"
    "  --replay[=FILE]  play the first model's result file without running; a key pressed in\n"
    "                   the window pauses the replay (\"Продолжить\" or \"Прервать\" in the pause\n"
    "                   window); the window is turned, moved and zoomed by keys (arrows, X, Y,\n"
    "                   Z, R, numeric-pad plus and minus, Backspace), the mouse wheel and the\n"
    "                   tool bar\n"
    "  --frames=DIR     with --show or --replay: write every frame to DIR/frame00000.png ...\n"
    "                   and end (--size=WxH: the view's size in pixels, default 640x480)\n"
    "  --avi=FILE       with --show or --replay: record every frame into the AVI video FILE\n"
    "  --gif=FILE       with --show or --replay: record every frame into the animated GIF FILE\n"
    "  --varlist=FILE   open the variable list window on the list file FILE (.var or .tgr)\n"
    "  --wizard=DIR     open the variable wizard on the model DIR, beside a list window\n"
    "  --view[=FILE]    open the first model in the input-time view without running it (the\n"
    "                   model folder is never written; =FILE: write the view's picture to the\n"
    "                   PNG file FILE and close)\n"
    "  --graph[=LIST]   run the first model plotting the variables of the list file LIST (default:\n"
    "                   every subsystem's coordinates) live in a graph window; --graph FILE.tgr\n"
    "                   shows stored variables, --graph FILE.rsp the channels of an RPC III file\n"
    "                   (--shot=PNG: write the window's picture and close, --shot=FILE.txt its\n"
    "                   values, a line per point: name, abscissa, value;\n"
    "                   --size=WxH: the plot's size; --graph-params=FILE.txt: read the window's\n"
    "                   parameter file FILE.txt into it first; --gradient: a gradient window;\n"
    "                   --histogram: a histogram window of the same variables as well)\n"
    "  --edit-fin=FILE  open the editor of the finish conditions of FILE (nothing runs)\n"
    "  --curve-editor=FILE  open the curve editor form on the curves of FILE (.crv); \"Применить\"\n"
    "                   writes them back (--shot=PNG: write the form's picture and close)\n"
    "  --dataset=FILE   open the form of the data set or curve list FILE (bekker_data, .ast, .hcv,\n"
    "                   .cmpr, .cvl); a change is written back (--shot=PNG: write its picture and close)\n"
    "  --curve=FILE     open the point-curve editor on the curve file FILE (.crv, .ppt); Accept\n"
    "                   writes the curves back (--shot=PNG: write the editor's picture and close)\n"
    "  --irregularities[=loco|car|monorail|tracked|none]  open the irregularity generator window\n"
    "                   (default none: the time-history generator; --shot=PNG: write its picture and close)\n"
    "  --irregularity=FILE  write a random track or road profile synthesised from a spectrum to\n"
    "                   FILE (.way railway, .irr road, .txt excitation; .tig: the four railway\n"
    "                   irregularities); --irr=KEY=VALUE, repeated, sets kind, spectrum (fra, erri,\n"
    "                   formula), class, type, condition, level, formula, lmin, lmax, harmonics,\n"
    "                   length, factor, a, m and seed (nothing runs)\n"
    "  --set-mode-code=N  set the access code of drill-string user mode N (2 or 3), typed twice\n"
    "                   without echo (an empty code removes it; nothing runs)\n"
    "  --list-db=FILE     list the items of a drill-string material, formation or fluid database;\n"
    "                   --write-db=OUT writes it back to OUT (nothing runs)\n"
    "  --fluid-editor=FILE  edit the density data (--rheology: the rheology) of a fluid of a fluid\n"
    "                   database, --fluid=CAPTION (default the first); OK with a change writes\n"
    "                   the database (--shot=PNG: write the window's picture and close)\n"
    "  --plot-animation=DIR  the plot animation window on a copy of the first profiled-body\n"
    "                   element of the model DIR, its sections as the window's curves (--axis:\n"
    "                   its axis curve); prints its volume and mass, the model never changes\n"
    "                   (--shot=PNG: write the window's picture, on a display its 3D view's\n"
    "                   to PNG's name with _3d, and close)\n"
    "  --line-player    the pneumatic line test player (--shot=PNG: write the window's picture\n"
    "                   and close)\n"
    "  --wellpath=FILE    list the computed stations of a wellpath file (MD, angles, TVD, vertical\n"
    "                   section, north, east, dogleg; nothing runs)\n"
    "  --project=FILE   list a drill-string project (.dsaproj): its lists, item captions and the\n"
    "                   stations of its wellpaths; --project-out=OUT writes it back (nothing runs);\n"
    "                   --project-window opens its window (--shot=PNG: write its picture and close)\n"
    "  --pipes=FILE     list and check the drill-string pipes of a file (lengths, masses, EA, EI,\n"
    "                   GJ); --pipes-fluid=DENSITY adds the buoyed weight, --pipes-out=OUT writes\n"
    "                   them back (nothing runs)\n"
    "  --drillstring=FILE  list a drill string or BHA file (.drs, .bha): its parts from the bit\n"
    "                   and its totals; --ds-fluid=DENSITY adds the buoyed weight (--fluid=FILE:\n"
    "                   in the default fluid of a fluid database), --ds-out=OUT saves it,\n"
    "                   --schematic=PNG writes its schematic picture (--width=N pixels, default\n"
    "                   600; nothing runs)\n"
    "  --partdb=PATH    list a part database (.pdb) or a folder of them: categories and parts;\n"
    "                   --partdb-out=OUT saves a database file to OUT (nothing runs)\n"
    "  --tire-rig       run the model's tire on its test rig: the ground body moves under the\n"
    "                   wheel at the rig speed (a model without a ground body or with other than\n"
    "                   one tire is refused)\n"
    "  --tire-reduce    condense the first tire of every model (static modes, reduced mass)\n"
    "  --tire-reduced   with --tire-reduce: then run each model with that tire reduced\n"
    "  --tire-spin=W    the first tire starts turning rigidly at W rad/s about its wheel axis\n"
    "  --tire-elastic   tie the tires' bead nodes to their rims by springs, not rigidly\n"
    "  --tire-report[=each]  print each tire's summed road contact force, loaded points and area,\n"
    "                   rim place and spin and kinetic energy after each run (=each: at every\n"
    "                   output point as well)\n"
    "  --equilibrium    find the static equilibrium of every model instead of running it (the\n"
    "                   error of every iteration and the final coordinates are printed)\n"
    "  --parcontact=point|curve  parametric-surface contacts as point contacts (default) or\n"
    "                   contact curves with line forces\n"
    "  --patch          point contacts also compute their approximate patch\n"
    "  --parmodel=linear|hertz  the normal force law of point contacts (default: hertz)\n"
    "  --frequencies[=solver|solver-full]  the static equilibrium of every model and its natural\n"
    "                   frequencies in Hz (=solver: the stiffness by the linear-analysis solver, the tire\n"
    "                   linearised node by node; =solver-full: the tire evaluated whole at each column)\n"
    "  --linear[=PNG]   open the first model in the static and linear analysis window (=PNG:\n"
    "                   compute its frequencies and eigenvalues, write the window's picture, close;\n"
    "                   with --frames=DIR also animate the first mode in the model's animation\n"
    "                   window and write its first 8 frames to DIR/frame00000.png ...); without\n"
    "                   =PNG the model's animation window opens beside it for the mode animations\n"
    "  --pneumatics[=each]  print the state of the pneumatic systems after each run's final\n"
    "                   coordinates (=each: at every output point as well)\n"
    "  --linform[=PNG]  open the first model in the linear-analysis window of equilibria (=PNG:\n"
    "                   compute the equilibrium, write the window's picture, close)\n";

// The editor of the finish conditions in a window of its own. 0, or 1
// without a display.
int EditFinishConditions(const std::string& FileName) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) {
    std::cerr << "zqrun: no display (DISPLAY is not set): the editor of the finish conditions cannot be shown\n";
    return 1;
  }
  zq::ui::InitWindowingLayer();
  zq::results::InstallFinishConditionForm();
  zq::results::TFinishConditions& conditions = zq::results::CurrentFinishConditions();
  conditions.LoadFromFile(FileName);
  zq::results::dmOptimization().SaveDialogFin->FileName = FileName;
  zq::results::dmOptimization().OpenDialogFin->FileName = FileName;
  auto* window = new zq::ui::TForm(nullptr);
  window->SetCaption("Условия завершения - " + FileName);
  window->SetClientSize(440, 200);
  conditions.Show(window);
  window->ShowModal();
  conditions.GetPanelBack();
  delete window;
  zq::results::RemoveFinishConditionForm();
  return 0;
}

// The windowing layer, the animation windows' unit and the icons for the
// simulation's windows, for the time of one command.
struct TSimulationWindowsSession {
  std::unique_ptr<zq::base::TIconsDataModule> Icons;
  TSimulationWindowsSession() {
    zq::ui::InitWindowingLayer();
    zq::views::InitAnimationWindowsUnit();
    Icons = std::make_unique<zq::base::TIconsDataModule>(nullptr);
    zq::base::IconsDataModule = Icons.get();
  }
  ~TSimulationWindowsSession() {
    zq::base::IconsDataModule = nullptr;
    Icons.reset();
    zq::views::FinalizeAnimationWindowsUnit();
  }
};

// The simulation window with its inspector on ModelDir, until the person
// leaves the simulation. 0, or 1 when it cannot be shown.
int InspectModel(const std::string& ModelDir, const zq::sim::TBatchOptions& Options) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) {
    std::cerr << "zqrun: no display (DISPLAY is not set): the simulation window cannot be shown\n";
    return 1;
  }
  TSimulationWindowsSession windows;
  zq::modules::pneumatics::InstallPneumaticsEditor();
  zq::modules::ancf::InstallANCFInspectorPage();
  zq::shell::InstallProcessInfoTable();  // a run's table with its pause button
  zq::shell::InstallSimulationOpenWindow();  // the open-model command's dialog
  if (!zq::sim::SimulatorOptions) zq::sim::InitSimulatorOptionsUnit();  // where it keeps its folder
  std::string error;
  // What the inspector shows, and after each run in the window what the run
  // used and reached, one line each on the standard output (as a batch run
  // prints its settings and its end), so that a person or a script can hold
  // the window's run against the batch run of the same folder.
  const auto shown = [] {
    std::string method = "none", end = "none";
    if (zq::simshell::IntegrationForm && zq::simshell::IntegrationForm->NonLinSolverForm) {
      zq::simshell::TNonLinSolverForm& page = *zq::simshell::IntegrationForm->NonLinSolverForm;
      const int i = page.rgSolver->ItemIndex();
      if (i >= 0 && i < page.rgSolver->Items().Count()) method = page.rgSolver->Items()[i];
      end = page.ceFinishConditionVar0->Text() + " " + page.ceFinishConditionOperation0->Text() + " " +
            page.ceFinishConditionValue0->Text();
    }
    return "method " + method + ", end condition " + end;
  };
  const auto done = zq::sim::IntegrationFunctions.IntegrationDone;
  const auto ready = [&shown, &done] {
    std::cout << "inspector: " << shown() << std::endl;
    zq::sim::IntegrationFunctions.IntegrationDone = [shown, done](int Kind) {
      if (done) done(Kind);
      if (Kind != 0) return;
      std::cout << "window run: " << shown() << "; used method "
                << zq::sim::IntegrationMethodName(zq::sim::IntegrationMethod) << ", accepted steps "
                << zq::sim::AcceptedStepCount << ", final time " << zq::FloatToStrGeneral(zq::sim::CurrSimParams.ModelTime, 10)
                << std::endl;
    };
  };
  // The run settings of a batch run with the same command line.
  const int code = zq::simshell::InspectModelInWindows(ModelDir, error, ready, Options);
  zq::sim::IntegrationFunctions.IntegrationDone = done;
  if (code != 0) std::cerr << "zqrun: " << error << "\n";
  return code;
}

// Plays the run of ModelDir on the simulation's windows (the data module,
// the simulation window and one animation window): every displayed record
// into FramesDir or into the video Recording, or the first frame into
// PictureFile, or the replay to look at. 0, or 1 when the run cannot be
// played.
int PlayRun(const std::string& ModelDir, const std::string& PictureFile, const std::string& FramesDir, int Width,
            int Height, const std::string& Recording = {}, zq::views::TAnimationType RecordingType = zq::views::atAVI) {
  // Without a display the window runs offscreen (and draws nothing); a
  // window to look at needs a display.
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) {
    if (PictureFile.empty() && FramesDir.empty() && Recording.empty()) {
      std::cerr << "zqrun: no display (DISPLAY is not set): the replay window cannot be shown\n";
      return 1;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
  }
  TSimulationWindowsSession windows;
  std::string error;
  int code = 0;
  // Replays on the simulation's windows; a recording runs unattended.
  zq::simshell::TReplayWindowOptions options;
  options.FramesDir = FramesDir;
  options.PictureFile = PictureFile;
  options.Width = Width;
  options.Height = Height;
  options.RecordingFile = Recording;
  options.RecordingType = RecordingType;
  options.OnRecordingWritten = [](const std::string& File, int Frames) {
    std::cout << File << ": " << Frames << " frames\n";
  };
  options.Interactive = PictureFile.empty() && FramesDir.empty() && Recording.empty();
  code = zq::simshell::ReplayModelInWindows(ModelDir, options, error);
  if (code != 0) std::cerr << "zqrun: cannot play " << ModelDir << ": " << error << "\n";
  return code;
}

// The configuration steps of zqrun: result files are named, not opened.
class TRunConfigurationSteps : public zq::simshell::TConfigurationSteps {
 public:
  void OpenResultFile(const std::string& FileName) override { std::cout << "  result file: " << FileName << "\n"; }
};

// The initial state of the last run set up, for its summary.
std::string UsedInitialState;

// Every run restores the last configuration of its model folder as the
// simulation environment does (the named set, or the last set with the
// files given): the identifier values of last.par and the initial state of
// last.xv when no other file is named. The run settings were read before;
// the command line's --icf and --fin are requests too. A set or file named
// on the command line that the folder lacks rejects the model (exit 1).
void UseStartUpRequests(const zq::simshell::TConfigurationRequests& Requests, const std::string& Icf,
                        const std::string& Fin) {
  static TRunConfigurationSteps steps;
  auto settings = zq::sim::BatchRunHooks.UseConfiguration;
  zq::sim::BatchRunHooks.UseConfiguration = [settings, Requests, Icf, Fin](const std::string& ModelDir,
                                                                          const std::string& ModelName) {
    const auto exists = [&ModelDir](const std::string& Name) {
      const std::filesystem::path p(Name);
      return std::filesystem::exists(p.is_absolute() ? p : std::filesystem::path(ModelDir) / p);
    };
    const auto refuse = [](const std::string& Name) {
      const std::string text = zq::Format(zq::base::LocalisedStrings(19), {Name});
      zq::base::ShowProgramMessage(text, zq::base::mtError, {zq::base::mbOK}, 0, false);
      throw zq::base::EZQExceptionWithMessage(text);
    };
    const std::string named = Requests.ConfigurationSetName;
    if (!named.empty() && !exists(named + ".icf") && !exists(named + ".par")) refuse(named + ".icf");
    for (const std::string* f : {&Requests.ParFileName, &Requests.XvFileName})
      if (named.empty() && !f->empty() && !exists(*f)) refuse(*f);
    if (!named.empty())
      UsedInitialState = exists(named + ".xv") ? named + ".xv (set " + named + ")" : "the model's own (set " + named + " has no .xv)";
    else if (!Requests.XvFileName.empty())
      UsedInitialState = Requests.XvFileName + " (--xv)";
    else if (exists("last.xv"))
      UsedInitialState = "last.xv";
    else
      UsedInitialState = "the model's own (no last.xv)";
    // A folder without a last set (initial conditions, identifiers or user
    // libraries) and without requests runs as read.
    const bool anyRequest = !named.empty() || !Requests.ParFileName.empty() || !Requests.XvFileName.empty() ||
                            !Icf.empty() || !Fin.empty();
    if (anyRequest || exists("last.xv") || exists("last.par") || exists("last.sim")) {
      zq::sim::ModelFolder = ModelDir;
      zq::sim::ModelName = ModelName;
      zq::simshell::TConfigurationRequests r = Requests;
      r.IcfFileName = Icf;
      r.FinFileName = Fin;
      zq::simshell::RestoreLastConfiguration(r, steps);
    }
    // A named set's run settings are those its own text gave.
    const std::string set = ModelDir + "/" + named + ".icf";
    if (!named.empty() && std::filesystem::exists(set)) return zq::simshell::RunConfigurationOf(set);
    return settings ? settings(ModelDir, ModelName) : zq::sim::TRunConfiguration{};
  };
  zq::sim::BatchRunHooks.InitialState = [] { return UsedInitialState; };
}

}  // namespace

// Converts an Adams dataset into the model folder Out; the log on stderr.
// 0 when the folder was written, 1 otherwise.
int ConvertAdamsDataset(const std::string& Dataset, const std::string& Commands, bool Variables,
                        const std::string& Out, bool Anyway) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(Dataset, ec)) {
    std::cerr << "zqrun: " << zq::Format(zq::base::LocalisedStrings(1836), {Dataset}) << "\n";
    return 1;
  }
  if (!Commands.empty() && !std::filesystem::is_regular_file(Commands, ec)) {
    std::cerr << "zqrun: " << zq::Format(zq::base::LocalisedStrings(1837), {Commands}) << "\n";
    return 1;
  }
  zq::modules::adams::TAdamsModelConversion conversion;
  conversion.ConvertVariables = Variables;
  // The side files of the command file (shells, property files) are
  // searched below the command file's folder.
  if (!Commands.empty())
    conversion.SearchFolders = {std::filesystem::absolute(Commands, ec).parent_path().string()};
  conversion.Log = [](const std::string& Line) { std::cerr << Line << "\n"; };
  try {
    conversion.Convert(Dataset, Commands);
    conversion.LogSummary();
  } catch (const std::exception& e) {
    std::cerr << "zqrun: " << e.what() << "\n";
    return 1;
  }
  if (!conversion.Refused.empty() && !Anyway) {
    std::cerr << "zqrun: " << Dataset << " is not converted: " << conversion.Refused.size()
              << " of its statements change the motion and are not converted (--adams-anyway writes the model "
                 "without them)\n";
    return 1;
  }
  std::string error;
  if (!conversion.WriteModelFolder(Out, &error)) {
    std::cerr << "zqrun: " << zq::Format(zq::base::LocalisedStrings(284), {Out}) << " (" << error << ")\n";
    return 1;
  }
  std::cerr << "zqrun: " << Dataset << " converted into " << Out << "\n";
  return 0;
}

int Main(int argc, char** argv) {
  std::vector<std::string> args;
  bool show = false, replay = false, view = false, graph = false, gradient = false, inspect = false, equilibrium = false;
  // --linear (0) or --linform (1), and its picture.
  int linearForm = -1;
  std::string linearPicture;
  bool histogram = false;
  // How parametric-surface contacts are computed, their approximate
  // patches and their normal force law (until the inspector sets them).
  int parContact = -1, parModel = -1;
  bool parPatch = false;
  bool frequencies = false;
  int solverPath = 0;
  bool tireReduce = false, tireReduced = false;
  double tireSpin = 0;
  // --pneumatics (1) or --pneumatics=each (2).
  int pneumatics = 0;
  // --tire-report (1) or --tire-report=each (2).
  int tireReport = 0;
  std::string picture, frames, viewPicture, recording, graphList, graphShot, graphParams, varList, wizardModel, icf,
      curveFile, curveEditorFile, dataSetFile;
  // --plot-animation=DIR and --axis.
  std::string plotAnimationModel;
  bool plotAnimationAxis = false;
  // --irregularity=FILE and its --irr=KEY=VALUE items.
  std::string irregularityFile;
  // --irregularities[=KIND]: the generator window alone.
  bool irregularityWindow = false;
  std::string irregularityKind;
  std::vector<std::string> irregularityItems;
  zq::views::TAnimationType recordingType = zq::views::atAVI;
  int width = 640, height = 480;
  // Start-up requests of the configuration sets (--set, --par, --xv, --results).
  zq::simshell::TConfigurationRequests startUp;
  // An Adams dataset to convert into the model folder adamsOut.
  std::string adamsFile, adamsCmd, adamsOut;
  bool adamsVariables = true, adamsGiven = false, adamsAnyway = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--adams=", 0) == 0 || a.rfind("--adams-cmd=", 0) == 0 || a.rfind("--out=", 0) == 0) {
      const std::string value = a.substr(a.find('=') + 1);
      if (value.empty()) {
        std::cerr << "zqrun: " << a.substr(0, a.find('=')) << " needs a file name\n";
        return 2;
      }
      (a[2] == 'o' ? adamsOut : a.size() > 8 && a[7] == '-' ? adamsCmd : adamsFile) = value;
      adamsGiven = adamsGiven || a[2] != 'o';
      continue;
    }
    if (a == "--adams-novars" || a == "--adams-anyway") {
      (a == "--adams-novars" ? adamsVariables : adamsAnyway) = a == "--adams-anyway";
      continue;
    }
    if (a.rfind("--write-db=", 0) == 0 || a.rfind("--fluid=", 0) == 0 || a == "--rheology")
      continue;  // taken by --list-db and --fluid-editor
    if (a.rfind("--fluid-editor=", 0) == 0) {
      std::string caption, shot;
      bool rheology = false;
      for (int k = 1; k < argc; ++k) {
        const std::string o = argv[k];
        if (o.rfind("--fluid=", 0) == 0) caption = o.substr(8);
        if (o.rfind("--shot=", 0) == 0) shot = o.substr(7);
        rheology = rheology || o == "--rheology";
      }
      return zq::apps::FluidEditorCommand(a.substr(15), caption, rheology, shot);
    }
    if (a.rfind("--plot-animation=", 0) == 0) {
      plotAnimationModel = a.substr(17);
      if (plotAnimationModel.empty()) {
        std::cerr << "zqrun: --plot-animation needs a model folder\n";
        return 2;
      }
      continue;
    }
    if (a == "--axis") {
      plotAnimationAxis = true;
      continue;
    }
    if (a == "--line-player") {
      std::string shot;
      for (int k = 1; k < argc; ++k)
        if (std::string(argv[k]).rfind("--shot=", 0) == 0) shot = std::string(argv[k]).substr(7);
      return zq::apps::LinePlayerCommand(shot);
    }
    if (a.rfind("--list-db=", 0) == 0) {
      std::string out;
      for (int k = 1; k < argc; ++k)
        if (std::string(argv[k]).rfind("--write-db=", 0) == 0) out = std::string(argv[k]).substr(11);
      return zq::apps::ListDatabaseCommand(a.substr(10), out);
    }
    if (a.rfind("--wellpath=", 0) == 0) return zq::apps::ListWellpathCommand(a.substr(11));
    if (a.rfind("--project=", 0) == 0) return zq::apps::ProjectCommand(a.substr(10), argc, argv);
    if (a.rfind("--pipes=", 0) == 0) return zq::apps::PipesCommand(a.substr(8), argc, argv);
    if (a.rfind("--drillstring=", 0) == 0) return zq::apps::DrillstringCommand(a.substr(14), argc, argv);
    if (a.rfind("--partdb=", 0) == 0) return zq::apps::PartDatabaseCommand(a.substr(9), argc, argv);
    if (a.rfind("--set-mode-code", 0) == 0) return zq::apps::SetModeCodeCommand(a.size() > 16 ? a.substr(16) : "");
    if (a.rfind("--edit-fin=", 0) == 0) {
      if (a.size() == 11) {
        std::cerr << "zqrun: --edit-fin needs a file name\n";
        return 2;
      }
      return EditFinishConditions(a.substr(11));
    }
    if (a.rfind("--icf=", 0) == 0) {
      icf = a.substr(6);
      if (icf.empty()) {
        std::cerr << "zqrun: --icf needs a file name\n";
        return 2;
      }
      continue;
    }
    {
      bool taken = false;
      for (auto [option, target] : {std::pair{"--set=", &startUp.ConfigurationSetName},
                                    std::pair{"--par=", &startUp.ParFileName}, std::pair{"--xv=", &startUp.XvFileName}})
        if (a.rfind(option, 0) == 0) {
          *target = a.substr(std::string(option).size());
          if (target->empty()) {
            std::cerr << "zqrun: " << option << " needs a name\n";
            return 2;
          }
          taken = true;
        }
      if (a.rfind("--results=", 0) == 0 && a.size() > 10) {
        startUp.ResultFiles.push_back(a.substr(10));
        taken = true;
      }
      if (taken) continue;
    }
    if (a == "--irregularities" || a.rfind("--irregularities=", 0) == 0) {
      irregularityWindow = true;
      irregularityKind = a.size() > 17 ? a.substr(17) : std::string();
      continue;
    }
    if (a.rfind("--irregularity=", 0) == 0 || a.rfind("--irr=", 0) == 0) {
      if (a[5] == '=')
        irregularityItems.push_back(a.substr(6));
      else
        irregularityFile = a.substr(15);
      continue;
    }
    if (a == "--curve-editor" || a.rfind("--curve-editor=", 0) == 0) {
      curveEditorFile = a.size() > 15 ? a.substr(15) : (i + 1 < argc ? std::string(argv[++i]) : std::string());
      if (curveEditorFile.empty()) {
        std::cerr << "zqrun: --curve-editor needs a file name\n";
        return 2;
      }
      continue;
    }
    if (a.rfind("--dataset=", 0) == 0) {
      dataSetFile = a.substr(10);
      if (dataSetFile.empty()) {
        std::cerr << "zqrun: --dataset needs a file name\n";
        return 2;
      }
      continue;
    }
    if (a == "--curve" || a.rfind("--curve=", 0) == 0) {
      curveFile = a.size() > 8 ? a.substr(8) : (i + 1 < argc ? std::string(argv[++i]) : std::string());
      if (curveFile.empty()) {
        std::cerr << "zqrun: --curve needs a file name\n";
        return 2;
      }
      continue;
    }
    if (a.rfind("--varlist=", 0) == 0 || a.rfind("--wizard=", 0) == 0) {
      (a[2] == 'v' ? varList : wizardModel) = a.substr(a.find('=') + 1);
      continue;
    }
    if (a.rfind("--frames=", 0) == 0) {
      frames = a.substr(9);
      continue;
    }
    if (a.rfind("--avi=", 0) == 0 || a.rfind("--gif=", 0) == 0) {
      recording = a.substr(6);
      recordingType = a[2] == 'a' ? zq::views::atAVI : zq::views::atGIF;
      if (recording.empty()) {
        std::cerr << "zqrun: " << a << " needs a file name\n";
        return 2;
      }
      continue;
    }
    if (a.rfind("--size=", 0) == 0) {
      if (std::sscanf(a.c_str() + 7, "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0 || width > 8192 ||
          height > 8192) {
        std::cerr << "zqrun: bad --size (WxH expected): " << a << "\n";
        return 2;
      }
      continue;
    }
    if (a == "--graph" || a.rfind("--graph=", 0) == 0) {
      graph = true;
      if (a.size() > 7) graphList = a.substr(8);
      continue;
    }
    if (a == "--gradient") {
      gradient = true;
      continue;
    }
    if (a == "--histogram") {
      histogram = true;
      continue;
    }
    if (a.rfind("--graph-params=", 0) == 0) {
      graphParams = a.substr(15);
      if (graphParams.empty()) {
        std::cerr << "zqrun: --graph-params needs a file name\n";
        return 2;
      }
      continue;
    }
    if (a.rfind("--shot=", 0) == 0) {
      graphShot = a.substr(7);
      continue;
    }
    if (graph && a.size() > 4 && a.rfind("--", 0) != 0 &&
        (zq::LowerCase(a.substr(a.size() - 4)) == ".tgr" || zq::LowerCase(a.substr(a.size() - 4)) == ".rsp")) {
      graphList = a;
      continue;
    }
    if (a == "--equilibrium") {
      equilibrium = true;
      continue;
    }
    if (a == "--tire-elastic") {
      zq::modules::ancf::TireElasticCouplingRequested = true;
      continue;
    }
    if (a == "--tire-rig") {
      zq::modules::ancf::TireTestRigRequested = true;
      continue;
    }
    if (a.rfind("--tire-spin=", 0) == 0) {
      char* end = nullptr;
      tireSpin = std::strtod(a.c_str() + 12, &end);
      if (end == a.c_str() + 12 || *end != '\0' || !std::isfinite(tireSpin)) {
        std::cerr << "zqrun: bad " << a << " (a spin rate in rad/s)\n";
        return 2;
      }
      continue;
    }
    if (a == "--tire-reduce" || a == "--tire-reduced") {
      (a == "--tire-reduce" ? tireReduce : tireReduced) = true;
      continue;
    }
    if (a == "--tire-report" || a == "--tire-report=each") {
      tireReport = a.size() > 13 ? 2 : 1;
      continue;
    }
    if (a.rfind("--parcontact=", 0) == 0 || a.rfind("--parmodel=", 0) == 0) {
      const bool type = a[5] == 'c';
      const std::string v = zq::LowerCase(a.substr(a.find('=') + 1));
      const int value = type ? (v == "point" ? 0 : v == "curve" ? 1 : -1) : (v == "linear" ? 0 : v == "hertz" ? 1 : -1);
      if (value < 0) {
        std::cerr << "zqrun: bad " << a << (type ? " (point or curve)" : " (linear or hertz)") << "\n";
        return 2;
      }
      (type ? parContact : parModel) = value;
      continue;
    }
    if (a == "--patch") {
      parPatch = true;
      continue;
    }
    if (a == "--pneumatics" || a == "--pneumatics=each") {
      pneumatics = a.size() > 12 ? 2 : 1;
      continue;
    }
    if (a.rfind("--pneumatics=", 0) == 0) {
      std::cerr << "zqrun: bad " << a << " (--pneumatics or --pneumatics=each)\n";
      return 2;
    }
    if (a == "--frequencies" || a == "--frequencies=solver" || a == "--frequencies=solver-full") {
      frequencies = true;
      solverPath = a == "--frequencies" ? 0 : a.back() == 'r' ? 1 : 2;
      continue;
    }
    if (a == "--linear" || a.rfind("--linear=", 0) == 0 || a == "--linform" || a.rfind("--linform=", 0) == 0) {
      linearForm = a.rfind("--linform", 0) == 0 ? 1 : 0;
      const size_t eq = a.find('=');
      linearPicture = eq == std::string::npos ? std::string() : a.substr(eq + 1);
      continue;
    }
    if (a == "--inspect") {
      inspect = true;
      continue;
    }
    if (a == "--view" || a.rfind("--view=", 0) == 0) {
      view = true;
      if (a.size() > 6) viewPicture = a.substr(7);
      continue;
    }
    for (const char* option : {"--show", "--replay"}) {
      const std::string o = option;
      if (a == o || a.rfind(o + "=", 0) == 0) {
        (o == "--show" ? show : replay) = true;
        if (a.size() > o.size()) picture = a.substr(o.size() + 1);
      }
    }
    if (a != "--show" && a != "--replay" && a.rfind("--show=", 0) != 0 && a.rfind("--replay=", 0) != 0)
      args.push_back(a);
  }
  if (adamsGiven) {
    if (adamsFile.empty() || adamsOut.empty()) {
      std::cerr << "zqrun: --adams needs a dataset (--adams=FILE.adm) and a model folder (--out=DIR)\n";
      return 2;
    }
    // The converted folder is the model the batch runs.
    args.push_back(adamsOut);
  }
  zq::sim::TBatchOptions options;
  std::string error;
  const bool runAdams = adamsGiven && (std::find(args.begin(), args.end(), "/b") != args.end() ||
                                       std::find(args.begin(), args.end(), "/B") != args.end());
  if (!zq::sim::ParseBatchArguments(args, options, error) && varList.empty() && wizardModel.empty() &&
      curveFile.empty() && curveEditorFile.empty() && plotAnimationModel.empty() && dataSetFile.empty() &&
      irregularityFile.empty() && !irregularityWindow &&
      !(adamsGiven && !runAdams) && !(graph && !graphList.empty())) {
    std::cerr << "zqrun: " << error << "\n" << zq::sim::BatchUsage() << ShowUsage;
    return 2;
  }
  // The progress line only on a terminal.
  options.Progress = ::isatty(STDOUT_FILENO) == 1;
  // The string file of the build or installation tree, for the message texts.
  std::error_code ec;
  const auto exe = std::filesystem::canonical(std::filesystem::path("/proc/self/exe"), ec);
  if (!ec) {
    const auto rsc = exe.parent_path().parent_path() / "libs" / "zq" / "zq.rsc";
    if (std::filesystem::exists(rsc, ec)) zq::base::LoadLocalisedStringsFile(rsc.string());
    // The graph windows' own texts beside it.
    const auto graphTexts = rsc.parent_path() / "GraphRes.rsc";
    if (std::filesystem::exists(graphTexts, ec)) zq::graphs::LoadGraphResFile(graphTexts.string());
  }
  if (!irregularityFile.empty()) {
    if (!ec) zq::base::LibraryDirectory = (exe.parent_path().parent_path() / "libs" / "zq").string();
    zq::modules::irregularities::TIrregularityRequest request;
    std::string summary, failure;
    if (!zq::modules::irregularities::ParseIrregularityOptions(irregularityItems, request, failure)) {
      std::cerr << "zqrun: " << failure << "\n";
      return 2;
    }
    const int result =
        zq::modules::irregularities::GenerateIrregularityFile(irregularityFile, request, summary, failure);
    if (result == 0)
      std::cout << summary << "\n";
    else
      std::cerr << "zqrun: " << failure << "\n";
    return result;
  }
  // The units of the program's logic, started as the library the CAD host
  // loads starts them.
  zq::apps::StartupProgramUnits();
  if (pneumatics > 0)
    zq::sim::BatchRunEndReport = [] {
      const std::string report = zq::modules::pneumatics::PneumaticsReport("    ");
      return report.empty() ? report : "  pneumatics at the end:\n" + report;
    };
  if (pneumatics == 2)
    zq::sim::IntegrationFunctions.StoreStepResults = [] {
      const std::string report = zq::modules::pneumatics::PneumaticsReport("    ");
      const zq::sim::TTreeInfo* tree = zq::sim::GetTreeInfo(1);
      if (!report.empty())
        std::cout << "  pneumatics at t = " << zq::FloatToStrGeneral(tree ? tree->Time() : 0.0, 15) << ":\n" << report;
    };
  if (tireReport > 0) {
    const auto other = zq::sim::BatchRunEndReport;
    zq::sim::BatchRunEndReport = [other] {
      return (other ? other() : std::string()) + zq::modules::ancf::TireReport("  ");
    };
  }
  if (tireReport == 2) {
    const auto other = zq::sim::IntegrationFunctions.StoreStepResults;
    zq::sim::IntegrationFunctions.StoreStepResults = [other] {
      if (other) other();
      const zq::sim::TTreeInfo* tree = zq::sim::GetTreeInfo(1);
      const std::string report = zq::modules::ancf::TireReport("    ");
      if (!report.empty()) std::cout << "  tires at t = " << zq::FloatToStrGeneral(tree ? tree->Time() : 0.0, 15) << ":\n" << report;
    };
  }
  if (parContact >= 0) zq::sim::MainObject->fParContactType = zq::sim::TParContactType(parContact);
  if (parModel >= 0) zq::sim::DefaultParContactModelType = zq::sim::TParContactModelType(parModel);
  zq::sim::ApproxPointPatch = parPatch;
  // The simulation window's "Окна" menu opens the library wizard and the
  // ballast parameters window.
  zq::modules::extlibs::InstallExternalLibraryWizard();
  zq::modules::ballast::InstallBallastWindows();
  // Without the library folder of an installation: the functionals of the
  // folder "functionals" beside the string file.
  if (zq::results::FunctionalList().Count() == 0 && !exe.empty())
    zq::results::FunctionalList().LoadFunctionalsFromDir(
        (exe.parent_path().parent_path() / "libs" / "zq" / "functionals").string());
  // Each run's settings from --icf, else the model's last.icf or <model name>.icf.
  zq::simshell::InstallConfigTextInRuns(icf);
  UseStartUpRequests(startUp, icf, options.FinFile);
  if (adamsGiven) {
    const int converted = ConvertAdamsDataset(adamsFile, adamsCmd, adamsVariables, adamsOut, adamsAnyway);
    if (converted != 0 || !runAdams) return converted;
  }
  int code = 0;
  if (tireReduce && tireReduced) zq::apps::InstallReducedTireRuns(std::cout);
  else if (tireReduce) return zq::apps::RunTireReductions(options, std::cout, std::cerr);
  if (tireSpin != 0) zq::apps::InstallTireSpin(tireSpin);
  if (equilibrium || frequencies) return zq::apps::RunEquilibria(options, std::cout, std::cerr, frequencies, solverPath);
  if (graph) return zq::apps::GraphRun(options, graphList, graphShot, width, height, graphParams, gradient, histogram);
  if (!curveFile.empty()) return zq::apps::EditCurveFile(curveFile, graphShot);
  if (!plotAnimationModel.empty())
    return zq::apps::PlotAnimationCommand(plotAnimationModel, plotAnimationAxis, graphShot, width, height);
  if (irregularityWindow) return zq::apps::ShowIrregularityWindow(irregularityKind, graphShot);
  if (!dataSetFile.empty()) return zq::apps::DataSetCommand(dataSetFile, graphShot);
  if (!curveEditorFile.empty()) return zq::apps::EditCurvesInCurveEditor(curveEditorFile, graphShot);
  if (!varList.empty()) return zq::apps::ShowVariableListFile(varList);
  if (!wizardModel.empty()) return zq::apps::ShowVariableWizardOnModel(wizardModel);
  if (view) return options.ModelDirs.empty() ? 2 : zq::apps::ViewModel(options.ModelDirs.front(), viewPicture, width, height);
  if (inspect) return options.ModelDirs.empty() ? 2 : InspectModel(options.ModelDirs.front(), options);
  if (linearForm >= 0)
    return options.ModelDirs.empty() ? 2
                                     : zq::apps::ShowLinearAnalysisWindow(options.ModelDirs.front(), linearForm,
                                                                          linearPicture, frames, width, height);
  if (!replay) code = zq::sim::RunModelDirectories(options, std::cout, std::cerr);
  if ((show || replay) && !options.ModelDirs.empty()) code = std::max(code, PlayRun(options.ModelDirs.front(), picture, frames, width, height, recording, recordingType));
  return code;
}

// No exception leaves the program: one that no run caught ends it with its
// message and exit code 1.
int main(int argc, char** argv) {
  try {
    return Main(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "zqrun: " << e.what() << "\n";
  } catch (...) {
    std::cerr << "zqrun: the program failed\n";
  }
  return 1;
}
