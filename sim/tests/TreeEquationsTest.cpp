#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "platform/Dialogs.h"
#include "sim/forcelaws/SubsLibraryCalls.h"
#include "sim/integration/eom/TreeEquations.h"
#include "sim/tests/EomFixtures.h"

using namespace zq;
using namespace zq::sim;
using namespace zq::sim::testing;

namespace {

// Four subsystems with a library routine table standing in for their
// equations libraries; messages are collected.
struct TLibraryTree {
  TLibraryTree() : F({2, 2, 2, 2}) {
    EXPECT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
    previous = platform::SetMessageHandler([this](const platform::TMessageRequest& r) {
      Messages.push_back(r.Text);
      return platform::TMessageAnswer{platform::mrOk, false};
    });
    SimulationModelName = "crane";
    F.Tree().DataSource = &Data;
  }
  ~TLibraryTree() {
    platform::SetMessageHandler(previous);
    SubsLibraryRoutines = TSubsLibraryRoutines{};
    SimulationModelName.clear();
    base::FreeLocalisedStrings();
  }
  TEomTreeFixture F;
  CommonDataRec Data;
  std::vector<std::string> Messages;
  platform::TMessageHandler previous;
};

}  // namespace

// A failing library of one subsystem is reported at once with its code and
// the others are still evaluated.
TEST(TreeEquations, LibraryFailuresAreReportedAndTheLoopGoesOn) {
  struct Case {
    int Status;          // what the equations routine of subsystem 2 returns
    bool Throws;         // its equations routine raises
    bool ParCalcThrows;  // its parameter routine raises
    int Code;
    std::string Detail;
  };
  const Case cases[] = {
      {-1, false, false, 220, "ForceFuncCalc"},
      {-2, false, false, 220, "TimeFuncCalc"},
      {2, true, false, 222, "Alcrane"},
      {2, false, true, 221, "craneC"},
  };
  for (const Case& c : cases) {
    TLibraryTree L;
    L.Data.KinemCalculation = 1;
    SimulationErrorCode = 0;
    std::vector<int> evaluated, parameters;
    SubsLibraryRoutines.ParCalc = [&](double, int s, const std::vector<double>&) {
      parameters.push_back(s);
      if (s == 2 && c.ParCalcThrows) throw std::runtime_error("par");
    };
    SubsLibraryRoutines.AllCalc = [&](numerics::VectRPtr, numerics::VectRPtr, int s, double, double) {
      evaluated.push_back(s);
      if (s == 2 && c.Throws) throw std::runtime_error("eq");
      return s == 2 ? c.Status : s;
    };
    ComputeTreeEquations(true, 1);
    EXPECT_EQ(SimulationErrorCode, c.Code) << c.Detail;
    ASSERT_EQ(L.Messages.size(), 1u) << c.Detail;
    EXPECT_NE(L.Messages[0].find(c.Detail), std::string::npos) << L.Messages[0];
    EXPECT_EQ(evaluated, (std::vector<int>{1, 2, 3, 4})) << c.Detail;
    EXPECT_EQ(parameters, (std::vector<int>{1, 2, 3, 4})) << c.Detail;
  }
}

// The equations read the predicted or the current state, with the tree's
// weights; the acceleration predictor is handed over zeroed; the parameter
// routines run only when the data source asks for the kinematics.
TEST(TreeEquations, EquationsReadTheChosenStateAndWeights) {
  TLibraryTree L;
  L.F.Tree().Set_GAlpha(0.5);
  L.F.Tree().Set_GAlpha2(0.25);
  L.F.Tree().SetTime(1.5);
  SubsIdentifierValues = {{}, {7.0}, {}, {}, {}};
  int parCalls = 0;
  SubsLibraryRoutines.ParCalc = [&](double t, int s, const std::vector<double>& v) {
    ++parCalls;
    EXPECT_EQ(t, 1.5);
    if (s == 1) EXPECT_EQ(v, std::vector<double>{7.0});
  };
  for (bool predicted : {true, false}) {
    std::vector<numerics::VectRPtr> seen;
    SubsLibraryRoutines.AllCalc = [&](numerics::VectRPtr x, numerics::VectRPtr, int s, double a, double a2) {
      EXPECT_EQ(a, 0.5);
      EXPECT_EQ(a2, 0.25);
      EXPECT_EQ(L.Data.APredVector, L.F.Sub(s).IntegrSet.accVec);
      EXPECT_EQ(L.F.Sub(s).IntegrSet.accVec[1], 0);
      seen.push_back(x);
      return s;
    };
    for (int s = 1; s <= 4; ++s) L.F.Sub(s).IntegrSet.accVec[1] = 3;
    L.Data.KinemCalculation = predicted ? 1 : 0;
    ComputeTreeEquations(predicted, 1);
    for (int s = 1; s <= 4; ++s)
      EXPECT_EQ(seen[size_t(s - 1)], predicted ? L.F.Sub(s).IntegrSet.pred_[1] : L.F.Sub(s).xss[1]);
  }
  EXPECT_EQ(parCalls, 4);
  EXPECT_TRUE(L.Messages.empty());
  SubsIdentifierValues.clear();
}

// The run-wide calls reach every subsystem in global order; the user
// routine's result is not used and its exceptions pass to the caller.
TEST(TreeEquations, RunWideCalls) {
  TLibraryTree L;
  for (int s = 1; s <= 4; ++s) L.F.Sub(s).sTime = 0.1 * s;
  std::vector<double> times;
  SubsLibraryRoutines.ParCalc = [&](double t, int, const std::vector<double>&) { times.push_back(t); };
  ParCalcAllSubsystems();
  EXPECT_EQ(times, (std::vector<double>{0.1, 0.2, 0.30000000000000004, 0.4}));
  std::vector<int> codes;
  SubsLibraryRoutines.UserCalc = [&](numerics::VectRPtr x, numerics::VectRPtr, numerics::VectRPtr a, int s, int code) {
    EXPECT_EQ(x, L.F.Sub(s).xss[1]);
    EXPECT_FALSE(a);
    codes.push_back(s * 1000 + code);
    return 1100;
  };
  UserCalcAllSubsystems(false, 80);
  EXPECT_EQ(codes, (std::vector<int>{1080, 2080, 3080, 4080}));
  SubsLibraryRoutines.UserCalc = [&](numerics::VectRPtr x, numerics::VectRPtr, numerics::VectRPtr a, int s, int) {
    EXPECT_EQ(x, L.F.Sub(s).IntegrSet.pred_[1]);
    EXPECT_EQ(a, L.F.Sub(s).IntegrSet.dx[3]);
    if (s == 3) throw std::runtime_error("user");
    return 0;
  };
  EXPECT_THROW(UserCalcAllSubsystems(true, 1), std::runtime_error);
  int asked = 0;
  SubsLibraryRoutines.HasIdentifiers = [&](int) { return ++asked > 0; };
  IdentifiersAllSubsystems();
  EXPECT_EQ(asked, 4);
}
