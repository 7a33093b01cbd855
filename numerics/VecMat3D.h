#pragma once
// The value records of three-dimensional mechanics.
//
// The vector unit is spread over three headers:
//   numerics/VecMat3D.h  TVector3 (column vector), TMatrix3 (3x3 matrix stored
//                        row by row), TQuaternion (Euler parameters), their
//                        arithmetic, rotation matrices, angle sequences and
//                        frames; the dynamic arrays of 3-vectors and matrices.
//   numerics/VecMat6.h   TVector6, TMatrix6x6 (four 3x3 blocks), shift
//                        matrices, strain and stress tensors, grids of blocks.
//   numerics/Vector2.h   TVector2, TMatrix2 and the 2x2 eigen problem.
//
// Conventions shared by every record:
// - Components are indexed from 1: v._[1] is x, M._[i][j] is row i, column j.
// - Vectors are columns and a matrix acts on the left (M*v); the row vector
//   b^T*M is written b*M.
// - Operations whose names begin with is_ (and Init) store their result in the
//   record itself and return a pointer to it so that calls can be chained;
//   every is_ form of these records gives the right result even when the
//   record is also one of the arguments. Operations without the prefix return
//   a new value, except Negativize, FastNegativize, Normalize, Transpose,
//   Invert, _02Small, equals, equalsT and SetItem, which change the record.
// - Comparisons are exact unless a tolerance is named.
// - Nothing allocates, and nothing raises except where a range error is
//   stated; divisions by zero that are not guarded below follow the
//   floating-point rules (infinities and NaNs).
// - Angles are in radians, rotations are active and right-handed, and a
//   body's rotation matrix maps local to global coordinates (v_g = R*v_l).
//
// The records are plain standard-layout values of Doubles (sizes asserted
// below); the default constructor leaves them uninitialised like any local
// double, and T{} gives zero.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "numerics/DyxSt.h"

namespace zq::numerics {

struct TVector3;
struct TMatrix3;
struct TQuaternion;
struct TVector6;
using PVector3 = TVector3*;
using PMatrix3 = TMatrix3*;
using PQuaternion = TQuaternion*;

// The Euclidean length of (x, y, z) without overflow or underflow of the
// squares: the plain formula where the squares are safe, scaled otherwise.
inline double Length3(double x, double y, double z) {
  const double s = x * x + y * y + z * z;
  if (s > 1e-290 && s < 1e290) return std::sqrt(s);
  const double m = std::fmax(std::fmax(std::fabs(x), std::fabs(y)), std::fabs(z));
  if (m == 0 || !std::isfinite(m)) return s == 0 ? 0.0 : std::sqrt(s);  // zero, infinite or NaN
  const double a = x / m, b = y / m, c = z / m;
  return m * std::sqrt(a * a + b * b + c * c);
}

// ---------------------------------------------------------------------------
// TVector3
// ---------------------------------------------------------------------------

struct TVector3 {
  Coordin _;

  TVector3() = default;
  // The vector (a, a, a).
  constexpr TVector3(double a) : _{{a, a, a}} {}
  constexpr TVector3(double x_, double y_, double z_) : _{{x_, y_, z_}} {}

  // --- construction and access
  PVector3 Init(double x_, double y_, double z_) {
    _[1] = x_;
    _[2] = y_;
    _[3] = z_;
    return this;
  }
  static constexpr TVector3 Fill(double x_, double y_, double z_) { return TVector3(x_, y_, z_); }
  static constexpr TVector3 _0() { return TVector3(0.0); }
  PVector3 is_0() { return Init(0, 0, 0); }
  // The unit vector along axis axe (1 x, 2 y, 3 z); the zero vector otherwise.
  PVector3 is_unit(int axe) {
    is_0();
    if (axe >= 1 && axe <= 3) _[axe] = 1;
    return this;
  }
  // The address of the components as a 1-based solver vector.
  operator VectRPtr() & { return VectRPtr(_.data()); }
  double GetItem(int Index) const { return _[Index]; }
  void SetItem(int Index, double Value) { _[Index] = Value; }
  double& operator[](int Index) { return _[Index]; }
  const double& operator[](int Index) const { return _[Index]; }
  double* data() { return _.data(); }
  const double* data() const { return _.data(); }

  // --- arithmetic returning a new value
  TVector3 add(const TVector3& v) const { return TVector3(_[1] + v._[1], _[2] + v._[2], _[3] + v._[3]); }
  TVector3 sub(const TVector3& v) const { return TVector3(_[1] - v._[1], _[2] - v._[2], _[3] - v._[3]); }
  TVector3 mul_r(double r) const { return TVector3(_[1] * r, _[2] * r, _[3] * r); }
  TVector3 mul(double r) const { return mul_r(r); }
  // The dot product.
  double mul(const TVector3& v) const { return _[1] * v._[1] + _[2] * v._[2] + _[3] * v._[3]; }
  // The cross product Self x v.
  TVector3 x(const TVector3& v) const {
    return TVector3(_[2] * v._[3] - _[3] * v._[2], _[3] * v._[1] - _[1] * v._[3], _[1] * v._[2] - _[2] * v._[1]);
  }
  // Self - (e.Self) e: the part orthogonal to the unit vector e.
  TVector3 extract(const TVector3& e) const { return sub(e.mul_r(e.mul(*this))); }
  // Self / |Self|; the zero vector when |Self| is exactly 0.
  TVector3 Normalized() const {
    TVector3 r = *this;
    r.Normalize();
    return r;
  }
  // (Self.b)/|b|, the signed length of the projection onto b; 0 when |b| = 0.
  double projection_to(const TVector3& b) const {
    const double l = b.abs();
    return l == 0 ? 0.0 : mul(b) / l;
  }
  // The foot of the perpendicular from Self onto the plane through
  // PlaneOrigin with the normal PlaneNormal (of any nonzero length).
  TVector3 projection_to_plane(const TVector3& PlaneOrigin, const TVector3& PlaneNormal) const {
    const TVector3& n = PlaneNormal;
    return sub(n.mul_r(sub(PlaneOrigin).mul(n) / n.mul(n)));
  }

