// The tire on its rim: coordinates and bead nodes by coupling, the rim at
// index point -5, the rim angle by sections, steady rotation, the wheel
// frame and the modes a tire can take.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "graphics/GraphicElement.h"
#include "graphics/GraphicObject.h"
#include "model/object/ZQMBSObject.h"
#include "sim/core/MainObject.h"
#include "sim/core/RunFailure.h"
#include "sim/core/RunSettings.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "modules/ancf/ANCFBody.h"
#include "modules/ancf/tests/ANCFSimTestSupport.h"
#include "modules/ancf/tire/ANCFTire.h"
#include "modules/ancf/tire/ANCFTireTemplate.h"
#include "modules/ancf/tire/TireANCFElement.h"

using namespace zq;
using namespace zq::modules::ancf;
using namespace zq::modules::ancf::testing;

namespace {

const double Pi = 3.14159265358979323846;

// A tire input element with H, Np, NAlpha, m, Ix, Iy as texts, and the tire
// made from it (the parameter set's default profile, bead to bead).
struct TTireFixture {
  TMessages Messages;
  model::TZQMBSObject Model{nullptr};
  TANCFBody* Inp = nullptr;
  TANCFBodyHost Host;
  std::unique_ptr<TANCFTire> Tire;

  explicit TTireFixture(const std::vector<std::string>& Values, bool Rigid = true, const std::string& Profile = "") {
    Inp = new TANCFBody(&Model);
    Inp->SetName("Tire1");
    Inp->SetANCFBodyType(ancfTire);
    model::TParameterList& p = *Inp->ANCFBodyParam()->ParameterList;
    for (size_t i = 0; i < Values.size(); ++i) p.SetParameterEx(int(i), Values[i]);
    if (!Profile.empty()) {
      int32_t err = 0;
      Inp->ANCFBodyParam()->ReadParameter("profile", Profile, err);
      EXPECT_EQ(err, 0);
    }
    Host.InpANCFBody = Inp;
    Tire = std::make_unique<TANCFTire>(&Host);
    Tire->UseGravity = false;
    // The elements' forces come from their natural forms.
    Tire->SetcbElementStyle(true);
    SetGeneralOption(*Tire, "i_error", 1e-13);
    if (!Rigid) Tire->SetRigidTireConnection(false);
    Tire->RefreshExpressions(false);
    Tire->Init();
  }
  ~TTireFixture() {
    Tire.reset();
    delete Inp;
  }
  TANCFTire& T() { return *Tire; }
};

// A rim state on the tire's own rigid-body fields (global = A^T local).
void SetRim(TANCFTire& t, const TVector3& R, const TMatrix3& A, const TVector3& V, const TVector3& Om) {
  t.Ri0 = R;
  t.Ai0 = A;
  t.Vi0 = V;
  t.Omi0 = Om;
  t.Acc0 = t.Eps0 = TVector3(0.0);
  t.Ri0Presented = t.Ai0Presented = t.Vi0Presented = t.Omi0Presented = t.Wi0Presented = t.Ei0Presented = true;
}

int CountAttached(const TANCFTire& t) {
  int c = 0;
  for (const TANCFNode& n : t.Nodes) c += n.RigidBody ? 1 : 0;
  return c;
}

TEST(ANCFTire, FixedSettingsOfATire) {
  TTireFixture f({"0.01", "4", "8", "20", "1", "1.5"});
  TANCFTire& t = f.T();
  EXPECT_EQ(t.Alpha0, 0.0);
  EXPECT_NEAR(t.Alpha1, 2 * Pi, 1e-15);
  EXPECT_TRUE(t.PeriodicAlpha);
  EXPECT_FALSE(t.CanChangeFEShape());
  ASSERT_EQ(int(t.Elements.size()), 4 * 8);
  for (const auto& e : t.Elements) {
    const auto* te = dynamic_cast<const TTireANCFElement*>(e.get());
    ASSERT_NE(te, nullptr);
    EXPECT_EQ(te->Rim, &t);
    EXPECT_NE(dynamic_cast<const TANCFTireTemplate*>(te->ETemplate()), nullptr);
  }
  EXPECT_EQ(t.RimBody->Mass, 20.0);
  EXPECT_EQ(t.RimBody->InertiaTensor._[1][1], 1.0);
  EXPECT_EQ(t.RimBody->InertiaTensor._[2][2], 1.5);
  EXPECT_EQ(t.RimBody->InertiaTensor._[3][3], 1.0);
  EXPECT_EQ(t.dColor, 0u);
  EXPECT_EQ(t.sColor, 8421504u);
  EXPECT_NEAR(t.GetTotalMass(), t.TANCFSR::GetTotalMass() + 20, 1e-12);
}

// The tire's picture: the shell in black with grey highlights, then one
// reference to the model's graphic object the record names as the rim's
// picture ("go"), drawn in the rim's axes; -1 names none.
TEST(ANCFTire, ThePictureIsTheShellAndAReferenceToTheRimsPicture) {
  TTireFixture f({"0.01", "4", "8", "20", "1", "1.5"});
  TANCFTire& t = f.T();
  auto* param = dynamic_cast<TANCFTireParam*>(f.Inp->ANCFBodyParam());
  ASSERT_NE(param, nullptr);
  for (const int index : {-1, 3}) {
    param->GOIndex = index;
    t.CreateGEAndComputeGO();
    ASSERT_NE(t.GO, nullptr);
    const int n = t.GO->GEList.Count();
    ASSERT_GE(n, 2);
    int references = 0;
    for (int i = 0; i < n; ++i) references += t.GO->GEList[i]->GrElementType() == graphics::TGrElementKind::GO;
    EXPECT_EQ(references, 1);
    const graphics::TGraphicElement& rim = *t.GO->GEList[n - 1];
    ASSERT_EQ(rim.GrElementType(), graphics::TGrElementKind::GO);
    const auto* r = std::get_if<graphics::IGORec>(&rim.inpelem);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Index, index);
    EXPECT_EQ(rim.Position(), TVector3(0.0));
    const graphics::TGraphicElement& shell = *t.GO->GEList[0];
    EXPECT_EQ(shell.Material.Diffuse, graphics::ColorToGLColor(0));
    EXPECT_EQ(shell.Material.Specular, graphics::ColorToGLColor(8421504));
  }
}

