#pragma once
// Model variables: named auxiliary quantities of a model object ("with
// var;" records). A variable is an expression over time, identifiers, other
// variables and the built-in model functions, or, written "integral(...)",
// a quantity given by its time derivative that a run integrates.
//
// A variable classifies its own expression (the first kind a quiet check
// accepts), which decides where it may be used; a variable met again while
// it is being classified is a circular definition, reported once and never
// followed. During a run a value that cannot change within an evaluation
// pass is kept until the pass ends (Computed), so an expression used by many
// others is evaluated once per pass.
//
// A model object that holds variables offers them through
// TModelVariableHolder; its variable handler of the calculator and its
// expression-check interface look them up there.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/ExpressionType.h"
#include "expr/ExpressionModel.h"
#include "expr/Parser.h"
#include "model/elements/BasicElement.h"
#include "numerics/OOList.h"

namespace zq::model {

class TZQVariable;

// The shared argument cells of the force ("x", "v"), curve ("p") and
// parametric-surface ("p1", "p2") expressions; whoever evaluates such an
// expression sets them first.
extern double ArgumentX, ArgumentV, ArgumentP, ArgumentP1, ArgumentP2;
// The time that "t" of time-dependent variables reads; a run points it at
// its model time.
extern double* ModelTimeCell;

// The variables of a model object, in model order (owning).
class TModelVariables {
 public:
  int Count() const { return fList.Count(); }
  TZQVariable* operator[](int Index) const;
  void Add(TZQVariable* Variable);
  int IndexOf(const TZQVariable* Variable) const;
  // The variable with the full name (any case), null when none.
  TZQVariable* Find(const std::string& FullName) const;
  // The start of an evaluation pass: every kept value is dropped.
  void ClearComputed();
  // Every kind is classified anew when next asked.
  void ResetKinds();
  // The owning list itself (for the model object's element look-ups).
  numerics::TOOListOf<TZQVariable>& List() { return fList; }

 private:
  numerics::TOOListOf<TZQVariable> fList;
};

// A model object that holds model variables.
class TModelVariableHolder {
 public:
  virtual TModelVariables& ModelVariables() = 0;

 protected:
  ~TModelVariableHolder() = default;
};

// The holder behind a model object, null when it holds no variables.
inline TModelVariableHolder* VariableHolderOf(TObject* ZQObject) {
  return dynamic_cast<TModelVariableHolder*>(ZQObject);
}

class TZQVariable : public TBasicElement, public expr::TExpressionVariable, public expr::TComputedValue {
  ZQ_RW_CLASS(TZQVariable, TBasicElement)
 public:
  // Named "Variable", else "Variable1", "Variable2", ... by the first name
  // the owner's variables do not use yet.
  explicit TZQVariable(TObject* Owner);
  ~TZQVariable() override;

  // The text; "integral(" + expression + ")" for a derivative variable.
  std::string GetExpression() const;
  std::string Expression() const { return GetExpression(); }
  void SetExpression(const std::string& Value);
  base::TExpressionType GetExpressionType();
  base::TExpressionType ExpressionType() { return GetExpressionType(); }
  // Whether the variable may stand in an expression of kind Kind.
  bool GetIsAllowedVariableType(base::TExpressionType Kind) override;
  // A short label of the kind ("f(t)", "const", ...), "dy/dt=" first for a
  // derivative variable.
  std::string GetNickName();
  // Compiles the expression on the program-wide parser.
  void InitRapidParser();
  // The value: kept within a run's evaluation pass unless it depends on
  // time or arguments.
  double Compute() override;
  bool DirectDependFrom(const TZQVariable* Variable) const;
  // DirectDependFrom for this variable or any that follows it in the list.
  bool DependFromFollower() const;
  std::string GetDiffArgument() const { return std::string(); }

  int32_t ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) override;
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void Save(TStringList& Lines) override;
  void Verify(TStringList& Lists, const std::string& elName, TObject* Element) override;

  // The expression interface of the checks.
  std::string VariableName() const override;
  bool Diff() const override { return fDiff; }
  base::TExpressionType VariableExpressionType() const override { return fExpressionType; }
  bool DependsOnItself() const override { return !fDiff && DirectDependFrom(this); }
  // Drops the kind so that the next question classifies again.
  void ResetExpressionType() { fExpressionType = base::etExprNoType; }

  std::function<double()> ExtCompute;
  double Value = 0;
  bool Computed = false;
  bool FirstCompute = false;
  bool SingleComputable = false;
  bool CircularReference = false;
  std::unique_ptr<expr::TEvaluatorList> EvaluatorList;

 private:
  TModelVariables* OwnerVariables() const;

  bool ETypeComputeProcess = false;
  std::string fExpression;
  bool fDiff = false;
  base::TExpressionType fExpressionType = base::etExprNoType;
};

}  // namespace zq::model
