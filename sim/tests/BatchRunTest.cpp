// Unattended runs of model directories: the command line, the summary of a
// run with the result file beside the model, models that cannot be opened
// and runs that fail, all without a question asked. The model is the
// pendulum tree of the driver tests behind the runner's hooks.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/Messages.h"
#include "base/Startup.h"
#include "platform/Dialogs.h"
#include "platform/rtl/Numbers.h"
#include "sim/core/MainObject.h"
#include "sim/core/RunSettings.h"
#include "sim/forcelaws/SubsLibraryCalls.h"
#include "sim/integration/driver/BatchRun.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "sim/tests/IntegratorFixtures.h"

using namespace zq;
using namespace zq::sim;
using namespace zq::sim::testing;
namespace fs = std::filesystem;

namespace {

using Vec1 = Eigen::Matrix<double, 1, 1>;

constexpr double Inertia = 0.7, Mgd = 2.0 * 9.81 * 0.5;

struct TPendulum : TOdeTree<1> {
  TPendulum() : TOdeTree<1>([](const Vec1& x, const Vec1&, double) { return Vec1(-Mgd / Inertia * std::sin(x[0])); }) {
    SetState({2 * M_PI / 3}, {0});
  }
  double Energy() { return 0.5 * Inertia * V(1) * V(1) - Mgd * std::cos(X(1)); }
};

TEST(BatchArguments, OptionsAndRefusals) {
  TBatchOptions o;
  std::string error;
  ASSERT_TRUE(ParseBatchArguments({"/b", "--method=bdf", "--tol=1e-8", "--end=2.5", "--step=0.05", "--double", "a",
                                   "--fin=stop.fin", "b"},
                                  o, error))
      << error;
  EXPECT_EQ(o.FinFile, "stop.fin");
  EXPECT_TRUE(o.Batch);
  EXPECT_EQ(o.Method, 0);
  EXPECT_EQ(o.Tolerance, 1e-8);
  EXPECT_EQ(o.EndTime, 2.5);
  EXPECT_EQ(o.OutputStep, 0.05);
  EXPECT_TRUE(o.DoubleResults);
  EXPECT_EQ(o.ModelDirs, (std::vector<std::string>{"a", "b"}));
  struct TCase {
    std::vector<std::string> Args;
    const char* Part;
  };
  for (const TCase& c : {TCase{{"--method=leapfrog", "a"}, "leapfrog"}, TCase{{"--tol=-1", "a"}, "--tol"},
                         TCase{{"--end=x", "a"}, "--end"}, TCase{{"--verbose", "a"}, "--verbose"},
                         TCase{{"--fin=", "a"}, "--fin"}, TCase{{"/b"}, "no model directory"},
                         TCase{{"--workers=0", "a"}, "--workers"}, TCase{{"--workers=65", "a"}, "--workers"},
                         TCase{{"--workers=2.5", "a"}, "--workers"}, TCase{{"--workers=", "a"}, "--workers"}}) {
    TBatchOptions p;
    error.clear();
    EXPECT_FALSE(ParseBatchArguments(c.Args, p, error));
    EXPECT_NE(error.find(c.Part), std::string::npos) << error;
  }
  for (const auto& [name, code] : std::vector<std::pair<std::string, int>>{
           {"park", 5}, {"BDF", 0}, {"abm", 1}, {"rk", 2}, {"gear2", 8}, {"newmark", 7}, {"9", 9}, {"nope", -1},
           {"parallel_park", 9}, {"pp", 9}})
    EXPECT_EQ(IntegrationMethodOfName(name), code) << name;
  // The element-wise solver with its worker count, the largest one allowed.
  TBatchOptions w;
  ASSERT_TRUE(ParseBatchArguments({"--method=parallel_park", "--workers=64", "a"}, w, error)) << error;
  EXPECT_EQ(w.Method, 9);
  EXPECT_EQ(w.Workers, 64);
  EXPECT_EQ(TBatchOptions().Workers, 1);
}

// The usage text gives every option's default: Park, a tolerance of 1e-6, an
// end time of 1 s, an output step of 0.01 s and a Runge-Kutta step of 1 ms.
TEST(BatchArguments, UsageGivesTheDefaults) {
  const std::string usage = BatchUsage();
  for (const char* part : {"--method  integration method (default park)", "--tol     error tolerance (default 1E-6)",
                           "--end     end time in s (default 1)", "--step    output step in s (default 0.01)",
                           "--rkstep  step of Runge-Kutta in s (default 0.001)", "|parallel_park]",
                           "parallel_park: the element-wise Park solver", "--workers worker threads"})
    EXPECT_NE(usage.find(part), std::string::npos) << part << "\n" << usage;
}

class BatchRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetIntegrationDriver();
    SolverSettings = TSolverSettings{};
    Root = fs::temp_directory_path() /
           ("zq_batch_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(Root / "Swing");
    std::ofstream(Root / "Swing" / "input.dat") << "with end;\n";
    fOld = platform::SetMessageHandler([this](const platform::TMessageRequest& r) {
      Asked.push_back(r.Text);
      return platform::TMessageAnswer{platform::mrOk, false};
    });
    SubsLibraryRoutines.AllCalc = [](numerics::VectRPtr, numerics::VectRPtr, int s, double, double) { return s; };
    BatchRunHooks.OpenModel = [this](const std::string& Dir, std::string& Error) {
      Opened.push_back(Dir);
      if (FailOpen) {
        Error = "read error 5 in input.dat";
        return false;
      }
      Model = std::make_unique<TPendulum>();
      return true;
    };
    BatchRunHooks.FreeModel = [this] { Model.reset(); };
    BatchRunHooks.SaveObjectXVA = [this](TXvaFile& File) {
      const double v[3] = {Model->Tree().Time(), Model->X(1), Model->V(1)};
      File.WriteFrame(v, 3);
    };
    BatchRunHooks.TotalEnergy = [this] { return Model->Energy(); };
    Options.Batch = true;
    Options.EndTime = 0.5;
    Options.OutputStep = 0.1;
    Options.ModelDirs = {(Root / "Swing").string()};
  }
  void TearDown() override {
    Model.reset();
    BatchRunHooks = TBatchRunHooks{};
    SubsLibraryRoutines = TSubsLibraryRoutines{};
    ResetIntegrationDriver();
    SolverSettings = TSolverSettings{};
    platform::SetMessageHandler(fOld);
    base::MessageLog.reset();
    std::error_code ec;
    fs::remove_all(Root, ec);
  }

