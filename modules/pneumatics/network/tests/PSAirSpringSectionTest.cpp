// The air-spring section "with ast;" of the configuration text: the table
// files of the springs and their nominal states, read into the run's
// springs in order and written back; and the springs' part in the manager's
// check and pressure type and in the systems' node names.

#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "base/BadValuePlace.h"
#include "base/Startup.h"
#include "modules/pneumatics/network/PSAirSprings.h"
#include "modules/pneumatics/network/PneumaticsText.h"
#include "modules/pneumatics/network/tests/PneumaticsTestSupport.h"

namespace zq::modules::pneumatics::testing {
namespace {

namespace fs = std::filesystem;

// A spring as the pneumatics see it, with a plain chamber.
class TFakeSpring : public TPSSimAirSpring {
 public:
  explicit TFakeSpring(std::string Name) : fName(std::move(Name)), fChamber(nullptr) { ASTList().push_back(this); }
  ~TFakeSpring() override { ASTList().erase(std::remove(ASTList().begin(), ASTList().end(), this), ASTList().end()); }
  std::string FullName() const override { return fName; }
  TPSChamber* Chamber() override { return &fChamber; }
  bool Verify(std::vector<std::string>* Messages) override {
    ++Verified;
    if (!Good && Messages) Messages->push_back("bad " + fName);
    return Good;
  }
  void AcceptActualState() override { ++Accepted; }
  std::string TableFileName() const override { return File; }
  void SetTableFileName(const std::string& Value) override { File = Value; }
  TPressureType PressureType() const override { return Type; }
  double Nominal(int Index) const override { return Values[size_t(Index)]; }
  void SetNominal(int Index, double Value) override { Values[size_t(Index)] = Value; }
  void SetPSEnabled(bool) override {}
  void SimulationStart() override {}
  std::string Report() const override { return fName; }

  std::string File;
  TPressureType Type = ptGauge;
  std::array<double, 4> Values{10, 0.5, 0, 1e7};
  bool Good = true;
  int Verified = 0, Accepted = 0;

