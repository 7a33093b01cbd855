// The compiled form of formulas against the tree walk that it replaces:
// 100,000 random formulas, each evaluated by both from the same state, give
// the same value bit for bit (or both fail), and call model variables the
// same number of times; with fast powers, the same as the tree with those
// powers. The fast powers are checked against powers in extended precision.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iostream>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "expr/Parser.h"
#include "expr/tests/CountingVariable.h"
#include "expr/ZQFunctions.h"
#include "numerics/MathFunc.h"
#include "platform/Dialogs.h"

using namespace zq;
using namespace zq::expr;

namespace {

using fixtures::TCountingVariable;

// The result depends on the order of the arguments: echo(1,2) gives 1 - 0.5*2 = 0, but echo(2,1)
// gives 1.5. A call that swaps or loses an argument therefore shows in the value.
class TEcho : public TZQCustomFunction {
  ZQ_CLASS(TEcho, TZQCustomFunction)
 public:
  TEcho() {
    NArgMax = 2;
    ArgTypes = {atAllTypeFunction, atConst};
  }
  double Compute(std::span<const double> R, std::span<TObject* const>) override { return R[0] - 0.5 * R[1]; }
};

// Stricter than ==, because memcmp tells 0.0 from -0.0. Two NaNs count as equal whatever their
// sign and payload, since those bits carry no result.
bool SameBits(double a, double b) {
  return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}

// Random formula texts over the whole grammar: locals assigned at the top
// level and inside brackets and arguments, statement lists in brackets,
// divisions (also by exact zeros), powers with constant and variable
// exponents, standard functions, a built-in call and a model variable.
class TTextGenerator {
 public:
  explicit TTextGenerator(uint32_t Seed) : fRng(Seed) {}
  // Gives 0 to n-1, so n must be at least 1. Where the result indexes a table, n is the length of
  // that table and has to change with it.
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(fRng); }

  std::string Formula() {
    std::string s;
    // Three formulas in four have no leading statements, the others one to three. A local may be
    // assigned twice, or read without ever being assigned, which is where failing evaluations come
    // from.
    const int statements = Pick(4) == 0 ? 1 + Pick(3) : 0;
    for (int i = 0; i < statements; ++i) s += Local() + "=" + Sum(1 + Pick(2)) + ";";
    return s + Sum(1 + Pick(3));
  }

 private:
  std::string Local() { return std::string("_") + char('a' + Pick(3)); }
  std::string Sum(int d) {
    std::string s = Term(d);
    // Pick(4) / 2 is 0 or 1, so half of the sums have a second term and none has a third. The
    // depth passes through unchanged here; only Factor lowers it.
    for (int n = Pick(4) / 2; n > 0; --n) s += (Pick(2) ? "+" : "-") + Term(d);
    return s;
  }
  std::string Term(int d) {
    std::string s = Power(d);
    for (int n = Pick(4) / 2; n > 0; --n) s += (Pick(2) ? "*" : "/") + Power(d);
    return s;
  }
  std::string Power(int d) {
    // The minus is written straight before the factor, and an exponent may follow, as in -x^2.
    // Which of the two binds first is left to the parser, since both evaluations start from the
    // tree it builds.
    std::string s = (Pick(8) == 0 ? "-" : "") + Factor(d);
    if (Pick(4) == 0) {
      // The table mixes exponents that FastPower takes with ones it refuses, such as 0 and 5. The
      // last three are known only at run time: with k = 3, (2*k-3) gives 3, so a variable exponent
      // can also reach the fast path.
      static const char* exponents[] = {"2", "3", "4", "1", "0.5", "1.5", "2.5", "-1", "-2", "-0.5", "-1.5",
                                        "0", "5", "1.25", "k", "x", "(2*k-3)"};
      s += "^" + std::string(exponents[Pick(17)]);
    }
    return s;
  }
  std::string Factor(int d) {
    // Each bracket or argument passes d - 1, so the recursion ends here at the latest. Three of
    // the nine picks below also give a leaf, which keeps the texts short.
    if (d <= 0) return Leaf();
    switch (Pick(9)) {
      case 0: return "(" + Sum(d - 1) + ")";
      case 1: return "(" + Local() + "=" + Sum(d - 1) + ")";
      case 2: return "(" + Local() + "=" + Sum(d - 1) + ";" + Sum(d - 1) + ")";
      case 3: {
        static const char* f[] = {"sin", "cos", "abs", "sign", "exp", "sqrt", "sqr", "ln", "heavi", "arctan",
                                  "arccos", "arcsin"};
        return std::string(f[Pick(12)]) + "(" + Sum(d - 1) + ")";
      }
      case 4: return "echo(" + Sum(d - 1) + "," + Sum(d - 1) + ")";
      case 5: return "sqrt(" + Local() + "=" + Sum(d - 1) + ")";
      default: return Leaf();
    }
  }
  std::string Leaf() {
    // (x-x) is a zero that comes from a variable rather than a literal, so divisions by it meet a
    // zero divisor during evaluation.
    static const char* leaves[] = {"0", "1", "2", "3", "0.5", "0.1", "1e3", "x", "v", "k", "l0", "speed",
                                   "_a", "_b", "_c", "(x-x)", "pi"};
    return leaves[Pick(17)];
  }
  std::mt19937 fRng;
};

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Value keeps its 0 when the run failed, so it may be compared only if Failed is false. Calls is
// valid in both cases.
struct TRun {
  bool Failed = false;
  double Value = 0;
  int Calls = 0;
};

