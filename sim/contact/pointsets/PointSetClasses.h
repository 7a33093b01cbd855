#pragma once
// The element factory's rows of the point-set contacts (contact kinds 0
// "plane_point", 4 "z_points" and 9 "points_cylinder", all into the
// subsystem's PointsPlaneList), the close-contact recomputation before a
// run, and the queries over all point sets of a run.

#include <string>
#include <vector>

#include "numerics/VecMat3D.h"

namespace zq::sim {

struct TSimElementClasses;

// Fills the slots 0, 4 and 9 and the point sets' close-contact slot;
// installs the point sets' pair loads behind the contact query hooks.
void RegisterPointSetClasses(TSimElementClasses& Classes);

// The sums of the point sets between body b1 of subsystem s1 and body b2 of
// subsystem s2: F1, M1 on the first body, F2, M2 on the second (global
// axes; moments about the body origins). A set whose bodies are the other
// way round adds its loads swapped.
void SumPairContactForces(int b1, int s1, int b2, int s2, numerics::TVector3& F1, numerics::TVector3& M1,
                          numerics::TVector3& F2, numerics::TVector3& M2);

// One vector of a contact point, drawn at Point (global).
struct TContactVectorRecord {
  std::string Name;
  numerics::TVector3 Point{0.0};
  numerics::TVector3 Vector{0.0};
};
// For every point in contact of every point set that touches body b of
// subsystem s: its normal and friction force on that body, at the point's
// global position, named by the element and "N" or "Ffr". With SkipZero a
// point whose normal force is zero gives nothing.
void CollectPairContactVectors(int b, int s, std::vector<TContactVectorRecord>& L, bool SkipZero);

}  // namespace zq::sim
