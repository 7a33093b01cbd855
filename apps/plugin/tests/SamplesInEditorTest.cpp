// Every shipped sample opens in the model editor of the library, as the
// host's open command opens a model, and every page of its tree shows
// without an error message.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "apps/plugin/Units.h"
#include "apps/plugin/tests/LibraryRegistry.h"
#include "model/object/ZQCustomObject.h"
#include "model/object/ZQMBSObject.h"
#include "base/LocalisedStrings.h"
#include "base/Startup.h"
#include "platform/Dialogs.h"
#include "platform/Registry.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"
#include "shell/editor/ZQWizardForm.h"
#include "shell/main/MainForm.h"

using namespace zq;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> SampleModels() {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(fs::path(ZQ_SOURCE_DIR) / "data" / "samples"))
    if (fs::exists(e.path() / "input.dat")) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class SamplesInEditor : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    Work = apps::testing::PrepareLibraryRegistry();
    // The person agreed once to the program's number separators.
    platform::TRegistry reg;
    if (reg.OpenKey(base::EditionKey, true)) reg.WriteInteger("SetDefaultSettings", 1);
    apps::StartupUnits();
    OldMessages = platform::SetMessageHandler([this](const platform::TMessageRequest& R) {
      Messages.push_back(R.Text);
      return platform::TMessageAnswer{platform::mrNo, false};
    });
  }
  void TearDown() override {
    ui::SetModalFormHandler(OldModal);
    platform::SetMessageHandler(OldMessages);
    apps::ShutdownUnits();
  }
  std::string Work;
  std::vector<std::string> Messages;
  platform::TMessageHandler OldMessages;
  ui::TModalFormHandler OldModal;
};

TEST_P(SamplesInEditor, OpensAndShowsEveryPageWithoutAnError) {
  const std::string name = GetParam();
  // A copy of the sample's folder: the editor must never write the sources.
  const fs::path dir = fs::path(Work) / "samples" / name;
  fs::create_directories(dir.parent_path());
  fs::copy(fs::path(ZQ_SOURCE_DIR) / "data" / "samples" / name, dir, fs::copy_options::recursive);
  const fs::path file = dir / "input.zqd";
  fs::rename(dir / "input.dat", file);

  auto model = std::make_unique<model::TZQMBSObject>();
  ASSERT_TRUE(model->ReadFromFile(file.string())) << (Messages.empty() ? std::string() : Messages.back());
  model->SetName(name);
  model->SetModified(false);
  EXPECT_TRUE(Messages.empty()) << "reading: " << Messages.front();
  Messages.clear();

  shell::TMainForm main(nullptr);
  int pages = 0;
  bool shown = false;
  OldModal = ui::SetModalFormHandler([&](ui::TCustomForm& Form) {
    auto* w = dynamic_cast<shell::TZQWizardForm*>(&Form);
    if (!w) return;
    shown = true;
    // Every node of the tree, as a person clicks through it.
    std::vector<ui::TTreeNode*> nodes{w->RootNode()};
    for (size_t i = 0; i < nodes.size(); ++i) {
      ui::TTreeNode* n = nodes[i];
      if (!n) continue;
      w->ObjectView->SetSelected(n);
      ++pages;
      for (int k = 0; k < n->Count(); ++k) nodes.push_back(n->Item(k));
    }
    if (auto* m = dynamic_cast<model::TZQMBSObject*>(w->WizardProject())) m->SetModified(false);
  });
  main.OpenFromCad(model.release());
  EXPECT_TRUE(shown);
  EXPECT_GT(pages, 10);
  // Drawing needs an OpenGL display, which the offscreen platform lacks:
  // the view says so, and that is no fault of the model.
  const std::string noDrawing = base::LocalisedStrings(916);
  for (const std::string& m : Messages)
    if (m != noDrawing) ADD_FAILURE() << name << ": " << m;
  EXPECT_EQ(model::OpenObjectList.Count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Shipped, SamplesInEditor, ::testing::ValuesIn(SampleModels()),
                         [](const ::testing::TestParamInfo<std::string>& I) { return I.param; });

}  // namespace
