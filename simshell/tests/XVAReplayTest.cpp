// The replay of a result file through the open sample pendulum: the user
// routines hear 60 and 61 at the start, 160 per displayed record and 70 at
// the end; the display step skips records; single and double files replay
// the same states; after a finished, an interrupted and a failing replay
// the model is back at its state, time 0, end time and replay flag; files
// that cannot be played are refused with their codes. The redraw after a
// parameter change runs its passes in order.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

#include "base/LocalisedStrings.h"
#include "base/ProcessInfo.h"
#include "base/Startup.h"
#include "graphics/GraphicObject.h"
#include "platform/Application.h"
#include "sim/core/MainObject.h"
#include "sim/core/model/SimWindows.h"
#include "sim/core/model/XvaFile.h"
#include "sim/core/subsystem/SimulationServices.h"
#include "sim/forcelaws/SubsLibraryCalls.h"
#include "sim/integration/driver/BatchRun.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "sim/integration/driver/ModelRun.h"
#include "simshell/ShellRedraw.h"
#include "simshell/XVAReplay.h"
#include "simshell/tests/RecordingProcessTable.h"

using namespace zq;
using namespace zq::simshell;
namespace fs = std::filesystem;

namespace {

// The sample pendulum run once per program: single and double result files.
struct TRuns {
  // These are the model directories of the two runs, not the result files; File() adds the name of
  // the .xva file.
  fs::path Single, Double;
  // Output of the runs that returned a nonzero code. Empty means both succeeded, which SetUp
  // asserts before each test.
  std::string Log;
};

// The static object and the empty-path test make the first caller do the work and later callers
// reuse it. The process id in the directory name keeps test programs running at the same time
// apart, and each precision gets its own copy of the model, so neither run writes over the other's
// results.
const TRuns& SampleRuns() {
  static TRuns runs;
  if (runs.Single.empty()) {
    base::LoadLocalisedStringsFile((fs::path(ZQ_SOURCE_DIR) / "data" / "zq.rsc").string());
    graphics::InstallModelGraphicObjects();
    sim::InstallModelRunPasses();
    const fs::path root = fs::temp_directory_path() / ("zq-simshell-" + std::to_string(::getpid()));
    fs::remove_all(root);
    for (const char* kind : {"single", "double"}) {
      fs::create_directories(root / kind);
      fs::copy(fs::path(ZQ_SOURCE_DIR) / "data" / "samples" / "PendulumModel", root / kind / "PendulumModel");
      sim::TBatchOptions o;
      o.Batch = true;
      // At an output step of 0.01 this end time gives about 30 records, enough for the display
      // step of 10 to show three of them.
      o.EndTime = 0.3;
      o.OutputStep = 0.01;
      o.DoubleResults = std::string(kind) == "double";
      o.ModelDirs = {(root / kind / "PendulumModel").string()};
      std::ostringstream out, err;
      // A failure is only noted here, because the fatal gtest assertions cannot be used in a
      // function that returns a value.
      if (sim::RunModelDirectories(o, out, err) != 0) runs.Log += out.str() + err.str();
    }
    // The paths are set even after a failed run, so the next test reports the same log instead of
    // running the models again.
    runs.Single = root / "single" / "PendulumModel";
    runs.Double = root / "double" / "PendulumModel";
  }
  return runs;
}

// Records what the replay asks of the result windows.
class TRecordingWindows : public sim::IResultWindows {
 public:
  // Null except in the redraw test, which points it at its own log to see the repaint in sequence
  // with the other passes.
  std::vector<std::string>* Log = nullptr;
  int Repaints = 0, Points = 0, Frames = 0, Finished = 0;
  void RepaintAnimationWindows() override {
    ++Repaints;
    if (Log) Log->push_back("repaint");
  }
  void AddGraphPoints() override { ++Points; }
  void RecordAnimationFrames() override { ++Frames; }
  void FinishRecordedAnimations() override { ++Finished; }
};

// Opens the single precision model for each test and connects the fixture's recorders to the
// global hooks. Those hooks hold pointers to the fixture or to locals of a test, so TearDown has
// to disconnect them before the next test starts.
class XVAReplay : public ::testing::Test {
 protected:
  void SetUp() override {
    const TRuns& runs = SampleRuns();
    ASSERT_TRUE(runs.Log.empty()) << runs.Log;
    base::BatchMode = true;
    std::string error;
    ASSERT_TRUE(sim::BatchRunHooks.OpenModel(runs.Single.string(), error)) << error;
    sim::SimWindows.Results = &windows;
    sim::SubsLibraryRoutines.UserCalc = [this](numerics::VectRPtr, numerics::VectRPtr, numerics::VectRPtr, int,
                                              int Code) {
      Codes.push_back(Code);
      return 0;
    };
    // Differs from the 0.3 of the sample run on purpose: a replay that left its own end time
    // behind would fail the check in ExpectAsBefore.
    sim::Tout = 7.5;
    XVAReplayStep = 1;
  }
  void TearDown() override {
    sim::SubsLibraryRoutines = {};
    sim::SimWindows.Results = nullptr;
    XVAPauseRequest = nullptr;
    OnXVAReplayRecord = nullptr;
    XVAReplayStep = 1;
    if (sim::BatchRunHooks.FreeModel) sim::BatchRunHooks.FreeModel();
    base::BatchMode = false;
  }
  static std::string File(const fs::path& Dir) { return (Dir / "PendulumModel.xva").string(); }
  // The coordinates and velocities of every subsystem.
  static std::vector<double> State() {
    std::vector<double> s;
    // Subsystems and coordinates count from 1. Row 1 of xss gives the coordinates and row 2 the
    // velocities, so the result reads q1, v1, q2, v2 and so on.
    for (int i = 1; i <= sim::SimSubsystemCount(); ++i) {
      sim::TSimSubsystem* ss = sim::GetSimSubsystem(i);
      for (int j = 1; j <= ss->SizeCount(); ++j) {
        s.push_back(ss->xss[1][j]);
        s.push_back(ss->xss[2][j]);
      }
    }
    return s;
  }
  // Moves the model away from its initial state, so that "as before" means
  // something.
  static void Disturb() {
    sim::TSimSubsystem* ss = sim::GetSimSubsystem(1);
    ss->xss[1][1] += 0.125;
    ss->xss[2][1] = -0.5;
  }
  // Compares the state exactly, without a tolerance, so the replay has to put back the saved
  // numbers themselves. Finished must be 1, so a test that replays several times has to reset
  // windows before each replay; What names the failing case.
  void ExpectAsBefore(const std::vector<double>& Before, const char* What) {
    EXPECT_EQ(State(), Before) << What;
    EXPECT_EQ(sim::MainObject->GetMOTime(), 0) << What;
    EXPECT_EQ(sim::Tout, 7.5) << What;
    EXPECT_FALSE(sim::ResultReplay) << What;
    EXPECT_EQ(sim::XvaFile, nullptr) << What;
    EXPECT_FALSE(XVAPauseRequested) << What;
    EXPECT_EQ(windows.Finished, 1) << What;
  }
  // The file is one leading number followed by records of a time and three numbers per coordinate.
  // With one coordinate in single precision a record is 4 numbers: a file of 500 bytes holds 125
  // numbers, and (125 - 1) / 4 gives 31 records. The integer division drops an incomplete last
  // record.
  static int64_t Records(const std::string& Path, int Coordinates, bool Double) {
    return int64_t((fs::file_size(Path) / (Double ? 8 : 4) - 1) / uint64_t(1 + 3 * Coordinates));
  }

