/*
 * Builds the derivative of an expression as a new text. DifferentiateExpression normalises the
 * text, splits it into signed terms and each term into factors, and picks a rule for each factor
 * by FactorKind. DifferentiateProduct then joins the factors and their derivatives by the product
 * rule. DifferentiateFunction applies the chain rule and calls DifferentiateExpression again for
 * the arguments, so the two recurse into each other under TDepthGuard. The inner helpers return an
 * empty text for a zero derivative; DifferentiateExpression turns that into "0", so callers test
 * with IsZero, which accepts both.
 */
#include "expr/Differentiation.h"

#include <cmath>

#include "expr/ExpressionText.h"
#include "expr/ZQFunctions.h"
#include "numerics/MathFunc.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Stack.h"
#include "platform/rtl/Strings.h"

namespace zq::expr {

// Each assignment detaches the successor before the old entry is destroyed, so an entry dies with
// an empty next and the stack use does not grow with the length of the list.
TChain::~TChain() {
  // Unlinks the rest of the list so that long lists do not free recursively.
  PChain rest = std::move(next);
  while (rest) rest = std::move(rest->next);
}

namespace {

// Nesting of the differentiation of one text, against texts that would
// never end or would overflow the stack.
constexpr int MaxDifferentiationDepth = 200;
// Counted per thread, so differentiations running in parallel do not add to each other's depth.
thread_local int DifferentiationDepth = 0;

struct TDepthGuard {
  TDepthGuard() {
    if (++DifferentiationDepth > MaxDifferentiationDepth || StackRemaining() < StackReserve) {
      // A constructor that throws gets no destructor call, so the count must be put back here.
      --DifferentiationDepth;
      throw EDifferentiationError("The expression is nested too deeply to be differentiated");
    }
  }
  ~TDepthGuard() { --DifferentiationDepth; }
};

// The dot and the digits belong to the set, so a dotted name or a number such as 2.5 is one run.
bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
}

// Whether the '+' or '-' at i is the sign of a number's exponent (2.5e-3).
bool IsExponentSign(std::string_view s, size_t i) {
  // In 2.5e-3 the walk goes back from the 'e' over 2.5 to the start and finds digits, so the minus
  // belongs to the number. In x2e-3 it stops at the 'x', a name character, so x2e is a name and
  // the minus subtracts.
  if (i < 2 || (s[i - 1] != 'e' && s[i - 1] != 'E')) return false;
  size_t j = i - 1;
  bool digit = false;
  while (j > 0 && ((s[j - 1] >= '0' && s[j - 1] <= '9') || s[j - 1] == '.')) {
    if (s[j - 1] != '.') digit = true;
    --j;
  }
  return digit && (j == 0 || !IsNameChar(s[j - 1]));
}

// A '+' or '-' that joins terms: not a number's exponent sign and not the
// sign of an operand after an operator or an opening bracket (2*-x).
bool IsSumSign(std::string_view s, size_t i) {
  if (s[i] != '+' && s[i] != '-') return false;
  // A sign at the very start passes this test and counts as a sum sign, which makes FactorKind
  // treat -x as a compound text.
  if (i > 0 && std::string_view("*/^(,").find(s[i - 1]) != std::string_view::npos) return false;
  return !IsExponentSign(s, i);
}

bool IsOperatorAt(std::string_view s, size_t i) { return s[i] == '*' || s[i] == '/' || IsSumSign(s, i); }

bool IsZero(std::string_view s) { return s.empty() || s == "0"; }
bool IsOne(std::string_view s) { return s == "1" || s == "+1"; }

std::string WithoutLeadingPlus(std::string s) {
  if (!s.empty() && s.front() == '+') s.erase(0, 1);
  return s;
}

// The test looks at the whole text, so sin(x+1) gets brackets too; they are superfluous but do not
// change the value. A product such as a*b stays bare, which is correct behind a '*'.
std::string Parenthesised(const std::string& s) { return IsSimpleOperand(s) ? s : "(" + s + ")"; }

// A divisor keeps its parentheses also when it is a product or quotient.
std::string ParenthesisedDivisor(const std::string& s) {
  // Without the brackets, dividing by a*b would read 1/a*b, which is (1/a)*b.
  return IsSimpleOperand(s) && FactorKind(s) != 1 ? s : "(" + s + ")";
}

// Removes enclosing parentheses while the text inside them stays balanced.
std::string StripEnclosing(std::string_view Text) {
  std::string s(Text);
  // The balance test keeps (a)*(b) whole: its inside, a)*(b, closes a bracket before opening one.
  // In ((a+b)) both pairs go.
  while (s.size() >= 2 && s.front() == '(' && s.back() == ')' &&
         BracketsBalanced(std::string_view(s).substr(1, s.size() - 2)))
    s = s.substr(1, s.size() - 2);
  return s;
}

// The end of the operand that starts at p: signs, then a bracket, a quoted
// name, or a name or number with the bracket of a call.
size_t OperandEnd(std::string_view s, size_t p) {
  while (p < s.size() && (s[p] == '+' || s[p] == '-')) ++p;
  // Only signs were left, so the operand is empty and ends with the text.
  if (p >= s.size()) return p;
  if (s[p] == '(') {
    int depth = 0;
    for (; p < s.size(); ++p) {
      if (s[p] == '(') ++depth;
      if (s[p] == ')' && --depth == 0) return p + 1;
    }
    // An unclosed bracket takes the rest of the text.
    return p;
  }
  if (s[p] == '"') {
    const size_t q = s.find('"', p + 1);
    return q == std::string_view::npos ? s.size() : q + 1;
  }
  while (p < s.size() && (IsNameChar(s[p]) || IsExponentSign(s, p))) ++p;
  // The name was a function's: the same routine runs over its argument bracket, so -sin(x)+1 ends
  // the operand behind the ')'.
  if (p < s.size() && s[p] == '(') return OperandEnd(s, p);
  return p;
}

// Encloses an operand with a sign after '*' or '/' in brackets (2*-x
// becomes 2*(-x)), the form in which products are multiplied out.
std::string BracketSignedOperands(std::string s) {
  bool quoted = false;
  for (size_t i = 1; i < s.size(); ++i) {
    if (s[i] == '"') quoted = !quoted;
    if (quoted || (s[i] != '+' && s[i] != '-') || (s[i - 1] != '*' && s[i - 1] != '/')) continue;
    const size_t end = OperandEnd(s, i);
    // The closing bracket goes in first, because inserting at i would shift end. For 2*-x, i is 2
    // and end is 4: first 2*-x), then 2*(-x). The sign now follows a '(' and is not bracketed a
    // second time.
    s.insert(end, ")");
    s.insert(i, "(");
  }
  return s;
}

[[noreturn]] void Refuse(const std::string& Name) {
  throw EDifferentiationError("The function " + Name + " cannot be differentiated");
}

// The derivative of one product (the factors of a term).
std::string DifferentiateProduct(const TChain* Factors) {
  // The outer loop picks the factor to differentiate and the inner loop writes one summand with
  // the other factors unchanged. For x*y by x, the first round gives y; the second meets the zero
  // derivative of y and is dropped.
  std::string result;
  for (const TChain* fs = Factors; fs; fs = fs->next.get()) {
    std::string summand;
    bool zero = false;
    for (const TChain* fp = Factors; fp && !zero; fp = fp->next.get()) {
      const std::string sep = summand.empty() ? "" : (fp->sign < 0 ? "/" : "*");
      if (fp != fs) {
        if (fp->info.empty()) {
          // An empty factor counts as 0 and makes the whole summand vanish.
          zero = true;
        } else if (summand.empty()) {
          summand = fp->sign < 0 ? "1/" + ParenthesisedDivisor(fp->info) : Parenthesised(fp->info);
        } else if (IsOne(fp->info)) {
          // a factor 1 is written only as the first item
        } else if (summand == "1" && fp->sign > 0 && IsSimpleOperand(fp->info)) {
          // A leading 1 serves only as a placeholder, so the next multiplied factor replaces it: 1
          // and then y gives y, not 1*y.
          summand = fp->info;
        } else {
          summand += sep + (fp->sign < 0 ? ParenthesisedDivisor(fp->info) : Parenthesised(fp->info));
        }
      } else if (fp->sign > 0) {
        if (IsZero(fp->deriv)) {
          // A derivative of 1 is left out once other text stands before it, but it is written when
          // it comes first, so that summand does not stay empty and get dropped.
          zero = true;
        } else if (!(IsOne(fp->deriv) && !summand.empty())) {
          summand += sep + Parenthesised(fp->deriv);
        }
      } else {
        if (IsZero(fp->deriv)) {
          zero = true;
        } else {
          // For a divisor u, the derivative of 1/u is -u^-2 * u'. 1/x gives 1*(-power(x,-2)): the
          // numerator has already written the 1, so this part can begin with '*'.
          summand += "*(-power(" + fp->info + ",-2))";
          if (!IsSimpleOperand(fp->deriv))
            summand += "*(" + fp->deriv + ")";
          else if (!IsOne(fp->deriv))
            summand += "*" + fp->deriv;
        }
      }
    }
    if (zero || summand.empty()) continue;
    if (!result.empty()) result += "+";
    result += summand;
  }
  return result;
}

// The derivative of the step's normalised argument by the variable: the
// step and its derivatives are functions of (x - x0) / (x1 - x0).
std::string StepScale(const std::vector<std::string>& Args) {
  // Args[1] and Args[3] are the two ends x0 and x1 of the step. Ends 0 and 1 need no divisor; ends
  // 2 and 5 give /((5)-(2)). The inner brackets keep the value right when an end is itself a sum.
  double x0, x1;
  if (TryTextToFloat(Args[1], x0) && TryTextToFloat(Args[3], x1) && x1 - x0 == 1) return {};
  return "/((" + Args[3] + ")-(" + Args[1] + "))";
}

// One row gives the outer derivative as Prefix, the argument in brackets, then Closing. For tan
// that is 1/sqr(cos(u)), where Closing shuts the bracket that Prefix opened.
struct TOuterDerivative {
  const char* Name;
  const char* Prefix;
  const char* Closing;
};

constexpr TOuterDerivative OuterDerivatives[] = {
    {"sin", "cos", ""},
    {"cos", "-sin", ""},
    {"exp", "exp", ""},
    {"ln", "1.0/", ""},
    {"sqrt", "0.5/sqrt", ""},
    {"sqr", "2*", ""},
    {"tan", "1/sqr(cos", ")"},
    {"ctan", "-1/sqr(sin", ")"},
    {"sign", "0*", ""},
    {"abs", "sign", ""},
    {"heavi", "0*", ""},
    {"arctan", "1/(1+sqr", ")"},
    {"arcsin", "1/sqrt(1-sqr", ")"},
    {"arccos", "-1/sqrt(1-sqr", ")"},
};

}  // namespace

