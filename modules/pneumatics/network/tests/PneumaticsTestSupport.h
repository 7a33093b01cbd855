#pragma once
// A clean pneumatics state per test: no systems, a fresh manager, the run
// services of the simulation put aside (the systems' clock is the test's),
// and the program messages captured (answered by a script).

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/ReadUtil.h"
#include "modules/pneumatics/network/PSManager.h"
#include "modules/pneumatics/network/PSRun.h"
#include "modules/pneumatics/network/PneumaticSystem.h"
#include "platform/Dialogs.h"

namespace zq::modules::pneumatics::testing {

class PneumaticsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PSList().clear();
    delete PSManager;
    PSManager = new TPSManager(nullptr);
    fSavedServices = RunServices();
    RunServices() = TPSRunServices{};
    RunServices().Error = [this](int Code) { Errors.push_back(Code); };
    fSavedHandler = platform::SetMessageHandler([this](const platform::TMessageRequest& R) {
      Messages.push_back(R.Text);
      platform::TMessageAnswer a;
      a.ModalResult = Answer;
      return a;
    });
  }
  void TearDown() override {
    platform::SetMessageHandler(fSavedHandler);
    RunServices() = fSavedServices;
    PSList().clear();
    delete PSManager;
    PSManager = nullptr;
  }

  // The lines of a text (CR LF or LF).
  static std::vector<std::string> LinesOf(const std::string& Text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < Text.size()) {
      size_t end = Text.find('\n', start);
      if (end == std::string::npos) end = Text.size();
      std::string l = Text.substr(start, end - start);
      if (!l.empty() && l.back() == '\r') l.pop_back();
      lines.push_back(l);
      start = end + 1;
    }
    return lines;
  }
  // The manager's record as one text, lines ended by CR LF.
  static std::string ManagerText() {
    std::vector<std::string> lines;
    Manager().SaveLines(lines);
    std::string s;
    for (const std::string& l : lines) s += l + "\r\n";
    return s;
  }
  // Reads Text (the header "with pneumatics;" first) into the manager.
  static int ReadManagerText(const std::string& Text) {
    auto reader = base::TReadUtil::CreateFromString(Text);
    std::string s;
    const int first = base::ReadSectionHeader(*reader, s);
    EXPECT_EQ(first, base::SectionKeywordIndex("pneumatics"));
    return Manager().ReadClassParameters(*reader, s);
  }

  std::vector<int> Errors;
  std::vector<std::string> Messages;
  int Answer = platform::mrOk;

 private:
  TPSRunServices fSavedServices;
  platform::TMessageHandler fSavedHandler;
};

// A system whose clock the test drives: Step advances the time by H, lets
// the system compute as a step's force evaluations do, and ends the step.
struct TSteppedSystem {
  TPneumaticSystem S;
  double t = 0, tprev = 0, h = 0;
  TSteppedSystem() {
    S.TreeTimes = [this] { return TPSStepTimes{t, tprev, h}; };
  }
  TPSRigidChamber& AddChamber(double V, double GaugePressure, double n) {
    S.RigidChamberList.push_back(std::make_unique<TPSRigidChamber>(&S));
    TPSRigidChamber& c = *S.RigidChamberList.back();
    c.SetVolume(V);
    c.Pressure0 = GaugePressure;
    c.n = n;
    return c;
  }
  TPSOrifice& AddOrifice(TPSCustomNode* A, TPSCustomNode* B, double DiameterMM) {
    S.OrificeList.push_back(std::make_unique<TPSOrifice>(&S));
    TPSOrifice& o = *S.OrificeList.back();
    o.fData = {DiameterMM, 1, 0.528};
    o.SetData(1, 1);
    o.SetNode(1, A);
    o.SetNode(2, B);
    return o;
  }
  void Start() { S.SimulationStart(true); }
  void Step(double H) {
    tprev = t;
    h = H;
    t += H;
    for (int i = 0; i < 3; ++i) S.Compute();
    S.SingleStepEnd();
  }
};

}  // namespace zq::modules::pneumatics::testing