 private:
  std::string fName;
  TPSRigidChamber fChamber;
};

class AirSpringSection : public PneumaticsTest {
 protected:
  void SetUp() override {
    PneumaticsTest::SetUp();
    ASTFileList().clear();
    Root = fs::temp_directory_path() / ("zq-ast-section-" + std::to_string(::getpid()));
    fs::remove_all(Root);
    fs::create_directories(Root / "Model");
    std::ofstream(Root / "Model" / "front.ast") << "si = true;\r\n";
    AirSpringModelDirectory() = (Root / "Model").string();
  }
  void TearDown() override {
    ASTFileList().clear();
    AirSpringModelDirectory().clear();
    fs::remove_all(Root);
    PneumaticsTest::TearDown();
  }
  int Read(const std::string& Text, std::string& S) {
    auto reader = base::TReadUtil::CreateFromString(Text);
    return ReadAST(ASTList(), *reader, S);
  }
  fs::path Root;
};

}  // namespace

TEST_F(AirSpringSection, WritesTheFilesAndTheNominalStatesOfEverySpring) {
  TFakeSpring a("Front"), b("Rear");
  // Nothing while the model lists no table file.
  EXPECT_EQ(SaveASTAsString(true), "");
  ASTFileList() = {"/data/front.ast"};
  a.File = "/data/front.ast";
  b.File = "/data/rear.ast";
  a.Values = {20, 0.25, 0.15, 1e7};
  b.Values = {18.456, 0.2404, 0.1, 123456789};
  EXPECT_EQ(SaveASTAsString(true),
            "with ast;\r\n"
            "  astfile=\"/data/front.ast\";\r\n"
            "  astdata=\"/data/front.ast\";\r\n"
            "  astdata=\"/data/rear.ast\";\r\n"
            "  ast_f0=20.00,18.46;\r\n"
            "  ast_h0=0.250,0.240;\r\n"
            "  ast_hmin=0.150,0.100;\r\n"
            "  ast_kbump=10000000,1.2345679E8;");
  // Without the files only the four lists.
  EXPECT_EQ(LinesOf(SaveASTAsString(false)).size(), 4u);
}

TEST_F(AirSpringSection, WithoutSpringsTheListsAreEmpty) {
  ASTFileList() = {"/data/front.ast"};
  EXPECT_EQ(SaveASTAsString(false), "  ast_f0=;\r\n  ast_h0=;\r\n  ast_hmin=;\r\n  ast_kbump=;");
}

TEST_F(AirSpringSection, ReadsIntoTheSpringsInOrderAndIgnoresTheRest) {
  TFakeSpring a("Front"), b("Rear");
  std::string s;
  const int next = Read(
      "  astfile=\"front.ast\";\r\n"
      "  astfile=\"missing.ast\";\r\n"
      "  astdata=\"one.ast\";\r\n"
      "  astdata=\"two.ast\";\r\n"
      "  astdata=\"three.ast\";\r\n"
      "  ast_f0=21.5,19,17;\r\n"
      "  ast_h0=0.3;\r\n"
      "  ast_hmin=0.12,0.11;\r\n"
      "  ast_kbump=5e6,6e6,7e6;\r\n"
      "  unknown=1;\r\n"
      "with pneumatics;\r\n",
      s);
  EXPECT_EQ(next, base::SectionKeywordIndex("pneumatics"));
  EXPECT_EQ(s.rfind("with pneumatics", 0), 0u) << s;
  // The found file is listed by its path; the missing one is not.
  ASSERT_EQ(ASTFileList().size(), 1u);
  EXPECT_EQ(fs::path(ASTFileList()[0]), Root / "Model" / "front.ast");
  // The third "astdata" and the third list items have no spring.
  EXPECT_EQ(a.File, "one.ast");
  EXPECT_EQ(b.File, "two.ast");
  EXPECT_EQ(a.Values, (std::array<double, 4>{21.5, 0.3, 0.12, 5e6}));
  EXPECT_EQ(b.Values, (std::array<double, 4>{19, 0.5, 0.11, 6e6}));
  // A text that ends without another section ends as the reader's end.
  EXPECT_EQ(Read("  ast_f0=1;\r\n", s), base::SectionKeywordIndex("end"));
  EXPECT_EQ(a.Values[0], 1);
}

// A nominal list with an item that is not a finite number (a text, inf,
// nan, an empty item between commas) is refused whole with its line, key
// and the item's place in the list: every spring keeps its value of that
// list, and the statements after it are read.
TEST_F(AirSpringSection, AListWithAnItemThatIsNoFiniteNumberIsRefusedWithItsPlace) {
  const struct {
    std::string Key, Value;
    int Item;
    std::string ItemText;
  } cases[] = {
      {"ast_f0", "21.5,abc", 2, "abc"},  {"ast_h0", "inf,0.3", 1, "inf"},   {"ast_hmin", "0.12,nan", 2, "nan"},
      {"ast_kbump", "5e6,,7e6", 2, ""},  {"ast_f0", ",19", 1, ""},          {"ast_h0", "-inf", 1, "-inf"},
      {"ast_kbump", "1e999,6e6", 1, "1e999"}, {"ast_f0", "21.5,19x", 2, "19x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Key + "=" + c.Value);
    TFakeSpring a("Front"), b("Rear");
    const std::array<double, 4> before = a.Values;
    base::FirstBadValue = {};
    std::string s;
    const int next = Read("  astdata=\"one.ast\";\r\n  " + c.Key + "=" + c.Value +
                              ";\r\n  astdata=\"two.ast\";\r\nwith pneumatics;\r\n",
                          s);
    EXPECT_EQ(next, base::SectionKeywordIndex("pneumatics"));
    const base::TBadValuePlace bad = base::FirstBadValue;
    base::FirstBadValue = {};
    EXPECT_EQ(bad.Line, 2);
    EXPECT_EQ(bad.Key, c.Key);
    EXPECT_EQ(bad.Value, c.Value);
    EXPECT_EQ(bad.Why, "number " + std::to_string(c.Item) + " of the list (\"" + c.ItemText +
                           "\") is not a finite number");
    // Both springs keep their values; the statements after it reach them.
    EXPECT_EQ(a.Values, before);
    EXPECT_EQ(b.Values, before);
    EXPECT_EQ(a.File, "one.ast");
    EXPECT_EQ(b.File, "two.ast");
  }
  // A good list leaves no place; an empty value and a comma at the end are
  // no bad items.
  TFakeSpring a("Front");
  base::FirstBadValue = {};
  std::string s;
  Read("  ast_f0=;\r\n  ast_h0=0.3,;\r\n", s);
  EXPECT_EQ(base::FirstBadValue.Line, 0);
  EXPECT_EQ(a.Values, (std::array<double, 4>{10, 0.3, 0, 1e7}));
  // Of two refused lists the first keeps the place.
  Read("  ast_f0=x;\r\n  ast_h0=nan;\r\n", s);
  EXPECT_EQ(base::FirstBadValue.Key, "ast_f0");
  EXPECT_EQ(base::FirstBadValue.Line, 1);
  base::FirstBadValue = {};
}

TEST_F(AirSpringSection, AWrittenSectionReadsBackToTheSameText) {
  TFakeSpring a("Front");
  ASTFileList() = {(Root / "Model" / "front.ast").string()};
  a.File = ASTFileList()[0];
  a.Values = {20.25, 0.255, 0.15, 2.5e7};
  const std::string text = SaveASTAsString(true);
  a.Values = {0, 0, 0, 0};
  a.File.clear();
  ASTFileList().clear();
  std::string s;
  auto reader = base::TReadUtil::CreateFromString(text);
  ASSERT_EQ(base::ReadSectionHeader(*reader, s), base::SectionKeywordIndex("ast"));
  EXPECT_EQ(ReadAST(ASTList(), *reader, s), base::SectionKeywordIndex("end"));
  EXPECT_EQ(SaveASTAsString(true), text);
  // Reading from a string checks every spring afterwards.
  ReadASTFromString(ASTList(), "  ast_f0=3;");
  EXPECT_EQ(a.Verified, 1);
}

TEST_F(AirSpringSection, TheFirstSpringDecidesThePressureType) {
  Manager().SetPressureType(ptGauge);
  EXPECT_EQ(Manager().GetPressureType(), ptGauge);
  TFakeSpring a("Front"), b("Rear");
  a.Type = ptAbsolute;
  EXPECT_EQ(Manager().GetPressureType(), ptAbsolute);
  // The value last read does not decide.
  int32_t err = 0;
  Manager().ReadParameter("pressure", "gauge", err);
  EXPECT_EQ(Manager().GetPressureType(), ptAbsolute);
  PSList().push_back(std::make_unique<TPneumaticSystem>(0));
  std::vector<std::string> lines;
  Manager().SaveLines(lines);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "pressure = absolute;"), lines.end());
}