bool BracketsBalanced(std::string_view Text) {
  int depth = 0;
  for (char c : Text) {
    if (c == '(') ++depth;
    // Stopping at the first surplus ')' rejects texts such as )(, whose count would end at 0.
    if (c == ')' && --depth < 0) return false;
  }
  return depth == 0;
}

// A rough but quick test: 1e-3 and f(a-b) contain a sign and count as not simple, which costs no
// more than an extra pair of brackets.
bool IsSimpleOperand(std::string_view Text) { return Text.find_first_of("+-") == std::string_view::npos; }

int FactorKind(std::string_view Text) {
  // Operators are looked for first, so sin(x)*y is compound although it contains a call. The
  // second scan then finds the bracket of a lone call.
  int depth = 0;
  for (size_t i = 0; i < Text.size(); ++i) {
    const char c = Text[i];
    if (c == '(') ++depth;
    if (c == ')') --depth;
    if (depth == 0 && IsOperatorAt(Text, i)) return 1;
  }
  for (size_t i = 0; i < Text.size(); ++i)
    if (Text[i] == '(' && !(i > 0 && (Text[i - 1] == '*' || Text[i - 1] == '/' || Text[i - 1] == '+' ||
                                      Text[i - 1] == '-')))
      return 2;
  return 0;
}

