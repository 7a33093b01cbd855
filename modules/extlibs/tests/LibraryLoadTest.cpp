// Binding a run's user library to its shared object: which export set a
// library follows, what it tells of itself at load, how a failed load or a
// failed call is reported, and the SimInTech records.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/tests/BaseTestSupport.h"
#include "extlib/CallbackRoutines.h"
#include "modules/extlibs/SimulLibrary.h"
#include "model/object/ZQCustomObject.h"
#include "model/object/ZQMBSObject.h"
#include "platform/DynLib.h"
#include "platform/rtl/Format.h"
#include "sim/core/MainObject.h"

using namespace zq;
using namespace zq::modules::extlibs;
namespace fs = std::filesystem;

namespace {

std::string Fixture(const std::string& Name) { return std::string(ZQ_EQLIB_DIR) + "/" + Name + ".so"; }

std::vector<std::string> ReadLines(const fs::path& File) {
  std::vector<std::string> lines;
  std::ifstream in(File);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

class ExtLibraryLoad : public zq::testing::BaseTest {
 protected:
  void SetUp() override {
    BaseTest::SetUp();
    LoadShippedStrings();
    base::MessageLog = std::make_unique<TStringList>();
    sim::SimulationErrorCode = 0;
    fCallLog = fs::path(Home.Dir) / "calls.log";
    setenv("ZQ_FIXTURE_CALL_LOG", fCallLog.c_str(), 1);
    BlockEditorRuntimeFolder = std::string(ZQ_EQLIB_DIR) + "/runtime";
  }
  void TearDown() override {
    unsetenv("ZQ_FIXTURE_CALL_LOG");
    BlockEditorRuntimeFolder.clear();
    sim::SimulationErrorCode = 0;
    base::MessageLog.reset();
    BaseTest::TearDown();
  }
  std::vector<std::string> Calls() { return ReadLines(fCallLog); }
  void ForgetCalls() { fs::remove(fCallLog); }
  // The text of message N with its arguments.
  static std::string Text(int N, std::initializer_list<TVarRec> Args) {
    return Format(base::LocalisedStrings(N), Args);
  }
  // Every message request's text.
  std::vector<std::string> Shown() {
    std::vector<std::string> r;
    for (auto& q : Messages.Requests) r.push_back(q.Text);
    return r;
  }
  fs::path fCallLog;
};

}  // namespace

// Which export set a library follows, and which optional exports it lacks.
TEST_F(ExtLibraryLoad, TheExportSetDecidesTheStyle) {
  struct Case {
    const char* fixture;
    bool loads;
    sim::TZQExtLibraryStyle style;
    int optionalMissing;
    const char* requiredMissing;
  } cases[] = {
      {"sim_full", true, sim::lsSimulink, 0, ""},
      // Both sets: the "SIM_" set is tried first.
      {"both", true, sim::lsSimulink, 0, ""},
      {"ext_min", true, sim::lsExtLibrary, 5, ""},
      {"ext_stored", true, sim::lsExtLibrary, 0, ""},
      // SIM_GetDiscX is never called, but the set is incomplete without it;
      // neither set is then complete, and the SimInTech set is tried last.
      {"sim_no_discx", false, sim::lsNone, 5,
       "EXT_Initialize, EXT_Terminate, EXT_GetModelName, EXT_GetNumU, EXT_GetUName, EXT_GetNumY, EXT_GetYName, "
       "EXT_GetY, EXT_GetNumParameters, EXT_GetParameters, EXT_GetParameterName, INFO_FUNC, RUN_FUNC, INIT_FUNC"},
      {"sit0", true, sim::lsSimInTech, 5, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    TSimulExternalLibrary lib;
    lib.SetCaption("lib");
    EXPECT_EQ(lib.LoadZQLibrary(Fixture(c.fixture)), c.loads);
    EXPECT_EQ(lib.DllLoaded(), c.loads);
    EXPECT_EQ(lib.Active(), c.loads);
    EXPECT_EQ(lib.LibraryStyle(), c.style);
    EXPECT_EQ(lib.Filename(), c.loads ? Fixture(c.fixture) : "");
    if (c.style != sim::lsSimulink && c.style != sim::lsSimInTech) {
      EXPECT_EQ(lib.ErrorHandlingExportedFunctionFoundCount, c.optionalMissing);
    }
    if (!c.loads) {
      EXPECT_EQ(lib.ErrorHandlingExportedFunctionNotFoundNames, c.requiredMissing);
    }
  }
}

// What a library tells of itself at load, by style; names the library does
// not write keep the buffer's content.
TEST_F(ExtLibraryLoad, TheInformationStepReadsNamesCountsAndParameters) {
  TSimulExternalLibrary ext;
  ext.SetCaption("ext");
  ASSERT_TRUE(ext.LoadZQLibrary(Fixture("ext_min")));
  EXPECT_EQ(ext.ModelName(), "fixture ext");
  EXPECT_EQ(ext.InputCount(), 3);
  EXPECT_EQ(ext.OutputCount(), 2);
  EXPECT_EQ(ext.StateVarCount(), 0);
  // Input 0 is never named: the buffer's 256 blanks; input 2 is not named
  // either: the name of input 1 is still in the buffer.
  ASSERT_EQ(ext.InputNameList().size(), 3u);
  EXPECT_EQ(ext.InputNameList()[0], std::string(256, ' '));
  EXPECT_EQ(ext.InputNameList()[1], "u1");
  EXPECT_EQ(ext.InputNameList()[2], "u1");
  EXPECT_EQ(ext.OutputNameList(), (std::vector<std::string>{"twice", "p1"}));
  EXPECT_EQ(ext.ExtLibParameters(), (std::vector<std::string>{"P1", "P2"}));
  EXPECT_EQ(ext.ParameterValues, (std::vector<double>{1.5, -2.0}));
  EXPECT_EQ(ext.ParameterUseValues, (std::vector<bool>{true, true}));
  EXPECT_EQ(ext.ParametersAssignedWith, (std::vector<std::string>{"", ""}));
  EXPECT_EQ(ext.InputMultipliers, (std::vector<double>{1, 1, 1}));
  EXPECT_EQ(ext.OutputMultipliers, (std::vector<double>{1, 1}));
  EXPECT_EQ(ext.fOutputActive, (std::vector<bool>{true, true}));
  EXPECT_TRUE(ext.Changed());

  // The "SIM_" set has no input names: the default names, from 1.
  TSimulExternalLibrary sim;
  sim.SetCaption("lib");
  ASSERT_TRUE(sim.LoadZQLibrary(Fixture("sim_full")));
  EXPECT_EQ(sim.ModelName(), "fixture sim");
  EXPECT_EQ(sim.ExtLibParameters(), (std::vector<std::string>{"P1", "P2"}));
  const std::string in = base::LocalisedStrings(907), out = base::LocalisedStrings(908);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(sim.GetInputNames(i), in + std::to_string(i + 1));
  EXPECT_EQ(sim.GetInputNames(5), in + "6");
  EXPECT_EQ(sim.GetOutputNames(0), out + "1");
  EXPECT_EQ(sim.GetStandardVariableName(sim::ioInput, 0), "In:" + in + "1(lib)");
  EXPECT_EQ(sim.GetStandardVariableName(sim::ioOutput, 1), "Out:" + out + "2(lib)");
  EXPECT_EQ(sim.GetStandardVariableComment(sim::ioInput, 0),
            Text(1487, {"lib", base::LocalisedStrings(1485), in + "1"}));
  EXPECT_EQ(ext.GetOutputNames(0), "twice");
}

// Failed loads reach the batch log with the texts that name the file and the
// export; the library is left unloaded with caption, switch and style.
TEST_F(ExtLibraryLoad, FailedLoadsAreReportedAndLeaveTheLibraryUnloaded) {
  base::BatchMode = true;
  const std::string runtime = std::string(ZQ_EQLIB_DIR) + "/runtime/CtrlPanelDll.so";
  struct Case {
    std::string file;
    std::string message;
    bool raises;  // an error of a call into the library stops a batch run
    int runError;
    sim::TZQExtLibraryStyle style;
  } cases[] = {
      {Fixture("no_such_library"), Text(1756, {Fixture("no_such_library")}), false, 0, sim::lsNone},
      {"/nowhere/model.be", Text(1756, {"/nowhere/runtime/CtrlPanelDll.so"}), false, 0, sim::lsBlockEditor},
      {Fixture("ext_init3"), Text(1481, {Fixture("ext_init3"), "lib", "EXT_Initialize", "3"}), true, 1000,
       sim::lsExtLibrary},
      {Fixture("sim_init3"), Text(1481, {Fixture("sim_init3"), "lib", "SIM_Initialize", "3"}), true, 1000,
       sim::lsSimulink},
      {Fixture("ext_throw"), Text(1490, {Fixture("ext_throw"), "lib", "EXT_Initialize"}), true, 1000,
       sim::lsExtLibrary},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    base::MessageLog->Clear();
    sim::SimulationErrorCode = 0;
    // The missing runtime: a folder without it.
    BlockEditorRuntimeFolder = c.file == "/nowhere/model.be" ? "/nowhere/runtime/" : "";
    TSimulExternalLibrary lib;
    lib.SetCaption("lib");
    lib.SetActive(true);
    bool loaded = true;
    try {
      loaded = lib.LoadZQLibrary(c.file);
      EXPECT_FALSE(c.raises);
    } catch (const base::EZQExceptionWithMessage& e) {
      EXPECT_TRUE(c.raises);
      loaded = false;
    }
    EXPECT_FALSE(loaded);
    ASSERT_EQ(base::MessageLog->Count(), 1);
    EXPECT_EQ((*base::MessageLog)[0], base::LocalisedStrings(871) + " " + c.message);
    EXPECT_EQ(sim::SimulationErrorCode, c.runError);
    EXPECT_FALSE(lib.DllLoaded());
    EXPECT_FALSE(lib.Active());
    EXPECT_EQ(lib.Filename(), "");
    EXPECT_EQ(lib.Caption(), "lib");
    EXPECT_EQ(lib.LibraryStyle(), c.style);
  }
  // The runtime's path when it is missing: beside the program.
  BlockEditorRuntimeFolder.clear();
  EXPECT_EQ(BlockEditorRuntimePath(), (fs::path(platform::ExecutablePath()).parent_path() / "CtrlPanelDll.so").string());
  (void)runtime;
}

// A ".be" model (extension in any letter case) runs through the runtime,
// which gets the model's full name.
TEST_F(ExtLibraryLoad, ABlockEditorModelLoadsThroughTheRuntime) {
  const fs::path model = fs::path(Home.Dir) / "gain.BE";
  std::ofstream(model) << "3.5\n";
  TSimulExternalLibrary lib;
  ASSERT_TRUE(lib.LoadZQLibrary(model.string()));
  EXPECT_EQ(lib.LibraryStyle(), sim::lsBlockEditor);
  EXPECT_EQ(lib.Filename(), model.string());
  EXPECT_NE(lib.lProc_LoadModelU, nullptr);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"LoadModel", "Initialize"}));
  // The model's gain reached the runtime: its first output is 2 gain u0.
  lib.fInputArray[0] = 2.0;
  int32_t status = 0;
  lib.lProc_GetY(0.0, lib.fInputArray.data(), nullptr, lib.fOutputArray.data(), &status);
  EXPECT_DOUBLE_EQ(lib.fOutputArray[0], 14.0);
}

