/*
 * Reads a text made of statements that end with ';'. TTextLines splits the loaded text into lines,
 * TReadUtil joins lines into its buffer line and cuts one statement at a time from the front, and
 * the free functions split statements into keys and values and convert them. index is the last
 * line already taken into the buffer, so joining goes on from index + 1. Bad headers and values
 * are reported through Err_Code or an Err argument; success does not reset the code, so an earlier
 * error stays visible after later reads.
 */
#include "base/ReadUtil.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "platform/rtl/Encoding.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::base {

TReadErrorProc ReadErrorHook;

// The position in this table is the code SectionKeywordIndex returns, so entries must keep their
// places. Position 0 is a filler, because 0 means not found. For a name that stands twice, as
// "listend" does, the search gives the lower position, 68.
const char* const SectionKeywords[SectionKeywordCount + 1] = {
    "",
    "body", "joint", "et", "grav", "fict", "rod", "cont", "mfold", "afrc", "cfrc",                       // 1-10
    "comp", "lfrc", "bfrc", "const", "cexpr", "conn", "end", "main", "jnt1dof", "jnt6dof",               // 11-20
    "cnstpages", "rwheel", "integr", "graphwindow", "axes", "grvar", "page", "oprlist", "grwindowvar",   // 21-29
    "animwindow", "images", "subs", "sfrc", "node", "expert", "branch", "tdetscale", "number", "radio",   // 30-39
    "expnode", "family", "level", "identifier", "finishcondition", "criterionvar", "solvers", "scales",  // 40-47
    "singlescale", "rwprofiles", "rwtrackprofiles", "rwtracktypes", "egravity", "frclist", "sbfrc",     // 48-54
    "axlefrc", "axletrq", "label", "editbox", "checkbox", "trackbar", "button", "ctrlpanel", "rdgroup",  // 55-63
    "standards", "rwanimwindow", "operation", "operand", "listend", "tire", "macros", "forces", "wfrc",  // 64-72
    "cntarea", "ballastwindow", "geometry", "xv", "bstat", "table", "resistance", "inductance",          // 73-80
    "condenser", "source", "wire", "collist", "cleat", "go", "ge", "clist", "zqcomponent", "cleatsdata", // 81-90
    "points", "line", "simpleline", "arc", "polyline", "goclobj", "cartrack", "tire_pacejka",           // 91-98
    "tire_fiala", "cjointdata", "tangent", "curve", "simulink", "inputitem", "outputitem", "zsection",  // 99-106
    "switch", "brakeforce", "brakecoef", "idcurve", "coefcurve", "simparam", "histogramwindow",         // 107-113
    "bushing", "vehicletest", "gotointegrator", "evolution", "kinematicsensor", "valuestracking",       // 114-119
    "strengthsensor", "assembly", "assemblyend", "iconstraint", "sprocketawindow", "contact3d",         // 120-125
    "contactpair", "zqmodel", "varparam", "paramvalue", "go_assignment", "point_curve", "cosimparam",   // 126-132
    "joystick", "simplifiedcaterp", "roller", "listend", "identcontrol", "localend", "ogreanimwindow",  // 133-139
    "contactpatchanimwindow", "camera", "animsettings", "subvectors", "curveplot", "referenceframe",    // 140-145
    "dspositionwindow", "paintwindowvar", "ogrecontactanimwindow", "dscontactforcewindow",             // 146-149
    "dscontactanglewindow", "tire_ftire", "rail_evolution", "environment", "raysensormonitorwindow",   // 150-154
    "camerasensormonitorwindow", "airsensormonitorwindow", "ast", "pneumatic_system", "pneumatics",    // 155-159
    "gradientwindow", "graphwindowarea", "ancf_p"};                                                    // 160-162

// ---------------------------------------------------------------------------
// TTextLines

