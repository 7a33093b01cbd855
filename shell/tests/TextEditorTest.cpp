// The text editor: its own undo history over typing, Enter, Delete,
// Backspace, Ctrl+Y, paste and the block keys, the marked block that keeps
// covering its text, the history's limit, files (open, save, save as,
// closing questions) and the status bar.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include <stdlib.h>

#include "base/LocalisedStrings.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Format.h"
#include "platform/ui/Responder.h"
#include "platform/ui/testing/UiTesting.h"
#include "shell/tests/ShellTestSupport.h"
#include "shell/tools/FindReplace.h"
#include "shell/tools/TextEditor.h"

using namespace zq;
using namespace zq::shell;
namespace uit = zq::ui::testing;

namespace {

// Works the text editor through key presses, menu clicks and scripted dialog answers, then
// compares the text, the marked block, the undo list and the messages shown. A fresh window is
// made for each test and shown before any key is sent. Two ways of counting meet here: TTextPos
// holds column and line from 1, while SelStart, CharColor and CharBold use offsets from 0 in which
// a line break takes one place; CharOfPos and PosOfChar convert between them. FindReplace inherits
// the same fixture and reaches the search dialog through modal form handlers.
class TextEditor : public zq::testing::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    Editor = new TEdit_Main(nullptr);
    uit::ShowAndActivate(*Editor);
  }
  // A test whose window frees itself sets Editor to null first, otherwise the window would be
  // deleted twice.
  void TearDown() override {
    if (Editor) delete Editor;
    ShellTest::TearDown();
  }
  // Asked for anew on every call because the edit changes with the current tab; a kept reference
  // would go stale when a tab is opened or closed.
  ui::TRichEdit& Edit() { return *Editor->EditHelp(); }
  // Replaces the text of the current tab and puts the focus there, so that the keys sent next
  // arrive in it.
  void SetText(const std::string& Text) {
    TStringList l;
    l.SetText(Text);
    Editor->CreateFromStringList(l);
    uit::FocusControl(Edit());
  }
  void Key(uint16_t K, ui::TShiftState S = {}) { uit::PressKey(Edit(), K, S); }
  void Type(const std::string& T) { uit::TypeText(Edit(), T); }
  // Column first, then line, both from 1: Caret(7, 2) stands behind the sixth character of the
  // second line.
  void Caret(int Column, int Line) { Edit().SetCaretPos(Editor->CharOfPos({Column, Line})); }
  // The second key is sent without Ctrl; the editor is waiting for it after Ctrl+K.
  void CtrlK(uint16_t Second) {
    Key('K', {ui::ssCtrl});
    Key(Second);
  }
  // Ends only because every undo takes a record off the current page's list; an undo that left its
  // record there would loop forever.
  void UndoAll() {
    while (!Editor->CurrentPage()->Spisok_Undo.Empty()) Editor->EditUndoClick();
  }
  std::string Text() { return Edit().Caption(); }
  TEdit_Main* Editor = nullptr;
};

