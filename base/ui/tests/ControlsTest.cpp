/*
 * Exercises the program's own controls, progress windows, small dialogs and canvas helpers without
 * a user. Controls are built on a local form and driven through calls, simulated keys and clicks,
 * and timer ticks made by hand; the tests then compare properties, recorded callbacks and pixels.
 * Where a message box, file dialog or modal form is expected, a TScriptedResponder must exist
 * first and be given its answer before the call that opens it. Some tests also follow program-wide
 * state, such as ProgressWaitForm, ProcessForm, the screen cursor and LastBitmapDirectory, which
 * the calls under test change.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QLineEdit>
#include <chrono>
#include <filesystem>

#include "base/ProcessIndicator.h"
#include "base/Startup.h"
#include "base/ui/CanvasUtils.h"
#include "base/ui/ControlUtils.h"
#include "base/ui/DragUtil.h"
#include "base/ui/IconsUnit.h"
#include "base/ui/ProcessForms.h"
#include "base/ui/StrEdit.h"
#include "base/ui/ZQComps.h"
#include "platform/Application.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/Responder.h"
#include "platform/ui/testing/UiTesting.h"

using namespace zq;
using namespace zq::base;
using namespace zq::ui;
namespace t = zq::ui::testing;
namespace fs = std::filesystem;

// ---- own edit controls -----------------------------------------------------

TEST(ZqEdit, GlyphFollowsTheExpressionKind) {
  TForm f(nullptr);
  auto* e = new TZqEdit(&f);
  e->SetParent(&f);
  EXPECT_EQ(e->ExpressionType(), etConstant);
  EXPECT_EQ(e->GlyphName(), "IMC");
  EXPECT_EQ(e->ButtonWidth(), 11);
  EXPECT_NE(dynamic_cast<TZQEditButton*>(e->Button()), nullptr);
  // The order of the cases matters, because one edit goes through them in turn. etBrakeCoef
  // expects IMA just because etAdvancedConst came before it; placed after etNumeric it would have
  // to expect IMN.
  struct {
    TExpressionType Type;
    const char* Glyph;
  } cases[] = {{etTimeFunction, "IMT"}, {etBFrcExpression, "IMP"}, {etParGoExpression, "IMP"},
               {etCurveExpression, "IMP"}, {etNumeric, "IMN"}, {etAdvancedConst, "IMA"},
               {etBrakeCoef, "IMA"},  // no glyph of its own: the previous one stays
               {etExprError, "IMA"}, {etConstant, "IMC"}};
  for (const auto& c : cases) {
    e->SetExpressionType(c.Type);
    EXPECT_EQ(e->ExpressionType(), c.Type);
    EXPECT_EQ(e->GlyphName(), c.Glyph) << int(c.Type);
  }
  // The button's click runs the edit's handler.
  int clicks = 0;
  e->OnButtonClick = [&](TObject*) { ++clicks; };
  e->Button()->Click();
  EXPECT_EQ(clicks, 1);
}

TEST(ZqEdit, ButtonPicture) {
  TForm f(nullptr);
  auto* e = new TZqEdit(&f);
  e->SetParent(&f);
  auto* b = static_cast<TZQEditButton*>(e->Button());
  // The form is never shown in this test, so the picture is drawn by a direct call before
  // LastPicture is read.
  b->RenderPicture();
  const TBitmap& pic = b->LastPicture();
  EXPECT_EQ(pic.Width(), 11);
  EXPECT_EQ(pic.Height(), 11);
  // The pixels are read through a copy because pic is a const reference.
  TBitmap copy(pic);
  EXPECT_EQ(copy.Canvas().Pixel(0, 5), clSilver);   // left line
  EXPECT_EQ(copy.Canvas().Pixel(5, 10), clSilver);  // bottom line
  EXPECT_EQ(copy.Canvas().Pixel(5, 5), clNavy);     // the constant glyph
  for (const char* g : {"IMC", "IMT", "IMP", "IMN", "IMA"}) {
    // The glyph bitmaps are 20 by 20 although the button picture is 11 by 11, so the two sizes are
    // checked apart.
    TBitmap bm = GlyphBitmap(g);
    EXPECT_EQ(bm.Width(), 20) << g;
    EXPECT_EQ(bm.Height(), 20) << g;
  }
  // An unknown glyph name gives an empty bitmap instead of an error.
  EXPECT_TRUE(GlyphBitmap("XYZ").Empty());
}

namespace {
// A shown form with a focused grid of two numeric columns and one string column, plus an edit to
// move the focus to. The grid's callbacks are recorded: numbers go to data, and the apply and exit
// events go to log in the order they arrive.
struct TGridFixture : ::testing::Test {
  TGridFixture() {
    form.SetCaption("Grid");
    form.SetClientSize(400, 200);
    grid = new TZQStringGrid(&form);
    grid->SetParent(&form);
    grid->SetBounds(10, 10, 330, 130);
    grid->SetColCount(4);
    grid->SetRowCount(3);
    grid->SetNumericCols("1, 2");
    grid->SetStringCols("3");
    // SetCells takes the column first, while OnSetNumericData reports the row first. The "2" set
    // here at column 2, row 1 therefore comes back as {1, 2, 2}.
    grid->SetCells(1, 1, "1");
    grid->SetCells(2, 1, "2");
    grid->SetCells(1, 2, "3");
    grid->SetCells(2, 2, "4");
    grid->SetCells(3, 1, "name");
    other = new TEdit(&form);
    other->SetParent(&form);
    other->SetBounds(10, 160, 100, 21);
    grid->OnSetNumericData = [this](int ARow, int ACol, double V) { data.push_back({ARow, ACol, V}); };
    grid->OnApplyStringGridData = [this](TObject*) { log += "apply "; };
    grid->OnExitEx = [this](TObject*) { log += "exit "; };
    form.Show();
    // The grid must hold the focus at the start, so that focusing the other edit later counts as
    // leaving it.
    t::FocusControl(*grid);
  }
  struct TValue {
    int Row, Col;
    double V;
    bool operator==(const TValue&) const = default;
  };
  // Declared before the form so that it is constructed earlier and destroyed later, and can answer
  // messages for the form's whole life.
  TScriptedResponder responder;
  TForm form{nullptr};
  TZQStringGrid* grid;
  TEdit* other;
  std::vector<TValue> data;
  std::string log;
};
}  // namespace

TEST(ZQStringGrid, ColumnListsReadBackAndReportBadItems) {
  TScriptedResponder r;
  TZQStringGrid g(nullptr);
  g.SetColCount(6);
  // The list is read back in normal form, without the space that was typed.
  g.SetNumericCols("1, 3,5");
  EXPECT_EQ(g.NumericCols(), "1,3,5");
  EXPECT_TRUE(r.Messages.empty());
  // A bad item costs one message but doesn't stop the reading: x is dropped and the 3 after it is
  // still taken.
  g.SetNumericCols("1,x,3");
  EXPECT_EQ(g.NumericCols(), "1,3");
  ASSERT_EQ(r.Messages.size(), 1u);
  EXPECT_EQ(r.Messages[0].Text, "Syntax error");
  EXPECT_EQ(r.Messages[0].Type, platform::mtError);
  // A column far beyond the count of 6 is missing from the read-back list and raises no message,
  // as the unchanged message count at the end shows.
  g.SetNumericCols("300");
  EXPECT_EQ(g.NumericCols(), "");
  // An empty item is skipped silently, and $4 is read as hexadecimal 4.
  g.SetNumericCols("2,,$4");
  EXPECT_EQ(g.NumericCols(), "2,4");
  g.SetColCount(3);
  EXPECT_EQ(g.NumericCols(), "2");  // only columns below the count
  EXPECT_EQ(r.Messages.size(), 1u);
}

TEST_F(TGridFixture, ValidNumberHandedOverWhenLeavingTheGrid) {
  ASSERT_TRUE(grid->FocusCell(1, 1));
  EXPECT_TRUE(grid->Options().Contains(goEditing));
  grid->TypeIntoEditor("2.5");
  EXPECT_TRUE(grid->ModifiedCell()->cModified);
  t::FocusControl(*other);
  // Leaving hands over the whole numeric block row by row, not just the edited cell. Cell (1, 1)
  // carries the typed 2.5, the other three keep their starting values, and the string column is
  // left out.
  EXPECT_EQ(data, (std::vector<TValue>{{1, 1, 2.5}, {1, 2, 2}, {2, 1, 3}, {2, 2, 4}}));
  EXPECT_EQ(log, "apply exit ");
  EXPECT_FALSE(grid->ModifiedCell()->cModified);
}

TEST_F(TGridFixture, InvalidNumberKeepsTheUserInTheCell) {
  ASSERT_TRUE(grid->FocusCell(2, 1));
  // An exponent without digits, so the text can't be converted to a number.
  grid->TypeIntoEditor("1.5e");
  t::PressKey(*grid, VK_RETURN);
  ASSERT_EQ(responder.Messages.size(), 1u);
  EXPECT_EQ(responder.Messages[0].Text, "Invalid numeric 1.5e");
  // A failed check stops the hand-over completely: neither the numbers nor the apply and exit
  // events are reported, and the editor stays open on the faulty cell.
  EXPECT_TRUE(data.empty());
  EXPECT_EQ(log, "");
  EXPECT_TRUE(grid->Focused());
  EXPECT_TRUE(grid->EditorMode());
  EXPECT_EQ(grid->Col(), 2);
  EXPECT_EQ(grid->Row(), 1);
  // Moving to another cell is refused too.
  EXPECT_FALSE(grid->FocusCell(1, 2));
  EXPECT_EQ(grid->Col(), 2);
}

TEST_F(TGridFixture, OnlyNumericAndStringColumnsCanBeEdited) {
  grid->SetNumericCols("1");
  grid->SetStringCols("3");
  // Focusing a read-only column succeeds; the refusal shows in goEditing, which the grid switches
  // as the focused cell changes.
  ASSERT_TRUE(grid->FocusCell(2, 1));  // neither numeric nor string
  EXPECT_FALSE(grid->Options().Contains(goEditing));
  EXPECT_FALSE(grid->CanEditShow());
  ASSERT_TRUE(grid->FocusCell(3, 1));
  EXPECT_TRUE(grid->Options().Contains(goEditing));
  bool refuse = true;
  // The handler has the last word: column 1 is numeric and would be editable, but Can = false
  // turns editing off for the cell.
  grid->OnCanEdit = [&](TObject*, int, int, bool& Can) { Can = !refuse; };
  ASSERT_TRUE(grid->FocusCell(1, 2));
  EXPECT_FALSE(grid->Options().Contains(goEditing));
}

TEST_F(TGridFixture, SetWidthFitsTheWidestText) {
  grid->SetCells(3, 2, "a much longer name");
  grid->SetWidth(3);
  // The expected width is measured with the grid's own canvas, so it holds for whatever font is in
  // use. The 10 is the margin added to the widest text.
  EXPECT_EQ(grid->ColWidths(3), grid->Canvas().TextWidth("a much longer name") + 10);
  t::RenderToPng(form, "base_zq_string_grid");
}

TEST(SmallControls, DockedPanelCheckListComboAndTabs) {
  TForm f(nullptr);
  f.SetClientSize(300, 300);
  auto* dp = new TDockedPanel(&f);
  dp->SetParent(&f);
  bool wasVisible = false;
  int calls = 0;
  // Visibility is sampled inside the handler, since after SetVisible returns the old state can no
  // longer be seen.
  dp->onSetUnvisible = [&](TObject*) {
    ++calls;
    wasVisible = dp->Visible();
  };
  dp->SetVisible(false);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(wasVisible);  // called before the change
  EXPECT_FALSE(dp->Visible());

  auto* cl = new TZQCheckListBox(&f);
  cl->SetParent(&f);
  cl->SetBounds(0, 0, 100, 60);
  for (int i = 0; i < 30; ++i) cl->Items().Add("item " + std::to_string(i));
  f.Show();
  t::Settle();
  EXPECT_TRUE(cl->GetItemVisible(0));
  // Thirty items can't fit in a box 60 high, so the first is in view and the last is not.
  EXPECT_FALSE(cl->GetItemVisible(29));
  EXPECT_FALSE(cl->MultiSelect());

  auto* cb = new TZQComboBoxEx(&f);
  cb->SetParent(&f);
  // An empty list still reserves one row. With the twelve items added below, the row count is
  // DropDownCount.
  EXPECT_EQ(cb->DropDownHeight(), 1 * (cb->ItemHeight() + 4) + cb->Height() + 2);
  for (int i = 0; i < 12; ++i) cb->AddItem("x" + std::to_string(i), -1);
  EXPECT_EQ(cb->DropDownHeight(), cb->DropDownCount * (cb->ItemHeight() + 4) + cb->Height() + 2);

  auto* spin = new TZqRXSpinEdit(&f);
  EXPECT_EQ(spin->ShiftKey, skCtrl);
  spin->SetValueType(vtFloat);
  spin->SetValue(2.5);
  EXPECT_EQ(spin->Value(), 2.5);

  auto* tabs = new TZQTabControl(&f);
  tabs->SetParent(&f);
  TImageList images(&f, 16, 16);
  TBitmap b(16, 16);
  images.Add(b);
  tabs->Tabs().Add("One");
  tabs->Tabs().Add("Two");
  int asked = 0;
  tabs->OnGetImageIndex = [&](TObject*, int) { ++asked; return 0; };
  tabs->SetImages(&images);
  // Cleared because SetImages may already have asked for indexes; the count of 2 below then
  // belongs to DrawTabImages alone, one question for each tab.
  asked = 0;
  tabs->DrawTabImages();
  EXPECT_EQ(asked, 2);
}

// ---- progress and wait windows ---------------------------------------------

TEST(WaitWindow, ModesPositionsAndNotes) {
  auto w = CreateProgressWaitForm("Reading", "file.txt", 200, false);
  TProgressWaitForm* f = WaitWindowOf(w.get());
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->Caption(), "Reading");
  EXPECT_EQ(f->FormNote(), "file.txt");
  // The window stays hidden until the first progress report, but the hourglass cursor is set on
  // creation.
  EXPECT_FALSE(f->Visible());
  EXPECT_EQ(platform::ScreenCursor(), crHourGlass);
  w->DoShowCurrentPercent(37, "");
  EXPECT_TRUE(f->Visible());
  // The percentage is scaled to the maximum of 200: 37 * 200 / 100 = 74. DoShowCurrentPosition and
  // ShowWaitFormPosition take the position itself.
  EXPECT_EQ(f->ProgressPosition(), 74);
  EXPECT_EQ(f->FormNote(), "file.txt");  // an empty caption never changes the note
  w->DoShowCurrentPosition(10, "next");
  EXPECT_EQ(f->FormNote(), "next");
  // ShowWaitFormPosition has no window argument and works through this global, so it must be set
  // first. Destroying the window clears it again, as checked at the end.
  ProgressWaitForm = w.get();
  ShowWaitFormPosition(120);
  EXPECT_EQ(f->ProgressPosition(), 120);
  t::RenderToPng(*f, "base_wait_window");

  w->SetFormMode(fmIncrement);
  EXPECT_FALSE(f->pbProgress->Visible());
  EXPECT_TRUE(f->lbIncrementInfo->Visible());
  w->SetFormMode(fmAuto);
  EXPECT_TRUE(f->Timer->Enabled());
  std::vector<int> seen;
  // In fmAuto the timer moves the bar by 10 and wraps from 100 to 10, not to 0. The first tick
  // gives 10 although the position was 120 before, so the old position isn't carried over.
  for (int i = 0; i < 11; ++i) {
    f->Timer->Tick();
    seen.push_back(f->ProgressPosition());
  }
  EXPECT_EQ(seen, (std::vector<int>{10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 10}));
  w->SetFormMode(fmIncrementMini);
  w->SetIncrementInfo("12 of 40");
  // The top offset of lProcess serves as the margin above it, below it and under the info label.
  // With a top of 8 and a height of 13, the info label would start at 13 + 2 * 8 = 29.
  EXPECT_EQ(f->lbIncrementInfo->Top(), f->lProcess->Height() + 2 * f->lProcess->Top());
  EXPECT_EQ(f->ClientHeight(), f->lbIncrementInfo->Top() + f->lbIncrementInfo->Height() + f->lProcess->Top());
  t::RenderToPng(*f, "base_wait_window_mini");
  // f was obtained from w, so nothing may use it after this reset.
  w.reset();
  EXPECT_EQ(ProgressWaitForm, nullptr);
  EXPECT_EQ(platform::ScreenCursor(), crDefault);
}

TEST(ProcessWindow, BarSubProcessAndTime) {
  auto p = CreateProcessIndicator();
  TProcessForm* f = ProcessWindowOf(p.get());
  ASSERT_NE(f, nullptr);
  p->SetProcessText("Факторизация матрицы");
  p->SetMax(1000);
  p->Show();
  EXPECT_EQ(ProcessForm, p.get());
  p->SetPBPosition(100);
  EXPECT_EQ(f->Position(), 100);
  // Steps of up to one percent of the maximum are ignored. With a maximum of 1000 and the bar at
  // 100, positions 105 and 110 change nothing, and 111 is the first to move it.
  p->SetPBPerCentPosition(105);
  p->SetPBPerCentPosition(110);
  EXPECT_EQ(f->Position(), 100);
  f->SetPBPerCentPosition(110);
  EXPECT_EQ(f->Position(), 100);
  p->SetPBPerCentPosition(111);
  EXPECT_EQ(f->Position(), 111);
  // The message count reveals whether the call did any work: setting the current position must
  // return before messages are processed.
  uint64_t before = Application().ProcessMessagesCount();
  f->SetPBPosition(111);  // the current position: nothing at all
  EXPECT_EQ(Application().ProcessMessagesCount(), before);
  f->SetPBPosition(1000);
  EXPECT_EQ(f->ProgressBar->Position(), 1000);

  p->SetSubProcess("Строка 5");
  EXPECT_TRUE(f->lbSubProcess->Visible());
  EXPECT_EQ(f->SubProcess(), "Строка 5");
  // The timer is ticked by hand, so the label reaches 2 without two seconds of waiting.
  f->Timer->Tick();
  f->Timer->Tick();
  EXPECT_EQ(f->lbTime->Caption(), "2");
  t::RenderToPng(*f, "base_process_window");
  p->SetSubProcess("");
  EXPECT_FALSE(f->lbSubProcess->Visible());
  p->Close();
  EXPECT_EQ(ProcessForm, nullptr);
  // Close hides the window and clears the global but doesn't destroy the form; p still owns the
  // indicator, so f can be read here.
  EXPECT_FALSE(f->Visible());
}

TEST(ProcessWindow, UpdatesAreThrottledWhileAComputationRuns) {
  // A computation that reports every step: the window's message processing
  // runs at most once per interval, however often the bar moves.
  auto p = CreateProcessIndicator();
  const int steps = 200000;
  p->SetMax(steps);
  p->Show();
  // Taken after Show, so messages processed while the window opens don't count against the limit.
  uint64_t before = Application().ProcessMessagesCount();
  auto start = std::chrono::steady_clock::now();
  double sum = 0;
  for (int i = 1; i <= steps; ++i) {
    sum += 1.0 / i;
    p->SetPBPosition(i);
  }
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  uint64_t processed = Application().ProcessMessagesCount() - before;
  // Using the sum keeps the loop's arithmetic from being discarded as unused.
  EXPECT_GT(sum, 0);
  // The limit follows the measured time, so a slow machine doesn't fail the test. The 2 allows for
  // updates at the edges: 250 ms at an interval of 100 would permit 2 + 2 = 4.
  EXPECT_LE(processed, uint64_t(ms / ProcessMessagesInterval) + 2) << ms << " ms";
  // Throttling applies to message processing, not to the position, so the last step must arrive
  // exactly.
  EXPECT_EQ(ProcessWindowOf(p.get())->Position(), steps);
  EXPECT_EQ(ProcessWindowOf(p.get())->ProgressBar->Position(), steps);
}

// ---- small shared windows --------------------------------------------------

TEST(StringEdit, PromptCaptionAndTheClosingButton) {
  // The prompt doubles as the caption until a caption is set. Both orders are tried, because
  // neither setter may overwrite the other's text once both are given.
  TStringEdit s;
  s.SetPrompt("Name of the body");
  EXPECT_EQ(s.FormCaption(), "Name of the body");
  TStringEdit both;
  both.SetFormCaption("Rename");
  both.SetPrompt("New name");
  EXPECT_EQ(both.FormCaption(), "Rename");
  EXPECT_EQ(both.Prompt(), "New name");
  TStringEdit e2;
  e2.SetPrompt("New name");
  e2.SetFormCaption("Rename");
  EXPECT_EQ(e2.Prompt(), "New name");
  EXPECT_EQ(e2.FormCaption(), "Rename");

  TScriptedResponder r;
  e2.Value = "Body1";
  r.OnModalForm([](TCustomForm& f) {
    auto& form = static_cast<TStringEditForm&>(f);
    EXPECT_EQ(form.Caption(), "Rename");
    EXPECT_EQ(form.lPrompt->Caption(), "New name");
    EXPECT_EQ(form.Edit->Text(), "Body1");
    EXPECT_TRUE(form.Edit->Focused());
    t::RenderToPng(form, "base_string_edit");
    // Emptied first so that the result is just the typed text, without the initial Body1.
    form.Edit->SetText("");
    t::TypeText(*form.Edit, "Wheel");
    t::MouseClick(*form.btnCancel);
  });
  // The result tells OK from Cancel, but Value is written back in either case. A caller that needs
  // the old text after Cancel has to keep a copy.
  EXPECT_FALSE(e2.Modify());
  EXPECT_EQ(e2.Value, "Wheel");  // changed even by Cancel
  r.OnModalForm([](TCustomForm& f) { t::PressKey(*static_cast<TStringEditForm&>(f).Edit, VK_RETURN); });
  EXPECT_TRUE(e2.Modify());
}

TEST(IconsDataModule, ListsWithTheirSizesAndCounts) {
  TIconsDataModule m(nullptr);
  // These sizes and counts are fixed expectations: adding an icon to one of the lists, or a
  // component to the module, means updating the numbers here.
  struct {
    TImageList* List;
    int Size, Count;
  } cases[] = {{m.IconsList, 16, 26},        {m.MenuIconsList, 16, 58},     {m.AWindowBtnList, 19, 47},
               {m.InputMainMenuList, 16, 214}, {m.ilGeneralColorless, 24, 135}, {m.ilGeneralDisabled, 24, 135},
               {m.imIntgrForm, 16, 64},      {m.NewAnimationWindowColorlessList, 24, 41}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.List->Width(), c.Size) << c.List->Name();
    EXPECT_EQ(c.List->Count(), c.Count) << c.List->Name();
  }
  EXPECT_EQ(m.ComponentCount(), 25);
}

TEST(DragListView, DragObjectCarriesTheSelectedData) {
  TForm f(nullptr);
  auto* lv = new TZQListView(&f);
  lv->SetParent(&f);
  lv->SetMultiSelect(true);
  int a = 1, b = 2;
  TListItem* i0 = lv->AddItem("first");
  i0->Data = &a;
  TListItem* i1 = lv->AddItem("no data");
  TListItem* i2 = lv->AddItem("second");
  i2->Data = &b;
  TDragObject* obj = nullptr;
  // Only the item without data is selected at first, so no drag object is made and obj stays null.
  i1->SetSelected(true);
  lv->DoStartDrag(obj);
  EXPECT_EQ(obj, nullptr);  // no selected item with data
  EXPECT_EQ(lv->LastDragObject(), nullptr);
  i0->SetSelected(true);
  i2->SetSelected(true);
  lv->DoStartDrag(obj);
  ASSERT_NE(obj, nullptr);
  auto* z = static_cast<TZQCustomDragObject*>(obj);
  // The middle item is still selected but has null Data, so it is skipped; the two others follow
  // in list order.
  EXPECT_EQ(z->Items, (std::vector<void*>{&a, &b}));
  EXPECT_EQ(z->Sender, lv);
}

TEST(CanvasHelpers, BitmapFilesAndClipboard) {
  TScriptedResponder r;
  TForm f(nullptr);
  f.SetClientSize(120, 80);
  auto* pb = new TPaintBox(&f);
  pb->SetParent(&f);
  pb->SetBounds(0, 0, 100, 50);
  pb->OnPaint = [pb](TObject*) {
    pb->Canvas().Brush.Color = clBlue;
    pb->Canvas().FillRect(Rect(0, 0, 100, 50));
  };
  f.Show();
  t::Settle();
  const std::string dir = fs::temp_directory_path().string();
  const std::string path = dir + "/zq_canvas.bmp";
  LastBitmapDirectory = "/before";
  // This rectangle includes its right and bottom edges: 0 to 99 by 0 to 49 saves 100 by 50 pixels.
  ASSERT_TRUE(SaveCanvasToBitmap(pb->Canvas(), Rect(0, 0, 99, 49), path));
  EXPECT_EQ(LastBitmapDirectory, "");  // a given file name empties it
  TBitmap back;
  ASSERT_TRUE(back.LoadFromFile(path));
  EXPECT_EQ(back.Width(), 100);
  EXPECT_EQ(back.Height(), 50);
  EXPECT_EQ(back.Canvas().Pixel(50, 25), clBlue);

  ASSERT_TRUE(SavePaintBoxToBitmap(*pb, path));
  ASSERT_TRUE(back.LoadFromFile(path));
  EXPECT_EQ(back.Width(), 100);

  // Cancelled dialog: true, nothing saved, the folder as it was.
  LastBitmapDirectory = "/kept";
  // The answer is queued before the call because an empty file name makes SavePaintBoxToBitmap
  // open the file dialog.
  r.CancelFile();
  EXPECT_TRUE(SavePaintBoxToBitmap(*pb, ""));
  EXPECT_EQ(LastBitmapDirectory, "/kept");
  ASSERT_EQ(r.FileRequests.size(), 1u);
  EXPECT_EQ(r.FileRequests[0].InitialDir, "/kept");
  // Chosen through the dialog: the folder is remembered.
  fs::remove(dir + "/zq_chosen.bmp");
  r.AnswerFile(dir + "/zq_chosen.bmp");
  EXPECT_TRUE(SavePaintBoxToBitmap(*pb, ""));
  EXPECT_EQ(LastBitmapDirectory, dir);
  EXPECT_TRUE(fs::exists(dir + "/zq_chosen.bmp"));
  // A failed write returns false, unlike a cancelled dialog, which returns true. A caller can't
  // take true as proof that a file exists.
  EXPECT_FALSE(SaveCanvasToBitmap(pb->Canvas(), Rect(0, 0, 9, 9), "/nonexistent-dir/x.bmp"));

  // Here the right and bottom edges are excluded, unlike in SaveCanvasToBitmap: 30 - 10 by 20 - 10
  // gives 20 by 10.
  CopyCanvasRectToClipboard(pb->Canvas(), Rect(10, 10, 30, 20));
  TBitmap clip;
  ASSERT_TRUE(Clipboard().GetBitmap(clip));
  EXPECT_EQ(clip.Width(), 20);
  EXPECT_EQ(clip.Height(), 10);
  EXPECT_EQ(clip.Canvas().Pixel(5, 5), clBlue);
  auto shot = CaptureScreenRect(Rect(0, 0, 30, 20));
  // Only the size is checked, since the content depends on what the screen shows.
  EXPECT_EQ(shot->Width(), 30);
  EXPECT_EQ(shot->Height(), 20);
}

// ---- control helpers -------------------------------------------------------

TEST(ControlHelpers, EnabledAndHelpContextDownTheTree) {
  TForm f(nullptr);
  auto* panel = new TPanel(&f);
  panel->SetParent(&f);
  auto* edit = new TEdit(&f);
  edit->SetParent(panel);
  auto* button = new TButton(&f);
  button->SetParent(panel);
  SetEnabledRecursive(panel, false);
  EXPECT_FALSE(panel->Enabled());
  EXPECT_FALSE(edit->Enabled());
  // The excepted class is left as it was, not switched the other way: the button stays disabled
  // from the call above while the panel and the edit are enabled again.
  SetEnabledRecursiveExcept(true, &f, {TButton::StaticClass()});
  EXPECT_TRUE(panel->Enabled());
  EXPECT_TRUE(edit->Enabled());
  EXPECT_FALSE(button->Enabled());
  // The value goes from the panel down to its children and not up, so the form keeps 0.
  SetHelpContextRecursive(panel, 77);
  EXPECT_EQ(edit->HelpContext, 77);
  EXPECT_EQ(f.HelpContext, 0);
}

TEST(ControlHelpers, GridAndListViewAsText) {
  TStringGrid g(nullptr);
  g.SetColCount(2);
  g.SetRowCount(2);
  g.SetCells(0, 0, "ab");
  auto lines = GridToTextLines(g);
  ASSERT_EQ(lines->Count(), 2);
  // An empty cell is written as a dash, and a column is two characters wider than its longest
  // stored text. Column 0 takes 2 + 2 = 4 characters; column 1, with no text, takes 0 + 2 = 2.
  EXPECT_EQ((*lines)[0], "ab  - ");
  EXPECT_EQ((*lines)[1], "-   - ");
  g.SetColCount(3);
  AutoSizeGridColumns(g);
  // An empty column gets the bare margin of 20, and a filled one its widest text plus 20.
  EXPECT_EQ(g.ColWidths(2), 20);
  EXPECT_EQ(g.ColWidths(0), g.Canvas().TextWidth("ab") + 20);

  TListView lv(nullptr);
  lv.AddColumn("Name", 80);
  lv.AddColumn("Value", 60);
  TListItem* it = lv.AddItem("mass");
  it->SubItems().Add("12.5");
  auto text = ListViewToTextLines(lv);
  // The number is aligned to the right, so 12.5 ends under the last letter of Value. The heading
  // line keeps two trailing spaces and the item line has none.
  EXPECT_EQ(text->Text(), "Name  Value  \r\nmass   12.5\r\n");
}
