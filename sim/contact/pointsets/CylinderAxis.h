#pragma once
// The axis of a cylinder of body 2 that contacts follow: a straight line
// (a point and a direction) or a space curve, with the nearest axis point to
// a moving reference point, its arc length, and the radius and friction that
// optional curves of the arc length give there.
//
// The curve is the contact's own copy of the model's curve, so that a run
// never changes the model. The search is kept while the reference point has
// moved no more than MinDistance along the axis since the last search.
//
// Positions and directions are in the cylinder's axes (body 2's axes, or
// global when body 2 is the base).

#include <cstdint>
#include <functional>
#include <memory>

#include "model/forces/ContactPoints.h"
#include "numerics/VecMat3D.h"

namespace zq::curves {
class TCustomContinuum;
}
namespace zq::model {
class TZQCurve;
}

namespace zq::sim {

class TSimAppliedForce;

using model::TCylinderAxisType;
using model::catCurve;
using model::catPointVector;

// How a circle-cylinder contact applies friction.
enum TCCFrictionMode : uint8_t { fmGeneral = 0, fmNone = 1, fmLongitudinal = 2, fmCombined = 3 };

// Contact parameters at arc length aCurvePosition along the axis, filled by
// users of a cylinder contact: the cylinder radius, the normal stiffness
// and damping, two friction coefficients and the Stribeck speed, form
// factor and viscous factor. Each contact documents which of its
// coefficients it passes as aFfr0 and aFfrs.
using TOnGetCylinderContactParameters = std::function<void(
    TSimAppliedForce& aSimCFrc, double aCurvePosition, double& aCylinderRadius, double& aStiffness, double& aDamping,
    double& aFfr0, double& aFfrs, double& aStr_nvStribeck, double& aStr_nFormFactor, double& aStr_nDissFactor)>;
// An axial speed and a rotation speed that replace the sliding of the
// bodies in the friction of a cylinder contact.
using TOnGetEffectiveVzOmZ = std::function<void(TSimAppliedForce& aSimCFrc, double& aVz, double& aOmZ)>;

// What a search of the axis point did.
enum class TAxisSearch : uint8_t {
  Kept,    // the reference point stayed within MinDistance: nothing changed
  Found,   // a new nearest point
  Failed,  // the curve gave no point
};

class TCylinderAxis {
 public:
  TCylinderAxis();
  ~TCylinderAxis();
  TCylinderAxis(const TCylinderAxis&) = delete;
  TCylinderAxis& operator=(const TCylinderAxis&) = delete;

  // An own copy of Source (its data, placement and name); null drops the
  // curve.
  void CopyCurve(const model::TZQCurve* Source);
  // Takes Value as the axis curve; the previous one is freed when it
  // differs.
  void SetCurve(std::unique_ptr<model::TZQCurve> Value);
  model::TZQCurve* Curve() const { return fCurve.get(); }
  // A curve axis with a curve.
  bool Curved() const { return AxisType == catCurve && fCurve != nullptr; }

  // The start of a run: the search from parameter 0 to Position;
  // CurrentLength, OldPosition is not changed. False when the curve gives
  // no point (or there is no curve).
  bool Seed(const numerics::TVector3& Position);
  // During a run: a new search from the last parameter when
  // IgnoreMinDistance or when Position has moved more than MinDistance
  // along the tangent from OldPosition. A found point becomes OldPosition
  // and gives CurrentLength; a parameter that is not a number becomes 0.
  TAxisSearch Follow(const numerics::TVector3& Position, bool IgnoreMinDistance);

  // The radius at CurrentLength: half the diameter curve's value, or
  // Nominal without that curve.
  double RadiusAt(double Nominal) const;
  // The friction curve's value at CurrentLength into f; false (f kept)
  // without that curve.
  bool FrictionAt(double& f) const;
  // Position less the axis point and less its component along the tangent:
  // the radial offset from the axis.
  numerics::TVector3 RadialOffset(const numerics::TVector3& Position) const;
  // A straight axis through Origin along the unit Direction: the axis point
  // nearest to Position becomes cnPoint, Direction the tangent.
  void StraightNearest(const numerics::TVector3& Origin, const numerics::TVector3& Direction,
                       const numerics::TVector3& Position);

  TCylinderAxisType AxisType = catPointVector;
  // Axial travel below which the axis point is not searched again.
  double MinDistance = 0;
  // Curve parameter of the nearest axis point (1e300: no start value).
  double PNearest = 1e300;
  numerics::TVector3 OldPosition{0.0, 0.0, -1e10};
  numerics::TVector3 cnPoint{0.0}, cnTangent{0.0};
  double CurrentLength = 0;
  // Optional curves of the arc length (borrowed): the inner diameter and
  // the sliding friction coefficient.
  curves::TCustomContinuum* CylinderIDCurve = nullptr;
  curves::TCustomContinuum* FrictionCurve = nullptr;

 private:
  bool Search(const numerics::TVector3& Position, double& P);
  std::unique_ptr<model::TZQCurve> fCurve;
};

}  // namespace zq::sim
