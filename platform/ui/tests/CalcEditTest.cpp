// The calculator edit: its value, and the calculator dropped by its button.

#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include "platform/ui/Forms.h"
#include "platform/ui/RxCtrls.h"
#include "platform/ui/testing/UiTesting.h"

namespace zq::ui {
namespace {

// The button of a combo edit without a glyph of its own shows three dots
// across its middle: dark columns in three runs, with light gaps between.
TEST(CalcEditTest, AComboEditButtonShowsThreeDots) {
  TForm form(nullptr);
  auto* edit = new TComboEdit(&form);
  edit->SetParent(&form);
  edit->SetBounds(10, 10, 160, 22);
  form.Show();
  testing::Settle();
  const QImage img = edit->Button()->Widget()->grab().toImage();
  const int y = img.height() / 2;
  int runs = 0;
  bool dark = false;
  for (int x = 0; x < img.width(); ++x) {
    const bool d = qGray(img.pixel(x, y)) < 80 || qGray(img.pixel(x, y - 1)) < 80 || qGray(img.pixel(x, y + 1)) < 80;
    if (d && !dark) ++runs;
    dark = d;
  }
  EXPECT_EQ(runs, 3);
}

TEST(CalcEditTest, ShowsTheValueWithItsDecimals) {
  TForm form(nullptr);
  auto* edit = new TRxCalcEdit(&form);
  edit->SetParent(&form);
  edit->DecimalPlaces = 8;
  edit->SetValue(2.5);
  EXPECT_EQ(edit->Text(), "2.5");
  edit->SetValue(1.0 / 3.0);
  EXPECT_EQ(edit->Text(), "0.33333333");
  edit->DecimalPlaces = 2;
  edit->SetValue(-0.001);
  EXPECT_EQ(edit->Text(), "0");
  edit->SetText("1e3");
  EXPECT_DOUBLE_EQ(edit->Value(), 1000.0);
  edit->SetText("abc");
  EXPECT_DOUBLE_EQ(edit->Value(), 0.0);
}

TEST(CalcEditTest, TheCalculatorWorksOnTheValueAndPutsTheResultBack) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 200, 80);
  auto* edit = new TRxCalcEdit(&form);
  edit->SetParent(&form);
  edit->SetBounds(4, 4, 120, 21);
  edit->DecimalPlaces = 8;
  edit->SetValue(4);
  int changes = 0;
  edit->OnChange = [&](TObject*) { ++changes; };
  testing::ShowAndActivate(form);
  edit->ButtonClick();
  EXPECT_TRUE(edit->CalculatorShown());
  EXPECT_EQ(edit->CalculatorDisplay(), "4");
  // 4 + 12 = 16, then * 2.5 and OK: 40.
  for (const char* k : {"+", "1", "2", "="}) edit->CalculatorKey(k);
  EXPECT_EQ(edit->CalculatorDisplay(), "16");
  for (const char* k : {"*", "2", ".", ".", "5"}) edit->CalculatorKey(k);
  EXPECT_EQ(edit->CalculatorDisplay(), "2.5");
  edit->CalculatorKey("OK");
  EXPECT_FALSE(edit->CalculatorShown());
  EXPECT_EQ(edit->Text(), "40");
  EXPECT_GE(changes, 1);
  // Division by zero gives 0; the sign key and clear.
  edit->ButtonClick();
  for (const char* k : {"/", "0", "="}) edit->CalculatorKey(k);
  EXPECT_EQ(edit->CalculatorDisplay(), "0");
  for (const char* k : {"C", "7", "+/-", "OK"}) edit->CalculatorKey(k);
  EXPECT_EQ(edit->Text(), "-7");
}

}  // namespace
}  // namespace zq::ui
