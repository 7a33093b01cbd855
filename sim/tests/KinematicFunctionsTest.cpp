#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "expr/Parser.h"
#include "expr/ZQFunctions.h"
#include "model/object/ZQMBSObject.h"
#include "sim/core/KinematicFunctions.h"
#include "sim/core/MainObject.h"

using namespace zq;
using numerics::TMatrix3;
using numerics::TVector3;

namespace {

TMatrix3 Rz(double a) { return TMatrix3{std::cos(a), -std::sin(a), 0, std::sin(a), std::cos(a), 0, 0, 0, 1}; }
TMatrix3 Rx(double a) { return TMatrix3{1, 0, 0, 0, std::cos(a), -std::sin(a), 0, std::sin(a), std::cos(a)}; }

// A model with a base body and body b1 that turns about the global z axis
// with angle psi = W t + E t^2 / 2 while its origin moves with constant
// acceleration; the simulation state is filled for time T.
class KinematicFunctions : public ::testing::Test {
 protected:
  static constexpr double T = 0.8, W = 1.25, E = -0.5, Tilt = 0.3;
  const TVector3 R0{0.5, -0.25, 2}, V0{1, 0.5, -0.75}, A0{0.2, -0.4, -9.81};
  const TVector3 Rho{1, 0.5, 0.2}, G{2, -1, 0.5};

  double Psi() const { return W * T + E * T * T / 2; }
  double Omega() const { return W + E * T; }
  TVector3 Position() const { return R0.add(V0.mul_r(T)).add(A0.mul_r(T * T / 2)); }
  TVector3 Velocity() const { return V0.add(A0.mul_r(T)); }
  // The point rho of b1 turned into global directions.
  TVector3 TurnedRho() const {
    const double c = std::cos(Psi()), s = std::sin(Psi());
    return TVector3(Rho[1] * c - Rho[2] * s, Rho[1] * s + Rho[2] * c, Rho[3]);
  }

  void SetUp() override {
    expr::FreeZQFunctions();
    sim::InitKinematicFunctions();
    expr::CreateGlobalParser();
    sim::InitMainObjectUnit();
    model::Base0Body = &Base;
    Body = Model.AddBody("b1");
    P = Model.AddPoint("p", Body, Rho);
    F = Model.AddOrientedPoint("f", Body, Rho, Rx(Tilt));
    Ground = Model.AddPoint("g", &Base, G);
    GroundFrame = Model.AddOrientedPoint("gf", &Base, G, TMatrix3(1.0));
    Joint = Model.AddJoint("j1");
    expr::FunctionServices.CurrentModelObject = [this] { return &Model; };
    model::InstallFunctionServices();

    auto subsystem = std::make_unique<sim::TSimSubsystem>(&Model);
    subsystem->ArrayOfBody.Add(new sim::TSimRigidBody());  // the base body at rest
    auto* b = new sim::TSimRigidBody();
    b->Ri0 = Position();
    b->Vi0 = Velocity();
    b->Acc0 = A0;
    b->Ai0 = Rz(Psi());
    b->Ai0.Transpose();  // A^T turns body directions into global ones
    b->Omi0 = TVector3(0, 0, Omega());
    b->Eps0 = TVector3(0, 0, E);
    numerics::TMatrix3 J(0.0);
    J._[1][1] = 1, J._[2][2] = 2, J._[3][3] = 3, J._[1][2] = 4, J._[1][3] = 5, J._[2][3] = 6;
    b->SetInertia(12, J, TVector3(7, 8, 9), false);
    subsystem->ArrayOfBody.Add(b);
    Subsystem = subsystem.get();
    OwnedSubsystem = std::move(subsystem);
    sim::SimSubsystems = {nullptr, Subsystem};
  }
  void TearDown() override {
    expr::FunctionServices = expr::TFunctionServices{};
    model::Base0Body = nullptr;
    sim::FreeMainObjectUnit();
    sim::SolverMode = 0;
    expr::GlobalParser->Clear();
    expr::FreeZQFunctions();
  }

  double Eval(const std::string& Formula) {
    expr::GlobalParser->Clear();
    expr::TEvaluatorList list;
    list.AddFormula(Formula);
    expr::GlobalParser->Clear();
    EXPECT_NE(list.Tree(0), nullptr) << Formula;
    return list.GetEvaluate(0);
  }