  // --- in place
  PVector3 is_self_add(const TVector3& v) {
    _[1] += v._[1];
    _[2] += v._[2];
    _[3] += v._[3];
    return this;
  }
  PVector3 is_self_sub(const TVector3& v) {
    _[1] -= v._[1];
    _[2] -= v._[2];
    _[3] -= v._[3];
    return this;
  }
  PVector3 is_self_mul_r(double r) {
    _[1] *= r;
    _[2] *= r;
    _[3] *= r;
    return this;
  }
  PVector3 is_self_mul(double r) { return is_self_mul_r(r); }
  PVector3 is_self_extract(const TVector3& e) { return is_extract(*this, e); }
  PVector3 is_add(const TVector3& a, const TVector3& b) {
    return Init(a._[1] + b._[1], a._[2] + b._[2], a._[3] + b._[3]);
  }
  PVector3 is_sub(const TVector3& a, const TVector3& b) {
    return Init(a._[1] - b._[1], a._[2] - b._[2], a._[3] - b._[3]);
  }
  // a x b; a or b may be the vector itself.
  PVector3 is_x(const TVector3& a, const TVector3& b) {
    const double cx = a._[2] * b._[3] - a._[3] * b._[2];
    const double cy = a._[3] * b._[1] - a._[1] * b._[3];
    const double cz = a._[1] * b._[2] - a._[2] * b._[1];
    return Init(cx, cy, cz);
  }
  PVector3 is_mul(const TVector3& v, double r) { return Init(v._[1] * r, v._[2] * r, v._[3] * r); }
  PVector3 is_v_mul_r(const TVector3& v, double r) { return is_mul(v, r); }
  PVector3 is_negative(const TVector3& a) { return Init(0 - a._[1], 0 - a._[2], 0 - a._[3]); }
  // Componentwise maximum and minimum; equal components take b's value.
  PVector3 is_max(const TVector3& a, const TVector3& b) {
    return Init(a._[1] > b._[1] ? a._[1] : b._[1], a._[2] > b._[2] ? a._[2] : b._[2],
                a._[3] > b._[3] ? a._[3] : b._[3]);
  }
  PVector3 is_min(const TVector3& a, const TVector3& b) {
    return Init(a._[1] < b._[1] ? a._[1] : b._[1], a._[2] < b._[2] ? a._[2] : b._[2],
                a._[3] < b._[3] ? a._[3] : b._[3]);
  }
  // v - (e.v) e.
  PVector3 is_extract(const TVector3& v, const TVector3& e) {
    const double d = e.mul(v);
    return Init(v._[1] - d * e._[1], v._[2] - d * e._[2], v._[3] - d * e._[3]);
  }

  // --- in place without result
  // c := 0 - c, so +0 stays +0.
  void Negativize() {
    _[1] = 0 - _[1];
    _[2] = 0 - _[2];
    _[3] = 0 - _[3];
  }
  // Flips the sign bits: +0 becomes -0.
  void FastNegativize() {
    _[1] = -_[1];
    _[2] = -_[2];
    _[3] = -_[3];
  }
  // Divides the vector by its length unless the length is exactly 0; returns
  // the length. Tiny vectors (down to the smallest subnormal) normalise too.
  double Normalize() {
    const double l = abs();
    if (l != 0) {
      const double k = 1.0 / l;
      if (std::isfinite(k)) {
        is_self_mul_r(k);
      } else {
        _[1] /= l;
        _[2] /= l;
        _[3] /= l;
      }
    }
    return l;
  }

  // --- norms and queries
  double abs() const { return Length3(_[1], _[2], _[3]); }
  double abs2() const { return _[1] * _[1] + _[2] * _[2] + _[3] * _[3]; }
  double norm1() const { return std::fabs(_[1]) + std::fabs(_[2]) + std::fabs(_[3]); }
  double norm8() const { return std::fmax(std::fmax(std::fabs(_[1]), std::fabs(_[2])), std::fabs(_[3])); }
  // The index of the largest absolute component; ties give the lower index.
  int MaxCoord() const {
    int k = 1;
    if (std::fabs(_[2]) > std::fabs(_[k])) k = 2;
    if (std::fabs(_[3]) > std::fabs(_[k])) k = 3;
    return k;
  }
  // 0 for the zero vector; 1, 2 or 3 when the vector lies on that axis
  // (the other two components exactly 0); -1 otherwise.
  int is_0xyz() const {
    const bool z1 = _[1] == 0, z2 = _[2] == 0, z3 = _[3] == 0;
    if (z1 && z2 && z3) return 0;
    if (z2 && z3) return 1;
    if (z1 && z3) return 2;
    if (z1 && z2) return 3;
    return -1;
  }
  // 1, 2 or 3 when the vector points along that axis (either sense, within
  // 1e-8 after normalising), else 0.
  int is_unit() const {
    const TVector3 n = Normalized();
    if (std::fabs(std::fabs(n._[1]) - 1) < 1e-8) return 1;
    if (std::fabs(std::fabs(n._[2]) - 1) < 1e-8) return 2;
    if (std::fabs(std::fabs(n._[3]) - 1) < 1e-8) return 3;
    return 0;
  }
  // The axis a unit vector is close to (component above 0.95), else -1.
  int is_NearXYZ() const {
    if (std::fabs(_[1]) > 0.95) return 1;
    if (std::fabs(_[2]) > 0.95) return 2;
    if (std::fabs(_[3]) > 0.95) return 3;
    return -1;
  }
  bool is_zero_abs() const {
    return std::fabs(_[1]) <= 1e-12 && std::fabs(_[2]) <= 1e-12 && std::fabs(_[3]) <= 1e-12;
  }
  bool IsNAN() const { return std::isnan(_[1]) || std::isnan(_[2]) || std::isnan(_[3]); }

