// The points-plane contact form: the point table, close contact with the
// automatic normal, the option rules, the bounded plane, the import of a
// text file of points and points picked on a surface.

#include <QDoubleSpinBox>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "forms/tests/ContactFormsTestSupport.h"
#include "platform/rtl/Numbers.h"
#include "platform/ui/Grids.h"

namespace zq::testing {
namespace {

using forms::TcPlanePointForm;
using numerics::TVector3;

// Fixture for the form of a points-plane contact. A test first calls MakePointsForm, which opens
// the form and sets Data to the contact behind it; it then works the controls or calls their
// handlers and compares three things: the form, Data and the number of undo steps from Steps().
// Data and the form pointer stay valid only until TearDown, and text files written by a test live
// until the fixture itself is destroyed.
class PlanePointFormTest : public ContactFormsTest {
 protected:
  // Has to run before AddRow or any use of Data, because Data is set only here. The cast leaves
  // Data null if the element carries force data of another kind.
  TcPlanePointForm* MakePointsForm() {
    TcPlanePointForm* kind = KindForm<TcPlanePointForm>(model::ckPlanePoint, Form);
    Data = dynamic_cast<model::TContPlanePoint*>(Element->CFrcData());
    return kind;
  }
  // The form goes before the base fixture is torn down. Deleting a null Form does nothing, so a
  // test that stops before making one still ends normally.
  void TearDown() override {
    delete Form;
    ContactFormsTest::TearDown();
  }
  // Adds a point through the button, fills its cells and applies the grid to the data. This can
  // record several undo steps, so tests that count steps afterwards take Steps() as their starting
  // value.
  void AddRow(TcPlanePointForm* Kind, const std::string& X, const std::string& Y, const std::string& Z) {
    Kind->btnAddClick(nullptr);
    // The new point is the last one, and this grid has no heading row: the third point sits in row
    // 2.
    const int row = Data->Points.Count() - 1;
    Kind->StringGrid->SetCells(0, row, X);
    Kind->StringGrid->SetCells(1, row, Y);
    Kind->StringGrid->SetCells(2, row, Z);
    Kind->ApplyConstStringGridData();
  }
  std::string WriteText(const std::string& Name, const std::string& Text) {
    const std::string path = (std::filesystem::temp_directory_path() / Name).string();
    // Binary mode keeps "\r\n" and "\n" exactly as the test gives them. The stream is a temporary,
    // so the file is flushed and closed at the end of this statement, before a reader gets the
    // path.
    std::ofstream(path, std::ios::binary) << Text;
    Files.push_back(path);
    return path;
  }
  // Runs after TearDown, also when an ASSERT ended the test early. Removing a file that is already
  // gone is not an error.
  ~PlanePointFormTest() override {
    for (const std::string& f : Files) std::filesystem::remove(f);
  }
  forms::TCFrcForm* Form = nullptr;
  model::TContPlanePoint* Data = nullptr;
  std::vector<std::string> Files;
};

TEST_F(PlanePointFormTest, ANewContactShowsNoPointsAndTheDefaults) {
  TcPlanePointForm* kind = MakePointsForm();
  ASSERT_NE(kind, nullptr);
  EXPECT_FALSE(kind->StringGrid->Visible());
  EXPECT_EQ(kind->NoDataPanel->Caption(), "Нет точек");
  EXPECT_FALSE(kind->PanelRollingContact->Visible());
  EXPECT_TRUE(kind->chkUnilateral->Checked());
  // A checked chkLimited means an unbounded plane, the reverse of what its name suggests; that is
  // why the limits tab is hidden below.
  EXPECT_TRUE(kind->chkLimited->Checked());
  EXPECT_FALSE(kind->chkCloseContact->Checked());
  EXPECT_FALSE(kind->tsLimits->TabVisible());
  EXPECT_EQ(kind->edXMin->Text(), "-0.5");
  EXPECT_EQ(kind->edYMax->Text(), "0.5");
  EXPECT_EQ(kind->edR->Text(), "1");
  EXPECT_EQ(kind->cbCurveType->ItemIndex(), 0);
  EXPECT_EQ(kind->lbPointBody->Caption(), "Points (A):");
  EXPECT_EQ(Steps(), 0u) << "showing a contact records nothing";
}

TEST_F(PlanePointFormTest, CloseContactWithThreePointsTakesThePlaneFromThem) {
  TcPlanePointForm* kind = MakePointsForm();
  ASSERT_NE(kind, nullptr);
  // The three points must not lie on one line, otherwise the cross product below is zero and gives
  // no normal.
  const TVector3 p[3] = {{1, 2, 3}, {4, -1, 0.5}, {-2, 0.25, 7}};
  for (const TVector3& q : p)
    AddRow(kind, FloatToStr(q._[1]), FloatToStr(q._[2]), FloatToStr(q._[3]));
  ASSERT_EQ(Data->Points.Count(), 3);
  // Goes straight into the data, so checking the box below is the only action on the form between
  // entering the points and reading the plane.
  Data->SetAutoNormal(true);
  kind->chkCloseContact->SetChecked(true);
  ASSERT_TRUE(Data->CloseContact());
  // The plane point is the first point.
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(Data->GetPlanePoint(k), Data->Points[0]->GetPoint(k));
  EXPECT_EQ(kind->edX->Text(), "1");
  // The normal: unit length along (P1 - P0) x (P2 - P1), pointing as the
  // element's close contact turns it (towards the first body).
  const TVector3 a = p[1] - p[0], b = p[2] - p[1];
  // Components of TVector3 count from 1. Here a = (3, -3, -2.5) and b = (-6, 1.25, 6.5), so n =
  // (-16.375, -4.5, -14.25) with a length of about 22.17.
  TVector3 n(a._[2] * b._[3] - a._[3] * b._[2], a._[3] * b._[1] - a._[1] * b._[3], a._[1] * b._[2] - a._[2] * b._[1]);
  const double len = std::sqrt(n._[1] * n._[1] + n._[2] * n._[2] + n._[3] * n._[3]);
  // The minus sign is the turn towards the first body: the expected normal is about (0.739, 0.203,
  // 0.643).
  for (int k = 1; k <= 3; ++k) EXPECT_NEAR(Data->PlaneNormal()._[k], -n._[k] / len, 1e-12) << k;
  // Plane point and normal cannot be typed.
  for (base::TZqEdit* e : {kind->edX, kind->edY, kind->edZ, kind->edEx, kind->edEy, kind->edEz})
    EXPECT_TRUE(e->ReadOnly()) << e->Name();
  EXPECT_TRUE(kind->chkAutoNormal->Visible());
  EXPECT_TRUE(kind->edClearance->Visible());
}

// One point gives no two edges to build a normal from. Both options are set in the data behind the
// form's back, so RefreshPoints has to bring the form up to date; afterwards the option is off in
// the data as well as in the box.
TEST_F(PlanePointFormTest, WithOnePointTheAutomaticNormalIsSwitchedOff) {
  TcPlanePointForm* kind = MakePointsForm();
  AddRow(kind, "0", "0", "0");
  Data->SetCloseContact(true);
  Data->SetAutoNormal(true);
  kind->RefreshPoints();
  EXPECT_FALSE(Data->AutoNormal());
  EXPECT_FALSE(kind->chkAutoNormal->Checked());
}

TEST_F(PlanePointFormTest, TheOneSidedContactRules) {
  TcPlanePointForm* kind = MakePointsForm();
  // One-sided: no locking box, clearance only with close contact.
  EXPECT_FALSE(kind->chkLockingContact->Visible());
  EXPECT_FALSE(kind->edClearance->Visible());
  kind->chkUnilateral->SetChecked(false);
  EXPECT_FALSE(Data->Unilateral);
  EXPECT_TRUE(kind->chkLockingContact->Visible());
  // Close contact is still off here: a two-sided contact shows the clearance without it.
  EXPECT_TRUE(kind->edClearance->Visible());
  kind->chkLockingContact->SetChecked(true);
  EXPECT_TRUE(Data->LockingContact());
  // Locking and close contact exclude each other, so the close contact box is disabled while
  // locking is on.
  EXPECT_FALSE(kind->chkCloseContact->Enabled());
  // Back to one-sided: locking goes, in the data and in the box.
  kind->chkUnilateral->SetChecked(true);
  EXPECT_FALSE(Data->LockingContact());
  EXPECT_FALSE(kind->chkLockingContact->Checked());
  EXPECT_FALSE(kind->chkLockingContact->Visible());
  EXPECT_TRUE(kind->chkCloseContact->Enabled());
  // One step for each of the three box changes. Dropping the lock belongs to the step that
  // returned to one-sided and adds none of its own.
  EXPECT_EQ(Steps(), 3u);
}

TEST_F(PlanePointFormTest, TheBoundsTabFollowsTheUnboundedBox) {
  TcPlanePointForm* kind = MakePointsForm();
  kind->chkLimited->SetChecked(false);
  // Clearing the box bounds the plane, and only a bounded plane has limits to edit.
  EXPECT_FALSE(Data->UnlimitedPlane());
  EXPECT_TRUE(kind->tsLimits->TabVisible());
  kind->chkLimited->SetChecked(true);
  EXPECT_TRUE(Data->UnlimitedPlane());
  EXPECT_FALSE(kind->tsLimits->TabVisible());
  EXPECT_EQ(Steps(), 2u);
  // The limit kinds show their groups; the rectangle's edits store through
  // their setters.
  kind->cbCurveType->SelectByUser(2);
  EXPECT_EQ(Data->CurveType, 2);
  EXPECT_TRUE(kind->gbCircle->Visible());
  EXPECT_FALSE(kind->gbRectangle->Visible());
  kind->cbCurveType->SelectByUser(1);
  EXPECT_TRUE(kind->PanelForClosedCurve->Visible());
  // A closed curve that has not been drawn yet shows this text in place of a size.
  EXPECT_EQ(kind->ComboEdit1->Text(), base::LocalisedStrings(722));
  // Two box changes and two selections; switching the visible groups adds no step.
  EXPECT_EQ(Steps(), 4u);
  Type(kind, kind->edXMax, "0.75");
  EXPECT_EQ(Data->PLimitXMax(), "0.75");
  EXPECT_EQ(Steps(), 5u);
}

TEST_F(PlanePointFormTest, TheTurnAngleIsStoredOnlyWhenConfirmed) {
  TcPlanePointForm* kind = MakePointsForm();
  kind->chkLimited->SetChecked(false);
  ASSERT_EQ(Steps(), 1u);
  // A control on a hidden page cannot take the keyboard focus, so its page is brought forward
  // first, and the window is shown and activated before the focus is set.
  kind->PageControl1->SetActivePage(kind->tsLimits);
  ui::testing::ShowAndActivate(*Form);
  ui::testing::FocusControl(*kind->seRotAngle);
  // With the old value selected, typing replaces it instead of being inserted into it.
  kind->seRotAngle->SpinBox()->selectAll();
  ui::testing::TypeText(*kind->seRotAngle, "90");
  EXPECT_EQ(Data->LimitAngle, 0.0) << "typing alone stores nothing";
  EXPECT_EQ(Steps(), 1u);
  ui::testing::PressKey(*kind->seRotAngle, ui::VK_RETURN);
  // The box shows degrees and the data hold radians: 90 becomes pi/2.
  EXPECT_NEAR(Data->LimitAngle, M_PI / 2, 1e-15);
  EXPECT_EQ(Steps(), 2u);
  // Showing it again gives the degrees back.
  kind->ReplaceCurrentData(Data);
  EXPECT_NEAR(kind->seRotAngle->Value(), 90, 1e-9);
}

TEST_F(PlanePointFormTest, ATextFileGivesExactlyItsThreeNumberRows) {
  TcPlanePointForm* kind = MakePointsForm();
  // This point must be gone after the import, which replaces the table and does not append to it.
  AddRow(kind, "9", "9", "9");
  // Four of the six lines count: braces, parentheses, square brackets, tabs and both line endings
  // are accepted, and 2e1 reads as 20. "1 2" has too few numbers and "x y z" has none, so both are
  // skipped without stopping the import.
  const std::string path = WriteText("zq_contact_points.txt",
                                     "{1 2 3}\r\n(4 5 6)\n7\t8\t9\n1 2\nx y z\n[0.5 -1 2e1]\n");
  const size_t steps = Steps();
  kind->ReadPointsFromFile(path);
  ASSERT_EQ(Data->Points.Count(), 4);
  const double expected[4][3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {0.5, -1, 20}};
  for (int r = 0; r < 4; ++r)
    for (int k = 1; k <= 3; ++k) {
      // Coordinates are kept as text; the numeric value is brought up to date before it is read.
      Data->Points[r]->RefreshNumeric();
      EXPECT_DOUBLE_EQ(Data->Points[r]->Value()._[k], expected[r][k - 1]) << r << " " << k;
      EXPECT_EQ(kind->StringGrid->Cells(k - 1, r), Data->Points[r]->GetPoint(k));
    }
  EXPECT_EQ(Data->Points[0]->Parent(), Data);
  // The whole import is one step, however many points it replaces.
  EXPECT_EQ(Steps(), steps + 1);
  // A file without such lines leaves no points; the step can be undone.
  kind->ReadPointsFromFile(WriteText("zq_contact_pairs.txt", "1 2\n3 4\n"));
  EXPECT_EQ(Data->Points.Count(), 0);
  EXPECT_FALSE(kind->StringGrid->Visible());
  EXPECT_EQ(Steps(), steps + 2);
}

TEST_F(PlanePointFormTest, CtrlGrayPlusAddsAnEmptyRowAndGrayMinusDeletesIt) {
  TcPlanePointForm* kind = MakePointsForm();
  // 107 and 109 are the key codes of plus and minus on the numeric keypad.
  uint16_t key = 107;
  kind->ConstStringGridKeyDown(kind->StringGrid, key, ui::TShiftState{ui::ssCtrl});
  ASSERT_EQ(Data->Points.Count(), 1);
  // A new point starts with empty text, not with "0".
  EXPECT_EQ(Data->Points[0]->GetPoint(1), "");
  EXPECT_TRUE(kind->StringGrid->Visible());
  EXPECT_EQ(kind->StringGrid->Cells(0, 0), "");
  key = 109;
  kind->ConstStringGridKeyDown(kind->StringGrid, key, ui::TShiftState{ui::ssCtrl});
  EXPECT_EQ(Data->Points.Count(), 0);
  EXPECT_EQ(Steps(), 2u);
  // Deleting without a point changes nothing.
  kind->btnDeleteClick(nullptr);
  EXPECT_EQ(Steps(), 2u);
}

TEST_F(PlanePointFormTest, ARefusedCellIsNotWrittenIntoItsPoint) {
  TcPlanePointForm* kind = MakePointsForm();
  AddRow(kind, "1", "2", "3");
  // Adding the row has already recorded steps, so only later ones are counted.
  const size_t steps = Steps();
  kind->StringGrid->SetCells(1, 0, "2 +* ");
  // The edit and exit handlers are called by hand, in the order in which typing and leaving the
  // grid would raise them. Grid column 1 is the coordinate that GetPoint numbers 2.
  kind->ConstStringGridSetEditText(kind->StringGrid, 1, 0, "2 +* ");
  kind->ConstStringGridExit(kind->StringGrid);
  EXPECT_EQ(Data->Points[0]->GetPoint(2), "2");
  EXPECT_EQ(Steps(), steps);
  EXPECT_GE(MessagesShown(), 1);
  // A sound cell is written on leaving.
  kind->StringGrid->SetCells(1, 0, "2.5");
  kind->ConstStringGridSetEditText(kind->StringGrid, 1, 0, "2.5");
  kind->ConstStringGridExit(kind->StringGrid);
  EXPECT_EQ(Data->Points[0]->GetPoint(2), "2.5");
  EXPECT_EQ(Steps(), steps + 1);
}

TEST_F(PlanePointFormTest, SurfacePointsAreTakenOnlyOnTheFirstBody) {
  TcPlanePointForm* kind = MakePointsForm();
  // The point tools show pictures (the pick tool the pick picture of the
  // other pick buttons), no placeholder text, each with its hint.
  const std::pair<ui::TSpeedButton*, const char*> tools[] = {{kind->tbtnAdd, "list-add"},
                                                             {kind->tbtnDelete, "list-remove"},
                                                             {kind->tbtnFromImage2, "edit-select"},
                                                             {kind->tbtnReadFromFile, "document-open"}};
  for (const auto& [button, icon] : tools) {
    EXPECT_EQ(button->IconName(), icon) << button->Name();
    EXPECT_EQ(button->Caption(), "") << button->Name();
    EXPECT_TRUE(button->ShowHint) << button->Name();
  }
  EXPECT_EQ(kind->tbtnFromImage2->Hint(), "Определить по графическому образу");
  EXPECT_FALSE(ui::testing::RenderToPng(*kind->Panel1, "contact_points_tools").empty());
  kind->tbtnFromImage2->Click();
  // 1 means that picking is on, -1 that it is off.
  EXPECT_EQ(kind->FromImageMode(), 1);
  EXPECT_TRUE(kind->tbtnFromImage2->Down());
  // The form registers itself with the view as the owner of the point handler.
  EXPECT_EQ(View->GetPointInstaller, kind);
  // A point of body B (not the first body) adds nothing.
  ASSERT_TRUE(View->PickSurface(TVector3(1, 2, 3), B));
  EXPECT_EQ(Data->Points.Count(), 0);
  // A point of body A adds a row in 6 significant digits; picking goes on.
  ASSERT_TRUE(View->PickSurface(TVector3(0.1234567, -2, 3e-7), A));
  ASSERT_EQ(Data->Points.Count(), 1);
  EXPECT_EQ(Data->Points[0]->GetPoint(1), "0.123457");
  EXPECT_EQ(Data->Points[0]->GetPoint(2), "-2");
  EXPECT_EQ(kind->FromImageMode(), 1);
  // Without a first body the point's body becomes the first body.
  Element->SetBody1(nullptr);
  // The same body B was refused above; with the first body cleared it is accepted, and the row
  // from body A stays.
  ASSERT_TRUE(View->PickSurface(TVector3(5, 6, 7), B));
  EXPECT_EQ(Element->Body1(), B);
  EXPECT_EQ(Data->Points.Count(), 2);
  // A second press ends picking and removes both handlers.
  kind->tbtnFromImage2->Click();
  EXPECT_EQ(kind->FromImageMode(), -1);
  EXPECT_FALSE(View->GetPoint);
  EXPECT_FALSE(View->Pick);
}

TEST_F(PlanePointFormTest, APickedModelPointOfTheFirstBodyAddsItsPlace) {
  model::TZQ3DPoint* point = AddPoint(A, "0.5", "1", "2");
  TcPlanePointForm* kind = MakePointsForm();
  kind->tbtnFromImage2->Click();
  // The pick button also takes a point object of the model, not just a place on a surface; its
  // coordinates arrive in the row as text.
  ASSERT_TRUE(View->PickObject(point));
  ASSERT_EQ(Data->Points.Count(), 1);
  EXPECT_EQ(Data->Points[0]->GetPoint(1), "0.5");
  EXPECT_EQ(Data->Points[0]->GetPoint(3), "2");
  EXPECT_EQ(kind->FromImageMode(), 1);
}

TEST_F(PlanePointFormTest, PictureOfThePointsPlaneForm) {
  TcPlanePointForm* kind = MakePointsForm();
  AddRow(kind, "0", "0", "0");
  AddRow(kind, "1", "0", "0");
  kind->PageControl1->SetActivePage(kind->TabSheet2);
  Form->SetCaption("Points - plane");
  const std::string path = ui::testing::RenderToPng(*Form, "forms_contact_points_plane");
  ASSERT_FALSE(path.empty());
  // Only a rough check that a picture was written; its content is not compared with anything.
  EXPECT_GT(std::filesystem::file_size(path), 1000u);
}

}  // namespace
}  // namespace zq::testing
