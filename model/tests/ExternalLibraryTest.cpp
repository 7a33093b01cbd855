// User force libraries: loading, binding and describing shared objects with
// the "EXT_" entry points (test libraries built from
// tests/forcelibs/ExtForceLibrary.cpp), the global list of loaded libraries
// and the library force law.

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "base/CheckLabels.h"
#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/ReadUtil.h"
#include "base/Startup.h"
#include "expr/Parser.h"
#include "expr/ZQFunctions.h"
#include "model/forces/ExternalInterface.h"
#include "model/forces/LibraryForce.h"
#include "model/forces/ScalarForce.h"
#include "model/object/ZQMBSObject.h"
#include "model/tests/IdentifierTestUtils.h"
#include "platform/DynLib.h"
#include "platform/Dialogs.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Format.h"

using namespace zq;
using namespace zq::model;

namespace {

struct TCalls {
  int32_t Initialize, Terminate, GetParameters, SetParameters, GetParameterName;
};

std::string Lib(const std::string& Name) { return std::string(ZQ_EXT_FORCE_LIB_DIR) + "/" + Name + ".so"; }

// The call counters of a test library, read through a handle of our own
// (which also keeps the library in memory while the test looks at it).
class TLibraryProbe {
 public:
  explicit TLibraryProbe(const std::string& Path) : fLib(Path) {}
  const TCalls& Calls() const { return *fLib.Proc<const TCalls* (*)()>("ExtTestCalls")(); }

 private:
  platform::TDynLib fLib;
};

class ExternalLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
    expr::FreeZQFunctions();
    expr::InitZQFunctions();
    expr::CreateGlobalParser();
    model::testing::Add(*Model.IdentifierList, "kk", "50");
    fOldHandler = platform::SetMessageHandler([this](const platform::TMessageRequest& r) {
      Requests.push_back(r);
      int answer = Answers.empty() ? platform::mrNo : Answers.front();
      if (!Answers.empty()) Answers.pop_front();
      return platform::TMessageAnswer{answer, false};
    });
  }
  void TearDown() override {
    platform::SetMessageHandler(fOldHandler);
    base::BatchMode = false;
    FreeExternalLibraryList();
    expr::GlobalParser->Clear();
    expr::FreeZQFunctions();
  }

  // Loads a library into the global list.
  TZQExternalInterface* Install(const std::string& Name) {
    auto* lib = new TZQExternalInterface;
    EXPECT_TRUE(lib->LoadZQLibrary(Lib(Name))) << Name;
    ExternalLibraryList.Add(lib);
    return lib;
  }
  // A library law read from the statements of a holder's record.
  std::unique_ptr<TScalarForce> ReadLaw(const std::string& Text, int* Err = nullptr) {
    auto holder = std::make_unique<TScalarForce>(&Model);
    auto reader = base::TReadUtil::CreateFromString("name=\"F\"; type=library; " + Text);
    std::string s;
    holder->ReadClassParameters(*reader, s);
    if (Err) *Err = reader->Err_Code;
    return holder;
  }
  static TBFrcLibrary* Law(const std::unique_ptr<TScalarForce>& H) { return dynamic_cast<TBFrcLibrary*>(H->Force()); }
  static std::vector<std::string> Values(const TBFrcLibrary* L) {
    std::vector<std::string> out;
    for (int i = 0; i < L->ParameterValues.Count(); ++i) out.push_back(L->ParameterValues[i]);
    return out;
  }
  static std::string LawLines(TScalarForce& H) {
    std::string s = H.SaveAsString();
    return s.substr(s.find("\r\n") + 2);
  }

  TZQMBSObject Model;
  std::vector<platform::TMessageRequest> Requests;
  std::deque<int> Answers;

 private:
  platform::TMessageHandler fOldHandler;
};

// ---------------------------------------------------------------- loading

