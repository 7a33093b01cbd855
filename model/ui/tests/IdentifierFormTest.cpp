// The identifier list window in its four modes, driven by the scripted
// responder, clicks and keys.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/LocalisedStrings.h"
#include "model/object/ZQMBSObject.h"
#include "model/ui/IdenEditForm.h"
#include "model/ui/IdentifierForm.h"
#include "platform/rtl/Format.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/Responder.h"
#include "platform/ui/ToolBars.h"
#include "platform/ui/testing/UiTesting.h"

using namespace zq;
using namespace zq::model;
using namespace zq::ui;
namespace t = zq::ui::testing;

namespace {

// m = 10 (mass), k = m*2, a page "springs" holding k.
struct TWindowFixture {
  // The model stands before the window because members are destroyed in reverse order: the window
  // goes first, while the list it shows still exists.
  TZQMBSObject model;
  TIdentifierList& list;
  TIdentifierForm window{nullptr};
  int changes = 0;
  TWindowFixture() : list(*model.IdentifierList) {
    list.AddIdentifierExpression("m", "10", "mass", true);
    list.AddIdentifierExpression("k", "m*2", "", true);
    // The page takes the same pointer that the list holds, not a second identifier, so k is one
    // object seen from two tabs.
    auto* page = new TListOf<TIdentifier>;
    page->Add(list.FindByName("k"));
    list.Pages.AddObject("springs", page);
    // The values are computed before the window reads them: with m = 10 the expression m*2 gives
    // the 20 that the tests expect in the value column.
    list.RefreshNumeric();
    // The counter is connected before the list is handed over, so an event fired while the window
    // fills would be counted. The tests that expect exactly one change after one action rely on
    // filling being silent.
    window.onChange = [this](TObject*) { ++changes; };
    window.SetIdentifierList(&list);
  }
  // Column first, then row. Row 0 holds the headings, so the identifier with index i in the whole
  // list stands in row i + 1.
  std::string Cell(int c, int r) const { return window.StringGrid->Cells(c, r); }
  void Select(int c, int r) { window.InitSelection(c, r); }
};

// Types into the dialog's boxes and presses Apply.
std::function<void(TCustomForm&)> Dialog(const std::string& Name, const std::string& Expr,
                                         const std::string& Comment = {}) {
  // The strings are captured by copy because the function runs later, when the dialog opens, and
  // by then the arguments of this call may be gone.
  return [=](TCustomForm& form) {
    // The cast to a reference throws std::bad_cast if another window opens instead, so a wrong
    // dialog fails the test at once.
    auto& d = dynamic_cast<TIdenEditForm&>(form);
    d.EditName->SetText(Name);
    d.EditExpr->SetText(Expr);
    // An empty comment leaves the box as the dialog filled it, so this helper cannot be used to
    // clear a comment.
    if (!Comment.empty()) d.EditComment->SetText(Comment);
    t::MouseClick(*d.Button1);
  };
}

}  // namespace

TEST(IdentifierForm, ShowsTheListAndItsPages) {
  TWindowFixture f;
  EXPECT_EQ(f.window.Caption(), base::LocalisedStrings(1374));
  // Tab 0 is the whole list and the pages follow it, so page i of the list is tab i + 1. With one
  // page there are two tabs.
  EXPECT_EQ(f.window.tcIdentifiers->Tabs().Count(), 2);
  EXPECT_EQ(f.window.tcIdentifiers->Tabs()[1], "springs");
  EXPECT_EQ(f.window.StringGrid->RowCount(), 3);
  EXPECT_EQ(f.Cell(0, 0), base::LocalisedStrings(261));
  EXPECT_EQ(f.Cell(3, 0), base::LocalisedStrings(408));
  EXPECT_EQ(f.Cell(0, 1), "m");
  EXPECT_EQ(f.Cell(1, 1), "10");
  // A plain number stands in the expression column and leaves the value column empty; an
  // expression such as m*2 shows its result there.
  EXPECT_EQ(f.Cell(2, 1), "");
  EXPECT_EQ(f.Cell(3, 1), "mass");
  EXPECT_EQ(f.Cell(1, 2), "m*2");
  EXPECT_EQ(f.Cell(2, 2), "20");
  // The whole list is no page, so it has no name to change. The button becomes available once a
  // page tab is selected.
  EXPECT_FALSE(f.window.tbtnRenameTab->Enabled());
  f.window.SelectTab(1);
  EXPECT_TRUE(f.window.tbtnRenameTab->Enabled());
  EXPECT_EQ(f.window.StringGrid->RowCount(), 2);
  EXPECT_EQ(f.Cell(0, 1), "k");
  t::RenderToPng(f.window, "IdentifierForm_input_page");
}

