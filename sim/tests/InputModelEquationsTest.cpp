// Numeric equations of subsystems read from input models made in code: the
// input joints compute their own relative kinematics, the subsystem lays
// out the coordinates and the initial state, and the mass matrix and the
// forces agree with closed forms.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "model/joints/FictJoint.h"
#include "model/joints/SixDofJoint.h"
#include "sim/core/tree/SimQuaternion.h"
#include "sim/tests/InputModelFixtures.h"

using namespace zq;
using namespace zq::sim;
using namespace zq::sim::testing;
using Eigen::Vector3d;

namespace {

constexpr double g = 9.81;

Eigen::Matrix3d Diag(double a, double b, double c) { return Vector3d(a, b, c).asDiagonal(); }

using InputModelEquations = InputModelWorld;

// A pendulum about z on a pivot away from the base origin, its centre l
// below the pivot (gravity along -y): M = m l^2 + J_c and the residual
// m g l sin(theta). The initial angle of 30 degrees is the state's pi/6, and
// the input model gets its 30 back exactly when the subsystem goes.
TEST_F(InputModelEquations, PendulumOnARevoluteJoint) {
  struct Case {
    const char* name;
    double m, l, Jc;
  };
  const double L = 1.4;
  const Case cases[] = {{"point mass", 2.0, 0.8, 0.0}, {"bar", 3.0, L / 2, 3.0 * L * L / 12}};
  int k = 0;
  for (const Case& c : cases) {
    model::TBody* b = Body("P" + std::to_string(k++), c.m, Diag(c.Jc, 0.0, c.Jc), {0, -c.l, 0});
    model::TJoint* j =
        Joint(&Base0, b, {{model::etTC, {0.3, 0.2, -0.1}}, {model::etRV, {0, 0, 2}, 30.0}});
    Build(Vector3d(0, -g, 0));
    ASSERT_EQ(n, 1) << c.name;
    EXPECT_NEAR(ss->xss[1][1], M_PI / 6, 1e-15) << c.name;
    EXPECT_EQ(ss->xss[2][1], 0.0);
    for (double th : {0.0, 0.7, -2.3})
      for (double thd : {0.0, 1.9}) {
        Eigen::VectorXd q(1), qd(1);
        q << th;
        qd << thd;
        Evaluate(q, qd);
        EXPECT_NEAR(Mass(0, 0), c.m * c.l * c.l + c.Jc, 1e-12) << c.name;
        EXPECT_NEAR(-Bv(0), -c.m * g * c.l * std::sin(th), 1e-12) << c.name << " " << th;
        // The body hangs where the chain puts it.
        const TSimCustomBody* body = ss->ArrayOfBody.Get(1);
        EXPECT_NEAR((body->GetRi0Body() - numerics::TVector3(0.3, 0.2, -0.1)).abs(), 0.0, 1e-14);
        EXPECT_NEAR(body->GetOmi0Body()[3], thd, 1e-14);
      }
    Release();
    EXPECT_EQ(j->GeneralizedData()->ETList[1]->Coord(), 30.0) << "the input model's angle comes back exactly";
    Model.JointList.Clear();
    Model.BodyList.Clear();
  }
}

// Two point masses on massless links with relative angles, the second link
// hinged at the end of the first.
TEST_F(InputModelEquations, DoublePendulumMatchesClosedForm) {
  const double m1 = 1.5, m2 = 0.7, l1 = 1.1, l2 = 0.6;
  model::TBody* a = Body("A", m1, Eigen::Matrix3d::Zero(), {0, -l1, 0});
  model::TBody* b = Body("B", m2, Eigen::Matrix3d::Zero(), {0, -l2, 0});
  Joint(&Base0, a, {{model::etRV, {0, 0, 1}}});
  Joint(a, b, {{model::etTC, {0, -l1, 0}}, {model::etRV, {0, 0, 1}}});
  Build(Vector3d(0, -g, 0));
  ASSERT_EQ(n, 2);
  for (const auto& [a1, a2, w1, w2] : {std::array<double, 4>{0.3, 1.1, 0.8, -1.7}, {-1.2, 2.5, 2.0, 0.4}}) {
    Eigen::VectorXd q(2), qd(2);
    q << a1, a2;
    qd << w1, w2;
    Evaluate(q, qd);
    const double c2 = std::cos(a2), s2 = std::sin(a2);
    EXPECT_NEAR(Mass(0, 0), (m1 + m2) * l1 * l1 + m2 * l2 * l2 + 2 * m2 * l1 * l2 * c2, 1e-12);
    EXPECT_NEAR(Mass(1, 0), m2 * l2 * l2 + m2 * l1 * l2 * c2, 1e-12);
    EXPECT_NEAR(Mass(1, 1), m2 * l2 * l2, 1e-12);
    // Velocity terms and weights: M q'' = -B.
    const double G1 = (m1 + m2) * g * l1 * std::sin(a1) + m2 * g * l2 * std::sin(a1 + a2);
    const double G2 = m2 * g * l2 * std::sin(a1 + a2);
    EXPECT_NEAR(Bv(0), -m2 * l1 * l2 * s2 * (2 * w1 * w2 + w2 * w2) + G1, 1e-12);
    EXPECT_NEAR(Bv(1), m2 * l1 * l2 * s2 * w1 * w1 + G2, 1e-12);
  }
}

// The force of a joint's force law acts on that joint's own coordinate:
// the second joint's force changes only the second residual, the first
// joint's only the first.
TEST_F(InputModelEquations, AJointForceActsOnItsOwnCoordinate) {
  model::TBody* a = Body("A", 1.5, Eigen::Matrix3d::Identity(), {0, -1.1, 0});
  model::TBody* b = Body("B", 0.7, Eigen::Matrix3d::Identity(), {0, -0.6, 0});
  model::TJoint* j1 = Joint(&Base0, a, {{model::etRV, {0, 0, 1}}});
  model::TJoint* j2 = Joint(a, b, {{model::etTC, {0, -1.1, 0}}, {model::etRV, {0, 0, 1}}});
  Build();
  ASSERT_EQ(n, 2);
  Eigen::VectorXd q(2), qd(2);
  q << 0.3, -0.4;
  qd << 0.5, 0.2;
  Evaluate(q, qd);
  const Eigen::VectorXd free = Bv;
  model::TETtvrv* dof1 = j1->GeneralizedData()->ETList[0]->TvRv();
  model::TETtvrv* dof2 = j2->GeneralizedData()->ETList[1]->TvRv();
  ASSERT_TRUE(dof1 && dof2);
  struct TCase {
    double F1, F2;
  };
  for (const TCase& c : {TCase{0, 5}, TCase{3, 0}, TCase{-2, 7}}) {
    SCOPED_TRACE(c.F1);
    dof1->ForceValue = c.F1;
    dof2->ForceValue = c.F2;
    Evaluate(q, qd);
    EXPECT_NEAR(Bv(0) - free(0), -c.F1, 1e-12);
    EXPECT_NEAR(Bv(1) - free(1), -c.F2, 1e-12);
  }
}

// The layout of a model with tree joints, a reversed joint, a free joint
// and two cut joints: tree coordinates from 1 in joint order, cut ones after
// SizeCount (moved by the auxiliary variables), the initial state of each
// (rotations in radians, a reversed joint's freedoms from its last
// transformation, a free joint's translations then Euler parameters), the
// hinges and the ways to the base.
TEST_F(InputModelEquations, CoordinateLayoutAndInitialState) {
  model::TBody* a = Body("A", 1, Diag(1, 1, 1), {0, 0, 0});
  model::TBody* b = Body("B", 1, Diag(1, 1, 1), {0, 0, 0});
  model::TBody* c = Body("C", 1, Diag(1, 1, 1), {0, 0, 0});
  using model::etRV;
  using model::etTV;
  Joint(&Base0, a,
        {{etTV, {1, 0, 0}, 0.1}, {etTV, {0, 1, 0}, 0.2}, {etTV, {0, 0, 1}, 0.3}, {etRV, {1, 0, 0}, 10},
         {etRV, {0, 1, 0}, 20}, {etRV, {0, 0, 1}, 30}});
  // Runs from B to A: the tree passes it the other way.
  Joint(b, a, {{etTV, {2, 0, 0}, 0.5}, {etRV, {0, 0, 1}, 40}, {etRV, {1, 0, 0}, 50}, {etTV, {0, 1, 0}, 0.6}});
  model::TJoint* cut6 = Joint(&Base0, b,
                              {{etTV, {1, 0, 0}}, {etTV, {0, 1, 0}}, {etTV, {0, 0, 1}}, {etRV, {1, 0, 0}},
                               {etRV, {0, 1, 0}}, {etRV, {0, 0, 1}}});
  model::TJoint* cut1 = Joint(a, b, {{etRV, {0, 0, 1}, 45}});
  cut6->UserWeight = cut1->UserWeight = 900;
  model::TJoint* free = Model.AddJoint("F");
  free->SetBody1(&Base0);
  free->SetBody2(c);
  free->SetElementType(model::jtFictitious);
  auto* fict = dynamic_cast<model::TFictJoint*>(free->JointData());
  ASSERT_NE(fict, nullptr);
  fict->angle = 90;
  fict->SimEVector = numerics::TVector3(0, 0, 3);
  fict->Coordinates = numerics::TVector3(1, 2, 3);
  fict->TranslationsEnabled = {true, false, true};
  // The model's tree counts a free joint while it is still marked cut, so
  // it would get no coordinates; it has its translations and four
  // parameters.
  AfterTree = [&] { free->gen_var = fict->CoordNumber(); };
  Build();

  ASSERT_EQ(ss->SizeCount(), 16);
  ASSERT_EQ(ss->VarCount(), 23);
  const TSimJointList& J = ss->SimJointList;
  EXPECT_EQ(J.Get(0)->sCoorIndex, 0);
  EXPECT_EQ(J.Get(1)->sCoorIndex, 6);
  EXPECT_EQ(J.Get(4)->sCoorIndex, 10);
  EXPECT_EQ(J.Get(2)->sCoorIndex, 16);
  EXPECT_EQ(J.Get(3)->sCoorIndex, 22);
  EXPECT_TRUE(J.Get(2)->sJointCut && J.Get(3)->sJointCut);
  EXPECT_EQ(ss->InternalCutCount, 2);
  // The reversed joint: parent A, child B.
  EXPECT_EQ(J.Get(1)->jDirection, -1);
  EXPECT_EQ(J.Get(1)->jBody1, 1);
  EXPECT_EQ(J.Get(1)->jBody2, 2);
  EXPECT_EQ(J.Get(4)->fsNDOF, 6);
  EXPECT_EQ(J.Get(4)->p_ind[1], 10);
  EXPECT_EQ(J.Get(4)->p_ind[2], 12);

  const double d = M_PI / 180;
  const double expected[] = {0.1, 0.2, 0.3, 10 * d, 20 * d, 30 * d,  // the first joint
                             0.6, 50 * d, 40 * d, 0.5,               // reversed: from the last
                             1, 3, std::sqrt(0.5), 0, 0, std::sqrt(0.5)};  // x, z, then q0..q3
  for (int i = 1; i <= 16; ++i) {
    // The Euler parameters come as square roots of the rotation's diagonal,
    // which lifts its round-off to about 1e-8.
    EXPECT_NEAR(ss->xss[1][i], expected[i - 1], i > 12 ? 1e-8 : 1e-15) << i;
    EXPECT_EQ(ss->xss[2][i], 0.0) << i;
  }
  EXPECT_NEAR(ss->xss[1][23], 45 * d, 1e-15) << "the cut joint's own freedom";

  EXPECT_EQ(ss->Body_hinge[1], 1);
  EXPECT_EQ(ss->Body_hinge[2], 2);
  EXPECT_EQ(ss->Body_hinge[3], 5);
  // Leaves first: B (joint 2), then A (joint 1) whose child is placed, then C.
  EXPECT_EQ(ss->BodySequence, (std::vector<int>{0, 2, 1, 5}));
  const int ways[3][5] = {{6, 0, 0, 0, 0}, {6, 4, 0, 0, 0}, {0, 0, 0, 0, 6}};
  for (int body = 1; body <= 3; ++body)
    for (int j = 1; j <= 5; ++j) EXPECT_EQ(ss->Way_i(body, j), ways[body - 1][j - 1]) << body << " " << j;
  EXPECT_EQ(ss->MassIndxVert[1], 16);
  EXPECT_EQ(ss->MassIndxHor[16], 1);

  // The input joints read the state from the subsystem's vectors.
  EXPECT_EQ(J.Get(1)->jdata->SLocalCoordArray, &ss->xss[1][7]);
  EXPECT_EQ(J.Get(3)->jdata->SLocalVelocArray, &ss->xss[2][23]);

  // Predictor completion of the free joint from the quaternion tables: the
  // columns of its three independent parameters follow its two
  // translations, which keep theirs.
  {
    model::TJoint& F = *J.Get(4)->jdata;
    F.CalcRelativeKinematics(false, false);
    numerics::TMatrix3 G;
    for (int a = 1; a <= 3; ++a)
      for (int b = 1; b <= 3; ++b) G._[a][b] = 0.1 * a + 0.01 * b * b;
    bQuaternion.assign(2, {});
    eQuaternion.assign(2, {});
    bQuaternion[1] = {G};
    eQuaternion[1] = {numerics::TVector3(0.3, -0.2, 0.5)};
    ss->CompleteFreeJointRotations();
    const numerics::TMatrix3 A = F.A12();
    const numerics::TVector3 p = A.mul(fict->nAttachmentPoints[1]);
    EXPECT_EQ(F.SLocalJointMatrix[0].t[1], 1.0);
    EXPECT_EQ(F.SLocalJointMatrix[1].t[3], 1.0);
    for (int i = 1; i <= 3; ++i) {
      const numerics::TVector3 r = A.mul(numerics::TVector3(G._[i][1], G._[i][2], G._[i][3]));
      EXPECT_NEAR((F.SLocalJointMatrix[size_t(1 + i)].r - r).abs(), 0.0, 1e-15) << i;
      EXPECT_NEAR((F.SLocalJointMatrix[size_t(1 + i)].t - p.x(r)).abs(), 0.0, 1e-15) << i;
    }
    EXPECT_NEAR((F.e12 - A.mul(numerics::TVector3(0.3, -0.2, 0.5))).abs(), 0.0, 1e-15);
    bQuaternion.clear();
    eQuaternion.clear();
  }

  // Auxiliary variables move only the cut joints.
  ss->SetNAuxVariables(3);
  ss->NewSizes();
  EXPECT_EQ(J.Get(2)->sCoorIndex, 19);
  EXPECT_EQ(J.Get(3)->sCoorIndex, 25);
  EXPECT_EQ(J.Get(4)->sCoorIndex, 10);
}

// Random trees of general joints whose chains mix constant and variable
// translations and rotations (up to three freedoms a joint), offset
// centres and full tensors, against a reference composed in Eigen from the
// chains: M = sum J^T M_b J with central-difference Jacobians, and the
// residual = sum J^T (inertia force and moment at zero coordinate
// accelerations, taken along q + q' t) minus the weights.
TEST_F(InputModelEquations, RandomTreesOfGeneralJoints) {
  std::mt19937 rng(71);
  std::uniform_real_distribution<double> u(-1, 1);
  auto rv = [&] { return Vector3d(u(rng), u(rng), u(rng)); };
  const int nb = 12;
  const Vector3d gravity(0.4, -g, 0.2);
  struct TRefJoint {
    int parent;
    std::vector<TChainStep> steps;
    int first = 0, count = 0;  // its coordinates
  };
  std::vector<TRefJoint> joints(nb);
  std::vector<double> mass(nb);
  std::vector<Eigen::Matrix3d> J(nb);
  std::vector<Vector3d> rc(nb);
  std::vector<model::TBody*> bodies;
  std::vector<model::TJoint*> inputs;
  int total = 0;
  for (int i = 0; i < nb; ++i) {
    mass[size_t(i)] = 0.5 + std::fabs(u(rng));
    const Eigen::Matrix3d R = Eigen::AngleAxisd(3 * u(rng), rv().normalized()).toRotationMatrix();
    J[size_t(i)] = R * Diag(0.2 + std::fabs(u(rng)), 0.2 + std::fabs(u(rng)), 0.3) * R.transpose();
    rc[size_t(i)] = rv() * 0.3;
    bodies.push_back(Body("B" + std::to_string(i), mass[size_t(i)], J[size_t(i)], rc[size_t(i)]));
    TRefJoint& j = joints[size_t(i)];
    j.parent = i == 0 ? -1 : int(std::uniform_int_distribution<int>(-1, i - 1)(rng));
    j.steps.push_back({model::etTC, rv() * 0.5});
    const int dof = i % 4 == 3 ? 6 : 1 + i % 3;
    for (int k = 0; k < dof && dof < 6; ++k) {
      if (u(rng) > 0) j.steps.push_back({model::etRC, rv().normalized(), 60 * u(rng)});
      j.steps.push_back({u(rng) > -0.3 ? model::etRV : model::etTV, rv().normalized()});
      j.steps.push_back({model::etTC, rv() * 0.3});
    }
    j.first = total;
    j.count = dof;
    total += dof;
    model::TJoint* input = Joint(j.parent < 0 ? &Base0 : bodies[size_t(j.parent)], bodies.back(), j.steps);
    if (dof == 6) {
      // A six-degree-of-freedom joint between two turned frames.
      input->SetElementType(model::jtSixDof);
      auto* six = dynamic_cast<model::T6DofJoint*>(input->GeneralizedData());
      ASSERT_NE(six, nullptr);
      six->SetAnglesTypeIndex(int(std::uniform_int_distribution<int>(0, 11)(rng)));
      for (int k = 1; k <= 2; ++k) {
        six->Position(k)->SetPosition(numerics::TVector3(u(rng), u(rng), u(rng)));
        const Eigen::Matrix3d F = Eigen::AngleAxisd(2 * u(rng), rv().normalized()).toRotationMatrix();
        numerics::TMatrix3 T;
        for (int a = 1; a <= 3; ++a)
          for (int b = 1; b <= 3; ++b) T._[a][b] = F(a - 1, b - 1);
        six->Position(k)->SetOrientation(T);
      }
    }
    inputs.push_back(input);
  }
  Build(gravity);
  ASSERT_EQ(n, total);
  // The reference composes each joint's chain as the input model holds it.
  for (int i = 0; i < nb; ++i) {
    std::vector<TChainStep>& steps = joints[size_t(i)].steps;
    steps.clear();
    for (model::TET* et : inputs[size_t(i)]->GeneralizedData()->ETList) {
      if (!et->Enabled() || !et->Data()) continue;
      const numerics::TVector3 a = et->ETType() == model::etTC ? et->Tc()->NumVector : et->Axis().Normalized();
      steps.push_back({et->ETType(), Vector3d(a[1], a[2], a[3]), et->ETType() == model::etRC ? et->Coord() : 0.0});
    }
  }

  // The reference poses: body -> global rotations and origins.
  auto poses = [&](const Eigen::VectorXd& q, std::vector<Eigen::Matrix3d>& Q, std::vector<Vector3d>& R) {
    Q.assign(size_t(nb), Eigen::Matrix3d::Identity());
    R.assign(size_t(nb), Vector3d::Zero());
    for (int i = 0; i < nb; ++i) {
      const TRefJoint& j = joints[size_t(i)];
      Eigen::Matrix3d A = Eigen::Matrix3d::Identity();
      Vector3d r = Vector3d::Zero();
      int k = j.first;
      for (const TChainStep& s : j.steps) {
        if (s.Kind == model::etTC) r += A * s.V;
        if (s.Kind == model::etTV) r += A * s.V * q(k++);
        if (s.Kind == model::etRV) A = A * Eigen::AngleAxisd(q(k++), s.V).toRotationMatrix();
        if (s.Kind == model::etRC) A = A * Eigen::AngleAxisd(s.Value * M_PI / 180, s.V).toRotationMatrix();
      }
      const Eigen::Matrix3d Qp = j.parent < 0 ? Eigen::Matrix3d::Identity() : Q[size_t(j.parent)];
      const Vector3d Rp = j.parent < 0 ? Vector3d::Zero() : R[size_t(j.parent)];
      Q[size_t(i)] = Qp * A;
      R[size_t(i)] = Rp + Qp * r;
    }
  };
  auto unskew = [](const Eigen::Matrix3d& S) -> Vector3d {
    return Vector3d(S(2, 1) - S(1, 2), S(0, 2) - S(2, 0), S(1, 0) - S(0, 1)) / 2;
  };
  for (int trial = 0; trial < 3; ++trial) {
    Eigen::VectorXd q(n), qd(n);
    for (int i = 0; i < n; ++i) {
      q(i) = 1.5 * u(rng);
      qd(i) = 1.5 * u(rng);
    }
    Evaluate(q, qd);
    std::vector<Eigen::Matrix3d> Q0, Qa, Qb;
    std::vector<Vector3d> R0, Ra, Rb;
    poses(q, Q0, R0);
    // Jacobians of the centres and of the orientations.
    const double h = 1e-6;
    std::vector<Eigen::MatrixXd> Jv(size_t(nb), Eigen::MatrixXd::Zero(3, n)), Jw = Jv;
    for (int k = 0; k < n; ++k) {
      Eigen::VectorXd qp = q, qm = q;
      qp(k) += h;
      qm(k) -= h;
      poses(qp, Qa, Ra);
      poses(qm, Qb, Rb);
      for (int i = 0; i < nb; ++i) {
        const size_t b = size_t(i);
        Jv[b].col(k) = ((Ra[b] + Qa[b] * rc[b]) - (Rb[b] + Qb[b] * rc[b])) / (2 * h);
        Jw[b].col(k) = unskew((Qa[b] - Qb[b]) / (2 * h) * Q0[b].transpose());
      }
    }
    // Accelerations along q + q' t (zero coordinate accelerations).
    const double ht = 1e-4;
    poses(q + qd * ht, Qa, Ra);
    poses(q - qd * ht, Qb, Rb);
    Eigen::MatrixXd Mr = Eigen::MatrixXd::Zero(n, n);
    Eigen::VectorXd Br = Eigen::VectorXd::Zero(n);
    for (int i = 0; i < nb; ++i) {
      const size_t b = size_t(i);
      const Vector3d cp = Ra[b] + Qa[b] * rc[b], cm = Rb[b] + Qb[b] * rc[b], c0 = R0[b] + Q0[b] * rc[b];
      const Vector3d ac = (cp - 2 * c0 + cm) / (ht * ht);
      const Eigen::Matrix3d Qd = (Qa[b] - Qb[b]) / (2 * ht), Qdd = (Qa[b] - 2 * Q0[b] + Qb[b]) / (ht * ht);
      const Vector3d w = unskew(Qd * Q0[b].transpose());
      const Vector3d e = unskew(Qdd * Q0[b].transpose() + Qd * Qd.transpose());
      const Eigen::Matrix3d I = Q0[b] * J[b] * Q0[b].transpose();
      Mr += mass[b] * Jv[b].transpose() * Jv[b] + Jw[b].transpose() * I * Jw[b];
      Br += Jv[b].transpose() * (mass[b] * (ac - gravity)) + Jw[b].transpose() * (I * e + w.cross(I * w));
    }
    EXPECT_LT((Mass - Mr).cwiseAbs().maxCoeff(), 1e-7 * Mr.cwiseAbs().maxCoeff()) << trial;
    EXPECT_LT((Bv - Br).cwiseAbs().maxCoeff(), 1e-6 * Br.cwiseAbs().maxCoeff()) << trial;
    // The bodies' recursive operations give the same numbers as the walk
    // over the body list.
    const Eigen::MatrixXd walked = Mass;
    const Eigen::VectorXd walkedB = Bv;
    ss->IterativeBodyWalk = false;
    Evaluate(q, qd);
    ss->IterativeBodyWalk = true;
    EXPECT_EQ((Mass - walked).cwiseAbs().maxCoeff(), 0.0) << trial;
    EXPECT_EQ((Bv - walkedB).cwiseAbs().maxCoeff(), 0.0) << trial;
  }
}

// Bodies of one freedom below joints of one freedom take their couplings
// in one sweep over the path; the others one ancestor at a time. A tree with
// two branches of hinges, a joint of two freedoms inside one of them and
// hinges below it: the walk over the body list gives the recursive
// operations' matrix to the bit, and it is symmetric positive definite.
TEST_F(InputModelEquations, HingeBranchesGiveTheRecursiveMassMatrixBitForBit) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> u(-1, 1);
  auto rv = [&] { return Vector3d(u(rng), u(rng), u(rng)); };
  // Parents (-1: the base) and freedoms: a trunk of five hinges, a branch of
  // three hinges from the second body, a two-freedom joint on the fourth
  // with two hinges below it.
  const int parent[] = {-1, 0, 1, 2, 3, 1, 5, 6, 3, 8, 9};
  const int dof[] = {1, 1, 1, 1, 1, 1, 1, 1, 2, 1, 1};
  std::vector<model::TBody*> bodies;
  int total = 0;
  for (size_t i = 0; i < std::size(parent); ++i) {
    bodies.push_back(Body("H" + std::to_string(i), 0.5 + std::fabs(u(rng)),
                          Diag(0.1 + std::fabs(u(rng)), 0.2 + std::fabs(u(rng)), 0.3), rv() * 0.3));
    std::vector<TChainStep> steps = {{model::etTC, rv() * 0.5}};
    for (int k = 0; k < dof[i]; ++k) steps.push_back({model::etRV, rv().normalized()});
    Joint(parent[i] < 0 ? &Base0 : bodies[size_t(parent[i])], bodies.back(), steps);
    total += dof[i];
  }
  Build(Vector3d(0.3, -g, 0));
  ASSERT_EQ(n, total);
  for (int trial = 0; trial < 3; ++trial) {
    Eigen::VectorXd q(n), qd(n);
    for (int i = 0; i < n; ++i) q(i) = 2 * u(rng), qd(i) = u(rng);
    Evaluate(q, qd);
    const Eigen::MatrixXd walked = Mass;
    ss->IterativeBodyWalk = false;
    Evaluate(q, qd);
    ss->IterativeBodyWalk = true;
    EXPECT_EQ((Mass - walked).cwiseAbs().maxCoeff(), 0.0) << trial;
    EXPECT_EQ((walked - walked.transpose()).cwiseAbs().maxCoeff(), 0.0) << trial;
    EXPECT_EQ(walked.llt().info(), Eigen::Success) << trial;
    // Coupled bodies have entries: the tip of the trunk with the first hinge.
    EXPECT_NE(walked(4, 0), 0.0) << trial;
  }
}

