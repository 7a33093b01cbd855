// The routines of the callback table called through the table, on a
// subsystem of three bodies whose kinematic state the tests set: their
// edge cases, the refusals reported once per run, texts and blocks handed
// to user code, identifiers, user vectors, messages and the set-up of a
// subsystem.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/LocalisedStrings.h"
#include "base/Startup.h"
#include "curves/Continuum.h"
#include "curves/CurveKinds.h"
#include "curves/Interpolation.h"
#include "model/bodies/ElementaryTransformations.h"
#include "model/elements/CompiledTimeFunction.h"
#include "model/joints/RodJoint.h"
#include "expr/Parser.h"
#include "extlib/CallbackRoutines.h"
#include "extlib/CallbackTable.h"
#include "extlib/GetVarsProc.h"
#include "model/elements/Identifiers.h"
#include "numerics/Orientation.h"
#include "platform/Dialogs.h"
#include "sim/core/MainObject.h"
#include "sim/core/subsystem/SimulationServices.h"
#include "sim/tests/SubsystemModelFixtures.h"

namespace zq::extlib {
namespace {

using numerics::TMatrix3;
using numerics::TVector3;

Coordin C(double x, double y, double z) { return Coordin{{x, y, z}}; }
TVector3 V(const Coordin& c) {
  TVector3 v;
  v._ = c;
  return v;
}
void ExpectVec(const TVector3& a, const TVector3& b, double Tol, const std::string& What) {
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(a[i], b[i], Tol) << What << " component " << i;
}

class CallbackRoutines : public sim::fixtures::ThreeBodySubsystem {
 protected:
  void SetUp() override {
    ThreeBodySubsystem::SetUp();
    ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
    OldHandler = platform::SetMessageHandler([this](const platform::TMessageRequest& r) {
      Messages.push_back(r.Text);
      return platform::TMessageAnswer{Answer, false};
    });
    Saved = GetVarsProc;
    SavedHook = expr::UnknownSymbolHook;
    InitCallbackTable();
    if (!sim::MainObject) sim::InitMainObjectUnit(), OwnsMainObject = true;
    sim::TSimSubsystem& ss = NewSubsystem();
    sim::SimulationModelObject = &Model;
    ss.AllocMemoryForSolver();
    sim::SizeBodyForceTables();
    sim::ResetRefusedCalls();
    sim::SimulationErrorCode = 0;
    // Body 1 turned by 0.4 about z at (1, 2, 3), turning at 2 about z;
    // body 2 turned by -0.3 about x at (0, 1, 0), moving along x.
    numerics::Turning(0.4, TVector3(0, 0, 1), Body(1).Ai0);
    Body(1).Ri0 = TVector3(1, 2, 3);
    Body(1).Omi0 = TVector3(0, 0, 2);
    Body(1).Vi0 = TVector3(0.0);
    numerics::Turning(-0.3, TVector3(1, 0, 0), Body(2).Ai0);
    Body(2).Ri0 = TVector3(0, 1, 0);
    Body(2).Vi0 = TVector3(0.5, 0, 0);
    Body(2).Omi0 = TVector3(0.0);
  }
  void TearDown() override {
    ZQPMessageClose();
    sim::SimulationModelObject = nullptr;
    sim::bForce.clear();
    sim::bMoment.clear();
    if (sim::MainObject) sim::MainObject->UserVectors.Clear();
    if (OwnsMainObject) sim::FreeMainObjectUnit();
    FreeCallbackTable();
    GetVarsProc = Saved;
    expr::UnknownSymbolHook = SavedHook;
    sim::CallbackTableAddress = nullptr;
    sim::SimulationErrorCode = 0;
    platform::SetMessageHandler(OldHandler);
    base::FreeLocalisedStrings();
    ThreeBodySubsystem::TearDown();
  }
  sim::TSimRigidBody& Body(int i) { return *dynamic_cast<sim::TSimRigidBody*>(Subsystem->ArrayOfBody.Get(i)); }

