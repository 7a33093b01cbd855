#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "base/Messages.h"
#include "base/Startup.h"
#include "expr/Parser.h"
#include "expr/tests/CountingVariable.h"
#include "expr/tests/SmallStack.h"
#include "expr/ZQFunctions.h"
#include "platform/Dialogs.h"

using namespace zq;
using namespace zq::expr;

namespace {

using fixtures::TCountingVariable;

// Returns its first real argument; optionally an angle.
class TEchoFunction : public TZQCustomFunction {
  ZQ_CLASS(TEchoFunction, TZQCustomFunction)
 public:
  TEchoFunction() {
    NArgMax = 1;
    nArgMin = 1;
    ArgTypes = {atAllTypeFunction};
  }
  double Compute(std::span<const double> R, std::span<TObject* const>) override { return R[0]; }
};

// An angle: the flag is the class's, so every private copy has it.
class TAngleFunction : public TEchoFunction {
  ZQ_CLASS(TAngleFunction, TEchoFunction)
 public:
  TAngleFunction() { AngleVar = true; }
};

// Counts its own evaluations: every call site has its own count.
class TCounterFunction : public TZQCustomFunction {
  ZQ_CLASS(TCounterFunction, TZQCustomFunction)
 public:
  TCounterFunction() {
    NArgMax = 1;
    ArgTypes = {atConst};
  }
  void Assign(const TZQCustomFunction& F) override { Count = static_cast<const TCounterFunction&>(F).Count; }
  double Compute(std::span<const double> R, std::span<TObject* const>) override { return Count += R[0]; }
  double Count = 0;
};

// A point argument, a standard name and a real argument.
class TProbeFunction : public TZQCustomFunction {
  ZQ_CLASS(TProbeFunction, TZQCustomFunction)
 public:
  TProbeFunction() {
    NArgMax = 3;
    nArgMin = 1;
    ArgTypes = {atPoint, atStandardIdent, atConst};
    StandardNameList = std::make_unique<TStringList>(std::initializer_list<std::string>{"m", "ix", "iy"});
  }
  void Assign(const TZQCustomFunction& F) override { SetStandardIdentIndex(F.StandardIdentIndex()); }
  TObject* GetArgPointer(TArgumentType Kind, const std::string& Name, TObject* ZQObject) override {
    LastObject = ZQObject;
    return Kind == atPoint && Name == "p1" ? Point : nullptr;
  }
  double Compute(std::span<const double> R, std::span<TObject* const> P) override {
    EXPECT_EQ(P.size(), 2u);
    EXPECT_EQ(P[1], nullptr);  // the standard name's slot stays empty
    return (P[0] == Point ? 100 : 0) + 10 * StandardIdentIndex() + R[0];
  }
  static inline TObject* Point = nullptr;
  static inline TObject* LastObject = nullptr;
};

class Calculator : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateGlobalParser();
    BuiltinFunctionList = std::make_unique<TBuiltinFunctionList>();
    auto echo = std::make_unique<TEchoFunction>();
    echo->Name = "echo";
    BuiltinFunctionList->AddObject("echo", std::move(echo));
    BuiltinFunctionList->AddObject("angle", std::make_unique<TAngleFunction>());
    BuiltinFunctionList->AddObject("dstep", std::make_unique<TEchoFunction>());
    BuiltinFunctionList->AddObject("counter", std::make_unique<TCounterFunction>());
    BuiltinFunctionList->AddObject("probe", std::make_unique<TProbeFunction>());
    BuiltinFunctionList->AddObject("abstract", std::make_unique<TZQCustomFunction>());
    BuiltinFunctionList->Objects(5)->NArgMax = 1;
    BuiltinFunctionList->Objects(5)->ArgTypes = {atConst};
    fOldHandler = platform::SetMessageHandler([this](const platform::TMessageRequest& r) {
      Messages.push_back(r.Text);
      return platform::TMessageAnswer{platform::mrOk, false};
    });
  }
  void TearDown() override {
    platform::SetMessageHandler(fOldHandler);
    GlobalParser->Clear();
    BuiltinFunctionList.reset();
    SuppressAngleContinuity = false;
    base::RunMode = 0;
  }

  // Compiles Formula the way every owner does and returns its first value.
  double Eval(const std::string& Formula, bool Handlers = true) {
    Compile(Formula, Handlers);
    return List.GetEvaluate(List.Count() - 1);
  }
  void Compile(const std::string& Formula, bool Handlers = true) {
    GlobalParser->Clear();
    GlobalParser->AddVariable("x", &x);
    GlobalParser->AddVariable("V", &v);
    GlobalParser->AddVariable("t", &t);
    if (Handlers) {
      GlobalParser->OnGetIdentifierReference = [this](const std::string& Name, double*& Value) {
        auto it = Idents.find(Name);
        if (it == Idents.end()) return -1;
        Value = &it->second;
        return 0;
      };
      GlobalParser->OnGetVariableReference = [this](const std::string& Name, TObject*& Value, TObject*& Object) {
        Object = &ModelObject;
        if (Name == "body.speed") {
          Value = &Variable;
          return 0;
        }
        if (Name == "body") {
          Value = &ModelObject;  // an element that is no variable
          return 0;
        }
        return -1;
      };
    }
    struct TClearAfter {
      ~TClearAfter() { GlobalParser->Clear(); }
    } clear;
    List.AddFormula(Formula);
  }

  double x = 0.5, v = -2, t = 3;
  std::map<std::string, double> Idents{{"k", 2}, {"l0", 1}, {"x1e", 7}, {"e", 10}, {"enginepower", 3}};
  TCountingVariable Variable;
  TObject ModelObject;
  TEvaluatorList List;
  std::vector<std::string> Messages;

 private:
  platform::TMessageHandler fOldHandler;
};

}  // namespace

