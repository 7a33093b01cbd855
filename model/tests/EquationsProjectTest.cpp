// Equations projects of a model object: the forced choices of added masses,
// the completeness answers, the names of the project, control file and
// library; and the detection of the compilers through keys and files that
// each test writes into a registry store of its own.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/Startup.h"
#include "model/bodies/Body.h"
#include "model/elements/InputOptions.h"
#include "model/object/CompilerDetection.h"
#include "model/object/EquationsProject.h"
#include "model/object/ZQMBSObject.h"
#include "platform/Registry.h"

using namespace zq;
using namespace zq::model;
namespace fs = std::filesystem;

namespace {

// Gives each test a folder of its own under the temporary directory, named by process id, with a
// model "m" whose files are looked for in Root/m. The global InputOptions is swapped for a fresh
// object during the test, because the project name depends on its compiler kind.
class EquationsFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    Root = fs::temp_directory_path() / ("zq_eqproj-" + std::to_string(::getpid()));
    // A folder left by an earlier run with the same process id could hold a library or project
    // file that a test expects to be absent.
    fs::remove_all(Root);
    fs::create_directories(Root / "m");
    Model.SetName("m");
    Model.SetPath(Root.string());
    // The old options must be moved out before the next line assigns new ones, since that
    // assignment would destroy them. TearDown moves them back for the tests that follow in this
    // process.
    fOldOptions = std::move(InputOptions);
    InputOptions = std::make_unique<TInputOptions>();
  }
  void TearDown() override {
    InputOptions = std::move(fOldOptions);
    fs::remove_all(Root);
  }
  // Creates the parent folders first, because an output stream does not create them. The stream is
  // a temporary, so the file is written and closed when the statement ends and the next check sees
  // it.
  static void Put(const fs::path& P, const std::string& Text = "x") {
    fs::create_directories(P.parent_path());
    std::ofstream(P) << Text;
  }

  fs::path Root;
  TZQMBSObject Model;

 private:
  std::unique_ptr<TInputOptions> fOldOptions;
};

TEST_F(EquationsFiles, TheFileNamesFollowLanguageAndCompilerKind) {
  const std::string dir = (Root / "m").string();
  // The control file is named after the model's main identifier.
  const std::string id = Model.GetMainObjectIdentifier();
  // The identifier is part of every expected control file name below, so the test stops here if
  // there is none.
  ASSERT_FALSE(id.empty());
  struct TRow {
    int Language;
    TCCompilerKind Kind;
    std::string Project, Control;
  };
  // The language picks the subfolder and the control file's extension, while the compiler kind
  // changes only the C project's extension: .bcp or .dsw. A language outside the known ones, such
  // as -1 or 5, gives the bare model folder for both names.
  const TRow rows[] = {
      {0, ccBorlandCBuilder, dir + "/Pascal/ZqTask64.dpr", dir + "/Pascal/cl" + id + ".pas"},
      {1, ccBorlandCBuilder, dir + "/C/ZqTask64.bcp", dir + "/C/cl" + id + ".hpp"},
      {1, ccMicrosoftC, dir + "/C/ZqTask64.dsw", dir + "/C/cl" + id + ".hpp"},
      {-1, ccBorlandCBuilder, dir, dir},
      {5, ccMicrosoftC, dir, dir},
  };
  for (const TRow& r : rows) {
    // The language belongs to the model and the compiler kind to the global options, so a row has
    // to set both before asking for the names.
    Model.EquationLanguage = r.Language;
    InputOptions->OpenCinCKind = r.Kind;
    EXPECT_EQ(EquationProjectFileName(Model), r.Project) << r.Language << " " << r.Kind;
    EXPECT_EQ(ControlFileName(Model), r.Control) << r.Language << " " << r.Kind;
  }
  // EquationLanguage is still 5 from the last row, so this also shows that the library name does
  // not depend on a known language.
  EXPECT_EQ(EquationsLibraryFileName(Model), dir + "/ZqTask64.so");
}

TEST_F(EquationsFiles, TheControlFileCountsOnlyWithSymbolicEquationsAndBothFiles) {
  // With language -1 both names are the model folder, which SetUp has created. The answer must
  // still be false, so an existing folder does not pass for the two files.
  Model.EquationLanguage = -1;
  Model.EquationSymbolic = true;
  EXPECT_FALSE(ControlFilePresented(Model));
  Model.EquationLanguage = 0;
  // The language has to be set before this call, as the name is derived from it. With the project
  // file alone the answer stays false.
  Put(EquationProjectFileName(Model));
  EXPECT_FALSE(ControlFilePresented(Model));
  Put(ControlFileName(Model));
  EXPECT_TRUE(ControlFilePresented(Model));
  // Both files stay on disk here, so the change of the answer comes from the flag alone.
  Model.EquationSymbolic = false;
  EXPECT_FALSE(ControlFilePresented(Model));
}

