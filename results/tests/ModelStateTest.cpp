// Initial-condition files, parameter files, fixation files and state
// snapshots over simulation subsystems and a model with an included
// sub-model.

#include <gtest/gtest.h>

#include <filesystem>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/tests/BaseTestSupport.h"
#include "model/elements/Identifiers.h"
#include "model/object/ZQMBSObject.h"
#include "model/tests/GlobalBodiesFixture.h"
#include "results/ModelState.h"
#include "platform/rtl/Numbers.h"
#include "sim/core/MainObject.h"
#include "sim/core/model/XvaFile.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/integration/driver/IntegrationDriver.h"

using namespace zq;
using namespace zq::results;
namespace fs = std::filesystem;

namespace {

std::string Bytes(const std::string& File) {
  std::ifstream in(File, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}
void WriteBytes(const std::string& File, const std::string& B) { std::ofstream(File, std::ios::binary) << B; }

class ModelState : public zq::testing::BaseTest, protected TGlobalBodies {
 protected:
  void SetUp() override {
    BaseTest::SetUp();
    LoadShippedStrings();
    sim::InitMainObjectUnit();
    sim::SimSubsystems.assign(1, nullptr);
    Dir = Home.Dir + "/state";
    fs::create_directories(Dir);
  }
  void TearDown() override {
    sim::SimulationModelObject = nullptr;
    sim::FreeMainObjectUnit();
    sim::SimSubsystems.clear();
    Subs.clear();
    BaseTest::TearDown();
  }
  // A subsystem of Size coordinates of the first part and Vars variables,
  // its values numbered so that each is different.
  sim::TSimSubsystem& AddSubsystem(int Size, int Vars) {
    auto ss = std::make_unique<sim::TSimSubsystem>();
    ss->ssIndex = int(Subs.size()) + 1;
    ss->SetTreeCounts(0, 0, Size, Vars);
    ss->SubsInitialAllocMem();
    for (int v = 1; v <= 2; ++v)
      for (int j = 1; j <= Vars; ++j) ss->xss[v][j] = 100.0 * ss->ssIndex + 10 * v + j + 0.125;
    sim::SimSubsystems.push_back(ss.get());
    Subs.push_back(std::move(ss));
    return *Subs.back();
  }
  std::vector<double> State() const {
    std::vector<double> s;
    for (const auto& ss : Subs)
      for (int v = 1; v <= 2; ++v)
        for (int j = 1; j <= ss->VarCount(); ++j) s.push_back(ss->xss[v][j]);
    return s;
  }
  void Scramble() {
    for (auto& ss : Subs)
      for (int v = 1; v <= 2; ++v)
        for (int j = 1; j <= ss->VarCount(); ++j) ss->xss[v][j] = -1;
  }
  std::vector<std::unique_ptr<sim::TSimSubsystem>> Subs;
  std::string Dir;
};

TEST_F(ModelState, InitialConditionsFile) {
  AddSubsystem(10, 12);
  AddSubsystem(7, 7);
  EXPECT_EQ(XvSignature(), "xv19");
  ASSERT_EQ(SaveXvFile(Dir, "start.xv", false), 0);
  const std::string file = Dir + "/start.xv";
  const std::string bytes = Bytes(file);
  ASSERT_EQ(bytes.size(), 4u + 16u * 19u);
  EXPECT_EQ(bytes.substr(0, 4), "xv19");
  const std::vector<double> saved = State();
  Scramble();
  EXPECT_EQ(ReadXvFile(file, "XV19"), 0);  // letter case does not matter
  EXPECT_EQ(State(), saved);

  // Cut anywhere, the file is refused and nothing changes.
  Scramble();
  const std::vector<double> scrambled = State();
  for (size_t n = 0; n < bytes.size(); n += 7) {
    WriteBytes(Dir + "/cut.xv", bytes.substr(0, n));
    EXPECT_NE(ReadXvFile(Dir + "/cut.xv", XvSignature()), 0) << n;
    ASSERT_EQ(State(), scrambled) << n;
  }
  EXPECT_EQ(ReadXvFile(Dir + "/none.xv", XvSignature()), 40);

  // Another model's file: 168, and with a report the question whether to
  // delete it (Yes deletes).
  WriteBytes(Dir + "/other.xv", "xv18" + bytes.substr(4));
  EXPECT_EQ(LoadXvFile(Dir, "other.xv", false, false), 168);
  EXPECT_TRUE(fs::exists(Dir + "/other.xv"));
  Messages.Answers.push_back({platform::mrYes, false});
  EXPECT_EQ(LoadXvFile(Dir, "other.xv", false, true), 168);
  ASSERT_EQ(Messages.Requests.size(), 1u);
  EXPECT_FALSE(fs::exists(Dir + "/other.xv"));
  EXPECT_TRUE(LoadXvFileByPath(file, true));
  EXPECT_EQ(State(), saved);
}

TEST_F(ModelState, SimulinkVariablesAreNotSaved) {
  sim::TSimSubsystem& a = AddSubsystem(5, 6);
  // Two Simulink variables join the end of the first part.
  a.SetNSimulinkVariables(2);
  const int S = a.SizeCount(), V = a.VarCount();
  for (int v = 1; v <= 2; ++v)
    for (int j = 1; j <= V; ++j) a.xss[v][j] = 10 * v + j;
  AddSubsystem(3, 3);
  EXPECT_EQ(XvSignature(), "xv" + std::to_string(V + 3 - 2));
  ASSERT_EQ(SaveXvFile(Dir, "s.xv", false), 0);
  const std::string bytes = Bytes(Dir + "/s.xv");
  const size_t head = XvSignature().size();
  ASSERT_EQ(bytes.size(), head + 8u * (2 * (V - 2) + 2 * 3));
  // Subsystem 1's coordinates: 1..S-2, then S+1..V.
  std::vector<double> expected;
  for (int j = 1; j <= S - 2; ++j) expected.push_back(10 + j);
  for (int j = S + 1; j <= V; ++j) expected.push_back(10 + j);
  for (size_t k = 0; k < expected.size(); ++k) {
    double x = 0;
    std::memcpy(&x, bytes.data() + head + 8 * k, 8);
    EXPECT_EQ(x, expected[k]) << k;
  }
  // The Simulink variables keep their values on reading.
  a.xss[1][S] = 77;
  ASSERT_EQ(ReadXvFile(Dir + "/s.xv", XvSignature()), 0);
  EXPECT_EQ(a.xss[1][S], 77);
  EXPECT_EQ(a.xss[1][1], 11);
}

TEST_F(ModelState, Snapshots) {
  AddSubsystem(4, 5);
  AddSubsystem(2, 2);
  const std::vector<double> s = State();
  sim::StoreStateSnapshot(3);
  Scramble();
  sim::RestoreStateSnapshot(7, false);  // no such row
  EXPECT_NE(State(), s);
  sim::RestoreStateSnapshot(3, true);
  EXPECT_EQ(State(), s);  // the auxiliary variables too
  EXPECT_EQ(Subs[0]->IntegrSet.pred_[2][5], s[9]);
  // A model whose sizes changed is not restored.
  AddSubsystem(1, 1);
  Scramble();
  sim::RestoreStateSnapshot(3, false);
  EXPECT_EQ(Subs[0]->xss[1][1], -1);
}

TEST_F(ModelState, FixationFiles) {
  sim::TSimSubsystem& a = AddSubsystem(3, 4);
  sim::TSimSubsystem& b = AddSubsystem(2, 2);
  a.IndxG[1] = 1;
  a.IndxG[3] = 2;
  b.IndxG[2] = 1;
  ASSERT_EQ(SaveFixationFile(Dir + "/f.fix"), 0);
  EXPECT_EQ(Bytes(Dir + "/f.fix"), std::string("\x01\x00\x00\x00\x01", 5));
  // A zero byte clears a fixation 1 but keeps a 2.
  WriteBytes(Dir + "/g.fix", std::string("\x00\x01\x00\x01\x00", 5));
  ASSERT_TRUE(ReadFixationFile(Dir + "/g.fix"));
  EXPECT_EQ(a.IndxG[1], 0);
  EXPECT_EQ(a.IndxG[2], 1);
  EXPECT_EQ(a.IndxG[3], 2);
  EXPECT_EQ(b.IndxG[1], 1);
  EXPECT_EQ(b.IndxG[2], 0);
  // The wrong size, or no file: nothing changes.
  WriteBytes(Dir + "/h.fix", std::string("\x01\x01", 2));
  EXPECT_FALSE(ReadFixationFile(Dir + "/h.fix"));
  EXPECT_FALSE(ReadFixationFile(Dir + "/none.fix"));
  EXPECT_EQ(a.IndxG[1], 0);
  // One subsystem's own file.
  EXPECT_TRUE(ReadSubsystemFixationFile(Dir + "/h.fix", 2));
  EXPECT_EQ(b.IndxG[2], 1);
  EXPECT_FALSE(ReadSubsystemFixationFile(Dir + "/h.fix", 1));
  // A byte 1 over a dependent coordinate (2) keeps the 2, in both readers.
  WriteBytes(Dir + "/i.fix", std::string("\x01\x01\x01\x01\x01", 5));
  ASSERT_TRUE(ReadFixationFile(Dir + "/i.fix"));
  EXPECT_EQ(a.IndxG[1], 1);
  EXPECT_EQ(a.IndxG[3], 2);
  b.IndxG[1] = 2;
  WriteBytes(Dir + "/j.fix", std::string("\x01\x01", 2));
  ASSERT_TRUE(ReadSubsystemFixationFile(Dir + "/j.fix", 2));
  EXPECT_EQ(b.IndxG[1], 2);
  EXPECT_EQ(b.IndxG[2], 1);
}

TEST_F(ModelState, ParameterFiles) {
  model::TZQMBSObject top;
  top.SetName("car");
  top.IdentifierList->AddIdentifier("mass", 1200, true, model::posLast, "kg");
  top.IdentifierList->AddIdentifier("k", 0.1, true, model::posLast, "");
  top.IdentifierList->AddIdentifierExpression("twice", "2*mass", "", false);
  auto* sub = new model::TZQMBSObject;
  sub->SetName("wheel");
  top.AddSubsystem("wheel", sub)->OwnsSubSystem = true;
  sub->IdentifierList->AddIdentifier("r", 0.35, true, model::posLast, "radius");
  sim::SimulationModelObject = &top;

  const std::string file = Dir + "/car.par";
  ASSERT_EQ(SaveParFile(file, false), 0);
  EXPECT_EQ(Bytes(file), "par\r\nmass = 1200\r\nk = 0.1\r\nwheel.r = 0.35\r\n");

  // Read back after changes: values come back, names the model lacks are
  // listed, a quoted remark is left out, a value written right after "="
  // counts whole.
  WriteBytes(file, "par\r\nmass = 1300 \"heavier\"\r\nwheel.r=0.4\r\nk=5\r\nwidth = 2\r\n=3\r\nnoequals\r\n");
  TStringList found, missing;
  ASSERT_EQ(ReadParFile(file, &found, &missing, nullptr), 0);
  EXPECT_EQ(top.IdentifierList->FindByName("mass")->Value(), 1300);
  EXPECT_EQ(top.IdentifierList->FindByName("k")->Value(), 5);
  EXPECT_EQ(sub->IdentifierList->FindByName("r")->Value(), 0.4);
  EXPECT_EQ(found.Text(), "mass = 1300\r\nwheel.r = 0.4\r\nk = 5\r\n");
  EXPECT_EQ(missing.Text(), "width\r\n");

  // Only the selected names.
  TStringList selection;
  selection.AddObject("k", &top);
  WriteBytes(file, "par\r\nmass = 1\r\nk = 2\r\n");
  ASSERT_EQ(ReadParFileSelected(&top, file, &selection), 0);
  EXPECT_EQ(top.IdentifierList->FindByName("mass")->Value(), 1300);
  EXPECT_EQ(top.IdentifierList->FindByName("k")->Value(), 2);

  // Differences beyond 1e-12 relative only.
  ASSERT_EQ(SaveParFile(file, false), 0);
  WriteBytes(file, "par\r\nmass = 1300.00000000013\r\nk = 2.5\r\nwheel.r = 0.4\r\nnone = 1\r\n");
  TStringList diff, notFound;
  ASSERT_EQ(CompareParFile(file, &diff, &notFound, &top), 0);
  EXPECT_EQ(diff.Text(), "k = 2.5 (2)\r\n");
  EXPECT_EQ(notFound.Text(), "none\r\n");
  EXPECT_EQ(top.IdentifierList->FindByName("k")->Value(), 2);

  EXPECT_EQ(ReadParFile(Dir + "/none.par", nullptr, nullptr, nullptr), 40);
  EXPECT_EQ(SaveParFile(Dir + "/no/such/dir.par", false), 1);

  // The listing, and a file that cannot be made.
  ASSERT_EQ(SaveIdentifiersAsText(Dir + "/ids.txt"), 0);
  EXPECT_EQ(Bytes(Dir + "/ids.txt"),
            "mass = 1300  kg\r\nk = 2  \r\ntwice = 2*mass (2600) \r\nwheel.r = 0.4  radius\r\n");
  EXPECT_EQ(SaveIdentifiersAsText(Dir + "/no/such/dir.txt"), 48);
}

// One line of a parameter file against the identifiers "a" (1) of the model
// and "r" (0.35) of its sub-model "wheel": what each ends with.
TEST_F(ModelState, ParameterLines) {
  model::TZQMBSObject top;
  top.IdentifierList->AddIdentifier("a", 1, true, model::posLast, "");
  auto* sub = new model::TZQMBSObject;
  sub->SetName("wheel");
  top.AddSubsystem("wheel", sub)->OwnsSubSystem = true;
  sub->IdentifierList->AddIdentifier("r", 0.35, true, model::posLast, "");
  sim::SimulationModelObject = &top;
  const struct {
    const char* Line;
    double A, R;
    const char* Found;
    const char* Missing;
  } cases[] = {
      {"a = 2", 2, 0.35, "a = 2\r\n", ""},
      {"a=15", 15, 0.35, "a = 15\r\n", ""},  // the whole value after "="
      {"a=7", 7, 0.35, "a = 7\r\n", ""},
      {"  A  =  3.5 \"a remark = 9\"", 3.5, 0.35, "A = 3.5\r\n", ""},
      {"wheel.r = 0.5", 1, 0.5, "wheel.r = 0.5\r\n", ""},
      {"WHEEL.R = 0.25", 1, 0.25, "WHEEL.R = 0.25\r\n", ""},
      {"axle.r = 0.5", 1, 0.35, "", ""},  // no such sub-model: skipped
      {"b = 4", 1, 0.35, "", "b\r\n"},
      {"a = x", 1, 0.35, "a = x\r\n", ""},  // not a number: unchanged
      {"a =", 1, 0.35, "a = \r\n", ""},
      {"=3", 1, 0.35, "", ""},
      {"a 3", 1, 0.35, "", ""},
      {"\"a = 3", 1, 0.35, "", ""},
      {"par", 1, 0.35, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Line);
    top.IdentifierList->FindByName("a")->SetValue(1);
    sub->IdentifierList->FindByName("r")->SetValue(0.35);
    WriteBytes(Dir + "/one.par", std::string("par\r\n") + c.Line + "\r\n");
    TStringList found, missing;
    ASSERT_EQ(ReadParFile(Dir + "/one.par", &found, &missing, nullptr), 0);
    EXPECT_EQ(top.IdentifierList->FindByName("a")->Value(), c.A);
    EXPECT_EQ(sub->IdentifierList->FindByName("r")->Value(), c.R);
    EXPECT_EQ(found.Text(), c.Found);
    EXPECT_EQ(missing.Text(), c.Missing);
  }
  // Values that are not numbers are skipped one by one.
  WriteBytes(Dir + "/two.par", "par\r\na = 1e\r\nwheel.r = 0.125\r\n");
  ASSERT_EQ(ReadParFile(Dir + "/two.par", nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(sub->IdentifierList->FindByName("r")->Value(), 0.125);
  // A folder is no file to read.
  EXPECT_EQ(ReadParFile(Dir, nullptr, nullptr, nullptr), 40);
  EXPECT_EQ(CompareParFile(Dir, nullptr, nullptr, &top), 40);

  // Written, read back and compared: no differences; a relative difference
  // of 1e-13 is not listed, one of 1e-11 is.
  top.IdentifierList->FindByName("a")->SetValue(0.1 + 0.2);
  sub->IdentifierList->FindByName("r")->SetValue(1.0 / 3.0);
  ASSERT_EQ(SaveParFile(Dir + "/all.par", false), 0);
  ASSERT_EQ(ReadParFile(Dir + "/all.par", nullptr, nullptr, nullptr), 0);
  TStringList diff, notFound;
  ASSERT_EQ(CompareParFile(Dir + "/all.par", &diff, &notFound, &top), 0);
  EXPECT_EQ(diff.Count(), 0);
  EXPECT_EQ(notFound.Count(), 0);
  const double a = 0.1 + 0.2;
  for (const double rel : {1e-13, 1e-11}) {
    diff.Clear();
    WriteBytes(Dir + "/near.par", "par\r\na = " + FloatToStrGeneral(a * (1 + 2 * rel), 17) + "\r\n");
    ASSERT_EQ(CompareParFile(Dir + "/near.par", &diff, &notFound, &top), 0);
    EXPECT_EQ(diff.Count(), rel > 1e-12 ? 1 : 0) << rel;
  }
}

// Blocks of values of the open result file; a read beyond the frame closes
// the file and reports error 39.
TEST_F(ModelState, ResultFileBlocks) {
  for (const bool dbl : {true, false}) {
    SCOPED_TRACE(dbl ? "doubles" : "singles");
    const std::string path = Dir + (dbl ? "/d.xva" : "/s.xva");
    sim::TXvaFile f;
    ASSERT_TRUE(f.Create(path, dbl));
    sim::XvaFile = &f;
    const double values[3] = {0.5, 1.1, -2};
    f.BeginFrame();
    WriteXvaValues(values, 1);
    WriteXvaValues(values + 1, 2);
    f.EndFrame();
    f.Close();
    ASSERT_TRUE(f.Open(path));
    ASSERT_EQ(f.LoadFrame(3), sim::TXvaFile::frFrame);
    double a[3] = {};
    EXPECT_TRUE(ReadXvaValues(a, 2));
    EXPECT_EQ(a[1], dbl ? 1.1 : double(1.1f));
    Messages.Requests.clear();
    EXPECT_FALSE(ReadXvaValues(a, 2));  // one is left
    EXPECT_FALSE(f.IsOpen());
    ASSERT_EQ(Messages.Requests.size(), 1u);
    EXPECT_NE(Messages.Requests[0].Text.find(path), std::string::npos);
    sim::XvaFile = nullptr;
  }
  EXPECT_FALSE(ReadXvaValues(nullptr, 1));
  const double x = 1;
  EXPECT_THROW(WriteXvaValues(&x, 1), EInOutError);
}

}  // namespace
