#pragma once
// What each generalized coordinate of a joint is, for the coordinate
// tables of the input and the simulation model: a translation, a rotation
// angle or one of the four Euler parameters of a fictitious joint, and the
// label a table shows for it.

#include <string>
#include <vector>

namespace zq::model {

class TJoint;

enum TCoordinateType : int { ctTranslation = 0, ctRotation = 1, ctQ0 = 2, ctQ1 = 3, ctQ2 = 4, ctQ3 = 5 };

// The types of the joint's coordinates in their order:
// - a joint of elementary transformations: its enabled variable
//   translations (translation) and rotations (rotation), walked backwards
//   for a negative direction;
// - an uncut fictitious joint: its enabled translations, then q0..q3; for a
//   negative direction q3..q0 first, then the translations;
// - any other joint: none (a table takes its coordinates as translations).
std::vector<int> JointCoordinateTypes(TJoint* Joint);

// "<joint name> <j>c" for a translation, "<j>a" for an angle, "q<k>" for
// Euler parameter k (0..3), with "(cut)" after it for a cut joint.
std::string JointCoordinateLabel(const std::string& JointName, int j, int Type, bool Cut);

}  // namespace zq::model
