/*
 * Checks the readers that turn the text of a parameter into lists, columns of numbers, vector
 * components and file paths. The BracedLists tests work on strings alone. The VectorExpressions
 * tests use a fake model, whose identifier list can grow during a read, and the shared
 * IdentifierCheckResult, which keeps its code from one call to the next. The DataFiles tests build
 * a small directory tree for each test and point the global base::LibraryDirectory into it until
 * the test ends.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>

#include "base/Startup.h"
#include "expr/IdentifierNames.h"
#include "expr/ParameterReaders.h"
#include "expr/tests/ExpressionFakes.h"

namespace zq::expr {
namespace {

// Copies the list into a vector, which can be compared as a whole and is printed item by item when
// a check fails.
std::vector<std::string> Items(const TStringList& L) {
  std::vector<std::string> r;
  for (int i = 0; i < L.Count(); ++i) r.push_back(L[i]);
  return r;
}

using V = std::vector<std::string>;

TEST(BracedLists, ItemsOfListsAndRows) {
  struct Case {
    const char* text;
    V items;
  } lists[] = {
      {"{1, 2, 3}", {"1", "2", "3"}},
      {"{1, 2,}", {"1", "2"}},           // a trailing comma adds nothing
      {"{1,, 3}", {"1", "", "3"}},       // two commas in a row: an empty item
      {"a , b", {"a", "b"}},             // no braces
      {"{ }", {}},
      {"{a}, {b}", {"a", "{b}"}},        // only the first pair of braces counts
  };
  for (const auto& c : lists) {
    EXPECT_EQ(Items(*SplitBracedList(c.text)), c.items) << c.text;
  }
  // The rows come back as one flat list with the number of rows as its last item: two rows of two
  // give four items and then "2". A row counts when a '|' closes it, so the text without one, on
  // the next line, ends in "0".
  EXPECT_EQ(Items(*SplitBracedRows("{1, 2| 3, 4|}")), (V{"1", "2", "3", "4", "2"}));
  EXPECT_EQ(Items(*SplitBracedRows("{1, 2}")), (V{"1", "2", "0"}));
}

TEST(BracedLists, SingleNumbers) {
  std::vector<float> x, y, z;
  // The pairs are (1, 2) and (3.5, 4); the 5 has no partner.
  ReadSingleXYPairs(x, y, "{1, 2, 3.5, 4x, 5}");  // an odd item is dropped
  EXPECT_EQ(x, (std::vector<float>{1, 3.5f}));
  EXPECT_EQ(y, (std::vector<float>{2, 4}));  // "4x" gives its leading number
  // The triples are (1, 2, 3) and (a, -50, 6), and the 7 is left over. An item without a leading
  // number, such as a, reads as 0. The vectors are replaced, so nothing of the pairs read before
  // remains.
  ReadSingleXYZTriples(x, y, z, "{1, 2, 3, a, -5e1, 6, 7}");
  EXPECT_EQ(x, (std::vector<float>{1, 0}));
  EXPECT_EQ(y, (std::vector<float>{2, -50}));
  EXPECT_EQ(z, (std::vector<float>{3, 6}));

  std::vector<std::vector<float>> rows;
  ReadSingleRows(rows, "{1, 2, 3| 4, 5, 6|}");
  EXPECT_EQ(rows, (std::vector<std::vector<float>>{{1, 2, 3}, {4, 5, 6}}));
  ReadSingleRows(rows, "{1, 2, 3}");
  EXPECT_TRUE(rows.empty()) << "a text without '|' has no rows";
}

// A number past the single range (3.40282e38) has no single value: the list
// is refused and the first such item named; the largest single reads, and a
// number below the smallest becomes 0.
TEST(BracedLists, NumbersBeyondTheSingleRangeRefuseTheList) {
  std::vector<float> x, y, z;
  std::string why;
  // Two items are out of range, 3.5e38 and -1e300, and the message names the first.
  EXPECT_FALSE(ReadSingleXYPairs(x, y, "{1, 2, 3.5e38, 4, -1e300, 6}", &why));
  // Nothing is kept, not even the valid pair (1, 2) in front of the bad item.
  EXPECT_TRUE(x.empty() && y.empty());
  EXPECT_EQ(why, "the number 3.5e38 of the list is beyond the single-precision range (magnitude at most 3.4E38)");
  EXPECT_FALSE(ReadSingleXYZTriples(x, y, z, "{1, 2, -1e39}", &why));
  // rfind with position 0 tests whether the message begins with this text.
  EXPECT_EQ(why.rfind("the number -1e39 ", 0), 0u) << why;
  std::vector<std::vector<float>> rows;
  EXPECT_FALSE(ReadSingleRows(rows, "{1, 2| 1e308, 4|}", &why));
  EXPECT_TRUE(rows.empty());
  EXPECT_EQ(why.rfind("the number 1e308 ", 0), 0u) << why;

  // Cleared first, so that the check below shows that a successful read writes no message.
  why.clear();
  ASSERT_TRUE(ReadSingleXYPairs(x, y, "{3.4028234e38, -3.4028234e38}", &why));
  EXPECT_TRUE(why.empty());
  EXPECT_EQ(x, (std::vector<float>{std::numeric_limits<float>::max()}));
  EXPECT_EQ(y, (std::vector<float>{-std::numeric_limits<float>::max()}));
  EXPECT_TRUE(ReadSingleRows(rows, "{1e-50, 2|}"));
  EXPECT_EQ(rows, (std::vector<std::vector<float>>{{0, 2}}));
}

TEST(BracedLists, BracesAndPrefixes) {
  std::string t = "{a{b}c}";
  RemoveBraces(t);
  // Inner braces go too, unlike in SplitBracedList, which takes off one pair.
  EXPECT_EQ(t, "abc");
  TStringList lines;
  lines.Add("x");
  lines.Add("y");
  lines.Add("z");
  // The 1 is a zero-based start index, so the first line stays as it is.
  PrefixLines(lines, "  ", 1);
  EXPECT_EQ(Items(lines), (V{"x", "  y", "  z"}));
}

class VectorExpressions : public testing::MessagesFixture {};

TEST_F(VectorExpressions, ComponentsAndChecks) {
  std::string c1, c2, c3;
  ReadVectorExpressions("1, 2.5, 3", nullptr, c1, c2, c3);
  // The blank after a comma stays in the component.
  EXPECT_EQ((V{c1, c2, c3}), (V{"1", " 2.5", " 3"}));
  ReadVectorExpressions("1,2,3,4,5", nullptr, c1, c2, c3);
  EXPECT_EQ((V{c1, c2, c3}), (V{"1", "2", ""})) << "more than two commas leave the third empty";
  ReadVectorExpressions("7", nullptr, c1, c2, c3);
  // A text without a comma goes into the third component, not the first.
  EXPECT_EQ((V{c1, c2, c3}), (V{"", "", "7"}));

  testing::TFakeModel model;
  ReadVectorExpressions("a*2, 1, (b", &model, c1, c2, c3);
  EXPECT_EQ(c1, "a*2");
  // Just the unbalanced "(b" is emptied; the first component keeps its text. Without a model
  // object no such check takes place.
  EXPECT_EQ(c3, "") << "a component that fails its check is dropped";
  EXPECT_EQ(IdentifierCheckResult.Code, ComponentCheckFailed);
  EXPECT_FALSE(Messages.empty()) << "the failed component is shown";
}

TEST_F(VectorExpressions, ExpressionParameterAddsNames) {
  testing::TFakeModel model;
  // Starts at a value other than 0, so that the 0 below shows that the call sets it.
  int err = 5;
  EXPECT_EQ(ReadExpressionParameter("len*2", &model, err, true), "len*2");
  EXPECT_EQ(err, 0);
  EXPECT_EQ(model.List.Created, (V{"len"}));
  EXPECT_EQ(ReadExpressionParameter("width+1", &model, err, false), "width+1");
  // The name is added with the last argument false as well as true.
  EXPECT_EQ(model.List.Created, (V{"len", "width"}));
  EXPECT_TRUE(Messages.empty()) << "the check is quiet";
}

// Without a model object nothing is checked: the code a check made before
// left behind (a failed component here) is not taken for this text's.
TEST_F(VectorExpressions, ExpressionParameterWithoutAModelIsNotChecked) {
  testing::TFakeModel model;
  std::string c1, c2, c3;
  ReadVectorExpressions("1, 2, (b", &model, c1, c2, c3);
  // Makes sure a failure code really is left over; otherwise the loop below would prove nothing.
  ASSERT_NE(IdentifierCheckResult.Code, 0);
  for (bool full : {true, false}) {
    int err = 5;
    EXPECT_EQ(ReadExpressionParameter("len*2", nullptr, err, full), "len*2");
    EXPECT_EQ(err, 0) << full;
  }
}

class DataFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep tests that run at the same time out of each other's
    // directories.
    fDir = std::filesystem::temp_directory_path() /
           ("zq_params_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(fDir / "lib" / "sub");
    std::filesystem::create_directories(fDir / "model");
    // The library directory is global, so the old value is kept and TearDown puts it back for
    // later tests.
    fOldLib = base::LibraryDirectory;
    base::LibraryDirectory = (fDir / "lib").string();
  }
  void TearDown() override {
    base::LibraryDirectory = fOldLib;
    std::filesystem::remove_all(fDir);
  }
  std::string Write(const std::filesystem::path& P, const std::string& Bytes) {
    // Binary mode keeps "\r\n" and zero bytes exactly as given. The temporary stream closes at the
    // end of the statement, so the file is complete before its path is used.
    std::ofstream(P, std::ios::binary) << Bytes;
    return P.string();
  }
  std::filesystem::path fDir;
  std::string fOldLib;
};

TEST_F(DataFiles, TextFileLinesAndModelTexts) {
  TStringList lines;
  lines.Add("kept");
  // The length 9 is given because the text holds a zero byte, where a plain literal would end.
  // That byte is read as a blank, giving "t o", and the lines are added after those already in the
  // list.
  EXPECT_TRUE(ReadTextFileLines(Write(fDir / "a.txt", std::string("one\r\nt\0o\n", 9)), &lines));
  EXPECT_EQ(Items(lines), (V{"kept", "one", "t o"}));
  EXPECT_FALSE(ReadTextFileLines((fDir / "none.txt").string(), &lines));

  struct Case {
    const char* bytes;
    bool model;
  } cases[] = {
      {"$ comment\r\nwith const; a=1;\r\n", true},
      {"with end;\r\n", false},
      {"", false},
      {"x=1;\r\n", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsModelTextFile(Write(fDir / "m.txt", c.bytes)), c.model) << c.bytes;
  EXPECT_FALSE(IsModelTextFile((fDir / "none.txt").string()));
}

TEST_F(DataFiles, DataFilePathIsSearchedInOrder) {
  const std::string direct = Write(fDir / "direct.dat", "1");
  EXPECT_EQ(ResolveDataFilePath("\"" + direct + "\"", ""), direct) << "an existing name is taken unquoted";
  const std::string inLib = Write(fDir / "lib" / "a.dat", "1");
  // The directory in the name does not exist, so its last part is looked up in the library
  // directory. A backslash separates directories here just as a slash does.
  EXPECT_EQ(ResolveDataFilePath("elsewhere\\a.dat", ""), inLib);
  const std::string inSub = Write(fDir / "lib" / "sub" / "b.dat", "1");
  // The second argument names a directory below the library; the last check shows that it may also
  // be a full path.
  EXPECT_EQ(ResolveDataFilePath("x/b.dat", "sub"), inSub);
  const std::string inModel = Write(fDir / "model" / "c.dat", "1");
  EXPECT_EQ(ResolveDataFilePath("c.dat", "", (fDir / "model").string()), inModel);
  // When nothing is found, the name comes back without its quotes, so a caller cannot take the
  // result as proof that the file exists.
  EXPECT_EQ(ResolveDataFilePath("\"nowhere.dat\"", "", (fDir / "model").string()), "nowhere.dat");
  const std::string absolute = Write(fDir / "model" / "d.dat", "1");
  EXPECT_EQ(ResolveDataFilePath("d.dat", (fDir / "model").string()), absolute);
}

}  // namespace
}  // namespace zq::expr
