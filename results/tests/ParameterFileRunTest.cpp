// A run that writes its result file writes the model's identifier values
// beside it (".xvp"); the file reads back into the model and compares with
// it without a difference.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "model/elements/Identifiers.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/StringList.h"
#include "results/ModelState.h"
#include "results/tests/PendulumRun.h"
#include "results/tests/PendulumText.h"
#include "sim/core/MainObject.h"
#include "sim/core/model/XvaRun.h"

using namespace zq;
using namespace zq::results::testing;
namespace fs = std::filesystem;

namespace {

// Runs a pendulum model with two added constants and checks the ".xvp" text, then reads that file
// into a second model built from the same text. The save hook and the current model pointer are
// globals shared with other tests, so the fixture puts the hook back and clears the pointer after
// each test.
class ParameterFileRun : public PendulumRunFixture {
 protected:
  ParameterFileRun() : PendulumRunFixture("zq-results-xvp") {}
  void SetUp() override {
    PendulumRunFixture::SetUp();
    // Must be read before the install call, or TearDown could restore the installed hook instead
    // of the earlier one.
    OldHook = sim::SaveParFileHook;
    results::InstallModelStateInRuns();
  }
  void TearDown() override {
    sim::SaveParFileHook = OldHook;
    // The test's model is a local that is already destroyed here, so the pointer would dangle.
    sim::SimulationModelObject = nullptr;
    PendulumRunFixture::TearDown();
  }
  sim::TSaveParFileHook OldHook;
};

TEST_F(ParameterFileRun, TheResultFileHasTheIdentifierValuesBesideIt) {
  std::string text = Pendulum(false, -120);
  text.insert(text.find("with body1;"), "with const;\n  cnst=(len# 0.5);\n  cnst=(k# 2.25# \"stiffness\");\n");
  const fs::path dir = ModelDir("xvp", text, false);
  RunRecording(dir, [] {});
  ASSERT_TRUE(fs::exists(dir / "Swing.xva"));
  ASSERT_TRUE(fs::exists(dir / "Swing.xvp"));
  // Binary mode keeps the "\r\n" endings intact for the exact comparison.
  std::ifstream in(dir / "Swing.xvp", std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "par\r\nlen = 0.5\r\nk = 2.25\r\n");

  // Read back into the model (values changed first) and compared.
  model::TZQMBSObject model;
  ASSERT_TRUE(model.ReadFromString(text)) << Shown();
  sim::SimulationModelObject = &model;
  model.IdentifierList->FindByName("len")->SetValue(3);
  TStringList diff, missing;
  // The result is 0 even though len differs; differences go to the list, file value first and the
  // model's 3 in parentheses. The unchanged k is not listed.
  ASSERT_EQ(results::CompareParFile((dir / "Swing.xvp").string(), &diff, &missing, &model), 0);
  EXPECT_EQ(diff.Text(), "len = 0.5 (3)\r\n");
  TStringList found;
  ASSERT_EQ(results::ReadParFile((dir / "Swing.xvp").string(), &found, &missing, nullptr), 0);
  EXPECT_EQ(found.Text(), "len = 0.5\r\nk = 2.25\r\n");
  EXPECT_EQ(missing.Count(), 0);
  EXPECT_EQ(model.IdentifierList->FindByName("len")->Value(), 0.5);
  // Drops the line left by the first comparison, so the count reflects the second one alone.
  diff.Clear();
  ASSERT_EQ(results::CompareParFile((dir / "Swing.xvp").string(), &diff, &missing, &model), 0);
  EXPECT_EQ(diff.Count(), 0);
}

}  // namespace
