// A user library in a run: its inputs, outputs into identifiers, states and
// stored variables, and the list's ".sim" records written and read back.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/tests/BaseTestSupport.h"
#include "model/data/DataItems.h"
#include "model/elements/Identifiers.h"
#include "model/object/ZQMBSObject.h"
#include "modules/extlibs/SimFile.h"
#include "modules/extlibs/SimulLibrary.h"
#include "platform/rtl/Format.h"
#include "results/VariableInfo.h"
#include "sim/core/MainObject.h"
#include "sim/integration/driver/IntegrationDriver.h"

using namespace zq;
using namespace zq::modules::extlibs;
namespace fs = std::filesystem;

namespace {

std::string Lib(const std::string& Name) { return std::string(ZQ_EQLIB_DIR) + "/" + Name + ".so"; }

std::vector<std::string> FileLines(const fs::path& File) {
  std::vector<std::string> lines;
  std::ifstream in(File);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

std::string FileBytes(const fs::path& File) {
  std::ifstream in(File, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A variable of a fixed value.
class TFixedVariable : public results::TVariableInfo {
 public:
  explicit TFixedVariable(double Value) : results::TVariableInfo(nullptr), fValue(Value) {}
  double CurrentValue() const override { return fValue; }
  double fValue;
};

class ExtLibraryRun : public zq::testing::BaseTest {
 protected:
  void SetUp() override {
    BaseTest::SetUp();
    LoadShippedStrings();
    base::MessageLog = std::make_unique<TStringList>();
    base::BatchMode = true;
    sim::SimulationErrorCode = 0;
    sim::ModelTime = 0;
    fCallLog = fs::path(Home.Dir) / "calls.log";
    setenv("ZQ_FIXTURE_CALL_LOG", fCallLog.c_str(), 1);
    fTop.SetName("top");
    for (const char* n : {"a", "b", "c", "kp"}) fIds.push_back(fTop.IdentifierList->AddIdentifier(n, 0, true, model::posLast, ""));
    fTop.IdentifierList->RefreshNumeric();
    fOldModel = model::SimulationDataServices.ModelObject;
    model::SimulationDataServices.ModelObject = [this] { return &fTop; };
    InstallExternalLibraryClass();
  }
  void TearDown() override {
    model::SimulationDataServices.ModelObject = fOldModel;
    sim::NewLibraryClass = nullptr;
    unsetenv("ZQ_FIXTURE_CALL_LOG");
    sim::SimulationErrorCode = 0;
    base::MessageLog.reset();
    BaseTest::TearDown();
  }
  std::vector<std::string> Calls() { return FileLines(fCallLog); }
  void ForgetCalls() { fs::remove(fCallLog); }
  double Id(const char* Name) { return fTop.IdentifierList->FindByName(Name)->Value(); }

  fs::path fCallLog;
  model::TZQMBSObject fTop;
  std::vector<model::TIdentifier*> fIds;
  std::function<model::TZQCustomObject*()> fOldModel;
};

}  // namespace

// Stored variables go back to the library before each evaluation, and each
// accepted step calls SetStoredVars, StepConfirmed, GetStoredVars in order.
TEST_F(ExtLibraryRun, StoredVariablesTravelWithEveryCall) {
  sim::TSimulExternalLibraryList list;
  auto* lib = static_cast<TSimulExternalLibrary*>(list.NewLibrary("st"));
  ASSERT_TRUE(lib->LoadZQLibrary(Lib("ext_stored")));
  ForgetCalls();
  list.StartIntegration();
  EXPECT_EQ(lib->NumStoredVars(), 2);
  // The fixture counts its GetStoredVars calls in the second value.
  EXPECT_EQ(lib->StoredVars(), (std::vector<double>{0, 1}));
  list.Calculate();
  EXPECT_EQ(lib->StoredVars(), (std::vector<double>{0, 2}));
  list.StepConfirmed();
  EXPECT_EQ(lib->StoredVars(), (std::vector<double>{0, 3}));
  // The run's start also hands the parameters over; an evaluation hands
  // them over before the stored variables.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"Initialize", "GetStoredVars", "SetParameters", "SetParameters",
                                               "SetStoredVars", "GetY", "GetStoredVars", "SetStoredVars",
                                               "StepConfirmed", "GetStoredVars"}));
  list.StopIntegration();
  EXPECT_EQ(Calls().back(), "Terminate");
}

