// The kinematic getters of simulation bodies: a body of a subsystem whose
// equations come from a library asks each value of the library once per
// state, turns it by the subsystem's base placement, and asks again only
// after a refresh or a release; numeric subsystems answer from the body
// recursion without asking.

#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <Eigen/Geometry>
#include <memory>
#include <vector>

#include "numerics/RowMatrices.h"
#include "sim/core/MainObject.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/subsystem/SimulationServices.h"
#include "sim/core/tree/SimBody.h"
#include "sim/forcelaws/SubsLibraryCalls.h"

using namespace zq;
using namespace zq::sim;
using Eigen::Matrix3d;
using Eigen::Vector3d;
using numerics::TMatrix3;
using numerics::TVector3;

namespace {

// What the stand-in library was asked, per routine.
struct TCalls {
  int ai0 = 0, coor = 0, vel = 0, vela = 0, acc = 0, acca = 0;
};
TCalls Calls;
// Changes every answer: a new state of the library.
double State = 0;

// Body n's answers in the subsystem's frame: orientation (global into body
// components), origin, velocity, angular velocity in body axes,
// acceleration, angular acceleration in body axes.
Matrix3d LibA(int n) {
  return Eigen::AngleAxisd(0.3 * n + State, Vector3d(1, 2, 2 + n).normalized()).toRotationMatrix().transpose();
}
Vector3d LibR(int n) { return Vector3d(n, 2 + State, -1); }
Vector3d LibV(int n) { return Vector3d(0.5, n, State); }
Vector3d LibW(int n) { return Vector3d(-n, 0.25, 1 + State); }
Vector3d LibAcc(int n) { return Vector3d(State, -2, n); }
Vector3d LibEps(int n) { return Vector3d(3, State, -0.5 * n); }

void Put(numerics::Coordin* c, const Vector3d& v) {
  for (int i = 0; i < 3; ++i) (*c)[i + 1] = v[i];
}

void Ai0Calc(numerics::Trans_Matr* a, numerics::VectRPtr, numerics::VectRPtr, int32_t n, int32_t) {
  ++Calls.ai0;
  const Matrix3d A = LibA(n);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) (*a)[i + 1][j + 1] = A(i, j);
}
void CoorCalc(numerics::Coordin* c, numerics::VectRPtr, numerics::VectRPtr, int32_t n, int32_t) {
  ++Calls.coor;
  Put(c, LibR(n));
}
void VelCalc(numerics::Coordin* c, numerics::VectRPtr, numerics::VectRPtr, int32_t n, int32_t) {
  ++Calls.vel;
  Put(c, LibV(n));
}
void VelaCalc(numerics::Coordin* c, numerics::VectRPtr, numerics::VectRPtr, int32_t n, int32_t) {
  ++Calls.vela;
  Put(c, LibW(n));
}
void AccCalc(numerics::Coordin* c, numerics::VectRPtr, numerics::VectRPtr, int32_t n, int32_t) {
  ++Calls.acc;
  Put(c, LibAcc(n));
}
void AccaCalc(numerics::Coordin* c, numerics::VectRPtr, numerics::VectRPtr, int32_t n, int32_t) {
  ++Calls.acca;
  Put(c, LibEps(n));
}

Vector3d E(const TVector3& v) { return Vector3d(v[1], v[2], v[3]); }
Matrix3d E(const TMatrix3& m) {
  Matrix3d r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r(i, j) = m._[i + 1][j + 1];
  return r;
}
TMatrix3 M3(const Matrix3d& m) {
  TMatrix3 r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r._[i + 1][j + 1] = m(i, j);
  return r;
}

// Subsystem 1 with two bodies on the stand-in library (generation method
// 0, its angular values in body axes), and the model object for the
// release pass.
class KinematicsCache : public ::testing::Test {
 protected:
  void SetUp() override {
    Calls = {};
    State = 0;
    InitMainObjectUnit();
    ss = std::make_unique<TSimSubsystem>();
    ss->ssIndex = 1;
    ss->SetTreeCounts(2, 2, 2, 2);
    ss->SetNumericEquations(false);
    ss->lGenerationMethod = 0;
    AllProcRec& e = ss->ssAllProc;
    e.DoAi0 = Ai0Calc;
    e.DoCoor = CoorCalc;
    e.DoVel = VelCalc;
    e.DoVelA = VelaCalc;
    e.DoAcc = AccCalc;
    e.DoAccA = AccaCalc;
    for (int b = 0; b <= 2; ++b) {
      auto* body = new TSimRigidBody();
      body->bodyIndex = b;
      body->subsIndex = b == 0 ? 0 : 1;
      ss->ArrayOfBody.Add(body);
    }
    SimSubsystems = {nullptr, ss.get()};
  }
  void TearDown() override {
    FreeMainObjectUnit();
    ss.reset();
  }
  TSimRigidBody& Body(int b) { return *static_cast<TSimRigidBody*>(ss->ArrayOfBody.Get(b)); }
  // Every getter of both bodies, several times, and the queries built on
  // them.
  void AskEverything() {
    for (int b = 1; b <= 2; ++b)
      for (int k = 0; k < 3; ++k) {
        TSimRigidBody& body = Body(b);
        (void)body.GetAi0Body(), (void)body.GetRi0Body(), (void)body.GetVi0Body();
        (void)body.GetOmi0Body(), (void)body.GetAcc0Body(), (void)body.GetEps0Body();
        TVector3 v;
        body.GetBodyVeloc(TVector3(1, 0, 0), v, 0, false);
        body.GetBodyAccel(TVector3(0, 1, 0), v, false);
        (void)body.KineticEnergy();
      }
  }
  std::unique_ptr<TSimSubsystem> ss;
};

