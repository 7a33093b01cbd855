// The rail wheelset sub-model of a vehicle: its kinds built from the
// library's templates, the picture and identifiers that follow its
// dimensions, the track template, and a vehicle that saves and reads back
// as it was written.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>

#include <unistd.h>

#include "base/LocalisedStrings.h"
#include "base/ReadUtil.h"
#include "base/Startup.h"
#include "graphics/GraphicObject.h"
#include "model/bodies/Body.h"
#include "model/forces/ForceElements.h"
#include "model/object/RailWheel.h"
#include "platform/Dialogs.h"

using namespace zq;
using namespace zq::graphics;
using model::TRailWheel;

namespace {

// The template wheels are steel discs about the lateral axis: an axle of
// radius 0.08 and length 2.2; per wheel a hub (radii 0.08..0.2, width 0.15)
// and a web (radii 0.2..0.525, width 0.03).
constexpr double Rho = 7800, Ra = 0.08, La = 2.2, Rh = 0.2, Th = 0.15, Rw = 0.525, Tw = 0.03;
constexpr double Pi = std::numbers::pi;
double AnnulusMass(double r1, double r2, double t) { return Rho * Pi * (r2 * r2 - r1 * r1) * t; }
// Axial moment of inertia of an annular disc.
double AnnulusAxial(double r1, double r2, double t) { return AnnulusMass(r1, r2, t) * (r1 * r1 + r2 * r2) / 2; }

class RailWheel : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
    oldClass = model::GraphicObjectRecordClass;
    oldAt = OwnerGraphicObjectAt;
    oldInertia = model::OwnerPictureInertia;
    InstallModelGraphicObjects();
    oldLibrary = base::LibraryDirectory;
    base::LibraryDirectory = std::string(ZQ_SOURCE_DIR) + "/data";
    oldHandler = platform::SetMessageHandler([this](const platform::TMessageRequest& R) {
      Shown.push_back(R.Text);
      platform::TMessageAnswer a;
      a.ModalResult = platform::mrOk;
      return a;
    });
    base0.SetName("Base0");
    oldBase0 = model::Base0Body;
    model::Base0Body = &base0;
  }
  void TearDown() override {
    model::Base0Body = oldBase0;
    platform::SetMessageHandler(oldHandler);
    base::LibraryDirectory = oldLibrary;
    model::GraphicObjectRecordClass = oldClass;
    OwnerGraphicObjectAt = oldAt;
    model::OwnerPictureInertia = oldInertia;
  }
  // A wheelset element in Vehicle, its kind chosen.
  TRailWheel* AddWheelset(model::TZQMBSObject& Vehicle, const std::string& Name, model::TRWheelType Kind) {
    auto* s = new model::TSubsystem(&Vehicle);
    s->SetName(Name);
    Vehicle.SubsList.Add(s);
    s->SetSubsType(model::ssRailWheel);
    s->SetSubsIdentifier(Name);
    auto* w = dynamic_cast<TRailWheel*>(s->SubSystem());
    if (w) w->SetRWheelType(Kind);
    return w;
  }
  static TGraphicElement* GE(TRailWheel& W, int GO, int Index) {
    auto* go = dynamic_cast<TGraphicObject*>(W.GOList.GetItem(GO));
    return go && Index < go->GECount() ? go->GEList[Index] : nullptr;
  }
  static double ScaleY(TRailWheel& W, int GO, int Index) {
    TGraphicElement* e = GE(W, GO, Index);
    return e ? std::get<IprfRec>(e->inpelem).ProfileScaleY : -1;
  }
  static std::string Y(TRailWheel& W, int GO, int Index) {
    TGraphicElement* e = GE(W, GO, Index);
    return e && e->ElementPosition ? e->ElementPosition->ro1[2] : "?";
  }
  static std::string R1(TRailWheel& W, int Index) {
    TGraphicElement* e = GE(W, 0, Index);
    return e ? std::get<ICylRec>(e->inpelem).r1 : "?";
  }
  static double Ident(TRailWheel& W, const char* Name) {
    model::TIdentifier* id = W.IdentifierList->FindByName(Name);
    return id ? id->Value() : -1;
  }
  static std::string Text(model::TZQMBSObject& M) {
    TStringList lines;
    M.Save(lines);
    std::string s;
    for (int i = 0; i < lines.Count(); ++i) s += lines[i] + "\n";
    return s;
  }

  std::vector<std::string> Shown;
  model::TBody base0;
  model::TBody* oldBase0 = nullptr;
  std::string oldLibrary;
  platform::TMessageHandler oldHandler;
  const base::TReadWriteElementClass* oldClass = nullptr;
  decltype(OwnerGraphicObjectAt) oldAt;
  decltype(model::OwnerPictureInertia) oldInertia;
};

