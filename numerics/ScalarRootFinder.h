#pragma once
// Roots of functions of one real variable: several roots in an interval by
// bisection over a queue of sub-intervals (with random probing of intervals
// that show no sign change, optional Newton refinement and runs of exact
// zeros), Newton refinement of one root, finite-difference derivatives and
// steps to neighbouring floating-point values.

#include <functional>

namespace zq::numerics {

// f(x, Data): a function with an untyped context.
using TRealFunction = double (*)(double x, void* Data);
// Called with (a, m, b, fa, fm, fb) for every bisection and every Newton
// iterate; for a Newton iterate, false rejects it.
using TRootProgress = std::function<bool(double a, double m, double b, double fa, double fm, double fb)>;
// Asked for every Newton iterate with its value and derivative; false stops.
using TNewtonCheck = bool (*)(double x, double f, double d, void* CheckData);

// Roots of F in [A, B] (swapped when A > B), stored in Roots in the order
// found; the same root may be stored more than once. Returns their number,
// at most min(MaxRoots, RootsCapacity). Eps is the interval tolerance (its
// magnitude; 0 for none), Tries the random probes per midpoint (10 when
// below 1), DF the derivative or null (Newton then differentiates
// numerically). The probes come from a generator with a fixed seed, so a
// search repeats exactly. A sign change across a pole is not a root.
int FindRootsInInterval(TRealFunction F, TRealFunction DF, bool UseNewton, double A, double B, double Eps, int Tries,
                        double* Roots, int RootsCapacity, int MaxRoots, void* Data,
                        const TRootProgress& Progress = nullptr);

// Newton iteration from x0; returns the iterate with the smallest |F| seen.
// Stops when the step is below |Eps| (1e-8 when 0), after ten iterates
// without improvement, when Check answers false, or after 10000 iterates.
double NewtonSolve(TRealFunction F, TRealFunction DF, double x0, void* Data, double Eps, TNewtonCheck Check = nullptr,
                   void* CheckData = nullptr);

// Finite-difference derivative of order 0, 1 or 2 with Scheme 1 (forward)
// or 2 (central; below 1 means 2). h = 0 chooses the step, which is left in h.
double NumericDerivative(TRealFunction F, double x, int Order, int Scheme, double& h, void* Data);

// x moved by k steps of 2^(e-50), where x = m*2^e with 0.5 <= |m| < 1
// (steps of 2^-50 for x = 0).
double NextDouble(double x, int k);

}  // namespace zq::numerics
