#pragma once
// The options of the drill-string module: the unit system and the unit
// settings, the user mode, the look of the module's shell, what its editors
// and result windows show, which analyses are on, the video settings, the
// model-settings pages and the paths of the companion programs. One object
// lives for the process (ModuleOptions). The Options.ini of the module's
// folder (the installation's) gives the defaults; the user's own changes are
// kept in Options.ini of the user's drill-string folder (see
// UserDrillingFolder), whose other sections, keys and comments stay as they
// are. The installation's folder is never written.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "modules/drillstring/units/UnitSettings.h"

namespace zq::modules::drillstring {

using TIntArray = std::vector<int32_t>;
class TIniText;

enum TDSAColorScheme : int32_t { clsLuna = 0, clsObsidium = 1, clsSilver = 2 };

// The user modes.
inline constexpr int umUser = 1;
inline constexpr int umAdvancedUser = 2;
inline constexpr int umDeveloper = 3;

// The process-wide root folder of the module; empty unless the module's
// shell sets it.
extern std::string ModuleFolder;

class TDSAOptions {
 public:
  TDSAOptions();
  ~TDSAOptions();
  TDSAOptions(const TDSAOptions&) = delete;
  TDSAOptions& operator=(const TDSAOptions&) = delete;

  int32_t UnitSystem = 1;
  TDSAColorScheme ColorScheme = clsLuna;
  std::string ZQInputExePath;  // read from the file
  std::string ZQSimulExePath;  // never read from the file
#define OPTION(type, name, initial, section, key, missing, written, compared) type name = initial;
#include "modules/drillstring/DSAOptions.def"
#undef OPTION
  std::unique_ptr<TUnitSettings> UnitSettings;

  // Reads the options; a missing file changes nothing. A "WP_PlotCount",
  // "AbsTypeIndex" or "OrdTypeIndex" that is no integer, or a plot count
  // below 0 or past kMaxWPPlotCount, raises EConvertError naming the file,
  // the line and the key; the options read before stay.
  void LoadFromFile(const std::string& aFileName);
  // The same for the keys the file holds only: the others keep their values
  // (the user's file over the installed defaults).
  void LoadChangesFromFile(const std::string& aFileName);
  // Writes the written keys into the file, keeping everything else in it;
  // raises EInOutError when the file cannot be read or written.
  void SaveToFile(const std::string& aFileName) const;
  // Writes the written keys into an INI text, as SaveToFile does.
  void WriteTo(TIniText& aIni) const;
  void Assign(const TDSAOptions& aSource);
  bool EqualTo(const TDSAOptions& aSource) const;

  // The stored picture when it exists, else the one in the module folder's
  // "wallpapers", else empty.
  std::string DesktopImagePath() const;

  int UserMode() const { return fUserMode; }
  // Switching to mode 2 or 3 asks for the mode's access code (see
  // UserModeAccess.h); mode 1 is set at once.
  void SetUserMode(int Value);
  void UpdateUserMode() {}

  // Wellpath plots: entry i holds the quantity indices of plot i.
  int WP_PlotCount() const { return int(fWP_Plot_AbsTypes.size()); }
  void SetWP_PlotCount(int Count);
  void Set_WP_PlotData(int aIndex, int aAbsType, int aOrdType);
  bool Get_WP_PlotData(int aIndex, int& aAbsType, int& aOrdType) const;
  int GetWP_Plot_AbsType(int Index) const;
  int GetWP_Plot_OrdType(int Index) const;
  void SetWP_Plot_AbsType(int Index, int Value);
  void SetWP_Plot_OrdType(int Index, int Value);
  bool Add_WP_PlotData(int aAbsType, int aOrdType);
  bool Remove_WP_PlotData(int aIndex);
  const TIntArray& WP_Plot_AbsTypes() const { return fWP_Plot_AbsTypes; }
  const TIntArray& WP_Plot_OrdTypes() const { return fWP_Plot_OrdTypes; }

 private:
  void Load(const std::string& aFileName, bool Overlay);
  int32_t fUserMode = umDeveloper;
  TIntArray fWP_Plot_AbsTypes{5, 7, 8};
  TIntArray fWP_Plot_OrdTypes{4, 6, 1};
};

// The module's options object (none until the module starts).
extern TDSAOptions* ModuleOptions;
// The largest number of wellpath plots Options.ini may ask for: each plot
// is a chart of the wellpath editor, and the editor offers a few dozen
// quantities to pair.
inline constexpr int kMaxWPPlotCount = 100;

// The user's own drill-string folder: <user configuration folder>/
// kinemorph/drilling; empty when the configuration folder is unknown.
std::string UserDrillingFolder();

// Module start: creates the options and makes their unit settings the
// global ones (the module's start reads Options.ini). Module end
// (DoneDrillstringOptions): when the module folder is set and an option
// that is written differs from what the start read (see
// RememberDrillstringOptions), the keys that differ are written into the
// user's Options.ini, nothing else; then the options are freed. Never
// raises: a file that cannot be written is told in the text returned
// (empty when all went well).
void InitDrillstringOptions();
// Takes the options as they are now as the ones read: the end writes only
// what differs from them. InitDrillstringOptions takes the defaults.
void RememberDrillstringOptions();
std::string DoneDrillstringOptions() noexcept;

}  // namespace zq::modules::drillstring