// Each routine runs once per body and state however often the values are
// read; a refresh of the subsystem asks everything again, the release
// after an accepted step only the accelerations.
TEST_F(KinematicsCache, EachRoutineRunsOncePerBodyAndState) {
  AskEverything();
  EXPECT_EQ(Calls.ai0, 2);
  EXPECT_EQ(Calls.coor, 2);
  EXPECT_EQ(Calls.vel, 2);
  EXPECT_EQ(Calls.vela, 2);
  EXPECT_EQ(Calls.acc, 2);
  EXPECT_EQ(Calls.acca, 2);
  // A new state of the library is not seen before the refresh.
  State = 0.4;
  EXPECT_LT((E(Body(1).GetRi0Body()) - Vector3d(1, 2, -1)).norm(), 1e-15);
  ss->Refresh();
  AskEverything();
  EXPECT_EQ(Calls.ai0, 4);
  EXPECT_EQ(Calls.coor, 4);
  EXPECT_EQ(Calls.vela, 4);
  EXPECT_EQ(Calls.acca, 4);
  EXPECT_LT((E(Body(1).GetRi0Body()) - LibR(1)).norm(), 1e-15);
  // The release clears the accelerations only.
  State = 0.9;
  MainObject->ReleaseAccelerations();
  AskEverything();
  EXPECT_EQ(Calls.ai0, 4);
  EXPECT_EQ(Calls.coor, 4);
  EXPECT_EQ(Calls.vel, 4);
  EXPECT_EQ(Calls.vela, 4);
  EXPECT_EQ(Calls.acc, 6);
  EXPECT_EQ(Calls.acca, 6);
  EXPECT_LT((E(Body(2).GetAcc0Body()) - LibAcc(2)).norm(), 1e-15);
  // The base body is fixed: it asks nothing.
  const TCalls before = Calls;
  TSimRigidBody& base = Body(0);
  (void)base.GetAi0Body(), (void)base.GetRi0Body(), (void)base.GetOmi0Body(), (void)base.GetEps0Body();
  EXPECT_EQ(Calls.ai0, before.ai0);
  EXPECT_EQ(Calls.coor, before.coor);
  EXPECT_EQ(Calls.vela, before.vela);
  EXPECT_EQ(E(base.GetAi0Body()), Matrix3d::Identity());
}

// The library's answers in global axes: with a base placement (Q, p) the
// orientation is A Q^T, positions Q r + p, velocities and accelerations
// Q v; angular values given in body axes become (A Q^T)^T w.
TEST_F(KinematicsCache, LibraryAnswersTurnedByTheBasePlacement) {
  const Matrix3d Q = Eigen::AngleAxisd(0.7, Vector3d(0.2, -1, 0.4).normalized()).toRotationMatrix();
  const Vector3d p(4, -3, 0.5);
  for (bool placed : {false, true}) {
    ss->OrientationPresented = ss->PositionPresented = placed;
    ss->ssOrientation = placed ? M3(Q) : TMatrix3(1.0);
    ss->ssPosition = placed ? TVector3(p[0], p[1], p[2]) : TVector3(0.0);
    ss->Refresh();
    const Matrix3d Qe = placed ? Q : Matrix3d::Identity();
    const Vector3d pe = placed ? p : Vector3d::Zero();
    for (int b = 1; b <= 2; ++b) {
      TSimRigidBody& body = Body(b);
      const Matrix3d A = LibA(b) * Qe.transpose();
      EXPECT_LT((E(body.GetAi0Body()) - A).norm(), 1e-14) << b << placed;
      EXPECT_LT((E(body.GetRi0Body()) - (Qe * LibR(b) + pe)).norm(), 1e-14) << b << placed;
      EXPECT_LT((E(body.GetVi0Body()) - Qe * LibV(b)).norm(), 1e-14) << b << placed;
      EXPECT_LT((E(body.GetAcc0Body()) - Qe * LibAcc(b)).norm(), 1e-14) << b << placed;
      EXPECT_LT((E(body.GetOmi0Body()) - A.transpose() * LibW(b)).norm(), 1e-14) << b << placed;
      EXPECT_LT((E(body.GetEps0Body()) - A.transpose() * LibEps(b)).norm(), 1e-14) << b << placed;
      // The point queries read the same values.
      TVector3 v;
      body.GetBodyVeloc(TVector3(1, 2, 3), v, 0, false);
      const Vector3d r = A.transpose() * Vector3d(1, 2, 3);
      EXPECT_LT((E(v) - (Qe * LibV(b) + (A.transpose() * LibW(b)).cross(r))).norm(), 1e-13) << b << placed;
      EXPECT_LT((E(body.GetRc0Body()) - A.transpose() * E(body.rc)).norm(), 1e-15);
    }
  }
  // Generation method 3 gives angular values in global axes already.
  ss->lGenerationMethod = 3;
  ss->OrientationPresented = ss->PositionPresented = false;
  ss->Refresh();
  EXPECT_LT((E(Body(2).GetOmi0Body()) - LibW(2)).norm(), 1e-15);
  EXPECT_LT((E(Body(2).GetEps0Body()) - LibEps(2)).norm(), 1e-15);
}