TEST_F(Calculator, EdgeCases) {
  const double pi = 3.141592653589793;
  struct Case {
    const char* Formula;
    double Expected;
    bool Handlers;
  } cases[] = {
      // Powers are left-associative and a leading minus belongs to the base.
      {"2^3^2", 64, true},
      {"-2^2", 4, true},
      {"-x^2", 0.25, true},
      {"2^-1", 0.5, true},
      {"2^-1^2", 0.25, true},
      {"(-2)^3", -8, true},
      {"(-8)^(1/3)", 2, true},
      {"0^0", 1, true},
      {"--3", 3, true},
      {"2*-3", -6, true},
      {"2--3", 5, true},
      {"+++2", 2, true},
      // Division by zero and the tolerant standard functions.
      {"1/0", 0, true},
      {"k/(x-0.5)", 0, true},
      {"sqrt(-4)", 0, true},
      {"sqrt(16)", 4, true},
      {"ln(0)", 0, true},
      {"ln(exp(2))", 2, true},
      {"heavi(0)", 0, true},
      {"heavi(1e-300)", 1, true},
      {"sign(-0.5)", -1, true},
      {"sign(0)", 0, true},
      {"abs(-3)+sqr(3)+exp(0)", 13, true},
      {"arccos(1)+arcsin(0)", 0, true},
      {"arcsin(1)", pi / 2, true},
      {"arctan(1)", pi / 4, true},
      // Missing parts.
      {"(1+2", 3, true},
      {"2+", 2, true},
      {"2*", 0, true},
      {"", 0, true},
      {"   ", 0, true},
      // Numbers and names.
      {"2e-3", 0.002, true},
      {"1.5E+04", 15000, true},
      {".5+1.", 1.5, true},
      {"x1e", 7, true},
      {"x1e-3", 4, true},
      {"2 * K +\tl0\r\n", 5, true},
      {"k*\"L0\"", 2, true},
      {"x*V+T", 2, true},
      {"sin(x)^2+cos(x)^2", 1, true},
      {"power(k, 3)", 8, true},
      {"EnginePower*power(2,1)", 6, true},  // a name holding "power" stays a name
      // Constants come after the identifiers, and only with a handler.
      {"PI", pi, true},
      {"Pi/pi", 1, true},
      {"rtod*dtor", 1, true},
      {"e", 10, true},
      {"mtoi*itom+ntop*pton", 2, true},
      {"pi", 0, false},
      {"k", 0, false},
      // Local variables.
      {"_a=2; _b=_a*3; _a+_b", 8, true},
      {"_a=5", 5, true},
      {"_a=2;", 2, true},
      {"_x=k*10; _y=_x-1; _y/_x", 0.95, true},
      {"_b=_a+1; _a", 0, true},  // _a never assigned: the list fails
      {"_a*2", 0, true},         // read, never assigned
      {"_a=1; nope", 0, true},   // a last statement without a node
      {"x=5", 0, true},          // only local variables can be assigned
      {"(x=5)*2", 0, true},
      // Unresolved names give no node.
      {"nope", 0, true},
      {"2+nope", 0, true},
      {"2*nope", 0, true},
      {"-nope", 0, true},
      {"body", 0, true},
      // Model variables.
      {"2*body.speed", 10, true},
      {"\"body.speed\"+1", 6, true},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(Eval(c.Formula, c.Handlers), c.Expected, 1e-12) << '"' << c.Formula << '"';
    // The node tree gives the same value.
    if (TUnit* tree = List.Tree(List.Count() - 1)) {
      double value = 0;
      try {
        value = tree->Calc();
      } catch (const Exception&) {
      }
      EXPECT_NEAR(value, c.Expected, 1e-12) << "tree of \"" << c.Formula << '"';
    }
  }
}

