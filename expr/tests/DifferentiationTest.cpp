/*
 * Checks symbolic differentiation from several sides: the exact text of simple derivatives, their
 * values against central differences and against a data file, the refusals, and the helpers that
 * split a formula into chains. The numeric tests set x, y and z in the fixture, differentiate to a
 * text and evaluate that text through the calculator. The parser and the function list are global,
 * so the fixture sets them up and clears them around each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "expr/Differentiation.h"
#include "expr/Parser.h"
#include "expr/ZQFunctions.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

using namespace zq;
using namespace zq::expr;

namespace {

class Differentiation : public ::testing::Test {
 protected:
  void SetUp() override {
    FreeZQFunctions();
    AddStepDerivatives();
    CreateGlobalParser();
  }
  void TearDown() override {
    GlobalParser->Clear();
    FreeZQFunctions();
  }

  // The value of a formula over x, y and z through the calculator.
  double Value(const std::string& Formula) {
    // Clearing first drops the names of the previous call. The variables are bound by address, so
    // the evaluator reads x, y and z as they stand at GetEvaluate.
    GlobalParser->Clear();
    GlobalParser->AddVariable("x", &x);
    GlobalParser->AddVariable("y", &y);
    GlobalParser->AddVariable("z", &z);
    TEvaluatorList list;
    list.AddFormula(Formula);
    GlobalParser->Clear();
    // The fatal ASSERT form returns void and cannot stand in a function that returns double, hence
    // EXPECT.
    EXPECT_NE(list.Tree(0), nullptr) << Formula;
    return list.GetEvaluate(0);
  }

  // The derivative of Formula by x from central differences at the current x.
  double CentralDifference(const std::string& Formula) {
    // The error falls with the square of h: for x^3 the quotient is 3x^2 + h^2, off by only 1e-10.
    // A test point must lie further than h from a corner or a jump.
    const double x0 = x, h = 1e-5;
    x = x0 + h;
    const double fp = Value(Formula);
    x = x0 - h;
    const double fm = Value(Formula);
    // Assigning the saved value, not adding h back, restores x without rounding, and callers
    // evaluate the derivative at this same x afterwards.
    x = x0;
    return (fp - fm) / (2 * h);
  }

  double x = 0, y = 0, z = 0;
};

}  // namespace

TEST_F(Differentiation, TextsOfTheBasicRules) {
  struct Case {
    const char* Text;
    const char* Variable;
    const char* Derivative;
  };
  // The comparison is by characters, so brackets and blanks count: 2.5e-3*x must give "(2.5e-3)"
  // with its brackets. The case "X" by "x" shows that names match without regard to case.
  const Case cases[] = {
      {"x*y", "x", "y"},
      {"x/y", "x", "1/y"},
      {"y/x", "x", "y*(-power(x,-2))"},
      {"x^2", "x", "2*x"},
      {"5", "x", "0"},
      {"y", "x", "0"},
      {"X", "x", "1"},
      {"sin(2*x)", "x", "cos(2*x)*2"},
      {"sqrt(x)", "x", "0.5/sqrt(x)"},
      {"tan(x)", "x", "1/sqr(cos(x))"},
      {"step(x,0,0,1,1)", "x", "_dstep(x,0,0,1,1)"},
      {"_dstep(x,0,0,1,1)", "x", "_ddstep(x,0,0,1,1)"},
      {"a-(b+x)", "x", "-(1)"},
      {"2^x", "x", "power(2,x)*ln(2)"},
      {"arctan(x)", "x", "(1/(1+sqr(x)))"},
      {"arcsin(x)", "x", "(1/sqrt(1-sqr(x)))"},
      {"arccos(x)", "x", "(-1/sqrt(1-sqr(x)))"},
      {"2.5e-3*x", "x", "(2.5e-3)"},
      {"x/(y*z)", "x", "1/(y*z)"},
      {"2*-x", "x", "-(2)"},
      {"\"a b\" * x", "x", "\"a b\""},
  };
  for (const Case& c : cases) EXPECT_EQ(DifferentiateExpression(c.Text, c.Variable), c.Derivative) << c.Text;
  // The calculator must also accept a sign before a bracket, the form that a-(b+x) yields above.
  EXPECT_EQ(Value("-(1)"), -1);
}

TEST_F(Differentiation, AgreesWithCentralDifferences) {
  struct Case {
    const char* Text;
    double X, Y, Z;
  };
  // Points are chosen to reach different branches. At 1.3, min(x*x, 2-x) compares 1.69 with 0.7
  // and takes its second argument, while min(x, y) at 0.3 and 0.8 takes its first. The two "if"
  // cases have x-y = -0.6 and 0.4.
  const Case cases[] = {
      {"x^3-4*x*y+7", 0.8, 1.5, 0},
      {"(x+y)*(x-y)/(z+x)", 0.6, 0.2, 2},
      {"-(x-y)*(y-2*x)", 0.3, 1.7, 0},
      {"arctan(x*y)", 0.7, 1.9, 0},
      {"arctan(x)*arcsin(x)", 0.4, 0, 0},
      {"arcsin(sqr(x))-arccos(x/3)", 0.6, 0, 0},
      {"arccos(-x*y)", 0.3, 1.2, 0},
      {"arctan2(x, y)", 0.5, -1.1, 0},
      {"arctan2(sin(2*x), cos(x)+y)", 1.1, 0.4, 0},
      {"arctan2(y, x*x-1)", 0.2, -0.5, 0},
      {"min(x, y)", 0.3, 0.8, 0},
      {"min(x*x, 2-x)", 1.3, 0, 0},
      {"max(x, y)", 0.3, 0.8, 0},
      {"max(x*x, 2-x)", 1.3, 0, 0},
      {"max(sin(x), y)*x", 0.5, -0.2, 0},
      {"if(x-y, x*x, 0, sin(x))", 0.4, 1, 0},
      {"if(x-y, x*x, 0, sin(x))", 1.4, 1, 0},
      {"step(x, 0, 1, 2, 3)", 0.7, 0, 0},
      {"step(x*x, 0.5, 1, 2.5, -3)", 1.1, 0, 0},
      {"step(2*x, y, 0, z, 1)", 0.6, 0.5, 3.5},
      {"dstep(x, 0, 1, 4, 3)", 1.3, 0, 0},
      {"x*step(x, 0, 0, 1, 1)", 0.35, 0, 0},
      {"power(x, y)", 1.6, 2.3, 0},
      {"(x+1)^(x)", 0.9, 0, 0},
      {"y^(x*x)", 0.9, 1.7, 0},
      {"(1+x)^-2", 0.4, 0, 0},
      {"(x*y+1)^0.5+x^3+(2*x)^2+(x-y)^1", 0.4, 2, 0},
      {"ln(x)+exp(-x)+sqr(x)+abs(x-y)+sign(x)+heavi(x)", 0.9, 2, 0},
      {"1/(x+y)-x/(y*z)", 0.7, 0.4, 1.5},
      {"2*-x*y+x/-y+x^-2", 0.7, 0.4, 0},
      {"x*-sin(x)/-(x+y)*-2e-1*-\"y\"", 0.7, 0.4, 0},
  };
  for (const Case& c : cases) {
    x = c.X, y = c.Y, z = c.Z;
    const std::string d = DifferentiateExpression(c.Text, "x");
    const double expected = CentralDifference(c.Text);
    // The tolerance is absolute near zero and relative for large values: 1e-6 when 0 is expected,
    // 1e-4 when 99 is.
    EXPECT_NEAR(Value(d), expected, 1e-6 * (1 + std::fabs(expected))) << c.Text << "  ->  " << d;
  }
}

TEST_F(Differentiation, AgreesWithComputerAlgebra) {
  std::ifstream in(std::string(ZQ_TEST_DATA_DIR) + "/derivatives.txt");
  ASSERT_TRUE(in.good());
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> f = SplitString(line, ';');
    // Fields are formula, variable, x, y, z and expected value. A fatal check is needed because
    // f[2] to f[5] are read without further tests.
    ASSERT_EQ(f.size(), 6u) << line;
    x = StrToFloat(f[2]);
    y = StrToFloat(f[3]);
    z = StrToFloat(f[4]);
    const double expected = StrToFloat(f[5]);
    const std::string d = DifferentiateExpression(f[0], f[1]);
    if (f[1] == "x") {
      // The expected value comes from the file and carries no difference error, so the bound is
      // far tighter than in the central difference test.
      EXPECT_NEAR(Value(d), expected, 1e-12 * (1 + std::fabs(expected))) << f[0] << "  ->  " << d;
    } else {
      // Differentiating by y or z: exchange the bound names.
      const std::string var = f[1];
      GlobalParser->Clear();
      // Each name still gets its own field: for y, z is bound to z and then y to y; any other name
      // is bound to z.
      double& bound = var == "y" ? y : z;
      GlobalParser->AddVariable("x", &x);
      GlobalParser->AddVariable(var == "y" ? "z" : "y", var == "y" ? &z : &y);
      GlobalParser->AddVariable(var, &bound);
      TEvaluatorList list;
      list.AddFormula(d);
      GlobalParser->Clear();
      EXPECT_NEAR(list.GetEvaluate(0), expected, 1e-12 * (1 + std::fabs(expected))) << f[0] << "  ->  " << d;
    }
    ++n;
  }
  // Without a minimum count, a file holding only blank lines and comments would pass.
  EXPECT_GE(n, 30);
}

TEST_F(Differentiation, FunctionsWithoutADerivativeAreRefused) {
  struct Case {
    const char* Text;
    const char* Name;
  };
  // The step case is refused because its second argument depends on x; limits free of x, as in
  // step(2*x, y, 0, z, 1), are differentiated above.
  const Case cases[] = {
      {"dx(p1)*x", "dx"},
      {"x+impact(x, 0, 1, 100, 1, 0, 0.1)", "impact"},
      {"bodyinertia(m, b1)", "bodyinertia"},
      {"_ddstep(x,0,0,1,1)", "_ddstep"},
      {"coordinate(j1, 1, 0)", "coordinate"},
      {"ctg(x)", "ctg"},
      {"step(x, x, 0, 1, 1)", "step"},
  };
  for (const Case& c : cases) {
    try {
      DifferentiateExpression(c.Text, "x");
      ADD_FAILURE() << c.Text << " was differentiated";
    } catch (const EDifferentiationError& e) {
      // The blank after the name makes the match whole, so "dx" would not be found in a message
      // about a longer name.
      EXPECT_NE(std::string(e.what()).find(std::string("function ") + c.Name + " "), std::string::npos)
          << e.what();
    }
  }
  // Calls nested beyond reason are refused, not followed into the stack;
  // brackets alone are no nesting.
  std::string deep = "x";
  // Gives 300 nested calls, whereas the next check passes ten times as many plain brackets and
  // still expects "1".
  for (int i = 0; i < 300; ++i) deep = "sin(" + deep + ")";
  EXPECT_THROW(DifferentiateExpression(deep, "x"), EExpressionError);
  EXPECT_EQ(DifferentiateExpression(std::string(3000, '(') + "x" + std::string(3000, ')'), "x"), "1");
}

TEST_F(Differentiation, ChainsSplitAtTopLevelOnly) {
  // With true the text splits at plus and minus, with false at times and divide. Brackets round
  // the whole text are removed first, while those round a part, as in (b+c)*d, stay.
  PChain terms = ParseChain("(a-(b+c)*d+e)", true);
  std::vector<std::pair<double, std::string>> got;
  for (TChain* t = terms.get(); t; t = t->next.get()) got.emplace_back(t->sign, t->info);
  EXPECT_EQ(got, (std::vector<std::pair<double, std::string>>{{1, "a"}, {-1, "(b+c)*d"}, {1, "e"}}));
  // In a product the sign -1 marks a divisor, and b*c loses the brackets that enclosed all of it.
  PChain factors = ParseChain("a/(b*c)*d", false);
  got.clear();
  for (TChain* t = factors.get(); t; t = t->next.get()) got.emplace_back(t->sign, t->info);
  EXPECT_EQ(got, (std::vector<std::pair<double, std::string>>{{1, "a"}, {-1, "b*c"}, {1, "d"}}));
  // A bracketed sum of a sum keeps the signs its brackets give.
  PChain nested = ParseChain("a-(b-c)", true);
  nested = nullptr;
  PChain inner;
  // The outer sign multiplies into each term: -(b-c) gives b with -1 and c with (-1)*(-1) = 1.
  AddChainItem(inner, "(b-c)", -1, true);
  EXPECT_EQ(inner->sign, -1);
  EXPECT_EQ(inner->next->sign, 1);
  EXPECT_EQ(FactorKind("sin(x)"), 2);
  EXPECT_EQ(FactorKind("a*(b)"), 1);
  EXPECT_EQ(FactorKind("1.5e-3"), 0);
  // After a digit, e-3 is an exponent, so 1.5e-3 is a single number; x1e is a name, which makes
  // x1e-3 a difference.
  EXPECT_EQ(FactorKind("x1e-3"), 1);
  EXPECT_EQ(FactorKind("name"), 0);
  EXPECT_TRUE(BracketsBalanced("(a)(b)"));
  // Equal numbers of brackets are not enough: here one closes before any has opened.
  EXPECT_FALSE(BracketsBalanced("a)(b"));
  EXPECT_FALSE(BracketsBalanced("((a)"));
  EXPECT_EQ(DifferentiateOperand("x", "x"), "1");
  // A zero derivative of an operand is the empty text, whereas DifferentiateExpression returns "0"
  // for a constant.
  EXPECT_EQ(DifferentiateOperand("2", "2"), "");
}