void AddChainItem(PChain& List, std::string_view Text, double Sign, bool SumMode) {
  const std::string inner = StripEnclosing(Text);
  // A shorter text means that enclosing brackets were removed. In a-(b-c) the bracket comes with
  // sign -1: b gets -1, c gets -1 * -1 = +1, and both join the list as terms of their own.
  if (SumMode && inner.size() != Text.size()) {
    // A bracketed sum: its terms take the place of the entry, each with the
    // entry's sign applied.
    PChain terms = ParseChain(inner, true);
    PChain* tail = &List;
    while (*tail) tail = &(*tail)->next;
    for (TChain* t = terms.get(); t; t = t->next.get()) t->sign *= Sign;
    *tail = std::move(terms);
    return;
  }
  // In product mode a bracketed sum stays one factor, without its brackets, and is differentiated
  // as a compound text later.
  auto item = std::make_unique<TChain>();
  item->sign = Sign;
  item->info = inner;
  PChain* tail = &List;
  while (*tail) tail = &(*tail)->next;
  *tail = std::move(item);
}

PChain ParseChain(std::string_view Text, bool SumMode) {
  const std::string s = StripEnclosing(Text);
  PChain list;
  auto add = [&](std::string_view entry) {
    double sign = 1;
    if (!entry.empty()) {
      const char c = entry.front();
      // The separator is still the first character of the entry; it sets the sign and is then cut
      // off.
      if ((SumMode && c == '-') || (!SumMode && c == '/')) sign = -1;
      if (SumMode ? (c == '-' || c == '+') : (c == '/' || c == '*')) entry.remove_prefix(1);
    }
    AddChainItem(list, entry, sign, SumMode);
  };
  int depth = 0;
  size_t start = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '(') ++depth;
    if (c == ')') --depth;
    // The i == start test keeps an entry's own leading sign from ending it at once. For a-b+c the
    // entries are a, -b and +c, because start stays on the separator.
    if (depth != 0 || i == start) continue;
    const bool separator = SumMode ? IsSumSign(s, i) : (c == '*' || c == '/');
    if (!separator) continue;
    add(std::string_view(s).substr(start, i - start));
    start = i;
  }
  if (start < s.size()) add(std::string_view(s).substr(start));
  return list;
}