  // The value after "Key: " in the summary.
  std::string Field(const std::string& Key) const {
    const size_t at = Summary.find("  " + Key + ": ");
    if (at == std::string::npos) return {};
    const size_t start = at + Key.size() + 4;
    return Summary.substr(start, Summary.find('\n', start) - start);
  }

  int Run() {
    std::ostringstream out, err;
    const int code = RunModelDirectories(Options, out, err);
    Summary = out.str();
    Log = err.str();
    return code;
  }

  fs::path Root;
  TBatchOptions Options;
  std::unique_ptr<TPendulum> Model;
  std::vector<std::string> Opened, Asked;
  bool FailOpen = false;
  std::string Summary, Log;

 private:
  platform::TMessageHandler fOld;
};

// The classical Runge-Kutta method takes constant steps: 0.5 s at 0.01 s a
// step are 50 accepted steps and none rejected.
TEST_F(BatchRunTest, ConstantStepRunCountsItsSteps) {
  Options.Method = 2;
  Options.RungeKuttaStep = 0.01;
  ASSERT_EQ(Run(), 0) << Summary << Log;
  EXPECT_EQ(Field("accepted steps"), "50") << Summary;
  EXPECT_EQ(Field("rejected steps"), "0") << Summary;
}

TEST_F(BatchRunTest, SummaryAndResultFileOfARun) {
  for (int method : {5, 0, 1}) {
    SCOPED_TRACE(::testing::Message() << "method " << method);
    Options.Method = method;
    Options.Tolerance = 1e-8;
    ASSERT_EQ(Run(), 0) << Summary << Log;
    EXPECT_TRUE(Asked.empty());
    EXPECT_GT(std::stoll(Field("accepted steps")), 5);
    EXPECT_GE(std::stoll(Field("rejected steps")), 0);
    double t = 0, x = 0, drift = 1;
    ASSERT_TRUE(TryTextToFloat(Field("final time"), t)) << Summary;
    EXPECT_GE(t, 0.5 - 1e-9);
    EXPECT_LT(t, 0.5 + Options.OutputStep);
    ASSERT_TRUE(TryTextToFloat(Field("final coordinates"), x)) << Summary;
    const std::string d = Field("energy drift");
    ASSERT_TRUE(TryTextToFloat(d.substr(0, d.find(' ')), drift)) << d;
    EXPECT_LT(std::fabs(drift), 1e-4);
    // The result file: a frame at 0 and per output point; the last one is
    // the printed final state.
    const fs::path xva = Root / "Swing" / "Swing.xva";
    EXPECT_EQ(Field("results"), xva.string());
    TXvaFile f;
    ASSERT_TRUE(f.Open(xva.string()));
    ASSERT_EQ(f.FrameCount(3), 6);
    std::vector<double> last;
    while (f.LoadFrame(3) == TXvaFile::frFrame) last = f.LoadedFrame();
    EXPECT_NEAR(last[0], t, 1e-6);
    EXPECT_NEAR(last[1], x, 1e-6 * std::max(1.0, std::fabs(x)));
    // The model was freed after the run.
    EXPECT_EQ(Model, nullptr);
  }
}

