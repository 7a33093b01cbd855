#pragma once
// What the tests of the static and linear analysis window share: a model
// folder opened in the simulation model with the linear-analysis unit
// started, the window made over it, and constants of a model text changed.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "linan/LASolverState.h"
#include "linan/LinearMatrices.h"
#include "linan/StaticEquilibrium.h"
#include "linan/tests/CoordinateEditorSupport.h"
#include "linan/tests/CrankSliderSupport.h"
#include "linan/ui/FreqRootForm.h"
#include "linan/ui/LAOptionsForm.h"
#include "platform/ui/testing/UiTesting.h"
#include "sim/core/MainObject.h"
#include "sim/core/joints/SimConstraint.h"
#include "sim/forcelaws/ScalarLaws.h"

namespace zq::linan::testing {

// The model text with the constant Name set to Value.
inline std::string WithConstant(std::string Text, const std::string& Name, double Value) {
  const std::string key = "cnst=(" + Name + "# ";
  const size_t at = Text.find(key);
  const size_t end = Text.find('#', at + key.size());
  Text.replace(at + key.size(), end - at - key.size(), Num(Value));
  return Text;
}

class FreqRootWindow : public CoordinateModel {
 protected:
  void SetUp() override {
    CoordinateModel::SetUp();
    // The equilibrium's linear-matrix stage and the first-order matrices'
    // equilibrium, as the start-up installs them.
    InitLinearAnalysisUnit();
    StartLinearMatricesModule();
    ResetLAOptions();
    sim::IntegrationMethod = 0;
    sim::ParallelForces = false;
  }
  void TearDown() override {
    delete Form;
    Form = nullptr;
    ui::testing::Settle();
    sim::LinearizationMode = 0;
    sim::IntegrationMethod = 0;
    FreeLinearMatrices();
    ResetLAOptions();
    EquilibriumServices() = {};
    MatrixFileSettings = {};
    CoordinateModel::TearDown();
  }
  TFreqRootForm& Make() {
    Form = new TFreqRootForm(nullptr);
    Form->onDestroyEx = [this](TObject*) { Form = nullptr; };
    return *Form;
  }
  // The frequencies (rad/s) the window computes by the method (1 QR, 0
  // Lanczos) with Count asked for.
  std::vector<double> Frequencies(int Method, int Count) {
    TFreqRootForm& f = *Form;
    f.rgFreqMethod->SetItemIndex(Method);
    f.ZqRXNumModes->SetValue(Count);
    f.btnComputeClick();
    return f.NaturalFrequencies;
  }
  TFreqRootForm* Form = nullptr;
  std::vector<std::pair<int, intptr_t>> Posted;
};

}  // namespace zq::linan::testing
