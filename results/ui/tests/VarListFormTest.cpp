// The variable list window headless: pages added, renamed and deleted,
// variables moved within a page and copied across pages by drags, the
// Delete key, list files refused by their signature or unreadable,
// closing with changes, the messages to a docking form, and the data text.

#include <gtest/gtest.h>

#include <QTabBar>
#include <QFontMetrics>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/LocalisedStrings.h"
#include "base/ui/StrEdit.h"
#include "platform/ui/FormMessages.h"
#include "platform/ui/Responder.h"
#include "platform/ui/testing/UiTesting.h"
#include "results/CoordVarInfo.h"
#include "results/ui/VarListForm.h"

using namespace zq;
using namespace zq::results;
using namespace zq::ui;
namespace fs = std::filesystem;

namespace {

// Sets v_ident by hand, so the short literals given by a test come back unchanged from Names and
// Rows. The v_isubs is the same for all of them and only v_nr follows the caller.
std::unique_ptr<TVariableInfo> Coordinate(const std::string& Name, int Nr) {
  auto v = std::make_unique<TCoordVarInfo>(nullptr);
  v->v_ident = Name;
  v->v_nr = Nr;
  v->v_isubs = 1;
  return v;
}

// The list's side of a check: names in VarsList order. Tests compare it with Rows, because a
// change has to reach both the page and the view that shows it.
std::vector<std::string> Names(const TVarPageInfo& Page) {
  std::vector<std::string> n;
  for (const auto& v : Page.VarsList) n.push_back(v->GetName());
  return n;
}

// The view's side of a check: captions by item index, so the order is the one on display.
std::vector<std::string> Rows(const TListView& View) {
  std::vector<std::string> n;
  for (int i = 0; i < View.ItemCount(); ++i) n.push_back(View.Items(i)->Caption());
  return n;
}

// Expected messages are looked up by number rather than written out, so they follow the resource
// file. Works only once SetUp has loaded that file.
std::string Text(int N) { return base::LocalisedStrings(N); }

// Fills the first "%s" and copies what follows it from p + 2, so "Page %s." with "A" becomes "Page
// A.". Text must contain a "%s": without one, p is npos, p + 2 wraps round to 1, and the text
// would appear twice.
std::string Format1(const std::string& Text, const std::string& Arg) {
  const size_t p = Text.find("%s");
  return Text.substr(0, p) + Arg + Text.substr(p + 2);
}

// Each test starts from a list of two pages, "Angles" with a, b, c, d and "Rates" with w. That
// makes the total of 5 variables which several tests use to show that a list is untouched or has
// been read back completely.
class VarListFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed assertion here leaves Form null and skips the test body; TearDown still runs, and
    // deleting null does nothing.
    ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
    InitVariableInfoUnit();
    // The process id keeps test programs running at the same time out of each other's files.
    Dir = fs::temp_directory_path() / ("varlistform_" + std::to_string(::getpid()));
    fs::create_directories(Dir);
    auto list = std::make_unique<TVariableList>();
    list->CheckOutCompability = false;
    // A new list already has one page, so this one is renamed and not added; "Rates" then gets
    // index 1.
    list->Pages[0]->PageCaption = "Angles";
    for (const char* n : {"a", "b", "c", "d"}) list->Pages[0]->AddVariable(Coordinate(n, 1));
    list->AddPage("Rates").AddVariable(Coordinate("w", 2));
    Form = new TVarListForm(nullptr);
    // The list now belongs to the form; tests reach it through List() from here on.
    Form->SetVariableList(std::move(list));
  }
  // Form may be null here: the closing test clears it after the window has freed itself.
  void TearDown() override {
    delete Form;
    fs::remove_all(Dir);
  }
  // Asks the form on each call instead of keeping a pointer, so a test sees whichever list the
  // form holds after a file was read. Form must be alive and hold a list.
  TVariableList& List() { return *Form->VariableList(); }
  // Clears every row before setting the wanted ones, so the selection is exactly Rows and an empty
  // list selects nothing. Inside this method the parameter hides the helper function of the same
  // name.
  void Select(std::initializer_list<int> Rows) {
    for (int i = 0; i < Form->ListView->ItemCount(); ++i) Form->ListView->Items(i)->SetSelected(false);
    for (int r : Rows) Form->ListView->Items(r)->SetSelected(true);
  }
  // DoStartDrag fills the null pointer passed to it. Call Select first, since the drag works on
  // the rows selected at that moment.
  TDragObject* StartDrag() {
    TDragObject* d = nullptr;
    Form->ListView->DoStartDrag(d);
    return d;
  }
  // The next string prompt: its prompt is kept, Text typed, OK or Cancel.
  void AnswerPrompt(TScriptedResponder& R, const std::string& Text, bool Ok, std::string* Prompt) {
    // Captured by value, because the handler runs later, when a click opens the dialog and this
    // call has long returned. Prompt is copied as a pointer only, so the caller's string has to
    // outlive the dialog.
    R.OnModalForm([=](TCustomForm& F) {
      // The cast to a reference throws if some other dialog opens, so a wrong dialog can't pass
      // for the expected one.
      auto& f = dynamic_cast<base::TStringEditForm&>(F);
      if (Prompt) *Prompt = f.lPrompt->Caption();
      f.Edit->SetCaption(Text);
      f.SetModalResult(Ok ? mrOk : mrCancel);
    });
  }
  fs::path Dir;
  TVarListForm* Form = nullptr;
};

