/*
 * Brings the library up inside its host and holds the program-wide variables the subsystems read.
 * InitProgramPaths passes the host's path and parameters to InitProgramPathsFor, which fills the
 * folders, language module, screen scale and processor data; FreeProgramPaths clears the paths and
 * lets the start-up run again. Batch detection comes early there because the working-directory
 * message depends on IsUnattendedRun. ApplyDefaultSettings and RestoreLocaleSeparators form a pair
 * around the locale separators, and the tick functions share an offset that makes a wrapping
 * counter usable as seconds.
 */
#include "base/Startup.h"

#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

#include <cfenv>
#include <chrono>
#include <cmath>
#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "platform/Application.h"
#include "platform/Registry.h"
#include "platform/SpecialFolders.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::base {

std::string ProgramDirectory;
std::string LibraryDirectory;
int ProgramMode = 0;
std::string DataDirectory;
std::string RwDirectory;
std::string MaterialsDirectory;
std::string SampleSubsystemsDirectory;
double ScreenScaleX = 1;
double ScreenScaleY = 1;
uint8_t RunMode = 0;
bool BatchMode = false;
std::string ActiveModelFolder;
std::string ActiveModelName;
std::string EquationsProjectName = "ZqTask64";
std::unique_ptr<TStringList> MessageLog;
std::string ActiveProjectDirectory;
std::string ActiveProjectName;
TFileVersionInfo HostVersionInfo;
TProcessorInfo ProcessorInfo;
TStringList ManualNameList;

