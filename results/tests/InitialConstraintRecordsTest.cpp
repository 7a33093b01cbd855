// The initial constraints read their records into the descriptor once the
// results layer has started: the files read and write back as they did
// before it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/tests/BaseTestSupport.h"
#include "model/object/ZQMBSObject.h"
#include "results/CoordVarInfo.h"
#include "results/VariableInfo.h"
#include "sim/core/MainObject.h"
#include "sim/core/model/InitialConstraints.h"
#include "sim/core/subsystem/SimSubsystem.h"

using namespace zq;

namespace {

std::string ReadBytes(const std::string& Path) {
  std::ifstream f(Path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

// A model "car" of two subsystems with 2 and 1 coordinates.
class InitialConstraintRecordsTest : public zq::testing::BaseTest {
 protected:
  void SetUp() override {
    BaseTest::SetUp();
    LoadShippedStrings();
    Dir = Home.Dir + "/models";
    std::filesystem::create_directories(Dir + "/car");
    Car.SetPath(Dir);
    Car.SetName("car");
    sim::InitMainObjectUnit();
    sim::SimulationModelObject = &Car;
    sim::SimSubsystems.assign(1, nullptr);
    for (int n : {2, 1}) {
      auto ss = std::make_unique<sim::TSimSubsystem>();
      ss->ssIndex = int(Subs.size()) + 1;
      ss->SetTreeCounts(0, 0, n, n);
      ss->SubsInitialAllocMem();
      sim::SimSubsystems.push_back(ss.get());
      Subs.push_back(std::move(ss));
    }
    Subs[0]->Owner = &Car;
    Subs[1]->Owner = &Car;
  }
  void TearDown() override {
    results::FreeVariableInfoUnit();
    sim::FreeMainObjectUnit();
    sim::SimSubsystems.clear();
    Subs.clear();
    BaseTest::TearDown();
  }
  // Reads the shipped file and writes it back; the bytes written.
  std::string RoundTrip() {
    EXPECT_TRUE(sim::MainObject->ReadInitialConstraints(Golden(), true, 0, nullptr));
    EXPECT_EQ(sim::MainObject->InitialConstraints.Count(), 2);
    EXPECT_TRUE(sim::MainObject->WriteInitialConstraints(false));
    return ReadBytes(Dir + "/car/car.ict");
  }
  static std::string Golden() { return std::string(ZQ_SOURCE_DIR) + "/sim/tests/data/ict/two_constraints.ict"; }
  sim::TInitialConstraint& Constraint(int i) {
    return *static_cast<sim::TInitialConstraint*>(sim::MainObject->InitialConstraints.Get(i));
  }

  std::string Dir;
  model::TZQMBSObject Car;
  std::vector<std::unique_ptr<sim::TSimSubsystem>> Subs;
};

TEST_F(InitialConstraintRecordsTest, FileGivesTheSameBytesThroughTheDescriptorAsThroughTheStandIn) {
  const std::string standIn = RoundTrip();
  EXPECT_EQ(standIn, ReadBytes(Golden()));

  results::InitVariableInfoUnit();
  ASSERT_EQ(sim::VariableInfoClass, results::TVariableInfo::StaticClass());
  EXPECT_EQ(RoundTrip(), standIn);
  auto* dest = dynamic_cast<results::TCoordVarInfo*>(Constraint(0).DestVariable());
  ASSERT_NE(dest, nullptr);
  EXPECT_EQ(dest->v_nr, 2);
  auto* source = dynamic_cast<results::TKeptVarInfo*>(Constraint(0).SourceVariable());
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->v_type, 8);
  EXPECT_EQ(source->v_comment, "speed of the cart; in m/s");
  EXPECT_EQ(source->ElementName(), "Cart");
  auto* dest2 = dynamic_cast<results::TCoordVarInfo*>(Constraint(1).DestVariable());
  ASSERT_NE(dest2, nullptr);
  EXPECT_EQ(dest2->v_isubs, 2);
  EXPECT_EQ(dest2->v_loctype, 1);
  EXPECT_TRUE(Messages.Requests.empty());
}

// A constraint's source, a coordinate, gives its value to the destination.
TEST_F(InitialConstraintRecordsTest, CoordinateSourceSetsTheDestination) {
  results::InitVariableInfoUnit();
  sim::TInitialConstraint c(nullptr);
  results::TCoordVarInfo dest(nullptr), source(nullptr);
  dest.v_isubs = 2;
  dest.v_nr = 1;
  dest.v_loctype = 1;
  source.v_isubs = 1;
  source.v_nr = 2;
  Subs[0]->xss[1][2] = 0.75;
  c.SetDestVariable(&dest);
  c.SetSourceVariable(&source);
  c.SetValue();
  EXPECT_EQ(Subs[1]->xss[2][1], 0.75);
}

}  // namespace