  TGetVarsProc Saved{};
  expr::TUnknownSymbolHook SavedHook = nullptr;
  platform::TMessageHandler OldHandler;
  std::vector<std::string> Messages;
  int Answer = platform::mrOk;
  bool OwnsMainObject = false;
};

TEST_F(CallbackRoutines, CoordinatesAndBodyQueries) {
  Subsystem->xss[1][2] = 0.25;
  Subsystem->xss[2][2] = -1.5;
  Subsystem->IntegrSet.dx[3][2] = 7;
  EXPECT_EQ(GetVarsProc.GetCoord(2, 1, 0), 0.25);
  EXPECT_EQ(GetVarsProc.GetCoord(2, 1, 1), -1.5);
  EXPECT_EQ(GetVarsProc.GetCoord(2, 1, 2), 7);
  // Another derivative: 0 without a refusal.
  EXPECT_EQ(GetVarsProc.GetCoord(2, 1, 3), 0);
  EXPECT_EQ(sim::SimulationErrorCode, 0);
  // Refusals: the code, once per routine and run, and 0.
  const struct {
    int Nr, Subs;
    const char* Text;
  } refused[] = {{0, 1, "Invalid number in the computation of GetCoord."},
                 {4, 1, "Invalid number in the computation of GetCoord."},
                 {1, 0, "Invalid body or subsystem number: GetCoord"},
                 {1, 2, "Invalid body or subsystem number: GetCoord"}};
  for (const auto& c : refused) {
    SCOPED_TRACE(c.Text);
    sim::ResetRefusedCalls();
    Messages.clear();
    sim::SimulationErrorCode = 0;
    EXPECT_EQ(GetVarsProc.GetCoord(c.Nr, c.Subs, 0), 0);
    EXPECT_EQ(GetVarsProc.GetCoord(c.Nr, c.Subs, 0), 0);
    EXPECT_EQ(sim::SimulationErrorCode, 1000);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0], c.Text);
  }

  // Body 0: the base's point; its velocity is zero.
  const Coordin ro = C(0.1, 0.2, 0.3);
  Coordin r = C(9, 9, 9);
  GetVarsProc.GetPoint(0, 1, &ro, &r);
  TVector3 base;
  Subsystem->ArrayOfBody.Get(0)->GetBodyPoint(V(ro), base, 0, false);
  ExpectVec(V(r), base, 1e-15, "base point");
  GetVarsProc.GetVel(0, 1, &ro, &r);
  ExpectVec(V(r), TVector3(0.0), 0, "base velocity");
  // A body's point, velocity, angles and angular velocity.
  GetVarsProc.GetPoint(1, 1, &ro, &r);
  ExpectVec(V(r), TVector3(1, 2, 3).add(Body(1).Ai0.T_mul(V(ro))), 1e-15, "point");
  GetVarsProc.GetVel(1, 1, &ro, &r);
  ExpectVec(V(r), TVector3(0, 0, 2).x(Body(1).Ai0.T_mul(V(ro))), 1e-15, "velocity");
  GetVarsProc.GetLinAngle(2, 1, &r);
  ExpectVec(V(r), TVector3(Body(2).Ai0._[2][3], -Body(2).Ai0._[1][3], Body(2).Ai0._[1][2]), 0, "angles");
  GetVarsProc.GetVelAng(1, 1, &r);
  ExpectVec(V(r), TVector3(0, 0, 2), 0, "angular velocity");
  // A body one above the count: 1001, the caller's matrix as it was.
  Messages.clear();
  Trans_Matr a;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) a[i][j] = 10 * i + j;
  const Trans_Matr before = a;
  GetVarsProc.GetAi0(4, 1, &a);
  EXPECT_EQ(std::memcmp(&a, &before, sizeof a), 0);
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0], "Simulation error 1001: GetAi0");
  GetVarsProc.GetAi0(2, 1, &a);
  EXPECT_EQ(a[2][3], Body(2).Ai0._[2][3]);
}

