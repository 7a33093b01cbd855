#pragma once
// The persistent contact points of a circle rolling on a polyhedral
// Z-surface (TSimZCircleContact in its multi-point mode). The owner finds a
// point's geometry (its place on the circle, penetration, surface normal
// and rolling tangent); the point then computes its own force: a linear
// spring-damper normal force, friction either as regularised Coulomb
// friction with a watch on sliding reversals (safe mode) or as an elastic
// grip-and-slip spring (TPtSfFriction), and rolling and spin resistance.
// It puts the force on both bodies: body 1 at the circle point, body 2 the
// opposite force and moment at the same place, so that the pair's
// momentum is kept.

#include <string>

#include "numerics/OOList.h"
#include "numerics/VecMat3D.h"
#include "platform/rtl/OneBased.h"
#include "sim/contact/basic/SimBasicContact.h"

namespace zq::sim {

class TSimZCircleContact;

class TContactPoint : public TObject {
  ZQ_CLASS(TContactPoint, TObject)
 public:
  explicit TContactPoint(TSimZCircleContact* aOwner);

  bool Enabled() const { return fEnabled; }
  // Disabling also resets the friction state.
  void SetEnabled(bool Value);
  bool Engaged() const { return fEngaged; }
  void SetEngaged(bool Value) { fEngaged = Value; }
  const std::string& ContactMaterial1() const { return fContactMaterial1; }
  const std::string& ContactMaterial2() const { return fContactMaterial2; }
  void SetContactMaterial1(const std::string& Value) {
    if (Value != fContactMaterial1) fContactMaterial1 = Value;
  }
  void SetContactMaterial2(const std::string& Value) {
    if (Value != fContactMaterial2) fContactMaterial2 = Value;
  }
  TSimZCircleContact* Owner() const { return fOwner; }

  void SetInitialState();
  // The point's force of this evaluation, put on the bodies.
  void CalculateAndAddForces();

  numerics::TVector3 R0{0.0}, Ro1{0.0}, Ro2{0.0};
  double Z = 0, Phi = 0;
  double fDzx = 0, fDzy = 0;
  numerics::TVector3 fNormal{0.0};
  numerics::TVector3 fContactForce{0.0}, fContactMoment{0.0};
  numerics::TVector3 fNormalForce{0.0}, fFrictionForce{0.0};
  TPtSfFriction FrictionData;
  OneBased<numerics::TVector3, 2> Tangents{};
  bool SafeMode = false;
  int DivergeIndex = 0;
  numerics::TVector3 PreviousV{0.0}, CurrentV{0.0};
  TMaterialContactParameters* ContactParameters = nullptr;

 private:
  bool fEnabled = true;
  bool fEngaged = true;
  std::string fContactMaterial1, fContactMaterial2;
  TSimZCircleContact* fOwner;
};

class TContactPointList : public numerics::TOOListOf<TContactPoint> {
 public:
  TContactPoint* GetItem(int i) const { return i >= 0 && i < Count() ? Get(i) : nullptr; }
  int GetNumberOfEnabledPoints() const;
  void SetEnabledToAll(bool aEnabled);
  void SetEngagedToAll(bool aEngaged);
  void SetAllNotEngagedToNotEnabled();
};

}  // namespace zq::sim