// Each kind loads its template; radius and semi-base go into the field, the
// wheels of the picture and the template identifiers.
TEST_F(RailWheel, EachKindTakesItsDimensionsIntoPictureAndIdentifiers) {
  struct Case {
    model::TRWheelType Kind;
    std::vector<std::pair<int, int>> Wheels;  // (graphic object, element) drawn with the radius
    std::vector<std::pair<int, std::string>> WheelY;  // element of object 0 and its y after semi-base 0.75
  };
  const Case cases[] = {
      {model::rwtStandard, {{0, 1}, {0, 2}}, {{1, "0.75"}, {2, "-0.75"}}},
      {model::rwtIndependent, {{0, 1}, {1, 0}}, {{1, "0.75"}, {2, "-0.75"}}},
      {model::rwtSingleLeft, {{0, 1}}, {{1, "0.75"}}},
      {model::rwtSingleRight, {{0, 1}}, {{1, "-0.75"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(model::RWheelTypeWords[c.Kind]);
    model::TZQMBSObject vehicle;
    TRailWheel* w = AddWheelset(vehicle, "WS", c.Kind);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->RWheelType(), c.Kind) << ::testing::PrintToString(Shown);
    EXPECT_TRUE(vehicle.IsRailVehicle());
    EXPECT_EQ(vehicle.NumberOfRWheels(), 1);
    ASSERT_NE(w->WheelSimple(), nullptr);
    EXPECT_EQ(w->GetWheelRight() != nullptr, c.Kind == model::rwtIndependent);
    w->SetRadius(0.46);
    w->SetSemiBase(0.75);
    EXPECT_DOUBLE_EQ(w->GetRadius(), 0.46);
    EXPECT_DOUBLE_EQ(w->GetSemiBase(), 0.75);
    for (auto [go, e] : c.Wheels) EXPECT_DOUBLE_EQ(ScaleY(*w, go, e), 0.46) << go << "," << e;
    for (auto& [e, y] : c.WheelY) EXPECT_EQ(Y(*w, 0, e), y) << e;
    EXPECT_NEAR(Ident(*w, "rwheel"), 0.46, 1e-12);
    EXPECT_NEAR(Ident(*w, "wsemibase"), 0.75, 1e-12);
    EXPECT_DOUBLE_EQ(w->GetAxleLength(), 2.2);
  }
}

// A radius below 0.05 is refused by the field (which keeps its default) but
// drawn as given, and the identifier takes it too.
TEST_F(RailWheel, ASmallRadiusIsDrawnAsGivenWhileTheFieldKeepsItsDefault) {
  model::TZQMBSObject vehicle;
  TRailWheel* w = AddWheelset(vehicle, "WS", model::rwtStandard);
  ASSERT_NE(w, nullptr);
  w->SetRadius(0.01);
  EXPECT_DOUBLE_EQ(w->GetRadius(), 0.525);
  EXPECT_DOUBLE_EQ(ScaleY(*w, 0, 1), 0.01);
  EXPECT_DOUBLE_EQ(ScaleY(*w, 0, 2), 0.01);
  EXPECT_NEAR(Ident(*w, "rwheel"), 0.01, 1e-12);
  // A semi-base below 0.1: the field takes 0.79, the picture the value.
  w->SetSemiBase(0.05);
  EXPECT_DOUBLE_EQ(w->GetSemiBase(), 0.79);
  EXPECT_EQ(Y(*w, 0, 1), "0.05");
}

// Gears: one gear sits 0.05 beside its position; a second gear mirrors it.
TEST_F(RailWheel, GearsFollowPositionRadiusAndTheSecondGear) {
  model::TZQMBSObject vehicle;
  TRailWheel* w = AddWheelset(vehicle, "WS", model::rwtStandard);
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->GetGearPresented());
  EXPECT_FALSE(w->GetDoubleGear());
  w->SetGearRadius(0.4);
  EXPECT_EQ(R1(*w, 3), "0.4");
  EXPECT_EQ(R1(*w, 4), "0.005");
  w->SetDoubleGear(true);
  EXPECT_TRUE(w->GetDoubleGear());
  w->SetGearPosition(0.6);
  EXPECT_EQ(Y(*w, 0, 3), "0.65");
  EXPECT_EQ(Y(*w, 0, 4), "-0.55");
  w->SetGearPresented(false);
  EXPECT_FALSE(w->GetGearPresented());
  EXPECT_EQ(R1(*w, 3), "0.005");
  EXPECT_EQ(R1(*w, 4), "0.005");
  // A single wheel has its gear as element 2.
  model::TZQMBSObject other;
  TRailWheel* single = AddWheelset(other, "WS", model::rwtSingleRight);
  ASSERT_NE(single, nullptr);
  single->SetGearPosition(0.3);
  EXPECT_EQ(Y(*single, 0, 2), "-0.25");
  // Its axle length has no identifier of its own: 2.2 unless the template has one.
  EXPECT_DOUBLE_EQ(single->GetAxleLength(), 2.2);
}

// The template bodies carry the inertia of their stepped discs.
TEST_F(RailWheel, TemplateBodiesHaveTheInertiaOfTheirDiscs) {
  const double axleMass = Rho * Pi * Ra * Ra * La, axleAxial = axleMass * Ra * Ra / 2;
  const double wheelMass = AnnulusMass(Ra, Rh, Th) + AnnulusMass(Rh, Rw, Tw);
  const double wheelAxial = AnnulusAxial(Ra, Rh, Th) + AnnulusAxial(Rh, Rw, Tw);
  struct Case {
    model::TRWheelType Kind;
    double Mass, Axial;
  };
  const Case cases[] = {
      {model::rwtStandard, axleMass + 2 * wheelMass, axleAxial + 2 * wheelAxial},
      {model::rwtIndependent, axleMass / 2 + wheelMass, axleAxial / 2 + wheelAxial},
      {model::rwtSingleLeft, wheelMass, wheelAxial},
  };
  for (const Case& c : cases) {
    model::TZQMBSObject vehicle;
    TRailWheel* w = AddWheelset(vehicle, "WS", c.Kind);
    ASSERT_NE(w, nullptr);
    model::TBody* b = w->WheelSimple();
    ASSERT_NE(b, nullptr);
    EXPECT_NEAR(b->GetNumericInertia(0), c.Mass, 1e-6 * c.Mass) << model::RWheelTypeWords[c.Kind];
    EXPECT_NEAR(b->GetNumericInertia(2), c.Axial, 1e-6 * c.Axial) << model::RWheelTypeWords[c.Kind];
    if (c.Kind == model::rwtIndependent) {
      ASSERT_NE(w->GetWheelRight(), nullptr);
      EXPECT_NEAR(w->GetWheelRight()->GetNumericInertia(0), wheelMass, 1e-6 * wheelMass);
    }
  }
}

// A vehicle with a standard wheelset on rigid rails, on a test rig with
// rollers, saves, reads back and saves the same text; it stays a rail
// vehicle.
TEST_F(RailWheel, AVehicleWithAWheelsetSavesReadsAndSavesTheSameText) {
  std::string first;
  {
    model::TZQMBSObject vehicle;
    vehicle.SetName("Vehicle");
    TRailWheel* w = AddWheelset(vehicle, "WS1", model::rwtStandard);
    ASSERT_NE(w, nullptr);
    w->SetRadius(0.46);
    w->SetSemiBase(0.75);
    w->SetTrackTemplate(1);
    ASSERT_EQ(w->TrackTemplate(), 1) << ::testing::PrintToString(Shown);
    EXPECT_NE(w->GetElementByComment(numerics::etBody, "leftrail", false, false), nullptr);
    model::TBody* left = vehicle.AddBody("RollerL");
    model::TBody* right = vehicle.AddBody("RollerR");
    left->SetMassBody("500");
    right->SetMassBody("500");
    vehicle.SetRWTestRig(true);
    w->SetLeftRoller(left);
    w->SetRightRoller(right);
    vehicle.OnBodyListChanged();
    first = Text(vehicle);
  }
  EXPECT_NE(first.find("type=railvehicle;"), std::string::npos);
  EXPECT_NE(first.find("test_rig=true;"), std::string::npos);
  EXPECT_NE(first.find("type=railwheel;"), std::string::npos);
  EXPECT_NE(first.find("  wtype=6dof; go=;semibase=0.75; radius=0.46; \n"), std::string::npos) << first;
  EXPECT_NE(first.find("  track_template=\"Simple rigid rails\";\n"), std::string::npos);
  EXPECT_NE(first.find("  left_roller=\"RollerL\"; \n"), std::string::npos);
  EXPECT_NE(first.find("  right_roller=\"RollerR\"; \n"), std::string::npos);

  model::TZQMBSObject again;
  std::vector<int32_t> errors;
  auto oldHook = base::ReadErrorHook;
  base::ReadErrorHook = [&errors](int32_t Code, const std::string&, bool) { errors.push_back(Code); };
  const bool read = again.ReadFromString(first);
  base::ReadErrorHook = oldHook;
  ASSERT_TRUE(read) << ::testing::PrintToString(errors);
  again.OnBodyListChanged();
  ASSERT_EQ(again.SubsList.Count(), 1);
  auto* w = dynamic_cast<TRailWheel*>(again.SubsList[0]->SubSystem());
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->RWheelType(), model::rwtStandard);
  EXPECT_TRUE(w->InertialRail());
  EXPECT_EQ(w->LeftRoller(), again.GetBodyByName("RollerL"));
  EXPECT_TRUE(again.IsRailVehicle());
  EXPECT_EQ(Text(again), first);
}

