// Typed index lists, the leading-number reader beneath them and hint lines.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "results/IndexList.h"

using namespace zq::results;

namespace {

// Both ends are included and the step follows the order of the ends, so Range(5, 3) gives 5, 4, 3
// and equal ends give one number.
std::vector<int> Range(int From, int To) {
  std::vector<int> v;
  for (int i = From; From <= To ? i <= To : i >= To; i += From <= To ? 1 : -1) v.push_back(i);
  return v;
}

std::vector<int> Join(std::vector<std::vector<int>> Parts) {
  std::vector<int> v;
  for (auto& p : Parts) v.insert(v.end(), p.begin(), p.end());
  return v;
}

TEST(IndexList, ParsedLists) {
  const struct {
    const char* Text;
    int MaxCount;
    // 0 is a list that was read, 1 text that is no list, 2 more indices than MaxCount once ranges
    // are expanded ("1..4" with 3), 3 a MaxCount below 1, which wins even over unreadable text.
    int Code;
    std::vector<int> Indices;  // for code 0
  } cases[] = {
      {"1-15, 17, 25..40", 100, 0, Join({Range(1, 15), {17}, Range(25, 40)})},
      {"5-3", 10, 0, {5, 4, 3}},
      {"7 - 4", 10, 0, {7, 6, 5, 4}},
      {"-2..2", 10, 0, {-2, -1, 0, 1, 2}},
      {"3 . . 1", 10, 0, {3, 2, 1}},
      {"+4, 4", 10, 0, {4, 4}},
      {"3,", 10, 0, {3}},
      {"  3 ,  ", 10, 0, {3}},
      {"32767", 10, 0, {32767}},
      {"-2-3", 10, 1, {}},
      {"4--1", 10, 1, {}},
      {"4-+1", 10, 1, {}},
      {"3,,4", 10, 1, {}},
      {"1.2", 10, 1, {}},
      {"40000", 10, 1, {}},
      {"", 10, 1, {}},
      {"   ", 10, 1, {}},
      {"3-", 10, 1, {}},
      {"1..", 10, 1, {}},
      {"-+1", 10, 1, {}},
      {"a", 10, 1, {}},
      {"1, 2, 3", 3, 0, {1, 2, 3}},
      {"1, 2, 3, 4", 3, 2, {}},
      {"1..4", 3, 2, {}},
      {"1", 0, 3, {}},
      {"garbage", -1, 3, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.Text + "\" max " + std::to_string(c.MaxCount));
    // The 99 must be gone after a successful read: the list is replaced, not appended to.
    std::vector<int> indices{99};
    int count = -1, code = -1;
    ParseIndexList(c.Text, indices, c.MaxCount, count, code);
    EXPECT_EQ(code, c.Code);
    if (c.Code == 0) {
      EXPECT_EQ(count, int(c.Indices.size()));
      EXPECT_EQ(indices, c.Indices);
    }
    // Holds for refused texts too; max turns a limit of -1 into 0, which a count of 0 still meets.
    EXPECT_LE(count, std::max(c.MaxCount, 0));
  }
}

// Reading stops before a digit that would pass 32767: 4000 followed by 0 would be 40000, so the
// value is 4000 and "0" stays. A failed read gives 0 but still consumes blanks and one sign.
TEST(IndexList, LeadingIntegers) {
  const struct {
    const char* Text;
    int Value, Err;
    const char* Rest;
  } cases[] = {
      {"  12 , 3", 12, 0, ", 3"}, {"-7", -7, 0, ""},        {"+8x", 8, 0, "x"},    {"40000", 4000, 0, "0"},
      {"", 0, 1, ""},             {"-", 0, 1, ""},          {"-+5", 0, 1, "+5"},   {"-x", 0, 1, "x"},
      {"  ", 0, 1, ""},           {"32767 ", 32767, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    // A modifiable copy, because the reader cuts what it has consumed off the front.
    std::string s = c.Text;
    int value = -1, err = -1;
    ParseLeadingInteger(s, value, err);
    EXPECT_EQ(value, c.Value);
    EXPECT_EQ(err, c.Err);
    EXPECT_EQ(s, c.Rest);
  }
}

TEST(IndexList, HintLines) {
  EXPECT_EQ(SplitHintLines("body|force;angle"), "body\r\nforce\r\nangle");
  // A separator at the end adds no line, while an empty part in the middle keeps its own.
  EXPECT_EQ(SplitHintLines("body|"), "body");
  EXPECT_EQ(SplitHintLines("a;;b"), "a\r\n\r\nb");
  EXPECT_EQ(SplitHintLines(""), "");
}

}  // namespace
