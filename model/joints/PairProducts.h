#pragma once
// 3 x 3 products of the kinematics walks and the body recursion with two entries of a row in one
// register pair. Every entry is the sum of TMatrix3's products in TMatrix3's
// order ((first + second) + third, no product fused into a sum: the pairs
// are plain multiplications and additions), so the results are TMatrix3's
// own to the bit; the pair only does two entries' operations at once.

#include <cstring>

#include "numerics/VecMat3D.h"

namespace zq::model::pair {

typedef double TPair __attribute__((vector_size(16)));

inline TPair Load(const double* p) {
  TPair v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline void Store(double* p, TPair v) { std::memcpy(p, &v, sizeof v); }

// Row i of R := the sum over k of X(i, k) times row k of B, with X(i, k) =
// a[i * Row + k * Col] (A B: Row 3, Col 1; A^T B: Row 1, Col 3).
template <int Row, int Col>
inline numerics::TMatrix3 RowsTimes(const numerics::TMatrix3& A, const numerics::TMatrix3& B) {
  numerics::TMatrix3 R;
  const double *a = A.data(), *b = B.data();
  double* r = R.data();
  const TPair b1 = Load(b), b2 = Load(b + 3), b3 = Load(b + 6);
  for (int i = 0; i < 3; ++i) {
    const double x = a[i * Row], y = a[i * Row + Col], z = a[i * Row + 2 * Col];
    Store(r + 3 * i, (x * b1 + y * b2) + z * b3);
    r[3 * i + 2] = (x * b[2] + y * b[5]) + z * b[8];
  }
  return R;
}

// A^T B, as A.T_mul(B).
inline numerics::TMatrix3 TransposedTimes(const numerics::TMatrix3& A, const numerics::TMatrix3& B) {
  return RowsTimes<1, 3>(A, B);
}

// A B, as A.mul(B).
inline numerics::TMatrix3 Times(const numerics::TMatrix3& A, const numerics::TMatrix3& B) {
  return RowsTimes<3, 1>(A, B);
}

// A^T v, as A.T_mul(v).
inline numerics::TVector3 TransposedTimes(const numerics::TMatrix3& A, const numerics::TVector3& v) {
  const double* a = A.data();
  const double x = v._[1], y = v._[2], z = v._[3];
  const TPair p = (x * Load(a) + y * Load(a + 3)) + z * Load(a + 6);
  return numerics::TVector3(p[0], p[1], (x * a[2] + y * a[5]) + z * a[8]);
}

}  // namespace zq::model::pair
