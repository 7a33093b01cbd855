// The static equilibrium of a flexible body, the whole Newton search as
// `zqrun --equilibrium` makes it (after the program's own start-up): the
// test models' steel annulus (radii 1/3 m and 1 m, 20 mm, simply supported
// along its outer edge, bent by its weight) in meshes of R x P elements
// ((R + 1) P nodes, six coordinates each):
//
//   BM_AnnulusEquilibrium/0/R/P  the Jacobian column by column (one
//                                residual per coordinate) and its dense
//                                Gauss-Jordan solve: the former road,
//                                kept for models whose bodies do not tell
//                                their coupled coordinates;
//   BM_AnnulusEquilibrium/1/R/P  the columns in colours (one residual per
//                                colour) and the solve in the profile.
//
// Each iteration opens the model afresh (not timed) and times the search.
// At the end the program prints each road's growth exponent between
// neighbouring meshes (log of the time ratio over log of the coordinate
// ratio) and the ratio of the roads where both ran.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <utility>

#include "apps/plugin/ProgramUnits.h"
#include "base/Messages.h"
#include "bench/BatchRunUnit.h"
#include "linan/StaticEquilibrium.h"
#include "linan/TreeCoordinates.h"
#include "sim/core/MainObject.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/integration/driver/BatchRun.h"
#include "simshell/ConfigText.h"

using namespace zq;
namespace fs = std::filesystem;

namespace {

void Start() {
  static bool done = false;
  if (done) return;
  done = true;
  apps::StartupProgramUnits();
  bench::PrepareBatchRunUnit();
  simshell::InstallConfigTextInRuns("");
}

// A copy of the test annulus with R x P elements, opened with its
// configuration; its coordinate count, 0 when it cannot be opened.
int OpenAnnulus(int R, int P) {
  if (sim::BatchRunHooks.FreeModel && sim::SimulationModelObject) sim::BatchRunHooks.FreeModel();
  const fs::path dir = bench::ScratchRoot("flexequilibrium") / "AncfAnnulusModel";
  fs::remove_all(dir);
  fs::create_directories(dir.parent_path());
  fs::copy(fs::path(ZQ_SOURCE_DIR) / "modules" / "ancf" / "tests" / "data" / "models" / "AncfAnnulusModel", dir,
           fs::copy_options::recursive);
  std::stringstream text;
  text << std::ifstream(dir / "input.dat").rdbuf();
  std::string t = std::regex_replace(text.str(), std::regex("aapnr=[^;]*;"), "aapnr=" + std::to_string(R) + ";");
  t = std::regex_replace(t, std::regex("aapnphi=[^;]*;"), "aapnphi=" + std::to_string(P) + ";");
  std::ofstream(dir / "input.dat", std::ios::trunc) << t;
  std::string error;
  if (!sim::BatchRunHooks.OpenModel(dir.string(), error)) return 0;
  if (sim::BatchRunHooks.UseConfiguration(dir.string(), "AncfAnnulusModel").Refused) return 0;
  int n = 0;
  for (int i = 1; i <= sim::SimSubsystemCount(); ++i)
    if (const sim::TSimSubsystem* ss = sim::GetSimSubsystem(i)) n += ss->SizeCount();
  return n;
}

// Seconds per search by road and mesh, and the coordinates of each mesh.
std::map<std::pair<int, int>, double> Seconds;
std::map<int, int> CoordinatesOf;

void BM_AnnulusEquilibrium(benchmark::State& state) {
  const int road = int(state.range(0)), R = int(state.range(1)), P = int(state.range(2));
  Start();
  static const auto groups = linan::FlexibleCoordinateGroups;
  double total = 0;
  int searches = 0, n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    linan::FlexibleCoordinateGroups = road ? groups : nullptr;
    n = OpenAnnulus(R, P);
    state.ResumeTiming();
    if (n == 0) {
      state.SkipWithError("the annulus cannot be opened");
      break;
    }
    const auto t0 = std::chrono::steady_clock::now();
    const bool found = linan::SolveStaticEquilibrium(1, false, false, false, false, {}, false, false, nullptr);
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ++searches;
    if (!found) {
      state.SkipWithError("no equilibrium found");
      break;
    }
  }
  linan::FlexibleCoordinateGroups = groups;
  if (searches == 0) return;
  Seconds[{road, P}] = total / searches;
  CoordinatesOf[P] = n;
  state.counters["coordinates"] = n;
  state.counters["nodes"] = (R + 1) * P;
}

// The former road up to 336 nodes (its Gauss-Jordan solve of 2 016
// coordinates takes seconds per iteration), the coloured one on to the
// 1 248-node annulus.
BENCHMARK(BM_AnnulusEquilibrium)
    ->Args({0, 2, 16})
    ->Args({1, 2, 16})
    ->Args({0, 4, 32})
    ->Args({1, 4, 32})
    ->Args({0, 6, 48})
    ->Args({1, 6, 48})
    ->Args({1, 12, 96})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (int road = 0; road <= 1; ++road) {
    const char* name = road ? "coloured columns, profile solve" : "column by column, dense solve";
    int lastP = 0;
    for (const auto& [key, s] : Seconds) {
      if (key.first != road) continue;
      if (lastP) {
        const double e = std::log(s / Seconds[{road, lastP}]) / std::log(double(CoordinatesOf[key.second]) / CoordinatesOf[lastP]);
        std::printf("%s: %d -> %d coordinates, %.3f s -> %.3f s, growth exponent %.2f\n", name, CoordinatesOf[lastP],
                    CoordinatesOf[key.second], Seconds[{road, lastP}], s, e);
      }
      lastP = key.second;
    }
  }
  for (const auto& [key, s] : Seconds)
    if (key.first == 0 && Seconds.count({1, key.second}))
      std::printf("%d coordinates: coloured / column by column = %.4f\n", CoordinatesOf[key.second],
                  Seconds[{1, key.second}] / s);
  std::error_code ec;
  fs::remove_all(bench::ScratchRoot("flexequilibrium"), ec);
  return 0;
}
