// The rolling bearing sub-model: the tapered roller bearing built from the
// library's template, its rolling bodies rebuilt from "Z", the enabled
// degrees of freedom of their joints, copies, saves that read back as
// written, and templates or saved bearings that lack a piece.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>

#include <unistd.h>

#include "base/LocalisedStrings.h"
#include "base/ReadUtil.h"
#include "base/Startup.h"
#include "graphics/GraphicObject.h"
#include "model/bodies/Body.h"
#include "model/bodies/ElementaryTransformations.h"
#include "model/elements/Identifiers.h"
#include "model/joints/GeneralizedJoint.h"
#include "model/object/Bearing.h"
#include "platform/Dialogs.h"

using namespace zq;
using namespace zq::graphics;
using model::TBearing;
using model::TBearingData;

namespace {

constexpr double Pi = std::numbers::pi;
// The template's bearing: bore 25 mm, outside 52 mm, width 16.25 mm, 15
// rollers on the pitch diameter 38.5 mm, tilted by 7 degrees.
constexpr double Dm = 0.0385, Tilt = 7 * Pi / 180;
const std::filesystem::path TemplateFile =
    std::filesystem::path(ZQ_SOURCE_DIR) / "data" / "Bearing" / "TaperedRollerBearing" / "input.dat";

std::string ReadText(const std::filesystem::path& File) {
  std::ifstream in(File, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class Bearing : public ::testing::Test {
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
    if (!scratch.empty()) std::filesystem::remove_all(scratch);
  }
  // A bearing element in Model, its kind chosen.
  static TBearing* AddBearing(model::TZQMBSObject& Model, const std::string& Name,
                              model::TBearingType Kind = model::btTaperedRollerBearing) {
    auto* s = new model::TSubsystem(&Model);
    s->SetName(Name);
    Model.SubsList.Add(s);
    s->SetSubsType(model::ssBearing);
    s->SetSubsIdentifier(Name);
    auto* b = dynamic_cast<TBearing*>(s->SubSystem());
    if (b) b->SetBearingType(Kind);
    return b;
  }
  static std::string Text(model::TZQMBSObject& M) {
    TStringList lines;
    M.Save(lines);
    std::string s;
    for (int i = 0; i < lines.Count(); ++i) s += lines[i] + "\n";
    return s;
  }
  static std::vector<std::string> BodyNames(model::TZQMBSObject& M) {
    std::vector<std::string> names;
    for (model::TBody* b : M.BodyList) names.push_back(b->Name());
    return names;
  }
  static std::vector<std::string> RollerNames(int Count) {
    std::vector<std::string> names;
    for (int i = 1; i <= Count; ++i) names.push_back("Roller" + std::to_string(i));
    return names;
  }
  // Rollers 1..Count, then retainer, cup and inner race.
  static std::vector<std::string> Rebuilt(int Count) {
    std::vector<std::string> names = RollerNames(Count);
    for (const char* n : {"Retainer", "Cup", "InnerRace"}) names.push_back(n);
    return names;
  }
  static std::string Expression(model::TJoint* J) {
    model::TGeneralizedJoint* g = J ? J->GeneralizedData() : nullptr;
    if (!g || g->ETList.Count() < 2 || !g->ETList[1]->TtRt()) return "?";
    return g->ETList[1]->TtRt()->TimeFunction->sExpression;
  }
  // A library folder whose tapered roller template is the shipped one
  // changed by Edit.
  void LibraryWithTemplate(const std::function<void(std::string&)>& Edit) {
    scratch = std::filesystem::temp_directory_path() / ("zq-bearing-" + std::to_string(getpid()));
    std::filesystem::remove_all(scratch);
    std::filesystem::create_directories(scratch / "Bearing" / "TaperedRollerBearing");
    std::string text = ReadText(TemplateFile);
    if (Edit) Edit(text);
    std::ofstream(scratch / "Bearing" / "TaperedRollerBearing" / "input.dat", std::ios::binary) << text;
    base::LibraryDirectory = scratch.string();
  }
  // Reads Text into Model; the read errors met.
  static std::vector<int32_t> Read(model::TZQMBSObject& Model, const std::string& Text, bool& Ok) {
    std::vector<int32_t> errors;
    auto oldHook = base::ReadErrorHook;
    base::ReadErrorHook = [&errors](int32_t Code, const std::string&, bool) { errors.push_back(Code); };
    Ok = Model.ReadFromString(Text);
    base::ReadErrorHook = oldHook;
    Model.OnBodyListChanged();
    return errors;
  }

  std::vector<std::string> Shown;
  model::TBody base0;
  model::TBody* oldBase0 = nullptr;
  std::string oldLibrary;
  std::filesystem::path scratch;
  platform::TMessageHandler oldHandler;
  const base::TReadWriteElementClass* oldClass = nullptr;
  decltype(OwnerGraphicObjectAt) oldAt;
  decltype(model::OwnerPictureInertia) oldInertia;
};

}  // namespace

// The tapered roller kind loads the template and rebuilds it with Z = 15
// rollers at the front of the lists, each on the retainer at i * 2 pi / Z.
TEST_F(Bearing, TheTemplateIsRebuiltWithZRollersAroundTheAxis) {
  model::TZQMBSObject model;
  model.SetName("Machine");
  TBearing* b = AddBearing(model, "Brg");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->BearingType(), model::btTaperedRollerBearing) << ::testing::PrintToString(Shown);
  TBearingData* d = b->Data();
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(dynamic_cast<model::TTaperedRollerBearing*>(d));
  EXPECT_EQ(b->Name(), "Brg");
  EXPECT_EQ(BodyNames(*b), Rebuilt(15));
  EXPECT_EQ(d->GetNRollingBodies(), 15);
  EXPECT_NE(d->GetRollingBody(0), nullptr);
  EXPECT_EQ(d->GetRollingBody(15), nullptr);  // the retainer
  ASSERT_EQ(b->JointList.Count(), 18);
  EXPECT_EQ(b->JointList[15]->Name(), "jRetainer");
  EXPECT_EQ(b->JointList[15]->Body1(), d->CupBody);
  EXPECT_EQ(b->JointList[16]->Body1(), b->GetBodyByName("Base0"));
  EXPECT_EQ(b->JointList[17]->Name(), "jInnerRace");
  EXPECT_EQ(b->JointList[17]->UserWeight, 1000);
  // The retainer turns in the cup about the bearing axis only.
  model::TGeneralizedJoint* cage = b->JointList[15]->GeneralizedData();
  ASSERT_NE(cage, nullptr);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(cage->GetEnabled(k), k == 3) << k;