// A library without a routine leaves the cached value as it was (and does
// not turn it); the base placement of a numeric subsystem is already in
// its bodies' values.
TEST_F(KinematicsCache, MissingRoutinesAndNumericEquationsKeepTheFields) {
  ss->ssAllProc.DoVelA = nullptr;
  ss->ssAllProc.DoAcc = nullptr;
  ss->ssAllProc.DoAi0 = nullptr;
  TSimRigidBody& body = Body(1);
  body.Omi0 = TVector3(1, 2, 3);
  body.Acc0 = TVector3(-1, 0, 4);
  body.Ai0 = M3(Eigen::AngleAxisd(0.5, Vector3d::UnitZ()).toRotationMatrix());
  ss->Refresh();
  EXPECT_EQ(E(body.GetOmi0Body()), Vector3d(1, 2, 3));
  EXPECT_EQ(E(body.GetAcc0Body()), Vector3d(-1, 0, 4));
  EXPECT_LT((E(body.GetAi0Body()) - Eigen::AngleAxisd(0.5, Vector3d::UnitZ()).toRotationMatrix()).norm(), 1e-15);
  EXPECT_EQ(Calls.vela, 0);
  EXPECT_EQ(Calls.acc, 0);

  // Numeric equations: the refresh keeps the flags; the library is never
  // asked; a body not yet computed answers its fields.
  ss->SetNumericEquations(true);
  ss->OrientationPresented = ss->PositionPresented = true;
  ss->ssPosition = TVector3(9, 9, 9);
  ss->ssOrientation = M3(Eigen::AngleAxisd(1.0, Vector3d::UnitX()).toRotationMatrix());
  TSimRigidBody& other = Body(2);
  other.Ri0 = TVector3(1, 1, 1);
  other.Vi0 = TVector3(0, 2, 0);
  EXPECT_EQ(E(other.GetRi0Body()), Vector3d(1, 1, 1));
  EXPECT_EQ(E(other.GetVi0Body()), Vector3d(0, 2, 0));
  other.SetAllPresented();
  ss->Refresh();
  EXPECT_TRUE(other.Ai0Presented && other.Ri0Presented && other.Omi0Presented && other.Vi0Presented &&
              other.Wi0Presented && other.Ei0Presented);
  EXPECT_EQ(Calls.coor, 0);
  EXPECT_EQ(Calls.vel, 0);
  // SetNotPresented clears every flag.
  other.SetNotPresented();
  EXPECT_FALSE(other.Ai0Presented || other.Ri0Presented || other.Omi0Presented || other.Vi0Presented ||
               other.Wi0Presented || other.Ei0Presented || other.Rc0Presented);
}

// The weight of a body for the element-parallel solver: IGravitation of
// subsystem 1 times m 9.81 in global axes, and rc x (A W) in body axes
// when the centre is offset; the joint column of a body coordinate.
TEST_F(KinematicsCache, GravityAndJointColumnsOfABody) {
  SizeBodyForceTables();
  ss->IGravitation = TVector3(0, 0, -1);
  TSimRigidBody& body = Body(2);
  body.SetInertia(2, TMatrix3(0.0), TVector3(0.5, 0, 0.25), false);
  body.AddGravity();
  const Vector3d W(0, 0, -2 * 9.81);
  EXPECT_LT((E(bForce[1][2]) - W).norm(), 1e-12);
  EXPECT_LT((E(bMoment[1][2]) - Vector3d(0.5, 0, 0.25).cross(LibA(2) * W)).norm(), 1e-12);
  EXPECT_EQ(E(bForce[1][1]), Vector3d::Zero());
  ss->SJointMatrix = {numerics::TVector6(1.0), numerics::TVector6(2.0)};
  body.CoordArray = {2, 1};
  EXPECT_EQ(E(body.GetSStar_i(0, 5).t), Vector3d(2, 2, 2));
  EXPECT_EQ(E(body.GetSStar_i(1, 0).r), Vector3d(1, 1, 1));
  EXPECT_EQ(E(body.GetSStar_i(2, 0).t), Vector3d::Zero());
  bForce.clear();
  bMoment.clear();
}