// A kind word the program does not know fails the read at "type"; nothing
// of the sub-model's records lands in the owner.
TEST_F(RailWheel, AnUnknownKindWordFailsTheReadAndLeavesTheOwnerClean) {
  const std::string text =
      "with main; version=90 ;\n  type=mbs;  autogravity=true;  symbolic = false; size=1; scene=0; \n"
      "  objectidentifier=ZQObject;\nwith egravity; gravityz=-1; \n"
      "  with subs1; name=\"Pod\"; type=hovercraft; \n"
      "    ro1x=; ro1y=; ro1z=; ro2x=; ro2y=; ro2z=; \n    ident=pod; \n"
      "  with main;\n    type=mbs;  autogravity=true;  symbolic = false; size=1; scene=0; \n"
      "    objectidentifier=pod;\n  with egravity; gravityz=-1;\n"
      "  with body1; name=\"Inner\"; ppjoint=0; \n"
      "    m=1; ixx=1; ixy=; ixz=; iyy=1; iyz=; izz=1; rcx=; rcy=; rcz=; \n"
      "  with end;\n"
      "with end;\n";
  std::vector<int32_t> errors;
  auto oldHook = base::ReadErrorHook;
  base::ReadErrorHook = [&errors](int32_t Code, const std::string&, bool) { errors.push_back(Code); };
  model::TZQMBSObject model;
  EXPECT_FALSE(model.ReadFromString(text));
  base::ReadErrorHook = oldHook;
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors.front(), base::rcBadStatement);
  EXPECT_EQ(model.GetBodyByName("Inner"), nullptr);
  for (model::TSubsystem* s : model.SubsList) EXPECT_EQ(s->SubSystem(), nullptr);
  bool named = false;
  for (const std::string& s : Shown) named = named || (s.find("Pod") != std::string::npos && s.find("hovercraft") != std::string::npos);
  EXPECT_TRUE(named) << ::testing::PrintToString(Shown);
}

