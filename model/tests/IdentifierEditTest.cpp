// The Apply test of the identifier dialog and Modify around it, without
// windows: the dialog is a scripted function here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/LocalisedStrings.h"
#include "expr/Interpreter.h"
#include "model/elements/IdentifierEdit.h"
#include "model/elements/ModelVariables.h"
#include "model/object/ZQMBSObject.h"
#include "model/tests/IdentifierTestUtils.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"

using namespace zq;
using namespace zq::model;
using namespace zq::model::testing;

namespace {

// The state of an identifier before a check. Comparing it with a second snapshot shows that a
// refused edit has put everything back.
struct TSnapshot {
  std::string Name, Expression;
  bool Enabled;
  double Value;
  // The value is read at its address, not through Value(), so taking a snapshot computes nothing
  // and cannot alter what it records.
  explicit TSnapshot(TIdentifier* I)
      : Name(I->Name()), Expression(I->Expression()), Enabled(I->Enabled), Value(*I->GetValueAddress()) {}
  bool operator==(const TSnapshot&) const = default;
};

// A model with a, b and a model variable "speed".
struct TEditFixture {
  TZQMBSObject model;
  TIdentifierList& list;
  TIdentifier* a;
  TIdentifier* b;
  // The initial state the tests count on: a = 10, and b = 20 below it. The variable "speed" is
  // there because its name may not be given to an identifier.
  TEditFixture() : list(*model.IdentifierList) {
    a = Add(list, "a", "10", "first");
    b = Add(list, "b", "a*2");
    auto* v = new TZQVariable(&model);
    v->SetName("speed");
    model.VarList.Add(v);
    list.RefreshNumeric();
  }
};

// Replaces the dialog by a function for the lifetime of the object.
struct TScriptedEditDialog {
  // The dialog that was set before; the destructor puts it back, so scripted dialogs must end in
  // the reverse order of their creation.
  TIdentifierEditDialog Old;
  std::vector<TIdentifierEditRequest> Requests;
  explicit TScriptedEditDialog(std::function<TIdentifierEditAnswer(const TIdentifierEditRequest&)> F) {
    // The request is stored before F answers, so Requests also shows calls that were cancelled.
    Old = SetIdentifierEditDialog([this, F](const TIdentifierEditRequest& r) {
      Requests.push_back(r);
      return F(r);
    });
  }
  ~TScriptedEditDialog() { SetIdentifierEditDialog(Old); }
};

// A dialog that types these texts and presses Apply once (OK when the test
// passes, cancelled otherwise).
TIdentifierEditAnswer TypeAndApply(const TIdentifierEditRequest& r, const std::string& N, const std::string& E,
                                   const std::string& C) {
  double held = 0;
  TIdentifierEditCheck c = CheckIdentifierEdit(r.Identifier, N, E, held);
  // The texts are returned even after a refusal; Passed alone decides whether they count.
  // NewWereAdded is handed on so that Modify can tell a change of several identifiers from a
  // change of one.
  return TIdentifierEditAnswer{c.Passed, N, E, C, c.NewWereAdded};
}

}  // namespace

TEST(IdentifierEditCheck, NameRefusalsNameTheirTextFocusAndCaret) {
  struct TCase {
    std::string name;
    int text;
    int caret;
  };
  // Carets count from 0: in "ab-c" the minus sign is at 2. The leading blank makes " Pi" a
  // malformed name (330) before it can be recognised as pi (1194), and B clashes with b because
  // case is ignored.
  const TCase cases[] = {
      {"2x", 330, 0}, {"ab-c", 330, 2}, {"end", 332, 0}, {"end_", 332, 0}, {"_a", 332, 0},
      {"E", 1193, 0}, {" Pi", 330, 0},  {"pi", 1194, 0}, {"B", 331, 0},    {"speed", 1510, 0},
  };
  for (const TCase& c : cases) {
    TEditFixture f;
    TSnapshot before(f.a);
    // A value no case would produce, so a later -1 proves that a refused name never reaches the
    // trial that fills held.
    double held = -1;
    TIdentifierEditCheck r = CheckIdentifierEdit(f.a, c.name, "10", held);
    EXPECT_FALSE(r.Passed) << c.name;
    EXPECT_EQ(r.TextNumber, c.text) << c.name;
    EXPECT_EQ(r.Focus, maName) << c.name;
    EXPECT_EQ(r.Caret, c.caret) << c.name;
    // These texts take the refused name as an argument, so the finished message can be compared;
    // for 330 the number, focus and caret are enough.
    if (c.text == 331 || c.text == 332 || c.text == 1193 || c.text == 1194 || c.text == 1510)
      EXPECT_EQ(r.Message, Format(base::LocalisedStrings(c.text), {c.name})) << c.name;
    EXPECT_EQ(TSnapshot(f.a), before) << c.name;
    EXPECT_EQ(held, -1) << c.name;
  }
}

