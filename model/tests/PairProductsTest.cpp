// The pair products of the kinematics walks and the body recursion against
// TMatrix3's own products: the same bits for every entry, with values of
// every size and sign, zeros of both signs, infinities, NaNs and subnormals
// mixed in.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "model/joints/PairProducts.h"

using zq::numerics::TMatrix3;
using zq::numerics::TVector3;
namespace pair = zq::model::pair;

namespace {

// A random value: mostly of any size and sign, sometimes a special one.
double PairTestValue(std::mt19937& rng) {
  static const double specials[] = {0.0,
                                    -0.0,
                                    1.0,
                                    -1.0,
                                    std::numeric_limits<double>::infinity(),
                                    -std::numeric_limits<double>::infinity(),
                                    std::numeric_limits<double>::quiet_NaN(),
                                    std::numeric_limits<double>::denorm_min(),
                                    -std::numeric_limits<double>::min() / 3,
                                    std::numeric_limits<double>::max()};
  if (rng() % 5 == 0) return specials[rng() % (sizeof specials / sizeof specials[0])];
  std::uniform_real_distribution<double> u(-1, 1);
  return std::ldexp(u(rng), int(rng() % 80) - 40);
}

// The same bits, or both NaN: which of two NaN operands a product passes on
// follows the order the compiler gives the operands, which it may swap in
// either routine.
bool SameBits(const double* a, const double* b, int n) {
  for (int k = 0; k < n; ++k)
    if (std::memcmp(a + k, b + k, sizeof(double)) != 0 && !(std::isnan(a[k]) && std::isnan(b[k]))) return false;
  return true;
}

}  // namespace

TEST(PairProducts, GiveTheMatrixProductsBitForBit) {
  std::mt19937 rng(7);
  int differ = 0;
  for (int trial = 0; trial < 20000; ++trial) {
    TMatrix3 A, B;
    TVector3 v;
    for (int k = 0; k < 9; ++k) A.data()[k] = PairTestValue(rng), B.data()[k] = PairTestValue(rng);
    for (int k = 1; k <= 3; ++k) v[k] = PairTestValue(rng);
    const TMatrix3 tm = pair::TransposedTimes(A, B), tmRef = A.T_mul(B);
    const TMatrix3 m = pair::Times(A, B), mRef = A.mul(B);
    const TVector3 tv = pair::TransposedTimes(A, v), tvRef = A.T_mul(v);
    differ += !SameBits(tm.data(), tmRef.data(), 9) + !SameBits(m.data(), mRef.data(), 9) +
              !SameBits(tv.data(), tvRef.data(), 3);
  }
  EXPECT_EQ(differ, 0);
}

TEST(PairProducts, AFewProductsByHand) {
  // A rotation by 90 degrees about z and a diagonal inertia: A^T J A swaps
  // the first two diagonal entries.
  TMatrix3 A(0.0), J(0.0);
  A[1][2] = -1, A[2][1] = 1, A[3][3] = 1;
  J[1][1] = 2, J[2][2] = 3, J[3][3] = 5;
  const TMatrix3 Jc = pair::Times(pair::TransposedTimes(A, J), A);
  EXPECT_EQ(Jc[1][1], 3);
  EXPECT_EQ(Jc[2][2], 2);
  EXPECT_EQ(Jc[3][3], 5);
  EXPECT_EQ(Jc[1][2], 0);
  const TVector3 w = pair::TransposedTimes(A, TVector3(1, 2, 3));
  EXPECT_EQ(w[1], 2);
  EXPECT_EQ(w[2], -1);
  EXPECT_EQ(w[3], 3);
}
