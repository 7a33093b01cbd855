#pragma once
// Plane vectors and 2x2 matrices, the plane counterparts of TVector3 and
// TMatrix3 with the same conventions (see VecMat3D.h): components from 1,
// is_ forms in place returning a pointer, x the cross product (a scalar here),
// mul with a vector the dot product, angles in radians.

#include <cmath>
#include <initializer_list>
#include <span>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/rtl/Exception.h"
#include "platform/rtl/OneBased.h"

namespace zq::numerics {

using Coordin2 = OneBased<double, 2>;
struct TVector2;
struct TMatrix2;
using PVector2 = TVector2*;
using PMatrix2 = TMatrix2*;
// Consecutive plane points of any count, 0-based.
using PVector2Array = TVector2*;

struct TVector2 {
  Coordin2 _;

  TVector2() = default;
  // The vector (d, d).
  constexpr TVector2(double d) : _{{d, d}} {}
  constexpr TVector2(double x_, double y_) : _{{x_, y_}} {}

  PVector2 Init(double x_, double y_) {
    _[1] = x_;
    _[2] = y_;
    return this;
  }
  PVector2 is_0() { return Init(0, 0); }
  // Component 1 or 2 (unchecked).
  double GetItem(int Index) const { return _[Index]; }
  void SetItem(int Index, double Value) { _[Index] = Value; }
  double& operator[](int Index) { return _[Index]; }
  const double& operator[](int Index) const { return _[Index]; }

  // The length, without overflow.
  double abs() const { return std::hypot(_[1], _[2]); }
  // Divides the vector by its length unless that is 0; returns the length.
  double Normalize() {
    const double l = abs();
    if (l != 0) {
      _[1] /= l;
      _[2] /= l;
    }
    return l;
  }
  TVector2 Normalized() const {
    TVector2 v = *this;
    v.Normalize();
    return v;
  }
  void Negativize() {
    _[1] = -_[1];
    _[2] = -_[2];
  }
  TVector2 add(const TVector2& b) const { return TVector2(_[1] + b._[1], _[2] + b._[2]); }
  TVector2 sub(const TVector2& b) const { return TVector2(_[1] - b._[1], _[2] - b._[2]); }
  // The dot product.
  double mul(const TVector2& b) const { return _[1] * b._[1] + _[2] * b._[2]; }
  TVector2 mul(double r) const { return TVector2(_[1] * r, _[2] * r); }
  TVector2 mul_r(double r) const { return mul(r); }
  // The cross product x*b.y - y*b.x.
  double x(const TVector2& b) const { return _[1] * b._[2] - _[2] * b._[1]; }
  // The vector turned by +90 degrees.
  TVector2 rot() const { return TVector2(-_[2], _[1]); }

  PVector2 is_self_add(const TVector2& b) { return Init(_[1] + b._[1], _[2] + b._[2]); }
  PVector2 is_self_sub(const TVector2& b) { return Init(_[1] - b._[1], _[2] - b._[2]); }
  PVector2 is_self_mul_r(double r) { return Init(_[1] * r, _[2] * r); }
  PVector2 is_add(const TVector2& a, const TVector2& b) { return Init(a._[1] + b._[1], a._[2] + b._[2]); }
  PVector2 is_sub(const TVector2& a, const TVector2& b) { return Init(a._[1] - b._[1], a._[2] - b._[2]); }
  PVector2 is_negative(const TVector2& a) { return Init(-a._[1], -a._[2]); }
  PVector2 is_mul(const TVector2& a, double r) { return Init(a._[1] * r, a._[2] * r); }
  // a - (e.a) e for the unit vector e.
  PVector2 is_extract(const TVector2& a, const TVector2& e) {
    const double d = e.mul(a);
    return Init(a._[1] - d * e._[1], a._[2] - d * e._[2]);
  }
  // om x a for the plane angular velocity om: (-om*a.y, om*a.x).
  PVector2 is_x(double om, const TVector2& a) { return Init(-om * a._[2], om * a._[1]); }
  // M*a (M^T*a when TransposeMatrix) stored here, with a pointer to this
  // vector; without a matrix this vector stays unchanged and the result
  // points to a.
  const TVector2* is_mul(const TMatrix2* pM, const TVector2& a, bool TransposeMatrix = false);
  // Self := M*Self + b (Self + b without a matrix).
  PVector2 SelfRotateAndShift(const TMatrix2* pM, const TVector2& b);