TEST_F(TextEditor, TypingEnterAndCtrlYAreUndoneAsTheEdgeCasesSay) {
  SetText("first line\r\nsecond\r\nthird");
  // Typing "abc" at the end of a line and Undo three times.
  Caret(7, 2);
  Type("abc");
  EXPECT_EQ(Edit().Line(1), "secondabc");
  // One record for each typed character, so three undos are needed to take "abc" back.
  ASSERT_EQ(Editor->CurrentPage()->Spisok_Undo.Count(), 3);
  EXPECT_TRUE(Editor->EditUndoItem->Enabled());
  for (int i = 0; i < 3; ++i) Editor->EditUndoClick();
  EXPECT_EQ(Edit().Line(1), "second");
  EXPECT_FALSE(Editor->EditUndoItem->Enabled());
  EXPECT_FALSE(Editor->SpeedItemUndo->Enabled());
  // Enter in the middle of a line, then Undo joins it again, caret at the joint.
  Caret(6, 1);
  Key(ui::VK_RETURN);
  EXPECT_EQ(Edit().LineCount(), 4);
  EXPECT_EQ(Edit().Line(0), "first");
  Editor->EditUndoClick();
  EXPECT_EQ(Edit().Line(0), "first line");
  // The caret returns to column 6, between "first" and " line", where Enter was pressed.
  EXPECT_EQ(Editor->PosOfChar(Edit().CaretPos()), (TTextPos{6, 1}));
  // Ctrl+Y deletes the caret line; Undo brings it back at its place.
  Caret(3, 2);
  Key('Y', {ui::ssCtrl});
  EXPECT_EQ(Text(), "first line\r\nthird");
  Editor->EditUndoClick();
  EXPECT_EQ(Text(), "first line\r\nsecond\r\nthird");
  // Ctrl+Y on the last line, and Undo.
  Caret(2, 3);
  Key('Y', {ui::ssCtrl});
  // The last line has no break of its own behind it, so the break before it goes too and no empty
  // line is left.
  EXPECT_EQ(Text(), "first line\r\nsecond");
  Editor->EditUndoClick();
  EXPECT_EQ(Text(), "first line\r\nsecond\r\nthird");
  // Backspace and Delete joining lines.
  Caret(1, 3);
  // At column 1 there is no character to the left in the line, so Backspace removes the break
  // before it.
  Key(ui::VK_BACK);
  EXPECT_EQ(Text(), "first line\r\nsecondthird");
  // "first line" has ten characters; column 11 is behind the last, so Delete takes the line break.
  Caret(11, 1);
  Key(ui::VK_DELETE);
  EXPECT_EQ(Text(), "first linesecondthird");
  // The two joins were not undone one by one, so their records are taken back here together,
  // newest first.
  UndoAll();
  EXPECT_EQ(Text(), "first line\r\nsecond\r\nthird");
}

TEST_F(TextEditor, AnEmptyHistoryAnswersOutOfList) {
  SetText("x");
  ui::TScriptedResponder r;
  // Last on an empty list still returns a record, at {0, 0}, which is no real position since
  // columns and lines start at 1; the responder catches the message it shows.
  EXPECT_EQ(Editor->CurrentPage()->Spisok_Undo.Last().Pos, (TTextPos{0, 0}));
  ASSERT_EQ(r.Messages.size(), 1u);
  EXPECT_EQ(r.Messages[0].Text, "Out of list");
  Editor->EditUndoClick();
  EXPECT_EQ(Text(), "x");
}

TEST_F(TextEditor, CtrlKWithSmallOrCapitalLettersMarksTheBlock) {
  SetText("0123456789\r\nabcdefghij");
  Caret(3, 1);
  Key('K', {ui::ssCtrl});
  EXPECT_TRUE(Edit().ReadOnly()) << "waiting for the second key";
  // A small letter sent as typed text here, a capital sent as a key below: both must be taken as
  // the second key.
  Type("b");
  EXPECT_FALSE(Edit().ReadOnly());
  EXPECT_EQ(Text(), "0123456789\r\nabcdefghij") << "the second key types nothing";
  Caret(4, 2);
  CtrlK('K');
  EXPECT_EQ(Editor->P_Block_begin, (TTextPos{3, 1}));
  EXPECT_EQ(Editor->P_Block_end, (TTextPos{4, 2}));
  EXPECT_EQ(Editor->P_Block_text, "23456789\r\nabc");
  EXPECT_EQ(Edit().CharColor(Editor->CharOfPos({3, 1})), ui::clRed);
  // The "d" at the end position is the first character outside the block, so it must not be red.
  EXPECT_NE(Edit().CharColor(Editor->CharOfPos({4, 2})), ui::clRed);
  // Copy at the end of the text, then Undo.
  Caret(11, 2);
  CtrlK('C');
  EXPECT_EQ(Text(), "0123456789\r\nabcdefghij23456789\r\nabc");
  EXPECT_EQ(Editor->P_Block_text, "23456789\r\nabc") << "the block stays where it was";
  Editor->EditUndoClick();
  EXPECT_EQ(Text(), "0123456789\r\nabcdefghij");
  // Move to the end: the block leaves its place.
  Caret(11, 2);
  CtrlK('V');
  // "01" and "defghij" close up where the block was, and the moved text follows them with no mark
  // on it.
  EXPECT_EQ(Text(), "01defghij23456789\r\nabc");
  EXPECT_TRUE(Editor->P_Block_text.empty());
  // Undoes however many records the move made.
  UndoAll();
  EXPECT_EQ(Text(), "0123456789\r\nabcdefghij");
}

