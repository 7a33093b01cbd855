// Ballast beds of 100, 400 and 1 600 circles and hexagons dropped into a box
// and run by the batch runner for 0.05 s, on Runge-Kutta steps of 1e-4 s
// (each four force passes with detection and contacts) and on the default
// Park method. Counters: "sim_s_per_wall_s", "steps", "us_per_step" and
// "us_per_added_step" (the steps alone, from a run twice as long); the
// bed of 100 is the reference the larger ones are measured against (a step
// should cost no more than five times as much per fourfold bed).
//
// BM_BallastSampleBox/grains: the shipped ballast sample's box (2 wide,
// grains of about 0.1) with its 30 grains and with 240, run the same way:
// a step of the 240-grain box should cost at most 12 times one of the 30.
// At the end the program prints both ratios against their targets, with
// the load average. The ratios are taken from the processor time of the
// steps alone ("cpu_us_per_added_step"), which the load of other programs
// on a shared machine stretches far less than the wall time; the wall
// time's ratios are printed beside them.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "bench/BatchRunUnit.h"
#include "graphics/GraphicObject.h"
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

// The processor time of the process so far, in seconds.
double ProcessSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// The sample's folder with Grains grains in its box.
fs::path SampleBox(int Grains) {
  const fs::path dir = bench::ScratchRoot("ballastrun") / ("box" + std::to_string(Grains));
  fs::create_directories(dir);
  const fs::path sample = fs::path(ZQ_SOURCE_DIR) / "data" / "samples" / "BallastModel";
  fs::copy_file(sample / "input.dat", dir / "input.dat", fs::copy_options::overwrite_existing);
  std::ifstream in(sample / "last.blt", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string key = "ballastbodycount=";
  const size_t at = text.find(key);
  if (at != std::string::npos) {
    const size_t end = text.find(';', at);
    text.replace(at + key.size(), end - at - key.size(), std::to_string(Grains));
  }
  std::ofstream(dir / "last.blt", std::ios::binary) << text;
  return dir;
}

// The steps alone of each run (microseconds), by kind and grains.
std::map<std::pair<int, int>, double>& AddedStep() {
  static std::map<std::pair<int, int>, double> m;
  return m;
}

void RunBed(benchmark::State& State, const fs::path& dir, int grains, bool park, int Kind) {
  bench::PrepareBatchRunUnit();
  modules::ballast::InitBallastSimulationUnit();
  // The sample's sleeper meets the grains with the outline of its picture.
  graphics::InstallModelGraphicObjects();
  const double end = 0.05, step = 1e-4;
  double wall = 0, steps = 0, longWall = 0, longSteps = 0, cpu = 0, longCpu = 0;
  // One run to the end time, and one twice as long: the difference is the
  // cost of the steps alone, without opening the model and generating its
  // layer (which a short Park run of few steps would otherwise be
  // dominated by).
  auto run = [&](double End, double& Wall, double& Steps, double& Cpu) {
    sim::TBatchOptions o;
    o.ModelDirs = {dir.string()};
    o.Method = sim::IntegrationMethodOfName(park ? "park" : "rk");
    o.EndTime = End;
    o.OutputStep = End;
    o.RungeKuttaStep = step;
    o.Batch = true;
    std::ostringstream out, err;
    const auto t0 = std::chrono::steady_clock::now();
    const double c0 = ProcessSeconds();
    const int rc = sim::RunModelDirectories(o, out, err);
    Wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    Cpu += ProcessSeconds() - c0;
    if (rc != 0) {
      // Told once; the run's figures then mean nothing.
      std::fprintf(stderr, "%s%s\n", out.str().c_str(), err.str().c_str());
      std::exit(1);
    }
    const std::string text = out.str();
    const size_t at = text.find("accepted steps: ");
    Steps += at == std::string::npos ? End / step : std::stod(text.substr(at + 16));
  };
  for (auto _ : State) {
    run(end, wall, steps, cpu);
    State.PauseTiming();
    run(2 * end, longWall, longSteps, longCpu);
    State.ResumeTiming();
  }
  const double runs = double(State.iterations());
  State.counters["grains"] = grains;
  State.counters["sim_s_per_wall_s"] = end * runs / wall;
  State.counters["steps"] = steps / runs;
  State.counters["us_per_step"] = 1e6 * wall / steps;
  // The steps alone: the longer run's extra time over its extra steps.
  State.counters["us_per_added_step"] = longSteps > steps ? 1e6 * (longWall - wall) / (longSteps - steps) : 0;
  // The same from the processor time the process took (its own work, which
  // other programs on a busy machine stretch far less than the wall time).
  State.counters["cpu_us_per_added_step"] = longSteps > steps ? 1e6 * (longCpu - cpu) / (longSteps - steps) : 0;
  AddedStep()[{Kind + (park ? 10 : 0), grains}] = State.counters["us_per_added_step"];
  AddedStep()[{Kind + (park ? 10 : 0) + 200, grains}] = State.counters["cpu_us_per_added_step"];
  AddedStep()[{Kind + (park ? 10 : 0) + 100, grains}] = State.counters["us_per_step"];
}

void BM_BallastBedRun(benchmark::State& State) {
  const int grains = int(State.range(0));
  RunBed(State, Bed(grains), grains, State.range(1) != 0, 0);
}
void BM_BallastSampleBox(benchmark::State& State) {
  const int grains = int(State.range(0));
  RunBed(State, SampleBox(grains), grains, false, 1);
}
BENCHMARK(BM_BallastSampleBox)->Arg(30)->Arg(240)->ArgName("grains")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BallastBedRun)
    ->ArgsProduct({{100, 400, 1600}, {0, 1}})
    ->ArgNames({"grains", "park"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

void CheckTargets() {
  double load[3] = {};
  if (getloadavg(load, 3) == 3) std::printf("load average at the end: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
  const auto& m = AddedStep();
  auto ratio = [&m](int Kind, int Small, int Large) {
    const auto s = m.find({Kind, Small}), l = m.find({Kind, Large});
    return s == m.end() || l == m.end() || s->second <= 0 ? 0.0 : l->second / s->second;
  };
  for (int park : {0, 10})
    for (auto [small, large] : {std::pair{100, 400}, std::pair{400, 1600}})
      if (const double r = ratio(park + 200, small, large); r > 0)
        std::printf("%s, a step of %d grains costs %.2f steps of %d in processor time, %.2f in wall time, "
                    "%.2f with opening the model (target at most 5): %s\n",
                    park ? "Park" : "Runge-Kutta", large, r, small, ratio(park, small, large),
                    ratio(park + 100, small, large), r <= 5 ? "met" : "MISSED");
  if (const double r = ratio(201, 30, 240); r > 0)
    std::printf("the sample's box, a step of 240 grains costs %.2f steps of 30 in processor time, %.2f in wall "
                "time, %.2f with opening the model (target at most 12): %s\n",
                r, ratio(1, 30, 240), ratio(101, 30, 240), r <= 12 ? "met" : "MISSED");
}

int main(int argc, char** argv) {
  const int rc = bench::RunBenchmarksInScratch(argc, argv, bench::ScratchRoot("ballastrun"));
  CheckTargets();
  return rc;
}
