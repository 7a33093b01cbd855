#pragma once
// The contacts of closed-form geometry: a sphere or a circle (disc, wheel)
// of body 1 against a plane of body 2, two spheres (outside each other or
// one inside the other, with adhesion) and a point of body 1 inside a solid
// sphere of body 2. Each normal force is a linear spring and damper.
//
// Data of a base body (index <= 0) are global.

#include "sim/contact/basic/SimBasicContact.h"

namespace zq::model {
class TContPlaneSphere;
}

namespace zq::sim {

class TSimPlaneContact : public TSimBasicContact {
  ZQ_CLASS(TSimPlaneContact, TSimBasicContact)
 public:
  // Normalises the input's plane normal (in place) into pNormal.
  explicit TSimPlaneContact(model::TBasicElement* AParent = nullptr);
  void RefreshExpressions(bool ForcesOnly) override;

  numerics::TVector3 pPoint{0.0};
  numerics::TVector3 pNormal{0, 0, 1};
  bool LimitedX = false;
  double nminX = 0, nmaxX = 0;

 protected:
  // The plane point and unit normal in global axes.
  void GlobalPlane(numerics::TVector3& P, numerics::TVector3& n) const;
};

class TSimSpherePlaneContact : public TSimPlaneContact {
  ZQ_CLASS(TSimSpherePlaneContact, TSimPlaneContact)
 public:
  explicit TSimSpherePlaneContact(model::TBasicElement* AParent = nullptr);
  void RefreshExpressions(bool ForcesOnly) override;
  bool GetIsFrictionForce() const override { return true; }
  void Compute() override;

  bool NoContact = false;
  numerics::TVector3 RoFixedCountact1{0.0}, RoFixedCountact2{0.0};
  numerics::TVector3 roc{0.0};
  double radius = 0;
  double cRolling = 0;
  numerics::TVector3 omRolling{0.0};
  model::TContPlaneSphere* ParentContact = nullptr;

 protected:
  // The common start of an evaluation; false when the element is disabled
  // (its results then are zero).
  bool StartCompute();
};

class TSimCirclePlaneContact : public TSimSpherePlaneContact {
  ZQ_CLASS(TSimCirclePlaneContact, TSimSpherePlaneContact)
 public:
  // A circle whose axis is zero is disabled.
  explicit TSimCirclePlaneContact(model::TBasicElement* AParent = nullptr);
  void Init() override;
  void Compute() override;

  numerics::TVector3 CircleNormal{1, 0, 0};
  bool NormalsCoinsides = false;
};

class TSimSphereSphereContact : public TSimBasicContact {
  ZQ_CLASS(TSimSphereSphereContact, TSimBasicContact)
 public:
  explicit TSimSphereSphereContact(model::TBasicElement* AParent = nullptr);
  void RefreshExpressions(bool ForcesOnly) override;
  void Compute() override;

  numerics::TVector3 roc1{0.0}, roc2{0.0};
  double radius1 = 0, radius2 = 0;
  bool Internal = false;
};

// Made in code; its creator sets roc, radius and Point.
class TSimPointSphereContact : public TSimBasicContact {
  ZQ_CLASS(TSimPointSphereContact, TSimBasicContact)
 public:
  explicit TSimPointSphereContact(model::TBasicElement* AParent = nullptr);
  void Compute() override;

  numerics::TVector3 roc{0.0};
  double radius = 0;
  numerics::TVector3 Point{0.0};
};

// Below this distance of two centres the contact normal is undefined and
// the contact gives no force.
constexpr double CoincidentCentresDistance = 1e-12;

}  // namespace zq::sim
