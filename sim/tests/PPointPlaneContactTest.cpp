// The point-plane contacts of the element-wise solver: the planar contact's
// forces, moments and blocks in its edge cases, a point dropped on a line and
// a block on an incline run with the element-wise Park step against the
// closed forms, a contact without a normal refused, and the spatial contact
// over a scripted points-plane contact.

#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/Dialogs.h"
#include "sim/core/MainObject.h"
#include "sim/core/RunSettings.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/parallel/PPointPlaneContact.h"
#include "sim/parallel/PReducedBody.h"
#include "sim/tests/PElementFixtures.h"

using namespace zq;
using namespace zq::sim;
using namespace zq::sim::ptest;
using Eigen::Vector3d;
using numerics::TVector3;

namespace {

constexpr double g = 9.81;

// A planar contact of stiffness 1e4 and damping 10 against the line z = 0
// (normal +z), the friction coefficients 0.3 sliding and 0.4 at rest.
void Ground(TP2DPointPlaneContact& c) {
  c.cStiff = 1e4;
  c.cDiss = 10;
  c.f = 0.3;
  c.f0 = 0.4;
  c.bx = c.by = 0;
  c.nx = 0;
  c.ny = 2;  // made a unit vector by Init
  c.cx = c.cy = 0;
}

// A model object whose tree weighs damping by 0.01 and stiffness by 1e-4:
// the contact's block factor is 0.01 cDiss + 1e-4 cStiff.
struct TWeightedOwner {
  TTreeInfo Tree;
  TPZQObject Owner{true};
  TWeightedOwner() {
    Tree.Set_GAlpha(0.01);
    Tree.Set_GAlpha2(1e-4);
    Owner.pTreeInfo = &Tree;
  }
};

TEST(P2DPointPlaneContact, ForcesAndBlocksOfTheEdgeCases) {
  TWeightedOwner weighted;
  TPZQObject& owner = weighted.Owner;
  const double k = 0.01 * 10 + 1e-4 * 1e4;
  struct TCase {
    const char* Name;
    bool Body1, Body2;
    Vector3d r1, v1;  // body 1's position and velocity (y, z in the last two)
    Vector3d r2;      // body 2's position
    bool Contact;
    double N;  // normal force along +z on body 1
  } cases[] = {
      {"on the line", true, false, {0, 0.5, 0}, {0, 0, 0}, {0, 0, 0}, false, 0},
      {"above the line", true, false, {0, 0.5, 0.01}, {0, 0, 0}, {0, 0, 0}, false, 0},
      {"leaving fast", true, false, {0, 0.5, -1e-3}, {0, 0, 2}, {0, 0, 0}, false, 0},
      {"resting", true, false, {0, 0.5, -1e-3}, {0, 0, 0}, {0, 0, 0}, true, 10},
      {"pressing in", true, false, {0, 0.5, -1e-3}, {0, 0, -0.5}, {0, 0, 0}, true, 15},
      {"point on the ground", false, true, {0, 0.5, 0}, {0, 0, 0}, {0, 0, 2e-3}, true, 20},
      {"both bodies", true, true, {0, 0.5, 1e-3}, {0, 0, 0}, {0, 0, 3e-3}, true, 20},
  };
  for (const TCase& t : cases) {
    SCOPED_TRACE(t.Name);
    TSimRigidBody b1, b2;
    TBodyState s1, s2;
    s1.r = t.r1;
    s1.v = t.v1;
    s2.r = t.r2;
    Place(b1, s1);
    Place(b2, s2);
    TP2DPointPlaneContact c(&owner);
    Ground(c);
    if (!t.Body1) {
      // The point is given in global axes.
      c.cx = t.r1.y();
      c.cy = t.r1.z();
    }
    c.SimBody1 = t.Body1 ? &b1 : nullptr;
    c.SimBody2 = t.Body2 ? &b2 : nullptr;
    ASSERT_TRUE(c.Init2D());
    c.SimulationStarts();
    c.ComputeForces();
    EXPECT_EQ(c.ContactExists, t.Contact);
    EXPECT_NEAR(c.Force1[2], 0, 1e-12);
    EXPECT_NEAR(c.Force1[3], t.N, 1e-9);
    EXPECT_EQ(c.Force1[1], 0);
    if (t.Body1) {
      EXPECT_NEAR(c.Moment1[1], 0.5 * c.Force1[3], 1e-9);
    }
    if (t.Body2) {
      EXPECT_NEAR(c.Force2[3], -t.N, 1e-9);
      EXPECT_NEAR(c.Moment2[1], -0.5 * t.N, 1e-9);
    }
    double block[3][3] = {};
    TSimRigidBody other;
    TP2DBody body(&other, &owner);
    c.AddJacobian(block, body);
    if (!t.Contact) {
      for (auto& row : block)
        for (double v : row) EXPECT_EQ(v, 0);
      continue;
    }
    // At rest the friction sticks: the full point spring at (0.5, z).
    ASSERT_TRUE(c.Sticking);
    const double y = c.rx0, z = c.ry0;
    const double want[3][3] = {{1, 0, -z}, {0, 1, y}, {-z, y, y * y + z * z}};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) EXPECT_NEAR(block[i][j], k * want[i][j], 1e-12) << i << j;
  }
}