TEST_F(TextEditor, TheBlockFollowsTypingAtItsEnds) {
  SetText("abcdef");
  Caret(3, 1);
  CtrlK('B');
  Caret(5, 1);
  CtrlK('K');
  ASSERT_EQ(Editor->P_Block_text, "cd");
  // Typed at the beginning: outside. Typed at the end: outside and black.
  Caret(3, 1);
  // The "X" pushes the block one column right, from 3..5 to 4..6, so its end is now column 6.
  Type("X");
  EXPECT_EQ(Editor->P_Block_text, "cd");
  Caret(6, 1);
  Type("Y");
  EXPECT_EQ(Text(), "abXcdYef");
  EXPECT_EQ(Editor->P_Block_text, "cd");
  // Offset 5 is the "Y" in "abXcdYef"; text typed right after red text must not take over its
  // colour.
  EXPECT_NE(Edit().CharColor(5), ui::clRed);
  // Typed inside: part of the block.
  Caret(5, 1);
  // Column 5 lies between "c" and "d", strictly inside the block, so the block grows with the
  // typing.
  Type("Z");
  EXPECT_EQ(Editor->P_Block_text, "cZd");
  // A selection typed over that covers the block clears it.
  Edit().Select(1, 6);
  Type("q");
  EXPECT_TRUE(Editor->P_Block_text.empty());
  // A cleared block falls back to the start of the text instead of keeping its old place.
  EXPECT_EQ(Editor->P_Block_begin, (TTextPos{1, 1}));
  UndoAll();
  EXPECT_EQ(Text(), "abcdef");
}

// Random sequences of edits, every one recorded: undone to the start they
// give the text back byte for byte, and the block marked away from the
// edits keeps its text after each of them.
TEST_F(TextEditor, RandomEditsUndoneToTheStartRestoreTheText) {
  const std::string start = "begin\r\n  alpha beta;\r\n\r\ngamma delta\r\nend.";
  // Fixed seeds make a failing sequence repeatable; the seed and step in the messages lead back to
  // it.
  for (unsigned seed : {1u, 2u, 3u, 4u}) {
    SetText(start);
    std::mt19937 rng(seed);
    // Gives 0 to N - 1, and 0 for an N of zero, where a plain remainder would divide by zero. The
    // remainder is used because mt19937 yields the same numbers everywhere, while the standard
    // distributions may differ between libraries.
    auto pick = [&rng](int N) { return int(rng() % unsigned(std::max(1, N))); };
    // Marks one to eight characters from a random offset, cut at the end of the text. With five
    // characters left, a pick of 8 marks just those five; an empty text gives an empty block.
    auto markBlock = [&] {
      const int n = Edit().TextLength();
      const int b = pick(n), e = std::min(n, b + 1 + pick(8));
      Edit().SetCaretPos(b);
      CtrlK('B');
      Edit().SetCaretPos(e);
      CtrlK('K');
    };
    markBlock();
    std::string blockText = Editor->P_Block_text;
    int checked = 0;
    for (int step = 0; step < 40; ++step) {
      // Read again at every step, because an edit before the block shifts it.
      const int b = Editor->CharOfPos(Editor->P_Block_begin), e = Editor->CharOfPos(Editor->P_Block_end);
      const bool block = !blockText.empty();
      // A caret away from the block.
      const int n = Edit().TextLength();
      int p = pick(n + 1);
      // A caret inside the block or at either end moves one to three places outside it, held
      // within the text. With b = 5 and e = 9 it lands on 2 to 4 or on 10 to 12.
      if (block && p >= b && p <= e) p = pick(2) ? std::max(0, b - 1 - pick(3)) : std::min(n, e + 1 + pick(3));
      // Holding it within the text can put it back on the block: with b = 0 the left side gives 0
      // again. Such a step is skipped.
      if (block && p >= b && p <= e) continue;
      Edit().SetCaretPos(p);
      const std::string before = Text();
      const int op = pick(8);
      const int line = Edit().LineFromChar(p);
      // A continue inside the switch goes on with the next step of the loop, so a skipped edit is
      // neither compared nor counted.
      switch (op) {
        case 0: Type(std::string(1, char('a' + pick(26)))); break;
        case 1: Key(ui::VK_RETURN); break;
        case 2:
          // Delete at b - 1 would take the character that touches the block's beginning.
          if (block && p == b - 1) continue;
          Key(ui::VK_DELETE);
          break;
        case 3:
          // Backspace at e + 1 removes what stands at e; when that is a line break, the next line
          // would be joined to the end of the block.
          if (block && p == e + 1 && p > 0 && Edit().TextRange(p - 1, 1) == "\r\n") continue;
          Key(ui::VK_BACK);
          break;
        case 4:
          // Leaves out the block's own lines and one line on either side, since deleting a whole
          // line there can take block text or a break next to it.
          if (block && line >= Edit().LineFromChar(b) - 1 && line <= Edit().LineFromChar(e) + 1) continue;
          Key('Y', {ui::ssCtrl});
          break;
        case 5:
          // One text without a line break and one with it, so that pasting is tried both within a
          // line and across two.
          ui::Clipboard().SetAsText(pick(2) ? "xy" : "p\r\nq");
          Key('V', {ui::ssCtrl});
          break;
        case 6:
          if (!block) continue;
          CtrlK('C');
          break;
        default:
          if (!block) continue;
          CtrlK('V');
          break;
      }
      // The move leaves no block marked, so a new one is marked and its text becomes the reference
      // for the steps that follow.
      if (op == 7) {
        EXPECT_TRUE(Editor->P_Block_text.empty());
        markBlock();
        blockText = Editor->P_Block_text;
        continue;
      }
      if (!block) continue;
      EXPECT_EQ(Editor->P_Block_text, blockText) << "seed " << seed << " step " << step << " op " << op;
      const int nb = Editor->CharOfPos(Editor->P_Block_begin), ne = Editor->CharOfPos(Editor->P_Block_end);
      // The stored block text alone is not enough: the text now lying between the two positions
      // must match it too.
      EXPECT_EQ(Edit().TextRange(nb, ne - nb), blockText) << "seed " << seed << " step " << step;
      // Counts only the steps that changed the text; Delete at the very end, for example, does
      // not.
      if (Text() != before) ++checked;
    }
    // Guards against a run in which the skips above leave hardly anything compared.
    EXPECT_GE(checked, 15) << "seed " << seed;
    // Makes sure the undo to the start has a real history to go through.
    EXPECT_GE(Editor->CurrentPage()->Spisok_Undo.Count(), 20);
    UndoAll();
    EXPECT_EQ(Text(), start) << "seed " << seed;
  }
}

