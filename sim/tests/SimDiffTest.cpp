// Differential variables read the state and give their expression as the
// derivative; the saved configurations of a folder are those with a
// parameter file beside them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "expr/Parser.h"
#include "expr/ZQFunctions.h"
#include "model/elements/ModelVariables.h"
#include "model/object/ZQMBSObject.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/SimDiff.h"
#include "sim/core/tree/TreeInfo.h"

using namespace zq;
using namespace zq::sim;

namespace {

// Row 2 of the subsystem's arrays holds the value the variable reads, and column 3 is the number
// given to the TSimDiff constructor. The expression's integral stands for the state, while its
// argument is the derivative.
TEST(SimDiff, ValueIsTheStateAndTheDerivativeTheExpression) {
  expr::InitZQFunctions();
  expr::CreateGlobalParser();
  model::TZQMBSObject model;
  model.SetSimGlobalIndex(1);
  auto* var = new model::TZQVariable(&model);
  var->SetExpression("integral(2*3+1)");
  model.VarList.Add(var);
  TSimSubsystem ss;
  ss.ssIndex = 1;
  ss.SetTreeCounts(0, 0, 3, 3);
  ss.SubsInitialAllocMem();
  // Slot 0 stays null so that the position in the list equals ssIndex, which is 1.
  SimSubsystems = {nullptr, &ss};
  {
    TSimDiff d(var, 3);
    EXPECT_EQ(d.CoorSubs, 1);
    ss.xss[2][3] = 4.5;
    ss.IntegrSet.pred_[2][3] = -2.0;
    var->Computed = false;
    EXPECT_EQ(var->Compute(), 4.5) << "reading the variable reads the velocity";
    TTreeInfo tree;
    tree.PredictorMode = true;
    ss.ssTreeInfo = &tree;
    EXPECT_EQ(d.VarValue(), -2.0) << "the predicted one while the tree predicts";
    ss.ssTreeInfo = nullptr;
    // The argument of integral gives 2*3+1 = 7, whatever the state holds.
    EXPECT_EQ(d.RightHandSide(), 7.0);
  }
  // The inner block has already destroyed d, so this checks what its destructor puts back.
  EXPECT_FALSE(var->ExtCompute) << "the variable is its own again after the run";
  // ss is a local object, so the global list must drop its address before the test returns.
  SimSubsystems = {nullptr};
  expr::GlobalParser->Clear();
}

TEST(ConfigurationNames, OnlyThoseWithParameters) {
  const auto dir = std::filesystem::temp_directory_path() / ("zq_configurations_test-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  // Only a has both files: b lacks its .par and c its .icf. The name comes back without folder or
  // extension.
  for (const char* f : {"a.icf", "a.par", "b.icf", "c.par"}) std::ofstream(dir / f) << "x";
  const auto names = ConfigurationNameList((dir / "*.icf").string());
  ASSERT_EQ(names->Count(), 1);
  EXPECT_EQ((*names)[0], "a");
  std::filesystem::remove_all(dir);
}

}  // namespace
