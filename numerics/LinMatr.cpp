#include "numerics/LinMatr.h"

#include <cmath>

#include "base/Messages.h"

namespace zq::numerics {

double ComplexAbs(double a, double b) { return std::sqrt(a * a + b * b); }

double ComplexAbs2(double a, double b) { return a * a + b * b; }

void ComplexSub(double a, double b, double c, double d, double& Re, double& Im) {
  Re = a - c;
  Im = b - d;
}

void ComplexMul(double a, double b, double c, double d, double& Re, double& Im) {
  const double re = a * c - b * d;
  const double im = a * d + c * b;
  Re = re;
  Im = im;
}

bool ComplexDivideUnchecked(double a, double b, double c, double d, double& Re, double& Im) {
  const double den = c * c + d * d;
  const double re = (a * c + d * b) / den;
  const double im = (c * b - a * d) / den;
  Re = re;
  Im = im;
  return !(std::fabs(den) > 0);
}

void ShowComplexDivisionFailure() {
  base::ShowProgramMessage("Calculation of vibration responses has been failed!", base::mtError,
                           base::TMsgDlgButtons{base::mbOK}, 0, true);
}

void ComplexDivide(double a, double b, double c, double d, double& Re, double& Im) {
  const double den = c * c + d * d;
  if (!(std::fabs(den) > 0)) ShowComplexDivisionFailure();
  ComplexDivideUnchecked(a, b, c, d, Re, Im);
}

}  // namespace zq::numerics
