// The subsystem of two spring-held sliders opened from a model folder with
// its hand-written equations library and run by the batch runner on the
// element-wise Park step: each slider follows its own harmonic closed form,
// the library is asked for both branches at once when there are workers,
// and the runs on one, two and three workers write the same result frames,
// bit for bit, as the run without workers.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "sim/integration/driver/IntegrationDriver.h"
#include "sim/parallel/ParallelSettings.h"
#include "sim/tests/ModelRunFixtures.h"
#include "sim/tests/eqlibs/TwoBranchParameters.h"

using namespace zq;
using namespace zq::sim;
namespace fs = std::filesystem;

namespace {

const fs::path TwoBranchBatchLibrary = fs::path(ZQ_EQLIB_DIR) / "twobranch" / "ZqTask64.so";
constexpr double TwoBranchStart1 = 0.1, TwoBranchStart2 = -0.05;

// Two bodies on sliding joints along x from the base, started at rest.
const char* const TwoBranchModel = R"(with main; version=90 ;
  type=mbs;  autogravity=true;  symbolic = true; size=1; scene=0; 
  objectidentifier=ZQObject;
with egravity; gravityz=-1; 
with body1; name="S1"; ppjoint=0; 
  m=2; ixx=0.1; ixy=; ixz=; iyy=0.1; iyz=; izz=0.1; rcx=; rcy=; rcz=; 
with body2; name="S2"; ppjoint=0; 
  m=0.5; ixx=0.1; ixy=; ixz=; iyy=0.1; iyz=; izz=0.1; rcx=; rcy=; rcz=; 
with joint1; name="J1"; type=transl; bd1="Base0"; bd2="S1"; 
  with jnt1dof; 
  e1x=1; e2x=1; 
  x0=0.1; 
with joint2; name="J2"; type=transl; bd1="Base0"; bd2="S2"; 
  with jnt1dof; 
  e1x=1; e2x=1; 
  x0=-0.05; 
with end;
)";

// The library as the test loads it: the model folder links to the same
// file, so the run binds this very instance and the test reads its record.
struct TTwoBranchBatchLibrary {
  void* Handle = dlopen(TwoBranchBatchLibrary.c_str(), RTLD_NOW | RTLD_LOCAL);
  TwoBranchRecordData* (*Record)() =
      Handle ? reinterpret_cast<TwoBranchRecordData* (*)()>(dlsym(Handle, "TwoBranchRecord")) : nullptr;
  void (*Reset)(int, int) = Handle ? reinterpret_cast<void (*)(int, int)>(dlsym(Handle, "TwoBranchReset")) : nullptr;
  ~TTwoBranchBatchLibrary() {
    if (Handle) dlclose(Handle);
  }
};

class TwoBranchBatchRun : public fixtures::LibraryModelRunFixture {
 protected:
  TwoBranchBatchRun() : LibraryModelRunFixture("zq-twobranch", "TwoBranch", TwoBranchBatchLibrary) {}
  void SetUp() override {
    LibraryModelRunFixture::SetUp();
    SavedThreads = PUseThreads;
  }
  void TearDown() override {
    PUseThreads = SavedThreads;
    LibraryModelRunFixture::TearDown();
  }
  // The frames of a run of the folder with Workers element workers (0: none).
  std::vector<std::vector<double>> RunOn(const fs::path& Dir, int Workers, double EndTime) {
    PUseThreads = Workers > 0;
    NThreads = std::max(1, Workers);
    std::string log;
    EXPECT_EQ(fixtures::RunDirectory(Dir, "pp", 1e-9, EndTime, 0.01, log), 0) << log;
    PUseThreads = false;
    NThreads = 1;
    return fixtures::Frames(Dir / "TwoBranch.xva", 2);
  }
  bool SavedThreads = false;
};

TEST_F(TwoBranchBatchRun, EachSliderFollowsItsClosedFormAndWorkersChangeNoBit) {
  TTwoBranchBatchLibrary lib;
  ASSERT_TRUE(lib.Record && lib.Reset) << dlerror();
  const fs::path dir = ModelDir("run", TwoBranchModel, false);
  fs::create_symlink(TwoBranchBatchLibrary, dir / "ZqTask64.so");
  const double w1 = std::sqrt(TWO_BRANCH_K1 / TWO_BRANCH_M1), w2 = std::sqrt(TWO_BRANCH_K2 / TWO_BRANCH_M2);
  const double end = 2 * M_PI / w2;  // a period of the slower slider
  lib.Reset(0, 0);
  const auto one = RunOn(dir, 0, end);
  ASSERT_GE(one.size(), 100u);
  // The run asked the library for each branch, one call at a time.
  const TwoBranchRecordData& rec = *lib.Record();
  EXPECT_GT(rec.calls[1][1], 100);
  EXPECT_GT(rec.calls[2][2], 100);
  EXPECT_EQ(rec.bad_calls, 0);
  EXPECT_EQ(rec.most_at_once, 1);
  for (const auto& f : one) {
    const double t = f[0];
    EXPECT_NEAR(f[1], TwoBranchStart1 * std::cos(w1 * t), 1e-4) << "x1 at " << t;
    EXPECT_NEAR(f[2], TwoBranchStart2 * std::cos(w2 * t), 1e-4) << "x2 at " << t;
  }
  for (int workers : {1, 2, 3}) {
    SCOPED_TRACE(workers);
    // The first mass-matrix calls of each branch wait for the other
    // branch: on several workers both branches are in the library at once.
    lib.Reset(workers > 1 ? 3 : 0, 0);
    const auto frames = RunOn(dir, workers, end);
    EXPECT_EQ(rec.bad_calls, 0);
    if (workers > 1) {
      EXPECT_EQ(rec.most_at_once, 2);
    }
    ASSERT_EQ(frames.size(), one.size());
    for (size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(frames[i], one[i]) << "frame " << i;
  }
}

}  // namespace