TEST_F(CallbackRoutines, TheSymbolHookReadsTheRunningState) {
  Subsystem->xss[1][2] = 0.25;
  Subsystem->xss[2][3] = -2;
  Subsystem->IntegrSet.dx[3][1] = 4;
  sim::MainObject->SetMOTime(1.5);
  const struct {
    const char* Name;
    bool Known;
    double Value;
  } cases[] = {{"x1_2", true, 0.25}, {"v1_3", true, -2}, {"a1_1", true, 4},  {"t", true, 1.5},
               {"X1_2", false, 0},   {"x1", false, 0},   {"x0_1", false, 0}, {"x1_0", false, 0},
               {"q1_1", false, 0},   {"x2_1", false, 0}, {"x1_4", false, 0}, {"x1_2a", false, 0}};
  for (const auto& c : cases) {
    double v = -99;
    ASSERT_TRUE(expr::UnknownSymbolHook);
    EXPECT_EQ(expr::UnknownSymbolHook(c.Name, v), c.Known) << c.Name;
    if (c.Known) {
      EXPECT_EQ(v, c.Value) << c.Name;
    }
  }
  // A formula over such names follows the state at every evaluation.
  expr::TParser parser;
  expr::PUnit tree = parser.Parse("2*x1_2_+t");
  ASSERT_TRUE(tree);
  EXPECT_DOUBLE_EQ(tree->Calc(), 2 * 0.25 + 1.5);
  Subsystem->xss[1][2] = 1;
  EXPECT_DOUBLE_EQ(tree->Calc(), 2 + 1.5);
}

TEST_F(CallbackRoutines, RelativeQueriesEdgeCases) {
  const Coordin zero = C(0, 0, 0), ro2 = C(0.2, -0.1, 0.4);
  Coordin v, a, w;
  // Against the base: the absolute velocity of the point of body 2.
  GetVarsProc.GetRelVeloc(0, 0, 1, 1, 0, 0, &ro2, &v);
  TVector3 expected;
  Body(1).GetBodyVeloc(V(ro2), expected, 0, false);
  ExpectVec(V(v), expected, 1e-15, "absolute velocity");
  // Two coincident points: no rate, no vector.
  double s = 5;
  GetVarsProc.GetRelVelPoints(1, 1, 1, 1, 0, 0, &ro2, &ro2, &w, &s);
  EXPECT_EQ(s, 0);
  ExpectVec(V(w), TVector3(0.0), 0, "rate vector");
  GetVarsProc.GetRelAccPoints(1, 1, 1, 1, 0, 0, &ro2, &ro2, &w, &s);
  EXPECT_EQ(s, 0);
  // A body against itself: no rotation.
  double angle = 5;
  GetVarsProc.GetRelAng(1, 1, 1, 1, 0, 0, &w, &angle, 0);
  EXPECT_NEAR(angle, 0, 1e-12);
  EXPECT_NEAR(V(w).abs(), 0, 1e-12);
  // Reference body without its subsystem: no reference step...
  GetVarsProc.GetRelVelAng(0, 0, 1, 1, 2, 0, &w);
  ExpectVec(V(w), TVector3(0, 0, 2), 1e-15, "without reference");
  // ... with it, into the reference body's axes.
  GetVarsProc.GetRelVelAng(0, 0, 1, 1, 2, 1, &w);
  ExpectVec(V(w), Body(2).Ai0.mul(TVector3(0, 0, 2)), 1e-15, "with reference");
  // GetRelAng takes the reference body even without its subsystem: there is
  // no body to read, so the call is refused (1002).
  Messages.clear();
  GetVarsProc.GetRelAng(0, 0, 1, 1, 2, 0, &w, &angle, 0);
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0], "Invalid body or subsystem number: GetRelAng");
  // The velocity of body 2's point seen from body 1 (turning at 2 about z
  // through its origin), in body 2's axes: A2 (v2 - w1 x (P2 - O1)).
  Coordin rv;
  GetVarsProc.GetRelVeloc(1, 1, 2, 1, 2, 1, &ro2, &rv);
  const TVector3 P2 = Body(2).Ri0.add(Body(2).Ai0.T_mul(V(ro2)));
  const TVector3 seen = TVector3(0.5, 0, 0).sub(TVector3(0, 0, 2).x(P2.sub(Body(1).Ri0)));
  ExpectVec(V(rv), Body(2).Ai0.mul(seen), 1e-14, "relative velocity in the reference axes");
  // The vector between the two points, in the reference body's axes.
  GetVarsProc.GetRelCoord(1, 1, 2, 1, 1, 1, &zero, &ro2, &rv);
  ExpectVec(V(rv), Body(1).Ai0.mul(P2.sub(Body(1).Ri0)), 1e-14, "relative position");
  (void)a;
}