  // --- rotations (VecMat3D.cpp)
  // The Euler parameters of the shortest rotation that turns the y axis into
  // this unit vector.
  void GetQuaternion(double& q0, double& q1, double& q2, double& q3) const;
  // w := Self x Vector2 normalised (zero for parallel vectors); angle :=
  // arcsin |Self x Vector2|, in [0, pi/2]. Both are unit vectors.
  TVector3 RotationVector(const TVector3& Vector2, double& angle) const;
  // Two unit vectors that complete the direction of the vector to an
  // orthonormal triple.
  void GetTwoOrthoVectors(TVector3& First, TVector3& Second) const;

  // --- operators
  friend TVector3 operator+(const TVector3& a) { return a; }
  friend TVector3 operator-(const TVector3& a) { return TVector3(0 - a._[1], 0 - a._[2], 0 - a._[3]); }
  friend TVector3 operator+(const TVector3& a, const TVector3& b) { return a.add(b); }
  friend TVector3 operator-(const TVector3& a, const TVector3& b) { return a.sub(b); }
  friend TVector3 operator*(const TVector3& a, double r) { return a.mul_r(r); }
  friend TVector3 operator*(double r, const TVector3& a) { return a.mul_r(r); }
  friend TVector3 operator/(const TVector3& a, double r) { return TVector3(a._[1] / r, a._[2] / r, a._[3] / r); }
  // The dot product.
  friend double operator*(const TVector3& a, const TVector3& b) { return a.mul(b); }
  // The cross product, in two spellings.
  friend TVector3 operator>>(const TVector3& a, const TVector3& b) { return a.x(b); }
  friend TVector3 operator^(const TVector3& a, const TVector3& b) { return a.x(b); }
  TVector3& operator+=(const TVector3& v) { return *is_self_add(v); }
  TVector3& operator-=(const TVector3& v) { return *is_self_sub(v); }
  TVector3& operator*=(double r) { return *is_self_mul_r(r); }

  // All components equal (a NaN makes it false).
  friend bool operator==(const TVector3& a, const TVector3& b) {
    return a._[1] == b._[1] && a._[2] == b._[2] && a._[3] == b._[3];
  }
  friend bool operator!=(const TVector3& a, const TVector3& b) { return !(a == b); }
  // With a number z: |a| = z exactly, and its negation with z first.
  friend bool operator==(const TVector3& a, double z) { return a.abs() == z; }
  friend bool operator==(double z, const TVector3& a) { return a.abs() == z; }
  friend bool operator!=(double z, const TVector3& a) { return !(a.abs() == z); }
  // With the vector first: some component differs from z.
  friend bool operator!=(const TVector3& a, double z) { return a._[1] != z || a._[2] != z || a._[3] != z; }
  friend bool operator<(const TVector3& a, double z) { return a.abs() < z; }
};

// ---------------------------------------------------------------------------
// TQuaternion
// ---------------------------------------------------------------------------

// The Euler parameters of a rotation by phi about the unit axis n:
// q0 = cos(phi/2), (q1, q2, q3) = n sin(phi/2).
struct TQuaternion {
  double q0, q1, q2, q3;

  PQuaternion Init() { return is_E(); }
  PQuaternion is_E() {
    q0 = 1;
    q1 = q2 = q3 = 0;
    return this;
  }
  void GetQuaternion(double& aq0, double& aq1, double& aq2, double& aq3) const {
    aq0 = q0;
    aq1 = q1;
    aq2 = q2;
    aq3 = q3;
  }
  friend bool operator==(const TQuaternion& a, const TQuaternion& b) = default;
};

// The unit's own name for the record, beside the quaternion of the CAD forms.
namespace VecMat3D {
using zq::numerics::PQuaternion;
using zq::numerics::TQuaternion;
}  // namespace VecMat3D

// ---------------------------------------------------------------------------
// TMatrix3
// ---------------------------------------------------------------------------

struct TMatrix3 {
  Trans_Matr _;

  TMatrix3() = default;
  // r*E.
  TMatrix3(double r) { is_(r); }
  // The diagonal matrix of d.
  TMatrix3(const TVector3& d) { is_diag(d._[1], d._[2], d._[3]); }
  // The first nine values row by row (M11, M12, M13, M21, ...), the rest 0.
  TMatrix3(std::initializer_list<double> Values) {
    double* p = data();
    size_t n = 0;
    for (double v : Values) {
      if (n == 9) break;
      p[n++] = v;
    }
    for (; n < 9; ++n) p[n] = 0;
  }

  // The nine elements row by row.
  double* data() { return reinterpret_cast<double*>(this); }
  const double* data() const { return reinterpret_cast<const double*>(this); }
  Coordin& operator[](int i) { return _[i]; }
  const Coordin& operator[](int i) const { return _[i]; }

