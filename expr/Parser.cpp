#include "expr/Parser.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "expr/ExpressionText.h"
#include "expr/ZQFunctions.h"
#include "numerics/DyxSt.h"
#include "numerics/MathFunc.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::expr {

thread_local unsigned ZeroDivisorsMet = 0;
thread_local unsigned DomainErrorsMet = 0;


TUnknownSymbolHook UnknownSymbolHook = nullptr;
bool SuppressAngleContinuity = false;
std::unique_ptr<TParser> GlobalParser;

void CreateGlobalParser() {
  if (!GlobalParser) GlobalParser = std::make_unique<TParser>();
}

void FreeGlobalParser() { GlobalParser.reset(); }

// ---------------------------------------------------------------- constants

namespace {

struct TNamedConstant {
  const char* Name;
  double Value;
};

const TNamedConstant NamedConstants[] = {
    {"pi", 3.141592653589793},    {"e", 2.718281828459045},      {"rtod", 57.29577951308232},
    {"dtor", 0.017453292519943295}, {"mtoi", 39.37007874015748},  {"itom", 0.0254},
    {"ntop", 0.22472839326390123},  {"pton", 4.449816},
};

[[noreturn]] void MissingOperand() { throw EExpressionError("Expression error: missing operand"); }

}  // namespace

bool FindNamedConstant(std::string_view Name, double& Value) {
  for (const TNamedConstant& c : NamedConstants)
    if (SameText(Name, c.Name)) {
      Value = c.Value;
      return true;
    }
  return false;
}

// ---------------------------------------------------------------- nodes

double TMissingOperand::Calc() { MissingOperand(); }

namespace {
PUnit Present(PUnit U) { return U ? std::move(U) : std::make_unique<TMissingOperand>(); }
}  // namespace

TBinaryOperator::TBinaryOperator(PUnit A, PUnit B) : Operand1(Present(std::move(A))), Operand2(Present(std::move(B))) {}

TAdd::TAdd(PUnit A, PUnit B) : TBinaryOperator(std::move(A), std::move(B)) {
  if (dynamic_cast<TMissingOperand*>(Operand1.get()) || dynamic_cast<TMissingOperand*>(Operand2.get())) {
    Operand1 = std::make_unique<TReal>(0.0);
    Operand2 = std::make_unique<TReal>(0.0);
  }
}

TUnaryOperator::TUnaryOperator(PUnit A) : Operand(Present(std::move(A))) {}

TNegative::TNegative(PUnit A) : TUnaryOperator(std::move(A)) {
  if (dynamic_cast<TMissingOperand*>(Operand.get())) Operand = std::make_unique<TReal>(-0.0);
}

double TPwr::Calc() {
  double a = Operand1->Calc();
  return numerics::PowerReal(a, Operand2->Calc());
}

double TEquality::Calc() {
  double v = Operand2->Calc();
  *static_cast<TVariable*>(Operand1.get())->pVar = v;
  return v;
}

double TFunction::Calc() { return Func(Operand->Calc()); }

int IndexOfStandardFunction(std::string_view Name) {
  for (size_t i = 0; i < StandardFunctionNames.size(); ++i)
    if (SameText(Name, StandardFunctionNames[i])) return int(i);
  return -1;
}

namespace {
inline double StandardValue(TStandartFunctionType id, double x) {
  switch (id) {
    case sfSin: return std::sin(x);
    case sfCos: return std::cos(x);
    case sfAbs: return std::fabs(x);
    case sfSign: return x > 0 ? 1.0 : x < 0 ? -1.0 : 0.0;
    case sfExp: return std::exp(x);
    case sfSqrt:
      if (x < 0) ++DomainErrorsMet;
      return x > 0 ? std::sqrt(x) : 0.0;
    case sfSqr: return x * x;
    case sfLn:
      if (x > 0) return std::log(x);
      ++DomainErrorsMet;
      return 0.0;
    case sfHeavi: return numerics::IsPositive(x);
    case sfArctan: return std::atan(x);
    case sfArccos: return std::atan2(std::sqrt((1 + x) * (1 - x)), x);
    case sfArcsin: return std::atan2(x, std::sqrt((1 + x) * (1 - x)));
  }
  return 0;
}

}  // namespace

double StandardFunctionValue(TStandartFunctionType id, double x) { return StandardValue(id, x); }

double TStandartFunction::Calc() { return StandardValue(id, Operand->Calc()); }

double TStatementList::Calc() {
  double v = 0;
  for (int i = 0; i < fOperands.Count(); ++i) v = fOperands.GetItems(i)->Calc();
  return v;
}

double TCalcLines::Calc() {
  if (Unassigned >= 0)
    throw EExpressionError("Expression error: the local variable " + LocVarNames[size_t(Unassigned)].Name +
                           " has no value");
  return TStatementList::Calc();
}

int TCalcLines::AddLocalVariable(const std::string& Name) {
  LocVarNames.push_back(TLocalVariable{Name, std::make_unique<double>(0.0)});
  return int(LocVarNames.size()) - 1;
}

TExternalFunction::TExternalFunction(std::vector<PUnit> RealArgUnits, std::vector<TObject*> PointerArgs,
                                     const TZQCustomFunction& Prototype)
    : fZQCustomFunction(Prototype.NewInstance()),
      fRealArgUnits(std::move(RealArgUnits)),
      fRealArgs(fRealArgUnits.size(), 0.0),
      fPointerArgs(std::move(PointerArgs)) {
  fZQCustomFunction->Assign(Prototype);
  StandardIdentIndex = fZQCustomFunction->StandardIdentIndex();
}

TExternalFunction::~TExternalFunction() = default;

double TExternalFunction::Calc() {
  try {
    for (size_t i = 0; i < fRealArgUnits.size(); ++i)
      fRealArgs[i] = fRealArgUnits[i] ? fRealArgUnits[i]->Calc() : 0.0;
  } catch (...) {
    // An argument that fails keeps the value of its last evaluation.
  }
  fZQCustomFunction->SetStandardIdentIndex(StandardIdentIndex);
  double r = fZQCustomFunction->Compute(fRealArgs, fPointerArgs);
  if (fZQCustomFunction->AngleVar && !SuppressAngleContinuity) r = numerics::AngleNearReference(r, OldValue);
  OldValue = r;
  return r;
}

// ---------------------------------------------------------------- parser

TParser::~TParser() = default;

