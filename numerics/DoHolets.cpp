#include "numerics/DoHolets.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "base/ProcessIndicator.h"


namespace zq::numerics {

namespace {

// Four lanes of doubles: the compiler maps them on one wide register where
// the processor has one, else on two narrow ones.
typedef double TLanes __attribute__((vector_size(32)));

inline TLanes LoadLanes(const double* p) {
  TLanes v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// SingleProducts for a count known when compiled: the same sums in the same
// order, written out.
template <int Count>
__attribute__((always_inline)) inline double SingleProductsOf(const double* a, const double* b) {
  double t = 0;
#pragma GCC unroll 8
  for (int k = 0; k < (Count & ~1); ++k) t += RoundedProduct(a[k], b[k]);
  if (Count & 1) t += a[Count - 1] * b[Count - 1];
  return t;
}

// SingleProducts for a count below eight, each count written out.
__attribute__((always_inline)) inline double ShortSingleProducts(const double* a, const double* b, int Count) {
  switch (Count) {
    case 1: return SingleProductsOf<1>(a, b);
    case 2: return SingleProductsOf<2>(a, b);
    case 3: return SingleProductsOf<3>(a, b);
    case 4: return SingleProductsOf<4>(a, b);
    case 5: return SingleProductsOf<5>(a, b);
    case 6: return SingleProductsOf<6>(a, b);
    case 7: return SingleProductsOf<7>(a, b);
    default: return SingleProductsOf<0>(a, b);
  }
}

}  // namespace

// Eight partial sums in two groups of four lanes over blocks of eight
// entries, then the single products (SingleProducts); the order of the sums
// is fixed, so every caller on one machine gets the same rounding.
// Processors with wide registers get their own copy of the routine.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
ZQ_PROFILE_CLONES
#endif
double ProfileDot(const double* a, const double* b, int Count) {
  TLanes s0 = {0, 0, 0, 0}, s1 = {0, 0, 0, 0};
  int k = 0;
  for (; k + 8 <= Count; k += 8) {
    s0 += LoadLanes(a + k) * LoadLanes(b + k);
    s1 += LoadLanes(a + k + 4) * LoadLanes(b + k + 4);
  }
  const double t = SingleProducts(a + k, b + k, Count - k);
  const TLanes s = s0 + s1;
  return ((s[0] + s[1]) + (s[2] + s[3])) + t;
}

namespace {

// ProfileDot's sum written in place for fewer than eight entries, and
// ProfileDot called for more. Without a block of eight its partial sums stay
// +0 and their closing sum is +0, so the sum is +0 + the single products.
// Inlined only into routines built for the same processor levels as
// ProfileDot (ZQ_PROFILE_CLONES): there the compiler fuses the same products
// into the same sums as in ProfileDot's own copy, so the sum rounds as a
// call would.
__attribute__((always_inline)) inline double DotSum(const double* a, const double* b, int Count) {
  return Count < 8 ? 0.0 + ShortSingleProducts(a, b, Count) : ProfileDot(a, b, Count);
}

// Sum of A[r][j] * A[s][j] for j = lo..hi - 1 (nothing when lo >= hi).
inline double RowDot(VectRPtr r, VectRPtr s, int lo, int hi) {
  return hi > lo ? ProfileDot(&r[lo], &s[lo], hi - lo) : 0.0;
}

// The same sum with ProfileDot's own sum written in place (DotSum), for the
// routines built for ProfileDot's processor levels.
__attribute__((always_inline)) inline double InlineRowDot(VectRPtr r, VectRPtr s, int lo, int hi) {
  return hi > lo ? DotSum(&r[lo], &s[lo], hi - lo) : 0.0;
}

// Column i of the column routine, entry by entry: the pivot, then the rows
// below it. The inner products are RowDot's, written in place (Inline) or
// called. Returns false where a failed pivot ends the routine.
template <bool Inline>
__attribute__((always_inline)) inline bool FactorColumn(MatrRPtr A, int i, int& Status, VectIPtr First, VectIPtr Last,
                                                        bool StopAtFailure) {
  auto dot = [](VectRPtr r, VectRPtr s, int lo, int hi) __attribute__((always_inline)) {
    return Inline ? InlineRowDot(r, s, lo, hi) : RowDot(r, s, lo, hi);
  };
  VectRPtr ai = A[i];
  const int fi = First[i];
  const double d = ai[i] - dot(ai, ai, fi, i);
  if (d <= 1e-17) {
    Status = 1;
    if (StopAtFailure) return false;
    ai[i] = 0;
    for (int k = i + 1; k <= Last[i]; ++k)
      if (First[k] <= i) A[k][i] = 0;
    return true;
  }
  const double lii = std::sqrt(d);
  ai[i] = lii;
  for (int k = i + 1; k <= Last[i]; ++k) {
    const int fk = First[k];
    if (fk > i) continue;
    VectRPtr ak = A[k];
    ak[i] = (ak[i] - dot(ai, ak, std::max(fi, fk), i)) / lii;
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------- profiles

void RowProfileStarts(MatrRPtr A, int n, VectIPtr First) {
  for (int i = 1; i <= n; ++i) {
    VectRPtr r = A[i];
    int f = i;
    for (int j = 1; j < i; ++j)
      if (r[j] != 0) {
        f = j;
        break;
      }
    First[i] = f;
  }
}

void PatternColumnEnds(MatrRPtr A, int n, VectIPtr Last) {
  for (int i = 1; i <= n; ++i) {
    int l = i;
    for (int j = n; j > i; --j)
      if (A[j][i] != 0) {
        l = j;
        break;
      }
    Last[i] = l;
  }
}

// Row i reaches the columns max(First[i], 1) .. i, so column j ends in the
// last row i >= j whose profile starts at or before j; a column no row
// reaches keeps its value. One sweep from the right: a row passed over for
// column j starts after j and so after every column left of it too.
void ProfileColumnEnds(int n, VectIPtr First, VectIPtr Last) {
  int i = n;
  for (int j = n; j >= 1; --j) {
    while (i >= j && std::max(First[i], 1) > j) --i;
    if (i >= j) Last[j] = i;
  }
}

void SpreadProfileStarts(int n, VectIPtr Src, VectIPtr Dst) {
  for (int i = 1; i <= n; ++i)
    for (int j = std::max(Src[i], 1); j <= i; ++j) Dst[j] = Src[i];
}

// ------------------------------------------------------- profile Cholesky


namespace {

// Columns factorised together where the rows below reach all of them: each
// such row is read once for the panel instead of once a column.
constexpr int kPanel = kCholeskyPanel;
// The shortest row part left of a panel for which the panel pays.
constexpr int kPanelLeast = 32;

// The sum ProfileDot gives for the eight elements of a block: the two groups
// of four lanes, each element added to its lane.
inline void AddBlock(TLanes& s0, TLanes& s1, const double* a, const double* b) {
  s0 += LoadLanes(a) * LoadLanes(b);
  s1 += LoadLanes(a + 4) * LoadLanes(b + 4);
}

inline double EndSum(const TLanes& s0, const TLanes& s1, double t) {
  const TLanes s = s0 + s1;
  return ((s[0] + s[1]) + (s[2] + s[3])) + t;
}

// Row x's entries in the panel's columns: x[Before + j] for j = 0..7, each
// (x[c] - ProfileDot(y_j, x, c)) / y_j[c] with c = Before + j and y_j the
// j-th pivot row, all vectors from one common first column (index 0). The
// blocks of eight before the panel are summed once for four columns at a
// time; every entry gets ProfileDot's sums in ProfileDot's order, so the
// result is the sequential routine's to the bit.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
ZQ_PROFILE_CLONES
#endif
void PanelRow(double* x, const double* const* y, int Before) {
  const int head = Before & ~7;
  TLanes s0[kPanel], s1[kPanel];
  for (int g = 0; g < kPanel; g += 4) {
    const double *y0 = y[g], *y1 = y[g + 1], *y2 = y[g + 2], *y3 = y[g + 3];
    TLanes a0 = {0, 0, 0, 0}, b0 = a0, a1 = a0, b1 = a0, a2 = a0, b2 = a0, a3 = a0, b3 = a0;
    for (int m = 0; m < head; m += 8) {
      const TLanes xa = LoadLanes(x + m), xb = LoadLanes(x + m + 4);
      a0 += LoadLanes(y0 + m) * xa;
      b0 += LoadLanes(y0 + m + 4) * xb;
      a1 += LoadLanes(y1 + m) * xa;
      b1 += LoadLanes(y1 + m + 4) * xb;
      a2 += LoadLanes(y2 + m) * xa;
      b2 += LoadLanes(y2 + m + 4) * xb;
      a3 += LoadLanes(y3 + m) * xa;
      b3 += LoadLanes(y3 + m + 4) * xb;
    }
    s0[g] = a0, s1[g] = b0, s0[g + 1] = a1, s1[g + 1] = b1;
    s0[g + 2] = a2, s1[g + 2] = b2, s0[g + 3] = a3, s1[g + 3] = b3;
  }
  for (int j = 0; j < kPanel; ++j) {
    const int c = Before + j;
    const double* yj = y[j];
    const int blocks = c & ~7;
    if (blocks > head) AddBlock(s0[j], s1[j], yj + head, x + head);
    const double t = SingleProducts(yj + blocks, x + blocks, c - blocks);
    x[c] = (x[c] - (c > 0 ? EndSum(s0[j], s1[j], t) : 0.0)) / yj[c];
  }
}

// The pivot rows' blocks before Head side by side: block m / 8 of pivot row
// j at P[8 * (m + j)], the order in which PanelBlockSums reads them.
inline void PackPivotBlocks(const double* const* y, int Head, double* P) {
  for (int m = 0; m < Head; m += 8)
    for (int j = 0; j < kPanel; ++j) std::memcpy(P + 8 * (m + j), y[j] + m, 8 * sizeof(double));
}

// A thread's scratch of at least Bytes bytes starting on a cache line,
// kept in Store (Size its bytes) and grown when too small; its contents are
// left as they were.
constexpr size_t kScratchAlign = 64;
inline void* AlignedScratch(std::unique_ptr<unsigned char[]>& Store, size_t& Size, size_t Bytes) {
  if (Size < Bytes) {
    Store.reset(new unsigned char[Bytes + kScratchAlign]);
    Size = Bytes;
  }
  return Store.get() + (-reinterpret_cast<uintptr_t>(Store.get()) % kScratchAlign);
}

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && !defined(__SANITIZE_THREAD__)
#define ZQ_WIDE_PANEL_ROWS 1
// ProfileDot's eight partial sums in one register of eight lanes: lane l
// holds lane l of its first group of four (l < 4) or lane l - 4 of its
// second. Processors with registers this wide take the rows below a panel a
// few at a time (PanelRows); the others take them one by one (PanelRow).
typedef double TLanes8 __attribute__((vector_size(64)));

// The helpers that pass such values are only ever inlined, so the way a
// call would pass them does not matter.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
__attribute__((always_inline)) inline TLanes8 LoadLanes8(const double* p) {
  TLanes8 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Rows x_0 .. x_{R-1} against the panel's pivot rows y_j over the blocks of
// eight from From to To - 1 (all before Head): S[r][j] := the partial sums
// of ProfileDot(y_j, x_r, .) over the blocks before To, going on from those
// before From that S holds (zero sums for From 0). Each loaded block of a
// row serves all eight columns and each block of a pivot row all R rows;
// every sum still gets its products in ProfileDot's order, whatever R is
// and wherever the blocks are cut. The pivot rows come from Pack (block
// m / 8 of row j at Pack[8 * (m + j)]) when Packed. The rows
// Next[0 .. R - 1] (the rows that come next) are fetched into the cache
// meanwhile, and with the last blocks the rows' own entries in the panel's
// columns (after Head).
template <int R, bool Packed>
__attribute__((always_inline)) inline void PanelBlockSums(double* const* x, const double* const* y, int From, int To,
                                                          int Head, TLanes8 (*S)[kPanel], const double* const* Next,
                                                          const double* Pack) {
  TLanes8 acc[R][kPanel];
  for (int r = 0; r < R; ++r) {
    if (To == Head) {
      __builtin_prefetch(x[r] + Head);
      __builtin_prefetch(x[r] + Head + 8);
      __builtin_prefetch(x[r] + Head + 15);
    }
    for (int j = 0; j < kPanel; ++j) acc[r][j] = From > 0 ? S[r][j] : TLanes8{0, 0, 0, 0, 0, 0, 0, 0};
  }
  for (int m = From; m < To; m += 8) {
    TLanes8 xv[R];
#pragma GCC unroll 8
    for (int r = 0; r < R; ++r) {
      xv[r] = LoadLanes8(x[r] + m);
      __builtin_prefetch(Next[r] + m);
    }
#pragma GCC unroll 8
    for (int j = 0; j < kPanel; ++j) {
      TLanes8 yv = Packed ? LoadLanes8(Pack + 8 * (m + j)) : LoadLanes8(y[j] + m);
      // Loaded once into a register for all the rows, not once a row.
      __asm__("" : "+v"(yv));
#pragma GCC unroll 8
      for (int r = 0; r < R; ++r) acc[r][j] += yv * xv[r];
    }
  }
  for (int r = 0; r < R; ++r)
    for (int j = 0; j < kPanel; ++j) S[r][j] = acc[r][j];
}

// The rows whose ends go side by side.
constexpr int kPanelRowsMost = 24;

// Rows x[0 .. Rows - 1]'s entries in the panel's columns from their sums
// over the blocks before the panel (PanelBlockSums), the way PanelRow ends
// a row, one column after the other (the later columns use the row's
// entries just found): the block that holds the panel's start where the
// column reaches past it, ProfileDot's closing sum of the eight partial sums
// (given in Sum for the other columns), then the single products. The rows
// go side by side, so that the processor overlaps their chains of dependent
// sums and divisions. Built for the same processor levels as ProfileDot, so
// that the single products are added as ProfileDot adds them.
ZQ_PROFILE_CLONES
void PanelRowsEnd(double* const* x, int Rows, const double* const* y, int Before, const TLanes8 (*S)[kPanel],
                  const double (*Sum)[kPanel]) {
  const int head = Before & ~7;
  for (int j = 0; j < kPanel; ++j) {
    const int c = Before + j;
    const double* yj = y[j];
    const int blocks = c & ~7;
    for (int r = 0; r < Rows; ++r) {
      double* xr = x[r];
      double sum;
      if (blocks > head) {
        const TLanes8 s = S[r][j] + LoadLanes8(yj + head) * LoadLanes8(xr + head);
        const TLanes h = {s[0] + s[4], s[1] + s[5], s[2] + s[6], s[3] + s[7]};
        sum = (h[0] + h[1]) + (h[2] + h[3]);
      } else {
        sum = Sum[r][j];
      }
      const double t = SingleProducts(yj + blocks, xr + blocks, c - blocks);
      xr[c] = (xr[c] - (c > 0 ? sum + t : 0.0)) / yj[c];
    }
  }
}

// Sum[j] := ProfileDot's closing sum of the partial sums S[j] for the eight
// columns at once: ((s0 + s4) + (s1 + s5)) + ((s2 + s6) + (s3 + s7)), the
// same additions of the same pairs as one column at a time.
__attribute__((always_inline)) inline void CloseSums(const TLanes8* S, double* Sum) {
  typedef long long TIndex8 __attribute__((vector_size(64)));
  const TIndex8 lo = {0, 1, 2, 3, 8, 9, 10, 11}, hi = {4, 5, 6, 7, 12, 13, 14, 15};
  const TIndex8 even = {0, 2, 8, 10, 4, 6, 12, 14}, odd = {1, 3, 9, 11, 5, 7, 13, 15};
  // Lanes 0..3 of u[i] the four pair sums of column 2i, lanes 4..7 those of
  // column 2i + 1.
  TLanes8 u[4];
  for (int i = 0; i < 4; ++i)
    u[i] = __builtin_shuffle(S[2 * i], S[2 * i + 1], lo) + __builtin_shuffle(S[2 * i], S[2 * i + 1], hi);
  // Columns 0, 2, 1, 3 (and 4, 6, 5, 7) in pairs of lanes: the sums of the
  // first two and of the last two pair sums.
  const TLanes8 w0 = __builtin_shuffle(u[0], u[1], even) + __builtin_shuffle(u[0], u[1], odd);
  const TLanes8 w1 = __builtin_shuffle(u[2], u[3], even) + __builtin_shuffle(u[2], u[3], odd);
  // Columns 0, 2, 4, 6, 1, 3, 5, 7.
  const TLanes8 f = __builtin_shuffle(w0, w1, even) + __builtin_shuffle(w0, w1, odd);
  for (int j = 0; j < 4; ++j) Sum[2 * j] = f[j], Sum[2 * j + 1] = f[4 + j];
}

// The 8 x 8 block whose row i is In[i], as columns: Out[j] lane i = In[i]
// lane j.
__attribute__((always_inline)) inline void Transpose8(const TLanes8* In, TLanes8* Out) {
  typedef long long TIndex8 __attribute__((vector_size(64)));
  const TIndex8 even = {0, 8, 2, 10, 4, 12, 6, 14}, odd = {1, 9, 3, 11, 5, 13, 7, 15};
  const TIndex8 pairsLo = {0, 1, 8, 9, 4, 5, 12, 13}, pairsHi = {2, 3, 10, 11, 6, 7, 14, 15};
  const TIndex8 halfLo = {0, 1, 2, 3, 8, 9, 10, 11}, halfHi = {4, 5, 6, 7, 12, 13, 14, 15};
  TLanes8 t[8], u[8];
  for (int i = 0; i < 8; i += 2) {
    t[i] = __builtin_shuffle(In[i], In[i + 1], even);
    t[i + 1] = __builtin_shuffle(In[i], In[i + 1], odd);
  }
  // u[0..3]: columns 0 and 4, 1 and 5, 2 and 6, 3 and 7 of rows 0..3;
  // u[4..7] the same of rows 4..7.
  for (int h = 0; h < 8; h += 4) {
    u[h] = __builtin_shuffle(t[h], t[h + 2], pairsLo);
    u[h + 1] = __builtin_shuffle(t[h + 1], t[h + 3], pairsLo);
    u[h + 2] = __builtin_shuffle(t[h], t[h + 2], pairsHi);
    u[h + 3] = __builtin_shuffle(t[h + 1], t[h + 3], pairsHi);
  }
  for (int j = 0; j < 4; ++j) {
    Out[j] = __builtin_shuffle(u[j], u[j + 4], halfLo);
    Out[j + 4] = __builtin_shuffle(u[j], u[j + 4], halfHi);
  }
}

// Eight rows' entries in the panel's columns where the panel starts a block
// of eight (so that no column has a block of its own past the panel's
// start), from their partial sums S: the same sums, products and divisions
// as PanelRowsEnd, row i in lane i. ProfileDot's closing sum of each row's
// partial sums, ((s0 + s4) + (s1 + s5)) + ((s2 + s6) + (s3 + s7)), is taken
// for the eight rows at once, so that it lands in the rows' lanes. G groups
// of eight rows (x[8g ..], S[8g ..]) go side by side, so that the processor
// overlaps their chains of dependent divisions.
template <int G>
__attribute__((always_inline)) inline void EightRowsEnd(double* const* x, const double* const* y, int Before,
                                                        const TLanes8 (*S)[kPanel]) {
  typedef long long TIndex8 __attribute__((vector_size(64)));
  const TIndex8 lo = {0, 1, 2, 3, 8, 9, 10, 11}, hi = {4, 5, 6, 7, 12, 13, 14, 15};
  const TIndex8 even = {0, 2, 4, 6, 8, 10, 12, 14}, odd = {1, 3, 5, 7, 9, 11, 13, 15};
  TLanes8 s[G][kPanel], e[G][kPanel], rows[8];
  for (int g = 0; g < G; ++g) {
    const TLanes8(*Sg)[kPanel] = S + 8 * g;
    for (int j = 0; j < kPanel; ++j) {
      // p[i]: lanes 0..3 the four pair sums (s_l + s_(l+4)) of row 2i,
      // lanes 4..7 those of row 2i + 1.
      TLanes8 p[4];
      for (int i = 0; i < 4; ++i)
        p[i] = __builtin_shuffle(Sg[2 * i][j], Sg[2 * i + 1][j], lo) + __builtin_shuffle(Sg[2 * i][j], Sg[2 * i + 1][j], hi);
      // Per row the sums of its first two and of its last two pair sums.
      const TLanes8 q0 = __builtin_shuffle(p[0], p[1], even) + __builtin_shuffle(p[0], p[1], odd);
      const TLanes8 q1 = __builtin_shuffle(p[2], p[3], even) + __builtin_shuffle(p[2], p[3], odd);
      s[g][j] = __builtin_shuffle(q0, q1, even) + __builtin_shuffle(q0, q1, odd);
    }
    for (int i = 0; i < 8; ++i) rows[i] = LoadLanes8(x[8 * g + i] + Before);
    Transpose8(rows, e[g]);
  }
  for (int j = 0; j < kPanel; ++j) {
    const double* yj = y[j] + Before;
    const int paired = j & ~1;
#pragma GCC unroll 4
    for (int g = 0; g < G; ++g) {
      // SingleProducts over the row's entries found in the columns before j.
      TLanes8 t = {0, 0, 0, 0, 0, 0, 0, 0};
      for (int i = 0; i < paired; ++i) {
        TLanes8 product = yj[i] * e[g][i];
        __asm__("" : "+v"(product));
        t += product;
      }
      if (paired < j) t += yj[paired] * e[g][paired];
      e[g][j] = (e[g][j] - (Before + j > 0 ? s[g][j] + t : TLanes8{0, 0, 0, 0, 0, 0, 0, 0})) / yj[j];
    }
  }
  for (int g = 0; g < G; ++g) {
    Transpose8(e[g], rows);
    for (int i = 0; i < 8; ++i) std::memcpy(x[8 * g + i] + Before, &rows[i], sizeof rows[i]);
  }
}

// Count values of eight lanes of scratch, aligned for them, kept by the
// thread in Store (of Size values) for the next calls.
TLanes8* LaneScratch(std::unique_ptr<unsigned char[]>& Store, size_t& Size, size_t Count) {
  static_assert(sizeof(TLanes8) == kScratchAlign);
  return static_cast<TLanes8*>(AlignedScratch(Store, Size, Count * sizeof(TLanes8)));
}

// Rows x[0 .. Rows - 1] below the panel, all from one common first column
// with the pivot rows y, on a processor with registers of eight lanes: each
// as PanelRow gives it, to the bit. The rows go three at a time, so a block
// of a pivot row loaded once serves three rows and a block of a row all
// eight columns. With many rows the pivot rows' blocks before the panel are
// first copied side by side into one aligned stream, and the rows go
// through it in passes over parts that stay in the first level cache, their
// sums kept from one pass to the next.
__attribute__((target("arch=x86-64-v4"))) void WidePanelRows(double* const* x, int Rows, const double* const* y,
                                                             int Before, const double* Packed) {
  constexpr int kPass = 256;  // entries of a pivot row a pass
  const int head = Before & ~7;
  const bool packed = head >= 32 && (Packed ? Rows >= 3 : Rows >= 12);
  static thread_local std::unique_ptr<unsigned char[]> packStore, sumStore;
  static thread_local size_t packSize = 0, sumSize = 0;
  const double* P = Packed;
  if (packed && !P) {
    double* own = reinterpret_cast<double*>(LaneScratch(packStore, packSize, size_t(head)));
    PackPivotBlocks(y, head, own);
    P = own;
  }
  auto* S = reinterpret_cast<TLanes8(*)[kPanel]>(LaneScratch(sumStore, sumSize, size_t(Rows) * kPanel));
  const int pass = packed ? kPass : std::max(head, 8);
  for (int from = 0; from < head || from == 0; from += pass) {
    const int to = std::min(head, from + pass);
    for (int q = 0; q < Rows; q += 3) {
      // The next three rows to fetch meanwhile (the last ones again at the end).
      const double* next[3];
      for (int i = 0; i < 3; ++i) next[i] = x[std::min(q + 3 + i, Rows - 1)];
      double* const* xq = x + q;
      if (Rows - q >= 3) {
        if (packed)
          PanelBlockSums<3, true>(xq, y, from, to, head, S + q, next, P);
        else
          PanelBlockSums<3, false>(xq, y, from, to, head, S + q, next, P);
      } else if (Rows - q == 2) {
        PanelBlockSums<2, false>(xq, y, from, to, head, S + q, next, P);
      } else {
        PanelBlockSums<1, false>(xq, y, from, to, head, S + q, next, P);
      }
    }
  }
  double sum[kPanelRowsMost][kPanel];
  for (int r = 0; r < Rows; r += kPanelRowsMost) {
    const int rows = std::min(Rows - r, kPanelRowsMost);
    int q = 0;
    if (Before % 8 == 0) {
      for (; q + 24 <= rows; q += 24) EightRowsEnd<3>(x + r + q, y, Before, S + r + q);
      for (; q + 16 <= rows; q += 16) EightRowsEnd<2>(x + r + q, y, Before, S + r + q);
      for (; q + 8 <= rows; q += 8) EightRowsEnd<1>(x + r + q, y, Before, S + r + q);
    }
    if (q < rows) {
      for (int k = q; k < rows; ++k) CloseSums(S[r + k], sum[k]);
      PanelRowsEnd(x + r + q, rows - q, y, Before, S + r + q, sum + q);
    }
  }
}
// A panel's own rows x[0..7] (also its pivot rows), all from one common
// first column, the panel starting a block of eight at Head >= 8 after it:
// columns Head .. Head + 7 of each, column by column, as PanelOwnRows gives
// them to the bit. The rows' products over the blocks before the panel are
// summed for all pairs of rows at once (PanelBlockSums); each entry then
// closes its sums as ProfileDot does and adds the single products of the
// panel's columns before its own. Returns 0, or 1 + the panel column whose
// pivot is at or below 1e-17 (the columns before it done, nothing from it
// on touched).
__attribute__((target("arch=x86-64-v4"))) int WidePanelOwnRows(double* const* x, int Head) {
  alignas(64) TLanes8 S[kPanel][kPanel];
  const double* y[kPanel];
  for (int j = 0; j < kPanel; ++j) y[j] = x[j];
  PanelBlockSums<3, false>(x, y, 0, Head, Head, S, x, nullptr);
  PanelBlockSums<3, false>(x + 3, y, 0, Head, Head, S + 3, x + 3, nullptr);
  PanelBlockSums<2, false>(x + 6, y, 0, Head, Head, S + 6, x + 6, nullptr);
  auto closed = [&](int k, int c) {
    const TLanes8& s = S[k][c];
    const TLanes h = {s[0] + s[4], s[1] + s[5], s[2] + s[6], s[3] + s[7]};
    return ((h[0] + h[1]) + (h[2] + h[3])) + SingleProducts(x[c] + Head, x[k] + Head, c);
  };
  for (int c = 0; c < kPanel; ++c) {
    double* xc = x[c] + Head;
    const double d = xc[c] - closed(c, c);
    if (d <= 1e-17) return c + 1;
    xc[c] = std::sqrt(d);
    for (int k = c + 1; k < kPanel; ++k) x[k][Head + c] = (x[k][Head + c] - closed(k, c)) / xc[c];
  }
  return 0;
}
#pragma GCC diagnostic pop
#endif

// Whether the processor has the registers of eight lanes the wide kernels
// use (checked once).
__attribute__((always_inline)) inline bool WideRegisters() {
#ifdef ZQ_WIDE_PANEL_ROWS
  static const bool wide = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
           __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512bw");
  }();
  return wide;
#else
  return false;
#endif
}

// Rows x[0 .. Rows - 1] below the panel, all from one common first column
// with the pivot rows y: each as PanelRow gives it, to the bit. A row alone
// (as in a band, where each row starts a column later than the last) costs
// less in PanelRow itself.
// Packed, when given, holds the pivot rows' blocks before the panel's start
// as PackPivotBlocks lays them out.
void PanelRows(double* const* x, int Rows, const double* const* y, int Before, const double* Packed = nullptr) {
#ifdef ZQ_WIDE_PANEL_ROWS
  if (WideRegisters() && Rows > 1) {
    WidePanelRows(x, Rows, y, Before, Packed);
    return;
  }
#endif
  (void)Packed;
  for (int r = 0; r < Rows; ++r) PanelRow(x[r], y, Before);
}

// Entry (k, i) of the factor from the finished rows before it.
inline void FactorEntry(MatrRPtr A, VectIPtr First, int k, int i) {
  VectRPtr ai = A[i], ak = A[k];
  ak[i] = (ak[i] - RowDot(ai, ak, std::max(First[i], First[k]), i)) / ai[i];
}

// The partial sums of ProfileDot(y_j, x, .) over the blocks of eight
// before Head for the G columns y_0 .. y_{G-1}, from the common first
// column (index 0), into S0[j], S1[j].
template <int G>
__attribute__((always_inline)) inline void HeadBlockSums(const double* x, const double* const* y, int Head, TLanes* S0,
                                                         TLanes* S1) {
  TLanes a[G], b[G];
  for (int j = 0; j < G; ++j) a[j] = b[j] = TLanes{0, 0, 0, 0};
  for (int m = 0; m < Head; m += 8) {
    const TLanes xa = LoadLanes(x + m), xb = LoadLanes(x + m + 4);
#pragma GCC unroll 4
    for (int j = 0; j < G; ++j) {
      a[j] += LoadLanes(y[j] + m) * xa;
      b[j] += LoadLanes(y[j] + m + 4) * xb;
    }
  }
  for (int j = 0; j < G; ++j) S0[j] = a[j], S1[j] = b[j];
}

// The most rows RunRows takes side by side.
constexpr int kRunRowsMost = 8;

// PanelRow for W (1 .. kPanel) columns and R (1 .. kRunRowsMost) rows: row
// x_r's entries x_r[Before + j] for j = 0 .. W - 1, each (x_r[c] -
// ProfileDot(y_j, x_r, c)) / y_j[c] with c = Before + j, all vectors from
// one common first column (index 0). The blocks before the columns are
// summed once for up to four columns at a time; then the rows' entries go
// column by column, the rows side by side, so that the processor overlaps
// their chains of dependent sums and divisions (each entry needs the row's
// entries just found). Every entry gets ProfileDot's sums in ProfileDot's
// order.
template <int W>
__attribute__((always_inline)) inline void RunRowsOf(double* const* x, int R, const double* const* y, int Before) {
  const int head = Before & ~7;
  TLanes s0[kRunRowsMost][W], s1[kRunRowsMost][W];
  for (int r = 0; r < R; ++r) {
    HeadBlockSums<(W < 4 ? W : 4)>(x[r], y, head, s0[r], s1[r]);
    if constexpr (W > 4) HeadBlockSums<W - 4>(x[r], y + 4, head, s0[r] + 4, s1[r] + 4);
  }
  for (int j = 0; j < W; ++j) {
    const int c = Before + j;
    const double* yj = y[j];
    const int blocks = c & ~7;
    for (int r = 0; r < R; ++r) {
      double* xr = x[r];
      if (blocks > head) AddBlock(s0[r][j], s1[r][j], yj + head, xr + head);
      const double t = SingleProducts(yj + blocks, xr + blocks, c - blocks);
      xr[c] = (xr[c] - (c > 0 ? EndSum(s0[r][j], s1[r][j], t) : 0.0)) / yj[c];
    }
  }
}

// RunRowsOf for a count W from 1 to kPanel known when called. Built for the
// same processor levels as ProfileDot, so that its sums round as a call of
// ProfileDot would.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
ZQ_PROFILE_CLONES
#endif
void RunRows(double* const* x, int R, const double* const* y, int W, int Before) {
  switch (W) {
    case 1: RunRowsOf<1>(x, R, y, Before); break;
    case 2: RunRowsOf<2>(x, R, y, Before); break;
    case 3: RunRowsOf<3>(x, R, y, Before); break;
    case 4: RunRowsOf<4>(x, R, y, Before); break;
    case 5: RunRowsOf<5>(x, R, y, Before); break;
    case 6: RunRowsOf<6>(x, R, y, Before); break;
    case 7: RunRowsOf<7>(x, R, y, Before); break;
    default: RunRowsOf<8>(x, R, y, Before); break;
  }
}

// The panel columns p .. p + kPanel - 1 that row k reaches (bit c - p), as
// FactorEntry takes them.
inline unsigned PanelColumnsOfRow(VectIPtr First, VectIPtr Last, int k, int p) {
  unsigned m = 0;
  for (int c = p; c < p + kPanel; ++c)
    if (k <= Last[c] && First[k] <= c) m |= 1u << (c - p);
  return m;
}

// The rows K[0 .. R - 1] (R <= kRunRowsMost), which all start at one
// column and reach the same panel columns (Columns, as PanelColumnsOfRow
// gives them), in the panel's columns p .. p + kPanel - 1: each entry as
// FactorEntry gives it, to the bit, for rows that cannot go with the
// others (their first column differs from the pivots'). The columns go in
// runs that share the first column of their inner products with the rows,
// max(First[k], First[c]), each run through RunRows, so that a row's blocks
// before the run are read once for the run's columns.
void PanelEntriesOfRows(MatrRPtr A, VectIPtr First, const int* K, int R, unsigned Columns, int p) {
  const int end = p + kPanel, fk = First[K[0]];
  double* x[kRunRowsMost];
  for (int c = p; c < end;) {
    if (!(Columns >> (c - p) & 1)) {
      ++c;
      continue;
    }
    const int lo = std::max(fk, int(First[c]));
    const double* y[kPanel];
    int w = 0;
    for (; c + w < end && (Columns >> (c + w - p) & 1) && std::max(fk, int(First[c + w])) == lo; ++w)
      y[w] = &A[c + w][lo];
    for (int r = 0; r < R; ++r) x[r] = &A[K[r]][lo];
    RunRows(x, R, y, w, c - lo);
    c += w;
  }
}

// The pivot rows of the panel at column p packed for the rows whose common
// first column with them is Lo (Blocks null: none packed).
struct TPanelPack {
  int Lo = 0;
  const double* Blocks = nullptr;
};

// PanelRowsBelow, with the pivot rows' blocks taken from Pack for the rows
// it was packed for.
void SweepRowsBelow(MatrRPtr A, VectIPtr First, VectIPtr Last, int p, int From, int To, const TPanelPack& Pack) {
  const int end = p + kPanel;
  // Whole rows go to the kernel together, as long as their first column is
  // the same.
  static thread_local std::vector<double*> x;
  x.clear();
  int groupLo = 0;
  auto sweep = [&] {
    if (x.empty()) return;
    const double* y[kPanel];
    for (int j = 0; j < kPanel; ++j) y[j] = &A[p + j][groupLo];
    PanelRows(x.data(), int(x.size()), y, p - groupLo, Pack.Blocks && Pack.Lo == groupLo ? Pack.Blocks : nullptr);
    x.clear();
  };
  // Every other call goes up the rows: the rows the last call left in the
  // cache come first.
  static thread_local bool upwards = false;
  upwards = !upwards;
  // The rows every panel column reaches, and the latest first column of
  // the pivot rows.
  int reach = To, pivotFirst = First[p];
  for (int c = p; c < end; ++c) reach = std::min(reach, Last[c]), pivotFirst = std::max(pivotFirst, First[c]);
  // The rows that cannot go with the others, a few of one start and the
  // same panel columns at a time.
  int single[kRunRowsMost], singles = 0;
  unsigned singleColumns = 0;
  auto entries = [&] {
    if (singles > 0) PanelEntriesOfRows(A, First, single, singles, singleColumns, p);
    singles = 0;
  };
  for (int t = From; t <= To; ++t) {
    const int k = upwards ? From + To - t : t;
    // A row that starts after the panel has nothing in it.
    if (First[k] >= end) continue;
    // The sweep needs one common first column for the row and all the
    // pivots, and the row in every column's reach.
    const int lo = std::max(First[k], First[p]);
    bool whole = First[k] <= p;
    if (whole && (k > reach || First[k] < pivotFirst))
      for (int c = p; c < end && whole; ++c) whole = k <= Last[c] && std::max(First[k], First[c]) == lo;
    if (!whole) {
      const unsigned columns = PanelColumnsOfRow(First, Last, k, p);
      if (!columns) continue;
      if (singles > 0 && (singles == kRunRowsMost || First[k] != First[single[0]] || columns != singleColumns))
        entries();
      single[singles++] = k;
      singleColumns = columns;
      continue;
    }
    if (!x.empty() && lo != groupLo) sweep();
    groupLo = lo;
    x.push_back(&A[k][lo]);
  }
  entries();
  sweep();
}

}  // namespace

void PanelRowsBelow(MatrRPtr A, VectIPtr First, VectIPtr Last, int p, int From, int To) {
  SweepRowsBelow(A, First, Last, p, From, To, TPanelPack{});
}

int PanelOwnRows(MatrRPtr A, VectIPtr First, VectIPtr Last, int p, int End) {
  for (int c = p; c < End; ++c) {
    VectRPtr ac = A[c];
    const double d = ac[c] - RowDot(ac, ac, First[c], c);
    if (d <= 1e-17) return c;
    ac[c] = std::sqrt(d);
    for (int k = c + 1; k < End; ++k)
      if (k <= Last[c] && First[k] <= c) FactorEntry(A, First, k, c);
  }
  return 0;
}

namespace {

// PanelOwnRows for the panel at p (a whole panel): through WidePanelOwnRows
// where the processor has registers of eight lanes and the panel's rows all
// start at one column, a multiple of eight before it, and reach each other.
int OwnRows(MatrRPtr A, VectIPtr First, VectIPtr Last, int p) {
#ifdef ZQ_WIDE_PANEL_ROWS
  const int lo = First[p], head = p - lo;
  bool wide = WideRegisters() && head >= 8 && head % 8 == 0;
  for (int c = p; c < p + kPanel && wide; ++c) wide = First[c] == lo && Last[c] >= p + kPanel - 1;
  if (wide) {
    double* x[kPanel];
    for (int j = 0; j < kPanel; ++j) x[j] = &A[p + j][lo];
    const int failed = WidePanelOwnRows(x, head);
    return failed ? p + failed - 1 : 0;
  }
#endif
  return PanelOwnRows(A, First, Last, p, p + kPanel);
}

}  // namespace

void PanelColumnsBelow(MatrRPtr A, VectIPtr First, VectIPtr Last, int p, int Upto, int From, int To) {
  for (int k = From; k <= To; ++k)
    for (int j = p; j < Upto; ++j)
      if (k <= Last[j] && First[k] <= j) FactorEntry(A, First, k, j);
}

namespace {

// Columns p .. p + kPanel - 1 for every row: the panel's own rows column by
// column, then the rows below, each in one sweep. Returns 0, or the column
// whose pivot failed; then the columns before it are finished in every row,
// and nothing of that column or after it is touched.
int FactorPanel(MatrRPtr A, VectIPtr First, VectIPtr Last, int p) {
  const int end = p + kPanel;  // the first row below the panel
  int below = end - 1;         // the last row that reaches a panel column
  for (int c = p; c < end; ++c) below = std::max(below, Last[c]);
  if (const int failed = OwnRows(A, First, Last, p)) {
    PanelColumnsBelow(A, First, Last, p, failed, end, below);
    return failed;
  }
  if (below >= end) PanelRowsBelow(A, First, Last, p, end, below);
  return 0;
}

// A panel at column p that FactorPanel takes (else the columns go one by one).
inline bool PanelFits(int n, VectIPtr First, VectIPtr Last, int p) {
  return p + kPanel - 1 <= n && p - First[p] >= kPanelLeast && Last[p] >= p + kPanel;
}

// The last row that reaches a column of the panel at p, or the panel's last
// row when none below does.
inline int PanelReach(VectIPtr Last, int p) {
  int below = p + kPanel - 1;
  for (int c = p; c < p + kPanel; ++c) below = std::max(below, int(Last[c]));
  return below;
}

// Where the rows below a panel are long and many, they leave the caches
// between one panel and the next, and reading them again for every panel
// costs more than the products themselves. A stretch of several panels is
// therefore taken at once: its own rows first, panel after panel, then the
// rows below it a few at a time, each few getting the stretch's panels one
// after the other while they stay in the cache. Every entry is computed as
// FactorPanel computes it (the rows below a panel are independent of one
// another, and a row has its panels in their order), so the factor is the
// same to the bit.
constexpr int kStretchMost = 8;      // panels in a stretch
constexpr int kStretchRows = 24;     // rows below taken together
constexpr int kStretchBytes = 1 << 19;  // pivot blocks of a stretch kept packed
constexpr double kStretchBelowBytes = 1 << 18;  // the rows below a panel that make a stretch pay

// The panels (at most kStretchMost) from column p on to take together: 0
// when no panel fits at p, 1 when the panel at p is better taken alone.
int StretchPanels(int n, VectIPtr First, VectIPtr Last, int p) {
  if (!PanelFits(n, First, Last, p)) return 0;
  if (!WideRegisters()) return 1;
  const int head = p - First[p];
  // Rows below that stay in the cache from one panel to the next anyway.
  if (Last[p] - p < 2 * kStretchRows + kStretchMost * kPanel ||
      double(Last[p] - p) * double(head) * sizeof(double) < kStretchBelowBytes)
    return 1;
  const int most = std::clamp(kStretchBytes / int(sizeof(double) * kPanel * std::max(head, 1)), 1, kStretchMost);
  int g = 1;
  while (g < most && PanelFits(n, First, Last, p + g * kPanel)) ++g;
  return g;
}

// Columns p .. p + G * kPanel - 1 (G panels that each fit) for every row, as
// G calls of FactorPanel give them. Returns 0, or the column whose pivot
// failed; then the columns before it are finished in every row, and nothing
// of that column or after it is touched.
int FactorStretch(MatrRPtr A, VectIPtr First, VectIPtr Last, int p, int G) {
  const int end = p + G * kPanel;  // the first row below the stretch
  int reach[kStretchMost];
  for (int g = 0; g < G; ++g) reach[g] = PanelReach(Last, p + g * kPanel);
  // The pivot rows' blocks of every panel, packed once for all the rows
  // that start with or before them, as soon as the panel's own rows are
  // factorised.
  static thread_local std::unique_ptr<unsigned char[]> packStore;
  static thread_local size_t packSize = 0;
  // A panel's pivot rows are packed from the latest first column among
  // them (a row that starts after the panel's first row holds nothing
  // before its own start), the blocks of eight before the panel: none
  // when a pivot row starts inside the panel.
  auto pivotFirst = [&](int q) {
    int lo = First[q];
    for (int j = 1; j < kPanel; ++j) lo = std::max(lo, int(First[q + j]));
    return lo;
  };
  auto packedHead = [&](int q, int Lo) { return std::max(q - Lo, 0) & ~7; };
  size_t entries = 0;
  for (int g = 0; g < G; ++g) {
    const int q = p + g * kPanel;
    entries += size_t(kPanel) * size_t(packedHead(q, pivotFirst(q)));
  }
  // Left unset: every entry read is written first.
  double* at = static_cast<double*>(AlignedScratch(packStore, packSize, entries * sizeof(double)));
  TPanelPack pack[kStretchMost];
  // The stretch's own rows, panel after panel.
  for (int g = 0; g < G; ++g) {
    const int q = p + g * kPanel;
    if (const int failed = OwnRows(A, First, Last, q)) {
      // The rows below the stretch get the panels before, then the columns
      // before the failed one, as FactorPanel leaves them.
      for (int h = 0; h < g; ++h)
        if (reach[h] >= end) SweepRowsBelow(A, First, Last, p + h * kPanel, end, reach[h], pack[h]);
      PanelColumnsBelow(A, First, Last, q, failed, q + kPanel, reach[g]);
      return failed;
    }
    const int lo = pivotFirst(q), head = packedHead(q, lo);
    const double* y[kPanel];
    for (int j = 0; j < kPanel; ++j) y[j] = &A[q + j][lo];
    PackPivotBlocks(y, head, at);
    pack[g] = TPanelPack{lo, at};
    at += size_t(kPanel) * size_t(head);
    if (q + kPanel < end) SweepRowsBelow(A, First, Last, q, q + kPanel, std::min(end - 1, reach[g]), pack[g]);
  }
  // The rows below, a few at a time through all the panels.
  int below = end - 1;
  for (int g = 0; g < G; ++g) below = std::max(below, reach[g]);
  for (int from = end; from <= below; from += kStretchRows)
    for (int g = 0; g < G; ++g) {
      const int to = std::min(from + kStretchRows - 1, reach[g]);
      if (to >= from) SweepRowsBelow(A, First, Last, p + g * kPanel, from, to, pack[g]);
    }
  return 0;
}

}  // namespace

// ------------------------------------------------------ large full blocks

#ifdef ZQ_WIDE_PANEL_ROWS
namespace {

// Where many rows at the end of the matrix all start at one column, the
// work grows as the cube of their number and the inner products are long.
// There the columns go in micro-panels of kDenseWidth: for eight rows at a
// time each entry of the micro-panel keeps its own lane, and the products
// of the rows' entries (broadcast) with the pivot rows (packed side by
// side, one column of them per lane) are summed a chunk at a time, each
// multiplied and added in one rounding, and each chunk's sum is taken off
// the entry in turn. Then the entries among
// the micro-panel's columns are taken off in column order and the entry is
// scaled by the pivot's reciprocal. These sums go in another order than
// ProfileDot's, so the factor agrees with the column routine's to rounding
// (backward errors of the same size), not to the bit.
constexpr int kDenseWidth = 24;  // a micro-panel's columns: three registers of eight lanes
constexpr int kDenseRows = 8;    // rows a kernel call
constexpr int kDenseBlock = 96;  // columns whose rows below go through together
constexpr int kDenseLeast = 256;  // rows of one start that make the kernel pay

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

// T[r][v] := lanes 8v .. 8v + 7 of x_r[Q ..] less the products x_r[m] *
// P[24 m + 8v + lane] for m = 0 .. Q - 1; only the lanes of Mask[r][v] are
// read (the others start at 0). The products of kDenseChunk entries at a
// time are added one after the other, each multiplied and added in one
// rounding, and their sum is then subtracted: for long rows the rounding
// errors grow with the chunk and the number of chunks, not with the row.
// Only the first V registers of each row are formed (the rest of T is left
// as it was).
constexpr int kDenseChunk = 128;
template <int V = 3>
__attribute__((target("arch=x86-64-v4"), always_inline)) inline void DenseSums(const double* const* x, int Q,
                                                                               const double* P,
                                                                               const __mmask8 (*Mask)[3],
                                                                               TLanes8 (*T)[3]) {
  for (int r = 0; r < kDenseRows; ++r)
    for (int v = 0; v < V; ++v) T[r][v] = _mm512_maskz_loadu_pd(Mask[r][v], x[r] + Q + 8 * v);
  const double *x0 = x[0], *x1 = x[1], *x2 = x[2], *x3 = x[3], *x4 = x[4], *x5 = x[5], *x6 = x[6], *x7 = x[7];
  for (int from = 0; from < Q; from += kDenseChunk) {
    const int to = std::min(Q, from + kDenseChunk);
    __m512d acc[kDenseRows][V];
    for (int r = 0; r < kDenseRows; ++r)
      for (int v = 0; v < V; ++v) acc[r][v] = _mm512_setzero_pd();
#pragma GCC unroll 2
    for (int m = from; m < to; ++m) {
      const double* pm = P + kDenseWidth * m;
      __m512d b[V];
      for (int v = 0; v < V; ++v) b[v] = _mm512_load_pd(pm + 8 * v);
      const double a[kDenseRows] = {x0[m], x1[m], x2[m], x3[m], x4[m], x5[m], x6[m], x7[m]};
#pragma GCC unroll 8
      for (int r = 0; r < kDenseRows; ++r) {
        const __m512d s = _mm512_set1_pd(a[r]);
        for (int v = 0; v < V; ++v) acc[r][v] = _mm512_fmadd_pd(s, b[v], acc[r][v]);
      }
    }
    for (int r = 0; r < kDenseRows; ++r)
      for (int v = 0; v < V; ++v) T[r][v] = _mm512_sub_pd(T[r][v], acc[r][v]);
  }
}

// The lanes of a micro-panel of width W in its register v.
inline __mmask8 PanelLanes(int W, int v) { return __mmask8((1u << std::clamp(W - 8 * v, 0, 8)) - 1); }

// P[24 m + j] := x_j[m] for m < Q and j < W, 0 for the columns j >= W:
// the micro-panel's pivot rows side by side. P starts on a cache line.
__attribute__((target("arch=x86-64-v4"))) void DensePack(const double* const* x, int Q, int W, double* P) {
  const TLanes8 zero = {0, 0, 0, 0, 0, 0, 0, 0};
  for (int g = 0; g < 3; ++g) {
    int m = 0;
    for (; m + 8 <= Q; m += 8) {
      TLanes8 in[8], out[8];
      for (int i = 0; i < 8; ++i) in[i] = 8 * g + i < W ? LoadLanes8(x[8 * g + i] + m) : zero;
      Transpose8(in, out);
      for (int i = 0; i < 8; ++i) _mm512_store_pd(P + kDenseWidth * (m + i) + 8 * g, out[i]);
    }
    for (; m < Q; ++m)
      for (int i = 0; i < 8; ++i) P[kDenseWidth * m + 8 * g + i] = 8 * g + i < W ? x[8 * g + i][m] : 0.0;
  }
}

// Rows x[0 .. Rows - 1] (Rows <= 8, each from the common first column)
// below the micro-panel at offset Q of width W: their entries in its
// columns, from its packed pivot rows P, its factorised own rows D (row c,
// column j at D[24 c + j], 0 outside the strict lower triangle) and the
// reciprocals Inv of its pivots (1 past W). Row r goes in lane r, so that
// the column order within the micro-panel is the same for all eight.
__attribute__((target("arch=x86-64-v4"))) void DenseRowGroup(double* const* x, int Rows, int Q, int W,
                                                             const double* P, const double* D, const double* Inv) {
  const double* xr[kDenseRows];
  __mmask8 mask[kDenseRows][3];
  for (int r = 0; r < kDenseRows; ++r) {
    xr[r] = x[std::min(r, Rows - 1)];
    for (int v = 0; v < 3; ++v) mask[r][v] = PanelLanes(W, v);
  }
  TLanes8 t[kDenseRows][3], e[kDenseWidth], rows[8];
  DenseSums(xr, Q, P, mask, t);
  for (int v = 0; v < 3; ++v) {
    for (int r = 0; r < 8; ++r) rows[r] = t[r][v];
    Transpose8(rows, e + 8 * v);
  }
#pragma GCC unroll 24
  for (int j = 0; j < kDenseWidth; ++j) {
    e[j] *= Inv[j];
#pragma GCC unroll 24
    for (int c = j + 1; c < kDenseWidth; ++c) e[c] = _mm512_fnmadd_pd(e[j], _mm512_set1_pd(D[kDenseWidth * c + j]), e[c]);
  }
  for (int v = 0; v < 3; ++v) {
    Transpose8(e + 8 * v, rows);
    for (int r = 0; r < Rows; ++r) _mm512_mask_storeu_pd(x[r] + Q + 8 * v, mask[0][v], rows[r]);
  }
}

// The micro-panel's own rows x[0 .. W - 1] (from the common first column)
// in its columns, at offset Q: column by column, each entry as DenseRowGroup
// gives the rows below. D and Inv get the factorised rows and reciprocals
// as DenseRowGroup reads them. Returns false, with nothing written to the
// rows, where a pivot is at or below 1e-17.
__attribute__((target("arch=x86-64-v4"))) bool DenseDiagonal(double* const* x, int Q, int W, const double* P,
                                                             double* D, double* Inv) {
  alignas(64) double S[kDenseWidth][kDenseWidth];
  for (int g = 0; g * 8 < W; ++g) {
    const double* xr[kDenseRows];
    __mmask8 mask[kDenseRows][3];
    for (int r = 0; r < kDenseRows; ++r) {
      const int row = std::min(8 * g + r, W - 1);
      xr[r] = x[row];
      // A row holds the columns up to its diagonal.
      for (int v = 0; v < 3; ++v) mask[r][v] = PanelLanes(std::min(W, row + 1), v);
    }
    // Rows 8g .. 8g + 7 reach no column past 8g + 7.
    TLanes8 t[kDenseRows][3] = {};
    if (g == 0)
      DenseSums<1>(xr, Q, P, mask, t);
    else if (g == 1)
      DenseSums<2>(xr, Q, P, mask, t);
    else
      DenseSums<3>(xr, Q, P, mask, t);
    for (int r = 0; r < kDenseRows && 8 * g + r < W; ++r)
      for (int v = 0; v < 3; ++v) _mm512_store_pd(&S[8 * g + r][8 * v], t[r][v]);
  }
  std::fill_n(D, kDenseWidth * kDenseWidth, 0.0);
  std::fill_n(Inv, kDenseWidth, 1.0);
  for (int c = 0; c < W; ++c) {
    double* dc = D + kDenseWidth * c;
    for (int r = c; r < W; ++r) {
      double* dr = D + kDenseWidth * r;
      double s = S[r][c];
      for (int j = 0; j < c; ++j) s = std::fma(-dr[j], dc[j], s);
      if (r > c) {
        dr[c] = s * Inv[c];
        continue;
      }
      if (s <= 1e-17) return false;
      dc[c] = std::sqrt(s);
      Inv[c] = 1.0 / dc[c];
    }
  }
  for (int r = 0; r < W; ++r) std::copy_n(D + kDenseWidth * r, r + 1, x[r] + Q);
  for (int c = 0; c < W; ++c) D[kDenseWidth * c + c] = 0;
  return true;
}

#pragma GCC diagnostic pop

// Columns From .. n of rows From .. n, all of which start at column Lo
// (Lo <= From), the columns before From finished in them. Returns 0, or the
// first column of the micro-panel whose own rows meet a pivot at or below
// 1e-17: then the columns before it are finished in every row, and nothing
// from it on is touched. Progress, when given, moves every tenth column.
int WideDenseColumns(MatrRPtr A, int n, int Lo, int From, TProcessIndicator* Progress) {
  constexpr int kPanels = kDenseBlock / kDenseWidth;
  static thread_local std::vector<double*> rows;
  rows.resize(size_t(n - From + 1));
  for (int k = From; k <= n; ++k) rows[size_t(k - From)] = &A[k][Lo];
  // row(k): the rows from k on, each from column Lo.
  auto row = [&](int k) { return rows.data() + (k - From); };
  static thread_local std::unique_ptr<unsigned char[]> packStore, tableStore;
  static thread_local size_t packSize = 0, tableSize = 0;
  const size_t stride = size_t(kDenseWidth) * size_t(n - Lo + 1);
  auto* packs = static_cast<double*>(AlignedScratch(packStore, packSize, kPanels * stride * sizeof(double)));
  auto* tables = static_cast<double*>(
      AlignedScratch(tableStore, tableSize, kPanels * (kDenseWidth * kDenseWidth + kDenseWidth) * sizeof(double)));
  double* D[kPanels];
  double* Inv[kPanels];
  for (int p = 0; p < kPanels; ++p) {
    D[p] = tables + p * (kDenseWidth * kDenseWidth + kDenseWidth);
    Inv[p] = D[p] + kDenseWidth * kDenseWidth;
  }
  // Rows From .. To (To >= From) through micro-panels 0 .. Panels - 1 of the
  // block at c0, eight rows at a time.
  auto below = [&](int c0, int Panels, int From, int To) {
    for (int k = From; k <= To; k += kDenseRows)
      for (int p = 0; p < Panels; ++p) {
        const int q = c0 + p * kDenseWidth;
        DenseRowGroup(row(k), std::min(kDenseRows, To + 1 - k), q - Lo, std::min(kDenseWidth, n + 1 - q),
                      packs + p * stride, D[p], Inv[p]);
      }
  };
  for (int c0 = From; c0 <= n; c0 += kDenseBlock) {
    const int c1 = std::min(n + 1, c0 + kDenseBlock);
    int panels = 0;
    for (int q = c0; q < c1; q += kDenseWidth, ++panels) {
      const int W = std::min(kDenseWidth, c1 - q), Q = q - Lo;
      double* P = packs + panels * stride;
      DensePack(row(q), Q, W, P);
      if (!DenseDiagonal(row(q), Q, W, P, D[panels], Inv[panels])) {
        if (c1 <= n && panels > 0) below(c0, panels, c1, n);
        return q;
      }
      for (int k = q + W; k < c1; k += kDenseRows)
        DenseRowGroup(row(k), std::min(kDenseRows, c1 - k), Q, W, P, D[panels], Inv[panels]);
    }
    if (c1 <= n) below(c0, panels, c1, n);
    if (Progress)
      for (int c = c0; c < c1; ++c)
        if (c % 10 == 1) Progress->SetPBPosition(c);
  }
  return 0;
}

}  // namespace
#endif

namespace {

// The first column of the rows at the end that all start at one column
// (at or before themselves) and reach the last row, when they are many
// enough for WideDenseColumns on this processor; else 0.
int DenseTailStart(int n, VectIPtr First, VectIPtr Last) {
#ifdef ZQ_WIDE_PANEL_ROWS
  if (n < kDenseLeast || !WideRegisters()) return 0;
  const int lo = First[n];
  if (lo < 1) return 0;
  int k = n;
  while (k > 1 && k - 1 >= lo && First[k - 1] == lo && Last[k - 1] >= n) --k;
  return n - k + 1 >= kDenseLeast ? k : 0;
#else
  (void)n, (void)First, (void)Last;
  return 0;
#endif
}

}  // namespace

namespace {

// Orders up to this take the small-matrix routines below: no panel is ever
// formed there (a panel needs rows reaching kPanelLeast columns back), and
// the inner products are short, so a call for each would cost more than the
// products.
constexpr int kSmallProfile = kPanelLeast;

// ProfileCholeskyColumns without panels or progress for an order up to
// kSmallProfile: the same entries in the same order, each inner product
// ProfileDot's own sum inlined (DotSum), so every entry is the same to the
// bit. Outside the sums the routine only subtracts, divides and takes roots,
// which the processor level does not change.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
ZQ_PROFILE_CLONES
#endif
void SmallProfileCholesky(MatrRPtr A, int n, int& Status, VectIPtr First, VectIPtr Last, bool StopAtFailure) {
  Status = 0;
  for (int i = 1; i <= n; ++i)
    if (!FactorColumn<true>(A, i, Status, First, Last, StopAtFailure)) return;
}

// The forward part of ProfileCholeskySubstituteMulti: y := L^-1 y for the
// NRhs vectors Y, row by row, the sums inlined (Inline) or through
// ProfileDot. Returns the row whose diagonal entry is below 1e-20 in size
// (the rows before it done, its vectors' entries reduced but not divided),
// or 0.
template <bool Inline>
__attribute__((always_inline)) inline int ProfileForward(MatrRPtr L, const VectRPtr* Y, int NRhs, int n,
                                                         VectIPtr First) {
  for (int i = 1; i <= n; ++i) {
    VectRPtr li = L[i];
    const int fi = First[i];
    if (i > fi)
      for (int c = 0; c < NRhs; ++c) {
        VectRPtr y = Y[c];
        y[i] -= Inline ? DotSum(&li[fi], &y[fi], i - fi) : ProfileDot(&li[fi], &y[fi], i - fi);
      }
    if (std::fabs(li[i]) < 1e-20) return i;
    for (int c = 0; c < NRhs; ++c) Y[c][i] /= li[i];
  }
  return 0;
}

// The forward part for an order up to kSmallProfile, the sums inlined as in
// SmallProfileCholesky.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
ZQ_PROFILE_CLONES
#endif
int SmallProfileForward(MatrRPtr L, const VectRPtr* Y, int NRhs, int n, VectIPtr First) {
  return ProfileForward<true>(L, Y, NRhs, n, First);
}

}  // namespace

namespace {

// The column routine; with Dense, the rows at the end that all start at one
// column go through WideDenseColumns where they are many.
void FactorColumns(MatrRPtr A, int n, int& Status, VectIPtr First, VectIPtr Last, TProcessIndicator* Progress,
                   bool StopAtFailure, bool Dense) {
  if (n <= kSmallProfile && !Progress) {
    SmallProfileCholesky(A, n, Status, First, Last, StopAtFailure);
    return;
  }
  Status = 0;
  const int dense = Dense ? DenseTailStart(n, First, Last) : 0;
  // After a failed micro-panel its columns go the column routine's way.
  int denseAgain = 0;
  for (int i = 1; i <= n; ++i) {
#ifdef ZQ_WIDE_PANEL_ROWS
    if (dense && i >= dense && i >= denseAgain && n - i + 1 >= kDenseLeast) {
      const int stopped = WideDenseColumns(A, n, First[n], i, Progress);
      if (!stopped) return;
      i = stopped;
      denseAgain = stopped + kDenseWidth;
    }
#endif
    if (Progress && i % 10 == 1) Progress->SetPBPosition(i);
    if (const int panels = StretchPanels(n, First, Last, i); panels > 0) {
      const int width = panels * kPanel;
      const int failed = panels > 1 ? FactorStretch(A, First, Last, i, panels) : FactorPanel(A, First, Last, i);
      if (Progress)
        for (int c = i + 1; c < (failed ? failed : i + width); ++c)
          if (c % 10 == 1) Progress->SetPBPosition(c);
      if (!failed) {
        i += width - 1;
        continue;
      }
      // The failed column goes the plain way below, as if alone.
      i = failed;
      if (Progress && i % 10 == 1) Progress->SetPBPosition(i);
    }
    if (!FactorColumn<false>(A, i, Status, First, Last, StopAtFailure)) return;
  }
}

}  // namespace

void ProfileCholeskyColumns(MatrRPtr A, int n, int& Status, VectIPtr First, VectIPtr Last,
                            TProcessIndicator* Progress, bool StopAtFailure, bool FullTails) {
  FactorColumns(A, n, Status, First, Last, Progress, StopAtFailure, FullTails);
}

bool ProfileHasLongFullTail(int n, VectIPtr First, VectIPtr Last) { return DenseTailStart(n, First, Last) > 0; }

void ProfileCholeskyDecompose(MatrRPtr A, int n, int& Status, VectIPtr First, VectIPtr Last,
                              TProcessIndicator* Progress) {
  FactorColumns(A, n, Status, First, Last, Progress, false, true);
}

namespace {

void CholeskyForward(MatrRPtr L, VectRPtr b, int n, VectIPtr First) {
  for (int i = 1; i <= n; ++i) {
    VectRPtr li = L[i];
    const int fi = First ? First[i] : 1;
    b[i] = (b[i] - (i > fi ? ProfileDot(&li[fi], &b[fi], i - fi) : 0.0)) / li[i];
  }
}

// The factorisation of the solves: shared out while the program's pool
// holds workers (the same numbers; a failed pivot stops it at its column).
void DecomposeForSolve(MatrRPtr A, int n, int& Status, VectIPtr First, VectIPtr Last) {
  if (CholeskyThreads().Count() > 0)
    ProfileCholeskyDecomposeParallel(A, n, Status, First, Last, &CholeskyThreads());
  else
    ProfileCholeskyDecompose(A, n, Status, First, Last, nullptr);
}

}  // namespace

void ProfileCholeskySolve(MatrRPtr A, VectRPtr b, int n, int& Status, VectIPtr First, VectIPtr Last,
                          bool Decomposed) {
  if (!Decomposed) {
    DecomposeForSolve(A, n, Status, First, Last);
    if (Status != 0) return;
  }
  CholeskyForward(A, b, n, First);
  if (!UseMatrixKernels) {
    for (int i = n; i >= 1; --i) {
      VectRPtr li = A[i];
      const double a = b[i] / li[i];
      for (int j = First[i]; j < i; ++j) b[j] -= li[j] * a;
      b[i] = a;
    }
  } else {
    for (int i = n; i >= 1; --i) {
      double s = 0;
      for (int k = i + 1; k <= Last[i]; ++k)
        if (First[k] <= i) s += A[k][i] * b[k];
      b[i] = (b[i] - s) / A[i][i];
    }
  }
}

void ProfileCholeskySubstituteMulti(MatrRPtr A, const Vec3RPtr& B, int n, int NRhs, int& Status, VectIPtr First,
                                    VectIPtr Last, bool ComputeLast) {
  NRhs = std::clamp(NRhs, 1, 3);
  if (ComputeLast) PatternColumnEnds(A, n, Last);
  const VectRPtr Y[3] = {B[1], B[2], B[3]};
  if ((n <= kSmallProfile ? SmallProfileForward(A, Y, NRhs, n, First) : ProfileForward<false>(A, Y, NRhs, n, First)) !=
      0) {
    Status = 2;
    return;
  }
  // Backwards along the rows, from the last up: a row's entry of x is final
  // when its row comes and goes at once into the entries of its profile.
  // Each entry gets the same subtractions in the same order as going up its
  // column would give it, as long as every row whose profile reaches a
  // column is within the column's end Last; else column by column.
  // (A small matrix keeps its table on the stack.)
  int small[kSmallProfile + 1];
  static thread_local std::vector<int> large;
  int* reach = small;
  if (n <= kSmallProfile) {
    std::fill_n(small, n + 1, 0);
  } else {
    large.assign(size_t(n) + 1, 0);
    reach = large.data();
  }
  for (int k = 1; k <= n; ++k) reach[std::max(First[k], 1)] = k;
  bool byRows = true;
  for (int i = 1, r = 0; i <= n && byRows; ++i) {
    r = std::max(r, reach[i]);  // the last row whose profile reaches column i
    byRows = r <= i || r <= Last[i];
  }
  if (byRows && NRhs == 1 && n <= kSmallProfile) {
    // One vector of a small matrix: the same subtractions, two entries at
    // a time, without the set-up of a loop built for long rows.
    typedef double TTwo __attribute__((vector_size(16)));
    const VectRPtr x = B[1];
    for (int k = n; k >= 1; --k) {
      VectRPtr ak = A[k];
      const int fk = std::max(First[k], 1);
      const double xk = x[k] / ak[k];
      x[k] = xk;
      double* xi = &x[fk];
      const double* ai = &ak[fk];
      const int m = k - fk;
      const TTwo two = {xk, xk};
      int j = 0;
      for (; j + 2 <= m; j += 2) {
        TTwo a, y;
        std::memcpy(&a, ai + j, sizeof a);
        std::memcpy(&y, xi + j, sizeof y);
        y -= a * two;
        std::memcpy(xi + j, &y, sizeof y);
      }
      if (j < m) xi[j] -= ai[j] * xk;
    }
    return;
  }
  if (byRows) {
    for (int k = n; k >= 1; --k) {
      VectRPtr ak = A[k];
      const int fk = std::max(First[k], 1);
      for (int c = 1; c <= NRhs; ++c) {
        VectRPtr x = B[c];
        const double xk = x[k] / ak[k];
        x[k] = xk;
        for (int i = fk; i < k; ++i) x[i] -= ak[i] * xk;
      }
    }
    return;
  }
  for (int i = n; i >= 1; --i) {
    for (int c = 1; c <= NRhs; ++c) {
      VectRPtr x = B[c];
      double xi = x[i];
      for (int k = Last[i]; k > i; --k)
        if (First[k] <= i) xi -= A[k][i] * x[k];
      x[i] = xi / A[i][i];
    }
  }
}

void ProfileCholeskySolveMulti(MatrRPtr A, const Vec3RPtr& B, int n, int NRhs, int& Status, VectIPtr First,
                               VectIPtr Last, bool ComputeLast, bool Decomposed) {
  Status = 0;
  if (ComputeLast) ProfileColumnEnds(n, First, Last);
  if (!Decomposed) {
    DecomposeForSolve(A, n, Status, First, Last);
    if (Status != 0) return;
  }
  ProfileCholeskySubstituteMulti(A, B, n, NRhs, Status, First, Last, false);
}

// ------------------------------------------------------ dense Cholesky, LU

namespace {

void DenseCholeskyCore(MatrRPtr A, int n, int& Status, double Eps, bool SkipZeros) {
  if (n <= 0) return;
  // Kept by the thread: the element-wise solver factorises a small block per
  // body and step, and an allocation each time would cost more than the block.
  static thread_local std::vector<int> marked;
  marked.reserve(size_t(n));
  for (int i = 1; i <= n; ++i) {
    VectRPtr ai = A[i];
    marked.clear();
    for (int j = 1; j < i; ++j)
      if (!SkipZeros || ai[j] != 0) marked.push_back(j);
    double a = ai[i];
    for (int j : marked) a -= ai[j] * ai[j];
    if (Eps < a) {
      const double lii = std::sqrt(a);
      ai[i] = lii;
      for (int k = i + 1; k <= n; ++k) {
        VectRPtr ak = A[k];
        double s = ak[i];
        for (int j : marked) s -= ai[j] * ak[j];
        ak[i] = s / lii;
      }
    } else {
      Status = 1;
      ai[i] = 0;
      for (int k = i + 1; k <= n; ++k) A[k][i] = 0;
    }
  }
}

}  // namespace

void CholeskyDecompose(MatrRPtr A, int n, int& Status, double Eps) {
  Status = 0;
  DenseCholeskyCore(A, n, Status, Eps, true);
}

void DenseCholeskyDecompose(MatrRPtr A, int n, int& Status) {
  Status = 0;
  DenseCholeskyCore(A, n, Status, 1e-12, false);
}

void DenseCholeskySolve(MatrRPtr A, VectRPtr b, int n, int& Status, bool Decomposed) {
  if (!Decomposed) {
    DenseCholeskyDecompose(A, n, Status);
    if (Status != 0) return;
  }
  ForwardSubstitution(A, b, n, VectIPtr());
  BackSubstitution(A, b, n, VectIPtr(), VectIPtr());
}

void ForwardSubstitution(MatrRPtr L, VectRPtr b, int n, VectIPtr First) { CholeskyForward(L, b, n, First); }

void BackSubstitution(MatrRPtr L, VectRPtr b, int n, VectIPtr First, VectIPtr Last) {
  const bool profile = First && Last;
  for (int i = n; i >= 1; --i) {
    double s = b[i];
    if (profile) {
      for (int m = Last[i]; m > i; --m)
        if (First[m] <= i) s -= L[m][i] * b[m];
    } else {
      for (int m = i + 1; m <= n; ++m) s -= L[m][i] * b[m];
    }
    b[i] = s / L[i][i];
  }
}

void DenseLUDecompose(MatrRPtr A, int n, int& Status) {
  Status = 0;
  for (int i = 1; i <= n; ++i) {
    VectRPtr ai = A[i];
    double p = ai[i];
    for (int j = 1; j < i; ++j) p -= ai[j] * A[j][i];
    if (!(std::fabs(p) > 0)) {
      Status = 1;
      return;
    }
    ai[i] = p;
    for (int j = i + 1; j <= n; ++j) {
      VectRPtr aj = A[j];
      double l = aj[i];
      for (int k = 1; k < i; ++k) l -= aj[k] * A[k][i];
      aj[i] = l / p;
      double u = ai[j];
      for (int k = 1; k < i; ++k) u -= ai[k] * A[k][j];
      ai[j] = u;
    }
  }
}

void UnitLowerForward(MatrRPtr A, VectRPtr b, int n) {
  for (int i = 1; i <= n; ++i) {
    VectRPtr ai = A[i];
    double s = b[i];
    for (int j = 1; j < i; ++j) s -= ai[j] * b[j];
    b[i] = s;
  }
}

void UpperBackward(MatrRPtr A, VectRPtr b, int n) {
  for (int i = n; i >= 1; --i) {
    VectRPtr ai = A[i];
    double s = b[i];
    for (int k = i + 1; k <= n; ++k) s -= ai[k] * b[k];
    b[i] = s / ai[i];
  }
}

void DenseLUSubstitute(MatrRPtr A, VectRPtr b, int n) {
  UnitLowerForward(A, b, n);
  UpperBackward(A, b, n);
}

void DenseLUSolve(MatrRPtr A, VectRPtr b, int n, int& Status) {
  DenseLUDecompose(A, n, Status);
  if (Status == 1) return;
  DenseLUSubstitute(A, b, n);
}

void DenseLUTransposedSubstitute(MatrRPtr A, VectRPtr b, int n) {
  for (int i = 1; i <= n; ++i) {
    double s = b[i];
    for (int j = 1; j < i; ++j) s -= A[j][i] * b[j];
    b[i] = s / A[i][i];
  }
  for (int i = n; i >= 1; --i) {
    double s = b[i];
    for (int k = i + 1; k <= n; ++k) s -= A[k][i] * b[k];
    b[i] = s;
  }
}

}  // namespace zq::numerics
