// The main window and the model editor: the CAD entry on a sample model, the
// element tree, the copied menu and hosted tool bars, closing, the window
// box and the tool-bar places.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <utility>

#include "shell/tests/ShellTestSupport.h"
#include "model/bodies/Body.h"
#include "base/Startup.h"
#include "model/elements/InputOptions.h"
#include "model/object/ZQMBSObject.h"
#include "platform/FileDialogs.h"
#include "platform/Registry.h"
#include "platform/rtl/FormatSettings.h"
#include "base/LocalisedStrings.h"
#include "base/ui/IconsUnit.h"
#include "platform/ui/Icons.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/UiTesting.h"
#include "shell/editor/ZQWizardForm.h"
#include "shell/main/MainForm.h"
#include "forms/DataForm.h"
#include "forms/joints/CadGenJointForm.h"
#include "forms/forces/BFrcForm.h"
#include "model/forces/ForceElements.h"
#include "model/forces/ForceLaws.h"
#include "forms/joints/JointForm.h"
#include "model/joints/GeneralizedJoint.h"

using namespace zq;
using namespace zq::shell;
namespace fs = std::filesystem;

namespace {

class EditorWindow : public zq::testing::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // Every file dialog is cancelled.
    OldDialogs = platform::SetFileDialogHandler([this](const platform::TFileDialogRequest&) {
      ++FileDialogs;
      return platform::TFileDialogAnswer{};
    });
  }
  void TearDown() override {
    ui::SetModalFormHandler(OldModal);
    platform::SetFileDialogHandler(OldDialogs);
    ShellTest::TearDown();
  }
  std::unique_ptr<model::TZQMBSObject> ReadSample(const std::string& Name = "PendulumModel") {
    auto m = std::make_unique<model::TZQMBSObject>();
    // A copy: saves must never reach the sources.
    const fs::path file = fs::path(Home.Dir) / Name / "input.zqd";
    fs::create_directories(file.parent_path());
    fs::copy_file(fs::path(ZQ_SOURCE_DIR) / "data/samples" / Name / "input.dat", file,
                  fs::copy_options::overwrite_existing);
    EXPECT_TRUE(m->ReadFromFile(file.string()));
    m->SetName(Name);
    m->SetModified(false);
    return m;
  }
  // Shows the sample in the editor through the CAD entry (the modal
  // handler acts on it); afterwards no model is left open.
  void ShowSampleInEditor(TMainForm& Main) {
    auto m = ReadSample();
    Main.OpenFromCad(m.release());
    EXPECT_EQ(model::OpenObjectList.Count(), 0);
  }
  // Chooses the first joint in the editor's tree: its page is the joint form.
  static forms::TJointForm* ShowFirstJoint(TZQWizardForm* W) {
    W->ObjectView->SetSelected(W->GroupNode(zkJoints)->Item(0));
    return dynamic_cast<forms::TJointForm*>(W->DataFormSet[zkJoints]);
  }
  ui::TModalFormHandler OldModal;
  platform::TFileDialogHandler OldDialogs;
  int FileDialogs = 0;
};

TEST_F(EditorWindow, TheCadEntryShowsTheModelTreeWithTheMainMenuAndToolBars) {
  TMainForm main(nullptr);
  std::vector<std::string> seen;
  OldModal = ui::SetModalFormHandler([&](ui::TCustomForm& Form) {
    auto* w = dynamic_cast<TZQWizardForm*>(&Form);
    ASSERT_NE(w, nullptr);
    seen.push_back(w->Caption());
    ui::TTreeNode* root = w->RootNode();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->Text(), "Model");
    const std::vector<std::string> groups = {"Model", "Subsystems", "Graphic objects", "Bodies", "Joints",
                                             "Bipolar forces", "Scalar torque", "Linear forces", "Contact forces",
                                             "Applied forces", "Special forces", "Connections", "Coordinates",
                                             "Model check protocol"};
    ASSERT_EQ(root->Count(), int(groups.size()));
    for (int i = 0; i < root->Count(); ++i) EXPECT_EQ(root->Item(i)->Text(), groups[size_t(i)]) << i;
    ASSERT_EQ(w->GroupNode(3)->Count(), 1);
    EXPECT_EQ(w->GroupNode(3)->Item(0)->Text(), "Link");
    ASSERT_EQ(w->GroupNode(4)->Count(), 1);
    EXPECT_EQ(w->GroupNode(4)->Item(0)->Text(), "Pivot");
    // A missing group takes no node.
    EXPECT_EQ(w->AddZQNode(99, "x"), nullptr);
    EXPECT_EQ(w->AddZQNode(-1, "x"), nullptr);
    // The menu is a copy of the main window's and runs its items.
    ASSERT_NE(w->MainMenu, nullptr);
    ASSERT_EQ(w->MainMenu->Items()->Count(), main.MainMenu->Items()->Count());
    EXPECT_EQ(w->MainMenu->Items()->Items(0)->Items(5)->Name(), "miSave");
    EXPECT_EQ(main.ControlBarMain->Parent(), w->PanelForToolBars);
    // No component tools in the CAD host, in the menu or on the tool bar.
    for (ui::TMenuItem* i : {main.miCompWizard, main.miCompList, main.miButtonGO}) EXPECT_FALSE(i->Visible());
    EXPECT_FALSE(main.tbtnCompList->Visible());
    EXPECT_FALSE(main.tbtnCompWizard->Visible());
    // Every group's page; kinds without their editor form stay empty, the
    // subsystems, the graphic objects, the bodies, the joints, the bipolar
    // forces, the scalar torques, the contact forces, the linear, applied
    // and special forces, the connections, the coordinates and the protocol
    // have theirs.
    for (int g = 0; g < root->Count(); ++g) {
      w->ObjectView->SetSelected(w->GroupNode(g));
      EXPECT_EQ(w->WActiveTab(),
                g == zkSubsystems || g == zkGraphicObjects || g == zkBodies || g == zkJoints ||
                        g == zkBipolarForces || g == zkScalarTorques || g == zkContactForces ||
                        g == zkLinearForces || g == zkAppliedForces || g == zkSpecialForces ||
                        g == zkConnections || g == zkCoordinates || g == zkProtocol
                    ? g
                    : 0);
      ui::testing::RenderToPng(*w, "editor_group_" + std::to_string(g));
    }
    w->ObjectView->SetSelected(w->GroupNode(3)->Item(0));
    ui::testing::RenderToPng(*w, "editor_pendulum");
    // The window box lists the editor.
    ASSERT_EQ(main.cbWindowList->Items().Count(), 1);
    EXPECT_EQ(main.cbWindowList->Items()[0], w->Caption());
    Form.Close();
  });
  auto m = ReadSample();
  main.OpenFromCad(m.release());
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], "Model editor Lumen - PendulumModel");
  // The editor's close closed the model; the tool bars came back.
  EXPECT_EQ(model::OpenObjectList.Count(), 0);
  EXPECT_EQ(main.ActiveProject(), nullptr);
  EXPECT_EQ(main.ControlBarMain->Parent(), &main);
  EXPECT_EQ(main.cbWindowList->Items().Count(), 0);
}

