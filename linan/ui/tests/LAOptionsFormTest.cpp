// The options of linear analysis as typed into their form: the clamps, an
// unreadable zero threshold, the forces switched on and off at once, and
// the sticking page only for models with friction forces.

#include <gtest/gtest.h>

#include "base/LocalisedStrings.h"
#include "linan/LASolverState.h"
#include "linan/tests/CoordinateEditorSupport.h"
#include "linan/ui/LAOptionsForm.h"
#include "sim/core/MainObject.h"
#include "sim/core/model/SimElements.h"

using namespace zq;
using namespace zq::linan;
using zq::linan::testing::CoordinateModel;

namespace {

class LAOptions : public CoordinateModel {
 protected:
  void SetUp() override {
    CoordinateModel::SetUp();
    ResetLAOptions();
  }
  void TearDown() override {
    delete Form;
    ResetLAOptions();
    MatrixFileSettings = {};
    CoordinateModel::TearDown();
  }
  TLAOptionsForm& Make() {
    Form = new TLAOptionsForm(nullptr);
    return *Form;
  }
  TLAOptionsForm* Form = nullptr;
};

}  // namespace

// Typed values are clamped: relaxation 0.01 .. 1, the coordinate increment
// of magnitude at least 1e-20 (tiny values lose their sign), at least one
// iteration, a tolerance of at least 1e-20.
TEST_F(LAOptions, TypedValuesAreClamped) {
  ASSERT_TRUE(OpenSample("SpringChainModel"));
  TLAOptionsForm& f = Make();
  EXPECT_EQ(f.edRelaxation->Value(), WorkRelaxationFactor);
  struct TCase {
    double Typed, Relaxation, Step;
  };
  const TCase cases[] = {{5, 1, 5}, {0.001, 0.01, 0.001}, {0.5, 0.5, 0.5}, {0, 0.01, 1e-20}, {-1e-30, 0.01, 1e-20},
                         {-1e-3, 0.01, -1e-3}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Typed);
    f.edRelaxation->SetValue(c.Typed);
    f.edRelaxationChange();
    EXPECT_DOUBLE_EQ(WorkRelaxationFactor, c.Relaxation);
    f.ceDXStep->SetValue(c.Typed);
    f.ceDXStepChange();
    EXPECT_DOUBLE_EQ(WorkCoordinateStep, c.Step);
  }
  f.seNMaxIteration->SetValue(0);
  f.seNMaxIterationChange();
  EXPECT_EQ(WorkNIter, 1);
  f.ceError->SetValue(0);
  f.ceErrorChange();
  EXPECT_EQ(WorkAccuracy, 1e-20);
  // Check boxes write at once.
  f.chkComputeEquilibrium->SetChecked(false);
  f.chkComputeEquilibrium->Click();
  EXPECT_EQ(AutoEquilibrium, f.chkComputeEquilibrium->Checked());
  // The matrix file's text form.
  f.sePrecision->SetValue(0);
  f.sePrecisionChange(0);
  f.seDigits->SetValue(2);
  f.sePrecisionChange(1);
  f.seStrLength->SetValue(3);
  f.sePrecisionChange(2);
  EXPECT_EQ(MatrixFileSettings.Precision, 1);
  EXPECT_EQ(MatrixFileSettings.Digits, 5);
  EXPECT_EQ(MatrixFileSettings.Length, 10);
  f.edMatrixFileMask->SetText("  _1 ");
  f.edMatrixFileMaskChange();
  EXPECT_EQ(MatrixFileSettings.Mask, "_1");
}

// A zero threshold that is no number is refused (682) and the old value
// stays; a number gives its magnitude.
TEST_F(LAOptions, ZeroThresholds) {
  ASSERT_TRUE(OpenSample("SpringChainModel"));
  TLAOptionsForm& f = Make();
  f.edZeroForDamping->SetText("-1e-9");
  f.edZeroForStiffnessExit(1);
  EXPECT_EQ(MatrixFileSettings.DampingZero, 1e-9);
  f.edZeroForDamping->SetText("abc");
  f.edZeroForStiffnessExit(1);
  EXPECT_EQ(Count(base::LocalisedStrings(682)), 1);
  EXPECT_EQ(MatrixFileSettings.DampingZero, 1e-9);
  f.edZeroForMass->SetText("2e-7");
  f.edZeroForStiffnessExit(2);
  EXPECT_EQ(MatrixFileSettings.MassZero, 2e-7);
  EXPECT_EQ(MatrixFileSettings.StiffnessZero, 0);
}

// Unchecking a force disables it at once; "Включить все" brings them back. A
// model without friction forces has no sticking page.
TEST_F(LAOptions, ForcesOnAndOff) {
  ASSERT_TRUE(OpenSample("SpringChainModel"));
  TNamedForces forces;
  sim::MainObject->GetForceList(forces, false);
  ASSERT_EQ(forces.size(), 3u);
  TLAOptionsForm& f = Make();
  EXPECT_FALSE(f.tsSticking->TabVisible());
  f.SetForceList(forces);
  ASSERT_EQ(f.chklbActiveForces->Items().Count(), 3);
  EXPECT_TRUE(f.chklbActiveForces->Checked(1));
  f.chklbActiveForces->SetChecked(1, false);
  f.chklbActiveForcesClickCheck();
  EXPECT_FALSE(forces[1].second->Enabled());
  EXPECT_TRUE(forces[0].second->Enabled());
  f.CheckAll(true);
  EXPECT_TRUE(forces[1].second->Enabled());
}
