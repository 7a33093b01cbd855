/*
 * Answers which development environments are installed, and where their programs lie, from keys in
 * the machine hive and a check of the files or folders those keys name. The queries open their own
 * TMachineKeys and keep nothing between calls, so a later call sees an installation made
 * meanwhile. The yes/no tests and the version lists share the helpers AppExists and
 * VisualCppVersion; the default and latest versions and the counts are then drawn from the lists.
 * The order within a list matters, because its first or last entry is taken as the newest.
 */
#include "model/object/CompilerDetection.h"

#include "model/elements/InputOptions.h"
#include "platform/Registry.h"
#include "platform/rtl/Files.h"

namespace zq::model {

int32_t CppBuilderInstallCount = 0;

namespace {

const char* const kEmbarcaderoBds = "\\Software\\Wow6432Node\\Embarcadero\\BDS";
const char* const kBorlandBds = "\\Software\\Borland\\BDS";
const char* const kCppBuilder = "\\Software\\Borland\\C++Builder";
const char* const kVisualStudio = "\\Software\\Microsoft\\VisualStudio";
const char* const kVisualCppSetup = "\\Setup\\Microsoft Visual C++";
const char* const kMsdev = "\\Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\msdev.exe";

std::string VersionText(int n) { return std::to_string(n) + ".0"; }

// Read-only access to the machine hive.
struct TMachineKeys {
  // KEY_READ asks for no write rights. The root is set here, before any lookup, because the key
  // texts above are paths below it.
  TMachineKeys() : Reg(platform::KEY_READ) { Reg.SetRootKey(platform::HKEY_LOCAL_MACHINE); }
  bool Exists(const std::string& Key) const { return Reg.KeyExists(Key); }
  // The value Name of Key; empty when either is missing.
  std::string Value(const std::string& Key, const std::string& Name) {
    if (!Reg.KeyExists(Key) || !Reg.OpenKeyReadOnly(Key)) return {};
    std::string v = Reg.ValueExists(Name) ? Reg.ReadString(Name) : std::string();
    // Closed again so that the one Reg can open another key at the next call.
    Reg.CloseKey();
    return v;
  }
  // The key exists and its "App" value names an existing file.
  bool AppExists(const std::string& Key) {
    if (!Exists(Key)) return false;
    const std::string app = Value(Key, "App");
    return !app.empty() && FileExists(app);
  }
  platform::TRegistry Reg;
};

// Key(kCppBuilder, 5) gives \Software\Borland\C++Builder\5.0.
std::string Key(const char* Parent, int n) { return std::string(Parent) + "\\" + VersionText(n); }

// ProductDir is not in the version key itself but in the setup key below it: for "6.0" that is
// \Software\Microsoft\VisualStudio\6.0\Setup\Microsoft Visual C++. Version is plain text, so a
// caller can also ask for one that the loops over whole numbers do not reach, such as "7.1".
bool VisualCppVersion(TMachineKeys& R, const std::string& Version) {
  const std::string key = std::string(kVisualStudio) + "\\" + Version;
  if (!R.Exists(key)) return false;
  const std::string dir = R.Value(key + kVisualCppSetup, "ProductDir");
  return !dir.empty() && DirectoryExists(dir);
}

std::string Quoted(const std::string& S) { return "\"" + S + "\""; }

}  // namespace

bool IsBdsInstalled() {
  TMachineKeys r;
  if (!r.Exists(kEmbarcaderoBds)) return false;
  for (int n = 20; n >= 9; --n)
    if (r.AppExists(Key(kEmbarcaderoBds, n))) return true;
  return false;
}

bool IsCppBuilderInstalled() {
  TMachineKeys r;
  if (!r.Exists(kCppBuilder)) return false;
  for (int n = 4; n <= 7; ++n)
    if (r.AppExists(Key(kCppBuilder, n))) return true;
  return false;
}

bool IsVisualCppInstalled() {
  TMachineKeys r;
  if (!r.Exists(kVisualStudio)) return false;
  for (int n = 5; n <= 7; ++n)
    if (VisualCppVersion(r, VersionText(n))) return true;
  return false;
}

// An empty Version is turned away, as the key would then end in a bare backslash and name no
// version.
bool IsBorlandBdsVersionInstalled(const std::string& Version) {
  TMachineKeys r;
  return r.Exists(kBorlandBds) && !Version.empty() && r.AppExists(std::string(kBorlandBds) + "\\" + Version);
}

bool IsCppBuilderVersionInstalled(const std::string& Version) {
  TMachineKeys r;
  return r.Exists(kCppBuilder) && !Version.empty() && r.AppExists(std::string(kCppBuilder) + "\\" + Version);
}

bool IsVisualCppVersionInstalled(const std::string& Version) {
  TMachineKeys r;
  return r.Exists(kVisualStudio) && !Version.empty() && VisualCppVersion(r, Version);
}

void GetBdsVersions(TStringList& List) {
  List.Clear();
  if (!IsBdsInstalled()) return;
  TMachineKeys r;
  // Rising order: GetDefaultDelphiVersion relies on the highest version being the last entry.
  for (int n = 9; n <= 22; ++n)
    if (r.AppExists(Key(kEmbarcaderoBds, n))) List.Add(VersionText(n));
}

void GetBorlandBdsVersions(TStringList& List) {
  List.Clear();
  if (!IsBdsInstalled()) return;
  TMachineKeys r;
  if (!r.Exists(kBorlandBds)) return;
  // The search ends at the first key that exists, whether or not its program does. With keys 7.0
  // and 6.0 present and the file of 7.0 gone, List stays empty and 6.0 is not tried.
  for (int n = 8; n >= 1; --n)
    if (r.Exists(Key(kBorlandBds, n))) {
      if (r.AppExists(Key(kBorlandBds, n))) List.Add(VersionText(n));
      return;
    }
}

void GetLatestBdsVersions(TStringList& List) {
  List.Clear();
  if (!IsBdsInstalled()) return;
  TMachineKeys r;
  for (int n = 20; n >= 8; --n)
    if (r.Exists(Key(kEmbarcaderoBds, n))) {
      if (r.AppExists(Key(kEmbarcaderoBds, n))) List.Add(VersionText(n));
      return;
    }
}

void GetCppBuilderVersions(TStringList& List) {
  List.Clear();
  if (!IsBdsInstalled()) return;
  TMachineKeys r;
  if (!r.Exists(kCppBuilder)) return;
  // Rising order again; GetLatestCppBuilderVersion takes the last entry.
  for (int n = 4; n <= 7; ++n)
    if (r.AppExists(Key(kCppBuilder, n))) List.Add(VersionText(n));
}

void GetVisualCppVersions(TStringList& List) {
  List.Clear();
  if (!IsBdsInstalled()) return;
  TMachineKeys r;
  if (!r.Exists(kVisualStudio)) return;
  for (int n = 5; n <= 7; ++n)
    if (VisualCppVersion(r, VersionText(n))) List.Add(VersionText(n));
}

// Asks three lists in turn; each call clears the list, and a later list that is not empty
// overrides the result so far. With Embarcadero 9.0 and 12.0 and Borland 7.0 installed, result
// goes from 12.0 to 7.0 and back to 12.0. The Borland version stays only when the last list is
// empty.
std::string GetDefaultDelphiVersion() {
  TStringList list;
  std::string result;
  GetBdsVersions(list);
  if (list.Count() > 0) result = list[list.Count() - 1];
  GetBorlandBdsVersions(list);
  if (list.Count() > 0) result = list[0];
  GetLatestBdsVersions(list);
  if (list.Count() > 0) result = list[0];
  return result;
}

std::string GetLatestCppBuilderVersion() {
  TStringList list;
  GetCppBuilderVersions(list);
  return list.Count() > 0 ? list[list.Count() - 1] : std::string();
}

std::string GetDelphiIdePath(const TInputOptions& Options) {
  if (!Options.OpenPASinDelphi) return {};
  TMachineKeys r;
  std::string path;
  if (r.Exists(kEmbarcaderoBds))
    for (int n = 20; n >= 9; --n)
      if (r.Exists(Key(kEmbarcaderoBds, n))) {
        if (r.AppExists(Key(kEmbarcaderoBds, n))) path = r.Value(Key(kEmbarcaderoBds, n), "App");
        // The break stands outside the file test, so no older version is offered when the program
        // of the highest key is missing.
        break;
      }
  return Quoted(path);
}

std::string GetCppBuilderIdePath(const TInputOptions& Options) {
  if (!Options.OpenCinC) return {};
  TMachineKeys r;
  std::string path;
  if (r.Exists(kCppBuilder)) {
    const std::string chosen = std::string(kCppBuilder) + "\\" + Options.OpenCinCVersion;
    // A chosen version whose key exists is final: if its program is missing, path stays empty and
    // no other version is tried. The search from 7.0 down runs only when no version is chosen or
    // its key is absent.
    if (!Options.OpenCinCVersion.empty() && r.Exists(chosen)) {
      if (r.AppExists(chosen)) path = r.Value(chosen, "App");
    } else {
      for (int n = 7; n >= 4; --n)
        if (r.Exists(Key(kCppBuilder, n))) {
          if (r.AppExists(Key(kCppBuilder, n))) path = r.Value(Key(kCppBuilder, n), "App");
          break;
        }
    }
  }
  return Quoted(path);
}

std::string GetVisualCppIdePath(const TInputOptions& Options) {
  if (!Options.OpenCinC) return {};
  TMachineKeys r;
  if (!r.Exists(kMsdev)) return {};
  const std::string exe = r.Value(kMsdev, "");
  // Returned without quotes, unlike the two paths above.
  return !exe.empty() && FileExists(exe) ? exe : std::string();
}

int32_t CountCppBuilderInstallations() {
  if (!IsBdsInstalled()) return 0;
  TStringList list;
  GetCppBuilderVersions(list);
  return list.Count();
}

std::string LatestDelphiVersion() { return GetDefaultDelphiVersion(); }
std::string LatestCppBuilderVersion() { return GetLatestCppBuilderVersion(); }

// Counts the Embarcadero versions alone; the Borland BDS keys do not enter.
int32_t DelphiVersionCount() {
  TStringList list;
  GetBdsVersions(list);
  return list.Count();
}

int32_t CppBuilderVersionCount() { return CountCppBuilderInstallations(); }

int32_t VisualCVersionCount() {
  TStringList list;
  GetVisualCppVersions(list);
  return list.Count();
}

}  // namespace zq::model
