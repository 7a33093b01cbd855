/*
 * Checks how model variables are named, stored, classified, verified and evaluated. Each test adds
 * variables to a small model object that also answers name lookups for the calculator and the
 * expression checks, so an expression can refer to the identifier amp or to another variable. The
 * fixture collects message texts instead of showing them. Program mode, model time and the message
 * handler are global, so the fixture puts them back after a test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/CheckLabels.h"
#include "base/LocalisedStrings.h"
#include "base/Startup.h"
#include "expr/ExpressionModel.h"
#include "expr/Parser.h"
#include "model/elements/Identifiers.h"
#include "model/elements/ModelVariables.h"
#include "model/object/ZQCustomObject.h"
#include "platform/Dialogs.h"
#include "platform/rtl/Strings.h"

using namespace zq;
using namespace zq::model;
using base::TExpressionType;

namespace {

// A model object that holds variables and offers them to the calculator and
// to the expression checks.
class TVariableModel : public TZQCustomObject {
 public:
  // Adapts the model's identifier list to the lookup interface of the expression checks. It keeps
  // a reference, so the list must outlive it.
  class TIdentifiers : public expr::TExpressionIdentifierList {
   public:
    explicit TIdentifiers(TIdentifierList& L) : fList(L) {}
    bool FindIdentifier(const std::string& Ident, double& r, bool, bool& AlreadyMarked, bool& WereInserted,
                        bool) override {
      // The outputs get defined values before the lookup, so a caller can read them after a miss
      // too. GetValueByName reports success as 0, hence the comparison.
      AlreadyMarked = WereInserted = false;
      r = 0;
      return fList.GetValueByName(Ident, r) == 0;
    }

   private:
    TIdentifierList& fList;
  };

  TModelVariables& ModelVariables() override { return fVariables; }
  expr::TExpressionIdentifierList* ExpressionIdentifierList() override { return &fIdents; }
  expr::TExpressionVariable* FindExpressionVariable(const std::string& Name) override { return fVariables.Find(Name); }
  TObject* GetElementByFullName(numerics::TElementType ElType, const std::string& Name, bool) override {
    // Variables are the one element type served here; a request for another type yields null.
    return ElType == numerics::etVariable ? fVariables.Find(Name) : nullptr;
  }
  TZQVariable* Add(const std::string& Name, const std::string& Text) {
    auto* v = new TZQVariable(this);
    // An empty name is not set, which leaves the variable with an automatic one such as Variable
    // or Variable1.
    if (!Name.empty()) v->SetName(Name);
    v->SetExpression(Text);
    fVariables.Add(v);
    return v;
  }

 private:
  TModelVariables fVariables;
  // Base classes are constructed before members, so the inherited IdentifierList can be
  // dereferenced here. The reference stays bound to that list.
  TIdentifiers fIdents{*IdentifierList};
};

class ModelVariables : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tests compare output with localised texts, so these must be loaded first. A failed
    // assertion here keeps the test body from running.
    ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
    // Answers every request with mrOk and keeps its text, so a test can count the messages.
    fOld = platform::SetMessageHandler([this](const platform::TMessageRequest& r) {
      Messages.push_back(r.Text);
      return platform::TMessageAnswer{platform::mrOk, false};
    });
    fOldMode = base::ProgramMode;
    // With amp at 3, the expression amp*2 used throughout gives 6.
    model.IdentifierList->AddIdentifier("amp", 3, true, posLast, "");
    model.IdentifierList->RefreshNumeric();
  }
  void TearDown() override {
    platform::SetMessageHandler(fOld);
    base::ProgramMode = fOldMode;
    *ModelTimeCell = 0;
  }
  std::vector<std::string> Messages;
  TVariableModel model;

 private:
  platform::TMessageHandler fOld;
  int fOldMode = 0;
};

TEST_F(ModelVariables, TextsNamesAndRecords) {
  // The integral( prefix makes the variable a differential one, and Expression() returns the text
  // with that wrapper.
  TZQVariable* a = model.Add("", "integral(amp*t)");
  EXPECT_EQ(a->Name(), "Variable");
  EXPECT_TRUE(a->Diff());
  EXPECT_EQ(a->Expression(), "integral(amp*t)");
  // The prefix is recognised in capitals and without its closing bracket. Dropping the nine
  // characters of INTEGRAL( leaves 1+t, which is returned as integral(1+t).
  TZQVariable* b = model.Add("", "INTEGRAL(1+t");
  EXPECT_EQ(b->Name(), "Variable1");
  EXPECT_TRUE(b->Diff());
  EXPECT_EQ(b->Expression(), "integral(1+t)") << "everything after the first nine characters";
  TZQVariable* c = model.Add("", " 2*amp ");
  EXPECT_EQ(c->Name(), "Variable2");
  EXPECT_FALSE(c->Diff());
  EXPECT_EQ(c->Expression(), "2*amp");

  // Names are written between double quotes in a record, so quotes inside the name come out as
  // apostrophes.
  c->SetName("say\"hi\"");
  TStringList lines;
  c->Save(lines);
  a->Save(lines);
  ASSERT_EQ(lines.Count(), 2);
  EXPECT_EQ(lines[0], "with var; name=\"say'hi'\"; expression=2*amp;");
  EXPECT_EQ(lines[1], "with var; name=\"Variable\"; expression=integral(amp*t);");

  int32_t err = 0;
  EXPECT_TRUE(c->ReadParameter("expression", "amp+1", err));
  EXPECT_EQ(c->Expression(), "amp+1");
  EXPECT_FALSE(c->ReadParameter("formula", "1", err));
  // The result is the number of replacements: amp occurs once in amp+1.
  EXPECT_EQ(c->ReplaceIdentifier("amp", "gain"), 1);
  EXPECT_EQ(c->Expression(), "gain+1");
}

TEST_F(ModelVariables, ClassificationAndUse) {
  using namespace base;
  // The symbols in the text decide the kind: a known identifier makes a constant, t a function of
  // time, x and v with t a force expression. The integral wrapper outranks its content, so
  // integral(amp) is general although amp alone is constant.
  struct Case {
    const char* text;
    TExpressionType kind;
    const char* nick;
  } cases[] = {
      {"2.5", etNumeric, "number"},
      {"amp*2", etAdvancedConst, "const"},
      {"sin(t)*amp", etTimeFunction, "f(t)"},
      {"x*v+t", etBFrcExpression, "f(x,v,t)"},
      {"p1+p2", etParGoExpression, "f(p1,p2)"},
      {"p*2", etCurveExpression, "f(p)"},
      {"integral(amp)", etGeneralExpression, "dy/dt=var"},
  };
  for (const auto& c : cases) {
    TZQVariable* v = model.Add("", c.text);
    EXPECT_EQ(v->ExpressionType(), c.kind) << c.text;
    EXPECT_EQ(v->GetNickName(), c.nick) << c.text;
  }
  // Where a variable of each kind may stand.
  TZQVariable* k = model.Add("k", "amp*2");
  TZQVariable* f = model.Add("f", "sin(t)");
  // A constant may stand where time functions or general expressions are expected, but not in a
  // curve expression. A time function fits a force expression but not a constant.
  EXPECT_TRUE(k->GetIsAllowedVariableType(etTimeFunction));
  EXPECT_TRUE(k->GetIsAllowedVariableType(etGeneralExpression));
  EXPECT_FALSE(k->GetIsAllowedVariableType(etCurveExpression));
  EXPECT_TRUE(f->GetIsAllowedVariableType(etBFrcExpression));
  EXPECT_FALSE(f->GetIsAllowedVariableType(etAdvancedConst));
  EXPECT_TRUE(f->GetIsAllowedVariableType(etAllTypeExpression));
  EXPECT_TRUE(Messages.empty());
}

TEST_F(ModelVariables, SelfReferenceAndCycles) {
  TZQVariable* self = model.Add("s", "s+1");
  // The type of s would depend on itself, so it stays undetermined.
  EXPECT_EQ(self->ExpressionType(), base::etExprNoType);
  EXPECT_TRUE(self->DependsOnItself());
  TStringList lists;
  self->Verify(lists, "s", nullptr);
  ASSERT_EQ(lists.Count(), 1);
  EXPECT_EQ(lists[0], base::LocalisedLabel(272) + ": s - " + base::LocalisedStrings(1508));
  EXPECT_TRUE(Messages.empty()) << "a variable naming itself is no circle message";

  // The circle is a to b to c and back to a. b and c do not exist yet when a is added, so the
  // checks run after all three are in the model.
  TZQVariable* a = model.Add("a", "b+1");
  TZQVariable* b = model.Add("b", "c*2");
  TZQVariable* c = model.Add("c", "a-t");
  lists.Clear();
  // Three checks walk the same circle: the message comes up once, yet each check adds its own
  // line, giving one message and three lines.
  for (TZQVariable* v : {a, b, c}) v->Verify(lists, v->Name(), nullptr);
  int circles = 0;
  for (const auto& m : Messages) circles += m.find("Circular definition of the model variable") != std::string::npos;
  EXPECT_EQ(circles, 1) << "the circle is reported once";
  EXPECT_EQ(Messages.size(), 1u);
  EXPECT_EQ(lists.Count(), 3) << "every variable of the circle fails its check";
  for (int i = 0; i < lists.Count(); ++i)
    EXPECT_NE(lists[i].find(base::LocalisedStrings(1509)), std::string::npos) << lists[i];
  // This concerns the order in the list: a names b, which was added after it.
  EXPECT_TRUE(a->DependFromFollower());
  EXPECT_FALSE(c->DependFromFollower()) << "c names a, which stands before it";

  // A derivative of itself is no circle: it is integrated.
  TZQVariable* d = model.Add("d", "integral(-d)");
  // The list still holds the three lines of the circle and must be emptied before counting again.
  lists.Clear();
  d->Verify(lists, "d", nullptr);
  EXPECT_EQ(lists.Count(), 0);
  EXPECT_EQ(d->ExpressionType(), base::etGeneralExpression);
}

TEST_F(ModelVariables, ValuesInTheEditorAndInARun) {
  TZQVariable* u = model.Add("u", "amp*2");
  TZQVariable* w = model.Add("w", "u+t");
  base::ProgramMode = 1;
  *ModelTimeCell = 0.5;
  // u is 3*2 = 6, and w adds the time 0.5 to it, giving 6.5.
  EXPECT_DOUBLE_EQ(u->Compute(), 6);
  EXPECT_DOUBLE_EQ(w->Compute(), 6.5);
  EXPECT_FALSE(u->Computed) << "the editor evaluates at every request";

  // In mode 2 a value that does not depend on time is kept once computed. Computed was still false
  // after mode 1, so this call evaluates afresh.
  base::ProgramMode = 2;
  u->Compute();
  EXPECT_TRUE(u->Computed);
  w->Compute();
  EXPECT_FALSE(w->Computed) << "a function of time is not kept";
  // Changing an identifier does not discard a kept value: u stays 6 until ClearComputed, then
  // becomes 10*2 = 20.
  model.IdentifierList->SetValueByName("amp", 10);
  EXPECT_DOUBLE_EQ(u->Compute(), 6) << "kept for the rest of the pass";
  model.ModelVariables().ClearComputed();
  EXPECT_DOUBLE_EQ(u->Compute(), 20);
}

TEST_F(ModelVariables, OneEvaluationPerPassForAThousandUses) {
  TZQVariable* shared = model.Add("shared", "amp*2");
  int evaluations = 0;
  // Counts the evaluations and returns 6, the value amp*2 has anyway. The lambda refers to a local
  // counter, so it must not be called after this test.
  shared->ExtCompute = [&] {
    ++evaluations;
    return 6.0;
  };
  expr::CreateGlobalParser();
  expr::TEvaluatorList formulas;
  expr::GlobalParser->Clear();
  // Both handlers are set before the formulas are added, so that the name shared can be resolved
  // to the model's variable.
  expr::GlobalParser->OnGetIdentifierReference = model.IdentifierList->ValueReferenceHandler();
  expr::GlobalParser->OnGetVariableReference = model.VariableReferenceHandler();
  for (int i = 0; i < 1000; ++i) formulas.AddFormula("shared*" + std::to_string(i));
  // Clearing the parser leaves the formulas in their own list, as the count below confirms.
  expr::GlobalParser->Clear();
  ASSERT_EQ(formulas.Count(), 1000);

  // Mode 2 evaluates the variable once per pass, mode 1 once per formula, hence 1 against 1000.
  struct Case {
    int mode;
    int perPass;
  } cases[] = {{2, 1}, {1, 1000}};
  for (const auto& c : cases) {
    base::ProgramMode = c.mode;
    evaluations = 0;
    for (int pass = 1; pass <= 3; ++pass) {
      // Starts a new pass. Without it mode 2 would go on using the kept value and the count would
      // stay at 1.
      model.ModelVariables().ClearComputed();
      double sum = 0;
      for (int i = 0; i < formulas.Count(); ++i) sum += formulas.GetEvaluate(i);
      // The factors 0 to 999 add up to 499500, and six times that is 2997000.
      EXPECT_DOUBLE_EQ(sum, 6.0 * 999 * 1000 / 2);
      // The counter is reset per mode and not per pass, so it grows to 1, 2, 3 or to 1000, 2000,
      // 3000.
      EXPECT_EQ(evaluations, pass * c.perPass) << "mode " << c.mode;
    }
  }
}

}  // namespace
