#pragma once
// A user library of the run's library list as tests need it: loaded or not
// as the test says, with the state count it is given, telling a callback
// when it takes its parameters, counting the calls of the run protocol and
// computing its derivatives from its states with the rule it is given.

#include <functional>
#include <string>

#include "sim/core/model/ExternalLibraries.h"

namespace zq::sim::testing {

class TTestExternalLibrary : public TSimulExternalLibrary {
 public:
  TTestExternalLibrary(const std::string& Caption, int States, bool Loaded = true) : Loaded(Loaded) {
    SetCaption(Caption);
    SetChanged(false);
    fStateVarCount = States;
  }
  bool DllLoaded() const override { return Loaded; }
  void SetParameters() override {
    if (OnParameters) OnParameters(Caption());
  }
  void StartIntegration() override { ++Starts; }
  void StepConfirmed() override { ++Steps; }
  void StopIntegration() override { ++Stops; }
  void PutOutputsToIdentifiers() override { ++Outputs; }
  void Calculate() override {
    ++Evaluations;
    GetStateVariables();
    if (Rates)
      for (int i = 0; i < StateVarCountTotal(); ++i) SetDerivative(i, Rates(i, X()[size_t(i)]));
  }
  void SetStates(int Continuous, int Discrete = 0) {
    fStateVarCount = Continuous;
    fStateVarCountDisc = Discrete;
  }
  bool Loaded;
  std::function<void(const std::string& Caption)> OnParameters;
  // The derivative of state i (from 0) at value x; unset: the derivatives
  // are left as they are.
  std::function<double(int i, double x)> Rates;
  int Starts = 0, Steps = 0, Stops = 0, Evaluations = 0, Outputs = 0;
};

}  // namespace zq::sim::testing
