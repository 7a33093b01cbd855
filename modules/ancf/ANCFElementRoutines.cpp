/*
 * Evaluates the cubic Hermite functions in nested form and maps flat 1-based matrix indices onto
 * grids of 6 x 6 blocks. The Hermite functions take x as given, without clamping, and their
 * derivatives are with respect to x itself. The fixed 12 x 12 accessors and the block-grid getter
 * check an index first and then share the same block arithmetic.
 */
#include "modules/ancf/ANCFElementRoutines.h"

#include <string>

namespace zq::modules::ancf {

double HermiteH1(double x, int Order) {
  switch (Order) {
    case 0: return (2 * x - 3) * x * x + 1;
    case 1: return 6 * x * (x - 1);
    case 2: return 12 * x - 6;
    default: return 0;
  }
}

double HermiteH2(double x, int Order) {
  switch (Order) {
    case 0: return x * x * (3 - 2 * x);
    case 1: return 6 * x * (1 - x);
    case 2: return 6 - 12 * x;
    default: return 0;
  }
}

double HermiteH3(double x, int Order) {
  switch (Order) {
    case 0: return x * (x - 1) * (x - 1);
    case 1: return (3 * x - 4) * x + 1;
    case 2: return 6 * x - 4;
    default: return 0;
  }
}

double HermiteH4(double x, int Order) {
  switch (Order) {
    case 0: return x * x * (x - 1);
    case 1: return (3 * x - 2) * x;
    case 2: return 6 * x - 2;
    default: return 0;
  }
}

namespace {

void CheckIndex(const char* What, int i, int Count) {
  if (i < 1 || i > Count) throw ERangeError(std::string("Range check error: ") + What + " " + std::to_string(i));
}

}  // namespace

double GetMatrix12Element(const TMatrix12& M, int r, int c) {
  CheckIndex("row", r, 12);
  CheckIndex("column", c, 12);
  // Quotient and remainder of the zero-based index pick the block and the place inside it: row 8
  // gives block 7 / 6 = 1 and local row 7 % 6 + 1 = 2.
  return numerics::Matrix6x6Element(M[(r - 1) / 6][(c - 1) / 6], (r - 1) % 6 + 1, (c - 1) % 6 + 1);
}

void SetMatrix12Element(TMatrix12& M, int r, int c, double Value) {
  CheckIndex("row", r, 12);
  CheckIndex("column", c, 12);
  numerics::SetMatrix6x6Element(M[(r - 1) / 6][(c - 1) / 6], (r - 1) % 6 + 1, (c - 1) % 6 + 1, Value);
}

double GetBlockMatrixElement(const TBlockMatrix6x6& M, int r, int c) {
  CheckIndex("row", r, 6 * int(M.size()));
  const auto& Row = M[(r - 1) / 6];
  // The column limit comes from the chosen block row, so the row has to be checked before Row is
  // taken. An empty grid rejects every row index.
  CheckIndex("column", c, 6 * int(Row.size()));
  return numerics::Matrix6x6Element(Row[(c - 1) / 6], (r - 1) % 6 + 1, (c - 1) % 6 + 1);
}

void SetBlockMatrixElement(TBlockMatrix6x6& M, int r, int c, double Value) {
  numerics::SetBlockMatrix6x6Element(M, r, c, Value);
}

}  // namespace zq::modules::ancf
