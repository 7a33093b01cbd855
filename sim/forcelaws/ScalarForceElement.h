#pragma once
// The simulation element that owns one scalar force law: it hands the law
// its coordinate x_ and rate v_ and keeps the law's Value and derivatives
// for its descendants (bipolar forces, scalar torques, joint forces,
// bushings) to apply.
//
// SetForceType creates the law of a kind through ScalarLawClasses, a table
// of constructors indexed by TScalarForceType; the units of the laws fill
// their slots, an empty slot (or a kind out of range) creates no law and the
// element then gives zero force.
//
// The element is a two-body applied force (sim/core/model/SimElements.h):
// its bodies, points, loads, Jacobian blocks, enabled state, tree link and
// refresh list of parameter texts are those of the bases.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/forces/ScalarForce.h"
#include "platform/rtl/StringList.h"
#include "sim/core/model/SimElements.h"
#include "sim/forcelaws/ScalarLaws.h"

namespace zq::model {
class TIdentifier;
}

namespace zq::sim {

// The constructor of the law of one kind, given its input law record.
using TScalarLawConstructor = TBasicScalarForce* (*)(model::TBasicElement* Parent);
// Slot k constructs the law of kind k; empty slots construct nothing.
extern std::array<TScalarLawConstructor, model::ScalarForceTypeCount> ScalarLawClasses;

class TSimCustomScalarFrc : public TSimAppliedForce {
  ZQ_CLASS(TSimCustomScalarFrc, TSimAppliedForce)
 public:
  explicit TSimCustomScalarFrc(model::TBasicElement* AParent = nullptr);
  ~TSimCustomScalarFrc() override;

  model::TScalarForceType ForceType() const { return fForceType; }
  // Frees the current law, creates the law of Value with FrcParent as its
  // record, registers it in ScalarForceList (while ShouldAddToForceList) and
  // takes over its events.
  virtual void SetForceType(model::TScalarForceType Value);
  // The element's current coordinate; the descendants supply it.
  virtual double GetcoordValue() { return x_; }
  double coordValue() { return GetcoordValue(); }

  // One evaluation of the law at x_, v_ and the local time; zero force
  // without a law.
  void Compute() override;
  // Lists the law's parameter texts on the first call, evaluates the listed
  // texts into their fields (with the bases' points), then lets the law
  // post-process them.
  void RefreshExpressions(bool ForcesOnly) override;
  // The element's own texts name the identifier, or (asked with
  // IncludeExpressions) the law's own expressions do.
  bool ElementDependsOnIdentifier(model::TIdentifier* Ident, bool IncludeExpressions) override;
  // The identifiers of the input element's model; without them those of
  // the law record's model.
  model::TIdentifierList* GetIdentList() const override;
  // Kinds 2, 3, 4; for a list law, the list's answer.
  bool GetIsFrictionForce() const override;
  // Appends the element's laws with state variables of their own.
  void AddDiffFrc(std::vector<TObject*>& List) const;

  double x_ = 0, v_ = 0;
  double Value = 0, dValuex = 0, dValueV = 0;
  model::TBasicElement* FrcParent = nullptr;  // the input law record
  int32_t ElementIndex = 0;
  std::unique_ptr<TBasicScalarForce> ForceElement;
  bool RefreshListFull = false;
  bool ShouldAddToForceList = true;

 protected:
  // The law at (x, v) and the element's time into Value and the
  // derivatives (zero without a law); a value that is no number gives 0.
  void ComputeLaw(double x, double v);
  model::TScalarForceType fForceType = model::sftNone;

 private:
  // The lines of RefreshStringList that the current law added.
  int fLawRefreshFirst = 0, fLawRefreshCount = 0;
  // The refresh list changed: compiled texts no longer match its lines.
  void RefreshListChanged();
};

// Callback-table routines for equations libraries and user code.
// Does nothing.
void GetJFrc(int32_t isubs);
// f := Value of joint force ifrc (from 1) of subsystem isubs. Numbers out of
// range give f = 0, report error 1002 and set the run's error code to 1000.
void InitJFrc(int32_t isubs, int32_t ifrc, double* f);

}  // namespace zq::sim