  // --- construction
  static TMatrix3 _0() { return TMatrix3(0.0); }
  static TMatrix3 _1() { return TMatrix3(1.0); }
  static TMatrix3 _1(double r) { return TMatrix3(r); }
  PMatrix3 is_0() { return is_(0); }
  PMatrix3 is_E() { return is_(1); }
  PMatrix3 is_(double r) { return is_diag(r, r, r); }
  PMatrix3 is_diag(double d1, double d2, double d3) {
    _[1][1] = d1, _[1][2] = 0, _[1][3] = 0;
    _[2][1] = 0, _[2][2] = d2, _[2][3] = 0;
    _[3][1] = 0, _[3][2] = 0, _[3][3] = d3;
    return this;
  }
  // 1..3 values: the diagonal; 4..6: a symmetric matrix in the order xx, yy,
  // zz, yz, xz, xy; 9: a general matrix in the order 11, 22, 33, 23, 13, 12,
  // 32, 31, 21 (7 and 8 values overwrite the lower elements they reach).
  PMatrix3 Init(std::span<const double> Values) {
    const size_t n = Values.size();
    if (n < 9) is_0();
    const double* v = Values.data();
    if (n >= 1) _[1][1] = v[0];
    if (n >= 2) _[2][2] = v[1];
    if (n >= 3) _[3][3] = v[2];
    if (n >= 4) {
      _[2][3] = v[3];
      if (n < 7) _[3][2] = v[3];
    }
    if (n >= 5) {
      _[1][3] = v[4];
      if (n < 8) _[3][1] = v[4];
    }
    if (n >= 6) {
      _[1][2] = v[5];
      if (n < 9) _[2][1] = v[5];
    }
    if (n >= 7) _[3][2] = v[6];
    if (n >= 8) _[3][1] = v[7];
    if (n >= 9) _[2][1] = v[8];
    return this;
  }
  PMatrix3 Init(std::initializer_list<double> Values) { return Init(std::span<const double>(Values.begin(), Values.size())); }
  // Copies A; returns a pointer to the matrix.
  PMatrix3 equals(const TMatrix3& A) {
    *this = A;
    return this;
  }
  // Stores A^T (A may be the matrix itself).
  void equalsT(const TMatrix3& A) { is_T(A); }

  // --- element-wise arithmetic
  TMatrix3 add(const TMatrix3& A) const {
    TMatrix3 R;
    R.is_add(*this, A);
    return R;
  }
  TMatrix3 sub(const TMatrix3& A) const {
    TMatrix3 R;
    R.is_sub(*this, A);
    return R;
  }
  TMatrix3 mul_r(double r) const {
    TMatrix3 R;
    R.is_mul(*this, r);
    return R;
  }
  TMatrix3 mul(double r) const { return mul_r(r); }