TEST_F(EquationsFiles, NumericEquationsAreAlwaysCompleteAndSymbolicOnesNeedTheBoundLibrary) {
  Model.EquationSymbolic = false;
  // The flag is cleared on purpose: with numeric equations all three answers are true whatever it
  // says, and no library exists yet.
  Model.fEquationsOK = false;
  EXPECT_TRUE(GetEquationsOK(Model));
  EXPECT_TRUE(GetEquationsComplete(Model));
  EXPECT_TRUE(EquationsDllComplete(Model));

  Model.EquationSymbolic = true;
  EXPECT_FALSE(GetEquationsOK(Model));
  EXPECT_FALSE(GetEquationsComplete(Model));
  // The flag is enough for GetEquationsComplete, but EquationsDllComplete also looks for the file,
  // so the two answers differ until ZqTask64.so is written.
  Model.fEquationsOK = true;
  EXPECT_TRUE(GetEquationsComplete(Model));
  EXPECT_FALSE(EquationsDllComplete(Model));
  // A library for another platform is not the one the simulation binds.
  Put(Root / "m" / "ZqTask64.dll");
  EXPECT_FALSE(EquationsDllComplete(Model));
  Put(Root / "m" / "ZqTask64.so");
  EXPECT_TRUE(EquationsDllComplete(Model));

  // An external sub-model with symbolic equations and no library in its
  // folder makes its owner incomplete; numeric or with its library, not.
  auto* sub = new TMBSSubsystem(&Model);
  Model.AddSubsystem("s", sub, ssMBSExternal)->OwnsSubSystem = true;
  sub->SetPath(Root.string());
  sub->ParentPath = Root.string();
  // The sub-model's files are found through ParentPath and ParentName, here Root/Part, and not
  // through the folder of its owner.
  sub->ParentName = "Part";
  sub->EquationSymbolic = true;
  sub->fEquationsOK = true;
  fs::create_directories(Root / "Part");
  EXPECT_EQ(EquationsLibraryFileName(*sub), (Root / "Part" / "ZqTask64.so").string());
  // The owner's own library is still in Root/m from the step above, so this false can only come
  // from the sub-model.
  EXPECT_FALSE(EquationsDllComplete(Model));
  Put(Root / "Part" / "ZqTask64.so");
  EXPECT_TRUE(EquationsDllComplete(Model));
  // The owner's flag is still true and both libraries exist. GetEquationsComplete therefore has to
  // ask the sub-models for their flags too.
  sub->fEquationsOK = false;
  EXPECT_FALSE(GetEquationsComplete(Model));
}

// A sub-model whose library check answers as its test sets it.
class TCheckedSubModel : public TMBSSubsystem {
 public:
  explicit TCheckedSubModel(TObject* Owner) : TMBSSubsystem(Owner) {}
  // Replaces the look at the disk, so a test can set the sub-model's answer apart from the files
  // that exist.
  bool GetDllComplete() override { return Complete; }
  bool Complete = true;
};

// The model object's own answer is the library check: numeric equations
// need no library, symbolic ones the bound library, and each separate
// sub-model answers for itself (a ballast layer needs none).
TEST_F(EquationsFiles, TheModelObjectAnswersWhetherItsLibraryIsComplete) {
  TZQMBSObject& object = Model;
  auto* ballast = new TBallast(&Model);
  Model.AddSubsystem("layer", ballast, ssBallast)->OwnsSubSystem = true;
  // Symbolic equations without a library would make an external sub-model incomplete. The layer is
  // set up this way so that the rows expecting true also prove that it is passed over.
  ballast->EquationSymbolic = true;
  ballast->ParentName = "Layer";
  auto* checked = new TCheckedSubModel(&Model);
  Model.AddSubsystem("part", checked, ssMBSExternal)->OwnsSubSystem = true;
  struct TRow {
    bool Symbolic, Library, SubModelComplete, Expected;
  };
  // The columns are symbolic, library, sub-model complete and expected. The last row is the least
  // obvious: the model is numeric and needs no library, yet it is incomplete because its sub-model
  // says so.
  const TRow rows[] = {
      {false, false, true, true},  {true, false, true, false}, {true, true, true, true},
      {true, true, false, false}, {false, false, false, false},
  };
  for (const TRow& r : rows) {
    Model.EquationSymbolic = r.Symbolic;
    // Removes the library of the row before. Without this the file written for the third row would
    // still be there for the rows after it.
    fs::remove(Root / "m" / "ZqTask64.so");
    if (r.Library) Put(Root / "m" / "ZqTask64.so");
    checked->Complete = r.SubModelComplete;
    EXPECT_EQ(object.GetDllComplete(), r.Expected) << r.Symbolic << r.Library << r.SubModelComplete;
    EXPECT_EQ(EquationsDllComplete(Model), r.Expected);
  }
  // The ballast layer has symbolic equations and no library, and counts as
  // complete.
  EXPECT_TRUE(ballast->GetDllComplete());
  EXPECT_FALSE(fs::exists(Root / "Layer" / "ZqTask64.so"));
}

