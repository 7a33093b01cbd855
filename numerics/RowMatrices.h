#pragma once
// Row-pointer matrices and row profiles: allocation, clearing and products of
// the solvers' 1-based vectors (VectRPtr) and matrices (MatrRPtr, one
// pointer per row), rows built over a column range (a profile) and widened,
// element references into profiled matrices, and a matrix as text.
//
// Row shapes:
//   rectangular    every row Cols doubles;
//   lower triangle row i holds i doubles (columns 1..i);
//   profiled       row i holds only columns First[i]..Last[i] (symmetric
//                  form: First[i]..i) in a block of its own; the row pointer
//                  is displaced so that column j is still position j. An empty
//                  range gives a null row. In the symmetric form First[i] < 1
//                  also marks an empty row.
//
// Every allocation routine returns blocks that the caller frees with the
// matching free routine, which sets the variable to null.

#include <cstdint>
#include <span>
#include <string>

#include "numerics/DyxSt.h"

namespace zq::numerics {

constexpr int MaxInt = 2147483647;

// The row pointer whose column Lo is Block[0], and back. Column 1 of a
// displaced row lies before its block, so the address is formed by integer
// arithmetic and only ever dereferenced at columns Lo and above.
inline VectRPtr DisplacedRow(double* Block, int Lo) {
  if (!Block) return VectRPtr();
  return VectRPtr(reinterpret_cast<double*>(reinterpret_cast<uintptr_t>(Block) -
                                            uintptr_t(intptr_t(Lo - 1) * intptr_t(sizeof(double)))));
}
inline double* RowBlock(VectRPtr Row, int Lo) {
  if (!Row) return nullptr;
  return reinterpret_cast<double*>(reinterpret_cast<uintptr_t>(Row.data()) +
                                   uintptr_t(intptr_t(Lo - 1) * intptr_t(sizeof(double))));
}

// Vectors ---------------------------------------------------------------

// n zeroed doubles; null when n <= 0.
void AllocVec(VectRPtr& V, int n);
// A copy of n doubles of Src, or AllocVec when Src is null.
void AllocVecCopy(VectRPtr& V, int n, VectRPtr Src);
void FreeVec(VectRPtr& V);
void ClearVec(VectRPtr V, int n);
void MoveVec(VectRPtr Src, VectRPtr Dst, int n);
// n zeroed integers (null when n <= 0), and its release.
void AllocIntVec(VectIPtr& V, int n);
void FreeIntVec(VectIPtr& V);

double DotProduct(VectRPtr a, VectRPtr b, int n);
double SumOfSquares(VectRPtr a, int n);
double SumOfAbs(VectRPtr a, int n);
// Sum over the rows i = 1..n with First[i] <= col of M[i][col]*x[i]; the
// caller passes rows that reach column col.
double ProfileColumnDot(MatrRPtr M, VectIPtr First, int n, int col, VectRPtr x);
// Out[1..n] := M a for the symmetric M held by its lower triangle, row i
// from column max(First[i], 1) (from 1 when First is null). Out[j] takes
// its row's products M[j][l] a[l] in the order of the columns, then the
// products M[i][j] a[i] of the rows below that reach column j in the order
// of the rows; an entry that is zero adds nothing (whatever a holds).
void SymmetricProfileProduct(MatrRPtr M, VectIPtr First, int n, VectRPtr a, VectRPtr Out);

// P[i] := i (nothing for null).
void FillIdentityPermutation(VectIPtr P, int n);
// A new integer array 1..n (free with FreeIntVec); null when n <= 0.
void NewIdentityPermutation(VectIPtr& P, int n);

// Whether hand-tuned matrix kernels exist: never.
bool MatrixKernelsAvailable();

// Matrices ----------------------------------------------------------------

// n rows of n zeroed doubles.
void AllocSquareMatrix(MatrRPtr& M, int n);
// Rows zeroed rows of Cols doubles; Cols < 0 gives lower-triangle rows.
// Null when Rows <= 0.
void AllocRealMatrix(MatrRPtr& M, int Rows, int Cols);
// Free the rows and the row array; nothing when M is null.
void FreeSquareMatrix(MatrRPtr& M, int n);
void FreeRealMatrix(MatrRPtr& M, int Rows, int Cols = 0);
// Clears every row over Cols entries (MaxInt: Rows; Cols < 0: row i over i
// entries), then (i, i) := Value where row i reaches column i.
void SetDiagonalMatrix(MatrRPtr M, int Rows, int Cols, double Value);
// Exchanges the row pointers i and k and, when both are given, their profile
// entries. Nothing when i = k, M is null or an index is below 1.
void SwapMatrixRows(MatrRPtr M, int i, int k, VectIPtr First, VectIPtr Last);
// y[i] := sum_j A[i, j]*x[j] (y[i] += with Add) for 0-based arrays, A given
// row after row with x.size() columns and y.size() rows.
void MulMatVecOpen(std::span<const double> A, std::span<const double> x, std::span<double> y, bool Add);
// C := A*B*A^T (C += with Add) for i = 1..n, j <= i; B symmetric, read from
// its lower triangle. A's rows run over FirstA..LastA when both are given,
// else over 1..Cols (MaxInt: n). With Mirror, C[j][i] := C[i][j] for j < i.
void SymTripleProduct(MatrRPtr A, MatrRPtr B, MatrRPtr C, int n, int Cols, VectIPtr FirstA, VectIPtr LastA, bool Add,
                      bool Mirror);
// C[i][j] := x*sum_{k=1..Cols} A[i][k]*B[j][k] for i = 1..n, j = 1..RowsB
// (C += with Add; MaxInt for Cols or RowsB means n). When A and B are one
// matrix only j <= i is computed; with Mirror C[j][i] := C[i][j] for j < i.
void MulABt(MatrRPtr A, double x, MatrRPtr B, MatrRPtr C, int n, int Cols, int RowsB, bool Add, bool Mirror);

// Profiled matrices ------------------------------------------------------

// n rows over a profile. Band < 0: the caller's First (and Last) give the
// profile (First..Last, or First..i when First and Last are one variable).
// Band >= 0: First becomes a new array of zeros and, when Last is another
// variable, Last a new array of -1; row i spans max(1, i - Band/2) ..
// min(Cols, i + Band/2), or .. i in the symmetric form. Rows are zeroed.
void AllocProfileMatrix(MatrRPtr& M, int n, int Cols, int Band, VectIPtr& First, VectIPtr& Last);
// Gives row i the column range Lo..Hi, keeping the values in the overlap of
// the old and new range. With Union the old range is kept inside the new.
// The symmetric form (Last null and Hi = i, or First and Last one array)
// always ends the row at i.
void SetRowRange(MatrRPtr M, int i, int Lo, int Hi, VectIPtr First, VectIPtr Last, bool Union);
// Frees the rows over their profile and the row array and, unless
// KeepProfile, the profile arrays.
void FreeProfileMatrix(MatrRPtr& M, int n, VectIPtr& First, VectIPtr& Last, bool KeepProfile);
// A reference to element (i, j), or to a zero cell of this thread when the
// element lies outside the stored profile (writing there changes nothing in
// the matrix; the next call clears it). Cols < 0, First without Last, or
// First and Last one array select the symmetric rule.
double& ElementRef(MatrRPtr M, int i, int j, int Cols, VectIPtr First, VectIPtr Last);
double& SymElementRef(MatrRPtr M, int i, int j, VectIPtr First);
double& ProfileElementRef(MatrRPtr M, int i, int j, VectIPtr First, VectIPtr Last);

// Text --------------------------------------------------------------------

// An optional first line "Rows |Cols| Caption", then one line per row of the
// |Cols| elements separated by blanks; every line ends with CR LF.
void MatrixToText(std::string& S, const std::string& Caption, MatrRPtr M, int Rows, int Cols, VectIPtr First,
                  VectIPtr Last);
// Writes MatrixToText's text and one more line end; raises EInOutError when
// the file cannot be written.
bool MatrixToFile(const std::string& FileName, const std::string& Caption, MatrRPtr M, int Rows, int Cols,
                  VectIPtr First, VectIPtr Last);

}  // namespace zq::numerics
