// The library wizard without its windows: the parameter list's texts, the
// working copy that only OK and Apply put back, the list's commands, and bad
// input refused with nothing changed.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/tests/BaseTestSupport.h"
#include "model/data/DataItems.h"
#include "model/elements/Identifiers.h"
#include "model/object/ZQMBSObject.h"
#include "modules/extlibs/LibraryWizard.h"
#include "modules/extlibs/SimFile.h"
#include "modules/extlibs/SimulLibrary.h"
#include "platform/rtl/Format.h"
#include "results/VariableInfo.h"
#include "sim/core/MainObject.h"

using namespace zq;
using namespace zq::modules::extlibs;
namespace fs = std::filesystem;

namespace {

std::string Lib(const std::string& Name) { return std::string(ZQ_EQLIB_DIR) + "/" + Name + ".so"; }

std::string FileBytes(const fs::path& File) {
  std::ifstream in(File, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class LibraryWizard : public zq::testing::BaseTest {
 protected:
  void SetUp() override {
    BaseTest::SetUp();
    LoadShippedStrings();
    base::MessageLog = std::make_unique<TStringList>();
    base::BatchMode = true;
    sim::SimulationErrorCode = 0;
    fTop.SetName("top");
    fTop.IdentifierList->AddIdentifier("mass", 10, true, model::posLast, "");
    fTop.IdentifierList->AddIdentifier("force", 0, true, model::posLast, "");
    fTop.IdentifierList->RefreshNumeric();
    fOldModel = model::SimulationDataServices.ModelObject;
    model::SimulationDataServices.ModelObject = [this] { return &fTop; };
    InstallExternalLibraryClass();
  }
  void TearDown() override {
    model::SimulationDataServices.ModelObject = fOldModel;
    sim::NewLibraryClass = nullptr;
    sim::SimulationErrorCode = 0;
    base::MessageLog.reset();
    BaseTest::TearDown();
  }
  bool Logged(const std::string& Text) const {
    for (int i = 0; i < base::MessageLog->Count(); ++i)
      if ((*base::MessageLog)[i].find(Text) != std::string::npos) return true;
    return false;
  }
  // A list with the PD controller: Kp a number, Kd bound to mass.
  TSimulExternalLibrary* AddController(sim::TSimulExternalLibraryList& List) {
    auto* lib = static_cast<TSimulExternalLibrary*>(List.NewLibrary("pd"));
    EXPECT_TRUE(lib->LoadZQLibrary(Lib("ext_pd")));
    lib->ParameterValues = {2.5, 0.0};
    lib->ParameterUseValues = {true, false};
    lib->ParametersAssignedWith = {"", "mass"};
    lib->SetOutputParameters(0, "force");
    return lib;
  }

  model::TZQMBSObject fTop;
  std::function<model::TZQCustomObject*()> fOldModel;
};

}  // namespace

// The parameter list's lines: a number; an identifier with its value in
// brackets; a parameter bound to nothing; a library without parameters; no
// library. Values with at most 15 significant digits.
TEST_F(LibraryWizard, ParameterLinesShowNumbersAndIdentifiersWithTheirValues) {
  sim::TSimulExternalLibraryList list;
  TSimulExternalLibrary* lib = AddController(list);
  lib->LoadParameterValues();
  EXPECT_EQ(ParameterItemText(lib, 0), "Kp = 2.5");
  EXPECT_EQ(ParameterItemText(lib, 1), "Kd = mass [10]");

  const std::string undefined = base::LocalisedStrings(722);
  lib->ParametersAssignedWith[1].clear();
  lib->ParameterValues[1] = 0.75;
  EXPECT_EQ(ParameterItemText(lib, 1), "Kd = " + undefined + " [0.75]");
  lib->ParameterUseValues[0] = true;
  lib->ParameterValues[0] = 1.0 / 3.0;
  EXPECT_EQ(ParameterItemText(lib, 0), "Kp = 0.333333333333333");
  lib->ParameterValues[0] = -1e-20;
  EXPECT_EQ(ParameterItemText(lib, 0), "Kp = -1E-20");

  auto* none = static_cast<TSimulExternalLibrary*>(list.NewLibrary("states"));
  ASSERT_TRUE(none->LoadZQLibrary(Lib("sim_states3")));
  EXPECT_EQ(ParameterItemText(none, 0), undefined);
  EXPECT_EQ(ParameterItemText(nullptr, 0), "");
}

// The wizard edits a copy: the program's list changes with Apply only, and
// a wizard closed without it leaves the list's ".sim" byte for byte.
TEST_F(LibraryWizard, OnlyApplyPutsTheCopyBack) {
  sim::TSimulExternalLibraryList program;
  AddController(program);
  const fs::path before = fs::path(Home.Dir) / "before.sim";
  SaveSimFile(program, before.string());
  {
    TLibraryWizard w(&program);
    ASSERT_EQ(w.Count(), 1);
    EXPECT_FALSE(w.Modified());
    // The copy writes the same records as the original.
    const fs::path copy = fs::path(Home.Dir) / "copy.sim";
    w.SaveConfiguration(copy.string());
    EXPECT_EQ(FileBytes(copy), FileBytes(before));
    EXPECT_TRUE(w.SetParameterNumber(0, 1, "7"));
    w.SetOutputNegative(0, 0, true);
    w.AddLibrary();
    w.RenameLibrary(0, "controller");
    EXPECT_TRUE(w.Modified());
    EXPECT_EQ(program.Count(), 1);
    EXPECT_EQ(program.GetLibrary(0)->Caption(), "pd");
  }
  const fs::path after = fs::path(Home.Dir) / "after.sim";
  SaveSimFile(program, after.string());
  EXPECT_EQ(FileBytes(after), FileBytes(before));

  TLibraryWizard w(&program);
  ASSERT_TRUE(w.SetParameterNumber(0, 1, "7"));
  w.SetOutputNegative(0, 0, true);
  w.RenameLibrary(0, "controller");
  w.Apply();
  EXPECT_FALSE(w.Modified());
  ASSERT_EQ(program.Count(), 1);
  auto* lib = static_cast<TSimulExternalLibrary*>(program.GetLibrary(0));
  EXPECT_EQ(lib->Caption(), "controller");
  EXPECT_TRUE(lib->DllLoaded());
  EXPECT_EQ(lib->ParameterValues, (std::vector<double>{2.5, 7.0}));
  EXPECT_EQ(lib->ParameterUseValues, (std::vector<bool>{true, true}));
  EXPECT_EQ(lib->OutputMultipliers[0], -1.0);
  EXPECT_EQ(lib->OutputParameters[0], (std::vector<std::string>{"force"}));
  // The copy lives on its own: the wizard's list is another list.
  EXPECT_NE(w.Library(0), lib);
}

// Add, duplicate, rename, delete, delete all, all on and all off.
TEST_F(LibraryWizard, TheListsCommands) {
  TLibraryWizard w(nullptr);
  EXPECT_EQ(w.Count(), 0);
  TSimulExternalLibrary* a = w.AddLibrary();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->Caption(), base::LocalisedStrings(905) + " 1");
  EXPECT_FALSE(a->DllLoaded());
  ASSERT_EQ(w.LoadLibraryFile(0, Lib("ext_pd")), a);
  EXPECT_EQ(a->InputCount(), 2);
  ASSERT_TRUE(w.SetParameterNumber(0, 0, " 4.5 "));
  TSimulExternalLibrary* b = w.DuplicateLibrary(0);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->Caption(), base::LocalisedStrings(905) + " 2");
  EXPECT_EQ(b->Filename(), Lib("ext_pd"));
  EXPECT_EQ(b->ParameterValues[0], 4.5);
  EXPECT_EQ(w.DuplicateLibrary(5), nullptr);
  EXPECT_TRUE(w.RenameLibrary(1, " copy "));
  EXPECT_EQ(b->Caption(), "copy");
  EXPECT_FALSE(w.RenameLibrary(1, "  "));
  EXPECT_EQ(b->Caption(), "copy");