// A vehicle with a wheelset cannot become a simple model (1410); missing
// templates keep the wheelset as it was (10399, 389); track 0 takes the
// rails away.
TEST_F(RailWheel, RefusalsKeepTheOldStateAndTrackZeroRemovesTheRails) {
  model::TZQMBSObject vehicle;
  TRailWheel* w = AddWheelset(vehicle, "WS", model::rwtStandard);
  ASSERT_NE(w, nullptr);
  Shown.clear();
  EXPECT_FALSE(vehicle.CanChangeType(model::otMBSSimple));
  EXPECT_EQ(vehicle.ObjectType(), model::otRailVehicle);
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_EQ(Shown[0], base::LocalisedStrings(1410));


  // Rails on a sleeper come in as track elements; track 0 takes them away.
  w->SetTrackTemplate(2);
  EXPECT_EQ(w->TrackTemplate(), 2);
  EXPECT_NE(w->GetBodyByName("Sleeper"), nullptr);
  EXPECT_NE(w->GetBodyByName("LeftRail"), nullptr);
  w->SetTrackTemplate(0);
  EXPECT_EQ(w->TrackTemplate(), 0);
  EXPECT_EQ(w->GetBodyByName("Sleeper"), nullptr);
  EXPECT_EQ(w->GetBodyByName("LeftRail"), nullptr);
  ASSERT_NE(w->WheelSimple(), nullptr) << "the wheelset's own body stays";

  // A track name without a file: 389, the index stays.
  Shown.clear();
  w->SetTrackTemplate(TRailWheel::TrackTypeFromName("Floating rails"));
  EXPECT_EQ(w->TrackTemplate(), 0);
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_NE(Shown[0].find("Floating rails.mtt"), std::string::npos) << Shown[0];

  // Another kind without its template: 10399, the wheelset as it was.
  const std::filesystem::path empty = std::filesystem::temp_directory_path() / ("zq-rw-empty-" + std::to_string(::getpid()));
  std::filesystem::create_directories(empty);
  base::LibraryDirectory = empty.string();
  Shown.clear();
  w->SetRWheelType(model::rwtSingleLeft);
  EXPECT_EQ(w->RWheelType(), model::rwtStandard);
  ASSERT_NE(w->WheelSimple(), nullptr);
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_NE(Shown[0].find("Singleleft.wst"), std::string::npos) << Shown[0];
  std::filesystem::remove_all(empty);
}

