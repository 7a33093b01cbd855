#pragma once
// 6-vectors and 6x6 block matrices of the vector unit (see VecMat3D.h for the
// conventions): pairs of 3-vectors (a translational and a rotational part, or
// the six components of a strain or stress), 6x6 matrices of four 3x3 blocks,
// the shift matrix C(ro) = [[E, -~ro], [0, E]] between reference points, the
// transfer of blocks into the solvers' row-pointer matrices, and grids of
// 6x6 blocks.

#include <vector>

#include "numerics/VecMat3D.h"

namespace zq::numerics {

struct TMatrix6x6;
using PVector6 = TVector6*;
using PMatrix6x6 = TMatrix6x6*;

// ---------------------------------------------------------------------------
// TVector6
// ---------------------------------------------------------------------------

// Six Doubles: t holds components 1..3, r components 4..6. The strain view
// (Exx, Eyy, Ezz, Exy2, Eyz2, Exz2; engineering shear strains) and the stress
// view (Sxx, Syy, Szz, Sxy, Syz, Sxz) name the same six components, and
// operator[] reaches them by their 1-based index.
struct TVector6 {
  TVector3 t;
  TVector3 r;

  TVector6() = default;
  // All six components r.
  TVector6(double a) : t(a), r(a) {}
  TVector6(const TVector3& t_, const TVector3& r_) : t(t_), r(r_) {}

  // The six components, consecutive.
  double* data() { return reinterpret_cast<double*>(this); }
  const double* data() const { return reinterpret_cast<const double*>(this); }
  double& operator[](int i) {
    assert(i >= 1 && i <= 6);
    return data()[i - 1];
  }
  const double& operator[](int i) const {
    assert(i >= 1 && i <= 6);
    return data()[i - 1];
  }
  operator VectRPtr() & { return VectRPtr(data()); }

  double& Exx() { return t._[1]; }
  double& Eyy() { return t._[2]; }
  double& Ezz() { return t._[3]; }
  double& Exy2() { return r._[1]; }
  double& Eyz2() { return r._[2]; }
  double& Exz2() { return r._[3]; }
  double Exx() const { return t._[1]; }
  double Eyy() const { return t._[2]; }
  double Ezz() const { return t._[3]; }
  double Exy2() const { return r._[1]; }
  double Eyz2() const { return r._[2]; }
  double Exz2() const { return r._[3]; }
  double& Sxx() { return t._[1]; }
  double& Syy() { return t._[2]; }
  double& Szz() { return t._[3]; }
  double& Sxy() { return r._[1]; }
  double& Syz() { return r._[2]; }
  double& Sxz() { return r._[3]; }
  double Sxx() const { return t._[1]; }
  double Syy() const { return t._[2]; }
  double Szz() const { return t._[3]; }
  double Sxy() const { return r._[1]; }
  double Syz() const { return r._[2]; }
  double Sxz() const { return r._[3]; }

  // Components 1..min(n, 6) from the list, the rest 0.
  void Init(std::span<const double> Values) {
    double* p = data();
    for (size_t n = 0; n < 6; ++n) p[n] = n < Values.size() ? Values[n] : 0.0;
  }
  void Init(std::initializer_list<double> Values) { Init(std::span<const double>(Values.begin(), Values.size())); }
  // All components 0 (in place).
  void _0() {
    t.is_0();
    r.is_0();
  }
  // In place: Self + a, Self - a, Self / r, -Self.
  void add(const TVector6& a) {
    t.is_self_add(a.t);
    r.is_self_add(a.r);
  }
  void Self_add(const TVector6& a) { add(a); }
  void sub(const TVector6& a) {
    t.is_self_sub(a.t);
    r.is_self_sub(a.r);
  }
  void div_(double d) {
    double* p = data();
    for (int n = 0; n < 6; ++n) p[n] /= d;
  }
  void Negativize() {
    t.Negativize();
    r.Negativize();
  }
  PVector6 is_mul_r(double f) {
    t.is_self_mul_r(f);
    r.is_self_mul_r(f);
    return this;
  }
  TVector6 mul_r(double f) const { return TVector6(t.mul_r(f), r.mul_r(f)); }
  // t.v.t + r.v.r.
  double mul_v(const TVector6& v) const { return t.mul(v.t) + r.mul(v.r); }
  // The Euclidean length, without overflow or underflow of the squares.
  double abs() const {
    const double s = t.abs2() + r.abs2();
    if (s > 1e-290 && s < 1e290) return std::sqrt(s);
    return std::hypot(t.abs(), r.abs());
  }
  // |Self - a| / |a|; for a = 0: 0 when Self = 0, 1 otherwise.
  double RelErrTo(const TVector6& a) const {
    TVector6 d = *this;
    d.sub(a);
    const double la = a.abs(), ld = d.abs();
    if (la != 0) return ld / la;
    return ld == 0 ? 0.0 : 1.0;
  }
  // The plane strain state of the in-plane strains s = (ex, ey, gxy).
  void SetStrainState(const TVector3& s, double nuXZ, double nuYZ) {
    Exx() = s._[1];
    Eyy() = s._[2];
    Ezz() = -nuXZ * s._[1] - nuYZ * s._[2];
    Exy2() = s._[3];
    Eyz2() = 0;
    Exz2() = 0;
  }