  friend TVector2 operator+(const TVector2& a) { return a; }
  friend TVector2 operator-(const TVector2& a) { return TVector2(-a._[1], -a._[2]); }
  friend TVector2 operator+(const TVector2& a, const TVector2& b) { return a.add(b); }
  friend TVector2 operator-(const TVector2& a, const TVector2& b) { return a.sub(b); }
  friend TVector2 operator*(const TVector2& a, double r) { return a.mul(r); }
  friend TVector2 operator*(double r, const TVector2& a) { return a.mul(r); }
  friend TVector2 operator/(const TVector2& a, double r) { return TVector2(a._[1] / r, a._[2] / r); }
  friend double operator*(const TVector2& a, const TVector2& b) { return a.mul(b); }
  friend double operator^(const TVector2& a, const TVector2& b) { return a.x(b); }
  friend bool operator==(const TVector2& a, const TVector2& b) { return a._[1] == b._[1] && a._[2] == b._[2]; }
  friend bool operator!=(const TVector2& a, const TVector2& b) { return !(a == b); }
  // Both components equal z.
  friend bool operator==(const TVector2& a, double z) { return a._[1] == z && a._[2] == z; }
  friend bool operator==(double z, const TVector2& a) { return a == z; }
  friend bool operator!=(const TVector2& a, double z) { return !(a == z); }
  friend bool operator!=(double z, const TVector2& a) { return !(a == z); }
};

// Rows m11, m12 / m21, m22: M._[i][j] is row i, column j.
struct TMatrix2 {
  OneBased<TVector2, 2> _;

  TMatrix2() = default;
  // d*E.
  TMatrix2(double d) { is_(d); }
  // The diagonal matrix of d.
  TMatrix2(const TVector2& d) { Set(d._[1], 0, 0, d._[2]); }
  // The first four values in row order m11, m12, m21, m22, the rest 0.
  TMatrix2(std::initializer_list<double> Values) {
    double v[4] = {0, 0, 0, 0};
    size_t n = 0;
    for (double x : Values) {
      if (n == 4) break;
      v[n++] = x;
    }
    Set(v[0], v[1], v[2], v[3]);
  }
  static TMatrix2 Of(double m11, double m12, double m21, double m22) {
    TMatrix2 M;
    M.Set(m11, m12, m21, m22);
    return M;
  }

  PMatrix2 is_0() { return Set(0, 0, 0, 0); }
  PMatrix2 is_E() { return is_(1); }
  PMatrix2 is_(double r) { return Set(r, 0, 0, r); }
  // 0 values: zero; 1: m11; 2: the diagonal; 3: symmetric (m11, m22,
  // m12 = m21); 4 or more: m11, m22, m12, m21.
  PMatrix2 Init(std::span<const double> A) {
    const size_t n = A.size();
    if (n == 0) return is_0();
    if (n == 1) return Set(A[0], 0, 0, 0);
    if (n == 2) return Set(A[0], 0, 0, A[1]);
    if (n == 3) return Set(A[0], A[2], A[2], A[1]);
    return Set(A[0], A[2], A[3], A[1]);
  }
  PMatrix2 Init(std::initializer_list<double> A) { return Init(std::span<const double>(A.begin(), A.size())); }

  // Element (i, j); ERangeError outside 1..2.
  double GetItem(int i, int j) const {
    if (!InRange(i) || !InRange(j)) RangeError(InRange(i) ? j : i);
    return _[i][j];
  }
  void SetItem(int i, int j, double Value) {
    if (!InRange(i) || !InRange(j)) RangeError(InRange(i) ? j : i);
    _[i][j] = Value;
  }
  // Row i as a vector; ERangeError outside 1..2.
  PVector2 Line(int i) {
    if (!InRange(i)) RangeError(i);
    return &_[i];
  }
  TVector2& operator[](int i) { return _[i]; }
  const TVector2& operator[](int i) const { return _[i]; }