// One page, at index 2, is followed through adding, renaming and deleting; then the list is
// emptied down to its last page.
TEST_F(VarListFormTest, PagesAddedRenamedAndDeleted) {
  TScriptedResponder r;
  EXPECT_EQ(Rows(*Form->ListView), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(Form->TabControl->Tabs().Count(), 2);

  std::string prompt;
  AnswerPrompt(r, "Forces", true, &prompt);
  Form->tbNewPage->Click();
  EXPECT_EQ(prompt, Text(800));
  ASSERT_EQ(List().Pages.size(), 3u);
  EXPECT_EQ(List().Pages[2]->PageCaption, "Forces");
  // The new page comes after indexes 0 and 1 and becomes the current one, which is why the rename
  // and the deletion below act on it without selecting it.
  EXPECT_EQ(Form->TabControl->TabIndex(), 2);
  EXPECT_TRUE(Form->Changed);

  // A cancelled prompt adds nothing.
  AnswerPrompt(r, "Never", false, nullptr);
  // Calls the handler directly, where the accepted prompt above went through the toolbar button.
  Form->TSNewClick();
  EXPECT_EQ(List().Pages.size(), 3u);

  AnswerPrompt(r, "Torques", true, &prompt);
  // The cancelled prompt left index 2 current, so "Forces" is what gets renamed. The page and its
  // tab hold the caption separately, and both are checked.
  Form->tbChangeName->Click();
  EXPECT_EQ(prompt, Text(455));
  EXPECT_EQ(List().Pages[2]->PageCaption, "Torques");
  EXPECT_EQ(Form->TabControl->Tabs()[2], "Torques");

  // Deleting asks with text 1891; No keeps the page, Yes removes it and the
  // last page before it becomes the current one.
  r.AnswerMessage(mrNo);
  Form->tbDelPage->Click();
  EXPECT_EQ(List().Pages.size(), 3u);
  // Fatal on purpose: back() on an empty vector is undefined.
  ASSERT_FALSE(r.Messages.empty());
  EXPECT_EQ(r.Messages.back().Text, Format1(Text(1891), "Torques"));
  r.AnswerMessage(mrYes);
  Form->TSDelClick();
  ASSERT_EQ(List().Pages.size(), 2u);
  EXPECT_EQ(Form->TabControl->TabIndex(), 1);
  // With index 2 gone, "Rates" at index 1 is current and the view has to be refilled with its only
  // variable.
  EXPECT_EQ(Rows(*Form->ListView), (std::vector<std::string>{"w"}));

  // Deleting the only page leaves one new default page.
  Form->DelActivePage();
  // The first call removed "Rates" and left "Angles" alone; this one meets the only page, and the
  // count stays at 1 instead of falling to 0.
  Form->DelActivePage();
  ASSERT_EQ(List().Pages.size(), 1u);
  // Compared with a freshly made page, so the check follows the class default; the literal further
  // down then pins what that default is.
  EXPECT_EQ(List().Pages[0]->PageCaption, TVarPageInfo().PageCaption);
  EXPECT_EQ(Form->TabControl->Tabs()[0], TVarPageInfo().PageCaption);
  // A page's own caption, not the message refusing an empty name.
  EXPECT_EQ(Form->TabControl->Tabs()[0], "Page");
  std::string offered;
  // Captures by reference, which works because the handler runs inside TSNewClick below, while
  // offered still exists. It reads the edit before cancelling, so it sees the text the prompt was
  // opened with.
  r.OnModalForm([&](TCustomForm& F) {
    auto& f = dynamic_cast<base::TStringEditForm&>(F);
    offered = f.Edit->Caption();
    f.SetModalResult(mrCancel);
  });
  Form->TSNewClick();
  EXPECT_EQ(offered, "Page");
  EXPECT_EQ(Form->ListView->ItemCount(), 0);

  ui::testing::RenderToPng(*Form, "VarListForm_Pages");
}

// The lambdas play the user: each runs while miIntervalOptionClick waits for its dialog, and the
// list is inspected after the call returns.
TEST_F(VarListFormTest, IntervalDialogStoresTheBounds) {
  TScriptedResponder r;
  r.OnModalForm([](TCustomForm& F) {
    auto& f = dynamic_cast<TFormVarListFilter&>(F);
    // The filter starts off, so the bound can't be edited until the box is ticked. Checking both
    // states shows that the tick itself switches the edit.
    EXPECT_FALSE(f.ceFilter_Min->Enabled());
    f.cbFilter->SetChecked(true);
    EXPECT_TRUE(f.ceFilter_Min->Enabled());
    f.ceFilter_Min->SetCaption("0.5");
    f.ceFilter_Max->SetCaption("2.25");
    ui::testing::RenderToPng(f, "VarListFilterForm");
    f.SetModalResult(mrOk);
  });
  Form->miIntervalOptionClick();
  EXPECT_TRUE(List().UseFilter);
  EXPECT_FLOAT_EQ(List().Filter_Min, 0.5f);
  EXPECT_FLOAT_EQ(List().Filter_Max, 2.25f);
  // Cancel changes nothing.
  r.OnModalForm([](TCustomForm& F) {
    // Changes the box before cancelling. If the dialog wrote straight into the list, UseFilter
    // would be false afterwards.
    dynamic_cast<TFormVarListFilter&>(F).cbFilter->SetChecked(false);
    F.SetModalResult(mrCancel);
  });
  Form->miIntervalOptionClick();
  EXPECT_TRUE(List().UseFilter);
}

TEST_F(VarListFormTest, WindowOperationsOfAList) {
  TScriptedResponder r;
  // ShowTgr: the user cancels the choice, no window.
  r.CancelFile();
  // An empty file name makes ShowTgr ask for one. Cancelling gives null, and the single recorded
  // request shows that the question was really put.
  EXPECT_EQ(ShowTgr(std::make_unique<TVariableList>(), ""), nullptr);
  ASSERT_EQ(r.FileRequests.size(), 1u);
  // A named result description opens in file mode.
  const std::string file = (Dir / "run.tgr").string();
  // Writes the fixture's five variables, so the window below has a real file to open.
  ASSERT_TRUE(List().SaveToFile(file));
  // The test owns the returned window and frees it through the unique_ptr; it is separate from
  // Form.
  std::unique_ptr<TVarListForm> w(ShowTgr(std::make_unique<TVariableList>(), file));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->VariableList()->Mode, vlFile);
  // The list handed in was empty, so all 5 variables must have come from the file.
  EXPECT_EQ(w->VariableList()->TotalVarCount(), 5);
  EXPECT_EQ(w->Caption(), Format1(Text(4), file));
  // The name field drops both the directory and the extension: ".../run.tgr" shows as "run".
  EXPECT_EQ(w->edTrgName->Caption(), "run");

  struct Case {
    bool Results;
    TVariableListManager Manager;
    bool Button;
  };
  // The button stays only with neither results nor a manager; each of the other three cases has
  // one reason to hide it.
  for (const Case& c : {Case{false, lmNone, true}, Case{true, lmNone, false}, Case{false, lmIntManager, false},
                        Case{false, lmPauseManager, false}}) {
    // Button and panel are switched on again for each case. Otherwise one hidden by the case
    // before would still be hidden, and the next check would tell nothing.
    Form->tbShowAdditionalPanel->SetVisible(true);
    Form->SetShowAdditionalInfoPanel(true);
    SetHasResults(*Form, c.Results);
    // lmNone is not passed on, so the first two cases show the effect of SetHasResults alone.
    if (c.Manager != lmNone) SetManagerMode(*Form, c.Manager);
    EXPECT_EQ(Form->tbShowAdditionalPanel->Visible(), c.Button) << c.Results << " " << c.Manager;
    EXPECT_EQ(Form->tbSeparator2->Visible(), c.Button);
    if (!c.Button) EXPECT_FALSE(Form->PanelForGroupParams->Visible());
  }
}