TEST_F(Calculator, UnresolvedNamesAreReportedOnlyWithAnIdentifierHandler) {
  Eval("2*nope");
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_NE(Messages[0].find("nope!"), std::string::npos);
  Eval("pi*nope", false);
  EXPECT_EQ(Messages.size(), 1u);
  // A name of a model element that is no variable is resolved, silently.
  Eval("body");
  EXPECT_EQ(Messages.size(), 1u);

  // Unattended runs raise the message out of the compilation.
  base::RunMode = 1;
  EXPECT_THROW(Compile("2*nope"), base::EZQExceptionWithMessage);
  EXPECT_EQ(List.GetEvaluate(List.Count() - 1), 0);
}

TEST_F(Calculator, NumbersThatDoNotConvertRaiseAndLeaveAnEmptySlot) {
  for (const char* bad : {"2x", "1.2.3", "2e", "1e999", "x+3y"}) {
    const int before = List.Count();
    EXPECT_THROW(Compile(bad), EConvertError) << bad;
    EXPECT_EQ(List.Count(), before + 1) << bad;
    EXPECT_EQ(List.GetEvaluate(before), 0) << bad;
  }
  // The parser keeps nothing of a failed formula.
  EXPECT_EQ(Eval("_a=1; _a+1"), 2);
}

TEST_F(Calculator, LocalVariablesOfOneFormulaStayInIt) {
  // A formula that only reads a local variable does not leave it behind
  // for the next formula.
  EXPECT_EQ(Eval("_a*2+1"), 0);
  EXPECT_EQ(Eval("_b=3; _b"), 3);
  // Cells start at 0: a variable read before its assignment in the list.
  EXPECT_EQ(Eval("_b=_a+1; _a=5; _b"), 1);
  EXPECT_EQ(List.GetEvaluate(List.Count() - 1), 6);  // the second evaluation sees 5
}

TEST_F(Calculator, DivisionSkipsTheDividendWhenTheDivisorIsZero) {
  Compile("body.speed/(x-0.5)");
  EXPECT_EQ(List.GetEvaluate(0), 0);
  EXPECT_EQ(Variable.Calls, 0);
  x = 1.5;
  EXPECT_EQ(List.GetEvaluate(0), 5);
  EXPECT_EQ(Variable.Calls, 1);
}

TEST_F(Calculator, BoundValuesAreReadAtEveryEvaluation) {
  Compile("k*(l0-x)+0.5*v");
  EXPECT_DOUBLE_EQ(List.GetEvaluate(0), 0);
  x = 0;
  v = 2;
  Idents["k"] = 4;
  EXPECT_DOUBLE_EQ(List.GetEvaluate(0), 5);
}

TEST_F(Calculator, ModelVariablesMarkTheFormulaAddedLast) {
  Compile("2*body.speed");
  EXPECT_TRUE(List.ZQVariablePresented);
  Compile("2*k");
  EXPECT_FALSE(List.ZQVariablePresented);
  EXPECT_EQ(List.Count(), 2);
  // Forgotten between compilations: the model object may be gone by then.
  EXPECT_EQ(GlobalParser->LocalZQObject, nullptr);
}

TEST_F(Calculator, GetEvaluateOutOfRangeGivesZero) {
  Compile("1");
  EXPECT_EQ(List.GetEvaluate(0), 1);
  EXPECT_EQ(List.GetEvaluate(List.Count()), 0);
  EXPECT_EQ(List.GetEvaluate(-1), 0);
  List.Clear();
  EXPECT_EQ(List.Count(), 0);
  EXPECT_EQ(List.GetEvaluate(0), 0);
}

