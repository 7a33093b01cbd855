// Ballast beds of 100, 400 and 1 600 circles and hexagons dropped into a box
// and run by the batch runner for 0.05 s, on Runge-Kutta steps of 1e-4 s
// (each four force passes with detection and contacts) and on the default
// Park method. Counters: "sim_s_per_wall_s", "steps", "us_per_step" and
// "us_per_added_step" (the steps alone, from a run twice as long); the
// bed of 100 is the reference the larger ones are measured against (a step
// should cost no more than five times as much per fourfold bed).

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "bench/BatchRunUnit.h"
#include "modules/ballast/SimBallast.h"
#include "sim/integration/driver/BatchRun.h"

namespace fs = std::filesystem;
using namespace zq;

namespace {

const char* const Model = R"(with main; version=90 ;
  type=mbs;  autogravity=true;  symbolic = false; size=1; scene=0; 
  objectidentifier=ZQObject;
with egravity; gravityz=-1;
  with subs1; name="Ballast"; type=ballast; 
    ro1x=; ro1y=; ro1z=; ro2x=; ro2y=; ro2z=; 
    ident=ballast; 
  with main;
    type=mbs;  autogravity=true;  symbolic = false; size=1; scene=0; 
    objectidentifier=ballast;
  with egravity; gravityz=-1;
  with end;
with body1; name="Sleeper"; ppjoint=0; 
  m=100; ixx=5; ixy=; ixz=; iyy=5; iyz=; izz=5; rcx=; rcy=; rcz=; 
with joint1; name="Mount"; type=comm; bd1="Base0"; bd2="Sleeper"; 
  with et; type=tc; ex=0; ey=0; ez=5; 
with end;
)";

fs::path Bed(int Grains) {
  const fs::path dir = bench::ScratchRoot("ballastrun") / ("bed" + std::to_string(Grains));
  fs::create_directories(dir);
  std::ofstream(dir / "input.dat") << Model;
  // Grains of size 0.02 in a box 4 wide: 95 a row.
  std::ofstream(dir / "last.blt") << "blt\r\nwith main;\r\n  ballastbodycount=" << Grains
                                  << "; \r\n  ballastwidth=3.9; initialheight=0.01; \r\n"
                                     "  boxwidth=4; boxheight=3; dropheight=3; \r\n"
                                     "with bstat;\r\n  numofvertices={ 6, 1, 3, 1, };\r\n"
                                     "  densities={ 2600, 0, 2600, 0, };\r\n"
                                     "    irregularity=0.3;\r\n    convexity = true;\r\n    iscircle = false;\r\n"
                                     "    overalldimension={ 1 | };\r\n    rx={ 0.02, 1, };\r\n    ry={ 0.018, 1, };\r\n"
                                     "    irregularity=0;\r\n    convexity = true;\r\n    iscircle = true;\r\n"
                                     "    overalldimension={ 1 | };\r\n    rx={ 0.018, 1, };\r\n    ry={ 0.018, 1, };\r\n"
                                     "with end;\r\n";
  return dir;
}

void BM_BallastBedRun(benchmark::State& State) {
  bench::PrepareBatchRunUnit();
  modules::ballast::InitBallastSimulationUnit();
  const int grains = int(State.range(0));
  const bool park = State.range(1) != 0;
  const fs::path dir = Bed(grains);
  const double end = 0.05, step = 1e-4;
  double wall = 0, steps = 0, longWall = 0, longSteps = 0;
  // One run to the end time, and one twice as long: the difference is the
  // cost of the steps alone, without opening the model and generating its
  // layer (which a short Park run of few steps would otherwise be
  // dominated by).
  auto run = [&](double End, double& Wall, double& Steps) {
    sim::TBatchOptions o;
    o.ModelDirs = {dir.string()};
    o.Method = sim::IntegrationMethodOfName(park ? "park" : "rk");
    o.EndTime = End;
    o.OutputStep = End;
    o.RungeKuttaStep = step;
    o.Batch = true;
    std::ostringstream out, err;
    const auto t0 = std::chrono::steady_clock::now();
    const int rc = sim::RunModelDirectories(o, out, err);
    Wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (rc != 0) State.SkipWithError((out.str() + err.str()).c_str());
    const std::string text = out.str();
    const size_t at = text.find("accepted steps: ");
    Steps += at == std::string::npos ? End / step : std::stod(text.substr(at + 16));
  };
  for (auto _ : State) {
    run(end, wall, steps);
    State.PauseTiming();
    run(2 * end, longWall, longSteps);
    State.ResumeTiming();
  }
  const double runs = double(State.iterations());
  State.counters["grains"] = grains;
  State.counters["sim_s_per_wall_s"] = end * runs / wall;
  State.counters["steps"] = steps / runs;
  State.counters["us_per_step"] = 1e6 * wall / steps;
  // The steps alone: the longer run's extra time over its extra steps.
  State.counters["us_per_added_step"] = longSteps > steps ? 1e6 * (longWall - wall) / (longSteps - steps) : 0;
}
BENCHMARK(BM_BallastBedRun)
    ->ArgsProduct({{100, 400, 1600}, {0, 1}})
    ->ArgNames({"grains", "park"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunBenchmarksInScratch(argc, argv, bench::ScratchRoot("ballastrun"));
}