  // --- products
  // Self*A.
  TMatrix3 mul(const TMatrix3& A) const {
    TMatrix3 R;
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) R._[i][j] = _[i][1] * A._[1][j] + _[i][2] * A._[2][j] + _[i][3] * A._[3][j];
    return R;
  }
  // Self*A^T.
  TMatrix3 mul_T(const TMatrix3& A) const {
    TMatrix3 R;
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) R._[i][j] = _[i][1] * A._[j][1] + _[i][2] * A._[j][2] + _[i][3] * A._[j][3];
    return R;
  }
  // Self^T*A.
  TMatrix3 T_mul(const TMatrix3& A) const {
    TMatrix3 R;
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) R._[i][j] = _[1][i] * A._[1][j] + _[2][i] * A._[2][j] + _[3][i] * A._[3][j];
    return R;
  }
  // Self*A known to be symmetric: the elements on and above the diagonal are
  // computed and mirrored.
  TMatrix3 mulS(const TMatrix3& A) const {
    TMatrix3 R;
    for (int i = 1; i <= 3; ++i)
      for (int j = i; j <= 3; ++j) {
        R._[i][j] = _[i][1] * A._[1][j] + _[i][2] * A._[2][j] + _[i][3] * A._[3][j];
        R._[j][i] = R._[i][j];
      }
    return R;
  }
  // Self*v, or Self^T*v when TransposeMatrix is true.
  TVector3 mul_v(const TVector3& v, bool TransposeMatrix = false) const {
    if (TransposeMatrix) return T_mul(v);
    return TVector3(_[1][1] * v._[1] + _[1][2] * v._[2] + _[1][3] * v._[3],
                    _[2][1] * v._[1] + _[2][2] * v._[2] + _[2][3] * v._[3],
                    _[3][1] * v._[1] + _[3][2] * v._[2] + _[3][3] * v._[3]);
  }
  TVector3 mul(const TVector3& v, bool TransposeMatrix = false) const { return mul_v(v, TransposeMatrix); }
  // Self^T*v.
  TVector3 T_mul(const TVector3& v) const {
    return TVector3(_[1][1] * v._[1] + _[2][1] * v._[2] + _[3][1] * v._[3],
                    _[1][2] * v._[1] + _[2][2] * v._[2] + _[3][2] * v._[3],
                    _[1][3] * v._[1] + _[2][3] * v._[2] + _[3][3] * v._[3]);
  }
  // ~v*Self when Left is true, Self*~v otherwise (~v the skew matrix of v).
  TMatrix3 mul_Tilda(const TVector3& v, bool Left) const;

  // --- other values
  TMatrix3 T() const {
    TMatrix3 R;
    R.is_T(*this);
    return R;
  }
  // (Self + Self^T)/2.
  TMatrix3 Symmetrized() const {
    TMatrix3 R = *this;
    for (int i = 2; i <= 3; ++i)
      for (int j = 1; j < i; ++j) R._[i][j] = R._[j][i] = (_[i][j] + _[j][i]) * 0.5;
    return R;
  }
  // The double contraction: the sum of Mij*Aij.
  double oo(const TMatrix3& A) const {
    const double *p = data(), *q = A.data();
    double s = 0;
    for (int k = 0; k < 9; ++k) s += p[k] * q[k];
    return s;
  }
  double Det() const {
    return _[1][1] * _[2][2] * _[3][3] + _[1][2] * _[2][3] * _[3][1] + _[1][3] * _[2][1] * _[3][2] -
           _[3][1] * _[2][2] * _[1][3] - _[3][2] * _[2][3] * _[1][1] - _[2][1] * _[1][2] * _[3][3];
  }
  double Trace() const { return _[1][1] + _[2][2] + _[3][3]; }
  double Spur() const { return Trace(); }
  // The sum of the Euclidean lengths of the three columns.
  double _abs() const {
    double s = 0;
    for (int j = 1; j <= 3; ++j) s += std::sqrt(_[1][j] * _[1][j] + _[2][j] * _[2][j] + _[3][j] * _[3][j]);
    return s;
  }
  // The sum of |Mij|.
  double norm() const {
    const double* p = data();
    double s = 0;
    for (int k = 0; k < 9; ++k) s += std::fabs(p[k]);
    return s;
  }
  // The Frobenius norm.
  double Norm2() const {
    const double* p = data();
    double s = 0;
    for (int k = 0; k < 9; ++k) s += p[k] * p[k];
    return std::sqrt(s);
  }

  // --- in place
  PMatrix3 is_self_add(const TMatrix3& A) { return is_add(*this, A); }
  PMatrix3 is_self_sub(const TMatrix3& A) { return is_sub(*this, A); }
  // Self + A^T, Self - A^T (A may be the matrix itself).
  PMatrix3 is_self_addT(const TMatrix3& A) {
    const TMatrix3 t = A.T();
    return is_add(*this, t);
  }
  PMatrix3 is_self_subT(const TMatrix3& A) {
    const TMatrix3 t = A.T();
    return is_sub(*this, t);
  }
  // Self + ~v, Self - ~v: only the six off-diagonal elements change.
  PMatrix3 is_self_add_tilda(const TVector3& v) {
    _[1][2] -= v._[3], _[1][3] += v._[2];
    _[2][1] += v._[3], _[2][3] -= v._[1];
    _[3][1] -= v._[2], _[3][2] += v._[1];
    return this;
  }
  PMatrix3 is_self_sub_tilda(const TVector3& v) {
    _[1][2] += v._[3], _[1][3] -= v._[2];
    _[2][1] -= v._[3], _[2][3] += v._[1];
    _[3][1] += v._[2], _[3][2] -= v._[1];
    return this;
  }
  // d added to the diagonal (a number d adds d to each diagonal element).
  PMatrix3 is_self_add_diag(const TVector3& d) {
    _[1][1] += d._[1];
    _[2][2] += d._[2];
    _[3][3] += d._[3];
    return this;
  }
  PMatrix3 is_self_mul(double r) { return is_mul(*this, r); }
  PMatrix3 is_self_mul_r(double r) { return is_mul(*this, r); }
  PMatrix3 is_add(const TMatrix3& A, const TMatrix3& B) {
    double* p = data();
    const double *a = A.data(), *b = B.data();
    for (int k = 0; k < 9; ++k) p[k] = a[k] + b[k];
    return this;
  }
  PMatrix3 is_sub(const TMatrix3& A, const TMatrix3& B) {
    double* p = data();
    const double *a = A.data(), *b = B.data();
    for (int k = 0; k < 9; ++k) p[k] = a[k] - b[k];
    return this;
  }
  // A*B; the product is formed before it is stored, so A or B may be Self.
  PMatrix3 is_mul(const TMatrix3& A, const TMatrix3& B) {
    *this = A.mul(B);
    return this;
  }
  PMatrix3 is_mul(const TMatrix3& A, double r) {
    double* p = data();
    const double* a = A.data();
    for (int k = 0; k < 9; ++k) p[k] = a[k] * r;
    return this;
  }
  // The symmetric product of A and B as in mulS (A or B may be Self).
  PMatrix3 is_mulS(const TMatrix3& A, const TMatrix3& B) {
    *this = A.mulS(B);
    return this;
  }
  // A^T (A may be Self).
  PMatrix3 is_T(const TMatrix3& A) {
    const TMatrix3 a = A;
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) _[i][j] = a._[j][i];
    return this;
  }
  PMatrix3 is_mT(const TMatrix3& A) { return is_T(A); }
  PMatrix3 is_negative(const TMatrix3& A) {
    double* p = data();
    const double* a = A.data();
    for (int k = 0; k < 9; ++k) p[k] = -a[k];
    return this;
  }
  // ~v, so that ~v*w = v x w.
  PMatrix3 is_tilda(const TVector3& v) {
    _[1][1] = 0, _[1][2] = -v._[3], _[1][3] = v._[2];
    _[2][1] = v._[3], _[2][2] = 0, _[2][3] = -v._[1];
    _[3][1] = -v._[2], _[3][2] = v._[1], _[3][3] = 0;
    return this;
  }
  // The outer product a*b^T.
  PMatrix3 is_v_vT(const TVector3& a, const TVector3& b) {
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) _[i][j] = a._[i] * b._[j];
    return this;
  }
  // a[i]*b[j] for i <= j, mirrored below the diagonal.
  PMatrix3 is_v_vTS(const TVector3& a, const TVector3& b) {
    for (int i = 1; i <= 3; ++i)
      for (int j = i; j <= 3; ++j) _[i][j] = _[j][i] = a._[i] * b._[j];
    return this;
  }
  // ~a*~b = b*a^T - (a.b)E.
  PMatrix3 is_tildaA_tildaB(const TVector3& a, const TVector3& b) {
    const double d = a.mul(b);
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) _[i][j] = b._[i] * a._[j];
    _[1][1] -= d, _[2][2] -= d, _[3][3] -= d;
    return this;
  }
  // The same diagonal; b[i]*a[j] for i < j, mirrored below the diagonal.
  PMatrix3 is_tildaA_tildaBS(const TVector3& a, const TVector3& b) {
    const double d = a.mul(b);
    for (int i = 1; i <= 3; ++i) {
      _[i][i] = b._[i] * a._[i] - d;
      for (int j = i + 1; j <= 3; ++j) _[i][j] = _[j][i] = b._[i] * a._[j];
    }
    return this;
  }
  void Transpose() {
    std::swap(_[1][2], _[2][1]);
    std::swap(_[1][3], _[3][1]);
    std::swap(_[2][3], _[3][2]);
  }
  void Negativize() { is_negative(*this); }
  // Every element whose absolute value is not greater than Value becomes 0.
  void _02Small(double Value) {
    double* p = data();
    for (int k = 0; k < 9; ++k)
      if (!(std::fabs(p[k]) > Value)) p[k] = 0;
  }
  // The inverse as the adjugate over the determinant; false (and the matrix
  // unchanged) when the determinant is exactly 0.
  bool Invert() {
    const double a11 = _[1][1], a12 = _[1][2], a13 = _[1][3];
    const double a21 = _[2][1], a22 = _[2][2], a23 = _[2][3];
    const double a31 = _[3][1], a32 = _[3][2], a33 = _[3][3];
    // The determinant by the first row's cofactors, which the inverse needs
    // anyway; a zero row or column gives exactly 0 as Det does.
    const double c11 = a22 * a33 - a23 * a32;
    const double c12 = a23 * a31 - a21 * a33;
    const double c13 = a21 * a32 - a22 * a31;
    const double d = a11 * c11 + a12 * c12 + a13 * c13;
    if (d == 0) return false;
    const double r = 1 / d;
    // The cofactors times 1/d, transposed.
    _[1][1] = c11 * r;
    _[2][1] = c12 * r;
    _[3][1] = c13 * r;
    _[1][2] = (a13 * a32 - a12 * a33) * r;
    _[2][2] = (a11 * a33 - a13 * a31) * r;
    _[3][2] = (a12 * a31 - a11 * a32) * r;
    _[1][3] = (a12 * a23 - a13 * a22) * r;
    _[2][3] = (a13 * a21 - a11 * a23) * r;
    _[3][3] = (a11 * a22 - a12 * a21) * r;
    return true;
  }

  // --- queries
  // The sum of |Mij - Eij| below 1e-12.
  bool is_unit() const {
    double s = 0;
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) s += std::fabs(_[i][j] - (i == j ? 1.0 : 0.0));
    return s < 1e-12;
  }
  // The sum of |Mij - Aij| below 1e-10.
  bool is_equal(const TMatrix3& A) const {
    const double *p = data(), *q = A.data();
    double s = 0;
    for (int k = 0; k < 9; ++k) s += std::fabs(p[k] - q[k]);
    return s < 1e-10;
  }
  // The leading principal minors are all strictly positive.
  bool IsPositiveDefinite() const {
    return _[1][1] > 0 && _[1][1] * _[2][2] - _[1][2] * _[2][1] > 0 && Det() > 0;
  }
  // The leading principal minors are all at least -1e-10.
  bool IsPositiveSemiDefinite() const {
    return _[1][1] >= -1e-10 && _[1][1] * _[2][2] - _[1][2] * _[2][1] >= -1e-10 && Det() >= -1e-10;
  }

  // --- rotations (VecMat3D.cpp)
  // R_Index(angle) for Index 1, 2, 3 (x, y, z); the zero matrix otherwise.
  PMatrix3 is_rot(int Index, double angle);
  static TMatrix3 rot(int aAxisIndex, double aAngle);
  // The rotation by angle about e, used as given (not normalised):
  // e*e^T*(1 - c) + E*c + ~e*s.
  PMatrix3 is_rot(const TVector3& e, double angle);
  // The same rotation with the axis normalised first (a zero axis gives c*E).
  static TMatrix3 rot(const TVector3& aVector, double aAngle);
  // The rotation by |e| about e/|e|; the identity for |e| <= 1e-15.
  PMatrix3 is_rot(const TVector3& e);
  // R_i(ai)*R_j(aj)*R_k(ak) of sequence aIndex (0..11, RotationSequenceAxes),
  // or its partial derivative by ai, aj or ak for DerivIndex 1, 2 or 3 (any
  // other DerivIndex gives the rotation). A sequence index outside 0..11
  // raises ERangeError.
  PMatrix3 is_rot3(int aIndex, double ai, double aj, double ak, int DerivIndex = 0);
  PMatrix3 is_rot3(int aIndex, const TVector3& aijk, int DerivIndex = 0);
  // The three angles of sequence aIndex that reproduce the matrix; ERangeError
  // for aIndex outside 0..11. In a gimbal lock the third angle is 0.
  void GetAngles(int aIndex, double& ai, double& aj, double& ak) const;
  TVector3 GetAnglesVector(int aIndex) const;
  // The matrix B with omega = B*(ai', aj', ak') (omega in the reference
  // frame), or its derivative by ai (DerivIndex 1) or aj (2); sequence 1
  // (1-2-3) only: any other sequence gives the identity.
  PMatrix3 is_Bmatr(int aIndex, double ai, double aj, double ak, int DerivIndex = 0);
  PMatrix3 is_Bmatr(int aIndex, const TVector3& aijk, int DerivIndex = 0);
  // The rotation vector of a small rotation: the axial vector of the skew part.
  void SmallAngles(TVector3& Vector) const;
  void InitFromQuaternion(double q0, double q1, double q2, double q3);
  void InitFromQuaternion(const TQuaternion& aQuaternion);
  // The normalised Euler parameters of the rotation matrix.
  void GetQuaternion(double& q0, double& q1, double& q2, double& q3) const;
  void GetQuaternion(PQuaternion aQuaternion) const;
  // The rotation that turns the direction of a into that of b about their
  // common normal (-E for opposite directions).
  void InitToRotateV1toV2(const TVector3& a, const TVector3& b);
  // Columns a, b, c orthonormalised in that order (classical Gram-Schmidt).
  void GramSchmidt(const TVector3& a, const TVector3& b, const TVector3& c);

  // --- strain and stress tensors of a 6-vector (VecMat6.cpp)
  void InitFromStrainVector(const TVector6& v);
  void InitFromStressVector(const TVector6& v, int i);

  // --- operators
  friend TMatrix3 operator+(const TMatrix3& A) { return A; }
  friend TMatrix3 operator-(const TMatrix3& A) {
    TMatrix3 R;
    R.is_negative(A);
    return R;
  }
  friend TMatrix3 operator+(const TMatrix3& A, const TMatrix3& B) { return A.add(B); }
  friend TMatrix3 operator-(const TMatrix3& A, const TMatrix3& B) { return A.sub(B); }
  friend TMatrix3 operator*(const TMatrix3& A, double r) { return A.mul_r(r); }
  friend TMatrix3 operator*(double r, const TMatrix3& A) { return A.mul_r(r); }
  friend TMatrix3 operator/(const TMatrix3& A, double r) {
    TMatrix3 R;
    double* p = R.data();
    const double* a = A.data();
    for (int k = 0; k < 9; ++k) p[k] = a[k] / r;
    return R;
  }
  friend TMatrix3 operator*(const TMatrix3& A, const TMatrix3& B) { return A.mul(B); }
  friend TVector3 operator*(const TMatrix3& A, const TVector3& b) { return A.mul_v(b); }
  // The row vector b^T*A.
  friend TVector3 operator*(const TVector3& b, const TMatrix3& A) { return A.T_mul(b); }
  // r*A^-1 through the adjugate, with no test of the determinant. The
  // determinant comes from the first row's cofactors, as in Invert, so that
  // 1.0 / A and an inverted copy of A are the same numbers.
  friend TMatrix3 operator/(double r, const TMatrix3& A) {
    const double a11 = A._[1][1], a12 = A._[1][2], a13 = A._[1][3];
    const double a21 = A._[2][1], a22 = A._[2][2], a23 = A._[2][3];
    const double a31 = A._[3][1], a32 = A._[3][2], a33 = A._[3][3];
    const double c11 = a22 * a33 - a23 * a32;
    const double c12 = a23 * a31 - a21 * a33;
    const double c13 = a21 * a32 - a22 * a31;
    const double k = r / (a11 * c11 + a12 * c12 + a13 * c13);
    TMatrix3 R;
    R._[1][1] = c11 * k;
    R._[1][2] = (a13 * a32 - a12 * a33) * k;
    R._[1][3] = (a12 * a23 - a13 * a22) * k;
    R._[2][1] = c12 * k;
    R._[2][2] = (a11 * a33 - a13 * a31) * k;
    R._[2][3] = (a13 * a21 - a11 * a23) * k;
    R._[3][1] = c13 * k;
    R._[3][2] = (a12 * a31 - a11 * a32) * k;
    R._[3][3] = (a11 * a22 - a12 * a21) * k;
    return R;
  }
  // The row vector b^T*A^-1.
  friend TVector3 operator/(const TVector3& b, const TMatrix3& A) { return b * (1.0 / A); }
  // A*B^-1.
  friend TMatrix3 operator/(const TMatrix3& A, const TMatrix3& B) { return A * (1.0 / B); }
  TMatrix3& operator+=(const TMatrix3& A) { return *is_self_add(A); }
  TMatrix3& operator-=(const TMatrix3& A) { return *is_self_sub(A); }
  TMatrix3& operator*=(double r) { return *is_self_mul_r(r); }

  // Identical bytes, or else every element equal (+0 equals -0; a NaN equals
  // only its identical bit pattern).
  friend bool operator==(const TMatrix3& A, const TMatrix3& B) {
    if (std::memcmp(A.data(), B.data(), sizeof(TMatrix3)) == 0) return true;
    const double *a = A.data(), *b = B.data();
    for (int k = 0; k < 9; ++k)
      if (!(a[k] == b[k])) return false;
    return true;
  }
  friend bool operator!=(const TMatrix3& A, const TMatrix3& B) { return !(A == B); }
  // A = z*E exactly.
  friend bool operator==(const TMatrix3& A, double z) {
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j)
        if (!(A._[i][j] == (i == j ? z : 0.0))) return false;
    return true;
  }
  friend bool operator==(double z, const TMatrix3& A) { return A == z; }
  friend bool operator!=(const TMatrix3& A, double z) { return !(A == z); }
  friend bool operator!=(double z, const TMatrix3& A) { return !(A == z); }
};