TEST(ANCFTire, CoordinatesAndBeadNodesByCoupling) {
  // Rigid coupling: the two bead rings (k = 0 and k = NS of every section)
  // ride on the rim without coordinates; elastic: every node has its own.
  // The last six coordinates are the rim's.
  struct TCase {
    int NS, NAlpha;
    bool Rigid;
    int VarCount, Attached;
  };
  const TCase cases[] = {
      {10, 40, true, 6 * (40 * 9 + 1), 80},   // 2166
      {10, 40, false, 6 * (40 * 11 + 1), 0},  // 2646
      {1, 6, true, 6, 12},                    // every node on the rim
      {300, 3, true, 6 * (3 * 299 + 1), 6},   // beyond 255 profile segments
      {300, 3, false, 6 * (3 * 301 + 1), 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "NS " << c.NS << " NAlpha " << c.NAlpha << (c.Rigid ? " rigid" : " elastic"));
    TTireFixture f({"0.01", std::to_string(c.NS), std::to_string(c.NAlpha), "20", "1", "1"}, c.Rigid);
    TANCFTire& t = f.T();
    EXPECT_EQ(t.VarCount(), c.VarCount);
    EXPECT_EQ(t.GetFullVarCount(), c.VarCount);
    EXPECT_EQ(int(t.bX.size()), c.VarCount);
    EXPECT_EQ(CountAttached(t), c.Attached);
    EXPECT_EQ(int(t.RimBody->FixedNodeList.size()), c.Attached);
    EXPECT_EQ(t.RimBody->CoorIndex, c.VarCount - 6);
    // Each free node's six coordinates lie inside the arrays, before the
    // rim's, without overlap.
    int next = 0;
    for (const TANCFNode& n : t.Nodes) {
      const int k = n.Index % (c.NS + 1);
      const bool bead = k == 0 || k == c.NS;
      EXPECT_EQ(n.RigidBody != nullptr, c.Rigid && bead) << n.Index;
      if (n.RigidBody) {
        EXPECT_EQ(n.CoordIndex, -1);
        continue;
      }
      EXPECT_EQ(n.CoordIndex, next) << n.Index;
      next += 6;
    }
    EXPECT_EQ(next, c.VarCount - 6);
    EXPECT_FALSE(t.IsRimCoordinate(c.VarCount - 6));
    EXPECT_TRUE(t.IsRimCoordinate(c.VarCount - 5));
    EXPECT_TRUE(t.IsRimCoordinate(c.VarCount));
    EXPECT_FALSE(t.IsRimCoordinate(c.VarCount + 1));
  }
}

TEST(ANCFTire, CountsBelowOneBecomeOne) {
  TTireFixture f({"0.01", "0", "-3", "20", "1", "1"});
  EXPECT_EQ(f.T().NS, 1);
  EXPECT_EQ(f.T().NAlpha, 1);
  EXPECT_GE(f.T().VarCount(), 6);
}

TEST(ANCFTire, SwitchingTheCouplingRebuildsOnlyOnAChange) {
  TTireFixture f({"0.01", "4", "8", "20", "1", "1"});
  TANCFTire& t = f.T();
  t.ShouldRefreshGeometry = true;
  t.SetRigidTireConnection(true);
  EXPECT_FALSE(t.ShouldRefreshGeometry);
  EXPECT_EQ(t.VarCount(), 6 * (8 * 3 + 1));
  t.SetRigidTireConnection(false);
  EXPECT_EQ(t.VarCount(), 6 * (8 * 5 + 1));
  EXPECT_EQ(CountAttached(t), 0);
}

TEST(ANCFTire, TheRimAtIndexPointMinusFive) {
  TTireFixture f({"0.01", "4", "8", "20", "1", "1"});
  TANCFTire& t = f.T();
  const TMatrix3 A = AxisRotation(TVector3(0.2, 1, -0.3), 0.7);
  const TVector3 R(1, 2, 3), V(0.5, -1, 2), Om(0, 30, 1);
  SetRim(t, R, A, V, Om);
  const TVector3 ro(0.1, -0.2, 0.3);
  int k = RimIndexPoint;
  TVector3 r, v, w;
  TMatrix3 M;
  t.GetBodyPoint(ro, r, k, false);
  t.GetBodyVeloc(ro, v, k, false);
  t.GetBodyAngVel(ro, w, k);
  t.GetBodyOrientation(ro, M, RimIndexPoint, false);
  EXPECT_LT(MaxAbsDiff(r, R + A.T() * ro), 1e-15);
  EXPECT_LT(MaxAbsDiff(v, V + Om.x(A.T() * ro)), 1e-13);
  EXPECT_LT(MaxAbsDiff(w, Om), 0.0 + 1e-300);
  EXPECT_LT(MaxAbsDiff(M, A), 1e-300);
  EXPECT_EQ(k, RimIndexPoint);
  // A load at -5 goes to the rim: the force in global axes, the moment of
  // the force at Point (rim axes) with the torque in rim axes.
  const TVector3 F(10, 0, -5), T(0, 1, 0), P(0.3, 0, 0);
  t.AddForce(F, T, P, k);
  EXPECT_LT(MaxAbsDiff(t.RimBody->aForce, F), 1e-15);
  EXPECT_LT(MaxAbsDiff(t.RimBody->aMoment, T + P.x(A * F)), 1e-14);
  for (const TANCFNode& n : t.Nodes) EXPECT_EQ(n.Force.abs(), 0.0);
  // An index that is neither the rim nor a node answers zero kinematics.
  int bad = -3;
  t.GetBodyPoint(ro, r, bad, false);
  t.GetBodyVeloc(ro, v, bad, false);
  EXPECT_EQ(r.abs() + v.abs(), 0.0);
}