TEST(IdentifierForm, AnEmptyListShowsOneEmptyRowAndEnterAddsAnIdentifier) {
  TZQMBSObject model;
  TIdentifierForm window(nullptr);
  window.SetIdentifierList(model.IdentifierList.get());
  // One heading row plus one blank row: the grid keeps a row to stand on even when there is
  // nothing to list.
  EXPECT_EQ(window.StringGrid->RowCount(), 2);
  EXPECT_EQ(window.StringGrid->Cells(0, 1), "");
  TScriptedResponder r;
  std::string caption;
  // The script must be in place before the key is pressed, because the dialog opens and is
  // answered inside that call.
  r.OnModalForm([&](TCustomForm& form) {
    caption = form.Caption();
    // Dialog only builds the function, so it is called here at once with the form, after the
    // caption has been noted.
    Dialog("g", "9.81", "gravity")(form);
  });
  t::ShowAndActivate(window);
  window.InitSelection(0, 1);
  t::PressKey(*window.StringGrid, VK_RETURN);
  EXPECT_EQ(caption, base::LocalisedStrings(288));
  ASSERT_EQ(model.IdentifierList->Count(), 1);
  EXPECT_EQ(window.StringGrid->Cells(0, 1), "g");
  EXPECT_EQ(window.StringGrid->Cells(1, 1), "9.81");
  EXPECT_TRUE(window.Changed());
  EXPECT_TRUE(model.Modified());
}

TEST(IdentifierForm, NewInsertEditAndCancel) {
  TWindowFixture f;
  TScriptedResponder r;
  // A new identifier on the page tab goes to the page too.
  f.window.SelectTab(1);
  r.OnModalForm(Dialog("c", "3"));
  f.window.AddIdenExecute();
  EXPECT_EQ(f.list.Count(), 3);
  EXPECT_EQ(f.list.PageList(0)->Count(), 2);
  // The identifier went into both the list and the page, yet the window reports a single change.
  EXPECT_EQ(f.changes, 1);
  // Cancelled: removed again.
  r.AnswerModal(mrCancel);
  f.window.AddIdenExecute();
  EXPECT_EQ(f.list.Count(), 3);
  // Insert above the selected row of the whole list.
  f.window.SelectTab(0);
  // Row 2 of the whole list is k, with index 1. The new d takes that index and pushes k down, so
  // the list reads m, d, k, c.
  f.Select(0, 2);
  r.OnModalForm(Dialog("d", "4"));
  f.window.InsertIdenExecute();
  EXPECT_EQ(f.list.GetIdentifier(1)->Name(), "d");
  EXPECT_EQ(f.Cell(0, 2), "d");
  // Edit by double click on the comment column: focus on the comment.
  f.Select(3, 1);
  // The script records which box has the focus before it types, since pressing Apply ends the
  // dialog.
  bool onComment = false;
  r.OnModalForm([&](TCustomForm& form) {
    onComment = form.ActiveControl() == dynamic_cast<TIdenEditForm&>(form).EditComment;
    Dialog("m", "10", "heavy mass")(form);
  });
  std::vector<std::string> equated;
  // The event comes even though the expression stays 10 and the edit touches only the comment.
  // Typing in the integrator mode differs: there the displayed value entered again fires nothing.
  f.window.OnEquateSelected = [&](const std::string& n, double, TIdentifier*) {
    equated.push_back(n);
    return true;
  };
  f.window.StringGridDblClick();
  EXPECT_TRUE(onComment);
  EXPECT_EQ(f.list.FindByName("m")->comment, "heavy mass");
  EXPECT_EQ(f.Cell(3, 1), "heavy mass");
  EXPECT_EQ(equated, (std::vector<std::string>{"m"}));
  // An edit that creates an identifier above places it and refills.
  f.Select(1, 3);
  // This guards the row number used below: after the two additions k has moved from row 2 to row
  // 3.
  ASSERT_EQ(f.Cell(0, 3), "k");
  r.OnModalForm(Dialog("k", "m*spring"));
  f.window.EditIdenExecute();
  // The name spring was unknown, so the edit created it. It must stand before k, whose expression
  // now uses it, and therefore takes row 3 while k moves to row 4.
  EXPECT_EQ(f.Cell(0, 3), "spring");
  EXPECT_EQ(f.Cell(0, 4), "k");
}

