#include <gtest/gtest.h>

#include <Eigen/Geometry>
#include <cmath>
#include <map>
#include <numbers>
#include <random>
#include <memory>
#include <string>

#include "base/CheckLabels.h"
#include "base/LocalisedStrings.h"
#include "base/ReadUtil.h"
#include "expr/Parser.h"
#include "expr/ZQFunctions.h"
#include "model/tests/GlobalBodiesFixture.h"
#include "model/elements/DyxInp.h"
#include "model/forces/AirSpring.h"
#include "model/forces/ForceElements.h"
#include "model/forces/ForceLaws.h"
#include "model/forces/SpringForce.h"
#include "model/object/ZQMBSObject.h"
#include "model/tests/ListText.h"
#include "model/tests/SpecialForceFixture.h"

using namespace zq;
using namespace zq::model;
using numerics::TMatrix3;
using numerics::TVector3;

namespace {

using namespace sfrc_test;

class TGearSketch : public TObject, public ICadGearSketch {
 public:
  TObject* SketchParent() const override { return Parent; }
  std::string SketchPartName() const override { return Part; }
  TVector3 GearCentre() const override { return Centre; }
  double GearRadius() const override { return Radius; }
  TVector3 GearNormal() const override { return Normal; }
  int32_t GearTeeth() const override { return Z; }
  TObject* Parent = nullptr;
  std::string Part;
  TVector3 Centre{0.0};
  double Radius = 0;
  TVector3 Normal{0, 0, 1};
  int32_t Z = 0;
};

// ---------------------------------------------------------------- records

TEST_F(SpecialForceTest, HeaderLineHoldsNumberNameKindBodiesAndPicture) {
  auto oldCount = OwnerGraphicObjectCount;
  OwnerGraphicObjectCount = [](TZQCustomObject*) { return 2; };
  Model.Number = 6;
  auto f = NewForce(sfrcCam, "c\"am");
  f->SetGOIndex(1);
  f->SetAttachmentPoint(1, 1, "0.5");
  const std::string text = Saved(*f);
  EXPECT_EQ(text.substr(0, text.find('\n')), "with sfrc6; name=\"c'am\"; type=cam; bd1=\"A\"; bd2=\"B\"; igrobj=2; ");
  EXPECT_EQ(text.substr(text.find('\n') + 1, 4), "    ");
  EXPECT_EQ(f->ComponentFileExt, "sfc");
  EXPECT_EQ(f->BasicElementType, numerics::etSFrc);

  f->ComSaveType = true;
  const std::string component = Saved(*f);
  EXPECT_EQ(component.substr(0, component.find('\n')), "type=cam; bd1=\"A\"; bd2=\"B\"; igrobj=2; ");
  OwnerGraphicObjectCount = oldCount;
}

TEST_F(SpecialForceTest, RecordsOfEveryKindReadBackByteForByte) {
  for (int kind = 0; kind < SpecialForceTypeCount; ++kind) {
    SCOPED_TRACE(kind);
    auto f = NewForce(TSpecialForceType(kind), "k" + std::to_string(kind));
    f->SetAttachmentPoint(1, 3, "0.2");
    f->SetAttachmentPoint(2, 1, "-1");
    int32_t err = 0;
    switch (kind) {
      case sfrcGearing:
      case sfrcChainGear:
        ASSERT_TRUE(f->ReadParameter("e1z", "1", err));
        ASSERT_TRUE(f->ReadParameter("e2y", "-1", err));
        ASSERT_TRUE(f->ReadParameter("gearratio", "z1/z2", err));
        ASSERT_TRUE(f->ReadParameter("cstiff", "1e7", err));
        break;
      case sfrcRack:
        ASSERT_TRUE(f->ReadParameter("e2x", "0.5", err));
        ASSERT_TRUE(f->ReadParameter("pinionradius", "0.05", err));
        break;
      case sfrcCam:
        ASSERT_TRUE(f->ReadParameter("contact", "roller", err));
        ASSERT_TRUE(f->ReadParameter("e1y", "1", err));
        ASSERT_TRUE(f->ReadParameter("ffr", "0.1", err));
        ASSERT_TRUE(f->ReadParameter("gofrombody", "false", err));
        ASSERT_TRUE(f->ReadParameter("profile", "{0 0 1 0 1 1}", err));
        break;
      case sfrcComboFriction:
        ASSERT_TRUE(f->ReadParameter("fictbody", "true", err));
        ASSERT_TRUE(f->ReadParameter("ex", "1", err));
        ASSERT_TRUE(f->ReadParameter("clearancestiff", "2e6", err));
        break;
      case sfrcBushing:
        ASSERT_TRUE(f->ReadParameter("bushing_type", "general", err));
        ASSERT_TRUE(f->ReadParameter("p1x", "0.1", err));
        break;
      case sfrcSpring:
        ASSERT_TRUE(f->ReadParameter("height", "0.4", err));
        ASSERT_TRUE(f->ReadParameter("fz", "-100", err));
        ASSERT_TRUE(f->ReadParameter("axis21", "3", err));
        ASSERT_TRUE(f->ReadParameter("angle21", "15", err));
        ASSERT_TRUE(f->ReadParameter("autodetection2", "true", err));
        break;
      case sfrcAirSpring:
        ASSERT_TRUE(f->ReadParameter("asttype", "thermodynamic", err));
        ASSERT_TRUE(f->ReadParameter("asmpipe_model", "diff", err));
        ASSERT_TRUE(f->ReadParameter("asmtankvolume", "0.03", err));
        break;
      default: break;
    }
    ASSERT_EQ(err, 0);
    if (auto* friction = dynamic_cast<TComboFriction*>(f->SFrcData())) friction->ScalarForce->SetForceType(sftLinear);
    if (auto* bushing = dynamic_cast<TBushingForce*>(f->SFrcData())) bushing->GeneralForces[1]->SetForceType(sftLinear);
    const std::string text = Saved(*f);
    EXPECT_NE(text.find("type=" + SpecialForceKeyword(kind) + "; "), std::string::npos) << text;
    TSpecialFrc g(&Model);
    EXPECT_EQ(Read(g, text), 0) << text;
    EXPECT_EQ(g.SFrcType(), kind);
    EXPECT_EQ(g.Name(), f->Name());
    EXPECT_EQ(Saved(g), text);
  }
}

TEST_F(SpecialForceTest, AxleSectionsAreReadByTheDataObject) {
  // From an axle header on, the statements go to the data object.
  auto f = NewForce(sfrcCam);
  TSpecialFrc g(&Model);
  EXPECT_EQ(Read(g, Saved(*f) + "  with axlefrc;\n  ffr=0.4; \n  with axletrq;\n  ffr0=0.5; \n"), 0);
  auto* cam = dynamic_cast<TCamForce*>(g.SFrcData());
  ASSERT_NE(cam, nullptr);
  EXPECT_EQ(cam->f, "0.4");
  EXPECT_EQ(cam->F0, "0.5");

  // Without a kind nothing can read the section: a read error, no crash,
  // and what was read before stays.
  TSpecialFrc none(&Model);
  EXPECT_NE(Read(none, "with sfrc1; name=\"n\"; type=notype; \n  with axletrq;\n  axle=1;\n"), 0);
  EXPECT_EQ(none.Name(), "n");
}

// ---------------------------------------------------------------- kinds

TEST_F(SpecialForceTest, KindKeywordsCreateReplaceOrKeepTheDataObject) {
  TSpecialFrc f(&Model);
  EXPECT_EQ(f.SFrcType(), sfrcNone);
  EXPECT_EQ(f.SFrcData(), nullptr);
  int32_t err = 0;
  // Keys arrive lower-cased; the kind word is lower-cased by the reader.
  ASSERT_TRUE(f.ReadParameter("type", "Gear", err));
  EXPECT_EQ(f.SFrcType(), sfrcGearing);
  auto* gear = dynamic_cast<TGearingFRC*>(f.SFrcData());
  ASSERT_NE(gear, nullptr);
  EXPECT_EQ(f.NResults(), 1);
  // The same kind again keeps the data but zeroes both gear axes.
  ASSERT_TRUE(f.ReadParameter("e1x", "1", err));
  ASSERT_TRUE(f.ReadParameter("e2z", "1", err));
  ASSERT_TRUE(f.ReadParameter("ftype", "gear", err));
  EXPECT_EQ(f.SFrcData(), gear);
  EXPECT_EQ(gear->Vectors[1].abs(), 0);
  EXPECT_EQ(gear->Vectors[2].abs(), 0);
  // A spring keeps the result count of the gear; a cam has two.
  f.SetElementType(sfrcSpring);
  EXPECT_NE(dynamic_cast<TSpringFrc*>(f.SFrcData()), nullptr);
  EXPECT_EQ(f.NResults(), 1);
  EXPECT_EQ(f.ElementType(), sfrcSpring);
  f.SetElementType(sfrcCam);
  EXPECT_EQ(f.NResults(), 2);
  EXPECT_TRUE(f.fCanPointsFromImage);
  f.SetElementType(sfrcBushing);
  EXPECT_FALSE(f.fCanPointsFromImage);
  EXPECT_TRUE(f.CanAutoDetection());
  // "notype" frees the data: no data lines are written.
  ASSERT_TRUE(f.ReadParameter("type", "notype", err));
  EXPECT_EQ(err, 0);
  EXPECT_EQ(f.SFrcData(), nullptr);
  f.SetBody1(A);
  f.SetBody2(B);
  EXPECT_EQ(Saved(f), "with sfrc1; name=\"NoName\"; type=notype; bd1=\"A\"; bd2=\"B\"; \n"
                      "    ro1x=; ro1y=; ro1z=; ro2x=; ro2y=; ro2z=; \n");
}

TEST_F(SpecialForceTest, UnknownKindWordIsCodeTenAndUnknownKeyKeepsTheKind) {
  // An unknown kind word: code 10, kind none, the statement read; the name
  // read before stays.
  TSpecialFrc f(&Model);
  EXPECT_EQ(Read(f, "with sfrc1; name=\"w\"; type=worm; bd1=\"A\";"), 10);
  EXPECT_EQ(f.Name(), "w");
  EXPECT_EQ(f.SFrcType(), sfrcNone);
  EXPECT_EQ(f.Body1(), A);

  // A key the data does not know is refused with code 3; the spring stays
  // a spring with its data, also through a save when unknown keys are
  // skipped.
  TSpecialFrc g(&Model);
  g.IgnoreUnknownParameters = true;
  EXPECT_EQ(Read(g, "with sfrc1; name=\"s\"; type=spring; bd1=\"A\"; bd2=\"B\"; \n  Height=0.7; bogus=1; iaxis=2; \n"), 0);
  EXPECT_EQ(g.SFrcType(), sfrcSpring);
  auto* spring = dynamic_cast<TSpringFrc*>(g.SFrcData());
  ASSERT_NE(spring, nullptr);
  EXPECT_EQ(spring->Height(), "0.7");
  EXPECT_EQ(spring->ElementAxis(), 2);
  const std::string saved = Saved(g);
  EXPECT_NE(saved.find("type=spring;"), std::string::npos);
  EXPECT_NE(saved.find("Height=0.7; iaxis=2;"), std::string::npos);

  TSpecialFrc h(&Model);
  EXPECT_EQ(Read(h, "with sfrc1; name=\"s\"; type=spring; \n  bogus=1; Height=0.7;\n"), 3);
  EXPECT_EQ(h.SFrcType(), sfrcSpring);
  int32_t err = 0;
  TSpecialFrc none(&Model);
  EXPECT_FALSE(none.ReadParameter("height", "1", err));
}

TEST_F(SpecialForceTest, NestedForceLawsGoToFrictionAndBushingAndAreDiscardedElsewhere) {
  const std::string law = "with scalarforce; name=\"l\"; type=linear;\n  k=5; \n";
  TSpecialFrc friction(&Model);
  EXPECT_EQ(Read(friction, "with sfrc1; name=\"f\"; type=combofriction;\n" + law), 0);
  auto* data = dynamic_cast<TComboFriction*>(friction.SFrcData());
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->ScalarForce->ForceType(), sftLinear);
  TStringList laws;
  friction.AddScalarFrc(laws);
  ASSERT_EQ(laws.Count(), 1);
  EXPECT_EQ(laws[0], "f.force");
  EXPECT_EQ(laws.Objects(0), data->ScalarForce->Force());

