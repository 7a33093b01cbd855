#pragma once
// The plane geometry of a triangular shell element: its vertices about
// their centroid, area, mass and inertia tensor for a thickness varying
// linearly between the vertices, and the area coordinates of a plane point.

#include "numerics/VecMat3D.h"

namespace zq::modules::ancf {

struct TTriangleGeometry {
  // The vertices about their centroid.
  double x[3] = {0, 0, 0}, y[3] = {0, 0, 0};
  // The signed area: positive for vertices counter-clockwise.
  double Area = 0;
  double Mass = 0;
  // About the centroid, in the plane's axes (z along the normal).
  numerics::TMatrix3 ITensor{0.0};

  // From the given vertices, the thicknesses at them and the density.
  void Init(const double X[3], const double Y[3], const double H[3], double Density);
  // The point of area coordinates (L1, L2, 1 - L1 - L2).
  void GetXY(double L1, double L2, double& X, double& Y) const;
  // The area coordinates L1, L2 of the point (x, y) about the centroid;
  // true when the point is inside: no area coordinate below zero by more
  // than 1e-12. False with L1 = L2 = 0 for a triangle without area.
  bool IsPointInTriangle(double X, double Y, double& L1, double& L2) const;
};

}  // namespace zq::modules::ancf