  TMatrix2 T() const { return Of(_[1][1], _[2][1], _[1][2], _[2][2]); }
  void Transpose() { std::swap(_[1][2], _[2][1]); }
  TMatrix2 Symmetrized() const {
    const double s = (_[1][2] + _[2][1]) / 2;
    return Of(_[1][1], s, s, _[2][2]);
  }
  double Det() const { return _[1][1] * _[2][2] - _[2][1] * _[1][2]; }
  // The counter-clockwise rotation by angle.
  static TMatrix2 Rot(double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    return Of(c, -s, s, c);
  }
  // [[0, -a], [a, 0]], so that M*v = om x v with om = a.
  PMatrix2 is_tilda(double a) { return Set(0, -a, a, 0); }

  TMatrix2 add(const TMatrix2& A) const {
    return Of(_[1][1] + A._[1][1], _[1][2] + A._[1][2], _[2][1] + A._[2][1], _[2][2] + A._[2][2]);
  }
  TMatrix2 sub(const TMatrix2& A) const {
    return Of(_[1][1] - A._[1][1], _[1][2] - A._[1][2], _[2][1] - A._[2][1], _[2][2] - A._[2][2]);
  }
  TMatrix2 mul(double r) const { return Of(_[1][1] * r, _[1][2] * r, _[2][1] * r, _[2][2] * r); }
  TMatrix2 mul(const TMatrix2& A) const {
    return Of(_[1][1] * A._[1][1] + _[1][2] * A._[2][1], _[1][1] * A._[1][2] + _[1][2] * A._[2][2],
              _[2][1] * A._[1][1] + _[2][2] * A._[2][1], _[2][1] * A._[1][2] + _[2][2] * A._[2][2]);
  }
  TVector2 mul(const TVector2& v) const {
    return TVector2(_[1][1] * v._[1] + _[1][2] * v._[2], _[2][1] * v._[1] + _[2][2] * v._[2]);
  }
  TVector2 T_mul(const TVector2& v) const {
    return TVector2(_[1][1] * v._[1] + _[2][1] * v._[2], _[1][2] * v._[1] + _[2][2] * v._[2]);
  }
  TVector2 mul_v(const TVector2& v, bool TransposeMatrix) const { return TransposeMatrix ? T_mul(v) : mul(v); }

  PMatrix2 is_self_add(const TMatrix2& A) { return &(*this = add(A)); }
  PMatrix2 is_self_sub(const TMatrix2& A) { return &(*this = sub(A)); }
  PMatrix2 is_self_mul(double r) { return &(*this = mul(r)); }
  PMatrix2 is_add(const TMatrix2& A, const TMatrix2& B) { return &(*this = A.add(B)); }
  PMatrix2 is_sub(const TMatrix2& A, const TMatrix2& B) { return &(*this = A.sub(B)); }
  PMatrix2 is_mul(const TMatrix2& A, double r) { return &(*this = A.mul(r)); }
  PMatrix2 is_negative(const TMatrix2& A) { return &(*this = A.mul(-1.0)); }
  // A*B (A or B may be Self).
  PMatrix2 is_mul(const TMatrix2& A, const TMatrix2& B) { return &(*this = A.mul(B)); }
  // A^T (A may be Self).
  PMatrix2 is_mT(const TMatrix2& A) { return &(*this = A.T()); }
  // v1*v2^T.
  PMatrix2 is_v_vT(const TVector2& v1, const TVector2& v2) {
    return Set(v1._[1] * v2._[1], v1._[1] * v2._[2], v1._[2] * v2._[1], v1._[2] * v2._[2]);
  }
  // The symmetric part of v1*v2^T.
  PMatrix2 is_v_vT_Sym(const TVector2& v1, const TVector2& v2) {
    const double s = (v1._[1] * v2._[2] + v1._[2] * v2._[1]) / 2;
    return Set(v1._[1] * v2._[1], s, s, v1._[2] * v2._[2]);
  }
  void Negativize() { is_negative(*this); }
  // The real eigenvalues (ascending) and unit eigenvectors (columns) of the
  // matrix; nothing is written when the eigenvalues are complex.
  void GetEigenValsAndEigenVects(TVector2& EigenVals, TMatrix2& EigenVects) const;

