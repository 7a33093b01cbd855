// The model editor's pages on a screen of the test's own (Xvfb, openbox):
// the pages in the inspector dock are audited as the X server shows them,
// and the screen is grabbed (build/apps/formaudit/ui_shots/screen_*.png)
// for a person to look at. Without Xvfb, openbox or ImageMagick the tests
// skip.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/ui/BaseWindows.h"
#include "cad/windows/CadWizardForm.h"
#include "cad/windows/tests/CadWindowsTestSupport.h"
#include "forms/DataForm.h"
#include "forms/TwoBodyForm.h"
#include "forms/forces/SFrcForm.h"
#include "forms/forces/SFrcTypeForms.h"
#include "graphics/GraphicObject.h"
#include "platform/Dialogs.h"
#include "platform/ui/testing/LayoutAudit.h"
#include "platform/ui/testing/RealDisplay.h"
#include "platform/ui/testing/UiTesting.h"
#include "shell/editor/ToolWindows.h"
#include "shell/editor/ZQWizardForm.h"
#include "shell/main/MainForm.h"
#include "shell/tests/ShellTestSupport.h"

using namespace zq;
namespace uit = zq::ui::testing;

namespace {

// Stays null unless main has started the screen. Null means skip, so SetUp and TearDown both ask
// it before they touch anything else.
uit::TRealDisplay* gDisplay = nullptr;
// The reason a start failed, handed to Start by main and printed with each skipped test.
std::string gWhy;

// Holds the whole editor for one test: a main form, a sample model and the editor between them.
// SetUp makes the main form, Open adds the other two, and TearDown takes them apart in an order
// that leaves no one pointing at a deleted neighbour.
class FormsOnScreen : public zq::testing::ShellTest {
 protected:
  void SetUp() override {
    // The skip returns from SetUp before the base class is set up. GoogleTest still calls TearDown
    // afterwards, which is why that method has the same check.
    if (!gDisplay) GTEST_SKIP() << "no screen of the test's own: " << gWhy;
    ShellTest::SetUp();
    base::InstallBaseWindows();
    graphics::InstallModelGraphicObjects();
    Main = std::make_unique<shell::TMainForm>(nullptr);
  }
  void Open(const std::string& Sample) {
    Model = cad::cadtest::ReadSampleCadModel(Home.Dir, Sample, Sample);
    ASSERT_NE(Model, nullptr);
    Wizard = new cad::TCadWizardForm(Main.get());
    // Lends the main form's menu and control bar to the editor. TearDown has to take the bar back.
    Wizard->HostMainWindow(*Main->MainMenu, Main->ControlBarMain);
    Wizard->SetWizardProject(Model.get());
    Wizard->SetBounds(20, 20, 1100, 760);
    Wizard->Show();
    ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return Wizard->Widget()->isVisible(); }, 3000));
    // The condition never holds, so this is a plain pause for the whole 300, and its result is of
    // no interest.
    uit::TRealDisplay::WaitFor([] { return false; }, 300);
  }
  void TearDown() override {
    if (!gDisplay) return;
    // The bar belongs to the main form but sits in the editor. It goes back first, so that
    // deleting the editor does not take it along.
    if (Main) Main->ControlBarMain->SetParent(Main.get());
    if (Wizard) {
      // The model is let go while it still exists; Model itself is freed further down.
      Wizard->SetWizardProject(nullptr);
      delete Wizard;
    }
    Main.reset();
    Model.reset();
    ShellTest::TearDown();
  }
  // Chooses the group's first element, lets the screen settle, grabs it
  // and audits the inspector.
  std::vector<uit::TLayoutOffence> ShowFirst(int Group, const std::string& Shot) {
    // Item(0) needs a group with at least one element, so the caller picks a sample that has one
    // or adds it first.
    Wizard->ObjectView->SetSelected(Wizard->GroupNode(Group)->Item(0));
    uit::TRealDisplay::WaitFor([] { return false; }, 300);
    // Grabbed before the audit, which goes through the pages, so the picture shows the page as the
    // selection brought it up.
    uit::SaveShot(gDisplay->Grab(), Shot);
    return uit::AuditEveryPage(*Wizard->InspectorForm);
  }
  std::unique_ptr<shell::TMainForm> Main;
  std::unique_ptr<cad::TZQCADObject> Model;
  cad::TCadWizardForm* Wizard = nullptr;
};

TEST_F(FormsOnScreen, TheBodyAndJointPagesShowWholeInTheInspector) {
  Open("PendulumModel");
  const auto body = ShowFirst(shell::zkBodies, "screen_editor_body");
  EXPECT_TRUE(body.empty()) << uit::DescribeOffences(body);
  const auto joint = ShowFirst(shell::zkJoints, "screen_editor_joint");
  EXPECT_TRUE(joint.empty()) << uit::DescribeOffences(joint);
}

