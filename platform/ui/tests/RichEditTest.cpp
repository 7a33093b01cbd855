// The plain-text rich edit: lines and positions with CR LF texts, styled
// ranges, the search, menu shortcuts before the edit's own keys, and the
// shortcuts of hidden menu items.
#include <gtest/gtest.h>

#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "platform/ui/RichEdit.h"
#include "platform/ui/testing/UiTesting.h"

using namespace zq;
using namespace zq::ui;

TEST(RichEdit, LinesPositionsAndCrLfTexts) {
  TForm form(nullptr);
  auto* e = new TRichEdit(&form);
  e->SetParent(&form);
  // The two kinds of break in this text both count as one position: a and b are 0 and 1, the break
  // 2, cde 3 to 5, the next break 6 and f 7.
  e->SetCaption("ab\r\ncde\nf");
  EXPECT_EQ(e->LineCount(), 3);
  EXPECT_EQ(e->Line(1), "cde");
  EXPECT_EQ(e->LineStart(2), 7);
  // Position 6 is the second break, which belongs to the line it ends.
  EXPECT_EQ(e->LineFromChar(6), 1);
  EXPECT_EQ(e->TextLength(), 8) << "a break counts once";
  // Four positions give five characters, since the break is written out as CR LF.
  EXPECT_EQ(e->TextRange(1, 4), "b\r\ncd");
  EXPECT_EQ(e->Caption(), "ab\r\ncde\r\nf");
  // Takes out the break at 2 and puts in three positions (X, a break, Y), so the caret ends at 2 +
  // 3 = 5.
  e->ReplaceRange(2, 1, "X\r\nY");
  EXPECT_EQ(e->Caption(), "abX\r\nYcde\r\nf");
  EXPECT_EQ(e->CaretPos(), 5);
  // The second argument is a length: positions 4 to 7 are selected.
  e->Select(4, 4);
  EXPECT_EQ(e->SelText(), "Ycde");
}

TEST(RichEdit, StyledRangesAndSearch) {
  TForm form(nullptr);
  auto* e = new TRichEdit(&form);
  e->SetParent(&form);
  e->SetCaption("End endless END\r\nx end");
  // Ranges are a start and a length: red covers 0 to 2, bold 4 to 6.
  e->SetRangeColor(0, 3, clRed);
  e->SetRangeBold(4, 3, true);
  EXPECT_EQ(e->CharColor(1), clRed);
  EXPECT_NE(e->CharColor(3), clRed);
  EXPECT_TRUE(e->CharBold(5));
  EXPECT_FALSE(e->CharBold(8));
  e->SetAllRegular();
  EXPECT_FALSE(e->CharBold(5));
  EXPECT_EQ(e->FindText("end", 0, -1, false, false), 0);
  EXPECT_EQ(e->FindText("end", 1, -1, false, false), 4);
  // The last flag asks for whole words, which passes over "endless" at 4; case is still ignored,
  // so END at 12 matches.
  EXPECT_EQ(e->FindText("end", 1, -1, false, true), 12);
  // With case respected as well, END no longer matches and the search goes on to 18, past the
  // break at 15.
  EXPECT_EQ(e->FindText("end", 1, -1, true, true), 18);
  // The limit of 15 stops the search before the word at 18, where -1 let it run to the end.
  EXPECT_EQ(e->FindText("end", 1, 15, true, true), -1);
}

TEST(RichEdit, MenuShortcutsComeBeforeTheEditsKeysAndHiddenItemsKeepTheirs) {
  TForm form(nullptr);
  auto* menu = new TMainMenu(&form);
  int pastes = 0, options = 0;
  TMenuItem* edit = menu->Items()->AddItem("Edit");
  edit->AddItem("Paste", [&](TObject*) { ++pastes; })->SetShortCut(TextToShortCut("Ctrl+V"));
  TMenuItem* hidden = edit->AddItem("Options", [&](TObject*) { ++options; });
  hidden->SetShortCut(TextToShortCut("F10"));
  hidden->SetVisible(false);
  form.SetMenu(menu);
  auto* e = new TRichEdit(&form);
  e->SetParent(&form);
  e->SetAlign(alClient);
  e->SetCaption("abc");
  ui::testing::PressKey(*e, 'V', {ssCtrl});
  EXPECT_EQ(pastes, 1);
  EXPECT_EQ(e->Caption(), "abc") << "the edit's own paste did not run";
  ui::testing::PressKey(*e, VK_F10);
  EXPECT_EQ(options, 1);
  // Characters without a key code of their own still reach the handlers.
  int downs = 0;
  // The comparison adds 1 only for VK_PROCESSKEY, so a key down with another code would leave the
  // count at 0.
  e->OnKeyDown = [&](TObject*, uint16_t& Key, TShiftState) { downs += Key == VK_PROCESSKEY; };
  ui::testing::TypeText(*e, "=");
  EXPECT_EQ(downs, 1);
}
