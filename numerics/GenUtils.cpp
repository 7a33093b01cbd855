/*
 * Sorts 1-based integer arrays in place and finds keys in them. The pair sort moves each value
 * along with its key. The search answers 0 for a missing key, which cannot be mistaken for a
 * position, and its sorted mode relies on an ascending order that it does not check.
 */
#include "numerics/GenUtils.h"

#include <utility>

namespace zq::numerics {

void SortIndexValuePairs(VectIPtr Keys, VectRPtr Values, int L, int R) {
  // The smaller part is sorted by recursion and the larger one by the loop,
  // so the depth stays logarithmic; the partitions are those of the plain
  // recursive form.
  while (L < R) {
    int i = L, j = R;
    // The pivot is copied, since the swaps may move the element it came from.
    const int32_t pivot = Keys[(L + R) / 2];
    do {
      while (Keys[i] < pivot) ++i;
      while (pivot < Keys[j]) --j;
      if (i <= j) {
        std::swap(Keys[i], Keys[j]);
        std::swap(Values[i], Values[j]);
        ++i;
        --j;
      }
    } while (i <= j);
    if (j - L < R - i) {
      if (L < j) SortIndexValuePairs(Keys, Values, L, j);
      L = i;
    } else {
      if (i < R) SortIndexValuePairs(Keys, Values, i, R);
      R = j;
    }
  }
}

int FindInIntArray(int Count, VectIPtr Values, int32_t Key, bool Sorted) {
  if (!Values || Count <= 0) return 0;
  if (!Sorted) {
    for (int p = 1; p <= Count; ++p)
      if (Values[p] == Key) return p;
    return 0;
  }
  if (Key < Values[1] || Key > Values[Count]) return 0;
  int start = 1, length = Count;
  while (length > 1000) {
    const int step = length / 10;
    const int last = start + length - 1;
    int d = start + step - 1;
    while (Key > Values[d] && d != last) {
      d += step;
      if (d > last) d = last;
    }
    if (Key >= Values[d]) return Values[d] == Key ? d : 0;
    // The key can only lie in the block ending at d. With 5000 distinct entries and the key at
    // position 1200, step is 500, d stops at 1500 and the window becomes 1001..1500.
    start = d - step + 1;
    length = step;
  }
  int lo = start, hi = start + length - 1;
  if (Key > Values[hi] || Key < Values[lo]) return 0;
  if (lo < 1) lo = 1;
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (Key > Values[mid])
      lo = mid + 1;
    else
      hi = mid;
  }
  return Values[hi] == Key ? hi : 0;
}

void SortIntArray(int Count, VectIPtr Values) {
  for (int p = 1; p < Count; ++p) {
    int32_t least = 1000000000;
    int at = 0;
    for (int q = p; q <= Count; ++q)
      if (Values[q] < least) {
        least = Values[q];
        at = q;
      }
    // at stays 0 when no remaining value is below the starting value of least.
    if (at != 0 && at != p) std::swap(Values[p], Values[at]);
  }
}

}  // namespace zq::numerics