// An orientation handler answers at every call (no caching); the drawing
// and orientation queries take their handlers when set; points between
// bodies from the stored fields.
TEST(SimBodyQueries, HandlersAndPointsBetweenBodies) {
  TSimRigidBody a, b;
  const Matrix3d Qa = Eigen::AngleAxisd(0.4, Vector3d(1, 1, 0).normalized()).toRotationMatrix();
  const Matrix3d Qb = Eigen::AngleAxisd(-1.1, Vector3d(0, 1, 2).normalized()).toRotationMatrix();
  a.Ai0 = M3(Qa.transpose());
  a.Ri0 = TVector3(1, 2, 3);
  b.Ai0 = M3(Qb.transpose());
  b.Ri0 = TVector3(-1, 0.5, 2);
  a.SetAllPresented();
  b.SetAllPresented();
  const Vector3d R0(0.3, -0.7, 1.9), ro(0.2, 0.1, -0.4);
  EXPECT_LT((E(a.RToBody(TVector3(R0[0], R0[1], R0[2]), nullptr)) - Qa.transpose() * (R0 - Vector3d(1, 2, 3))).norm(),
            1e-14);
  const Vector3d global = Vector3d(-1, 0.5, 2) + Qb * ro;
  EXPECT_LT((E(a.RoToBody(TVector3(ro[0], ro[1], ro[2]), b)) - Qa.transpose() * (global - Vector3d(1, 2, 3))).norm(),
            1e-14);
  // Orientation at a point, drawing.
  TMatrix3 m;
  a.GetBodyOrientation(TVector3(0.0), m, 0, false);
  EXPECT_EQ(E(m), E(a.Ai0));
  a.OnGetBodyOrientation = [](const TVector3&, TMatrix3& A, int, bool) { A = TMatrix3(2.0); };
  a.GetBodyOrientation(TVector3(0.0), m, 0, true);
  EXPECT_EQ(E(m), 2 * Matrix3d::Identity());
  EXPECT_EQ(E(a.Ai0ForDraw()), E(a.Ai0));
  TVector3 r;
  a.GetBodyPositionForDraw(r, m);
  EXPECT_EQ(E(r), Vector3d(1, 2, 3));
  a.isubsParent = 4;
  a.bodyIndex = 6;
  a.OnGetBodyPositionForDraw = [](int s, int i, TVector3& p, TMatrix3&) { p = TVector3(s, i, 0); };
  a.GetBodyPositionForDraw(r, m);
  EXPECT_EQ(E(r), Vector3d(4, 6, 0));
  // The handler's orientation, asked every time.
  int asked = 0;
  a.OnGetAi0Body = [&] {
    ++asked;
    return TMatrix3(double(asked));
  };
  EXPECT_EQ(a.GetAi0Body()._[1][1], 1.0);
  EXPECT_EQ(a.GetAi0Body()._[1][1], 2.0);
  EXPECT_EQ(asked, 2);
  // Centre of mass in the reference placement and its velocity.
  a.OnGetAi0Body = nullptr;
  a.Ai0 = M3(Qa.transpose());
  a.rc = TVector3(0.5, 0, -0.5);
  a.Ri0Body0 = TVector3(1, 0, 0);
  a.Ai0Body0 = M3(Qb.transpose());
  EXPECT_LT((E(a.Rc0Body0()) - (Vector3d(1, 0, 0) + Qb * Vector3d(0.5, 0, -0.5))).norm(), 1e-15);
  a.Vi0 = TVector3(1, 0, 0);
  a.Omi0 = TVector3(0, 0, 2);
  EXPECT_LT((E(a.Vcm()) - (Vector3d(1, 0, 0) + Vector3d(0, 0, 2).cross(Qa * Vector3d(0.5, 0, -0.5)))).norm(), 1e-14);
  TVector3 w;
  a.GetBodyAngVel(TVector3(0.0), w, 0);
  EXPECT_EQ(E(w), Vector3d(0, 0, 2));
  a.Eps0 = TVector3(3, 0, 0);
  a.GetBodyAngAcc(TVector3(0.0), w);
  EXPECT_EQ(E(w), Vector3d(3, 0, 0));
}

}  // namespace