void TParser::AddVariable(const std::string& Name, double* Address) {
  if (!fVarTable) {
    fOwnedVarTable = std::make_unique<TVarTable>();
    fVarTable = fOwnedVarTable.get();
    fOwnVarTable = true;
  }
  fVarTable->push_back(TVarEntry{Name, Address});
}

void TParser::SetVarTable(TVarTable* Table) {
  fOwnedVarTable.reset();
  fOwnVarTable = false;
  fVarTable = Table;
}

void TParser::AddFunction(const std::string& Name, TFunc1 Func) {
  if (fFuncTable) fFuncTable->push_back(TFuncEntry{Name, Func});
}

void TParser::Clear() {
  OnGetIdentifierReference = nullptr;
  OnGetVariableReference = nullptr;
  // The model object may go before the next compilation.
  LocalZQObject = nullptr;
  if (fVarTable) fVarTable->clear();
}

namespace {
[[noreturn]] void TooDeep() {
  throw EExpressionError("Expression error: the formula is too long or nested too deeply");
}
}  // namespace

int TParser::TreeDepthLimit() {
  const size_t left = StackRemaining();
  if (left <= StackReserve) return 0;
  return int(std::min<size_t>(MaxTreeDepth, (left - StackReserve) / TreeLevelBytes));
}

void TParser::CheckDepth(int Depth) const {
  if (Depth > fTreeDepthLimit) TooDeep();
}

PUnit TParser::Parse(const std::string& Value) {
  // A handler that compiled a formula with this parser while it compiles
  // another would garble the outer formula.
  if (fParsing) throw EExpressionError("Expression error: a formula is compiled while another one is compiled");
  std::string s = Value;
  RemoveBlanksOutsideQuotes(s);
  s = LowerCase(s);
  size_t k = 0;
  while (k < s.size() && s[k] == '+') ++k;
  // Whatever happens, no state of this formula stays for the next one.
  fParsing = true;
  struct TReset {
    TParser* P;
    void Now() {
      P->fCalcLines.reset();
      P->fLocalByName.clear();
      P->fLocalByCell.clear();
      P->fAssigned.clear();
      P->fInvalidAssignment = false;
      P->fUnreadReported = false;
      P->_Formula.clear();
      P->fPos = 0;
      P->fNesting = 0;
    }
    ~TReset() {
      Now();
      P->fParsing = false;
    }
  } reset{this};
  reset.Now();
  _Formula = s.substr(k);
  // The tree is walked from about here (compiled, evaluated, freed).
  fTreeDepthLimit = TreeDepthLimit();

  int depth = 0;
  PUnit r = ParseStatement(depth);
  CheckDepth(depth);
  // A ';' may close the formula.
  if (At(';') && fPos + 1 == _Formula.size()) RemoveChar();
  if (!AtEnd()) {
    ReportUnread(fPos);
    return nullptr;
  }
  // Only a local variable can be assigned.
  if (fInvalidAssignment) return nullptr;
  if (!fCalcLines) return r;
  if (!r) return nullptr;
  // The top level of a formula with local variables: its statements go to
  // the list that owns the value cells.
  if (auto* list = dynamic_cast<TStatementList*>(r.get())) {
    fCalcLines->TakeStatements(*list);
  } else {
    fCalcLines->Add(std::move(r));
  }
  for (size_t i = 0; i < fAssigned.size(); ++i)
    if (!fAssigned[i]) {
      // Read but never assigned: the formula fails at evaluation.
      fCalcLines->Unassigned = int(i);
      break;
    }
  CheckDepth(depth + 1);
  return std::move(fCalcLines);
}

void TParser::ReportUnread(size_t Pos) {
  if (fUnreadReported) return;
  fUnreadReported = true;
  // The unread rest, or the formula's end when an operand is missing there;
  // 60 characters at most.
  const size_t n = _Formula.size();
  std::string shown = Pos < n ? _Formula.substr(Pos, 60) : _Formula.substr(n > 60 ? n - 60 : 0);
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < ' ') c = '?';
  base::ShowProgramMessage(base::LocalisedStrings(898) + " " + shown + "!", base::mtError,
                           base::TMsgDlgButtons{base::mbOK});
}

int TParser::LocalVariable(const std::string& Name) {
  if (!fCalcLines) fCalcLines = std::make_unique<TCalcLines>();
  auto [it, added] = fLocalByName.try_emplace(Name, 0);
  if (added) {
    it->second = fCalcLines->AddLocalVariable(Name);
    fLocalByCell.emplace(fCalcLines->Cell(it->second), it->second);
    fAssigned.push_back(false);
  }
  return it->second;
}

void TParser::SkipBlanks() {
  while (fPos < _Formula.size() && _Formula[fPos] == ' ') ++fPos;
}

namespace {
bool IsTokenChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
}
bool IsDigitChar(char c) { return c >= '0' && c <= '9'; }
}  // namespace

bool TParser::ReadToken() {
  substr.clear();
  const size_t n = _Formula.size();
  if (fPos >= n) return false;
  if (_Formula[fPos] == '"') {
    size_t e = _Formula.find('"', fPos + 1);
    if (e == std::string::npos) {
      substr = _Formula.substr(fPos + 1);
      fPos = n;
    } else {
      substr = _Formula.substr(fPos + 1, e - fPos - 1);
      fPos = e + 1;
    }
    return false;
  }
  size_t start = fPos;
  while (fPos < n && IsTokenChar(_Formula[fPos])) ++fPos;
  substr = _Formula.substr(start, fPos - start);
  if (substr.empty()) return false;
  const bool number = IsDigitChar(substr[0]) || substr[0] == '.';
  // A token ending in 'e' takes a signed exponent: 2e-3, 1.5e+04.
  const char last = substr.back();
  if ((last == 'e' || last == 'E') && n - fPos >= 2) {
    double v;
    if (TryTextToFloat(std::string_view(substr).substr(0, substr.size() - 1), v)) {
      size_t j = fPos;
      if (_Formula[j] == '+' || _Formula[j] == '-') ++j;
      size_t k = j;
      while (k < n && IsDigitChar(_Formula[k])) ++k;
      if (k > j) {
        substr.append(_Formula, fPos, k - fPos);
        fPos = k;
      }
    }
  }
  return number;
}

