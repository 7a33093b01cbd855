/*
 * Checks the run-time library's helpers for text, numbers, encodings, files, class references and
 * containers against literal expected results. Tests with many inputs walk a table of cases and
 * print the failing input. The tests do not depend on each other's order, but two kinds of state
 * reach outside them: the numeric locale, which the decimal test changes and puts back, and
 * scratch files in the temporary folder, which the test that wrote them deletes.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

#include "platform/rtl/Rtl.h"
#include "platform/rtl/TextLines.h"

using namespace zq;

TEST(Strings, TrimAndCase) {
  EXPECT_EQ(Trim(" \t a b \r\n"), "a b");
  EXPECT_EQ(TrimLeft("  x "), "x ");
  EXPECT_EQ(TrimRight("  x "), "  x");
  // LowerCase leaves the Cyrillic capital alone while AnsiLowerCase folds it, so the two are not
  // interchangeable for text beyond ASCII.
  EXPECT_EQ(LowerCase("AbC Ж"), "abc Ж");
  EXPECT_EQ(AnsiLowerCase("AbC ЖЁ Ä"), "abc жё ä");
  EXPECT_EQ(AnsiUpperCase("модели"), "МОДЕЛИ");
  EXPECT_TRUE(SameText("Body", "bODY"));
  EXPECT_FALSE(SameText("Body", "bODYx"));
}

TEST(Strings, OneBasedPositions) {
  EXPECT_EQ(Pos("b", "abcb"), 2);
  // The third argument is where the search starts, also counted from 1: starting at 3 skips the b
  // at 2 and finds the one at 4.
  EXPECT_EQ(Pos("b", "abcb", 3), 4);
  EXPECT_EQ(Pos("z", "abc"), 0);
  // An empty search text counts as not found, unlike std::string::find, which would match at the
  // start.
  EXPECT_EQ(Pos("", "abc"), 0);
  EXPECT_EQ(Copy("abcdef", 2, 3), "bcd");
  // A count that runs past the end is cut to what is left, and a start past the end gives an empty
  // string.
  EXPECT_EQ(Copy("abc", 3, 10), "c");
  EXPECT_EQ(Copy("abc", 4, 1), "");
  std::string s = "abcdef";
  Delete(s, 2, 2);
  EXPECT_EQ(s, "adef");
  Insert("XY", s, 2);
  EXPECT_EQ(s, "aXYdef");
}

TEST(Numbers, DecimalSyntaxIgnoresLocale) {
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  // The next setlocale call may overwrite the returned string, so it is copied before the locale
  // changes.
  std::string saved = old ? old : "C";
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");  // may be absent; the test holds either way
  // The whole text must be a decimal number, so a leading blank, a hex prefix or a lone sign
  // fails. Underflow and overflow differ: 1e-400 is accepted as 0, 1e400 is refused.
  struct Case {
    const char* text;
    bool ok;
    double value;
  } cases[] = {{"1.5", true, 1.5},  {"-2", true, -2},    {"+3.", true, 3},      {".5", true, 0.5},
               {"1.E2", true, 100}, {"1e-400", true, 0}, {"1,5", false, 0},     {"", false, 0},
               {"e5", false, 0},    {"1e", false, 0},    {"inf", false, 0},     {"nan", false, 0},
               {" 1", false, 0},    {"1e400", false, 0}, {"0x10", false, 0},    {"-", false, 0}};
  for (const auto& c : cases) {
    // No case expects -99, so a call that reports success without storing a value is caught.
    double v = -99;
    EXPECT_EQ(TryTextToFloat(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    }
  }
  double v;
  // The result is the number of characters used. An exponent mark without digits is left out of
  // the number, so "1e" uses one character here although TryTextToFloat refuses it whole.
  EXPECT_EQ(ParseFloatPrefix("12.5abc", v), 4u);
  EXPECT_EQ(v, 12.5);
  EXPECT_EQ(ParseFloatPrefix("1e", v), 1u);
  // EXPECT checks carry on after a failure, so a failed case above still reaches this restore.
  std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(Numbers, Integers) {
  // Hex may fill all 32 bits, so $FFFFFFFF wraps to -1, while decimal must fit the signed range:
  // 2147483648 is one too large.
  struct Case {
    const char* text;
    bool ok;
    int32_t value;
  } cases[] = {{"12", true, 12},   {"-7", true, -7},        {"$1F", true, 31},  {"0x10", true, 16},
               {"x10", true, 16},  {"1.0", false, 0},       {"", false, 0},     {"2147483648", false, 0},
               {"-2147483648", true, INT32_MIN}, {"$FFFFFFFF", true, -1}, {"12a", false, 0}};
  for (const auto& c : cases) {
    int32_t v = -99;
    EXPECT_EQ(TryStrToInt(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

TEST(Numbers, GeneralAndExponentFormats) {
  // The second argument limits the significant digits. With one digit 0.347 rounds to 0.3, and
  // 1234, which has four digits before the point, turns to exponent form.
  EXPECT_EQ(FloatToStrGeneral(0.347, 1), "0.3");
  EXPECT_EQ(FloatToStrGeneral(1234, 1), "1E3");
  EXPECT_EQ(FloatToStr(0.1), "0.1");
  EXPECT_EQ(FloatToStr(100), "100");
  EXPECT_EQ(FloatToStr(1e20), "1E20");
  EXPECT_EQ(FloatToStr(1.5e-7), "1.5E-7");
  EXPECT_EQ(FloatToStr(0.0001), "0.0001");
  EXPECT_EQ(FloatToStr(-2.5), "-2.5");
  // Twelve significant digits mean one before the point and eleven after; the last argument is the
  // least number of exponent digits, padded with zeros.
  EXPECT_EQ(FloatToStrExponent(100, 12, 4), "1.00000000000E+0002");
  EXPECT_EQ(FloatToStrExponent(-0.001, 3, 2), "-1.00E-03");
  EXPECT_EQ(FloatToStrFixed(2.345, 1), "2.3");
}

TEST(Format, Specifiers) {
  EXPECT_EQ(Format("File %s not found", {"a.dat"}), "File a.dat not found");
  EXPECT_EQ(Format("%d|%5d|%-4d|%.3d", {7, 42, 3, 5}), "7|   42|3   |005");
  // The double nearest 1.005 lies just below it, so two decimals give 1.00 and not 1.01.
  EXPECT_EQ(Format("%.2f %g %e", {1.005, 0.5, 1234.5}), "1.00 0.5 1.23450000000000E+003");
  EXPECT_EQ(Format("%n", {1234567.891}), "1,234,567.89");
  // Argument indexes count from 0, unlike string positions.
  EXPECT_EQ(Format("%1:s %0:s %%", {"a", "b"}), "b a %");
  EXPECT_EQ(Format("%x", {255}), "FF");
  EXPECT_THROW(Format("%d", {"text"}), EConvertError);
  EXPECT_THROW(Format("%s %s", {"one"}), EConvertError);
}

TEST(Encoding, AnsiAndBom) {
  std::string cp1251 = "\xCA\xE8\xED\xE5\xEC\xEE\xF0\xF4";
  EXPECT_EQ(AnsiToUtf8(cp1251, 1251), "Кинеморф");
  std::string back;
  EXPECT_TRUE(TryUtf8ToAnsi("Кинеморф", back, 1251));
  EXPECT_EQ(back, cp1251);
  // Characters with no place in the code page make the conversion report failure.
  EXPECT_FALSE(TryUtf8ToAnsi("日本", back, 1251));
  TTextEncoding e;
  EXPECT_EQ(DecodeText("\xEF\xBB\xBFx\xD0\x96", &e), "xЖ");
  EXPECT_EQ(e, TTextEncoding::Utf8);
  // The explicit length keeps the text from ending at its zero byte. The literal is split because
  // "a" is a hex digit and would otherwise join the escape before it.
  EXPECT_EQ(DecodeText(std::string("\xFF\xFE" "a\0\x16\x04", 6), &e), "aЖ");
  EXPECT_EQ(e, TTextEncoding::Utf16LE);
  EXPECT_EQ(DecodeText(EncodeText("aЖ€", TTextEncoding::Utf16BE)), "aЖ€");
  EXPECT_THROW(EncodeText("日本", TTextEncoding::Ansi), EEncodingError);
}

TEST(Encoding, DamagedUtf16IsToldApart) {
  // "aЖ" and U+1F600 (a surrogate pair) in UTF-16 LE and BE, then damaged.
  const std::string le("\xFF\xFE" "a\0\x16\x04\x3D\xD8\x00\xDE", 10);
  const std::string be("\xFE\xFF" "\0a\x04\x16\xD8\x3D\xDE\x00", 10);
  // In le the mark takes bytes 0-1, "a" 2-3, "Ж" 4-5, the high surrogate 6-7 and the low one 8-9.
  // Keeping 8 bytes therefore ends on a lone high half, and dropping bytes 6-7 leaves a lone low
  // half.
  struct Case {
    std::string Bytes;
    bool Whole;
  } cases[] = {
      {le, true},
      {be, true},
      {le.substr(0, 9), false},                      // cut inside a unit
      {le.substr(0, 4) + "\x01" + le.substr(4), false}, // a stray byte
      {le.substr(0, 8), false},                      // the pair cut in half
      {le.substr(0, 6) + le.substr(8), false},       // a low surrogate alone
      {be.substr(0, 5), false},
      {"\xEF\xBB\xBF" "x", true},                   // other encodings are always whole
      {"\xC0\xC1", true},
  };
  for (const Case& c : cases) {
    // Starts as the opposite of the expected answer, so a DecodeText that never sets the flag
    // fails.
    bool whole = !c.Whole;
    DecodeText(c.Bytes, nullptr, &whole);
    EXPECT_EQ(whole, c.Whole) << ::testing::PrintToString(c.Bytes);
  }
  bool whole = false;
  EXPECT_EQ(DecodeText(le, nullptr, &whole), "aЖ\xF0\x9F\x98\x80");
  // A damaged file is not read as a shortened text.
  std::string path = TempDirectory() + "zq_rtl_utf16.txt";
  WriteFileBytes(path, le.substr(0, 4) + "\x01" + le.substr(4));
  TStringList l;
  EXPECT_THROW(l.LoadFromFile(path), EInOutError);
  WriteFileBytes(path, le);
  l.LoadFromFile(path);
  // Text ends every line with CR LF, so a break appears here that the file did not have.
  EXPECT_EQ(l.Text(), "aЖ\xF0\x9F\x98\x80\r\n");
  DeleteFile(path);
}

TEST(StringList, TextSplittingAndFiles) {
  TStringList l;
  // CR LF, LF and CR each end a line, with CR LF counted once; the two pairs after "d" thus give
  // one empty line.
  l.SetText("a\r\nb\nc\rd\r\n\r\ne");
  ASSERT_EQ(l.Count(), 6);
  EXPECT_EQ(l[3], "d");
  EXPECT_EQ(l[4], "");
  EXPECT_EQ(l.Text(), "a\r\nb\r\nc\r\nd\r\n\r\ne\r\n");
  l.Clear();
  l.Add("k=v");
  l.Add("Модель");
  std::string path = TempDirectory() + "zq_rtl_test.txt";
  l.SaveToFile(path, TTextEncoding::Ansi);
  EXPECT_EQ(ReadFileBytes(path), "k=v\r\n\xCC\xEE\xE4\xE5\xEB\xFC\r\n");
  TStringList r;
  r.LoadFromFile(path);
  // The name is matched without regard to case: "K" finds "k=v".
  EXPECT_EQ(r.Values("K"), "v");
  EXPECT_EQ(r[1], "Модель");
  DeleteFile(path);
  EXPECT_THROW(r.LoadFromFile(path), EInOutError);
}

TEST(Files, NamesAndAtomicWrite) {
  EXPECT_EQ(ExtractFilePath("/a/b/c.dat"), "/a/b/");
  EXPECT_EQ(ExtractFileDir("/a/b/c.dat"), "/a/b");
  EXPECT_EQ(ExtractFileName("/a/b/c.dat"), "c.dat");
  // A dot in a folder name does not start an extension.
  EXPECT_EQ(ExtractFileExt("/a/b.x/c"), "");
  EXPECT_EQ(ChangeFileExt("/a/c.dat", ".err"), "/a/c.err");
  EXPECT_EQ(IncludeTrailingPathDelimiter("/a"), "/a/");
  std::string path = TempDirectory() + "zq_atomic_test.txt";
  WriteFileAtomic(path, "one");
  WriteFileAtomic(path, "two");
  EXPECT_EQ(ReadFileBytes(path), "two");
  DeleteFile(path);
  EXPECT_THROW(WriteFileAtomic("/nonexistent-dir/x", "y"), EInOutError);
}

// Counts its live objects, which shows that creating through the class reference runs this
// constructor and that deleting through a TObject pointer runs this destructor.
class TCounted : public TObject {
  ZQ_CLASS(TCounted, TObject)
 public:
  TCounted() { ++Alive; }
  ~TCounted() override { --Alive; }
  static inline int Alive = 0;
};

TEST(ObjectClasses, ClassReferences) {
  TObject* o = TCounted::StaticClass()->Create(nullptr);
  EXPECT_EQ(o->ClassName(), "TCounted");
  EXPECT_TRUE(o->Is<TObject>());
  EXPECT_TRUE(o->Is<TCounted>());
  EXPECT_EQ(TCounted::Alive, 1);
  delete o;
  EXPECT_EQ(TCounted::Alive, 0);
}

TEST(Containers, OneBasedAndSets) {
  OneBased<double, 3> v{{1, 2, 3}};
  EXPECT_EQ(v[1], 1);
  EXPECT_EQ(v[3], 3);
  EXPECT_THROW(v.At(0), ERangeError);
  // The wrapper adds no storage of its own, so it takes exactly the room of three doubles.
  static_assert(sizeof(v) == 3 * sizeof(double));
  enum Color { cRed, cGreen, cBlue };
  TSet<Color> s{cRed, cBlue};
  EXPECT_TRUE(s.Contains(cBlue));
  EXPECT_FALSE(s.Contains(cGreen));
  // On sets <= means "is a subset of" and - removes members: red and blue less red leaves one.
  EXPECT_TRUE(TSet<Color>{cRed} <= s);
  EXPECT_EQ((s - TSet<Color>{cRed}).Count(), 1);
}

// The line a reader stopped at, as a message quotes it: the text's own
// characters, a byte of no UTF-8 character (a binary file's) as '?', a long
// line cut after 120 characters.
TEST(TextLines, TheQuotedLineIsShortAndPrintable) {
  struct TCase {
    std::string Text;
    size_t Offset;
    std::string Line;
  };
  // In the first case offset 7 is the break of an empty line, and the answer is the next line with
  // text; when only breaks follow, it is empty. A control character inside the line becomes '?'
  // too, and half a Cyrillic letter gives a single '?'.
  const TCase cases[] = {
      {"first\r\n\r\n  second one \nthird", 7, "second one"},
      {"a\nb", 0, "a"},
      {"a\n\n", 2, ""},
      // Control characters at the ends are trimmed as blanks.
      {std::string("\x01\x02garbage\xff\xfe\x7f\x01 end\x02", 18), 0, "garbage???? end"},
      {"\xd0\x9a\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb0\xd1\x8f \xe2\x84\x96 1", 0,
       "\xd0\x9a\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb0\xd1\x8f \xe2\x84\x96 1"},
      {"cut \xd0\x9a", 0, "cut \xd0\x9a"},
      {"cut \xd0", 0, "cut ?"},
      {std::string(300, 'x'), 0, std::string(120, 'x') + "..."},
  };
  for (const TCase& c : cases) EXPECT_EQ(LineAtOffset(c.Text, c.Offset), c.Line) << c.Text;
}