// Inputs times their signs, outputs into identifiers: switched off, an
// output's name that names no identifier, an inactive library.
TEST_F(ExtLibraryRun, InputsAndOutputsPassThroughVariablesAndIdentifiers) {
  sim::TSimulExternalLibraryList list;
  auto* lib = static_cast<TSimulExternalLibrary*>(list.NewLibrary("g"));
  ASSERT_TRUE(lib->LoadZQLibrary(Lib("ext_min")));
  lib->SetVariable(0, new TFixedVariable(2.5));
  lib->InputMultipliers[0] = -1.0;
  // Output 0 (2 u0) goes to a and c; "nosuch" names no identifier and is
  // dropped with text 1488. Output 1 (P1 = 1.5) goes to b, negated.
  lib->SetOutputParameters(0, "a, nosuch ,c");
  EXPECT_EQ(lib->OutputParameters[0], (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(base::MessageLog->Count(), 1);
  lib->SetOutputParameters(1, "b");
  lib->OutputMultipliers[1] = -1.0;
  list.StartIntegration();
  list.Calculate();
  EXPECT_EQ(lib->GetVariableValue(sim::ioInput, 0), -2.5);
  EXPECT_EQ(lib->GetVariableValue(sim::ioInput, 1), 0.0);  // no variable
  EXPECT_EQ(lib->GetVariableValue(sim::ioOutput, 0), -5.0);
  EXPECT_EQ(lib->GetVariableValue(sim::ioOutput, 7), 0.0);
  EXPECT_EQ(list.GetVariableValue("g", sim::ioOutput, 0), -5.0);
  EXPECT_EQ(Id("a"), -5.0);
  EXPECT_EQ(Id("c"), -5.0);
  EXPECT_EQ(Id("b"), -1.5);
  EXPECT_EQ(Id("kp"), 0.0);

  // Output 0 switched off: its turned-off value.
  lib->SetOutputActive(0, false);
  lib->OutputArrayWhenTurnedOff[0] = 4.0;
  list.Calculate();
  EXPECT_EQ(Id("a"), 4.0);
  EXPECT_EQ(Id("b"), -1.5);

  // The library switched off beside an active one: its turned-off values
  // times the multipliers, and no call.
  auto* other = static_cast<TSimulExternalLibrary*>(list.NewLibrary("o"));
  ASSERT_TRUE(other->LoadZQLibrary(Lib("sim_full")));
  lib->SetActive(false);
  lib->OutputArrayWhenTurnedOff[1] = 3.0;
  ForgetCalls();
  list.Calculate();
  EXPECT_EQ(Id("a"), 4.0);
  EXPECT_EQ(Id("b"), -3.0);
  for (const std::string& c : Calls()) EXPECT_NE(c, "GetY X");
}

// State variables: a "SIM_" library without states gets no X and no GetDX;
// a library with 2 states after one with 3 reads and writes elements 3, 4.
TEST_F(ExtLibraryRun, StatesAreReadAndDerivedAtTheLibrarysShift) {
  sim::TSimulExternalLibraryList list;
  auto* none = static_cast<TSimulExternalLibrary*>(list.NewLibrary("none"));
  ASSERT_TRUE(none->LoadZQLibrary(Lib("sim_full")));
  auto* three = static_cast<TSimulExternalLibrary*>(list.NewLibrary("three"));
  ASSERT_TRUE(three->LoadZQLibrary(Lib("sim_states3")));
  auto* osc = static_cast<TSimulExternalLibrary*>(list.NewLibrary("osc"));
  ASSERT_TRUE(osc->LoadZQLibrary(Lib("sim_osc")));
  osc->ParameterValues[0] = 2.0;  // omega
  EXPECT_EQ(list.GetCoordShift(osc), 3);
  EXPECT_EQ(list.TotalStateVarCount(), 5);
  list.UpdateEquationSet();
  double coords[5] = {10, 20, 30, 0.5, -0.25};
  list.FirstCoordPointer = coords;
  list.FirstCoordCount = 5;
  ForgetCalls();
  list.Calculate();
  const double* dx = list.GetFirstDerivPointer();
  ASSERT_NE(dx, nullptr);
  // s' = v, v' = -omega^2 (s + 1).
  EXPECT_EQ(std::vector<double>(dx, dx + 5), (std::vector<double>{1, 2, 3, -0.25, -4.0 * 1.5}));
  EXPECT_EQ(osc->X(), (std::vector<double>{0.5, -0.25}));
  EXPECT_EQ(osc->GetVariableValue(sim::ioOutput, 0), 1.5);
  const std::vector<std::string> calls = Calls();
  // The library without states: GetY with X null and no GetDX.
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[1], "GetY");
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "GetDX"), 2);
}

