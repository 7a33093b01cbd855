/*
 * Converts 3x3 rotation matrices to and from axis and angle, three-angle sequences and Euler
 * parameters, and wraps the vector and matrix products. Two sign conventions live side by side:
 * Turning and MkVectAng agree with each other, while EulerParamsToMatrix and MatrixToEulerParams
 * use the transposed matrix for the same axis and angle. The product functions with an output
 * argument copy their inputs first, so the result may be the same object as an operand.
 */
#include "numerics/Orientation.h"

#include <algorithm>
#include <cmath>

namespace zq::numerics {

namespace {
// Signed component indices of the cross product: entry +-m in row k, column
// i stands for +-v(m)*w(i).
constexpr int CrossTable[3][3] = {{0, -3, 2}, {3, 0, -1}, {-2, 1, 0}};
// The permutation sign of an axis pair.
constexpr int AxisSign[3][3] = {{0, 1, -1}, {-1, 0, 1}, {1, -1, 0}};

double Clamp1(double x) { return x > 1 ? 1 : (x < -1 ? -1 : x); }
}  // namespace

void MultVecScalar(const TVector3& a, double r, TVector3& b) {
  const TVector3 v = a;
  for (int i = 1; i <= 3; ++i) b._[i] = r * v._[i];
}

double ScalarMult(const TVector3& a, const TVector3& b) {
  return a._[1] * b._[1] + a._[2] * b._[2] + a._[3] * b._[3];
}

double Vect_Len(const TVector3& a) { return std::sqrt(ScalarMult(a, a)); }

void MkVectAng(double& angle, TVector3& rvect, const TMatrix3& a1) {
  TMatrix3 M = a1;
  for (int i = 1; i <= 3; ++i) {
    const double l = std::sqrt(M._[i][1] * M._[i][1] + M._[i][2] * M._[i][2] + M._[i][3] * M._[i][3]);
    if (l > 0)
      for (int j = 1; j <= 3; ++j) M._[i][j] /= l;
  }
  double co = (M._[1][1] + M._[2][2] + M._[3][3] - 1) / 2;
  const double si = std::sqrt(std::fabs(1 - co * co));
  if (co == 0) co = 1e-10;
  double a = std::atan(si / co);
  // si is never negative, so atan gives a negative angle here; for 120 degrees co = -0.5 yields
  // -60, and adding pi gives 120.
  if (co < 0) a += M_PI;
  if (std::fabs(co + 1) >= 1e-6) {
    if (std::fabs(si) < 1e-5) {
      rvect = TVector3(1, 0, 0);
      a = 0;
    } else {
      rvect = TVector3((M._[2][3] - M._[3][2]) / (2 * si), (M._[3][1] - M._[1][3]) / (2 * si),
                       (M._[1][2] - M._[2][1]) / (2 * si));
    }
  } else {
    // A half turn: the axis from the diagonal, its signs from the symmetric
    // off-diagonal sums.
    const double t = 1 - co;
    TVector3 r;
    for (int i = 1; i <= 3; ++i) r._[i] = std::sqrt(std::fabs((M._[i][i] - co) / t));
    const double f12 = (M._[1][2] + M._[2][1]) / (2 * t);
    const double f13 = (M._[1][3] + M._[3][1]) / (2 * t);
    const double f23 = (M._[2][3] + M._[3][2]) / (2 * t);
    // An axis and its negative describe the same half turn, so only relative signs matter. For
    // (0.6, -0.8, 0) f12 is -0.48 and the second component is negated.
    if (f12 < 0) {
      r._[2] = -r._[2];
      if (f13 < 0) r._[3] = -r._[3];
    } else if (f13 < 0) {
      r._[3] = -r._[3];
    } else if (f23 < 0) {
      r._[2] = -r._[2];
      if (f12 > 0) r._[1] = -r._[1];
    }
    rvect = r;
  }
  angle = a;
}

bool IsRotationSequence(int i, int j, int k) {
  // k may equal i, as in 1-2-1; only neighbouring axes must differ.
  return i >= 1 && i <= 3 && j >= 1 && j <= 3 && k >= 1 && k <= 3 && i != j && j != k;
}

void GetRotAngles(const TMatrix3& A, int i, int j, int k, double& ai, double& aj, double& ak) {
  if (!IsRotationSequence(i, j, k)) {
    ai = aj = ak = 0;
    return;
  }
  const double h = AxisSign[i - 1][j - 1];
  const int m = 6 - i - j;
  if (k == m) {
    // Rounding can push the element slightly past 1, where asin returns NaN, hence the clamp. asin
    // keeps aj within a quarter turn, so c is not negative and atan2 sees the right quadrant.
    aj = std::asin(Clamp1(A._[i][k] / h));
    const double c = std::cos(aj);
    if (c != 0) {
      ai = std::atan2(-A._[j][k] / h / c, A._[k][k] / c);
      ak = std::atan2(-A._[i][j] / h / c, A._[i][i] / c);
    } else {
      ak = 0;
      ai = std::atan2(h * A._[k][j], A._[j][j]);
    }
  } else {
    aj = std::acos(Clamp1(A._[i][i]));
    const double s = std::sin(aj);
    if (s != 0) {
      ai = std::atan2(A._[j][i] / s, -A._[m][i] / h / s);
      ak = std::atan2(A._[i][j] / s, A._[i][m] / h / s);
    } else {
      // With aj = 0 the first and third turns share one axis and only their sum is known, so ai
      // takes it all: turns of 20 and 30 degrees come back as 50 and 0.
      ak = 0;
      ai = std::atan2(h * A._[m][j], A._[j][j]);
    }
  }
}

void Transpose(TMatrix3& matrix) {
  std::swap(matrix._[1][2], matrix._[2][1]);
  std::swap(matrix._[1][3], matrix._[3][1]);
  std::swap(matrix._[2][3], matrix._[3][2]);
}

void Turning(double angle, const TVector3& e, TMatrix3& a10) {
  const double l = Vect_Len(e);
  // The negated test also sends a NaN length to the identity.
  if (!(l > 1e-12)) {
    a10.is_E();
    return;
  }
  const double a = e._[1] / l, b = e._[2] / l, c = e._[3] / l;
  const double co = std::cos(angle), si = std::sin(angle), t = 1 - co;
  a10._[1][1] = a * a * t + co, a10._[1][2] = a * b * t + c * si, a10._[1][3] = a * c * t - b * si;
  a10._[2][1] = a * b * t - c * si, a10._[2][2] = b * b * t + co, a10._[2][3] = b * c * t + a * si;
  a10._[3][1] = a * c * t + b * si, a10._[3][2] = b * c * t - a * si, a10._[3][3] = c * c * t + co;
}

void Mult_m_v_3x1(int mtype, const TMatrix3& a, const TVector3& b, TVector3& c) {
  const TMatrix3 m = a;
  const TVector3 v = b;
  c = m.mul_v(v, mtype != 0);
}

void Mult_vect(const TVector3& a, const TVector3& b, TVector3& c) {
  const TVector3 u = a, v = b;
  c = TVector3(u._[2] * v._[3] - u._[3] * v._[2], u._[3] * v._[1] - u._[1] * v._[3], u._[1] * v._[2] - u._[2] * v._[1]);
}

void Mult_m_m(const TMatrix3& a, const TMatrix3& b, TMatrix3& c) {
  const TMatrix3 x = a, y = b;
  c = x.mul(y);
}

void Mult_m_mT(const TMatrix3& a, const TMatrix3& b, TMatrix3& c) {
  const TMatrix3 x = a, y = b;
  c = x.mul_T(y);
}

void Mult_mT_m(const TMatrix3& a, const TMatrix3& b, TMatrix3& c) {
  const TMatrix3 x = a, y = b;
  c = x.T_mul(y);
}

void Mult_mT_mT(const TMatrix3& a, const TMatrix3& b, TMatrix3& c) {
  const TMatrix3 x = a, y = b;
  c = y.mul(x).T();  // (b*a)^T = a^T*b^T
}

// For k = 1 the table row {0, -3, 2} gives v2*w3 - v3*w2, the first component that Mult_vect
// computes; k must be 1 to 3.
double CrossProductComponent(const TVector3& v, const TVector3& w, int k) {
  double s = 0;
  for (int i = 1; i <= 3; ++i) {
    const int e = CrossTable[k - 1][i - 1];
    if (e > 0) s += v._[e] * w._[i];
    if (e < 0) s -= v._[-e] * w._[i];
  }
  return s;
}

void RotationBetweenVectors(const TVector3& a, const TVector3& b, TMatrix3& M) {
  const TVector3 u = a, v = b;
  M.is_E();
  const double ab = Vect_Len(u) * Vect_Len(v);
  if (ab == 0) return;
  TVector3 w;
  Mult_vect(u, v, w);
  const double lw = Vect_Len(w);
  if (lw == 0) return;
  // atan2 of sine and cosine stays accurate near zero and near half a turn, where acos does not.
  Turning(std::atan2(lw / ab, ScalarMult(u, v) / ab), w / lw, M);
}

// Returns 0 with angles of the sequence 1-2-3 while a2 is under about 60 degrees, otherwise 1 with
// angles of the sequence 1-2-1, so callers must read the angles according to the result.
int MatrixToCardanAngles(const TMatrix3& M, double& a1, double& a2, double& a3) {
  if (std::fabs(M._[1][3]) < 0.866) {
    a2 = std::asin(M._[1][3]);
    const double c = std::cos(a2);
    a1 = std::atan2(-M._[2][3] / c, M._[3][3] / c);
    a3 = std::atan2(-M._[1][2] / c, M._[1][1] / c);
    return 0;
  }
  a2 = std::acos(Clamp1(M._[1][1]));
  // Here |M[1][3]| is at least 0.866, so in a rotation matrix |M[1][1]| is at most about 0.5 and s
  // cannot come near zero.
  const double s = std::sin(a2);
  a1 = std::atan2(M._[2][1] / s, -M._[3][1] / s);
  a3 = std::atan2(M._[1][2] / s, M._[1][3] / s);
  return 1;
}

TMatrix3 EulerParamsToMatrix(double q0, double q1, double q2, double q3) {
  TMatrix3 M;
  // Holds only for parameters whose squares add up to 1; nothing is normalised here.
  M._[1][1] = 2 * (q0 * q0 + q1 * q1) - 1;
  M._[2][2] = 2 * (q0 * q0 + q2 * q2) - 1;
  M._[3][3] = 2 * (q0 * q0 + q3 * q3) - 1;
  M._[1][2] = 2 * (q1 * q2 - q0 * q3);
  M._[1][3] = 2 * (q1 * q3 + q0 * q2);
  M._[2][1] = 2 * (q1 * q2 + q0 * q3);
  M._[2][3] = 2 * (q2 * q3 - q0 * q1);
  M._[3][1] = 2 * (q1 * q3 - q0 * q2);
  M._[3][2] = 2 * (q2 * q3 + q0 * q1);
  return M;
}

TMatrix3 EulerParamsToMatrixT(double q0, double q1, double q2, double q3) {
  TMatrix3 M = EulerParamsToMatrix(q0, q1, q2, q3);
  Transpose(M);
  return M;
}

void MatrixToEulerParams(const TMatrix3& M, double& q0, double& q1, double& q2, double& q3) {
  const double tr = M._[1][1] + M._[2][2] + M._[3][3];
  // A trace that rounding pushed below -1 is a half turn.
  q0 = std::sqrt(std::max(tr + 1, 0.0)) / 2;
  // The differences equal 4*q0*q1 and so on, so dividing by a tiny q0 would magnify rounding; at
  // 0.01 or less another parameter becomes the divisor.
  if (q0 > 0.01) {
    q1 = (M._[3][2] - M._[2][3]) / (4 * q0);
    q2 = (M._[1][3] - M._[3][1]) / (4 * q0);
    q3 = (M._[2][1] - M._[1][2]) / (4 * q0);
    return;
  }
  const double o = (tr - 1) / 4;
  // For a rotation matrix the expression under the root equals q1 squared. With q0 almost 0, at
  // least one of the other three is above 0.57, so one of the branches gets a divisor well away
  // from zero.
  q1 = std::sqrt(std::fabs(M._[1][1] / 2 - o));
  if (q1 > 0.1) {
    // q0 was taken as non-negative, so the sign of this difference, 4*q0*q1, fixes the sign of q1.
    if (M._[3][2] - M._[2][3] < 0) q1 = -q1;
    q2 = (M._[1][2] + M._[2][1]) / 4 / q1;
    q3 = (M._[1][3] + M._[3][1]) / 4 / q1;
  } else {
    q2 = std::sqrt(std::fabs(M._[2][2] / 2 - o));
    if (q2 > 0.1) {
      if (M._[1][3] - M._[3][1] < 0) q2 = -q2;
      q1 = (M._[1][2] + M._[2][1]) / 4 / q2;
      q3 = (M._[2][3] + M._[3][2]) / 4 / q2;
    } else {
      q3 = std::sqrt(std::fabs(M._[3][3] / 2 - o));
      if (M._[2][1] - M._[1][2] < 0) q3 = -q3;
      q1 = q3 != 0 ? (M._[1][3] + M._[3][1]) / 4 / q3 : 0;
      q2 = q3 != 0 ? (M._[2][3] + M._[3][2]) / 4 / q3 : 0;
    }
  }
  const double norm = std::sqrt(q0 * q0 + q1 * q1 + q2 * q2 + q3 * q3);
  if (norm > 0) {
    q0 /= norm, q1 /= norm, q2 /= norm, q3 /= norm;
  } else {
    q0 = 1, q1 = q2 = q3 = 0;
  }
}

void ApplyElementaryRotation(double angle, int axis, TMatrix3& M, bool post) {
  // An axis outside 1 to 3 leaves M unchanged.
  if (axis < 1 || axis > 3) return;
  const TMatrix3 R = TMatrix3::rot(axis, angle);
  M = post ? M.mul(R) : R.mul(M);
}

}  // namespace zq::numerics
