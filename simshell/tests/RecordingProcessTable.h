#pragma once
// A process info table that records what a run or a replay feeds it: the
// modes, model and real times, the gauge and the running or paused state of
// its buttons.

#include <vector>

#include "base/ProcessInfo.h"

namespace zq::simshell::testing {

class TRecordingProcessTable : public base::IProcessInfoTable {
 public:
  std::vector<int> Modes, Progress;
  std::vector<double> ModelTimes, CpuTimes;
  std::vector<bool> Running;
  void SetMode(int Mode) override { Modes.push_back(Mode); }
  void SetSimulationTime(double V) override { ModelTimes.push_back(V); }
  void SetCPUTime(double V) override { CpuTimes.push_back(V); }
  void SetCPUStep(double) override {}
  void SetStep(double) override {}
  void SetOrder(int) override {}
  void SetErrorEnergy(double) override {}
  void SetErrorAlgebraic(double) override {}
  void SetErrorDifferential(double) override {}
  void SetProgress(int P) override { Progress.push_back(P); }
  void ShowRunning(bool Value) override { Running.push_back(Value); }
};

}  // namespace zq::simshell::testing
