// What a process of zqrun pays to start, against references started the
// same way in the same run (posix_spawn, standard output and error to
// /dev/null, wait for the end; the wall time from the spawn to the end):
//
//   BM_Start/0  zqrun printing its usage (an unknown option): the dynamic
//               loader, the libraries' initialisers, the program units'
//               start-up and end, no model;
//   BM_Start/1  zqrun /b --end=0.001 --noxva on a copy of the pendulum
//               sample: a whole batch run of a small model (its first
//               output point at 0.01 s, 20 steps);
//
// each beside the smallest C++ program on the same C++ runtime
// ("ref", bench/startup_reference.cpp); the counters are the medians of
// ms per start of both and of their ratio, the starts alternating.
// BM_True times /bin/true alone: the floor of a process start here.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "bench/PairTiming.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

// Starts Program with Args and waits for its end; false when it cannot be
// started or is killed.
bool Run(const std::string& Program, const std::vector<std::string>& Args) {
  std::vector<char*> argv;
  std::vector<std::string> all{Program};
  all.insert(all.end(), Args.begin(), Args.end());
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int e = posix_spawn(&pid, Program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (e != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status);
}

fs::path Scratch() {
  static const fs::path root = fs::temp_directory_path() / ("zq-startup-" + std::to_string(::getpid()));
  return root;
}

void BM_Start(benchmark::State& state) {
  std::vector<std::string> args{"--help"};
  if (state.range(0) == 1) {
    const fs::path dir = Scratch() / "PendulumModel";
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(Scratch());
    fs::copy(fs::path(ZQ_SOURCE_DIR) / "data" / "samples" / "PendulumModel", dir, fs::copy_options::recursive);
    args = {"/b", "--end=0.001", "--noxva", dir.string()};
  }
  bool ok = true;
  zq::bench::TimePair(
      state, [&](zq::bench::TLap&) { ok = Run(ZQ_ZQRUN_PATH, args) && ok; },
      [&](zq::bench::TLap&) { ok = Run(ZQ_STARTUP_REFERENCE_PATH, {}) && ok; });
  if (!ok) state.SkipWithError("a process could not be started or did not end");
}
BENCHMARK(BM_Start)->Arg(0)->Arg(1)->Iterations(40)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_True(benchmark::State& state) {
  for (auto _ : state) Run("/bin/true", {});
}
BENCHMARK(BM_True)->Iterations(40)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(Scratch(), ec);
  return 0;
}