void TTextLines::Assign(std::string Text, size_t Skip) {
  // The old views are dropped before the text they point into is replaced.
  fLines.clear();
  fFirst = 0;
  fText = std::move(Text);
  const char* p = fText.data() + std::min(Skip, fText.size());
  const char* end = fText.data() + fText.size();
  const char* nl = nullptr;  // the next LF at or after p, end when none
  while (p < end) {
    // The LF found is kept while p is still before it, so a text with CR endings alone is not
    // searched to its end again for each line.
    if (!nl || nl < p) {
      nl = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
      if (!nl) nl = end;
    }
    const char* cr = static_cast<const char*>(std::memchr(p, '\r', size_t(nl - p)));
    const char* stop = cr ? cr : nl;
    fLines.push_back(TLine{std::string_view(p, size_t(stop - p)), nullptr});
    // CR LF counts as one ending, a lone CR or LF as one too, and an ending at the very end adds
    // no empty line: "a\r\nb\rc\n" gives the three lines a, b and c.
    if (cr)
      p = cr + 1 < end && cr[1] == '\n' ? cr + 2 : cr + 1;
    else
      p = nl < end ? nl + 1 : end;
  }
}

const TTextLines::TLine& TTextLines::At(int Index) const {
  if (Index < 0 || Index >= Count()) throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  return fLines[fFirst + size_t(Index)];
}

// The view points into fText or into the line's own string, so it must not be used after that line
// is changed, deleted or cleared.
std::string_view TTextLines::View(int Index) const {
  const TLine& l = At(Index);
  return l.Own ? std::string_view(*l.Own) : l.View;
}

// Part must be a piece of what View(Index) returned, since its address gives the offset in the
// line.
void TTextLines::Narrow(int Index, std::string_view Part) {
  const TLine& l = At(Index);
  if (!l.Own) {
    const_cast<TLine&>(l).View = Part;
    return;
  }
  std::string& own = *l.Own;
  size_t b = size_t(Part.data() - own.data());
  // The tail is cut first because b counts from the old front: for "  ab " and the part "ab", b is
  // 2, the size becomes 4, then two bytes go from the front.
  own.resize(b + Part.size());
  own.erase(0, b);
}

// The first access copies the line into a string of its own, and View reads that copy from then
// on, so changes made through the non-const operator are seen by later reads.
const std::string& TTextLines::operator[](int Index) const {
  const TLine& l = At(Index);
  if (!l.Own) l.Own = std::make_unique<std::string>(l.View);
  return *l.Own;
}

std::string& TTextLines::operator[](int Index) { return const_cast<std::string&>(std::as_const(*this)[Index]); }

void TTextLines::Delete(int Index) {
  // Called for its range check, which throws before anything is changed.
  At(Index);
  // Removing the front line only moves fFirst, so the remaining lines are not shifted; any other
  // index needs a real erase.
  if (Index == 0) {
    fLines[fFirst].Own.reset();
    ++fFirst;
  } else {
    fLines.erase(fLines.begin() + ptrdiff_t(fFirst + size_t(Index)));
  }
}

void TTextLines::Clear() {
  fLines.clear();
  fFirst = 0;
  fText.clear();
}

// ---------------------------------------------------------------------------
// TReadUtil

TReadUtil::TReadUtil(const std::string& FileName) : fFilename(FileName), Lines(std::make_unique<TTextLines>()) {
  // A missing file reads as an empty text; a folder is no text at all.
  if (DirectoryExists(FileName)) throw EInOutError("Cannot read file \"" + FileName + "\": it is a folder");
  if (FileExists(FileName)) {
    size_t skip = 0;
    TTextEncoding encoding = TTextEncoding::Ansi;
    std::string text = ReadTextFile(FileName, skip, &encoding);
    Lines->Assign(std::move(text), skip);
    Lines->SetEncoding(encoding);
  }
  Start();
}

// The text is copied into the reader, so the caller's buffer need not outlive this call.
std::unique_ptr<TReadUtil> TReadUtil::CreateFromString(std::string_view Text) {
  std::unique_ptr<TReadUtil> r(new TReadUtil());
  r->Lines = std::make_unique<TTextLines>();
  r->Lines->Assign(std::string(Text));
  r->Start();
  return r;
}

TReadUtil::~TReadUtil() {
  if (Lines) Lines->Clear();
}

void TReadUtil::Start() {
  index = 0;
  Err_Code = 0;
  FlagEnd = LocalEnd = ErrFlag = false;
  // A text without lines leaves the buffer empty, and the first statement read is then "with end".
  if (Lines->Count() > 0) line = Lines->View(0);
  line0 = line;
}

// Every byte up to the space counts as blank, tabs and control characters included. The unsigned
// cast keeps bytes above 127 from comparing as negative and being trimmed as well.
static void TrimLeftInPlace(std::string& s) {
  size_t b = 0;
  while (b < s.size() && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  if (b) s.erase(0, b);
}

static bool IsBlankText(const std::string& s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) > ' ') return false;
  return true;
}