PUnit TParser::ParseStatement(int& Depth) {
  int d = 0;
  PUnit left = ParseSum(d);
  Depth = d;
  if (!At('=')) return left;
  // Assignments of local variables separated by ';', ended by a statement
  // that assigns nothing (the value), by the end of the text or by ')'.
  auto list = std::make_unique<TStatementList>();
  int depth = 0;
  for (;;) {
    RemoveChar();  // '='
    auto* var = dynamic_cast<TVariable*>(left.get());
    auto cell = var ? fLocalByCell.find(var->pVar) : fLocalByCell.end();
    int dr = 0;
    PUnit right = ParseSum(dr);
    depth = std::max(depth, std::max(1, dr) + 1);
    CheckDepth(depth);
    if (cell == fLocalByCell.end()) {
      fInvalidAssignment = true;
    } else {
      fAssigned[size_t(cell->second)] = true;
      list->Add(std::make_unique<TEquality>(std::move(left), std::move(right)));
    }
    if (!At(';')) break;
    RemoveChar();
    if (AtEnd() || At(')')) break;
    int dn = 0;
    left = ParseSum(dn);
    if (At('=')) continue;
    depth = std::max(depth, dn);
    // A value without a node (an unresolved name) fails the evaluation.
    list->Add(left ? std::move(left) : std::make_unique<TMissingOperand>());
    break;
  }
  Depth = depth + 1;
  CheckDepth(Depth);
  if (fInvalidAssignment) return nullptr;
  // One assignment alone is its own value.
  if (list->Count() == 1) return list->Release(0);
  return list;
}

PUnit TParser::ParseSum(int& Depth) {
  int d = 0;
  PUnit left = ParseTerm(d);
  while (At('+') || At('-')) {
    const char op = _Formula[fPos];
    RemoveChar();
    int d2 = 0;
    PUnit right = ParseTerm(d2);
    d = std::max(d, d2) + 1;
    CheckDepth(d);
    if (op == '+') left = std::make_unique<TAdd>(std::move(left), std::move(right));
    else left = std::make_unique<TSub>(std::move(left), std::move(right));
  }
  Depth = d;
  return left;
}

PUnit TParser::ParseTerm(int& Depth) {
  int d = 0;
  PUnit left = ParsePower(d);
  while (At('*') || At('/')) {
    const char op = _Formula[fPos];
    RemoveChar();
    int d2 = 0;
    PUnit right = ParsePower(d2);
    d = std::max(d, d2) + 1;
    CheckDepth(d);
    if (op == '*') left = std::make_unique<TMul>(std::move(left), std::move(right));
    else left = std::make_unique<TDiv>(std::move(left), std::move(right));
  }
  Depth = d;
  return left;
}

PUnit TParser::ParsePower(int& Depth) {
  SkipBlanks();
  // A leading minus belongs to the base: -2^2 is (-2)^2.
  const bool negative = At('-');
  if (negative) RemoveChar();
  int d = 0;
  PUnit left = ParseFactor(d);
  if (negative) {
    left = std::make_unique<TNegative>(std::move(left));
    ++d;
  }
  while (At('^')) {
    RemoveChar();
    int d2 = 0;
    PUnit right = ParseFactor(d2);
    d = std::max(d, d2) + 1;
    CheckDepth(d);
    left = std::make_unique<TPwr>(std::move(left), std::move(right));
  }
  Depth = d;
  return left;
}

PUnit TParser::ParseFactor(int& Depth) {
  struct TNest {
    int& N;
    explicit TNest(int& n) : N(n) {
      // Each level recurses through the grammar: a level that would leave
      // the stack less than its reserve is refused.
      if (++N > MaxNesting || StackRemaining() < StackReserve) {
        --N;
        throw EExpressionError("Expression error: the formula is nested too deeply");
      }
    }
    ~TNest() { --N; }
  } nest(fNesting);

  SkipBlanks();
  Depth = 1;
  if (AtEnd()) {
    // A missing last operand counts as 0; only an empty formula is whole.
    if (!_Formula.empty()) ReportUnread(fPos);
    return std::make_unique<TReal>(0.0);
  }
  if (_Formula.compare(fPos, 7, "_dstep(") == 0 || _Formula.compare(fPos, 8, "_ddstep(") == 0) RemoveChar();
  const char c = _Formula[fPos];
  if (c == '(') {
    RemoveChar();
    int d = 0;
    PUnit u = ParseStatement(d);
    SkipBlanks();
    if (At(')')) RemoveChar();
    SkipBlanks();
    Depth = d;
    return u;
  }
  if (c == '-') {
    RemoveChar();
    int d = 0;
    PUnit u = ParseFactor(d);
    Depth = d + 1;
    return std::make_unique<TNegative>(std::move(u));
  }
  if (c == '_') {
    ReadToken();
    SkipBlanks();
    const int index = LocalVariable(substr);
    return std::make_unique<TVariable>(fCalcLines->Cell(index));
  }
  if (c != '"' && !IsTokenChar(c)) {
    // A character that starts no operand: the operand is missing.
    ReportUnread(fPos);
    return nullptr;
  }
  const bool number = ReadToken();
  SkipBlanks();
  if (number) {
    double v;
    if (!TryTextToFloat(substr, v)) throw EConvertError("'" + substr + "' is not a valid floating point value");
    return std::make_unique<TReal>(v);
  }
  return ParseName(Depth);
}

PUnit TParser::ParseCallArgument(int& Depth) {
  RemoveChar();  // '('
  PUnit arg = ParseStatement(Depth);
  SkipBlanks();
  RemoveChar();  // ')'
  SkipBlanks();
  ++Depth;
  return arg;
}

