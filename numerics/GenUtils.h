#pragma once
// Integer sort and search routines over 1-based arrays, as the sparse
// matrices use them.

#include <cstdint>

#include "numerics/DyxSt.h"

namespace zq::numerics {

// Sorts Keys[L..R] ascending (quicksort, middle pivot) and moves the parallel
// Values with them.
void SortIndexValuePairs(VectIPtr Keys, VectRPtr Values, int L, int R);

// 1-based position of Key among Values[1..Count], 0 when absent. Unsorted
// arrays are searched from the start; sorted ones by block skips (windows
// over 1000 entries) followed by bisection.
int FindInIntArray(int Count, VectIPtr Values, int32_t Key, bool Sorted);

// Selection sort ascending of Values[1..Count]; values must be below
// 1 000 000 000.
void SortIntArray(int Count, VectIPtr Values);

}  // namespace zq::numerics
