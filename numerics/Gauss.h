#pragma once
// Dense Gauss and Gauss-Jordan eliminations on row-pointer matrices (rows
// 1-based), each for one group of callers. All work in place: row exchanges
// exchange row pointers (and right-hand side entries or rows); on success the
// right-hand side holds the solution. Failure is reported through OK (set to
// 1 at the start, 0 on failure) or the result, never raised.

#include "numerics/DyxSt.h"
#include "numerics/MatrCalc.h"

namespace zq::base {
class TProcessIndicator;
}

namespace zq::numerics {

// A X = B for NRhs right-hand sides (the columns of B, n rows) with partial
// pivoting; a pivot not above Eps fails. NRhs = 0 only reduces A.
void GaussCalc(MatrRPtr A, MatrRPtr B, int n, int NRhs, int& OK, double Eps);

// A x = b, tolerant of dependent equations: a column without a pivot above
// Eps is skipped when its right-hand side is not above Eps in magnitude (that
// unknown keeps what b held), and fails otherwise (an inconsistent system).
void GaussJordanSolve(MatrRPtr A, VectRPtr b, int n, int& OK, double Eps);
// The same, but without Strict such a column takes 100*b as its pivot and
// the elimination goes on; rows with a zero in the pivot column are left as
// they are.
void GaussJordanSolveReg(MatrRPtr A, VectRPtr b, int n, int& OK, double Eps, bool Strict);

// Rectangular reduction of nRows equations in nCols unknowns, row by row:
// each row pivots on its free, not excluded column of largest magnitude
// (times Weights[c] when given); a row without a pivot above 1e-7 is
// dependent, moved to the end and counted. ColRow[c] receives the row that
// eliminated column c (0 for columns not chosen). Excluded and Weights may
// be null (no exclusions, weights 1).
void GaussJordanColumnPivot(MatrRPtr A, VectRPtr b, VectIPtr Excluded, VectIPtr ColRow, int nRows, int nCols,
                            int& Dependent, VectRPtr Weights = VectRPtr());
// Up to nRows times the largest magnitude over unused rows and free columns
// is the pivot; ends when none is above 1e-4. RowUsed (per row, preset by
// the caller) marks the rows used. Count is always 0.
void GaussJordanFullPivot(MatrRPtr A, VectRPtr b, VectIPtr Excluded, VectIPtr ColRow, VectIPtr RowUsed, int nRows,
                          int nCols, int& Count, VectRPtr Weights = VectRPtr());

// B := A^-1 B for the validated matrices, showing the pivot step in Progress
// when given. False when B's row count differs from A's order or A is
// singular; a non-square A is a fatal MatrCalc error.
bool GaussSolveMulti(PMCMatrix A, PMCMatrix B, base::TProcessIndicator* Progress = nullptr);

}  // namespace zq::numerics
