// Dropping ready gear transmissions from the component library: the gears
// sit on the picked points, their pitch radii follow the measured distance
// of the axes and the tooth numbers, and their masses are those of steel
// rings.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "base/LocalisedStrings.h"
#include "model/elements/Identifiers.h"
#include "model/forces/SpecialForce.h"
#include "model/joints/Joint.h"
#include "model/joints/OneDofJoint.h"
#include "model/object/ZQMBSObject.h"
#include "model/tests/GlobalBodiesFixture.h"
#include "numerics/Orientation.h"
#include "platform/rtl/Numbers.h"

using namespace zq;
using namespace zq::model;
using numerics::TMatrix3;
using numerics::TVector3;

namespace {

// Mass, axial and transverse moments of a hollow steel cylinder of width w
// between the radii ri and ro, about its axis.
struct THollowCylinder {
  double m, Ix, Iy;
  THollowCylinder(double w, double ri, double ro) {
    m = 7800 * M_PI * (ro * ro - ri * ri) * w;
    Ix = m * (ro * ro + ri * ri) / 2;
    Iy = m * (3 * (ro * ro + ri * ri) + w * w) / 12;
  }
};

class GearDrop : public ::testing::Test, protected TGlobalBodies {
 protected:
  void SetUp() override {
    ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
    Target = Scene.AddBody("target");
    Target->Position = TVector3(1, -2, 0.5);
    Target->Orientation = numerics::AxisAngleMatrix(TVector3(1, 1, 0).Normalized(), 0.7);
  }
  TZQ3dVector* Axis(TBody* Body, const TVector3& P, const TVector3& V) {
    auto* v = new TZQ3dVector(Body->ElOwner());
    v->SetParent(Body);
    for (int k = 1; k <= 3; ++k) v->SetPoint(k, FloatToStr(P[k]));
    v->Vector = V;
    Body->Vectors.Add(v);
    return v;
  }
  static TJoint* Hinge(TZQMBSObject& M, TBody* Gear) {
    TJoint* j = M.AddJoint("j" + Gear->Name());
    j->SetElementType(jtRotational);
    j->SetBody1(Base0Body);
    j->SetBody2(Gear);
    return j;
  }
  static TGearingFRC* GearForce(TZQMBSObject& M, TBody* B1, TBody* B2) {
    auto* f = new TSpecialFrc(&M);
    f->SetName("pair");
    f->SetElementType(sfrcGearing);
    M.SFrcList.Add(f);
    f->SetBody1(B1);
    f->SetBody2(B2);
    return dynamic_cast<TGearingFRC*>(f->SFrcData());
  }
  void Ident(TZQMBSObject& M, const std::string& Name, double Value) {
    M.IdentifierList->AddIdentifierExpression(Name, FloatToStr(Value), "", false);
  }
  double Number(TZQMBSObject& M, const std::string& Name) {
    TIdentifier* id = M.IdentifierList->FindByName(Name);
    return id ? id->Value() : NAN;
  }

  TZQMBSObject Scene;
  TBody* Target = nullptr;
};

// A pair of external gears: teeth, widths and radii of the component.
class GearPairDrop : public GearDrop {
 protected:
  void SetUp() override {
    GearDrop::SetUp();
    Gears.GetDragType("gears2.zqd");
    G1 = Gears.AddBody("gear1");
    G2 = Gears.AddBody("gear2");
    J0 = Hinge(Gears, G1);
    J1 = Hinge(Gears, G2);
    Data = GearForce(Gears, G1, G2);
    for (auto [name, value] : {std::pair{"gear1_z", 20.0}, {"gear2_z", 40.0}, {"gear1_w", 0.02}, {"gear1_wi", 0.01},
                               {"gear1_w2", 0.03}, {"gear2_w", 0.015}, {"gear1_r", 1.0}, {"gear2_r", 1.0},
                               {"gear1_r2", 1.0}, {"gear2_r2", 1.0}, {"gear1_ri", 1.0}, {"gear1_ri2", 1.0},
                               {"gear2_ri", 1.0}, {"gear2_ri2", 1.0}, {"gear1_th", 1.0}, {"gear2_th", 1.0}})
      Ident(Gears, name, value);
    // Two parallel axes 0.3 apart, the points in one plane across them, in
    // the target's axes.
    P1 = Axis(Target, TVector3(0.1, 0.2, 0.3), TVector3(0, 0, 1));
    P2 = Axis(Target, TVector3(0.1 + 0.18, 0.2 + 0.24, 0.3), TVector3(0, 0, 2));
  }
  void Drop() {
    ASSERT_EQ(Gears.DragEvent(TVector3(0.0), P1, nullptr, ""), hdeContinue);
    ASSERT_EQ(Gears.DragEvent(TVector3(0.0), P2, nullptr, ""), hdeDrop);
  }
  void Paste() {
    Gears.GearsCompCount = 2;
    Gears.CorrectIdentsBeforeDrop();
  }

