#pragma once
// The bodies of the simulation. So far they keep the kinematic state that
// the integration (or a test) writes and that expression functions and the
// subsystems' kinematic routines read.

#include <array>
#include <vector>

#include "numerics/OOList.h"
#include "numerics/VecMat3D.h"
#include "numerics/VecMat6.h"
#include "sim/core/model/SimBasicElement.h"

namespace zq::model {
class TBody;
}

namespace zq::sim {

// A body of the simulation. A vector rho in body axes has the global
// direction A^T rho, A the orientation matrix.
class TSimCustomBody : public TSimBasicElement {
  ZQ_CLASS(TSimCustomBody, TSimBasicElement)
 public:
  virtual numerics::TVector3 GetRi0Body() const = 0;   // global position
  virtual numerics::TMatrix3 GetAi0Body() const = 0;   // orientation matrix A
  virtual numerics::TVector3 GetVi0Body() const = 0;   // global velocity of the origin
  virtual numerics::TVector3 GetOmi0Body() const = 0;  // global angular velocity
  // The global acceleration of the body's origin and its global angular
  // acceleration.
  virtual numerics::TVector3 GetAcc0Body() const = 0;
  virtual numerics::TVector3 GetEps0Body() const = 0;
  // v = the body's velocity + omega x (A^T rho) for a point rho in body axes
  // (roGlobal false), or for a point given in global axes relative to the
  // body's origin (roGlobal true). The third argument is not read.
  virtual void GetBodyVeloc(const numerics::TVector3& rho, numerics::TVector3& v, int Unused, bool roGlobal) const = 0;
  // The body's mass.
  virtual double Mass() const { return 0; }
  // The global position and acceleration of a point rho in body axes
  // (roGlobal false) or given in global axes relative to the body's origin
  // (roGlobal true). The index is not read.
  virtual void GetBodyPoint(const numerics::TVector3& rho, numerics::TVector3& r, int Unused, bool roGlobal) const;
  virtual void GetBodyAccel(const numerics::TVector3& rho, numerics::TVector3& a, bool roGlobal) const;

  // The subsystem coordinates on the body's way to the base.
  std::vector<int> CoordArray;
  int bodyIndex = 0;      // number of the body in its subsystem
  int subsIndex = 0;      // global number of its main subsystem
  int AdjustedJoint = 0;  // the joint that carries the body (from 1)
  int AdjustedBody = 0;   // the parent body in the body tree
  int AdjustedDOF = 0;    // freedoms of that joint
  // Composite spatial inertia times each partial velocity of the body's
  // joint (AdjustedDOF entries).
  std::vector<numerics::TVector6> SComposite;
  std::vector<TSimCustomBody*> OutBodySet;  // the child bodies in the body tree
  // Bodies of other subsystems of the tree coupled with this one by force
  // Jacobians: body JIndexArray[m] of the subsystem with global number
  // JSubsArray[m].
  std::vector<int> JIndexArray;
  std::vector<int> JSubsArray;
};

// A rigid body whose state the integration (or a test) writes.
class TSimRigidBody : public TSimCustomBody {
  ZQ_CLASS(TSimRigidBody, TSimCustomBody)
 public:
  TSimRigidBody() = default;

  numerics::TVector3 GetRi0Body() const override { return Ri0; }
  numerics::TMatrix3 GetAi0Body() const override { return Ai0; }
  numerics::TVector3 GetVi0Body() const override { return Vi0; }
  numerics::TVector3 GetOmi0Body() const override { return Omi0; }
  numerics::TVector3 GetAcc0Body() const override { return Acc0; }
  numerics::TVector3 GetEps0Body() const override { return Eps0; }
  void GetBodyVeloc(const numerics::TVector3& rho, numerics::TVector3& v, int Unused, bool roGlobal) const override;
  double Mass() const override { return NumericInertia[0]; }
  // The current value of inertia parameter Index (0 mass, 1 to 3 Ixx, Iyy,
  // Izz, 4 to 6 Ixy, Ixz, Iyz, 7 to 9 the centre of mass); 0 outside.
  double GetNumericInertia(int Index) const;

  numerics::TVector3 Ri0{0.0}, Vi0{0.0}, Acc0{0.0}, Omi0{0.0}, Eps0{0.0};
  numerics::TMatrix3 Ai0 = numerics::TMatrix3(1.0);
  std::array<double, 10> NumericInertia{};
  model::TBody* ParentBody = nullptr;  // the input body, not owned
};

// The bodies of a subsystem by local number, 0 being the base body (owning).
class TSimBodyList : public numerics::TOOListOf<TSimCustomBody> {
 public:
  // The body with local number n; null outside the list.
  TSimCustomBody* GetItem(int n) const { return n >= 0 && n < Count() ? Get(n) : nullptr; }
};

}  // namespace zq::sim
