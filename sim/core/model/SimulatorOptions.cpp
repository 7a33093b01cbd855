/*
 * Keeps the simulator's user options in memory and carries them between the registry and the
 * program. InitSimulatorOptionsUnit makes the path lists and the global options object, whose
 * constructor sets folder and wear defaults; ReadFromRegistry then lays the stored values over
 * them, and SaveToRegistry writes the options back, so value names have to match on both sides. A
 * small reader and a small writer class store switches, numbers and texts as text, with raw bytes
 * for the wear lengths, and a failed read falls back to a default. Toolbars and graph windows are
 * reached through global hooks that may be unset.
 */
#include "sim/core/model/SimulatorOptions.h"

#include <bit>
#include <cstring>

#include "base/LocalisedStrings.h"
#include "base/RegistryPaths.h"
#include "base/Startup.h"
#include "platform/Registry.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Numbers.h"
#include "model/bodies/Body.h"
#include "model/object/ZQMBSObject.h"
#include "sim/core/subsystem/SimSubsystem.h"

namespace zq::sim {

// Points at the XLS options of the TSimulatorOptions object made last and owns nothing; that
// object's destructor sets it back to null.
TXLSOptions* XLSOptions = nullptr;
bool TwoColumnExport = false;
TFilterParam DefaultFilterParam;
bool RailVehicleMode = false;
std::unique_ptr<TStringList> ZQSimulModelPaths;
std::unique_ptr<TStringList> ZQWheelWearResultDirs;
std::unique_ptr<TStringList> ZQRailWearResultDirs;
// While this is null, reading and saving the toolbar places do nothing.
ISimToolBars* SimToolBars = nullptr;
TGraphSettingsOfForm GraphSettingsOfForm;
std::unique_ptr<TSimulatorOptions> SimulatorOptions;

namespace {

using platform::TRegistry;

// The working folder that the program takes from the user key.
std::string WorkingFolder() {
  return base::DataDirectory.empty() ? base::DefaultDataDirectory() : base::DataDirectory;
}

std::string InWorkingFolder(const std::string& Name) {
  return IncludeTrailingPathDelimiter(WorkingFolder()) + Name;
}

// One key read the INI way: a missing key or value, a value of another kind
// or a text that is no number gives the default.
class TIniKeyReader {
 public:
  // The registry is opened for reading, and KeyExists is asked first, so a missing key is not
  // opened at all. An exception while opening counts as a missing key, and the reads then give
  // their defaults.
  explicit TIniKeyReader(const std::string& Key) : fReg(platform::KEY_READ) {
    fReg.SetRootKey(platform::HKEY_CURRENT_USER);
    try {
      fOpen = fReg.KeyExists(Key) && fReg.OpenKeyReadOnly(Key);
    } catch (const Exception&) {
      fOpen = false;
    }
  }
  bool Open() const { return fOpen; }
  const TRegistry& Registry() const { return fReg; }