// Two wheelsets sprung to a frame: switching inertial rails on one rebuilds
// both from their templates, and each spring holds the new wheel body.
TEST_F(RailWheel, InertialRailsRebuildEveryWheelsetAndTheSpringsKeepTheirBodies) {
  model::TZQMBSObject vehicle;
  TRailWheel* front = AddWheelset(vehicle, "Front", model::rwtStandard);
  TRailWheel* rear = AddWheelset(vehicle, "Rear", model::rwtIndependent);
  ASSERT_NE(front, nullptr);
  ASSERT_NE(rear, nullptr);
  model::TBody* frame = vehicle.AddBody("Frame");
  std::vector<model::TBFrc*> springs;
  for (TRailWheel* w : {front, rear}) {
    auto* f = new model::TBFrc(&vehicle);
    f->SetName("Spring" + w->Name());
    f->SetBody1(frame);
    f->SetBody2(w->WheelSimple());
    vehicle.BFrcList.Add(f);
    springs.push_back(f);
  }
  auto* rightSpring = new model::TBFrc(&vehicle);
  rightSpring->SetName("SpringRight");
  rightSpring->SetBody1(rear->GetWheelRight());
  rightSpring->SetBody2(frame);
  vehicle.BFrcList.Add(rightSpring);
  vehicle.OnBodyListChanged();

  front->SetInertialRail(true);
  EXPECT_TRUE(front->InertialRail());
  EXPECT_TRUE(rear->InertialRail()) << "every wheelset of the vehicle shares the setting";
  EXPECT_EQ(front->RWheelType(), model::rwtStandard);
  EXPECT_EQ(rear->RWheelType(), model::rwtIndependent);
  ASSERT_NE(front->WheelSimple(), nullptr);
  EXPECT_EQ(springs[0]->Body1(), frame);
  EXPECT_EQ(springs[0]->Body2(), front->WheelSimple());
  EXPECT_EQ(springs[1]->Body2(), rear->WheelSimple());
  EXPECT_EQ(rightSpring->Body1(), rear->GetWheelRight());
  EXPECT_EQ(rightSpring->Body2(), frame);

  front->SetInertialRail(false);
  EXPECT_FALSE(rear->InertialRail());
  EXPECT_EQ(springs[1]->Body2(), rear->WheelSimple());
}

