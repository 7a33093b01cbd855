// Finish conditions: the test of one condition and of the three joined,
// the progress ratio and the queries, and their ".fin" files.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "results/CoordVarInfo.h"
#include "results/FinishConditions.h"
#include "results/tests/OneSubsystemTest.h"
#include "results/tests/TestFiles.h"
#include "sim/core/MainObject.h"
#include "sim/integration/driver/IntegrationDriver.h"

using namespace zq;
using namespace zq::results;
namespace fs = std::filesystem;

namespace {

using namespace zq::results::testing;



class FinishConditionsTest : public zq::results::testing::OneSubsystemTest {
 protected:
  void SetUp() override {
    OneSubsystemTest::SetUp();
    LoadShippedStrings();
    Dir = Home.Dir + "/fin";
    fs::create_directories(Dir);
  }
  void SetTime(double t) { sim::MainObject->SetMOTime(t); }
  // A condition on coordinate 1 of subsystem 1.
  static void OnCoordinate(TFinishCondition& C, int Operation, double Constant) {
    auto v = std::make_unique<TCoordVarInfo>(nullptr);
    v->v_ident = "q1";
    C.VariableInfo = std::move(v);
    C.LogicalOperation = Operation;
    C.NumericalConstant = Constant;
  }
  std::string Dir;
};

TEST_F(FinishConditionsTest, OneCondition) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    int Operation;
    double Constant, Value;
    bool Fulfilled;
  } cases[] = {
      {loGreater, 10, 10, false},      {loGreater, 10, 10.5, true},     {loGreaterOrEqual, 10, 10, true},
      {loLess, 0, -0.1, true},         {loLess, 0, 0, false},           {loLessOrEqual, 0, 0, true},
      {loGreater, 1, nan, false},      {loLessOrEqual, 1, nan, false},  {7, 1, -5, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.Operation << " " << c.Constant << " " << c.Value);
    TFinishCondition time;
    time.LogicalOperation = c.Operation;
    time.NumericalConstant = c.Constant;
    SetTime(c.Value);
    EXPECT_EQ(time.Fulfilled(), c.Fulfilled);
    TFinishCondition onVariable;
    OnCoordinate(onVariable, c.Operation, c.Constant);
    Sub->xss[1][1] = c.Value;
    EXPECT_EQ(onVariable.Fulfilled(), c.Fulfilled);
    EXPECT_TRUE(std::isnan(c.Value) ? std::isnan(onVariable.CurrentValue) : onVariable.CurrentValue == c.Value);
  }
  // An ignored variable counts as 0.
  TFinishCondition ignored;
  OnCoordinate(ignored, loLess, 0.5);
  Sub->xss[1][1] = 3;
  ignored.VariableInfo->Ignored = true;
  EXPECT_TRUE(ignored.Fulfilled());
}