// A set's ".sim" written, read back and written again is the same file; an
// empty list deletes it.
TEST_F(ExtLibraryRun, TheSimFileReadsBackTheSame) {
  sim::TSimulExternalLibraryList list;
  auto* lib = static_cast<TSimulExternalLibrary*>(list.NewLibrary("pd"));
  ASSERT_TRUE(lib->LoadZQLibrary(Lib("ext_pd")));
  lib->SetOutputParameters(0, "a, c");
  lib->OutputArrayWhenTurnedOff[0] = 0.125;
  lib->OutputMultipliers[0] = -1;
  lib->fOutputActive[0] = false;
  lib->ParameterValues = {2.5, 1e-20};
  lib->ParameterUseValues = {true, false};
  lib->ParametersAssignedWith = {"", "kp"};
  lib->InputMultipliers[1] = -1;
  auto* second = static_cast<TSimulExternalLibrary*>(list.NewLibrary("second"));
  ASSERT_TRUE(second->LoadZQLibrary(Lib("ext_min")));
  second->SetActive(false);

  const fs::path file = fs::path(Home.Dir) / "set.sim";
  SaveSimFile(list, file.string());
  const std::vector<std::string> expected = {
      "with main;",
      "with simulink;",
      "  filename=" + Lib("ext_pd") + ";",
      "  caption=\"pd\";",
      "  modelname=\"fixture ext\";",
      "  inputcount=2;",
      "  outputcount=1;",
      "  statevarcount=0;",
      "  statevarcountdisc=0;",
      "  active=true;",
      "  with outputitem;",
      "    index=0;",
      "    active=false;",
      "    parameters=\"a, c\";",
      "    turnoffvalue=0.125;",
      "    negative=true;",
      "  with simparam;",
      "    index=0;",
      "    usevalue=true;",
      "    value=2.5;",
      "  with simparam;",
      "    index=1;",
      "    usevalue=false;",
      "    parameter=\"kp\";",
      "with simulink;",
      "  filename=" + Lib("ext_min") + ";",
      "  caption=\"second\";",
      "  modelname=\"fixture ext\";",
      "  inputcount=3;",
      "  outputcount=2;",
      "  statevarcount=0;",
      "  statevarcountdisc=0;",
      "  active=false;",
      // Parameters pass their numbers from the load on.
      "  with simparam;",
      "    index=0;",
      "    usevalue=true;",
      "    value=1.5;",
      "  with simparam;",
      "    index=1;",
      "    usevalue=true;",
      "    value=-2;",
      "with end;",
  };
  std::vector<std::string> lines = FileLines(file);
  for (std::string& l : lines)
    if (!l.empty() && l.back() == '\r') l.pop_back();
  ASSERT_EQ(lines.size(), expected.size());
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], expected[i]) << i;

  sim::TSimulExternalLibraryList read;
  ReadSimFile(read, file.string());
  ASSERT_EQ(read.Count(), 2);
  auto* back = static_cast<TSimulExternalLibrary*>(read.GetLibrary(0));
  EXPECT_EQ(back->Caption(), "pd");
  EXPECT_TRUE(back->DllLoaded());
  EXPECT_EQ(back->OutputMultipliers[0], -1.0);
  EXPECT_EQ(back->InputMultipliers[1], 1.0);  // no variable: not written
  EXPECT_FALSE(read.GetLibrary(1)->Active());
  EXPECT_TRUE(read.GetLibrary(1)->DllLoaded());
  const fs::path again = fs::path(Home.Dir) / "again.sim";
  SaveSimFile(read, again.string());
  EXPECT_EQ(FileBytes(again), FileBytes(file));

  sim::TSimulExternalLibraryList empty;
  SaveSimFile(empty, again.string());
  EXPECT_FALSE(fs::exists(again));
}

