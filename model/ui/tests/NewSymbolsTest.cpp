// The new-symbol and read-identifier dialogs.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/LocalisedStrings.h"
#include "model/object/ZQMBSObject.h"
#include "model/ui/NewSymbols.h"
#include "platform/rtl/Format.h"
#include "platform/ui/Responder.h"
#include "platform/ui/testing/UiTesting.h"

using namespace zq;
using namespace zq::model;
using namespace zq::ui;
namespace t = zq::ui::testing;

namespace {

// A model with an older identifier "mass" and two new ones, a1 = 1 and
// a2 = a1*2, as an expression check leaves them.
struct TNewFixture {
  // Declared before the form so that it is destroyed after it: the form works on identifiers which
  // the model's list holds.
  TZQMBSObject model;
  TIdentifierList& list;
  TIdentifier* mass;
  TIdentifier* a1;
  TIdentifier* a2;
  TNewSymbolsFrm form{nullptr};
  TNewFixture() : list(*model.IdentifierList) {
    mass = list.AddIdentifier("mass", 5, true, posLast, "old");
    a1 = list.AddIdentifier("a1", 1, true, posLast, "");
    list.AddIdentifierExpression("a2", "a1*2", "", false);
    // The identifier is fetched by name after the call that adds it, so that the tests can look at
    // it directly.
    a2 = list.FindByName("a2");
    form.SetWizardProject(&model);
  }
  void Assign(bool Rename) {
    // The renaming switch is set before the rows are filled, so the grid is built with the right
    // number of fixed columns.
    form.SetCanRenameSymbols(Rename);
    // The older mass is left out on purpose: it gets no row, but its name is there to collide
    // with.
    form.AssignIdentifiers({a1, a2});
  }
  TStringGrid& Grid() { return *form.StringGrid; }
};

}  // namespace

TEST(NewSymbolsFrm, ShowsTheNewIdentifiers) {
  TNewFixture f;
  f.Assign(false);
  EXPECT_EQ(f.Grid().RowCount(), 3);
  EXPECT_EQ(f.Grid().Cells(0, 0), base::LocalisedStrings(736));
  EXPECT_EQ(f.Grid().Cells(0, 1), "a1");
  EXPECT_EQ(f.Grid().Cells(1, 1), "1");
  EXPECT_EQ(f.Grid().Cells(0, 2), "a2");
  EXPECT_EQ(f.Grid().FixedCols(), 1) << "without renaming the names are fixed";
  // The names as they were on arrival are kept apart from the grid, whose cells may be
  // overwritten.
  EXPECT_EQ(f.form.OldNewSymbols, (std::vector<std::string>{"a1", "a2"}));
  // The model has no pages here, yet the box holds one entry.
  EXPECT_EQ(f.form.cbSheets->Items().Count(), 1);
  // Names are not tested without renaming.
  TScriptedResponder r;
  // The same text in the same cell is refused with 214 once renaming is allowed, as the first case
  // of CellChecks shows.
  f.Grid().SetCells(0, 1, "t");
  EXPECT_TRUE(f.form.CheckCell(0, 1));
  EXPECT_TRUE(r.Messages.empty());
  f.form.Show();
  t::RenderToPng(f.form, "NewSymbolsFrm");
}

TEST(NewSymbolsFrm, CellChecks) {
  struct TCase {
    int col;
    std::string text;
    int message;  // 0: accepted
  };
  // Names are compared without regard to case, so A2 collides with the other new symbol a2. The
  // older name mass is accepted, because a new symbol may be merged into it. In the value column a
  // decimal comma is refused and an empty cell passes; the comment column takes any text.
  const TCase cases[] = {
      {0, "t", 214}, {0, "2x", 214}, {0, "begin", 212}, {0, "_x", 212}, {0, "A2", 737}, {0, "mass", 0},
      {1, "1,5", 215}, {1, "", 0}, {1, "2.5e3", 0}, {2, "anything, really", 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.col) + " " + c.text);
    // A fresh fixture for each case keeps a text refused in one from affecting the next.
    TNewFixture f;
    f.Assign(true);
    TScriptedResponder r;
    f.Grid().SetCells(c.col, 1, c.text);
    // CheckCell must agree with the table both ways: true without a message, false with exactly
    // one.
    EXPECT_EQ(f.form.CheckCell(c.col, 1), c.message == 0);
    if (c.message == 0) {
      EXPECT_TRUE(r.Messages.empty());
    } else {
      ASSERT_EQ(r.Messages.size(), 1u);
      EXPECT_EQ(r.Messages[0].Text, Format(base::LocalisedStrings(c.message), {c.text}));
      EXPECT_EQ(r.Messages[0].Type, platform::mtInformation);
    }
  }
}

TEST(NewSymbolsFrm, RenamingRewritesLaterExpressionsAndFiresTheEvents) {
  TNewFixture f;
  f.Assign(true);
  std::vector<std::string> renamed, replaced;
  // The old and the new name are joined into one string, so a swapped pair or an event too many
  // shows up in the comparison below.
  f.form.OnRenameIdentifier = [&](const std::string& o, const std::string& n, std::string&, std::vector<TObject*>&) {
    renamed.push_back(o + ">" + n);
    return 0;
  };
  f.form.OnReplaceSymbol = [&](const std::string& o, const std::string& n) {
    replaced.push_back(o + ">" + n);
    return 0;
  };
  TScriptedResponder r;
  r.OnModalForm([&](TCustomForm&) {
    f.Grid().SetCells(0, 1, "mass");
    f.Grid().SetCells(1, 1, "");
    f.Grid().SetCells(2, 1, "new mass");
    f.Grid().SetCol(2);
    t::MouseClick(*f.form.Button1);
  });
  EXPECT_EQ(f.form.ShowModal(), mrOk);
  // Only the row of a1 was edited, but a2 used it: a1*2 becomes mass*2, or the expression would
  // name a symbol that is gone.
  EXPECT_EQ(f.a2->Expression(), "mass*2");
  // One event of each kind is expected, because a2 kept its name.
  EXPECT_EQ(renamed, (std::vector<std::string>{"a1>mass"}));
  EXPECT_EQ(replaced, (std::vector<std::string>{"a1>mass"}));
  EXPECT_EQ(f.a1->Name(), "mass");
  EXPECT_EQ(f.a1->Value(), 0) << "an empty value is 0";
  // The older identifier of that name takes the new one's value and comment.
  EXPECT_EQ(f.mass->Value(), 0);
  EXPECT_EQ(f.mass->comment, "new mass");
}