// f1, f2, f3 joined: AND before OR, the brackets first; a condition not in
// force is not used, the second joins the first whichever is on.
TEST_F(FinishConditionsTest, ThreeConditionsJoined) {
  const struct {
    bool On2, On3;
    int Op1, Op2;
    bool G1, G2;
    bool F1, F2, F3;
    bool Expected;
  } cases[] = {
      {false, false, logicalAND, logicalAND, false, false, true, false, false, true},    // the first alone
      {true, false, logicalAND, logicalOR, false, false, true, false, true, false},      // f1 AND f2
      {true, false, logicalOR, logicalOR, false, false, false, true, false, true},       // f1 OR f2
      {false, true, logicalAND, logicalOR, false, false, true, true, false, true},       // third off: f1 AND f2
      {true, true, logicalOR, logicalAND, false, false, true, false, false, true},       // f1 OR (f2 AND f3)
      {true, true, logicalOR, logicalAND, true, false, true, false, false, false},       // (f1 OR f2) AND f3
      {true, true, logicalAND, logicalOR, false, false, false, true, true, true},        // (f1 AND f2) OR f3
      {true, true, logicalAND, logicalOR, false, true, true, false, true, true},         // f1 AND (f2 OR f3)
      {true, true, logicalAND, logicalOR, false, true, false, true, true, false},
      {true, true, logicalAND, logicalOR, true, true, false, true, true, true},          // both brackets: none
      {true, true, logicalAND, logicalAND, false, false, true, true, false, false},
      {true, true, logicalOR, logicalOR, false, false, false, false, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.On2 << c.On3 << c.Op1 << c.Op2 << c.G1 << c.G2 << c.F1 << c.F2 << c.F3);
    TFinishConditions set;
    set.GetItem(1).Enabled = c.On2;
    set.GetItem(2).Enabled = c.On3;
    set.GetItem(0).LogicalOperator = c.Op1;
    set.GetItem(1).LogicalOperator = c.Op2;
    set.GetItem(0).NextConditionGrouped = c.G1;
    set.GetItem(1).NextConditionGrouped = c.G2;
    // Each condition on the time: > -1 holds, > 1 does not.
    for (int i = 0; i < 3; ++i) set.GetItem(i).NumericalConstant = (i == 0 ? c.F1 : i == 1 ? c.F2 : c.F3) ? -1 : 1;
    SetTime(0);
    EXPECT_EQ(set.Fulfilled(), c.Expected);
  }
  // Every condition in force is tested: each renews its value.
  TFinishConditions set;
  set.GetItem(1).Enabled = set.GetItem(2).Enabled = true;
  SetTime(4);
  set.Fulfilled();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(set.GetItem(i).CurrentValue, 4);
}

TEST_F(FinishConditionsTest, RatioAndQueries) {
  const struct {
    int Operation;
    double Constant, Time, Ratio;
  } cases[] = {{loGreater, 10, 2.5, 0.25}, {loGreater, 10, 15, 1.5}, {loGreaterOrEqual, 10, -3, 0},
               {loLess, 10, 2.5, -1},      {loGreater, 0, 2.5, -1},  {loGreater, -4, 2.5, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.Operation << " " << c.Constant << " " << c.Time);
    TFinishConditions set;
    set.GetItem(0).LogicalOperation = c.Operation;
    set.GetItem(0).NumericalConstant = c.Constant;
    SetTime(c.Time);
    EXPECT_EQ(set.FinishRatio(), c.Ratio);
  }
  TFinishConditions set;
  SetTime(5);
  // Several in force: the first time condition's ratio.
  OnCoordinate(set.GetItem(0), loGreater, 100);
  set.GetItem(1).Enabled = true;
  set.GetItem(1).NumericalConstant = 20;
  EXPECT_EQ(set.FinishRatio(), 0.25);
  EXPECT_TRUE(set.TimeConditionPresented());
  EXPECT_EQ(set.TimeFinish(), 20);
  EXPECT_EQ(set.GetConditionType(0), ctOther);
  EXPECT_EQ(set.GetConditionType(1), ctTime);
  EXPECT_EQ(set.GetConditionType(3), ctOther);
  EXPECT_EQ(set.GetConstantValue(0), 100);
  EXPECT_EQ(set.GetConstantValue(-1), 0);
  // One condition in force: its own ratio, of its variable.
  set.GetItem(1).Enabled = false;
  Sub->xss[1][1] = 25;
  EXPECT_EQ(set.FinishRatio(), 0.25);
  EXPECT_FALSE(set.TimeConditionPresented());
  EXPECT_EQ(set.TimeFinish(), 1e100);
  for (int i = 0; i < 3; ++i) set.GetItem(i).Enabled = false;
  EXPECT_EQ(set.FinishRatio(), -1);
  // Clear: time >= 10 everywhere, the first in force; operators stay.
  set.GetItem(0).LogicalOperator = logicalAND;
  set.Clear();
  EXPECT_TRUE(set.GetItem(0).Enabled);
  EXPECT_FALSE(set.GetItem(1).Enabled);
  EXPECT_EQ(set.GetItem(0).VariableInfo, nullptr);
  EXPECT_EQ(set.GetItem(0).LogicalOperation, loGreaterOrEqual);
  EXPECT_EQ(set.GetItem(0).LogicalOperator, logicalAND);
  SetTime(10);
  EXPECT_TRUE(set.Fulfilled());
  set.SetDefaultCondition();
  EXPECT_EQ(set.GetItem(0).LogicalOperation, loGreater);
  EXPECT_FALSE(set.Fulfilled());
  EXPECT_EQ(set.GetItem(0).Name(), "Time");
}

