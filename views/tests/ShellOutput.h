#pragma once
// The standard output of a shell command (the tests read files back with
// ffprobe and ffmpeg).
#include <cstdio>
#include <string>

namespace zq::views::testing {

inline std::string ShellOutput(const std::string& Command) {
  std::string out;
  if (FILE* p = ::popen(Command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

}  // namespace zq::views::testing