// The bodies a rebuild makes anew take the handles of those they replace,
// so that what refers to a wheel body by its handle still finds it.
TEST_F(RailWheel, RebuiltWheelBodiesTakeTheHandlesOfTheFormerOnes) {
  model::TZQMBSObject vehicle;
  TRailWheel* front = AddWheelset(vehicle, "Front", model::rwtStandard);
  TRailWheel* rear = AddWheelset(vehicle, "Rear", model::rwtIndependent);
  ASSERT_NE(front, nullptr);
  ASSERT_NE(rear, nullptr);
  ASSERT_NE(rear->GetWheelRight(), nullptr);
  vehicle.OnBodyListChanged();
  const int32_t handles[3] = {front->WheelSimple()->Handle(), rear->WheelSimple()->Handle(),
                              rear->GetWheelRight()->Handle()};
  for (bool on : {true, false}) {
    front->SetInertialRail(on);
    vehicle.OnBodyListChanged();
    model::TBody* bodies[3] = {front->WheelSimple(), rear->WheelSimple(), rear->GetWheelRight()};
    for (int i = 0; i < 3; ++i) {
      ASSERT_NE(bodies[i], nullptr) << on << " " << i;
      EXPECT_EQ(bodies[i]->Handle(), handles[i]) << on << " " << i;
      EXPECT_EQ(vehicle.GetElementByHandle(numerics::etBody, handles[i]), bodies[i]) << on << " " << i;
    }
  }
}

