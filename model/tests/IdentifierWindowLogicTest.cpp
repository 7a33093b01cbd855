// What the identifier list window does with a list, without the window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/LocalisedStrings.h"
#include "expr/ExpressionText.h"
#include "model/elements/IdentifierWindowLogic.h"
#include "model/object/ZQCustomObject.h"
#include "model/tests/IdentifierTestUtils.h"
#include "model/tests/ScannedModelFixture.h"
#include "platform/Dialogs.h"
#include "platform/rtl/Format.h"

using namespace zq;
using namespace zq::model;
using namespace zq::model::testing;

namespace {

using TModel = TScannedModel;

// Answers questions in order and records every message.
struct TMessages {
  std::vector<platform::TMessageRequest> Seen;
  std::vector<int> Answers;
  platform::TMessageHandler Old;
  // Answers are used up from the front, one for each message. When none is left the reply is mrOk,
  // so plain notices need no entry of their own.
  explicit TMessages(std::vector<int> A = {}) : Answers(std::move(A)) {
    Old = platform::SetMessageHandler([this](const platform::TMessageRequest& r) {
      Seen.push_back(r);
      int a = platform::mrOk;
      if (!Answers.empty()) {
        a = Answers.front();
        Answers.erase(Answers.begin());
      }
      return platform::TMessageAnswer{a, false};
    });
  }
  ~TMessages() { platform::SetMessageHandler(Old); }
};

}  // namespace

TEST(IdentifierWindowTexts, ValuesAsTheGridShowsThem) {
  struct TCase {
    double v;
    const char* text;
  };
  // The limits lie at 10000 and 0.0001, both already shown with an exponent: 9999.5 and 0.00012
  // are still written plainly. The sign does not matter, and eight significant digits remain, so
  // -123456789 becomes -1.2345679E+8.
  const TCase cases[] = {
      {0, "0"},           {12345, "1.2345000E+4"}, {10000, "1.0000000E+4"}, {9999.5, "9999.5"},
      {0.0001, "1.0000000E-4"}, {0.00012, "0.00012"}, {-123456789, "-1.2345679E+8"}, {1.0 / 3, "0.33333333"},
  };
  for (const TCase& c : cases) EXPECT_EQ(IdentifierTableValue(c.v), c.text) << c.v;
  // This form fills the exponent up to four digits; a number that needs no exponent stays as it
  // is.
  EXPECT_EQ(GeneralWithLongExponent(1.5e-7, 6), "1.5E-0007");
  EXPECT_EQ(GeneralWithLongExponent(2.5, 6), "2.5");
}

TEST(IdentifierWindowTexts, RowsHintsAndTheCopiedTable) {
  TIdentifierList list;
  TIdentifier* m = Add(list, "m", "10", "mass");
  TIdentifier* k = Add(list, "k", "m*2");
  list.RefreshNumeric();
  // The callback supplies the third cell of the numeric m, while k, having a formula, shows its
  // computed 10*2 = 20 there instead.
  TIdentifierPageRows rows = IdentifierPageRows(list, 0, [](TIdentifier*) { return std::string("special"); });
  ASSERT_EQ(rows.Cells.size(), 2u);
  EXPECT_EQ(rows.Cells[0], (TIdentifierRowCells{"m", "10", "special", "mass"}));
  EXPECT_EQ(rows.Cells[1], (TIdentifierRowCells{"k", "m*2", "20", ""}));
  EXPECT_EQ(m->ValueInTable, 10);
  EXPECT_EQ(IdentifierHint(m), "m = 10 'mass'");
  EXPECT_EQ(IdentifierHint(k), "k = m*2 = 20");
  EXPECT_EQ(IdentifierHint(nullptr), "");
  EXPECT_EQ(IdentifierCopyValue(k), "20");
  // The header goes in as an ordinary first row, which moves m to row 1.
  rows.Cells.insert(rows.Cells.begin(), TIdentifierRowCells{"Name", "Expression", "Values", "Comment"});
  // With its third cell empty, the number of m is written under Values and its Expression column
  // stays blank; k has both cells filled and keeps both.
  rows.Cells[1][2] = "";
  EXPECT_EQ(IdentifierTableText(rows.Cells),
            "Name ; Expression ; Values ; Comment\nm ;  ; 10 ; mass\nk ; m*2 ; 20 ; \n");
  // A value shown rounded is what ValueInTable holds.
  m->SetValue(1.0 / 3);
  // Building the rows also sets ValueInTable, to the number as displayed and not to the full 1/3.
  IdentifierPageRows(list, 0);
  EXPECT_EQ(m->ValueInTable, 0.33333333);
}