  model::TBody Base;
  model::TZQMBSObject Model;
  model::TBody* Body = nullptr;
  model::TZQ3DPoint *P = nullptr, *Ground = nullptr;
  model::TZQ3dOrientedPoint *F = nullptr, *GroundFrame = nullptr;
  model::TJoint* Joint = nullptr;
  sim::TSimSubsystem* Subsystem = nullptr;
  std::unique_ptr<sim::TSimSubsystem> OwnedSubsystem;
};

}  // namespace

TEST_F(KinematicFunctions, RoutinesAreInstalledInTheRegistry) {
  ASSERT_EQ(expr::BuiltinFunctionList->Count(), 50);
  EXPECT_EQ(expr::BuiltinFunctionList->Strings(48), "dstep");
  EXPECT_EQ(expr::BuiltinFunctionList->Strings(49), "ddstep");
  for (const char* name : {"dm", "dx", "vm", "vx", "vr", "ax", "wm", "wx", "accm", "accz", "wdtm", "wdty", "yaw",
                           "psi", "incang"}) {
    auto* f = expr::FindBuiltinFunction(name);
    ASSERT_NE(f, nullptr) << name;
    // A copy computes, which it can only through the routine.
    EXPECT_TRUE(f->Is<expr::TMarkerFunction>()) << name;
  }
  EXPECT_NE(static_cast<expr::TZQCoordinate*>(expr::FindBuiltinFunction("coordinate"))->ExtCompute, nullptr);
  EXPECT_NE(static_cast<expr::TZQBodyInertia*>(expr::FindBuiltinFunction("bodyinertia"))->ExtCompute, nullptr);
  EXPECT_NE(static_cast<expr::TZQGeneralAngle*>(expr::FindBuiltinFunction("angle"))->ExtCompute, nullptr);
}

TEST_F(KinematicFunctions, PositionsVelocitiesAndAccelerationsOfARotatingTranslatingBody) {
  const TVector3 r = Position().add(TurnedRho());
  const TVector3 w(0, 0, Omega());
  const TVector3 v = Velocity().add(w.x(TurnedRho()));
  const double w2 = Omega() * Omega();
  const TVector3 a(A0[1] - E * TurnedRho()[2] - w2 * TurnedRho()[1], A0[2] + E * TurnedRho()[1] - w2 * TurnedRho()[2],
                   A0[3]);
  const TVector3 d = r.sub(G);
  // Global directions into the axes of f: f is tilted by Tilt about x of b1,
  // which is turned by psi about z.
  auto inF = [&](const TVector3& u) {
    const double c = std::cos(Psi()), s = std::sin(Psi());
    const TVector3 body(c * u[1] + s * u[2], -s * u[1] + c * u[2], u[3]);
    const double ct = std::cos(Tilt), st = std::sin(Tilt);
    return TVector3(body[1], ct * body[2] + st * body[3], -st * body[2] + ct * body[3]);
  };
  struct Case {
    const char* Formula;
    double Value;
  };
  const Case cases[] = {
      {"dx(p)", r[1]},
      {"dy(p)", r[2]},
      {"dz(p)", r[3]},
      {"dm(p, g)", d.abs()},
      {"dm(p, p)", 0},
      {"dx(p, g, f)", inF(d)[1]},
      {"dz(p, g, f)", inF(d)[3]},
      {"dy(p, nil, gf)", r[2]},
      {"vx(p)", v[1]},
      {"vy(p, g)", v[2]},
      {"vz(p)", v[3]},
      {"vm(p)", v.abs()},
      {"vy(p, nil, f)", inF(v)[2]},
      // Seen from the turning axes of b1 the point of b1 moves only with the
      // origin's velocity less the turning of the origin's position.
      {"vx(p, nil, nil, f)", Velocity()[1] + Omega() * Position()[2]},
      {"vy(p, nil, nil, f)", Velocity()[2] - Omega() * Position()[1]},
      {"vr(p, g)", v.mul(d) / d.abs()},
      {"vr(p, p)", 0},
      {"wz(f)", Omega()},
      {"wm(f, gf)", Omega()},
      {"wy(f, nil, f)", std::sin(Tilt) * Omega()},
      {"wz(f, nil, f)", std::cos(Tilt) * Omega()},
      {"accx(p)", a[1]},
      {"accy(p)", a[2]},
      {"accz(p, nil)", a[3]},
      {"accm(p)", a.abs()},
      {"accy(p, nil, f)", inF(a)[2]},
      {"wdtz(f)", E},
      {"wdtm(f)", std::fabs(E)},
      {"wdty(f, nil, f)", std::sin(Tilt) * E},
      {"incang(p, p, g)", 0},
      {"incang(g, gf, p)", 0},
  };
  for (const Case& c : cases) EXPECT_NEAR(Eval(c.Formula), c.Value, 1e-12) << c.Formula;
  EXPECT_NEAR(Eval("incang(p, g, p)"), 0, 1e-7);  // arccos is steep near 1
  // The angle at g between the x axis and p.
  Model.AddPoint("gx", &Base, G.add(TVector3(1, 0, 0)));
  EXPECT_NEAR(Eval("incang(gx, g, p)"), std::acos(d[1] / d.abs()), 1e-12);
}