// A flexible wheelset is emptied when inertial rails rebuild the vehicle's
// wheelsets: its flexible wheel (the first sub-model element) comes back
// whole, its first joint holds the wheel's first body, the vehicle's
// springs stay on that body under its handle, and the kind stays.
TEST_F(RailWheel, AFlexibleWheelsetKeepsItsWheelThroughAnInertialRailRebuild) {
  model::TZQMBSObject vehicle;
  vehicle.SetName("Vehicle");
  TRailWheel* front = AddWheelset(vehicle, "Front", model::rwtStandard);
  TRailWheel* rear = AddWheelset(vehicle, "Rear", model::rwtFlexible);
  ASSERT_NE(front, nullptr);
  ASSERT_NE(rear, nullptr);
  ASSERT_EQ(rear->RWheelType(), model::rwtFlexible);
  EXPECT_TRUE(Shown.empty()) << "a flexible wheelset without inertial rails needs no template";
  auto* tyreElement = new model::TSubsystem(rear);
  tyreElement->SetName("Tyre");
  rear->SubsList.Add(tyreElement);
  tyreElement->SetSubsType(model::ssMBSIncluded);
  tyreElement->SetSubsIdentifier("tyre");
  auto* tyre = dynamic_cast<model::TZQMBSObject*>(tyreElement->SubSystem());
  ASSERT_NE(tyre, nullptr);
  model::TBody* ring = tyre->AddBody("Ring");
  ring->SetMassBody("20");
  model::TModelJoint* seat = tyre->AddJoint("Seat");
  seat->SetBody1(&base0);
  model::TBody* frame = vehicle.AddBody("Frame");
  auto spring = [&](const std::string& Name, model::TBody* B1, model::TBody* B2) {
    auto* f = new model::TBFrc(&vehicle);
    f->SetName(Name);
    f->SetBody1(B1);
    f->SetBody2(B2);
    vehicle.BFrcList.Add(f);
    return f;
  };
  model::TBFrc* down = spring("Down", frame, ring);
  model::TBFrc* up = spring("Up", ring, frame);
  model::TBFrc* frontSpring = spring("FrontSpring", frame, front->WheelSimple());
  vehicle.OnBodyListChanged();
  const int32_t ringHandle = ring->Handle();
  const int32_t frontHandle = front->WheelSimple()->Handle();

  for (bool on : {true, false}) {
    SCOPED_TRACE(on ? "inertial rails on" : "inertial rails off");
    Shown.clear();
    front->SetInertialRail(on);
    EXPECT_EQ(rear->InertialRail(), on);
    EXPECT_EQ(rear->RWheelType(), model::rwtFlexible);
    ASSERT_EQ(rear->SubsList.Count(), 1);
    EXPECT_EQ(rear->SubsList[0], tyreElement);
    ASSERT_EQ(tyre->BodyList.Count(), 1);
    EXPECT_EQ(tyre->BodyList[0], ring);
    EXPECT_EQ(ring->Handle(), ringHandle);
    EXPECT_EQ(vehicle.GetElementByHandle(numerics::etBody, ringHandle), ring);
    EXPECT_EQ(seat->Body2(), ring);
    EXPECT_EQ(down->Body2(), ring);
    EXPECT_EQ(up->Body1(), ring);
    ASSERT_NE(front->WheelSimple(), nullptr);
    EXPECT_EQ(front->WheelSimple()->Handle(), frontHandle);
    EXPECT_EQ(frontSpring->Body2(), front->WheelSimple());
    EXPECT_EQ(vehicle.NumberOfRWheels(), 2);
    // The flexible kind has no template: with inertial rails the rebuild
    // says so (10399), and only then.
    ASSERT_EQ(Shown.size(), on ? 1u : 0u) << ::testing::PrintToString(Shown);
    if (on) EXPECT_NE(Shown[0].find("flexible"), std::string::npos) << Shown[0];
  }
  // The vehicle saves with its flexible wheelset and the wheel in it.
  const std::string text = Text(vehicle);
  EXPECT_NE(text.find("  wtype=flexible;"), std::string::npos) << text;
  EXPECT_NE(text.find("\"Ring\""), std::string::npos) << text;
}