PUnit TParser::ParseName(int& Depth) {
  const std::string name = substr;
  Depth = 1;
  // A character that starts no token gives no node.
  if (name.empty()) return nullptr;

  if (fVarTable)
    for (const TVarEntry& e : *fVarTable)
      if (SameText(e.Name, name)) return std::make_unique<TVariable>(e.Value);

  if (fFuncTable)
    for (const TFuncEntry& e : *fFuncTable)
      if (SameText(e.Name, name)) {
        PUnit arg = ParseCallArgument(Depth);
        return std::make_unique<TFunction>(std::move(arg), e.Func);
      }

  const int sf = IndexOfStandardFunction(name);
  if (sf >= 0) {
    PUnit arg = ParseCallArgument(Depth);
    return std::make_unique<TStandartFunction>(std::move(arg), TStandartFunctionType(sf));
  }

  if (BuiltinFunctionList && At('(')) {
    const int index = BuiltinFunctionList->IndexOf(name);
    if (index >= 0) return ParseBuiltinCall(*BuiltinFunctionList->Objects(index), Depth);
  }

  if (OnGetVariableReference) {
    TObject* value = nullptr;
    TObject* object = nullptr;
    const int r = OnGetVariableReference(name, value, object);
    if (object) LocalZQObject = object;
    if (r >= 0) {
      if (auto* variable = dynamic_cast<TComputedValue*>(value)) {
        ZQVariablePresented = true;
        return std::make_unique<TExtVariable>([variable] { return variable->Compute(); });
      }
      return nullptr;  // a name of some other model object
    }
  }

  if (OnGetIdentifierReference) {
    double* value = nullptr;
    if (OnGetIdentifierReference(name, value) >= 0 && value) return std::make_unique<TVariable>(value);
    double constant;
    if (FindNamedConstant(name, constant)) return std::make_unique<TReal>(constant);
  }
  if (TUnknownSymbolHook hook = UnknownSymbolHook) {
    std::string symbol = name;
    if (!symbol.empty() && symbol.back() == '_') symbol.pop_back();
    double value = 0;
    if (hook(symbol, value))
      return std::make_unique<TExtVariable>([hook, symbol] {
        double v = 0;
        return hook(symbol, v) ? v : 0.0;
      });
  }
  if (OnGetIdentifierReference) {
    base::ShowProgramMessage(base::LocalisedStrings(898) + " " + name + "!", base::mtError,
                             base::TMsgDlgButtons{base::mbOK});
  }
  return nullptr;
}

PUnit TParser::ParseBuiltinCall(const TZQCustomFunction& F, int& Depth) {
  RemoveChar();  // '('
  const int nArg = std::max(0, F.NArgMax);
  auto kindAt = [&F](int i) { return size_t(i) < F.ArgTypes.size() ? F.ArgTypes[size_t(i)] : atUnknown; };
  int nReal = 0;
  for (int i = 0; i < nArg; ++i)
    if (IsRealArgument(kindAt(i))) ++nReal;
  std::vector<PUnit> real(static_cast<size_t>(nReal));
  std::vector<TObject*> pointers(static_cast<size_t>(nArg - nReal), nullptr);
  size_t ri = 0, pi = 0;
  int depth = 0;
  auto& prototype = const_cast<TZQCustomFunction&>(F);
  for (int i = 0; i < nArg; ++i) {
    const TArgumentType kind = kindAt(i);
    if (IsRealArgument(kind)) {
      int d = 0;
      PUnit u = ParseStatement(d);
      depth = std::max(depth, d);
      if (ri < real.size()) real[ri++] = std::move(u);
      SkipBlanks();
      // ',' or ')', whatever it is; the arguments that a ')' or the end of
      // the text leaves out stay empty.
      const bool closed = AtEnd() || At(')');
      RemoveChar();
      if (closed) break;
      continue;
    }
    ReadToken();
    const std::string token = substr;
    if (kind == atStandardIdent) {
      prototype.SetStandardIdentIndex(F.StandardNameList ? F.StandardNameList->IndexOf(token) : -1);
      if (pi < pointers.size()) ++pi;  // its pointer slot stays empty
    } else {
      TObject* pointer = nullptr;
      try {
        if (OnGetVariableReference) {
          TObject* value = nullptr;
          TObject* object = nullptr;
          OnGetVariableReference(token, value, object);
          if (object) LocalZQObject = object;
        }
        pointer = prototype.GetArgPointer(kind, token, LocalZQObject);
      } catch (...) {
        pointer = nullptr;  // an element that cannot be resolved leaves the slot empty
      }
      if (pi < pointers.size()) pointers[pi++] = pointer;
    }
    SkipBlanks();
    if (AtEnd() || At(')')) {
      RemoveChar();
      break;
    }
    RemoveChar();  // ','
  }
  SkipBlanks();
  Depth = depth + 1;
  CheckDepth(Depth);
  return std::make_unique<TExternalFunction>(std::move(real), std::move(pointers), F);
}

// ---------------------------------------------------------------- compiled form

enum TProgram::TOp : uint8_t {
  opMove, opNegative, opAdd, opSub, opMul,
  opDiv,            // a divisor of 0 gives 0
  opDivNonZero,     // after opJumpIfZero on the divisor
  opJumpIfZero,     // Out = 0 and jump to Target when *A is 0
  opPower,          // PowerReal
  opFastPower,      // PowerReal, small integer and half-integer exponents by products
  opPower1, opPower2, opPower3, opPower4, opPowerM1, opPowerM2,
  opPowerHalf, opPower1Half, opPower2Half, opPowerMHalf, opPowerM1Half,
  opAddMul, opSubMul,  // A + B*C, A - B*C: the product rounded first
  opMulAdd, opMulSub,  // A*B + C, A*B - C
  opCall,              // Unit->Calc()
  // The standard functions, in the order of TStandartFunctionType.
  opSin, opCos, opAbs, opSign, opExp, opSqrt, opSqr, opLn, opHeavi, opArctan, opArccos, opArcsin,
  opEnd                // closes every program
};

namespace {

using TOp = TProgram::TOp;

// Within 1 ulp of the power rounded to double. x*x*x and a*sqrt(a) are
// products of an exact factor with one rounded once: their error is half an
// ulp of the rounded factor carried over plus half an ulp of the result, less
// than 1.5 ulps of the result, so they are at most 1 ulp from the rounded
// power. Products of more rounded factors are formed in extended precision
// and rounded once more to double. Zero bases give what PowerReal gives (+0
// or +infinity, whatever the sign of the zero); negative bases the power of
// |x|, negated for odd exponents.
inline double Power(TOp Op, double x) {
  using L = long double;
  switch (Op) {
    case TProgram::opPower1: return x == 0 ? 0.0 : x;
    case TProgram::opPower2: return x * x;
    case TProgram::opPower3: return x == 0 ? 0.0 : x * x * x;
    case TProgram::opPower4: {
      const L q = L(x) * L(x);
      return double(q * q);
    }
    case TProgram::opPowerM1: return x == 0 ? INFINITY : 1 / x;
    case TProgram::opPowerM2: return x == 0 ? INFINITY : double(1 / (L(x) * L(x)));
    case TProgram::opPowerHalf: return std::sqrt(std::fabs(x));
    case TProgram::opPower1Half: {
      const double a = std::fabs(x);
      return a * std::sqrt(a);
    }
    case TProgram::opPower2Half: {
      const L a = std::fabs(L(x));
      return double(a * a * std::sqrt(a));
    }
    case TProgram::opPowerMHalf: return double(1 / std::sqrt(std::fabs(L(x))));
    case TProgram::opPowerM1Half: {
      const L a = std::fabs(L(x));
      return double(1 / (a * std::sqrt(a)));
    }
    default: return 0;
  }
}

// The instruction of a power with the exponent y: one without exp and log
// for 1, 2, 3, 4, -1, -2, 0.5, 1.5, 2.5, -0.5 and -1.5, else opPower.
TOp FastExponentOp(double y) {
  if (!(std::fabs(y) <= 4)) return TProgram::opPower;
  const double twice = 2 * y;
  if (twice != std::trunc(twice)) return TProgram::opPower;
  switch (int(twice)) {
    case 2: return TProgram::opPower1;
    case 4: return TProgram::opPower2;
    case 6: return TProgram::opPower3;
    case 8: return TProgram::opPower4;
    case -2: return TProgram::opPowerM1;
    case -4: return TProgram::opPowerM2;
    case 1: return TProgram::opPowerHalf;
    case 3: return TProgram::opPower1Half;
    case 5: return TProgram::opPower2Half;
    case -1: return TProgram::opPowerMHalf;
    case -3: return TProgram::opPowerM1Half;
    default: return TProgram::opPower;
  }
}

// PowerReal, with the exponents above computed without exp and log.
inline double FastPowerReal(double x, double y) {
  const TOp op = FastExponentOp(y);
  return op == TProgram::opPower ? numerics::PowerReal(x, y) : Power(op, x);
}

}  // namespace

