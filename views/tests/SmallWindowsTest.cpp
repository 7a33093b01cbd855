// The parameters and exact orientation dialogs of an animation window.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <utility>

#include "base/LocalisedStrings.h"
#include "platform/ui/Responder.h"
#include "platform/ui/testing/UiTesting.h"
#include "views/AWndParmForm.h"
#include "views/AnimationWindow.h"
#include "views/ExactOrientationForm.h"

using namespace zq;
using namespace zq::views;

namespace {

// Works the two dialogs through their edits and handlers and checks what reaches the animation
// window: camera matrix, target point, axis lengths, grid step, projection and caption. A dialog
// is bound to its window by SetAWindow or SetAnimWin before values are typed into it. The exact
// orientation dialog also keeps its entries in ExactOrientationValues(), which outlives the form,
// so the fixture resets it before and after each test.
constexpr double c10 = 0.98480775301220805936, s10 = 0.17364817766693034885;  // cos, sin of 10 degrees

// Builds a matrix from its elements in row order. The list must hold nine values, as the loops
// read that many without looking at its length; the matrix indices start at 1.
TMatrix3 M(std::initializer_list<double> Rows) {
  TMatrix3 m;
  auto it = Rows.begin();
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) m[i][j] = *it++;
  return m;
}

// A turn of the view: 90 degrees about the view's z axis, then a tilt.
const TMatrix3 A0 = M({0, 1, 0, -1, 0, 0, 0, 0, 1});

::testing::AssertionResult Near(const TMatrix3& A, const TMatrix3& B) {
  // The tolerance is absolute, which suits rotation matrices, whose elements lie in -1..1. The
  // first element outside it is named by row and column.
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j)
      if (std::abs(A[i][j] - B[i][j]) > 1e-12) return ::testing::AssertionFailure() << "element " << i << j;
  return ::testing::AssertionSuccess();
}
::testing::AssertionResult Near(const TVector3& A, const TVector3& B) {
  for (int i = 1; i <= 3; ++i)
    if (std::abs(A[i] - B[i]) > 1e-12)
      return ::testing::AssertionFailure() << "(" << A[1] << ", " << A[2] << ", " << A[3] << ")";
  return ::testing::AssertionSuccess();
}

class SmallWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    base::LoadLocalisedStringsFile((std::filesystem::path(ZQ_SOURCE_DIR) / "data" / "zq.rsc").string());
    ExactOrientationValues() = TExactOrientationValues();
  }
  void TearDown() override { ExactOrientationValues() = TExactOrientationValues(); }
  ui::TScriptedResponder responder;
};

}  // namespace