  // The data items: the template's identifiers, 11 of them.
  EXPECT_EQ(d->DataCount(), 11);
  const std::vector<std::pair<int, double>> values = {{0, 15},     {1, 0.052},  {2, 0.025},  {3, 0.0385},
                                                      {4, 0.01625}, {5, 14},     {6, 0.0065}, {7, 0.011},
                                                      {8, 0.013},  {9, 0.015},  {10, 0.008125}};
  for (auto [index, value] : values) EXPECT_DOUBLE_EQ(d->GetDataValue(index), value) << index;
  EXPECT_EQ(d->DataComments[2], "Bore diameter d");
  EXPECT_EQ(d->DataComments[0], "Number of rolling bodies Z");

  b->CalcSystemPosition(false, nullptr);
  for (int i = 0; i < 15; ++i) {
    model::TJoint* j = b->JointList[i];
    EXPECT_EQ(j->Name(), "jRoller" + std::to_string(i + 1));
    EXPECT_EQ(j->Body1(), d->RetainerBody);
    EXPECT_EQ(j->Body2(), b->BodyList[i]);
    EXPECT_EQ(Expression(j), std::to_string(i) + "*2*pi/Z");
    const double angle = i * 2 * Pi / 15;
    const numerics::TVector3& r = b->BodyList[i]->Position;
    EXPECT_NEAR(r[1], Dm / 2 * std::cos(angle), 1e-12) << i;
    EXPECT_NEAR(r[2], Dm / 2 * std::sin(angle), 1e-12) << i;
    EXPECT_NEAR(r[3], 0.0, 1e-12) << i;
    // The roller's axis: tilted by 7 degrees out of the bearing axis, in
    // the plane of the axis and the roller's radius.
    const numerics::TVector3 axis = b->BodyList[i]->Orientation * numerics::TVector3(0, 0, 1);
    EXPECT_NEAR(axis[3], std::cos(Tilt), 1e-12) << i;
    EXPECT_NEAR(std::fabs(axis[1] * std::cos(angle) + axis[2] * std::sin(angle)), std::sin(Tilt), 1e-12) << i;
    EXPECT_NEAR(-axis[1] * std::sin(angle) + axis[2] * std::cos(angle), 0.0, 1e-12) << i;
  }
  EXPECT_TRUE(Shown.empty()) << ::testing::PrintToString(Shown);
}

