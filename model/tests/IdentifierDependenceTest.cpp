/*
 * Checks how a list of identifiers handles references between its expressions: which are refused,
 * what an undefined name creates, who depends on whom, and how a new name or value spreads through
 * a model. The first tests fill a bare TIdentifierList with Add; the later ones use a model
 * object, since names and values must also reach elements and sub-models. CheckUnderEdit supplies
 * the marks that make the order in a list count. The SimilarIdentifiers tests share
 * TSimilarFixture and let TScriptedCheckList answer in place of a window. Handlers and hooks
 * outlive a test unless restored, so whoever sets one puts it back.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/Messages.h"
#include "base/ReadUtil.h"
#include "expr/ExpressionText.h"
#include "model/elements/Identifiers.h"
#include "model/tests/IdentifierTestUtils.h"
#include "model/tests/ScannedModelFixture.h"
#include "model/object/ZQCustomObject.h"
#include "model/object/ZQMBSObject.h"
#include "base/LocalisedStrings.h"
#include "platform/Dialogs.h"

using namespace zq;
using namespace zq::model;
using namespace zq::model::testing;

namespace {

using TModel = TScannedModel;

// Checks Iden's expression the way the edit dialog does: Iden and all below
// it are marked while it is computed.
int32_t CheckUnderEdit(TIdentifierList& L, TIdentifier* Iden) {
  // Iden carries a mark of its own so that an expression using its own name is refused like one
  // using a name below it.
  Iden->Marked = true;
  L.MarkAllBelow(Iden);
  // Called for its side effect: the computation sets ErrorCode, and the number itself is not
  // needed.
  Iden->Value();
  // The marks must be gone before the list is used again, otherwise ordinary computations would
  // still be refused; ErrorCode survives the erasing.
  L.EraseAllMarks();
  return Iden->ErrorCode;
}

}  // namespace

TEST(IdentifierDependence, MarksForbidReferencesBelow) {
  TIdentifierList list;
  TIdentifier* a = Add(list, "a", "b+1");
  Add(list, "b", "2");
  // b stands below a and is therefore marked, so b+1 ends with code 13.
  EXPECT_EQ(CheckUnderEdit(list, a), 13);
  EXPECT_EQ(a->Value(), 3) << "without marks the value is computed";

  // The same two expressions with b above a: now b is unmarked during the check and the reference
  // is allowed.
  TIdentifierList above;
  Add(above, "b", "2");
  TIdentifier* a2 = Add(above, "a", "b+1");
  EXPECT_EQ(CheckUnderEdit(above, a2), 0);
  // Reads the number stored by the check, 2+1, without computing again.
  EXPECT_EQ(*a2->GetValueAddress(), 3);
  EXPECT_EQ(CheckUnderEdit(above, Add(above, "s", "s*2")), 13) << "a reference to itself";
  for (TIdentifier* id : above.Identifiers) EXPECT_FALSE(id->Marked);
}

TEST(IdentifierDependence, UndefinedNamesBecomeNewIdentifiers) {
  TIdentifierList list;
  Add(list, "z", "1");
  TIdentifier* a = Add(list, "a", "c*2");
  Add(list, "w", "3");
  // Code -1 tells that the expression itself was readable but that identifiers had to be created
  // for it, here c.
  EXPECT_EQ(CheckUnderEdit(list, a), -1);
  EXPECT_EQ(a->Value(), 0) << "a check that created identifiers gives 0";
  // The new c is appended at the end, below a, where a marked check would refuse it; it is also
  // entered in NewIdentifiers until it is placed.
  EXPECT_EQ(Names(list), (std::vector<std::string>{"z", "a", "w", "c"}));
  ASSERT_EQ(list.NewIdentifiers.Count(), 1);
  TIdentifier* c = list.NewIdentifiers.Get(0);
  EXPECT_EQ(c->Name(), "c");
  EXPECT_EQ(c->Value(), 0);
  EXPECT_TRUE(c->Numerical());

  // Moves the new identifiers above a by copying them. The pointer c must not be followed after
  // this call, only compared.
  list.InsertNewBefore(a);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"z", "c", "a", "w"}));
  EXPECT_EQ(list.NewIdentifiers.Count(), 0);
  EXPECT_NE(list.FindByName("c"), c) << "a copy stands above a; the first c is freed";
  // With c above a, the same expression now passes without an error.
  EXPECT_EQ(CheckUnderEdit(list, a), 0);
}

TEST(IdentifierDependence, ArgumentNamesAreNeverCreated) {
  TIdentifierList list;
  for (const char* name : {"t", "x", "v", "p", "p1", "p2"}) {
    // The three outputs start with the opposite of what is expected, so the test shows that they
    // are reset even when the name is turned down.
    double r = 5;
    bool marked = true, inserted = true;
    EXPECT_FALSE(list.FindIdentifier(name, r, true, marked, inserted, true)) << name;
    EXPECT_EQ(r, 0);
    EXPECT_FALSE(marked);
    EXPECT_FALSE(inserted);
  }
  EXPECT_EQ(list.Count(), 0);
  double r = 0;
  bool marked = false, inserted = false;
  // With the last argument false the name T is accepted and created, but the identifier is
  // protected from deletion.
  EXPECT_TRUE(list.FindIdentifier("T", r, true, marked, inserted, false));
  EXPECT_TRUE(inserted);
  ASSERT_EQ(list.Count(), 1);
  EXPECT_FALSE(list.GetIdentifier(0)->CanDelete);
  EXPECT_FALSE(list.FindIdentifier("q", r, false, marked, inserted, true)) << "not created without insert";

  // A name beginning with '_' or a reserved word (case and one trailing '_'
  // ignored) is reported, resolves to 0 and is never created.
  std::vector<std::string> shown;
  // The handler writes to the local vector shown, so the old handler has to be back before this
  // test ends.
  auto old = platform::SetMessageHandler([&](const platform::TMessageRequest& Request) {
    shown.push_back(Request.Text);
    return platform::TMessageAnswer{platform::mrOk, false};
  });
  const int count = list.Count();
  for (const char* name : {"_local", "begin", "Begin", "end_", "if", "while"}) {
    r = 4;
    inserted = true;
    // The result is true although the name is unusable: the name counts as dealt with, and only r
    // = 0 and inserted = false show that nothing stands behind it.
    EXPECT_TRUE(list.FindIdentifier(name, r, true, marked, inserted, true)) << name;
    EXPECT_EQ(r, 0) << name;
    EXPECT_FALSE(inserted) << name;
  }
  // One message for each of the six names, so no repeated or swallowed report.
  EXPECT_EQ(shown.size(), 6u);
  EXPECT_EQ(list.Count(), count);
  // Names that merely contain a reserved word are ordinary names.
  EXPECT_TRUE(list.FindIdentifier("endpoint", r, true, marked, inserted, true));
  EXPECT_TRUE(inserted);
  EXPECT_EQ(shown.size(), 6u);
  platform::SetMessageHandler(old);

  // An identifier's own check refuses a reserved word (code 12 at its place)
  // before the list is asked, so nothing is shown and nothing created.
  TIdentifier* a = Add(list, "a", "2*begin");
  EXPECT_EQ(a->Value(), 0);
  EXPECT_EQ(a->ErrorCode, 12);
  // Places count from 1: in "2*begin" the word starts at the third character.
  EXPECT_EQ(a->ErrorPlace, 3);
  EXPECT_EQ(list.FindByName("begin"), nullptr);
}

TEST(IdentifierDependence, CorrectDependingPlacesNewIdentifiers) {
  TIdentifierList list;
  Add(list, "a", "n+1");
  Add(list, "b", "2");
  double r = 0;
  bool marked = false, inserted = false;
  list.FindIdentifier("n", r, true, marked, inserted, true);
  list.FindIdentifier("unused", r, true, marked, inserted, true);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"a", "b", "n", "unused"}));
  // Moves n directly above a, its first user. Nothing uses "unused", so it stays at the end, yet
  // it leaves NewIdentifiers as well.
  list.CorrectDepending();
  EXPECT_EQ(Names(list), (std::vector<std::string>{"n", "a", "b", "unused"}));
  EXPECT_EQ(list.NewIdentifiers.Count(), 0);
}

TEST(IdentifierDependence, DependentsAndChains) {
  TIdentifierList list;
  TIdentifier* a = Add(list, "a", "1");
  Add(list, "b", "a+1");
  Add(list, "c", "b*2");
  Add(list, "d", "A+c");
  // None of these is a use of a: aa and a1 are longer names, and the e in 2e3 belongs to a number,
  // so it is no use of e itself either.
  Add(list, "e", "sin(2)+aa+a1+2e3");
  // c is found only by way of b, while d names A directly; case makes no difference.
  EXPECT_EQ(Names(*list.GetDependentList(a)), (std::vector<std::string>{"b", "c", "d"}));
  EXPECT_EQ(Names(*list.FindByName("c")->GetDependentList()), (std::vector<std::string>{"d"}));
  EXPECT_TRUE(list.GetDependentList(list.FindByName("d"))->Empty());

  std::unique_ptr<TStringList> direct;
  // Unlike GetDependentList this gives the direct users only: b and d, but not c, which reaches a
  // through b. Each name comes with its identifier as the object.
  EXPECT_TRUE(list.DependenceTest(a, direct));
  ASSERT_EQ(direct->Count(), 2);
  EXPECT_EQ((*direct)[0], "b");
  EXPECT_EQ(direct->Objects(1), list.FindByName("d"));
  // Without users the result is false, and the entries of the call before are cleared from the
  // list.
  EXPECT_FALSE(list.DependenceTest(list.FindByName("e"), direct));
  EXPECT_EQ(direct->Count(), 0);
  EXPECT_TRUE(list.FindByName("d")->DirectDependFrom(a));
  EXPECT_FALSE(a->DirectDependFrom(nullptr));

  // The index follows edits of expressions and names.
  list.FindByName("c")->SetExpression("5");
  // c no longer leads to b, but d stays because its own text still names A.
  EXPECT_EQ(Names(*list.GetDependentList(a)), (std::vector<std::string>{"b", "d"}));
  list.FindByName("e")->SetExpression("a2*2");
  // SetName changes the name alone and leaves expressions as they are. b still says a+1 and so
  // loses its link, while e, which says a2*2, gains one.
  list.FindByName("a")->SetName("a2");
  EXPECT_EQ(Names(*list.GetDependentList(a)), (std::vector<std::string>{"e"}));

  TIdentifierList chainSource;
  Add(chainSource, "a", "1");
  Add(chainSource, "u", "7");
  Add(chainSource, "b", "a*2");
  TIdentifier* d = Add(chainSource, "d", "b+3");
  TIdentifierList chain;
  // Copies what d needs, directly or through others, in the order of the source: b, and a because
  // of b. The unrelated u and d itself stay out.
  chainSource.AddIdentChain(d, &chain);
  EXPECT_EQ(Names(chain), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(chain.GetIdentifier(1)->Owner, &chain);
  EXPECT_EQ(chain.GetIdentifier(1)->Expression(), "a*2");
}

TEST(IdentifierDependence, SolveAllBelowReportsTheFirstFailure) {
  TIdentifierList list;
  TIdentifier* a = Add(list, "a", "1");
  Add(list, "b", "a*2");
  Add(list, "c", "4");
  Add(list, "d", "b*(1");
  Add(list, "e", "1+");
  int32_t code = 0;
  std::string expression;
  // The search goes down from a: b and c can be computed, d breaks off at its open bracket with
  // code 3, and the later failure of e is not the one reported.
  EXPECT_FALSE(list.SolveAllBelow(a, code, expression));
  EXPECT_EQ(code, 3);
  EXPECT_EQ(expression, "b*(1");
  // Starts below the given identifier, so the faulty d itself is passed over and e is the first
  // failure.
  EXPECT_TRUE(list.SolveAllBelow(list.FindByName("d"), code, expression) == false);
  EXPECT_EQ(expression, "1+");
  // An identifier that is in no list has nothing below it to fail.
  TIdentifier outside(nullptr);
  EXPECT_TRUE(list.SolveAllBelow(&outside, code, expression));
}

TEST(IdentifierDependence, ChangeNameRenamesThroughTheModel) {
  TModel model;
  TIdentifierList& list = *model.IdentifierList;
  TIdentifier* m = Add(list, "m", "2");
  Add(list, "k", "m*2+M");
  // A longer name that begins with m, to show that whole names are replaced and not pieces of
  // text.
  Add(list, "mm", "mm*2");
  Add(list, "q", "\"m\"+m.x+sin(m)");
  model.Elements.push_back(std::make_unique<TExprElement>(&model));
  model.Elements[0]->SetName("spring");
  model.Elements[0]->Expression = "k/m";
  model.Elements.push_back(std::make_unique<TExprElement>(&model));
  model.Elements[1]->Expression = "mass2";
  std::vector<std::pair<std::string, std::string>> events;
  list.OnChangeName = [&](const std::string& Old, const std::string& New) { events.emplace_back(Old, New); };

  // In contrast to SetName, this also rewrites the uses in the other identifiers and in the
  // elements, so the dependences remain intact.
  m->ChangeName("mass");
  EXPECT_EQ(m->Name(), "mass");
  EXPECT_EQ(list.FindByName("k")->Expression(), "mass*2+mass");
  EXPECT_EQ(list.FindByName("mm")->Expression(), "mm*2");
  // The quoted name is renamed in its quotes; the dotted name is another.
  EXPECT_EQ(list.FindByName("q")->Expression(), "\"mass\"+m.x+sin(mass)");
  EXPECT_EQ(model.Elements[0]->Expression, "k/mass");
  EXPECT_EQ(model.Elements[1]->Expression, "mass2");
  // One event for the whole renaming, however many expressions were rewritten.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0], std::make_pair(std::string("m"), std::string("mass")));
  EXPECT_EQ(Names(*list.GetDependentList(m)), (std::vector<std::string>{"k", "q"}));

  // Position 1 is k, so only the expressions after it are rewritten. This replaces text only: the
  // list has no identifier m0, and mass keeps its name.
  list.ChangeNumeric(1, "mass", "m0");
  EXPECT_EQ(list.FindByName("k")->Expression(), "mass*2+mass") << "only after the position";
  EXPECT_EQ(list.FindByName("q")->Expression(), "\"m0\"+m.x+sin(m0)");
}

TEST(IdentifierDependence, RapidRefreshRecomputesOnlyDependents) {
  TZQCustomObject model;
  TIdentifierList& list = *model.IdentifierList;
  TIdentifier* m = Add(list, "m", "2");
  TIdentifier* k = Add(list, "k", "m*3");
  // u stands below, but no marks are set here, so RefreshNumeric can compute 5+1 = 6.
  TIdentifier* other = Add(list, "other", "u+1");
  TIdentifier* u = Add(list, "u", "5");
  TIdentifier* d = Add(list, "d", "k+m");
  list.RefreshNumeric();
  // k is 2*3 = 6, and d is 6+2 = 8.
  EXPECT_EQ(*d->GetValueAddress(), 8);
  double slot = -1;
  d->SimulArrayValue = &slot;

  list.SetRapidRefresh(true);
  EXPECT_TRUE(k->RapidRefresh());
  EXPECT_FALSE(m->RapidRefresh()) << "numeric identifiers need no formula";
  m->SetValue(10);
  // Changes u without touching its users, so that other can show whether the refresh below
  // recomputes too much.
  u->SetValueRapid(100);
  // Follows the order of dependence: k becomes 10*3 = 30 first, then d becomes 30+10 = 40. In the
  // wrong order d would take the old k and give 16.
  list.RefreshDependents(m);
  EXPECT_EQ(*k->GetValueAddress(), 30);
  EXPECT_EQ(*d->GetValueAddress(), 40);
  EXPECT_EQ(slot, 40) << "the simulation slot follows";
  EXPECT_EQ(*other->GetValueAddress(), 6) << "not a dependent of m: not recomputed";
  EXPECT_EQ(*u->GetValueAddress(), 100);

  // The formula is compiled at the first switch-on and kept.
  k->SetExpression("m*4");
  // Still the formula of m*3; the new text counts only after rapid refresh is switched off, and
  // then gives 10*4 = 40.
  EXPECT_EQ(k->Value(), 30);
  list.SetRapidRefresh(false);
  EXPECT_EQ(k->Value(), 40);
}

TEST(IdentifierDependence, CyclesInTheModelTextAreReportedOnce) {
  std::vector<int32_t> codes;
  base::ReadErrorHook = [&](int32_t Code, const std::string&, bool) { codes.push_back(Code); };
  TZQCustomObject model;
  // a needs c, c needs b and b needs a. Reading still succeeds; the cycle shows only in the error
  // code.
  EXPECT_TRUE(model.ReadFromString("with const;\n cnst=(a# c+1);\n cnst=(b# a*2);\n cnst=(c# b-1);\n"));
  EXPECT_EQ(codes, (std::vector<int32_t>{13}));
  // The hook refers to the local vector codes and must not outlive it.
  base::ReadErrorHook = nullptr;
  int withError = 0;
  // Each comparison adds 1 or 0. Although three identifiers form the cycle, just one of them keeps
  // code 13.
  for (TIdentifier* id : model.IdentifierList->Identifiers) withError += id->ErrorCode == 13;
  EXPECT_EQ(withError, 1);
}

namespace {

// A top model with its own m and two included sub-models s1 and s2 with
// theirs; s2 also holds q as an expression, s1 holds q as a number.
struct TSimilarFixture {
  // Declared before the sub-models because they are constructed with its address; destruction runs
  // in reverse, so they go before it.
  TZQMBSObject top;
  TMBSSubsystem sub1{&top};
  TMBSSubsystem sub2{&top};
  TIdentifier* topM;
  TIdentifier* m1;
  TIdentifier* m2;
  TSimilarFixture() {
    top.SetName("top");
    top.AddSubsystem("s1", &sub1);
    top.AddSubsystem("s2", &sub2);
    topM = top.IdentifierList->AddIdentifier("m", 1, true, posLast, "mass");
    m1 = sub1.IdentifierList->AddIdentifier("m", 2, true, posLast, "first");
    // The capital M shows that names are matched without regard to case but displayed as written.
    m2 = sub2.IdentifierList->AddIdentifier("M", 3, true, posLast, "second");
    sub1.IdentifierList->AddIdentifier("q", 4, true, posLast, "");
    sub2.IdentifierList->AddIdentifierExpression("q", "m*2", "", false);
    top.IdentifierList->RefreshNumeric();
    sub1.IdentifierList->RefreshNumeric();
    sub2.IdentifierList->RefreshNumeric();
  }
};

// Answers the check-list window with the given boxes (or cancels) and
// remembers what it was asked.
struct TScriptedCheckList {
  std::vector<platform::TCheckListRequest> Requests;
  platform::TCheckListHandler Old;
  TScriptedCheckList(bool Confirm, std::vector<bool> Ticks) {
    // The handler captures this, so the object has to stay where it is while the handler is
    // installed. The answers are captured by value and serve every request.
    Old = platform::SetCheckListHandler([this, Confirm, Ticks](const platform::TCheckListRequest& r) {
      Requests.push_back(r);
      return platform::TCheckListAnswer{Confirm, Ticks};
    });
  }
  ~TScriptedCheckList() { platform::SetCheckListHandler(Old); }
};

}  // namespace

TEST(SimilarIdentifiers, ListedByFullNameWithValues) {
  TSimilarFixture f;
  TStringList list;
  f.top.GetSimilarIdents("m", true, list);
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list[0], "m (1)");
  EXPECT_EQ(list[1], "s1.m (2)");
  EXPECT_EQ(list[2], "s2.M (3)");
  EXPECT_EQ(list.Objects(0), f.topM);
  EXPECT_EQ(list.Objects(2), f.m2);
  // Only numeric identifiers take part; 8 significant digits.
  f.top.GetSimilarIdents("q", false, list);
  // s2.q is an expression and is left out. The count of 1 also shows that the three entries from
  // before were replaced, not added to.
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list[0], "s1.q");
  f.m1->SetValue(1.0 / 3.0);
  f.top.GetSimilarIdents("m", true, list);
  EXPECT_EQ(list[1], "s1.m (0.33333333)");
}

TEST(SimilarIdentifiers, TheTickedOnesTakeTheValueAndTheComment) {
  TSimilarFixture f;
  // The ticks follow the order of the items: m and s2.M are chosen, s1.m is not.
  TScriptedCheckList script(true, {true, false, true});
  EXPECT_TRUE(SetSimilarIdentifiersValue(&f.top, "m", 7.5, f.topM, false));
  ASSERT_EQ(script.Requests.size(), 1u);
  const platform::TCheckListRequest& r = script.Requests[0];
  EXPECT_EQ(r.Caption, base::LocalisedStrings(27));
  EXPECT_EQ(r.Items, (std::vector<std::string>{"m (1)", "s1.m (2)", "s2.M (3)"}));
  EXPECT_EQ(r.Checked, (std::vector<bool>{true, true, true})) << "all belong to the same top model";
  EXPECT_EQ(f.topM->Value(), 7.5);
  EXPECT_EQ(f.m2->Value(), 7.5);
  EXPECT_EQ(f.m2->comment, "mass");
  EXPECT_EQ(f.m1->Value(), 2);
  EXPECT_EQ(f.m1->comment, "first");
  // The sub-model's expression that uses m follows.
  EXPECT_EQ(f.sub2.IdentifierList->FindByName("q")->Value(), 15);
}

TEST(SimilarIdentifiers, FalseWhenNothingChangesOrNothingIsAsked) {
  struct TCase {
    const char* what;
    std::string name;
    bool confirm;
    std::vector<bool> ticks;
    double value;
    bool nilIdentifier;
    size_t asked;
  };
  // With fewer than two candidates, or without an identifier, no window is opened, hence asked =
  // 0. In the first case only the top m is ticked, and it already holds 1, so nothing changes.
  const TCase cases[] = {
      {"same values everywhere ticked", "m", true, {true, false, false}, 1, false, 1},
      {"nothing ticked", "m", true, {false, false, false}, 9, false, 1},
      {"cancelled", "m", false, {true, true, true}, 9, false, 1},
      {"single candidate", "q", true, {true}, 9, false, 0},
      {"no candidate", "nothing", true, {true}, 9, false, 0},
      {"no identifier", "m", true, {true, true, true}, 9, true, 0},
  };
  for (const TCase& c : cases) {
    TSimilarFixture f;
    TScriptedCheckList script(c.confirm, c.ticks);
    TIdentifier* ident = c.nilIdentifier ? nullptr : (c.name == "q" ? f.sub1.IdentifierList->FindByName("q") : f.topM);
    EXPECT_FALSE(SetSimilarIdentifiersValue(&f.top, c.name, c.value, ident, false)) << c.what;
    EXPECT_EQ(script.Requests.size(), c.asked) << c.what;
    EXPECT_EQ(f.m1->Value(), 2) << c.what;
    EXPECT_EQ(f.m2->Value(), 3) << c.what;
    if (c.name == "q") EXPECT_EQ(f.sub1.IdentifierList->FindByName("q")->Value(), 4) << c.what;
  }
}

TEST(SimilarIdentifiers, ExternalModelsOnlyWithAllModels) {
  TSimilarFixture f;
  // From here s2 counts as an external model, which takes part only when the last argument asks
  // for all models.
  f.sub2.fOwnerSubsystem->fSubsType = ssMBSExternal;
  {
    TScriptedCheckList script(true, {true, true});
    EXPECT_TRUE(SetSimilarIdentifiersValue(&f.top, "m", 8, f.topM, false));
    ASSERT_EQ(script.Requests.size(), 1u);
    EXPECT_EQ(script.Requests[0].Items, (std::vector<std::string>{"m (1)", "s1.m (2)"}));
    EXPECT_EQ(f.m2->Value(), 3);
  }
  {
    // The first script has gone out of scope and restored its handler, so this one starts with no
    // requests recorded. Only s2.M is ticked, against the ticks proposed in advance.
    TScriptedCheckList script(true, {false, false, true});
    EXPECT_TRUE(SetSimilarIdentifiersValue(&f.top, "m", 6, f.topM, true));
    ASSERT_EQ(script.Requests.size(), 1u);
    EXPECT_EQ(script.Requests[0].Items.size(), 3u);
    // Ticked in advance: the reference top model and the root model's own.
    EXPECT_EQ(script.Requests[0].Checked, (std::vector<bool>{true, true, false}));
    EXPECT_EQ(f.m2->Value(), 6);
    EXPECT_EQ(f.m2->comment, "second") << "the comment is copied only within the model";
  }
}