// The same file again makes no call; another file terminates the first.
TEST_F(ExtLibraryLoad, LoadingAnotherFileTerminatesTheFirst) {
  TSimulExternalLibrary lib;
  ASSERT_TRUE(lib.LoadZQLibrary(Fixture("ext_min")));
  EXPECT_EQ(Calls(), std::vector<std::string>{"Initialize"});
  ForgetCalls();
  EXPECT_TRUE(lib.LoadZQLibrary(Fixture("ext_min")));
  EXPECT_TRUE(Calls().empty());
  ASSERT_TRUE(lib.LoadZQLibrary(Fixture("sim_full")));
  EXPECT_EQ(Calls(), (std::vector<std::string>{"Terminate", "Initialize"}));
  EXPECT_EQ(lib.LibraryStyle(), sim::lsSimulink);
}

// The list finds libraries by caption (letter case counts) and answers the
// model's look-ups of kind 24.
TEST_F(ExtLibraryLoad, TheListAnswersLookUpsByCaption) {
  InstallExternalLibraryClass();
  sim::CreateSimulExternalLibraries(nullptr);
  sim::TSimulExternalLibraryList& list = *sim::SimulExternalLibraries;
  int index = 0, isubs = 0;
  EXPECT_EQ(extlib::FindElementIndexByName(numerics::etInterface, "lib", index, isubs), -1);
  sim::TSimulExternalLibrary* a = list.NewLibrary("");
  sim::TSimulExternalLibrary* b = list.NewLibrary("lib");
  EXPECT_NE(dynamic_cast<TSimulExternalLibrary*>(a), nullptr);
  EXPECT_EQ(a->Caption(), base::LocalisedStrings(905) + " 1");
  EXPECT_EQ(list.GetLibraryByCaption("lib"), b);
  EXPECT_EQ(list.GetLibraryByCaption("Lib"), nullptr);
  EXPECT_EQ(list.GetLibraryIndexByCaption("Lib"), -1);
  EXPECT_EQ(list.GetVariableValue("none", sim::ioInput, 0), 0.0);
  EXPECT_EQ(extlib::FindElementIndexByName(numerics::etInterface, "lib", index, isubs), 1);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(isubs, -1);
  ASSERT_NE(model::ExternalInterfaceList, nullptr);
  EXPECT_EQ(model::ExternalInterfaceList()->Count(), 2);
  EXPECT_EQ(model::ExternalInterfaceList()->Get(1), b);
  EXPECT_EQ(model::ObjectName(b), "lib");
  list.Remove(a);
  EXPECT_EQ(model::ExternalInterfaceList()->Count(), 1);
  EXPECT_EQ(extlib::FindElementIndexByName(numerics::etInterface, "lib", index, isubs), 0);
  sim::FreeSimulExternalLibraries();
  sim::NewLibraryClass = nullptr;
}

