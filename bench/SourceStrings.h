#pragma once
// The string file of the source tree, found upwards from the benchmark
// program's own folder (the model check of an opened model reads its texts).

#include <filesystem>
#include <system_error>

#include "base/LocalisedStrings.h"

namespace zq::bench {

inline void LoadSourceTreeStrings() {
  namespace fs = std::filesystem;
  std::error_code exe;
  const fs::path self = fs::canonical("/proc/self/exe", exe);
  for (fs::path p = self.parent_path(); !exe && !p.empty() && p != p.root_path(); p = p.parent_path())
    if (fs::exists(p / "data" / "zq.rsc")) {
      base::LoadLocalisedStringsFile((p / "data" / "zq.rsc").string());
      break;
    }
}

}  // namespace zq::bench
