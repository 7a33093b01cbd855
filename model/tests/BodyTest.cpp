#include <gtest/gtest.h>

#include <Eigen/Geometry>
#include <string>

#include "model/bodies/Body.h"

using namespace zq;
using namespace zq::model;
using numerics::TMatrix3;
using numerics::TVector3;

namespace {

TMatrix3 FromEigen(const Eigen::Matrix3d& R) {
  TMatrix3 M;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) M[i + 1][j + 1] = R(i, j);
  return M;
}

}  // namespace

TEST(BodyPlacement, BodyAxesAreTheColumnsOfTheOrientation) {
  // A turn about an oblique axis and a shift: x_global = r + R x_body, with R
  // taken from an independent rotation library.
  const Eigen::Matrix3d R = Eigen::AngleAxisd(0.7, Eigen::Vector3d(1, -2, 0.5).normalized()).toRotationMatrix();
  const Eigen::Matrix3d R0 = Eigen::AngleAxisd(-1.2, Eigen::Vector3d(0, 1, 1).normalized()).toRotationMatrix();
  const Eigen::Vector3d r(1, 2, 3), r0(-4, 0.5, 2), p(0.3, -1.1, 2.4);
  TBody body;
  body.Position = TVector3(r.x(), r.y(), r.z());
  body.Orientation = FromEigen(R);
  body.Position0 = TVector3(r0.x(), r0.y(), r0.z());
  body.Orientation0 = FromEigen(R0);
  const TVector3 point(p.x(), p.y(), p.z());
  const Eigen::Vector3d g = r + R * p, g0 = r0 + R0 * p;
  const TVector3 a = body.PointToSC0(point), a0 = body.Point0ToSC0(point);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(a[i + 1], g(i), 1e-14);
    EXPECT_NEAR(a0[i + 1], g0(i), 1e-14);
  }
  const TVector3 back = body.PointToSC1(a);
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(back[i], point[i], 1e-14);

  // A quarter turn about z: body axis x points along global y.
  body.Position = TVector3(0.0);
  body.Orientation = FromEigen(Eigen::AngleAxisd(M_PI / 2, Eigen::Vector3d::UnitZ()).toRotationMatrix());
  const TVector3 x = body.PointToSC0(TVector3(1, 0, 0));
  EXPECT_NEAR(x[1], 0, 1e-15);
  EXPECT_NEAR(x[2], 1, 1e-15);
}
