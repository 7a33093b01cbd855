// Conversion of generated Adams datasets: a chain of N parts (each with a
// centre-of-mass marker and two joint markers) on revolute joints, N = 1 000
// to 10 000. The time per part ("per_part") should stay about flat: every
// statement does a fixed number of look-ups. The reference in the same run
// only cuts the same dataset into its statements.
//
// Long lists: a spring whose property file holds N points and a matrix of
// N rows (3 N values in one statement), N = 5 000 to 50 000. The time per
// point ("per_point") should stay about flat; the reference in the same run
// reads the same numbers from the same text with strtod, the floor of any
// conversion.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "bench/BenchGlobalBodies.h"
#include "model/bodies/Body.h"
#include "model/object/ZQMBSObject.h"
#include "modules/adams/AdamsModel.h"

using namespace zq;
using namespace zq::modules::adams;

namespace {

std::string ChainDataset(int N) {
  std::string s = "ADAMS/View model name: chain\nUNITS/, FORCE = NEWTON, MASS = KILOGRAM, LENGTH = METER\n";
  s += "!  adams_view_name='ground'\nPART/1, GROUND\nMARKER/10, PART = 1\n";
  for (int i = 2; i <= N + 1; ++i) {
    const std::string p = std::to_string(i), x = std::to_string(i - 2);
    s += "!  adams_view_name='link_" + p + "'\n";
    s += "PART/" + p + ", MASS = 1, CM = " + p + "0, IP = 0.1, 0.1, 0.1\n";
    s += "MARKER/" + p + "0, PART = " + p + ", QP = " + x + ".5, 0, 0\n";
    s += "MARKER/" + p + "1, PART = " + p + ", QP = " + x + ", 0, 0, REULER = 90D, 90D, 0D\n";
    s += "MARKER/" + p + "2, PART = " + std::to_string(i - 1) + ", QP = " + x + ", 0, 0, REULER = 90D, 90D, 0D\n";
    s += "JOINT/" + p + ", REVOLUTE, I = " + p + "2, J = " + p + "1\n";
  }
  s += "ACCGRAV/, KGRAV = -9.80665\nEND\n";
  return s;
}

void BM_ConvertChain(benchmark::State& state) {
  bench::Globals();
  const int N = int(state.range(0));
  const std::string text = ChainDataset(N);
  for (auto _ : state) {
    TAdamsModelConversion c;
    TAdamsFunctionGuard guard;
    c.Start();
    c.NewModel();
    c.SetLines(text);
    c.ReadDataset();
    c.CompleteModel();
    benchmark::DoNotOptimize(c.ZQObject.get());
  }
  state.counters["per_part"] = benchmark::Counter(double(N), benchmark::Counter::kIsIterationInvariantRate |
                                                                 benchmark::Counter::kInvert);
}

void BM_CutChainStatements(benchmark::State& state) {
  const int N = int(state.range(0));
  const std::string text = ChainDataset(N);
  for (auto _ : state) {
    TAdamsConversion c;
    c.SetLines(text);
    int index = -1, n = 0;
    for (std::string s = c.ReadAdmStatement(index); !s.empty(); s = c.ReadAdmStatement(index)) {
      c.PrepareStatement(s);
      ++n;
    }
    benchmark::DoNotOptimize(n);
  }
  state.counters["per_part"] = benchmark::Counter(double(N), benchmark::Counter::kIsIterationInvariantRate |
                                                                 benchmark::Counter::kInvert);
}

// The model's own cost of the same bodies, each with its own joint and four
// points, built directly: the floor of any conversion.
void BM_BuildChainBodies(benchmark::State& state) {
  bench::Globals();
  const int N = int(state.range(0));
  for (auto _ : state) {
    model::TZQMBSObject m;
    for (int i = 0; i < N; ++i) {
      model::TBody* b = m.AddBody("link_" + std::to_string(i));
      b->CreateBodyJoint();
      for (int k = 0; k < 3; ++k) {
        auto* p = new model::TZQ3dOrientedPoint(&m);
        p->SetParent(b);
        b->OrientedPoints.Add(p);
      }
    }
    benchmark::DoNotOptimize(m.BodyList.Count());
  }
  state.counters["per_part"] = benchmark::Counter(double(N), benchmark::Counter::kIsIterationInvariantRate |
                                                                 benchmark::Counter::kInvert);
}

// A hanging part on a spring whose property file gives its force at N
// points, and the command file that names the file.
const char* kHangingSpring =
    "ADAMS/View model name: hanging\n"
    "UNITS/, FORCE = NEWTON, MASS = KILOGRAM, LENGTH = MILLIMETER, TIME = SECOND\n"
    "PART/1, GROUND\nMARKER/101, PART = 1\nMARKER/102, PART = 1, QP = 0, 0, 0\n"
    "PART/2, MASS = 1, CM = 201, IP = 1, 1, 1\n"
    "MARKER/201, PART = 2, QP = 0, 0, -300\n"
    "JOINT/1, TRANSLATIONAL, I = 102, J = 201\n"
    "!adams_view_name='spring_1'\nSPRINGDAMPER/1, TRANSLATIONAL, I = 201, J = 102, K = 0, C = 0, LENGTH = 300\n"
    "ACCGRAV/, KGRAV = -9806.65\nEND\n";

std::string SpringPoints(int N) {
  std::string s = "[UNITS]\n LENGTH = 'mm'\n FORCE  = 'newton'\n[CURVE]\n{ disp force }\n";
  for (int i = 0; i < N; ++i) s += " " + std::to_string(i - N / 2) + ".25  " + std::to_string(3 * i) + ".5\n";
  return s;
}

struct TSpringFolder {
  std::filesystem::path Root;
  explicit TSpringFolder(int N) {
    Root = std::filesystem::temp_directory_path() / ("zq_adams_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(Root);
    std::ofstream(Root / "model.adm") << kHangingSpring;
    std::ofstream(Root / "model.cmd") << "header\nvariable modify variable_name = .hanging.spring_1.property_file "
                                         "& string_value = \"front.spr\"\n";
    std::ofstream(Root / "front.spr") << SpringPoints(N);
  }
  ~TSpringFolder() {
    std::error_code ec;
    std::filesystem::remove_all(Root, ec);
  }
};

void PerPoint(benchmark::State& state) {
  state.counters["per_point"] = benchmark::Counter(double(state.range(0)),
                                                   benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}

void BM_SpringPropertyFile(benchmark::State& state) {
  bench::Globals();
  const TSpringFolder folder(int(state.range(0)));
  for (auto _ : state) {
    TAdamsModelConversion c;
    c.SearchFolders = {folder.Root.string()};
    c.Convert((folder.Root / "model.adm").string(), (folder.Root / "model.cmd").string());
    if (c.ZQObject->BFrcList.Count() != 1) state.SkipWithError("the spring was not converted");
    benchmark::DoNotOptimize(c.ZQObject.get());
  }
  PerPoint(state);
}

// The matrix statement: N rows of three values, one list of 3 N items.
std::string MatrixDataset(int N) {
  std::string s = "ADAMS/View model name: m\nPART/1, GROUND\nMARKER/10, PART = 1\n";
  s += "MATRIX/1, FULL = RORDER, ROWS = " + std::to_string(N) + ", COLUMNS = 3, VALUES = ";
  for (int i = 0; i < N; ++i)
    s += (i ? "\n, " : "") + std::to_string(i) + ".5, " + std::to_string(2 * i) + ", 0.125";
  s += "\nEND\n";
  return s;
}

void BM_MatrixList(benchmark::State& state) {
  bench::Globals();
  const int N = int(state.range(0));
  const std::string text = MatrixDataset(N);
  for (auto _ : state) {
    TAdamsModelConversion c;
    TAdamsFunctionGuard guard;
    c.Start();
    c.NewModel();
    c.SetLines(text);
    c.ReadDataset();
    benchmark::DoNotOptimize(c.ZQObject.get());
  }
  PerPoint(state);
}

// The reference: the numbers of the same texts read with strtod.
void BM_ListNumbersWithStrtod(benchmark::State& state) {
  const int N = int(state.range(0));
  const std::string text = SpringPoints(N) + MatrixDataset(N);
  for (auto _ : state) {
    double sum = 0;
    for (const char* p = text.c_str(); *p;) {
      char* end = nullptr;
      const double v = std::strtod(p, &end);
      if (end == p) {
        ++p;
      } else {
        sum += v;
        p = end;
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  PerPoint(state);
}

}  // namespace

BENCHMARK(BM_ListNumbersWithStrtod)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpringPropertyFile)->Arg(5000)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatrixList)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildChainBodies)->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertChain)->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CutChainStatements)->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
