#pragma once
// The orientation calculator's arithmetic: one orientation with its angular
// velocity (the rotation matrix R, row-major, and omega, both in global
// axes) and the three equivalent forms derived from them: three angles of a
// rotation sequence with their rates, a unit quaternion with its rates, and
// an axis with an angle. Angles are held in radians, rates in radians per
// second. The window (AngCalculatorForm.h) shows and edits this state.

#include "numerics/VecMat3D.h"

namespace zq::shell {

using numerics::TMatrix3;
using numerics::TVector3;

// The calculator's quaternion (q0 the scalar part) with its rates and the
// index of the component being edited (-1 none; 0..3 a component, 4..7 a
// rate).
struct TQuaternion {
  double q0 = 1, q1 = 0, q2 = 0, q3 = 0;
  double dq0 = 0, dq1 = 0, dq2 = 0, dq3 = 0;
  int Index = -1;
  // Component 0..3, rate 4..7.
  double& operator[](int i);
  double operator[](int i) const { return const_cast<TQuaternion&>(*this)[i]; }
  // Stores the components and rates and normalises them.
  void InitQuaternionWithRates(double aq0, double aq1, double aq2, double aq3, double adq0, double adq1, double adq2,
                               double adq3);
};

// Three angles of a rotation sequence (index 0..11 of RotationSequenceAxes)
// and their rates.
struct TOrientationAngles {
  int Sequence = 1;
  double a1 = 0, a2 = 0, a3 = 0;
  double da1 = 0, da2 = 0, da3 = 0;
};

// An axis and an angle with the angular velocity; Index is the axis
// component being edited (1..3, 0 none).
struct TVectorAngleOrientation {
  TVector3 e{-1, 0, 0};
  TVector3 Omega{0, 0, 0};
  double Angle = 0;
  int Index = 0;
};

// Conversion 1: the quaternion divided by its length (a zero one becomes
// 1, 0, 0, 0); the rate of the largest component (the first of equal ones)
// corrected so that q . dq = 0; a negative q0 turns the signs of the
// components and of their rates (the angular velocity stays).
void NormalizeQuaternion(TQuaternion& Q);
// Conversion 2: an edited component (0..3) stays and the others are
// rescaled to a unit quaternion; then the normalisation; R and omega.
void QuaternionToMatrix(TQuaternion& Q, TMatrix3& R, TVector3& Omega);
// Conversion 3: the quaternion of R by its largest component first (so it
// holds near half turns), with q0 >= 0, and the rates of omega.
TQuaternion MatrixToQuaternion(const TMatrix3& R, const TVector3& Omega);
// Conversion 4: R = Ri(a1) Rj(a2) Rk(a3) and omega = da1 e1 + da2 e2 + da3 e3.
void AnglesToMatrix(const TOrientationAngles& A, TMatrix3& R, TVector3& Omega);
// The global axes e1, e2, e3 of the three rates.
void RateAxes(const TOrientationAngles& A, const TMatrix3& R, TVector3& e1, TVector3& e2, TVector3& e3);
// Conversion 5: the angles of A.Sequence from R and the rates from omega
// (at a singular position da3 = 0).
void MatrixToAngles(const TMatrix3& R, const TVector3& Omega, TOrientationAngles& A);
// Conversion 7: an edited axis component (1..3) stays and the others are
// rescaled to a unit axis; R the right-handed rotation by the angle about
// the normalised axis (the identity for a zero axis).
void VectorAngleToMatrix(TVectorAngleOrientation& V, TMatrix3& R);
// Conversion 8: the angle in [0, pi] and the unit axis of R (any sign of
// its components; (-1, 0, 0) with angle 0 for the identity) and omega.
TVectorAngleOrientation MatrixToVectorAngle(const TMatrix3& R, const TVector3& Omega);

inline constexpr double DegreeFactor = 57.29577951308232;

// The calculator's state and its edits, as the window's handlers apply
// them (without the window).
class TAngCalculator {
 public:
  TAngCalculator();
  TMatrix3 RotationMatrix;
  TVector3 Omega{0, 0, 0};
  TOrientationAngles OrientationAngles;
  TQuaternion Quaternion;
  TVectorAngleOrientation VectorAngle;
  bool AnglesInRadian = false;
  double AngleFactor = DegreeFactor;

  // The three derived forms anew from R and omega.
  void Refresh();
  // A new sequence: the orientation and the angular velocity stay.
  void ChangeSequence(int Sequence);
  // An angle (Tag 1..3, in the shown unit) or a rate (Tag 4..6).
  void SetAngleValue(int Tag, double Value);
  // A quaternion component (Tag 0..3) or rate (Tag 4..7).
  void SetQuaternionValue(int Tag, double Value);
  // The angle (Tag 0, in the shown unit), an axis component (1..3) or an
  // angular velocity component (4..6).
  void SetVectorValue(int Tag, double Value);
  // Takes the quaternion (normalised) with its rates.
  void SetQuaternion(const TQuaternion& Q);
  void SetAnglesInRadian(bool Value);
};

}  // namespace zq::shell
