/*
 * Evaluates expression texts and keeps the text-valued coordinates of curve nodes in step with
 * them. NumberOfText answers plain numbers without the parser; other texts are compiled with the
 * shared expr::GlobalParser inside a TParserSession. A session clears that parser when it starts
 * and when it ends, so sessions must not be nested. The public value functions differ mainly in
 * how they report a failure, and ComputeSymbolicContinuum builds on GetExpressionValue.
 */
#include "model/elements/ExpressionValues.h"

#include "expr/ExpressionText.h"
#include "expr/Parser.h"
#include "model/elements/Identifiers.h"
#include "model/object/ZQCustomObject.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::model {

namespace {

// The whole text as a number (leading blanks allowed); else its leading
// numeric part, 0 when there is none.
bool NumberOfText(const std::string& Text, double& v) {
  size_t p = 0;
  while (p < Text.size() && (Text[p] == ' ' || Text[p] == '\t')) ++p;
  std::string_view rest = std::string_view(Text).substr(p);
  if (!rest.empty() && TryTextToFloat(rest, v)) return true;
  v = 0;
  // Reached when the whole text is no number: "12abc" leaves 12 in v and "abc" leaves 0, both with
  // the result false.
  if (ParseFloatPrefix(rest, v) == 0) v = 0;
  return false;
}

// Clears the shared parser when the evaluation leaves, however it leaves.
struct TParserSession {
  // The parser receives the address of t, not its value, so t has to outlive the session.
  // IdentList is used without a test; the callers turn null away first.
  TParserSession(TIdentifierList* IdentList, double* t, bool WithVariables) {
    if (!expr::GlobalParser) expr::CreateGlobalParser();
    expr::GlobalParser->Clear();
    expr::GlobalParser->AddVariable("t", t);
    expr::GlobalParser->OnGetIdentifierReference = IdentList->ValueReferenceHandler();
    if (WithVariables && IdentList->Owner)
      expr::GlobalParser->OnGetVariableReference = IdentList->Owner->VariableReferenceHandler();
  }
  ~TParserSession() { expr::GlobalParser->Clear(); }
};

double Evaluate(TIdentifierList* IdentList, const std::string& Text, double T) {
  double t = T;
  // Declared before the evaluator list on purpose: locals are destroyed in reverse order, so the
  // list is gone before the session clears the parser.
  TParserSession session(IdentList, &t, true);
  expr::TEvaluatorList list;
  list.AddFormula(Text);
  return list.GetEvaluate(0);
}

}  // namespace

double GetExpressionValue(TIdentifierList* IdentList, const std::string& Text, bool) {
  double v = 0;
  // Without an identifier list the leading number has to do: "3*a" gives 3. A blank text gives 0.
  if (NumberOfText(Text, v) || !IdentList || Trim(Text).empty()) return v;
  try {
    return Evaluate(IdentList, Text, 0);
  } catch (const EFatalError&) {
    // This handler has to stand before the general one, which would otherwise swallow a fatal
    // error.
    throw;
  } catch (...) {
    return v;
  }
}

double GetExpressionValueAt(TIdentifierList* IdentList, const std::string& Text, double T) {
  double v = 0;
  // There is no handler below, so what the evaluation raises reaches the caller; the session still
  // clears the parser on the way out.
  if (NumberOfText(Text, v) || !IdentList || Trim(Text).empty()) return v;
  return Evaluate(IdentList, Text, T);
}

bool TryExpressionValue(TIdentifierList* IdentList, const std::string& Text, double& Value) {
  Value = 0;
  // A blank text counts as the number 0 and succeeds, with or without a list.
  if (NumberOfText(Text, Value) || Trim(Text).empty()) return true;
  if (!IdentList) return false;
  try {
    double t = 0;
    TParserSession session(IdentList, &t, true);
    expr::TEvaluatorList list;
    list.AddFormula(Text);
    expr::TUnit* tree = list.Tree(0);
    if (!tree) return false;
    // These counters are compared before and after instead of being reset, so earlier evaluations
    // do not matter. For "1/0" the count of zero divisors rises during Calc and the result is
    // false, while Value keeps what Calc returned.
    const unsigned zeroDivisors = expr::ZeroDivisorsMet, domainErrors = expr::DomainErrorsMet;
    Value = tree->Calc();
    return expr::ZeroDivisorsMet == zeroDivisors && expr::DomainErrorsMet == domainErrors;
  } catch (const EFatalError&) {
    throw;
  } catch (...) {
    Value = 0;
    return false;
  }
}

void ComputeSymbolicContinuum(TIdentifierList* IdentList, curves::TCustomContinuum& Continuum) {
  if (!Continuum.Symbolic()) return;
  for (int i = 0; i < Continuum.Count(); ++i) {
    curves::TCurve* c = Continuum.Get(i);
    if (!c->SymbolicValue()) continue;
    if (c->SymbolicXValue) {
      std::string s = c->SymbolicX();
      // Evaluated at t = 0. A text whose evaluation raises does not stop the remaining nodes,
      // EFatalError apart.
      c->SetXEx(s, GetExpressionValue(IdentList, s));
    }
    if (c->SymbolicYValue) {
      std::string s = c->SymbolicY();
      c->SetYEx(s, GetExpressionValue(IdentList, s));
    }
  }
}

int ReplaceIdentifierInContinuum(curves::TCustomContinuum& Continuum, const std::string& OldName,
                                 const std::string& NewName) {
  if (!Continuum.Symbolic()) return 0;
  int total = 0;
  for (int i = 0; i < Continuum.Count(); ++i) {
    curves::TCurve* c = Continuum.Get(i);
    if (c->SymbolicXValue) {
      std::string s = c->SymbolicX();
      int n = expr::ReplaceIdentifier(OldName, NewName, s);
      // The node is written only when its text really changed; replacing a name by itself still
      // counts in the total.
      if (n > 0 && s != c->SymbolicX()) c->SetSymbolicX(s);
      total += n;
    }
    if (c->SymbolicYValue) {
      std::string s = c->SymbolicY();
      int n = expr::ReplaceIdentifier(OldName, NewName, s);
      if (n > 0 && s != c->SymbolicY()) c->SetSymbolicY(s);
      total += n;
    }
  }
  return total;
}

void AddContinuumToRefreshList(TStringList& RefreshList, curves::TCustomContinuum& Continuum) {
  if (!Continuum.Symbolic()) return;
  for (int i = 0; i < Continuum.Count(); ++i) {
    curves::TCurve* c = Continuum.Get(i);
    // The object slot of the list carries the address of the coordinate's number, not a TObject.
    // Readers must cast it back, the list must not own its objects, and the address holds only as
    // long as the node's number stays where it is.
    if (c->SymbolicXValue && !Trim(c->SymbolicX()).empty())
      RefreshList.AddObject(c->SymbolicX(), reinterpret_cast<TObject*>(c->XAddress()));
    if (c->SymbolicYValue && !Trim(c->SymbolicY()).empty())
      RefreshList.AddObject(c->SymbolicY(), reinterpret_cast<TObject*>(c->YAddress()));
  }
}

}  // namespace zq::model