// Each button of the exact orientation dialog on the camera AViewR = A0,
// target (1, 2, 3), shift (0.1, 0.2, 0.3), axis (0, 0, 1), angle 10. In
// object axes the model vector (x, y, z) reads (y, z, x) in view axes; A0's
// transpose takes (0.2, 0.3, 0.1) to (-0.3, 0.2, 0.1).
TEST_F(SmallWindows, TheExactOrientationButtons) {
  // btnMove subtracts the shift from the target: in object axes (1, 2, 3) - (-0.3, 0.2, 0.1) =
  // (1.3, 1.8, 2.9), in screen axes (1, 2, 3) - (0.1, 0.2, 0.3) = (0.9, 1.8, 2.7). btnSetPos puts
  // the shift in place of the target. Both leave the view matrix alone, and btnRotate leaves the
  // target alone.
  const struct {
    const char* Button;
    bool Object;
    TMatrix3 View;
    TVector3 Target;
  } rows[] = {
      {"btnMove", true, A0, TVector3(1.3, 1.8, 2.9)},
      {"btnMove", false, A0, TVector3(0.9, 1.8, 2.7)},
      {"btnSetPos", true, A0, TVector3(-0.3, 0.2, 0.1)},
      {"btnSetPos", false, A0, TVector3(0.1, 0.2, 0.3)},
      // Screen axes: A0 times the turn by -10 degrees about z.
      {"btnRotate", false, M({-s10, c10, 0, -c10, -s10, 0, 0, 0, 1}), TVector3(1, 2, 3)},
      // Object axes: the model's z is the view's y; the turn by -10 degrees
      // about it times A0.
      {"btnRotate", true, M({0, c10, -s10, -1, 0, 0, 0, s10, c10}), TVector3(1, 2, 3)},
  };
  for (const auto& r : rows) {
    // A new window for each row, so that the camera and the undo list do not carry over from the
    // button before.
    TAnimationWindow w(nullptr);
    ASSERT_NE(w.GLView, nullptr);
    w.AViewR = A0;
    w.GLView->TargetPnt = TVector3(1, 2, 3);
    TExactOrientationForm f(&w);
    f.SetAnimWin(&w);
    // Y and Z are typed; X keeps its opening 0.1, and the axis and angle their opening (0, 0, 1)
    // and 10. Setting the caption is followed by the exit handler, which takes the text over as a
    // value.
    for (auto [e, text] : {std::pair{f.edTranslY, "0.2"}, std::pair{f.edTranslZ, "0.3"}}) {
      e->SetCaption(text);
      f.edConstExprExit(e);
    }
    f.rgCoordSystem->SetItemIndex(r.Object ? 0 : 1);
    // Both counters are read after the set-up, so that the differences below come from the button
    // alone.
    const int undo = w.CameraUndo.IndexMax();
    const int paints = w.PaintRequests;
    const std::string b = r.Button;
    (b == "btnMove" ? f.btnMove : b == "btnSetPos" ? f.btnSetPos : f.btnRotate)->Click();
    EXPECT_TRUE(Near(w.AViewR, r.View)) << b << " object " << r.Object;
    EXPECT_TRUE(Near(w.GLView->TargetPnt, r.Target)) << b << " object " << r.Object;
    // One click is one undo step, whether it moves the target or turns the view.
    EXPECT_EQ(w.CameraUndo.IndexMax(), undo + 1) << b;
    EXPECT_GT(w.PaintRequests, paints) << b;
  }
}

TEST_F(SmallWindows, TheExactOrientationEditsKeepTheirValuesAndIgnoreOtherText) {
  TAnimationWindow w(nullptr);
  {
    // The form is destroyed at the end of this block, so the checks after it show that the values
    // outlive the dialog.
    TExactOrientationForm f(&w);
    f.SetAnimWin(&w);
    EXPECT_EQ(f.edTranslX->Caption(), "0.1");
    EXPECT_EQ(f.edAngleZ->Caption(), "1");
    EXPECT_EQ(f.edAngle->Caption(), "10");
    EXPECT_FALSE(f.btnSetRotation->Enabled());
    // "2.5e1" is a number and makes the angle 25; "abc" and the empty text are not, and leave the
    // X shift at 0.1.
    for (auto [e, text] : {std::pair{f.edAngle, "2.5e1"}, std::pair{f.edTranslX, "abc"}, std::pair{f.edTranslX, ""}}) {
      e->SetCaption(text);
      f.edConstExprExit(e);
    }
    // Item 1 sets the turn axis to y, from (0, 0, 1) to (0, 1, 0). The box works as a command: its
    // selection goes back to -1 afterwards.
    f.cbRot1->SetItemIndex(1);
    f.cbRot1Change(f.cbRot1);
    EXPECT_EQ(f.cbRot1->ItemIndex(), -1);
    EXPECT_EQ(f.edAngleY->Caption(), "1");
    EXPECT_EQ(f.edAngleZ->Caption(), "0");
    ui::testing::RenderToPng(f, "exact_orientation_dialog");
  }
  EXPECT_DOUBLE_EQ(ExactOrientationValues().Angle, 25);
  EXPECT_DOUBLE_EQ(ExactOrientationValues().Shift[1], 0.1);
  // Rotation holds the axis of the turn; the angle is kept apart from it in Angle.
  EXPECT_TRUE(Near(ExactOrientationValues().Rotation, TVector3(0, 1, 0)));
  // The next opening shows them.
  TExactOrientationForm f(&w);
  f.SetAnimWin(&w);
  EXPECT_EQ(f.edAngle->Caption(), "25");
}

