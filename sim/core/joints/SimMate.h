#pragma once
// The cut joint of a mate joint: a geometric condition between an entity of
// body 1 and an entity of body 2, each a point, an axis (point and
// direction) or a plane (point and normal). Its equations follow from the
// pair of entities and the effective mate kind (coincident, parallel,
// distance, angle); each comes from one of seven row builders:
//   A point coincidence (3 rows)   B point distance      C distance from axis 1
//   D parallel directions (2 rows) E point on axis 1 (2) F angle
//   G point on plane 1.

#include <array>

#include "sim/core/joints/SimConstraint.h"

namespace zq::sim {

// Entity kinds of a mate side, mate types and pair codes.
enum TMateEntity : int { meNone = 0, mePoint = 1, meAxis = 2, mePlane = 3 };
enum TMateKind : int {
  mkCoincident = 0,
  mkConcentric = 1,
  mkPerpendicular = 2,
  mkParallel = 3,
  mkTangent = 4,
  mkDistance = 5,
  mkAngle = 6,
  mkSymmetric = 8,
  mkCamFollower = 9,
  mkFlush = 10
};

// The mate data of the input joint: the stored type, the entity kinds of the
// two sides, the side vectors (axis direction or plane normal, in the axes
// of each side's body) and the mate parameter (a distance, or an angle in
// degrees). NumericMateData is the value the effective kind uses.
struct TMateData {
  int fMateType = mkCoincident;
  std::array<int, 2> Kinds{meNone, meNone};
  std::array<numerics::TVector3, 2> JointVectors{numerics::TVector3(0.0), numerics::TVector3(0.0)};
  double nMateParam = 0;
  double NumericMateData = 0;

  // Puts the entity of the higher kind on side 1 (swapping the side data);
  // true when the sides were swapped.
  bool CorrectInverse();
  // 105 point-point, 6 axis-point, 7 plane-point, 8 axis-axis, 9 plane-axis,
  // 10 plane-plane, 0 any other pair (side 1 holding the higher kind).
  int GetManifoldPair() const;
  // The effective kind; sets NumericMateData and rewrites a perpendicular
  // mate as an angle of 90 degrees. A vanishing distance between two points,
  // two axes or an axis and a point is a coincidence.
  int GetFinalMateType();
  // The number of equations of the effective kind Kind.
  int GetNMateEquations(int Kind) const;
};

class TSimMate : public TSimCutJoint {
  ZQ_CLASS(TSimMate, TSimCutJoint)
 public:
  // The mate data are taken over (sides put in order, the kind settled).
  explicit TSimMate(const TMateData& Data, model::TBasicElement* AParent = nullptr);
  void RefreshExpressions(bool ForcesOnly) override;
  void CalcConstraints(bool Prediction) override;

  TMateData Mate;
  int hMateType = 0;
  int LocalMateType = 0;
  std::array<numerics::TVector3, 2> T1{numerics::TVector3(0.0), numerics::TVector3(0.0)};
  std::array<numerics::TVector3, 2> T2{numerics::TVector3(0.0), numerics::TVector3(0.0)};
  double nDistance = 0;
  double nAngle = 0;
  // Whether the sides were swapped when the joint was made (the binding then
  // swaps the bodies and points as well).
  bool SidesSwapped = false;
};

}  // namespace zq::sim