  TZQMBSObject Gears;
  TBody *G1 = nullptr, *G2 = nullptr;
  TJoint *J0 = nullptr, *J1 = nullptr;
  TGearingFRC* Data = nullptr;
  TZQ3dVector *P1 = nullptr, *P2 = nullptr;
};

TEST_F(GearPairDrop, TheGearsSitOnThePointsAndMeshOnTheCentreLine) {
  // The second gear lies further along the axis.
  P2->SetPoint(3, "0.8");
  Drop();
  EXPECT_LT((G1->Position - P1->Point0()).abs(), 1e-12);
  EXPECT_LT((G2->Position - P2->Point0()).abs(), 1e-12);
  EXPECT_FALSE(Data->ConeGearing);
  EXPECT_NEAR(Data->PointsDistance, 0.3, 1e-12);
  // Both gears turn about the common axis: their x axes lie along it.
  const TVector3 axis = Target->Orientation * TVector3(0, 0, 1);
  for (TBody* g : {G1, G2}) EXPECT_LT((numerics::MatrixColumn(g->Orientation, 1) - axis).abs(), 1e-12);
  // And each gear's y axis points along the centre line.
  const TVector3 line = Target->Orientation * TVector3(0.6, 0.8, 0);
  EXPECT_LT(std::fabs(numerics::MatrixColumn(G1->Orientation, 2) * line - 1), 1e-12);
  EXPECT_LT(std::fabs(numerics::MatrixColumn(G2->Orientation, 2) * line - 1), 1e-12);
}

TEST_F(GearPairDrop, TheRadiiFollowTheCentreDistanceAndTheRingsGiveTheMasses) {
  Drop();
  const double constA = static_cast<T1dofJoint*>(J0->JointData())->ConstA;
  Paste();
  // The user changes one identifier before the paste ends.
  Gears.IdentifierList->FindByName("Gear4_r2")->SetValue(0.5);
  Gears.RefreshFromDropWithNewIdents();
  EXPECT_EQ(Data->Z1, 20);
  EXPECT_EQ(Data->Z2, 40);
  // The involute centre distance m (Z1 + Z2) / 2 with m = 2 r / Z.
  const double R1 = 0.3 * 20 / 60, R2 = 0.3 * 40 / 60;
  EXPECT_NEAR(Number(Gears, "Gear3_r"), R1, 1e-15);
  EXPECT_NEAR(Number(Gears, "Gear4_r"), R2, 1e-15);
  EXPECT_NEAR(Number(Gears, "Gear3_th"), 0.02, 1e-15);
  EXPECT_NEAR(Number(Gears, "Gear4_th"), 0.02, 1e-15);
  EXPECT_NEAR(Number(Gears, "Gear3_r2"), 0.75 * R1, 1e-15);
  EXPECT_NEAR(Number(Gears, "Gear3_ri"), 0.15 * R1, 1e-15);
  EXPECT_NEAR(Number(Gears, "Gear3_ri2"), 0.25 * R1, 1e-15);
  EXPECT_EQ(Number(Gears, "Gear4_r2"), 0.5);
  EXPECT_NEAR(Number(Gears, "Gear4_ri"), 0.15 * R2, 1e-15);
  EXPECT_EQ(Data->GearRatio, "20/40");
  EXPECT_EQ(Data->GearComponentIndex[1], 3);
  EXPECT_EQ(Data->GearComponentIndex[2], 4);
  // Z1 even on external gears: gear 1 turns by half a tooth.
  EXPECT_NEAR(static_cast<T1dofJoint*>(J0->JointData())->ConstA - constA, 9, 1e-12);
  // The placed pair gives the same radii from its geometry.
  Data->ComputeRadii();
  EXPECT_NEAR(Data->Radii[1], R1, 1e-12);
  EXPECT_NEAR(Data->Radii[2], R2, 1e-12);
  // Gear 1: the outer ring and the two inner rings; gear 2: its outer ring.
  const THollowCylinder outer1(0.02, 0.75 * R1, R1), web(0.01, 0.25 * R1, 0.75 * R1), hub(0.03, 0.15 * R1, 0.25 * R1);
  const THollowCylinder outer2(0.015, R2, 0.5);
  auto expectBody = [](TBody* Body, double m, double Ix, double Iy) {
    EXPECT_NEAR(std::stod(Body->MassBody()), m, 1e-5 * m);
    EXPECT_NEAR(std::stod(Body->IXBody()), Ix, 1e-5 * Ix);
    EXPECT_NEAR(std::stod(Body->IYBody()), Iy, 1e-5 * Iy);
    EXPECT_EQ(Body->IZBody(), Body->IYBody());
  };
  expectBody(G1, outer1.m + web.m + hub.m, outer1.Ix + web.Ix + hub.Ix, outer1.Iy + web.Iy + hub.Iy);
  expectBody(G2, outer2.m, outer2.Ix, outer2.Iy);
}

TEST_F(GearPairDrop, ToothParityDecidesTheHalfToothTurn) {
  struct Case {
    double z1, z2;
    double turn;
  };
  for (const Case& c : {Case{21, 40, 180.0 / 21}, Case{21, 41, 0}, Case{20, 41, 9}}) {
    SCOPED_TRACE(c.z1);
    TIdentifier* z1 = Gears.IdentifierList->FindByName("gear1_z");
    TIdentifier* z2 = Gears.IdentifierList->FindByName("gear2_z");
    ASSERT_TRUE(z1 && z2);
    z1->SetValue(c.z1);
    z2->SetValue(c.z2);
    Gears.EventsCount = 0;
    Drop();
    const double before = static_cast<T1dofJoint*>(J0->JointData())->ConstA;
    for (TIdentifier* id : Gears.IdentifierList->Identifiers) {
      id->OldName = id->Name();
      id->OldValue = id->Value();
    }
    Data->CorrectFromDrop();
    EXPECT_NEAR(static_cast<T1dofJoint*>(J0->JointData())->ConstA - before, c.turn, 1e-12);
  }
}

TEST_F(GearPairDrop, MissingIdentifiersAreSkipped) {
  for (const char* name : {"gear1_w", "gear2_r2", "gear1_th"}) {
    TIdentifier* id = Gears.IdentifierList->FindByName(name);
    ASSERT_NE(id, nullptr);
    Gears.DeleteIdentifier(id);
  }
  Drop();
  Paste();
  Gears.RefreshFromDropWithNewIdents();
  EXPECT_NEAR(Number(Gears, "Gear3_r"), 0.1, 1e-15);
  // Gear 1 without width: its outer ring weighs nothing.
  const THollowCylinder web(0.01, 0.025, 0.075), hub(0.03, 0.015, 0.025);
  EXPECT_NEAR(std::stod(G1->MassBody()), web.m + hub.m, 1e-5 * (web.m + hub.m));
}

// A single gear that meshes with a gear of the host model.
class SingleGearDrop : public GearDrop {
 protected:
  void SetUp() override {
    GearDrop::SetUp();
    H1 = Scene.AddBody("h1");
    H2 = Scene.AddBody("h2");
    H2->Position = TVector3(0, 0.3, 0);
    HostData = GearForce(Scene, H1, H2);
    HostData->GearRatio = "20/40";
    HostData->GearComponentIndex[1] = 1;
    HostData->GearComponentIndex[2] = 2;
    Ident(Scene, "Gear1_z", 20);
    Ident(Scene, "Gear1_th", 0.02);
    Gears.GetDragType("gearsingle.zqd");
    G = Gears.AddBody("gear");
    J0 = Hinge(Gears, G);
    Data = GearForce(Gears, nullptr, G);
    Ident(Gears, "gear2_z", 25);
    Ident(Gears, "gear2_w", 0.02);
    Ident(Gears, "gear2_r", 1);
    At = Axis(Target, TVector3(0.0), TVector3(1, 0, 0));
  }
  void DropAt(const TVector3& Centre) {
    Target->Position = Centre;
    Target->Orientation = TMatrix3(1.0);
    ASSERT_EQ(Gears.DragEvent(TVector3(0.0), H1, nullptr, ""), hdeContinue);
    ASSERT_EQ(Gears.DragEvent(TVector3(0.0), At, nullptr, ""), hdeDrop);
    Gears.GearsCompCount = 2;
    Gears.CorrectIdentsBeforeDrop();
    Gears.RefreshFromDropWithNewIdents();
  }

