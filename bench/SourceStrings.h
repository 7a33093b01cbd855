#pragma once
// What the benchmarks that open model folders share: the string file of the
// source tree, found upwards from the benchmark program's own folder (the
// model check of an opened model reads its texts), the unattended set-up of
// runs, and a model folder written from a text, opened as the simulation's
// model and closed and removed again on every path.

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>

#include "base/LocalisedStrings.h"
#include "base/Startup.h"
#include "graphics/GraphicObject.h"
#include "platform/rtl/StringList.h"
#include "sim/integration/driver/BatchRun.h"
#include "sim/integration/driver/ModelRun.h"

namespace zq::bench {

inline void LoadSourceTreeStrings() {
  namespace fs = std::filesystem;
  std::error_code exe;
  const fs::path self = fs::canonical("/proc/self/exe", exe);
  for (fs::path p = self.parent_path(); !exe && !p.empty() && p != p.root_path(); p = p.parent_path())
    if (fs::exists(p / "data" / "zq.rsc")) {
      base::LoadLocalisedStringsFile((p / "data" / "zq.rsc").string());
      return;
    }
  // Without the texts every message is empty and a model does not open:
  // say why once, rather than leave the benchmarks failing silently.
  std::fprintf(stderr, "no data/zq.rsc above %s: run the benchmark from its build folder in the source tree\n",
               self.string().c_str());
}

// Runs without questions (messages to the log), the source tree's strings,
// the model's pictures and run passes.
inline void PrepareUnattendedRuns() {
  base::BatchMode = true;
  if (!base::MessageLog) base::MessageLog = std::make_unique<TStringList>();
  LoadSourceTreeStrings();
  graphics::InstallModelGraphicObjects();
  sim::InstallModelRunPasses();
}

// The model folder <temp>/<Prefix>-<pid>/Chain holding Text, opened as the
// simulation's model (Error says why not); closed and removed when it goes.
class TBenchModel {
 public:
  TBenchModel(const std::string& Prefix, const std::string& Text)
      : fDir(std::filesystem::temp_directory_path() / (Prefix + "-" + std::to_string(::getpid())) / "Chain") {
    std::filesystem::create_directories(fDir);
    std::ofstream(fDir / "input.dat") << Text;
    Opened = sim::BatchRunHooks.OpenModel(fDir.string(), Error);
  }
  ~TBenchModel() {
    if (Opened && sim::BatchRunHooks.FreeModel) sim::BatchRunHooks.FreeModel();
    std::error_code ec;
    std::filesystem::remove_all(fDir.parent_path(), ec);
  }
  TBenchModel(const TBenchModel&) = delete;
  TBenchModel& operator=(const TBenchModel&) = delete;

  bool Opened = false;
  std::string Error;

 private:
  std::filesystem::path fDir;
};

}  // namespace zq::bench
