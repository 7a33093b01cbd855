/*
 * Turns the texts of a time function into evaluator slots and serves coordinate, velocity and
 * acceleration from them. ValueForSolver drives the work: it asks Current whether the slots still
 * match the texts, calls Compile if they do not, picks a triple of slots and either evaluates its
 * three members or hands the first one to GetTimeDerivByFiniteDiff. Compile borrows the
 * program-wide expr::GlobalParser, and the numeric path moves the shared *ModelTimeCell while it
 * runs, so other users of those two must not run in between.
 */
#include "model/elements/CompiledTimeFunction.h"

#include <cmath>

#include "expr/Differentiation.h"
#include "expr/Parser.h"
#include "model/elements/BasicElement.h"
#include "model/elements/Identifiers.h"
#include "model/elements/ModelVariables.h"
#include "model/elements/TimeFunctions.h"
#include "model/object/ZQCustomObject.h"
#include "platform/rtl/Exception.h"

namespace zq::model {

TCompiledTimeFunction::TCompiledTimeFunction(TTimeFunction& Function, const TBasicElement& Element)
    : fFunction(Function), fElement(Element) {}

// Defined here because the header only forward-declares TEvaluatorList, and the unique_ptr needs
// the complete type to delete it.
TCompiledTimeFunction::~TCompiledTimeFunction() = default;

// The snapshot that Compile stores and Current compares. For tfLight it holds the CadFunction
// parts, not the composed expression, so a comparison need not compose anything.
std::vector<std::string> TCompiledTimeFunction::Source() const {
  const TTimeFunction& f = fFunction;
  switch (f.TimeFunctionType()) {
    case tfExpression: return {f.sExpression};
    case tfLight: return {f.CadFunction.begin(), f.CadFunction.end()};
    case tfSchedule: {
      std::vector<std::string> s;
      for (int i = 0; i < f.SheduleFunction.Count(); ++i) s.push_back(f.SheduleFunction[i]);
      return s;
    }
    default: return {};
  }
}

bool TCompiledTimeFunction::Current() const {
  if (!fEvaluators || fCompiledKind != fFunction.TimeFunctionType()) return false;
  const TTimeFunction& f = fFunction;
  auto same = [&](size_t i, const std::string& Text) { return i < fCompiledSource.size() && fCompiledSource[i] == Text; };
  switch (f.TimeFunctionType()) {
    case tfExpression: return fCompiledSource.size() == 1 && same(0, f.sExpression);
    case tfLight:
      if (fCompiledSource.size() != f.CadFunction.size()) return false;
      for (size_t i = 0; i < f.CadFunction.size(); ++i)
        if (!same(i, f.CadFunction[i])) return false;
      return true;
    case tfSchedule:
      if (int(fCompiledSource.size()) != f.SheduleFunction.Count()) return false;
      for (int i = 0; i < f.SheduleFunction.Count(); ++i)
        if (!same(size_t(i), f.SheduleFunction[i])) return false;
      return true;
    default: return true;
  }
}

void TCompiledTimeFunction::Clear() {
  fEvaluators.reset();
  fCompiledKind = -1;
  fCompiledSource.clear();
  // With -1 the next call at any t >= 0 is at least 1 away from the cached time and evaluates
  // afresh.
  prevt = -1;
}

void TCompiledTimeFunction::Compile() {
  Clear();
  TTimeFunction& f = fFunction;
  fCompiledKind = f.TimeFunctionType();
  fCompiledSource = Source();
  ++fCompileCount;
  fEvaluators = std::make_unique<expr::TEvaluatorList>();
  FiniteDiff = false;
  // Other kinds stop here with an empty but existing list, so Current answers true for them and
  // they are not compiled again at each call.
  if (fCompiledKind != tfExpression && fCompiledKind != tfLight && fCompiledKind != tfSchedule) return;
  if (!expr::GlobalParser) expr::CreateGlobalParser();
  expr::TParser& parser = *expr::GlobalParser;
  parser.Clear();
  parser.AddVariable("t", ModelTimeCell);
  if (TZQCustomObject* owner = fElement.ElOwner()) {
    if (owner->IdentifierList) parser.OnGetIdentifierReference = owner->IdentifierList->ValueReferenceHandler();
    parser.OnGetVariableReference = owner->VariableReferenceHandler();
  }
  // A formula that does not compile stays an empty slot (it evaluates to
  // 0); one without a symbolic derivative is differentiated numerically.
  auto add = [&](const std::string& Formula) {
    try {
      fEvaluators->AddFormula(Formula);
    } catch (const EFatalError&) {
      parser.Clear();
      throw;
    } catch (...) {
    }
    return fEvaluators->ZQVariablePresented;
  };
  // Fills three slots even when differentiation fails and both derivatives become "0"; the index 3
  // * i in ValueForSolver depends on that. One formula that needs numeric differentiation switches
  // the whole list to it.
  auto addWithDerivatives = [&](const std::string& Formula) {
    if (add(Formula)) FiniteDiff = true;
    std::string f1 = "0", f2 = "0";
    try {
      f1 = expr::DifferentiateExpression(Formula.empty() ? std::string("0") : Formula, "t");
      f2 = expr::DifferentiateExpression(f1, "t");
    } catch (const EFatalError&) {
      parser.Clear();
      throw;
    } catch (...) {
      FiniteDiff = true;
      f1 = f2 = "0";
    }
    add(f1);
    add(f2);
  };
  if (fCompiledKind == tfExpression) {
    addWithDerivatives(f.sExpression);
  } else if (fCompiledKind == tfLight) {
    addWithDerivatives(f.GetCadExpression());
  } else {
    f.RefreshNumeric();
    for (int i = 0; i < f.SheduleFunction.Count(); ++i) addWithDerivatives(f.SheduleFunction[i]);
  }
  parser.Clear();
}

void TCompiledTimeFunction::GetTimeDerivByFiniteDiff(int Index, double& x, double& v, double& a) {
  constexpr double h = 1e-5;
  double& time = *ModelTimeCell;
  const double t0 = time;
  struct TRestore {
    double& Time;
    double Value;
    ~TRestore() { Time = Value; }
  } restore{time, t0};
  auto at = [&](double t) {
    time = t;
    if (onComputeIdentControl) onComputeIdentControl(&IdentControlList);
    return fEvaluators ? fEvaluators->GetEvaluate(Index) : 0.0;
  };
  const double fm = at(t0 - h);
  const double fp = at(t0 + h);
  // Evaluated last, so that whatever the callback computes is left at t0 and not at a neighbouring
  // time.
  const double f0 = at(t0);
  x = f0;
  // The divisor is 2h. For x = t * t at t0 = 1 the difference is 4e-5, which gives v = 2.
  v = (fp - fm) / 2e-5;
  a = (fm - 2 * f0 + fp) / (h * h);
}

void TCompiledTimeFunction::ValueForSolver(double t, double& x, double& v, double& a) {
  if (!Current()) Compile();
  if (std::fabs(t) <= 1e-12 || std::fabs(prevt - t) > 1e-12) {
    const int kind = fFunction.TimeFunctionType();
    int first = -1;
    if (kind == tfExpression || kind == tfLight) {
      first = 0;
    } else if (kind == tfSchedule && fFunction.SheduleFunction.Count() > 0) {
      const int n = fFunction.SheduleFunction.Count();
      const auto& times = fFunction._SheduleT;
      int i = n - 1;
      // Takes the first segment whose end time lies beyond t. With times 1 and 3, t = 0.5 gives i
      // = 0, t = 1 already gives i = 1 (slots 3 to 5), and t = 5 stays in the last segment.
      for (int k = 0; k < n && k < int(times.size()); ++k)
        if (t < times[size_t(k)]) {
          i = k;
          break;
        }
      first = 3 * i;
    }
    if (first >= 0) {
      prevt = t;
      if (FiniteDiff || IdentControlled) {
        GetTimeDerivByFiniteDiff(first, _xt, _vt, _at);
      } else {
        _xt = fEvaluators->GetEvaluate(first);
        _vt = fEvaluators->GetEvaluate(first + 1);
        _at = fEvaluators->GetEvaluate(first + 2);
      }
    }
  }
  x = _xt;
  v = _vt;
  a = _at;
}

}  // namespace zq::model
