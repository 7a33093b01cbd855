// The colour choice box without names and the third, undetermined state of
// check boxes.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include "platform/ui/ColorBox.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/UiTesting.h"

using namespace zq::ui;

TEST(ColorBox, SwatchesWithoutNamesAndNoChoice) {
  TForm form(nullptr);
  auto* box = new TColorBox(&form);
  box->SetParent(&form);
  ASSERT_EQ(box->ColorCount(), 16);
  EXPECT_EQ(box->ItemIndex(), -1);  // no choice
  EXPECT_EQ(box->Selected(), clBlack);
  const QColor red = QColor::fromRgba(ColorToArgb(clRed));
  for (int i = 0; i < box->ColorCount(); ++i) {
    EXPECT_TRUE(box->Combo()->itemText(i).isEmpty()) << i;  // no names
    // The swatch shows the item's colour inside its frame.
    const QImage img = box->Combo()->itemIcon(i).pixmap(32, 14).toImage();
    EXPECT_EQ(img.pixelColor(16, 7), QColor::fromRgba(ColorToArgb(box->Colors(i)))) << i;
    if (box->Colors(i) == clRed) EXPECT_EQ(img.pixelColor(16, 7), red);
  }
  box->SetSelected(clTeal);
  EXPECT_EQ(box->Selected(), clTeal);
  EXPECT_EQ(box->Colors(box->ItemIndex()), clTeal);
  // A colour outside the table becomes a further item.
  const TColor own = RGBColor(10, 20, 30);
  box->SetSelected(own);
  EXPECT_EQ(box->ColorCount(), 17);
  EXPECT_EQ(box->Selected(), own);
  box->SetSelected(own);
  EXPECT_EQ(box->ColorCount(), 17);
  box->SetItemIndex(-1);
  EXPECT_EQ(box->ItemIndex(), -1);
  EXPECT_TRUE(box->Combo()->currentText().isEmpty());
  // The user's choice is reported.
  int changes = 0;
  box->OnChange = [&](zq::TObject*) { ++changes; };
  box->SelectByUser(2);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(box->Selected(), clGreen);
}

TEST(CheckBox, ThirdState) {
  TForm form(nullptr);
  auto* box = new TCheckBox(&form);
  box->SetParent(&form);
  int clicks = 0;
  box->OnClick = [&](zq::TObject*) { ++clicks; };
  // Without AllowGrayed the code may still set the third state; a click
  // then makes the box checked and never comes back to it.
  EXPECT_FALSE(box->AllowGrayed());
  box->SetState(cbGrayed);
  EXPECT_EQ(box->State(), cbGrayed);
  EXPECT_FALSE(box->Checked());
  EXPECT_FALSE(box->AllowGrayed());
  const TCheckBoxState plain[] = {cbChecked, cbUnchecked, cbChecked, cbUnchecked};
  for (TCheckBoxState s : plain) {
    box->Click();
    EXPECT_EQ(box->State(), s);
  }
  // With AllowGrayed a click goes unchecked -> grayed -> checked -> unchecked.
  box->SetAllowGrayed(true);
  const TCheckBoxState cycle[] = {cbGrayed, cbChecked, cbUnchecked, cbGrayed};
  for (TCheckBoxState s : cycle) {
    box->Click();
    EXPECT_EQ(box->State(), s);
  }
  EXPECT_EQ(clicks, 1 + 4 + 4);
  // Leaving the third state allowed off keeps a grayed box as it is.
  box->SetAllowGrayed(false);
  EXPECT_EQ(box->State(), cbGrayed);
  box->Click();
  EXPECT_EQ(box->State(), cbChecked);
  // A disabled box ignores clicks.
  box->SetState(cbGrayed);
  box->SetEnabled(false);
  box->Click();
  EXPECT_EQ(box->State(), cbGrayed);
}
