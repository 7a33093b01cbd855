#pragma once
// Start-up of the library inside its host: the program's folders, the
// program-wide variables every subsystem reads, the locale separators and
// small timing and text helpers.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/FileVerInfo.h"
#include "platform/DynLib.h"
#include "platform/Resources.h"
#include "platform/rtl/StringList.h"

namespace zq::base {

extern std::string ProgramDirectory;  // folder of the host executable, no trailing '/'
extern std::string LibraryDirectory;  // <root>/libs/zq, or the machine value "ZQLumenPath"
extern std::string DataDirectory;     // the current data (working) folder
extern std::string RwDirectory;
extern std::string MaterialsDirectory;
extern std::string SampleSubsystemsDirectory;
extern double ScreenScaleX;  // screen width / 1024
extern double ScreenScaleY;  // screen height / 768
extern uint8_t RunMode;      // 0 normally, 1..4 unattended run modes (set by the host or a component)
extern bool BatchMode;       // the host's command line asks for a batch run
extern int ProgramMode;      // 1 while the model editor runs, 2 in the simulation environment, else 0
extern std::unique_ptr<TStringList> MessageLog;
extern std::string ActiveProjectDirectory;
extern std::string ActiveProjectName;
// The folder holding the model directory read or written last, and that
// directory's name; side files of a model are found through them.
extern std::string ActiveModelFolder;
extern std::string ActiveModelName;
// Base name of the equations projects and of the compiled equations library.
extern std::string EquationsProjectName;
// The version information of the host executable, read at start-up.
extern TFileVersionInfo HostVersionInfo;
// What start-up learnt about the machine's processors.
struct TProcessorInfo {
  int NumberOfProcessors = 1;
  int PageSize = 4096;
  std::string Architecture;
};
extern TProcessorInfo ProcessorInfo;
// The manual menu's entries (BuildManualNameList).
extern TStringList ManualNameList;

// Registry places of the program.
inline constexpr const char* MachineProgramKey = "SOFTWARE\\Kinemorph Software\\ZQ\\9";
inline constexpr const char* EditionKey = "\\Software\\Kinemorph Lumen\\14";
// The samples folder of train subsystems, below the data folder.
inline constexpr const char* TrainSamplesFolder = "Trains";

// RunMode 1..4 or BatchMode.
bool IsUnattendedRun();

// The start-up of the paths, once: from the host executable's path and
// command line. InitProgramPathsFor takes them as arguments (Params are the
// command-line parameters after the executable).
void InitProgramPaths();
void InitProgramPathsFor(const std::string& ExeName, const std::vector<std::string>& Params);
bool ProgramPathsInitialised();
// Unload: frees the shared lists, releases the resource module and clears
// the path variables; the start-up may run again afterwards.
void FreeProgramPaths();

// The user's working directory from the registry, or empty; sets
// DataDirectory (to the default folder when there is none, with a warning
// in interactive runs when the program's user key is missing).
std::string GetWorkingDirectory();
// <documents>/RO Didivere Vuv/Kinemorph/9.
std::string DefaultDataDirectory();

// Shell folder ids understood by GetSpecialFolderPath.
constexpr int CSIDL_DESKTOPDIRECTORY = 0x0010;
constexpr int CSIDL_PERSONAL = 0x0005;  // the user's documents
constexpr int CSIDL_APPDATA = 0x001A;
constexpr int CSIDL_LOCAL_APPDATA = 0x001C;
constexpr int CSIDL_COMMON_APPDATA = 0x0023;
constexpr int CSIDL_COMMON_DOCUMENTS = 0x002E;
constexpr int CSIDL_PROFILE = 0x0028;
// The folder's path (at most 260 characters), empty for an unknown id or
// on failure. There is no documents folder shared by all users: the common
// documents are the user's documents, the common application data the
// user's data folder.
std::string GetSpecialFolderPath(int FolderId);

// The machine value "ZQLumenPath" when present and not empty, else the
// current LibraryDirectory.
std::string ReadLibraryPathOverride();

// A language library: a module with a resource table, loaded for its
// resources.
class TResourceModule {
 public:
  explicit TResourceModule(const std::string& FileName);
  bool Loaded() const { return fTable != nullptr; }
  const platform::TResourceTable* Table() const { return fTable; }

 private:
  platform::TDynLib fLib;
  const platform::TResourceTable* fTable = nullptr;
};

// Makes a loaded language library (a module with a resource table) the
// resource module; a previous one is released. Null: back to the library's
// own resources.
void SetResourceModule(std::unique_ptr<TResourceModule> Module);
// The resource table of the language library, or null.
const platform::TResourceTable* ResourceModuleTable();

// BatchMode := true when a parameter after the first is longer than one
// character and begins with "/b" or "/B".
void ParseBatchSwitch();
bool HasBatchSwitch(const std::vector<std::string>& Params);
// The host's command-line parameters after the program name.
std::vector<std::string> CommandLineParams();

void BuildManualNameList();

// The locale separators (process-local: the system's settings never change).
bool ApplyDefaultSettings();
bool CheckLocaleSeparators();
bool SetDefaultSeparators();
void RestoreLocaleSeparators();

// The screen scale of the windowing layer's screen (1 until it tells).
void UpdateScreenScale(int ScreenWidth, int ScreenHeight);

// Timing.
int32_t TickCountPositive(uint32_t TickCount);
int32_t GetTickCountPositive();
double GetTickSeconds();
double TickSeconds(uint32_t TickCount);  // GetTickSeconds for a given tick count
void ResetTickSeconds();
void StartPerformanceTimer();
double ElapsedPerformanceMs();

// Masks the six floating-point exceptions (invalid operation, denormal
// operand, division by zero, overflow, underflow, inexact result), so
// numeric faults give infinities and NaN.
void MaskFloatingPointExceptions();

// Small helpers.
int32_t RoundDown(double Value);
std::string StripEnclosingQuotes(std::string_view Text);
double TextToRealDef(std::string_view Text);
void AddRecentItem(TStringList& List, const std::string& Text);
constexpr int MaxRecentItems = 15;

}  // namespace zq::base