  // The typed reads below go through here. An integer value comes back as decimal text, so
  // Integer() reads the text 12 and the integer 12 alike. Value is left alone when false is
  // returned, also for binary data and for a read that throws.
  bool ReadString(const std::string& Name, std::string& Value) const {
    if (!fOpen || !fReg.ValueExists(Name)) return false;
    try {
      switch (fReg.GetDataType(Name)) {
        case platform::rdString:
        case platform::rdExpandString: Value = fReg.ReadString(Name); return true;
        case platform::rdInteger: Value = IntToStr(fReg.ReadInteger(Name)); return true;
        default: return false;
      }
    } catch (const Exception&) {
      return false;
    }
  }
  std::string String(const std::string& Name, const std::string& Default) const {
    std::string v;
    return ReadString(Name, v) ? v : Default;
  }
  int32_t Integer(const std::string& Name, int32_t Default) const {
    std::string v;
    int32_t i = 0;
    return ReadString(Name, v) && TryStrToInt(v, i) ? i : Default;
  }
  // Any number other than 0 is true; a word such as yes is no number and gives Default.
  bool Bool(const std::string& Name, bool Default) const { return Integer(Name, Default ? 1 : 0) != 0; }
  // An integer in Low..High, else Default.
  int32_t Ranged(const std::string& Name, int32_t Default, int32_t Low, int32_t High) const {
    // A value outside the range gives Default, not the nearest limit: with 0..4 and a default of
    // 2, a stored 9 gives 2.
    const int32_t v = Integer(Name, Default);
    return v < Low || v > High ? Default : v;
  }
  TFloatFormat Format(const std::string& Name, TFloatFormat Default) const {
    // The range test comes before the cast, so a stored number outside ffGeneral..ffCurrency is
    // not turned into a format.
    return static_cast<TFloatFormat>(Ranged(Name, Default, ffGeneral, ffCurrency));
  }
  // A double stored as eight raw bytes; any other size keeps Value.
  void RawDouble(const std::string& Name, double& Value) const {
    if (!fOpen || !fReg.ValueExists(Name)) return;
    try {
      const std::string raw = fReg.ReadRawData(Name);
      // The size is checked first, as the loop reads eight bytes. The lowest byte comes first in
      // the data, so the loop goes from byte 7 down: 00 00 00 00 00 00 14 40 becomes
      // 0x4014000000000000, which is 5.0.
      if (raw.size() != sizeof(double)) return;
      uint64_t bits = 0;
      for (int i = 7; i >= 0; --i) bits = (bits << 8) | static_cast<uint8_t>(raw[i]);
      Value = std::bit_cast<double>(bits);
    } catch (const Exception&) {
    }
  }
  // Adds the key's value names to List.
  void AddValueNames(TStringList* List) const {
    // Entries already in List stay; a null List or a closed key adds nothing.
    if (!fOpen || !List) return;
    TStringList names;
    fReg.GetValueNames(names);
    for (int i = 0; i < names.Count(); ++i) List->Add(names[i]);
  }

 private:
  TRegistry fReg;
  bool fOpen = false;
};

// One key written the INI way (created when missing).
class TIniKeyWriter {
 public:
  // Building a writer already changes the registry when the key is missing. Nothing is caught in
  // this class, unlike in the reader: an exception from the registry reaches the caller of the
  // save.
  explicit TIniKeyWriter(const std::string& Key) {
    fReg.SetRootKey(platform::HKEY_CURRENT_USER);
    fReg.OpenKey(Key, true);
  }
  void String(const std::string& Name, const std::string& Value) { fReg.WriteString(Name, Value); }
  void Integer(const std::string& Name, int64_t Value) { String(Name, IntToStr(Value)); }
  void Bool(const std::string& Name, bool Value) { String(Name, Value ? "1" : "0"); }
  void RawDouble(const std::string& Name, double Value) {
    uint64_t bits = std::bit_cast<uint64_t>(Value);
    char raw[8];
    // Splits the bits from the lowest byte up, the order the reader's RawDouble() expects: 5.0
    // gives six zero bytes, then 14 and 40 in hex. The shifts make the result independent of the
    // machine's own byte order.
    for (char& c : raw) {
      c = static_cast<char>(bits & 0xFF);
      bits >>= 8;
    }
    fReg.WriteBinaryData(Name, std::string_view(raw, sizeof raw));
  }