// Z = 15 -> 8 -> 15: the rollers are rebuilt, named from 1, cup, inner
// race and retainer stay; Z = 3 gives the three expressions of the Part.
TEST_F(Bearing, ChangingTheNumberOfRollersKeepsTheRings) {
  model::TZQMBSObject model;
  TBearing* b = AddBearing(model, "Brg");
  ASSERT_NE(b, nullptr);
  TBearingData* d = b->Data();
  ASSERT_NE(d, nullptr);
  model::TBody* cup = d->CupBody;
  for (int z : {8, 15, 3}) {
    d->SetDataValue(0, z);
    d->SetNRollingBodies(z);
    EXPECT_EQ(BodyNames(*b), Rebuilt(z)) << z;
    EXPECT_EQ(b->JointList.Count(), z + 3) << z;
    EXPECT_EQ(b->GetBodyByName("Cup"), cup);
    for (int i = 0; i < z; ++i) EXPECT_EQ(Expression(b->JointList[i]), std::to_string(i) + "*2*pi/Z") << z;
  }
  b->CalcSystemPosition(false, nullptr);
  const numerics::TVector3& third = b->BodyList[2]->Position;
  EXPECT_NEAR(std::atan2(third[2], third[1]), -2 * Pi / 3, 1e-12);  // 2 * 2 pi / 3, in (-pi, pi]
}

// Rolling bodies that no longer stand first (moved by an edit) are the ones
// replaced: the cup, the inner race and the retainer keep their places.
TEST_F(Bearing, RollersThatDoNotStandFirstAreReplacedWhereTheyStand) {
  model::TZQMBSObject model;
  TBearing* b = AddBearing(model, "Brg");
  ASSERT_NE(b, nullptr);
  TBearingData* d = b->Data();
  ASSERT_NE(d, nullptr);
  // The rings and their joints to the front.
  for (int k = 0; k < 3; ++k) {
    b->BodyList.Move(b->BodyList.Count() - 1, 0);
    b->JointList.Move(b->JointList.Count() - 1, 0);
  }
  b->OnBodyListChanged();
  ASSERT_EQ(b->BodyList[0]->Name(), "Retainer");
  d->SetNRollingBodies(4);
  std::vector<std::string> expected = RollerNames(4);
  for (const char* n : {"Retainer", "Cup", "InnerRace"}) expected.push_back(n);
  EXPECT_EQ(BodyNames(*b), expected);
  ASSERT_EQ(b->JointList.Count(), 7);
  EXPECT_EQ(b->JointList[4]->Name(), "jRetainer");
  EXPECT_EQ(b->JointList[4]->Body2(), d->RetainerBody);
  EXPECT_EQ(b->JointList[5]->Body2(), d->CupBody);
}