// Typing a grid step equal to the current one (axes unchanged) changes
// nothing; any other value also rewrites the three axis lengths.
TEST_F(SmallWindows, TheParametersDialogWritesOnlyChanges) {
  // A new window has an X axis length of 3 and a grid step of 0.5, so the first row types what is
  // already there.
  const struct {
    double X, Grid;
    bool Changed;
  } rows[] = {{3, 0.5, false}, {3, 0.25, true}, {4.5, 0.5, true}};
  for (const auto& r : rows) {
    TAnimationWindow w(nullptr);
    TAminWindParForm f(&w);
    f.SetAWindow(&w);
    EXPECT_DOUBLE_EQ(f.seXLength->Value(), 3);
    EXPECT_DOUBLE_EQ(f.seGridStep->Value(), 0.5);
    f.seXLength->SetValue(r.X);
    f.seGridStep->SetValue(r.Grid);
    // A redraw may show up as a request or as a drawn frame, so the sum of the two is compared.
    const int paints = w.PaintRequests + w.FramesDrawn;
    // The one handler call covers both edits: in the third row the grid step stays 0.5, yet the X
    // length of 4.5 still reaches the window.
    f.SpinEditChanged(f.seGridStep);
    EXPECT_DOUBLE_EQ(w.GetAxeLength(1), r.X);
    EXPECT_DOUBLE_EQ(w.GridStep(), r.Grid);
    EXPECT_EQ(w.PaintRequests + w.FramesDrawn > paints, r.Changed) << r.X << " " << r.Grid;
  }
}

TEST_F(SmallWindows, TheParametersDialogLoadsTheWindowAndPassesTheSlider) {
  TAnimationWindow w(nullptr);
  w.SetCaption("Pendulum");
  // Set before SetAWindow, which loads the controls from the window; orthographic projection is
  // item 0 of the radio group.
  w.GLView->SetProjectionType(ptOrtho);
  TAminWindParForm f(&w);
  f.SetAWindow(&w);
  EXPECT_EQ(f.edCaption->Caption(), "Pendulum");
  EXPECT_EQ(f.rgProjectionType->ItemIndex(), 0);
  EXPECT_EQ(f.SliderPerspect->Min(), 1);
  EXPECT_EQ(f.SliderPerspect->Max(), 50);
  EXPECT_EQ(f.SliderPerspect->Position(), 40);
  int field = 0;
  f.perspChange = [&](int V) { field = V; };
  f.SliderPerspect->SetPosition(25);
  EXPECT_EQ(field, 25);
  // While Creation is set, slider moves are not passed on: the move to 12 leaves field at the 25
  // it got before.
  f.Creation = true;
  f.SliderPerspect->SetPosition(12);
  f.SpinEditChanged(f.seGridStep);
  EXPECT_EQ(field, 25);
  f.Creation = false;
  f.rgProjectionType->SetItemIndex(1);
  f.rgProjectionTypeClick(f.rgProjectionType);
  EXPECT_EQ(w.GLView->ProjectionType(), ptPerspective);
  // The new caption reaches the window through the exit handler of the edit.
  f.edCaption->SetCaption("Crank");
  f.edCaptionExit(f.edCaption);
  EXPECT_EQ(w.Caption(), "Crank");
  ui::testing::RenderToPng(f, "animation_window_parameters");
}

TEST_F(SmallWindows, TheWindowsMenusOpenTheDialogs) {
  TAnimationWindow w(nullptr);
  std::string opened;
  // Each opening gets its own handler, registered before the click, because the dialog runs inside
  // the click and opened is checked right after it.
  responder.OnModalForm([&](ui::TCustomForm& F) { opened = F.ClassName(); });
  w.N10->Click();
  EXPECT_EQ(opened, "TAminWindParForm");
  responder.OnModalForm([&](ui::TCustomForm& F) { opened = F.ClassName(); });
  w.miExactOrientation->Click();
  EXPECT_EQ(opened, "TExactOrientationForm");
}