  TSpecialFrc bushing(&Model);
  // Eight records: the two beyond the six laws are read and discarded.
  std::string text = "with sfrc1; name=\"b\"; type=bushing;\n  bushing_type=general;\n";
  for (int i = 0; i < 8; ++i) text += law;
  EXPECT_EQ(Read(bushing, text), 0);
  auto* b = dynamic_cast<TBushingForce*>(bushing.SFrcData());
  ASSERT_NE(b, nullptr);
  for (auto* f : b->GeneralForces) EXPECT_EQ(f->ForceType(), sftLinear);
  EXPECT_EQ(b->BushingType(), btGeneral);

  TSpecialFrc gear(&Model);
  EXPECT_EQ(Read(gear, "with sfrc1; name=\"g\"; type=gear;\n  gearratio=2;\n" + law), 0);
  auto* g = dynamic_cast<TGearingFRC*>(gear.SFrcData());
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->GearRatio, "2");
  TStringList none;
  gear.AddScalarFrc(none);
  EXPECT_EQ(none.Count(), 0);
}

// A default gear pair writes all six texts with their defaults and neither
// component numbers nor "gearing"; the older key "clearence" is read as the
// backlash and written back under "clearance".
TEST_F(SpecialForceTest, GearPairTextsWithDefaultsAndTheOlderClearanceKey) {
  TGearingFRC fresh(&Model);
  TStringList lines;
  fresh.Save(lines);
  ASSERT_EQ(lines.Count(), 2);
  EXPECT_EQ(lines[1], "    gearratio=1; clearance=0; cstiff=1.0e6; cdiss=1.0e4; gearangle=22.767; frictionangle=3; ");

  TSpecialFrc gear(&Model);
  EXPECT_EQ(Read(gear, "with sfrc1; name=\"g\"; type=gear;\n  clearence=2e-4; gearing=Internal; ic_index2=3;\n"), 0);
  auto* g = dynamic_cast<TGearingFRC*>(gear.SFrcData());
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->Clearance, "2e-4");
  EXPECT_FALSE(g->ExternalGearing);
  const std::string text = Saved(*g);
  EXPECT_NE(text.find(" clearance=2e-4; "), std::string::npos) << text;
  EXPECT_EQ(text.find("clearence"), std::string::npos) << text;
  EXPECT_NE(text.find("\n  ic_index2=3;gearing=internal; "), std::string::npos) << text;
  EXPECT_EQ(text.find("ic_index1"), std::string::npos) << text;
}