TEST_F(EditorWindow, AModifiedModelKeepsTheEditorOpenWhenItsSaveFails) {
  TMainForm main(nullptr);
  int shown = 0;
  OldModal = ui::SetModalFormHandler([&](ui::TCustomForm& Form) {
    auto* w = dynamic_cast<TZQWizardForm*>(&Form);
    ++shown;
    w->WizardProject()->SetModified(true);
    // Yes, and the model's file cannot be written (a folder stands where it
    // goes): the model stays open.
    fs::remove_all(fs::path(Home.Dir) / "PendulumModel");
    fs::create_directories(fs::path(Home.Dir) / "PendulumModel" / "input.zqd");
    Messages.Answers.assign(1, {platform::mrYes, false});
    EXPECT_FALSE(Form.CloseQuery());
    EXPECT_TRUE(w->WizardProject()->Modified());
    EXPECT_EQ(model::OpenObjectList.Count(), 1);
    EXPECT_EQ(FileDialogs, 1) << "the file is gone, so Yes asks for a name";
    // No closes it.
    Messages.Answers.assign(1, {platform::mrNo, false});
    Form.Close();
  });
  auto m = ReadSample();
  main.OpenFromCad(m.release());
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(model::OpenObjectList.Count(), 0);
}

TEST_F(EditorWindow, TheWindowBoxAddsOneCaptionPerCallAndEachItemCarriesItsWindow) {
  TMainForm main(nullptr);
  ui::TForm a(nullptr), b(nullptr);
  a.SetCaption("A");
  b.SetCaption("B");
  main.dmInputForm->WindowList = {&a, &b};
  main.SetWindowList(main.dmInputForm->WindowList);
  ASSERT_EQ(main.cbWindowList->Items().Count(), 1);
  main.SetWindowList(main.dmInputForm->WindowList);
  ASSERT_EQ(main.cbWindowList->Items().Count(), 2);
  EXPECT_EQ(main.cbWindowList->Items()[1], "B");
  // The first window goes: the item of B stays B's.
  main.dmInputForm->OnDestroyWindow(&a);
  ASSERT_EQ(main.cbWindowList->Items().Count(), 1);
  EXPECT_EQ(main.cbWindowList->Items()[0], "B");
  // A window whose caption equals another's keeps its own item.
  ui::TForm c(nullptr);
  c.SetCaption("B");
  main.dmInputForm->OnAddWindow(&c);
  ASSERT_EQ(main.cbWindowList->Items().Count(), 2);
  main.dmInputForm->OnDestroyWindow(&b);
  ASSERT_EQ(main.cbWindowList->Items().Count(), 1);
  main.dmInputForm->OnDestroyWindow(&c);
  EXPECT_EQ(main.cbWindowList->Items().Count(), 0);
}