TEST_F(TextEditor, TheHistoryKeepsAtMostTwoToTheTwentiethCharacters) {
  LineSpisok l;
  const std::string k(300000, 'k');
  // The line number serves as a tag that tells the records apart later.
  for (int i = 0; i < 3; ++i) l.Add({1, i + 1}, k, "");
  EXPECT_EQ(l.Count(), 3);
  l.Add({1, 9}, std::string(300000, 'n'), "ab");
  // 4 * 300000 + 2 > 1048576: the oldest goes.
  EXPECT_EQ(l.Count(), 3);
  EXPECT_EQ(l.Elements.front().Pos.Y, 2);
  // Three texts of 300000 plus the "ab": the second string of a record counts towards the limit as
  // well.
  EXPECT_EQ(l.Total(), 900002);
  l.Add({1, 10}, std::string(LineSpisok::MaxLength + 5, 'z'), "");
  EXPECT_EQ(l.Count(), 1) << "a record larger than the limit empties the list";
}

TEST_F(TextEditor, FilesOpenSaveAndSaveAs) {
  // A folder without a dot in its path.
  char pattern[] = "/tmp/texteditorXXXXXX";
  // mkdtemp writes the chosen name over the X's, so the pattern must be a writable array and not a
  // pointer to a literal.
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  std::filesystem::create_directories(dir + "/a.b");
  const std::string file = dir + "/Model.txt";
  WriteFileBytes(file, "one  \r\ntwo\r\n   \r\n\r\n");
  Editor->AddFile(file);
  // The tab the window starts with stays at index 0, and the file comes after it.
  ASSERT_EQ(Editor->PageCount(), 2);
  EXPECT_EQ(Editor->Pages(1)->Sheet->Caption(), "Model.txt");
  // The same file again, named in other letters: its tab.
  Editor->OpenFile(dir + "/MODEL.TXT", true);
  EXPECT_EQ(Editor->PageCount(), 2);
  Editor->AddFile(dir + "/missing.txt");
  EXPECT_EQ(Editor->PageCount(), 2);
  // Save trims trailing blanks and blank last lines, writes CR LF.
  Caret(4, 1);
  Type("!");
  EXPECT_EQ(Editor->StatusBar->PanelText(1), base::LocalisedStrings(194));
  Editor->FileSaveItemClick();
  EXPECT_EQ(ReadFileBytes(file), "one!\r\ntwo\r\n");
  EXPECT_FALSE(Edit().Modified());
  EXPECT_EQ(Editor->StatusBar->PanelText(1), "");
  // Save as: "report" with filter 2 becomes report.pas; a dotted folder
  // gives a name without extension.
  ui::TScriptedResponder r;
  // Answers are queued before the command, because the dialog takes them while the click is still
  // running.
  r.AnswerFile(dir + "/report", 2);
  Editor->FileSaveAsItemClick();
  EXPECT_TRUE(FileExists(dir + "/report.pas"));
  EXPECT_EQ(Editor->CurrentPage()->FileName, dir + "/report.pas");
  r.AnswerFile(dir + "/a.b/report", 1);
  Editor->FileSaveAsItemClick();
  EXPECT_TRUE(FileExists(dir + "/a.b/report"));
  // An existing file: No ends the command.
  r.AnswerFile(dir + "/report.pas");
  // report.pas exists from the save above, so a question comes up; after No the tab keeps the name
  // it had.
  r.AnswerMessage(ui::mrNo);
  Editor->FileSaveAsItemClick();
  EXPECT_EQ(Editor->CurrentPage()->FileName, dir + "/a.b/report");
  ASSERT_FALSE(r.Messages.empty());
  EXPECT_EQ(r.Messages.back().Caption, base::LocalisedStrings(193));
  std::filesystem::remove_all(dir);
}