TEST_F(VarListFormTest, TabMovesItsPage) {
  // MoveCurrentPageTo moves whichever page is current, so "Rates" is activated first. Moving it
  // from 1 to 0 turns Angles, Rates into Rates, Angles, and the current index follows the page to
  // 0.
  Form->ActivatePage(1);
  Form->MoveCurrentPageTo(0);
  EXPECT_EQ(List().Pages[0]->PageCaption, "Rates");
  EXPECT_EQ(Form->TabControl->Tabs()[0], "Rates");
  EXPECT_EQ(Form->TabControl->TabIndex(), 0);
}

// Moving the selected rows before the row under the drop point (-1: the
// end); the page keeps the list view's order.
TEST_F(VarListFormTest, DragWithinThePageReorders) {
  struct Case {
    std::initializer_list<int> Selected;
    int Target;
    std::vector<std::string> Order;
  };
  // Target is an index in the order before the move. For {0, 1} onto 3, a and b are lifted out, c
  // and d remain, and the two go before d, the old row 3: c, a, b, d. Selected rows keep their
  // order among themselves.
  const Case cases[] = {
      {{3}, 0, {"d", "a", "b", "c"}},
      {{0, 2}, -1, {"b", "d", "a", "c"}},
      {{0, 1}, 3, {"c", "a", "b", "d"}},
      {{1}, 1, {"a", "b", "c", "d"}},    // onto itself: stays before the next row
      {{0, 1, 2, 3}, 0, {"a", "b", "c", "d"}},  // all selected: nothing moves
  };
  for (const Case& c : cases) {
    SetUp();
    Select(c.Selected);
    TDragObject* d = StartDrag();
    ASSERT_NE(d, nullptr);
    bool accept = false;
    // Asked first, as in a real drag, where a drop follows only on an accepted drag-over.
    Form->ListViewDragOver(d, accept);
    EXPECT_TRUE(accept);
    Form->ListViewDragDrop(d, c.Target);
    EXPECT_EQ(Names(*List().Pages[0]), c.Order) << "target " << c.Target;
    EXPECT_EQ(Rows(*Form->ListView), c.Order);
    TearDown();
  }
  // The last pass has already deleted its form. A fresh one is made so that the fixture's own
  // TearDown doesn't delete the same pointer twice.
  SetUp();
}

