// The CAD text writer on 2 500 to 20 000 parts followed by as many mates:
// every part name is made unique against the names written before (ten
// parts share each name) and every mate finds its two parts by
// their host objects. Beside it, on the smaller sizes, the same work with
// the plain look-ups (a scan of the names written so far for each
// candidate and for each host object) that the writer's index replaces.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "cad/data/CadText.h"
#include "cad/data/CadTextWriter.h"

using namespace zq;
using namespace zq::cad;
using numerics::TMatrix3;
using numerics::TVector3;

namespace {

struct THosts {
  explicit THosts(int N) {
    for (int i = 0; i < N; ++i) Items.push_back(std::make_unique<TObject>());
  }
  std::vector<std::unique_ptr<TObject>> Items;
};

const std::vector<double> Mate = {1, 1, 0, 0.5, 4, 1, 2, 3, 0, 0, 1, 0.25, 0, 4, 4, 5, 6, 0, 0, 1, 0.25, 0};
const double Mass[cmCount] = {0.1, 0.2, 0.3, 0, 0, 2.5, 1, 2, 3, 0, 0, 0, 0};

// Ten parts a name.
std::string PartName(int i, int n) { return "Part-" + std::to_string(i % (n / 10 > 0 ? n / 10 : 1)) + "-"; }

void BM_WritePartsAndMates(benchmark::State& state) {
  const int n = int(state.range(0));
  THosts hosts(n);
  for (auto _ : state) {
    CadTextLines = std::make_unique<TStringList>();
    CadPartNames.Clear();
    for (int i = 0; i < n; ++i)
      WriteCadPart(PartName(i, n), "p.prt", Mass, hosts.Items[size_t(i)].get(), TMatrix3(1.0), TVector3(0.0), {});
    for (int i = 0; i < n; ++i)
      WriteCadMate("Mate", "", "", Mate.data(), hosts.Items[size_t(i)].get(), hosts.Items[size_t((i * 7919) % n)].get());
    benchmark::DoNotOptimize(CadTextLines->Count());
  }
  CadTextLines.reset();
  CadPartNames.Clear();
  state.SetItemsProcessed(int64_t(state.iterations()) * n * 2);
}
BENCHMARK(BM_WritePartsAndMates)->Arg(2500)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

// The reference: the same names and references found by scanning.
void BM_PlainScanLookups(benchmark::State& state) {
  const int n = int(state.range(0));
  THosts hosts(n);
  for (auto _ : state) {
    std::vector<std::string> names;
    std::vector<const TObject*> objects;
    auto taken = [&](const std::string& Key) {
      for (const std::string& s : names)
        if (CadNameKey(s) == Key) return true;
      return false;
    };
    for (int i = 0; i < n; ++i) {
      names.push_back(UniqueCadName(PartName(i, n), taken));
      objects.push_back(hosts.Items[size_t(i)].get());
    }
    size_t found = 0;
    for (int i = 0; i < n; ++i) {
      const TObject* h = hosts.Items[size_t((i * 7919) % n)].get();
      for (size_t k = 0; k < objects.size(); ++k)
        if (objects[k] == h) {
          found += names[k].size();
          break;
        }
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * n * 2);
}
BENCHMARK(BM_PlainScanLookups)->Arg(1250)->Arg(2500)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
