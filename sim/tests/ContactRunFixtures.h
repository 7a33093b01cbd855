#pragma once
// The run tests of the rolling contacts: model folders written below a
// temporary folder of the test program, run by the batch runner, and the
// period of an oscillating first coordinate in the frames.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "sim/tests/ModelRunFixtures.h"

namespace zq::sim::fixtures {

class ContactRunFixture : public ModelRunFixture {
 protected:
  explicit ContactRunFixture(std::string Prefix) : Prefix(std::move(Prefix)) {}
  void SetUp() override {
    ModelRunFixture::SetUp();
    Dir = std::filesystem::temp_directory_path() / (Prefix + "-" + std::to_string(::getpid()));
    InstallModelRunPasses();
  }
  void TearDown() override {
    ModelRunFixture::TearDown();
    std::error_code ec;
    std::filesystem::remove_all(Dir, ec);
  }
  // The model folder Dir/Name with Text as its input.dat.
  std::filesystem::path Write(const std::string& Name, const std::string& Text) {
    const std::filesystem::path d = Dir / Name;
    std::filesystem::create_directories(d);
    std::ofstream(d / "input.dat", std::ios::binary) << Text;
    return d;
  }
  std::string Prefix;
  std::filesystem::path Dir;
};

// The mean period of the first coordinate between its first and last
// upward zero crossing (linear between frames); 0 with fewer than two.
inline double UpwardCrossingPeriod(const std::vector<std::vector<double>>& F) {
  std::vector<double> up;
  for (size_t i = 1; i < F.size(); ++i)
    if (F[i - 1][1] < 0 && F[i][1] >= 0)
      up.push_back(F[i - 1][0] + (F[i][0] - F[i - 1][0]) * -F[i - 1][1] / (F[i][1] - F[i - 1][1]));
  if (up.size() < 2) return 0;
  return (up.back() - up.front()) / double(up.size() - 1);
}

}  // namespace zq::sim::fixtures