std::string DifferentiateOperand(std::string_view Text, std::string_view Variable) {
  double value;
  if (Text == Variable && !TryTextToFloat(Text, value)) return "1";
  return {};
}

std::string DifferentiateExpression(std::string_view Text, std::string_view Variable, void* Data, bool Lowered) {
  TDepthGuard guard;
  std::string text(Text);
  RemoveBlanksOutsideQuotes(text);
  if (!Lowered) text = LowerCase(text);
  // The order matters. Powers become calls first, so ExpandProducts sees no '^' and leaves them
  // whole. Signed operands must be bracketed before it runs, as it would otherwise split 2*-x at
  // the minus into 2* and x.
  text = ExpandProducts(BracketSignedOperands(CaretToFunction(text, "power")));

  PChain terms = ParseChain(text, true);
  std::string result;
  for (TChain* term = terms.get(); term; term = term->next.get()) {
    term->mChain = ParseChain(term->info, false);
    for (TChain* f = term->mChain.get(); f; f = f->next.get()) {
      // Nested texts are already lower case, hence the true handed on. For x^2+3*x by x, the first
      // term goes through the power rule to 2*x, the second through the product rule to 3, and the
      // result is 2*x+3.
      switch (FactorKind(f->info)) {
        case 0: f->deriv = DifferentiateOperand(f->info, Variable); break;
        case 1: f->deriv = DifferentiateExpression(f->info, Variable, Data, true); break;
        default: f->deriv = DifferentiateFunction(f->info, Variable, Data); break;
      }
    }
    const std::string d = DifferentiateProduct(term->mChain.get());
    if (d.empty()) continue;
    // The derivative of one term can itself be a sum, so a minus has to cover all of it.
    if (term->sign < 0)
      result += "-(" + d + ")";
    else
      result += (result.empty() ? "" : "+") + d;
  }
  result = Trim(result);
  return result.empty() ? "0" : result;
}