 private:
  TRegistry fReg;
};

std::string SubKey(const std::string& Key, const std::string& Name) {
  return Key.empty() || Key.back() == '\\' ? Key + Name : Key + "\\" + Name;
}

// The folder read, or Fallback when it names no existing folder.
std::string ExistingFolder(const TIniKeyReader& Key, const std::string& Name, const std::string& Current,
                           const std::string& Fallback) {
  // Current stands in for a missing entry and is tested like a stored one, so a folder deleted
  // since the last run gives Fallback. Fallback itself is returned untested.
  const std::string v = Key.String(Name, Current);
  return DirectoryExists(v) ? v : Fallback;
}

// The position in this array is the number ListOfSection() switches on, so a new section has to
// take the same place in both, and the loop over three sections in SaveToRegistry() has to grow
// with them.
const char* const ListSections[] = {"ZQSimulModelPaths", "ZQWheelWearResultDirs", "ZQRailWearResultDirs"};

TStringList* ListOfSection(int i) {
  switch (i) {
    case 0: return ZQSimulModelPaths.get();
    case 1: return ZQWheelWearResultDirs.get();
    default: return ZQRailWearResultDirs.get();
  }
}

const char* const ToolBarsRead[] = {"ToolBar1", "ToolBar2", "ToolBar3", "ToolBar4", "ToolBar5", "ToolBar6",
                                    "ToolBar7", "ToolBar8", "ToolBarFEM", "ToolBarWindows", "ToolBarSpeedUnit"};
const char* const ToolBarsSaved[] = {"ToolBar1",     "ToolBar2",   "ToolBar3",       "ToolBar4",
                                     "ToolBar5",     "ToolBar6",   "ToolBar7",       "ToolBar8",
                                     "ToolBarTrain", "ToolBarFEM", "ToolBarWindows", "ToolBarSpeedUnit"};

using TWear = TRWWearParameters;
// Reading and saving run over the same tables of names and members, so a new entry here takes part
// in both. The lengths are stored as raw doubles under EditionKey, the texts and switches as text
// under the object's own registry directory.
const std::pair<const char*, double TWear::*> WearLengths[] = {{"L1", &TWear::L1}, {"L2", &TWear::L2},
                                                               {"L3", &TWear::L3}, {"L4", &TWear::L4},
                                                               {"H", &TWear::H},   {"Alpha", &TWear::Alpha}};
const std::pair<const char*, std::string TWear::*> WearTexts[] = {
    {"Sd", &TWear::Sd}, {"dSd", &TWear::dSd}, {"Sh", &TWear::Sh}, {"qR", &TWear::qR},
    {"Tw", &TWear::Tw}, {"St", &TWear::St},   {"dSt", &TWear::dSt}, {"W1", &TWear::W1},
    {"W2", &TWear::W2}, {"W3", &TWear::W3},   {"W4", &TWear::W4}};
const std::pair<const char*, bool TWear::*> WearSwitches[] = {
    {"Sd_Visible", &TWear::Sd_Visible}, {"dSd_Visible", &TWear::dSd_Visible}, {"Sh_Visible", &TWear::Sh_Visible},
    {"qR_Visible", &TWear::qR_Visible}, {"Tw_Visible", &TWear::Tw_Visible},   {"St_Visible", &TWear::St_Visible},
    {"dSt_Visible", &TWear::dSt_Visible}};

}  // namespace

// ------------------------------------------------------------ TXLSOptions

TXLSOptions::TXLSOptions()
    : xlsTemplateFile(InWorkingFolder("templates/template1.xlsx")),
      xlsHistTemplateFile(InWorkingFolder("templates/histogram1.xlsx")) {}

void TXLSOptions::Assign(const TXLSOptions& Source) {
  xlsTitle = Source.xlsTitle;
  xlsLegend = Source.xlsLegend;
  xlsName = Source.xlsName;
  xlsComment = Source.xlsComment;
  xlsDeleteSeries = Source.xlsDeleteSeries;
  xlsTemplateFile = Source.xlsTemplateFile;
  xlsHistTemplateFile = Source.xlsHistTemplateFile;
}

// ------------------------------------------------------- TRWWearParameters

void TRWWearParameters::Init() {
  L1 = 5;
  L2 = 70;
  L3 = 10;
  L4 = 20;
  H = 12;
  Alpha = 45;
  // The localised texts are starting values; a text stored in the registry takes their place in
  // ReadFromRegistry().
  Sd = base::LocalisedStrings(10494);
  Sh = base::LocalisedStrings(10496);
  qR = base::LocalisedStrings(10497);
  Tw = base::LocalisedStrings(10484);
  St = base::LocalisedStrings(10495);
  dSd = base::LocalisedStrings(10500);
  dSt = base::LocalisedStrings(10498);
  W1 = base::LocalisedStrings(10509);
  W2 = base::LocalisedStrings(10510);
  W3 = base::LocalisedStrings(10511);
  W4 = base::LocalisedStrings(10518);
  Sd_Visible = Sh_Visible = qR_Visible = dSd_Visible = Tw_Visible = St_Visible = dSt_Visible = true;
}

// ------------------------------------------------------- TSimulatorOptions

TSimulatorOptions::TSimulatorOptions(const std::string& lZQRegistryDirectory)
    : XLSOptions(std::make_unique<TXLSOptions>()), fZQRegistryDirectory(lZQRegistryDirectory) {
  sim::XLSOptions = XLSOptions.get();
  RWWearParameters.Init();
  // These folders are set before ReadPathValues(), which uses them where an entry is missing.
  LastObjectPathes = InWorkingFolder("Samples");
  LastMVCPathes = LastOptPathes = LastApproxPathes = InWorkingFolder("My projects");
  DefaultTemporaryFilesPath = TempDirectory();
  ReadPathValues();
}

TSimulatorOptions::~TSimulatorOptions() {
  // Clears the global only if it still points at this object's settings, so destroying an older
  // object does not disconnect a newer one.
  if (sim::XLSOptions == XLSOptions.get()) sim::XLSOptions = nullptr;
}

void TSimulatorOptions::ReadPathValues() {
  // Runs in the constructor and again from ReadFromRegistry(). Each path is checked on its own, so
  // one folder that no longer exists does not affect the others.
  const TIniKeyReader key(base::EditionKey);
  const std::string samples = InWorkingFolder("Samples"), projects = InWorkingFolder("My projects");
  LastObjectPathes = ExistingFolder(key, "LastObjectPathes", LastObjectPathes, samples);
  LastMVCPathes = ExistingFolder(key, "LastMVCPathes", LastMVCPathes, projects);
  LastOptPathes = ExistingFolder(key, "LastOptPathes", LastOptPathes, projects);
  LastApproxPathes = ExistingFolder(key, "LastApproxPathes", LastApproxPathes, projects);
  DefaultTemporaryFilesPath = ExistingFolder(key, "TemporaryPathes", DefaultTemporaryFilesPath, TempDirectory());
}

void TSimulatorOptions::Assign(const TSimulatorOptions& A) {
  AutoOpenLastObject = A.AutoOpenLastObject;
  AutoSaveDesktop = A.AutoSaveDesktop;
  AutoSaveInitial = A.AutoSaveInitial;
  AutoSaveIdentifiers = A.AutoSaveIdentifiers;
  AutoSaveRWCfg = A.AutoSaveRWCfg;
  AutoSaveTire = A.AutoSaveTire;
  AutoSaveMR = A.AutoSaveMR;
  AutoSaveTV = A.AutoSaveTV;
  AutoSaveZQD = A.AutoSaveZQD;
  AutoSaveBR = A.AutoSaveBR;
  DropDownGraph = A.DropDownGraph;
  SetTwoColumns(A.TwoColumns());
  AutoDeleteVars = A.AutoDeleteVars;
  LastObjectPathes = A.LastObjectPathes;
  LastMVCPathes = A.LastMVCPathes;
  LastOptPathes = A.LastOptPathes;
  LastApproxPathes = A.LastApproxPathes;
  DefaultTemporaryFilesPath = A.DefaultTemporaryFilesPath;
  CommentPrefix = A.CommentPrefix;
  ExportFloatFormat = A.ExportFloatFormat;
  effPrecision = A.effPrecision;
  effDigits = A.effDigits;
  // The settings are copied into the existing object instead of replacing it, so each side keeps
  // its own and the global sim::XLSOptions stays valid.
  XLSOptions->Assign(*A.XLSOptions);
  gwAxesWidth = A.gwAxesWidth;
  gwFrameWidth = A.gwFrameWidth;
  gwGraphsWidth = A.gwGraphsWidth;
  gwSelectedWidth = A.gwSelectedWidth;
  gwGrid = A.gwGrid;
  gwAdditionalGrid = A.gwAdditionalGrid;
  gwGridStyleSolid = A.gwGridStyleSolid;
  gwFontSize = A.gwFontSize;
  gwBackColor = A.gwBackColor;
  gwFontColor = A.gwFontColor;
  ZDown = A.ZDown;
  // Set directly, so OnSetV_kmph is not called as it is in SetV_kmph_Property().
  V_km_per_hour = A.V_km_per_hour;
  V_kmph_Default = A.V_kmph_Default;
  brPermitToAttachModelFiles = A.brPermitToAttachModelFiles;
  brPermitToAttachCompInfo = A.brPermitToAttachCompInfo;
  brPermitToAttachUserInfo = A.brPermitToAttachUserInfo;
  RWWearParameters = A.RWWearParameters;
}

void TSimulatorOptions::ReadFromRegistry() {
  const std::string userKey = base::EditionKey;
  {
    const TIniKeyReader key(userKey);
    // Each read in this block passes the present value as default, so a missing or unreadable
    // entry leaves the option as it is.
    AutoOpenLastObject = key.Bool("AutoOpenLastObject", AutoOpenLastObject);
    AutoSaveDesktop = key.Bool("AutoSaveDesktop", AutoSaveDesktop);
    AutoSaveInitial = key.Bool("AutoSaveInitial", AutoSaveInitial);
    AutoSaveIdentifiers = key.Bool("AutoSaveIdentifiers", AutoSaveIdentifiers);
    AutoSaveRWCfg = key.Bool("AutoSaveRWCfg", AutoSaveRWCfg);
    AutoSaveTire = key.Bool("AutoSaveTire", AutoSaveTire);
    AutoSaveTV = key.Bool("AutoSaveTV", AutoSaveTV);
    AutoSaveMR = key.Bool("AutoSaveMR", AutoSaveMR);
    // The stored name is AutoSaveWD, unlike the member's; SaveToRegistry() uses the same name, and
    // changing one side alone would lose the setting.
    AutoSaveZQD = key.Bool("AutoSaveWD", AutoSaveZQD);
    AutoSaveBR = key.Bool("AutoSaveBR", AutoSaveBR);
    DropDownGraph = key.Bool("DropDownGraph", DropDownGraph);
    SetTwoColumns(key.Bool("TwoColumns", TwoColumns()));
    AutoDeleteVars = key.Bool("AutoDeleteVars", AutoDeleteVars);
    ZDown = key.Bool("ZDown", ZDown);
    V_km_per_hour = key.Bool("V_km_per_hour", V_km_per_hour);
    V_kmph_Default = key.Bool("V_kmph_Default", V_kmph_Default);
    ReadPathValues();
    CommentPrefix = key.String("CommentPrefix", CommentPrefix);
    ExportFloatFormat = key.Format("ExportFloatFormat", ExportFloatFormat);
    effPrecision = key.Integer("Precision", effPrecision);
    effDigits = key.Integer("Digits", effDigits);
    TXLSOptions& x = *XLSOptions;
    x.xlsTitle = key.Bool("xlsTitle", x.xlsTitle);
    x.xlsLegend = key.Bool("xlsLegend", x.xlsLegend);
    x.xlsName = key.Bool("xlsName", x.xlsName);
    x.xlsComment = key.Bool("xlsComment", x.xlsComment);
    x.xlsDeleteSeries = key.Bool("xlsDeleteSeries", x.xlsDeleteSeries);
    x.xlsTemplateFile = key.String("xlsTemplateFile", x.xlsTemplateFile);
    x.xlsHistTemplateFile = key.String("xlsHistTemplateFile", x.xlsHistTemplateFile);
  }
  {
    const TIniKeyReader key(fZQRegistryDirectory);
    gwAxesWidth = key.Integer("gwAxesWidth", gwAxesWidth);
    gwFrameWidth = key.Integer("gwFrameWidth", gwFrameWidth);
    gwGraphsWidth = key.Integer("gwGraphsWidth", gwGraphsWidth);
    gwSelectedWidth = key.Integer("gwSelectedWidth", gwSelectedWidth);
    gwGrid = key.Bool("gwGrid", gwGrid);
    gwAdditionalGrid = key.Bool("gwAdditionalGrid", gwAdditionalGrid);
    gwGridStyleSolid = key.Bool("gwGridStyleSolid", gwGridStyleSolid);
    gwFontSize = key.Integer("gwFontSize", gwFontSize);
    gwBackColor = key.Integer("gwBackColor", gwBackColor);
    gwFontColor = key.Integer("gwFontColor", gwFontColor);
  }
  // The entries of a list section are the value names themselves, and their data is not read. They
  // are added to what the list already holds.
  TIniKeyReader(SubKey(userKey, ListSections[0])).AddValueNames(ZQSimulModelPaths.get());
  {
    const TIniKeyReader key(SubKey(userKey, "WearParameters"));
    for (auto [name, field] : WearLengths) key.RawDouble(name, RWWearParameters.*field);
  }
  {
    const TIniKeyReader key(SubKey(fZQRegistryDirectory, "WearParameters"));
    for (auto [name, field] : WearTexts) RWWearParameters.*field = key.String(name, RWWearParameters.*field);
    for (auto [name, field] : WearSwitches) RWWearParameters.*field = key.Bool(name, RWWearParameters.*field);
  }
  TIniKeyReader(SubKey(fZQRegistryDirectory, ListSections[1])).AddValueNames(ZQWheelWearResultDirs.get());
  TIniKeyReader(SubKey(fZQRegistryDirectory, ListSections[2])).AddValueNames(ZQRailWearResultDirs.get());
  {
    const std::string stat = SubKey(userKey, "Statistics") + "\\";
    TFilterParam& f = DefaultFilterParam;
    const int32_t type = base::RegReadInteger(stat + "FilterType", Low_Pass);
    // The number is tested before the cast; one outside the known filter types leaves the present
    // type in place.
    if (type >= 0 && type < FilterTypeCount) f.FilterType = static_cast<TFilterType>(type);
    const int32_t pass = base::RegReadInteger(stat + "PassType", AbsoluteValue);
    if (pass == FractionValue || pass == AbsoluteValue) f.PassType = static_cast<TPassType>(pass);
    // The defaults passed here are the fixed numbers 0 and 20, not the present values as in the
    // reads above.
    f.LowFreq = base::RegReadFloat(stat + "LowFreq", 0);
    f.HighFreq = base::RegReadFloat(stat + "HighFreq", 20);
  }
  {
    const TIniKeyReader key(fZQRegistryDirectory);
    esExportMode = key.Integer("esExportMode", esExportMode);
    esAddComments = key.Bool("esAddComments", esAddComments);
    esAutoDigitFormat = key.Bool("esAutoDigitFormat", esAutoDigitFormat);
    esSeparator = key.String("esSeparator", esSeparator);
    esFormat = key.Format("esFormat", esFormat);
    esPrecision = key.Integer("esPrecision", esPrecision);
    esDigits = key.Integer("esDigits", esDigits);
    brPermitToAttachModelFiles = key.Bool("brPermitToAttachModelFiles", brPermitToAttachModelFiles);
    brPermitToAttachCompInfo = key.Bool("brPermitToAttachCompInfo", brPermitToAttachCompInfo);
    brPermitToAttachUserInfo = key.Bool("brPermitToAttachUserInfo", brPermitToAttachUserInfo);
  }
}

void TSimulatorOptions::SaveToRegistry() {
  {
    TIniKeyWriter key(fZQRegistryDirectory);
    key.Bool("AutoOpenLastObject", AutoOpenLastObject);
    key.Bool("AutoSaveDesktop", AutoSaveDesktop);
    key.Bool("AutoSaveInitial", AutoSaveInitial);
    key.Bool("AutoSaveIdentifiers", AutoSaveIdentifiers);
    key.Bool("AutoSaveRWCfg", AutoSaveRWCfg);
    key.Bool("AutoSaveTire", AutoSaveTire);
    key.Bool("AutoSaveTV", AutoSaveTV);
    key.Bool("AutoSaveMR", AutoSaveMR);
    key.Bool("AutoSaveWD", AutoSaveZQD);
    key.Bool("AutoSaveBR", AutoSaveBR);
    key.Bool("DropDownGraph", DropDownGraph);
    key.Bool("TwoColumns", TwoColumns());
    key.Bool("AutoDeleteVars", AutoDeleteVars);
    key.Bool("ZDown", ZDown);
    key.Bool("V_km_per_hour", V_km_per_hour);
    key.Bool("V_kmph_Default", V_kmph_Default);
    key.String("LastObjectPathes", LastObjectPathes);
    key.String("LastMVCPathes", LastMVCPathes);
    key.String("LastOptPathes", LastOptPathes);
    key.String("LastApproxPathes", LastApproxPathes);
    key.String("TemporaryPathes", DefaultTemporaryFilesPath);
    key.String("CommentPrefix", CommentPrefix);
    key.Integer("ExportFloatFormat", ExportFloatFormat);
    key.Integer("Precision", effPrecision);
    key.Integer("Digits", effDigits);
    const TXLSOptions& x = *XLSOptions;
    key.Bool("xlsTitle", x.xlsTitle);
    key.Bool("xlsLegend", x.xlsLegend);
    key.Bool("xlsName", x.xlsName);
    key.Bool("xlsComment", x.xlsComment);
    key.Bool("xlsDeleteSeries", x.xlsDeleteSeries);
    key.String("xlsTemplateFile", x.xlsTemplateFile);
    key.String("xlsHistTemplateFile", x.xlsHistTemplateFile);
    key.Integer("gwAxesWidth", gwAxesWidth);
    key.Integer("gwFrameWidth", gwFrameWidth);
    key.Integer("gwGraphsWidth", gwGraphsWidth);
    key.Integer("gwSelectedWidth", gwSelectedWidth);
    key.Bool("gwGrid", gwGrid);
    key.Bool("gwAdditionalGrid", gwAdditionalGrid);
    key.Bool("gwGridStyleSolid", gwGridStyleSolid);
    key.Integer("gwFontSize", gwFontSize);
    key.Integer("gwBackColor", gwBackColor);
    key.Integer("gwFontColor", gwFontColor);
    key.Integer("esExportMode", esExportMode);
    key.Bool("esAddComments", esAddComments);
    key.Bool("esAutoDigitFormat", esAutoDigitFormat);
    key.String("esSeparator", esSeparator);
    key.Integer("esFormat", esFormat);
    key.Integer("esPrecision", esPrecision);
    key.Integer("esDigits", esDigits);
    key.Bool("brPermitToAttachModelFiles", brPermitToAttachModelFiles);
    key.Bool("brPermitToAttachCompInfo", brPermitToAttachCompInfo);
    key.Bool("brPermitToAttachUserInfo", brPermitToAttachUserInfo);
  }
  const TRWWearParameters& w = RWWearParameters;
  {
    TIniKeyWriter key(SubKey(base::EditionKey, "WearParameters"));
    for (auto [name, field] : WearLengths) key.RawDouble(name, w.*field);
  }
  {
    TIniKeyWriter key(SubKey(fZQRegistryDirectory, "WearParameters"));
    for (auto [name, field] : WearTexts) key.String(name, w.*field);
    for (auto [name, field] : WearSwitches) key.Bool(name, w.*field);
  }
  for (int s = 0; s < 3; ++s) {
    const std::string section = SubKey(fZQRegistryDirectory, ListSections[s]);
    {
      TRegistry reg;
      reg.SetRootKey(platform::HKEY_CURRENT_USER);
      // The section is deleted before it is written because its entries are value names: one
      // dropped from the list would otherwise stay in the key and come back at the next read. The
      // inner block destroys this registry object before the writer makes the key anew. A null
      // list leaves an empty section.
      reg.DeleteKey(section);
    }
    TIniKeyWriter key(section);
    if (const TStringList* list = ListOfSection(s))
      for (int i = 0; i < list->Count(); ++i) key.String((*list)[i], IntToStr(i));
  }
}

void TSimulatorOptions::ReadToolPanelParameters() {
  if (!SimToolBars) return;
  for (const char* name : ToolBarsRead) {
    const std::string bar = name;
    // ToolBar8 keeps its present place and its stored entries are not read while the ballast layer
    // is absent.
    if (bar == "ToolBar8" && !SimToolBars->BallastLayerPresent()) continue;
    TToolBarPlacement p;
    // p is filled with the bar's present place, which then serves as the default for each missing
    // entry; a bar that gives no place is skipped.
    if (!SimToolBars->GetToolBar(bar, p)) continue;
    const TIniKeyReader key(SubKey(fZQRegistryDirectory, "ToolBars\\" + bar));
    p.Visible = key.Bool("Visible", p.Visible);
    p.Left = key.Integer("Left", p.Left);
    p.Top = key.Integer("Top", p.Top);
    SimToolBars->SetToolBar(bar, p);
  }
}

void TSimulatorOptions::SaveToolPanelParameters() {
  if (!SimToolBars) return;
  for (const char* name : ToolBarsSaved) {
    // A bar that gives no place is skipped before a writer is built, so what was stored for it
    // earlier stays.
    TToolBarPlacement p;
    if (!SimToolBars->GetToolBar(name, p)) continue;
    TIniKeyWriter key(SubKey(fZQRegistryDirectory, std::string("ToolBars\\") + name));
    key.Bool("Visible", p.Visible);
    key.Integer("Left", p.Left);
    key.Integer("Top", p.Top);
  }
}

void TSimulatorOptions::GraphWindowOptionsAreChanged(TObject* AZQGraphs) {
  TGraphWindowSettings s;
  // Without a hook, or when it returns false, the options keep their values. In both cases the
  // save below writes the whole set of options, not just the graph part.
  if (GraphSettingsOfForm && GraphSettingsOfForm(AZQGraphs, s)) {
    gwAxesWidth = s.AxesWidth;
    gwFrameWidth = s.FrameWidth;
    gwGrid = s.Grid;
    gwAdditionalGrid = s.AdditionalGrid;
    gwGridStyleSolid = s.GridStyleSolid;
    gwFontSize = s.FontSize;
  }
  SaveToRegistry();
}

std::string TSimulatorOptions::ZQFloatToStrF(double r) const {
  return FloatToStrF(r, ExportFloatFormat, effPrecision, effDigits);
}

void TSimulatorOptions::SetV_kmph_Property(bool Value) {
  // The flag is set before the handler runs, so the handler can already read the new value. It is
  // called even when the value has not changed.
  V_km_per_hour = Value;
  if (OnSetV_kmph) OnSetV_kmph(this);
}

numerics::TVector3 SimBodyPointPosition(model::TBody* Body, const numerics::TVector3& Point, int& Index) {
  auto* top = Body ? dynamic_cast<model::TZQMBSObject*>(Body->MainOwner()) : nullptr;
  TSimSubsystem* ss = top ? GetSimSubsystem(top->SimGlobalIndex()) : nullptr;
  const int n = ss ? top->GetBodyLocalNumber(Body) : -1;
  // Returns Point unchanged, and leaves Index as it was, when the body is null, its main owner is
  // no TZQMBSObject, its subsystem is not there or it has no place in ArrayOfBody. n counts from 0
  // here, so Count() itself is already out of range. ss can be set only when top is, so top is not
  // null where the local number is asked for.
  if (!ss || n < 0 || n >= ss->ArrayOfBody.Count() || !ss->ArrayOfBody.Get(n)) return Point;
  numerics::TVector3 r(0.0);
  ss->ArrayOfBody.Get(n)->GetBodyPoint(Point, r, Index, false);
  return r;
}

void InitSimulatorOptionsUnit() {
  // The lists come before the options, because AddValueNames() skips a null list and the stored
  // folders would be missing in this run.
  ZQSimulModelPaths = std::make_unique<TStringList>();
  ZQWheelWearResultDirs = std::make_unique<TStringList>();
  ZQRailWearResultDirs = std::make_unique<TStringList>();
  TwoColumnExport = false;
  // EditionKey is passed as the object's directory, so the options read from EditionKey and saved
  // under the directory meet in one key.
  SimulatorOptions = std::make_unique<TSimulatorOptions>(base::EditionKey);
  SimulatorOptions->ReadFromRegistry();
}

void FreeSimulatorOptionsUnit() {
  // Nothing is saved here; changes that are to be kept need a call of SaveToRegistry() before this
  // one. The lists have to live until then, since a null list is saved as an empty section.
  SimulatorOptions.reset();
  ZQSimulModelPaths.reset();
  ZQWheelWearResultDirs.reset();
  ZQRailWearResultDirs.reset();
}

}  // namespace zq::sim