// Classical RK4 on M q'' = -B over 10 s with step 1e-3; the check runs
// every 100 steps at the new state.
class InputModelMotion : public InputModelWorld {
 protected:
  Eigen::VectorXd Accel(const Eigen::VectorXd& q, const Eigen::VectorXd& qd) {
    Evaluate(q, qd);
    return Mass.ldlt().solve(-Bv);
  }
  void RK4(Eigen::VectorXd& q, Eigen::VectorXd& qd, const std::function<void()>& Check) {
    const double h = 1e-3;
    for (int step = 0; step < 10000; ++step) {
      const Eigen::VectorXd k1q = qd, k1v = Accel(q, qd);
      const Eigen::VectorXd k2q = qd + h / 2 * k1v, k2v = Accel(q + h / 2 * k1q, k2q);
      const Eigen::VectorXd k3q = qd + h / 2 * k2v, k3v = Accel(q + h / 2 * k2q, k3q);
      const Eigen::VectorXd k4q = qd + h * k3v, k4v = Accel(q + h * k3q, k4q);
      q += h / 6 * (k1q + 2 * k2q + 2 * k3q + k4q);
      qd += h / 6 * (k1v + 2 * k2v + 2 * k3v + k4v);
      if (step % 100 == 99) {
        Evaluate(q, qd);
        Check();
      }
    }
  }
  // Kinetic energy, weight potential and angular momentum about the origin
  // of the bodies at the last evaluation.
  double Energy(const Vector3d& Gravity, Vector3d* H = nullptr) {
    double E = 0;
    if (H) H->setZero();
    for (int i = 1; i < ss->ArrayOfBody.Count(); ++i) {
      const TSimCustomBody* b = ss->ArrayOfBody.Get(i);
      const numerics::TVector3 c = b->RCenter0();
      E += b->KineticEnergy() - b->FMass * Gravity.dot(Vector3d(c[1], c[2], c[3]));
      if (!H) continue;
      numerics::TVector3 vc;
      b->GetBodyVeloc(b->rc, vc, 0, false);
      const numerics::TMatrix3 I = b->TI0();
      const numerics::TVector3 om = b->GetOmi0Body();
      const numerics::TVector3 L = I.mul(om).add(c.x(vc).mul_r(b->FMass));
      *H += Vector3d(L[1], L[2], L[3]);
    }
    return E;
  }
};