TEST_F(FormsOnScreen, TheSpringsAttachmentPointsAndBodyPickerShowWhole) {
  Open("CrankSliderSpringModel");
  const auto spring = ShowFirst(shell::zkBipolarForces, "screen_editor_spring");
  EXPECT_TRUE(spring.empty()) << uit::DescribeOffences(spring);
  auto* page = dynamic_cast<forms::TTwoBodyForm*>(Wizard->DataFormSet[shell::zkBipolarForces]);
  ASSERT_NE(page, nullptr);
  // The button's handler is called directly with the button as sender; no mouse is involved.
  page->ceBody1ButtonClick(page->ceBody1);
  ASSERT_NE(page->BodyList, nullptr);
  uit::TRealDisplay::WaitFor([&] { return page->BodyList->Showing(); }, 2000);
  uit::TRealDisplay::WaitFor([] { return false; }, 300);
  uit::SaveShot(gDisplay->Grab(), "screen_editor_body_picker");
  // The list must be no narrower than the field it opens for: with a field 180 wide, a list of 180
  // passes and one of 179 fails.
  EXPECT_GE(page->BodyList->Width(), page->ceBody1->Width());
}

// The kind pages a person reaches from a special force (the cam with its
// piston page, the combined friction) and the linear force, each in the
// dock as the screen shows it.
TEST_F(FormsOnScreen, TheCamFrictionAndLinearForcePagesShowWholeInTheDock) {
  Open("CrankSliderSpringModel");
  // A change of kind is confirmed with Yes.
  platform::TMessageHandler old = platform::SetMessageHandler([](const platform::TMessageRequest& r) {
    // A message without a Yes button gets the result that dismisses it, so no box waits for a
    // person.
    const bool yes = r.Buttons.Contains(platform::mbYes);
    return platform::TMessageAnswer{yes ? int(platform::mrYes) : platform::DismissResult(r.Buttons), false};
  });
  const auto settle = [] { uit::TRealDisplay::WaitFor([] { return false; }, 300); };
  // The group's first element, added when the group has none.
  const auto first = [&](int Group) {
    // The group's tab comes first, because ActiveListForm below is asked for the list to add to.
    Wizard->SetWActiveTab(Group);
    settle();
    if (Wizard->GroupNode(Group)->Count() == 0) {
      Wizard->ActiveListForm()->btnAddClick(nullptr);
      // The tree has to learn of the added element before Item(0) is asked for.
      Wizard->RefreshElementTree();
    }
    Wizard->ObjectView->SetSelected(Wizard->GroupNode(Group)->Item(0));
    settle();
  };
  first(shell::zkSpecialForces);
  auto* special = dynamic_cast<forms::TsFrcForm*>(Wizard->DataFormSet[shell::zkSpecialForces]);
  ASSERT_NE(special, nullptr);
  const auto kind = [&](const std::string& Caption, const std::string& Shot) {
    // IndexOf gives a negative index for a caption the list lacks, and the test then names that
    // caption.
    const int i = special->cbElementTypeEx->Items().IndexOf(Caption);
    ASSERT_GE(i, 0) << Caption;
    special->cbElementTypeEx->SelectByUser(i);
    settle();
    uit::SaveShot(gDisplay->Grab(), Shot);
    const auto offences = uit::AuditEveryPage(*Wizard->InspectorForm);
    EXPECT_TRUE(offences.empty()) << Caption << ":\n" << uit::DescribeOffences(offences);
  };
  kind("Cam", "screen_editor_cam");
  // Looked up after the kind has been switched to the cam.
  auto* cam = dynamic_cast<forms::TCamForm*>(special->FindComponent("CamForm"));
  ASSERT_NE(cam, nullptr);
  cam->PageControl1->SetActivePage(cam->tsPiston);
  settle();
  uit::SaveShot(gDisplay->Grab(), "screen_editor_cam_piston");
  kind("Combined friction", "screen_editor_friction");
  first(shell::zkLinearForces);
  uit::SaveShot(gDisplay->Grab(), "screen_editor_linear_force");
  const auto linear = uit::AuditEveryPage(*Wizard->InspectorForm);
  EXPECT_TRUE(linear.empty()) << uit::DescribeOffences(linear);
  // Puts back the handler that SetMessageHandler returned, so later tests do not get the Yes
  // answers.
  platform::SetMessageHandler(old);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Listing the tests needs no screen, so it ends before one is started.
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  // Static, so that the object gDisplay points to outlives every test.
  static uit::TRealDisplay display;
  if (display.Start(gWhy)) gDisplay = &display;
  // Comes after the start of the screen, so that the windowing layer finds it there.
  ui::InitWindowingLayer();
  return RUN_ALL_TESTS();
}