// The tree's own evaluation with the powers of the compiled form's fast
// mode (FastPower where it takes the exponent, PowerReal otherwise); calls
// of built-in functions, model variables and missing operands evaluate
// themselves, as in the compiled form.
double FastTreeValue(TUnit* u) {
  if (auto* p = dynamic_cast<TPwr*>(u)) {
    // The operands are evaluated in separate statements, left first, because C++ leaves the order
    // within one expression open and an operand may assign a local. With _a = 1, (_a=2)*_a is 4
    // from the left but would be 2 from the right.
    const double a = FastTreeValue(p->Operand1.get());
    const double b = FastTreeValue(p->Operand2.get());
    double r;
    return FastPower(a, b, r) ? r : numerics::PowerReal(a, b);
  }
  if (auto* a = dynamic_cast<TAdd*>(u)) {
    const double l = FastTreeValue(a->Operand1.get());
    return l + FastTreeValue(a->Operand2.get());
  }
  if (auto* b = dynamic_cast<TSub*>(u)) {
    const double l = FastTreeValue(b->Operand1.get());
    return l - FastTreeValue(b->Operand2.get());
  }
  if (auto* m = dynamic_cast<TMul*>(u)) {
    const double l = FastTreeValue(m->Operand1.get());
    return l * FastTreeValue(m->Operand2.get());
  }
  if (auto* d = dynamic_cast<TDiv*>(u)) {
    // The divisor goes first. If it is 0 the quotient is 0 and the dividend is not evaluated at
    // all, so its assignments and its calls of model variables don't happen. Evaluating it anyway
    // would change the call counts and the locals.
    const double divisor = FastTreeValue(d->Operand2.get());
    if (divisor == 0) return 0;
    return FastTreeValue(d->Operand1.get()) / divisor;
  }
  if (auto* n = dynamic_cast<TNegative*>(u)) return -FastTreeValue(n->Operand.get());
  if (auto* f = dynamic_cast<TStandartFunction*>(u)) return StandardFunctionValue(f->id, FastTreeValue(f->Operand.get()));
  if (auto* e = dynamic_cast<TEquality*>(u)) {
    // The right side is finished before the cell is written, so _a=_a+1 reads the old value. The
    // assignment itself yields the stored value, which lets it stand inside brackets or as an
    // argument.
    const double v = FastTreeValue(e->Operand2.get());
    *static_cast<TVariable*>(e->Operand1.get())->pVar = v;
    return v;
  }
  // The list branch below makes no check for unassigned locals. Handing this case to Calc makes
  // the walk fail with the tree's own exception.
  if (auto* c = dynamic_cast<TCalcLines*>(u); c && c->Unassigned >= 0) return u->Calc();  // raises
  if (auto* l = dynamic_cast<TStatementList*>(u)) {
    // The statements run in order for their assignments, and the last one gives the value; an
    // empty list gives 0.
    double v = 0;
    for (int i = 0; i < l->Count(); ++i) v = FastTreeValue(l->Operand(i));
    return v;
  }
  return u->Calc();
}

}  // namespace

