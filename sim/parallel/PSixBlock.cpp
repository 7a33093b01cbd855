#include "sim/parallel/PSixBlock.h"

#include "numerics/DoHolets.h"

// The forward substitution forms its inner products as the numerics' inner
// product routine does, and that routine is built for two processor levels
// and chosen at load time (one plain version under ThreadSanitizer): this
// one is built and chosen the same way, so that both fuse the same products
// into the same sums on every processor.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && !defined(__SANITIZE_THREAD__)
#define ZQ_SIX_CLONES __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define ZQ_SIX_CLONES
#endif

namespace zq::sim {

namespace {

inline int RowStart(int i) { return i * (i + 1) / 2; }

}  // namespace

void PackLowerSix(const double* Block, double* Packed) {
  for (int i = 0; i < SixBlockSize; ++i)
    for (int j = 0; j <= i; ++j) Packed[RowStart(i) + j] = Block[i * SixBlockSize + j];
}

// Row i: (b[i] - dot) / L[i][i], the dot of the i entries before the
// diagonal being +0 plus their single products from the first, each
// rounded before it is added, except the last of an odd count, multiplied
// and added in one rounding where the processor has the instruction.
ZQ_SIX_CLONES void ForwardSix(const double* L, double* b) {
  for (int i = 0; i < SixBlockSize; ++i) {
    const double* li = L + RowStart(i);
    double dot = 0.0;
    if (i > 0) {
      double t = 0;
      const int paired = i & ~1;
      for (int k = 0; k < paired; ++k) t += numerics::RoundedProduct(li[k], b[k]);
      if (paired < i) t += li[paired] * b[paired];
      dot = 0.0 + t;
    }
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
