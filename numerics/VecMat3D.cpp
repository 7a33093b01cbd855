// Rotation matrices, angle sequences, Euler parameters and frames of the
// 3D records, and the unit-level helpers that are not worth inlining.

#include "numerics/VecMat3D.h"

#include <algorithm>
#include <string>

namespace zq::numerics {

const int RotationSequenceAxes[12][3] = {{3, 1, 3}, {1, 2, 3}, {1, 3, 2}, {3, 2, 1}, {3, 1, 2}, {2, 1, 3},
                                         {2, 3, 1}, {1, 2, 1}, {1, 3, 1}, {2, 1, 2}, {2, 3, 2}, {3, 2, 3}};
const int JointSequenceIndex[12] = {0, 3, 6, 1, 5, 4, 2, 7, 8, 9, 10, 11};

namespace {

// The permutation sign of an axis pair: +1 for (1,2), (2,3), (3,1), -1 for
// the reverse pairs, 0 for a repeated axis.
double AxisSign(int i, int j) {
  if (i == j) return 0;
  return (j - i + 3) % 3 == 1 ? 1.0 : -1.0;
}

void CheckSequenceIndex(int aIndex) {
  if (aIndex < 0 || aIndex > 11) throw ERangeError("Range check error: rotation sequence " + std::to_string(aIndex));
}

}  // namespace

// ---------------------------------------------------------------------------
// Unit-level helpers
// ---------------------------------------------------------------------------

TVector3 MatrixColumn(const TMatrix3& M, int j) {
  if (j < 1 || j > 3) throw ERangeError("Range check error: index " + std::to_string(j));
  return TVector3(M._[1][j], M._[2][j], M._[3][j]);
}

void DecomposeByBasis(const TVector3& a, const TVector3& b, const TVector3& c, const TVector3& d, double& x,
                      double& y, double& z) {
  // det of the matrix with the columns p, q, r.
  auto det = [](const TVector3& p, const TVector3& q, const TVector3& r) {
    return p._[1] * (q._[2] * r._[3] - q._[3] * r._[2]) - q._[1] * (p._[2] * r._[3] - p._[3] * r._[2]) +
           r._[1] * (p._[2] * q._[3] - p._[3] * q._[2]);
  };
  const double D = det(a, b, c);
  x = det(d, b, c) / D;
  y = det(a, d, c) / D;
  z = det(a, b, d) / D;
}

// ---------------------------------------------------------------------------
// Rotation matrices
// ---------------------------------------------------------------------------

void ElementaryRotation(TMatrix3& M, int axis, double theta) {
  if (axis >= 1 && axis <= 3) M.is_rot(axis, theta);
}

TMatrix3 AxisAngleMatrix(const TVector3& e, double angle) { return TMatrix3::rot(e, angle); }

PMatrix3 TMatrix3::is_rot3(int aIndex, const TVector3& aijk, int DerivIndex) {
  return is_rot3(aIndex, aijk._[1], aijk._[2], aijk._[3], DerivIndex);
}

PMatrix3 TMatrix3::is_rot3(int aIndex, double ai, double aj, double ak, int DerivIndex) {
  CheckSequenceIndex(aIndex);
  const int i = RotationSequenceAxes[aIndex][0], j = RotationSequenceAxes[aIndex][1],
            k = RotationSequenceAxes[aIndex][2];
  const double h = AxisSign(i, j);
  const double c1 = std::cos(ai), s1 = std::sin(ai), c2 = std::cos(aj), s2 = std::sin(aj), c3 = std::cos(ak),
               s3 = std::sin(ak);
  TMatrix3& M = *this;
  if (DerivIndex < 0 || DerivIndex > 3) DerivIndex = 0;
  if (k != i) {
    switch (DerivIndex) {
      case 0:
        M[i][i] = c2 * c3, M[i][j] = -h * c2 * s3, M[i][k] = h * s2;
        M[j][i] = s1 * s2 * c3 + h * c1 * s3, M[j][j] = c1 * c3 - h * s1 * s2 * s3, M[j][k] = -h * s1 * c2;
        M[k][i] = s1 * s3 - h * c1 * s2 * c3, M[k][j] = h * s1 * c3 + c1 * s2 * s3, M[k][k] = c1 * c2;
        break;
      case 1:
        M[i][i] = 0, M[i][j] = 0, M[i][k] = 0;
        M[j][i] = c1 * s2 * c3 - h * s1 * s3, M[j][j] = -s1 * c3 - h * c1 * s2 * s3, M[j][k] = -h * c1 * c2;
        M[k][i] = c1 * s3 + h * s1 * s2 * c3, M[k][j] = h * c1 * c3 - s1 * s2 * s3, M[k][k] = -s1 * c2;
        break;
      case 2:
        M[i][i] = -s2 * c3, M[i][j] = h * s2 * s3, M[i][k] = h * c2;
        M[j][i] = s1 * c2 * c3, M[j][j] = -h * s1 * c2 * s3, M[j][k] = h * s1 * s2;
        M[k][i] = -h * c1 * c2 * c3, M[k][j] = c1 * c2 * s3, M[k][k] = -c1 * s2;
        break;
      default:
        M[i][i] = -c2 * s3, M[i][j] = -h * c2 * c3, M[i][k] = 0;
        M[j][i] = h * c1 * c3 - s1 * s2 * s3, M[j][j] = -c1 * s3 - h * s1 * s2 * c3, M[j][k] = 0;
        M[k][i] = s1 * c3 + h * c1 * s2 * s3, M[k][j] = c1 * s2 * c3 - h * s1 * s3, M[k][k] = 0;
        break;
    }
  } else {
    // Repeated axis: R_i(ai)*R_j(aj)*R_i(ak), m the axis not named.
    const int m = 6 - i - j;
    switch (DerivIndex) {
      case 0:
        M[i][i] = c2, M[i][j] = s2 * s3, M[i][m] = h * s2 * c3;
        M[j][i] = s1 * s2, M[j][j] = c1 * c3 - s1 * c2 * s3, M[j][m] = -h * (s1 * c2 * c3 + c1 * s3);
        M[m][i] = -h * c1 * s2, M[m][j] = h * (s1 * c3 + c1 * c2 * s3), M[m][m] = c1 * c2 * c3 - s1 * s3;
        break;
      case 1:
        M[i][i] = 0, M[i][j] = 0, M[i][m] = 0;
        M[j][i] = c1 * s2, M[j][j] = -s1 * c3 - c1 * c2 * s3, M[j][m] = -h * (c1 * c2 * c3 - s1 * s3);
        M[m][i] = h * s1 * s2, M[m][j] = h * (c1 * c3 - s1 * c2 * s3), M[m][m] = -s1 * c2 * c3 - c1 * s3;
        break;
      case 2:
        M[i][i] = -s2, M[i][j] = c2 * s3, M[i][m] = h * c2 * c3;
        M[j][i] = s1 * c2, M[j][j] = s1 * s2 * s3, M[j][m] = h * s1 * s2 * c3;
        M[m][i] = -h * c1 * c2, M[m][j] = -h * c1 * s2 * s3, M[m][m] = -c1 * s2 * c3;
        break;
      default:
        M[i][i] = 0, M[i][j] = s2 * c3, M[i][m] = -h * s2 * s3;
        M[j][i] = 0, M[j][j] = -c1 * s3 - s1 * c2 * c3, M[j][m] = -h * (c1 * c3 - s1 * c2 * s3);
        M[m][i] = 0, M[m][j] = h * (c1 * c2 * c3 - s1 * s3), M[m][m] = -c1 * c2 * s3 - s1 * c3;
        break;
    }
  }
  return this;
}

// The middle angle comes from the row of the first axis, where it is
// well conditioned even next to a gimbal lock (an arcsine or arccosine of one
// element loses half the digits there). The first angle comes from the
// column of the last axis; the last angle from the matrix with the first
// rotation taken off, so that the three angles reproduce the matrix even
// when the first two are poorly determined near a lock. The cosine and sine
// of the first angle are those of the pair its arctangent was taken of, and
// the lock test compares squares, so that no further root or trigonometric
// function is needed. The axes are constants of each sequence's own copy.
namespace {

template <int i, int j, int k>
void AnglesOfSequence(const TMatrix3& M, double& ai, double& aj, double& ak) {
  constexpr double h = (j - i + 3) % 3 == 1 ? 1.0 : -1.0;
  // The cosine and sine of atan2(y, x).
  auto cosSin = [](double y, double x, double& c, double& s) {
    const double r = std::sqrt(x * x + y * y);
    if (r > 0) {
      const double inv = 1 / r;
      c = x * inv, s = y * inv;
    } else {
      c = 1, s = 0;
    }
  };
  if constexpr (k != i) {
    // Row i is (c2*c3, -h*c2*s3, h*s2).
    const double x = h * M[i][k], cr = std::sqrt(M[i][i] * M[i][i] + M[i][j] * M[i][j]);
    aj = std::atan2(x, cr);
    if (cr * cr > 1e-26 * (cr * cr + x * x)) {  // cos aj above 1e-13
      const double y = -h * M[j][k], z = M[k][k];
      ai = std::atan2(y, z);
      // Row j of R_i(ai)^T*M is (h*s3, c3, 0) at the columns (i, j, k).
      double c1, s1;
      cosSin(y, z, c1, s1);
      const double nji = c1 * M[j][i] + h * s1 * M[k][i], njj = c1 * M[j][j] + h * s1 * M[k][j];
      ak = std::atan2(h * nji, njj);
    } else {
      ak = 0;
      ai = std::atan2(h * M[k][j], M[j][j]);
    }
  } else {
    constexpr int m = 6 - i - j;
    // Row i is (c2, s2*s3, h*s2*c3) at the columns (i, j, m).
    const double x = M[i][i], sr = std::sqrt(M[i][j] * M[i][j] + M[i][m] * M[i][m]);
    aj = std::atan2(sr, x);
    if (sr * sr > 1e-26 * (sr * sr + x * x)) {  // sin aj above 1e-13
      const double y = M[j][i], z = -h * M[m][i];
      ai = std::atan2(y, z);
      // Row j of R_i(ai)^T*M is (0, c3, -h*s3) at the columns (i, j, m).
      double c1, s1;
      cosSin(y, z, c1, s1);
      const double njj = c1 * M[j][j] + h * s1 * M[m][j], njm = c1 * M[j][m] + h * s1 * M[m][m];
      ak = std::atan2(-h * njm, njj);
    } else {
      ak = 0;
      ai = std::atan2(h * M[m][j], M[j][j]);
    }
  }
}

using TAnglesOf = void (*)(const TMatrix3&, double&, double&, double&);
// In the order of RotationSequenceAxes.
constexpr TAnglesOf AnglesBySequence[12] = {
    &AnglesOfSequence<3, 1, 3>, &AnglesOfSequence<1, 2, 3>, &AnglesOfSequence<1, 3, 2>, &AnglesOfSequence<3, 2, 1>,
    &AnglesOfSequence<3, 1, 2>, &AnglesOfSequence<2, 1, 3>, &AnglesOfSequence<2, 3, 1>, &AnglesOfSequence<1, 2, 1>,
    &AnglesOfSequence<1, 3, 1>, &AnglesOfSequence<2, 1, 2>, &AnglesOfSequence<2, 3, 2>, &AnglesOfSequence<3, 2, 3>};

}  // namespace

void TMatrix3::GetAngles(int aIndex, double& ai, double& aj, double& ak) const {
  CheckSequenceIndex(aIndex);
  AnglesBySequence[aIndex](*this, ai, aj, ak);
}

void MatrixToAngles(const TMatrix3& M, int aIndex, double& ai, double& aj, double& ak) {
  M.GetAngles(aIndex, ai, aj, ak);
}

TVector3 TMatrix3::GetAnglesVector(int aIndex) const {
  TVector3 a;
  GetAngles(aIndex, a._[1], a._[2], a._[3]);
  return a;
}

PMatrix3 TMatrix3::is_Bmatr(int aIndex, const TVector3& aijk, int DerivIndex) {
  return is_Bmatr(aIndex, aijk._[1], aijk._[2], aijk._[3], DerivIndex);
}

PMatrix3 TMatrix3::is_Bmatr(int aIndex, double ai, double aj, double ak, int DerivIndex) {
  if (aIndex != 1) return is_E();
  const double c1 = std::cos(ai), s1 = std::sin(ai), c2 = std::cos(aj), s2 = std::sin(aj);
  TMatrix3& M = *this;
  switch (DerivIndex) {
    case 0:
      M[1][1] = 1, M[1][2] = 0, M[1][3] = s2;
      M[2][1] = 0, M[2][2] = c1, M[2][3] = -s1 * c2;
      M[3][1] = 0, M[3][2] = s1, M[3][3] = c1 * c2;
      break;
    case 1:
      M[1][1] = 0, M[1][2] = 0, M[1][3] = 0;
      M[2][1] = 0, M[2][2] = -s1, M[2][3] = -c1 * c2;
      M[3][1] = 0, M[3][2] = c1, M[3][3] = -s1 * c2;
      break;
    case 2:
      M[1][1] = 0, M[1][2] = 0, M[1][3] = c2;
      M[2][1] = 0, M[2][2] = 0, M[2][3] = s1 * s2;
      M[3][1] = 0, M[3][2] = 0, M[3][3] = -c1 * s2;
      break;
    default:
      is_0();
      break;
  }
  return this;
}

void TMatrix3::SmallAngles(TVector3& Vector) const { Vector = TildaToVector(*this); }

// ---------------------------------------------------------------------------
// Euler parameters
// ---------------------------------------------------------------------------

void TMatrix3::GetQuaternion(double& q0, double& q1, double& q2, double& q3) const {
  const TMatrix3& M = *this;
  const double t = M[1][1] + M[2][2] + M[3][3];
  const double y = std::fabs(t + 1);  // 4*q0^2
  if (y > 0.04) {  // q0 above 0.1
    // (q0, q1, q2, q3) = (4*q0^2, M32 - M23, M13 - M31, M21 - M12) / (4*q0),
    // normalised: one root and one division.
    const double v1 = M[3][2] - M[2][3], v2 = M[1][3] - M[3][1], v3 = M[2][1] - M[1][2];
    const double k = 1 / std::sqrt(y * y + v1 * v1 + v2 * v2 + v3 * v3);
    q0 = y * k, q1 = v1 * k, q2 = v2 * k, q3 = v3 * k;
    return;
  }
  q0 = 0.5 * std::sqrt(y);
  {
    // Near a half turn the trace fixes q0 poorly (t + 1 = 4*q0^2 drowns in
    // the rounding of t); the skew part fixes it to full precision once the
    // largest of q1, q2, q3 is known.
    const double a = (t - 1) * 0.25;
    q1 = std::sqrt(std::fabs(0.5 * M[1][1] - a));
    if (q1 > 0.1) {
      if (M[3][2] - M[2][3] < 0) q1 = -q1;
      q0 = (M[3][2] - M[2][3]) / 4 / q1;
      q2 = (M[1][2] + M[2][1]) / 4 / q1;
      q3 = (M[1][3] + M[3][1]) / 4 / q1;
    } else {
      q2 = std::sqrt(std::fabs(0.5 * M[2][2] - a));
      if (q2 > 0.1) {
        if (M[1][3] - M[3][1] < 0) q2 = -q2;
        q0 = (M[1][3] - M[3][1]) / 4 / q2;
        q1 = (M[1][2] + M[2][1]) * 0.25 / q2;
        q3 = (M[2][3] + M[3][2]) / 4 / q2;
      } else {
        q3 = std::sqrt(std::fabs(0.5 * M[3][3] - a));
        if (M[2][1] - M[1][2] < 0) q3 = -q3;
        if (q3 != 0) {
          q0 = (M[2][1] - M[1][2]) / 4 / q3;
          q1 = (M[1][3] + M[3][1]) * 0.25 / q3;
          q2 = (M[2][3] + M[3][2]) / 4 / q3;
        } else {
          q1 = q2 = 0;  // no rotation can be read: the identity below
        }
      }
    }
  }
  const double d = std::sqrt(q0 * q0 + q1 * q1 + q2 * q2 + q3 * q3);
  if (d != 0) {
    const double k = 1 / d;
    q0 *= k, q1 *= k, q2 *= k, q3 *= k;
  } else {
    q0 = 1, q1 = q2 = q3 = 0;
  }
}

void TMatrix3::GetQuaternion(PQuaternion aQuaternion) const {
  GetQuaternion(aQuaternion->q0, aQuaternion->q1, aQuaternion->q2, aQuaternion->q3);
}

void TVector3::GetQuaternion(double& q0, double& q1, double& q2, double& q3) const {
  // A unit vector may carry y a rounding below -1: that is still the half turn.
  q0 = std::sqrt(std::max(0.0, (_[2] + 1) / 2));
  if (q0 != 0) {
    q1 = _[3] / 2 / q0;
    q2 = 0;
    q3 = -_[1] / 2 / q0;
  } else {
    q0 = 0, q1 = 1, q2 = 0, q3 = 0;
  }
}

// ---------------------------------------------------------------------------
// Directions and frames
// ---------------------------------------------------------------------------

TVector3 TVector3::RotationVector(const TVector3& Vector2, double& angle) const {
  TVector3 w = x(Vector2);
  // Unit vectors at right angles may give a length a rounding above 1.
  angle = std::asin(std::min(w.abs(), 1.0));
  w.Normalize();
  return w;
}

void TMatrix3::InitToRotateV1toV2(const TVector3& a, const TVector3& b) {
  const TVector3 e1 = a.Normalized(), e2 = b.Normalized();
  TVector3 w = e1.x(e2);
  const double sn = w.Normalize();
  const double cs = e1.mul(e2);
  // w*w^T + (E - w*w^T)*cs + ~w*sn
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      const double ww = w._[i] * w._[j];
      _[i][j] = ww + ((i == j ? 1.0 : 0.0) - ww) * cs;
    }
  is_self_add_tilda(w.mul_r(sn));
}

