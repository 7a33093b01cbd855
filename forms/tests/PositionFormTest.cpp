// The position sub-form: the shifts, angles and axes it shows and stores,
// the refresh of the placement, the host's refresh handler, and the visual
// choice of a body point.

#include <cmath>

#include "forms/graphics/PositionForm.h"
#include "forms/tests/JointFormsTestSupport.h"
#include "model/bodies/Body.h"
#include "model/elements/SymbolicPosition.h"

namespace zq::testing {
namespace {

using numerics::TMatrix3;
using numerics::TVector3;

// An editor whose 3D view keeps the pick handler it was given.
class TPickingEditor : public TRecordingEditor {
 public:
  using TRecordingEditor::TRecordingEditor;
  // Stores the handler so that a test can play the view by calling Pick. The installer is
  // remembered only along with a real handler; an empty one clears both.
  void SetOnSelectPoint(std::function<void(TObject*)> Handler, const void* Installer) override {
    Pick = std::move(Handler);
    // Tests Pick and not Handler, because Handler has just been moved from.
    Owner = Pick ? Installer : nullptr;
  }
  const void* OnSelectPointInstaller() const override { return Owner; }
  bool GetDrawFull() const override { return DrawFull; }
  void DoDrawFullClick() override { DrawFull = !DrawFull; }
  std::function<void(TObject*)> Pick;
  const void* Owner = nullptr;
  // Starts switched off, so that a test can see the choice of a point turn it on.
  bool DrawFull = false;
};

// Turn about coordinate axis 1, 2 or 3 by an angle in degrees, built apart from the model's own
// code so that it can serve as the expected value.
TMatrix3 Rot(int Axis, double Degrees) {
  const double a = Degrees * M_PI / 180, c = std::cos(a), s = std::sin(a);
  TMatrix3 m(1.0);
  // The two other axes in cyclic order: axis 3 gives i = 1 and j = 2, axis 2 gives i = 3 and j =
  // 1. This order puts the minus sign in the right place for each axis.
  const int i = Axis % 3 + 1, j = (Axis + 1) % 3 + 1;
  m._[i][i] = c;
  m._[i][j] = -s;
  m._[j][i] = s;
  m._[j][j] = c;
  return m;
}

void ExpectMatrixNear(const TMatrix3& A, const TMatrix3& B, double Tol) {
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_NEAR(A._[i][j], B._[i][j], Tol) << i << "," << j;
}

// Puts a position form into a data form that shows body A. The position belongs to the fixture and
// the form works on it through a plain pointer, so tests can read stored texts and computed
// placement directly.
class PositionFormTest : public JointFormsTest {
 protected:
  void SetUp() override {
    JointFormsTest::SetUp();
    // The identifier d = 2 has to exist before Refresh, since the second shift is the expression
    // "d".
    Model.IdentifierList->AddIdentifier("d", 2, true, model::posLast, "");
    Position = std::make_unique<model::TSymbolicPosition>(&Model);
    Position->ro1[1] = "1";
    Position->ro2[3] = "d";
    Position->Axes[1] = 3;
    Position->Angles[1] = "90";
    // Turns the texts into numbers; later tests compare against the placement computed here.
    Position->Refresh();
    Host = new forms::TDataForm(Editor);
    Host->SetCurrentData(A);
    Form = new forms::TPositionForm(Host);
    Form->PanelData->SetParent(Host->PanelData);
    Form->SetPosition(Position.get());
  }
  std::unique_ptr<model::TSymbolicPosition> Position;
  forms::TDataForm* Host = nullptr;
  forms::TPositionForm* Form = nullptr;
};

TEST_F(PositionFormTest, ShowsTheExpressionsAndAnEmptyComboForAMissingAxis) {
  EXPECT_EQ(Form->edTranslX->Text(), "1");
  EXPECT_EQ(Form->edTranslZ2->Text(), "d");
  EXPECT_EQ(Form->edAngle1->Text(), "90");
  // The item is the axis number less one, so axis 3 shows as item 2 and an axis not set as -1.
  EXPECT_EQ(Form->cbRot1->ItemIndex(), 2);
  EXPECT_EQ(Form->cbRot2->ItemIndex(), -1);
  EXPECT_EQ(Form->cbRot3->ItemIndex(), -1);
  EXPECT_FALSE(Form->btnFromImage->Visible());
  EXPECT_FALSE(Form->ImageMode());
  // Showing is no change.
  EXPECT_TRUE(Editor->Notices.empty());
}

TEST_F(PositionFormTest, AnAcceptedEditIsStoredAndRefreshesThePlacement) {
  // ro1 + Rz(90) Ry(-90) (0, 0, d) with d = 2.
  Type(Form, Form->edAngle2, "-90");
  // Item 1 stands for axis 2, the Y turn of the expected product.
  Form->cbRot2->SelectByUser(1);
  EXPECT_EQ(Position->Angles[2], "-90");
  EXPECT_EQ(Position->Axes[2], 2);
  const TMatrix3 a = Rot(3, 90) * Rot(2, -90);
  ExpectMatrixNear(Position->Orientation(), a, 1e-12);
  // Ry(-90) takes (0, 0, 2) to (-2, 0, 0), Rz(90) takes that to (0, -2, 0), and the first shift
  // gives (1, -2, 0). With "d*3" the length is 6 and the result (1, -6, 0).
  const TVector3 expected = TVector3(1, 0, 0) + a * TVector3(0, 0, 2);
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(Position->Position()[i], expected[i], 1e-12);
  EXPECT_TRUE(Host->DataModified()) << "the change went up to the host";
  EXPECT_FALSE(Editor->Notices.empty());

  // The second shift follows an identifier's value.
  Type(Form, Form->edTranslZ2, "d*3");
  EXPECT_EQ(Position->ro2[3], "d*3");
  const TVector3 moved = TVector3(1, 0, 0) + a * TVector3(0, 0, 6);
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(Position->Position()[i], moved[i], 1e-12);
}

// The refusal shows one message and leaves the stored text, the placement and the editor's notices
// as they were.
TEST_F(PositionFormTest, ARefusedExpressionStoresNothing) {
  const TVector3 before = Position->Position();
  Type(Form, Form->edTranslY, "1+*");
  EXPECT_EQ(Position->ro1[2], "");
  EXPECT_EQ(Position->Position(), before);
  EXPECT_EQ(MessagesShown(), 1);
  EXPECT_TRUE(Editor->Notices.empty());
  // The same text again is no change either.
  Type(Form, Form->edTranslX, "1");
  EXPECT_TRUE(Editor->Notices.empty());
}

// The handler takes the place of the change notice: it runs once for each accepted edit, here a
// text and a combo choice, and neither the form nor its host is marked.
TEST_F(PositionFormTest, WithOnRefreshSetAnEditCallsItInsteadOfMarkingTheForm) {
  int refreshed = 0;
  Form->onRefresh = [&] { ++refreshed; };
  Type(Form, Form->edTranslY, "0.25");
  Form->cbRot3->SelectByUser(0);
  EXPECT_EQ(refreshed, 2);
  EXPECT_FALSE(Form->DataModified());
  EXPECT_FALSE(Host->DataModified());
  EXPECT_TRUE(Editor->Notices.empty());
  // The placement is refreshed all the same. The turn about Z leaves the second shift (0, 0, 2) on
  // the Z axis, so Y is the typed 0.25 alone.
  EXPECT_NEAR(Position->Position()[2], 0.25, 1e-15);
}

TEST_F(PositionFormTest, PickingAnOrientedPointTakesItsTextsAndOrientationAndEndsTheChoice) {
  // Uses its own editor, host and form, because the test needs a view that keeps the pick handler.
  // The position is still the fixture's.
  auto* view = new TPickingEditor(&Model);
  auto* host = new forms::TDataForm(view);
  host->SetCurrentData(A);
  auto* form = new forms::TPositionForm(host);
  form->SetPosition(Position.get());
  TObject* selected = nullptr;
  form->OnSelectionEx = [&](TObject* p) { selected = p; };

  // The button is hidden by default and has to be shown before it can be clicked.
  form->btnFromImage->SetVisible(true);
  ui::testing::MouseClick(*form->btnFromImage);
  EXPECT_TRUE(form->ImageMode());
  // Must hold before going on, because calling an empty std::function throws.
  ASSERT_TRUE(view->Pick);
  EXPECT_EQ(view->Owner, form);
  EXPECT_TRUE(view->DrawFull) << "the whole model is drawn for the choice";

  // Anything but a point leaves the mode on.
  view->Pick(B);
  EXPECT_TRUE(form->ImageMode());
  EXPECT_EQ(Position->ro1[1], "1");

  model::TZQ3dOrientedPoint point(&Model);
  point.SetParent(A);
  point.SetPoint(1, "d");
  point.SetPoint(2, "0.5");
  point.SetPoint(3, "-1");
  point.SetAxis(1, 1);
  point.SetAngle(1, 30);
  point.SetAxis(2, 3);
  point.SetAngle(2, 45);
  view->Pick(&point);
  EXPECT_FALSE(form->ImageMode());
  EXPECT_FALSE(form->btnFromImage->Down());
  EXPECT_FALSE(view->Pick) << "the handler is removed";
  EXPECT_EQ(Position->ro1[1], "d");
  EXPECT_EQ(Position->ro1[2], "0.5");
  EXPECT_EQ(Position->ro1[3], "-1");
  EXPECT_EQ(form->edTranslX->Text(), "d");
  EXPECT_EQ(Position->ro2[3], "d") << "the shift after rotation stays";
  ExpectMatrixNear(Position->Orientation(), Rot(1, 30) * Rot(3, 45), 1e-9);
  // Rz(45) leaves (0, 0, 2) alone and Rx(30) turns it to about (0, -1, 1.732); with the picked
  // shift (2, 0.5, -1) the result is about (2, -0.5, 0.732).
  const TVector3 expected = TVector3(2, 0.5, -1) + Rot(1, 30) * Rot(3, 45) * TVector3(0, 0, 2);
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(Position->Position()[i], expected[i], 1e-9);
  EXPECT_EQ(selected, &point);
  EXPECT_TRUE(host->DataModified());

  // A plain point changes only the first shift.
  const TMatrix3 kept = Position->Orientation();
  // The axes are kept as text beside the matrix, since different axes can give the same
  // orientation.
  const std::string axes = std::to_string(Position->Axes[1]) + std::to_string(Position->Axes[2]);
  // The first pick ended the choice and removed the handler, so the mode is switched on again
  // before the next Pick.
  form->SetImageMode(true);
  model::TZQ3DPoint plain(&Model);
  plain.SetParent(A);
  plain.SetPoint(1, "3");
  plain.SetPoint(2, "");
  plain.SetPoint(3, "4");
  view->Pick(&plain);
  EXPECT_EQ(Position->ro1[1], "3");
  EXPECT_EQ(Position->ro1[3], "4");
  EXPECT_EQ(std::to_string(Position->Axes[1]) + std::to_string(Position->Axes[2]), axes);
  ExpectMatrixNear(Position->Orientation(), kept, 1e-15);
  delete view;
}

}  // namespace
}  // namespace zq::testing
