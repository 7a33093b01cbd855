/*
 * Does the elementary copy, scaling, accumulation and dot-product loops on 1-based vectors, the
 * complex update being composed of four real ones.
 */
#include "numerics/VecKernels.h"

#include <cstring>

namespace zq::numerics {

void CopyVec(VectRPtr Src, VectRPtr Dst, int n) {
  // The guard keeps a negative n from becoming a huge size_t; memmove allows overlapping ranges.
  if (n > 0) std::memmove(Dst.data(), Src.data(), sizeof(double) * size_t(n));
}

void ZeroVec(VectRPtr V, int n) {
  if (n > 0) std::memset(V.data(), 0, sizeof(double) * size_t(n));
}

void ScaleVec(int n, VectRPtr V, double r) {
  double* v = V.data();
  for (int i = 0; i < n; ++i) v[i] *= r;
}

void AddScaledVec(int n, VectRPtr V, VectRPtr W, double r) {
  double* v = V.data();
  const double* w = W.data();
  for (int i = 0; i < n; ++i) v[i] += w[i] * r;
}

double DotVec(int n, VectRPtr A, VectRPtr B) {
  const double *a = A.data(), *b = B.data();
  double s = 0;
  for (int i = 0; i < n; ++i) s += a[i] * b[i];
  return s;
}

double DotVecColumn(int n, VectRPtr V, MatrRPtr M, int col) {
  double s = 0;
  for (int i = 1; i <= n; ++i) s += V[i] * M[i][col];
  return s;
}

void ComplexAddScaledVec(int n, VectRPtr Re, VectRPtr Im, VectRPtr XRe, VectRPtr XIm, double a, double b) {
  // With a=0, b=1, Re drops by XIm and Im grows by XRe; XRe must not alias Re, which changes
  // first.
  AddScaledVec(n, Re, XRe, a);
  AddScaledVec(n, Re, XIm, -b);
  AddScaledVec(n, Im, XIm, a);
  AddScaledVec(n, Im, XRe, b);
}

}  // namespace zq::numerics
