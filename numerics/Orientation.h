#pragma once
// Plain 3x3 matrix and 3-vector routines on TMatrix3 and TVector3: products
// with and without transposition, cross and dot products, a rotation about an
// axis and its inverse, the angles of any rotation sequence, Euler-parameter
// conversions, and elementary rotations applied to a matrix. Thirteen of them
// are handed to equations libraries through the callback table.
//
// Turning and MkVectAng work with the transformation matrix A = R^T
// (v_local = A v_global); GetRotAngles, MatrixToCardanAngles and the
// Euler-parameter routines work with the rotation matrix R. Every matrix
// product copies its operands first, so the result may be one of them.

#include "numerics/VecMat3D.h"

namespace zq::numerics {

// b := r*a
void MultVecScalar(const TVector3& a, double r, TVector3& b);
// a*b
double ScalarMult(const TVector3& a, const TVector3& b);
// |a|
double Vect_Len(const TVector3& a);
// The angle and unit axis of the transformation matrix a1 (its rows are
// normalised first); the inverse of Turning for angles in (0, pi).
void MkVectAng(double& angle, TVector3& rvect, const TMatrix3& a1);
// Whether i-j-k is a sequence of rotations: axes 1..3, neighbours different.
bool IsRotationSequence(int i, int j, int k);
// The angles of the sequence i-j-k that reproduce the rotation matrix A
// (k = 6 - i - j for three axes, k = i for a repeated axis). Axes outside
// 1..3 and equal neighbouring axes give three zero angles.
void GetRotAngles(const TMatrix3& A, int i, int j, int k, double& ai, double& aj, double& ak);
// Transposes in place.
void Transpose(TMatrix3& matrix);
// a10 := the transformation matrix of the rotation by angle about e (the
// identity for |e| <= 1e-12).
void Turning(double angle, const TVector3& e, TMatrix3& a10);
// c := a*b, or a^T*b when mtype is not 0.
void Mult_m_v_3x1(int mtype, const TMatrix3& a, const TVector3& b, TVector3& c);
// c := a x b
void Mult_vect(const TVector3& a, const TVector3& b, TVector3& c);
void Mult_m_m(const TMatrix3& a, const TMatrix3& b, TMatrix3& c);    // c := a*b
void Mult_m_mT(const TMatrix3& a, const TMatrix3& b, TMatrix3& c);   // c := a*b^T
void Mult_mT_m(const TMatrix3& a, const TMatrix3& b, TMatrix3& c);   // c := a^T*b
void Mult_mT_mT(const TMatrix3& a, const TMatrix3& b, TMatrix3& c);  // c := a^T*b^T

// Component k of v x w.
double CrossProductComponent(const TVector3& v, const TVector3& w, int k);
// M := the transformation matrix of the rotation that turns a into b; the
// identity for parallel vectors or a zero vector.
void RotationBetweenVectors(const TVector3& a, const TVector3& b, TMatrix3& M);
// The 1-2-3 angles (result 0) or, when |M13| >= 0.866, the 1-2-1 angles
// (result 1) of the rotation matrix M.
int MatrixToCardanAngles(const TMatrix3& M, double& a1, double& a2, double& a3);
// The rotation matrix of the Euler parameters, and its transpose.
TMatrix3 EulerParamsToMatrix(double q0, double q1, double q2, double q3);
TMatrix3 EulerParamsToMatrixT(double q0, double q1, double q2, double q3);
// The Euler parameters of the rotation matrix M.
void MatrixToEulerParams(const TMatrix3& M, double& q0, double& q1, double& q2, double& q3);
// M := M*R_axis(angle) when post, else R_axis(angle)*M; an axis other than
// 1, 2, 3 leaves M unchanged.
void ApplyElementaryRotation(double angle, int axis, TMatrix3& M, bool post);

}  // namespace zq::numerics
