#pragma once
// A model folder opened into the simulation model with the linear-analysis
// services installed as the start-up installs them, and the static and
// linear analysis window made on it (freed after the test, or forgotten
// when it frees itself).

#include <string>

#include "linan/LASolverState.h"
#include "linan/LinearMatrices.h"
#include "linan/StaticEquilibrium.h"
#include "linan/tests/CoordinateEditorSupport.h"
#include "linan/tests/CrankSliderSupport.h"
#include "linan/ui/FreqRootForm.h"
#include "linan/ui/LAOptionsForm.h"
#include "platform/ui/testing/UiTesting.h"
#include "sim/core/joints/SimConstraint.h"
#include "sim/core/model/SimElements.h"
#include "sim/forcelaws/ScalarLaws.h"

namespace zq::linan::testing {

// The linear-analysis unit started as the program starts it, with its
// settings at their defaults, for a test of the linear-analysis windows.
inline void StartLinearWindowTest() {
  // The equilibrium's linear-matrix stage and the first-order matrices'
  // equilibrium.
  InitLinearAnalysisUnit();
  StartLinearMatricesModule();
  ResetLAOptions();
  sim::IntegrationMethod = 0;
  sim::ParallelForces = false;
}

// What such a test changed put back.
inline void EndLinearWindowTest() {
  sim::LinearizationMode = 0;
  sim::IntegrationMethod = 0;
  FreeLinearMatrices();
  ResetLAOptions();
  EquilibriumServices() = {};
}

// The model text with the constant Name set to Value.
inline std::string WithConstant(std::string Text, const std::string& Name, double Value) {
  const std::string key = "cnst=(" + Name + "# ";
  const size_t at = Text.find(key);
  const size_t end = Text.find('#', at + key.size());
  Text.replace(at + key.size(), end - at - key.size(), Num(Value));
  return Text;
}

class FreqRootWindowFixture : public CoordinateModel {
 protected:
  void SetUp() override {
    CoordinateModel::SetUp();
    StartLinearWindowTest();
  }
  void TearDown() override {
    delete Form;
    Form = nullptr;
    ui::testing::Settle();
    EndLinearWindowTest();
    MatrixFileSettings = {};
    CoordinateModel::TearDown();
  }
  TFreqRootForm& Make() {
    Form = new TFreqRootForm(nullptr);
    Form->onDestroyEx = [this](TObject*) { Form = nullptr; };
    return *Form;
  }
  TFreqRootForm* Form = nullptr;
};

}  // namespace zq::linan::testing
