/*
 * Reads, writes, copies and compares the options of TDSAOptions, mostly by walking one table of
 * rows built from DSAOptions.def, the list the header declares the members from. Load takes an INI
 * text in a fixed order and converts each text by the type of its member; WriteTo is the way back
 * and serves both SaveToFile and the end of the module. At the start the written keys are
 * remembered as a text, and at the end a second such text is compared with it, so that only
 * differing keys reach the user's file. The init call must come first, and the values must be
 * remembered again after files are loaded.
 */
#include "modules/drillstring/DSAOptions.h"

#include <array>
#include <variant>

#include "modules/drillstring/IniText.h"
#include "modules/drillstring/UserModeAccess.h"
#include "platform/DynLib.h"
#include "platform/SpecialFolders.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::modules::drillstring {

std::string ModuleFolder;
TDSAOptions* ModuleOptions = nullptr;

namespace {

using TMember = std::variant<bool TDSAOptions::*, int32_t TDSAOptions::*, double TDSAOptions::*,
                             std::string TDSAOptions::*, TIntArray TDSAOptions::*>;

// Ties a member to its place in the INI text. Missing is the text converted when the key is
// absent, so an absent key takes the same path as a present one. Compared marks the rows that
// Assign copies and EqualTo checks.
struct TOptionRow {
  TMember Member;
  const char* Section;
  const char* Key;
  const char* Missing;
  bool Written;
  bool Compared;
};

// The table is built once, on the first call, in the order of DSAOptions.def. A line added there
// becomes both a member and a row, but WriteTo saves it only if its key is also named there.
const std::vector<TOptionRow>& OptionRows() {
  static const std::vector<TOptionRow> rows = {
#define OPTION(type, name, initial, section, key, missing, written, compared) \
  {TMember(&TDSAOptions::name), section, key, missing, written, compared},
#include "modules/drillstring/DSAOptions.def"
#undef OPTION
  };
  return rows;
}

// Only the word "true", in any letter case, gives true; "1", "yes" and an empty text give false.
bool TextToBool(const std::string& Text) { return LowerCase(Text) == "true"; }

// A text that is no integer gives 0 and no error. StrictInteger is the variant that raises.
int32_t TextToIntOrZero(const std::string& Text) {
  int32_t v = 0;
  return TryStrToInt(Text, v) ? v : 0;
}

// The program folder joined with our programs' names.
std::string ProgramFolder() {
  // Program names are appended to the result without a separator, so the folder has to end with
  // one. When the path of the executable is unknown the result is empty and the bare names remain.
  std::string exe = platform::ExecutablePath();
  return exe.empty() ? std::string() : ExtractFilePath(exe);
}

// The sections in the order they are read; DSAShell and DrillstringEditor
// come twice, with the keys read at each place.
const char* const kReadOrder[] = {"WellboreEditor",       "BHAEditor",           "DrillstringEditor",
                                  "StringPartDatabase",   "FluidDatabase",       "PressureDistribution",
                                  "TemperatureDistribution", "@MG",              "@DSAShell2",
                                  "Environment",          "DSAShell_TnD",        "DSAShell_TnD_Results",
                                  "DSAShell_ST",          "DSAShell_ST_Results", "DSAShell_VA",
                                  "DSAShell_TDA",         "DSAShell_TDA_Results", "DSAShell_DT",
                                  "DSAShell_Hydro",       "DSAShell_Hydro_Results", "VideoRecord",
                                  "ModelSettingsPages"};

}  // namespace

TDSAOptions::TDSAOptions() : UnitSettings(std::make_unique<TUnitSettings>()) {
  std::string folder = ProgramFolder();
  ZQInputExePath = folder + "zqhost";
  ZQSimulExePath = folder + "zqrun";
}

// The body runs before the members are destroyed, so the global pointer is cleared while the unit
// settings still exist. It is left alone when it points to the settings of another object.
TDSAOptions::~TDSAOptions() {
  if (GlobalUnitSettings == UnitSettings.get()) GlobalUnitSettings = nullptr;
}

