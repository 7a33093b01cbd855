// Loading an item database by the element tree and by the streaming reader:
// each new item takes a generated caption and is then renamed from the file,
// both through the caption look-up beside the list, so a file of 10 000
// items loads in about ten times the time of one of 1 000 (compare the two
// sizes of each reader in one run).

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "modules/drillstring/db/CustomDB.h"

namespace ds = zq::modules::drillstring;

namespace {

class TBenchItem : public ds::TCustomDBItem {
 public:
  double Value = 0;
  std::string GetXMLTagName() const override { return "Entry"; }
  void AddDataToXMLNode(ds::TXMLDocument& d, ds::TXMLNode r) const override {
    ds::TCustomDBItem::AddDataToXMLNode(d, r);
    ds::AddXMLFloat(d, r, "Value", Value);
  }
  void LoadDataFromXMLDOMNode(ds::TXMLNode r) override {
    ds::TCustomDBItem::LoadDataFromXMLDOMNode(r);
    ds::ReadXMLFloat(Value, r, "Value");
  }
  void OnCharacters(ds::TSAXContext& c, const std::string& t) override {
    ds::TCustomDBItem::OnCharacters(c, t);
    ds::ReadSAXFloat(c, t, "Value", Value);
  }
};

class TBenchDB : public ds::TCustomDB {
 public:
  TBenchDB() { ItemXMLTagName = "Entry"; }
  std::string GetXMLTagName() const override { return "BenchDatabase"; }
  std::unique_ptr<ds::TCustomDBItem> CreateItem() override { return std::make_unique<TBenchItem>(); }
};

// Without this the allocator hands the freed tree of each round back to the
// system and the next round faults every page in again, which costs more the
// larger the tree; the figures then tell the kernel's paging, not the reading.
const bool KeepHeap = [] {
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_TOP_PAD, 256 << 20);
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  return true;
}();

std::string DatabaseFile(int n) {
  std::string name = (std::filesystem::temp_directory_path() /
                      ("zq-itemdb-bench-" + std::to_string(::getpid()) + "-" + std::to_string(n) + ".db"))
                         .string();
  if (std::filesystem::exists(name)) return name;
  TBenchDB db;
  for (int i = 0; i < n; ++i) {
    auto* item = static_cast<TBenchItem*>(db.NewItem());
    item->SetCaption("Material " + std::to_string(i));
    item->Comment = "Entry number " + std::to_string(i);
    item->Value = i * 0.5;
  }
  db.SaveToXMLFile(name);
  return name;
}

void Load(benchmark::State& state, bool bySax) {
  const int n = int(state.range(0));
  const std::string file = DatabaseFile(n);
  for (auto _ : state) {
    TBenchDB db;
    db.ReadBySAX = bySax;
    db.LoadFromXMLFile(file);
    if (db.Count() != n) state.SkipWithError("items lost");
    benchmark::DoNotOptimize(db.Count());
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_LoadByDOM(benchmark::State& state) { Load(state, false); }
// The reference: the same file parsed into an element tree, no items made.
void BM_ParseOnly(benchmark::State& state) {
  const std::string file = DatabaseFile(int(state.range(0)));
  for (auto _ : state) {
    ds::TXMLDocument doc;
    benchmark::DoNotOptimize(doc.LoadFromFile(file));
  }
}
void BM_LoadBySAX(benchmark::State& state) { Load(state, true); }

}  // namespace

BENCHMARK(BM_ParseOnly)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadByDOM)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadBySAX)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
