// The overview page of a model's editor on the crank-slider sample: the
// eleven groups, joints numbered by the joint sequence with cut joints last,
// a cut joint that may be left out of the tree, and an external sub-model
// as a nested group numbered 2 that counts its entries from 1.

#include <filesystem>
#include <fstream>

#include "forms/CoordForm.h"
#include "forms/tests/FormsTestSupport.h"
#include "model/bodies/Body.h"
#include "model/object/ZQMBSObject.h"
#include "platform/ui/ComCtrls.h"

namespace zq::testing {
namespace {

namespace fs = std::filesystem;
using forms::TCoordForm;

// The texts of Node's children.
std::vector<std::string> Children(const ui::TTreeNode* Node) {
  std::vector<std::string> texts;
  for (int i = 0; i < Node->Count(); ++i) texts.push_back(Node->Item(i)->Text());
  return texts;
}

class CoordFormTest : public BaseTest, protected TGlobalBodies {
 protected:
  void SetUp() override {
    BaseTest::SetUp();
    LoadShippedStrings();
  }
  void TearDown() override {
    delete Form;
    delete Editor;
    Model.reset();
    model::SubsystemLibraryPaths = OldLibrary;
    BaseTest::TearDown();
  }
  // Reads the model folder Name holding Text and shows its overview.
  void Open(const std::string& Name, const std::string& Text) {
    const fs::path folder = fs::path(Home.Dir) / Name;
    fs::create_directories(folder);
    std::ofstream(folder / "input.dat", std::ios::binary) << Text;
    Model = std::make_unique<model::TZQMBSObject>();
    Model->SetName(Name);
    Messages.Answers.push_back({platform::mrYes, false});
    ASSERT_TRUE(Model->ReadFromFile(folder.string()));
    Model->CalcSystemPosition(false, nullptr);
    Editor = new TRecordingEditor(Model.get());
    Form = new TCoordForm(Editor);
    Form->SetWizardForm(Editor);
    Form->ZQObject = Model.get();
    Form->SetList();
  }
  ui::TTreeNode* Group(int Index) { return Form->TreeView1->Roots(Index); }