TEST_F(EditorWindow, ToolBarPlacesAreStoredAndATopBeyondTwiceTheHeightComesBackAtTheHeight) {
  struct Case {
    int stored, height, expected;
  } cases[] = {{0, 26, 0}, {26, 26, 26}, {52, 26, 52}, {53, 26, 26}, {400, 26, 26}};
  for (const Case& c : cases) EXPECT_EQ(RestoredToolBarTop(c.stored, c.height), c.expected) << c.stored;
  {
    TMainForm main(nullptr);
    main.ToolBarTools->SetTop(1000);
    main.ToolBarTools->SetLeft(40);
  }
  platform::TRegistry reg;
  ASSERT_TRUE(reg.OpenKeyReadOnly(std::string(MainUserKey) + "\\ToolBars\\ZQCAD\\ToolBarTools"));
  EXPECT_EQ(reg.ReadInteger("Top"), 1000);
  EXPECT_EQ(reg.ReadInteger("Left"), 40);
  EXPECT_TRUE(reg.ValueExists("Visible"));
  reg.CloseKey();
  ASSERT_TRUE(reg.OpenKeyReadOnly(MainUserKey));
  EXPECT_EQ(reg.ReadInteger("InpRun"), 0);
  TMainForm again(nullptr);
  EXPECT_EQ(again.ToolBarTools->Top(), again.ToolBarTools->Height());
  EXPECT_EQ(again.ToolBarTools->Left(), 40);
}


// Places stored by earlier sessions come back without empty bands: the
// rows the places make are packed from the top, each as high as its
// highest bar, so that every pixel row of the bars' strip shows a bar and
// the strip ends below the lowest one.
TEST_F(EditorWindow, StoredToolBarPlacesThatLeaveAGapComeBackInPackedRows) {
  struct Case {
    const char* what;
    int toolsTop, windowsTop;
  } cases[] = {{"a bar two rows down", 2, 0}, {"two bars on rows three and two apart", 2, 4},
               {"a bar half a row down", 0, 1}};
  for (const Case& c : cases) {
    {
      TMainForm main(nullptr);
      const int h = main.ToolBarTools->Height();
      main.ToolBarTools->SetTop(c.toolsTop * h);
      main.ToolBarWindows->SetTop(c.windowsTop * h / (c.windowsTop == 1 ? 2 : 1));
    }
    TMainForm again(nullptr);
    ui::TControlBar* bars = again.ControlBarMain;
    std::vector<std::pair<int, int>> spans;
    for (int i = 0; i < bars->BarCount(); ++i)
      if (ui::TToolBar* b = bars->Bars(i); b->Visible()) spans.push_back({b->Top(), b->Top() + b->Height()});
    ASSERT_FALSE(spans.empty());
    std::sort(spans.begin(), spans.end());
    int covered = 0;
    for (const auto& [top, bottom] : spans) {
      EXPECT_LE(top, covered) << c.what << ": an empty band from " << covered << " to " << top;
      covered = std::max(covered, bottom);
    }
    EXPECT_EQ(spans.front().first, 0) << c.what;
    EXPECT_EQ(bars->Height(), covered + 2) << c.what;
    // No two bars overlap.
    for (int i = 0; i < bars->BarCount(); ++i)
      for (int j = i + 1; j < bars->BarCount(); ++j) {
        ui::TToolBar *a = bars->Bars(i), *b = bars->Bars(j);
        if (!a->Visible() || !b->Visible()) continue;
        const QRect ra(a->Left(), a->Top(), a->Width(), a->Height()), rb(b->Left(), b->Top(), b->Width(), b->Height());
        EXPECT_FALSE(ra.intersects(rb)) << c.what << ": " << a->Name() << " and " << b->Name();
      }
  }
}

// Every group of the element tree, and its root, shows a picture of what it
// holds from the program's icons, not a numbered tile.
TEST_F(EditorWindow, EveryGroupOfTheElementTreeShowsANamedIcon) {
  base::TIconsDataModule icons(nullptr);
  base::TIconsDataModule* before = std::exchange(base::IconsDataModule, &icons);
  ui::TImageList* list = icons.InputMainMenuList;
  TZQWizardForm editor(nullptr);
  for (int group = -1; group < editor.TabCount(); ++group) {
    const int icon = editor.GetIconIndex(group, -1);
    ASSERT_GE(icon, 0) << group;
    ASSERT_LT(icon, list->Count()) << group;
    EXPECT_TRUE(ui::IconExists(list->IconName(icon))) << "group " << group << ": image " << icon << " \""
                                                       << list->IconName(icon) << "\"";
  }
  base::IconsDataModule = before;
}