TEST(IdentifierForm, DeleteWithItsQuestionsAndRefusals) {
  TWindowFixture f;
  TScriptedResponder r;
  // m is used by k: refused with 339 naming k.
  f.Select(0, 1);
  // The key goes to the grid as from a user, so the window has to be shown and active first. The
  // later deletions call the command directly.
  t::ShowAndActivate(f.window);
  t::PressKey(*f.window.StringGrid, VK_DELETE);
  ASSERT_EQ(r.Messages.size(), 1u);
  EXPECT_EQ(r.Messages[0].Text, Format(base::LocalisedStrings(339), {"m", "k"}));
  EXPECT_EQ(f.list.Count(), 2);
  // k may not be deleted: 341.
  f.list.FindByName("k")->CanDelete = false;
  // Nothing uses k, so the cleared CanDelete flag is the sole reason for this refusal.
  f.Select(0, 2);
  f.window.DelIdenExecute();
  EXPECT_EQ(r.Messages.back().Text, Format(base::LocalisedStrings(341), {"k"}));
  // Asked 340; No keeps it, Yes deletes it from the list and its page.
  f.list.FindByName("k")->CanDelete = true;
  // Answers are queued before the command runs, because the question is asked and answered inside
  // it.
  r.AnswerMessage(mrNo);
  f.window.DelIdenExecute();
  EXPECT_EQ(f.list.Count(), 2);
  TIdentifier* deleted = nullptr;
  // The pointer is only compared with null afterwards and must not be followed, since the
  // identifier may no longer exist once the deletion has run.
  f.window.OnDeleteIdentifier = [&](TObject* Sender) { deleted = static_cast<TIdentifier*>(Sender); };
  r.AnswerMessage(mrYes);
  f.window.DelIdenExecute();
  EXPECT_EQ(r.Messages.back().Text, Format(base::LocalisedStrings(340), {"k"}));
  EXPECT_NE(deleted, nullptr);
  EXPECT_EQ(f.list.Count(), 1);
  // A page entry left behind would point to a removed identifier, so the page has to lose k
  // together with the list.
  EXPECT_EQ(f.list.PageList(0)->Count(), 0);
  EXPECT_EQ(f.window.StringGrid->RowCount(), 2);
  EXPECT_TRUE(f.window.Changed());
}

