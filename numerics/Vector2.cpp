// The real eigen problem of a 2x2 matrix.

#include "numerics/Vector2.h"

namespace zq::numerics {

void TMatrix2::GetEigenValsAndEigenVects(TVector2& EigenVals, TMatrix2& EigenVects) const {
  const double m11 = _[1][1], m12 = _[1][2], m21 = _[2][1], m22 = _[2][2];
  const double t = m11 + m22;
  // t^2/4 - Det, formed without cancellation: never negative for a symmetric
  // matrix, however close its eigenvalues.
  const double h = (m11 - m22) / 2;
  const double D = h * h + m12 * m21;
  if (D < 0) return;  // complex eigenvalues
  const double l1 = t / 2 - std::sqrt(D), l2 = t / 2 + std::sqrt(D);
  TVector2 e1, e2;
  if (std::fabs(m21) > 1e-12) {
    e1 = TVector2(l1 - m22, m21);
    e2 = TVector2(l2 - m22, m21);
  } else if (std::fabs(m12) > 1e-12) {
    e1 = TVector2(m12, l1 - m11);
    e2 = TVector2(m12, l2 - m11);
  } else if (m11 <= m22) {  // diagonal: each axis with its own diagonal element
    e1 = TVector2(1, 0);
    e2 = TVector2(0, 1);
  } else {
    e1 = TVector2(0, 1);
    e2 = TVector2(1, 0);
  }
  e1.Normalize();
  e2.Normalize();
  EigenVals = TVector2(l1, l2);
  EigenVects = Of(e1._[1], e2._[1], e1._[2], e2._[2]);
}

}  // namespace zq::numerics
