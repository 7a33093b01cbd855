#pragma once
// The static and linear analysis window over a model folder opened into
// the simulation model, with the linear-analysis unit started as the
// program starts it.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "linan/LASolverState.h"
#include "linan/LinearMatrices.h"
#include "linan/StaticEquilibrium.h"
#include "linan/tests/CoordinateEditorSupport.h"
#include "linan/ui/tests/FreqRootWindowFixture.h"
#include "linan/ui/FreqRootForm.h"
#include "linan/ui/tests/DraggedVariable.h"
#include "platform/ui/testing/UiTesting.h"
#include "sim/core/MainObject.h"
#include "sim/core/joints/SimConstraint.h"
#include "sim/forcelaws/ScalarLaws.h"

namespace zq::linan::testing {

// The sample model Sample opened, the window made by Make (freed at the
// end unless it closed itself).
class FreqRootModel : public CoordinateModel {
 protected:
  explicit FreqRootModel(std::string Sample) : fSample(std::move(Sample)) {}
  void SetUp() override {
    CoordinateModel::SetUp();
    StartLinearWindowTest();
    ASSERT_TRUE(OpenSample(fSample));
  }
  void TearDown() override {
    delete Form;
    Form = nullptr;
    ui::testing::Settle();
    EndLinearWindowTest();
    CoordinateModel::TearDown();
  }
  // The window on the page Page.
  TFreqRootForm& Make(ui::TTabSheet* TFreqRootForm::*Page) {
    Form = new TFreqRootForm(nullptr);
    Form->onDestroyEx = [this](TObject*) {
      Form = nullptr;
      Destroyed = true;
    };
    Form->pcMain->SetActivePage(Form->*Page);
    Form->pcMainChange();
    return *Form;
  }

  TFreqRootForm* Form = nullptr;
  bool Destroyed = false;

 private:
  std::string fSample;
};

}  // namespace zq::linan::testing