// Sliding, the friction is the sliding force against the motion and the
// block acts along the normal only.
TEST(P2DPointPlaneContact, SlidingGivesTheKineticForceAndTheNormalBlock) {
  TWeightedOwner weighted;
  TPZQObject& owner = weighted.Owner;
  TSimRigidBody b1;
  TBodyState s;
  s.r = Vector3d(0, 0.5, -1e-3);
  s.v = Vector3d(0, 3, 0);
  Place(b1, s);
  TP2DPointPlaneContact c(&owner);
  Ground(c);
  c.SimBody1 = &b1;
  ASSERT_TRUE(c.Init2D());
  c.SimulationStarts();
  c.ComputeForces();
  ASSERT_TRUE(c.ContactExists);
  EXPECT_FALSE(c.Sticking);
  EXPECT_NEAR(c.Force1[3], 10, 1e-9);
  EXPECT_NEAR(c.Force1[2], -0.3 * 10, 1e-9);
  const double k = 0.01 * 10 + 1e-4 * 1e4;
  const double u[3] = {0, 1, 0.5}, w[3] = {0, 1, 0.5};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(c.LJ._[i + 1][j + 1], k * u[i] * w[j], 1e-12);
}

TEST(P2DPointPlaneContact, AContactWithoutANormalIsRefused) {
  TPZQObject owner(false);
  auto* c = new TP2DPointPlaneContact(&owner);
  Ground(*c);
  c->nx = c->ny = 0;
  EXPECT_FALSE(c->Init2D());
  EXPECT_FALSE(c->Valid());
  c->ComputeForces();
  EXPECT_EQ(E3(c->Force1).norm(), 0);
  std::vector<std::string> shown;
  const auto old = platform::SetMessageHandler([&](const platform::TMessageRequest& r) {
    shown.push_back(r.Text);
    return platform::TMessageAnswer{platform::mrOk, false};
  });
  owner.Add2DContact(c);
  platform::SetMessageHandler(old);
  EXPECT_TRUE(owner.P2DContactListToCompute.empty());
  EXPECT_EQ(shown.size(), 1u);
  // The refused element waits in the pool and is handed out again.
  EXPECT_EQ(owner.Get2DContact(), c);
  delete c;
}

// ---------------------------------------------------------------- runs

// A load of its own on a body: a constant force through its reference
// point.
class TConstantForce : public TPForce {
 public:
  TConstantForce(TPZQObject* o, TSimRigidBody& b, TPCustomBody& p, Vector3d F) : TPForce(nullptr, o), F(F) {
    SimBody1 = &b;
    PBody1 = &p;
    Stiff = false;
  }
  void ComputeForces() override {
    Force1 = T3(F);
    Moment1 = SimBody1->GetRi0Body().x(Force1);
  }
  Vector3d F;
};

// One planar body on a line through the origin, run with the element-wise
// Park step; the run settings are restored after.
struct TContactRig {
  TSolverSettings SavedSettings = SolverSettings;
  double SavedTolerance = ErrorTolerance, SavedOutput = OutputStep;
  TMethodGuard Method{psmBlockDiagonal};
  TTreeInfo Tree;
  TPZQObject Model{true};
  TSimRigidBody Sim;
  std::unique_ptr<TP2DBody> Body;
  std::unique_ptr<TP2DPointPlaneContact> Contact;
  std::unique_ptr<TConstantForce> Load;

