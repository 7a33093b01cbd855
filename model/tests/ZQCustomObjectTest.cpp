#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "base/LocalisedStrings.h"
#include "expr/ExpressionVerify.h"
#include "expr/Interpreter.h"
#include "expr/Parser.h"
#include "expr/ZQFunctions.h"
#include "model/elements/Identifiers.h"
#include "model/object/ZQCustomObject.h"
#include "platform/Dialogs.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"

using namespace zq;
using namespace zq::model;

namespace {

class TVariableElement : public TObject, public expr::TComputedValue {
 public:
  double Compute() override { return Value; }
  double Value = 4;
};

// A model object with one model variable and one element of another kind.
class TModel : public TZQCustomObject {
 public:
  TObject* GetElementByFullName(numerics::TElementType ElType, const std::string& Name, bool) override {
    if (ElType == numerics::etVariable && SameText(Name, "body1.speed")) return &Speed;
    return nullptr;
  }
  TVariableElement Speed;
};

}  // namespace

TEST(ZQCustomObject, AnswersTheCalculatorsVariableLookups) {
  TModel model;
  TObject* value = nullptr;
  TObject* object = nullptr;
  EXPECT_EQ(model.GetVariableReference("body1.speed", value, object), 0);
  EXPECT_EQ(value, &model.Speed);
  EXPECT_EQ(object, &model);

  TObject sentinel;
  value = &sentinel;
  object = nullptr;
  EXPECT_EQ(model.GetVariableReference("body1", value, object), -1);
  EXPECT_EQ(value, &sentinel);
  EXPECT_EQ(object, &model);

  TZQCustomObject empty;
  EXPECT_EQ(empty.GetVariableReference("body1.speed", value, object), -1);
}

TEST(ZQCustomObject, FormulasReadModelVariablesThroughIt) {
  TModel model;
  expr::CreateGlobalParser();
  expr::GlobalParser->Clear();
  expr::GlobalParser->OnGetVariableReference = model.VariableReferenceHandler();
  expr::TEvaluatorList list;
  list.AddFormula("2*Body1.Speed");
  EXPECT_TRUE(list.ZQVariablePresented);
  EXPECT_EQ(expr::GlobalParser->LocalZQObject, &model);
  expr::GlobalParser->Clear();
  EXPECT_EQ(list.GetEvaluate(0), 8);
  model.Speed.Value = 1;  // asked again at every evaluation
  EXPECT_EQ(list.GetEvaluate(0), 2);
}

// ---- expression checks against a model object

namespace {

// A model variable of a fixed kind, as the checks see it.
class TCheckedVariable : public TObject, public expr::TExpressionVariable, public expr::TComputedValue {
 public:
  TCheckedVariable(std::string Name, base::TExpressionType Kind) : fName(std::move(Name)), fKind(Kind) {}
  double Compute() override { return 1; }
  std::string VariableName() const override { return fName; }
  bool Diff() const override { return false; }
  base::TExpressionType VariableExpressionType() const override { return fKind; }
  bool GetIsAllowedVariableType(base::TExpressionType Kind) override {
    return fKind == Kind || fKind == base::etNumeric;
  }
  bool DependsOnItself() const override { return false; }

 private:
  std::string fName;
  base::TExpressionType fKind;
};

// A model with the identifiers m = 10, k = m*2 (commented) and the model
// variable drive.speed, a function of time; the function registry started
// and the messages shown recorded.
class ModelChecks : public ::testing::Test {
 protected:
  class TCheckedModel : public TZQCustomObject {
   public:
    TObject* GetElementByFullName(numerics::TElementType ElType, const std::string& Name, bool) override {
      if (ElType == numerics::etVariable && SameText(Name, "drive.speed")) return &Speed;
      return nullptr;
    }
    TCheckedVariable Speed{"drive.speed", base::etTimeFunction};
  };

  void SetUp() override {
    ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
    expr::FreeZQFunctions();
    expr::InitZQFunctions();
    fOld = platform::SetMessageHandler([this](const platform::TMessageRequest& r) {
      Shown.push_back(r.Text);
      return platform::TMessageAnswer{platform::mrOk, false};
    });
    Model.IdentifierList->AddIdentifier("m", 10, true, posLast, "mass");
    Model.IdentifierList->AddIdentifierExpression("k", "m*2", "stiffness", false);
    Model.IdentifierList->RefreshNumeric();
  }
  void TearDown() override {
    platform::SetMessageHandler(fOld);
    expr::FreeZQFunctions();
  }

