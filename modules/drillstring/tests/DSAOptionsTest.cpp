// The drill-string options: their initial values, Options.ini read and
// written beside a user's own lines, the wellpath plots, and the switch of
// the user mode with its access code.

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "modules/drillstring/DSAOptions.h"
#include "modules/drillstring/IniText.h"
#include "modules/drillstring/UserModeAccess.h"
#include "modules/drillstring/tests/DrillstringTestSupport.h"
#include "modules/drillstring/units/Units.h"
#include "platform/Registry.h"

namespace zq::modules::drillstring {
namespace {

using namespace testing;

// Points the registry at a folder under Root for the length of a test, so the access codes a test
// stores land in scratch files that it can also read back. The variable belongs to the whole
// process, so TearDown puts back the state found by SetUp.
class Options : public TScratchTest {
 protected:
  std::string OldRegistry;
  // Tells a variable that was unset from one that was set to an empty text; OldRegistry is empty
  // in both cases, but only the first may end in unsetenv.
  bool HadRegistry = false;
  void SetUp() override {
    TScratchTest::SetUp();
    if (const char* r = std::getenv("ZQ_REGISTRY_DIR")) {
      HadRegistry = true;
      // Copied into a string at once, because the pointer from getenv may go stale when setenv
      // changes the variable.
      OldRegistry = r;
    }
    fs::create_directories(Root / "registry");
    setenv("ZQ_REGISTRY_DIR", (Root / "registry").c_str(), 1);
  }
  void TearDown() override {
    if (HadRegistry)
      setenv("ZQ_REGISTRY_DIR", OldRegistry.c_str(), 1);
    else
      unsetenv("ZQ_REGISTRY_DIR");
    TScratchTest::TearDown();
  }
  // Writes Text to a file under Root and returns its path for LoadFromFile. Callers that loop with
  // one name, such as "bad.ini", count on the new text replacing the old.
  std::string Ini(const std::string& Name, const std::string& Text) {
    fs::path p = Root / Name;
    WriteAll(p, Text);
    return p.string();
  }
};

// A code made up by the test for each mode.
const std::string kCode2 = "Quartz-41a";
const std::string kCode3 = "nv7!Basalt";

// These are the values of a new object before anything is read. They are not the values a missing
// key gives: UnitSystem starts at 1 but reads as 2 when its key is absent.
TEST_F(Options, InitialValues) {
  TDSAOptions o;
  EXPECT_EQ(o.UnitSystem, 1);
  EXPECT_EQ(o.UserMode(), umDeveloper);
  EXPECT_EQ(o.ColorScheme, clsLuna);
  EXPECT_EQ(o.DesktopImagePathText, "Desert.jpg");
  EXPECT_EQ(o.WP_PlotCount(), 3);
  EXPECT_EQ(o.WP_Plot_AbsTypes(), (TIntArray{5, 7, 8}));
  EXPECT_EQ(o.WP_Plot_OrdTypes(), (TIntArray{4, 6, 1}));
  EXPECT_TRUE(o.DS_UseDefaultGeometry);
  EXPECT_TRUE(o.BHA_DisplaySideSection);
  EXPECT_FALSE(o.BHA_DisplayScheme);
  EXPECT_EQ(o.AnimationCopyStep, 0.1);
  EXPECT_TRUE(o.RunRecordAfterComplete);
  // Only the file name is compared, so the folder the path is built from may differ between
  // machines.
  EXPECT_EQ(fs::path(o.ZQInputExePath).filename(), "zqhost");
  EXPECT_EQ(fs::path(o.ZQSimulExePath).filename(), "zqrun");
  EXPECT_EQ(o.UnitSettings->GetAsString(), TUnitSettings().GetAsString());
}

TEST_F(Options, EdgeCasesOfReading) {
  {
    TDSAOptions o;
    // The file exists but holds a single key. The other fields do not keep their initial values:
    // the unit system goes from 1 to 2, the colour scheme from clsLuna to clsSilver, and the three
    // plots go to none.
    o.LoadFromFile(Ini("a.ini", "[General]\r\nUserMode=developer\r\n"));
    EXPECT_EQ(o.UnitSystem, 2);
    EXPECT_EQ(o.UserMode(), umDeveloper);
    EXPECT_EQ(o.ZQInputExePath, "");
    EXPECT_EQ(o.ColorScheme, clsSilver);
    EXPECT_EQ(o.WP_PlotCount(), 0);
  }
  struct Case {
    const char* Text;
    std::function<void(TDSAOptions&)> Check;
  };
  // Words are matched without regard to letter case, and a switch is on only for the word "true":
  // TRUE gives true, 1 gives false. An unknown colour scheme reads like a missing one, as
  // clsSilver. A bad AnimType quietly gives 0, whereas a bad WP_PlotCount raises an error.
  const Case cases[] = {
      {"[General]\r\nUnitSystem=Metric\r\nUserMode=ADVANCEDUSER\r\n",
       [](TDSAOptions& o) {
         EXPECT_EQ(o.UnitSystem, 3);
         EXPECT_EQ(o.UserMode(), umAdvancedUser);  // no code asked when reading
       }},
      {"[DSAShell]\r\nColorScheme=obsidium\r\n", [](TDSAOptions& o) { EXPECT_EQ(o.ColorScheme, clsObsidium); }},
      {"[DSAShell]\r\nColorScheme=Blue\r\n", [](TDSAOptions& o) { EXPECT_EQ(o.ColorScheme, clsSilver); }},
      {"[WellpathEditor]\r\nWP_ShowSurfacePoint=1\r\n", [](TDSAOptions& o) { EXPECT_FALSE(o.WP_ShowSurfacePoint); }},
      {"[WellpathEditor]\r\nWP_ShowSurfacePoint=TRUE\r\n", [](TDSAOptions& o) { EXPECT_TRUE(o.WP_ShowSurfacePoint); }},
      {"[VideoRecord]\r\nAnimationCopyStep=0.25\r\nAnimType=x\r\n",
       [](TDSAOptions& o) {
         EXPECT_EQ(o.AnimationCopyStep, 0.25);
         EXPECT_EQ(o.AnimType, 0);
       }},
      {"[DSAShell_TnD_Results]\r\nTnD_SE_DisplayTorquePlot=true\r\n",
       [](TDSAOptions& o) { EXPECT_TRUE(o.TnD_AA_DisplayTorquePlot); }},
  };
  int i = 0;
  for (const Case& c : cases) {
    TDSAOptions o;
    o.UnitSystem = 3;
    // The running number gives each case a file of its own: case0.ini, case1.ini and so on.
    o.LoadFromFile(Ini("case" + std::to_string(i++) + ".ini", c.Text));
    c.Check(o);
  }
}

// Loading must replace the arrays and not append to them. If it appended, the second pass would
// find 2, 5, 7, 2, 5, 7 in the first one.
TEST_F(Options, ASecondLoadGivesTheSameArrays) {
  std::string file = Ini("arrays.ini",
                         "[DSAShell_Hydro_Results]\r\nHydraulics_SelectedPlotOutputs=[2,5,7]\r\n"
                         "Hydraulics_SelectedTableOutputs=[]\r\n[DSAShell_TnD_Results]\r\n"
                         "TnD_GO_SelectedPlotOutputs=[1]\r\nTnD_GO_SelectedTableOutputs=[4,3]\r\n");
  TDSAOptions o;
  for (int load = 0; load < 2; ++load) {
    o.LoadFromFile(file);
    EXPECT_EQ(o.Hydraulics_SelectedPlotOutputs, (TIntArray{2, 5, 7}));
    EXPECT_TRUE(o.Hydraulics_SelectedTableOutputs.empty());
    EXPECT_EQ(o.TnD_GO_SelectedPlotOutputs, (TIntArray{1}));
    EXPECT_EQ(o.TnD_GO_SelectedTableOutputs, (TIntArray{4, 3}));
  }
}

TEST_F(Options, WellpathPlots) {
  TDSAOptions o;
  o.SetWP_PlotCount(1);
  // Shrinking from three plots to one keeps the first, whose initial types are 5 and 4.
  EXPECT_EQ(o.WP_Plot_AbsTypes(), TIntArray{5});
  EXPECT_TRUE(o.Remove_WP_PlotData(0));
  EXPECT_EQ(o.WP_PlotCount(), 0);
  // With no plots left, index 0 is out of range and the removal reports false.
  EXPECT_FALSE(o.Remove_WP_PlotData(0));
  EXPECT_TRUE(o.Add_WP_PlotData(2, 3));
  EXPECT_EQ(o.WP_PlotCount(), 1);
  int a = -1, b = -1;
  EXPECT_TRUE(o.Get_WP_PlotData(0, a, b));
  EXPECT_EQ(a, 2);
  EXPECT_EQ(b, 3);
  EXPECT_FALSE(o.Get_WP_PlotData(1, a, b));
  // Index 5 is past the single plot, so this call changes nothing; neither does the ordinate call
  // with index 3. Only the abscissa of plot 0 goes from 2 to 7.
  o.Set_WP_PlotData(5, 9, 9);
  o.SetWP_Plot_AbsType(0, 7);
  o.SetWP_Plot_OrdType(3, 7);
  EXPECT_EQ(o.GetWP_Plot_AbsType(0), 7);
  EXPECT_EQ(o.GetWP_Plot_OrdType(0), 3);
  // Reading outside the range gives 0 and raises no error.
  EXPECT_EQ(o.GetWP_Plot_AbsType(-1), 0);
  o.SetWP_PlotCount(3);
  // Growing keeps the existing plot and fills the new ones with zeros.
  EXPECT_EQ(o.WP_Plot_OrdTypes(), (TIntArray{3, 0, 0}));
  o.Add_WP_PlotData(1, 1);
  EXPECT_TRUE(o.Remove_WP_PlotData(1));
  // The abscissas were 7, 0, 0, 1 after the addition; removing index 1 closes the gap.
  EXPECT_EQ(o.WP_Plot_AbsTypes(), (TIntArray{7, 0, 1}));
}

TEST_F(Options, SavingKeepsTheUsersLinesAndWritesTheKeysInOrder) {
  std::string file = (Root / "Options.ini").string();
  // The test saves over this file, so it works on a copy of the test data.
  fs::copy_file(fs::path(ZQ_TEST_DATA_DIR) / "user_options.ini", file);
  const std::string before = ReadAll(file);
  TDSAOptions o;
  o.LoadFromFile(file);
  EXPECT_EQ(o.UnitSystem, 3);
  EXPECT_EQ(o.UserMode(), umUser);
  EXPECT_EQ(o.WP_Plot_AbsTypes(), (TIntArray{3, 9}));
  EXPECT_EQ(o.WP_Plot_OrdTypes(), (TIntArray{2, 10}));
  EXPECT_EQ(o.ZQInputExePath, "/opt/zq/zqhost");
  o.UnitSystem = 2;
  o.DS_UseDefaultGeometry = false;
  // The file holds two plots, so this one becomes the third and needs a WP_Plot_3 section.
  o.Add_WP_PlotData(11, 12);
  o.SaveToFile(file);
  const std::string after = ReadAll(file);

  // The written keys in their order, each "section/key".
  const std::vector<std::string> written = {
      "General/UnitSystem", "General/UserMode", "WellpathEditor/WP_ShowSurfacePoint",
      "WellpathEditor/WP_MarkSurveyPoints", "WellpathEditor/WP_SmoothPlots", "WellpathEditor/WP_PlotCount",
      "WP_Plot_1/AbsTypeIndex", "WP_Plot_1/OrdTypeIndex", "WP_Plot_2/AbsTypeIndex", "WP_Plot_2/OrdTypeIndex",
      "WP_Plot_3/AbsTypeIndex", "WP_Plot_3/OrdTypeIndex", "WellpathEditor/WP_FullView",
      "WellpathEditor/WP_DisplayOrigine", "WellpathEditor/WP_CollisionControl"};
  // Lines of the old file that are no written key stand unchanged and in
  // their order in the new one.
  auto split = [](const std::string& s) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < s.size()) {
      size_t e = s.find("\r\n", start);
      lines.push_back(s.substr(start, e - start));
      start = e + 2;
    }
    return lines;
  };
  // Looks at the key name alone, without its section. Section headers, blank lines and lines that
  // start with a semicolon are no written keys, so they count among the lines that must survive.
  auto isWritten = [&](const std::string& line) {
    size_t eq = line.find('=');
    if (eq == std::string::npos || line[0] == ';') return false;
    std::string key = line.substr(0, eq);
    static const std::vector<std::string> keys = {
        "UnitSystem", "UserMode", "WP_ShowSurfacePoint", "WP_MarkSurveyPoints", "WP_SmoothPlots", "WP_PlotCount",
        "AbsTypeIndex", "OrdTypeIndex", "WP_FullView", "WP_DisplayOrigine", "WP_CollisionControl"};
    return std::find(keys.begin(), keys.end(), key) != keys.end();
  };
  std::vector<std::string> oldLines = split(before), newLines = split(after);
  std::vector<std::string> oldKept, newKept;
  for (auto& l : oldLines)
    if (!isWritten(l)) oldKept.push_back(l);
  // Walks both lists once; n moves on only when the next kept line turns up. New lines in between
  // do no harm: kept A, B against new A, X, B gives 2. A lost or swapped line leaves n short:
  // against B, A it gives 1.
  size_t n = 0;
  for (auto& l : newLines) {
    if (n < oldKept.size() && l == oldKept[n]) ++n;
  }
  EXPECT_EQ(n, oldKept.size()) << after;
  // Every line ends in CR LF.
  for (size_t i = 0; i < after.size(); ++i)
    if (after[i] == '\n') ASSERT_TRUE(i > 0 && after[i - 1] == '\r');
  // The written keys, as the file holds them, in their order.
  std::vector<std::string> seen;
  std::string section;
  for (auto& l : newLines) {
    // For "[General]" the bracket is found at 8, so 7 characters from position 1 give the bare
    // name.
    if (!l.empty() && l[0] == '[') section = l.substr(1, l.find(']') - 1);
    // A line without an equals sign is taken whole, as in "General/[General]", which matches no
    // written entry.
    std::string entry = section + "/" + l.substr(0, l.find('='));
    if (std::find(written.begin(), written.end(), entry) != written.end()) seen.push_back(entry);
  }
  // A single lost or doubled key would change the count of fifteen.
  ASSERT_EQ(seen.size(), written.size());
  // A key the file held keeps its line where it was (the user's order);
  // the keys new to the file follow in the order of writing.
  std::vector<std::string> newInFile, newInOrder;
  // Asks the ini reader about the text from before the save, so a key counts as held by the same
  // lookup that the ini code itself provides.
  auto heldBefore = [&](const std::string& entry) {
    std::string sec = entry.substr(0, entry.find('/')), key = entry.substr(entry.find('/') + 1);
    TIniText t;
    t.SetText(before);
    return t.ValueExists(sec, key);
  };
  for (auto& e : seen)
    if (!heldBefore(e)) newInFile.push_back(e);
  for (auto& e : written)
    if (!heldBefore(e)) newInOrder.push_back(e);
  // Within each section: keys written into a section follow one another in
  // the order of writing.
  auto bySection = [](const std::vector<std::string>& entries) {
    std::map<std::string, std::vector<std::string>> m;
    for (auto& e : entries) m[e.substr(0, e.find('/'))].push_back(e);
    return m;
  };
  // Compared section by section because the order of writing jumps between sections: WP_FullView
  // belongs to WellpathEditor but is written after the plots, and in the file it stands with its
  // own section.
  EXPECT_EQ(bySection(newInFile), bySection(newInOrder));
  // Nine of the fifteen keys were in the user's file already. This also guards against a
  // comparison of two empty maps.
  EXPECT_EQ(newInOrder.size(), 6u);
  // Into a file of its own every key stands in the order of writing.
  std::string own = (Root / "own.ini").string();
  o.SaveToFile(own);
  std::vector<std::string> ownSeen;
  // Without this the last section of the previous file would be used for lines before the first
  // header.
  section.clear();
  for (auto& l : split(ReadAll(own))) {
    if (!l.empty() && l[0] == '[') section = l.substr(1, l.find(']') - 1);
    std::string entry = section + "/" + l.substr(0, l.find('='));
    if (std::find(written.begin(), written.end(), entry) != written.end()) ownSeen.push_back(entry);
  }
  EXPECT_EQ(bySection(ownSeen), bySection(written));
  // The sections in the order they were first written.
  EXPECT_LT(ReadAll(own).find("[General]"), ReadAll(own).find("[WellpathEditor]"));
  // WP_Plot_1 comes after WellpathEditor although WellpathEditor gets more keys later: a section's
  // place is set by its first key.
  EXPECT_LT(ReadAll(own).find("[WellpathEditor]"), ReadAll(own).find("[WP_Plot_1]"));
  EXPECT_LT(ReadAll(own).find("[WP_Plot_3]"), ReadAll(own).find("[WellboreEditor]"));
  // Keys already in the file keep their line; the user's order of
  // AbsTypeIndex and OrdTypeIndex in WP_Plot_1 stays.
  EXPECT_NE(after.find("[WP_Plot_1]\r\nOrdTypeIndex=2\r\nAbsTypeIndex=3\r\n"), std::string::npos);
  EXPECT_NE(after.find("ExtraKey=keep me\r\nWP_ShowSurfacePoint=false\r\nWP_MarkSurveyPoints=true\r\n"), std::string::npos);
  // A new section at the end.
  EXPECT_NE(after.find("[WP_Plot_3]\r\nAbsTypeIndex=11\r\nOrdTypeIndex=12\r\n"), std::string::npos);
  EXPECT_LT(after.find("[WP_Plot_3]"), after.find("[BHAEditor]"));