// The six flags of the rolling bodies' joints: flag 3 drives degree 5, flag
// 5 degree 3, the others their own.
TEST_F(Bearing, EnabledDegreesOfFreedomReachEveryRollerJoint) {
  model::TZQMBSObject model;
  TBearing* b = AddBearing(model, "Brg");
  ASSERT_NE(b, nullptr);
  TBearingData* d = b->Data();
  ASSERT_NE(d, nullptr);
  const int mapped[6] = {0, 1, 2, 5, 4, 3};
  for (int flag = 0; flag < 6; ++flag) {
    d->SetEnabledDOF(flag, false);
    EXPECT_FALSE(d->GetEnabledDOF(flag));
    for (int i = 0; i < 15; ++i) {
      model::TGeneralizedJoint* g = b->JointList[i]->GeneralizedData();
      ASSERT_NE(g, nullptr);
      for (int dof = 0; dof < 6; ++dof) EXPECT_EQ(g->GetEnabledDOF(dof), dof != mapped[flag]) << flag << " " << dof;
    }
    ASSERT_NE(d->RollingBodyJoint, nullptr);
    EXPECT_FALSE(d->RollingBodyJoint->GeneralizedData()->GetEnabledDOF(mapped[flag]));
    d->SetEnabledDOF(flag, true);
  }
  // New rollers take the pattern's flags.
  d->SetEnabledDOF(3, false);
  d->SetNRollingBodies(4);
  EXPECT_FALSE(b->JointList[3]->GeneralizedData()->GetEnabledDOF(5));
  EXPECT_TRUE(b->JointList[3]->GeneralizedData()->GetEnabledDOF(3));
}

// A model with a bearing saves, reads and saves the same text; the rollers
// are rebuilt from "Z" after the read.
TEST_F(Bearing, AModelWithABearingSavesReadsAndSavesTheSameText) {
  std::string first;
  {
    model::TZQMBSObject machine;
    machine.SetName("Machine");
    TBearing* b = AddBearing(machine, "Brg");
    ASSERT_NE(b, nullptr);
    b->Data()->SetEnabledDOF(3, false);
    machine.OnBodyListChanged();
    first = Text(machine);
  }
  EXPECT_NE(first.find("with subs1; name=\"Brg\"; type=bearing; \n"), std::string::npos) << first;
  // The bearing's lines stand ahead of its model, indented as the record's.
  EXPECT_NE(first.find("\n    bearingtype = tapered_roller;\n    enabled_dof=1,1,1,0,1,1,;\n  with main;"),
            std::string::npos);
  EXPECT_NE(first.find("name=\"Roller15\""), std::string::npos);

  model::TZQMBSObject again;
  bool ok = false;
  const std::vector<int32_t> errors = Read(again, first, ok);
  ASSERT_TRUE(ok) << ::testing::PrintToString(errors);
  ASSERT_EQ(again.SubsList.Count(), 1);
  auto* b = dynamic_cast<TBearing*>(again.SubsList[0]->SubSystem());
  ASSERT_NE(b, nullptr);
  ASSERT_NE(b->Data(), nullptr);
  EXPECT_EQ(b->BearingType(), model::btTaperedRollerBearing);
  EXPECT_EQ(BodyNames(*b), Rebuilt(15));
  EXPECT_FALSE(b->Data()->GetEnabledDOF(3));
  EXPECT_FALSE(b->JointList[0]->GeneralizedData()->GetEnabledDOF(5));
  EXPECT_EQ(Text(again), first);

  // A saved bearing whose "Z" says 6 comes back with six rollers.
  std::string six = first;
  const size_t z = six.find("cnst=(Z# 15#");
  ASSERT_NE(z, std::string::npos);
  six.replace(z, 12, "cnst=(Z# 6#");
  model::TZQMBSObject fewer;
  Read(fewer, six, ok);
  ASSERT_TRUE(ok);
  auto* f = dynamic_cast<TBearing*>(fewer.SubsList[0]->SubSystem());
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(BodyNames(*f), Rebuilt(6));
}

