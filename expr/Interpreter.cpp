/*
 * Evaluates expression texts by recursive descent and, separately, checks their syntax token by
 * token. InterpretExpression cleans and lower-cases the text, compares the bracket totals and
 * starts TInterpreter, where Sum, Term, Power and Factor call one another by rising precedence and
 * ReadToken keeps one token ahead of them. Raise fills the shared TErrorRecord and throws;
 * InterpretExpression turns that into the result 0. CheckExpressionSyntax uses TSyntaxCheck, which
 * has a tokenizer of its own and computes no result. Both classes expect lower-case text, end it
 * with '$' and serve one text per object, because fPos is not rewound.
 */
#include "expr/Interpreter.h"

#include <cmath>

#include "base/LocalisedStrings.h"
#include "expr/ExpressionModel.h"
#include "expr/ExpressionText.h"
#include "expr/IdentifierNames.h"
#include "expr/Parser.h"
#include "expr/ZQFunctions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Stack.h"
#include "platform/rtl/Strings.h"

namespace zq::expr {

// Calling an empty std::function throws, so TSyntaxCheck tests this one before use. TInterpreter
// does not consult it and counts a built-in call as 1.
TBuiltinCallVerifier BuiltinCallVerifier;

// Appends without looking for an entry of the same name. ResolveName stops at the first match, so
// a later duplicate has no effect.
void AddNamedValue(TNamedValues& List, const std::string& Name, double Value) {
  List.push_back(TNamedValue{Name.substr(0, 255), true, Value});
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsNameChar(char c) { return (c >= 'a' && c <= 'z') || IsDigit(c) || c == '_' || c == '.'; }

// The words of the expression language other than names.
enum TWordKind { wkNone, wkFunction, wkConstant };
struct TWord {
  const char* Name;
  TWordKind Kind;
  TStandartFunctionType Function;
};
// ReadName uses Function only for words of kind wkFunction; the sfSin beside the constants merely
// fills the field. A constant gets its value from FindNamedConstant.
constexpr TWord Words[] = {
    {"sin", wkFunction, sfSin},       {"cos", wkFunction, sfCos},       {"sqrt", wkFunction, sfSqrt},
    {"abs", wkFunction, sfAbs},       {"exp", wkFunction, sfExp},       {"ln", wkFunction, sfLn},
    {"sqr", wkFunction, sfSqr},       {"arctan", wkFunction, sfArctan}, {"sign", wkFunction, sfSign},
    {"heavi", wkFunction, sfHeavi},   {"arcsin", wkFunction, sfArcsin}, {"arccos", wkFunction, sfArccos},
    {"pi", wkConstant, sfSin},        {"e", wkConstant, sfSin},         {"rtod", wkConstant, sfSin},
    {"dtor", wkConstant, sfSin},      {"mtoi", wkConstant, sfSin},      {"itom", wkConstant, sfSin},
    {"ntop", wkConstant, sfSin},      {"pton", wkConstant, sfSin}};

// The comparison is exact, so the name has to be lower-case already. The result points into the
// static table and needs no release; nullptr means an ordinary name.
const TWord* FindWord(std::string_view Name) {
  for (const TWord& w : Words)
    if (Name == w.Name) return &w;
  return nullptr;
}

// The index after the ')' that closes the '(' at Open, npos when none.
size_t AfterMatchingBracket(std::string_view S, size_t Open) {
  // Nested pairs raise and lower the depth, so only the partner of the first '(' brings it back to
  // 0. In "min(1,(2))" with Open = 3 the ')' at index 8 leaves depth 1 and the one at index 9 ends
  // the scan with 10.
  int depth = 0;
  for (size_t i = Open; i < S.size(); ++i) {
    if (S[i] == '(') ++depth;
    else if (S[i] == ')' && --depth == 0) return i + 1;
  }
  return std::string_view::npos;
}

// 0 when the parentheses pair up in number; otherwise the code of the fault
// with its place.
int CheckBracketCount(std::string_view S, int& Place) {
  // Only the totals are compared, not the order: ")(" passes here, and the evaluation then stops
  // at the ')' because it begins no factor.
  int open = 0, close = 0;
  for (char c : S) {
    if (c == '(') ++open;
    else if (c == ')') ++close;
  }
  if (close > open) {
    Place = 1;
    return ieExtraBracket;
  }
  if (close < open) {
    Place = int(S.size());
    return ieMissingBracket;
  }
  return 0;
}

// ---------------------------------------------------------------- evaluation

class TInterpreter {
 public:
  TInterpreter(TExpressionIdentifierList* List, const TNamedValues* Named, TErrorRecord& R, bool Insert,
               std::string Original)
      : fList(List), fNamed(Named), fR(R), fInsert(Insert), fOriginal(std::move(Original)) {}

  // Sum expects the first token to be loaded, hence the ReadToken before it. The '$' lets the
  // reading methods look at fS[fPos] after a name or operator without running past the end.
  double Run(std::string Working) {
    fS = std::move(Working);
    fS.push_back('$');
    ReadToken();
    const double v = Sum();
    // Text after a complete expression is not ignored.
    if (fTok != tkEnd) Raise(ieSyntax);
    return v;
  }

 private:
  enum TToken {
    tkNumber = 0, tkEnd = 1, tkPlus = 2, tkMinus = 3, tkMul = 4, tkDiv = 5, tkOpen = 6, tkClose = 7,
    tkPower = 11, tkFunction = 8, tkConstant = 13, tkValue = 20
  };

  // Keeps a domain error noted earlier by Record: in "sqrt(-1)+foo" with foo unknown, code 4 and
  // its place stay although foo stops the evaluation. As it does not return, value-returning
  // methods may end with it and a switch case does not fall through after it.
  [[noreturn]] void Raise(int Code) {
    // A created identifier is no error: a real error takes its place.
    if (fR.error == 0 || fR.error == ieNewIdentifier) {
      fR.error = Code;
      fR.place = int(fTokStart) + 1;
    }
    throw ETranslationError("");
  }

  // Records a domain error of sqrt or ln without stopping.
  void Record(int Code) {
    // Factor calls this while the closing ')' is the current token, so the place is that of the
    // bracket: "sqrt(-4)" gives place 8.
    fR.error = Code;
    fR.place = int(fTokStart) + 1;
  }

  void ReadToken() {
    fTokStart = fPos;
    const char c = fS[fPos];
    switch (c) {
      case '$':
        // Only the '$' that Run appended counts as the end; one inside the text is a bad token.
        // fPos does not move here, so reading again gives tkEnd again. Factor relies on this when
        // a function name is the last word and it reads two tokens on.
        if (fPos + 1 == fS.size()) {
          fTok = tkEnd;
          return;
        }
        Raise(ieBadToken);
      case '+': fTok = tkPlus; break;
      case '-': fTok = tkMinus; break;
      case '*': fTok = tkMul; break;
      case '/': fTok = tkDiv; break;
      case '(': fTok = tkOpen; break;
      case ')': fTok = tkClose; break;
      case '^': fTok = tkPower; break;
      default:
        if (IsDigit(c) || c == '.') ReadNumber();
        else if (c == '"' || c == '_' || (c >= 'a' && c <= 'z')) ReadName();
        else Raise(ieBadToken);
        CheckLast();
        return;
    }
    ++fPos;
    CheckLast();
  }

  // An operator or '(' may not end the text.
  void CheckLast() {
    // fPos already stands behind the operator, so the test asks whether just the final '$' is
    // left. For "2+" the error is ieTrailingOperator with place 2, the operator itself.
    if (fTok == tkPlus || fTok == tkMinus || fTok == tkMul || fTok == tkDiv || fTok == tkPower || fTok == tkOpen)
      if (fPos + 1 == fS.size()) Raise(ieTrailingOperator);
  }

  // Takes everything up to a ')', '*', '/', '^' or a sign that does not follow an 'e', and lets
  // the conversion judge it. "2.5e-3*x" gives "2.5e-3", as the '-' follows an 'e', while "2x" is
  // taken whole and fails as a bad number.
  void ReadNumber() {
    size_t j = fPos;
    while (j + 1 < fS.size()) {
      const char c = fS[j];
      if (c == ')' || c == '*' || c == '/' || c == '^') break;
      if ((c == '+' || c == '-') && j > fPos && fS[j - 1] != 'e' && fS[j - 1] != 'E') break;
      ++j;
    }
    std::string text = fS.substr(fPos, j - fPos);
    if (text[0] == '.') text.insert(0, "0");
    double v = 0;
    if (!TryTextToFloat(text, v)) Raise(ieBadNumber);
    fPos = j;
    fTok = tkNumber;
    fValue = v;
  }

  void ReadName() {
    std::string name;
    // Quotes allow characters in a name that IsNameChar refuses. The quotes themselves are
    // dropped, and the name then takes the same path as an unquoted one.
    if (fS[fPos] == '"') {
      const size_t close = fS.find('"', fPos + 1);
      if (close == std::string::npos) Raise(ieBadToken);
      name = fS.substr(fPos + 1, close - fPos - 1);
      fPos = close + 1;
    } else {
      size_t j = fPos;
      while (j < fS.size() && IsNameChar(fS[j])) ++j;
      name = fS.substr(fPos, j - fPos);
      fPos = j;
    }
    const bool call = fS[fPos] == '(';
    if (call && ((fR.ZQFunctionsAllowed && IsBuiltinFunctionName(name)) || IsStandardFunctionName(name))) {
      // The call is verified by the syntax check and not evaluated here: it
      // counts as 1, which keeps the operations around it in their domains.
      fPos = AfterMatchingBracket(fS, fPos);
      if (fPos == std::string::npos) Raise(ieMissingBracket);
      fTok = tkNumber;
      fValue = 1;
      return;
    }
    if (const TWord* w = FindWord(name)) {
      if (w->Kind == wkFunction) {
        fTok = tkFunction;
        fFunction = w->Function;
      } else {
        fTok = tkConstant;
        FindNamedConstant(name, fValue);
      }
      return;
    }
    if (IsReservedName(name + "_", true)) Raise(ieReservedWord);
    // Reached after the built-in functions and the word table, so a variable or identifier
    // directly before '(' is reported as an unknown function and not looked up.
    if (call) Raise(ieUnknownFunction);
    fValue = ResolveName(name);
    fTok = tkValue;
  }

  double ResolveName(const std::string& Name) {
    // Sources are asked in a fixed order: the caller's named values, then model variables, then
    // the identifier list. A named value therefore hides a variable or identifier of the same
    // name, and it may begin with '_', which is refused for the others.
    if (fNamed)
      for (const TNamedValue& n : *fNamed)
        if (SameText(n.Name, Name)) return n.Value;
    if (!Name.empty() && Name[0] == '_') Raise(ieBadToken);
    if (TExpressionModelObject* model = ExpressionModelOf(fR.ZQObject)) {
      if (TExpressionVariable* var = model->FindExpressionVariable(Name)) {
        // An accepted variable counts as 0, since only its admissibility is tested here. It passes
        // when its kind suits ExprType, or when Diff() holds and the whole text, as it was before
        // cleaning, is just its name.
        if ((var->Diff() && SameText(Trim(var->VariableName()), Trim(fOriginal))) ||
            var->GetIsAllowedVariableType(fR.ExprType))
          return 0;
        fR.ErrorString = var->VariableName();
        Raise(var->VariableExpressionType() == base::etExprNoType && var->DependsOnItself()
                  ? ieSelfDependentVariable
                  : ieVariableKind);
      }
    }
    if (fList && IsValidIdentifierName(Name)) {
      double r = 0;
      bool marked = false, inserted = false;
      if (fList->FindIdentifier(Name, r, fInsert, marked, inserted, true)) {
        // Creating an identifier does not stop the evaluation, and the code is set only over 0 so
        // that it cannot hide a domain error recorded earlier.
        if (inserted && fR.error == 0) fR.error = ieNewIdentifier;
        return r;
      }
      if (marked) Raise(ieMarkedIdentifier);
    }
    Raise(ieUnknownName);
  }

  // On return the current token is the first one that does not belong to the sum; Run and the
  // bracket cases of Factor test it. The loop groups from the left: 8-3-2 is (8-3)-2 = 3.
  double Sum() {
    double v = Term();
    while (fTok == tkPlus || fTok == tkMinus) {
      const bool plus = fTok == tkPlus;
      ReadToken();
      const double b = Term();
      v = plus ? v + b : v - b;
    }
    return v;
  }

  // Dividing by 0 gives 0 instead of infinity or NaN. Model variables count as 0 here, so a text
  // such as 1/x can still be evaluated to its end.
  double Term() {
    double v = Power();
    while (fTok == tkMul || fTok == tkDiv) {
      const bool mul = fTok == tkMul;
      ReadToken();
      const double b = Power();
      v = mul ? v * b : (b == 0 ? 0 : v / b);
    }
    return v;
  }

  // Groups from the left, so 2^3^2 is (2^3)^2 = 64. Factor has already applied a leading sign to
  // the base, so -2^2 gives 4 and not -4.
  double Power() {
    double a = Factor();
    while (fTok == tkPower) {
      ReadToken();
      const double b = Factor();
      // A base this close to 0 is treated as exactly 0, because its logarithm could not be used
      // below. The result is then 0 for any exponent that is not negative, 0^0 included.
      if (std::fabs(a) < 1e-10) {
        if (b < 0) Raise(ieZeroNegativePower);
        a = 0;
      } else if (a < 0) {
        // A negative base needs a whole exponent, within 1e-10. The power is formed from the
        // magnitude, and an odd exponent restores the sign: (-8)^3 gives exp(3*ln 8) = 512, then
        // -512. The negated comparison also refuses a NaN exponent.
        const double n = std::nearbyint(b);
        if (!(std::fabs(b - n) < 1e-10)) Raise(ieLogDomain);
        const double m = std::exp(b * std::log(-a));
        a = std::fmod(n, 2.0) != 0 ? -m : m;
      } else {
        a = std::exp(b * std::log(a));
      }
    }
    return a;
  }

  // Expects the first token of the factor to be loaded and leaves the one after it. Each bracket,
  // function and leading sign costs one level of nesting, so a long run of signs meets the limit
  // as well. The destructor of TDepth lowers the count on every way out, exceptions included.
  double Factor() {
    // Nesting as deep as the calculator allows, and no deeper than the
    // stack allows.
    struct TDepth {
      int& d;
      explicit TDepth(int& D) : d(D) { ++d; }
      ~TDepth() { --d; }
    } depth(fDepth);
    if (fDepth > TParser::MaxNesting || StackRemaining() < StackReserve) Raise(ieSyntax);
    switch (fTok) {
      case tkNumber:
      case tkValue:
      case tkConstant: {
        // The value is copied first, because ReadToken overwrites fValue when the next token
        // carries a value.
        const double v = fValue;
        ReadToken();
        return v;
      }
      case tkPlus: ReadToken(); return Factor();
      case tkMinus: ReadToken(); return -Factor();
      case tkOpen: {
        ReadToken();
        const double v = Sum();
        if (fTok != tkClose) Raise(ieMissingBracket);
        ReadToken();
        return v;
      }
      case tkFunction: {
        // Kept in a local because the argument may contain another function: in sin(cos(1))
        // reading cos overwrites fFunction before sin is applied.
        const TStandartFunctionType f = fFunction;
        ReadToken();  // the '(' goes unchecked
        ReadToken();
        const double x = Sum();
        if (fTok != tkClose) Raise(ieMissingBracket);
        double v;
        // These two domain errors let the evaluation go on with the argument as the value:
        // sqrt(-4)+1 gives -3 with code 4. The test for ln is negated so that a NaN argument is
        // caught too.
        if (f == sfSqrt && x < 0) {
          Record(ieSqrtNegative);
          v = x;
        } else if (f == sfLn && !(x > 0)) {
          Record(ieLogDomain);
          v = x;
        } else {
          v = StandardFunctionValue(f, x);
        }
        ReadToken();
        return v;
      }
      case tkEnd: return 0;
      default: Raise(ieBadToken);
    }
  }

  TExpressionIdentifierList* fList;
  const TNamedValues* fNamed;
  TErrorRecord& fR;
  bool fInsert;
  std::string fOriginal;
  std::string fS;
  size_t fPos = 0;
  size_t fTokStart = 0;
  // fTok, fValue and fFunction describe the current token only; fValue has a meaning for numbers,
  // constants and names, fFunction for tkFunction.
  TToken fTok = tkEnd;
  double fValue = 0;
  TStandartFunctionType fFunction = sfSin;
  int fDepth = 0;
};

// ---------------------------------------------------------------- syntax check

enum TSyntaxClass : int {
  // scStart has the value -1 that ReadClass returns after a fault. The two do not mix, because Run
  // uses scStart only as the first previous class and leaves on a negative result before storing
  // it.
  scEnd = 0, scNumber = 1, scMulDiv = 2, scMinus = 3, scPower = 4, scPlus = 5, scOpen = 6, scClose = 7,
  scName = 9, scConstant = 10, scFunction = 11, scStart = -1
};

// Signs are allowed at the start and after '(', but not after an operator: "(-3)" passes and
// "2*-3" fails at the '-'. A function name admits nothing but '('. The end is allowed only after a
// complete operand.
bool MayFollow(int Previous, int Next) {
  auto in = [Next](std::initializer_list<int> set) {
    for (int c : set)
      if (c == Next) return true;
    return false;
  };
  switch (Previous) {
    case scStart:
    case scOpen: return in({scNumber, scMinus, scPlus, scOpen, scName, scConstant, scFunction});
    case scNumber:
    case scClose:
    case scName:
    case scConstant: return in({scEnd, scMulDiv, scMinus, scPower, scPlus, scClose});
    case scMulDiv:
    case scMinus:
    case scPower:
    case scPlus: return in({scNumber, scOpen, scName, scConstant, scFunction});
    case scFunction: return in({scOpen});
    default: return false;
  }
}

class TSyntaxCheck {
 public:
  explicit TSyntaxCheck(TErrorRecord& R) : fR(R) {}

  // False with the record's error and place set at the first fault.
  bool Run(std::string S) {
    fS = std::move(S);
    fS.push_back('$');
    int previous = scStart;
    while (true) {
      // Remembered before reading, so that a refused token is reported at its first character and
      // not behind it.
      const size_t start = fPos;
      const int cls = ReadClass();
      if (cls < 0) return false;
      if (!MayFollow(previous, cls)) return Fail(ieSyntax, start);
      if (cls == scEnd) return true;
      previous = cls;
    }
  }

 private:
  bool Fail(int Code, size_t At) {
    fR.error = Code;
    fR.place = int(At) + 1;
    return false;
  }

  // The class of the next token, -1 after a fault.
  int ReadClass() {
    // Faults found while reading set the record through Fail and return -1; whether the token
    // suits its place is left to MayFollow. '*' and '/' share a class, as the same tokens may
    // follow both.
    const size_t start = fPos;
    const char c = fS[fPos];
    switch (c) {
      case '$':
        if (fPos + 1 == fS.size()) return scEnd;
        break;
      case '*':
      case '/': ++fPos; return scMulDiv;
      case '-': ++fPos; return scMinus;
      case '^': ++fPos; return scPower;
      case '+': ++fPos; return scPlus;
      case '(': ++fPos; return scOpen;
      case ')': ++fPos; return scClose;
      default: break;
    }
    if (IsDigit(c) || c == '.') {
      size_t j = fPos;
      // Unlike ReadNumber, this stops at the first character that cannot belong to a number. "2x"
      // gives the number 2 and then the name x, which MayFollow refuses with ieSyntax at place 2.
      while (j + 1 < fS.size()) {
        const char d = fS[j];
        if (IsDigit(d) || d == '.' || d == 'e' || d == 'E') ++j;
        else if ((d == '+' || d == '-') && (fS[j - 1] == 'e' || fS[j - 1] == 'E') && j > fPos) ++j;
        else break;
      }
      double v = 0;
      if (!TryTextToFloat(std::string_view(fS).substr(fPos, j - fPos), v)) return Fail(ieBadNumber, start), -1;
      fPos = j;
      return scNumber;
    }
    if (c == '"') {
      const size_t close = fS.find('"', fPos + 1);
      if (close == std::string::npos) return Fail(ieBadToken, start), -1;
      fPos = close + 1;
      return scName;
    }
    if (c == '_' || (c >= 'a' && c <= 'z')) {
      size_t j = fPos;
      while (j + 1 < fS.size() && IsNameChar(fS[j])) ++j;
      const std::string name = fS.substr(fPos, j - fPos);
      fPos = j;
      // A complete built-in call is read as one token of class scNumber, so whatever may follow a
      // number may follow the call. Its arguments are not read as tokens here; they go to the
      // verifier as text.
      if (fS[fPos] == '(' && IsBuiltinFunctionName(name)) {
        const size_t after = AfterMatchingBracket(fS, fPos);
        if (after == std::string::npos) return Fail(ieMissingBracket, start), -1;
        // The length leaves out both brackets: for "min(1,2)" fPos is 3 and after is 8, which
        // gives 3 characters, "1,2".
        const std::string args = fS.substr(fPos + 1, after - fPos - 2);
        if (BuiltinCallVerifier &&
            !BuiltinCallVerifier(name, args, fR.ErrorMessage, fR.ZQObject, fR.ExprType, IsStandardFunctionName(name)))
          return Fail(ieBuiltinCall, start), -1;
        fPos = after;
        return scNumber;
      }
      if (const TWord* w = FindWord(name)) return w->Kind == wkFunction ? scFunction : scConstant;
      return scName;
    }
    return Fail(ieBadToken, start), -1;
  }

  TErrorRecord& fR;
  std::string fS;
  size_t fPos = 0;
};

}  // namespace

double InterpretExpression(TExpressionIdentifierList* IdentifierList, std::string& Text,
                           const TNamedValues* NamedValues, TErrorRecord& Record, bool Insert) {
  Record.error = 0;
  Record.place = 0;
  Record.ErrorString.clear();
  if (Text.empty()) return 0;
  // Taken before the blanks go, because ResolveName compares a variable's name with the text as
  // the caller wrote it.
  const std::string original = Text;
  // Changes the caller's string, and places are counted in the shortened text. A lone "+" is kept,
  // so that it is reported as a trailing operator and not taken for an empty text.
  RemoveWhiteSpace(Text);
  while (Text.size() > 1 && Text[0] == '+') Text.erase(0, 1);
  if (Text.empty()) return 0;
  const std::string working = LowerCase(Text);
  // This throw lies outside the try block below and reaches the caller, while errors raised during
  // Run end there with the result 0. Callers have to be ready for both.
  if (const int code = CheckBracketCount(working, Record.place)) {
    Record.error = code;
    throw ETranslationError("");
  }
  TInterpreter interpreter(IdentifierList, NamedValues, Record, Insert, original);
  try {
    return interpreter.Run(working);
  } catch (...) {
    return 0;
  }
}

bool CheckExpressionSyntax(const std::string& Text, TErrorRecord& Record) {
  Record.error = 0;
  try {
    // Works on a copy, so the caller's text stays as it is. Lower-casing is needed because
    // ReadClass accepts only a to z as the start of a name.
    std::string s = LowerCase(Text);
    RemoveBlanksOutsideQuotes(s);
    int place = 0;
    if (const int code = CheckBracketCount(s, place)) {
      Record.error = code;
      Record.place = place;
      return false;
    }
    TSyntaxCheck check(Record);
    return check.Run(std::move(s));
  } catch (...) {
    // An exception from the verifier or elsewhere must still leave a code behind, since callers
    // read the reason from the record. A code already set is kept.
    if (Record.error == 0) Record.error = ieSyntax;
    return false;
  }
}

std::string ExpressionErrorText(int Code, const std::string& Detail) {
  int number = 0;
  // The text numbers follow no formula, so the codes are listed singly. Codes without an entry,
  // such as 9 and ieNewIdentifier, give an empty string.
  switch (Code) {
    case 0: number = 348; break;
    case 1: number = 349; break;
    case 2: number = 350; break;
    case 3: number = 351; break;
    case 4: number = 352; break;
    case 5: number = 321; break;
    case 6: number = 322; break;
    case 7: number = 323; break;
    case 8: number = 324; break;
    case 10: number = 325; break;
    case 11: number = 326; break;
    case 12: number = 327; break;
    case 13: number = 328; break;
    case 14: number = 329; break;
    case 15: number = 218; break;
    case 16: number = 1388; break;
    case 17: number = 1508; break;
    default: return {};
  }
  return Code < 15 ? base::LocalisedStrings(number) : LocalisedText(number, Detail);
}

std::string LocalisedText(int Number, const std::string& Argument) {
  // Fetched before the try block, so that the handler can still return it when formatting fails.
  const std::string pattern = base::LocalisedStrings(Number);
  try {
    return Format(pattern, {Argument});
  } catch (const Exception&) {
    return pattern;
  }
}

}  // namespace zq::expr