TEST(ANCFTire, KineticEnergyOfShellAndRim) {
  TTireFixture f({"0.01", "4", "8", "20", "1", "1.5"});
  TANCFTire& t = f.T();
  SetRim(t, TVector3(0.0), TMatrix3(1.0), TVector3(2, 0, 0), TVector3(0, 4, 0));
  // The rim: 20*4/2 + 1.5*16/2.
  EXPECT_NEAR(t.RimBody->KineticEnergy(), 40 + 12, 1e-12);
  EXPECT_NEAR(t.KineticEnergy(), t.TCustomANCFBody::KineticEnergy() + 52, 1e-9);
}

TEST(ANCFTire, RimAngleBySections) {
  const double b = 2 * Pi / 40;
  struct TCase {
    double Phi;
    int NAlpha;
    double Expected;
  };
  const TCase cases[] = {{2 * Pi - 1e-10, 40, 0},  {0.08, 40, b},          {0.0, 40, 0},
                         {-0.08, 40, 2 * Pi - b},  {2.5 * b, 40, 2 * b},   {3.5 * b, 40, 4 * b},
                         {4 * Pi + 0.08, 40, b},   {1.0, 0, 0},            {Pi - 0.1, 1, 0}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "phi " << c.Phi << " NAlpha " << c.NAlpha);
    EXPECT_NEAR(TANCFTire::RoundToSections(c.Phi, c.NAlpha), c.Expected, 1e-12);
  }
  TTireFixture f({"0.01", "4", "40", "20", "1", "1"});
  f.T().bX.back() = 0.08;
  EXPECT_NEAR(f.T().AlphaR(), b, 1e-12);
}

TEST(ANCFTire, SteadyRotationGivesEveryNodeItsCentripetalAcceleration) {
  TTireFixture f({"0.01", "4", "8", "20", "1", "1"});
  TANCFTire& t = f.T();
  const TMatrix3 A = AxisRotation(TVector3(1, 0, 0), 0.2);
  SetRim(t, TVector3(0.0), A, TVector3(0.0), TVector3(0.0));
  t.AssignAdditionalNodeKinematics(true);
  const double w = 50;
  t.WheelAngularSteadyVelocity = w;
  for (TANCFNode& n : t.Nodes) {
    n.Acceleration = TVector3(7.0);
    n.OnAdditionalKinematics(&n);
    const TVector3 p = n.LocalPosition;
    const TVector3 inRim = A * n.Acceleration;
    EXPECT_LT(MaxAbsDiff(inRim, TVector3(-w * w * p._[1], 0, -w * w * p._[3])), 1e-12 * w * w) << n.Index;
  }
  // Without a steady rotation the handler changes nothing.
  t.WheelAngularSteadyVelocity = 0;
  t.Nodes[3].Acceleration = TVector3(7.0);
  t.Nodes[3].OnAdditionalKinematics(&t.Nodes[3]);
  EXPECT_EQ(t.Nodes[3].Acceleration._[2], 7.0);
  t.AssignAdditionalNodeKinematics(false);
  for (const TANCFNode& n : t.Nodes) EXPECT_FALSE(n.OnAdditionalKinematics);
}

TEST(ANCFTire, WheelFrameIsOrthonormalAtAnyCamber) {
  // The wheel axis is the rim's y axis; e1 = e2 x z normalised. At zero
  // camber it is the unnormalised frame; a vertical axis takes the rim's x.
  TTireFixture f({"0.01", "4", "8", "20", "1", "1"});
  TANCFTire& t = f.T();
  for (const double deg : {0.0, 5.0, 30.0, 90.0}) {
    SCOPED_TRACE(deg);
    // Camber: the rim turned about the global x axis; heading 0.4 rad.
    const TMatrix3 rimToGlobal = AxisRotation(TVector3(0, 0, 1), 0.4) * AxisRotation(TVector3(1, 0, 0), deg * Pi / 180);
    SetRim(t, TVector3(0.0), rimToGlobal.T(), TVector3(0.0), TVector3(0.0));
    const TMatrix3 M = t.GetWheelFrame();
    EXPECT_LT(MaxAbsDiff(M.T() * M, TMatrix3(1.0)), 1e-12);
    EXPECT_NEAR(M.Det(), 1.0, 1e-12);
    const TVector3 axis = rimToGlobal * TVector3(0, 1, 0);
    for (int c = 1; c <= 3; ++c) EXPECT_NEAR(M._[c][2], axis._[c], 1e-15);
    // e1 stays horizontal.
    EXPECT_NEAR(M._[3][1], 0.0, 1e-15);
    if (deg == 0) {
      // The frame as built without normalising: e1 = e2 x z, e3 = e1 x e2.
      const TVector3 e1 = axis.x(TVector3(0, 0, 1)), e3 = e1.x(axis);
      for (int c = 1; c <= 3; ++c) {
        EXPECT_NEAR(M._[c][1], e1._[c], 1e-15);
        EXPECT_NEAR(M._[c][3], e3._[c], 1e-15);
      }
    }
    if (deg == 90) {
      const TVector3 x = rimToGlobal * TVector3(1, 0, 0);
      for (int c = 1; c <= 3; ++c) EXPECT_NEAR(M._[c][1], x._[c], 1e-15);
    }
  }
}