TEST_F(EquationsFiles, AddedMassesForceSymbolicDirectEquations) {
  TBody* b = Model.AddBody("b");
  // A single entry of the added mass matrix is enough to force both choices.
  b->BodyData()->SetAddedMass(1, 1, "3");
  Model.EquationSymbolic = false;
  // Both fields are set against the forced choice, so the getters have something to correct:
  // symbolic from false to true, and the method from 2 to 0.
  Model.fEquationGenerationMethod = 2;
  EXPECT_TRUE(GetEquationSymbolic(Model));
  EXPECT_EQ(GetEquationGenerationMethod(Model), 0);
  // The forced values are kept.
  EXPECT_TRUE(Model.EquationSymbolic);
  EXPECT_EQ(Model.fEquationGenerationMethod, 0);
  // Only the flag is reset, and no getter is called before saving. The saved text must name direct
  // generation all the same.
  Model.EquationSymbolic = false;
  EXPECT_NE(Model.SaveToString().find(" generation = direct; "), std::string::npos);
}

// ---------------------------------------------------------------- compiler detection

class Compilers : public ::testing::Test {
 protected:
  void SetUp() override {
    Root = fs::temp_directory_path() / ("zq_compilers-" + std::to_string(::getpid()));
    fs::remove_all(Root);
    fs::create_directories(Root / "registry");
    const char* old = ::getenv("ZQ_REGISTRY_DIR");
    fHadOld = old != nullptr;
    // The text is copied because the pointer from getenv may no longer be valid once setenv
    // changes the same variable.
    if (old) fOld = old;
    ::setenv("ZQ_REGISTRY_DIR", (Root / "registry").c_str(), 1);
  }
  void TearDown() override {
    // A variable that was not set before is removed again rather than set to an empty text, since
    // the two states differ for whoever reads it.
    if (fHadOld)
      ::setenv("ZQ_REGISTRY_DIR", fOld.c_str(), 1);
    else
      ::unsetenv("ZQ_REGISTRY_DIR");
    fs::remove_all(Root);
  }
  // A key of the machine hive with a value that names a file (or a folder)
  // that exists when Present.
  std::string Install(const std::string& Key, const std::string& Name, bool Present = true, bool Folder = false) {
    // The counter gives each installation a different path, also when no file is made, so a test
    // can tell from a returned path which installation was chosen.
    const std::string target = (Root / "files" / std::to_string(fCount++)).string() + (Folder ? "" : ".exe");
    if (Present) {
      if (Folder) {
        fs::create_directories(target);
      } else {
        fs::create_directories(Root / "files");
        std::ofstream(target) << "ide";
      }
    }
    platform::TRegistry reg;
    reg.SetRootKey(platform::HKEY_LOCAL_MACHINE);
    // A fatal assertion cannot be used here, because it returns without a value and this method
    // returns a string.
    EXPECT_TRUE(reg.OpenKey(Key, true));
    reg.WriteString(Name, target);
    reg.CloseKey();
    return target;
  }
  std::string Bds(int n, bool Present = true) {
    return Install("\\Software\\Wow6432Node\\Embarcadero\\BDS\\" + std::to_string(n) + ".0", "App", Present);
  }
  std::string Borland(int n, bool Present = true) {
    return Install("\\Software\\Borland\\BDS\\" + std::to_string(n) + ".0", "App", Present);
  }
  std::string Builder(int n, bool Present = true) {
    return Install("\\Software\\Borland\\C++Builder\\" + std::to_string(n) + ".0", "App", Present);
  }
  // ProductDir names a folder and not a program, so the target is created as a directory.
  std::string VisualCpp(int n, bool Present = true) {
    return Install("\\Software\\Microsoft\\VisualStudio\\" + std::to_string(n) + ".0\\Setup\\Microsoft Visual C++",
                   "ProductDir", Present, true);
  }
  static std::vector<std::string> Items(void (*Get)(TStringList&)) {
    TStringList l;
    // The entry put in beforehand must be gone afterwards: the getters have to replace the
    // contents of the list, also when they find nothing.
    l.Add("stale");
    Get(l);
    std::vector<std::string> v;
    for (int i = 0; i < l.Count(); ++i) v.push_back(l[i]);
    return v;
  }