TEST_F(TextEditor, AWriteErrorKeepsTheTextModified) {
  const std::string dir = Home.Dir + "/texted-ro";
  std::filesystem::create_directories(dir);
  const std::string file = dir + "/x.txt";
  WriteFileBytes(file, "x\r\n");
  Editor->AddFile(file);
  Type("y");
  // A folder now stands where the file was: the write fails.
  std::filesystem::remove(file);
  // Turns x.txt into a folder with something in it, which cannot be opened for writing as a file.
  // The file had to be opened in the editor before this.
  std::filesystem::create_directories(file + "/inside");
  ui::TScriptedResponder r;
  Editor->FileSaveItemClick();
  ASSERT_EQ(r.Messages.size(), 1u);
  EXPECT_EQ(r.Messages[0].Text, base::LocalisedStrings(202));
  // The changes are not on disk, so the text must still count as modified.
  EXPECT_TRUE(Edit().Modified());
}

TEST_F(TextEditor, ClosingAsksForEveryModifiedTabEvenAfterCancel) {
  SetText("a");
  Type("1");
  Editor->FileNewItemClick();
  Type("2");
  ui::TScriptedResponder r;
  // Cancel on one tab does not end the questions: the other tab is still asked about and takes the
  // No. One Cancel is enough to keep the window and both tabs.
  r.AnswerMessage(ui::mrCancel);
  r.AnswerMessage(ui::mrNo);
  Editor->Close();
  EXPECT_EQ(r.Messages.size(), 2u);
  EXPECT_TRUE(Editor->Visible()) << "the window stays open";
  EXPECT_EQ(Editor->PageCount(), 2);
}

TEST_F(TextEditor, CloseFreesTheTabAndTheLastTabClosesTheWindow) {
  SetText("first");
  Editor->FileNewItemClick();
  ASSERT_EQ(Editor->PageCount(), 2);
  Caret(1, 1);
  Type("x");
  ui::TScriptedResponder r;
  // The new tab was modified, so closing it asks; No closes it and drops the "x".
  r.AnswerMessage(ui::mrNo);
  Editor->FileCloseItemClick();
  ASSERT_EQ(r.Messages.size(), 1u);
  EXPECT_EQ(r.Messages[0].Text, Format(base::LocalisedStrings(195), {std::string("Untitled")}));
  ASSERT_EQ(Editor->PageCount(), 1);
  EXPECT_EQ(Text(), "first");
  bool closed = false;
  // Set before the last close, as the window is gone afterwards and can only report through this
  // handler.
  Editor->OnEditorClose = [&](TObject*) { closed = true; };
  Editor->FileCloseItemClick();
  EXPECT_TRUE(closed);
  Editor = nullptr;  // freed on close
  uit::Settle();
}

