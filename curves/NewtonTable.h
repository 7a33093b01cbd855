#pragma once
// The Newton divided-difference kernel shared by the tabulated functions:
// the coefficients over a stencil of points and the evaluation of the
// polynomial and its first two derivatives. Both the cached (sequential) and
// the lock-free evaluation use these, so they give identical results.

#include <cstddef>
#include <vector>

namespace zq::curves::detail {

// C[0] := Y[s]; C[k] := the divided difference of order k over the points
// s .. s + k (k = 1..n). A difference whose abscissa difference is exactly 0
// is taken as 0. C must hold n + 1 values.
inline void DividedDifferences(const double* X, const double* Y, int s, int n, double* C) {
  for (int j = 0; j <= n; ++j) C[j] = Y[s + j];
  for (int k = 1; k <= n; ++k)
    for (int j = n; j >= k; --j) {
      double d = X[s + j] - X[s + j - k];
      C[j] = d == 0 ? 0 : (C[j] - C[j - 1]) / d;
    }
}

// Moves a Newton stencil of order n = EffectiveOrder over Count points so it
// starts at point Value (clamped to 0 .. Count - 1 - n) and recomputes its
// coefficients Dy when the start or the order changed. Index0 and
// StencilOrder describe the stencil in Dy (-1: none).
inline void MoveNewtonStencil(const double* X, const double* Y, int Count, int EffectiveOrder, int Value,
                              int& Index0, int& StencilOrder, std::vector<double>& Dy) {
  int v = Value < 0 ? 0 : Value;
  int n = EffectiveOrder;
  if (Count < 1 || n < 0) {
    Index0 = v;
    return;
  }
  if (v > Count - 1 - n) v = Count - 1 - n;
  if (v == Index0 && n == StencilOrder) return;
  if (Dy.size() < size_t(n) + 1) Dy.assign(size_t(n) + 1, 0);
  DividedDifferences(X, Y, v, n, Dy.data());
  StencilOrder = n;
  Index0 = v;
}

// The Newton polynomial with coefficients C (as DividedDifferences leaves
// them) over the points s .. s + n, at x: Value, and for Level >= 1 the
// first, for Level >= 2 the second derivative (0 when n < 2). Outputs above
// Level are left alone.
inline void NewtonEvaluate(const double* X, int s, int n, const double* C, double x, int Level, double& Value,
                           double& dValue, double& ddValue) {
  double w = 1, w1 = 1, w2 = 2;
  double v = C[0];
  double d1 = n >= 1 ? C[1] : 0;
  double d2 = n >= 2 ? 2 * C[2] : 0;
  for (int j = 1; j <= n; ++j) {
    w *= x - X[s + j - 1];
    v += w * C[j];
    if (Level >= 1 && j <= n - 1) {
      w1 = w1 * (x - X[s + j]) + w;
      d1 += w1 * C[j + 1];
      if (Level >= 2 && j <= n - 2) {
        w2 = w2 * (x - X[s + j + 1]) + 2 * w1;
        d2 += w2 * C[j + 2];
      }
    }
  }
  Value = v;
  if (Level >= 1) dValue = d1;
  if (Level >= 2) ddValue = d2;
}

// X <= X[0]: 0; X >= X[Count-1]: Count-1; otherwise hi with
// X[hi-1] < x <= X[hi], by bisection.
inline int BisectIndex(const double* X, int Count, double x) {
  if (Count <= 0) return 0;
  if (x <= X[0]) return 0;
  if (x >= X[Count - 1]) return Count - 1;
  int lo = 0, hi = Count - 1;
  while (hi - lo >= 2) {
    int mid = (lo + hi) / 2;
    if (x > X[mid])
      lo = mid;
    else
      hi = mid;
  }
  return hi;
}

}  // namespace zq::curves::detail