  // Python's configparser sees the values the object holds.
  std::string script = (Root / "check.py").string();
  // The parser turns key names into lower case, so the script asks for them that way; section
  // names keep their case. With interpolation off, a percent sign in a value is plain text.
  WriteAll(script,
           "import configparser, sys\n"
           "c = configparser.ConfigParser(interpolation=None)\n"
           "c.read(sys.argv[1], encoding='cp1251')\n"
           "print(c['General']['unitsystem'], c['General']['usermode'], c['WellpathEditor']['wp_plotcount'],\n"
           "      c['WP_Plot_3']['abstypeindex'], c['DrillstringEditor']['ds_usedefaultgeometry'],\n"
           "      c['MyTools']['path'], c['BHAEditor']['bha_displaysidesection'])\n");
  std::string out = (Root / "out.txt").string();
  // A nonzero status means that python3 could not run or the script failed, for instance on a
  // missing key; the output would then say nothing about the values.
  ASSERT_EQ(std::system(("python3 '" + script + "' '" + file + "' > '" + out + "'").c_str()), 0);
  // BHA_DisplaySideSection was missing from the file: read as "false".
  EXPECT_FALSE(o.BHA_DisplaySideSection);
  // Imperial comes from UnitSystem 2, the 3 from two plots read and one added, and 11 from the
  // added plot's abscissa. MyTools is the user's own section and has to come through the save
  // untouched.
  EXPECT_EQ(ReadAll(out), "Imperial user 3 11 false /opt/tools false\n");
}

