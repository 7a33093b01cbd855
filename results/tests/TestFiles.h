#pragma once
// Files of the results tests: bytes read and written, lines joined as the
// model text is written (CR LF), a file of single-precision values.

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace zq::results::testing {

inline std::string ReadBytes(const std::string& Path) {
  std::ifstream f(Path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

inline void WriteBytes(const std::string& Path, const std::string& Bytes) {
  std::ofstream(Path, std::ios::binary | std::ios::trunc) << Bytes;
}

inline std::string Text(const std::vector<std::string>& Lines) {
  std::string s;
  for (const std::string& l : Lines) s += l + "\r\n";
  return s;
}

inline std::vector<float> Singles(const std::string& Path) {
  const std::string b = ReadBytes(Path);
  std::vector<float> v(b.size() / 4);
  std::memcpy(v.data(), b.data(), v.size() * 4);
  return v;
}

}  // namespace zq::results::testing