std::string TReadUtil::ReadNextStatement() {
  std::string statement;
  ReadNextStatement(statement);
  return statement;
}

// Whatever follows the statement stays in the buffer for the next call: "a=1; b=2;" gives a=1 now
// and b=2 next, without taking another line.
void TReadUtil::ReadNextStatement(std::string& Statement) {
  bool inQuote = false;
  for (;;) {
    bool noEnd = false;
    // Text whose first non-blank character is '$' is a comment.
    TrimLeftInPlace(line);
    // A comment ends at its first ';', and the text behind it is looked at again: "$ note; a=1;"
    // leaves "a=1;". Without a ';' the whole buffer is dropped and noEnd forces the next line to
    // be fetched.
    while (!line.empty() && line[0] == '$') {
      size_t p = line.find(';');
      if (p != std::string::npos) {
        line.erase(0, p + 1);
        TrimLeftInPlace(line);
      } else {
        line.clear();
        noEnd = true;
      }
    }
    if (!noEnd && !IsBlankText(line) && line.back() == ';') {
      TrimLeftInPlace(line);
      break;
    }
    // Join the following lines until a ';' outside quotes ends one.
    for (;;) {
      if (index >= Lines->Count() - 1) {
        // The end of the text ends a statement it leaves open; after that
        // every statement is "with end".
        if (IsBlankText(line)) {
          // This also ends loops that wait for a header, such as SkipToSectionHeader, because
          // "end" is a known keyword.
          line = "with end;";
        } else {
          // Blanks after the last ';' end no statement of their own.
          size_t e = line.size();
          while (e > 0 && static_cast<unsigned char>(line[e - 1]) <= ' ') --e;
          // The buffer is not blank here, so at least one byte remains and back() is valid. A last
          // "a=1" becomes "a=1;".
          line.resize(e);
          if (line.back() != ';') line += ';';
        }
        break;
      }
      ++index;
      // The line is kept trimmed in Lines.
      std::string_view next = Lines->View(index);
      {
        size_t b = 0, e = next.size();
        while (b < e && static_cast<unsigned char>(next[b]) <= ' ') ++b;
        while (e > b && static_cast<unsigned char>(next[e - 1]) <= ' ') --e;
        if (b != 0 || e != next.size()) {
          Lines->Narrow(index, next.substr(b, e - b));
          // Narrow may have moved the bytes of an owned line, so the view is fetched again.
          next = Lines->View(index);
        }
      }
      if (!next.empty() && next[0] == '$') continue;  // a comment line met here is skipped whole
      // The blank stands in for the line break and keeps words of two lines apart.
      line += ' ';
      line += next;
      // A joined line that ends in a quote flips the state, and while it is set a ';' at a line
      // end does not stop the joining.
      if (!line.empty() && line.back() == '"') inQuote = !inQuote;
      if (!inQuote && !line.empty() && line.back() == ';') break;
    }
    line0 = line;
    TrimLeftInPlace(line);
  }
  int p = FindStatementEnd(line);
  // The buffer ends with ';' here, so p - 1 drops just the separator, even when an unclosed quote
  // makes the whole buffer one statement. For "a=1; b=2;" p is 4 and the statement has 3
  // characters.
  size_t len = p > 1 ? size_t(p - 1) : p == 0 ? line.size() : 0;
  size_t b = 0;
  while (b < len && static_cast<unsigned char>(line[b]) <= ' ') ++b;
  Statement.assign(line, b, len - b);
  line.erase(0, size_t(p));
}

int TReadUtil::DataCount() const {
  for (int i = index; i < Lines->Count(); ++i) {
    std::string_view s = Lines->View(i);
    if (s.find('}') != std::string_view::npos) {
      int n = i - index + 1;
      if (Utf8Length(Trim(s)) < 5) --n;
      return n;
    }
  }
  return 0;
}

// Drops what was left of the old first line from the buffer. index does not move, so at index 0 it
// names the new first line.
void TReadUtil::RemoveFirstLine() {
  if (Lines->Count() > 0) Lines->Delete(0);
  if (Lines->Count() > 0) line = Lines->View(0);
  line0 = line;
}

