// The static equilibrium of flexible bodies after the library's own
// start-up: the flexible-body module tells which coordinates act on one
// another, and the Newton Jacobian's columns are then taken in colours
// (one residual for many columns) and solved in their profile. The matrix
// must be the one the column-by-column quotients give (zero outside the
// coupled coordinates), from far fewer residuals, and the equilibrium the
// same. The models: the annulus bent by its weight (a closed ring of
// elements) and the pressurised capped cylinder (the pressure's seams
// couple neighbouring elements), shortened to two rings of elements.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "apps/plugin/Units.h"
#include "apps/plugin/tests/LibraryRegistry.h"
#include "base/Messages.h"
#include "base/ProcessIndicator.h"
#include "base/Startup.h"
#include "linan/LASolverState.h"
#include "linan/StaticEquilibrium.h"
#include "linan/TreeCoordinates.h"
#include "sim/core/MainObject.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/integration/driver/BatchRun.h"
#include "simshell/ConfigText.h"

using namespace zq;
namespace fs = std::filesystem;

namespace {

// Counts the Jacobian's residuals: the progress bar, put to 0 at the
// iteration's start, moves once per residual (to the number of columns
// done).
class TCountingProgress : public base::TProcessIndicator {
 public:
  void SetPBPosition(int Value) override {
    if (Value > 0) ++Moves;
    Last = Value;
  }
  int Moves = 0, Last = 0;
};

class FlexibleEquilibrium : public ::testing::Test {
 protected:
  void SetUp() override {
    apps::testing::PrepareLibraryRegistry();
    apps::StartupUnits();
    Root = fs::temp_directory_path() / ("zq-flexible-equilibrium-" + std::to_string(::getpid()));
    fs::remove_all(Root);
    fSavedBatch = base::BatchMode;
    fGroups = linan::FlexibleCoordinateGroups;
    // The batch runner's reading of the model's configuration text (its
    // pressure, its clamped edge).
    fConfiguration = sim::BatchRunHooks.UseConfiguration;
    simshell::InstallConfigTextInRuns("");
  }
  void TearDown() override {
    linan::FlexibleCoordinateGroups = fGroups;
    sim::BatchRunHooks.UseConfiguration = fConfiguration;
    base::BatchMode = fSavedBatch;
    if (sim::BatchRunHooks.FreeModel && sim::SimulationModelObject) sim::BatchRunHooks.FreeModel();
    apps::ShutdownUnits();
    std::error_code ec;
    fs::remove_all(Root, ec);
  }
  // A copy of the test model, its input text edited by Edit, opened with
  // its configuration.
  void Open(const std::string& Model, const std::function<std::string(std::string)>& Edit) {
    if (sim::BatchRunHooks.FreeModel && sim::SimulationModelObject) sim::BatchRunHooks.FreeModel();
    const fs::path dir = Root / Model;
    fs::create_directories(Root);
    fs::remove_all(dir);
    fs::copy(fs::path(ZQ_SOURCE_DIR) / "modules" / "ancf" / "tests" / "data" / "models" / Model, dir,
             fs::copy_options::recursive);
    std::stringstream text;
    text << std::ifstream(dir / "input.dat").rdbuf();
    std::ofstream(dir / "input.dat", std::ios::trunc) << Edit(text.str());
    std::string error;
    ASSERT_TRUE(sim::BatchRunHooks.OpenModel(dir.string(), error)) << error;
    ASSERT_FALSE(sim::BatchRunHooks.UseConfiguration(dir.string(), Model).Refused);
    // Away from the reference shape (where the seams between pressurised
    // elements are closed and carry nothing): every coordinate moved by up
    // to 1e-4 (m or rad), the same for both roads.
    for (int i = 1; i <= sim::SimSubsystemCount(); ++i)
      if (sim::TSimSubsystem* ss = sim::GetSimSubsystem(i))
        for (int j = 1; j <= ss->SizeCount(); ++j) ss->xss[1][j] += 1e-4 * std::sin(0.37 * j);
  }
  // The Jacobian of the first Newton iteration (the iteration limit 0 ends
  // the call after it, unattended), by rows; Residuals counts its
  // residuals.
  std::vector<std::vector<double>> FirstJacobian(int& Residuals) {
    const int savedLimit = linan::WorkNIter;
    linan::WorkNIter = 0;
    base::BatchMode = true;
    TCountingProgress progress;
    EXPECT_FALSE(linan::SolveStaticEquilibrium(1, false, false, false, false, {}, false, false, &progress));
    linan::WorkNIter = savedLimit;
    Residuals = progress.Moves;
    const int n = sim::GetTreeInfo(1)->SizeGen;
    std::vector<std::vector<double>> J(static_cast<size_t>(n), std::vector<double>(static_cast<size_t>(n)));
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j) J[size_t(i - 1)][size_t(j - 1)] = linan::BMatr[i][j];
    return J;
  }
  std::vector<double> Coordinates() {
    std::vector<double> q;
    for (int i = 1; i <= sim::SimSubsystemCount(); ++i)
      if (const sim::TSimSubsystem* ss = sim::GetSimSubsystem(i))
        for (int j = 1; j <= ss->SizeCount(); ++j) q.push_back(ss->xss[1][j]);
    return q;
  }
  fs::path Root;
  bool fSavedBatch = false;
  decltype(linan::FlexibleCoordinateGroups) fGroups;
  decltype(sim::BatchRunHooks.UseConfiguration) fConfiguration;
};