TEST_F(CallbackRoutines, AppliedLoads) {
  const Coordin F = C(1, 2, 3), Mo = C(-1, 0.5, 2), P = C(0.3, -0.2, 0.1);
  // Body 0 is refused: 1002 naming the subsystem.
  Messages.clear();
  EXPECT_EQ(GetVarsProc.AddForceToBody(0, 1, &F, 1), -1);
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_NE(Messages[0].find("Invalid body or subsystem number: AddForceToBody (subsystem"), std::string::npos)
      << Messages[0];
  EXPECT_EQ(GetVarsProc.AddMomentToBody(0, 1, &F, 1), -1);
  EXPECT_EQ(GetVarsProc.AddForceToBodyAtPoint(0, 0, 0, 1, &P, &F, &Mo, 0), -1);
  EXPECT_EQ(GetVarsProc.AddForceToBodyAtPoint(1, 0, 2, 1, &P, &F, &Mo, 0), -1);  // body 1 without subsystem
  EXPECT_EQ(sim::SimulationErrorCode, 1000);
  // Global axes in subsystem 1: as given.
  EXPECT_EQ(GetVarsProc.AddForceToBody(1, 1, &F, 1), 0);
  ExpectVec(sim::bForce[1][1], V(F), 0, "global force");
  EXPECT_EQ(GetVarsProc.AddForceToBody(1, 1, &F, 0), 0);
  ExpectVec(sim::bForce[1][1], V(F).add(Body(1).Ai0.T_mul(V(F))), 1e-15, "body-axis force");
  EXPECT_EQ(GetVarsProc.AddMomentToBody(2, 1, &Mo, 1), 0);
  ExpectVec(sim::bMoment[1][2], Body(2).Ai0.mul(V(Mo)), 1e-15, "global moment");

  const TMatrix3 A1 = Body(1).Ai0, A2 = Body(2).Ai0;
  const TVector3 f = V(F), m = V(Mo), p = V(P);
  // No reaction, body 2's axes: A2^T F and M + P x F.
  sim::SizeBodyForceTables();
  EXPECT_EQ(GetVarsProc.AddForceToBodyAtPoint(0, 0, 2, 1, &P, &F, &Mo, 0), 0);
  ExpectVec(sim::bForce[1][2], A2.T_mul(f), 1e-15, "force on body 2");
  ExpectVec(sim::bMoment[1][2], m.add(p.x(f)), 1e-15, "moment on body 2");
  ExpectVec(sim::bForce[1][1], TVector3(0.0), 0, "body 1 untouched");
  // Global loads at a body point: the lever arm of the turned point, the
  // moment into body 2's axes.
  sim::SizeBodyForceTables();
  EXPECT_EQ(GetVarsProc.AddForceToBodyAtPoint(0, 0, 2, 1, &P, &F, &Mo, 1), 0);
  ExpectVec(sim::bForce[1][2], f, 1e-15, "global force on body 2");
  ExpectVec(sim::bMoment[1][2], A2.mul(m.add(A2.T_mul(p).x(f))), 1e-15, "global moment on body 2");
  // Other values: nothing converted; the reaction on body 1 about its
  // origin, in its axes; body 2's moment turned into its axes.
  sim::SizeBodyForceTables();
  EXPECT_EQ(GetVarsProc.AddForceToBodyAtPoint(1, 1, 2, 1, &P, &F, &Mo, 2), 0);
  const TVector3 d = Body(1).Ri0.sub(Body(2).Ri0);
  ExpectVec(sim::bForce[1][2], f, 0, "force on body 2");
  ExpectVec(sim::bMoment[1][2], A2.mul(m), 1e-15, "moment on body 2");
  ExpectVec(sim::bForce[1][1], f.mul_r(-1), 0, "reaction force");
  ExpectVec(sim::bMoment[1][1], A1.mul(m.add(f.x(d))).mul_r(-1), 1e-14, "reaction moment");
}

