/*
 * Turns a line of text into lists of integers, reals or singles, joins such lists back into text,
 * and holds small string and file-name helpers. The parsers of real lists share ParseRealItems,
 * which splits the text and hands the values to a callback, so they differ in brackets, target
 * type and what they do about a bad item. ParseRealSeries builds on two public parsers:
 * SplitToStringList cuts the groups and ParseRealList reads their numbers. Ranges and generated
 * groups are checked against MaxGeneratedValues before their values are appended.
 */
#include "base/TextUtils.h"

#include <fcntl.h>
#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <type_traits>

#include "platform/rtl/Files.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::base {

namespace {

std::string_view SkipLeadingBlanks(std::string_view s) {
  size_t b = 0;
  while (b < s.size() && s[b] == ' ') ++b;
  return s.substr(b);
}

// Blanks after the number are left in place, so the converter still sees them. An empty or
// all-blank item is refused before any conversion.
bool IntegerItem(std::string_view s, int32_t& Value) {
  s = SkipLeadingBlanks(s);
  return !s.empty() && TryStrToInt(s, Value);
}

bool RealItem(std::string_view s, double& Value) {
  s = SkipLeadingBlanks(s);
  return !s.empty() && TryTextToFloat(s, Value);
}

// Converting a double beyond the float range is undefined in C++, so such values are mapped to
// infinity by hand: 1e39 becomes +infinity. A NaN fails both comparisons and reaches the cast.
float ToSingle(double v) {
  if (v > FLT_MAX) return std::numeric_limits<float>::infinity();
  if (v < -FLT_MAX) return -std::numeric_limits<float>::infinity();
  return float(v);
}

// 0-based index of the first c at or after From, npos when none.
size_t Find(std::string_view s, char c, size_t From = 0) { return From >= s.size() ? s.npos : s.find(c, From); }

// The text of one real list with the brackets of Open/Close taken as blanks,
// trimmed, tabs as blanks.
// Bad (when given) is told the 1-based number and the trimmed text of each
// item that is not a real.
template <class Emit, class Bad = std::nullptr_t>
bool ParseRealItems(std::string_view Text, char Separator, std::string_view Open, std::string_view Close,
                    bool BracketsThenTrim, Emit emit, Bad bad = nullptr) {
  std::string t = Trim(Text);
  if (t.empty()) return true;
  if (Open.find(t.front()) != std::string_view::npos) t.front() = ' ';
  if (Close.find(t.back()) != std::string_view::npos) t.back() = ' ';
  // The second trim removes the blanks that replaced the brackets and those just inside them: "( 1
  // 2 )" comes down to "1 2". Otherwise a blank separator would find an empty first item.
  if (BracketsThenTrim) t = Trim(t);
  // Must come before the split, so that a tab separates items when Separator is a blank.
  for (char& c : t)
    if (c == '\t') c = ' ';
  bool ok = true;
  // rest views into t, so t must not change from here on.
  std::string_view rest(t);
  for (int number = 1; !rest.empty(); ++number) {
    size_t p = rest.find(Separator);
    std::string_view item = p == rest.npos ? rest : rest.substr(0, p);
    double v;
    // Trimming both ends allows a blank before a separator: "1 ,2" gives 1 and 2, where
    // ParseIntegerList refuses the item "1 ".
    const std::string trimmed = Trim(item);
    if (RealItem(trimmed, v)) {
      emit(v);
    } else {
      ok = false;
      // Without a callback bad is a nullptr_t, which cannot be called, so the call has to be
      // compiled out and not just tested at run time.
      if constexpr (!std::is_same_v<Bad, std::nullptr_t>) bad(number, trimmed);
    }
    // Trimming what follows the separator makes a run of blanks act as one separator and lets a
    // trailing separator end the loop without an empty item. For "1,,2" the rest is ",2", whose
    // empty first item fails as number 2, and then "2".
    rest = p == rest.npos ? std::string_view() : rest.substr(p + 1);
    while (!rest.empty() && static_cast<unsigned char>(rest.front()) <= ' ') rest.remove_prefix(1);
    while (!rest.empty() && static_cast<unsigned char>(rest.back()) <= ' ') rest.remove_suffix(1);
  }
  return ok;
}

// "a-b" into Values; false when either end is invalid, the first '-' stands
// first, or the range is too long.
bool AppendRange(std::string_view Item, TIntArray& Values) {
  // The first '-' divides the range, so a minus on the second end stays with it: "3--5" splits
  // into "3" and "-5".
  size_t dash = Item.find('-');
  if (dash == 0) return false;
  int32_t a, b;
  if (!IntegerItem(Item.substr(0, dash), a) || !IntegerItem(Item.substr(dash + 1), b)) return false;
  // Worked out in 64 bits because the distance between two int32_t values may not fit in 32. For 3
  // down to -5 it is 8 + 1 = 9. Checking the count before the loop leaves Values untouched when
  // the range is refused.
  int64_t count = std::llabs(int64_t(b) - int64_t(a)) + 1;
  if (count > MaxGeneratedValues - int64_t(Values.size())) return false;
  Values.reserve(Values.size() + size_t(count));
  int64_t step = b >= a ? 1 : -1;
  // The exit test stands after the push, so b itself is included in either direction and equal
  // ends give one value.
  for (int64_t v = a;; v += step) {
    Values.push_back(int32_t(v));
    if (v == b) break;
  }
  return true;
}

bool AppendRangeOrInteger(std::string_view Item, TIntArray& Values) {
  // A '-' anywhere makes the item a range, so "-5" goes to AppendRange and fails on its leading
  // dash. Single integers are not checked against MaxGeneratedValues.
  if (Item.find('-') != std::string_view::npos) return AppendRange(Item, Values);
  int32_t v;
  if (!IntegerItem(Item, v)) return false;
  Values.push_back(v);
  return true;
}

std::string JoinDoubles(const TDoubleArray& Values, char Separator, int Precision) {
  std::string r;
  for (size_t i = 0; i < Values.size(); ++i) {
    if (i) r += Separator;
    r += FloatToStrGeneral(Values[i], Precision);
  }
  return r;
}

}  // namespace

