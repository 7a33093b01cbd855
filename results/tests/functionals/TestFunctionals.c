/* Functionals for the tests: "MaxAbs" and "RMS" of a curve, built as
   two libraries. With DUPLICATE_RMS the library exports only "rms", a name
   the first library has already taken. Each library also exports data and
   a name that is never taken as a functional. */

#include <math.h>
#include <stdint.h>

#ifndef DUPLICATE_RMS
/* Exported data: not a functional. */
int32_t FunctionalsVersion = 3;

void MaxAbs(const double* X, const double* Y, int32_t N, double* Value, uint8_t* Success) {
  int32_t i;
  double m = 0;
  (void)X;
  for (i = 0; i < N; ++i)
    if (fabs(Y[i]) > m) m = fabs(Y[i]);
  *Value = m;
  *Success = N > 0;
}

/* The root mean square over the abscissa: the trapezoidal mean of Y^2 over
   [X0, Xn-1], then its root. */
void RMS(const double* X, const double* Y, int32_t N, double* Value, uint8_t* Success) {
  int32_t i;
  double s = 0;
  if (N < 2 || X[N - 1] <= X[0]) {
    *Success = 0;
    return;
  }
  for (i = 1; i < N; ++i) s += 0.5 * (Y[i] * Y[i] + Y[i - 1] * Y[i - 1]) * (X[i] - X[i - 1]);
  *Value = sqrt(s / (X[N - 1] - X[0]));
  *Success = 1;
}

void dbkFCallWrapperAddr(void) {}
#else
void rms(const double* X, const double* Y, int32_t N, double* Value, uint8_t* Success) {
  (void)X;
  (void)Y;
  (void)N;
  *Value = 42;
  *Success = 1;
}
#endif