  fs::path Root;

 private:
  bool fHadOld = false;
  std::string fOld;
  int fCount = 0;
};

using TV = std::vector<std::string>;

TEST_F(Compilers, AnEmptyRegistryHasNoCompilers) {
  EXPECT_FALSE(IsBdsInstalled());
  EXPECT_FALSE(IsCppBuilderInstalled());
  EXPECT_FALSE(IsVisualCppInstalled());
  EXPECT_EQ(Items(GetBdsVersions), TV{});
  EXPECT_EQ(GetDefaultDelphiVersion(), "");
  EXPECT_EQ(GetLatestCppBuilderVersion(), "");
  EXPECT_EQ(CountCppBuilderInstallations(), 0);
  TInputOptions options;
  EXPECT_FALSE(options.OpenPASinDelphi);
  EXPECT_FALSE(options.OpenCinC);
}

// One row per product and version range: whether the single installation
// written counts.
TEST_F(Compilers, EachProductCountsOnlyInItsVersionRangeAndWithItsFile) {
  struct TRow {
    const char* What;
    int Version;
    bool Present;
    bool Bds, Builder, Visual;
  };
  // The rows probe the edges of the ranges: BDS counts at 9 and 20 but not at 8 or 21, C++Builder
  // at 4 and 7 but not at 3 or 8, Visual C++ at 5 and 7 but not at 8. A version inside its range
  // with a missing file does not count either.
  const TRow rows[] = {
      {"bds", 9, true, true, false, false},      {"bds", 20, true, true, false, false},
      {"bds", 21, true, false, false, false},    {"bds", 8, true, false, false, false},
      {"bds", 15, false, false, false, false},   {"builder", 4, true, false, true, false},
      {"builder", 7, true, false, true, false},  {"builder", 3, true, false, false, false},
      {"builder", 8, true, false, false, false}, {"builder", 5, false, false, false, false},
      {"visual", 5, true, false, false, true},   {"visual", 7, true, false, false, true},
      {"visual", 8, true, false, false, false},  {"visual", 6, false, false, false, false},
  };
  for (const TRow& r : rows) {
    // Each row starts from an empty store, otherwise an installation of an earlier row would still
    // count.
    fs::remove_all(Root / "registry");
    fs::create_directories(Root / "registry");
    const std::string what = r.What;
    if (what == "bds") Bds(r.Version, r.Present);
    if (what == "builder") Builder(r.Version, r.Present);
    if (what == "visual") VisualCpp(r.Version, r.Present);
    const std::string label = what + " " + std::to_string(r.Version) + (r.Present ? "" : " missing");
    EXPECT_EQ(IsBdsInstalled(), r.Bds) << label;
    EXPECT_EQ(IsCppBuilderInstalled(), r.Builder) << label;
    EXPECT_EQ(IsVisualCppInstalled(), r.Visual) << label;
    const std::string v = std::to_string(r.Version) + ".0";
    // The question for one given version knows no range. C++Builder 3.0 and 8.0 with their files
    // are installed here, although IsCppBuilderInstalled says no for both.
    if (what == "builder") EXPECT_EQ(IsCppBuilderVersionInstalled(v), r.Present) << label;
    if (what == "visual") EXPECT_EQ(IsVisualCppVersionInstalled(v), r.Present) << label;
  }
}

