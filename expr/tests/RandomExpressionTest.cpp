// Random formulas over the calculator's grammar, compared with a reference
// evaluation of the same expression trees. The generator builds a tree,
// writes it with as few brackets as the grammar allows (so precedence,
// associativity, unary minus and exponent signs are exercised), with random
// letter case, blanks and the power(a,b) notation, and evaluates the tree
// itself with the arithmetic the calculator specifies.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "expr/Parser.h"
#include "platform/Dialogs.h"
#include "platform/rtl/Numbers.h"

using namespace zq;
using namespace zq::expr;

namespace {

enum class K { Num, Var, Local, Add, Sub, Mul, Div, Pow, Neg, Func };

// Kind decides which fields count. Num uses Text and Value, Var uses Text and Var, and Local uses
// Text and its index. Neg and Func have only A; the binary kinds have both A and B. A node owns
// its operands.
struct Node {
  K Kind;
  std::string Text;  // number literal, name or function name
  double Value = 0;  // of a literal
  // Points to a variable of the test and is not owned. It is read at each evaluation, so one tree
  // serves several values of x.
  double* Var = nullptr;
  int Local = -1;
  std::unique_ptr<Node> A, B;
};
using PNode = std::unique_ptr<Node>;

// ---- the reference arithmetic, written from the calculator's definition

double RefPower(double x, double y) {
  // Small integer and half-integer exponents go by products and square
  // roots (their accuracy is tested on its own).
  double fast;
  // The parser's result is compared exactly, so the reference has to take the same fast path; exp
  // and log could differ in the last bits.
  if (FastPower(x, y, fast)) return fast;
  if (x > 0) return std::exp(y * std::log(x));
  if (x == 0) return y > 0 ? 0 : y == 0 ? 1 : INFINITY;
  // A negative base uses the power of |x|, with a minus for odd integers: (-2)^5 is about -32, but
  // (-2)^0.25 is about 1.19 rather than NaN.
  double p = std::exp(y * std::log(-x));
  const bool oddInteger = std::isfinite(y) && y == std::trunc(y) && std::fmod(y, 2) != 0;
  return oddInteger ? -p : p;
}

double RefFunction(const std::string& f, double x) {
  if (f == "sin") return std::sin(x);
  if (f == "cos") return std::cos(x);
  if (f == "abs") return std::fabs(x);
  if (f == "sign") return x > 0 ? 1 : x < 0 ? -1 : 0;
  if (f == "exp") return std::exp(x);
  // The test x > 0 also sends NaN to 0, here as well as in ln and heavi. Rewriting it as x <= 0
  // with the branches swapped would let NaN through.
  if (f == "sqrt") return x > 0 ? std::sqrt(x) : 0;
  if (f == "sqr") return x * x;
  if (f == "ln") return x > 0 ? std::log(x) : 0;
  if (f == "heavi") return x > 0 ? 1 : 0;
  if (f == "arctan") return std::atan(x);
  // Written with atan2 because the comparison is exact and std::acos may round differently. Beyond
  // -1 to 1 the root is of a negative number and the result is NaN.
  if (f == "arccos") return std::atan2(std::sqrt((1 + x) * (1 - x)), x);
  if (f == "arcsin") return std::atan2(x, std::sqrt((1 + x) * (1 - x)));
  ADD_FAILURE() << f;
  return 0;
}

double RefEval(const Node& n, const std::vector<double>& Locals) {
  switch (n.Kind) {
    case K::Num: return n.Value;
    case K::Var: return *n.Var;
    case K::Local: return Locals[size_t(n.Local)];
    case K::Add: { double a = RefEval(*n.A, Locals); return a + RefEval(*n.B, Locals); }
    case K::Sub: { double a = RefEval(*n.A, Locals); return a - RefEval(*n.B, Locals); }
    case K::Mul: { double a = RefEval(*n.A, Locals); return a * RefEval(*n.B, Locals); }
    case K::Div: {
      double d = RefEval(*n.B, Locals);
      // A zero divisor gives 0 instead of an infinity or NaN, whatever the dividend is.
      return d == 0 ? 0 : RefEval(*n.A, Locals) / d;
    }
    case K::Pow: { double a = RefEval(*n.A, Locals); return RefPower(a, RefEval(*n.B, Locals)); }
    case K::Neg: return -RefEval(*n.A, Locals);
    case K::Func: return RefFunction(n.Text, RefEval(*n.A, Locals));
  }
  return 0;
}

// Exact apart from the sign of zero: 0.0 and -0.0 are equal here, and so are two NaNs.
bool SameValue(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

class Generator {
 public:
  explicit Generator(uint32_t Seed) : fRng(Seed) {}

  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(fRng); }
  bool Chance(int percent) { return Pick(100) < percent; }

  // Locals is the number of local variables the tree may read, with indexes 0 to Locals - 1.
  // Besides the depth limit, one node in four becomes a leaf early, so the shapes are uneven.
  PNode Tree(int Depth, int Locals) {
    auto n = std::make_unique<Node>();
    if (Depth <= 0 || Chance(25)) {
      // The third choice exists only when there is a local to read, which also keeps Pick(Locals)
      // below from getting 0.
      int r = Pick(Locals > 0 ? 3 : 2);
      if (r == 0) {
        static const char* literals[] = {"0", "1", "2", "3", "0.5", ".25", "7.", "1.5e-2", "3E+1", "2e3", "10", "0.1"};
        n->Kind = K::Num;
        n->Text = literals[Pick(12)];
        EXPECT_TRUE(TryTextToFloat(n->Text, n->Value)) << n->Text;
      } else if (r == 1) {
        n->Kind = K::Var;
        int v = Pick(int(Names.size()));
        n->Text = Names[size_t(v)].first;
        n->Var = Names[size_t(v)].second;
      } else {
        n->Kind = K::Local;
        n->Local = Pick(Locals);
        n->Text = "_l" + std::to_string(n->Local);
      }
      return n;
    }
    static const K ops[] = {K::Add, K::Sub, K::Mul, K::Div, K::Pow, K::Neg, K::Func};
    n->Kind = ops[Pick(7)];
    n->A = Tree(Depth - 1, Locals);
    if (n->Kind == K::Func) {
      static const char* f[] = {"sin", "cos", "abs", "sign", "exp", "sqrt", "sqr", "ln", "heavi", "arctan", "arccos", "arcsin"};
      n->Text = f[Pick(12)];
    } else if (n->Kind != K::Neg) {
      n->B = Tree(Depth - 1, Locals);
    }
    return n;
  }

  // Writing with the fewest brackets the grammar needs.
  std::string Sum(const Node& n) {
    // Only the right operand goes down to Term, so (a-b)-c is written a-b-c, while a-(b-c) keeps
    // its brackets. Term does the same for products and quotients.
    if (n.Kind == K::Add || n.Kind == K::Sub)
      return Sum(*n.A) + Blank() + (n.Kind == K::Add ? "+" : "-") + Blank() + Term(*n.B);
    return Term(n);
  }
  std::string Term(const Node& n) {
    if (n.Kind == K::Mul || n.Kind == K::Div)
      return Term(*n.A) + Blank() + (n.Kind == K::Mul ? "*" : "/") + Blank() + Power(*n.B);
    return Power(n);
  }
  std::string Power(const Node& n) {
    // Powers group from the left, so (a^b)^c becomes a^b^c and a^(b^c) keeps its brackets. One
    // power in ten goes to Factor instead, to be written as power(a, b) or in brackets.
    if (n.Kind == K::Pow && !Chance(10)) return Power(*n.A) + "^" + Factor(*n.B);
    return Factor(n);
  }
  std::string Factor(const Node& n) {
    // Now and then a pair of brackets that isn't needed, around any kind of node.
    if (Chance(5)) return "(" + Sum(n) + ")";
    switch (n.Kind) {
      case K::Num: return n.Text;
      case K::Var:
      case K::Local: return Case(n.Text);
      // Unary minus binds tighter than ^ in this grammar: the square of -x is written -x^2, and
      // the negated square -(x^2) or -power(x, 2). It also gives exponents with a sign, such as
      // x^-2.
      case K::Neg: return "-" + Factor(*n.A);
      case K::Func: return Case(n.Text) + "(" + Sum(*n.A) + ")";
      case K::Pow:
        if (Chance(30)) return Case("power") + "(" + Sum(*n.A) + ", " + Sum(*n.B) + ")";
        [[fallthrough]];
      default: return "(" + Sum(n) + ")";
    }
  }

  // Must be filled before the first call of Tree, which picks from it and needs at least one
  // entry.
  std::vector<std::pair<std::string, double*>> Names;

 private:
  std::string Blank() { return Chance(10) ? " " : ""; }
  std::string Case(const std::string& s) {
    std::string r = s;
    // Only the letters a to z change; digits and the underscore of local names stay as they are.
    for (char& c : r)
      if (c >= 'a' && c <= 'z' && Chance(20)) c = char(c - 'a' + 'A');
    return r;
  }
  std::mt19937 fRng;
};

}  // namespace

