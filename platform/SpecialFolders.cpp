/*
 * Finds the user's home, configuration, data, documents and desktop folders from the environment,
 * with fallbacks when a variable gives nothing usable. The home folder is the base of the other
 * fallbacks, so an unknown home makes them empty too. Documents and desktop have a middle step, a
 * lookup in a settings file inside the configuration folder. Nothing is cached and no folder is
 * created or checked for existence.
 */
#include "platform/SpecialFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/rtl/Exception.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Strings.h"

namespace zq::platform {

namespace {

std::string Env(const char* Name) {
  const char* v = std::getenv(Name);
  return v ? std::string(v) : std::string();
}

std::string AbsoluteEnv(const char* Name) {
  std::string v = Env(Name);
  // A relative path counts as unset, so the caller goes on to its next source.
  if (v.empty() || v[0] != '/') return {};
  return ExcludeTrailingPathDelimiter(v);
}

// A folder of the user-dirs.dirs file: XDG_<NAME>_DIR="$HOME/Folder" or an
// absolute path; empty when the file or the line is missing.
std::string UserDirsEntry(const std::string& Key) {
  std::string file = UserConfigDirectory() + "/user-dirs.dirs";
  if (!FileExists(file)) return {};
  TStringList lines;
  try {
    lines.LoadFromFile(file);
  } catch (const Exception&) {
    // A file that cannot be loaded is treated like a missing one, so the caller still reaches its
    // fallback.
    return {};
  }
  for (const auto& item : lines) {
    std::string line = Trim(item.S);
    if (line.empty() || line[0] == '#') continue;
    size_t eq = line.find('=');
    if (eq == std::string::npos || Trim(line.substr(0, eq)) != Key) continue;
    std::string value = Trim(line.substr(eq + 1));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    if (StartsStr("$HOME", value)) {
      std::string home = HomeDirectory();
      if (home.empty()) return {};
      // The 5 characters of "$HOME" are replaced: with home "/home/u", "$HOME/Docs" becomes
      // "/home/u/Docs".
      value = home + value.substr(5);
    }
    // The first line with the key decides: an unusable value ends the search, and later lines are
    // not tried.
    if (value.empty() || value[0] != '/') return {};
    return ExcludeTrailingPathDelimiter(value);
  }
  return {};
}

std::string XdgUserDir(const char* EnvName, const std::string& Key, const char* Fallback) {
  std::string d = AbsoluteEnv(EnvName);
  if (!d.empty()) return d;
  d = UserDirsEntry(Key);
  if (!d.empty()) return d;
  std::string home = HomeDirectory();
  return home.empty() ? std::string() : home + "/" + Fallback;
}

}  // namespace

std::string HomeDirectory() {
  std::string h = Env("HOME");
  if (!h.empty()) return ExcludeTrailingPathDelimiter(h);
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return ExcludeTrailingPathDelimiter(pw->pw_dir);
  return {};
}

std::string UserConfigDirectory() {
  std::string d = AbsoluteEnv("XDG_CONFIG_HOME");
  if (!d.empty()) return d;
  std::string home = HomeDirectory();
  return home.empty() ? std::string() : home + "/.config";
}

std::string UserDataDirectory() {
  std::string d = AbsoluteEnv("XDG_DATA_HOME");
  if (!d.empty()) return d;
  std::string home = HomeDirectory();
  return home.empty() ? std::string() : home + "/.local/share";
}

std::string UserDocumentsDirectory() { return XdgUserDir("XDG_DOCUMENTS_DIR", "XDG_DOCUMENTS_DIR", "Documents"); }

std::string UserDesktopDirectory() { return XdgUserDir("XDG_DESKTOP_DIR", "XDG_DESKTOP_DIR", "Desktop"); }

}  // namespace zq::platform