TEST_F(KinematicFunctions, AnglesOfOrientedPoints) {
  expr::SuppressAngleContinuity = true;
  const double psi = Psi(), ct = std::cos(Tilt), st = std::sin(Tilt);
  ASSERT_LT(psi, M_PI);
  struct Case {
    const char* Formula;
    double Value;
  };
  const Case cases[] = {
      {"yaw(f)", psi},
      {"pitch(f)", 0},
      {"roll(f)", Tilt},
      {"yaw(f, gf)", psi},
      // gf seen from f: Rx(-Tilt) Rz(-psi), whose 3-2-1 roll is
      // atan2(M32, M33).
      {"roll(gf, f)", std::atan2(-st * std::cos(psi), ct)},
      {"az(f)", psi},
      {"ax(f)", std::atan2(st * std::cos(psi), ct)},
      {"ay(f)", std::atan2(st * std::sin(psi), ct)},
      {"angle(f, 3, 3)", Tilt},
      // f seen from gf: Rz(psi) Rx(Tilt), whose first 1-2-3 angle is
      // atan2(-M23, M33).
      {"angle(f, 1, 1, gf)", std::atan2(std::cos(psi) * st, ct)},
      {"angle(f, 12, 1)", 0},
      {"angle(f, -1, 1)", 0},
      {"angle(f, 3, 0)", 0},
      {"angle(f, 3, 4)", 0},
      {"psi(gf)", 0},
  };
  for (const Case& c : cases) EXPECT_NEAR(Eval(c.Formula), c.Value, 1e-12) << c.Formula;
  expr::SuppressAngleContinuity = false;
}

TEST_F(KinematicFunctions, RelativeAccelerationsSeenFromATurningBody) {
  // A second body turns about z at the constant rate a, a third about x at
  // the constant rate b, both at rest at the origin.
  const double wa = 2, wb = 3;
  auto* b2 = new sim::TSimRigidBody();
  b2->Omi0 = TVector3(0, 0, wa);
  auto* b3 = new sim::TSimRigidBody();
  b3->Omi0 = TVector3(wb, 0, 0);
  Subsystem->ArrayOfBody.Add(b2);
  Subsystem->ArrayOfBody.Add(b3);
  model::TBody* body2 = Model.AddBody("b2");
  model::TBody* body3 = Model.AddBody("b3");
  Model.AddOrientedPoint("q", body2, TVector3(0.0), TMatrix3(1.0));
  Model.AddOrientedPoint("s", body3, TVector3(0.0), TMatrix3(1.0));
  // A point at rest seen from axes turning at rate a moves on a circle with
  // rate -a: its acceleration points to the axis, a^2 times its distance.
  EXPECT_NEAR(Eval("accx(g, q)"), -wa * wa * G[1], 1e-12);
  EXPECT_NEAR(Eval("accy(g, q)"), -wa * wa * G[2], 1e-12);
  EXPECT_NEAR(Eval("accz(g, q)"), 0, 1e-12);
  // The constant difference of the rates turns with -a in those axes.
  EXPECT_NEAR(Eval("wdtx(s, q)"), 0, 1e-12);
  EXPECT_NEAR(Eval("wdty(s, q)"), -wa * wb, 1e-12);
  EXPECT_NEAR(Eval("wdtz(s, q)"), 0, 1e-12);
  // Bad indices give the zero vector.
  TVector3 result(1.0);
  sim::GetRelAcc(9, 1, 0, 1, 0, 1, TVector3(1.0), result);
  EXPECT_TRUE(result.is_zero_abs());
  result = TVector3(1.0);
  sim::GetRelAccAng(0, 1, 0, 7, 0, 1, result);
  EXPECT_TRUE(result.is_zero_abs());
}

