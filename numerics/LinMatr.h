#pragma once
// Square matrices with row and column profiles, real and complex, and the
// scalar complex helpers of the profile solvers.

namespace zq::numerics {

// Complex values are passed as separate real and imaginary parts.
double ComplexAbs(double a, double b);   // sqrt(a^2 + b^2)
double ComplexAbs2(double a, double b);  // a^2 + b^2
void ComplexSub(double a, double b, double c, double d, double& Re, double& Im);
void ComplexMul(double a, double b, double c, double d, double& Re, double& Im);
// (a + bi) / (c + di). A zero divisor shows "Calculation of vibration
// responses has been failed!" (raising in unattended runs) and divides
// anyway.
void ComplexDivide(double a, double b, double c, double d, double& Re, double& Im);
// The same without the message; true when the divisor was zero.
bool ComplexDivideUnchecked(double a, double b, double c, double d, double& Re, double& Im);
// The message of a failed complex division.
void ShowComplexDivisionFailure();

}  // namespace zq::numerics