bool FastPower(double x, double y, double& Result) {
  const TOp op = FastExponentOp(y);
  if (op == TProgram::opPower) return false;
  Result = Power(op, x);
  return true;
}

namespace {
// A value of a program being built: an intermediate value, a constant or an
// outside double.
enum class TKind : uint8_t { None, Register, Constant, Outside };
struct TSource {
  TKind Kind = TKind::None;
  int Index = 0;
  const double* Pointer = nullptr;
};
struct TPending {
  TOp Op;
  int Target;
  TSource A, B, C, Out;
  TUnit* Unit;
};
// An instruction without effects, by what it computes from what.
struct TValueKey {
  TOp Op;
  int Target;
  TSource A, B, C;
  bool operator==(const TValueKey& o) const {
    auto same = [](const TSource& a, const TSource& b) {
      return a.Kind == b.Kind && a.Index == b.Index && a.Pointer == b.Pointer;
    };
    return Op == o.Op && Target == o.Target && same(A, o.A) && same(B, o.B) && same(C, o.C);
  }
};
struct TValueKeyHash {
  size_t operator()(const TValueKey& k) const {
    size_t h = size_t(k.Op) * 131 + size_t(k.Target);
    for (const TSource* s : {&k.A, &k.B, &k.C})
      h = h * 1000003 + (size_t(s->Kind) ^ size_t(s->Index) * 31 ^ reinterpret_cast<size_t>(s->Pointer));
    return h;
  }
};
}  // namespace

// Compiles a tree into a program: values are named by sources (an
// intermediate value, a constant or an outside double) until the layout of
// the program's slots is known. A value without effects that was computed
// before from the same sources is taken again, as long as nothing in between
// may have changed what it read (an assignment, a call) and it was not
// computed in a part that a zero divisor skips.
class TProgramBuilder {
 public:
  TProgramBuilder(TProgram& P, bool FastPowers) : fProgram(P), fFastPowers(FastPowers) {}

  void Build(TUnit& Tree) {
    const TSource r = Compile(&Tree);
    // Slots: intermediate values first, then the constants.
    fProgram.fSlots.assign(size_t(fRegisters) + fConstants.size(), 0.0);
    std::copy(fConstants.begin(), fConstants.end(), fProgram.fSlots.begin() + fRegisters);
    fProgram.fCode.reserve(fCode.size() + 1);
    for (const TPending& p : fCode)
      fProgram.fCode.push_back(TProgram::TInstruction{p.Op, p.Target, nullptr, Address(p.A), Address(p.B),
                                                      Address(p.C), const_cast<double*>(Address(p.Out)), p.Unit});
    fProgram.fCode.push_back(
        TProgram::TInstruction{TProgram::opEnd, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr});
    fProgram.fResult = Address(r);
    ChooseCode();
  }

  // The code of every instruction: the variant that takes an operand from
  // the value the instruction before has just written, where there is one
  // and no jump leads to the instruction. A sum or product whose second
  // operand is that value takes it as the first (the same value bit for
  // bit).
  void ChooseCode() {
    constexpr size_t N = size_t(TProgram::opEnd) + 1;
    const void* const* codes = nullptr;
    TProgram::Execute(nullptr, &codes);
    auto code = [&](int Row, TOp Op) { return codes[size_t(Row) * N + size_t(Op)]; };
    std::vector<TProgram::TInstruction>& program = fProgram.fCode;
    std::vector<bool> target(program.size(), false);
    for (const TProgram::TInstruction& in : program)
      if (in.Op == TProgram::opJumpIfZero) target[size_t(in.Target)] = true;
    for (size_t k = 0; k < program.size(); ++k) {
      TProgram::TInstruction& in = program[k];
      in.Code = code(0, in.Op);
      if (k == 0 || target[k]) continue;
      const TProgram::TInstruction& before = program[k - 1];
      if (before.Op == TProgram::opJumpIfZero) continue;
      const double* last = before.Out;
      if (in.Op == TProgram::opEnd) {
        if (fProgram.fResult == last) in.Code = code(1, in.Op);
        continue;
      }
      const bool swaps = in.Op == TProgram::opAdd || in.Op == TProgram::opMul || in.Op == TProgram::opMulAdd ||
                         in.Op == TProgram::opMulSub;
      if (swaps && in.A != last && in.B == last) std::swap(in.A, in.B);
      if (in.A == last && code(1, in.Op)) in.Code = code(1, in.Op);
      else if (in.B == last && code(2, in.Op)) in.Code = code(2, in.Op);
      else if (in.C == last && code(3, in.Op)) in.Code = code(3, in.Op);
    }
  }

