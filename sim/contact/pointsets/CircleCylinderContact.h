#pragma once
// A circle fixed on body 1 (a stabiliser blade, a tool joint, a piston
// ring) inside a cylinder of body 2 whose axis is a space curve (a
// wellbore, a bent tube). The cylinder radius may vary along the axis and
// the friction coefficients may follow curves of the arc length, or come
// from a handler the element's users set.
//
// A Newton iteration on the circle's angle finds the circle point farthest
// from the axis; its penetration beyond the wall gives the scalar normal
// force that AddForces of the contact base turns into loads with
// regularised friction. In point-curve mode the circle's centre is kept on
// the axis by a spring and damper instead. With effective friction an
// axial speed and a rotation speed given from outside replace the sliding
// of the bodies.
//
// Frames: circle axes (z along the circle normal; A1Circle turns them into
// body-1 axes), body-1 axes (A10Circle turns global vectors into them) and
// the cylinder's axes (body 2's, or global when body 2 is the base).
//
// Failures set SimulationErrorCode with a text, once per element: 1000 an
// axis search during an evaluation, 1009 the start's axis search, a zero
// axis tangent, a circle not smaller than the cylinder (text 2032) and an
// angle iteration that does not converge (text 2162), 1011 the point-curve
// search (text 1838). No evaluation lets a value that is not a number out.

#include <memory>
#include <string>

#include "sim/contact/basic/SimBasicContact.h"
#include "sim/contact/pointsets/CylinderAxis.h"

namespace zq::model {
class TContCylinderCircle;
class TZQCurve;
}  // namespace zq::model

namespace zq::sim {

class TSimCircleCylinderContact : public TSimBasicContact {
  ZQ_CLASS(TSimCircleCylinderContact, TSimBasicContact)
 public:
  explicit TSimCircleCylinderContact(model::TBasicElement* AParent = nullptr);
  ~TSimCircleCylinderContact() override;

  void RefreshExpressions(bool ForcesOnly) override;
  bool GetIsFrictionForce() const override { return true; }
  void Compute() override;

  model::TZQCurve* Curve() const { return Axis.Curve(); }
  void SetCurve(std::unique_ptr<model::TZQCurve> Value) { Axis.SetCurve(std::move(Value)); }
  double MinDistance() const { return Axis.MinDistance; }
  void SetMinDistance(double Value) { Axis.MinDistance = Value; }
  bool PointCurveMode() const { return fPointCurveMode; }
  void SetPointCurveMode(bool Value) { fPointCurveMode = Value; }
  TCCFrictionMode CCFrictionMode() const { return fCCFrictionMode; }
  // A new mode makes the next evaluation search the axis again.
  void SetCCFrictionMode(TCCFrictionMode Value);
  double PInitial() const { return fPInitial; }
  // Clamped to the curve's parameter range.
  void SetPInitial(double x);
  void GetHoleRadiusAndFrictionCoefficient(double& aHoleRadius, double& aFrictionCoeffitient) const;

  // The circle centre: global, and the point the axis search takes
  // (cylinder axes).
  void GetCircleCenter(numerics::TVector3& c);
  void InitContactByCurveData(bool aIgnoreMinDistance);
  void InitContactByCurveData(const numerics::TVector3& c, bool aIgnoreMinDistance);
  void InitContactVzOmZData();
  void RefreshCirclePointExpression();
  // The start of a run: the axis search from parameter 0, the radius and
  // friction there.
  void SetInitialState();
  void DoSimulationStarts();

  numerics::TVector3 CircleBodyToCylinder(const numerics::TVector3& v) const;
  numerics::TVector3 CircleToCylinder(const numerics::TVector3& v) const;
  numerics::TVector3 CircleToCylinderOrientation(const numerics::TVector3& v) const;
  numerics::TVector3 CylinderToCircleOrientation(const numerics::TVector3& v) const;
  numerics::TVector3 CylinderToCircleBody(const numerics::TVector3& p) const;

  model::TContCylinderCircle* CFrc = nullptr;
  TCylinderAxis Axis;
  // Supplied by users of the element (other modules, user libraries); no
  // module of the program supplies them: left empty on purpose.
  TOnGetCylinderContactParameters OnGetCylinderContactParameters;
  // (As the contact parameters: left empty on purpose.)
  TOnGetEffectiveVzOmZ OnGetEffectiveVzOmZ;
  bool OutOfCylinder = false;
  numerics::TVector3 roCircle0{0.0};
  bool UseEfficientFriction = false;
  double fOld = 0, f0Old = 0;
  numerics::TVector3 rdCurveGlobal{0.0};
  double PMin = 0, PMax = 0;
  numerics::TVector3 CircleNormal{0, 0, 1};
  numerics::TVector3 CirclePoint{0.0};
  double CircleRadius = 0;
  double CylinderRadius = 0, hCylinderRadius = 0;
  numerics::TMatrix3 A1Circle = numerics::TMatrix3(1.0), A10Circle = numerics::TMatrix3(1.0);
  numerics::TVector3 CircleCenter0{0.0};
  int fIndex = -1;
  double EfficientVZ = 0, EfficientOMZ = 0;
  // The static friction along the arc length (optional, borrowed).
  curves::TCustomContinuum* FrictionCurve0 = nullptr;
  double ContactAngle = 0;
  numerics::TVector3 WDOffset{0.0}, WDOffset0{0.0};
  bool UseWDOffset = false;
  numerics::TVector3 ContactPoint{0.0}, ContactPoint0{0.0};
  bool ForcedUpdateContactData = false;
  // Passes of the last angle iteration.
  int AnglePasses = 0;

 private:
  // Sets the run's error code and text unless a code is set already or
  // this element reported the code before.
  void Fail(int Code, const std::string& Text);
  void ComputePointCurve();
  void ComputeCircle();
  // The friction coefficients of the curves at CurrentLength.
  void FrictionFromCurves();
  double fPInitial = 0;
  bool fPointCurveMode = false;
  TCCFrictionMode fCCFrictionMode = fmGeneral;
  unsigned fReported = 0;
};

}  // namespace zq::sim