// Two block-editor libraries or more warn once.
TEST_F(ExtLibraryLoad, MoreThanOneBlockEditorModelWarnsOnce) {
  const fs::path model = fs::path(Home.Dir) / "gain.be";
  std::ofstream(model) << "1\n";
  sim::TSimulExternalLibraryList list;
  for (int n = 1; n <= 3; ++n) {
    auto* lib = new TSimulExternalLibrary;
    ASSERT_TRUE(lib->LoadZQLibrary(model.string()));
    list.Add(lib);
    Messages.Requests.clear();
    list.OnAddingNewLibraryCheck();
    EXPECT_EQ(Messages.Requests.size(), n > 1 ? 1u : 0u);
    if (n > 1) {
      EXPECT_EQ(Messages.Requests[0].Text, base::LocalisedStrings(2134));
    }
  }
}

// ---------------------------------------------------------------- SimInTech

// The model's checks, one problem at a time, over the fixtures.
TEST_F(ExtLibraryLoad, SimInTechModelsAreCheckedBeforeUse) {
  struct Case {
    const char* fixture;
    std::string message;  // empty: accepted
  } cases[] = {
      {"sit0", ""},
      {"sit1", Text(2042, {"w"})},
      {"sit2", Text(2043, {"uv"})},
      {"sit3", Text(2046, {"4"})},
      {"sit4", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    Messages.Requests.clear();
    TSimulExternalLibrary lib;
    EXPECT_EQ(lib.LoadZQLibrary(Fixture(c.fixture)), c.message.empty());
    EXPECT_EQ(lib.DllLoaded(), c.message.empty());
    if (c.message.empty()) {
      EXPECT_TRUE(Messages.Requests.empty());
    } else {
      ASSERT_EQ(Messages.Requests.size(), 1u);
      EXPECT_EQ(Messages.Requests[0].Text, c.message);
      EXPECT_EQ(lib.LibraryStyle(), sim::lsSimInTech);
    }
  }
}

// The model's information, its value addresses in record order, its
// parameters and one run call through the arrays.
TEST_F(ExtLibraryLoad, ASimInTechModelRunsThroughItsArrays) {
  TSimulExternalLibrary lib;
  ASSERT_TRUE(lib.LoadZQLibrary(Fixture("sit0")));
  EXPECT_EQ(lib.ModelName(), "sit0.so");
  EXPECT_EQ(lib.InputCount(), 1);
  EXPECT_EQ(lib.OutputCount(), 2);
  EXPECT_EQ(lib.InputNameList(), std::vector<std::string>{"u"});
  EXPECT_EQ(lib.OutputNameList(), (std::vector<std::string>{"y0", "y1"}));
  EXPECT_EQ(lib.ExtLibParameters(), (std::vector<std::string>{"c0", "flag", "count"}));
  // The Boolean's default byte 7 is 1.
  EXPECT_EQ(lib.ParameterValues, (std::vector<double>{0.25, 1.0, 5.0}));
  EXPECT_EQ(lib.ParametersAssignedWith.size(), 3u);
  // Records output, input, output: output 0, input 0, output 1.
  ASSERT_EQ(lib.ext_vars_ptr_array.size(), 3u);
  EXPECT_EQ(lib.ext_vars_ptr_array[0], &lib.fOutputArray[0]);
  EXPECT_EQ(lib.ext_vars_ptr_array[1], &lib.fInputArray[0]);
  EXPECT_EQ(lib.ext_vars_ptr_array[2], &lib.fOutputArray[1]);
  // The blocks start zero-filled.
  EXPECT_EQ(lib.consts_block, std::vector<unsigned char>(13, 0));
  EXPECT_EQ(lib.state_block, std::vector<unsigned char>(16, 0));
  EXPECT_EQ(lib.local_block, std::vector<unsigned char>(8, 0));

  // The constants into their block, then one run call.
  const TSimInTechInfo& info = lib.SimInTechInfo();
  for (int i = 0; i < info.n_consts; ++i)
    info.Const(i)->SetElementArray(lib.consts_ptr(), lib.ParameterValues[size_t(i)], info.sizeof_consts);
  lib.fInputArray[0] = 1.5;
  const int32_t r = info.EXTRUN_FUNC(3, 0.001, 0.0, lib.ext_vars_ptr_array.data(), nullptr, nullptr, nullptr, nullptr,
                                     lib.state_ptr(), lib.consts_ptr(), lib.local_ptr(), nullptr, info.ObjIdent);
  EXPECT_EQ(r, 0);
  EXPECT_DOUBLE_EQ(lib.fOutputArray[0], 3.0);
  EXPECT_DOUBLE_EQ(lib.fOutputArray[1], 1.75);

  // Without constants: no parameters, no defaults read.
  TSimulExternalLibrary none;
  ASSERT_TRUE(none.LoadZQLibrary(Fixture("sit4")));
  EXPECT_TRUE(none.ExtLibParameters().empty());
  EXPECT_TRUE(none.ParameterValues.empty());
}

// Writing a value into a block by the record's type, within the block.
TEST(SimInTechRecords, SetElementArrayWritesByTypeWithinTheBlock) {
  struct Case {
    int32_t type;
    int32_t index;
    double value;
    int32_t blockSize;
    std::vector<unsigned char> expected;  // the block after, 12 bytes
  } cases[] = {
      {1, 0, 0.5, 12, {0, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}},
      {1, 0, 0.51, 12, {1, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}},
      {2, 4, 2.5, 12, {0xAA, 0xAA, 0xAA, 0xAA, 2, 0, 0, 0, 0xAA, 0xAA, 0xAA, 0xAA}},
      {2, 4, 3.5, 12, {0xAA, 0xAA, 0xAA, 0xAA, 4, 0, 0, 0, 0xAA, 0xAA, 0xAA, 0xAA}},
      {2, 4, -2.5, 12, {0xAA, 0xAA, 0xAA, 0xAA, 0xFE, 0xFF, 0xFF, 0xFF, 0xAA, 0xAA, 0xAA, 0xAA}},
      // 1.0 as a double at offset 4.
      {0, 4, 1.0, 12, {0xAA, 0xAA, 0xAA, 0xAA, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
      // Outside the block, or a negative index, or an unknown type: nothing.
      {0, 5, 1.0, 12, std::vector<unsigned char>(12, 0xAA)},
      {2, 9, 1.0, 12, std::vector<unsigned char>(12, 0xAA)},
      {1, -1, 1.0, 12, std::vector<unsigned char>(12, 0xAA)},
      {1, 12, 1.0, 12, std::vector<unsigned char>(12, 0xAA)},
      {3, 0, 1.0, 12, std::vector<unsigned char>(12, 0xAA)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.type << " @" << c.index << " = " << c.value);
    std::vector<unsigned char> block(16, 0xAA);
    TInfoRecord r{};
    r.data_type = c.type;
    r.index = c.index;
    r.SetElementArray(block.data(), c.value, c.blockSize);
    EXPECT_EQ(std::vector<unsigned char>(block.begin(), block.begin() + 12), c.expected);
    EXPECT_EQ(block[12], 0xAA);
  }
}

// Records built here, as a model lays them out: the checks and the names
// and defaults, including names and defaults the model leaves null.
TEST_F(ExtLibraryLoad, TheInformationRecordAnswersCountsNamesAndDefaults) {
  const double d = -1.25;
  const int32_t n = 7;
  const unsigned char zero = 0;
  TInfoRecord ext[3] = {};
  ext[0] = {"out", 0, {{1, 1, 1}}, 0, 1, nullptr, nullptr, 8};
  ext[1] = {"in", 0, {{1, 1, 1}}, 0, 0, nullptr, nullptr, 8};
  ext[2] = {nullptr, 0, {{1, 1, 1}}, 0, 0, nullptr, nullptr, 8};
  TInfoRecord consts[4] = {};
  consts[0] = {"d", 0, {{1, 1, 1}}, 0, 0, nullptr, &d, 8};
  consts[1] = {"b", 1, {{1, 1, 1}}, 8, 0, nullptr, &zero, 1};
  consts[2] = {"i", 2, {{1, 1, 1}}, 9, 0, nullptr, &n, 4};
  consts[3] = {"none", 0, {{1, 1, 1}}, 13, 0, nullptr, nullptr, 8};
  TSimInTechInfo info;
  info.n_ext_vars = 3;
  info.ext_vars_info = ext;
  info.n_consts = 4;
  info.const_info = consts;
  EXPECT_EQ(info.GetInputCount(), 2);
  EXPECT_EQ(info.GetOutputCount(), 1);
  std::vector<std::string> names;
  info.GetInputNames(names);
  EXPECT_EQ(names, (std::vector<std::string>{"in", ""}));
  info.GetParameterNames(names);
  EXPECT_EQ(names, (std::vector<std::string>{"d", "b", "i", "none"}));
  std::vector<double> values(4, 9.0);
  EXPECT_EQ(info.GetDefaultParamValues(values), 4);
  EXPECT_EQ(values, (std::vector<double>{-1.25, 0.0, 7.0, 9.0}));
  EXPECT_TRUE(info.IsSupportedByZQ());
  EXPECT_EQ(info.ErrorMessage, "");
  // An array constant is refused with its name.
  consts[2].dim.d[0] = 2;
  EXPECT_FALSE(info.IsSupportedByZQ());
  EXPECT_EQ(info.ErrorMessage, Text(2044, {"i"}));
  info.Init();
  EXPECT_EQ(info.n_consts, 0);
  EXPECT_EQ(info.const_info, nullptr);
  EXPECT_EQ(info.EXTRUN_FUNC, nullptr);
}