TEST_F(AirSpringSection, ASpringIsANodeByItsNameAndBelongsToOneEnabledSystem) {
  TFakeSpring a("Model.Front Spring");
  std::vector<std::unique_ptr<TPneumaticSystem>>& list = PSList();
  for (int i = 0; i < 2; ++i) {
    list.push_back(std::make_unique<TPneumaticSystem>(i));
    int err = 0;
    ASSERT_TRUE(list.back()->ReadParameter("rigid_chamber_data", "0.01,0,1.4", err));
    ASSERT_TRUE(list.back()->ReadParameter("orifice_data", "5,1,0.528", err));
    ASSERT_TRUE(list.back()->ReadParameter("node1", "\" model.front spring \"", err));
    ASSERT_TRUE(list.back()->ReadParameter("node2", "\"Rigid chamber1\"", err));
  }
  EXPECT_EQ(list[0]->NameToNode("MODEL.FRONT SPRING"), a.Chamber());
  EXPECT_EQ(list[0]->NameToNode("Model.Rear Spring"), nullptr);
  EXPECT_TRUE(list[0]->ASTIncluded(a));
  std::vector<std::string> messages;
  EXPECT_FALSE(Manager().Verify(messages, true));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], TextWithArgument(TextAirSpringInTwoSystems, "Model.Front Spring"));
  EXPECT_EQ(a.Verified, 1);
  // Only enabled systems count, and only when enabled ones are asked for.
  messages.clear();
  EXPECT_TRUE(Manager().Verify(messages, false)) << messages.size();
  list[1]->Enabled = false;
  messages.clear();
  EXPECT_TRUE(Manager().Verify(messages, true));
  // A spring that fails its own check fails the manager's.
  a.Good = false;
  messages.clear();
  EXPECT_FALSE(Manager().Verify(messages, true));
  EXPECT_EQ(messages, std::vector<std::string>{"bad Model.Front Spring"});
}

TEST_F(AirSpringSection, EarlyFinishAcceptsTheSpringsStateOnlyOnYes) {
  TFakeSpring a("Front");
  Manager().AcceptASState = true;
  Answer = platform::mrNo;
  Manager().EarlyFinish();
  EXPECT_EQ(a.Accepted, 0);
  EXPECT_FALSE(Manager().AcceptASState);
  Manager().AcceptASState = true;
  Answer = platform::mrYes;
  int kept = 0;
  RunServices().KeepReachedState = [&kept] { ++kept; };
  Manager().EarlyFinish();
  EXPECT_EQ(a.Accepted, 1);
  EXPECT_EQ(kept, 1);
}

TEST_F(AirSpringSection, StartValuesListTheSpringsBeforeTheSystems) {
  TFakeSpring a("Front"), b("Rear");
  a.Values = {20, 0.25, 0.15, 1e7};
  b.Values = {18, 0.24, 0.15, 1e7};
  PSList().push_back(std::make_unique<TPneumaticSystem>(0));
  int err = 0;
  ASSERT_TRUE(PSList()[0]->ReadParameter("rigid_chamber_data", "0.01,300000,1.4", err));
  EXPECT_EQ(Manager().InitialCount(), 5);
  const struct {
    int Index;
    std::string Name;
    double Value;
  } cases[] = {{0, "Front Force0", 20}, {1, "Front Height0", 0.25}, {2, "Rear Force0", 18},
               {3, "Rear Height0", 0.24}, {4, PSList()[0]->GetInitialName(0), PSList()[0]->GetInitialValue(0)},
               {5, "", 0}, {-1, "", 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(Manager().GetInitialName(c.Index), c.Name) << c.Index;
    EXPECT_EQ(Manager().GetInitialValue(c.Index), c.Value) << c.Index;
  }
  Manager().SetInitialValue(2, 19.5);
  Manager().SetInitialValue(3, 0.26);
  EXPECT_EQ(b.Values, (std::array<double, 4>{19.5, 0.26, 0.15, 1e7}));
  Manager().SetInitialValue(4, 0.5);
  EXPECT_EQ(PSList()[0]->GetInitialValue(0), 0.5);
  // Beyond the list nothing changes.
  Manager().SetInitialValue(5, 7);
  EXPECT_EQ(a.Values, (std::array<double, 4>{20, 0.25, 0.15, 1e7}));
}

}  // namespace zq::modules::pneumatics::testing