// "enabled_dof" needs six numbers; unknown kinds and keys change nothing.
TEST_F(Bearing, TheRecordKeysTakeOnlyWhatTheyKnow) {
  struct Case {
    const char* Key;
    const char* Value;
    std::array<bool, 6> Flags;
    model::TBearingType Kind;
  };
  const Case cases[] = {
      {"enabled_dof", "1,1,1,0,1,1,", {true, true, true, false, true, true}, model::btNone},
      {"enabled_dof", "0,0,0,0,0,0", {false, false, false, false, false, false}, model::btNone},
      {"enabled_dof", "0,0,0,0,0,", {true, true, true, true, true, true}, model::btNone},
      {"enabled_dof", "2,0,1,1,1,1,7,", {true, false, true, true, true, true}, model::btNone},
      {"bearingtype", "tapered_roller", {true, true, true, true, true, true}, model::btTaperedRollerBearing},
      {"bearingtype", "ball", {true, true, true, true, true, true}, model::btNone},
      {"diameter", "3", {true, true, true, true, true, true}, model::btNone},
  };
  for (const Case& c : cases) {
    TBearing b;
    int32_t err = 0;
    EXPECT_TRUE(b.ReadParameter(c.Key, c.Value, err)) << c.Key;
    EXPECT_EQ(err, 0);
    EXPECT_EQ(b.hEnabledDOF, c.Flags) << c.Key << "=" << c.Value;
    EXPECT_EQ(b.BearingType(), c.Kind) << c.Key << "=" << c.Value;
  }
}

TEST_F(Bearing, TrailingDigitsAreRemoved) {
  const std::pair<const char*, const char*> cases[] = {
      {"12", ""}, {"Roller12", "Roller"}, {"jRoller1", "jRoller"}, {"Cup", "Cup"}, {"a1b2", "a1b"}, {"", ""}};
  for (auto [name, expected] : cases) EXPECT_EQ(TBearingData::RemoveTailDigits(name), expected) << name;
}

// The double-row kind has no data class: the bearing is emptied and keeps
// no data object.
TEST_F(Bearing, TheDoubleRowKindEmptiesTheBearing) {
  model::TZQMBSObject model;
  TBearing* b = AddBearing(model, "Brg");
  ASSERT_NE(b, nullptr);
  ASSERT_GT(b->BodyList.Count(), 0);
  b->SetBearingType(model::btTaperedRollerBearingDblRow);
  EXPECT_EQ(b->BearingType(), model::btTaperedRollerBearingDblRow);
  EXPECT_EQ(b->Data(), nullptr);
  EXPECT_EQ(b->BodyList.Count(), 0);
  EXPECT_EQ(b->JointList.Count(), 0);
}

// A missing template leaves the kind and an empty data object; a template
// without a piece, the joint or an identifier falls back to no kind.
TEST_F(Bearing, TemplatesThatCannotBeTakenApart) {
  {
    LibraryWithTemplate(nullptr);
    std::filesystem::remove(scratch / "Bearing" / "TaperedRollerBearing" / "input.dat");
    model::TZQMBSObject model;
    TBearing* b = AddBearing(model, "Brg");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->BearingType(), model::btTaperedRollerBearing);
    ASSERT_NE(b->Data(), nullptr);
    EXPECT_EQ(b->Data()->GetNRollingBodies(), 0);
    EXPECT_EQ(b->BodyList.Count(), 0);
  }
  const std::pair<const char*, const char*> damages[] = {
      {"comments=\"retainer\";", "comments=\"cage\";"},
      {"comments=\"RollingBody\";", "comments=\"roller\";"},
      {"bd1=\"Retainer\"; bd2=\"Roller1\";", "bd1=\"Cup\"; bd2=\"Roller1\";"},
      {"cnst=(Alpha#", "cnst=(Alfa#"},
  };
  for (auto [from, to] : damages) {
    LibraryWithTemplate([&](std::string& T) {
      const size_t at = T.find(from);
      ASSERT_NE(at, std::string::npos) << from;
      T.replace(at, std::strlen(from), to);
    });
    model::TZQMBSObject model;
    TBearing* b = AddBearing(model, "Brg");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->BearingType(), model::btNone) << to;
    EXPECT_EQ(b->Data(), nullptr) << to;
    EXPECT_EQ(b->BodyList.Count(), 0) << to;
  }
}

