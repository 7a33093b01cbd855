/*
 * Classifies, compiles and evaluates the variables of a model object. SetExpression stores the
 * text and drops the compiled form; GetExpressionType finds the kind, which decides the argument
 * cells InitRapidParser offers the parser and whether Compute may keep a value. Unless compiled
 * earlier, a formula is compiled at the first Compute that needs it, on a parser shared by the
 * whole program. An evaluation pass has to start with ClearComputed, or Compute returns values
 * kept from the pass before.
 */
#include "model/elements/ModelVariables.h"

#include "base/CheckLabels.h"
#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/Startup.h"
#include "expr/ExpressionText.h"
#include "expr/IdentifierNames.h"
#include "expr/Interpreter.h"
#include "model/elements/Identifiers.h"
#include "model/object/ZQCustomObject.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::model {

double ArgumentX = 0, ArgumentV = 0, ArgumentP = 0, ArgumentP1 = 0, ArgumentP2 = 0;
static double gEditorTime = 0;
// Starts at a cell of its own, so that "t" can be read without a run. InitRapidParser passes on
// the address held at that moment, so a run has to set the pointer before its formulas are
// compiled.
double* ModelTimeCell = &gEditorTime;

namespace {
constexpr int TextError = 272;
constexpr int TextNumber = 129;
constexpr int TextSelfDependent = 1508;
constexpr int TextNotClassified = 1509;
constexpr int TextDerivativeKind = 1525;
constexpr int TextCircular = 2017;
const std::string IntegralPrefix = "integral(";

bool IsOneOf(base::TExpressionType K, std::initializer_list<base::TExpressionType> Kinds) {
  for (auto k : Kinds)
    if (k == K) return true;
  return false;
}
}  // namespace

// ---------------------------------------------------------------- the list

TZQVariable* TModelVariables::operator[](int Index) const { return fList[Index]; }

void TModelVariables::Add(TZQVariable* Variable) { fList.Add(Variable); }

int TModelVariables::IndexOf(const TZQVariable* Variable) const {
  for (int i = 0; i < fList.Count(); ++i)
    if (fList[i] == Variable) return i;
  return -1;
}

TZQVariable* TModelVariables::Find(const std::string& FullName) const {
  for (int i = 0; i < fList.Count(); ++i)
    if (SameText(fList[i]->VariableName(), Trim(FullName))) return fList[i];
  return nullptr;
}

void TModelVariables::ClearComputed() {
  for (int i = 0; i < fList.Count(); ++i) fList[i]->Computed = false;
}

void TModelVariables::ResetKinds() {
  for (int i = 0; i < fList.Count(); ++i) fList[i]->ResetExpressionType();
}

// ---------------------------------------------------------------- the variable

TZQVariable::TZQVariable(TObject* Owner) : TBasicElement(Owner) {
  BasicElementType = numerics::etVariable;
  std::string name = "Variable";
  if (TModelVariables* list = OwnerVariables())
    for (int i = 1; list->Find(name); ++i) name = "Variable" + IntToStr(i);
  fName = name;
}

TZQVariable::~TZQVariable() = default;

TModelVariables* TZQVariable::OwnerVariables() const {
  TModelVariableHolder* holder = VariableHolderOf(ElOwner());
  return holder ? &holder->ModelVariables() : nullptr;
}

std::string TZQVariable::VariableName() const {
  return ElOwner() ? ElOwner()->GetElementFullName(this, false) : Name();
}

std::string TZQVariable::GetExpression() const { return fDiff ? IntegralPrefix + fExpression + ")" : fExpression; }

void TZQVariable::SetExpression(const std::string& Value) {
  CircularReference = false;
  if (Value == fExpression) return;
  fExpression = Trim(Value);
  // "Integral(sin(t))" is stored as "sin(t)" with fDiff set, and GetExpression gives back
  // "integral(sin(t))". One closing bracket is taken off, so that of the inner call stays.
  fDiff = LowerCase(fExpression).rfind(IntegralPrefix, 0) == 0;
  EvaluatorList.reset();
  if (fDiff) {
    fExpression.erase(0, IntegralPrefix.size());
    if (!fExpression.empty() && fExpression.back() == ')') fExpression.pop_back();
  }
}

