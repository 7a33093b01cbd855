#pragma once
// The string file of the build or installation tree (libs/zq/zq.rsc beside
// the program's bin folder), for commands that answer before the run's own
// start-up loads it.

#include <filesystem>
#include <system_error>

#include "base/LocalisedStrings.h"

namespace zq::apps {

inline void LoadProgramStrings() {
  std::error_code ec;
  const auto exe = std::filesystem::canonical("/proc/self/exe", ec);
  if (ec) return;
  const auto rsc = exe.parent_path().parent_path() / "libs" / "zq" / "zq.rsc";
  if (std::filesystem::exists(rsc, ec)) base::LoadLocalisedStringsFile(rsc.string());
}

}  // namespace zq::apps