TEST_F(ExternalLibraryTest, CompleteLibraryLoadsOnceAndDescribesItself) {
  TLibraryProbe probe(Lib("ext_force_complete"));
  TZQExternalInterface lib;
  EXPECT_FALSE(lib.DllLoaded());
  ASSERT_TRUE(lib.LoadZQLibrary(Lib("ext_force_complete")));
  EXPECT_TRUE(lib.DllLoaded());
  EXPECT_EQ(lib.Filename(), Lib("ext_force_complete"));
  EXPECT_EQ(lib.Caption(), "ext_force_complete.so");
  EXPECT_EQ(lib.ModelName(), "Leaf spring");
  EXPECT_EQ(lib.InputCount(), 2);
  EXPECT_EQ(lib.NParameters, 2);
  ASSERT_EQ(lib.Parameters().Count(), 2);
  EXPECT_EQ(lib.Parameters()[0], "k");
  EXPECT_EQ(lib.Parameters()[1], "d");
  EXPECT_EQ(probe.Calls().Initialize, 1);
  EXPECT_TRUE(Requests.empty());

  // The required and optional entry points are bound; the state entry points
  // are left to the simulation.
  EXPECT_NE(lib.lProc_GetY, nullptr);
  EXPECT_NE(lib.lProc_StepConfirmed, nullptr);
  EXPECT_NE(lib.lProc_SimulationStops, nullptr);
  EXPECT_NE(lib.lProc_GetStoredVars, nullptr);
  EXPECT_EQ(lib.lProc_GetX, nullptr);
  EXPECT_EQ(lib.lProc_GetDX, nullptr);
  double u[2] = {0.01, 2}, x[1] = {0}, y[1] = {0};
  int32_t status = -1;
  lib.lProc_GetY(0, u, x, y, &status);
  EXPECT_EQ(status, 0);
  EXPECT_DOUBLE_EQ(y[0], -1500 * 0.01 - 0.125 * 2);

  // The same name again: nothing is loaded or initialised again.
  EXPECT_TRUE(lib.LoadZQLibrary(Lib("ext_force_complete")));
  EXPECT_EQ(probe.Calls().Initialize, 1);
  EXPECT_EQ(probe.Calls().Terminate, 0);

  // Another library replaces it; the first is terminated.
  ASSERT_TRUE(lib.LoadZQLibrary(Lib("ext_force_three_parameters")));
  EXPECT_EQ(probe.Calls().Terminate, 1);
  EXPECT_EQ(lib.NParameters, 3);
  EXPECT_EQ(lib.Caption(), "ext_force_three_parameters.so");

  std::unique_ptr<TZQExternalInterface> copy(lib.Copy());
  EXPECT_TRUE(copy->DllLoaded());
  EXPECT_EQ(copy->Filename(), lib.Filename());
  EXPECT_EQ(copy->NParameters, 3);
}

TEST_F(ExternalLibraryTest, RequiredEntryPointsDecide) {
  TZQExternalInterface optionalMissing;
  EXPECT_TRUE(optionalMissing.LoadZQLibrary(Lib("ext_force_no_simulation_stops")));
  EXPECT_EQ(optionalMissing.lProc_SimulationStops, nullptr);
  EXPECT_NE(optionalMissing.lProc_SimulationStarts, nullptr);

  // A failed load leaves the interface empty, also when it had a library.
  TZQExternalInterface lib;
  ASSERT_TRUE(lib.LoadZQLibrary(Lib("ext_force_complete")));
  const std::string notALibrary = std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc";
  for (const std::string& name : {Lib("ext_force_no_step_confirmed"), Lib("no_such_library"), notALibrary,
                                  std::string(ZQ_EXT_FORCE_LIB_DIR), std::string()}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(lib.LoadZQLibrary(name));
    EXPECT_FALSE(lib.DllLoaded());
    EXPECT_EQ(lib.Filename(), "");
    EXPECT_EQ(lib.lProc_GetY, nullptr);
    EXPECT_EQ(lib.lProc_Initialize, nullptr);
  }
  EXPECT_TRUE(Requests.empty());  // nothing is reported at this level
  EXPECT_TRUE(lib.LoadZQLibrary(Lib("ext_force_complete")));

  // Loading alone binds nothing, and drops the entry points of the library
  // loaded before.
  EXPECT_FALSE(lib.PureLoadLibrary(Lib("no_such_library")));
  EXPECT_TRUE(lib.DllLoaded());
  EXPECT_TRUE(lib.PureLoadLibrary(Lib("ext_force_no_step_confirmed")));
  EXPECT_TRUE(lib.DllLoaded());
  EXPECT_EQ(lib.Filename(), Lib("ext_force_no_step_confirmed"));
  EXPECT_EQ(lib.lProc_GetY, nullptr);
  EXPECT_EQ(lib.lProc_Terminate, nullptr);
}

