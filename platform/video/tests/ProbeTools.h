#pragma once
// What the video tests read files back with: a command's output, and the
// "key=value" entries ffprobe gives of a stream.

#include <cstdio>
#include <map>
#include <string>

namespace zq::video::testing {

inline std::string Shell(const std::string& Command) {
  std::string out;
  FILE* p = ::popen(Command.c_str(), "r");
  if (!p) return out;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  ::pclose(p);
  return out;
}

inline bool HaveProgram(const std::string& Name) { return !Shell("command -v " + Name).empty(); }

// The entries of stream Stream ("v:0") of File, frames counted.
inline std::map<std::string, std::string> Probe(const std::string& File, const std::string& Stream,
                                                const std::string& Entries) {
  const std::string out = Shell("ffprobe -v error -count_frames -select_streams " + Stream + " -show_entries stream=" +
                                Entries + " -of default=nw=1 '" + File + "'");
  std::map<std::string, std::string> m;
  size_t at = 0;
  while (at < out.size()) {
    const size_t end = out.find('\n', at);
    const std::string line = out.substr(at, end == std::string::npos ? std::string::npos : end - at);
    const size_t eq = line.find('=');
    if (eq != std::string::npos) m[line.substr(0, eq)] = line.substr(eq + 1);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return m;
}

}  // namespace zq::video::testing