// A drop point of the list view names the row under it; the tab bar's
// point names the tab.
TEST_F(VarListFormTest, DropPointsFindRowsAndTabs) {
  // Row and tab rectangles are meaningful only once the window is shown and laid out.
  ui::testing::ShowAndActivate(*Form);
  QTreeWidget* tree = Form->ListView->Tree();
  const QRect r = tree->visualItemRect(Form->ListView->Items(2)->QtItem());
  // visualItemRect answers in viewport coordinates while the drop handler takes those of the list
  // view's widget; unmapped, the point would be off by whatever lies above the viewport, such as a
  // header.
  const QPoint p = tree->viewport()->mapTo(Form->ListView->Widget(), r.center());
  Select({0});
  TDragObject* d = StartDrag();
  Form->ListView->OnDragDrop(Form->ListView, d, p.x(), p.y());
  // Row 2 is c, so a lands directly before it.
  EXPECT_EQ(Names(*List().Pages[0]), (std::vector<std::string>{"b", "a", "c", "d"}));
  // Below the last row: the end.
  Select({0});
  d = StartDrag();
  // Three pixels above the lower edge, under the four rows. Row 0 is b by now, and it goes to the
  // end.
  Form->ListView->OnDragDrop(Form->ListView, d, 5, Form->ListView->Height() - 3);
  EXPECT_EQ(Names(*List().Pages[0]), (std::vector<std::string>{"a", "c", "d", "b"}));

  QTabBar* bar = Form->TabControl->Bar();
  const QPoint t = bar->mapTo(Form->TabControl->Widget(), bar->tabRect(1).center());
  // Row 1 is c after the two moves: the order is a, c, d, b.
  Select({1});
  d = StartDrag();
  bool accept = false;
  Form->TabControl->OnDragOver(Form->TabControl, d, t.x(), t.y(), accept);
  EXPECT_TRUE(accept);
  // Hovering over a tab already brings its page forward, before anything is dropped.
  EXPECT_EQ(Form->TabControl->TabIndex(), 1);
  Form->TabControl->OnDragDrop(Form->TabControl, d, t.x(), t.y());
  // A drop on the tab has no row to go before, so c is appended after w.
  EXPECT_EQ(Names(*List().Pages[1]), (std::vector<std::string>{"w", "c"}));
}