TEST_F(Options, SavedAndReadBackIntoANewObject) {
  std::string file = (Root / "sub" / "Options.ini").string();
  // The folder is made first, so the save finds it in place.
  fs::create_directories(Root / "sub");
  TDSAOptions fresh;
  fresh.SaveToFile(file);
  TDSAOptions back;
  back.LoadFromFile(file);
  // The written fields keep the initial values.
  EXPECT_EQ(back.UnitSystem, 1);
  EXPECT_EQ(back.UserMode(), umDeveloper);
  EXPECT_EQ(back.WP_Plot_AbsTypes(), fresh.WP_Plot_AbsTypes());
  EXPECT_EQ(back.WP_Plot_OrdTypes(), fresh.WP_Plot_OrdTypes());
  // Checked because the initial value and the value for a missing key differ here. If the save
  // left the key out, the field would come back as the opposite.
  EXPECT_TRUE(back.DS_DisplayPartTree);       // "false" when missing
  EXPECT_TRUE(back.BHA_DisplaySideSection);   // "false" when missing
  EXPECT_FALSE(back.DS_DisplaySideSection);   // "true" when missing
  EXPECT_FALSE(back.WB_DisplayWeakZones);
  // The same written text again.
  std::string again = (Root / "again.ini").string();
  back.SaveToFile(again);
  // Comparing the whole text covers the written keys that have no check of their own.
  EXPECT_EQ(ReadAll(again), ReadAll(file));

  TDSAOptions changed;
  changed.UnitSystem = 3;
  // Drops the three initial plots, so the file describes just the plot 4, 4 added next.
  changed.SetWP_PlotCount(0);
  changed.Add_WP_PlotData(4, 4);
  changed.WP_SmoothPlots = true;
  changed.SPDB_DisplayScheme = true;
  changed.PVT_DisplayBoundsPanel = true;
  changed.MG_DisplayModelSettings = true;
  std::string f2 = (Root / "changed.ini").string();
  changed.SaveToFile(f2);
  TDSAOptions read;
  read.LoadFromFile(f2);
  std::string f3 = (Root / "changed-again.ini").string();
  read.SaveToFile(f3);
  // The same check as above, but with changed values, so that a key written from one field and
  // read into another has a chance to show.
  EXPECT_EQ(ReadAll(f3), ReadAll(f2));
  EXPECT_EQ(read.UnitSystem, 3);
  EXPECT_TRUE(read.MG_DisplayModelSettings);
  EXPECT_TRUE(read.PVT_DisplayBoundsPanel);
}