  TRecordingWindows windows;
  std::vector<int> Codes;
};

}  // namespace

TEST_F(XVAReplay, MessagesAndDisplayedRecords) {
  const int n = sim::GetSimSubsystem(1)->VarCount();
  const int64_t records = Records(File(SampleRuns().Single), n, false);
  ASSERT_GE(records, 30);
  for (int step : {1, 10}) {
    Codes.clear();
    // Assigning a fresh object clears the counters but keeps the address, so the pointer in
    // SimWindows.Results stays valid.
    windows = TRecordingWindows{};
    XVAReplayStep = step;
    std::vector<double> times;
    OnXVAReplayRecord = [&] { times.push_back(sim::MainObject->GetMOTime()); };
    ASSERT_EQ(ReplayXVAFile(File(SampleRuns().Single), true), 0) << step;
    // Rounds down: with 31 records and a step of 10, records 10, 20 and 30 are shown and the last
    // one is not.
    const int64_t shown = records / step;
    ASSERT_EQ(int64_t(times.size()), shown) << step;
    std::vector<int> expected{60, 61};
    expected.insert(expected.end(), size_t(shown), 160);
    expected.push_back(70);
    EXPECT_EQ(Codes, expected) << step;
    EXPECT_EQ(windows.Points, shown);
    EXPECT_EQ(windows.Frames, shown);
    // The shown records are the (k + 1) * step-th of the file.
    std::ifstream f(File(SampleRuns().Single), std::ios::binary);
    for (size_t k = 0; k < times.size(); ++k) {
      float t = 0;
      // Seeks to the time that opens the record. For k = 0, step 10 and one coordinate, nine
      // records of 4 numbers and the leading number are skipped: 4 * (1 + 9 * 4) = 148 bytes.
      f.seekg(std::streamoff(4 * (1 + ((k + 1) * size_t(step) - 1) * size_t(1 + 3 * n))));
      f.read(reinterpret_cast<char*>(&t), 4);
      // Exact comparison is right here, since every float converts to double without rounding.
      EXPECT_EQ(times[k], double(t)) << step << " " << k;
    }
  }
}

