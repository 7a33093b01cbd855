// The coordinate editor's table of a model of N coordinates (joints of ten
// coordinates each): binding the model builds one row per coordinate with
// its comment and texts, and RefreshCoordinates writes two value texts per
// row. Both are expected to grow linearly with N (the counters "ratio" stay
// flat across N); the reference in the same pair formats the same 2 N
// values into strings, the least work a table of them needs.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "PairTiming.h"
#include "linan/CoordinateEditor.h"
#include "model/joints/Joint.h"
#include "model/object/ZQMBSObject.h"
#include "sim/core/MainObject.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/SimJoint.h"

using namespace zq;

namespace {

constexpr int CoordinatesPerJoint = 10;

struct TBigModel {
  explicit TBigModel(int N) {
    sim::InitMainObjectUnit();
    Model.SetName("Big");
    const int joints = N / CoordinatesPerJoint;
    Subsystem.ssIndex = 1;
    Subsystem.SetTreeCounts(joints, joints, N, N);
    Subsystem.InputModel();
    Subsystem.SubsInitialAllocMem();
    Subsystem.Owner = &Model;
    for (int k = 0; k < joints; ++k) {
      auto* joint = new model::TJoint(&Model);
      joint->SetName("J" + std::to_string(k));
      Model.JointList.Add(joint);
      sim::TSimJoint* sj = Subsystem.SimJointList.Get(k);
      sj->jdata = joint;
      sj->fsNDOF = CoordinatesPerJoint;
      sj->sCoorIndex = k * CoordinatesPerJoint;
    }
    for (int j = 1; j <= N; ++j) Subsystem.xss[1][j] = 0.001 * j, Subsystem.xss[2][j] = -0.5 * j;
    sim::SimSubsystems = {nullptr, &Subsystem};
  }
  ~TBigModel() {
    sim::SimSubsystems.clear();
    Subsystem.SubsInitialFreeMem();
    sim::FreeMainObjectUnit();
  }
  model::TZQMBSObject Model;
  sim::TSimSubsystem Subsystem;
};

std::vector<std::string> Reference(const sim::TSimSubsystem& ss) {
  std::vector<std::string> texts;
  texts.reserve(size_t(2 * ss.VarCount()));
  for (int j = 1; j <= ss.VarCount(); ++j) {
    texts.push_back(linan::CoordinateText(ss.xss[1][j]));
    texts.push_back(linan::CoordinateText(ss.xss[2][j]));
  }
  return texts;
}

void BM_PairBindModel(benchmark::State& state) {
  TBigModel big(int(state.range(0)));
  linan::TCoordinateEditor editor;
  bench::TimePair(
      state,
      [&](bench::TLap& Lap) {
        Lap.Start();
        editor.SetZQObject(&big.Model);
        benchmark::DoNotOptimize(editor.RowCount());
      },
      [&](bench::TLap& Lap) {
        Lap.Start();
        benchmark::DoNotOptimize(Reference(big.Subsystem));
      });
  if (editor.DataRowCount() != state.range(0)) state.SkipWithError("rows");
  state.SetComplexityN(state.range(0));
}

void BM_PairRefreshCoordinates(benchmark::State& state) {
  TBigModel big(int(state.range(0)));
  linan::TCoordinateEditor editor;
  editor.SetZQObject(&big.Model);
  bench::TimePair(
      state,
      [&](bench::TLap& Lap) {
        Lap.Start();
        editor.RefreshCoordinates();
      },
      [&](bench::TLap& Lap) {
        Lap.Start();
        benchmark::DoNotOptimize(Reference(big.Subsystem));
      });
  state.SetComplexityN(state.range(0));
}

}  // namespace

BENCHMARK(BM_PairBindModel)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_PairRefreshCoordinates)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

BENCHMARK_MAIN();