TEST(IdentifierForm, PagesNewRenameChooseRemoveDelete) {
  TWindowFixture f;
  TScriptedResponder r;
  // A new page may repeat a name.
  r.OnModalForm([](TCustomForm& form) {
    EXPECT_EQ(form.Caption(), base::LocalisedStrings(337));
    // The dialog is accepted without typing, so the page takes the proposed name, text 368.
    form.SetModalResult(mrOk);
  });
  f.window.CreateNewTabExecute();
  ASSERT_EQ(f.list.Pages.Count(), 2);
  EXPECT_EQ(f.list.Pages[1], base::LocalisedStrings(368));
  // The new page is selected straight away: it has index 1 among the pages and so tab 2.
  EXPECT_EQ(f.window.TabIndex(), 2);
  // Rename.
  r.OnModalForm([](TCustomForm& form) {
    // The form is known here only as a TCustomForm, so its box is looked up by the component name.
    auto* edit = dynamic_cast<TEdit*>(form.FindComponent("Edit"));
    edit->SetText("masses");
    form.SetModalResult(mrOk);
  });
  f.window.EditTabNameExecute();
  EXPECT_EQ(f.list.Pages[1], "masses");
  EXPECT_EQ(f.window.tcIdentifiers->Tabs()[2], "masses");
  // Choose the page's identifiers: m moves to the right.
  r.OnModalForm([](TCustomForm& form) {
    auto& d = dynamic_cast<TDualListForm&>(form);
    EXPECT_EQ(d.Caption(), base::LocalisedStrings(856));
    // The new page is still empty, so both identifiers of the list are offered on the left.
    EXPECT_EQ(d.LeftList->Items().Count(), 2);
    // The item is found by its text, so the test does not depend on the order in which the names
    // are offered.
    d.LeftList->SetSelected(d.LeftList->Items().IndexOf("m"), true);
    t::MouseClick(*d.btnRight);
    t::MouseClick(*d.btnOK);
  });
  f.window.puSetSheetClick();
  ASSERT_EQ(f.list.PageList(1)->Count(), 1);
  EXPECT_EQ(f.Cell(0, 1), "m");
  // Remove from the page (not from the list).
  f.Select(0, 1);
  f.window.puRemoveIdenClick();
  EXPECT_EQ(f.list.PageList(1)->Count(), 0);
  EXPECT_EQ(f.list.Count(), 2);
  // Deleting the last page selects the one before it.
  r.AnswerMessage(mrYes);
  f.window.DeleteTabExecute();
  EXPECT_EQ(r.Messages.back().Text, Format(base::LocalisedStrings(346), {"masses"}));
  EXPECT_EQ(f.list.Pages.Count(), 1);
  // Tab 2 is gone and the selection falls back to tab 1, the page springs, not to the whole list.
  EXPECT_EQ(f.window.TabIndex(), 1);
}

TEST(IdentifierForm, TypedValuesInTheIntegratorMode) {
  TWindowFixture f;
  f.window.SetMode(imIntegrator);
  std::vector<double> equated;
  // The handler returns false, and m still receives the typed 12.5 below.
  f.window.OnEquateSelected = [&](const std::string&, double v, TIdentifier*) {
    equated.push_back(v);
    return false;
  };
  int changedEx = 0;
  f.window.onChangeEx = [&](TObject*) { ++changedEx; };
  TScriptedResponder r;
  t::ShowAndActivate(f.window);
  f.Select(1, 1);
  // Editing is switched for the selected cell, not for the grid as a whole: on for the number m
  // here, off for the expression k at the end of the test.
  EXPECT_TRUE(f.window.StringGrid->Options().Contains(goEditing));
  // Letters other than E are not taken.
  EXPECT_EQ(f.window.GridKeyPress(U'x'), 0u);
  // The return value is the key to pass on, and 0 swallows it. E is let through because numbers
  // may be written with an exponent.
  EXPECT_EQ(f.window.GridKeyPress(U'e'), U'e');
  // 1e is no number: 411 and the selection stays.
  f.window.StringGrid->SetEditText(1, 1, "1e");
  // Leaving the cell is what checks the text. A refusal makes FocusCell return false, the row
  // stays at 1 and m keeps its 10.
  EXPECT_FALSE(f.window.StringGrid->FocusCell(1, 2));
  ASSERT_EQ(r.Messages.size(), 1u);
  EXPECT_EQ(r.Messages[0].Text, base::LocalisedStrings(411));
  EXPECT_EQ(f.window.StringGrid->Row(), 1);
  EXPECT_EQ(f.list.FindByName("m")->Value(), 10);
  // The displayed value again: no event.
  f.window.StringGrid->SetEditText(1, 1, "10");
  // The text equals what the cell already shows, so the move is allowed and neither the equate
  // event nor the change event is fired.
  EXPECT_TRUE(f.window.StringGrid->FocusCell(1, 2));
  EXPECT_TRUE(equated.empty());
  EXPECT_EQ(f.changes, 0);
  // A new value by Enter.
  f.Select(1, 1);
  f.window.StringGrid->SetEditText(1, 1, "12.5");
  t::PressKey(*f.window.StringGrid, VK_RETURN);
  EXPECT_EQ(f.list.FindByName("m")->Value(), 12.5);
  EXPECT_EQ(equated, (std::vector<double>{12.5}));
  EXPECT_EQ(f.changes, 1);
  EXPECT_EQ(changedEx, 1);
  // The new value reaches the dependent rows at once: k = m*2 = 12.5*2 = 25.
  EXPECT_EQ(f.Cell(2, 2), "25");
  // The expression identifier's cell is not editable.
  f.Select(1, 2);
  EXPECT_FALSE(f.window.StringGrid->Options().Contains(goEditing));
  t::RenderToPng(f.window, "IdentifierForm_integrator");
}

