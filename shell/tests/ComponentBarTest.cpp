// The component bar of the main window: tabs of the current kind's lists,
// buttons made once and reused, adding a component at once or by a drag
// into the editor's view, the list window and the drag messages.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/Startup.h"
#include "graphics/GraphicElement.h"
#include "graphics/GraphicObject.h"
#include "model/bodies/Body.h"
#include "model/elements/DyxInp.h"
#include "model/object/ZQMBSObject.h"
#include "shell/editor/ToolWindows.h"
#include "shell/editor/ZQWizardForm.h"
#include "shell/main/ElementClipboard.h"
#include "shell/main/MainForm.h"
#include "platform/ui/Responder.h"
#include "platform/ui/testing/UiTesting.h"
#include "shell/tests/ComponentTestSupport.h"
#include "views/SaveAnimationWindow.h"

namespace zq::testing {
namespace {

namespace fs = std::filesystem;
using namespace zq::shell;

class ComponentBarTest : public ComponentFolderTest {
 protected:
  void SetUp() override {
    ComponentFolderTest::SetUp();
    // A body component and a whole-model component, made as the copy
    // commands make them.
    model::TZQMBSObject scratch;
    scratch.AddGround("Ground");
    scratch.AddBody("wheel");
    Write(Ruda / "wheel.zqd", ElementCopyText(scratch, *scratch.BodyList[scratch.BodyList.Count() - 1], true));
    Write(Ruda / "whole.zqd", ModelComponentText(scratch));
    model::TZQMBSObject empty;
    Write(Ruda / "empty.zqd", ModelComponentText(empty));
    Write(fs::path(W) / "components" / "lib.zqc",
          "with clist; name=\"Bodies\";\n"
          "  with zqcomponent; name=\"wheel\";\n    path=\"wheel.zqd\";\n    hint=\"Wheel\";\n"
          "  with zqcomponent; name=\"lost\";\n    path=\"lost.zqd\";\n    hint=\"Lost\";\n"
          "  with zqcomponent; name=\"whole\";\n    path=\"whole.zqd\";\n    hint=\"\";\n"
          "  with zqcomponent; name=\"empty\";\n    path=\"empty.zqd\";\n    hint=\"Empty\";\n"
          "with clist; name=\"Gone\";\n"
          "  with zqcomponent; name=\"g\";\n    path=\"gone.zqd\";\n    hint=\"\";\n"
          "with clist; name=\"One\";\n"
          "  with zqcomponent; name=\"wheel\";\n    path=\"wheel.zqd\";\n    hint=\"Wheel again\";\n");
    Libs.Add(W + "/components/lib.zqc");
    OldLibs = model::ComponentLibraryLists[0];
    OldEsLibs = model::ComponentLibraryLists[1];
  }
  void TearDown() override {
    model::ComponentLibraryLists[0] = OldLibs;
    model::ComponentLibraryLists[1] = OldEsLibs;
    ComponentFolderTest::TearDown();
  }
  static void Write(const fs::path& File, const std::string& Text) { std::ofstream(File, std::ios::binary) << Text; }
  // The main window with the test's library as the multibody libraries.
  void UseLibraries(TMainForm& Main) {
    model::ComponentLibraryLists[0] = &Libs;
    Main.ReadLibraries(zqotMBS);
  }
  static std::string BodyText(model::TZQMBSObject& M, const std::string& Name) {
    for (model::TBody* b : M.BodyList)
      if (b->Name() == Name) return b->SaveAsString();
    return {};
  }
  int VisibleButtons(TMainForm& Main) {
    int n = 0;
    for (ui::TSpeedButton* b : Main.cButtons) n += b->Visible();
    return n;
  }
  TStringList Libs;
  TStringList* OldLibs = nullptr;
  TStringList* OldEsLibs = nullptr;
};


TEST_F(ComponentBarTest, TabsFollowTheMultibodyModelAndButtonsAreReused) {
  TMainForm main(nullptr);
  UseLibraries(main);
  EXPECT_FALSE(main.ZQComponents->Visible());
  main.btnCompListClick();
  ASSERT_NE(main.CompListForm, nullptr);
  EXPECT_EQ(main.CompListForm->TreeView->Count(), 0);

  main.NewSimple();
  ASSERT_EQ(main.zqotCurrent(), zqotMBS);
  EXPECT_TRUE(main.ZQComponents->Visible());
  // The list without any model file is no tab; the lost component no button.
  ASSERT_EQ(main.ZQComponents->Tabs().Count(), 2);
  EXPECT_EQ(main.ZQComponents->Tabs()[0], "Bodies");
  EXPECT_EQ(main.ZQComponents->Tabs()[1], "One");
  ASSERT_EQ(main.cButtons.size(), 3u);
  EXPECT_EQ(VisibleButtons(main), 3);
  EXPECT_EQ(main.cButtons[0]->Hint(), "Wheel");
  EXPECT_EQ(main.cButtons[2]->Hint(), "Empty");

  ASSERT_TRUE(main.ZQComponents->SelectTabByUser(1));
  EXPECT_EQ(main.cButtons.size(), 3u);
  EXPECT_EQ(VisibleButtons(main), 1);
  EXPECT_EQ(main.cButtons[0]->Hint(), "Wheel again");
  EXPECT_EQ(main.ZQComponents->Tag, 1);
  ui::TSpeedButton* first = main.cButtons[0];
  ASSERT_TRUE(main.ZQComponents->SelectTabByUser(0));
  EXPECT_EQ(main.cButtons.size(), 3u);
  EXPECT_EQ(main.cButtons[0], first);
  EXPECT_EQ(VisibleButtons(main), 3);

  // The list window got the library: titles by hint, else by name.
  ASSERT_EQ(main.CompListForm->TreeView->Count(), 2);
  ui::TTreeNode* bodies = main.CompListForm->TreeView->Roots(0);
  ASSERT_EQ(bodies->Count(), 3);
  EXPECT_EQ(bodies->Item(0)->Text(), "Wheel");
  EXPECT_EQ(bodies->Item(1)->Text(), "whole");
  bodies->SetExpanded(true);
  main.CompListForm->SetClientSize(260, 220);
  EXPECT_FALSE(ui::testing::RenderToPng(*main.CompListForm, "CompListForm").empty());
  main.SetClientWidth(1900);
  main.Show();
  EXPECT_FALSE(ui::testing::RenderToPng(main, "ComponentBarTwoTabs").empty());
  // The command does nothing while the window is open.
  TCompListForm* list = main.CompListForm;
  main.btnCompListClick();
  EXPECT_EQ(main.CompListForm, list);
  main.CloseAllModels();
  EXPECT_FALSE(main.ZQComponents->Visible());
}

TEST_F(ComponentBarTest, AddingAtOnceAndByDragGiveTheSameElement) {
  TMainForm main(nullptr);
  UseLibraries(main);
  model::TZQMBSObject* a = main.NewSimple();
  main.SetComponentAddMode(0);
  EXPECT_FALSE(main.PanelForDragCancel->Visible());
  main.cButtons[0]->Click();
  const std::string atOnce = BodyText(*a, "wheel");
  ASSERT_FALSE(atOnce.empty());
  EXPECT_EQ(main.ZQDragObject, nullptr);
  main.CloseAllModels();

  model::TZQMBSObject* b = main.NewSimple();
  main.miVisualComponentAddClick();
  EXPECT_EQ(main.ComponentAddMode(), 1);
  EXPECT_TRUE(main.PanelForDragCancel->Visible());
  main.cButtons[0]->Click();
  // A body is dragged: the drag state and the info window wait for the drop.
  ASSERT_NE(main.DragElement, nullptr);
  ASSERT_NE(main.ComponentDragInfoForm, nullptr);
  EXPECT_TRUE(BodyText(*b, "wheel").empty());
  auto* editor = dynamic_cast<TZQWizardForm*>(b->GetWizardForm());
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->DragEvent(), deDrag);
  editor->AddFromDrop(numerics::TVector3{});
  // The same body; the drop also gives it its free joint at the drop point.
  const std::string dropped = BodyText(*b, "wheel");
  EXPECT_EQ(dropped.substr(0, atOnce.size()), atOnce);
  EXPECT_EQ(dropped.substr(atOnce.size(), 18), "  with jnt6dof; \r\n");
  EXPECT_EQ(main.DragElement, nullptr);
  main.DragCancel();
  EXPECT_EQ(main.ComponentDragInfoForm, nullptr);
  EXPECT_TRUE(main.btnCancelDrag->Down());

