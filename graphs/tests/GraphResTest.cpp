// The graph windows' text file: numbering, the short form, quotes and line
// breaks, encodings, and the missing file.

#include <gtest/gtest.h>

#include <string>

#include "base/Startup.h"
#include "base/tests/BaseTestSupport.h"
#include "graphs/filter/GraphRes.h"
#include "platform/rtl/Files.h"

using namespace zq;
using namespace zq::graphs;

namespace {

class GraphResTest : public zq::testing::BaseTest {
 protected:
  void TearDown() override {
    FreeGraphResStrings();
    BaseTest::TearDown();
  }
  void Load(const std::string& Bytes) {
    const std::string file = Home.Dir + "/GraphRes.rsc";
    WriteFileBytes(file, Bytes);
    ASSERT_TRUE(LoadGraphResFile(file));
  }
};

TEST_F(GraphResTest, TextsByNumber) {
  // A comment, a quoted text, a gap at 30002, a line break in 30003 (kept:
  // texts are found by their number, not by the count of lines).
  Load("$ comment\n30001=\"Range error\"\n30003=first\\nsecond\n");
  EXPECT_EQ(GraphResString(30001), "Range error");
  EXPECT_EQ(GraphResString(1), "Range error");
  EXPECT_EQ(GraphResString(30002), "");
  EXPECT_EQ(GraphResString(3), "first\r\nsecond");

  Load("   \n"
       "  30010  =  kept blanks \n"
       "29999=below\n40000=above\n"
       "30011=first\n30011=second\n"
       "30012=\"\n"
       "no equals sign\n"
       "abc=not a number\n"
       "30539= - abscissa\n"
       "39999=last\n");
  EXPECT_EQ(GraphResString(30010), "  kept blanks ");
  EXPECT_EQ(GraphResString(29999), "");  // the short form of 59999: nothing
  EXPECT_EQ(GraphResString(40000), "");
  EXPECT_EQ(GraphResString(30011), "second");
  EXPECT_EQ(GraphResString(30012), "");
  EXPECT_EQ(GraphResString(539), " - abscissa");
  EXPECT_EQ(GraphResString(39999), "last");
  EXPECT_EQ(GraphResString(9999), "last");
  EXPECT_EQ(GraphResString(0), "");
  EXPECT_EQ(GraphResString(-5), "");
}

TEST_F(GraphResTest, EncodingsAndTheShippedFile) {
  // UTF-8 with its byte-order mark, and the ANSI code page without one.
  Load("\xEF\xBB\xBF" "30022=Гистограмма\n");
  EXPECT_EQ(GraphResString(30022), "Гистограмма");
  Load("30022=\xC3\xE8\xF1\xF2\n");
  EXPECT_EQ(GraphResString(30022), "Гист");

  ASSERT_TRUE(LoadGraphResFile(std::string(ZQ_SOURCE_DIR) + "/data/GraphRes.rsc"));
  for (int n : {30001, 30002, 30003, 30017, 30018, 30019, 30021, 30022, 30023, 30024, 30025, 515, 516, 538, 539, 540,
                541, 542, 544})
    EXPECT_FALSE(GraphResString(n).empty()) << n;
}

TEST_F(GraphResTest, MissingFileIsReportedOnceAndGivesEmptyTexts) {
  Load("30001=old\n");
  base::LibraryDirectory = Home.Dir + "/nowhere";
  LoadGraphResStrings();
  ASSERT_EQ(Messages.Requests.size(), 1u);
  EXPECT_EQ(Messages.Requests[0].Text, "Resource file " + Home.Dir +
                                           "/nowhere/GraphRes.rsc not found! Program is installed or configured "
                                           "incorrectly!");
  EXPECT_EQ(Messages.Requests[0].Type, platform::mtError);
  EXPECT_EQ(GraphResString(1), "");

  ForceDirectories(Home.Dir + "/lib");
  WriteFileBytes(Home.Dir + "/lib/GraphRes.rsc", "30001=found\n");
  base::LibraryDirectory = Home.Dir + "/lib";
  LoadGraphResStrings();
  EXPECT_EQ(Messages.Requests.size(), 1u);
  EXPECT_EQ(GraphResString(1), "found");
  EXPECT_FALSE(LoadGraphResFile(Home.Dir + "/none.rsc"));
  EXPECT_EQ(GraphResString(1), "");
}

}  // namespace
