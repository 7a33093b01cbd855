#include "sim/parallel/PSixBlock.h"

#include "numerics/DoHolets.h"

namespace zq::sim {

namespace {

inline int RowStart(int i) { return i * (i + 1) / 2; }

}  // namespace

void PackLowerSix(const double* Block, double* Packed) {
  for (int i = 0; i < SixBlockSize; ++i)
    for (int j = 0; j <= i; ++j) Packed[RowStart(i) + j] = Block[i * SixBlockSize + j];
}

// Row i: (b[i] - dot) / L[i][i], the dot of the i entries before the
// diagonal being ProfileDot's for fewer than eight entries: +0 plus their
// single products. Built for ProfileDot's processor levels, so that the
// products fuse into the sums as there.
ZQ_PROFILE_CLONES void ForwardSix(const double* L, double* b) {
  for (int i = 0; i < SixBlockSize; ++i) {
    const double* li = L + RowStart(i);
    const double dot = i > 0 ? 0.0 + numerics::SingleProducts(li, b, i) : 0.0;
    b[i] = (b[i] - dot) / li[i];
  }
}

void BackSix(const double* L, double* b) {
  for (int i = SixBlockSize - 1; i >= 0; --i) {
    double s = b[i];
    for (int m = i + 1; m < SixBlockSize; ++m) s -= L[RowStart(m) + i] * b[m];
    b[i] = s / L[RowStart(i) + i];
  }
}

}  // namespace zq::sim