  TBody *H1 = nullptr, *H2 = nullptr, *G = nullptr;
  TGearingFRC *HostData = nullptr, *Data = nullptr;
  TJoint* J0 = nullptr;
  TZQMBSObject Gears;
  TZQ3dVector* At = nullptr;
};

TEST_F(SingleGearDrop, TheNewGearTakesTheRestOfTheDistance) {
  DropAt(TVector3(0, 0, 0.25));
  EXPECT_EQ(Data->Parent()->Body1(), H1);
  EXPECT_NEAR(Data->PointsDistance, 0.25, 1e-15);
  EXPECT_EQ(Data->GearComponentIndex[1], 1);
  EXPECT_EQ(Data->Z1, 20);
  EXPECT_EQ(Data->Z2, 30);
  EXPECT_EQ(Number(Gears, "Gear3_z"), 30);
  EXPECT_NEAR(Number(Gears, "Gear3_r"), 0.15, 1e-15);
  EXPECT_EQ(Data->GearRatio, "20/30");
  // The host is only read.
  EXPECT_EQ(H1->Position, TVector3(0.0));
  EXPECT_EQ(H1->MassBody(), TBody(nullptr).MassBody());
  EXPECT_LT((G->Position - TVector3(0, 0, 0.25)).abs(), 1e-15);
}

TEST_F(SingleGearDrop, AHostBodyWithoutGearKeepsTheDefaultTeeth) {
  HostData->Parent()->SetBody1(H2);
  HostData->Parent()->SetBody2(H2);
  DropAt(TVector3(0, 0, 0.25));
  EXPECT_EQ(Data->GearComponentIndex[1], 0);
  EXPECT_EQ(Data->Z1, 25);
  EXPECT_EQ(Data->Z2, 25);
  EXPECT_EQ(Number(Gears, "Gear3_z"), 25);
  EXPECT_EQ(Number(Gears, "Gear3_r"), 1);
  EXPECT_EQ(Data->GearRatio, "1");
}

TEST_F(SingleGearDrop, AHostGearOfRadiusZeroStopsTheFit) {
  // Coinciding host centres give the host gear radius 0.
  H2->Position = TVector3(0.0);
  DropAt(TVector3(0, 0, 0.25));
  EXPECT_EQ(Data->GearComponentIndex[1], 1);
  EXPECT_EQ(Data->Z1, 20);
  EXPECT_EQ(Data->Z2, 25);
  EXPECT_EQ(Number(Gears, "Gear3_z"), 25);
  EXPECT_EQ(Number(Gears, "Gear3_r"), 1);
}

TEST_F(SingleGearDrop, ANewGearThatWouldOverlapTheHostStopsTheFit) {
  DropAt(TVector3(0, 0, 0.05));
  EXPECT_EQ(Number(Gears, "Gear3_z"), 25);
  EXPECT_EQ(Data->GearRatio, "1");
}

}  // namespace

namespace {

// Tooth numbers are rounded to the nearest integer, halves to the even one.
TEST_F(GearPairDrop, ToothNumbersRoundHalvesToEven) {
  Gears.IdentifierList->FindByName("gear1_z")->SetValue(20.5);
  Gears.IdentifierList->FindByName("gear2_z")->SetValue(41.5);
  Drop();
  Paste();
  Gears.RefreshFromDropWithNewIdents();
  EXPECT_EQ(Data->Z1, 20);
  EXPECT_EQ(Data->Z2, 42);
  EXPECT_EQ(Data->GearRatio, "20/42");
}

}  // namespace