// A run whose end time is shorter than one output step, or no whole number
// of them, ends at the first output point at or past it (the run goes on
// while its last output point lies before the end time) and says so; it is
// never a success with nothing done. The pendulum released at 120 degrees
// has moved by -(m g d / I) sin(theta0) t^2 / 2 at the output point t (the
// next term is of the order t^4).
TEST_F(BatchRunTest, ARunShorterThanItsOutputStepReachesItsFirstOutputPoint) {
  struct TCase {
    double End, Step;
    int Frames;
  };
  // Park meets every output point exactly (its steps are fitted to them).
  for (const TCase& c : {TCase{0.0002, 0.001, 2}, TCase{0.0025, 0.001, 4}}) {
    SCOPED_TRACE(::testing::Message() << "end " << c.End);
    Options.Method = 5;
    Options.Tolerance = 1e-10;
    Options.EndTime = c.End;
    Options.OutputStep = c.Step;
    ASSERT_EQ(Run(), 0) << Summary << Log;
    EXPECT_GT(std::stoll(Field("accepted steps")), 0) << Summary;
    const double last = (c.Frames - 1) * c.Step;
    double t = 0, x = 0;
    ASSERT_TRUE(TryTextToFloat(Field("final time"), t)) << Summary;
    EXPECT_NEAR(t, last, 1e-9);
    ASSERT_TRUE(TryTextToFloat(Field("final coordinates"), x)) << Summary;
    const double theta0 = 2 * M_PI / 3;
    // Printed with ten digits.
    EXPECT_NEAR(x, theta0 - Mgd / Inertia * std::sin(theta0) * last * last / 2, 3e-9);
    EXPECT_NE(Field("note").find("no whole number of output steps"), std::string::npos) << Summary;
    TXvaFile f;
    ASSERT_TRUE(f.Open((Root / "Swing" / "Swing.xva").string()));
    EXPECT_EQ(f.FrameCount(3), c.Frames);
  }
  // A whole number of output steps ends at the end time itself, without a note.
  Options.Method = 5;
  Options.EndTime = 0.003;
  ASSERT_EQ(Run(), 0) << Summary << Log;
  double t = 0;
  ASSERT_TRUE(TryTextToFloat(Field("final time"), t)) << Summary;
  EXPECT_NEAR(t, 0.003, 1e-9);
  EXPECT_EQ(Field("note"), "") << Summary;
}