TEST(IdentifierEditCheck, RenamingOntoAnotherIdentifierLeavesItFindable) {
  TEditFixture f;
  double held = 0;
  // b takes the name of a, which is refused. The two checks after it make sure that b is still
  // enabled and still found by its own name.
  TIdentifierEditCheck r = CheckIdentifierEdit(f.b, "a", "a*2", held);
  EXPECT_EQ(r.TextNumber, 331);
  EXPECT_EQ(f.list.FindByName("b"), f.b);
  EXPECT_TRUE(f.b->Enabled);
  // Its own name, in another case, is no clash.
  EXPECT_TRUE(CheckIdentifierEdit(f.b, "B", "a*2", held).Passed);
}

TEST(IdentifierEditCheck, ExpressionRefusals) {
  TEditFixture f;
  double held = 0;
  // A use of itself: text 328, focus on the name.
  TIdentifierEditCheck self = CheckIdentifierEdit(f.a, "a", "a+1", held);
  EXPECT_EQ(self.TextNumber, 328);
  EXPECT_EQ(self.Focus, maName);
  // A use of an identifier below: the interpreter's error 13, caret at it.
  TSnapshot before(f.a);
  // b is below a. It starts at position 2 of "3*b", so the caret may stand just before it or just
  // after it.
  TIdentifierEditCheck below = CheckIdentifierEdit(f.a, "a", "3*b", held);
  EXPECT_FALSE(below.Passed);
  EXPECT_EQ(below.ErrorCode, 13);
  EXPECT_EQ(below.Message, expr::ExpressionErrorText(13, {}));
  EXPECT_EQ(below.Focus, maExpression);
  EXPECT_GE(below.Caret, 2);
  EXPECT_LE(below.Caret, 3);
  EXPECT_EQ(TSnapshot(f.a), before);
  // A syntax error: the interpreter's text, caret before the error.
  TIdentifierEditCheck syntax = CheckIdentifierEdit(f.b, "b", "a*)", held);
  EXPECT_FALSE(syntax.Passed);
  // The exact code is left open; what counts is that the message shown belongs to whichever code
  // was returned.
  EXPECT_NE(syntax.ErrorCode, 0);
  EXPECT_EQ(syntax.Message, expr::ExpressionErrorText(syntax.ErrorCode, {}));
  EXPECT_EQ(syntax.Focus, maExpression);
  EXPECT_EQ(f.b->Expression(), "a*2");
  EXPECT_EQ(Names(f.list), (std::vector<std::string>{"a", "b"})) << "a refusal creates nothing";
}

TEST(IdentifierEditCheck, UndefinedNamesBecomeIdentifiersAboveAndModifyReportsIt) {
  TEditFixture f;
  TScriptedEditDialog dialog([](const TIdentifierEditRequest& r) { return TypeAndApply(r, "b", "q*2", ""); });
  // q does not exist yet, so the check creates it above b. Two identifiers have changed, which
  // Modify reports as imMultyModified and not as imModified.
  EXPECT_EQ(f.b->Modify(maExpression, immEdit), imMultyModified);
  EXPECT_EQ(Names(f.list), (std::vector<std::string>{"a", "q", "b"}));
  // A created identifier starts with 0 until someone gives it a value.
  EXPECT_EQ(f.list.FindByName("q")->Value(), 0);
  EXPECT_EQ(f.b->Expression(), "q*2");
  ASSERT_EQ(dialog.Requests.size(), 1u);
  EXPECT_EQ(dialog.Requests[0].ActiveMode, maExpression);
}