TEST_F(TextEditor, StatusPanelsFollowTheCaretAndTheInsertKey) {
  SetText("abc\r\ndefg");
  Caret(3, 2);
  Key(ui::VK_END);
  // "defg" has four characters, so End puts the caret at column 5; the numbers are padded to four
  // places.
  EXPECT_EQ(Editor->StatusBar->PanelText(0), "Line:   2   Col:   5");
  EXPECT_EQ(Editor->StatusBar->PanelText(2), base::LocalisedStrings(196));
  Key(ui::VK_INSERT);
  EXPECT_EQ(Editor->StatusBar->PanelText(2), base::LocalisedStrings(198));
  EXPECT_FALSE(Editor->CurrentPage()->Ins);
  Caret(1, 1);
  Type("XY");
  // "X" and "Y" take the places of "a" and "b" instead of pushing them right.
  EXPECT_EQ(Edit().Line(0), "XYc") << "overwrite mode";
  // The undo must bring the overwritten letters back as well as remove the typed ones.
  UndoAll();
  EXPECT_EQ(Edit().Line(0), "abc");
}

TEST_F(TextEditor, KeywordsAreBoldAsWholeWordsInAnyCase) {
  SetText("BEGIN x := endless; End\r\nwithout with");
  Editor->ParamKeyWordItemClick();
  EXPECT_TRUE(Editor->ParamKeyWordItem->Checked());
  EXPECT_TRUE(Edit().CharBold(0));
  // Offset 11 begins "endless", which merely starts with a keyword; offset 24 below is "without",
  // which starts with "with".
  EXPECT_FALSE(Edit().CharBold(11)) << "endless is no keyword";
  EXPECT_TRUE(Edit().CharBold(20));
  EXPECT_FALSE(Edit().CharBold(24));
  EXPECT_TRUE(Edit().CharBold(32));
  // Typing keeps the line's marks current.
  Caret(1, 2);
  Type("end ");
  // The new "end" becomes bold with the option left on, without choosing the menu item again.
  EXPECT_TRUE(Edit().CharBold(Editor->CharOfPos({1, 2})));
  // A second click switches the option off and must also take the bold away from words already
  // marked.
  Editor->ParamKeyWordItemClick();
  EXPECT_FALSE(Edit().CharBold(0));
}

TEST_F(TextEditor, PictureWithAMarkedBlock) {
  SetText("with body;\r\n  name=Body1;\r\n  mass=1.5;\r\nend;\r\nwith joint;\r\nend;");
  Editor->ParamKeyWordItemClick();
  Caret(3, 2);
  CtrlK('B');
  // The third line has eleven characters, so the block runs from "name" to the end of "mass=1.5;",
  // over a line break and beside the bold keywords.
  Caret(12, 3);
  CtrlK('K');
  EXPECT_FALSE(uit::RenderToPng(*Editor, "TextEditor_MarkedBlock").empty());
}

// ---- find and replace

class FindReplace : public TextEditor {};

TEST_F(FindReplace, FindStartsAtTheTopAndFindAgainEndsWithText199) {
  SetText("one two one\r\nthree one");
  Caret(5, 2);
  ui::TScriptedResponder r;
  // Runs while the dialog is open, inside the menu click below, so the search is over when that
  // click returns.
  r.OnModalForm([](ui::TCustomForm& F) {
    auto& d = static_cast<TDialog_Find_Replace&>(F);
    EXPECT_EQ(d.ComboBox_FindText->Text(), "three") << "the word at the caret";
    EXPECT_FALSE(d.Button_Replace->Visible());
    d.ComboBox_FindText->SetText("one");
    d.Button_Find->Click();
  });
  Editor->SearchFindItemClick();
  EXPECT_EQ(Edit().SelStart(), 0) << "showing the dialog resets the start";
  EXPECT_EQ(Edit().SelLength(), 3);
  Editor->SearchFindAgainItemClick();
  EXPECT_EQ(Edit().SelStart(), 8);
  Editor->SearchFindAgainItemClick();
  // Eleven characters of the first line, one place for the break and six for "three " make 18.
  EXPECT_EQ(Edit().SelStart(), 18);
  Editor->SearchFindAgainItemClick();
  ASSERT_EQ(r.Messages.size(), 1u);
  EXPECT_EQ(r.Messages[0].Text, base::LocalisedStrings(199));
  // Nothing selected: the next search starts at the caret again.
  Caret(1, 1);
  Editor->SearchFindAgainItemClick();
  EXPECT_EQ(Edit().SelStart(), 0);
}