inline PMatrix3 TMatrix3::is_rot(int Index, double angle) {
  if (Index < 1 || Index > 3) return is_0();
  const double c = std::cos(angle), s = std::sin(angle);
  const int a = Index % 3 + 1, b = a % 3 + 1;  // the two other axes, cyclically after Index
  is_0();
  _[Index][Index] = 1;
  _[a][a] = c, _[a][b] = -s;
  _[b][a] = s, _[b][b] = c;
  return this;
}

inline TMatrix3 TMatrix3::rot(int aAxisIndex, double aAngle) {
  TMatrix3 M;
  M.is_rot(aAxisIndex, aAngle);
  return M;
}

inline PMatrix3 TMatrix3::is_rot(const TVector3& e, double angle) {
  const double c = std::cos(angle), s = std::sin(angle), t = 1 - c;
  const double x = e._[1], y = e._[2], z = e._[3];
  const double tx = t * x, ty = t * y, tz = t * z, sx = s * x, sy = s * y, sz = s * z;
  _[1][1] = tx * x + c, _[1][2] = tx * y - sz, _[1][3] = tx * z + sy;
  _[2][1] = ty * x + sz, _[2][2] = ty * y + c, _[2][3] = ty * z - sx;
  _[3][1] = tz * x - sy, _[3][2] = tz * y + sx, _[3][3] = tz * z + c;
  return this;
}