  bool Check(const std::string& Text, base::TExpressionType Kind, bool Show = false) {
    ErrPos = -7;
    return expr::VerifyExpression(Text, Kind, &Model, ErrPos, Show);
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (TIdentifier* id : Model.IdentifierList->Identifiers) out.push_back(id->Name());
    return out;
  }
  // Name, expression, comment, numeric flag and value of every identifier.
  std::vector<std::string> State() const {
    std::vector<std::string> out;
    for (TIdentifier* id : Model.IdentifierList->Identifiers)
      out.push_back(id->Name() + "|" + id->Expression() + "|" + id->comment + "|" +
                    (id->Numerical() ? "n" : "e") + "|" + std::to_string(*id->GetValueAddress()));
    return out;
  }

  TCheckedModel Model;
  std::vector<std::string> Shown;
  int ErrPos = 0;

 private:
  platform::TMessageHandler fOld;
};

}  // namespace

TEST_F(ModelChecks, TheModelOffersItsIdentifiersAndVariablesToTheChecks) {
  expr::TExpressionModelObject* checks = expr::ExpressionModelOf(&Model);
  ASSERT_NE(checks, nullptr);
  EXPECT_EQ(checks->ExpressionIdentifierList(), Model.IdentifierList.get());
  EXPECT_EQ(checks->FindExpressionVariable("Drive.Speed"), &Model.Speed);
  EXPECT_EQ(checks->FindExpressionVariable("drive"), nullptr);
  // An element that is no model variable of the checks is not offered.
  TZQCustomObject plain;
  EXPECT_EQ(expr::ExpressionModelOf(&plain)->FindExpressionVariable("drive.speed"), nullptr);
}

TEST_F(ModelChecks, VerificationReadsTheModelsIdentifiersWithoutChangingThem) {
  const std::vector<std::string> before = State();
  struct Case {
    const char* Text;
    base::TExpressionType Kind;
    bool Valid;
  } cases[] = {
      {"2*m+k", base::etAdvancedConst, true},          {"K/M", base::etAdvancedConst, true},
      {"m*t", base::etTimeFunction, true},             {"m*t", base::etCurveExpression, false},
      {"k*drive.speed", base::etTimeFunction, true},   {"k*drive.speed", base::etAdvancedConst, false},
      {"2*k+m*x*v", base::etBFrcExpression, true},     {"m*p", base::etCurveExpression, true},
      {"m+k*", base::etAdvancedConst, false},          {"m*(k", base::etTimeFunction, false},
      {"m*sqrt(-k)", base::etAdvancedConst, false},    {"m^(-1)", base::etAdvancedConst, true},
  };
  for (const Case& c : cases) EXPECT_EQ(Check(c.Text, c.Kind), c.Valid) << c.Text << " kind " << c.Kind;
  EXPECT_EQ(State(), before) << "nothing created, nothing changed";
  EXPECT_TRUE(Shown.empty());
}

TEST_F(ModelChecks, UnknownNamesBecomeIdentifiersOnlyInInsertMode) {
  // Verification runs the interpreter in insert mode: a valid unknown name
  // becomes a new identifier (0, numeric) at the end and among the new ones.
  EXPECT_TRUE(Check("m*damping + k", base::etAdvancedConst));
  EXPECT_EQ(Names(), (std::vector<std::string>{"m", "k", "damping"}));
  ASSERT_EQ(Model.IdentifierList->NewIdentifiers.Count(), 1);
  TIdentifier* damping = Model.IdentifierList->NewIdentifiers.Get(0);
  EXPECT_EQ(damping->Name(), "damping");
  EXPECT_TRUE(damping->Numerical());
  EXPECT_EQ(damping->Value(), 0);
  // Found the next time, not created again.
  EXPECT_TRUE(Check("2*damping", base::etTimeFunction));
  EXPECT_EQ(Model.IdentifierList->Count(), 3);

  // The interpreter creates nothing without insert, nor does the syntax check.
  expr::TErrorRecord record(&Model);
  std::string text = "m*spring";
  EXPECT_EQ(expr::InterpretExpression(Model.IdentifierList.get(), text, nullptr, record, false), 0);
  EXPECT_EQ(record.error, expr::ieUnknownName);
  EXPECT_EQ(record.place, 3);
  EXPECT_TRUE(expr::CheckExpressionSyntax("m*spring", record));
  EXPECT_EQ(Model.IdentifierList->FindByName("spring"), nullptr);
  text = "m*spring";
  EXPECT_EQ(expr::InterpretExpression(Model.IdentifierList.get(), text, nullptr, record, true), 0);
  EXPECT_EQ(record.error, expr::ieNewIdentifier);
  EXPECT_NE(Model.IdentifierList->FindByName("spring"), nullptr);
  EXPECT_TRUE(Shown.empty());
  // A name read before an error stays created; the error is still reported.
  EXPECT_FALSE(Check("zz*2+begin", base::etAdvancedConst));
  EXPECT_NE(Model.IdentifierList->FindByName("zz"), nullptr);
}

