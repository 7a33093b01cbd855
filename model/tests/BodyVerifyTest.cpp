#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/CheckLabels.h"
#include "base/LocalisedStrings.h"
#include "model/bodies/Body.h"
#include "model/elements/Identifiers.h"
#include "model/elements/InputOptions.h"
#include "model/joints/Joint.h"
#include "model/joints/SixDofJoint.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/Format.h"

using namespace zq;
using namespace zq::model;

namespace {

class BodyVerify : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
  }
  void TearDown() override { InputOptions.reset(); }
  static std::vector<std::string> Check(TBody& Body) {
    TStringList lines;
    Body.Verify(lines, "B", &Body);
    std::vector<std::string> out;
    for (int i = 0; i < lines.Count(); ++i) {
      EXPECT_EQ(lines.Objects(i), &Body);
      out.push_back(lines[i]);
    }
    return out;
  }
  static std::string Line(int Word, const std::string& Text) {
    return base::LocalisedLabel(Word) + ": B - " + Text;
  }
  static std::string Moment(char Axis) {
    std::string t = base::LocalisedStrings(259);
    t.replace(t.find("%s"), 2, std::string(1, Axis));
    return t;
  }
};

TEST_F(BodyVerify, ZeroInertiaAndMissingPictureByKind) {
  InputOptions = std::make_unique<TInputOptions>();
  InputOptions->ZeroMassIsError = true;
  InputOptions->ZeroInertiaMomentIsError = false;
  const std::string mass = Line(272, base::LocalisedStrings(258));
  const std::string x = Line(271, Moment('X')), y = Line(271, Moment('Y')), z = Line(271, Moment('Z'));
  const std::string picture = Line(271, base::LocalisedStrings(270));
  struct Case {
    TbdType Kind;
    std::vector<std::string> Lines;
  };
  const Case cases[] = {
      {bdGeneral, {mass, x, y, z, picture}},
      {bdRWSimple, {mass, x, z}},
      {bdRWHyrostat, {y, picture}},
      {bdRWRight, {y, picture}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.Kind));
    TBody body;
    body.SetName("B");
    body.InTree = true;
    body.SetBodyType(c.Kind);
    EXPECT_EQ(Check(body), c.Lines);
  }
}

TEST_F(BodyVerify, FilledInertiaRailsAndWordsWithoutOptions) {
  TBody body;
  body.SetName("B");
  body.InTree = true;
  body.SetMassBody("2");
  body.SetIXBody("1");
  body.SetIYBody("0");
  body.SetIZBody("3");
  body.Comments = "LeftRail";
  // Without input options both words stay empty.
  EXPECT_EQ(Check(body), std::vector<std::string>{": B - " + Moment('Y')});
  body.SetIYBody("1");
  EXPECT_TRUE(Check(body).empty());
  body.Comments = "rail";
  EXPECT_EQ(Check(body), std::vector<std::string>{Line(271, base::LocalisedStrings(270))});
}

