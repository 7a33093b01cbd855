#pragma once
// Unattended runs of model directories: each directory is opened into the
// simulation model, run from time 0 to the end time with the chosen method
// and written to its result file, and a summary is printed per model
// (accepted and rejected steps, final time, final coordinates, energy
// drift). Nothing asks: messages go to the log.
//
// The energy drift is the change of the model's total energy from the start
// to the end of the run, relative to the largest energy met (the energy's
// scale at the start, the output points and the end; none when every energy
// met is 0); when the model exchanges energy otherwise (drives, damping ...),
// the summary says so.
//
// Opening a model directory into the simulation model, freeing it again,
// writing a frame of the result file and the model's total energy are
// services of the simulation model, reached through BatchRunHooks; while
// OpenModel is empty every model is reported as one that cannot be opened.

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "sim/core/model/XvaFile.h"

namespace zq::sim {

// A value of the configuration text that the run does not take as written
// (a default or its magnitude in its place), or a line it does not read:
// told in the run's summary unless the command line's Option gives that
// setting.
struct TRunConfigurationNote {
  std::string Option;  // "--end", "--tol", "--step", "--method"; empty: always told
  std::string Text;    // "<file>, line <n>, key <key>: <value> <what is done instead>"
};

// The configuration text of a run (TBatchRunHooks.UseConfiguration).
struct TRunConfiguration {
  std::string File;          // the text read; empty when none was
  bool RunSettings = false;  // it gave the run settings (method, tolerance, end time, steps)
  bool Refused = false;      // a value of it cannot be read (told by a message): the run is refused
  std::vector<TRunConfigurationNote> Notes;
};

struct TBatchRunHooks {
  // Reads the model directory and opens it into the simulation model; false
  // with Error set when it cannot.
  std::function<bool(const std::string& ModelDir, std::string& Error)> OpenModel;
  // Frees the simulation model opened last.
  std::function<void()> FreeModel;
  // Writes one frame of the open model into the result file.
  std::function<void(TXvaFile& File)> SaveObjectXVA;
  // The model's total (kinetic plus potential) energy at its current state;
  // empty: the drift is not reported.
  std::function<double()> TotalEnergy;
  // The scale of the model's energy at its current state (the largest of
  // its kinetic, potential and stored parts); empty: the total's magnitude.
  std::function<double()> EnergyScale;
  // What changes the model's energy besides the integration (drives,
  // applied forces, damping, elements whose energy is not counted), as a
  // text; empty hook or text: nothing does.
  std::function<std::string()> EnergyExchanges;
  // True when nothing brings energy into the open model (no drives, applied
  // forces or elements whose energy is not counted): a rise of its energy
  // beyond what it held at the start is then the integration's own.
  std::function<bool()> EnergyIsBounded;
  // The size of the open model (its object size, m); empty: 1.
  std::function<double()> ModelSize;
  // The most energy the open model's weight can exchange with its motion
  // within the reach of its joints (J); 0 or empty: no bound known. A model
  // that nothing brings energy into and that starts with next to nothing
  // can gain no more than that.
  std::function<double()> WeightReach;
  // Where the run's initial state came from (after UseConfiguration), for
  // the summary; empty hook or text: not told.
  std::function<std::string()> InitialState;
  // Before each run: the finish conditions of the run from FinFile, else
  // from the model directory's "last.fin"; with EndGiven the first becomes
  // time > EndTime. 1 when they govern the run (and end it), 0 when the end
  // time does, -1 when they cannot end it (told by a message): the run is
  // refused. Empty: the end time ends every run.
  std::function<int(const std::string& ModelDir, const std::string& FinFile, double EndTime, bool EndGiven)>
      UseFinishConditions;
  // After the model is opened, with the run settings of the command line
  // (or the defaults) in place: reads the run's settings from the model's
  // configuration text. The command line's options win over what it sets.
  // An exception (a file named for the run that is missing) rejects the
  // model.
  std::function<TRunConfiguration(const std::string& ModelDir, const std::string& ModelName)> UseConfiguration;

