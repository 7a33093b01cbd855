#pragma once
// An owned dense row-pointer matrix filled from row-major values, for tests.

#include <vector>

#include "numerics/RowMatrices.h"

namespace zq::numerics::testing {

struct TDense {
  MatrRPtr M;
  int Rows;
  TDense(int rows, int cols, const std::vector<double>& v = {}) : Rows(rows) {
    AllocRealMatrix(M, rows, cols);
    for (size_t k = 0; k < v.size(); ++k) M[int(k) / cols + 1][int(k) % cols + 1] = v[k];
  }
  ~TDense() { FreeRealMatrix(M, Rows); }
  TDense(const TDense&) = delete;
  TDense& operator=(const TDense&) = delete;
};

}  // namespace zq::numerics::testing
