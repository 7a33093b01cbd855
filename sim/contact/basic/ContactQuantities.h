#pragma once
// The quantities of any contact element and its contact point, as the
// result variables and user code read them.

#include "numerics/VecMat3D.h"

namespace zq::model {
class TBasicElement;
class TContFrc;
}  // namespace zq::model

namespace zq::sim {

// What a point-set contact tells of one of its points.
struct TContactPointValues {
  bool InContact = false;  // the friction state's contact flag
  numerics::TVector3 r1{0.0};
  numerics::TVector3 Force1{0.0}, NormalForce{0.0}, FrictionForce{0.0};
  double Delta = 0, Power = 0, Work = 0;
};

// The interface through which point-set contacts (plane points, Z-surface
// points, points in a cylinder) answer the quantity queries.
class IContactPointSet {
 public:
  virtual ~IContactPointSet() = default;
  virtual int ContactPointCount() const = 0;
  // Point k, from 1.
  virtual TContactPointValues ContactPoint(int k) const = 0;
  // Points in a cylinder: the contact angle (radians) and the axis along
  // which kinds 7 and 8 split the friction force.
  virtual double ContactAngle() const { return 0; }
  virtual numerics::TVector3 ContactTangent() const { return numerics::TVector3(0.0); }
};

// Quantity kinds: 0 contact force, 1 normal force, 2 friction force,
// 3 penetration (in x), 4 power of a point-set point or the contact point
// of a single contact, 5 work of a point-set point or the relative
// velocity of a single contact, 6 contact angle of a points-in-cylinder
// point in degrees (in x), 7 the friction force's component along a
// cylinder contact's axis, 8 the rest of the friction force. Point 0 takes
// all points of a point set (their forces summed, their points averaged).
// Both outputs are zero when no simulation element belongs to Element.
void GetContactQuantityAndPoint(model::TBasicElement* Element, int Quantity, int PointIndex,
                                numerics::TVector3& Vector, numerics::TVector3& Point);

// The number of points of a point-set contact element's simulation
// element; 0 for other elements and without a simulation element.
int ContactPointCount(model::TBasicElement* Element);

// Puts the query behind the simulation's contact hook (element Index of a
// subsystem's contacts).
void InstallContactQueries();

}  // namespace zq::sim