  // A whole model that is not a gear component goes in at once, even in
  // drag mode.
  const int bodies = b->BodyList.Count();
  main.cButtons[1]->Click();
  EXPECT_EQ(main.DragElement, nullptr);
  EXPECT_EQ(main.ZQDragObject, nullptr);
  EXPECT_GT(b->BodyList.Count(), bodies);
  main.CloseAllModels();
}

TEST_F(ComponentBarTest, NoDragElementAndMissingDrivelineAreReported) {
  TMainForm main(nullptr);
  UseLibraries(main);
  main.NewSimple();
  Messages.Requests.clear();
  main.cButtons[2]->Click();
  ASSERT_EQ(Messages.Requests.size(), 1u);
  EXPECT_NE(Messages.Requests[0].Text.find("empty.zqd"), std::string::npos);
  EXPECT_NE(Messages.Requests[0].Text.find("no element"), std::string::npos);
  EXPECT_EQ(main.DragElement, nullptr);
  EXPECT_EQ(main.ZQDragObject, nullptr);
  EXPECT_EQ(main.ComponentDragInfoForm, nullptr);

  Messages.Requests.clear();
  main.miTVDrivelineClick(1);
  ASSERT_EQ(Messages.Requests.size(), 1u);
  EXPECT_NE(Messages.Requests[0].Text.find(W + "/caterpillar/driveline/Planetary steering.dat"), std::string::npos);
  main.CloseAllModels();
}

TEST_F(ComponentBarTest, AGearIsDraggedASubsystemAndAGraphicObjectGoInAtOnce) {
  graphics::InstallModelGraphicObjects();
  {
    // A gear pair: two bodies, marked as a gear component, in the file name
    // that makes the whole model its drag element.
    model::TZQMBSObject gears;
    gears.Comments = "Gear_Component";
    gears.AddBody("pinion");
    gears.AddBody("wheel");
    Write(Ruda / "gears2.zqd", ModelComponentText(gears));
    // A model whose only element is a subsystem.
    model::TZQMBSObject holder;
    auto* inner = new model::TMBSSubsystem(nullptr);
    inner->SetName("Inner");
    inner->AddBody("inner body");
    holder.AddSubsystem("Sub1", inner)->OwnsSubSystem = true;
    Write(Ruda / "sub.zqd", ModelComponentText(holder));
    // A model whose only element is a graphic object.
    model::TZQMBSObject picture;
    auto* go = new graphics::TGraphicObject(&picture);
    go->SetName("block");
    auto* e = new graphics::TGraphicElement(&picture);
    e->SetGrElementType(graphics::TGrElementKind::BAR);
    std::get<graphics::IBarRec>(e->inpelem).box = {"0.1", "0.1", "0.1"};
    go->GEList.Add(e);
    picture.GOList.Add(go);
    Write(Ruda / "go.zqd", ModelComponentText(picture));
  }
  Write(fs::path(W) / "components" / "more.zqc",
        "with clist; name=\"More\";\n"
        "  with zqcomponent; name=\"gears2\";\n    path=\"gears2.zqd\";\n    hint=\"Gears\";\n"
        "  with zqcomponent; name=\"sub\";\n    path=\"sub.zqd\";\n    hint=\"Subsystem\";\n"
        "  with zqcomponent; name=\"go\";\n    path=\"go.zqd\";\n    hint=\"Block\";\n");
  Libs.Clear();
  Libs.Add(W + "/components/more.zqc");
  TMainForm main(nullptr);
  UseLibraries(main);

  // The gear pair at once, for comparison.
  model::TZQMBSObject* a = main.NewSimple();
  main.SetComponentAddMode(0);
  main.cButtons[0]->Click();
  const std::string pinionAtOnce = BodyText(*a, "pinion");
  ASSERT_FALSE(pinionAtOnce.empty());
  main.CloseAllModels();

  model::TZQMBSObject* b = main.NewSimple();
  main.SetComponentAddMode(1);
  const int bodies = b->BodyList.Count();
  main.cButtons[0]->Click();
  // The gear waits for its drop, its hints in the drag-info window.
  ASSERT_NE(main.DragElement, nullptr);
  EXPECT_EQ(main.DragElement->Element(), main.ZQDragObject.get());
  ASSERT_NE(main.ComponentDragInfoForm, nullptr);
  EXPECT_EQ(main.ComponentDragInfoForm->Caption(), base::LocalisedStrings(1598));
  EXPECT_EQ(main.ComponentHint, "Gears");
  EXPECT_EQ(b->BodyList.Count(), bodies);
  auto* editor = dynamic_cast<TZQWizardForm*>(b->GetWizardForm());
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->DragEvent(), deDrag);
  main.ComponentDragInfoForm->SetClientSize(520, 160);
  EXPECT_FALSE(ui::testing::RenderToPng(*main.ComponentDragInfoForm, "ComponentDragInfoForm").empty());
  editor->AddFromDrop(numerics::TVector3{});
  EXPECT_EQ(b->BodyList.Count(), bodies + 2);
  EXPECT_EQ(BodyText(*b, "pinion"), pinionAtOnce);
  EXPECT_FALSE(BodyText(*b, "wheel").empty());
  main.DragCancel();