TEST(ANCFTire, NodeVariablesRelativeToTheRim) {
  // A node moving rigidly with a spinning rim has no relative velocity; a
  // node's velocity of its own shows in the chosen frame.
  TTireFixture f({"0.01", "4", "8", "20", "1", "1"});
  TANCFTire& t = f.T();
  const double camber = 5 * Pi / 180;
  const TMatrix3 rimToGlobal = AxisRotation(TVector3(1, 0, 0), camber);
  const TVector3 Om = rimToGlobal * TVector3(0, 20, 0);
  SetRim(t, TVector3(0, 0, 0.3), rimToGlobal.T(), TVector3(3, 0, 0), Om);
  TANCFNode& n = t.Nodes[6];
  n.Position = TVector3(0, 0, 0.3) + rimToGlobal * n.LocalPosition;
  n.Velocity = TVector3(3, 0, 0) + Om.x(n.Position - TVector3(0, 0, 0.3));
  for (int c = 0; c <= 3; ++c) EXPECT_NEAR(t.ComputeNodeVariable(6, 1, 1, c), 0.0, 1e-12);
  n.Velocity += rimToGlobal * TVector3(0, 0, 2);
  EXPECT_NEAR(t.ComputeNodeVariable(6, 1, 1, 2), 2.0, 1e-12);
  EXPECT_NEAR(t.ComputeNodeVariable(6, 1, 1, 3), 2.0, 1e-12);
  EXPECT_NEAR(t.ComputeNodeVariable(6, 1, 0, 3), 2.0, 1e-12);
  // Outside the nodes and the defined kinds: 0.
  EXPECT_EQ(t.ComputeNodeVariable(-1, 1, 1, 3), 0.0);
  EXPECT_EQ(t.ComputeNodeVariable(int(t.Nodes.size()), 1, 1, 3), 0.0);
  EXPECT_EQ(t.ComputeNodeVariable(6, 3, 1, 3), 0.0);
}

TEST(ANCFTire, ReducedSimulationIsRefusedWhileTheReducerIsNotReady) {
  // The reduction process itself is open to a tire on a rigid rim (it makes
  // the reducer ready); reduced simulation waits for it.
  TTireFixture f({"0.01", "4", "8", "20", "1", "1"});
  TANCFTire& t = f.T();
  EXPECT_FALSE(t.IsReady());
  EXPECT_FALSE(t.SetTireModelMode(tmmReducedSimulation));
  EXPECT_EQ(t.TireModelMode(), tmmFullSimulation);
  ASSERT_EQ(f.Messages.Shown.size(), 1u);
  EXPECT_NE(f.Messages.Shown[0].Text.find("Tire1"), std::string::npos) << f.Messages.Shown[0].Text;
  EXPECT_TRUE(t.SetTireModelMode(tmmReductionProcess));
  EXPECT_EQ(t.TireModelMode(), tmmReductionProcess);
  EXPECT_TRUE(t.SetTireModelMode(tmmFullSimulation));
  EXPECT_EQ(t.VarCount(), 6 * (8 * 3 + 1));
}

}  // namespace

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

TEST(ANCFTire, AtRestTheEntriesCarryTheWholeWeight) {
  // The undeformed tire at rest on its rim in gravity -z: the entries hold
  // inertia minus loads, so their translational parts add up to the weight
  // of shell and rim, (m_shell + m_rim) g upwards, whether the beads ride
  // on the rim or have coordinates of their own.
  TGravity gravity(TVector3(0, 0, -1));
  for (const bool rigid : {true, false}) {
    SCOPED_TRACE(rigid ? "rigid coupling" : "elastic coupling");
    TTireFixture f({"0.01", "6", "12", "20", "1", "1.5"}, rigid);
    TANCFTire& t = f.T();
    t.UseGravity = true;
    SetRim(t, TVector3(0.0), TMatrix3(1.0), TVector3(0.0), TVector3(0.0));
    t.ReferenceCoordinates(t.bX);
    std::fill(t.bV.begin(), t.bV.end(), 0.0);
    for (TANCFNode& n : t.Nodes) n.ComputeKinematics();
    for (auto& e : t.Elements) e->AbsoluteToCB(true);
    t.ComputeKinematics(false);
    const int n = t.VarCount();
    std::vector<double> f6(size_t(n), 0.0);
    t.GetGForces(numerics::VectRPtr(f6.data()));
    TVector3 sum(0.0);
    for (int c = 0; c < n; c += 6) sum += TVector3(f6[size_t(c)], f6[size_t(c + 1)], f6[size_t(c + 2)]);
    const double mShell = t.TANCFSR::GetTotalMass();
    ASSERT_GT(mShell, 0.0);
    const double W = (mShell + 20) * 9.81;
    EXPECT_NEAR(sum._[3], W, 1e-9 * W);
    EXPECT_NEAR(sum._[1], 0.0, 1e-9 * W);
    EXPECT_NEAR(sum._[2], 0.0, 1e-9 * W);
    // The applied loads are cleared for the force elements to come.
    EXPECT_EQ(t.RimBody->aForce.abs(), 0.0);
  }
}

}  // namespace

namespace {

TEST(ANCFTire, TemplatesReadTheTiresProfileAndContactGrid) {
  // Template j covers the profile range of meridian segment j, its circle's
  // radius is the profile's distance from the wheel axis in the middle of
  // that range, and its contact grid is the tire's.
  TTireFixture f({"0.01", "6", "12", "20", "1", "1"});
  TANCFTire& t = f.T();
  ASSERT_EQ(int(t.TemplateList.size()), 6);
  for (int j = 0; j < 6; ++j) {
    SCOPED_TRACE(j);
    const auto* T = dynamic_cast<const TANCFTireTemplate*>(t.TemplateList[size_t(j)].get());
    ASSERT_NE(T, nullptr);
    EXPECT_EQ(T->TireOwner, static_cast<const IANCFTireTemplateOwner*>(&t));
    EXPECT_EQ(T->S1, t.LineS(j));
    EXPECT_EQ(T->S2, t.LineS(j + 1));
    // The mid-profile point's distance from the y axis, from the mesh's
    // own profile points.
    const TVector3 p = t.GetProfilePoint((T->S1 + T->S2) / 2, 0);
    EXPECT_NEAR(T->CurvatureRadius(), std::hypot(p._[1], p._[3]), 1e-12);
    EXPECT_EQ(T->NCX(), t.NContactX());
    EXPECT_EQ(T->NCY(), t.NContactY());
  }
}

}  // namespace

