// Once per benchmark program: the program's strings, an unattended message
// sink (every question answered OK) and the run passes, as a batch run has
// them.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/Startup.h"
#include "platform/Dialogs.h"
#include "platform/rtl/StringList.h"
#include "sim/integration/driver/ModelRun.h"

namespace zq::bench {

inline void PrepareBatchRunUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc");
  platform::SetMessageHandler([](const platform::TMessageRequest&) {
    return platform::TMessageAnswer{platform::mrOk, false};
  });
  base::BatchMode = true;
  if (!base::MessageLog) base::MessageLog = std::make_unique<TStringList>();
  sim::InstallModelRunPasses();
}

// A folder of this process's own under the temporary folder, where a
// benchmark writes its models ("zq-<name>-<pid>").
inline const std::filesystem::path& ScratchRoot(const std::string& Name) {
  static const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("zq-" + Name + "-" + std::to_string(::getpid()));
  return root;
}

// A benchmark program's main: runs what the command line selects, then
// removes the scratch folder.
inline int RunBenchmarksInScratch(int argc, char** argv, const std::filesystem::path& Root) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  std::filesystem::remove_all(Root, ec);
  return 0;
}

}  // namespace zq::bench
