// Constant tables of the editor forms, the layout helpers of the data
// panels, the kind pickers, and a picture of a form with each kind of
// input.

#include <filesystem>

#include "forms/ElementTypeCombo.h"
#include "forms/PanelLayout.h"
#include "forms/tests/FormsTestSupport.h"
#include "platform/ui/Grids.h"

namespace zq::testing {
namespace {

// A form with a table of three columns: a name column, a numeric column and
// a time-function column, one fixed row.
class TTableForm : public TJointPointForm {
 public:
  explicit TTableForm(ui::TComponent* Owner) : TJointPointForm(Owner) {
    Grid = new ui::TStringGrid(this);
    Grid->SetName("sgPoints");
    Grid->SetParent(PanelData);
    Grid->SetBounds(8, 96, 300, 120);
    Grid->SetColCount(3);
    Grid->SetRowCount(4);
    Grid->SetFixedCols(0);
    Grid->SetFixedRows(1);
    ui::TGridOptions options = Grid->Options();
    options.Include(ui::goEditing);
    Grid->SetOptions(options);
    Grid->SetCells(0, 0, "Name");
    Grid->SetCells(1, 0, "Value");
    Grid->SetCells(2, 0, "f(t)");
    ModifiedCell.NumericCols.Include(1);
    ModifiedCell.ExprTypes = {base::etExprNoType, base::etExprNoType, base::etTimeFunction};
    WireConstStringGrid(Grid);
    onApplyConstStringGridData = [this] { ++Applied; };
  }
  // Types into a cell as the grid's editor would.
  void Edit(int Col, int Row, const std::string& Text) { Grid->SetEditText(Col, Row, Text); }
  ui::TStringGrid* Grid;
  int Applied = 0;
};

class ConstTablesTest : public FormsTest {
 protected:
  TTableForm* MakeForm() {
    auto* form = new TTableForm(Editor);
    form->ReplaceCurrentData(Joint);
    Model.OnAddNewIdentifiers = [this](TObject*) { ++Announced; };
    return form;
  }
  int Announced = 0;
};

TEST_F(ConstTablesTest, EveryVerificationAnnouncesIdentifiersOnce) {
  TTableForm* form = MakeForm();
  // Not edited.
  EXPECT_TRUE(form->ConstStringGridVerifyCell(form->Grid));
  EXPECT_EQ(Announced, 1);
  EXPECT_EQ(form->Applied, 0);
  // Accepted: applied once, the mark cleared.
  form->Edit(1, 1, "2.5");
  EXPECT_TRUE(form->ModifiedCell.cModified);
  EXPECT_TRUE(form->ConstStringGridVerifyCell(form->Grid));
  EXPECT_EQ(Announced, 2);
  EXPECT_EQ(form->Applied, 1);
  EXPECT_FALSE(form->ModifiedCell.cModified);
  // Refused: not applied, the mark kept.
  form->Edit(1, 2, "2*(");
  EXPECT_FALSE(form->ConstStringGridVerifyCell(form->Grid));
  EXPECT_EQ(Announced, 3);
  EXPECT_EQ(form->Applied, 1);
  EXPECT_TRUE(form->ModifiedCell.cModified);
  EXPECT_EQ(MessagesShown(), 1);
}

TEST_F(ConstTablesTest, ARefusedCellKeepsTheSelectionUntilItIsCorrected) {
  ui::testing::ShowAndActivate(*Editor);
  TTableForm* form = MakeForm();
  form->PanelData->SetParent(Editor);
  ui::testing::Settle();
  ASSERT_TRUE(form->Grid->FocusCell(2, 1));
  form->Edit(2, 1, "sin(t");
  // A click on another cell: refused, the message shown, the cell kept.
  EXPECT_FALSE(form->Grid->FocusCell(1, 3));
  EXPECT_EQ(form->Grid->Col(), 2);
  EXPECT_EQ(form->Grid->Row(), 1);
  EXPECT_EQ(MessagesShown(), 1);
  // Enter checks again, with the message again.
  uint16_t key = ui::VK_RETURN;
  form->Grid->OnKeyDown(form->Grid, key, {});
  EXPECT_EQ(MessagesShown(), 2);
  EXPECT_EQ(form->Applied, 0);
  // Corrected: the move is allowed and the table applied.
  form->Edit(2, 1, "sin(t)");
  EXPECT_TRUE(form->Grid->FocusCell(1, 3));
  EXPECT_EQ(form->Grid->Row(), 3);
  EXPECT_EQ(form->Applied, 1);
  // Leaving the grid verifies and applies once more.
  form->ConstStringGridExit(form->Grid);
  EXPECT_EQ(form->Applied, 2);
}

TEST_F(ConstTablesTest, AFixedRowCellIsNeverRefused) {
  TTableForm* form = MakeForm();
  form->Edit(1, 0, "not (an expression");
  EXPECT_TRUE(form->ConstStringGridVerifyCell(form->Grid));
  EXPECT_EQ(MessagesShown(), 0);
  EXPECT_EQ(form->Applied, 1);
}

// The edited row was removed before the check: nothing is applied, the mark
// is cleared and the answer is a plain yes.
TEST_F(ConstTablesTest, AVanishedRowIsDroppedWithoutApplying) {
  TTableForm* form = MakeForm();
  form->Edit(1, 3, "2*(");
  form->Grid->SetRowCount(2);
  EXPECT_TRUE(form->ConstStringGridVerifyCell(form->Grid));
  EXPECT_FALSE(form->ModifiedCell.cModified);
  EXPECT_EQ(form->Applied, 0);
  EXPECT_EQ(Announced, 0);
  EXPECT_EQ(MessagesShown(), 0);
  // The next selection is not held back by the vanished cell.
  bool can = false;
  form->ConstStringGridSelectCell(form->Grid, 0, 1, can);
  EXPECT_TRUE(can);
}

TEST_F(ConstTablesTest, HintsFollowTheCellUnderTheMouse) {
  Model.IdentifierList->AddIdentifier("a", 4.0, true, model::posLast, "");
  TTableForm* form = MakeForm();
  form->Grid->SetCells(1, 1, "a/8");
  form->Grid->SetCells(1, 2, "3");
  form->Grid->SetCells(0, 1, "first point");
  auto centre = [&](int c, int r) {
    ui::TRect rc = form->Grid->CellRect(c, r);
    return std::pair<int, int>{(rc.Left + rc.Right) / 2, (rc.Top + rc.Bottom) / 2};
  };
  auto [x1, y1] = centre(1, 1);
  form->ConstStringGridMouseMove(form->Grid, {}, x1, y1);
  EXPECT_EQ(form->Grid->Hint(), "Values = 0.5");
  EXPECT_DOUBLE_EQ(form->ModifiedCell.Value, 0.5);
  // Within the same cell nothing is computed again.
  form->Grid->SetHint("kept");
  form->ConstStringGridMouseMove(form->Grid, {}, x1 + 1, y1);
  EXPECT_EQ(form->Grid->Hint(), "kept");
  auto [x2, y2] = centre(1, 2);
  form->ConstStringGridMouseMove(form->Grid, {}, x2, y2);
  EXPECT_EQ(form->Grid->Hint(), "");
  EXPECT_DOUBLE_EQ(form->ModifiedCell.Value, 3.0);
  auto [x3, y3] = centre(0, 1);
  form->ConstStringGridMouseMove(form->Grid, {}, x3, y3);
  EXPECT_EQ(form->Grid->Hint(), "first point");
  EXPECT_EQ(form->ModifiedCell.GridCoordOld.x, 0);
  EXPECT_EQ(form->ModifiedCell.GridCoordOld.y, 1);
}

TEST_F(ConstTablesTest, ADoubleClickEditsTheCellInTheDialog) {
  TTableForm* form = MakeForm();
  forms::TDataForm::ExpressionDialog = [](forms::TDataForm*, base::TZqEdit* Edit, model::TZQCustomObject*,
                                          std::string& Text) {
    EXPECT_EQ(Edit->ExpressionType(), base::etTimeFunction);
    Text = "cos(t)";
    return true;
  };
  form->Grid->FocusCell(2, 2);
  form->Grid->SetCells(2, 2, "sin(t)");
  form->ConstStringGridDblClick(form->Grid);
  forms::TDataForm::ExpressionDialog = nullptr;
  EXPECT_EQ(form->Grid->Cells(2, 2), "cos(t)");
  EXPECT_GE(form->Applied, 2);
  // A column without an expression kind opens nothing.
  form->Grid->FocusCell(0, 2);
  const int applied = form->Applied;
  form->ConstStringGridDblClick(form->Grid);
  EXPECT_EQ(form->Applied, applied);
}

// Placements (left, width) from the rules of the helpers.
struct TLayoutCase {
  const char* What;
  int cw, f, left1;
  forms::TColumnPlace Expected;
  bool Placed;
};

TEST(PanelLayoutTest, PlacementsFollowTheColumnRules) {
  const TLayoutCase cases[] = {
      {"one column from the margin", 200, 0, 50, {4, 193}, true},
      {"one column from the control", 200, 1, 50, {50, 147}, true},
      {"width 7 leaves nothing", 7, 0, 0, {4, 0}, false},
      {"width 8 leaves one pixel", 8, 0, 0, {4, 1}, true},
      {"other modes do nothing", 200, 2, 0, {}, false},
      {"a control beyond the width", 100, 1, 97, {97, 0}, false},
  };
  for (const TLayoutCase& c : cases) {
    SCOPED_TRACE(c.What);
    forms::TColumnPlace p;
    EXPECT_EQ(forms::SingleColumnPlace(c.cw, c.f, c.left1, p), c.Placed);
    if (c.Placed) EXPECT_EQ(p, c.Expected);
  }
  // Three columns of cw = 316: col = 100.
  const forms::TColumnPlace three[] = {{4, 309}, {4, 205}, {108, 205}, {4, 101}, {108, 101}, {212, 101}};
  for (int f = 0; f <= 5; ++f) EXPECT_EQ(forms::ThreeColumnPlace(316, f), three[f]) << f;
  // Two halves of cw = 208: half = 98.
  forms::TColumnPlace p1, p2;
  forms::TwoColumnPlaces(208, 0, 30, p1, p2);
  EXPECT_EQ(p1, (forms::TColumnPlace{4, 99}));
  EXPECT_EQ(p2, (forms::TColumnPlace{106, 99}));
  forms::TwoColumnPlaces(208, 1, 30, p1, p2);
  EXPECT_EQ(p1, (forms::TColumnPlace{30, 86}));
  EXPECT_EQ(p2, (forms::TColumnPlace{119, 86}));
  // Integer division truncates toward zero for a narrow panel.
  EXPECT_EQ(forms::ThreeColumnPlace(10, 3), (forms::TColumnPlace{4, -1}));
}

TEST_F(ConstTablesTest, TheHelpersPlaceControls) {
  auto* form = new TJointPointForm(Editor);
  base::TZqEdit** e = form->Edits;
  e[0]->SetBounds(30, 5, 10, 20);
  form->AlignVert(7, 0, e[0], e[1]);
  EXPECT_EQ(e[0]->Left(), 30);
  EXPECT_EQ(e[0]->Width(), 10);
  form->AlignVert(200, 0, e[0], e[1], nullptr, e[2]);
  EXPECT_EQ(e[1]->Left(), 4);
  EXPECT_EQ(e[1]->Width(), 193);
  EXPECT_NE(e[2]->Width(), 193);  // after the first null nothing is placed
  form->AlignHorz3(316, e[0], e[1], e[2]);
  EXPECT_EQ(e[2]->Left(), 212);
  EXPECT_EQ(e[2]->Width(), 101);
  EXPECT_EQ(e[2]->Top(), e[0]->Top());

  // A column of input controls: labels stay, group boxes are entered.
  auto* box = new ui::TGroupBox(form);
  box->SetParent(form->PanelData);
  box->SetWidth(50);
  auto* inBox = new ui::TComboBox(form);
  inBox->SetParent(box);
  auto* label = new ui::TLabel(form);
  label->SetParent(form->PanelData);
  label->SetBounds(1, 1, 20, 13);
  const int labelWidth = label->Width();
  form->AlignCol1(form->PanelData, e[0], 0, 300);
  EXPECT_EQ(inBox->Left(), 4);
  EXPECT_EQ(inBox->Width(), 293);
  EXPECT_EQ(e[1]->Width(), 293);
  EXPECT_EQ(label->Left(), 1);
  EXPECT_EQ(label->Width(), labelWidth);
}

TEST_F(ConstTablesTest, KindPickersListTheCatalogue) {
  auto* form = new forms::TDataForm(Editor);
  auto* combo = new base::TZQComboBoxEx(form);
  forms::FillElementTypeCombo(combo, numerics::etJoint);
  ASSERT_EQ(combo->Items().Count(), 8);
  EXPECT_EQ(combo->Items()[0], base::LocalisedStrings(1303));
  EXPECT_EQ(combo->ItemImageIndex(0), 56);
  EXPECT_EQ(combo->Items()[7], base::LocalisedStrings(1455));
  EXPECT_EQ(combo->ItemImageIndex(7), 153);
}

TEST_F(ConstTablesTest, PictureOfAFormWithEachKindOfInput) {
  auto* form = new TTableForm(Editor);
  form->SetCaption("Editor form");
  form->SetBounds(0, 0, 340, 290);
  form->ReplaceCurrentData(Joint);
  const char* kinds[] = {"edConst", "edTime", "edForce", "edSurface", "edCurve", "edNumber"};
  form->Grid->SetTop(8);
  for (int k = 0; k < 6; ++k) {
    auto* label = new ui::TLabel(form);
    label->SetParent(form->PanelData);
    label->SetCaption(kinds[k] + 2);
    label->SetBounds(8, 136 + 22 * (k / 2), 60, 16);
    label->SetLeft(8 + 160 * (k % 2));
    auto* edit = new base::TZqEdit(form);
    edit->SetName(kinds[k]);
    edit->SetParent(form->PanelData);
    edit->SetBounds(60 + 160 * (k % 2), 134 + 22 * (k / 2), 100, 21);
    form->WireExprEdit(edit, base::TExpressionType(k));
    edit->SetText(k == 5 ? "0.5" : "2*a");
  }
  for (base::TZqEdit* e : form->Edits) e->SetVisible(false);
  auto* spin = new base::TZqRXSpinEdit(form);
  spin->SetParent(form->PanelData);
  spin->SetBounds(60, 206, 100, 21);
  spin->SetValue(3);
  form->WireSpinEdit(spin);
  form->Grid->SetCells(0, 1, "P1");
  form->Grid->SetCells(1, 1, "0.25");
  form->Grid->SetCells(2, 1, "sin(t)");
  const std::string path = ui::testing::RenderToPng(*form, "forms_editor_inputs");
  ASSERT_FALSE(path.empty());
  EXPECT_GT(std::filesystem::file_size(path), 1000u);
}

}  // namespace
}  // namespace zq::testing
