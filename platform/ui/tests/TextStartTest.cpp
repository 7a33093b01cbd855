// A text that the program puts into an edit or a combo box wider than the
// field shows its first characters, as a person reads a number or a name
// (a line edit would scroll to the text's end and hide its leading digits);
// what a person types keeps the caret where the typing goes on.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <string>

#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/UiTesting.h"

using namespace zq;
using namespace zq::ui;

namespace {

// True when the line edit shows the first character of its text at its
// left edge: the caret stands before it, within the text margins.
bool ShowsStart(QLineEdit* E) {
  return E->cursorPosition() == 0 && E->inputMethodQuery(Qt::ImCursorRectangle).toRect().left() <= E->contentsRect().left() + 8;
}

}  // namespace

TEST(TextStart, ValuesAndItemsWiderThanTheirFieldShowTheirFirstCharacters) {
  TForm form(nullptr);
  form.SetClientSize(300, 120);
  auto* edit = new TEdit(&form);
  edit->SetParent(&form);
  edit->SetBounds(8, 8, 60, 22);
  auto* combo = new TComboBox(&form);
  combo->SetParent(&form);
  combo->SetBounds(8, 40, 80, 22);
  combo->Items().Add("Model editor Lumen - PendulumModel");
  combo->Items().Add("Graph window 1 - PendulumModel");
  form.Show();
  ui::testing::Settle();

  const std::string value = "0.000833333333333333";
  edit->SetText(value);
  combo->SetItemIndex(0);
  ui::testing::Settle();
  ASSERT_GT(edit->LineEdit()->fontMetrics().horizontalAdvance(QString::fromStdString(value)), edit->Width());
  EXPECT_TRUE(ShowsStart(edit->LineEdit())) << edit->LineEdit()->cursorPosition();
  QLineEdit* comboText = static_cast<QComboBox*>(combo->Widget())->lineEdit();
  ASSERT_NE(comboText, nullptr);
  EXPECT_TRUE(ShowsStart(comboText)) << comboText->cursorPosition();
  // Another item, and an item's new caption, show their start as well.
  combo->SetItemIndex(1);
  EXPECT_TRUE(ShowsStart(comboText));
  combo->Items().Put(1, "Graph window 1 - DoublePendulumModel");
  EXPECT_TRUE(ShowsStart(comboText));
  combo->SetCaption("Model editor Lumen - DoublePendulumModel");
  EXPECT_TRUE(ShowsStart(comboText));
}

TEST(TextStart, TypingKeepsTheCaretAfterWhatWasTyped) {
  TForm form(nullptr);
  form.SetClientSize(300, 80);
  auto* edit = new TEdit(&form);
  edit->SetParent(&form);
  edit->SetBounds(8, 8, 60, 22);
  ui::testing::ShowAndActivate(form);
  ui::testing::FocusControl(*edit);
  ui::testing::TypeText(*edit, "123456789012345");
  EXPECT_EQ(edit->Text(), "123456789012345");
  EXPECT_EQ(edit->LineEdit()->cursorPosition(), 15);
}