TEST_F(VarListFormTest, DragToAnotherPageCopies) {
  Select({0, 2});
  TDragObject* d = StartDrag();
  ASSERT_NE(d, nullptr);
  bool accept = false;
  // Passing over the tab of page 1 activates that page and sets DragAmongTable. The drop that
  // follows then copies, where a drop on the source page would reorder.
  Form->TabControlDragOver(d, 1, accept);
  EXPECT_TRUE(accept);
  EXPECT_TRUE(Form->DragAmongTable);
  EXPECT_EQ(Form->TabControl->TabIndex(), 1);
  // Row 0 now means w on the page just activated, so a and c go before it in the order they had at
  // the source.
  Form->ListViewDragDrop(d, 0);
  EXPECT_EQ(Names(*List().Pages[1]), (std::vector<std::string>{"a", "c", "w"}));
  EXPECT_EQ(Names(*List().Pages[0]), (std::vector<std::string>{"a", "b", "c", "d"}));
  // Copies: their own descriptors, asked to initialise in a ".var" list.
  EXPECT_NE(List().Pages[1]->VarsList[0]->Info(), List().Pages[0]->VarsList[0]->Info());
  EXPECT_TRUE(List().Pages[1]->VarsList[0]->Info()->DoVariableInitialization);
  EXPECT_TRUE(Form->Changed);
}

TEST_F(VarListFormTest, DropFromAnotherWindowAndReadOnly) {
  TForm other(nullptr);
  auto* view = new base::TZQListView(&other);
  // The row below only points at this variable, which stays on the test's stack.
  TCustomVariable foreign(Coordinate("z", 3));
  SetBasicVarEvents(nullptr, foreign);
  foreign.SetName("z");
  TListItem* it = view->AddItem("z");
  it->Data = &foreign;
  it->SetSelected(true);
  TDragObject* d = nullptr;
  view->DoStartDrag(d);
  ASSERT_NE(d, nullptr);

  bool accept = false;
  // A check function that answers false vetoes the drag; with none set, the same drag is accepted.
  Form->OnCheckVariable = [](TCustomVariable*) { return false; };
  Form->ListViewDragOver(d, accept);
  EXPECT_FALSE(accept);
  Form->OnCheckVariable = nullptr;
  Form->ListViewDragOver(d, accept);
  EXPECT_TRUE(accept);
  Form->ListViewDragDrop(d, -1);
  EXPECT_EQ(Names(*List().Pages[0]), (std::vector<std::string>{"a", "b", "c", "d", "z"}));

  Form->SetReadOnly(true);
  // accept is still true from the call before, so the false shows that the handler itself wrote
  // the refusal.
  Form->ListViewDragOver(d, accept);
  EXPECT_FALSE(accept);
  // Dropped all the same after the refusal: the drop has its own read-only check, and the count
  // stays at 5, the four variables and z.
  Form->ListViewDragDrop(d, -1);
  EXPECT_EQ(List().Pages[0]->VarCount(), 5);
  EXPECT_FALSE(Form->tbSave->Enabled());
}

