#pragma once
// What the trajectory window draws of the tires' road contact: every
// contact point of every tire contact element, and for a point pressed on
// the road its normal and friction force from where it touches. The tire
// module fills the collector; without it nothing is drawn.

#include <functional>
#include <vector>

#include "numerics/VecMat3D.h"

namespace zq::simshell {

struct TTireContactPoint {
  // The point on the road (the material point moved along the contact
  // normal by its penetration).
  numerics::TVector3 Point{0.0};
  // The point pressed on the road: Loaded, its forces drawn from Origin.
  bool Loaded = false;
  numerics::TVector3 Origin{0.0};
  numerics::TVector3 NormalForce{0.0};
  numerics::TVector3 FrictionForce{0.0};
};

// Appends the contact points of every tire of the run.
extern std::function<void(std::vector<TTireContactPoint>& Points)> CollectTireContactPoints;

}  // namespace zq::simshell
