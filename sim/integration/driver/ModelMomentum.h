#pragma once
// The angular momentum of the open simulation model about the global
// origin, in global axes: every rigid body's m r_c x v_c + J w (its centre
// of mass r_c, moving at v_c, and its inertia tensor about the centre in
// global axes), and what the flexible bodies hold, from the same mass
// matrices as their kinetic energy. A flexible body's frame body is counted
// with the flexible body (CountedWithFlexibleBodies), as in ModelEnergy.

#include <functional>

namespace zq::sim {

// The flexible bodies' angular momentum added to H by the module that owns
// them; false when one of them cannot tell it. Unset, nothing is added.
extern std::function<bool(double H[3])> AddFlexibleBodiesAngularMomentum;

// H := the model's angular momentum; false without a model or when a
// flexible body cannot tell its own.
bool ModelAngularMomentum(double H[3]);

}  // namespace zq::sim