// A model directory given as "." (zqrun /b . inside it) names its result
// file after the folder.
TEST_F(BatchRunTest, CurrentFolderNamesTheResultAfterItself) {
  const fs::path old = fs::current_path();
  fs::current_path(Root / "Swing");
  for (const char* arg : {".", "./", "../Swing/."}) {
    SCOPED_TRACE(arg);
    Options.ModelDirs = {std::string(arg)};
    const int code = Run();
    fs::current_path(Root / "Swing");
    EXPECT_EQ(code, 0) << Summary << Log;
    EXPECT_TRUE(fs::exists(Root / "Swing" / "Swing.xva"));
    EXPECT_FALSE(fs::exists(Root / "Swing" / "..xva"));
    EXPECT_FALSE(fs::exists(Root / "Swing" / ".xva"));
    EXPECT_EQ(fs::path(Field("results")).filename(), "Swing.xva") << Summary;
    fs::remove(Root / "Swing" / "Swing.xva");
  }
  fs::current_path(old);
}

// A run refused at its start (here: the accelerations at time 0 fail with
// error 58) leaves the earlier result file as it was, byte for byte.
TEST_F(BatchRunTest, RefusedRunLeavesTheEarlierResultFile) {
  const fs::path xva = Root / "Swing" / "Swing.xva";
  const std::string earlier = std::string("xvad####") + std::string(24, '\5');
  std::ofstream(xva, std::ios::binary) << earlier;
  RunModelPasses.ComputeAccelerations = [] { SimulationErrorCode = 58; };
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(Field("run error"), "58") << Summary;
  EXPECT_EQ(Field("results"), "");
  std::ifstream in(xva, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), earlier);
  size_t files = 0;
  for (const auto& e : fs::directory_iterator(Root / "Swing")) {
    (void)e;
    ++files;
  }
  EXPECT_EQ(files, 2u);  // input.dat and the earlier result file
  EXPECT_TRUE(Asked.empty());
}

TEST_F(BatchRunTest, ModelsThatCannotBeOpenedOrRun) {
  // A missing directory, a read error, and a model that runs after them: the
  // errors are logged, the others still run, and the exit code is 1.
  FailOpen = true;
  Options.ModelDirs = {(Root / "Missing").string(), (Root / "Swing").string()};
  EXPECT_EQ(Run(), 1);
  EXPECT_NE(Log.find("cannot open " + (Root / "Missing").string() + ": no model directory"), std::string::npos) << Log;
  EXPECT_NE(Log.find("read error 5 in input.dat"), std::string::npos) << Log;
  EXPECT_EQ(Opened.size(), 1u);
  EXPECT_TRUE(Asked.empty());

  // Without the simulation model's open service every model is refused.
  BatchRunHooks.OpenModel = nullptr;
  Options.ModelDirs = {(Root / "Swing").string()};
  EXPECT_EQ(Run(), 1);
  EXPECT_NE(Log.find("cannot open"), std::string::npos);

  // A method without a step is refused by the run, naming it.
  FailOpen = false;
  BatchRunHooks.OpenModel = [this](const std::string&, std::string&) {
    Model = std::make_unique<TPendulum>();
    return true;
  };
  Options.Method = 7;
  EXPECT_EQ(Run(), 1);
  EXPECT_NE(Log.find("Newmark"), std::string::npos) << Log;
  EXPECT_NE(Summary.find("run error: 1"), std::string::npos) << Summary;
  EXPECT_TRUE(Asked.empty());
}

TEST_F(BatchRunTest, RunErrorIsReportedAndExitsNonzero) {
  // User code stops the run after five tree steps: error 1000 in the log.
  int steps = 0;
  SubsLibraryRoutines.UserCalc = [&](numerics::VectRPtr, numerics::VectRPtr, numerics::VectRPtr, int, int Code) {
    return Code == 140 && ++steps == 5 ? 1100 : 0;
  };
  EXPECT_EQ(Run(), 1);
  EXPECT_NE(Summary.find("run error: 1000"), std::string::npos) << Summary;
  EXPECT_FALSE(Log.empty());
  EXPECT_TRUE(Asked.empty());
}

