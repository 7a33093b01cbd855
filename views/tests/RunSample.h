#pragma once
// Runs of the sample models with pictures, each made once per test program
// in a temporary folder: the model directory with its result file.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>

#include "base/LocalisedStrings.h"
#include "graphics/GraphicObject.h"
#include "sim/integration/driver/BatchRun.h"
#include "sim/integration/driver/ModelRun.h"
#include "views/tests/support/RunReplay.h"

namespace zq::views::sample {

// The model directory of a run of the sample Sample (a folder of
// data/samples) to EndTime with output every 0.01 ("" when the run failed;
// Log says why). Each sample runs once per test program.
inline std::string SampleRunDirectory(const std::string& Sample, double EndTime, std::string& Log) {
  struct TRun {
    std::string Dir, Log;
  };
  static std::map<std::string, TRun> runs;
  auto it = runs.find(Sample);
  if (it == runs.end()) {
    namespace fs = std::filesystem;
    base::LoadLocalisedStringsFile((fs::path(ZQ_SOURCE_DIR) / "data" / "zq.rsc").string());
    graphics::InstallModelGraphicObjects();
    sim::InstallModelRunPasses();
    const fs::path root = fs::temp_directory_path() / ("zq-views-run-" + std::to_string(::getpid()));
    fs::create_directories(root);
    fs::remove_all(root / Sample);
    fs::copy(fs::path(ZQ_SOURCE_DIR) / "data" / "samples" / Sample, root / Sample);
    sim::TBatchOptions options;
    options.Batch = true;
    options.EndTime = EndTime;
    options.OutputStep = 0.01;
    options.ModelDirs = {(root / Sample).string()};
    std::ostringstream out, err;
    TRun run;
    if (sim::RunModelDirectories(options, out, err) == 0) run.Dir = options.ModelDirs[0];
    run.Log = out.str() + err.str();
    it = runs.emplace(Sample, run).first;
  }
  Log = it->second.Log;
  return it->second.Dir;
}

// The sample pendulum with pictures, run for half a second.
inline std::string SampleRunDirectory(std::string& Log) { return SampleRunDirectory("PendulumPictureModel", 0.5, Log); }

// The run of a sample read back for playing (free it with FreeRunReplay); a
// failure says why the run or the reading failed.
inline ::testing::AssertionResult SampleReplay(const std::string& Sample, double EndTime, TRunReplay& Replay) {
  std::string log, error;
  const std::string dir = SampleRunDirectory(Sample, EndTime, log);
  if (dir.empty()) return ::testing::AssertionFailure() << log;
  if (!ReadRunReplay(dir, Replay, error)) return ::testing::AssertionFailure() << error;
  return ::testing::AssertionSuccess();
}
inline ::testing::AssertionResult PendulumReplay(TRunReplay& Replay) {
  return SampleReplay("PendulumPictureModel", 0.5, Replay);
}

}  // namespace zq::views::sample