TEST(Program, RandomFormulasEvaluateAsTheTreeBitForBit) {
  CreateGlobalParser();
  // The list has to exist and hold echo before the first Parse, because the generated texts call
  // echo by name.
  BuiltinFunctionList = std::make_unique<TBuiltinFunctionList>();
  BuiltinFunctionList->AddObject("echo", std::make_unique<TEcho>());
  // Random texts may raise messages; each is answered with OK so that the run goes on. The former
  // handler is put back at the end.
  auto oldHandler = platform::SetMessageHandler(
      [](const platform::TMessageRequest&) { return platform::TMessageAnswer{platform::mrOk, false}; });
  double x = 0, v = -1.25, k = 3, l0 = 0.2;
  TCountingVariable speed(1.25);
  TTextGenerator gen(20261213);
  std::mt19937 rng(5);
  int compared = 0, finite = 0, failed = 0;
  for (int i = 0; i < 100000; ++i) {
    const std::string text = gen.Formula();
    GlobalParser->Clear();
    // The names reach the parser by three routes: x and v are registered, k and l0 come from the
    // identifier callback, and speed comes as an object from the variable callback. Both callbacks
    // return 0 for a name they know and -1 otherwise.
    GlobalParser->AddVariable("x", &x);
    GlobalParser->AddVariable("v", &v);
    GlobalParser->OnGetIdentifierReference = [&](const std::string& Name, double*& Value) {
      Value = Name == "k" ? &k : Name == "l0" ? &l0 : nullptr;
      return Value ? 0 : -1;
    };
    GlobalParser->OnGetVariableReference = [&](const std::string& Name, TObject*& Value, TObject*&) {
      if (Name != "speed") return -1;
      Value = &speed;
      return 0;
    };
    PUnit tree;
    // A text that doesn't parse leaves the tree empty and is skipped below. The lower bound on
    // compared at the end limits how many may be lost this way.
    try {
      tree = GlobalParser->Parse(text);
    } catch (const Exception&) {
    }
    GlobalParser->Clear();
    if (!tree) continue;
    // With false the program has to match the tree's own powers; the default used for the next
    // program selects the fast ones, which are compared with FastTreeValue instead.
    TProgram program(*tree, false);
    TProgram fast(*tree);
    // Null when the root is not a TCalcLines; there are then no local cells to set.
    auto* lines = dynamic_cast<TCalcLines*>(tree.get());

    // Zero reaches the zero divisors and zero bases, and the random value is often negative. It
    // comes from a second generator, so changing these draws leaves the formula texts as they are.
    for (double xv : {0.75, 0.0, std::uniform_real_distribution<double>(-3, 3)(rng)}) {
      x = xv;
      // Both start from the same values of the local variables.
      std::vector<double> cells;
      // The argument is computed before the vector grows, so the cells get -0.5, 0.5, 1.5 and so
      // on. Distinct values make a mix-up of two locals visible.
      if (lines)
        for (auto& l : lines->LocVarNames) cells.push_back(*l.Cell = double(cells.size()) - 0.5);
      auto run = [&](auto&& Evaluate) {
        // A run may assign locals, so the cells are set back before each of the four runs;
        // otherwise a later run would start from what an earlier one left.
        if (lines)
          for (size_t c = 0; c < cells.size(); ++c) *lines->LocVarNames[c].Cell = cells[c];
        TRun r;
        // The counter of speed runs on through the whole test, so only the difference belongs to
        // this run.
        const int before = speed.Calls;
        try {
          r.Value = Evaluate();
        } catch (const Exception&) {
          r.Failed = true;
        }
        r.Calls = speed.Calls - before;
        return r;
      };
      const TRun old = run([&] { return tree->Calc(); });
      const TRun now = run([&] { return program.Run(); });
      ASSERT_EQ(now.Failed, old.Failed) << text << " with x=" << xv;
      // Compared for failed runs too: both must have made the same number of calls before they
      // gave up.
      ASSERT_EQ(now.Calls, old.Calls) << text << " with x=" << xv;
      if (!old.Failed) {
        ASSERT_TRUE(SameBits(now.Value, old.Value)) << text << " with x=" << xv << ": " << now.Value << " != " << old.Value;
      }
      // With fast powers: the same as the tree with those powers.
      const TRun fastTree = run([&] { return FastTreeValue(tree.get()); });
      const TRun fastNow = run([&] { return fast.Run(); });
      ASSERT_EQ(fastNow.Failed, fastTree.Failed) << text << " with x=" << xv;
      ASSERT_EQ(fastNow.Calls, fastTree.Calls) << text << " with x=" << xv;
      if (!fastTree.Failed) {
        ASSERT_TRUE(SameBits(fastNow.Value, fastTree.Value))
            << text << " with x=" << xv << ": " << fastNow.Value << " != " << fastTree.Value;
      }
      ++compared;
      if (old.Failed) ++failed;
      else if (std::isfinite(old.Value) && old.Value != 0) ++finite;
    }
  }
  std::cout << compared << " evaluations compared, " << finite << " finite and not 0, " << failed << " failed\n";
  // Out of 300,000 possible evaluations, at three per formula, this requires at least 83,334
  // formulas to have parsed.
  EXPECT_GT(compared, 250000);
  EXPECT_GT(finite, compared / 3);  // many ordinary numbers
  EXPECT_GT(failed, 0);             // and failing evaluations (locals never assigned)
  platform::SetMessageHandler(oldHandler);
  BuiltinFunctionList.reset();
}