  w.SetAllActive(false);
  EXPECT_FALSE(w.Library(0)->Active());
  EXPECT_FALSE(w.Library(1)->Active());
  w.SetAllActive(true);
  EXPECT_TRUE(w.Library(0)->Active());
  EXPECT_TRUE(w.Library(1)->Active());

  w.DeleteLibrary(0);
  ASSERT_EQ(w.Count(), 1);
  EXPECT_EQ(w.Library(0)->Caption(), "copy");
  w.DeleteAllLibraries();
  EXPECT_EQ(w.Count(), 0);
}

// A file that is no usable library: the load's messages, and nothing added
// or changed. A value that is not a number is refused and the old one kept.
// An identifier that does not exist is reported and dropped.
TEST_F(LibraryWizard, BadInputChangesNothing) {
  sim::TSimulExternalLibraryList program;
  AddController(program);
  TLibraryWizard w(&program);
  const fs::path text = fs::path(Home.Dir) / "notes.so";
  std::ofstream(text) << "not a library";
  base::MessageLog->Clear();
  EXPECT_EQ(w.LoadLibraryFile(-1, text.string()), nullptr);
  EXPECT_EQ(w.Count(), 1);
  EXPECT_GE(base::MessageLog->Count(), 1);
  EXPECT_TRUE(Logged(text.string()));
  // Over the loaded library: it keeps its file and its settings.
  EXPECT_EQ(w.LoadLibraryFile(0, text.string()), nullptr);
  EXPECT_TRUE(w.Library(0)->DllLoaded());
  EXPECT_EQ(w.Library(0)->Filename(), Lib("ext_pd"));
  EXPECT_EQ(w.Library(0)->ParameterValues[0], 2.5);
  EXPECT_EQ(w.LoadLibraryFile(0, (fs::path(Home.Dir) / "missing.so").string()), nullptr);
  EXPECT_EQ(w.Count(), 1);

  struct TCase {
    const char* Text;
    bool Accepted;
    double Value;
  };
  const TCase cases[] = {{"3", true, 3},       {"-1.25e2", true, -125}, {"1,5", false, 0}, {"abc", false, 0},
                         {"", false, 0},       {"2x", false, 0},        {"nan", false, 0}, {"inf", false, 0},
                         {" 0.5 ", true, 0.5}};
  for (const TCase& c : cases) {
    base::MessageLog->Clear();
    const double old = w.Library(0)->ParameterValues[0];
    EXPECT_EQ(w.SetParameterNumber(0, 0, c.Text), c.Accepted) << c.Text;
    EXPECT_EQ(w.Library(0)->ParameterValues[0], c.Accepted ? c.Value : old) << c.Text;
    EXPECT_EQ(base::MessageLog->Count(), c.Accepted ? 0 : 1) << c.Text;
    const double oldOff = w.Library(0)->OutputArrayWhenTurnedOff[0];
    EXPECT_EQ(w.SetOutputTurnOffValue(0, 0, c.Text), c.Accepted) << c.Text;
    EXPECT_EQ(w.Library(0)->OutputArrayWhenTurnedOff[0], c.Accepted ? c.Value : oldOff) << c.Text;
  }
  base::MessageLog->Clear();
  EXPECT_TRUE(w.SetParameterNumber(0, 0, "2.5"));

  // Identifiers: the output drops the unknown name (1488), the parameter
  // stays bound to mass.
  base::MessageLog->Clear();
  w.SetOutputIdentifiers(0, 0, "force, nosuch");
  EXPECT_EQ(w.Library(0)->OutputParameters[0], (std::vector<std::string>{"force"}));
  EXPECT_TRUE(Logged(Format(base::LocalisedStrings(1488), {"pd", "nosuch", "force"})));
  base::MessageLog->Clear();
  EXPECT_FALSE(w.SetParameterIdentifier(0, 1, "nosuch"));
  EXPECT_TRUE(Logged(Format(base::LocalisedStrings(NoParameterIdentifierText), {"pd", "nosuch", "Kd"})));
  EXPECT_EQ(w.Library(0)->ParametersAssignedWith[1], "mass");
  EXPECT_FALSE(w.Library(0)->ParameterUseValues[1]);
  EXPECT_TRUE(w.SetParameterIdentifier(0, 0, "force"));
  EXPECT_EQ(ParameterItemText(w.Library(0), 0), "Kp = force [0]");
}