TEST_F(BatchRunTest, FailuresRaisedDuringARunEndItCleanly) {
  // A pass of the model that throws, and start notifications that fail (the
  // unattended report raises): each run is logged as failed, ended with the
  // state from before it, and the next model still runs.
  struct TCase {
    const char* Name;
    const char* Logged;
  };
  for (const TCase& c : {TCase{"failing pass", "failed: the step end broke"},
                         TCase{"failing start", "INTEGRBEGIN_MESSAGE"}}) {
    SCOPED_TRACE(c.Name);
    const bool pass = std::string(c.Name) == "failing pass";
    int ends = 0;
    double x = 0;
    RunModelPasses.StepEnd = [&] {
      if (pass && ++ends == 3) throw std::runtime_error("the step end broke");
    };
    SubsLibraryRoutines.UserCalc = [&](numerics::VectRPtr, numerics::VectRPtr, numerics::VectRPtr, int,
                                       int Code) -> int {
      if (!pass && Code == 30) throw std::runtime_error("bad control file");
      return 0;
    };
    BatchRunHooks.FreeModel = [&] {
      x = Model->X(1);
      Model.reset();
    };
    Options.ModelDirs = {(Root / "Swing").string(), (Root / "Swing").string()};
    EXPECT_EQ(Run(), 1);
    EXPECT_NE(Log.find(c.Logged), std::string::npos) << Log;
    EXPECT_EQ(x, 2 * M_PI / 3) << "the state from before the run";
    EXPECT_FALSE(IntegrationRunning);
    EXPECT_TRUE(Asked.empty());
    EXPECT_EQ(Opened.size(), 2u);
    Opened.clear();
    RunModelPasses.StepEnd = nullptr;
    SubsLibraryRoutines.UserCalc = nullptr;
  }
}

}  // namespace

namespace {

// Before a run its settings are printed, each with where it came from; a
// progress line is drawn only when asked (on a terminal) and cleared before
// the summary.
TEST_F(BatchRunTest, SettingsAndProgressOfARun) {
  std::string error;
  ASSERT_TRUE(ParseBatchArguments({"/b", "--method=rk", "--end=0.5", "--step=0.1", (Root / "Swing").string()}, Options,
                                  error))
      << error;
  ASSERT_EQ(Run(), 0) << Summary << Log;
  EXPECT_NE(Summary.find("  settings: method Runge-Kutta (command line), step 0.001 s (default), end time 0.5 s "
                         "(command line), output step 0.1 s (command line)\n"),
            std::string::npos)
      << Summary;
  EXPECT_EQ(Summary.find('\r'), std::string::npos) << "no progress line unless asked";

  Options = TBatchOptions{};
  Options.Batch = true;
  Options.EndTime = 0.5;
  Options.Tolerance = 1e-7;
  Options.Given = {"--tol"};
  Options.ModelDirs = {(Root / "Swing").string()};
  Options.Progress = true;
  ASSERT_EQ(Run(), 0) << Summary << Log;
  EXPECT_NE(Summary.find("  settings: method Park (default), tolerance 1E-7 (command line), end time 0.5 s (default), "
                         "output step 0.01 s (default)\n"),
            std::string::npos)
      << Summary;
  // The first output point draws the line (later ones within 0.2 s of it
  // may not); the line is cleared before the summary.
  EXPECT_NE(Summary.find("\r  t = 0.01 of 0.5 s, "), std::string::npos) << Summary;
  EXPECT_NE(Summary.find(" steps"), std::string::npos) << Summary;
  EXPECT_NE(Summary.find("\r\x1b[K  method: Park\n"), std::string::npos) << Summary;
}

}  // namespace