TEST(Program, FastPowersAreWithinOneUlpAndKeepTheSpecialCases) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> exponent10(-300, 300), mantissa(1, 10);
  // The distance in units of the gap between |b| and the next larger double, b being the
  // reference. For b = 1 and a the next double above it, the result is 1.
  auto ulpDistance = [](double a, double b) {
    if (a == b) return 0.0;
    return std::fabs(a - b) / (std::nextafter(std::fabs(b), INFINITY) - std::fabs(b));
  };
  for (double y : {1.0, 2.0, 3.0, 4.0, -1.0, -2.0, 0.5, 1.5, 2.5, -0.5, -1.5}) {
    double worst = 0;
    for (int i = 0; i < 20000; ++i) {
      // The sign alternates, and the decimal exponent shrinks as |y| grows, so that the power
      // stays in range: for y = 4 it stays within 60 either way, and x^4 below 1e244.
      const double x = (i % 2 ? -1 : 1) * mantissa(rng) * std::pow(10.0, std::trunc(exponent10(rng) / (1 + std::fabs(y))));
      double fast;
      ASSERT_TRUE(FastPower(x, y, fast)) << y;
      // The power of |x|, negated for odd integer exponents, in extended precision.
      long double exact = std::pow(std::fabs((long double)x), (long double)y);
      // So (-2)^3 is -8, while (-2)^1.5 keeps the positive power of 2. For y = -1, fmod gives -1,
      // which is not 0, so negative odd exponents are negated as well.
      if (x < 0 && y == std::trunc(y) && std::fmod(y, 2) != 0) exact = -exact;
      const double reference = double(exact);
      // A distance in ulps says nothing useful for zero, infinite or subnormal references, so
      // these must be met exactly.
      if (!std::isfinite(reference) || reference == 0 || std::fabs(reference) < std::numeric_limits<double>::min()) {
        EXPECT_EQ(fast, reference) << x << "^" << y;
        continue;
      }
      worst = std::max(worst, ulpDistance(fast, reference));
    }
    EXPECT_LE(worst, 1.0) << "exponent " << y;
  }
  // Zero, infinite and not-a-number bases as PowerReal has them.
  for (double y : {1.0, 2.0, 3.0, 4.0, -1.0, -2.0, 0.5, 1.5, 2.5, -0.5, -1.5})
    for (double x : {0.0, -0.0, kInf, -kInf, kNaN, -2.0, 1.0, -1.0}) {
      double fast;
      ASSERT_TRUE(FastPower(x, y, fast));
      const double part = numerics::PowerReal(x, y);
      // Zero and infinite bases must agree to the bit, which includes the sign of a zero result.
      // Ordinary bases may differ by rounding, since the two functions compute the power in
      // different ways.
      if (x == 0 || std::isinf(x)) EXPECT_TRUE(SameBits(fast, part)) << x << "^" << y << ": " << fast << " " << part;
      else if (std::isnan(x)) EXPECT_TRUE(std::isnan(fast));
      else EXPECT_NEAR(fast, part, 1e-15 * std::fabs(part)) << x << "^" << y;
    }
  double r;
  // For these exponents FastPower returns false and the caller has to use another power function.
  // 1.0000001 shows that being close to a supported exponent is not enough.
  for (double y : {0.0, 5.0, 0.25, 1.0000001, -3.0, kInf, kNaN}) EXPECT_FALSE(FastPower(2, y, r)) << y;
}