// A library whose file is gone: 1756 and 906, and its records are written
// back byte for byte at their place; the libraries after it are read.
TEST_F(ExtLibraryRun, AMissingLibraryKeepsItsRecords) {
  const fs::path dir = fs::path(Home.Dir) / "model";
  fs::create_directories(dir);
  fs::copy_file(Lib("ext_min"), dir / "gone.so");
  sim::TSimulExternalLibraryList list;
  auto* a = static_cast<TSimulExternalLibrary*>(list.NewLibrary("gone"));
  ASSERT_TRUE(a->LoadZQLibrary((dir / "gone.so").string()));
  a->SetOutputParameters(1, "b");
  auto* b = static_cast<TSimulExternalLibrary*>(list.NewLibrary("kept"));
  ASSERT_TRUE(b->LoadZQLibrary(Lib("sim_full")));
  const fs::path file = dir / "last.sim";
  SaveSimFile(list, file.string());
  const std::string before = FileBytes(file);
  list.Clear();
  fs::remove(dir / "gone.so");

  base::MessageLog->Clear();
  sim::TSimulExternalLibraryList read;
  ReadSimFile(read, file.string());
  ASSERT_EQ(read.Count(), 2);
  EXPECT_FALSE(read.GetLibrary(0)->DllLoaded());
  EXPECT_FALSE(read.GetLibrary(0)->Active());
  EXPECT_TRUE(read.GetLibrary(1)->DllLoaded());
  ASSERT_GE(base::MessageLog->Count(), 2);
  const std::string err = base::LocalisedStrings(871) + " ";
  EXPECT_EQ((*base::MessageLog)[0], err + Format(base::LocalisedStrings(1756), {(dir / "gone.so").string()}));
  EXPECT_EQ((*base::MessageLog)[1], err + Format(base::LocalisedStrings(906), {(dir / "gone.so").string()}));
  SaveSimFile(read, file.string());
  EXPECT_EQ(FileBytes(file), before);
}

