// Initial constraints: the ".ict" file read, the file names, the lists the
// constraints go to, and applying them to the model. The variables are read
// into the test descriptor; the records as the results layer's descriptor
// reads and writes them are its own tests.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/tests/BaseTestSupport.h"
#include "model/object/ZQMBSObject.h"
#include "platform/FileDialogs.h"
#include "sim/core/MainObject.h"
#include "sim/core/model/InitialConstraints.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/tests/TestDescriptor.h"

using namespace zq;
using namespace zq::sim;
using zq::sim::testing::TTestDescriptor;

namespace {

std::string ReadBytes(const std::string& Path) {
  std::ifstream f(Path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

void WriteBytes(const std::string& Path, const std::string& Bytes) {
  std::ofstream(Path, std::ios::binary | std::ios::trunc) << Bytes;
}

// Lines joined with CR LF, as the model text is written.
std::string Text(const std::vector<std::string>& Lines) {
  std::string s;
  for (const std::string& l : Lines) s += l + "\r\n";
  return s;
}

// The model "car" in <Dir>/car with subsystem 1 of 2 coordinates and
// subsystem 2 (the included model "trailer" in <Dir>/trailer) of 1.
class InitialConstraintsTest : public zq::testing::BaseTest {
 protected:
  void SetUp() override {
    BaseTest::SetUp();
    LoadShippedStrings();
    Dir = Home.Dir + "/models";
    std::filesystem::create_directories(Dir + "/car");
    Car.SetPath(Dir);
    Car.SetName("car");
    Trailer.SetPath(Dir);
    Trailer.SetName("trailer");
    InitMainObjectUnit();
    SimulationModelObject = &Car;
    SimSubsystems.assign(1, nullptr);
    for (int n : {2, 1}) {
      auto ss = std::make_unique<TSimSubsystem>();
      ss->ssIndex = int(Subs.size()) + 1;
      ss->SetTreeCounts(0, 0, n, n);
      ss->SubsInitialAllocMem();
      SimSubsystems.push_back(ss.get());
      Subs.push_back(std::move(ss));
    }
    Subs[0]->Owner = &Car;
    Subs[1]->Owner = &Trailer;
    fOldDialogs = platform::SetFileDialogHandler([this](const platform::TFileDialogRequest& r) {
      Dialogs.push_back(r);
      platform::TFileDialogAnswer a;
      if (!DialogAnswer.empty()) {
        a.Accepted = true;
        a.FileName = DialogAnswer;
      }
      return a;
    });
  }
  void TearDown() override {
    platform::SetFileDialogHandler(fOldDialogs);
    FreeMainObjectUnit();
    SimSubsystems.clear();
    Subs.clear();
    BaseTest::TearDown();
  }
  std::string Golden() { return std::string(ZQ_TEST_DATA_DIR) + "/ict/two_constraints.ict"; }
  TInitialConstraint& Constraint(int i) { return *static_cast<TInitialConstraint*>(MainObject->InitialConstraints.Get(i)); }
  std::string Saved(TInitialConstraint& c) {
    TStringList lines;
    c.Save(lines);
    std::vector<std::string> v;
    for (int i = 0; i < lines.Count(); ++i) v.push_back(lines[i]);
    return Text(v);
  }

  std::string Dir;
  model::TZQMBSObject Car, Trailer;
  std::vector<std::unique_ptr<TSimSubsystem>> Subs;
  std::vector<platform::TFileDialogRequest> Dialogs;
  std::string DialogAnswer;

 private:
  sim::testing::TTestDescriptorScope fDescriptors;
  platform::TFileDialogHandler fOldDialogs;
};

TEST_F(InitialConstraintsTest, CoordinateCountOfAnotherModelIsReportedOnce) {
  const struct {
    int ISubs;
    int InFile;
    bool Reported;
    const char* Path;
  } cases[] = {{0, 3, false, ""},         {0, 5, true, "/car"},  {2, 1, false, ""}, {2, 3, true, "/trailer"},
               {7, 3, false, ""},         {7, 1, true, "/car"},  {1, 2, false, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.ISubs << " " << c.InFile);
    Messages.Requests.clear();
    const std::string path = Dir + "/count.ict";
    std::string text = ReadBytes(Golden());
    text.replace(0, text.find('\r'), "coordcount=" + std::to_string(c.InFile) + ";");
    text += "coordcount=99;\r\n";  // a second count is not reported again
    WriteBytes(path, text);
    ASSERT_TRUE(MainObject->ReadInitialConstraints(path, true, c.ISubs, nullptr));
    EXPECT_EQ(MainObject->InitialConstraints.Count(), 2);  // the read goes on
    if (!c.Reported) {
      EXPECT_TRUE(Messages.Requests.empty() || c.InFile == 99);
      continue;
    }
    ASSERT_EQ(Messages.Requests.size(), 1u);
    EXPECT_EQ(Messages.Requests[0].Type, platform::mtWarning);
    EXPECT_NE(Messages.Requests[0].Text.find(Dir + c.Path), std::string::npos) << Messages.Requests[0].Text;
  }
}

TEST_F(InitialConstraintsTest, WrittenFileNames) {
  const struct {
    const char* Chosen;
    const char* Written;
  } cases[] = {{"x.ICT", "x.ICT.ict"}, {"y.ict", "y.ict"}, {"z", "z.ict"}, {"w.ict.bak", "w.ict.bak.ict"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Chosen);
    DialogAnswer = Dir + "/car/" + c.Chosen;
    ASSERT_TRUE(MainObject->WriteInitialConstraints(true));
    EXPECT_TRUE(std::filesystem::exists(Dir + "/car/" + c.Written));
  }
  EXPECT_EQ(InitialConstraintFileName("car"), "car.ict");
  // Cancelled: nothing written.
  DialogAnswer.clear();
  EXPECT_FALSE(MainObject->WriteInitialConstraints(true));
  EXPECT_FALSE(std::filesystem::exists(Dir + "/car/car.ict"));
  // Without a request: the model's name in its folder; an empty list still
  // records the coordinate count.
  ASSERT_TRUE(MainObject->WriteInitialConstraints(false));
  EXPECT_EQ(ReadBytes(Dir + "/car/car.ict"), "coordcount=3;\r\n");
}

TEST_F(InitialConstraintsTest, FileChosenByTheUser) {
  DialogAnswer.clear();
  EXPECT_FALSE(MainObject->ReadInitialConstraints("", false, 0, nullptr));
  ASSERT_EQ(Dialogs.size(), 1u);
  EXPECT_EQ(Dialogs[0].InitialDir, Dir + "/car");
  EXPECT_EQ(MainObject->InitialConstraints.Count(), 0);
  std::filesystem::copy_file(Golden(), Dir + "/car/mine.ict");
  DialogAnswer = Dir + "/car/mine.ict";
  EXPECT_TRUE(MainObject->ReadInitialConstraints("", false, 0, nullptr));
  EXPECT_EQ(MainObject->InitialConstraints.Count(), 2);
}

// The constraints read go to the front of a caller's list, in file order,
// and belong to it; without a list they stay and, appended for an included
// subsystem, move to that subsystem.
TEST_F(InitialConstraintsTest, ListsTheConstraintsGoTo) {
  ASSERT_TRUE(MainObject->ReadInitialConstraints(Golden(), true, 0, nullptr));
  TInitialConstraint* kept = &Constraint(0);
  TInitialConstraint other(nullptr);
  std::vector<TObject*> local{&other};
  for (bool clear : {false, true}) {
    SCOPED_TRACE(clear);
    local.assign(1, &other);
    ASSERT_TRUE(MainObject->ReadInitialConstraints(Golden(), clear, 0, &local));
    ASSERT_EQ(local.size(), 3u);
    EXPECT_EQ(static_cast<TInitialConstraint*>(local[0])->DestVariable()->v_ident, "q1");
    EXPECT_EQ(static_cast<TInitialConstraint*>(local[1])->DestVariable()->v_ident, "v3");
    EXPECT_EQ(local[2], &other);
    EXPECT_EQ(MainObject->InitialConstraints.Count(), clear ? 0 : 2);
    delete local[0];
    delete local[1];
  }
  // Appended for subsystem 2: the new ones move there, the old ones stay.
  ASSERT_TRUE(MainObject->ReadInitialConstraints(Golden(), true, 0, nullptr));
  kept = &Constraint(0);
  ASSERT_TRUE(MainObject->ReadInitialConstraints(Golden(), false, 2, nullptr));
  ASSERT_EQ(MainObject->InitialConstraints.Count(), 4);
  EXPECT_EQ(&Constraint(0), kept);
  EXPECT_EQ(Constraint(0).DestVariable()->v_isubs, 1);
  EXPECT_EQ(Constraint(2).DestVariable()->v_isubs, 2);
  EXPECT_EQ(Constraint(2).SourceVariable()->v_isubsref, 2);
  EXPECT_EQ(Constraint(3).DestVariable()->v_isubs, 2);
  // Cleared and read for subsystem 2: nothing is moved.
  ASSERT_TRUE(MainObject->ReadInitialConstraints(Golden(), true, 2, nullptr));
  EXPECT_EQ(Constraint(1).DestVariable()->v_isubs, 2);
  EXPECT_EQ(Constraint(0).DestVariable()->v_isubs, 1);
}

TEST_F(InitialConstraintsTest, ThreeVariablesKeepTheFirstAndTheLast) {
  const std::string path = Dir + "/three.ict";
  WriteBytes(path, Text({"coordcount=3;", "with iconstraint;", "dest=1;", "with grvar;", "name=a;", "with grvar;",
                         "name=b;", "with grvar;", "name=c;"}));
  ASSERT_TRUE(MainObject->ReadInitialConstraints(path, true, 0, nullptr));
  ASSERT_EQ(MainObject->InitialConstraints.Count(), 1);
  EXPECT_EQ(Constraint(0).DestVariable()->v_ident, "a");
  EXPECT_EQ(Constraint(0).SourceVariable()->v_ident, "c");
}

// The records go to the registered class: the first is the destination,
// the second the source; what is written reads back the same.
TEST_F(InitialConstraintsTest, RecordsAreReadIntoTheRegisteredClass) {
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    const std::string path = pass == 0 ? Golden() : Dir + "/car/car.ict";
    ASSERT_TRUE(MainObject->ReadInitialConstraints(path, true, 0, nullptr));
    ASSERT_EQ(MainObject->InitialConstraints.Count(), 2);
    TVariableDescriptor* d1 = Constraint(0).DestVariable();
    TVariableDescriptor* s1 = Constraint(0).SourceVariable();
    ASSERT_TRUE(d1 && s1);
    EXPECT_TRUE(d1->Is<TTestDescriptor>());
    EXPECT_EQ(d1->v_ident, "q1");
    EXPECT_EQ(d1->v_isubs, 1);
    EXPECT_EQ(d1->v_nr, 2);
    EXPECT_EQ(d1->v_loctype, 0);
    EXPECT_EQ(s1->v_ident, "Speed");
    EXPECT_EQ(s1->v_comment, "speed of the cart; in m/s");
    TVariableDescriptor* d2 = Constraint(1).DestVariable();
    ASSERT_TRUE(d2);
    EXPECT_EQ(d2->v_isubs, 2);
    EXPECT_EQ(d2->v_loctype, 1);
    EXPECT_EQ(Constraint(1).SourceVariable(), nullptr);
    EXPECT_TRUE(Messages.Requests.empty());  // the count fits the model
    ASSERT_TRUE(MainObject->WriteInitialConstraints(false));
  }
}

// Before the results layer has set the class no variable can be read: the
// read stops at the first one and comes to an end.
TEST_F(InitialConstraintsTest, WithoutADescriptorClassTheReadStopsAtTheFirstVariable) {
  VariableInfoClass = nullptr;
  ASSERT_TRUE(MainObject->ReadInitialConstraints(Golden(), true, 0, nullptr));
  ASSERT_EQ(MainObject->InitialConstraints.Count(), 1);
  EXPECT_EQ(Constraint(0).DestVariable(), nullptr);
  EXPECT_EQ(Constraint(0).SourceVariable(), nullptr);
}

TEST_F(InitialConstraintsTest, ApplyingWritesTheSourcesValueIntoTheDestination) {
  Subs[0]->xss[1][1] = 0.75;  // the source of the first case
  Subs[0]->xss[2][2] = -2.5;
  const struct {
    int Subs, Nr, LocType;
    bool WithSource;
    int SrcSubs, SrcNr, SrcLoc;
    int CheckSubs, CheckNr, CheckKind;  // where the value must (or must not) land
    double Expected;
  } cases[] = {
      {1, 2, 0, true, 1, 1, 0, 1, 2, 1, 0.75},   // coordinate 2 := coordinate 1
      {2, 1, 1, true, 1, 2, 1, 2, 1, 2, -2.5},   // a velocity of subsystem 2
      {2, 1, 0, false, 0, 0, 0, 2, 1, 1, 0.0},   // no source: 0
      {2, 2, 0, true, 1, 1, 0, 2, 1, 1, 9.0},    // beyond the coordinates: nothing
      {1, 1, 2, true, 1, 1, 0, 1, 1, 1, 0.75},   // an acceleration: nothing
      {3, 1, 0, true, 1, 1, 0, 2, 1, 1, 9.0},    // no such subsystem: nothing
      {0, 1, 0, true, 1, 1, 0, 1, 1, 1, 0.75},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.Subs << " " << c.Nr << " " << c.LocType);
    Subs[1]->xss[1][1] = 9;
    Subs[1]->xss[2][1] = 9;
    TTestDescriptor dest, source;
    dest.v_isubs = c.Subs;
    dest.v_nr = c.Nr;
    dest.v_loctype = c.LocType;
    // The source stands for coordinate or velocity SrcNr of SrcSubs.
    source.Value = [this, c] { return Subs[size_t(c.SrcSubs - 1)]->xss[c.SrcLoc + 1][c.SrcNr]; };
    auto* ic = new TInitialConstraint(nullptr);
    ic->SetDestVariable(&dest);
    if (c.WithSource) ic->SetSourceVariable(&source);
    MainObject->InitialConstraints.Clear();
    MainObject->InitialConstraints.Add(ic);
    int fired = 0;
    TObject* sender = &Car;
    MainObject->onSetInitialConstraints = [&](TObject* s) {
      ++fired;
      sender = s;
    };
    MainObject->SetInitialConstraints();
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(sender, nullptr);
    EXPECT_EQ(Subs[size_t(c.CheckSubs - 1)]->xss[c.CheckKind][c.CheckNr], c.Expected);
  }
}

}  // namespace