TEST_F(ExternalLibraryTest, BadStatusAsksWhetherToStop) {
  const std::string file = Lib("ext_force_bad_status");
  const std::string expected =
      Format(base::LocalisedStrings(1481), {file, "ext_force_bad_status.so", "EXT_GetNumU", "4"});
  ASSERT_NE(base::LocalisedStrings(1481), "");

  // No: the description goes on with what the call returned.
  Answers = {platform::mrNo};
  TZQExternalInterface goesOn;
  EXPECT_TRUE(goesOn.LoadZQLibrary(file));
  ASSERT_EQ(Requests.size(), 1u);
  EXPECT_EQ(Requests[0].Text, expected);
  EXPECT_EQ(Requests[0].Type, platform::mtError);
  EXPECT_TRUE(Requests[0].Buttons.Contains(platform::mbYes));
  EXPECT_TRUE(Requests[0].Buttons.Contains(platform::mbNo));
  EXPECT_EQ(goesOn.InputCount(), 2);
  EXPECT_EQ(goesOn.NParameters, 2);

  // Yes: the load ends and the interface is empty.
  Requests.clear();
  Answers = {platform::mrYes};
  TZQExternalInterface stops;
  EXPECT_FALSE(stops.LoadZQLibrary(file));
  ASSERT_EQ(Requests.size(), 1u);
  EXPECT_EQ(Requests[0].Text, expected);
  EXPECT_FALSE(stops.DllLoaded());
  EXPECT_EQ(stops.Filename(), "");
  EXPECT_EQ(stops.Parameters().Count(), 0);

  // An unattended run logs the message and raises; the load fails.
  Requests.clear();
  base::BatchMode = true;
  TZQExternalInterface batch;
  EXPECT_FALSE(batch.LoadZQLibrary(file));
  EXPECT_TRUE(Requests.empty());
  EXPECT_FALSE(batch.DllLoaded());
}

TEST_F(ExternalLibraryTest, NameFillingTheBufferIsCutAtItsEnd) {
  TZQExternalInterface lib;
  ASSERT_TRUE(lib.LoadZQLibrary(Lib("ext_force_long_name")));
  EXPECT_EQ(lib.ModelName(), std::string(ExternalNameBufferLength - 1, 'A'));
}

TEST_F(ExternalLibraryTest, ParametersThroughTheLibrary) {
  TLibraryProbe probe(Lib("ext_force_complete"));
  TZQExternalInterface lib;
  ASSERT_TRUE(lib.LoadZQLibrary(Lib("ext_force_complete")));
  const int gets = probe.Calls().GetParameters;
  EXPECT_EQ(lib.GetParameter(-1), 0);
  EXPECT_EQ(lib.GetParameter(2), 0);
  EXPECT_EQ(probe.Calls().GetParameters, gets);  // the library was not asked

  EXPECT_EQ(lib.GetParameter(0), 1500);
  EXPECT_EQ(lib.GetParameter(1), 0.125);
  lib.SetParameter(1, 7.5);
  EXPECT_EQ(probe.Calls().SetParameters, 1);
  EXPECT_EQ(lib.GetParameter(0), 1500);
  EXPECT_EQ(lib.GetParameter(1), 7.5);
  lib.SetParameter(2, 1);
  lib.SetParameter(-1, 1);
  EXPECT_EQ(probe.Calls().SetParameters, 1);
  lib.SetParameter(1, 0.125);  // the library's state outlives the test otherwise

  TZQExternalInterface empty;
  EXPECT_EQ(empty.GetParameter(0), 0);
  empty.SetParameter(0, 1);
}

