#pragma once
// One contact point of a point-set contact: its penetration, its forces on
// the two bodies, its grip-and-slip friction state and its soil memory.
//
// The point-set contacts (points on a plane, on a Z-surface, in a cylinder)
// keep one TSinglePointContact per point of body 1; other contacts that
// manage persistent contact points (the parametric-surface contact) derive
// their points from it. The owner is the contact element that made the point
// and is not owned.
//
// The soil memory (PointContactState, ZFree, PrevZ, CurrZ, Ku, Pu, Zu)
// belongs to the soil law (BekkerSoil.h); it advances only at accepted steps
// through UpDateState, so every force evaluation of a step compares against
// the same previous state.

#include <cstdint>
#include <functional>
#include <vector>

#include "numerics/VecMat3D.h"
#include "numerics/VecMat6.h"
#include "platform/rtl/Object.h"
#include "sim/contact/basic/SimBasicContact.h"
#include "sim/core/model/SimElements.h"

namespace zq::sim {

// How the ground answers a point's penetration (ordinals as stored).
enum TGroundContactType : uint8_t { gctLinear = 0, gctSoil = 1, gctRock = 2 };
// The soil state of a point (gcsNoContact is never set by the soil law).
enum TGroundContactState : uint8_t { gcsNoContact = 0, gcsLoading = 1, gcsUnloading = 2 };

class TSinglePointContact;

// What a point's owner tells of its linear ground law (the point sets
// implement it).
class IPointSetGround {
 public:
  virtual ~IPointSetGround() = default;
  virtual double GroundStiffness() const = 0;
  virtual double GroundDamping() const = 0;
};

// Supplies, for one point, the plane origin (global), the plane's velocity
// at the contact and the plane body's orientation (global to body axes);
// true when the element should use them instead of body 2's.
using TOnGetPointKinematics =
    std::function<bool(TSinglePointContact& Point, numerics::TVector3& r, numerics::TVector3& v, numerics::TMatrix3& Ai0)>;
// A per-point surface in place of the element's own: Point comes in as the
// point's global position and goes out as the surface point in body-2 axes;
// Point0 receives the same surface point in global axes and Normal the
// unit surface normal (global, pointing toward the free side).
using TGetPointAndNormal =
    std::function<void(numerics::TVector3& Point, numerics::TVector3& Point0, numerics::TVector3& Normal)>;

class TSinglePointContact : public TObject {
  ZQ_CLASS(TSinglePointContact, TObject)
 public:
  // LocalIndexPoint and cTag -1, loading soil state, Area 1, BSize 0.1,
  // linear ground; AOwner is kept, not owned.
  explicit TSinglePointContact(TObject* AOwner = nullptr);
  ~TSinglePointContact() override = default;

  TObject* Owner() const { return fOwner; }
  const TGetPointAndNormal& onGetPointAndNormalByPoint() const { return fonGetPointAndNormalByPoint; }
  void SetOnGetPointAndNormalByPoint(TGetPointAndNormal Value) { fonGetPointAndNormalByPoint = std::move(Value); }

  // The normal force of the rock ground at penetration Delta (already
  // corrected for the clearance) and its rate. The base gives the owning
  // point set's linear law k·Delta + c·DeltaRate (IPointSetGround; 0
  // without such an owner);
  // point classes with a rock law of their own override it.
  virtual double ComputeNormalForceLocal(double Delta, double DeltaRate);

  // Fresh soil: both states loading, no rut, no sinkage.
  void InitialState();
  // At the end of an accepted step (soil and rock ground only): the state,
  // the rut and the sinkage become the previous ones.
  void UpDateState();
  // Normal force value and all force vectors zero, out of contact.
  void Zero();

  TPtSfFriction FrictionData;
  double Delta = 0;
  numerics::TVector3 Force1{0.0}, Force2{0.0};
  numerics::TVector3 Torque1{0.0}, Torque2{0.0};
  double NormalForceValue = 0;
  numerics::TVector3 zPoint{0.0};
  numerics::TVector3 NormalForce{0.0};
  numerics::TVector3 FrictionForce{0.0};
  numerics::TVector3 ContactPoint{0.0};
  numerics::TVector3 ContactPoint0{0.0};
  numerics::TVector3 ContactNormal{0.0};
  numerics::TVector3 Power{0.0};
  numerics::TVector3 Work{0.0};
  numerics::TVector3 r1{0.0};
  int LocalIndexPoint = -1;
  TGroundContactType PointContactType = gctLinear;
  TGroundContactState PointContactState = gcsLoading, PrevPointContactState = gcsLoading;
  double ZFree = 0, PrevZFree = 0;
  double PrevZ = 0, CurrZ = 0;
  double Ku = 0, Pu = 0, Zu = 0;
  double Area = 1.0, BSize = 0.1;
  numerics::TVector3 PointPosition0{0.0};
  numerics::TVector3 ContactPointPrev{0.0};
  numerics::TMatrix3 Ai0Prev = numerics::TMatrix3(1.0);
  std::vector<numerics::TVector6> Hk;
  TJacobiBlock spJ11{}, spJ12{};
  int cTag = -1;

 protected:
  TObject* fOwner = nullptr;
  TGetPointAndNormal fonGetPointAndNormalByPoint;
};

// Makes the points of a point set (the class a point set creates its
// points with); null: TSinglePointContact.
using TSinglePointRef = std::function<TSinglePointContact*(TObject* AOwner)>;

}  // namespace zq::sim
