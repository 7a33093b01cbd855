/*
 * Converts one orientation and its angular velocity between a rotation matrix, three rotation
 * angles, a quaternion and an axis with an angle. In TAngCalculator the pair RotationMatrix and
 * Omega is the source, and Refresh derives the other forms from it. An edit writes its value into
 * a derived form, converts that form back to the matrix or the angular velocity, and then calls
 * Refresh so that the forms agree again. The free functions share no state and work without the
 * calculator.
 */
#include "shell/tools/AngCalc.h"

#include <cmath>

namespace zq::shell {

namespace {

// Keeps component S of C (N components) and rescales the others so that the
// squares sum to 1. |C[S]| >= 1 makes C the signed unit in S. Returns false,
// changing nothing, when the others are all 0.
bool RescaleOthers(double* C, int N, int S) {
  // At |C[S]| = 1 the divisor 1 - C[S]^2 below would be 0, and beyond that negative, so these
  // values are settled first.
  if (std::fabs(C[S]) >= 1) {
    const double sign = C[S] < 0 ? -1.0 : 1.0;
    for (int k = 0; k < N; ++k) C[k] = 0;
    C[S] = sign;
    return true;
  }
  double sum = 0;
  for (int k = 0; k < N; ++k)
    if (k != S) sum += C[k] * C[k];
  if (sum == 0) return false;
  // The squares of the others must sum to 1 - C[S]^2. With C = (0.6, 1, 0, 0) and S = 0 the sum is
  // 1, f = sqrt(1 / 0.64) = 1.25, and the second component becomes 0.8.
  const double f = std::sqrt(sum / (1 - C[S] * C[S]));
  for (int k = 0; k < N; ++k)
    if (k != S) C[k] /= f;
  return true;
}

TVector3 Unit(int Axis) {
  TVector3 e(0.0);
  e[Axis] = 1;
  return e;
}

}  // namespace

double& TQuaternion::operator[](int i) {
  switch (i) {
    case 0: return q0;
    case 1: return q1;
    case 2: return q2;
    case 3: return q3;
    case 4: return dq0;
    case 5: return dq1;
    case 6: return dq2;
    default: return dq3;
  }
}

void TQuaternion::InitQuaternionWithRates(double aq0, double aq1, double aq2, double aq3, double adq0, double adq1,
                                          double adq2, double adq3) {
  q0 = aq0, q1 = aq1, q2 = aq2, q3 = aq3;
  dq0 = adq0, dq1 = adq1, dq2 = adq2, dq3 = adq3;
  NormalizeQuaternion(*this);
}

void NormalizeQuaternion(TQuaternion& Q) {
  double* q[4] = {&Q.q0, &Q.q1, &Q.q2, &Q.q3};
  double* dq[4] = {&Q.dq0, &Q.dq1, &Q.dq2, &Q.dq3};
  const double len = std::sqrt(Q.q0 * Q.q0 + Q.q1 * Q.q1 + Q.q2 * Q.q2 + Q.q3 * Q.q3);
  // A zero quaternion has no direction to keep. With q = (1, 0, 0, 0) the correction below then
  // brings dq0 to 0.
  if (len == 0) {
    Q.q0 = 1, Q.q1 = Q.q2 = Q.q3 = 0;
  } else {
    for (double* c : q) *c /= len;
  }
  // In a unit quaternion the largest component is at least 0.5 in size, so the division by it
  // below cannot blow up.
  int k = 0;
  for (int i = 1; i < 4; ++i)
    if (std::fabs(*q[i]) > std::fabs(*q[k])) k = i;
  // For q = (0.8, 0.6, 0, 0) and dq = (0, 1, 0, 0) the product is 0.6, so dq0 becomes -0.75 and q
  // . dq is 0. The other three rates are not corrected.
  double dot = 0;
  for (int i = 0; i < 4; ++i) dot += *q[i] * *dq[i];
  *dq[k] -= dot / *q[k];
  // q and -q are the same orientation; the rates turn with the components
  // so that the angular velocity stays.
  if (Q.q0 < 0)
    for (int i = 0; i < 4; ++i) *q[i] = -*q[i], *dq[i] = -*dq[i];
}

void QuaternionToMatrix(TQuaternion& Q, TMatrix3& R, TVector3& Omega) {
  // Setting q1 = 0.5 on the identity rescales q0 to 0.866, a turn of 60 degrees. Setting q0 = 0.5
  // there leaves the others at 0 with no ratio to rescale, so the identity comes back.
  if (Q.Index >= 0 && Q.Index <= 3) {
    double c[4] = {Q.q0, Q.q1, Q.q2, Q.q3};
    if (RescaleOthers(c, 4, Q.Index))
      Q.q0 = c[0], Q.q1 = c[1], Q.q2 = c[2], Q.q3 = c[3];
    else
      Q.q0 = 1, Q.q1 = Q.q2 = Q.q3 = 0;
  }
  NormalizeQuaternion(Q);
  const double q0 = Q.q0, q1 = Q.q1, q2 = Q.q2, q3 = Q.q3;
  // These diagonal terms hold for a unit quaternion, so the normalisation must come first.
  R[1][1] = 2 * (q0 * q0 + q1 * q1) - 1;
  R[1][2] = 2 * (q1 * q2 - q0 * q3);
  R[1][3] = 2 * (q1 * q3 + q0 * q2);
  R[2][1] = 2 * (q1 * q2 + q0 * q3);
  R[2][2] = 2 * (q0 * q0 + q2 * q2) - 1;
  R[2][3] = 2 * (q2 * q3 - q0 * q1);
  R[3][1] = 2 * (q1 * q3 - q0 * q2);
  R[3][2] = 2 * (q2 * q3 + q0 * q1);
  R[3][3] = 2 * (q0 * q0 + q3 * q3) - 1;
  // The vector part of 2 dq q*, q* being the conjugate; MatrixToQuaternion computes the rates by
  // the inverse relation.
  Omega[1] = 2 * (-q1 * Q.dq0 + q0 * Q.dq1 - q3 * Q.dq2 + q2 * Q.dq3);
  Omega[2] = 2 * (-q2 * Q.dq0 + q3 * Q.dq1 + q0 * Q.dq2 - q1 * Q.dq3);
  Omega[3] = 2 * (-q3 * Q.dq0 - q2 * Q.dq1 + q1 * Q.dq2 + q0 * Q.dq3);
}

TQuaternion MatrixToQuaternion(const TMatrix3& R, const TVector3& Omega) {
  // The largest of 4q0^2 - 1, 4q1^2 - 1 ... (trace, R11, R22, R33) is taken
  // from the diagonal, the others from off-diagonal sums and differences
  // divided by it, so no component is ever read from a vanishing difference.
  TQuaternion Q;
  const double tr = R[1][1] + R[2][2] + R[3][3];
  // Since 4qi^2 - 4q0^2 = 2 (Rii - trace), comparing the diagonal terms with the trace finds the
  // largest component.
  int k = 0;
  double best = tr;
  for (int i = 1; i <= 3; ++i)
    if (R[i][i] > best) best = R[i][i], k = i;
  double f;
  switch (k) {
    case 0:
      // 4q0^2 = 1 + trace, and fabs keeps rounding from making the root's argument negative. A
      // quarter turn about axis 3 has trace 1: q0 = 0.7071, f = 0.3536 and q3 = 2 * 0.3536 =
      // 0.7071.
      Q.q0 = 0.5 * std::sqrt(std::fabs(1 + tr));
      f = 0.25 / Q.q0;
      Q.q1 = (R[3][2] - R[2][3]) * f;
      Q.q2 = (R[1][3] - R[3][1]) * f;
      Q.q3 = (R[2][1] - R[1][2]) * f;
      break;
    // A half turn about axis 1 has the diagonal 1, -1, -1 and trace -1: k is 1, q1 = 1 and q0 = 0,
    // where case 0 would divide by 0.
    case 1:
      Q.q1 = 0.5 * std::sqrt(std::fabs(1 + R[1][1] - R[2][2] - R[3][3]));
      f = 0.25 / Q.q1;
      Q.q0 = (R[3][2] - R[2][3]) * f;
      Q.q2 = (R[1][2] + R[2][1]) * f;
      Q.q3 = (R[1][3] + R[3][1]) * f;
      break;
    case 2:
      Q.q2 = 0.5 * std::sqrt(std::fabs(1 - R[1][1] + R[2][2] - R[3][3]));
      f = 0.25 / Q.q2;
      Q.q0 = (R[1][3] - R[3][1]) * f;
      Q.q1 = (R[1][2] + R[2][1]) * f;
      Q.q3 = (R[2][3] + R[3][2]) * f;
      break;
    default:
      Q.q3 = 0.5 * std::sqrt(std::fabs(1 - R[1][1] - R[2][2] + R[3][3]));
      f = 0.25 / Q.q3;
      Q.q0 = (R[2][1] - R[1][2]) * f;
      Q.q1 = (R[1][3] + R[3][1]) * f;
      Q.q2 = (R[2][3] + R[3][2]) * f;
      break;
  }
  // The sign is settled before the rates, which are computed from these components as dq = 0.5
  // omega q.
  if (Q.q0 < 0) Q.q0 = -Q.q0, Q.q1 = -Q.q1, Q.q2 = -Q.q2, Q.q3 = -Q.q3;
  const double wx = Omega[1], wy = Omega[2], wz = Omega[3];
  Q.dq0 = -0.5 * (wx * Q.q1 + wy * Q.q2 + wz * Q.q3);
  Q.dq1 = 0.5 * (wx * Q.q0 - wz * Q.q2 + wy * Q.q3);
  Q.dq2 = 0.5 * (wy * Q.q0 - wx * Q.q3 + wz * Q.q1);
  Q.dq3 = 0.5 * (wz * Q.q0 - wy * Q.q1 + wx * Q.q2);
  NormalizeQuaternion(Q);
  return Q;
}

// R must be the matrix of A's own angles and A.Sequence a valid index. The third rotation leaves
// its own axis in place, so e3 can be read straight from R.
void RateAxes(const TOrientationAngles& A, const TMatrix3& R, TVector3& e1, TVector3& e2, TVector3& e3) {
  const int* axes = numerics::RotationSequenceAxes[A.Sequence];
  e1 = Unit(axes[0]);
  TMatrix3 Ri;
  Ri.is_rot(axes[0], A.a1);
  e2 = Ri.mul_v(Unit(axes[1]), false);
  e3 = numerics::MatrixColumn(R, axes[2]);
}

void AnglesToMatrix(const TOrientationAngles& A, TMatrix3& R, TVector3& Omega) {
  R.is_rot3(A.Sequence, A.a1, A.a2, A.a3);
  TVector3 e1, e2, e3;
  RateAxes(A, R, e1, e2, e3);
  for (int c = 1; c <= 3; ++c) Omega[c] = A.da1 * e1[c] + A.da2 * e2[c] + A.da3 * e3[c];
}

void MatrixToAngles(const TMatrix3& R, const TVector3& Omega, TOrientationAngles& A) {
  // The angles come first, because RateAxes needs the new A.a1.
  R.GetAngles(A.Sequence, A.a1, A.a2, A.a3);
  TVector3 e1, e2, e3;
  RateAxes(A, R, e1, e2, e3);
  const int i = numerics::RotationSequenceAxes[A.Sequence][0];
  const int p = i == 1 ? 2 : 1;
  const int r = i == 3 ? 2 : 3;
  // e1 is the unit vector i and e2 is perpendicular to it, so the components p and r of omega hold
  // da2 and da3 alone: two equations with determinant D. For the axes 1, 2, 3 D equals cos a2,
  // which vanishes at 90 degrees.
  const double D = e2[p] * e3[r] - e2[r] * e3[p];
  if (D != 0) {
    A.da2 = (e3[r] * Omega[p] - e3[p] * Omega[r]) / D;
    A.da3 = (e2[p] * Omega[r] - e2[r] * Omega[p]) / D;
    A.da1 = Omega[i] - e3[i] * A.da3;
  } else {
    // A singular position: the third rate is taken as 0.
    A.da3 = 0;
    A.da2 = e2[p] != 0 ? Omega[p] / e2[p] : e2[r] != 0 ? Omega[r] / e2[r] : 0;
    A.da1 = Omega[i];
  }
}

void VectorAngleToMatrix(TVectorAngleOrientation& V, TMatrix3& R) {
  if (V.Index >= 1 && V.Index <= 3) {
    double c[3] = {V.e[1], V.e[2], V.e[3]};
    // The result may be ignored: an axis such as (0.5, 0, 0), which cannot be rescaled, is
    // normalised by its length below.
    RescaleOthers(c, 3, V.Index - 1);
    V.e = TVector3(c[0], c[1], c[2]);
  }
  const double len = V.e.abs();
  if (len < 1e-12) {
    R.is_E();
    return;
  }
  const TVector3 e = V.e / len;
  // Rodrigues' formula. A quarter turn about axis 3 has c = 0, s = 1 and t = 1, giving R12 = -1,
  // R21 = 1 and R33 = 1.
  const double c = std::cos(V.Angle), s = std::sin(V.Angle), t = 1 - c;
  R[1][1] = c + t * e[1] * e[1];
  R[1][2] = t * e[1] * e[2] - s * e[3];
  R[1][3] = t * e[1] * e[3] + s * e[2];
  R[2][1] = t * e[2] * e[1] + s * e[3];
  R[2][2] = c + t * e[2] * e[2];
  R[2][3] = t * e[2] * e[3] - s * e[1];
  R[3][1] = t * e[3] * e[1] - s * e[2];
  R[3][2] = t * e[3] * e[2] + s * e[1];
  R[3][3] = c + t * e[3] * e[3];
}

TVectorAngleOrientation MatrixToVectorAngle(const TMatrix3& R, const TVector3& Omega) {
  TVectorAngleOrientation V;
  const TQuaternion Q = MatrixToQuaternion(R, Omega);
  // s is the sine of half the angle and q0 its cosine: s = 0.5 with q0 = 0.866 gives 60 degrees.
  const double s = std::sqrt(Q.q1 * Q.q1 + Q.q2 * Q.q2 + Q.q3 * Q.q3);
  if (s > 0) {
    // q0 >= 0: the angle lies in [0, pi]; the axis keeps its sign.
    V.Angle = 2 * std::atan2(s, Q.q0);
    V.e = TVector3(Q.q1 / s, Q.q2 / s, Q.q3 / s);
  } else {
    V.Angle = 0;
    V.e = TVector3(-1, 0, 0);
  }
  V.Omega = Omega;
  return V;
}

// ---------------------------------------------------------------- TAngCalculator

TAngCalculator::TAngCalculator() {
  RotationMatrix.is_E();
  OrientationAngles.Sequence = 1;
  ChangeSequence(1);
  Refresh();
}

void TAngCalculator::Refresh() {
  MatrixToAngles(RotationMatrix, Omega, OrientationAngles);
  Quaternion = MatrixToQuaternion(RotationMatrix, Omega);
  VectorAngle = MatrixToVectorAngle(RotationMatrix, Omega);
}

void TAngCalculator::ChangeSequence(int Sequence) {
  if (Sequence < 0 || Sequence > 11) return;
  // The stored angles belong to the old sequence, so the matrix and omega must be rebuilt from
  // them before Sequence changes.
  AnglesToMatrix(OrientationAngles, RotationMatrix, Omega);
  OrientationAngles.Sequence = Sequence;
  Refresh();
}

void TAngCalculator::SetAngleValue(int Tag, double Value) {
  TMatrix3 R;
  TVector3 w;
  TOrientationAngles& A = OrientationAngles;
  switch (Tag) {
    case 1: A.a1 = Value / AngleFactor; break;
    case 2: A.a2 = Value / AngleFactor; break;
    case 3: A.a3 = Value / AngleFactor; break;
    case 4: A.da1 = Value; break;
    case 5: A.da2 = Value; break;
    case 6: A.da3 = Value; break;
    default: return;
  }
  AnglesToMatrix(A, R, w);
  // An angle edit keeps omega and drops w, so Refresh finds new rates for the same angular
  // velocity; a rate edit leaves the matrix alone.
  if (Tag <= 3)
    RotationMatrix = R;
  else
    Omega = w;
  Refresh();
}

void TAngCalculator::SetQuaternionValue(int Tag, double Value) {
  if (Tag < 0 || Tag > 7) return;
  // Index tells QuaternionToMatrix which component to hold while it rescales the others; for the
  // rates, 4 to 7, nothing is rescaled.
  Quaternion.Index = Tag;
  Quaternion[Tag] = Value;
  TMatrix3 R;
  TVector3 w;
  QuaternionToMatrix(Quaternion, R, w);
  if (Tag <= 3)
    RotationMatrix = R;
  else
    Omega = w;
  Quaternion.Index = -1;
  Refresh();
}

void TAngCalculator::SetVectorValue(int Tag, double Value) {
  TVectorAngleOrientation& V = VectorAngle;
  if (Tag == 0) {
    // Refresh brings the angle back into [0, pi]: -30 degrees about (1, 0, 0) returns as 30
    // degrees about (-1, 0, 0).
    V.Angle = Value / AngleFactor;
    VectorAngleToMatrix(V, RotationMatrix);
  } else if (Tag >= 1 && Tag <= 3) {
    V.e[Tag] = Value;
    V.Index = Tag;
    VectorAngleToMatrix(V, RotationMatrix);
    V.Index = 0;
  } else if (Tag >= 4 && Tag <= 6) {
    V.Omega[Tag - 3] = Value;
    Omega = V.Omega;
  } else {
    return;
  }
  Refresh();
}

void TAngCalculator::SetQuaternion(const TQuaternion& Q) {
  Quaternion = Q;
  // Omega is replaced too, so a quaternion with zero rates stops the rotation.
  QuaternionToMatrix(Quaternion, RotationMatrix, Omega);
  Refresh();
}

void TAngCalculator::SetAnglesInRadian(bool Value) {
  AnglesInRadian = Value;
  // The stored angles stay in radians; the factor converts just what is entered and shown.
  AngleFactor = Value ? 1.0 : DegreeFactor;
  Refresh();
}

}  // namespace zq::shell