inline TMatrix3 TMatrix3::rot(const TVector3& aVector, double aAngle) {
  TMatrix3 M;
  M.is_rot(aVector.Normalized(), aAngle);
  return M;
}

inline PMatrix3 TMatrix3::is_rot(const TVector3& e) {
  const double l = e.abs();
  if (l <= 1e-15) return is_E();
  return is_rot(e / l, l);
}

inline void TMatrix3::InitFromQuaternion(double q0, double q1, double q2, double q3) {
  // 2*(a*b - c*d) is formed as a*(2b) - c*(2d): the same rounding.
  const double x2 = q1 + q1, y2 = q2 + q2, z2 = q3 + q3;
  const double wx = q0 * x2, wy = q0 * y2, wz = q0 * z2, xx = q1 * x2, xy = q1 * y2, xz = q1 * z2, yy = q2 * y2,
               yz = q2 * z2, zz = q3 * z2;
  _[1][1] = 1 - (yy + zz), _[1][2] = xy - wz, _[1][3] = xz + wy;
  _[2][1] = xy + wz, _[2][2] = 1 - (xx + zz), _[2][3] = yz - wx;
  _[3][1] = xz - wy, _[3][2] = yz + wx, _[3][3] = 1 - (xx + yy);
}

inline void TMatrix3::InitFromQuaternion(const TQuaternion& aQuaternion) {
  InitFromQuaternion(aQuaternion.q0, aQuaternion.q1, aQuaternion.q2, aQuaternion.q3);
}

