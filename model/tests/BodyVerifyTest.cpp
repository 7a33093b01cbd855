#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/LocalisedStrings.h"
#include "model/bodies/Body.h"
#include "model/elements/InputOptions.h"

using namespace zq;
using namespace zq::model;

namespace {

class BodyVerify : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
  }
  void TearDown() override {
    InputOptions.reset();
    JointAllowsZeroInertia = nullptr;
  }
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
    return base::LocalisedStrings(Word) + ": B - " + Text;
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
    body.SetBodyType(c.Kind);
    EXPECT_EQ(Check(body), c.Lines);
  }
}

TEST_F(BodyVerify, FilledInertiaRailsAndWordsWithoutOptions) {
  TBody body;
  body.SetName("B");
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

TEST_F(BodyVerify, AJointThatAllowsZeroInertiaSilencesTheChecks) {
  InputOptions = std::make_unique<TInputOptions>();
  TBody body;
  body.SetName("B");
  TBody other;
  JointAllowsZeroInertia = [](const TBody&) { return true; };
  // Without an adjusted joint the hook is not asked.
  EXPECT_EQ(Check(body).size(), 5u);
  body.AdjustedJoint = &other;
  EXPECT_TRUE(Check(body).empty());
  JointAllowsZeroInertia = [](const TBody&) { return false; };
  EXPECT_EQ(Check(body).size(), 5u);
}

}  // namespace