 private:
  const double* Address(const TSource& s) const {
    switch (s.Kind) {
      case TKind::Register: return &fProgram.fSlots[size_t(s.Index)];
      case TKind::Constant: return &fProgram.fSlots[size_t(fRegisters + s.Index)];
      case TKind::Outside: return s.Pointer;
      case TKind::None: break;
    }
    return nullptr;
  }
  TSource Constant(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    auto [it, added] = fConstantIndex.try_emplace(bits, int(fConstants.size()));
    if (added) fConstants.push_back(v);
    return TSource{TKind::Constant, it->second, nullptr};
  }
  TSource NewRegister() { return TSource{TKind::Register, fRegisters++, nullptr}; }
  bool IsConstant(const TSource& s) const { return s.Kind == TKind::Constant; }
  double ConstantValue(const TSource& s) const { return fConstants[size_t(s.Index)]; }
  void Forget() {
    fValues.clear();
    ++fForgotten;
  }
  // An instruction that writes a new intermediate value.
  TSource Emit(TOp Op, TSource A, TSource B = {}, TSource C = {}, TUnit* Unit = nullptr, int Target = 0) {
    const TSource out = NewRegister();
    fCode.push_back(TPending{Op, Target, A, B, C, out, Unit});
    if (Op == TProgram::opCall) Forget();
    return out;
  }
  // An instruction without effects: computed once per value.
  TSource Value(TOp Op, TSource A, TSource B = {}, TSource C = {}, int Target = 0) {
    const TValueKey key{Op, Target, A, B, C};
    if (auto it = fValues.find(key); it != fValues.end()) return it->second;
    const TSource out = Emit(Op, A, B, C, nullptr, Target);
    fValues.emplace(key, out);
    return out;
  }

  // Arithmetic on constants, bound values and standard functions only: it
  // calls nothing, changes nothing and cannot raise, so it may be computed
  // early, late or not at all.
  bool IsPlain(TUnit* u) {
    if (!u) return false;
    if (auto it = fPlain.find(u); it != fPlain.end()) return it->second;
    bool plain;
    if (dynamic_cast<TReal*>(u) || dynamic_cast<TVariable*>(u)) plain = true;
    else if (auto* b = dynamic_cast<TBinaryOperator*>(u))
      plain = !dynamic_cast<TEquality*>(u) && IsPlain(b->Operand1.get()) && IsPlain(b->Operand2.get());
    else if (auto* n = dynamic_cast<TNegative*>(u)) plain = IsPlain(n->Operand.get());
    else if (auto* f = dynamic_cast<TStandartFunction*>(u)) plain = IsPlain(f->Operand.get());
    else plain = false;
    fPlain.emplace(u, plain);
    return plain;
  }

  // An outside double read now, before Later runs: Later may change it.
  TSource ReadBefore(TSource s, TUnit* Later) {
    if (s.Kind == TKind::Outside && !IsPlain(Later)) return Emit(TProgram::opMove, s);
    return s;
  }

  TSource Compile(TUnit* u) {
    if (auto* r = dynamic_cast<TReal*>(u)) return Constant(r->Mean);
    if (auto* v = dynamic_cast<TVariable*>(u)) return TSource{TKind::Outside, 0, v->pVar};
    if (auto* n = dynamic_cast<TNegative*>(u)) {
      const TSource a = Compile(n->Operand.get());
      if (IsConstant(a)) return Constant(-ConstantValue(a));
      return Value(TProgram::opNegative, a);
    }
    if (auto* f = dynamic_cast<TStandartFunction*>(u)) {
      const TSource a = Compile(f->Operand.get());
      if (IsConstant(a)) return Constant(StandardValue(f->id, ConstantValue(a)));
      return Value(TOp(TProgram::opSin + int(f->id)), a);
    }
    if (auto* e = dynamic_cast<TEquality*>(u)) {
      const TSource value = Compile(e->Operand2.get());
      double* cell = static_cast<TVariable*>(e->Operand1.get())->pVar;
      fCode.push_back(TPending{TProgram::opMove, 0, value, {}, {}, TSource{TKind::Outside, 0, cell}, nullptr});
      Forget();
      return TSource{TKind::Outside, 0, cell};
    }
    if (auto* d = dynamic_cast<TDiv*>(u)) return Divide(*d);
    if (auto* b = dynamic_cast<TBinaryOperator*>(u)) {
      TOp op;
      if (dynamic_cast<TAdd*>(u)) op = TProgram::opAdd;
      else if (dynamic_cast<TSub*>(u)) op = TProgram::opSub;
      else if (dynamic_cast<TMul*>(u)) op = TProgram::opMul;
      else if (dynamic_cast<TPwr*>(u)) op = TProgram::opPower;
      else return Emit(TProgram::opCall, {}, {}, {}, u);
      if (op != TProgram::opMul && op != TProgram::opPower && IsPlain(u)) return SumOfProduct(*b, op == TProgram::opAdd);
      const TSource a = ReadBefore(Compile(b->Operand1.get()), b->Operand2.get());
      const TSource c = Compile(b->Operand2.get());
      if (IsConstant(a) && IsConstant(c)) return Constant(Apply(op, ConstantValue(a), ConstantValue(c)));
      if (op == TProgram::opPower && fFastPowers) {
        if (IsConstant(c)) {
          const TOp fast = FastExponentOp(ConstantValue(c));
          if (fast != TProgram::opPower) return Value(fast, a);
        }
        op = TProgram::opFastPower;
      }
      return Value(op, a, c);
    }
    if (auto* c = dynamic_cast<TCalcLines*>(u); c && c->Unassigned >= 0) return Emit(TProgram::opCall, {}, {}, {}, u);
    if (auto* l = dynamic_cast<TStatementList*>(u)) {
      TSource last = Constant(0);
      for (int i = 0; i < l->Count(); ++i) last = Compile(l->Operand(i));
      return last;
    }
    // Model variables, built-in calls, functions of the function table and
    // missing operands evaluate themselves.
    static TMissingOperand missing;
    return Emit(TProgram::opCall, {}, {}, {}, u ? u : &missing);
  }

  double Apply(TOp Op, double x, double y) const {
    switch (Op) {
      case TProgram::opAdd: return x + y;
      case TProgram::opSub: return x - y;
      case TProgram::opMul: return x * y;
      default: return fFastPowers ? FastPowerReal(x, y) : numerics::PowerReal(x, y);
    }
  }

