// The initial constraints read their records into the descriptor once the
// results layer has started: the files read and write back byte for byte,
// changed values are written anew, and a coordinate source gives its value.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/tests/BaseTestSupport.h"
#include "results/tests/TestFiles.h"
#include "model/object/ZQMBSObject.h"
#include "results/CoordVarInfo.h"
#include "results/FrcTrqVarInfo.h"
#include "results/VariableInfo.h"
#include "sim/core/MainObject.h"
#include "sim/core/model/InitialConstraints.h"
#include "sim/core/subsystem/SimSubsystem.h"

using namespace zq;

namespace {

using namespace zq::results::testing;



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
    results::InitVariableInfoUnit();
  }
  void TearDown() override {
    results::FreeVariableInfoUnit();
    sim::FreeMainObjectUnit();
    sim::SimSubsystems.clear();
    Subs.clear();
    BaseTest::TearDown();
  }
  // Reads a file and writes it back; the bytes written.
  std::string RoundTrip(const std::string& Path) {
    EXPECT_TRUE(sim::MainObject->ReadInitialConstraints(Path, true, 0, nullptr));
    EXPECT_EQ(sim::MainObject->InitialConstraints.Count(), 2);
    EXPECT_TRUE(sim::MainObject->WriteInitialConstraints(false));
    return ReadBytes(Dir + "/car/car.ict");
  }
  // The simulation's two-constraint file with the force variable's line as
  // its own class writes it (the side, the quantity, then the frame and the
  // component).
  std::string Golden() {
    std::string text = ReadBytes(std::string(ZQ_SOURCE_DIR) + "/sim/tests/data/ict/two_constraints.ict");
    const std::string line = "    bdref=0; subref=1; component=x; ";
    const size_t at = text.find(line);
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos) text.replace(at, line.size(), "    actson=1; loctype=0; bdref=0; subref=1; component=x; ");
    const std::string path = Home.Dir + "/two_constraints.ict";
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  static std::string Saved(sim::TInitialConstraint& c) {
    TStringList lines;
    c.Save(lines);
    std::string s;
    for (int i = 0; i < lines.Count(); ++i) s += lines[i] + "\r\n";
    return s;
  }
  sim::TInitialConstraint& Constraint(int i) {
    return *static_cast<sim::TInitialConstraint*>(sim::MainObject->InitialConstraints.Get(i));
  }

  std::string Dir;
  model::TZQMBSObject Car;
  std::vector<std::unique_ptr<sim::TSimSubsystem>> Subs;
};

TEST_F(InitialConstraintRecordsTest, FileReadsAndWritesBackByteForByte) {
  const std::string golden = ReadBytes(Golden());
  EXPECT_EQ(RoundTrip(Golden()), golden);
  auto* dest = dynamic_cast<results::TCoordVarInfo*>(Constraint(0).DestVariable());
  ASSERT_NE(dest, nullptr);
  EXPECT_EQ(dest->v_ident, "q1");
  EXPECT_EQ(dest->v_isubs, 1);
  EXPECT_EQ(dest->v_nr, 2);
  EXPECT_EQ(dest->v_loctype, 0);
  auto* source = dynamic_cast<results::TBFrcVarInfo*>(Constraint(0).SourceVariable());
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->v_ident, "Speed");
  EXPECT_EQ(source->v_type, 8);
  EXPECT_EQ(source->v_comment, "speed of the cart; in m/s");
  EXPECT_EQ(source->ElementName(), "Cart");
  auto* dest2 = dynamic_cast<results::TCoordVarInfo*>(Constraint(1).DestVariable());
  ASSERT_NE(dest2, nullptr);
  EXPECT_EQ(dest2->v_isubs, 2);
  EXPECT_EQ(dest2->v_loctype, 1);
  EXPECT_EQ(Constraint(1).SourceVariable(), nullptr);
  EXPECT_TRUE(Messages.Requests.empty());  // the count fits the model
  // And once more from what was written.
  EXPECT_EQ(RoundTrip(Dir + "/car/car.ict"), golden);
}

