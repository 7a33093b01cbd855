// The iteration matrix of a flexible body is held by rows over its profile:
// a node's rows reach back to the first node of its elements, a tire's rim
// rows to its beads, and nothing left of that is stored. Clearing and
// reading the dense square of the coordinates grew with the square of the
// mesh. The run is the same, bit for bit, as with the dense rows.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "model/bodies/Body.h"
#include "modules/ancf/ANCFBody.h"
#include "modules/ancf/ANCFSimSubsystem.h"
#include "modules/ancf/tests/ANCFTestSupport.h"
#include "sim/core/subsystem/SubsystemsByNumber.h"
#include "sim/core/tree/SubsystemMassRows.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/integration/driver/BatchRun.h"
#include "sim/integration/driver/ModelRun.h"
#include "sim/integration/eom/TreeEquationServices.h"
#include "simshell/ConfigText.h"

using namespace zq;
using namespace zq::modules::ancf;

namespace {

namespace fs = std::filesystem;

// The sample tire on the road, with its own run settings (Park, the
// subsystems solved one by one) or, without its configuration text, the
// program's (the tree's matrix assembled from the subsystems').
struct TSampleTireRun {
  modules::ancf::testing::TMessages Messages;
  model::TBody Base0;
  model::TBody* OldBase = model::Base0Body;
  sim::TBatchRunHooks OldBatch = sim::BatchRunHooks;
  sim::TTreeEquationServices OldServices = sim::TreeEquationServices;
  fs::path Dir;
  explicit TSampleTireRun(bool OwnSettings) {
    Base0.SetName("Base0");
    model::Base0Body = &Base0;
    Dir = fs::temp_directory_path() / ("zq-ancfprofile-" + std::to_string(::getpid())) / "AncfTireModel";
    fs::remove_all(Dir);
    fs::create_directories(Dir);
    const fs::path sample = fs::path(ZQ_SOURCE_DIR) / "data" / "samples" / "AncfTireModel";
    fs::copy_file(sample / "input.dat", Dir / "input.dat");
    if (OwnSettings) fs::copy_file(sample / "AncfTireModel.icf", Dir / "AncfTireModel.icf");
    sim::InstallModelRunPasses();
    InitANCFBodyUnit();
    simshell::InstallConfigText();
    simshell::InstallConfigTextInRuns("");
  }
  ~TSampleTireRun() {
    sim::TreeEquationServices = OldServices;
    sim::BatchRunHooks = OldBatch;
    model::Base0Body = OldBase;
    fs::remove_all(Dir.parent_path());
  }
  // The run's "final coordinates" line; the whole summary in Summary.
  std::string FinalCoordinates(const std::string& End, std::string& Summary) {
    sim::TBatchOptions o;
    std::string error;
    EXPECT_TRUE(sim::ParseBatchArguments({"/b", "--noxva", "--end=" + End, "--step=" + End, Dir.string()}, o, error))
        << error;
    std::ostringstream out, err;
    EXPECT_EQ(sim::RunModelDirectories(o, out, err), 0) << out.str() << err.str();
    Summary = out.str() + err.str();
    std::istringstream lines(Summary);
    for (std::string line; std::getline(lines, line);)
      if (line.find("final coordinates:") != std::string::npos) return line;
    return {};
  }
};

}  // namespace

TEST(ANCFProfileRows, TheTiresMatrixIsHeldOverItsProfileAndTheRunEqualsTheDenseRows) {
  for (const bool own : {true, false}) {
    SCOPED_TRACE(own ? "the sample's own settings" : "the program's settings");
    TSampleTireRun run(own);
    // The rows held for the tire's matrix, seen after each evaluation.
    struct TSeen {
      bool Held = false;
      int N = 0, MiddleWidth = 0;
      double Entries = 0;
    } seen;
    const auto evaluate = sim::TreeEquationServices.EvaluateTreeEquations;
    ASSERT_TRUE(evaluate);
    sim::TreeEquationServices.EvaluateTreeEquations = [&](int itree) {
      evaluate(itree);
      for (int s = 1; s <= sim::SimSubsystemCount(); ++s) {
        auto* tire = dynamic_cast<TSimANCFBody*>(sim::GetSimSubsystem(s));
        if (!tire || !tire->ssMassMatrix) continue;
        const int32_t* held = sim::HeldMassRowStarts(tire->ssMassMatrix);
        seen.Held = held != nullptr;
        seen.N = tire->SizeCount();
        if (!held) return;
        seen.Entries = 0;
        for (int i = 1; i <= seen.N; ++i) seen.Entries += i - held[i - 1] + 1;
        seen.MiddleWidth = seen.N / 2 - held[seen.N / 2 - 1] + 1;
      }
    };
    std::string profileSummary, denseSummary;
    const std::string profile = run.FinalCoordinates("0.0002", profileSummary);
    ASSERT_FALSE(profile.empty()) << profileSummary;
    ASSERT_TRUE(seen.Held) << "the tire's matrix is held as dense rows";
    // 24 sections of 7 nodes and the rim: 6 (24 * 7) + 6 coordinates. A
    // node's rows reach the first node of the neighbouring section before
    // it: at most two sections and the node's own six columns; the square
    // would hold n (n + 1) / 2 entries.
    ASSERT_EQ(seen.N, 6 * 24 * 7 + 6);
    EXPECT_LE(seen.MiddleWidth, 6 * (2 * 7 + 1));
    EXPECT_LT(seen.Entries, 0.3 * seen.N * (seen.N + 1) / 2.0);
    // The same run on dense rows.
    seen = TSeen();
    const auto starts = sim::SubsystemMassRowStarts;
    sim::SubsystemMassRowStarts = nullptr;
    const std::string dense = run.FinalCoordinates("0.0002", denseSummary);
    sim::SubsystemMassRowStarts = starts;
    EXPECT_FALSE(seen.Held);
    EXPECT_EQ(profile, dense) << profileSummary << denseSummary;
  }
}