// A chain gear takes its two sprocket radii in the gear ratio and clearance
// texts ("0.2" and "0.1" by default) and writes "visible=false" after the
// gear pair's lines only when the chain is hidden; only "true" shows it.
TEST_F(SpecialForceTest, ChainGearRadiiDefaultsAndVisibility) {
  TChainGearFrc fresh(&Model);
  EXPECT_TRUE(fresh.Visible);
  TStringList lines;
  fresh.Save(lines);
  ASSERT_EQ(lines.Count(), 2);
  EXPECT_EQ(lines[1], "    gearratio=0.2; clearance=0.1; cstiff=1.0e6; cdiss=1.0e4; gearangle=22.767; frictionangle=3; ");

  struct Case {
    const char* value;
    bool visible;
  };
  for (const Case& c : {Case{"false", false}, Case{"True", false}, Case{"true", true}}) {
    SCOPED_TRACE(c.value);
    TSpecialFrc chain(&Model);
    EXPECT_EQ(Read(chain, std::string("with sfrc1; name=\"c\"; type=chaingear;\n  visible=") + c.value + ";\n"), 0);
    auto* g = dynamic_cast<TChainGearFrc*>(chain.SFrcData());
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->Visible, c.visible);
    const std::string text = Saved(*g);
    EXPECT_EQ(text.find("visible=false") != std::string::npos, !c.visible) << text;
    EXPECT_EQ(text.find("visible=true"), std::string::npos) << text;
    TChainGearFrc copy(&Model);
    copy.ElAssign(g, false);
    EXPECT_EQ(copy.Visible, c.visible);
  }
}

// ---------------------------------------------------------------- element operations

TEST_F(SpecialForceTest, VerifyCompleteCopyAndResults) {
  TSpecialFrc f(&Model);
  f.SetBody1(A);
  f.SetBody2(B);
  EXPECT_FALSE(f.Complete());
  TStringList errors;
  f.Verify(errors, "S", &f);
  ASSERT_EQ(errors.Count(), 1);
  EXPECT_EQ(errors[0], Error("S", 236));

  f.SetElementType(sfrcGearing);
  // Both centres at one point: no radii.
  EXPECT_FALSE(f.Complete());
  f.SetAttachmentPoint(2, 2, "0.3");
  EXPECT_TRUE(f.Complete());
  std::unique_ptr<TStringList> results(f.ResultVariableList());
  ASSERT_EQ(results->Count(), 1);
  EXPECT_EQ((*results)[0], base::LocalisedStrings(970));
  std::unique_ptr<TStringList> names(dynamic_cast<TStringList*>(results->Objects(0)));
  ASSERT_EQ(names->Count(), 1);
  EXPECT_EQ((*names)[0], "F");

  f.SetElementType(sfrcSpring);
  std::unique_ptr<TStringList> springResults(f.ResultVariableList());
  std::unique_ptr<TStringList> springNames(dynamic_cast<TStringList*>(springResults->Objects(0)));
  EXPECT_EQ(springNames->Count(), 0);

  f.SetName("orig");
  int32_t err = 0;
  ASSERT_TRUE(f.ReadParameter("height", "0.35", err));
  std::unique_ptr<TBasicElement> copy(f.ElCopy());
  auto* g = dynamic_cast<TSpecialFrc*>(copy.get());
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->SFrcType(), sfrcSpring);
  EXPECT_NE(g->SFrcData(), f.SFrcData());
  EXPECT_EQ(dynamic_cast<TSpringFrc*>(g->SFrcData())->Height(), "0.35");
  EXPECT_EQ(Saved(*g), Saved(f));
  f.SetName("renamed");
  EXPECT_EQ(f.SFrcData()->Name(), "renamed");
}