TEST_F(FindReplace, ReplaceAllGoesOnAfterTheInsertedText) {
  SetText("a a a");
  ui::TScriptedResponder r;
  r.OnModalForm([](ui::TCustomForm& F) {
    auto& d = static_cast<TDialog_Find_Replace&>(F);
    EXPECT_TRUE(d.Button_ReplaceAll->Visible());
    d.ComboBox_FindText->SetText("a");
    // The replacement contains the searched text, so a search that resumed at the inserted "ab"
    // would find its "a" again and never finish.
    d.ComboBox_ReplaceText->SetText("ab");
    d.Button_ReplaceAll->Click();
  });
  Editor->SearchReplaseItemClick();
  EXPECT_EQ(Text(), "ab ab ab");
  EXPECT_EQ(r.Messages.size(), 1u) << "text 199 once";
  UndoAll();
  EXPECT_EQ(Text(), "a a a");
}

TEST_F(FindReplace, NoToEveryQuestionChangesNothing) {
  SetText("Cat cat CAT category");
  ui::TScriptedResponder r;
  r.OnModalForm([](ui::TCustomForm& F) {
    auto& d = static_cast<TDialog_Find_Replace&>(F);
    d.ComboBox_FindText->SetText("cat");
    d.ComboBox_ReplaceText->SetText("dog");
    // Leaves "category" out, so the questions are about "Cat", "cat" and "CAT".
    d.CheckBox_WholeWord->SetChecked(true);
    d.Button_Replace->Click();
  });
  for (int i = 0; i < 3; ++i) r.AnswerMessage(ui::mrNo);
  Editor->SearchReplaseItemClick();
  EXPECT_EQ(Text(), "Cat cat CAT category");
  ASSERT_EQ(r.Messages.size(), 4u) << "three questions (whole words, any case) and text 199";
  EXPECT_EQ(r.Messages[3].Text, base::LocalisedStrings(199));
  // Match case and Yes: only "cat" changes.
  r.OnModalForm([](ui::TCustomForm& F) {
    auto& d = static_cast<TDialog_Find_Replace&>(F);
    // The replacement is not set again here: "dog" is still in the dialog from the first round.
    d.CheckBox_Registr->SetChecked(true);
    d.Button_Replace->Click();
  });
  r.AnswerMessage(ui::mrYes);
  Editor->SearchReplaseItemClick();
  EXPECT_EQ(Text(), "Cat dog CAT category");
}

TEST_F(FindReplace, ATextTypedTwiceStandsOnceInTheHistory) {
  SetText("x");
  TDialog_Find_Replace& d = *Editor->Dialog_Find_Replace;
  d.ComboBox_FindText->SetText("abc");
  TDialog_Find_Replace::AddToHistory(d.ComboBox_FindText);
  TDialog_Find_Replace::AddToHistory(d.ComboBox_FindText);
  // The history tells capitals from small letters, so this is a second entry beside "abc".
  d.ComboBox_FindText->SetText("ABC");
  TDialog_Find_Replace::AddToHistory(d.ComboBox_FindText);
  EXPECT_EQ(d.ComboBox_FindText->Items().Count(), 2);
}

TEST_F(FindReplace, PicturesOfTheTwoDialogs) {
  SetText("with body;\r\nend;");
  ui::TScriptedResponder r;
  std::string a, b;
  // The picture is taken while the dialog is shown; no button is clicked, so nothing is searched
  // or replaced.
  r.OnModalForm([&a](ui::TCustomForm& F) { a = uit::RenderToPng(F, "FindDialog"); });
  Editor->SearchFindItemClick();
  r.OnModalForm([&b](ui::TCustomForm& F) { b = uit::RenderToPng(F, "ReplaceDialog"); });
  Editor->SearchReplaseItemClick();
  EXPECT_FALSE(a.empty());
  EXPECT_FALSE(b.empty());
}

}  // namespace