// A torque-free body with an offset centre on a six-degree-of-freedom joint
// (translations, then the angles of sequence 1-2-3) to the base: energy and
// angular momentum stay within 1e-8 relative over 10 s of RK4.
TEST_F(InputModelMotion, FreeBodyOnASixDofJointKeepsEnergyAndMomentum) {
  model::TBody* b = Body("Free", 2.0, Diag(1.0, 2.0, 3.0), {0.1, 0.05, -0.2});
  model::TJoint* j = Joint(&Base0, b, {});
  j->SetElementType(model::jtSixDof);
  auto* six = dynamic_cast<model::T6DofJoint*>(j->GeneralizedData());
  ASSERT_NE(six, nullptr);
  six->SetAnglesTypeIndex(1);
  Build();
  ASSERT_EQ(n, 6);
  Eigen::VectorXd q(6), qd(6);
  q << 0.1, -0.2, 0.3, 0.2, 0.1, -0.3;
  qd << 0.3, -0.1, 0.2, 5.0, 0.2, 0.1;
  Evaluate(q, qd);
  Vector3d H0, H;
  const double E0 = Energy(Vector3d::Zero(), &H0);
  double worstE = 0, worstH = 0;
  RK4(q, qd, [&] {
    worstE = std::max(worstE, std::fabs(Energy(Vector3d::Zero(), &H) - E0));
    worstH = std::max(worstH, (H - H0).norm());
  });
  EXPECT_LT(worstE, 1e-8 * E0);
  EXPECT_LT(worstH, 1e-8 * H0.norm());
}

