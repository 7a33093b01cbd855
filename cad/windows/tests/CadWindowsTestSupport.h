#pragma once
// What the tests of the CAD windows share: the pendulum sample read into a
// CAD model object from a copy in the test's home.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cad/object/CadObject.h"

namespace zq::cad::cadtest {

// The model file <Home>/<Name>/input.zqd read into a CAD model object named
// Name; null when it cannot be read.
inline std::unique_ptr<TZQCADObject> ReadCadModelFile(const std::string& Home, const std::string& Name) {
  namespace fs = std::filesystem;
  const fs::path file = fs::path(Home) / Name / "input.zqd";
  auto m = std::make_unique<TZQCADObject>();
  if (!m->ReadFromFile(file.string())) return nullptr;
  m->SetName(Name);
  m->SetPath(Home);
  m->CalcTree(false);
  m->CalcSystemPosition(false, nullptr);
  m->SetModified(false);
  return m;
}

// A sample model (data/samples/<Sample>/input.dat) copied as
// <Home>/<Name>/input.zqd, every Replace pair applied to its text, and read.
inline std::unique_ptr<TZQCADObject> ReadSampleCadModel(
    const std::string& Home, const std::string& Sample, const std::string& Name,
    const std::vector<std::pair<std::string, std::string>>& Replace = {}) {
  namespace fs = std::filesystem;
  std::ifstream in(fs::path(ZQ_SOURCE_DIR) / "data/samples" / Sample / "input.dat", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (const auto& [from, to] : Replace)
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
      text.replace(at, from.size(), to);
  const fs::path file = fs::path(Home) / Name / "input.zqd";
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
  return ReadCadModelFile(Home, Name);
}

// Null when the sample cannot be read.
inline std::unique_ptr<TZQCADObject> ReadPendulumCadModel(const std::string& Home) {
  return ReadSampleCadModel(Home, "PendulumModel", "PendulumModel");
}

}  // namespace zq::cad::cadtest