TEST(IdentifierForm, IncrementalSearchDrivenByTheTimer) {
  TZQMBSObject model;
  // The names fill rows 1 to 3 in this order. Both mb and mass begin with m, so the second letter
  // decides between them.
  for (const char* n : {"a", "mb", "mass"}) model.IdentifierList->AddIdentifier(n, 1, true, posLast, "");
  TIdentifierForm window(nullptr);
  window.SetIdentifierList(model.IdentifierList.get());
  window.InitSelection(0, 1);
  window.GridKeyPress(U'm');
  EXPECT_TRUE(window.TimerSearch->Enabled());
  window.GridKeyPress(U'a');
  // The letters are joined to "ma", which passes over mb in row 2 and finds mass in row 3.
  EXPECT_EQ(window.StringGrid->Row(), 3);
  // The tick ends the search: the timer stops and the typed letters are dropped. The next a
  // therefore starts a new search and finds row 1 instead of extending "ma".
  window.TimerSearch->Tick();
  EXPECT_FALSE(window.TimerSearch->Enabled());
  window.GridKeyPress(U'a');
  EXPECT_EQ(window.StringGrid->Row(), 1);
}

TEST(IdentifierForm, ReorderingByDragKeepsTheDependenceOrder) {
  TWindowFixture f;
  f.list.AddIdentifierExpression("z", "5", "", true);  // m, k, z
  // The identifier z was added behind the window's back, so the grid is filled again before its
  // rows are used.
  f.window.Init();
  f.window.StartRowDrag(2);  // k
  EXPECT_FALSE(f.window.StringGridDragOver(1)) << "k above m, which it uses";
  // Nothing links k and z, so k may move past z.
  EXPECT_TRUE(f.window.StringGridDragOver(3));
  f.window.StartRowDrag(1);  // m
  EXPECT_FALSE(f.window.StringGridDragOver(2)) << "m below k, which uses it";
  // Row 3 is refused although z does not use m: on the way down m would also pass k, which does.
  EXPECT_FALSE(f.window.StringGridDragOver(3));
  f.window.StartRowDrag(3);  // z
  EXPECT_TRUE(f.window.StringGridDragOver(1));
  f.window.StringGridDragDrop(1);
  EXPECT_EQ(f.Cell(0, 1), "z");
  // The list itself is reordered, not just the grid, and the whole move counts as one change.
  EXPECT_EQ(f.list.GetIdentifier(0)->Name(), "z");
  EXPECT_EQ(f.changes, 1);
  // Not on a page tab.
  f.window.SelectTab(1);
  f.window.StartRowDrag(1);
  EXPECT_FALSE(f.window.StringGridDragOver(2));
}

