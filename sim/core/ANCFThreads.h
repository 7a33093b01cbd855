#pragma once
// The worker threads of the flexible ANCF bodies (modules/ancf/threads) as
// the simulation model, the run and the settings see them: one manager per
// process, made by the first flexible-body subsystem while none exists and
// freed with the model (TMainObject::FreeObject). The run deals its threads
// after its set-up (ThreadInit) and ends them with the run; the integration
// settings page and zqrun write its switch and count.

#include <memory>

namespace zq::sim {

class TCustomANCFThreadManager {
 public:
  virtual ~TCustomANCFThreadManager() = default;
  // The bodies' loops go to worker threads.
  bool UseThreads = false;
  // The number of threads, the calling thread included; below 1 runs one.
  int NThreads = 1;
  // Once per integration run, after its set-up and before its first step.
  virtual void ThreadInit() = 0;
  virtual void SimulationStart() = 0;
  // Ends the run's threads; the next run deals anew.
  virtual void SimulationEnd() = 0;
  // The threads of this run are dealt and UseThreads holds.
  virtual bool Enabled() const = 0;
};

// The global reference; empty until a flexible body is made.
extern std::unique_ptr<TCustomANCFThreadManager> ANCFThreadManager;

}  // namespace zq::sim