void TMatrix3::GramSchmidt(const TVector3& a, const TVector3& b, const TVector3& c) {
  const TVector3 e1 = a.Normalized();
  const TVector3 e2 = b.sub(e1.mul_r(e1.mul(b))).Normalized();
  const TVector3 e3 = c.sub(e1.mul_r(e1.mul(c))).sub(e2.mul_r(e2.mul(c))).Normalized();
  for (int j = 1; j <= 3; ++j) {
    _[j][1] = e1._[j];
    _[j][2] = e2._[j];
    _[j][3] = e3._[j];
  }
}

void TVector3::GetTwoOrthoVectors(TVector3& First, TVector3& Second) const {
  First.is_0();
  TVector3 n = *this;
  if (n.abs() < 0.5) n = TVector3(1, 0, 0);
  n.Normalize();
  // The auxiliary axis, x or y, is the one with the larger part orthogonal to
  // n (the smaller component of n), so that n x a never degenerates.
  const TVector3 a = std::fabs(n._[1]) > std::fabs(n._[2]) ? TVector3(0, 1, 0) : TVector3(1, 0, 0);
  First = n.x(a);
  First.Normalize();
  Second = n.x(First);
  Second.Normalize();
}

namespace {
TMatrix3 FromColumns(const TVector3& c1, const TVector3& c2, const TVector3& c3) {
  TMatrix3 M;
  for (int i = 1; i <= 3; ++i) {
    M._[i][1] = c1._[i];
    M._[i][2] = c2._[i];
    M._[i][3] = c3._[i];
  }
  return M;
}
}  // namespace

TMatrix3 FrameFromZAxis(const TVector3& v) {
  const TVector3 e = v.Normalized();
  TVector3 u = e.x(TVector3(0, 0, 1));
  if (u.abs() < 0.1) u = e.x(TVector3(0, 1, 0));
  u.Normalize();
  return FromColumns(u, e.x(u), e);
}

TMatrix3 FrameFromYAxis(const TVector3& v) {
  const TVector3 e = v.Normalized();
  TVector3 u = TVector3(1, 0, 0).x(e);
  if (u.abs() < 0.1) u = e.x(TVector3(0, 1, 0));
  u.Normalize();
  return FromColumns(e.x(u), e, u);
}

}  // namespace zq::numerics