TEST_F(Options, AssignAndEqualTo) {
  TDSAOptions a, b;
  EXPECT_TRUE(a.EqualTo(b));
  // Four kinds of field are changed before the first comparison: a switch, a number, a unit
  // setting and the list of plots. Assign has to carry over those that EqualTo looks at.
  b.ShellRibbonStyle = true;
  b.AnimationCopyStep = 0.2;
  b.UnitSettings->CategoryByIndex(11)->ActiveUnit = 1011;
  b.Add_WP_PlotData(1, 2);
  EXPECT_FALSE(a.EqualTo(b));
  a.Assign(b);
  EXPECT_TRUE(a.EqualTo(b));
  EXPECT_EQ(a.UnitSettings->CategoryByIndex(11)->ActiveUnit, 1011);
  // Fields outside the comparison.
  b.PVT_DisplayListPlot = true;
  EXPECT_TRUE(a.EqualTo(b));
  b.UnitSettings->CategoryByIndex(25)->ActiveUnit = 1151;
  // Only b's unit was changed. That a now differs shows that Assign copied the unit settings; a
  // shared object would have changed for both.
  EXPECT_FALSE(a.EqualTo(b));
}

TEST_F(Options, BadFilesAndIntegers) {
  TDSAOptions o, initial;
  // A missing file leaves the initial values alone, unlike a file that exists but lacks the keys.
  o.LoadFromFile((Root / "missing.ini").string());
  EXPECT_TRUE(o.EqualTo(initial));
  // The place: the file, the line of the key, the key and its section.
  struct Case {
    const char* Text;
    const char* Place;
  };
  // The line numbers count from 1 and include the section headers: in the second text OrdTypeIndex
  // is the seventh line.
  const Case cases[] = {
      {"[General]\r\nUnitSystem=custom\r\n[WellpathEditor]\r\nWP_PlotCount=three\r\n",
       ", line 4, key WP_PlotCount [WellpathEditor]: 'three' is not a valid integer value"},
      {"[General]\r\nUnitSystem=custom\r\n[WellpathEditor]\r\nWP_PlotCount=1\r\n[WP_Plot_1]\r\n"
       "AbsTypeIndex=2\r\nOrdTypeIndex=x\r\n",
       ", line 7, key OrdTypeIndex [WP_Plot_1]: 'x' is not a valid integer value"}};
  for (const Case& c : cases) {
    std::string file = Ini("bad.ini", c.Text);
    TDSAOptions p;
    try {
      p.LoadFromFile(file);
      // Reached only if the load raised no error; the loop then goes on with the next case.
      ADD_FAILURE() << c.Text;
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), file + c.Place);
    }
    // The custom unit system stands before the bad line. It stays at 3 and does not go back to the
    // initial 1, so a failed load keeps what it had read.
    EXPECT_EQ(p.UnitSystem, 3);  // read before
  }
}