TEST_F(FinishConditionsTest, FinFilesReadAndWriteBack) {
  const std::vector<std::string> lines = {
      "with finishcondition;", "  enabled=true; ",      "  opcode=2; ",   "  value=0.1; ",
      "  operator=1; ",        "  grouped=true; ",      "  with grvar;",  "    name=q1;",
      "    comment=\"\";",     "    subs=1; ielem=1;",  "    type=coor;", "    loctype=coor; ",
      "with finishcondition;", "  enabled=false;",      "  opcode=0; ",   "  value=12.5; ",
      "  operator=0; ",        "  grouped=false;",      "with finishcondition;", "  enabled=true; ",
      "  opcode=7; ",          "  value=-3; ",          "  operator=0; ", "  grouped=false;",
      "with end;"};
  std::ofstream(Dir + "/a.fin", std::ios::binary) << Text(lines);
  TFinishConditions& set = CurrentFinishConditions();
  ASSERT_TRUE(set.LoadFromFile(Dir + "/a.fin"));
  EXPECT_TRUE(Messages.Requests.empty());
  ASSERT_NE(set.GetItem(0).VariableInfo, nullptr);
  EXPECT_EQ(set.GetItem(0).LogicalOperation, loLess);
  EXPECT_EQ(set.GetItem(0).NumericalConstant, 0.1);
  EXPECT_EQ(set.GetItem(1).NumericalConstant, 12.5);
  EXPECT_EQ(set.GetItem(2).LogicalOperation, 7);
  ASSERT_TRUE(set.SaveToFile(Dir + "/b.fin"));
  EXPECT_EQ(ReadBytes(Dir + "/b.fin"), Text(lines));
  // The second condition is off and the third on: the first two are
  // joined (q1 < 0.1 AND time > 12.5), the third (always true, code 7) is
  // not used.
  Sub->xss[1][1] = 0.05;
  SetTime(1);
  EXPECT_FALSE(set.Fulfilled());
  SetTime(13);
  EXPECT_TRUE(set.Fulfilled());
  FreeFinishConditions();
}

TEST_F(FinishConditionsTest, BadAndMissingFinFiles) {
  TFinishConditions set;
  set.GetItem(0).NumericalConstant = 3;
  EXPECT_FALSE(set.LoadFromFile(Dir + "/none.fin"));
  EXPECT_EQ(set.GetItem(0).NumericalConstant, 3);  // nothing changed
  EXPECT_TRUE(Messages.Requests.empty());
  const struct {
    std::vector<std::string> Lines;
    const char* Shown;
    double Kept;  // the second condition's constant read before the error
  } cases[] = {
      {{"with finishcondition;", "value=1;", "with finishcondition;", "value=2;", "colour=red;"}, "colour=red", 2},
      {{"with finishcondition;", "value=1;", "with finishcondition;", "value=2;", "with sheet;"}, "with sheet", 2},
      {{"with finishcondition;", "with finishcondition;", "value=2;", "with finishcondition;",
        "with finishcondition;", "value=5;"},
       "with finishcondition",
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Shown);
    Messages.Requests.clear();
    std::ofstream(Dir + "/bad.fin", std::ios::binary | std::ios::trunc) << Text(c.Lines);
    EXPECT_TRUE(set.LoadFromFile(Dir + "/bad.fin"));
    ASSERT_EQ(Messages.Requests.size(), 1u);
    EXPECT_NE(Messages.Requests[0].Text.find(c.Shown), std::string::npos) << Messages.Requests[0].Text;
    EXPECT_EQ(set.GetItem(1).NumericalConstant, c.Kept);
  }
  // A variable before the first condition is dropped.
  Messages.Requests.clear();
  std::ofstream(Dir + "/early.fin", std::ios::binary | std::ios::trunc)
      << Text({"with grvar;", "name=q1;", "with finishcondition;", "enabled=true;", "with end;"});
  EXPECT_TRUE(set.LoadFromFile(Dir + "/early.fin"));
  EXPECT_EQ(set.GetItem(0).VariableInfo, nullptr);
  EXPECT_TRUE(Messages.Requests.empty());
  // Saving: nothing for an empty name; a folder that is not there gives a
  // message and false.
  EXPECT_FALSE(set.SaveToFile(""));
  EXPECT_FALSE(set.SaveToFile(Dir + "/missing/x.fin"));
  ASSERT_EQ(Messages.Requests.size(), 1u);
  EXPECT_NE(Messages.Requests[0].Text.find("x.fin"), std::string::npos);
}