TEST(IdentifierForm, CopyAndHints) {
  TWindowFixture f;
  f.window.CopyAllClick();
  // The copied lines differ from the grid for a plain number: m has an empty expression field and
  // 10 in the value field. An empty comment still keeps its separator, so k ends in " ; ".
  EXPECT_EQ(Clipboard().AsText(), base::LocalisedStrings(261) + " ; " + base::LocalisedStrings(785) + " ; " +
                                      base::LocalisedStrings(335) + " ; " + base::LocalisedStrings(408) +
                                      "\nm ;  ; 10 ; mass\nk ; m*2 ; 20 ; \n");
  f.Select(1, 1);
  t::ShowAndActivate(f.window);
  t::PressKey(*f.window.StringGrid, 'C', TShiftState{ssCtrl});
  // With a cell selected Ctrl+C copies that cell alone, here m's 10, and replaces the whole table
  // copied before.
  EXPECT_EQ(Clipboard().AsText(), "10");
  f.window.StringGridMouseMove(0, 2);
  // The hint leaves out what is missing: k has no comment, so no quotes appear, and m is a plain
  // number, so its value is given once.
  EXPECT_EQ(f.window.StringGrid->Hint(), "k = m*2 = 20");
  f.window.StringGridMouseMove(0, 1);
  EXPECT_EQ(f.window.StringGrid->Hint(), "m = 10 'mass'");
}

TEST(IdentifierForm, IdentifierFilesThroughTheFileDialogs) {
  TWindowFixture f;
  TScriptedResponder r;
  std::string file = (std::filesystem::temp_directory_path() / "idwin_test.clc").string();
  // A file left by an earlier run that stopped early would make the existence check below pass
  // without a save.
  std::filesystem::remove(file);
  r.AnswerFile(file);
  f.window.btnIdensSaveClick();
  ASSERT_EQ(r.FileRequests.size(), 1u);
  EXPECT_EQ(r.FileRequests[0].Mode, platform::TFileDialogMode::Save);
  EXPECT_TRUE(std::filesystem::exists(file));
  EXPECT_FALSE(f.window.Changed());

  TZQMBSObject other;
  TIdentifierForm window(nullptr);
  window.SetIdentifierList(other.IdentifierList.get());
  // The flag is raised by hand so that the check after reading shows that loading a file clears
  // it.
  window.SetChanged(true);
  r.AnswerFile(file);
  window.btnIdensReadClick();
  EXPECT_EQ(other.IdentifierList->Count(), 2);
  // The page travels with the file: the other window, which had no pages, now has the whole list
  // and one page tab.
  EXPECT_EQ(window.tcIdentifiers->Tabs().Count(), 2);
  EXPECT_EQ(window.StringGrid->Cells(0, 2), "k");
  EXPECT_FALSE(window.Changed());
  std::filesystem::remove(file);
}

TEST(IdentifierForm, ModesAndClosing) {
  TWindowFixture f;
  EXPECT_TRUE(f.window.miShowIdentElements->Visible());
  EXPECT_EQ(f.window.StringGrid->PopupMenu(), f.window.pupIdentifiers);
  f.window.SetMode(imIntegrator);
  EXPECT_FALSE(f.window.ToolBar->Visible());
  EXPECT_EQ(f.window.StringGrid->PopupMenu(), f.window.puTools);
  f.window.SetMode(imReadOnly);
  EXPECT_EQ(f.window.StringGrid->PopupMenu(), nullptr);
  EXPECT_FALSE(f.window.AutoRefresh());
  t::RenderToPng(f.window, "IdentifierForm_readonly");

  // Closing in the modelling program hides the window.
  TIdentifierForm::ModellingProgram = true;
  // The window is still read-only from the checks above, so it is put back into the input mode
  // before closing is tried.
  f.window.SetMode(imInput);
  t::ShowAndActivate(f.window);
  f.window.Close();
  EXPECT_FALSE(f.window.Visible());
  // The switch is static and so shared by every window in the process. Left on, it would change
  // how the windows of later tests close, such as the calculator, which must be destroyed.
  TIdentifierForm::ModellingProgram = false;
}

