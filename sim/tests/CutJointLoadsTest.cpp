// A cut joint hands its loads and its Jacobian block to its bodies the way a
// two-body applied force does.

#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <map>
#include <vector>

#include "sim/core/joints/SimCutRod.h"
#include "sim/core/model/SimElements.h"
#include "sim/core/tree/SimBody.h"

using namespace zq;
using namespace zq::sim;
using numerics::TMatrix3;
using numerics::TVector3;

namespace {

Eigen::Vector3d E(const TVector3& v) { return {v._[1], v._[2], v._[3]}; }
TMatrix3 M(const Eigen::Matrix3d& m) {
  TMatrix3 r(0.0);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) r._[i][j] = m(i - 1, j - 1);
  return r;
}
Eigen::Matrix3d Rot(double angle, const Eigen::Vector3d& axis) {
  return Eigen::AngleAxisd(angle, axis.normalized()).toRotationMatrix();
}

// The cut joint's load operations are the applied force's own.
using TOpenRod = TSimCutRod;

struct TLoad {
  Eigen::Vector3d F = Eigen::Vector3d::Zero(), M = Eigen::Vector3d::Zero();
};

class CutJointLoads : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = SimBodyLoads;
    SimBodyLoads = TSimBodyLoads{};
    SimBodyLoads.AddLoad = [this](TSimCustomBody& b, const TVector3& F, const TVector3& Mo, bool fp, bool mp) {
      if (fp) loads[&b].F += E(F);
      if (mp) loads[&b].M += E(Mo);
    };
    SimBodyLoads.SetBodyJacobianBlock = [this](TSimCustomBody& b, int index, int isubs, const TJacobiBlock& k) {
      blocks.push_back({&b, index, isubs, k[1][2]._[1][1]});
    };
    R1 = Rot(0.7, {1, 2, 3});
    R2 = Rot(-1.1, {0, 1, -1});
    b1.Ri0 = TVector3(1, 2, -0.5);
    b1.Ai0 = M(R1.transpose());
    b2.Ri0 = TVector3(-2, 0.5, 1);
    b2.Ai0 = M(R2.transpose());
    rod.SimBody1 = &b1;
    rod.SimBody2 = &b2;
    rod.ibody1 = 1;
    rod.ibody2 = 2;
  }
  void TearDown() override { SimBodyLoads = saved; }

  struct TBlock {
    TSimCustomBody* Body;
    int Index, Isubs;
    double Sample;  // entry (1,1) of the translation-rotation part
  };
  TSimBodyLoads saved;
  TSimRigidBody b1, b2;
  Eigen::Matrix3d R1, R2;  // body axes to global
  TOpenRod rod;
  std::map<TSimCustomBody*, TLoad> loads;
  std::vector<TBlock> blocks;
};

// Body 2 takes F at its point, body 1 -F at its point; moments about the
// body origins in body axes, the given torques added. Together the loads
// have no resultant and no moment about the global origin.
TEST_F(CutJointLoads, ForcesAndMomentsReachBothBodies) {
  const Eigen::Vector3d F(3, -1, 2), T1(0.5, 0, -1), T2(-0.2, 0.4, 0.1), p1(0.3, -0.2, 0.1), p2(-0.1, 0.4, 0.2);
  rod.AddForce(TVector3(F.x(), F.y(), F.z()), TVector3(T1.x(), T1.y(), T1.z()), TVector3(T2.x(), T2.y(), T2.z()),
               TVector3(p1.x(), p1.y(), p1.z()), TVector3(p2.x(), p2.y(), p2.z()), true);
  // The points of application are kept with the loads.
  EXPECT_EQ(E(rod.Points[1]), p1);
  EXPECT_EQ(E(rod.Points[2]), p2);
  const Eigen::Vector3d m2 = p2.cross(R2.transpose() * F) + T2;
  const Eigen::Vector3d m1 = p1.cross(R1.transpose() * -F) + T1;
  EXPECT_TRUE(loads[&b2].F.isApprox(F));
  EXPECT_TRUE(loads[&b1].F.isApprox(-F));
  EXPECT_TRUE(loads[&b2].M.isApprox(m2, 1e-12));
  EXPECT_TRUE(loads[&b1].M.isApprox(m1, 1e-12));
  // Without torques and with both points at one global place, the loads
  // balance about the global origin.
  loads.clear();
  const Eigen::Vector3d o1 = E(b1.Ri0), o2 = E(b2.Ri0);
  const Eigen::Vector3d q2 = R2.transpose() * (o1 + R1 * p1 - o2);
  rod.AddForce(TVector3(F.x(), F.y(), F.z()), TVector3(0.0), TVector3(0.0), TVector3(p1.x(), p1.y(), p1.z()),
               TVector3(q2.x(), q2.y(), q2.z()), false);
  const Eigen::Vector3d total = o1.cross(loads[&b1].F) + R1 * loads[&b1].M + o2.cross(loads[&b2].F) + R2 * loads[&b2].M;
  EXPECT_LT(total.norm(), 1e-12);
  // The base body (and the External one) take nothing.
  loads.clear();
  rod.ibody1 = 0;
  rod.AddForce(TVector3(F.x(), F.y(), F.z()), TVector3(0.0), TVector3(0.0), TVector3(0.0), TVector3(0.0), false);
  EXPECT_EQ(loads.count(&b1), 0u);
  EXPECT_EQ(loads.count(&b2), 1u);
}

// J11 goes to both bodies' own entries, -J11 to the coupling entries unless
// the global Jacobian is block-diagonal; base bodies take no block.
TEST_F(CutJointLoads, JacobianBlocksReachTheBodies) {
  rod.isubs1 = 1;
  rod.isubs2 = 2;
  rod.J11[1][2] = TMatrix3(0.0);
  rod.J11[1][2]._[1][1] = 5;
  struct Case {
    bool BlockDiagonal;
    int Body1;
    std::vector<TBlock> Expected;
  };
  const Case cases[] = {
      {false, 1, {{&b1, 1, 1, 5}, {&b2, 2, 2, 5}, {&b2, 1, 1, -5}, {&b1, 2, 2, -5}}},
      {true, 1, {{&b1, 1, 1, 5}, {&b2, 2, 2, 5}}},
      {false, 0, {{&b2, 2, 2, 5}}},
  };
  for (const Case& c : cases) {
    blocks.clear();
    SimBodyLoads.BlockDiagonalJacobian = c.BlockDiagonal;
    rod.ibody1 = c.Body1;
    rod.StdAddJM2Bodies();
    ASSERT_EQ(blocks.size(), c.Expected.size()) << c.BlockDiagonal << c.Body1;
    for (size_t i = 0; i < blocks.size(); ++i) {
      EXPECT_EQ(blocks[i].Body, c.Expected[i].Body) << i;
      EXPECT_EQ(blocks[i].Index, c.Expected[i].Index) << i;
      EXPECT_EQ(blocks[i].Isubs, c.Expected[i].Isubs) << i;
      EXPECT_EQ(blocks[i].Sample, c.Expected[i].Sample) << i;
    }
  }
}

}  // namespace