TEST(IdentifierWindowDelete, RefusalsAndQuestions) {
  TModel model;
  TIdentifierList& list = *model.IdentifierList;
  TIdentifier* m = Add(list, "m", "10");
  Add(list, "k", "m*2");
  Add(list, "q", "m+k");
  {
    TMessages msgs;
    // Refused at once, without a question: the single message lists the identifiers that use m,
    // one on each line.
    EXPECT_FALSE(DeleteIdentifierAsked(list, m));
    ASSERT_EQ(msgs.Seen.size(), 1u);
    EXPECT_EQ(msgs.Seen[0].Text, Format(base::LocalisedStrings(339), {"m", "k\nq"}));
  }
  TIdentifier* q = list.FindByName("q");
  // Nothing uses q, so only this flag can cause the refusal that follows.
  q->CanDelete = false;
  {
    TMessages msgs;
    EXPECT_FALSE(DeleteIdentifierAsked(list, q));
    EXPECT_EQ(msgs.Seen.at(0).Text, Format(base::LocalisedStrings(341), {"q"}));
  }
  q->CanDelete = true;
  {
    // Nothing stands in the way any more, so the user is asked, and No keeps all three
    // identifiers.
    TMessages msgs({platform::mrNo});
    EXPECT_FALSE(DeleteIdentifierAsked(list, q));
    EXPECT_EQ(msgs.Seen.at(0).Text, Format(base::LocalisedStrings(340), {"q"}));
    EXPECT_EQ(list.Count(), 3);
  }
}

TEST(IdentifierWindowDelete, UsesInElementsBecomeTheNumber) {
  TModel model;
  TIdentifierList& list = *model.IdentifierList;
  TIdentifier* d = Add(list, "d", "-1.5");
  // The identifier is also entered on a page, to check that deleting it clears the page as well as
  // the list.
  auto* page = new TListOf<TIdentifier>;
  page->Add(d);
  list.Pages.AddObject("p", page);
  model.AddElement("spring", "d*2");
  model.AddElement("damper", "3+d");
  std::vector<std::string> deletedNames;
  list.OnDeleteIdentifier = [&](const std::string& n, const std::string& v) { deletedNames.push_back(n + "=" + v); };
  TIdentifier* before = nullptr;
  {
    // Yes to deleting, Yes to replacing the uses; the third message only informs and gets the
    // default mrOk.
    TMessages msgs({platform::mrYes, platform::mrYes});
    EXPECT_TRUE(DeleteIdentifierAsked(list, d, [&](TIdentifier* I) { before = I; }));
    ASSERT_EQ(msgs.Seen.size(), 3u);
    EXPECT_EQ(msgs.Seen[1].Type, platform::mtConfirmation);
    EXPECT_EQ(msgs.Seen[2].Type, platform::mtInformation);
    // The arguments are the name, the number of uses in all, and the elements with the uses in
    // each.
    EXPECT_EQ(msgs.Seen[1].Text, Format(base::LocalisedStrings(344), {"d", "2", "spring(1), damper(1)"}));
  }
  EXPECT_EQ(before, d);
  // The negative number is put in brackets; without them the second element would read 3+-1.5.
  EXPECT_EQ(model.Elements[0]->Expression, "(-1.5)*2");
  EXPECT_EQ(model.Elements[1]->Expression, "3+(-1.5)");
  EXPECT_EQ(deletedNames, (std::vector<std::string>{"d=(-1.5)"}));
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.PageList(0)->Count(), 0);

  // No to the question of the uses keeps everything.
  TIdentifier* e = Add(list, "e", "4");
  model.AddElement("mass", "e");
  // Yes to deleting but No to replacing the uses: the whole deletion is dropped, not just the
  // replacement.
  TMessages msgs({platform::mrYes, platform::mrNo});
  EXPECT_FALSE(DeleteIdentifierAsked(list, e));
  EXPECT_EQ(model.Elements[2]->Expression, "e");
  EXPECT_EQ(list.Count(), 1);
}