  // A plain sum or difference; a product on either side is computed by the
  // same instruction (rounded before it is added, as the tree does).
  TSource SumOfProduct(TBinaryOperator& b, bool Add) {
    const TOp op = Add ? TProgram::opAdd : TProgram::opSub;
    auto* left = dynamic_cast<TMul*>(b.Operand1.get());
    auto* right = dynamic_cast<TMul*>(b.Operand2.get());
    if (left) {
      const TSource p = Compile(left->Operand1.get()), q = Compile(left->Operand2.get());
      const TSource c = Compile(b.Operand2.get());
      if (!(IsConstant(p) && IsConstant(q))) {
        return Value(Add ? TProgram::opMulAdd : TProgram::opMulSub, p, q, c);
      }
      const TSource a = Constant(ConstantValue(p) * ConstantValue(q));
      if (IsConstant(c)) return Constant(Apply(op, ConstantValue(a), ConstantValue(c)));
      return Value(op, a, c);
    }
    const TSource a = Compile(b.Operand1.get());
    if (right) {
      const TSource p = Compile(right->Operand1.get()), q = Compile(right->Operand2.get());
      if (!(IsConstant(p) && IsConstant(q))) return Value(Add ? TProgram::opAddMul : TProgram::opSubMul, a, p, q);
      const TSource c = Constant(ConstantValue(p) * ConstantValue(q));
      if (IsConstant(a)) return Constant(Apply(op, ConstantValue(a), ConstantValue(c)));
      return Value(op, a, c);
    }
    const TSource c = Compile(b.Operand2.get());
    if (IsConstant(a) && IsConstant(c)) return Constant(Apply(op, ConstantValue(a), ConstantValue(c)));
    return Value(op, a, c);
  }

  // The divisor first; the dividend is not evaluated when it is 0.
  TSource Divide(TDiv& d) {
    TUnit* dividend = d.Operand1.get();
    TSource divisor = Compile(d.Operand2.get());
    if (IsConstant(divisor) && ConstantValue(divisor) == 0) return Constant(0);
    if (IsPlain(dividend)) {
      const TSource a = Compile(dividend);
      if (IsConstant(a) && IsConstant(divisor)) return Constant(ConstantValue(a) / ConstantValue(divisor));
      return Value(IsConstant(divisor) ? TProgram::opDivNonZero : TProgram::opDiv, a, divisor);
    }
    divisor = ReadBefore(divisor, dividend);
    const TSource out = NewRegister();
    // What the dividend computes is not there when a zero divisor skips it.
    auto values = fValues;
    const int forgotten = fForgotten;
    const size_t jump = fCode.size();
    if (!IsConstant(divisor)) fCode.push_back(TPending{TProgram::opJumpIfZero, 0, divisor, {}, {}, out, nullptr});
    const TSource a = Compile(dividend);
    fCode.push_back(TPending{TProgram::opDivNonZero, 0, a, divisor, {}, out, nullptr});
    if (!IsConstant(divisor)) fCode[jump].Target = int(fCode.size());
    if (fForgotten == forgotten) fValues = std::move(values);
    else Forget();
    return out;
  }

  TProgram& fProgram;
  bool fFastPowers;
  std::vector<TPending> fCode;
  std::vector<double> fConstants;
  std::unordered_map<uint64_t, int> fConstantIndex;
  int fRegisters = 0;
  std::unordered_map<TUnit*, bool> fPlain;
  std::unordered_map<TValueKey, TSource, TValueKeyHash> fValues;
  int fForgotten = 0;
};

TProgram::TProgram(TUnit& Tree, bool FastPowers) { TProgramBuilder(*this, FastPowers).Build(Tree); }

// Each instruction holds the address of its own code and jumps straight to
// the next instruction's (direct threading), which the processor predicts
// per instruction rather than through one shared branch, without a table
// look-up in between. The value an instruction writes is also kept in a
// register (acc): an operand that the instruction before has just written is
// taken from there by a variant of the code (row 1: operand A, row 2: B,
// row 3: C), so a chain of instructions does not wait for its values to go
// through memory.
double TProgram::Execute(TProgram* Program, const void* const** Codes) {
#define ZQ_NONE nullptr
  static const void* const Labels[4][size_t(opEnd) + 1] = {
      {&&Move, &&Negative, &&Add, &&Sub, &&Mul, &&Div, &&DivNonZero, &&JumpIfZero, &&Power, &&FastPower,
       &&Power1, &&Power2, &&Power3, &&Power4, &&PowerM1, &&PowerM2,
       &&PowerHalf, &&Power1Half, &&Power2Half, &&PowerMHalf, &&PowerM1Half,
       &&AddMul, &&SubMul, &&MulAdd, &&MulSub, &&Call,
       &&Sin, &&Cos, &&Abs, &&Sign, &&Exp, &&Sqrt, &&Sqr, &&Ln, &&Heavi, &&Arctan, &&Arccos, &&Arcsin, &&End},
      {&&Move_A, &&Negative_A, &&Add_A, &&Sub_A, &&Mul_A, &&Div_A, &&DivNonZero_A, &&JumpIfZero_A, &&Power_A,
       &&FastPower_A, &&Power1_A, &&Power2_A, &&Power3_A, &&Power4_A, &&PowerM1_A, &&PowerM2_A,
       &&PowerHalf_A, &&Power1Half_A, &&Power2Half_A, &&PowerMHalf_A, &&PowerM1Half_A,
       &&AddMul_A, &&SubMul_A, &&MulAdd_A, &&MulSub_A, ZQ_NONE,
       &&Sin_A, &&Cos_A, &&Abs_A, &&Sign_A, &&Exp_A, &&Sqrt_A, &&Sqr_A, &&Ln_A, &&Heavi_A, &&Arctan_A,
       &&Arccos_A, &&Arcsin_A, &&End_A},
      {ZQ_NONE, ZQ_NONE, &&Add_B, &&Sub_B, &&Mul_B, &&Div_B, &&DivNonZero_B, ZQ_NONE, &&Power_B, &&FastPower_B,
       ZQ_NONE, ZQ_NONE, ZQ_NONE, ZQ_NONE, ZQ_NONE, ZQ_NONE, ZQ_NONE, ZQ_NONE, ZQ_NONE, ZQ_NONE, ZQ_NONE,
       &&AddMul_B, &&SubMul_B, &&MulAdd_B, &&MulSub_B, ZQ_NONE,
       ZQ_NONE, ZQ_NONE, ZQ_NONE, ZQ_NONE, ZQ_NONE, ZQ_NONE, ZQ_NONE, ZQ_NONE, ZQ_NONE, ZQ_NONE, ZQ_NONE, ZQ_NONE,
       ZQ_NONE},
      {ZQ_NONE, ZQ_NONE, ZQ_NONE, ZQ_NONE, ZQ_NONE, ZQ_NONE, ZQ_NONE, ZQ_NONE, ZQ_NONE, ZQ_NONE,
       ZQ_NONE, ZQ_NONE, ZQ_NONE, ZQ_NONE, ZQ_NONE, ZQ_NONE, ZQ_NONE, ZQ_NONE, ZQ_NONE, ZQ_NONE, ZQ_NONE,
       &&AddMul_C, &&SubMul_C, &&MulAdd_C, &&MulSub_C, ZQ_NONE,
       ZQ_NONE, ZQ_NONE, ZQ_NONE, ZQ_NONE, ZQ_NONE, ZQ_NONE, ZQ_NONE, ZQ_NONE, ZQ_NONE, ZQ_NONE, ZQ_NONE, ZQ_NONE,
       ZQ_NONE}};
#undef ZQ_NONE
  if (!Program) {
    *Codes = &Labels[0][0];
    return 0;
  }
  const TInstruction* const code = Program->fCode.data();
  const TInstruction* i = code;
  double acc = 0;
#define ZQ_NEXT goto*(++i)->Code
#define ZQ_SET(Value) \
  acc = (Value);      \
  *i->Out = acc;      \
  ZQ_NEXT;
#define ZQ_UNARY(Name, Value) \
  Name : {                    \
    const double a = *i->A;   \
    ZQ_SET(Value)             \
  }                           \
  Name##_A : {                \
    const double a = acc;     \
    ZQ_SET(Value)             \
  }