// ---------------------------------------------------------------- CAD gear drop

TEST_F(SpecialForceTest, CadGearDropPlacesGearTwoInTheMidPlaneOfGearOne) {
  // Both bodies away from the origin and turned.
  const Eigen::Matrix3d a1 = Eigen::AngleAxisd(0.4, Eigen::Vector3d(1, 1, 0).normalized()).toRotationMatrix();
  const Eigen::Matrix3d a2 = Eigen::AngleAxisd(-0.9, Eigen::Vector3d(0, 1, 2).normalized()).toRotationMatrix();
  A->Position = TVector3(1, 2, 3);
  A->Orientation = FromEigen(a1);
  B->Position = TVector3(-2, 0.5, 1.5);
  B->Orientation = FromEigen(a2);
  Model.Parts = {{"P1", A}, {"P2", B}};
  auto f = NewForce(sfrcGearing);
  f->SetBody1(nullptr);
  f->SetBody2(nullptr);
  std::string info;
  f->onSendInfo = [&](const std::string& s) { info += s + "|"; };
  TGearSketch g1, g2;
  g1.Parent = g2.Parent = &Model;
  g1.Part = "P1";
  g1.Centre = TVector3(0.1, 0.2, 0.3);
  g1.Radius = 0.05;
  g1.Normal = TVector3(0, 0, 2);
  g2.Part = "P2";
  g2.Centre = TVector3(0.4, -0.2, 0.7);
  g2.Radius = 0.1;
  g2.Normal = TVector3(0, 0, -1);
  std::string message;
  EXPECT_TRUE(f->AcceptElement(&g1, message));
  EXPECT_EQ(f->DragEvent(TVector3(0.0), &g1, nullptr, ""), hdeContinue);
  EXPECT_EQ(f->Body1(), A);
  // The second gear on the first gear's body is refused.
  TGearSketch same = g2;
  same.Part = "P1";
  EXPECT_EQ(f->DragEvent(TVector3(0.0), &same, nullptr, ""), hdeSkip);
  EXPECT_EQ(f->Body2(), nullptr);
  EXPECT_EQ(f->EventsCount, 1);
  EXPECT_NE(info.find("Error: "), std::string::npos);
  EXPECT_EQ(f->DragEvent(TVector3(0.0), &g2, nullptr, ""), hdeDrop);
  EXPECT_EQ(f->Body2(), B);
  EXPECT_EQ(f->EventsCount, 2);

  auto* gear = dynamic_cast<TGearingFRC*>(f->SFrcData());
  ASSERT_NE(gear, nullptr);
  EXPECT_EQ(gear->GearRatio, "0.5");
  EXPECT_EQ(gear->Radii[1], 0.05);
  EXPECT_EQ(gear->Radii[2], 0.1);
  // Gear 2's axis is turned so that the two axes agree.
  EXPECT_NEAR((gear->Vectors[1] - TVector3(0, 0, 1)).abs(), 0, 1e-15);
  EXPECT_NEAR((gear->Vectors[2] - TVector3(0, 0, 1)).abs(), 0, 1e-15);
  EXPECT_EQ(f->GetAttachmentPoint(1, 2), "0.2");
  // Point 2 moved along gear 2's axis into the plane through gear 1's
  // centre perpendicular to that axis, everything in global axes.
  const Eigen::Vector3d r1(1, 2, 3), r2(-2, 0.5, 1.5);
  const Eigen::Vector3d c1 = r1 + a1 * Eigen::Vector3d(0.1, 0.2, 0.3);
  const Eigen::Vector3d p2 = r2 + a2 * ToEigen(f->GetPoints(2));
  const Eigen::Vector3d axis = a2 * Eigen::Vector3d(0, 0, 1);
  EXPECT_NEAR((p2 - c1).dot(axis), 0, 1e-12);
  // Only along the axis: the part across it is gear 2's centre's.
  const Eigen::Vector3d original = r2 + a2 * Eigen::Vector3d(0.4, -0.2, 0.7);
  EXPECT_NEAR(((p2 - original) - ((p2 - original).dot(axis)) * axis).norm(), 0, 1e-12);
}

TEST_F(SpecialForceTest, CadGearRatiosAndSketchesWithoutBody) {
  struct Case {
    double R1, R2;
    int Z1, Z2;
    const char* Ratio;
  };
  const Case cases[] = {{0.05, 0.1, 0, 0, "0.5"}, {0.05, 0.1, 20, 40, "0.5"}, {0.05, 0.1, 20, 30, "0.66667"}};
  Model.Parts = {{"P1", A}, {"P2", B}};
  for (const auto& c : cases) {
    auto f = NewForce(sfrcGearing);
    TGearSketch g1, g2;
    g1.Parent = g2.Parent = &Model;
    g1.Part = "P1";
    g2.Part = "P2";
    g1.Radius = c.R1;
    g2.Radius = c.R2;
    g1.Z = c.Z1;
    g2.Z = c.Z2;
    f->DragEvent(TVector3(0.0), &g1, nullptr, "");
    f->DragEvent(TVector3(0.0), &g2, nullptr, "");
    EXPECT_EQ(dynamic_cast<TGearingFRC*>(f->SFrcData())->GearRatio, c.Ratio);
  }
  // A part without a body, or a sketch of a plain model, is skipped.
  auto f = NewForce(sfrcGearing);
  TGearSketch lost;
  lost.Parent = &Model;
  lost.Part = "P9";
  EXPECT_EQ(f->DragEvent(TVector3(0.0), &lost, nullptr, ""), hdeSkip);
  TZQMBSObject plain;
  lost.Parent = &plain;
  lost.Part = "P1";
  EXPECT_EQ(f->DragEvent(TVector3(0.0), &lost, nullptr, ""), hdeSkip);
  EXPECT_EQ(f->EventsCount, 0);
  // Another kind does not take sketches.
  auto spring = NewForce(sfrcSpring);
  std::string message;
  EXPECT_FALSE(spring->AcceptElement(&lost, message));
}

