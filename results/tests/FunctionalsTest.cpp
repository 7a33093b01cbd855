// Functionals of curves: loading them from a folder of libraries (functions
// only, the first library keeps a name), applying them, reaching them from a
// user library through the callback table, and the output settings of a
// two-dimensional plot with their saved names.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "base/Startup.h"
#include "base/tests/BaseTestSupport.h"
#include "extlib/GetVarsProc.h"
#include "results/Functionals.h"

using namespace zq;
using namespace zq::results;
namespace fs = std::filesystem;

namespace {

std::string LibDir() { return std::string(ZQ_EXT_FORCE_LIB_DIR); }

class FunctionalsTest : public zq::testing::BaseTest {
 protected:
  void SetUp() override {
    BaseTest::SetUp();
    LoadShippedStrings();
  }
  void TearDown() override {
    FreeFunctionalsUnit();
    BaseTest::TearDown();
  }
  // One period of A sin t, sampled at n points.
  static void Sine(double A, int n, TSingleArray& X, TSingleArray& Y) {
    X.clear();
    Y.clear();
    for (int i = 0; i < n; ++i) {
      const double t = 2 * std::numbers::pi * i / (n - 1);
      X.push_back(float(t));
      Y.push_back(float(A * std::sin(t)));
    }
  }
};

TEST_F(FunctionalsTest, LoadingAFolderKeepsTheFirstOfEachName) {
  TFunctionalList& list = FunctionalList();
  list.LoadFunctionalsFromDir(LibDir() + "/functionals");
  // Exported data and the excluded name are no functionals; "rms" of the
  // second library is refused with message 66 naming both libraries.
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Names(0), "MaxAbs");
  EXPECT_EQ(list.Names(1), "RMS");
  EXPECT_EQ(list.FindByName("maxabs"), 0);
  EXPECT_EQ(list.FindByName("FunctionalsVersion"), -1);
  EXPECT_EQ(list.FindByName("dbkFCallWrapperAddr"), -1);
  EXPECT_EQ(fs::path(list.DLLNames(1)).filename(), "functionals_a.so");
  ASSERT_EQ(Messages.Requests.size(), 1u);
  const platform::TMessageRequest& m = Messages.Requests[0];
  EXPECT_EQ(m.Type, platform::mtError);
  EXPECT_NE(m.Text.find("rms"), std::string::npos) << m.Text;
  EXPECT_NE(m.Text.find("functionals_b.so"), std::string::npos) << m.Text;
  EXPECT_NE(m.Text.find("functionals_a.so"), std::string::npos) << m.Text;
  TStringList names;
  names.Add("old");
  GetFunctionalNames(names);
  EXPECT_EQ(names.Text(), "MaxAbs\r\nRMS\r\n");

  // Missing folders and libraries leave the list as it is.
  list.LoadFunctionalsFromDir(LibDir() + "/none");
  list.LoadFunctionalsFromDll(LibDir() + "/none.so");
  EXPECT_EQ(list.Count(), 2);
}

TEST_F(FunctionalsTest, ARepeatedNameIsAWarningInBatchRuns) {
  base::BatchMode = true;
  FunctionalList().LoadFunctionalsFromDir(LibDir() + "/functionals");
  EXPECT_EQ(FunctionalList().Count(), 2);
  EXPECT_TRUE(Messages.Requests.empty());
}

TEST_F(FunctionalsTest, AppliedToASampledSine) {
  FunctionalList().LoadFunctionalsFromDir(LibDir() + "/functionals");
  Messages.Requests.clear();
  const double A = 3.5;
  TSingleArray x, y;
  Sine(A, 20001, x, y);
  bool success = false;
  EXPECT_NEAR(ApplyFunctional("rms", x, y, success, 0), A / std::sqrt(2.0), 1e-6);
  EXPECT_TRUE(success);
  success = false;
  EXPECT_NEAR(ApplyFunctional("MAXABS", x, y, success, 0), A, 1e-6);

  // Nothing is called for a curve that is no curve, or an unknown name.
  const struct {
    const char* Name;
    TSingleArray X, Y;
  } refused[] = {
      {"RMS", {0, 1, 2}, {1, 1}},
      {"RMS", {}, {}},
      {"", {0, 1}, {1, 1}},
      {"Median", {0, 1}, {1, 1}},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.Name);
    bool unchanged = true;
    EXPECT_EQ(ApplyFunctional(r.Name, r.X, r.Y, unchanged, 5), 0);
    EXPECT_TRUE(unchanged);
  }
  // A functional that reports no success leaves its value to the caller.
  success = true;
  ApplyFunctional("RMS", {1}, {2}, success, 7);
  EXPECT_FALSE(success);
}