TEST_F(EditorWindow, AnExceptionFromAnyHandlerShowsTheExceptionDialogOnce) {
  std::vector<std::string> mails;
  auto oldMail = std::exchange(OpenMailProgram, [&](const std::string& Url) { mails.push_back(Url); });
  {
    TMainForm main(nullptr);
    ui::TForm form(nullptr);
    auto* button = new ui::TButton(&form);
    button->SetParent(&form);
    button->OnClick = [](TObject*) { throw std::runtime_error("handler failed"); };
    Messages.Answers.assign(1, {platform::mrYes, false});
    ui::testing::MouseClick(*button);
    ASSERT_EQ(Messages.Requests.size(), 1u);
    const platform::TMessageRequest& r = Messages.Requests[0];
    EXPECT_EQ(r.Text, base::LocalisedStrings(2386) + "\n\nhandler failed");
    EXPECT_EQ(r.Caption, "Kinemorph 9");
    EXPECT_EQ(r.Type, platform::mtError);
    EXPECT_TRUE(r.Buttons.Contains(platform::mbYes) && r.Buttons.Contains(platform::mbNo));
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0], std::string("mailto:") + SupportAddress + "?subject=Kinemorph%209%20Bug%20Report");
    // No writes no mail; an exception while the dialog is open shows nothing.
    int shown = 0;
    auto old = platform::SetMessageHandler([&](const platform::TMessageRequest&) {
      ++shown;
      main.ApplicationEventsException(std::runtime_error("while the dialog is open"));
      return platform::TMessageAnswer{platform::mrNo, false};
    });
    ui::testing::MouseClick(*button);
    platform::SetMessageHandler(old);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(mails.size(), 1u);
  }
  // Without the main window the application's own answer is back.
  EXPECT_FALSE(ui::Application().OnException);
  OpenMailProgram = oldMail;
}


TEST_F(EditorWindow, ATreeRenameNamesTheElementMarksTheModelAndTheCloseSavesIt) {
  TMainForm main(nullptr);
  OldModal = ui::SetModalFormHandler([&](ui::TCustomForm& Form) {
    auto* w = dynamic_cast<TZQWizardForm*>(&Form);
    ASSERT_NE(w, nullptr);
    auto* m = dynamic_cast<model::TZQMBSObject*>(w->WizardProject());
    ui::TTreeNode* link = w->GroupNode(3)->Item(0);
    auto edit = [&](ui::TTreeNode* Node, std::string S) {
      w->ObjectView->OnEdited(w->ObjectView, Node, S);
      return S;
    };
    // Refused names leave the element, the node text and the model as they were.
    struct Refused {
      const char* text;
      const char* message;
    } refused[] = {{"Pivot\"1", "A name must not contain double quotes: \""},
                   {"  ", "The name must not be empty."}};
    for (const Refused& r : refused) {
      Messages.Requests.clear();
      EXPECT_EQ(edit(link, r.text), "Link") << r.text;
      ASSERT_EQ(Messages.Requests.size(), 1u) << r.text;
      EXPECT_EQ(Messages.Requests[0].Text, r.message);
      EXPECT_EQ(Messages.Requests[0].Type, platform::mtError);
    }
    // A name another node of the group carries (any case, blanks around).
    w->AddZQNode(3, "Crank");
    Messages.Requests.clear();
    EXPECT_EQ(edit(link, " crank "), "Link");
    ASSERT_EQ(Messages.Requests.size(), 1u);
    EXPECT_EQ(Messages.Requests[0].Text, "The name  crank  is already used by another element.");
    EXPECT_FALSE(m->Modified());
    EXPECT_EQ(m->BodyList[0]->Name(), "Link");
    w->ReplaceAllData();
    // The same name in another group is no clash; the element takes it.
    link = w->GroupNode(3)->Item(0);
    EXPECT_EQ(edit(link, "Pivot"), "Pivot");
    EXPECT_EQ(m->BodyList[0]->Name(), "Pivot");
    EXPECT_TRUE(m->Modified());
    EXPECT_TRUE(main.tbtnSave->Enabled());
    // Nodes that are no elements keep their texts.
    EXPECT_EQ(edit(w->GroupNode(4), "Links"), w->GroupNode(4)->Text());
    // As a person renames: the Rename command, the typed name, Enter.
    w->ObjectView->SetSelected(link);
    w->RenameSelectedElement();
    ASSERT_TRUE(w->ObjectView->IsEditing());
    ui::testing::Settle();
    auto* editor = w->ObjectView->Tree()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText("Arm");
    QTest::keyClick(editor, Qt::Key_Return);
    ui::testing::Settle();
    EXPECT_EQ(m->BodyList[0]->Name(), "Arm");
    EXPECT_EQ(link->Text(), "Arm");
    // The close asks, Yes saves.
    Messages.Requests.clear();
    Messages.Answers.assign(1, {platform::mrYes, false});
    Form.Close();
  });
  auto m = ReadSample();
  main.OpenFromCad(m.release());
  EXPECT_EQ(Messages.Requests.size(), 1u);
  EXPECT_EQ(model::OpenObjectList.Count(), 0);
  model::TZQMBSObject back;
  ASSERT_TRUE(back.ReadFromFile((fs::path(Home.Dir) / "PendulumModel" / "input.zqd").string()));
  ASSERT_EQ(back.BodyList.Count(), 1);
  EXPECT_EQ(back.BodyList[0]->Name(), "Arm");
}