// The signs of inputs and outputs, and an input fed by a copy of a variable.
TEST_F(LibraryWizard, InputsTakeCopiesAndSignsFlip) {
  TLibraryWizard w(nullptr);
  ASSERT_NE(w.LoadLibraryFile(-1, Lib("ext_pd")), nullptr);
  results::TVariableInfo v(nullptr);
  EXPECT_TRUE(w.ConnectInput(0, 1, v));
  EXPECT_FALSE(w.ConnectInput(0, 2, v));
  ASSERT_NE(w.Library(0)->GetVariable(1), nullptr);
  EXPECT_NE(w.Library(0)->GetVariable(1), &v);
  EXPECT_EQ(w.Library(0)->GetVariable(0), nullptr);
  w.SetInputNegative(0, 1, true);
  EXPECT_TRUE(w.InputNegative(0, 1));
  EXPECT_EQ(w.Library(0)->InputMultipliers[1], -1.0);
  w.SetOutputNegative(0, 0, true);
  EXPECT_TRUE(w.OutputNegative(0, 0));
  w.SetOutputNegative(0, 0, false);
  EXPECT_FALSE(w.OutputNegative(0, 0));
  w.DisconnectInput(0, 1);
  EXPECT_EQ(w.Library(0)->GetVariable(1), nullptr);
}
