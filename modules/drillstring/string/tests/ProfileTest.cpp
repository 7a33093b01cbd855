// The diameter profile of a drill string and the names of section kinds,
// reamer types and reaming directions.

#include "modules/drillstring/string/Profile.h"

#include <gtest/gtest.h>

#include "base/LocalisedStrings.h"
#include "cmake/TestPaths.h"

namespace zq::modules::drillstring {
namespace {

// Each section stores its end as a running distance from the bit, so lengths 1, 2 and 3 give 1,
// 1+2=3 and 3+3=6. Sections of length 0 are dropped without using up an index. The lengths are
// whole numbers, which float sums hold exactly, so plain equality works.
TEST(Profile, SectionsAddUpTheirLengthsFromTheBit) {
  TDSProfile p;
  p.AddSection(0.05f, 0.2f, 0.05f, 0.2f, 0);  // nothing
  EXPECT_EQ(p.Count(), 0);
  p.AddSection(0.05f, 0.2f, 0.06f, 0.21f, 1);
  p.AddUniformSection(0.07f, 0.17f, 2);
  p.AddUniformSection(0.07f, 0.17f, 0);
  p.AddUniformSection(0.08f, 0.127f, 3);
  ASSERT_EQ(p.Count(), 3);
  EXPECT_EQ(p.GetEndDFB(0), 1.0f);
  EXPECT_EQ(p.GetEndDFB(1), 3.0f);
  EXPECT_EQ(p.GetEndDFB(2), 6.0f);
  EXPECT_EQ(p.GetStartID(0), 0.05f);
  EXPECT_EQ(p.GetEndID(0), 0.06f);
  EXPECT_EQ(p.GetEndOD(0), 0.21f);
  EXPECT_EQ(p.GetStartOD(1), 0.17f);
  EXPECT_EQ(p.GetEndOD(1), 0.17f);
  // The indexes just outside the three sections: the getters answer 0 for them.
  for (int i : {-1, 3}) {
    EXPECT_EQ(p.GetEndOD(i), 0.0f);
    EXPECT_EQ(p.GetStartID(i), 0.0f);
    EXPECT_EQ(p.GetEndDFB(i), 0.0f);
  }
  // A negative count is ignored. Growing to 4 keeps the first three sections and adds one whose
  // end distance is 0, not a continuation of 6.
  p.SetCount(-2);
  EXPECT_EQ(p.Count(), 3);
  p.SetCount(4);
  EXPECT_EQ(p.GetEndDFB(2), 6.0f);
  EXPECT_EQ(p.GetEndDFB(3), 0.0f);
  p.Clear();
  EXPECT_EQ(p.Count(), 0);
}

// What the parts of a string add: a run of uniform and blade sections.
TEST(Profile, ARunOfUniformAndBladeSections) {
  TDSProfile p;
  p.AddUniformSection(0.05f, 0.2f, 1.5f);
  // A blade section becomes two halves: length 1 from 1.5 gives 0.2 to 0.25 ending at 2.0, then
  // 0.25 back to 0.2 ending at 2.5. The bore stays 0.05 through both.
  p.AddBladeSection(0.05f, 0.2f, 0.25f, 1);
  p.AddUniformSection(0.07f, 0.127f, 9.5f);
  p.AddBladeSection(0.07f, 0.127f, 0.2f, 0);  // nothing
  ASSERT_EQ(p.Count(), 4);
  const float start[] = {0.2f, 0.2f, 0.25f, 0.127f}, end[] = {0.2f, 0.25f, 0.2f, 0.127f};
  // The last end is 2.5 + 9.5 = 12.
  const float dfb[] = {1.5f, 2.0f, 2.5f, 12.0f};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(p.GetStartOD(i), start[i]) << i;
    EXPECT_EQ(p.GetEndOD(i), end[i]) << i;
    EXPECT_EQ(p.GetEndDFB(i), dfb[i]) << i;
  }
  EXPECT_EQ(p.GetStartID(1), 0.05f);
  EXPECT_EQ(p.GetEndID(2), 0.05f);
}

TEST(SectionNames, KindsReamerTypesAndDirections) {
  ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
  // Guards the comparisons below: with an empty table, two empty captions would compare equal.
  ASSERT_FALSE(base::LocalisedStrings(181219).empty());
  EXPECT_EQ(SectionTypeCaption(pstUniform), base::LocalisedStrings(181219));
  EXPECT_EQ(SectionTypeCaption(pstReamer), base::LocalisedStrings(183726));
  EXPECT_EQ(SectionTypeCaption(TDSPipeSectionType(9)), "");
  // Matching ignores case but not spaces, so "Hole opener" falls back to the roller reamer, as the
  // empty text does.
  struct Case {
    const char* Text;
    TDSReamerType Type;
  } read[] = {{"rollerreamer", drtRollerReamer},         {"HoleOpener", drtHoleOpener},
              {"", drtRollerReamer},                     {"expandablereamer", drtExpandableReamer},
              {"FIXEDBLADES", drtFixedBlades},           {"Hole opener", drtRollerReamer}};
  for (const Case& c : read) EXPECT_EQ(ReamerTypeFromText(c.Text), c.Type) << c.Text;
  const TDSReamerType all[] = {drtRollerReamer, drtExpandableReamer, drtFixedBlades, drtHoleOpener};
  for (TDSReamerType t : all) {
    // With false the text is the form that ReamerTypeFromText reads back; with true it is a
    // caption, which must differ from it.
    EXPECT_EQ(ReamerTypeFromText(ReamerTypeText(t, false)), t);
    const std::string caption = ReamerTypeText(t, true);
    EXPECT_FALSE(caption.empty());
    EXPECT_NE(caption, ReamerTypeText(t, false));
  }
  EXPECT_EQ(ReamerTypeText(drtFixedBlades, false), "FixedBlades");
  EXPECT_EQ(ReamerTypeText(drtHoleOpener, false), "HoleOpener");
  EXPECT_EQ(ReamerTypeText(TDSReamerType(7), false), "");
  EXPECT_EQ(ReamingDirectionFromText("backward"), rdrBackward);
  EXPECT_EQ(ReamingDirectionFromText("Forward"), rdrForward);
  // Just the whole word counts: "back" gives the default, forward.
  EXPECT_EQ(ReamingDirectionFromText("back"), rdrForward);
  EXPECT_EQ(ReamingDirectionText(rdrBackward), "Backward");
  EXPECT_EQ(ReamingDirectionText(rdrForward), "Forward");
}

}  // namespace
}  // namespace zq::modules::drillstring