TEST_F(CallbackRoutines, ForceAndContactQueries) {
  Coordin f = C(9, 9, 9), m = C(9, 9, 9), f0 = C(9, 9, 9);
  // No linear force element: -1 and zeros; a missing element gives zeros.
  EXPECT_EQ(GetVarsProc.LinFrcCalc(1, 1, nullptr, nullptr, &f, &m, &f0), -1);
  ExpectVec(V(f), TVector3(0.0), 0, "force");
  ExpectVec(V(f0), TVector3(0.0), 0, "preload");
  GetVarsProc.GetForce(numerics::etBFrc, 1, 1, &f, &m);
  ExpectVec(V(m), TVector3(0.0), 0, "moment");
  // The contacts answer through their hook: the pair in either order.
  sim::ContactQueryHooks.ForEachPointPlaneContact = [](const auto& Visit) {
    sim::TContactPairLoads c;
    c.ibody1 = 1, c.isubs1 = 1, c.ibody2 = 2, c.isubs2 = 1;
    c.frc1 = TVector3(1, 0, 0), c.trq1 = TVector3(0, 1, 0), c.frc2 = TVector3(0, 0, 1), c.trq2 = TVector3(2, 0, 0);
    Visit(c);
    c.ibody2 = 3;
    Visit(c);
  };
  Coordin f1, t1, f2, t2;
  GetVarsProc.GetPairContactForces(1, 1, 2, 1, &f1, &t1, &f2, &t2);
  ExpectVec(V(f1), TVector3(1, 0, 0), 0, "frc1");
  ExpectVec(V(t2), TVector3(2, 0, 0), 0, "trq2");
  GetVarsProc.GetPairContactForces(2, 1, 1, 1, &f1, &t1, &f2, &t2);
  ExpectVec(V(f1), TVector3(0, 0, 1), 0, "swapped frc1");
  ExpectVec(V(f2), TVector3(1, 0, 0), 0, "swapped frc2");
  ExpectVec(V(t1), TVector3(2, 0, 0), 0, "swapped trq1");
  sim::ContactQueryHooks = {};
  GetVarsProc.GetContactForcesElement(1, 1, 0, 0, &f);
  ExpectVec(V(f), TVector3(0.0), 0, "contact element");
}

