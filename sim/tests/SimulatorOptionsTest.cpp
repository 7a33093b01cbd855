/*
 * Checks how the simulator's options travel between their fields, the registry and a few global
 * variables. The fixture gives each test a working folder and new lists. Most tests then build
 * TSimulatorOptions on one key, save or read it, and look at the raw registry values through
 * separate TRegistry objects, so an error made alike in saving and reading cannot hide. Much of
 * the state is global (the three lists, the two-column switch, the statistics filter, the tool bar
 * and graph window hooks), so what a test changes must be put back by it or by the fixture.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <locale>
#include <map>
#include <tuple>
#include <cmath>
#include <string>

#include "base/LocalisedStrings.h"
#include "base/RegistryPaths.h"
#include "base/Startup.h"
#include "platform/Registry.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/tests/TempHome.h"
#include "sim/core/model/SimulatorOptions.h"

using namespace zq;
using namespace zq::sim;
using platform::TRegistry;

namespace {

// Start-up takes no key as an argument, and the start-up test expects it to arrive at exactly this
// one. The other tests pass it to the constructor.
const std::string UserKey = "\\Software\\Kinemorph Lumen\\14";

// A fresh registry and working folder, and the unit's lists, for each test.
class SimulatorOptionsTest : public ::testing::Test {
 protected:
  // Must finish before a test builds its options: the constructor already settles the folder
  // fields, and the default folders lie below base::DataDirectory.
  void SetUp() override {
    Work = Home.Dir + "/work";
    // These two are the folders that the defaults and the fallbacks name, so they have to exist on
    // disk.
    std::filesystem::create_directories(Work + "/Samples");
    std::filesystem::create_directories(Work + "/My projects");
    base::DataDirectory = Work;
    ZQSimulModelPaths = std::make_unique<TStringList>();
    ZQWheelWearResultDirs = std::make_unique<TStringList>();
    ZQRailWearResultDirs = std::make_unique<TStringList>();
    TwoColumnExport = false;
  }
  void TearDown() override {
    base::DataDirectory.clear();
    ZQSimulModelPaths.reset();
    ZQWheelWearResultDirs.reset();
    ZQRailWearResultDirs.reset();
    // The hook can hold a lambda that refers to locals of the finished test, so it must not
    // survive into the next one.
    GraphSettingsOfForm = nullptr;
  }

  // Passing true creates a missing key, and returning Reg lets a read or write be chained to the
  // call. A failure is only recorded, so the test goes on.
  static TRegistry& Open(TRegistry& Reg, const std::string& Key) {
    Reg.SetRootKey(platform::HKEY_CURRENT_USER);
    EXPECT_TRUE(Reg.OpenKey(Key, true)) << Key;
    return Reg;
  }
  // Looks at the store itself and not at an options object. Because Open creates the key, this
  // cannot serve to show that a key is absent.
  static std::string Stored(const std::string& Key, const std::string& Name) {
    TRegistry reg;
    return Open(reg, Key).ReadString(Name);
  }
  static void Store(const std::string& Key, const std::string& Name, const std::string& Value) {
    TRegistry reg;
    Open(reg, Key).WriteString(Name, Value);
  }
  // The eight bytes of a double, lowest first, as the wear parameters are stored. For 1.0 the bits
  // are 0x3FF0000000000000, which gives six zero bytes, then F0 and 3F.
  static std::string Raw(double v) {
    std::string s(8, '\0');
    uint64_t bits;
    // Copying the bytes is the defined way to see a double as an integer; the shifts below then
    // give the same order on any machine.
    std::memcpy(&bits, &v, 8);
    for (int i = 0; i < 8; ++i) s[i] = char((bits >> (8 * i)) & 0xFF);
    return s;
  }

  zq::testing::TTempHome Home;
  std::string Work;
};

TEST_F(SimulatorOptionsTest, EmptyRegistryGivesTheDefaultsAndSavingWritesEveryValue) {
  TSimulatorOptions o(UserKey);
  o.ReadFromRegistry();
  // The global XLSOptions points at the object owned by these options, not at a copy.
  EXPECT_EQ(XLSOptions, o.XLSOptions.get());
  EXPECT_EQ(o.LastObjectPathes, Work + "/Samples");
  EXPECT_EQ(o.LastMVCPathes, Work + "/My projects");
  EXPECT_EQ(o.LastApproxPathes, Work + "/My projects");
  EXPECT_EQ(o.DefaultTemporaryFilesPath, TempDirectory());
  EXPECT_EQ(o.XLSOptions->xlsTemplateFile, Work + "/templates/template1.xlsx");
  EXPECT_EQ(o.XLSOptions->xlsHistTemplateFile, Work + "/templates/histogram1.xlsx");
  EXPECT_TRUE(o.AutoSaveDesktop && o.AutoSaveZQD && o.DropDownGraph && o.gwGrid && o.esAddComments);
  EXPECT_FALSE(o.AutoOpenLastObject || o.AutoSaveWD || o.ZDown || o.gwGridStyleSolid || o.TwoColumns());
  EXPECT_EQ(o.gwBackColor, 0xFFFFFF);
  EXPECT_EQ(o.gwFontColor, 0xFF0000);
  EXPECT_EQ(o.esSeparator, "\t");
  EXPECT_EQ(o.RWWearParameters.L2, 70);
  EXPECT_EQ(o.RWWearParameters.Alpha, 45);
  EXPECT_EQ(DefaultFilterParam.PassType, AbsoluteValue);
  EXPECT_EQ(DefaultFilterParam.HighFreq, 20);

  o.SaveToRegistry();
  // Switches and numbers are expected as decimal text: 0xFFFFFF becomes "16777215" and 0xFF0000
  // becomes "16711680". AutoSaveWD is "1" although the field of that name is false, because the
  // value carries AutoSaveZQD.
  const std::pair<const char*, const char*> texts[] = {
      {"AutoOpenLastObject", "0"}, {"AutoSaveDesktop", "1"}, {"AutoSaveWD", "1"},     {"DropDownGraph", "1"},
      {"TwoColumns", "0"},         {"ExportFloatFormat", "0"}, {"Precision", "8"},    {"Digits", "4"},
      {"xlsLegend", "1"},          {"xlsComment", "0"},      {"gwAxesWidth", "2"},    {"gwGraphsWidth", "1"},
      {"gwFontSize", "7"},         {"gwBackColor", "16777215"}, {"gwFontColor", "16711680"},
      {"esExportMode", "0"},       {"esSeparator", "\t"},    {"esPrecision", "8"},    {"esDigits", "4"},
      {"brPermitToAttachModelFiles", "0"}, {"brPermitToAttachUserInfo", "1"}, {"CommentPrefix", ""}};
  TRegistry reg;
  Open(reg, UserKey);
  for (auto [name, text] : texts) {
    // The type is checked as well as the text, since a number stored as an integer would be a
    // different registry format.
    EXPECT_EQ(reg.GetDataType(name), platform::rdString) << name;
    EXPECT_EQ(reg.ReadString(name), text) << name;
  }
  EXPECT_EQ(reg.ReadString("LastObjectPathes"), Work + "/Samples");
  EXPECT_FALSE(reg.ValueExists("AutoSaveZQD"));

  // Unlike the other numbers, these doubles are stored as raw bytes, so they are compared byte for
  // byte through Raw.
  const std::pair<const char*, double> wear[] = {{"L1", 5}, {"L2", 70}, {"L3", 10},
                                                 {"L4", 20}, {"H", 12},  {"Alpha", 45}};
  TRegistry w;
  Open(w, UserKey + "\\WearParameters");
  for (auto [name, value] : wear) EXPECT_EQ(w.ReadRawData(name), Raw(value)) << name;
  EXPECT_EQ(w.ReadString("Sd_Visible"), "1");
  // Empty lists must leave no values at all in their sections.
  for (const char* section : {"ZQSimulModelPaths", "ZQWheelWearResultDirs", "ZQRailWearResultDirs"}) {
    TRegistry s;
    Open(s, UserKey + "\\" + section);
    TStringList names;
    s.GetValueNames(names);
    EXPECT_EQ(names.Count(), 0) << section;
  }
}

// Each entry is stored as a value whose name is the list's text and whose data is its index, so
// the second path gives the pair "/models/b" and "1".
TEST_F(SimulatorOptionsTest, ListSectionsKeepTheirEntriesByName) {
  ZQSimulModelPaths->Add("/models/a");
  ZQSimulModelPaths->Add("/models/b");
  ZQSimulModelPaths->Add("/models/c");
  Store(UserKey + "\\ZQSimulModelPaths", "/stale", "7");  // erased by the save
  ZQRailWearResultDirs.reset();                           // a list that does not exist
  TSimulatorOptions o(UserKey);
  o.SaveToRegistry();
  EXPECT_EQ(Stored(UserKey + "\\ZQSimulModelPaths", "/models/a"), "0");
  EXPECT_EQ(Stored(UserKey + "\\ZQSimulModelPaths", "/models/b"), "1");
  EXPECT_EQ(Stored(UserKey + "\\ZQSimulModelPaths", "/models/c"), "2");
  TRegistry reg;
  EXPECT_FALSE(Open(reg, UserKey + "\\ZQSimulModelPaths").ValueExists("/stale"));

  // A new list with one entry of its own separates adding from replacing: one kept entry plus
  // three stored ones gives four, with the kept one first.
  ZQSimulModelPaths = std::make_unique<TStringList>();
  ZQSimulModelPaths->Add("/kept");  // reading adds to the list
  o.ReadFromRegistry();
  ASSERT_EQ(ZQSimulModelPaths->Count(), 4);
  EXPECT_EQ((*ZQSimulModelPaths)[0], "/kept");
  EXPECT_EQ((*ZQSimulModelPaths)[1], "/models/a");
  EXPECT_EQ((*ZQSimulModelPaths)[3], "/models/c");
}

TEST_F(SimulatorOptionsTest, ZQDSwitchTravelsAsAutoSaveWD) {
  TSimulatorOptions o(UserKey);
  // The two switches are set to opposite values, so the stored "0" can only have come from
  // AutoSaveZQD.
  o.AutoSaveZQD = false;
  o.AutoSaveWD = true;
  o.SaveToRegistry();
  EXPECT_EQ(Stored(UserKey, "AutoSaveWD"), "0");
  TSimulatorOptions r(UserKey);
  // Set against the stored value, so that the false below must come from reading. AutoSaveWD
  // itself keeps its default.
  r.AutoSaveZQD = true;
  r.ReadFromRegistry();
  EXPECT_FALSE(r.AutoSaveZQD);
  EXPECT_FALSE(r.AutoSaveWD);
}

TEST_F(SimulatorOptionsTest, FoldersThatNoLongerExistFallBack) {
  const std::string gone = Home.Dir + "/gone", kept = Home.Dir + "/kept";
  std::filesystem::create_directories(gone);
  std::filesystem::create_directories(kept);
  TSimulatorOptions o(UserKey);
  o.LastObjectPathes = gone;
  o.LastOptPathes = kept;
  o.DefaultTemporaryFilesPath = gone;
  o.SaveToRegistry();
  // The folder goes after its path has been saved, so the registry now names a place that is no
  // longer there. This call removes a directory only if it is empty.
  std::filesystem::remove(gone);
  TSimulatorOptions r(UserKey);
  EXPECT_EQ(r.LastObjectPathes, Work + "/Samples");  // already at construction
  EXPECT_EQ(r.LastOptPathes, kept);
  EXPECT_EQ(r.DefaultTemporaryFilesPath, TempDirectory());
  // Even a valid folder in the field does not survive the read: the stored path is missing, so the
  // result is the default folder and not the previous value.
  r.LastObjectPathes = kept;
  r.ReadFromRegistry();
  EXPECT_EQ(r.LastObjectPathes, Work + "/Samples");
}

TEST_F(SimulatorOptionsTest, GraphWindowSettingsBecomeStoredDefaultsAtOnce) {
  TObject graphWindow, otherForm;
  // Returning false means the form is not a graph window. The settings are then left alone, and
  // the first call below finds gwGrid still at its default "1".
  GraphSettingsOfForm = [&](TObject* Form, TGraphWindowSettings& s) {
    if (Form != &graphWindow) return false;
    // In order: axes width, frame width, grid, additional grid, solid grid style and font size, as
    // the stored values below show.
    s = TGraphWindowSettings{3, 4, false, false, true, 9};
    return true;
  };
  TSimulatorOptions o(UserKey);
  o.GraphWindowOptionsAreChanged(&otherForm);
  EXPECT_EQ(Stored(UserKey, "gwGrid"), "1");
  o.GraphWindowOptionsAreChanged(&graphWindow);
  EXPECT_FALSE(o.gwGrid);
  EXPECT_EQ(Stored(UserKey, "gwGrid"), "0");
  EXPECT_EQ(Stored(UserKey, "gwAxesWidth"), "3");
  EXPECT_EQ(Stored(UserKey, "gwFrameWidth"), "4");
  EXPECT_EQ(Stored(UserKey, "gwAdditionalGrid"), "0");
  EXPECT_EQ(Stored(UserKey, "gwGridStyleSolid"), "1");
  EXPECT_EQ(Stored(UserKey, "gwFontSize"), "9");
  EXPECT_EQ(Stored(UserKey, "gwGraphsWidth"), "1");  // not a window setting
}

TEST_F(SimulatorOptionsTest, ValuesOfTheWrongSizeKindOrRangeKeepTheField) {
  {
    TRegistry reg;
    Open(reg, UserKey + "\\WearParameters");
    // Four bytes where a double needs eight, so L1 must stay at 5. The valid L2 beside it must
    // still be read, which shows that one bad value does not stop the others.
    reg.WriteBinaryData("L1", std::string(4, '\1'));  // not a double
    reg.WriteBinaryData("L2", Raw(71.5));
    reg.WriteString("L3", "12");  // text, 2 bytes of data + zero in the store
  }
  // The numbers lie just above, below or far outside the range of formats; the words are a
  // format's name, a spelled-out number and a "yes", none of which is the expected digit text.
  const std::pair<const char*, const char*> bad[] = {
      {"ExportFloatFormat", "5"}, {"ExportFloatFormat", "-1"}, {"ExportFloatFormat", "ffFixed"},
      {"esFormat", "255"},        {"Precision", "eight"},      {"gwGrid", "yes"}};
  for (auto [name, text] : bad) {
    // Values from earlier rounds stay in the registry, so later rounds read several bad values
    // together. Only ExportFloatFormat is overwritten, as it appears three times.
    Store(UserKey, name, text);
    TSimulatorOptions o(UserKey);
    // Both formats are set away from their defaults, so keeping the field can be told apart from
    // falling back to the default.
    o.ExportFloatFormat = ffFixed;
    o.esFormat = ffExponent;
    o.ReadFromRegistry();
    EXPECT_EQ(o.ExportFloatFormat, ffFixed) << name << "=" << text;
    EXPECT_EQ(o.esFormat, ffExponent) << name << "=" << text;
    EXPECT_EQ(o.effPrecision, 8) << name << "=" << text;
    EXPECT_TRUE(o.gwGrid) << name << "=" << text;
    EXPECT_EQ(o.RWWearParameters.L1, 5);
    EXPECT_EQ(o.RWWearParameters.L2, 71.5);
    EXPECT_EQ(o.RWWearParameters.L3, 10);
  }
  // Together with the rejected "5" this fixes the upper end of the range. It also replaces the bad
  // text left by the loop.
  Store(UserKey, "ExportFloatFormat", "4");  // the last format of the range
  TSimulatorOptions o(UserKey);
  o.ReadFromRegistry();
  EXPECT_EQ(o.ExportFloatFormat, ffCurrency);
}

// Every field away from its default; the folders below Folder.
void ChangeEveryField(TSimulatorOptions& a, const std::string& Folder) {
  // Serves both the assignment and the round-trip test. A new option belongs here and in their
  // comparisons, or neither test will notice when it is lost.
  a.AutoOpenLastObject = true;
  a.AutoSaveDesktop = a.AutoSaveInitial = a.AutoSaveIdentifiers = a.AutoSaveRWCfg = false;
  a.AutoSaveTire = a.AutoSaveMR = a.AutoSaveTV = a.AutoSaveZQD = a.AutoSaveBR = a.DropDownGraph = false;
  // These three are neither assigned nor saved. They are set to true so that the tests can see
  // them stay false on the other side.
  a.AutoSaveWD = a.SRTCalc = a.PBSCalc = true;
  a.AutoDeleteVars = a.ZDown = a.V_km_per_hour = a.V_kmph_Default = true;
  a.LastObjectPathes = Folder + "/o";
  a.LastMVCPathes = Folder + "/m";
  a.LastOptPathes = Folder + "/p";
  a.LastApproxPathes = Folder + "/a";
  a.DefaultTemporaryFilesPath = Folder + "/t";
  a.CommentPrefix = "#";
  a.ExportFloatFormat = ffExponent;
  a.effPrecision = 5;
  a.effDigits = 2;
  a.XLSOptions->xlsTitle = true;
  a.XLSOptions->xlsTemplateFile = "/x.xls";
  a.XLSOptions->xlsLegend = a.XLSOptions->xlsName = a.XLSOptions->xlsDeleteSeries = false;
  a.XLSOptions->xlsComment = true;
  a.XLSOptions->xlsHistTemplateFile = "/h.xls";
  a.gwAxesWidth = 5;
  a.gwFrameWidth = 6;
  a.gwGraphsWidth = 7;
  a.gwSelectedWidth = 8;
  a.gwGrid = a.gwAdditionalGrid = false;
  a.gwGridStyleSolid = true;
  a.gwFontSize = 11;
  // Each colour has three different bytes, so a change in their order would show.
  a.gwBackColor = 0x123456;
  a.gwFontColor = 0x654321;
  a.brPermitToAttachModelFiles = true;
  a.brPermitToAttachCompInfo = a.brPermitToAttachUserInfo = false;
  TRWWearParameters& w = a.RWWearParameters;
  // Values that a conversion to text could spoil: 0.1 has no exact binary form, 1e-300 would
  // vanish in fixed notation, and -0.0 could lose its sign.
  w.L1 = 1.25, w.L2 = -2.5, w.L3 = 1e-300, w.L4 = 99, w.H = 0.1, w.Alpha = -0.0;
  // Numbered captions make every text different, so two swapped fields would be noticed.
  int n = 0;
  for (std::string* t : {&w.Sd, &w.Sh, &w.qR, &w.Tw, &w.St, &w.dSd, &w.dSt, &w.W1, &w.W2, &w.W3, &w.W4})
    *t = "caption " + std::to_string(++n);
  w.Sd_Visible = w.Sh_Visible = w.qR_Visible = w.dSd_Visible = w.Tw_Visible = w.St_Visible = w.dSt_Visible = false;
  a.esExportMode = 3;
  a.esAddComments = a.esAutoDigitFormat = false;
  a.esSeparator = ";";
  a.esFormat = ffFixed;
  a.esPrecision = 3;
  a.esDigits = 1;
  // This is a global and not a field of a, so it outlives the object. SetUp clears it for the next
  // test.
  TwoColumnExport = true;
}

TEST_F(SimulatorOptionsTest, AssignCopiesAllButTheTableExportSettings) {
  TSimulatorOptions a(UserKey), b(UserKey);
  ChangeEveryField(a, "");

  b.Assign(a);
  EXPECT_TRUE(b.AutoOpenLastObject);
  EXPECT_FALSE(b.AutoSaveDesktop || b.AutoSaveInitial || b.AutoSaveIdentifiers || b.AutoSaveRWCfg ||
               b.AutoSaveTire || b.AutoSaveMR || b.AutoSaveTV || b.AutoSaveZQD || b.AutoSaveBR || b.DropDownGraph);
  EXPECT_TRUE(b.AutoDeleteVars && b.ZDown && b.V_km_per_hour && b.V_kmph_Default && b.TwoColumns());
  // Joining the four paths checks them in one step, and a swapped pair would change the order of
  // the letters.
  EXPECT_EQ(b.LastObjectPathes + b.LastMVCPathes + b.LastOptPathes + b.LastApproxPathes, "/o/m/p/a");
  EXPECT_EQ(b.DefaultTemporaryFilesPath, "/t");
  EXPECT_EQ(b.CommentPrefix, "#");
  EXPECT_EQ(b.ExportFloatFormat, ffExponent);
  EXPECT_EQ(b.effPrecision, 5);
  EXPECT_EQ(b.effDigits, 2);
  // The contents are copied but each side keeps its own object; a shared one would let a change in
  // b alter a.
  EXPECT_NE(b.XLSOptions.get(), a.XLSOptions.get());
  EXPECT_TRUE(b.XLSOptions->xlsTitle);
  EXPECT_EQ(b.XLSOptions->xlsTemplateFile, "/x.xls");
  // 5 + 6 + 7 + 8 = 26.
  EXPECT_EQ(b.gwAxesWidth + b.gwFrameWidth + b.gwGraphsWidth + b.gwSelectedWidth, 26);
  EXPECT_FALSE(b.gwGrid || b.gwAdditionalGrid);
  EXPECT_TRUE(b.gwGridStyleSolid);
  EXPECT_EQ(b.gwFontSize, 11);
  EXPECT_EQ(b.gwBackColor, 0x123456);
  EXPECT_EQ(b.gwFontColor, 0x654321);
  EXPECT_TRUE(b.brPermitToAttachModelFiles);
  EXPECT_FALSE(b.brPermitToAttachCompInfo || b.brPermitToAttachUserInfo);
  EXPECT_TRUE(b.RWWearParameters == a.RWWearParameters);
  // Neither the table export settings nor the unsaved switches.
  EXPECT_EQ(b.esExportMode, 0);
  EXPECT_TRUE(b.esAddComments && b.esAutoDigitFormat);
  EXPECT_EQ(b.esSeparator, "\t");
  EXPECT_EQ(b.esFormat, ffGeneral);
  EXPECT_EQ(b.esPrecision, 8);
  EXPECT_EQ(b.esDigits, 4);
  EXPECT_FALSE(b.AutoSaveWD || b.SRTCalc || b.PBSCalc);
}

TEST_F(SimulatorOptionsTest, EverySavedFieldReadsBack) {
  const std::string folders = Home.Dir + "/folders";
  // The folders must exist, because a stored path without a folder is replaced by a default on
  // reading.
  for (const char* f : {"/o", "/m", "/p", "/a", "/t"}) std::filesystem::create_directories(folders + f);
  TSimulatorOptions a(UserKey);
  ChangeEveryField(a, folders);
  a.SaveToRegistry();
  TwoColumnExport = false;
  TSimulatorOptions b(UserKey);
  b.ReadFromRegistry();
  // Gathers the saved fields into nested tuples so that one == compares them all. The wear
  // parameters have their own comparison, and the switches that are not saved are checked
  // separately.
  const auto persisted = [](const TSimulatorOptions& o) {
    const TXLSOptions& x = *o.XLSOptions;
    return std::tuple(
        std::tuple(o.AutoOpenLastObject, o.AutoSaveDesktop, o.AutoSaveInitial, o.AutoSaveIdentifiers, o.AutoSaveRWCfg,
                   o.AutoSaveTire, o.AutoSaveMR, o.AutoSaveTV, o.AutoSaveZQD, o.AutoSaveBR, o.AutoDeleteVars,
                   o.DropDownGraph, o.TwoColumns(), o.ZDown, o.V_km_per_hour, o.V_kmph_Default),
        std::tuple(o.LastObjectPathes, o.LastMVCPathes, o.LastOptPathes, o.LastApproxPathes,
                   o.DefaultTemporaryFilesPath, o.CommentPrefix, o.ExportFloatFormat, o.effPrecision, o.effDigits),
        std::tuple(x.xlsTitle, x.xlsLegend, x.xlsName, x.xlsComment, x.xlsDeleteSeries, x.xlsTemplateFile,
                   x.xlsHistTemplateFile),
        std::tuple(o.gwAxesWidth, o.gwFrameWidth, o.gwGraphsWidth, o.gwSelectedWidth, o.gwGrid, o.gwAdditionalGrid,
                   o.gwGridStyleSolid, o.gwFontSize, o.gwBackColor, o.gwFontColor),
        std::tuple(o.esExportMode, o.esAddComments, o.esAutoDigitFormat, o.esSeparator, o.esFormat, o.esPrecision,
                   o.esDigits),
        std::tuple(o.brPermitToAttachModelFiles, o.brPermitToAttachCompInfo, o.brPermitToAttachUserInfo));
  };
  EXPECT_TRUE(persisted(b) == persisted(a));
  EXPECT_EQ(b.LastObjectPathes, folders + "/o");
  EXPECT_TRUE(b.RWWearParameters == a.RWWearParameters);
  // -0.0 == 0.0 holds, so the comparison above cannot see a lost sign; only signbit can.
  EXPECT_TRUE(std::signbit(b.RWWearParameters.Alpha));  // the raw bytes, not a text
  EXPECT_FALSE(b.AutoSaveWD || b.SRTCalc || b.PBSCalc);
}

// Decimal comma and blank thousands: what a process locale could ask for.
struct CommaPunct : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return ' '; }
  // The character with the value 3, not the digit '3': groups of three digits, so 1234 would print
  // as "1 234".
  std::string do_grouping() const override { return "\3"; }
};

TEST_F(SimulatorOptionsTest, ExportNumbersIgnoreTheProcessLocale) {
  // The locale object takes ownership of the new facet and deletes it, so there is no delete here.
  // The previous global locale is kept for the end of the test.
  const std::locale old = std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
  // The separators of the runtime library are set as well as the C++ locale, so a number formatted
  // through either would show a comma.
  SetLocaleSeparators(",", " ");
  // Fixed format uses Digits as decimals, so 1234.5678 rounds to "1234.568". Exponent format uses
  // Precision as significant digits and Digits for the exponent: five and two give "1.2346E+03".
  struct Case {
    double Value;
    TFloatFormat Format;
    int Precision, Digits;
    const char* Text;
  } cases[] = {{1234.5678, ffFixed, 8, 3, "1234.568"},
               {-0.25, ffGeneral, 8, 4, "-0.25"},
               {1234.5678, ffExponent, 5, 2, "1.2346E+03"}};
  TSimulatorOptions o(UserKey);
  for (const Case& c : cases) {
    o.ExportFloatFormat = c.Format;
    o.effPrecision = c.Precision;
    o.effDigits = c.Digits;
    EXPECT_EQ(o.ZQFloatToStrF(c.Value), c.Text);
  }
  // Both settings apply to the whole process and TearDown does not restore them. The loop uses
  // EXPECT and not ASSERT, so a failed case still gets here.
  ClearLocaleSeparators();
  std::locale::global(old);
}

TEST_F(SimulatorOptionsTest, StatisticsFilterComesFromItsOwnKey) {
  const std::string stat = UserKey + "\\Statistics\\";
  // Starts away from the defaults, so the values expected below show that reading with nothing
  // stored resets the filter instead of leaving it.
  DefaultFilterParam = TFilterParam{Band_Pass, 1, 2, FractionValue, 7, true};
  TSimulatorOptions o(UserKey);
  o.ReadFromRegistry();  // nothing stored: the defaults
  EXPECT_EQ(DefaultFilterParam.FilterType, 0);
  EXPECT_EQ(DefaultFilterParam.PassType, AbsoluteValue);
  EXPECT_EQ(DefaultFilterParam.LowFreq, 0);
  EXPECT_EQ(DefaultFilterParam.HighFreq, 20);

  base::RegWriteInteger(stat + "FilterType", 3);
  base::RegWriteInteger(stat + "PassType", 0);
  base::RegWriteFloat(stat + "LowFreq", 0.5);
  base::RegWriteFloat(stat + "HighFreq", 40.25);
  o.ReadFromRegistry();
  EXPECT_EQ(DefaultFilterParam.FilterType, 3);
  EXPECT_EQ(DefaultFilterParam.PassType, FractionValue);
  EXPECT_EQ(DefaultFilterParam.LowFreq, 0.5);
  EXPECT_EQ(DefaultFilterParam.HighFreq, 40.25);

  // Numbers out of range are treated differently from missing values: PassType stays
  // FractionValue, as read before, and does not return to the default AbsoluteValue.
  base::RegWriteInteger(stat + "PassType", 2);  // no such pass type
  base::RegWriteInteger(stat + "FilterType", 7);  // no such filter
  o.ReadFromRegistry();
  EXPECT_EQ(DefaultFilterParam.PassType, FractionValue);
  EXPECT_EQ(DefaultFilterParam.FilterType, Band_Pass);
  // The filter is a global that the fixture does not reset.
  DefaultFilterParam = TFilterParam{};
}

TEST_F(SimulatorOptionsTest, UnitStartUpReadsTheProgramsKey) {
  Store(UserKey, "AutoOpenLastObject", "1");
  Store(UserKey + "\\ZQRailWearResultDirs", "/rail", "0");
  // Removes the list made by SetUp, so its one entry below proves that start-up creates the list
  // before reading into it.
  ZQRailWearResultDirs.reset();
  InitSimulatorOptionsUnit();
  ASSERT_TRUE(SimulatorOptions);
  EXPECT_EQ(SimulatorOptions->ZQRegistryDirectory(), UserKey);
  EXPECT_TRUE(SimulatorOptions->AutoOpenLastObject);
  ASSERT_TRUE(ZQRailWearResultDirs);
  EXPECT_EQ(ZQRailWearResultDirs->Count(), 1);
  EXPECT_EQ(XLSOptions, SimulatorOptions->XLSOptions.get());
  // Frees the options and the lists and clears the XLSOptions pointer, which would otherwise point
  // into a destroyed object. TearDown then resets lists that are already empty, which does
  // nothing.
  FreeSimulatorOptionsUnit();
  EXPECT_FALSE(SimulatorOptions || ZQSimulModelPaths || ZQRailWearResultDirs);
  EXPECT_EQ(XLSOptions, nullptr);
}

TEST_F(SimulatorOptionsTest, SpeedUnitSwitchNotifies) {
  TSimulatorOptions o(UserKey);
  int calls = 0;
  // The handler must run after the field has changed, since it reads the new value from the
  // options, and it must get the options object as its sender.
  o.OnSetV_kmph = [&](TObject* Sender) {
    EXPECT_EQ(Sender, &o);
    EXPECT_TRUE(o.V_km_per_hour);
    ++calls;
  };
  o.SetV_kmph_Property(true);
  EXPECT_EQ(calls, 1);
}

// A simulation window of three bars, the ballast bar among them.
class FakeToolBars : public ISimToolBars {
 public:
  // An unknown name returns false and leaves P untouched, so the options also have to cope with a
  // window that lacks some of the bars.
  bool GetToolBar(const std::string& Name, TToolBarPlacement& P) const override {
    auto it = Bars.find(Name);
    if (it == Bars.end()) return false;
    P = it->second;
    return true;
  }
  void SetToolBar(const std::string& Name, const TToolBarPlacement& P) override { Bars[Name] = P; }
  bool BallastLayerPresent() const override { return Ballast; }
  std::map<std::string, TToolBarPlacement> Bars;
  bool Ballast = false;
};

TEST_F(SimulatorOptionsTest, ToolBarsAreStoredPerBar) {
  TSimulatorOptions o(UserKey);
  o.SaveToolPanelParameters();  // no window: nothing
  TRegistry reg;
  reg.SetRootKey(platform::HKEY_CURRENT_USER);
  // Asks for the key directly, because the Open helper would create the very key whose absence is
  // being checked.
  EXPECT_FALSE(reg.KeyExists(UserKey + "\\ToolBars"));

  FakeToolBars bars;
  // A placement is Visible, Left, Top: ToolBar8 is visible at 30, 40.
  bars.Bars = {{"ToolBar1", {false, 10, 20}}, {"ToolBar8", {true, 30, 40}}, {"ToolBarTrain", {true, 5, 6}}};
  SimToolBars = &bars;
  o.SaveToolPanelParameters();
  EXPECT_EQ(Stored(UserKey + "\\ToolBars\\ToolBar1", "Visible"), "0");
  EXPECT_EQ(Stored(UserKey + "\\ToolBars\\ToolBar8", "Top"), "40");
  EXPECT_EQ(Stored(UserKey + "\\ToolBars\\ToolBarTrain", "Left"), "5");

  // Moves every bar to 1, 1, a placement never saved, so a bar that still has 1 after reading was
  // not restored.
  for (auto& [name, p] : bars.Bars) p = TToolBarPlacement{true, 1, 1};
  o.ReadToolPanelParameters();
  EXPECT_FALSE(bars.Bars["ToolBar1"].Visible);
  EXPECT_EQ(bars.Bars["ToolBar1"].Top, 20);
  EXPECT_EQ(bars.Bars["ToolBar8"].Left, 1);      // no ballast layer
  EXPECT_EQ(bars.Bars["ToolBarTrain"].Left, 1);  // never read back
  // ToolBar8 is saved in any case but restored only when the window reports a ballast layer.
  bars.Ballast = true;
  o.ReadToolPanelParameters();
  EXPECT_EQ(bars.Bars["ToolBar8"].Left, 30);
  // The pointer refers to a local object and TearDown does not clear it, so it must be reset
  // before bars goes out of scope.
  SimToolBars = nullptr;
}

}  // namespace
