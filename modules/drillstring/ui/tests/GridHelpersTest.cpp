// The grid and control helpers of the drill-string windows: cell rectangles
// kept for cells outside the grid, the gradient read back from the painted
// grid, column widths from the measured texts, the combo box over a cell
// and the control tree enabled at any depth.

#include <gtest/gtest.h>

#include <QImage>
#include <QTableWidget>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "modules/drillstring/ui/GridHelpers.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/Grids.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/UiTesting.h"

namespace zq::modules::drillstring {
namespace {

using namespace gridui;

// Drives the helpers on a live form and compares their effect with what the grid itself reports:
// cell rectangles, column widths, row heights and measured texts. The fixture gives each test a
// fresh grid of 4 columns and 5 rows, so valid indexes run 0 to 3 and 0 to 4. The form is passed
// as owner of the controls, and the tests keep raw pointers that they don't delete. The gradient
// picture and control tree tests need no grid and stand outside the fixture.
class GridHelpers : public ::testing::Test {
 protected:
  void SetUp() override {
    Form = std::make_unique<ui::TForm>(nullptr);
    Form->SetBounds(0, 0, 600, 400);
    Grid = new ui::TStringGrid(Form.get());
    Grid->SetParent(Form.get());
    // The origin is neither zero nor equal in both directions, so a position taken relative to the
    // grid can't pass for one relative to the form.
    Grid->SetBounds(17, 23, 500, 300);
    Grid->SetColCount(4);
    Grid->SetRowCount(5);
  }
  std::unique_ptr<ui::TForm> Form;
  ui::TStringGrid* Grid = nullptr;
};

TEST_F(GridHelpers, GetCellRectKeepsTheRectangleForCellsOutsideTheGrid) {
  // No cell has this rectangle, so any write to it shows.
  const ui::TRect Sentinel{-5, -6, -7, -8};
  struct TCase { int Col, Row; bool Inside; };
  // Columns 4 and rows 5 are the first indexes past the end. The fixed corner (0, 0) counts as
  // inside here, unlike in the combo box test.
  for (TCase c : {TCase{-1, 1, false}, TCase{1, -1, false}, TCase{4, 1, false}, TCase{1, 5, false},
                  TCase{0, 0, true}, TCase{3, 4, true}, TCase{2, 1, true}}) {
    ui::TRect r = Sentinel;
    GetCellRect(r, Grid, c.Col, c.Row);
    if (c.Inside)
      EXPECT_EQ(r, Grid->CellRect(c.Col, c.Row)) << c.Col << "," << c.Row;
    else
      EXPECT_EQ(r, Sentinel) << c.Col << "," << c.Row;
  }
}

TEST_F(GridHelpers, PlaceComboInGridCellCoversTheCellAndIgnoresFixedCells) {
  // Row 2 and column 3 get sizes of their own, so the width and height checks can tell them from
  // their neighbours.
  Grid->SetRowHeights(2, 31);
  Grid->SetColWidths(3, 77);
  ui::testing::ShowAndActivate(*Form);
  Grid->SetRow(2);
  Grid->SetCol(3);
  struct TCase { int Col, Row; bool Placed; int ExpectCol, ExpectRow; };
  // An index of -1 stands for the current one, chosen above as column 3 and row 2: {1, -1}
  // therefore lands on (1, 2).
  const TCase cases[] = {
      {0, 2, false, 0, 0},   // fixed column
      {3, 0, false, 0, 0},   // fixed row
      {0, 0, false, 0, 0},   // fixed corner
      {4, 2, false, 0, 0},   // beyond the columns
      {3, 5, false, 0, 0},   // beyond the rows
      {-1, -1, true, 3, 2},  // the current cell
      {1, -1, true, 1, 2},   // current row
      {-1, 4, true, 3, 4},   // current column
      {2, 3, true, 2, 3},
  };
  for (const TCase& c : cases) {
    auto* combo = new ui::TComboBox(Form.get());
    combo->SetParent(Form.get());
    // Odd bounds and a hidden box mark the starting state, which a refused call has to leave as it
    // is.
    combo->SetBounds(1, 2, 3, 4);
    combo->SetVisible(false);
    PlaceComboInGridCell(Grid, combo, c.Col, c.Row);
    if (!c.Placed) {
      EXPECT_FALSE(combo->Visible()) << c.Col << "," << c.Row;
      EXPECT_EQ(combo->Left(), 1);
      EXPECT_EQ(combo->Top(), 2);
      EXPECT_EQ(combo->Width(), 3);
      continue;
    }
    ui::TRect cell = Grid->CellRect(c.ExpectCol, c.ExpectRow);
    EXPECT_TRUE(combo->Visible()) << c.Col << "," << c.Row;
    EXPECT_EQ(combo->Parent(), Grid->Parent());
    // The combo box is a child of the form, not of the grid, so the grid's origin is added to the
    // cell's: a cell at 100 puts the box at 117.
    EXPECT_EQ(combo->Left(), 17 + cell.Left) << c.Col << "," << c.Row;
    EXPECT_EQ(combo->Top(), 23 + cell.Top) << c.Col << "," << c.Row;
    EXPECT_EQ(combo->Width(), Grid->ColWidths(c.ExpectCol));
    EXPECT_EQ(combo->Height(), Grid->RowHeights(c.ExpectRow));
  }
  // Placing a box must not move the current cell, or the -1 cases would depend on the cases before
  // them.
  EXPECT_EQ(Grid->Row(), 2);
  EXPECT_EQ(Grid->Col(), 3);
}

TEST_F(GridHelpers, SelectGridCellMakesTheCellCurrentAndIgnoresCellsOutside) {
  // The row comes first here, while GetCellRect and PlaceComboInGridCell take the column first.
  SelectGridCell(Grid, 3, 2);
  EXPECT_EQ(Grid->Row(), 3);
  EXPECT_EQ(Grid->Col(), 2);
  // One index is valid in each of these calls. It must not be applied alone: the row stays 3 and
  // the column 2, and neither becomes 1.
  SelectGridCell(Grid, 9, 1);
  SelectGridCell(Grid, 1, 9);
  EXPECT_EQ(Grid->Row(), 3);
  EXPECT_EQ(Grid->Col(), 2);
}

// The widths the rule gives, measured here on the grid's canvas with the
// bold style set by the test itself.
int Measure(ui::TStringGrid* Grid, const std::string& Text, bool Bold) {
  ui::TCanvas& c = Grid->Canvas();
  // The canvas belongs to the grid, so its style is put back after measuring. Only the bold flag
  // changes in the copy; other styles are kept.
  ui::TFontStyles old = c.Font.Style();
  ui::TFontStyles style = old;
  if (Bold)
    style.Include(ui::fsBold);
  else
    style.Exclude(ui::fsBold);
  c.Font.SetStyle(style);
  int w = c.TextWidth(Text);
  c.Font.SetStyle(old);
  return w;
}

TEST_F(GridHelpers, FitGridColumnWidthIsTheWidestMeasuredTextPlusLineExtraAndTen) {
  // Column 1: a short header, a long text in row 3 (bold or not by the
  // case), a middle text elsewhere.
  const std::string header = "Id", longText = "WWWWWWWWWWWWWWWW", middle = "iiiiiiii";
  Grid->SetCells(1, 0, header);
  Grid->SetCells(1, 1, middle);
  Grid->SetCells(1, 3, longText);
  Grid->SetCells(1, 4, "x");
  // If both styles measured alike, the cases below could not tell a bold row from a plain one.
  ASSERT_GT(Measure(Grid, longText, true), Measure(Grid, longText, false)) << "bold must measure wider";
  struct TCase { const char* Name; int BoldRow; bool Callback; int Extra; bool Row3Bold; };
  const TCase cases[] = {
      {"no bold rows", -1, false, 0, false},
      {"BoldRow + 1 is row 3", 2, false, 0, true},
      {"callback names row 3", -1, true, 5, true},
      {"callback names row 4 only", -1, true, 0, false},
  };
  for (const TCase& c : cases) {
    // Each case starts from the same width, so a true answer doesn't depend on what the previous
    // case left.
    Grid->SetColWidths(1, 40);
    TIsBoldRow isBold;
    if (c.Callback) {
      int boldRow = c.Row3Bold ? 3 : 4;
      // Bold is written for the named row only; for other rows the value passed in stands.
      isBold = [boldRow](int Row, bool& Bold) { if (Row == boldRow) Bold = true; };
    }
    // The header counts as bold in every case. BoldRow is counted from the first row below it, so
    // 2 means grid row 3 and 0 means row 1. The additions are made once, to the widest text: 160
    // pixels with an Extra of 5 give 160 + 1 + 5 + 10 = 176.
    int expected = std::max({Measure(Grid, header, true), Measure(Grid, middle, c.BoldRow == 0),
                             Measure(Grid, longText, c.Row3Bold), Measure(Grid, "x", false)}) +
                   1 + c.Extra + 10;
    EXPECT_TRUE(FitGridColumn(Grid, 1, c.BoldRow, isBold, c.Extra)) << c.Name;
    EXPECT_EQ(Grid->ColWidths(1), expected) << c.Name;
    EXPECT_FALSE(FitGridColumn(Grid, 1, c.BoldRow, isBold, c.Extra)) << c.Name << ": nothing changes again";
    EXPECT_EQ(Grid->ColWidths(1), expected) << c.Name;
  }
  EXPECT_FALSE(FitGridColumn(Grid, 4, -1, {}, 0)) << "column beyond the grid";
  EXPECT_FALSE(FitGridColumn(Grid, -1, -1, {}, 0));
}

TEST_F(GridHelpers, FitGridColumnsFitsEveryColumnAndTellsWhetherAnyChanged) {
  const char* texts[4] = {"#", "Length", "Outer diameter of the part", "kg"};
  for (int col = 0; col < 4; ++col) Grid->SetCells(col, 2, texts[col]);
  EXPECT_TRUE(FitGridColumns(Grid, -1, {}, 2));
  for (int col = 0; col < 4; ++col)
    EXPECT_EQ(Grid->ColWidths(col), Measure(Grid, texts[col], false) + 1 + 2 + 10) << col;
  EXPECT_FALSE(FitGridColumns(Grid, -1, {}, 2));
  // One changed column out of four is enough for a true answer.
  Grid->SetCells(3, 4, "kilogram per metre");
  EXPECT_TRUE(FitGridColumns(Grid, -1, {}, 2));
  EXPECT_EQ(Grid->ColWidths(3), Measure(Grid, "kilogram per metre", false) + 1 + 2 + 10);
}

TEST_F(GridHelpers, FillCellGradientReadBackFromThePaintedGrid) {
  const ui::TColor top = ui::RGBColor(200, 40, 0), bottom = ui::RGBColor(0, 120, 251);
  Grid->SetDefaultRowHeight(22);
  for (int r = 0; r < 5; ++r) Grid->SetRowHeights(r, 22);
  ui::TRect painted{};
  // The handler captures locals by reference and runs when the grid paints, so the painting has to
  // happen inside this test.
  Grid->OnDrawCell = [&](TObject*, int ACol, int ARow, ui::TRect Rect, ui::TGridDrawState) {
    if (ACol != 2 || ARow != 3) return;
    painted = Rect;
    FillCellGradient(Grid, Rect, top, bottom);
  };
  ui::testing::ShowAndActivate(*Form);
  const QImage image = Grid->Table()->viewport()->grab().toImage();
  // The rectangle stays empty if the handler never ran for the cell.
  ASSERT_GT(painted.Height(), 2);
  // The grid line takes the last pixel of the row: 21 painted rows.
  ASSERT_EQ(painted.Height() % 2, 1) << "an odd height has a middle row";
  const int x = (painted.Left + painted.Right) / 2;
  auto at = [&](int y) { return QColor(image.pixel(x, y)); };
  EXPECT_EQ(at(painted.Top), QColor(200, 40, 0));
  // Bottom is exclusive, so the last painted row is one above it.
  EXPECT_EQ(at(painted.Bottom - 1), QColor(0, 120, 251));
  // With 21 rows the middle is 10 below the top, halfway through 20 steps: red (200 + 0) / 2 =
  // 100, green (40 + 120) / 2 = 80, blue 251 / 2 = 125.5. The tolerance accepts either rounding of
  // the blue.
  QColor mid = at((painted.Top + painted.Bottom - 1) / 2);
  EXPECT_NEAR(mid.red(), 100, 1);
  EXPECT_NEAR(mid.green(), 80, 1);
  EXPECT_NEAR(mid.blue(), 125.5, 1);
  // The rows between run monotonically from one colour to the other.
  for (int y = painted.Top + 1; y < painted.Bottom; ++y) {
    EXPECT_LE(at(y).red(), at(y - 1).red());
    EXPECT_GE(at(y).blue(), at(y - 1).blue());
  }
}

TEST(GridGradientPicture, SystemColoursTurnIntoRgbAndOneRowHasTheTopColour) {
  // A single row has no distance to blend over, so the top colour decides.
  ui::TBitmap one = GradientPicture(5, 1, ui::clRed, ui::clBlue);
  EXPECT_EQ(QColor(one.Image().pixel(2, 0)), QColor(255, 0, 0));
  // A system colour is a code, not three channels. With the same one at both ends, every row must
  // equal its resolved colour.
  ui::TBitmap sys = GradientPicture(3, 4, ui::clBtnFace, ui::clBtnFace);
  const QColor face = QColor::fromRgba(ui::ColorToArgb(ui::clBtnFace));
  for (int y = 0; y < 4; ++y) EXPECT_EQ(QColor(sys.Image().pixel(1, y)).rgb(), face.rgb()) << y;
  EXPECT_TRUE(GradientPicture(0, 7, ui::clRed, ui::clBlue).Empty());
}

// All controls share the form as owner and differ only in parent, so the walk has to follow
// parents. Following owners would miss the nesting and could reach the sibling button.
TEST(ControlTree, EnableControlTreeReachesControlsThreeLevelsDeep) {
  ui::TForm form(nullptr);
  auto* box = new ui::TGroupBox(&form);
  box->SetParent(&form);
  auto* panel = new ui::TPanel(&form);
  panel->SetParent(box);
  auto* inner = new ui::TGroupBox(&form);
  inner->SetParent(panel);
  auto* edit = new ui::TEdit(&form);
  edit->SetParent(inner);
  auto* sibling = new ui::TButton(&form);
  sibling->SetParent(&form);
  const std::vector<ui::TControl*> tree{box, panel, inner, edit};
  EnableControlTree(box, false);
  for (auto* c : tree) EXPECT_FALSE(c->Enabled()) << c->Name();
  EXPECT_TRUE(sibling->Enabled());
  EnableControlTree(box, true);
  for (auto* c : tree) EXPECT_TRUE(c->Enabled());
  // A null root is accepted, and the call merely has to return.
  EnableControlTree(nullptr, false);
}

TEST(ControlTree, ChildrenBottomAndFitGroupBoxHeight) {
  ui::TForm form(nullptr);
  auto* box = new ui::TGroupBox(&form);
  box->SetParent(&form);
  box->SetBounds(0, 0, 200, 50);
  EXPECT_EQ(ChildrenBottom(box, false), 0);
  auto* a = new ui::TButton(&form);
  a->SetParent(box);
  a->SetBounds(5, 10, 40, 25);  // bottom 35
  auto* b = new ui::TButton(&form);
  b->SetParent(box);
  b->SetBounds(5, 60, 40, 30);  // bottom 90, hidden
  b->SetVisible(false);
  // The second argument leaves hidden children out: 10 + 25 = 35 for the visible button, against
  // 60 + 30 = 90 with both.
  EXPECT_EQ(ChildrenBottom(box, true), 35);
  EXPECT_EQ(ChildrenBottom(box, false), 90);
  FitGroupBoxHeight(box);
  // The hidden button counts for the height: 90 + 3 = 93, where the visible one alone would give
  // 38.
  EXPECT_EQ(box->Height(), 93);
}

}  // namespace
}  // namespace zq::modules::drillstring
