// The parts page of the body form on a model built from a CAD assembly:
// the check list of the parts, whole sub-assemblies, sorting by name,
// group checking by picks in the view, Accept as one undo step (a body
// left without parts goes with it), Cancel and the question when another
// body is shown while a group check waits.

#include <QListWidget>

#include <algorithm>
#include <memory>

#include "cad/object/CadObject.h"
#include "cad/tests/CadObjectSupport.h"
#include "forms/bodies/BodyForm.h"
#include "forms/tests/GraphicFormsTestSupport.h"
#include "model/elements/UndoRecords.h"

namespace zq::testing {
namespace {

using model::TBody;

// An editor that keeps its steps in the model's undo list, as the model
// editor does, and records the groups whose nodes it rebuilds.
class TUndoListEditor : public TRecordingEditor {
 public:
  using TRecordingEditor::TRecordingEditor;
  void AddModifyEvent(model::TModifyEvent Kind, model::TBasicElement* Element, ui::TControl*) override {
    model::TZQCustomObject* m = EditedModel();
    if (!Element || m->UnDoProcess) return;
    if (!m->UndoList) m->UndoList = std::make_unique<model::TUNDOList>();
    m->UndoList->Add(new model::TModifyItem(Kind, Element, nullptr));
  }
  void TreeRebuildGroup(int Group) override { Tree("rebuild " + Num(Group)); }
  bool GetDrawFull() const override { return DrawFull; }
  bool DrawFull = true;
};

// A part with a small mesh of its own file.
std::string MeshPart(const std::string& Name, double X, bool Fixed = false) {
  return cad::cadtest::Part(Name, std::to_string(X) + ",0,0, 1, 0.1,0.1,0.1,0,0,0", Fixed) + "  filename=\"" + Name +
         ".m3d\";\n  Vertices = {\n    0,0,0;\n    1,0,0;\n    0,1,0;\n    0,0,1;\n  };\n"
         "  Faces = {\n1,2,3;\n2,3,4;\n  };\n";
}

// Frame and Arm at the top, the sub-assembly Gear with Wheel and, inside
// its own sub-assembly Hub, Axle; Bolt at the top again.
std::string Assembly() {
  return "with main;\n  scinertia=global;\n" + MeshPart("Frame", 0, true) + MeshPart("Arm", 1) +
         "with assembly; name=\"Gear\";\n" + MeshPart("Wheel", 2) + "with assembly; name=\"Hub\";\n" +
         MeshPart("Axle", 3) + "with assemblyend;\nwith assemblyend;\n" + MeshPart("Bolt", 4) + "with end;\n";
}

class BodyPartsPageTest : public GraphicFormsTest {
 protected:
  void SetUp() override {
    GraphicFormsTest::SetUp();
    ASSERT_TRUE(Cad.ReadZQCadFile(Assembly(), true, false));
    ASSERT_EQ(Cad.BodyList.Count(), 5);
    CadEditor = new TUndoListEditor(&Cad);
  }
  void TearDown() override {
    delete CadEditor;
    GraphicFormsTest::TearDown();
  }
  forms::TBodyForm* Open(const std::string& BodyName) {
    Form = new forms::TBodyForm(CadEditor);
    Form->SetBounds(0, 0, 400, 560);
    Form->ReplaceData(&Cad.BodyList);
    Form->SetActiveData(Cad.BodyList.IndexOf(BodyOf(BodyName)));
    Form->PageControl1->SetActivePage(Form->tsParts);
    return Form;
  }
  TBody* BodyOf(const std::string& Name) {
    for (TBody* b : Cad.BodyList)
      if (b->Name() == Name) return b;
    return nullptr;
  }
  int Row(const std::string& Part) const { return Form->clbPartList->Items().IndexOf(Part); }
  // A tick set or cleared as by the user's click.
  void Click(const std::string& Part, bool Value) {
    QListWidgetItem* item = Form->clbPartList->List()->item(Row(Part));
    ASSERT_NE(item, nullptr) << Part;
    item->setCheckState(Value ? Qt::Checked : Qt::Unchecked);
  }
  std::vector<std::string> Rows() const {
    std::vector<std::string> r;
    for (int i = 0; i < Form->clbPartList->Items().Count(); ++i) r.push_back(Form->clbPartList->Items()[i]);
    return r;
  }
  std::vector<std::string> Ticked() const {
    std::vector<std::string> r;
    for (int i = 0; i < Form->clbPartList->Items().Count(); ++i)
      if (Form->clbPartList->Checked(i)) r.push_back(Form->clbPartList->Items()[i]);
    return r;
  }
  static std::vector<std::string> PartsOf(const TBody* B) {
    std::vector<std::string> n;
    for (const model::TBasicElement* p : B->Parts) n.push_back(p->Name());
    return n;
  }
  bool Pending() const { return Form->btnAcceptParts->Enabled() && Form->btnSkipParts->Enabled(); }
  int UndoSteps() const { return Cad.UndoList ? Cad.UndoList->Count() : 0; }