TEST(RandomExpressions, EvaluateAsTheirTrees) {
  CreateGlobalParser();
  // Each generated text is meant to be valid, so a message from the parser fails the test.
  auto oldHandler = platform::SetMessageHandler([](const platform::TMessageRequest& r) {
    ADD_FAILURE() << "unexpected message: " << r.Text;
    return platform::TMessageAnswer{platform::mrOk, false};
  });
  double x = 0.75, v = -1.25, t = 2, k = 3, l0 = 0.2;
  std::map<std::string, double*> idents{{"k", &k}, {"l0", &l0}};

  Generator gen(20240611);
  gen.Names = {{"x", &x}, {"v", &v}, {"t", &t}, {"k", &k}, {"l0", &l0}};
  int compared = 0, finite = 0;
  for (int i = 0; i < 4000; ++i) {
    // Up to two local variables, each defined from the ones before it.
    const int locals = gen.Chance(25) ? 1 + gen.Pick(2) : 0;
    std::vector<PNode> defs;
    std::string text;
    for (int l = 0; l < locals; ++l) {
      // Definition l is built with l locals available, so _l0 reads none and _l1 can read only
      // _l0.
      defs.push_back(gen.Tree(3, l));
      text += "_l" + std::to_string(l) + "=" + gen.Sum(*defs.back()) + ";";
    }
    PNode body = gen.Tree(1 + gen.Pick(6), locals);
    text += gen.Sum(*body);

    GlobalParser->Clear();
    GlobalParser->AddVariable("x", &x);
    GlobalParser->AddVariable("v", &v);
    GlobalParser->AddVariable("t", &t);
    GlobalParser->OnGetIdentifierReference = [&](const std::string& Name, double*& Value) {
      // The keys are in lower case while the text may say K or L0, so the lookup relies on the
      // parser passing names in lower case.
      auto it = idents.find(Name);
      if (it == idents.end()) return -1;
      Value = it->second;
      return 0;
    };
    TEvaluatorList list;
    // The names must be registered by now. The parser is cleared right after, and the list is then
    // evaluated for three values of x without parsing again.
    list.AddFormula(text);
    GlobalParser->Clear();

    for (double xv : {0.75, -0.3, 0.0}) {
      x = xv;
      std::vector<double> cells;
      // Each definition is evaluated with the cells before it, in the order of the text, and its
      // value is then appended for the next one.
      for (const PNode& d : defs) cells.push_back(RefEval(*d, cells));
      const double expected = RefEval(*body, cells);
      const double got = list.GetEvaluate(0);
      ASSERT_TRUE(SameValue(got, expected)) << text << " with x=" << xv << ": " << got << " != " << expected;
      ++compared;
      if (std::isfinite(expected) && expected != 0) ++finite;
    }
  }
  x = 0.75;
  // 4,000 formulas at three values of x each; no formula may be skipped.
  EXPECT_EQ(compared, 12000);
  EXPECT_GT(finite, compared * 2 / 3);  // most comparisons are of ordinary numbers
  platform::SetMessageHandler(oldHandler);
}