TEST_F(CallbackRoutines, NamesAndIndices) {
  // Body 0 is the base for any subsystem number.
  EXPECT_STREQ(GetVarsProc.GetBodyNameByIndex(0, 77), "Base0");
  EXPECT_STREQ(GetVarsProc.GetBodyNameByIndex(2, 1), "B");
  // The placeholder body, in any letter case, has no name.
  Bodies[2]->SetName("NoBody");
  EXPECT_STREQ(GetVarsProc.GetBodyNameByIndex(3, 1), "");
  // A long name is cut at 99 bytes; a repeated call reuses its buffer.
  Bodies[0]->SetName(std::string(150, 'n'));
  PAnsiChar first = GetVarsProc.GetBodyNameByIndex(1, 1);
  EXPECT_EQ(std::strlen(first), 99u);
  EXPECT_EQ(GetVarsProc.GetBodyNameByIndex(1, 1), first);
  EXPECT_EQ(GetVarsProc.GetNBodies(1), 3);
  EXPECT_EQ(GetVarsProc.GetNCoord(1), 3);
  Messages.clear();
  EXPECT_EQ(GetVarsProc.GetNCoord(2), 0);
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0], "Invalid body or subsystem number: GetNCoords");
  EXPECT_STREQ(GetVarsProc.GetJointNameByIndex(1, 0), "");
  // The last subsystem is accepted by the element count.
  EXPECT_EQ(GetVarsProc.ElementCount(numerics::etBody, 1, 0), 3);
  EXPECT_EQ(GetVarsProc.ElementCount(numerics::etBody, 2, 0), -1);
  // No such element: -1, -1, -1.
  int32_t index = 5, isubs = 5;
  EXPECT_EQ(GetVarsProc.GetElementIndexByName(numerics::etBody, "Nothing", &index, &isubs), -1);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(isubs, -1);
  // The joint's first coordinate (from 1) and its count; a joint above the
  // count refuses with 1004 and leaves both.
  int32_t first1 = 0, count = 0;
  GetVarsProc.GetJointCoordIndex(2, 1, &first1, &count);
  EXPECT_EQ(first1, 2);
  EXPECT_EQ(count, 1);
  Messages.clear();
  GetVarsProc.GetJointCoordIndex(9, 1, &first1, &count);
  EXPECT_EQ(first1, 2);
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0], "Simulation error 1004: GetJointCoordIndex");
  // Subsystem 0: the empty text in the caller's buffer.
  char16_t buffer[64] = u"garbage";
  GetVarsProc.GetPathToSubsystem(0, buffer);
  EXPECT_EQ(buffer[0], 0);
  // No parent name: 0 and no array.
  VectIPtr p(reinterpret_cast<int32_t*>(buffer));
  EXPECT_EQ(GetVarsProc.GetSubsystemByParentName(u"", &p), 0);
  EXPECT_FALSE(p);
  // ZQExtFreeMem releases only what the table handed out.
  int32_t own = 0;
  const size_t blocks = HandedOutBlockCount();
  GetVarsProc.ZQExtFreeMem(&own);
  GetVarsProc.ZQExtFreeMem(nullptr);
  void* block = HandOutBlock(8);
  EXPECT_EQ(HandedOutBlockCount(), blocks + 1);
  GetVarsProc.ZQExtFreeMem(block);
  GetVarsProc.ZQExtFreeMem(block);
  EXPECT_EQ(HandedOutBlockCount(), blocks);
}