  friend TVector6 operator+(const TVector6& a, const TVector6& b) { return TVector6(a.t + b.t, a.r + b.r); }
  friend TVector6 operator-(const TVector6& a, const TVector6& b) { return TVector6(a.t - b.t, a.r - b.r); }
  friend TVector6 operator*(const TVector6& a, double f) { return a.mul_r(f); }
  friend TVector6 operator*(double f, const TVector6& a) { return a.mul_r(f); }
  friend TVector6 operator/(const TVector6& a, double d) { return TVector6(a.t / d, a.r / d); }
  friend bool operator==(const TVector6& a, const TVector6& b) { return a.t == b.t && a.r == b.r; }
  friend bool operator!=(const TVector6& a, const TVector6& b) { return !(a == b); }
};

// ---------------------------------------------------------------------------
// TMatrix6x6
// ---------------------------------------------------------------------------

// Four 3x3 blocks [[m11, m12], [m21, m22]] acting on (t, r). Element (i, j),
// 1..6, lies in block (ceil(i/3), ceil(j/3)). The plain arrangement reads the
// 36 Doubles of the record as six rows of six (element (i, j) at 6(i-1) +
// (j-1)); only InitFrom3x3, operator* with a TVector6 and Transpose use it.
struct TMatrix6x6 {
  TMatrix3 m11, m12, m21, m22;

  // The 36 Doubles, block after block.
  double* data() { return reinterpret_cast<double*>(this); }
  const double* data() const { return reinterpret_cast<const double*>(this); }
  // Element (i, j) of the plain arrangement.
  double& Plain(int i, int j) {
    assert(i >= 1 && i <= 6 && j >= 1 && j <= 6);
    return data()[6 * (i - 1) + (j - 1)];
  }
  double Plain(int i, int j) const { return const_cast<TMatrix6x6*>(this)->Plain(i, j); }
  // Block (p, q), 1..2.
  TMatrix3& Block(int p, int q) { return p == 1 ? (q == 1 ? m11 : m12) : (q == 1 ? m21 : m22); }
  const TMatrix3& Block(int p, int q) const { return p == 1 ? (q == 1 ? m11 : m12) : (q == 1 ? m21 : m22); }

  void _0() {
    m11.is_0();
    m12.is_0();
    m21.is_0();
    m22.is_0();
  }
  void Equals(const TMatrix6x6* pA) { *this = *pA; }
  // The transpose of the matrix pA points to (pA may be this one).
  void EqualsT(const TMatrix6x6* pA) { *this = pA->T(); }
  TMatrix6x6 T() const {
    TMatrix6x6 R;
    R.m11.is_T(m11);
    R.m12.is_T(m21);
    R.m21.is_T(m12);
    R.m22.is_T(m22);
    return R;
  }
  TMatrix6x6 add(const TMatrix6x6& A) const {
    TMatrix6x6 R;
    R.is_add(*this, A);
    return R;
  }
  TMatrix6x6 sub(const TMatrix6x6& A) const {
    TMatrix6x6 R;
    R.m11.is_sub(m11, A.m11);
    R.m12.is_sub(m12, A.m12);
    R.m21.is_sub(m21, A.m21);
    R.m22.is_sub(m22, A.m22);
    return R;
  }
  void is_add(const TMatrix6x6& A, const TMatrix6x6& B) {
    m11.is_add(A.m11, B.m11);
    m12.is_add(A.m12, B.m12);
    m21.is_add(A.m21, B.m21);
    m22.is_add(A.m22, B.m22);
  }
  void is_self_add(const TMatrix6x6& A) { is_add(*this, A); }
  void is_self_sub(const TMatrix6x6& A) { *this = sub(A); }
  TMatrix6x6 mul_r(double f) const {
    TMatrix6x6 R = *this;
    R.MultByR(f);
    return R;
  }
  void MultByR(double f) {
    m11.is_self_mul_r(f);
    m12.is_self_mul_r(f);
    m21.is_self_mul_r(f);
    m22.is_self_mul_r(f);
  }
  // Self*A: block (p, q) is Self(p, 1)*A(1, q) + Self(p, 2)*A(2, q), each a
  // 3x3 product with its three-term sums in index order.
  TMatrix6x6 mul(const TMatrix6x6& A) const;
  // A*B (A or B may be Self).
  void is_mul(const TMatrix6x6& A, const TMatrix6x6& B) { *this = A.mul(B); }
  // (m11*v.t + m12*v.r, m21*v.t + m22*v.r).
  TVector6 MultByVector6(const TVector6& v) const {
    return TVector6(m11.mul_v(v.t) + m12.mul_v(v.r), m21.mul_v(v.t) + m22.mul_v(v.r));
  }
  TVector6 mul_v(const TVector6& v) const { return MultByVector6(v); }
  // The sum of the blocks' sums of column lengths.
  double abs() const { return m11._abs() + m12._abs() + m21._abs() + m22._abs(); }