// Choosing the flexible kind for a rigid wheelset empties it (there is no
// template): the vehicle's spring on the wheel body lets go of it instead of
// keeping a freed body, the vehicle stays a rail vehicle, and the wheelset
// saves as flexible and is named in the check.
TEST_F(RailWheel, ChoosingTheFlexibleKindEmptiesTheWheelsetAndFreesTheVehiclesHoldOnIt) {
  model::TZQMBSObject vehicle;
  vehicle.SetName("Vehicle");
  TRailWheel* w = AddWheelset(vehicle, "Front", model::rwtStandard);
  ASSERT_NE(w, nullptr);
  ASSERT_NE(w->WheelSimple(), nullptr);
  model::TBody* frame = vehicle.AddBody("Frame");
  auto* spring = new model::TBFrc(&vehicle);
  spring->SetName("Spring");
  spring->SetBody1(frame);
  spring->SetBody2(w->WheelSimple());
  vehicle.BFrcList.Add(spring);
  vehicle.OnBodyListChanged();
  Shown.clear();

  w->SetRWheelType(model::rwtFlexible);
  EXPECT_EQ(w->RWheelType(), model::rwtFlexible);
  ASSERT_EQ(spring->Body2(), nullptr) << "the spring kept the freed wheel body";
  EXPECT_EQ(spring->Body1(), frame);
  EXPECT_EQ(w->BodyList.Count(), 0);
  EXPECT_EQ(w->JointList.Count(), 0);
  EXPECT_EQ(w->GOList.Count(), 0);
  EXPECT_TRUE(Shown.empty()) << ::testing::PrintToString(Shown);
  EXPECT_TRUE(vehicle.IsRailVehicle());
  EXPECT_EQ(vehicle.GetBodyByName("Frame"), frame);
  const std::string text = Text(vehicle);
  EXPECT_NE(text.find("  wtype=flexible;"), std::string::npos) << text;
  TStringList lines;
  w->Verify(lines, "Front", w);
  bool named = false;
  for (int i = 0; i < lines.Count(); ++i) named |= lines[i].find(base::LocalisedStrings(10451)) != std::string::npos;
  EXPECT_TRUE(named);
}

// The vehicle answers the track its wheelsets run on: the first wheelset's
// track template; a model without wheelsets has none.
TEST_F(RailWheel, TheVehicleAnswersTheTrackTemplateOfItsFirstWheelset) {
  model::TZQMBSObject plain;
  EXPECT_EQ(plain.GetRailwayTrackTemplate(), 0);
  model::TZQMBSObject vehicle;
  TRailWheel* front = AddWheelset(vehicle, "Front", model::rwtStandard);
  TRailWheel* rear = AddWheelset(vehicle, "Rear", model::rwtStandard);
  ASSERT_NE(front, nullptr);
  ASSERT_NE(rear, nullptr);
  EXPECT_EQ(vehicle.GetRailwayTrackTemplate(), 0);
  front->SetTrackTemplate(2);
  ASSERT_EQ(front->TrackTemplate(), 2) << ::testing::PrintToString(Shown);
  rear->SetTrackTemplate(1);
  ASSERT_EQ(rear->TrackTemplate(), 1) << ::testing::PrintToString(Shown);
  EXPECT_EQ(vehicle.GetRailwayTrackTemplate(), 2);
  EXPECT_EQ(model::TrackTemplateNameList()[size_t(vehicle.GetRailwayTrackTemplate())], "Rails with sleeper");
}

// On a test rig a wheelset without its rollers is named in the check; a
// single wheel needs only the roller under it.
TEST_F(RailWheel, TheCheckNamesMissingRollersOnATestRig) {
  struct Case {
    model::TRWheelType Kind;
    bool Left, Right;  // rollers set
    std::vector<int> Messages;
  };
  const Case cases[] = {
      {model::rwtStandard, false, false, {10447, 10448}},
      {model::rwtStandard, true, false, {10448}},
      {model::rwtStandard, true, true, {}},
      {model::rwtSingleLeft, true, false, {}},
      {model::rwtSingleRight, false, false, {10448}},
  };
  for (const Case& c : cases) {
    model::TZQMBSObject vehicle;
    TRailWheel* w = AddWheelset(vehicle, "WS", c.Kind);
    ASSERT_NE(w, nullptr);
    vehicle.SetRWTestRig(true);
    if (c.Left) w->SetLeftRoller(vehicle.AddBody("RollerL"));
    if (c.Right) w->SetRightRoller(vehicle.AddBody("RollerR"));
    TStringList lines;
    w->Verify(lines, "WS", w);
    std::vector<int> found;
    for (int n : {10447, 10448, 10451})
      for (int i = 0; i < lines.Count(); ++i)
        if (lines[i].find(base::LocalisedStrings(n)) != std::string::npos) found.push_back(n);
    EXPECT_EQ(found, c.Messages) << model::RWheelTypeWords[c.Kind] << " " << c.Left << c.Right;
  }
}

}  // namespace