TEST_F(Calculator, AngleValuedFunctionsStayContinuous) {
  Compile("angle(x)");
  Compile("echo(x)");
  x = 3.1;
  EXPECT_DOUBLE_EQ(List.GetEvaluate(0), 3.1);
  x = -3.1;
  EXPECT_NEAR(List.GetEvaluate(0), -3.1 + 2 * M_PI, 1e-12);  // about 3.18
  EXPECT_DOUBLE_EQ(List.GetEvaluate(1), -3.1);               // not an angle
  SuppressAngleContinuity = true;
  EXPECT_DOUBLE_EQ(List.GetEvaluate(0), -3.1);
  SuppressAngleContinuity = false;
  x = 1e300;  // far beyond any turn: still an answer
  EXPECT_LE(std::fabs(List.GetEvaluate(0) + 3.1), M_PI);
}

TEST_F(Calculator, BuiltinCallsOwnTheirFunctionObjects) {
  Compile("counter(1)+counter(10)");
  EXPECT_EQ(List.GetEvaluate(0), 11);
  EXPECT_EQ(List.GetEvaluate(0), 22);
  Compile("counter(1)");
  EXPECT_EQ(List.GetEvaluate(1), 1);  // a new call site starts afresh
  // The prototype in the registry is never evaluated.
  EXPECT_EQ(static_cast<TCounterFunction*>(BuiltinFunctionList->Objects(3))->Count, 0);
}

TEST_F(Calculator, BuiltinCallsResolveNameArguments) {
  TObject point;
  TProbeFunction::Point = &point;
  EXPECT_EQ(Eval("probe(p1, IY, k+1)"), 100 + 20 + 3);
  EXPECT_EQ(TProbeFunction::LastObject, &ModelObject);
  EXPECT_EQ(Eval("probe(p2, m, 1)"), 1);
  EXPECT_EQ(Eval("probe(p1, zz, 1)"), 100 - 10 + 1);
  TProbeFunction::Point = nullptr;
}

TEST_F(Calculator, BuiltinCallEdgeCases) {
  EXPECT_EQ(Eval("echo(k*2)*3"), 12);
  EXPECT_EQ(Eval("_dstep(l0)"), 1);  // written by the differentiation
  EXPECT_EQ(Eval("abstract(1)"), 0);  // no computation: the evaluation fails
  EXPECT_EQ(Eval("echo"), 0);         // a keyword without '(' is no call
  EXPECT_EQ(Eval("echo(nope)"), 0);   // an argument without a node counts as 0
  EXPECT_EQ(Eval("echo(k"), 2);
  Messages.clear();
}

TEST_F(Calculator, FunctionTable) {
  TParser::TFuncTable table;
  GlobalParser->SetFuncTable(&table);
  GlobalParser->AddFunction("twice", [](double a) { return 2 * a; });
  EXPECT_EQ(Eval("twice(k)+1"), 5);
  GlobalParser->SetFuncTable(nullptr);
}

TEST_F(Calculator, FormulasBeyondTheLimitsAreRefusedNotCrashed) {
  std::string nested = std::string(100, '(') + "1" + std::string(100, ')');
  EXPECT_EQ(Eval(nested), 1);
  nested = std::string(100000, '(') + "1";
  EXPECT_THROW(Compile(nested), EExpressionError);
  EXPECT_THROW(Compile(std::string(100000, '-') + "1"), EExpressionError);

  std::string chain = "1";
  for (int i = 0; i < 5000; ++i) chain += "+1";
  EXPECT_EQ(Eval(chain), 5001);
  for (int i = 0; i < 10000; ++i) chain += "+1";
  EXPECT_THROW(Compile(chain), EExpressionError);
  // The parser is usable afterwards.
  EXPECT_EQ(Eval("_a=1; _a+1"), 2);
}