namespace {

bool gPathsInitialised = false;
std::unique_ptr<TResourceModule> gResourceModule;

// The separators recorded by CheckLocaleSeparators and whether
// ApplyDefaultSettings changed them.
std::string gRecordedDecimal = ".", gRecordedThousand = ",";
bool gSeparatorsChanged = false;

// Seconds added for the wraps seen so far; gTickPrevious holds the last reading before the offset
// is added. TickSeconds updates both.
double gTickOffset = 0;
double gTickPrevious = 0;
int64_t gPerformanceStart = 0;

// A path below a folder; a root folder "/" gets no second separator.
std::string JoinPath(const std::string& Folder, std::string_view Sub) {
  return IncludeTrailingPathDelimiter(Folder) + std::string(Sub);
}

// The steady clock does not follow changes of the wall clock, so a difference of two readings is
// never negative.
int64_t NowNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// Parameter 0 is the program itself, so element 0 of the result is the first real parameter.
std::vector<std::string> CommandLineParams() {
  std::vector<std::string> params;
  for (int i = 1; i <= platform::ParamCount(); ++i) params.push_back(platform::ParamStr(i));
  return params;
}

bool IsUnattendedRun() { return (RunMode >= 1 && RunMode <= 4) || BatchMode; }

// --- Start-up ---------------------------------------------------------------

TResourceModule::TResourceModule(const std::string& FileName) {
  // When the file is absent or does not load, fTable stays null and Loaded() tells the caller.
  if (!FileExists(FileName) || !fLib.Load(FileName)) return;
  fTable = fLib.Proc<const platform::TResourceTable*>(platform::ResourceTableSymbol);
  // A library without the table symbol is of no use here and is unloaded again. The table lies
  // inside the library, so its pointer is valid only while the library stays loaded.
  if (!fTable) fLib.Unload();
}

// Replaces and destroys the previous module, so a pointer obtained earlier from
// ResourceModuleTable must not be kept across this call.
void SetResourceModule(std::unique_ptr<TResourceModule> Module) { gResourceModule = std::move(Module); }

const platform::TResourceTable* ResourceModuleTable() {
  return gResourceModule ? gResourceModule->Table() : nullptr;
}

bool ProgramPathsInitialised() { return gPathsInitialised; }

void InitProgramPaths() {
  if (gPathsInitialised) return;
  // The once-only guard is here; a direct call of InitProgramPathsFor runs the whole start-up
  // again.
  InitProgramPathsFor(platform::ExecutablePath(), CommandLineParams());
}

void InitProgramPathsFor(const std::string& ExeName, const std::vector<std::string>& Params) {
  // 1. Once; the message log.
  gPathsInitialised = true;
  MessageLog = std::make_unique<TStringList>();
  // A damaged registry file is reported as a warning: a dialog in
  // interactive runs, the log in unattended ones.
  platform::SetRegistryWarningHandler(
      [](const std::string& Message) { ShowProgramMessage(Message, mtWarning, {mbOK}, 0, false); });
  // The batch switch is known before anything may report, so that an
  // unattended run never stops at a dialog.
  BatchMode = HasBatchSwitch(Params);

  // 2. The program folder and the root above it.
  ProgramDirectory = ExtractFileDir(ExeName);
  // For "/opt/kin/bin/host" ProgramDirectory is "/opt/kin/bin" and root is "/opt/kin", which puts
  // the default library folder at "/opt/kin/libs/zq".
  std::string root = ExtractFileDir(ProgramDirectory);
  if (root.empty()) root = ProgramDirectory;

  // 3. The working directory, for its message (the value is replaced below).
  GetWorkingDirectory();

  // 4. The program root in the machine key; skipped when it cannot be
  // written.
  try {
    platform::TRegistry reg;
    reg.SetRootKey(platform::HKEY_LOCAL_MACHINE);
    if (reg.OpenKey(MachineProgramKey, true)) reg.WriteString("ApplicationPath", root);
  } catch (const Exception&) {
  }

  // 5. The library folder.
  LibraryDirectory = JoinPath(root, "libs/zq");
  // Returns the current LibraryDirectory when the registry names no other, so the default must be
  // assigned first.
  LibraryDirectory = ReadLibraryPathOverride();
  // From here on the folders are built below the library folder, not below the working directory
  // that step 3 put into DataDirectory.
  DataDirectory = LibraryDirectory;

  // 6. The language library.
  auto module = std::make_unique<TResourceModule>(JoinPath(LibraryDirectory, "zq_ks.enu"));
  // A module that failed to load is dropped and the current resources stay in use.
  if (module->Loaded()) SetResourceModule(std::move(module));

  // 7. Folders below the data folder; the screen scale.
  RwDirectory = JoinPath(DataDirectory, "rw");
  MaterialsDirectory = JoinPath(DataDirectory, "materials");
  SampleSubsystemsDirectory = JoinPath(DataDirectory, std::string("Samples/") + TrainSamplesFolder + "/Subsystems");
  // UpdateScreenScale skips a dimension that is not positive, so the reset to 1 keeps a repeated
  // start-up from inheriting an old scale.
  ScreenScaleX = 1;
  ScreenScaleY = 1;
  int screenWidth, screenHeight;
  platform::GetScreenSize(screenWidth, screenHeight);
  UpdateScreenScale(screenWidth, screenHeight);

  // 8. The host executable's version information and the processors.
  HostVersionInfo = ReadFileVersionInfo(ExeName);
  // sysconf gives -1 on failure, hence the fallbacks of one processor and 4096 bytes.
  long n = ::sysconf(_SC_NPROCESSORS_ONLN);
  long page = ::sysconf(_SC_PAGESIZE);
  ProcessorInfo.NumberOfProcessors = n > 0 ? int(n) : 1;
  ProcessorInfo.PageSize = page > 0 ? int(page) : 4096;
  utsname u;
  // u is uninitialised unless uname succeeds, so it is read only then.
  ProcessorInfo.Architecture = ::uname(&u) == 0 ? u.machine : "";
}

// BatchMode is cleared too, since the next start-up derives it from its parameters again; RunMode
// keeps its value.
void FreeProgramPaths() {
  MessageLog.reset();
  ManualNameList.Clear();
  SetResourceModule(nullptr);
  platform::SetRegistryWarningHandler(nullptr);
  ProgramDirectory.clear();
  LibraryDirectory.clear();
  DataDirectory.clear();
  RwDirectory.clear();
  MaterialsDirectory.clear();
  SampleSubsystemsDirectory.clear();
  ActiveProjectDirectory.clear();
  ActiveProjectName.clear();
  HostVersionInfo = TFileVersionInfo{};
  BatchMode = false;
  gPathsInitialised = false;
}

std::string GetWorkingDirectory() {
  std::string value;
  bool keyReadable = false;
  try {
    platform::TRegistry reg(platform::KEY_READ);
    reg.SetRootKey(platform::HKEY_CURRENT_USER);
    if (reg.KeyExists(EditionKey) && reg.OpenKeyReadOnly(EditionKey)) {
      // Set before the value is read, so a value of the wrong type still counts as a readable key
      // and brings no warning below.
      keyReadable = true;
      value = reg.ReadString("WorkingDirectory");
    }
  } catch (const Exception&) {
    value.clear();  // a value of another type counts as none
  }
  if (!value.empty()) {
    DataDirectory = value;
    return value;
  }
  // The default goes only into DataDirectory; the empty result still tells the caller that the
  // user has set no folder.
  DataDirectory = DefaultDataDirectory();
  // A key that exists but holds no folder falls back silently. IsUnattendedRun needs BatchMode to
  // be settled by now, or a batch run could stop at this dialog.
  if (!keyReadable && !IsUnattendedRun())
    ShowProgramMessage(Format("Registry key [%s] not found. Working directory is set to: [%s].",
                              {"HKCU\\\\Software\\Kinemorph Lumen\\14", DataDirectory}),
                       mtWarning, {mbOK}, 0, false);
  return {};
}

std::string DefaultDataDirectory() {
  std::string documents = GetSpecialFolderPath(CSIDL_COMMON_DOCUMENTS);
  // The temporary folder stands in when the documents folder is unknown or its path is too long.
  if (documents.empty()) documents = ExcludeTrailingPathDelimiter(TempDirectory());
  return JoinPath(documents, "RO Didivere Vuv/Kinemorph/9");
}

std::string GetSpecialFolderPath(int FolderId) {
  std::string path;
  switch (FolderId) {
    case CSIDL_PERSONAL:
    case CSIDL_COMMON_DOCUMENTS: path = platform::UserDocumentsDirectory(); break;
    case CSIDL_DESKTOPDIRECTORY: path = platform::UserDesktopDirectory(); break;
    case CSIDL_APPDATA: path = platform::UserConfigDirectory(); break;
    case CSIDL_LOCAL_APPDATA:
    case CSIDL_COMMON_APPDATA: path = platform::UserDataDirectory(); break;
    case CSIDL_PROFILE: path = platform::HomeDirectory(); break;
    default: return {};
  }
  // An overlong path gives an empty result instead of being cut, because a shortened path would
  // name a different folder.
  return path.size() <= 260 ? path : std::string();
}

// A registry error counts as no override. The stored path is returned as it is, without a check
// that the folder exists.
std::string ReadLibraryPathOverride() {
  try {
    platform::TRegistry reg(platform::KEY_READ);
    reg.SetRootKey(platform::HKEY_LOCAL_MACHINE);
    if (reg.OpenKeyReadOnly(EditionKey)) {
      std::string path = reg.ReadString("ZQLumenPath");
      if (!path.empty()) return path;
    }
  } catch (const Exception&) {
  }
  return LibraryDirectory;
}

bool HasBatchSwitch(const std::vector<std::string>& Params) {
  // Starts at the second parameter: {"x", "/Batch"} gives true, {"/b"} gives false. Only the
  // prefix is compared, so "/bar" counts as well.
  for (size_t i = 1; i < Params.size(); ++i) {
    const std::string& p = Params[i];
    if (p.size() > 1 && (StartsStr("/b", p) || StartsStr("/B", p))) return true;
  }
  return false;
}

void ParseBatchSwitch() {
  // Only ever switches BatchMode on; a value set elsewhere is not cleared.
  if (HasBatchSwitch(CommandLineParams())) BatchMode = true;
}

// The position in the list is what identifies an entry, so the order of these calls matters. The
// empty entry takes index 0, strings 1142 to 1156 take 1 to 15, string 1215 takes 16 and 1157 to
// 1160 take 17 to 20.
void BuildManualNameList() {
  ManualNameList.Clear();
  ManualNameList.Add("");
  auto add = [](int n) { ManualNameList.Add(LocalisedStrings(n)); };
  for (int n = 1142; n <= 1156; ++n) add(n);
  add(1215);
  for (int n = 1157; n <= 1160; ++n) add(n);
  for (int n : {2060, 130001, 110241, 1480, 1512, 1536, 1537, 1573, 1574, 1575}) add(n);
  for (int n = 1740; n <= 1744; ++n) add(n);
  for (int n : {1798, 1801, 1968, 2026, 2054, 2271, 2300, 2183}) add(n);
}

// --- Locale separators --------------------------------------------------------

bool CheckLocaleSeparators() {
  std::string decimal(1, '.'), thousand(1, ',');
  std::string read;
  if (GetLocaleDecimalSeparator(read)) decimal.swap(read);
  // The thousand separator is queried only when the decimal one is a point; otherwise a space is
  // assumed. A decimal comma therefore records "," and " " and gives false.
  if (decimal == ".") {
    if (GetLocaleThousandSeparator(read)) thousand.swap(read);
  } else {
    thousand.assign(1, ' ');
  }
  gRecordedDecimal = decimal;
  gRecordedThousand = thousand;
  return decimal == "." && thousand == " ";
}

bool SetDefaultSeparators() {
  // On failure FormatSettings is left alone. On success the separators are read back from the
  // locale, so FormatSettings holds what is really in force.
  if (!SetLocaleSeparators(".", " ")) return false;
  std::string decimal, thousand;
  if (GetLocaleDecimalSeparator(decimal)) FormatSettings.DecimalSeparator = decimal;
  if (GetLocaleThousandSeparator(thousand)) FormatSettings.ThousandSeparator = thousand;
  return true;
}

bool ApplyDefaultSettings() {
  // A batch run must not ask, so the separators are set without a dialog and the result is true
  // whatever the setting returned.
  if (BatchMode) {
    SetDefaultSeparators();
    return true;
  }
  if (CheckLocaleSeparators()) return true;
  bool result = false;
  platform::TRegistry reg;
  reg.SetRootKey(platform::HKEY_CURRENT_USER);
  bool open = false;
  try {
    // If the key cannot be opened, the question is still asked but the answer cannot be
    // remembered.
    open = reg.OpenKey(EditionKey, true);
  } catch (const Exception&) {
  }
  // Only the presence of the value counts; its content is not read.
  if (open && reg.ValueExists("SetDefaultSettings")) {
    result = SetDefaultSeparators();
  } else {
    bool checked = false;
    int answer = CheckMessageDlg(LocalisedStrings(439), mtWarning, {mbYes, mbAbort}, 0, LocalisedStrings(440), checked);
    // A ticked box counts as consent even when the answer was not Yes, and it is also what stores
    // the choice for later runs.
    result = (answer == platform::mrYes || checked) ? SetDefaultSeparators() : false;
    if (checked && open) {
      try {
        reg.WriteInteger("SetDefaultSettings", 1);
      } catch (const Exception&) {
      }
    }
  }
  gSeparatorsChanged = result;
  return result;
}

void RestoreLocaleSeparators() {
  // The recorded separators are the user's own: dropping the process's
  // replacement writes them back.
  if (gSeparatorsChanged) ClearLocaleSeparators();
  // Makes a second call do nothing until the separators have been changed again.
  gSeparatorsChanged = false;
}

// A dimension of zero or less leaves its scale unchanged. A screen of 1920 by 1080 gives 1.875 and
// 1.40625.
void UpdateScreenScale(int ScreenWidth, int ScreenHeight) {
  if (ScreenWidth > 0) ScreenScaleX = ScreenWidth / 1024.0;
  if (ScreenHeight > 0) ScreenScaleY = ScreenHeight / 768.0;
}

// --- Timing -------------------------------------------------------------------

int32_t TickCountPositive(uint32_t TickCount) {
  // Brings the count into the range of int32_t in at most two subtractions: 2147483648 becomes 1,
  // and 4294967295 becomes 2147483648 and then 1. Counts up to 2147483647 pass unchanged.
  uint32_t t = TickCount;
  while (t > 2147483647u) t -= 2147483647u;
  return int32_t(t);
}

int32_t GetTickCountPositive() {
  // Milliseconds since the system started, as a 32-bit count that wraps.
  timespec ts;
  ::clock_gettime(CLOCK_BOOTTIME, &ts);
  // Computed in 64 bits and only then cut to 32, so the count wraps cleanly after about 49.7 days.
  uint64_t ms = uint64_t(ts.tv_sec) * 1000 + uint64_t(ts.tv_nsec) / 1000000;
  return TickCountPositive(uint32_t(ms));
}

double TickSeconds(uint32_t TickCount) {
  double t = TickCountPositive(TickCount) / 1000.0;
  // A reading below the previous one is taken as a wrap, so counts must be passed in the order
  // they were taken. After 2147483647 (2147483.647 s) the count 2147483649 reduces to 0.002 s and
  // gives 2147483.649 s with the offset.
  if (t < gTickPrevious) gTickOffset += 2147483.647;
  gTickPrevious = t;
  return t + gTickOffset;
}

double GetTickSeconds() {
  timespec ts;
  ::clock_gettime(CLOCK_BOOTTIME, &ts);
  return TickSeconds(uint32_t(uint64_t(ts.tv_sec) * 1000 + uint64_t(ts.tv_nsec) / 1000000));
}

// Needed before a new series of counts that starts lower, which TickSeconds would otherwise take
// for a wrap.
void ResetTickSeconds() {
  gTickOffset = 0;
  gTickPrevious = 0;
}

void StartPerformanceTimer() { gPerformanceStart = NowNanoseconds(); }

// Meaningful only after StartPerformanceTimer; until then the start is 0 and the result runs from
// the clock's own epoch.
double ElapsedPerformanceMs() { return double(NowNanoseconds() - gPerformanceStart) / 1e9 * 1000; }

void MaskFloatingPointExceptions() {
  ::fedisableexcept(FE_ALL_EXCEPT);
#if defined(__x86_64__) || defined(__i386__)
  // SSE and x87 keep separate control registers, so both are set, for the calling thread. Or-ing
  // in the six mask bits leaves the rounding mode and the other settings as they were.
  _mm_setcsr(_mm_getcsr() | 0x1F80);  // the SSE masks, denormal operand included
  uint16_t cw;
  __asm__ volatile("fnstcw %0" : "=m"(cw));
  cw |= 0x3F;  // the x87 masks
  __asm__ volatile("fldcw %0" : : "m"(cw));
#endif
}

// --- Small helpers ----------------------------------------------------------------

int32_t RoundDown(double Value) {
  // Rounded to the nearest integer (ties to even), 0 outside the integer
  // range; minus 1 when that exceeds the value.
  double r = std::nearbyint(Value);
  // The range is tested before the cast, which would be undefined outside it; NaN fails both
  // comparisons and gives 0.
  int32_t i = (r >= -2147483648.0 && r <= 2147483647.0) ? int32_t(r) : 0;
  // Turns rounding to nearest into rounding down: 2.7 rounds to 3 and becomes 2, -2.5 rounds to -2
  // and becomes -3.
  if (double(i) > Value) --i;
  return i;
}

std::string StripEnclosingQuotes(std::string_view Text) {
  std::string s(Text);
  // Texts of up to two characters stay as they are, so a bare pair of quotes is kept. The two ends
  // are handled separately: a text with only an opening quote loses just that one.
  if (s.size() > 2) {
    if (s.front() == '"') s.erase(0, 1);
    if (!s.empty() && s.back() == '"') s.pop_back();
  }
  return s;
}

double TextToRealDef(std::string_view Text) {
  double v;
  // Text that does not convert gives 0, which the caller cannot tell from a real "0".
  return TryTextToFloat(Trim(Text), v) ? v : 0.0;
}

void AddRecentItem(TStringList& List, const std::string& Text) {
  int i = List.IndexOf(Text);
  // Removing the old entry first moves a repeated text to the top instead of listing it twice:
  // adding C to A, B, C gives C, A, B. The loop below then drops the oldest entries beyond the
  // limit.
  if (i >= 0) List.Delete(i);
  List.Insert(0, Text);
  while (List.Count() > MaxRecentItems) List.Delete(List.Count() - 1);
}

}  // namespace zq::base