// The count of wellpath plots: each plot is a chart of the editor with two
// sections of its own in the file, so a count past what the editor can show
// is refused before anything is made for it, with the file, the line, the
// key and the bound; the options read before stay.
TEST_F(Options, TheWellpathPlotCountHasABound) {
  // Count is text, so it can be put into the file and compared with the message exactly as
  // written.
  struct Case {
    const char* Count;
    bool Read;
  };
  // 100 is the last count accepted and 101 the first refused. The two longest values are the ends
  // of the 32-bit range: they are valid integers, so the bound has to refuse them and not the
  // number parser.
  const Case cases[] = {{"0", true},      {"100", true},        {"101", false}, {"10000", false},
                        {"2147483647", false}, {"-1", false}, {"-2147483648", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Count);
    const std::string file =
        Ini("plots.ini", std::string("[General]\r\nUnitSystem=custom\r\n; plots\r\n[WellpathEditor]\r\nWP_SmoothPlots=true\r\n"
                                     "WP_PlotCount=") + c.Count + "\r\n");
    TDSAOptions o;
    if (c.Read) {
      o.LoadFromFile(file);
      // The file has no WP_Plot sections, yet the plots are made: the count alone decides how many
      // there are.
      EXPECT_EQ(std::to_string(o.WP_PlotCount()), c.Count);
      continue;
    }
    try {
      o.LoadFromFile(file);
      ADD_FAILURE() << "read";
    } catch (const EConvertError& e) {
      // A negative count gets a message of its own, because "more than the 100" would not fit it.
      const std::string what = c.Count[0] == '-' ? " is no count of wellpath plots (0 to 100)"
                                                  : " wellpath plots are more than the 100 the editor can show";
      EXPECT_EQ(e.Message(), file + ", line 6, key WP_PlotCount [WellpathEditor]: " + c.Count + what);
    }
    EXPECT_EQ(o.UnitSystem, 3);
    EXPECT_EQ(o.WP_PlotCount(), 3);  // the initial plots stay
  }
}

