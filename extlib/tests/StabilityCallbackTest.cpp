// The stability check of the callback table called by an equations library
// at every output point of a run (extlib/tests/callbacklibs, variant
// "stability"): the damped pendulum of the library is stable with the
// largest real part -c / (2 I) of its roots, each call answers as a call
// outside the run does, and the run's results equal, bit for bit, those of
// the same library without the calls (variant "damped").

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "expr/Parser.h"
#include "extlib/CallbackTable.h"
#include "extlib/GetVarsProc.h"
#include "linan/FirstOrderMatrix.h"
#include "linan/LASolverState.h"
#include "linan/LinearMatrices.h"
#include "linan/StaticEquilibrium.h"
#include "sim/core/subsystem/SimulationServices.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "sim/tests/ModelRunFixtures.h"

using namespace zq;
namespace fs = std::filesystem;

namespace {

constexpr double IO = 0.7, C = 0.7;

// The pendulum sample on its library, the library computing the weight.
std::string LibraryText() {
  std::ifstream in(fs::path(ZQ_SOURCE_DIR) / "data" / "samples" / "PendulumModel" / "input.dat");
  std::stringstream s;
  s << in.rdbuf();
  std::string t = s.str();
  for (const auto& [from, to] : {std::pair<std::string, std::string>{"symbolic = false;", "symbolic = true;"},
                                 {"autogravity=true;", "autogravity=false;"},
                                 {"with egravity;", "with const;\n  cnst=(kspring# 30);\nwith egravity;"}}) {
    const size_t at = t.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) t.replace(at, from.size(), to);
  }
  return t;
}

std::vector<std::vector<double>> ReadRows(const fs::path& File) {
  std::vector<std::vector<double>> rows;
  std::ifstream in(File);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::vector<double> row;
    double v;
    while (s >> v) row.push_back(v);
    rows.push_back(row);
  }
  return rows;
}

class StabilityCallback : public sim::fixtures::LibraryModelRunFixture {
 protected:
  StabilityCallback() : LibraryModelRunFixture("zq-stability", "PendulumModel", fs::path()) {}
  void SetUp() override {
    LibraryModelRunFixture::SetUp();
    SavedTable = extlib::GetVarsProc;
    SavedHook = expr::UnknownSymbolHook;
    extlib::InitCallbackTable();
    linan::InitLinearAnalysisUnit();
    linan::StartLinearMatricesModule();
  }
  void TearDown() override {
    linan::FreeLinearMatrices();
    linan::EquilibriumServices() = {};
    linan::SetStaticEquilibriumSolver(nullptr);
    extlib::FreeCallbackTable();
    extlib::GetVarsProc = SavedTable;
    expr::UnknownSymbolHook = SavedHook;
    sim::CallbackTableAddress = nullptr;
    LibraryModelRunFixture::TearDown();
  }
  fs::path Dir(const std::string& Variant) {
    Library = fs::path(ZQ_EQLIB_DIR) / Variant / "ZqTask64.so";
    EXPECT_TRUE(fs::exists(Library)) << Library;
    return ModelDir(Variant, LibraryText(), true);
  }
  extlib::TGetVarsProc SavedTable{};
  expr::TUnknownSymbolHook SavedHook = nullptr;
};

TEST_F(StabilityCallback, ChecksDuringARunAnswerAsOutsideAndLeaveTheRunAsItWas) {
  const fs::path plain = Dir("damped"), checked = Dir("stability");
  std::string log;
  ASSERT_EQ(sim::fixtures::RunDirectory(plain, "bdf", 1e-8, 1, 0.05, log), 0) << log;
  ASSERT_EQ(sim::fixtures::RunDirectory(checked, "bdf", 1e-8, 1, 0.05, log), 0) << log;
  const auto a = sim::fixtures::Frames(plain / "PendulumModel.xva", 1);
  const auto b = sim::fixtures::Frames(checked / "PendulumModel.xva", 1);
  ASSERT_GT(a.size(), 10u);
  ASSERT_EQ(a.size(), b.size());
  for (size_t k = 0; k < a.size(); ++k)
    EXPECT_EQ(std::memcmp(a[k].data(), b[k].data(), a[k].size() * sizeof(double)), 0)
        << "frame " << k << ": " << a[k][0] << " " << a[k][1] << " " << a[k][2] << " " << a[k][3] << " / " << b[k][0]
        << " " << b[k][1] << " " << b[k][2] << " " << b[k][3];

  // I q'' + c q' + (m g d + k) q = 0 about q = 0: roots with real part
  // -c / (2 I).
  const auto rows = ReadRows(checked / "stability.txt");
  ASSERT_EQ(rows.size(), b.size());
  for (const auto& r : rows) {
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[1], 1) << r[0];
    EXPECT_NEAR(r[2], -C / (2 * IO), 1e-6) << r[0];
    EXPECT_EQ(r[3], 0);
  }
  // The same check outside a run, from the model as read.
  ASSERT_TRUE(Open(checked));
  ASSERT_FALSE(sim::IntegrationRunning);
  double re = 0;
  EXPECT_TRUE(linan::VerifyStability(re));
  EXPECT_NEAR(re, rows.front()[2], 1e-8);
}

}  // namespace