// Bad input: an unknown key (7) or record (8) stops reading with text 347,
// keeping the libraries read before; a bad Boolean is error 1; item indices
// out of range warn and the item is skipped, a parameter index below 0 too.
TEST_F(ExtLibraryRun, BadRecordsStopReadingWithTheirError) {
  const std::string lib = "with simulink;\n  filename=" + Lib("ext_pd") + ";\n  caption=\"pd\";\n";
  struct Case {
    std::string text;
    int libraries;
    std::string error;  // the statement after text 347; empty: none
    int line;           // its line in the file
    std::vector<int> warnings;
  } cases[] = {
      {"with main;\nwith end;\n", 0, "", 0, {}},
      {"with main;\n" + lib + "  colour=3;\nwith end;\n", 1, "colour=3", 5, {}},
      {"with main;\n" + lib + "with trailer;\n" + lib + "with end;\n", 1, "with trailer", 5, {}},
      {"with main;\n" + lib + "  active=maybe;\nwith end;\n", 1, "active=maybe", 5, {}},
      {"with main;\n" + lib + "  with outputitem;\n    index=1;\n    negative=true;\n  with inputitem;\n    index=-1;\n" +
           "    negative=true;\n  with simparam;\n    index=-1;\n    usevalue=false;\n" + lib + "with end;\n",
       2, "", 0, {1767, 1769}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const fs::path file = fs::path(Home.Dir) / "bad.sim";
    std::ofstream(file) << c.text;
    base::MessageLog->Clear();
    sim::TSimulExternalLibraryList read;
    read.NewLibrary("before");
    ReadSimFile(read, file.string());
    EXPECT_EQ(read.Count(), c.libraries);
    std::vector<std::string> expected;
    for (int w : c.warnings)
      expected.push_back(base::LocalisedStrings(872) + " " +
                         Format(base::LocalisedStrings(w), {"pd", file.string(), Lib("ext_pd")}));
    if (!c.error.empty())
      expected.push_back(base::LocalisedStrings(871) + " " + base::LocalisedStrings(347) + c.error + "\n" +
                         file.string() + ", line " + std::to_string(c.line));
    std::vector<std::string> got;
    for (int i = 0; i < base::MessageLog->Count(); ++i) got.push_back((*base::MessageLog)[i]);
    EXPECT_EQ(got, expected);
    if (c.libraries == 2) {
      auto* first = static_cast<TSimulExternalLibrary*>(read.GetLibrary(0));
      EXPECT_EQ(first->OutputMultipliers[0], 1.0);
      EXPECT_EQ(first->InputMultipliers, (std::vector<double>{1, 1}));
      EXPECT_EQ(first->ParameterUseValues, (std::vector<bool>{true, true}));
    }
  }
}

// The inputs' variable records read whole in a process whose start-up
// registered no variable kinds (the reader needs them and makes sure of
// them): every input keeps its variable, the file is written back byte for
// byte. A record the reader refuses names the file and the line.
TEST_F(ExtLibraryRun, InputVariablesReadWholeWithoutTheVariableUnitsStartUp) {
  results::FreeVariableInfoUnit();
  const std::string text = "with main;\nwith simulink;\n  filename=" + Lib("ext_pd") +
                           ";\n  caption=\"pd\";\n"
                           "  with inputitem;\n    index=0;\n    negative=true;\n"
                           "  with grvar;\n    name=z;\n    comment=\"\";\n    subs=1; ielem=1;\n    type=coor;\n"
                           "  with inputitem;\n    index=1;\n    negative=true;\n"
                           "  with grvar;\n    name=d;\n    comment=\"\";\n    subs=1; ielem=2;\n    type=rellin;\n"
                           "with end;\n";
  const fs::path file = fs::path(Home.Dir) / "inputs.sim";
  std::ofstream(file) << text;
  base::MessageLog->Clear();
  sim::TSimulExternalLibraryList read;
  ReadSimFile(read, file.string());
  EXPECT_EQ(base::MessageLog->Count(), 0) << (base::MessageLog->Count() ? (*base::MessageLog)[0] : "");
  ASSERT_EQ(read.Count(), 1);
  auto* lib = static_cast<TSimulExternalLibrary*>(read.GetLibrary(0));
  ASSERT_TRUE(lib->DllLoaded());
  EXPECT_EQ(lib->InputMultipliers, (std::vector<double>{-1, -1}));
  ASSERT_NE(lib->GetVariable(0), nullptr);
  ASSERT_NE(lib->GetVariable(1), nullptr);
  EXPECT_EQ(lib->GetVariable(0)->v_ident, "z");
  EXPECT_EQ(lib->GetVariable(0)->GetTypeName(), "coor");
  EXPECT_EQ(lib->GetVariable(1)->v_ident, "d");
  EXPECT_EQ(lib->GetVariable(1)->GetTypeName(), "rellin");
  const fs::path again = fs::path(Home.Dir) / "inputs-again.sim";
  SaveSimFile(read, again.string());
  sim::TSimulExternalLibraryList back;
  ReadSimFile(back, again.string());
  const fs::path third = fs::path(Home.Dir) / "inputs-third.sim";
  SaveSimFile(back, third.string());
  EXPECT_EQ(FileBytes(third), FileBytes(again));
  EXPECT_NE(FileBytes(again).find("    type=rellin;"), std::string::npos);

  // A kind no program knows: refused with the file and its line.
  std::string bad = text;
  bad.replace(bad.find("type=rellin"), 11, "type=nosuch");
  std::ofstream(file) << bad;
  base::MessageLog->Clear();
  sim::TSimulExternalLibraryList refused;
  ReadSimFile(refused, file.string());
  ASSERT_GE(base::MessageLog->Count(), 1);
  EXPECT_NE((*base::MessageLog)[0].find(file.string() + ", line 20"), std::string::npos) << (*base::MessageLog)[0];
}

// Names of library files: a relative one belongs to the model's folder,
// else beside the configuration files; the working folder is never looked
// at.
TEST_F(ExtLibraryRun, StoredFileNamesResolveAgainstTheModelOnly) {
  const fs::path model = fs::path(Home.Dir) / "m", config = model / "set", work = fs::path(Home.Dir) / "work";
  fs::create_directories(config);
  fs::create_directories(work);
  std::ofstream(model / "inmodel.so") << "x";
  std::ofstream(config / "beside.so") << "x";
  std::ofstream(work / "planted.so") << "x";
  const fs::path old = fs::current_path();
  fs::current_path(work);
  const std::string oldFolder = sim::ModelFolder;
  sim::ModelFolder = model.string();
  EXPECT_EQ(ResolveStoredFileName("inmodel.so", config.string()), (model / "inmodel.so").string());
  EXPECT_EQ(ResolveStoredFileName("\"/elsewhere/beside.so\"", config.string()), (config / "beside.so").string());
  EXPECT_EQ(ResolveStoredFileName("planted.so", config.string()), (model / "planted.so").string());
  EXPECT_EQ(ResolveStoredFileName("", config.string()), "");
  sim::ModelFolder = oldFolder;
  fs::current_path(old);
}

// Split names: blanks trimmed, a trailing comma gives an empty last name.
TEST(ExtLibrarySimText, SplitParametersTrimsEachName) {
  std::vector<std::string> names;
  SplitParameters(" a , b ,c", names);
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c"}));
  SplitParameters("a,", names);
  EXPECT_EQ(names, (std::vector<std::string>{"a", ""}));
  SplitParameters("", names);
  EXPECT_TRUE(names.empty());
}