  TContactRig(const TBodyState& s, double nx, double ny, double k, double c, double f, double f0) {
    SimulationErrorCode = 0;
    ErrorTolerance = 1e-9;
    OutputStep = 1e-3;
    SolverSettings.parkvarstep = true;
    SolverSettings.parkminstep = 1e-9;
    SolverSettings.parkmaxstep = 1e-4;
    SolverSettings.parkstartdiscr = 2;
    Model.pTreeInfo = &Tree;
    Place(Sim, s);
    Body = std::make_unique<TP2DBody>(&Sim, &Model);
    Contact = std::make_unique<TP2DPointPlaneContact>(&Model);
    Contact->cStiff = k;
    Contact->cDiss = c;
    Contact->f = f;
    Contact->f0 = f0;
    Contact->nx = nx;
    Contact->ny = ny;
    Contact->SimBody1 = &Sim;
    Contact->PBody1 = Body.get();
    Body->ForceList.push_back(Contact.get());
    Model.PBodyList.push_back(Body.get());
    Model.PCoorElemList.push_back(Body.get());
    Model.PFullBodyList.push_back(Body.get());
    Model.PForceList.push_back(Contact.get());
  }
  void AddLoad(const Vector3d& F) {
    Load = std::make_unique<TConstantForce>(&Model, Sim, *Body, F);
    Body->ForceList.push_back(Load.get());
    Model.PForceList.push_back(Load.get());
  }
  void Start() {
    Model.SimulationStarts();
    Tree.h_[2] = 1e-5;
    Tree.SetIntegrBegin(true);
    Tree.SetTime(0);
  }
  // Steps to time T; false on a run error.
  bool RunTo(double T) {
    while (Tree.Time() < T - 1e-12) {
      Model.DoParkStep();
      if (SimulationErrorCode != 0) return false;
      Model.StepEnd();
      Model.SingleStepEnd();
    }
    return true;
  }
  ~TContactRig() {
    Model.SimulationEnd();
    SolverSettings = SavedSettings;
    ErrorTolerance = SavedTolerance;
    OutputStep = SavedOutput;
    SimulationErrorCode = 0;
  }
};

// The rebound of a unilateral spring-damper: m z'' = max(0, -k z - c z')
// below z = 0, integrated finely from z = 0 with velocity -1 until the point
// leaves again; the velocity it leaves with.
double ReboundVelocity(double m, double k, double c) {
  double z = 0, v = -1;
  const double h = 1e-7;
  auto acc = [&](double z_, double v_) { return z_ < 0 ? std::max(0.0, -k * z_ - c * v_) / m : 0.0; };
  for (int i = 0; i < 100000000 && (z < 0 || v < 0); ++i) {
    const double a1 = acc(z, v), a2 = acc(z + h / 2 * v, v + h / 2 * a1), a3 = acc(z + h / 2 * (v + h / 2 * a1), v + h / 2 * a2),
                 a4 = acc(z + h * (v + h / 2 * a2), v + h * a3);
    z += h * (v + h / 6 * (a1 + a2 + a3));
    v += h / 6 * (a1 + 2 * a2 + 2 * a3 + a4);
  }
  return v;
}

TEST(P2DPointPlaneContactRun, ADroppedPointReboundsWithTheRestitutionOfItsDamping) {
  const double m = 1, k = 1e4, zeta = 0.05, c = 2 * zeta * std::sqrt(k * m);
  TBodyState s;
  s.m = m;
  s.r = Vector3d(0, 0.2, 0.002);
  s.v = Vector3d(0, 0, -1);
  TContactRig rig(s, 0, 1, k, c, 0, 0);
  rig.Start();
  ASSERT_TRUE(rig.RunTo(0.05)) << SimulationErrorCode;
  const double e = std::exp(-zeta * M_PI / std::sqrt(1 - zeta * zeta));
  const double vOut = rig.Body->V[1];
  EXPECT_NEAR(vOut, e, 0.02 * e);
  EXPECT_NEAR(vOut, ReboundVelocity(m, k, c), 1e-3);
  EXPECT_NEAR(rig.Body->V[0], 0, 1e-6);
}