TEST_F(FunctionalsTest, UserCodeReachesThemThroughTheCallbackTable) {
  base::LibraryDirectory = LibDir();
  InitFunctionalsUnit();
  ASSERT_EQ(FunctionalList().Count(), 2);
  ASSERT_NE(extlib::GetVarsProc.GetFunctional, nullptr);
  void* library = ::dlopen((LibDir() + "/user_test_library.so").c_str(), RTLD_NOW);
  ASSERT_NE(library, nullptr) << ::dlerror();
  using TApply = int32_t (*)(const void*, const char*, const float*, const float*, int32_t, double*);
  auto apply = reinterpret_cast<TApply>(::dlsym(library, "ApplyNamedFunctional"));
  ASSERT_NE(apply, nullptr);
  TSingleArray x, y;
  Sine(2, 20001, x, y);
  double value = 0;
  EXPECT_EQ(apply(&extlib::GetVarsProc, "rms", x.data(), y.data(), int32_t(x.size()), &value), 1);
  EXPECT_NEAR(value, std::sqrt(2.0), 1e-6);
  EXPECT_EQ(apply(&extlib::GetVarsProc, "Median", x.data(), y.data(), int32_t(x.size()), &value), 0);
  EXPECT_EQ(value, 0);
  ::dlclose(library);
  FreeFunctionalsUnit();
  EXPECT_EQ(extlib::GetVarsProc.GetFunctional, nullptr);
}

TEST_F(FunctionalsTest, OutputSettingsOfATwoDimensionalPlot) {
  FunctionalList().LoadFunctionalsFromDir(LibDir() + "/functionals");
  T2DPlotOutputSettings s;
  EXPECT_TRUE(s.AddFunctional("RMS"));
  EXPECT_FALSE(s.AddFunctional("rms"));
  EXPECT_TRUE(s.AddFunctional("Peak"));
  EXPECT_NE(s.GetFunctional(0), nullptr);
  EXPECT_EQ(s.GetFunctional(1), nullptr);  // no library has it
  EXPECT_EQ(s.GetFunctional(2), nullptr);
  EXPECT_EQ(s.GetFunctional(-1), nullptr);

  const struct {
    bool All, Current;
    std::vector<std::string> Names;
    int Spaces;
    const char* Saved;
  } cases[] = {
      {true, true, {"RMS", "MaxAbs"}, 0,
       "plotcurrentvalue=true;\r\nplotallvalues=true;\r\nplot_functionals=RMS\tMaxAbs;\r\n"},
      {false, false, {}, 2, "    plotcurrentvalue=false;\r\n"},
      {false, true, {"RMS"}, 1, "  plotcurrentvalue=true;\r\n  plot_functionals=RMS;\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Saved);
    T2DPlotOutputSettings t;
    t.PlotAllValues = c.All;
    t.PlotCurrentValue = c.Current;
    t.FunctionalNames = c.Names;
    TStringList lines;
    t.InternalSave(lines, c.Spaces);
    EXPECT_EQ(lines.Text(), c.Saved);
  }

  // Saved names read back as they were; a list typed by hand splits at
  // commas.
  const struct {
    const char* Text;
    std::vector<std::string> Names;
  } reads[] = {
      {"RMS\tMaxAbs", {"RMS", "MaxAbs"}},
      {"{RMS\tMax Abs}", {"RMS", "Max Abs"}},
      {"RMS, MaxAbs", {"RMS", "MaxAbs"}},
      {"{RMS}", {"RMS"}},
      {"", {}},
  };
  for (const auto& r : reads) {
    SCOPED_TRACE(r.Text);
    T2DPlotOutputSettings t;
    t.FunctionalNames = {"old"};
    int32_t err = 0;
    t.Get2DPlot_FunctionalNamesFromString(r.Text, err);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(t.FunctionalNames, r.Names);
  }

  T2DPlotOutputSettings copy;
  copy.Assign(s);
  EXPECT_TRUE(copy.EqualTo(s));
  EXPECT_TRUE(copy.RemoveFunctional("PEAK"));
  EXPECT_FALSE(copy.RemoveFunctional("Peak"));
  EXPECT_FALSE(copy.EqualTo(s));
  copy.ClearFunctionals();
  EXPECT_EQ(copy.FunctionalCount(), 0);
}

}  // namespace
