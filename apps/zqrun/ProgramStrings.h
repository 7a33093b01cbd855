#pragma once
// The string file of the build or installation tree (libs/zq/zq.rsc beside
// the program's bin folder), for commands that answer before the run's own
// start-up loads it.

#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>

#include "base/LocalisedStrings.h"

namespace zq::apps {

// The library folder of the tree the program runs from (libs/zq beside its
// bin folder); empty when the program's own path cannot be read.
inline std::string ProgramLibraryFolder() {
  std::error_code ec;
  const auto exe = std::filesystem::canonical("/proc/self/exe", ec);
  return ec ? std::string() : (exe.parent_path().parent_path() / "libs" / "zq").string();
}

inline void LoadProgramStrings() {
  const std::string lib = ProgramLibraryFolder();
  if (lib.empty()) return;
  std::error_code ec;
  const auto rsc = std::filesystem::path(lib) / "zq.rsc";
  if (std::filesystem::exists(rsc, ec)) base::LoadLocalisedStringsFile(rsc.string());
}

// True when FileName names a file; else says on the error stream that the
// file (What: "the pipe file", ...) does not exist.
inline bool InputFileExists(const std::string& FileName, const char* What) {
  std::error_code ec;
  if (!FileName.empty() && std::filesystem::is_regular_file(FileName, ec)) return true;
  std::cerr << "zqrun: " << What << " \"" << FileName << "\" does not exist\n";
  return false;
}

}  // namespace zq::apps
