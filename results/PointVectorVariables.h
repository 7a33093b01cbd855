#pragma once
// Variables for the vectors at a picked point of a body: its trajectory,
// velocity, acceleration, angular velocity and acceleration, all forces on
// the body, or the force of one force element acting on it. The trajectory
// windows and the 3D windows add them to their vector display.

#include <memory>
#include <vector>

#include "results/CustomVariable.h"

namespace zq::model {
class TBody;
}
namespace zq::sim {
class TSimBasicElement;
}

namespace zq::results {

// Kinds, as the callers' menus number them.
enum TPointVectorKind {
  pvAllForces = 0,
  pvTrajectory = 1,
  pvVelocity = 2,
  pvAcceleration = 3,
  pvAngularVelocity = 4,
  pvAngularAcceleration = 5,
  pvAllLinear = 6,
  pvAllAngular = 7,
  pvElementForce = 100,
};

// The variables of the request (component "vector", the point as v_ro);
// ForceItem, for pvElementForce, is an entry of the run's forces acting on
// the body. An unknown kind gives none. The caller owns the variables.
std::vector<std::unique_ptr<TCustomVariable>> CreatePointVectorVariables(model::TBody* Body, const Coordin& Point,
                                                                          int Kind,
                                                                          sim::TSimBasicElement* ForceItem = nullptr);

}  // namespace zq::results