// A variable's name and comment keep their text through any number of reads
// and saves: an older file in the code page, one that needs UTF-8 (written
// with its byte-order mark) and a plain ASCII one each read as their text and
// save back to the same bytes.
TEST_F(FinishConditionsTest, FinFilesKeepTheirTextThroughSaves) {
  const auto file = [](const std::string& Name, const std::string& Comment) {
    return Text({"with finishcondition;", "  enabled=true; ", "  opcode=1; ", "  value=0.5; ", "  operator=0; ",
                 "  grouped=false;", "  with grvar;", "    name=" + Name + ";", "    comment=\"" + Comment + "\";",
                 "    subs=1; ielem=1;", "    type=coor;", "    loctype=coor; ", "with finishcondition;",
                 "  enabled=false;", "  opcode=0; ", "  value=10; ", "  operator=0; ", "  grouped=false;",
                 "with finishcondition;", "  enabled=false;", "  opcode=0; ", "  value=10; ", "  operator=0; ",
                 "  grouped=false;", "with end;"});
  };
  const struct {
    const char* What;
    std::string Bytes, Name, Comment;
  } cases[] = {
      // "Угол" / "Угол поворота" in Windows-1251.
      {"code page 1251", file("\xD3\xE3\xEE\xEB", "\xD3\xE3\xEE\xEB \xEF\xEE\xE2\xEE\xF0\xEE\xF2\xE0"), "Угол",
       "Угол поворота"},
      // 'α' has no place in 1251: UTF-8 with its mark.
      {"UTF-8 with its mark", "\xEF\xBB\xBF" + file("Угол", "угол α"), "Угол", "угол α"},
      {"ASCII", file("angle", "rotation"), "angle", "rotation"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    Messages.Requests.clear();
    WriteBytes(Dir + "/in.fin", c.Bytes);
    TFinishConditions set;
    ASSERT_TRUE(set.LoadFromFile(Dir + "/in.fin"));
    EXPECT_TRUE(Messages.Requests.empty());
    ASSERT_NE(set.GetItem(0).VariableInfo, nullptr);
    EXPECT_EQ(set.GetItem(0).VariableInfo->v_ident, c.Name);
    EXPECT_EQ(set.GetItem(0).VariableInfo->v_comment, c.Comment);
    ASSERT_TRUE(set.SaveToFile(Dir + "/once.fin"));
    EXPECT_EQ(ReadBytes(Dir + "/once.fin"), c.Bytes);
    TFinishConditions again;
    ASSERT_TRUE(again.LoadFromFile(Dir + "/once.fin"));
    ASSERT_NE(again.GetItem(0).VariableInfo, nullptr);
    EXPECT_EQ(again.GetItem(0).VariableInfo->v_ident, c.Name);
    ASSERT_TRUE(again.SaveToFile(Dir + "/twice.fin"));
    EXPECT_EQ(ReadBytes(Dir + "/twice.fin"), c.Bytes);
  }
  // A name typed in the program is saved so that it reads back as typed.
  TFinishConditions typed;
  OnCoordinate(typed.GetItem(0), loGreater, 1);
  typed.GetItem(0).VariableInfo->v_ident = "Угол";
  ASSERT_TRUE(typed.SaveToFile(Dir + "/typed.fin"));
  TFinishConditions read;
  ASSERT_TRUE(read.LoadFromFile(Dir + "/typed.fin"));
  ASSERT_NE(read.GetItem(0).VariableInfo, nullptr);
  EXPECT_EQ(read.GetItem(0).VariableInfo->v_ident, "Угол");
}

}  // namespace

