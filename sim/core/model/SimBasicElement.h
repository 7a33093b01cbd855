#pragma once
// The base of the simulation-time elements: every simulation subsystem,
// body, joint and force stands for one element of the input model, its
// Parent.
//
// Numeric parameters given as expressions of the model's identifiers are
// registered with AddToRefreshStringList: a number is stored at once, any
// other text is listed with the address of the double it feeds and
// evaluated by RefreshExpressions, either through the expression evaluator
// (slow path) or, with RapidRefresh on, through the compiled list.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/Object.h"
#include "platform/rtl/StringList.h"

namespace zq::expr {
class TEvaluatorList;
}

namespace zq::model {
class TBasicElement;
class TIdentifier;
class TIdentifierList;
}  // namespace zq::model

namespace zq::sim {

// An event of an element without arguments; empty when unassigned.
using TZQSimpleEvent = std::function<void()>;

class TSimBasicElement : public TObject {
  ZQ_CLASS(TSimBasicElement, TObject)
 public:
  // An input element that has no simulation counterpart yet points at this
  // one (joints other than special forces are linked by their simulation
  // joints). The element's subsystem is that of the parent's top model.
  explicit TSimBasicElement(model::TBasicElement* AParent = nullptr);
  // An input element (or input joint) that points at this one is left
  // pointing at nothing.
  ~TSimBasicElement() override;
  TSimBasicElement(const TSimBasicElement&) = delete;
  TSimBasicElement& operator=(const TSimBasicElement&) = delete;

  // Prepares the element for a run once the model is built.
  virtual void Init() {}
  virtual void ComputeResults() {}

  // The identifiers of the model object that owns Parent; null without.
  virtual model::TIdentifierList* GetIdentList() const;
  model::TIdentifierList* IdentList() const { return GetIdentList(); }

  // A blank or numeric Text goes into *Target at once (0 when blank); any
  // other text sets *Target to 0 and is listed for the refresh.
  void AddToRefreshStringList(const std::string& Text, double* Target);
  // Evaluates every listed text into its target; a target changes (and
  // ModifiedSymbolic is set) only when it moves by more than 1e-12. A text
  // that fails to evaluate gives 0.
  virtual void RefreshExpressions(bool ForcesOnly);
  // Switching on (with CanRapidRefresh) compiles the listed texts once;
  // switching off keeps them and returns to the slow path.
  virtual void SetRapidRefresh(bool Value);
  bool RapidRefresh() const { return fRapidRefresh; }
  // Whether a listed text of the element uses the identifier of its own
  // model object.
  virtual bool ElementDependsOnIdentifier(model::TIdentifier* Ident, bool IncludeExpressions);

  // The tree of subsystem isubsParent: its predictor mode (false without a
  // tree) and its number of right-hand sides (1 without a tree).
  bool bePredictor() const;
  int beNRight() const;

  model::TBasicElement* Parent = nullptr;  // the input element, not owned
  TZQSimpleEvent OnSingleStepEnd, OnSimulationStarts, OnSimulationEnd;

  // Parameter texts with the address (as the line's object) of the double
  // each one feeds.
  TStringList RefreshStringList;
  std::unique_ptr<expr::TEvaluatorList> RefreshList;       // compiled texts
  std::unique_ptr<std::vector<double*>> RefreshAddresses;  // their targets
  bool CanRapidRefresh = true;
  int isubsParent = 1;
  bool ModifiedSymbolic = false;

 protected:
  void AddRapidRefreshFormula(const std::string& Text, double* Target);
  bool fRapidRefresh = false;
};

}  // namespace zq::sim
