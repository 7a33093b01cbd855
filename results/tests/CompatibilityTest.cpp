// A variable checked against the open model: the questions it asks, the
// unattended runs that ask nothing, and the correction dialog's answers.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Startup.h"
#include "base/tests/BaseTestSupport.h"
#include "results/VariableInfo.h"
#include "sim/core/model/SimulatorOptions.h"

using namespace zq;
using namespace zq::results;

namespace {

// A variable that does not fit the model.
class TMisfit : public TVariableInfo {
  ZQ_RW_CLASS(TMisfit, TVariableInfo)
 public:
  explicit TMisfit(TObject* Owner) : TVariableInfo(Owner) {}
  // Reports a misfit every time and asks for fresh names through NeedSetName, so
  // CompatibleWithCurrentObject has to pick its outcome from the options, the run mode and the
  // ignore flag alone.
  bool CheckCompatibilityWithCurrentObject(bool& NeedSetName, bool) override {
    NeedSetName = true;
    return false;
  }
  void SetNames() override { ++NamesSet; }
  // Counts the SetNames calls, which shows that the request made through NeedSetName was honoured.
  int NamesSet = 0;
};

// Replaces the model lookup and the correction dialog with lambdas working on the tables below, so
// a case needs neither a real model nor a window.
class CompatibilityTest : public zq::testing::BaseTest {
 protected:
  void SetUp() override {
    BaseTest::SetUp();
    LoadShippedStrings();
    // Must exist before a case runs, as the first test sets AutoDeleteVars through this pointer.
    sim::SimulatorOptions = std::make_unique<sim::TSimulatorOptions>(Home.Dir);
    // Both kind and name must match. Index and ISubs are written only on a hit; a miss leaves the
    // caller's values alone.
    FindElementIndexByName = [this](int Kind, const std::string& Name, int32_t& Index, int32_t& ISubs) {
      Lookups.push_back(std::to_string(Kind) + ":" + Name);
      for (const auto& [k, n, i, s] : Model)
        if (k == Kind && n == Name) {
          Index = i;
          ISubs = s;
          return true;
        }
      return false;
    };
    // The previous handler comes back from the call and is kept for TearDown. Answer is read when
    // the question is asked, so a case can set it after SetUp.
    fOld = SetVarCorrectRequest([this](int Kind, const std::string& Text) {
      Questions.push_back(std::to_string(Kind) + ":" + Text);
      return Answer;
    });
  }
  // Both lambdas capture this fixture, so they are taken out of the globals before it is
  // destroyed.
  void TearDown() override {
    SetVarCorrectRequest(fOld);
    FindElementIndexByName = nullptr;
    sim::SimulatorOptions.reset();
    BaseTest::TearDown();
  }
  struct TElement {
    int Kind;
    std::string Name;
    int32_t Index, ISubs;
  };
  // Kind, name, index, subsystem. The element under test is looked up as kind 9, its bodies as
  // kind 1: Base gives index 1 and Arm index 4.
  std::vector<TElement> Model = {{9, "Spring", 3, 2}, {1, "Arm", 4, 1}, {1, "Base", 1, 1}};
  std::vector<std::string> Lookups, Questions;
  TVarCorrectAnswer Answer;