TEST_F(VarListFormTest, DeleteKeyAsksWithTheRowsFromTheLast) {
  TScriptedResponder r;
  Select({0, 2});
  r.AnswerMessage(mrNo);
  uint16_t key = VK_DELETE;
  Form->ListViewKeyDown(key, {});
  ASSERT_EQ(r.Messages.size(), 1u);
  // Rows 0 and 2 are selected, and the question names c before a, from the last row to the first.
  EXPECT_EQ(r.Messages[0].Text, Text(5) + "\n   c\n   a\n" + Text(6));
  EXPECT_EQ(List().Pages[0]->VarCount(), 4);

  r.AnswerMessage(mrYes);
  // Set again before every call, so that no step depends on what the handler left in key.
  key = VK_DELETE;
  Form->ListViewKeyDown(key, {});
  EXPECT_EQ(Names(*List().Pages[0]), (std::vector<std::string>{"b", "d"}));
  EXPECT_EQ(Rows(*Form->ListView), (std::vector<std::string>{"b", "d"}));

  // Read-only, or nothing selected: no question, nothing deleted.
  Select({});
  key = VK_DELETE;
  Form->ListViewKeyDown(key, {});
  Select({0});
  Form->SetReadOnly(true);
  key = VK_DELETE;
  Form->ListViewKeyDown(key, {});
  // Two questions in all, the No and the Yes above. The call without a selection and the read-only
  // one added none.
  EXPECT_EQ(r.Messages.size(), 2u);
  EXPECT_EQ(List().Pages[0]->VarCount(), 2);

  // Ctrl+A selects every row.
  key = 'A';
  // The window is still read-only here: selecting is allowed where deleting is not.
  Form->ListViewKeyDown(key, TShiftState{ssCtrl});
  EXPECT_EQ(Form->ListView->SelCount(), 2);
}

TEST_F(VarListFormTest, FilesSignatureUnreadableAndSaved) {
  TScriptedResponder r;
  // A file of another kind is refused by its signature; nothing is read.
  const std::string other = (Dir / "other.var").string();
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // form opens the file.
  std::ofstream(other) << "not a list\n";
  r.AnswerFile(other);
  Form->btnOpenClick();
  ASSERT_FALSE(r.Messages.empty());
  // Position 0 means that the message starts with text 521; more may follow it.
  EXPECT_EQ(r.Messages.back().Text.find(Text(521)), 0u) << r.Messages.back().Text;
  EXPECT_EQ(List().TotalVarCount(), 5);

  // An unreadable list: 167, the window as it was.
  const size_t before = r.Messages.size();
  // Goes past the file dialog with a path that doesn't exist, to reach the reading error itself.
  Form->ReadFile((Dir / "missing.var").string());
  ASSERT_EQ(r.Messages.size(), before + 1);
  EXPECT_EQ(List().TotalVarCount(), 5);
  EXPECT_EQ(Rows(*Form->ListView), (std::vector<std::string>{"a", "b", "c", "d"}));

  // Saved and read back.
  const std::string file = (Dir / "saved.var").string();
  r.AnswerFile(file);
  // Set by hand, so that the save can be seen to clear it.
  Form->Changed = true;
  Form->btnSaveClick();
  EXPECT_FALSE(Form->Changed);
  ASSERT_TRUE(fs::exists(file));
  // Takes "Angles" out of the list in memory. The 5 variables counted after reopening can then
  // only come from the file.
  Form->DelActivePage();
  r.AnswerFile(file);
  Form->btnOpenClick();
  EXPECT_EQ(List().TotalVarCount(), 5);
  EXPECT_EQ(Form->Caption(), Format1(Text(4), file));
  EXPECT_EQ(Form->edTrgName->Caption(), "saved");
  EXPECT_EQ(List().Mode, vlSimple);

  // A result description opens read-only, in file mode.
  const std::string tgr = (Dir / "run.tgr").string();
  // The same bytes under another extension: "saved.var" opened as vlSimple and this copy opens as
  // vlFile, so the mode follows from the file name and not from the content.
  fs::copy_file(file, tgr);
  Form->ReadFile(tgr);
  EXPECT_EQ(List().Mode, vlFile);
  EXPECT_TRUE(Form->ReadOnly());
  EXPECT_TRUE(List().HasResults());
  EXPECT_TRUE(Form->PanelAbscissa->Visible());
  ui::testing::RenderToPng(*Form, "VarListForm_Results");

  // A result description chosen from a subsystem's menu is read as of the
  // main object.
  Form->iSubsystem = 3;
  Form->ReadFile(tgr);
  EXPECT_EQ(Form->iSubsystem, 1);
  EXPECT_EQ(List().TotalVarCount(), 5);
}