TEST_F(ExternalLibraryTest, GlobalListFindsByFileName) {
  EXPECT_EQ(ExternalLibraryList.Count(), 0);
  EXPECT_EQ(FindExternalLibraryByFileName("ext_force_complete.so"), nullptr);
  EXPECT_EQ(ExternalLibraryListItem(0), nullptr);
  TZQExternalInterface* a = Install("ext_force_complete");
  TZQExternalInterface* b = Install("ext_force_three_parameters");
  EXPECT_EQ(ExternalLibraryListItem(1), b);
  EXPECT_EQ(ExternalLibraryListItem(2), nullptr);
  EXPECT_EQ(FindExternalLibraryByFileName("EXT_Force_Complete.SO"), a);
  EXPECT_EQ(FindExternalLibraryByFileName("ext_force_three_parameters.so"), b);
  EXPECT_EQ(FindExternalLibraryByFileName("ext_force_three_parameters"), nullptr);
  FreeExternalLibraryList();
  EXPECT_EQ(ExternalLibraryList.Count(), 0);
}

// ---------------------------------------------------------------- the law

TEST_F(ExternalLibraryTest, LawTakesItsEntriesFromTheLibrary) {
  Install("ext_force_three_parameters");
  // Matched regardless of case and surrounding blanks.
  auto h = ReadLaw("libtype= EXT_Force_Three_Parameters.SO ;");
  auto* law = Law(h);
  EXPECT_EQ(law->BfrcLibraryType(), "ext_force_three_parameters.so");
  EXPECT_EQ(Values(law), (std::vector<std::string>{"1", "2.5", "0.001"}));
  EXPECT_NE(law->BFrcInterface(), nullptr);

  // Four items for three entries keep the first three; two replace the
  // first two.
  auto four = ReadLaw("libtype=ext_force_three_parameters.so; pvalues=kk#2#3#4;");
  EXPECT_EQ(Values(Law(four)), (std::vector<std::string>{"kk", "2", "3"}));
  auto two = ReadLaw("libtype=ext_force_three_parameters.so; pvalues=5,kk*2;");
  EXPECT_EQ(Values(Law(two)), (std::vector<std::string>{"5", "kk*2", "0.001"}));

  // Values holding commas are written with '#' and read back whole.
  Law(two)->ParameterValues[0] = "max(kk,1)";
  EXPECT_EQ(LawLines(*two), "  libtype=ext_force_three_parameters.so;\r\n  pvalues=max(kk,1)#kk*2#0.001;\r\n");
  auto back = ReadLaw(LawLines(*two));
  EXPECT_EQ(Values(Law(back)), (std::vector<std::string>{"max(kk,1)", "kk*2", "0.001"}));

  // The same name keeps the values; another name clears them.
  Law(back)->SetBfrcLibraryType("EXT_FORCE_THREE_PARAMETERS.so ");
  EXPECT_EQ(Law(back)->ParameterValues[0], "max(kk,1)");
  Law(back)->SetBfrcLibraryType("other.so");
  EXPECT_EQ(Law(back)->ParameterValues.Count(), 0);

  // Copies and renames.
  TScalarForce copy(&Model);
  copy.ElAssign(two.get(), false);
  EXPECT_EQ(LawLines(copy), LawLines(*two));
  EXPECT_EQ(copy.Force()->ReplaceIdentifier("KK", "stiff"), 2);
  EXPECT_EQ(Values(dynamic_cast<TBFrcLibrary*>(copy.Force())),
            (std::vector<std::string>{"max(stiff,1)", "stiff*2", "0.001"}));

  TStringList checks;
  TObject holding;
  h->Verify(checks, "Spring", &holding);
  EXPECT_EQ(checks.Count(), 0);
}