TEST(IdentifierWindowValues, TypedValues) {
  TIdentifierList list;
  TIdentifier* m = Add(list, "m", "10");
  // Sets ValueInTable to 10, as if the grid had shown m before the typing starts.
  IdentifierPageRows(list, 0);
  TMessages msgs;
  // An exponent without digits is no number: the error is shown and m keeps 10.
  EXPECT_EQ(TakeTypedValue(m, "1e"), TTypedValue::Refused);
  ASSERT_EQ(msgs.Seen.size(), 1u);
  EXPECT_EQ(msgs.Seen[0].Text, base::LocalisedStrings(411));
  EXPECT_EQ(msgs.Seen[0].Type, platform::mtError);
  EXPECT_EQ(m->Value(), 10);
  // The same number typed again is no change, so a caller can skip what follows a new value.
  EXPECT_EQ(TakeTypedValue(m, "10"), TTypedValue::Unchanged);
  EXPECT_EQ(TakeTypedValue(m, "2.5e1"), TTypedValue::Changed);
  EXPECT_EQ(m->Value(), 25);
  EXPECT_EQ(m->ValueInTable, 25);
  // Of the letters only e and E pass, as they can begin an exponent. The filter looks at single
  // characters, so "1e" gets through it and is refused later.
  for (char32_t c : {U'0', U'.', U'-', U'+', U'e', U'E'}) EXPECT_TRUE(TypedValueCharAllowed(c));
  for (char32_t c : {U'a', U'x', U'Z', U'ж'}) EXPECT_FALSE(TypedValueCharAllowed(c));
}

TEST(IdentifierWindowReorder, MovesKeepTheDependenceOrder) {
  TIdentifierList list;
  Add(list, "a", "1");
  Add(list, "b", "a*2");
  Add(list, "c", "3");
  Add(list, "d", "b+c");
  list.RefreshNumeric();
  struct TCase {
    int from, to;
    bool ok;
  };
  const TCase cases[] = {
      {1, 0, false},  // b above a, which it uses
      {0, 1, false},  // a below b, which uses it
      {0, 3, false},
      {2, 0, true},   // c uses nothing
      {3, 2, true},   // d above c... no: d uses c
      {1, 2, true},   // b below c
      {2, 3, false},  // c below d, which uses it
  };
  for (const TCase& c : cases) {
    // The move from 3 to 2 is expected to fail, since d is b+c and may not stand above c.
    bool expect = c.ok && !(c.from == 3 && c.to == 2);
    EXPECT_EQ(CanMoveIdentifier(list, c.from, c.to), expect) << c.from << "->" << c.to;
    // The question may move identifiers to find its answer, but the list must look untouched
    // afterwards, whatever the result.
    EXPECT_EQ(Names(list), (std::vector<std::string>{"a", "b", "c", "d"})) << "the trial moves back";
  }
  // c needs nothing above it and may go to the top; d is still 1*2+3 = 5.
  MoveIdentifier(list, 2, 0);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"c", "a", "b", "d"}));
  EXPECT_EQ(list.FindByName("d")->Value(), 5);
}

TEST(IdentifierWindowSearch, TypedCharactersWithinOneSecond) {
  TIdentifierList list;
  for (const char* n : {"a", "mb", "mass"}) Add(list, n, "1");
  TIdentifierSearch search;
  // The result is one more than the index in the list: mb, at index 1, gives 2.
  EXPECT_EQ(search.Type(list, U'm', 0, 1), 2);
  // The a joins the m typed before, so "ma" is looked for and mb no longer fits.
  EXPECT_EQ(search.Type(list, U'a', 0, 2), 3);
  // Ends the typed text, as a pause would. The next a begins a new search and finds the identifier
  // a in place of continuing "ma".
  search.Expire();
  EXPECT_EQ(search.Type(list, U'a', 0, 3), 1);
}
