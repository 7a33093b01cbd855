#pragma once
// The element factory's rows of the contacts of this folder.

namespace zq::sim {

struct TSimElementClasses;

// Fills the contact-data access and the slots of the sphere-plane,
// circle-plane, sphere-sphere, Z-sphere, Z-circle and point-curve contacts
// and of the cam; installs the contact queries.
void RegisterBasicContactClasses(TSimElementClasses& Classes);

}  // namespace zq::sim