TEST_F(KinematicFunctions, JointCoordinatesAndBodyInertia) {
  sim::TSimJoint simJoint;
  simJoint.fsNDOF = 2;
  simJoint.sCoorIndex = 3;
  simJoint.jDirection = -1;
  Joint->SimulationElement = &simJoint;
  const double x[] = {1, 2, 3, 4, 5, 6}, v[] = {10, 20, 30, 40, 50, 60}, acc[] = {-1, -2, -3, -4, -5, -6};
  const double px[] = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6}, pv[] = {0.01, 0.02, 0.03, 0.04, 0.05, 0.06};
  Subsystem->SetTreeCounts(0, 1, 6, 6);
  Subsystem->SubsInitialAllocMem();
  for (int i = 1; i <= 6; ++i) {
    Subsystem->xss[1][i] = x[i - 1];
    Subsystem->xss[2][i] = v[i - 1];
    Subsystem->IntegrSet.pred_[1][i] = px[i - 1];
    Subsystem->IntegrSet.pred_[2][i] = pv[i - 1];
    Subsystem->IntegrSet.dx[3][i] = acc[i - 1];
  }
  sim::TTreeInfo tree;
  Subsystem->ssTreeInfo = &tree;
  struct Case {
    const char* Formula;
    double Value;
  };
  // Reversed order: index 1 is element 3 + 2 - 1 + 1 = 5, index 2 element 4.
  const Case reversed[] = {{"coordinate(j1, 1, 0)", 5},   {"coordinate(j1, 2, 0)", 4}, {"coordinate(j1, 2, 1)", 40},
                           {"coordinate(j1, 1, 2)", -5},  {"coordinate(j1, 0, 0)", 0}, {"coordinate(j1, 3, 0)", 0},
                           {"coordinate(j1, 1, 3)", 0},   {"coordinate(j1, 1.4, 0)", 5}};
  for (const Case& c : reversed) EXPECT_EQ(Eval(c.Formula), c.Value) << c.Formula;
  simJoint.jDirection = 1;
  EXPECT_EQ(Eval("coordinate(j1, 1, 0)"), 4);
  // While the tree predicts, coordinates and velocities come from the
  // predicted arrays, except with the element-parallel solver.
  tree.PredictorMode = true;
  EXPECT_EQ(Eval("coordinate(j1, 2, 0)"), 0.5);
  EXPECT_EQ(Eval("coordinate(j1, 2, 1)"), 0.05);
  EXPECT_EQ(Eval("coordinate(j1, 2, 2)"), -5);
  sim::SolverMode = sim::ElementParallelSolverMode;
  EXPECT_EQ(Eval("coordinate(j1, 2, 0)"), 5);
  Joint->SimulationElement = nullptr;
  EXPECT_EQ(Eval("coordinate(j1, 2, 0)"), 0);

  // At model time 0 the inertia follows the body's expressions, later the
  // simulation body.
  Body->SetMassBody("2*3");
  Body->BodyData()->SetRCenter(3, "0.25");
  EXPECT_EQ(Eval("bodyinertia(m, b1)"), 6);
  EXPECT_EQ(Eval("bodyinertia(cz, b1) + bodyinertia(m, b1)"), 6.25);
  auto* tree1 = new sim::TTreeInfo;
  sim::TreeList->Add(tree1);
  sim::MainObject->SetMOTime(0.5);
  EXPECT_EQ(sim::ModelTime, 0.5);
  EXPECT_EQ(Eval("bodyinertia(m, b1)"), 12);
  EXPECT_EQ(Eval("bodyinertia(iyz, b1)"), 6);
}

TEST_F(KinematicFunctions, WithoutASimulationEveryRoutineGivesZero) {
  sim::SimSubsystems.clear();
  Body->SetIXBody("1.5");
  for (const char* f : {"dx(p)", "dm(p, g)", "vx(p)", "vr(p, g)", "yaw(f)", "ax(f)", "wz(f)", "accx(p)", "wdtz(f)",
                        "incang(p, g, f)", "coordinate(j1, 1, 0)"})
    EXPECT_EQ(Eval(f), 0) << f;
  EXPECT_EQ(Eval("bodyinertia(ix, b1)"), 1.5);
  // A point without a body gives 0 too.
  sim::SimSubsystems = {nullptr};
  Model.AddPoint("loose", nullptr, TVector3(1.0));
  EXPECT_EQ(Eval("dx(loose)"), 0);
}

