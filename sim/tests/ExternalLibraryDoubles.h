#pragma once
// A user library of the run's library list as tests need it: loaded or not
// as the test says, with the state count it is given, telling a callback
// when it takes its parameters.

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
  void SetStates(int Continuous, int Discrete = 0) {
    fStateVarCount = Continuous;
    fStateVarCountDisc = Discrete;
  }
  bool Loaded;
  std::function<void(const std::string& Caption)> OnParameters;
};

}  // namespace zq::sim::testing