  // Every member, by name (platform/rtl/HookTable.h).
  template <class F>
  void VisitHooks(F&& Visit) {
    Visit("OpenModel", OpenModel);
    Visit("FreeModel", FreeModel);
    Visit("SaveObjectXVA", SaveObjectXVA);
    Visit("TotalEnergy", TotalEnergy);
    Visit("EnergyScale", EnergyScale);
    Visit("EnergyExchanges", EnergyExchanges);
    Visit("EnergyIsBounded", EnergyIsBounded);
    Visit("ModelSize", ModelSize);
    Visit("WeightReach", WeightReach);
    Visit("InitialState", InitialState);
    Visit("UseFinishConditions", UseFinishConditions);
    Visit("UseConfiguration", UseConfiguration);
  }
};
extern TBatchRunHooks BatchRunHooks;
// True while RunModelDirectories opens and runs models: no person is at a
// window to choose what a file that cannot be read leaves to choose.
extern bool UnattendedModelRun;

struct TBatchOptions {
  std::vector<std::string> ModelDirs;
  int Method = 5;             // Park
  double Tolerance = 1e-6;
  double EndTime = 1.0;
  double OutputStep = 0.01;
  double RungeKuttaStep = 0.001;
  bool Batch = false;         // "/b": messages are logged, never asked
  bool WriteResults = true;   // the .xva beside each model
  bool DoubleResults = false;
  // The options the command line gave ("--method", "--tol", "--end",
  // "--step", "--rkstep"); the others keep their defaults.
  std::vector<std::string> Given;
  // A progress line during each run (simulated time, steps, steps per
  // second), rewritten in place: for a terminal.
  bool Progress = false;
  // "--exactjm": the implicit steps use the model's exact force Jacobians
  // (the model object's UseExactJM).
  bool ExactJacobians = false;
  // "--workers=N": the worker threads of the element-wise solver (method
  // 9); without it the configuration text's, else one.
  int Workers = 1;
  // "--ancf-threads=N": the flexible bodies' loops on N worker threads (the
  // calling thread among them; below 1 runs one); 0 when not given, and the
  // bodies compute their own loops.
  int ANCFThreads = 0;
  // "--fin=FILE": the finish conditions of every run.
  std::string FinFile;
  // The elements' stored results keep every output point of a run (for
  // windows that plot them); off, the last output point only, so that a
  // long run does not grow with its length.
  bool KeepResultHistory = false;
};

// The largest worker count of "--workers".
inline constexpr int MaxBatchWorkers = 64;
// The largest thread count of "--ancf-threads".
inline constexpr int MaxANCFThreads = 256;

// The method code of a name ("bdf", "abm", "rk", "park", "newmark",
// "gear2", "pp" or "parallel_park", or a number); -1 for an unknown name.
int IntegrationMethodOfName(const std::string& Name);

// Reads the command line (the arguments after the program's name): model
// directories and the options --method=, --workers=, --tol=, --end=, --step=,
// --rkstep=, --fin=, --noxva, --double, --exactjm and "/b". False with Error set on
// a bad argument.
bool ParseBatchArguments(const std::vector<std::string>& Args, TBatchOptions& Options, std::string& Error);

// The command line's usage text, with the defaults of the options.
std::string BatchUsage();

// The model's name from its folder as given, also for "." or "..": the
// last part of the folder's absolute path.
std::string ModelNameOfDirectory(const std::filesystem::path& Dir);

// The run settings a run of the model folder uses, set in the run's globals
// (method, tolerance, end time, output step, Runge-Kutta step) and given in
// Run: the command line's (Options), else those of the folder's
// configuration text (read through BatchRunHooks.UseConfiguration), else the
// defaults of Options. A batch run and the simulation window opened by the
// same command line share it, so both run the folder alike. Throws what
// the configuration hook throws; a refused text comes back Refused.
TRunConfiguration UseRunSettingsOfFolder(const TBatchOptions& Options, const std::string& ModelDir,
                                         const std::string& ModelName, TBatchOptions& Run);

// Runs every model directory; the summaries go to Out, errors to Err.
// Before each run the settings it uses are printed, each with where it came
// from (the command line, the model's configuration text or the default).
// Returns 0 when every model ran to its end, 1 otherwise.
int RunModelDirectories(const TBatchOptions& Options, std::ostream& Out, std::ostream& Err);

}  // namespace zq::sim
