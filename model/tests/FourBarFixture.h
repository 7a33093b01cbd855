#pragma once
// A test that works on the four-bar of FourBarModel.h opened from a model
// folder of its own: the program's strings, the global bodies, the messages
// shown (answered with Answer where Yes is offered, else OK), the model and
// the closed forms on its joints.

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "base/LocalisedStrings.h"
#include "model/joints/Joint.h"
#include "model/object/ZQMBSObject.h"
#include "model/tests/FourBarModel.h"
#include "model/tests/GlobalBodiesFixture.h"
#include "model/tests/ModelFileHelpers.h"
#include "platform/Dialogs.h"

namespace zq::modeltests {

class TFourBarFixture : public ::testing::Test, protected TGlobalBodies {
 protected:
  void SetUp() override {
    ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
    std::random_device rd;
    Root = std::filesystem::temp_directory_path() / ("zq_fourbar_" + std::to_string(rd()));
    std::filesystem::create_directories(Root);
    OldHandler = platform::SetMessageHandler([this](const platform::TMessageRequest& r) {
      Shown.push_back(r.Text);
      platform::TMessageAnswer a;
      a.ModalResult = r.Buttons.Contains(platform::mbYes) ? Answer : platform::mrOk;
      return a;
    });
  }
  void TearDown() override {
    platform::SetMessageHandler(OldHandler);
    std::error_code ec;
    std::filesystem::remove_all(Root, ec);
  }
  // The four-bar at crank angle Theta2 (its coupler joint 10 degrees off),
  // with Extra records before the end, read into Model.
  bool Open(double Theta2, const std::string& Extra = {}) {
    std::string text = FourBar.Text(Theta2, 10);
    text.insert(text.rfind("with end;"), Extra);
    model::filetests::Put(Root / "FourBar" / "input.dat", model::filetests::Crlf(text));
    if (!Model.ReadFromFile((Root / "FourBar").string())) return false;
    Model.CalcSystemPosition(false, nullptr);
    Shown.clear();  // the question before reading into the model
    return true;
  }
  model::TJoint* Joint(const std::string& Name) {
    for (int32_t i = 0; i < Model.JointList.Count(); ++i)
      if (Model.JointList[i]->Name() == Name) return Model.JointList[i];
    return nullptr;
  }
  double Angle(const std::string& Name) { return Joint(Name)->GetCoordinate(0); }
  // Freudenstein's equation on the model's crank and rocker angles.
  double Loop() { return FourBar.Freudenstein(Angle("CrankPivot"), Angle("RockerPivot")); }
  std::string Text(int N) { return base::LocalisedStrings(N); }
  std::string AllShown() const {
    std::string s;
    for (const std::string& t : Shown) s += t + "\n";
    return s;
  }

  const TFourBar FourBar{};
  model::TZQMBSObject Model;
  std::filesystem::path Root;
  platform::TMessageHandler OldHandler;
  std::vector<std::string> Shown;
  platform::TModalResult Answer = platform::mrYes;
};

}  // namespace zq::modeltests