std::string DifferentiateFunction(std::string_view Term, std::string_view Variable, void* Data) {
  const size_t open = Term.find('(');
  if (open == std::string_view::npos) return DifferentiateOperand(Term, Variable);
  const std::string name = LowerCase(Term.substr(0, open));
  TArrayOfString args;
  const size_t end = SkipBracket(Term, open, &args);
  // Text behind the closing bracket or an empty argument list is refused, as no rule here fits it.
  if (end < Term.size() || args.empty()) Refuse(name);
  auto D = [&](const std::string& s) { return DifferentiateExpression(s, Variable, Data, true); };
  const std::string& u = args[0];

  if (name == "if") {
    if (args.size() != 4) Refuse(name);
    // The condition is copied unchanged; only the three values it chooses from are differentiated.
    return "if(" + u + "," + D(args[1]) + "," + D(args[2]) + "," + D(args[3]) + ")";
  }

  if (name == "min" || name == "max") {
    // The choice of min and max as if makes it: on the side of the
    // difference of the arguments, the derivative of the value chosen.
    if (args.size() != 2) Refuse(name);
    const std::string da = D(args[0]), db = D(args[1]);
    // A negative difference means the first argument is the smaller one. By x, min(x,1) becomes
    // if((x)-(1),1,0,0); equal arguments take the derivative of the second.
    const std::string chosenBelow = name == "min" ? da : db, chosenOtherwise = name == "min" ? db : da;
    if (IsZero(da) && IsZero(db)) return {};
    return "if((" + args[0] + ")-(" + args[1] + ")," + chosenBelow + "," + chosenOtherwise + "," + chosenOtherwise +
           ")";
  }

  if (name == "arctan2") {
    // d atan2(s, c) = (c s' - s c') / (s^2 + c^2)
    if (args.size() != 2) Refuse(name);
    const std::string& sn = args[0];
    const std::string& cs = args[1];
    const std::string ds = D(sn), dc = D(cs);
    if (IsZero(ds) && IsZero(dc)) return {};
    return "((" + cs + ")*(" + ds + ")-(" + sn + ")*(" + dc + "))/(sqr(" + sn + ")+sqr(" + cs + "))";
  }

  if (name == "step" || name == "_dstep" || name == "dstep") {
    if (args.size() != 5) Refuse(name);
    for (size_t i = 1; i < 5; ++i)
      if (!IsZero(D(args[i]))) Refuse(name);  // only the argument x may vary
    const std::string s = WithoutLeadingPlus(D(u));
    if (IsZero(s)) return {};
    // The argument bracket is copied as it stands and only the name changes. By x,
    // step(2*x,0,0,1,1) gives _dstep(2*x,0,0,1,1)*2. A call of _ddstep matches no rule and is
    // refused, so step can be differentiated twice but not three times.
    std::string r = std::string(name == "step" ? "_dstep" : "_ddstep") + std::string(Term.substr(open));
    r += StepScale(args);
    if (IsOne(s)) return r;
    return r + (IsSimpleOperand(s) ? "*" + s : "*(" + s + ")");
  }

  if (name == "power") {
    if (args.size() != 2) Refuse(name);
    const std::string& e = args[1];
    // From here s is the derivative of the exponent and t that of the base; which of them is zero
    // selects the rule.
    const std::string s = WithoutLeadingPlus(D(e));
    const std::string t = D(u);
    const std::string ep = Parenthesised(e), tp = Parenthesised(t), sp = Parenthesised(s);
    const std::string up = Parenthesised(u);
    double x;
    const bool converts = TryTextToFloat(e, x);
    if (IsZero(s)) {
      if (IsZero(t)) return {};
      const std::string tail = IsOne(t) ? "" : "*" + tp;
      if (converts) {
        // Small whole exponents get shorter forms: power(x,3) gives 3*sqr(x) and power(x,2) gives
        // 2*x. Others follow the general rule, so power(x,5) gives 5 times power(x,4).
        if (x == 3) return "3*sqr(" + u + ")" + tail;
        if (x == 2) return "2*" + up + tail;
        if (x == 1) return IsOne(t) ? "1" : tp;
        return ep + "*power(" + u + "," + numerics::RealToStr14(x - 1) + ")" + tail;
      }
      // The exponent is a name or an expression free of the variable, so the subtraction of 1
      // stays in the text: n*power(x,n-1).
      return ep + "*power(" + u + "," + ep + "-1)" + tail;
    }
    const std::string base = WithoutLeadingPlus(u);
    const std::string pw = "power(" + base + "," + e + ")";
    // A constant base leaves only the logarithm part: power(2,x) by x gives power(2,x)*ln(2).
    if (IsZero(t)) {
      if (IsOne(s)) return pw + "*ln(" + base + ")";
      return pw + "*(" + sp + "*ln(" + base + "))";
    }
    // Both parts vary: u^e * (e' * ln(u) + e * u' / u). The last ')' here closes the bracket that
    // both return lines open.
    const std::string rest = "+" + ep + "*" + tp + "/(" + base + "))";
    if (IsOne(s)) return pw + "*(ln(" + base + ")" + rest;
    return pw + "*(" + sp + "*ln(" + base + ")" + rest;
  }

  for (const TOuterDerivative& o : OuterDerivatives) {
    if (name != o.Name) continue;
    if (args.size() != 1) Refuse(name);
    // The inner derivative decides what is written: 0 drops the call, 1 leaves the outer
    // derivative alone, and otherwise it is multiplied on, as in cos(2*x)*2 for sin(2*x).
    const std::string s = WithoutLeadingPlus(D(u));
    if (IsZero(s)) return {};
    const std::string outer = std::string(o.Prefix) + "(" + u + ")" + o.Closing;
    if (IsOne(s)) return outer;
    return outer + "*" + Parenthesised(s);
  }

  // Functions of the model and functions without a known derivative.
  Refuse(name);
}

}  // namespace zq::expr