// Whatever stack the compiling thread has, a formula nested or chained too
// deeply is refused with the calculator's error, never a crash: on the main
// thread and on a worker thread with a stack of 1 MB. Formulas within the
// limits that the stack allows give their values.
TEST_F(Calculator, FormulasBeyondTheLimitsAreRefusedOnSmallStacks) {
  auto repeat = [](const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
  };
  double sines = 0.5;
  for (int i = 0; i < 20; ++i) sines = std::sin(sines);
  enum TOutcome { Value, Refused, Either };
  struct Case {
    std::string Formula;
    TOutcome Outcome;
    double Expected;
  } cases[] = {
      // Within what any stack allows.
      {repeat("(", 20) + "1" + repeat(")", 20), Value, 1},
      {repeat("sin(", 20) + "x" + repeat(")", 20), Value, sines},
      {repeat("-", 20) + "2", Value, 2},
      {"1" + repeat("+1", 100), Value, 101},
      {"x" + repeat("/1", 100), Value, 0.5},
      {repeat("(", 100000) + "1", Refused, 0},
      {repeat("-", 100000) + "1", Refused, 0},
      {repeat("sin(", 100000) + "x", Refused, 0},
      {repeat("-(", 100000) + "1", Refused, 0},
      {repeat("echo(", 100000) + "1", Refused, 0},
      {repeat("(1+", 100000) + "1", Refused, 0},
      {repeat("(_a=", 100000) + "1", Refused, 0},
      {"1" + repeat("+1", 15000), Refused, 0},
      {"1" + repeat("*1", 15000), Refused, 0},
      {"1" + repeat("^1", 15000), Refused, 0},
      // Within the fixed limits: the stack of the thread decides.
      {repeat("(", 200) + "1" + repeat(")", 200), Either, 1},
      {"1" + repeat("+1", 1000), Either, 1001},
      {"1" + repeat("+1", 9000), Either, 9001},
      {"1" + repeat("/1", 9000), Either, 1},
      {"x" + repeat("+x*1", 4500), Either, 0.5 * 4501},
      {repeat("(1+", 250) + "1", Either, 251},
      {repeat("echo(", 250) + "1", Either, 1},
  };
  auto check = [&](const char* Where) {
    for (const Case& c : cases) {
      const std::string shown = std::string(Where) + ": " + c.Formula.substr(0, 24) + "... (" +
                                std::to_string(c.Formula.size()) + " characters)";
      bool refused = false;
      try {
        Compile(c.Formula);
      } catch (const EExpressionError& e) {
        refused = true;
        EXPECT_NE(std::string(e.what()).find("too deeply"), std::string::npos) << shown;
      }
      if (c.Outcome != Either) {
        EXPECT_EQ(refused, c.Outcome == Refused) << shown;
      }
      if (!refused) {
        EXPECT_DOUBLE_EQ(List.GetEvaluate(List.Count() - 1), c.Expected) << shown;
      }
      List.Clear();
    }
    // The parser is usable afterwards.
    EXPECT_EQ(Eval("_a=1; _a+1"), 2) << Where;
    List.Clear();
  };
  check("main thread");
  zq::expr::testing::RunOnStack(1024 * 1024, [&] { check("1 MB stack"); });
}

TEST_F(Calculator, CompilationsNeverInterleave) {
  GlobalParser->Clear();
  GlobalParser->OnGetIdentifierReference = [](const std::string& Name, double*& Value) {
    TEvaluatorList inner;
    inner.AddFormula("1+1");  // a handler must not compile with the same parser
    return -1;
  };
  EXPECT_THROW(List.AddFormula("2*k"), EExpressionError);
  GlobalParser->Clear();
  EXPECT_EQ(Eval("2*k"), 4);  // the parser is usable afterwards
}

TEST(GlobalParser, CreatedOnceAndFreed) {
  CreateGlobalParser();
  TParser* p = GlobalParser.get();
  CreateGlobalParser();
  EXPECT_EQ(GlobalParser.get(), p);
  FreeGlobalParser();
  EXPECT_EQ(GlobalParser, nullptr);
  TEvaluatorList list;
  list.AddFormula("1+1");  // creates it when needed
  EXPECT_EQ(list.GetEvaluate(0), 2);
  EXPECT_NE(GlobalParser, nullptr);
}

TEST(Parser, OwnAndSharedVariableTables) {
  TParser p;
  double a = 3;
  p.AddVariable("A", &a);
  auto u = p.Parse("a*2");
  ASSERT_TRUE(u);
  EXPECT_EQ(u->Calc(), 6);
  TParser::TVarTable shared{{"b", &a}};
  p.SetVarTable(&shared);
  EXPECT_EQ(p.VarTable(), &shared);
  EXPECT_EQ(p.Parse("b+1")->Calc(), 4);
  EXPECT_EQ(p.Parse("a"), nullptr);  // the own table is gone
  p.Clear();
  EXPECT_TRUE(shared.empty());
}

