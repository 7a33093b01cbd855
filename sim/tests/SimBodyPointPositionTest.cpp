// Where the 3D views draw a point of an input body during a simulation.

#include <gtest/gtest.h>

#include <Eigen/Geometry>
#include <cmath>
#include <memory>

#include "model/bodies/Body.h"
#include "model/object/ZQMBSObject.h"
#include "sim/core/model/SimulatorOptions.h"
#include "sim/core/subsystem/SimSubsystem.h"

using namespace zq;
using namespace zq::sim;

namespace {

TEST(SimBodyPointPosition, PointOfTheSimulationBodyOfTheInputBody) {
  model::TZQMBSObject model;
  model::TBody* first = model.AddBody("Frame");
  model::TBody* second = model.AddBody("Wheel");
  model.SetSimGlobalIndex(2);
  TSimSubsystem other, ss;
  for (TSimSubsystem* s : {&other, &ss})
    for (int b = 0; b <= 2; ++b) s->ArrayOfBody.Add(new TSimRigidBody);
  SimSubsystems = {nullptr, &other, &ss};

  // Body 2 of subsystem 2: at R, turned by 30 degrees about (1, 2, 2)/3.
  const Eigen::Vector3d R(0.5, -1, 2), p(0.2, 0.3, -0.4);
  const Eigen::Matrix3d Q = Eigen::AngleAxisd(M_PI / 6, Eigen::Vector3d(1, 2, 2) / 3).toRotationMatrix();
  auto* wheel = static_cast<TSimRigidBody*>(ss.ArrayOfBody.Get(2));
  wheel->Ri0 = numerics::TVector3(R(0), R(1), R(2));
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < 3; ++b) wheel->Ai0._[a + 1][b + 1] = Q(b, a);  // global into body axes
  int index = 7;
  const numerics::TVector3 r = SimBodyPointPosition(second, numerics::TVector3(p(0), p(1), p(2)), index);
  const Eigen::Vector3d expected = R + Q * p;
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(r[k + 1], expected(k), 1e-14);
  EXPECT_EQ(index, 7);

  // Body 1 stays where its simulation body is; without a subsystem the
  // point is answered as given.
  static_cast<TSimRigidBody*>(ss.ArrayOfBody.Get(1))->Ri0 = numerics::TVector3(1.0, 1, 1);
  const numerics::TVector3 r1 = SimBodyPointPosition(first, numerics::TVector3(0.0), index);
  EXPECT_EQ(r1[1], 1.0);
  model.SetSimGlobalIndex(5);
  const numerics::TVector3 given(3.0, 4, 5);
  const numerics::TVector3 r2 = SimBodyPointPosition(second, given, index);
  EXPECT_EQ(r2[1], 3.0);
  EXPECT_EQ(r2[3], 5.0);
  EXPECT_EQ(SimBodyPointPosition(nullptr, given, index)[2], 4.0);
  SimSubsystems.clear();
}

}  // namespace
