/*
 * Checks the parsers that turn text into lists of numbers, ranges and series, and the joiners,
 * text edits and file name helpers beside them. Most tests run a table of cases through one
 * function and compare both its result and its output. A false result does not mean an empty
 * output: depending on the parser, a bad item is skipped, ends the reading or empties the whole
 * list. The tables fix that difference, which callers that use a partly read list may depend on.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/TextUtils.h"
#include "base/tests/CommaLocale.h"
#include "platform/rtl/Rtl.h"

using namespace zq;
using namespace zq::base;

namespace {
using I = std::vector<int32_t>;
using D = std::vector<double>;
using Names = std::vector<std::string>;

// Copies the texts into a plain vector, which can be compared with a list of expected names in one
// step.
Names Items(const TStringList& l) {
  Names r;
  for (const auto& it : l) r.push_back(it.S);
  return r;
}
}  // namespace

TEST(TextUtils, ParseIntegerList) {
  struct Case {
    const char* text;
    char sep;
    // Holds what is read even when the result is false. A bad item such as "a" is skipped and
    // reading goes on, giving 1 and 3, but an empty item between commas ends it. Hexadecimal items
    // may begin with $, 0x or x.
    I values;
    bool ok;
  } cases[] = {
      {"{1 2  3}", ' ', {1, 2, 3}, true},
      {"1 2  ", ' ', {1, 2}, false},  // two trailing blanks leave an empty last item
      {"1 2 ", ' ', {1, 2}, true},    // one is harmless
      {"1 ,2", ',', {2}, false},      // a blank may not precede the comma
      {"1, 2,3", ',', {1, 2, 3}, true},
      {"1,,2", ',', {1}, false},      // the empty item is the last one taken
      {"", ' ', {}, true},
      {"()", ' ', {}, true},
      {"(-5 +7 $1F 0x10 x2)", ' ', {-5, 7, 31, 16, 2}, true},
      {"1 a 3", ' ', {1, 3}, false},
      {"1.0 2", ' ', {2}, false},
      {"2147483648 1", ' ', {1}, false},  // beyond 32 bits
      {"   4", ' ', {4}, true},
  };
  for (const auto& c : cases) {
    // The old content must be gone after every call, so a list that is merely added to fails the
    // comparison.
    I v{99};
    EXPECT_EQ(ParseIntegerList(c.text, v, c.sep), c.ok) << c.text;
    EXPECT_EQ(v, c.values) << c.text;
  }
}

TEST(TextUtils, ParseIntegerListReportsProgress) {
  I v;
  std::vector<int> positions;
  ParseIntegerList("10 20 30", v, ' ', [&](int p) { positions.push_back(p); });
  EXPECT_EQ(v, (I{10, 20, 30}));
  // Positions count characters from 1 and mark where each item after the first begins: in "10 20
  // 30" the 20 starts at 4 and the 30 at 7.
  EXPECT_EQ(positions, (std::vector<int>{4, 7}));
}

TEST(TextUtils, ParseRealList) {
  struct Case {
    const char* text;
    char sep;
    // Here an empty item is skipped like any other bad one, so "1,,2" still gives 1 and 2, where
    // ParseIntegerList stops after the 1. A number too large for a double, such as 1e999, is
    // refused and does not become infinity.
    D values;
    bool ok;
  } cases[] = {
      {"[1.5\t2e3]", ' ', {1.5, 2000}, true},
      {"1,x,3", ',', {1, 3}, false},
      {"1,5", ' ', {}, false},  // a comma is no decimal separator
      {"1,,2", ',', {1, 2}, false},
      {"  (1, -2.5E-1, .5, 3.) ", ',', {1, -0.25, 0.5, 3}, true},
      {"1   2\t\t3", ' ', {1, 2, 3}, true},
      {"", ' ', {}, true},
      {"1e999", ' ', {}, false},
      {"1,", ',', {1}, true},  // a trailing separator adds nothing
  };
  TCommaLocale comma;  // the locale's separator never matters
  for (const auto& c : cases) {
    D v{99};
    EXPECT_EQ(ParseRealList(c.text, v, c.sep), c.ok) << c.text;
    EXPECT_EQ(v, c.values) << c.text;
  }
}

// The list refused whole at its first item that is not a finite number,
// told by its number in the list and its text.
TEST(TextUtils, ParseFiniteRealList) {
  struct Case {
    const char* text;
    char sep;
    // Empty for every refused list: in "3,inf,0.01" the good 3 before the bad item is dropped too.
    D values;
    const char* why;  // empty: the list reads
  } cases[] = {
      {"1, 2.5,-3e2", ',', {1, 2.5, -300}, ""},
      {"[0.5, 2]", ',', {0.5, 2}, ""},
      {"1,", ',', {1}, ""},  // a trailing separator adds nothing
      {"", ',', {}, ""},
      {"3,inf,0.01", ',', {}, "number 2 of the list (\"inf\") is not a finite number"},
      {"-inf", ',', {}, "number 1 of the list (\"-inf\") is not a finite number"},
      {"0, nan", ',', {}, "number 2 of the list (\"nan\") is not a finite number"},
      {"1e999,1", ',', {}, "number 1 of the list (\"1e999\") is not a finite number"},
      {"3,,0.01", ',', {}, "number 2 of the list (\"\") is not a finite number"},
      {"1, ,", ',', {}, "number 2 of the list (\"\") is not a finite number"},
      {"1,x,y", ',', {}, "number 2 of the list (\"x\") is not a finite number"},  // the first is told
      {"1 2\t0x10", ' ', {}, "number 3 of the list (\"0x10\") is not a finite number"},
  };
  TCommaLocale comma;
  for (const auto& c : cases) {
    D v{99};
    // A list that reads well must leave this text untouched, so it starts with a value that can be
    // recognised afterwards.
    std::string why = "before";
    // An empty expected message stands for success, so one field drives both the result and the
    // text check.
    EXPECT_EQ(ParseFiniteRealList(c.text, v, c.sep, why), *c.why == 0) << c.text;
    EXPECT_EQ(v, c.values) << c.text;
    EXPECT_EQ(why, *c.why ? c.why : "before") << c.text;
  }
}

TEST(TextUtils, ParseSingleList) {
  TSingleArray v;
  EXPECT_TRUE(ParseSingleList("{0.1, 2}", v, ','));
  EXPECT_EQ(v, (TSingleArray{0.1f, 2.0f}));
  EXPECT_FALSE(ParseSingleList("[1, 2]", v, ','));  // '[' is no bracket here
  EXPECT_EQ(v, (TSingleArray{}));
  // Both numbers fit a double but not a single. They become infinities, and the list still counts
  // as read.
  EXPECT_TRUE(ParseSingleList("1e300 -1e300", v, ' '));
  ASSERT_EQ(v.size(), 2u);
  EXPECT_TRUE(std::isinf(v[0]) && v[0] > 0);
  EXPECT_TRUE(std::isinf(v[1]) && v[1] < 0);
}

TEST(TextUtils, ParseIntegerRanges) {
  struct Case {
    const char* text;
    // Reading stops at the first bad item and keeps what came before, so the 4 in "1-x,4" is never
    // reached. A range may run downwards: in "3--5" the first minus marks the range and the second
    // belongs to the -5, giving nine values. A range may also end at 2147483647, where counting
    // one step further would overflow.
    I values;
    bool ok;
  } cases[] = {
      {"1-3,7,5-4", {1, 2, 3, 7, 5, 4}, true},
      {"3--5", {3, 2, 1, 0, -1, -2, -3, -4, -5}, true},
      {"-2", {}, false},  // a leading minus is no number here
      {"", {}, false},
      {",5", {}, false},
      {"1,,5", {1}, false},
      {"1, 2 ,3", {1}, false},  // "2 " has a trailing blank
      {" 4 ", {4}, true},
      {"2-2", {2}, true},
      {"1-x,4", {}, false},
      {"0x10-0x12", {16, 17, 18}, true},
      {"1-2000000000", {}, false},  // more values than any list may hold
      {"2147483646-2147483647", {2147483646, 2147483647}, true},
  };
  for (const auto& c : cases) {
    I v{99};
    EXPECT_EQ(ParseIntegerRanges(c.text, v, ','), c.ok) << c.text;
    EXPECT_EQ(v, c.values) << c.text;
  }
}

TEST(TextUtils, ParseRealSeries) {
  struct Case {
    const char* text;
    // Groups are separated by '#' and hold either a plain list or two ends with a count in [] or a
    // step in (). The step is fitted so that the far end is met: 0.3 from 0 to 1 becomes three
    // steps of one third. A step of 0 or a count of 1 adds nothing yet is no error. A bad group is
    // left out and the later ones are still read, as "0, 1 [x] # 7" shows.
    D values;
    bool ok;
  } cases[] = {
      {"0, 10 [11]", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, true},
      {"0, 1 (0.3)", {0, 1.0 / 3, 2.0 / 3, 1}, true},
      {"0, 1 (-0.3)", {0, 1.0 / 3, 2.0 / 3, 1}, true},  // the step's sign is irrelevant
      {"1, 2, 5 # 0, 1 [3]", {1, 2, 5, 0, 0.5, 1}, true},
      {"0, 1 (0)", {}, true},
      {"0, 1 [1]", {}, true},
      {"0, 1 []", {}, false},
      {"0, 1, 2 [3]", {}, false},
      {"0, 1 [x] # 7", {7}, false},
      {"0, 1 [3", {}, false},
      {"1, 0 [3] tail", {1, 0.5, 0}, true},
      {"0, 1 (1e-300)", {}, false},   // far too many values
      {"0, 1 [20000000]", {}, false},
      {"1,,2 # 3", {1, 2, 3}, false},
      {"", {}, true},
  };
  for (const auto& c : cases) {
    D v{99};
    EXPECT_EQ(ParseRealSeries(c.text, v), c.ok) << c.text;
    // Stops here when the sizes differ, because the loop below indexes both lists.
    ASSERT_EQ(v.size(), c.values.size()) << c.text;
    for (size_t i = 0; i < v.size(); ++i) EXPECT_NEAR(v[i], c.values[i], 1e-12) << c.text << " #" << i;
  }
}

// The values a series or a range list generates are bounded in all, not
// per group: 519 bytes of groups asked for 390 million values.
TEST(TextUtils, GeneratedValuesAreBoundedAcrossGroups) {
  std::string series;
  // Each group takes 13 characters, so 39 of them make 507, and the last 12 bring the text to 519.
  for (int i = 0; i < 39; ++i) series += "0,1[9999999]#";
  series += "0,1 [2] #  7";
  ASSERT_EQ(series.size(), 519u);
  D v;
  EXPECT_FALSE(ParseRealSeries(series, v));
  // The first group whole, every group that would pass the bound left out
  // (the two values of the last one too), a listed value still taken.
  ASSERT_EQ(v.size(), size_t(MaxGeneratedValues));
  EXPECT_EQ(v[0], 0);
  EXPECT_NEAR(v[9999998], 1, 1e-9);
  EXPECT_EQ(v.back(), 7);

  std::string ranges;
  // 51 ranges of 10 characters and a tail of 9 make 519 again. Unlike the series, the range parser
  // does not go on to the short items at the end, so 6, 7 and 8 are missing from the result.
  for (int i = 0; i < 51; ++i) ranges += "1-9999999,";
  ranges += "1-5,6,7,8";
  ASSERT_EQ(ranges.size(), 519u);
  I r;
  EXPECT_FALSE(ParseIntegerRanges(ranges, r, ','));
  // The parse stops at the range that would pass the bound.
  ASSERT_EQ(r.size(), 9999999u);
  EXPECT_EQ(r.back(), 9999999);
  // Reaching the bound exactly is allowed: 9999999 values and one more.
  EXPECT_TRUE(ParseIntegerRanges("1-9999999,10000000", r, ','));
  EXPECT_EQ(r.size(), size_t(MaxGeneratedValues));
}

TEST(TextUtils, SplitToStringList) {
  EXPECT_EQ(Items(*SplitToStringList("a, b,,c", ',')), (Names{"a", "b", "", "c"}));
  // The opening brace leaves a blank in front of the first item, whereas the blank after a comma
  // is dropped, as the line above shows.
  EXPECT_EQ(Items(*SplitToStringList("{a,b}", ',')), (Names{" a", "b"}));
  // A separator at the end adds no item, although an empty item between two separators is kept.
  EXPECT_EQ(Items(*SplitToStringList("a,", ',')), (Names{"a"}));
  EXPECT_EQ(Items(*SplitToStringList("  ", ',')), (Names{}));
  EXPECT_EQ(Items(*SplitToStringList("x y#z", '#')), (Names{"x y", "z"}));
}

TEST(TextUtils, ReadPointsSkipsOtherLines) {
  TStringList lines{"0 1", "bad line", "1 2 3", "2\t4", "", "3 9"};
  TDoubleArray x, y, z;
  // A line counts when it holds exactly as many numbers as asked for. "1 2 3" is therefore skipped
  // for pairs and is the one line taken for triples.
  ReadXYPairs(lines, x, y, ' ');
  EXPECT_EQ(x, (D{0, 2, 3}));
  EXPECT_EQ(y, (D{1, 4, 9}));
  TSingleArray xs, ys;
  ReadXYPairsSingle(lines, xs, ys, ' ');
  EXPECT_EQ(xs, (TSingleArray{0, 2, 3}));
  EXPECT_EQ(ys, (TSingleArray{1, 4, 9}));
  ReadXYZTriples(lines, x, y, z, ' ');
  EXPECT_EQ(x, (D{1}));
  EXPECT_EQ(y, (D{2}));
  EXPECT_EQ(z, (D{3}));
}

TEST(TextUtils, JoinersReadBack) {
  EXPECT_EQ(JoinIntegers({1, -2, 30}, ','), "1,-2,30");
  EXPECT_EQ(JoinIntegers({}, ','), "");
  // Up to 15 significant digits are written, and JoinRealsShort below writes 5, so 123456 becomes
  // 1.2346E5.
  EXPECT_EQ(JoinReals({1.5, -0.25, 1e20, 1.0 / 3}, ' '), "1.5 -0.25 1E20 0.333333333333333");
  EXPECT_EQ(JoinRealsShort({1.0 / 3, 123456, 0.5}, ','), "0.33333,1.2346E5,0.5");
  D values{0, 2.5, -1e-7, 12345.678};
  D back;
  EXPECT_TRUE(ParseRealList(JoinReals(values, ','), back, ','));
  // Equality is exact because these values need few digits. One third would come back slightly
  // changed.
  EXPECT_EQ(back, values);
  TStringList list{"a", "b c", ""};
  // The empty last item still gets its separator, so the text ends in a tab.
  EXPECT_EQ(JoinStrings(list, "\t"), "a\tb c\t");
}

TEST(TextUtils, StringEdits) {
  EXPECT_EQ(ReplaceChar("say \"hi\"", '"', '\''), "say 'hi'");
  // Whole characters are replaced, not bytes: these Cyrillic letters take two bytes each in UTF-8.
  EXPECT_EQ(ReplaceChar("ёлка ёж", U'ё', U'е'), "елка еж");
  EXPECT_EQ(ColonsToUnderscores("a:b::c"), "a_b__c");
  std::string s = " a b\tc ";
  DeleteBlanks(s);
  // Blanks go, the tab stays.
  EXPECT_EQ(s, "ab\tc");
  // The text holds runs of two, three and one backslashes, and each run ends up as a single one.
  s = "a\\\\b\\\\\\c\\";
  CollapseDoubleBackslashes(s);
  EXPECT_EQ(s, "a\\b\\c\\");
  EXPECT_TRUE(IsRealNumber(" 1.5e3 "));
  EXPECT_TRUE(IsRealNumber("-.5"));
  EXPECT_FALSE(IsRealNumber("1,5"));
  EXPECT_FALSE(IsRealNumber(""));
  EXPECT_FALSE(IsRealNumber("1.5x"));
  TIntArray a{1, 2, 3}, d{9};
  // With a null source the target keeps its content.
  DuplicateIntArray(nullptr, d);
  EXPECT_EQ(d, (I{9}));
  DuplicateIntArray(&a, d);
  EXPECT_TRUE(IntArraysEqual(a, d));
  d.push_back(4);
  EXPECT_FALSE(IntArraysEqual(a, d));
}

TEST(TextUtils, SplitFileName) {
  struct Case {
    const char* path;
    const char* folder;
    const char* name;
    // Given without its dot, and split off at the last dot: "model.v1.dat" gives "model.v1" and
    // "dat". A name that starts with its sole dot is all extension, so ".hidden" has an empty
    // name.
    const char* ext;
    const char* changed;  // ChangeFileExtInPath(path, "txt")
  } cases[] = {
      {"/x.dat", "/", "x", "dat", "/x.txt"},
      {"d/e/f", "d/e", "f", "", "d/e/f.txt"},
      {"/m/model.v1.dat", "/m", "model.v1", "dat", "/m/model.v1.txt"},
      {"x.dat", "", "x", "dat", "x.txt"},
      {"/m/.hidden", "/m", "", "hidden", "/m/.txt"},
      {"/m/", "/m", "", "", "/m/.txt"},
  };
  for (const auto& c : cases) {
    std::string folder, name, ext;
    SplitFileName(c.path, folder, name, ext);
    EXPECT_EQ(folder, c.folder) << c.path;
    EXPECT_EQ(name, c.name) << c.path;
    EXPECT_EQ(ext, c.ext) << c.path;
    EXPECT_EQ(ChangeFileExtInPath(c.path, "txt"), c.changed) << c.path;
  }
  // An empty path stays empty and does not become ".txt".
  EXPECT_EQ(ChangeFileExtInPath("", "txt"), "");
}

TEST(TextUtils, TempFilesAndSearch) {
  std::string tmp = NewTempFileName();
  ASSERT_FALSE(tmp.empty());
  // The call creates the file as well as choosing its name, so the test has to delete it at the
  // end.
  EXPECT_TRUE(FileExists(tmp));
  EXPECT_EQ(ExtractFileName(tmp)[0], '$');
  FlushFile(tmp);
  FlushFile(tmp + ".missing");  // nothing happens

  std::string other = NewTempFileName();
  EXPECT_NE(other, tmp);
  std::string folder = ExtractFileDir(tmp);
  // The folder in this path is wrong on purpose. The search takes the file name alone, tries it in
  // the given folders and, on success, replaces the path with the one found.
  std::string wanted = "/nowhere/" + ExtractFileName(tmp);
  EXPECT_TRUE(FindFileInFolders(wanted, {"", "/nonexistent", folder}));
  EXPECT_EQ(wanted, tmp);
  std::string direct = other;
  // A path that already leads to a file is accepted as it stands, even with no folders to search.
  EXPECT_TRUE(FindFileInFolders(direct, {}));
  EXPECT_EQ(direct, other);
  std::string missing = "/nowhere/none.dat";
  EXPECT_FALSE(FindFileInFolders(missing, {folder + "/"}));
  // A failed search leaves the path as the caller gave it.
  EXPECT_EQ(missing, "/nowhere/none.dat");
  DeleteFile(tmp);
  DeleteFile(other);
}