TEST_F(VarListFormTest, ClosingWithChangesAsks463) {
  TScriptedResponder r;
  int destroyed = 0;
  // Counts instead of setting a flag, so a second call on closing would show too.
  Form->OnDestroyWindow = [&](TObject*) { ++destroyed; };
  Form->Show();
  Form->Changed = true;
  r.AnswerMessage(mrCancel);
  Form->Close();
  ASSERT_EQ(r.Messages.size(), 1u);
  EXPECT_EQ(r.Messages[0].Text, Text(463));
  // Cancel stops the closing altogether: no destroy event, and the window stays visible.
  EXPECT_EQ(destroyed, 0);
  EXPECT_TRUE(Form->Visible());

  // Changes asked about before another file is read as well.
  r.AnswerMessage(mrCancel);
  Form->btnOpenClick();
  EXPECT_EQ(r.Messages.size(), 2u);
  // Cancel also ends the opening before the file dialog, so no file was ever asked for.
  EXPECT_TRUE(r.FileRequests.empty());

  r.AnswerMessage(mrNo);
  Form->Close();
  EXPECT_EQ(destroyed, 1);
  // Lets pending events run before the pointer is dropped; TearDown then deletes null.
  ui::testing::Settle();
  Form = nullptr;  // freed on closing
}

TEST_F(VarListFormTest, DockedPanelTellsItsForm) {
  TForm host(nullptr);
  auto* dock = new TPanel(&host);
  dock->SetParent(&host);
  std::vector<int> heard;
  // Collects only the codes, in order of arrival.
  SetFormMessageHandler(host, [&](int Code, intptr_t) { heard.push_back(Code); });
  ShowVarListWindow(*Form, dock);
  EXPECT_TRUE(Form->PanelDocked());
  // Messages caused by the docking itself are delivered here and then cleared, so that they don't
  // mix with those of the tab change.
  Application().ProcessMessages();
  heard.clear();
  Form->TabControl->SelectTabByUser(1);
  Application().ProcessMessages();
  // The order matters: the host hears that the old tab is being left before it hears that the new
  // page is shown.
  EXPECT_EQ(heard, (std::vector<int>{VarListTabLeaving, VarListPageShown}));
  heard.clear();
  Form->ceAbscissaButtonClick();
  Application().ProcessMessages();
  EXPECT_EQ(heard, (std::vector<int>{VarListAbscissaChanged}));
  Form->ReturnPanel();
  EXPECT_FALSE(Form->PanelDocked());
  heard.clear();
  // A real change, from page 1 to page 0; once the panel is back in its own window, the former
  // host hears nothing of it.
  Form->ActivatePage(0);
  Application().ProcessMessages();
  EXPECT_TRUE(heard.empty());
}

TEST_F(VarListFormTest, PopupByMode) {
  struct Case {
    TVariableListMode Mode;
    bool Load, SaveEnabled, Sheets, Results;
  };
  // Only vlSimple may save and edit sheets, and only vlFileMvc hides loading. Copying and the
  // interval belong to the two file modes.
  for (const Case& c : {Case{vlSimple, true, true, true, false}, Case{vlFile, true, false, false, true},
                        Case{vlFileMvc, false, false, false, true}, Case{vlAuto, true, false, false, false}}) {
    // The mode is written straight into the list; the popup handler has to work out its items anew
    // each time it opens.
    List().Mode = c.Mode;
    Form->PopupMenuCopyToPopup();
    EXPECT_EQ(Form->miLoadFromFile->Visible(), c.Load) << c.Mode;
    // Saving is greyed out where the other items are hidden, hence Enabled and not Visible.
    EXPECT_EQ(Form->miSaveToFile->Enabled(), c.SaveEnabled) << c.Mode;
    EXPECT_EQ(Form->miAddSheet->Visible(), c.Sheets) << c.Mode;
    EXPECT_EQ(Form->miCopyToBuffer->Visible(), c.Results) << c.Mode;
    EXPECT_EQ(Form->miIntervalOption->Visible(), c.Results) << c.Mode;
  }
  Select({});
  Form->PopupMenuCopyToPopup();
  EXPECT_FALSE(Form->miShowInGraphWindow->Visible());
  EXPECT_FALSE(Form->miEdit->Visible());
  Select({1});
  // An empty handler is enough: the test looks at the menu and never shows the variable.
  Form->OnVariableShow = [](TVariableInfo*) {};
  Form->PopupMenuCopyToPopup();
  EXPECT_TRUE(Form->miShowInGraphWindow->Visible());
  EXPECT_TRUE(Form->miEdit->Visible());
}

