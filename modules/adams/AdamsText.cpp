/*
 * Splits and rewrites the texts of the Adams import and finds its side files on disk.
 * NextParameter is the base of the list readers: WalkKeylessItems calls it until a keyed item or
 * the end, and ReadNumberList and ReadNameList collect the visited values and hand back the unread
 * rest. That rest is a view into the caller's text, which must outlive it. The file search goes
 * depth first from each root and answers with an empty string when nothing matches.
 */
#include "modules/adams/AdamsText.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/rtl/Exception.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::modules::adams {

namespace fs = std::filesystem;

// The rest of a non-empty Text is always shorter than Text, so a loop that runs until the rest is
// empty must end. "id=5, 3" gives "id" and "5" and returns " 3"; a second '=' stays in the value,
// so "a=b=c" gives "a" and "b=c".
std::string_view NextParameter(std::string_view Text, std::string& Key, std::string& Value, bool SkipLeadingComma) {
  if (Text.empty()) return Text;
  if (SkipLeadingComma && Text.front() == ',') Text.remove_prefix(1);
  std::string_view item = Text, rest = Text.substr(Text.size());
  const size_t comma = Text.find(',');
  if (comma != std::string_view::npos) {
    item = Text.substr(0, comma);
    rest = Text.substr(comma + 1);
  }
  const size_t eq = item.find('=');
  if (eq != std::string_view::npos) {
    Key = Trim(item.substr(0, eq));
    Value = Trim(item.substr(eq + 1));
  } else {
    Key.clear();
    Value = Trim(item);
  }
  return rest;
}

namespace {

void DeleteFirstD(std::string& S) {
  const size_t d = S.find('d');
  if (d != std::string::npos) S.erase(d, 1);
}

double ToNumber(const std::string& S) {
  double v = 0;
  if (!TryTextToFloat(S, v)) throw EConvertError("'" + S + "' is not a valid floating point value");
  return v;
}

// Walks the keyless items of Rest; Visit gets each non-empty value. Returns
// the rest from the first keyed item on (or empty at the end), a part of
// Rest.
template <typename F>
std::string_view WalkKeylessItems(std::string_view Rest, F Visit) {
  std::string key, value;
  while (!Rest.empty()) {
    const std::string_view after = NextParameter(Rest, key, value, true);
    // Rest is returned here and not after, so that the caller reads the keyed item again with its
    // key. A comma may still stand in front of it.
    if (!key.empty()) return Rest;
    // Moving value out is harmless, because NextParameter assigns it anew for every non-empty
    // text.
    if (!value.empty()) Visit(std::move(value));
    Rest = after;
  }
  return Rest;
}

}  // namespace

// The first value alone settles the unit of the whole list, so the scaling waits until the walk is
// over. With DegreesRule, "0" followed by "3.141592653589793,id=4" gives 0 and 180 and returns
// "id=4", while "90d" followed by "45d" gives 90 and 45. If an item fails to convert, Values keeps
// the numbers read before it.
std::string_view ReadNumberList(std::string_view Rest, std::vector<double>& Values, std::string_view FirstValue,
                                bool DegreesRule) {
  Values.clear();
  std::string first(FirstValue);
  bool degrees = false;
  if (DegreesRule && first.find('d') != std::string::npos) {
    DeleteFirstD(first);
    degrees = true;
  }
  Values.push_back(ToNumber(first));
  const std::string_view rest = WalkKeylessItems(Rest, [&](std::string v) {
    DeleteFirstD(v);
    Values.push_back(ToNumber(v));
  });
  if (DegreesRule && !degrees)
    for (double& v : Values) v *= 180.0 / 3.141592653589793;
  return rest;
}

// List is cleared before FirstValue is copied, so FirstValue must not view a string held in List.
std::string_view ReadNameList(std::string_view Rest, std::vector<std::string>& List, std::string_view FirstValue) {
  List.clear();
  if (!FirstValue.empty()) List.emplace_back(FirstValue);
  return WalkKeylessItems(Rest, [&](std::string v) { List.push_back(std::move(v)); });
}

void SubstituteChar(std::string& S, char Old, char New) {
  if (Old == New) return;
  // One pass: the character before an Old is the text's own (a deleted Old
  // leaves its predecessor in front of the next one).
  std::string r;
  r.reserve(S.size());
  for (size_t p = 0; p < S.size(); ++p) {
    // The test looks at the result built so far, so a run of Old after a separator vanishes whole:
    // with '.' to '_', "a,..b.c" becomes "a,b_c", while a leading '.' becomes '_'.
    if (S[p] != Old) {
      r += S[p];
    } else if (r.empty() || (r.back() != ',' && r.back() != '=')) {
      r += New;
    }
  }
  S = std::move(r);
}