// ---------------------------------------------------------------- gear pair and chain data

// Places a gear pair laid out in a frame of its own (centres C1, C2, axes
// E1, E2) after a random rigid motion of the whole pair; each body gets a
// random placement of its own, and the centres and axes are given in the
// bodies' axes. Returns the motion's rotation.
Eigen::Matrix3d PlaceGearPair(TSpecialFrc& F, TGearingFRC& Gear, TBody* A, TBody* B, std::mt19937& Rng,
                              const Eigen::Vector3d& C1, const Eigen::Vector3d& C2, const Eigen::Vector3d& E1,
                              const Eigen::Vector3d& E2) {
  std::uniform_real_distribution<double> u(-1, 1);
  auto rotation = [&] {
    return Eigen::AngleAxisd(Pi * u(Rng), Eigen::Vector3d(u(Rng), u(Rng), u(Rng)).normalized()).toRotationMatrix();
  };
  const Eigen::Matrix3d R = rotation();
  const Eigen::Vector3d t(u(Rng), u(Rng), u(Rng));
  const Eigen::Matrix3d QA = rotation(), QB = rotation();
  const Eigen::Vector3d pA(u(Rng), u(Rng), u(Rng)), pB(u(Rng), u(Rng), u(Rng));
  A->Orientation = FromEigen(QA);
  A->Position = Vec(pA);
  B->Orientation = FromEigen(QB);
  B->Position = Vec(pB);
  F.SetPoints(1, Vec(QA.transpose() * (R * C1 + t - pA)));
  F.SetPoints(2, Vec(QB.transpose() * (R * C2 + t - pB)));
  Gear.Vectors[1] = Vec(QA.transpose() * R * E1);
  Gear.Vectors[2] = Vec(QB.transpose() * R * E2);
  return R;
}

// After refreshing, the pair is complete with ratio z2/z1 and pitch radii
// m z/2.
void ExpectPitchRadii(TSpecialFrc& F, TGearingFRC& Gear, bool Cone, double m, int z1, int z2) {
  F.RefreshNumeric();
  ASSERT_TRUE(Gear.Complete());
  EXPECT_EQ(Gear.ConeGearing, Cone);
  EXPECT_NEAR(Gear.nGearRatio, double(z2) / z1, 1e-9);
  EXPECT_NEAR(Gear.Radii[1], m * z1 / 2, 1e-9);
  EXPECT_NEAR(Gear.Radii[2], m * z2 / 2, 1e-9);
}

// Spur and ring gears of module m: with the centres m(z1 + z2)/2 (external)
// or m(z2 - z1)/2 (internal) apart and the ratio z1/z2, the pitch radii are
// m z/2, wherever the pair lies; the contact directions point from each
// centre to the pitch point.
TEST_F(SpecialForceTest, GearSpurAndInternalPairsHavePitchRadiiOfModuleTimesTeethByTwo) {
  std::mt19937 Rng(20261214);
  struct Case {
    double m;
    int z1, z2;
    bool internal;
    bool reversedAxis;
  };
  const Case cases[] = {{0.002, 17, 40, false, false}, {0.005, 23, 23, false, false}, {0.001, 60, 21, false, true},
                        {0.003, 18, 72, true, false},  {0.0015, 20, 57, true, true}};
  for (const Case& c : cases) {
    for (int trial = 0; trial < 4; ++trial) {
      SCOPED_TRACE(::testing::Message() << c.m << " " << c.z1 << "/" << c.z2 << " internal " << c.internal << " trial "
                                      << trial);
      Model.IdentifierList->Clear();
      Model.IdentifierList->AddIdentifier("z1", c.z1, true, posLast, "");
      Model.IdentifierList->AddIdentifier("z2", c.z2, true, posLast, "");
      auto f = NewForce(sfrcGearing, "G");
      auto* gear = dynamic_cast<TGearingFRC*>(f->SFrcData());
      ASSERT_NE(gear, nullptr);
      gear->GearRatio = "z1/z2";
      gear->ExternalGearing = !c.internal;
      const double a = c.internal ? c.m * (c.z2 - c.z1) / 2 : c.m * (c.z1 + c.z2) / 2;
      const Eigen::Vector3d z(0, 0, 1);
      const Eigen::Matrix3d R =
          PlaceGearPair(*f, *gear, A, B, Rng, Eigen::Vector3d(0, 0, 0), Eigen::Vector3d(a, 0, 0), z, c.reversedAxis ? -z : z);
      ExpectPitchRadii(*f, *gear, false, c.m, c.z1, c.z2);

      gear->Radii = {0, 0};
      ASSERT_TRUE(gear->InitGeometry());
      EXPECT_TRUE(gear->Plane);
      EXPECT_NEAR(gear->Radii[1], c.m * c.z1 / 2, 1e-9);
      EXPECT_NEAR(gear->Radii[2], c.m * c.z2 / 2, 1e-9);
      // The pitch point: external pairs touch between the centres, a pinion
      // in a ring touches on its far side from the ring's centre.
      const TVector3 toward2 = Vec(R * Eigen::Vector3d(1, 0, 0));
      ExpectNear(A->Orientation * gear->ro1c, c.internal ? -toward2 : toward2, 1e-9);
      ExpectNear(B->Orientation * gear->ro2c, -toward2, 1e-9);
    }
  }
}