// A block on an incline of angle theta: it sticks while tan(theta) is below
// the static coefficient and slides with g (sin(theta) - f cos(theta))
// above it.
TEST(P2DPointPlaneContactRun, ABlockOnAnInclineSticksOrSlidesByItsFriction) {
  const double m = 2, k = 1e6, c = 2 * 0.5 * std::sqrt(k * m), f = 0.3, f0 = 0.4;
  for (double theta : {0.2, 0.5}) {
    SCOPED_TRACE(theta);
    const bool slides = std::tan(theta) > f0;
    // The line through the origin rising along (cos, sin), normal (-sin, cos).
    const Vector3d n(0, -std::sin(theta), std::cos(theta)), t(0, std::cos(theta), std::sin(theta));
    TBodyState s;
    s.m = m;
    s.J = Eigen::Vector3d(0.1, 0.1, 0.1).asDiagonal();
    s.r = -n * (m * g * std::cos(theta) / k);
    TContactRig rig(s, n.y(), n.z(), k, c, f, f0);
    rig.AddLoad(Vector3d(0, 0, -m * g));
    rig.Start();
    ASSERT_TRUE(rig.RunTo(0.2)) << SimulationErrorCode;
    const double v1 = Vector3d(0, rig.Body->V[0], rig.Body->V[1]).dot(t);
    ASSERT_TRUE(rig.RunTo(0.4)) << SimulationErrorCode;
    const double v2 = Vector3d(0, rig.Body->V[0], rig.Body->V[1]).dot(t);
    const double a = (v2 - v1) / (rig.Tree.Time() - 0.2);
    if (slides) {
      const double want = -g * (std::sin(theta) - f * std::cos(theta));
      EXPECT_NEAR(a, want, 1e-3 * std::fabs(want));
      EXPECT_FALSE(rig.Contact->Sticking);
    } else {
      EXPECT_NEAR(v2, 0, 1e-6);
      EXPECT_TRUE(rig.Contact->Sticking);
    }
    // At rest across the line the normal force carries the weight's normal part.
    EXPECT_NEAR(E3(rig.Contact->Force1).dot(n), m * g * std::cos(theta), 1e-3 * m * g);
  }
}

// ---------------------------------------------------------------- spatial

// A points-plane contact of the test: loads and a block it is given.
class TScriptedContact : public IPointPlaneContact {
 public:
  void Compute() override { ++Computed; }
  bool ForceComputed() const override { return Loads; }
  TVector3 Force(int Side) const override { return Side == 1 ? f1 : f2; }
  TVector3 Torque(int Side) const override { return Side == 1 ? t1 : t2; }
  TJacobiBlock& J11() override { return J; }
  void StepEnd() override { ++StepEnds; }
  void SingleStepEnd() override { ++SingleStepEnds; }
  bool Loads = true;
  TVector3 f1{1, 2, 3}, f2{-1, -2, -3}, t1{0.1, 0, 0}, t2{0, 0.2, 0};
  TJacobiBlock J{};
  int Computed = 0, StepEnds = 0, SingleStepEnds = 0;
};

TEST(P3DPointPlaneContact, PassesOnTheContactsLoadsAboutTheOriginAndItsSymmetricBlock) {
  TPZQObject owner(true);
  TSimRigidBody b1, b2;
  TBodyState s1, s2;
  s1.r = Vector3d(1, 0, 0);
  s2.r = Vector3d(0, 2, 0);
  Place(b1, s1);
  Place(b2, s2);
  TPBody p1(&b1, &owner), p2(&b2, &owner);
  auto scripted = std::make_unique<TScriptedContact>();
  TScriptedContact& sc = *scripted;
  for (int i = 1; i <= 2; ++i)
    for (int j = 1; j <= 2; ++j) sc.J[i][j] = numerics::TMatrix3(double(10 * i + j));
  sc.J[1][2]._[1][2] = 5;
  TP3DPointPlaneContact c(std::move(scripted), &b1, &b2, &owner);
  c.PBody1 = &p1;
  c.PBody2 = &p2;
  c.ComputeForces();
  EXPECT_EQ(sc.Computed, 1);
  EXPECT_LE((E3(c.Force1) - Vector3d(1, 2, 3)).norm(), 1e-15);
  EXPECT_LE((E3(c.Moment1) - (Vector3d(0.1, 0, 0) + Vector3d(1, 0, 0).cross(Vector3d(1, 2, 3)))).norm(), 1e-15);
  EXPECT_LE((E3(c.Moment2) - (Vector3d(0, 0.2, 0) + Vector3d(0, 2, 0).cross(Vector3d(-1, -2, -3)))).norm(), 1e-15);
  TJacobiBlock AJ{};
  c.AddJacobian(AJ, p1);
  EXPECT_EQ(AJ[2][1]._[2][1], 5);
  EXPECT_EQ(AJ[1][2]._[1][2], 5);
  EXPECT_EQ(AJ[2][2]._[1][1], 22);
  c.StepEnd();
  c.SingleStepEnd();
  EXPECT_EQ(sc.StepEnds, 1);
  EXPECT_EQ(sc.SingleStepEnds, 1);
  // Without loads the element clears its vectors and gives neither block nor
  // product.
  sc.Loads = false;
  c.ComputeForces();
  EXPECT_EQ(E3(c.Force1).norm() + E3(c.Force2).norm() + E3(c.Moment1).norm() + E3(c.Moment2).norm(), 0);
  TJacobiBlock none{};
  c.AddJacobian(none, p1);
  EXPECT_EQ(E3(none[1][1]).norm(), 0);
  double d[6] = {};
  EXPECT_FALSE(c.MultByJacobian(p1, d, false));
}

}  // namespace
