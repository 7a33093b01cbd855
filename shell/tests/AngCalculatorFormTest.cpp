// The orientation calculator window: what it shows on opening, edits made
// as a person makes them (typing and Enter, the sequence box, the unit),
// and the interface through which the linear analysis opens it.
#include <gtest/gtest.h>

#include <cmath>

#include <QDoubleSpinBox>
#include <QPointer>

#include "base/OrientationCalculator.h"
#include "platform/ui/testing/UiTesting.h"
#include "shell/tests/ShellTestSupport.h"
#include "shell/tools/AngCalculatorForm.h"

using namespace zq;
using namespace zq::shell;

namespace {

// Drives the calculator form through its own controls and checks that the angles, quaternion, axis
// and turn, and matrix grid agree after each edit. Numbers go in through Enter, which passes focus
// and key events to the edit; the sequence and unit boxes are set by index, followed by a direct
// call of the form's handler. The last test works through the base interface instead, where
// calculators are found by owner and a shared factory creates them.
class AngCalculatorWindow : public zq::testing::ShellTest {};

// Types the text into the spin edit and presses Enter.
void Enter(base::TZqRXSpinEdit& E, const std::string& Text) {
  // Focus comes first so the keys reach this edit, and selecting all makes the text replace the
  // old value instead of joining it. Key 13 commits, and Settle runs before the caller reads the
  // other fields.
  ui::testing::FocusControl(E);
  E.SpinBox()->selectAll();
  ui::testing::TypeText(E, Text);
  ui::testing::PressKey(E, 13);
  ui::testing::Settle();
}

TEST_F(AngCalculatorWindow, OpensAtTheIdentityInCardanAngles) {
  TAngCalculatorForm f(nullptr);
  ui::testing::ShowAndActivate(f);
  EXPECT_EQ(f.Caption(), "Калькулятор 3D ориентации");
  EXPECT_EQ(f.cbAngleTypes->ItemIndex(), 1);
  EXPECT_EQ(f.cbAngleTypes->Text(), "Cardan (1,2,3)");
  EXPECT_EQ(f.seAngle1->Value(), 0);
  EXPECT_EQ(f.seQ0->Value(), 1);
  EXPECT_EQ(f.seQ1->Value(), 0);
  // A zero turn has no axis of its own, so this fixes the one the form shows, with x at -1.
  EXPECT_EQ(f.seEx->Value(), -1);
  EXPECT_EQ(f.seAngle->Value(), 0);
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) EXPECT_EQ(f.StringGrid1->Cells(c, r), c == r ? "1" : "0");
  // The Cardan middle angle within +-90 degrees; the axis's z from -1.
  EXPECT_EQ(f.seAngle2->MinValue(), -90);
  EXPECT_EQ(f.seAngle2->MaxValue(), 90);
  EXPECT_EQ(f.seEz->MinValue(), -1);
  EXPECT_FALSE(f.btnAccept->Visible());
  ui::testing::RenderToPng(f, "AngCalculatorForm");
}

TEST_F(AngCalculatorWindow, AQuarterTurnEnteredAsAFirstAngleShowsInEveryForm) {
  TAngCalculatorForm f(nullptr);
  ui::testing::ShowAndActivate(f);
  f.cbAngleTypes->SetItemIndex(3);  // 3-2-1
  f.seOrientationAngleChange(f.cbAngleTypes);
  Enter(*f.seAngle1, "90");
  // A 90 degree turn about axis 3 gives q0 = q3 = cos 45 = 0.70710678. The edit holds it rounded
  // to 0.707107, which is why so tight a tolerance passes.
  EXPECT_NEAR(f.seQ0->Value(), 0.707107, 1e-12);
  EXPECT_NEAR(f.seQ3->Value(), 0.707107, 1e-12);
  EXPECT_EQ(f.seEx->Value(), 0);
  EXPECT_EQ(f.seEz->Value(), 1);
  EXPECT_EQ(f.seAngle->Value(), 90);
  // The grid's rows are the matrix's columns: row 0 shows (0, 1, 0).
  EXPECT_EQ(f.StringGrid1->Cells(1, 0), "1");
  // Cells takes the column first, so this is column 0 of row 1.
  EXPECT_EQ(f.StringGrid1->Cells(0, 1), "-1");
  ui::testing::RenderToPng(f, "AngCalculatorFormQuarterTurn");
  // Typing without Enter changes nothing yet; leaving the edit commits.
  ui::testing::FocusControl(*f.seQ1);
  f.seQ1->SpinBox()->selectAll();
  ui::testing::TypeText(*f.seQ1, "1");
  EXPECT_NEAR(f.seQ0->Value(), 0.707107, 1e-12);
  ui::testing::FocusControl(*f.seQ2);
  ui::testing::Settle();
  // The typed 1 takes the whole unit length and the other components drop to 0. Plain scaling of
  // (0.707, 1, 0, 0.707) would have given (0.5, 0.707, 0, 0.5).
  EXPECT_EQ(f.seQ0->Value(), 0);
  EXPECT_EQ(f.seQ1->Value(), 1);
  EXPECT_EQ(f.seQ3->Value(), 0);
}

