// The heap a run holds against its length. A three-link pendulum chain
// (bench/ChainModels.h) runs unattended for 1, 10 and 100 times 2,000
// output points of 5 ms (Park, tolerance 1e-6); the heap in use (glibc's
// count of allocated bytes, mapped blocks included) is taken at the first output point and at the
// last:
//
//   BM_RunHeap/<points>/0  the unattended run: the stored results keep the
//                          last output point only;
//   BM_RunHeap/<points>/1  the reference beside it: the same run keeping
//                          every output point's stored results, as for the
//                          windows that plot them.
//
// Counters: "steps" (accepted steps after the first output point),
// "growth_bytes" (heap at the last output point less that at the first) and
// "bytes_per_step". The unattended rows stay flat (growth about 0 whatever
// the length); the reference grows with the output points.

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/Startup.h"
#include "bench/BatchRunUnit.h"
#include "bench/ChainModels.h"
#include "platform/Dialogs.h"
#include "platform/rtl/StringList.h"
#include "sim/core/RunSettings.h"
#include "sim/integration/driver/BatchRun.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "sim/integration/driver/ModelRun.h"

using namespace zq;
using namespace zq::sim;

namespace {

const std::filesystem::path& Root() { return zq::bench::ScratchRoot("runmemory"); }

void PrepareUnit() { zq::bench::PrepareBatchRunUnit(); }

// Bytes allocated, in the arenas and in blocks mapped of their own.
long HeapInUse() {
  const struct mallinfo2 m = mallinfo2();
  return long(m.uordblks + m.hblkhd);
}

void BM_RunHeap(benchmark::State& State) {
  PrepareUnit();
  const long points = State.range(0);
  const bool keep = State.range(1) != 0;
  bench::TChain chain;
  chain.N = 3;
  const std::filesystem::path dir = bench::WriteChainModel(chain, Root());
  const double step = 0.005;
  long first = 0, last = 0, firstSteps = 0, lastSteps = 0, seen = 0;
  for (auto _ : State) {
    TBatchOptions options;
    options.ModelDirs = {dir.string()};
    options.Batch = true;
    options.EndTime = double(points) * step;
    options.OutputStep = step;
    options.WriteResults = false;
    options.KeepResultHistory = keep;
    seen = 0;
    IntegrationFunctions.StoreStepResults = [&] {
      // Past the first output point's own allocations.
      if (++seen == 1) {
        first = HeapInUse();
        firstSteps = AcceptedStepCount;
      }
      last = HeapInUse();
      lastSteps = AcceptedStepCount;
    };
    std::ostringstream out, err;
    if (RunModelDirectories(options, out, err) != 0) State.SkipWithError(("the run failed: " + out.str() + err.str()).c_str());
    IntegrationFunctions.StoreStepResults = nullptr;
  }
  const double steps = double(lastSteps - firstSteps);
  State.counters["steps"] = steps;
  State.counters["growth_bytes"] = double(last - first);
  State.counters["bytes_per_step"] = steps > 0 ? double(last - first) / steps : 0;
}
BENCHMARK(BM_RunHeap)
    ->ArgsProduct({{2000, 20000, 200000}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return zq::bench::RunBenchmarksInScratch(argc, argv, Root()); }
