/*
 * Checks how the input options survive a trip through the registry: what a fresh object holds,
 * what gets stored, and how stored texts of an odd form or type are read. Saving and loading also
 * carry three global path lists, so the tests fill and clear those beside the options object. The
 * fixture points the registry and the working folder at a temporary home for each test and puts
 * the changed globals back afterwards. The last test follows the save made at shutdown, which
 * depends on the global program mode and batch flag.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/Startup.h"
#include "model/elements/DyxInp.h"
#include "model/elements/InputOptions.h"
#include "platform/Registry.h"
#include "model/tests/ListText.h"
#include "platform/tests/TempHome.h"

using namespace zq;
using namespace zq::model;
namespace fs = std::filesystem;

namespace {

// A fresh registry and working folder for each test, the store's warnings,
// and the element framework's lists.
class InputOptionsStore : public ::testing::Test {
 protected:
  void SetUp() override {
    // The call hands back the handler that was installed before, and TearDown needs it to restore
    // the old state.
    fOldHandler = platform::SetRegistryWarningHandler([this](const std::string& m) { Warnings.push_back(m); });
    fOldData = base::DataDirectory;
    W = Home.Dir + "/work";
    fs::create_directories(W);
    base::DataDirectory = W;
    // The global array gets a plain pointer to a member of this fixture, so TearDown has to clear
    // it before the fixture is destroyed.
    ComponentLibraryLists[0] = &Libraries;
  }
  void TearDown() override {
    ComponentLibraryLists[0] = nullptr;
    ZQInputModelPaths.reset();
    SubsystemSearchPaths.reset();
    base::DataDirectory = fOldData;
    platform::SetRegistryWarningHandler(fOldHandler);
  }

  // Opens the options key, creating it if it is missing, and leaves it open; callers close it
  // before the options are loaded. EXPECT is used because ASSERT can't stand in a function that
  // returns a value.
  platform::TRegistry& Key() {
    Reg.SetRootKey(platform::HKEY_CURRENT_USER);
    EXPECT_TRUE(Reg.OpenKey(InputOptionsKey, true));
    return Reg;
  }
  static void Touch(const std::string& Path) {
    fs::create_directories(fs::path(Path).parent_path());
    std::ofstream(Path) << "x";
  }

  // Declared before Reg, so it is destroyed after it and the home is still there when the registry
  // object goes.
  zq::testing::TTempHome Home;
  std::string W;
  std::vector<std::string> Warnings;
  TStringList Libraries;
  platform::TRegistry Reg;

 private:
  platform::TRegistryWarningHandler fOldHandler;
  std::string fOldData;
};

// LastInpObjectPathes is left out because loading fills it with the working folder; the tests that
// need it compare it with W themselves.
void ExpectDefaults(const TInputOptions& o) {
  EXPECT_EQ(o.UNDOLength, 100);
  EXPECT_TRUE(o.AutoCreateGround);
  EXPECT_FALSE(o.ZeroMassIsError);
  EXPECT_FALSE(o.ZeroInertiaMomentIsError);
  EXPECT_TRUE(o.MultiLineConstructor);
  EXPECT_FALSE(o.OpenLastObject);
  EXPECT_EQ(o.DefaultLanguage, 0);
  EXPECT_EQ(o.OpenCinCKind, ccBorlandCBuilder);
  EXPECT_FALSE(o.UNDOAfterSave);
  EXPECT_FALSE(o.DefaultSymbolicEquations);
  EXPECT_TRUE(o.SaveHistory);
  EXPECT_FALSE(o.brPermitToAttachModelFiles);
  EXPECT_TRUE(o.brPermitToAttachCompInfo);
  EXPECT_TRUE(o.brPermitToAttachUserInfo);
  EXPECT_EQ(o.DCCPath, "");
  EXPECT_EQ(o.CadViewerPath, "");
}

// Every field away from its value after Create.
TInputOptions Changed(const std::string& Folder) {
  TInputOptions o;
  o.DCCPath = "/opt/компилятор/dcc64";
  o.DCUPath = "/opt/dcc/lib";
  o.VisualCLPath = "/opt/vc/cl";
  o.VisualCLibPath = "/opt/vc/lib";
  o.VisualCHPath = "/opt/vc/include";
  o.VisualMFCLibPath = "/opt/mfc/lib";
  o.VisualMFCHPath = "/opt/mfc/include";
  o.BCCPath = "/opt/bcc/bcc64";
  o.LastInpObjectPathes = Folder;
  o.MultiLineConstructor = false;
  o.OpenLastObject = true;
  o.DefaultLanguage = 1;
  o.OpenPASinDelphi = true;
  o.OpenPASinDelphiVersion = "22.0";
  o.OpenCinC = true;
  o.OpenCinCKind = ccMicrosoftC;
  o.OpenCinCVersion = "7.0";
  o.UNDOLength = 37;
  o.UNDOAfterSave = true;
  o.DefaultSymbolicEquations = true;
  o.SaveHistory = false;
  o.CadViewerPath = "/usr/bin/cadview";
  o.brPermitToAttachModelFiles = true;
  o.brPermitToAttachCompInfo = false;
  o.brPermitToAttachUserInfo = false;
  return o;
}

// Lists the same fields that Changed sets. A new option belongs in both, or a loss on the way
// through the registry goes unnoticed.
void ExpectSame(const TInputOptions& a, const TInputOptions& b) {
  EXPECT_EQ(a.DCCPath, b.DCCPath);
  EXPECT_EQ(a.DCUPath, b.DCUPath);
  EXPECT_EQ(a.VisualCLPath, b.VisualCLPath);
  EXPECT_EQ(a.VisualCLibPath, b.VisualCLibPath);
  EXPECT_EQ(a.VisualCHPath, b.VisualCHPath);
  EXPECT_EQ(a.VisualMFCLibPath, b.VisualMFCLibPath);
  EXPECT_EQ(a.VisualMFCHPath, b.VisualMFCHPath);
  EXPECT_EQ(a.BCCPath, b.BCCPath);
  EXPECT_EQ(a.LastInpObjectPathes, b.LastInpObjectPathes);
  EXPECT_EQ(a.MultiLineConstructor, b.MultiLineConstructor);
  EXPECT_EQ(a.OpenLastObject, b.OpenLastObject);
  EXPECT_EQ(a.DefaultLanguage, b.DefaultLanguage);
  EXPECT_EQ(a.OpenPASinDelphi, b.OpenPASinDelphi);
  EXPECT_EQ(a.OpenPASinDelphiVersion, b.OpenPASinDelphiVersion);
  EXPECT_EQ(a.OpenCinC, b.OpenCinC);
  EXPECT_EQ(a.OpenCinCKind, b.OpenCinCKind);
  EXPECT_EQ(a.OpenCinCVersion, b.OpenCinCVersion);
  EXPECT_EQ(a.UNDOLength, b.UNDOLength);
  EXPECT_EQ(a.UNDOAfterSave, b.UNDOAfterSave);
  EXPECT_EQ(a.DefaultSymbolicEquations, b.DefaultSymbolicEquations);
  EXPECT_EQ(a.SaveHistory, b.SaveHistory);
  EXPECT_EQ(a.CadViewerPath, b.CadViewerPath);
  EXPECT_EQ(a.brPermitToAttachModelFiles, b.brPermitToAttachModelFiles);
  EXPECT_EQ(a.brPermitToAttachCompInfo, b.brPermitToAttachCompInfo);
  EXPECT_EQ(a.brPermitToAttachUserInfo, b.brPermitToAttachUserInfo);
}

}  // namespace

TEST_F(InputOptionsStore, FreshObjectAndAssign) {
  TInputOptions fresh;
  ExpectDefaults(fresh);
  // No Windows IDE exists here: both projects stay closed.
  EXPECT_FALSE(fresh.OpenPASinDelphi);
  EXPECT_FALSE(fresh.OpenCinC);
  TInputOptions copy;
  copy.Assign(Changed(W));
  ExpectSame(copy, Changed(W));
}

TEST_F(InputOptionsStore, EverythingSavedIsLoadedExceptTheForcedChecks) {
  const std::string folder = Home.Dir + "/models";
  fs::create_directories(folder);
  TInputOptions saved = Changed(folder);
  // The checks are stored as given ...
  saved.ZeroMassIsError = true;
  saved.ZeroInertiaMomentIsError = true;
  saved.AutoCreateGround = false;
  Libraries.Add("/libs/a.zqc");
  Libraries.Add("/libs/b.zqc");
  // A name of a value may hold backslashes and any letters.
  Libraries.Add("C:\\Libs\\Ü.zqc");
  ZQInputModelPaths = std::make_unique<TStringList>();
  ZQInputModelPaths->Add("/models/one");
  ZQInputModelPaths->Add("/models/two");
  SubsystemSearchPaths = std::make_unique<TStringList>();
  SubsystemSearchPaths->Add("/sub");
  saved.SaveToRegistry();

  // The stored form differs by option: most of the flags seen here are the words "true" and
  // "false", while SaveHistory is "0" and the enumeration is its number.
  EXPECT_EQ(Key().ReadString("ZeroMassIsError"), "true");
  EXPECT_EQ(Key().ReadString("AutoCreateGround"), "false");
  EXPECT_EQ(Key().ReadString("UndoLength"), "37");
  EXPECT_EQ(Key().ReadString("SaveHistory"), "0");
  EXPECT_EQ(Key().ReadString("MultiLineConstructor"), "false");
  EXPECT_EQ(Key().ReadString("OpenCinCKind"), "1");
  Reg.CloseKey();
  // Each path list is a subkey in which the path is the name of a value and the data is just "1".
  ASSERT_TRUE(Reg.OpenKey(std::string(InputOptionsKey) + "\\ZQInputModelPaths", false));
  EXPECT_EQ(Reg.ReadString("/models/two"), "1");

  // Emptied so that the paths compared below can come only from the registry. The list objects
  // themselves stay in place for loading to fill.
  Libraries.Clear();
  ZQInputModelPaths->Clear();
  SubsystemSearchPaths->Clear();
  TInputOptions loaded;
  loaded.LoadFromRegistry();
  ExpectSame(loaded, saved);
  // ... and loading sets them as the program requires.
  EXPECT_FALSE(loaded.ZeroMassIsError);
  EXPECT_FALSE(loaded.ZeroInertiaMomentIsError);
  EXPECT_TRUE(loaded.AutoCreateGround);
  // The order of the entries has to survive too, although they are stored as separate values.
  EXPECT_EQ(Joined(Libraries), "/libs/a.zqc\n/libs/b.zqc\nC:\\Libs\\Ü.zqc\n");
  EXPECT_EQ(Joined(*ZQInputModelPaths), "/models/one\n/models/two\n");
  EXPECT_EQ(Joined(*SubsystemSearchPaths), "/sub\n");
  EXPECT_TRUE(Warnings.empty());
}

TEST_F(InputOptionsStore, StoredTextsAsTheProgramReadsThem) {
  // Each row stores one text and tests the option it ends up in. A negative length loses its sign,
  // -20 giving 20; only lower-case "true" counts as true; a text that is no number, or a choice
  // out of range such as language 7, leaves the default.
  struct TCase {
    const char* Name;
    const char* Text;
    std::function<bool(const TInputOptions&)> Holds;
  };
  const std::vector<TCase> cases = {
      {"UndoLength", "-20", [](const TInputOptions& o) { return o.UNDOLength == 20; }},
      {"OpenLastObject", "TRUE", [](const TInputOptions& o) { return !o.OpenLastObject; }},
      {"OpenLastObject", "true", [](const TInputOptions& o) { return o.OpenLastObject; }},
      {"ZeroMassIsError", "true", [](const TInputOptions& o) { return !o.ZeroMassIsError; }},
      {"AutoCreateGround", "false", [](const TInputOptions& o) { return o.AutoCreateGround; }},
      {"ZeroInertiaMomentIsError", "true", [](const TInputOptions& o) { return !o.ZeroInertiaMomentIsError; }},
      {"LastInpObjectPathes", "/nonexistent/deleted", [this](const TInputOptions& o) { return o.LastInpObjectPathes == W; }},
      {"SaveHistory", "0", [](const TInputOptions& o) { return !o.SaveHistory; }},
      {"UndoLength", "many", [](const TInputOptions& o) { return o.UNDOLength == 100; }},
      // The one integer without an absolute value keeps the value it had.
      {"UndoLength", "-2147483648", [](const TInputOptions& o) { return o.UNDOLength == 100; }},
      {"UndoLength", "2147483647", [](const TInputOptions& o) { return o.UNDOLength == 2147483647; }},
      {"DefaultLanguage", "7", [](const TInputOptions& o) { return o.DefaultLanguage == 0; }},
      {"OpenCinCKind", "5", [](const TInputOptions& o) { return o.OpenCinCKind == ccBorlandCBuilder; }},
  };
  for (const TCase& c : cases) {
    // Deleting the key and opening it anew starts each case from an empty store, so a text from
    // the row before can't affect the result.
    Key().DeleteKey(InputOptionsKey);
    Key().WriteString(c.Name, c.Text);
    Reg.CloseKey();
    TInputOptions o;
    o.LoadFromRegistry();
    EXPECT_TRUE(c.Holds(o)) << c.Name << "=" << c.Text;
  }
}

TEST_F(InputOptionsStore, ValuesOfAnotherTypeKeepTheDefaults) {
  // Most values are picked so that a conversion would show: the integer 0 or the float 0.0 read as
  // a flag would turn a default of true into false.
  platform::TRegistry& k = Key();
  k.WriteBinaryData("UndoLength", std::string("\x01\x02", 2));
  k.WriteInteger("DCCPath64", 5);
  k.WriteInteger("MultiLineConstructor", 0);
  k.WriteBinaryData("SaveHistory", "x");
  k.WriteMultiString("LastInpObjectPathes", {"a", "b"});
  k.WriteFloat("brPermitToAttachCompInfo", 0.0);
  // An integer stored as such is still read.
  k.WriteInteger("DefaultLanguage", 1);
  Reg.CloseKey();
  TInputOptions o;
  o.LoadFromRegistry();
  EXPECT_EQ(o.UNDOLength, 100);
  EXPECT_EQ(o.DCCPath, "");
  EXPECT_TRUE(o.MultiLineConstructor);
  EXPECT_TRUE(o.SaveHistory);
  EXPECT_EQ(o.LastInpObjectPathes, W);
  EXPECT_TRUE(o.brPermitToAttachCompInfo);
  EXPECT_EQ(o.DefaultLanguage, 1);
}

TEST_F(InputOptionsStore, MissingOrDamagedStoreLeavesTheDefaults) {
  {
    // Runs before the hive file below is written: a store that isn't there is normal and gives no
    // warning.
    TInputOptions o;
    o.LoadFromRegistry();
    ExpectDefaults(o);
    EXPECT_EQ(o.LastInpObjectPathes, W);
    EXPECT_TRUE(Warnings.empty());
  }
  const std::string hive = platform::HiveFileName(platform::HKEY_CURRENT_USER);
  fs::create_directories(fs::path(hive).parent_path());
  // The last line looks like a valid option, so a length of 5 in the loaded object would mean that
  // part of the damaged file had been used.
  std::ofstream(hive, std::ios::binary) << "\x01\x02 not a hive\nUndoLength=5\n";
  TInputOptions o;
  o.LoadFromRegistry();
  ExpectDefaults(o);
  EXPECT_EQ(o.LastInpObjectPathes, W);
  ASSERT_FALSE(Warnings.empty());
  // The damaged content is kept under another name and not just thrown away.
  EXPECT_TRUE(fs::exists(hive + ".damaged"));
}

TEST_F(InputOptionsStore, StandardLibrariesHeadTheFirstLibraryList) {
  // zqjr.zqc exists in both folders and mates.zqc only under bin, so the expected list shows that
  // the components folder goes first and bin/components is the fallback.
  Touch(W + "/components/zqjr.zqc");
  Touch(W + "/bin/components/zqjr.zqc");
  Touch(W + "/bin/components/mates.zqc");
  const std::string jr = W + "/components/zqjr.zqc", mates = W + "/bin/components/mates.zqc";
  for (const std::string& e :
       {std::string("/libs/own.zqc"), W + "/components/carcomponents.zqc", mates, W + "/components/trackcomponents.zqc",
        std::string("/libs/second.zqc"), jr})
    Libraries.Add(e);
  TInputOptions o;
  o.LoadFromRegistry();
  // The two standard libraries move to the front, each listed once, although they stood third and
  // last. The carcomponents and trackcomponents entries, which have no file here, are dropped,
  // while the other two stay in their order even though their files don't exist either.
  EXPECT_EQ(Joined(Libraries), jr + "\n" + mates + "\n/libs/own.zqc\n/libs/second.zqc\n");
}

TEST_F(InputOptionsStore, ShutdownSavesTheOptionsOfTheModelEditorUnlessInBatch) {
  struct TCase {
    int32_t Mode;
    bool Batch;
    bool Saved;
  };
  // Only program mode 1 outside batch saves. The other two rows change one condition each.
  for (const TCase& c : {TCase{1, false, true}, TCase{1, true, false}, TCase{0, false, false}}) {
    Key().DeleteKey(InputOptionsKey);
    Reg.CloseKey();
    InitDyxInp(nullptr);
    InputOptions = std::make_unique<TInputOptions>();
    InputOptions->UNDOLength = 55;
    base::ProgramMode = c.Mode;
    base::BatchMode = c.Batch;
    // Reads the mode and the batch flag, so both are set before it and put back right after,
    // before a failing check or a later test could see them.
    DoneDyxInp();
    base::ProgramMode = 0;
    base::BatchMode = false;
    platform::TRegistry reg(platform::KEY_READ);
    // ValueExists is asked only if the key could be opened; after the delete above a missing key
    // simply means that nothing was saved.
    EXPECT_EQ(reg.OpenKeyReadOnly(InputOptionsKey) && reg.ValueExists("UndoLength"), c.Saved) << c.Mode << c.Batch;
    // In mode 1 the options object is released even in batch, when nothing is saved. In mode 0 it
    // is left alone, hence the reset that follows.
    EXPECT_EQ(InputOptions == nullptr, c.Mode == 1);
    InputOptions.reset();
  }
}
