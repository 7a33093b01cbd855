#pragma once
// The geometry of a gear pair's pitch radii that the model's gear data and
// the simulation's gear pair share.

#include "numerics/VecMat3D.h"

namespace zq::model {

// Crossing axes E1, E2 (a bevel pair): the pitch point lies where the planes
// across the axes through the two centres meet. Radius directions taken from
// the centres' line D (U1 from centre 1 across its axis towards centre 2,
// U2 from centre 2 across its axis away from centre 1, with S1 >= 0 >= S2
// their projections on D) point away from it when a pitch cone opens at 90
// degrees or more; such a direction is turned round with its projection.
void PointRadiiToPitchPoint(const numerics::TVector3& D, const numerics::TVector3& E1, const numerics::TVector3& E2,
                            numerics::TVector3& U1, double& S1, numerics::TVector3& U2, double& S2);

// The part of D along the direction Axis (any length), which parallel
// gears' centres may be offset by: no part of the distance between their
// axes.
double PartAlongAxis(const numerics::TVector3& D, const numerics::TVector3& Axis);

}  // namespace zq::model