TEST(NewSymbolsFrm, ANewPageIsAskedAndTakesTheNewRows) {
  TNewFixture f;
  f.Assign(false);
  TScriptedResponder r;
  // The answer is queued first, because the question about the page comes while the button click
  // inside the script is being handled.
  r.AnswerMessage(mrYes);
  r.OnModalForm([&](TCustomForm&) {
    f.form.cbSheets->SetCaption("Springs");
    t::MouseClick(*f.form.Button1);
  });
  EXPECT_EQ(f.form.ShowModal(), mrOk);
  ASSERT_EQ(r.Messages.size(), 1u);
  EXPECT_EQ(r.Messages[0].Text, Format(base::LocalisedStrings(982), {"Springs"}));
  ASSERT_EQ(f.list.Pages.Count(), 1);
  EXPECT_EQ(f.list.Pages[0], "Springs");
  // The page receives a1 and a2, the identifiers the window was given, and not the older mass.
  EXPECT_EQ(f.list.PageList(0)->Count(), 2);
}

TEST(NewSymbolsFrm, EscapeStillAppliesAndABadValueKeepsTheWindowOpen) {
  TNewFixture f;
  f.Assign(false);
  TScriptedResponder r;
  r.OnModalForm([&](TCustomForm&) {
    f.Grid().SetCells(1, 1, "7");
    f.Grid().SetCells(2, 1, "seven");
    f.form.SendKeyDown(VK_ESCAPE);
  });
  // The result is mrCancel although the edits were written to a1, so a caller must not read it as
  // "nothing has changed".
  EXPECT_EQ(f.form.ShowModal(), mrCancel);
  EXPECT_EQ(f.a1->Value(), 7);
  EXPECT_EQ(f.a1->comment, "seven");

  // A value that is no number: 317 and the window stays; once mended it
  // closes.
  TNewFixture g;
  g.Assign(false);
  // Shown without a modal loop, so that the test itself can call Close and then see whether the
  // window is still there.
  g.form.Show();
  g.Grid().SetCells(1, 2, "x1");
  g.Grid().SetCol(2);
  // The selection rests on the comment of row 1 while the bad value is in row 2, so closing has to
  // check the other rows and not just the current cell.
  g.Grid().SetRow(1);
  g.form.Close();
  EXPECT_TRUE(g.form.Visible());
  // The responder is shared with the first half of the test, so the count of one also shows that
  // Escape above raised no message.
  ASSERT_EQ(r.Messages.size(), 1u);
  EXPECT_EQ(r.Messages[0].Text, Format(base::LocalisedStrings(317), {"x1"}));
  EXPECT_EQ(r.Messages[0].Type, platform::mtError);
  g.Grid().SetCells(1, 2, "3");
  // The number 3 is good enough to let the window close, but it does not replace the formula of
  // a2.
  g.form.Close();
  EXPECT_FALSE(g.form.Visible());
  EXPECT_EQ(g.a2->Expression(), "a1*2") << "an expression identifier keeps its expression";
}

TEST(IdentNotFoundForm, TicksKeysAndInputStyle) {
  TIdentNotFoundForm form(nullptr);
  form.SetFoundList({"m = 2 (1)", "k = 3 (4)"});
  form.Memo2->Lines().Add("unknown");
  // The found values start out ticked, so accepting the window unchanged takes them all.
  EXPECT_TRUE(form.chkbNewValues->Checked(0));
  EXPECT_TRUE(form.chkbNewValues->Checked(1));
  form.N2->Click();
  EXPECT_FALSE(form.chkbNewValues->Checked(0));
  EXPECT_FALSE(form.chkbNewValues->Checked(1));
  form.N1->Click();
  EXPECT_TRUE(form.chkbNewValues->Checked(1));
  form.Show();
  t::RenderToPng(form, "IdentNotFoundForm");

  TScriptedResponder r;
  // Enter and Escape are sent to the form itself, and the modal result tells them apart.
  r.OnModalForm([](TCustomForm& f) { f.SendKeyDown(VK_RETURN); });
  EXPECT_EQ(form.ShowModal(), mrOk);
  r.OnModalForm([](TCustomForm& f) { f.SendKeyDown(VK_ESCAPE); });
  EXPECT_EQ(form.ShowModal(), mrCancel);

  // The caption is saved before the input style is switched on, because the switch moves it to the
  // left label and gives the right one text 2066.
  std::string right = form.Label2->Caption();
  form.SetValueList({"x = 1"});
  form.SetInputStyle(true);
  EXPECT_EQ(form.Label1->Caption(), right);
  EXPECT_EQ(form.Label2->Caption(), base::LocalisedStrings(2066));
  EXPECT_TRUE(form.chkbNewValues2->Visible());
  // The menu acts on the left list also when opened over the second one.
  form.N2->Click();
  EXPECT_FALSE(form.chkbNewValues->Checked(0));
  // The second list keeps its ticks, which it had from the moment it was filled.
  EXPECT_TRUE(form.chkbNewValues2->Checked(0));
}