TEST_F(XVAReplay, SingleAndDoubleFilesGiveTheSameStates) {
  // Both files are played through the one model opened in SetUp, so a difference can come only
  // from the files and how they are read.
  std::vector<std::vector<double>> single, dbl;
  OnXVAReplayRecord = [&] { single.push_back(State()); };
  ASSERT_EQ(ReplayXVAFile(File(SampleRuns().Single), true), 0);
  OnXVAReplayRecord = [&] { dbl.push_back(State()); };
  ASSERT_EQ(ReplayXVAFile(File(SampleRuns().Double), true), 0);
  // Has to be fatal, because the loops below index both lists with the same k.
  ASSERT_EQ(single.size(), dbl.size());
  ASSERT_FALSE(single.empty());
  // The tolerance is relative for values above 1 and absolute below: 20 may differ by 2e-5, 0.01
  // by 1e-6. That leaves room for the rounding of the single precision file.
  for (size_t k = 0; k < single.size(); ++k)
    for (size_t j = 0; j < single[k].size(); ++j)
      EXPECT_NEAR(single[k][j], dbl[k][j], 1e-6 * std::max(1.0, std::fabs(dbl[k][j]))) << k << " " << j;
}

TEST_F(XVAReplay, EveryEndLeavesTheModelAsItWas) {
  Disturb();
  const std::vector<double> before = State();
  // Finished, with the end pause answered.
  int pauses = 0;
  // With false as the second argument the replay asks this once at its end, while the request flag
  // is still set; the flag must be down again when the replay returns.
  XVAPauseRequest = [&](bool AtEnd) {
    EXPECT_TRUE(AtEnd);
    EXPECT_TRUE(XVAPauseRequested);
    ++pauses;
    return 1;
  };
  EXPECT_EQ(ReplayXVAFile(File(SampleRuns().Single), false), 0);
  EXPECT_EQ(pauses, 1);
  ExpectAsBefore(before, "finished");

  // Interrupted at the third displayed record by a pause request.
  windows = TRecordingWindows{};
  // The codes of the finished replay also end in 70, so without this the check below could pass on
  // the old list.
  Codes.clear();
  int shown = 0;
  OnXVAReplayRecord = [&] {
    if (++shown == 3) XVAPauseRequested = true;
  };
  // The answer 0 to a pause during the run ends the replay, so no fourth record is shown, and the
  // return code is still 0.
  XVAPauseRequest = [](bool AtEnd) { return AtEnd ? 1 : 0; };
  EXPECT_EQ(ReplayXVAFile(File(SampleRuns().Single), false), 0);
  EXPECT_EQ(shown, 3);
  EXPECT_EQ(Codes.back(), 70);
  ExpectAsBefore(before, "interrupted");

  // A displayed record whose drawing fails: the clean-up, then 41.
  windows = TRecordingWindows{};
  shown = 0;
  OnXVAReplayRecord = [&] {
    // The exception must not escape from ReplayXVAFile; it comes back as code 41 with a log entry
    // naming the file.
    if (++shown == 2) throw std::runtime_error("frame failed");
  };
  EXPECT_EQ(ReplayXVAFile(File(SampleRuns().Single), true), 41);
  ExpectAsBefore(before, "failing frame");
  ASSERT_FALSE(sim::SimErrorLog.empty());
  EXPECT_EQ(sim::SimErrorLog.back(), "41: " + File(SampleRuns().Single));
  OnXVAReplayRecord = nullptr;

  // A record whose time is beyond 100000 ends the replay through the
  // clean-up with the reader's error.
  const int n = sim::GetSimSubsystem(1)->VarCount();
  const fs::path bad = fs::path(SampleRuns().Single).parent_path() / "bad.xva";
  fs::copy_file(File(SampleRuns().Single), bad, fs::copy_options::overwrite_existing);
  {
    // Opened for reading and writing together, so the file is not truncated and only the four
    // bytes of one time change.
    std::fstream f(bad, std::ios::in | std::ios::out | std::ios::binary);
    const float t = 2e5f;
    // Skips the leading number and five whole records, so the time of the sixth is overwritten.
    // With one coordinate that is byte 4 * (1 + 5 * 4) = 84.
    f.seekp(std::streamoff(4 * (1 + 5 * (1 + 3 * n))));
    f.write(reinterpret_cast<const char*>(&t), 4);
  }
  windows = TRecordingWindows{};
  shown = 0;
  OnXVAReplayRecord = [&] { ++shown; };
  EXPECT_EQ(ReplayXVAFile(bad.string(), true), sim::XvaReadError);
  // The five good records before the bad one are still shown.
  EXPECT_EQ(shown, 5);
  ExpectAsBefore(before, "bad record");
}