TEST_F(CallbackRoutines, IdentifiersUserVectorsAndMessages) {
  Model.IdentifierList->AddIdentifierExpression("a", "3", "", false);
  Model.IdentifierList->AddIdentifierExpression("b", "a*2", "", false);
  Model.IdentifierList->RefreshNumeric();
  model::TIdentifier* a = Model.IdentifierList->FindByName("a");
  model::TIdentifier* b = Model.IdentifierList->FindByName("b");
  ASSERT_TRUE(a && b);
  ASSERT_TRUE(a->Numerical());
  ASSERT_FALSE(b->Numerical());
  double cells[2] = {3, 6};
  a->SimulArrayValue = &cells[0];
  b->SimulArrayValue = &cells[1];
  // A null or empty name does nothing and reports nothing.
  Messages.clear();
  GetVarsProc.PutSymbol(nullptr, 5, 1);
  GetVarsProc.PutSymbol("", 5, 1);
  GetVarsProc.PutSymbol("nothing", 5, 1);
  EXPECT_TRUE(Messages.empty());
  EXPECT_EQ(sim::SimulationErrorCode, 0);
  GetVarsProc.PutSymbol(" a ", 5, 1);
  EXPECT_EQ(a->Value(), 5);
  EXPECT_EQ(cells[0], 5);
  // An identifier whose expression is not a number stays as it is.
  GetVarsProc.SetIdentifierValue(2, 1, 9);
  EXPECT_EQ(cells[1], 6);
  EXPECT_NE(b->Value(), 9);
  GetVarsProc.SetIdentifierValue(1, 1, 7);
  EXPECT_EQ(cells[0], 7);
  EXPECT_TRUE(Messages.empty());

  EXPECT_EQ(GetVarsProc.AddUserVector("first", 7), 1);
  EXPECT_EQ(GetVarsProc.AddUserVector("second", 8), 2);
  const Coordin value = C(1, 2, 3), point = C(4, 5, 6);
  EXPECT_EQ(GetVarsProc.SetVectorValue(3, &value, &point), -1);
  EXPECT_EQ(GetVarsProc.SetVectorValue(2, &value, &point), 0);
  EXPECT_EQ(sim::MainObject->UserVectors.Get(1)->Name, "second");
  EXPECT_EQ(sim::MainObject->UserVectors.Get(1)->LocalVectorType, 8);
  ExpectVec(sim::MainObject->UserVectors.Get(1)->Position, V(point), 0, "position");

  // Messages: type 5 shows nothing and answers true; a question answers
  // the user's choice.
  Messages.clear();
  EXPECT_EQ(GetVarsProc.ZQMessage(u"five", 5), 1);
  EXPECT_TRUE(Messages.empty());
  EXPECT_EQ(GetVarsProc.ZQMessage(u"note", 1), 1);
  Answer = platform::mrNo;
  EXPECT_EQ(GetVarsProc.ZQMessage(u"go on?", 0), 0);
  Answer = platform::mrYes;
  EXPECT_EQ(GetVarsProc.ZQMessage(u"go on?", 0), 1);
  EXPECT_EQ(Messages, (std::vector<std::string>{"note", "go on?", "go on?"}));
  // The progress window: one, with the last text; closing twice is harmless.
  std::string text;
  GetVarsProc.ZQPMessageClose();
  EXPECT_FALSE(ZQPMessageShown(text));
  GetVarsProc.ZQPMessageCreate(u"first");
  GetVarsProc.ZQPMessageCreate(u"second");
  ASSERT_TRUE(ZQPMessageShown(text));
  EXPECT_EQ(text, "second");
  GetVarsProc.ZQPMessageClose();
  EXPECT_FALSE(ZQPMessageShown(text));
}