// Bevel pairs: shaft angle S, cone angles tan d1 = sin S / (z2/z1 + cos S),
// d2 = S - d1, centres on the axes at the cone distance times cos d from
// the apex. The ratio follows from the geometry, not from the ratio text.
TEST_F(SpecialForceTest, GearBevelPairsTakeTheRatioFromTheirGeometry) {
  std::mt19937 Rng(20261214);
  struct Case {
    double sigmaDeg;
    double m;
    int z1, z2;
  };
  const Case cases[] = {{45, 0.002, 20, 40}, {60, 0.003, 15, 45}, {90, 0.002, 18, 36},
                        {90, 0.004, 25, 25}, {110, 0.001, 30, 19}, {120, 0.0025, 30, 40}};
  for (const Case& c : cases) {
    for (int trial = 0; trial < 3; ++trial) {
      SCOPED_TRACE(::testing::Message() << c.sigmaDeg << " deg " << c.z1 << "/" << c.z2 << " trial " << trial);
      auto f = NewForce(sfrcGearing, "G");
      auto* gear = dynamic_cast<TGearingFRC*>(f->SFrcData());
      gear->GearRatio = "0.7";
      const double S = c.sigmaDeg * Pi / 180;
      const double d1 = std::atan(std::sin(S) / (double(c.z2) / c.z1 + std::cos(S)));
      const double d2 = S - d1;
      const double Rc = c.m * c.z1 / (2 * std::sin(d1));
      const Eigen::Vector3d e1(0, 0, 1), e2(std::sin(S), 0, std::cos(S));
      PlaceGearPair(*f, *gear, A, B, Rng, Rc * std::cos(d1) * e1, Rc * std::cos(d2) * e2, e1, e2);
      ExpectPitchRadii(*f, *gear, true, c.m, c.z1, c.z2);
    }
  }
}

// One table of pairs whose pitch radii are m z/2: spur and ring gears whose
// second centre lies 0, 0.1 or 1 along the axes from the first one's plane
// (the distance between the axes is what counts), and bevel pairs of shaft
// angles 45, 90 and 120 degrees (at 120 degrees and 10/30 teeth the second
// pitch cone opens at more than 90 degrees, so the centres' line falls on
// the far side of the first radius). Without an offset the radii are those
// of the centres' whole distance, bit for bit.
TEST_F(SpecialForceTest, GearPitchRadiiWithAxialOffsetsAndWideBevelAngles) {
  std::mt19937 Rng(20261215);
  struct Case {
    bool bevel, internal;
    double param;  // axial offset, or the shaft angle in degrees
    double m;
    int z1, z2;
  };
  const Case cases[] = {{false, false, 0, 0.002, 17, 40},  {false, false, 0.1, 0.002, 17, 40},
                        {false, false, 1, 0.002, 17, 40},  {false, true, 0, 0.003, 18, 72},
                        {false, true, 0.1, 0.003, 18, 72}, {false, true, 1, 0.003, 18, 72},
                        {true, false, 45, 0.002, 20, 40},  {true, false, 90, 0.002, 18, 36},
                        {true, false, 120, 0.001, 10, 30}, {true, false, 120, 0.0025, 30, 40}};
  for (const Case& c : cases)
    for (int trial = 0; trial < 3; ++trial) {
      SCOPED_TRACE(::testing::Message() << (c.bevel ? "bevel " : c.internal ? "internal " : "external ") << c.param
                                        << " " << c.z1 << "/" << c.z2 << " trial " << trial);
      auto f = NewForce(sfrcGearing, "G");
      auto* gear = dynamic_cast<TGearingFRC*>(f->SFrcData());
      ASSERT_NE(gear, nullptr);
      if (c.bevel) {
        gear->GearRatio = "0.7";
        const double S = c.param * Pi / 180;
        const double d1 = std::atan2(std::sin(S), double(c.z2) / c.z1 + std::cos(S));
        const double d2 = S - d1;
        const double Rc = c.m * c.z1 / (2 * std::sin(d1));
        const Eigen::Vector3d e1(0, 0, 1), e2(std::sin(S), 0, std::cos(S));
        PlaceGearPair(*f, *gear, A, B, Rng, Rc * std::cos(d1) * e1, Rc * std::cos(d2) * e2, e1, e2);
      } else {
        Model.IdentifierList->Clear();
        Model.IdentifierList->AddIdentifier("z1", c.z1, true, posLast, "");
        Model.IdentifierList->AddIdentifier("z2", c.z2, true, posLast, "");
        gear->GearRatio = "z1/z2";
        gear->ExternalGearing = !c.internal;
        const double a = c.internal ? c.m * (c.z2 - c.z1) / 2 : c.m * (c.z1 + c.z2) / 2;
        const Eigen::Vector3d z(0, 0, 1);
        PlaceGearPair(*f, *gear, A, B, Rng, Eigen::Vector3d(0, 0, 0), Eigen::Vector3d(a, 0, c.param), z, z);
      }
      ExpectPitchRadii(*f, *gear, c.bevel, c.m, c.z1, c.z2);
      if (!c.bevel && c.param == 0) {
        // The radii as the centres' whole distance gives them.
        const TVector3 P1 = A->Position + A->Orientation * f->GetPoints(1);
        const TVector3 P2 = B->Position + B->Orientation * f->GetPoints(2);
        const TVector3 D = P2 - P1, e1 = A->Orientation * gear->Vectors[1], e2 = B->Orientation * gear->Vectors[2];
        const TVector3 a = D.x(e1).Normalized(), b = e1.x(a).Normalized(), k = a.x(e2).Normalized();
        const double s1 = std::fabs(b * D), s2 = -std::fabs(k * D), d = D.abs(), n = gear->nGearRatio;
        const double r1 = c.internal ? (n > 1 ? d / (n - 1) : d / (1 - n)) : d * d / (s1 - s2 * n);
        EXPECT_EQ(gear->Radii[1], r1);
      }
      gear->Radii = {0, 0};
      ASSERT_TRUE(gear->InitGeometry());
      EXPECT_NEAR(gear->Radii[1], c.m * c.z1 / 2, 1e-9);
      EXPECT_NEAR(gear->Radii[2], c.m * c.z2 / 2, 1e-9);
    }
}

