// The rim node of the tire: its energy, inertia and applied forces, its
// mass block and the blocks of the shell nodes attached to it.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "modules/ancf/tests/ANCFSimTestSupport.h"
#include "modules/ancf/tire/ANCFRigidBodyNode.h"
#include "sim/core/MainObject.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/SimBody.h"
#include "sim/forcelaws/ScalarLaws.h"

using namespace zq;
using namespace zq::modules::ancf;
using namespace zq::modules::ancf::testing;

namespace {

// Gravity through a first simulation subsystem (units of g).
struct TGravity {
  sim::TSimSubsystem Subsystem;
  std::vector<sim::TSimSubsystem*> Saved;
  explicit TGravity(const TVector3& G) {
    Saved = sim::SimSubsystems;
    Subsystem.IGravitation = G;
    sim::SimSubsystems = {nullptr, &Subsystem};
  }
  ~TGravity() { sim::SimSubsystems = Saved; }
};

// A rim whose state the test sets (global = A^T * local).
struct TRim : sim::TSimRigidBody {
  void Set(const TVector3& R, const TMatrix3& A, const TVector3& V, const TVector3& Om,
           const TVector3& W = TVector3(0.0), const TVector3& Eps = TVector3(0.0)) {
    Ri0 = R;
    Ai0 = A;
    Vi0 = V;
    Omi0 = Om;
    Acc0 = W;
    Eps0 = Eps;
    Ri0Presented = Ai0Presented = Vi0Presented = Omi0Presented = Wi0Presented = Ei0Presented = true;
  }
};

// A 1-based vector and a 1-based square matrix (row pointers).
struct TVec {
  std::vector<double> v;
  explicit TVec(int n) : v(size_t(n), 0.0) {}
  numerics::VectRPtr Ptr() { return numerics::VectRPtr(v.data()); }
  double operator()(int i) const { return v[size_t(i - 1)]; }
};
struct TMat {
  int n;
  std::vector<double> Data;
  std::vector<numerics::VectRPtr> Rows;
  explicit TMat(int n_) : n(n_), Data(size_t(n_) * size_t(n_), 0.0) {
    for (int i = 0; i < n; ++i) Rows.emplace_back(Data.data() + size_t(i) * size_t(n));
  }
  numerics::MatrRPtr Ptr() { return numerics::MatrRPtr(Rows.data()); }
  double operator()(int i, int j) const { return Data[size_t(i - 1) * size_t(n) + size_t(j - 1)]; }
};

// The rim x axis along global z: A's first row is (0, 0, 1).
const TMatrix3 TurnZToX = [] {
  TMatrix3 A(0.0);
  A._[1][3] = 1;
  A._[2][2] = 1;
  A._[3][1] = -1;
  return A;
}();

TMatrix3 Diag(double a, double b, double c) {
  TMatrix3 J(0.0);
  J._[1][1] = a;
  J._[2][2] = b;
  J._[3][3] = c;
  return J;
}

TEST(ANCFRigidBodyNode, KineticEnergyOfTheRim) {
  // m = 20, J = diag(1, 2, 3): (m |V + Om x rc0|^2 + w.J w)/2, w = A Om.
  struct TCase {
    const char* Name;
    TMatrix3 A;
    TVector3 V, Om, rc;
    double Expected;
  };
  const TCase cases[] = {
      {"spin about z", TMatrix3(1.0), TVector3(1, 0, 0), TVector3(0, 0, 2), TVector3(0.0), 10 + 6},
      {"spin about the rim's x", TurnZToX, TVector3(0, 3, 4), TVector3(0, 0, 2), TVector3(0.0), 250 + 2},
      {"offset centre", TMatrix3(1.0), TVector3(0.0), TVector3(0, 0, 2), TVector3(0.5, 0, 0), 10 + 6},
      {"at rest", TurnZToX, TVector3(0.0), TVector3(0.0), TVector3(0.5, 0, 0), 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TRim rim;
    rim.Set(TVector3(1, 2, 3), c.A, c.V, c.Om);
    rim.rc = c.rc;
    rim.rcPresented = c.rc.abs() > 0;
    TANCFRigidBodyNode n(nullptr);
    n.ParentRigidBody = &rim;
    n.Mass = 20;
    n.InertiaTensor = Diag(1, 2, 3);
    EXPECT_NEAR(n.KineticEnergy(), c.Expected, 1e-12 * (1 + c.Expected));
  }
}

TEST(ANCFRigidBodyNode, InertiaForceMinusWeight) {
  // rQ = (m W - G, B_T A^T (w x J w + J e) ...) with G = 9.81 m g.
  TGravity gravity(TVector3(0, 0, -1));
  TOneElementBody b;
  b.Body.UseGravity = true;
  struct TCase {
    const char* Name;
    TMatrix3 A;
    TVector3 Om, W, Eps, rc;
    TVector3 t, r;
  };
  const TCase cases[] = {
      // A rim of mass 20 at rest carries its weight.
      {"at rest", TMatrix3(1.0), TVector3(0.0), TVector3(0.0), TVector3(0.0), TVector3(0.0), TVector3(0, 0, 196.2),
       TVector3(0.0)},
      // Falling freely: no force left.
      {"falling", TurnZToX, TVector3(0.0), TVector3(0, 0, -9.81), TVector3(0.0), TVector3(0.0), TVector3(0.0),
       TVector3(0.0)},
      // Steady spin off the principal axes, w = (1, 1, 0) in rim axes:
      // w x J w = (0, 0, 1); the moment in global axes A^T (0, 0, 1).
      {"gyroscopic", TMatrix3(1.0), TVector3(1, 1, 0), TVector3(0, 0, -9.81), TVector3(0.0), TVector3(0.0),
       TVector3(0.0), TVector3(0, 0, 1)},
      {"gyroscopic turned", TurnZToX, TurnZToX.T() * TVector3(1, 1, 0), TVector3(0, 0, -9.81), TVector3(0.0),
       TVector3(0.0), TVector3(0.0), TurnZToX.T() * TVector3(0, 0, 1)},
      // Angular acceleration about the rim's x axis: J e = (1*4, 0, 0).
      {"spin-up", TurnZToX, TVector3(0.0), TVector3(0, 0, -9.81), TVector3(0, 0, 4), TVector3(0.0), TVector3(0.0),
       TVector3(0, 0, 4)},
      // Centre 0.1 along the rim's x axis, which points along global y:
      // the weight's moment about the origin is (0, 0.1, 0) x (0, 0, -196.2)
      // = (-19.62, 0, 0), and the rim's entry holds its opposite.
      {"offset centre at rest", AxisRotation(TVector3(0, 0, 1), M_PI / 2).T(), TVector3(0.0), TVector3(0.0),
       TVector3(0.0), TVector3(0.1, 0, 0), TVector3(0, 0, 196.2), TVector3(19.62, 0, 0)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TRim rim;
    rim.Set(TVector3(0.0), c.A, TVector3(0.0), c.Om, c.W, c.Eps);
    rim.rc = c.rc;
    rim.rcPresented = c.rc.abs() > 0;
    TANCFRigidBodyNode n(&b.Body);
    n.ParentRigidBody = &rim;
    n.Mass = 20;
    n.InertiaTensor = Diag(1, 2, 3);
    n.ComputeInternalForces();
    EXPECT_LT(MaxAbsDiff(n.rQ.t, c.t), 1e-12);
    EXPECT_LT(MaxAbsDiff(n.rQ.r, c.r), 1e-12);
  }
}

TEST(ANCFRigidBodyNode, WithoutGravityAndDisabled) {
  TGravity gravity(TVector3(0, 0, -1));
  TOneElementBody b;
  b.Body.UseGravity = false;
  TRim rim;
  rim.Set(TVector3(0.0), TMatrix3(1.0), TVector3(0.0), TVector3(0.0), TVector3(1, 0, 0));
  TANCFRigidBodyNode n(&b.Body);
  n.ParentRigidBody = &rim;
  n.Mass = 20;
  n.ComputeInternalForces();
  EXPECT_LT(MaxAbsDiff(n.rQ.t, TVector3(20, 0, 0)), 1e-12);
  n.Enabled = false;
  n.ComputeInternalForces();
  EXPECT_EQ(n.rQ.t.abs() + n.rQ.r.abs(), 0.0);
  // A disabled node leaves the force vector and the matrix as they are.
  n.aForce = TVector3(1, 2, 3);
  TVec f(6);
  TMat m(6);
  n.GetGForces(f.Ptr());
  n.GetMassMatrix(m.Ptr());
  for (double x : f.v) EXPECT_EQ(x, 0.0);
  for (double x : m.Data) EXPECT_EQ(x, 0.0);
}

TEST(ANCFRigidBodyNode, AppliedLoadsAndPressureEnterTheForceVector) {
  // The entries hold inertia minus loads: the applied force F and moment T
  // (rim axes) enter as -F and -A^T T; the pressure of an element at Rf
  // (force P, moment Mp about its frame origin) as -P and -(Mp + (Rf - R) x
  // P), whatever the rim's orientation.
  struct TCase {
    const char* Name;
    TMatrix3 A;
    TTireModelMode Mode;
    double Pressure;
    TVector3 t, r;
  };
  const TVector3 F(1, 2, 3), T(0, 0, 5);
  const TCase cases[] = {
      {"loads", TMatrix3(1.0), tmmFullSimulation, 0, TVector3(-1, -2, -3), TVector3(0, 0, -5)},
      {"loads, turned rim", TurnZToX, tmmFullSimulation, 0, TVector3(-1, -2, -3), TurnZToX.T() * TVector3(0, 0, -5)},
      // The reducer's process runs without the bushings' loads.
      {"reduction process", TurnZToX, tmmReductionProcess, 0, TVector3(0.0), TVector3(0.0)},
      {"pressure", TurnZToX, tmmReductionProcess, 2e5, TVector3(0, 0, 100), TVector3(-1, -50, 0)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TOneElementBody b;
    SetGeneralOption(b.Body, "pressure", c.Pressure);
    b.E->PressureForce = TVector6(TVector3(0, 0, -100), TVector3(1, 0, 0));
    b.E->Rf = TVector3(0.5, 0, 0);
    TRim rim;
    rim.Set(TVector3(0.0), c.A, TVector3(0.0), TVector3(0.0));
    TANCFRigidBodyNode n(&b.Body);
    n.ParentRigidBody = &rim;
    n.TireModelMode = c.Mode;
    n.aForce = F;
    n.aMoment = T;
    n.CoorIndex = 2;
    TVec f(8);
    f.v[0] = 7;
    n.GetGForces(f.Ptr());
    EXPECT_EQ(f(1), 7);
    EXPECT_EQ(f(2), 0);
    for (int i = 1; i <= 3; ++i) {
      EXPECT_NEAR(f(2 + i), c.t._[i], 1e-12) << i;
      EXPECT_NEAR(f(5 + i), c.r._[i], 1e-12) << i;
    }
  }
}

TEST(ANCFRigidBodyNode, ForcesOfTheAttachedNodes) {
  // QFixed: the nodal forces of the enabled elements at the attached nodes.
  TOneElementBody b;
  TRim rim;
  rim.Set(TVector3(0.0), TMatrix3(1.0), TVector3(0.0), TVector3(0.0));
  TANCFNode* p = &b.Body.Nodes[1];
  p->RigidBody = &rim;
  b.E->QNodes[1] = TVector6(TVector3(1, 2, 3), TVector3(4, 5, 6));
  b.E->QNodes[0] = TVector6(TVector3(100.0), TVector3(100.0));
  TANCFRigidBodyNode n(&b.Body);
  n.ParentRigidBody = &rim;
  n.FixedNodeList = {p};
  n.CoorIndex = 0;
  TVec f(6);
  n.GetGForces(f.Ptr());
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(f(i), double(i)) << i;
  EXPECT_EQ(n.QFixed.t._[3], 3.0);
  // Linear analysis keeps and restores what the rim computed.
  n.rQ = TVector6(TVector3(9.0), TVector3(8.0));
  n.StoreLAState();
  n.rQ = n.QFixed = TVector6(0.0);
  n.RestoreLAState();
  EXPECT_EQ(n.rQ.t._[2], 9.0);
  EXPECT_EQ(n.QFixed.r._[1], 4.0);
  // A disabled element gives nothing.
  n.rQ = TVector6(0.0);
  b.E->SetEnabled(false);
  TVec g(6);
  n.GetGForces(g.Ptr());
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(g(i), 0.0) << i;
}

TEST(ANCFRigidBodyNode, MassBlockOfARimWithoutAttachedNodes) {
  // Elastic coupling: the rim's block is m E and A^T J A (the joint's angle
  // rates being the angular velocity), symmetric and positive definite,
  // in the lower triangle at the rim's coordinates.
  TRim rim;
  const TMatrix3 A = AxisRotation(TVector3(0.3, -1, 0.2), 0.9);
  rim.Set(TVector3(0.0), A, TVector3(0.0), TVector3(0.0));
  TANCFRigidBodyNode n(nullptr);
  n.ParentRigidBody = &rim;
  n.Mass = 20;
  TMatrix3 J = Diag(1, 2, 3);
  J._[1][2] = J._[2][1] = 0.2;
  n.InertiaTensor = J;
  n.CoorIndex = 3;
  TMat m(9);
  n.GetMassMatrix(m.Ptr());
  const TMatrix3 Jg = A.T() * J * A;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      EXPECT_EQ(m(3 + i, 3 + j), i == j ? 20.0 : 0.0) << i << j;
      if (j <= i) {
        EXPECT_NEAR(m(6 + i, 6 + j), Jg._[i][j], 1e-14) << i << j;
      } else {
        EXPECT_EQ(m(6 + i, 6 + j), 0.0) << "upper triangle " << i << j;
      }
      EXPECT_EQ(m(3 + i, 6 + j), 0.0);
      EXPECT_NEAR(Jg._[i][j], Jg._[j][i], 1e-15);
    }
  // Positive: the rim's kinetic energy for unit rates is the quadratic form.
  for (const TVector3& w : {TVector3(1, 0, 0), TVector3(0, 1, 0), TVector3(1, -1, 1)})
    EXPECT_GT(w * (Jg * w), 0.0);
  EXPECT_EQ(n.QFixed.t.abs(), 0.0);
  for (int r = 1; r <= 3; ++r)
    for (int c = 1; c <= 3; ++c) EXPECT_EQ(m(r, c), 0.0);
}

TEST(ANCFRigidBodyNode, BlocksOfAttachedAndFreeNodes) {
  // One element, node 0 attached to the rim, the others free: the rim's
  // rows take the element's blocks of the free nodes at their columns, the
  // attached pair's block joins the rim's own.
  TOneElementBody b;
  TRim rim;
  rim.Set(TVector3(0.0), TMatrix3(1.0), TVector3(0.0), TVector3(0.0));
  TANCFNode* p = &b.Body.Nodes[0];
  p->RigidBody = &rim;
  p->CoordIndex = -1;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      TMatrix6x6 M;
      M._0();
      M.m11 = TMatrix3(1.0) * double(10 * i + j + 1);
      b.E->M0[size_t(i)][size_t(j)] = M;
    }
  for (int k = 1; k < 4; ++k) b.Body.Nodes[size_t(k)].CoordIndex = 6 * (k - 1);
  TANCFRigidBodyNode n(&b.Body);
  n.ParentRigidBody = &rim;
  n.Mass = 5;
  n.FixedNodeList = {p};
  n.CoorIndex = 18;
  TMat m(24);
  n.GetMassMatrix(m.Ptr());
  for (int k = 1; k < 4; ++k)
    for (int d = 1; d <= 3; ++d) EXPECT_EQ(m(18 + d, 6 * (k - 1) + d), double(k + 1)) << k;
  // The attached pair (0, 0) with the rim's own mass.
  EXPECT_EQ(m(19, 19), 1.0 + 5.0);
  EXPECT_EQ(n.rM.m11._[2][2], 6.0);
}

TEST(ANCFRigidBodyNode, InitTurnsTheAttachedPairsIntoRimCoordinates) {
  // All four nodes of a 1 x 0.8 plate on the rim: the rim's mass block is
  // the plate's rigid mass matrix, m E and, about the plate's centre, the
  // thin plate's m B^2/12 and m A^2/12 about x and y. With a reference
  // orientation of its own at each node the blocks stay symmetric.
  for (const bool turned : {false, true}) {
    SCOPED_TRACE(turned ? "turned node axes" : "node axes along the element");
    TOneElementBody b(1.0, 0.8, 0.0);
    TRim rim;
    rim.Set(TVector3(0.0), TMatrix3(1.0), TVector3(0.0), TVector3(0.0));
    const TVector3 axes[] = {TVector3(1, 0, 0), TVector3(0, 1, 0), TVector3(1, 1, 0), TVector3(0.2, -0.4, 1)};
    for (int i = 0; i < 4; ++i) {
      b.Body.Nodes[size_t(i)].RigidBody = &rim;
      if (turned) b.E->AifNodes[size_t(i)] = AxisRotation(axes[i], 0.3 + 0.2 * i);
    }
    TANCFRigidBodyNode n(&b.Body);
    n.ParentRigidBody = &rim;
    n.Mass = 3;
    n.InertiaTensor = Diag(1, 1, 2);
    for (int i = 0; i < 4; ++i) n.FixedNodeList.push_back(&b.Body.Nodes[size_t(i)]);
    n.Init();
    EXPECT_EQ(n.CoorIndex, int(b.Body.bX.size()) - 6);
    EXPECT_EQ(n.RigidM.m11._[1][1], 3.0);
    EXPECT_EQ(n.RigidM.m22._[3][3], 2.0);
    ASSERT_GT(n.rM.abs(), 0.0);
    double asym = 0, asymK = 0, asymB = 0;
    for (int i = 1; i <= 6; ++i)
      for (int j = 1; j <= 6; ++j) {
        asym = std::max(asym, std::fabs(numerics::Matrix6x6Element(n.rM, i, j) - numerics::Matrix6x6Element(n.rM, j, i)));
        asymK = std::max(asymK, std::fabs(numerics::Matrix6x6Element(n.rJK, i, j) - numerics::Matrix6x6Element(n.rJK, j, i)));
        asymB = std::max(asymB, std::fabs(numerics::Matrix6x6Element(n.rJB, i, j) - numerics::Matrix6x6Element(n.rJB, j, i)));
      }
    EXPECT_LT(asym, 1e-12 * n.rM.abs());
    // The rigid projection cancels the template's stiffness and damping,
    // which set the size of their rounding.
    const double wmax = b.T->cbOmega.back();
    EXPECT_LT(asymK, 1e-12 * wmax * wmax);
    EXPECT_LT(asymB, 1e-12 * 2 * wmax);
    for (int i = 1; i <= 6; ++i) EXPECT_GT(numerics::Matrix6x6Element(n.rM, i, i), 0.0) << i;
    if (turned) continue;
    const double m = b.T->Mass;
    EXPECT_NEAR(m, 7800 * 0.01 * 1.0 * 0.8, 1e-9);
    for (int i = 1; i <= 3; ++i) EXPECT_NEAR(n.rM.m11._[i][i], m, 1e-9 * m) << i;
    EXPECT_NEAR(n.rM.m22._[1][1], m * 0.64 / 12, 1e-3 * m * 0.64 / 12);
    EXPECT_NEAR(n.rM.m22._[2][2], m * 1.0 / 12, 1e-3 * m / 12);
    // A rigid plate has no elastic stiffness.
    EXPECT_LT(n.rJK.abs(), 1e-6 * b.T->cbOmega.back() * b.T->cbOmega.back());
  }
}

TEST(ANCFRigidBodyNode, PredictedAccelerationsJoinTheRimsOwn) {
  TRim rim;
  rim.Set(TVector3(0.0), TMatrix3(1.0), TVector3(0.0), TVector3(0.0), TVector3(1, 0, 0), TVector3(0, 0, 1));
  TANCFRigidBodyNode n(nullptr);
  n.ParentRigidBody = &rim;
  // Angle rate k turns about rim axis row k of B_T.
  n.rB_T = TurnZToX;
  const double a[7] = {0, 1, 2, 3, 4, 5, 6};
  n.AddPredictedAccelerations(a);
  EXPECT_LT(MaxAbsDiff(rim.GetAcc0Body(), TVector3(2, 2, 3)), 1e-15);
  EXPECT_LT(MaxAbsDiff(rim.GetEps0Body(), TVector3(0, 0, 1) + TurnZToX.T() * TVector3(4, 5, 6)), 1e-15);
}

}  // namespace
