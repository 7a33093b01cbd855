#pragma once
// The fast evaluation of a time function for the solver: the formulas of
// the function's kind are compiled once, with their first and second time
// derivatives, and evaluated per simulation time.
//
//   "expression" and "light": formulas 0, 1, 2 are the expression (the
//     composed expression of "light") and its two derivatives by t;
//   "schedule": formulas 3i, 3i+1, 3i+2 for segment i.
// Derivatives are symbolic unless a formula reads model variables (or has
// no symbolic derivative); then central differences with h = 1e-5 around
// the model time are used, and the model time is restored.
//
// The formulas are compiled on first use and again whenever the function's
// kind or the texts they were made from changed since (any edit, by a
// setter, a reader or directly), and after Clear (the end of a run). The
// formulas read "t" from *ModelTimeCell, which the caller sets to the time
// it asks for.

#include <memory>
#include <string>
#include <vector>

#include "numerics/OOList.h"
#include "platform/rtl/List.h"

namespace zq::expr {
class TEvaluatorList;
}

namespace zq::model {

class TBasicElement;
class TTimeFunction;

class TCompiledTimeFunction {
 public:
  // Function and Element (whose owner model resolves identifiers and model
  // variables) outlive this object.
  TCompiledTimeFunction(TTimeFunction& Function, const TBasicElement& Element);
  ~TCompiledTimeFunction();
  TCompiledTimeFunction(const TCompiledTimeFunction&) = delete;
  TCompiledTimeFunction& operator=(const TCompiledTimeFunction&) = delete;

  // Coordinate, velocity and acceleration at time t: recomputed at t = 0 and
  // when t differs from the last time by more than 1e-12, else the cached
  // triple. Kinds other than "expression", "light" and "schedule" leave the
  // cache as it is.
  void ValueForSolver(double t, double& x, double& v, double& a);
  // Compiles the formulas of the function's present kind and texts.
  void Compile();
  void GetTimeDerivByFiniteDiff(int Index, double& x, double& v, double& a);
  // Drops the formulas and the cached time; the next use compiles.
  void Clear();
  // The formulas exist and were made from the function as it is now.
  bool Current() const;

  const expr::TEvaluatorList* Evaluators() const { return fEvaluators.get(); }
  int CompileCount() const { return fCompileCount; }

  bool FiniteDiff = false;
  double prevt = -1;
  double _xt = 0, _vt = 0, _at = 0;
  // Called before each evaluation of a finite difference with
  // IdentControlList as sender.
  numerics::TNotifyEvent onComputeIdentControl;
  TList IdentControlList;
  // Identifier controls drive what the formulas read: the values are taken
  // by finite differences, so that the controls are computed at each time
  // the differences ask for (the run's start sets it; compiling keeps it).
  bool IdentControlled = false;

 private:
  std::vector<std::string> Source() const;

  TTimeFunction& fFunction;
  const TBasicElement& fElement;
  std::unique_ptr<expr::TEvaluatorList> fEvaluators;
  int fCompiledKind = -1;
  std::vector<std::string> fCompiledSource;
  int fCompileCount = 0;
};

}  // namespace zq::model
