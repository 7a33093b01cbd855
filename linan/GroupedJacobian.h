#pragma once
// A Jacobian whose entries are known to vanish outside a pattern: the
// pattern from groups of coordinates that act on one another (a flexible
// body's elements: every coordinate of an element's nodes acts on the
// generalized forces of every other), the columns gathered in colours (no
// two columns of a colour reach the same row, so that one residual with all
// of a colour's coordinates moved gives each of its columns alone), the
// matrix held in its profile (the rows from their first to their last
// column in the pattern) and solved by the profile LU. The cost of a
// Jacobian then grows with the colours, not with the coordinates, and its
// solve with the profile, not with the cube of the order.

#include <cstdint>
#include <vector>

#include "numerics/DyxSt.h"

namespace zq::linan {

// Rows[p - 1]: the rows (1-based, ascending) at which column p may be
// nonzero; the pattern is symmetric (row i reaches column p when column i
// reaches row p).
struct TJacobianPattern {
  int n = 0;
  std::vector<std::vector<int>> Rows;
};

// The pattern of n coordinates from Groups (each a list of 1-based
// positions): entry (i, p) is in it when i and p lie in a common group, and
// every diagonal entry is. Positions outside 1..n are ignored.
TJacobianPattern PatternOfGroups(int n, const std::vector<std::vector<int>>& Groups);

// The columns in colours: every column in exactly one, no two columns of
// a colour reaching a common row; columns in ascending order within each,
// colours in the order of their first column. Greedy: each column takes the
// first colour none of whose columns reaches one of its rows.
std::vector<std::vector<int>> ColumnColours(const TJacobianPattern& Pattern);

// A square matrix held in the profile of a pattern: row i from the first
// column of the pattern's row i (or of column i, whichever lies further
// left) to the diagonal, and column j from its first row to the diagonal;
// everything the profile LU reaches. Entries outside the profile read 0.
class TProfileJacobian {
 public:
  explicit TProfileJacobian(const TJacobianPattern& Pattern);
  int Order() const { return fN; }
  // Entry (i, j); it must lie in the profile (every entry of the pattern
  // does).
  double& At(int i, int j);
  double Get(int i, int j) const;
  void Clear();
  // The dense square (rows 1..n of n entries): the entries, 0 outside the
  // profile.
  void CopyTo(numerics::MatrRPtr Dense) const;
  // Solves A x = b in place (b given in x) by the LU without pivoting
  // inside the profile; the matrix is factorised in place (its entries are
  // the factors afterwards). False when a pivot vanished.
  bool Solve(std::vector<double>& x);
  // The two halves of Solve: the factorisation in place (false when a
  // pivot vanished), then the substitutions with the factors.
  bool Factorise();
  void Substitute(std::vector<double>& x) const;
  // The pivot of row i after Factorise (the entry (i, i) of the upper
  // factor). For a symmetric matrix the pivots are those of L D L^T: as
  // many negative as the matrix has negative eigenvalues (when none
  // vanished).
  double Pivot(int i) const { return fRows[size_t(i - 1)][i]; }
  // y := A x over the pattern's entries (before Factorise).
  void Multiply(const TJacobianPattern& Pattern, const std::vector<double>& x, std::vector<double>& y) const;
  // The number of entries held (the profile's size).
  int64_t Held() const { return int64_t(fData.size()); }

 private:
  int fN = 0;
  std::vector<int32_t> fRowStart, fColStart, fRowEnd;  // 1-based entries at [1..n]
  std::vector<double> fData;
  std::vector<numerics::VectRPtr> fRows;  // row i: element j is entry (i, j) for j in its range
  std::vector<int64_t> fOffset;           // where row i's first held column lies in fData
};

}  // namespace zq::linan
