/*
 * Cleans texts for use as names, takes numbers out of lists and entry fields, checks angles and
 * empties folders. The list functions build on each other: the array reader checks the characters,
 * then takes number after number, each taken as a text item first. List parsing replaces
 * unreadable items by a default without a message, while entry fields, angle checks and most
 * folder failures show an error dialog. The azimuth work itself is passed on to the trajectory
 * helpers.
 */
#include "modules/drillstring/DsaUtils.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <numbers>

#include "modules/drillstring/trajectory/TrajectoryHelpers.h"
#include "platform/Dialogs.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::modules::drillstring {

namespace {

void ShowError(const std::string& Text, platform::TDialogKind Kind = platform::TDialogKind::StandardDialog) {
  platform::TMessageRequest r;
  r.Kind = Kind;
  r.Text = Text;
  r.Type = platform::mtError;
  r.Buttons = {platform::mbOK};
  platform::ShowMessageRequest(r);
}

// Plain ranges keep the result independent of the locale, and bytes of non-ASCII letters are
// simply not matched.
bool IsAsciiAlnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

// Each replaced character gives its own underscore and '#' vanishes: "Pipe #2 & x" becomes
// "Pipe_2___x".
std::string ToModelName(std::string_view Text) {
  std::string r;
  for (char c : Text) {
    if (c == '#') continue;
    r += (c == '&' || c == ' ' || c == '"') ? '_' : c;
  }
  return r;
}

// Other characters are dropped, not replaced, so "a-b" and "ab" give the same result.
std::string IdentifierCharsOnly(std::string_view Text) {
  std::string r;
  for (char c : Text)
    if (IsAsciiAlnum(c) || c == '_') r += c;
  return r;
}

std::string ToFileName(std::string_view Text) {
  std::string r(Text);
  // strchr also finds the terminating zero of its list, hence the extra test for a zero character
  // in the text.
  for (char& c : r)
    if (std::strchr("\"*/:<>?\\|", c) && c != '\0') c = '_';
  return r;
}

// "a.b.c" with '.' gives "a.b". Without the character the result is empty, not the whole text.
std::string TextBeforeLast(std::string_view Text, char Ch) {
  size_t p = Text.rfind(Ch);
  return p == std::string_view::npos ? std::string() : std::string(Text.substr(0, p));
}

// NaN fails both comparisons and is returned as it is.
double ClampValue(double Value, double Min, double Max) {
  if (Value < Min) return Min;
  if (Value > Max) return Max;
  return Value;
}

// Checks the characters only, not the form: "1-+e" passes, and so does an empty text.
bool IsNumberListText(std::string_view Text) {
  for (char c : Text)
    if (!std::strchr("\t +,-.0123456789;Ee", c) || c == '\0') return false;
  return true;
}

// One semicolon anywhere makes it the separator, so the first item of "1,5;2" is "1,5".
char ListSeparatorOf(std::string_view Text) { return Text.find(';') != std::string_view::npos ? ';' : ','; }

// Cuts the first item off Text, so repeated calls walk the list. "4," gives just "4", since
// nothing is left after the separator, but ",4" gives an empty item first.
bool NextListItem(std::string& Text, std::string& Item) {
  if (Text.empty()) return false;
  char sep = ListSeparatorOf(Text);
  size_t p = Text.find(sep);
  if (p != std::string::npos) {
    Item = Trim(std::string_view(Text).substr(0, p));
    Text.erase(0, p + 1);
  } else {
    Item = Trim(Text);
    Text.clear();
  }
  return true;
}

// Returns false only at the end of the list. With Default -1, "4,,5" gives 4, -1 and 5.
bool NextListNumber(std::string& Text, double& Value, float Default) {
  if (Text.empty()) return false;
  std::string item;
  NextListItem(Text, item);
  double v = 0;
  Value = (!item.empty() && TryTextToFloat(item, v)) ? v : double(Default);
  return true;
}

// A character that is not allowed leaves the array empty. A text of blanks alone still yields one
// value, the default.
void TextToSingleArray(std::vector<float>& Values, std::string_view Text, float Default) {
  Values.clear();
  if (!IsNumberListText(Text)) return;
  std::string rest(Text);
  double v = 0;
  while (NextListNumber(rest, v, Default)) {
    if (Values.size() == Values.capacity()) Values.reserve(Values.size() + 100);
    Values.push_back(static_cast<float>(v));
  }
}

// Accepts leading spaces, a sign, digits, a fraction and an exponent. Each part needs at least one
// digit, so ".5", "5." and "2e" are refused, as are trailing spaces. Value changes only on
// success.
bool ParseNumberEntry(std::string_view Text, double& Value) {
  size_t i = 0, n = Text.size();
  while (i < n && Text[i] == ' ') ++i;
  size_t start = i;
  bool ok = true;
  if (i < n && (Text[i] == '+' || Text[i] == '-')) ++i;
  size_t digits = i;
  while (i < n && Text[i] >= '0' && Text[i] <= '9') ++i;
  if (i == digits) ok = false;
  if (ok && i < n && Text[i] == '.') {
    size_t f = ++i;
    while (i < n && Text[i] >= '0' && Text[i] <= '9') ++i;
    if (i == f) ok = false;
  }
  if (ok && i < n && (Text[i] == 'E' || Text[i] == 'e')) {
    ++i;
    if (i < n && (Text[i] == '+' || Text[i] == '-')) ++i;
    size_t e = i;
    while (i < n && Text[i] >= '0' && Text[i] <= '9') ++i;
    if (i == e) ok = false;
  }
  double v = 0;
  // Anything left over after the number, such as a unit, makes i stop short of n.
  if (ok && i == n) {
    std::string_view num = Text.substr(start);
    if (!num.empty() && num[0] == '+') num.remove_prefix(1);
    ok = TryTextToFloat(num, v);
  } else {
    ok = false;
  }
  if (!ok) {
    ShowError("Invalid entry. Only numerical entries are allowed in this field.");
    return false;
  }
  Value = v;
  return true;
}

// With Normalise "3,5" is read as 3.5, while "1,234.5" turns into "1.234.5" and is refused.
bool ParseNumberEntryEx(std::string_view Text, double& Value, bool Normalise) {
  if (!Normalise) return ParseNumberEntry(Text, Value);
  std::string t(Text);
  for (char& c : t)
    if (c == ',') c = '.';
  return ParseNumberEntry(t, Value);
}

double AzimuthOf(double East, double North) { return trajectory::AzimuthOf(East, North); }

double CheckInclination(double Value, bool Report) {
  double r = ClampValue(Value, 0, 180);
  // The limited value is returned whether or not a message is shown; differences up to 1e-10 count
  // as rounding.
  if (Report && std::fabs(std::fabs(r) - std::fabs(Value)) > 1e-10)
    ShowError("Error! Inclination angle should be between [0, 180] degrees.");
  return r;
}

double CheckAzimuth(double Value, bool Report) {
  double r = trajectory::CheckAzimuth(Value);
  if (Report && std::fabs(std::fabs(r) - std::fabs(Value)) > 1e-10)
    ShowError("Error! Azimuth angle should be between [0, 360] degrees.");
  return r;
}

void NormalizeIncAzi(double Inc, double Azi, double& NewInc, double& NewAzi) {
  trajectory::NormalizeIncAzi(Inc, Azi, NewInc, NewAzi);
}

namespace {

// Deletes depth first and stops at the first failure, so what was removed before stays removed.
bool ClearFolderImpl(const std::string& Folder, const std::string* KeepName) {
  DIR* dir = opendir(Folder.c_str());
  if (!dir) {
    ShowError("Can not access directory: " + Folder, platform::TDialogKind::MessageBox);
    return false;
  }
  std::string base = Folder;
  if (base.empty() || base.back() != '/') base += '/';
  // The names are gathered and the folder closed before anything is deleted, so the listing does
  // not run over a changing folder and the recursion holds no open handles.
  std::vector<std::string> names;
  while (dirent* e = readdir(dir)) {
    std::string n = e->d_name;
    if (n != "." && n != "..") names.push_back(n);
  }
  closedir(dir);
  for (const std::string& n : names) {
    std::string path = base + n;
    struct stat st {};
    // lstat looks at the link itself. With stat, a link to a folder would be entered and its
    // target emptied.
    if (lstat(path.c_str(), &st) != 0) continue;  // gone meanwhile
    if (S_ISDIR(st.st_mode)) {
      // Only a folder directly inside the given one is kept: a file of that name goes, and the
      // recursion passes no name down.
      if (KeepName && SameText(n, *KeepName)) continue;
      if (!ClearFolderImpl(path, nullptr)) return false;
      // rmdir needs an empty folder, so the contents go first. A failure here raises an exception
      // instead of returning false.
      if (rmdir(path.c_str()) != 0)
        throw EInOutError("Cannot remove the folder " + path + ": " + std::strerror(errno));
    } else if (unlink(path.c_str()) != 0) {
      // Files and symbolic links alike: a link goes, its target stays.
      ShowError("File can not be removed: " + path, platform::TDialogKind::MessageBox);
      return false;
    }
  }
  return true;
}

}  // namespace

bool ClearFolder(const std::string& Folder) { return ClearFolderImpl(Folder, nullptr); }

bool ClearFolderExcept(const std::string& Folder, const std::string& KeepName) {
  return ClearFolderImpl(Folder, &KeepName);
}

}  // namespace zq::modules::drillstring
