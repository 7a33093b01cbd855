// The rows of a computed variable drawn into grid cells: the colours of the
// name, operand, glyph and sign cells, the frames of vector rows and
// operands, and a picture of a small program for a person to look at.

#include <gtest/gtest.h>

#include <QImage>

#include <memory>
#include <string>

#include "base/tests/BaseTestSupport.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/testing/UiTesting.h"
#include "results/OprList.h"
#include "results/ui/OprDraw.h"

using namespace zq;
using namespace zq::results;
using namespace zq::ui;

namespace {

constexpr int W = 90, H = 24;

class OprDrawTest : public zq::testing::BaseTest {
 protected:
  void SetUp() override {
    BaseTest::SetUp();
    Picture = std::make_unique<TBitmap>(4 * W, 6 * H);
    Picture->Canvas().Brush.Color = clGray;
    Picture->Canvas().FillRect(Rect(0, 0, 4 * W, 6 * H));
    Glyph = std::make_unique<TBitmap>(12, 12);
    Glyph->Canvas().Brush.Color = clGreen;
    Glyph->Canvas().FillRect(Rect(0, 0, 12, 12));
  }
  TOperation* Row(int Code, const std::string& Name, std::initializer_list<const char*> Typed) {
    std::unique_ptr<TOperation> r = TOperation::Create(Code, nullptr, Glyph.get());
    r->oVarName = Name;
    int i = 0;
    for (const char* t : Typed) {
      const int col = r->DropColumnOf(i++);
      EXPECT_TRUE(r->CanEdit(col));
      EXPECT_TRUE(r->AddFromEdit(col, t));
    }
    TOperation* raw = r.release();
    List.Add(raw);
    return raw;
  }
  void Draw(int GridRow) {
    DrawOpr(*List.Item(GridRow), Picture->Canvas(),
            [GridRow](int ACol) { return Bounds(ACol * W, GridRow * H, W, H); });
    Picture->Canvas().Flush();
  }
  TColor At(int Col, int GridRow, int Dx, int Dy) { return Picture->Canvas().Pixel(Col * W + Dx, GridRow * H + Dy); }
  // Whether the cell shows a pixel of the colour.
  bool Shows(int Col, int GridRow, TColor Color) {
    for (int y = 1; y < H - 1; ++y)
      for (int x = 1; x < W - 1; ++x)
        if (At(Col, GridRow, x, y) == Color) return true;
    return false;
  }
  std::unique_ptr<TBitmap> Picture, Glyph;
  TOprList List;
};

TEST_F(OprDrawTest, CellsOfEveryKindOfRow) {
  Row(opAdd, "sum", {"1", "2"});          // 0: scalar, two operands
  Row(opMul, "v", {"1,2,3", "2"});        // 1: a vector row
  TOperation* c = Row(opIf, "IF", {"1", "2"});  // 2: conditional
  static_cast<TIfOperation*>(c)->ifType = ">=";
  Row(opSin, "s", {"0.5"});               // 3: glyph then operand
  Row(opAssign, "a", {});                 // 4: undefined, operand in column 1
  Row(opEndIf, "ENDIF", {});              // 5: control
  List.SetRefOperations();
  for (int r = 0; r < List.Count(); ++r) Draw(r);

  // Names: silver with a result type, white without and for control rows.
  EXPECT_EQ(At(0, 0, 2, 2), clSilver);
  EXPECT_EQ(At(0, 4, 2, 2), clWhite);
  EXPECT_EQ(At(0, 5, 2, 2), clWhite);
  EXPECT_TRUE(Shows(0, 0, clBlack));
  // A vector row: red frame and red text.
  EXPECT_EQ(At(0, 1, 0, 0), clRed);
  EXPECT_EQ(At(0, 1, W - 1, H / 2), clRed);
  EXPECT_TRUE(Shows(0, 1, clRed));
  // Operands: aqua with red text; a vector operand framed.
  EXPECT_EQ(At(1, 0, 2, 2), clAqua);
  EXPECT_TRUE(Shows(1, 0, clRed));
  EXPECT_NE(At(1, 0, 0, 0), clRed);
  EXPECT_EQ(At(1, 1, 0, 0), clRed);
  EXPECT_EQ(At(3, 0, 2, 2), clAqua);
  // The glyph of a two-argument row, centred on white.
  EXPECT_EQ(At(2, 0, 2, 2), clWhite);
  EXPECT_EQ(At(2, 0, W / 2, H / 2), clGreen);
  // The sign of a conditional row: blue on white.
  EXPECT_EQ(At(2, 2, 2, 2), clWhite);
  EXPECT_TRUE(Shows(2, 2, clBlue));
  // A one-argument row: the glyph in column 1, the operand in column 2.
  EXPECT_EQ(At(1, 3, W / 2, H / 2), clGreen);
  EXPECT_EQ(At(2, 3, 2, 2), clAqua);
  EXPECT_EQ(At(3, 3, 2, 2), clWhite);
  // The assignment's operand is in column 1.
  EXPECT_EQ(At(1, 4, 2, 2), clAqua);
  EXPECT_EQ(At(2, 4, 2, 2), clWhite);
  // A control row's other cells are white.
  for (int col = 1; col <= 3; ++col) EXPECT_EQ(At(col, 5, 2, 2), clWhite) << col;

  const std::string shots = zq::ui::testing::ShotsDirectory();
  EXPECT_TRUE(Picture->Image().save(QString::fromStdString(shots + "/computed_variable_rows.png")));
}

}  // namespace