inline TMatrix3 TMatrix3::mul_Tilda(const TVector3& v, bool Left) const {
  TMatrix3 t;
  t.is_tilda(v);
  return Left ? t.mul(*this) : mul(t);
}

static_assert(sizeof(TVector3) == 24 && sizeof(TMatrix3) == 72 && sizeof(TQuaternion) == 32);
static_assert(std::is_standard_layout_v<TVector3> && std::is_trivially_copyable_v<TVector3>);
static_assert(std::is_standard_layout_v<TMatrix3> && std::is_trivially_copyable_v<TMatrix3>);
static_assert(std::is_standard_layout_v<TQuaternion> && std::is_trivially_copyable_v<TQuaternion>);

// ---------------------------------------------------------------------------
// Unit-level operations
// ---------------------------------------------------------------------------

inline TMatrix3 VectorTilda(const TVector3& v) {
  TMatrix3 M;
  M.is_tilda(v);
  return M;
}
// The axial vector of the skew part of M.
inline TVector3 TildaToVector(const TMatrix3& M) {
  return TVector3((M._[3][2] - M._[2][3]) / 2, (M._[1][3] - M._[3][1]) / 2, (M._[2][1] - M._[1][2]) / 2);
}
inline TMatrix3 OuterProduct(const TVector3& a, const TVector3& b) {
  TMatrix3 M;
  M.is_v_vT(a, b);
  return M;
}
inline TMatrix3 SymOuterProduct(const TVector3& a, const TVector3& b) {
  TMatrix3 M;
  M.is_v_vTS(a, b);
  return M;
}
// (a*b^T + b*a^T)/2.
inline TMatrix3 SymmetrizedOuterProduct(const TVector3& a, const TVector3& b) {
  TMatrix3 M;
  for (int i = 1; i <= 3; ++i) {
    M._[i][i] = a._[i] * b._[i];
    for (int j = i + 1; j <= 3; ++j) M._[i][j] = M._[j][i] = (a._[i] * b._[j] + a._[j] * b._[i]) / 2;
  }
  return M;
}
inline TVector3 MatrixVectorProduct(const TMatrix3& M, const TVector3& v, bool Transpose = false) {
  return M.mul_v(v, Transpose);
}
inline TVector3 TransposedMatrixVectorProduct(const TMatrix3& M, const TVector3& v) { return M.T_mul(v); }
// M*v when Direct, M^T*v otherwise.
inline TVector3 TransformVector(const TVector3& v, const TMatrix3& M, bool Direct) { return M.mul_v(v, !Direct); }
// Column j of M; ERangeError for j outside 1..3.
TVector3 MatrixColumn(const TMatrix3& M, int j);
// x, y, z with x*a + y*b + z*c = d (Cramer's rule; the basis is not tested).
void DecomposeByBasis(const TVector3& a, const TVector3& b, const TVector3& c, const TVector3& d, double& x,
                      double& y, double& z);

// --- rotations
// The axes (i, j, k) of the twelve rotation sequences, by sequence index.
extern const int RotationSequenceAxes[12][3];
// Sequence index of each rotation type of the joint coordinates.
extern const int JointSequenceIndex[12];
// Writes R_axis(theta) into M for axis 1, 2, 3; any other axis leaves M.
void ElementaryRotation(TMatrix3& M, int axis, double theta);
// The rotation by angle about e normalised (c*E for a zero axis).
TMatrix3 AxisAngleMatrix(const TVector3& e, double angle);
void MatrixToAngles(const TMatrix3& M, int aIndex, double& ai, double& aj, double& ak);
// A rotation matrix whose third (FrameFromZAxis) or second (FrameFromYAxis)
// column is v/|v|; right-handed.
TMatrix3 FrameFromZAxis(const TVector3& v);
TMatrix3 FrameFromYAxis(const TVector3& v);

// --- dynamic arrays of the records (0-based)
using PVector3Array = TVector3*;  // consecutive 3-vectors of any count, 0-based
using TVector3OpenArray = std::vector<TVector3>;
using PVector3OpenArray = TVector3OpenArray*;
using TArrayOfVector3OpenArray = std::vector<TVector3OpenArray>;
using PArrayOfVector3OpenArray = TArrayOfVector3OpenArray*;
using TMatrix3OpenArray = std::vector<TMatrix3>;

}  // namespace zq::numerics