// Centres 0.3 apart along y, both axes along x: ratio 0.5 gives radii 0.1
// and 0.2, internally 0.3 and 0.6; an internal pair of ratio 1 is never
// complete; reversed axes give the radii of equal ones; no bodies, no radii.
TEST_F(SpecialForceTest, GearRadiiOfParallelPairsAndIncompletePairs) {
  struct Case {
    const char* ratio;
    bool internal;
    double e2x;
    bool complete;
    double r1, r2;
  };
  const Case cases[] = {{"0.5", false, 1, true, 0.1, 0.2},  {"0.5", false, -1, true, 0.1, 0.2},
                        {"-0.5", false, 1, true, 0.1, 0.2}, {"0.5", true, 1, true, 0.3, 0.6},
                        {"2", true, -1, true, 0.6, 0.3},    {"1", true, 1, false, 0, 0},
                        {"0", false, 1, false, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.ratio << " internal " << c.internal << " e2x " << c.e2x);
    auto f = NewForce(sfrcGearing, "G");
    auto* gear = dynamic_cast<TGearingFRC*>(f->SFrcData());
    gear->GearRatio = c.ratio;
    gear->ExternalGearing = !c.internal;
    gear->Vectors[2] = TVector3(c.e2x, 0, 0);
    f->SetAttachmentPoint(2, 2, "0.3");
    f->RefreshNumeric();
    EXPECT_EQ(gear->Complete(), c.complete);
    EXPECT_NEAR(gear->Radii[1], c.r1, 1e-12);
    EXPECT_NEAR(gear->Radii[2], c.r2, 1e-12);
  }
  auto f = NewForce(sfrcGearing, "G");
  auto* gear = dynamic_cast<TGearingFRC*>(f->SFrcData());
  f->SetAttachmentPoint(2, 2, "0.3");
  f->SetBody2(nullptr);
  gear->Radii = {1, 1};
  EXPECT_FALSE(gear->Complete());
  EXPECT_EQ(gear->Radii[1], 0);
  EXPECT_EQ(gear->Radii[2], 0);
}

// Reading: the texts are checked as expressions and kept as written, numbers that do not convert give error 1, keys the gear pair
// does not know give error 3 and the kind stays; the record reads back as
// it was written.
TEST_F(SpecialForceTest, GearReadingChecksTextsAndRefusesUnknownKeys) {
  Model.IdentifierList->AddIdentifier("k", 3e6, true, posLast, "");
  struct Case {
    const char* statements;
    int err;
  };
  const Case cases[] = {{"cstiff=2*k; gearratio=1/3;", 0},
                        {"cstiff=1+*2;", -1},
                        {"e1x=abc;", base::rcBadValue},
                        {"pinionradius=0.1;", base::rcBadStatement},
                        {"teeth=12;", base::rcBadStatement}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statements);
    TSpecialFrc f(&Model);
    const int err = Read(f, std::string("name=\"g\"; type=gear; bd1=\"A\"; bd2=\"B\";\n  ") + c.statements + "\n");
    if (c.err < 0)
      EXPECT_NE(err, 0);
    else
      EXPECT_EQ(err, c.err);
    EXPECT_EQ(f.SFrcType(), sfrcGearing);
    if (c.err < 0) EXPECT_EQ(dynamic_cast<TGearingFRC*>(f.SFrcData())->cStiffness, "1+*2");
  }
  TSpecialFrc f(&Model);
  ASSERT_EQ(Read(f, "name=\"g\"; type=gear; bd1=\"A\"; bd2=\"B\";\n  cstiff=2*k; gearratio=1/3; e1z=1; e2z=-1;\n"), 0);
  auto* gear = dynamic_cast<TGearingFRC*>(f.SFrcData());
  EXPECT_EQ(gear->cStiffness, "2*k");
  EXPECT_NEAR(gear->nGearRatio, 1.0 / 3, 1e-15);
  ExpectNear(gear->Vectors[1], TVector3(0, 0, 1), 0);
  ExpectNear(gear->Vectors[2], TVector3(0, 0, -1), 0);
  TStringList lines;
  f.Save(lines);
  const std::string text = Joined(lines);
  TSpecialFrc g(&Model);
  ASSERT_EQ(Read(g, text.substr(text.find(';') + 1)), 0) << text;
  TStringList again;
  g.Save(again);
  EXPECT_EQ(Joined(again), text);
  EXPECT_EQ(gear->ReplaceIdentifier("k", "kk"), 1);
  EXPECT_EQ(gear->cStiffness, "2*kk");
}

TEST_F(SpecialForceTest, GearVerifyReportsZeroAxesAndZeroRatios) {
  const std::string e237 = base::LocalisedLabel(272) + ": G - " + base::LocalisedStrings(237);
  const std::string e238 = base::LocalisedLabel(272) + ": G - " + base::LocalisedStrings(238);
  struct Case {
    TVector3 e1, e2;
    const char* ratio;
    std::vector<std::string> errors;
  };
  const std::vector<Case> cases = {{TVector3(1, 0, 0), TVector3(0, 0, 1), "2", {}},
                                   {TVector3(0.0), TVector3(0, 0, 1), "2", {e237}},
                                   {TVector3(1, 0, 0), TVector3(0.0), "  ", {e237, e238}},
                                   {TVector3(1, 0, 0), TVector3(1, 0, 0), "1-1", {e238}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ratio);
    auto f = NewForce(sfrcGearing, "G");
    auto* gear = dynamic_cast<TGearingFRC*>(f->SFrcData());
    gear->Vectors = {c.e1, c.e2};
    gear->GearRatio = c.ratio;
    TStringList errors;
    gear->Verify(errors, "G", f.get());
    ASSERT_EQ(errors.Count(), int(c.errors.size()));
    for (size_t i = 0; i < c.errors.size(); ++i) {
      EXPECT_EQ(errors[int(i)], c.errors[i]);
      EXPECT_EQ(errors.Objects(int(i)), f.get());
    }
  }
}