  friend TMatrix2 operator+(const TMatrix2& A) { return A; }
  friend TMatrix2 operator-(const TMatrix2& A) { return A.mul(-1.0); }
  friend TMatrix2 operator+(const TMatrix2& A, const TMatrix2& B) { return A.add(B); }
  friend TMatrix2 operator-(const TMatrix2& A, const TMatrix2& B) { return A.sub(B); }
  friend TMatrix2 operator*(const TMatrix2& A, const TMatrix2& B) { return A.mul(B); }
  friend TMatrix2 operator*(const TMatrix2& A, double r) { return A.mul(r); }
  friend TMatrix2 operator*(double r, const TMatrix2& A) { return A.mul(r); }
  friend TVector2 operator*(const TMatrix2& A, const TVector2& b) { return A.mul(b); }
  // The row vector b^T*A.
  friend TVector2 operator*(const TVector2& b, const TMatrix2& A) { return A.T_mul(b); }
  friend TMatrix2 operator/(const TMatrix2& A, double r) {
    return Of(A._[1][1] / r, A._[1][2] / r, A._[2][1] / r, A._[2][2] / r);
  }
  // r*A^-1 (a singular A divides by zero).
  friend TMatrix2 operator/(double r, const TMatrix2& A) {
    const double k = r / A.Det();
    return Of(A._[2][2] * k, -A._[1][2] * k, -A._[2][1] * k, A._[1][1] * k);
  }
  friend TMatrix2 operator/(const TMatrix2& A, const TMatrix2& B) { return A * (1.0 / B); }
  // The row vector b^T*A^-1.
  friend TVector2 operator/(const TVector2& b, const TMatrix2& A) { return b * (1.0 / A); }
  friend bool operator==(const TMatrix2& A, const TMatrix2& B) { return A._[1] == B._[1] && A._[2] == B._[2]; }
  friend bool operator!=(const TMatrix2& A, const TMatrix2& B) { return !(A == B); }
  // A = z*E.
  friend bool operator==(const TMatrix2& A, double z) {
    return A._[1][1] == z && A._[2][2] == z && A._[1][2] == 0 && A._[2][1] == 0;
  }
  friend bool operator==(double z, const TMatrix2& A) { return A == z; }
  friend bool operator!=(const TMatrix2& A, double z) { return !(A == z); }
  friend bool operator!=(double z, const TMatrix2& A) { return !(A == z); }

 private:
  PMatrix2 Set(double m11, double m12, double m21, double m22) {
    _[1][1] = m11, _[1][2] = m12, _[2][1] = m21, _[2][2] = m22;
    return this;
  }
  static bool InRange(int i) { return i == 1 || i == 2; }
  [[noreturn]] static void RangeError(int i) {
    throw ERangeError("Range check error: index " + std::to_string(i));
  }
};

inline const TVector2* TVector2::is_mul(const TMatrix2* pM, const TVector2& a, bool TransposeMatrix) {
  if (!pM) return &a;
  *this = pM->mul_v(a, TransposeMatrix);
  return this;
}

inline PVector2 TVector2::SelfRotateAndShift(const TMatrix2* pM, const TVector2& b) {
  if (pM) *this = pM->mul(*this);
  return is_self_add(b);
}

static_assert(sizeof(TVector2) == 16 && sizeof(TMatrix2) == 32);
static_assert(std::is_standard_layout_v<TVector2> && std::is_trivially_copyable_v<TVector2>);
static_assert(std::is_standard_layout_v<TMatrix2> && std::is_trivially_copyable_v<TMatrix2>);

}  // namespace zq::numerics
