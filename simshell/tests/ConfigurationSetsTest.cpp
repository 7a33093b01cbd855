// Configuration sets and the last set: the menu's list of sets, the order of
// the steps of a set load and of a restore (recorded through a double of the
// steps), the start-up requests, the identifier check with its three answers
// and the comparison's filter, the last-set save with its options, batch
// mode and failing writers, and a round trip through the real readers and
// writers on the crank-slider model.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/LocalisedStrings.h"
#include "base/Startup.h"
#include "model/elements/Identifiers.h"
#include "model/object/ZQMBSObject.h"
#include "platform/Dialogs.h"
#include "results/FinishConditions.h"
#include "results/VariableInfo.h"
#include "graphics/GraphicObject.h"
#include "sim/core/MainObject.h"
#include "sim/core/RunSettings.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/integration/driver/BatchRun.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "sim/integration/driver/ModelRun.h"
#include "simshell/ConfigText.h"
#include "simshell/config/ConfigurationSets.h"

using namespace zq;
using namespace zq::simshell;
namespace fs = std::filesystem;

namespace {

// The stream closes on return, so the file exists before the code under test looks for it. Its
// content hardly matters to the recorded tests, as the double's readers only note a name.
void Touch(const fs::path& p, const std::string& Text = "x") {
  std::ofstream f(p, std::ios::binary);
  f << Text;
}

// A model folder of its own for each test.
struct TFolder {
  fs::path Dir;
  explicit TFolder(const std::string& Tag) {
    // The tag keeps the tests apart and the process id keeps parallel runs apart. A folder left
    // under the same name is removed first, because a stray file would change which steps are
    // taken.
    Dir = fs::temp_directory_path() / ("zq-cfgsets-" + Tag + "-" + std::to_string(::getpid()));
    fs::remove_all(Dir);
    fs::create_directories(Dir);
  }
  // Runs on every way out of a test, also when a failed ASSERT returns early.
  ~TFolder() { fs::remove_all(Dir); }
  std::string operator/(const std::string& Name) const { return (Dir / Name).string(); }
};

// Records every step with its file (by file name only).
class TRecordingSteps : public TConfigurationSteps {
 public:
  std::string Dir, Name = "Model";
  // The defaults describe a loaded, interactive model without options, so each test sets only the
  // flags that matter to its case.
  bool Batch = false, Loaded = true, Libraries = false, Ballast = false, Maglev = false, ANCF = false;
  int Trees = 2;
  // What AskIdentifierSource gives back. In the identifier test 0 reads nothing, 1 reads last.par
  // and 2 starts the comparison.
  int Answer = 1;
  bool ConfirmOK = true;
  std::vector<TParDifference> Differences;
  std::vector<std::string> Log;
  // Holds the log name of a save step, such as "save-par". Only Write compares it, so the reading
  // steps never raise.
  std::string ThrowOn;  // a writer that raises