base::TExpressionType TZQVariable::GetExpressionType() {
  using namespace base;
  // A variable that uses its own name has no kind, unless it is a derivative variable, where dy/dt
  // may depend on y.
  if (!fDiff && DirectDependFrom(this)) return etExprNoType;
  if (CircularReference) return etExprNoType;
  if (ETypeComputeProcess) {
    // Met again while classifying itself: a circle, reported once.
    CircularReference = true;
    ShowProgramMessage(expr::LocalisedText(TextCircular, Name()), mtError, TMsgDlgButtons{mbOK}, 0, true);
    return etExprNoType;
  }
  ETypeComputeProcess = true;
  try {
    fExpressionType = expr::GetExpressionKind(fExpression, ElOwner());
  } catch (...) {
    // Without this reset the next question after an exception would be taken for a circle.
    ETypeComputeProcess = false;
    throw;
  }
  // The integral of a constant changes with time, so the variable must not pass for a constant.
  if (fDiff && fExpressionType == etAdvancedConst) fExpressionType = etGeneralExpression;
  FirstCompute = fDiff || IsOneOf(fExpressionType, {etTimeFunction, etNumeric, etAdvancedConst});
  SingleComputable = IsOneOf(fExpressionType, {etTimeFunction, etNumeric, etAdvancedConst, etGeneralExpression});
  ETypeComputeProcess = false;
  if (fExpressionType != etExprNoType) CircularReference = false;
  return fExpressionType;
}

bool TZQVariable::GetIsAllowedVariableType(base::TExpressionType K) {
  using namespace base;
  if (fExpressionType == etExprNoType) GetExpressionType();
  const TExpressionType own = fExpressionType;
  if (own == K || own == etNumeric || (fDiff && ETypeComputeProcess)) return true;
  // A constant may stand in a time function, but a time function may not stand in a constant. A
  // pure number was already let through above, whatever kind is asked for.
  switch (K) {
    case etTimeFunction: return own == etAdvancedConst;
    case etBFrcExpression:
    case etGeneralExpression: return IsOneOf(own, {etTimeFunction, etAdvancedConst, etGeneralExpression});
    case etAdvancedConst: return IsOneOf(own, {etNumeric, etAdvancedConst});
    case etAllTypeExpression: return own != etExprNoType;
    default: return false;
  }
}

std::string TZQVariable::GetNickName() {
  using namespace base;
  std::string nick;
  switch (GetExpressionType()) {
    case etTimeFunction: nick = "f(t)"; break;
    case etBFrcExpression: nick = "f(x,v,t)"; break;
    case etParGoExpression: nick = "f(p1,p2)"; break;
    case etCurveExpression: nick = "f(p)"; break;
    case etNumeric: nick = LocalisedStrings(TextNumber); break;
    case etAdvancedConst: nick = "const"; break;
    case etGeneralExpression: nick = "var"; break;
    default: nick = "????"; break;
  }
  return fDiff ? "dy/dt=" + nick : nick;
}