TEST_F(Compilers, TheVersionListsAndTheDefaultDelphiVersion) {
  // Embarcadero 21.0 alone is outside the range that tells an installation.
  Bds(21);
  EXPECT_FALSE(IsBdsInstalled());
  EXPECT_EQ(Items(GetBdsVersions), TV{});

  Bds(12);
  Bds(15);
  EXPECT_TRUE(IsBdsInstalled());
  // Once a version inside the range is installed, 21.0 is listed as well, although it alone gave
  // an empty list above. The order is ascending and not that of writing.
  EXPECT_EQ(Items(GetBdsVersions), (TV{"12.0", "15.0", "21.0"}));
  // The newest Embarcadero key up to 20.0 is 15.0.
  EXPECT_EQ(Items(GetLatestBdsVersions), TV{"15.0"});
  EXPECT_EQ(Items(GetBorlandBdsVersions), TV{});
  EXPECT_EQ(GetDefaultDelphiVersion(), "15.0");

  // A newer key without its program hides the older ones from the latest
  // list: the Borland version then decides.
  Bds(18, false);
  // Both Borland keys have their program, but only 7.0 appears in the list below; 3.0 is left out.
  Borland(7);
  Borland(3);
  EXPECT_EQ(Items(GetLatestBdsVersions), TV{});
  EXPECT_EQ(Items(GetBorlandBdsVersions), TV{"7.0"});
  EXPECT_EQ(GetDefaultDelphiVersion(), "7.0");
  EXPECT_TRUE(IsBorlandBdsVersionInstalled("7.0"));
  EXPECT_FALSE(IsBorlandBdsVersionInstalled("6.0"));

  Builder(5);
  Builder(6);
  // Unlike the newest BDS key above, a C++Builder key without its program hides nothing: 6.0
  // remains the latest and the count is 2.
  Builder(7, false);
  VisualCpp(6);
  EXPECT_EQ(Items(GetCppBuilderVersions), (TV{"5.0", "6.0"}));
  EXPECT_EQ(GetLatestCppBuilderVersion(), "6.0");
  EXPECT_EQ(CountCppBuilderInstallations(), 2);
  EXPECT_EQ(Items(GetVisualCppVersions), TV{"6.0"});
  // The options start from what is installed.
  TInputOptions options;
  EXPECT_TRUE(options.OpenPASinDelphi);
  EXPECT_EQ(options.OpenPASinDelphiVersion, "7.0");
  EXPECT_TRUE(options.OpenCinC);
  EXPECT_EQ(options.OpenCinCVersion, "6.0");
}

TEST_F(Compilers, TheBuilderAndVisualListsNeedADelphiInstallation) {
  Builder(5);
  VisualCpp(5);
  // The plain question is answered from the product's own keys, while the lists stay empty without
  // Delphi. The count follows the list, so it is 0 here.
  EXPECT_TRUE(IsCppBuilderInstalled());
  EXPECT_EQ(Items(GetCppBuilderVersions), TV{});
  EXPECT_EQ(Items(GetVisualCppVersions), TV{});
  EXPECT_EQ(CountCppBuilderInstallations(), 0);
}

TEST_F(Compilers, TheIdePaths) {
  TInputOptions options;
  options.OpenPASinDelphi = false;
  options.OpenCinC = false;
  EXPECT_EQ(GetDelphiIdePath(options), "");
  EXPECT_EQ(GetCppBuilderIdePath(options), "");
  EXPECT_EQ(GetVisualCppIdePath(options), "");

  options.OpenPASinDelphi = true;
  options.OpenCinC = true;
  // With the options on and nothing installed, the Delphi and C++Builder paths are still a pair of
  // quotes, so a caller cannot test them for emptiness to learn that the program is missing.
  EXPECT_EQ(GetDelphiIdePath(options), "\"\"");
  EXPECT_EQ(GetCppBuilderIdePath(options), "\"\"");
  EXPECT_EQ(GetVisualCppIdePath(options), "");

  const std::string bds12 = Bds(12);
  EXPECT_EQ(GetDelphiIdePath(options), "\"" + bds12 + "\"");
  // The search stops at the newest key, whether its program is there or not.
  Bds(16, false);
  // Version 12.0 still has its program, but 16.0 is newer and is the one looked at.
  EXPECT_EQ(GetDelphiIdePath(options), "\"\"");

  const std::string b4 = Builder(4);
  const std::string b6 = Builder(6);
  options.OpenCinCVersion = "";
  EXPECT_EQ(GetCppBuilderIdePath(options), "\"" + b6 + "\"");
  // A version named in the options wins over a newer installation: 4.0 is taken although 6.0 is
  // there.
  options.OpenCinCVersion = "4.0";
  EXPECT_EQ(GetCppBuilderIdePath(options), "\"" + b4 + "\"");

  const std::string msdev = Install("\\Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\msdev.exe", "");
  // This path comes back without quotes, unlike the other two.
  EXPECT_EQ(GetVisualCppIdePath(options), msdev);
}

}  // namespace
