/*
 * Supplies process-wide settings, a monotonic clock, scalar helpers for powers, smooth steps and
 * angles, and matrices stored as tables of row pointers. InitDyxSt refreshes the globals, which
 * already hold usable defaults. The scalar helpers depend only on their arguments, while matrices
 * are allocated and released as a pair of calls.
 */
#include "numerics/DyxSt.h"

#include <time.h>
#include <unistd.h>

#include <cmath>
#include <cstring>

namespace zq::numerics {

int ProcessorCount = 1;
int64_t PerformanceFrequency = 1000000000;
bool UseMatrixKernels = false;

void InitDyxSt() {
  long n = ::sysconf(_SC_NPROCESSORS_ONLN);
  // sysconf returns -1 when it cannot tell, which counts as one processor.
  ProcessorCount = n > 0 ? int(n) : 1;
  PerformanceFrequency = 1000000000;  // the monotonic clock counts nanoseconds
  UseMatrixKernels = false;
}

int64_t PerformanceCounter() {
  timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

int WrapIndex(int Index, int Count, int Base) {
  if (Count == 0) throw EDivByZero("Division by zero");
  // WrapIndex(5, 3, 1) is 1 + 4 % 3 = 2, while WrapIndex(0, 3, 1) is 1 - 1 = 0.
  return Base + (Index - Base) % Count;  // C++ keeps the dividend's sign
}

void ZeroFill(void* P, size_t Count) {
  if (Count) std::memset(P, 0, Count);
}

double RealPower(double x, double y) {
  if (x > 0) return std::exp(y * std::log(x));
  if (x == 0) {
    if (y > 0) return 0;
    if (y == 0) return 1;
    return INFINITY;
  }
  // The size comes from |x| and the sign from y: for (-2)^3, 3 / 2 is not whole, so 8 becomes -8.
  // A fractional y keeps the positive value.
  double p = std::exp(y * std::log(std::fabs(x)));
  if (y != std::nearbyint(y)) return p;
  if (y / 2 != std::nearbyint(y / 2)) return -p;
  return p;
}

double CubicStep(double x, double x0, double h0, double x1, double h1) {
  if (x <= x0) return h0;
  if (x >= x1 || !(std::fabs(x1 - x0) > 0)) return h1;
  double a = (x - x0) / (x1 - x0);
  // From 0 to 4 over 0..10, x = 2.5 gives a = 0.25 and 4 * 0.0625 * 2.5 = 0.625.
  return h0 + (h1 - h0) * a * a * (3 - 2 * a);
}

double CubicStepDerivative(double x, double x0, double h0, double x1, double h1) {
  if (!(std::fabs(x1 - x0) > 0) || !(x > x0 && x < x1)) return 0;
  double a = (x - x0) / (x1 - x0);
  // This is the slope in a; divide by x1 - x0 for the slope in x.
  return 6 * (h1 - h0) * (a - a * a);
}

double CubicStepSecondDerivative(double x, double x0, double h0, double x1, double h1) {
  if (!(std::fabs(x1 - x0) > 0) || !(x > x0 && x < x1)) return 0;
  double a = (x - x0) / (x1 - x0);
  return 6 * (h1 - h0) * (1 - 2 * a);
}

double NormalizeAngle2Pi(double x) {
  const double twoPi = 2 * M_PI;
  if (x >= 0) return x - std::trunc(x / twoPi) * twoPi;
  return x + (std::trunc(-x / twoPi) + 1) * twoPi;
}

double AngleNearReference(double a, double ref) {
  if (!std::isfinite(a) || !std::isfinite(ref)) return a;
  // Whole turns one at a time, as far as that is exact and quick; angles
  // many turns apart (or too large for a turn to change them) are reduced
  // in one step.
  if (std::fabs(a - ref) <= 64 * M_PI) {
    // Both loops share this count, which ends them when a turn is too small to change a.
    int turns = 0;
    while (a - ref > M_PI && ++turns <= 64) a -= 2 * M_PI;
    while (a - ref < -M_PI && ++turns <= 64) a += 2 * M_PI;
    if (turns <= 64) return a;
  }
  return ref + std::remainder(a - ref, 2 * M_PI);
}

double ArcTan2NearReference(double y, double x, double ref) { return AngleNearReference(std::atan2(y, x), ref); }

MatrRPtr NewRealMatrix(int Rows, int Cols) {
  if (Rows <= 0) return MatrRPtr();
  if (Cols <= 0) Cols = Rows;
  auto* rows = new VectRPtr[size_t(Rows)];
  for (int i = 0; i < Rows; ++i) rows[i] = VectRPtr(new double[size_t(Cols)]());
  return MatrRPtr(rows);
}

// Rows must match the allocation. Row pointers swapped by a solver do no harm, since each is still
// in the table once. Rows go before the table that holds their addresses, and M becomes null, so a
// repeated call does nothing.
void DisposeRealMatrix(MatrRPtr& M, int Rows) {
  if (!M) return;
  for (int i = 1; i <= Rows; ++i) delete[] M[i].data();
  delete[] M.data();
  M = MatrRPtr();
}

void CopyRealMatrix(MatrRPtr Src, MatrRPtr Dst, int n) {
  for (int i = 1; i <= n; ++i) std::memcpy(Dst[i].data(), Src[i].data(), sizeof(double) * size_t(n > 0 ? n : 0));
}

void ZeroRealMatrix(MatrRPtr M, int Rows, int Cols) {
  for (int i = 1; i <= Rows; ++i) ZeroFill(M[i].data(), sizeof(double) * size_t(Cols > 0 ? Cols : 0));
}

}  // namespace zq::numerics