// ---------------------------------------------------------------------------
// List parsers

bool ParseIntegerList(std::string_view Text, TIntArray& Values, char Separator, const TParseProgressProc& Progress) {
  Values.clear();
  if (Text.empty()) return true;
  std::string t(Text);
  if (t.front() == '{' || t.front() == '(') t.front() = ' ';
  if (t.back() == '}' || t.back() == ')') t.back() = ' ';
  const size_t len = t.size();
  bool ok = true;
  size_t p = 0;  // 0-based here
  while (p < len && t[p] == ' ') ++p;
  bool last = false;
  while (p < len && !last) {
    size_t sep = Find(t, Separator, p);
    std::string item;
    // A separator right at p means an empty item. It takes the same branch as the last item: for
    // "1,,2" the remaining ",2" is tried as one integer, fails, and the parse ends.
    if (sep != std::string::npos && sep > p) {
      item = t.substr(p, sep - p);
    } else {
      // The trim drops the blank that replaced a closing bracket: "{1,2}" leaves "2 " here, which
      // IntegerItem would refuse.
      item = Trim(std::string_view(t).substr(p));
      last = true;
    }
    int32_t v;
    if (IntegerItem(item, v))
      Values.push_back(v);
    else
      ok = false;
    if (last) break;
    // Past the separator and over the blanks after it, the last character
    // excepted (so two trailing blanks leave an empty last item).
    p = sep + 1;
    while (p + 1 < len && t[p] == ' ') ++p;
    // Reports where parsing goes on, after an item that ended at a separator; an item taken as the
    // rest of the text is not reported.
    if (Progress) Progress(int(p) + 1);
  }
  return ok;
}

bool ParseRealList(std::string_view Text, TDoubleArray& Values, char Separator) {
  Values.clear();
  return ParseRealItems(Text, Separator, "{([", "})]", true, [&](double v) { Values.push_back(v); });
}

bool ParseFiniteRealList(std::string_view Text, TDoubleArray& Values, char Separator, std::string& Why) {
  Values.clear();
  // A flag of its own is needed, since Why may still hold text from the caller. Why is written for
  // the first bad item and stays as it was on success.
  bool told = false;
  const bool ok = ParseRealItems(
      Text, Separator, "{([", "})]", true, [&](double v) { Values.push_back(v); },
      [&](int Number, const std::string& Item) {
        if (told) return;
        told = true;
        Why = "number " + std::to_string(Number) + " of the list (\"" + Item + "\") is not a finite number";
      });
  // Items after a bad one are still parsed and appended, so the list is emptied at the end.
  if (!ok) Values.clear();
  return ok;
}

