#include "expr/Parser.h"

#include <algorithm>
#include <cmath>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "expr/ExpressionText.h"
#include "expr/ZQFunctions.h"
#include "numerics/DyxSt.h"
#include "numerics/MathFunc.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::expr {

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

double StandardFunctionValue(TStandartFunctionType id, double x) {
  switch (id) {
    case sfSin: return std::sin(x);
    case sfCos: return std::cos(x);
    case sfAbs: return std::fabs(x);
    case sfSign: return x > 0 ? 1.0 : x < 0 ? -1.0 : 0.0;
    case sfExp: return std::exp(x);
    case sfSqrt: return x > 0 ? std::sqrt(x) : 0.0;
    case sfSqr: return x * x;
    case sfLn: return x > 0 ? std::log(x) : 0.0;
    case sfHeavi: return numerics::IsPositive(x);
    case sfArctan: return std::atan(x);
    case sfArccos: return std::atan2(std::sqrt((1 + x) * (1 - x)), x);
    case sfArcsin: return std::atan2(x, std::sqrt((1 + x) * (1 - x)));
  }
  return 0;
}

double TStandartFunction::Calc() { return StandardFunctionValue(id, Operand->Calc()); }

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

void TParser::CheckDepth(int Depth) const {
  if (Depth > MaxTreeDepth) throw EExpressionError("Expression error: the formula is too long or nested too deeply");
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

  int depth = 0;
  PUnit r = ParseStatement(depth);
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
  // The unread rest, or the whole formula when an operand is missing at its end.
  std::string shown = Pos < _Formula.size() ? _Formula.substr(Pos, 60) : _Formula;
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
    list->Add(std::move(left));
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
      if (++N > MaxNesting) {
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

// ---------------------------------------------------------------- evaluator list

void TEvaluatorList::AddFormula(const std::string& Formula) {
  CreateGlobalParser();
  std::string text = PowerToCaret(Formula);
  if (Trim(text).empty()) text = "0";
  GlobalParser->ZQVariablePresented = false;
  fEvaluators.emplace_back();
  const size_t slot = fEvaluators.size() - 1;
  fEvaluators[slot] = GlobalParser->Parse(text);
  ZQVariablePresented = GlobalParser->ZQVariablePresented;
}

double TEvaluatorList::GetEvaluate(int Index) noexcept {
  if (Index < 0 || Index >= Count()) return 0;
  TUnit* u = fEvaluators[size_t(Index)].get();
  if (!u) return 0;
  try {
    return u->Calc();
  } catch (...) {
    return 0;
  }
}

}  // namespace zq::expr