TEST_F(BodyVerify, AJointWithoutFreedomToTheBaseSilencesTheZeroInertiaChecks) {
  InputOptions = std::make_unique<TInputOptions>();
  TBody base;
  base.SetName("Base0");
  TBody* oldBase = Base0Body;
  Base0Body = &base;
  TBody body, other;
  body.SetName("B");
  body.InTree = true;
  other.SetName("O");
  // Five lines: mass, three moments, picture.
  EXPECT_EQ(Check(body).size(), 5u);  // no adjusted joint

  // The body outside the tree gets that line only, never inertia lines.
  struct Case {
    const char* what;
    TBody *body1, *body2;
    bool fixed, inTree;
    size_t lines;
    bool zero;
  } cases[] = {
      {"fixed to the base, body 1 the base, in the tree", &base, &body, true, true, 0, true},
      {"fixed to the base as body 2", &body, &base, true, false, 1, true},
      {"fixed to another body", &other, &body, true, true, 0, true},
      {"free to the base", &base, &body, false, true, 5, false},
      {"free to another body", &other, &body, false, true, 5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TJoint joint(nullptr);
    joint.SetElementType(jtSixDof);
    if (c.fixed) static_cast<T6DofJoint*>(joint.JointData())->MakeAllETDisabled();
    joint.SetBody1(c.body1);
    joint.SetBody2(c.body2);
    body.AdjustedJoint = &joint;
    body.InTree = c.inTree;
    EXPECT_EQ(Check(body).size(), c.lines);
    EXPECT_EQ(body.BodyData()->CanHaveZeroInertia(), c.zero);
    body.AdjustedJoint = nullptr;
  }
  // A finite-element model allows zero inertia with any adjusted joint.
  TZQMBSObject fem;
  fem.isFemObject = true;
  TBody* member = fem.AddBody("M");
  TJoint free(&fem);
  free.SetElementType(jtSixDof);
  free.SetBody1(&other);
  free.SetBody2(member);
  member->AdjustedJoint = &free;
  EXPECT_TRUE(member->BodyData()->CanHaveZeroInertia());
  member->AdjustedJoint = nullptr;
  Base0Body = oldBase;
}

TEST_F(BodyVerify, ContactSurfaceWithoutGraphicElements) {
  TZQMBSObject model;
  TBody* body = model.AddBody("Wheel");
  body->SetMassBody("1");
  body->SetIXBody("1");
  body->SetIYBody("1");
  body->SetIZBody("1");
  body->Comments = "leftrail";
  const std::string head = base::LocalisedLabel(272) + ": " + base::LocalisedStrings(262) + " Wheel - ";
  body->InTree = true;
  EXPECT_TRUE(Check(*body).empty());
  // A contact surface whose picture has no graphic elements.
  model.GOList.Add(new TModelGraphicObject(&model));
  body->SetContactGOIndex(0);
  ASSERT_EQ(body->ContactGOIndex(), 0);
  EXPECT_EQ(Check(*body), std::vector<std::string>{head + base::LocalisedStrings(1501)});
}

// Only bodies that a chain of joints ties to the base are in the kinematic
// tree; every other body is reported, with the body as the line's object.
TEST_F(BodyVerify, BodiesOutsideTheKinematicTreeAreReported) {
  TBody base;
  base.SetName("Base0");
  struct TRestore {
    TBody* Old = Base0Body;
    ~TRestore() { Base0Body = Old; }
  } restore;
  Base0Body = &base;
  TZQMBSObject model;
  auto body = [&](const std::string& Name) {
    TBody* b = model.AddBody(Name);
    b->SetMassBody("1");
    b->SetIXBody("1");
    b->SetIYBody("1");
    b->SetIZBody("1");
    b->Comments = "leftrail";  // no picture needed
    return b;
  };
  auto link = [&](const std::string& Name, TBody* B1, TBody* B2) {
    TJoint* j = model.AddJoint(Name);
    j->SetElementType(jtGeneral);
    j->SetBody1(B1);
    j->SetBody2(B2);
    j->UserWeight = 1;
  };
  TBody* held = body("held");
  TBody* own = body("own");
  TBody* chained = body("chained");
  TBody* loose = body("loose");
  TBody* pair1 = body("pair1");
  TBody* pair2 = body("pair2");
  own->CreateBodyJoint();
  link("j1", &base, held);
  link("j2", held, chained);
  link("j3", pair1, pair2);  // joined to each other, not to the base
  model.CalcTree(false);

  auto notInTree = [](const std::string& Name) {
    return base::LocalisedLabel(272) + ": " + base::LocalisedStrings(262) + " " + Name + " - " +
           base::LocalisedStrings(241);
  };
  ASSERT_EQ(base::LocalisedStrings(241).find("%s"), std::string::npos);
  for (TBody* b : {held, own, chained}) EXPECT_TRUE(Check(*b).empty()) << b->Name();
  for (TBody* b : {loose, pair1, pair2})
    EXPECT_EQ(Check(*b), std::vector<std::string>{notInTree(b->Name())}) << b->Name();

  // The model's check carries the lines and is not passed.
  TStringList lines;
  model.Verify(lines, "car", nullptr);
  std::vector<std::string> found;
  for (int i = 0; i < lines.Count(); ++i)
    if (lines[i].find(base::LocalisedStrings(241)) != std::string::npos) {
      found.push_back(lines[i]);
      EXPECT_TRUE(lines.Objects(i) == loose || lines.Objects(i) == pair1 || lines.Objects(i) == pair2);
    }
  EXPECT_EQ(found, (std::vector<std::string>{notInTree("loose"), notInTree("pair1"), notInTree("pair2")}));
  // The error word opens the line as a word of its own: the general error
  // text's place for an argument is not carried into the line.
  for (const std::string& line : found) {
    EXPECT_EQ(line.find('%'), std::string::npos) << line;
    EXPECT_EQ(line.find(' '), line.find(": ") + 1) << line;
  }
  EXPECT_FALSE(model.DataOK);
  // A joint to the base brings the loose body into the tree.
  link("j4", &base, loose);
  model.CalcTree(false);
  EXPECT_TRUE(Check(*loose).empty());
}

// A number typed into the editor is a text over the model's identifiers,
// stored as typed. One that evaluates to no finite number (a division by 0,
// which a formula takes as 0, an overflow) would run as 0 or as an infinity
// or a NaN: the check refuses
// it with one line naming the body and the key. Divisions whose divisors are
// not 0 and numbers near the largest pass.
TEST_F(BodyVerify, TypedNumbersThatEvaluateToNoFiniteNumberAreErrors) {
  TZQMBSObject model;
  TIdentifierList& idents = *model.IdentifierList;
  idents.AddIdentifier("a", 2, true, posLast, "");
  idents.AddIdentifierExpression("b", "a-2", "", true);
  idents.RefreshNumeric();
  TBody* body = model.AddBody("B");
  body->InTree = true;
  body->Comments = "leftrail";  // no picture needed
  using TSet = void (TBody::*)(const std::string&);
  struct TKey {
    const char* Key;
    TSet Set;
    const char* Good;
  };
  const TKey keys[] = {{"m", &TBody::SetMassBody, "2"},       {"ixx", &TBody::SetIXBody, "1"},
                       {"iyy", &TBody::SetIYBody, "1"},       {"izz", &TBody::SetIZBody, "1"},
                       {"ixy", &TBody::SetIXYBody, ""},       {"ixz", &TBody::SetIXZBody, ""},
                       {"iyz", &TBody::SetIYZBody, ""},       {"rcx", &TBody::SetCXBody, ""},
                       {"rcy", &TBody::SetCYBody, ""},        {"rcz", &TBody::SetCZBody, ""}};
  auto fill = [&] {
    for (const TKey& k : keys) (body->*k.Set)(k.Good);
  };
  fill();
  ASSERT_TRUE(Check(*body).empty());
  const char* const bad[] = {"1/0",          "2+3/(1-1)", "a/b", "0.1*a/(a-2)", "1e300*1e300",
                             "-1e300*1e300", "1e300*1e300-1e300*1e300", "1e308*10"};
  for (const TKey& k : keys)
    for (const char* text : bad) {
      SCOPED_TRACE(std::string(k.Key) + "=" + text);
      fill();
      (body->*k.Set)(text);
      EXPECT_EQ(Check(*body), std::vector<std::string>{Line(272, Format(base::LocalisedStrings(90511), {k.Key}))});
    }
  // m = 4 / 2, Ixx = 2 * 2 / (0 + 2), the centre at -1e-300 * 5e299 = -0.5.
  for (const auto& [set, text] : {std::pair{&TBody::SetMassBody, "4/a"}, {&TBody::SetIXBody, "a*a/(b+2)"},
                                  {&TBody::SetCZBody, "-1e-300*5e299"}, {&TBody::SetMassBody, "1e308"}}) {
    SCOPED_TRACE(text);
    fill();
    (body->*set)(text);
    EXPECT_TRUE(Check(*body).empty());
  }
  // The model's check carries the line and is not passed.
  fill();
  body->SetMassBody("a/b");
  TStringList lines;
  model.Verify(lines, "car", nullptr);
  bool named = false;
  for (int i = 0; i < lines.Count(); ++i)
    named = named || (lines[i].find(" - " + Format(base::LocalisedStrings(90511), {"m"})) != std::string::npos &&
                      lines.Objects(i) == body);
  EXPECT_TRUE(named) << lines.Text();
  EXPECT_FALSE(model.DataOK);
}

// The gravity of a model typed as a text is checked as a body's numbers are.
TEST_F(BodyVerify, AGravityThatEvaluatesToNoFiniteNumberIsAnError) {
  for (const char* text : {"1/0", "-9.81/(1-1)", "1e300*1e300"}) {
    SCOPED_TRACE(text);
    TZQMBSObject model;
    model.SetName("car");
    model.AutoGravity = true;
    model.Gravitation[2] = text;
    TStringList lines;
    model.Verify(lines, "car", nullptr);
    bool named = false;
    for (int i = 0; i < lines.Count(); ++i)
      named = named || lines[i].find("car - " + Format(base::LocalisedStrings(90511), {"gravityz"})) != std::string::npos;
    EXPECT_TRUE(named) << lines.Text();
    EXPECT_FALSE(model.DataOK);
  }
}

}  // namespace