std::string DotsToUnderscores(std::string_view S) {
  std::string r(S);
  std::replace(r.begin(), r.end(), '.', '_');
  return r;
}

// The new string is complete before it is assigned, so S may view Target itself. "a.b.c" gives
// "c", and a text ending in '.' gives an empty Target.
void TextAfterLastDot(std::string_view S, std::string& Target) {
  const size_t p = S.rfind('.');
  if (p != std::string_view::npos) Target = std::string(S.substr(p + 1));
}

void TextBeforeLastDot(std::string_view S, std::string& Target) {
  const size_t p = S.rfind('.');
  if (p != std::string_view::npos) Target = std::string(S.substr(0, p));
}

void QuotesToBlanks(std::string& S) {
  std::replace(S.begin(), S.end(), '\'', ' ');
  S = Trim(S);
}

// Blanks are refused, so callers trim first. The sign is set aside and put back after the
// conversion: "-0101" is converted as "101" and gives -101. Value is written only on success.
bool TryAdamsInteger(std::string_view Text, int& Value) {
  size_t i = !Text.empty() && (Text[0] == '-' || Text[0] == '+') ? 1 : 0;
  if (i >= Text.size()) return false;
  for (size_t k = i; k < Text.size(); ++k)
    if (Text[k] < '0' || Text[k] > '9') return false;
  // Leading zeros ("0101") are decimal.
  while (i + 1 < Text.size() && Text[i] == '0') ++i;
  int32_t v = 0;
  if (!TryStrToInt(Text.substr(i), v)) return false;
  Value = !Text.empty() && Text[0] == '-' ? -v : v;
  return true;
}

int AdamsInteger(std::string_view Text) {
  int v = 0;
  if (!TryAdamsInteger(Text, v)) throw EConvertError("'" + std::string(Text) + "' is not a valid integer value");
  return v;
}

std::string AdamsNumberText(double Value) { return FloatToStrGeneral(Value, 15); }

// A text that is no number stays symbolic: with Factor 1000, "2.5" becomes "2500" and "k" becomes
// "k*1000".
std::string ScaledValueText(std::string_view Text, double Factor) {
  double x = 0;
  if (TryTextToFloat(Text, x)) return AdamsNumberText(x * Factor);
  return std::string(Text) + "*" + AdamsNumberText(Factor);
}

// Both sides are converted, so "a.b_c" matches "a_b.c". Case still counts.
bool SameAdamsName(std::string_view A, std::string_view B) {
  return A == B || DotsToUnderscores(A) == DotsToUnderscores(B);
}

namespace {

// Wanted must already be in lower case, since only the file names are lowered here. A folder that
// cannot be opened counts as empty, and an error during the listing ends it with the entries
// gathered so far.
std::string SearchFolder(const fs::path& Folder, const std::string& Wanted, int Depth) {
  if (Depth > 256) return std::string();
  std::error_code ec;
  std::vector<fs::directory_entry> files, folders;
  for (fs::directory_iterator it(Folder, fs::directory_options::skip_permission_denied, ec), end; !ec && it != end;
       it.increment(ec)) {
    std::error_code e2;
    // Links to folders are not followed: a loop of links cannot hold the search.
    if (it->is_symlink(e2)) {
      // is_regular_file looks through the link, so a link to a file is still a candidate.
      if (it->is_regular_file(e2)) files.push_back(*it);
      continue;
    }
    if (it->is_directory(e2)) folders.push_back(*it);
    else if (it->is_regular_file(e2)) files.push_back(*it);
  }
  auto byName = [](const fs::directory_entry& a, const fs::directory_entry& b) {
    return a.path().filename().string() < b.path().filename().string();
  };
  // Directory iteration has no fixed order; sorting makes the choice repeatable when several names
  // differ only in case.
  std::sort(files.begin(), files.end(), byName);
  std::sort(folders.begin(), folders.end(), byName);
  for (const auto& f : files)
    if (LowerCase(f.path().filename().string()) == Wanted) return f.path().string();
  for (const auto& d : folders) {
    std::string r = SearchFolder(d.path(), Wanted, Depth + 1);
    if (!r.empty()) return r;
  }
  return std::string();
}

}  // namespace

// Name is compared with bare file names, so one that contains a folder part finds nothing.
std::string FindFileInTree(const std::string& Root, const std::string& Name) {
  if (Root.empty() || Name.empty()) return std::string();
  return SearchFolder(fs::path(Root), LowerCase(Name), 0);
}

std::string FindFileInFolders(const std::vector<std::string>& Folders, const std::string& Name) {
  for (const std::string& f : Folders) {
    std::string r = FindFileInTree(f, Name);
    if (!r.empty()) return r;
  }
  return std::string();
}

}  // namespace zq::modules::adams
