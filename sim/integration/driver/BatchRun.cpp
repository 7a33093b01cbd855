#include "sim/integration/driver/BatchRun.h"
#include "sim/integration/driver/BatchRunReport.h"
#include "sim/integration/driver/CountedWork.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <optional>
#include <ostream>

#include "base/Messages.h"
#include "base/Startup.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Strings.h"
#include "sim/core/ANCFThreads.h"
#include "sim/core/MainObject.h"
#include "sim/core/RunSettings.h"
#include "sim/core/model/ResultHistory.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "sim/parallel/ParallelSettings.h"

namespace zq::sim {

std::function<std::string()> BatchRunEndReport;
std::function<bool(double H[3])> BatchRunAngularMomentum;

std::function<bool(double& Work)> CountedForceWork;
TBatchRunHooks BatchRunHooks;

int IntegrationMethodOfName(const std::string& Name) {
  const std::string n = LowerCase(Trim(Name));
  struct TName {
    const char* Word;
    int Code;
  };
  static const TName names[] = {{"bdf", 0},     {"abm", 1},   {"rk", 2},         {"runge-kutta", 2},
                                {"park", 5},    {"newmark", 7}, {"gear2", 8},    {"gear", 8},
                                {"pp", 9},      {"parkparallel", 9}, {"parallel_park", 9}};
  for (const TName& t : names)
    if (n == t.Word) return t.Code;
  int32_t code = 0;
  if (TryStrToInt(n, code) && code >= 0 && code <= 9) return code;
  return -1;
}

namespace {

bool Positive(const std::string& Text, double& Value) { return TryTextToFloat(Text, Value) && Value > 0; }

// The model's coordinates, subsystem after subsystem, each with the cut
// joints' own coordinates that follow its tree coordinates.
// The coordinates (Level 1) or velocities (2) of every subsystem in turn;
// a first-order variable (a user library's state among them) keeps its
// value at the velocity level.
std::vector<double> ModelCoordinates(int Level = 1) {
  std::vector<double> x;
  for (int s = 1; s <= SimSubsystemCount(); ++s)
    if (TSimSubsystem* ss = GetSimSubsystem(s))
      for (int i = 1; i <= ss->VarCount() && ss->xss[Level]; ++i) x.push_back(ss->xss[Level][i]);
  return x;
}

std::string Number(double v) { return FloatToStrGeneral(v, 10); }

// The summary's line of the angular momentum H0 at the start and H1 at the
// end: both, the size of their difference and that relative to the start's
// size.
std::string AngularMomentumLine(const double H0[3], const double H1[3]) {
  double d = 0, s = 0;
  for (int k = 0; k < 3; ++k) {
    d += (H1[k] - H0[k]) * (H1[k] - H0[k]);
    s += H0[k] * H0[k];
  }
  d = std::sqrt(d);
  s = std::sqrt(s);
  auto vector = [](const double* H) { return Number(H[0]) + " " + Number(H[1]) + " " + Number(H[2]); };
  if (!std::isfinite(d)) return "  angular momentum: not available (no finite number)\n";
  return "  angular momentum about the origin: start " + vector(H0) + ", end " + vector(H1) + ", change " + Number(d) +
         (s > 0 ? " (relative " + Number(d / s) + " of the start's size, " + Number(s) + ")\n"
                : std::string(" (relative: none, none at the start)\n"));
}

// The largest magnitude among the model's coordinates and velocities.
double LargestStateValue() {
  double m = 0;
  for (int s = 1; s <= SimSubsystemCount(); ++s)
    if (TSimSubsystem* ss = GetSimSubsystem(s))
      for (int k = 1; k <= 2; ++k)
        for (int i = 1; i <= ss->VarCount() && ss->xss[k]; ++i) m = std::max(m, std::fabs(ss->xss[k][i]));
  return m;
}

// A coordinate or velocity this many times the model's size (in m, rad,
// m/s or rad/s) is reached by no sound run: the integration blew up.
constexpr double DivergentStateFactor = 1e8;
// A model that nothing brings energy into and whose energy rose by this many
// times the largest part it held at the start has been pumped up by the
// integration.
constexpr double DivergentEnergyFactor = 10;

}  // namespace

bool ParseBatchArguments(const std::vector<std::string>& Args, TBatchOptions& Options, std::string& Error) {
  for (const std::string& a : Args) {
    const size_t eq = a.find('=');
    const std::string key = a.substr(0, eq == std::string::npos ? a.size() : eq);
    const std::string value = eq == std::string::npos ? std::string() : a.substr(eq + 1);
    if (a == "/b" || a == "/B") {
      Options.Batch = true;
    } else if (key == "--method") {
      Options.Method = IntegrationMethodOfName(value);
      if (Options.Method < 0) {
        Error = "unknown integration method \"" + value + "\"";
        return false;
      }
      Options.Given.push_back(key);
    } else if (key == "--tol" || key == "--end" || key == "--step" || key == "--rkstep") {
      double v = 0;
      if (!Positive(value, v) || !std::isfinite(v)) {
        Error = "\"" + a + "\" needs a positive number";
        return false;
      }
      (key == "--tol" ? Options.Tolerance
                      : key == "--end" ? Options.EndTime : key == "--step" ? Options.OutputStep : Options.RungeKuttaStep) =
          v;
      Options.Given.push_back(key);
    } else if (key == "--workers") {
      int32_t n = 0;
      if (!TryStrToInt(Trim(value), n) || n < 1 || n > MaxBatchWorkers) {
        Error = "\"" + a + "\" needs a worker count from 1 to " + std::to_string(MaxBatchWorkers);
        return false;
      }
      Options.Workers = n;
      Options.Given.push_back(key);
    } else if (key == "--ancf-threads") {
      // More threads than processors are slower, never wrong; a count
      // below 1 runs one thread.
      int32_t n = 0;
      if (eq == std::string::npos || !TryStrToInt(Trim(value), n) || n > MaxANCFThreads) {
        Error = "\"" + a + "\" needs a thread count up to " + std::to_string(MaxANCFThreads);
        return false;
      }
      Options.ANCFThreads = std::max(1, n);
      Options.Given.push_back(key);
    } else if (key == "--fin") {
      if (value.empty()) {
        Error = "\"" + a + "\" needs a file";
        return false;
      }
      Options.FinFile = value;
      Options.Given.push_back(key);
    } else if (a == "--noxva") {
      Options.WriteResults = false;
    } else if (a == "--double") {
      Options.DoubleResults = true;
    } else if (a == "--exactjm") {
      Options.ExactJacobians = true;
    } else if (a.rfind("--", 0) == 0) {
      Error = "unknown option \"" + a + "\"";
      return false;
    } else {
      Options.ModelDirs.push_back(a);
    }
  }
  if (Options.ModelDirs.empty()) {
    Error = "no model directory given";
    return false;
  }
  return true;
}

std::string BatchUsage() {
  const TBatchOptions d;
  return "usage: zqrun [/b] [--method=park|bdf|abm|rk|gear2|parallel_park] [--workers=N] [--ancf-threads=N] [--tol=T]"
         " [--end=T] [--step=H] [--rkstep=H] [--fin=FILE] [--noxva] [--double] [--exactjm] MODELDIR...\n"
         "  --method  integration method (default " +
         LowerCase(IntegrationMethodName(d.Method)) +
         "); parallel_park: the element-wise Park solver\n"
         "  --workers worker threads of the element-wise solver, 1 to " +
         std::to_string(MaxBatchWorkers) +
         " (default: the configuration text's, else 1)\n"
         "  --ancf-threads the flexible bodies' loops on N threads (default: the bodies compute them alone)\n"
         "  --tol     error tolerance (default " +
         Number(d.Tolerance) +
         ")\n"
         "  --end     end time in s (default " +
         Number(d.EndTime) +
         ")\n"
         "  --step    output step in s (default " +
         Number(d.OutputStep) +
         ")\n"
         "  --rkstep  step of Runge-Kutta in s (default " +
         Number(d.RungeKuttaStep) +
         ")\n"
         "  --fin     finish conditions that end each run (default: last.fin of the model directory when it\n"
         "            exists, else the end time); with --end the first condition becomes time > the end time\n"
         "  --noxva   no result file (default: <model>.xva in the model directory)\n"
         "  --double  result file in double precision (default single)\n"
         "  --exactjm implicit steps take the model's exact force Jacobians (default: the elements' own)\n"
         "  /b        unattended: messages are logged, never asked\n";
}

namespace {

bool Given(const TBatchOptions& Options, const char* Key) {
  return std::find(Options.Given.begin(), Options.Given.end(), Key) != Options.Given.end();
}

// "(command line)", the configuration text's name, or "(default)" for the
// option Key.
std::string Source(const TBatchOptions& Options, const char* Key, const std::string& Config) {
  if (Given(Options, Key)) return " (command line)";
  return Config.empty() ? " (default)" : " (" + std::filesystem::path(Config).filename().string() + ")";
}

void PrintSettings(const TBatchOptions& Options, const std::string& Config, std::ostream& Out) {
  Out << "  settings: method " << IntegrationMethodName(Options.Method) << Source(Options, "--method", Config);
  if (Options.Method == 2)
    Out << ", step " << Number(Options.RungeKuttaStep) << " s" << Source(Options, "--rkstep", Config);
  else
    Out << ", tolerance " << Number(Options.Tolerance) << Source(Options, "--tol", Config);
  if (Options.Method == 9) Out << ", workers " << Options.Workers << Source(Options, "--workers", Config);
  if (Given(Options, "--ancf-threads")) Out << ", ANCF threads " << Options.ANCFThreads << " (command line)";
  Out << ", end time " << Number(Options.EndTime) << " s" << Source(Options, "--end", Config) << ", output step "
      << Number(Options.OutputStep) << " s" << Source(Options, "--step", Config) << "\n";
}

// The progress line of a run: simulated time against the end time, the
// steps taken and the steps per second of wall time; at most five times a
// second.
class TProgressLine {
 public:
  TProgressLine(std::ostream& Out, double EndTime) : fOut(Out), fEnd(EndTime), fStart(Now()) {}
  void Show(double ModelTime) {
    const double now = Now();
    if (fShown && now - fLast < 0.2) return;
    fLast = now;
    fShown = true;
    const long long steps = AcceptedStepCount;
    const double seconds = now - fStart;
    fOut << "\r  t = " << Number(ModelTime) << " of " << Number(fEnd) << " s, " << steps << " steps";
    if (seconds > 0) fOut << ", " << Number(double(std::llround(double(steps) / seconds))) << " steps/s";
    fOut << "\x1b[K" << std::flush;
  }
  // Clears the line before the summary.
  void Done() {
    if (fShown) fOut << "\r\x1b[K" << std::flush;
  }

