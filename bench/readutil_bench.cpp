// Reading a large model text: statements and key/value pairs, against the
// floor of reading the file and splitting it into lines.

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/ReadUtil.h"
#include "base/WriteUtil.h"
#include "platform/rtl/Rtl.h"

using namespace zq;
using namespace zq::base;

namespace {

// A model text of typical records, about SizeMB megabytes.
const std::string& ModelFile() {
  // The lambda runs on the first call alone; later calls return the same path. Each benchmark asks
  // for the path before its timing loop, so writing the text is never timed and all three read the
  // same file.
  static const std::string path = [] {
    const size_t target = 50u << 20;
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> real(-1000, 1000);
    TStringList lines;
    lines.Add("$ Kinemorph model text");
    size_t size = 0;
    // The size is tested only between records, so the last record is always complete and the text
    // can run slightly past 50 x 2^20 = 52,428,800 bytes by this count.
    for (int n = 0; size < target; ++n) {
      const char* header = n % 3 == 0 ? "with body;" : n % 3 == 1 ? "with joint;" : "with bfrc;";
      lines.Add(header);
      lines.Add("    ");
      WriteStringParameter(lines, "\"element " + std::to_string(n) + "\"", "name");
      WriteStringParameter(lines, "\"a comment; with a semicolon\"", "comment");
      WriteIntegerParameter(lines, n, "handle");
      lines.Add("    ");
      for (const char* k : {"x", "y", "z", "vx", "vy", "vz"}) WriteRealParameter(lines, real(gen), k);
      lines.Add("    ");
      WriteRealParameter(lines, real(gen), "m");
      WriteBooleanParameter(lines, n % 2 == 0, "fixed");
      WriteStringParameter(lines, "c1*sin(2*pi*t)+f0", "force");
      // An estimate, not the exact file size: the last three lines plus a flat 40 per record. Each
      // pass adds at least 40, so the loop ends.
      size += lines[lines.Count() - 1].size() + lines[lines.Count() - 2].size() + lines[lines.Count() - 3].size() + 40;
    }
    lines.Add("with end;");
    std::string p = TempDirectory() + "zq_readutil_bench.dat";
    lines.SaveToFile(p);
    return p;
  }();
  return path;
}

void BM_ReadFileAndSplitLines(benchmark::State& state) {
  const std::string& path = ModelFile();
  for (auto _ : state) {
    // The list lives inside the loop, so building and freeing its strings counts in every
    // iteration.
    TStringList lines;
    lines.LoadFromFile(path);
    benchmark::DoNotOptimize(lines.Count());

  }
  // The file is read once more for its true length, after the loop and so outside the timing.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(ReadFileBytes(path).size()));
}

// The leanest floor: the file's bytes split at line ends into strings of
// the standard library, nothing decoded.
void BM_ReadFileAndSplitLinesPlain(benchmark::State& state) {
  const std::string& path = ModelFile();
  for (auto _ : state) {
    std::string bytes = ReadFileBytes(path);
    std::vector<std::string> lines;
    const char* p = bytes.data();
    const char* end = p + bytes.size();
    while (p < end) {
      // A null result means the last line has no line end; it then runs to the end of the bytes.
      const char* nl = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
      const char* stop = nl ? nl : end;
      // Drops the carriage return of a CRLF end: "ab\r\n" has stop at offset 3 and gives length 2.
      // Testing stop > p first keeps an empty line from looking at the byte before its start.
      lines.emplace_back(p, size_t(stop > p && stop[-1] == '\r' ? stop - 1 - p : stop - p));
      p = nl ? nl + 1 : end;
    }
    benchmark::DoNotOptimize(lines.size());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(ReadFileBytes(path).size()));
}

void BM_ReadStatementsAndPairs(benchmark::State& state) {
  const std::string& path = ModelFile();
  for (auto _ : state) {
    TReadUtil reader(path);
    size_t pairs = 0, headers = 0;
    std::string key, value, s;
    for (;;) {
      // The return code steers the loop: 17 ends the text, 0 leaves a key/value statement in s,
      // and other values count as headers.
      int k = ReadSectionHeader(reader, s);
      if (k == 17) break;
      if (k != 0) {
        ++headers;
        continue;
      }
      // Needs the s that the call above has just filled, hence the headers skip it with continue.
      SplitParameter(s, key, value, reader);
      ++pairs;
    }
    benchmark::DoNotOptimize(pairs + headers);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(ReadFileBytes(path).size()));
}

}  // namespace

// Run with --benchmark_enable_random_interleaving=true and repetitions; the
// ratio is the reader's median over a floor's median.
BENCHMARK(BM_ReadFileAndSplitLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFileAndSplitLinesPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadStatementsAndPairs)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
