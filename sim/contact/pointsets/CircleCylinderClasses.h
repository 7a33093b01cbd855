#pragma once
// The element factory's row of the circle-cylinder contact.

namespace zq::sim {

struct TSimElementClasses;

// The factory's slot of the circle-cylinder contact (kind 8).
void RegisterCircleCylinderContactClass(TSimElementClasses& Classes);

}  // namespace zq::sim
