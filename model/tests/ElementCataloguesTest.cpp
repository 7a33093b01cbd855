/*
 * Checks the tables from which element kinds are offered, with captions and icons, and a few
 * helpers for names, lists and body points. Captions are compared through the same localised
 * string numbers that the tables use, so the checks do not depend on the language loaded. The
 * tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/LocalisedStrings.h"
#include "model/elements/ElementCatalogues.h"

using namespace zq;
using namespace zq::model;

TEST(ElementCatalogues, KindsOfEachCategoryInThePickersOrder) {
  struct TCase {
    int Category;
    size_t Count;
    int FirstCaption, FirstIcon, LastCaption, LastIcon;
  };
  for (const TCase& c : {TCase{numerics::etJoint, 8, 1303, 56, 1455, 153},
                         TCase{numerics::etSubsystem, 5, 723, NoIcon, 813, 147},
                         TCase{numerics::etBFrc, 18, 723, 203, 1323, 76},
                         TCase{numerics::etLFrc, 2, 1315, 52, 1325, 201},
                         TCase{numerics::etCFrc, 10, 1326, 97, 1796, 188},
                         TCase{numerics::etSFrc, 8, 1333, 91, 2204, 212},
                         TCase{numerics::etGO, 13, 1292, 82, 1302, 48},
                         TCase{numerics::etMate, 5, 1345, 128, 1351, 131},
                         TCase{numerics::etET, 6, 1339, 107, 1344, 112}}) {
    const auto list = ElementTypeCatalogue(c.Category);
    // This must be an ASSERT: front() and back() on an empty list are undefined.
    ASSERT_EQ(list.size(), c.Count) << c.Category;
    EXPECT_EQ(list.front().Caption, base::LocalisedStrings(c.FirstCaption));
    EXPECT_EQ(list.front().Icon, c.FirstIcon);
    EXPECT_EQ(list.back().Caption, base::LocalisedStrings(c.LastCaption));
    EXPECT_EQ(list.back().Icon, c.LastIcon);
  }
  // Torques share the kinds of body forces; other categories have none.
  const auto torques = ElementTypeCatalogue(numerics::etSTrq), forces = ElementTypeCatalogue(numerics::etBFrc);
  // The loop below indexes both lists by the size of one, so equal sizes are a precondition.
  ASSERT_EQ(torques.size(), forces.size());
  for (size_t i = 0; i < forces.size(); ++i) {
    EXPECT_EQ(torques[i].Caption, forces[i].Caption);
    EXPECT_EQ(torques[i].Icon, forces[i].Icon);
  }
  EXPECT_TRUE(ElementTypeCatalogue(0).empty());
  EXPECT_TRUE(ElementTypeCatalogue(numerics::etBody).empty());
  // The sixth special force is the sixth of the table.
  EXPECT_EQ(ElementTypeCatalogue(numerics::etSFrc)[5].Icon, 94);
}

TEST(ElementCatalogues, RotationSequenceCaptions) {
  // Sequence 0 takes its caption from the localised strings, the others checked here have fixed
  // texts, and a number outside 0 to 12 gives an empty one.
  EXPECT_EQ(RotationSequenceName(0), base::LocalisedStrings(1307));
  EXPECT_EQ(RotationSequenceName(1), "Euler (3,1,3)");
  EXPECT_EQ(RotationSequenceName(4), "Yaw, Pitch, Roll (3,2,1)");
  EXPECT_EQ(RotationSequenceName(12), "(3,2,3)");
  EXPECT_EQ(RotationSequenceName(13), "");
  EXPECT_EQ(RotationSequenceName(-1), "");
}

TEST(ElementCatalogues, NameHelpers) {
  EXPECT_EQ(NormalizeName(" Body 1 "), "body1");
  std::string name = "sub1.sub2.body";
  // The argument is changed as well: the part before the last dot is returned and the part behind
  // it stays in name. Without a dot the result is empty and name is left alone.
  EXPECT_EQ(SplitLastNamePart(name), "sub1.sub2");
  EXPECT_EQ(name, "body");
  name = "body";
  EXPECT_EQ(SplitLastNamePart(name), "");
  EXPECT_EQ(name, "body");

  struct TCase {
    const char* Text;
    const char* Pattern;
    bool Match;
  };
  // In "xaxb" the first a is followed by x, and in "xa" the text ends before the pattern does, so
  // both fail.
  for (const TCase& c : {TCase{"abcab", "ab", true}, TCase{"xaxb", "ab", false}, TCase{"xyz", "ab", false},
                         TCase{"xa", "ab", false}, TCase{"a spring", "a spring", true}})
    EXPECT_EQ(TextMatchesAtFirstChar(c.Text, c.Pattern), c.Match) << c.Text << " " << c.Pattern;
}

TEST(ElementCatalogues, ListsAndPoints) {
  TObject a, b, c;
  TList one, two, empty;
  one.Add(&a);
  one.Add(&b);
  two.Add(&c);
  EXPECT_FALSE(ListsShareItem(one, two));
  // Now the very same object b is in both lists, which is what makes them share an item.
  two.Add(&b);
  EXPECT_TRUE(ListsShareItem(one, two));
  EXPECT_FALSE(ListsShareItem(one, empty));
  EXPECT_FALSE(ListsShareItem(empty, two));

  // A body turned by 90 degrees about z and moved to (1, 2, 3): its point
  // (1, 0, 0) lies at (1, 3, 3) when the orientation turns body axes into
  // global ones.
  TBody body;
  body.Position = numerics::TVector3(1, 2, 3);
  // The matrix is given row by row and turns (1, 0, 0) into (0, 1, 0); adding the position gives
  // (1, 3, 3). Its transpose would give (1, 1, 3), so the check tells the two conventions apart.
  body.Orientation = numerics::TMatrix3({0, -1, 0, 1, 0, 0, 0, 0, 1});
  const numerics::TVector3 g = BodyPointToGlobal(body, numerics::TVector3(1, 0, 0));
  EXPECT_DOUBLE_EQ(g._[1], 1);
  EXPECT_DOUBLE_EQ(g._[2], 3);
  EXPECT_DOUBLE_EQ(g._[3], 3);
}
