#pragma once
// Polynomial equations of degree 1 to 5 with real coefficients, complex
// numbers held as two Doubles, and polynomial helpers.
//
// Two families: the real-root solvers (SolveLinear .. SolveQuintic) answer
// the number of real roots and give a complex pair by its real and imaginary
// part; PolynomialRoots4 and its kernels always give the roots as (re, im)
// pairs.

#include "numerics/Complex.h"

namespace zq::numerics {

// Real-root family, coefficients from the highest power down. -----------

// 1 and x = -b/a; for a = 0: 0 with x = +MaxDouble (b > 0), -MaxDouble
// (b < 0) or 0.
int SolveLinear(double a, double b, double& x);
// 2 real roots, or 0 with x1 the real and x2 the imaginary part of the pair;
// a = 0 drops to SolveLinear (x2 := x1).
int SolveQuadratic(double a, double b, double c, double& x1, double& x2);
// 3 real roots, or 1 with x1 real and (x2, x3) the real and imaginary part
// of the pair; a = 0 drops to SolveQuadratic (x3 := x2).
int SolveCubic(double a, double b, double c, double d, double& x1, double& x2, double& x3);
// 0, 2 or 4 real roots: the real roots first, then the real and imaginary
// parts of each complex pair.
int SolveQuartic(double a, double b, double c, double d, double e, double& x1, double& x2, double& x3, double& x4);
// The quartic's count + 1: x1 is a real root, x2..x5 the quartic's roots.
int SolveQuintic(double a5, double a4, double a3, double a2, double a1, double a0, double& x1, double& x2, double& x3,
                 double& x4, double& x5);

// Polynomial helpers. ------------------------------------------------------

// A bound above every positive real root; c[0..n] descending, c[0] leading.
// 0 when no coefficient is negative (after making c[0] positive).
double PositiveRootBound(int n, const double* c);
// An interval holding every real root; a[0..n] ascending.
void RealRootBounds(int n, const double* a, double& lower, double& upper);
// c0 + x*(c1 + ... x*c5) for six ascending coefficients at Data.
double Poly5Value(double x, void* Data);
// P[0..n] / Q[0..m] (ascending). Leading zeros of Q are dropped (-1 when
// nothing is left); the result is the quotient's degree k = n - m (negative
// when m > n). The quotient goes to Quotient[0..k] and the remainder to
// Remainder[0..n] (P copied there first) when they are given; otherwise P is
// divided in place: positions m..n then hold the quotient (degree 0 at m),
// positions 0..m-1 the remainder.
int PolyDivide(int n, double* P, int m, const double* Q, double* Quotient, double* Remainder);

// Complex numbers. -----------------------------------------------------------

TComplex MakeComplex(double re, double im);
double ComplexModulus(const TComplex& z);
// z := 1/z; returns re^2 + im^2 of the old z.
double ComplexInvert(TComplex& z);
// (a + ib)/(c + id).
void ComplexQuotient(double a, double b, double c, double d, double& re, double& im);
// (re + i im) := (re + i im)*(a + ib).
void ComplexMulBy(double& re, double& im, double a, double b);

// Complex-root family. -------------------------------------------------------

// The roots of a x^4 + b x^3 + c x^2 + d x + e (lower degrees when leading
// coefficients are 0; unused roots are 0). False only for a non-zero
// constant. Method 0 solves quartics by Euler's method, others by Ferrari's.
bool PolynomialRoots4(double a, double b, double c, double d, double e, double& re1, double& im1, double& re2,
                      double& im2, double& re3, double& im3, double& re4, double& im4, int method = 0);
void ComplexQuadraticRoots(double a, double b, double c, TComplex* Roots);
// Three roots; returns the discriminant Q^2/4 + P^3/27 of the reduced cubic.
double CardanoCubicRoots(double a, double b, double c, double d, TComplex* Roots);
// The four roots with the odd reduced coefficient taken as 0.
void BiquadraticRoots(double a, double b, double c, double d, double e, TComplex* Roots);
bool FerrariQuarticRoots(double a, double b, double c, double d, double e, TComplex* Roots);
bool EulerQuarticRoots(double a, double b, double c, double d, double e, TComplex* Roots);

}  // namespace zq::numerics