bool ParseSingleList(std::string_view Text, TSingleArray& Values, char Separator) {
  Values.clear();
  return ParseRealItems(Text, Separator, "{(", "})", true, [&](double v) { Values.push_back(ToSingle(v)); });
}

std::unique_ptr<TStringList> SplitToStringList(std::string_view Text, char Separator) {
  auto list = std::make_unique<TStringList>();
  std::string t = Trim(Text);
  if (!t.empty() && t.front() == '{') t.front() = ' ';
  if (!t.empty() && t.back() == '}') t.back() = ' ';
  std::string_view rest(t);
  // The text is not trimmed again after its braces became blanks, so the first item can keep one:
  // "{a, b}" gives " a" and "b". ParseRealSeries relies on its number parsers to skip such blanks.
  while (!rest.empty()) {
    size_t p = rest.find(Separator);
    list->Add(std::string(p == rest.npos ? rest : rest.substr(0, p)));
    rest = p == rest.npos ? std::string_view() : rest.substr(p + 1);
    while (!rest.empty() && static_cast<unsigned char>(rest.front()) <= ' ') rest.remove_prefix(1);
    while (!rest.empty() && static_cast<unsigned char>(rest.back()) <= ' ') rest.remove_suffix(1);
  }
  return list;
}

bool ParseIntegerRanges(std::string_view Text, TIntArray& Values, char Separator) {
  Values.clear();
  std::string t = Trim(Text);
  // Takes one item per turn and trims the remainder. A trailing separator leaves an empty
  // remainder, which fails as an item, unlike in ParseRealItems. Values appended before the
  // failure stay.
  for (;;) {
    size_t sep = t.find(Separator);
    if (sep == std::string::npos) return AppendRangeOrInteger(t, Values);
    if (sep == 0) return false;
    if (!AppendRangeOrInteger(std::string_view(t).substr(0, sep), Values)) return false;
    t = Trim(std::string_view(t).substr(sep + 1));
  }
}

bool ParseRealSeries(std::string_view Text, TDoubleArray& Values) {
  Values.clear();
  bool ok = true;
  auto groups = SplitToStringList(Text, '#');
  TDoubleArray ends;
  // A bad group clears ok but does not stop the loop, so later groups still add their values. ends
  // is reused; ParseRealList empties it on entry.
  for (const auto& g : *groups) {
    const std::string& group = g.S;
    char open = 0, close = 0;
    // A '[' is looked for first, so a group holding both kinds of bracket is read as a count.
    if (group.find('[') != std::string::npos) {
      open = '[';
      close = ']';
    } else if (group.find('(') != std::string::npos) {
      open = '(';
      close = ')';
    }
    if (!open) {
      if (!ParseRealList(group, ends, ',')) ok = false;
      Values.insert(Values.end(), ends.begin(), ends.end());
      continue;
    }
    size_t o = group.find(open);
    size_t c = group.find(close);
    // Demands at least one character between the brackets; this also catches a closing bracket
    // that stands before the opening one.
    if (c == std::string::npos || c < o + 2) {
      ok = false;
      continue;
    }
    std::string_view inner = std::string_view(group).substr(o + 1, c - o - 1);
    int64_t n = 0;
    if (open == '[') {
      int32_t count;
      if (!IntegerItem(inner, count)) {
        ok = false;
        continue;
      }
      n = count;
    }
    double step = 0;
    if (open == '(' && !RealItem(inner, step)) {
      ok = false;
      continue;
    }
    // The text before the bracket must give exactly two values. A bad item beside two good ones
    // marks the series as failed, yet its values are still generated.
    if (!ParseRealList(std::string_view(group).substr(0, o), ends, ',')) ok = false;
    if (ends.size() != 2) {
      ok = false;
      continue;
    }
    double a = ends[0], b = ends[1];
    if (open == '(') {
      // A zero step is caught before the division and adds nothing, without counting as a failure.
      if (step == 0) {
        n = 0;
      } else {
        // For "0, 1 (0.3)" the quotient 3.33 rounds to 3, so n is 4 and the spacing used is 1/3,
        // not 0.3. The sign of the step does not matter.
        double q = std::nearbyint(std::fabs((a - b) / step));  // ties to even
        // Written as a negated comparison so that a NaN is refused too; an infinite or huge q must
        // not reach the conversion to int64_t.
        if (!(q < double(MaxGeneratedValues))) {
          ok = false;
          continue;
        }
        n = int64_t(q) + 1;
      }
    }
    // The bound holds for the whole series, not for each group.
    if (n > MaxGeneratedValues - int64_t(Values.size())) {
      ok = false;
      continue;
    }
    // Also keeps the divisor n - 1 from being zero. Equal ends with a step land here: "2, 2 (1)"
    // gives q = 0 and n = 1.
    if (n <= 1) continue;
    double d = (b - a) / double(n - 1);
    double v = a;
    Values.reserve(Values.size() + size_t(n));
    for (int64_t i = 0; i < n; ++i) {
      Values.push_back(v);
      v += d;
    }
  }
  return ok;
}