TEST_F(AngCalculatorWindow, AnotherSequenceKeepsTheMatrixAndEulerMiddleAnglesRunToHalfATurn) {
  TAngCalculatorForm f(nullptr);
  ui::testing::ShowAndActivate(f);
  Enter(*f.seAngle1, "30");
  Enter(*f.seAngle2, "20");
  Enter(*f.sedAngle3, "0.5");
  // Copies taken before the switch, to compare with the state after it.
  const TMatrix3 R = f.RotationMatrix();
  const TVector3 w = f.Omega();
  f.cbAngleTypes->SetItemIndex(0);
  f.seOrientationAngleChange(f.cbAngleTypes);
  EXPECT_TRUE(f.RotationMatrix().is_equal(R));
  EXPECT_LT((f.Omega() - w).abs(), 1e-12);
  EXPECT_EQ(f.seAngle2->MinValue(), 0);
  EXPECT_EQ(f.seAngle2->MaxValue(), 180);
}

TEST_F(AngCalculatorWindow, RadiansTurnTheAngleRangesAndTheShownAngles) {
  TAngCalculatorForm f(nullptr);
  ui::testing::ShowAndActivate(f);
  Enter(*f.seAngle2, "45");
  f.rgRadian->SetItemIndex(1);
  f.rgRadianClick(f.rgRadian);
  EXPECT_EQ(f.AngleFactor(), 1);
  EXPECT_NEAR(f.seAngle->MaxValue(), M_PI, 1e-15);
  EXPECT_NEAR(f.seAngle2->MaxValue(), M_PI / 2, 1e-15);
  // With only the middle angle set, the whole turn is also 45 degrees, or 0.785398 rad to six
  // places.
  EXPECT_NEAR(f.seAngle2->Value(), 0.785398, 1e-12);
  EXPECT_NEAR(f.seAngle->Value(), 0.785398, 1e-12);
  f.rgRadian->SetItemIndex(0);
  f.rgRadianClick(f.rgRadian);
  EXPECT_NEAR(f.seAngle->MaxValue(), 180, 1e-12);
  // Exact equality matters: converting the rounded 0.785398 back would give about 44.99999.
  EXPECT_EQ(f.seAngle2->Value(), 45);
}

TEST_F(AngCalculatorWindow, LowerLayersOpenOnePerOwnerAndTakeTheQuaternionBack) {
  InstallAngCalculator();
  // Only the address serves as the key; the value is not used.
  int owner = 0;
  base::IOrientationCalculator* c = base::OpenOrientationCalculator(&owner);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(base::OpenOrientationCalculator(&owner), c);
  TAngCalculatorForm* form = nullptr;
  // The interface does not expose its form, so the test looks for it among the open ones.
  for (ui::TCustomForm* f : ui::Screen().Forms)
    if (auto* a = dynamic_cast<TAngCalculatorForm*>(f)) form = a;
  ASSERT_NE(form, nullptr);
  QPointer<QWidget> widget = form->Widget();
  bool accepted = false;
  c->ShowAcceptButton([&] { accepted = true; });
  c->SetQuaternion(-0.5, 0.5, 0.5, 0.5);  // the same orientation as its negative
  double q0, q1, q2, q3;
  c->GetQuaternion(q0, q1, q2, q3);
  EXPECT_DOUBLE_EQ(q0, 0.5);
  EXPECT_DOUBLE_EQ(q1, -0.5);
  EXPECT_TRUE(form->btnAccept->Visible());
  ui::testing::MouseClick(*form->btnAccept);
  EXPECT_TRUE(accepted);
  c->Close();
  ui::testing::Settle();
  EXPECT_EQ(base::OrientationCalculatorOf(&owner), nullptr);
  // The factory outlives the form, so it is cleared here; without one, opening gives null.
  base::SetOrientationCalculatorFactory(nullptr);
  EXPECT_EQ(base::OpenOrientationCalculator(&owner), nullptr);
}

}  // namespace
