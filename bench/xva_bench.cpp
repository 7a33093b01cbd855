// Result-file frames of n values written and read (one system call a frame),
// by the file object and by the model's own frame routines, beside the floor
// of writing and reading the same bytes already encoded.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/Files.h"
#include "sim/core/MainObject.h"
#include "sim/core/model/XvaFile.h"
#include "sim/core/model/XvaRun.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/TreeInfo.h"

using namespace zq;
using namespace zq::sim;

namespace {

// Frames are appended until the file holds this many bytes, then it starts anew.
constexpr int64_t MaxFileBytes = int64_t(256) << 20;

// Each benchmark passes its own Name, so no two of them share a file and each can unlink its own
// at the end.
std::string BenchFile(const char* Name) { return TempDirectory() + "zq_xva_bench_" + Name + ".xva"; }

// The values form a ramp with a step of 0.001 from -3.25, so n = 3000 runs from -3.25 to -0.251.
std::vector<double> Frame(int64_t n) {
  std::vector<double> v(static_cast<size_t>(n));
  for (int64_t i = 0; i < n; ++i) v[size_t(i)] = 0.001 * double(i) - 3.25;
  return v;
}

void BM_XvaWriteFrame(benchmark::State& state) {
  const int64_t n = state.range(0);
  const bool dbl = state.range(1) != 0;
  const std::vector<double> frame = Frame(n);
  const std::string path = BenchFile("write");
  TXvaFile f;
  f.Create(path, dbl);
  int64_t bytes = 0;
  for (auto _ : state) {
    // The check stands before the write, so the file may pass MaxFileBytes by at most one frame
    // before it starts anew. Creating it again happens with the timer paused, and bytes must go
    // back to 0 with it, or each later iteration would recreate the file.
    if (bytes > MaxFileBytes) {
      state.PauseTiming();
      f.Create(path, dbl);
      bytes = 0;
      state.ResumeTiming();
    }
    f.WriteFrame(frame.data(), n);
    bytes += n * f.RecordSize();
  }
  f.Close();
  ::unlink(path.c_str());
  state.SetBytesProcessed(int64_t(state.iterations()) * n * (dbl ? 8 : 4));
  state.SetComplexityN(n);
}

// The floor: the encoded frame written as it is.
void BM_RawWrite(benchmark::State& state) {
  const int64_t n = state.range(0);
  const int size = state.range(1) != 0 ? 8 : 4;
  // Only the length matters here: 3000 values of 8 bytes make 24000 bytes, and nothing decodes the
  // contents.
  const std::string bytes(size_t(n * size), '\x3f');
  const std::string path = BenchFile("raw");
  int h = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0666);
  int64_t at = 0;
  for (auto _ : state) {
    // With 100000 doubles a frame is 800000 bytes, so at passes the limit of 268435456 after 336
    // frames and the file is emptied before the next one.
    if (at > MaxFileBytes) {
      state.PauseTiming();
      if (::ftruncate(h, 0) != 0) state.SkipWithError("ftruncate");
      at = 0;
      state.ResumeTiming();
    }
    // pwrite takes its offset from at and leaves the descriptor's own position alone, so resetting
    // at is all that is needed after the truncation. A short write counts as an error too.
    if (::pwrite(h, bytes.data(), bytes.size(), at) != ssize_t(bytes.size())) state.SkipWithError("pwrite");
    at += int64_t(bytes.size());
  }
  ::close(h);
  ::unlink(path.c_str());
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
  state.SetComplexityN(n);
}

// A file of 64 frames, read frame by frame over and over.
void BM_XvaReadFrame(benchmark::State& state) {
  const int64_t n = state.range(0);
  const bool dbl = state.range(1) != 0;
  const std::string path = BenchFile("read");
  {
    // The inner block ends the writer's lifetime before the same path is opened for reading below.
    const std::vector<double> frame = Frame(n);
    TXvaFile w;
    w.Create(path, dbl);
    for (int k = 0; k < 64; ++k) w.WriteFrame(frame.data(), n);
  }
  TXvaFile f;
  f.Open(path);
  int64_t k = 0;
  for (auto _ : state) {
    // Frame indices start at 0 and wrap: k = 63 reads the last frame and k = 64 the first again.
    // The bound must equal the number of frames written above.
    f.SeekFrame(k++ % 64, n);
    if (f.LoadFrame(n) != TXvaFile::frFrame) state.SkipWithError("read");
    // Keeps the compiler from treating the loaded values as unused.
    benchmark::DoNotOptimize(f.LoadedFrame().data());
  }
  f.Close();
  ::unlink(path.c_str());
  state.SetBytesProcessed(int64_t(state.iterations()) * n * (dbl ? 8 : 4));
  state.SetComplexityN(n);
}

// The floor for reading: the same 64 frame layout as in BM_XvaReadFrame, fetched with one pread a
// frame and not decoded. The buffer that filled the file is reused as the destination.
void BM_RawRead(benchmark::State& state) {
  const int64_t n = state.range(0);
  const int size = state.range(1) != 0 ? 8 : 4;
  const std::string path = BenchFile("rawread");
  std::string bytes(size_t(n * size), '\x3f');
  int h = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0666);
  for (int k = 0; k < 64; ++k)
    if (::pwrite(h, bytes.data(), bytes.size(), int64_t(k) * int64_t(bytes.size())) < 0) state.SkipWithError("pwrite");
  int64_t k = 0;
  for (auto _ : state) {
    if (::pread(h, bytes.data(), bytes.size(), (k++ % 64) * int64_t(bytes.size())) != ssize_t(bytes.size()))
      state.SkipWithError("pread");
    benchmark::DoNotOptimize(bytes.data());
  }
  ::close(h);
  ::unlink(path.c_str());
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
  state.SetComplexityN(n);
}

