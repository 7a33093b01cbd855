// The go-to commands of the editor's pages: a page's button or menu item
// opens another group's page, which replaces the page whose control was
// clicked while that control's handler is still running.
#include <gtest/gtest.h>

#include "forms/TwoBodyForm.h"
#include "forms/bodies/BodyForm.h"
#include "forms/bodies/RigidBodyForm.h"
#include "forms/joints/JointForm.h"
#include "model/bodies/Body.h"
#include "model/joints/Joint.h"
#include "model/object/ModelGraphicObject.h"
#include "model/object/ZQMBSObject.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "shell/editor/ObjParamForm.h"
#include "shell/editor/ZQWizardForm.h"
#include "shell/main/MainForm.h"
#include "shell/tests/ShellTestSupport.h"

using namespace zq;
using namespace zq::shell;

namespace {

class PageNavigation : public zq::testing::EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    if (HasFatalFailure()) return;
    // A picture, a body that shows it and a joint from the ground to the body.
    auto* go = new model::TModelGraphicObject(Model);
    go->SetName("Picture");
    Model->GOList.Add(go);
    Link = Model->AddBody("Link");
    Link->SetGOIndex(0);
    Pivot = Model->AddJoint("Pivot");
    Pivot->SetBody1(Model->BodyList[0]);
    Pivot->SetBody2(Link);
    Pivot->SetGOIndex(0);
    Model->SetModified(false);
    W->ReplaceAllData();
  }
  ui::TTreeNode* Node(int Group, int Index) const { return W->GroupNode(Group)->Item(Index); }
  // The pages' pop-up menus are not shown: the test clicks their items.
  forms::TJointForm* ShowJoint() {
    W->ObjectView->SetSelected(Node(zkJoints, 0));
    auto* page = dynamic_cast<forms::TJointForm*>(W->DataFormSet[zkJoints]);
    if (page) page->OnPopupMenu = [](ui::TPopupMenu*) {};
    return page;
  }
  forms::TBodyForm* ShowBody() {
    W->ObjectView->SetSelected(Node(zkBodies, W->GroupNode(zkBodies)->Count() - 1));
    auto* page = dynamic_cast<forms::TBodyForm*>(W->DataFormSet[zkBodies]);
    if (page) page->OnPopupMenu = [](ui::TPopupMenu*) {};
    return page;
  }
  // The picture's page is open and shows it.
  void ExpectPicturePage() const {
    EXPECT_EQ(W->WActiveTab(), zkGraphicObjects);
    EXPECT_EQ(W->ObjectView->Selected(), Node(zkGraphicObjects, 0));
    EXPECT_NE(W->DataFormSet[zkGraphicObjects], nullptr);
  }

  model::TBody* Link = nullptr;
  model::TJoint* Pivot = nullptr;
};

TEST_F(PageNavigation, TheJointPagesMenusOpenThePictureAndTheBody) {
  forms::TJointForm* page = ShowJoint();
  ASSERT_NE(page, nullptr);
  page->puGOPopup(page->puGO);
  ASSERT_TRUE(page->miToGO->Enabled());
  page->miToGO->Click();
  ExpectPicturePage();

  page = ShowJoint();
  ASSERT_NE(page, nullptr);
  page->ceBody1MouseDown(page->ceBody2, ui::mbRight, {}, 0, 0);
  page->miGoToBody->Click();
  EXPECT_EQ(W->WActiveTab(), zkBodies);
  EXPECT_EQ(W->ObjectView->Selected(), Node(zkBodies, Model->BodyList.IndexOf(Link)));
  EXPECT_NE(W->DataFormSet[zkBodies], nullptr);
}

TEST_F(PageNavigation, TheBodyPagesPictureButtonAndMenuOpenThePicture) {
  forms::TBodyForm* page = ShowBody();
  ASSERT_NE(page, nullptr);
  ASSERT_NE(page->BodyDataForm(), nullptr);
  page->BodyDataForm()->btnGO->Click();
  ExpectPicturePage();

  page = ShowBody();
  ASSERT_NE(page, nullptr);
  page->miGO->Click();
  ExpectPicturePage();

  // The menu of the elements attached to the body goes to the joint.
  page = ShowBody();
  ASSERT_NE(page, nullptr);
  ASSERT_GE(page->miJoints->Count(), 1);
  page->miJoints->Items(0)->Click();
  EXPECT_EQ(W->WActiveTab(), zkJoints);
  EXPECT_EQ(W->ObjectView->Selected(), Node(zkJoints, 0));
}

TEST_F(PageNavigation, TheModelPagesMenuOpensTheScenePicture) {
  Model->SetSceneID(0);
  W->ObjectView->SetSelected(Node(zkBodies, 0));
  W->ObjectView->SetSelected(W->RootNode());
  auto* page = dynamic_cast<TObjParamForm*>(W->DataFormSet[zkObject]);
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->comboGO->ItemIndex(), 1);
  page->puGOPopup(page->puGO);
  ASSERT_TRUE(page->miToGO->Enabled());
  page->miToGO->Click();
  ExpectPicturePage();
  // The page that asked goes once the event loop runs; the window goes on.
  ui::Application().ProcessMessages();
  W->ObjectView->SetSelected(W->RootNode());
  EXPECT_NE(W->DataFormSet[zkObject], nullptr);
}

}  // namespace