TEST(IdentifierEditCheck, ASmallerNumberIsTriedOnTheIdentifiersBelow) {
  TZQMBSObject model;
  TIdentifierList& list = *model.IdentifierList;
  TIdentifier* a = Add(list, "a", "10");
  // Depends on the size of a: with 10 it is the root of 5, with 2 it would be the root of -3.
  TIdentifier* c = Add(list, "c", "sqrt(a-5)");
  list.RefreshNumeric();
  double held = 0;
  // The text "2" is correct in itself; the refusal comes from trying it on c below.
  TIdentifierEditCheck r = CheckIdentifierEdit(a, "a", "2", held);
  EXPECT_FALSE(r.Passed);
  EXPECT_EQ(r.ErrorCode, expr::ieSqrtNegative);
  // The expression that failed is added in quotes, since it belongs to another identifier than the
  // one being edited.
  EXPECT_EQ(r.Message, expr::ExpressionErrorText(expr::ieSqrtNegative, {}) + " \"sqrt(a-5)\"");
  EXPECT_EQ(r.Focus, maExpression);
  // held has taken the value a had before the trial. Afterwards a and c are as they were: 10 and
  // the root of 5.
  EXPECT_EQ(held, 10);
  EXPECT_EQ(a->Expression(), "10");
  EXPECT_EQ(a->Value(), 10);
  EXPECT_DOUBLE_EQ(c->Value(), std::sqrt(5.0));

  // A larger number runs no trial.
  a->SetExpression("2");
  held = -1;
  EXPECT_TRUE(CheckIdentifierEdit(a, "a", "10", held).Passed);
  EXPECT_EQ(held, -1);
  // A passed check does not store the new text; a keeps "2" until the answer of the dialog is
  // applied.
  EXPECT_EQ(a->Expression(), "2");
}

TEST(IdentifierEditModify, ResultsOfTheDialog) {
  struct TCase {
    const char* what;
    std::string name, expr, comment;
    bool ok;
    TIdentifierModify result;
    bool renamed;
  };
  // The cancelled case carries new texts on purpose: with ok = false none of them may be taken
  // over. A change of case alone counts as renaming.
  const TCase cases[] = {
      {"OK without change", "a", "10", "first", true, imNoModify, false},
      {"only the comment", "a", "10", "second", true, imModified, false},
      {"cancelled", "z", "3", "x", false, imNoModify, false},
      {"a new name", "mass", "10", "first", true, imModified, true},
      {"case of the name", "A", "10", "first", true, imModified, true},
  };
  for (const TCase& c : cases) {
    TEditFixture f;
    std::vector<std::string> renames;
    f.list.OnChangeName = [&](const std::string& o, const std::string& n) { renames.push_back(o + ">" + n); };
    // Answers without running CheckIdentifierEdit, so only what Modify does with an answer is
    // tested here.
    TScriptedEditDialog dialog([&](const TIdentifierEditRequest&) {
      return TIdentifierEditAnswer{c.ok, c.name, c.expr, c.comment, false};
    });
    EXPECT_EQ(f.a->Modify(maName, immEdit), c.result) << c.what;
    EXPECT_EQ(renames.size(), c.renamed ? 1u : 0u) << c.what;
    if (c.renamed) {
      EXPECT_EQ(f.a->Name(), c.name) << c.what;
      // Compared without case, as b may say a*2 or A*2 after a change of case; for "mass" it has
      // to say mass*2.
      EXPECT_TRUE(SameText(f.b->Expression(), c.name + "*2")) << c.what;
    }
    if (c.result == imNoModify) EXPECT_EQ(f.a->comment, "first") << c.what;
  }
}

TEST(IdentifierEditModify, WithoutADialogNothingChanges) {
  TEditFixture f;
  // An empty function takes the place of the dialog; Modify then has to act as if it had been
  // cancelled.
  TIdentifierEditDialog old = SetIdentifierEditDialog({});
  EXPECT_EQ(f.a->Modify(maName, immEdit), imNoModify);
  SetIdentifierEditDialog(old);
}