extern "C" void dgesv_(const int* n, const int* nrhs, double* a, const int* lda, int* ipiv, double* b, const int* ldb,
                       int* info);

namespace {

// A band tire of one meridian segment: both node rings are bead rings, so
// the whole shell rides on the rim and the tire is one rigid body with the
// rim's six coordinates. Spinning about a skew axis with the rim turned out
// of the base's axes (the angle rates of the sequence 3-1-2 are no axes of
// their own) and loaded at the rim by a force F and a torque T, its
// equations M a = -B must give Newton's and Euler's: the rim's acceleration
// F/(m_rim + m_shell) and its angular acceleration J^-1 (T - w x J w), J the
// rim's inertia plus the band's. The band is NA flat rectangles (width b
// along the wheel axis, chord c = 2 R sin(pi/NA) at the distance
// d = R cos(pi/NA) from it): about the axle I_a = rho h b NA (c d^2 +
// c^3/12), about a diameter I_a/2 + m_shell b^2/12, and the elements'
// drilling inertia (1 % of their polar moments about their radial
// normals). The shell's part reaches the rim's angles only through the
// angle rates, in its mass and in its forces alike, and the attached nodes'
// rotations are the rim's in global axes: in plain axes the band's inertia
// about the axle sat on the rim's first angle (about z), and the nodes' own
// angle axes took the turn about z twice and lost the turn about x.
TEST(ANCFTire, AShellRidingOnTheRimTurnsWithItAsOneRigidBody) {
  const double Pi = 3.14159265358979323846;
  const double R = 0.3, b = 0.1, h = 0.004, rho = 7850, mRim = 12, Ix = 0.3, Iy = 0.5;
  const int NA = 12;
  const double c = 2 * R * std::sin(Pi / NA), d = R * std::cos(Pi / NA);
  const double mShell = rho * h * b * c * NA;
  const double Ia = rho * h * b * NA * (c * d * d + c * c * c / 12);
  // Each element's nodes also carry its drilling inertia: 1 % of its polar
  // moment m_e (c^2 + b^2)/12 about its normal, radial here, so half of it
  // about each diameter.
  const double Id = Ia / 2 + mShell * b * b / 12 + 0.5 * 0.01 * mShell * (c * c + b * b) / 12;
  TMatrix3 J(0.0);
  J._[1][1] = J._[3][3] = Ix + Id;
  J._[2][2] = Iy + Ia;
  struct TCase {
    TVector3 Angles, Om, F, T;
  };
  const TCase cases[] = {
      {{0.0, 0.0, 0.0}, {0.0, 40.0, 0.0}, {0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}},
      {{0.0, 0.0, 0.0}, {0.0, 40.0, 0.0}, {0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}},
      {{0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}, {5.0, 20.0, -8.0}},
      {{0.0, 0.0, 0.0}, {3.0, 40.0, -2.0}, {0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}},
      {{0.2, 0.1, 0.0}, {3.0, 40.0, -2.0}, {100.0, -50.0, 30.0}, {5.0, 20.0, -8.0}},
      {{-0.4, 0.3, 0.7}, {-6.0, 25.0, 4.0}, {0.0, 0.0, -200.0}, {0.0, 30.0, 0.0}},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.Angles._[1] + 10 * k.Angles._[2] + 100 * k.Angles._[3] + 1000 * k.Om._[1]);
    TTireFixture f({"0.004", "1", std::to_string(NA), "12", "0.3", "0.5"}, true, "\n    -0.05 0.3\n    L 0.05 0.3\n  ");
    TANCFTire& t = f.T();
    const int n = t.VarCount();
    ASSERT_EQ(n, 6);
    ASSERT_NEAR(t.TANCFSR::GetTotalMass(), mShell, 1e-9 * mShell);
    TMatrix3 A;
    A.is_rot3(4, k.Angles);
    // The rates of the spin k.Om (in rim axes) at these angles.
    const TVector3 Om = A * k.Om;
    TANCFNode probe;
    probe.SetAnglesType(4);
    double x6[6] = {0, 0, 0, k.Angles._[1], k.Angles._[2], k.Angles._[3]}, v6[6] = {0, 0, 0, 0, 0, 0},
           a6[6] = {0, 0, 0, 0, 0, 0};
    probe.X = x6, probe.V = v6, probe.A = a6;
    probe.ComputeKinematics();
    double r1, r2, r3;
    probe.GetAngleRates(Om, r1, r2, r3);
    t.XFrame = {0.1, 0.2, -0.3, k.Angles._[1], k.Angles._[2], k.Angles._[3]};
    t.VFrame = {1.5, -0.5, 2.0, r1, r2, r3};
    std::fill(t.bA.begin(), t.bA.end(), 0.0);
    t.SimulationStarts(true);
    EXPECT_NEAR((t.GetOmi0Body() - Om).abs(), 0.0, 1e-12 * Om.abs());
    const TMatrix3 Ar = t.GetAi0Body().T();
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) EXPECT_NEAR(Ar._[i][j], A._[i][j], 1e-14);
    t.ComputeKinematics(false);
    int rim = RimIndexPoint;
    t.AddForce(k.F, k.T, TVector3(0.0), rim);
    double B[6] = {0, 0, 0, 0, 0, 0}, M[36] = {};
    t.GetGForces(numerics::VectRPtr(B));
    numerics::VectRPtr rows[6];
    for (int i = 0; i < 6; ++i) rows[i] = numerics::VectRPtr(M + 6 * i);
    // The mass alone, as for a run's initial accelerations.
    sim::SimulationStarting = true;
    t.GetMassMatrix(numerics::MatrRPtr(rows));
    sim::SimulationStarting = false;
    for (int i = 0; i < 6; ++i)
      for (int j = 0; j < i; ++j) M[6 * j + i] = M[6 * i + j];
    double a[6];
    for (int i = 0; i < 6; ++i) a[i] = -B[i];
    int piv[6], info = 0;
    const int six = 6, one = 1;
    dgesv_(&six, &one, M, &six, piv, a, &six, &info);
    ASSERT_EQ(info, 0);
    std::copy(a, a + 6, t.bA.begin());
    t.RimFromCoordinates();
    // Newton and Euler in global axes: J_g = A J A^T (A rim to global).
    const TVector3 acc = k.F * (1 / (mRim + mShell));
    const TMatrix3 Jg = A * J.mul_T(A);
    const TVector3 eps = (1.0 / Jg) * (A * k.T - Om.x(Jg * Om));
    const double accScale = std::max({acc.abs(), 1e-3 * Om.abs2() * R, 1e-3});
    EXPECT_NEAR((t.GetAcc0Body() - acc).abs(), 0.0, 1e-6 * accScale);
    const double epsScale = std::max(eps.abs(), 1e-3 * Om.abs2());
    EXPECT_NEAR((t.GetEps0Body() - eps).abs(), 0.0, 1e-6 * epsScale)
        << t.GetEps0Body()._[1] << " " << t.GetEps0Body()._[2] << " " << t.GetEps0Body()._[3] << " against "
        << eps._[1] << " " << eps._[2] << " " << eps._[3];
  }
}

}  // namespace

