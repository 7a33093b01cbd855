#pragma once
// Shared set-up of the tests that open model directories and run them through
// the batch runner: the shipped strings, a message sink, the global base body,
// every run hook saved and restored, and the double result file's frames.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "base/LocalisedStrings.h"
#include "base/Startup.h"
#include "model/bodies/Body.h"
#include "platform/Dialogs.h"
#include "sim/core/MainObject.h"
#include "sim/core/joints/SimConstraint.h"
#include "sim/core/model/SimElements.h"
#include "sim/forcelaws/SubsLibraryCalls.h"
#include "sim/integration/driver/BatchRun.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "sim/integration/eom/TreeEquationHelpers.h"
#include "sim/integration/eom/TreeEquationServices.h"
#include "sim/integration/eom/TreeEquations.h"
#include "sim/integration/integrators/ArticulatedBodies.h"
#include "sim/integration/driver/ModelRun.h"

namespace zq::sim::fixtures {

// The values of a double result file after its header; empty when the
// file is missing or not a double file.
inline std::vector<double> DoubleResults(const std::filesystem::path& File) {
  std::ifstream in(File, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() <= 8 || std::string(bytes.data(), 4) != "xvad") return {};
  std::vector<double> v((bytes.size() - 8) / sizeof(double));
  std::memcpy(v.data(), bytes.data() + 8, v.size() * sizeof(double));
  return v;
}

// The frames of a double result file without reactions: time, then per
// coordinate the positions, the velocities and the accelerations.
inline std::vector<std::vector<double>> Frames(const std::filesystem::path& File, int Coordinates) {
  const std::vector<double> v = DoubleResults(File);
  const size_t width = size_t(1 + 3 * Coordinates);
  std::vector<std::vector<double>> frames;
  for (size_t k = 0; k + width <= v.size(); k += width) frames.emplace_back(v.begin() + k, v.begin() + k + width);
  return frames;
}

// Runs one model directory unattended with double result frames; the
// runner's exit code, its output in Summary.
inline int RunDirectory(const std::filesystem::path& Dir, const char* Method, double Tolerance, double EndTime,
                        double OutputStep, std::string& Summary, double RungeKuttaStep = 0) {
  TBatchOptions o;
  o.ModelDirs = {Dir.string()};
  o.Method = IntegrationMethodOfName(Method);
  o.Tolerance = Tolerance;
  o.EndTime = EndTime;
  o.OutputStep = OutputStep;
  if (RungeKuttaStep > 0) o.RungeKuttaStep = RungeKuttaStep;
  o.Batch = true;
  o.DoubleResults = true;
  std::ostringstream out, err;
  const int rc = RunModelDirectories(o, out, err);
  Summary = out.str() + err.str();
  return rc;
}

class ModelRunFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
    OldHandler = platform::SetMessageHandler([this](const platform::TMessageRequest& r) {
      Messages.push_back(r.Text);
      return platform::TMessageAnswer{platform::mrOk, false};
    });
    Base0.SetName("Base0");
    OldBase = model::Base0Body;
    model::Base0Body = &Base0;
    OldData = base::DataDirectory;
    OldBatch = BatchRunHooks;
    OldPasses = RunModelPasses;
    OldTreePasses = TreePassHooks;
    OldEvaluation = TreeEvaluationHooks;
    OldServices = TreeEquationServices;
    OldCutServices = CutJointServices;
    OldObjectHooks = MainObjectHooks;
    OldLoads = SimBodyLoads;
    InitMainObjectUnit();
  }
  void TearDown() override {
    FreeMainObjectUnit();
    BatchRunHooks = OldBatch;
    RunModelPasses = OldPasses;
    TreePassHooks = OldTreePasses;
    TreeEvaluationHooks = OldEvaluation;
    TreeEquationServices = OldServices;
    CutJointServices = OldCutServices;
    MainObjectHooks = OldObjectHooks;
    SimBodyLoads = OldLoads;
    SimulationModelName.clear();
    base::DataDirectory = OldData;
    model::Base0Body = OldBase;
    platform::SetMessageHandler(OldHandler);
    base::FreeLocalisedStrings();
  }

  // Every message shown so far, one a line.
  std::string Shown() const {
    std::string s;
    for (const auto& m : Messages) s += m + "\n";
    return s;
  }

  model::TBody Base0;
  model::TBody* OldBase = nullptr;
  std::string OldData;
  TBatchRunHooks OldBatch;
  TRunModelPasses OldPasses;
  TTreePassHooks OldTreePasses;
  TTreeEvaluationHooks OldEvaluation;
  TTreeEquationServices OldServices;
  TCutJointServices OldCutServices;
  TMainObjectHooks OldObjectHooks;
  TSimBodyLoads OldLoads;
  platform::TMessageHandler OldHandler;
  std::vector<std::string> Messages;
};

// A model run fixture whose models live in <temp>/<Prefix>-<pid>/<Case>/<ModelName>,
// each with an equations library copied beside its text when asked; the
// articulated routines' stand-in is cleared after each test.
class LibraryModelRunFixture : public ModelRunFixture {
 protected:
  LibraryModelRunFixture(std::string Prefix, std::string ModelName, std::filesystem::path Library)
      : Prefix(std::move(Prefix)), ModelName(std::move(ModelName)), Library(std::move(Library)) {}
  void SetUp() override {
    ModelRunFixture::SetUp();
    Root = std::filesystem::temp_directory_path() / (Prefix + "-" + std::to_string(::getpid()));
    InstallModelRunPasses();
  }
  void TearDown() override {
    ModelRunFixture::TearDown();
    ArticulatedRoutinesStandIn = nullptr;
    std::error_code ec;
    std::filesystem::remove_all(Root, ec);
  }

  // The model directory of Case holding Text, with the library beside it
  // when asked.
  std::filesystem::path ModelDir(const std::string& Case, const std::string& Text, bool WithLibrary) {
    const std::filesystem::path dir = Root / Case / ModelName;
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "input.dat") << Text;
    if (WithLibrary)
      std::filesystem::copy_file(Library, dir / "ZqTask64.so", std::filesystem::copy_options::overwrite_existing);
    return dir;
  }

  // Opens the model directory as the simulation's model.
  bool Open(const std::filesystem::path& Dir) {
    base::DataDirectory = Dir.parent_path().string();
    SimulationModelName = Dir.filename().string();
    return MainObject->OpenObject(nullptr, "", false);
  }

  std::string Prefix, ModelName;
  std::filesystem::path Library, Root;
};

}  // namespace zq::sim::fixtures
