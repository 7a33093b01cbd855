#pragma once
// Files of the model-directory tests: whole files as bytes, written with
// their folders, texts with Windows line ends, and the golden models.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace zq::model::filetests {

inline std::string Bytes(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

inline void Put(const std::filesystem::path& p, const std::string& bytes) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream f(p, std::ios::binary);
  f << bytes;
}

inline std::string Crlf(const std::string& s) {
  std::string r;
  for (char c : s) {
    if (c == '\n') r += '\r';
    r += c;
  }
  return r;
}

inline const std::string GoldenFolder = std::string(ZQ_SOURCE_DIR) + "/model/tests/data/models";

}  // namespace zq::model::filetests