void TZQVariable::InitRapidParser() {
  using namespace base;
  expr::CreateGlobalParser();
  expr::TParser& parser = *expr::GlobalParser;
  // The parser is shared, so it is cleared before use and again after success or a failed
  // compilation; otherwise the next formula could meet the names declared here.
  parser.Clear();
  if (fExpressionType == etExprNoType) GetExpressionType();
  // Only the arguments of the variable's own kind are declared. They are passed by address, so a
  // formula compiled once reads the current cell values at each evaluation.
  switch (fExpressionType) {
    case etTimeFunction:
    case etGeneralExpression: parser.AddVariable("t", ModelTimeCell); break;
    case etBFrcExpression:
      parser.AddVariable("t", ModelTimeCell);
      parser.AddVariable("x", &ArgumentX);
      parser.AddVariable("v", &ArgumentV);
      break;
    case etParGoExpression:
      parser.AddVariable("p1", &ArgumentP1);
      parser.AddVariable("p2", &ArgumentP2);
      break;
    case etCurveExpression: parser.AddVariable("p", &ArgumentP); break;
    default: break;
  }
  if (TZQCustomObject* owner = ElOwner()) {
    if (owner->IdentifierList) parser.OnGetIdentifierReference = owner->IdentifierList->ValueReferenceHandler();
    parser.OnGetVariableReference = owner->VariableReferenceHandler();
  }
  if (EvaluatorList)
    EvaluatorList->Clear();
  else
    EvaluatorList = std::make_unique<expr::TEvaluatorList>();
  try {
    EvaluatorList->AddFormula(fExpression);
  } catch (...) {
    parser.Clear();
    throw;
  }
  parser.Clear();
}

double TZQVariable::Compute() {
  using namespace base;
  if (Computed && ProgramMode != 1) return Value;
  if (ExtCompute) {
    Value = ExtCompute();
  } else {
    if (!EvaluatorList) InitRapidParser();
    Value = EvaluatorList->GetEvaluate(0);
  }
  // Time, force, surface and curve kinds are not kept, since their arguments may change within a
  // pass. While ProgramMode is 1 nothing is kept, and the test at the top ignores a value kept
  // earlier.
  Computed = !IsOneOf(fExpressionType, {etTimeFunction, etBFrcExpression, etParGoExpression, etCurveExpression}) &&
             ProgramMode != 1;
  return Value;
}

bool TZQVariable::DirectDependFrom(const TZQVariable* Variable) const {
  // The text of a derivative variable gives its rate, not its value, so it counts as depending on
  // nothing directly.
  if (!Variable || fDiff) return false;
  return expr::ExpressionUsesIdentifier(fExpression, Variable->VariableName());
}

bool TZQVariable::DependFromFollower() const {
  TModelVariables* list = OwnerVariables();
  if (!list) return DirectDependFrom(this);
  const int own = list->IndexOf(this);
  // The search starts at the variable itself: at index 2 of 5 it tests 2, 3 and 4. A variable not
  // in the list is tested against the whole list and then against itself.
  for (int i = own < 0 ? 0 : own; i < list->Count(); ++i)
    if (DirectDependFrom((*list)[i])) return true;
  return own < 0 && DirectDependFrom(this);
}

int32_t TZQVariable::ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) {
  const int32_t n = expr::ReplaceIdentifier(OldSymbol, NewSymbol, fExpression);
  // The compiled formula was built from the old text; without it the next Compute compiles the new
  // one.
  if (n > 0) EvaluatorList.reset();
  return n;
}

bool TZQVariable::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (TBasicElement::ReadParameter(Key, Value, Err)) return true;
  if (Key != "expression") return false;
  SetExpression(Value);
  return true;
}

void TZQVariable::Save(TStringList& Lines) {
  std::string name = Name();
  // The name is written between double quotes, so one inside it would end it early: a"b is saved
  // as a'b.
  for (char& c : name)
    if (c == '"') c = '\'';
  Lines.Add("with var; name=\"" + name + "\"; expression=" + GetExpression() + ";");
}

void TZQVariable::Verify(TStringList& Lists, const std::string& elName, TObject*) {
  using namespace base;
  if (fExpressionType == etExprNoType) GetExpressionType();
  auto add = [&](int N) {
    Lists.AddObject(base::LocalisedLabel(TextError) + ": " + elName + " - " + LocalisedStrings(N), this);
  };
  // A self-reference also leaves the variable without a kind, so it is told apart here to get the
  // more exact message.
  if (fExpressionType == etExprNoType || fExpressionType == etExprError)
    add(!fDiff && DirectDependFrom(this) ? TextSelfDependent : TextNotClassified);
  else if (fDiff && !GetIsAllowedVariableType(etGeneralExpression))
    add(TextDerivativeKind);
}

}  // namespace zq::model