  std::vector<std::string> OldLibrary = model::SubsystemLibraryPaths;
  std::unique_ptr<model::TZQMBSObject> Model;
  TRecordingEditor* Editor = nullptr;
  TCoordForm* Form = nullptr;
};

TEST_F(CoordFormTest, CoordinatesFollowTheJointSequenceWithCutJointsLast) {
  std::string text = ShippedSampleText("CrankSliderModel");
  // A loose cut joint without laws may be left out of the tree.
  text.replace(text.rfind("with end;"), 9,
               "with joint5; name=\"Loose\"; type=6dof; bd1=\"Base0\"; bd2=\"Slider\"; cut=true; \r\nwith end;");
  Open("Crank", text);
  // Joints 2, 1, 3 in that order (the model text's sequence is read
  // without effect: the editor sets it).
  Model->JointSequence = {2, 1, 3};
  Form->SetList();
  ASSERT_EQ(Form->TreeView1->Count(), 11);
  const int captions[11] = {699, 700, 660, 701, 702, 703, 706, 704, 705, 707, 697};
  for (int i = 0; i < 11; ++i) EXPECT_EQ(Group(i)->Text(), base::LocalisedStrings(captions[i])) << i;

  const std::string cut = base::LocalisedStrings(711);
  EXPECT_EQ(Children(Group(2)), (std::vector<std::string>{"1: Crankpin(1)", "2: Crankshaft(1)", "3: Guide(1)",
                                                          "4: Wristpin(1), " + cut}));
  EXPECT_EQ(Children(Group(3)), (std::vector<std::string>{"1: Crank", "2: Rod", "3: Slider"}));
  EXPECT_EQ(Children(Group(4)),
            (std::vector<std::string>{"1: Crankshaft", "2: Crankpin", "3: Guide", "4: Wristpin " + cut,
                                      "Loose : " + base::LocalisedStrings(712)}));
  EXPECT_EQ(Group(0)->Count(), 0) << "no subsystems";
  for (int i = 0; i < 11; ++i) Group(i)->SetExpanded(true);
  ui::testing::ShowAndActivate(*Form);
  EXPECT_FALSE(ui::testing::RenderToPng(*Form, "CoordForm_crank_slider").empty());
}

// A model taking the directory "Hook" of a library folder (the crank-slider
// sample) as an external sub-model, beside a body of its own.
const char* const ExternalModelText =
    "with main; version=90 ;\r\n"
    "  type=mbs;  autogravity=true;  symbolic = false; size=1; scene=0; \r\n"
    "  objectidentifier=ZQObject;\r\n"
    "with subs1; name=\"Ext\"; type=mbsexternal; \r\n"
    "  ro1x=; ro1y=; ro1z=; ro2x=; ro2y=; ro2z=; \r\n"
    "  ident=ext; \r\n"
    "  parent=Hook; \r\n"
    "with body1; name=\"Frame\"; ppjoint=0; \r\n"
    "  m=1; ixx=1; ixy=; ixz=; iyy=1; iyz=; izz=1; rcx=; rcy=; rcz=; \r\n"
    "with joint1; name=\"Mount\"; type=rotat; bd1=\"Base0\"; bd2=\"Frame\"; \r\n"
    "  with jnt1dof; \r\n"
    "  e1z=1; e2x=1; \r\n"
    "with end;\r\n";

TEST_F(CoordFormTest, AnExternalSubModelIsANestedGroupNumberedTwo) {
  const fs::path library = fs::path(Home.Dir) / "Library";
  model::SubsystemLibraryPaths.push_back(library.string());
  fs::create_directories(library / "Hook");
  std::ofstream(library / "Hook" / "input.dat", std::ios::binary) << ShippedSampleText("CrankSliderModel");
  Open("Outer", ExternalModelText);
  ASSERT_EQ(Model->SubsList.Count(), 1);
  auto* sub = dynamic_cast<model::TZQMBSObject*>(Model->SubsList[0]->SubSystem());
  ASSERT_NE(sub, nullptr);
  std::string subName = sub->GetObjectFullName(false);
  if (!subName.empty() && subName.back() == '.') subName.pop_back();
  const std::string nested = subName + "(2)";

  // Subsystems: the external one only as a nested group.
  ASSERT_EQ(Group(0)->Count(), 1);
  EXPECT_EQ(Group(0)->Item(0)->Text(), nested);
  // Bodies: the model's own, then the sub-model's counted from 1.
  ui::TTreeNode* bodies = Group(3);
  ASSERT_EQ(bodies->Count(), 2);
  EXPECT_EQ(bodies->Item(0)->Text(), "1: Frame");
  EXPECT_EQ(bodies->Item(1)->Text(), nested);
  const std::string prefix = Model->GetElementFullName(sub->BodyList[0], false);
  ASSERT_EQ(bodies->Item(1)->Count(), 3);
  EXPECT_EQ(bodies->Item(1)->Item(0)->Text().substr(0, 3), "1: ");
  EXPECT_EQ(bodies->Item(1)->Item(2)->Text(), "3: " + Model->GetElementFullName(sub->BodyList[2], false));
  EXPECT_NE(prefix.find("Crank"), std::string::npos);
  // Coordinates: the model's joint, then the sub-model's tree joints from 1
  // and its cut joint last.
  ui::TTreeNode* coordinates = Group(2);
  ASSERT_EQ(coordinates->Count(), 2);
  EXPECT_EQ(coordinates->Item(0)->Text(), "1: Mount(1)");
  ui::TTreeNode* inner = coordinates->Item(1);
  EXPECT_EQ(inner->Text(), nested);
  ASSERT_EQ(inner->Count(), 4);
  EXPECT_EQ(inner->Item(0)->Text(), "1: " + Model->GetElementFullName(sub->JointList[0], false) + "(1)");
  EXPECT_EQ(inner->Item(3)->Text(),
            "4: " + Model->GetElementFullName(sub->JointList[3], false) + "(1), " + base::LocalisedStrings(711));
}

}  // namespace
}  // namespace zq::testing