void ReadXYPairs(const TStringList& Lines, TDoubleArray& X, TDoubleArray& Y, char Separator) {
  X.clear();
  Y.clear();
  X.reserve(size_t(Lines.Count()));
  Y.reserve(size_t(Lines.Count()));
  TDoubleArray v;
  for (const auto& line : Lines) {
    // Both tests are needed: "1,,2" yields two values but returns false, so the line is skipped. X
    // and Y grow together and keep matching indexes.
    if (ParseRealList(line.S, v, Separator) && v.size() == 2) {
      X.push_back(v[0]);
      Y.push_back(v[1]);
    }
  }
}

void ReadXYPairsSingle(const TStringList& Lines, TSingleArray& X, TSingleArray& Y, char Separator) {
  X.clear();
  Y.clear();
  X.reserve(size_t(Lines.Count()));
  Y.reserve(size_t(Lines.Count()));
  TDoubleArray v;
  for (const auto& line : Lines) {
    // Lines are read in double precision and narrowed afterwards, so '[' and ']' are accepted here
    // although ParseSingleList does not take them.
    if (ParseRealList(line.S, v, Separator) && v.size() == 2) {
      X.push_back(ToSingle(v[0]));
      Y.push_back(ToSingle(v[1]));
    }
  }
}

void ReadXYZTriples(const TStringList& Lines, TDoubleArray& X, TDoubleArray& Y, TDoubleArray& Z, char Separator) {
  X.clear();
  Y.clear();
  Z.clear();
  TDoubleArray v;
  for (const auto& line : Lines) {
    if (ParseRealList(line.S, v, Separator) && v.size() == 3) {
      X.push_back(v[0]);
      Y.push_back(v[1]);
      Z.push_back(v[2]);
    }
  }
}

// ---------------------------------------------------------------------------
// Joiners

std::string JoinIntegers(const TIntArray& Values, char Separator) {
  std::string r;
  for (size_t i = 0; i < Values.size(); ++i) {
    if (i) r += Separator;
    r += IntToStr(Values[i]);
  }
  return r;
}

// Fifteen digits keep 0.1 as "0.1", but some doubles need 17 to read back exactly.
std::string JoinReals(const TDoubleArray& Values, char Separator) { return JoinDoubles(Values, Separator, 15); }

std::string JoinRealsShort(const TDoubleArray& Values, char Separator) { return JoinDoubles(Values, Separator, 5); }

std::string JoinStrings(const TStringList& List, std::string_view Separator) {
  std::string r;
  for (int i = 0; i < List.Count(); ++i) {
    if (i) r += Separator;
    r += List[i];
  }
  return r;
}

// ---------------------------------------------------------------------------
// String edits

std::string ReplaceChar(std::string_view S, char32_t From, char32_t To) {
  // Bytes of a multi-byte UTF-8 sequence are 0x80 or higher, so an ASCII character can be replaced
  // byte by byte without touching one.
  if (From < 0x80 && To < 0x80) {
    std::string r(S);
    for (char& c : r)
      if (c == char(From)) c = char(To);
    return r;
  }
  // Other characters may differ in UTF-8 length, so the text is replaced as whole code points and
  // encoded again.
  std::u32string u = Utf8ToUtf32(S);
  for (char32_t& c : u)
    if (c == From) c = To;
  return Utf32ToUtf8(u);
}