std::string Set(std::string Text, const std::string& Key, const std::string& Value) {
  return std::regex_replace(Text, std::regex(Key + "=[^;]*;"), Key + "=" + Value + ";");
}

}  // namespace

TEST_F(FlexibleEquilibrium, TheColouredJacobianIsTheColumnByColumnOneAndFindsTheSameEquilibrium) {
  struct TCase {
    std::string Model;
    std::function<std::string(std::string)> Edit;
    int Nodes;
  };
  const TCase cases[] = {
      // 3 x 16 nodes on a ring closed on itself, bent by its weight.
      {"AncfAnnulusModel", [](std::string t) { return Set(Set(t, "aapnr", "2"), "aapnphi", "16"); }, 3 * 16},
      // 3 x 32 nodes under 1 bar; the open end's 32 nodes carry the cap.
      {"AncfCappedCylinderModel", [](std::string t) { return Set(t, "asrpnp", "2"); }, 3 * 32},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Model);
    ASSERT_TRUE(linan::FlexibleCoordinateGroups) << "the flexible-body module's start-up gives the groups";
    // Column by column (the groups withheld), then in colours.
    linan::FlexibleCoordinateGroups = nullptr;
    Open(c.Model, c.Edit);
    const std::vector<double> start = Coordinates();
    const int n = int(start.size());
    ASSERT_EQ(n, 6 * c.Nodes);
    int columnResiduals = 0, colouredResiduals = 0;
    const auto byColumns = FirstJacobian(columnResiduals);
    linan::FlexibleCoordinateGroups = fGroups;
    Open(c.Model, c.Edit);
    ASSERT_EQ(Coordinates(), start);
    const auto byColours = FirstJacobian(colouredResiduals);
    EXPECT_EQ(columnResiduals, n);
    std::printf("%s: %d coordinates, %d residuals for the coloured Jacobian\n", c.Model.c_str(), n,
                colouredResiduals);
    // A node's coordinates reach the nodes of its elements and, under
    // pressure, of their neighbours along an edge; the colours do not grow
    // with the ring.
    EXPECT_LE(colouredResiduals, n / 2);
    int nonzero = 0;
    double largest = 0;
    for (const auto& row : byColumns)
      for (double v : row) largest = std::max(largest, std::fabs(v));
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        const double a = byColumns[size_t(i)][size_t(j)], b = byColours[size_t(i)][size_t(j)];
        if (a != 0) ++nonzero;
        // The same quotients: no other coordinate moved with column j
        // reaches row i.
        if (a != b) ADD_FAILURE() << "entry " << i + 1 << "," << j + 1 << ": " << a << " by columns, " << b
                                  << " by colours (largest " << largest << ")";
      }
    EXPECT_LT(nonzero, n * n / 4);  // the matrix is sparse, the test is not empty

    // The whole search both ways: the same equilibrium to the solves'
    // rounding.
    std::vector<double> found[2];
    for (int grouped = 0; grouped <= 1; ++grouped) {
      linan::FlexibleCoordinateGroups = grouped ? fGroups : nullptr;
      Open(c.Model, c.Edit);
      base::BatchMode = true;
      ASSERT_TRUE(linan::SolveStaticEquilibrium(1, false, false, false, false, {}, false, false, nullptr));
      found[grouped] = Coordinates();
    }
    linan::FlexibleCoordinateGroups = fGroups;
    ASSERT_EQ(found[0].size(), found[1].size());
    double moved = 0;
    for (size_t k = 0; k < start.size(); ++k) moved = std::max(moved, std::fabs(found[0][k] - start[k]));
    EXPECT_GT(moved, 1e-6);
    for (size_t k = 0; k < found[0].size(); ++k) EXPECT_NEAR(found[1][k], found[0][k], 1e-6 * moved) << k;
  }
}
