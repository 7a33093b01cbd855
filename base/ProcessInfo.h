#pragma once
// The process info table ("Параметры процесса") as the running simulation
// and the replay of a result file feed it: model time, real time, step
// duration, integration step (and order or iterations, three error
// measures), a progress gauge, and pause and run buttons. The switches of
// the rows survive from one table to the next while the library is loaded.
// The shell installs the window behind this interface at start-up; until
// then no table opens and the feeders show nothing.

#include <functional>

namespace zq::base {

// The switches of the eight rows, in row order of the record.
struct TProcessInfo {
  bool TModON = true;     // model time
  bool TRealON = true;    // real time
  bool TStepON = true;    // duration of a step
  bool StepON = true;     // integration step
  bool OrderON = false;   // order or iterations
  bool AlgConON = false;  // algebraic constraint error
  bool DiffConON = false; // differential constraint error
  bool EnergyON = false;  // energy error
};
// The switches carried from one table to the next.
extern TProcessInfo SavedProcessInfo;

class IProcessInfoTable {
 public:
  virtual ~IProcessInfoTable() = default;
  // 0 simulation, 1 replay (only the model and real time can be switched);
  // any mode resets the gauge, the pause flag and the shown values.
  virtual void SetMode(int Mode) = 0;
  virtual void SetSimulationTime(double Value) = 0;
  virtual void SetCPUTime(double Value) = 0;
  virtual void SetCPUStep(double Value) = 0;
  virtual void SetStep(double Value) = 0;
  virtual void SetOrder(int Value) = 0;
  virtual void SetErrorEnergy(double Value) = 0;
  virtual void SetErrorAlgebraic(double Value) = 0;
  virtual void SetErrorDifferential(double Value) = 0;
  // The gauge, 0 to 100.
  virtual void SetProgress(int Percent) = 0;
  // The buttons of a running (pause enabled) or paused process.
  virtual void ShowRunning(bool Running) = 0;
};

// The table shown now, or null.
IProcessInfoTable* ProcessInfoTable();
// The table shown now, else a new one; null without windows.
IProcessInfoTable* OpenProcessInfoTable();

// Makes a table window; the window calls Destroyed when it goes.
using TProcessInfoTableFactory = std::function<IProcessInfoTable*(std::function<void()> Destroyed)>;
void SetProcessInfoTableFactory(TProcessInfoTableFactory Factory);

// Continues a paused process: set by the pause handling of the run or the
// replay while it waits, called by the table's run button (after it cleared
// the pause flags). Empty: nothing waits.
extern std::function<void()> ContinueAfterPause;

}  // namespace zq::base
