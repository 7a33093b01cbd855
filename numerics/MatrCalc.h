#pragma once
// A validated store of vectors and matrices for the older dense code of the
// linear analysis: handles with size limits, movable sub-blocks (relative
// blocks) and fatal errors. Every misuse raises zq::EFatalError with the text
// "MatrCalc: <operation>: <reason>"; the command that started the work
// reports it, nothing else is recoverable.
//
// A vector holds up to 8190 elements; its current window (Dim elements from
// Offset) is addressed from element 1. A matrix holds up to 16381 x 8190
// elements; its current block (Rows x Cols from RowOffset, ColOffset) is
// reached through its row table: row pointers that callers may read, write
// and exchange (exchanges stay when the block moves).

#include "numerics/DyxSt.h"

namespace zq::numerics {

constexpr int MatrCalcMaxVector = 8190;
constexpr int MatrCalcMaxRows = 16381;
constexpr int MatrCalcMaxCols = 8190;

struct TMCVector;
struct TMCMatrix;
using PMCVector = TMCVector*;
using PMCMatrix = TMCMatrix*;

// Raises EFatalError("MatrCalc: " + Where + ": " + What).
[[noreturn]] void MatrCalcError(const std::string& Where, const std::string& What);

// Vectors ---------------------------------------------------------------------

// V must be null; 1 <= n <= 8190.
void CreateVector(PMCVector& V, int n);
// Nothing for null.
void DeleteVector(PMCVector& V);
// False for null, else whether the dimension is n.
bool TestVector(PMCVector V, int n);
// V of dimension n with as little reallocation as possible (contents are
// lost only when the allocation is too small).
void LetVectorBeThis(PMCVector& V, int n);
// Moves the window by Delta and gives it Len elements, inside the allocation.
void SetRelVectorBlock(PMCVector& V, int Delta, int Len);
bool VectorIsValid(PMCVector V);
int VectorDim(PMCVector V);
// Element 1 of the current window.
VectRPtr VectorData(PMCVector V);

// Matrices ----------------------------------------------------------------------

// M must be null; 1 <= m <= 16381, 1 <= n <= 8190. New matrices are full.
void CreateMatrix(PMCMatrix& M, int m, int n);
// Nothing for null.
void DeleteMatrix(PMCMatrix& M);
void GetDimensions(PMCMatrix M, int& m, int& n);
int MatrixRows(PMCMatrix M);
int MatrixCols(PMCMatrix M);
// The order of a square matrix.
int SizeOfMatrix(PMCMatrix M);
// 0 full, 1 triangular (row i meaningful in columns 1..i).
int TypeOfMatrix(PMCMatrix M);
void SetMatrixType(PMCMatrix M, int Type);
bool SameDimensions(PMCMatrix M, int m, int n);
void LetMatrixBeThis(PMCMatrix& M, int m, int n);
void DoZeroMatrix(PMCMatrix M);
void DoEmatrix(PMCMatrix M);
// M1 into M2 (same current size); a triangular M1 fills a full M2 by
// symmetry; a full M1 cannot go into a triangular M2.
void CopyMatrix(PMCMatrix M1, PMCMatrix M2);
// Moves the block by (dRow, dCol) and gives it Rows x Cols, inside the
// allocation.
void SetRelMatrixBlock(PMCMatrix& M, int dRow, int dCol, int Rows, int Cols);
bool MatrixIsValid(PMCMatrix M);
// Rows 1..Rows of the current block.
MatrRPtr MatrixRowTable(PMCMatrix M);

}  // namespace zq::numerics
