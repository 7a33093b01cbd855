#pragma once
// The general solver of small and medium linear systems A*X = B on
// row-pointer matrices: Gaussian elimination with optional row, column or
// full pivoting, optionally on a row profile that widens as fill arises, or
// for symmetric matrices a square-root factorisation A = M*S*M^T (S a
// diagonal of signs) that also takes indefinite matrices. Works in place: A
// is overwritten by its factors, B by the solution.
//
// A: n row pointers. Without profile arrays every row holds m doubles; with
// First and Last row i holds columns First[i]..Last[i] (rows built by
// AllocProfileMatrix / SetRowRange, a null row is empty). First alone, or
// First and Last the same array, select the symmetric form on rows
// First[i]..i.
// B: a vector of max(n, m) doubles, or a matrix of max(n, m) rows of NRhs
// doubles (one right-hand side per column).

#include "numerics/DyxSt.h"

namespace zq::numerics {

// Flags of ProfileMatrixSolver.
enum : int {
  pmsRowPivot = 1,     // the pivot is searched down the current column
  pmsColumnPivot = 2,  // the pivot is searched along the current row (rows without profile)
  pmsFactorised = 4,   // A already holds the factors of an earlier call
  pmsSymmetric = 8     // A is symmetric (the symmetric form when no profile is given)
};

// True when the system was solved. Eps is the relative pivot threshold: a
// pivot whose ratio to the largest earlier one is at most |Eps| fails. m is
// the number of unknowns (n when 0 or less); unknowns beyond the last pivot
// step come back 0. RowPerm (n) and ColPerm (m) receive the row and column
// order when given. With column pivoting the solution comes back in the
// caller's order of the unknowns.
//
// With pmsFactorised in the elimination form, A and RowPerm must hold what
// an earlier call with the same flags left there: B is then permuted, swept
// with the stored multipliers and back-substituted.
bool ProfileMatrixSolver(int n, MatrRPtr A, VectRPtr B, double Eps, VectIPtr First, VectIPtr Last, int Flags,
                         VectIPtr RowPerm = VectIPtr(), VectIPtr ColPerm = VectIPtr(), int m = 0);
bool ProfileMatrixSolver(int n, MatrRPtr A, MatrRPtr B, int NRhs, double Eps, VectIPtr First, VectIPtr Last,
                         int Flags, VectIPtr RowPerm = VectIPtr(), VectIPtr ColPerm = VectIPtr(), int m = 0);

// A X = B for the full n x n matrix A (NRhs columns of B; none: A alone) by
// elimination with row pivoting, in panels: false at a pivot of magnitude
// at or below Eps, with A and B partly transformed. On success A holds the
// multipliers and the upper factor, its rows (and B's) in the pivot order.
bool DenseRowPivotSolve(int n, MatrRPtr A, MatrRPtr B, int NRhs, double Eps);

// The signed square-root factor of the symmetric A in its lower triangle:
// position (i, i) holds s_i*M[i][i], the positions left of it M[i][j].
// 1 when every pivot was positive, -1 when one was negative and none zero,
// 0 when a pivot was (nearly) zero (its column is cleared).
int SignedCholeskyDecompose(int n, MatrRPtr A, VectIPtr First);
// The forward (Backward false) or backward sweep with that factor; a row
// with a (nearly) zero pivot gives 0. Always true.
bool SignedCholeskySubstitute(int n, MatrRPtr M, bool Backward, VectRPtr B, VectIPtr First);
bool SignedCholeskySubstitute(int n, MatrRPtr M, bool Backward, MatrRPtr B, int NRhs, VectIPtr First);

}  // namespace zq::numerics