// Binary mode keeps the line ends as stored, so the comparison is byte for byte. A file that can't
// be opened gives an empty string and shows up as a mismatch.
std::string Fixture(const std::string& Name) {
  std::ifstream in(std::string(ZQ_SOURCE_DIR) + "/results/ui/tests/data/" + Name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Puts a newline after the last line as well, so a fixture has to end in one.
std::string Joined(const TStringList& L) {
  std::string t;
  for (int i = 0; i < L.Count(); ++i) t += L[i] + "\n";
  return t;
}

TEST_F(VarListFormTest, DataTextOfBothLayouts) {
  TVarListTextFormat f;
  f.CommentPrefix = "#";
  f.Precision = 6;
  f.Text = [](int n) { return base::LocalisedStrings(n); };
  // Both variables have the abscissae 0, 0.5, 1, which lets them share one table. The values are
  // exact in binary, so printing brings in no rounding.
  std::vector<TVarListTextVariable> shared = {{"x1", "lift", {0, 0.5f, 1}, {1, 2.5f, -3}},
                                              {"x2", "", {0, 0.5f, 1}, {0.25f, -0.125f, 42}}};
  EXPECT_EQ(Joined(VarListDataText(shared, f)), Fixture("varlist_table.txt"));
  std::vector<TVarListTextVariable> apart = shared;
  // A differing abscissa is enough to switch the layout to one block per variable.
  apart[1].X = {0, 1, 2};
  EXPECT_EQ(Joined(VarListDataText(apart, f)), Fixture("varlist_blocks.txt"));
  // TwoColumns writes blocks even for shared abscissae.
  f.TwoColumns = true;
  std::string blocks = Fixture("varlist_blocks.txt");
  const std::string tail = "\n1\t-0.125\n2\t42";
  // Derives the expected text from the blocks fixture. Its second block was written for the
  // abscissae 0, 1, 2 and is turned back to 0, 0.5, 1, so "1\t-0.125" becomes "0.5\t-0.125" and
  // "2\t42" becomes "1\t42". If tail isn't found, replace throws and the test fails.
  blocks.replace(blocks.find(tail), tail.size(), "\n0.5\t-0.125\n1\t42");
  EXPECT_EQ(Joined(VarListDataText(shared, f)), blocks);
  // No variables give no lines at all, not even a heading.
  EXPECT_EQ(VarListDataText({}, f).Count(), 0);
}

}  // namespace

// Stands outside the unnamed namespace, whose names are still visible in the rest of this file, so
// the fixture and helpers work as before.
TEST_F(VarListFormTest, ANameWiderThanItsColumnIsShownWhole) {
  // The names column starts 98 px wide; a long name widens it, a short page
  // leaves it as it is.
  QTreeWidget* tree = Form->ListView->Tree();
  // Checked first, because the widening below means something only if the column starts narrower
  // than the name.
  ASSERT_EQ(tree->columnWidth(0), 98);
  const std::string longName = "V, Rigid chamber 1 of the front axle";
  // Goes into the page behind the view's back; activating the page is what fills the rows and fits
  // the column.
  List().Pages[1]->AddVariable(Coordinate(longName, 3));
  Form->ActivatePage(1);
  const QFontMetrics metrics(tree->font());
  // At least the text width, as the column may add margins of its own.
  EXPECT_GE(tree->columnWidth(0), metrics.horizontalAdvance(QString::fromStdString(longName)));
  const int wide = tree->columnWidth(0);
  Form->ActivatePage(0);
  // Going back to the page of one-letter names doesn't shrink the column again.
  EXPECT_EQ(tree->columnWidth(0), wide);
}