TEST_F(ModelChecks, ArgumentNamesAndReservedWordsNeverBecomeIdentifiers) {
  const std::vector<std::string> before = State();
  // p is the argument of curve expressions, no name in a function of time;
  // t, x, v, p1, p2 likewise outside their kinds.
  struct Case {
    const char* Text;
    base::TExpressionType Kind;
    int Place;
  } cases[] = {{"2*p", base::etTimeFunction, 3},      {"m*x", base::etTimeFunction, 3},
               {"k+p1*p2", base::etCurveExpression, 3}, {"t", base::etAdvancedConst, 1},
               {"2*v", base::etGeneralExpression, 3},   {"m*begin", base::etAdvancedConst, 3},
               {"end+m", base::etTimeFunction, 1},      {"_m*2", base::etAdvancedConst, 1}};
  for (const Case& c : cases) {
    EXPECT_FALSE(Check(c.Text, c.Kind, true)) << c.Text;
    EXPECT_EQ(ErrPos, c.Place) << c.Text;
  }
  EXPECT_EQ(Shown.size(), std::size(cases));
  EXPECT_EQ(State(), before);
  EXPECT_EQ(Model.IdentifierList->NewIdentifiers.Count(), 0);
}

TEST_F(ModelChecks, WrongCallsOfBuiltInFunctionsAreRefusedByTheRegistry) {
  const std::string wrongCount = base::LocalisedStrings(1460);
  const std::string wrongArg = base::LocalisedStrings(1461);
  struct Case {
    const char* Text;
    base::TExpressionType Kind;
    const char* Function;
    const char* Argument;  // null for a wrong count
  } cases[] = {
      {"2*step(t,0,0,1)", base::etTimeFunction, "step", nullptr},
      {"2*min(t)", base::etTimeFunction, "min", nullptr},
      {"2*if(t,1,2,3,4)", base::etGeneralExpression, "if", nullptr},
      {"2*impact(x,v)", base::etBFrcExpression, "impact", nullptr},
      {"2*max(t, 2*)", base::etTimeFunction, "max", "2*"},
      {"2*step(t,0,0,1,stiff)", base::etTimeFunction, "step", nullptr},
  };
  // The last case: a constant argument is checked against the model with
  // insert; stiff is valid, so the call is accepted (and stiff created).
  for (const Case& c : cases) {
    expr::TErrorRecord record(&Model);
    record.ExprType = c.Kind;
    const bool ok = expr::CheckExpressionSyntax(c.Text, record);
    if (std::string(c.Text).find("stiff") != std::string::npos) {
      EXPECT_TRUE(ok) << c.Text;
      continue;
    }
    EXPECT_FALSE(ok) << c.Text;
    EXPECT_EQ(record.error, expr::ieBuiltinCall) << c.Text;
    EXPECT_EQ(record.place, 3) << c.Text;
    const std::string expected = c.Argument ? Format(wrongArg, {c.Function, c.Argument})
                                            : Format(wrongCount, {c.Function});
    EXPECT_EQ(record.ErrorMessage, expected) << c.Text;
    // Verification refuses the text at the call.
    EXPECT_FALSE(Check(c.Text, c.Kind, true)) << c.Text;
    EXPECT_EQ(ErrPos, 3) << c.Text;
  }
  EXPECT_NE(Model.IdentifierList->FindByName("stiff"), nullptr);
  // Without a model the constant argument names nothing.
  int pos = 0;
  EXPECT_FALSE(expr::VerifyExpression("2*step(t,0,0,1,other)", base::etTimeFunction, nullptr, pos, false));
  EXPECT_TRUE(Check("step(t,0,m,1,k)+if(t-1,0,1,drive.speed)", base::etTimeFunction));
}
