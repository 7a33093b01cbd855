#pragma once
// A run of the sample pendulum with pictures, made once per test program in
// a temporary folder: the model directory with its result file.

#include <filesystem>
#include <sstream>
#include <string>

#include "base/LocalisedStrings.h"
#include "graphics/GraphicObject.h"
#include "sim/integration/driver/BatchRun.h"
#include "sim/integration/driver/ModelRun.h"

namespace zq::views::sample {

// The model directory of the run ("" when the run failed; Log says why).
inline std::string SampleRunDirectory(std::string& Log) {
  static std::string dir, log;
  if (dir.empty()) {
    namespace fs = std::filesystem;
    base::LoadLocalisedStringsFile((fs::path(ZQ_SOURCE_DIR) / "data" / "zq.rsc").string());
    graphics::InstallModelGraphicObjects();
    sim::InstallModelRunPasses();
    const fs::path root = fs::temp_directory_path() / ("zq-views-run-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    fs::copy(fs::path(ZQ_SOURCE_DIR) / "data" / "samples" / "PendulumPictureModel", root / "PendulumPictureModel");
    sim::TBatchOptions options;
    options.Batch = true;
    options.EndTime = 0.5;
    options.OutputStep = 0.01;
    options.ModelDirs = {(root / "PendulumPictureModel").string()};
    std::ostringstream out, err;
    if (sim::RunModelDirectories(options, out, err) == 0) dir = options.ModelDirs[0];
    log = out.str() + err.str();
  }
  Log = log;
  return dir;
}

}  // namespace zq::views::sample