TEST_F(EditorWindow, AJointChosenInTheTreeIsEditedInTheJointFormAndSaved) {
  TMainForm main(nullptr);
  OldModal = ui::SetModalFormHandler([&](ui::TCustomForm& Form) {
    auto* w = dynamic_cast<TZQWizardForm*>(&Form);
    ASSERT_NE(w, nullptr);
    auto* m = dynamic_cast<model::TZQMBSObject*>(w->WizardProject());
    forms::TJointForm* page = ShowFirstJoint(w);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->cData(), m->JointList[0]);
    EXPECT_EQ(page->ceBody2->Text(), "Link");
    // A body made after the page: the drop-down offers it.
    m->AddBody("Bob");
    uint16_t key = '2';
    w->FormKeyDown(key, {ui::ssCtrl, ui::ssAlt});
    EXPECT_EQ(key, 0);
    ASSERT_NE(page->BodyList, nullptr);
    ASSERT_NE(page->BodyList->FindNode("Bob"), nullptr);
    page->BodyList->ChooseNode(page->BodyList->FindNode("Bob"));
    EXPECT_EQ(m->JointList[0]->Body2()->Name(), "Bob");
    EXPECT_TRUE(m->Modified());
    ui::testing::RenderToPng(*w, "editor_joint_page");
    Messages.Requests.clear();
    Messages.Answers.assign(1, {platform::mrYes, false});
    Form.Close();
  });
  auto m = ReadSample();
  main.OpenFromCad(m.release());
  model::TZQMBSObject back;
  ASSERT_TRUE(back.ReadFromFile((fs::path(Home.Dir) / "PendulumModel" / "input.zqd").string()));
  ASSERT_EQ(back.JointList.Count(), 1);
  ASSERT_NE(back.JointList[0]->Body2(), nullptr);
  EXPECT_EQ(back.JointList[0]->Body2()->Name(), "Bob");
}


TEST_F(EditorWindow, ASpringStiffnessSetInTheBipolarForceFormIsSaved) {
  TMainForm main(nullptr);
  OldModal = ui::SetModalFormHandler([&](ui::TCustomForm& Form) {
    auto* w = dynamic_cast<TZQWizardForm*>(&Form);
    ASSERT_NE(w, nullptr);
    auto* m = dynamic_cast<model::TZQMBSObject*>(w->WizardProject());
    w->ObjectView->SetSelected(w->GroupNode(zkBipolarForces)->Item(0));
    auto* page = dynamic_cast<forms::TBFrcForm*>(w->DataFormSet[zkBipolarForces]);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->cData(), m->BFrcList[0]);
    auto* law = dynamic_cast<forms::TBFrcLinForm*>(page->ScalarForceForm->CurrentForm);
    ASSERT_NE(law, nullptr);
    EXPECT_EQ(law->Edit("edC")->Text(), "k");
    law->edExprEnter(law->Edit("edC"));
    law->Edit("edC")->SetText("2*k");
    law->Edit("edC")->OnExit(law->Edit("edC"));
    EXPECT_TRUE(m->Modified());
    // Ctrl+Alt+T drops the law list down.
    uint16_t key = 'T';
    w->FormKeyDown(key, {ui::ssCtrl, ui::ssAlt});
    EXPECT_EQ(key, 0);
    ui::testing::RenderToPng(*w, "editor_bfrc_page");
    Messages.Requests.clear();
    Messages.Answers.assign(1, {platform::mrYes, false});
    Form.Close();
  });
  auto m = ReadSample("CrankSliderSpringModel");
  main.OpenFromCad(m.release());
  model::TZQMBSObject back;
  ASSERT_TRUE(back.ReadFromFile((fs::path(Home.Dir) / "CrankSliderSpringModel" / "input.zqd").string()));
  ASSERT_EQ(back.BFrcList.Count(), 1);
  auto* linear = dynamic_cast<model::TBFrcLinear*>(back.BFrcList[0]->BFrcData());
  ASSERT_NE(linear, nullptr);
  EXPECT_EQ(linear->cStiff, "2*k");
}

TEST_F(EditorWindow, APivotAngleSetInTheJointFormIsSaved) {
  TMainForm main(nullptr);
  OldModal = ui::SetModalFormHandler([&](ui::TCustomForm& Form) {
    auto* w = dynamic_cast<TZQWizardForm*>(&Form);
    ASSERT_NE(w, nullptr);
    forms::TJointForm* page = ShowFirstJoint(w);
    ASSERT_NE(page, nullptr);
    // The pivot's initial angle: 120 degrees shown, 90 typed with Enter.
    auto* cad = dynamic_cast<forms::TCadGenJointForm*>(page->CurrentForm);
    ASSERT_NE(cad, nullptr);
    EXPECT_NEAR(cad->seX0->Value(), 120, 1e-9);
    cad->seX0->SetValue(90);
    uint16_t key = ui::VK_RETURN;
    cad->SpinEditKeyDown(cad->seX0, key, {});
    Messages.Answers.assign(1, {platform::mrYes, false});
    Form.Close();
  });
  auto m = ReadSample();
  main.OpenFromCad(m.release());
  model::TZQMBSObject back;
  ASSERT_TRUE(back.ReadFromFile((fs::path(Home.Dir) / "PendulumModel" / "input.zqd").string()));
  ASSERT_NE(back.JointList[0]->GeneralizedData(), nullptr);
  EXPECT_NEAR(back.JointList[0]->GeneralizedData()->GetInpCoordinate(0), M_PI / 2, 1e-12);
  // The runner's test runs the saved model from a folder it names.
  if (const char* keep = std::getenv("ZQ_KEEP_SAVED_MODEL"); keep && *keep) {
    fs::remove_all(fs::path(keep) / "PendulumModel");
    fs::create_directories(fs::path(keep) / "PendulumModel");
    const fs::path saved = fs::path(Home.Dir) / "PendulumModel" / "input.zqd";
    if (fs::is_directory(saved))
      fs::copy(saved, fs::path(keep) / "PendulumModel", fs::copy_options::recursive);
    else
      fs::copy_file(saved, fs::path(keep) / "PendulumModel" / "input.dat");
  }
}