namespace {

// The rotation by Angle about the unit axis n (Rodrigues).
TMatrix3 AxisRotation(const TVector3& n, double Angle) {
  const double c = std::cos(Angle), s = std::sin(Angle), t = 1 - c;
  return TMatrix3{t * n[1] * n[1] + c,        t * n[1] * n[2] - s * n[3], t * n[1] * n[3] + s * n[2],
                  t * n[1] * n[2] + s * n[3], t * n[2] * n[2] + c,        t * n[2] * n[3] - s * n[1],
                  t * n[1] * n[3] - s * n[2], t * n[2] * n[3] + s * n[1], t * n[3] * n[3] + c};
}

// A body turning about a fixed axis by k1 t + k2 t^2 while its origin moves
// on a parabola.
struct TMotion {
  TVector3 Axis, X0, X1, X2;
  double k1, k2;
  TMatrix3 Turn(double t) const { return AxisRotation(Axis, k1 * t + k2 * t * t); }
  TVector3 Origin(double t) const { return X0.add(X1.mul_r(t)).add(X2.mul_r(t * t)); }
  void Fill(sim::TSimRigidBody& b, double t) const {
    b.Ri0 = Origin(t);
    b.Vi0 = X1.add(X2.mul_r(2 * t));
    b.Acc0 = X2.mul_r(2);
    b.Ai0 = Turn(t);
    b.Ai0.Transpose();
    b.Omi0 = Axis.mul_r(k1 + 2 * k2 * t);
    b.Eps0 = Axis.mul_r(2 * k2);
  }
};

}  // namespace

// The velocities and accelerations seen from a moving, turning body are the
// time derivatives of what that body's axes show: compared with central
// differences of positions and angular velocities in those axes.
TEST_F(KinematicFunctions, RelativeMotionAgreesWithDifferencesInTheAxesOfAMovingBody) {
  const TMotion m1{TVector3(1, 2, 2).mul_r(1.0 / 3), TVector3(0.3, -1, 2), TVector3(0.5, 0.2, -0.1),
                   TVector3(-0.3, 0.1, 0.25), 0.7, -0.4};
  const TVector3 n2 = TVector3(-2, 1, 0.5).Normalized();
  const TMotion m2{n2, TVector3(1, 1, 0), TVector3(-0.2, 0.4, 0.3), TVector3(0.1, 0.2, -0.5), -1.1, 0.3};
  const TVector3 rho2(0.4, -0.7, 1.2), rho1(0.1, 0.2, -0.3);
  auto* b1 = new sim::TSimRigidBody();
  auto* b2 = new sim::TSimRigidBody();
  Subsystem->ArrayOfBody.Add(b1);
  Subsystem->ArrayOfBody.Add(b2);
  model::TBody* body1 = Model.AddBody("c1");
  model::TBody* body2 = Model.AddBody("c2");
  Model.AddOrientedPoint("k1", body1, rho1, TMatrix3(1.0));
  Model.AddOrientedPoint("k2", body2, rho2, TMatrix3(1.0));

  const double t = 0.6, h = 1e-3;
  // The point k2 and the angular velocity difference in the axes of c1.
  auto seen = [&](double tt) {
    const TVector3 r = m2.Origin(tt).add(m2.Turn(tt).mul_v(rho2));
    return m1.Turn(tt).T_mul(r.sub(m1.Origin(tt)));
  };
  auto rate = [&](double tt) {
    const TVector3 w = n2.mul_r(m2.k1 + 2 * m2.k2 * tt).sub(m1.Axis.mul_r(m1.k1 + 2 * m1.k2 * tt));
    return m1.Turn(tt).T_mul(w);
  };
  const TVector3 velocity = seen(t + h).sub(seen(t - h)).mul_r(1 / (2 * h));
  const TVector3 acceleration = seen(t + h).sub(seen(t).mul_r(2)).add(seen(t - h)).mul_r(1 / (h * h));
  const TVector3 angular = rate(t + h).sub(rate(t - h)).mul_r(1 / (2 * h));
  m1.Fill(*b1, t);
  m2.Fill(*b2, t);
  const char* axes[] = {"x", "y", "z"};
  for (int i = 1; i <= 3; ++i) {
    const std::string a = axes[i - 1];
    EXPECT_NEAR(Eval("acc" + a + "(k2, k1, k1)"), acceleration[i], 1e-5) << a;
    EXPECT_NEAR(Eval("wdt" + a + "(k2, k1, k1)"), angular[i], 1e-6) << a;
    EXPECT_NEAR(Eval("v" + a + "(k2, k1, k1, k1)"), velocity[i], 1e-6) << a;
  }
}
