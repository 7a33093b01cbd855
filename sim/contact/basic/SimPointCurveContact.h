#pragma once
// A point of body 1 kept on a space curve of body 2 by a bilateral spring
// and damper towards the nearest curve point, with grip-and-slip friction
// along the curve (the Stribeck coefficient), a stiffness that fades out
// before the end of a pipe guide and an optional preload. The point slides
// along the curve and leaves it at an open end that is not locked.
//
// The element works on its own copy of the input curve.

#include <functional>
#include <memory>

#include "model/elements/SpaceCurve.h"
#include "sim/contact/basic/SimBasicContact.h"
#include "sim/core/joints/SimCutPointPoint.h"

namespace zq::model {
class TContPointCurve;
}

namespace zq::sim {

enum TCurveConstraintType : int { cctNo = 0, cctPoint = 1, cctCurve = 2 };

class TSimPointCurveContact : public TSimBasicContact {
  ZQ_CLASS(TSimPointCurveContact, TSimBasicContact)
 public:
  explicit TSimPointCurveContact(model::TBasicElement* AParent = nullptr);
  ~TSimPointCurveContact() override;

  void RefreshExpressions(bool ForcesOnly) override;
  void Compute() override;

  // fPInitial := P clamped into [PMin, PMax]; a constraint joint's second
  // point goes to the curve point there (body-2 axes).
  void SetPInitial(double P);
  // A point-to-point cut joint (cctPoint) or a point-to-curve one (cctCurve)
  // in place of the old joint; none for cctNo.
  void SetCurveConstraintType(TCurveConstraintType Value);
  TSimCutPointPoint* ConstraintJoint() const { return fConstraintJoint.get(); }
  double PInitial() const { return fPInitial; }
  bool IsOutOfCurve(double P) const;
  void SetInitialState();
  void RefreshContactState();
  model::TZQCurve* Curve() const { return fCurve.get(); }

  model::TContPointCurve* CFrc = nullptr;
  TPtSfFriction FrictionData;
  double PInitialOld = 0;
  TCurveConstraintType fCurveConstraintType = cctNo;
  bool Closed = false, LockedRight = false, LockedLeft = false, OutOfCurve = false;
  bool PipeGuide = false;
  double PStiffnessSmoothing = 4.0;
  // A deflection of the curve (global axes) supplied by another module. No
  // module of the program supplies one: left empty on purpose.
  std::function<numerics::TVector3()> fOnGetDeflection;
  double PMin = 0, PMax = 0;
  numerics::TVector3 CurveDeflection{0.0};
  double PreloadForce = 0, PreloadDelta = 0.001;

 private:
  std::unique_ptr<model::TZQCurve> fCurve;
  std::unique_ptr<TSimCutPointPoint> fConstraintJoint;
  double fPInitial = 0;
};

}  // namespace zq::sim