// An undamped chain of five links on general joints under gravity, the
// joint axes alternating: the energy stays within 1e-8 relative.
TEST_F(InputModelMotion, ChainOfFiveKeepsEnergy) {
  const Vector3d gravity(0, -g, 0);
  model::TBody* parent = &Base0;
  for (int i = 0; i < 5; ++i) {
    model::TBody* b = Body("L" + std::to_string(i), 1.0 + 0.2 * i, Diag(0.02, 0.01, 0.02), {0.05, -0.25, 0});
    const Vector3d axis = i % 2 ? Vector3d(0, 0, 1) : Vector3d(1, 0, 1);
    if (i == 0)
      Joint(parent, b, {{model::etRV, axis}});
    else
      Joint(parent, b, {{model::etTC, {0, -0.5, 0}}, {model::etRV, axis}});
    parent = b;
  }
  Build(gravity);
  ASSERT_EQ(n, 5);
  Eigen::VectorXd q(5), qd(5);
  q << 0.9, -0.4, 0.6, 0.2, -0.8;
  qd << 0.5, 0.0, -1.0, 0.3, 0.7;
  Evaluate(q, qd);
  const double E0 = Energy(gravity);
  double worst = 0;
  RK4(q, qd, [&] { worst = std::max(worst, std::fabs(Energy(gravity) - E0)); });
  EXPECT_LT(worst, 1e-8 * std::fabs(E0));
}

}  // namespace