std::string ColonsToUnderscores(std::string_view S) { return ReplaceChar(S, ':', '_'); }

void DeleteBlanks(std::string& S) {
  // Compacts in place: w cannot overtake the read position, and the string is shortened after the
  // loop has ended.
  size_t w = 0;
  for (char c : S)
    if (c != ' ') S[w++] = c;
  S.resize(w);
}

void CollapseDoubleBackslashes(std::string& S) {
  // Compares with the last character kept, not the last one read, so three backslashes in a row
  // also shrink to one.
  size_t w = 0;
  for (size_t i = 0; i < S.size(); ++i)
    if (!(S[i] == '\\' && w > 0 && S[w - 1] == '\\')) S[w++] = S[i];
  S.resize(w);
}

bool IsRealNumber(std::string_view S) {
  double v;
  // The trim is needed because RealItem refuses trailing blanks.
  return RealItem(Trim(S), v);
}

void DuplicateIntArray(const TIntArray* Source, TIntArray& Dest) {
  if (Source) Dest = *Source;
}

bool IntArraysEqual(const TIntArray& A, const TIntArray& B) { return A == B; }

// ---------------------------------------------------------------------------
// File names

void SplitFileName(std::string_view Path, std::string& Folder, std::string& Name, std::string& Ext) {
  // Path must not view into one of the output strings, as they are assigned while parts of Path
  // are still to be read.
  size_t slash = Path.rfind(PathDelim);
  std::string_view folder = slash == std::string_view::npos ? std::string_view() : Path.substr(0, slash + 1);
  std::string_view file = slash == std::string_view::npos ? Path : Path.substr(slash + 1);
  if (folder.size() > 1 && folder.back() == PathDelim) folder.remove_suffix(1);
  Folder = std::string(folder);
  // Searched in the file name alone, so a dot in a folder does not count. "a.tar.gz" gives "a.tar"
  // and "gz"; ".rc" gives an empty Name and "rc".
  size_t dot = file.rfind('.');
  if (dot == std::string_view::npos) {
    Name = std::string(file);
    Ext.clear();
  } else {
    Name = std::string(file.substr(0, dot));
    Ext = std::string(file.substr(dot + 1));
  }
}

std::string ChangeFileExtInPath(std::string_view Path, std::string_view NewExt) {
  if (Path.empty()) return {};
  std::string folder, name, ext;
  SplitFileName(Path, folder, name, ext);
  std::string r = folder;
  // SplitFileName leaves the '/' on the root alone, hence the test. The dot is added below, so
  // NewExt comes without one.
  if (!r.empty() && r.back() != PathDelim) r += PathDelim;
  r += name;
  r += '.';
  r += NewExt;
  return r;
}

bool FindFileInFolders(std::string& FileName, const std::vector<std::string>& Folders) {
  if (FileExists(FileName)) return true;
  // The folder part of FileName is dropped for the search. The order of Folders decides between
  // several matches, and FileName stays unchanged when none is found.
  std::string name = ExtractFileName(FileName);
  for (const std::string& folder : Folders) {
    if (folder.empty()) continue;
    std::string candidate = folder;
    if (candidate.back() != PathDelim) candidate += PathDelim;
    candidate += name;
    if (FileExists(candidate)) {
      FileName = candidate;
      return true;
    }
  }
  return false;
}

std::string NewTempFileName() {
  // Joined without a delimiter, so TempDirectory() has to end with one. mkstemps needs the six X
  // right before the suffix and overwrites them, hence the writable, null-terminated copy.
  std::string tmpl = TempDirectory() + "$XXXXXX.tmp";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  // The 4 is the length of ".tmp" and must change with it. The call creates the file, which
  // reserves the name; removing it is left to the caller.
  int fd = ::mkstemps(buf.data(), 4);
  if (fd < 0) return {};
  ::close(fd);
  return std::string(buf.data());
}

void FlushFile(const std::string& FileName) {
  if (!FileExists(FileName)) return;
  // A file that cannot be opened for reading and writing is skipped silently, and the result of
  // fsync is not reported.
  int fd = ::open(FileName.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace zq::base