TEST_F(Options, ModeSwitchWithACode) {
  TMessageLog log;
  // The codes go into the registry under Root, which the fixture has set up, and the search for
  // clear text below reads those same files.
  ASSERT_TRUE(SetUserModeCode(2, kCode2));
  ASSERT_TRUE(SetUserModeCode(3, kCode3));
  EXPECT_TRUE(UserModeCodeSet(2));
  // The store holds no code in clear.
  std::string hive;
  for (auto& e : fs::recursive_directory_iterator(Root / "registry"))
    if (e.is_regular_file()) hive += ReadAll(e.path());
  EXPECT_EQ(hive.find(kCode2), std::string::npos);
  EXPECT_EQ(hive.find(kCode3), std::string::npos);

  std::deque<std::pair<bool, std::string>> answers;
  std::vector<std::string> captions;
  // Takes the place of the password dialog. It notes each caption and plays back one scripted
  // pair: whether the dialog was confirmed, and the text typed.
  auto old = SetPasswordPrompt([&](const std::string& Caption, std::string& Typed) {
    captions.push_back(Caption);
    // With no pair left it acts like Cancel, so an unexpected extra question ends instead of
    // asking forever.
    if (answers.empty()) return false;
    // The pair is copied before pop_front, which destroys the element.
    auto [ok, text] = answers.front();
    answers.pop_front();
    Typed = text;
    return ok;
  });
  TDSAOptions o;
  // Going down from the initial developer mode to mode 1 asks for nothing, even though codes are
  // stored for modes 2 and 3.
  o.SetUserMode(1);
  EXPECT_EQ(o.UserMode(), 1);
  EXPECT_TRUE(captions.empty());
  // Another letter case is refused, then the right code sets the mode.
  std::string lower = kCode2;
  // The cast to unsigned char is needed because tolower is undefined for negative values other
  // than EOF.
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  answers = {{true, lower}, {true, kCode2}};
  // One call uses both answers: the wrong code brings the warning and a second prompt, the right
  // one sets the mode. Hence one message but two captions.
  o.SetUserMode(2);
  EXPECT_EQ(o.UserMode(), 2);
  ASSERT_EQ(log.Requests.size(), 1u);
  EXPECT_EQ(log.Requests[0].Text, "The access code is wrong.");
  EXPECT_EQ(log.Requests[0].Type, platform::mtWarning);
  ASSERT_EQ(captions.size(), 2u);
  EXPECT_EQ(captions[0], "Switch to the advanced user mode?");
  // The code of mode 2 does not open mode 3; Cancel keeps the mode.
  answers = {{true, kCode2}, {false, kCode3}};
  o.SetUserMode(3);
  EXPECT_EQ(o.UserMode(), 2);
  // One more warning, for the code of mode 2. The second answer holds the right code for mode 3
  // but was cancelled, so its text is not used.
  EXPECT_EQ(log.Requests.size(), 2u);
  answers = {{true, kCode3}};
  o.SetUserMode(3);
  EXPECT_EQ(o.UserMode(), 3);
  // The scripted prompt refers to locals of this test, so the former one is put back before they
  // go.
  SetPasswordPrompt(old);
}

