// A contact element made in the model editor: added through the editor's
// add command, its kind chosen in the type combo, its points typed into the
// points-plane form and picked through the view's pick entries, saved with
// the model and read back.
#include <gtest/gtest.h>

#include <filesystem>

#include "forms/contacts/ContactForms.h"
#include "model/bodies/Body.h"
#include "model/forces/ContactForce.h"
#include "model/forces/ContactPoints.h"
#include "model/object/ZQMBSObject.h"
#include "platform/FileDialogs.h"
#include "platform/ui/Grids.h"
#include "platform/ui/testing/UiTesting.h"
#include "shell/editor/ZQWizardForm.h"
#include "shell/main/MainForm.h"
#include "shell/tests/ShellTestSupport.h"

using namespace zq;
using namespace zq::shell;
namespace fs = std::filesystem;

namespace {

class ContactEditor : public zq::testing::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    OldDialogs = platform::SetFileDialogHandler([](const platform::TFileDialogRequest&) {
      return platform::TFileDialogAnswer{};
    });
  }
  void TearDown() override {
    ui::SetModalFormHandler(OldModal);
    platform::SetFileDialogHandler(OldDialogs);
    ShellTest::TearDown();
  }
  ui::TModalFormHandler OldModal;
  platform::TFileDialogHandler OldDialogs;
};

TEST_F(ContactEditor, APointsPlaneContactAddedInTheEditorIsSavedWithItsPoints) {
  TMainForm main(nullptr);
  OldModal = ui::SetModalFormHandler([&](ui::TCustomForm& Form) {
    auto* w = dynamic_cast<TZQWizardForm*>(&Form);
    ASSERT_NE(w, nullptr);
    auto* m = dynamic_cast<model::TZQMBSObject*>(w->WizardProject());
    ASSERT_NE(m, nullptr);
    w->AddElementFromMenu(zkContactForces);
    auto* page = dynamic_cast<forms::TCFrcForm*>(w->DataFormSet[zkContactForces]);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(m->CFrcList.Count(), 1);
    model::TContFrc* contact = m->CFrcList[0];
    EXPECT_EQ(page->cData(), contact);
    // The first kind of the new element is taken without a question.
    Messages.Requests.clear();
    page->cbElementTypeEx->SelectByUser(model::ckPlanePoint);
    EXPECT_TRUE(Messages.Requests.empty());
    auto* kind = dynamic_cast<forms::TcPlanePointForm*>(page->CurrentForm);
    ASSERT_NE(kind, nullptr);
    const char* points[4][3] = {{"0", "0", "-0.5"}, {"0.1", "0", "-0.5"}, {"0.1", "0.1", "-0.5"}, {"0", "0.1", "0.5*2"}};
    for (const auto& p : points) {
      kind->btnAddClick(nullptr);
      const int row = kind->StringGrid->RowCount() - 1;
      for (int c = 0; c < 3; ++c) kind->StringGrid->SetCells(c, row, p[c]);
      kind->ApplyConstStringGridData();
    }
    ASSERT_EQ(static_cast<model::TContPlanePoint*>(contact->CFrcData())->Points.Count(), 4);
    EXPECT_TRUE(m->Modified());
    // A surface pick through the view's entry on the first body adds a
    // fifth point, which the next pick's answer removes again.
    page->SetBody(m->BodyList[0], 1);
    kind->tbtnFromImage2->Click();
    EXPECT_TRUE(w->PickSurfaceInView(new model::TVisualPoint(numerics::TVector3(1, 2, 3), m->BodyList[0])));
    ASSERT_EQ(static_cast<model::TContPlanePoint*>(contact->CFrcData())->Points.Count(), 5);
    kind->tbtnFromImage2->Click();
    EXPECT_FALSE(w->PickSurfaceInView(new model::TVisualPoint(numerics::TVector3(1, 2, 3), m->BodyList[0])));
    kind->btnDeleteClick(nullptr);
    ui::testing::RenderToPng(*w, "editor_contact_page");
    Messages.Requests.clear();
    Messages.Answers.assign(1, {platform::mrYes, false});
    Form.Close();
  });
  model::TZQMBSObject* opened = nullptr;
  {
    const fs::path file = fs::path(Home.Dir) / "PendulumModel" / "input.zqd";
    fs::create_directories(file.parent_path());
    fs::copy_file(fs::path(ZQ_SOURCE_DIR) / "data/samples/PendulumModel/input.dat", file,
                  fs::copy_options::overwrite_existing);
    auto m = std::make_unique<model::TZQMBSObject>();
    ASSERT_TRUE(m->ReadFromFile(file.string()));
    m->SetName("PendulumModel");
    m->SetModified(false);
    opened = m.get();
    main.OpenFromCad(m.release());
  }
  (void)opened;
  model::TZQMBSObject back;
  ASSERT_TRUE(back.ReadFromFile((fs::path(Home.Dir) / "PendulumModel" / "input.zqd").string()));
  ASSERT_EQ(back.CFrcList.Count(), 1);
  const std::string record = back.CFrcList[0]->SaveAsString();
  EXPECT_NE(record.find("with cfrc"), std::string::npos) << record;
  auto* data = dynamic_cast<model::TContPlanePoint*>(back.CFrcList[0]->CFrcData());
  ASSERT_NE(data, nullptr) << record;
  ASSERT_EQ(data->Points.Count(), 4) << record;
  EXPECT_EQ(data->Points[1]->GetPoint(1), "0.1");
  EXPECT_EQ(data->Points[2]->GetPoint(2), "0.1");
  EXPECT_EQ(data->Points[3]->GetPoint(3), "0.5*2");
  EXPECT_EQ(data->Points[0]->GetPoint(3), "-0.5");
}

}  // namespace