TEST(IdentifierForm, CalculatorAsksBeforeClosingWithChanges) {
  auto* own = new TIdentifierList;
  own->AddIdentifier("x", 1, true, posLast, "");
  // Closing this window frees it together with its list, so both are created with new and the test
  // never deletes them.
  auto* window = new TIdentifierForm(nullptr);
  window->SetIdentifierList(own);
  window->SetMode(imInstrument);
  EXPECT_EQ(window->Caption(), base::LocalisedStrings(1595));
  EXPECT_TRUE(window->btnAlwaysOnTop->Visible());
  window->btnAlwaysOnTop->Click();
  // The flag and the pressed look of the button have to change together on each click.
  EXPECT_TRUE(window->AlwaysOnTop);
  EXPECT_TRUE(window->btnAlwaysOnTop->Down());
  window->btnAlwaysOnTop->Click();
  EXPECT_FALSE(window->AlwaysOnTop);
  t::RenderToPng(*window, "IdentifierForm_calculator");
  window->SetChanged(true);
  TScriptedResponder r;
  // Cancel keeps the window open with its changes; No, further down, lets it close. The question
  // comes only because the changed flag was set above.
  r.AnswerMessage(mrCancel);
  t::ShowAndActivate(*window);
  window->Close();
  ASSERT_EQ(r.Messages.size(), 1u);
  EXPECT_EQ(r.Messages[0].Text, base::LocalisedStrings(343));
  EXPECT_TRUE(window->Visible());
  bool destroyed = false;
  window->OnDestroyWindow = [&](TObject*) { destroyed = true; };
  r.AnswerMessage(mrNo);
  window->Close();
  EXPECT_TRUE(destroyed);
  // The freeing waits for pending events to be handled, so the window pointer must not be used
  // from here on.
  t::Settle();  // the window and its own list are freed
}

// In a dock narrower than its buttons need the tool bar's buttons go on in a
// second row inside the window, all of them whole; the grid starts below the
// bar. Wide, they stand in one row.
TEST(IdentifierForm, ToolBarWrapsInANarrowDock) {
  TWindowFixture f;
  f.window.SetMode(imInput);
  t::ShowAndActivate(f.window);
  f.window.SetClientSize(180, 300);
  // The new size reaches the bar's layout through pending events, so they are handled before any
  // position is read.
  t::Settle();
  TToolBar* bar = f.window.ToolBar;
  ASSERT_TRUE(bar->Visible());
  // The bar is no wider than the window, so a button found inside the bar is inside the window as
  // well.
  ASSERT_LE(bar->Width(), 180);
  // Counts the rows as the number of different top edges among the visible buttons, and on the way
  // checks that each of these lies wholly within the bar.
  auto rows = [bar] {
    std::set<int> tops;
    for (int i = 0; i < bar->ButtonCount(); ++i) {
      TControl* c = bar->Items(i);
      // Hidden buttons keep some position too, and counting them could add a row that nobody sees.
      if (!c->Visible()) continue;
      SCOPED_TRACE(c->Name());
      EXPECT_GE(c->Left(), 0);
      EXPECT_LE(c->Left() + c->Width(), bar->Width());
      EXPECT_LE(c->Top() + c->Height(), bar->Height());
      tops.insert(c->Top());
    }
    return tops.size();
  };
  // Eight buttons of 24 pixels and two gaps of 6 need 206 pixels besides
  // the bar's 2-pixel edges: more than a 180-pixel window has.
  EXPECT_EQ(rows(), 2u);
  EXPECT_GE(f.window.tcIdentifiers->Top(), bar->Top() + bar->Height());
  t::RenderToPng(f.window, "IdentifierForm_narrow_dock");

  f.window.SetClientSize(500, 300);
  t::Settle();
  EXPECT_EQ(rows(), 1u);
  // The bar also gives back the height of the second row when the window becomes wide again.
  EXPECT_EQ(bar->Height(), TToolBar::ButtonHeight + 2);
}