// A saved bearing that lacks the roller joint or an identifier keeps its
// bodies: the next save still holds them.
TEST_F(Bearing, ASavedBearingThatCannotBeTakenApartKeepsItsBodies) {
  std::string saved;
  {
    model::TZQMBSObject machine;
    AddBearing(machine, "Brg");
    saved = Text(machine);
  }
  const std::pair<const char*, const char*> damages[] = {
      {"cnst=(Dw#", "cnst=(Dwx#"},
      {"bd1=\"Retainer\"; bd2=\"Roller1\";", "bd1=\"Cup\"; bd2=\"Roller1\";"},
  };
  for (auto [from, to] : damages) {
    std::string text = saved;
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, std::strlen(from), to);
    model::TZQMBSObject again;
    bool ok = false;
    Read(again, text, ok);
    ASSERT_TRUE(ok) << to;
    auto* b = dynamic_cast<TBearing*>(again.SubsList[0]->SubSystem());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(BodyNames(*b), Rebuilt(15)) << to;
    EXPECT_EQ(b->JointList.Count(), 18) << to;
    const std::string next = Text(again);
    for (const char* body : {"\"Cup\"", "\"InnerRace\"", "\"Retainer\"", "\"Roller1\"", "\"Roller15\""})
      EXPECT_NE(next.find(std::string("name=") + body), std::string::npos) << to << " " << body;
  }
}

// A copy has as many rollers and the same flags; the model counts bearings
// of included sub-models and says it has one.
TEST_F(Bearing, CopiesAndCounts) {
  model::TZQMBSObject machine;
  TBearing* b = AddBearing(machine, "Brg");
  ASSERT_NE(b, nullptr);
  b->Data()->SetDataValue(0, 9);
  b->Data()->SetNRollingBodies(9);
  b->Data()->SetEnabledDOF(0, false);
  b->Data()->SetEnabledDOF(5, false);

  model::TBearing copy(&machine);
  copy.SetElOwner(&machine);
  copy.ElAssign(b, false);
  ASSERT_NE(copy.Data(), nullptr);
  EXPECT_EQ(copy.BearingType(), model::btTaperedRollerBearing);
  EXPECT_EQ(copy.Data()->GetNRollingBodies(), 9);
  EXPECT_EQ(BodyNames(copy), Rebuilt(9));
  for (int k = 0; k < 6; ++k) EXPECT_EQ(copy.Data()->GetEnabledDOF(k), k != 0 && k != 5) << k;
  EXPECT_FALSE(copy.JointList[0]->GeneralizedData()->GetEnabledDOF(3));

  EXPECT_EQ(machine.ElementCount(numerics::etBearing, true, true), 1);
  EXPECT_TRUE(machine.BearingPresented());
  model::TZQMBSObject plant;
  plant.SetName("Plant");
  auto* inner = new model::TMBSSubsystem(&plant);
  plant.AddSubsystem("Gearbox", inner)->OwnsSubSystem = true;
  AddBearing(*inner, "B1");
  AddBearing(*inner, "B2");
  EXPECT_EQ(plant.ElementCount(numerics::etBearing, true, true), 2);
  EXPECT_TRUE(plant.BearingPresented());
  model::TZQMBSObject plain;
  EXPECT_FALSE(plain.BearingPresented());
  EXPECT_EQ(plain.ElementCount(numerics::etBearing, true, true), 0);
}