  cad::TZQCADObject Cad;
  TUndoListEditor* CadEditor = nullptr;
  forms::TBodyForm* Form = nullptr;
};

TEST_F(BodyPartsPageTest, ASubAssemblysPartsAreTickedTogetherAndCancelLeavesTheBody) {
  Open("Arm");
  EXPECT_TRUE(Form->tsParts->TabVisible());
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Frame", "Arm", "Wheel", "Axle", "Bolt"}));
  EXPECT_EQ(Ticked(), std::vector<std::string>{"Arm"});
  EXPECT_FALSE(Form->btnAcceptParts->Enabled());
  EXPECT_FALSE(Form->btnSkipParts->Enabled());
  const std::string before = Cad.SaveToString();

  // Axle lies in Hub inside Gear: both are offered, the whole assembly not.
  Form->puAddPartsPopup(Row("Axle"));
  ASSERT_TRUE(Form->miSubAssembly->Visible());
  ASSERT_EQ(Form->miSubAssembly->Count(), 2);
  EXPECT_EQ(Form->miSubAssembly->Items(0)->Caption(), "Hub");
  EXPECT_EQ(Form->miSubAssembly->Items(1)->Caption(), "Gear");
  EXPECT_TRUE(Form->miGotoPartBody->Enabled()) << "Axle belongs to another body";
  EXPECT_FALSE(Form->miAcceptParts->Enabled());
  Form->miSubAssemblyClick(Form->miSubAssembly->Items(1));
  EXPECT_EQ(Ticked(), (std::vector<std::string>{"Arm", "Wheel", "Axle"}));
  EXPECT_TRUE(Pending());
  EXPECT_EQ(Form->SelectedPartList.size(), 3u) << "the view draws the ticked parts";
  Form->puAddPartsPopup(Row("Axle"));
  EXPECT_TRUE(Form->miAcceptParts->Enabled());

  // A part at the top has only the whole assembly: no sub-items.
  Form->puAddPartsPopup(Row("Bolt"));
  EXPECT_FALSE(Form->miSubAssembly->Visible());
  Form->puAddPartsPopup(Row("Arm"));
  EXPECT_FALSE(Form->miGotoPartBody->Enabled()) << "Arm is this body's own";

  ui::testing::RenderToPng(*Form, "forms_body_parts");
  Form->btnSkipPartsClick(Form->btnSkipParts);
  EXPECT_EQ(Ticked(), std::vector<std::string>{"Arm"});
  EXPECT_FALSE(Pending());
  EXPECT_EQ(PartsOf(BodyOf("Arm")), std::vector<std::string>{"Arm"});
  EXPECT_EQ(Cad.SaveToString(), before);
  EXPECT_EQ(UndoSteps(), 0);
  // Ticking back what the body holds leaves nothing pending.
  Click("Bolt", true);
  EXPECT_TRUE(Pending());
  Click("Bolt", false);
  EXPECT_FALSE(Pending());
}

TEST_F(BodyPartsPageTest, AcceptRegroupsThePartsAsOneUndoStep) {
  Open("Arm");
  const std::string before = Cad.SaveToString();
  Click("Wheel", true);
  Form->btnAcceptPartsClick(Form->btnAcceptParts);
  EXPECT_EQ(PartsOf(BodyOf("Arm")), (std::vector<std::string>{"Arm", "Wheel"}));
  EXPECT_EQ(BodyOf("Wheel"), nullptr) << "the body left without parts goes";
  EXPECT_EQ(Cad.BodyList.Count(), 4);
  EXPECT_FALSE(Pending());
  EXPECT_EQ(Form->Body(), BodyOf("Arm"));
  EXPECT_EQ(Ticked(), (std::vector<std::string>{"Arm", "Wheel"}));
  for (const char* call : {"rebuild 4", "rebuild 2", "rebuild 3"})
    EXPECT_NE(std::find(CadEditor->TreeCalls.begin(), CadEditor->TreeCalls.end(), call), CadEditor->TreeCalls.end())
        << call;
  EXPECT_FALSE(Cad.UnDoProcess);
  ASSERT_EQ(UndoSteps(), 1);
  model::TModifyItem& step = *Cad.UndoList->GetItem(0);
  EXPECT_EQ(step.ModifyEvent, model::meList);
  const std::string after = Cad.SaveToString();
  model::UndoModifyItem(step, Cad);
  EXPECT_TRUE(Cad.SaveToString() == before);
  model::RedoModifyItem(step, Cad);
  EXPECT_TRUE(Cad.SaveToString() == after);
}

TEST_F(BodyPartsPageTest, UncheckingEveryPartAndAcceptingDeletesTheBodyInTheSameStep) {
  Open("Bolt");
  const std::string before = Cad.SaveToString();
  EXPECT_EQ(Form->LostPartsCount(), 0);
  Click("Bolt", false);
  ASSERT_TRUE(Pending());
  Form->btnAcceptPartsClick(Form->btnAcceptParts);
  EXPECT_EQ(BodyOf("Bolt"), nullptr);
  EXPECT_EQ(Cad.BodyList.Count(), 4);
  EXPECT_EQ(MessagesShown(), 0) << "deleted without the delete button's question";
  EXPECT_NE(Form->Body(), nullptr) << "another body is shown";
  EXPECT_EQ(Form->LostPartsCount(), 1);
  ASSERT_EQ(UndoSteps(), 1);
  // "Parts without body" selects exactly the row of the lost part.
  Form->puAddPartsPopup(-1);
  EXPECT_TRUE(Form->miLostParts->Enabled());
  EXPECT_FALSE(Form->miGotoPartGO->Enabled()) << "no row under the mouse";
  Form->miLostPartsClick(Form->miLostParts);
  for (const std::string& name : Rows())
    EXPECT_EQ(Form->clbPartList->Selected(Row(name)), name == "Bolt") << name;
  // One undo brings the body back with its part (the tree made again, as
  // the editor's undo of a list step does).
  model::UndoModifyItem(*Cad.UndoList->GetItem(0), Cad);
  Cad.OnBodyListChanged();
  Cad.CalcTree(false);
  EXPECT_TRUE(Cad.SaveToString() == before);
  ASSERT_NE(BodyOf("Bolt"), nullptr);
  EXPECT_EQ(PartsOf(BodyOf("Bolt")), std::vector<std::string>{"Bolt"});
}

TEST_F(BodyPartsPageTest, SortingByNameAndBackKeepsTheSameTicks) {
  Open("Arm");
  Click("Bolt", true);
  Form->miSortByNameClick(Form->miSortByName);
  EXPECT_TRUE(Form->miSortByName->Checked());
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Arm", "Axle", "Bolt", "Frame", "Wheel"}));
  EXPECT_EQ(Ticked(), (std::vector<std::string>{"Arm", "Bolt"}));
  for (int r = 0; r < 5; ++r) EXPECT_EQ(Form->GetPart(r)->Name(), Rows()[size_t(r)]) << r;
  EXPECT_TRUE(Pending()) << "sorting changes no tick";
  Form->miSortByNameClick(Form->miSortByName);
  EXPECT_FALSE(Form->miSortByName->Checked());
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Frame", "Arm", "Wheel", "Axle", "Bolt"}));
  EXPECT_EQ(Ticked(), (std::vector<std::string>{"Arm", "Bolt"}));
  for (int r = 0; r < 5; ++r) EXPECT_EQ(Form->GetPart(r)->Name(), Rows()[size_t(r)]) << r;
  // Accepting in the sorted order takes the ticked parts, whatever the rows.
  Form->miSortByNameClick(Form->miSortByName);
  Form->btnAcceptPartsClick(Form->btnAcceptParts);
  EXPECT_EQ(PartsOf(BodyOf("Arm")), (std::vector<std::string>{"Arm", "Bolt"}));
}

TEST_F(BodyPartsPageTest, GroupCheckingHidesPickedBodiesUntilCancelAndAsksBeforeAnotherBody) {
  Open("Arm");
  ASSERT_TRUE(Form->GroupChecking());
  EXPECT_TRUE(Form->btnGroupChecking->Down());
  TBody* wheel = BodyOf("Wheel");
  Form->OnSelectBodyParts(wheel, false);
  EXPECT_EQ(Ticked(), (std::vector<std::string>{"Arm", "Wheel"}));
  EXPECT_FALSE(wheel->BodyVisible);
  EXPECT_EQ(Form->GroupCheckList, std::vector<TBody*>{wheel});
  EXPECT_TRUE(Pending());
  Form->btnSkipPartsClick(Form->btnSkipParts);
  EXPECT_TRUE(wheel->BodyVisible);
  EXPECT_TRUE(Form->GroupCheckList.empty());
  EXPECT_EQ(Ticked(), std::vector<std::string>{"Arm"});

  // Another body while a group check waits: 1408; No cancels it.
  Form->OnSelectBodyParts(wheel, false);
  Messages.Answers.push_back({platform::mrNo, false});
  Form->SetActiveData(Cad.BodyList.IndexOf(BodyOf("Frame")));
  ASSERT_EQ(MessagesShown(), 1);
  EXPECT_EQ(Messages.Requests.back().Text, base::LocalisedStrings(1408));
  EXPECT_TRUE(wheel->BodyVisible);
  EXPECT_EQ(Form->Body(), BodyOf("Frame"));
  EXPECT_EQ(PartsOf(BodyOf("Arm")), std::vector<std::string>{"Arm"});
  // Yes accepts it.
  Form->SetActiveData(Cad.BodyList.IndexOf(BodyOf("Arm")));
  Form->OnSelectBodyParts(wheel, false);
  Messages.Answers.push_back({platform::mrYes, false});
  Form->SetActiveData(Cad.BodyList.IndexOf(BodyOf("Frame")));
  EXPECT_EQ(PartsOf(BodyOf("Arm")), (std::vector<std::string>{"Arm", "Wheel"}));
  EXPECT_EQ(BodyOf("Wheel"), nullptr);

  // Drawing the body alone, a pick unticks the picked body's rows and shows
  // it; a pick of the edited body itself counts for nothing.
  Form->SetActiveData(Cad.BodyList.IndexOf(BodyOf("Arm")));
  TBody* bolt = BodyOf("Bolt");
  Form->OnSelectBodyParts(bolt, false);
  EXPECT_FALSE(bolt->BodyVisible);
  CadEditor->DrawFull = false;
  Form->OnSelectBodyParts(bolt, false);
  EXPECT_TRUE(bolt->BodyVisible);
  Form->OnSelectBodyParts(BodyOf("Arm"), false);
  EXPECT_EQ(Ticked(), (std::vector<std::string>{"Arm", "Wheel"}));
  Form->btnSkipPartsClick(Form->btnSkipParts);
}

TEST_F(BodyPartsPageTest, AnAltPickWithoutGroupCheckingMovesTheWholeBodyAtOnce) {
  Open("Arm");
  Form->SetGroupChecking(false);
  EXPECT_FALSE(Form->btnGroupChecking->Down());
  // Without Alt the pick only selects the body's rows.
  Form->OnSelectBodyParts(BodyOf("Axle"), false);
  EXPECT_TRUE(Form->clbPartList->Selected(Row("Axle")));
  EXPECT_EQ(Ticked(), std::vector<std::string>{"Arm"});
  Form->OnSelectBodyParts(BodyOf("Axle"), true);
  EXPECT_EQ(PartsOf(BodyOf("Arm")), (std::vector<std::string>{"Arm", "Axle"}));
  EXPECT_EQ(BodyOf("Axle"), nullptr);
  EXPECT_FALSE(Pending());
  EXPECT_EQ(UndoSteps(), 1);
}

// The menu's picture items: the picture of the part under the mouse is
// selected in the tree, and its colour goes to the other ticked parts.
TEST_F(BodyPartsPageTest, APartsPictureIsFoundAndItsColourGoesToTheTickedParts) {
  Open("Arm");
  auto picture = [this](const std::string& Part) {
    const int i = Cad.PartPictureIndex(Cad.PartByName(Part));
    return i >= 0 ? dynamic_cast<graphics::TGraphicObject*>(Cad.GOList[i]) : nullptr;
  };
  ASSERT_NE(picture("Wheel"), nullptr);
  ASSERT_NE(picture("Wheel"), picture("Arm"));
  Form->puAddPartsPopup(Row("Wheel"));
  EXPECT_TRUE(Form->miGotoPartGO->Enabled());
  Form->miGotoPartGOClick(Form->miGotoPartGO);
  EXPECT_EQ(CadEditor->TreeCalls.back(), "select 2 " + std::to_string(Cad.PartPictureIndex(Cad.PartByName("Wheel"))));
  picture("Wheel")->GEList[0]->Material.Name = "Red";
  picture("Wheel")->GEList[0]->Material.Shininess = 77;
  const graphics::TMaterial bolt = picture("Bolt")->GEList[0]->Material;
  Click("Axle", true);
  Form->miCopyColorClick(Form->miCopyColor);
  EXPECT_EQ(picture("Axle")->GEList[0]->Material, picture("Wheel")->GEList[0]->Material);
  EXPECT_EQ(picture("Arm")->GEList[0]->Material, picture("Wheel")->GEList[0]->Material);
  EXPECT_EQ(picture("Bolt")->GEList[0]->Material, bolt) << "not ticked";
}

// Enter toggles the ticks of the selected rows; "Выделить все" ticks every
// row and "Сбросить выделение" clears them.
TEST_F(BodyPartsPageTest, EnterTogglesTheSelectedRowsAndTheMenuTicksOrClearsAll) {
  Open("Arm");
  Form->clbPartList->SetSelected(Row("Arm"), true);
  Form->clbPartList->SetSelected(Row("Bolt"), true);
  uint16_t key = ui::VK_RETURN;
  Form->clbPartListKeyDown(Form->clbPartList, key, {});
  EXPECT_EQ(Ticked(), std::vector<std::string>{"Bolt"});
  EXPECT_TRUE(Pending());
  Form->miCheckAllClick(Form->miCheckAll);
  EXPECT_EQ(Ticked(), Rows());
  Form->miCheckAllClick(Form->miUncheckAll);
  EXPECT_TRUE(Ticked().empty());
  EXPECT_TRUE(Form->SelectedPartList.empty());
  Form->btnSkipPartsClick(Form->btnSkipParts);
  EXPECT_EQ(Ticked(), std::vector<std::string>{"Arm"});
}

TEST_F(BodyPartsPageTest, ThePartsPageIsHiddenForOtherModels) {
  auto* form = new forms::TBodyForm(Editor);
  form->ReplaceData(&Model.BodyList);
  form->SetActiveData(0);
  EXPECT_FALSE(form->tsParts->TabVisible());
  EXPECT_EQ(form->clbPartList->Items().Count(), 0);
  delete form;
}

}  // namespace
}  // namespace zq::testing
