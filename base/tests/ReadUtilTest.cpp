/*
 * Checks the model text reader step by step: cutting statements out of lines, recognising section
 * headers, splitting keys from values and converting the values. The reader carries its state
 * along: the stored lines, the current position and line, the last error code and the statement it
 * belongs to. Converters report through a code that they set on failure and leave alone on
 * success, so the caller has to zero it. The remaining tests cover the line store beneath the
 * reader, brace blocks and file encodings.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "base/ReadUtil.h"
#include "base/tests/CommaLocale.h"
#include "platform/rtl/Rtl.h"

using namespace zq;
using namespace zq::base;

namespace {
// Collects statements up to and including "with end". The reader repeats that statement without
// end once the text is used up, so the loop stops at the first one; max bounds it if none comes.
std::vector<std::string> Statements(std::string_view text, int max = 20) {
  auto r = TReadUtil::CreateFromString(text);
  std::vector<std::string> out;
  for (int i = 0; i < max; ++i) {
    std::string s = r->ReadNextStatement();
    out.push_back(s);
    if (s == "with end") break;
  }
  return out;
}
using V = std::vector<std::string>;
}  // namespace

TEST(ReadUtil, CutsStatements) {
  // Lines are joined with one blank, and only the left side of a statement is trimmed: "a =", "1"
  // and ";" give "a = 1 " with its last blank. A comment on the first line ends at its ';', so "$
  // note; k=1;" still yields k=1. A comment line reached later is dropped whole, and with it the
  // x=2 in "$ skipped; x=2;".
  struct Case {
    const char* text;
    V statements;
  } cases[] = {
      {"a=1; b=2;", {"a=1", "b=2", "with end"}},
      {"comment=\"x;y\";", {"comment=\"x;y\"", "with end"}},
      {"a =\r\n1\r\n;", {"a = 1 ", "with end"}},
      {"$ note; k=1;", {"k=1", "with end"}},
      {"$ note\r\nk=1;", {"k=1", "with end"}},
      {"a=1;\r\n$ skipped; x=2;\r\nb=2;", {"a=1", "b=2", "with end"}},
      {"with body;\n  name=\"b 1\"; m=2;\nwith end;", {"with body", "name=\"b 1\"", "m=2", "with end"}},
      {"t=\"first\n;second\";", {"t=\"first ;second\"", "with end"}},
      {"", {"with end"}},
      // The end of the text ends the last statement.
      {"a=1", {"a=1", "with end"}},
      {"a=1;\r\nb = 2  \r\n", {"a=1", "b = 2", "with end"}},
      {"a=1;\nb=\n2", {"a=1", "b= 2", "with end"}},
      {"t=\"x;y", {"t=\"x;y", "with end"}},
      {"a=1;\n$ note", {"a=1", "with end"}},
      {"a=1;\n   \n", {"a=1", "with end"}},
      // Blanks after the last ';' of the last line make no empty statement.
      {"a=1; b=2; ", {"a=1", "b=2", "with end"}},
      {"a=1; b=2;\t \t", {"a=1", "b=2", "with end"}},
      {"a=1;\nb=2;  ", {"a=1", "b=2", "with end"}},
      {"a=1;\nb=2  ", {"a=1", "b=2", "with end"}},
      // A comment line may be indented; it never swallows the next line.
      {" $ note\r\nk=1;", {"k=1", "with end"}},
      {"\t $ note; k=1;", {"k=1", "with end"}},
      {"a=1;\r\n   $ note\r\nk=1;", {"a=1", "k=1", "with end"}},
      {"$ one; $ two\r\nk=1;", {"k=1", "with end"}},
      // Inside a statement a comment line is skipped whole.
      {"a =\n  $ note; x=9;\n1;", {"a = 1", "with end"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Statements(c.text), c.statements) << c.text;
}

TEST(ReadUtil, ContinuationLinesAreStoredTrimmed) {
  auto r = TReadUtil::CreateFromString("a =\n   1  \n;");
  EXPECT_EQ(r->ReadNextStatement(), "a = 1 ");
  // Reading changes the stored text: the line was "   1  " before it was joined.
  EXPECT_EQ((*r->Lines)[1], "1");
  // line0 keeps the joined line with its ';' after the statement has been cut from it.
  EXPECT_EQ(r->line0, "a = 1 ;");
}

TEST(ReadUtil, EndOfTextRepeatsWithEnd) {
  auto r = TReadUtil::CreateFromString("");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(r->ReadNextStatement(), "with end");
  // A file that cannot be found reads like an empty text and sets no error code.
  TReadUtil missing("/nonexistent/input.dat");
  EXPECT_EQ(missing.ReadNextStatement(), "with end");
  EXPECT_EQ(missing.ReadNextStatement(), "with end");
  EXPECT_EQ(missing.Err_Code, 0);
}

TEST(ReadUtil, QuotedSemicolonOnlyYieldsTheLineUpToItsLastCharacter) {
  // The result is the position of the closing ';' counted from 1, or the length of the text if
  // there is none outside quotes: 8 of 8 characters here, 7 of 7 in the next check.
  EXPECT_EQ(FindStatementEnd("a=\"x;y\";"), 8);
  EXPECT_EQ(FindStatementEnd("a=\"x;y\""), 7);
  EXPECT_EQ(FindStatementEnd(""), 0);
  auto r = TReadUtil::CreateFromString("s=\"x;y\" z;");
  EXPECT_EQ(r->ReadNextStatement(), "s=\"x;y\" z");
}

TEST(ReadUtil, SectionHeaders) {
  // "with" must be in lower case, while the name after it may be in any case. A keyword may be
  // followed by digits only: "graphwindowarea" is therefore not taken for "graphwindow", and
  // "bodyx" is an error. Keyword 0 covers both a plain statement and an unknown header; only the
  // error code tells them apart.
  struct Case {
    const char* header;
    int keyword;
    int err;
  } cases[] = {
      {"with Body 12;", 1, 0},       {"with body;", 1, 0},         {"with body7;", 1, 0},
      {"with graphwindowarea;", 161, 0}, {"with graphwindow;", 24, 0}, {"with listend;", 68, 0},
      {"With body;", 0, 0},          {"with bodyx;", 0, 3},        {"with tire_fiala;", 99, 0},
      {"with ancf_p2;", 162, 0},     {"with end;", 17, 0},         {"k=1;", 0, 0},
  };
  for (const auto& c : cases) {
    auto r = TReadUtil::CreateFromString(c.header);
    std::string s;
    EXPECT_EQ(ReadSectionHeader(*r, s), c.keyword) << c.header;
    EXPECT_EQ(r->Err_Code, c.err) << c.header;
  }
  // "listend" also stands at 136, yet the header above gives 68, so the lower index wins.
  EXPECT_STREQ(SectionKeywords[136], "listend");
  EXPECT_STREQ(SectionKeywords[162], "ancf_p");
  auto r = TReadUtil::CreateFromString("a=1; b=2; with joint; c=3;");
  std::string s;
  // The two plain statements are passed over; 2 is the keyword index of "joint", not a count of
  // them.
  EXPECT_EQ(SkipToSectionHeader(*r, s), 2);
  EXPECT_EQ(s, "with joint");
}

TEST(ReadUtil, SplittingKeysAndValues) {
  auto r = TReadUtil::CreateFromString("");
  std::string key = "k0", value = "v0";
  // The key loses its blanks and capitals and the value its outer blanks, while ErrStr keeps the
  // statement exactly as given.
  SplitParameter("Max Step = 0.1 ", key, value, *r);
  EXPECT_EQ(key, "maxstep");
  EXPECT_EQ(value, "0.1");
  EXPECT_EQ(r->ErrStr, "Max Step = 0.1 ");
  EXPECT_FALSE(r->FlagEnd);
  // Without '=' the old key stays, so a caller must look at the error code before using it.
  SplitParameter("abc", key, value, *r);
  EXPECT_EQ(r->Err_Code, 3);
  EXPECT_TRUE(r->FlagEnd);
  EXPECT_EQ(key, "maxstep");
  // The first '=' divides, later ones belong to the value, and the closing ';' is removed.
  SplitKeyValue("A=b=c;", key, value);
  EXPECT_EQ(key, "a");
  EXPECT_EQ(value, "b=c");
  SplitKeyValue("noequal", key, value);
  EXPECT_EQ(key, "a");
  // Only ASCII letters are lowered, so the Cyrillic capital stays.
  SplitParameter("Имя = \tЗначение\t", key, value, *r);
  EXPECT_EQ(key, "Имя");
  EXPECT_EQ(value, "Значение");
}

TEST(ReadUtil, RealValues) {
  // Blanks inside a number are ignored: "- 2 .5" is -2.5. Exponents depend on the letter: 1.5e200
  // and 2e101 fail, 1.5E200 and 1e-100 pass. An infinity needs its sign. A failure may still leave
  // the part read so far, as 12 for "12-3", so the value alone does not show an error.
  struct Case {
    const char* text;
    double value;
    int err;
  } cases[] = {
      {"1.5e3", 1500, 0}, {"1.5e200", 0, 1}, {"1.5E200", 1.5e200, 0}, {"e5", 0, 1},  {"", 0, 0},
      {" 1.E2", 100, 0},  {"1,5", 0, 1},     {"- 2 .5", -2.5, 0},     {"1e+5", 1e5, 0}, {"1e5.0", 0, 1},
      {"1..2", 1, 1},     {"E5", 0, 1},      {"+Inf", INFINITY, 0},   {"-Inf", -INFINITY, 0}, {"Inf", 0, 1}, {"1e-100", 1e-100, 0},
      {"2e101", 0, 1},    {"-", 0, 1},       {"12-3", 12, 1},
  };
  for (const auto& c : cases) {
    int32_t err = 0;
    EXPECT_DOUBLE_EQ(ReadRealValue(c.text, err), c.value) << c.text;
    EXPECT_EQ(err, c.err) << c.text;
  }
  EXPECT_TRUE(IsRealText(""));
  EXPECT_FALSE(IsRealText("e1"));
  // Being real text is the weaker test: "E1" passes here, though ReadRealValue refuses the similar
  // "E5".
  EXPECT_TRUE(IsRealText("E1"));
}

TEST(ReadUtil, RealValuesIgnoreTheLocale) {
  TCommaLocale comma;
  int32_t err = 0;
  EXPECT_DOUBLE_EQ(ReadRealValue("1.25", err), 1.25);
  EXPECT_EQ(err, 0);
  // The comma stays an error even where the locale would accept it as the decimal sign.
  ReadRealValue("1,25", err);
  EXPECT_EQ(err, 1);
}

TEST(ReadUtil, OtherConverters) {
  // Both "$" and "0x" introduce hexadecimal digits, and an empty text is 0 without an error.
  struct IntCase {
    const char* text;
    int32_t value;
    int err;
  } ints[] = {{"12", 12, 0}, {"$1F", 31, 0}, {"1.0", 0, 1}, {"", 0, 0}, {" - 4 ", -4, 0}, {"0x10", 16, 0}};
  for (const auto& c : ints) {
    int32_t err = 0;
    EXPECT_EQ(ReadIntegerValue(c.text, err), c.value) << c.text;
    EXPECT_EQ(err, c.err) << c.text;
  }
  // Unlike the integer converter, this one refuses a "$" and an empty text. Eight F digits fill
  // all 32 bits and read as -1 in a signed number.
  struct HexCase {
    const char* text;
    int32_t value;
    int err;
  } hexes[] = {{"ff", 255, 0}, {"FF 00", 0xFF00, 0}, {"$ff", 0, 1}, {"", 0, 1}, {"fg", 0, 1}, {"FFFFFFFF", -1, 0},
               // The value is bounded to 32 bits, not the text's length.
               {"000000001", 1, 0}, {"0000000000ff", 255, 0}, {"00FFFFFFFF", -1, 0},
               {"100000000", 0, 1}, {"FFFFFFFFF", 0, 1}};
  for (const auto& c : hexes) {
    int32_t err = 0;
    EXPECT_EQ(ReadHexValue(c.text, err), c.value) << c.text;
    EXPECT_EQ(err, c.err) << c.text;
  }
  // Case does not matter, but blanks do: nothing is trimmed here.
  struct BoolCase {
    const char* text;
    bool value;
    int err;
  } bools[] = {{"TRUE", true, 0}, {"false", false, 0}, {" true", false, 1}, {"1", false, 1}};
  for (const auto& c : bools) {
    int32_t err = 0;
    EXPECT_EQ(ReadBooleanValue(c.text, err), c.value) << c.text;
    EXPECT_EQ(err, c.err) << c.text;
  }
  // Starts from a code already set: a failure replaces 3 with 1, a success leaves it.
  int32_t err = 3;
  ReadRealValue("x", err);
  EXPECT_EQ(err, 1);
  err = 3;
  ReadIntegerValue("7", err);
  EXPECT_EQ(err, 3) << "converters never clear the code";
  EXPECT_EQ(UnquoteValue("\"x;y\""), "x;y");
  EXPECT_EQ(UnquoteValue("  \"a b\"  "), "a b");
  // Outer blanks are removed only together with a pair of quotes; a plain text keeps them.
  EXPECT_EQ(UnquoteValue("  plain  "), "  plain  ");
  EXPECT_EQ(UnquoteValue("\"open"), "\"open");
  EXPECT_EQ(UnquoteValue("\""), "");
}

TEST(ReadUtil, TextLinesSplitAndKeepTheirChanges) {
  // CR LF counts as one break, CR or LF alone as one each, so "\r\r\n\n" holds three breaks and
  // three empty lines. The text with a zero byte needs its length given, since a string made from
  // the bare literal would end there.
  struct Case {
    std::string text;
    V lines;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\nb\nc\rd\r\n\r\ne", {"a", "b", "c", "d", "", "e"}},
      {"a\r\n", {"a"}},  // a final line break adds no line
      {"\r\n", {""}},
      {"\r\r\n\n", {"", "", ""}},
      {"x\ry\rz", {"x", "y", "z"}},  // CR alone throughout
      {std::string("n\0ul\nz", 6), {std::string("n\0ul", 4), "z"}},
  };
  for (const auto& c : cases) {
    TTextLines l;
    l.Assign(c.text);
    V got;
    for (int i = 0; i < l.Count(); ++i) got.emplace_back(l.View(i));
    EXPECT_EQ(got, c.lines) << ::testing::PrintToString(c.text);
  }
  // A byte-order mark in front is skipped; a line taken as a string is then
  // its own; narrowing works on views and on own lines; deleting the first
  // line shifts the numbering.
  TTextLines l;
  // The second argument is the number of bytes to skip, here the three of the mark.
  l.Assign("\xEF\xBB\xBF  one \n two\nthree", 3);
  ASSERT_EQ(l.Count(), 3);
  EXPECT_EQ(l.View(0), "  one ");
  l.Narrow(0, l.View(0).substr(2, 3));
  EXPECT_EQ(l[0], "one");
  // Taking the line by index gives it a string of its own, and later views must show the change.
  l[1] += "!";
  EXPECT_EQ(l.View(1), " two!");
  // The new content is a view into the very line being narrowed.
  l.Narrow(1, l.View(1).substr(1, 3));
  EXPECT_EQ(l.View(1), "two");
  EXPECT_EQ(l.Strings(1), "two");
  l.Delete(0);
  ASSERT_EQ(l.Count(), 2);
  EXPECT_EQ(l.View(0), "two");
  l.Delete(1);
  EXPECT_EQ(l.Count(), 1);
  EXPECT_THROW(l.View(1), EListError);
  EXPECT_THROW(l.Delete(-1), EListError);
  l.Clear();
  EXPECT_TRUE(l.Empty());
}

TEST(ReadUtil, BraceBlocksAndFirstLine) {
  auto r = TReadUtil::CreateFromString("Vertices = {\n1 2 3\n4 5 6\n}\nFaces = { 1 2 3 }");
  EXPECT_EQ(r->DataCount(), 3);
  r->index = 4;
  EXPECT_EQ(r->DataCount(), 1);
  auto none = TReadUtil::CreateFromString("a\nb");
  EXPECT_EQ(none->DataCount(), 0);
  // The current line has to follow: line and line0 both move on to "b".
  none->RemoveFirstLine();
  EXPECT_EQ(none->Lines->Count(), 1);
  EXPECT_EQ(none->line, "b");
  EXPECT_EQ(none->line0, "b");
}

TEST(ReadUtil, ReadsFilesInTheirEncoding) {
  std::string path = TempDirectory() + "zq_readutil_enc.dat";
  // Windows-1251 without a byte-order mark.
  WriteFileBytes(path, "name=\"\xCC\xEE\xE4\xE5\xEB\xFC\";\r\n");
  {
    // The block ends the reader before the file is written again in another encoding; both must
    // decode to the same UTF-8 text.
    TReadUtil r(path);
    EXPECT_EQ(r.ReadNextStatement(), "name=\"Модель\"");
    EXPECT_EQ(r.fFilename, path);
  }
  WriteFileBytes(path, EncodeText("name=\"Модель\";", TTextEncoding::Utf16LE));
  {
    TReadUtil r(path);
    EXPECT_EQ(r.ReadNextStatement(), "name=\"Модель\"");
  }
  DeleteFile(path);
}