TEST_F(XVAReplay, TheProcessInfoTableShowsModelAndRealTime) {
  // What the replay shows in the process info table.
  simshell::testing::TRecordingProcessTable table;
  // The callback by which the process info learns that its table is gone.
  std::function<void()> forget;
  base::SetProcessInfoTableFactory([&](std::function<void()> Destroyed) -> base::IProcessInfoTable* {
    forget = std::move(Destroyed);
    return &table;
  });
  ASSERT_EQ(ReplayXVAFile(File(SampleRuns().Single), true), 0);
  base::SetProcessInfoTableFactory(nullptr);
  // The table is a local of this test, so the process info must drop its pointer before the test
  // returns.
  if (forget) forget();
  EXPECT_EQ(table.Modes, std::vector<int>{1});
  ASSERT_FALSE(table.ModelTimes.empty());
  EXPECT_EQ(table.ModelTimes.size(), table.Progress.size());
  EXPECT_EQ(table.Progress.back(), 100);
  EXPECT_NEAR(table.ModelTimes.back(), 0.3, 0.01);  // the run's last record
  // Model time must rise strictly from entry to entry, while processor time may repeat between two
  // quick records.
  for (size_t i = 1; i < table.ModelTimes.size(); ++i) EXPECT_GT(table.ModelTimes[i], table.ModelTimes[i - 1]);
  for (size_t i = 1; i < table.CpuTimes.size(); ++i) EXPECT_GE(table.CpuTimes[i], table.CpuTimes[i - 1]);
}

TEST_F(XVAReplay, FilesThatCannotBePlayedAreRefused) {
  Disturb();
  const std::vector<double> before = State();
  const fs::path dir = fs::path(SampleRuns().Single).parent_path();
  EXPECT_EQ(ReplayXVAFile((dir / "missing.xva").string(), true), 41);
  EXPECT_EQ(sim::SimErrorLog.back(), "41: " + (dir / "missing.xva").string());
  // The temporary stream closes at the end of this statement, so the two bytes are on disk before
  // the replay opens the file. They are too few even for the leading number.
  std::ofstream(dir / "foreign.xva") << "no";
  EXPECT_EQ(ReplayXVAFile((dir / "foreign.xva").string(), true), sim::XvaReadError);
  EXPECT_EQ(State(), before);
  EXPECT_FALSE(sim::ResultReplay);
  // A refused file is turned down before the user routines hear the opening 60.
  EXPECT_TRUE(Codes.empty());
}

// The passes of a redraw, recorded by a stand-in equations library.
TEST_F(XVAReplay, RecomputeAndRedrawRunsItsPassesInOrder) {
  std::vector<std::string> log;
  sim::SubsLibraryRoutines.ParCalc = [&](double, int s, const std::vector<double>&) {
    log.push_back("parcalc " + std::to_string(s));
  };
  sim::SubsLibraryRoutines.AllCalc = [&](numerics::VectRPtr, numerics::VectRPtr, int s, double, double) {
    // Logs the kinematics flag as it stands during the call, which shows whether the redraw had
    // raised it by then.
    log.push_back("equations " + std::to_string(s) + " kinem " +
                  std::to_string(sim::GetTreeInfo(1)->DataSource->KinemCalculation));
    return s;
  };
  // TearDown does not reset this pass, so the test keeps the installed one and puts it back
  // itself.
  const auto savedAnim = sim::RunModelPasses.AnimStepEnd;
  sim::RunModelPasses.AnimStepEnd = [&] {
    log.push_back("animstepend");
  };
  windows.Log = &log;
  AnimationWindowsRepaintHook = [&](void* Sender) { log.push_back(Sender ? "hook with sender" : "hook"); };
  platform::TCursor during = platform::crDefault;
  platform::TApplicationServices app;
  platform::TCursor cursor = platform::crArrow;
  app.GetCursor = [&] { return cursor; };
  app.SetCursor = [&](platform::TCursor c) {
    cursor = c;
    if (c == platform::crHourGlass) during = c;
  };
  platform::SetApplicationServices(app);
  // Starts from 0 so that the "kinem 1" in the log can come only from the redraw.
  sim::GetTreeInfo(1)->DataSource->KinemCalculation = 0;
  RecomputeAndRedraw();
  // The cursor functions refer to locals of this test and have to go before it returns.
  platform::SetApplicationServices({});
  AnimationWindowsRepaintHook = nullptr;
  sim::RunModelPasses.AnimStepEnd = savedAnim;
  // The tree's equations run the parameter routine again for the kinematics.
  EXPECT_EQ(log, (std::vector<std::string>{"parcalc 1", "parcalc 1", "equations 1 kinem 1", "animstepend", "repaint",
                                           "hook"}));
  EXPECT_EQ(during, platform::crHourGlass);
  EXPECT_EQ(cursor, platform::crArrow);
}