TEST(Program, ConstantAndRepeatedPartsAreComputedOnce) {
  CreateGlobalParser();
  double x = 2, k = 3, l0 = 1, d = 4, v = 5;
  GlobalParser->Clear();
  GlobalParser->AddVariable("x", &x);
  GlobalParser->AddVariable("v", &v);
  GlobalParser->AddVariable("k", &k);
  GlobalParser->AddVariable("l0", &l0);
  GlobalParser->AddVariable("d", &d);
  // Instructions is the exact length expected of the compiled program, and Value the result for
  // the variables above. For (x-l0)^1.5*heavi(x-l0) the four are the difference, the power, heavi
  // and the product. 2^3^2 groups from the left and gives 64.
  struct Case {
    const char* Formula;
    int Instructions;
    double Value;
  } cases[] = {
      {"2*3+sqrt(16)-2^3^2", 0, 2 * 3 + 4 - 64},
      {"x/0", 0, 0},  // the dividend is never evaluated
      {"(1+2)*x", 1, 6},
      {"k*(x-l0)+d*v", 3, 23},  // a product joins the sum's instruction
      {"(x-l0)^1.5*heavi(x-l0)", 4, 1},  // x-l0 once
      {"sqr(x-1)+(x-1)", 3, 2},
      {"x^2", 1, 4},
      {"x^(1+0.5)", 1, std::sqrt(8.0)},
      {"-(2^2)*x", 1, -8},
      {"sin(0)*x+cos(0)", 1, 1},
  };
  for (const Case& c : cases) {
    PUnit tree = GlobalParser->Parse(c.Formula);
    ASSERT_TRUE(tree) << c.Formula;
    TProgram program(*tree);
    // A lost folding or sharing leaves the value right and shows only in this count. A change that
    // shortens the programs further needs new numbers in the table.
    EXPECT_EQ(program.InstructionCount(), c.Instructions) << c.Formula;
    EXPECT_DOUBLE_EQ(program.Run(), c.Value) << c.Formula;
  }
  // The parser was given addresses of this test's local variables, so it is cleared before they go
  // out of scope.
  GlobalParser->Clear();
}