  // Adds one log entry and drops the folder from the path: step "par" with a path ending in
  // "/s.par" becomes "par s.par". Expected logs therefore do not depend on the temporary folder,
  // but they also cannot tell a relative path from an absolute one.
  void Note(const std::string& Step, const std::string& File = {}) {
    Log.push_back(File.empty() ? Step : Step + " " + fs::path(File).filename().string());
  }
  std::string ModelDirectory() override { return Dir; }
  std::string ModelName() override { return Name; }
  // Leaves no log entry, so a change of model shows only in Dir and Name, which the save tests
  // check afterwards.
  void SetModel(const std::string& D, const std::string& N) override {
    Dir = D, Name = N;
  }
  bool BatchMode() override { return Batch; }
  bool ModelLoaded() override { return Loaded; }
  void BeginFullRefresh() override { Note("begin"); }
  void EndFullRefresh() override { Note("end"); }
  int ReadPar(const std::string& F) override {
    Note("par", F);
    return 0;
  }
  bool HasExternalLibraries() override { return Libraries; }
  void ReadSim(const std::string& F) override { Note("sim", F); }
  bool HasBallast() override { return Ballast; }
  void ReadBlt(const std::string& F) override { Note("blt", F); }
  void LoadFin(const std::string& F) override { Note("fin", F); }
  void DefaultFin() override { Note("defaultfin"); }
  bool LoadXv(const std::string& F) override {
    Note("xv", F);
    return true;
  }
  void ReadIcf(const std::string& F) override { Note("icf", F); }
  void ReadCheckedCFrc(const std::string& F) override { Note("chc", F); }
  // Notes the step before raising, so a failed attempt is still in the log at its place in the
  // order.
  void Write(const std::string& Kind, const std::string& F) {
    Note(Kind, F);
    if (Kind == ThrowOn) throw std::runtime_error("disk full");
  }
  void SaveIcf(const std::string& F) override { Write("save-icf", F); }
  void SavePar(const std::string& F) override { Write("save-par", F); }
  // This step receives a folder, not a file. The double appends "last.xv" so that the entry reads
  // like those of the other writers.
  void SaveXv(const std::string& D) override { Write("save-xv", D + "/last.xv"); }
  void SaveSim(const std::string& F) override { Write("save-sim", F); }
  void SaveBlt(const std::string& F) override { Write("save-blt", F); }
  void SaveFin(const std::string& F) override { Write("save-fin", F); }
  void ComputeIdentControl() override { Note("identcontrol"); }
  void IdentifiersChanged() override { Note("identchanged"); }
  void RefreshPosition() override { Note("position"); }
  void RequestParameters() override { Note("parrequest"); }
  int TreeCount() override { return Trees; }
  void ComputeTreeEquations(int t) override { Note("tree" + std::to_string(t)); }
  bool IsMaglev() override { return Maglev; }
  bool HasANCF() override { return ANCF; }
  void RefreshExpressions() override { Note("expressions"); }
  void OnReadInitials() override { Note("initials"); }
  void UpdatePPStiffness() override { Note("ppstiffness"); }
  void ProcessMessages() override { Note("messages"); }
  void FreeAnimationWindows() override { Note("freeanimation"); }
  void OpenResultFile(const std::string& F) override { Note("result", F); }
  int AskIdentifierSource() override {
    Note("ask");
    return Answer;
  }
  std::vector<TParDifference> CompareWithLastPar(const std::string& F) override {
    Note("compare", F);
    return Differences;
  }
  // Plays a user who unticks the first line and leaves the others ticked. With three differences
  // the list becomes false, true, true, so a caller that ignored the ticks would be caught by an
  // extra "apply" entry. The ticks are filled in on Cancel too, so the return value alone must
  // stop the caller.
  bool ConfirmDifferences(const std::vector<TParDifference>& List, std::vector<bool>& Checked) override {
    Note("confirm");
    Checked.assign(List.size(), true);
    if (!Checked.empty()) Checked[0] = false;
    return ConfirmOK;
  }
  // Logs the value from the file, not the displayed line, which gives entries such as "apply 2".
  void ApplyDifference(const TParDifference& E) override { Note("apply " + E.FileValue); }
  void ShowNoDifferences() override { Note("nodifferences"); }
  // The reason goes into the step name and the file comes last, as in "warn disk full last.par".
  void ShowSaveFailure(const std::string& F, const std::string& R) override { Note("warn " + R, F); }
};

using TLog = std::vector<std::string>;

TEST(ConfigurationSets, TheMenuListsSetsWithBothFilesInAnyCase) {
  TFolder f("menu");
  for (const char* n : {"a.icf", "a.par", "b.icf", "C.ICF", "c.Par", "last.icf", "last.par", "d.par", "x.icf.bak"})
    Touch(f.Dir / n);
  // "b" lacks its .par, "d" lacks its .icf and "x.icf.bak" has another extension. C.ICF pairs with
  // c.Par and is listed under the spelling of the .icf file. The capital sorts before the small
  // letters.
  EXPECT_EQ(ConfigurationSetNames(f.Dir.string()), (std::vector<std::string>{"C", "a", "last"}));
  // A folder that does not exist gives an empty list, not an exception.
  EXPECT_TRUE(ConfigurationSetNames((f.Dir / "missing").string()).empty());
}

TEST(ConfigurationSets, ASetLoadsItsFilesInOrder) {
  TFolder f("load");
  // Both s.icf and last.icf exist, so the preference alone decides which of them is read.
  for (const char* n : {"s.par", "s.sim", "s.fin", "s.xv", "s.icf", "last.icf", "r1.tgr"}) Touch(f.Dir / n);
  const std::string absolute = f / "r1.tgr";
  struct TCase {
    bool Prefer, Libraries;
    TLog Expected;
  } cases[] = {
      {false, true, {"begin", "par s.par", "sim s.sim", "fin s.fin", "xv s.xv", "icf s.icf", "identcontrol",
                     "identchanged", "position", "parrequest", "tree1", "tree2", "end", "result r1.tgr",
                     "result r1.tgr"}},
      // last.icf wins with the preference; no library list, no ".sim".
      {true, false, {"begin", "par s.par", "fin s.fin", "xv s.xv", "icf last.icf", "identcontrol", "identchanged",
                     "position", "parrequest", "tree1", "tree2", "end", "result r1.tgr", "result r1.tgr"}},
  };
  for (const TCase& c : cases) {
    TRecordingSteps steps;
    steps.Dir = f.Dir.string();
    steps.Libraries = c.Libraries;
    TConfigurationRequests r;
    // Relative, absolute and missing result files.
    r.ResultFiles = {"r1.tgr", absolute, "missing.tgr"};
    // Three result files are requested but two "result" entries are expected: the relative name is
    // found in the model folder, the absolute one is taken as it is, and the missing one is
    // dropped without an entry. They are opened after "end", when the full refresh is over.
    LoadConfigurationSet(r, "s", c.Prefer, steps);
    EXPECT_EQ(steps.Log, c.Expected) << c.Prefer;
    EXPECT_TRUE(r.InitialConditionsLoaded);
  }
}

TEST(ConfigurationSets, AnEmptySetReadsNothingAndAMaglevModelTightensItsTolerances) {
  TFolder f("empty");
  TRecordingSteps steps;
  steps.Dir = f.Dir.string();
  steps.Trees = 0;
  steps.Maglev = true;
  TConfigurationRequests r;
  // Starts as true so that the false expected below proves that the load clears the flag when
  // there is no .xv file to read.
  r.InitialConditionsLoaded = true;
  // These settings are globals shared by all tests in the process. They are kept here and put back
  // at the end, and the checks in between are EXPECTs, which do not return early and so cannot
  // skip that.
  const double cgm = sim::ErrorCGM, mult = sim::SolverSettings.itermult;
  const int method = sim::IntegrationMethod;
  sim::ErrorCGM = 0.05;
  sim::IntegrationMethod = 9;
  sim::SolverSettings.itermult = 0.5;
  LoadConfigurationSet(r, "none", true, steps);
  EXPECT_EQ(steps.Log, (TLog{"begin", "identcontrol", "identchanged", "position", "parrequest", "end"}));
  EXPECT_FALSE(r.InitialConditionsLoaded);
  // The load lowers 0.05 to 0.001 here and the multiplier from 0.5 to 0.01, although no file of
  // the set exists. The tightening thus depends on the model and not on anything read.
  EXPECT_DOUBLE_EQ(sim::ErrorCGM, 0.001);
  EXPECT_DOUBLE_EQ(sim::SolverSettings.itermult, 0.01);
  sim::ErrorCGM = cgm, sim::IntegrationMethod = method, sim::SolverSettings.itermult = mult;
}

TEST(ConfigurationSets, ARestoreOfTheLastSetFollowsItsSteps) {
  TFolder f("restore");
  for (const char* n : {"last.par", "last.blt", "last.sim", "last.xv", "last.icf", "last.fin"}) Touch(f.Dir / n);
  TRecordingSteps steps;
  steps.Dir = f.Dir.string();
  // Turns on the optional steps: "blt" needs the ballast, "sim" the libraries and "expressions"
  // the ANCF flag. The next test leaves ANCF off and expects no "expressions" entry.
  steps.Ballast = steps.Libraries = steps.ANCF = true;
  TConfigurationRequests r;
  RestoreLastConfiguration(r, steps);
  // The order differs from that of a set load: there is no begin and end pair, the position is
  // refreshed before the identifier control, and the .icf and .fin files come after the tree
  // equations. Model.chc is passed to its reader although the folder has no such file.
  EXPECT_EQ(steps.Log, (TLog{"messages", "par last.par", "blt last.blt", "sim last.sim", "expressions", "xv last.xv",
                             "chc Model.chc", "initials", "position", "identcontrol", "identchanged", "parrequest",
                             "tree1", "tree2", "icf last.icf", "fin last.fin", "ppstiffness"}));
  EXPECT_TRUE(r.DesktopRestored);
  // Reading last.xv does not set this flag; the next test shows that a requested .xv file does.
  EXPECT_FALSE(r.InitialConditionsLoaded);
}

TEST(ConfigurationSets, StartUpRequestsTakeThePlaceOfTheLastFiles) {
  TFolder f("requests");
  // last.icf and last.fin are present as well, so their absence from the log shows that the
  // requested files win.
  for (const char* n : {"p.par", "b.blt", "s.sim", "x.xv", "i.icf", "e.fin", "last.icf", "last.fin"})
    Touch(f.Dir / n);
  TRecordingSteps steps;
  steps.Dir = f.Dir.string();
  steps.Ballast = steps.Libraries = true;
  steps.Trees = 1;
  // The values are matched to the fields by position, so adding or moving a field of
  // TConfigurationRequests changes what this line means. Both flags at the end start as false.
  TConfigurationRequests r{"", "i.icf", "p.par", "x.xv", "e.fin", "s.sim", "b.blt", {}, false, false};
  RestoreLastConfiguration(r, steps);
  EXPECT_EQ(steps.Log, (TLog{"messages", "par p.par", "blt b.blt", "sim s.sim", "xv x.xv", "chc Model.chc",
                             "initials", "position", "identcontrol", "identchanged", "parrequest", "tree1",
                             "icf i.icf", "fin e.fin", "ppstiffness"}));
  EXPECT_TRUE(r.InitialConditionsLoaded);
  EXPECT_FALSE(r.DesktopRestored);  // given files leave the flag as it was

  // Without any file: the reader is still asked for "last.par" (it reports
  // the missing file), the finish conditions get their default.
  TFolder g("nothing");
  TRecordingSteps none;
  none.Dir = g.Dir.string();
  none.Trees = 0;
  TConfigurationRequests empty;
  // Set beforehand so that the check below shows the flag being cleared when no .icf file is
  // found.
  empty.DesktopRestored = true;
  RestoreLastConfiguration(empty, none);
  EXPECT_EQ(none.Log, (TLog{"messages", "par last.par", "chc Model.chc", "initials", "position", "identcontrol",
                            "identchanged", "parrequest", "defaultfin", "ppstiffness"}));
  EXPECT_FALSE(empty.DesktopRestored);

  // A named set replaces everything else.
  Touch(f.Dir / "named.par");
  TRecordingSteps named;
  // Uses the first folder again, where p.par, last.icf and last.fin exist. None of them may appear
  // in the log.
  named.Dir = f.Dir.string();
  named.Trees = 0;
  TConfigurationRequests n;
  n.ConfigurationSetName = "named";
  n.ParFileName = "p.par";
  RestoreLastConfiguration(n, named);
  // The steps from "begin" to "end" are those of a set load. Of the usual restore only "messages"
  // and the Model.chc reader remain around them, and the later "initials" and "ppstiffness" steps
  // are left out.
  EXPECT_EQ(named.Log, (TLog{"messages", "freeanimation", "begin", "par named.par", "identcontrol", "identchanged",
                             "position", "parrequest", "end", "chc Model.chc"}));
  EXPECT_TRUE(n.DesktopRestored);
}

TEST(ConfigurationSets, TheIdentifierCheckRunsOnlyWhenTheModelTextIsNewer) {
  TFolder f("check");
  Touch(f.Dir / "last.par");
  Touch(f.Dir / "input.dat");
  // One instant serves all cases. The times are set explicitly because two files written one after
  // the other may carry the same time stamp.
  const auto now = fs::file_time_type::clock::now();
  struct TCase {
    const char* Name;
    bool InputNewer, Batch;
    int Answer;
    bool Differences, ConfirmOK;
    TLog Identifiers;  // the log between "messages" and "chc"
  } cases[] = {
      {"older model text: no question", false, false, 1, false, true, {"par last.par"}},
      {"batch: no question", true, true, 0, false, true, {"par last.par"}},
      {"answer 0: nothing read", true, false, 0, false, true, {"ask"}},
      {"answer 1: last.par", true, false, 1, false, true, {"ask", "par last.par"}},
      {"answer 2 without differences", true, false, 2, false, true, {"ask", "compare last.par", "nodifferences"}},
      {"answer 2, OK: the checked lines", true, false, 2, true, true,
       {"ask", "compare last.par", "confirm", "apply 2", "apply 3"}},
      {"answer 2, Cancel: nothing", true, false, 2, true, false, {"ask", "compare last.par", "confirm"}},
  };
  for (const TCase& c : cases) {
    // Ten seconds either way is well beyond the resolution of file times, so newer and older are
    // never in doubt.
    fs::last_write_time(f.Dir / "input.dat", now + std::chrono::seconds(c.InputNewer ? 10 : -10));
    fs::last_write_time(f.Dir / "last.par", now);
    TRecordingSteps steps;
    steps.Dir = f.Dir.string();
    steps.Trees = 0;
    steps.Batch = c.Batch;
    steps.Answer = c.Answer;
    steps.ConfirmOK = c.ConfirmOK;
    // The double unticks the first entry, so the OK case must apply the values "2" and "3" and
    // leave "1" alone.
    if (c.Differences) steps.Differences = {{"k=1 (input.dat=0)", "1"}, {"m=2 (input.dat=0)", "2"}, {"n=3", "3"}};
    TConfigurationRequests r;
    RestoreLastConfiguration(r, steps);
    // Skips the leading "messages" entry. The slice ends before the Model.chc step, so it holds
    // just what the identifier check did.
    const auto from = steps.Log.begin() + 1;
    const auto to = std::find(steps.Log.begin(), steps.Log.end(), "chc Model.chc");
    EXPECT_EQ(TLog(from, to), c.Identifiers) << c.Name;
  }
}

// The cases fix the tolerance from both sides: at a value of 1 a deviation of 1e-11 counts as
// equal and 1e-9 as a difference. A zero in the file is compared exactly, so even 1e-300 is kept.
// Blanks around a number, as in " 2.5 ", do not stop it from being read.
TEST(ConfigurationSets, TheComparisonKeepsOnlyRealDifferences) {
  struct TCase {
    const char* Value;
    bool Numerical;
    double Current;
    bool Kept;
  } cases[] = {
      {"0", true, 1e-300, true},   // a file 0 stays unless the value is exactly 0
      {"0", true, 0, false},       // equal values are no difference
      {"0.0", true, 0, false},
      {"5", false, 3, false},      // an expression identifier is never listed
      {"abc", true, 3, false},     // not a number
      {"1", true, 1 + 1e-11, false},
      {"1", true, 1 + 1e-9, true},
      {" 2.5 ", true, 2, true},
  };
  std::vector<TRawParEntry> entries;
  for (const TCase& c : cases) entries.push_back({c.Value, c.Numerical, c.Current});
  // Gives one flag for each entry in the same order, which is why the loop can compare by index.
  const std::vector<bool> keep = KeepParEntries(entries);
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(keep[i], cases[i].Kept) << cases[i].Value;
}

TEST(ConfigurationSets, TheLastSetIsSavedAsTheOptionsSay) {
  TFolder f("save");
  struct TCase {
    const char* Name;
    bool Batch, Loaded, Fin, Libraries, Ballast;
    TLog Expected;
  } cases[] = {
      {"without last.fin", false, true, false, false, false, {"save-icf last.icf", "save-par last.par", "save-xv last.xv"}},
      {"with last.fin, libraries and ballast", false, true, true, true, true,
       {"save-icf last.icf", "save-par last.par", "save-xv last.xv", "save-sim last.sim", "save-blt last.blt",
        "save-fin last.fin"}},
      {"batch", true, true, true, false, false, {}},
      {"no model", false, false, true, false, false, {}},
  };
  for (const TCase& c : cases) {
    // The cases share one folder, so the file is removed before each. Whether last.fin already
    // exists is what decides if the finish conditions are saved.
    fs::remove(f.Dir / "last.fin");
    if (c.Fin) Touch(f.Dir / "last.fin");
    TRecordingSteps steps;
    // The steps start on another model on purpose: the save has to switch to the given folder and
    // name while it writes and then bring these back.
    steps.Dir = "/somewhere/else";
    steps.Name = "Other";
    steps.Batch = c.Batch;
    steps.Loaded = c.Loaded;
    steps.Libraries = c.Libraries;
    steps.Ballast = c.Ballast;
    // Saving nothing counts as success: the batch and no-model cases also return true, with an
    // empty log.
    EXPECT_TRUE(SaveLastConfiguration(f.Dir.string(), "Model", steps));
    EXPECT_EQ(steps.Log, c.Expected) << c.Name;
    EXPECT_EQ(steps.Dir, "/somewhere/else");
    EXPECT_EQ(steps.Name, "Other");
  }
}

TEST(ConfigurationSets, AFailingWriterIsReportedOnceAndTheOthersStillWrite) {
  TFolder f("fail");
  TRecordingSteps steps;
  steps.Dir = "/before";
  steps.ThrowOn = "save-par";
  EXPECT_FALSE(SaveLastConfiguration(f.Dir.string(), "Model", steps));
  // The .xv writer still runs after the failed .par writer, and the warning comes once, after the
  // last writer, with the reason taken from the exception.
  EXPECT_EQ(steps.Log, (TLog{"save-icf last.icf", "save-par last.par", "save-xv last.xv", "warn disk full last.par"}));
  EXPECT_EQ(steps.Dir, "/before");  // the folder comes back after a failure too
}

// ---------------------------------------------------------------- real files

const fs::path DataDir = fs::path(ZQ_SOURCE_DIR) / "simshell" / "tests" / "data";

// Runs the real steps on a copy of the model, so the last set written by a test never lands in the
// source tree. Each test gets a fresh copy and an open model with known settings.
class ConfigurationSetsModel : public ::testing::Test {
 protected:
  // Called once before the first test of the fixture, so these installations are in place when
  // SetUp opens the model.
  static void SetUpTestSuite() {
    base::LoadLocalisedStringsFile((fs::path(ZQ_SOURCE_DIR) / "data" / "zq.rsc").string());
    graphics::InstallModelGraphicObjects();
    results::InitVariableInfoUnit();
    sim::InstallModelRunPasses();
  }
  void SetUp() override {
    Root = fs::temp_directory_path() / ("zq-cfgsets-model-" + std::to_string(::getpid()));
    fs::remove_all(Root);
    fs::create_directories(Root);
    // Without a recursive option this copies only the files directly inside the folder, so model
    // data in subfolders would not arrive.
    fs::copy(DataDir / "CrankSliderSpring", Root / "CrankSliderSpring");
    ModelDir = Root / "CrankSliderSpring";
    // The model text is older than any last set written by the test.
    fs::last_write_time(ModelDir / "input.dat", fs::file_time_type::clock::now() - std::chrono::hours(1));
    Open();
  }
  // The model is closed before its folder is deleted. This also runs when the test body stopped at
  // a failed ASSERT.
  void TearDown() override {
    Close();
    results::FreeFinishConditions();
    fs::remove_all(Root);
  }
  // Both SetUp and the round trip use this. A failed ASSERT leaves only this function, with Opened
  // still false, so Close then does not free a model that was not opened.
  void Open() {
    std::string error;
    ASSERT_TRUE(sim::BatchRunHooks.OpenModel(ModelDir.string(), error)) << error;
    sim::ModelFolder = ModelDir.string();
    sim::ModelName = "CrankSliderSpring";
    // A fixed baseline of method 5 and tolerance 1e-6. The round trip saves 0 and 1e-7, so
    // restored values cannot be mistaken for these.
    sim::IntegrationMethod = 5;
    sim::ErrorTolerance = 1e-6;
    Opened = true;
  }
  // May be called repeatedly: the flag lets the model be freed once for each successful Open,
  // although both a test and TearDown call this.
  void Close() {
    if (Opened && sim::BatchRunHooks.FreeModel) sim::BatchRunHooks.FreeModel();
    Opened = false;
  }
  // Looks the identifier up on each call, because a pointer kept from before Close would belong to
  // the freed model. The result is null if the element is not found or has another type.
  model::TIdentifier* K() {
    return dynamic_cast<model::TIdentifier*>(sim::InputObject->GetElementByFullName(numerics::etIdentifier, "k"));
  }
  fs::path Root, ModelDir;
  bool Opened = false;
};

TEST_F(ConfigurationSetsModel, MethodToleranceIdentifierAndInitialValueComeBackFromTheLastSet) {
  sim::IntegrationMethod = 0;
  sim::ErrorTolerance = 1e-7;
  ASSERT_TRUE(K());
  K()->SetValue(250);
  sim::TSimSubsystem* ss = sim::GetSimSubsystem(1);
  // Guards the element access below: without a subsystem or a variable there would be no xss[1][1]
  // to write.
  ASSERT_TRUE(ss && ss->VarCount() > 0);
  ss->xss[1][1] = 0.375;
  // No double is passed here, so real files are written; the loop below checks that they exist.
  ASSERT_TRUE(SaveLastConfiguration(ModelDir.string(), "CrankSliderSpring"));
  for (const char* n : {"last.icf", "last.par", "last.xv"}) EXPECT_TRUE(fs::exists(ModelDir / n)) << n;

  // Reopening discards the values held in memory. The two checks that follow see method 5 and k =
  // 100 again, so a later 0 and 250 can only have come from the saved files.
  Close();
  Open();
  EXPECT_EQ(sim::IntegrationMethod, 5);
  EXPECT_DOUBLE_EQ(K()->Value(), 100);
  TConfigurationRequests r;
  RestoreLastConfiguration(r);
  EXPECT_TRUE(r.DesktopRestored);
  EXPECT_EQ(sim::IntegrationMethod, 0);
  EXPECT_DOUBLE_EQ(sim::ErrorTolerance, 1e-7);
  EXPECT_DOUBLE_EQ(K()->Value(), 250);
  // The subsystem is fetched anew, since ss was obtained from the model closed above.
  EXPECT_DOUBLE_EQ(sim::GetSimSubsystem(1)->xss[1][1], 0.375);
}

TEST_F(ConfigurationSetsModel, TheComparisonListsTheChangedIdentifierByItsFullName) {
  K()->SetValue(250);
  ASSERT_TRUE(SaveLastConfiguration(ModelDir.string(), "CrankSliderSpring"));
  // Puts the model back to 100 while last.par keeps 250, which makes k the single difference.
  K()->SetValue(100);
  const std::vector<TParDifference> list = ConfigurationSteps().CompareWithLastPar((ModelDir / "last.par").string());
  ASSERT_EQ(list.size(), 1u);
  // Searches for a part of the line, so a prefix before "k" is allowed, and the open bracket
  // leaves room for text after the 100.
  EXPECT_NE(list[0].Line.find("k=250 (input.dat=100"), std::string::npos) << list[0].Line;
  ConfigurationSteps().ApplyDifference(list[0]);
  EXPECT_DOUBLE_EQ(K()->Value(), 250);
  // Applying the entry set k to 250, the value in the file, so a second comparison has nothing
  // left to list.
  EXPECT_TRUE(ConfigurationSteps().CompareWithLastPar((ModelDir / "last.par").string()).empty());
}

}  // namespace
