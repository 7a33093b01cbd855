#pragma once
// The ballast figures that grains, bounds and collision pairs read: the plane
// axes, the body numbering and the contact parameters by the kind of the two
// bodies, with the defaults of a new ballast.

#include <cstdint>
#include <functional>

#include "modules/ballast/Grain.h"

namespace zq::modules::ballast {

class TCustomCollisionPair;

enum TContactMethod : int32_t { cmAuto = 0, cmManual = 1 };

// What a collision pair gives its contact element: stiffness and damping by
// the kind of the two bodies, the particle-particle friction, and adhesion
// for two circle particles.
struct TPairContactParameters {
  double Stiffness = 0;
  double Damping = 0;
  double SlidingFriction = 0;
  double StaticFriction = 0;
  bool HasAdhesion = false;
  double AdhesionForce = 0;
  double AdhesionStiffness = 0;
};

// Where the contact elements of the pairs live. A pair asks for its element
// the first time it is found and gives it back when it goes; the owner pools
// or frees it. Without a sink the pairs are kept without elements.
class TContactElementSink {
 public:
  virtual ~TContactElementSink() = default;
  virtual void* CreateElement(const TCustomCollisionPair& Pair, const TPairContactParameters& Parameters) = 0;
  virtual void RemoveElement(const TCustomCollisionPair& Pair, void* Element) = 0;
};

struct TBallastParameters {
  TBallastParameters() { SetBallastPlane(bpYZ); }
  // Does nothing when the plane is unchanged.
  void SetBallastPlane(TBallastPlane Value) {
    if (Value == fPlane && fPlaneSet) return;
    fPlane = Value;
    fPlaneSet = true;
    Axes = PlaneAxes(Value);
  }
  TBallastPlane BallastPlane() const { return fPlane; }
  TPlaneAxes Axes;

  // Collision bodies: 1..N particles, N+1 left wall, N+2 bottom, N+3 right
  // wall, then the bodies of the main model.
  int32_t BallastBodyCount = 0;
  // Bodies of the ballast's own subsystem (particles and walls).
  int32_t SubsystemBodyCount() const { return BallastBodyCount + 3; }
  bool IsParticle(int32_t iBody) const { return iBody >= 1 && iBody <= BallastBodyCount; }

  double cSlFricBB = 0.25, cStFricBB = 0.3;
  double cStiffBB = 1000000, cDissBB = 4000;
  double cStiffWB = 1000000, cDissWB = 4000;
  double cStiffBtB = 1000000, cDissBtB = 4000;
  double cStiffS = 1000000, cDissS = 4000;
  TContactMethod ContactMethod = cmAuto;
  double Frequency = 200;
  double DFraction = 0.7;
  double AdhesionForceBB = 0, AdhesionStiffnessBB = 10000, AdhesionDeltaBB = 0;
  bool Sphere = false;

  // The numeric mass of a collision body (for the automatic contact method).
  std::function<double(int32_t iBody)> BodyMass;
  TContactElementSink* Elements = nullptr;

  // Stiffness and damping by the kind table, tested on body A and, when
  // BothTested, also on body B; friction and adhesion as the pair kinds
  // give them (adhesion only when Adhesion is asked for and both are
  // particles).
  TPairContactParameters ContactParameters(int32_t A, int32_t B, bool BothTested, bool Adhesion) const;

 private:
  TBallastPlane fPlane = bpYZ;
  bool fPlaneSet = false;
};

}  // namespace zq::modules::ballast