// The axis arrows: at the centre in global axes, along the turned axis, red;
// none for the External body.
TEST_F(SpecialForceTest, GearAxisArrowsAndCentres) {
  auto f = NewForce(sfrcGearing, "G");
  auto* gear = dynamic_cast<TGearingFRC*>(f->SFrcData());
  const Eigen::Matrix3d QB = Eigen::AngleAxisd(0.7, Eigen::Vector3d(1, 2, 3).normalized()).toRotationMatrix();
  B->Orientation = FromEigen(QB);
  B->Position = TVector3(1, -2, 0.5);
  f->SetPoints(2, TVector3(0.1, 0.2, 0.3));
  gear->Vectors[2] = TVector3(0, 1, 0);
  graphics::TAVector* arrow = gear->GetAnimatedNormal(2);
  ASSERT_NE(arrow, nullptr);
  const TVector3 centre = Vec(QB * Eigen::Vector3d(0.1, 0.2, 0.3) + Eigen::Vector3d(1, -2, 0.5));
  ExpectNear(arrow->Position, centre, 1e-12);
  ExpectNear(gear->GetCHcenter(2), centre, 1e-12);
  ExpectNear(arrow->Vector, Vec(QB.col(1)), 1e-12);
  EXPECT_EQ(arrow->Color(), 255u);
  EXPECT_EQ(gear->GetAnimatedNormal(3), nullptr);
  f->SetBody2(ExternalBody);
  EXPECT_EQ(gear->GetAnimatedNormal(2), nullptr);
}

// Chain strands: inclined by arcsin((r1 - r2)/r12) to the centre line;
// radii that differ by more than the centre distance give strands at right
// angles to it instead of no direction at all.
TEST_F(SpecialForceTest, GearChainStrandsInclination) {
  struct Case {
    const char* r1;
    const char* r2;
    double alpha;
  };
  const Case cases[] = {{"0.2", "0.1", std::asin(0.1)}, {"0.15", "0.15", 0}, {"0.1", "0.4", std::asin(-0.3)},
                        {"2", "0.1", Pi / 2},           {"0.1", "3", -Pi / 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.r1 << " " << c.r2);
    auto f = NewForce(sfrcChainGear, "G");
    auto* chain = dynamic_cast<TChainGearFrc*>(f->SFrcData());
    ASSERT_NE(chain, nullptr);
    chain->GearRatio = c.r1;
    chain->Clearance = c.r2;
    chain->Vectors = {TVector3(0, 0, 1), TVector3(0, 0, 1)};
    f->SetAttachmentPoint(1, 1, "1");
    f->RefreshNumeric();
    EXPECT_NEAR(chain->r12, 1.0, 1e-15);
    EXPECT_NEAR(chain->Alpha, c.alpha, 1e-12);
    ExpectNear(chain->LocalEX, TVector3(1, 0, 0), 1e-15);
    ExpectNear(chain->LocalEZ, TVector3(0, -1, 0), 1e-15);
    ExpectNear(chain->eF1, TVector3(std::cos(c.alpha), -std::sin(c.alpha), 0), 1e-12);
    ExpectNear(chain->eF2, TVector3(std::cos(c.alpha), std::sin(c.alpha), 0), 1e-12);
  }
}

// A rack record holds the pinion radius, the four contact texts and the two
// sector angles; it reads back as written, a copy carries all eight texts,
// and a key of the gear pair is refused. The arrows: the pinion axis red,
// the rack direction navy.
TEST_F(SpecialForceTest, RackTextsCopyAndArrows) {
  TSpecialFrc f(&Model);
  ASSERT_EQ(Read(f, "name=\"r\"; type=rack; bd1=\"A\"; bd2=\"B\";\n  e1z=1; e2x=1; pinionradius=0.05; clearance=1e-4; "
                    "cstiff=2e6; cdiss=3e3; gearangle=20; frictionangle=4; sectorangle1=-30; sectorangle2=45;\n"),
            0);
  auto* rack = dynamic_cast<TRackPinionForce*>(f.SFrcData());
  ASSERT_NE(rack, nullptr);
  EXPECT_EQ(rack->nRadius(), 0.05);
  const std::string text = Saved(f);
  EXPECT_NE(text.find("\n    pinionradius=0.05; clearance=1e-4; cstiff=2e6; cdiss=3e3; gearangle=20; frictionangle=4; "
                      "sectorangle1=-30; sectorangle2=45; "),
            std::string::npos)
      << text;
  TSpecialFrc g(&Model);
  ASSERT_EQ(Read(g, text), 0);
  EXPECT_EQ(Saved(g), text);

  TRackPinionForce copy(&Model);
  copy.ElAssign(rack, false);
  const std::string* texts[] = {&copy.PinionRadius, &copy.Clearance,     &copy.cStiffness,   &copy.cDamping,
                                &copy.GearAngle,    &copy.FrictionAngle, &copy.SectorAngle1, &copy.SectorAngle2};
  const char* expected[] = {"0.05", "1e-4", "2e6", "3e3", "20", "4", "-30", "45"};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(*texts[i], expected[i]);
  ExpectNear(copy.Vectors[1], TVector3(0, 0, 1), 0);

  TSpecialFrc h(&Model);
  EXPECT_EQ(Read(h, "name=\"r\"; type=rack;\n  gearratio=2;\n"), base::rcBadStatement);
  EXPECT_EQ(h.SFrcType(), sfrcRack);

  ASSERT_NE(rack->GetAnimatedNormal(1), nullptr);
  EXPECT_EQ(rack->GetAnimatedNormal(1)->Color(), 255u);
  ASSERT_NE(rack->GetAnimatedNormal(2), nullptr);
  EXPECT_EQ(rack->GetAnimatedNormal(2)->Color(), 0x800000u);
}

}  // namespace