TEST_F(EditorWindow, RecentModelsLibrariesAndSearchFoldersComeFromTheRegistryAndGoBack) {
  const std::string key = MainUserKey;
  {
    // No stored lists: everything starts empty.
    TMainForm main(nullptr);
    EXPECT_TRUE(main.RecentModels.empty());
    EXPECT_TRUE(main.Load_Object_Name.empty());
    EXPECT_TRUE(model::SubsystemLibraryPaths.empty());
    ASSERT_NE(model::SubsystemSearchPaths, nullptr);
    EXPECT_EQ(model::SubsystemSearchPaths->Count(), 0);
    EXPECT_EQ(base::ProgramMode, 1);
    main.RecentModels = {"/m/a/input.zqd", "/m/b.zqd"};
    model::SubsystemLibraryPaths = {"/libs/one", "/libs/two"};
  }
  platform::TRegistry reg;
  ASSERT_TRUE(reg.OpenKeyReadOnly(key + "\\VURIVInputProjects\\VURIVInputProjects"));
  EXPECT_EQ(reg.ReadString("0"), "/m/a/input.zqd");
  EXPECT_EQ(reg.ReadString("1"), "/m/b.zqd");
  reg.CloseKey();
  // The sub-model libraries use the options' form: one value name per path.
  ASSERT_TRUE(reg.OpenKeyReadOnly(key + "\\SSLibraries"));
  EXPECT_TRUE(reg.ValueExists("/libs/one"));
  EXPECT_TRUE(reg.ValueExists("/libs/two"));
  reg.CloseKey();
  ASSERT_TRUE(reg.OpenKey(key + "\\SearchPath", true));
  reg.WriteString("/search/here", "0");
  reg.CloseKey();
  model::SubsystemLibraryPaths.clear();
  {
    TMainForm main(nullptr);
    EXPECT_EQ(main.RecentModels, (std::vector<std::string>{"/m/a/input.zqd", "/m/b.zqd"}));
    EXPECT_EQ(model::SubsystemLibraryPaths, (std::vector<std::string>{"/libs/one", "/libs/two"}));
    ASSERT_EQ(model::SubsystemSearchPaths->Count(), 1);
    EXPECT_EQ((*model::SubsystemSearchPaths)[0], "/search/here");
  }
  // With "open the last model" the newest recent model is opened first and
  // leaves the list.
  model::InputOptions->OpenLastObject = true;
  {
    TMainForm main(nullptr);
    EXPECT_EQ(main.Load_Object_Name, "/m/a/input.zqd");
    EXPECT_EQ(main.RecentModels, (std::vector<std::string>{"/m/b.zqd"}));
  }
  model::InputOptions.reset();
  model::SubsystemLibraryPaths.clear();
  model::SubsystemSearchPaths.reset();
}


TEST_F(EditorWindow, ChangedIdentifiersMarkTheActiveModelAndRedrawItsEditor) {
  TMainForm main(nullptr);
  main.dmInputForm->IdentifiersChanged();  // no active model: nothing
  OldModal = ui::SetModalFormHandler([&](ui::TCustomForm& Form) {
    auto* w = dynamic_cast<TZQWizardForm*>(&Form);
    ASSERT_NE(w, nullptr);
    w->AllAnimationWindow->Calls.clear();
    EXPECT_FALSE(main.tbtnSave->Enabled());
    main.dmInputForm->IdentifiersChanged();
    EXPECT_TRUE(w->WizardProject()->Modified());
    EXPECT_TRUE(main.tbtnSave->Enabled());
    const auto& calls = w->AllAnimationWindow->Calls;
    EXPECT_NE(std::find(calls.begin(), calls.end(), "IdentifiersChanged"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "Repaint"), calls.end());
    Messages.Answers.assign(1, {platform::mrNo, false});
    Form.Close();
  });
  ShowSampleInEditor(main);
}


