#pragma once
// Kernels on the solvers' 1-based vectors: copy, clear, scale, add a
// multiple, dot products. Counts are full-width integers; a count of 0 or
// less does nothing.

#include "numerics/DyxSt.h"

namespace zq::numerics {

void CopyVec(VectRPtr Src, VectRPtr Dst, int n);
void ZeroVec(VectRPtr V, int n);
// V[i] := V[i]*r
void ScaleVec(int n, VectRPtr V, double r);
// V[i] := V[i] + W[i]*r
void AddScaledVec(int n, VectRPtr V, VectRPtr W, double r);
double DotVec(int n, VectRPtr A, VectRPtr B);
// Sum of V[i]*M[i][col] over the rows 1..n of a row-pointer matrix.
double DotVecColumn(int n, VectRPtr V, MatrRPtr M, int col);
// (Re + i Im) += (a + i b)*(XRe + i XIm)
void ComplexAddScaledVec(int n, VectRPtr Re, VectRPtr Im, VectRPtr XRe, VectRPtr XIm, double a, double b);

}  // namespace zq::numerics