 private:
  static double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  }
  std::ostream& fOut;
  double fEnd, fStart, fLast = 0;
  bool fShown = false;
};

}  // namespace

std::string ModelNameOfDirectory(const std::filesystem::path& Dir) {
  std::error_code ec;
  std::filesystem::path named = std::filesystem::absolute(Dir, ec).lexically_normal();
  if (ec) named = Dir;
  std::string name = named.filename().string();
  if (name.empty()) name = named.parent_path().filename().string();
  return name;
}

bool UnattendedModelRun = false;

TRunConfiguration UseRunSettingsOfFolder(const TBatchOptions& Options, const std::string& ModelDir,
                                         const std::string& ModelName, TBatchOptions& Run) {
  Run = Options;
  // A text without run settings leaves those of the command line and the
  // defaults.
  IntegrationMethod = Run.Method;
  ErrorTolerance = Run.Tolerance;
  Tout = Run.EndTime;
  OutputStep = Run.OutputStep;
  ConstantStep = Run.RungeKuttaStep;
  TRunConfiguration configuration;
  if (BatchRunHooks.UseConfiguration) configuration = BatchRunHooks.UseConfiguration(ModelDir, ModelName);
  if (configuration.Refused) return configuration;
  if (configuration.RunSettings) {
    if (!Given(Options, "--method")) Run.Method = IntegrationMethod;
    if (!Given(Options, "--tol")) Run.Tolerance = ErrorTolerance;
    if (!Given(Options, "--end")) Run.EndTime = Tout;
    if (!Given(Options, "--step")) Run.OutputStep = OutputStep;
    if (!Given(Options, "--rkstep")) Run.RungeKuttaStep = ConstantStep;
  }
  IntegrationMethod = Run.Method;
  ErrorTolerance = Run.Tolerance;
  Tout = Run.EndTime;
  OutputStep = Run.OutputStep;
  ConstantStep = Run.RungeKuttaStep;
  return configuration;
}