TEST_F(EditorWindow, NewModelsOpenInTheirOwnEditorsAndRecentModelsFillTheReopenMenu) {
  TMainForm main(nullptr);
  EXPECT_FALSE(main.miReopen->Enabled());
  main.miNewMBSObject->Click();
  ASSERT_EQ(model::OpenObjectList.Count(), 1);
  ASSERT_EQ(model::WizardFormList.Count(), 1);
  auto* w = dynamic_cast<TZQWizardForm*>(model::WizardFormList.Get(0));
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->Visible());
  EXPECT_EQ(w->WizardProject(), main.ActiveProject());
  EXPECT_EQ(w->Caption(), "Model editor Lumen - Model0");
  ASSERT_EQ(w->GroupNode(3)->Count(), 1);
  EXPECT_EQ(w->GroupNode(3)->Item(0)->Text(), "Ground");
  ASSERT_EQ(main.cbWindowList->Items().Count(), 1);
  EXPECT_EQ(main.cbWindowList->Items()[0], w->Caption());
  // The recent models are the Reopen items; a click opens the entry into
  // the active editor and takes it off the list.
  const fs::path file = fs::path(Home.Dir) / "PendulumModel" / "input.zqd";
  ReadSample();
  main.RecentModels = {file.string()};
  main.SetActiveProject(nullptr);
  main.SetActiveProject(static_cast<model::TZQCustomObject*>(model::OpenObjectList.Get(0)));
  ASSERT_TRUE(main.miReopen->Enabled());
  ASSERT_GE(main.miReopen->Count(), 1);
  EXPECT_EQ(main.miReopen->Items(0)->Caption(), file.string());
  main.miReopen->Items(0)->Click();
  ASSERT_EQ(model::OpenObjectList.Count(), 1);
  EXPECT_EQ(main.ActiveProject()->Name(), "PendulumModel");
  EXPECT_EQ(w->WizardProject(), main.ActiveProject());
  EXPECT_TRUE(main.RecentModels.empty());
  EXPECT_FALSE(main.miReopen->Items(0)->Visible());
  main.CanCloseAllModels();
  main.CloseAllModels();
  EXPECT_EQ(model::WizardFormList.Count(), 0);
  // The freed editor left the window registry.
  EXPECT_EQ(main.cbWindowList->Items().Count(), 0);
  EXPECT_TRUE(main.dmInputForm->WindowList.empty());
}


TEST_F(EditorWindow, EditorKeysSwitchModelsAndTabsAndShiftSelectsSeveralElements) {
  // The bodies' page has a list form, so that its tab can be chosen.
  auto& table = forms::EditorFormClasses();
  table[zkBodies] = [](ui::TComponent* Owner) { return new forms::TDataListForm(Owner); };
  {
    TMainForm main(nullptr);
    model::TZQMBSObject* first = main.NewSimple();
    auto* w1 = dynamic_cast<TZQWizardForm*>(model::WizardFormList.Get(0));
    uint16_t key = ui::VK_SPACE;
    w1->FormKeyDown(key, {ui::ssCtrl});
    EXPECT_EQ(main.ActiveProject(), first) << "one model: nothing to switch to";
    model::TZQMBSObject* second = main.NewSimple();
    model::TZQMBSObject* third = main.NewSimple();
    EXPECT_EQ(main.ActiveProject(), third);
    // Ctrl+Space and F6 walk the open models in list order and wrap.
    ui::testing::PressKey(*w1->ObjectView, ui::VK_SPACE, {ui::ssCtrl});
    EXPECT_EQ(main.ActiveProject(), first);
    key = 117;  // F6
    w1->FormKeyDown(key, {});
    EXPECT_EQ(main.ActiveProject(), second);
    main.SetActiveProject(first);
    // F9 shows the whole scene.
    w1->AllAnimationWindow->Calls.clear();
    key = 120;
    w1->FormKeyDown(key, {});
    EXPECT_EQ(w1->AllAnimationWindow->Calls, (std::vector<std::string>{"FullView"}));
    // Ctrl+Alt with a hot-key letter opens its tab, even over the key table.
    w1->TabHotKeys = "OSGX";
    ui::testing::PressKey(*w1->ObjectView, 'X', {ui::ssCtrl, ui::ssAlt});
    EXPECT_EQ(w1->WActiveTab(), zkBodies);
    // Shift held in the tree: each chosen element joins or leaves the
    // selection; leaving the tree ends it.
    first->AddGround("Second ground");
    w1->ReplaceAllData();
    ui::TTreeNode* a = w1->GroupNode(zkBodies)->Item(0);
    ui::TTreeNode* b = w1->GroupNode(zkBodies)->Item(1);
    w1->ObjectView->SetSelected(a);
    ui::testing::FocusControl(*w1->ObjectView);
    key = ui::VK_SHIFT;
    w1->FormKeyDown(key, {ui::ssShift});
    EXPECT_TRUE(w1->ShiftState());
    w1->ObjectView->SetSelected(b);
    EXPECT_EQ(w1->SelList(), (std::vector<ui::TTreeNode*>{a, b}));
    w1->ObjectView->SetSelected(w1->GroupNode(zkJoints));
    w1->ObjectView->SetSelected(a);
    EXPECT_EQ(w1->SelList(), (std::vector<ui::TTreeNode*>{b})) << "groups never join; a second choice leaves";
    // Ctrl+Alt+Left shows the element before the list's current one.
    auto* form = dynamic_cast<forms::TDataListForm*>(w1->DataFormSet[zkBodies]);
    ASSERT_NE(form, nullptr);
    w1->ObjectView->SetSelected(b);
    EXPECT_EQ(form->CurrentData(), first->BodyList[1]);
    key = ui::VK_LEFT;
    w1->FormKeyDown(key, {ui::ssCtrl, ui::ssAlt});
    EXPECT_EQ(key, 0);
    EXPECT_EQ(form->CurrentData(), first->BodyList[0]);
    ui::testing::FocusControl(*main.cbWindowList);
    w1->ObjectView->OnExit(w1->ObjectView);
    EXPECT_TRUE(w1->SelList().empty());
    EXPECT_FALSE(w1->ShiftState());
    // The tree's Rename command edits element names only.
    w1->ObjectView->SetSelected(w1->GroupNode(zkBodies));
    w1->RenameSelectedElement();
    EXPECT_FALSE(w1->ObjectView->IsEditing());
    w1->ObjectView->SetSelected(a);
    w1->RenameSelectedElement();
    EXPECT_TRUE(w1->ObjectView->IsEditing());
    for (auto* m : {first, second, third}) m->SetModified(false);
    main.CloseAllModels();
  }
  table.erase(zkBodies);
}