// A ".fin" file read after the configuration text has the last word on the
// first condition: read whole, a first condition "time > t" or "time >= t"
// (t a number above zero) makes t the end time; any other first condition,
// a file read with an error, or a set not read from a file (the default
// condition, a cleared set) leaves the end time.
TEST_F(FinishConditionsTest, AFirstTimeConditionReadFromAFileIsTheEndTime) {
  const auto condition = [](bool Enabled, int Opcode, const std::string& Value, bool OnQ1) {
    std::vector<std::string> l = {"with finishcondition;", std::string("  enabled=") + (Enabled ? "true; " : "false;"),
                                  "  opcode=" + std::to_string(Opcode) + "; ", "  value=" + Value + "; ",
                                  "  operator=0; ", "  grouped=false;"};
    if (OnQ1)
      for (const char* s : {"  with grvar;", "    name=q1;", "    comment=\"\";", "    subs=1; ielem=1;",
                            "    type=coor;", "    loctype=coor; "})
        l.push_back(s);
    return l;
  };
  const auto file = [&](std::vector<std::string> First, const std::vector<std::string>& More = {}) {
    First.insert(First.end(), More.begin(), More.end());
    First.push_back("with end;");
    return First;
  };
  const double untouched = 7.25;
  const struct {
    const char* Name;
    std::vector<std::string> Lines;
    double End;
  } cases[] = {
      {"time > 0.5", file(condition(true, loGreater, "0.5", false)), 0.5},
      {"time >= 1.5, a second condition off", file(condition(true, loGreaterOrEqual, "1.5", false),
                                                    condition(false, loGreater, "3", false)), 1.5},
      {"time < 0.5 ends no run at a time", file(condition(true, loLess, "0.5", false)), untouched},
      {"time > 0", file(condition(true, loGreater, "0", false)), untouched},
      {"time > -2", file(condition(true, loGreater, "-2", false)), untouched},
      {"time > NaN", file(condition(true, loGreater, "NAN", false)), untouched},
      {"on a coordinate", file(condition(true, loGreater, "0.5", true)), untouched},
      {"a statement in error", file(condition(true, loGreater, "0.5", false), {"  colour=red;"}), untouched},
  };
  TFinishConditions& set = CurrentFinishConditions();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::ofstream(Dir + "/end.fin", std::ios::binary | std::ios::trunc) << Text(c.Lines);
    ASSERT_TRUE(set.LoadFromFile(Dir + "/end.fin"));
    sim::Tout = untouched;
    EXPECT_EQ(EndTimeFromReadConditions(set), c.End != untouched);
    EXPECT_EQ(sim::Tout, c.End);
  }
  // The same first condition not read from a file leaves the end time.
  std::ofstream(Dir + "/end.fin", std::ios::binary | std::ios::trunc)
      << Text(file(condition(true, loGreater, "0.5", false)));
  for (const char* how : {"cleared", "the default condition"}) {
    SCOPED_TRACE(how);
    ASSERT_TRUE(set.LoadFromFile(Dir + "/end.fin"));
    if (std::string(how) == "cleared") {
      set.Clear();
      set.GetItem(0).LogicalOperation = loGreater;
    } else {
      set.SetDefaultCondition();
    }
    set.GetItem(0).NumericalConstant = 0.5;
    sim::Tout = untouched;
    EXPECT_FALSE(EndTimeFromReadConditions(set));
    EXPECT_EQ(sim::Tout, untouched);
    // Its end time is there all the same.
    EXPECT_EQ(FirstConditionEndTime(set), 0.5);
  }
  sim::Tout = 10;
  FreeFinishConditions();
}
