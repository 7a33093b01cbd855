#pragma once
// The simulation form of the applied force element: a prescribed force at
// attachment point 2 of body 2 (the opposite force on body 1 at the same
// global point) and a torque on body 2 (its opposite on body 1). The six
// components are either expressions of the time "t" and the model's
// identifiers or columns of a force file, interpolated linearly over time.
// Components are given in global axes, in the axes of a reference body when
// the element names one, or (expressions without a reference body) in the
// axes of the element's subsystem when it is placed at an orientation.
//
// The element never adds Jacobian blocks (it is never stiff).

#include <memory>

#include "numerics/DyxOArr.h"
#include "numerics/VecMat3D.h"
#include "sim/core/model/SimElements.h"

namespace zq::expr {
class TEvaluatorList;
}

namespace zq::model {
class TAFrc;
}

namespace zq::sim {

class TSimAFrc : public TSimAppliedForce {
  ZQ_CLASS(TSimAFrc, TSimAppliedForce)
 public:
  // Expressions are compiled here once ("t" is the element's time beT); a
  // force file is read here once.
  explicit TSimAFrc(model::TBasicElement* AParent = nullptr);
  ~TSimAFrc() override;

  // The two-body refresh; attachment point 2 from the input element.
  void RefreshExpressions(bool ForcesOnly) override;
  // Force and torque of the last calculation in the reference body's axes
  // (global axes without a reference body) into the input element's result
  // arrays 1-3 and 4-6.
  void ComputeResults() override;
  // Always stores false.
  void SetStiff(bool Value) override;
  void AddForceWithoutComputing() override;
  void Compute() override;
  // Start of a run of the file type: the table search starts again at the
  // first row.
  void SimulationStarts();

  model::TAFrc* Owner = nullptr;  // the input element, not owned
  TSimCustomBody* BodyRef = nullptr;
  int iBodyRef = 0, isubsRef = 0;
  // Compute takes Force and Torque as already set.
  bool ExternalComputation = false;
  int ForceIndex = 0;
  int ForceType = 0;  // 0 expressions, 1 force file
  // Column 0 the times, then one column per component in the file.
  numerics::TDoubleMatrix ForceDataArray;
  int PosIndex = 0;
  double TMax = -2.0;
  // The torque of the last calculation, global axes.
  numerics::TVector3 Torque{0.0};

 private:
  // The torque in global axes from the components Force and Torque as read.
  void ToGlobalAxes(numerics::TVector3& F, numerics::TVector3& T) const;
  void ApplyToBodies();
  std::unique_ptr<expr::TEvaluatorList> fEvaluators;
};

// A new element (owned by the caller) for the input element, with its
// place ForceIndex in the factory's enumeration.
TSimBasicElement* NewSimAFrc(model::TAFrc& Element, int ForceIndex);

}  // namespace zq::sim