 private:
  TVarCorrectRequest fOld;
};

TEST_F(CompatibilityTest, OutcomesOfAVariableThatDoesNotFit) {
  // With RunMode 0 the reply or AutoDelete decides. In modes 1 to 4 the result is vwdIgnore
  // without a message, even where AutoDelete is set.
  const struct {
    bool AutoDelete;
    int RunMode;
    bool Ignore;
    int Reply;  // to the question, when one is asked
    TVarWhatDo Result;
    const char* Message;  // "" none
    platform::TMsgDlgType Type;
  } cases[] = {
      {false, 0, false, platform::mrYes, vwdRemove, "The variable q (angle) does not fit the open model. Remove it?",
       platform::mtConfirmation},
      {false, 0, false, platform::mrNo, vwdIgnore, "The variable q (angle) does not fit the open model. Remove it?",
       platform::mtConfirmation},
      {true, 0, false, 0, vwdRemove, "The variable q (angle) does not fit the open model and is removed.",
       platform::mtWarning},
      {false, 0, true, 0, vwdIgnore, "", platform::mtWarning},
      {false, 1, false, 0, vwdIgnore, "", platform::mtWarning},
      {true, 2, false, 0, vwdIgnore, "", platform::mtWarning},
      {false, 3, false, 0, vwdIgnore, "", platform::mtWarning},
      {true, 4, false, 0, vwdIgnore, "", platform::mtWarning},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.RunMode) + (c.AutoDelete ? " auto" : "") + std::to_string(c.Reply));
    Messages.Requests.clear();
    Messages.Answers.clear();
    // Reply 0 queues no answer, since those cases expect a plain warning or no message.
    if (c.Reply) Messages.Answers.push_back({c.Reply, false});
    sim::SimulatorOptions->AutoDeleteVars = c.AutoDelete;
    base::RunMode = uint8_t(c.RunMode);
    TMisfit v(nullptr);
    v.v_ident = "q";
    v.v_comment = "angle";
    EXPECT_EQ(v.CompatibleWithCurrentObject(c.Ignore), c.Result);
    // Names are refreshed exactly once whatever the outcome, also when the variable is silently
    // ignored.
    EXPECT_EQ(v.NamesSet, 1);
    if (*c.Message) {
      ASSERT_EQ(Messages.Requests.size(), 1u);
      EXPECT_EQ(Messages.Requests[0].Text, c.Message);
      EXPECT_EQ(Messages.Requests[0].Type, c.Type);
    } else {
      EXPECT_TRUE(Messages.Requests.empty());
    }
  }
  // RunMode is a global, so it goes back to 0 before the last check, where a plain TVariableInfo
  // counts as fitting.
  base::RunMode = 0;
  TVariableInfo fits(nullptr);
  EXPECT_EQ(fits.CompatibleWithCurrentObject(false), vwdNothing);
}

TEST_F(CompatibilityTest, ElementsAndBodiesByNameAndTheCorrectionDialog) {
  const struct {
    const char* Element;
    TVarWhatDo Reply;
    const char* Chosen;
    int RunMode;
    TVarWhatDo Result;
    int32_t Nr, ISubs;
    bool Ignored;
    size_t Questions;
  } cases[] = {
      {"Spring", vwdCancel, "", 0, vwdNothing, 3, 2, false, 0},        // found: no question
      {"Gone", vwdNothing, "Spring", 0, vwdNothing, 3, 2, false, 1},   // renamed in the dialog
      {"Gone", vwdIgnore, "", 0, vwdIgnore, 7, 5, true, 1},
      {"Gone", vwdRemove, "", 0, vwdRemove, 7, 5, false, 1},
      {"Gone", vwdCancel, "", 0, vwdCancel, 7, 5, false, 1},
      {"Gone", vwdNothing, "Spring", 2, vwdIgnore, 7, 5, false, 0},    // unattended: no dialog
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Element) + " " + std::to_string(int(c.Reply)));
    Questions.clear();
    base::RunMode = uint8_t(c.RunMode);
    Answer = {c.Reply, c.Chosen};
    TVariableInfo v(nullptr);
    v.v_ident = "F";
    // 7 and 5 differ from Spring's 3 and 2, so the checks below tell a resolved element from one
    // left as it was.
    v.v_nr = 7;
    v.v_isubs = 5;
    v.SetElementName(c.Element);
    v.BodyRefName = "Base";
    v.Body2Name = "Arm";
    EXPECT_EQ(v.CheckElementByName(9, false), c.Result);
    EXPECT_EQ(v.v_nr, c.Nr);
    EXPECT_EQ(v.v_isubs, c.ISubs);
    EXPECT_EQ(v.Ignored, c.Ignored);
    // Stops here on a wrong count, so Questions[0] is never read from an empty list.
    ASSERT_EQ(Questions.size(), c.Questions);
    if (c.Questions) {
      EXPECT_EQ(Questions[0], "9:The variable F refers to Gone, which the open model does not have.");
    }
    // Holds for the element found at once and for Gone, renamed to Spring by the dialog. In both,
    // the two body names are resolved to their indices as well.
    if (c.Result == vwdNothing) {
      EXPECT_EQ(v.ElementName(), "Spring");
      EXPECT_EQ(v.v_bdref, 1);
      EXPECT_EQ(v.v_body2, 4);
    }
  }
  base::RunMode = 0;
  // A body the model lacks, with the ignore flag: no question.
  Questions.clear();
  TVariableInfo v(nullptr);
  std::string body = "Wheel";
  int32_t index = 2, subs = 1;
  EXPECT_EQ(v.CheckBodyByName(body, index, subs, true), vwdIgnore);
  std::string none;
  // An unnamed body is accepted without a question, even with the ignore flag off.
  EXPECT_EQ(v.CheckBodyByName(none, index, subs, false), vwdNothing);
  EXPECT_TRUE(Questions.empty());
}

}  // namespace
