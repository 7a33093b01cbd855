// Converting CAD assemblies of 1 000 to 10 000 parts, each mated to the one
// before it, into models: a body with inertia and picture per part, a joint
// per mate by the mate rules (axles, faces) or a mate joint (tangencies, no
// rule), free joints for the groups the tree does not reach, the tree. The
// reference beside it in the same run is reading the same text without
// building the model; both should grow near-linearly with the assembly.

#include <benchmark/benchmark.h>

#include <string>

#include "bench/BenchGlobalBodies.h"
#include "cad/object/CadObject.h"
#include "graphics/GraphicObject.h"
#include "model/elements/DyxInp.h"

using namespace zq;

namespace {

std::string Assembly(int N) {
  std::string t = "$ Kinemorph CAD format file\nwith main;\n  scinertia=global;\n  documenttype=assembly;\n";
  t.reserve(size_t(N) * 700);
  for (int i = 0; i < N; ++i) {
    const std::string x = std::to_string(i);
    t += "with part;\n  name=\"P" + x + "\";\n  filename=\"p" + x + ".m3d\";\n" +
         "  position=" + x + ",0,0,1,0,0,0,1,0,0,0,1;\n  inertia=" + x + ",0,0, 1, 0.1,0.2,0.3,0,0,0;\n" +
         (i == 0 ? "  fixed=true;\n" : "") +
         "material=255,204,0,102,204,1;\n  Vertices = {\n    0,0,0;\n    1,0,0;\n    0,1,0;\n    0,0,1;\n  };\n"
         "  Faces = {\n1,2,3;\n2,3,4;\n  };\n";
  }
  for (int i = 1; i < N; ++i) {
    const std::string a = "P" + std::to_string(i - 1), b = "P" + std::to_string(i), x = std::to_string(i);
    t += "with mate;\n  name=\"M" + x + "\";\n  part1=\"" + a + "\";\n  part2=\"" + b + "\";\n";
    switch (i % 3) {
      case 0:  // an axle along z
        t += "  matetype=concentric;\n  entitytype1=cylinder;\n  entitytype2=cylinder;\n  entitydata=" + x +
             ",0,0, 0,0,1, " + x + ",0,0, 0,0,1;\n";
        break;
      case 1:  // faces across x
        t += "  matetype=coincident;\n  entitytype1=plane;\n  entitytype2=plane;\n  entitydata=" + x +
             ",0,0, 1,0,0, " + x + ",0,0, -1,0,0;\n";
        break;
      default:  // a roller on a face: no rule
        t += "  matetype=tangent;\n  entitytype1=plane;\n  entitytype2=cylinder;\n  entitydata=" + x +
             ",0,0, 0,0,1, " + x + ",0,1, 1,0,0, 0,0,1,0;\n";
    }
  }
  return t + "with end;\n";
}

struct TSetUp {
  TSetUp() {
    bench::Globals();
    model::GraphicObjectRecordClass = graphics::TGraphicObject::StaticClass();
  }
};

void BM_ConvertAssembly(benchmark::State& state) {
  static TSetUp setUp;
  const int n = int(state.range(0));
  const std::string text = Assembly(n);
  for (auto _ : state) {
    cad::TZQCADObject m;
    benchmark::DoNotOptimize(m.ReadZQCadFile(text, true, false));
    benchmark::DoNotOptimize(m.JointList.Count());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * n);
}
BENCHMARK(BM_ConvertAssembly)->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The reference: the same text read, nothing built.
void BM_ReadAssemblyText(benchmark::State& state) {
  static TSetUp setUp;
  const int n = int(state.range(0));
  const std::string text = Assembly(n);
  for (auto _ : state) {
    cad::TZQCADObject m;
    benchmark::DoNotOptimize(m.ReadZQCadFile(text, true, true));
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * n);
}
BENCHMARK(BM_ReadAssemblyText)->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