namespace {

// A 1-based square matrix as row pointers over its own storage.
struct TTieMatrix {
  int n;
  std::vector<double> Data;
  std::vector<numerics::VectRPtr> Rows;
  explicit TTieMatrix(int n_) : n(n_), Data(size_t(n_) * size_t(n_), 0.0) {
    for (int i = 0; i < n; ++i) Rows.emplace_back(Data.data() + size_t(i) * size_t(n));
  }
  numerics::MatrRPtr Ptr() { return numerics::MatrRPtr(Rows.data()); }
  double operator()(int i, int j) const { return Data[size_t(i - 1) * size_t(n) + size_t(j - 1)]; }
};

// The ties' forces at the tire's current bX and bV (1-based entries).
std::vector<double> TieForces(const TANCFTire& t) {
  std::vector<double> f(t.bX.size(), 0.0);
  t.AddRimTieForces(numerics::VectRPtr(f.data()));
  return f;
}

TEST(ANCFTire, ElasticRimTiesAreTheGradientAndHessianOfTheirSpringEnergy) {
  // Each bead node is tied to the rim by a spring-damper of the record's
  // locking factors. With the nodes and the rim moved and turned well away
  // from rest, the ties' forces are the gradient of their energy, their
  // stiffness blocks (node-node, node-rim, rim-rim) its Hessian and their
  // damping blocks the derivative of the forces by the rates, all checked
  // by central differences; the rim takes back every pull on a node.
  TTireFixture f({"0.01", "3", "6", "20", "1", "1"}, false);
  TANCFTire& t = f.T();
  const int NS = 3, NAlpha = 6;
  ASSERT_EQ(int(t.RimTies.size()), 2 * NAlpha);
  for (int i = 0; i < NAlpha; ++i) {
    EXPECT_EQ(t.RimTies[size_t(i)].Node, i * (NS + 1));
    EXPECT_EQ(t.RimTies[size_t(NAlpha + i)].Node, i * (NS + 1) + NS);
  }
  const int n = t.VarCount(), rim = n - 6;
  t.ReferenceCoordinates(t.bX);
  std::fill(t.bV.begin(), t.bV.end(), 0.0);
  // At rest the ties hold no energy and pull on nothing.
  EXPECT_NEAR(t.RimTieEnergy(), 0.0, 1e-18);
  for (double v : TieForces(t)) EXPECT_NEAR(v, 0.0, 1e-3);
  // A deterministic spread of offsets: millimetres and centiradians on the
  // nodes, a large turn of the rim.
  for (int i = 0; i < rim; ++i) t.bX[size_t(i)] += (i % 3 == 0 ? 1e-3 : -7e-4) * std::sin(1.3 * i + 0.2) * (i % 6 < 3 ? 1 : 10);
  const double rimState[6] = {2e-3, -1e-3, 3e-3, 0.4, -0.3, 0.7};
  for (int i = 0; i < 6; ++i) t.bX[size_t(rim + i)] = rimState[i];
  double K, KA, D, DA;
  t.LockingFactors(K, KA, D, DA);
  ASSERT_GT(K, 0.0);
  ASSERT_GT(KA, 0.0);
  ASSERT_GT(D, 0.0);
  // The coordinates the ties touch: the tied nodes' and the rim's.
  std::vector<int> touched;
  for (const auto& tie : t.RimTies)
    for (int k = 1; k <= 6; ++k) touched.push_back(t.Nodes[size_t(tie.Node)].CoordIndex + k);
  for (int k = 1; k <= 6; ++k) touched.push_back(rim + k);

  // Gradient.
  const std::vector<double> F = TieForces(t);
  double fmax = 0;
  for (double v : F) fmax = std::max(fmax, std::fabs(v));
  ASSERT_GT(fmax, 0.0);
  for (int a : touched) {
    const double h = 1e-7, x = t.bX[size_t(a - 1)];
    t.bX[size_t(a - 1)] = x + h;
    const double ep = t.RimTieEnergy();
    t.bX[size_t(a - 1)] = x - h;
    const double em = t.RimTieEnergy();
    t.bX[size_t(a - 1)] = x;
    EXPECT_NEAR(F[size_t(a - 1)], (ep - em) / (2 * h), 1e-6 * fmax) << "coordinate " << a;
  }
  // The rim takes back the pulls on the nodes: the translational entries
  // add up to nothing.
  for (int k = 0; k < 3; ++k) {
    double sum = 0;
    for (int c = k; c < n; c += 6) sum += F[size_t(c)];
    EXPECT_NEAR(sum, 0.0, 1e-9 * fmax);
  }

  // Hessian and damping, lower triangle, against differences of the forces.
  for (const bool damping : {false, true}) {
    SCOPED_TRACE(damping ? "damping" : "stiffness");
    TTieMatrix M(n);
    t.AddRimTieJacobian(M.Ptr(), damping ? 0.0 : 1.0, damping ? 1.0 : 0.0);
    std::vector<double>& q = damping ? t.bV : t.bX;
    const double h = damping ? 1e-3 : 1e-7;
    std::vector<std::vector<double>> H(size_t(n) + 1, std::vector<double>(size_t(n) + 1, 0.0));
    double hmax = 0;
    for (int b : touched) {
      const double x = q[size_t(b - 1)];
      q[size_t(b - 1)] = x + h;
      const std::vector<double> fp = TieForces(t);
      q[size_t(b - 1)] = x - h;
      const std::vector<double> fm = TieForces(t);
      q[size_t(b - 1)] = x;
      for (int a = 1; a <= n; ++a) {
        H[size_t(a)][size_t(b)] = (fp[size_t(a - 1)] - fm[size_t(a - 1)]) / (2 * h);
        hmax = std::max(hmax, std::fabs(H[size_t(a)][size_t(b)]));
      }
    }
    ASSERT_GT(hmax, 0.0);
    int bad = 0;
    for (int a = 1; a <= n; ++a)
      for (int b = 1; b <= a; ++b)
        if (std::fabs(M(a, b) - H[size_t(a)][size_t(b)]) > 1e-6 * hmax && ++bad < 10)
          ADD_FAILURE() << "entry " << a << ", " << b << ": " << M(a, b) << " against " << H[size_t(a)][size_t(b)];
    EXPECT_EQ(bad, 0);
    // The damping blocks are those of the rates: D on the places, DA on
    // the turns, at each tied node's diagonal.
    if (damping) {
      const int c = t.Nodes[size_t(t.RimTies[0].Node)].CoordIndex;
      EXPECT_NEAR(M(c + 1, c + 1), D, 1e-12 * D);
    } else {
      const int c = t.Nodes[size_t(t.RimTies[0].Node)].CoordIndex;
      EXPECT_NEAR(M(c + 1, c + 1), K, 1e-12 * K);
      EXPECT_NEAR(M(rim + 1, rim + 1), 2 * NAlpha * K, 1e-12 * K);
    }
  }
}

// A node's axes (global columns) and the rows of its angle-rate axes at
// the angles a of sequence Type.
void NodeAxesAt(int Type, const TVector3& a, TMatrix3& N, TMatrix3& B) {
  double x[6] = {0, 0, 0, a._[1], a._[2], a._[3]}, v[6] = {}, acc[6] = {};
  TANCFNode n;
  n.SetAnglesType(Type);
  n.X = x;
  n.V = v;
  n.A = acc;
  n.ComputeKinematics();
  N = n.Orientation;
  B = n.B;
}

double MaxAbs(const TMatrix3& M) {
  double m = 0;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) m = std::max(m, std::fabs(M._[i][j]));
  return m;
}