TEST_F(Options, ModeSwitchWithoutACodeAsksAConfirmation) {
  TMessageLog log;
  bool asked = false;
  // Notes that it was called and accepts. The flag must stay false, as a mode without a stored
  // code goes through a yes-or-no message instead.
  auto old = SetPasswordPrompt([&](const std::string&, std::string&) { return asked = true; });
  TDSAOptions o;
  o.SetUserMode(1);
  log.Answers = {platform::mrNo};
  o.SetUserMode(3);
  // No leaves the mode at 1; the Yes further down moves it to 2.
  EXPECT_EQ(o.UserMode(), 1);
  ASSERT_EQ(log.Requests.size(), 1u);
  EXPECT_EQ(log.Requests[0].Text, "Switch to the developer mode?");
  EXPECT_EQ(log.Requests[0].Type, platform::mtConfirmation);
  log.Answers = {platform::mrYes};
  o.SetUserMode(2);
  EXPECT_EQ(o.UserMode(), 2);
  EXPECT_FALSE(asked);
  // An entry that is no hash counts as no code.
  {
    // The registry object lives only in this block, so it is gone before the code is looked up
    // again.
    platform::TRegistry reg;
    reg.SetRootKey(platform::HKEY_CURRENT_USER);
    ASSERT_TRUE(reg.OpenKey(ModeCodeKey, true));
    reg.WriteString(ModeCodeValueName(3), "garbage");
  }
  EXPECT_FALSE(UserModeCodeSet(3));
  // Typing the very text that is stored does not open the mode either, so the stored value is
  // never compared as plain text.
  EXPECT_FALSE(CheckUserModeCode(3, "garbage"));
  SetPasswordPrompt(old);
}

}  // namespace
}  // namespace zq::modules::drillstring