// A model of one subsystem whose frame holds about n values (3 per
// coordinate and the time), for the model's own frame routines.
struct TBenchModel {
  // InitMainObjectUnit comes first because MainObject is used further down. The subsystem is
  // number 1 in all three places that refer to it: ssIndex, its slot in SimSubsystems (slot 0
  // stays null) and the tree's ISubsTree.
  explicit TBenchModel(int64_t n) {
    InitMainObjectUnit();
    ss = std::make_unique<TSimSubsystem>();
    ss->ssIndex = 1;
    // One value is set aside for the time and the rest is divided by three, rounding down: n =
    // 3000 gives 999 coordinates and a frame of 2998 values, n = 10000 gives 3333 and exactly
    // 10000.
    const int coords = int((n - 1) / 3);
    ss->SetTreeCounts(0, 0, coords, coords);
    ss->SubsInitialAllocMem();
    for (int i = 1; i <= coords; ++i) ss->xss[1][i] = 0.001 * i;
    SimSubsystems = {nullptr, ss.get()};
    TTreeInfo* tree = MainObject->AddTree(new TTreeInfo);
    tree->ISubsTree = {1};
    tree->NSubsTree = 1;
  }
  // The global SimSubsystems holds a plain pointer to the subsystem that ss owns. Members are
  // destroyed after this body, so the subsystem still exists while the file and the main object
  // are closed down, and the global list is emptied before it goes.
  ~TBenchModel() {
    CloseRunResultFile();
    FreeMainObjectUnit();
    SimSubsystems.clear();
  }
  std::unique_ptr<TSimSubsystem> ss;
};

// SaveObjectXVA: the frame gathered from the subsystems and written.
void BM_SaveObjectXVA(benchmark::State& state) {
  const int64_t n = state.range(0);
  // XVADouble and WriteXVA are globals that outlive a benchmark, so each run sets both before it
  // creates its file.
  XVADouble = state.range(1) != 0;
  WriteXVA = true;
  TBenchModel model(n);
  const std::string path = BenchFile("model");
  CreateRunResultFile(path);
  int64_t bytes = 0;
  for (auto _ : state) {
    if (bytes > MaxFileBytes) {
      state.PauseTiming();
      WriteXVA = true;
      CreateRunResultFile(path);
      bytes = 0;
      state.ResumeTiming();
    }
    MainObject->SaveObjectXVA();
    // Counted from the nominal n, which can exceed the frame's real length by up to two values;
    // this only moves the restart slightly earlier.
    bytes += n * XvaFile->RecordSize();
  }
  CloseRunResultFile();
  ::unlink(path.c_str());
  state.SetBytesProcessed(int64_t(state.iterations()) * n * (XVADouble ? 8 : 4));
  state.SetComplexityN(n);
}

// ReadObjectXVA over a file of 64 frames, frame after frame.
void BM_ReadObjectXVA(benchmark::State& state) {
  const int64_t n = state.range(0);
  XVADouble = state.range(1) != 0;
  WriteXVA = true;
  TBenchModel model(n);
  const std::string path = BenchFile("modelread");
  CreateRunResultFile(path);
  for (int k = 0; k < 64; ++k) {
    // Gives every frame its own time, from 0 to 0.63.
    MainObject->SetMOTime(0.01 * k);
    MainObject->SaveObjectXVA();
  }
  CloseRunResultFile();
  OpenResultFileForReading(path);
  // The real frame length, by the same division as in TBenchModel: 2998 for n = 3000. Seeking with
  // n itself would not match the frames the model wrote.
  const int64_t length = 1 + 3 * int64_t((n - 1) / 3);
  int64_t k = 0;
  for (auto _ : state) {
    XvaFile->SeekFrame(k++ % 64, length);
    int count = 0;
    if (MainObject->ReadObjectXVA(count, path) != 0) state.SkipWithError("read");
  }
  CloseRunResultFile();
  ::unlink(path.c_str());
  state.SetBytesProcessed(int64_t(state.iterations()) * n * (XVADouble ? 8 : 4));
  state.SetComplexityN(n);
}

// Eight runs for each benchmark: four frame sizes as doubles, then the same four as singles. The
// order in Args fixes what the benchmarks read, range(0) being the values and range(1) the double
// flag, and ArgNames must follow it.
void Sizes(benchmark::internal::Benchmark* b) {
  for (int dbl : {1, 0})
    for (int n : {3000, 10000, 30000, 100000}) b->Args({n, dbl});
  b->ArgNames({"values", "double"});
}

}  // namespace

// All six share the same arguments, so each row of a frame benchmark has a raw row of equal
// nominal size to be set against.
BENCHMARK(BM_XvaWriteFrame)->Apply(Sizes);
BENCHMARK(BM_RawWrite)->Apply(Sizes);
BENCHMARK(BM_XvaReadFrame)->Apply(Sizes);
BENCHMARK(BM_RawRead)->Apply(Sizes);
BENCHMARK(BM_SaveObjectXVA)->Apply(Sizes);
BENCHMARK(BM_ReadObjectXVA)->Apply(Sizes);

BENCHMARK_MAIN();
