// Long pendulum chain runs with the Cholesky workers: the chain's mass
// matrix is full, so its factorisation is long enough to be shared out (or,
// from 256 rows, to go through the caller's kernel for long full tails);
// the runs with one, two and four workers write the same result frames, bit
// for bit, as the run without workers.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/ChainModels.h"
#include "numerics/DoHolets.h"
#include "numerics/DyxSt.h"
#include "sim/tests/ModelRunFixtures.h"

using namespace zq;
using namespace zq::sim;
namespace fs = std::filesystem;

namespace {

class ChainWorkersRun : public fixtures::ModelRunFixture {
 protected:
  void SetUp() override {
    ModelRunFixture::SetUp();
    InstallModelRunPasses();
    Dir = fs::temp_directory_path() / ("zq-chainworkers-" + std::to_string(::getpid()));
    OldProcessors = numerics::ProcessorCount;
    numerics::ProcessorCount = std::max(numerics::ProcessorCount, 4);
  }
  void TearDown() override {
    numerics::SetCholeskyThreadCount(0);
    numerics::ProcessorCount = OldProcessors;
    ModelRunFixture::TearDown();
    std::error_code ec;
    fs::remove_all(Dir, ec);
  }
  fs::path Dir;
  int OldProcessors = 0;
};

TEST_F(ChainWorkersRun, OneTwoAndFourWorkersGiveTheFramesOfTheRunWithout) {
  // 250 coordinates, every row of the matrix full: the lanes share it out.
  // 300: a long full tail, which the caller factorises alone whatever the
  // workers.
  for (int links : {250, 300}) {
    SCOPED_TRACE(links);
    bench::TChain chain;
    chain.N = links;
    const fs::path dir = bench::WriteChainModel(chain, Dir / std::to_string(links));
    const fs::path frames = dir / (dir.filename().string() + ".xva");
    struct TMethod {
      const char* Name;
      double End;
    };
    for (const TMethod& m : {TMethod{"rk", 1e-3}, TMethod{"bdf", 2e-3}}) {
      SCOPED_TRACE(m.Name);
      std::vector<double> reference;
      for (int workers : {0, 1, 2, 4}) {
        SCOPED_TRACE(workers);
        numerics::SetCholeskyThreadCount(workers);
        ASSERT_EQ(numerics::CholeskyThreads().Count(), workers);
        std::string summary;
        ASSERT_EQ(fixtures::RunDirectory(dir, m.Name, 1e-6, m.End, m.End / 2, summary, 2e-4), 0) << summary << Shown();
        const std::vector<double> results = fixtures::DoubleResults(frames);
        ASSERT_GT(results.size(), size_t(3 * chain.N)) << summary;
        if (workers == 0)
          reference = results;
        else
          EXPECT_TRUE(results == reference);
        // Two and four workers had their share of the first factorisations
        // at least, where the lanes take the matrix.
        if (workers >= 2 && links < 256) EXPECT_GT(numerics::CholeskyThreads().SharedRuns(), 0);
      }
    }
  }
}

}  // namespace