// The rotation by Psi about the unit axis U.
TMatrix3 Turn(const TVector3& U, double Psi) {
  TMatrix3 R;
  const double c = std::cos(Psi), s = std::sin(Psi);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) R._[i][j] = (i == j ? c : 0) + (1 - c) * U._[i] * U._[j];
  R._[1][2] -= s * U._[3];
  R._[2][1] += s * U._[3];
  R._[1][3] += s * U._[2];
  R._[3][1] -= s * U._[2];
  R._[2][3] -= s * U._[1];
  R._[3][2] += s * U._[1];
  return R;
}

TEST(ANCFTire, TheTurnGapOfARimTieIsExactForLargeTurns) {
  // A spinning elastically coupled tire: the rim turned far from rest
  // (2.5 rad about the wheel axis, tilted), every tied node sitting at its
  // place on the rim and turned with the rim, then further by its own turn
  // psi about its own axis u. A tie's moment on its node is the Parts'
  // small-rotation vector of the relative turn, KA sin(psi) u, its energy
  // KA (1 - cos psi): nothing at all when the node only shares the rim's
  // turn, whatever its size. (Measured as the difference of the angle
  // coordinates through the axes at rest, a relative turn after a large
  // shared one was pointed and sized wrongly: the energy of the 1.2 rad
  // case came out 15 times too large.)
  TTireFixture f({"0.01", "3", "6", "20", "1", "1"}, false);
  TANCFTire& t = f.T();
  const int n = t.VarCount(), rim = n - 6;
  double K, KA, D, DA;
  t.LockingFactors(K, KA, D, DA);
  ASSERT_GT(KA, 0.0);
  struct TCase {
    const char* Name;
    double Rim[6];
    double PsiMax;
  };
  const TCase cases[] = {{"rest", {0, 0, 0, 0, 0, 0}, 0.0},
                         {"spun 2.5 rad, tilted, turned with the rim", {0.01, -0.02, 0.005, 0.3, -0.4, 2.5}, 0.0},
                         {"spun 2.5 rad, own turns up to 1.2 rad", {0.01, -0.02, 0.005, 0.3, -0.4, 2.5}, 1.2},
                         {"spun -4 rad, own turns up to 0.3 rad", {0, 0, 0, 0, 0, -4.0}, 0.3}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    t.ReferenceCoordinates(t.bX);
    std::fill(t.bV.begin(), t.bV.end(), 0.0);
    std::vector<TMatrix3> rest(t.RimTies.size());
    for (size_t i = 0; i < t.RimTies.size(); ++i) {
      const TANCFNode& nd = t.Nodes[size_t(t.RimTies[i].Node)];
      TMatrix3 B;
      NodeAxesAt(nd.AnglesType, TVector3(t.bX[size_t(nd.CoordIndex + 3)], t.bX[size_t(nd.CoordIndex + 4)],
                                         t.bX[size_t(nd.CoordIndex + 5)]),
                 rest[i], B);
    }
    t.RimFromCoordinates();
    const TMatrix3 A0 = t.GetAi0Body();
    for (int i = 0; i < 6; ++i) t.bX[size_t(rim + i)] = c.Rim[i];
    t.RimFromCoordinates();
    // Global = Ai0^T local: the rim's turn from rest, global.
    const TMatrix3 Ai0 = t.GetAi0Body(), spin = Ai0.T_mul(A0);
    double want = 0;
    std::vector<TVector3> moments(t.RimTies.size());
    for (size_t i = 0; i < t.RimTies.size(); ++i) {
      const TANCFNode& nd = t.Nodes[size_t(t.RimTies[i].Node)];
      const double psi = c.PsiMax * (0.2 + 0.8 * double(i) / double(t.RimTies.size() - 1));
      TVector3 u(std::sin(0.7 * double(i) + 0.3), std::cos(1.1 * double(i)), 0.5);
      u = u * (1 / u.abs());
      const TMatrix3 N = Turn(u, psi).mul(spin).mul(rest[i]);
      // The node's angles for N (the angle getter of either orientation
      // sense: the one whose kinematics gives N back).
      TVector3 a = N.GetAnglesVector(nd.AnglesType);
      TMatrix3 back, B;
      NodeAxesAt(nd.AnglesType, a, back, B);
      if (MaxAbs(back - N) > 1e-9) {
        a = N.T().GetAnglesVector(nd.AnglesType);
        NodeAxesAt(nd.AnglesType, a, back, B);
      }
      ASSERT_LT(MaxAbs(back - N), 1e-9);
      const TVector3 place = t.GetRi0Body() + Ai0.T_mul(nd.LocalPosition);
      for (int k = 0; k < 3; ++k) {
        t.bX[size_t(nd.CoordIndex + k)] = place._[k + 1];
        t.bX[size_t(nd.CoordIndex + 3 + k)] = a._[k + 1];
      }
      moments[i] = u * (KA * std::sin(psi));
      want += KA * (1 - std::cos(psi));
    }
    EXPECT_NEAR(t.RimTieEnergy(), want, 1e-9 * KA);
    const std::vector<double> F = TieForces(t);
    TVector3 total(0.0);
    for (size_t i = 0; i < t.RimTies.size(); ++i) {
      const TANCFNode& nd = t.Nodes[size_t(t.RimTies[i].Node)];
      TMatrix3 N, B;
      NodeAxesAt(nd.AnglesType, TVector3(t.bX[size_t(nd.CoordIndex + 3)], t.bX[size_t(nd.CoordIndex + 4)],
                                         t.bX[size_t(nd.CoordIndex + 5)]),
                 N, B);
      // The angle entries are B m: the moment m back through B^-1.
      const TVector3 q(F[size_t(nd.CoordIndex + 3)], F[size_t(nd.CoordIndex + 4)], F[size_t(nd.CoordIndex + 5)]);
      const TVector3 m = (1.0 / B) * q;
      EXPECT_NEAR((m - moments[i]).abs(), 0.0, 1e-9 * KA) << "tie " << i;
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(F[size_t(nd.CoordIndex + k)], 0.0, 1e-9 * K) << "tie " << i;
      total += moments[i];
    }
    // The rim takes back the sum of the moments: its angle entries are the
    // virtual work of -total on its rates' axes.
    const double h = 1e-6;
    for (int k = 3; k < 6; ++k) {
      const double x = t.bX[size_t(rim + k)];
      t.bX[size_t(rim + k)] = x + h;
      t.RimFromCoordinates();
      const TMatrix3 ap = t.GetAi0Body();
      t.bX[size_t(rim + k)] = x - h;
      t.RimFromCoordinates();
      const TMatrix3 am = t.GetAi0Body();
      t.bX[size_t(rim + k)] = x;
      t.RimFromCoordinates();
      // The rim's turn per unit rate, global: w~ = d(A^T)/dx A.
      const TMatrix3 W = (ap.T() - am.T()).mul(Ai0) * (1 / (2 * h));
      const TVector3 w((W._[3][2] - W._[2][3]) / 2, (W._[1][3] - W._[3][1]) / 2, (W._[2][1] - W._[1][2]) / 2);
      EXPECT_NEAR(F[size_t(rim + k)], -w.mul(total), 1e-6 * KA) << "rim angle " << k - 2;
    }
  }
}

TEST(ANCFTire, RigidCouplingHasNoTies) {
  TTireFixture f({"0.01", "3", "6", "20", "1", "1"});
  EXPECT_TRUE(f.T().RimTies.empty());
  // Switching to elastic coupling ties both bead rings; back, none.
  f.T().SetRigidTireConnection(false);
  f.T().Init();
  EXPECT_EQ(int(f.T().RimTies.size()), 12);
  f.T().SetRigidTireConnection(true);
  f.T().Init();
  EXPECT_TRUE(f.T().RimTies.empty());
}

}  // namespace