TEST_F(ExternalLibraryTest, OneEntryIsNotSplitAtCommas) {
  Install("ext_force_one_parameter");
  auto h = ReadLaw("libtype=ext_force_one_parameter.so;");
  EXPECT_EQ(Values(Law(h)), std::vector<std::string>{"42"});
  auto comma = ReadLaw("libtype=ext_force_one_parameter.so; pvalues=max(kk,2);");
  EXPECT_EQ(Values(Law(comma)), std::vector<std::string>{"max(kk,2)"});
  EXPECT_EQ(LawLines(*comma), "  libtype=ext_force_one_parameter.so;\r\n  pvalues=max(kk,2);\r\n");
  auto back = ReadLaw(LawLines(*comma));
  EXPECT_EQ(Values(Law(back)), std::vector<std::string>{"max(kk,2)"});
}

TEST_F(ExternalLibraryTest, LawReadBeforeItsLibraryKeepsItsValues) {
  int err = -1;
  auto h = ReadLaw("libtype=ext_force_three_parameters.so; pvalues=kk#2,5#3;", &err);
  EXPECT_EQ(err, 0);
  auto* law = Law(h);
  EXPECT_EQ(law->ParameterValues.Count(), 0);
  EXPECT_EQ(law->KeptValues(), "kk#2,5#3");
  const std::string saved = "  libtype=ext_force_three_parameters.so;\r\n  pvalues=kk#2,5#3;\r\n";
  EXPECT_EQ(LawLines(*h), saved);

  TStringList checks;
  TObject holding;
  h->Verify(checks, "Spring", &holding);
  ASSERT_EQ(checks.Count(), 1);
  EXPECT_EQ(checks[0], base::LocalisedLabel(272) + ": Spring - " + base::LocalisedStrings(1372));
  EXPECT_EQ(checks.Objects(0), &holding);

  // A copy and a rename keep the waiting text too.
  TScalarForce copy(&Model);
  copy.ElAssign(h.get(), false);
  EXPECT_EQ(LawLines(copy), saved);
  EXPECT_EQ(copy.Force()->ReplaceIdentifier("kk", "stiff"), 1);
  EXPECT_EQ(LawLines(copy), "  libtype=ext_force_three_parameters.so;\r\n  pvalues=stiff#2,5#3;\r\n");

  // Once the library is loaded, the kept text fills the entries.
  Install("ext_force_three_parameters");
  EXPECT_TRUE(law->ApplyKeptValues());
  EXPECT_EQ(Values(law), (std::vector<std::string>{"kk", "2,5", "3"}));
  EXPECT_EQ(law->KeptValues(), "");
  EXPECT_EQ(LawLines(*h), saved);
  // Saving the copy finds the library as well.
  EXPECT_EQ(LawLines(copy), "  libtype=ext_force_three_parameters.so;\r\n  pvalues=stiff#2,5#3;\r\n");
  EXPECT_EQ(dynamic_cast<TBFrcLibrary*>(copy.Force())->ParameterValues.Count(), 3);

  // Through a whole model text, read before the library exists.
  FreeExternalLibraryList();
  auto noLib = ReadLaw("libtype=ext_force_one_parameter.so; pvalues=max(kk,2);");
  EXPECT_EQ(LawLines(*noLib), "  libtype=ext_force_one_parameter.so;\r\n  pvalues=max(kk,2);\r\n");
  Install("ext_force_one_parameter");
  EXPECT_TRUE(Law(noLib)->ApplyKeptValues());
  EXPECT_EQ(Values(Law(noLib)), std::vector<std::string>{"max(kk,2)"});
}

}  // namespace