int RunModelDirectories(const TBatchOptions& Options, std::ostream& Out, std::ostream& Err) {
  const bool oldUnattended = UnattendedModelRun;
  UnattendedModelRun = true;
  const bool oldBatch = base::BatchMode;
  if (Options.Batch) base::BatchMode = true;
  if (!base::MessageLog) base::MessageLog = std::make_unique<TStringList>();
  const auto oldLogged = base::OnMessageLogged;
  base::OnMessageLogged = [&Err](const std::string& Line) { Err << Line << "\n"; };
  int exitCode = 0;
  for (const std::string& dirArg : Options.ModelDirs) {
    const std::filesystem::path dir = std::filesystem::path(dirArg).lexically_normal();
    std::error_code ec;
    const std::string name = ModelNameOfDirectory(dir);
    Out << "model " << dirArg << "\n";
    std::string error;
    if (!std::filesystem::is_directory(dir, ec) || !std::filesystem::exists(dir / "input.dat", ec)) {
      error = "no model directory (no input.dat)";
    } else if (!BatchRunHooks.OpenModel) {
      error = "the simulation model cannot be opened by this build";
    } else if (!BatchRunHooks.OpenModel(dir.string(), error)) {
      if (error.empty()) error = "the model cannot be read";
    }
    if (!error.empty()) {
      base::ShowProgramMessage("cannot open " + dirArg + ": " + error, base::mtError, {base::mbOK}, 0, false);
      Out << "  rejected: cannot open\n";
      exitCode = 1;
      continue;
    }
    // The run's settings: the command line's, else those of the model's
    // configuration text, else the defaults.
    TBatchOptions run = Options;
    TRunConfiguration configuration;
    bool setUp = true;
    try {
      configuration = UseRunSettingsOfFolder(Options, dir.string(), name, run);
    } catch (const std::exception& e) {
      // Reported already when it is the program's own message.
      if (!dynamic_cast<const base::EZQExceptionWithMessage*>(&e))
        base::ShowProgramMessage("cannot set up " + dirArg + ": " + e.what(), base::mtError, {base::mbOK}, 0, false);
      Out << "  rejected: the run cannot be set up\n";
      setUp = false;
    }
    if (setUp && configuration.Refused)
      // Told already; nothing runs and nothing is written.
      Out << "  rejected: the configuration " << configuration.File << " cannot be read\n";
    if (!setUp || configuration.Refused) {
      exitCode = 1;
      if (BatchRunHooks.FreeModel) BatchRunHooks.FreeModel();
      continue;
    }
    // Only a text that gave the run settings is credited with them.
    const std::string config = configuration.RunSettings ? configuration.File : std::string();
    // The element-wise solver's workers: the command line's count, else the
    // configuration text's when it switches them on, else one.
    if (Given(Options, "--workers")) {
      NThreads = Options.Workers;
      PUseThreads = Options.Workers > 1;
    }
    run.Workers = PUseThreads ? std::max(1, NThreads) : 1;
    // The flexible bodies' worker threads (their manager exists once the
    // model has a flexible body).
    if (Given(Options, "--ancf-threads") && ANCFThreadManager) {
      ANCFThreadManager->UseThreads = true;
      ANCFThreadManager->NThreads = Options.ANCFThreads;
    }
    IntegrationMethod = run.Method;
    ErrorTolerance = run.Tolerance;
    Tout = run.EndTime;
    OutputStep = run.OutputStep;
    ConstantStep = run.RungeKuttaStep;
    SaveXVA = Options.WriteResults;
    DoubleXVA = Options.DoubleResults;
    ModelFolder = dir.string();
    ModelName = name;
    XVAName = name;
    if (MainObject) MainObject->UseExactJM = Options.ExactJacobians;
    // The exact force Jacobians are a way of forming the Jacobians: asked
    // for on the command line they switch the Jacobians on for this run,
    // also where the configuration text leaves them off (the implicit
    // steps would otherwise solve subsystem by subsystem with their own
    // matrices, and the option would reach nothing).
    const bool keptJacobians = UseJacobians;
    if (Options.ExactJacobians) UseJacobians = true;
    const bool keptHistory = KeepResultHistory;
    KeepResultHistory = Options.KeepResultHistory;
    RunModelPasses.SaveObjectXVA = BatchRunHooks.SaveObjectXVA;
    int finish = 0;
    if (BatchRunHooks.UseFinishConditions) {
      finish = BatchRunHooks.UseFinishConditions(dir.string(), Options.FinFile, run.EndTime, Given(Options, "--end"));
    } else {
      RunModelPasses.FinishRatio = nullptr;
      RunModelPasses.FinishConditionsHold = nullptr;
    }
    if (finish < 0) {
      // Nothing runs and nothing is written.
      Out << "  rejected: finish conditions that cannot end the run\n";
      exitCode = 1;
      KeepResultHistory = keptHistory;
      UseJacobians = keptJacobians;
      if (BatchRunHooks.FreeModel) BatchRunHooks.FreeModel();
      continue;
    }
    if (finish > 0)
      Out << "  finish conditions: " << (Options.FinFile.empty() ? (dir / "last.fin").string() : Options.FinFile)
          << "\n";
    if (!config.empty()) Out << "  configuration: " << config << "\n";
    PrintSettings(run, config, Out);
    for (const TRunConfigurationNote& note : configuration.Notes)
      if (note.Option.empty() || !Given(Options, note.Option.c_str())) Out << "  configuration note: " << note.Text << "\n";
    if (Options.ExactJacobians)
      Out << "  jacobians: the model's exact force Jacobians (--exactjm)"
          << (keptJacobians ? "" : ", switched on for this run where the model's settings leave the Jacobians off")
          << "\n";
    std::optional<TProgressLine> progress;
    const auto oldParams = IntegrationFunctions.SetCurrSimParams;
    if (Options.Progress) {
      progress.emplace(Out, run.EndTime);
      IntegrationFunctions.SetCurrSimParams = [&progress] { progress->Show(CurrSimParams.ModelTime); };
    }
    const bool energy = bool(BatchRunHooks.TotalEnergy);
    // The energy and angular momentum at the start are those of the state
    // the run starts from: its output point at time 0, after the start has
    // made the positions and velocities consistent (a reduced tire's
    // region placed by its modes, the joints closed). Until then, and for
    // a run refused at its start or one that goes on from a later time,
    // those of the model as it was read.
    double e0 = energy ? BatchRunHooks.TotalEnergy() : 0;
    const std::string initial = BatchRunHooks.InitialState ? BatchRunHooks.InitialState() : std::string();
    // The angular momentum at the start and the end.
    double h0[3] = {0, 0, 0}, h1[3] = {0, 0, 0};
    const bool momentum = BatchRunAngularMomentum && BatchRunAngularMomentum(h0);
    bool momentumEnd = false;
    std::vector<double> x, v;
    double e1 = e0;
    // The largest energy met: at the start, at every output point, at the end.
    auto scale = [] {
      const double s = BatchRunHooks.EnergyScale ? BatchRunHooks.EnergyScale() : std::fabs(BatchRunHooks.TotalEnergy());
      return std::isfinite(s) ? s : 0.0;
    };
    double largest = energy ? scale() : 0;
    // Divergence: the state beyond a bound that the model's size makes
    // absurd, or, in a model that nothing brings energy into, the energy
    // risen far above the largest part the model held at the start.
    double startScale = largest;
    const bool bounded = energy && BatchRunHooks.EnergyIsBounded && BatchRunHooks.EnergyIsBounded();
    const double stateBound =
        DivergentStateFactor * std::max(1.0, BatchRunHooks.ModelSize ? BatchRunHooks.ModelSize() : 1.0);
    // A model released from rest at its weight's zero level holds nothing
    // at the start: the bound of what its weight can give stands for it.
    const double reach = bounded && BatchRunHooks.WeightReach ? BatchRunHooks.WeightReach() : 0;
    double allowedRise = std::max(DivergentEnergyFactor * startScale, reach);
    double rise = 0, state = LargestStateValue();
    bool started = false;
    auto start = [&] {
      started = true;
      if (MainObject && MainObject->GetMOTime() != 0) return;
      if (energy) {
        e0 = BatchRunHooks.TotalEnergy();
        largest = startScale = scale();
        allowedRise = std::max(DivergentEnergyFactor * startScale, reach);
      }
      if (momentum) BatchRunAngularMomentum(h0);
    };
    auto watch = [&] {
      state = std::max(state, LargestStateValue());
      if (energy) {
        const double e = BatchRunHooks.TotalEnergy();
        if (std::isfinite(e)) rise = std::max(rise, e - e0);
      }
    };
    const auto oldStore = IntegrationFunctions.StoreStepResults;
    IntegrationFunctions.StoreStepResults = [&largest, &oldStore, &scale, &watch, &started, &start, energy] {
      if (oldStore) oldStore();
      if (!started) start();
      if (energy) largest = std::max(largest, scale());
      watch();
    };
    TRunOutcome out;
    std::string endReport;
    try {
      out = RunSimulation(0, [&] {
        x = ModelCoordinates();
        v = ModelCoordinates(2);
        if (BatchRunEndReport) endReport = BatchRunEndReport();
        momentumEnd = momentum && BatchRunAngularMomentum(h1);
        if (energy) {
          e1 = BatchRunHooks.TotalEnergy();
          largest = std::max(largest, scale());
        }
        watch();
      });
    } catch (const std::exception& e) {
      // Reported already when it is the program's own message.
      if (!dynamic_cast<const base::EZQExceptionWithMessage*>(&e))
        base::ShowProgramMessage(std::string("run of ") + dirArg + " failed: " + e.what(), base::mtError,
                                 {base::mbOK}, 0, false);
      out.BeginResult = 1;
    }
    IntegrationFunctions.SetCurrSimParams = oldParams;
    IntegrationFunctions.StoreStepResults = oldStore;
    if (progress) progress->Done();
    if (!initial.empty()) {
      Out << "  initial state: " << initial;
      if (energy) Out << ", energy " << Number(e0);
      Out << "\n";
    }
    Out << "  method: " << IntegrationMethodName(run.Method) << "\n";
    Out << "  accepted steps: " << out.Accepted << "\n";
    Out << "  rejected steps: " << out.Rejected << "\n";
    Out << "  final time: " << Number(out.FinalTime) << "\n";
    if (const double last = double(out.OutputPoints) * run.OutputStep;
        finish == 0 && out.OutputPoints > 0 && last > run.EndTime + run.OutputStep * 1e-5)
      Out << "  note: the end time " << Number(run.EndTime) << " is no whole number of output steps of "
          << Number(run.OutputStep) << ": the run ends at the output point " << Number(last) << " after it\n";
    Out << "  final coordinates:";
    for (double c : x) Out << " " << Number(c);
    Out << "\n";
    Out << "  final velocities:";
    for (double c : v) Out << " " << Number(c);
    Out << "\n";
    Out << endReport;
    if (energy && !(std::isfinite(e0) && std::isfinite(e1))) {
      Out << "  energy drift: not available (the energy is no finite number)\n";
    } else if (energy) {
      Out << "  energy drift: " << Number(e1 - e0);
      if (largest > 0)
        Out << " (relative " << Number((e1 - e0) / largest) << " of the largest energy met, " << Number(largest) << ")\n";
      else
        Out << " (relative: none, no energy met)\n";
      if (double work = 0; CountedForceWork && CountedForceWork(work))
        Out << "  work of the force elements without a stored potential: " << Number(work)
            << " (counted, not in the drift)\n";
      const std::string exchanges = BatchRunHooks.EnergyExchanges ? BatchRunHooks.EnergyExchanges() : std::string();
      if (!exchanges.empty()) Out << "  energy exchanged by: " << exchanges << " (their work is in the drift)\n";
    } else {
      Out << "  energy drift: not available\n";
    }
    if (momentumEnd) Out << AngularMomentumLine(h0, h1);
    // A run refused at its start leaves any earlier result file as it was.
    if (Options.WriteResults && out.BeginResult == 0) Out << "  results: " << ResultFilePath() << "\n";
    const bool failed = out.BeginResult != 0 || out.ErrorCode != 0 || out.StepResult != 0;
    if (failed) {
      // A run stopped without an error (an input time table ran out, told
      // by its message) has not reached its end either.
      if (out.ErrorCode == 0 && out.BeginResult == 0)
        Out << "  run stopped: at " << Number(out.FinalTime) << ", before its end\n";
      else
        Out << "  run error: " << (out.ErrorCode != 0 ? out.ErrorCode : out.BeginResult) << "\n";
      exitCode = 1;
    } else if (out.BeginResult == 0) {
      // The results written so far stay; the run is reported as diverged.
      std::string diverged;
      if (state > stateBound)
        diverged = "a coordinate or velocity reached " + Number(state) + ", beyond " + Number(stateBound);
      // A model released from rest at its weight's zero level holds next to
      // nothing at the start: what it gained must also be the larger part of
      // the largest energy it came to hold.
      else if (bounded && allowedRise > 0 && rise > allowedRise && rise > 0.5 * largest)
        diverged = "the energy rose by " + Number(rise) + " although nothing brings energy into the model (it held " +
                   Number(startScale) + " at the start" +
                   (reach > 0 ? ", and its weight can give it at most " + Number(reach) + " within its joints' reach"
                              : std::string()) +
                   ")";
      if (!diverged.empty()) {
        base::ShowProgramMessage(dirArg + ": the integration diverged: " + diverged, base::mtWarning, {base::mbOK},
                                 0, false);
        Out << "  warning: the integration diverged: " << diverged << "\n";
        if (Options.Batch) exitCode = 1;
      }
    }
    KeepResultHistory = keptHistory;
    UseJacobians = keptJacobians;
    if (BatchRunHooks.FreeModel) BatchRunHooks.FreeModel();
  }
  base::OnMessageLogged = oldLogged;
  base::BatchMode = oldBatch;
  UnattendedModelRun = oldUnattended;
  return exitCode;
}

}  // namespace zq::sim
