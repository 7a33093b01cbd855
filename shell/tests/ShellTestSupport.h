#pragma once
// The shared start of the shell's tests: a clean program state with the
// shipped strings and the base body the models refer to.

#include "base/tests/BaseTestSupport.h"
#include "base/Startup.h"
#include "model/bodies/Body.h"
#include "platform/Registry.h"
#include "model/object/ZQMBSObject.h"
#include "shell/editor/ZQWizardForm.h"
#include "shell/main/MainForm.h"

#include <filesystem>
#include <memory>
#include <string>

namespace zq::testing {

class ShellTest : public BaseTest {
 protected:
  void SetUp() override {
    BaseTest::SetUp();
    LoadShippedStrings();
    // The user agreed once to the program's number separators: the main
    // window does not ask again.
    platform::TRegistry reg;
    if (reg.OpenKey(base::EditionKey, true)) reg.WriteInteger("SetDefaultSettings", 1);
    Base0.SetName("Base0");
    OldBase = model::Base0Body;
    model::Base0Body = &Base0;
  }
  void TearDown() override {
    model::Base0Body = OldBase;
    BaseTest::TearDown();
  }
  model::TBody Base0;
  model::TBody* OldBase = nullptr;
};

// A main window with a new model open in its editor W; the model is closed
// unsaved afterwards.
class EditorTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    Main = std::make_unique<shell::TMainForm>(nullptr);
    Model = Main->NewSimple();
    W = dynamic_cast<shell::TZQWizardForm*>(model::WizardFormList.Get(0));
    ASSERT_NE(W, nullptr);
  }
  void TearDown() override {
    if (Model) Model->SetModified(false);
    if (Main) Main->CloseAllModels();
    Main.reset();
    ShellTest::TearDown();
  }
  std::unique_ptr<shell::TMainForm> Main;
  model::TZQMBSObject* Model = nullptr;
  shell::TZQWizardForm* W = nullptr;
};

// The pendulum sample read into a new model of Main from a copy at
// <Dir>/PendulumModel/input.zqd, placed as an opened model is; null when it
// cannot be read.
inline model::TZQMBSObject* OpenPendulumSample(shell::TMainForm& Main, const std::string& Dir) {
  namespace fs = std::filesystem;
  const fs::path file = fs::path(Dir) / "PendulumModel" / "input.zqd";
  fs::create_directories(file.parent_path());
  fs::copy_file(fs::path(ZQ_SOURCE_DIR) / "data/samples/PendulumModel/input.dat", file,
                fs::copy_options::overwrite_existing);
  model::TZQMBSObject* m = Main.NewSimple();
  m->Clear();
  if (!m->ReadFromFile(file.string())) return nullptr;
  m->CalcTree(false);
  m->CalcSystemPosition(false, nullptr);
  return m;
}

}  // namespace zq::testing
