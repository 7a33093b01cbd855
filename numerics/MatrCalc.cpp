/*
 * Stores dense vectors and matrices in zero-filled heap blocks and lets a smaller window slide
 * about inside each block without copying. The Create functions allocate, the Let functions reuse,
 * slide or replace a block, and the SetRel functions move the window; elements are then reached
 * through VectorData or MatrixRowTable. Both structures carry a magic number and window limits,
 * which the checked operations test first. The plain accessors make no such test, so they need a
 * live handle. Deleting nulls only the handle passed in, and other copies of it dangle.
 */
#include "numerics/MatrCalc.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/rtl/Exception.h"
#include "platform/rtl/Strings.h"

namespace zq::numerics {

namespace {
constexpr uint32_t VectorMagic = 0x4D435643;  // marks a live vector
constexpr uint32_t MatrixMagic = 0x4D434D58;  // marks a live matrix
}  // namespace

struct TMCVector {
  uint32_t Magic = VectorMagic;
  int Alloc = 0;
  int Dim = 0;
  int Offset = 0;
  std::unique_ptr<double[]> Data;
};

struct TMCMatrix {
  uint32_t Magic = MatrixMagic;
  int AllocRows = 0, AllocCols = 0;
  int Rows = 0, Cols = 0;
  int RowOffset = 0, ColOffset = 0;
  int Type = 0;
  std::unique_ptr<double[]> Data;  // AllocRows x AllocCols, row by row
  // One pointer per allocated row, at the block's first column. Callers
  // exchange them through the row table; moving the block keeps the order.
  std::vector<VectRPtr> Table;
};

void MatrCalcError(const std::string& Where, const std::string& What) {
  throw EFatalError("MatrCalc: " + Where + ": " + What);
}

// Vectors

bool VectorIsValid(PMCVector V) {
  return V && V->Magic == VectorMagic && V->Alloc >= 1 && V->Alloc <= MatrCalcMaxVector && V->Dim >= 1 &&
         V->Offset >= 0 && V->Dim + V->Offset <= V->Alloc;
}

void CreateVector(PMCVector& V, int n) {
  const std::string where = "CreateVector V, dim(V)=n";
  if (V) MatrCalcError(where, "V is not nil");
  if (n <= 0) MatrCalcError(where, "n is illegal");
  if (n > MatrCalcMaxVector) MatrCalcError(where, "n is too large");
  // The unique_ptr frees the structure if allocating the elements throws; V is set only once
  // everything has succeeded.
  auto v = std::make_unique<TMCVector>();
  v->Alloc = v->Dim = n;
  v->Offset = 0;
  v->Data.reset(new double[size_t(n)]());
  V = v.release();
}

void DeleteVector(PMCVector& V) {
  if (!V) return;
  if (!VectorIsValid(V)) MatrCalcError("DeleteVector V, V=nil", "nil or bad vector");
  V->Magic = 0;
  delete V;
  V = nullptr;
}

bool TestVector(PMCVector V, int n) {
  if (!V) return false;
  if (!VectorIsValid(V)) MatrCalcError("TestVector, dim(V)=n?", "nil or bad vector");
  return V->Dim == n;
}

void SetRelVectorBlock(PMCVector& V, int Delta, int Len) {
  if (!VectorIsValid(V)) MatrCalcError("SetRelVectorBlock", "nil or bad vector");
  const int start = V->Offset + Delta;
  // With Alloc 10 and Offset 2, a Delta of 3 gives start 5, so Len may be 5 at most. The test
  // comes before the assignments, so a refused move leaves the window as it was.
  if (Len <= 0 || start < 0 || start + Len > V->Alloc) MatrCalcError("SetRelVectorBlock", "block is illegal");
  V->Offset = start;
  V->Dim = Len;
}

void LetVectorBeThis(PMCVector& V, int n) {
  const std::string where = "LetVectorBeThis, dim(V)=n";
  if (V && !VectorIsValid(V)) MatrCalcError(where, "nil or bad vector");
  if (n <= 0) MatrCalcError(where, "n is illegal");
  if (n > MatrCalcMaxVector) MatrCalcError(where, "m is too large");
  // Tries the cheapest way first. With Alloc 10, Offset 4 and Dim 3, n = 6 only widens the window
  // since 4 + 6 = 10, n = 8 slides it back to the start, and n = 12 needs a new block.
  if (!V) {
    CreateVector(V, n);
  } else if (V->Dim == n) {
  } else if (V->Alloc >= V->Offset + n) {
    V->Dim = n;
  } else if (V->Alloc >= n) {
    SetRelVectorBlock(V, -V->Offset, n);
  } else {
    DeleteVector(V);
    CreateVector(V, n);
  }
}

int VectorDim(PMCVector V) { return V->Dim; }

VectRPtr VectorData(PMCVector V) { return VectRPtr(V->Data.get() + V->Offset); }

// Matrices

bool MatrixIsValid(PMCMatrix M) {
  return M && M->Magic == MatrixMagic && M->AllocRows >= 1 && M->AllocRows <= MatrCalcMaxRows && M->AllocCols >= 1 &&
         M->AllocCols <= MatrCalcMaxCols && M->Rows >= 1 && M->Rows <= M->AllocRows && M->Cols >= 1 &&
         M->Cols <= M->AllocCols && M->RowOffset >= 0 && M->RowOffset + M->Rows <= M->AllocRows &&
         M->ColOffset >= 0 && M->ColOffset + M->Cols <= M->AllocCols;
}

namespace {
void Validate(PMCMatrix M, const std::string& Where) {
  if (!MatrixIsValid(M)) MatrCalcError(Where, "nil or bad matrix");
}

}  // namespace

void CreateMatrix(PMCMatrix& M, int m, int n) {
  const std::string where = "CreateMatrix M, dim(M)={m,n}";
  if (M) MatrCalcError(where, "M is not nil");
  if (m <= 0 || n <= 0) MatrCalcError(where, "m or n is illegal");
  if (m > MatrCalcMaxRows || n > MatrCalcMaxCols) MatrCalcError(where, "m or n is too large");
  auto mat = std::make_unique<TMCMatrix>();
  mat->AllocRows = mat->Rows = m;
  mat->AllocCols = mat->Cols = n;
  mat->Data.reset(new double[size_t(m) * size_t(n)]());
  mat->Table.resize(size_t(m));
  for (int i = 0; i < m; ++i) mat->Table[size_t(i)] = VectRPtr(mat->Data.get() + size_t(i) * size_t(n));
  M = mat.release();
}

void DeleteMatrix(PMCMatrix& M) {
  if (!M) return;
  Validate(M, "DeleteMatrix M, M=nil");
  M->Magic = 0;
  delete M;
  M = nullptr;
}

void GetDimensions(PMCMatrix M, int& m, int& n) {
  Validate(M, "GetDimensions");
  m = M->Rows;
  n = M->Cols;
}

int MatrixRows(PMCMatrix M) { return M->Rows; }
int MatrixCols(PMCMatrix M) { return M->Cols; }

int SizeOfMatrix(PMCMatrix M) {
  Validate(M, "SizeOfMatrix");
  if (M->Rows != M->Cols) MatrCalcError("SizeOfMatrix", "matrix is not square");
  return M->Rows;
}

int TypeOfMatrix(PMCMatrix M) {
  Validate(M, "TypeOfMatrix");
  return M->Type;
}

void SetMatrixType(PMCMatrix M, int Type) {
  Validate(M, "SetMatrixType");
  // Only the lowest bit is kept, so Type is 0 or 1, the two values CopyMatrix tells apart.
  M->Type = Type & 1;
}

bool SameDimensions(PMCMatrix M, int m, int n) { return MatrixIsValid(M) && M->Rows == m && M->Cols == n; }

void SetRelMatrixBlock(PMCMatrix& M, int dRow, int dCol, int Rows, int Cols) {
  Validate(M, "SetRelMatrixBlock");
  const int r0 = M->RowOffset + dRow, c0 = M->ColOffset + dCol;
  if (Rows <= 0 || Cols <= 0 || r0 < 0 || r0 + Rows > M->AllocRows || c0 < 0 || c0 + Cols > M->AllocCols)
    MatrCalcError("SetRelMatrixBlock", "block is illegal");
  // All allocated rows shift, including those outside the block, so the table agrees with
  // ColOffset wherever the block goes next. A row move needs no change here, because
  // MatrixRowTable adds RowOffset.
  if (dCol != 0)
    for (auto& row : M->Table) row = row.Shifted(dCol);
  M->RowOffset = r0;
  M->ColOffset = c0;
  M->Rows = Rows;
  M->Cols = Cols;
}

void LetMatrixBeThis(PMCMatrix& M, int m, int n) {
  const std::string where = "LetMatrixBeThis, dim(M)={m,n}";
  if (M && !MatrixIsValid(M)) MatrCalcError(where, "nil or bad matrix");
  if (m < 1 || m > MatrCalcMaxRows || n < 1 || n > MatrCalcMaxCols) MatrCalcError(where, "m or n is illegal or too huge");
  if (!M) {
    CreateMatrix(M, m, n);
  } else if (M->Rows == m && M->Cols == n) {
  } else if (M->RowOffset + m <= M->AllocRows && M->ColOffset + n <= M->AllocCols) {
    // Neither the contents nor Type is reset, so a triangular matrix stays triangular at its new
    // size.
    M->Rows = m;
    M->Cols = n;
  } else if (M->AllocRows >= m && M->AllocCols >= n) {
    SetRelMatrixBlock(M, -M->RowOffset, -M->ColOffset, m, n);
  } else {
    // Both dimensions must fit separately: a 10 x 10 block is replaced for 11 x 2 although it has
    // elements enough. The new matrix is full and zero, without the old row exchanges.
    DeleteMatrix(M);
    CreateMatrix(M, m, n);
  }
}

// The first entry is the block's first row, so a table fetched before a row move still starts at
// the old row and must be fetched again.
MatrRPtr MatrixRowTable(PMCMatrix M) { return MatrRPtr(M->Table.data() + M->RowOffset); }

void DoZeroMatrix(PMCMatrix M) {
  Validate(M, "DoZeroMatrix, M=0");
  MatrRPtr t = MatrixRowTable(M);
  // Rows are filled one by one, since exchanged rows or a block narrower than the allocation do
  // not lie end to end.
  for (int i = 1; i <= M->Rows; ++i) std::fill_n(t[i].data(), M->Cols, 0.0);
}

void DoEmatrix(PMCMatrix M) {
  Validate(M, "DoEmatrix, M=E");
  if (M->Rows != M->Cols) MatrCalcError("DoEmatrix, M=E", "M is not square");
  DoZeroMatrix(M);
  MatrRPtr t = MatrixRowTable(M);
  for (int i = 1; i <= M->Rows; ++i) t[i][i] = 1;
}

void CopyMatrix(PMCMatrix M1, PMCMatrix M2) {
  const std::string where = "CopyMatrix, M1=M2";
  Validate(M1, where);
  Validate(M2, where);
  if (M1->Rows != M2->Rows || M1->Cols != M2->Cols) MatrCalcError(where, "dim(M1)<>dim(M2)");
  if (M1 == M2) return;
  MatrRPtr a = MatrixRowTable(M1), b = MatrixRowTable(M2);
  const int rows = M1->Rows, cols = M1->Cols;
  if (M1->Type == 0 && M2->Type == 0) {
    for (int i = 1; i <= rows; ++i) std::copy_n(a[i].data(), cols, b[i].data());
  } else if (M1->Type == 1 && M2->Type == 1) {
    // Row i has i meaningful elements, or cols when that is fewer: in a 5 x 3 matrix row 5 copies
    // 3. What M2 holds above the diagonal is left alone.
    for (int i = 1; i <= rows; ++i) std::copy_n(a[i].data(), std::min(i, cols), b[i].data());
  } else if (M1->Type == 1) {
    for (int i = 1; i <= rows; ++i) {
      for (int j = 1; j <= std::min(i, cols); ++j) b[i][j] = a[i][j];
      // Fills the part above the diagonal from the mirrored element, so b[1][3] takes a[3][1]. The
      // bound j <= rows keeps a[j] inside the block; with 2 rows and 4 columns, columns 3 and 4 of
      // M2 keep their old values.
      for (int j = i + 1; j <= cols && j <= rows; ++j) b[i][j] = a[j][i];
    }
  } else {
    // "Type mismatch" as the program has always spelt it: Russian words in
    // code page 866 read as code page 1251.
    static const char32_t mismatch[] = {0x00AD, 0x0490, 0x0431, 0x0432, 0x043B, 0x0404, 0x00AE, 0x045E,
                                        0x0404, 0x00A0, 0x0020, 0x0432, 0x0401, 0x0407, 0x00AE, 0x045E};
    MatrCalcError(where, Utf32ToUtf8(std::u32string_view(mismatch, 16)));
  }
}

}  // namespace zq::numerics