  // --- shift matrices (C(ro) = [[E, -~ro], [0, E]])
  PMatrix6x6 Is_C(const TVector3& ro) {
    m11.is_E();
    m12.is_tilda(ro);
    m12.Negativize();
    m21.is_0();
    m22.is_E();
    return this;
  }
  PMatrix6x6 Is_CT(const TVector3& ro) {
    m11.is_E();
    m12.is_0();
    m21.is_tilda(ro);
    m22.is_E();
    return this;
  }
  // C(ro)^T*Self.
  TMatrix6x6 CT_mul_Self(const TVector3& ro) const {
    TMatrix6x6 R = *this;
    R.MultByTilda(ro, true);
    return R;
  }
  // Self*C(ro).
  TMatrix6x6 mul_C(const TVector3& ro) const {
    TMatrix6x6 R = *this;
    R.MultByTilda(ro, false);
    return R;
  }
  TMatrix6x6 Self_mul_C(const TVector3& ro) const { return mul_C(ro); }
  // C(ro1)^T*Self*C(ro2).
  TMatrix6x6 CT_Self_C(const TVector3& ro1, const TVector3& ro2) const {
    TMatrix6x6 R;
    R.Is_CT_M_C(ro1, ro2, *this);
    return R;
  }
  // Self := C(ro1)^T*A*C(ro2) (A may be Self).
  PMatrix6x6 Is_CT_M_C(const TVector3& ro1, const TVector3& ro2, const TMatrix6x6& A);
  // Self := C(r)^T*Self when Left, else Self := Self*C(r).
  void MultByTilda(const TVector3& r, bool Left) {
    if (Left) {
      m21.is_self_add(m11.mul_Tilda(r, true));
      m22.is_self_add(m12.mul_Tilda(r, true));
    } else {
      m12.is_self_sub(m11.mul_Tilda(r, false));
      m22.is_self_sub(m21.mul_Tilda(r, false));
    }
  }
  // [[A10^T*m11*A10, A10^T*m12*Br0], [B0l*m21*A10, B0l*m22*Br0]].
  TMatrix6x6 Transform(const TMatrix3& A10, const TMatrix3& Br0, const TMatrix3& B0l) const {
    TMatrix6x6 R;
    R.m11 = A10.T_mul(m11.mul(A10));
    R.m12 = A10.T_mul(m12.mul(Br0));
    R.m21 = B0l.mul(m21.mul(A10));
    R.m22 = B0l.mul(m22.mul(Br0));
    return R;
  }

  // --- transfer into a 1-based row-pointer matrix at rows ShiftRow+1..+6 and
  // columns ShiftCol+1..+6. Symmetric: the target keeps its lower triangle
  // only, so m12 and the upper triangles of m11 and m22 are skipped. An
  // index outside 1..MaxSolverIndex raises ERangeError before anything is
  // written.
  void AddToMatrix(MatrRPtr A, int ShiftRow, int ShiftCol, bool Symmetric) const;
  void SetToMatrix(MatrRPtr A, int ShiftRow, int ShiftCol, bool Symmetric) const;