namespace {

// Sets one member from the text. The visit picks the branch at compile time from the member's
// type, so a new type in TMember needs its own branch here, or it falls into the list branch.
void ReadRow(TDSAOptions& O, const TOptionRow& R, const TIniText& Ini) {
  std::string text = Ini.ReadString(R.Section, R.Key, R.Missing);
  std::visit(
      [&](auto m) {
        using T = std::remove_reference_t<decltype(O.*m)>;
        if constexpr (std::is_same_v<T, bool>)
          O.*m = TextToBool(text);
        else if constexpr (std::is_same_v<T, int32_t>)
          O.*m = TextToIntOrZero(text);
        else if constexpr (std::is_same_v<T, double>)
          O.*m = StrToFloatDef(text, 0);
        else if constexpr (std::is_same_v<T, std::string>)
          O.*m = text;
        else {
          // Each list is read afresh: a second load gives the same entries.
          TIntArray values;
          // The brackets are optional. "[4, 7, x, 9]" becomes "4, 7, x, 9" and then the list 4, 7,
          // 9, because an item that is no integer is left out.
          std::string inner = Trim(text);
          if (inner.size() >= 2 && inner.front() == '[' && inner.back() == ']') inner = inner.substr(1, inner.size() - 2);
          size_t start = 0;
          // A blank text gives an empty list. The bound lets start equal the length, which happens
          // after a trailing comma: substr still accepts that position and yields an empty item,
          // whereas a larger one would throw.
          while (!Trim(inner).empty() && start <= inner.size()) {
            size_t comma = inner.find(',', start);
            std::string item = Trim(inner.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
            int32_t v = 0;
            if (TryStrToInt(item, v)) values.push_back(v);
            if (comma == std::string::npos) break;
            start = comma + 1;
          }
          O.*m = values;
        }
      },
      R.Member);
}

// Overlay: only the keys the text holds are read; the others keep their
// values.
void ReadSection(TDSAOptions& O, const TIniText& Ini, const std::string& Section,
                 const std::function<bool(const TOptionRow&)>& Filter, bool Overlay) {
  // A row with an empty key has no place in the file and is passed over. Section names are
  // compared exactly here, including letter case.
  for (const TOptionRow& r : OptionRows())
    if (*r.Key && Section == r.Section && Filter(r) && (!Overlay || Ini.ValueExists(r.Section, r.Key)))
      ReadRow(O, r, Ini);
}

// Reads an integer that must not be guessed at: an absent key counts as 0, but a text that is no
// integer raises an error telling the file, line, key and section.
int32_t StrictInteger(const TIniText& Ini, const std::string& Section, const std::string& Key,
                      const std::string& FileName) {
  std::string text = Ini.ReadString(Section, Key, "0");
  int32_t v = 0;
  if (!TryStrToInt(text, v))
    throw EConvertError(Format("%s, line %d, key %s [%s]: '%s' is not a valid integer value",
                               {FileName, Ini.KeyLine(Section, Key), Key, Section, text}));
  return v;
}

}  // namespace

void TDSAOptions::LoadFromFile(const std::string& aFileName) { Load(aFileName, false); }

void TDSAOptions::LoadChangesFromFile(const std::string& aFileName) { Load(aFileName, true); }

// With Overlay false an absent key resets its option to the fallback; with Overlay true it leaves
// the option alone. Values are set as they are read, so an exception halfway keeps those already
// taken and skips the rest.
void TDSAOptions::Load(const std::string& aFileName, bool Overlay) {
  if (!FileExists(aFileName)) return;
  TIniText ini;
  ini.LoadFromFile(aFileName);
  auto all = [](const TOptionRow&) { return true; };
  auto isKey = [](const char* k) { return [k](const TOptionRow& r) { return std::string(r.Key) == k; }; };
  // Guards the keys read outside the table, whose fallback text would otherwise overwrite the
  // present value in an overlay.
  auto has = [&](const char* Section, const char* Key) { return !Overlay || ini.ValueExists(Section, Key); };
  auto section = [&](const std::string& Section, const std::function<bool(const TOptionRow&)>& Filter) {
    ReadSection(*this, ini, Section, Filter, Overlay);
  };
  // General
  std::string us = LowerCase(ini.ReadString("General", "UnitSystem", Overlay ? "" : "imperial"));
  // The empty fallback of an overlay matches none of the words, so the unit system stays. An
  // unknown word has the same effect in both kinds of load.
  if (us == "si") UnitSystem = 1;
  else if (us == "imperial") UnitSystem = 2;
  else if (us == "custom") UnitSystem = 3;
  std::string um = LowerCase(ini.ReadString("General", "UserMode", Overlay ? "" : "user"));
  // The field is set directly and not through SetUserMode, so loading does not ask for an access
  // code.
  if (um == "user") fUserMode = umUser;
  else if (um == "advanceduser") fUserMode = umAdvancedUser;
  else if (um == "developer") fUserMode = umDeveloper;
  // DSAShell, first part
  for (const char* k : {"ShellRibbonStyle", "DesktopImagePath"}) section("DSAShell", isKey(k));
  if (has("DSAShell", "ColorScheme")) {
    std::string cs = ini.ReadString("DSAShell", "ColorScheme", "Silver");
    // Unlike the unit system, an unknown scheme name does not keep the old value but gives
    // clsSilver.
    ColorScheme = SameText(cs, "Luna") ? clsLuna : SameText(cs, "Obsidium") ? clsObsidium : clsSilver;
  }
  section("DSAShell", isKey("WITSMLEnabled"));
  // WellpathEditor with its plots
  for (const char* k : {"WP_ShowSurfacePoint", "WP_MarkSurveyPoints", "WP_SmoothPlots"})
    section("WellpathEditor", isKey(k));
  // The count has to be settled before the plots are read, because it sizes the two arrays the
  // loop below writes into. In a full load an absent key means 0 plots, which drops the three
  // defaults; an overlay without the key keeps the present count.
  if (has("WellpathEditor", "WP_PlotCount")) {
    const int32_t plots = StrictInteger(ini, "WellpathEditor", "WP_PlotCount", aFileName);
    // Checked before the arrays are resized, so an absurd count raises an error instead of asking
    // for the memory.
    if (plots > kMaxWPPlotCount)
      throw EConvertError(Format("%s, line %d, key WP_PlotCount [WellpathEditor]: %d wellpath plots are more than the "
                                 "%d the editor can show",
                                 {aFileName, ini.KeyLine("WellpathEditor", "WP_PlotCount"), plots, kMaxWPPlotCount}));
    // SetWP_PlotCount would quietly turn a negative count into 0; here it is reported with its
    // line.
    if (plots < 0)
      throw EConvertError(Format("%s, line %d, key WP_PlotCount [WellpathEditor]: %d is no count of wellpath plots "
                                 "(0 to %d)",
                                 {aFileName, ini.KeyLine("WellpathEditor", "WP_PlotCount"), plots, kMaxWPPlotCount}));
    SetWP_PlotCount(plots);
  }
  // Sections count from 1 and the arrays from 0: [WP_Plot_1] fills entry 0. Sections past the
  // count are not read.
  for (int n = 1; n <= WP_PlotCount(); ++n) {
    const std::string plot = "WP_Plot_" + std::to_string(n);
    if (has(plot.c_str(), "AbsTypeIndex"))
      fWP_Plot_AbsTypes[size_t(n - 1)] = StrictInteger(ini, plot, "AbsTypeIndex", aFileName);
    if (has(plot.c_str(), "OrdTypeIndex"))
      fWP_Plot_OrdTypes[size_t(n - 1)] = StrictInteger(ini, plot, "OrdTypeIndex", aFileName);
  }
  // This takes the remaining rows of the section. The three keys read above are read once more,
  // with the same result.
  section("WellpathEditor", all);
  for (const char* s : kReadOrder) {
    const std::string name = s;
    // Names beginning with "@" are no sections of the file but markers for single keys that are
    // read at this point of the order.
    if (name == "@MG") {
      section("DrillstringEditor", isKey("MG_DisplayModelSettings"));
    } else if (name == "@DSAShell2") {
      for (const char* k : {"FixProjectManagerTree", "DisplayProjectTreeByClickOnly", "BriefRes_AutoPlotMarking"})
        section("DSAShell", isKey(k));
    } else if (name == "Environment") {
      // This path is declared outside the option table, so it needs its own read. A full load
      // without the key empties the path set by the constructor.
      if (has("Environment", "ZQInputExePath")) ZQInputExePath = ini.ReadString("Environment", "ZQInputExePath", "");
      section(name, all);
    } else if (name == "DrillstringEditor") {
      // The key left out here is the one read at the "@MG" step.
      section(name, [](const TOptionRow& r) { return std::string(r.Key) != "MG_DisplayModelSettings"; });
    } else {
      section(name, all);
    }
  }
}

void TDSAOptions::SaveToFile(const std::string& aFileName) const {
  TIniText ini;
  ini.LoadFromFile(aFileName);
  // WriteTo works on the text just loaded, which is how the file's foreign keys and comments
  // survive.
  WriteTo(ini);
  ini.SaveToFile(aFileName);
}

void TDSAOptions::WriteTo(TIniText& ini) const {
  auto b = [](bool v) { return std::string(v ? "true" : "false"); };
  static const char* const systems[] = {"SI", "Imperial", "Custom"};
  // The range check also protects the array index. Value 2 is written as "Imperial", which Load
  // reads back because it lowers the letters first.
  if (UnitSystem >= 1 && UnitSystem <= 3) ini.WriteString("General", "UnitSystem", systems[UnitSystem - 1]);
  static const char* const modes[] = {"user", "advanceduser", "developer"};
  if (fUserMode >= 1 && fUserMode <= 3) ini.WriteString("General", "UserMode", modes[fUserMode - 1]);
  // Looks up the row for each key by section and name and writes its member. Only bool members are
  // written: a listed key of another type, or one without a row, produces no line and no error.
  auto write = [&](const char* Section, std::initializer_list<const char*> Keys) {
    for (const char* k : Keys)
      for (const TOptionRow& r : OptionRows())
        if (std::string(r.Key) == k && std::string(r.Section) == Section) {
          std::visit(
              [&](auto m) {
                using T = std::remove_cvref_t<decltype(this->*m)>;
                if constexpr (std::is_same_v<T, bool>) ini.WriteString(Section, k, b(this->*m));
              },
              r.Member);
        }
  };
  write("WellpathEditor", {"WP_ShowSurfacePoint", "WP_MarkSurveyPoints", "WP_SmoothPlots"});
  ini.WriteString("WellpathEditor", "WP_PlotCount", IntToStr(WP_PlotCount()));
  // Sections are written up to the present count. When the count falls from 5 to 3, [WP_Plot_4]
  // and [WP_Plot_5] stay in an existing file, but Load stops at 3.
  for (int n = 1; n <= WP_PlotCount(); ++n) {
    std::string section = "WP_Plot_" + std::to_string(n);
    ini.WriteString(section, "AbsTypeIndex", IntToStr(fWP_Plot_AbsTypes[size_t(n - 1)]));
    ini.WriteString(section, "OrdTypeIndex", IntToStr(fWP_Plot_OrdTypes[size_t(n - 1)]));
  }
  write("WellpathEditor", {"WP_FullView", "WP_DisplayOrigine", "WP_CollisionControl"});
  write("WellboreEditor",
        {"WB_DisplayMarksOnScheme", "WB_DisplayScheme", "WB_DisplayPressureGradients", "WB_DisplayWeakZones"});
  write("BHAEditor", {"BHA_DisplaySideSection", "BHA_DisplayScheme"});
  write("DrillstringEditor", {"DS_DisplaySideSection", "DS_DisplayScheme", "DS_UseDefaultGeometry",
                              "DS_DisplayPartTree", "DS_DisplayPipeLinkEditor", "DS_DisplayToolJointEditor",
                              "DS_DisplayConnections", "DS_DisplayContacts", "DS_DisplayLinkImages",
                              "DisplaySteerableElements"});
  write("StringPartDatabase", {"SPDB_DisplaySideSection", "SPDB_DisplayScheme"});
  write("FluidDatabase", {"PVT_DisplayListPlot", "PVT_DisplayQuadraticPlot", "PVT_DisplayBoundsPanel",
                          "Rheo_DisplayListPlot", "Rheo_DisplayCoeffsPlot"});
  write("PressureDistribution", {"PressureDistr_DisplayPlot"});
  write("TemperatureDistribution", {"TemperatureDistr_DisplayPlot"});
  write("DrillstringEditor", {"MG_DisplayModelSettings"});
}

// The user mode is copied without asking for a code. Rows not marked Compared keep the value of
// the target.
void TDSAOptions::Assign(const TDSAOptions& aSource) {
  if (&aSource == this) return;
  UnitSystem = aSource.UnitSystem;
  fUserMode = aSource.fUserMode;
  ColorScheme = aSource.ColorScheme;
  ZQInputExePath = aSource.ZQInputExePath;
  ZQSimulExePath = aSource.ZQSimulExePath;
  fWP_Plot_AbsTypes = aSource.fWP_Plot_AbsTypes;
  fWP_Plot_OrdTypes = aSource.fWP_Plot_OrdTypes;
  for (const TOptionRow& r : OptionRows())
    if (r.Compared) std::visit([&](auto m) { this->*m = aSource.*m; }, r.Member);
  // The contents are copied and the object stays the same, so a GlobalUnitSettings pointing to it
  // remains valid.
  UnitSettings->Assign(aSource.UnitSettings.get());
}

// Checks the same fields that Assign copies; a field added to one belongs in the other too.
// Doubles must match exactly.
bool TDSAOptions::EqualTo(const TDSAOptions& aSource) const {
  if (UnitSystem != aSource.UnitSystem || fUserMode != aSource.fUserMode || ColorScheme != aSource.ColorScheme ||
      ZQInputExePath != aSource.ZQInputExePath || ZQSimulExePath != aSource.ZQSimulExePath ||
      fWP_Plot_AbsTypes != aSource.fWP_Plot_AbsTypes || fWP_Plot_OrdTypes != aSource.fWP_Plot_OrdTypes)
    return false;
  for (const TOptionRow& r : OptionRows()) {
    if (!r.Compared) continue;
    bool same = std::visit([&](auto m) { return this->*m == aSource.*m; }, r.Member);
    if (!same) return false;
  }
  return UnitSettings->EqualTo(*aSource.UnitSettings);
}

std::string TDSAOptions::DesktopImagePath() const {
  if (FileExists(DesktopImagePathText)) return DesktopImagePathText;
  // The stored text is tried as a path of its own first, and only then as a name inside the
  // module's folder.
  std::string inModule = IncludeTrailingPathDelimiter(ModuleFolder) + "wallpapers/" + DesktopImagePathText;
  if (!ModuleFolder.empty() && FileExists(inModule)) return inModule;
  return {};
}

// Values other than the three modes are ignored. Going down from 3 to 2 asks for the code as well;
// a refusal leaves the mode unchanged.
void TDSAOptions::SetUserMode(int Value) {
  if (Value == fUserMode) return;
  if (Value == umUser) {
    fUserMode = Value;
    return;
  }
  if (Value != umAdvancedUser && Value != umDeveloper) return;
  if (ConfirmUserModeAccess(Value)) fUserMode = Value;
}

// Both arrays always change length together, since WP_PlotCount looks at only one of them. Added
// plots get the indices 0 and 0. The upper limit is checked in Load, not here.
void TDSAOptions::SetWP_PlotCount(int Count) {
  if (Count < 0) Count = 0;
  fWP_Plot_AbsTypes.resize(size_t(Count), 0);
  fWP_Plot_OrdTypes.resize(size_t(Count), 0);
}

void TDSAOptions::Set_WP_PlotData(int aIndex, int aAbsType, int aOrdType) {
  if (aIndex < 0 || aIndex >= WP_PlotCount()) return;
  fWP_Plot_AbsTypes[size_t(aIndex)] = aAbsType;
  fWP_Plot_OrdTypes[size_t(aIndex)] = aOrdType;
}

// For an index out of range the two output values are left untouched.
bool TDSAOptions::Get_WP_PlotData(int aIndex, int& aAbsType, int& aOrdType) const {
  if (aIndex < 0 || aIndex >= WP_PlotCount()) return false;
  aAbsType = fWP_Plot_AbsTypes[size_t(aIndex)];
  aOrdType = fWP_Plot_OrdTypes[size_t(aIndex)];
  return true;
}

// The 0 for an index out of range cannot be told from a stored 0; Get_WP_PlotData tells them
// apart.
int TDSAOptions::GetWP_Plot_AbsType(int Index) const {
  return (Index >= 0 && Index < WP_PlotCount()) ? fWP_Plot_AbsTypes[size_t(Index)] : 0;
}

int TDSAOptions::GetWP_Plot_OrdType(int Index) const {
  return (Index >= 0 && Index < WP_PlotCount()) ? fWP_Plot_OrdTypes[size_t(Index)] : 0;
}

void TDSAOptions::SetWP_Plot_AbsType(int Index, int Value) {
  if (Index >= 0 && Index < WP_PlotCount()) fWP_Plot_AbsTypes[size_t(Index)] = Value;
}

void TDSAOptions::SetWP_Plot_OrdType(int Index, int Value) {
  if (Index >= 0 && Index < WP_PlotCount()) fWP_Plot_OrdTypes[size_t(Index)] = Value;
}

bool TDSAOptions::Add_WP_PlotData(int aAbsType, int aOrdType) {
  fWP_Plot_AbsTypes.push_back(aAbsType);
  fWP_Plot_OrdTypes.push_back(aOrdType);
  return true;
}

// Later plots move down by one, and so do their section numbers at the next save.
bool TDSAOptions::Remove_WP_PlotData(int aIndex) {
  if (aIndex < 0 || aIndex >= WP_PlotCount()) return false;
  fWP_Plot_AbsTypes.erase(fWP_Plot_AbsTypes.begin() + aIndex);
  fWP_Plot_OrdTypes.erase(fWP_Plot_OrdTypes.begin() + aIndex);
  return true;
}

std::string UserDrillingFolder() {
  const std::string config = platform::UserConfigDirectory();
  return config.empty() ? std::string() : config + "/kinemorph/drilling";
}

namespace {

// The written keys as the start read them (or as created).
TIniText& RememberedOptions() {
  static TIniText text;
  return text;
}

// Writes into the user's Options.ini the keys of Now whose values differ
// from Then; the file's other lines stay. Nothing is written when none
// differs.
void SaveChangedOptions(const TIniText& Then, const TIniText& Now) {
  std::vector<std::array<std::string, 3>> changed;
  std::string section;
  // The new text drives the comparison, so a key that only Then holds is neither written nor
  // removed.
  for (const std::string& line : Now.Lines()) {
    const std::string t = Trim(line);
    if (t.size() >= 2 && t.front() == '[' && t.back() == ']') {
      section = t.substr(1, t.size() - 2);
      continue;
    }
    const size_t eq = t.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = Trim(t.substr(0, eq));
    const std::string value = Now.ReadString(section, key, "");
    // A key absent from Then counts as changed. A fourth plot added since the start therefore
    // saves WP_PlotCount and both keys of [WP_Plot_4].
    if (!Then.ValueExists(section, key) || Then.ReadString(section, key, "") != value)
      changed.push_back({section, key, value});
  }
  // Leaving here means that unchanged options create no folder and touch no file.
  if (changed.empty()) return;
  const std::string folder = UserDrillingFolder();
  if (folder.empty())
    throw EInOutError("the user's configuration folder is unknown (neither HOME nor XDG_CONFIG_HOME is set)");
  if (!ForceDirectories(folder)) throw EInOutError("the folder " + folder + " cannot be created");
  const std::string file = folder + "/Options.ini";
  TIniText user;
  user.LoadFromFile(file);
  for (const auto& c : changed) user.WriteString(c[0], c[1], c[2]);
  user.SaveToFile(file);
}

}  // namespace

// A second call does nothing. The defaults are remembered at once; after Options.ini is read they
// must be remembered again, or the installed values would count as changes of the user.
void InitDrillstringOptions() {
  if (ModuleOptions) return;
  ModuleOptions = new TDSAOptions();
  GlobalUnitSettings = ModuleOptions->UnitSettings.get();
  RememberDrillstringOptions();
}

// Keeps a text and not a copy of the object, so only what WriteTo puts out can count as changed
// later.
void RememberDrillstringOptions() {
  TIniText text;
  if (ModuleOptions) ModuleOptions->WriteTo(text);
  RememberedOptions() = text;
}

std::string DoneDrillstringOptions() noexcept {
  if (!ModuleOptions) return {};
  std::string problem;
  if (!ModuleFolder.empty()) {
    // The function is noexcept, so an exception leaving it would end the program. Both handlers
    // turn it into the returned text, and the options are freed in either case.
    try {
      TIniText now;
      ModuleOptions->WriteTo(now);
      SaveChangedOptions(RememberedOptions(), now);
    } catch (const std::exception& e) {
      problem = std::string("the drill-string options cannot be saved: ") + e.what();
    } catch (...) {
      problem = "the drill-string options cannot be saved";
    }
  }
  // Saving has to be finished by now. The destructor also clears GlobalUnitSettings if it still
  // points to these settings.
  delete ModuleOptions;
  ModuleOptions = nullptr;
  return problem;
}

}  // namespace zq::modules::drillstring