  // A subsystem and a graphic object go in at once in drag mode too.
  const int subs = b->SubsList.Count(), gos = b->GOList.Count();
  main.cButtons[1]->Click();
  EXPECT_EQ(main.DragElement, nullptr);
  EXPECT_EQ(main.ZQDragObject, nullptr);
  EXPECT_EQ(main.ComponentDragInfoForm, nullptr);
  ASSERT_EQ(b->SubsList.Count(), subs + 1);
  EXPECT_EQ(b->SubsList[subs]->Name(), "Sub1");
  main.cButtons[2]->Click();
  EXPECT_EQ(main.DragElement, nullptr);
  EXPECT_EQ(main.ZQDragObject, nullptr);
  ASSERT_GE(b->GOList.Count(), gos + 1);
  EXPECT_EQ(b->GOList[b->GOList.Count() - 1]->Name(), "block");
  b->SetModified(false);
  main.CloseAllModels();
}

TEST_F(ComponentBarTest, TheBarShowsTheLibrariesOfTheCurrentKind) {
  Write(fs::path(W) / "components" / "es.zqc",
        "with clist; name=\"Equations\";\n"
        "  with zqcomponent; name=\"wheel\";\n    path=\"wheel.zqd\";\n    hint=\"Wheel\";\n");
  TStringList esLibs;
  esLibs.Add(W + "/components/es.zqc");
  model::ComponentLibraryLists[1] = &esLibs;
  // The window reads the libraries of every kind when it starts.
  TMainForm main(nullptr);
  model::ComponentLibraryLists[1] = OldEsLibs;
  UseLibraries(main);
  main.SetzqotCurrent(zqotES);
  ASSERT_TRUE(main.ZQComponents->Visible());
  ASSERT_EQ(main.ZQComponents->Tabs().Count(), 1);
  EXPECT_EQ(main.ZQComponents->Tabs()[0], "Equations");
  EXPECT_EQ(main.cButtons[0]->Hint(), "Wheel");
  // A multibody model brings the multibody libraries.
  main.NewSimple();
  EXPECT_EQ(main.zqotCurrent(), zqotMBS);
  ASSERT_EQ(main.ZQComponents->Tabs().Count(), 2);
  EXPECT_EQ(main.ZQComponents->Tabs()[0], "Bodies");
  // No kind, or a kind without libraries: no bar.
  main.SetzqotCurrent(zqotFEM);
  EXPECT_FALSE(main.ZQComponents->Visible());
  main.CloseAllModels();
  EXPECT_EQ(main.zqotCurrent(), zqotNone);
  EXPECT_FALSE(main.ZQComponents->Visible());
}

