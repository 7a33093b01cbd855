/*
 * Computes the mass properties of a flat triangle with linearly varying thickness and converts
 * between plane and area coordinates. Init must run first: it stores the corners relative to their
 * mean, and the two conversions work in that shifted frame.
 */
#include "modules/ancf/triangle/TriangleGeometry.h"

namespace zq::modules::ancf {

void TTriangleGeometry::Init(const double X[3], const double Y[3], const double H[3], double Density) {
  const double cx = (X[0] + X[1] + X[2]) / 3, cy = (Y[0] + Y[1] + Y[2]) / 3;
  for (int i = 0; i < 3; ++i) {
    x[i] = X[i] - cx;
    y[i] = Y[i] - cy;
  }
  const double x1 = x[0], x2 = x[1], x3 = x[2], y1 = y[0], y2 = y[1], y3 = y[2];
  const double h1 = H[0], h2 = H[1], h3 = H[2];
  // Signed area, positive for counterclockwise corners, the order that Mass needs: (0, 0), (1, 0),
  // (0, 1) gives 0.5.
  Area = ((y2 - y1) * (x1 - x3) - (x2 - x1) * (y1 - y3)) / 2;
  Mass = Density * Area * (h1 + h2 + h3) / 3;
  // Weights of the linearly varying thickness: the integral over the
  // triangle of h times a product of two linear fields.
  const double M1 = 3 * h1 + h2 + h3, M2 = h1 + 3 * h2 + h3, M3 = h1 + h2 + 3 * h3;
  const double M12 = 2 * h1 + 2 * h2 + h3, M13 = 2 * h1 + h2 + 2 * h3, M23 = h1 + 2 * h2 + 2 * h3;
  // With thickness 1 everywhere all weights are 5, leaving the uniform triangle's sum of squares
  // and pair products over 6.
  const double Syy = (M1 * y1 * y1 + M2 * y2 * y2 + M3 * y3 * y3 + M12 * y1 * y2 + M13 * y1 * y3 + M23 * y2 * y3) / 30;
  const double Sxx = (M1 * x1 * x1 + M2 * x2 * x2 + M3 * x3 * x3 + M12 * x1 * x2 + M13 * x1 * x3 + M23 * x2 * x3) / 30;
  const double Sxy = (2 * M1 * x1 * y1 + 2 * M2 * x2 * y2 + 2 * M3 * x3 * y3 + M12 * (x1 * y2 + x2 * y1) +
                      M13 * (x1 * y3 + x3 * y1) + M23 * (x2 * y3 + x3 * y2)) /
                     60;
  const double f = Density * Area;
  // Taken about the mean of the corners, which is the centre of mass only for equal thicknesses.
  ITensor = numerics::TMatrix3(0.0);
  ITensor._[1][1] = f * Syy;
  ITensor._[1][2] = ITensor._[2][1] = -f * Sxy;
  ITensor._[2][2] = f * Sxx;
  ITensor._[3][3] = f * (Syy + Sxx);
}

void TTriangleGeometry::GetXY(double L1, double L2, double& X, double& Y) const {
  const double L3 = 1 - L1 - L2;
  X = x[0] * L1 + x[1] * L2 + x[2] * L3;
  Y = y[0] * L1 + y[1] * L2 + y[2] * L3;
}

bool TTriangleGeometry::IsPointInTriangle(double X, double Y, double& L1, double& L2) const {
  L1 = L2 = 0;
  if (Area == 0) return false;
  const double x1 = x[0], x2 = x[1], x3 = x[2], y1 = y[0], y2 = y[1], y3 = y[2];
  // Dividing by the signed area keeps the signs right for either corner order; the point (0, 0)
  // gives one third for each coordinate.
  L1 = ((y2 - y3) * X + (x3 - x2) * Y + x2 * y3 - x3 * y2) / (2 * Area);
  L2 = ((y3 - y1) * X + (x1 - x3) * Y + x3 * y1 - x1 * y3) / (2 * Area);
  const double L3 = 1 - L1 - L2;
  constexpr double Tolerance = 1e-12;
  // The tolerance lets points on an edge count as inside despite rounding.
  return L1 >= -Tolerance && L2 >= -Tolerance && L3 >= -Tolerance;
}

}  // namespace zq::modules::ancf