  // --- plain arrangement
  // The 6x6 transformation T of a symmetric tensor under the rotation R, with
  // the components ordered (11, 22, 33, 12, 23, 31): s' = T*s for the
  // stresses of R*s*R^T.
  PMatrix6x6 InitFrom3x3(const TMatrix3& R);
  // Swaps (i, j) and (j, i) of the plain arrangement.
  void Transpose() {
    for (int i = 1; i <= 6; ++i)
      for (int j = i + 1; j <= 6; ++j) std::swap(Plain(i, j), Plain(j, i));
  }
  // The plain arrangement of A times the components of b.
  friend TVector6 operator*(const TMatrix6x6& A, const TVector6& b) {
    TVector6 R;
    for (int i = 1; i <= 6; ++i) {
      double s = 0;
      for (int j = 1; j <= 6; ++j) s += A.Plain(i, j) * b[j];
      R[i] = s;
    }
    return R;
  }
  friend bool operator==(const TMatrix6x6& A, const TMatrix6x6& B) {
    return A.m11 == B.m11 && A.m12 == B.m12 && A.m21 == B.m21 && A.m22 == B.m22;
  }
  friend bool operator!=(const TMatrix6x6& A, const TMatrix6x6& B) { return !(A == B); }
};

// The block product works on whole rows of six, which makes two-wide packets
// fit (three per row) where a 3x3 block row does not; the middle packet of a
// row straddles the two blocks.
inline TMatrix6x6 TMatrix6x6::mul(const TMatrix6x6& A) const {
  TMatrix6x6 R;
#if defined(__GNUC__)
  typedef double Pair __attribute__((vector_size(16)));
  auto load = [](const double* p) {
    Pair v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
  };
  Pair b[6][3];  // the rows of A as three pairs each
  for (int k = 0; k < 6; ++k) {
    const double* l = (k < 3 ? A.m11.data() : A.m21.data()) + 3 * (k % 3);
    const double* r = (k < 3 ? A.m12.data() : A.m22.data()) + 3 * (k % 3);
    b[k][0] = load(l);
    b[k][1] = Pair{l[2], r[0]};
    b[k][2] = load(r + 1);
  }
  for (int i = 0; i < 6; ++i) {
    const double* al = (i < 3 ? m11.data() : m21.data()) + 3 * (i % 3);
    const double* ar = (i < 3 ? m12.data() : m22.data()) + 3 * (i % 3);
    Pair s0 = al[0] * b[0][0] + al[1] * b[1][0] + al[2] * b[2][0];
    Pair s1 = al[0] * b[0][1] + al[1] * b[1][1] + al[2] * b[2][1];
    Pair s2 = al[0] * b[0][2] + al[1] * b[1][2] + al[2] * b[2][2];
    s0 += ar[0] * b[3][0] + ar[1] * b[4][0] + ar[2] * b[5][0];
    s1 += ar[0] * b[3][1] + ar[1] * b[4][1] + ar[2] * b[5][1];
    s2 += ar[0] * b[3][2] + ar[1] * b[4][2] + ar[2] * b[5][2];
    double* cl = (i < 3 ? R.m11.data() : R.m21.data()) + 3 * (i % 3);
    double* cr = (i < 3 ? R.m12.data() : R.m22.data()) + 3 * (i % 3);
    __builtin_memcpy(cl, &s0, sizeof s0);
    cl[2] = s1[0];
    cr[0] = s1[1];
    __builtin_memcpy(cr + 1, &s2, sizeof s2);
  }
#else
  R.m11 = m11 * A.m11 + m12 * A.m21;
  R.m12 = m11 * A.m12 + m12 * A.m22;
  R.m21 = m21 * A.m11 + m22 * A.m21;
  R.m22 = m21 * A.m12 + m22 * A.m22;
#endif
  return R;
}

static_assert(sizeof(TVector6) == 48 && offsetof(TVector6, r) == 24);
static_assert(sizeof(TMatrix6x6) == 288 && offsetof(TMatrix6x6, m12) == 72 && offsetof(TMatrix6x6, m21) == 144 &&
              offsetof(TMatrix6x6, m22) == 216);
static_assert(std::is_standard_layout_v<TVector6> && std::is_trivially_copyable_v<TVector6>);
static_assert(std::is_standard_layout_v<TMatrix6x6> && std::is_trivially_copyable_v<TMatrix6x6>);

// Element (i, j), 1..6, of the block arrangement; ERangeError outside.
double Matrix6x6Element(const TMatrix6x6& M, int i, int j);
void SetMatrix6x6Element(TMatrix6x6& M, int i, int j, double Value);

// ---------------------------------------------------------------------------
// Arrays and grids of blocks (0-based dynamic arrays)
// ---------------------------------------------------------------------------

using TVector6OpenArray = std::vector<TVector6>;
using TVector6Array = std::vector<TVector6>;
using PVector6Array = TVector6Array*;
using TBlockVector6x6 = std::vector<TMatrix6x6>;  // one block row
using PBlockVector6x6 = TBlockVector6x6*;
using TBlockMatrix6x6 = std::vector<TBlockVector6x6>;  // block rows
using PBlockMatrix6x6 = TBlockMatrix6x6*;
using TBlockPVector6x6 = std::vector<PMatrix6x6>;
using TBlockPMatrix6x6 = std::vector<TBlockPVector6x6>;  // blocks owned elsewhere

// Rows block rows of Cols zero blocks (Cols = -1: Cols = Rows).
void SetBlockMatrix6x6Size(TBlockMatrix6x6& B, int Rows, int Cols = -1);
void ClearBlockMatrix6x6(TBlockMatrix6x6& B);
// Writes element (Row, Col), 1-based, of the large matrix the grid stands for;
// ERangeError outside the grid.
void SetBlockMatrix6x6Element(TBlockMatrix6x6& B, int Row, int Col, double Value);

}  // namespace zq::numerics