TEST_F(CallbackRoutines, SubsystemSetUp) {
  // Outside the set-up window: message 827 once per run, and the call goes
  // on; order 1 and 2 take the magnitude.
  Messages.clear();
  GetVarsProc.SetAdditionalVariables(1, -3, 1);
  GetVarsProc.SetAdditionalVariables(1, 2, 2);
  GetVarsProc.SetAdditionalVariables(1, 5, 3);
  EXPECT_EQ(Subsystem->NAuxVariables1(), 3);
  EXPECT_EQ(Subsystem->NAuxVariables2(), 2);
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0], "SetAdditionalVariables may be called only while the model is being opened for a run.");
  // Inside it: silent.
  sim::ResetRefusedCalls();
  Messages.clear();
  sim::AllowAdditionalVariables = true;
  GetVarsProc.SetAdditionalVariables(1, 1, 1);
  sim::AllowAdditionalVariables = false;
  EXPECT_TRUE(Messages.empty());
  EXPECT_EQ(Subsystem->NAuxVariables1(), 1);

  EXPECT_EQ(GetVarsProc.AddUserConstraints(1, 0), -1);
  EXPECT_EQ(GetVarsProc.AddUserConstraints(2, 4), -1);
  EXPECT_EQ(GetVarsProc.AddUserConstraints(1, 4), 0);
  EXPECT_EQ(Subsystem->NUserConstr(), 4);
  EXPECT_EQ(GetVarsProc.GetSNumber(), 0);
  // Refreshing: a bad subsystem or index gives -1, the simulation model's
  // expressions (kind 100) 0.
  EXPECT_EQ(GetVarsProc.RefreshElement(numerics::etGO, 1, 1), -1);
  EXPECT_EQ(GetVarsProc.RefreshElement(numerics::etBody, 0, 1), -1);
  EXPECT_EQ(GetVarsProc.RefreshElement(numerics::etBody, 1, 2), -1);
  EXPECT_EQ(GetVarsProc.RefreshElement(100, 1, 1), 0);
  GetVarsProc.RefreshGo(5, 9);

  // A time function from a continuum: past its last point the last value
  // with zero derivatives; none for an index outside the list.
  curves::TCustomContinuum curve;
  curve.Add(new curves::TLine(0.0, 0.0));
  curve.Add(new curves::TLine(1.0, 2.0));
  Subsystem->tFileFuncList = {&curve};
  double x = 9, v = 9, acc = 9;
  GetVarsProc.GetTFunctionFromFile(1, 0, &x, &v, &acc);  // the tree's time 0 without a tree
  EXPECT_NEAR(x, 0, 1e-12);
  EXPECT_NEAR(v, 2, 1e-9);
  GetVarsProc.GetTFunctionFromFile(1, 1, &x, &v, &acc);
  EXPECT_EQ(x, 0);
  curve.Clear();
  curve.Add(new curves::TLine(-2.0, 1.0));
  curve.Add(new curves::TLine(-1.0, 4.0));
  GetVarsProc.GetTFunctionFromFile(1, 0, &x, &v, &acc);
  EXPECT_EQ(x, 4);
  EXPECT_EQ(v, 0);
  EXPECT_EQ(acc, 0);
  // The data of a driven transformation and of a rod: their last values;
  // an interpolation function at the tree's time, with two derivatives.
  model::TETttrt et(nullptr);
  et.Compiled->_xt = 1.5, et.Compiled->_vt = -2, et.Compiled->_at = 3;
  model::TRodJoint rod(nullptr);
  rod.Compiled->_xt = 0.7, rod.Compiled->_vt = 0.1, rod.Compiled->_at = -0.2;
  curves::TInterpolationFunction line;
  line.SetDataFromArrays({0, 1, 2, 3}, {1, 3, 5, 7});
  line.SetOrder(2);
  Subsystem->tFileFuncList = {&et, &rod, &line};
  const struct {
    int Index;
    double X, V, A;
  } kinds[] = {{0, 1.5, -2, 3}, {1, 0.7, 0.1, -0.2}, {2, 1, 2, 0}};
  for (const auto& k : kinds) {
    GetVarsProc.GetTFunctionFromFile(1, k.Index, &x, &v, &acc);
    EXPECT_NEAR(x, k.X, 1e-12) << k.Index;
    EXPECT_NEAR(v, k.V, 1e-12) << k.Index;
    EXPECT_NEAR(acc, k.A, 1e-12) << k.Index;
  }
  Subsystem->tFileFuncList.clear();
}

TEST_F(CallbackRoutines, TheStartUpFillsEverySlotButTheEmptyOnesAndThoseOfOtherUnits) {
  std::vector<int> empty;
  for (int pos = 1; pos <= 85; ++pos) {
    const void* p = nullptr;
    std::memcpy(&p, reinterpret_cast<const char*>(&GetVarsProc) + (pos - 1) * 8, sizeof p);
    if (!p) empty.push_back(pos);
  }
  EXPECT_EQ(empty, (std::vector<int>{28, 53, 54, 55, 57, 58, 73, 82, 83, 84, 85}));
  EXPECT_EQ(sim::CallbackTableAddress, &GetVarsProc);
  // A second start-up changes nothing.
  const TGetVarsProc now = GetVarsProc;
  InitCallbackTable();
  EXPECT_EQ(std::memcmp(&now, &GetVarsProc, sizeof now), 0);
  FreeCallbackTable();
}

}  // namespace
}  // namespace zq::extlib
