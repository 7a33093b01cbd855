#pragma once

namespace zq::sim {

struct TSimElementClasses;
// Puts the parametric-surface contact (TPCForce) into the factory's slot of
// contact kind 11.
void RegisterParametricContactClasses(TSimElementClasses& Classes);

}  // namespace zq::sim
