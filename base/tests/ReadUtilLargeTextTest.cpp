// The reader over a large generated model text (about 50 MB) against a plain
// reader written from the statement rules with whole strings and nothing
// shared: every statement, every header number with its error code, and
// every key/value split agree. The text mixes the forms a model text takes:
// several pairs on a line, statements over several lines, quoted values with
// ';' (also quotes over line ends), comment lines (indented, with and
// without ';', in the middle of a statement), blank and tab-filled lines,
// headers with numbers and blanks, unknown headers, statements without '='
// and CR LF, LF and CR line ends.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base/ReadUtil.h"
#include "platform/rtl/Rtl.h"

using namespace zq;
using namespace zq::base;

namespace {

bool IsBlankChar(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string TrimmedLeft(const std::string& s) {
  size_t b = 0;
  while (b < s.size() && IsBlankChar(s[b])) ++b;
  return s.substr(b);
}

std::string Trimmed(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlankChar(s[b])) ++b;
  while (e > b && IsBlankChar(s[e - 1])) --e;
  return s.substr(b, e - b);
}

bool IsBlank(const std::string& s) { return Trimmed(s).empty(); }

// The plain reader: the text split into line strings, the current line as a
// string, one character at a time.
class TPlainReader {
 public:
  explicit TPlainReader(const std::string& Text) {
    std::string cur;
    bool any = false;
    for (size_t i = 0; i < Text.size(); ++i) {
      const char c = Text[i];
      if (c == '\r' || c == '\n') {
        fLines.push_back(cur);
        cur.clear();
        any = false;
        if (c == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n') ++i;
      } else {
        cur += c;
        any = true;
      }
    }
    if (any) fLines.push_back(cur);
    if (!fLines.empty()) fLine = fLines[0];
  }

  std::string Next() {
    bool inQuote = false;
    for (;;) {
      bool noEnd = false;
      fLine = TrimmedLeft(fLine);
      while (!fLine.empty() && fLine[0] == '$') {
        const size_t p = fLine.find(';');
        if (p == std::string::npos) {
          fLine.clear();
          noEnd = true;
        } else {
          fLine = TrimmedLeft(fLine.substr(p + 1));
        }
      }
      if (!noEnd && !IsBlank(fLine) && fLine.back() == ';') break;
      for (;;) {
        if (fIndex + 1 >= int(fLines.size())) {
          fLine = IsBlank(fLine) ? "with end;" : fLine + ";";
          break;
        }
        ++fIndex;
        fLines[size_t(fIndex)] = Trimmed(fLines[size_t(fIndex)]);
        const std::string& next = fLines[size_t(fIndex)];
        if (!next.empty() && next[0] == '$') continue;
        fLine += " " + next;
        if (fLine.back() == '"') inQuote = !inQuote;
        if (!inQuote && fLine.back() == ';') break;
      }
      fLine = TrimmedLeft(fLine);
    }
    fLine = TrimmedLeft(fLine);
    // The statement ends at the first ';' outside double quotes; an
    // unclosed quote runs to the end.
    const size_t end = fLine.size();
    size_t i = 0;
    bool quoted = false;
    for (; i < fLine.size(); ++i) {
      if (fLine[i] == '"') quoted = !quoted;
      else if (fLine[i] == ';' && !quoted) break;
    }
    // Without one the line's last character (its closing ';') is dropped.
    std::string statement;
    if (i < fLine.size()) {
      statement = fLine.substr(0, i);
      fLine.erase(0, i + 1);
    } else {
      statement = end > 1 ? fLine.substr(0, end - 1) : std::string();
      fLine.clear();
    }
    return TrimmedLeft(statement);
  }

 private:
  std::vector<std::string> fLines;
  std::string fLine;
  int fIndex = 0;
};

// Key: the text before the first '=' without blanks, ASCII letters lowered;
// value: the text after it, trimmed.
bool PlainSplit(const std::string& Statement, std::string& Key, std::string& Value) {
  const size_t eq = Statement.find('=');
  if (eq == std::string::npos) return false;
  Key.clear();
  for (char c : Statement.substr(0, eq))
    if (c != ' ') Key += (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
  Value = Trimmed(Statement.substr(eq + 1));
  return true;
}

// The header number of a statement: the keyword the name (blanks removed,
// lowered) begins with, followed by digits only; -1 for no header.
int PlainHeader(const std::string& Statement) {
  const std::string s = Trimmed(Statement);
  if (s.rfind("with ", 0) != 0) return -1;
  std::string name;
  for (char c : s.substr(5))
    if (c != ' ') name += (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
  for (int k = 1; k <= SectionKeywordCount; ++k) {
    const std::string kw = SectionKeywords[k];
    if (name.rfind(kw, 0) != 0) continue;
    bool digits = true;
    for (char c : name.substr(kw.size())) digits = digits && c >= '0' && c <= '9';
    if (digits) return k;
  }
  return 0;
}

// A model text of about Size bytes in every form the reader meets.
std::string GeneratedText(size_t Size, uint32_t Seed) {
  std::mt19937 rng(Seed);
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  static const char* const keys[] = {"x", "Max Step", "name", "comment", "m", "e1x", "Handle", "force", "fixed"};
  static const char* const values[] = {" 1.23456789012E-3", "-2.5", "true", "\"a; b\"", "\"element 7\"", "c1*sin(t)",
                                       "12", "$1F", " 1.E2", "\"x;y\" z", "\"\"", "ab\"c"};
  static const char* const headers[] = {"with body", "with Body 12", "with joint3", "with bfrc", "with graphwindowarea",
                                        "with listend", "With body", "with bodyx", "with localend", "with  go 1"};
  static const char* const ends[] = {"\r\n", "\r\n", "\r\n", "\n", "\r"};
  std::string t;
  t.reserve(Size + 1024);
  auto end = [&] { t += ends[pick(5)]; };
  while (t.size() < Size) {
    switch (pick(14)) {
      case 0: t += headers[pick(10)]; t += ';'; end(); break;
      case 1: t += "$ a comment line"; end(); break;
      case 2: t += "  \t$ note; k=1; "; end(); break;
      case 3: t += "  \t "; end(); break;
      case 4: end(); break;
      case 5:  // a statement over several lines, with a comment line inside
        t += "  a ="; end();
        t += pick(2) ? "   $ skipped; q=9;" : "  1  "; end();
        t += " 2 ;"; end();
        break;
      case 6:  // a quote over a line end
        t += "t=\"first"; end();
        t += ";second\";"; end();
        break;
      case 7: t += "no equal sign; "; end(); break;
      case 8: t += "trailing=\"open"; end(); break;
      default: {  // several pairs on one line
        t += std::string(size_t(pick(6)), ' ');
        for (int n = 1 + pick(5); n > 0; --n) {
          t += keys[pick(9)];
          t += pick(3) ? "=" : " = ";
          t += values[pick(12)];
          t += "; ";
        }
        if (pick(4) == 0) t += "last=1";  // continued by the next line
        end();
      }
    }
  }
  t += "with end;\r\n";
  return t;
}

}  // namespace

TEST(ReadUtilLargeText, StatementsHeadersAndPairsAsThePlainReaderHasThem) {
  const std::string text = GeneratedText(50u << 20, 47);
  const std::string path = TempDirectory() + "zq_readutil_large.dat";
  WriteFileBytes(path, text);
  TReadUtil reader(path);
  TPlainReader plain(text);
  std::string s, key, value, plainKey, plainValue;
  size_t statements = 0, headers = 0, pairs = 0, bad = 0;
  for (;;) {
    const std::string expected = plain.Next();
    reader.Err_Code = 0;
    const int k = ReadSectionHeader(reader, s);
    ASSERT_EQ(s, Trimmed(expected)) << "statement " << statements;
    const int expectedHeader = PlainHeader(expected);
    ASSERT_EQ(k, std::max(expectedHeader, 0)) << s;
    ASSERT_EQ(reader.Err_Code, expectedHeader == 0 ? rcBadStatement : 0) << s;
    ++statements;
    if (k == 17) break;
    if (expectedHeader >= 0) {
      ++headers;
      continue;
    }
    reader.FlagEnd = false;
    key = value = "unchanged";
    SplitParameter(s, key, value, reader);
    ASSERT_EQ(reader.ErrStr, s);
    if (PlainSplit(s, plainKey, plainValue)) {
      ASSERT_EQ(key, plainKey) << s;
      ASSERT_EQ(value, plainValue) << s;
      ASSERT_EQ(reader.Err_Code, 0) << s;
      ++pairs;
    } else {
      ASSERT_EQ(reader.Err_Code, rcBadStatement) << s;
      ASSERT_TRUE(reader.FlagEnd) << s;
      ASSERT_EQ(key, "unchanged");
      ++bad;
    }
  }
  // The end of the text repeats "with end".
  EXPECT_EQ(reader.ReadNextStatement(), "with end");
  EXPECT_GT(statements, 2000000u);
  EXPECT_GT(headers, 50000u);
  EXPECT_GT(pairs, 1000000u);
  EXPECT_GT(bad, 10000u);
  DeleteFile(path);
}