TEST_F(EditorWindow, TreeIconsTellTheGroupAndTheElementsKindAndState) {
  TMainForm main(nullptr);
  OldModal = ui::SetModalFormHandler([&](ui::TCustomForm& Form) {
    auto* w = dynamic_cast<TZQWizardForm*>(&Form);
    ASSERT_NE(w, nullptr);
    ASSERT_NE(base::IconsDataModule, nullptr);
    EXPECT_EQ(w->ObjectView->Images, base::IconsDataModule->InputMainMenuList);
    EXPECT_EQ(w->RootNode()->ImageIndex(), 120);
    const int groupIcons[] = {119, 47, 48, 133, 50, 51, 158, 52, 53, 54, 55, 134, 117, 10};
    for (int g = 0; g < 14; ++g) EXPECT_EQ(w->GroupNode(g)->ImageIndex(), groupIcons[g]) << g;
    auto* m = dynamic_cast<model::TZQMBSObject*>(w->WizardProject());
    model::TBody* link = m->BodyList[0];
    model::TJoint* pivot = m->JointList[0];
    ASSERT_TRUE(pivot->IsRotationalJoint());
    EXPECT_EQ(w->GroupNode(zkJoints)->Item(0)->ImageIndex(), 56);
    // A body without a joint of its own, by visibility and wiring.
    ASSERT_EQ(link->BodyJoint(), nullptr);
    struct Case {
      bool visible, wired;
      int icon;
    } cases[] = {{true, false, 114}, {true, true, 143}, {false, false, 142}, {false, true, 142}};
    for (const Case& c : cases) {
      link->BodyVisible = c.visible;
      link->Wired = c.wired;
      w->RefreshElementTree();
      EXPECT_EQ(w->GroupNode(zkBodies)->Item(0)->ImageIndex(), c.icon) << c.visible << c.wired;
    }
    // A cut rotational joint.
    pivot->SetCutJoint(true);
    w->RefreshElementTree();
    EXPECT_EQ(w->GroupNode(zkJoints)->Item(0)->ImageIndex(), 123);
    pivot->SetCutJoint(false);
    // A ground body: its own joint has no degrees of freedom.
    m->AddGround("Ground");
    w->ReplaceAllData();
    EXPECT_EQ(w->GroupNode(zkBodies)->Item(0)->ImageIndex(), 170);
    m->SetModified(false);
    Form.Close();
  });
  ShowSampleInEditor(main);
}


TEST_F(EditorWindow, RefusedNumberSeparatorsEndTheProgramBeforeAnythingOpens) {
  {
    platform::TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(base::EditionKey, true));
    reg.DeleteValue("SetDefaultSettings");
  }
  // Regional settings with a decimal comma: the main window asks; Abort
  // ends the program, Yes goes on with '.' and ' '.
  ASSERT_TRUE(SetLocaleSeparators(",", "."));
  Messages.Answers.assign(1, {platform::mrAbort, false});
  {
    TMainForm main(nullptr);
    EXPECT_TRUE(main.Terminated);
  }
  ASSERT_EQ(Messages.Requests.size(), 1u);
  EXPECT_EQ(Messages.Requests[0].Type, platform::mtWarning);
  Messages.Answers.assign(1, {platform::mrYes, false});
  TMainForm main(nullptr);
  EXPECT_FALSE(main.Terminated);
  EXPECT_EQ(Messages.Requests.size(), 2u);
  EXPECT_TRUE(base::CheckLocaleSeparators());
}


TEST_F(EditorWindow, FilesDroppedOnTheMainWindowOpenModelsOrAreRefused) {
  TMainForm main(nullptr);
  main.Show();
  ReadSample();
  const fs::path notes = fs::path(Home.Dir) / "notes.txt";
  std::ofstream(notes) << "x";
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(notes.string())),
                QUrl::fromLocalFile(QString::fromStdString((fs::path(Home.Dir) / "PendulumModel").string()))});
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(main.Widget(), &enter);
  ASSERT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(main.Widget(), &drop);
  ASSERT_EQ(Messages.Requests.size(), 1u);
  EXPECT_EQ(Messages.Requests[0].Text, "Files of this kind cannot be opened: " + notes.string());
  ASSERT_NE(main.ActiveProject(), nullptr);
  EXPECT_EQ(main.ActiveProject()->Name(), "PendulumModel");
  main.CloseAllModels();
}

}  // namespace
