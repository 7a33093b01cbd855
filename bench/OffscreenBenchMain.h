#pragma once
// The main routine of benchmarks that make windows: Qt's offscreen platform
// (unless another is chosen) and the windowing layer, then the benchmarks.

#include <benchmark/benchmark.h>

#include <cstdlib>

#include "platform/ui/Controls.h"

namespace zq::bench {

inline int RunOffscreenBenchmarks(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  zq::ui::InitWindowingLayer();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace zq::bench