TEST_F(ComponentBarTest, TheToolButtonsAndTheButtonPicture) {
  TMainForm main(nullptr);
  UseLibraries(main);
  // The tool-bar buttons open the list window and the wizard.
  EXPECT_TRUE(main.tbtnCompList->Visible());
  main.tbtnCompList->Click();
  EXPECT_NE(main.CompListForm, nullptr);
  main.tbtnCompWizard->Click();
  ASSERT_NE(main.ComponentWizard, nullptr);
  // The button picture needs a model.
  EXPECT_FALSE(main.miButtonGO->Enabled());
  model::TZQMBSObject* m = main.NewSimple();
  EXPECT_TRUE(main.miButtonGO->Enabled());
  ui::TScriptedResponder responder;
  std::string caption;
  bool modelShown = false, white = false;
  responder.OnModalForm([&](ui::TCustomForm& F) {
    auto* w = dynamic_cast<views::TButtonAnumationWindow*>(&F);
    ASSERT_NE(w, nullptr);
    caption = w->Caption();
    modelShown = w->ZQSimpleObject() == m;
    views::TAWinStoreParams p;
    w->StoreParameters(p);
    white = p.BackgroundColor == 0xFFFFFF;
    F.SetModalResult(ui::mrOk);
  });
  main.miButtonGO->Click();
  EXPECT_EQ(caption, "Изображение для кнопки");
  EXPECT_TRUE(modelShown);
  EXPECT_TRUE(white);
  EXPECT_EQ(responder.UnansweredForms, 0);
  main.CloseAllModels();
}

}  // namespace
}  // namespace zq::testing
