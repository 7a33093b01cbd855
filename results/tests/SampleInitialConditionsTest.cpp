// The initial conditions of the sample models: saved, changed and loaded
// back bit for bit; a file cut short anywhere is refused and changes
// nothing; another model's file is 168 and, reported, asks whether to
// delete it.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/Dialogs.h"
#include "results/ModelState.h"
#include "sim/core/MainObject.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/tests/ModelRunFixtures.h"

using namespace zq;
namespace fs = std::filesystem;

namespace {

// Drives each sample model through one sequence on the open simulation object: snapshot, save,
// alter, load, compare. State and Change walk the same global subsystems, so a snapshot describes
// whichever model is open at that moment. Each refused load is compared with the snapshot taken
// after the latest Change.
class SampleInitialConditions : public sim::fixtures::LibraryModelRunFixture {
 protected:
  SampleInitialConditions() : LibraryModelRunFixture("zq-results-xv", "Sample", {}) {}

  // Every coordinate and velocity of every subsystem, as bit patterns.
  static std::vector<uint64_t> State() {
    std::vector<uint64_t> s;
    for (int i = 1; i <= sim::SimSubsystemCount(); ++i) {
      const sim::TSimSubsystem* ss = sim::GetSimSubsystem(i);
      // Subsystems, both rows of xss and the variables all count from 1. The fixed walking order
      // is what makes two snapshots comparable element by element.
      for (int v = 1; v <= 2; ++v)
        for (int j = 1; j <= ss->VarCount(); ++j) {
          uint64_t b = 0;
          // Comparing bits instead of doubles tells 0.0 from -0.0 and lets a NaN equal itself.
          std::memcpy(&b, &ss->xss[v][j], 8);
          s.push_back(b);
        }
    }
    return s;
  }
  static void Change(double Delta) {
    for (int i = 1; i <= sim::SimSubsystemCount(); ++i) {
      sim::TSimSubsystem* ss = sim::GetSimSubsystem(i);
      for (int v = 1; v <= 2; ++v)
        for (int j = 1; j <= ss->VarCount(); ++j) ss->xss[v][j] = ss->xss[v][j] * 1.5 + Delta * j;
    }
  }
  static std::string Bytes(const fs::path& File) {
    std::ifstream in(File, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }
  // The temporary stream closes at the end of the statement, so the bytes are on disk before the
  // next read.
  static void Write(const fs::path& File, const std::string& B) { std::ofstream(File, std::ios::binary) << B; }
};

TEST_F(SampleInitialConditions, SavedChangedAndLoadedBack) {
  for (const char* sample : {"PendulumModel", "CrankSliderModel"}) {
    SCOPED_TRACE(sample);
    const fs::path source = fs::path(ZQ_SOURCE_DIR) / "data" / "samples" / sample / "input.dat";
    const fs::path dir = ModelDir(sample, Bytes(source), false);
    ASSERT_TRUE(Open(dir)) << Shown();
    // Without a subsystem every snapshot would be empty and the comparisons would prove nothing.
    ASSERT_GE(sim::SimSubsystemCount(), 1);
    // Values no reading could guess.
    Change(0.0625);
    const std::vector<uint64_t> saved = State();
    ASSERT_EQ(results::SaveXvFile(dir.string(), "start.xv", false), 0);
    const std::string bytes = Bytes(dir / "start.xv");
    size_t values = 0;
    for (int i = 1; i <= sim::SimSubsystemCount(); ++i) values += 2 * size_t(sim::GetSimSubsystem(i)->VarCount());
    // The file is the signature followed by 8 bytes a value: 3 variables in all give 6 values, 48
    // bytes.
    ASSERT_EQ(bytes.size(), results::XvSignature().size() + 8 * values);

    Change(1);
    // Otherwise a load that did nothing would pass.
    ASSERT_NE(State(), saved);
    ASSERT_EQ(results::LoadXvFile(dir.string(), "start.xv", false, true), 0);
    EXPECT_EQ(State(), saved);

    // Cut at every length below its size: refused, nothing changes.
    Change(2);
    const std::vector<uint64_t> changed = State();
    for (size_t n = 0; n < bytes.size(); ++n) {
      Write(dir / "cut.xv", bytes.substr(0, n));
      const int code = results::ReadXvFile((dir / "cut.xv").string(), results::XvSignature());
      // A cut inside the signature, the empty file included, gives 168; a whole signature with
      // missing values gives 39.
      ASSERT_EQ(code, n < results::XvSignature().size() ? 168 : 39) << n;
      ASSERT_EQ(State(), changed) << n;
    }

    // Another model's file: 168; reported, the question whether to delete
    // it, answered through the scripted responder.
    const std::string other = "xv" + std::to_string(values / 2 + 1) + bytes.substr(results::XvSignature().size());
    // Only the number after "xv" differs: 6 values give "xv4", with the value bytes unchanged.
    Write(dir / "other.xv", other);
    EXPECT_EQ(results::LoadXvFile(dir.string(), "other.xv", false, false), 168);
    EXPECT_TRUE(fs::exists(dir / "other.xv"));
    std::vector<platform::TMessageRequest> asked;
    // No comes first, because the file must survive for the second load.
    for (const platform::TModalResult answer : {platform::mrNo, platform::mrYes}) {
      auto old = platform::SetMessageHandler([&](const platform::TMessageRequest& r) {
        asked.push_back(r);
        return platform::TMessageAnswer{answer, false};
      });
      EXPECT_EQ(results::LoadXvFile(dir.string(), "other.xv", false, true), 168);
      // The handler refers to the loop's locals, so it is removed before they go.
      platform::SetMessageHandler(old);
      EXPECT_EQ(fs::exists(dir / "other.xv"), answer == platform::mrNo);
    }
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_TRUE(asked[0].Buttons.Contains(platform::mbYes));
    EXPECT_NE(asked[0].Text.find("other.xv"), std::string::npos);
    EXPECT_EQ(State(), changed);
    sim::MainObject->FreeObject();
  }
}

}  // namespace