#define ZQ_BINARY(Name, Value)              \
  Name : {                                  \
    const double a = *i->A, b = *i->B;      \
    ZQ_SET(Value)                           \
  }                                         \
  Name##_A : {                              \
    const double a = acc, b = *i->B;        \
    ZQ_SET(Value)                           \
  }                                         \
  Name##_B : {                              \
    const double a = *i->A, b = acc;        \
    ZQ_SET(Value)                           \
  }
#define ZQ_TERNARY(Name, Value)                       \
  Name : {                                            \
    const double a = *i->A, b = *i->B, c = *i->C;     \
    ZQ_SET(Value)                                     \
  }                                                   \
  Name##_A : {                                        \
    const double a = acc, b = *i->B, c = *i->C;       \
    ZQ_SET(Value)                                     \
  }                                                   \
  Name##_B : {                                        \
    const double a = *i->A, b = acc, c = *i->C;       \
    ZQ_SET(Value)                                     \
  }                                                   \
  Name##_C : {                                        \
    const double a = *i->A, b = *i->B, c = acc;       \
    ZQ_SET(Value)                                     \
  }
  goto* i->Code;
  ZQ_UNARY(Move, a)
  ZQ_UNARY(Negative, -a)
  ZQ_BINARY(Add, a + b)
  ZQ_BINARY(Sub, a - b)
  ZQ_BINARY(Mul, a * b)
  // A divisor of 0 gives 0.
  ZQ_BINARY(Div, b == 0 ? 0.0 : a / b)
  ZQ_BINARY(DivNonZero, a / b)
  ZQ_BINARY(Power, numerics::PowerReal(a, b))
  ZQ_BINARY(FastPower, FastPowerReal(a, b))
  ZQ_UNARY(Power1, zq::expr::Power(opPower1, a))
  ZQ_UNARY(Power2, zq::expr::Power(opPower2, a))
  ZQ_UNARY(Power3, zq::expr::Power(opPower3, a))
  ZQ_UNARY(Power4, zq::expr::Power(opPower4, a))
  ZQ_UNARY(PowerM1, zq::expr::Power(opPowerM1, a))
  ZQ_UNARY(PowerM2, zq::expr::Power(opPowerM2, a))
  ZQ_UNARY(PowerHalf, zq::expr::Power(opPowerHalf, a))
  ZQ_UNARY(Power1Half, zq::expr::Power(opPower1Half, a))
  ZQ_UNARY(Power2Half, zq::expr::Power(opPower2Half, a))
  ZQ_UNARY(PowerMHalf, zq::expr::Power(opPowerMHalf, a))
  ZQ_UNARY(PowerM1Half, zq::expr::Power(opPowerM1Half, a))
  // The product is rounded before it is added, as the tree does.
  ZQ_TERNARY(AddMul, a + double(b * c))
  ZQ_TERNARY(SubMul, a - double(b * c))
  ZQ_TERNARY(MulAdd, double(a * b) + c)
  ZQ_TERNARY(MulSub, double(a * b) - c)
  ZQ_UNARY(Sin, StandardValue(sfSin, a))
  ZQ_UNARY(Cos, StandardValue(sfCos, a))
  ZQ_UNARY(Abs, StandardValue(sfAbs, a))
  ZQ_UNARY(Sign, StandardValue(sfSign, a))
  ZQ_UNARY(Exp, StandardValue(sfExp, a))
  ZQ_UNARY(Sqrt, StandardValue(sfSqrt, a))
  ZQ_UNARY(Sqr, StandardValue(sfSqr, a))
  ZQ_UNARY(Ln, StandardValue(sfLn, a))
  ZQ_UNARY(Heavi, StandardValue(sfHeavi, a))
  ZQ_UNARY(Arctan, StandardValue(sfArctan, a))
  ZQ_UNARY(Arccos, StandardValue(sfArccos, a))
  ZQ_UNARY(Arcsin, StandardValue(sfArcsin, a))
Call : {
  ZQ_SET(i->Unit->Calc())
}
  // A divisor of exactly 0: the result is 0 and the dividend's part is
  // skipped.
JumpIfZero:
  if (*i->A == 0) {
    *i->Out = 0;
    i = code + i->Target;
    goto* i->Code;
  }
  ZQ_NEXT;
JumpIfZero_A:
  if (acc == 0) {
    *i->Out = 0;
    i = code + i->Target;
    goto* i->Code;
  }
  ZQ_NEXT;
#undef ZQ_TERNARY
#undef ZQ_BINARY
#undef ZQ_UNARY
#undef ZQ_SET
#undef ZQ_NEXT
End:
  return *Program->fResult;
End_A:
  return acc;
}

// ---------------------------------------------------------------- evaluator list

void TEvaluatorList::AddFormula(const std::string& Formula) {
  CreateGlobalParser();
  std::string text = PowerToCaret(Formula);
  if (Trim(text).empty()) text = "0";
  GlobalParser->ZQVariablePresented = false;
  fEvaluators.emplace_back();
  fPrograms.emplace_back();
  const size_t slot = fEvaluators.size() - 1;
  fEvaluators[slot] = GlobalParser->Parse(text);
  if (fEvaluators[slot]) fPrograms[slot] = std::make_unique<TProgram>(*fEvaluators[slot]);
  ZQVariablePresented = GlobalParser->ZQVariablePresented;
}

}  // namespace zq::expr