TEST_F(Calculator, AssignmentsInsideBracketsAndArguments) {
  struct Case {
    const char* Formula;
    double Expected;
  } cases[] = {
      {"(_a=2)*3", 6},
      {"sqrt(_a=4)", 2},
      {"echo(_a=3)+_a", 6},
      {"(_a=2)*_a", 4},
      {"(_a=2;_a+1)*3", 9},
      {"2*(_a=1;_b=_a+1;_b*10)", 40},
      {"_a=(_b=1)", 1},  // the inner assignment's value is assigned
      {"_a=(_b=1)+_b; _a*10", 20},
      {"_a=sqrt(_b=9)+_b", 12},
      // Statements run in the order they are written; the last one gives the value.
      {"_a=1;_b=2;_a=3", 3},
      {"_a=1;_b=_a+1;_a=3;_b", 2},
      {"_a=1;_a=_a+1;_a=_a*5", 10},
      {"(_a=1;_a=_a+1;_a*7", 14},  // missing final bracket
  };
  for (const Case& c : cases) {
    Messages.clear();
    EXPECT_DOUBLE_EQ(Eval(c.Formula), c.Expected) << '"' << c.Formula << '"';
    EXPECT_DOUBLE_EQ(List.GetEvaluate(List.Count() - 1), c.Expected) << "again: \"" << c.Formula << '"';
    EXPECT_TRUE(Messages.empty()) << '"' << c.Formula << '"';
  }
}

TEST_F(Calculator, FormulasNotReadWholeAreReported) {
  using namespace std::string_literals;
  // Text that would be left unread: no formula and one message.
  for (const std::string& text : {"x)+1"s, "1\0+2"s, ")))((("s, "2;3"s, "1+2)*3"s, "k(3)"s, "2$"s, "_a=1;2;3"s,
                                  "_a=2=3"s, "sin(x))"s}) {
    for (bool handlers : {true, false}) {
      Messages.clear();
      Compile(text, handlers);
      EXPECT_EQ(List.Tree(List.Count() - 1), nullptr) << text;
      EXPECT_EQ(List.GetEvaluate(List.Count() - 1), 0) << text;
      ASSERT_EQ(Messages.size(), 1u) << text;
      EXPECT_EQ(Messages[0].find('\0'), std::string::npos) << text;
    }
  }
  // The message shows the text that is not read.
  Messages.clear();
  Compile("k*2)+1");
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_NE(Messages[0].find(")+1!"), std::string::npos) << Messages[0];

  // An operand missing in the middle or at the end: the message, and the
  // value the missing operand gives.
  struct Case {
    const char* Formula;
    double Expected;
  } missing[] = {{"1+", 1}, {"2*", 0}, {"2++3", 3}, {"k*(", 0}, {"(", 0}, {"sqrt(", 0}};
  for (const Case& c : missing) {
    Messages.clear();
    EXPECT_EQ(Eval(c.Formula), c.Expected) << c.Formula;
    EXPECT_EQ(Messages.size(), 1u) << c.Formula;
  }

  // Formulas read whole give no message.
  for (const char* text : {"(1+2", "_a=2;", "2;", "echo(k", "sin(x)", "(((1)))", "-(-(2))", "\"k\""}) {
    Messages.clear();
    Eval(text);
    EXPECT_TRUE(Messages.empty()) << text << ": " << (Messages.empty() ? "" : Messages[0]);
  }

  // Unattended runs raise the message out of the compilation.
  base::RunMode = 1;
  for (const char* text : {"x)+1", "2++3"}) {
    EXPECT_THROW(Compile(text), base::EZQExceptionWithMessage) << text;
    EXPECT_EQ(List.GetEvaluate(List.Count() - 1), 0) << text;
  }
}

TEST_F(Calculator, OptionalRealArgumentsLeftOutEndTheCall) {
  auto opt = std::make_unique<TEchoFunction>();
  opt->NArgMax = 2;
  opt->ArgTypes = {atAllTypeFunction, atConst};
  BuiltinFunctionList->AddObject("opt", std::move(opt));
  EXPECT_EQ(Eval("opt(k)+1"), 3);
  EXPECT_EQ(Eval("opt(k, 5)*2"), 4);
  EXPECT_TRUE(Messages.empty());
}

TEST_F(Calculator, ManyLocalVariables) {
  // Compilation stays linear in the number of local variables.
  std::string text;
  const int n = 32000;
  for (int i = 0; i < n; ++i) text += "_v" + std::to_string(i) + "=" + (i ? "_v" + std::to_string(i - 1) : "0") + "+1;";
  text += "_v" + std::to_string(n - 1) + "*2";
  EXPECT_EQ(Eval(text), 2.0 * n);
  EXPECT_TRUE(Messages.empty());
}