// Returns the number of characters up to and including the ending ';', skipping quoted parts:
// a="x;y"; gives 8. With no such ';' or with an unclosed quote the whole length is returned.
int FindStatementEnd(std::string_view Text) {
  const char* begin = Text.data();
  const char* end = begin + Text.size();
  const char* p = begin;
  for (;;) {
    // The next ';' ends the statement unless a quote opens before it.
    const char* semi = static_cast<const char*>(std::memchr(p, ';', size_t(end - p)));
    const char* quote = static_cast<const char*>(std::memchr(p, '"', size_t((semi ? semi : end) - p)));
    if (!quote) return semi ? int(semi - begin) + 1 : int(Text.size());
    const char* close = static_cast<const char*>(std::memchr(quote + 1, '"', size_t(end - quote - 1)));
    if (!close) return int(Text.size());
    p = close + 1;
  }
}

std::string RemoveBlanks(std::string_view Text) {
  std::string r;
  r.reserve(Text.size());
  for (char c : Text)
    if (c != ' ') r += c;
  return r;
}

static bool AllDigits(std::string_view s) {
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Compares without blanks and without regard to ASCII case, and allows a number after the keyword:
// "Body 12" becomes "body12" and gives 1.
int SectionKeywordIndex(std::string_view Name) {
  char buf[64];
  std::string long_;
  size_t len = 0;
  for (char c : Name) {
    if (c == ' ') continue;
    if (len == sizeof buf) {  // unusually long: keep going in a string
      long_.assign(buf, len);
      // No buffer length can equal SIZE_MAX, so it marks that the name now lives in long_.
      len = SIZE_MAX;
    }
    char l = (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
    if (len == SIZE_MAX)
      long_ += l;
    else
      buf[len++] = l;
  }
  std::string_view n = len == SIZE_MAX ? std::string_view(long_) : std::string_view(buf, len);
  for (int k = 1; k <= SectionKeywordCount; ++k) {
    std::string_view kw(SectionKeywords[k]);
    // What follows the keyword must be digits alone, so "tire_fiala" does not stop at "tire".
    if (n.size() >= kw.size() && n.compare(0, kw.size(), kw) == 0 && AllDigits(n.substr(kw.size()))) return k;
  }
  return 0;
}

static void TrimRightInPlace(std::string& s) {
  size_t e = s.size();
  while (e > 0 && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  s.resize(e);
}

// Returns 0 both for an ordinary statement and for an unknown header; only the unknown header sets
// Err_Code. S holds the statement in either case.
int ReadSectionHeader(TReadUtil& Reader, std::string& S) {
  Reader.ReadNextStatement(S);  // leading blanks are gone already
  TrimRightInPlace(S);
  if (S.size() < 5 || S[0] != 'w' || S[1] != 'i' || S[2] != 't' || S[3] != 'h' || S[4] != ' ') return 0;
  Reader.ErrStr = S;
  int k = SectionKeywordIndex(std::string_view(S).substr(5));
  if (k == 0) Reader.Err_Code = rcBadStatement;
  return k;
}

// Unknown headers are passed over too, but the Err_Code they set remains.
int SkipToSectionHeader(TReadUtil& Reader, std::string& S) {
  for (;;) {
    int k = ReadSectionHeader(Reader, S);
    if (k != 0) return k;
  }
}

// The key loses all its blanks and its capitals, while the value is only trimmed: "Key Name = A b
// " gives "keyname" and "A b". Statement must not view Key's storage, since Key is resized before
// the value is read.
static void Split(std::string_view Statement, size_t Eq, std::string& Key, std::string& Value) {
  Key.resize(Eq);
  char* k = Key.data();
  size_t n = 0;
  for (size_t i = 0; i < Eq; ++i) {
    char c = Statement[i];
    if (c == ' ') continue;
    k[n++] = (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
  }
  Key.resize(n);
  std::string_view v = Statement.substr(Eq + 1);
  size_t b = 0, e = v.size();
  while (b < e && static_cast<unsigned char>(v[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(v[e - 1]) <= ' ') --e;
  Value.assign(v.substr(b, e - b));
}

void SplitParameter(const std::string& Statement, std::string& Key, std::string& Value, TReadUtil& Reader) {
  Reader.ErrStr = Statement;
  size_t eq = Statement.find('=');
  // Key and Value keep their old contents here, so a caller must check the error before using
  // them.
  if (eq == std::string::npos) {
    Reader.Err_Code = rcBadStatement;
    Reader.FlagEnd = true;
    return;
  }
  Split(Statement, eq, Key, Value);
}

// Works on its own copy, from which the first ';' is removed. Without '=' it leaves Key and Value
// as they were and reports nothing.
void SplitKeyValue(std::string Statement, std::string& Key, std::string& Value) {
  size_t semi = Statement.find(';');
  if (semi != std::string::npos) Statement.erase(semi, 1);
  size_t eq = Statement.find('=');
  if (eq == std::string::npos) return;
  Split(Statement, eq, Key, Value);
}

// Checks the characters only, so "1-2" and an empty text pass; the form of the number is left to
// the conversion.
bool IsRealText(std::string_view Text) {
  if (!Text.empty() && Text[0] == 'e') return false;
  for (char c : Text) {
    bool ok = (c >= '0' && c <= '9') || c == ' ' || c == '+' || c == '-' || c == '.' || c == 'E' || c == 'e';
    if (!ok) return false;
  }
  return true;
}

// An empty text is a plain 0 and no error.
double ReadRealValue(std::string_view Text, int32_t& Err) {
  std::string s = RemoveBlanks(Text);
  if (s.empty()) return 0;
  // The texts the writer gives infinite values and non-numbers.
  if (SameText(s, "+Inf")) return std::numeric_limits<double>::infinity();
  if (SameText(s, "-Inf")) return -std::numeric_limits<double>::infinity();
  if (SameText(s, "Nan")) return std::numeric_limits<double>::quiet_NaN();
  if (!IsRealText(s)) {
    Err = rcBadValue;
    return 0;
  }
  size_t e = s.find('e');
  if (e != std::string::npos) {
    int32_t exponent;
    // The exponent after 'e' must lie within -100 to 100: "1e100" goes on to the conversion,
    // "1e101" sets rcBadValue and gives 0.
    if (!TryStrToInt(std::string_view(s).substr(e + 1), exponent) || exponent < -100 || exponent > 100) {
      Err = rcBadValue;
      return 0;
    }
  }
  double v;
  if (TryTextToFloat(s, v)) return v;
  Err = rcBadValue;
  // The error is already set, but the caller still gets the value taken from the start of the text
  // rather than a fixed 0.
  ParseFloatPrefix(s, v);
  return v;
}

int32_t ReadIntegerValue(std::string_view Text, int32_t& Err) {
  std::string s = RemoveBlanks(Text);
  if (s.empty()) return 0;
  int32_t v;
  if (TryStrToInt(s, v)) return v;
  Err = rcBadValue;
  return 0;
}

// An empty text is an error here, unlike in ReadIntegerValue.
int32_t ReadHexValue(std::string_view Text, int32_t& Err) {
  std::string s = RemoveBlanks(Text);
  bool ok = !s.empty();
  uint32_t v = 0;
  for (char c : s) {
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else {
      ok = false;
      break;
    }
    // Tested before the multiplication, which would lose the top bits. "FFFFFFFF" passes, as v is
    // 0x0FFFFFFF before its last digit, and the final cast returns it as -1.
    if (v > 0x0FFFFFFFu) {  // the value needs more than 32 bits; leading zeros do not count
      ok = false;
      break;
    }
    v = v * 16 + uint32_t(d);
  }
  if (!ok) {
    Err = rcBadValue;
    return 0;
  }
  return int32_t(v);
}

// Blanks are not removed here, and an empty text counts as a bad value.
bool ReadBooleanValue(std::string_view Text, int32_t& Err) {
  if (SameText(Text, "true")) return true;
  if (SameText(Text, "false")) return false;
  Err = rcBadValue;
  return false;
}

// A text without quotes comes back with its blanks, one with a quote is trimmed first. Inner
// quotes stay, so "a"b" gives a"b, and a lone quote gives an empty text.
std::string UnquoteValue(std::string_view Text) {
  if (Text.find('"') == std::string_view::npos) return std::string(Text);
  std::string s = Trim(Text);
  if (!s.empty() && s.front() == '"' && s.back() == '"') return s.size() >= 2 ? s.substr(1, s.size() - 2) : std::string();
  return s;
}

}  // namespace zq::base
