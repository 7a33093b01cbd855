// 6x6 block matrices: shift products, transfer into row-pointer matrices,
// the tensor transformation, element access and grids of blocks; strain and
// stress tensors of 6-vectors.

#include "numerics/VecMat6.h"

#include <cstdlib>
#include <string>

namespace zq::numerics {

namespace {

[[noreturn]] void RangeError(const char* What, int64_t Index) {
  throw ERangeError(std::string("Range check error: ") + What + " " + std::to_string(Index));
}

// The rows or columns Shift+1..Shift+6 lie within the solvers' bounds.
void CheckShift(int Shift, const char* What) {
  // Comparing with MaxSolverIndex - 6 avoids overflow in Shift + 6. The error names the first
  // index when the shift is negative and the last one when it is too large: -3 reports -2.
  if (Shift < 0 || Shift > MaxSolverIndex - 6) RangeError(What, int64_t(Shift) + (Shift < 0 ? 1 : 6));
}

// Passes each target element to op, with M.m11(1,1) landing at A[r+1][c+1]. With Symmetric set,
// only the lower triangle with its diagonal is visited: the diagonal blocks stop at j = i, m12 is
// skipped and m21 is still taken whole.
template <class Op>
void TransferToMatrix(const TMatrix6x6& M, MatrRPtr A, int r, int c, bool Symmetric, Op op) {
  // Both shifts are checked before the first write, so a bad one leaves A unchanged.
  CheckShift(r, "row");
  CheckShift(c, "column");
  for (int i = 1; i <= 3; ++i) {
    VectRPtr top = A[r + i], bottom = A[r + 3 + i];
    const int last = Symmetric ? i : 3;
    for (int j = 1; j <= last; ++j) {
      op(top[c + j], M.m11._[i][j]);
      op(bottom[c + 3 + j], M.m22._[i][j]);
    }
    if (!Symmetric)
      for (int j = 1; j <= 3; ++j) op(top[c + 3 + j], M.m12._[i][j]);
    for (int j = 1; j <= 3; ++j) op(bottom[c + j], M.m21._[i][j]);
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// TMatrix3 from 6-vectors
// ---------------------------------------------------------------------------

void TMatrix3::InitFromStrainVector(const TVector6& v) {
  _[1][1] = v.Exx(), _[2][2] = v.Eyy(), _[3][3] = v.Ezz();
  // The vector holds doubled shear strains, the tensor single ones, hence the halving.
  _[1][2] = _[2][1] = v.Exy2() / 2;
  _[2][3] = _[3][2] = v.Eyz2() / 2;
  _[1][3] = _[3][1] = v.Exz2() / 2;
}

void TMatrix3::InitFromStressVector(const TVector6& v, int i) {
  if (i == 0) RangeError("stress axis", 0);
  // Widened before taking the absolute value, since the lowest int has no positive counterpart in
  // int.
  int64_t k = std::llabs(int64_t(i));
  // Larger axes wrap cyclically into 1..3, so 5 becomes 2; a, b, c are then 2, 3, 1 and Sxy goes
  // to elements (2,3) and (3,2).
  if (k > 3) k = (k - 1) % 3 + 1;
  const int a = int(k), b = a % 3 + 1, c = b % 3 + 1;
  _[1][1] = v.Sxx(), _[2][2] = v.Syy(), _[3][3] = v.Szz();
  _[a][b] = _[b][a] = v.Sxy();
  _[b][c] = _[c][b] = v.Syz();
  _[a][c] = _[c][a] = v.Sxz();
}

// ---------------------------------------------------------------------------
// TMatrix6x6
// ---------------------------------------------------------------------------

PMatrix6x6 TMatrix6x6::Is_CT_M_C(const TVector3& ro1, const TVector3& ro2, const TMatrix6x6& A) {
  const TMatrix3 m12c = A.m12 - A.m11.mul_Tilda(ro2, false);  // m12 - m11*~ro2
  // Built in a local because A may be *this, whose blocks are still read below.
  TMatrix6x6 R;
  R.m11 = A.m11;
  R.m12 = m12c;
  R.m21 = A.m21 + A.m11.mul_Tilda(ro1, true);
  // Using m12c, already shifted by ro2, brings in the term that contains both ro1 and ro2.
  R.m22 = A.m22 - A.m21.mul_Tilda(ro2, false) + m12c.mul_Tilda(ro1, true);
  *this = R;
  return this;
}

void TMatrix6x6::AddToMatrix(MatrRPtr A, int ShiftRow, int ShiftCol, bool Symmetric) const {
  TransferToMatrix(*this, A, ShiftRow, ShiftCol, Symmetric, [](double& Target, double x) { Target += x; });
}

// Overwrites where AddToMatrix accumulates; with Symmetric set, the elements above the diagonal
// keep their old values.
void TMatrix6x6::SetToMatrix(MatrRPtr A, int ShiftRow, int ShiftCol, bool Symmetric) const {
  TransferToMatrix(*this, A, ShiftRow, ShiftCol, Symmetric, [](double& Target, double x) { Target = x; });
}

// Builds the 6x6 form of R*S*R^T for a symmetric S stored as xx, yy, zz, xy, yz, xz. The factor 2
// stands only in the upper right block, so the shears must be single, not doubled. A quarter turn
// about z (R12 = -1, R21 = 1, R33 = 1) gives Plain(4, 4) = -1: the xy shear changes sign.
PMatrix6x6 TMatrix6x6::InitFrom3x3(const TMatrix3& R) {
  for (int i = 1; i <= 3; ++i) {
    const int i1 = i % 3 + 1;
    for (int j = 1; j <= 3; ++j) {
      const int j1 = j % 3 + 1;
      Plain(i, j) = R._[i][j] * R._[i][j];
      Plain(i, j + 3) = 2 * R._[i][j] * R._[i][j1];
      Plain(i + 3, j) = R._[i][j] * R._[i1][j];
      Plain(i + 3, j + 3) = R._[i][j] * R._[i1][j1] + R._[i][j1] * R._[i1][j];
    }
  }
  return this;
}

double Matrix6x6Element(const TMatrix6x6& M, int i, int j) {
  if (i < 1 || i > 6) RangeError("index", i);
  if (j < 1 || j > 6) RangeError("index", j);
  // Index 4 gives block 2, local 1; index 3 gives block 1, local 3.
  return M.Block((i + 2) / 3, (j + 2) / 3)._[(i - 1) % 3 + 1][(j - 1) % 3 + 1];
}

void SetMatrix6x6Element(TMatrix6x6& M, int i, int j, double Value) {
  if (i < 1 || i > 6) RangeError("index", i);
  if (j < 1 || j > 6) RangeError("index", j);
  M.Block((i + 2) / 3, (j + 2) / 3)._[(i - 1) % 3 + 1][(j - 1) % 3 + 1] = Value;
}

// ---------------------------------------------------------------------------
// Grids of blocks
// ---------------------------------------------------------------------------

void SetBlockMatrix6x6Size(TBlockMatrix6x6& B, int Rows, int Cols) {
  ClearBlockMatrix6x6(B);
  // -1 asks for a square grid; other non-positive counts give rows without columns.
  if (Cols == -1) Cols = Rows;
  if (Rows <= 0) return;
  TMatrix6x6 zero;
  zero._0();
  B.assign(size_t(Rows), TBlockVector6x6(size_t(Cols > 0 ? Cols : 0), zero));
}

void ClearBlockMatrix6x6(TBlockMatrix6x6& B) {
  B.clear();
  // clear() alone keeps the capacity.
  B.shrink_to_fit();
}

void SetBlockMatrix6x6Element(TBlockMatrix6x6& B, int Row, int Col, double Value) {
  // Block (p, q), 0-based, of the grid.
  if (Row < 1 || (Row - 1) / 6 >= int(B.size())) RangeError("row", Row);
  const int p = (Row - 1) / 6;
  // Checked after the row, because the width is read from that row.
  if (Col < 1 || (Col - 1) / 6 >= int(B[p].size())) RangeError("column", Col);
  const int q = (Col - 1) / 6;
  // Row 11, Col 3 gives p = 1, a = 4 and q = 0, b = 2, hence element (2,3) of Block(2, 1) in
  // B[1][0].
  const int a = (Row - 1) % 6, b = (Col - 1) % 6;
  TMatrix3& M = B[p][q].Block(a < 3 ? 1 : 2, b < 3 ? 1 : 2);
  M._[a % 3 + 1][b % 3 + 1] = Value;
}

}  // namespace zq::numerics