namespace zq::modules::drillstring {
namespace {

using namespace testing;
using ModuleLifecycle = TScratchTest;

// Takes the module through start and end twice: first with a module folder, where the changes are
// saved for the user, then without one, where nothing is written. It replaces process-wide state,
// the global units, the module folder and a variable, and puts it back at the end.
TEST_F(ModuleLifecycle, TheOptionsGiveTheGlobalUnitsAndTheirChangesAreSavedAtTheEnd) {
  TUnitSettings* old = GlobalUnitSettings;
  std::string oldFolder = ModuleFolder;
  const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
  // The text is copied because setenv may make the pointer stale. Afterwards oldConfig only tells
  // whether the variable was set.
  const std::string savedConfig = oldConfig ? oldConfig : "";
  // Sends the user's configuration folder into the scratch folder, so the save does not reach the
  // real one.
  setenv("XDG_CONFIG_HOME", (Root / "config").c_str(), 1);
  ModuleFolder = (Root / "module").string();
  fs::create_directories(ModuleFolder);
  InitDrillstringOptions();
  ASSERT_NE(ModuleOptions, nullptr);
  // The global pointer refers to the options' own object and is no copy. That is why the unit set
  // next shows up in GetUnitCaption as "ft".
  EXPECT_EQ(GlobalUnitSettings, ModuleOptions->UnitSettings.get());
  ModuleOptions->UnitSettings->CategoryByIndex(11)->ActiveUnit = 1011;
  EXPECT_EQ(GetUnitCaption(usCustom, 11, 51, 1011, nullptr), "ft");
  ModuleOptions->UnitSystem = 2;
  // An empty result means that no error is reported. The call also clears both globals, so the
  // options must not be used after it.
  EXPECT_EQ(DoneDrillstringOptions(), "");
  EXPECT_EQ(ModuleOptions, nullptr);
  EXPECT_EQ(GlobalUnitSettings, nullptr);
  // The change goes to the user's folder, the module's folder stays empty.
  TIniText ini;
  ini.LoadFromFile((Root / "config" / "kinemorph" / "drilling" / "Options.ini").string());
  // UnitSystem 2 is written as the word "Imperial".
  EXPECT_EQ(ini.ReadString("General", "UnitSystem", ""), "Imperial");
  EXPECT_TRUE(fs::is_empty(Root / "module"));
  // Without a module folder nothing is written.
  ModuleFolder.clear();
  InitDrillstringOptions();
  // Differs from the 2 saved in the first round, so a save in this round would replace "Imperial"
  // in the user's file.
  ModuleOptions->UnitSystem = 3;
  EXPECT_EQ(DoneDrillstringOptions(), "");
  // An empty folder joined with the file name would give this relative path, so the current folder
  // is checked as well.
  EXPECT_FALSE(fs::exists(fs::path("Options.ini")));
  ini.LoadFromFile((Root / "config" / "kinemorph" / "drilling" / "Options.ini").string());
  EXPECT_EQ(ini.ReadString("General", "UnitSystem", ""), "Imperial");
  ModuleFolder = oldFolder;
  GlobalUnitSettings = old;
  if (oldConfig)
    setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace zq::modules::drillstring
