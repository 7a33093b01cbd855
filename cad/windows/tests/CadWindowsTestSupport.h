#pragma once
// What the tests of the CAD windows share: the pendulum sample read into a
// CAD model object from a copy in the test's home.

#include <filesystem>
#include <memory>
#include <string>

#include "cad/object/CadObject.h"

namespace zq::cad::cadtest {

// Null when the sample cannot be read.
inline std::unique_ptr<TZQCADObject> ReadPendulumCadModel(const std::string& Home) {
  namespace fs = std::filesystem;
  const fs::path file = fs::path(Home) / "PendulumModel" / "input.zqd";
  fs::create_directories(file.parent_path());
  fs::copy_file(fs::path(ZQ_SOURCE_DIR) / "data/samples/PendulumModel/input.dat", file,
                fs::copy_options::overwrite_existing);
  auto m = std::make_unique<TZQCADObject>();
  if (!m->ReadFromFile(file.string())) return nullptr;
  m->SetName("PendulumModel");
  m->SetPath(Home);
  m->CalcTree(false);
  m->CalcSystemPosition(false, nullptr);
  m->SetModified(false);
  return m;
}

}  // namespace zq::cad::cadtest