// A constraint moved to another subsystem, renamed and shifted writes its
// records with the new values: the destination takes only the subsystem,
// the source every subsystem index; a force variable keeps its number.
TEST_F(InitialConstraintRecordsTest, ChangedValuesAreWritten) {
  ASSERT_TRUE(sim::MainObject->ReadInitialConstraints(Golden(), true, 0, nullptr));
  sim::TInitialConstraint& c = Constraint(0);
  c.CorrectSubs(3);
  c.AddPrefix("front");
  c.CorrectCoordIndex(2);
  EXPECT_EQ(Saved(c), Text({"with iconstraint;", "  with grvar;", "    name=front.q1;", "    comment=\"\";",
                            "    subs=3; ielem=4;", "    type=coor;", "    loctype=coor; ", "  with grvar;",
                            "    name=front.Speed;", "    comment=\"speed of the cart; in m/s\";",
                            "    elementname=Cart;", "    subs=3; ielem=1;", "    type=bfrc;",
                            "    actson=1; loctype=0; bdref=0; subref=3; component=x; "}));
  EXPECT_EQ(c.SourceVariable()->v_isubs2, 3);
  EXPECT_EQ(c.DestVariable()->v_isubs2, 1);
  EXPECT_EQ(c.SourceVariable()->v_nr, 1);
}

// A constraint made in code writes the comment line of its variables too
// (empty when there is none, a double quote of its own as '), and the file
// reads back with every key.
TEST_F(InitialConstraintRecordsTest, ConstraintMadeInCodeReadsBack) {
  results::TCoordVarInfo dest(nullptr), source(nullptr);
  dest.v_ident = "q1";
  dest.v_isubs = 2;
  dest.v_nr = 1;
  dest.v_loctype = 1;
  source.v_ident = "q2";
  source.v_comment = "the \"front\" axle";
  source.v_nr = 2;
  auto* ic = new sim::TInitialConstraint(nullptr);
  ic->SetDestVariable(&dest);
  ic->SetSourceVariable(&source);
  sim::MainObject->InitialConstraints.Clear();
  sim::MainObject->InitialConstraints.Add(ic);
  EXPECT_EQ(Saved(*ic), Text({"with iconstraint;", "  with grvar;", "    name=q1;", "    comment=\"\";",
                              "    subs=2; ielem=1;", "    type=coor;", "    loctype=vel; ", "  with grvar;",
                              "    name=q2;", "    comment=\"the 'front' axle\";", "    subs=1; ielem=2;",
                              "    type=coor;", "    loctype=coor; "}));
  ASSERT_TRUE(sim::MainObject->WriteInitialConstraints(false));
  ASSERT_TRUE(sim::MainObject->ReadInitialConstraints(Dir + "/car/car.ict", true, 0, nullptr));
  ASSERT_EQ(sim::MainObject->InitialConstraints.Count(), 1);
  auto* d = dynamic_cast<results::TCoordVarInfo*>(Constraint(0).DestVariable());
  auto* s = dynamic_cast<results::TCoordVarInfo*>(Constraint(0).SourceVariable());
  ASSERT_TRUE(d && s);
  EXPECT_EQ(d->v_ident, "q1");
  EXPECT_EQ(d->v_comment, "");
  EXPECT_EQ(d->v_isubs, 2);
  EXPECT_EQ(d->v_nr, 1);
  EXPECT_EQ(d->v_loctype, 1);
  EXPECT_EQ(s->v_ident, "q2");
  EXPECT_EQ(s->v_comment, "the 'front' axle");
  EXPECT_EQ(s->v_isubs, 1);
  EXPECT_EQ(s->v_nr, 2);
  EXPECT_EQ(s->v_loctype, 0);
}

// A constraint's source, a coordinate, gives its value to the destination.
TEST_F(InitialConstraintRecordsTest, CoordinateSourceSetsTheDestination) {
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
